// The server file-space table against the loopback test server: reloads (an empty node, records of other
// platforms left out, a list spoilt part-way), lookups by id and by name, drive letters and dates, the sorted
// index, another node's table, registration through the table, and the platform type test.
#include "common/fs/corrtab.h"
#include "common/fs/fslist.h"
#include "common/mem/vrkmem.h"
#include "common/ut/linklist.h"
#include "tests/common/fs/fssrvfixture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The drive is judged first: '/' and 0 pass, while 'C', 'a' and '\\' are refused whatever the
// type. Type names are matched exactly and with regard to case, so "NDS" is refused but "nds" and
// "NDS2" are accepted, and an empty type counts as supported.
TEST(FsTypeSupported, DriveAndTypeDecide)
{
    struct Case {
        char drive;
        const char *type;
        int expected;
    };
    const Case cases[] = {
        {'/', "UFS", 1},      {0, "UFS", 1},        {'/', "NFS", 1},      {'C', "UFS", 0},      {'a', "EXT4", 0},
        {'\\', "UFS", 0},     {'/', "NDS", 0},      {0, "NTWFS", 0},      {'/', "NTW:MAC", 0},  {'/', "NTW:NFS", 0},
        {'/', "NTW:FTAM", 0}, {'/', "NTW:LONG", 0}, {'/', "NWBINDRY", 0}, {'/', "NWDIRECT", 0}, {'/', "NovellSMS", 0},
        {'/', "NWDOSTSA", 0}, {'/', "NWZPXTSA", 0}, {'/', "NDS2", 1},     {'/', "nds", 1},      {'/', "", 1},
    };
    // The drive is printed as a number because 0 would not be readable as a character in a failure
    // message.
    for (const Case &c : cases)
        EXPECT_EQ(fsIsFSTypeSupported(c.drive, c.type), c.expected) << int(c.drive) << " " << c.type;
}

class CorrTable : public fssrv::ServerFixture {
protected:
    corrSTable_t *table = nullptr;

    void SetUp() override
    {
        ServerFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here; without the test a table would be made on a session that never came up.
        if (HasFatalFailure()) return;
        table = new_CorrSTable(sess, "NODE1");
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        // The table goes before the base teardown because it was made with the fixture's session.
        delete_CorrSTable(table);
        ServerFixture::TearDown();
    }
    // Names in list order, which is not the sorted order of ctMakeIndexArray. A null entry starts
    // the walk, each entry passed in gives the one after it, and null ends it.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (_CorrServerInfo *e = table->ctGetNextItem(table, nullptr); e; e = table->ctGetNextItem(table, e))
            out.push_back(table->ctGetFilespaceName(table, e));
        return out;
    }
};

TEST_F(CorrTable, NodeWithoutFileSpacesGivesEmptyTable)
{
    // An empty list is a success, so the reload returns 0 and writes nothing to the error log.
    EXPECT_EQ(table->ctGetTable(table), 0);
    EXPECT_EQ(table->ctGetNumEntries(table), 0u);
    EXPECT_EQ(table->ctGetNextItem(table, nullptr), nullptr);
    EXPECT_EQ(messages.errorLog().find("ctGetTable"), std::string::npos) << messages.errorLog();
}

