// Tests of the single-byte string routines of this platform: null and empty texts, case-blind comparison and
// character stepping at the ends of a text.
#include "common/unx/psstr.h"
#include "common/mem/vrkmem.h"
#include <gtest/gtest.h>
#include <cstring>

TEST(PsStr, FindCharacterRefusesNullAndEmptyTexts)
{
    const char *text = "a/b/c";
    EXPECT_EQ(psSBCSStrChr(text, '/'), text + 1);
    EXPECT_EQ(psSBCSStrrChr(text, '/'), text + 3);
    EXPECT_EQ(psSBCSStrChr(text, 0), text + 5); // the terminator of a nonempty text is found
    EXPECT_EQ(psSBCSStrChr("", 0), nullptr);
    EXPECT_EQ(psSBCSStrrChr("", 0), nullptr);
    EXPECT_EQ(psSBCSStrChr(nullptr, 'a'), nullptr);
    EXPECT_EQ(psSBCSStrrChr(nullptr, 'a'), nullptr);
    EXPECT_EQ(psSBCSStrChr(text, 'x'), nullptr);
}

TEST(PsStr, CaseBlindCompare)
{
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] =
        {
            {"abc", "ABD", -1}, {"Abc", "aBC", 0}, {"abd", "ABC", 1},     {"ab", "abc", -1},
            {"abc", "ab", 1},   {"", "", 0},       {nullptr, nullptr, 0}, {nullptr, "", -1},
            {"", nullptr, 1},   {"\xE9", "a", 1}, // bytes above 127 compare as unsigned values
        };
    for (const Case &c : cases) {
        int r = psSBCSStriCmp(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
    }
    // The result is the difference of the upper-case values.
    EXPECT_EQ(psSBCSStriCmp("abc", "ABD"), 'C' - 'D');
}

TEST(PsStr, CaseChangesInPlace)
{
    char text[] = "Mixed Case 123 \xE9";
    EXPECT_EQ(psSBCSStrUpper(text), text);
    EXPECT_STREQ(text, "MIXED CASE 123 \xE9");
    psSBCSStrLower(text);
    EXPECT_STREQ(text, "mixed case 123 \xE9");
    char empty[] = "";
    EXPECT_EQ(psSBCSStrUpper(empty), empty);
    EXPECT_EQ(psSBCSStrUpper(nullptr), nullptr);
    EXPECT_EQ(psSBCSStrLower(nullptr), nullptr);
}

TEST(PsStr, CharacterStepping)
{
    const char *text = "ab";
    EXPECT_EQ(psSBCSCharAdv(text), text + 1);
    EXPECT_EQ(psSBCSCharAdv(text + 2), text + 2); // stays at the terminating zero
    EXPECT_EQ(psSBCSCharAdv(nullptr), nullptr);
    EXPECT_EQ(psSBCSCharBack(text, text + 2), text + 1);
    EXPECT_EQ(psSBCSCharBack(text, text), text);
    EXPECT_EQ(psSBCSCharBack(nullptr, text), nullptr);
    EXPECT_EQ(psSBCSCharBack(text, nullptr), nullptr);
    EXPECT_EQ(psSBCSCharSize(text), 1);
}

TEST(PsStr, DuplicateAndEmptyTest)
{
    char *copy = psSBCSStrDup("node");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "node");
    vrkFree(copy, __FILE__, __LINE__);
    EXPECT_EQ(psSBCSStrDup(nullptr), nullptr);
    EXPECT_EQ(psSBCSStrIsEmpty(nullptr), 1);
    EXPECT_EQ(psSBCSStrIsEmpty(""), 1);
    EXPECT_EQ(psSBCSStrIsEmpty(" "), 0);
}

TEST(PsStr, CharacterClassesUseTheLowEightBits)
{
    const char space = ' ', tab = '\t', letter = 'x';
    EXPECT_NE(psSBCSIsSpace(&space), 0);
    EXPECT_NE(psSBCSIsSpace(&tab), 0);
    EXPECT_EQ(psSBCSIsSpace(&letter), 0);
    EXPECT_EQ(psSBCSIsSpace(nullptr), 0);
    EXPECT_NE(psSBCSIsAlpha('q'), 0);
    EXPECT_NE(psSBCSIsAlpha(0x100 + 'q'), 0);
    EXPECT_EQ(psSBCSIsAlpha('1'), 0);
    EXPECT_NE(psSBCSIsLower('q'), 0);
    EXPECT_EQ(psSBCSIsLower('Q'), 0);
    EXPECT_NE(psSBCSIsUpper('Q'), 0);
    EXPECT_EQ(psSBCSToUpper('q'), 'Q');
    EXPECT_EQ(psSBCSToLower('Q'), 'q');
    EXPECT_EQ(psSBCSToUpper('7'), '7');
    EXPECT_EQ(psSBCSIsAlpha(static_cast<char>(0xE9)), 0); // a negative char is no crash
}

TEST(PsStr, PlatformHooks)
{
    EXPECT_EQ(psEnvInit(), 1);
    EXPECT_EQ(psNlsInit(), 0);
    EXPECT_EQ(psNlsTerm(), 0);
    unsigned char out[8];
    size_t n = 0;
    EXPECT_EQ(psLocalToUcs(437, reinterpret_cast<const unsigned char *>("a"), 1, out, sizeof out, &n), -1);
    EXPECT_EQ(psUcsToLocal(437, out, 2, out, sizeof out, &n), -1);
    char text[] = "unchanged \x84";
    psOEMToAnsi(text);
    EXPECT_STREQ(text, "unchanged \x84");
}
