// The high-level queries against the loopback test server and on local directories: the newest version of a
// directory with and without a point-in-time date, the server's directory tree in fast and slow mode and from
// a start directory, the archive tree, the local subdirectory tree with its path limit and the directories it
// passes over, and the archive descriptions.
#include "tests/common/ba/bafixture.h"
#include "common/ba/hlquery.h"
#include "common/ba/dirtree.h"
#include "common/cu/cuqryresp.h"
#include "common/mem/mempool.h"
#include "common/ut/dates.h"
#include "common/ut/linklist.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using bafixture::ServerFixture;

// Removes a directory at the given call of the yield hook, so that it vanishes at one point of a listing.
std::string vanishing;
int vanishAtCall = 0, yieldCalls = 0;
void SwitchProcessHook()
{
    if (!vanishing.empty() && ++yieldCalls == vanishAtCall && rmdir(vanishing.c_str()) == 0) vanishing.clear();
}

} // namespace

void SwitchProcess(int) { SwitchProcessHook(); }

namespace {

// One directory of a listing as the caller sees it.
struct Listed {
    std::string path; // parent path + name
    int depth;
    bool hasAttrib;
    int32_t mtime;
    bool operator==(const Listed &o) const
    {
        return path == o.path && depth == o.depth && hasAttrib == o.hasAttrib && (!hasAttrib || mtime == o.mtime);
    }
};

std::ostream &operator<<(std::ostream &os, const Listed &l)
{
    return os << "{" << l.path << " d" << l.depth << (l.hasAttrib ? " A" + std::to_string(l.mtime) : "") << "}";
}

class Queries : public ServerFixture {
protected:
    void TearDown() override
    {
        hlResettoDate();
        ServerFixture::TearDown();
    }

    // The whole server listing from start -> the first call's code; listing filled on 0.
    int serverListing(uint8_t kind, const char *start, const char *node, std::vector<Listed> &listing,
                      uint32_t *count = nullptr)
    {
        char path[HL_PATH_SIZE];
        snprintf(path, sizeof path, "%s", start);
        const char *nm = nullptr;
        Attrib *attr = nullptr;
        ServerAttrib *sAttr = nullptr;
        uint32_t n = 0;
        int rc = hlGetFirstServSubDir(sess, kind, fsID, CU_STATE_ANY, path, &nm, &attr, &sAttr, &n, node, "", nullptr);
        if (rc != 0) return rc;
        if (count) *count = n;
        int depth = 0, last = 0;
        do {
            listing.push_back({std::string(path) + nm, depth, attr != nullptr, attr ? attr->plat.mtime : 0});
            EXPECT_EQ(attr != nullptr, sAttr != nullptr) << path << nm;
        } while ((rc = hlGetNextServSubDir(path, &nm, &attr, &sAttr, &depth, &last)) == 0);
        EXPECT_EQ(rc, 121);
        return 0;
    }

