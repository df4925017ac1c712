// File-layer services that the core start-up and clean-up call: the mutex objects of the file and platform
// layers (empty: one thread per process) and the release of the file-system status helper and its shared block.
#pragma once
#include <sys/types.h>

void fioMutexInit();
void fioMutexDestroy();
void psbmMutexInit();
void psbmMutexDestroy();

// Ends a running status helper (SIGTERM, reaped without waiting) and forgets its process id. The removal
// of the helper's shared block and semaphore set joins it with the status-helper client, which owns them.
void vrkcleanUpShared();

// Process id of the running status helper, -1 when there is none; the SIGCHLD handler clears it too.
extern volatile pid_t vrkstatPID;
