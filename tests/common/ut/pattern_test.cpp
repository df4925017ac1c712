// Wildcard patterns: the compiled form, matching, compile errors, classes (seen through the display), the
// special-character records, output limits, and agreement with fnmatch(3) on generated names.
#include "common/ut/pattern.h"
#include <cstring>
#include <fnmatch.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Uses EXPECT and not ASSERT because the fatal macros contain a plain return and so need a
// function returning void. The record starts zeroed, which keeps fields that a code leaves alone
// at a known value.
mxSpecialChars_t record(int code)
{
    mxSpecialChars_t chars{};
    EXPECT_EQ(mxSetSpecialChars(code, &chars), 0);
    return chars;
}

// Outcome of one compilation: the return code, the number of bytes produced, header included, and
// the whole output buffer. Bytes past the produced count are filler.
struct Compiled {
    int rc;
    int32_t produced;
    std::vector<unsigned char> form;
};

Compiled compile(const std::string &pattern, int code = MX_UNIX_CHARS, unsigned char formCode = 0)
{
    Compiled c{};
    // Filled with 0xEE so that a byte the compiler failed to write does not pass for a zero count
    // or header value.
    c.form.assign(2048, 0xEE);
    c.rc = mxCompile(pattern.c_str(), c.form.data(), 2048, &c.produced, record(code), formCode);
    return c;
}

// The form starts with 16-bit fields in the machine's own byte order. Field 0 is the minimum
// length and field 1 the number of points. They are copied out because a byte buffer promises no
// alignment for int16_t.
int16_t header(const Compiled &c, int field)
{
    int16_t v;
    memcpy(&v, c.form.data() + 2 * field, 2);
    return v;
}

