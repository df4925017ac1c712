// Tests of the NLS information object: the operation table, the format setters and checks, the number
// separators and the code-page conversions.
#include "common/nls/nlsstr.h"
#include "common/nls/nlsopt.h"
#include "common/nls/nlmsg.h"
#include "common/unx/psstr.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {
// Checks the process-wide nls record and the code-page conversions against tables of expected
// results. The date and time setters read the current option values and write formats and
// separators into nls, so those tests set an option first and call the setter after it. The tests
// share both the options and nls: SetUp resets only the options, while TearDown also rebuilds nls,
// so a test may clear or change the record without affecting the next one. The conversions take a
// code page number and look it up in fixed tables.
class NlsInfo : public ::testing::Test {
protected:
    void SetUp() override { nlsOptReset(); }
    void TearDown() override
    {
        // The order matters: the options go back first because the setters read them, and the
        // record must be cleared before it is filled, since clearing also wipes the operation
        // pointers.
        nlsOptReset();
        newNlsInfoObject();
        initNlsInfoObject(&nls);
        setDateFmt(&nls);
        setTimeFmt(&nls);
        nlsSetNumberSeparators(&nls, 1);
    }
};
}

// Keep this test first in the fixture. SetUp does not fill nls, so after another test the values
// seen here would come from TearDown and not from program start.
TEST_F(NlsInfo, ProcessObjectWorksBeforeStartUp)
{
    // Other modules may run text operations before the core starts; the object starts filled.
    EXPECT_EQ(nls.environment, 1);
    ASSERT_NE(nls.StrLen, nullptr);
    EXPECT_EQ(nls.StrLen("abc"), 3u);
    EXPECT_STREQ(nls.dateFormat, "%m/%d/%Y");
    EXPECT_EQ(nls.thousandsSeparator, ',');
}

TEST_F(NlsInfo, NewClearsAndInitFillsEveryOperation)
{
    nlsInfo_t *object = newNlsInfoObject();
    // The call hands back the address of the shared record, not a new allocation, so there is
    // nothing to free.
    ASSERT_EQ(object, &nls);
    EXPECT_EQ(nls.StrLen, nullptr);
    EXPECT_EQ(nls.dateFormat[0], '\0');
    EXPECT_EQ(initNlsInfoObject(object), 0);
    EXPECT_EQ(nls.environment, 1);
    EXPECT_STREQ(nls.dateFormat, "%m/%d/%Y"); // formats of the current option values
    EXPECT_EQ(nls.timeSeparator, ':');
    EXPECT_EQ(nls.thousandsSeparator, ',');
    // Every slot from the first operation to the end of the record is set.
    auto *slot = reinterpret_cast<void **>(&nls.StrLen);
    // Treats everything from StrLen to the end of the record as an array of pointers. A new
    // operation changes the count of 36, and a field of another kind placed after StrLen would
    // break the loop.
    size_t count = (sizeof(nlsInfo_t) - offsetof(nlsInfo_t, StrLen)) / sizeof(void *);
    EXPECT_EQ(count, 36u);
    for (size_t i = 0; i < count; i++) EXPECT_NE(slot[i], nullptr) << "slot " << 30 + i;
    EXPECT_EQ(initNlsInfoObject(nullptr), 0);
}

TEST_F(NlsInfo, OperationsBehaveAsTheirRoutines)
{
    nlsInfo_t &o = nls;
    char buf[32] = "Node";
    o.StrCat(buf, "Name");
    EXPECT_STREQ(buf, "NodeName");
    o.StrnCat(buf, "XYZ", 1);
    EXPECT_STREQ(buf, "NodeNameX");
    o.StrCpy(buf, "a:b:c");
    EXPECT_EQ(o.StrChr(buf, ':'), buf + 1);
    EXPECT_EQ(o.StrrChr(buf, ':'), buf + 3);
    // The standard strchr would return a pointer to the terminator when asked for character 0;
    // this operation returns null.
    EXPECT_EQ(o.StrChr("", 0), nullptr); // the single-byte search in the single-byte environment
    EXPECT_EQ(o.StrSpn(buf, "a:"), 2u);
    EXPECT_EQ(o.StrCSpn(buf, "c"), 4u);
    EXPECT_EQ(o.StrPBrk(buf, "bc"), buf + 2);
    EXPECT_EQ(o.StrStr(buf, "b:"), buf + 2);
    EXPECT_LT(o.StrCmp("a", "b"), 0);
    EXPECT_EQ(o.StrnCmp("abc", "abd", 2), 0);
    EXPECT_EQ(o.StriCmp("Abc", "aBC"), 0);
    // StrTok writes a terminator over the first colon and keeps its position for the call with
    // null. From here on buf reads as just "a", which is why StrUpper gives "A" and the searches
    // come earlier.
    EXPECT_STREQ(o.StrTok(buf, ":"), "a");
    EXPECT_STREQ(o.StrTok(nullptr, ":"), "b");
    EXPECT_STREQ(o.StrUpper(buf), "A");
    EXPECT_EQ(o.StrIsEmpty(nullptr), 1);
    EXPECT_EQ(o.CharSize("x"), 1);
    EXPECT_EQ(o.ToUpper('a'), 'A');
    EXPECT_EQ(o.StrCharLen("abc"), 3u);
    EXPECT_EQ(o.StrDispLen("abc"), 3u);
}

