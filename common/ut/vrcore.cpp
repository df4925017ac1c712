// Core start-up and clean-up, in the order the layers depend on one another. It brings up the session's
// communication table and the file layer's mutexes, so it sits in the file-layer library above both; the main
// anchor is in anchor.cpp.
#include "common/ut/vrcore.h"
#include "common/com/commobj.h"
#include "common/fio/fioshared.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/ut/trace.h"

int vrCoreInit()
{
    nlsCallbacks_t callbacks{}; // all null: every severity writes to standard output
    vrkInitMemStatics();
    mpPoolInit();
    commInitGlobalFuncTable();
    commMutexInit();
    fioMutexInit();
    psbmMutexInit();
    newNlsGlobalObject(&callbacks);
    // A fatal error-log or trace-file problem ends the process after this clean-up.
    nlSetFatalCleanUp(vrCoreCleanUp);
    trServices_t services{};
    services.cleanUp = vrCoreCleanUp;
    trSetServices(&services);
    return 0;
}

int vrCoreCleanUp()
{
    commGlobalTerminate();
    destroyNlsGlobalObject();
    commMutexDestroy();
    fioMutexDestroy();
    psbmMutexDestroy();
    mpDestroyAll();
    vrkFreeMemoryList();
    return 0;
}
