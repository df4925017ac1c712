// The statistics of a restore or retrieve run (dcgrstat.h).
#include "client/comgui/dcgrstat.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgestim.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgviews.h"
#include "client/comgui/dcgrcmap.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dpsinit.h"
#include "common/ba/barc.h"
#include "common/ba/pathstr.h"
#include "common/ba/restobj.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuoptps.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fs/corrtab.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/linklist.h"
#include "common/ut/numfmt.h"
#include "common/ut/strutil.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrkrc.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Receives the engine's callbacks during a restore or retrieve and turns them into counters,
// progress updates, prompts and log entries. The engine enters through the static callback, which
// finds the object in its user argument; the routine behind it sorts by code and returns the reply
// that steers the engine. Changes are written to the shared status first and then announced
// through send with a mask of the changed fields. cgInitRestoreStatus must precede a run and
// cgFinalStats follow it, since the latter reads the clock, the counters and the time spent in
// callbacks.
constexpr unsigned kObjectStarts = RS_ELAPSED | RS_FILE_SPACE | RS_PATH | RS_NAME | RS_OBJECT_SIZE |
                                   RS_PERCENT_RESET;                                                        // 0x13E0
constexpr unsigned kFailureMask = RS_PROCESSED | RS_LAST_ERROR | RS_FAILED;                                 // 0x000B
constexpr unsigned kFinal = RS_PROCESSED | RS_ELAPSED | RS_FILE_SPACE | RS_PATH | RS_NAME | RS_STATUS_TEXT; // 0x41E1
constexpr uint8_t kEventFlags = 0x1C;
constexpr cliFuncState_t kRetrieve = cliFuncRetrieve;

// Joins the two halves for comparisons: hi 1 and lo 0 give 4294967296.
uint64_t wide(vrUint64_t v) { return (static_cast<uint64_t>(v.hi) << 32) | v.lo; }

// Keeps null pointers away from std::string, whose constructor must not be given one.
const char *nz(const char *s) { return s ? s : ""; }

// The object's names as the snapshot and the events show them.
struct Names {
    std::string fs, path, name;
    explicit Names(const rCallBackData *d)
        : fs(d ? strCheckRoot(nz(d->targetFs), nz(d->targetPath)) : ""), path(d ? nz(d->targetPath) : ""),
          name(d ? nz(d->targetName) : "")
    {
    }
    std::string joined() const { return fs + path + name; }
};

void audit(const char *format, const rCallBackData *d)
{
    // Tested before the names are built, so a run without the audit trace does not pay for the
    // string work on each object.
    if (!Trace[TR_AUDIT]) return;
    Names n(d);
    trPrintf(__FILE__, __LINE__, format, n.fs.c_str(), n.path.c_str(), n.name.c_str());
}

void enter(const char *handler) { TRACE(TR_ENTER, "Entering --> DcgRestoreStats::%s\n", handler); }

} // namespace

DcgRestoreStats::DcgRestoreStats(DcgBaseController *o, Sess_o *s, cliFuncState_t kind, vrBool_t, corrSTable_t *table)
    : DcgRunStats(o, s, kind), fsTable(table), callbackTime(0), waitFlag(bFalse), lastCode(0), diskFullReported(bFalse),
      existsSeen(bFalse)
{
    // The status fields get their first values here, so the object can be used as a callback
    // target at once. The table may be null; existsPrompt checks for that.
    cgInitRestoreStatus(0);
}

// A new run starts without failures: a list of an earlier run is dropped with its pool.
void DcgRestoreStats::cgInitRestoreStatus(int message)
{
    restart(message);
    status.processed = status.restored = status.failed = 0;
    status.bytes = pkMake64(0);
    status.percent = 0;
    status.name[0] = 0;
    // Counted per run, because cgFinalStats subtracts it from this run's elapsed time.
    callbackTime = 0;
    waitFlag = bFalse;
    diskFullReported = bFalse;
}

