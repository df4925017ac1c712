// The window client's allocation operators: zero-filled objects and arrays, null (and no constructor) when an
// allocation is refused, the single-block maximum, the block and string helpers, and the inert checking entry
// points. This program links the replacement operators, so every new-expression here goes through them.
#include "client/unx/motif/motalloc.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Counts constructor runs, so a test can tell whether an object was really built on the memory it
// got. The fixture resets it before each test and lifts the single-block maximum afterwards, since
// that limit is shared by the whole process. dirtyHeap and allZero work as a pair around an
// allocation: one leaves non-zero bytes in freed blocks, the other looks for them in the new
// block. Messages are checked by capturing stderr around the calls.
int constructed = 0;

// A constructor that sets one member and leaves the others to the allocator.
struct Partial {
    int set;
    int count;
    char text[40];
    void *pointer;
    double value;
    Partial() : set(7) { ++constructed; }
    // Counting down here means that zero after a delete proves constructors and destructors ran in
    // equal number.
    ~Partial() { --constructed; }
};

// At 200 bytes a single object already exceeds the maximum of 100 used below.
struct Big {
    char payload[200];
    Big() { ++constructed; }
};

class AllocTest : public ::testing::Test {
protected:
    void SetUp() override { constructed = 0; }
    // Zero means no limit. Doing it here as well covers a test that returns early from a failed
    // ASSERT with the limit still set.
    void TearDown() override { MemSetSingleMaximum(0); }
};

// Leaves freed blocks full of 0xA5 behind, so that a later allocation of the same size would see them
// unless the allocator clears it.
void dirtyHeap(size_t size)
{
    // All sixteen blocks are held at once so that they are distinct; freeing each in turn could
    // fill the same one again and again.
    void *blocks[16];
    for (auto &b : blocks) {
        b = malloc(size);
        ASSERT_NE(b, nullptr);
        memset(b, 0xA5, size);
    }
    for (auto &b : blocks) free(b);
}

bool allZero(const void *p, size_t n)
{
    const unsigned char *c = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (c[i]) return false;
    return true;
}

TEST_F(AllocTest, ObjectsAndArraysStartZeroFilled)
{
    dirtyHeap(sizeof(Partial));
    // The constructor mentions only set, so the language leaves the other members as the memory
    // was; their zeros must come from the allocator.
    Partial *p = new Partial;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->set, 7);
    EXPECT_EQ(p->count, 0);
    EXPECT_TRUE(allZero(p->text, sizeof p->text));
    EXPECT_EQ(p->pointer, nullptr);
    EXPECT_EQ(p->value, 0.0);
    delete p;
    EXPECT_EQ(constructed, 0);

    dirtyHeap(64 * sizeof(int));
    int *ints = new int[64];
    ASSERT_NE(ints, nullptr);
    EXPECT_TRUE(allZero(ints, 64 * sizeof(int)));
    delete[] ints;

    // An array of a type with a destructor carries an element count in front, so the request is
    // larger than three objects; the 16 extra bytes allow for that.
    dirtyHeap(3 * sizeof(Partial) + 16);
    Partial *several = new Partial[3];
    ASSERT_NE(several, nullptr);
    EXPECT_EQ(constructed, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(several[i].set, 7);
        EXPECT_EQ(several[i].count, 0);
        EXPECT_EQ(several[i].pointer, nullptr);
    }
    delete[] several;
    EXPECT_EQ(constructed, 0);

    // The three strings go to a tagged form of operator new; the object is released with a plain
    // delete.
    Partial *tagged = new ("AllocTest", "Partial", "tagged") Partial;
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->count, 0);
    delete tagged;

    dirtyHeap(300);
    void *block = MemAlloc(1, 300, "char", "AllocTest", "block");
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(allZero(block, 300));
    MemFree(block, nullptr);
}

