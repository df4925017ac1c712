// The records of the programming interface as applications see them: every field at the offset that its
// declared order, width and natural alignment give (written out here by hand, so a reordered or resized field
// shows), the record sizes, and the interface level.
#include "api/vrkapi.h"
#include <gtest/gtest.h>
#include <cstddef>
#include <string>

namespace {

// One hand-written expectation: a printable label, the offset the compiler really gave the field
// and the offset it has to have. Both offsets are plain numbers, so fields of unrelated records
// fit into one array and a single loop can compare them. The label matters because a failed
// comparison of two numbers would not say which record moved.
struct Field {
    const char *name;
    // The order is actual, then expected; the AT macro fills them in that order, and the
    // comparison loop reports them the same way.
    size_t offset, expected;
};

// Builds one Field from a record name, a field name and the expected offset. The # operator turns
// the two names into the label, so AT(vrkDate, mon, 2) becomes "vrkDate.mon", offsetof(vrkDate,
// mon), 2, and label and measurement cannot drift apart. A misspelt or removed field stops the
// compilation instead of failing at run time.
#define AT(record, field, where)                                                                                       \
    Field { #record "." #field, offsetof(record, field), where }

// Applications compiled earlier read these records by fixed byte positions, so a changed offset
// breaks them even though both sides still compile. When a number here fails, the record has
// moved; adjusting the number only hides that.
TEST(InterfaceRecords, FieldsStandInDeclaredOrderWithNaturalAlignment)
{
    // Expected values follow from size plus padding. In DataBlk, numBytes ends at 12, but
    // bufferPtr needs an 8-byte boundary and lands at 16, so the table holds for 64-bit pointers
    // only. Nested records count with their full size: in accessRuleRec, objName starts at 132 and
    // takes 2308 bytes, which puts accessType at 2440. A field that is not listed is guarded only
    // indirectly, through the offsets of the fields after it and the record size.
    const Field fields[] = {
        AT(apiLevelRec, version, 0),
        AT(apiLevelRec, release, 2),
        AT(apiLevelRec, level, 4),
        AT(vrkDate, year, 0),
        AT(vrkDate, mon, 2),
        AT(vrkDate, day, 3),
        AT(vrkDate, hour, 4),
        AT(vrkDate, min, 5),
        AT(vrkDate, sec, 6),
        AT(objName, fs, 0),
        AT(objName, hl, 1025),
        AT(objName, ll, 2050),
        AT(objName, objType, 2307),
        AT(objAttrRec, version, 0),
        AT(objAttrRec, owner, 2),
        AT(objAttrRec, sizeEst, 68),
        AT(objAttrRec, objCompressed, 76),
        AT(objAttrRec, objInfoLen, 80),
        AT(objAttrRec, objInfo, 88),
        AT(objAttrRec, mcnameP, 96),
        AT(DataBlk, version, 0),
        AT(DataBlk, bufferLen, 4),
        AT(DataBlk, numBytes, 8),
        AT(DataBlk, bufferPtr, 16),
        AT(bindResultRec, version, 0),
        AT(bindResultRec, mcName, 2),
        AT(bindResultRec, backupCGExists, 36),
        AT(bindResultRec, archiveCGExists, 40),
        AT(bindResultRec, backupCGName, 44),
        AT(bindResultRec, archiveCGName, 75),
        AT(setUpRec, version, 0),
        AT(setUpRec, vrkiDir, 2),
        AT(setUpRec, vrkiConfig, 1282),
        AT(setUpRec, vrkiLog, 2562),
        AT(setUpRec, argv, 3848),
        AT(setUpRec, logName, 3856),
        AT(optionsRec, vrkiDir, 0),
        AT(optionsRec, vrkiConfig, 1280),
        AT(optionsRec, serverName, 2560),
        AT(optionsRec, commMethod, 2626),
        AT(optionsRec, serverAddress, 2628),
        AT(optionsRec, nodeName, 3652),
        AT(optionsRec, compression, 3720),
        AT(optionsRec, compressAlways, 3724),
        AT(optionsRec, passwordAccess, 3728),
        AT(apiInfo, version, 0),
        AT(apiInfo, serverHost, 2),
        AT(apiInfo, serverPort, 68),
        AT(apiInfo, serverDate, 70),
        AT(apiInfo, serverType, 78),
        AT(apiInfo, serverVer, 112),
        AT(apiInfo, serverSubLev, 118),
        AT(apiInfo, nodeType, 120),
        AT(apiInfo, fsdelim, 137),
        AT(apiInfo, hldelim, 138),
        AT(apiInfo, compression, 139),
        AT(apiInfo, archDel, 140),
        AT(apiInfo, backDel, 141),
        AT(apiInfo, maxObjPerTxn, 148),
        AT(apiInfo, id, 150),
        AT(apiInfo, owner, 215),
        AT(apiInfo, confFile, 280),
        AT(apiInfo, reserved2, 1560),
        AT(apiInfo, domainName, 1561),
        AT(apiInfo, policySetName, 1592),
        AT(apiInfo, polActDate, 1624),
        AT(apiInfo, dfltMCName, 1632),
        AT(apiInfo, gpBackRetn, 1664),
        AT(apiInfo, gpArchRetn, 1666),
        AT(apiInfo, serverName, 1668),
        AT(delBack, version, 0),
        AT(delBack, objNameP, 8),
        AT(delBack, copyGroup, 16),
        AT(delArch, version, 0),
        AT(delArch, objId, 4),
        AT(archSendBuff, version, 0),
        AT(archSendBuff, description, 8),
        AT(logEventRec, message, 0),
        AT(logEventRec, destination, 8),
        // The query records: version 1 of a record ends where its version-2 fields begin.
        AT(archQueryRec, objName, 8),
        AT(archQueryRec, owner, 16),
        AT(archQueryRec, insDateLower, 24),
        AT(archQueryRec, expDateUpper, 48),
        AT(archQueryRec, descr, 56),
        AT(backQueryRec, versionState, 24),
        AT(backQueryRec, pointInTime, 26),
        AT(archReplyRec, objName, 2),
        AT(archReplyRec, copyGroup, 2312),
        AT(archReplyRec, mcName, 2316),
        AT(archReplyRec, owner, 2347),
        AT(archReplyRec, objId, 2412),
        AT(archReplyRec, orderKey, 2420),
        AT(archReplyRec, mediaKind, 2428),
        AT(archReplyRec, insDate, 2430),
        AT(archReplyRec, expDate, 2438),
        AT(archReplyRec, descr, 2446),
        AT(archReplyRec, objInfoLen, 2702),
        AT(archReplyRec, objInfo, 2704),
        AT(archReplyRec, orderKeyFull, 2960),
        AT(archReplyRec, sizeEst, 2980),
        AT(backReplyRec, versionState, 2429),
        AT(backReplyRec, objInfoLen, 2446),
        AT(backReplyRec, orderKeyFull, 2704),
        AT(activeReplyRec, insDate, 2412),
        AT(activeReplyRec, objInfoLen, 2420),
        AT(activeReplyRec, objInfo, 2422),
        AT(mcQueryRec, mcName, 8),
        AT(mcQueryRec, detail, 16),
        AT(mcReplyRec, mcDescr, 33),
        AT(mcDetailReplyRec, archDet, 290),
        AT(mcDetailReplyRec, backupDet, 360),
        AT(archDetailCG, frequency, 32),
        AT(archDetailCG, copySer, 36),
        AT(archDetailCG, destName, 38),
        AT(backupDetailCG, frequency, 32),
        AT(backupDetailCG, copySer, 42),
        AT(backupDetailCG, destName, 44),
        AT(fsRegisterRec, fsName, 8),
        AT(fsRegisterRec, occupancy, 24),
        AT(fsRegisterRec, fsInfoLen, 40),
        AT(fsRegisterRec, fsInfo, 42),
        AT(fsUpdateRec, occupancy, 16),
        AT(fsUpdateRec, fsInfo, 34),
        AT(fsReplyRec, fsType, 1027),
        AT(fsReplyRec, occupancy, 1060),
        AT(fsReplyRec, fsInfoLen, 1076),
        AT(fsReplyRec, fsInfo, 1078),
        AT(fsReplyRec, backStartDate, 1580),
        AT(fsReplyRec, backCompleteDate, 1588),
        AT(accessRuleRec, version, 0),
        AT(accessRuleRec, node, 2),
        AT(accessRuleRec, owner, 67),
        AT(accessRuleRec, objName, 132),
        AT(accessRuleRec, accessType, 2440),
        AT(accessRuleRec, ruleNum, 2444),
        AT(partialEntryRec, offset, 4),
        AT(partialEntryRec, length, 12),
        AT(vrkGetList, numObjId, 4),
        AT(vrkGetList, objId, 8),
        AT(vrkGetList, partialObjData, 16),
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch. One resized field shifts
    // those behind it, and the first label reported for a record is the nearest listed field after
    // the change.
    for (const Field &f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
}

// Offsets alone miss a change behind the last listed field, and they miss padding at the end. The
// sizes cover both: the last field of vrkDate, sec, sits at 6, yet the record takes 8 bytes
// because the two-byte year makes its size a multiple of 2. Applications also depend on the size
// when they allocate a record or step through an array of them.
TEST(InterfaceRecords, Sizes)
{
    // Same idea as Field, but filled by hand: here the label is typed separately from the sizeof,
    // so a copied row needs both changed. Some sizes can be checked against the offsets above:
    // mcDetailReplyRec has archDet at 290, exactly the size of mcReplyRec.
    struct Size {
        const char *name;
        size_t size, expected;
    } sizes[] = {
        {"apiLevelRec", sizeof(apiLevelRec), 6},
        {"vrkDate", sizeof(vrkDate), 8},
        {"objName", sizeof(objName), 2308},
        {"objAttrRec", sizeof(objAttrRec), 104},
        {"DataBlk", sizeof(DataBlk), 24},
        {"bindResultRec", sizeof(bindResultRec), 108},
        {"setUpRec", sizeof(setUpRec), 5136},
        {"optionsRec", sizeof(optionsRec), 3732},
        {"apiInfo", sizeof(apiInfo), 1734},
        {"deleteRec", sizeof(deleteRec), 24},
        {"archSendBuff", sizeof(archSendBuff), 16},
        {"logEventRec", sizeof(logEventRec), 16},
        {"archReplyRec", sizeof(archReplyRec), 2988},
        {"backReplyRec", sizeof(backReplyRec), 2732},
        {"activeReplyRec", sizeof(activeReplyRec), 2680},
        {"mcReplyRec", sizeof(mcReplyRec), 290},
        {"mcDetailReplyRec", sizeof(mcDetailReplyRec), 436},
        {"fsReplyRec", sizeof(fsReplyRec), 1596},
        {"partialEntryRec", sizeof(partialEntryRec), 20},
        {"accessRuleRec", sizeof(accessRuleRec), 2448},
    };
    for (const Size &s : sizes) EXPECT_EQ(s.size, s.expected) << s.name;
    // 64-bit quantities travel as two 32-bit halves, the high half first.
    EXPECT_EQ(offsetof(vrUint64_t, hi), 0u);
    // Two halves of 32 bits also mean 4-byte alignment. That is why partialEntryRec has offset at
    // 4, length at 12 and a size of 20; a native 64-bit integer would start at 8 on the usual
    // 64-bit platforms and move everything behind it.
    EXPECT_EQ(offsetof(vrUint64_t, lo), 4u);
}

// Pins the numbers that the header publishes as constants. They are compiled into an application,
// so a new value in the header reaches only programs that are built again.
TEST(InterfaceRecords, VersionsAndLevel)
{
    EXPECT_EQ(VRK_API_VERSION, 3);
    EXPECT_EQ(VRK_API_RELEASE, 1);
    EXPECT_EQ(VRK_API_LEVEL, 8);
    // Record versions count separately from the interface version and from each other: some stand
    // at 1, others at 2. Appending fields to one record is no reason to touch the number of
    // another.
    EXPECT_EQ(objAttrVersion, 2);
    EXPECT_EQ(DataBlkVersion, 1);
    EXPECT_EQ(bindResultVersion, 1);
    EXPECT_EQ(setUpRecVersion, 2);
    EXPECT_EQ(apiInfoVersion, 2);
    EXPECT_EQ(deleteRecVersion, 1);
    EXPECT_EQ(archSendBuffVersion, 1);
}

} // namespace