// Copies the names into the fixed fields of the status, with each field's size passed along as the
// limit.
void DcgRestoreStats::takeNames(const rCallBackData *data)
{
    Names n(data);
    utCopyText({status.fileSpace, sizeof status.fileSpace}, n.fs.c_str());
    utCopyText({status.path, sizeof status.path}, n.path.c_str());
    utCopyText({status.name, sizeof status.name}, n.name.c_str());
}

int DcgRestoreStats::cgRestStatusCallbackInterface(int code, rCallBackData *data, void *user, int rc, vrUint64_t bytes,
                                                   double microseconds, int kind)
{
    auto *self = static_cast<DcgRestoreStats *>(user);
    // Without an object the engine is simply told to go on.
    return self ? self->cgRestStatusCallbackRoutine(code, data, rc, bytes, microseconds, kind) : RC_CONTINUE;
}

// Adds the object with its mapped message to the list of failures and shows the entry's reason as
// the last error. It returns 0, leaving the last error untouched, when no entry could be made.
int DcgRestoreStats::cgAddToFailedList(rCallBackData *data, int rc)
{
    FailedObjInfo *info = listFailure(static_cast<unsigned>(DpsRCMap::ciMap(rc)), Names(data).joined().c_str());
    if (!info) return 0;
    utCopyText({status.lastError, sizeof status.lastError}, info->reason);
    return 1;
}

// Common path for objects that fail: count, list, log, announce. The codes rc and listed can
// differ; a read-only file, for instance, is listed under 106 whatever rc says. With processed
// false the object adds to the failures but not to the processed count.
int DcgRestoreStats::failure(rCallBackData *data, int rc, int listed, uint16_t event, bool processed, unsigned mask)
{
    ++status.failed;
    if (processed) ++status.processed;
    SetMsgLoggingMode(0);
    // Set before the list entry is made, so this text remains only if cgAddToFailedList fails;
    // otherwise the reason of the listed code replaces it.
    setText(status.lastError, static_cast<unsigned>(DpsRCMap::ciMap(rc)));
    cgAddToFailedList(data, listed);
    // Message logging is off just for the texts above and must be switched on again before the
    // event is logged.
    SetMsgLoggingMode(1);
    Names n(data);
    cuLogEvent(kEventFlags, data ? data->sess : session, event, n.fs.c_str(), n.path.c_str(), n.name.c_str());
    return send(mask);
}

