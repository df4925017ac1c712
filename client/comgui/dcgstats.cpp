// What the statistics of both families of runs share (dcgstats.h), made for the two snapshots.
#include "client/comgui/dcgstats.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgopui.h"
#include "client/unx/dguiutil.h"
#include "common/com/sessobj.h"
#include "common/cu/cuoptps.h"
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

template <typename Snapshot>
DcgRunStats<Snapshot>::DcgRunStats(DcgBaseController *o, Sess_o *s, cliFuncState_t operation)
    : status{}, owner(o), activity(nullptr), failedView(nullptr), session(s),
      largeObjectThreshold(pkMake64(DCG_LARGE_OBJECT)), startTime{}, now{}, objectBytes{0, 0}, textState(0),
      largeObject(true), stopped(false), skipRequested(false)
{
    status.operation = operation;
    status.failedList = nullptr;
    // The snapshot starts out zeroed, but -1 is the mark for no pool; a 0 left here would be
    // destroyed as if it were one.
    status.failedPool = -1;
}

template <typename Snapshot> DcgRunStats<Snapshot>::~DcgRunStats()
{
    // The session must not call back into an activity controller that may go with this run.
    if (activity && session) session->sessSetFeedBackRtn(session, nullptr, nullptr);
    if (status.failedList) delete_LinkedList(status.failedList);
    // The failure records and their texts all live in this pool and go with it in one step; none
    // is freed by itself.
    if (status.failedPool != -1) mpDestroy(status.failedPool);
}

template <typename Snapshot> void DcgRunStats<Snapshot>::messageText(char *out, size_t size, unsigned message)
{
    char text[NL_MSG_MAX];
    if (nlsprintf(text, message, "", "", "", "") == 0) text[0] = 0;
    utCopyText({out, size}, text);
}

// out must hold at least 35 bytes. The result points into out, past leading blanks ("  42" gives
// "42"), so it is valid only as long as that buffer and must not be freed.
template <typename Snapshot> const char *DcgRunStats<Snapshot>::countText(uint32_t value, char *out)
{
    numFormatUint32ToString(value, out, 35, 0);
    return out + strspn(out, " ");
}

// Only an abort by the user gets through; every other answer, and having no activity controller at
// all, becomes RC_CONTINUE.
template <typename Snapshot> int DcgRunStats<Snapshot>::send(unsigned int mask)
{
    int answer = activity ? activity->cgUpdateStatus(status, mask) : 0;
    return answer == RC_ABORT_BY_USER ? RC_ABORT_BY_USER : RC_CONTINUE;
}

template <typename Snapshot> void DcgRunStats<Snapshot>::refreshClock()
{
    // The clock is reached through a member pointer because the two snapshots name it differently,
    // elapsedClock and elapsedTime. Both figures are worked out from the same pair of times.
    numCalcElapsedTime(&(status.*Fields::clock), &now, &startTime);
    status.elapsed = SubTod(&now, &startTime);
}

template <typename Snapshot> void DcgRunStats<Snapshot>::restart(int message)
{
    memset(&(status.*Fields::clock), 0, sizeof(nfDate));
    status.elapsed = status.transferTime = 0;
    status.objectSize = pkMake64(0);
    status.fileSpace[0] = status.path[0] = status.lastError[0] = status.statusText[0] = 0;
    // With a message of 0 or less the status text stays empty.
    if (message > 0) setText(status.statusText, static_cast<unsigned>(message));
    objectBytes = pkMake64(0);
    largeObject = true;
    textState = 0;
    stopped = skipRequested = false;
    if (status.failedList) delete_LinkedList(status.failedList);
    if (status.failedPool != -1) mpDestroy(status.failedPool);
    // The list and pool are forgotten once freed, or the destructor would free them again;
    // listFailure makes new ones at the next failure.
    status.failedList = nullptr;
    status.failedPool = -1;
    GetTod(&startTime);
    // Equal times make the new run start at zero elapsed time.
    now = startTime;
}

template <typename Snapshot> void DcgRunStats<Snapshot>::cgSetActivityView(DcgActivityController *a)
{
    activity = a;
    if (session) session->sessSetFeedBackRtn(session, DcgActivityController::cgSessionFeedBack, a);
    // The controller learns the kind of operation before the whole snapshot is sent to it.
    if (activity) activity->cgAdjustNLS(status.operation);
    cgRedisplayStats();
}

template <typename Snapshot> void DcgRunStats<Snapshot>::cgRedisplayStats()
{
    send(Fields::all);
    SwitchProcess(1);
}