    int newestDir(const char *hl, const char *ll, Attrib *attr, ServerAttrib *sAttr)
    {
        return hlQryOneObj(sess, HL_BACKUP, name(hl, ll), CU_STATE_ANY, "ALPHA", "*", CU_QRY_TRUE, attr, sAttr,
                           nullptr);
    }
};

TEST_F(Queries, NewestDirectoryVersionNotLaterThanThePointInTime)
{
    ASSERT_EQ(storeBackup("/u", "/d", CU_OBJ_DIR, 100), 0);
    Attrib attr;
    ServerAttrib first;
    ASSERT_EQ(newestDir("/u", "/d", &attr, &first), 0);
    ASSERT_EQ(attr.plat.mtime, 100);
    bafixture::nextSecond();
    ASSERT_EQ(storeBackup("/u", "/d", CU_OBJ_DIR, 200), 0);
    bafixture::nextSecond();
    ASSERT_EQ(storeBackup("/u", "/d", CU_OBJ_DIR, 300), 0);

    ServerAttrib sAttr;
    ASSERT_EQ(newestDir("/u", "/d", &attr, &sAttr), 0);
    EXPECT_EQ(attr.plat.mtime, 300) << "the newest of three versions";

    // At the date of the first version the two later ones are not seen.
    nfDate at = first.date1;
    hlSettoDate(&at);
    fileSpec_t *spec = name("/u", "/d");
    ASSERT_EQ(hlQryOneObj(sess, HL_BACKUP, spec, CU_STATE_ANY, "ALPHA", "*", CU_QRY_TRUE, &attr, &sAttr, nullptr), 0);
    EXPECT_EQ(attr.plat.mtime, 100);
    EXPECT_EQ(memcmp(&sAttr.date1, &first.date1, sizeof(nfDate)), 0);
    EXPECT_STREQ(spec->hl, "/u");
    EXPECT_STREQ(spec->ll, "/d");

    // Before every version: nothing, the server record zeroed and the attribute record untouched.
    dateSetMinusInfinite(&at);
    at.year[1] = 1;
    Attrib untouched = bafixture::objectAttrib(ATTR_TYPE_DIR, 0, 4242);
    ASSERT_EQ(newestDir("/u", "/d", &untouched, &sAttr), 0);
    EXPECT_EQ(untouched.plat.mtime, 4242);
    const ServerAttrib zero{};
    EXPECT_EQ(memcmp(&sAttr, &zero, sizeof zero), 0);

    // A directory the server does not hold: its "nothing matched" comes back.
    hlResettoDate();
    EXPECT_EQ(newestDir("/u", "/none", &attr, &sAttr), RC_NOTHING_MATCHED);
}

TEST_F(Queries, ArchivedDirectoryVersionByDescription)
{
    ASSERT_EQ(storeArchive("/p", "/q", CU_OBJ_DIR, 10, "one"), 0);
    ASSERT_EQ(storeArchive("/p", "/q", CU_OBJ_DIR, 20, "two"), 0);
    Attrib attr;
    ServerAttrib sAttr;
    ASSERT_EQ(hlQryOneObj(sess, HL_ARCHIVE, name("/p", "/q"), 0, "ALPHA", "*", 0, &attr, &sAttr, "one"), 0);
    EXPECT_EQ(attr.plat.mtime, 10);
    ASSERT_EQ(hlQryOneObj(sess, HL_ARCHIVE, name("/p", "/q"), 0, "ALPHA", "*", 0, &attr, &sAttr, "t*"), 0);
    EXPECT_EQ(attr.plat.mtime, 20);
}

class ServerListing : public Queries {
protected:
    void SetUp() override
    {
        Queries::SetUp();
        if (HasFatalFailure()) return;
        // /a and /x/y stored as directories; /a/b holds a file but was never stored itself; /x neither.
        ASSERT_EQ(storeBackup("", "/a", CU_OBJ_DIR, 1), 0);
        ASSERT_EQ(storeBackup("/x", "/y", CU_OBJ_DIR, 2), 0);
        ASSERT_EQ(storeBackup("/a/b", "/f1", CU_OBJ_FILE, 3), 0);
        ASSERT_EQ(storeBackup("", "/top", CU_OBJ_FILE, 4), 0);
    }
};

TEST_F(ServerListing, WholeFileSpaceInFastAndSlowMode)
{
    struct Case {
        const char *what;
        const char *node;         // the node asked for
        const char *sessionOwner; // the session's owner
        std::vector<Listed> expected;
    };
    const std::vector<Listed> fast = {{"", 0, false, 0}, {"/a", 1, true, 1}, {"/x", 1, false, 0}, {"/x/y", 2, true, 2}};
    const std::vector<Listed> slow = {
        {"", 0, false, 0}, {"/a", 1, true, 1}, {"/a/b", 2, false, 0}, {"/x", 1, false, 0}, {"/x/y", 2, true, 2}};
    const Case cases[] = {
        {"own node as the super-user", "ALPHA", "", fast},
        {"own node named in lower case", "alpha", "", fast},
        {"an ordinary user", "ALPHA", "joe", slow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sess->sessSetString(sess, SESS_STR_OWNER, c.sessionOwner);
        std::vector<Listed> got;
        uint32_t count = 0;
        ASSERT_EQ(serverListing(HL_BACKUP, "", c.node, got, &count), 0);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(count, c.expected.size());
    }
}

TEST_F(ServerListing, FromAStartDirectoryAndWithAPointInTime)
{
    ASSERT_EQ(storeBackup("/a", "/b", CU_OBJ_DIR, 5), 0);
    ASSERT_EQ(storeBackup("/a/b", "/c", CU_OBJ_DIR, 6), 0);
    std::vector<Listed> got;
    ASSERT_EQ(serverListing(HL_BACKUP, "/a", "ALPHA", got), 0);
    const std::vector<Listed> below = {
        {"", 0, false, 0}, {"/a", 1, false, 0}, {"/a/b", 2, true, 5}, {"/a/b/c", 3, true, 6}};
    EXPECT_EQ(got, below) << "only what lies below /a; /a itself is not asked for";

    // A directory stored after the point in time is not listed.
    Attrib attr;
    ServerAttrib at;
    ASSERT_EQ(newestDir("/a/b", "/c", &attr, &at), 0);
    bafixture::nextSecond();
    ASSERT_EQ(storeBackup("/a", "/later", CU_OBJ_DIR, 7), 0);
    got.clear();
    ASSERT_EQ(serverListing(HL_BACKUP, "/a", "ALPHA", got), 0);
    EXPECT_EQ(got.size(), below.size() + 1);
    nfDate pit = at.date1;
    hlSettoDate(&pit);
    got.clear();
    ASSERT_EQ(serverListing(HL_BACKUP, "/a", "ALPHA", got), 0);
    EXPECT_EQ(got, below);
}

TEST_F(ServerListing, NothingBelowTheStartInSlowModeAndTheArchiveTree)
{
    sess->sessSetString(sess, SESS_STR_OWNER, "joe");
    std::vector<Listed> got;
    EXPECT_EQ(serverListing(HL_BACKUP, "/nothing", "ALPHA", got), RC_NOTHING_MATCHED)
        << "all three queries found nothing";

    // The archive tree holds the directories that hold archived directories.
    ASSERT_EQ(storeArchive("", "/p", CU_OBJ_DIR, 1, "d"), 0);
    ASSERT_EQ(storeArchive("/p/q", "/r", CU_OBJ_DIR, 1, "d"), 0);
    got.clear();
    ASSERT_EQ(serverListing(HL_ARCHIVE, "", "ALPHA", got), 0);
    const std::vector<Listed> tree = {{"", 0, false, 0}, {"/p", 1, false, 0}, {"/p/q", 2, false, 0}};
    EXPECT_EQ(got, tree);
}

TEST_F(ServerListing, ANewListingReplacesAnUnfinishedOne)
{
    char path[HL_PATH_SIZE] = "";
    const char *nm = nullptr;
    Attrib *attr = nullptr;
    ServerAttrib *sAttr = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(hlGetFirstServSubDir(sess, HL_BACKUP, fsID, CU_STATE_ANY, path, &nm, &attr, &sAttr, &count, "ALPHA", "",
                                   nullptr),
              0);
    int depth, last;
    ASSERT_EQ(hlGetNextServSubDir(path, &nm, &attr, &sAttr, &depth, &last), 0);
    std::vector<Listed> got;
    ASSERT_EQ(serverListing(HL_BACKUP, "", "ALPHA", got), 0);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(hlGetNextServSubDir(path, &nm, &attr, &sAttr, &depth, &last), 121) << "nothing after the end";
}

class ClientListing : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    std::string root;

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        root = dir.file("top");
        ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
        for (const char *d : {"/b", "/a", "/a/deep", "/c"}) ASSERT_EQ(mkdir((root + d).c_str(), 0755), 0) << d;
        ASSERT_TRUE(vrktest::writeFile(root + "/a/file", reinterpret_cast<const unsigned char *>("x"), 1));
    }
    void TearDown() override { vanishing.clear(); }

