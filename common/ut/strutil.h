// Small text functions shared by the whole client: keyword abbreviation, the word scanners of option statements
// and command lines, yes/no words, hexadecimal digits, case changes that skip double-byte characters, a byte
// dumper for traces, a pseudo-random step, length-prefixed strings, the hashed name of per-server files, the
// wiping of secrets and the hiding of passwords in texts made from a command line.
// Character classes and character sizes come from the process's NLS information object.
#pragma once
#include "common/ut/vrkrc.h"
#include <cstddef>
#include <cstdint>
#include <span>
#include <cstdio>

// GetQuotedToken fails with RC_QUOTE_ERROR (common/ut/vrkrc.h).
// utilParseToggle: the word is neither a yes word nor a no word.
enum { TOGGLE_UNKNOWN = -9999 };

// PrintStr modes.
enum : uint32_t {
    PRINT_EBCDIC_TEXT = 0, // bytes translated from EBCDIC, printable ones as characters, others as "."
    PRINT_TEXT = 1,        // printable bytes as characters, others as "."
    PRINT_HEX = 2,         // two hexadecimal digits per byte
    PRINT_HEX_GROUPED = 3, // as PRINT_HEX, a blank every four bytes and a new line every 32
    PRINT_TEXT_OR_HEX = 4, // PRINT_TEXT, or PRINT_HEX when the buffer holds multi-byte characters
};

// 1 when word is a prefix of keyword of at least minimum characters (or all of a keyword shorter than that).
int Abbrev(const char *word, const char *keyword, uint32_t minimum);
// Copies the next blank-delimited word into word and leaves *source at the blank or the end after it.
// word must hold the longest word of the source.
void GetToken(char **source, char *word);
// As GetToken, but a word may be enclosed in double or single quotes and then hold blanks. -> 0 or RC_QUOTE_ERROR.
int GetQuotedToken(char **source, char *word);
// Upper-cases word in place; -> yesValue for a yes word, noValue for a no word, else TOGGLE_UNKNOWN.
int32_t utilParseToggle(char *word, int32_t yesValue, int32_t noValue);
// Compares count hexadecimal digits by value -> -1, 0 or 1.
int HexCmp(const char *a, const char *b, int32_t count);
// The value of a hexadecimal text, or -1 for an empty text or a character that is not a hexadecimal digit.
int32_t Hex2Int(const char *text);
void StrLower(char *text);
void StrUpper(char *text);
void MemLower(char *buffer, int32_t length);
void MemUpper(char *buffer, int32_t length);
// Prints length bytes of buffer to stream in the given mode; -> the result of the last fprintf (0 when none).
int PrintStr(FILE *stream, const unsigned char *buffer, int32_t length, uint32_t mode);
// Overwrites n bytes of a secret (a password, a key) with zeros in a way the compiler may not drop because the
// memory is not read again.
void utWipe(void *p, size_t n);
// Copies text (null counts as empty) into out, cut to out.size() - 1 bytes and always terminated; the rest of out
// is zeroed, so no byte of an earlier, longer text stays behind the new one -> the bytes copied. An empty out is
// left alone; text may lie inside out.
size_t utCopyText(std::span<char> out, const char *text);
// The value of a password option word that starts at word: KEYWORD=value, with or without a leading "-" or "/"
// (and a quote before it), whose keyword abbreviates PASSWORD with at least minimum letters (any case) -> the
// first byte of the value, or null when the word is no such option.
const char *utPasswordValue(const char *word, unsigned minimum);
// Copies text into out (size bytes, always terminated) with the value of every password option word in it
// shown as asterisks. A value in quotes runs to its closing quote, or to the end of the text when that is
// missing. -> out.
char *utHidePasswords(const char *text, char *out, size_t size, unsigned minimum);
// The next value of the multiplicative pseudo-random sequence, also stored in *seed.
int32_t RandInt(int32_t *seed);
// C text to length-prefixed string (at most 255 characters) and back.
void utCopyCtoPstr(unsigned char *prefixedOut, const char *text);
void utCopyPtoCstr(char *textOut, const unsigned char *prefixed);
// 1 for a null pointer or an empty text.
int utIsEmptyString(const char *text);
// Eight decimal digits and a zero, derived from a CRC of the text's first 64 bytes; names per-server files.
void utGenerateHashedName(const char *text, char out[9]);
// One CRC step over one byte.
void utGenerateCRC(uint32_t *crc, int8_t byte);
