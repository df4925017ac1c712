// Backup progress and statistics output of vrkc: one handler per engine callback code, dispatched through a
// table, and the keyboard check after every report.
#include "client/comclc/clbprog.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/clerrmsg.h"
#include "client/comclc/clprompt.h"
#include "client/comclc/clutil.h"
#include "common/ba/pathstr.h"
#include "common/ba/txnlist.h"
#include "common/com/sesscntl.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fiolocal.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/psos.h"
#include "common/ut/clmisc.h"
#include "common/ut/numfmt.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

// The bar runs right and then back, which is why the second and fourth frames are equal. All
// frames have the same width, so each one fully covers the last.
constexpr const char *kSpinner[4] = {"<%02d%%> [-  ]", "<%02d%%> [ - ]", "<%02d%%> [  -]", "<%02d%%> [ - ]"};
constexpr uint32_t kNoAnswer = 131;

void enter(const char *name)
{
    if (Trace[TR_ENTER]) trPrintf(__FILE__, __LINE__, "Entering --> %s\n", name);
}

bool oneOf(uint32_t kind, std::initializer_list<uint32_t> kinds)
{
    for (uint32_t k : kinds)
        if (k == kind) return true;
    return false;
}

const char *nz(const char *s) { return s ? s : ""; }

// The three inserts that name an item's object: file-space text, path and name.
struct objectName {
    // The pointers lead into the item's specification or to literals, so the object must not
    // outlive the item. A missing item or specification gives three empty texts.
    const char *fs, *hl, *ll;
    explicit objectName(const TxnBlock *item)
    {
        const fileSpec_t *spec = item ? item->fileSpec : nullptr;
        hl = spec ? nz(spec->hl) : "";
        ll = spec ? nz(spec->ll) : "";
        fs = spec ? strCheckRoot(spec->fs, hl) : "";
    }
};

// field needs at least 16 bytes and must live as long as the result, which can point into it
// behind the leading blanks.
const char *countText(uint32_t value, char *field)
{
    const char *text = numFormatUint32ToString(value, field, 16, 0);
    if (!text) return "";
    while (*text == ' ') ++text;
    return text;
}

// The object line's message by item kind, or 0 for none.
uint16_t startMessage(const TxnBlock *item)
{
    // A kind without a message gives 0, and cgMsgStart() then prints the size and name alone. The
    // order of the tests has no effect, as no kind appears twice.
    const uint32_t kind = item->kind;
    if (oneOf(kind, {1, 6, 23, 25}))
        return (item->attrib.kind & ATTR_TYPE_MASK) == ATTR_TYPE_SPECIAL ? NLMSG(11138) : NLMSG(11124);
    if (oneOf(kind, {2, 29})) return NLMSG(11127);
    if (oneOf(kind, {4, 31, 32})) return NLMSG(11126);
    if (kind == 5) return NLMSG(11128);
    if (kind == 7) return NLMSG(11129);
    if (kind == 8) return NLMSG(11130);
    if (oneOf(kind, {9, 26, 27})) return NLMSG(11131);
    if (kind == 21) return NLMSG(11124);
    if (oneOf(kind, {24, 28})) return NLMSG(11125);
    if (kind == 30) return NLMSG(11132);
    return 0;
}

void countBackedUp(const TxnBlock *item, backStatus_t *b)
{
    // The bytes read count as the size before and the bytes sent as the size after. Both go to the
    // run's statistics, whatever the message mode.
    ++b->stats->backedUp;
    b->stats->bytesBefore = Add64(b->stats->bytesBefore, item->bytesRead);
    b->stats->bytesAfter = Add64(b->stats->bytesAfter, item->bytesSent);
    if (b->perfOn) {
        b->perf.bytesCommitted = Add64(b->perf.bytesCommitted, item->bytesRead);
        ++b->perf.objectsCommitted;
        reportPerformanceCounterData(&b->perf);
    }
}

