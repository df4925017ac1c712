// Trace facility: the class and test-flag vectors, the one trace object of the process, class lists, the trace
// destination (screen, console callback, file or ring file) and every call that writes trace text. The options
// layer feeds TRACEFLAGS, TRACEFILE, TRACEMAX and TESTFLAGS in; every component writes its lines through here.
#include "common/ut/trace.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/ut/hooks.h"
#include "common/ut/dates.h"
#include "common/ut/instr.h"
#include "common/ut/strutil.h"
#include "common/ut/timers.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// One entry per trace class, indexed by class number and holding 0 or 1. The trace points test for
// exactly 1 while other readers test for non-zero, so a new writer must keep to these two values.
// TIMESTAMP, PREFIX, PID, TID and INSTR sit in the same vector but shape the output lines instead
// of selecting them.
unsigned char Trace[TR_NUM_CLASSES];
// Each entry pairs an on mark with the number given after the colon of a test flag word, 0 when
// there was none. trProcTestFlags fills it.
trTestEntry_t trTestVec[TEST_NUM_FLAGS];
TraceObject *traceObj = nullptr;

namespace {

constexpr size_t kTextSize = 3584;       // one formatted trace text
constexpr size_t kDestMax = 1024;        // a destination text must be shorter
// The header line is 35 bytes: ten of magic, two blanks, twelve for the end offset, ten for the
// maximum size and the newline. Text therefore starts at offset 35, and every stored end below
// that is raised to it.
constexpr unsigned long kRingStart = 35; // first byte after the ring header
constexpr long kRingWrap = 36;           // where writing resumes after a wrap
// Must stay at least as long as kEndMarker, which takes 14 bytes, because writeOut puts the marker
// behind the text without asking ringStep for more room.
constexpr long kRingSlack = 17;          // room kept for the end marker
constexpr char kEndMarker[] = "\nend of data\n\n";
constexpr char kRingMagic[] = "ZOMA trace";
constexpr char kUnitName[] = "trace.cpp";

// Message numbers of this unit.
enum : unsigned {
    MSG_UNKNOWN_CLASS = NLMSG(1823),
    MSG_DEST_TOO_LONG = NLMSG(1824),
    MSG_CLOSE_FAILED = NLMSG(1825),
    MSG_OPEN_FAILED = NLMSG(1826),
    MSG_WRITE_FAILED = NLMSG(1830),
    MSG_STATUS_ON = NLMSG(11230),
    MSG_STATUS_OFF = NLMSG(11231),
    MSG_STATUS_ALL = NLMSG(11232),
    MSG_STATUS_CLASS_ON = NLMSG(11233),
    MSG_STATUS_CLASS_OFF = NLMSG(11234),
    MSG_QUERY_HEAD = NLMSG(11284),
    MSG_QUERY_NONE = NLMSG(11285),
    MSG_DEST_STDERR = NLMSG(11286),
    MSG_DEST_STDOUT = NLMSG(11287),
    MSG_DEST_FILE = NLMSG(11288),
    MSG_DEST_DATE = NLMSG(11289),
    MSG_DEST_MAX = NLMSG(11339),
    MSG_TRACE_LEVEL = NLMSG(21335),
};

struct ClassRow {
    const char *name;
    uint32_t number;
    // 1 on the rows that make trEnable set the commTracing flag of the trace object.
    uint32_t commMark;
};

// The search is linear and stops at the null name, so that row has to stay last. applyClassList
// uses number as an index into Trace without a range test, hence each must lie below
// TR_NUM_CLASSES.
constexpr ClassRow ClassTable[] = {
    {"ADMIN", 2, 0},
    {"API", 3, 0},
    {"AUDIT", 4, 0},
    {"COMM", 5, 1},
    {"COMMDETAIL", 6, 1},
    {"COMMFULL", 7, 1},
    {"COMPRESS", 8, 0},
    {"CONFIG", 9, 0},
    {"DIRDETAIL", 10, 0},
    {"DIROPS", 11, 0},
    {"ENTER", 13, 0},
    {"ERROR", 14, 0},
    {"EXIT", 15, 0},
    {"FILELISTS", 16, 0},
    {"FILEOPS", 17, 0},
    {"FIOATTRIBS", 18, 0},
    {"FS", 19, 0},
    {"GENERAL", 20, 0},
    {"INCR", 21, 0},
    {"INSTR", 22, 0},
    {"INSTR_CLIENT", 23, 0},
    {"INSTR_VERBOSE", 24, 0},
    {"INSTR_CLIENT_DETAIL", 25, 0},
    {"LINK", 26, 0},
    {"MEMDETAIL", 27, 0},
    {"MEMORY", 28, 0},
    {"MESSAGES", 29, 0},
    {"NLS", 30, 0},
    {"NTREGISTRY", 31, 0},
    {"PID", 32, 0},
    {"POLICY", 33, 0},
    {"PREFIX", 34, 0},
    {"SESSION", 35, 0},
    {"SESSVERB", 36, 0},
    {"SM", 37, 0},
    {"SMSDEBUG", 38, 0},
    {"SMVERBOSE", 39, 0},
    {"TIMESTAMP", 40, 0},
    {"TRUSTED", 41, 0},
    {"TXN", 42, 0},
    {"VERBADMIN", 43, 0},
    {"VERBINFO", 44, 0},
    {"WINUAETRAP", 45, 0},
    {"INSTR_API", 46, 0},
    {"FSPS", 47, 0},
    {"TEST", 48, 0},
    {"STATS", 49, 0},
    {"CONFIRM", 50, 0},
    {"EVENT", 51, 0},
    {"SMLOG", 52, 0},
    {"DMI", 53, 0},
    {"THREAD", 54, 0},
    {"95REGISTRY", 55, 0},
    {"EVENTLOG", 56, 0},
    {"TID", 57, 0},
    {"DFS", 58, 0},
    {"API_DETAIL", 59, 0},
    {nullptr, 0, 0},
};

struct AggrRow {
    const char *name;
    const char *members;
};

// The members text goes back through applyClassList, so it may hold ALL, other aggregates and
// words with a leading "-". Order counts: SERVICE first turns on ALL and then takes classes away.
// A row must not reach itself through its members, or the recursion would not end, and an unknown
// word in it makes the whole aggregate fail.
constexpr AggrRow AggrTable[] = {
    {"ALLCOMM", "COMM"},
    {"ALLSESS", "SESSION VERBINFO SESSVERB VERBADMIN"},
    {"ALLFILE", "DIROPS FILEOPS FIOATTRIBS"},
    {"ALLBACK", "INCR TXN POLICY"},
    {"ALLPROC", "ALLBACK ALLFILE ALLSESS"},
    {"NETWARE", "SMSDEBUG"},
    {"SERVICE", "ALL -NLS -COMMDETAIL -COMMFULL -DIRDETAIL -MEMORY -MEMDETAIL"},
    {"DEVELOP", "SERVICE -TIMESTAMP"},
    {"OPTIONS", "CONFIG"},
    {"PERFORM", "CONFIG STATS INSTR_CLIENT_DETAIL"},
    {nullptr, nullptr},
};

struct TestRow {
    const char *name;
    uint32_t index;
    uint32_t reserved;
};

// index selects the entry of trTestVec and is not range-checked, so it has to stay below
// TEST_NUM_FLAGS. NONE owns entry 0, which the word ALL skips because it starts at 1. The null
// name ends the search.
constexpr TestRow TestClassTable[] = {
    {"NONE", 0, 0},
    {"NODATA", 1, 0},
    {"BUMPDAYS", 2, 0},
    {"DSTASTOP", 3, 0},
    {"CLIENTSTOP", 4, 0},
    {"RC2FILE", 5, 0},
    {"ENDTXN", 6, 0},
    {"NODETACH", 7, 0},
    {"RETURNRC", 8, 0},
    {"DISABLENQR", 9, 0},
    {"CONFIRMBYTES", 10, 0},
    {"CONFIRMREADS", 11, 0},
    {"CONFIRMINIT", 12, 0},
    {"NOREADBUFF", 15, 0},
    {"PERFORMANCE", 16, 0},
    {"RANDOM", 17, 0},
    {"RETURNRC", 8, 0},
    {"WEBEVENTLOG", 20, 0},
    {"CONFIRMOBJTIME", 13, 0},
    {"CONFIRMTXNTIME", 14, 0},
    {"CONTINUERESTORE", 18, 0},
    {"NOSIGMASK", 19, 0},
    {"DISPLAYNATIVECP", 21, 0},
    {"DISABLENONBLOCKING", 22, 0},
    {"POLLDELAYTIME", 23, 0},
    {"USESPX", 24, 0},
    {"ALLOWNETBIOS", 25, 0},
    {"ALLOWNAMEDPIPES", 26, 0},
    {"MAXTCPRECVSIZE", 27, 0},
    {"AGENTTIMEOUT", 28, 0},
    {"USEOEMCODEPAGE", 29, 0},
    {"EXCLUDENETWORKFS", 30, 0},
    {"EXCLUDEREMOVABLEFS", 31, 0},
    {"CADTCPPORT", 32, 0},
    {"ASCIIOBJNAMES", 33, 0},
    {"EBCDICOBJNAMES", 34, 0},
    {"SENDVERBSIZE", 35, 0},
    {"SCHEDMINUTE", 36, 0},
    {"IGNORESOCKETS", 37, 0},
    {"DIAGENTTCPPORT", 38, 0},
    {"INSTALLCONSOLE", 39, 0},
    {"OEMNLSREPOS", 40, 0},
    {"ANSINLSREPOS", 41, 0},
    {"OEMLOGMSGS", 42, 0},
    {"ANSILOGMSGS", 43, 0},
    {"OEMDISPLAY", 44, 0},
    {"ANSIDISPLAY", 45, 0},
    {"PERFMON", 46, 0},
    {"LONGNAME", 47, 0},
    {nullptr, 0, 0},
};

// The message layer's own calls, the default services.
int nlsFormat(char *buf, size_t size, unsigned msgno, va_list args)
{
    // nlvsprintf is given no buffer size, so it may write straight into buf only when buf can take
    // a message of NL_MSG_MAX bytes. A smaller buffer is served from a local one, and snprintf
    // cuts the text to fit.
    if (size >= NL_MSG_MAX) return nlvsprintf(buf, static_cast<uint16_t>(msgno), args);
    char text[NL_MSG_MAX];
    text[0] = '\0';
    nlvsprintf(text, static_cast<uint16_t>(msgno), args);
    return snprintf(buf, size, "%s", text);
}

int nlsShow(unsigned msgno, va_list args) { return nlvfprintf(stdout, static_cast<uint16_t>(msgno), args); }

// The output hook of the message layer for error texts, standard output without one.
void nlsShowText(const char *text)
{
    if (NlsGlobalObject.output[NL_SEV_E]) {
        NlsGlobalObject.output[NL_SEV_E](text);
    } else {
        fputs(text, stdout);
        fflush(stdout);
    }
}

// cleanUp is the one service without a default, so fatalExit tests it before calling.
constexpr trServices_t kDefaultServices = {nlsFormat, nlsShow, nlsShowText, LogMsg, nullptr, nlIsBusy};
trServices_t services = kDefaultServices;
trTodSource_t todSource = nullptr;
bool testFlagsCleared = false;

// The message of a failed trace write. Trace calls are made from inside the message layer, which must not be
// entered again while it reads a message or builds a text, so the message waits here until the outermost
// trace call and the message layer are both done.
struct DeferredMessage {
    // There is one slot: a second failure before the message is shown replaces the first.
    bool pending;
    unsigned msgno;
    // A copy, because trReset empties the object's own fileName right after the failure.
    char name[sizeof(TraceObject::fileName)];
};
DeferredMessage deferred;
unsigned traceCallDepth = 0;

// One public trace call: it hands the caller's errno back unchanged, and the outermost one shows a message
// that waits.
struct TraceCall {
    // Initialised before the constructor body runs, so it holds errno as the caller left it,
    // before any output call can change it.
    int saved = errno;
    TraceCall() { ++traceCallDepth; }
    ~TraceCall()
    {
        // Calls nest, for example trNlsLogPrintf calls trPrintf. The inner one brings the depth
        // from 2 to 1 and shows nothing; the outer one reaches 0 and may show the message. errno
        // is restored last because showing the message can change it.
        if (--traceCallDepth == 0) trShowDeferred();
        errno = saved;
    }
    TraceCall(const TraceCall &) = delete;
    TraceCall &operator=(const TraceCall &) = delete;
};

bool isScreen(const FILE *s) { return s == stdout || s == stderr; }
// False for a null stream too, so code that closes a stream after this test cannot close standard
// output, standard error or nothing at all.
bool isFile(const FILE *s) { return s && !isScreen(s); }

// Source file name without its directories: trace prefixes show the unit, not the build path.
const char *baseName(const char *file)
{
    if (!file) return "";
    const char *slash = strrchr(file, '/');
    return slash ? slash + 1 : file;
}

// Numbers without a row, such as 12, give "UNKNOWN"; the word ALL can turn such classes on, so
// trQuery and trStatus may meet them.
const char *className(unsigned number)
{
    for (const ClassRow *r = ClassTable; r->name; ++r)
        if (r->number == number) return r->name;
    return "UNKNOWN";
}

const ClassRow *findClass(const char *name)
{
    for (const ClassRow *r = ClassTable; r->name; ++r)
        if (strcmp(r->name, name) == 0) return r;
    return nullptr;
}

const AggrRow *findAggregate(const char *name)
{
    for (const AggrRow *r = AggrTable; r->name; ++r)
        if (strcmp(r->name, name) == 0) return r;
    return nullptr;
}

// snprintf reports the length the whole text would have had. This turns it into the length really
// stored: with size 96, a result of 120 becomes 95 and a negative one 0. size must not be 0, since
// size - 1 would wrap around.
int clampLength(int n, size_t size)
{
    if (n < 0) return 0;
    return static_cast<size_t>(n) >= size ? static_cast<int>(size - 1) : n;
}

void systemTod(vrTimeVal_t *now)
{
    timeval tv{};
    GetTod(&tv);
    now->sec = tv.tv_sec;
    now->usec = tv.tv_usec;
}

// Local date and time texts in the formats in force (buffers of at least 12 bytes), the time cut at its first
// blank.
void localDateTime(char *date, char *tod)
{
    nfDate today;
    dateLocal(&today);
    dateFmt(&today, date, tod);
    if (char *blank = strchr(tod, ' ')) *blank = '\0';
}

// A message shown to the user.
void showMsg(unsigned msgno, ...)
{
    va_list ap;
    va_start(ap, msgno);
    services.showMessage(msgno, ap);
    va_end(ap);
}

void showText(const char *text) { services.showText(text); }
int logText(const char *text) { return services.logText(text); }

// An error-log result that reports a failure (the writer otherwise returns the count it wrote).
bool logFailed(int rc) { return rc >= 620 && rc <= 622; }

[[noreturn]] void fatalExit()
{
    if (services.cleanUp) services.cleanUp();
    exit(1);
}

// A trace file that is a symbolic link is never written through: the link is removed, the event is reported
// and logged, and the process ends.
[[noreturn]] void refuseLink(const char *name)
{
    char target[PATH_MAX];
    // readlink does not terminate its result, so one byte is kept free for the zero written below.
    ssize_t n = readlink(name, target, sizeof target - 1);
    char text[kDestMax + PATH_MAX + 128];
    if (n < 0) {
        snprintf(text, sizeof text, "Error reading symbolic link to %s '%s'\n", "trace file", name);
        showText(text);
        fatalExit();
    }
    target[n] = '\0';
    snprintf(text, sizeof text, "Error writing to %s '%s' - file is a symbolic link to '%s'\n", "trace file", name,
             target);
    showText(text);
    if (unlink(name) != 0) {
        snprintf(text, sizeof text, "Error deleting symbolic link '%s'\n", name);
        showText(text);
    } else {
        // text still holds the "Error writing" report here, so it must be logged before the next
        // snprintf reuses the buffer.
        logText(text);
        snprintf(text, sizeof text, "Deleting symlink %s\n", name);
        showText(text);
        logText(text);
    }
    fatalExit();
}

// Trace files are private to their owner: they can hold names and contents of the user's files.
FILE *openTraceFile(const char *name, int flags, const char *mode)
{
    // O_NOFOLLOW makes the open fail when the last part of name is a symbolic link, which also
    // covers a link that appears after the lstat in trBegin. O_CLOEXEC keeps the descriptor out of
    // programs the process starts. The mode 0600 applies only to a file created here; trBegin sets
    // it on an existing one.
    int fd = open(name, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, mode);
    // Without a stream nothing owns the descriptor, so it is closed here.
    if (!f) close(fd);
    return f;
}

// Writes the end offset as 35 at byte 12 and the maximum at byte 24, both left-aligned and padded
// with blanks. The fixed widths let ringStep and openRing rewrite one number in place without
// moving the other; the largest 32-bit value has ten digits and just fills its field.
bool writeRingHeader(FILE *f, uint32_t maxSize)
{
    if (fseek(f, 0, SEEK_SET) != 0) return false;
    if (fprintf(f, "ZOMA trace  35          %-10lu\n", static_cast<unsigned long>(maxSize)) < 0) return false;
    return fflush(f) == 0;
}

// Drops all old contents before the header is written, so no stale text remains behind the new
// end.
bool freshRing(FILE *f, uint32_t maxSize, unsigned long *end)
{
    if (ftruncate(fileno(f), 0) != 0) return false;
    *end = kRingStart;
    return writeRingHeader(f, maxSize);
}

// A number stored in the ring header: width bytes at offset.
bool readHeaderNumber(FILE *f, long offset, size_t width, unsigned long *value)
{
    char field[16] = {};
    if (fseek(f, offset, SEEK_SET) != 0 || fread(field, 1, width, f) != width) return false;
    *value = strtoul(field, nullptr, 10);
    return true;
}

// Opens name as a ring of maxSize bytes, keeping a ring that is still usable, and positions it at the end of
// its latest text. Null when the file cannot be opened or created.
FILE *openRing(const char *name, uint32_t maxSize)
{
    unsigned long end = kRingStart;
    // Tried first without O_CREAT and O_TRUNC, so that an existing ring keeps its text. Only when
    // this fails is the file created.
    FILE *f = openTraceFile(name, O_RDWR, "r+");
    bool ok = true;
    if (!f) {
        f = openTraceFile(name, O_RDWR | O_CREAT | O_TRUNC, "r+");
        if (!f) return nullptr;
        ok = writeRingHeader(f, maxSize);
    } else {
        char head[12] = {};
        size_t got = fread(head, 1, sizeof head, f);
        struct stat st {};
        ok = fstat(fileno(f), &st) == 0;
        unsigned long length = ok ? static_cast<unsigned long>(st.st_size) : 0;
        // The length test comes first because a file shorter than ten bytes has not filled head
        // far enough for the comparison.
        if (ok && got >= 10 && memcmp(head, kRingMagic, 10) == 0) {
            unsigned long oldMax = 0;
            // The old ring is kept only if the new maximum is not smaller, the old one was at
            // least 10240 and the file fits the new maximum. Going from 20480 to 40960 keeps the
            // text and just rewrites the maximum, then goes on at the stored end; going from 40960
            // to 20480 starts afresh, because the stored end could lie beyond the new limit.
            if (!readHeaderNumber(f, 24, 10, &oldMax) || maxSize < oldMax || oldMax < 10240 || length > maxSize) {
                ok = freshRing(f, maxSize, &end);
            } else {
                ok = fseek(f, 24, SEEK_SET) == 0 && fprintf(f, "%-10lu\n", static_cast<unsigned long>(maxSize)) >= 0 &&
                     fflush(f) == 0 && readHeaderNumber(f, 12, 12, &end);
            }
        } else if (ok) {
            // A file without the magic is turned into a ring. One longer than the maximum is
            // emptied; a shorter one loses its first 35 bytes to the header, and its remaining
            // bytes stay until new text overwrites them, since end is still 35.
            ok = length > maxSize ? freshRing(f, maxSize, &end) : writeRingHeader(f, maxSize);
        }
    }
    // An end field that is damaged or holds no digits would otherwise lead the next write into the
    // header.
    if (end < kRingStart) end = kRingStart;
    if (!ok || fseek(f, static_cast<long>(end), SEEK_SET) != 0) {
        fclose(f);
        return nullptr;
    }
    return f;
}

// Makes room for n bytes in the ring: when they would not fit below the maximum, the tail is blanked and writing
// goes on at byte 36. Stores the new end in the header and returns it, -1 on a file error.
long ringStep(FILE *f, size_t n)
{
    long p = ftell(f);
    if (p < 0) return -1;
    long m = static_cast<long>(traceObj->maxSize);
    long len = static_cast<long>(n);
    // With a maximum of 10240, position 10200 and 30 bytes, the sum 10247 is too large: bytes
    // 10200 to 10239 are blanked, writing resumes at 36 and the new end is 66. From position 10000
    // the sum is 10047, so the text stays there and the end is 10030.
    if (p + len + kRingSlack > m) {
        if (p < m) {
            for (long i = p; i < m; ++i) {
                SwitchProcess(0);
                if (fputc(' ', f) == EOF) return -1;
            }
        }
        if (fflush(f) != 0) return -1;
        p = kRingWrap;
    }
    long end = p + len;
    // The end goes into the header before the text itself is written. "%-12lu" fills the field
    // exactly and leaves the maximum behind it untouched, and the last seek returns to where the
    // text belongs.
    if (fseek(f, 12, SEEK_SET) != 0 || fprintf(f, "%-12lu", static_cast<unsigned long>(end)) < 0 || fflush(f) != 0 ||
        fseek(f, p, SEEK_SET) != 0)
        return -1;
    return end;
}

// A write to the trace file failed: close it, go back to the screen and tell the user once the trace call is
// done.
void writeFailed()
{
    deferred.pending = true;
    deferred.msgno = MSG_WRITE_FAILED;
    memcpy(deferred.name, traceObj->fileName, sizeof deferred.name);
    fclose(traceObj->outStream);
    traceObj->outStream = nullptr;
    trReset();
}

// Writes prefix and text to the current destination (the output step without its console branch).
int writeOut(const char *prefix, const char *text)
{
    TraceObject *t = traceObj;
    FILE *f = t->outStream;
    if (isScreen(f)) {
        // trSetNoStdout leads here: the text is dropped without an error.
        if (!t->screenAllowed) return 0;
        int n = printf("%s%s", prefix, text);
        fflush(stdout);
        return n;
    }
    long end = 0;
    if (t->wrap) {
        // Prefix and text are reserved together, so a wrap cannot fall between them.
        end = ringStep(f, strlen(prefix) + strlen(text));
        if (end < 0) {
            writeFailed();
            return 0;
        }
    }
    int n = fprintf(f, "%s%s", prefix, text);
    bool bad = n < 0;
    // The marker shows a reader where the latest text stops and older text begins. It is not part
    // of the stored end: the seek below goes back in front of it, so the next text overwrites it.
    if (t->wrap && !bad) bad = fputs(kEndMarker, f) == EOF;
    if (!bad) bad = fflush(f) != 0;
    if (t->wrap && !bad) bad = fseek(f, end, SEEK_SET) != 0;
    if (bad) writeFailed();
    return n;
}

// Writes text without stamps, as the rest of a line already begun. The destination needs a stream
// even while the console is active, which is why trBegin sets one in that case too. Without a
// callback, console text is dropped.
int plainStep(const char *text)
{
    if (!traceObj || !traceObj->outStream) return 0;
    if (traceObj->consoleActive) {
        if (traceObj->consoleCallback) traceObj->consoleCallback(trConsoleText, text, traceObj->consoleArg);
        return 0;
    }
    return writeOut("", text);
}

int stampedStep(const char *text)
{
    if (!traceObj || !traceObj->outStream) return 0;
    char prefix[96];
    // n counts what the prefix holds so far. Since every piece is clamped to the room left, sizeof
    // prefix - n stays at least 1 and the next snprintf has a valid size.
    size_t n = 0;
    prefix[0] = '\0';
    if (Trace[TR_TIMESTAMP]) {
        char date[32], tod[32];
        localDateTime(date, tod);
        vrTimeVal_t now;
        trGetTod(&now);
        // The fraction is in milliseconds padded to four digits: 123456 microseconds print as
        // ".0123".
        n += clampLength(snprintf(prefix + n, sizeof prefix - n, "%s %s.%04lu ", date, tod,
                                  static_cast<unsigned long>(now.usec / 1000)),
                         sizeof prefix - n);
    }
    if (Trace[TR_PID])
        n += clampLength(snprintf(prefix + n, sizeof prefix - n, "[%.6u] ", static_cast<unsigned>(getpid())),
                         sizeof prefix - n);
    if (Trace[TR_TID]) n += clampLength(snprintf(prefix + n, sizeof prefix - n, "[%u] ", 0u), sizeof prefix - n);
    if (Trace[TR_TIMESTAMP] || Trace[TR_PID] || Trace[TR_TID])
        clampLength(snprintf(prefix + n, sizeof prefix - n, ": "), sizeof prefix - n);
    if (traceObj->consoleActive) {
        if (!traceObj->consoleCallback) return 0;
        int rc = traceObj->consoleCallback(trConsoleText, prefix, traceObj->consoleArg);
        // The text follows only if the callback answered 0 to the prefix; otherwise its answer is
        // returned and the text is left out.
        if (rc == 0) rc = traceObj->consoleCallback(trConsoleText, text, traceObj->consoleArg);
        return rc;
    }
    return writeOut(prefix, text);
}

// "file(line): " when PREFIX is on; returns its length.
size_t filePrefix(char *buf, size_t size, const char *file, unsigned line)
{
    buf[0] = '\0';
    if (!Trace[TR_PREFIX]) return 0;
    return clampLength(snprintf(buf, size, "%-10s(%4u): ", baseName(file), line), size);
}

// Clears the 0x8000 bit a caller may set in a class, so 0x8005 selects class 5. The result can
// still be out of range and must be compared with TR_NUM_CLASSES before it indexes Trace, as
// classOn does.
unsigned classIndex(unsigned cls) { return cls & ~0x8000u; }
bool classOn(unsigned cls) { return classIndex(cls) < TR_NUM_CLASSES && Trace[classIndex(cls)]; }

// One trace line: the time line under INSTR, the file/line prefix under PREFIX, then the text formatted from
// format (or from message msgno when format is null). Returns the text's length; *lastStep gets the count of
// the last output step.
int traceLine(const char *file, unsigned line, bool withPrefix, unsigned msgno, const char *format, va_list ap,
              int *lastStep)
{
    // The time line has to come out before the prefix, or it would split the line being built.
    if (Trace[TR_INSTR]) trPrintTime(format ? 0 : 1);
    bool prefixed = false;
    if (Trace[TR_PREFIX] && withPrefix) {
        char pre[64];
        filePrefix(pre, sizeof pre, file, line);
        stampedStep(pre);
        prefixed = true;
    }
    char text[kTextSize];
    // ap is consumed by one of the two formatters, so the caller must not read it again and has
    // only va_end left to do.
    int n = format ? clampLength(vsnprintf(text, sizeof text, format, ap), sizeof text)
                   : trvMessageText(text, sizeof text, msgno, ap);
    // Once the file/line prefix is out the stamps are written; without it the text carries them.
    int step = prefixed ? plainStep(text) : stampedStep(text);
    if (lastStep) *lastStep = step;
    return n;
}

// A trace line from a message of this unit.
void traceMsg(unsigned msgno, ...)
{
    if (!trCanOutPut()) return;
    va_list ap;
    va_start(ap, msgno);
    traceLine(kUnitName, __LINE__, true, msgno, nullptr, ap, nullptr);
    va_end(ap);
}

// Applies one class list with the given enable state; -1 at the first unknown word.
int applyClassList(const char *list, bool enable)
{
    // No word can be longer than the list, so GetToken cannot overrun this buffer.
    std::vector<char> word(strlen(list) + 1);
    char *name = word.data();
    // The scanner only reads the list.
    char *src = const_cast<char *>(list);
    for (;;) {
        GetToken(&src, name);
        if (!name[0]) return 0;
        StrUpper(name);
        bool negated = name[0] == '-';
        const char *bare = negated ? name + 1 : name;
        // A "-" only turns classes off. Inside a negated aggregate enable is false, so its own "-"
        // words give 0 as well: "-SERVICE" clears ALL and does not turn NLS back on.
        unsigned char value = enable && !negated ? 1 : 0;
        if (strcmp(bare, "ALL") == 0) {
            // TIMESTAMP and PREFIX keep their state under both ALL and -ALL; they change only when
            // named.
            for (unsigned c = 0; c < TR_NUM_CLASSES; ++c)
                if (c != TR_TIMESTAMP && c != TR_PREFIX) Trace[c] = value;
            // ALL leaves the whole range from INSTR to INSTR_CLIENT_DETAIL off, even classes an
            // earlier word turned on. "INSTR ALL" ends with INSTR off, while "ALL INSTR" ends with
            // it on.
            for (unsigned c = TR_INSTR; c <= TR_INSTR_CLIENT_DETAIL; ++c) Trace[c] = 0;
        } else if (const AggrRow *a = findAggregate(bare)) {
            if (applyClassList(a->members, value) != 0) return -1;
        } else if (const ClassRow *c = findClass(bare)) {
            Trace[c->number] = value;
        } else {
            showMsg(MSG_UNKNOWN_CLASS, bare);
            return -1;
        }
    }
}

} // namespace

