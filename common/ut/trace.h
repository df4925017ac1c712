// Trace facility: numbered trace classes gated inline through the byte vector Trace, one trace object per
// process that says where trace text goes (screen, file, ring file or console callback), and test flags.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Trace class numbers (index into Trace).
enum TraceClass : unsigned {
    TR_ADMIN = 2,
    TR_API = 3,
    TR_AUDIT = 4,
    TR_COMM = 5,
    TR_COMMDETAIL = 6,
    TR_COMMFULL = 7,
    TR_COMPRESS = 8,
    TR_CONFIG = 9,
    TR_DIRDETAIL = 10,
    TR_DIROPS = 11,
    TR_ENTER = 13,
    TR_ERROR = 14,
    TR_EXIT = 15,
    TR_FILELISTS = 16,
    TR_FILEOPS = 17,
    TR_FIOATTRIBS = 18,
    TR_FS = 19,
    TR_GENERAL = 20,
    TR_INCR = 21,
    TR_INSTR = 22,
    TR_INSTR_CLIENT = 23,
    TR_INSTR_VERBOSE = 24,
    TR_INSTR_CLIENT_DETAIL = 25,
    TR_LINK = 26,
    TR_MEMDETAIL = 27,
    TR_MEMORY = 28,
    TR_MESSAGES = 29,
    TR_NLS = 30,
    TR_NTREGISTRY = 31,
    TR_PID = 32,
    TR_POLICY = 33,
    TR_PREFIX = 34,
    TR_SESSION = 35,
    TR_SESSVERB = 36,
    TR_SM = 37,
    TR_SMSDEBUG = 38,
    TR_SMVERBOSE = 39,
    TR_TIMESTAMP = 40,
    TR_TRUSTED = 41,
    TR_TXN = 42,
    TR_VERBADMIN = 43,
    TR_VERBINFO = 44,
    TR_WINUAETRAP = 45,
    TR_INSTR_API = 46,
    TR_FSPS = 47,
    TR_TEST = 48,
    TR_STATS = 49,
    TR_CONFIRM = 50,
    TR_EVENT = 51,
    TR_SMLOG = 52,
    TR_DMI = 53,
    TR_THREAD = 54,
    TR_95REGISTRY = 55,
    TR_EVENTLOG = 56,
    TR_TID = 57,
    TR_DFS = 58,
    TR_API_DETAIL = 59,
    TR_NUM_CLASSES = 60
};

// Test-flag indices (into trTestVec).
enum TestFlag : unsigned {
    TEST_NONE = 0,
    TEST_NODATA = 1,
    TEST_BUMPDAYS = 2,
    TEST_DSTASTOP = 3,
    TEST_CLIENTSTOP = 4,
    TEST_RC2FILE = 5,
    TEST_ENDTXN = 6,
    TEST_NODETACH = 7,
    TEST_RETURNRC = 8,
    TEST_DISABLENQR = 9,
    TEST_CONFIRMBYTES = 10,
    TEST_CONFIRMREADS = 11,
    TEST_CONFIRMINIT = 12,
    TEST_CONFIRMOBJTIME = 13,
    TEST_CONFIRMTXNTIME = 14,
    TEST_NOREADBUFF = 15,
    TEST_PERFORMANCE = 16,
    TEST_RANDOM = 17,
    TEST_CONTINUERESTORE = 18,
    TEST_NOSIGMASK = 19,
    TEST_WEBEVENTLOG = 20,
    TEST_DISPLAYNATIVECP = 21,
    TEST_DISABLENONBLOCKING = 22,
    TEST_POLLDELAYTIME = 23,
    TEST_USESPX = 24,
    TEST_ALLOWNETBIOS = 25,
    TEST_ALLOWNAMEDPIPES = 26,
    TEST_MAXTCPRECVSIZE = 27,
    TEST_AGENTTIMEOUT = 28,
    TEST_USEOEMCODEPAGE = 29,
    TEST_EXCLUDENETWORKFS = 30,
    TEST_EXCLUDEREMOVABLEFS = 31,
    TEST_CADTCPPORT = 32,
    TEST_ASCIIOBJNAMES = 33,
    TEST_EBCDICOBJNAMES = 34,
    TEST_SENDVERBSIZE = 35,
    TEST_SCHEDMINUTE = 36, // the scheduler's minute lasts value milliseconds (tests only)
    TEST_IGNORESOCKETS = 37,
    TEST_DIAGENTTCPPORT = 38,
    TEST_INSTALLCONSOLE = 39,
    TEST_OEMNLSREPOS = 40,
    TEST_ANSINLSREPOS = 41,
    TEST_OEMLOGMSGS = 42,
    TEST_ANSILOGMSGS = 43,
    TEST_OEMDISPLAY = 44,
    TEST_ANSIDISPLAY = 45,
    TEST_PERFMON = 46,
    TEST_LONGNAME = 47,
    TEST_NUM_FLAGS = 48
};

struct trTestEntry_t {
    uint8_t set; // 1 = given
    uint32_t value;
};

extern unsigned char Trace[TR_NUM_CLASSES];
extern trTestEntry_t trTestVec[TEST_NUM_FLAGS];

