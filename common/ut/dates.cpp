// Network dates: conversions, comparison, day arithmetic over the Gregorian calendar, text in the NLS date and
// time formats, the parsers of user-given dates and times, and the process-wide list of localised month names.
#include "common/ut/dates.h"
#include "common/nls/nlsstr.h"
#include "common/ut/byteorder.h"
#include "common/ut/linklist.h"
#include <cctype>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Days before each month, for a common and for a leap year.
constexpr uint16_t sofar[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

constexpr uint32_t kMaxYear = 65535;

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int64_t yearLength(int64_t y) { return isLeap(y) ? 366 : 365; }
unsigned yearOf(const nfDate *d) { return GetTwo(d->year); }
int monthLength(int64_t year, unsigned mon) { return sofar[isLeap(year)][mon] - sofar[isLeap(year)][mon - 1]; }

// Sets year, month and day of out from a year and a day of the year that may lie outside that year, in either
// direction. False when the result would leave the years 0-65535 (out untouched).
bool setYearDay(int64_t year, int64_t doy, nfDate *out)
{
    while (doy > yearLength(year)) {
        doy -= yearLength(year);
        if (++year > kMaxYear) return false;
    }
    while (doy < 1) {
        if (--year < 0) return false;
        doy += yearLength(year);
    }
    const uint16_t *row = sofar[isLeap(year)];
    unsigned mon = 1;
    while (mon < 12 && row[mon] < doy) ++mon;
    SetTwo(out->year, static_cast<unsigned>(year));
    out->mon = static_cast<unsigned char>(mon);
    out->day = static_cast<unsigned char>(doy - row[mon - 1]);
    return true;
}

// Reads a decimal number as the C library's %d does: blanks, an optional sign, at least one digit.
bool readNumber(const char *&p, long &value)
{
    const char *q = p;
    while (isspace(static_cast<unsigned char>(*q))) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!isdigit(static_cast<unsigned char>(*q))) return false;
    long v = 0;
    for (; isdigit(static_cast<unsigned char>(*q)); ++q)
        if (v < 100000000) v = v * 10 + (*q - '0');
    value = negative ? -v : v;
    p = q;
    return true;
}

// A separator of the reading pattern: a blank matches any run of white space, anything else itself.
bool readSeparator(const char *&p, char sep)
{
    if (isspace(static_cast<unsigned char>(sep))) {
        while (isspace(static_cast<unsigned char>(*p))) ++p;
        return true;
    }
    if (*p != sep) return false;
    ++p;
    return true;
}

// "%d<sep>%d<sep>%d": the count of numbers read (0-3).
int readThree(const char *&p, char sep, long v[3])
{
    int n = 0;
    while (n < 3) {
        if (n > 0 && !readSeparator(p, sep)) break;
        if (!readNumber(p, v[n])) break;
        ++n;
    }
    return n;
}

// "%5s": skips white space and reads up to five other characters; false when there are none.
bool readWord5(const char *p, char word[6])
{
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    int n = 0;
    while (n < 5 && *p != '\0' && !isspace(static_cast<unsigned char>(*p))) word[n++] = *p++;
    word[n] = '\0';
    return n > 0;
}

const char *digitRun(const char *p)
{
    while (isdigit(static_cast<unsigned char>(*p))) ++p;
    return p;
}

bool endOrBlank(const char *p) { return *p == '\0' || isspace(static_cast<unsigned char>(*p)); }

// The separator of a format: its third character.
char separatorOf(const char *format) { return strlen(format) >= 3 ? format[2] : ' '; }

} // namespace

void dateConvert(const struct tm *tm, nfDate *out)
{
    SetTwo(out->year, static_cast<unsigned>(tm->tm_year + 1900));
    out->mon = static_cast<unsigned char>(tm->tm_mon + 1);
    out->day = static_cast<unsigned char>(tm->tm_mday);
    out->hour = static_cast<unsigned char>(tm->tm_hour);
    out->min = static_cast<unsigned char>(tm->tm_min);
    out->sec = static_cast<unsigned char>(tm->tm_sec);
}

void dateLocal(nfDate *out)
{
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    dateConvert(&tm, out);
}

struct tm *dateNFDate2Tm(struct tm *out, const nfDate *in)
{
    memset(out, 0, sizeof *out);
    out->tm_sec = in->sec;
    out->tm_min = in->min;
    out->tm_hour = in->hour;
    out->tm_mday = in->day;
    out->tm_mon = in->mon - 1;
    out->tm_year = static_cast<int>(yearOf(in)) - 1900;
    out->tm_isdst = 1;
    return out;
}

void dateNfdateToVrdate(const nfDate *in, vrDate_t *out)
{
    out->year = static_cast<uint16_t>(GetTwo(in->year));
    out->mon = in->mon;
    out->day = in->day;
    out->hour = in->hour;
    out->min = in->min;
    out->sec = in->sec;
}

