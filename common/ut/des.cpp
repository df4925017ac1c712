// DES block cipher and CBC mode of the cipher object. The round tables are computed at compile time from the
// tables of the DES standard (permutations, S-boxes, key schedule); the round function works on two 32-bit
// words, with the S-boxes merged with the P permutation and the expansion done by rotations.
#include "common/ut/des.h"
#include "common/ut/strutil.h"
#include "common/mem/vrkmem.h"
#include "common/ut/byteorder.h"
#include <array>
#include <cstring>

namespace {

// Tables of the standard, numbered from 1 as published.
// clang-format off
constexpr uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kS[8][64] = {
    {14,  4, 13,  1,  2, 15, 11,  8,  3, 10,  6, 12,  5,  9,  0,  7,
      0, 15,  7,  4, 14,  2, 13,  1, 10,  6, 12, 11,  9,  5,  3,  8,
      4,  1, 14,  8, 13,  6,  2, 11, 15, 12,  9,  7,  3, 10,  5,  0,
     15, 12,  8,  2,  4,  9,  1,  7,  5, 11,  3, 14, 10,  0,  6, 13},
    {15,  1,  8, 14,  6, 11,  3,  4,  9,  7,  2, 13, 12,  0,  5, 10,
      3, 13,  4,  7, 15,  2,  8, 14, 12,  0,  1, 10,  6,  9, 11,  5,
      0, 14,  7, 11, 10,  4, 13,  1,  5,  8, 12,  6,  9,  3,  2, 15,
     13,  8, 10,  1,  3, 15,  4,  2, 11,  6,  7, 12,  0,  5, 14,  9},
    {10,  0,  9, 14,  6,  3, 15,  5,  1, 13, 12,  7, 11,  4,  2,  8,
     13,  7,  0,  9,  3,  4,  6, 10,  2,  8,  5, 14, 12, 11, 15,  1,
     13,  6,  4,  9,  8, 15,  3,  0, 11,  1,  2, 12,  5, 10, 14,  7,
      1, 10, 13,  0,  6,  9,  8,  7,  4, 15, 14,  3, 11,  5,  2, 12},
    { 7, 13, 14,  3,  0,  6,  9, 10,  1,  2,  8,  5, 11, 12,  4, 15,
     13,  8, 11,  5,  6, 15,  0,  3,  4,  7,  2, 12,  1, 10, 14,  9,
     10,  6,  9,  0, 12, 11,  7, 13, 15,  1,  3, 14,  5,  2,  8,  4,
      3, 15,  0,  6, 10,  1, 13,  8,  9,  4,  5, 11, 12,  7,  2, 14},
    { 2, 12,  4,  1,  7, 10, 11,  6,  8,  5,  3, 15, 13,  0, 14,  9,
     14, 11,  2, 12,  4,  7, 13,  1,  5,  0, 15, 10,  3,  9,  8,  6,
      4,  2,  1, 11, 10, 13,  7,  8, 15,  9, 12,  5,  6,  3,  0, 14,
     11,  8, 12,  7,  1, 14,  2, 13,  6, 15,  0,  9, 10,  4,  5,  3},
    {12,  1, 10, 15,  9,  2,  6,  8,  0, 13,  3,  4, 14,  7,  5, 11,
     10, 15,  4,  2,  7, 12,  9,  5,  6,  1, 13, 14,  0, 11,  3,  8,
      9, 14, 15,  5,  2,  8, 12,  3,  7,  0,  4, 10,  1, 13, 11,  6,
      4,  3,  2, 12,  9,  5, 15, 10, 11, 14,  1,  7,  6,  0,  8, 13},
    { 4, 11,  2, 14, 15,  0,  8, 13,  3, 12,  9,  7,  5, 10,  6,  1,
     13,  0, 11,  7,  4,  9,  1, 10, 14,  3,  5, 12,  2, 15,  8,  6,
      1,  4, 11, 13, 12,  3,  7, 14, 10, 15,  6,  8,  0,  5,  9,  2,
      6, 11, 13,  8,  1,  4, 10,  7,  9,  5,  0, 15, 14,  2,  3, 12},
    {13,  2,  8,  4,  6, 15, 11,  1, 10,  9,  3, 14,  5,  0, 12,  7,
      1, 15, 13,  8, 10,  3,  7,  4, 12,  5,  6, 11,  0, 14,  9,  2,
      7, 11,  4,  1,  9, 12, 14,  2,  0,  6, 10, 13, 15,  3,  5,  8,
      2,  1, 14,  7,  4, 10,  8, 13, 15, 12,  9,  0,  3,  5,  6, 11}
};
// clang-format on

// A 32-bit half block holds DES bit 1 in its most significant bit.
constexpr uint32_t bitOf(unsigned desBit) { return 0x80000000u >> (desBit - 1); }
constexpr uint32_t rotr(uint32_t v, unsigned n) { return (v >> n) | (v << (32 - n)); }

// sbtab[n][x]: the P permutation of S-box n+1's output for the 6-bit input x (first input bit highest).
constexpr std::array<std::array<uint32_t, 64>, 8> makeSbtab()
{
    std::array<std::array<uint32_t, 64>, 8> t{};
    for (unsigned n = 0; n < 8; ++n) {
        for (unsigned x = 0; x < 64; ++x) {
            unsigned row = ((x >> 4) & 2) | (x & 1);
            unsigned col = (x >> 1) & 15;
            uint32_t sOut = static_cast<uint32_t>(kS[n][row * 16 + col]) << (28 - 4 * n);
            uint32_t p = 0;
            for (unsigned i = 0; i < 32; ++i)
                if (sOut & bitOf(kP[i])) p |= bitOf(i + 1);
            t[n][x] = p;
        }
    }
    return t;
}
constexpr auto sbtab = makeSbtab();

// The expansion: S-box inputs 1, 3, 5, 7 are the bytes of R rotated right by 3, inputs 8, 2, 4, 6 those of
// R rotated right by 7 (most significant byte first). Checked here against the standard's E table.
constexpr unsigned kGroupRot[8] = {3, 7, 3, 7, 3, 7, 3, 7};
constexpr unsigned kGroupShift[8] = {24, 16, 16, 8, 8, 0, 0, 24};
constexpr bool expansionMatchesE()
{
    for (unsigned g = 0; g < 8; ++g)
        for (unsigned k = 0; k < 6; ++k)
            for (unsigned b = 1; b <= 32; ++b) {
                uint32_t w = (rotr(bitOf(b), kGroupRot[g]) >> kGroupShift[g]) & 0x3F;
                bool got = (w >> (5 - k)) & 1;
                if (got != (kE[g * 6 + k] == b)) return false;
            }
    return true;
}
static_assert(expansionMatchesE(), "rotation scheme must realise the expansion E");

// Initial permutation as five exchanges of bit groups between the two halves; the final permutation runs
// the same exchanges backwards.
constexpr void swapMove(uint32_t &a, uint32_t &b, unsigned n, uint32_t m)
{
    uint32_t t = ((a >> n) ^ b) & m;
    b ^= t;
    a ^= t << n;
}
constexpr void initialPerm(uint32_t &l, uint32_t &r)
{
    swapMove(l, r, 4, 0x0F0F0F0Fu);
    swapMove(l, r, 16, 0x0000FFFFu);
    swapMove(r, l, 2, 0x33333333u);
    swapMove(r, l, 8, 0x00FF00FFu);
    swapMove(l, r, 1, 0x55555555u);
}
constexpr void finalPerm(uint32_t &l, uint32_t &r)
{
    swapMove(l, r, 1, 0x55555555u);
    swapMove(r, l, 8, 0x00FF00FFu);
    swapMove(r, l, 2, 0x33333333u);
    swapMove(l, r, 16, 0x0000FFFFu);
    swapMove(l, r, 4, 0x0F0F0F0Fu);
}
constexpr bool permsMatchIP()
{
    for (unsigned in = 1; in <= 64; ++in) {
        uint32_t l = in <= 32 ? bitOf(in) : 0, r = in > 32 ? bitOf(in - 32) : 0;
        initialPerm(l, r);
        for (unsigned out = 1; out <= 64; ++out) {
            uint32_t bit = out <= 32 ? (l & bitOf(out)) : (r & bitOf(out - 32));
            if ((bit != 0) != (kIP[out - 1] == in)) return false;
        }
        finalPerm(l, r);
        if (l != (in <= 32 ? bitOf(in) : 0) || r != (in > 32 ? bitOf(in - 32) : 0)) return false;
    }
    return true;
}
static_assert(permsMatchIP(), "bit exchanges must realise IP and its inverse");

// Exchanges the expansion bits that a salt selects: bits 16 apart within one rotated word (mask: lower bits).
inline uint32_t saltSwap(uint32_t e, uint32_t mask)
{
    uint32_t t = ((e >> 16) ^ e) & mask;
    return e ^ t ^ (t << 16);
}

// The round function; the salt masks (zero for the standard cipher) alter the expansion as the classic
// password transform does.
inline uint32_t feistel(uint32_t r, const uint32_t *k, uint32_t salt0 = 0, uint32_t salt1 = 0)
{
    uint32_t w = saltSwap(rotr(r, 3), salt0) ^ k[0];
    uint32_t f = sbtab[0][(w >> 24) & 0x3F] | sbtab[2][(w >> 16) & 0x3F] | sbtab[4][(w >> 8) & 0x3F] |
                 sbtab[6][w & 0x3F];
    w = saltSwap(rotr(r, 7), salt1) ^ k[1];
    f |= sbtab[7][(w >> 24) & 0x3F] | sbtab[1][(w >> 16) & 0x3F] | sbtab[3][(w >> 8) & 0x3F] | sbtab[5][w & 0x3F];
    return f;
}

// One block (l, r as read most significant byte first) through the 16 rounds of a schedule.
inline void desBlock(const uint32_t (*ks)[2], uint32_t &l, uint32_t &r, uint32_t salt0 = 0, uint32_t salt1 = 0)
{
    initialPerm(l, r);
    for (int i = 0; i < 16; i += 2) {
        l ^= feistel(r, ks[i], salt0, salt1);
        r ^= feistel(l, ks[i + 1], salt0, salt1);
    }
    finalPerm(r, l);
    uint32_t t = l;
    l = r;
    r = t;
}

// Builds both schedules from the 8 key bytes (parity bits ignored) and caches the key.
void InitKeyTable(CryptObj *obj, const unsigned char *key)
{
    auto keyBit = [key](unsigned b) -> uint32_t { return (key[(b - 1) / 8] >> (7 - (b - 1) % 8)) & 1; };
    uint32_t(&c)[28] = obj->keyWork[0];
    uint32_t(&d)[28] = obj->keyWork[1];
    for (unsigned i = 0; i < 28; ++i) {
        c[i] = keyBit(kPC1[i]);
        d[i] = keyBit(kPC1[28 + i]);
    }
    for (unsigned round = 0; round < 16; ++round) {
        for (unsigned s = 0; s < kShifts[round]; ++s) {
            uint32_t c0 = c[0], d0 = d[0];
            memmove(c, c + 1, 27 * sizeof c[0]);
            memmove(d, d + 1, 27 * sizeof d[0]);
            c[27] = c0;
            d[27] = d0;
        }
        uint32_t group[8] = {};
        for (unsigned j = 0; j < 48; ++j) {
            unsigned sel = kPC2[j];
            uint32_t bit = sel <= 28 ? c[sel - 1] : d[sel - 29];
            group[j / 6] |= bit << (5 - j % 6);
        }
        uint32_t k0 = (group[0] << 24) | (group[2] << 16) | (group[4] << 8) | group[6];
        uint32_t k1 = (group[7] << 24) | (group[1] << 16) | (group[3] << 8) | group[5];
        obj->encKeys[round][0] = k0;
        obj->encKeys[round][1] = k1;
        obj->decKeys[15 - round][0] = k0;
        obj->decKeys[15 - round][1] = k1;
    }
    memset(obj->keyWork, 0, sizeof obj->keyWork);
    memcpy(obj->cachedKey, key, sizeof obj->cachedKey);
    obj->keyCached = 1;
}

} // namespace

