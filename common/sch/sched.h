// The scheduled client: the scheduler object of the SCHEDULE command and its state machine. Each pass asks the
// server for the node's next scheduled event and decides from the answer whether to sleep until the next query,
// to sleep until the event's window opens, to wait for the server's contact (prompted mode) or to run the event
// now; a failed query is asked again after the retry period. An outside timer program can take over the waits
// between queries through a timer file. Every message the scheduler prints also reaches the schedule log (the
// caller sets the message layer's copy flag).
#pragma once
#include "common/sch/schverb.h"
#include "common/ut/timers.h"
#include <cstdint>

struct AcceptorObj;
struct Sess_o;
struct SchedObj;

// States of the machine, by number.
enum : int32_t {
    SCHED_STATE_NONE = 0, // between creation and InitScheduler
    SCHED_STATE_SLEEP_REFRESH = 1,
    SCHED_STATE_SLEEP_EXECUTE = 2,
    SCHED_STATE_SLEEP_RETRY = 3,
    SCHED_STATE_QUERY = 4,
    SCHED_STATE_EXECUTE = 5,
    SCHED_STATE_WAIT_FOR_SERVER = 6,
    SCHED_STATE_WRITE_SLEEP = 7,
    SCHED_STATE_STOP = 8,
};

// Return codes of the pending-schedule query besides the session's: the server's scheduling mode does not fit
// the client's.
enum : int {
    RC_SCHED_MODE_PROMPTED_ONLY = 303, // a polling client was told a mode it refuses
    RC_SCHED_MODE_NOT_POLLING = 304,   // a polling client was told a mode it does not know
    RC_SCHED_MODE_NOT_PROMPTED = 305,  // a prompted client was told a mode other than either or prompted
};

// Runs one command line through the program's command dispatcher -> 0 success, 4 done without a retry,
// anything else failed.
typedef int (*schedCommand_t)(char *commandLine, void *context);

constexpr uint32_t SCHED_CMD_BUFFER_SIZE = 1280; // a schedule's pre- or post-command, terminator included
constexpr uint32_t SCHED_LISTENER_TEXT_SIZE = 65;
// An event's options text as messages show it: the letters PASSWORD needs at least, and the room for the text
// with a password value replaced by asterisks.
constexpr unsigned SCHED_PASSWORD_ABBREV = 3;
constexpr size_t SCHED_SHOWN_OPTIONS_SIZE = SCHED_TEXT_SIZE + 16;

// The object's private data, created zero-filled with it.
struct schedPrivate_t {
    int32_t state;
    pendingSchedule_t current; // the last answer to the pending-schedule query
    uint16_t mode;             // in use: 1 polling, 2 prompted
    uint16_t agreedMode;       // settled with the server by the last successful query
    int32_t lastSchedMode;     // SCHEDMODE at the last query
    int16_t retryCount;        // MAXCMDRETRIES
    int16_t retryPeriod;       // RETRYPERIOD, minutes
    int16_t queryPeriod;       // QUERYSCHEDPERIOD, hours
    int32_t running;           // the loop ends at 0
    uint32_t sleepMinutes;     // length of the next sleep state
    vrTimer_t *sleepTimer;     // the timer of a sleep state in progress
    int32_t blockingSleep;     // 1: a sleep state blocks for the whole sleep
    int32_t externalTimer;     // 1 once UseExternalTimer was called
    char *timerFile;           // owned copy of its name
    int32_t executeAfterWait;  // the wait that ends now was for the event's window
    Sess_o *sess;              // not owned
    schedCommand_t command;
    void *commandContext;
    vrSleepCallback_t sleepCallback;
    void *sleepData;
    char listenerAddress[SCHED_LISTENER_TEXT_SIZE];
    char listenerPort[SCHED_LISTENER_TEXT_SIZE];
    AcceptorObj *listener; // prompted mode only; owned
    char preCommand[SCHED_CMD_BUFFER_SIZE];
    char postCommand[SCHED_CMD_BUFFER_SIZE];
    SchedObj *owner;
    int32_t inEvent; // 1 while an event runs, and after one that an interrupt cut short
};

struct SchedObj {
    int (*InitScheduler)(SchedObj *object);
    int (*Scheduler)(SchedObj *object);
    int (*DoState)(SchedObj *object);
    int (*ExecuteSchedule)(SchedObj *object);
    int (*QueryPendingSchedule)(SchedObj *object);
    pendingSchedule_t *(*GetCurrentSchedule)(SchedObj *object);
    void (*UseImmediateSleeps)(SchedObj *object, int32_t blocking);
    void (*UseExternalTimer)(SchedObj *object, const char *fileName);
    int (*QuerySchedules)(Sess_o *sess);
    schedPrivate_t *priv;
};

// -> the object in state 0, running, with blocking sleeps; null when memory runs out. The session and the
// contexts are not owned.
SchedObj *new_SchedObj(Sess_o *sess, schedCommand_t command, void *commandContext, vrSleepCallback_t sleepCallback,
                       void *sleepData);
// Frees the timer file name, ends a listener, and frees the object; a null object is ignored.
void delete_SchedObj(SchedObj *object);

// The program's switch around the wait for the server's contact: called with true before the scheduler waits
// on the listener and with false after it. vrkc makes that wait a safe point for interrupts with it; it is
// set by the program, so that the library's users need not link the command-line yield hook.
typedef void (*schedWaitHook_t)(bool waiting);
void schedSetWaitHook(schedWaitHook_t hook);
// Whether the scheduler is between events (sleeping, asking the server, waiting for its contact) rather than
// running one, or having run one that an interrupt cut short: an interrupt there is an ordinary stop.
bool schedBetweenEvents(const SchedObj *object);

// Prints the length of a wait of minutes and waits it through the sleep callback -> 1 when the time ran out,
// 0 when the callback ended the wait.
int NightyNight(schedPrivate_t *priv, uint32_t minutes);
// Seconds of a wait of minutes on the scheduler's clock. The test flag SCHEDMINUTE:n makes a minute last n
// milliseconds (rounded up to whole seconds), so that tests of periods in minutes and hours run in seconds.
unsigned schedSeconds(uint32_t minutes);
// The retry and query periods in force, never 0: a period of 0 (only a server can set one) would make the
// scheduler ask or retry without pause.
uint32_t schedRetryMinutes(const schedPrivate_t *priv);
uint32_t schedQueryMinutes(const schedPrivate_t *priv);
