// Number, size, rate and elapsed-time texts with the separators of the number and time formats in force.
#include "common/ut/numfmt.h"
#include "common/nls/nlsopt.h"
#include "common/nls/nlsstr.h"
#include "common/ut/timers.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024, TB = GB * 1024, PB = TB * 1024;
// Splits n into the high and the low word, high first, since pkSet64 takes two 32-bit halves. One
// TB (2^40) becomes high 256, low 0.
vrUint64_t v64(uint64_t n) { return pkSet64(uint32_t(n >> 32), uint32_t(n)); }

// The separators in nls and the time format are shared by the whole test program. They are put
// back both before and after a test, so a test that picks format 5 or 3 leaves nothing behind,
// even when an assertion ends it early.
class NumFmt : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        nlsSetNumberSeparators(&nls, 1);
        // The time format takes two steps in this order: the option gets the number, then
        // setTimeFmt, which is handed no number itself, brings nls in line. TimeOfDate repeats the
        // same pair.
        nlsOptSetTimeFormat(1);
        setTimeFmt(&nls);
    }
};

// One call and its outcome. The size counts the terminating zero, so size 17 means a column of 16
// characters, and "0.005" needs size 6.
struct FieldCase {
    const char *digits;
    unsigned size, decimals;
    const char *field; // whole field; null when the call gives null
    int code;          // the first byte then
};

