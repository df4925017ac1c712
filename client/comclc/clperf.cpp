// Transfer performance counters: rates per second over the record's timer, handed to the platform's hooks.
#include "client/comclc/clperf.h"
#include "common/ut/timers.h"
#include <cstring>

namespace {

constexpr perfPlatformHooks_t kThisPlatform = {psInitPerformanceCounterData, psReportPerformanceCounterData,
                                               psCleanupPerformanceCounterData};
// Never null, since the setter swaps null for the default table. A record keeps no table of its
// own, so replacing the hooks between its init and its clean-up sends the clean-up to the new
// table.
const perfPlatformHooks_t *hooks = &kThisPlatform;

uint32_t wholeSeconds(double seconds)
{
    // The negated test also catches NaN, which together with negative or too large values would
    // make the cast undefined.
    if (!(seconds >= 0.0) || seconds >= 4294967296.0) return 4294967295u;
    return static_cast<uint32_t>(seconds);
}

} // namespace

int psInitPerformanceCounterData(perfCounterData_t *) { return 0; }
void psReportPerformanceCounterData(perfCounterData_t *) {}
void psCleanupPerformanceCounterData(perfCounterData_t *) {}

const perfPlatformHooks_t *perfSetPlatformHooks(const perfPlatformHooks_t *replacement)
{
    const perfPlatformHooks_t *before = hooks;
    hooks = replacement ? replacement : &kThisPlatform;
    return before;
}

int32_t initPerformanceCounterData(perfCounterData_t *record)
{
    // Overwrites the timer pointer too, so an enabled record must be cleaned up before it is
    // initialised again.
    memset(record, 0, sizeof *record);
    record->enabled = hooks->init(record) != 0 ? 1 : 0;
    // Cleared after the hook has run, so nothing the hook stores here survives.
    record->platformWord = 0;
    if (record->enabled) {
        record->timer = vrCreateTimer();
        vrStartTimer(record->timer, 0);
    }
    return record->enabled;
}

void reportPerformanceCounterData(perfCounterData_t *record)
{
    if (!record->enabled) return;
    const uint32_t s = wholeSeconds(vrElapsedTime(record->timer));
    // Under one second the earlier rates stay, and no division by zero occurs.
    if (s != 0) {
        record->rates[0] = Div64byU32(record->bytesSent, s);
        record->rates[1] = Div64byU32(record->bytesCommitted, s);
        record->rates[2] = Div64byU32(record->bytesReceived, s);
        record->rates[3] = Div64byU32(record->bytesRestored, s);
        // Divides as integers before the cast: 7 objects in 2 seconds give 3.0.
        record->rates[4] = static_cast<double>(record->objectsCommitted / s);
        record->rates[5] = static_cast<double>(record->objectsRestored / s);
    }
    hooks->report(record);
}

void cleanupPerformanceCounterData(perfCounterData_t *record)
{
    if (!record->enabled) return;
    // Cleared first, so a second call returns early; the hook then sees a disabled record without
    // a timer.
    record->enabled = 0;
    vrDestroyTimer(record->timer);
    record->timer = nullptr;
    hooks->cleanup(record);
}