template <typename Snapshot> void DcgRunStats<Snapshot>::cgDestroyActivityView()
{
    // The session is cut off from the controller first, so that it cannot report progress to a
    // window that is being destroyed.
    if (session) session->sessSetFeedBackRtn(session, nullptr, nullptr);
    if (activity) activity->cgDestroyActivityWindow();
}

template <typename Snapshot> void DcgRunStats<Snapshot>::cgSetFailedListView(DcgFailedView *view) { failedView = view; }

template <typename Snapshot>
FailedObjInfo *DcgRunStats<Snapshot>::listFailure(unsigned message, const char *name, bool *listReady)
{
    // Pool and list are made together at the first failure. If the list cannot be made, the pool
    // is destroyed again, so that either both exist or neither does.
    if (!status.failedList) {
        status.failedPool = mpCreate(1);
        status.failedList = status.failedPool != -1 ? new_LinkedList(nullptr) : nullptr;
        if (!status.failedList && status.failedPool != -1) mpDestroy(status.failedPool);
        if (!status.failedList) status.failedPool = -1;
    }
    // Tells whether the list exists, which can be true even when null is returned because this one
    // record found no memory.
    if (listReady) *listReady = status.failedList != nullptr;
    if (!status.failedList) return nullptr;
    auto *info = static_cast<FailedObjInfo *>(mpAlloc(status.failedPool, sizeof(FailedObjInfo)));
    if (!info) return nullptr;
    info->guiMessage = message;
    const char *reason = nlmessage(message);
    info->reason = mpStrDup(status.failedPool, const_cast<char *>(reason ? reason : ""));
    info->objectName = mpStrDup(status.failedPool, const_cast<char *>(name ? name : ""));
    // A record without both texts is not listed; its memory stays in the pool until that is
    // destroyed.
    if (!info->reason || !info->objectName) return nullptr;
    status.failedList->llInsertAtBottom(status.failedList, info);
    if (failedView) failedView->ciInsertItemToListView(info);
    return info;
}

// Button 1 of the box means skip. The choice is also remembered in skipRequested for takeSkip,
// while the caller gets its own answer code back, or 0 to go on.
template <typename Snapshot> int DcgRunStats<Snapshot>::askSkip(unsigned message, const char *name, int answer)
{
    skipRequested = dcgBoxTitled(MSGBOX_QUESTION, message, NLMSG(15153), name ? name : "") == 1;
    return skipRequested ? answer : 0;
}

template <typename Snapshot> bool DcgRunStats<Snapshot>::takeSkip()
{
    // Reading the request clears it, so one skip applies to one object only.
    const bool skip = skipRequested;
    skipRequested = false;
    return skip;
}

// Each step sends the status text and adds the fields it changes: steps 0 and 2 set both texts,
// step 1 the status text and the clock, step 3 just blanks the last error. An unknown step resends
// the status text as it stands. The return is that of send, so an abort reaches the caller.
template <typename Snapshot> int DcgRunStats<Snapshot>::reopenStep(int step, const char *text)
{
    unsigned mask = Fields::statusText;
    switch (step) {
    case 0:
        setText(status.statusText, NLMSG(15187));
        setText(status.lastError, NLMSG(15188));
        mask |= Fields::lastError;
        break;
    case 1: {
        char waiting[NL_MSG_MAX];
        nlsprintf(waiting, NLMSG(15189), text ? text : "");
        utCopyText({status.statusText, sizeof status.statusText}, waiting);
        refreshClock();
        mask |= Fields::elapsed;
        break;
    }
    case 2:
        setText(status.statusText, NLMSG(15190));
        setText(status.lastError, NLMSG(15191));
        mask |= Fields::lastError;
        break;
    case 3:
        utCopyText({status.lastError, sizeof status.lastError}, " ");
        mask |= Fields::lastError;
        break;
    default: break;
    }
    const int answer = send(mask);
    SwitchProcess(1);
    return answer;
}

template <typename Snapshot> void DcgRunStats<Snapshot>::logFigures(uint8_t flags, std::span<const Figure> figures)
{
    for (const Figure &f : figures) cuLogEvent(flags, session, f.message, f.insert);
    // The trace repeats the figures in a second pass, after the whole set has gone to the log.
    if (Trace[TR_STATS])
        for (const Figure &f : figures) trNlsPrintf(__FILE__, __LINE__, f.message, f.insert);
}

// The member bodies are in this source file, so a further snapshot type would need its own line
// here to link.
template class DcgRunStats<DcgBackupStatus>;
template class DcgRunStats<DcgRestoreStatus>;
