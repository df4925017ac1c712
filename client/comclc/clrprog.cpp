// Restore progress output of vrkc (see clrprog.h): one handler per restore callback code, dispatched through a
// table, the quit key before every event, and the questions about an existing target, denied access, a full
// disk and a volume mount, whose answers go back to the engine.
#include "client/comclc/clrprog.h"
#include "client/comclc/clbprog.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/clerrmsg.h"
#include "client/comclc/clprompt.h"
#include "client/comclc/clutil.h"
#include "common/ba/pathstr.h"
#include "common/cu/cuoptps.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiolocal.h"
#include "common/fs/corrtab.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psos.h"
#include "common/ut/clmisc.h"
#include "common/ut/numfmt.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

// Destinations of the events the output logs: shown on a line of their own, written to the error log and sent
// to the server, as the error reports are.
constexpr uint8_t kShowAndSend = 15;
constexpr uint8_t kEverywhere = 31;
constexpr unsigned kQuitKeySeconds = 1;
// Object lines to a file or a pipe go out at least this often (milliseconds), see linesWritten.
constexpr int64_t kGatheredMs = 1000;

void enter(const char *name)
{
    if (Trace[TR_ENTER]) trPrintf(__FILE__, __LINE__, "Entering --> %s\n", name);
}

const char *nz(const char *s) { return s ? s : ""; }

// The three inserts that name the object an event is about: its target's file space, path and name.
struct objectName {
    const char *fs, *hl, *ll;
    char joined[FIO_PATH_LIMIT + 512];
    explicit objectName(const rCallBackData *r)
    {
        hl = r ? nz(r->targetPath) : "";
        ll = r ? nz(r->targetName) : "";
        fs = r ? strCheckRoot(nz(r->targetFs), hl) : "";
        snprintf(joined, sizeof joined, "%s%s%s", fs, hl, ll);
    }
    const char *full() const { return joined; }
};

