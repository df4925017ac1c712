// Two-word 64-bit arithmetic checked against native 64-bit (and 128-bit) arithmetic over random values,
// and the boundary answers: carries, overflow flag, division by zero, percentages and decimal text.
#include "common/ut/vruint64.h"
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t M = 0xFFFFFFFFu; // 2^32 - 1
constexpr uint32_t T = 0x80000000u; // 2^31

// The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// {1, 0} becomes 4294967296, and v64 takes that number apart into the same two words.
uint64_t n64(vrUint64_t v) { return (uint64_t(v.hi) << 32) | v.lo; }
vrUint64_t v64(uint64_t n) { return pkSet64(uint32_t(n >> 32), uint32_t(n)); }

// Random values of every magnitude: a random 64-bit number cut to a random bit width.
struct Values {
    // The fixed seed gives the same sequence on every run, so a failing pair of values comes up
    // again.
    std::mt19937_64 rng{20240611};
    uint64_t next()
    {
        uint64_t n = rng();
        unsigned bits = unsigned(rng() % 65);
        // A shift by 64 is undefined, so the full width skips the mask. Width 3 masks with 7;
        // width 0 masks with 0, which yields the zero operands that reach the division tests' zero
        // branch.
        return bits == 64 ? n : n & ((uint64_t(1) << bits) - 1);
    }
};

// The multiplication as the two-word code does it: shift and add, with the sticky lost-bit mark.
uint64_t shiftAndAdd(uint64_t a, uint64_t b, unsigned short *flag)
{
    uint64_t product = 0;
    // Set once a one bit has been shifted out of a. That alone is no overflow: it counts when a
    // later one bit of b needs the shortened a.
    bool lost = false;
    *flag = 0;
    while (b != 0) {
        if (b & 1) {
            // Tested before this round's shift, since a bit lost below affects later additions and
            // not this one. For 2^63 * 1 the loop ends before the mark is looked at, so the flag
            // stays 0; for 2^63 * 2 the second round finds it set and raises the flag.
            if (lost) *flag = 1;
            product += a;
        }
        if (a >> 63) lost = true;
        a <<= 1;
        b >>= 1;
    }
    return product;
}

TEST(Uint64, WordsAndConstructors)
{
    vrUint64_t v = pkSet64(0x01234567, 0x89ABCDEF);
    EXPECT_EQ(pkGet64Hi(v), 0x01234567u);
    EXPECT_EQ(pkGet64Lo(v), 0x89ABCDEFu);
    EXPECT_EQ(n64(pkMake64(M)), uint64_t(M));
}

TEST(Uint64, AgreesWithNativeArithmetic)
{
    Values r;
    for (int i = 0; i < 20000; ++i) {
        uint64_t a = r.next(), b = r.next();
        uint32_t n = uint32_t(r.next());
        SCOPED_TRACE(testing::Message() << a << ", " << b << ", " << n);
        // Native unsigned arithmetic wraps modulo 2^64, so these four comparisons also hold for
        // sums that overflow and differences below zero.
        ASSERT_EQ(n64(Add64(v64(a), v64(b))), a + b);
        ASSERT_EQ(n64(Sub64(v64(a), v64(b))), a - b);
        ASSERT_EQ(n64(Incr64(v64(a), n)), a + n);
        ASSERT_EQ(n64(Decr64(v64(a), n)), a - n);

        // Starts at a value that is neither 0 nor 1, so Mul64 has to write the flag even when
        // nothing is lost.
        unsigned short flag = 7, expectFlag = 0;
        ASSERT_EQ(n64(Mul64(v64(a), v64(b), &flag)), a * b);
        // The reference loop must get the native product right before its flag is used as the
        // expected one.
        ASSERT_EQ(shiftAndAdd(a, b, &expectFlag), a * b);
        ASSERT_EQ(flag, expectFlag);
        // Checked in one direction: a set flag implies a product of 2^64 or more, but a product
        // that wraps may leave the flag at 0.
        if (flag) { ASSERT_GT((unsigned __int128)a * b >> 64, 0u) << "the flag only reports real overflow"; }
        ASSERT_EQ(n64(Mul64(v64(a), v64(b), nullptr)), a * b);

        // Preset to non-zero words, so a remainder of zero has to be written by Div64.
        vrUint64_t rem{1, 1};
        vrUint64_t q = Div64(v64(a), v64(b), &rem);
        // Zero divisors are kept away from the native division, which is undefined for them; Div64
        // answers zero for both quotient and remainder.
        if (a == 0 || b == 0) {
            ASSERT_EQ(n64(q), 0u);
            ASSERT_EQ(n64(rem), 0u);
        } else {
            ASSERT_EQ(n64(q), a / b);
            ASSERT_EQ(n64(rem), a % b);
        }

        // The quotient must lie below 2^31, otherwise the answer is exactly 0.0. The test of n
        // comes first because it guards a / n.
        if (n != 0 && a != 0 && a / n < T) {
            double expect = double((long double)a / n);
            ASSERT_NEAR(Div64byU32(v64(a), n), expect, std::fabs(expect) * 1e-15);
        } else {
            ASSERT_EQ(Div64byU32(v64(a), n), 0.0);
        }

        uint64_t part = a, whole = b;
        // Ordering the pair keeps the percentage within 0 to 100; parts larger than the whole are
        // left to the Percentages test.
        if (part > whole) std::swap(part, whole);
        if (whole != 0 && part != 0) {
            // The product is formed in 128 bits, because part * 100 can exceed 64.
            uint64_t exact = uint64_t((unsigned __int128)part * 100 / whole);
            uint32_t pc = Percent64(v64(part), v64(whole));
            if (part <= 1048576 || whole <= 1048576) ASSERT_EQ(pc, exact);
            else // both are scaled down first, which may cost one point
                ASSERT_LE(std::llabs((long long)pc - (long long)exact), 1);
        }

        // Room for the 20 digits of 2^64 - 1 and the terminator.
        char text[21];
        ASSERT_EQ(I64toCh(v64(a), text, 10), text);
        ASSERT_EQ(std::string(text), std::to_string(a));
        ASSERT_EQ(n64(ChtoI64(text, 10)), a);
    }
}