void trShowDeferred()
{
    // While a trace call is still open or the message layer is busy, the message keeps waiting; a
    // later outermost trace call tries again.
    if (!deferred.pending || traceCallDepth > 0 || (services.messagesBusy && services.messagesBusy())) return;
    // Cleared before the message is shown: showing it may run trace calls, whose end comes back
    // here and would otherwise show the same message again.
    deferred.pending = false;
    int saved = errno;
    showMsg(deferred.msgno, deferred.name);
    errno = saved;
}

void trSetServices(const trServices_t *s)
{
    if (!s) {
        // Null restores all defaults at once. In a given structure a null member leaves the
        // service now in force, which need not be the default.
        services = kDefaultServices;
        return;
    }
    if (s->formatMessage) services.formatMessage = s->formatMessage;
    if (s->showMessage) services.showMessage = s->showMessage;
    if (s->showText) services.showText = s->showText;
    if (s->logText) services.logText = s->logText;
    if (s->cleanUp) services.cleanUp = s->cleanUp;
    if (s->messagesBusy) services.messagesBusy = s->messagesBusy;
}

void trGetTod(vrTimeVal_t *now)
{
    // A source set by trSetTodSource replaces the system clock for the stamps; setting null brings
    // the clock back.
    if (todSource) todSource(now);
    else systemTod(now);
}

