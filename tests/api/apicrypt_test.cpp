// Text enciphering of the interface: texts of every length from 0 to 100 enciphered and deciphered (1 to 64
// characters round-trip, the others leave the output alone), the enciphered form checked against openssl, and
// keys derived from texts or, without one, drawn at random.
#include "api/vrkapi.h"
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kKey[8] = {'k', 'e', 'y', '-', '0', '1', '2', '3'};

TEST(TextCipher, EveryLengthFromZeroToAHundred)
{
    for (size_t length = 0; length <= 100; ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string text;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>('!' + (i * 7) % 90);
        char enciphered[65];
        memset(enciphered, 0x5A, sizeof enciphered);
        vrkEncryptEx(kKey, text.c_str(), enciphered);
        if (length == 0 || length > 64) {
            for (char c : enciphered) ASSERT_EQ(c, 0x5A) << "refused: the output is untouched";
            continue;
        }
        EXPECT_EQ(enciphered[64], 0);
        EXPECT_NE(std::string(enciphered, length), text);
        char back[65];
        memset(back, 0x5A, sizeof back);
        vrkDecryptEx(kKey, enciphered, back);
        EXPECT_EQ(std::string(back), text);

        const char otherKey[8] = {'k', 'e', 'y', '-', '0', '1', '2', '4'};
        vrkDecryptEx(otherKey, enciphered, back);
        EXPECT_NE(std::string(back), text) << "another key does not give the text back";
    }
    char out[65] = {};
    vrkEncryptEx(nullptr, "text", out);
    EXPECT_EQ(out[0], 0) << "no key, nothing enciphered";
}

TEST(TextCipher, TheEncipheredFormIsDesCbcOfTheZeroFilledTextWithTheFixedChainingValue)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string text = "an application secret of thirty-nine ch";
    std::vector<unsigned char> plain(64, 0);
    memcpy(plain.data(), text.data(), text.size());
    ASSERT_TRUE(vrktest::writeFile(dir.file("in"), plain.data(), plain.size()));
    const std::vector<std::string> argv = {"openssl",   "enc",
                                           "-des-cbc",  "-nopad",
                                           "-K",        vrktest::hex(reinterpret_cast<const unsigned char *>(kKey), 8),
                                           "-iv",       "514A375258324D57",
                                           "-provider", "legacy",
                                           "-provider", "default"};
    int rc = vrktest::runProgram(argv, dir.file("in"), dir.file("out"));
    if (rc == 127) GTEST_SKIP() << "openssl is not installed (tools/install-deps installs it)";
    if (rc != 0) GTEST_SKIP() << "openssl has no DES-CBC: its legacy provider is not available";
    std::vector<unsigned char> theirs;
    ASSERT_TRUE(vrktest::readFile(dir.file("out"), theirs));

    char ours[65];
    vrkEncryptEx(kKey, text.c_str(), ours);
    EXPECT_EQ(std::vector<unsigned char>(ours, ours + 64), theirs);
}

TEST(TextCipher, KeysDerivedFromTexts)
{
    // The product of the characters taken as signed bytes, reduced by the modulus with the product's sign,
    // in eight columns; the products below the modulus do not depend on it.
    const struct {
        std::string text;
        std::string key;
        bool anyModulus;
    } cases[] = {
        {"A", "      65", true},
        {"\x7f", "     127", true},
        {"\xc8", "     -56", true},
        {"AB", "    4290", true},
        // 122^5 = 27,027,081,632 wraps the default modulus 99,999,989.
        {"zzzzz", "27084602", false},
        // -56^5 wraps to -50,731,831: nine characters, of which the key takes eight.
        {"\xc8\xc8\xc8\xc8\xc8", "-5073183", false},
    };
    for (const auto &c : cases) {
        if (!c.anyModulus && VRK_DESKEY_MODULUS != 99999989) continue;
        char key[9];
        memset(key, 0x5A, sizeof key);
        EXPECT_EQ(vrkCreateDesKeyEx(key, c.text.c_str()), key);
        EXPECT_EQ(std::string(key, 8), c.key) << c.text;
        EXPECT_EQ(key[8], 0x5A) << "eight bytes, no terminator";
    }
    EXPECT_EQ(vrkCreateDesKeyEx(nullptr, "A"), nullptr);
}

TEST(TextCipher, WithoutATextTheKeyIsRandom)
{
    char first[8], second[8], third[8];
    ASSERT_EQ(vrkCreateDesKeyEx(first, ""), first);
    ASSERT_EQ(vrkCreateDesKeyEx(second, nullptr), second);
    ASSERT_EQ(vrkCreateDesKeyEx(third, ""), third);
    EXPECT_NE(std::string(first, 8), std::string(second, 8));
    EXPECT_NE(std::string(first, 8), std::string(third, 8));
    EXPECT_NE(std::string(first, 8), "       1") << "not the key of an empty product";

    // A random key enciphers like any other.
    char enciphered[65], back[65];
    vrkEncryptEx(first, "under a random key", enciphered);
    vrkDecryptEx(first, enciphered, back);
    EXPECT_STREQ(back, "under a random key");
}

} // namespace