// The maximum is set only around the allocations under test: everything else in this process (the test
// framework included) allocates through the same operators.
TEST_F(AllocTest, SingleMaximumRefusesLargerRequestsWithAMessage)
{
    // Built before the limit is set, because its own 151-byte buffer comes from operator new and
    // would be refused.
    std::string longText(150, 'x');
    testing::internal::CaptureStderr();
    MemSetSingleMaximum(100);
    // The limit is inclusive: 100 bytes pass and 101 do not.
    char *exact = new char[100];
    char *over = new char[101];
    Big *big = new Big;
    Big *taggedBig = new ("AllocTest", "Big", "over") Big;
    Big *bigArray = new Big[2];
    void *direct = MemAlloc(1, 101, nullptr, nullptr, nullptr);
    // The product counts, not the element size: 2 * 51 = 102 is over 100 although 51 is not.
    void *product = MemAlloc(2, 51, nullptr, nullptr, nullptr);
    char *dup = MemStrdup(longText.c_str(), "AllocTest", "dup");
    void *unchecked = MemAllocSimple(150);
    // Lifted before the captured text is fetched, because seven lines of 37 characters make a
    // string of 259, and failing assertions allocate too.
    MemSetSingleMaximum(0);
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(exact, nullptr);
    EXPECT_EQ(over, nullptr);
    EXPECT_EQ(big, nullptr);
    EXPECT_EQ(taggedBig, nullptr);
    EXPECT_EQ(bigArray, nullptr);
    // A new-expression skips the constructor on a null result only if its operator new is declared
    // non-throwing, so this also guards those declarations.
    EXPECT_EQ(constructed, 0) << "a constructor ran on a refused allocation";
    EXPECT_EQ(direct, nullptr);
    EXPECT_EQ(product, nullptr);
    EXPECT_EQ(dup, nullptr);
    EXPECT_NE(unchecked, nullptr) << "MemAllocSimple does not consult the maximum";
    std::string line = "MemAlloc: Allocation of maximum-size\n";
    std::string expected;
    // Seven refusals: over, big, taggedBig, bigArray, direct, product and dup. exact and unchecked
    // print nothing.
    for (int i = 0; i < 7; ++i) expected += line;
    EXPECT_EQ(err, expected);
    delete[] exact;
    MemFree(unchecked, nullptr);
}

TEST_F(AllocTest, ReallocOverMaximumLeavesTheBlockAlone)
{
    char *p = static_cast<char *>(MemAlloc(1, 10, nullptr, nullptr, nullptr));
    ASSERT_NE(p, nullptr);
    strcpy(p, "keep");
    testing::internal::CaptureStderr();
    MemSetSingleMaximum(50);
    // A refusal returns null and leaves p valid and still owned by the caller, so the next line
    // can pass it again. After that succeeds only grown may be used or freed.
    void *refused = MemRealloc(p, 51, nullptr);
    void *grown = MemRealloc(p, 50, nullptr);
    MemSetSingleMaximum(0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, nullptr);
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(static_cast<char *>(grown), "keep");
    EXPECT_EQ(err, "MemRealloc: allocation over maximum size\n");
    MemFree(grown, nullptr);
}

