// The links and the base tree: insertion order and levels of children, siblings and pets, relinking a sorted
// list, the marks, the busy flag, the recursive load, expand and collapse walks over a tree whose loads are
// counted, selection storage without propagation, and the drawing engines the tree deletes when it goes.
#include <gtest/gtest.h>
#include "client/comgui/dcgtree.h"
#include <deque>
#include <string>
#include <vector>

namespace {

// A tree whose loads mark the node loaded and count; a node named in failOn fails its load with 104.
class CountingTree : public DcgBaseTree {
public:
    std::vector<std::string> loads;
    std::string failOn;

    CountingTree() : DcgBaseTree(cliFuncBackup) {}
    ~CountingTree() override {}

    int cgLoadNode(void *node, vrBool_t, vrBool_t) override
    {
        loads.push_back(cgGetNodeName(node));
        if (failOn == cgGetNodeName(node)) return 104;
        cgGetDataItem(node)->marks |= markLoaded;
        return 0;
    }
    void cgPropagateSelectionChangeDown(void *, vrSelState_t) override {}
    void cgPropagateSelectionChangeUp(void *, vrSelState_t) override {}

    DcgBaseNode *make(const char *name, uint8_t type = nodeDirectory)
    {
        DcgBaseNode *n = cgNewNodeRecord<DcgBaseNode>();
        n->type = type;
        names.push_back(name);
        n->name = names.back().data();
        return n;
    }

private:
    std::deque<std::string> names; // stable addresses: the records point into them
};

std::vector<std::string> childNames(DcgBaseTree &t, void *parent)
{
    std::vector<std::string> out;
    for (void *c = t.cgGetChild(parent); c; c = t.cgGetSibling(c)) out.push_back(t.cgGetNodeName(c));
    return out;
}

int enginesDeleted = 0;
class CountedEngine : public DcgDrawingEngine {
public:
    ~CountedEngine() override { ++enginesDeleted; }
};

class TreeTest : public ::testing::Test {
protected:
    CountingTree *tree = nullptr;
    void *root = nullptr;

