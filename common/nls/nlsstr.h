// The process's NLS information object: the table of string operations that all text handling goes through,
// the user's date and time formats, the number separators and the AM/PM texts; and the code-page tables that
// map code pages 367, 437, 819 and 850 to UCS-2 and back.
#pragma once
#include <cstddef>
#include <cstdint>

struct nlsInfo_t;
typedef void (*nlsSetFmt_t)(nlsInfo_t *object);

// Field order as the callers expect it; the operations are the slots 30 to 65 of the object, in slot order.
struct nlsInfo_t {
    int32_t environment;     // psEnvInit: 1 = single-byte environment
    char dateSeparator;      // third character of dateFormat
    char timeSeparator;      // third character of timeFormat
    char thousandsSeparator; // set from the number format
    char decimalSeparator;
    char decimalSeparator2; // copy of decimalSeparator
    char dateFormat[12];    // strftime format
    char timeFormat[12];    // strftime format
    char amText[6];         // empty unless the time format is the 12-hour clock
    char pmText[6];
    uint32_t codeSet; // nonzero: destroying the object calls psNlsTerm

    size_t (*StrLen)(const char *text);                      // 30: length in bytes
    size_t (*StrCharLen)(const char *text);                  // 31: length in characters
    size_t (*StrDispLen)(const char *text);                  // 32: length in display columns
    int (*StrIsEmpty)(const char *text);                     // 33
    char *(*StrCat)(char *dest, const char *src);            // 34
    char *(*StrnCat)(char *dest, const char *src, size_t n); // 35
    char *(*StrCpy)(char *dest, const char *src);            // 36
    char *(*StrnCpy)(char *dest, const char *src, size_t n); // 37
    int (*StrCmp)(const char *a, const char *b);             // 38
    int (*StrnCmp)(const char *a, const char *b, size_t n);  // 39
    char *(*StrChr)(const char *text, int c);                // 40
    char *(*StrrChr)(const char *text, int c);               // 41
    size_t (*StrSpn)(const char *text, const char *accept);  // 42
    size_t (*StrCSpn)(const char *text, const char *reject); // 43
    char *(*StrPBrk)(const char *text, const char *accept);  // 44
    char *(*StrStr)(const char *text, const char *find);     // 45
    char *(*StrTok)(char *text, const char *separators);     // 46
    char *(*StrDup)(const char *text);                       // 47
    int (*StriCmp)(const char *a, const char *b);            // 48
    char *(*StrUpper)(char *text);                           // 49
    char *(*StrLower)(char *text);                           // 50
    char *(*CharAdv)(const char *p);                         // 51
    char *(*CharBack)(const char *start, const char *p);     // 52
    int (*CharSize)(const char *p);                          // 53
    int (*IsSpace)(const char *p);                           // 54
    int (*IsSBCSStr)(const char *text);                      // 55
    int (*InitCS)();                                         // 56
    int (*CSSpace)();                                        // 57
    int (*GetcType)(const char *p);                          // 58
    nlsSetFmt_t SetDateFmt;                                  // 59
    nlsSetFmt_t SetTimeFmt;                                  // 60
    int (*IsAlpha)(int c);                                   // 61
    int (*IsLower)(int c);                                   // 62
    int (*IsUpper)(int c);                                   // 63
    int (*ToLower)(int c);                                   // 64
    int (*ToUpper)(int c);                                   // 65
};

// The process's object. It starts filled (as nlsInit leaves it), so text operations work from the first call.
extern nlsInfo_t nls;

nlsInfo_t *newNlsInfoObject();                // the process's object, cleared
int initNlsInfoObject(nlsInfo_t *object);     // fills environment, setters and operations; psNlsInit; -> 0
void destroyNlsInfoObject(nlsInfo_t *object); // psNlsTerm when object and its code-set word are nonzero
int nlsInit();                                // fills the process's object, without psNlsInit; -> 0
int nlsTerm();                                // -> 0

// Install the format chosen by DATEFORMAT / TIMEFORMAT (nlsopt.h) and take its separator.
void setDateFmt(nlsInfo_t *object);
void setTimeFmt(nlsInfo_t *object);
// Set the thousands and decimal separators of NUMBERFORMAT 1-6; -> 0, or -1 (nothing changed) for another value.
int nlsSetNumberSeparators(nlsInfo_t *object, int numberFormat);

// 1 when the text is an acceptable date or time format, else 0.
int validateDateFmtStr(const char *format);
int validateTimeFmtStr(const char *format);

// Code-page tables: 256 UCS-2 values indexed by byte; 0xFFFF marks a byte without mapping.
extern const uint16_t ucsUSASCII[256];  // 367
extern const uint16_t ucsISO88591[256]; // 819
extern const uint16_t ucsCP437[256];
extern const uint16_t ucsCP850[256];
const uint16_t *nlsGetUCSTable(int codePage); // null for a code page without table

// Conversions. Results: 0; -1 code page without table; -2 a byte or unit without mapping; -3 output too small.
// nlsLocalToUcs writes two bytes per character, most significant first, no terminator; produced counts bytes.
// nlsUcsToLocal reads length / 2 units, writes them and a zero byte (outSize >= length / 2 + 1); produced
// counts characters without the zero.
int nlsLocalToUcs(int codePage, const unsigned char *text, size_t length, unsigned char *out, size_t outSize,
                  size_t *produced);
int nlsUcsToLocal(int codePage, const unsigned char *ucs, size_t length, unsigned char *out, size_t outSize,
                  size_t *produced);
