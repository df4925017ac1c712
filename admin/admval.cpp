// The formatters of the typed values of a table row: each reads its value's data from the stream and writes
// the text of one cell; what does not fit the cell becomes the column's value buffer for the continuation
// lines. Numbers are grouped with the separators of the number format in force, dates and times follow the
// date and time formats.
#include "admin/admtab.h"
#include "admin/admverb.h"
#include "common/cu/codepage.h"
#include "common/mem/vrkmem.h"
#include "common/ut/byteorder.h"
#include "common/ut/clmisc.h"
#include "common/ut/dates.h"
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kAggregateChunk = 500;
// Room a member is given in an aggregate besides its data: numbers and dates are written longer than they travel.
constexpr uint32_t kMemberTextRoom = 48;
// Aggregates may nest, each level a header read from the stream; deeper nesting than this is not followed.
constexpr uint32_t kMaxAggregateDepth = 16;
// A decimal number travels as at most this many characters.
constexpr uint32_t kDecimalTextMax = 31;
constexpr uint32_t kNumberTextSize = 400;

uint32_t dataLength(const unsigned char *header) { return GetTwo(header + 4); }

uint8_t codePageOf(respFmtCtx_t *ctx) { return ctx->table ? ctx->table->codePage : static_cast<uint8_t>(CP_ASCII); }

columnHdr_t &columnOf(respFmtCtx_t *ctx, uint32_t column) { return ctx->columns[column]; }

void setValue(columnHdr_t &col, char *buffer, char *position, uint32_t remaining)
{
    if (col.valueBuffer && col.valueBuffer != buffer) VRK_FREE(col.valueBuffer);
    col.valueBuffer = buffer;
    col.position = position;
    col.remaining = remaining;
}

// The value's data bytes, of which a fixed-size type needs need; a shorter value cannot be read as that type.
int readData(respFmtCtx_t *ctx, const unsigned char *header, unsigned char *data, uint32_t need, Sess_o *sess)
{
    const uint32_t n = dataLength(header);
    const uint32_t keep = std::min(n, need);
    int rc = GetResponseBytes(ctx, data, keep, sess);
    if (rc == RC_OK && n > keep) rc = GetResponseBytes(ctx, nullptr, n - keep, sess);
    if (rc != RC_OK) return rc;
    return n < need ? RC_PROTOCOL : RC_OK;
}

// The split rule of numbers, dates and times: the first width characters in the cell, the rest kept for the
// continuation line (dropped when no buffer can be had for it).
void split(respFmtCtx_t *ctx, uint32_t column, char *out, uint32_t width, const char *text)
{
    const size_t len = strlen(text);
    if (len <= width) {
        memcpy(out, text, len + 1);
        return;
    }
    memcpy(out, text, width);
    out[width] = '\0';
    char *rest = VRK_STRDUP(text + width);
    if (rest) setValue(columnOf(ctx, column), rest, rest, static_cast<uint32_t>(len - width));
}

// A text that may be longer than the cell: whole when it fits, else its first line wrapped at a blank and the
// text kept as the column's value buffer. The buffer is the caller's heap copy of text and is taken over.
int wrapOwned(respFmtCtx_t *ctx, uint32_t column, char *out, uint32_t width, char *buffer, Sess_o *sess)
{
    const uint32_t len = static_cast<uint32_t>(strlen(buffer));
    if (len <= width) {
        memcpy(out, buffer, len + 1);
        VRK_FREE(buffer);
        return RC_OK;
    }
    char *pos = buffer;
    uint32_t rem = len;
    int rc = FormatText(ctx, out, width, &pos, &rem, codePageOf(ctx), sess);
    if (rc == RC_OK && rem > 0) {
        size_t n = strlen(out);
        if (n > 0 && out[n - 1] == '\n') out[n - 1] = '\0';
        setValue(columnOf(ctx, column), buffer, pos, rem);
        return RC_OK;
    }
    VRK_FREE(buffer);
    return rc;
}

// A signed magnitude: "-" first, the digits split in the rest of the cell.
void signedText(respFmtCtx_t *ctx, uint32_t column, char *out, uint32_t width, bool negative, const char *digits)
{
    if (!negative) {
        split(ctx, column, out, width, digits);
        return;
    }
    if (width == 0) {
        std::string all = std::string("-") + digits;
        split(ctx, column, out, width, all.c_str());
        return;
    }
    out[0] = '-';
    split(ctx, column, out + 1, width - 1, digits);
}

