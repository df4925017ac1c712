// Selection in the file-system trees: a click travelling down to the entries read and up to every ancestor,
// hidden entries kept and still counted, the derived states 1 and 2, the iterator's items and their order
// with and without a filter (a wholly selected directory never read, or read and descended), the
// controller's loop that deselects each item, and the check that anything is selected at all.
#include <gtest/gtest.h>
#include "client/comgui/dcgfilter.h"
#include "tests/client/comgui/treefixture.h"
#include "tests/support/tracecapture.h"
#include <string>
#include <vector>

namespace {

using namespace treefixture;

class SelectionTest : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    ScriptedTree tree;
    void *machine = nullptr, *root = nullptr, *d = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        tree.contents["m"] = {volume("/")};
        tree.contents["m/"] = {dir("/d"), dir("/other"), file("/top")};
        tree.contents["m//d"] = {dir("/s"), file("/a"), file("/b")};
        tree.contents["m//d/s"] = {file("/c")};
        tree.contents["m//other"] = {file("/o")};
        machine = tree.cgInsSibling(nullptr, tree.cgCreateMachineNode(const_cast<char *>("m"), selNone));
        ASSERT_EQ(tree.cgLoadNode(machine, bTrue, bFalse), 0);
        root = at(tree, {"/"});
        ASSERT_EQ(tree.cgLoadNode(root, bTrue, bFalse), 0);
        d = at(tree, {"/", "/d"});
        ASSERT_EQ(tree.cgLoadNode(d, bTrue, bFalse), 0);
    }
    // A click as the views make it: a node in state 3 goes to 0, any other to 3.
    void click(void *node)
    {
        tree.cgSetSelectionState(node, tree.cgGetSelectionState(node) == selWhole ? selNone : selWhole, bTrue);
    }
    vrSelState_t state(const std::vector<std::string> &path) { return tree.cgGetSelectionState(at(tree, path)); }
    std::vector<std::string> items(vrBool_t resolve = bFalse)
    {
        std::vector<std::string> out;
        for (void *cursor = nullptr; tree.cgGetNextSelection(&cursor, resolve) == bTrue;)
            out.push_back(tree.qualified(cursor));
        return out;
    }
};

TEST_F(SelectionTest, AFileMarksItsAncestorsPartly)
{
    click(at(tree, {"/", "/d", "/a"}));
    EXPECT_EQ(state({"/", "/d", "/a"}), selWhole);
    EXPECT_EQ(state({"/", "/d", "/b"}), selNone);
    EXPECT_EQ(state({"/", "/d"}), selPartly);
    EXPECT_EQ(state({"/"}), selPartly);
    EXPECT_EQ(tree.cgGetSelectionState(machine), selPartly);
}

TEST_F(SelectionTest, EveryEntryChosenGivesContentsThenTheWhole)
{
    for (const char *e : {"/a", "/b", "/s"}) click(at(tree, {"/", "/d", e}));
    EXPECT_EQ(state({"/", "/d"}), selContents) << "all of it, but not chosen as a whole";
    EXPECT_EQ(state({"/"}), selPartly);

    click(d); // from 2 to 3, and everything read below with it
    EXPECT_EQ(state({"/", "/d"}), selWhole);
    for (const char *e : {"/a", "/b", "/s"}) EXPECT_EQ(state({"/", "/d", e}), selWhole) << e;

    // Back to 0 with everything below; the parent follows the other entries.
    click(at(tree, {"/", "/top"}));
    click(d);
    for (const char *e : {"/a", "/b", "/s"}) EXPECT_EQ(state({"/", "/d", e}), selNone) << e;
    EXPECT_EQ(state({"/"}), selPartly) << "/top is still selected";
    click(at(tree, {"/", "/top"}));
    EXPECT_EQ(state({"/"}), selNone);
    EXPECT_EQ(tree.cgGetSelectionState(machine), selNone);

    // Propagating 2 down changes nothing; storing it without propagation is allowed.
    tree.cgPropagateSelectionChangeDown(d, selContents);
    EXPECT_EQ(state({"/", "/d"}), selNone);
}

