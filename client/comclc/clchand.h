// Command handlers of vrkc that the dispatcher calls. The backup, archive, restore and retrieve commands, the
// deletions, CANCEL, RESTART and the scheduler are not part of this client yet: they report that the
// command is not available and refuse it. QUERY runs the sub-commands that need no listing of the server's
// inventory, SET runs SET PASSWORD, and MACRO reads commands from a file.
#pragma once
#include <cstddef>
#include <cstdint>

struct Sess_o;
struct vrkcCB_t;
struct nfDate;

int VrcArchive(Sess_o *sess);
int VrcIncrBack(Sess_o *sess);
int VrcSelBack(Sess_o *sess);
int VrcRestore(Sess_o *sess);
int VrcRetrieve(Sess_o *sess);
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
// The schedule that runs, as a name and a date text -> false when no scheduler runs.
bool clcCurrentSchedule(vrkcCB_t *cb, char *name, size_t nameSize, char *dateText);
// Deletes a scheduler that still runs (the interrupt path).
void clcDeleteScheduler(vrkcCB_t *cb);

// Result of a command this client does not offer yet, after its message: the request is refused.
constexpr int CLC_RC_NOT_AVAILABLE = 1;
