// Shared small helpers of the client core. The number texts take their separators from the process's NLS
// information object, so they follow the NUMBERFORMAT in force.
#include "common/ut/clmisc.h"
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>

int stricmp(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        int ca = toupper(static_cast<unsigned char>(*a));
        int cb = toupper(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

char *ul2a(char *buffer, uint32_t value)
{
    sprintf(buffer, "%lu", static_cast<unsigned long>(value));
    return buffer;
}

int clmMemCmpN(const void *a, uint32_t lengthA, const void *b, uint32_t lengthB)
{
    if (lengthA != lengthB) return 1;
    return memcmp(a, b, lengthA);
}

int install_sig_handler(int signal, void (*handler)(int))
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NOCLDSTOP;
    return sigaction(signal, &action, nullptr);
}

static constexpr std::array<uint32_t, 256> makeChecksumTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t n = i;
        for (int bit = 0; bit < 8; ++bit) n = (n & 1) ? (n >> 1) ^ 0xEDB88320u : n >> 1;
        table[i] = n;
    }
    return table;
}

constinit const std::array<uint32_t, 256> checksum_table = makeChecksumTable();

int CheckSumBuff(const uint8_t *buffer, uint32_t length, uint32_t *checksumOut)
{
    uint32_t crc = 0;
    for (uint32_t i = 0; i < length; ++i) crc = (crc >> 8) ^ checksum_table[(crc ^ buffer[i]) & 0xFF];
    *checksumOut = crc;
    return 0;
}