TEST_F(NlsInfo, FormatSettersByOptionValue)
{
    struct Case {
        int value;
        const char *date, *time, *am, *pm;
        char dateSep, timeSep;
    } cases[] = {
        {0, "%m/%d/%Y", "%H:%M:%S", "", "", '/', ':'},       {1, "%m/%d/%Y", "%H:%M:%S", "", "", '/', ':'},
        {2, "%d-%m-%Y", "%H,%M,%S", "", "", '-', ','},       {3, "%Y-%m-%d", "%H.%M.%S", "", "", '-', '.'},
        {4, "%d.%m.%Y", "%I:%M:%S%p", "AM", "PM", '.', ':'},
    };
    for (const Case &c : cases) {
        nlsOptSetDateFormat(c.value);
        nlsOptSetTimeFormat(c.value);
        // Called through the record's own slots, so the table entries are tested along with the
        // routines. Each separator is the character after the first conversion: "%H,%M,%S" gives a
        // comma.
        nls.SetDateFmt(&nls);
        nls.SetTimeFmt(&nls);
        EXPECT_STREQ(nls.dateFormat, c.date) << c.value;
        EXPECT_STREQ(nls.timeFormat, c.time) << c.value;
        EXPECT_STREQ(nls.amText, c.am) << c.value;
        EXPECT_STREQ(nls.pmText, c.pm) << c.value;
        EXPECT_EQ(nls.dateSeparator, c.dateSep) << c.value;
        EXPECT_EQ(nls.timeSeparator, c.timeSep) << c.value;
    }
    // Date value 5 stands apart because the table uses one number for both settings and lists no
    // time format for 5.
    nlsOptSetDateFormat(5);
    setDateFmt(&nls);
    EXPECT_STREQ(nls.dateFormat, "%Y.%m.%d");
}

TEST_F(NlsInfo, TwelveHourClockTextsFollowTheTimeFormat)
{
    nlsOptSetTimeFormat(4);
    setTimeFmt(&nls);
    EXPECT_STREQ(nls.amText, "AM");
    EXPECT_STREQ(nls.pmText, "PM");
    // An unknown value keeps the 12-hour format together with its texts.
    nlsOptSetTimeFormat(9);
    setTimeFmt(&nls);
    EXPECT_STREQ(nls.timeFormat, "%I:%M:%S%p");
    EXPECT_STREQ(nls.amText, "AM");
    // Going back to a 24-hour format must also empty the AM and PM texts left by value 4.
    nlsOptSetTimeFormat(1);
    setTimeFmt(&nls);
    EXPECT_STREQ(nls.timeFormat, "%H:%M:%S");
    EXPECT_STREQ(nls.amText, "");
    EXPECT_STREQ(nls.pmText, "");
    // An unknown date value leaves the format and takes the separator again from it.
    nls.dateSeparator = '?';
    nlsOptSetDateFormat(-1);
    setDateFmt(&nls);
    EXPECT_STREQ(nls.dateFormat, "%m/%d/%Y");
    EXPECT_EQ(nls.dateSeparator, '/');
}

TEST_F(NlsInfo, NumberSeparators)
{
    // Row f - 1 holds the thousands and then the decimal separator of format f, so format 5 gives
    // '.' and ','.
    const char expected[6][2] = {{',', '.'}, {',', ','}, {' ', ','}, {' ', '.'}, {'.', ','}, {'\'', ','}};
    for (int f = 1; f <= 6; f++) {
        ASSERT_EQ(nlsSetNumberSeparators(&nls, f), 0);
        EXPECT_EQ(nls.thousandsSeparator, expected[f - 1][0]) << f;
        EXPECT_EQ(nls.decimalSeparator, expected[f - 1][1]) << f;
        EXPECT_EQ(nls.decimalSeparator2, expected[f - 1][1]) << f;
    }
    EXPECT_EQ(nlsSetNumberSeparators(&nls, 0), -1);
    EXPECT_EQ(nlsSetNumberSeparators(&nls, 7), -1);
    // The refused values 0 and 7 changed nothing: the apostrophe is still the one set by format 6
    // in the last pass of the loop.
    EXPECT_EQ(nls.thousandsSeparator, '\'');
}

