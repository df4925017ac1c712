// The line wrapper and the three layouts of a table record: table (headings, underline, aligned cells),
// list (one line per column, heading ": " value, an empty line after each record) and delimited lines. Every
// line is built into the caller's 1,552-byte buffer and ends with a line end; what a cell cannot hold waits in
// the column's value buffer for the continuation lines.
#include "admin/admtab.h"
#include "admin/admglob.h"
#include "admin/admverb.h"
#include "common/cu/codepage.h"
#include "common/mem/vrkmem.h"
#include "common/ut/byteorder.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kMaxGap = 5;
constexpr uint32_t kDescriptorLen = 5;

// Appends to an output line of ADM_FMT_LINE_SIZE bytes; what would pass the buffer (room kept for the line end
// and the terminator) is cut, so a forced table wider than any line still yields whole lines.
class LineOut {
public:
    explicit LineOut(char *line) : line_(line) { line_[0] = '\0'; }
    void text(const char *t)
    {
        size_t n = strlen(t);
        size_t room = kCapacity - len_;
        if (n > room) n = room;
        memcpy(line_ + len_, t, n);
        len_ += n;
        line_[len_] = '\0';
    }
    void repeat(char c, uint32_t count)
    {
        size_t n = std::min<size_t>(count, kCapacity - len_);
        memset(line_ + len_, c, n);
        len_ += n;
        line_[len_] = '\0';
    }
    void end()
    {
        line_[len_++] = '\n';
        line_[len_] = '\0';
    }
    size_t length() const { return len_; }

private:
    static constexpr size_t kCapacity = ADM_FMT_LINE_SIZE - 2;
    char *line_;
    size_t len_ = 0;
};

// A cell's text without the line end that a "~" put at its end (the cell's line ends there anyway).
void chomp(char *text)
{
    size_t n = strlen(text);
    if (n > 0 && text[n - 1] == '\n') text[n - 1] = '\0';
}

bool hasTextLeft(const columnHdr_t &c) { return c.valueBuffer != nullptr && c.remaining > 0; }

void freeValue(columnHdr_t &c)
{
    if (c.valueBuffer) VRK_FREE(c.valueBuffer);
    c.valueBuffer = nullptr;
    c.position = nullptr;
    c.remaining = 0;
}

// Length of the longest blank-separated word of a heading.
uint32_t longestWord(const char *text, uint32_t length)
{
    uint32_t best = 0, run = 0;
    for (uint32_t i = 0; i < length; ++i) {
        run = text[i] == ' ' ? 0 : run + 1;
        best = std::max(best, run);
    }
    return best;
}

// The next piece of a column's value, wrapped at width, the buffer freed once it is all shown.
int continueValue(respFmtCtx_t *ctx, columnHdr_t &col, char *out, uint32_t width, Sess_o *sess)
{
    int rc = FormatText(ctx, out, width, &col.position, &col.remaining, ctx->table->codePage, sess);
    chomp(out);
    if (col.remaining == 0) freeValue(col);
    return rc;
}

int listLine(respFmtCtx_t *ctx, char *line, Sess_o *sess)
{
    tableHdr_t *t = ctx->table;
    LineOut out(line);
    if (t->currentColumn == -1) {
        out.end();
        t->currentColumn = 0;
        return RC_OK;
    }
    columnHdr_t &col = ctx->columns[t->currentColumn];
    const uint32_t lead = t->longestHeading + 2;
    std::string cell(std::max<uint32_t>(t->lineWidth, 1) + 2, '\0');
    int rc;
    if (!t->pending) {
        unsigned char header[ADM_VALHDR_LEN];
        rc = GetResponseBytes(ctx, header, sizeof header, sess);
        if (rc != RC_OK) return rc;
        if (header[0] == ADM_VAL_TABLE_END && t->currentColumn == 0) return ADM_FMT_END_TABLE;
        std::string heading(std::string(col.headingText ? col.headingText : "") + ": ");
        heading.resize(std::max<size_t>(heading.size(), lead) + 1, '\0');
        AlignText(heading.data(), lead, ADM_VAL_UNSIGNED);
        out.text(heading.c_str());
        uint32_t rest = t->lineWidth > lead ? t->lineWidth - lead : 1;
        rc = FormatColumn(ctx, header, cell.data(), rest, static_cast<uint32_t>(t->currentColumn), sess);
        chomp(cell.data());
    } else {
        out.repeat(' ', lead + 1);
        uint32_t rest = t->lineWidth > lead + 1 ? t->lineWidth - lead - 1 : 1;
        rc = continueValue(ctx, col, cell.data(), rest, sess);
    }
    if (rc != RC_OK) return rc;
    out.text(cell.c_str());
    out.end();
    if (hasTextLeft(col)) {
        t->pending = 1;
    } else {
        t->pending = 0;
        if (++t->currentColumn >= static_cast<int32_t>(t->columnCount)) t->currentColumn = -1;
    }
    return RC_OK;
}

