// Command table and command-line parser of vrkc: one command line (the program's arguments, a line typed in
// LOOP mode or read from a macro, or a scheduled command) becomes a command id, a sub-command id, operands and
// the command's options in vrkcCB; every other option on the line goes to the options object. The same entry
// also runs the early scan that picks a few options out of the arguments before the option files are read.
#pragma once
#include "common/filem/fmparse.h"
#include <cstdint>

// One row of the command table and of the sub-command tables.
struct clcCmdEntry_t {
    const char *name;
    uint8_t minLen;
    int32_t id;
    const uint16_t *options; // allowed option ids ending in 0, or null
};

extern const clcCmdEntry_t cmdTable[];
extern const int cmdTableRows;
extern const clcCmdEntry_t delsubcmdtab[];
extern const clcCmdEntry_t setsubcmdtab[];
extern const clcCmdEntry_t qrysubcmdtab[];
extern const clcCmdEntry_t cancelsubcmdtab[];
extern const clcCmdEntry_t restartsubcmdtab[];

// The options picked out before the option files are read, ended by a row without keyword.
enum : int {
    CLC_LOCAL_OPTFILE,
    CLC_LOCAL_USELARGEBUFFERS,
    CLC_LOCAL_LARGECOMMBUFFERS,
    CLC_LOCAL_TRACEMAX,
    CLC_LOCAL_TRACEFILE,
    CLC_LOCAL_CLUSTERNODE,
    CLC_LOCAL_NODENAME,
    CLC_LOCAL_ROWS
};
extern clPreScanEntry_t clcLocalOptions[];

// Parses one command line -> 0 with a command ready (command id 0 at the end of a macro file); 1 for an empty
// line or conflicting options; -1, 400, 177, 102 or the option validator's code after its message. With an
// early-scan table only that scan runs.
int clcParseCmdLine(int argc, char **argv, clPreScanEntry_t *early);
// Command id of a token: 98 for a leading ESC, else the first table row that the token abbreviates, else 0.
int ParseCommand(const char *token, int *rowIndex);
// Id of the first row that the (upper-cased) token abbreviates; 0 with *rowIndex -1 when none.
int ParseSubCommand(const char *token, const clcCmdEntry_t *table, int rows, int *rowIndex);
// Reads the next line of LOOP or macro input into line (2048 bytes) -> 0, 1 for an empty line, -1 at the end
// of a macro file. End of terminal input ends the program with exit code 0.
int argSetup(char *line);
// Joins the arguments from the second on into one line (2048 bytes), quoting those that hold blanks; a
// password option's value is then cut off in argv so that it no longer shows in the process list.
void remakeCmdLine(int argc, char **argv, char *line);
// Page prompt of listings -> 0, or 101 when the user ends the output.
int CheckPrompt(int *count, int *reset, int *stop);
// Signs the session on when it is not yet; a failure is reported and parsing goes on.
void clcParseCheckSession();
// 1 puts the kept REPLACE, SUBDIR, SCROLLPROMPT and SCROLLLINES back into the options, 2 keeps their
// current values.
void SetPersistentOptionBlock(int mode);
