// Instrumentation statistics: three independent accountings (client, client detail, programming interface) that
// charge the time between marks to sections and summarise them into the trace, and the time line written before
// trace lines under class INSTR. All text goes through the trace facility's output steps.
#include "common/ut/instr.h"
#include "common/nls/nlmsg.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include <cerrno>
#include <cstdio>

namespace {

struct AcctRow {
    const char *name; // 14 characters, blank-filled
    double total;     // microseconds
    double mark;      // elapsed time when the section was last entered
    uint32_t count;
};

struct StateRow {
    const char *label;
    int charged;
    int marked;
};

AcctRow acct_info_general[] = {
    {"Client        ", 0, 0, 0},
    {"Server        ", 0, 0, 0},
    {"Network Send  ", 0, 0, 0},
    {"Network Recv  ", 0, 0, 0},
};

AcctRow acct_info_detail[] = {
    {"Client        ", 0, 0, 0}, {"Client Setup  ", 0, 0, 0}, {"Process Dirs  ", 0, 0, 0}, {"Solve Tree    ", 0, 0, 0},
    {"Compute       ", 0, 0, 0}, {"Transaction   ", 0, 0, 0}, {"BeginTxn Verb ", 0, 0, 0}, {"File I/O      ", 0, 0, 0},
    {"Compression   ", 0, 0, 0}, {"Data Verb     ", 0, 0, 0}, {"Confirm Verb  ", 0, 0, 0}, {"EndTxn Verb   ", 0, 0, 0},
    {"Client Cleanup", 0, 0, 0},
};

AcctRow acct_info_api[] = {
    {"In session    ", 0, 0, 0}, {"In transaction", 0, 0, 0}, {"In send object", 0, 0, 0},
    {"In query      ", 0, 0, 0}, {"In get data   ", 0, 0, 0}, {"In get object ", 0, 0, 0},
};

constexpr StateRow st_info_general[] = {
    {"Entry               ", -1, -1}, {"Before Network Send ", 0, -1}, {"After Network Send  ", 2, -1},
    {"Before Network Recv ", 1, -1},  {"After Network Recv  ", 3, -1}, {"Exit                ", 0, -1},
};

// Each stage k has a Before state (charging Transaction, marking k) and an After state (charging k, marking
// Transaction).
constexpr StateRow st_info_detail[] = {
    {"Entry               ", -1, -1}, {"Before Process Dirs ", 5, 2},  {"After Process Dirs  ", 2, 5},
    {"Before Solve Tree   ", 5, 3},   {"After Solve Tree    ", 3, 5},  {"Before Compute      ", 5, 4},
    {"After Compute       ", 4, 5},   {"Before BeginTxn Verb", 5, 6},  {"After BeginTxn Verb ", 6, 5},
    {"Before File I/O     ", 5, 7},   {"After File I/O      ", 7, 5},  {"Before Compression  ", 5, 8},
    {"After Compression   ", 8, 5},   {"Before Data Verb    ", 5, 9},  {"After Data Verb     ", 9, 5},
    {"Before Confirm Verb ", 5, 10},  {"After Confirm Verb  ", 10, 5}, {"Before EndTxn Verb  ", 5, 11},
    {"After EndTxn Verb   ", 11, 5},  {"Exit                ", 12, 0},
};

constexpr StateRow st_info_api[] = {
    {"Session init       ", -1, -1}, {"Start txn          ", 1, -1}, {"End txn            ", 0, -1},
    {"Start send obj     ", 2, -1},  {"End send obj       ", 1, -1}, {"Start query        ", 3, -1},
    {"End query          ", 0, -1},  {"Start get data     ", 4, -1}, {"End get data       ", 0, -1},
    {"Start get obj      ", 5, -1},  {"End get obj        ", 4, -1}, {"Terminate          ", 0, -1},
};

constexpr const char *header[] = {
    "\n------------------------------------------------------------------\n",
    "\nTimes (sec) and difference from previous time (msec):\n",
    "Sample                   Current   Difference  Updated Section  Updated Time\n",
    "\n\nFinal Instrumentation statistics\n\nElapsed time",
    "\n\nFinal Detailed Instrumentation statistics\n\nElapsed time",
    "\nSection      Total Time(sec)  Average Time(msec)  Frequency used\n",
};

constexpr char kClientRowFormat[] = "%s  %9.3lf      %9.1lf       %9u\n";
constexpr char kDetailRowFormat[] = "%s  %9.3lf      %9.1lf      %9u\n";

vrTimeVal_t detailBase;
vrTimeVal_t apiBase;
double previousElapsed; // shared by the client and the programming-interface accountings

struct ErrnoKeeper {
    int saved = errno;
    ~ErrnoKeeper() { errno = saved; }
};

double elapsedSince(const vrTimeVal_t &base)
{
    vrTimeVal_t now;
    trGetTod(&now);
    timeval later{now.sec, now.usec};
    timeval earlier{base.sec, base.usec};
    return SubTod(&later, &earlier);
}

void plain(const char *format, ...) __attribute__((format(printf, 1, 2)));
void plain(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    trOutPlain(text);
}

void wrongState(int state, const char *cls)
{
    char text[128];
    snprintf(text, sizeof text, "wrong state: %u for trace %s\n", static_cast<unsigned>(state), cls);
    trOutStamped(text);
}

void restart(AcctRow *rows, size_t count, const char *entryText)
{
    for (size_t i = 0; i < count; ++i) {
        rows[i].total = 0;
        rows[i].mark = 0;
        rows[i].count = 0;
    }
    if (Trace[TR_INSTR_VERBOSE]) {
        trOutPlain(header[1]);
        trOutPlain(header[2]);
        trOutPlain(header[0]);
        trOutPlain(entryText);
    }
}

void summary(const char *title, double elapsed, const AcctRow *rows, size_t first, size_t last, const char *rowFormat)
{
    trOutPlain(header[0]);
    plain("%s: %9.3lf sec\n", title, elapsed / 1000000.0);
    trOutPlain(header[5]);
    trOutPlain(header[0]);
    for (size_t i = first; i <= last; ++i) {
        const AcctRow &r = rows[i];
        double average = r.count ? r.total / 1000.0 / r.count : 0.0;
        char text[256];
        snprintf(text, sizeof text, rowFormat, r.name, r.total / 1000000.0, average, r.count);
        trOutPlain(text);
    }
    trOutPlain(header[0]);
}

// One mark of the client or the programming-interface accounting, which work alike.
void simpleMark(int state, vrTimeVal_t &base, AcctRow *rows, size_t rowCount, const StateRow *states, int lastState,
                const char *entryText)
{
    if (state == 0) {
        trGetTod(&base);
        previousElapsed = 0;
        restart(rows, rowCount, entryText);
        return;
    }
    double elapsed = elapsedSince(base);
    double diff = elapsed - previousElapsed;
    AcctRow &row = rows[states[state].charged];
    row.total += diff;
    row.count++;
    previousElapsed = elapsed;
    if (Trace[TR_INSTR_VERBOSE])
        plain("%s: %9.3lf   %9.1lf    %s   %9.3lf\n", states[state].label, elapsed / 1000000.0, diff / 1000.0, row.name,
              row.total / 1000000.0);
    if (state == lastState) summary(header[3], elapsed, rows, 0, rowCount - 1, kClientRowFormat);
}

} // namespace

