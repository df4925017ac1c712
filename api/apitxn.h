// Transactions of the programming interface: the record an open transaction keeps in its handle (objects
// counted against the server's limit, the storage destination its objects share, the Confirm pacing of its
// data).
#pragma once
#include <cstdint>

struct vrConfirmSettings_t;

// The open transaction of a handle.
struct apiTxnRec {
    uint16_t objCount;            // objects sent or deleted in the transaction
    char *destination;            // heap copy of the copy-group destination of its first object with data
    uint32_t serverTimeout;       // the server's communication time-out, 0 when it offers none
    vrConfirmSettings_t *confirm; // when the data senders ask the server to confirm
};

struct AnchorInfo;

// Frees the handle's transaction record with its confirm settings and the object being sent, if any -> 0.
// Sends nothing: the handle's clean-up uses it too.
int apiEndTxn(AnchorInfo *info);
