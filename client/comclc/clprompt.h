// Questions of the command-line client and its small screen helpers: an answer read and checked against the
// answer letters that the message repository keeps with the question, the yes/no question, the media-mount
// question, the countdown of a timed wait, the operands of SET PASSWORD, and clearing, backspacing and
// writing on the screen. Questions go to standard error, so that they reach the user when output is
// redirected.
#pragma once
#include "common/ut/timers.h"
#include "common/ut/vrktypes.h"
#include <climits>
#include <cstdint>

struct Sess_o;

// CheckResp's result when standard input has ended before a valid answer came. No valid answer has this
// value: letters give 1 to 7, "*" 128 to 383 and a number its negation (at most 2147483647).
constexpr int CL_NO_ANSWER = INT_MIN;

// Reads answers until one fits the answer letters of message msgno (the caller has printed the question):
// the letter's position counted from 1; for "*" the first byte as a signed 8-bit value + 256; for "#" the
// negated number. A wrong answer shows message 11165 with the allowed answers and is read again.
int CheckResp(uint32_t msgno);
// Message 11166 and its answer: true for its first answer letter.
vrBool_t PromptYN();
// One answer line from standard input without its newline and leading blanks, at most maximum characters
// (answer holds maximum + 1); a longer line is cut and its rest dropped. Empty at end of input.
void ReadAnswer(char *answer, int maximum);

// The media-mount question -> 908 wait and ask again, 909 wait and ask no more, 910 skip this object (only
// when option 3 is offered), 911 skip the volume (only when option 4 is offered), 912 skip every object that
// needs a mount, 101 cancel (also at end of input).
int ciDoMountPrompt(const char *objectName, const char *volumeText, const char *deviceText, int option3Allowed,
                    int option4Allowed);

// Callback of vrkSleep showing a countdown that the user may end with Q -> 140, or 101 to stop the wait; a
// noted interrupt stops it too. It shows nothing when standard output is redirected or messages are QUIET.
// The context is not used.
int clcSleepCallbackFunc(int code, vrTimer_t *timer, void *context);

// SET PASSWORD: form 0 (the SET command) passes the sub-command word first. Operands: the old password, then
// the new one, both upper-cased in place; a missing one is asked for at sign-on -> the password change's
// result, or 1 after message 1102 for too many operands.
int SetPassword(int form, char **operands, uint16_t count, Sess_o *sess);

// Clears the screen for the terminal type in TERM; output that goes to no terminal (a pipe, a file) is left
// plain.
void ClearScrn();
void clcGetScreenSize(int32_t *rows, int32_t *columns);
// count backspaces; with erase each also blanks the character it moves over.
void doBackSpace(uint8_t count, int erase);
// Writes the text byte by byte -> its length modulo 256.
uint8_t putString(const char *text);
