// The statistics of a backup, archive or archive-delete run (dcgbstat.h).
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgestim.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgviews.h"
#include "client/comgui/dcgrcmap.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dpsinit.h"
#include "common/ba/pathstr.h"
#include "common/ba/txnblock.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuoptps.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fiolocal.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/ut/hooks.h"
#include "common/ut/linklist.h"
#include "common/ut/numfmt.h"
#include "common/ut/strutil.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrkrc.h"
#include <cstdio>
#include <cstring>

namespace {

// Masks of the snapshot's fields that the handlers change together.
constexpr unsigned kObjectStarts = BS_ELAPSED | BS_FILE_SPACE | BS_PATH | BS_FILE_NAME | BS_OBJECT_SIZE |
                                   BS_PERCENT_RESET;                                                     // 0x13E0
// Sent when cgMsgProcessed refreshes the names. It leaves out the size and percentage, which
// belong to an object being sent and are set by cgMsgStart.
constexpr unsigned kNamesRefreshed = BS_INSPECTED | BS_ELAPSED | BS_FILE_SPACE | BS_PATH | BS_FILE_NAME; // 0x1E1
constexpr unsigned kFinal = BS_ALL & (BS_INSPECTED | BS_ELAPSED | BS_FILE_SPACE | BS_PATH | BS_FILE_NAME | BS_BYTES |
                                      BS_RATES | BS_STATUS_TEXT); // 0x109E1
constexpr unsigned kNamesRefreshEvery = 50;
// The operation of a backup, whose event names the backed-up count with its own message.
constexpr cliFuncState_t kOperationBackup = static_cast<cliFuncState_t>(2);

// Joins the two halves so that sizes can be compared with the ordinary operators: hi 1 and lo 0
// give 4294967296.
uint64_t wide(vrUint64_t v) { return (static_cast<uint64_t>(v.hi) << 32) | v.lo; }

bool isDirectory(const Attrib &a) { return (a.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR; }

// The item kinds whose local object goes once the server committed it.
bool deletesLocalCopy(uint32_t kind) { return kind == 25 || kind == 28 || kind == 32; }
// Kind 6 also arrives here from cgMsgCommitted, which turns the kinds of deletesLocalCopy into it
// before asking.
bool countsAsBackedUp(uint32_t kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 21:
    case 23:
    case 24:
    case 29:
    case 31: return true;
    default: return false;
    }
}

} // namespace

DcgBackupStats::DcgBackupStats(DcgBaseController *o, Sess_o *s, cliFuncState_t operation, vrBool_t)
    : DcgRunStats(o, s, operation), lastRefreshCount(0), waiting(0), mountAnswer(RC_CONTINUE), lastCode(0),
      lastRecord(nullptr), lastRecordKind(0)
{
}

// The engine knows only a plain function, so the object travels as data. Without an object the
// engine is told to go on.
int DcgBackupStats::cgBackStatusCallbackInterface(int code, TxnBlock *item, void *data)
{
    auto *self = static_cast<DcgBackupStats *>(data);
    return self ? self->cgBackStatusCallbackRoutine(static_cast<unsigned short>(code), item) : RC_CONTINUE;
}

// Clears the counters, the byte totals and the wait state, so that one object can serve several
// runs. Call it before the engine's first callback of a run, or the new figures add to the old
// ones.
void DcgBackupStats::cgInitBackupStatus()
{
    TRACE(TR_ENTER, "Entering --> DcgBackupStats::cgInitBackupStatus\n");
    restart(NLMSG(15183));
    status.inspected = status.expired = status.backedUp = status.failed = 0;
    status.deleted = status.rebound = status.updated = 0;
    status.bytesTransferred = status.bytesAfterCompression = status.bytesBeforeCompression = pkMake64(0);
    status.compression = 0;
    status.objectPercent = 0;
    status.fileName[0] = 0;
    lastRefreshCount = 0;
    waiting = 0;
    mountAnswer = RC_CONTINUE;
}

