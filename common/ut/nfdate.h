// The 7-byte network date and time as stored and sent: year most significant byte first, then month, day,
// hour, minute and second, one byte each. All zero is minus infinity, year 65535 with the rest 0 plus infinity.
#pragma once
#include <cstdint>

struct nfDate {
    uint8_t year[2];
    uint8_t mon; // 1-12
    uint8_t day; // 1-31
    uint8_t hour;
    uint8_t min;
    uint8_t sec;
};
static_assert(sizeof(nfDate) == 7, "nfDate is stored and sent as 7 bytes");
