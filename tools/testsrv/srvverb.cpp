// Verb framing, layout checks by the rows of the verb table, answer builders and code-page tables of the test
// server (see srvverb.h). Every check names what is wrong, so that a closed session tells in its log line why it
// was closed.
#include "tools/testsrv/srvverb.h"
#include <algorithm>
#include <cstdint>
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvtable.h"
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace tsrv {

namespace {

// Client byte to EBCDIC byte; the reverse table is its inverse permutation.
constexpr unsigned char kAsciiToEbcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12,
    0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x22, 0x1D, 0x35, 0x1F, 0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C,
    0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F, 0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2,
    0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xAD, 0xE0, 0xBD, 0x5F,
    0x6D, 0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98,
    0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07, 0x43, 0x20, 0x21, 0x1C, 0x23,
    0xEB, 0x24, 0x9B, 0x71, 0x28, 0x38, 0x49, 0x90, 0xBA, 0xEC, 0xDF, 0x45, 0x29, 0x2A, 0x9D, 0x72, 0x2B, 0x8A, 0x9A,
    0x67, 0x56, 0x64, 0x4A, 0x53, 0x68, 0x59, 0x46, 0xEA, 0xDA, 0x2C, 0xDE, 0x8B, 0x55, 0x41, 0xFE, 0x58, 0x51, 0x52,
    0x48, 0x69, 0xDB, 0x8E, 0x8D, 0x73, 0x74, 0x75, 0xFA, 0x15, 0xB0, 0xB1, 0xB3, 0xB4, 0xB5, 0x6A, 0xB7, 0xB8, 0xB9,
    0xCC, 0xBC, 0xAB, 0x3E, 0x3B, 0x0A, 0xBF, 0x8F, 0x3A, 0x14, 0xA0, 0x17, 0xCB, 0xCA, 0x1A, 0x1B, 0x9C, 0x04, 0x34,
    0xEF, 0x1E, 0x06, 0x08, 0x09, 0x77, 0x70, 0xBE, 0xBB, 0xAC, 0x54, 0x63, 0x65, 0x66, 0x62, 0x30, 0x42, 0x47, 0x57,
    0xEE, 0x33, 0xB6, 0xE1, 0xCD, 0xED, 0x36, 0x44, 0xCE, 0xCF, 0x31, 0xAA, 0xFC, 0x9E, 0xAE, 0x8C, 0xDD, 0xDC, 0x39,
    0xFB, 0x80, 0xAF, 0xFD, 0x78, 0x76, 0xB2, 0x9F, 0xFF,
};

constexpr bool isPermutation(const unsigned char *t)
{
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        if (seen[t[i]]) return false;
        seen[t[i]] = true;
    }
    return t[0x18] == 0x18 && t[0x19] == 0x19;
}
static_assert(isPermutation(kAsciiToEbcdic), "the EBCDIC table must be a permutation keeping 0x18 and 0x19");

struct Tables {
    std::array<unsigned char, 256> toClient{};
    Tables()
    {
        for (unsigned i = 0; i < 256; ++i) toClient[kAsciiToEbcdic[i]] = static_cast<unsigned char>(i);
    }
};
const Tables kTables;

// Reads the pairs of a verb by its layout into parsed (indexed by rule): empty, or the reason they are unsound.
std::string readFields(const Verb &v, const Layout &l, Parsed &parsed)
{
    const char *name = verbName(v.type);
    size_t fixedEnd = v.pos(l.fixedLen);
    if (v.length < fixedEnd)
        return formatText("%s of %u bytes is shorter than its fixed part of %u", name, v.length, l.fixedLen);
    if (l.fields == Fields::Data) return "";
    const unsigned n = l.count();
    if (n == 0 && v.length != fixedEnd)
        return formatText("%s is %u bytes long instead of %u", name, v.length, l.fixedLen);
    bool pairOrder = true;
    for (unsigned k = 0; k < n; ++k) pairOrder = pairOrder && l.order[k] == 0;
    parsed.fields.assign(n, Field{});
    size_t varLen = v.length - fixedEnd, next = 0;
    for (unsigned k = 0; k < n; ++k) {
        const unsigned i = pairOrder ? k : l.order[k];
        const FieldRule &r = l.rule[i];
        const bool present = r.bit == 0               ? true
                             : r.bit == kWhenFollowed ? i + 1 < n && v.u16(l.rule[i + 1].pair) != 0
                                                      : l.actionAt && (v.u16(l.actionAt) & r.bit) != 0;
        if (!present) continue;
        size_t off = v.u16(r.pair), len = v.u16(r.pair + 2);
        if (len < r.minLen || len > r.maxLen)
            return formatText("%s: %s length %zu outside %u to %u", name, r.name, len, r.minLen, r.maxLen);
        if (off > varLen || len > varLen - off)
            return formatText("%s: %s at offset %zu length %zu runs past the verb's %zu variable bytes", name, r.name,
                              off, len, varLen);
        if (l.fields == Fields::Strict && len > 0 && off != next)
            return formatText("%s: %s at offset %zu where %zu was expected", name, r.name, off, next);
        parsed.fields[i] = {fixedEnd + off, len};
        next += len;
    }
    if (l.fields == Fields::Strict && n > 0 && next != varLen)
        return formatText("%s: %zu variable bytes follow the fields' %zu", name, varLen, next);
    return "";
}

