// Progress and statistics output of vrkc's backup and archive commands: the backup status block that a
// command handler prepares before it creates its backup object, and BackNotifyFunc, the engine callback that
// prints each object line, the progress spinner on a terminal and the error messages, counts objects and bytes
// into the run statistics (vrkcStatVar), asks for volume mounts, reports session reopen attempts, deletes an
// archived file when DELETEFILES asks for it, and lets the user stop the run with Q Q from the keyboard.
#pragma once
#include "client/comclc/clperf.h"
#include "common/ba/txnblock.h"
#include "common/ut/vruint64.h"
#include <cstdint>

struct Sess_o;
struct vrTimer_t;
struct vrkcStat_t;

// Width of the progress indicator, for the line break before it: "<%02d%%> [-  ]" plus 2.
constexpr int CG_SPINNER_WIDTH = 16;
// Processed objects between two "inspected so far" lines.
constexpr uint32_t CG_INSPECTED_STEP = 500;
// Seconds between two redraws of the spinner and between two looks at the keyboard.
constexpr unsigned CG_PROGRESS_SECONDS = 3;

struct backStatus_t {
    vrkcStat_t *stats;
    vrUint64_t objectSize;      // of the object being sent
    vrUint64_t objectBytesSent; // of the object being sent, for the percentage
    uint8_t verbose;            // the message level's low byte: 0 QUIET
    uint32_t unusedWord;
    int32_t outputRedirected;
    int mountAnswer; // the last answer to a volume mount question
    uint32_t failedCount;
    vrTimer_t *progressTimer;
    uint16_t spinner; // 0 to 3
    int32_t screenRows;
    int32_t screenColumns;
    vrTimer_t *keyTimer;
    int32_t *progressConstant;
    int32_t *successFlag; // cleared when an object fails
    Sess_o *sess;
    uint32_t zeroWord;
    int32_t perfOn;
    perfCounterData_t perf;
    // The keyboard, replaceable for tests: a key waiting (never waits), and the next key (waits).
    int (*keyHit)(char *key);
    char (*getKey)();
};

// Fills the block from the options (message level, TESTFLAGS PERFMON) and vrkcCB (statistics, redirection,
// screen size, success flag, session); null does nothing.
void cgInitBackupStatus(backStatus_t *block);
// Destroys the timers and ends the performance counters; null does nothing.
void cgCleanupBackupStatus(backStatus_t *block);

// The backup callback: block is the backStatus_t -> 140 go on, 101 stop (Q Q typed), 131 unknown code, or a
// volume mount answer.
int BackNotifyFunc(int code, TxnBlock *item, void *block);

// Shared with the restore progress output (clrprog.h). Q typed, then q or Q again: the user stops the run
// (message 11350 between); keyHit looks for a key without waiting, getKey waits for the next one.
bool cgQuitKeyPressed(int (*keyHit)(char *key), char (*getKey)());
// The percentage indicator of done bytes of size (at most 99) in the style of *step, which advances; the
// cursor goes back over it so that the next one overwrites it.
void cgDrawSpinner(uint16_t *step, vrUint64_t done, vrUint64_t size);
// The notice of step 1 to 5 of the session's reopen; text is the time left of step 2.
void cgReopenNotice(int step, const char *text);

// The handlers of the codes 0x40 to 0x53 (without 0x47).
int cgMsgStart(int code, TxnBlock *item, backStatus_t *block);
int cgMsgCommitted(int code, TxnBlock *item, backStatus_t *block);
int cgMsgFailed(int code, TxnBlock *item, backStatus_t *block);
int cgMsgTimer(int code, TxnBlock *item, backStatus_t *block);
int cgMsgProcessed(int code, TxnBlock *item, backStatus_t *block);
int cgMsgSent(int code, TxnBlock *item, backStatus_t *block);
int cgMsgWait(int code, TxnBlock *item, backStatus_t *block);
int cgMsgReopen(int code, TxnBlock *item, backStatus_t *block);
int cgMsgStatus(int code, TxnBlock *item, backStatus_t *block);
