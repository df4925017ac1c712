// Number texts for the user interfaces. Separators come from the process's NLS information object, so
// every text follows the NUMBERFORMAT and TIMEFORMAT in force; rates and elapsed times use the time of day.
#include "common/ut/numfmt.h"
#include "common/nls/nlsstr.h"
#include "common/ut/clmisc.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include <cstdio>
#include <cstring>

// Number texts are built from the right: numStrFormat takes a plain digit string and writes it
// backwards into a blank-filled field, adding the separators held in nls. The 32-bit front ends
// print the value to digits and pass them on, and the KB to PB formatter goes through them with
// its size scaled to hundredths. The 64-bit count and rate texts rely on itoca64 and i64toca
// instead. Results go into the caller's buffers, and a returned pointer may lie inside the buffer
// rather than at its start.
const uint32_t kilobyte = 1024;
const uint32_t megabyte = 1048576;
const uint32_t gigabyte = 1073741824;

static constexpr size_t maxDigitText = 34;

// With '.' and ',' as separators, "1234567" and two decimals give "12,345.67": 7 and 6 are
// written, then the decimal separator, then 5, 4, 3, a thousands separator, 2 and 1.
char *numStrFormat(const char *digits, char *field, uint8_t size, uint8_t decimals)
{
    if (field == nullptr) return nullptr;
    uint8_t code = 0;
    size_t length = 0;
    if (digits == nullptr) code |= NUMFMT_NO_TEXT;
    else if ((length = strlen(digits)) > maxDigitText) code |= NUMFMT_TEXT_TOO_LONG;
    if (size < 2) code |= NUMFMT_FIELD_TOO_SMALL;
    if (code != 0) {
        if (size >= 1) field[0] = static_cast<char>(code); // a field of size 0 has no byte for it
        return nullptr;
    }

    memset(field, ' ', size - 1u);
    field[size - 1] = '\0';
    bool negative = digits[0] == '-';
    const char *number = digits + (negative ? 1 : 0);
    size_t count = length - (negative ? 1 : 0);
    // With decimals, digits missing on the left are zeros: 5 with two decimals is 0.05.
    size_t width = count;
    if (decimals > 0 && width < decimals + 1u) width = decimals + 1u;

    char *p = field + size - 1;
    auto put = [&](char c) {
        // The digits may fill the field right down to its first byte; one character more is
        // refused, so nothing is written in front of the field.
        if (p == field) return false;
        *--p = c;
        return true;
    };
    unsigned group = 0;
    bool fits = true;
    for (size_t k = 0; k < width && fits; ++k) {
        fits = put(k < count ? number[count - 1 - k] : '0');
        if (!fits) break;
        if (decimals > 0 && k + 1 == decimals) {
            fits = put(nls.decimalSeparator);
            // Groups are counted from the decimal separator, and the last test keeps a separator
            // from leading the number: "123" stays as it is.
            group = 0;
        } else if (k + 1 > decimals && ++group % 3 == 0 && k + 1 < width) {
            fits = put(nls.thousandsSeparator);
        }
    }
    if (fits && negative) fits = put('-');
    if (!fits) {
        // The field already holds part of the number here, so after a null result just its first
        // byte has a meaning.
        field[0] = static_cast<char>(NUMFMT_NO_ROOM);
        return nullptr;
    }
    return p;
}

char *numFormatInt32ToString(int32_t value, char *field, uint8_t size, uint8_t decimals)
{
    // This early return leaves no error code in the field, unlike numStrFormat.
    if (field == nullptr || size < 2) return nullptr;
    char digits[16];
    snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
    return numStrFormat(digits, field, size, decimals);
}

char *numFormatUint32ToString(uint32_t value, char *field, uint8_t size, uint8_t decimals)
{
    if (field == nullptr || size < 2) return nullptr;
    char digits[16];
    snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
    return numStrFormat(digits, field, size, decimals);
}

char *numFormatUint64ToString(vrUint64_t value, char *out, uint8_t size)
{
    if (out == nullptr) return nullptr;
    return itoca64(value, out, size);
}

// The 9 bytes of out are enough while hour, minute and second each have at most two digits.
char *numFormatNfTimeToString(const nfDate *d, char *out)
{
    sprintf(out, "%02d%c%02d%c%02d", d->hour, nls.timeSeparator, d->min, nls.timeSeparator, d->sec);
    return out;
}

// The unit is chosen before rounding, so 1048575 bytes give 1024.0K. The blank after a plain count
// stands where the unit letter would, which keeps columns aligned.
int numFormatUint32ToMegKB(uint32_t bytes, char *out, uint8_t width)
{
    int w = width;
    if (bytes < kilobyte) return sprintf(out, "%*lu ", w, static_cast<unsigned long>(bytes));
    if (bytes < megabyte) return sprintf(out, "%*.1fK", w, bytes / static_cast<double>(kilobyte));
    if (bytes < gigabyte) return sprintf(out, "%*.1fM", w, bytes / static_cast<double>(megabyte));
    return sprintf(out, "%*.1fG", w, bytes / static_cast<double>(gigabyte));
}

