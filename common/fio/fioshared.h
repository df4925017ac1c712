// File-layer services that the core start-up and clean-up call: the mutex objects of the file and platform
// layers (empty: one thread per process). The status helper's clean-up is in common/fs/vrkstatc.h.
#pragma once

void fioMutexInit();
void fioMutexDestroy();
void psbmMutexInit();
void psbmMutexDestroy();