bool isDirectory(const rCallBackData *r) { return r && r->attr && (r->attr->kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR; }

void traceObject(const char *what, const objectName &n)
{
    TRACE(TR_GENERAL, "%s ==> %s%s%s\n", what, n.fs, n.hl, n.ll);
}

bool restoreCommand(const restStatus_t *b) { return b->cmd != CMD_RETRIEVE; }

// After an object's line: on a terminal it shows at once. To a file or a pipe the lines are gathered and written
// once a second at most (and at the end of the run), the same bytes in far fewer writes: a restore of many small
// files otherwise spends as many writes on its lines as on its files.
void linesWritten(restStatus_t *b)
{
    if (b->outputRedirected) {
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        if (now - b->flushedAtMs < kGatheredMs) return;
        b->flushedAtMs = now;
    }
    fflush(stdout);
}

// The choices of a question (numbered from 1), the abort line and the answer prompt -> the position of the
// answer letter (kNoAnswer at the end of input).
constexpr int kNoAnswer = 0;
int ask(std::initializer_list<unsigned> choices, unsigned prompt)
{
    int number = 0;
    for (unsigned c : choices) nlfprintf(stderr, c, ++number);
    nlfprintf(stderr, 11410);
    nlfprintf(stderr, prompt);
    fflush(stderr);
    int answer = CheckResp(prompt);
    return answer == CL_NO_ANSWER ? kNoAnswer : answer;
}

// A question that no one can answer (standard input has ended: a script, cron) stops nothing: the object is
// passed over and counted as failed (by the caller), and the message says so, naming the option that answers
// in advance when there is one. Only a real answer stops the run.
void noAnswer(const objectName &n, unsigned msgno)
{
    fputc('\n', stderr);
    nlfprintf(stderr, msgno, n.full());
}

void heading()
{
    fputc('\n', stderr);
    nlfprintf(stderr, 11400);
}

using handler_t = int (*)(int, rCallBackData *, restStatus_t *, int, vrUint64_t, double, int);

int cgMsgStart(int, rCallBackData *, restStatus_t *b, int rc, vrUint64_t, double, int)
{
    enter("cgMsgStart");
    nlsprintf(b->opName, restoreCommand(b) ? 11139 : 11140);
    b->opName[sizeof b->opName - 1] = '\0';
    if (rc == 0) TRACE(TR_GENERAL, "%s processing starting...\n", b->opName);
    if (b->progressTimer == nullptr) b->progressTimer = vrCreateTimer();
    if (b->keyTimer == nullptr) b->keyTimer = vrCreateTimer();
    b->step = 0;
    return RC_CONTINUE;
}

int cgMsgRestoring(int, rCallBackData *r, restStatus_t *b, int, vrUint64_t, double, int)
{
    enter("cgMsgRestoring");
    if (!b->verbose) return RC_CONTINUE;
    b->bytesDone = pkMake64(0);
    b->objectSize = r && r->attr ? r->attr->size : pkMake64(0);
    vrStartTimer(b->progressTimer, CG_PROGRESS_SECONDS);
    char op[64], sizeField[40];
    nlsprintf(op, restoreCommand(b) ? 11141 : 11142);
    const char *size = " ";
    if (!isDirectory(r)) size = nz(itoca64(b->objectSize, sizeField, sizeof sizeField));
    objectName target(r);
    int printed;
    if (r && r->hasDestination) {
        // The object's own name: its file space by id from the server's file-space table.
        const char *fsName = "";
        if (corrSTable_t *t = vrkcCB.fsTable)
            if (_CorrServerInfo *e = t->ctFindItem(t, r->fsID, nullptr)) fsName = nz(t->ctGetFilespaceName(t, e));
        char source[FIO_PATH_LIMIT + 512];
        snprintf(source, sizeof source, "%s%s%s", strCheckRoot(fsName, nz(r->srvPath)), nz(r->srvPath), nz(r->srvName));
        printed = nlprintf(11172, op, size, source, target.full());
    } else {
        printed = nlprintf(11171, op, size, target.full());
    }
    if (!b->outputRedirected && b->screenColumns > 0 &&
        printed % b->screenColumns > b->screenColumns - CG_SPINNER_WIDTH)
        putchar('\n');
    linesWritten(b);
    return RC_CONTINUE;
}

int cgMsgRestored(int, rCallBackData *r, restStatus_t *b, int, vrUint64_t, double, int)
{
    enter("cgMsgRestored");
    traceObject("Restored", objectName(r));
    if (b->perfOn) {
        b->perf.bytesRestored = Add64(b->perf.bytesRestored, r && r->attr ? r->attr->size : pkMake64(0));
        ++b->perf.objectsRestored;
        reportPerformanceCounterData(&b->perf);
    }
    if (b->verbose) nlprintf(11120);
    const uint32_t restored = ++b->stats->restored;
    if (b->verbose && restored % CG_RESTORED_STEP == 0) {
        char field[24];
        const char *count = numFormatUint32ToString(restored, field, sizeof field, 0);
        while (count && *count == ' ') ++count;
        nlprintf(restoreCommand(b) ? 1896 : 1897, count ? count : "");
    }
    return RC_CONTINUE;
}

int cgMsgFailed(int, rCallBackData *r, restStatus_t *b, int rc, vrUint64_t, double, int)
{
    enter("cgMsgFailed");
    objectName n(r);
    traceObject("Failed", n);
    if (rc == RC_SKIPPED) {
        nlprintf(11550, n.fs, n.hl, n.ll);
        return RC_CONTINUE;
    }
    ++b->stats->failed;
    if (b->verbose) nlprintf(11122);
    TRACE(TR_GENERAL, "Object %s%s%s failed rc=%d\n", n.fs, n.hl, n.ll, rc);
    ProcessError2(rc, r ? r->sess : nullptr, n.fs, n.hl, n.ll, 1, __FILE__, __LINE__);
    return RC_CONTINUE;
}

int cgMsgFileExists(int, rCallBackData *r, restStatus_t *b, int, vrUint64_t, double, int)
{
    enter("cgMsgFileExists");
    objectName n(r);
    traceObject("File Exists", n);
    const bool dir = isDirectory(r);
    if (!r || r->replaceMode != RM_REPLACE_PROMPT) {
        nlprintf(dir ? 11136 : 11134, n.full());
        return RC_ANS_SKIP;
    }
    heading();
    nlfprintf(stderr, dir ? 11503 : 11502, n.full());
    nlfprintf(stderr, 11401);
    switch (ask({11404, 11405, 11406, 11408}, 11422)) {
    case 1: return RC_ANS_REPLACE;
    case 2: return RC_ANS_ALL;
    case 3: return RC_ANS_SKIP;
    case 4: return RC_ANS_NONE;
    case kNoAnswer:
        noAnswer(n, 11411);
        ++b->stats->failed;
        return RC_ANS_SKIP;
    default: return RC_ABORT_BY_USER;
    }
}

int cgMsgDiskFull(int, rCallBackData *r, restStatus_t *b, int, vrUint64_t, double, int)
{
    enter("cgMsgDiskFull");
    objectName n(r);
    traceObject("Disk Full", n);
    ++b->stats->failed;
    heading();
    nlfprintf(stderr, 11501, b->opName, n.full());
    nlfprintf(stderr, 11401);
    const int position = ask({11409, 11406}, 11420);
    if (position != 1) cuLogEvent(kShowAndSend, r ? r->sess : nullptr, 14009, n.fs, n.hl, n.ll);
    switch (position) {
    case 1: return RC_ANS_RETRY;
    case 2: return RC_ANS_SKIP_ERROR;
    case kNoAnswer: noAnswer(n, 11412); return RC_ANS_SKIP_ERROR;
    default: return RC_ABORT_BY_USER;
    }
}

int cgMsgAccessDenied(int, rCallBackData *r, restStatus_t *b, int, vrUint64_t, double, int)
{
    enter("cgMsgAccessDenied");
    objectName n(r);
    traceObject("Access Denied", n);
    if (r && r->skipAccessPrompts) {
        cuLogEvent(kShowAndSend, r->sess, 14007, n.fs, n.hl, n.ll);
        ++b->stats->failed;
        return RC_ANS_SKIP_ERROR;
    }
    heading();
    nlfprintf(stderr, 11500, n.full());
    nlfprintf(stderr, 11401);
    const int position = ask({11402, 11403, 11406, 11407}, 11422);
    if (position == 1) return RC_ANS_RETRY;
    if (position == 2) return RC_ANS_ALL;
    cuLogEvent(kShowAndSend, r ? r->sess : nullptr, 14007, n.fs, n.hl, n.ll);
    ++b->stats->failed;
    if (position == kNoAnswer) {
        noAnswer(n, 11412);
        return RC_ANS_SKIP_ERROR;
    }
    return position == 3 ? int(RC_ANS_SKIP_ERROR) : position == 4 ? int(RC_ANS_NONE) : int(RC_ABORT_BY_USER);
}

int cgMsgWait(int, rCallBackData *r, restStatus_t *, int, vrUint64_t, double, int)
{
    enter("cgMsgWait");
    objectName n(r);
    traceObject("Wait for Tape", n);
    return ciDoMountPrompt(n.full(), r ? nz(r->volume[0]) : "", r ? nz(r->volume[1]) : "", 1,
                           r ? static_cast<int>(r->volumeSkipOffered) : 0);
}

int cgMsgFinished(int, rCallBackData *, restStatus_t *b, int rc, vrUint64_t, double, int)
{
    enter("cgMsgFinished");
    if (b->verbose) nlprintf(rc == 0 ? 11160 : 11161, b->opName);
    fflush(stdout);
    vrDestroyTimer(b->progressTimer);
    vrDestroyTimer(b->keyTimer);
    b->progressTimer = b->keyTimer = nullptr;
    if (b->perfOn) cleanupPerformanceCounterData(&b->perf);
    return RC_CONTINUE;
}

int cgMsgWakeup(int, rCallBackData *, restStatus_t *b, int, vrUint64_t bytes, double microseconds, int kind)
{
    enter("cgMsgWakeup");
    if (b->perfOn) {
        b->perf.bytesReceived = Add64(b->perf.bytesReceived, bytes);
        reportPerformanceCounterData(&b->perf);
    }
    if (kind != RC_DATA_EXPANDED) {
        b->stats->transferTime += microseconds;
        b->stats->bytes = Add64(b->stats->bytes, bytes);
    }
    if (b->outputRedirected) {
        // A large object's line goes out while its data still comes.
        linesWritten(b);
        return RC_CONTINUE;
    }
    if (!b->verbose || kind == RC_DATA_COMPRESSED) return RC_CONTINUE;
    if (b->objectSize.hi == 0 && b->objectSize.lo == 0) return RC_CONTINUE;
    b->bytesDone = Add64(b->bytesDone, bytes);
    if (vrHasTimerPopped(b->progressTimer)) cgDrawSpinner(&b->step, b->bytesDone, b->objectSize);
    return RC_CONTINUE;
}

int cgMsgDataUnavailable(int, rCallBackData *r, restStatus_t *b, int, vrUint64_t, double, int)
{
    enter("cgMsgDataUnavailable");
    objectName n(r);
    traceObject("Data Unavailable", n);
    ++b->stats->failed;
    cuLogEvent(kShowAndSend, r ? r->sess : nullptr, 14035, n.fs, n.hl, n.ll);
    return RC_CONTINUE;
}

int cgMsgFileReadonly(int, rCallBackData *r, restStatus_t *b, int, vrUint64_t, double, int)
{
    enter("cgMsgFileReadonly");
    objectName n(r);
    traceObject("File Read Only", n);
    ++b->stats->failed;
    nlprintf(isDirectory(r) ? 11136 : 11134, n.full());
    return RC_ANS_SKIP;
}

int cgMsgDirRest(int, rCallBackData *r, restStatus_t *b, int, vrUint64_t, double, int)
{
    enter("cgMsgDirRest");
    objectName n(r);
    traceObject("Directory Restored (?]", n);
    if (b->verbose) {
        b->objectSize = b->bytesDone = pkMake64(0);
        nlprintf(11146, n.full(), "/");
    }
    return RC_CONTINUE;
}

int cgMsgSizeExceeded(int, rCallBackData *r, restStatus_t *b, int, vrUint64_t, double, int)
{
    enter("cgMsgSizeExceeded");
    objectName n(r);
    traceObject("Size Exceeded", n);
    ++b->stats->failed;
    char size[40];
    cuLogEvent(kShowAndSend, r ? r->sess : nullptr, 14026, n.fs, n.hl, n.ll,
               nz(itoca64(r && r->attr ? r->attr->size : pkMake64(0), size, sizeof size)));
    return RC_CONTINUE;
}

int cgMsgWaitMsg(int, rCallBackData *, restStatus_t *, int, vrUint64_t, double, int)
{
    enter("cgMsgWaitMsg");
    nlprintf(11121);
    nlprintf(1114);
    return RC_CONTINUE;
}

int cgMsgWaitForFiles(int, rCallBackData *, restStatus_t *, int, vrUint64_t, double, int)
{
    enter("cgMsgWaitForFiles");
    nlprintf(1247);
    putchar('\n');
    TRACE(TR_GENERAL, "Waiting for restore files from the server...\n");
    return RC_CONTINUE;
}

int cgMsgRestartNotPossible(int, rCallBackData *, restStatus_t *, int, vrUint64_t, double, int)
{
    enter("cgMsgRestartNotPossible");
    nlfprintf(stderr, 1249);
    nlfprintf(stderr, 1250);
    fflush(stderr);
    return CheckResp(1249) == 1 ? int(RC_ANS_RETRY) : int(RC_ABORT_BY_USER);
}

int cgMsgFilesProcessed(int, rCallBackData *r, restStatus_t *, int, vrUint64_t, double, int)
{
    enter("cgMsgFilesProcessed");
    char text[32];
    nlprintf(1899, nz(itoca64(r ? r->examined : pkMake64(0), text, sizeof text)));
    return RC_CONTINUE;
}

int cgMsgNullSymlink(int, rCallBackData *r, restStatus_t *, int, vrUint64_t, double, int)
{
    enter("cgMsgNullSymlink");
    nlprintf(1805, objectName(r).full());
    return RC_CONTINUE;
}

int cgMsgReopen(int code, rCallBackData *r, restStatus_t *, int, vrUint64_t, double, int)
{
    enter("cgMsgReopen");
    cgReopenNotice(code - RC_CB_REOPEN_FIRST + 1, r ? r->reopenText : nullptr);
    return RC_CONTINUE;
}

// Codes 1 to 24.
constexpr handler_t kHandlers[] = {
    cgMsgStart,
    cgMsgRestoring,
    cgMsgRestored,
    cgMsgFailed,
    cgMsgFileExists,
    cgMsgDiskFull,
    cgMsgAccessDenied,
    cgMsgWait,
    cgMsgFinished,
    cgMsgWakeup,
    cgMsgDataUnavailable,
    cgMsgFileReadonly,
    cgMsgDirRest,
    cgMsgSizeExceeded,
    cgMsgWaitMsg,
    cgMsgWaitForFiles,
    cgMsgRestartNotPossible,
    cgMsgFilesProcessed,
    cgMsgNullSymlink,
    cgMsgReopen,
    cgMsgReopen,
    cgMsgReopen,
    cgMsgReopen,
    cgMsgReopen,
};
static_assert(std::size(kHandlers) == RC_CB_REOPEN_LAST);

// Q, then q or Q again, stops the run; the keyboard is looked at once a second.
bool quitKey(restStatus_t *b)
{
    if (!b->verbose || b->outputRedirected) return false;
    if (b->keyTimer == nullptr) {
        b->keyTimer = vrCreateTimer();
        vrStartTimer(b->keyTimer, kQuitKeySeconds);
        return false;
    }
    if (!b->keyTimer->running) vrStartTimer(b->keyTimer, kQuitKeySeconds);
    if (!vrHasTimerPopped(b->keyTimer)) return false;
    return cgQuitKeyPressed(b->keyHit, b->getKey);
}

} // namespace

