// Platform string routines behind the NLS information object: the single-byte (psSBCS) text operations and the
// code-set hooks of this platform, which has one single-byte code set and no conversion service of its own.
#pragma once
#include <cstddef>

// Code-set environment: 1 is the single-byte environment, the only one on this platform.
int psEnvInit();
int psNlsInit();
int psNlsTerm();

// No conversion service on this platform: both answer -1.
int psLocalToUcs(int codePage, const unsigned char *text, size_t length, unsigned char *out, size_t outSize,
                 size_t *produced);
int psUcsToLocal(int codePage, const unsigned char *ucs, size_t length, unsigned char *out, size_t outSize,
                 size_t *produced);
// The OEM and ANSI code pages are the same here: the text stays as it is.
void psOEMToAnsi(char *text);

// Single-byte text operations. Character arguments use their low 8 bits.
int psSBCSStrIsEmpty(const char *text);                 // 1 for a null or empty text
char *psSBCSStrChr(const char *text, int c);            // strchr, but null for a null or empty text
char *psSBCSStrrChr(const char *text, int c);           // strrchr, likewise
char *psSBCSStrDup(const char *text);                   // checked-heap copy; null for null or no memory
int psSBCSStriCmp(const char *a, const char *b);        // case-blind compare; null sorts first
char *psSBCSStrUpper(char *text);                       // in place; returns text
char *psSBCSStrLower(char *text);                       // in place; returns text
char *psSBCSCharAdv(const char *p);                     // next character; stays at the terminating zero
char *psSBCSCharBack(const char *start, const char *p); // previous character; stays at start
int psSBCSCharSize(const char *p);                      // 1
int psSBCSIsSBCSStr(const char *text);                  // 1
int psSBCSInitCS();                                     // 0
int psSBCSCSSpace();                                    // -1
int psSBCSGetcType(const char *p);                      // 0
int psSBCSIsSpace(const char *p);                       // white space at p; 0 for null
int psSBCSIsAlpha(int c);
int psSBCSIsLower(int c);
int psSBCSIsUpper(int c);
int psSBCSToLower(int c);
int psSBCSToUpper(int c);