void dateVrdateToNfdate(const vrDate_t *in, nfDate *out)
{
    SetTwo(out->year, in->year);
    out->mon = in->mon;
    out->day = in->day;
    out->hour = in->hour;
    out->min = in->min;
    out->sec = in->sec;
}

void dateSetMinusInfinite(nfDate *d) { memset(d, 0, sizeof *d); }

void dateSetPlusInfinite(nfDate *d)
{
    memset(d, 0, sizeof *d);
    SetTwo(d->year, kMaxYear);
}

int dateCmp(const nfDate *a, const nfDate *b)
{
    unsigned ya = yearOf(a), yb = yearOf(b);
    if (ya != yb) return ya > yb ? 1 : -1;
    const unsigned char fa[5] = {a->mon, a->day, a->hour, a->min, a->sec};
    const unsigned char fb[5] = {b->mon, b->day, b->hour, b->min, b->sec};
    for (int i = 0; i < 5; ++i)
        if (fa[i] != fb[i]) return fa[i] > fb[i] ? 1 : -1;
    return 0;
}

uint32_t makeday(const nfDate *d)
{
    if (d->mon < 1 || d->mon > 12) return 0;
    unsigned y = yearOf(d);
    return (y << 16) + sofar[isLeap(y)][d->mon - 1] + d->day;
}

void makedate(uint32_t dayNumber, nfDate *out)
{
    // A day part beyond the last year that fits gives the year, month and day of plus infinity.
    if (!setYearDay(dayNumber >> 16, dayNumber & 0xFFFF, out)) {
        bool late = (dayNumber & 0xFFFF) != 0;
        SetTwo(out->year, late ? kMaxYear : 0);
        out->mon = 0;
        out->day = 0;
    }
}

void dateIncr(const nfDate *in, int days, nfDate *out)
{
    nfDate result = *in;
    uint32_t dn = makeday(in);
    // A date without a valid month has no day number: it is passed on unchanged.
    if (dn != 0 && !setYearDay(dn >> 16, static_cast<int64_t>(dn & 0xFFFF) + days, &result)) {
        // Moved beyond the representable years: the open end in that direction.
        if (days > 0) dateSetPlusInfinite(&result);
        else dateSetMinusInfinite(&result);
    }
    *out = result;
}

unsigned dateSub(const nfDate *a, const nfDate *b)
{
    uint32_t da = makeday(a);
    uint32_t db = makeday(b);
    if (da == 0 || db == 0 || da < db) return 0;
    unsigned ya = da >> 16, yb = db >> 16;
    if (ya == yb) return (da & 0xFFFF) - (db & 0xFFFF);
    int64_t sum = da & 0xFFFF;
    for (unsigned y = ya; y-- > yb;) sum += yearLength(y);
    sum -= db & 0xFFFF;
    return static_cast<unsigned>(sum);
}

void psDateFormat(const nfDate *d, char *dateOut, char *timeOut)
{
    const nlsInfo_t *info = &nls;
    struct tm tm;
    dateNFDate2Tm(&tm, d);
    if (dateOut != nullptr) {
        size_t n = strftime(dateOut, 12, info->dateFormat, &tm);
        dateOut[n] = '\0';
        if (n < 9) strcat(dateOut, "  ");
    }
    if (timeOut != nullptr) {
        size_t n = strftime(timeOut, 12, info->timeFormat, &tm);
        timeOut[n] = '\0';
    }
}

void dateFmt(const nfDate *d, char *dateOut, char *timeOut) { psDateFormat(d, dateOut, timeOut); }

char *dateNfDateToString(const nfDate *d, char *out)
{
    char date[12] = "";
    char time[12] = "";
    dateFmt(d, date, time);
    snprintf(out, 24, "%s %s", date, time);
    return out;
}

char *dateTimeToString(const time_t *t, char *out)
{
    struct tm tm;
    nfDate d;
    localtime_r(t, &tm);
    dateConvert(&tm, &d);
    return dateNfDateToString(&d, out);
}

int strpDate(const char *text, const char *format, nfDate *out)
{
    // Field positions 1-3 from the format's conversions; 0 for a field the format does not name.
    int yearPos = 0, monPos = 0, dayPos = 0;
    int conversions = 0;
    for (const char *f = format; *f != '\0' && conversions < 3; ++f) {
        if (*f != '%' || f[1] == '\0') continue;
        ++conversions;
        switch (*++f) {
        case 'Y':
        case 'y': yearPos = conversions; break;
        case 'm': monPos = conversions; break;
        case 'd': dayPos = conversions; break;
        default: break;
        }
    }
    long v[3];
    const char *p = text;
    if (readThree(p, separatorOf(format), v) < 3) return RC_DATE_INVALID;
    if (yearPos == 0 || monPos == 0 || dayPos == 0) return RC_DATE_INVALID;

    long year = v[yearPos - 1], mon = v[monPos - 1], day = v[dayPos - 1];
    if (year < 0 || (year > 99 && year < 1990) || year > static_cast<long>(kMaxYear)) return RC_DATE_INVALID;
    if (year < 90) year += 2000;
    else if (year < 100) year += 1900;
    if (mon < 1 || mon > 12) return RC_DATE_INVALID;
    if (day < 1 || day > monthLength(year, static_cast<unsigned>(mon))) return RC_DATE_INVALID;

    SetTwo(out->year, static_cast<unsigned>(year));
    out->mon = static_cast<unsigned char>(mon);
    out->day = static_cast<unsigned char>(day);
    return 0;
}