int formatDatePart(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t width, uint32_t column,
                   Sess_o *sess, bool date, bool time)
{
    nfDate d{};
    int rc = readData(ctx, header, reinterpret_cast<unsigned char *>(&d), sizeof d, sess);
    if (rc != RC_OK) return rc;
    char dateText[64] = "", timeText[64] = "";
    dateFmt(&d, date ? dateText : nullptr, time ? timeText : nullptr);
    if (date && time) {
        char *whole = VRK_STRDUP((std::string(dateText) + " " + timeText).c_str());
        if (!whole) return ADM_FMT_NOMEM;
        return wrapOwned(ctx, column, out, width, whole, sess);
    }
    split(ctx, column, out, width, date ? dateText : timeText);
    return RC_OK;
}

} // namespace

int FormatColumn(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t width, uint32_t column,
                 Sess_o *sess)
{
    out[0] = '\0';
    switch (header[0]) {
    case ADM_VAL_AGGREGATE: return FormatAggregate(ctx, header, out, width, column, sess);
    case ADM_VAL_STRING: return FormatString(ctx, header, out, width, column, sess);
    case ADM_VAL_UNSIGNED: return FormatUnsigned(ctx, header, out, width, column, sess);
    case ADM_VAL_SIGNED: return FormatInteger(ctx, header, out, width, column, sess);
    case ADM_VAL_DECIMAL: return FormatFloat(ctx, header, out, width, column, sess);
    case ADM_VAL_DATE: return FormatDate(ctx, header, out, width, column, sess);
    case ADM_VAL_TIME: return FormatTime(ctx, header, out, width, column, sess);
    case ADM_VAL_DATETIME: return FormatDateTime(ctx, header, out, width, column, sess);
    default:
        // The empty value, and a type this client does not know: its data is passed over and the cell is empty,
        // so that the rest of the stream stays readable.
        return FormatSkip(ctx, header, out, width, column, sess);
    }
}

int FormatSkip(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t, uint32_t, Sess_o *sess)
{
    out[0] = '\0';
    const uint32_t n = dataLength(header);
    return n > 0 ? GetResponseBytes(ctx, nullptr, n, sess) : RC_OK;
}

int FormatString(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t width, uint32_t column,
                 Sess_o *sess)
{
    const uint32_t n = dataLength(header);
    char *text = nullptr;
    int rc = admReadText(ctx, n, codePageOf(ctx), sess, &text);
    if (rc != RC_OK) return rc;
    char *pos = text;
    uint32_t rem = n;
    rc = FormatText(ctx, out, width, &pos, &rem, codePageOf(ctx), sess);
    size_t len = strlen(out);
    if (len > 0 && out[len - 1] == '\n') out[len - 1] = '\0';
    if (rc == RC_OK && rem > 0) {
        setValue(columnOf(ctx, column), text, pos, rem);
        return RC_OK;
    }
    VRK_FREE(text);
    return rc;
}

int FormatUnsigned(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t width, uint32_t column,
                   Sess_o *sess)
{
    unsigned char data[4];
    int rc = readData(ctx, header, data, sizeof data, sess);
    if (rc != RC_OK) return rc;
    char digits[32];
    const char *text = itoca(GetFour(data), digits, sizeof digits, 0);
    split(ctx, column, out, width, text ? text : "");
    return RC_OK;
}

int FormatInteger(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t width, uint32_t column,
                  Sess_o *sess)
{
    unsigned char data[4];
    int rc = readData(ctx, header, data, sizeof data, sess);
    if (rc != RC_OK) return rc;
    const int64_t value = static_cast<int32_t>(GetFour(data));
    const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
    char digits[32];
    const char *text = itoca(magnitude, digits, sizeof digits, 0);
    signedText(ctx, column, out, width, value < 0, text ? text : "");
    return RC_OK;
}