// Requests that cannot be expressed in 32 bits are refused instead of being served short.
TEST_F(AllocTest, RequestsBeyond32BitsYieldNull)
{
    testing::internal::CaptureStderr();
    // 0x10000 * 0x10000 is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_EQ(MemAlloc(0x10000u, 0x10000, nullptr, nullptr, nullptr), nullptr);
    // 0x20000 * 0x8001 is 0x100020000; cut to 32 bits it would look like a modest request for
    // 0x20000 bytes.
    EXPECT_EQ(MemAlloc(0x20000u, 0x8001, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(MemAlloc(1, -1, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(::operator new(std::size_t(1) << 33), nullptr);
    EXPECT_EQ(::operator new[](std::size_t(1) << 33), nullptr);
    // Unlike the single maximum, these refusals are silent.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(AllocTest, ReleasingNullDoesNothing)
{
    Partial *none = nullptr;
    delete none;
    delete[] none;
    ::operator delete(nullptr);
    MemFree(nullptr, "tag");
    // MemFreeZero takes the address of a pointer. Three cases are covered: no address at all here,
    // then the address of a live pointer, which is freed and set to null, and last the address of
    // a pointer already null.
    MemFreeZero(nullptr, "tag");
    EXPECT_EQ(constructed, 0);

    void *block = MemAlloc(1, 16, nullptr, nullptr, nullptr);
    ASSERT_NE(block, nullptr);
    MemFreeZero(&block, "tag");
    EXPECT_EQ(block, nullptr);
    MemFreeZero(&block, "tag");
}

TEST_F(AllocTest, StringCopies)
{
    // NewString turns null into an allocated empty string that the caller must release with
    // delete[], whereas MemStrdup and MemStringDuplicate pass null through and pair with MemFree.
    char *empty = NewString(nullptr, "what");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    delete[] empty;
    char *copy = NewString("label", "what");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "label");
    delete[] copy;

    EXPECT_EQ(MemStrdup(nullptr, "w", "x"), nullptr);
    EXPECT_EQ(MemStringDuplicate(nullptr), nullptr);
    char *dup = MemStrdup("abc", "w", "x");
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, "abc");
    MemFree(dup, nullptr);
    char *plain = MemStringDuplicate("defg");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain, "defg");
    MemFree(plain, nullptr);

    // Starts full of non-zero characters, so the empty result shows that a null source really
    // writes a terminator.
    char buffer[8] = "xxxxxxx";
    strcpy_null(buffer, nullptr);
    EXPECT_STREQ(buffer, "");
    strcpy_null(buffer, "hi");
    EXPECT_STREQ(buffer, "hi");
    strcpy_null(nullptr, "ignored");

    char *secret = MemStrdup("password", "w", "x");
    ASSERT_NE(secret, nullptr);
    string_clear_and_free(&secret);
    EXPECT_EQ(secret, nullptr);
}

TEST_F(AllocTest, StringFillRepeatsThePatternWithoutTerminator)
{
    struct Case {
        const char *pattern;
        int n;
        const char *expected;
    } cases[] = {
        {"ab", 5, "ababa"}, {"xyz", 2, "xy"}, {"q", 3, "qqq"}, {"abc", 6, "abcabc"}, {"ab", 0, ""}, {"", 4, ""},
    };
    for (const Case &c : cases) {
        // The longest fill is 6 characters, so there is always a '#' left after the expected text.
        // Finding it at out[len] shows both that the count was kept and that no terminator was
        // added; an empty pattern must leave even the first one.
        char out[16];
        memset(out, '#', sizeof out);
        string_fill(c.pattern, out, c.n);
        size_t len = strlen(c.expected);
        EXPECT_EQ(std::string(out, len), c.expected) << c.pattern << " " << c.n;
        EXPECT_EQ(out[len], '#') << "wrote past the count for " << c.pattern << " " << c.n;
    }
}

TEST_F(AllocTest, CheckingEntryPointsAnswerFixedResults)
{
    void *block = MemAlloc(1, 64, nullptr, nullptr, nullptr);
    ASSERT_NE(block, nullptr);
    testing::internal::CaptureStderr();
    MemPrintAll();
    MemStatisticByProcedure(nullptr);
    MemStatisticByName(nullptr);
    MemStatisticBySelection(nullptr, nullptr, 1, 2, 3, 4);
    int watch = MemWatchPointSet(block, "n", "w", 1, 2, 3, 4);
    MemWatchPointDelete(watch);
    MemCheckForDelete(block, "place");
    MemEntireTest();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(watch, -1);
    std::string disabled = "MemAlloc: memory-check disabled\n";
    // MemPrintAll has its own wording. Of the seven calls after it four print the common line; the
    // comparison fixes the number and order of lines, not which call wrote which.
    EXPECT_EQ(err, "MemPrintAll: memory check disabled\n" + disabled + disabled + disabled + disabled);

    EXPECT_EQ(MemCheckIfInvalid(block), -1);
    EXPECT_EQ(MemCheckIfInvalidOffset(block, 8), -1);
    EXPECT_EQ(MemCheckIfInvalidAddress(block, block), -1);
    EXPECT_EQ(MemGetMemoryForAddress(block), nullptr);
    int a = 5, b = 5, c = 5, d = 5;
    char t[8] = "t", w[8] = "w", x[8] = "x";
    EXPECT_EQ(MemGetMemoryInformation(block, &a, &b, &c, t, w, x, &d), 0);
    // All four start at 5, so a sum of 20 means they were left untouched.
    EXPECT_EQ(a + b + c + d, 20) << "filled an output";
    EXPECT_EQ(MemPrintInformation(block), 0);

    // Started at 9 because these outputs, unlike those above, must be overwritten with zero.
    int bytes = 9, blocks = 9, serial = 9;
    MemMemoryConsumption(&bytes, &blocks, &serial);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(blocks, 0);
    EXPECT_EQ(serial, 0);
    MemMemoryConsumption(nullptr, nullptr, nullptr);
    MemSetTotalMaximum(10);
    void *stillServed = MemAlloc(1, 64, nullptr, nullptr, nullptr);
    MemSetTotalMaximum(0);
    EXPECT_NE(stillServed, nullptr) << "the total maximum is not consulted";
    MemFree(stillServed, nullptr);
    MemFree(block, nullptr);
}

} // namespace
