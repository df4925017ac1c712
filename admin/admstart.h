// Start-up of vrkadmc: the core, the options from the option files and the command line into the process
// settings, the administrator's sign-on, and the choice between command, console and mount mode.
#pragma once
#include <cstdint>

// Exit codes of a refused command line.
enum : int {
    ADM_RC_ARG_TOO_LONG = 8, // also: the output file cannot be opened
    ADM_RC_OPTION_REFUSED = 9,
    ADM_RC_COMMAND_IN_MODE = 10,
    ADM_RC_NO_CREDENTIALS = 11,
};

// The whole program: start-up, one mode, exit. Never returns.
[[noreturn]] void admMain(int argc, char **argv);

int ProcessAllOptions(int argc, char **argv);
int ParseCommandLine(int argc, char **argv);
void DisplayOptionErrMsg(int rc, uint32_t lineNumber, const char *keyword, const char *lineText, const char *fileName);
void DisplayProcessingOptions();
// Opens the output file for writing, unbuffered -> 0, or 8 after message 8020.
int OpenOutputFile(const char *name);
int InitializeEnvironment();
