// Mutex objects of the file and platform layers, which have nothing to guard in a single-threaded
// process, and the clean-up of the file-system status helper at exit.
#include "common/fio/fioshared.h"
#include <csignal>
#include <sys/wait.h>

volatile pid_t vrkstatPID = -1;

void fioMutexInit() {}
void fioMutexDestroy() {}
void psbmMutexInit() {}
void psbmMutexDestroy() {}

void vrkcleanUpShared()
{
    pid_t helper = vrkstatPID;
    if (helper > 0) {
        kill(helper, SIGTERM);
        waitpid(helper, nullptr, WNOHANG);
    }
    vrkstatPID = -1;
}
