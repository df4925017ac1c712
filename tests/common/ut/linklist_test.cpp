// The list object's operations at their edges (empty list, only node, tail removal, bounds) and the merge sort:
// ordering, stability over random lists with many equal keys, and the list's tail after sorting.
#include "common/ut/linklist.h"
#include "common/mem/vrkmem.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Every datum the list handed to its destructor, in order.
std::vector<void *> gDestroyed;
void recordDestroyed(void *data) { gDestroyed.push_back(data); }

struct ListGuard {
    LinkedList_t *list;
    explicit ListGuard(llDestructor_t d = nullptr) : list(new_LinkedList(d)) {}
    ~ListGuard() { delete_LinkedList(list); }
};

void *ptr(uintptr_t v) { return reinterpret_cast<void *>(v); }

// The data of the list from head to tail, checking the structural invariants on the way.
std::vector<void *> contents(LinkedList_t *l)
{
    std::vector<void *> out;
    llNode_t *last = nullptr;
    for (llNode_t *n = l->llGetNextItem(l, nullptr); n != nullptr; n = l->llGetNextItem(l, n)) {
        out.push_back(l->llGetData(l, n));
        last = n;
    }
    EXPECT_EQ(l->tail, last);
    EXPECT_EQ(l->llGetNumItems(l), out.size());
    EXPECT_EQ(l->llIsEmpty(l), out.empty() ? 1 : 0);
    EXPECT_EQ(l->head == nullptr, out.empty());
    return out;
}

TEST(LinkedList, InsertAtBothEnds)
{
    ListGuard g;
    LinkedList_t *l = g.list;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->llIsEmpty(l), 1);
    EXPECT_EQ(l->llGetNextItem(l, nullptr), nullptr);
    ASSERT_NE(l->llInsertAtBottom(l, ptr(2)), nullptr);
    ASSERT_NE(l->llInsertAtTop(l, ptr(1)), nullptr);
    ASSERT_NE(l->llInsertAtBottom(l, ptr(3)), nullptr);
    EXPECT_EQ(contents(l), (std::vector<void *>{ptr(1), ptr(2), ptr(3)}));

    ListGuard g2;
    ASSERT_NE(g2.list->llInsertAtTop(g2.list, ptr(7)), nullptr);
    EXPECT_EQ(g2.list->head, g2.list->tail);
    EXPECT_EQ(contents(g2.list), (std::vector<void *>{ptr(7)}));
}

TEST(LinkedList, DeleteKeepsHeadTailAndCount)
{
    gDestroyed.clear();
    ListGuard g(recordDestroyed);
    LinkedList_t *l = g.list;

    // The only node: the list becomes empty.
    llNode_t *only = l->llInsertAtBottom(l, ptr(1));
    EXPECT_EQ(l->llDeleteItem(l, only), 1);
    EXPECT_TRUE(contents(l).empty());
    EXPECT_EQ(l->tail, nullptr);
    EXPECT_EQ(gDestroyed, (std::vector<void *>{ptr(1)}));
    EXPECT_EQ(l->llDeleteItem(l, only), 0) << "empty list";

    // The tail of a longer list: its predecessor becomes the tail and the next append follows it.
    l->llInsertAtBottom(l, ptr(10));
    llNode_t *mid = l->llInsertAtBottom(l, ptr(11));
    llNode_t *last = l->llInsertAtBottom(l, ptr(12));
    EXPECT_EQ(l->llDeleteItem(l, last), 1);
    EXPECT_EQ(l->tail, mid);
    l->llInsertAtBottom(l, ptr(13));
    EXPECT_EQ(contents(l), (std::vector<void *>{ptr(10), ptr(11), ptr(13)}));

    // The head, then a node that is not in the list.
    EXPECT_EQ(l->llDeleteItem(l, l->head), 1);
    EXPECT_EQ(contents(l), (std::vector<void *>{ptr(11), ptr(13)}));
    ListGuard other;
    llNode_t *foreign = other.list->llInsertAtTop(other.list, ptr(11));
    EXPECT_EQ(l->llDeleteItem(l, foreign), 0);
    EXPECT_EQ(l->llDeleteItem(l, nullptr), 0);
    EXPECT_EQ(contents(l).size(), 2u);

    gDestroyed.clear();
    l->llDeleteAllItems(l);
    EXPECT_TRUE(contents(l).empty());
    EXPECT_EQ(gDestroyed, (std::vector<void *>{ptr(11), ptr(13)}));
    // The list stays usable after being emptied.
    l->llInsertAtTop(l, ptr(5));
    EXPECT_EQ(contents(l), (std::vector<void *>{ptr(5)}));
}

