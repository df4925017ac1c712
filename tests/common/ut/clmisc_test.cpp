// The shared helpers: case-insensitive and length-aware comparisons, decimal text, signal installation.
#include "common/ut/clmisc.h"
#include "common/nls/nlsopt.h"
#include "common/nls/nlsstr.h"
#include "common/nls/nlstest.h"
#include "common/ut/dates.h"
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {

int sign(int n) { return (n > 0) - (n < 0); }

TEST(ClientMisc, CaseInsensitiveCompare)
{
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"Abc", "aBC", 0},  {"", "", 0},   {"ab", "abc", -1}, {"abc", "ab", 1},
        {"abc", "ABD", -1}, {"b", "A", 1}, {"a_", "A^", 1}, // '_' is above '^'; upper-casing the letters alone
    };
    for (const Case &c : cases) EXPECT_EQ(sign(stricmp(c.a, c.b)), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(stricmp("ab", "abc"), -'C');
}

TEST(ClientMisc, UnsignedToText)
{
    char buf[16];
    EXPECT_EQ(ul2a(buf, 0), buf);
    EXPECT_STREQ(buf, "0");
    EXPECT_STREQ(ul2a(buf, 4294967295u), "4294967295");
}

TEST(ClientMisc, LengthAwareCompare)
{
    EXPECT_EQ(clmMemCmpN("abc", 3, "abc", 3), 0);
    EXPECT_EQ(clmMemCmpN("abc", 3, "abcd", 4), 1);
    EXPECT_EQ(clmMemCmpN("abcd", 4, "abc", 3), 1);
    EXPECT_EQ(clmMemCmpN("", 0, "x", 0), 0);
    EXPECT_LT(clmMemCmpN("abc", 3, "abd", 3), 0);
    EXPECT_GT(clmMemCmpN("a\x80", 2, "a\x01", 2), 0) << "bytes compare unsigned";
}

volatile sig_atomic_t gotSignal = 0;
void onSignal(int sig) { gotSignal = sig; }

TEST(ClientMisc, InstallsSignalHandler)
{
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &old), 0);
    ASSERT_EQ(install_sig_handler(SIGUSR1, onSignal), 0);

    struct sigaction now;
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, onSignal);
    EXPECT_TRUE(now.sa_flags & SA_NOCLDSTOP);
    EXPECT_FALSE(now.sa_flags & SA_RESETHAND);
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&now.sa_mask, s) == 1) ADD_FAILURE() << "signal " << s << " is masked";

    raise(SIGUSR1);
    EXPECT_EQ(gotSignal, SIGUSR1);
    EXPECT_EQ(install_sig_handler(-1, onSignal), -1);
    sigaction(SIGUSR1, &old, nullptr);
}

} // namespace