int tableLine(respFmtCtx_t *ctx, char *line, Sess_o *sess, char delimiter)
{
    tableHdr_t *t = ctx->table;
    LineOut out(line);
    bool left = false;
    if (!t->pending) {
        for (uint32_t i = 0; i < t->columnCount; ++i) {
            columnHdr_t &col = ctx->columns[i];
            unsigned char header[ADM_VALHDR_LEN];
            int rc = GetResponseBytes(ctx, header, sizeof header, sess);
            if (rc != RC_OK) return rc;
            if (i == 0 && header[0] == ADM_VAL_TABLE_END) return ADM_FMT_END_TABLE;
            const bool last = i + 1 == t->columnCount;
            if (delimiter == ' ') {
                std::string cell(col.width + 2, '\0');
                rc = FormatColumn(ctx, header, cell.data(), col.width, i, sess);
                if (rc != RC_OK) return rc;
                chomp(cell.data());
                AlignText(cell.data(), col.width, col.type);
                out.text(cell.c_str());
                if (!last) out.repeat(' ', t->gap);
            } else {
                uint32_t used = static_cast<uint32_t>(out.length());
                uint32_t rest = t->lineWidth > used ? t->lineWidth - used : 1;
                std::string cell(rest + 2, '\0');
                rc = FormatColumn(ctx, header, cell.data(), rest, i, sess);
                if (rc != RC_OK) return rc;
                chomp(cell.data());
                bool quote = strchr(cell.c_str(), delimiter) != nullptr;
                if (quote) out.text("\"");
                out.text(cell.c_str());
                if (quote) out.text("\"");
                if (!last) out.repeat(delimiter, 1);
            }
            left = left || hasTextLeft(col);
        }
        // A table without columns has nothing to put a value into: only its end can follow.
        if (t->columnCount == 0) {
            unsigned char header[ADM_VALHDR_LEN];
            int rc = GetResponseBytes(ctx, header, sizeof header, sess);
            if (rc != RC_OK) return rc;
            if (header[0] != ADM_VAL_TABLE_END) return RC_PROTOCOL;
            return ADM_FMT_END_TABLE;
        }
    } else {
        for (uint32_t i = 0; i < t->columnCount; ++i) {
            columnHdr_t &col = ctx->columns[i];
            if (hasTextLeft(col)) {
                // A cell of one column still shows one character per line.
                uint32_t inner = col.width > 1 ? col.width - 1 : 1;
                std::string cell(inner + 2, '\0');
                int rc = continueValue(ctx, col, cell.data(), inner, sess);
                if (rc != RC_OK) return rc;
                AlignText(cell.data(), inner, col.type);
                out.repeat(' ', 1);
                out.text(cell.c_str());
            } else {
                out.repeat(' ', col.width);
            }
            if (i + 1 < t->columnCount) out.repeat(' ', t->gap);
            left = left || hasTextLeft(col);
        }
    }
    out.end();
    t->pending = left ? 1 : 0;
    return RC_OK;
}

} // namespace

int admReadText(respFmtCtx_t *ctx, uint32_t length, uint8_t codePage, Sess_o *sess, char **out)
{
    *out = nullptr;
    char *text = static_cast<char *>(VRK_MALLOC(length + 1));
    if (!text) return ADM_FMT_NOMEM;
    int rc = GetResponseBytes(ctx, text, length, sess);
    if (rc != RC_OK) {
        VRK_FREE(text);
        return rc;
    }
    text[length] = '\0';
    Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(text), length);
    *out = text;
    return RC_OK;
}

void admInitFmtCtx(respFmtCtx_t *context)
{
    *context = respFmtCtx_t{};
    context->hyphen = '-';
    context->displayMode = displayMode;
}

