// Single-byte string routines and code-set hooks of this platform, installed into the NLS information object.
// Each routine tolerates the null and empty texts that the callers of the object may hand it.
#include "common/unx/psstr.h"
#include "common/mem/vrkmem.h"
#include <cctype>
#include <cstdio>
#include <cstring>

int psEnvInit() { return 1; }
int psNlsInit() { return 0; }
int psNlsTerm() { return 0; }

int psLocalToUcs(int, const unsigned char *, size_t, unsigned char *, size_t, size_t *) { return -1; }
int psUcsToLocal(int, const unsigned char *, size_t, unsigned char *, size_t, size_t *) { return -1; }
void psOEMToAnsi(char *) {}

int psSBCSStrIsEmpty(const char *text) { return text == nullptr || *text == '\0'; }

char *psSBCSStrChr(const char *text, int c)
{
    if (psSBCSStrIsEmpty(text)) return nullptr;
    return const_cast<char *>(strchr(text, c));
}

char *psSBCSStrrChr(const char *text, int c)
{
    if (psSBCSStrIsEmpty(text)) return nullptr;
    return const_cast<char *>(strrchr(text, c));
}

char *psSBCSStrDup(const char *text)
{
    if (!text) return nullptr;
    return vrkStrdup(text, __FILE__, __LINE__);
}

int psSBCSStriCmp(const char *a, const char *b)
{
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (;; a++, b++) {
        int ca = toupper(static_cast<unsigned char>(*a));
        int cb = toupper(static_cast<unsigned char>(*b));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

char *psSBCSStrUpper(char *text)
{
    if (text)
        for (char *p = text; *p; p++) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return text;
}

char *psSBCSStrLower(char *text)
{
    if (text)
        for (char *p = text; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return text;
}

char *psSBCSCharAdv(const char *p)
{
    if (!p) return nullptr;
    return const_cast<char *>(*p ? p + 1 : p);
}

char *psSBCSCharBack(const char *start, const char *p)
{
    if (!start || !p) return nullptr;
    return const_cast<char *>(p == start ? p : p - 1);
}

int psSBCSCharSize(const char *) { return 1; }
int psSBCSIsSBCSStr(const char *) { return 1; }
int psSBCSInitCS() { return 0; }
int psSBCSCSSpace() { return -1; }
int psSBCSGetcType(const char *) { return 0; }

int psSBCSIsSpace(const char *p) { return p ? isspace(static_cast<unsigned char>(*p)) : 0; }
int psSBCSIsAlpha(int c) { return isalpha(c & 0xFF); }
int psSBCSIsLower(int c) { return islower(c & 0xFF); }
int psSBCSIsUpper(int c) { return isupper(c & 0xFF); }
int psSBCSToLower(int c) { return c == EOF ? EOF : tolower(c & 0xFF); }
int psSBCSToUpper(int c) { return c == EOF ? EOF : toupper(c & 0xFF); }