void trSetTodSource(trTodSource_t source) { todSource = source; }

int trvMessageText(char *buf, size_t size, unsigned msgno, va_list args)
{
    if (!buf || size == 0) return 0;
    // If the formatter writes nothing, the result is an empty text. The length is taken with
    // strlen because a formatter built on snprintf returns the uncut length.
    buf[0] = '\0';
    services.formatMessage(buf, size, msgno, args);
    buf[size - 1] = '\0';
    return static_cast<int>(strlen(buf));
}

int trMessageText(char *buf, size_t size, unsigned msgno, ...)
{
    va_list ap;
    va_start(ap, msgno);
    int n = trvMessageText(buf, size, msgno, ap);
    va_end(ap);
    return n;
}

int trOutPlain(const char *text)
{
    TraceCall call;
    return plainStep(text);
}
int trOutStamped(const char *text)
{
    TraceCall call;
    return stampedStep(text);
}

int new_TraceObject()
{
    // A second call keeps the existing object and its settings. 102 reports that there was no
    // memory.
    if (traceObj) return 0;
    auto *t = static_cast<TraceObject *>(VRK_MALLOC(sizeof(TraceObject)));
    if (!t) return 102;
    // Zeroing leaves no stream and tracing off, so nothing is written until a destination is set
    // and tracing is started.
    memset(t, 0, sizeof *t);
    t->instrRestart = 1;
    t->firstEnable = 1;
    t->screenAllowed = 1;
    traceObj = t;
    return 0;
}

