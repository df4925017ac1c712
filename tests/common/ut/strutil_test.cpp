// Keyword abbreviation, the word scanners, yes/no words, hexadecimal helpers, case changes, the byte dumper,
// the pseudo-random step, length-prefixed and bounded copies and the hashed names that per-server files are named
// by.
#include "common/ut/strutil.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(StrUtil, Abbrev)
{
    struct Case {
        const char *word, *keyword;
        uint32_t minimum;
        int expect;
    };
    // A word counts when it is a leading part of the keyword and has at least the minimum number
    // of characters. A minimum beyond the keyword's length is cut to that length: 11 against the
    // ten letters of E2AOBJNAME asks for all ten. An empty word is refused even with minimum 0.
    const Case cases[] = {
        {"TCPS", "TCPSERVERADDRESS", 4, 1},
        {"TCP", "TCPSERVERADDRESS", 4, 0},
        {"", "TCPSERVERADDRESS", 0, 0},
        {"E2AOBJNAME", "E2AOBJNAME", 11, 1}, // keyword shorter than the minimum: whole keyword
        {"E2AOBJNAM", "E2AOBJNAME", 11, 0},
        {"TCPSERVERADDRESS", "TCPSERVERADDRESS", 4, 1},
        {"TCPSERVERADDRESSX", "TCPSERVERADDRESS", 4, 0}, // longer than the keyword
        {"TCPX", "TCPSERVERADDRESS", 3, 0},
        {"tcps", "TCPSERVERADDRESS", 4, 0}, // byte for byte
        {"Q", "QUIET", 1, 1},
        {"Q", "QUIET", 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Abbrev(c.word, c.keyword, c.minimum), c.expect) << c.word << " / " << c.keyword;
}

TEST(StrUtil, GetToken)
{
    char text[] = "   A  B";
    char *src = text;
    // GetToken is told no size, so the caller must supply room for the longest word it may meet.
    char word[1024];
    GetToken(&src, word);
    EXPECT_STREQ(word, "A");
    // The scanner skips blanks in front of a word and not behind it, so the pointer rests right
    // after A and the next call does the skipping.
    EXPECT_EQ(src, text + 4) << "left at the two blanks before B";
    GetToken(&src, word);
    EXPECT_STREQ(word, "B");
    EXPECT_EQ(*src, '\0');
    GetToken(&src, word);
    EXPECT_STREQ(word, "");

    char tabs[] = "\tpath/name\t\n";
    src = tabs;
    GetToken(&src, word);
    EXPECT_STREQ(word, "path/name");
    EXPECT_EQ(src, tabs + 10);

    char empty[] = "";
    src = empty;
    // Old content shows that a call finding no word still writes an empty one, without moving the
    // pointer.
    strcpy(word, "stale");
    GetToken(&src, word);
    EXPECT_STREQ(word, "");
    EXPECT_EQ(src, empty);
}

TEST(StrUtil, GetQuotedToken)
{
    struct Case {
        const char *text;
        int rc;
        const char *word;
        const char *rest;
    };
    // Either kind of quote may enclose a word and hold the other kind as text. A quote inside a
    // plain word is an error that ends the word there and leaves the pointer just behind the
    // quote: ab"cd ef leaves "cd ef". An unclosed quote still delivers the text read so far. An
    // empty word with result 0 need not mean the end of input, as the pair of quotes before " x"
    // shows.
    const Case cases[] = {
        {"\"a b\" c", 0, "a b", " c"},
        {"  'it\"s here' next", 0, "it\"s here", " next"},
        {"plain rest", 0, "plain", " rest"},
        {"plain", 0, "plain", ""},
        {"\"never closed", RC_QUOTE_ERROR, "never closed", ""},
        {"ab\"cd ef", RC_QUOTE_ERROR, "ab", "cd ef"},
        {"ab'cd", RC_QUOTE_ERROR, "ab", "cd"},
        {"   ", 0, "", ""},
        {"", 0, "", ""},
        {"  \"", RC_QUOTE_ERROR, "", ""},
        {"\"\" x", 0, "", " x"},
    };
    for (const Case &c : cases) {
        std::string buf = c.text;
        char *src = buf.data();
        char word[1024];
        EXPECT_EQ(GetQuotedToken(&src, word), c.rc) << c.text;
        EXPECT_STREQ(word, c.word) << c.text;
        EXPECT_STREQ(src, c.rest) << c.text;
    }
}

TEST(StrUtil, ParseToggle)
{
    struct Case {
        const char *word;
        int32_t expect;
    };
    // The whole word must be known, in any mix of case. Blanks are not trimmed, and longer
    // spellings such as "yess" are unknown and not taken as yes.
    const Case cases[] = {
        {"oui", 1},
        {"off", 0},
        {"maybe", TOGGLE_UNKNOWN},
        {"Yes", 1},
        {"10-4", 1},
        {"bodacious", 1},
        {"0", 0},
        {"of", 0},
        {"nein", 0},
        {"", TOGGLE_UNKNOWN},
        {"yess", TOGGLE_UNKNOWN},
        {" yes", TOGGLE_UNKNOWN},
    };
    for (const Case &c : cases) {
        // A writable copy is needed because the word is changed in place, and a string literal
        // must not be written to.
        std::string buf = c.word;
        EXPECT_EQ(utilParseToggle(buf.data(), 1, 0), c.expect) << c.word;
    }
    char word[] = "true";
    // The second and third arguments are the results for yes and no, so a caller can choose its
    // own values; 7 and 8 show that they are passed through.
    EXPECT_EQ(utilParseToggle(word, 7, 8), 7);
    EXPECT_STREQ(word, "TRUE") << "upper-cased in place";
}

TEST(StrUtil, HexHelpers)
{
    struct IntCase {
        const char *text;
        int32_t expect;
    };
    // One character that is no digit voids the whole text, a leading blank included. Eight digits
    // fill all 32 bits, so FFFFFFFF comes out as -1, the same result as bad text.
    const IntCase ints[] = {
        {"1f", 31},       {"1g", -1},
        {"", -1},         {"0", 0},
        {"FF", 255},      {"7fffffff", 0x7FFFFFFF},
        {"FFFFFFFF", -1}, {"80000000", INT32_MIN},
        {"aBc", 0xABC},   {" 1", -1},
    };
    for (const IntCase &c : ints) EXPECT_EQ(Hex2Int(c.text), c.expect) << c.text;

    struct CmpCase {
        const char *a, *b;
        int32_t count;
        int expect;
    };
    // Compares at most count digits, ignoring case, and yields -1, 0 or 1. Characters that are not
    // digits rank as equal to one another and above the digits, so "1x" equals "1z" and exceeds
    // "19". A count of zero or less compares nothing and gives 0.
    const CmpCase cmps[] = {
        {"0a", "0A", 2, 0},  {"09", "0a", 2, -1}, {"f0", "e9", 2, 1},  {"12", "13", 1, 0},
        {"12", "13", 2, -1}, {"ab", "cd", 0, 0},  {"ab", "cd", -3, 0}, {"1x", "1z", 2, 0},
        {"1x", "19", 2, 1},  {"1", "1", 8, 0}, // both end before count: stops at the end
        {"1", "10", 4, 1},                     // the end of a counts as a non-digit, greater than any digit
    };
    for (const CmpCase &c : cmps) EXPECT_EQ(HexCmp(c.a, c.b, c.count), c.expect) << c.a << " / " << c.b;
}

TEST(StrUtil, CaseChanges)
{
    char text[] = "Path/To-File.TXT 9";
    StrLower(text);
    EXPECT_STREQ(text, "path/to-file.txt 9");
    StrUpper(text);
    EXPECT_STREQ(text, "PATH/TO-FILE.TXT 9");

    // Holds a zero in the middle and none at the end, so it is compared through std::string with
    // an explicit length, which does not stop at the zero.
    char mem[] = {'a', 'b', '\0', 'c', 'd'};
    MemUpper(mem, 4);
    EXPECT_EQ(std::string(mem, 5), std::string("AB\0Cd", 5)) << "goes over the zero, stops at the length";
    MemLower(mem, 5);
    EXPECT_EQ(std::string(mem, 5), std::string("ab\0cd", 5));
    MemUpper(mem, 0);
    // A negative length changes nothing, just as zero does.
    MemUpper(mem, -1);
    EXPECT_EQ(mem[0], 'a');
    StrUpper(nullptr);
}

// Collects in a string what PrintStr writes to a stream. When rc is given, it receives the return
// value of PrintStr.
std::string printed(const std::vector<unsigned char> &bytes, int32_t length, uint32_t mode, int *rc = nullptr)
{
    char *out = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&out, &size);
    int r = PrintStr(f, bytes.data(), length, mode);
    // The stream must be closed before out and size are read, as they are settled by a flush or
    // close. The buffer then belongs to the caller, so it is copied and freed.
    fclose(f);
    std::string s(out, size);
    free(out);
    if (rc != nullptr) *rc = r;
    return s;
}

