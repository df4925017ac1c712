// vrkc's RESTORE and RETRIEVE commands and DELETE ARCHIVE: the operands parsed against the server's file spaces
// and the destination checked, the restore specification filled from the command's options, the restore list
// built by query, with PICK narrowed to the entries the user picks on the pick list (clpick.h), and run by the
// engine with the progress output of clrprog.h (for DELETE ARCHIVE the listed copies deleted on the server with
// the backup progress output of clbprog.h). A RESTORE of a whole directory that asks for no listing lets the
// server choose and send the objects (nqrest.h), and RESTART RESTORE takes up one of the server's restartable
// restores that way. The run statistics are shown by the dispatcher afterwards.
#pragma once

struct Sess_o;
struct restSpec_t;
struct RestartList_t;
struct RestartEntry_t;

// RESTORE -> 0 success or nothing to do, -1 for an operand or set-up error (a message was printed), 1 when the
// session could not be opened, otherwise the engine's code.
int VrcRestore(Sess_o *sess);
// RETRIEVE: the same codes.
int VrcRetrieve(Sess_o *sess);
// DELETE ARCHIVE -> 0 (also when nothing matched or the user declined), 1 when the session could not be opened or
// the node may not delete archive copies, -1 for an operand or set-up error.
int VrcDeleteArchive(Sess_o *sess);

// Fills the command's part of a restore specification made by rmInitDefaultSpec: subdirectories, the date
// window and point in time, preserve path, replace and mount-prompt modes, the description and the flags the
// source's name implies.
void InitRestSpec(restSpec_t *spec, const char *matchedFileSpace);

// What the chosen restartable restore is for.
enum : int { CL_RESTART_TO_RESTART = 0, CL_RESTART_TO_CANCEL = 1 };
// Lists the restartable restores and asks for one of them -> 0 with *chosen, 101 when the user quits, -1 when
// the entry cannot be had.
int ChooseRestartSession(RestartList_t *list, RestartEntry_t **chosen, int purpose);