int FormatFloat(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t width, uint32_t column,
                Sess_o *sess)
{
    char text[kDecimalTextMax + 1];
    const uint32_t n = std::min(dataLength(header), kDecimalTextMax);
    int rc = readData(ctx, header, reinterpret_cast<unsigned char *>(text), n, sess);
    if (rc != RC_OK) return rc;
    text[n] = '\0';
    Cvt2ClientCS(codePageOf(ctx), reinterpret_cast<unsigned char *>(text), n);

    // The server writes its own decimal point; where the locale's differs, the number is read again with it.
    char *stop = nullptr;
    double value = strtod(text, &stop);
    if (*stop != '\0') {
        *stop = localeconv()->decimal_point[0];
        value = strtod(text, &stop);
    }
    const uint32_t places = header[3];
    for (uint32_t i = 0; i < places && std::isfinite(value); ++i) value *= 10;
    value += value < 0 ? -0.5 : 0.5;
    const bool negative = value < 0;
    const double magnitude = negative ? -value : value;

    char digits[kNumberTextSize];
    const char *shown = nullptr;
    if (!std::isfinite(magnitude) || magnitude >= 18446744073709551615.0) {
        shown = nullptr; // beyond any whole number this client writes: shown as the server wrote it
    } else if (magnitude >= 4294967295.0) {
        char whole[kNumberTextSize];
        snprintf(whole, sizeof whole, "%f", magnitude);
        if (char *dot = strchr(whole, '.')) *dot = '\0';
        shown = i64toca(ChtoI64(whole, 10), digits, sizeof digits, places);
    } else {
        shown = itoca(static_cast<uint32_t>(magnitude), digits, sizeof digits, places);
    }
    if (!shown) {
        split(ctx, column, out, width, text);
        return RC_OK;
    }
    signedText(ctx, column, out, width, negative, shown);
    return RC_OK;
}

int FormatDate(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t width, uint32_t column, Sess_o *sess)
{
    return formatDatePart(ctx, header, out, width, column, sess, true, false);
}

int FormatTime(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t width, uint32_t column, Sess_o *sess)
{
    return formatDatePart(ctx, header, out, width, column, sess, false, true);
}

int FormatDateTime(respFmtCtx_t *ctx, const unsigned char *header, char *out, uint32_t width, uint32_t column,
                   Sess_o *sess)
{
    return formatDatePart(ctx, header, out, width, column, sess, true, true);
}

int FormatAggregate(respFmtCtx_t *ctx, const unsigned char *, char *out, uint32_t width, uint32_t column, Sess_o *sess)
{
    if (ctx->aggregateDepth >= kMaxAggregateDepth) return RC_PROTOCOL;
    uint32_t size = kAggregateChunk;
    char *joined = static_cast<char *>(VRK_MALLOC(size));
    if (!joined) return ADM_FMT_NOMEM;
    joined[0] = '\0';
    uint32_t len = 0;
    ++ctx->aggregateDepth;
    auto fail = [&](int rc) {
        VRK_FREE(joined);
        --ctx->aggregateDepth;
        return rc;
    };
    for (;;) {
        unsigned char member[ADM_VALHDR_LEN];
        int rc = GetResponseBytes(ctx, member, sizeof member, sess);
        if (rc != RC_OK) return fail(rc);
        if (member[0] == ADM_VAL_AGGR_END) {
            --ctx->aggregateDepth;
            return wrapOwned(ctx, column, out, width, joined, sess);
        }
        const uint32_t need = len + std::max(dataLength(member), kMemberTextRoom) + 2;
        if (need > size) {
            uint32_t grown = size;
            while (grown < need) grown += kAggregateChunk;
            char *bigger = static_cast<char *>(VRK_REALLOC(joined, grown));
            if (!bigger) return fail(ADM_FMT_NOMEM);
            joined = bigger;
            size = grown;
        }
        if (len > 0) {
            joined[len++] = ' ';
            joined[len] = '\0';
        }
        rc = FormatColumn(ctx, member, joined + len, size - len - 1, column, sess);
        if (rc != RC_OK) return fail(rc);
        columnHdr_t &col = columnOf(ctx, column);
        if (col.valueBuffer) {
            setValue(col, nullptr, nullptr, 0);
            return fail(ADM_FMT_NOFIT);
        }
        len = static_cast<uint32_t>(strlen(joined));
    }
}
