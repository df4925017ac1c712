// Transfer performance counters of the command-line client: while a backup or a restore runs with the test
// flag PERFMON, its progress output keeps byte and object counters in a perfCounterData_t record and asks for
// rates per second after each update, which go to a platform hook. This platform offers no counters: its
// initialising hook answers that they are unavailable, so the record stays disabled and the report and the
// clean-up do nothing. The hooks are a table so that another platform (or a test) can supply its own.
#pragma once
#include "common/ut/vruint64.h"
#include <cstdint>

struct vrTimer_t;

struct perfCounterData_t {
    vrUint64_t bytesSent;      // backup: bytes of every data-transfer statistics report
    vrUint64_t bytesCommitted; // backup: sizes before compression of the committed objects
    uint32_t objectsCommitted; // backup: committed objects
    vrUint64_t bytesReceived;  // restore: bytes of every data report
    vrUint64_t bytesRestored;  // restore: sizes of the restored objects
    uint32_t objectsRestored;  // restore: restored objects
    vrTimer_t *timer;          // created when the record is enabled
    // Per second, in this order: bytesSent, bytesCommitted, bytesReceived, bytesRestored, objectsCommitted,
    // objectsRestored.
    double rates[6];
    int32_t enabled;
    uint32_t platformWord; // the platform hook's own; 0 after initialisation
};

// The platform's side: init -> non-zero when the platform keeps the counters (the record is then enabled);
// report hands it the record with fresh rates; cleanup ends its use of the record.
struct perfPlatformHooks_t {
    int (*init)(perfCounterData_t *record);
    void (*report)(perfCounterData_t *record);
    void (*cleanup)(perfCounterData_t *record);
};

// This platform's hooks: the counters are unavailable, report and clean-up do nothing.
int psInitPerformanceCounterData(perfCounterData_t *record);
void psReportPerformanceCounterData(perfCounterData_t *record);
void psCleanupPerformanceCounterData(perfCounterData_t *record);

// Replaces the hooks (null: this platform's again) -> the hooks in force before.
const perfPlatformHooks_t *perfSetPlatformHooks(const perfPlatformHooks_t *hooks);

// Zeroes counters, rates and the platform word; enabled = the platform's init; an enabled record gets its
// timer. -> the enabled flag.
int32_t initPerformanceCounterData(perfCounterData_t *record);
// Enabled records only: with s whole seconds on the timer (0 to 4294967295), when s is not 0 every rate is its
// counter divided by s (the 32-bit counts in whole numbers); then the platform's report, also when s is 0.
void reportPerformanceCounterData(perfCounterData_t *record);
// Enabled records only: disables the record, destroys its timer and calls the platform's clean-up.
void cleanupPerformanceCounterData(perfCounterData_t *record);
