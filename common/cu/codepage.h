// Code-page conversion of verb text: the client byte to server byte tables and the in-place converters that the
// verb builders call just before sending and the parsers just after receiving. Wildcard bytes pass untouched.
#pragma once
#include <array>
#include <cstdint>

// Code pages the server announces at sign-on.
enum : uint8_t { CP_ASCII = 21, CP_EBCDIC = 22 };

// Wildcards of query patterns as they travel: no conversion touches these two bytes.
enum : unsigned char { WILD_MATCH_MANY = 0x18, WILD_MATCH_ONE = 0x19 };

// The EBCDIC byte of every client byte, and its inverse.
extern const std::array<unsigned char, 256> asciitoebcdic;
extern const std::array<unsigned char, 256> ebcdictoascii;

// Convert length bytes in place to the server's code page (only code page 22 changes anything).
void Cvt2ServerCS(uint8_t codePage, unsigned char *text, uint32_t length);
// Convert length bytes in place from the server's code page back to the client's.
void Cvt2ClientCS(uint8_t codePage, unsigned char *text, uint32_t length);

// Wildcards of a query pattern to their travelling form: every single-byte "*" and "?" of the length bytes.
void EncodePattern(unsigned char *text, int32_t length);
// Only a "*" that ends the text and is the whole text or follows "/".
void SelectiveEncodePattern(unsigned char *text, int32_t length);
// Conversion to UCS-2 for servers that take Unicode; this platform has none, so only the arguments are checked
// (a null buffer or an odd byte count is a programming error). -> 0, or RC_INVALID_ARG.
int Cvt2NfUcs(unsigned char *buf, uint32_t bytes);
