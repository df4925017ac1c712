// Polled timers, the callback-driven wait and time-of-day differences. Elapsed time is simulated by moving a
// timer's start back, so no test waits on the clock.
#include "common/ut/timers.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct TimerDeleter {
    void operator()(vrTimer_t *t) const { vrDestroyTimer(t); }
};
using TimerPtr = std::unique_ptr<vrTimer_t, TimerDeleter>;

TEST(Timers, NullTimerIsHarmless)
{
    vrStartTimer(nullptr, 5);
    vrStopTimer(nullptr);
    vrDestroyTimer(nullptr);
    EXPECT_EQ(vrElapsedTime(nullptr), 0.0);
    EXPECT_EQ(vrHasTimerPopped(nullptr), 0);
    EXPECT_EQ(vrTimeRemaining(nullptr), 0.0);
}

TEST(Timers, CreatedStoppedAndNeverPops)
{
    TimerPtr t(vrCreateTimer());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->running, 0u);
    EXPECT_LE(std::fabs(difftime(time(nullptr), t->start)), 1.0);
    t->start -= 1000;
    t->interval = 5;
    EXPECT_EQ(vrHasTimerPopped(t.get()), 0);
    EXPECT_EQ(vrTimeRemaining(t.get()), 0.0);
    EXPECT_GE(vrElapsedTime(t.get()), 1000.0);
}

TEST(Timers, ZeroIntervalNeverPops)
{
    TimerPtr t(vrCreateTimer());
    vrStartTimer(t.get(), 0);
    t->start -= 1000;
    EXPECT_EQ(vrHasTimerPopped(t.get()), 0);
    EXPECT_EQ(vrTimeRemaining(t.get()), 0.0);
}

TEST(Timers, PopsAtTheIntervalAndRestarts)
{
    TimerPtr t(vrCreateTimer());
    vrStartTimer(t.get(), 5);
    EXPECT_EQ(t->running, 1u);
    EXPECT_EQ(t->interval, 5.0);
    EXPECT_EQ(vrHasTimerPopped(t.get()), 0);
    double left = vrTimeRemaining(t.get());
    EXPECT_GE(left, 4.0);
    EXPECT_LE(left, 5.0);

    t->start = time(nullptr) - 5; // exactly the interval has passed
    EXPECT_EQ(vrHasTimerPopped(t.get()), 1);
    EXPECT_EQ(vrHasTimerPopped(t.get()), 0) << "a pop starts the next interval";
    EXPECT_EQ(t->running, 1u);
    EXPECT_LE(vrElapsedTime(t.get()), 1.0);
}

TEST(Timers, RemainingNeverNegativeAndStopEndsIt)
{
    TimerPtr t(vrCreateTimer());
    vrStartTimer(t.get(), 10);
    t->start -= 100;
    EXPECT_EQ(vrTimeRemaining(t.get()), 0.0);
    vrStopTimer(t.get());
    EXPECT_EQ(vrHasTimerPopped(t.get()), 0);
    EXPECT_EQ(vrTimeRemaining(t.get()), 0.0);

    vrStartTimer(t.get(), 3600); // restarting takes the new interval and a fresh start
    EXPECT_EQ(t->interval, 3600.0);
    EXPECT_GE(vrTimeRemaining(t.get()), 3599.0);
    EXPECT_EQ(vrHasTimerPopped(t.get()), 0);
}

TEST(Timers, FormatTimeSplitsSeconds)
{
    struct Case {
        double seconds;
        unsigned h, m, s;
    } cases[] = {
        {3725.9, 1, 2, 5},
        {0.0, 0, 0, 0},
        {-0.5, 0, 0, 0},
        {59.999, 0, 0, 59},
        {3600.0, 1, 0, 0},
        {86399.0, 23, 59, 59},
        {4294967295.0, 1193046, 28, 15},
        // values outside an unsigned 32-bit number are taken as 4294967295
        {-1.0, 1193046, 28, 15},
        {4294967296.0, 1193046, 28, 15},
        {1e300, 1193046, 28, 15},
        {NAN, 1193046, 28, 15},
    };
    for (const Case &c : cases) {
        unsigned h = 99, m = 99, s = 99;
        vrFormatTime(c.seconds, &h, &m, &s);
        EXPECT_EQ(h, c.h) << c.seconds;
        EXPECT_EQ(m, c.m) << c.seconds;
        EXPECT_EQ(s, c.s) << c.seconds;
    }
}

// A scripted callback: records every code; at the listed poll numbers it answers 101 or moves the timer's
// start back so that the time has elapsed at the next check.
struct Script {
    int abortAtPoll = 0;  // 1-based poll number answering 101, 0 never
    int elapseAtPoll = 0; // poll number after which the time has passed, 0 never
    int polls = 0;
    std::vector<int> codes;
};

int scriptedCallback(int code, vrTimer_t *t, void *arg)
{
    auto *s = static_cast<Script *>(arg);
    s->codes.push_back(code);
    if (code != vrSleepPoll) return 0;
    ++s->polls;
    if (s->polls == s->abortAtPoll) return 101;
    if (s->polls == s->elapseAtPoll) t->start -= 100000;
    return 0;
}

TEST(Timers, SleepCallsTheCodesInOrder)
{
    struct Case {
        const char *name;
        unsigned seconds;
        int abortAt, elapseAt;
        int result;
        std::vector<int> codes;
    } cases[] = {
        {"abort at first poll", 3600, 1, 0, 0, {0, 1, 3}},
        {"abort at second poll", 3600, 2, 0, 0, {0, 1, 2, 5, 1, 3}},
        {"time elapses", 3600, 0, 1, 1, {0, 1, 2, 5, 2, 4}},
        {"time elapses after two polls", 3600, 0, 2, 1, {0, 1, 2, 5, 1, 2, 5, 2, 4}},
        {"zero seconds are over at once", 0, 0, 0, 1, {0, 2, 4}},
    };
    for (const Case &c : cases) {
        Script s;
        s.abortAtPoll = c.abortAt;
        s.elapseAtPoll = c.elapseAt;
        EXPECT_EQ(vrkSleep(c.seconds, scriptedCallback, &s), c.result) << c.name;
        EXPECT_EQ(s.codes, c.codes) << c.name;
    }
}

TEST(Timers, SleepForZeroSecondsReturns) { EXPECT_EQ(timerSleep(0), 1); }

TEST(Timers, TimeOfDay)
{
    struct timeval tv = {0, -1};
    time_t before = time(nullptr);
    ASSERT_EQ(GetTod(&tv), 0);
    // time() reads the kernel's coarse clock, which may trail the precise one by a tick: allow one second.
    EXPECT_GE(tv.tv_sec + 1, before);
    EXPECT_LE(tv.tv_sec, time(nullptr) + 1);
    EXPECT_GE(tv.tv_usec, 0);
    EXPECT_LT(tv.tv_usec, 1000000);
}

TEST(Timers, SubTodInMicroseconds)
{
    struct Case {
        struct timeval later, earlier;
        double micros;
        long laterSecAfter;
    } cases[] = {
        {{10, 200}, {5, 900}, 4999300.0, 10},
        {{5, 900}, {5, 900}, 0.0, 5},
        {{7, 0}, {7, 250}, -250.0, 7},
        // later seconds below the earlier ones: the later value moves to the next day, in place
        {{1, 0}, {86399, 500000}, 1500000.0, 86401},
    };
    for (Case &c : cases) {
        EXPECT_EQ(SubTod(&c.later, &c.earlier), c.micros);
        EXPECT_EQ(c.later.tv_sec, c.laterSecAfter);
    }
}

} // namespace