// Console callback codes.
enum trConsoleMsg_t { trConsoleStart = 0, trConsoleText = 1, trConsoleClose = 2 };
typedef int (*trConsoleCallback_t)(int code, const char *text, void *arg);

struct vrTimeVal_t {
    long sec;
    long usec;
};

struct TraceObject {
    FILE *outStream;
    FILE *errRouteStream;
    uint32_t instrRestart;
    uint32_t commTracing;
    uint32_t wrap;
    uint32_t firstEnable;
    uint32_t screenAllowed;
    char fileName[84];
    vrTimeVal_t baseTime;
    double lastElapsed;
    uint32_t lastDetailState;
    uint32_t maxSize;
    uint32_t maxSet;
    uint16_t changeNum;
    uint32_t tracingOn;
    uint32_t consoleActive;
    trConsoleCallback_t consoleCallback;
    void *consoleArg;
};

extern TraceObject *traceObj;

int new_TraceObject();
void delete_TraceObject();
TraceObject *getGlobalTraceObject();
bool isTraceInitialized();
void trSetNoStdout();
void trInstallConsoleCallback(trConsoleCallback_t callback, void *arg);
uint32_t trIsCommTracingEnabled();
int trEnable(const char *classList);
int trProcTestFlags(char *text);
int trBegin(const char *destination);
void trMaxLen(int bytes);
void trReset();
void trStartTracing();
void trStopTracing();
int trGetTraceState();
void trRouteErrToFile(FILE *stream);
FILE *trGet();
void trSet(FILE *stream);
char *trGetTraceFileName();
uint16_t trGetSeqNum();
void trSetSeqNum(uint16_t num);
bool trCanOutPut();
void trClose();

int trPrintf(const char *file, unsigned line, const char *format, ...) __attribute__((format(printf, 3, 4)));
int trNlsPrintf(const char *file, unsigned line, unsigned msgno, ...);
int trTracePoint(const char *file, unsigned line, unsigned cls, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int trNlsTracePoint(const char *file, unsigned line, unsigned cls, unsigned msgno, ...);
int trLogPrintf(const char *file, unsigned line, unsigned cls, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int trNlsLogPrintf(const char *file, unsigned line, unsigned cls, unsigned msgno, ...);
int trNlsvLogPrintf(const char *file, unsigned line, unsigned cls, unsigned msgno, va_list args);
int trPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
void trPrintStr(const unsigned char *data, int length, int format);
void trPrintVerb(unsigned long a, unsigned long b, unsigned long c);
void trLogVerb(const char *file, unsigned line, unsigned cls, const unsigned char *verb);
void TrId();
int trQuery();
int trStatus(char kind);

// Output steps, shared with the instrumentation. The plain step writes a text as it is; the stamped step puts
// the TIMESTAMP, PID and TID prefixes before it. Both go to the console, the screen or the (ring) file and return
// the step's count, 0 when nothing is written.
int trOutPlain(const char *text);
int trOutStamped(const char *text);

// Text of repository message msgno with its inserts into buf (size bytes, always terminated); returns its
// length (0 for an unknown message).
int trMessageText(char *buf, size_t size, unsigned msgno, ...);
int trvMessageText(char *buf, size_t size, unsigned msgno, va_list args);

// The services of other layers that the trace facility uses: formatMessage (the repository text of a message
// number with its inserts, into a buffer), showMessage (a message shown to the user through its severity's
// output function), showText (a plain text shown through the message layer's output hook for errors), logText
// (the error-log writer: the count of characters written, 0 when logging is off, 620 to 622 on failure) and
// cleanUp (the core clean-up run before the process exits after a fatal trace-file problem). The first four
// are the message layer's own calls; cleanUp is set by the program's start-up. A test or replay harness may
// replace any of them.
struct trServices_t {
    int (*formatMessage)(char *buf, size_t size, unsigned msgno, va_list args);
    int (*showMessage)(unsigned msgno, va_list args);
    void (*showText)(const char *text);
    int (*logText)(const char *text);
    int (*cleanUp)();
    // True while the message layer is at work: a message of the facility is then kept until it is done.
    bool (*messagesBusy)();
};
// Shows the message of a failed trace write that waits for the trace calls and the message layer to finish
// their work; nothing when none waits or while either is still at work. The message layer calls it when its
// outermost call ends.
void trShowDeferred();
// Copies the non-null slots of services into the facility's own set (null slots leave what is set); a null
// argument restores the message layer's calls and clears cleanUp.
void trSetServices(const trServices_t *services);

// Time of day of the time line, the instrumentation and the TIMESTAMP prefix. The source is the system clock;
// a replay or test harness may install its own (null restores the system clock).
typedef void (*trTodSource_t)(vrTimeVal_t *now);
void trGetTod(vrTimeVal_t *now);
void trSetTodSource(trTodSource_t source);

// Shorthand used by callers: trace under a class with this source position.
#define TRACE(cls, ...)                                                                                                \
    do {                                                                                                               \
        if (Trace[cls]) trPrintf(__FILE__, __LINE__, __VA_ARGS__);                                                     \
    } while (0)