// Frees the object without closing its stream, so an open trace file has to be ended with trClose
// first. The classes are cleared even when there is no object.
void delete_TraceObject()
{
    memset(Trace, 0, sizeof Trace);
    if (traceObj) VRK_FREE(traceObj);
    traceObj = nullptr;
}

TraceObject *getGlobalTraceObject() { return traceObj; }
bool isTraceInitialized() { return traceObj != nullptr; }

void trSetNoStdout()
{
    if (traceObj) traceObj->screenAllowed = 0;
}

void trInstallConsoleCallback(trConsoleCallback_t callback, void *arg)
{
    if (!traceObj) return;
    traceObj->consoleCallback = callback;
    traceObj->consoleArg = arg;
}

uint32_t trIsCommTracingEnabled() { return traceObj ? traceObj->commTracing : 0; }

int trEnable(const char *classList)
{
    TraceCall call;
    // Applied before the list, so that the very first list can still turn the two off: "DEVELOP"
    // ends in "-TIMESTAMP" and leaves only PREFIX on. Later calls do not force them on again.
    if (traceObj && traceObj->firstEnable) {
        Trace[TR_TIMESTAMP] = 1;
        Trace[TR_PREFIX] = 1;
        traceObj->firstEnable = 0;
    }
    int rc = applyClassList(classList ? classList : "", true);
    // Runs even after an unknown word: the classes set before that word count, and tracing is
    // switched on although -1 is returned.
    if (traceObj) {
        uint32_t comm = 0;
        for (const ClassRow *r = ClassTable; r->name; ++r)
            if (r->commMark && Trace[r->number]) comm = 1;
        traceObj->commTracing = comm;
        traceObj->changeNum++;
        traceObj->tracingOn = 1;
    }
    return rc;
}