TEST_F(CorrTable, ReloadKeepsThisPlatformsFileSpacesOnly)
{
    // The last two arguments are the drive number and the word that comes back as fsWord, here 0
    // and 7.
    add("/home", "UFS", '/', 0, 7);
    add("C:", "NTFS", 'C', 3);
    add("/tree", "NDS", '/');
    add("/nodrive", "NFS", 0);
    add("/netware", "NWBINDRY", '/');
    ASSERT_EQ(table->ctGetTable(table), 0);
    // Three of the five records are dropped: "C:" for its drive, "/tree" and "/netware" for their
    // types. "/nodrive" stays because drive 0 is accepted just as '/' is.
    EXPECT_EQ(names(), (std::vector<std::string>{"/home", "/nodrive"}));

    std::vector<fssrv::Listed> server = listed("/home");
    ASSERT_EQ(server.size(), 1u);
    _CorrServerInfo *home = table->ctFindItem(table, 0, "/home");
    ASSERT_NE(home, nullptr);
    // The id is compared with the server's own listing, so a made-up but non-zero id would not
    // pass.
    EXPECT_EQ(table->ctGetfsID(table, home), server[0].fsID);
    EXPECT_NE(home->fsID, 0u);
    EXPECT_STREQ(table->ctGetFilespaceType(table, home), "UFS");
    // Both getters must return the same pointer, not just equal text: the access name is the
    // entry's name itself.
    EXPECT_EQ(table->ctGetFsAccess(table, home), table->ctGetFilespaceName(table, home));
    EXPECT_EQ(home->drive, '/');
    EXPECT_EQ(home->fsWord, 7);
    EXPECT_EQ(home->reserved, 0u);
    // The entry and its list item point at each other; removal or relinking has to keep both
    // directions in step.
    EXPECT_EQ(home->listItem->data, home);
    nfDate d;
    // The date getters fill the caller's buffer and return its address. A file space never backed
    // up gives an all-zero date.
    EXPECT_TRUE(fssrv::isZero(*table->ctGetBackStartDate(table, home, &d)));
    EXPECT_TRUE(fssrv::isZero(*table->ctGetBackCompleteDate(table, home, &d)));

    // A reload starts from an empty table: nothing twice.
    ASSERT_EQ(table->ctGetTable(table), 0);
    EXPECT_EQ(table->ctGetNumEntries(table), 2u);
}