TEST(Uint64, DigitsInOtherBases)
{
    Values r;
    for (unsigned short base = 2; base <= 10; ++base) {
        for (int i = 0; i < 500; ++i) {
            uint64_t a = r.next();
            std::string digits;
            uint64_t n = a;
            do {
                // Remainders arrive lowest digit first, hence the insertion at the front: 6 in
                // base 2 gives 0, 1, 1 and the text "110". The do loop makes zero come out as "0"
                // and not as an empty text.
                digits.insert(digits.begin(), char('0' + n % base));
                n /= base;
            } while (n != 0);
            ASSERT_EQ(n64(ChtoI64(digits.c_str(), base)), a) << digits << " base " << base;
        }
    }
}

TEST(Uint64, Boundaries)
{
    struct Case {
        const char *what;
        vrUint64_t got, expect;
    } cases[] = {
        {"Incr64 carries", Incr64({0, M}, 1), {1, 0}},    {"Incr64 wraps", Incr64({M, M}, 2), {0, 1}},
        {"Decr64 borrows", Decr64({1, 0}, 1), {0, M}},    {"Decr64 wraps", Decr64({0, 0}, 1), {M, M}},
        {"Add64 carries", Add64({0, M}, {0, 1}), {1, 0}}, {"Add64 wraps", Add64({M, M}, {0, 1}), {0, 0}},
        {"Sub64 borrows", Sub64({1, 0}, {0, 1}), {0, M}}, {"Sub64 wraps", Sub64({0, 0}, {0, 1}), {M, M}},
    };
    // The words are compared separately, so a failure shows whether the carry or the low half is
    // wrong.
    for (const Case &c : cases) {
        EXPECT_EQ(c.got.hi, c.expect.hi) << c.what;
        EXPECT_EQ(c.got.lo, c.expect.lo) << c.what;
    }
}

TEST(Uint64, MultiplyOverflowFlag)
{
    struct Case {
        vrUint64_t a, b, product;
        unsigned short flag;
    } cases[] = {
        {{0, T}, {0, 2}, {1, 0}, 0},
        {{T, 0}, {0, 2}, {0, 0}, 1},
        {{M, M}, {0, 1}, {M, M}, 0},
        {{M, M}, {0, 0}, {0, 0}, 0},
        {{0, 0}, {M, M}, {0, 0}, 0},
        {{0, 1}, {T, 0}, {T, 0}, 0},
        {{0, 2}, {T, 0}, {0, 0}, 1},
        // 3 * (2^63 - 1): the sum carries out but no shifted bit is lost, so no flag
        {{0x7FFFFFFF, M}, {0, 3}, {0x7FFFFFFF, 0xFFFFFFFD}, 0},
    };
    for (const Case &c : cases) {
        unsigned short flag = 9;
        vrUint64_t p = Mul64(c.a, c.b, &flag);
        EXPECT_EQ(n64(p), n64(c.product)) << n64(c.a) << " * " << n64(c.b);
        EXPECT_EQ(flag, c.flag) << n64(c.a) << " * " << n64(c.b);
    }
}