int trProcTestFlags(char *text)
{
    // Clears the vector once per process; flags of later calls add to the earlier ones.
    if (!testFlagsCleared) {
        memset(trTestVec, 0, sizeof trTestVec);
        testFlagsCleared = true;
    }
    if (!text) text = const_cast<char *>("");
    // Changes the caller's text in place, so it must be writable. The literal used for null is
    // empty, and StrUpper stops at its zero without writing.
    StrUpper(text);
    std::vector<char> buffer(strlen(text) + 1);
    char *word = buffer.data();
    char *src = text;
    for (;;) {
        GetToken(&src, word);
        if (!word[0]) break;
        std::string_view w(word);
        // "POLLDELAYTIME:250" stores {1, 250} in entry 23. Without a colon, find gives npos,
        // substr then takes the whole word and the value stays 0.
        size_t colon = w.find(':');
        std::string_view name = w.substr(0, colon);
        uint32_t value = 0;
        if (colon != std::string_view::npos) {
            char digits[32] = {};
            // At most 31 characters are taken, so the zero-filled digits stays terminated. A value
            // that does not start with a number becomes 0.
            std::string_view v = w.substr(colon + 1, sizeof digits - 1);
            memcpy(digits, v.data(), v.size());
            value = static_cast<uint32_t>(strtoll(digits, nullptr, 10));
        }
        if (name == "ALL") {
            for (unsigned i = 1; i < TEST_NUM_FLAGS; ++i) trTestVec[i] = {1, value};
            continue;
        }
        const TestRow *row = TestClassTable;
        while (row->name && name != row->name) ++row;
        if (!row->name) {
            fprintf(stderr, "Trace flag: '%s' not a valid trace flag\n", word);
            return -1;
        }
        trTestVec[row->index] = {1, value};
    }
    if (traceObj) traceObj->changeNum++;
    return 0;
}

