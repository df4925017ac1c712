// Cipher object: known answers of the DES and CBC standards, agreement with OpenSSL on random data, the rule
// for bytes after the last whole block, the key cache, and the two key routines.
#include "common/ut/des.h"
#include "support/extcmd.h"
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> fromHex(const std::string &h)
{
    std::vector<unsigned char> v;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        v.push_back(static_cast<unsigned char>(std::stoul(h.substr(i, 2), nullptr, 16)));
    return v;
}

struct CryptDeleter {
    void operator()(CryptObj *o) const { delete_CryptObj(o); }
};
using CryptPtr = std::unique_ptr<CryptObj, CryptDeleter>;

CryptPtr makeCrypt()
{
    CryptPtr p(new_CryptObj());
    EXPECT_NE(p, nullptr);
    return p;
}

const unsigned char kZeroIv[8] = {};

// One block under a zero initial value is the plain block cipher.
std::vector<unsigned char> ecb(CryptObj *o, const std::vector<unsigned char> &key, std::vector<unsigned char> blk)
{
    o->desCipherData(o, 1, key.data(), kZeroIv, blk.data(), 8);
    return blk;
}

} // namespace

TEST(Des, KnownAnswersOfTheStandard)
{
    // Validation vectors: variable plaintext, variable key, permutation and substitution tests, the
    // worked example key, and the ECB blocks of the CBC standard's example.
    struct Case {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
        {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
        {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
        {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
        {"1007103489988020", "0000000000000000", "0C0CC00C83EA48FD"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
        {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"0123456789ABCDEF", "68652074696D6520", "6A271787AB8883F9"},
        {"0123456789ABCDEF", "666F7220616C6C20", "893D51EC4B563B53"},
    };
    // One object for all cases: every key change must rebuild the cached schedules.
    CryptPtr o = makeCrypt();
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.key) + " " + c.plain);
            auto key = fromHex(c.key), plain = fromHex(c.plain), cipher = fromHex(c.cipher);
            auto blk = plain;
            EXPECT_EQ(o->desCipherData(o.get(), 1, key.data(), kZeroIv, blk.data(), 8), 0);
            EXPECT_EQ(blk, cipher);
            EXPECT_EQ(o->desCipherData(o.get(), 0, key.data(), kZeroIv, blk.data(), 8), 0);
            EXPECT_EQ(blk, plain);
        }
    }
}

TEST(Des, ParityBitsOfTheKeyAreIgnored)
{
    CryptPtr o = makeCrypt();
    auto plain = fromHex("0123456789ABCDEF");
    EXPECT_EQ(ecb(o.get(), fromHex("133457799BBCDFF1"), plain), ecb(o.get(), fromHex("123456789ABCDEF0"), plain));
}

TEST(Des, CbcExampleOfTheModesStandard)
{
    CryptPtr o = makeCrypt();
    auto key = fromHex("0123456789ABCDEF"), iv = fromHex("1234567890ABCDEF");
    const std::string text = "Now is the time for all ";
    std::vector<unsigned char> buf(text.begin(), text.end());
    ASSERT_EQ(o->desCipherData(o.get(), 1, key.data(), iv.data(), buf.data(), 24), 0);
    EXPECT_EQ(vrktest::hex(buf.data(), buf.size()), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
    ASSERT_EQ(o->desCipherData(o.get(), 0, key.data(), iv.data(), buf.data(), 24), 0);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), text);
}

