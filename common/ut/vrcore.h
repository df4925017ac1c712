// Core start-up and clean-up of every program and of the library, and the main anchor: a process-wide
// registry of 64 object pointers through which a host hands per-thread context objects to the core.
#pragma once
#include <cstdint>

// Brings the heap statics, the pool table, the communication table, the mutex objects and the NLS global
// object up; always 0. Called first, before anything else is allocated.
int vrCoreInit();
// Releases all of it in the opposite direction and returns every heap byte; always 0. Called last.
int vrCoreCleanUp();

constexpr int ANCHOR_SLOTS = 64;

struct MainAnchor {
    int (*store)(MainAnchor *anchor, void *value, int index);
    void *(*get)(MainAnchor *anchor, int index);
    uint32_t count; // not maintained
    void **slots;   // slotArray
    void *slotArray[ANCHOR_SLOTS];
};

extern MainAnchor *GAnchorP;

MainAnchor *new_MainAnchor();
void delete_MainAnchor(MainAnchor *anchor);
int anchorStore(MainAnchor *anchor, void *value, int index);
void *anchorGet(MainAnchor *anchor, int index);
