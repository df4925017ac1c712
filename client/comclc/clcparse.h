// Command table and command-line parser of vrkc: one command line (the program's arguments, a line typed in
// LOOP mode or read from a macro, or a scheduled command) becomes a command id, a sub-command id, operands and
// the command's options in vrkcCB; every other option on the line goes to the options object. The same entry
// also runs the early scan that picks a few options out of the arguments before the option files are read.
// The tables, with each command's handler, are in clctable.cpp.
#pragma once
#include "common/filem/fmparse.h"
#include <cstdint>
#include <span>

struct vrkcCB_t;

// Runs the parsed command of cb -> its return code. A row without a handler names a command this client does
// not offer yet: the dispatcher refuses it by name.
using clcHandler_t = int (*)(vrkcCB_t *cb);

// One row of a sub-command table. Rows of one id are spellings of one sub-command: the first of them names it
// and holds its handler, and the others must hold the same handler.
struct clcSubCmdEntry_t {
    const char *name;
    uint8_t minLen;
    int32_t id;
    const uint16_t *options; // allowed option ids ending in 0, or null
    clcHandler_t handler;
};

// One row of the command table. A command with sub-commands has their table, and its handler runs the
// sub-command's (clcRunSubCommand). Rows of one id share the first row's handler.
struct clcCmdEntry_t {
    const char *name;
    uint8_t minLen;
    int32_t id;
    const uint16_t *options; // allowed option ids ending in 0, or null
    std::span<const clcSubCmdEntry_t> subCommands;
    clcHandler_t handler;
};

extern const std::span<const clcCmdEntry_t> cmdTable;
extern const std::span<const clcSubCmdEntry_t> delsubcmdtab;
extern const std::span<const clcSubCmdEntry_t> setsubcmdtab;
extern const std::span<const clcSubCmdEntry_t> qrysubcmdtab;
extern const std::span<const clcSubCmdEntry_t> cancelsubcmdtab;
extern const std::span<const clcSubCmdEntry_t> restartsubcmdtab;

// The first command-table row of a command id, or null (ids 0 and 98 have none).
const clcCmdEntry_t *clcCommandRow(int32_t id);
// The first row of a sub-command id in a table, or null.
const clcSubCmdEntry_t *clcSubCommandRow(std::span<const clcSubCmdEntry_t> table, int32_t id);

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
int ParseSubCommand(const char *token, std::span<const clcSubCmdEntry_t> table, int *rowIndex);
// Reads the next line of LOOP or macro input into line (2048 bytes) -> 0, 1 for an empty line, -1 at the end
// of a macro file, 2 for a line longer than the buffer takes (refused with message 1157, its rest dropped).
// End of terminal input ends the program with exit code 0.
int argSetup(char *line);
// Joins the arguments from the second on into one line (2048 bytes), quoting those that hold blanks; a
// password option's value is then blanked in argv so that it no longer shows in the process list. -> false,
// with line empty, when the joined line would not fit: the command line is refused, never cut.
bool remakeCmdLine(int argc, char **argv, char *line);
// Page prompt of listings -> 0, or 101 when the user ends the output.
int CheckPrompt(int *count, int *reset, int *stop);
// Signs the session on when it is not yet; a failure is reported and parsing goes on.
void clcParseCheckSession();
// 1 puts the kept REPLACE, SUBDIR, SCROLLPROMPT and SCROLLLINES back into the options, 2 keeps their
// current values.
void SetPersistentOptionBlock(int mode);