TEST(Des, BytesAfterTheLastWholeBlock)
{
    CryptPtr o = makeCrypt();
    auto key = fromHex("0123456789ABCDEF"), iv = fromHex("1234567890ABCDEF");
    std::mt19937 rng(7);
    for (uint32_t len : {1u, 2u, 7u, 9u, 15u, 18u, 23u, 31u}) {
        SCOPED_TRACE(len);
        std::vector<unsigned char> plain(len);
        for (auto &b : plain) b = static_cast<unsigned char>(rng());
        const uint32_t whole = len / 8 * 8;

        // Expected: CBC over the whole blocks; the rest XORed with the encryption of the last ciphertext
        // block, or of the initial value when there is no whole block.
        std::vector<unsigned char> expect(plain.begin(), plain.begin() + whole);
        if (whole) o->desCipherData(o.get(), 1, key.data(), iv.data(), expect.data(), whole);
        std::vector<unsigned char> chain = whole ? std::vector<unsigned char>(expect.end() - 8, expect.end()) : iv;
        auto pad = ecb(o.get(), key, chain);
        for (uint32_t i = whole; i < len; ++i) expect.push_back(plain[i] ^ pad[i - whole]);

        // Guard bytes after the buffer must stay untouched in both directions.
        std::vector<unsigned char> buf(plain);
        buf.resize(len + 6, 0xA5);
        ASSERT_EQ(o->desCipherData(o.get(), 1, key.data(), iv.data(), buf.data(), len), 0);
        EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.begin() + len), expect);
        ASSERT_EQ(o->desCipherData(o.get(), 0, key.data(), iv.data(), buf.data(), len), 0);
        EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.begin() + len), plain);
        for (uint32_t i = len; i < len + 6; ++i) EXPECT_EQ(buf[i], 0xA5) << "byte " << i;
    }
}

TEST(Des, ZeroLengthLeavesTheBufferAlone)
{
    CryptPtr o = makeCrypt();
    unsigned char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned char key[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(o->desCipherData(o.get(), 1, key, kZeroIv, buf, 0), 0);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[7], 8);
}

TEST(Des, AgreesWithOpenSslOnRandomKeysAndBuffers)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::vector<std::string> legacy = {"-provider", "legacy", "-provider", "default"};
    {
        unsigned char probe[8] = {};
        ASSERT_TRUE(vrktest::writeFile(dir.file("probe"), probe, 8));
        std::vector<std::string> argv = {"openssl",          "enc", "-des-cbc",        "-nopad", "-K",
                                         "0101010101010101", "-iv", "0000000000000000"};
        argv.insert(argv.end(), legacy.begin(), legacy.end());
        int rc = vrktest::runProgram(argv, dir.file("probe"), dir.file("probe.out"));
        if (rc == 127) GTEST_SKIP() << "openssl is not installed (tools/install-deps installs it)";
        if (rc != 0) GTEST_SKIP() << "openssl has no DES-CBC: its legacy provider is not available";
    }

    CryptPtr o = makeCrypt();
    std::mt19937_64 rng(20240611);
    for (uint32_t len : {8u, 16u, 24u, 64u, 512u, 4096u, 65536u}) {
        for (int encrypt = 1; encrypt >= 0; --encrypt) {
            unsigned char key[8], iv[8];
            for (auto &b : key) b = static_cast<unsigned char>(rng());
            for (auto &b : iv) b = static_cast<unsigned char>(rng());
            std::vector<unsigned char> data(len);
            for (auto &b : data) b = static_cast<unsigned char>(rng());
            SCOPED_TRACE("len " + std::to_string(len) + (encrypt ? " encrypt" : " decrypt") + " key " +
                         vrktest::hex(key, 8) + " iv " + vrktest::hex(iv, 8));

            ASSERT_TRUE(vrktest::writeFile(dir.file("in"), data.data(), data.size()));
            std::vector<std::string> argv = {
                "openssl", "enc", "-des-cbc", "-nopad", "-K", vrktest::hex(key, 8), "-iv", vrktest::hex(iv, 8)};
            if (!encrypt) argv.push_back("-d");
            argv.insert(argv.end(), legacy.begin(), legacy.end());
            ASSERT_EQ(vrktest::runProgram(argv, dir.file("in"), dir.file("out")), 0);
            std::vector<unsigned char> theirs;
            ASSERT_TRUE(vrktest::readFile(dir.file("out"), theirs));

            std::vector<unsigned char> ours(data);
            ASSERT_EQ(o->desCipherData(o.get(), encrypt, key, iv, ours.data(), len), 0);
            EXPECT_EQ(ours, theirs);
            ASSERT_EQ(o->desCipherData(o.get(), !encrypt, key, iv, ours.data(), len), 0);
            EXPECT_EQ(ours, data);
        }
    }
}

