// The yield hook of the command-line programs, in a file of its own: only a program that calls
// clUtInterruptWhileWaiting links it and so replaces the core's empty default. A program with a hook of its own
// (the programming interface) may then link any other part of this library without two definitions of it.
#include "client/comclc/clutil.h"
#include "common/ut/hooks.h"

namespace {
bool interruptWhileWaiting = false;
}

void clUtInterruptWhileWaiting(bool on) { interruptWhileWaiting = on; }

// The command-line programs have no display to keep alive during long work; a program that only waits for the
// server may be interrupted here.
void SwitchProcess(int)
{
    if (interruptWhileWaiting) clUtCheckInterrupt();
}