int strpTime(const char *text, const char *format, nfDate *out)
{
    int hourPos = 0, minPos = 0, secPos = 0;
    bool twelveHour = false, withAmPm = false;
    int conversions = 0;
    for (const char *f = format; *f != '\0' && conversions < 4; ++f) {
        if (*f != '%' || f[1] == '\0') continue;
        ++conversions;
        switch (*++f) {
        case 'I': twelveHour = true; [[fallthrough]];
        case 'H': hourPos = conversions; break;
        case 'M': minPos = conversions; break;
        case 'S': secPos = conversions; break;
        case 'p': withAmPm = true; break;
        default: break;
        }
    }
    const char sep = separatorOf(format);
    long v[3] = {0, 0, 0};
    long hour = 0, min = 0, sec = 0;
    char ampm[6] = "";
    bool haveAmPm = false;
    const char *p = text;
    if (readThree(p, sep, v) == 3) {
        if (hourPos == 0 || minPos == 0 || secPos == 0) return RC_DATE_INVALID;
        hour = v[hourPos - 1];
        min = v[minPos - 1];
        sec = v[secPos - 1];
        if (withAmPm) haveAmPm = readWord5(p, ampm);
    } else {
        // Short forms: the hour alone, or hour and minute when the format starts with them.
        const char *q = text;
        while (isspace(static_cast<unsigned char>(*q))) ++q;
        const char *end = digitRun(q);
        if (end == q) return RC_DATE_INVALID;
        hour = strtol(q, nullptr, 10);
        if (!endOrBlank(end)) {
            if (*end != sep || hourPos != 1 || minPos != 2) return RC_DATE_INVALID;
            const char *m = end + 1;
            end = digitRun(m);
            if (end == m || !endOrBlank(end)) return RC_DATE_INVALID;
            min = strtol(m, nullptr, 10);
        }
        if (withAmPm) haveAmPm = readWord5(end, ampm);
    }
    if (withAmPm && !haveAmPm) return RC_DATE_INVALID;
    if (twelveHour ? (hour < 1 || hour > 12) : (hour < 0 || hour > 23)) return RC_DATE_INVALID;
    if (min < 0 || min > 59 || sec < 0 || sec > 59) return RC_DATE_INVALID;
    if (withAmPm) {
        if (nls.pmText[0] != '\0' && strcasecmp(ampm, nls.pmText) == 0) {
            if (hour < 12) hour += 12;
        } else if (nls.amText[0] != '\0' && strcasecmp(ampm, nls.amText) == 0) {
            if (hour == 12) hour = 0; // 12 AM is midnight
        } else {
            return RC_DATE_INVALID;
        }
    }
    out->hour = static_cast<unsigned char>(hour);
    out->min = static_cast<unsigned char>(min);
    out->sec = static_cast<unsigned char>(sec);
    return 0;
}

int dateParse(const char *text, nfDate *out)
{
    if (text[0] == '+') {
        long days = strtol(text + 1, nullptr, 10);
        if (days > INT_MAX) days = INT_MAX;
        if (days < INT_MIN) days = INT_MIN;
        nfDate today;
        dateLocal(&today);
        dateIncr(&today, static_cast<int>(days), out);
        return 0;
    }
    return strpDate(text, nls.dateFormat, out);
}

int timeParse(const char *text, nfDate *out) { return strpTime(text, nls.timeFormat, out); }

LinkedList_t *dateNlsMonthLL()
{
    static char monthNames[12][48];
    static LinkedList_t *monthList = nullptr;
    setlocale(LC_TIME, "");
    if (monthList != nullptr) return monthList;

    LinkedList_t *list = new_LinkedList(nullptr);
    if (list == nullptr) return nullptr;
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    for (int m = 0; m < 12; ++m) {
        tm.tm_mon = m;
        if (strftime(monthNames[m], sizeof monthNames[m], "%B", &tm) == 0) monthNames[m][0] = '\0';
        if (list->llInsertAtBottom(list, monthNames[m]) == nullptr) {
            delete_LinkedList(list);
            return nullptr;
        }
    }
    monthList = list;
    return monthList;
}
