// The pieces of the command loop that work on text alone: tokens, the copy that drops macro comments, and the
// keyword matcher of commands, answers and command-line options.
#include "admin/admloop.h"
#include "tests/admin/admtest.h"
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace admtest;

TEST(AdmTokens, TokensAreRunsOfPrintablesOrWholeQuotedStrings)
{
    struct Case {
        std::string text;
        int n;
        int size;
        std::string token;
    };
    const Case cases[] = {
        {"  query   node\talpha ", 1, 100, "query"},
        {"  query   node\talpha ", 3, 100, "alpha"},
        {"  query   node\talpha ", 4, 100, ""},
        {"upd x desc=\"a b c\" more", 3, 100, "desc="},
        {"upd x desc=\"a b c\" more", 4, 100, "\"a b c\""},
        {"upd x desc=\"a b c\" more", 5, 100, "more"},
        {"say 'it\"s' now", 2, 100, "'it\"s'"},
        {"open \"quote never closed", 2, 100, ""},
        {"abcdef", 1, 4, "abc"},
        {"caf\xc3\xa9 x", 1, 100, "caf\xc3\xa9"},
    };
    for (const Case &c : cases) {
        char out[1000];
        EXPECT_EQ(std::string(GetAToken(out, c.text.c_str(), c.n, c.size)), c.token) << c.text << " #" << c.n;
    }
}

TEST(AdmTokens, CommentsAreDroppedOnlyInsideMacros)
{
    struct Case {
        std::string text;
        int level;
        int result;
        std::string copy;
    };
    const Case cases[] = {
        {"/* note */ q node", 1, 7, " q node"},
        {"/* note */ q node", 0, 17, "/* note */ q node"},
        {"q \"/* kept */\" x/**/y", 1, 17, "q \"/* kept */\" xy"},
        {"q 'open", 0, -1, "q 'open"},
        {"q /* open", 1, -2, "q "},
        {"a \"x\" 'y'", 0, 9, "a \"x\" 'y'"},
    };
    for (const Case &c : cases) {
        macrolevel = c.level;
        char out[100];
        EXPECT_EQ(ParseString(out, c.text.c_str()), c.result) << c.text;
        EXPECT_EQ(std::string(out), c.copy) << c.text;
        // Onto itself, as the loop copies its lines.
        std::string in = c.text;
        ParseString(in.data(), in.c_str());
        EXPECT_EQ(std::string(in.c_str()), c.copy);
    }
    macrolevel = 0;
}

TEST(AdmTokens, KeywordsMatchByAbbreviationWithAndWithoutValues)
{
    struct Case {
        std::string word, keyword;
        int minimum, wantsValue, maxValue;
        int matches;
    };
    const Case cases[] = {
        {"quit", "QUIT", 4, 0, 0, 1},
        {"qui", "QUIT", 4, 0, 0, 0},   // shorter than the minimum
        {"quits", "QUIT", 4, 0, 0, 0}, // longer than the keyword
        {"Mac", "MACRO", 3, 0, 0, 1},
        {"mx", "MACRO", 1, 0, 0, 0},
        {"ad=boss", "ADMIN", 2, 1, 32, 1},
        {"ad", "ADMIN", 2, 1, 32, 0},  // a value is wanted
        {"ad=", "ADMIN", 2, 1, 32, 0}, // nothing after "="
        {"ad=" + std::string(33, 'x'), "ADMIN", 2, 1, 32, 0},
        {"ad=" + std::string(32, 'x'), "ADMIN", 2, 1, 32, 1},
        {"quiet=yes", "QUIET", 1, 0, 0, 0}, // no value taken
        {">", ">", 1, 0, 0, 1},
        {">>", ">", 1, 0, 0, 0},
        {"y", "YES", 1, 0, 0, 1},
        {"", "YES", 1, 0, 0, 0},
        {"'ad'=x", "ADMIN", 2, 1, 5, 0}, // quotes are part of the word
        {std::string(1000, 'a'), std::string(1000, 'A'), 1, 0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidateParam(c.word.c_str(), c.keyword.c_str(), c.minimum, c.wantsValue, c.maxValue), c.matches)
            << c.word << " / " << c.keyword;
}

TEST(AdmTokens, UpperCaseLeavesQuotedPartsAlone)
{
    std::string t = "pass=\"MixEd\" and 'mIx' rest";
    UpperCase(t.data());
    EXPECT_EQ(t, "PASS=\"MixEd\" AND 'mIx' REST");
}

} // namespace
