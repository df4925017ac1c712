// Running a scheduled event: the event's command line is built from its action, options and objects and run
// through the program's command dispatcher, or, for a Command event, the objects text runs as an operating
// system command; around it the optional pre- and post-commands. The start is announced to the server first and
// the result reported afterwards, with retries and sleeps between attempts; then the schedule log is pruned
// and the completion action applied. Also the session's reopen hook, which announces a running event again.
#pragma once
#include <cstdint>

struct SchedObj;
struct Sess_o;
struct schedPrivate_t;

constexpr uint32_t SCHED_EVENT_LINE_SIZE = 2048;

// Runs the current event -> 0; the outcome lands in the running flag.
int ExecuteSchedule(SchedObj *object);
// Runs the event -> 1 to go on with the scheduler, 0 to stop it.
int DoCommand(schedPrivate_t *priv);
// Runs an operating-system command through the shell, waiting for it or not -> its wait status, 0 when it was
// not waited for, or the no-child code (after message 1821) when it could not be started.
int osCmdExecute(schedPrivate_t *priv, const char *command, uint32_t wait);
// The result reported to the server for a wait status: the exit status, 128 plus the signal that ended the
// command, or the status itself when it is neither (a command that could not be started or collected).
int32_t schedCommandResult(int waitStatus);
// Reports the event's result, retrying every query period until it gets through -> 1, or 0 when a wait between
// attempts was ended.
int ReportResults(schedPrivate_t *priv, Sess_o *sess, int32_t result);
// SCHEDCOMPLETEACTION: QUIT ends the scheduler after this event, SHUTDOWN closes the session.
void CheckForCompleteAction(schedPrivate_t *priv, Sess_o *sess);
// The session's reopen hook of a scheduled session -> 0 or a return code.
int ReopenSchedSessionHandler(Sess_o *sess);
