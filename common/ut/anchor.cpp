// The main anchor: the process-wide registry of object pointers (see anchor.h), part of the runtime library so
// that every layer may reach it.
#include "common/mem/vrkmem.h"
#include "common/ut/anchor.h"

MainAnchor *GAnchorP = nullptr;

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
