// The server backup tree against the loopback test server, checked through its verb log: the file spaces of
// the machine, one directory level per open by exactly two queries, versions of a directory folded into one
// node and versions of a file kept apart, an empty directory, a load stopped midway whose answer is read off
// so that the session goes on (with nothing left in the tree and no pool behind), the server directory walk
// when another owner's data is browsed, and a machine selected as a whole.
#include <gtest/gtest.h>
#include "client/comgui/dcgsrvtree.h"
#include "tests/client/comgui/srvtreefixture.h"
#include "common/fs/corrtab.h"
#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace treefixture;
using srvtreefixture::value;

class ServerTreeTest : public srvtreefixture::ServerTreeFixture {
protected:
    DcgServerFileSystemTree *tree = nullptr;
    void *machine = nullptr;

    void TearDown() override
    {
        delete tree;
        tree = nullptr;
        ServerTreeFixture::TearDown();
    }
    void makeTree(uint8_t objState = qryStateActive, vrSelState_t state = selNone)
    {
        delete tree;
        tree = new DcgServerFileSystemTree(sess, cliFuncRestore);
        tree->cgSetQueryAttributes({objState, {}});
        machine = tree->cgInsSibling(nullptr, tree->cgCreateMachineNode(const_cast<char *>("ALPHA"), state));
        ASSERT_EQ(tree->cgLoadNode(machine, bTrue, bFalse), 0);
        tree->cgSetExpand(machine, bTrue);
    }
    void *fs() { return at(*tree, {fsName}); }
    int32_t mtimeOf(void *node)
    {
        auto *o = static_cast<DcgObjectNode *>(tree->cgGetDataItem(node));
        return o->attrib ? o->attrib->plat.mtime : -1;
    }
};

TEST_F(ServerTreeTest, OneLevelPerOpenByTwoQueries)
{
    ASSERT_EQ(storeBackup("", "/a", CU_OBJ_DIR, 1), 0);
    ASSERT_EQ(storeBackup("/a", "/b", CU_OBJ_DIR, 2), 0);
    ASSERT_EQ(storeBackup("/a", "/f1", CU_OBJ_FILE, 3), 0);
    ASSERT_EQ(storeBackup("/a", "/f2", CU_OBJ_FILE, 4), 0);
    ASSERT_EQ(storeBackup("", "/top", CU_OBJ_FILE, 5), 0);
    makeTree();
    EXPECT_EQ(children(*tree, machine), std::vector<std::string>{fsName});

    markLog();
    ASSERT_EQ(tree->cgLoadNode(fs(), bTrue, bFalse), 0);
    EXPECT_EQ(children(*tree, fs()), std::vector<std::string>{"/a"});
    EXPECT_EQ(pets(*tree, fs()), std::vector<std::string>{"/top"});
    std::vector<std::string> asked = queries();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "2 /\\x18 \\x18") << "the directories, of any owner";
    EXPECT_EQ(asked[1], "1 /\\x18 \\x18") << "then the files";
    std::vector<std::string> both = received("BackQry");
    EXPECT_EQ(value(both[0], "node"), "ALPHA");
    EXPECT_EQ(value(both[0], "state"), "1");
    EXPECT_EQ(value(both[0], "fs"), std::to_string(fsID));

    markLog();
    void *a = at(*tree, {fsName, "/a"});
    ASSERT_EQ(tree->cgLoadNode(a, bTrue, bFalse), 0);
    EXPECT_EQ(children(*tree, a), std::vector<std::string>{"/b"});
    EXPECT_EQ(pets(*tree, a), (std::vector<std::string>{"/f1", "/f2"}));
    EXPECT_EQ(queries(), (std::vector<std::string>{"2 /a/\\x18 \\x18", "1 /a/\\x18 \\x18"}));
    EXPECT_EQ(mtimeOf(at(*tree, {fsName, "/a", "/f2"})), 4);

    // Loaded once: opening again asks nothing.
    markLog();
    ASSERT_EQ(tree->cgLoadNode(a, bTrue, bFalse), 0);
    EXPECT_TRUE(queries().empty());

    // Nothing below a directory: the server finds nothing, the directory is empty and loaded.
    void *b = at(*tree, {fsName, "/a", "/b"});
    ASSERT_EQ(tree->cgLoadNode(b, bTrue, bFalse), 0);
    EXPECT_EQ(tree->cgIsNodeLoaded(b), bTrue);
    EXPECT_EQ(tree->cgGetChild(b), nullptr);
    EXPECT_EQ(tree->cgGetPet(b), nullptr);
    EXPECT_EQ(tree->cgIsCollapsable(b), bFalse);
}

TEST_F(ServerTreeTest, VersionsOfADirectoryFoldAndVersionsOfAFileStayApart)
{
    for (int32_t v : {10, 20, 30}) {
        ASSERT_EQ(storeBackup("", "/v", CU_OBJ_DIR, v), 0);
        ASSERT_EQ(storeBackup("", "/f", CU_OBJ_FILE, v), 0);
        bafixture::nextSecond();
    }
    makeTree(qryStateAll);
    ASSERT_EQ(tree->cgLoadNode(fs(), bTrue, bFalse), 0);
    EXPECT_EQ(children(*tree, fs()), std::vector<std::string>{"/v"});
    EXPECT_EQ(mtimeOf(at(*tree, {fsName, "/v"})), 30) << "the newest version";
    EXPECT_EQ(pets(*tree, fs()), (std::vector<std::string>{"/f", "/f", "/f"}));

    makeTree(qryStateActive);
    ASSERT_EQ(tree->cgLoadNode(fs(), bTrue, bFalse), 0);
    EXPECT_EQ(pets(*tree, fs()), std::vector<std::string>{"/f"});
    EXPECT_EQ(mtimeOf(at(*tree, {fsName, "/f"})), 30);
}

