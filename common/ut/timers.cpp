// Polled timers on time() with one-second resolution, the callback-driven wait and the time of day.
// Every timer operation accepts a null timer: queries answer 0, changes do nothing.
#include "common/ut/timers.h"
#include "common/mem/vrkmem.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <unistd.h>

vrTimer_t *vrCreateTimer()
{
    auto *t = static_cast<vrTimer_t *>(VRK_MALLOC(sizeof(vrTimer_t)));
    if (t == nullptr) return nullptr;
    t->start = time(nullptr);
    t->interval = 0.0;
    t->running = 0;
    return t;
}

void vrDestroyTimer(vrTimer_t *t)
{
    if (t != nullptr) VRK_FREE(t);
}

void vrStartTimer(vrTimer_t *t, unsigned seconds)
{
    if (t == nullptr) return;
    t->start = time(nullptr);
    t->interval = static_cast<double>(seconds);
    t->running = 1;
}

void vrStopTimer(vrTimer_t *t)
{
    if (t != nullptr) t->running = 0;
}

double vrElapsedTime(vrTimer_t *t)
{
    if (t == nullptr) return 0.0;
    return difftime(time(nullptr), t->start);
}

int vrHasTimerPopped(vrTimer_t *t)
{
    if (t == nullptr || !t->running || !(t->interval > 0.0)) return 0;
    time_t now = time(nullptr);
    if (difftime(now, t->start) < t->interval) return 0;
    t->start = now; // the next interval begins
    return 1;
}

double vrTimeRemaining(vrTimer_t *t)
{
    if (t == nullptr || !t->running) return 0.0;
    double left = t->interval - vrElapsedTime(t);
    return left > 0.0 ? left : 0.0;
}

void vrFormatTime(double seconds, unsigned *hours, unsigned *minutes, unsigned *secondsOut)
{
    // Values that do not fit an unsigned 32-bit number (negative, too large, not a number) count as the largest.
    uint32_t n = 4294967295u;
    if (seconds > -1.0 && seconds < 4294967296.0) n = static_cast<uint32_t>(seconds);
    uint32_t rest = n % 3600;
    if (hours != nullptr) *hours = n / 3600;
    if (minutes != nullptr) *minutes = rest / 60;
    if (secondsOut != nullptr) *secondsOut = rest % 60;
}

int vrkSleep(unsigned seconds, vrSleepCallback_t callback, void *arg)
{
    vrTimer_t *t = vrCreateTimer();
    if (t == nullptr) {
        // A timer that cannot be made never pops, so the wait would only end if the callback aborted it.
        TRACE(TR_GENERAL, "vrkSleep: no memory for the timer, wait of %u seconds not done\n", seconds);
        return 0;
    }
    auto call = [&](int code) { return callback != nullptr ? callback(code, t, arg) : 0; };

    call(vrSleepBegin);
    vrStartTimer(t, seconds);
    bool elapsed = false;
    int answer = 0;
    while (!elapsed && answer != RC_ABORT_BY_USER) {
        // A wait of 0 seconds is over at once; the timer itself never pops with a zero interval.
        if (seconds == 0 || vrHasTimerPopped(t)) elapsed = true;
        else answer = call(vrSleepPoll);
        if (answer != RC_ABORT_BY_USER) call(vrSleepShow);
        if (!elapsed && answer != RC_ABORT_BY_USER) call(vrSleepWait);
    }
    call(elapsed ? vrSleepElapsed : vrSleepAborted);
    vrDestroyTimer(t);
    return elapsed ? 1 : 0;
}

int timerSleep(unsigned seconds)
{
    // sleep() ends early when a signal arrives (a child ending, for one); go on with what is left.
    while (seconds > 0) seconds = sleep(seconds);
    return 1;
}

int GetTod(struct timeval *out) { return gettimeofday(out, nullptr); }

double SubTod(struct timeval *later, struct timeval *earlier)
{
    if (later->tv_sec < earlier->tv_sec) later->tv_sec += 86400;
    return static_cast<double>(later->tv_sec - earlier->tv_sec) * 1000000.0 +
           static_cast<double>(later->tv_usec - earlier->tv_usec);
}
