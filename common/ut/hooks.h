// Hooks that every program supplies under the same names and that the client core calls.
// The core links a do-nothing SwitchProcess; a program that needs to yield defines its own.
#pragma once
#include <cstdint>

// Yield hook, called with 0 during long work (network waits, trace resets, log pruning, sorting ...).
void SwitchProcess(int arg);

// Sign-on hook: the session layer asks for node name, passwords, registration or shows connection data.
int gsLoginCallback(uint16_t code, void *record);