TEST_F(NlsInfo, FormatChecks)
{
    struct Case {
        const char *format;
        int date, time;
    } cases[] = {
        {"%m/%d/%Y", 1, 0},    {"%d-%m-%y", 1, 0},     {"%Y.%m.%d", 1, 0},    {"%m/%d", 0, 0},
        {"%m%d%Y", 0, 0},      {"%m/%m/%Y", 0, 0},     {"%y/%d/%Y", 0, 0},    {"", 0, 0},
        {"%m/%d/%Y/%d", 0, 0}, {"%m/%d/%Y   x", 0, 0}, // 12 characters or more
        {"%H:%M:%S", 0, 1},    {"%I:%M:%S %p", 0, 1},  {"%I:%M:%S%p", 0, 1},  {"%H:%I:%S", 0, 0},
        {"%H:%M", 0, 0},       {"%H:%M:%S %p", 0, 0},  {"%p:%I:%M:%S", 0, 0}, {"%I:%M:%S %p %p", 0, 0},
        {"%H:%S:%S", 0, 0},    {"H:M:S", 0, 0},
    };
    // Each format goes through both checks, so a valid date must also fail as a time and the
    // reverse. "%m/%d/%Y/%d" has only 11 characters and fails for its extra part, not its length;
    // "%H:%M:%S %p" fails because %p needs the 12-hour %I.
    for (const Case &c : cases) {
        EXPECT_EQ(validateDateFmtStr(c.format), c.date) << c.format;
        EXPECT_EQ(validateTimeFmtStr(c.format), c.time) << c.format;
    }
    EXPECT_EQ(validateDateFmtStr(nullptr), 0);
    EXPECT_EQ(validateTimeFmtStr(nullptr), 0);
}

TEST_F(NlsInfo, CodePageTables)
{
    EXPECT_EQ(nlsGetUCSTable(367), ucsUSASCII);
    EXPECT_EQ(nlsGetUCSTable(437), ucsCP437);
    EXPECT_EQ(nlsGetUCSTable(819), ucsISO88591);
    EXPECT_EQ(nlsGetUCSTable(850), ucsCP850);
    EXPECT_EQ(nlsGetUCSTable(1252), nullptr);
    for (const uint16_t *t : {ucsUSASCII, ucsISO88591, ucsCP437, ucsCP850}) {
        // 0xFFFF marks a byte without a mapping; the conversions report such a byte with -2.
        for (int b = 0; b < 32; b++) EXPECT_EQ(t[b], 0xFFFF) << b;
        EXPECT_EQ(t[127], 0xFFFF);
        for (int b = 32; b < 127; b++) EXPECT_EQ(t[b], b);
    }
    for (int b = 128; b < 256; b++) {
        EXPECT_EQ(ucsUSASCII[b], 0xFFFF);
        EXPECT_EQ(ucsISO88591[b], b < 160 ? 0xFFFF : b);
    }
    // The same byte differs by code page: 0xE6 is the Greek letter mu in 437 but the micro sign in
    // 850. That is why UcsToLocal expects 437 to refuse 0x00B5.
    EXPECT_EQ(ucsCP437[0xE6], 0x03BC);
    EXPECT_EQ(ucsCP850[0xE6], 0x00B5);
    EXPECT_EQ(ucsCP437[0xFE], 0x25A0);
    EXPECT_EQ(ucsCP850[0x9B], 0x00F8);
}

TEST_F(NlsInfo, LocalToUcs)
{
    // Return codes: 0 is success, -1 a code page without a table, -2 a byte without a mapping.
    // Output is two bytes per character, high byte first, so 0xD5 in 850 becomes 0x01 0x31.
    struct Case {
        int codePage;
        unsigned char byte;
        int rc;
        unsigned char hi, lo;
    } cases[] = {
        {437, 0x80, 0, 0x00, 0xC7}, {819, 0x85, -2, 0, 0},      {367, 0x41, 0, 0x00, 0x41}, {367, 0xC1, -2, 0, 0},
        {850, 0xD5, 0, 0x01, 0x31}, {819, 0xE9, 0, 0x00, 0xE9}, {437, 0x0A, -2, 0, 0},      {1252, 0x41, -1, 0, 0},
    };
    for (const Case &c : cases) {
        unsigned char out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        // Starts at a value no case produces, so the zero expected after a failure proves that the
        // routine sets the count itself.
        size_t produced = 99;
        EXPECT_EQ(nlsLocalToUcs(c.codePage, &c.byte, 1, out, sizeof out, &produced), c.rc) << c.codePage;
        if (c.rc == 0) {
            EXPECT_EQ(out[0], c.hi);
            EXPECT_EQ(out[1], c.lo);
            EXPECT_EQ(produced, 2u);
            EXPECT_EQ(out[2], 0xAA); // no terminator
        } else {
            EXPECT_EQ(produced, 0u);
        }
    }
    unsigned char out[2];
    size_t produced;
    // Two characters need four bytes and out holds two, hence -3.
    EXPECT_EQ(nlsLocalToUcs(437, reinterpret_cast<const unsigned char *>("ab"), 2, out, sizeof out, &produced), -3);
}