TEST(LinkedList, DeleteListCallsDestructorForEveryDatum)
{
    gDestroyed.clear();
    LinkedList_t *l = new_LinkedList(recordDestroyed);
    for (uintptr_t i = 1; i <= 4; ++i) l->llInsertAtBottom(l, ptr(i));
    delete_LinkedList(l);
    EXPECT_EQ(gDestroyed, (std::vector<void *>{ptr(1), ptr(2), ptr(3), ptr(4)}));
    delete_LinkedList(nullptr);

    // Heap data freed by the standard destructor (the sanitizer build reports a leak if it does not).
    ListGuard g(StandardFreeDestructor);
    g.list->llInsertAtBottom(g.list, VRK_STRDUP("one"));
    g.list->llInsertAtBottom(g.list, nullptr);
    g.list->llInsertAtTop(g.list, VRK_MALLOC(100));
}

TEST(LinkedList, GetItemAtBounds)
{
    ListGuard g;
    LinkedList_t *l = g.list;
    EXPECT_EQ(l->llGetItemAt(l, 0), nullptr);
    for (uintptr_t i = 0; i < 3; ++i) l->llInsertAtBottom(l, ptr(100 + i));
    struct Case {
        uint32_t index;
        void *data;
    };
    const Case cases[] = {{0, ptr(100)}, {1, ptr(101)}, {2, ptr(102)}, {3, nullptr}, {0xFFFFFFFFu, nullptr}};
    for (const Case &c : cases) {
        llNode_t *n = l->llGetItemAt(l, c.index);
        EXPECT_EQ(n == nullptr ? nullptr : l->llGetData(l, n), c.data) << "index " << c.index;
    }
}

TEST(LinkedList, FindItemReturnsFirstMatch)
{
    ListGuard g;
    LinkedList_t *l = g.list;
    char a[] = "beta", b[] = "alpha", c[] = "beta";
    EXPECT_EQ(l->llFindItem(l, "beta", ListSearchForString), nullptr) << "empty list";
    l->llInsertAtBottom(l, a);
    l->llInsertAtBottom(l, b);
    l->llInsertAtBottom(l, c);
    llNode_t *n = l->llFindItem(l, "beta", ListSearchForString);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(l->llGetData(l, n), a);
    EXPECT_EQ(l->llFindItem(l, "gamma", ListSearchForString), nullptr);

    n = l->llFindItem(l, c, ListSearchForPointer);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(l->llGetData(l, n), c);
}

TEST(LinkedList, ComparisonAnswers)
{
    struct Case {
        const char *a, *b;
        int expect;
    };
    const Case cases[] = {{"a", "a", 0}, {"a", "b", 2}, {"b", "a", 1}, {"", "a", 2}, {"ab", "a", 1}};
    for (const Case &c : cases) EXPECT_EQ(ListSearchForString(c.a, c.b), c.expect) << c.a << " vs " << c.b;
    // Pointers compare as unsigned numbers, so a value with the top bit set is the greater.
    EXPECT_EQ(ListSearchForPointer(ptr(1), ptr(1)), 0);
    EXPECT_EQ(ListSearchForPointer(ptr(1), ptr(UINTPTR_MAX)), 2);
    EXPECT_EQ(ListSearchForPointer(ptr(UINTPTR_MAX), ptr(1)), 1);
}

// Sort records: a key to order by and the record's original position.
struct Rec {
    int key;
    int seq;
};

int compareNodesByKey(void *a, void *b, void *)
{
    const Rec *x = static_cast<const Rec *>(static_cast<llNode_t *>(a)->data);
    const Rec *y = static_cast<const Rec *>(static_cast<llNode_t *>(b)->data);
    return x->key - y->key;
}

