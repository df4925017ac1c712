// Restore progress output of vrkc: RestNotifyFunc, the restore callback that RESTORE and RETRIEVE hand to the
// engine with a restore status block. It prints each object's line with the progress indicator on a terminal,
// the failures and skips, a count every 50 objects and the end of the run; asks what to do when a target
// exists, access is denied, the disk is full or a volume must be mounted; counts objects, bytes and transfer
// time into the run statistics (vrkcStatVar); and lets the user stop the run with Q Q from the keyboard.
#pragma once
#include "client/comclc/clperf.h"
#include "common/ba/restobj.h"
#include "common/ut/vruint64.h"
#include <cstdint>

struct vrTimer_t;
struct vrkcStat_t;

// Restored objects between two "so far" lines.
constexpr uint32_t CG_RESTORED_STEP = 50;

struct restStatus_t {
    char opName[40];       // "Restore" or "Retrieve", filled at the start of the run
    vrUint64_t objectSize; // of the object being restored
    vrUint64_t bytesDone;  // of that object, for the percentage
    uint16_t step;         // of the progress indicator, 0 to 3
    vrTimer_t *progressTimer;
    vrTimer_t *keyTimer; // made on first use; the keyboard is looked at once it has run out
    uint8_t verbose;     // the message level's low byte: 0 QUIET
    int32_t perfOn;
    perfCounterData_t perf;
    vrkcStat_t *stats;
    int32_t cmd; // CMD_RESTORE or CMD_RETRIEVE
    int32_t outputRedirected;
    int64_t flushedAtMs; // when gathered object lines last went out (steady clock)
    int32_t screenColumns;
    // The keyboard, replaceable for tests: a key waiting (never waits), and the next key (waits).
    int (*keyHit)(char *key);
    char (*getKey)();
};

// Prepares a cleared block for one command: the message level, the statistics, the command, the screen and the
// performance counters when the test flag PERFMON is set. Null does nothing.
void cgInitRestoreStatus(restStatus_t *block);

// The restore callback: block is the restStatus_t -> the answer to the event (restobj.h lists them). An event
// code the client does not know is reported to the server and ends the process after its clean-up.
int RestNotifyFunc(int code, rCallBackData *record, void *block, int rc, vrUint64_t bytes, double microseconds,
                   int kind);