    void SetUp() override
    {
        tree = new CountingTree();
        root = tree->cgInsSibling(nullptr, tree->make("root", nodeMachine));
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override { delete tree; }
};

TEST_F(TreeTest, InsertionOrderAndLevels)
{
    EXPECT_EQ(tree->cgGetRoot(), root);
    EXPECT_EQ(tree->cgGetNestingLevel(root), 1);
    EXPECT_EQ(tree->cgGetParent(root), nullptr);

    // Front insertion reverses; cgInsChild then cgInsSibling after each previous keeps the order.
    void *a = tree->cgInsChild(root, tree->make("a"));
    tree->cgInsChild(root, tree->make("b"));
    tree->cgInsChild(root, tree->make("c"));
    EXPECT_EQ(childNames(*tree, root), (std::vector<std::string>{"c", "b", "a"}));

    void *x = tree->cgInsChild(a, tree->make("x"));
    void *y = tree->cgInsSibling(x, tree->make("y"));
    tree->cgInsSibling(y, tree->make("z"));
    EXPECT_EQ(childNames(*tree, a), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(tree->cgGetNestingLevel(y), 3);
    EXPECT_EQ(tree->cgGetParent(y), a);

    void *pet = tree->cgInsPet(x, tree->make("f", nodeFile));
    EXPECT_EQ(tree->cgGetNestingLevel(pet), 4);
    EXPECT_EQ(tree->cgGetPet(x), pet);
    EXPECT_EQ(tree->cgGetPet(nullptr), nullptr);
    EXPECT_EQ(tree->cgGetChild(x), nullptr);

    // A child of no parent goes to the front of the root list.
    void *other = tree->cgInsChild(nullptr, tree->make("other", nodeMachine));
    EXPECT_EQ(tree->cgGetRoot(), other);
    EXPECT_EQ(tree->cgGetNestingLevel(other), 1);
    EXPECT_EQ(tree->cgGetSibling(other), root);
}

TEST_F(TreeTest, SortItemsFromListRelinks)
{
    void *a = tree->cgInsChild(root, tree->make("a"));
    void *b = tree->cgInsChild(root, tree->make("b"));
    void *c = tree->cgInsChild(root, tree->make("c"));
    void *order[] = {a, c, b};
    tree->cgSortItemsFromList(order, 3, bTrue);
    EXPECT_EQ(childNames(*tree, root), (std::vector<std::string>{"a", "c", "b"}));

    // One entry becomes the head and loses its sibling.
    void *single = tree->cgInsChild(c, tree->make("s"));
    tree->cgInsSibling(single, tree->make("t"));
    void *t = tree->cgGetSibling(single);
    void *one[] = {t};
    tree->cgSortItemsFromList(one, 1, bTrue);
    EXPECT_EQ(childNames(*tree, c), (std::vector<std::string>{"t"}));
    void *back[] = {single, t};
    tree->cgSortItemsFromList(back, 2, bTrue);

    void *p1 = tree->cgInsPet(a, tree->make("p1", nodeFile));
    void *p2 = tree->cgInsPet(a, tree->make("p2", nodeFile));
    void *pets[] = {p1, p2};
    tree->cgSortItemsFromList(pets, 2, bFalse);
    EXPECT_EQ(tree->cgGetPet(a), p1);
    EXPECT_EQ(tree->cgGetSibling(p1), p2);
    EXPECT_EQ(tree->cgGetSibling(p2), nullptr);
}

TEST_F(TreeTest, MarksAndBusyFlag)
{
    EXPECT_EQ(tree->cgIsExpanded(root), bFalse);
    tree->cgSetExpand(root, bTrue);
    tree->cgSetExpand(root, bFalse);
    EXPECT_EQ(tree->cgIsExpanded(root), bFalse);
    EXPECT_EQ(tree->cgWasExpandedPreviously(root), bTrue);

    tree->cgSetVisibility(root, bTrue);
    tree->cgSetMatch(root, bTrue);
    tree->cgSetCollapsable(root, bTrue);
    EXPECT_EQ(tree->cgGetDataItem(root)->marks, markWasExpanded | markCollapsable | markVisible | markMatch);
    tree->cgSetMatch(root, bFalse);
    EXPECT_EQ(tree->cgIsMatch(root), bFalse);

    EXPECT_EQ(tree->cgObtainMutex(), bTrue);
    EXPECT_EQ(tree->cgObtainMutex(), bFalse);
    EXPECT_EQ(tree->cgIsMutexLocked(), bTrue);
    tree->cgReleaseMutex();
    EXPECT_EQ(tree->cgObtainMutex(), bTrue);

    // Without propagation any state is stored as given, 2 included.
    for (vrSelState_t s : {selContents, selPartly, selWhole, selNone}) {
        tree->cgSetSelectionState(root, s, bFalse);
        EXPECT_EQ(tree->cgGetSelectionState(root), s);
    }
}

TEST_F(TreeTest, RecursiveWalks)
{
    void *a = tree->cgInsChild(root, tree->make("a"));
    void *b = tree->cgInsSibling(a, tree->make("b"));
    void *a1 = tree->cgInsChild(a, tree->make("a1"));
    tree->cgInsPet(a, tree->make("fa", nodeFile));

    // Loads go depth first over the child lists, never into pets; a failure ends the walk.
    tree->failOn = "a1";
    EXPECT_EQ(tree->cgLoadNodesRecursiv(root, bTrue), 104);
    EXPECT_EQ(tree->loads, (std::vector<std::string>{"root", "a", "a1"}));
    tree->failOn.clear();
    tree->loads.clear();
    EXPECT_EQ(tree->cgLoadNodesRecursiv(root, bTrue), 0);
    EXPECT_EQ(tree->loads, (std::vector<std::string>{"a1", "b"})); // loaded nodes are not read again
    EXPECT_EQ(tree->cgLoadNodesRecursiv(nullptr, bTrue), 0);

    EXPECT_EQ(tree->cgSetExpandRecursiv(root), 0);
    for (void *n : {root, a, a1, b}) EXPECT_EQ(tree->cgIsExpanded(n), bTrue);

    // Collapsing stops at an unloaded node and leaves its subtree as it was.
    tree->cgGetDataItem(a)->marks &= static_cast<uint8_t>(~markLoaded);
    EXPECT_EQ(tree->cgSetCollapseRecursiv(root), 0);
    EXPECT_EQ(tree->cgIsExpanded(root), bFalse);
    EXPECT_EQ(tree->cgIsExpanded(b), bFalse);
    EXPECT_EQ(tree->cgIsExpanded(a), bTrue);
    EXPECT_EQ(tree->cgIsExpanded(a1), bTrue);
}

TEST_F(TreeTest, DrawingEnginesAreTheTrees)
{
    enginesDeleted = 0;
    auto *dirs = new CountedEngine();
    auto *files = new CountedEngine();
    tree->cgAddDrawingEngine(nodeDirectory, dirs);
    tree->cgAddDrawingEngine(nodeFile, files);
    auto *refused = new CountedEngine();
    tree->cgAddDrawingEngine(10, refused); // no such type
    void *a = tree->cgInsChild(root, tree->make("a"));
    EXPECT_EQ(tree->cgGetDrawingEngine(tree->cgGetDataItem(a)), dirs);
    EXPECT_EQ(tree->cgGetDrawingEngineForType(nodeFile), files);
    EXPECT_EQ(tree->cgGetDrawingEngineForType(nodeMachine), nullptr);
    delete tree;
    tree = nullptr;
    EXPECT_EQ(enginesDeleted, 2);
    delete refused;
}

} // namespace
