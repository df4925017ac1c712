// The sorter over a tree's lists: byte-wise name order in both directions relinked in the tree, lists of one
// and two entries, pet lists, the recursive sort, the array's threefold growth and the custom list read back
// once; and a comparator that orders by another key, as the views' comparators do.
#include <gtest/gtest.h>
#include "client/comgui/dcgsort.h"
#include "client/comgui/dcgtree.h"
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

class PlainTree : public DcgBaseTree {
public:
    PlainTree() : DcgBaseTree(cliFuncRestore) {}
    void cgPropagateSelectionChangeDown(void *, vrSelState_t) override {}
    void cgPropagateSelectionChangeUp(void *, vrSelState_t) override {}

    DcgBaseNode *make(const std::string &name, uint8_t type)
    {
        names.push_back(name);
        DcgBaseNode *n = cgNewNodeRecord<DcgBaseNode>();
        n->type = type;
        n->name = names.back().data();
        return n;
    }
    // Appends entries in the given order below parent: directories as children, files as pets.
    void fill(void *parent, const std::vector<std::string> &entries, uint8_t type)
    {
        void *prev = nullptr;
        for (const std::string &e : entries) {
            DcgBaseNode *n = make(e, type);
            if (!prev) prev = type == nodeFile ? cgInsPet(parent, n) : cgInsChild(parent, n);
            else prev = cgInsSibling(prev, n);
        }
    }
    std::vector<std::string> list(void *first)
    {
        std::vector<std::string> out;
        for (void *n = first; n; n = cgGetSibling(n)) out.push_back(cgGetNodeName(n));
        return out;
    }

private:
    std::deque<std::string> names;
};

class SortTest : public ::testing::Test {
protected:
    PlainTree tree;
    void *root = nullptr;
    void SetUp() override { root = tree.cgInsSibling(nullptr, tree.make("machine", nodeMachine)); }
    std::vector<std::string> sorted(const std::vector<std::string> &names, uint32_t direction)
    {
        tree.fill(root, names, nodeDirectory);
        SortBaseClass sorter(1000);
        SortBaseMode mode{direction, 0};
        sorter.Sort(&tree, &mode, tree.cgGetChild(root), bFalse);
        EXPECT_EQ(sorter.count, 0u);
        return tree.list(tree.cgGetChild(root));
    }
};

TEST_F(SortTest, ChildListsByName)
{
    struct {
        std::vector<std::string> in;
        uint32_t direction;
        std::vector<std::string> out;
    } cases[] = {
        {{"/b", "/a", "/c"}, 0, {"/a", "/b", "/c"}},
        {{"/b", "/a", "/c"}, 1, {"/c", "/b", "/a"}},
        {{"/a", "/B"}, 0, {"/B", "/a"}}, // byte-wise: upper case first
        {{"/a", "/b"}, 0, {"/a", "/b"}},
        {{"/only"}, 1, {"/only"}},
        {{"/e", "/d", "/c", "/b", "/a", "/f", "/a"}, 0, {"/a", "/a", "/b", "/c", "/d", "/e", "/f"}},
    };
    for (auto &c : cases) {
        SetUp();
        EXPECT_EQ(sorted(c.in, c.direction), c.out);
    }
}

TEST_F(SortTest, PetsAndRecursion)
{
    tree.fill(root, {"/z", "/y"}, nodeDirectory);
    void *z = tree.cgGetChild(root);
    tree.fill(z, {"/3", "/1", "/2"}, nodeFile);
    tree.fill(z, {"/s2", "/s1"}, nodeDirectory);

    SortBaseClass sorter(1000);
    SortBaseMode mode{0, 0};
    sorter.Sort(&tree, &mode, tree.cgGetChild(root), bTrue);
    EXPECT_EQ(tree.list(tree.cgGetChild(root)), (std::vector<std::string>{"/y", "/z"}));
    EXPECT_EQ(tree.list(tree.cgGetPet(z)), (std::vector<std::string>{"/1", "/2", "/3"}));
    EXPECT_EQ(tree.list(tree.cgGetChild(z)), (std::vector<std::string>{"/s1", "/s2"}));
}

TEST(SortBase, GrowsThreefoldAndReadsBackOnce)
{
    PlainTree tree;
    void *root = tree.cgInsSibling(nullptr, tree.make("m", nodeMachine));
    tree.fill(root, {"/f", "/e", "/d", "/c", "/b", "/a"}, nodeDirectory);

    SortBaseClass sorter(1);
    EXPECT_EQ(sorter.capacity, 2u);
    std::vector<uint32_t> capacities;
    for (void *n = tree.cgGetChild(root); n; n = tree.cgGetSibling(n)) {
        sorter.cgAddNode(n);
        capacities.push_back(sorter.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 6, 6, 6, 6, 18}));

    SortBaseMode mode{0, 0};
    sorter.cgSortCustomList(&tree, &mode);
    std::vector<std::string> out;
    for (void *n; (n = sorter.cgGetNextNode()) != nullptr;) out.push_back(tree.cgGetNodeName(n));
    EXPECT_EQ(out, (std::vector<std::string>{"/a", "/b", "/c", "/d", "/e", "/f"}));
    EXPECT_EQ(sorter.cgGetNextNode(), nullptr);
    EXPECT_EQ(sorter.count, 0u);
    // The tree's own order is untouched by a custom list.
    EXPECT_EQ(tree.cgGetNodeName(tree.cgGetChild(root)), std::string("/f"));
}

// Orders by name length, longest first, through the three-argument comparison of a custom list.
class ByLength : public SortBaseClass {
public:
    ByLength() : SortBaseClass(4) { customList = bTrue; }
    int16_t CompareElements(void *a, void *b, DcgBaseTree *t) override
    {
        size_t la = strlen(t->cgGetNodeName(a)), lb = strlen(t->cgGetNodeName(b));
        return static_cast<int16_t>(la > lb ? -1 : la < lb ? 1 : 0);
    }
    using SortBaseClass::CompareElements;
};

TEST(SortBase, DerivedComparatorDecides)
{
    PlainTree tree;
    void *root = tree.cgInsSibling(nullptr, tree.make("m", nodeMachine));
    tree.fill(root, {"/ab", "/abcd", "/a", "/abc"}, nodeDirectory);
    ByLength sorter;
    SortBaseMode mode{0, 0};
    sorter.Sort(&tree, &mode, tree.cgGetChild(root), bFalse);
    EXPECT_EQ(tree.list(tree.cgGetChild(root)), (std::vector<std::string>{"/abcd", "/abc", "/ab", "/a"}));
}

} // namespace
