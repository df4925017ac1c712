// Core start-up and clean-up of every program and of the library, and (through anchor.h, in the runtime) the
// main anchor they set up. Both go with vrcore.cpp into the file layer's library (vrkfs), above the session's
// communication table and the file layer's mutexes that the start-up brings up.
#pragma once
#include "common/ut/anchor.h"

// Brings the heap statics, the pool table, the communication table, the mutex objects and the NLS global
// object up; always 0. Called first, before anything else is allocated.
int vrCoreInit();
// Releases all of it in the opposite direction and returns every heap byte; always 0. Called last.
int vrCoreCleanUp();