TEST(StrUtil, PrintStrModes)
{
    const std::vector<unsigned char> text = {'A', 'b', ' ', '1', '.', 0x01, 0xC1, 0x7F};
    struct Case {
        uint32_t mode;
        const char *expect;
    };
    // The text modes print a dot for a byte that cannot be shown, so a real dot and 0x01 look
    // alike. In grouped hex a blank follows four bytes. Mode 9 is not a known one and prints a dot
    // for each byte.
    const Case cases[] = {
        {PRINT_TEXT, "Ab 1...."},
        {PRINT_TEXT_OR_HEX, "Ab 1...."},
        {PRINT_EBCDIC_TEXT, "......A\""}, // the first six bytes are not printable once translated
        {PRINT_HEX, "416220312E01C17F"},
        {PRINT_HEX_GROUPED, "41622031 2E01C17F"},
        {9, "........"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printed(text, static_cast<int32_t>(text.size()), c.mode), c.expect) << "mode " << c.mode;

    int rc = -1;
    EXPECT_EQ(printed(text, 0, PRINT_HEX, &rc), "");
    EXPECT_EQ(rc, 0);
    printed(text, 1, PRINT_HEX, &rc);
    // One byte in hex is two characters, and the result comes from that print alone and is no
    // running total.
    EXPECT_EQ(rc, 2) << "the result of the last print";

    // 70 bytes make two lines of 32 and a rest of 6. The blank follows a full group even at the
    // end of a line, hence " \n", while the unfinished last group gets none.
    std::vector<unsigned char> many(70, 0xAB);
    std::string grouped = printed(many, 70, PRINT_HEX_GROUPED);
    std::string line = "ABABABAB ABABABAB ABABABAB ABABABAB ABABABAB ABABABAB ABABABAB ABABABAB";
    EXPECT_EQ(grouped, line + " \n" + line + " \nABABABAB ABAB");
}

TEST(StrUtil, RandInt)
{
    int32_t seed = 1;
    // The new value is both returned and stored as the next seed. The factor is 16807, and 16807 *
    // 16807 = 282475249 still fits in 32 bits.
    EXPECT_EQ(RandInt(&seed), 16807);
    EXPECT_EQ(seed, 16807);
    EXPECT_EQ(RandInt(&seed), 282475249);
    // The product is kept to 32 bits before the remainder, so the sequence leaves the textbook one here.
    EXPECT_EQ(RandInt(&seed), 1622647863);
    int32_t zero = 0;
    // Zero times the factor stays zero, so a seed of 0 never starts a sequence.
    EXPECT_EQ(RandInt(&zero), 0);
    int32_t neg = -1;
    EXPECT_EQ(RandInt(&neg), -16807);
}

TEST(StrUtil, LengthPrefixedCopies)
{
    // One length byte and up to 255 characters. The length has a single byte, so a text of 300 is
    // cut to 255; no terminating zero is stored, which is why the copy back has to add one.
    unsigned char p[256];
    std::string long300(300, 'x');
    utCopyCtoPstr(p, long300.c_str());
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(p + 1), 255), std::string(255, 'x'));
    char back[256];
    utCopyPtoCstr(back, p);
    EXPECT_EQ(std::string(back), std::string(255, 'x'));

    utCopyCtoPstr(p, "node1");
    EXPECT_EQ(p[0], 5);
    utCopyPtoCstr(back, p);
    EXPECT_STREQ(back, "node1");
    utCopyCtoPstr(p, "");
    EXPECT_EQ(p[0], 0);
    utCopyPtoCstr(back, p);
    EXPECT_STREQ(back, "");

    EXPECT_EQ(utIsEmptyString(nullptr), 1);
    EXPECT_EQ(utIsEmptyString(""), 1);
    EXPECT_EQ(utIsEmptyString(" "), 0);
}

