// The readers of query answers: backup and archive records into names, Attrib and ServerAttrib, description
// records with the server's Confirm answered, file-space and access-rule records, the end of each list, the
// attribute data read back from its header and platform block, and every field bounded by the verb and by the
// caller's buffers. Records are written down here from their wire layouts and fed through an in-memory peer.
#include "tests/support/sessfixture.h"
#include "tests/support/verblayout.h"
#include "common/cu/codepage.h"
#include "common/cu/cuauth.h"
#include "common/cu/cufs.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/cu/cuoptps.h"
#include "common/opt/opttable.h"
#include "common/pol/polset.h"
#include "common/pol/psitems.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace fakelink;
using verblayout::Bytes;
using verblayout::Layout;

namespace {

// Year 0x07E9 = 2025 with the high byte first, then month, day, hour, minute and second. The seven
// bytes are compared directly with nfDate outputs. kSecond differs from this date in every byte
// after the first, so two dates read from each other's field are noticed.
const Bytes kIns = {0x07, 0xE9, 6, 1, 12, 0, 1};
const Bytes kSecond = {0x07, 0xEA, 1, 2, 3, 4, 5};

// A platform part whose every field the 77-byte block carries.
attribPlat_t samplePlat()
{
    // Value initialisation leaves unlisted fields zero. The tests compare the part with memcmp
    // over the whole struct, so a stray value in any field would count as a mismatch.
    attribPlat_t p{};
    p.blockVersion = ATTRIB_BLOCK_VERSION;
    p.inode = 123456;
    p.mode = 0100644;
    p.uid = 1000;
    p.gid = 100;
    p.mtime = 1700000000;
    p.ctime = 1700000100;
    p.aclSize = 0;
    p.atime = 1700000200;
    p.allocSize = {0, 4};
    p.carried[0] = {1, 2};
    p.carriedWord = 9;
    p.aclChecksum = 0;
    p.devMajor = 8;
    p.devMinor = 1;
    return p;
}

// The attribute data of a stored object, written down from the layout of the current generic header followed
// by the platform block: version byte, header length 20, block length 77, the record's first three bytes, size,
// object-type field and the flag byte.
Bytes attrData(uint8_t headerVersion, uint8_t format, uint64_t size, uint16_t kind, uint8_t flagByte,
               const attribPlat_t &plat, uint8_t recordVersion = ATTRIB_VERSION)
{
    // 20 header bytes and the 77-byte block make 97 bytes. Bytes not written below stay zero, and
    // the length cases further down rely on this exact total.
    Bytes b(20 + ATTRIB_BLOCK_SIZE, 0);
    b[0] = headerVersion;
    b[1] = 6;
    b[2] = 20;
    b[3] = 0;
    b[4] = ATTRIB_BLOCK_SIZE;
    b[5] = recordVersion;
    b[6] = 3;
    b[7] = format;
    // The size goes out high byte first. For 0x100000002 the shift is 32 at i = 3, so b[11] = 1,
    // and it is 0 at i = 7, so b[15] = 2; the rest are zero.
    for (int i = 0; i < 8; ++i) b[8 + i] = static_cast<unsigned char>(size >> (56 - 8 * i));
    b[16] = static_cast<unsigned char>(kind >> 8);
    b[17] = static_cast<unsigned char>(kind);
    b[18] = flagByte;
    // The block must start where header byte 2 says the header ends, at 20. It is written by the
    // client's own conversion routine, not by hand like the header.
    transCliAttribDep(b.data() + 20, &plat);
    return b;
}

// The size 0x100000002 has 1 in its upper half and 2 in its lower, so exchanged or dropped halves
// show up in the comparison.
Bytes sampleAttr() { return attrData(6, 1, 0x100000002ULL, 0x0249, 0, samplePlat()); }

// A backup record of /home/u/a.txt with the given attribute data, as BackQryResp.
Bytes backQryResp(const Bytes &attr, uint8_t state = 1)
{
    // The fixed part is 66 bytes, and a pair holds a 16-bit offset, counted from the end of that
    // part, then a 16-bit length. In the variable area "/home/u/" takes 0 to 7, "a.txt" 8 to 12,
    // "root" 13 to 16, and the attribute data starts at 17. Changing the text means changing these
    // offsets too.
    return Layout(14, 66)
        .u32(4, 7)
        .u8(8, 1)
        .pair(9, 0, 8)
        .pair(13, 8, 5)
        .u32(17, 4)
        .u32(21, 3)
        .pair(25, 13, 4)
        .u32(29, 0x11)
        .u32(33, 0x22)
        .u32(37, 0x44)
        .u32(41, 0x55)
        .u8(45, 0x20)
        .u8(46, state)
        .raw(47, kIns)
        .raw(54, kSecond)
        .u8(61, 2)
        .pair(62, 17, static_cast<unsigned>(attr.size()))
        .var("/home/u/a.txtroot")
        .var(attr)
        .done();
}

// Messages are reduced to their number, so a test can look for "msg 20729" in the error log
// without depending on any message text.
int numberOnly(char *buf, size_t size, unsigned msgno, va_list) { return snprintf(buf, size, "msg %u\n", msgno); }

// Holds the output variables shared by the record tests and the two calls that read through the
// session. Tests that need buffers of other sizes call the cuParse functions directly with their
// own spans.
class QryResp : public SessionFixture {
protected:
    // A value no test record carries, so a reader that does not store a file-space number can be
    // told from one that does.
    uint32_t fsID = 0xDEAD;
    char hl[64], ll[64], descr[64];
    Attrib attr;
    ServerAttrib sAttr;

