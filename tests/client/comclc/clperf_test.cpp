// Transfer performance counters: on this platform the record stays disabled and nothing touches it; with a
// platform that keeps counters, rates per second over whole seconds of the record's timer, none in the first
// second, and the hook called after every report.
#include "client/comclc/clperf.h"
#include "common/ut/timers.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

int reports = 0, cleanups = 0;
double ratesSeen[6];
int enable(perfCounterData_t *) { return 1; }
void report(perfCounterData_t *r)
{
    ++reports;
    memcpy(ratesSeen, r->rates, sizeof ratesSeen);
}
void cleanup(perfCounterData_t *) { ++cleanups; }
constexpr perfPlatformHooks_t kCounting = {enable, report, cleanup};

class Perf : public ::testing::Test {
protected:
    perfCounterData_t record;
    void SetUp() override
    {
        reports = cleanups = 0;
        memset(&record, 0x5A, sizeof record);
    }
    void TearDown() override { perfSetPlatformHooks(nullptr); }
};

TEST_F(Perf, ThisPlatformKeepsTheRecordDisabled)
{
    EXPECT_EQ(initPerformanceCounterData(&record), 0);
    EXPECT_EQ(record.timer, nullptr);
    EXPECT_EQ(record.bytesSent.lo, 0u);
    EXPECT_EQ(record.platformWord, 0u);
    record.bytesSent = pkMake64(5000);
    perfCounterData_t before = record;
    reportPerformanceCounterData(&record);
    cleanupPerformanceCounterData(&record);
    EXPECT_EQ(memcmp(&before, &record, sizeof record), 0);
}

TEST_F(Perf, RatesOverWholeSecondsOfAnEnabledRecord)
{
    perfSetPlatformHooks(&kCounting);
    ASSERT_EQ(initPerformanceCounterData(&record), 1);
    ASSERT_NE(record.timer, nullptr);
    record.bytesSent = pkMake64(4096);
    record.objectsCommitted = 5;
    record.bytesRestored = pkMake64(300);

    // Within the first second: the hook is called, no rate is computed.
    reportPerformanceCounterData(&record);
    EXPECT_EQ(reports, 1);
    for (double r : ratesSeen) EXPECT_EQ(r, 0.0);

    // Two seconds on the timer: bytes per second, and whole objects per second.
    record.timer->start -= 2;
    reportPerformanceCounterData(&record);
    EXPECT_EQ(reports, 2);
    EXPECT_DOUBLE_EQ(ratesSeen[0], 2048.0);
    EXPECT_DOUBLE_EQ(ratesSeen[3], 150.0);
    EXPECT_DOUBLE_EQ(ratesSeen[4], 2.0);

    cleanupPerformanceCounterData(&record);
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(record.enabled, 0);
    EXPECT_EQ(record.timer, nullptr);
    // Disabled now: neither call reaches the platform again.
    reportPerformanceCounterData(&record);
    cleanupPerformanceCounterData(&record);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(cleanups, 1);
}

} // namespace