TEST_F(SelectionTest, HiddenEntriesKeepTheirStateAndStillCount)
{
    void *a = at(tree, {"/", "/d", "/a"});
    tree.cgSetVisibility(a, bFalse);
    click(d);
    EXPECT_EQ(state({"/", "/d", "/a"}), selNone) << "not reached while hidden";
    EXPECT_EQ(state({"/", "/d", "/b"}), selWhole);
    click(d);
    click(at(tree, {"/", "/d", "/b"}));
    click(at(tree, {"/", "/d", "/s"}));
    EXPECT_EQ(state({"/", "/d"}), selPartly) << "the hidden, unselected file counts";

    // A click on a node neither shown nor matching reaches nothing below it; its ancestors are derived anew.
    void *other = at(tree, {"/", "/other"});
    ASSERT_EQ(tree.cgLoadNode(other, bTrue, bFalse), 0);
    tree.cgSetVisibility(other, bFalse);
    tree.cgSetSelectionState(other, selWhole, bTrue);
    EXPECT_EQ(tree.cgGetSelectionState(other), selNone);
    EXPECT_EQ(state({"/", "/other", "/o"}), selNone);
    EXPECT_EQ(state({"/"}), selPartly);
}

TEST_F(SelectionTest, ItemsAndTheirOrder)
{
    // No filter: the wholly selected subdirectory comes whole, without a read.
    click(at(tree, {"/", "/d", "/a"}));
    click(at(tree, {"/", "/d", "/b"}));
    click(at(tree, {"/", "/d", "/s"}));
    click(at(tree, {"/", "/other"}));
    tree.reads.clear();
    EXPECT_EQ(items(), (std::vector<std::string>{"m//d/a", "m//d/b", "m//d/s", "m//other"}));
    EXPECT_TRUE(tree.reads.empty());

    // A filter in force: selected containers are read, filtered and descended; only files come out.
    tree.cgGetFilterEngine()->cgSetSpecType(kindNotSpecial);
    EXPECT_EQ(items(), (std::vector<std::string>{"m//d/a", "m//d/b", "m//d/s/c", "m//other/o"}));
    EXPECT_EQ(tree.reads, (std::vector<std::string>{"m//d/s", "m//other"}));
    tree.cgGetFilterEngine()->cgSetSpecType(kindAny);

    // Resolving descends the same way without a filter.
    EXPECT_EQ(items(bTrue), (std::vector<std::string>{"m//d/a", "m//d/b", "m//d/s/c", "m//other/o"}));
}

TEST_F(SelectionTest, TheControllersLoopLeavesNothingSelected)
{
    click(machine);
    ASSERT_EQ(tree.cgPrepareNodesForOperation(), -1) << "the generic tree has nothing to prepare";
    std::vector<std::string> done;
    for (void *cursor = nullptr; tree.cgGetNextSelection(&cursor, bFalse) == bTrue;) {
        done.push_back(tree.qualified(cursor));
        tree.cgSetSelectionState(cursor, selNone, bTrue);
    }
    EXPECT_EQ(done, (std::vector<std::string>{"m"}));
    EXPECT_EQ(tree.cgGetSelectionState(machine), selNone);

    // A run stopped after its first item leaves exactly the others selected.
    click(at(tree, {"/", "/top"}));
    click(at(tree, {"/", "/d", "/a"}));
    void *cursor = nullptr;
    ASSERT_EQ(tree.cgGetNextSelection(&cursor, bFalse), bTrue);
    EXPECT_EQ(tree.qualified(cursor), "m//top");
    tree.cgSetSelectionState(cursor, selNone, bTrue);
    EXPECT_EQ(items(), (std::vector<std::string>{"m//d/a"}));
}

TEST_F(SelectionTest, NothingSelected)
{
    // Without a controller the check does not search.
    tree.reads.clear();
    tree.cgGetFilterEngine()->cgSetSpecType(kindNotSpecial);
    EXPECT_EQ(tree.cgIsSelMatching(), bTrue);
    EXPECT_TRUE(tree.reads.empty());
    tree.cgGetFilterEngine()->cgSetSpecType(kindAny);

    RecordingController controller;
    tree.cgSetController(&controller);
    EXPECT_EQ(tree.cgIsSelMatching(), bFalse);
    ASSERT_EQ(controller.texts.size(), 1u);
    EXPECT_EQ(controller.texts[0], "Ready") << "the status line is reset";
    void *cursor = nullptr;
    EXPECT_EQ(tree.cgGetNextSelection(&cursor, bFalse), bFalse);
    EXPECT_EQ(cursor, nullptr);

    click(at(tree, {"/", "/top"}));
    EXPECT_EQ(tree.cgIsSelMatching(), bTrue);
    EXPECT_EQ(controller.texts.size(), 1u);
}

} // namespace