TEST_F(CorrTable, FindByIdOrByName)
{
    add("/home", "UFS", '/');
    add("/usr", "UFS", '/');
    ASSERT_EQ(table->ctGetTable(table), 0);
    _CorrServerInfo *home = table->ctFindItem(table, 0, "/home");
    _CorrServerInfo *usr = table->ctFindItem(table, 0, "/usr");
    ASSERT_NE(home, nullptr);
    ASSERT_NE(usr, nullptr);
    EXPECT_NE(home, usr);

    struct Case {
        uint32_t fsID;
        const char *name;
        _CorrServerInfo *expected;
    };
    // The last row uses an id above the sum of both known ids, so no record has it; the valid name
    // beside it must not rescue the lookup.
    const Case cases[] = {
        {usr->fsID, "/home", usr}, // an id is searched alone, whatever the name
        {home->fsID, nullptr, home}, {0, "/usr", usr},
        {0, "/HOME", nullptr}, // names compare with regard to case
        {0, "/home/", nullptr},      {usr->fsID + home->fsID + 100, "/home", nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table->ctFindItem(table, c.fsID, c.name), c.expected) << c.fsID << " " << (c.name ? c.name : "-");

    // Id 0 means "search by name", so 0 with a null name leaves nothing to search for. That is
    // logged as an error, unlike a search that merely finds nothing.
    EXPECT_EQ(table->ctFindItem(table, 0, nullptr), nullptr);
    EXPECT_NE(messages.errorLog().find("ctFindItem: neither a file-space id nor a name"), std::string::npos)
        << messages.errorLog();
    // The getters accept a null entry, so the result of a failed lookup can be passed straight on:
    // the id comes back as 0 and the strings as null.
    EXPECT_EQ(table->ctGetfsID(table, nullptr), 0u);
    EXPECT_EQ(table->ctGetFilespaceName(table, nullptr), nullptr);
    EXPECT_EQ(table->ctGetFsAccess(table, nullptr), nullptr);
    EXPECT_EQ(table->ctGetFilespaceType(table, nullptr), nullptr);
}

TEST_F(CorrTable, DriveLetterAndDatesFromTheServersRecord)
{
    add("/c", "UFS", '/', 3);
    add("/a", "UFS", '/', 1);
    ASSERT_EQ(table->ctGetTable(table), 0);
    // The buffer is filled with 'x' so that the terminator checked below can only have been
    // written by the call.
    char letter[4] = "xxx";
    table->ctGetDriveLetter(table, table->ctFindItem(table, 0, "/c"), letter);
    // Drive numbers count from 1 for A, so 3 gives 'A' + 3 - 1 = 'C'. Three bytes are compared to
    // include the terminating zero.
    EXPECT_EQ(std::string(letter, 3), std::string("C:\0", 3));
    table->ctGetDriveLetter(table, table->ctFindItem(table, 0, "/a"), letter);
    EXPECT_STREQ(letter, "A:");

    // The server stamps the start date only: each date comes from its own field.
    uint32_t id = table->ctFindItem(table, 0, "/c")->fsID;
    // This changes the server's record only; the table shows the new date after the next reload.
    // The id is saved beforehand because the reload replaces the entries.
    ASSERT_EQ(cuFSUpd(sess, id, CU_FSUPD_INCRSTART, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(table->ctGetTable(table), 0);
    _CorrServerInfo *c = table->ctFindItem(table, id, nullptr);
    ASSERT_NE(c, nullptr);
    nfDate start, done;
    EXPECT_EQ(table->ctGetBackStartDate(table, c, &start), &start);
    EXPECT_EQ(table->ctGetBackCompleteDate(table, c, &done), &done);
    EXPECT_FALSE(fssrv::isZero(start));
    // The year is stored high byte first: 2024 is 7 and 232, and 7 << 8 | 232 gives 2024 again.
    EXPECT_GE(start.year[0] << 8 | start.year[1], 2024);
    EXPECT_TRUE(fssrv::isZero(done));
}

TEST_F(CorrTable, IndexArrayInByteOrderOfNames)
{
    for (const char *n : {"/var", "/a", "/home", "/B", "/a/b"}) add(n, "UFS", '/');
    ASSERT_EQ(table->ctGetTable(table), 0);
    _CorrServerInfo **index = table->ctMakeIndexArray(table);
    ASSERT_NE(index, nullptr);
    std::vector<std::string> sorted;
    for (uint32_t i = 0; i < table->ctGetNumEntries(table); ++i) sorted.push_back(index[i]->filespaceName);
    // The array belongs to the caller and is freed here, while the entries it points at stay with
    // the table and are still read below.
    vrkFree(index, __FILE__, __LINE__);
    // Byte order puts 'B' (0x42) before 'a' (0x61), and "/a" before the longer "/a/b" that begins
    // with it.
    EXPECT_EQ(sorted, (std::vector<std::string>{"/B", "/a", "/a/b", "/home", "/var"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"/var", "/a", "/home", "/B", "/a/b"})) << "the list keeps its order";

    ASSERT_EQ(table->ctRemTable(table), 0);
    EXPECT_EQ(table->ctGetNumEntries(table), 0u);
    // An empty table still gives an allocated array, so null can be kept for failure and the
    // caller frees the result in both cases.
    index = table->ctMakeIndexArray(table);
    EXPECT_NE(index, nullptr);
    vrkFree(index, __FILE__, __LINE__);
}

TEST_F(CorrTable, PointedAtAnotherNode)
{
    add("/home", "UFS", '/');
    ASSERT_EQ(table->ctGetTable(table), 0);
    ASSERT_EQ(table->ctGetNumEntries(table), 1u);
    // sent() reports only the verbs that follow this mark, which keeps the reload above out of the
    // count.
    mark();
    // OTHER has granted NODE1 nothing: its list is empty, and the reload empties the table.
    ctTempSetFromNode(table, sess, "other");
    EXPECT_EQ(table->ctGetTable(table), 0);
    EXPECT_EQ(table->ctGetNumEntries(table), 0u);
    ctTempSetFromNode(table, sess, "NODE1");
    EXPECT_EQ(table->ctGetTable(table), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"/home"}));
    std::vector<std::string> verbs = sent();
    // One query for each reload: changing the node sends nothing by itself. The name given as
    // "other" goes out in upper case.
    ASSERT_EQ(verbs.size(), 2u);
    EXPECT_NE(verbs[0].find("FSQry 18 node=OTHER pattern=\\x18"), std::string::npos) << verbs[0];
    EXPECT_NE(verbs[1].find("FSQry 18 node=NODE1 pattern=\\x18"), std::string::npos) << verbs[1];
}

TEST_F(CorrTable, RegistrationAddsOneEntryOnce)
{
    add("/home", "UFS", '/');
    ASSERT_EQ(table->ctGetTable(table), 0);
    fileSpec_t *spec = localSpace("space");
    uint32_t id = 0;
    // The new id is returned in two places, the caller's variable and the file specification.
    ASSERT_EQ(table->ctCheckAddFileSpace(table, spec->fs, 0, &id, spec), 0) << messages.errorLog();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(spec->fsID, id);
    EXPECT_EQ(table->ctGetNumEntries(table), 2u);
    _CorrServerInfo *e = table->ctFindItem(table, id, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->filespaceName, spec->fs);
    EXPECT_EQ(e->drive, '/');

    // Registering the same name again must find the existing entry; a second entry would make
    // lookups by name ambiguous.
    uint32_t again = 0;
    ASSERT_EQ(table->ctCheckAddFileSpace(table, spec->fs, 0, &again, spec), 0);
    EXPECT_EQ(again, id);
    EXPECT_EQ(table->ctGetNumEntries(table), 2u);

    // A table that did not hold the file space yet gets it from a refresh too.
    ASSERT_EQ(table->ctRemTable(table), 0);
    // The server already knows the file space, so this registration refreshes it and still enters
    // it in the emptied table. The id pointer may be null.
    ASSERT_EQ(table->ctCheckAddFileSpace(table, spec->fs, 0, nullptr, spec), 0);
    ASSERT_EQ(table->ctGetNumEntries(table), 1u);
    EXPECT_EQ(table->ctGetNextItem(table, nullptr)->fsID, id);

    // The reload agrees with what registration entered.
    ASSERT_EQ(table->ctGetTable(table), 0);
    e = table->ctFindItem(table, 0, spec->fs);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fsID, id);
}