TEST(StrUtil, BoundedCopyCutsTerminatesAndClearsTheRest)
{
    struct Case {
        const char *text;
        size_t size;
        // The size includes the terminating zero, so "exactly7" loses its last character in a
        // field of 8. A null text is treated like an empty one.
        std::string kept;
    } cases[] = {
        {"node1", 8, "node1"}, {"exactly7", 8, "exactly"}, {"longer than the field", 6, "longe"},
        {"", 4, ""},           {nullptr, 4, ""},           {"x", 1, ""},
    };
    for (const Case &c : cases) {
        std::vector<char> field(c.size + 1, '#'); // one byte beyond the field that must stay untouched
        EXPECT_EQ(utCopyText({field.data(), c.size}, c.text), c.kept.size()) << c.size;
        EXPECT_EQ(std::string(field.data()), c.kept);
        for (size_t i = c.kept.size(); i < c.size; ++i) EXPECT_EQ(field[i], '\0') << "byte " << i;
        EXPECT_EQ(field[c.size], '#');
    }
    // A longer text before leaves nothing of itself behind the shorter one; an empty field is left alone.
    char old[12];
    // An array passes its own size, here 12. After the second copy the ten bytes behind "ab" must
    // be zero, so the longer text is wiped and not just cut off.
    utCopyText(old, "secret-word");
    utCopyText(old, "ab");
    EXPECT_EQ(std::string(old, sizeof old), std::string("ab") + std::string(10, '\0'));
    char none = '#';
    // A field of size 0 has no room even for the terminating zero, so nothing is written and the
    // count is 0.
    EXPECT_EQ(utCopyText({&none, 0}, "text"), 0u);
    EXPECT_EQ(none, '#');
    // The text may lie inside the field: its tail moves to the front.
    char moved[10] = "abcdef";
    // Source and destination overlap by design here, so the copy has to cope with reading bytes
    // from the field it is writing.
    utCopyText(moved, moved + 2);
    EXPECT_STREQ(moved, "cdef");
}