// Deletes the local object of a committed archive-and-delete item when it is still the one that was sent.
void deleteArchived(const TxnBlock *item)
{
    fileSpec_t *spec = item->fileSpec;
    // The attributes kept in the item are passed along for the comparison with the object now on
    // disk. A failed deletion is only reported: the item still counts as backed up, and the
    // operand does not fail.
    int rc = fioDeleteUnchanged(spec, &item->attrib);
    const char *name = nz(fmGetFullName(spec));
    nlprintf(11137, rc == RC_OK ? "Successful" : "Unsuccessful", name);
    if (rc == RC_OBJ_CHANGED) nlprintf(14038, name);
    else if (rc != RC_OK) ProcessError2(rc, nullptr, name, "", "", 0, __FILE__, __LINE__);
}

using handler_t = int (*)(int, TxnBlock *, backStatus_t *);
// Codes 0x40 to 0x53; a null row has no handler: 0x47 is answered 140, the unused codes 131.
constexpr handler_t kHandlers[] = {
    cgMsgStart, cgMsgCommitted, cgMsgFailed, cgMsgTimer,  cgMsgProcessed, cgMsgSent,   cgMsgWait,
    nullptr,    cgMsgReopen,    cgMsgReopen, nullptr,     nullptr,        nullptr,     nullptr,
    nullptr,    nullptr,        cgMsgReopen, cgMsgReopen, cgMsgReopen,    cgMsgStatus,
};
// Ties the table to the code range: 0x53 - 0x40 + 1 gives 20 rows. A code added at either end
// without its row stops the build instead of shifting or overrunning the table.
static_assert(std::size(kHandlers) == BA_CB_STATUS - BA_CB_START + 1);

// BackNotifyFunc() must ask this before it indexes kHandlers, since a code outside the range would
// read past the table. The gap runs from 0x4a to 0x4f.
bool unusedCode(int code) { return code < BA_CB_START || code > BA_CB_STATUS || (code > 0x49 && code < 0x50); }

// Q, then q or Q again, stops the run.
int keyboardCheck(backStatus_t *b, int answer)
{
    // The keyboard is left alone in quiet mode, with redirected output, or until the timer has
    // popped, which keeps the check cheap in a run of many small objects. Q replaces any answer,
    // even an error.
    if (!b->verbose || b->outputRedirected || !vrHasTimerPopped(b->keyTimer)) return answer;
    return cgQuitKeyPressed(b->keyHit, b->getKey) ? RC_ABORT_BY_USER : answer;
}

} // namespace

// The two key functions are passed in, and either may be null: without keyHit nothing is read, and
// without getKey the second key counts as not Q, so the run continues.
bool cgQuitKeyPressed(int (*keyHit)(char *key), char (*getKey)())
{
    char key = 0;
    if (!keyHit || !keyHit(&key)) return false;
    // The cast is needed because toupper() is undefined for negative values, which a plain char
    // above 127 can have.
    if (toupper(static_cast<unsigned char>(key)) != 'Q') return false;
    nlprintf(11350);
    // The question must be on the screen before getKey() is asked for the reply.
    fflush(stdout);
    char next = getKey ? getKey() : 0;
    return toupper(static_cast<unsigned char>(next)) == 'Q';
}

void cgDrawSpinner(uint16_t *step, vrUint64_t done, vrUint64_t size)
{
    uint32_t percent = Percent64(done, size);
    // The frames have room for two digits, and an object that grew can send more than its recorded
    // size. A result of 100 or 130 is shown as 99.
    if (percent > 99) percent = 99;
    char text[32];
    snprintf(text, sizeof text, kSpinner[*step % 4], static_cast<int>(percent));
    *step = static_cast<uint16_t>((*step + 1) % 4);
    // The text's length from putString() goes to doBackSpace(), so that the next frame is drawn
    // over this one. The flush is needed since the text has no line end.
    doBackSpace(putString(text), 0);
    fflush(stdout);
}

// Steps 1 and 2 belong to the question, 3 to 5 to its outcome; cgMsgReopen() derives them from the
// callback code. Other steps print nothing.
void cgReopenNotice(int step, const char *text)
{
    switch (step) {
    case 1:
        putchar('\n');
        nlprintf(1809);
        fflush(stdout);
        break;
    case 2:
        nlprintf(11025, text ? text : "");
        fflush(stdout);
        break;
    case 3: putchar('\n'); break;
    case 4: nlprintf(11551); break;
    case 5: nlprintf(11552); break;
    default: break;
    }
}