TEST(Uint64, DivisionCases)
{
    struct Case {
        vrUint64_t a, b, q, r;
    } cases[] = {
        {{0, 7}, {0, 2}, {0, 3}, {0, 1}}, {{1, 0}, {0, 10}, {0, 429496729}, {0, 6}}, {{T, 0}, {T, 0}, {0, 1}, {0, 0}},
        {{0, 3}, {0, 5}, {0, 0}, {0, 3}}, {{M, M}, {M, M}, {0, 1}, {0, 0}},          {{M, M}, {0, 1}, {M, M}, {0, 0}},
        {{M, M}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}},          {{0, 0}, {0, 5}, {0, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        vrUint64_t r{5, 5};
        vrUint64_t q = Div64(c.a, c.b, &r);
        EXPECT_EQ(n64(q), n64(c.q)) << n64(c.a) << " / " << n64(c.b);
        EXPECT_EQ(n64(r), n64(c.r)) << n64(c.a) << " % " << n64(c.b);
    }

    struct DCase {
        vrUint64_t a;
        uint32_t d;
        double expect;
    } dcases[] = {
        {{0, 5}, 2, 2.5},
        {{1, 0}, 1, 0.0}, // a quotient of 2^32 is out of range
        {{0, T}, 1, 0.0}, // so is 2^31
        {{0, T - 1}, 1, 2147483647.0},
        {{0, 0}, 3, 0.0},
        {{0, 9}, 0, 0.0},
        {{1, 0}, 1u << 30, 4.0},
    };
    // Exact comparison is possible because every expected quotient here is representable as a
    // double.
    for (const DCase &c : dcases) EXPECT_EQ(Div64byU32(c.a, c.d), c.expect) << n64(c.a) << " / " << c.d;
}

TEST(Uint64, Percentages)
{
    // Fractions are cut, not rounded (2 of 3 is 66), a whole of zero counts as 100 whatever the
    // part, and a part above the whole goes past 100.
    struct Case {
        vrUint64_t part, whole;
        uint32_t percent;
    } cases[] = {
        {{0, 1}, {0, 3}, 33},
        {{0, 2}, {0, 3}, 66},
        {{0, 3}, {0, 3}, 100},
        {{0, 5}, {0, 0}, 100},
        {{0, 0}, {0, 0}, 100},
        {{0, 0}, {0, 7}, 0},
        {{0, 6}, {0, 3}, 200},
        {{M, M}, {M, M}, 100},
        {{T, 0}, {M, M}, 50}, // both scaled down by 10 bits first, so part * 100 does not wrap
        {{0, 1048577}, {0, 2097154}, 50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Percent64(c.part, c.whole), c.percent) << n64(c.part) << " of " << n64(c.whole);
}

TEST(Uint64, DecimalText)
{
    char out[24];
    struct ToText {
        vrUint64_t v;
        const char *text;
    } toText[] = {
        {{0, 0}, "0"},
        {{0, 10}, "10"},
        {{1, 0}, "4294967296"},
        {{M, M}, "18446744073709551615"},
    };
    for (const ToText &c : toText) {
        // The filler removes the previous text and its terminator, so I64toCh must end the string
        // itself.
        memset(out, 'x', sizeof out);
        EXPECT_EQ(I64toCh(c.v, out, 10), out);
        EXPECT_STREQ(out, c.text);
    }
    memset(out, 'x', sizeof out);
    EXPECT_EQ(I64toCh({0, 255}, out, 16), nullptr);
    EXPECT_EQ(out[0], 'x') << "nothing written for another base";

    // A refused text gives zero, the same answer as the text "0", so the result alone cannot tell
    // them apart. The base sets the limit for digits: "777" in base 8 is 448 + 56 + 7 = 511, while
    // the 8 in "778" refuses the whole text.
    struct FromText {
        const char *text;
        unsigned short base;
        vrUint64_t v;
    } fromText[] = {
        {"", 10, {0, 0}},
        {"12 3", 10, {0, 0}},
        {" 123", 10, {0, 0}},
        {"-5", 10, {0, 0}},
        {"+5", 10, {0, 0}},
        {"12a", 10, {0, 0}},
        {"18446744073709551615", 10, {M, M}},
        {"18446744073709551616", 10, {0, 0}}, // wraps
        {"4294967296", 10, {1, 0}},
        {"0000042", 10, {0, 42}},
        {"777", 8, {0, 511}},
        {"778", 8, {0, 0}},
        {"101", 2, {0, 5}},
        {"102", 2, {0, 0}},
        {"0", 1, {0, 0}},
        {"1", 1, {0, 0}},
        {"5", 0, {0, 0}},
        {"99", 16, {0, 153}},
        {"1f", 16, {0, 0}}, // only decimal digits exist
    };
    for (const FromText &c : fromText) {
        vrUint64_t v = ChtoI64(c.text, c.base);
        EXPECT_EQ(n64(v), n64(c.v)) << '"' << c.text << "\" base " << c.base;
    }
    EXPECT_EQ(n64(ChtoI64(nullptr, 10)), 0u);
}

TEST(Uint64, WideValues)
{
    vrUint160_t k = Set160(1, 2, 3, 4, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(k.word[i], uint32_t(i + 1));
    // A single value goes into the last word, with the four before it cleared.
    vrUint160_t m = Make160(M);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.word[i], 0u);
    EXPECT_EQ(m.word[4], M);
}

} // namespace