CryptObj *new_CryptObj()
{
    auto *obj = static_cast<CryptObj *>(VRK_CALLOC(1, sizeof(CryptObj)));
    if (!obj) return nullptr;
    obj->desCipherData = desCipherData;
    obj->desUtEncKey = desUtEncKey;
    obj->desUtRandKey = desUtRandKey;
    return obj;
}

void delete_CryptObj(CryptObj *obj)
{
    if (!obj) return;
    // The schedules are key material; do not leave them in freed memory.
    utWipe(obj, sizeof(CryptObj));
    VRK_FREE(obj);
}

int desCipherData(CryptObj *obj, int encrypt, const unsigned char *key, const unsigned char *iv, unsigned char *buf,
                  uint32_t length)
{
    if (!obj->keyCached || memcmp(obj->cachedKey, key, sizeof obj->cachedKey) != 0) InitKeyTable(obj, key);

    const uint32_t whole = length & ~7u;
    const uint32_t tail = length & 7u;
    uint32_t vl = GetFour(iv), vr = GetFour(iv + 4);

    if (encrypt) {
        for (uint32_t off = 0; off < whole; off += 8) {
            uint32_t l = GetFour(buf + off) ^ vl, r = GetFour(buf + off + 4) ^ vr;
            desBlock(obj->encKeys, l, r);
            SetFour(buf + off, l);
            SetFour(buf + off + 4, r);
            vl = l;
            vr = r;
        }
    } else if (whole) {
        vl = GetFour(buf + whole - 8);
        vr = GetFour(buf + whole - 4);
    }

    if (tail) {
        // The bytes after the last whole block are XORed with the encryption of the last ciphertext block.
        uint32_t l = vl, r = vr;
        desBlock(obj->encKeys, l, r);
        unsigned char pad[8];
        SetFour(pad, l);
        SetFour(pad + 4, r);
        for (uint32_t i = 0; i < tail; ++i) buf[whole + i] ^= pad[i];
    }

    if (!encrypt) {
        // Last block first, so that every chaining block is read before it is overwritten.
        for (uint32_t off = whole; off > 0; off -= 8) {
            unsigned char *blk = buf + off - 8;
            uint32_t l = GetFour(blk), r = GetFour(blk + 4);
            desBlock(obj->decKeys, l, r);
            uint32_t pl, pr;
            if (off > 8) {
                pl = GetFour(blk - 8);
                pr = GetFour(blk - 4);
            } else {
                pl = GetFour(iv);
                pr = GetFour(iv + 4);
            }
            SetFour(blk, l ^ pl);
            SetFour(blk + 4, r ^ pr);
        }
    }
    return 0;
}

void desSaltedZeroBlock25(const unsigned char *key, uint32_t salt, unsigned char *out)
{
    // Salt bit j (0-5) exchanges expansion bits j and j + 24, the inputs of S-boxes 1 and 5 in the word rotated
    // by 3; bits 6-11 do the same for S-boxes 2 and 6 in the word rotated by 7.
    uint32_t salt0 = 0, salt1 = 0;
    for (unsigned k = 0; k < 6; ++k) {
        if (salt & (1u << k)) salt0 |= 1u << (13 - k);
        if (salt & (1u << (6 + k))) salt1 |= 1u << (5 - k);
    }
    CryptObj obj{};
    InitKeyTable(&obj, key);
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 25; ++i) desBlock(obj.encKeys, l, r, salt0, salt1);
    SetFour(out, l);
    SetFour(out + 4, r);
    utWipe(&obj, sizeof obj);
}