int trBegin(const char *destination)
{
    TraceCall call;
    if (!traceObj) return -1;
    if (!destination) destination = "";
    if (strlen(destination) >= kDestMax) {
        showMsg(MSG_DEST_TOO_LONG);
        return -1;
    }
    // The text is shorter than kDestMax, so its first word fits; a quote left open ends the word.
    char word[kDestMax];
    char *src = const_cast<char *>(destination);
    // Quotes allow a file name with blanks. Text after the first word is ignored.
    GetQuotedToken(&src, word);
    bool console = strcasecmp(word, "CONSOLE") == 0;
    // The object's name field holds 83 characters; a longer file name is refused rather than cut.
    if (!console && strlen(word) >= sizeof traceObj->fileName) {
        showMsg(MSG_DEST_TOO_LONG);
        return -1;
    }
    // The old file is closed before the new one is opened, since both can be the same file:
    // trMaxLen reopens the current one as a ring.
    if (isFile(traceObj->outStream)) {
        fclose(traceObj->outStream);
        traceObj->outStream = nullptr;
    }
    if (console) {
        // An emptied word takes the standard error branch below. That gives the object a stream,
        // without which the output steps return before they reach the console, and it also serves
        // as destination when the callback does not answer 0.
        word[0] = '\0';
        if (traceObj->consoleCallback)
            traceObj->consoleActive = traceObj->consoleCallback(trConsoleStart, nullptr, traceObj->consoleArg) == 0;
    }
    FILE *opened = nullptr;
    if (strcmp(word, "STDOUT") == 0) {
        traceObj->wrap = 0;
        traceObj->outStream = stdout;
        traceMsg(MSG_DEST_STDOUT);
    } else if (word[0] == '\0') {
        traceObj->outStream = stderr;
        traceMsg(MSG_DEST_STDERR);
    } else {
        struct stat st {};
        // lstat looks at the link itself, where stat would follow it. A name that does not exist
        // yet is fine, as the file is created below; another error ends the process.
        if (lstat(word, &st) != 0) {
            if (errno != ENOENT) {
                char text[kDestMax + 32];
                snprintf(text, sizeof text, "Error doing lstat on %s", word);
                perror(text);
                fatalExit();
            }
        } else if (S_ISLNK(st.st_mode)) {
            refuseLink(word);
        }
        opened = traceObj->wrap ? openRing(word, traceObj->maxSize)
                                : openTraceFile(word, O_WRONLY | O_APPEND | O_CREAT, "a");
        if (!opened) {
            showMsg(MSG_OPEN_FAILED, word);
            // Falls back to standard error and still returns 0, so a caller cannot tell from the
            // result that the file was not opened.
            trReset();
            return 0;
        }
        // Only a regular file is made private; a device such as /dev/null keeps its own permissions.
        struct stat opened_st {};
        if (fstat(fileno(opened), &opened_st) == 0 && S_ISREG(opened_st.st_mode)) fchmod(fileno(opened), 0600);
        traceObj->outStream = opened;
        // Stored before the first message below, because writeFailed takes the name from here if
        // that write fails.
        memcpy(traceObj->fileName, word, strlen(word) + 1);
        if (traceObj->maxSet) {
            traceObj->tracingOn = 1;
            Trace[TR_TIMESTAMP] = 1;
            Trace[TR_PREFIX] = 1;
        }
        traceMsg(MSG_DEST_FILE, word);
        // Shown in units of 1024 bytes: 10485760 appears as 10240, and a file without a limit as
        // 0.
        traceMsg(MSG_DEST_MAX, static_cast<unsigned>(traceObj->maxSize / 1024));
        char date[32], tod[32];
        localDateTime(date, tod);
        traceMsg(MSG_DEST_DATE, date, tod);
    }
    traceObj->tracingOn = 1;
    traceMsg(MSG_TRACE_LEVEL, 3, 1, 0, 8, " ");
    // A file's name is stored as soon as it is the destination, so that a failing first write can name it.
    if (!opened) memcpy(traceObj->fileName, word, strlen(word) + 1);
    return 0;
}