// Runs one case in a larger buffer and checks that nothing past the field is written.
void checkField(const FieldCase &c, char *(*format)(const FieldCase &, char *))
{
    SCOPED_TRACE(testing::Message() << (c.digits ? c.digits : "(null)") << " size " << c.size << " decimals "
                                    << c.decimals);
    // Larger than 255, the biggest size a uint8_t can carry, so even that case leaves 45 guard
    // bytes behind the field.
    char buf[300];
    memset(buf, '#', sizeof buf);
    char *got = format(c, buf);
    if (c.field == nullptr) {
        EXPECT_EQ(got, nullptr);
        // A refused call leaves its reason in the first byte. With size 0 there is no such byte,
        // and the guard loop below then starts at index 0 and demands a wholly untouched buffer.
        if (c.size > 0) { EXPECT_EQ(buf[0], char(c.code)); }
    } else {
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(buf, c.field);
        // The result points at the first character after the padding. For empty digits in size 3
        // the field is two blanks, so the result is the terminating zero at buf + 2.
        EXPECT_EQ(got, buf + strspn(buf, " "));
    }
    for (size_t i = c.size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << "written past the field at " << i;
}

// Fits numStrFormat to the signature checkField calls. The casts lose nothing because the sizes in
// the table stop at 255.
char *viaDigits(const FieldCase &c, char *buf)
{
    return numStrFormat(c.digits, buf, uint8_t(c.size), uint8_t(c.decimals));
}

TEST_F(NumFmt, DigitStrings)
{
    // Must stay alive as long as the table, which keeps the pointer from c_str(). At 35 digits it
    // is one longer than the 34 that ThirtyFourDigitsFit shows to be accepted.
    const std::string digits35(35, '1');
    // The decimals count digits taken from the right: "1234567" with 2 gives 12,345.67, and "5"
    // with 3 is filled with zeros to 0.005. Separators and sign need room too: "12345" takes 6
    // characters plus the zero, so size 7 works and size 6 gives code 16. The codes for bad
    // arguments add up: 1 for null digits, 2 for too many digits, 4 for a size of 1, hence 5 for
    // null digits in size 1 and 6 for 35 digits in size 1.
    const FieldCase cases[] = {
        {"1234567", 17, 0, "       1,234,567", 0},
        {"1234567", 17, 2, "       12,345.67", 0},
        {"5", 17, 2, "            0.05", 0},
        {"5", 6, 3, "0.005", 0},
        {"5", 5, 3, nullptr, 16},
        {"-123456", 10, 0, " -123,456", 0},
        {"-123", 5, 0, "-123", 0},
        {"-1234", 7, 0, "-1,234", 0},
        {"-5", 7, 2, " -0.05", 0},
        {"0", 2, 0, "0", 0},
        {"", 3, 0, "  ", 0},
        {"12345", 7, 0, "12,345", 0},
        {"12345", 4, 0, nullptr, 16},
        {"12345", 6, 0, nullptr, 16},
        {"-123", 4, 0, nullptr, 16}, // no room for the sign
        {"1", 2, 2, nullptr, 16},
        {digits35.c_str(), 255, 0, nullptr, 2},
        {nullptr, 10, 0, nullptr, 1},
        {"5", 1, 0, nullptr, 4},
        {nullptr, 1, 0, nullptr, 5},
        {digits35.c_str(), 1, 0, nullptr, 6},
        {"5", 0, 0, nullptr, 0}, // no byte for the code
    };
    for (const FieldCase &c : cases) checkField(c, viaDigits);
    EXPECT_EQ(numStrFormat("5", nullptr, 10, 0), nullptr);
}

TEST_F(NumFmt, ThirtyFourDigitsFit)
{
    // 34 ones grouped: 34 digits and 11 separators, right-aligned in 254 characters.
    char buf[255];
    const std::string digits(34, '1');
    char *got = numStrFormat(digits.c_str(), buf, 255, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, buf + 254 - 45);
    // 34 is 11 groups of three and one digit over, so the text starts with a single digit and
    // holds 11 separators.
    EXPECT_STREQ(got, "1,111,111,111,111,111,111,111,111,111,111,111");
}

TEST_F(NumFmt, ThirtyTwoBitFrontEnds)
{
    char buf[40];
    struct Case {
        // 64 bits wide so that one column can hold both INT32_MIN and 4294967295; the cast at the
        // call narrows it to the type of the chosen front end.
        int64_t value; // signed cases below 0 or marked
        bool isSigned;
        unsigned size, decimals;
        const char *field;
    } cases[] = {
        {1234567, false, 17, 0, "       1,234,567"},
        {1234567, false, 17, 2, "       12,345.67"},
        {5, false, 17, 2, "            0.05"},
        {4294967295, false, 17, 2, "   42,949,672.95"},
        {0, false, 2, 0, "0"},
        {-123456, true, 17, 0, "        -123,456"},
        {-123, true, 17, 0, "            -123"},
        {INT32_MIN, true, 17, 0, "  -2,147,483,648"},
        {INT32_MAX, true, 14, 0, "2,147,483,647"},
        {12345, false, 4, 0, nullptr},
        {12345, true, 4, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " size " << c.size << " decimals " << c.decimals);
        // Refilled for each case, so text left by the case before cannot satisfy the comparison.
        memset(buf, '#', sizeof buf);
        char *got = c.isSigned ? numFormatInt32ToString(int32_t(c.value), buf, uint8_t(c.size), uint8_t(c.decimals))
                               : numFormatUint32ToString(uint32_t(c.value), buf, uint8_t(c.size), uint8_t(c.decimals));
        if (c.field == nullptr) {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(buf[0], 16);
        } else {
            EXPECT_STREQ(buf, c.field);
            EXPECT_EQ(got, buf + strspn(buf, " "));
        }
    }
    // Here the front ends differ from numStrFormat: for size 1 that one writes code 4 into the
    // buffer, while these return null and leave the first byte as it was.
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(numFormatUint32ToString(5, buf, 1, 0), nullptr);
    EXPECT_EQ(numFormatInt32ToString(5, buf, 0, 0), nullptr);
    EXPECT_EQ(buf[0], '#') << "the front ends refuse a small field before formatting";
    EXPECT_EQ(numFormatInt32ToString(5, nullptr, 10, 0), nullptr);

    // Format 5 groups with a dot and sets off decimals with a comma. TearDown restores format 1,
    // so no reset is needed here.
    nlsSetNumberSeparators(&nls, 5);
    EXPECT_STREQ(numFormatInt32ToString(-1234567, buf, 17, 2), "-12.345,67");
}

TEST_F(NumFmt, SixtyFourBitText)
{
    char buf[40];
    // The braces give the high word first. The text has 9 characters, so size 10 just holds it and
    // size 9 is refused. The largest value has 20 digits and 6 separators, 26 characters, hence
    // size 27.
    EXPECT_STREQ(numFormatUint64ToString({0, 1234567}, buf, 10), "1,234,567");
    EXPECT_EQ(numFormatUint64ToString({0, 1234567}, buf, 9), nullptr);
    EXPECT_STREQ(numFormatUint64ToString({0xFFFFFFFF, 0xFFFFFFFF}, buf, 27), "18,446,744,073,709,551,615");
    EXPECT_EQ(numFormatUint64ToString({0, 1}, nullptr, 10), nullptr);
    nlsSetNumberSeparators(&nls, 3);
    // High word 1 and low word 0 make 2^32, and format 3 groups with blanks. The returned pointer
    // is compared, so padding in front of the text plays no part.
    EXPECT_STREQ(numFormatUint64ToString({1, 0}, buf, 20), "4 294 967 296");
}

TEST_F(NumFmt, TimeOfDate)
{
    // The year is held as two bytes, high byte first: 0x07D0 is 2000. Month, day, hour, minute and
    // second follow. Single digits such as 9, 5 and 3 show the zero padding in the text.
    nfDate d = {{0x07, 0xD0}, 2, 29, 9, 5, 3};
    char out[16];
    EXPECT_EQ(numFormatNfTimeToString(&d, out), out);
    EXPECT_STREQ(out, "09:05:03");
    nlsOptSetTimeFormat(3);
    setTimeFmt(&nls);
    // The date part is zero on purpose: only the time of day reaches the text.
    d = {{0, 0}, 0, 0, 23, 59, 0};
    EXPECT_STREQ(numFormatNfTimeToString(&d, out), "23.59.00");
}

// The width covers the number alone, and a unit letter or a blank follows it, so 1023 in width 6
// yields seven characters. The unit is settled before rounding: 1048575 bytes are 1023.999 K and
// print as 1024.0K, not 1.0M. The return value is the length of the whole text.
TEST_F(NumFmt, ShortSizes)
{
    struct Case {
        uint32_t bytes;
        unsigned width;
        const char *text;
    } cases[] = {
        {0, 0, "0 "},
        {1023, 6, "  1023 "},
        {1024, 0, "1.0K"},
        {1536, 6, "   1.5K"},
        {1075, 4, " 1.0K"}, // 1.0498 rounds down
        {1076, 4, " 1.1K"}, // 1.0508 rounds up
        {1048575, 0, "1024.0K"},
        {1048576, 5, "  1.0M"},
        {3 * 1073741824u, 0, "3.0G"},
        {4294967295u, 0, "4.0G"},
    };
    for (const Case &c : cases) {
        char out[32];
        int n = numFormatUint32ToMegKB(c.bytes, out, uint8_t(c.width));
        EXPECT_STREQ(out, c.text) << c.bytes;
        EXPECT_EQ(n, int(strlen(c.text))) << c.bytes;
    }
}

// Unlike the short sizes, these are cut and not rounded: 1048575 bytes are 1023.999 KB and print
// as 1,023.99 KB. From a terabyte upwards the hundredths are always 00, so 1.5 TB reads 1.00 TB.
TEST_F(NumFmt, SizesWithUnits)
{
    struct Case {
        uint64_t bytes;
        const char *text;
    } cases[] = {
        {0, "0"},
        {1023, "1,023"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1,023.99 KB"},
        {MB, "1.00 MB"},
        {GB - 1, "1,023.99 MB"},
        {GB, "1.00 GB"},
        {GB + GB / 2, "1.50 GB"},
        {TB - 1, "1,023.99 GB"},
        {TB, "1.00 TB"},
        {TB + TB / 2, "1.00 TB"}, // whole terabytes
        {PB - 1, "1,023.00 TB"},
        {PB + PB / 2, "1.00 PB"},
        {UINT64_MAX, "16,383.00 PB"},
    };
    for (const Case &c : cases) {
        char out[64];
        char *got = numFormatUint64ToMegKB(v64(c.bytes), out, 0);
        EXPECT_STREQ(got, c.text) << c.bytes;
        EXPECT_EQ(got, out) << c.bytes;

        // In a wider column the text is right-aligned and the result skips the blanks.
        got = numFormatUint64ToMegKB(v64(c.bytes), out, 12);
        EXPECT_STREQ(got, c.text) << c.bytes;
        // The width applies to the number without its unit. For "1.00 KB" the number has 4
        // characters and the result lies 8 past the start of the buffer. A text without a unit has
        // no blank, find gives npos, and substr then keeps the whole text.
        std::string number = std::string(c.text).substr(0, std::string(c.text).find(' '));
        EXPECT_EQ(size_t(got - out), number.size() < 12 ? 12 - number.size() : 0) << c.bytes;
    }
    EXPECT_EQ(numFormatUint64ToMegKB({0, 1}, nullptr, 8), nullptr);
    // Format 2 uses the comma for both groups and decimals, so the two commas in 1,023,99 have
    // different roles.
    nlsSetNumberSeparators(&nls, 2);
    char out[64];
    EXPECT_STREQ(numFormatUint64ToMegKB(v64(1048575), out, 0), "1,023,99 KB");
}

TEST_F(NumFmt, TransferRates)
{
    // The rate is in units of 1024 bytes per second with the time in microseconds: 1 MB is 1024
    // KB, over 2 seconds 512. No elapsed time gives 0 instead of a division by zero.
    EXPECT_EQ(numCalcOnlyXferRate(v64(MB), 2000000.0), 512.0);
    EXPECT_EQ(numCalcOnlyXferRate(v64(MB), 0.0), 0.0);
    EXPECT_EQ(numCalcOnlyXferRate(v64(0), 5.0), 0.0);

    struct Case {
        uint64_t bytes;
        double micros;
        const char *text;
    } cases[] = {
        {MB, 2000000.0, "512.00"},
        {MB, 0.0, "0.00"},
        {0, 1000.0, "0.00"},
        {1024, 1000.0, "1,000.00"},
        {1000, 3000000.0, "0.32"},                       // 0.3255 truncated
        {MB, -5.0, "0.00"},                              // a time that ran backwards gives no rate
        {UINT64_MAX, 1.0, "184,467,440,737,095,516.15"}, // past 64 bits: the largest count
        {4 * TB, 1000000.0, "4,294,967,296.00"},         // above 2^31 hundredths
    };
    for (const Case &c : cases) {
        char out[80];
        memset(out, '#', sizeof out);
        // The result must be the start of the buffer, so a rate is never padded. The value is
        // counted in hundredths, cut and then grouped: 1000 bytes in 3 seconds are 0.3255, hence
        // 0.32.
        EXPECT_EQ(numCalcXferRate(v64(c.bytes), c.micros, out), out);
        EXPECT_STREQ(out, c.text) << c.bytes << " in " << c.micros;
    }
}

TEST_F(NumFmt, ElapsedTime)
{
    // The odd fractions leave slack for the clock running on between the two readings: 3725.5
    // seconds still read 1:02:05 if less than half a second passes. The hour is kept modulo 256,
    // so 300 becomes 44. A start 10 seconds ahead gives 86400 - 10 = 86390 seconds, or 23:59:50.
    struct Case {
        long long micros; // how long before now the start lies; negative: after now
        int h, m, s;
    } cases[] = {
        {3725500000LL, 1, 2, 5},
        {200000LL, 0, 0, 0},
        {1080000500000LL, 44, 0, 0}, // 300 hours in the one-byte hour
        // a start later in the day than now counts as yesterday's
        {-10000000LL, 23, 59, 50},
    };
    for (const Case &c : cases) {
        struct timeval t0, start, now = {0, 0};
        ASSERT_EQ(GetTod(&t0), 0);
        // Worked out in microseconds in one number, so the subtraction needs no borrow between
        // seconds and microseconds; the division and remainder below split it again.
        long long at = (long long)t0.tv_sec * 1000000 + t0.tv_usec - c.micros;
        start.tv_sec = at / 1000000;
        start.tv_usec = at % 1000000;
        // The 99s cannot be mistaken for a result, so they show that hour, minute and second are
        // overwritten, while the date must come back as it was set here.
        nfDate d = {{0x07, 0xD0}, 6, 30, 99, 99, 99};
        numCalcElapsedTime(&d, &now, &start);
        EXPECT_GE(now.tv_sec, t0.tv_sec) << "now holds the time of day";
        EXPECT_EQ(d.hour, c.h) << c.micros;
        EXPECT_EQ(d.min, c.m) << c.micros;
        EXPECT_EQ(d.sec, c.s) << c.micros;
        EXPECT_EQ(d.year[0], 0x07);
        EXPECT_EQ(d.year[1], 0xD0);
        EXPECT_EQ(d.mon, 6);
        EXPECT_EQ(d.day, 30);
    }
}

TEST(NumFmtUnits, Constants)
{
    EXPECT_EQ(kilobyte, 1024u);
    EXPECT_EQ(megabyte, 1048576u);
    EXPECT_EQ(gigabyte, 1073741824u);
}

} // namespace