void cgInitBackupStatus(backStatus_t *b)
{
    enter("cgInitBackupStatus");
    if (!b) return;
    // Wipes all fields, so a block in use must go through cgCleanupBackupStatus() first or its
    // timers would be lost.
    memset(b, 0, sizeof *b);
    vrkcCB_t *cb = &vrkcCB;
    const clientOptions *o = optionObjectP ? optionObjectP->optP : nullptr;
    // The counters are the program-wide ones and go on adding across commands; only the block's
    // own fields start at zero.
    b->stats = &vrkcStatVar;
    b->objectSize = pkMake64(0);
    b->objectBytesSent = pkMake64(0);
    // Without options the message mode is 4, so output is on.
    b->verbose = static_cast<uint8_t>(o ? o->msgMode : 4);
    b->outputRedirected = cb->stdoutRedirected;
    b->mountAnswer = RC_CONTINUE;
    b->progressTimer = vrCreateTimer();
    b->keyTimer = vrCreateTimer();
    b->screenRows = cb->screenRows;
    b->screenColumns = cb->screenColumns;
    b->progressConstant = &cb->progressConstant;
    // This pointer is how cgMsgFailed() tells selectiveOrArchive() that an object of the current
    // operand failed.
    b->successFlag = &cb->operandSucceeded;
    b->sess = cb->sess;
    b->keyHit = psKeyhit;
    b->getKey = psGetkey;
    // perfOn also decides whether the cleanup releases the counter data, so the two must be set
    // together.
    if (trTestVec[TEST_PERFMON].set) {
        b->perfOn = 1;
        initPerformanceCounterData(&b->perf);
    }
}

void cgCleanupBackupStatus(backStatus_t *b)
{
    enter("cgCleanupBackupStatus");
    if (!b) return;
    vrDestroyTimer(b->progressTimer);
    vrDestroyTimer(b->keyTimer);
    // Cleared so that no stale timer pointer stays in the block. The statistics are left as they
    // are, for display after the command.
    b->progressTimer = b->keyTimer = nullptr;
    if (b->perfOn) cleanupPerformanceCounterData(&b->perf);
}

int BackNotifyFunc(int code, TxnBlock *item, void *data)
{
    enter("BackNotifyFunc");
    // data must be the status block given to baNewBackupObj() with this function; it is used
    // without a null test.
    auto *b = static_cast<backStatus_t *>(data);
    int answer = RC_CONTINUE;
    // A code in the unused range is traced and answered 131. A valid code with a null row falls
    // through both branches and keeps RC_CONTINUE.
    if (unusedCode(code)) {
        TRACE(TR_GENERAL, "BackNotifyFunc: unknown callback code 0x%x\n", static_cast<unsigned>(code));
        answer = static_cast<int>(kNoAnswer);
    } else if (handler_t h = kHandlers[code - BA_CB_START]) {
        answer = h(code, item, b);
    }
    // An interrupt stops the run at the next object; the main flow then signs off and cleans up.
    if (answer == RC_CONTINUE && clUtInterruptPending()) return RC_ABORT_BY_USER;
    // A pending interrupt replaces only RC_CONTINUE, so a handler's error reaches the engine
    // unchanged by it; the keyboard check comes last and can override that error.
    return keyboardCheck(b, answer);
}

int cgMsgStart(int, TxnBlock *item, backStatus_t *b)
{
    enter("cgMsgStart");
    // In quiet mode the size and timers stay untouched, so cgMsgTimer() has nothing to draw
    // either.
    if (!b->verbose) return RC_CONTINUE;
    if (!b->outputRedirected) {
        // The spinner's state is per object: cgMsgTimer() sets the bytes sent against this size,
        // and the progress timer delays the first frame.
        b->objectBytesSent = pkMake64(0);
        b->objectSize = item->attrib.size;
        b->spinner = 0;
        vrStartTimer(b->progressTimer, CG_PROGRESS_SECONDS);
        // The keyboard timer runs across objects: started again for each one, it would never pop in a run of
        // small files, and Q could not stop it.
        if (b->keyTimer && !b->keyTimer->running) vrStartTimer(b->keyTimer, CG_PROGRESS_SECONDS);
    }
    // Adds up the characters of the whole line, which the column test below needs.
    int printed = 0;
    if (item->retryCount != 0 || item->changeRetries != 0)
        printed += nlprintf(11123, item->retryCount + item->changeRetries);
    if (uint16_t msg = startMessage(item)) printed += nlprintf(msg);
    char size[40];
    const char *sizeText = itoca64(item->attrib.size, size, sizeof size);
    objectName n(item);
    printed += nlprintf(11167, sizeText ? sizeText : "", n.fs, n.hl, n.ll);
    // Breaks the line when the spinner would not fit behind the name. On 80 columns, 150
    // characters leave the cursor at column 70, and the break comes if 70 exceeds 82 minus
    // CG_SPINNER_WIDTH.
    if (!b->outputRedirected && b->screenColumns > 0 &&
        printed % b->screenColumns > b->screenColumns - CG_SPINNER_WIDTH + 2)
        putchar('\n');
    fflush(stdout);
    return RC_CONTINUE;
}