TEST(DesKeyFromData, LengthRulesAndPadding)
{
    CryptPtr o = makeCrypt();
    unsigned char result[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const unsigned char none[1] = {0};
    EXPECT_EQ(o->desUtEncKey(o.get(), none, 0, result), 109);
    EXPECT_EQ(result[0], 9);

    // Nine bytes are chained as sixteen: the data and seven zero bytes.
    const unsigned char nine[9] = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd', '1'};
    unsigned char sixteen[16] = {};
    memcpy(sixteen, nine, 9);
    unsigned char a[8], b[8], c[8];
    ASSERT_EQ(o->desUtEncKey(o.get(), nine, 9, a), 0);
    ASSERT_EQ(o->desUtEncKey(o.get(), sixteen, 16, b), 0);
    EXPECT_EQ(memcmp(a, b, 8), 0);

    // Equal data gives an equal key, also from another object; other data another key.
    CryptPtr other = makeCrypt();
    ASSERT_EQ(other->desUtEncKey(other.get(), nine, 9, c), 0);
    EXPECT_EQ(memcmp(a, c, 8), 0);
    const unsigned char eight[8] = {'p', 'a', 's', 's', 'w', 'o', 'r', 'e'};
    ASSERT_EQ(o->desUtEncKey(o.get(), eight, 8, c), 0);
    EXPECT_NE(memcmp(a, c, 8), 0);
}

TEST(DesKeyFromData, IsTheChainingValueUnderTheBuiltInKey)
{
    // Without knowing the built-in key K: for the CBC chaining value V(.) with initial value IV,
    // V(M || (V(M) ^ IV ^ Y)) = E_K(Y ^ IV) = V(Y) for any block Y. This holds only if the routine chains
    // with that initial value and returns the last ciphertext block.
    CryptPtr o = makeCrypt();
    const unsigned char iv[8] = {'Q', 'J', '7', 'R', 'X', '2', 'M', 'W'};
    const unsigned char m[16] = {'n', 'o', 'd', 'e', '-', 'p', 'a', 's', 's', 'w', 'o', 'r', 'd', '!', '?', '#'};
    const unsigned char y[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    unsigned char vm[8], vy[8], vmy[8], joined[24];
    ASSERT_EQ(o->desUtEncKey(o.get(), m, 16, vm), 0);
    ASSERT_EQ(o->desUtEncKey(o.get(), y, 8, vy), 0);
    memcpy(joined, m, 16);
    for (int i = 0; i < 8; ++i) joined[16 + i] = static_cast<unsigned char>(vm[i] ^ iv[i] ^ y[i]);
    ASSERT_EQ(o->desUtEncKey(o.get(), joined, 24, vmy), 0);
    EXPECT_EQ(memcmp(vmy, vy, 8), 0);
}

TEST(DesRandomKey, KeysAreUnpredictable)
{
    // Objects made in the same instant must not give the same keys (a clock-seeded generator would), and
    // no key may repeat.
    std::set<std::string> seen;
    for (int obj = 0; obj < 8; ++obj) {
        CryptPtr o = makeCrypt();
        for (int i = 0; i < 16; ++i) {
            unsigned char key[8];
            ASSERT_EQ(o->desUtRandKey(o.get(), key), 0);
            EXPECT_TRUE(seen.insert(vrktest::hex(key, 8)).second) << "repeated key " << vrktest::hex(key, 8);
        }
        EXPECT_NE(o->seeded, 0u);
    }
}