int DcgBackupStats::cgBackStatusCallbackRoutine(unsigned short code, TxnBlock *item)
{
    // A media wait ends with the first event that is neither a start nor a sent notice. Those two
    // leave the flag up, which lets cgMsgStart choose the waiting text.
    if (waiting && code != BA_CB_START && code != BA_CB_SENT) {
        waiting = 0;
        textState = BST_SENDING;
        SwitchProcess(1);
    }
    lastRecord = item;
    // The first word of any record, read without assuming the alignment of an item: the engine passes
    // records of other shapes in the item's place.
    lastRecordKind = 0;
    if (item) memcpy(&lastRecordKind, static_cast<const void *>(item), sizeof lastRecordKind);
    // cgHandleSkipButton later judges by this code and the kind kept above whether data is
    // flowing, so both are set before a handler can let window events run.
    lastCode = code;
    int answer = RC_CONTINUE;
    switch (code) {
    case BA_CB_START: answer = cgMsgStart(item); break;
    case BA_CB_COMMITTED: answer = cgMsgCommitted(item); break;
    case BA_CB_FAILED: answer = cgMsgFailed(item); break;
    case BA_CB_STATS: answer = cgMsgTimer(item); break;
    case BA_CB_PROCESSED: answer = cgMsgProcessed(item); break;
    case BA_CB_MEDIA_WAIT: answer = cgMsgWait(item); break;
    case BA_CB_REOPEN_ASK:
    case BA_CB_REOPEN_WAITING:
    case BA_CB_REOPEN_REFUSED:
    case BA_CB_REOPEN_DONE:
    case BA_CB_REOPEN_GAVE_UP: answer = cgMsgReopen(code, item); break;
    case BA_CB_STATUS: answer = cgMsgStatus(item); break;
    default: break; // 0x45 (sent), 0x47 and unknown codes: go on
    }
    // Remembered for the end of the run, where cgFinalStats picks the closing text by it.
    if (answer == RC_ABORT_BY_USER) stopped = true;
    SwitchProcess(1);
    return answer;
}

// Copies the names into the snapshot's fixed buffers, bounded by their sizes, so the snapshot does
// not depend on the engine's item after the callback. A missing item, specification or part
// becomes an empty string.
void DcgBackupStats::takeNames(const TxnBlock *item)
{
    const fileSpec_t *spec = item ? item->fileSpec : nullptr;
    const char *fs = spec && spec->fs ? spec->fs : "";
    const char *hl = spec && spec->hl ? spec->hl : "";
    utCopyText({status.fileSpace, sizeof status.fileSpace}, strCheckRoot(fs, hl));
    utCopyText({status.path, sizeof status.path}, hl);
    utCopyText({status.fileName, sizeof status.fileName}, spec && spec->ll ? spec->ll : "");
}

int DcgBackupStats::cgMsgStart(TxnBlock *item)
{
    TRACE(TR_ENTER, "Entering --> DcgBackupStats::cgMsgStart\n");
    if (!item) return RC_CONTINUE;
    takeNames(item);
    status.objectSize = item->attrib.size;
    refreshClock();
    status.objectPercent = 0;
    objectBytes = pkMake64(0);
    // Only for such an object does cgMsgTimer add up objectBytes and send a percentage.
    // Directories are left out whatever size they report.
    largeObject = !isDirectory(item->attrib) && wide(status.objectSize) >= wide(largeObjectThreshold);
    // Waiting is tested first, so a start during a media wait shows the waiting text. Otherwise
    // the text goes out only when textState says another one is current; a run of starts then
    // sends just the object's fields.
    if (waiting) return sendText(BST_WAITING, NLMSG(15181), kObjectStarts);
    if (textState == BST_SENDING) return send(kObjectStarts);
    return sendText(BST_SENDING, NLMSG(15180), kObjectStarts);
}

int DcgBackupStats::sendText(int32_t state, unsigned message, unsigned mask)
{
    textState = state;
    setText(status.statusText, message);
    int answer = send(mask | BS_STATUS_TEXT);
    SwitchProcess(1);
    return answer;
}

// Counts each inspected object but refreshes the names for only some of them, to spare the window.
// The first 50 each refresh; then lastRefreshCount is 50, so 51 to 99 do not, 100 does, and 150 is
// next. In between, send is still called, with no field marked, because its answer is what goes
// back to the engine.
int DcgBackupStats::cgMsgProcessed(TxnBlock *item)
{
    ++status.inspected;
    const fileSpec_t *spec = item ? item->fileSpec : nullptr;
    if (Trace[TR_AUDIT] && spec)
        trPrintf(__FILE__, __LINE__, "Processed %s%s%s\r", spec->fs ? spec->fs : "", spec->hl ? spec->hl : "",
                 spec->ll ? spec->ll : "");
    unsigned mask = 0;
    if (status.inspected <= kNamesRefreshEvery || status.inspected >= lastRefreshCount + kNamesRefreshEvery) {
        refreshClock();
        lastRefreshCount = status.inspected;
        if (item) takeNames(item);
        mask = kNamesRefreshed;
    }
    if (textState == BST_INSPECTING) return send(mask);
    return sendText(BST_INSPECTING, NLMSG(15182), mask);
}