TEST_F(CorrTable, RegistrationFailureKeepsTheTableAndGivesNoId)
{
    add("/home", "UFS", '/');
    ASSERT_EQ(table->ctGetTable(table), 0);
    fileSpec_t *gone = localSpace(scratch.file("not-there"));
    // A non-zero start value shows that the failed call itself sets the id to 0.
    uint32_t id = 99;
    EXPECT_EQ(table->ctCheckAddFileSpace(table, gone->fs, 0, &id, gone), 104);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"/home"}));

    // The string has as many characters as the name buffer has bytes, which leaves no room for the
    // terminator: one too long, and refused with 109.
    std::string tooLong(CT_FSNAME_BUFSIZE, 'x');
    tooLong[0] = '/';
    EXPECT_EQ(table->ctCheckAddFileSpace(table, tooLong.c_str(), 0, &id, gone), 109);
}

// The second record of the session's first list is spoilt and the connection closed.
class CorrTableSpoiltList : public CorrTable {
protected:
    std::string moreInit() const override { return "FAULT MALFORM TRUNCATED VERB FSQryResp NTH 2\n"; }
};

// The first of the three records arrives intact, so the table is already partly filled when the
// list breaks off. The reload has to take that entry out again, or callers would mistake a partial
// list for the whole node.
TEST_F(CorrTableSpoiltList, FailurePartWayLeavesNoEntries)
{
    add("/one", "UFS", '/');
    add("/two", "UFS", '/');
    add("/three", "UFS", '/');
    int rc = table->ctGetTable(table);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(table->ctGetNumEntries(table), 0u);
    EXPECT_EQ(table->ctGetNextItem(table, nullptr), nullptr);
    EXPECT_NE(messages.errorLog().find("ctGetTable: the file-space list of node 'NODE1' failed, rc = 136"),
              std::string::npos)
        << messages.errorLog();
    // Proves that the server really sent a spoilt record, so the failure above is the injected
    // one.
    EXPECT_NE(server.sessionLog(1, "out-bad").size(), 0u);
}

} // namespace
