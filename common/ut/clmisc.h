// Small functions that several subsystems share: case-insensitive comparison, numbers as texts with the
// national thousands and decimal separators, a length-aware byte comparison, the default archive description,
// signal-handler installation, the wildcard test of a name, the CRC-32 of a buffer and the opening of a regular
// file for reading.
#pragma once
#include "common/ut/vruint64.h"
#include <array>
#include <cstdint>
#include <cstdio>

// Difference of the upper-cased characters at the first position where a and b differ (the terminator
// counts); 0 when they are equal apart from case.
int stricmp(const char *a, const char *b);
// The value in decimal into buffer (room for 11 characters); returns buffer.
char *ul2a(char *buffer, uint32_t value);

// The value right-aligned in the first size - 1 bytes of buffer, blanks before it and a terminator after,
// with the national thousands separator and, when decimals > 0, the decimal separator before the last
// decimals digits. Returns the number's first character, or null (null buffer, size below 2, no room).
char *itoca(uint32_t value, char *buffer, int32_t size, uint32_t decimals);
char *i64toca(vrUint64_t value, char *buffer, uint32_t size, uint32_t decimals);
// The decimal text with thousands separators, left-aligned; returns buffer, or null when it does not fit
// in size bytes with its terminator (buffer is then left as it was).
char *itoca64(vrUint64_t value, char *buffer, uint32_t size);

// 0 when both lengths and all bytes are equal; 1 when the lengths differ, else the memcmp result.
int clmMemCmpN(const void *a, uint32_t lengthA, const void *b, uint32_t lengthB);

// The default description of an archive, message 11174 with today's date in the date format in force, into
// buffer (at least 256 bytes; a longer translation is cut there). Returns nlsprintf's result, or the length
// kept when the text was cut.
int GenDefaultArchDescription(char *buffer);

// Installs handler for the signal with an empty mask, not told of stopped children; sigaction's result.
int install_sig_handler(int signal, void (*handler)(int));

// 1 when one of the first length bytes of name, stepped by characters, is '*' or '?'; 0 otherwise and for a
// length of 0 or less.
int clmAnyWildCards(const char *name, int32_t length);

// CRC-32 (reflected polynomial 0xEDB88320) of the buffer, started from 0 and not inverted at the end; -> 0.
extern const std::array<uint32_t, 256> checksum_table;
int CheckSumBuff(const uint8_t *buffer, uint32_t length, uint32_t *checksumOut);

// Opens a file for reading only when it is a regular file: a device never ends (/dev/zero), a FIFO blocks and
// a directory reads as empty. The open itself does not wait for a FIFO's writer. -> the stream (close on
// exec), or null with errno set (EINVAL for a file of another kind).
FILE *clmOpenRegularFile(const char *path);