// Sorts a committed item by its kind into one of the counters and marks just the fields that
// changed. The kinds that remove the local copy take two steps: first the deletion, then the count
// as an archived object.
int DcgBackupStats::cgMsgCommitted(TxnBlock *item)
{
    if (!item) return RC_CONTINUE;
    const fileSpec_t *spec = item->fileSpec;
    if (Trace[TR_AUDIT] && spec)
        trPrintf(__FILE__, __LINE__, "Committed %s%s%s\r", spec->fs ? spec->fs : "", spec->hl ? spec->hl : "",
                 spec->ll ? spec->ll : "");
    unsigned mask = 0;
    uint32_t kind = item->kind;
    if (deletesLocalCopy(kind)) {
        // The server holds the object now. The local copy goes only while it is still the object that was
        // sent: one replaced or changed since (a file swapped for a link among them) stays.
        int rc = fioDeleteUnchanged(item->fileSpec, &item->attrib);
        // A deletion that fails shows its message as the last error but does not raise the failed
        // count, since the server already holds the object.
        if (rc == 0) {
            ++status.deleted;
            mask |= BS_DELETED;
        } else {
            setText(status.lastError, static_cast<unsigned>(DpsRCMap::ciMap(rc)));
            mask |= BS_LAST_ERROR;
            TRACE(TR_GENERAL, "cgMsgCommitted: the local object '%s' was kept (rc %d)\n",
                  fmGetFullName(item->fileSpec) ? fmGetFullName(item->fileSpec) : "", rc);
        }
        // Runs whether or not the local copy could be deleted, so the object and its bytes enter
        // the totals either way.
        kind = 6; // counted as archived below
    }
    if (countsAsBackedUp(kind)) {
        ++status.backedUp;
        status.bytesBeforeCompression = Add64(status.bytesBeforeCompression, item->bytesRead);
        status.bytesAfterCompression = Add64(status.bytesAfterCompression, item->bytesSent);
        mask |= BS_BACKED_UP;
        // Keeps the percentage from dividing by zero while only empty objects have been committed.
        // With 1000 bytes read and 250 sent so far, 25 percent remain and compression becomes 75.
        // It covers the whole run, not the last object.
        if (wide(status.bytesBeforeCompression) > 0) {
            status.compression = 100 - static_cast<int32_t>(
                                           Percent64(status.bytesAfterCompression, status.bytesBeforeCompression));
            mask |= BS_COMPRESSION;
        }
    } else if (kind == TXN_BACK_EXPIRE) {
        ++status.expired;
        mask |= BS_EXPIRED;
    } else if (kind == TXN_ARCH_DELETE) {
        ++status.deleted;
        mask |= BS_DELETED;
    } else if (kind == TXN_BACK_REBIND) {
        ++status.rebound;
        mask |= BS_REBOUND;
    } else if (kind == TXN_BACK_UPDATE || kind == TXN_SM_ITEM_ALT) {
        ++status.updated;
        mask |= BS_UPDATED;
    }
    // The inspected count is always marked here, because cgMsgProcessed raises it without marking
    // it between two name refreshes.
    return send(mask | BS_INSPECTED);
}

// Records a failed object in the list, the snapshot and the log. An excluded object comes the same
// way but is no failure: it is neither counted nor listed, and its message, though stored and
// logged, is not marked as a new last error.
int DcgBackupStats::cgMsgFailed(TxnBlock *item)
{
    if (!item) return RC_CONTINUE;
    const fileSpec_t *spec = item->fileSpec;
    const char *fs = spec && spec->fs ? spec->fs : "";
    const char *hl = spec && spec->hl ? spec->hl : "";
    const char *ll = spec && spec->ll ? spec->ll : "";
    if (Trace[TR_AUDIT]) trPrintf(__FILE__, __LINE__, "Failed %s%s%s\r", fs, hl, ll);
    // Message logging is off while the text is looked up and the failure listed. Each way out
    // below must switch it on again, the early return included, and it has to be on before cgLog.
    SetMsgLoggingMode(0);
    const unsigned message = static_cast<unsigned>(DpsRCMap::ciMap(item->rc));
    unsigned mask = 0;
    if (item->rc == TL_RC_EXCLUDED) {
        if (Trace[TR_GENERAL] || Trace[TR_AUDIT])
            trPrintf(__FILE__, __LINE__, "Object '%s%s%s' was excluded from backup.\r", fs, hl, ll);
    } else {
        ++status.failed;
        bool listed = false;
        listFailure(message, spec ? fmGetFullName(const_cast<fileSpec_t *>(spec)) : nullptr, &listed);
        // A failure that cannot be listed ends with an out-of-memory answer instead of leaving the
        // list short without notice. The failed count has already been raised by then.
        if (!listed) {
            SetMsgLoggingMode(1);
            return RC_NO_MEMORY;
        }
        mask = BS_FAILED | BS_LAST_ERROR;
    }
    setText(status.lastError, message);
    TRACE(TR_ERROR, "cgMsgFailed: lastErrMsg = %s, messageID = %d\n", status.lastError, static_cast<int>(message));
    SetMsgLoggingMode(1);
    DcgRCLog::cgLog(message, session, item->rc, fs, hl, ll, bFalse);
    return send(mask | BS_INSPECTED);
}