TEST_F(ServerTreeTest, AStoppedLoadReadsTheAnswerOffAndLeavesNothing)
{
    ASSERT_EQ(storeBackup("", "/d", CU_OBJ_DIR, 1), 0);
    for (int i = 0; i < 12; ++i) ASSERT_EQ(storeBackup("/d", ("/f" + std::to_string(i)).c_str(), CU_OBJ_FILE, i), 0);
    makeTree();
    ASSERT_EQ(tree->cgLoadNode(fs(), bTrue, bFalse), 0);
    void *d = at(*tree, {fsName, "/d"});
    int pools = poolsInUse();

    static int stopAt;
    stopAt = 3;
    tree->cgRegisterCallback([](char *, int count, void *) { return count == stopAt ? 101 : 0; }, nullptr);
    EXPECT_EQ(tree->cgLoadNode(d, bTrue, bFalse), 101);
    EXPECT_EQ(tree->cgGetPet(d), nullptr);
    EXPECT_EQ(tree->cgIsNodeLoaded(d), bFalse);
    EXPECT_EQ(poolsInUse(), pools);

    // The session is in step: the next load asks again and reads everything once.
    tree->cgRegisterCallback(nullptr, nullptr);
    markLog();
    ASSERT_EQ(tree->cgLoadNode(d, bTrue, bFalse), 0);
    EXPECT_EQ(pets(*tree, d).size(), 12u);
    EXPECT_EQ(queries().size(), 2u);
    EXPECT_EQ(poolsInUse(), pools);
    for (const std::string &l : server.sessionLog(1)) EXPECT_NE(l.rfind("bad", 0), 0u) << l;
}

TEST_F(ServerTreeTest, AnotherOwnersDataComesFromTheDirectoryWalk)
{
    for (const char *d : {"/a", "/z"}) ASSERT_EQ(storeBackup("", d, CU_OBJ_DIR, 1, "bob"), 0);
    for (const char *d : {"/b", "/c"}) ASSERT_EQ(storeBackup("/a", d, CU_OBJ_DIR, 1, "bob"), 0);
    ASSERT_EQ(storeBackup("/a/c", "/d", CU_OBJ_DIR, 1, "bob"), 0);
    ASSERT_EQ(storeBackup("/a/c/d", "/file", CU_OBJ_FILE, 7, "bob"), 0);
    ASSERT_EQ(storeBackup("/a/c/d", "/other", CU_OBJ_FILE, 8, "eve"), 0);
    sess->sessSetString(sess, SESS_STR_ACCESSOWNER, "bob");
    makeTree();

    markLog();
    ASSERT_EQ(tree->cgLoadNode(fs(), bTrue, bFalse), 0);
    // Levels 1, 2, 2, 3, 1: every directory of the file space at once, and marked as read.
    EXPECT_EQ(children(*tree, fs()), (std::vector<std::string>{"/a", "/z"}));
    EXPECT_EQ(children(*tree, at(*tree, {fsName, "/a"})), (std::vector<std::string>{"/b", "/c"}));
    EXPECT_EQ(children(*tree, at(*tree, {fsName, "/a", "/c"})), std::vector<std::string>{"/d"});
    EXPECT_EQ(queries().back(), "1 /\\x18 bob") << "the tree's own query is for the owner's files";

    markLog();
    void *d = at(*tree, {fsName, "/a", "/c", "/d"});
    ASSERT_EQ(tree->cgLoadNode(d, bTrue, bFalse), 0);
    EXPECT_EQ(queries(), std::vector<std::string>{"1 /a/c/d/\\x18 bob"}) << "the files only";
    EXPECT_EQ(pets(*tree, d), std::vector<std::string>{"/file"});
}

TEST_F(ServerTreeTest, AMachineSelectedAsAWholeYieldsItsFileSpaces)
{
    uint32_t second = fileSpace("/second");
    ASSERT_NE(second, 0u);
    delete tree;
    tree = new DcgServerFileSystemTree(sess, cliFuncRestore);
    machine = tree->cgInsSibling(nullptr, tree->cgCreateMachineNode(const_cast<char *>("ALPHA"), selWhole));
    ASSERT_EQ(tree->cgPrepareNodesForOperation(), 0);
    EXPECT_EQ(tree->cgGetSelectionState(machine), selContents);
    std::vector<std::string> items;
    for (void *cursor = nullptr; tree->cgGetNextSelection(&cursor, bFalse) == bTrue;) {
        fileSpec_t *spec = fmNewFileSpec("", "", "");
        unsigned char type = 0;
        void *entry = nullptr;
        ASSERT_EQ(tree->cgGetAsFileSpec(cursor, spec, &type, &entry), 0);
        EXPECT_EQ(type, nodeVolume);
        corrSTable_t *table = tree->cgGetCorrTable();
        items.push_back(std::string(spec->fs) + " " +
                        std::to_string(table->ctGetfsID(table, static_cast<_CorrServerInfo *>(entry))));
        fmDeleteFileSpec(spec);
    }
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items,
              (std::vector<std::string>{fsName + " " + std::to_string(fsID), "/second " + std::to_string(second)}));
}

} // namespace