void trPrintInstr(int state)
{
    ErrnoKeeper keep;
    if (!trCanOutPut()) return;
    if (state < 0 || state > 5) {
        wrongState(state, "INSTR_CLIENT");
        return;
    }
    simpleMark(state, traceObj->baseTime, acct_info_general, 4, st_info_general, 5, "Entry\n");
}

void trPrintInstrAPI(int state)
{
    ErrnoKeeper keep;
    if (!trCanOutPut()) return;
    if (state < 0 || state > 11) {
        wrongState(state, "INSTR_API");
        return;
    }
    simpleMark(state, apiBase, acct_info_api, 6, st_info_api, 11, "Enter vrkInit\n");
}

void trPrintInstrDetail(int state)
{
    ErrnoKeeper keep;
    if (!trCanOutPut()) return;
    if (state < 0 || state > 19) {
        wrongState(state, "INSTR_CLIENT_DETAIL");
        return;
    }
    if (state == 0) {
        trGetTod(&detailBase);
        traceObj->lastDetailState = 0;
        restart(acct_info_detail, 13, "Entry\n");
        return;
    }
    const StateRow &st = st_info_detail[state];
    double elapsed = elapsedSince(detailBase);
    // The first stage after entry is the client's set-up, whatever the stage is.
    int charged = traceObj->lastDetailState == 0 ? 1 : st.charged;
    double reference = state == 19 ? acct_info_detail[5].mark : acct_info_detail[charged].mark;
    double diff = elapsed - reference;
    AcctRow &row = acct_info_detail[charged];
    row.total += diff;
    row.count++;
    acct_info_detail[st.marked].mark = elapsed;
    traceObj->lastDetailState = static_cast<uint32_t>(state);
    if (Trace[TR_INSTR_VERBOSE])
        plain("%s  %9.3lf   %9.1lf    %s   %9.3lf\n", st.label, elapsed / 1000000.0, diff / 1000.0, row.name,
              row.total / 1000000.0);
    if (state == 19) summary(header[4], elapsed, acct_info_detail, 1, 12, kDetailRowFormat);
}

void trPrintTime(int repositoryForm)
{
    ErrnoKeeper keep;
    if (!traceObj) return;
    double elapsed = 0, diff = 0;
    if (traceObj->instrRestart) {
        trGetTod(&traceObj->baseTime);
        traceObj->lastElapsed = 0;
        traceObj->instrRestart = 0;
    } else {
        elapsed = elapsedSince(traceObj->baseTime);
        diff = elapsed - traceObj->lastElapsed;
        traceObj->lastElapsed = elapsed;
    }
    char text[NL_MSG_MAX];
    if (repositoryForm) nlMessage(NLMSG(20279), text, elapsed / 1000000.0, diff / 1000.0);
    else snprintf(text, sizeof text, "Time: %9.3lf sec  Diff: %9.1lf msec,\n", elapsed / 1000000.0, diff / 1000.0);
    trOutPlain(text);
}

void trInstrReset()
{
    if (traceObj) traceObj->instrRestart = 1;
}

void trInstrDetailReset() { Trace[TR_INSTR_CLIENT_DETAIL] = 0; }
