// Command handlers of vrkc that the command table (clctable.cpp) names; the backup and archive commands are in
// clbackup.h, RESTORE (also as RESTART RESTORE), RETRIEVE and DELETE ARCHIVE in clrest.h, the queries of the
// server in clquery.h, SET ACCESS, DELETE FILESPACE and CANCEL RESTORE in cldelset.h, the scheduler in
// common/sch/sched.h. QUERY runs here the sub-commands that print what the client holds, SET runs SET PASSWORD,
// and MACRO reads commands from a file.
#pragma once
#include <cstddef>
#include <cstdint>

struct vrkcCB_t;

// Result of a command this client does not offer yet, after its message: the request is refused.
constexpr int CLC_RC_NOT_AVAILABLE = 1;
// Result of a command refused in the state the client is in (SCHEDULE without a stored password, or in LOOP).
constexpr int CLC_RC_REFUSED = 1;
// Names a command this client does not offer yet (message 1822) -> CLC_RC_NOT_AVAILABLE.
int clcNotAvailable(const char *command);
// Runs the sub-command of cb by the sub-command table of its command -> the handler's code; a sub-command
// without a handler is refused by name ("QUERY BACKUP"), an id the table lacks gives 1.
int clcRunSubCommand(vrkcCB_t *cb);

int VrcQueryTop();
int VrcDeleteTop();
int VrcSetTop();
int VrcCancelTop();
int VrcRestartTop();
// Opens the file of operand 0 as the next input level -> 0, or -1 after its message.
int VrcMacro();
// HELP: the help viewer (common/hlp/hlpview.h).
int Help(int mode);
// The SCHEDULE command once its password and mode checks have passed -> the scheduler's result.
int VrcSchedule(vrkcCB_t *cb);
// The schedule that runs, as a name and a date text (at least 24 bytes) -> false when no scheduler runs.
bool clcCurrentSchedule(vrkcCB_t *cb, char *name, size_t nameSize, char *dateText);
// Deletes a scheduler that still runs (the interrupt path).
void clcDeleteScheduler(vrkcCB_t *cb);

// The sub-commands that print what the client holds: QUERY OPTIONS, TRACESTATUS, SESSION, INCLEXCL and TSA,
// and SET PASSWORD.
int clcQueryOptions(vrkcCB_t *cb);
int clcQueryTraceStatus(vrkcCB_t *cb);
int clcQuerySession(vrkcCB_t *cb);
int clcQueryInclExcl(vrkcCB_t *cb);
int clcQueryTsa(vrkcCB_t *cb);
int clcSetPassword(vrkcCB_t *cb);