// Expected bytes of a literal run: the operation, a 16-bit count in the machine's byte order, then
// the characters without a terminating zero. "/b" gives five bytes, with count 2.
std::vector<unsigned char> run(const std::string &text)
{
    uint16_t n = static_cast<uint16_t>(text.size());
    unsigned char count[2];
    memcpy(count, &n, 2);
    std::vector<unsigned char> bytes{MX_OP_LITERAL, count[0], count[1]};
    for (char c : text) bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

std::vector<unsigned char> ops(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The operations between the header and the produced end. Ask for it after a successful compile,
// since the range relies on the produced count.
std::vector<unsigned char> body(const Compiled &c)
{
    return std::vector<unsigned char>(c.form.begin() + MX_HEADER_SIZE, c.form.begin() + c.produced);
}

// Runs and crossings count as points, a single-character wildcard does not. The minimum length
// takes an empty run as possible: "/home/" and ".c" give 8. A crossing may let the two delimiters
// around it coincide, so "/a/.../b" needs 4 and not 5. A relative pattern gets a crossing put in
// front, but that prefix is left out of the minimum: "abc" stays at 3.
TEST(Pattern, CompiledForms)
{
    const std::vector<unsigned char> anyRun{MX_OP_ANYRUN}, cross{MX_OP_CROSS}, one{MX_OP_ONE}, end{MX_OP_END};
    struct Case {
        const char *pattern;
        int16_t minLen;
        int16_t points;
        std::vector<unsigned char> ops;
    } cases[] = {
        {"/home/*.c", 8, 1, ops({run("/home/"), anyRun, run(".c"), end})},
        {"abc", 3, 1, ops({run("/"), cross, run("/"), run("abc"), end})},
        {"\\\\", 2, 1, ops({run("/"), cross, run("/"), run("\\\\"), end})},
        {"/a\\?b", 5, 0, ops({run("/a\\"), one, run("b"), end})},
        {"/a/.../b", 4, 1, ops({run("/a/"), cross, run("/b"), end})},
        {"", 0, 1, ops({run("/"), cross, run("/"), end})},
    };
    for (const Case &c : cases) {
        Compiled got = compile(c.pattern);
        ASSERT_EQ(got.rc, 0) << c.pattern;
        EXPECT_EQ(header(got, 0), c.minLen) << c.pattern;
        EXPECT_EQ(header(got, 1), c.points) << c.pattern;
        EXPECT_EQ(body(got), c.ops) << c.pattern;
    }
}

struct MatchCase {
    const char *pattern;
    const char *subject;
    int expected;
    // Zero, the default, makes three dots the crossing form. MX_FORM_FOUR_DOTS moves that role to
    // four dots and turns three into ordinary characters.
    unsigned char form = 0;
};

TEST(Pattern, Matches)
{
    const MatchCase cases[] = {
        {"/home/*.c", "/home/a.c", 1},
        {"/home/*.c", "/home/.c", 1},
        {"/home/*.c", "/home/x/a.c", 0},
        {"/home/*.c", "/home/a.cc", 0},
        {"/home/*.c", "/home/a.c/b", 0},
        {"/home/*.c", "/home/", 0},
        {"abc", "/abc", 1},
        {"abc", "/x/y/z/abc", 1},
        {"abc", "abc", 0},
        {"abc", "/x/yabc", 0},
        {"abc", "/abc/d", 0},
        {"*", "/", 1},
        {"*", "/a", 1},
        {"*", "/a/b", 1},
        {"*", "", 0},
        {"", "/", 1},
        {"", "/a/", 1},
        {"", "/a", 0},
        {"/a/.../b", "/a/b", 1},
        {"/a/.../b", "/a/x/b", 1},
        {"/a/.../b", "/a/x/y/b", 1},
        {"/a/.../b", "/a//b", 1},
        {"/a/.../b", "/ab", 0},
        {"/a/.../b", "/a/xb", 0},
        {"/a/.../b", "/a/b/c", 0},
        {"/a/.../b", "/a/.../b", 1, MX_FORM_FOUR_DOTS},
        {"/a/.../b", "/a/x/b", 0, MX_FORM_FOUR_DOTS},
        {"/a/..../b", "/a/x/y/b", 1, MX_FORM_FOUR_DOTS},
        {"/a/..../b", "/a/b", 1, MX_FORM_FOUR_DOTS},
        {"/a/*", "/a/b", 1},
        {"/a/*", "/a/", 1},
        {"/a/*", "/a/b/c", 0},
        {"/a/*", "/a", 0},
        {"/a?b", "/a/b", 0},
        {"/a?b", "/axb", 1},
        {"/a*[x]", "/abx", 1},
        {"/a*[x]", "/ax", 1},
        {"/a*[x]", "/ab/x", 0},
        {"/a*?", "/ab", 1},
        {"/a*?", "/abc", 1},
        {"/a*?", "/a", 0},
        {"/a*?", "/a/", 0},
        {"/a[/]b", "/a/b", 0},
        {"/a[/]b", "/ab", 0},
        {"/[z-a]", "/z", 1},
        {"/[z-a]", "/m", 0},
        {"/[!a-c]", "/!", 1},
        {"/[!a-c]", "/b", 1},
        {"/[!a-c]", "/d", 0},
        {"/A*", "/abc", 0}, // exact case
        {"/*/.../*.o", "/src/obj/x/y.o", 1},
        {"/*/.../*.o", "/y.o", 0},
        {"/*a*b", "/xaxxb", 1},
        {"/*a*b", "/xaxxbc", 0},
        {"/a\\*", "/a\\xyz", 1},
        {"/a\\*", "/axyz", 0},
        {"/a/....", "/a/b", 0, MX_FORM_FOUR_DOTS}, // crossing form at the end: nothing defined, no match
    };
    for (const MatchCase &c : cases) {
        Compiled got = compile(c.pattern, MX_UNIX_CHARS, c.form);
        ASSERT_EQ(got.rc, 0) << c.pattern;
        // The matcher is given the same record the pattern was compiled with; the delimiter in it
        // decides what a wildcard may not cross.
        EXPECT_EQ(mxMatch(got.form.data(), c.subject, record(MX_UNIX_CHARS)), c.expected)
            << c.pattern << " against " << c.subject;
    }
}

TEST(Pattern, CompileErrors)
{
    // The incomplete code means the pattern ended inside a construct: an open class, a range or
    // escape lacking its character, or a three-dot crossing at the very end. In "[a-]" the bracket
    // is taken as the end of the range, so the class never closes. When both crossing rules are
    // broken, as in "/a...b", the fault in front is the one reported. A delimiter inside a class,
    // as in "/a[/].../b", does not count as one before the crossing.
    const struct {
        const char *pattern;
        int rc;
        unsigned char form;
    } cases[] = {
        {"[", MX_RC_INCOMPLETE, 0},
        {"a[b", MX_RC_INCOMPLETE, 0},
        {"[a-]", MX_RC_INCOMPLETE, 0},
        {"/[a\\", MX_RC_INCOMPLETE, 0},
        {"/[a-\\", MX_RC_INCOMPLETE, 0},
        {"/...", MX_RC_INCOMPLETE, 0},
        {"/a/...", MX_RC_INCOMPLETE, 0},
        {"/a/...x", MX_RC_CROSS_NO_DELIM, 0},
        {"/a/..../b", MX_RC_CROSS_NO_DELIM, 0},
        {"/a/....", MX_RC_CROSS_NO_DELIM, 0},
        {"/a/.....", MX_RC_CROSS_NO_DELIM, MX_FORM_FOUR_DOTS},
        {"/a...b", MX_RC_CROSS_NOT_AFTER, 0},
        {"/a*.../b", MX_RC_CROSS_NOT_AFTER, 0},
        {"/a[/].../b", MX_RC_CROSS_NOT_AFTER, 0},
        {"/a.../b", MX_RC_CROSS_NOT_AFTER, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(compile(c.pattern, MX_UNIX_CHARS, c.form).rc, c.rc) << c.pattern;
}

std::string display(const Compiled &c)
{
    char text[1023];
    EXPECT_EQ(mxDisplayPattern(c.form.data(), text, sizeof text), 0);
    return text;
}

TEST(Pattern, ClassesAndDisplay)
{
    // Members are shown once and in byte order, so "[ca-c]" reads "[abc]". A bracket directly
    // after the opening one is a member, and so is a leading hyphen. In "[\--/]" the escaped
    // hyphen starts a range from 0x2D to 0x2F, from which the delimiter is dropped, leaving "-.".
    // The display is given no form code, so a four-dot crossing comes out as three dots.
    const struct {
        const char *pattern;
        const char *shown;
    } cases[] = {
        {"/[]]", "/[]]"},          {"/[-a]", "/[-a]"},    {"/[\\]]", "/[]]"},  {"/[z-a]", "/[z]"},
        {"/[!a-c]", "/[!abc]"},    {"/[a/b]", "/[ab]"},   {"/a[/]b", "/a[]b"}, {"/[ca-c]", "/[abc]"},
        {"/[a-c-e]", "/[abcde]"},  {"/[\\--/]", "/[-.]"}, {"abc", "/.../abc"}, {"/a/.../b*?", "/a/.../b*?"},
        {"/a/..../b", "/a/.../b"},
    };
    for (const auto &c : cases) {
        // Patterns with four dots need the matching form code. Under the default form "..."
        // followed by a further dot is a compile error.
        Compiled got = compile(c.pattern, MX_UNIX_CHARS, strstr(c.pattern, "....") ? MX_FORM_FOUR_DOTS : 0);
        ASSERT_EQ(got.rc, 0) << c.pattern;
        EXPECT_EQ(display(got), c.shown) << c.pattern;
    }
}

TEST(Pattern, DisplayLimitsAndUnknownOperations)
{
    Compiled got = compile("/abc/*");
    ASSERT_EQ(got.rc, 0);
    char text[8];
    memset(text, 'x', sizeof text);
    EXPECT_EQ(mxDisplayPattern(got.form.data(), text, 7), 0); // "/abc/*" and its NUL
    EXPECT_STREQ(text, "/abc/*");
    memset(text, 'x', sizeof text);
    EXPECT_EQ(mxDisplayPattern(got.form.data(), text, 6), MX_RC_TOO_LONG);
    EXPECT_EQ(strlen(text), 5u); // cut, and still terminated
    EXPECT_EQ(text[6], 'x');

    // Four header bytes, then operation 0x10, which neither function knows. The display reports an
    // error for it, while the matcher, having no error result, answers with no match.
    unsigned char bad[] = {0, 0, 0, 0, 0x10, 0};
    EXPECT_EQ(mxDisplayPattern(bad, text, sizeof text), 109);
    EXPECT_EQ(mxMatch(bad, "/a", record(MX_UNIX_CHARS)), 0);
}

TEST(Pattern, NeverWritesPastTheOutputSize)
{
    const char *patterns[] = {"/home/*.c", "abc", "/[a-z]x", "/a/.../b/c?d"};
    for (const char *pattern : patterns) {
        Compiled full = compile(pattern);
        ASSERT_EQ(full.rc, 0);
        // Tries each size below the needed one, so the output runs out at every possible place:
        // within the header, an operation, a count or a run.
        for (int32_t size = 0; size < full.produced; ++size) {
            std::vector<unsigned char> out(full.produced + 8, 0xAA);
            int32_t produced = 0;
            EXPECT_EQ(mxCompile(pattern, out.data(), size, &produced, record(MX_UNIX_CHARS), 0), MX_RC_TOO_LONG)
                << pattern << " in " << size;
            // The bytes below size may hold part of the form; those from size on, including the 8
            // spare ones, must keep their filler.
            for (size_t i = static_cast<size_t>(size); i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA) << pattern;
        }
        // The buffer is exactly as long as the form, which shows that the produced count is also
        // the smallest size that succeeds.
        std::vector<unsigned char> exact(full.produced);
        int32_t produced = 0;
        EXPECT_EQ(mxCompile(pattern, exact.data(), full.produced, &produced, record(MX_UNIX_CHARS), 0), 0);
        EXPECT_EQ(produced, full.produced);
    }
}

TEST(Pattern, SpecialCharacterRecords)
{
    // A zero means the record has no such character: codes 11 and 21 have no delimiters and no
    // crossing form. They also leave the relative flag alone, which the starting value 7 brings
    // out because no code sets it to that.
    const struct {
        int code;
        char single, dir, drive, dot;
        uint32_t relative; // 7: left as it was
    } cases[] = {
        {11, '%', 0, 0, 0, 7},        {21, '%', 0, 0, 0, 7},        {12, '?', '/', 0, '.', 1},
        {13, '?', '\\', ':', '.', 1}, {14, '?', '\\', ':', '.', 1}, {22, '?', '\\', ':', '.', 1},
        {18, '?', ':', 0, '.', 0},    {20, '?', '/', ':', '.', 1},  {23, '?', '/', 0, '.', 0},
    };
    for (const auto &c : cases) {
        mxSpecialChars_t chars{};
        chars.relative = 7;
        ASSERT_EQ(mxSetSpecialChars(c.code, &chars), 0) << c.code;
        EXPECT_EQ(chars.single, c.single) << c.code;
        EXPECT_EQ(chars.anyRun, '*') << c.code;
        EXPECT_EQ(chars.dirDelim, c.dir) << c.code;
        EXPECT_EQ(chars.driveDelim, c.drive) << c.code;
        EXPECT_EQ(chars.crossDot, c.dot) << c.code;
        // The empty string in front makes the additions join characters; without it the chars
        // would be added up as integers.
        EXPECT_EQ(std::string() + chars.classOpen + chars.classRange + chars.classClose + chars.classEscape, "[-]\\");
        EXPECT_EQ(chars.relative, c.relative) << c.code;
    }
    // An unknown code, negative ones included, is refused before the record is touched.
    for (int code : {0, 10, 15, 16, 17, 19, 24, -12}) {
        mxSpecialChars_t chars{};
        chars.single = 'q';
        EXPECT_EQ(mxSetSpecialChars(code, &chars), 109) << code;
        EXPECT_EQ(chars.single, 'q');
    }
}

TEST(Pattern, OtherRecords)
{
    // Where the record has a drive delimiter, a pattern without a drive part accepts any drive but
    // still needs one: "/x/y" matches "c:/x/y" and not "/x/y". A path relative to a drive gets a
    // crossing after the drive, so "c:x" reaches "c:/u/x". MX_FORM_NO_DRIVE_CROSSING leaves that
    // out, and "c:x" then matches itself and no longer "c:/x".
    const struct {
        int code;
        const char *pattern;
        unsigned char form;
        const char *subject;
        int expected;
    } cases[] = {
        {23, "abc", 0, "abc", 1}, // relative patterns as written
        {23, "abc", 0, "/abc", 0},
        {23, ".../b", 0, "/x/b", 1},  // a crossing form may start the pattern
        {11, "a%c*", 0, "abc/d", 1},  // no delimiter: the wildcards cross everything
        {20, "/x/y", 0, "c:/x/y", 1}, // no drive part: any drive
        {20, "/x/y", 0, "/x/y", 0},
        {20, "x", 0, "d:/u/v/x", 1},
        {20, "c:x", 0, "c:/u/x", 1},
        {20, "c:x", 0, "c:/x", 1},
        {20, "c:x", 0, "d:/x", 0},
        {20, "c:x", MX_FORM_NO_DRIVE_CROSSING, "c:x", 1},
        {20, "c:x", MX_FORM_NO_DRIVE_CROSSING, "c:/x", 0},
        {13, "\\x\\y", 0, "c:\\x\\y", 1},
        {13, "c:[\\\\x]", 0, "c:x", 0}, // the delimiter never joins a class
    };
    for (const auto &c : cases) {
        Compiled got = compile(c.pattern, c.code, c.form);
        ASSERT_EQ(got.rc, 0) << c.code << " " << c.pattern;
        EXPECT_EQ(mxMatch(got.form.data(), c.subject, record(c.code)), c.expected)
            << c.code << " " << c.pattern << " against " << c.subject;
    }
}

TEST(Pattern, ManyWildcardsStayFast)
{
    // Plain backtracking would try every way of placing twenty runs in sixty characters.
    std::string pattern = "/";
    for (int i = 0; i < 20; ++i) pattern += "*a";
    // The final b occurs nowhere in the subject, so the matcher must rule out every placement
    // before it can say no. Success alone would prove little, since twenty of the sixty letters
    // are enough for the pattern without it.
    Compiled none = compile(pattern + "b");
    Compiled some = compile(pattern);
    ASSERT_EQ(none.rc, 0);
    ASSERT_EQ(some.rc, 0);
    std::string subject = "/" + std::string(60, 'a');
    EXPECT_EQ(mxMatch(none.form.data(), subject.c_str(), record(MX_UNIX_CHARS)), 0);
    EXPECT_EQ(mxMatch(some.form.data(), subject.c_str(), record(MX_UNIX_CHARS)), 1);
    // The added "/a" lies behind a delimiter that no run may cross, so the pattern cannot reach
    // the end of the subject.
    EXPECT_EQ(mxMatch(some.form.data(), (subject + "/a").c_str(), record(MX_UNIX_CHARS)), 0);
}

// Every string over the alphabet of length up to maxLen, each prefixed.
void forAll(const std::string &prefix, const std::string &alphabet, size_t maxLen,
            const std::function<void(const std::string &)> &visit)
{
    // Visits the prefix itself first, then goes one letter deeper. Four letters up to length 5
    // give 1 + 4 + 16 + 64 + 256 + 1024 = 1365 strings, the shared prefix not counted in the
    // length.
    visit(prefix);
    if (maxLen == 0) return;
    for (char c : alphabet) forAll(prefix + c, alphabet, maxLen - 1, visit);
}

// For patterns of "*", "?" and literal characters that start with the delimiter, the matcher and
// fnmatch(FNM_PATHNAME) define the same match: neither wildcard crosses or matches "/", and "." is ordinary.
// They differ elsewhere, so those forms are left out: a relative pattern (no leading "/") matches at any depth
// here; "..." is the directory-crossing form here; "\" escapes and "[" opens a bracket expression with
// negation in fnmatch, while here "\" outside a class is literal and classes have no negation.
TEST(Pattern, AgreesWithFnmatch)
{
    // Record 12 with patterns that start with "/"; record 23 (relative patterns as written) with any start.
    const struct {
        int code;
        const char *prefix;
    } variants[] = {{MX_UNIX_CHARS, "/"}, {23, ""}};
    for (const auto &v : variants) {
        std::vector<std::string> subjects;
        forAll(v.prefix, "ab./", 5, [&](const std::string &s) { subjects.push_back(s); });
        long compared = 0;
        // A failed ASSERT returns from this lambda alone, so the walk goes on with the next
        // pattern. The early return for "..." likewise skips one pattern and not the rest.
        forAll(v.prefix, "ab./*?", 4, [&](const std::string &pattern) {
            if (pattern.find("...") != std::string::npos) return;
            Compiled got = compile(pattern, v.code);
            ASSERT_EQ(got.rc, 0) << pattern;
            for (const std::string &subject : subjects) {
                // fnmatch returns 0 for a match, the reverse of mxMatch, so its result is turned
                // into 1 or 0 first.
                int expected = fnmatch(pattern.c_str(), subject.c_str(), FNM_PATHNAME) == 0 ? 1 : 0;
                ASSERT_EQ(mxMatch(got.form.data(), subject.c_str(), record(v.code)), expected)
                    << v.code << ": " << pattern << " against " << subject;
                ++compared;
            }
        });
        // Guards against a walk that silently visits too little. Of 1555 patterns 12 contain "..."
        // and are skipped, and 1543 times 1365 subjects is about 2.1 million comparisons per
        // variant.
        EXPECT_GT(compared, 1000000) << v.code;
    }
}

} // namespace