    int listing(std::vector<Listed> &got, uint32_t *count = nullptr)
    {
        char path[HL_PATH_SIZE];
        const char *nm = nullptr;
        Attrib *attr = nullptr;
        uint32_t n = 0;
        int rc = hlGetFirstClntSubDir(nullptr, root.c_str(), path, &nm, &attr, &n);
        if (rc != 0) return rc;
        if (count) *count = n;
        int depth = 0, last = 0;
        do {
            got.push_back({std::string(path) + nm, depth, attr != nullptr,
                           attr ? static_cast<int32_t>(attr->kind & ATTR_TYPE_MASK) : 0});
        } while ((rc = hlGetNextClntSubDir(path, &nm, &attr, &depth, &last)) == 0);
        EXPECT_EQ(rc, 121);
        return 0;
    }
};

TEST_F(ClientListing, SubdirectoriesInOrderWithTheirAttributes)
{
    std::vector<Listed> got;
    uint32_t count = 0;
    ASSERT_EQ(listing(got, &count), 0);
    const int dirType = ATTR_TYPE_DIR;
    const std::vector<Listed> expected = {{"", 0, true, dirType},
                                          {"/a", 1, true, dirType},
                                          {"/a/deep", 2, true, dirType},
                                          {"/b", 1, true, dirType},
                                          {"/c", 1, true, dirType}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(count, 5u);
}

TEST_F(ClientListing, PassesOverDirectoriesThatVanishOrCannotBeRead)
{
    ASSERT_EQ(mkdir((root + "/c/locked").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/c/locked/inside").c_str(), 0755), 0);
    ASSERT_EQ(chmod((root + "/c/locked").c_str(), 0), 0);
    // The super-user reads any directory: the listing then runs under another effective user, who owns the
    // directories the vanishing one is removed from.
    const bool superUser = geteuid() == 0;
    const uid_t nobody = 65534;
    if (superUser) {
        ASSERT_EQ(chmod(root.substr(0, root.rfind('/')).c_str(), 0755), 0);
        for (const char *d : {"/a", "/a/deep", "/b", "/c"})
            ASSERT_EQ(chown((root + d).c_str(), nobody, nobody), 0) << d;
    }
    const std::vector<std::string> expected = {"", "/a", "/a/deep", "/b", "/c", "/c/locked"};
    // /b/gone vanishes at each point of the listing in turn: before it is read, between its read and the
    // listing of its own subdirectories, or after.
    for (int at = 1; at <= 16; ++at) {
        SCOPED_TRACE("vanishes at yield " + std::to_string(at));
        std::string gone = root + "/b/gone";
        ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
        if (superUser) { ASSERT_EQ(chown(gone.c_str(), nobody, nobody), 0); }
        vanishing = gone;
        vanishAtCall = at;
        yieldCalls = 0;
        if (superUser) { ASSERT_EQ(seteuid(nobody), 0); }
        std::vector<Listed> got;
        int rc = listing(got);
        if (superUser) { ASSERT_EQ(seteuid(0), 0); }
        ASSERT_EQ(rc, 0);
        std::vector<std::string> paths;
        for (const Listed &l : got)
            if (l.path != "/b/gone") paths.push_back(l.path);
        EXPECT_EQ(paths, expected);
        if (!vanishing.empty()) rmdir(gone.c_str());
    }
    chmod((root + "/c/locked").c_str(), 0755);
}

TEST_F(ClientListing, APathThatWouldReach1024BytesStopsTheListing)
{
    // Four levels of 250-byte names make a path of 1004 bytes below the top directory; one more of 19 bytes
    // would make 1024. The inventory tree holds paths of up to 1022 bytes.
    std::string path = root;
    for (int i = 0; i < 4; ++i) {
        path += "/" + std::string(250, static_cast<char>('k' + i));
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    }
    std::string fits = path + "/" + std::string(17, 'z');
    ASSERT_EQ(mkdir(fits.c_str(), 0755), 0);
    std::vector<Listed> got;
    ASSERT_EQ(listing(got), 0) << "1022 bytes still fit";
    ASSERT_EQ(rmdir(fits.c_str()), 0);
    ASSERT_EQ(mkdir((path + "/" + std::string(19, 'z')).c_str(), 0755), 0);
    got.clear();
    EXPECT_EQ(listing(got), 128);
    EXPECT_EQ(hlGetNextClntSubDir(nullptr, nullptr, nullptr, nullptr, nullptr), 121) << "no listing is left";
}

class Descriptions : public ServerFixture {
protected:
    std::string moreInit() const override { return "SET DESCCONFIRM 1\n"; }
};

TEST_F(Descriptions, DescriptionsInUseAndUnique)
{
    for (const char *d : {"first", "second", "third"}) ASSERT_EQ(storeArchive("/p", "/f", CU_OBJ_FILE, 1, d), 0);
    int32_t pool = mpCreate(4);
    LinkedList_t *list = new_LinkedList(nullptr);
    ASSERT_NE(list, nullptr);

    // Asked whether to go on after the first record, a caller that does not confirm gets 907 and what came.
    EXPECT_EQ(hlQryUniqueArchDescr(sess, list, pool, "*", "ALPHA", "", 0), CU_RC_LIST_STOPPED);
    EXPECT_EQ(list->llGetNumItems(list), 1u);
    list->llDeleteAllItems(list);
    ASSERT_EQ(hlQryUniqueArchDescr(sess, list, pool, "*", "ALPHA", "", 1), 0);
    std::vector<std::string> got;
    for (llNode_t *n = list->llGetNextItem(list, nullptr); n; n = list->llGetNextItem(list, n)) {
        auto *r = static_cast<hlArchDescr_t *>(list->llGetData(list, n));
        got.push_back(r->description);
        EXPECT_STREQ(r->firstName, fsName.c_str());
        EXPECT_EQ(r->fsID, fsID);
        EXPECT_STREQ(r->secondName, "ALPHA");
        EXPECT_NE(r->date.year[0] | r->date.year[1], 0);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second", "third"}));
    list->llDeleteAllItems(list);
    ASSERT_EQ(hlQryUniqueArchDescr(sess, list, pool, "nothing*", "ALPHA", "", 1), 0) << "no match is no error";
    EXPECT_TRUE(list->llIsEmpty(list));
    delete_LinkedList(list);
    mpDestroy(pool);

    struct Case {
        const char *description;
        int unique;
    };
    for (const Case &c : {Case{"fourth", 1}, Case{"second", 0}}) {
        int unique = -1;
        EXPECT_EQ(hlIsDescriptionUnique(sess, c.description, "ALPHA", "", 1, &unique), 0) << c.description;
        EXPECT_EQ(unique, c.unique) << c.description;
    }
}

class NoDescriptionQuery : public ServerFixture {
protected:
    std::string moreInit() const override { return "SET FUNCTION 6 OFF\n"; }
};

TEST_F(NoDescriptionQuery, ServerWithoutTheQueryGives906)
{
    LinkedList_t *list = new_LinkedList(nullptr);
    int32_t pool = mpCreate(4);
    EXPECT_EQ(hlQryUniqueArchDescr(sess, list, pool, "*", "ALPHA", "", 1), HL_RC_NO_DESC_QUERY);
    int unique = -1;
    EXPECT_EQ(hlIsDescriptionUnique(sess, "x", "ALPHA", "", 1, &unique), HL_RC_NO_DESC_QUERY);
    EXPECT_EQ(unique, 0);
    delete_LinkedList(list);
    mpDestroy(pool);
}

} // namespace