// The first positive size counts; later calls return at once until trReset clears maxSet.
void trMaxLen(int bytes)
{
    TraceCall call;
    if (!traceObj || traceObj->maxSet) return;
    if (bytes > 0) {
        traceObj->maxSize = static_cast<uint32_t>(bytes);
        traceObj->wrap = 1;
        traceObj->maxSet = 1;
    }
    // A file already open is reopened under its own name, now as a ring. With bytes of 0 or less
    // it is reopened too, with wrap unchanged.
    if (isFile(traceObj->outStream)) {
        char name[sizeof traceObj->fileName];
        memcpy(name, traceObj->fileName, sizeof name);
        trBegin(name);
    }
}

// Replaces the stream without closing it, so a caller with an open file must close it first or
// keep the pointer, as trClose does. TIMESTAMP, PREFIX and the tracingOn state survive, and so
// does the console callback.
void trReset()
{
    for (unsigned c = 0; c < TR_NUM_CLASSES; ++c) {
        SwitchProcess(0);
        if (c != TR_TIMESTAMP && c != TR_PREFIX) Trace[c] = 0;
    }
    if (!traceObj) return;
    traceObj->outStream = stderr;
    traceObj->fileName[0] = '\0';
    traceObj->changeNum++;
    traceObj->wrap = 0;
    traceObj->maxSize = 0;
    traceObj->maxSet = 0;
}

void trStartTracing()
{
    if (traceObj) traceObj->tracingOn = 1;
}

void trStopTracing()
{
    if (traceObj) traceObj->tracingOn = 0;
}

int trGetTraceState() { return traceObj ? static_cast<int>(traceObj->tracingOn) : 0; }

void trRouteErrToFile(FILE *stream)
{
    if (traceObj) traceObj->errRouteStream = stream;
}

FILE *trGet() { return traceObj ? traceObj->outStream : nullptr; }

// The previous stream is neither closed nor returned, and fileName and the ring settings stay as
// they were.
void trSet(FILE *stream)
{
    if (traceObj) traceObj->outStream = stream;
}

// Points into the trace object: the text changes with trBegin and trReset, and the pointer ends
// with delete_TraceObject.
char *trGetTraceFileName() { return traceObj ? traceObj->fileName : nullptr; }
uint16_t trGetSeqNum() { return traceObj ? traceObj->changeNum : 0; }

void trSetSeqNum(uint16_t num)
{
    if (traceObj) traceObj->changeNum = num;
}

// An object without a stream still passes, because null is not a screen. Code that uses outStream
// directly has to test it as well.
bool trCanOutPut()
{
    if (!traceObj || !traceObj->tracingOn) return false;
    if (traceObj->screenAllowed || traceObj->consoleActive) return true;
    return !isScreen(traceObj->outStream);
}

void trClose()
{
    if (!traceObj) return;
    // Stream, wrap and name are taken before trReset clears them. Resetting first means that trace
    // text produced during the close goes to the screen instead of the file being closed.
    FILE *f = traceObj->outStream;
    uint32_t wrap = traceObj->wrap;
    char name[sizeof traceObj->fileName];
    memcpy(name, traceObj->fileName, sizeof name);
    trReset();
    if (traceObj->consoleCallback) traceObj->consoleCallback(trConsoleClose, nullptr, traceObj->consoleArg);
    traceObj->consoleActive = 0;
    if (isFile(f)) {
        bool bad = false;
        // The file position is at the end of the latest text, so this overwrites the marker
        // writeOut left there.
        if (wrap) bad = fputs("end of data - close\n\n", f) == EOF;
        if (fflush(f) != 0) bad = true;
        if (fclose(f) != 0) bad = true;
        if (bad) showMsg(MSG_CLOSE_FAILED, name);
    }
}

int trPrintf(const char *file, unsigned line, const char *format, ...)
{
    TraceCall call;
    if (!traceObj || !traceObj->outStream || !trCanOutPut()) return 0;
    va_list ap;
    va_start(ap, format);
    int n = traceLine(file, line, true, 0, format, ap, nullptr);
    va_end(ap);
    return n;
}

int trNlsPrintf(const char *file, unsigned line, unsigned msgno, ...)
{
    TraceCall call;
    if (!trCanOutPut()) return 0;
    int step = 0;
    va_list ap;
    va_start(ap, msgno);
    // The text length is ignored here: this call returns the count of the last output step, unlike
    // trPrintf.
    traceLine(file, line, true, msgno, nullptr, ap, &step);
    va_end(ap);
    return step;
}

int trTracePoint(const char *file, unsigned line, unsigned cls, const char *format, ...)
{
    TraceCall call;
    unsigned c = classIndex(cls);
    // The range test must stand before Trace[c]. A class that is off costs no formatting, as the
    // call returns before the text is built.
    if (!traceObj || c >= TR_NUM_CLASSES || Trace[c] != 1 || !traceObj->outStream || !trCanOutPut()) return 0;
    va_list ap;
    va_start(ap, format);
    // A null file or a line of 0 leaves out the file/line prefix, and the text itself then carries
    // the stamps.
    int n = traceLine(file, line, file && line, 0, format, ap, nullptr);
    va_end(ap);
    return n;
}

int trNlsTracePoint(const char *file, unsigned line, unsigned cls, unsigned msgno, ...)
{
    TraceCall call;
    unsigned c = classIndex(cls);
    if (!traceObj || c >= TR_NUM_CLASSES || Trace[c] != 1 || !traceObj->outStream || !trCanOutPut()) return 0;
    va_list ap;
    va_start(ap, msgno);
    int n = traceLine(file, line, file && line, msgno, nullptr, ap, nullptr);
    va_end(ap);
    return n;
}

int trLogPrintf(const char *file, unsigned line, unsigned cls, const char *format, ...)
{
    TraceCall call;
    char text[kTextSize];
    size_t off = filePrefix(text, sizeof text, file, line);
    va_list ap;
    va_start(ap, format);
    int n = clampLength(vsnprintf(text + off, sizeof text - off, format, ap), sizeof text - off);
    va_end(ap);
    // Logged whatever the trace state is, even without a trace object. The result is 0 if only the
    // trace copy could not go out.
    logText(text);
    if (!trCanOutPut()) return 0;
    // With ERROR on, the text is traced even if its own class is off. It already holds the
    // file/line prefix, so stampedStep only puts the stamps in front.
    if (Trace[TR_ERROR] || classOn(cls)) stampedStep(text);
    return n;
}

int trNlsvLogPrintf(const char *file, unsigned line, unsigned cls, unsigned msgno, va_list args)
{
    TraceCall call;
    char text[kTextSize];
    size_t off = filePrefix(text, sizeof text, file, line);
    int n = trvMessageText(text + off, sizeof text - off, msgno, args);
    int rc = logText(text);
    // A failed log write comes back negated, for example -620, and the text is not traced either.
    if (logFailed(rc)) return -rc;
    if (!trCanOutPut()) return 0;
    if (Trace[TR_ERROR] || classOn(cls)) stampedStep(text);
    if (traceObj->errRouteStream && msgno < 10000) {
        fputs(text, traceObj->errRouteStream);
        fflush(traceObj->errRouteStream);
    }
    return n;
}