char *numFormatUint64ToMegKB(vrUint64_t bytes, char *out, uint8_t width)
{
    if (out == nullptr) return nullptr;
    const uint64_t n = (static_cast<uint64_t>(bytes.hi) << 32) | bytes.lo;
    const uint64_t terabyte = static_cast<uint64_t>(gigabyte) * kilobyte;
    const uint64_t petabyte = terabyte * kilobyte;
    uint32_t shown;
    uint8_t decimals = 2;
    const char *unit;
    if (n < kilobyte) {
        shown = static_cast<uint32_t>(n);
        decimals = 0;
        unit = nullptr;
    } else if (n < megabyte) {
        // Sizes are carried as truncated hundredths: 1536 bytes give 150, shown as 1.50 KB. The
        // product is taken in 64 bits because n * 100 can exceed 32.
        shown = static_cast<uint32_t>(n * 100 / kilobyte);
        unit = "KB";
    } else if (n < gigabyte) {
        shown = static_cast<uint32_t>(n * 100 / megabyte);
        unit = "MB";
    } else if (n < terabyte) {
        double quotient = Div64byU32(bytes, gigabyte);
        TRACE(TR_TXN, "total number of bytes after Div64byU32() = %8.2f\n", quotient);
        shown = static_cast<uint32_t>(quotient * 100);
        unit = "GB";
    } else {
        // Whole terabytes or petabytes: the decimals are always 00.
        bool peta = n >= petabyte;
        vrUint64_t rem;
        // Both divisors are powers of two above 32 bits with a zero low half, so the high half
        // describes them fully. The quotient is at most 16383, and its hundredfold fits in 32
        // bits.
        vrUint64_t q = Div64(bytes, pkSet64(static_cast<uint32_t>((peta ? petabyte : terabyte) >> 32), 0), &rem);
        shown = q.lo * 100;
        unit = peta ? "PB" : "TB";
    }

    char field[17];
    const char *number = numFormatUint32ToString(shown, field, sizeof field, decimals);
    if (number == nullptr) number = "";
    if (unit != nullptr) sprintf(out, "%*s %s", width, number, unit);
    else sprintf(out, "%*s", width, number);
    char *p = out;
    while (*p != '\0' && nls.IsSpace(p)) ++p;
    // The result points past the padding into out, so it is valid just as long as out is.
    return p;
}

double numCalcOnlyXferRate(vrUint64_t bytes, double microseconds)
{
    if (microseconds == 0.0) return 0.0;
    double n = static_cast<double>((static_cast<uint64_t>(bytes.hi) << 32) | bytes.lo);
    return (n / 1024.0) / (microseconds / 1000000.0);
}

char *numCalcXferRate(vrUint64_t bytes, double microseconds, char *out)
{
    double seconds = microseconds / 1000000.0;
    double kilobytes = static_cast<double>((static_cast<uint64_t>(bytes.hi) << 32) | bytes.lo) / 1024.0;
    TRACE(TR_TXN, "xferTime/1000000 = %8.2f, Kbytes = %8.2f\n", seconds, kilobytes);
    double hundredths = seconds == 0.0 ? 0.0 : kilobytes / seconds * 100.0;
    TRACE(TR_TXN, "kilobytes / xferTime * 100 = %8.2f\n", hundredths);

    // Hundredths of KB per second as a 64-bit count; a negative time gives 0, a rate past 64 bits the largest.
    uint64_t count = 0;
    // Converting a double of 2^64 or more to uint64_t is undefined, hence the limit before the
    // cast. 1536 bytes in one second make 150 hundredths, the text 1.50.
    if (hundredths >= 18446744073709551616.0) count = UINT64_MAX;
    else if (hundredths >= 1.0) count = static_cast<uint64_t>(hundredths);
    char field[79];
    const char *text = i64toca(pkSet64(static_cast<uint32_t>(count >> 32), static_cast<uint32_t>(count)), field,
                               sizeof field, 2);
    strcpy(out, text != nullptr ? text : "0");
    return out;
}

// now is filled first because the difference is taken from it. 3725.9 seconds become 1, 2 and 5;
// the fraction is dropped, and 256 hours wrap to 0.
void numCalcElapsedTime(nfDate *out, struct timeval *now, struct timeval *start)
{
    GetTod(now);
    double micros = SubTod(now, start);
    // A start a little after now (the clock was set back) counts as no time.
    long long seconds = micros > 0.0 ? static_cast<long long>(micros / 1000000.0) : 0;
    out->hour = static_cast<uint8_t>(seconds / 3600);
    out->min = static_cast<uint8_t>(seconds % 3600 / 60);
    out->sec = static_cast<uint8_t>(seconds % 60);
}