// Handles the engine's timer records, which arrive through the item pointer but are sdStats_t; no
// field of TxnBlock may be read here. Data records feed the run's totals, and for a large object
// data of mode 1 and ticks also feed its percentage.
int DcgBackupStats::cgMsgTimer(TxnBlock *item)
{
    const auto *t = reinterpret_cast<const sdStats_t *>(item);
    if (!t) return RC_CONTINUE;
    unsigned mask = 0;
    if (!waiting) {
        refreshClock();
        mask |= BS_ELAPSED;
    }
    if (t->kind == BA_TIMER_DATA) {
        status.bytesTransferred = Add64(status.bytesTransferred, t->bytes);
        status.transferTime += t->elapsedUsec;
        if (!waiting) mask |= BS_BYTES | BS_RATES;
    }
    if (largeObject && ((t->kind == BA_TIMER_DATA && t->mode == 1) || t->kind == BA_TIMER_TICK)) {
        objectBytes = Add64(objectBytes, t->bytes);
        // The zero test matters when the large-object threshold is itself zero, for then an empty
        // object counts as large. With 50 of 200 bytes done the result is 25.
        status.objectPercent = wide(status.objectSize) == 0 ? 0 : Percent64(objectBytes, status.objectSize);
        mask |= BS_PERCENT;
    }
    int answer = send(mask);
    // Asked after the send, and a confirmed skip then replaces the answer that send gave.
    return takeSkip() ? BA_ANSWER_SKIP : answer;
}

int DcgBackupStats::cgMsgWait(TxnBlock *item)
{
    const fileSpec_t *spec = item ? item->fileSpec : nullptr;
    if (Trace[TR_AUDIT] && spec)
        trPrintf(__FILE__, __LINE__, "Wait for Tape ==> %s%s%s\n", spec->fs ? spec->fs : "", spec->hl ? spec->hl : "",
                 spec->ll ? spec->ll : "");
    // An item with rc 0 asks for a volume, and the user's reply is the answer to the engine. Any
    // other call only announces a wait. Without an installed prompt the reply is BA_MEDIA_WAIT.
    if (item && item->rc == 0) {
        const char *full = spec ? fmGetFullName(const_cast<fileSpec_t *>(spec)) : nullptr;
        char volume[NL_MSG_MAX];
        setText(volume, NLMSG(15662));
        MotifComponent *supervisor = activity ? activity->cgGetWindowAsSupervisor() : nullptr;
        MotifComponent *ownerWindow = activity ? activity->cgGetWindowAsOwner() : nullptr;
        mountAnswer = dcgViews.doMountPrompt ? dcgViews.doMountPrompt(full ? full : "", volume, volume, bFalse, bFalse,
                                                                      supervisor, ownerWindow)
                                             : BA_MEDIA_WAIT;
        return mountAnswer;
    }
    // Read by the next start, which then shows the waiting text.
    waiting = 1;
    return RC_CONTINUE;
}

int DcgBackupStats::cgMsgReopen(unsigned short code, TxnBlock *item)
{
    // Changing the state makes the next start or processed event send its own text again, since
    // neither finds its state current.
    textState = BST_REOPENING;
    // Only the waiting code brings a baReopenRecord_t, so the pointer is read as one for that code
    // alone; the other steps go on without text. Giving up has no step number of its own and
    // passes -1.
    const auto *r = code == BA_CB_REOPEN_WAITING ? reinterpret_cast<const baReopenRecord_t *>(item) : nullptr;
    int step = -1;
    switch (code) {
    case BA_CB_REOPEN_ASK: step = 0; break;
    case BA_CB_REOPEN_WAITING: step = 1; break;
    case BA_CB_REOPEN_REFUSED: step = 2; break;
    case BA_CB_REOPEN_DONE: step = 3; break;
    default: break;
    }
    return reopenStep(step, r ? r->text : nullptr);
}