std::vector<int> sortedKeys(const std::vector<int> &keys)
{
    std::vector<Rec> recs(keys.size());
    ListGuard g;
    LinkedList_t *l = g.list;
    for (size_t i = 0; i < keys.size(); ++i) {
        recs[i] = {keys[i], static_cast<int>(i)};
        l->llInsertAtBottom(l, &recs[i]);
    }
    EXPECT_EQ(l->llSortList(l, compareNodesByKey, nullptr), l->head);
    std::vector<int> out;
    for (void *d : contents(l)) out.push_back(static_cast<Rec *>(d)->key);
    return out;
}

TEST(MergeSort, FixedCases)
{
    struct Case {
        std::vector<int> in, out;
    };
    const Case cases[] = {
        {{}, {}},
        {{4}, {4}},
        {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
        {{2, 1}, {1, 2}},
        {{3, 3, 3}, {3, 3, 3}},
        {{1, 0, 2, 3, 2}, {0, 1, 2, 2, 3}},
        {{9, 1, 8, 2, 7, 3, 6, 4, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{-5, 10, -5, 0, 10, -20}, {-20, -5, -5, 0, 10, 10}},
    };
    for (const Case &c : cases) EXPECT_EQ(sortedKeys(c.in), c.out);
}

TEST(MergeSort, StableOverRandomLists)
{
    std::mt19937 rng(20240611u);
    for (int round = 0; round < 400; ++round) {
        const int n = static_cast<int>(rng() % 200);
        const int range = 1 + static_cast<int>(rng() % 12); // few distinct keys: many ties
        std::vector<Rec> recs(n);
        ListGuard g;
        LinkedList_t *l = g.list;
        for (int i = 0; i < n; ++i) {
            recs[i] = {static_cast<int>(rng() % range), i};
            l->llInsertAtBottom(l, &recs[i]);
        }
        l->llSortList(l, compareNodesByKey, nullptr);

        std::vector<Rec> expect = recs;
        std::stable_sort(expect.begin(), expect.end(), [](const Rec &a, const Rec &b) { return a.key < b.key; });
        std::vector<void *> got = contents(l);
        ASSERT_EQ(got.size(), expect.size());
        for (int i = 0; i < n; ++i) {
            const Rec *r = static_cast<const Rec *>(got[i]);
            ASSERT_EQ(r->key, expect[i].key) << "round " << round << " position " << i;
            ASSERT_EQ(r->seq, expect[i].seq) << "equal keys out of order, round " << round << " position " << i;
        }
    }
}

TEST(MergeSort, AppendAfterSortFollowsLargest)
{
    std::vector<Rec> recs = {{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}};
    Rec extra{0, 5};
    ListGuard g;
    LinkedList_t *l = g.list;
    for (Rec &r : recs) l->llInsertAtBottom(l, &r);
    l->llSortList(l, compareNodesByKey, nullptr);
    EXPECT_EQ(static_cast<Rec *>(l->tail->data)->key, 5);
    l->llInsertAtBottom(l, &extra);
    std::vector<int> keys;
    for (void *d : contents(l)) keys.push_back(static_cast<Rec *>(d)->key);
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 4, 5, 0}));
}

// A chain of the caller's own records, sorted with the argument choosing the direction.
struct Entry {
    Entry *next;
    const char *name;
};

int compareEntries(void *a, void *b, void *arg)
{
    int c = strcmp(static_cast<Entry *>(a)->name, static_cast<Entry *>(b)->name);
    return *static_cast<int *>(arg) < 0 ? -c : c;
}

TEST(MergeSort, SortsForeignChainWithArgument)
{
    EXPECT_EQ(sortBinMerge(nullptr, compareEntries, nullptr), nullptr);
    Entry single{nullptr, "x"};
    EXPECT_EQ(sortBinMerge(&single, compareEntries, nullptr), &single);

    const char *names[] = {"passwd", "group", "hosts", "fstab", "motd", "issue"};
    for (int direction : {1, -1}) {
        Entry e[6];
        for (int i = 0; i < 6; ++i) e[i] = {i + 1 < 6 ? &e[i + 1] : nullptr, names[i]};
        auto *first = static_cast<Entry *>(sortBinMerge(&e[0], compareEntries, &direction));
        std::vector<std::string> got;
        for (Entry *p = first; p != nullptr; p = p->next) got.push_back(p->name);
        std::vector<std::string> expect(names, names + 6);
        std::sort(expect.begin(), expect.end());
        if (direction < 0) std::reverse(expect.begin(), expect.end());
        EXPECT_EQ(got, expect);
    }
}

} // namespace
