// Mutex objects of the file and platform layers, which have nothing to guard in a single-threaded
// process.
#include "common/fio/fioshared.h"

void fioMutexInit() {}
void fioMutexDestroy() {}
void psbmMutexInit() {}
void psbmMutexDestroy() {}
