// Keyword lookup and the consistency of the option table with its keyword vocabulary.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include "common/opt/optcb.h"
#include "common/opt/optobj.h"
#include "common/opt/opttable.h"

namespace {

// Lookup is case-sensitive and expects upper case, and OPT_END is the answer for an unknown word.
// A word must reach the keyword's minimum length and may not run past its end: TCPS is found,
// while TCP and TCPSERVERADDRESSX are not. The closing row ZZZLASTENTRY is not a keyword that can
// be found.
TEST(OptTable, KeywordLookup)
{
    struct Case {
        const char *word;
        uint16_t id;
    } cases[] = {
        {"TCPS", OPT_TCPSERVERADDRESS},
        {"TCP", OPT_END},
        {"TCPSERVERADDRESSX", OPT_END},
        {"PP", OPT_CMD_PRESERVEPATH},
        {"PRESERVEPATH", OPT_CMD_PRESERVEPATH},
        {"PRES", OPT_PRESCHEDULECMD},
        {"E2AOBJNAME", OPT_E2AOBJNAME},
        {"E2AOBJNAM", OPT_END},
        {"tcpport", OPT_END},
        {"", OPT_END},
        {"LARGECOMMB", OPT_LARGECOMMBUFFERS},
        {"ARCHSYM", OPT_END},
        {"ARCHSYML", OPT_ARCHSYMLINKASFILE},
        {"OPTF", OPT_END},
        {"OPTFILE", OPT_OPTFILE},
        {"OPTIONF", OPT_OPTIONFORMAT},
        {"DI", OPT_CMD_DIRSONLY},
        {"DIRM", OPT_DIRMC},
        {"EXCLUDE.F", OPT_EXCLUDE_FILE},
        {"EXCLUDE.FS", OPT_EXCLUDE_FS},
        {"INCLUDE", OPT_INCLUDE},
        {"INCL", OPT_END},
        {"VRKCDEF", OPT_VRKCDEFAULTCOMMAND},
        {"ZZZLASTENTRY", OPT_END},
    };
    for (const Case &c : cases) EXPECT_EQ(optGetOptionId(c.word), c.id) << c.word;
}

// Every keyword is found at its minimum abbreviation and not one character shorter.
TEST(OptTable, MinimumAbbreviations)
{
    // Adding one to the index, not subtracting one from the unsigned count, leaves out the end row
    // without wrapping round if the count were 0.
    for (uint32_t i = 0; i + 1 < optSharedOptionEntries; ++i) {
        const optSharedOptionEntry &e = optSharedOptionTable[i];
        std::string keyword = e.keyword;
        // A minimum length greater than the keyword is cut to the keyword's own length, which
        // means it has to be written in full.
        size_t min = std::min<size_t>(e.minLen, keyword.size());
        EXPECT_EQ(optGetOptionId(keyword.substr(0, min).c_str()), e.id) << keyword;
        EXPECT_EQ(optGetOptionId(keyword.c_str()), e.id) << keyword;
        // A shorter word may still belong to another option, so only this id is ruled out. With a
        // minimum of 1 the shorter word would be empty and is not tried.
        if (min > 1) { EXPECT_NE(optGetOptionId(keyword.substr(0, min - 1).c_str()), e.id) << keyword; }
    }
}

TEST(OptTable, KeywordRowsAreConsistent)
{
    // Keywords must be unique, but ids need not be: PP and PRESERVEPATH lead to the same option.
    std::set<std::string> seen;
    ASSERT_GT(optSharedOptionEntries, 1u);
    const optSharedOptionEntry &end = optSharedOptionTable[optSharedOptionEntries - 1];
    EXPECT_STREQ(end.keyword, "ZZZLASTENTRY");
    EXPECT_EQ(end.id, OPT_END);
    for (uint32_t i = 0; i + 1 < optSharedOptionEntries; ++i) {
        const optSharedOptionEntry &e = optSharedOptionTable[i];
        EXPECT_TRUE(seen.insert(e.keyword).second) << "duplicate keyword " << e.keyword;
        EXPECT_GT(e.id, 100) << e.keyword;
        EXPECT_LT(e.id, OPT_END) << e.keyword;
        EXPECT_GE(e.minLen, 1) << e.keyword;
        EXPECT_LE(e.administered, 1) << e.keyword;
        // A lower-case letter in a keyword would make the row unreachable for words in upper case,
        // since the lookup does not fold case.
        for (const char *p = e.keyword; *p; ++p) EXPECT_FALSE(*p >= 'a' && *p <= 'z') << e.keyword;
        EXPECT_NE(optFindTableEntry(e.id), nullptr) << "keyword without option row: " << e.keyword;
    }
}

TEST(OptTable, OptionRowsAreConsistent)
{
    // Unlike the keyword table, this one may hold each id only once.
    std::set<uint16_t> ids;
    ASSERT_EQ(optionTable[optOptTableEntries - 1].id, OPT_END);
    EXPECT_EQ(optionTable[optOptTableEntries - 1].rule, static_cast<uint32_t>(ruleLast));
    for (uint32_t i = 0; i + 1 < optOptTableEntries; ++i) {
        const optionTableEntry &r = optionTable[i];
        EXPECT_TRUE(ids.insert(r.id).second) << "duplicate row " << r.id;
        EXPECT_LT(r.id, OPT_END);
        EXPECT_LT(r.valueType, static_cast<uint32_t>(optValueTypeCount)) << r.id;
        EXPECT_LT(r.rule, static_cast<uint32_t>(ruleLast)) << r.id;
        ASSERT_NE(r.callBack, nullptr) << r.id;
        // The rule and the callback have to agree: a row with ruleFunction brings its own
        // function, and a row with any other rule uses the shared optGeneralCallBack.
        if (r.rule == ruleFunction) {
            EXPECT_NE(r.callBack, &optGeneralCallBack) << r.id;
        } else {
            EXPECT_EQ(r.callBack, &optGeneralCallBack) << r.id;
        }
        // valueField is a byte offset into clientOptions, so a wrong one would make a value land
        // outside the structure. OPT_NO_FIELD marks a row that has no such field.
        if (r.valueField != OPT_NO_FIELD) { EXPECT_LT(r.valueField, sizeof(clientOptions)) << r.id; }
        if (r.valueType == charType && r.arraySize) {
            EXPECT_LE(r.valueField + r.arraySize, sizeof(clientOptions)) << r.id;
            bool textRule = r.rule == ruleStringLength || r.rule == ruleQuotedStringLength ||
                            r.rule == ruleAbsolutePath;
            // parm2 is the longest text the rule accepts. It has to be strictly smaller than the
            // array to leave room for the terminating zero: an array of 65 allows at most 64.
            if (textRule) { EXPECT_LT(r.parm2, r.arraySize) << "longest value does not fit its field: " << r.id; }
        }
        if (r.rule == ruleMinMax) { EXPECT_LE(r.parm1, r.parm2) << r.id; }
    }
    // Every option row has a keyword, except the command-only row 422.
    optSharedTable *table = new_optSharedTable();
    // The opposite direction of the check in KeywordRowsAreConsistent, so a row added to one table
    // without its partner in the other fails one of the two tests.
    ASSERT_NE(table, nullptr);
    for (uint32_t i = 0; i + 1 < optOptTableEntries; ++i) {
        uint16_t id = optionTable[i].id;
        if (id == OPT_CMD_422) {
            EXPECT_EQ(optSTGetEntry(table, id), nullptr);
        } else {
            EXPECT_NE(optSTGetEntry(table, id), nullptr) << "row without keyword: " << id;
        }
    }
    delete_optSharedTable(table);
}

TEST(OptTable, SharedTableObject)
{
    optSharedTable *table = new_optSharedTable();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(optSTGetKeyWord(table, OPT_TCPPORT), "TCPPORT");
    // The minimum of 4 agrees with the lookup further down, where TCPP is enough to find TCPPORT.
    EXPECT_EQ(optSTGetMinLen(table, OPT_TCPPORT), 4);
    EXPECT_EQ(optSTGetAdministered(table, OPT_TXNBYTELIMIT), 1);
    EXPECT_EQ(optSTGetAdministered(table, OPT_TCPPORT), 0);
    EXPECT_EQ(optSTAbbrev(table, "LANG", OPT_LANGUAGE), 1);
    EXPECT_EQ(optSTAbbrev(table, "LAN", OPT_LANGUAGE), 0);
    EXPECT_EQ(optSTAbbrev(table, "LANG", OPT_END), 0);
    EXPECT_EQ(optSTGetEntry(table, OPT_END), nullptr);
    EXPECT_EQ(optSTGetEntry(nullptr, OPT_TCPPORT), nullptr);
    // The lookup is reached through a function pointer stored in the object, which takes the table
    // as its first argument.
    EXPECT_EQ(table->optSTStringToId(table, "TCPP"), OPT_TCPPORT);
    delete_optSharedTable(table);
    delete_optSharedTable(nullptr);
}

TEST(OptTable, Languages)
{
    char token[32], out[OPT_LANGABBREV_LEN];
    strcpy(token, "German");
    EXPECT_EQ(optLangToken2Abbrev(token, out, 0), 0);
    EXPECT_STREQ(out, "deu");
    strcpy(token, "klingon");
    // The last argument chooses what an unknown language does: with 0 the call fails with 400 and
    // leaves an empty abbreviation, with 1 it succeeds and gives the default "ameng".
    EXPECT_EQ(optLangToken2Abbrev(token, out, 0), 400);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(optLangToken2Abbrev(token, out, 1), 0);
    EXPECT_STREQ(out, "ameng");
    EXPECT_EQ(optLangToken2Abbrev(nullptr, out, 0), 109);

    // 99 is neither of the results expected below, so a call that stored nothing would be noticed.
    uint32_t id = 99;
    strcpy(token, "ptb");
    EXPECT_EQ(optLangAbbrev2Radio(token, &id, 0), 0);
    EXPECT_EQ(id, 10u);
    strcpy(token, "xx");
    EXPECT_EQ(optLangAbbrev2Radio(token, &id, 0), 400);
    EXPECT_EQ(optLangAbbrev2Radio(token, &id, 1), 0);
    // With the last argument 1 an unknown abbreviation falls back to 0, replacing the 10 left by
    // "ptb".
    EXPECT_EQ(id, 0u);
}

} // namespace
