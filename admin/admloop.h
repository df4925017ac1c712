// The command mode of vrkadmc: commands read from the command line, the terminal, redirected input or macro
// files (which nest), assembled from continued lines, redirected into files, and sent to the server one by
// one. Inside a macro the commands form one unit of work, committed at its end or rolled back at the first
// failure, unless every command is committed by itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Sess_o;

// Limits of the command mode.
enum : uint32_t {
    ADM_MAX_MACROS = 10,   // open macro files
    ADM_LINE_MAX = 256,    // characters of an input line as read, its line end included when kept
    ADM_READ_SIZE = 259,   // buffer of one read
    ADM_TOKEN_SIZE = 1000, // a token: at most 999 characters
    ADM_FIRST_TOKEN_SIZE = 30,
};

// Results of the command mode besides 0 and the server's codes.
enum : int {
    ADM_RC_LEAVE = -1,        // the program is to end
    ADM_RC_BAD_REDIRECT = 11, // the command was not run
    ADM_RC_DROPPED = 12,      // the command could not be assembled
    ADM_RC_TOO_LONG = 13,     // the command is too long after argument substitution or expansion
    ADM_RC_MACRO = 16,        // the macro could not be started
};

extern FILE *incmds;
extern int macrolevel;
extern FILE *inmacro[ADM_MAX_MACROS];
extern char *macrocmd[ADM_MAX_MACROS];
extern int macrorc;
extern char lastCmdSent[1500];

// The loop; returns when the program is to end.
void CommandModeProcessing(Sess_o *sess);
// One command -> -1 leave, 0, or the failure code (a confirmation request is resolved inside).
int ProcessCommand(Sess_o *sess, const char *text, int echo);
// Opens the macro file the command names -> 0 or 16.
int ProcessMacro(const char *text);
// Sends one command and shows its response -> as ProcessCommand, or 1 when the server asks for confirmation.
int SendCommandToServer(Sess_o *sess, const char *text, int echo, int confirm);

// The token-th token (from 1) of text into destination (at most size - 1 characters), or an empty string.
char *GetAToken(char *destination, const char *text, int token, int size);
// A command whose first two words are REGISTER or UPDATE and NODE or ADMIN (abbreviated, any case): its fourth
// word is a password.
bool admIsPasswordCommand(const char *verb, const char *object);
// Where the password of such a command lies in it (a byte offset and length) -> false for any other command.
bool admPasswordSpan(const char *command, size_t *offset, size_t *length);
// The command as it is shown (echo, output file): the password of such a command as asterisks -> out (size
// bytes, always terminated).
char *admHidePassword(const char *command, char *out, size_t size);
// Copies source to destination (which may be the same buffer), dropping the comments of macros -> the copy's
// length, -1 for an open quote, -2 for an open comment.
int ParseString(char *destination, const char *source);
// 1 when word is keyword abbreviated to at least minimum characters (with "=value" when a value is wanted,
// at most maxValue characters long), else 0.
int ValidateParam(const char *word, const char *keyword, int minimum, int wantsValue, int maxValue);
