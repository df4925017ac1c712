// String and token utilities of the client. Every character test, case change and character step goes through
// the process's NLS information object, so that the scanners never split a double-byte character.
#include "common/ut/strutil.h"
#include "common/cu/codepage.h"
#include "common/nls/nlsstr.h"
#include <array>
#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr const char *yesToggles[] = {"YES",       "YE",  "Y",         "YUP",       "TRUE", "T",    "ON",
                                      "YOUBETCHA", "OUI", "SI",        "JA",        "1",    "COOL", "AFFIRMATIVE",
                                      "10-4",      "WAY", "EXCELLENT", "BODACIOUS", "SURE"};
constexpr const char *noToggles[] = {"NO",       "N",   "NOPE", "FALSE", "F",      "OFF",      "OF",
                                     "NOWAYMAN", "NON", "NEIN", "0",     "UNCOOL", "NEGATIVE", "BOGUS"};

// CRC-32 (polynomial 0x04C11DB7, most significant bit first) of one byte.
constexpr uint32_t crcOfByte(uint32_t byte)
{
    uint32_t crc = byte << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    return crc;
}

// Entries 0-15: the bytes 0x00-0x0F; entries 16-31: the bytes 0x00, 0x10, ..., 0xF0.
constexpr std::array<uint32_t, 32> makeCrcLookup()
{
    std::array<uint32_t, 32> t{};
    for (uint32_t i = 0; i < 16; ++i) {
        t[i] = crcOfByte(i);
        t[16 + i] = crcOfByte(i << 4);
    }
    return t;
}
constexpr std::array<uint32_t, 32> crc_lookup = makeCrcLookup();

int charSize(const char *p) { return *p == '\0' ? 1 : nls.CharSize(p); }
bool isBlank(const char *p) { return nls.IsSpace(p) != 0; }
bool isQuote(const char *p) { return (*p == '"' || *p == '\'') && charSize(p) == 1; }

// Copies one whole character from *src to *dst and advances both.
void copyChar(const char **src, char **dst)
{
    int n = charSize(*src);
    for (int i = 0; i < n && (*src)[0] != '\0'; ++i) *(*dst)++ = *(*src)++;
}

const char *skipBlanks(const char *p)
{
    while (*p != '\0' && isBlank(p)) p += charSize(p);
    return p;
}

unsigned hexDigit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 255;
}

// Case change of length bytes (or up to the zero when length is negative), skipping double-byte characters.
void changeCase(char *p, int32_t length, bool upper)
{
    char *end = length >= 0 ? p + length : nullptr;
    while (end != nullptr ? p < end : *p != '\0') {
        if (*p != '\0' && nls.CharSize(p) == 2) {
            p += 2;
            continue;
        }
        int c = static_cast<unsigned char>(*p);
        if (nls.IsAlpha(c)) *p = static_cast<char>(upper ? nls.ToUpper(c) : nls.ToLower(c));
        ++p;
    }
}

bool isPrintable(unsigned char c)
{
    const char s[2] = {static_cast<char>(c), '\0'};
    return nls.IsAlpha(c) || (c >= '0' && c <= '9') || ispunct(c) || nls.IsSpace(s);
}

} // namespace

int Abbrev(const char *word, const char *keyword, uint32_t minimum)
{
    size_t n = strlen(word);
    if (n == 0 || strlen(keyword) < n) return 0;
    // When the word is shorter than the minimum its terminating zero takes part, so only the whole of a keyword
    // shorter than the minimum matches.
    size_t compare = n > minimum ? n : minimum;
    return strncmp(word, keyword, compare) == 0 ? 1 : 0;
}

void GetToken(char **source, char *word)
{
    const char *p = skipBlanks(*source);
    while (*p != '\0' && !isBlank(p)) copyChar(&p, &word);
    *word = '\0';
    *source = const_cast<char *>(p);
}

int GetQuotedToken(char **source, char *word)
{
    const char *p = skipBlanks(*source);
    char quote = '\0';
    if (isQuote(p)) quote = *p++;
    int rc = 0;
    if (quote != '\0') {
        while (*p != '\0' && !(*p == quote && charSize(p) == 1)) copyChar(&p, &word);
        if (*p == quote) ++p;
        else rc = RC_QUOTE_ERROR;
    } else {
        while (*p != '\0' && !isBlank(p)) {
            if (isQuote(p)) {
                ++p;
                rc = RC_QUOTE_ERROR;
                break;
            }
            copyChar(&p, &word);
        }
    }
    *word = '\0';
    *source = const_cast<char *>(p);
    return rc;
}

int32_t utilParseToggle(char *word, int32_t yesValue, int32_t noValue)
{
    StrUpper(word);
    for (const char *y : yesToggles)
        if (strcmp(word, y) == 0) return yesValue;
    for (const char *n : noToggles)
        if (strcmp(word, n) == 0) return noValue;
    return TOGGLE_UNKNOWN;
}

int HexCmp(const char *a, const char *b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        unsigned x = hexDigit(a[i]);
        unsigned y = hexDigit(b[i]);
        if (x != y) return x < y ? -1 : 1;
        // Equal so far and one text has ended: nothing beyond its end may be read.
        if (a[i] == '\0' || b[i] == '\0') break;
    }
    return 0;
}

int32_t Hex2Int(const char *text)
{
    if (text == nullptr || *text == '\0') return -1;
    uint32_t value = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        unsigned d = hexDigit(*p);
        if (d == 255) return -1;
        value = value * 16 + d;
    }
    return static_cast<int32_t>(value);
}

void StrLower(char *text)
{
    if (text != nullptr) changeCase(text, -1, false);
}

