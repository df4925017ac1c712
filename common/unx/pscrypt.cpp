// Traditional crypt: the key characters shifted into DES key bytes, the salt turned into 12 expansion-swap bits,
// 25 salted encryptions of a zero block, and the 64-bit result written as 11 characters of "./0-9A-Za-z".
#include "common/unx/pscrypt.h"
#include "common/ut/des.h"
#include "common/ut/strutil.h"
#include <cstdint>
#include <cstring>

namespace {

// Salt character to its 6 bits, as the classic implementation computed them; characters outside "./0-9A-Za-z"
// keep whatever low bits that arithmetic gives them.
uint32_t saltBits(char c)
{
    int v = static_cast<signed char>(c);
    if (v > 'Z') v -= 6;
    if (v > '9') v -= 7;
    v -= '.';
    return static_cast<uint32_t>(v) & 0x3F;
}

char encode(unsigned v)
{
    int c = static_cast<int>(v) + '.';
    if (c > '9') c += 7;
    if (c > 'Z') c += 6;
    return static_cast<char>(c);
}

} // namespace

void psTradCrypt(const char *key, const char *salt, char out[PS_CRYPT_SIZE])
{
    unsigned char keyBytes[8] = {};
    for (int i = 0; i < 8 && key && key[i]; ++i) keyBytes[i] = static_cast<unsigned char>(key[i] << 1);

    const char s0 = salt ? salt[0] : 0;
    const char s1 = s0 ? salt[1] : 0;
    const uint32_t bits = saltBits(s0) | (saltBits(s1) << 6);

    unsigned char block[8];
    desSaltedZeroBlock25(keyBytes, bits, block);

    out[0] = s0;
    out[1] = s1 ? s1 : s0;
    // 64 bits and two zero bits, six at a time from the most significant.
    uint64_t v = 0;
    for (unsigned char b : block) v = (v << 8) | b;
    for (int i = 0; i < 11; ++i) {
        int shift = 58 - 6 * i; // the last group takes the lowest 4 bits followed by two zero bits
        unsigned group = shift >= 0 ? static_cast<unsigned>(v >> shift) & 0x3F : static_cast<unsigned>(v << 2) & 0x3F;
        out[2 + i] = encode(group);
    }
    out[13] = 0;
    utWipe(keyBytes, sizeof keyBytes);
    utWipe(block, sizeof block);
}
