// The window client's start-up and shut-down sequence. Start-up creates the process-wide objects, installs
// the out-of-memory and message-output hooks, shows the splash, reads the options in the window client's order
// (environment, command line, user option file, command line again, system option file), opens the message
// repository, and creates and signs on the session; shut-down takes all of it down again. Later steps rely on
// objects that earlier steps made, so the order is fixed.
#pragma once
#include <cstdint>

struct optError;

// The user option file named on the command line by OPTFILE, and whether one was named.
constexpr int DCG_OPTFILE_PATH_SIZE = 1280;
extern char User_Opt_File_Path[DCG_OPTFILE_PATH_SIZE];
extern int16_t is_Opt_File_Specified;

// Command-line arguments are handled in buffers of this size (79 characters); a longer one is refused.
constexpr int DCG_ARGUMENT_SIZE = 80;

class DcgAppInitAndCleanup {
public:
    // The start-up sequence -> 0, or the code with which the first sign-on failed (after its warning); every
    // other failure ends the process inside, with its own exit status.
    static int cgInitializeApplication(int argc, char **argv, const char *configuration);
    // The shut-down sequence; only the first call does anything -> 0.
    static int cgPrepareToExitApplication();
    // Options, trace and message repository -> 0; any failure ends the process.
    static int cgInitializeOptions(int clientType, const char *configuration, int argc, char **argv);
    // Applies the -NAME=value and -NAME arguments -> 0, 400, or the options object's validation code; a bad
    // argument is named on standard error (message 11314), its password values as asterisks.
    static int cgParseCommandLine(int argc, char **argv);
    // Shows an error of an option file in a warning box or in the preferences error dialog.
    static void cgReportOptionError(optError *error);
    // Shows the message of rc (none for a message repository that cannot be used) and ends the process.
    [[noreturn]] static void cgAbend(int rc);
};

// The client heap's hooks when memory runs out: ask whether to abort (2) or let the allocation fail (1); and
// the abort itself, which ends the process with status 102.
int cgNoMemAlertHandler();
int cgNoMemAbortHandler();