namespace {

// Number texts take the separators of the number format in force; every test starts from format 1 (',' '.').
class NumberText : public testing::Test {
protected:
    void SetUp() override { nlsSetNumberSeparators(&nls, 1); }
    void TearDown() override { nlsSetNumberSeparators(&nls, 1); }
};

TEST_F(NumberText, RightAlignedWithSeparators)
{
    struct Case {
        uint64_t value;
        uint32_t size, decimals;
        const char *field; // the whole field, or null for no result
    } cases[] = {
        {1234567, 12, 0, "  1,234,567"},
        {1234567, 12, 2, "  12,345.67"},
        {0, 4, 0, "  0"},
        {0, 6, 2, " 0.00"},
        {5, 6, 2, " 0.05"},
        {999, 4, 0, "999"},
        {1000, 6, 0, "1,000"},
        {1234567, 10, 0, "1,234,567"}, // exactly fills the field
        {1234567, 9, 0, nullptr},
        {1234567, 8, 0, nullptr},
        {5, 1, 0, nullptr},
        {5, 0, 0, nullptr},
        {4294967295u, 14, 3, "4,294,967.295"},
        {123456, 8, 6, nullptr}, // room for the decimals but not the whole part
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " size " << c.size << " decimals " << c.decimals);
        char buf[40];
        memset(buf, '#', sizeof buf);
        char *got = itoca(uint32_t(c.value), buf, int32_t(c.size), c.decimals);
        if (c.field == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(buf, c.field);
            EXPECT_EQ(got, buf + strspn(buf, " ")) << "points at the first digit";
        }
        for (size_t i = c.size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << "written past the field at " << i;

        memset(buf, '#', sizeof buf);
        char *got64 = i64toca(pkSet64(uint32_t(c.value >> 32), uint32_t(c.value)), buf, c.size, c.decimals);
        if (c.field == nullptr) EXPECT_EQ(got64, nullptr);
        else EXPECT_STREQ(buf, c.field);
        for (size_t i = c.size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << "written past the field at " << i;
    }
    EXPECT_EQ(itoca(5, nullptr, 10, 0), nullptr);
    EXPECT_EQ(itoca(5, (char *)"x", -3, 0), nullptr);
}

TEST_F(NumberText, SixtyFourBitValues)
{
    char buf[40];
    EXPECT_STREQ(i64toca({0xFFFFFFFF, 0xFFFFFFFF}, buf, 30, 2), "184,467,440,737,095,516.15");
    EXPECT_STREQ(i64toca({1, 0}, buf, 14, 0), "4,294,967,296");

    struct Case {
        vrUint64_t value;
        uint32_t size;
        const char *text;
    } cases[] = {
        {{0, 1234567}, 10, "1,234,567"},
        {{0, 1234567}, 8, nullptr},
        {{0, 1234567}, 9, nullptr}, // the digits fit, the separators do not
        {{0, 0}, 2, "0"},
        {{0, 0}, 1, nullptr},
        {{0, 123}, 4, "123"},
        {{0, 1234}, 6, "1,234"},
        {{0xFFFFFFFF, 0xFFFFFFFF}, 27, "18,446,744,073,709,551,615"},
        {{0xFFFFFFFF, 0xFFFFFFFF}, 26, nullptr},
    };
    for (const Case &c : cases) {
        memset(buf, '#', sizeof buf);
        char *got = itoca64(c.value, buf, c.size);
        if (c.text == nullptr) {
            EXPECT_EQ(got, nullptr) << c.size;
            EXPECT_EQ(buf[0], '#') << "a text that does not fit leaves the buffer alone";
        } else {
            EXPECT_EQ(got, buf);
            EXPECT_STREQ(buf, c.text);
        }
    }
}

TEST_F(NumberText, OtherNumberFormats)
{
    char buf[20];
    struct Case {
        int format;
        const char *decimals, *plain;
    } cases[] = {
        {1, "12,345.67", "1,234,567"}, {2, "12,345,67", "1,234,567"}, {3, "12 345,67", "1 234 567"},
        {4, "12 345.67", "1 234 567"}, {5, "12.345,67", "1.234.567"}, {6, "12'345,67", "1'234'567"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(nlsSetNumberSeparators(&nls, c.format), 0);
        EXPECT_STREQ(itoca(1234567, buf, 10, 2), c.decimals) << c.format;
        EXPECT_STREQ(itoca64({0, 1234567}, buf, sizeof buf), c.plain) << c.format;
    }
}

TEST(ClientMisc, WildCards)
{
    struct Case {
        const char *name;
        int32_t length;
        int any;
    } cases[] = {
        {"abc*", 3, 0}, {"abc*", 4, 1}, {"a?c", 3, 1}, {"*", 0, 0}, {"*", -1, 0}, {"abc", 3, 0}, {"[a]", 3, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(clmAnyWildCards(c.name, c.length), c.any) << c.name << " " << c.length;
    EXPECT_EQ(clmAnyWildCards(nullptr, 5), 0);
}

} // namespace

namespace {

class ArchiveDescription : public nlstest::MessageTest {};

// The shipped message source, compiled and opened, so the description is the one users see.
TEST_F(ArchiveDescription, MessageWithTodaysDate)
{
    std::string source = nlstest::readFile(std::string(VRK_SOURCE_DIR) + "/common/nls/messages.txt");
    ASSERT_FALSE(source.empty());
    nlstest::writeFile(path("messages.txt"), source);
    std::string errors;
    ASSERT_EQ(nlstest::compile(path("messages.txt"), path("vrcameng.txt"), &errors), 0) << errors;
    ASSERT_EQ(nlinit(path("vrcameng.txt").c_str(), 10, nullptr), 0);

    for (int format : {1, 3}) {
        nlsOptSetDateFormat(format);
        setDateFmt(&nls);
        auto expected = [] {
            nfDate today;
            dateLocal(&today);
            char date[32];
            dateFmt(&today, date, nullptr);
            return "Archive Date: " + std::string(date);
        };
        std::string before = expected();
        char buffer[256];
        memset(buffer, '#', sizeof buffer);
        int rc = GenDefaultArchDescription(buffer);
        std::string after = expected(); // the day may change in between
        EXPECT_TRUE(buffer == before || buffer == after) << buffer;
        EXPECT_EQ(rc, int(strlen(buffer)));
        EXPECT_NE(strchr(buffer, format == 1 ? '/' : '-'), nullptr) << buffer;
    }
}

TEST_F(ArchiveDescription, LongTranslationIsCutAtTheDescriptionSize)
{
    openRepository("11174 Z " + std::string(300, 'x') + " %s\n");
    char buffer[300];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GenDefaultArchDescription(buffer), 255);
    EXPECT_EQ(std::string(buffer), std::string(255, 'x'));
    for (size_t i = 256; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << i;
}

} // namespace