// Dispatches one callback and returns the engine's next step, RC_CONTINUE unless a case decides
// otherwise. It also measures its own duration and remembers a user stop.
int DcgRestoreStats::cgRestStatusCallbackRoutine(int code, rCallBackData *data, int rc, vrUint64_t bytes,
                                                 double microseconds, int kind)
{
    int reply = RC_CONTINUE;
    // Ends a media wait at the first callback that is not the start of an object. A wait followed
    // by RC_CB_RESTORING shows text 15181 and keeps the flag; the wakeup after it comes through
    // here and switches to 15180.
    if (waitFlag == bTrue && code != RC_CB_RESTORING) {
        waitFlag = bFalse;
        textState = RST_RESTORING;
        setText(status.statusText, NLMSG(15180));
        send(RS_STATUS_TEXT);
        SwitchProcess(1);
    }
    // Stored before the case runs, so that cgHandleSkipButton can see which callback is in
    // progress.
    lastCode = code;
    struct timeval begin, end;
    GetTod(&begin);
    switch (code) {
    case RC_CB_START:
        enter("cgMsgStart");
        existsSeen = bFalse;
        setText(status.statusText, NLMSG(15183));
        send(RS_STATUS_TEXT);
        break;
    case RC_CB_RESTORING: {
        enter("cgMsgRestoring");
        takeNames(data);
        status.objectSize = data && data->attr ? data->attr->size : pkMake64(0);
        refreshClock();
        status.percent = 0;
        objectBytes = pkMake64(0);
        // An object without attributes has size 0. Progress in percent is kept only for objects at
        // or above the threshold.
        largeObject = wide(status.objectSize) >= wide(largeObjectThreshold);
        unsigned mask = kObjectStarts;
        if (waitFlag == bTrue) {
            textState = RST_AFTER_WAIT;
            setText(status.statusText, NLMSG(15181));
            // The text bit is added only when the text changes, so a row of small objects does not
            // resend the same line.
            mask |= RS_STATUS_TEXT;
        } else if (textState != RST_RESTORING) {
            textState = RST_RESTORING;
            setText(status.statusText, NLMSG(15180));
            mask |= RS_STATUS_TEXT;
        }
        reply = send(mask);
        break;
    }
    case RC_CB_RESTORED:
        enter("cgMsgRestored");
        ++status.restored;
        ++status.processed;
        audit("Restored ==> %s%s%s\n", data);
        reply = send(RS_PROCESSED | RS_RESTORED);
        break;
    case RC_CB_FAILED:
        enter("cgMsgFailed");
        // A skipped object is not a failure: it gets no list entry or log line but still counts as
        // processed below.
        if (rc != RC_SKIPPED) {
            audit("Failed ==> %s%s%s\n", data);
            ++status.failed;
            SetMsgLoggingMode(0);
            cgAddToFailedList(data, rc);
            const unsigned message = static_cast<unsigned>(DpsRCMap::ciMap(rc));
            // The order is the reverse of that in failure: the list entry is made first, so the
            // message for rc is what stays as the last error.
            setText(status.lastError, message);
            SetMsgLoggingMode(1);
            TRACE(TR_ERROR, "cgMsgFailed: lastErrMsg = %s, messageID = %d\n", status.lastError,
                  static_cast<int>(message));
            Names n(data);
            DcgRCLog::cgLog(message, session, rc, n.fs.c_str(), n.path.c_str(), n.name.c_str(), bTrue);
        }
        ++status.processed;
        reply = send(kFailureMask);
        break;
    case RC_CB_EXISTS: reply = cgMsgFileExists(data); break;
    case RC_CB_DISKFULL:
        enter("cgMsgDiskFull");
        reply = RC_DISK_FULL;
        // Only the first full disk of a run is counted and listed. Later ones return RC_DISK_FULL
        // straight away, which keeps the failure list from repeating it.
        if (diskFullReported == bFalse) {
            diskFullReported = bTrue;
            audit("Disk Full ==> %s%s%s\n", data);
            if (failure(data, rc, RC_DISK_FULL, 14009, true, kFailureMask) == RC_ABORT_BY_USER)
                reply = RC_ABORT_BY_USER;
        }
        break;
    case RC_CB_ACCESS: reply = cgMsgAccessDenied(data, rc); break;
    case RC_CB_MEDIAWAIT: reply = cgMsgWait(data); break;
    case RC_CB_FINISHED: enter("cgMsgFinished"); break;
    case RC_CB_WAKEUP: reply = cgMsgWakeup(bytes, microseconds, kind); break;
    case RC_CB_UNAVAILABLE:
        enter("cgMsgDataUnavailable");
        audit("Data Unavailable ==> %s%s%s\n", data);
        failure(data, rc, 14, 14035, false, RS_LAST_ERROR | RS_FAILED);
        break;
    case RC_CB_READONLY:
        enter("cgMsgFileReadonly");
        audit("File Read Only ==> %s%s%s\n", data);
        // The engine is told to skip the read-only file, unless the user stopped the run while the
        // failure was being announced.
        reply = failure(data, rc, 106, 14007, true, kFailureMask) == RC_ABORT_BY_USER ? RC_ABORT_BY_USER : RC_ANS_SKIP;
        break;
    case RC_CB_DIRRESTORED:
        enter("cgMsgDirRest");
        audit("Directory Restored (?] ==> %s%s%s\n", data);
        break;
    case RC_CB_TOOLARGE:
        enter("cgMsgSizeExceeded");
        audit("Size Exceeded ==> %s%s%s\n", data);
        reply = failure(data, rc, 166, 14025, true, kFailureMask);
        break;
    case RC_CB_WAITINGMEDIA:
        enter("cgMsgWaitMsg");
        waitFlag = bTrue;
        break;
    case RC_CB_WAITINGFILES:
        enter("cgMsgWaitForFiles");
        textState = RST_WAITING_FILES;
        setText(status.statusText, NLMSG(15184));
        SwitchProcess(1);
        TRACE(TR_GENERAL, "Waiting for restore files from the server...\n");
        reply = send(RS_STATUS_TEXT);
        break;
    case RC_CB_NORESTART:
        enter("cgMsgRestartNotPossible");
        // Answer 1 starts over without the restart; any other answer ends the run.
        reply = dcgBoxMsg(MSGBOX_QUESTION, NLMSG(5145)) == 1 ? RC_ANS_RETRY : RC_ABORT_BY_USER;
        break;
    default:
        if (code >= RC_CB_REOPEN_FIRST && code <= RC_CB_REOPEN_LAST) reply = cgMsgReopen(code, data);
        break;
    }
    GetTod(&end);
    // Covers the whole case, including the time a prompt stayed open, so cgFinalStats can take it
    // out of the estimate.
    callbackTime += SubTod(&end, &begin);
    // Stays set for the rest of the run and selects the closing text in cgFinalStats, even if
    // later callbacks reply differently.
    if (reply == RC_ABORT_BY_USER) stopped = true;
    SwitchProcess(0);
    return reply;
}

