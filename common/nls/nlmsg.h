// Message layer interface: the process-wide NLS global object (output functions per severity, format-set flags,
// the NLS information object and the message layer's private data) and the calls that print messages by number.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "common/nls/nlsstr.h"
#include "common/ut/vrkrc.h"

// Message numbers in code: pass a numeric literal straight to the nl* and trNls* calls, or write NLMSG(n)
// where a number travels through a variable or a table. A test checks every such number against the
// repository, so both forms must name a message of common/nls/messages.txt.
#define NLMSG(n) (n)

// Every formatted message and every result buffer of nlsprintf, nlvsprintf, nlMessage and nlapimsg holds at
// most NL_MSG_MAX characters with the terminating zero; callers' buffers must be that large.
enum { NL_MSG_MAX = 3584, NL_PREFIX_LEN = 9 };

// Results of nlinit: NL_RC_OPEN, NL_RC_HEADER, NL_RC_CONTROL and NL_RC_NUMBERFMT of common/ut/vrkrc.h.

// Severity codes of the repository; 3 to 7 print with the "KVL%04u%c " prefix, 5 to 7 also go to the error log.
enum nlSeverity_t : uint8_t {
    NL_SEV_Z = 0,
    NL_SEV_T = 1,
    NL_SEV_R = 2,
    NL_SEV_K = 3,
    NL_SEV_I = 4,
    NL_SEV_W = 5,
    NL_SEV_E = 6,
    NL_SEV_S = 7
};
enum { NL_NUM_OUTPUTS = 9 };

// A per-severity output function; it receives the finished text. Null means standard output.
typedef int (*nlOutputFunc_t)(const char *text);

struct nlsCallbacks_t {
    nlOutputFunc_t output[NL_NUM_OUTPUTS]; // severity codes 0 to 8
};

struct nlsPrivData_t;

// The NLS global object; member order follows its word numbers.
struct NlsGlobalObject_t {
    uint32_t reserved[11];                 // words 0-10: not used by the client core
    uint32_t schedLogCopy;                 // 11: 1 = nlprintf, nlfprintf, nlLogPrintf also write the schedule log
    uint32_t outputOff;                    // 12: nonzero = the quiet calls produce nothing
    uint32_t numberFmtSet;                 // 13: nlinit leaves the number format alone
    uint32_t dateFmtSet;                   // 14: ... the date format
    uint32_t timeFmtSet;                   // 15: ... the time format
    nlOutputFunc_t output[NL_NUM_OUTPUTS]; // 16-24
    nlsInfo_t *nlsInfo;                    // 25: the NLS information object
    uint32_t oemLogMsgs;                   // 26: test flag OEMLOGMSGS given
    uint32_t reposToAnsi;                  // 27: repository text converted from OEM to ANSI
    uint32_t oemDisplay;                   // 28
    nlsPrivData_t *nlsPrivDataP;           // 29: the message layer's private data
};

extern NlsGlobalObject_t NlsGlobalObject;

NlsGlobalObject_t *getNlsGlobalObjectHandle();
// Clears the object, makes the NLS information object and the private data and copies the output functions
// (a null block gives all-null functions).
NlsGlobalObject_t *newNlsGlobalObject(const nlsCallbacks_t *callbacks);
void destroyNlsGlobalObject();

// The message layer's private data (zero-filled); nlinit and the output calls need it.
nlsPrivData_t *newNlsInstanceData();
void destroyNlsInstanceData(nlsPrivData_t *data);

// Opens the repository (a second call switches to another one and empties the cache); -> 0 or NL_RC_*.
// reserved is ignored.
int nlinit(const char *reposName, uint32_t cacheCapacity, const char *errorLogName, int reserved = 0);
// nlinit for a program's start-up: a failure is told on standard error, the built-in text and a line that
// names the environment variable (dirVariable) that sets the repository's directory.
int nlinitAtStartup(const char *reposName, uint32_t cacheCapacity, const char *errorLogName, const char *dirVariable);
void nlterm();
void nlResetErrorLogName(const char *name);
void SetMsgLoggingMode(int mode);          // 0 stops all writing to the error and schedule logs
int nlresponse(uint16_t msgno, char *buf); // -> 0 with the answers (up to 7 and a zero) in buf, -1 unknown

// Output calls. The result is the length of the text after its prefix, 0 for an unknown message. Message
// numbers are 16 bits; the calls with inserts take them as unsigned, the type va_start needs before "...".
int nlprintf(unsigned msgno, ...);
int nlvfprintf(FILE *stream, uint16_t msgno, va_list args); // va_list form of nlprintf; stream is not used
int nlfprintf(FILE *stream, unsigned msgno, ...);
int nlcprintf(unsigned msgno, ...);
// Ends the line a message left open on standard output or error (a text without a line end); nothing when
// none is open. Every message with a prefix does this itself before it is shown.
void nlEndLine();
int nlsprintf(char *buf, unsigned msgno, ...);
int nlvsprintf(char *buf, uint16_t msgno, va_list args);
int nlMessage(uint16_t msgno, char *buf, ...); // -> 0, or -1 (buf "?????" for an unknown message)
char *nlmessage(unsigned msgno, ...);          // the message buffer; "?????" when unknown; null when output is off
void nlapimsg(uint16_t msgno, char *buf);      // the stored text without its inserts

// Event control record of nlLogPrintf.
enum : uint8_t {
    NL_EV_NEWLINE = 0x01,
    NL_EV_STDOUT = 0x02,
    NL_EV_ERRORLOG = 0x04,
    NL_EV_INSERTS = 0x08,
    NL_EV_OUTPUT = 0x20
};
struct nlEventCtrl_t {
    uint16_t msgno;      // in
    uint16_t textLen;    // out: length of the formatted text, prefix included
    uint8_t severity;    // out: event severity
    uint8_t insertCount; // out
    uint8_t flags;       // in: NL_EV_*
};
// Event insert item kinds.
enum { NL_ITEM_CHAR = 1, NL_ITEM_SHORT = 2, NL_ITEM_LONG = 3, NL_ITEM_STRING = 5 };
// Writes the insert items (flag NL_EV_INSERTS), then the text without a zero, into buf of avail bytes;
// -> bytes written, 0 when the message is unknown or does not fit.
int nlLogPrintf(nlEventCtrl_t *ctrl, unsigned char *buf, int avail, va_list args);

// The message with its prefix and inserts into buf of size bytes, without any log copy or destination, for the
// trace facility; -> its length, 0 for an unknown message.
int nlFormatText(char *buf, size_t size, unsigned msgno, va_list args);

// True while a call of the message layer runs (the trace facility keeps its own messages back until then).
bool nlIsBusy();

// Empties the message cache.
void FlushNLSCache();