// The value rules of a verb's fixed part and its update action.
std::string checkValues(const Verb &v, const Layout &l)
{
    const char *name = verbName(v.type);
    for (const ValueRule &c : l.values) {
        switch (c.kind) {
        case ValueRule::End: break;
        case ValueRule::NonZero:
            if (v.u32(c.at) == 0) return formatText("%s: %s is 0", name, c.what);
            continue;
        case ValueRule::OneOf: {
            unsigned b = v.u8(c.at);
            if (b == c.a || b == c.b || b == c.c) continue;
            std::string allowed = c.a == c.b   ? formatText("%u", c.a)
                                  : c.b == c.c ? formatText("%u or %u", c.a, c.b)
                                               : formatText("%u, %u or %u", c.a, c.b, c.c);
            return formatText("%s: %s %u is not %s", name, c.what, b, allowed.c_str());
        }
        case ValueRule::Date:
            if (!validDate(v.at(c.at)))
                return formatText("%s: %s %s is not a date", name, c.what, hexBytes(v.at(c.at), 7).c_str());
            continue;
        }
        break;
    }
    if (l.actionAt && (v.u16(l.actionAt) & ~unsigned(l.actionAll)) != 0)
        return formatText("%s: update action 0x%04X has bits outside 0x%02X", name, v.u16(l.actionAt), l.actionAll);
    return "";
}

} // namespace