void cgInitRestoreStatus(restStatus_t *b)
{
    enter("cgInitRestoreStatus");
    if (!b) return;
    const clientOptions *o = optionObjectP ? optionObjectP->optP : nullptr;
    b->verbose = static_cast<uint8_t>(o ? o->msgMode : 4);
    b->stats = &vrkcStatVar;
    b->cmd = vrkcCB.cmd;
    b->outputRedirected = vrkcCB.stdoutRedirected;
    b->screenColumns = vrkcCB.screenColumns;
    b->keyHit = psKeyhit;
    b->getKey = psGetkey;
    if (trTestVec[TEST_PERFMON].set) {
        b->perfOn = 1;
        initPerformanceCounterData(&b->perf);
    }
}

int RestNotifyFunc(int code, rCallBackData *record, void *data, int rc, vrUint64_t bytes, double microseconds, int kind)
{
    enter("RestNotifyFunc");
    auto *b = static_cast<restStatus_t *>(data);
    if (quitKey(b)) return RC_ABORT_BY_USER;
    if (code < RC_CB_START || code > RC_CB_REOPEN_LAST) {
        objectName n(record);
        cuLogEvent(kEverywhere, record ? record->sess : nullptr, 14027, n.fs, n.hl, n.ll, code);
        VrcNormalCleanUp(&vrkcCB);
        clUtExit(-1);
    }
    int answer = kHandlers[code - RC_CB_START](code, record, b, rc, bytes, microseconds, kind);
    // An interrupt stops the run at the next event; the main flow then signs off and cleans up.
    if (answer == RC_CONTINUE && clUtInterruptPending()) return RC_ABORT_BY_USER;
    return answer;
}