void admFreeFmtCtx(respFmtCtx_t *context)
{
    EndTabularOutput(context);
    if (context->pendingText) VRK_FREE(context->pendingText);
    context->pendingText = nullptr;
}

int FormatText(respFmtCtx_t *ctx, char *out, uint32_t width, char **position, uint32_t *remaining, uint8_t codePage,
               Sess_o *sess)
{
    out[0] = '\0';
    if (*position == nullptr) {
        if (ctx->pendingText) VRK_FREE(ctx->pendingText);
        ctx->pendingText = nullptr;
        int rc = admReadText(ctx, *remaining, codePage, sess, &ctx->pendingText);
        if (rc != RC_OK) return rc;
        *position = ctx->pendingText;
    }
    // A line always takes at least one character, so that every call makes progress.
    if (width == 0) width = 1;

    const char *start = *position;
    const uint32_t total = *remaining;
    const char *p = start;
    auto left = [&]() { return total - static_cast<uint32_t>(p - start); };
    uint32_t w = 0;
    bool ended = false;
    const char *lastChar = nullptr;   // where the last copied character was read
    const char *afterBlank = nullptr; // where the text goes on after the last copied blank
    uint32_t widthAtBlank = 0;
    while (w < width && left() > 0) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\' && left() > 2 && p[1] == '~') {
            lastChar = p;
            out[w++] = '~';
            p += 2;
            continue;
        }
        if (c == '~' || c == 0xB4) {
            out[w++] = '\n';
            ++p;
            ended = true;
            break;
        }
        lastChar = p;
        out[w++] = static_cast<char>(c);
        ++p;
        if (c == ' ') {
            afterBlank = p;
            widthAtBlank = w;
        }
    }
    if (!ended && w == width && left() > 0) {
        if (*p == ' ') {
            ++p;
        } else if (afterBlank) {
            w = widthAtBlank;
            p = afterBlank;
        } else if (width > 1) {
            // The broken word goes on in the next line from the character the hyphen took the place of.
            out[w - 1] = ctx->hyphen;
            p = lastChar;
        }
    }
    out[w] = '\0';
    *position = const_cast<char *>(p);
    *remaining = left();
    if (*remaining == 0 && ctx->pendingText) {
        *position = nullptr;
        VRK_FREE(ctx->pendingText);
        ctx->pendingText = nullptr;
    }
    return RC_OK;
}

int BeginTabularOutput(respFmtCtx_t *ctx, uint32_t lineWidth, uint8_t codePage, Sess_o *sess)
{
    EndTabularOutput(ctx);
    unsigned char head[4];
    int rc = GetResponseBytes(ctx, head, sizeof head, sess);
    if (rc != RC_OK) return rc;
    tableHdr_t *t = static_cast<tableHdr_t *>(VRK_CALLOC(1, sizeof(tableHdr_t)));
    if (!t) return ADM_FMT_NOMEM;
    ctx->table = t;
    t->columnCount = GetTwo(head);
    t->lineWidth = lineWidth;
    t->pending = 1;
    t->currentColumn = 0;
    t->codePage = codePage;
    t->titleLength = GetTwo(head + 2);
    auto fail = [&](int code) {
        EndTabularOutput(ctx);
        return code;
    };
    if (t->titleLength > 0) {
        rc = admReadText(ctx, t->titleLength, codePage, sess, &t->titleText);
        if (rc != RC_OK) return fail(rc);
        t->titleRemaining = t->titleLength;
        t->titlePosition = t->titleText;
    }
    ctx->columns = static_cast<columnHdr_t *>(VRK_CALLOC(std::max<uint32_t>(t->columnCount, 1), sizeof(columnHdr_t)));
    if (!ctx->columns) return fail(ADM_FMT_NOMEM);
    uint64_t widths = 0;
    for (uint32_t i = 0; i < t->columnCount; ++i) {
        columnHdr_t &col = ctx->columns[i];
        unsigned char d[kDescriptorLen];
        rc = GetResponseBytes(ctx, d, sizeof d, sess);
        if (rc != RC_OK) return fail(rc);
        col.width = GetTwo(d);
        col.type = d[2];
        col.headingLength = GetTwo(d + 3);
        if (col.headingLength > 0) {
            rc = admReadText(ctx, col.headingLength, codePage, sess, &col.headingText);
            if (rc != RC_OK) return fail(rc);
            col.width = std::max(col.width, longestWord(col.headingText, col.headingLength));
        }
        col.remaining = col.headingLength;
        col.position = col.headingText;
        widths += col.width;
    }
    const uint64_t between = t->columnCount > 1 ? t->columnCount - 1 : 0;
    for (uint32_t gap = 1; gap <= kMaxGap; ++gap)
        if (widths + between * gap <= lineWidth) t->gap = gap;
    const bool fits = t->gap > 0;
    if ((!fits && ctx->displayMode != ADM_DISPLAY_TABLE) || ctx->displayMode == ADM_DISPLAY_LIST) {
        t->listFlag = 1;
        t->pending = 0;
        for (uint32_t i = 0; i < t->columnCount; ++i) {
            t->longestHeading = std::max(t->longestHeading, ctx->columns[i].headingLength);
            ctx->columns[i].remaining = 0;
        }
    }
    return RC_OK;
}