TEST(StrUtil, HashedNamesOfServerFiles)
{
    struct Case {
        std::string text;
        const char *digits;
    };
    // The name is eight decimal digits and depends on the text alone, so equal texts give equal
    // names. Texts that agree in their first 64 bytes share one name, as the two runs of x do. An
    // empty text has a name too.
    const Case cases[] = {
        {"abc", "39226566"},
        {"", "59276949"},
        {"SERVER1", "56135393"},
        {std::string(64, 'x'), "61840732"},
        {std::string(70, 'x'), "61840732"}, // only the first 64 bytes count
    };
    for (const Case &c : cases) {
        char out[9];
        memset(out, '#', sizeof out);
        utGenerateHashedName(c.text.c_str(), out);
        EXPECT_STREQ(out, c.digits) << c.text;
    }

    uint32_t crc = 0xFFFFFFFFu;
    // The rest of the array is zero, and the loop feeds all 64 bytes, so the 61 zeros after "abc"
    // enter the checksum as well.
    unsigned char buf[64] = {'a', 'b', 'c'};
    for (unsigned char b : buf) utGenerateCRC(&crc, static_cast<int8_t>(b));
    EXPECT_EQ(crc, 0xB481CB0Au);

    // Bytes whose step index has the top bit set use the low-nibble entries for the high nibble.
    struct Step {
        uint32_t crc;
        unsigned char byte;
        uint32_t expect;
    };
    // The step index is the top byte of the running value combined with the input byte, so byte
    // 0x80 on 0 and byte 0x00 on 0x80000000 give the same result. For 0xFF both nibbles pick the
    // same low-nibble entry, and the two cancel to 0.
    const Step steps[] = {
        {0, 0x00, 0x00000000u}, {0, 0x10, 0x4C11DB70u}, // a true CRC step
        {0, 0x08, 0x2608EDB8u}, {0, 0x80, 0x2608EDB8u}, // not the true 0x690CE0EE
        {0, 0xFF, 0x00000000u}, {0x80000000u, 0x00, 0x2608EDB8u},
    };
    for (const Step &s : steps) {
        uint32_t c = s.crc;
        utGenerateCRC(&c, static_cast<int8_t>(s.byte));
        EXPECT_EQ(c, s.expect) << "byte " << int(s.byte);
    }
}

} // namespace
