// The server archive tree against the loopback test server: with the server's capability 6 the descriptions
// below the machine (descending), the file spaces of a description (one for each answer whose file space the
// table holds), one directory level per open with the description as filter (two copies of a directory shown
// as the newer), and the whole-file-space build when another owner's copies are browsed (directories made
// from the paths, none for a directory archived alone, no query when they are opened); without capability 6
// the file spaces below the machine and one query building every description of a file space at once.
#include <gtest/gtest.h>
#include "client/comgui/dcgrtvtree.h"
#include "tests/client/comgui/srvtreefixture.h"
#include <string>
#include <vector>

namespace {

using namespace treefixture;
using srvtreefixture::value;

// Holds one tree at a time over the session of the base fixture. Since makeTree replaces the tree,
// node pointers taken earlier, machine among them, are dead after the next call and must be looked
// up again.
class ArchiveTreeTest : public srvtreefixture::ServerTreeFixture {
protected:
    DcgServerRtrvFileSystemTree *tree = nullptr;
    void *machine = nullptr;

    // The tree was built on the session, so it is deleted before the base fixture tears down.
    void TearDown() override
    {
        delete tree;
        tree = nullptr;
        ServerTreeFixture::TearDown();
    }
    // Loading the machine node already queries the server, so archives must be stored and session
    // strings set before this call to show up at the first level. It may be called again within a
    // test; the first time, the delete meets a null pointer and does nothing.
    void makeTree(vrSelState_t state = selNone)
    {
        delete tree;
        tree = new DcgServerRtrvFileSystemTree(sess, cliFuncRetrieve);
        machine = tree->cgInsSibling(nullptr, tree->cgCreateMachineNode(const_cast<char *>("ALPHA"), state));
        ASSERT_EQ(tree->cgLoadNode(machine, bTrue, bFalse), 0);
    }
    std::vector<std::string> descriptionsAsked()
    {
        std::vector<std::string> out;
        for (const std::string &l : received("ArchDescQry")) out.push_back(value(l, "desc"));
        return out;
    }
    // Gives -1 for a node without attributes, which cannot be mistaken for the small times the
    // tests store, such as 10 and 20.
    int32_t mtimeOf(void *node)
    {
        auto *o = static_cast<DcgObjectNode *>(tree->cgGetDataItem(node));
        return o->attrib ? o->attrib->plat.mtime : -1;
    }
};

TEST_F(ArchiveTreeTest, DescriptionsThenTheirFileSpaces)
{
    // Stored as b, a, c so that the expected c, b, a is neither the order of arrival nor its
    // reverse (c, a, b), but a real descending sort.
    for (const char *d : {"b", "a", "c"}) ASSERT_EQ(storeArchive("/u", "/f", CU_OBJ_FILE, 1, d), 0);
    markLog();
    makeTree();
    EXPECT_EQ(tree->capability6, bTrue);
    EXPECT_EQ(children(*tree, machine), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(descriptionsAsked(), std::vector<std::string>{"\\x18"});
    auto *a = static_cast<DcgDescriptionNode *>(tree->cgGetDataItem(at(*tree, {"a"})));
    EXPECT_EQ(a->flag, 1) << "the flag the server sends";

    markLog();
    void *b = at(*tree, {"b"});
    ASSERT_EQ(tree->cgLoadNode(b, bTrue, bFalse), 0);
    EXPECT_EQ(children(*tree, b), std::vector<std::string>{fsName});
    EXPECT_EQ(descriptionsAsked(), std::vector<std::string>{"b"});
    char text[DCG_DESCRIPTION_SIZE];
    // Preset to a value the server does not send, so the 1 found below proves that the call wrote
    // it.
    unsigned char flag = 9;
    // Asked of the file space node, one level below the description: the text comes from the
    // ancestor b.
    ASSERT_EQ(tree->cgGetDescription(at(*tree, {"b", fsName}), text, &flag), 0);
    EXPECT_STREQ(text, "b");
    EXPECT_EQ(flag, 1);

    // The server answers a description with the file space of its newest copy: one the table was filled
    // without adds nothing.
    makeTree();
    // Opening a first gets the tree's file space table filled while /late does not exist yet. The
    // copy of b stored next is the newest, so the server answers b with /late, which the table
    // lacks, and b stays empty.
    ASSERT_EQ(tree->cgLoadNode(at(*tree, {"a"}), bTrue, bFalse), 0);
    uint32_t kept = fsID;
    // The store helper files its copy under the fixture's current fsID, so this is switched for
    // one call and put back afterwards.
    fsID = fileSpace("/late");
    ASSERT_EQ(storeArchive("", "/g", CU_OBJ_FILE, 1, "b"), 0);
    fsID = kept;
    void *b2 = at(*tree, {"b"});
    ASSERT_EQ(tree->cgLoadNode(b2, bTrue, bFalse), 0);
    EXPECT_TRUE(children(*tree, b2).empty());
}

TEST_F(ArchiveTreeTest, ADescriptionWithWildcardsShowsOnlyItsOwnFileSpaces)
{
    ASSERT_EQ(storeArchive("", "/f", CU_OBJ_FILE, 1, "a*"), 0);
    uint32_t kept = fsID;
    fsID = fileSpace("/second");
    ASSERT_EQ(storeArchive("", "/g", CU_OBJ_FILE, 1, "ab"), 0);
    fsID = kept;
    makeTree();
    // Descending by character: 'b' sorts above '*', so ab precedes a*.
    EXPECT_EQ(children(*tree, machine), (std::vector<std::string>{"ab", "a*"}));
    // Asked as a pattern, "a*" also matches ab, whose copies are in /second.
    void *star = at(*tree, {"a*"});
    ASSERT_EQ(tree->cgLoadNode(star, bTrue, bFalse), 0);
    // The file space /second, which belongs to ab, must not appear here even though the pattern
    // matches it.
    EXPECT_EQ(children(*tree, star), std::vector<std::string>{fsName});
}

TEST_F(ArchiveTreeTest, OneLevelPerOpenWithTheDescription)
{
    ASSERT_EQ(storeArchive("", "/u", CU_OBJ_DIR, 10, "d1"), 0);
    // Moves the second copy of /u into a later second, so that the two copies differ in age and
    // the newer is well defined.
    bafixture::nextSecond();
    ASSERT_EQ(storeArchive("", "/u", CU_OBJ_DIR, 20, "d1"), 0);
    ASSERT_EQ(storeArchive("/u", "/f", CU_OBJ_FILE, 30, "d1"), 0);
    ASSERT_EQ(storeArchive("/u", "/f", CU_OBJ_FILE, 40, "d1"), 0);
    ASSERT_EQ(storeArchive("/u", "/other", CU_OBJ_FILE, 50, "d2"), 0);
    makeTree();
    void *d1 = at(*tree, {"d1"});
    ASSERT_EQ(tree->cgLoadNode(d1, bTrue, bFalse), 0);
    void *vol = at(*tree, {"d1", fsName});
    ASSERT_NE(vol, nullptr);

    markLog();
    ASSERT_EQ(tree->cgLoadNode(vol, bTrue, bFalse), 0);
    EXPECT_EQ(children(*tree, vol), std::vector<std::string>{"/u"});
    EXPECT_EQ(mtimeOf(at(*tree, {"d1", fsName, "/u"})), 20) << "the newer copy";
    std::vector<std::string> asked = received("ArchQry");
    // One level costs two queries, one for each object type, and both carry the description of the
    // ancestor d1.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(value(asked[0], "type"), "2");
    EXPECT_EQ(value(asked[1], "type"), "1");
    for (const std::string &l : asked) EXPECT_EQ(value(l, "desc"), "d1");

    void *u = at(*tree, {"d1", fsName, "/u"});
    ASSERT_EQ(tree->cgLoadNode(u, bTrue, bFalse), 0);
    // Copies of a directory merge into one node, but copies of a file do not: /f was stored twice
    // and is listed twice. /other was archived under d2 and is kept out by the description.
    EXPECT_EQ(pets(*tree, u), (std::vector<std::string>{"/f", "/f"})) << "every copy of a file, not /other";

    // A node under no description asks with "*".
    char text[DCG_DESCRIPTION_SIZE];
    // The machine lies above the descriptions, so the call succeeds with "*" and leaves the flag
    // alone; the 7 must survive.
    unsigned char flag = 7;
    ASSERT_EQ(tree->cgGetDescription(machine, text, &flag), 0);
    EXPECT_STREQ(text, "*");
    EXPECT_EQ(flag, 7);
}

TEST_F(ArchiveTreeTest, AnotherOwnersCopiesAreBuiltFromTheirPaths)
{
    ASSERT_EQ(storeArchiveOf("bob", "/u/x", "/f", CU_OBJ_FILE, 1, "d"), 0);
    ASSERT_EQ(storeArchiveOf("bob", "/u/x", "/g", CU_OBJ_FILE, 2, "d"), 0);
    ASSERT_EQ(storeArchiveOf("bob", "/lonely", "/dir", CU_OBJ_DIR, 3, "d"), 0);
    ASSERT_EQ(storeArchiveOf("bob", "/u", "/h", CU_OBJ_FILE, 4, "other"), 0);
    // The owner is set before the tree is made, so that every query of this tree runs for bob,
    // beginning with that for the descriptions.
    sess->sessSetString(sess, SESS_STR_ACCESSOWNER, "bob");
    makeTree();
    EXPECT_EQ(tree->UseV2Query(), bTrue);
    void *d = at(*tree, {"d"});
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(tree->cgLoadNode(d, bTrue, bFalse), 0);
    void *vol = at(*tree, {"d", fsName});

    markLog();
    ASSERT_EQ(tree->cgLoadNode(vol, bTrue, bFalse), 0);
    std::vector<std::string> asked = received("ArchQry");
    ASSERT_EQ(asked.size(), 1u) << "every copy at once";
    // The single query with type 255 replaces the pair of queries, types 2 and 1, that a level
    // costs when one's own copies are browsed.
    EXPECT_EQ(value(asked[0], "type"), "255");
    EXPECT_EQ(value(asked[0], "desc"), "d");
    EXPECT_EQ(value(asked[0], "owner"), "bob");
    // Each new directory goes in front of its siblings, so this order means that /lonely was made
    // first and /u after it.
    EXPECT_EQ(children(*tree, vol), (std::vector<std::string>{"/u", "/lonely"})) << "each made at the front";
    void *x = at(*tree, {"d", fsName, "/u", "/x"});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(pets(*tree, x), (std::vector<std::string>{"/g", "/f"})) << "descending: each went to the front";
    // Nodes are made from the path part of each copy. For the directory /dir in /lonely that gives
    // /lonely, while /dir itself would need a copy stored below it.
    EXPECT_EQ(tree->cgGetChild(at(*tree, {"d", fsName, "/lonely"})), nullptr) << "no node for /dir";

    markLog();
    for (void *n : {at(*tree, {"d", fsName, "/u"}), x}) {
        // Directories built from paths are marked as loaded at once; that is why cgLoadNode can
        // return 0 for them without a query.
        EXPECT_EQ(tree->cgIsNodeLoaded(n), bTrue);
        ASSERT_EQ(tree->cgLoadNode(n, bTrue, bFalse), 0);
    }
    EXPECT_TRUE(received("ArchQry").empty()) << "opening them asks nothing";
}

// Runs the same fixture against a server with function 6 switched off, which the tree reports as
// capability6 being false.
class NoDescriptionQuery : public ArchiveTreeTest {
protected:
    std::string moreInit() const override { return "SET FUNCTION 6 OFF\n"; }
};

TEST_F(NoDescriptionQuery, FileSpacesThenEveryDescriptionAtOnce)
{
    ASSERT_EQ(storeArchive("/u", "/f", CU_OBJ_FILE, 1, "zeta"), 0);
    ASSERT_EQ(storeArchive("/u/v", "/g", CU_OBJ_FILE, 2, "alpha"), 0);
    ASSERT_EQ(storeArchive("", "/top", CU_OBJ_FILE, 3, "alpha"), 0);
    markLog();
    makeTree();
    EXPECT_EQ(tree->capability6, bFalse);
    // The levels swap places here: file spaces come directly below the machine, and descriptions
    // below each file space.
    EXPECT_EQ(children(*tree, machine), std::vector<std::string>{fsName});
    EXPECT_TRUE(received("ArchDescQry").empty());

    markLog();
    void *vol = at(*tree, {fsName});
    ASSERT_EQ(tree->cgLoadNode(vol, bTrue, bFalse), 0);
    EXPECT_EQ(received("ArchQry").size(), 1u);
    // Sorted the other way round from the descriptions below a machine, which come descending.
    EXPECT_EQ(children(*tree, vol), (std::vector<std::string>{"alpha", "zeta"})) << "ascending";
    // /top was stored with an empty path, so it hangs directly on its description with no
    // directory between.
    EXPECT_EQ(pets(*tree, at(*tree, {fsName, "alpha"})), std::vector<std::string>{"/top"});
    // The path /u/v becomes two nested nodes. Each description has its own branch, so /u exists
    // below alpha and again below zeta.
    EXPECT_NE(at(*tree, {fsName, "alpha", "/u", "/v", "/g"}), nullptr);
    EXPECT_NE(at(*tree, {fsName, "zeta", "/u", "/f"}), nullptr);

    markLog();
    // Both nodes were filled by the one query for the file space, so opening them must send
    // nothing.
    for (void *n : {at(*tree, {fsName, "zeta"}), at(*tree, {fsName, "zeta", "/u"})})
        ASSERT_EQ(tree->cgLoadNode(n, bTrue, bFalse), 0);
    EXPECT_TRUE(received("ArchQry").empty()) << "none later";
    EXPECT_TRUE(received("ArchDescQry").empty());
}

TEST_F(ArchiveTreeTest, ADescriptionSelectedAsAWholeYieldsItsFileSpaces)
{
    ASSERT_EQ(storeArchive("", "/f", CU_OBJ_FILE, 1, "d"), 0);
    makeTree();
    void *d = at(*tree, {"d"});
    // The description is selected before it has been opened, so at this point its file spaces have
    // not been read.
    tree->cgSetSelectionState(d, selWhole, bTrue);
    ASSERT_EQ(tree->cgPrepareNodesForOperation(), 0);
    // Preparation has turned the selection from the whole node into its contents. It must come
    // before the iteration, which would otherwise meet the description itself as a wholly selected
    // item.
    EXPECT_EQ(tree->cgGetSelectionState(d), selContents);
    std::vector<std::string> items;
    // The iterator starts from a null cursor and moves it to the next selected node on each call,
    // until it no longer returns bTrue.
    for (void *cursor = nullptr; tree->cgGetNextSelection(&cursor, bFalse) == bTrue;)
        items.push_back(tree->cgGetNodeName(cursor));
    EXPECT_EQ(items, std::vector<std::string>{fsName});
}

} // namespace
