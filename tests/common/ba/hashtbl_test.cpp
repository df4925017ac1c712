// Name hash table: interning returns one copy per name, chains in a crowded table, slots of names whose bytes
// sum below zero, failures that leave the table as it was, and the statistics traced at destruction.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "common/ba/hashtbl.h"
#include "common/mem/mempool.h"
#include "tests/support/tracecapture.h"

namespace {

class HashTable : public ::testing::Test {
protected:
    int32_t pool = MEMPOOL_INVALID;
    void SetUp() override { pool = mpCreate(4); }
    void TearDown() override { mpDestroy(pool); }
};

TEST_F(HashTable, SameNameGivesSameCopy)
{
    hsTable_t *t = hsCreateHashTable(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size, HS_DEFAULT_SIZE);
    std::string name = "/home/user";
    int added = -1;
    char *first = hsHashName(t, pool, name.c_str(), &added);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(added, 1);
    EXPECT_NE(first, name.c_str());
    EXPECT_STREQ(first, "/home/user");
    name[1] = 'X'; // the caller's text may change; the interned copy does not
    EXPECT_STREQ(first, "/home/user");
    char *second = hsHashName(t, pool, "/home/user", &added);
    EXPECT_EQ(second, first);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(t->lookups, 2u);
    EXPECT_EQ(t->collisions, 0u);
    hsDestroyTable(t);
    // The copies live in the caller's pool and outlive the table.
    EXPECT_STREQ(first, "/home/user");
}

TEST_F(HashTable, ChainsKeepEveryName)
{
    // One slot: every name chains behind the first; names that are prefixes of one another stay apart.
    hsTable_t *t = hsCreateHashTable(1);
    ASSERT_NE(t, nullptr);
    const std::vector<std::string> names = {"/a", "/ab", "/a/b", "", "/ba", "/abc"};
    std::vector<char *> copies;
    for (const auto &n : names) {
        int added = 0;
        copies.push_back(hsHashName(t, pool, n.c_str(), &added));
        ASSERT_NE(copies.back(), nullptr) << n;
        EXPECT_EQ(added, 1) << n;
    }
    // The k-th new name was compared with the k names before it.
    EXPECT_EQ(t->collisions, 0u + 1 + 2 + 3 + 4 + 5);
    for (size_t i = 0; i < names.size(); ++i) {
        int added = -1;
        EXPECT_EQ(hsHashName(t, pool, names[i].c_str(), &added), copies[i]) << names[i];
        EXPECT_EQ(added, 0);
    }
    EXPECT_EQ(t->lookups, 2 * names.size());
    hsDestroyTable(t);
}

TEST(HashIndex, BytesCountAsSigned)
{
    struct Case {
        uint32_t size;
        const char *name;
        uint32_t slot;
    } cases[] = {
        {499, "", 0},
        {499, "a", 97},
        {499, "ab", (97 + 98) % 499},
        {7, "/home", (47 + 104 + 111 + 109 + 101) % 7},
        // -1 + -1 = -2, taken as 4294967294
        {499, "\xff\xff", static_cast<uint32_t>(-2) % 499},
        {10, "\x80", static_cast<uint32_t>(-128) % 10},
        {1, "anything", 0},
    };
    for (const auto &c : cases) {
        uint32_t slot = computeHashIndex(c.size, c.name);
        EXPECT_EQ(slot, c.slot) << c.name;
        EXPECT_LT(slot, c.size);
    }
}

TEST_F(HashTable, FailedCopyLeavesTableAsItWas)
{
    for (int size : {1, 499}) {
        hsTable_t *t = hsCreateHashTable(size);
        ASSERT_NE(t, nullptr);
        char *a = hsHashName(t, pool, "/a", nullptr);
        ASSERT_NE(a, nullptr);
        int added = -1;
        // A pool that cannot give the copy: nothing interned, not even an empty slot taken.
        EXPECT_EQ(hsHashName(t, MEMPOOL_INVALID, "/b", &added), nullptr);
        EXPECT_EQ(added, 0);
        char *b = hsHashName(t, pool, "/b", &added);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(added, 1);
        EXPECT_EQ(hsHashName(t, pool, "/a", &added), a);
        EXPECT_EQ(hsHashName(t, pool, "/b", &added), b);
        hsDestroyTable(t);
    }
    EXPECT_EQ(hsCreateHashTable(-1), nullptr);
    hsDestroyTable(nullptr);
}

TEST_F(HashTable, StatisticsTracedAtDestruction)
{
    tracecapture::TraceCapture capture;
    ASSERT_TRUE(capture.begin("MEMORY"));
    hsTable_t *t = hsCreateHashTable(3);
    ASSERT_NE(t, nullptr);
    // "a" (97) and "d" (100) share slot 1; slot 0 and 2 stay empty.
    hsHashName(t, pool, "a", nullptr);
    hsHashName(t, pool, "d", nullptr);
    hsHashName(t, pool, "a", nullptr);
    hsDestroyTable(t);
    std::string trace = capture.end();
    EXPECT_NE(trace.find("3 slots, 3 lookups, 1 collisions"), std::string::npos) << trace;
    EXPECT_NE(trace.find("slot 1: 2 names"), std::string::npos) << trace;
    EXPECT_NE(trace.find("slot 0: 0 names"), std::string::npos) << trace;
    EXPECT_NE(trace.find("2 slots empty, chains longer than 5 in 0 slots"), std::string::npos) << trace;
}

} // namespace
