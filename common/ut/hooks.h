// Hooks that every program supplies under the same names and that the client core calls.
// The core links defaults (hooks.cpp; the sign-on hook's in common/com/sesshook.cpp) that a program replaces
// with its own definitions.
#pragma once
#include <cstdint>

// Yield hook, called with 0 during long work (network waits, trace resets, log pruning, sorting ...).
void SwitchProcess(int arg);

// Sign-on hook: the session layer asks for node name, passwords, registration or shows connection data;
// the records of each code are in common/com/sesscntl.h.
int gsLoginCallback(uint16_t code, void *record);
