// Trace facility. This first version keeps the class vector, test flags and the trace object and writes
// trace lines to the chosen stream; the ring file, class lists and the error-log route build on it.
#include "common/ut/trace.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>

unsigned char Trace[TR_NUM_CLASSES];
trTestEntry_t trTestVec[TEST_NUM_FLAGS];
TraceObject *traceObj = nullptr;

int new_TraceObject()
{
    if (traceObj) return 0;
    traceObj = static_cast<TraceObject *>(calloc(1, sizeof(TraceObject)));
    if (!traceObj) return 102;
    traceObj->instrRestart = 1;
    traceObj->firstEnable = 1;
    traceObj->screenAllowed = 1;
    return 0;
}

void delete_TraceObject()
{
    memset(Trace, 0, sizeof Trace);
    free(traceObj);
    traceObj = nullptr;
}

TraceObject *getGlobalTraceObject() { return traceObj; }
bool isTraceInitialized() { return traceObj != nullptr; }
void trSetNoStdout() { if (traceObj) traceObj->screenAllowed = 0; }
void trInstallConsoleCallback(trConsoleCallback_t cb, void *arg)
{
    if (!traceObj) return;
    traceObj->consoleCallback = cb;
    traceObj->consoleArg = arg;
}
uint32_t trIsCommTracingEnabled() { return traceObj ? traceObj->commTracing : 0; }
int trEnable(const char *) { return 0; }
int trProcTestFlags(char *) { return 0; }
int trBegin(const char *) { return 0; }
void trMaxLen(int) {}
void trReset() {}
void trStartTracing() { if (traceObj) traceObj->tracingOn = 1; }
void trStopTracing() { if (traceObj) traceObj->tracingOn = 0; }
int trGetTraceState() { return traceObj ? static_cast<int>(traceObj->tracingOn) : 0; }
void trRouteErrToFile(FILE *s) { if (traceObj) traceObj->errRouteStream = s; }
FILE *trGet() { return traceObj ? traceObj->outStream : nullptr; }
void trSet(FILE *s) { if (traceObj) traceObj->outStream = s; }
char *trGetTraceFileName() { return traceObj ? traceObj->fileName : nullptr; }
uint16_t trGetSeqNum() { return traceObj ? traceObj->changeNum : 0; }
void trSetSeqNum(uint16_t n) { if (traceObj) traceObj->changeNum = n; }
bool trCanOutPut() { return traceObj && traceObj->tracingOn; }
void trClose() {}

static int vtrace(const char *file, unsigned line, const char *format, va_list ap)
{
    if (!trCanOutPut() || !traceObj->outStream) return 0;
    char text[4096];
    int n = vsnprintf(text, sizeof text, format, ap);
    if (file) fprintf(traceObj->outStream, "%.8s(%4.4u): ", file, line);
    fputs(text, traceObj->outStream);
    return n;
}

int trPrintf(const char *file, unsigned line, const char *format, ...)
{
    int saved = errno;
    va_list ap;
    va_start(ap, format);
    int n = vtrace(file, line, format, ap);
    va_end(ap);
    errno = saved;
    return n;
}

int trNlsPrintf(const char *, unsigned, unsigned, ...) { return 0; }

int trTracePoint(const char *file, unsigned line, unsigned cls, const char *format, ...)
{
    cls &= ~0x8000u;
    if (cls >= TR_NUM_CLASSES || Trace[cls] != 1) return 0;
    int saved = errno;
    va_list ap;
    va_start(ap, format);
    int n = vtrace(file && line ? file : nullptr, line, format, ap);
    va_end(ap);
    errno = saved;
    return n;
}

int trNlsTracePoint(const char *, unsigned, unsigned, unsigned, ...) { return 0; }

int trLogPrintf(const char *file, unsigned line, unsigned cls, const char *format, ...)
{
    cls &= ~0x8000u;
    int saved = errno;
    int n = 0;
    if (Trace[TR_ERROR] || (cls < TR_NUM_CLASSES && Trace[cls])) {
        va_list ap;
        va_start(ap, format);
        n = vtrace(file, line, format, ap);
        va_end(ap);
    }
    errno = saved;
    return n;
}

int trNlsLogPrintf(const char *, unsigned, unsigned, unsigned, ...) { return 0; }
int trNlsvLogPrintf(const char *, unsigned, unsigned, unsigned, va_list) { return 0; }

int trPrint(const char *format, ...)
{
    int saved = errno;
    va_list ap;
    va_start(ap, format);
    int n = vtrace(nullptr, 0, format, ap);
    va_end(ap);
    errno = saved;
    return n;
}

void trPrintStr(const unsigned char *, int, int) {}
void trPrintVerb(unsigned long, unsigned long, unsigned long) {}
void trLogVerb(const char *, unsigned, unsigned, const unsigned char *) {}
void TrId() {}
int trQuery() { return 0; }
int trStatus(char) { return 0; }