int cgMsgSent(int, TxnBlock *item, backStatus_t *b)
{
    enter("cgMsgSent");
    if (!b->verbose) return RC_CONTINUE;
    // The object is finished, so the next percentage must start from zero.
    b->objectBytesSent = pkMake64(0);
    objectName n(item);
    // Only the wording depends on the result here; the counters change when the item is committed
    // or fails.
    switch (item->rc) {
    case RC_OK: nlprintf(11119); break;
    case RC_OBJ_DISAPPEARED: nlprintf(11116, n.fs, n.hl, n.ll); break;
    case RC_OBJ_CHANGED: nlprintf(11117, n.fs, n.hl, n.ll); break;
    case RC_COMPRESS_GREW: nlprintf(11118, n.fs, n.hl, n.ll); break;
    default: nlprintf(11122); break;
    }
    if (item->rc != RC_OK) TRACE(TR_GENERAL, "cgMsgSent: '%s%s%s' was sent with rc %d\n", n.fs, n.hl, n.ll, item->rc);
    return RC_CONTINUE;
}

int cgMsgTimer(int, TxnBlock *item, backStatus_t *b)
{
    enter("cgMsgTimer");
    // For this code the engine passes a timing record in place of an item, so no TxnBlock field
    // may be read from it.
    const auto *t = reinterpret_cast<const sdStats_t *>(item);
    // The totals are kept before the tests for quiet or redirected output, so the final statistics
    // are complete in those modes as well.
    if (t->kind == BA_TIMER_DATA) {
        b->stats->bytes = Add64(b->stats->bytes, t->bytes);
        b->stats->transferTime += t->elapsedUsec;
        if (b->perfOn) {
            b->perf.bytesSent = Add64(b->perf.bytesSent, t->bytes);
            reportPerformanceCounterData(&b->perf);
        }
    }
    // Ticks can move the spinner, but they do not add to the byte and time totals above.
    const bool drawn = (t->kind == BA_TIMER_DATA && t->mode == 1) || t->kind == BA_TIMER_TICK;
    if (!b->verbose || b->outputRedirected || !drawn) return RC_CONTINUE;
    // An empty object has no percentage, as its size would be the divisor.
    if (b->objectSize.hi == 0 && b->objectSize.lo == 0) return RC_CONTINUE;
    // Added on each report, also while the timer is still running, so that the next frame shows
    // the true share.
    b->objectBytesSent = Add64(b->objectBytesSent, t->bytes);
    if (!vrHasTimerPopped(b->progressTimer)) return RC_CONTINUE;
    cgDrawSpinner(&b->spinner, b->objectBytesSent, b->objectSize);
    return RC_CONTINUE;
}

int cgMsgProcessed(int, TxnBlock *item, backStatus_t *b)
{
    enter("cgMsgProcessed");
    // Counted in quiet mode too; only the line after every CG_INSPECTED_STEP objects depends on
    // verbose.
    const uint32_t inspected = ++b->stats->inspected;
    if (b->verbose && inspected % CG_INSPECTED_STEP == 0) {
        char field[20];
        nlprintf(1898, countText(inspected, field));
    }
    objectName n(item);
    TRACE(TR_GENERAL, "cgMsgProcessed: '%s%s%s'\n", n.fs, n.hl, n.ll);
    return RC_CONTINUE;
}

