// Network dates: byte layout, comparison with the infinities, day arithmetic across month, year and leap-day
// borders, texts in every installed date and time format, the date and time parsers, and the month names.
#include "common/ut/dates.h"
#include "common/nls/nlsopt.h"
#include "common/nls/nlsstr.h"
#include "common/ut/linklist.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

nfDate D(unsigned y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0)
{
    nfDate r;
    r.year[0] = static_cast<unsigned char>(y >> 8);
    r.year[1] = static_cast<unsigned char>(y);
    r.mon = static_cast<unsigned char>(mo);
    r.day = static_cast<unsigned char>(d);
    r.hour = static_cast<unsigned char>(h);
    r.min = static_cast<unsigned char>(mi);
    r.sec = static_cast<unsigned char>(s);
    return r;
}

std::string show(const nfDate &d)
{
    char buf[40];
    snprintf(buf, sizeof buf, "%u-%02u-%02u %02u:%02u:%02u", d.year[0] * 256u + d.year[1], d.mon, d.day, d.hour, d.min,
             d.sec);
    return buf;
}

nfDate minusInf()
{
    nfDate d;
    dateSetMinusInfinite(&d);
    return d;
}
nfDate plusInf()
{
    nfDate d;
    dateSetPlusInfinite(&d);
    return d;
}

// Installs the formats of the given option values and puts the start formats back afterwards.
class Formats : public ::testing::Test {
protected:
    void use(int dateFormat, int timeFormat)
    {
        nlsOptSetDateFormat(dateFormat);
        nlsOptSetTimeFormat(timeFormat);
        setDateFmt(&nls);
        setTimeFmt(&nls);
    }
    void TearDown() override { use(0, 0); }
};

TEST(Dates, WireLayoutAndInfinities)
{
    const unsigned char minus[7] = {0, 0, 0, 0, 0, 0, 0};
    const unsigned char plus[7] = {0xFF, 0xFF, 0, 0, 0, 0, 0};
    nfDate d;
    memset(&d, 0x55, sizeof d);
    dateSetMinusInfinite(&d);
    EXPECT_EQ(0, memcmp(&d, minus, 7));
    memset(&d, 0x55, sizeof d);
    dateSetPlusInfinite(&d);
    EXPECT_EQ(0, memcmp(&d, plus, 7));

    nfDate x = D(2005, 1, 7, 13, 4, 9);
    const unsigned char bytes[7] = {0x07, 0xD5, 1, 7, 13, 4, 9};
    EXPECT_EQ(0, memcmp(&x, bytes, 7));

    vrDate_t v;
    dateNfdateToVrdate(&x, &v);
    EXPECT_EQ(v.year, 2005);
    EXPECT_EQ(v.mon, 1);
    EXPECT_EQ(v.day, 7);
    EXPECT_EQ(v.hour, 13);
    EXPECT_EQ(v.min, 4);
    EXPECT_EQ(v.sec, 9);
    nfDate back;
    dateVrdateToNfdate(&v, &back);
    EXPECT_EQ(0, memcmp(&back, bytes, 7));
}

TEST(Dates, BrokenDownTime)
{
    struct tm tm = {};
    tm.tm_year = 99;
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 58;
    nfDate d;
    dateConvert(&tm, &d);
    EXPECT_EQ(show(d), "1999-12-31 23:59:58");

    struct tm out;
    memset(&out, 0x7F, sizeof out);
    EXPECT_EQ(dateNFDate2Tm(&out, &d), &out);
    EXPECT_EQ(out.tm_year, 99);
    EXPECT_EQ(out.tm_mon, 11);
    EXPECT_EQ(out.tm_mday, 31);
    EXPECT_EQ(out.tm_hour, 23);
    EXPECT_EQ(out.tm_min, 59);
    EXPECT_EQ(out.tm_sec, 58);
    EXPECT_EQ(out.tm_wday, 0);
    EXPECT_EQ(out.tm_yday, 0);
    EXPECT_EQ(out.tm_isdst, 1);
}