    void SetUp() override
    {
        // The base fixture goes first, since the options assigned to the global below come from
        // it.
        SessionFixture::SetUp();
        trServices_t services{};
        services.formatMessage = numberOnly;
        trSetServices(&services);
        // The options are also published through a global pointer, because calls such as
        // NetToAttrib are given neither a session nor options.
        optionObjectP = options;
        // Filling with 'x' leaves no terminator in the buffers. A reader that forgot to write its
        // own NUL would fail the string comparisons, and an untouched buffer can be recognised by
        // its first byte.
        memset(hl, 'x', sizeof hl);
        memset(ll, 'x', sizeof ll);
        memset(descr, 'x', sizeof descr);
    }
    void TearDown() override
    {
        // The global is cleared before the base fixture is torn down, so it does not go on
        // pointing at this test's options.
        optionObjectP = nullptr;
        SessionFixture::TearDown();
    }
    // One call may consume several verbs: it passes over records with unreadable attributes and
    // returns at the next usable record or at the end of the list.
    int backup() { return cuGetBackQryResp(sess, &fsID, hl, ll, &attr, &sAttr); }
    int archive() { return cuGetArchQryResp(sess, &fsID, hl, ll, &attr, &sAttr, descr); }
};

// ---- Backup and archive records

TEST_F(QryResp, BackQryRespFillsNamesAndBothRecords)
{
    link.feed(backQryResp(sampleAttr()));
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(fsID, 7u);
    // The wire splits the name as "/home/u/" and "a.txt", while the caller gets "/home/u" and
    // "/a.txt": the delimiter moves from the end of hl to the front of ll.
    EXPECT_STREQ(hl, "/home/u");
    EXPECT_STREQ(ll, "/a.txt");

    EXPECT_EQ(sAttr.objId.hi, 0x11u);
    EXPECT_EQ(sAttr.objId.lo, 0x22u);
    // This record kind carries two key words, at offsets 37 and 41. They land in the last two of
    // the five words and the first three must be zero.
    const uint32_t key[5] = {0, 0, 0, 0x44, 0x55};
    EXPECT_EQ(memcmp(sAttr.orderKey.word, key, sizeof key), 0);
    EXPECT_EQ(sAttr.state, 1);
    EXPECT_EQ(memcmp(&sAttr.date1, kIns.data(), 7), 0);
    EXPECT_EQ(memcmp(&sAttr.date2, kSecond.data(), 7), 0);
    EXPECT_EQ(sAttr.objType, 1);

    EXPECT_EQ(attr.mcId, 3u);
    EXPECT_EQ(attr.cgId, 4u);
    EXPECT_EQ(memcmp(&attr.serverDate, kIns.data(), 7), 0) << "the server date is the insertion date";
    // 0x60 is 0110 0000. The mask takes in bit 4 as well as the three binding bits, because
    // reading the old 10-byte attribute header sets that bit and this header form must not.
    EXPECT_EQ(attr.flags & 0xF0, 0x60) << "binding bits 011, bit 4 clear";
    EXPECT_EQ(attr.version, ATTRIB_VERSION);
    EXPECT_EQ(attr.nameSpace, 3);
    EXPECT_EQ(attr.format, 1);
    EXPECT_EQ(attr.size.hi, 1u);
    EXPECT_EQ(attr.size.lo, 2u);
    EXPECT_EQ(attr.kind, 0x0249);
    attribPlat_t want = samplePlat();
    EXPECT_EQ(memcmp(&attr.plat, &want, sizeof want), 0) << "the platform part comes back as it was sent";
}

// The policy set has to be loaded before the record is read, because the read itself looks up the
// class id and stores the result in attr.mcP.
TEST_F(QryResp, RecordsAreBoundToTheClassOfTheirId)
{
    using namespace psitems;
    PolicyObject *pol = sess->sessGetPolicy(sess);
    ASSERT_NE(pol, nullptr);
    // Two classes with different ids are supplied. The record names id 3, so taking the first
    // class, STANDARD with id 11, would be caught by the name check.
    Bytes set = cat({header("DOM", "PS", "STANDARD", 11, 99), mc("STANDARD", 11, acg("S", 201, 5)),
                     mc("MC3", 3, bcg("M", 4, 1, 1))});
    link.feed(
        Layout(VB_PSQryResp, vbFixedLen(VB_PSQryResp)).pair(4, 0, static_cast<unsigned>(set.size())).var(set).done());
    // The committing EndTxn closes the policy answer. Both verbs are queued before the query is
    // sent and are used up by psqSendQuery, so the backup record fed later is next in line.
    link.feed(verb(VB_EndTxn, {1, 0}));
    ASSERT_EQ(pol->psqSendQuery(pol, sess, nullptr), 0);

    link.feed(backQryResp(sampleAttr()));
    ASSERT_EQ(backup(), 0);
    ASSERT_NE(attr.mcP, nullptr);
    EXPECT_STREQ(attr.mcP->name, "MC3");
}

// Four record kinds place the same facts at different offsets and do not all carry the same
// fields. The expected values sit beside each record, so an offset taken from the wrong layout
// gives a visible difference.
TEST_F(QryResp, EveryRecordKindTakesItsOwnLayout)
{
    const Bytes a = sampleAttr();
    const unsigned n = static_cast<unsigned>(a.size());
    // A null description marks the rows where no description is checked. An fsID of 0xDEAD marks
    // the row whose record has no file-space number, and the loop uses it to choose the expected
    // date.
    const struct {
        const char *what;
        bool archive;
        Bytes record;
        uint32_t fsID;
        uint32_t key[5];
        uint8_t state;
        uint8_t objType;
        const char *description;
    } cases[] = {
        {"BackQryRespEnhanced2 carries the whole key",
         false,
         Layout(89, 94)
             .u32(4, 9)
             .u8(8, 2)
             .pair(9, 0, 3)
             .pair(13, 3, 2)
             .u32(17, 4)
             .u32(21, 3)
             .pair(25, 5, 0)
             .u32(29, 1)
             .u32(33, 2)
             .u32(37, 10)
             .u32(41, 11)
             .u32(45, 12)
             .u32(49, 13)
             .u32(53, 14)
             .u8(57, 0x10)
             .u8(58, 2)
             .raw(59, kIns)
             .raw(66, kSecond)
             .u8(73, 1)
             .pair(74, 5, n)
             .var("/d//x")
             .var(a)
             .done(),
         9,
         {10, 11, 12, 13, 14},
         2,
         2,
         nullptr},
        {"BackActiveQryResp leaves fsID and ServerAttrib alone",
         false,
         Layout(97, 36)
             .pair(4, 0, 3)
             .pair(8, 3, 2)
             .u32(12, 4)
             .u32(16, 3)
             .pair(20, 5, 3)
             .raw(24, kIns)
             .u8(31, 0)
             .pair(32, 8, n)
             .var("/d//xjoe")
             .var(a)
             .done(),
         0xDEAD,
         {0, 0, 0, 0, 0},
         0,
         0,
         nullptr},
        {"ArchQryResp: the key's low words, state 1, the description",
         true,
         Layout(13, 69)
             .u32(4, 9)
             .u8(8, 1)
             .pair(9, 0, 3)
             .pair(13, 3, 2)
             .u32(17, 4)
             .u32(21, 3)
             .pair(25, 5, 0)
             .u32(29, 1)
             .u32(33, 2)
             .u32(37, 20)
             .u32(41, 21)
             .u8(45, 0x30)
             .raw(46, kIns)
             .raw(53, kSecond)
             .pair(60, 5, 4)
             .u8(64, 2)
             .pair(65, 9, n)
             .var("/d//xd*sc")
             .var(a)
             .done(),
         9,
         {0, 0, 0, 20, 21},
         1,
         1,
         "d*sc"},
        {"ArchQryRespEnhanced2",
         true,
         Layout(195, 97)
             .u32(4, 9)
             .u8(8, 2)
             .pair(9, 0, 3)
             .pair(13, 3, 2)
             .u32(17, 4)
             .u32(21, 3)
             .pair(25, 5, 2)
             .u32(29, 1)
             .u32(33, 2)
             .u32(37, 30)
             .u32(41, 31)
             .u32(45, 32)
             .u32(49, 33)
             .u32(53, 34)
             .u8(57, 0x40)
             .raw(58, kIns)
             .raw(65, kSecond)
             .pair(72, 7, 0)
             .u8(76, 1)
             .pair(77, 7, n)
             .var("/d//xjo")
             .var(a)
             .done(),
         9,
         {30, 31, 32, 33, 34},
         1,
         2,
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each row, since the row before may have stored 9 here, and the active-record
        // row expects the marker to survive.
        fsID = 0xDEAD;
        link.feed(c.record);
        ASSERT_EQ(c.archive ? archive() : backup(), 0);
        EXPECT_EQ(fsID, c.fsID);
        EXPECT_STREQ(hl, "/d");
        // On the wire hl is "/d/" and ll is "/x". Moving one delimiter across gives "/d" and
        // "//x": only a single delimiter moves, and the doubled one is not collapsed.
        EXPECT_STREQ(ll, "//x");
        // The active-record row expects zeros although the row before it left 10 to 14 in the same
        // variable, so older key words must not remain in ServerAttrib after the call.
        EXPECT_EQ(memcmp(sAttr.orderKey.word, c.key, sizeof c.key), 0);
        EXPECT_EQ(sAttr.state, c.state);
        EXPECT_EQ(sAttr.objType, c.objType);
        bool active = c.fsID == 0xDEAD;
        EXPECT_EQ(memcmp(&sAttr.date1, active ? Bytes(7, 0).data() : kIns.data(), 7), 0);
        EXPECT_EQ(attr.mcId, 3u);
        // The active record does carry an insertion date, which reaches Attrib even though the
        // date in ServerAttrib is expected to be zero.
        EXPECT_EQ(memcmp(&attr.serverDate, kIns.data(), 7), 0);
        // The last row expects an empty string where an earlier row left "d*sc", so a description
        // of length zero still has to write its terminator.
        if (c.description) { EXPECT_STREQ(descr, c.description); }
    }
}

TEST_F(QryResp, ARecordWithUnreadableAttributesIsSkipped)
{
    Bytes bad = sampleAttr();
    // Byte 0 is the header version, and NetToAttrib refuses version 9 with 122. The names and
    // fixed fields of the record remain good.
    bad[0] = 9;
    link.feed(backQryResp(bad));
    // State 2 tells this record from the spoilt one, which has state 1.
    link.feed(backQryResp(sampleAttr(), 2));
    ASSERT_EQ(backup(), 0);
    EXPECT_EQ(sAttr.state, 2) << "the call returns the next record";
    EXPECT_NE(errorLog().find("msg 20729"), std::string::npos) << errorLog();

    // The first call consumed both records, so this list starts with an empty queue. The skipped
    // record must not hide the EndTxn behind it.
    link.feed(backQryResp(bad));
    link.feed(verb(VB_EndTxn, {1, 0}));
    EXPECT_EQ(backup(), 121) << "or the end of the list";
}

// Names are returned as C strings, so a NUL inside one would silently shorten it: "/ho\0e/u" would
// read as "/ho", a different path. Unlike a record with unreadable attributes, this one is
// reported to the caller rather than passed over.
TEST_F(QryResp, ANameHoldingANulIsRefusedAndTheListGoesOn)
{
    for (bool inPath : {false, true}) {
        SCOPED_TRACE(inPath ? "in the path" : "in the name");
        Bytes spoilt = backQryResp(sampleAttr());
        const std::string text = "/home/u/a.txt";
        // The name is found by its text, so the positions 3 and 10 below are counted from its
        // start and do not depend on the size of the fixed part.
        auto at = std::search(spoilt.begin(), spoilt.end(), text.begin(), text.end());
        ASSERT_NE(at, spoilt.end());
        at[inPath ? 3 : 10] = 0; // "/ho\0e/u/a.txt" or "/home/u/a.\0xt"
        link.feed(spoilt);
        link.feed(backQryResp(sampleAttr(), 2));
        EXPECT_EQ(backup(), RC_UNSAFE_NAME);
        EXPECT_EQ(attr.mcId, 3u) << "the rest of the record is read";
        EXPECT_EQ(backup(), 0) << "the next record follows";
        EXPECT_EQ(sAttr.state, 2);
    }
}

// The first EndTxn byte is the vote and the second the reason. Vote 1 gives 121; vote 2 returns
// the reason itself, with reason 2 kept out of the log as an ordinary empty result. An answer that
// cannot be understood gives 136.
TEST_F(QryResp, TheServersEndTxnEndsTheList)
{
    const struct {
        const char *what;
        Bytes answer;
        int rc;
        const char *logged; // message number expected in the error log, or null for none
    } cases[] = {
        {"commit", verb(VB_EndTxn, {1, 0}), 121, nullptr},
        {"abort reason 2, nothing matched", verb(VB_EndTxn, {2, 2}), 2, nullptr},
        {"abort reason 5", verb(VB_EndTxn, {2, 5}), 5, "msg 20731"},
        {"an EndTxn too short to hold a vote", verb(VB_EndTxn, {1}), 136, "msg 20732"},
        {"an abort without a reason", verb(VB_EndTxn, {2, 0}), 136, "msg 20732"},
        {"an unexpected verb", verb(VB_ConfirmResp, {1}), 136, "msg 20732"},
        {"an archive record in a backup query", Layout(13, 69).done(), 136, "msg 20732"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The log gathers text across rows, so it is emptied first; otherwise the rows that expect
        // no message would find those of earlier ones.
        errorLog().clear();
        link.feed(c.answer);
        EXPECT_EQ(backup(), c.rc);
        if (c.logged) {
            EXPECT_NE(errorLog().find(c.logged), std::string::npos) << errorLog();
        } else {
            // The shortened number "msg 2073" matches both 20731 and 20732, so one search rules
            // out either message.
            EXPECT_EQ(errorLog().find("msg 2073"), std::string::npos) << errorLog();
        }
    }
    // The archive reader returns the same reason for an abort but logs it under its own number,
    // 20725 instead of 20731.
    link.feed(verb(VB_EndTxn, {2, 5}));
    EXPECT_EQ(archive(), 5);
    EXPECT_NE(errorLog().find("msg 20725"), std::string::npos) << errorLog();
}

// Every field must lie inside the verb and fit the caller's buffer; a record that breaks either is refused with
// 136 and leaves the caller's outputs as they were.
TEST_F(QryResp, FieldsOutsideTheVerbOrTheBuffersAreRefused)
{
    // The record is 66 + 17 + 97 = 180 bytes, and the attribute data ends exactly at its end. A
    // length of 98 for that data is therefore one byte too many.
    const Bytes good = backQryResp(sampleAttr());
    auto spoil = [&](std::function<void(Bytes &)> f) {
        Bytes b = good;
        f(b);
        return b;
    };
    // Overwrites one half of an offset and length pair, high byte first. For a pair at p the
    // offset is at p and the length at p + 2, so 11 is the length of hl, 13 the offset of ll, 27
    // the length of the owner and 64 that of the attribute data.
    auto put16 = [](Bytes &b, size_t at, unsigned v) {
        b[at] = static_cast<unsigned char>(v >> 8);
        b[at + 1] = static_cast<unsigned char>(v);
    };
    // The buffer sizes count the moved delimiter and the terminator: "/home/u" needs 8 bytes and
    // "/a.txt" needs 7, so 7 and 6 are each one short. An ll at offset 0 has no byte before it in
    // the variable area from which to take the delimiter.
    const struct {
        const char *what;
        Bytes record;
        size_t hlSize, llSize;
    } cases[] = {
        {"hl runs past the verb", spoil([&](Bytes &b) { put16(b, 11, 5000); }), 64, 64},
        {"ll offset past the verb", spoil([&](Bytes &b) { put16(b, 13, 0xFFFF); }), 64, 64},
        {"ll cannot move back before the variable area", spoil([&](Bytes &b) { put16(b, 13, 0); }), 64, 64},
        {"owner runs past the verb", spoil([&](Bytes &b) { put16(b, 27, 0xFFF0); }), 64, 64},
        {"attribute data runs past the verb", spoil([&](Bytes &b) { put16(b, 64, 98); }), 64, 64},
        {"the verb is shorter than its fixed part", Layout(14, 60).done(), 64, 64},
        {"hl does not fit its buffer", good, 7, 64},
        {"ll does not fit its buffer", good, 64, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        memset(hl, 'x', sizeof hl);
        fsID = 0xDEAD;
        // The parser is called without the link, so the record and the buffer sizes can be varied
        // freely.
        int rc = cuParseObjQryResp(c.record.data(), static_cast<uint32_t>(c.record.size()), CU_QRY_BACKUP, 0, &fsID,
                                   std::span<char>(hl, c.hlSize), std::span<char>(ll, c.llSize), &attr, &sAttr, {});
        EXPECT_EQ(rc, 136);
        // fsID comes early in the record, yet it must be untouched even when the last field is
        // bad. The checks on fields and buffers therefore have to be finished before anything is
        // stored.
        EXPECT_EQ(fsID, 0xDEADu);
        EXPECT_EQ(hl[0], 'x');
    }
    // The exact sizes are enough.
    EXPECT_EQ(cuParseObjQryResp(good.data(), static_cast<uint32_t>(good.size()), CU_QRY_BACKUP, 0, &fsID,
                                std::span<char>(hl, 8), std::span<char>(ll, 7), &attr, &sAttr, {}),
              0);
    // A header whose length runs past the bytes at hand, or that lacks the magic byte.
    EXPECT_EQ(cuParseObjQryResp(good.data(), static_cast<uint32_t>(good.size() - 1), CU_QRY_BACKUP, 0, &fsID, hl, ll,
                                &attr, &sAttr, {}),
              136);
    Bytes magic = good;
    // Only byte 3 changes and the length stays right, so the refusal can come from nothing but the
    // magic byte.
    magic[3] = 0xA4;
    EXPECT_EQ(cuParseObjQryResp(magic.data(), static_cast<uint32_t>(magic.size()), CU_QRY_BACKUP, 0, &fsID, hl, ll,
                                &attr, &sAttr, {}),
              136);
}

TEST_F(QryResp, ADescriptionLongerThanItsBufferIsRefused)
{
    Bytes a = sampleAttr();
    // Fields not set here stay zero, which gives an owner of length 0. The description is at 5 to
    // 14 and the attribute data follows at 15.
    Bytes record = Layout(13, 69)
                       .u32(4, 9)
                       .u8(8, 1)
                       .pair(9, 0, 3)
                       .pair(13, 3, 2)
                       .pair(60, 5, 10)
                       .pair(65, 15, static_cast<unsigned>(a.size()))
                       .var("/d//x0123456789")
                       .var(a)
                       .done();
    // Ten bytes would hold the ten characters but not the terminator. The call must refuse rather
    // than cut the text short, and eleven bytes are then just enough.
    char small[10];
    EXPECT_EQ(cuParseObjQryResp(record.data(), static_cast<uint32_t>(record.size()), CU_QRY_ARCHIVE, 0, &fsID, hl, ll,
                                &attr, &sAttr, small),
              136);
    char exact[11];
    EXPECT_EQ(cuParseObjQryResp(record.data(), static_cast<uint32_t>(record.size()), CU_QRY_ARCHIVE, 0, &fsID, hl, ll,
                                &attr, &sAttr, exact),
              0);
    EXPECT_STREQ(exact, "0123456789");
}

// ---- Attribute data

TEST_F(QryResp, AttributeHeaderFlagsAndForms)
{
    // The wire flag byte is spread over two record bytes. Bits 3 and 4 move up three places, so
    // 0x18 becomes 0xC0 and 0x08 becomes 0x40, while bits 0 and 2 change places within the low
    // three. A size of 1 << 40 appears as 0x100 in the upper half. The cut header has 18 bytes, so
    // index 18, the flag byte, is absent.
    const struct {
        const char *what;
        Bytes data;
        int rc;
        uint8_t flags, flags2; // expected low three bits of the flag byte and top three of the next
        uint8_t format;
        uint32_t sizeHi, sizeLo;
    } cases[] = {
        {"flag bit 0 goes to record bit 2", attrData(6, 1, 5, 1, 0x01, samplePlat()), 0, 0x04, 0x00, 1, 0, 5},
        {"flag bit 1 stays bit 1", attrData(6, 1, 5, 1, 0x02, samplePlat()), 0, 0x02, 0x00, 1, 0, 5},
        {"flag bit 2 goes to record bit 0", attrData(5, 1, 5, 1, 0x04, samplePlat()), 0, 0x01, 0x00, 1, 0, 5},
        {"flag bits 3-4 go to the top of the next byte", attrData(6, 1, 5, 1, 0x18, samplePlat()), 0, 0, 0xC0, 1, 0, 5},
        {"flag bit 3 alone", attrData(6, 1, 5, 1, 0x08, samplePlat()), 0, 0, 0x40, 1, 0, 5},
        {"flag bit 5 stays bit 5 of the next byte", attrData(6, 1, 5, 1, 0x20, samplePlat()), 0, 0, 0x20, 1, 0, 5},
        {"a header of format 2 is read by a client that is not the window client",
         attrData(6, 2, 1ULL << 40, 1, 0, samplePlat()), 0, 0, 0, 2, 0x100, 0},
        {"format 3 is not accepted", attrData(6, 3, 5, 1, 0, samplePlat()), 122, 0, 0, 0, 0, 0},
        {"header version 4 is unknown", attrData(4, 1, 5, 1, 0, samplePlat()), 122, 0, 0, 0, 0, 0},
        {"header version 9 is unknown", attrData(9, 1, 5, 1, 0, samplePlat()), 122, 0, 0, 0, 0, 0},
        {"a header cut before its flag byte", Bytes{6, 6, 20, 0, 77, 12, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 122, 0, 0,
         0, 0, 0},
        {"a platform block longer than the data",
         [] {
             Bytes b = attrData(6, 1, 5, 1, 0, samplePlat());
             // Byte 4 is the block length. It asks for 78 bytes where 77 follow the header.
             b[4] = 78;
             return b;
         }(),
         122, 0, 0, 0, 0, 0},
        {"a header length past the data",
         [] {
             Bytes b = attrData(6, 1, 5, 1, 0, samplePlat());
             // Byte 2 is the header length. At 200 it points beyond the 97 bytes supplied, so the
             // platform block would start outside them.
             b[2] = 200;
             return b;
         }(),
         122, 0, 0, 0, 0, 0},
        {"no data at all", Bytes{}, 122, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Attrib a{};
        // The binding bits come from the enclosing record and not from the attribute data. They
        // are set beforehand to show that the reader merges its flags into the byte instead of
        // replacing it.
        a.flags = 0x60;
        EXPECT_EQ(NetToAttrib(&a, c.data.data(), static_cast<uint32_t>(c.data.size())), c.rc);
        // After a refusal the contents of the record are not checked, so callers should not count
        // on them.
        if (c.rc != 0) continue;
        EXPECT_EQ(a.flags & 0x07, c.flags);
        EXPECT_EQ(a.flags2 & 0xE0, c.flags2);
        EXPECT_EQ(a.flags & 0xE0, 0x60) << "the binding bits are kept";
        EXPECT_EQ(a.format, c.format);
        EXPECT_EQ(a.size.hi, c.sizeHi);
        EXPECT_EQ(a.size.lo, c.sizeLo);
    }
}

TEST_F(QryResp, TheWindowClientDoesNotReadFormat2)
{
    // The client type is changed before the reads, which take no such argument. The same format 2
    // header is accepted under the fixture's default options in the previous test.
    ASSERT_EQ(optSetClientType(options, CLIENT_GUIBACKUP), 0);
    Attrib a{};
    Bytes data = attrData(6, 2, 5, 1, 0, samplePlat());
    EXPECT_EQ(NetToAttrib(&a, data.data(), static_cast<uint32_t>(data.size())), 122);
    // Format 1 still reads for this client, so the refusal above concerns the format and not the
    // client as a whole.
    data = attrData(6, 1, 5, 1, 0, samplePlat());
    EXPECT_EQ(NetToAttrib(&a, data.data(), static_cast<uint32_t>(data.size())), 0);
}

TEST_F(QryResp, OldHeaderAndForeignBlocks)
{
    // The old 10-byte header: block length, first and second record bytes, a 32-bit size, the object-type field.
    Bytes old = {1, 77, ATTRIB_VERSION, 4, 0x12, 0x34, 0x56, 0x78, 0x02, 0x49};
    Bytes block(77, 0);
    attribPlat_t plat = samplePlat();
    transCliAttribDep(block.data(), &plat);
    // The block directly follows the 10 header bytes, giving 87 in all. Raising the block length
    // to 78 later asks for 88 and is refused.
    old.insert(old.end(), block.begin(), block.end());
    Attrib a{};
    // 0x67 has the three low flag bits set and flags2 has its top three set. The old header has no
    // flag byte, so the reader must clear them itself and not leave earlier values standing.
    a.flags = 0x67;
    a.flags2 = 0xE0;
    ASSERT_EQ(NetToAttrib(&a, old.data(), static_cast<uint32_t>(old.size())), 0);
    EXPECT_EQ(a.flags & 0x17, 0x10) << "bit 4 set, the three flag bits cleared";
    EXPECT_EQ(a.flags2 & 0xE0, 0);
    EXPECT_EQ(a.version, ATTRIB_VERSION);
    EXPECT_EQ(a.nameSpace, 4);
    // The old header has no format field either, so the reader supplies 1.
    EXPECT_EQ(a.format, 1);
    EXPECT_EQ(a.size.hi, 0u);
    EXPECT_EQ(a.size.lo, 0x12345678u);
    EXPECT_EQ(a.kind, 0x0249);
    old[1] = 78;
    EXPECT_EQ(NetToAttrib(&a, old.data(), static_cast<uint32_t>(old.size())), 122) << "block past the data";

    // A record written by another platform gets a cleared platform part.
    Bytes foreign = attrData(6, 1, 5, 1, 0, samplePlat(), 0x0B);
    Attrib f{};
    // A non-zero filling is needed here: f starts out zeroed, so without it a reader that left the
    // platform part alone would also pass.
    memset(&f.plat, 0x5A, sizeof f.plat);
    ASSERT_EQ(NetToAttrib(&f, foreign.data(), static_cast<uint32_t>(foreign.size())), 0);
    attribPlat_t zero{};
    EXPECT_EQ(memcmp(&f.plat, &zero, sizeof zero), 0);
    // The foreign version number is kept, so a caller can still tell that the cleared platform
    // part came from another kind of record.
    EXPECT_EQ(f.version, 0x0B);
}

// The attribute block as the object sender writes it reads back into the same record.
TEST_F(QryResp, TheSendersAttributeBlockReadsBack)
{
    // The sizes cover zero, the largest value that fits the lower half, and 1 << 33, which gives 2
    // in the upper half and 0 in the lower. Flag bit 2 is not set in any row and is left out of
    // the comparison below.
    const struct {
        uint8_t flags, flags2;
        uint64_t size;
        uint16_t kind;
    } cases[] = {
        {0x00, 0x00, 0, 0x0249},        {0x03, 0xE0, 1ULL << 33, 0x0242}, {0x01, 0x40, 77, 0x0011},
        {0x02, 0x80, 0xFFFFFFFFULL, 1}, {0x00, 0x20, 5, 0x0302},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " flags2 " << int(c.flags2));
        Attrib sent{};
        sent.version = ATTRIB_VERSION;
        sent.nameSpace = 3;
        sent.format = 1;
        sent.size = {static_cast<uint32_t>(c.size >> 32), static_cast<uint32_t>(c.size)};
        sent.kind = c.kind;
        sent.flags = c.flags;
        sent.flags2 = c.flags2;
        sent.plat = samplePlat();
        unsigned char block[SD_ATTR_HDR_LEN + ATTRIB_BLOCK_SIZE];
        // The header and the platform block are written by two calls into neighbouring parts of
        // one buffer. Both are needed before reading back, because NetToAttrib refuses data that
        // ends before the block it announces.
        AttribToNet(block, &sent);
        ASSERT_EQ(AttribDepToNetDep(block + SD_ATTR_HDR_LEN, &sent.plat), ATTRIB_BLOCK_SIZE);

        Attrib got{};
        ASSERT_EQ(NetToAttrib(&got, block, sizeof block), 0);
        EXPECT_EQ(got.version, sent.version);
        EXPECT_EQ(got.nameSpace, sent.nameSpace);
        EXPECT_EQ(got.format, sent.format);
        EXPECT_EQ(got.size.hi, sent.size.hi);
        EXPECT_EQ(got.size.lo, sent.size.lo);
        EXPECT_EQ(got.kind, sent.kind);
        EXPECT_EQ(got.flags & 0x03, sent.flags & 0x03);
        EXPECT_EQ(got.flags2 & 0xE0, sent.flags2 & 0xE0);
        EXPECT_EQ(memcmp(&got.plat, &sent.plat, sizeof got.plat), 0);
    }
}

// The whole byte must match: 0x25 gives "UNKNOWN" and is not taken as 0x20, "library".
TEST(MediaClass, Names)
{
    const struct {
        uint8_t media;
        const char *name;
    } cases[] = {{0x10, "fixed"},   {0x20, "library"},     {0x30, "network"}, {0x40, "shelf"},
                 {0x50, "offsite"}, {0xF0, "unavailable"}, {0x25, "UNKNOWN"}, {0, "UNKNOWN"}};
    for (const auto &c : cases) EXPECT_STREQ(GetMediaClassName(c.media), c.name) << static_cast<int>(c.media);
}

// ---- Archive descriptions

Bytes descRecord(const char *description)
{
    // The later offsets follow from the description length. For "weekly" n is 6, so "ab" is at 6
    // and "cde" at 8. Terminators are not sent; the reader has to add them.
    unsigned n = static_cast<unsigned>(strlen(description));
    return Layout(15, 44)
        .pair(4, 0, n)
        .pair(8, n, 2)
        .u32(12, 6)
        .pair(16, n + 2, 3)
        .raw(20, kIns)
        .u8(27, 4)
        .var(description)
        .var("ab")
        .var("cde")
        .done();
}

TEST_F(QryResp, DescriptionRecordsAndTheServersConfirm)
{
    char first[16], second[16];
    nfDate date{};
    uint8_t entry = 0;
    uint32_t id = 0;
    // The last argument is the vote used if the server sends a Confirm: 1 to go on, 2 to stop.
    auto read = [&](uint8_t cont) {
        return cuGetArchDescQryResp(sess, descr, first, &id, second, &date, &entry, cont);
    };
    // The Confirm stands before the record, so a single read has to answer it and then carry on to
    // return the record.
    link.feed(verb(VB_Confirm));
    link.feed(descRecord("weekly"));
    link.feed(verb(VB_EndTxn, {1, 0}));
    ASSERT_EQ(read(1), 0);
    EXPECT_STREQ(descr, "weekly");
    EXPECT_STREQ(first, "ab");
    EXPECT_STREQ(second, "cde");
    EXPECT_EQ(id, 6u);
    EXPECT_EQ(entry, 4);
    EXPECT_EQ(memcmp(&date, kIns.data(), 7), 0);
    EXPECT_EQ(sentVerbs(link).back(), verb(VB_ConfirmResp, {1})) << "go on";
    EXPECT_EQ(read(1), 121);

    // Asked to stop: the Confirm is answered with vote 2 and the closing commit gives 907.
    link.sent.clear();
    link.feed(verb(VB_Confirm));
    link.feed(descRecord("monthly"));
    link.feed(verb(VB_EndTxn, {1, 0}));
    // Voting to stop does not discard the record that follows; it is still delivered with 0.
    ASSERT_EQ(read(2), 0);
    EXPECT_EQ(sentVerbs(link).back(), verb(VB_ConfirmResp, {2}));
    // The closing verb is the same commit that gave 121 before. The vote sent during the previous
    // call must therefore be remembered until the list ends, and then forgotten, as the next read
    // shows.
    EXPECT_EQ(read(2), 907);
    // The next list starts afresh.
    link.feed(verb(VB_EndTxn, {1, 0}));
    EXPECT_EQ(read(1), 121);

    // Four bytes cannot hold "weekly" and its terminator. The other outputs are left out, so the
    // description alone causes the refusal.
    char tiny[4];
    Bytes rec = descRecord("weekly");
    EXPECT_EQ(cuParseArchDescQryResp(rec.data(), static_cast<uint32_t>(rec.size()), 0, tiny, {}, nullptr, {}, nullptr,
                                     nullptr),
              136);
}

// ---- File-space records

Bytes fsRecord(const std::string &name, const std::string &type, const Bytes &info)
{
    // Name, type and information follow one another without gaps, so their offsets are 0, n and n
    // + t. For "/home" and "EXT4" the information starts at 9.
    unsigned n = static_cast<unsigned>(name.size()), t = static_cast<unsigned>(type.size());
    return Layout(180, 53)
        .pair(4, 0, n)
        .u32(8, 42)
        .pair(12, n, t)
        .pair(16, n + t, static_cast<unsigned>(info.size()))
        .u8(20, '/')
        .u16(21, 7)
        .raw(23, kIns)
        .raw(30, kSecond)
        .var(name)
        .var(type)
        .var(info)
        .done();
}

// A commit alone cannot say whether anything matched, so the reader has to know if a record came
// since the query. Each list therefore begins with cuFSQry, and the second one must not inherit
// the empty result of the first.
TEST_F(QryResp, FileSpaceListEndsWith2WhenEmptyAnd121AfterRecords)
{
    char name[32], type[16];
    unsigned char info[8];
    uint16_t infoLen = 0, word = 0;
    uint8_t delimiter = 0;
    uint32_t id = 0;
    nfDate start{}, end{};
    auto read = [&] { return cuGetFSQryResp(sess, name, &id, type, info, &infoLen, &delimiter, &word, &start, &end); };

    // The answer is queued before the query is sent; the in-memory peer holds it until the read
    // asks for it.
    link.feed(verb(VB_EndTxn, {1, 0}));
    ASSERT_EQ(cuFSQry(sess, "nd", "*"), 0);
    EXPECT_EQ(read(), 2) << "commit after no record: nothing matched";

    // Twenty bytes are sent for an 8-byte buffer. Unlike a name or type that is too long, the
    // information is cut to fit, and infoLen still reports 20. It must not be used as the number
    // of bytes present in the buffer.
    Bytes info20(20);
    for (int i = 0; i < 20; ++i) info20[i] = static_cast<unsigned char>(i + 1);
    link.feed(fsRecord("/home", "EXT4", info20));
    link.feed(fsRecord("/usr", "XFS", {}));
    link.feed(verb(VB_EndTxn, {1, 0}));
    ASSERT_EQ(cuFSQry(sess, "nd", "*"), 0);
    ASSERT_EQ(read(), 0);
    EXPECT_STREQ(name, "/home");
    EXPECT_STREQ(type, "EXT4");
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(infoLen, 20) << "the server's length";
    EXPECT_EQ(memcmp(info, info20.data(), 8), 0) << "only the first 8 bytes";
    EXPECT_EQ(delimiter, '/');
    EXPECT_EQ(word, 7);
    EXPECT_EQ(memcmp(&start, kIns.data(), 7), 0);
    EXPECT_EQ(memcmp(&end, kSecond.data(), 7), 0);
    ASSERT_EQ(read(), 0);
    EXPECT_STREQ(name, "/usr");
    EXPECT_EQ(read(), 121);

    // Reason 2 is returned without a log entry because it only means that nothing matched, while
    // reason 5 is also logged.
    const struct {
        Bytes answer;
        int rc;
        bool logged;
    } ends[] = {{verb(VB_EndTxn, {2, 2}), 2, false}, {verb(VB_EndTxn, {2, 5}), 5, true}};
    for (const auto &e : ends) {
        errorLog().clear();
        link.feed(e.answer);
        ASSERT_EQ(cuFSQry(sess, "nd", "*"), 0);
        EXPECT_EQ(read(), e.rc);
        EXPECT_EQ(errorLog().find("msg 20120") != std::string::npos, e.logged) << errorLog();
    }
}

TEST_F(QryResp, FileSpaceRecordsAreBoundedAndConverted)
{
    Bytes rec = fsRecord("/averylongname", "EXT4", {1, 2});
    char small[8];
    // Outputs are passed as spans and pointers that may be empty or null, so each check can
    // isolate one field.
    auto parse = [&](const Bytes &r, std::span<char> name, std::span<char> type, uint8_t cp) {
        cuFSRecord_t out{name, nullptr, type, {}, nullptr, nullptr, nullptr, nullptr, nullptr};
        return cuParseFSQryResp(r.data(), static_cast<uint32_t>(r.size()), cp, out);
    };
    EXPECT_EQ(parse(rec, small, {}, 0), 136) << "name longer than its buffer";
    // "EXT4" has four characters and needs a fifth byte for its terminator.
    EXPECT_EQ(parse(rec, {}, std::span<char>(small, 4), 0), 136) << "type longer than its buffer";
    EXPECT_EQ(parse(rec, {}, {}, 0), 0) << "outputs left out are skipped";
    Bytes cut(rec.begin(), rec.begin() + 52);
    // Byte 1 is the low byte of the verb length. It is lowered to 52 to agree with the bytes
    // supplied, so the record fails for being under the 53-byte fixed part and not for a false
    // length.
    cut[1] = 52;
    EXPECT_EQ(parse(cut, {}, {}, 0), 136) << "shorter than the fixed part";
    Bytes past = rec;
    // Byte 19 is the low byte of the information length, raised from 2 to 100. The check applies
    // even though the caller asked for no information.
    past[19] = 100;
    EXPECT_EQ(parse(past, {}, {}, 0), 136) << "information past the verb";

    std::string name = "/home", type = "EXT4";
    // The text is converted in place and keeps its length, so the offsets in the record stay
    // right. The reader, given the same code page, has to turn it back.
    Cvt2ServerCS(CP_EBCDIC, reinterpret_cast<unsigned char *>(name.data()), 5);
    Cvt2ServerCS(CP_EBCDIC, reinterpret_cast<unsigned char *>(type.data()), 4);
    char n[16], t[16];
    EXPECT_EQ(parse(fsRecord(name, type, {}), n, t, CP_EBCDIC), 0);
    EXPECT_STREQ(n, "/home");
    EXPECT_STREQ(t, "EXT4");
}

// ---- Access rules

TEST_F(QryResp, AccessRulesComeBackWithWildcardsAndTheShiftUndone)
{
    fileSpec_t *spec = fmNewFileSpec("", "", "");
    char node[16], owner[16];
    uint32_t rule = 0;
    uint8_t kind = 0;
    link.feed(Layout(194, 29)
                  .u32(4, 17)
                  .u8(8, 10)
                  .pair(9, 0, 1)
                  .pair(13, 1, 1)
                  .u32(17, 5)
                  .pair(21, 2, 8)
                  .pair(25, 10, 1)
                  .var("\x18\x18/home/u/\x18")
                  .done());
    // Here hl is only "/". Moving it to ll leaves an empty hl and gives "/a?b"; the question mark
    // passes through unchanged.
    link.feed(Layout(194, 29)
                  .u32(4, 18)
                  .u8(8, 11)
                  .pair(9, 0, 2)
                  .pair(13, 2, 3)
                  .u32(17, 6)
                  .pair(21, 5, 1)
                  .pair(25, 6, 3)
                  .var("NDjoe/a?b")
                  .done());
    link.feed(verb(VB_EndTxn, {1, 0}));
    ASSERT_EQ(cuGetAuthQryResp(sess, &rule, &kind, node, owner, spec), 0);
    EXPECT_EQ(rule, 17u);
    EXPECT_EQ(kind, 10);
    EXPECT_STREQ(node, "*");
    EXPECT_STREQ(owner, "*");
    EXPECT_EQ(spec->fsID, 5u);
    EXPECT_STREQ(spec->hl, "/home/u");
    EXPECT_STREQ(spec->ll, "/*");

    ASSERT_EQ(cuGetAuthQryResp(sess, &rule, &kind, node, owner, spec), 0);
    EXPECT_STREQ(spec->hl, "") << "an hl of the delimiter alone";
    EXPECT_STREQ(spec->ll, "/a?b");
    EXPECT_EQ(cuGetAuthQryResp(sess, &rule, &kind, node, owner, spec), 121);

    // The reason of the abort, 9, is returned as it stands, and the access-rule reader logs it
    // under a number of its own.
    link.feed(verb(VB_EndTxn, {2, 9}));
    EXPECT_EQ(cuGetAuthQryResp(sess, &rule, &kind, node, owner, spec), 9);
    EXPECT_NE(errorLog().find("msg 20078"), std::string::npos);

    // Bounds: a name longer than its buffer, a field past the verb, ll unable to move back.
    Bytes good = Layout(194, 29)
                     .u32(4, 18)
                     .u8(8, 11)
                     .pair(9, 0, 2)
                     .pair(13, 2, 3)
                     .u32(17, 6)
                     .pair(21, 5, 1)
                     .pair(25, 6, 3)
                     .var("NDjoe/a?b")
                     .done();
    // "ND" fills both bytes and leaves no room for the terminator.
    char two[2];
    EXPECT_EQ(cuParseAuthQryResp(good.data(), static_cast<uint32_t>(good.size()), 0, &rule, &kind, two, owner, spec),
              136);
    Bytes past = good;
    // Byte 28 is the low byte of the length of ll. At 40 the field starts inside the verb but ends
    // beyond it.
    past[28] = 40;
    EXPECT_EQ(cuParseAuthQryResp(past.data(), static_cast<uint32_t>(past.size()), 0, &rule, &kind, node, owner, spec),
              136);
    // With ll at offset 0 the delimiter would have to come from the fixed part in front of the
    // variable area, so the record is refused, as in the backup reader.
    Bytes front = Layout(194, 29).pair(25, 0, 2).var("/a").done();
    EXPECT_EQ(cuParseAuthQryResp(front.data(), static_cast<uint32_t>(front.size()), 0, &rule, &kind, node, owner, spec),
              136);
    // The test created the file specification and must release it; the reader only fills it in.
    fmDeleteFileSpec(spec);
}

} // namespace