// Shows the local and the server copy side by side and returns the user's answer. Variant 0 comes
// from an existing file, variant 1 from a denied access.
int DcgRestoreStats::existsPrompt(rCallBackData *data, int variant)
{
    Names n(data);
    // The first character is dropped, so a name such as /a.txt appears as a.txt.
    std::string name = n.name.empty() ? "" : n.name.substr(1);
    std::string localPath = (n.path.empty() ? nz(data ? data->targetFs : nullptr) : n.fs) + n.path;
    char localSize[64], localDate[64], serverSize[64], serverDate[64];
    // Both local fields start with the same substitute text, which stays if the file's attributes
    // cannot be read.
    setText(localSize, NLMSG(15662));
    utCopyText({localDate, sizeof localDate}, localSize);
    fileSpec_t *own = nullptr;
    fileSpec_t *target = data ? data->target : nullptr;
    // The variable own marks a spec made here. The engine's own target is used when present and
    // must not be deleted below.
    if (!target && data) target = own = fmNewFileSpec(nz(data->targetFs), nz(data->targetPath), nz(data->targetName));
    Attrib local{};
    if (target && fioGetAttrib(target, &local, 0) == 0) {
        nfDate d{};
        numFormatUint64ToMegKB(local.size, localSize, 8);
        fioAttrToNfdate(&local, &d, 1);
        dateNfDateToString(&d, localDate);
    }
    if (own) fmDeleteFileSpec(own);
    std::string serverPath = data ? nz(data->srvPath) : "";
    // The server path is prefixed with its file space name when the table knows the identifier;
    // otherwise the path is shown alone.
    if (fsTable && data) {
        _CorrServerInfo *entry = fsTable->ctFindItem(fsTable, data->fsID, nullptr);
        if (entry) serverPath = nz(fsTable->ctGetFilespaceName(fsTable, entry)) + serverPath;
    }
    serverSize[0] = serverDate[0] = 0;
    if (data && data->attr) {
        nfDate d{};
        numFormatUint64ToMegKB(data->attr->size, serverSize, 8);
        fioAttrToNfdate(data->attr, &d, 1);
        dateNfDateToString(&d, serverDate);
    }
    MotifComponent *supervisor = activity ? activity->cgGetWindowAsSupervisor() : nullptr;
    MotifComponent *ownerWindow = activity ? activity->cgGetWindowAsOwner() : nullptr;
    int reply = RC_ANS_SKIP;
    if (dcgViews.doFileExists)
        reply = dcgViews.doFileExists(name.c_str(), localPath.c_str(), localDate, localSize, serverPath.c_str(),
                                      serverDate, serverSize, variant, supervisor, ownerWindow);
    SwitchProcess(1);
    return reply;
}

