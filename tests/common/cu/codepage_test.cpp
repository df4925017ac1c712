// Conversion of verb text to and from an EBCDIC server: round trip, known characters, wildcard bytes and
// the code pages that convert nothing.
#include "common/cu/codepage.h"
#include <gtest/gtest.h>
#include <cstring>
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
    struct Case { unsigned char client, server; };
    const Case cases[] = {
        {'A', 0xC1}, {'B', 0xC2}, {'Z', 0xE9}, {'a', 0x81}, {'z', 0xA9}, {'0', 0xF0}, {'9', 0xF9},
        {' ', 0x40}, {'/', 0x61}, {'.', 0x4B}, {'*', 0x5C}, {'?', 0x6F}, {'[', 0xAD}, {']', 0xBD},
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

} // namespace