TEST(Dates, Compare)
{
    struct Case {
        nfDate a, b;
        int sign;
    };
    const Case cases[] = {
        {minusInf(), D(1990, 1, 1), -1},
        {D(1, 1, 1), minusInf(), 1},
        {plusInf(), D(2099, 12, 31, 23, 59, 59), 1},
        {D(65534, 12, 31), plusInf(), -1},
        {minusInf(), plusInf(), -1},
        {D(2000, 5, 5, 5, 5, 5), D(2000, 5, 5, 5, 5, 5), 0},
        {D(256, 1, 1), D(255, 12, 31), 1}, // the high year byte decides first
        {D(2000, 2, 1), D(2000, 1, 31), 1},
        {D(2000, 1, 2), D(2000, 1, 1, 23, 59, 59), 1},
        {D(2000, 1, 1, 10), D(2000, 1, 1, 9, 59, 59), 1},
        {D(2000, 1, 1, 0, 1), D(2000, 1, 1, 0, 0, 59), 1},
        {D(2000, 1, 1, 0, 0, 1), D(2000, 1, 1, 0, 0, 2), -1},
        {D(1999, 12, 31), D(2000, 1, 1), -1},
    };
    for (const Case &c : cases) {
        int r = dateCmp(&c.a, &c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << show(c.a) << " vs " << show(c.b);
    }
}

TEST(Dates, DayNumbers)
{
    struct Case {
        nfDate d;
        uint32_t number;
    };
    const Case cases[] = {
        {D(2000, 1, 1), (2000u << 16) + 1},
        {D(2000, 3, 1), (2000u << 16) + 61},
        {D(1999, 3, 1), (1999u << 16) + 60},
        {D(2000, 12, 31), (2000u << 16) + 366},
        {D(2000, 13, 1), 0},
        {D(2000, 0, 1), 0},
        {plusInf(), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(makeday(&c.d), c.number) << show(c.d);

    struct Back {
        uint32_t number;
        const char *date;
    };
    const Back backs[] = {
        {(1999u << 16) + 365, "1999-12-31"},
        {(1999u << 16) + 366, "2000-01-01"}, // the day part runs over into the next year
        {(2000u << 16) + 366, "2000-12-31"},
        {(2000u << 16) + 60, "2000-02-29"},
        {(1900u << 16) + 60, "1900-03-01"}, // 1900 is not a leap year
        {(2000u << 16) + 365 + 366 + 1, "2002-01-01"},
    };
    for (const Back &b : backs) {
        nfDate d = D(1, 2, 3, 4, 5, 6);
        makedate(b.number, &d);
        EXPECT_EQ(show(d), std::string(b.date) + " 04:05:06") << "only year, month and day are written";
    }
}

TEST(Dates, AddDays)
{
    struct Case {
        nfDate in;
        int days;
        const char *out;
    };
    const Case cases[] = {
        {D(2000, 2, 28, 13, 4, 9), 1, "2000-02-29 13:04:09"},
        {D(1999, 2, 28, 13, 4, 9), 1, "1999-03-01 13:04:09"},
        {D(1999, 12, 31, 23, 59, 59), 1, "2000-01-01 23:59:59"},
        {D(2000, 1, 1), 366, "2001-01-01 00:00:00"},
        {D(2000, 6, 15), 0, "2000-06-15 00:00:00"},
        {D(1990, 1, 1), 10957, "2020-01-01 00:00:00"},
        {D(2000, 3, 1), -1, "2000-02-29 00:00:00"},
        {D(2000, 1, 1, 8), -1, "1999-12-31 08:00:00"},
        {D(2001, 1, 1), -366, "2000-01-01 00:00:00"},
        {D(2000, 1, 1), 70000, "2191-08-27 00:00:00"},       // beyond the 16-bit day part of a day number
        {D(65535, 12, 31), 1, "65535-00-00 00:00:00"},       // past the last year: plus infinity
        {D(0, 1, 1), -1, "0-00-00 00:00:00"},                // before the first: minus infinity
        {D(2000, 13, 1, 1, 2, 3), 5, "2000-13-01 01:02:03"}, // no valid month: unchanged
    };
    for (const Case &c : cases) {
        nfDate out;
        dateIncr(&c.in, c.days, &out);
        EXPECT_EQ(show(out), c.out) << show(c.in) << " + " << c.days;
    }
    nfDate same = D(2000, 2, 28, 1, 2, 3);
    dateIncr(&same, 1, &same);
    EXPECT_EQ(show(same), "2000-02-29 01:02:03") << "in place";
}

TEST(Dates, DayDifference)
{
    struct Case {
        nfDate a, b;
        unsigned days;
    };
    const Case cases[] = {
        {D(2000, 5, 5), D(2000, 5, 5), 0},
        {D(2000, 5, 4), D(2000, 5, 5), 0},
        {D(2000, 1, 1), D(1999, 12, 31), 1},
        {D(2001, 1, 1), D(2000, 1, 1), 366},
        {D(2000, 1, 1), D(1999, 1, 1), 365},
        {D(2000, 3, 1), D(2000, 2, 28), 2},
        {D(2020, 1, 1), D(1990, 1, 1), 10957},
        {D(2000, 5, 5, 0, 0, 0), D(2000, 5, 5, 23, 59, 59), 0}, // times of day do not count
        {D(2000, 5, 6, 0, 0, 0), D(2000, 5, 5, 23, 59, 59), 1},
        {D(2191, 8, 27), D(2000, 1, 1), 70000}, // more than 16 bits of days
        {plusInf(), D(2000, 1, 1), 0},          // no valid month on either side: 0
        {D(2000, 1, 1), minusInf(), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(dateSub(&c.a, &c.b), c.days) << show(c.a) << " - " << show(c.b);
}

TEST_F(Formats, TextsInEveryInstalledFormat)
{
    struct Case {
        int dateFormat, timeFormat;
        const char *date, *time;
    };
    const Case cases[] = {
        {0, 0, "01/07/2005", "13:04:09"}, {1, 1, "01/07/2005", "13:04:09"},   {2, 2, "07-01-2005", "13,04,09"},
        {3, 3, "2005-01-07", "13.04.09"}, {4, 4, "07.01.2005", "01:04:09PM"}, {5, 1, "2005.01.07", "13:04:09"},
    };
    const nfDate d = D(2005, 1, 7, 13, 4, 9);
    for (const Case &c : cases) {
        use(c.dateFormat, c.timeFormat);
        char date[12], time[12];
        memset(date, '#', sizeof date);
        memset(time, '#', sizeof time);
        dateFmt(&d, date, time);
        EXPECT_STREQ(date, c.date) << "DATEFORMAT " << c.dateFormat;
        EXPECT_STREQ(time, c.time) << "TIMEFORMAT " << c.timeFormat;
        char both[24];
        EXPECT_EQ(dateNfDateToString(&d, both), both);
        EXPECT_EQ(std::string(both), std::string(c.date) + " " + c.time);
    }

    use(1, 1);
    char date[12], time[12] = "untouched";
    psDateFormat(&d, date, nullptr);
    EXPECT_STREQ(date, "01/07/2005");
    dateFmt(&d, nullptr, time);
    EXPECT_STREQ(time, "13:04:09");

    // A date text shorter than nine characters gets two blanks, so columns line up.
    strcpy(nls.dateFormat, "%m/%d/%y");
    dateFmt(&d, date, nullptr);
    EXPECT_STREQ(date, "01/07/05  ");
}

TEST_F(Formats, TimeToString)
{
    const char *oldTz = getenv("TZ");
    std::string saved = oldTz != nullptr ? oldTz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    use(3, 3);
    time_t t = 946684799; // 1999-12-31 23:59:59 UTC
    char out[24];
    EXPECT_EQ(dateTimeToString(&t, out), out);
    EXPECT_STREQ(out, "1999-12-31 23.59.59");
    if (oldTz != nullptr) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(Formats, ParseDates)
{
    struct Case {
        int dateFormat;
        const char *text;
        int rc;
        const char *date;
    };
    const Case cases[] = {
        {1, "12/31/99", 0, "1999-12-31"},
        {1, "1/1/05", 0, "2005-01-01"},
        {1, "02/30/2000", RC_DATE_INVALID, nullptr},
        {1, "13/01/2000", RC_DATE_INVALID, nullptr},
        {1, "01/01/1500", RC_DATE_INVALID, nullptr},
        {1, "02/29/2000", 0, "2000-02-29"},
        {1, "02/29/1900", RC_DATE_INVALID, nullptr},
        {1, "2/29/04", 0, "2004-02-29"},
        {1, "2/29/03", RC_DATE_INVALID, nullptr},
        {1, "4/31/2001", RC_DATE_INVALID, nullptr},
        {1, "1/1/89", 0, "2089-01-01"},
        {1, "1/1/90", 0, "1990-01-01"},
        {1, "1/1/1989", RC_DATE_INVALID, nullptr},
        {1, "1/1/1990", 0, "1990-01-01"},
        {1, " 1/ 2/ 2003", 0, "2003-01-02"},
        {1, "0/1/2000", RC_DATE_INVALID, nullptr},
        {1, "1/0/2000", RC_DATE_INVALID, nullptr},
        {1, "1/1/-5", RC_DATE_INVALID, nullptr},
        {1, "1/1/70000", RC_DATE_INVALID, nullptr},
        {1, "12/31", RC_DATE_INVALID, nullptr},
        {1, "12-31-1999", RC_DATE_INVALID, nullptr},
        {1, "", RC_DATE_INVALID, nullptr},
        {1, "today", RC_DATE_INVALID, nullptr},
        {2, "31-12-1999", 0, "1999-12-31"},
        {3, "1999-12-31", 0, "1999-12-31"},
        {3, "99-12-31", 0, "1999-12-31"},
        {4, "31.12.1999", 0, "1999-12-31"},
        {4, "31/12/1999", RC_DATE_INVALID, nullptr},
        {5, "2024.2.29", 0, "2024-02-29"},
    };
    for (const Case &c : cases) {
        use(c.dateFormat, 1);
        nfDate d = D(1111, 11, 11, 7, 8, 9);
        EXPECT_EQ(dateParse(c.text, &d), c.rc) << c.text;
        const std::string expect = c.date != nullptr ? std::string(c.date) + " 07:08:09" : "1111-11-11 07:08:09";
        EXPECT_EQ(show(d), expect) << c.text;
    }

    // A format that names no year cannot be read.
    nfDate d = D(1111, 11, 11);
    EXPECT_EQ(strpDate("1/2/3", "%m/%d", &d), RC_DATE_INVALID);
    EXPECT_EQ(strpDate("3/2/1", "%y/%m/%d", &d), 0);
    EXPECT_EQ(show(d), "2003-02-01 00:00:00");
}

TEST_F(Formats, ParseDaysFromToday)
{
    struct Case {
        const char *text;
        int days;
    };
    const Case cases[] = {{"+0", 0}, {"+1", 1}, {"+30", 30}, {"+", 0}};
    for (const Case &c : cases) {
        nfDate before, after, got;
        dateLocal(&before);
        EXPECT_EQ(dateParse(c.text, &got), 0) << c.text;
        dateLocal(&after);
        nfDate lo, hi;
        dateIncr(&before, c.days, &lo);
        dateIncr(&after, c.days, &hi);
        EXPECT_GE(dateCmp(&got, &lo), 0) << c.text << ": " << show(got);
        EXPECT_LE(dateCmp(&got, &hi), 0) << c.text << ": " << show(got);
    }
}

TEST_F(Formats, ParseTimes)
{
    struct Case {
        int timeFormat;
        const char *text;
        int rc;
        const char *time;
    };
    const Case cases[] = {
        {1, "7", 0, "07:00:00"},
        {1, "7:30", 0, "07:30:00"},
        {1, "07:30:15", 0, "07:30:15"},
        {1, "23:59:59", 0, "23:59:59"},
        {1, "0:0:0", 0, "00:00:00"},
        {1, "24:00:00", RC_DATE_INVALID, nullptr},
        {1, "12:60:00", RC_DATE_INVALID, nullptr},
        {1, "12:00:60", RC_DATE_INVALID, nullptr},
        {1, "-1:00:00", RC_DATE_INVALID, nullptr},
        {1, "7 ", 0, "07:00:00"},
        {1, "7:30 ", 0, "07:30:00"},
        {1, "7x", RC_DATE_INVALID, nullptr},
        {1, "7:", RC_DATE_INVALID, nullptr},
        {1, "7:30x", RC_DATE_INVALID, nullptr},
        {1, "", RC_DATE_INVALID, nullptr},
        {1, "noon", RC_DATE_INVALID, nullptr},
        {2, "7,30", 0, "07:30:00"},
        {2, "7:30", RC_DATE_INVALID, nullptr},
        {3, "18.45.01", 0, "18:45:01"},
        {4, "12:00:00PM", 0, "12:00:00"},
        {4, "1:00:00PM", 0, "13:00:00"},
        {4, "1:00:00pm", 0, "13:00:00"},
        {4, "11:59:59 AM", 0, "11:59:59"},
        {4, "12:30:00AM", 0, "00:30:00"}, // midnight hour
        {4, "1:00:00", RC_DATE_INVALID, nullptr},
        {4, "13:00:00PM", RC_DATE_INVALID, nullptr},
        {4, "0:00:00AM", RC_DATE_INVALID, nullptr},
        {4, "1:00:00XM", RC_DATE_INVALID, nullptr},
        {4, "7 PM", 0, "19:00:00"},
        {4, "7:30 am", 0, "07:30:00"},
        {4, "7", RC_DATE_INVALID, nullptr},
    };
    for (const Case &c : cases) {
        use(1, c.timeFormat);
        nfDate d = D(1999, 12, 31, 11, 22, 33);
        EXPECT_EQ(timeParse(c.text, &d), c.rc) << c.text << " with TIMEFORMAT " << c.timeFormat;
        const std::string expect = std::string("1999-12-31 ") + (c.time != nullptr ? c.time : "11:22:33");
        EXPECT_EQ(show(d), expect) << c.text << " with TIMEFORMAT " << c.timeFormat;
    }
}

TEST(Dates, MonthNames)
{
    const char *oldAll = getenv("LC_ALL");
    std::string saved = oldAll != nullptr ? oldAll : "";
    setenv("LC_ALL", "C", 1);
    LinkedList_t *months = dateNlsMonthLL();
    ASSERT_NE(months, nullptr);
    EXPECT_EQ(dateNlsMonthLL(), months) << "made once";
    ASSERT_EQ(months->llGetNumItems(months), 12u);
    const char *names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    llNode_t *n = nullptr;
    for (const char *name : names) {
        n = months->llGetNextItem(months, n);
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(static_cast<const char *>(months->llGetData(months, n)), name);
    }
    if (oldAll != nullptr) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
}

} // namespace
