// Confirm settings of one transaction list: the intervals and the polled transaction timer that decide when the
// object senders ask the server to confirm (a Confirm verb) so that a long send does not run into the server's
// communication time-out, with the counts of Confirms sent. Used by the object data sender and the programming
// interface's send side.
#pragma once
#include <cstdint>

struct vrTimer_t;

// Defaults of the intervals, in seconds.
constexpr uint32_t CONFIRM_FIRST_INTERVAL = 10; // before the first Confirm of a transaction list
constexpr uint32_t CONFIRM_LATER_INTERVAL = 45; // between later Confirms
constexpr uint32_t CONFIRM_TIMEOUT_MARGIN = 10; // kept below the server's communication time-out

struct vrConfirmSettings_t {
    uint32_t objInterval;   // never set (0)
    uint32_t laterInterval; // seconds between Confirms after the first one
    uint32_t firstInterval; // seconds before the first Confirm
    vrTimer_t *objTimer;    // never created
    vrTimer_t *txnTimer;    // created by vrSetupConfirmThresholds
    uint32_t objTimerStarted;
    uint32_t txnTimerStarted;
    uint32_t compression;       // the compression setting given at creation
    uint32_t extendedVerbs;     // whether extended data verbs are used
    uint32_t txnTimerHasPopped; // set at the first pop; from then on the later interval applies
    uint32_t setUp;             // 1 after vrSetupConfirmThresholds
    uint32_t confirmsInTxn;
    uint32_t confirmsTotal;
    uint32_t serverTimeout; // seconds; 0 when unknown
};

// A zeroed record with the three values, or null when memory runs out.
vrConfirmSettings_t *vrCreateConfirmSettings(uint32_t compression, uint32_t serverTimeout, uint32_t extendedVerbs);
// Destroys the timers and frees the record; null is ignored.
void vrDestroyConfirmSettings(vrConfirmSettings_t *settings);
// Chooses the intervals (the CONFIRMINIT and CONFIRMTXNTIME test flags override them) and creates the timer.
void vrSetupConfirmThresholds(vrConfirmSettings_t *settings);

void vrStartTxnConfirmTimer(vrConfirmSettings_t *settings);
// 1 when the started transaction timer has popped (and from then on the later interval applies), else 0.
int vrHasTxnConfirmTimerPopped(vrConfirmSettings_t *settings);
// The object timer is never created: both do nothing and report 0.
void vrStartObjConfirmTimer(vrConfirmSettings_t *settings);
int vrHasObjConfirmTimerPopped(vrConfirmSettings_t *settings);

void vrIncrNumberOfConfirmsDone(vrConfirmSettings_t *settings);
void vrInitNumberOfConfirmsDone(vrConfirmSettings_t *settings);
uint32_t vrGetNumberOfConfirmsDone(const vrConfirmSettings_t *settings);
uint32_t vrGetTotalConfirmsDone(const vrConfirmSettings_t *settings);
