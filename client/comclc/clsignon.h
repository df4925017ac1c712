// Sign-on prompts of vrkc: the program's gsLoginCallback asks at the terminal for the node name, the password,
// a new password and the contact of an open registration, and shows the session's notices, the sign-on
// summary and the connection information. Prompts and notices go to standard error, summaries to standard
// output. The program's gsLoginCallback hands every call to clcLoginCallback; the library does not define the
// hook itself, so that programs and tests linking it keep their own.
#pragma once
#include <cstdint>

// The sign-on dialogue of vrkc for one callback code (1 to 8; others give 0) -> 0 or a return code.
int clcLoginCallback(uint16_t code, void *record);

// The password of node into buffer (size bytes with the terminator), read without echo and upper-cased -> 0;
// 137 without a terminal to prompt on or for an empty password; 173 when the terminal read failed.
int DoPassword(const char *node, char *buffer, uint16_t size);
// A new password typed twice alike, after prompt message prompt -> 0, or 173 when a read failed. An empty
// or mismatching pair is asked again.
int GetNewPassword(char *buffer, uint16_t size, uint16_t prompt);

// 1 once the password file could not be written in this run (the notice of kind 14 was shown).
int clcPasswordFileFailed();
