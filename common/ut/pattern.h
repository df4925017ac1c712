// Wildcard patterns of include/exclude statements and exclusion lists: compiled once into a compact byte code
// (mxCompile), then matched against full path names (mxMatch). The special characters come from a record chosen
// by platform code (mxSetSpecialChars); this system always uses record 12, the UNIX one.
#pragma once
#include "common/ut/vrkrc.h"
#include <cstdint>

struct mxSpecialChars_t {
    char single;     // single-character wildcard
    char anyRun;     // any run within one name
    char dirDelim;   // directory delimiter, 0 = none
    char driveDelim; // drive delimiter, 0 = none
    char classOpen;
    char classRange;
    char classClose;
    char classEscape;
    char crossDot;     // dot of the directory-crossing form, 0 = no such form
    char netPrefix[2]; // two-character prefix of a network name
    char spare;
    uint32_t relative; // 1: relative patterns match at any depth; 0: as written
};

// The UNIX record.
constexpr int MX_UNIX_CHARS = 12;

// Form codes of mxCompile: 7 selects the four-dot directory-crossing form ("...."), any other value the three-dot
// form ("..."); on records with a drive delimiter 29 suppresses the crossing insertion after a drive.
constexpr unsigned char MX_FORM_FOUR_DOTS = 7;
constexpr unsigned char MX_FORM_NO_DRIVE_CROSSING = 29;

// Operation bytes of the compiled form (after its 4-byte header: int16 minimum subject length, int16 number of
// backtrack points, both in this machine's byte order).
enum : unsigned char {
    MX_OP_END = 0x00,
    MX_OP_CROSS = 0x04,   // directory-crossing form
    MX_OP_ANYRUN = 0x08,  // any run within one name
    MX_OP_ONE = 0x20,     // one character
    MX_OP_CLASS = 0x40,   // followed by a 32-byte membership bitmap
    MX_OP_LITERAL = 0x80, // followed by a 16-bit count and the bytes
};
constexpr int MX_HEADER_SIZE = 4;
constexpr int MX_CLASS_BITMAP_SIZE = 32;

// Return codes of the compiler and the display: MX_RC_* of common/ut/vrkrc.h.

// Fills the record for a platform code -> 0, or 109 (record untouched) for a code without a record.
int mxSetSpecialChars(int code, mxSpecialChars_t *record);

// Compiles the NUL-terminated pattern into out (outSize bytes, at least the header) -> 0 or a code above;
// *produced receives the bytes produced, header and end byte included. After a failure out must not be matched.
int mxCompile(const char *pattern, unsigned char *out, int32_t outSize, int32_t *produced, mxSpecialChars_t record,
              unsigned char form);

// 1 when the NUL-terminated subject (a full path name) matches the compiled pattern, else 0.
int mxMatch(const unsigned char *compiled, const char *subject, mxSpecialChars_t record);

// Renders a compiled pattern as text (UNIX record) -> 0; 146 when it does not fit; 109 for an unknown operation.
int mxDisplayPattern(const unsigned char *compiled, char *out, int32_t outSize);
