// Name and path strings: the encoded-pattern match against a table and against every split tried one by
// one, multibyte characters, path shortening for display, trailing blanks, the file-system comparisons, the
// root case of a file-space text and the two-byte UCS conversions.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "common/ba/pathstr.h"
#include "common/nls/nlsstr.h"

namespace {

// "*" and "?" written as the server's bytes.
std::string enc(std::string p)
{
    for (char &c : p) {
        if (c == '*') c = ENC_ANY_STRING;
        else if (c == '?') c = ENC_ONE_CHAR;
    }
    return p;
}

int match(const std::string &s, const std::string &pattern)
{
    std::string p = enc(pattern);
    return Match(s.data(), static_cast<int>(s.size()), p.data(), static_cast<int>(p.size()));
}

TEST(Match, Cases)
{
    struct Case {
        const char *string, *pattern;
        int result;
    } cases[] = {
        {"", "*", 1},
        {"anything", "*", 1},
        {"", "**", 1},
        {"abc", "**", 1},
        {"", "", 1},
        {"a", "", 0},
        {"", "?", 0},
        {"a", "?", 1},
        {"ab", "?", 0},
        {"ab", "a*b", 1},
        {"axxb", "a*b", 1},
        {"abx", "a*b", 0},
        {"abab", "*ab", 1},
        {"aba", "*ab", 0},
        {"abcbd", "a*b?", 1},
        {"a", "a*", 1},
        {"A", "a", 0},
        {"/home/u/f.c", "/home/*.c", 1},
        {"/home/u/f.h", "/home/*.c", 0},
        {"ab", "a**b", 1},
        {"b", "*?", 1},
        {"", "*?", 0},
        {"abc", "?*?", 1},
        {"mississippi", "*sip*", 1},
        {"mississippi", "*ss*ss*ss*", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(match(c.string, c.pattern), c.result) << c.string << " ~ " << c.pattern;
    // Lengths, not zeros, bound both texts.
    EXPECT_EQ(Match("abZZ", 2, "ab", 2), 1);
    EXPECT_EQ(Match("ab", 2, "abc", 2), 1);
    EXPECT_EQ(Match(nullptr, 0, "\x18", 1), 1);
}

// Every split of the string among the pattern's runs of any-string bytes, tried one by one.
bool reference(const char *s, size_t sl, const char *p, size_t pl)
{
    if (pl == 0) return sl == 0;
    if (*p == ENC_ANY_STRING) {
        for (size_t k = 0; k <= sl; ++k)
            if (reference(s + k, sl - k, p + 1, pl - 1)) return true;
        return false;
    }
    if (sl == 0) return false;
    if (*p != ENC_ONE_CHAR && *p != *s) return false;
    return reference(s + 1, sl - 1, p + 1, pl - 1);
}

void allTexts(const std::string &alphabet, size_t maxLen, std::vector<std::string> &out)
{
    out.push_back("");
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i].size() < maxLen)
            for (char c : alphabet) out.push_back(out[i] + c);
}

TEST(Match, AgreesWithTryingEverySplit)
{
    std::vector<std::string> strings, patterns;
    allTexts("ab", 7, strings);
    allTexts("ab*?", 5, patterns);
    for (const auto &p : patterns) {
        std::string e = enc(p);
        for (const auto &s : strings)
            ASSERT_EQ(Match(s.data(), static_cast<int>(s.size()), e.data(), static_cast<int>(e.size())),
                      reference(s.data(), s.size(), e.data(), e.size()) ? 1 : 0)
                << s << " ~ " << p;
    }
}

TEST(Match, ManyRunsStayQuick)
{
    std::string s(4000, 'a');
    std::string p;
    for (int i = 0; i < 40; ++i) p += "*a";
    p += "*b";
    EXPECT_EQ(match(s, p), 0);
    EXPECT_EQ(match(s + "b", p), 1);
}

// A character set in which a byte of 0x80 and above leads a two-byte character.
int twoByteLead(const char *p) { return (static_cast<unsigned char>(*p) & 0x80) ? 2 : 1; }

class TwoByteText : public ::testing::Test {
protected:
    int (*saved)(const char *) = nullptr;
    void SetUp() override
    {
        saved = nls.CharSize;
        nls.CharSize = twoByteLead;
    }
    void TearDown() override { nls.CharSize = saved; }
};

TEST_F(TwoByteText, MatchStepsByCharacter)
{
    const std::string k = "\x88\x41"; // one two-byte character whose second byte is "A"
    EXPECT_EQ(match(k, "?"), 1);
    EXPECT_EQ(match("x" + k + "y", "x?y"), 1);
    EXPECT_EQ(match(k, "??"), 0);
    // The any-string run never stops inside a character: "A" alone does not follow it.
    EXPECT_EQ(match(k, "*A"), 0);
    EXPECT_EQ(match("b" + k + "A", "*A"), 1);
    EXPECT_EQ(match(k + "c", "*" + k + "c"), 1);
    // A character cut off by the string's length compares as far as it goes.
    EXPECT_EQ(Match("\x88", 1, "\x19", 1), 1);
}

TEST(CompressPath, Cases)
{
    struct Case {
        const char *path;
        uint16_t max;
        const char *result;
    } cases[] = {
        {"/home/user/projects/src/main.c", 20, "/home/.../src/main.c"},
        {"/home/user/projects/src/main.c", 30, "/home/user/projects/src/main.c"},
        {"/home/user/projects/src/main.c", 29, "/home/.../projects/src/main.c"},
        {"/home/user/projects/src/main.c", 19, "/home/.../main.c"},
        // Even the last component does not fit: head, "...", last component.
        {"/home/user/projects/src/main.c", 10, "/home/.../main.c"},
        // No directory after the first character.
        {"/averyveryverylongname", 5, "/averyveryverylongname"},
        {"/home/averyveryverylongname", 5, "/home/averyveryverylongname"},
        // Not shorter with "..." in place of one short directory: left alone.
        {"/a/b/cccccccc", 5, "/a/b/cccccccc"},
        {"/a/bbbb/cccccccc", 5, "/a/.../cccccccc"},
        {"rel/dir/sub/file", 12, "rel/.../file"},
        {"", 0, ""},
        {"/", 0, "/"},
    };
    for (const auto &c : cases) {
        char buf[STR_WORK_SIZE];
        strcpy(buf, c.path);
        strCompressPathName(buf, c.max);
        EXPECT_STREQ(buf, c.result) << c.path << " max " << c.max;
    }
    // A path longer than the working buffer is refused, not cut.
    std::string longPath = "/top/" + std::string(1300, 'x') + "/leaf";
    std::string copy = longPath;
    strCompressPathName(copy.data(), 20);
    EXPECT_EQ(copy, longPath);
}

TEST(StripTrailingSpaces, Cases)
{
    struct Case {
        const char *text, *result;
    } cases[] = {
        {"abc  ", "abc"}, {"   ", " "}, {"", ""}, {"a b \t\n", "a b"}, {" a", " a"}, {"x", "x"}, {"\t \t", "\t"},
    };
    for (const auto &c : cases) {
        char buf[32];
        strcpy(buf, c.text);
        strStripTrailingSpaces(buf);
        EXPECT_STREQ(buf, c.result) << '"' << c.text << '"';
    }
}

TEST(FsCompare, Cases)
{
    EXPECT_EQ(strStrCmpFS("/Home", "/Home"), 0);
    EXPECT_NE(strStrCmpFS("/Home", "/home"), 0);
    EXPECT_LT(strStrCmpFS("/a", "/b"), 0);
    struct Case {
        const char *name, *other;
        int count;
        int sign;
    } cases[] = {
        {"/home/user", "/home", 5, 0}, {"/home/user", "/home", 6, 1}, {"/ho", "/home", 5, -1},
        {"/home/user", "/hom", 5, 1},  {"/hone", "/home", 5, 1},      {"abc", "", 0, 0},
        {"abc", "abc", -3, -1},
    };
    for (const auto &c : cases) {
        int r = strStrnCmpFS(c.name, c.other, c.count);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.name << " " << c.other << " " << c.count;
    }
    // At most 1279 bytes of the name take part.
    std::string name(2000, 'n'), other(STR_WORK_SIZE - 1, 'n');
    EXPECT_EQ(strStrnCmpFS(name.c_str(), other.c_str(), 5000), 0);
}

TEST(CheckRoot, Cases)
{
    struct Case {
        const char *fs, *path, *result;
    } cases[] = {
        {"/", "/etc", ""},          {"/", "", ""},     {"/", nullptr, ""},
        {"/home", "/etc", "/home"}, {"/", "etc", "/"}, {"/home", "", "/home"},
    };
    for (const auto &c : cases) EXPECT_STREQ(strCheckRoot(c.fs, c.path), c.result) << c.fs;
}

TEST(Ucs, RoundTripAndLimits)
{
    char ucs[16];
    int len = -1;
    EXPECT_EQ(strLocalToUcs("abc", 99, ucs, sizeof ucs, &len), 6);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(std::string(ucs, 6), std::string("\0a\0b\0c", 6));
    char local[8];
    EXPECT_EQ(strUcsToLocal(ucs, 6, local, sizeof local, &len), 3);
    EXPECT_EQ(len, 3);
    EXPECT_STREQ(local, "abc");
    // The first byte of each code is dropped unchecked; an odd last byte is ignored.
    EXPECT_EQ(strUcsToLocal("\x01x\x02y\x03", 5, local, sizeof local, &len), 2);
    EXPECT_STREQ(local, "xy");
    // Output capacity: whole codes only; a local buffer too small for the text and its zero is refused.
    EXPECT_EQ(strLocalToUcs("abcdef", 0, ucs, 5, &len), 4);
    EXPECT_EQ(strLocalToUcs("", 0, ucs, 5, &len), 0);
    strcpy(local, "keep");
    EXPECT_EQ(strUcsToLocal(ucs, 8, local, 4, &len), -1);
    EXPECT_EQ(len, 0);
    EXPECT_STREQ(local, "keep");
}

} // namespace