std::string formatText(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

bool layoutKnown(uint32_t type)
{
    const VerbRow *row = verbRow(type);
    return row && row->layout.fields != Fields::None;
}

unsigned Verb::u16(size_t offset) const { return GetTwo(bytes.data() + pos(offset)); }
uint32_t Verb::u32(size_t offset) const { return GetFour(bytes.data() + pos(offset)); }

const char *verbName(uint32_t type)
{
    const VerbRow *row = verbRow(type);
    return row ? row->name : "(Unknown)";
}

uint32_t verbTypeByName(std::string_view name)
{
    for (const VerbRow &row : verbRows())
        if (name.size() == strlen(row.name) && strncasecmp(name.data(), row.name, name.size()) == 0) return row.type;
    return 0;
}

std::string checkHeader(const unsigned char *head, size_t have, size_t maxLen, Verb &verb, bool &needExtended)
{
    needExtended = false;
    if (head[3] != kMagic)
        return formatText("header magic 0x%02X instead of 0xA5 (length field %u, type byte %u)", head[3], GetTwo(head),
                          head[2]);
    if (head[2] != kExtendedHeader) {
        verb.type = head[2];
        verb.headerLen = kHeaderLen;
        verb.length = GetTwo(head);
        if (verb.length < kHeaderLen) return formatText("verb length %u is shorter than its header", verb.length);
    } else {
        if (have < kExtHeaderLen) {
            needExtended = true;
            return "";
        }
        verb.type = GetFour(head + 4);
        verb.headerLen = kExtHeaderLen;
        verb.length = GetFour(head + 8);
        if (verb.type == kExtendedHeader) return "extended header announces verb type 8";
        if (verb.length < kExtHeaderLen)
            return formatText("extended verb length %u is shorter than its header", verb.length);
    }
    if (verb.length > maxLen)
        return formatText("verb length %u is larger than the %zu bytes a verb may have", verb.length, maxLen);
    return "";
}

std::string checkLayout(const Verb &v, Parsed &parsed)
{
    parsed.fields.clear();
    const VerbRow *row = verbRow(v.type);
    if (!row || row->layout.fields == Fields::None)
        return formatText("no layout known for verb type %u (%s)", v.type, verbName(v.type));
    if (row->layout.fields == Fields::Own) return row->check(v, parsed);
    std::string why = readFields(v, row->layout, parsed);
    if (why.empty()) why = checkValues(v, row->layout);
    if (why.empty() && row->check) why = row->check(v, parsed);
    return why;
}

void toServerCodePage(uint8_t codePage, unsigned char *text, size_t length)
{
    if (codePage != kCodePageEbcdic) return;
    for (size_t i = 0; i < length; ++i)
        if (text[i] != 0x18 && text[i] != 0x19) text[i] = kAsciiToEbcdic[text[i]];
}

void toClientCodePage(uint8_t codePage, unsigned char *text, size_t length)
{
    if (codePage != kCodePageEbcdic) return;
    for (size_t i = 0; i < length; ++i)
        if (text[i] != 0x18 && text[i] != 0x19) text[i] = kTables.toClient[text[i]];
}

std::string textFrom(const Verb &verb, const Field &field, uint8_t codePage)
{
    std::string s(reinterpret_cast<const char *>(verb.bytes.data() + field.start), field.length);
    toClientCodePage(codePage, reinterpret_cast<unsigned char *>(s.data()), s.size());
    return s;
}

void putDate(unsigned char out[7], int64_t unixSeconds)
{
    // The answers of a query carry the same few times over and over (objects stored in the same second):
    // the last conversion of the thread is kept, since the local-time conversion is not cheap.
    thread_local int64_t lastSeconds = INT64_MIN;
    thread_local unsigned char last[7];
    if (unixSeconds != lastSeconds) {
        time_t t = static_cast<time_t>(unixSeconds);
        struct tm tm {};
        localtime_r(&t, &tm);
        SetTwo(last, static_cast<unsigned>(tm.tm_year + 1900));
        last[2] = static_cast<unsigned char>(tm.tm_mon + 1);
        last[3] = static_cast<unsigned char>(tm.tm_mday);
        last[4] = static_cast<unsigned char>(tm.tm_hour);
        last[5] = static_cast<unsigned char>(tm.tm_min);
        last[6] = static_cast<unsigned char>(tm.tm_sec);
        lastSeconds = unixSeconds;
    }
    memcpy(out, last, 7);
}

void appendDateText(std::string &out, const unsigned char in[7])
{
    // YYYY-MM-DDTHH:MM:SS, written by hand: every query answer's log line has one.
    const unsigned year = GetTwo(in);
    if (year > 9999 || in[2] > 99 || in[3] > 99 || in[4] > 99 || in[5] > 99 || in[6] > 99) {
        out += formatText("%04u-%02u-%02uT%02u:%02u:%02u", year, in[2], in[3], in[4], in[5], in[6]);
        return;
    }
    char text[19];
    auto two = [&text](size_t at, unsigned v) {
        text[at] = static_cast<char>('0' + v / 10);
        text[at + 1] = static_cast<char>('0' + v % 10);
    };
    two(0, year / 100);
    two(2, year % 100);
    text[4] = '-';
    two(5, in[2]);
    text[7] = '-';
    two(8, in[3]);
    text[10] = 'T';
    two(11, in[4]);
    text[13] = ':';
    two(14, in[5]);
    text[16] = ':';
    two(17, in[6]);
    out.append(text, sizeof text);
}

std::string dateText(const unsigned char in[7])
{
    std::string out;
    appendDateText(out, in);
    return out;
}

Builder::Builder(uint32_t type, size_t fixedLen, size_t variableLen) : type_(type), fixedLen_(fixedLen)
{
    buf_.reserve(fixedLen + variableLen);
    buf_.resize(fixedLen, 0);
}
void Builder::u8(size_t offset, unsigned value) { buf_[offset] = static_cast<unsigned char>(value); }
void Builder::u16(size_t offset, unsigned value) { SetTwo(buf_.data() + offset, value); }
void Builder::u32(size_t offset, uint32_t value) { SetFour(buf_.data() + offset, value); }
void Builder::bytes(size_t offset, const void *data, size_t length)
{
    auto p = static_cast<const unsigned char *>(data);
    std::copy(p, p + length, buf_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void Builder::field(size_t pairOffset, const void *data, size_t length)
{
    SetTwo(buf_.data() + pairOffset, static_cast<unsigned>(buf_.size() - fixedLen_));
    SetTwo(buf_.data() + pairOffset + 2, static_cast<unsigned>(length));
    auto p = static_cast<const unsigned char *>(data);
    buf_.insert(buf_.end(), p, p + length);
}

void Builder::text(size_t pairOffset, std::string_view text, uint8_t codePage)
{
    if (codePage != kCodePageEbcdic) {
        field(pairOffset, text.data(), text.size());
        return;
    }
    std::string s(text);
    toServerCodePage(codePage, reinterpret_cast<unsigned char *>(s.data()), s.size());
    field(pairOffset, s.data(), s.size());
}

Verb Builder::finish(bool extended)
{
    Verb v;
    v.type = type_;
    if (extended || buf_.size() > 0xFFFF || type_ > 0xFF) {
        v.headerLen = kExtHeaderLen;
        v.bytes.assign(kExtHeaderLen - kHeaderLen, 0);
        v.bytes.insert(v.bytes.end(), buf_.begin(), buf_.end());
        v.length = static_cast<uint32_t>(v.bytes.size());
        v.bytes[2] = kExtendedHeader;
        v.bytes[3] = kMagic;
        SetFour(v.bytes.data() + 4, type_);
        SetFour(v.bytes.data() + 8, v.length);
    } else {
        v.headerLen = kHeaderLen;
        v.bytes = std::move(buf_);
        v.length = static_cast<uint32_t>(v.bytes.size());
        SetTwo(v.bytes.data(), v.length);
        v.bytes[2] = static_cast<unsigned char>(type_);
        v.bytes[3] = kMagic;
    }
    return v;
}

void appendToken(std::string &out, std::string_view text)
{
    auto plain = [](unsigned char c) { return c > 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '='; };
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Runs of plain bytes go in whole: names in a query's answers rarely need an escape.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (plain(c)) continue;
        out.append(text.data() + run, i - run);
        const char escaped[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        out.append(escaped, sizeof escaped);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

std::string token(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendToken(out, text);
    return out;
}

std::string hexBytes(const unsigned char *data, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) out += formatText("%02X", data[i]);
    return out;
}

std::string describe(const Verb &v, uint8_t cp)
{
    const VerbRow *row = verbRow(v.type);
    if (!row || !row->describe) return "";
    // Each verb of a session is described in turn on the session's thread: one list of fields serves them all.
    thread_local Parsed p;
    p.fields.clear();
    switch (row->layout.fields) {
    case Fields::None: break;
    case Fields::Own:
        if (!row->check(v, p).empty()) return "fields=bad";
        break;
    case Fields::Data:
    case Fields::Strict:
    case Fields::Lenient:
        if (v.length < v.pos(row->layout.fixedLen) || v.bytes.size() < v.length) return "short";
        if (!readFields(v, row->layout, p).empty()) return "fields=bad";
        break;
    }
    return row->describe(v, p, cp);
}

bool validDate(const unsigned char d[7])
{
    unsigned year = GetTwo(d);
    // All zeros is minus infinity; plus infinity is year 65535 with every other field zero, and no other date of
    // that year stands for it.
    const bool restZero = d[2] == 0 && d[3] == 0 && d[4] == 0 && d[5] == 0 && d[6] == 0;
    if (year == 0 && restZero) return true;
    if (year == 65535) return restZero;
    return d[2] >= 1 && d[2] <= 12 && d[3] >= 1 && d[3] <= 31 && d[4] < 24 && d[5] < 60 && d[6] < 60;
}

std::string u64Text(const Verb &v, size_t at) { return std::to_string((uint64_t(v.u32(at)) << 32) | v.u32(at + 4)); }

std::string_view rawBytes(const Verb &v, const Field &f)
{
    return {reinterpret_cast<const char *>(v.bytes.data() + f.start), f.length};
}

std::string rawText(const Verb &v, const Field &f) { return token(rawBytes(v, f)); }

Field pairField(const Verb &v, size_t fixedLen, size_t pairAt)
{
    return {v.pos(fixedLen) + v.u16(pairAt), v.u16(pairAt + 2)};
}

} // namespace tsrv
