// The base of vrkadmc that every other module stands on: the process-wide settings filled by the command line,
// the one output routine through which all output passes (terminal, output file, redirection file), the
// messages of return codes, the opening and closing of the administrator's session, and every way out.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

struct Sess_o;
struct clEditor_t;

// How the program runs (`mode`).
enum : int { ADM_MODE_BATCH = 0, ADM_MODE_INTERACTIVE = 1, ADM_MODE_CONSOLE = 2, ADM_MODE_MOUNT = 3 };

// Table layout choice (`displayMode`).
enum : int { ADM_DISPLAY_AUTO = 0, ADM_DISPLAY_TABLE = 1, ADM_DISPLAY_LIST = 2 };

// Sizes of the texts below, terminator included.
enum : uint32_t {
    ADM_FILENAME_SIZE = 101,   // output and redirection file names: at most 100 characters
    ADM_CMD_SIZE = 1500,       // a command: at most 1,499 characters
    ADM_UOW_CMD_SIZE = 30,     // the commit and rollback commands
    ADM_LINE_SIZE = 1552,      // one output line
    ADM_REDIRECT_WIDTH = 1545, // the line width while output goes to a file
};

extern int mode;
extern int justdoit;   // 1: never ask for confirmation
extern int itemcommit; // 1: every command of a macro is committed by itself
extern int fileout;    // 1: an output file is open
extern int fileopenrc; // result of opening the output file (0 or 8)
extern char outfile[ADM_FILENAME_SIZE];
extern FILE *outlist;
extern int batchRedirectOutput; // 1: redirected output goes to standard output; every command counts as redirected
extern int quietmode;           // 1: nothing is written to standard output
extern int echoall;             // 1: every command is echoed and the processing options are shown at start
extern int commadelim;
extern int tabdelim;
extern int displayMode;
extern char fullcmd[ADM_CMD_SIZE];
extern int maxrc;         // the exit code so far
extern int redirectlevel; // -1: no redirection; else the macro level at which it was opened
extern char redirectfile[ADM_FILENAME_SIZE];
extern FILE *redirectfileout;
extern char CommitCmd[ADM_UOW_CMD_SIZE];
extern char RollbackCmd[ADM_UOW_CMD_SIZE];
extern Sess_o *staticSessP; // the session, for the interrupt handler
extern clEditor_t *editorHandle;

// Writes a text: with redirect set and a redirection active (and batchRedirectOutput 0) to the redirection file
// only; otherwise to standard output (unless quiet, or a batch command with an output file) and to the output
// file when one is open.
void OutText(const char *text, int redirect);
// The repository message with its inserts through OutText; messages of severity W, E and S are also logged.
void OutMsg(unsigned msgno, int redirect, ...);

// The message that stands for a return code (nothing for 137; message 1235 for a code without one).
void DisplayErrorMessage(int rc);
// The message number DisplayErrorMessage shows for a code: 0 for none, 1235 for an unknown code.
unsigned admErrorMessageFor(int rc);

// Signs the administrator on (console, mount or command client type) -> 0 or the sign-on's code, whose
// message has been shown.
int EstablishServerSession(Sess_o *sess);
void InitializeSessionValues(Sess_o *sess);
// Signs off when signed on, closes and terminates the session; it can be signed on again afterwards.
void CloseServerSession(Sess_o *sess);

// The ends of the program. ExitClient ends the editor, closes and deletes the session (when given), releases
// the shared resources, shows the highest return code, closes the output file and the message repository.
// ExitClient2 does the same without the messages and without the repository (it could not be opened).
[[noreturn]] void ExitClient(Sess_o *sess, int code);
[[noreturn]] void ExitClient2(Sess_o *sess, int code);
// ExitProgram ends the process with the exit status of the code (the table of client/comclc/clutil.h).
[[noreturn]] void ExitProgram(int code);

// The interrupt action (SIGINT, SIGTERM, SIGHUP, SIGQUIT), run at the next safe point of the main flow: the
// program ends with the highest return code so far. SetBreakHandler catches the signals for it.
void BreakHandler(int signal);
void SetBreakHandler();

// Raises maxrc to rc when rc's magnitude is larger.
void admRaiseMaxrc(int rc);

// The repository message with its inserts, as shown (messages of severity W, E and S are also logged).
std::string admFormatMessage(unsigned msgno, va_list args);
// The text of a repository message without inserts and without its line end: keywords, prompts, labels.
std::string admMessageText(unsigned msgno);
// The commit or rollback command into CommitCmd or RollbackCmd from its message.
void admFormatUowCommand(char *command, unsigned msgno);

// Upper-cases a text in place outside quotes (single or double).
void UpperCase(char *text);
// File names are used as they are on this platform.
void ConvertFileName(char *name);