int FormatTableTitle(respFmtCtx_t *ctx, char *line, Sess_o *sess)
{
    tableHdr_t *t = ctx->table;
    if (!t || t->titleRemaining == 0) return ADM_FMT_DONE;
    int rc = FormatText(ctx, line, t->lineWidth, &t->titlePosition, &t->titleRemaining, t->codePage, sess);
    if (rc != RC_OK) return rc;
    size_t n = strlen(line);
    if (n == 0 || line[n - 1] != '\n') {
        line[n] = '\n';
        line[n + 1] = '\0';
    }
    return RC_OK;
}

int FormatTableHeadings(respFmtCtx_t *ctx, char *line, Sess_o *sess)
{
    tableHdr_t *t = ctx->table;
    if (!t || t->listFlag || !t->pending) return ADM_FMT_DONE;
    LineOut out(line);
    bool any = false;
    for (uint32_t i = 0; i < t->columnCount; ++i) any = any || ctx->columns[i].remaining > 0;
    for (uint32_t i = 0; i < t->columnCount; ++i) {
        columnHdr_t &col = ctx->columns[i];
        const bool last = i + 1 == t->columnCount;
        if (any) {
            std::string piece(col.width + 2, '\0');
            if (col.remaining > 0) {
                int rc = FormatText(ctx, piece.data(), col.width, &col.position, &col.remaining, t->codePage, sess);
                if (rc != RC_OK) return rc;
                chomp(piece.data());
            }
            AlignText(piece.data(), col.width, col.type);
            out.text(piece.c_str());
        } else {
            out.repeat('-', col.width);
        }
        if (!last) out.repeat(' ', t->gap);
    }
    if (!any) t->pending = 0;
    out.end();
    return RC_OK;
}

int FormatTableLine(respFmtCtx_t *ctx, char *line, Sess_o *sess, char delimiter)
{
    line[0] = '\0';
    if (!ctx->table) return ADM_FMT_END_TABLE;
    if (delimiter != ' ' && delimiter != ',' && delimiter != '\t') return ADM_FMT_NOFIT;
    if (ctx->table->listFlag && delimiter == ' ') {
        if (ctx->table->columnCount == 0) return tableLine(ctx, line, sess, delimiter);
        return listLine(ctx, line, sess);
    }
    return tableLine(ctx, line, sess, delimiter);
}

void EndTabularOutput(respFmtCtx_t *ctx)
{
    if (ctx->columns && ctx->table) {
        for (uint32_t i = 0; i < ctx->table->columnCount; ++i) {
            columnHdr_t &col = ctx->columns[i];
            if (col.headingText) VRK_FREE(col.headingText);
            freeValue(col);
        }
    }
    if (ctx->columns) VRK_FREE(ctx->columns);
    ctx->columns = nullptr;
    if (ctx->table) {
        if (ctx->table->titleText) VRK_FREE(ctx->table->titleText);
        VRK_FREE(ctx->table);
    }
    ctx->table = nullptr;
}

void AlignText(char *text, uint32_t width, uint8_t type)
{
    size_t len = strlen(text);
    if (len >= width) return;
    const size_t room = width - len;
    memset(text + len, ' ', room);
    text[width] = '\0';
    if (type == ADM_VAL_STRING || len == 0) return;
    const size_t shift = type == ADM_VAL_UNSIGNED ? room : room / 2;
    memmove(text + shift, text, len);
    memset(text, ' ', shift);
}