// Answers from the replace mode where it can: the two replacing modes say replace, the prompt mode
// asks the user, and other modes skip.
int DcgRestoreStats::cgMsgFileExists(rCallBackData *data)
{
    enter("cgMsgFileExists");
    existsSeen = bTrue;
    const uint8_t mode = data ? data->replaceMode : 0;
    int reply = RC_ANS_SKIP;
    if (mode == RM_REPLACE_ALL || mode == RM_REPLACE_FORCE) reply = RC_ANS_REPLACE;
    else if (mode == RM_REPLACE_PROMPT) reply = existsPrompt(data, 0);
    // An object that is kept is finished here and counts as processed. A replaced one is left to
    // the callback that reports its outcome.
    if (reply != RC_ANS_REPLACE && reply != RC_ANS_ALL) {
        ++status.processed;
        if (send(RS_PROCESSED) == RC_ABORT_BY_USER) reply = RC_ABORT_BY_USER;
    }
    return reply;
}

// Asks only when the record exists and prompts are not suppressed; otherwise the object is skipped
// as an error. The dialog's answers are translated, because replacing here means trying the access
// again.
int DcgRestoreStats::cgMsgAccessDenied(rCallBackData *data, int rc)
{
    enter("cgMsgAccessDenied");
    int reply = RC_ANS_RETRY;
    if (data && data->skipAccessPrompts == 0) {
        reply = existsPrompt(data, 1);
        if (reply == RC_ANS_REPLACE) reply = RC_ANS_RETRY;
        else if (reply == RC_ANS_SKIP) reply = RC_ANS_SKIP_ERROR;
    } else {
        reply = RC_ANS_SKIP_ERROR;
    }
    // A retry is not yet a failure, so nothing is counted or listed until the user gives up on the
    // object.
    if (reply != RC_ANS_RETRY && reply != RC_ANS_ALL) {
        ++status.failed;
        ++status.processed;
        SetMsgLoggingMode(0);
        setText(status.lastError, static_cast<unsigned>(DpsRCMap::ciMap(rc)));
        cgAddToFailedList(data, 106);
        SetMsgLoggingMode(1);
        Names n(data);
        cuLogEvent(kEventFlags, data ? data->sess : session, 14007, n.fs.c_str(), n.path.c_str(), n.name.c_str());
    }
    if (send(kFailureMask) == RC_ABORT_BY_USER) reply = RC_ABORT_BY_USER;
    return reply;
}

int DcgRestoreStats::cgMsgWait(rCallBackData *data)
{
    enter("cgMsgWait");
    audit("Wait for Tape ==> %s%s%s\n", data);
    std::string object = Names(data).joined();
    MotifComponent *supervisor = activity ? activity->cgGetWindowAsSupervisor() : nullptr;
    MotifComponent *ownerWindow = activity ? activity->cgGetWindowAsOwner() : nullptr;
    // Without a mount dialog the reply is to wait for the media.
    if (!dcgViews.doMountPrompt) return RM_MEDIA_WAIT;
    return dcgViews.doMountPrompt(object.c_str(), data ? nz(data->volume[0]) : "", data ? nz(data->volume[1]) : "",
                                  bTrue, data && data->volumeSkipOffered ? bTrue : bFalse, supervisor, ownerWindow);
}