void StrUpper(char *text)
{
    if (text != nullptr) changeCase(text, -1, true);
}

void MemLower(char *buffer, int32_t length)
{
    if (buffer != nullptr && length > 0) changeCase(buffer, length, false);
}

void MemUpper(char *buffer, int32_t length)
{
    if (buffer != nullptr && length > 0) changeCase(buffer, length, true);
}

int PrintStr(FILE *stream, const unsigned char *buffer, int32_t length, uint32_t mode)
{
    if (length < 1 || buffer == nullptr) return 0;
    if (mode == PRINT_TEXT_OR_HEX) {
        // The single-byte test reads a terminated text; look at a terminated copy of the buffer.
        std::string copy(reinterpret_cast<const char *>(buffer), static_cast<size_t>(length));
        if (!nls.IsSBCSStr(copy.c_str())) mode = PRINT_HEX;
    }
    int rc = 0;
    for (int32_t i = 0; i < length; ++i) {
        unsigned char c = buffer[i];
        switch (mode) {
        case PRINT_EBCDIC_TEXT: c = ebcdictoascii[c]; [[fallthrough]];
        case PRINT_TEXT:
        case PRINT_TEXT_OR_HEX: rc = isPrintable(c) ? fprintf(stream, "%c", c) : fprintf(stream, "."); break;
        case PRINT_HEX_GROUPED:
            if (i > 0 && i % 4 == 0) fprintf(stream, i % 32 == 0 ? " \n" : " ");
            rc = fprintf(stream, "%.2X", c);
            break;
        case PRINT_HEX: rc = fprintf(stream, "%.2X", c); break;
        default: rc = fprintf(stream, "."); break;
        }
    }
    return rc;
}

int32_t RandInt(int32_t *seed)
{
    int32_t product = static_cast<int32_t>(static_cast<uint32_t>(*seed) * 16807u);
    *seed = product % 2147483647;
    return *seed;
}

void utCopyCtoPstr(unsigned char *prefixedOut, const char *text)
{
    size_t n = 0;
    while (n < 255 && text[n] != '\0') {
        prefixedOut[1 + n] = static_cast<unsigned char>(text[n]);
        ++n;
    }
    prefixedOut[0] = static_cast<unsigned char>(n);
}

void utCopyPtoCstr(char *textOut, const unsigned char *prefixed)
{
    size_t n = prefixed[0];
    memcpy(textOut, prefixed + 1, n);
    textOut[n] = '\0';
}

int utIsEmptyString(const char *text) { return text == nullptr || *text == '\0' ? 1 : 0; }

void utGenerateCRC(uint32_t *crc, int8_t byte)
{
    uint8_t x = static_cast<uint8_t>((*crc >> 24) ^ static_cast<uint8_t>(byte));
    // The high nibble is taken from x as a signed byte, so for x of 0x80 and above it selects entries 8-15 of
    // the table; stored file names depend on exactly this result.
    int h = static_cast<int8_t>(x) >> 4;
    *crc = (*crc << 8) ^ crc_lookup[x & 15] ^ crc_lookup[16 + h];
}

void utGenerateHashedName(const char *text, char out[9])
{
    // Only the first 64 bytes of the text take part: callers pass server names of at most 64 characters.
    unsigned char buf[64] = {};
    size_t n = strnlen(text, sizeof buf);
    memcpy(buf, text, n);
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : buf) utGenerateCRC(&crc, static_cast<int8_t>(b));
    uint32_t v = ~crc;
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out[8] = '\0';
}

void utWipe(void *p, size_t n)
{
    if (p && n) explicit_bzero(p, n);
}

size_t utCopyText(std::span<char> out, const char *text)
{
    if (out.empty()) return 0;
    const size_t n = text ? strnlen(text, out.size() - 1) : 0;
    if (n) memmove(out.data(), text, n);
    memset(out.data() + n, 0, out.size() - n);
    return n;
}

namespace {

// The shown form of a password.
constexpr char kHidden[] = "********";

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// The end of a value that starts at value: the closing quote of a quoted value (or the end of the text), else
// the next blank.
const char *valueEnd(const char *value)
{
    if (*value == '"' || *value == '\'') {
        const char *close = strchr(value + 1, *value);
        return close ? close + 1 : value + strlen(value);
    }
    while (*value && !isBlankChar(*value)) ++value;
    return value;
}

} // namespace

const char *utPasswordValue(const char *word, unsigned minimum)
{
    if (!word) return nullptr;
    const char *key = word[0] == '"' || word[0] == '\'' ? word + 1 : word;
    if (*key == '-' || *key == '/') ++key;
    const char *equals = key;
    while (*equals && *equals != '=' && !isBlankChar(*equals)) ++equals;
    if (*equals != '=') return nullptr;
    std::string keyword(key, static_cast<size_t>(equals - key));
    for (char &c : keyword) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return Abbrev(keyword.c_str(), "PASSWORD", minimum) ? equals + 1 : nullptr;
}

char *utHidePasswords(const char *text, char *out, size_t size, unsigned minimum)
{
    if (!out || size == 0) return out;
    std::string shown;
    for (const char *p = text ? text : ""; *p;) {
        if (isBlankChar(*p)) {
            shown += *p++;
            continue;
        }
        if (const char *value = utPasswordValue(p, minimum)) {
            shown.append(p, static_cast<size_t>(value - p));
            shown += kHidden;
            p = valueEnd(value);
        }
        while (*p && !isBlankChar(*p)) shown += *p++;
    }
    snprintf(out, size, "%s", shown.c_str());
    return out;
}