TEST_F(NlsInfo, UcsToLocal)
{
    // The input FF FF equals the marker for unmapped bytes, so a reverse search that did not
    // exclude it would match the first unmapped byte instead of returning -2.
    struct Case {
        int codePage;
        unsigned char hi, lo;
        int rc;
        unsigned char byte;
    } cases[] = {
        {850, 0x00, 0xF8, 0, 0x9B}, {819, 0x01, 0x41, -2, 0}, {367, 0x00, 0x41, 0, 0x41}, {367, 0x00, 0x7F, -2, 0},
        {367, 0x00, 0xE9, -2, 0},   {819, 0x00, 0x85, -2, 0}, {819, 0x00, 0xE9, 0, 0xE9}, {437, 0x03, 0xBC, 0, 0xE6},
        {437, 0x00, 0xB5, -2, 0},   {850, 0x00, 0x1F, -2, 0}, {850, 0xFF, 0xFF, -2, 0},   {437, 0x25, 0xA0, 0, 0xFE},
        {1252, 0x00, 0x41, -1, 0},
    };
    for (const Case &c : cases) {
        unsigned char in[2] = {c.hi, c.lo};
        unsigned char out[2] = {0xAA, 0xAA};
        size_t produced = 99;
        EXPECT_EQ(nlsUcsToLocal(c.codePage, in, 2, out, sizeof out, &produced), c.rc)
            << c.codePage << " " << int(c.hi) << " " << int(c.lo);
        if (c.rc == 0) {
            EXPECT_EQ(out[0], c.byte);
            // Unlike the other direction, this one ends its output with a zero byte that produced
            // does not count, so the buffer needs one byte more than the text.
            EXPECT_EQ(out[1], 0);
            EXPECT_EQ(produced, 1u);
        }
    }
}

TEST_F(NlsInfo, RoundTripOfEveryMappedByte)
{
    for (int cp : {367, 437, 819, 850}) {
        const uint16_t *table = nlsGetUCSTable(cp);
        for (int b = 0; b < 256; b++) {
            if (table[b] == 0xFFFF) continue;
            unsigned char byte = static_cast<unsigned char>(b), ucs[2], back[2];
            size_t n;
            ASSERT_EQ(nlsLocalToUcs(cp, &byte, 1, ucs, sizeof ucs, &n), 0);
            ASSERT_EQ(nlsUcsToLocal(cp, ucs, 2, back, sizeof back, &n), 0) << cp << " " << b;
            // Getting the same byte back also shows that no two bytes of one table share a code.
            EXPECT_EQ(back[0], b) << cp;
        }
    }
    // A text stops at the first unit without mapping and stays terminated.
    const unsigned char text[] = {0x00, 0x41, 0x00, 0x01, 0x00, 0x42};
    unsigned char out[4];
    size_t n;
    // The second unit, 0x0001, has no mapping, so the result is "A" with a count of 1 and the "B"
    // behind it is not converted.
    EXPECT_EQ(nlsUcsToLocal(819, text, sizeof text, out, sizeof out, &n), -2);
    EXPECT_EQ(n, 1u);
    EXPECT_STREQ(reinterpret_cast<char *>(out), "A");
    // Room is checked before converting: three units plus the terminator need 4 bytes, so 3 gives
    // -3 even though the text would stop after "A".
    EXPECT_EQ(nlsUcsToLocal(819, text, sizeof text, out, 3, &n), -3);
}

TEST_F(NlsInfo, GlobalObjectHoldsTheInformationObject)
{
    nlsCallbacks_t callbacks = {};
    callbacks.output[6] = [](const char *) { return 0; };
    NlsGlobalObject_t *g = newNlsGlobalObject(&callbacks);
    ASSERT_EQ(g, getNlsGlobalObjectHandle());
    EXPECT_EQ(g->nlsInfo, &nls);
    EXPECT_NE(g->nlsInfo->StrLen, nullptr);
    EXPECT_EQ(g->output[6], callbacks.output[6]);
    EXPECT_EQ(g->output[0], nullptr);
    destroyNlsGlobalObject();
    // The record can still be read through g after destruction; only its link to the information
    // object is gone.
    EXPECT_EQ(g->nlsInfo, nullptr);
    newNlsGlobalObject(nullptr);
    EXPECT_EQ(g->output[6], nullptr);
    destroyNlsGlobalObject();
}