int cgMsgCommitted(int, TxnBlock *item, backStatus_t *b)
{
    enter("cgMsgCommitted");
    const uint32_t kind = item->kind;
    // Each item adds to at most one group of counters, and a kind in none of the lists changes
    // nothing.
    if (oneOf(kind, {1, 2, 4, 6, 21, 23, 24, 29, 30, 31})) {
        countBackedUp(item, b);
    } else if (oneOf(kind, {25, 28, 32})) {
        // The local object is deleted only here, after the commit: deleting it at cgMsgSent()
        // could lose it if the transaction failed later.
        deleteArchived(item);
        countBackedUp(item, b);
    } else if (oneOf(kind, {5, 7})) {
        ++b->stats->expired;
    } else if (kind == 8) {
        ++b->stats->rebound;
    } else if (oneOf(kind, {9, 27})) {
        ++b->stats->updated;
    }
    return RC_CONTINUE;
}

int cgMsgFailed(int, TxnBlock *item, backStatus_t *b)
{
    enter("cgMsgFailed");
    objectName n(item);
    // An excluded object is no failure: no counter moves, and the operand can still succeed.
    if (item->rc == TL_RC_EXCLUDED) {
        TRACE(TR_GENERAL, "cgMsgFailed: '%s%s%s' is excluded\n", n.fs, n.hl, n.ll);
        if (b->verbose) nlprintf(1115, n.fs, n.hl, n.ll);
        return RC_CONTINUE;
    }
    // Three records of one failure: the run's total for the statistics, the count that
    // incrementOne() resets per operand, and the flag that selectiveOrArchive() reads.
    ++b->stats->failed;
    ++b->failedCount;
    if (b->successFlag) *b->successFlag = 0;
    // Printed in quiet mode as well, unlike the exclusion notice.
    nlprintf(1228, n.fs, n.hl, n.ll);
    switch (item->rc) {
    case TL_RC_NOT_OWNER: nlfprintf(stderr, 1136); break;
    case RC_OBJ_CHANGED: nlfprintf(stderr, 14037, n.fs, n.hl, n.ll); break;
    case 12: nlfprintf(stderr, 1312); break;
    default: ProcessError2(item->rc, b->sess, n.fs, n.hl, n.ll, 0, __FILE__, __LINE__); break;
    }
    // One failed object does not stop the run, so the engine is told to continue.
    return RC_CONTINUE;
}

int cgMsgWait(int, TxnBlock *item, backStatus_t *b)
{
    enter("cgMsgWait");
    // A non-zero result needs no decision, so a notice is printed and the prompt is skipped.
    if (item->rc != 0) {
        nlprintf(1114);
        return RC_CONTINUE;
    }
    objectName n(item);
    char name[1280];
    snprintf(name, sizeof name, "%s%s%s", n.fs, n.hl, n.ll);
    b->mountAnswer = ciDoMountPrompt(name, "N/A", "N/A", 0, 0);
    // The session is checked after the prompt, as it may have ended while the user was deciding.
    // Its error then outranks the user's answer.
    int rc = b->sess ? CheckSession(b->sess, 0) : 0;
    return rc != 0 ? rc : b->mountAnswer;
}

int cgMsgReopen(int code, TxnBlock *item, backStatus_t *)
{
    enter("cgMsgReopen");
    const auto *r = reinterpret_cast<const baReopenRecord_t *>(item);
    // BA_CB_REOPEN_ASK gives step 1 and the code after it step 2; BA_CB_REOPEN_REFUSED gives 3,
    // and the two codes after it 4 and 5.
    const int step = code >= BA_CB_REOPEN_REFUSED ? code - BA_CB_REOPEN_REFUSED + 3 : code - BA_CB_REOPEN_ASK + 1;
    // Unlike in most handlers, a null record is allowed here and passes a null text, which
    // cgReopenNotice() prints as empty.
    cgReopenNotice(step, r ? r->text : nullptr);
    return RC_CONTINUE;
}

int cgMsgStatus(int, TxnBlock *item, backStatus_t *b)
{
    enter("cgMsgStatus");
    // The status number stands where an item keeps its file specification.
    const uintptr_t status = reinterpret_cast<uintptr_t>(item->fileSpec);
    char field[20];
    // Both messages show the count of inspected objects so far; any other status prints nothing.
    if (status == 4) nlprintf(1445, countText(b->stats->inspected, field));
    else if (status == 5) nlprintf(1446, countText(b->stats->inspected, field));
    return RC_CONTINUE;
}
