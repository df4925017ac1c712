// Terminal and process services of the command-line programs: redirection tests, the choice between the line
// editor and plain line input, the password read without echo, the usable screen size, the signal set-up at
// start and at clean-up, the exit statuses and the exit call, and the blanking of passwords in the argument
// vector. vrkc and vrkadmc link this module unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

// 1 when standard output (input) is a regular file or a pipe, else 0 (also when its status cannot be read).
int clUtIsStdoutRedirected();
int clUtIsStdinRedirected();

// Start-up: hands the argument vector to the core's process initialisation, makes handler the interrupt action
// of SIGINT, SIGQUIT and SIGTERM (below) with -1 as the code of a second signal, ignores SIGPIPE, SIGUSR1 and
// SIGXFSZ -> 0. The argument count is not used.
int clUtPreInitialize(int argc, char **argv, void (*handler)(int));

// Interrupts. The signal handler only notes the signal: the program's interrupt action (which signs off, shows
// what it must and cleans up) runs in the main flow at the next safe point, where the program calls
// clUtCheckInterrupt; the waits of this library (line editor, answers, passwords) end when a signal is noted.
// A second signal while one is noted ends the process at once with the exit status of the code *secondCode
// holds then.
void clUtSetInterruptAction(void (*action)(int), const volatile int *secondCode);
// Notes sig as an interrupt from now on (without the restart flag, so that a waiting read returns).
void clUtCatchSignal(int sig);
// The signal noted, or 0.
int clUtInterruptPending();
// Runs the interrupt action with the signal noted; nothing when none is.
void clUtCheckInterrupt();
// With on, the core's waits for the server become safe points too (SwitchProcess runs clUtCheckInterrupt):
// for a program that only waits for what the server pushes, with no exchange of its own under way.
void clUtInterruptWhileWaiting(bool on);
int clUtPostInitialize();      // -> 0
int clUtExitingNotification(); // -> 0

// 1 when lines must be read with plain line input: the EDITOR option is off or standard input is redirected.
int clUtUseFget();

// Reads one password line from the controlling terminal with echo off into buffer (at most size - 1
// characters; the rest of the line is dropped), upper-cased -> 0, or -1 when there is no terminal or its
// modes cannot be read or set. An interrupt typed meanwhile is passed on to the program's own SIGINT action
// once the terminal is restored.
int clUtReadPassword(char *buffer, uint16_t size);

// The last usable row and column: 23 and 1024 when standard output is a file, a pipe or the system console;
// else the terminal's size less one each, or 23 and 79 when it reports none. Nothing when a pointer is null.
void clUtGetScreenSize(int32_t *rows, int32_t *columns);

// Exit statuses of vrkc and vrkadmc. A process reports 0 to 255 only, so the return code of the last command
// (or of the start-up step that ended the run) is mapped by this table; no failure may come out as 0. The
// README's table "Exit statuses" says which command gives which code.
//
//   return code                                      exit status
//   0                                                0    success
//   1 to 239                                         the code itself
//   400 to 499                                       240  an option on the command line was refused
//   -50 to -59, 500                                  241  the server was not reached or the connection was lost
//   CL_RC_PASSWORD_NOT_STORED                        242  the work was done, but the node's password could not
//                                                         be written to the password file
//   -1 and every other code                          255  failure
enum : int { CL_RC_PASSWORD_NOT_STORED = 242 };
int clUtExitStatus(int rc);
// Whether the code says that the server was not reached or the connection to it was lost (exit status 241): the
// command handlers return such a code as it is, so that a script can tell a server that is down from a refused
// command or objects that failed.
bool clUtServerLost(int rc);

// Clean-up: SIGINT, SIGQUIT and SIGTERM are ignored from now on, so the clean-up cannot start twice.
void clUtCleanUp();
// Ends the process through exit(), so that buffered output is written, with the exit status of the code.
[[noreturn]] void clUtExit(int code);
int clUtCanPrintInCleanUp(); // -> 1

// Blanks the value bytes of every password option word (utPasswordValue of common/ut/strutil.h) in the
// argument vector, so that neither the process list nor the process's command line shows them; the "="
// becomes the end of the word.
void clUtBlankPasswordArgs(int argc, char **argv, unsigned minimum);
