// The mappings of the operations' option records: the replace choices onto the engine's replace value and
// rule, the destination's structure choices onto the preserve-path mode, and the texts of a restartable
// session's row.
#include <gtest/gtest.h>
#include "client/comgui/dcgoprec.h"

TEST(OptionRecords, ReplaceChoicesMapToTheEnginesValueAndRule)
{
    struct Case {
        uint32_t prompt, replace, readOnly;
        unsigned char value;
        char rule;
    } cases[] = {
        {1, 1, 1, 1, 0}, // prompt wins whatever the other flags hold
        {1, 0, 0, 1, 0}, {0, 1, 1, 4, 2}, {0, 1, 0, 2, 1}, {0, 0, 1, 3, 0}, {0, 0, 0, 3, 0},
    };
    for (const Case &c : cases) {
        DcgRestOptions o{};
        o.prompt = c.prompt;
        o.replace = c.replace;
        o.replaceReadOnly = c.readOnly;
        unsigned char value = 0;
        char rule = -1;
        DRestoreUtil::cgMapReplaceOption(&o, value, rule);
        EXPECT_EQ(value, c.value) << c.prompt << c.replace << c.readOnly;
        EXPECT_EQ(rule, c.rule) << c.prompt << c.replace << c.readOnly;
    }
}

TEST(OptionRecords, StructureChoicesMapToThePreservePathMode)
{
    struct Case {
        uint32_t complete, subtree, noBase;
        vrBool_t canUseNoBase;
        unsigned char mode;
    } cases[] = {
        {1, 1, 1, bTrue, PRESERVE_COMPLETE}, {0, 1, 1, bTrue, PRESERVE_SUBTREE}, {0, 0, 1, bTrue, PRESERVE_NOBASE},
        {0, 0, 1, bFalse, PRESERVE_SUBTREE}, {0, 0, 0, bTrue, PRESERVE_NONE}, // no choice set: no structure
    };
    for (const Case &c : cases) {
        DcgRestoreDestOptions d{};
        d.completePath = c.complete;
        d.subtree = c.subtree;
        d.noBase = c.noBase;
        EXPECT_EQ(DRestoreUtil::cgPreservePathMode(&d, c.canUseNoBase), c.mode)
            << c.complete << c.subtree << c.noBase << c.canUseNoBase;
    }
}

TEST(OptionRecords, RestartRowsNameTheSessionsChoices)
{
    struct Case {
        unsigned replace, mode;
        vrBool_t subdirs;
        uint32_t replaceText, structureText, subdirText;
    } cases
        [] =
            {
                {1, 0, bFalse, 15030, 15035, 15038}, {2, 1, bTrue, 15031, 15036, 15037},
                {3, 2, bTrue, 15032, 15034, 15037},  {4, 3, bFalse, 15033, 15039, 15038},
                {0, 4, bFalse, 0, 0, 15038}, // values the server should not send give no text
            };
    for (const Case &c : cases) {
        DcgRestartChoice row{};
        DRestoreUtil::cgRestartTexts(c.replace, c.mode, c.subdirs, &row);
        EXPECT_EQ(row.replaceText, c.replaceText) << c.replace;
        EXPECT_EQ(row.structureText, c.structureText) << c.mode;
        EXPECT_EQ(row.subdirText, c.subdirText) << c.subdirs;
    }
}