int DcgBackupStats::cgMsgStatus(TxnBlock *item)
{
    // Set even when the word is not one of the two known below, so that the next start or
    // processed event sends its text afresh.
    textState = BST_NONE;
    // The status word stands where an item keeps its file specification.
    const uintptr_t word = item ? reinterpret_cast<uintptr_t>(item->fileSpec) : 0;
    unsigned message = word == 4 ? NLMSG(5167) : word == 5 ? NLMSG(5168) : 0;
    if (message == 0) return RC_CONTINUE;
    setText(status.statusText, message);
    send(BS_STATUS_TEXT);
    SwitchProcess(1);
    return RC_CONTINUE;
}

int DcgBackupStats::cgHandleSkipButton(char *name, vrBool_t)
{
    // The record itself is the engine's and may be gone: its kind was kept when it came.
    if (lastCode != BA_CB_STATS || lastRecordKind != BA_TIMER_DATA) return 0;
    // A confirmed skip does not reach the engine from here. It is picked up by takeSkip when the
    // next timer record is answered.
    return askSkip(NLMSG(15192), name, BA_ANSWER_SKIP);
}

void DcgBackupStats::logFinal(uint8_t flags)
{
    // The table below keeps pointers into these buffers until logFigures has run, so each count
    // needs a buffer of its own; a shared one would print the last count everywhere.
    char a[35], b[35], c[35], d[35], e[35], f[35], rate1[64], rate2[64], rate3[64], bytes[64], clock[16], ratio[16];
    numFormatUint64ToMegKB(status.bytesTransferred, bytes, 0);
    // The repository's line 14963 names the data transfer time in seconds.
    snprintf(rate1, sizeof rate1, "%.2f", status.transferTime / 1000000.0);
    // The first rate divides by the time spent transferring, the second by the elapsed time of the
    // whole run, so pauses lower only the second.
    numCalcXferRate(status.bytesTransferred, status.transferTime, rate2);
    numCalcXferRate(status.bytesTransferred, status.elapsed, rate3);
    snprintf(ratio, sizeof ratio, "%d", static_cast<int>(status.compression));
    numFormatNfTimeToString(&status.elapsedClock, clock);
    const Figure figures[] = {
        {14952, countText(status.inspected, a)},
        {static_cast<uint16_t>(status.operation == kOperationBackup ? 14954 : 14953), countText(status.backedUp, b)},
        {14958, countText(status.updated, c)},
        {14960, countText(status.rebound, d)},
        {14957, countText(status.deleted, e)},
        {14959, countText(status.failed, f)},
        {14961, bytes},
        {14963, rate1},
        {14966, rate2},
        {14967, rate3},
        {14968, ratio},
        {14964, clock},
    };
    logFigures(flags, figures);
    if (!Trace[TR_STATS]) return;
    char plain[32];
    snprintf(plain, sizeof plain, "%llu", static_cast<unsigned long long>(wide(status.bytesTransferred)));
    trNlsPrintf(__FILE__, __LINE__, 14961, plain);
    // Guards the division: a run that backed up nothing has no average size. The average uses the
    // bytes before compression.
    if (status.backedUp > 0) {
        char average[64];
        vrUint64_t rest;
        numFormatUint64ToMegKB(Div64(status.bytesBeforeCompression, pkMake64(status.backedUp), &rest), average, 0);
        trNlsPrintf(__FILE__, __LINE__, 14962, average);
    }
}

// Closes the run in a fixed order. The clock is refreshed first because the estimate and the rates
// in logFinal use the elapsed time, and the session is flushed last, after the figures were
// logged. A run that inspected nothing logs none, and without a connection there is no flush.
void DcgBackupStats::cgFinalStats()
{
    refreshClock();
    DcgEstimation::cgStoreTransferRate(status);
    setText(status.statusText, stopped ? NLMSG(15186) : NLMSG(15185));
    send(kFinal);
    const bool connected = session && IsConnected(session);
    if (status.inspected > 0) logFinal(connected ? 8 : 0);
    if (connected) session->sessFlushVerb(session);
}