// Plain data counts both as transferred and as object progress. Compressed data adds to the
// transfer alone, expanded data to the progress alone. If a large object of size 100 arrives as 40
// compressed, the bytes grow by 40 while the 100 expanded bring the progress to 100 percent.
int DcgRestoreStats::cgMsgWakeup(vrUint64_t bytes, double microseconds, int kind)
{
    refreshClock();
    unsigned mask = RS_ELAPSED;
    if (kind == RC_DATA_PLAIN || kind == RC_DATA_COMPRESSED) {
        status.bytes = Add64(status.bytes, bytes);
        status.transferTime += microseconds;
        mask |= RS_BYTES | RS_RATES;
    }
    if ((kind == RC_DATA_PLAIN || kind == RC_DATA_EXPANDED) && largeObject) {
        objectBytes = Add64(objectBytes, bytes);
        // A size of 0 gives 0 percent and avoids the division.
        status.percent = wide(status.objectSize) == 0 ? 0
                                                      : static_cast<int32_t>(Percent64(objectBytes, status.objectSize));
        mask |= RS_PERCENT;
    }
    int reply = send(mask);
    // A pending skip takes precedence over the reply of the update, so the engine leaves the
    // current object.
    return takeSkip() ? RC_SKIPPED : reply;
}

int DcgRestoreStats::cgMsgReopen(int code, rCallBackData *data)
{
    enter("cgMsgReopen");
    textState = RST_REOPENING;
    // The step counts from 0 at RC_CB_REOPEN_FIRST.
    return reopenStep(code - RC_CB_REOPEN_FIRST, data ? data->reopenText : nullptr);
}

int DcgRestoreStats::cgHandleSkipButton(char *name, vrBool_t prompt)
{
    // Skipping makes sense only while data is arriving, so a press after any other callback is
    // ignored.
    if (lastCode != RC_CB_WAKEUP) return 0;
    // Without a prompt the message is 15198; with one it depends on whether an existing file was
    // met since the start callback.
    unsigned message = prompt != bTrue ? NLMSG(15198) : existsSeen == bTrue ? NLMSG(15193) : NLMSG(15192);
    return askSkip(message, name, RC_SKIPPED);
}

// Closes the run: stores the transfer rate, sends the last update and logs the figures.
void DcgRestoreStats::cgFinalStats()
{
    refreshClock();
    // The estimate learns from the time the engine took, without the time the user spent in the prompts.
    status.elapsed -= callbackTime;
    DcgEstimation::cgStoreTransferRate(status);
    // The full time is put back for display and the aggregate rate. With 100 elapsed and 30 spent
    // in callbacks, the estimate sees 70 and the figures use 100.
    status.elapsed = SubTod(&now, &startTime);
    setText(status.statusText, stopped ? NLMSG(15186) : NLMSG(15185));
    send(kFinal);
    // A run that neither restored nor failed anything updates the window but logs no figures.
    if (status.restored == 0 && status.failed == 0) return;
    const bool connected = session && IsConnected(session);
    // Without a connection the figures are still worked out when the statistics trace is on.
    if (!connected && !Trace[TR_STATS]) return;
    if (connected) session->sessFlushEvent(session);
    char restored[35], failed[35], bytes[64], transfer[64], network[64], aggregate[64], clock[16];
    numFormatUint64ToMegKB(status.bytes, bytes, 8);
    // The repository's line 14963 names the data transfer time in seconds.
    snprintf(transfer, sizeof transfer, "%.2f", status.transferTime / 1000000.0);
    // Both rates use the same byte count; the first divides by the time spent transferring, the
    // second by the whole elapsed time, prompts included.
    numCalcXferRate(status.bytes, status.transferTime, network);
    numCalcXferRate(status.bytes, status.elapsed, aggregate);
    numFormatNfTimeToString(&status.elapsedTime, clock);
    // Pairs each message number with its text. The texts point into the local buffers above, so
    // they must be logged before this function returns. Leading blanks of the byte count are
    // stepped over.
    const Figure figures[] = {
        {static_cast<uint16_t>(status.operation == kRetrieve ? 14956 : 14955), countText(status.restored, restored)},
        {14959, countText(status.failed, failed)},
        {14961, bytes + strspn(bytes, " ")},
        {14963, transfer},
        {14966, network},
        {14967, aggregate},
        {14964, clock},
    };
    logFigures(connected ? 8 : 0, figures);
    if (connected) session->sessFlushVerb(session);
}
