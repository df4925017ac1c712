// Byte-by-byte big-endian reads and writes; no alignment is assumed.
#include "common/ut/byteorder.h"

void SetTwo(unsigned char *field, unsigned value)
{
    field[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    field[1] = static_cast<unsigned char>(value & 0xFF);
}

unsigned GetTwo(const unsigned char *field) { return (static_cast<unsigned>(field[0]) << 8) | field[1]; }

void SetFour(unsigned char *field, unsigned value)
{
    field[0] = static_cast<unsigned char>((value >> 24) & 0xFF);
    field[1] = static_cast<unsigned char>((value >> 16) & 0xFF);
    field[2] = static_cast<unsigned char>((value >> 8) & 0xFF);
    field[3] = static_cast<unsigned char>(value & 0xFF);
}

unsigned GetFour(const unsigned char *field)
{
    return (static_cast<unsigned>(field[0]) << 24) | (static_cast<unsigned>(field[1]) << 16) |
           (static_cast<unsigned>(field[2]) << 8) | field[3];
}
