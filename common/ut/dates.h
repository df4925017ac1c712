// Dates and times as the system stores and sends them: the 7-byte network date with its two infinities, the
// window client's native-year form, comparison, day arithmetic, and conversion to and from text in the user's
// date and time formats held by the process's NLS information object.
#pragma once
#include "common/ut/nfdate.h"
#include <cstdint>
#include <ctime>

struct LinkedList_t;

// The same fields with a native year.
struct vrDate_t {
    uint16_t year;
    uint8_t mon;
    uint8_t day;
    uint8_t hour;
    uint8_t min;
    uint8_t sec;
};

// Date and time parsers: the text does not match the format or a value is out of range.
enum { RC_DATE_INVALID = 2 };

void dateLocal(nfDate *out);
void dateConvert(const struct tm *tm, nfDate *out);
struct tm *dateNFDate2Tm(struct tm *out, const nfDate *in);
void dateNfdateToVrdate(const nfDate *in, vrDate_t *out);
void dateVrdateToNfdate(const vrDate_t *in, nfDate *out);
void dateSetMinusInfinite(nfDate *d);
void dateSetPlusInfinite(nfDate *d);
// < 0 when a is earlier, 0 when equal, > 0 when later.
int dateCmp(const nfDate *a, const nfDate *b);
// out = in moved by days days (forward or back), time of day unchanged.
void dateIncr(const nfDate *in, int days, nfDate *out);
// Whole days from b to a, 0 when a is earlier.
unsigned dateSub(const nfDate *a, const nfDate *b);
// Year in the upper 16 bits, day of the year (1 = January 1st) in the lower 16; 0 for a month outside 1-12.
uint32_t makeday(const nfDate *d);
// Year, month and day of out from a day number whose day part may exceed its year.
void makedate(uint32_t dayNumber, nfDate *out);

// Date and time texts in the formats in force; outputs of at least 12 bytes, either may be null.
void dateFmt(const nfDate *d, char *dateOut, char *timeOut);
void psDateFormat(const nfDate *d, char *dateOut, char *timeOut);
// "date time" into out (at least 24 bytes); returns out.
char *dateNfDateToString(const nfDate *d, char *out);
char *dateTimeToString(const time_t *t, char *out);

// Date text (or "+days" from today) into year, month and day of out; time text into hour, minute and second.
// -> 0, or RC_DATE_INVALID with out unchanged.
int dateParse(const char *text, nfDate *out);
int timeParse(const char *text, nfDate *out);
int strpDate(const char *text, const char *format, nfDate *out);
int strpTime(const char *text, const char *format, nfDate *out);

// The twelve month names of the locale, January first; made once, the same list on every call.
LinkedList_t *dateNlsMonthLL();
