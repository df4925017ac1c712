// Polled interval timers in whole seconds of the system clock, a wait loop that drives a progress callback,
// a plain sleep, and the microsecond time of day used by the trace and the transfer-rate computations.
// No timer uses signals: a timer pops only when somebody asks it.
#pragma once
#include <cstdint>
#include <ctime>
#include <sys/time.h>

struct vrTimer_t {
    time_t start;     // when the timer was created, last started or last popped
    double interval;  // seconds, set by vrStartTimer
    uint32_t running; // 1 between vrStartTimer and vrStopTimer
};

// Codes passed to a vrkSleep callback.
enum : int {
    vrSleepBegin = 0,   // once, before the timer starts
    vrSleepPoll = 1,    // each pass while the time has not elapsed; answering 101 aborts the wait
    vrSleepShow = 2,    // after each pass that was not aborted
    vrSleepWait = 5,    // after each pass that neither aborted nor found the time elapsed
    vrSleepAborted = 3, // once at the end when the callback aborted
    vrSleepElapsed = 4, // once at the end when the time elapsed
};

typedef int (*vrSleepCallback_t)(int code, vrTimer_t *timer, void *arg);

vrTimer_t *vrCreateTimer();
void vrDestroyTimer(vrTimer_t *t);
void vrStartTimer(vrTimer_t *t, unsigned seconds);
void vrStopTimer(vrTimer_t *t);
double vrElapsedTime(vrTimer_t *t);
int vrHasTimerPopped(vrTimer_t *t);
double vrTimeRemaining(vrTimer_t *t);
void vrFormatTime(double seconds, unsigned *hours, unsigned *minutes, unsigned *secondsOut);

// Waits the given seconds while calling back; 1 when the time elapsed, 0 when the callback aborted
// (or no timer could be made). The callback does the actual waiting, for example during codes 1 and 5.
int vrkSleep(unsigned seconds, vrSleepCallback_t callback, void *arg);
int timerSleep(unsigned seconds);

// Time of day, {seconds, microseconds}, and the microseconds between two of them. SubTod treats a later
// value whose seconds are below the earlier one's as the next day and adds 86400 to it in place.
int GetTod(struct timeval *out);
double SubTod(struct timeval *later, struct timeval *earlier);
