// Conversion of verb text to and from an EBCDIC server: round trip, known characters, wildcard bytes, the
// code pages that convert nothing, and the wildcard encoders of query patterns.
#include "common/cu/codepage.h"
#include "common/ut/vrktypes.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> allBytes()
{
    std::vector<unsigned char> v(256);
    for (unsigned i = 0; i < 256; ++i) v[i] = static_cast<unsigned char>(i);
    return v;
}

TEST(CodePage, EbcdicRoundTripIsIdentityOverAllBytes)
{
    const std::vector<unsigned char> orig = allBytes();
    std::vector<unsigned char> buf = orig;
    Cvt2ServerCS(CP_EBCDIC, buf.data(), static_cast<uint32_t>(buf.size()));
    EXPECT_NE(buf, orig);
    Cvt2ClientCS(CP_EBCDIC, buf.data(), static_cast<uint32_t>(buf.size()));
    EXPECT_EQ(buf, orig);

    // The other direction too: a server text brought to the client and sent back is unchanged.
    Cvt2ClientCS(CP_EBCDIC, buf.data(), static_cast<uint32_t>(buf.size()));
    Cvt2ServerCS(CP_EBCDIC, buf.data(), static_cast<uint32_t>(buf.size()));
    EXPECT_EQ(buf, orig);

    for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(ebcdictoascii[asciitoebcdic[i]], i) << "byte " << i;
}

TEST(CodePage, KnownCharactersToEbcdic)
{
    struct Case {
        unsigned char client, server;
    };
    const Case cases[] = {
        {'A', 0xC1}, {'B', 0xC2}, {'Z', 0xE9},  {'a', 0x81},  {'z', 0xA9},  {'0', 0xF0}, {'9', 0xF9},
        {' ', 0x40}, {'/', 0x61}, {'.', 0x4B},  {'*', 0x5C},  {'?', 0x6F},  {'[', 0xAD}, {']', 0xBD},
        {'^', 0x5F}, {'|', 0x4F}, {'\n', 0x25}, {0x00, 0x00}, {0xFF, 0xFF},
    };
    for (const Case &c : cases) {
        unsigned char b = c.client;
        Cvt2ServerCS(CP_EBCDIC, &b, 1);
        EXPECT_EQ(b, c.server) << "client byte " << int(c.client);
        Cvt2ClientCS(CP_EBCDIC, &b, 1);
        EXPECT_EQ(b, c.client) << "server byte " << int(c.server);
    }
}

TEST(CodePage, WildcardBytesAreNeverConverted)
{
    unsigned char text[] = {'A', WILD_MATCH_MANY, 'b', WILD_MATCH_ONE};
    Cvt2ServerCS(CP_EBCDIC, text, sizeof text);
    const unsigned char sent[] = {0xC1, WILD_MATCH_MANY, 0x82, WILD_MATCH_ONE};
    EXPECT_EQ(0, memcmp(text, sent, sizeof text));
    Cvt2ClientCS(CP_EBCDIC, text, sizeof text);
    const unsigned char back[] = {'A', WILD_MATCH_MANY, 'b', WILD_MATCH_ONE};
    EXPECT_EQ(0, memcmp(text, back, sizeof text));
}

TEST(CodePage, OtherCodePagesAndZeroLengthLeaveTextAlone)
{
    const std::vector<unsigned char> orig = allBytes();
    for (uint8_t cp : {uint8_t(CP_ASCII), uint8_t(0), uint8_t(23), uint8_t(255)}) {
        std::vector<unsigned char> buf = orig;
        Cvt2ServerCS(cp, buf.data(), 256);
        EXPECT_EQ(buf, orig) << "code page " << int(cp);
        Cvt2ClientCS(cp, buf.data(), 256);
        EXPECT_EQ(buf, orig) << "code page " << int(cp);
    }
    // Only the given count is converted; bytes beyond it stay.
    unsigned char text[] = {'A', 'B', 'C'};
    Cvt2ServerCS(CP_EBCDIC, text, 0);
    EXPECT_EQ(text[0], 'A');
    Cvt2ServerCS(CP_EBCDIC, text, 2);
    EXPECT_EQ(text[1], 0xC2);
    EXPECT_EQ(text[2], 'C');
}

std::string encoded(const std::string &in, void (*encoder)(unsigned char *, int32_t), int32_t length = -1)
{
    std::string buf = in;
    encoder(reinterpret_cast<unsigned char *>(buf.data()), length < 0 ? static_cast<int32_t>(buf.size()) : length);
    return buf;
}

TEST(CodePage, PatternEncoders)
{
    struct Case {
        std::string in, encoded, selective;
    };
    const Case cases[] = {
        {"AB*", "AB\x18", "AB*"},
        {"a?b",
         "a\x19"
         "b",
         "a?b"},
        {"/home/*", "/home/\x18", "/home/\x18"},
        {"/home/a*", "/home/a\x18", "/home/a*"},
        {"*", "\x18", "\x18"},
        {"?", "\x19", "?"},
        {"*/x", "\x18/x", "*/x"},
        {"/*/*.c", "/\x18/\x18.c", "/*/*.c"},
        {"", "", ""},
        {"plain", "plain", "plain"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(encoded(c.in, EncodePattern), c.encoded) << c.in;
        EXPECT_EQ(encoded(c.in, SelectiveEncodePattern), c.selective) << c.in;
    }
    // Only the given length is walked; nothing for a length of 0 or less.
    EXPECT_EQ(encoded("a*b*", EncodePattern, 2), "a\x18"
                                                 "b*");
    EXPECT_EQ(encoded("/*x", SelectiveEncodePattern, 2), "/\x18x");
    EXPECT_EQ(encoded("**", EncodePattern, 0), "**");
    EXPECT_EQ(encoded("**", SelectiveEncodePattern, -2), "**");
}

TEST(CodePage, EncodedPatternSurvivesConversion)
{
    // Encoding first, conversion second: the wildcards travel as they are, the rest in EBCDIC.
    unsigned char text[] = {'A', 'B', '*'};
    EncodePattern(text, 3);
    Cvt2ServerCS(CP_EBCDIC, text, 3);
    EXPECT_EQ(text[0], 0xC1);
    EXPECT_EQ(text[1], 0xC2);
    EXPECT_EQ(text[2], WILD_MATCH_MANY);
    Cvt2ClientCS(CP_EBCDIC, text, 3);
    EXPECT_EQ(text[0], 'A');
    EXPECT_EQ(text[2], WILD_MATCH_MANY);
}

TEST(CodePage, UnicodeConversionOnlyChecksArguments)
{
    unsigned char buf[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(Cvt2NfUcs(buf, 4), RC_OK);
    EXPECT_EQ(0, memcmp(buf, "abcd", 4));
    EXPECT_EQ(Cvt2NfUcs(buf, 0), RC_OK);
    // Programming errors: they stop a debugging build, and return a code otherwise.
    EXPECT_DEBUG_DEATH(EXPECT_EQ(Cvt2NfUcs(buf, 3), RC_INVALID_ARG), "bytes % 2");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(Cvt2NfUcs(nullptr, 2), RC_INVALID_ARG), "buf != NULL");
}

} // namespace
