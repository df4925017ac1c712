// Confirm settings: the intervals chosen from the server's time-out and the test flags, the transaction timer
// across transactions of one list, and the counts. Elapsed time is simulated by moving the timer's start back.
#include "common/cu/confirm.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace {

struct SettingsDeleter {
    void operator()(vrConfirmSettings_t *s) const { vrDestroyConfirmSettings(s); }
};
using SettingsPtr = std::unique_ptr<vrConfirmSettings_t, SettingsDeleter>;

class ConfirmSettings : public ::testing::Test {
protected:
    void SetUp() override { memset(trTestVec, 0, sizeof trTestVec); }
    void TearDown() override { memset(trTestVec, 0, sizeof trTestVec); }

    static SettingsPtr make(uint32_t serverTimeout)
    {
        SettingsPtr s(vrCreateConfirmSettings(1, serverTimeout, 0));
        vrSetupConfirmThresholds(s.get());
        return s;
    }
    static void elapse(vrConfirmSettings_t *s, int seconds) { s->txnTimer->start -= seconds; }
};

TEST_F(ConfirmSettings, CreationKeepsTheValuesAndNothingElse)
{
    SettingsPtr s(vrCreateConfirmSettings(1, 600, 1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->compression, 1u);
    EXPECT_EQ(s->serverTimeout, 600u);
    EXPECT_EQ(s->extendedVerbs, 1u);
    EXPECT_EQ(s->txnTimer, nullptr);
    EXPECT_EQ(s->setUp, 0u);
    // Before the set-up there is no timer, so nothing ever pops.
    vrStartTxnConfirmTimer(s.get());
    EXPECT_EQ(vrHasTxnConfirmTimerPopped(s.get()), 0);
}

struct IntervalCase {
    const char *name;
    int initFlag; // -1: not set
    int txnFlag;  // -1: not set
    uint32_t serverTimeout;
    uint32_t first;
    uint32_t later;
};

TEST_F(ConfirmSettings, IntervalsFromTimeoutAndTestFlags)
{
    const IntervalCase cases[] = {
        {"defaults, time-out unknown", -1, -1, 0, 10, 45},
        {"long server time-out", -1, -1, 600, 10, 45},
        {"time-out exactly interval plus margin", -1, -1, 55, 10, 45},
        {"time-out just below", -1, -1, 54, 10, 44},
        {"time-out 30", -1, -1, 30, 10, 20},
        {"time-out 11", -1, -1, 11, 10, 1},
        // A time-out at or below the margin would leave no interval; half of it keeps the session alive.
        {"time-out 10", -1, -1, 10, 10, 5},
        {"time-out 1", -1, -1, 1, 10, 1},
        {"CONFIRMINIT", 3, -1, 0, 3, 45},
        {"CONFIRMTXNTIME wins over the time-out", -1, 7, 30, 10, 7},
        {"CONFIRMTXNTIME 0 means the default", -1, 0, 30, 10, 45},
        {"both flags", 1, 2, 600, 1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        memset(trTestVec, 0, sizeof trTestVec);
        if (c.initFlag >= 0) trTestVec[TEST_CONFIRMINIT] = {1, static_cast<uint32_t>(c.initFlag)};
        if (c.txnFlag >= 0) trTestVec[TEST_CONFIRMTXNTIME] = {1, static_cast<uint32_t>(c.txnFlag)};
        SettingsPtr s = make(c.serverTimeout);
        ASSERT_NE(s->txnTimer, nullptr);
        EXPECT_EQ(s->setUp, 1u);
        EXPECT_EQ(s->firstInterval, c.first);
        EXPECT_EQ(s->laterInterval, c.later);
    }
}

// Server time-out 30: the first Confirm after 10 seconds, every later one after 20.
TEST_F(ConfirmSettings, FirstPopAfterFirstIntervalThenLaterInterval)
{
    SettingsPtr s = make(30);
    vrStartTxnConfirmTimer(s.get());
    EXPECT_EQ(s->txnTimer->interval, 10.0);
    elapse(s.get(), 9);
    EXPECT_EQ(vrHasTxnConfirmTimerPopped(s.get()), 0);
    elapse(s.get(), 1);
    EXPECT_EQ(vrHasTxnConfirmTimerPopped(s.get()), 1);
    EXPECT_EQ(s->txnTimerHasPopped, 1u);

    vrStartTxnConfirmTimer(s.get());
    EXPECT_EQ(s->txnTimer->interval, 20.0);
    elapse(s.get(), 10);
    EXPECT_EQ(vrHasTxnConfirmTimerPopped(s.get()), 0);
    elapse(s.get(), 10);
    EXPECT_EQ(vrHasTxnConfirmTimerPopped(s.get()), 1);
}

// Within one list only the very first Confirm waits for the first interval; a new set-up starts over.
TEST_F(ConfirmSettings, LaterTransactionsStartWithTheLaterInterval)
{
    SettingsPtr s = make(0);
    vrStartTxnConfirmTimer(s.get());
    elapse(s.get(), 10);
    ASSERT_EQ(vrHasTxnConfirmTimerPopped(s.get()), 1);

    // Next transaction of the same list.
    vrInitNumberOfConfirmsDone(s.get());
    vrStartTxnConfirmTimer(s.get());
    EXPECT_EQ(s->txnTimer->interval, 45.0);
    elapse(s.get(), 44);
    EXPECT_EQ(vrHasTxnConfirmTimerPopped(s.get()), 0);

    vrSetupConfirmThresholds(s.get());
    EXPECT_EQ(s->txnTimerHasPopped, 0u);
    vrStartTxnConfirmTimer(s.get());
    EXPECT_EQ(s->txnTimer->interval, 10.0);
}

TEST_F(ConfirmSettings, TimerThatWasNeverStartedDoesNotPop)
{
    SettingsPtr s = make(0);
    elapse(s.get(), 1000);
    EXPECT_EQ(vrHasTxnConfirmTimerPopped(s.get()), 0);
    EXPECT_EQ(s->txnTimerHasPopped, 0u);
}

TEST_F(ConfirmSettings, ObjectTimerDoesNothing)
{
    SettingsPtr s = make(0);
    vrStartObjConfirmTimer(s.get());
    EXPECT_EQ(s->objTimer, nullptr);
    EXPECT_EQ(vrHasObjConfirmTimerPopped(s.get()), 0);
}

TEST_F(ConfirmSettings, CountsPerTransactionAndInTotal)
{
    SettingsPtr s = make(0);
    vrIncrNumberOfConfirmsDone(s.get());
    vrIncrNumberOfConfirmsDone(s.get());
    EXPECT_EQ(vrGetNumberOfConfirmsDone(s.get()), 2u);
    vrInitNumberOfConfirmsDone(s.get());
    vrIncrNumberOfConfirmsDone(s.get());
    EXPECT_EQ(vrGetNumberOfConfirmsDone(s.get()), 1u);
    EXPECT_EQ(vrGetTotalConfirmsDone(s.get()), 3u);
    vrSetupConfirmThresholds(s.get());
    EXPECT_EQ(vrGetNumberOfConfirmsDone(s.get()), 0u);
    EXPECT_EQ(vrGetTotalConfirmsDone(s.get()), 3u);
}

TEST_F(ConfirmSettings, NullSettingsAreHarmless)
{
    vrSetupConfirmThresholds(nullptr);
    vrStartTxnConfirmTimer(nullptr);
    vrIncrNumberOfConfirmsDone(nullptr);
    vrInitNumberOfConfirmsDone(nullptr);
    vrDestroyConfirmSettings(nullptr);
    EXPECT_EQ(vrHasTxnConfirmTimerPopped(nullptr), 0);
    EXPECT_EQ(vrHasObjConfirmTimerPopped(nullptr), 0);
    EXPECT_EQ(vrGetNumberOfConfirmsDone(nullptr), 0u);
    EXPECT_EQ(vrGetTotalConfirmsDone(nullptr), 0u);
}

} // namespace
