// Message layer interface: the process-wide NLS global object (output functions per severity, format-set flags,
// the NLS information object and the message layer's private data) and the calls that print messages by number.
#pragma once
#include <cstdint>
#include "common/nls/nlsstr.h"

// Severity codes of the repository; 3 to 7 print with the "KVL%04u%c " prefix, 5 to 7 also go to the error log.
enum nlSeverity_t : uint8_t {
    NL_SEV_Z = 0, NL_SEV_T = 1, NL_SEV_R = 2, NL_SEV_K = 3, NL_SEV_I = 4, NL_SEV_W = 5, NL_SEV_E = 6, NL_SEV_S = 7
};
enum { NL_NUM_OUTPUTS = 9 };

// A per-severity output function; it receives the finished text. Null means standard output.
typedef int (*nlOutputFunc_t)(const char *text);

struct nlsCallbacks_t {
    nlOutputFunc_t output[NL_NUM_OUTPUTS];   // severity codes 0 to 8
};

struct nlsPrivData_t;

// The NLS global object; member order follows its word numbers.
struct NlsGlobalObject_t {
    uint32_t reserved[11];                   // words 0-10: not used by the client core
    uint32_t schedLogCopy;                   // 11: 1 = nlprintf, nlfprintf, nlLogPrintf also write the schedule log
    uint32_t outputOff;                      // 12: nonzero = the quiet calls produce nothing
    uint32_t numberFmtSet;                   // 13: nlinit leaves the number format alone
    uint32_t dateFmtSet;                     // 14: ... the date format
    uint32_t timeFmtSet;                     // 15: ... the time format
    nlOutputFunc_t output[NL_NUM_OUTPUTS];   // 16-24
    nlsInfo_t *nlsInfo;                      // 25: the NLS information object
    uint32_t oemLogMsgs;                     // 26: test flag OEMLOGMSGS given
    uint32_t reposToAnsi;                    // 27: repository text converted from OEM to ANSI
    uint32_t oemDisplay;                     // 28
    nlsPrivData_t *nlsPrivDataP;             // 29: the message layer's private data
};

extern NlsGlobalObject_t NlsGlobalObject;

NlsGlobalObject_t *getNlsGlobalObjectHandle();
// Clears the object, makes the NLS information object and the private data and copies the output functions
// (a null block gives all-null functions).
NlsGlobalObject_t *newNlsGlobalObject(const nlsCallbacks_t *callbacks);
void destroyNlsGlobalObject();
