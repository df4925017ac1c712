// Core start-up and clean-up, in the order the layers depend on one another, and the main anchor.
#include "common/ut/vrcore.h"
#include "common/com/commobj.h"
#include "common/fio/fioshared.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/ut/trace.h"

MainAnchor *GAnchorP = nullptr;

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

MainAnchor *new_MainAnchor()
{
    auto *anchor = static_cast<MainAnchor *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(MainAnchor))));
    if (!anchor) return nullptr;
    anchor->store = anchorStore;
    anchor->get = anchorGet;
    anchor->slots = anchor->slotArray;
    GAnchorP = anchor;
    return anchor;
}

void delete_MainAnchor(MainAnchor *anchor)
{
    if (anchor) VRK_FREE(anchor);
}

int anchorStore(MainAnchor *anchor, void *value, int index)
{
    if (index < 0 || index >= ANCHOR_SLOTS) return -1;
    anchor->slots[index] = value;
    return 0;
}

void *anchorGet(MainAnchor *anchor, int index)
{
    if (index < 0 || index >= ANCHOR_SLOTS) return nullptr;
    return anchor->slots[index];
}