int trNlsLogPrintf(const char *file, unsigned line, unsigned cls, unsigned msgno, ...)
{
    TraceCall call;
    char text[kTextSize];
    va_list ap;
    va_start(ap, msgno);
    if (msgno < 10000) {
        int n = trvMessageText(text, sizeof text, msgno, ap);
        va_end(ap);
        // The finished text goes through "%s" so that a percent sign in it is not read as a
        // format. trPrintf adds prefix and stamps, which is why text is built without them on this
        // path.
        if (Trace[TR_ERROR] || classOn(cls)) trPrintf(file, line, "%s", text);
        // This copy does not depend on tracing being on. Messages below 10000 return here and are
        // not written to the error log by this call.
        if (traceObj && traceObj->errRouteStream) {
            fputs(text, traceObj->errRouteStream);
            fflush(traceObj->errRouteStream);
        }
        return n;
    }
    size_t off = filePrefix(text, sizeof text, file, line);
    int n = trvMessageText(text + off, sizeof text - off, msgno, ap);
    va_end(ap);
    int rc = logText(text);
    if (logFailed(rc)) return -rc;
    if (!trCanOutPut()) return 0;
    if (Trace[TR_ERROR] || classOn(cls)) stampedStep(text);
    return n;
}

int trPrint(const char *format, ...)
{
    TraceCall call;
    if (!trCanOutPut() || !traceObj->outStream) return 0;
    char text[kTextSize];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return plainStep(text);
}

namespace {

// Length of a dump of n bytes in mode, reserved in the ring before it is written.
size_t dumpLength(int n, int mode)
{
    if (mode == 3) {
        if (n < 5) return 2 * n;
        if (n < 33) return 2 * n + (n - 1) / 4;
        return 2 * n + (n - 1) / 4 + (n - 1) / 32;
    }
    return mode == 2 ? 2 * n : n;
}

} // namespace

void trPrintStr(const unsigned char *data, int length, int format)
{
    TraceCall call;
    if (!traceObj || !traceObj->outStream || !trCanOutPut() || !data || length < 1) return;
    if (traceObj->consoleActive) {
        // The console takes terminated texts: the bytes go over in pieces, never reading past length.
        char piece[kTextSize];
        for (int off = 0; off < length;) {
            // 8000 bytes go over as pieces of 3583, 3583 and 834, each leaving one byte of the
            // buffer for the zero. format is not applied on this path.
            int n = length - off < static_cast<int>(sizeof piece) - 1 ? length - off : sizeof piece - 1;
            memcpy(piece, data + off, n);
            piece[n] = '\0';
            if (traceObj->consoleCallback) traceObj->consoleCallback(trConsoleText, piece, traceObj->consoleArg);
            off += n;
        }
        return;
    }
    FILE *f = traceObj->outStream;
    if (isScreen(f)) {
        if (!traceObj->screenAllowed) return;
        PrintStr(stdout, data, length, static_cast<uint32_t>(format));
        fflush(stdout);
        return;
    }
    long end = 0;
    if (traceObj->wrap) {
        end = ringStep(f, dumpLength(length, format));
        if (end < 0) {
            writeFailed();
            return;
        }
    }
    bool bad = PrintStr(f, data, length, static_cast<uint32_t>(format)) < 0 || fflush(f) != 0;
    // Returns to the end that ringStep stored in the header, so the next text continues there.
    if (traceObj->wrap && !bad) bad = fseek(f, end, SEEK_SET) != 0;
    if (bad) writeFailed();
}

void trPrintVerb(unsigned long, unsigned long, unsigned long) {}
void trLogVerb(const char *, unsigned, unsigned, const unsigned char *) {}

void TrId()
{
    TraceCall call;
    if (!trCanOutPut() || !traceObj->outStream) return;
    FILE *f = traceObj->outStream;
    // wrap alone is not enough: trMaxLen sets it whatever the destination is, and a screen has no
    // ring header to update.
    bool ring = traceObj->wrap && isFile(f);
    long end = 0;
    if (ring && (end = ringStep(f, 21)) < 0) {
        writeFailed();
        return;
    }
    fprintf(f, "%.8s(%4.4d): ", kUnitName, __LINE__);
    fflush(f);
    if (ring) fseek(f, end, SEEK_SET);
}

int trQuery()
{
    TraceCall call;
    if (!trCanOutPut()) return 0;
    char text[kTextSize];
    trMessageText(text, sizeof text, MSG_QUERY_HEAD);
    stampedStep(text);
    bool any = false;
    for (unsigned c = 0; c < TR_NUM_CLASSES; ++c) {
        if (!Trace[c]) continue;
        // The first name opens a new indented line and the others follow after a comma, so COMM
        // and ERROR give "\n  COMM, ERROR". plainStep is used because a stamp in front of each
        // name would break up the list.
        snprintf(text, sizeof text, any ? ", %s" : "\n  %s", className(c));
        plainStep(text);
        any = true;
    }
    if (!any) {
        traceMsg(MSG_QUERY_NONE);
        return 0;
    }
    plainStep("\n\n");
    FILE *f = traceObj->outStream;
    if (f == stderr) traceMsg(MSG_DEST_STDERR);
    else if (f == stdout) traceMsg(MSG_DEST_STDOUT);
    else if (f) traceMsg(MSG_DEST_FILE, traceObj->fileName);
    return 0;
}

int trStatus(char kind)
{
    TraceCall call;
    if (!trCanOutPut()) return 0;
    char text[kTextSize];
    // The report goes to standard output, not to the trace destination, although trCanOutPut must
    // allow it. "e" lists the classes that are on, "f" those that are off and "g" all of them;
    // another letter prints nothing.
    if (kind == 'e' || kind == 'f') {
        bool wantOn = kind == 'e';
        trMessageText(text, sizeof text, wantOn ? MSG_STATUS_ON : MSG_STATUS_OFF);
        fputs(text, stdout);
        for (unsigned c = 0; c < TR_NUM_CLASSES; ++c)
            if ((Trace[c] != 0) == wantOn) printf("          %s\n", className(c));
    } else if (kind == 'g') {
        trMessageText(text, sizeof text, MSG_STATUS_ALL);
        fputs(text, stdout);
        for (unsigned c = 0; c < TR_NUM_CLASSES; ++c) {
            trMessageText(text, sizeof text, Trace[c] ? MSG_STATUS_CLASS_ON : MSG_STATUS_CLASS_OFF, className(c));
            fputs(text, stdout);
            // Two classes share a line: an even number is followed by blanks, an odd one by the
            // new line.
            fputs(c % 2 ? "\n" : "        ", stdout);
        }
        fputs("\n", stdout);
    }
    fflush(stdout);
    return 0;
}
