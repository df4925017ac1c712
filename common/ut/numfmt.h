// Counts, byte sizes, transfer rates and elapsed times as texts in the user's number format: a right-aligned
// formatter with the national thousands and decimal separators and its front ends for 32- and 64-bit numbers,
// sizes scaled to KB ... PB, rates in KB per second and the time of day of a date.
#pragma once
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"
#include <cstdint>
#include <sys/time.h>

extern const uint32_t kilobyte; // 1024
extern const uint32_t megabyte; // 1048576
extern const uint32_t gigabyte; // 1073741824

// Error codes that numStrFormat leaves in the first byte of the field when it returns null; they add up.
enum : uint8_t {
    NUMFMT_NO_TEXT = 1,
    NUMFMT_TEXT_TOO_LONG = 2,   // more than 34 characters
    NUMFMT_FIELD_TOO_SMALL = 4, // size below 2
    NUMFMT_NO_ROOM = 16,        // the formatted number does not fit
};

// Formats a decimal digit string (optionally "-" first) right-aligned in the first size - 1 bytes of field,
// blanks before it, a terminator at size - 1, with the decimal separator before the last decimals digits
// and thousands separators. Returns the number's first character, or null (see the codes above).
char *numStrFormat(const char *digits, char *field, uint8_t size, uint8_t decimals);
char *numFormatInt32ToString(int32_t value, char *field, uint8_t size, uint8_t decimals);
char *numFormatUint32ToString(uint32_t value, char *field, uint8_t size, uint8_t decimals);
// Digits with thousands separators, left-aligned in out; null when they do not fit in size with the terminator.
char *numFormatUint64ToString(vrUint64_t value, char *out, uint8_t size);
// hh:mm:ss of the date with the national time separator; returns out (9 bytes).
char *numFormatNfTimeToString(const nfDate *d, char *out);

// Short size text: the count and a blank below 1024, else one decimal and K, M or G, the number in width
// columns. Returns the number of characters written.
int numFormatUint32ToMegKB(uint32_t bytes, char *out, uint8_t width);
// Size text with two decimals and KB, MB, GB, TB or PB (plain count below 1024), the number in width
// columns. Returns its first non-blank character, or null for a missing out.
char *numFormatUint64ToMegKB(vrUint64_t bytes, char *out, uint8_t width);

// Kilobytes per second with two decimals and thousands separators into out; 0 for a zero time. Returns out.
char *numCalcXferRate(vrUint64_t bytes, double microseconds, char *out);
double numCalcOnlyXferRate(vrUint64_t bytes, double microseconds);
// Takes the time of day into now and sets out's hour, minute and second to the time from start to now
// (hours kept in one byte); the date bytes of out are not touched.
void numCalcElapsedTime(nfDate *out, struct timeval *now, struct timeval *start);
