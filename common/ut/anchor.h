// The main anchor: a process-wide registry of 64 object pointers through which a host hands per-thread context
// objects to the core. The runtime holds it, so that every layer may reach it.
#pragma once
#include <cstdint>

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
