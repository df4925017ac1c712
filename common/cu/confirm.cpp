// Confirm settings: interval choice, the transaction confirm timer and the Confirm counts. The timer is polled
// by the senders between data verbs; it never interrupts anything.
#include "common/cu/confirm.h"
#include "common/mem/vrkmem.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"

// Paces the Confirm verbs of one sender, so that a long send asks the server for a sign of life
// before its time-out. A caller creates the record, then runs the threshold setup, which picks
// both intervals and creates the timer; only after that does starting the timer take effect. The
// sender starts the timer, polls it between data verbs and reports each Confirm it issues. The
// first pop is remembered in the record, and this moves later starts from the short interval to
// the long one. A null record is tolerated after creation.
vrConfirmSettings_t *vrCreateConfirmSettings(uint32_t compression, uint32_t serverTimeout, uint32_t extendedVerbs)
{
    auto *s = static_cast<vrConfirmSettings_t *>(VRK_CALLOC(1, sizeof(vrConfirmSettings_t)));
    if (s == nullptr) return nullptr;
    s->compression = compression;
    s->serverTimeout = serverTimeout;
    s->extendedVerbs = extendedVerbs;
    return s;
}

void vrDestroyConfirmSettings(vrConfirmSettings_t *s)
{
    if (s == nullptr) return;
    vrDestroyTimer(s->objTimer);
    vrDestroyTimer(s->txnTimer);
    if (Trace[TR_CONFIRM])
        trPrintf(__FILE__, __LINE__, "vrDestroyConfirmSettings(): Total cuConfirms issued: %d .\n",
                 static_cast<int>(s->confirmsTotal));
    VRK_FREE(s);
}

// Seconds between later Confirms without the test flag: the default, or less when the server would time out
// first. A server time-out of the margin or less leaves no room below it; half the time-out (at least one
// second) still keeps the session alive.
static uint32_t laterInterval(uint32_t serverTimeout)
{
    // With the defaults, 60 gives 45 and 55 gives 45 by either rule; 50 gives 40, 10 gives 5 and 1
    // gives 1. The result is never 0, which vrStartTxnConfirmTimer relies on.
    if (serverTimeout == 0 || serverTimeout >= CONFIRM_LATER_INTERVAL + CONFIRM_TIMEOUT_MARGIN)
        return CONFIRM_LATER_INTERVAL;
    if (serverTimeout > CONFIRM_TIMEOUT_MARGIN) return serverTimeout - CONFIRM_TIMEOUT_MARGIN;
    return serverTimeout / 2 ? serverTimeout / 2 : 1;
}

void vrSetupConfirmThresholds(vrConfirmSettings_t *s)
{
    if (s == nullptr) return;
    s->confirmsInTxn = 0;
    s->txnTimerHasPopped = 0;
    s->txnTimerStarted = 1;
    s->setUp = 1;
    // A repeated setup keeps the timer it already has and resets only the state of the
    // transaction; confirmsTotal runs on.
    if (s->txnTimer == nullptr) s->txnTimer = vrCreateTimer();

    const trTestEntry_t &init = trTestVec[TEST_CONFIRMINIT];
    // A set flag counts here even with the value 0, whereas a 0 in the flag for the later interval
    // falls back to 45.
    s->firstInterval = init.set ? init.value : CONFIRM_FIRST_INTERVAL;

    const trTestEntry_t &txn = trTestVec[TEST_CONFIRMTXNTIME];
    if (txn.set) {
        s->laterInterval = txn.value ? txn.value : CONFIRM_LATER_INTERVAL;
        if (Trace[TR_CONFIRM])
            trPrintf(__FILE__, __LINE__, "vrSetupConfirmThesholds(): Time betwen Txn cuConfirms = %d Seconds.\n",
                     static_cast<int>(s->laterInterval));
    } else {
        s->laterInterval = laterInterval(s->serverTimeout);
    }
    if (Trace[TR_CONFIRM])
        trPrintf(__FILE__, __LINE__,
                 "vrSetupConfirmThesholds(): Confirm Parameters: \n\n"
                 "   Calculation Method               : Total Txn Time\n"
                 "   Compression Mode                 : %s\n"
                 "   Extended Verbs Used              : %s\n"
                 "   Server Comm Timeout              : %d Seconds\n"
                 "   Time Before Initial cuConfirm    : %d Seconds\n"
                 "   Maximum cuConfirm/cuEndtxn Time  : %d Seconds\n",
                 s->compression ? "On" : "Off", s->extendedVerbs ? "Yes" : "No", static_cast<int>(s->serverTimeout),
                 static_cast<int>(s->firstInterval), static_cast<int>(s->laterInterval));
}

void vrStartTxnConfirmTimer(vrConfirmSettings_t *s)
{
    // A laterInterval of 0 means that the thresholds were not set up yet, since setup stores at
    // least 1.
    if (s == nullptr || s->txnTimer == nullptr || s->laterInterval == 0) return;
    // With the defaults the timer runs 10 seconds until a pop has been seen, then 45 at every
    // later start, until the next setup clears the flag.
    vrStartTimer(s->txnTimer, s->txnTimerHasPopped ? s->laterInterval : s->firstInterval);
    s->txnTimerStarted = 1;
}

int vrHasTxnConfirmTimerPopped(vrConfirmSettings_t *s)
{
    if (s == nullptr || s->txnTimer == nullptr || !s->txnTimerStarted) return 0;
    int popped = vrHasTimerPopped(s->txnTimer);
    // Polling only records the pop and does not restart the timer; the longer interval applies
    // from the caller's next start.
    if (popped) s->txnTimerHasPopped = 1;
    return popped;
}

// Nothing creates the object timer, so these find no timer.
void vrStartObjConfirmTimer(vrConfirmSettings_t *s)
{
    if (s == nullptr || s->objTimer == nullptr || s->objInterval == 0) return;
    vrStartTimer(s->objTimer, s->objInterval);
    s->objTimerStarted = 1;
}

int vrHasObjConfirmTimerPopped(vrConfirmSettings_t *s)
{
    if (s == nullptr || s->objTimer == nullptr || !s->objTimerStarted) return 0;
    return vrHasTimerPopped(s->objTimer);
}

void vrIncrNumberOfConfirmsDone(vrConfirmSettings_t *s)
{
    if (s == nullptr) return;
    ++s->confirmsInTxn;
    ++s->confirmsTotal;
}

void vrInitNumberOfConfirmsDone(vrConfirmSettings_t *s)
{
    if (s != nullptr) s->confirmsInTxn = 0;
}

uint32_t vrGetNumberOfConfirmsDone(const vrConfirmSettings_t *s) { return s ? s->confirmsInTxn : 0; }
uint32_t vrGetTotalConfirmsDone(const vrConfirmSettings_t *s) { return s ? s->confirmsTotal : 0; }
