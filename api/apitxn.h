// Transactions of the programming interface: the record an open transaction keeps in its handle (objects
// counted against the server's limit, the storage destination its objects share, the Confirm pacing of its
// data).
#pragma once
#include <cstdint>
#include "common/cu/cutxn.h"
#include "common/ut/trace.h"

struct vrConfirmSettings_t;

// The open transaction of a handle.
struct apiTxnRec {
    uint16_t objCount;            // objects sent or deleted in the transaction
    char *destination;            // heap copy of the copy-group destination of its first object with data
    uint32_t serverTimeout;       // the server's communication time-out, 0 when it offers none
    vrConfirmSettings_t *confirm; // when the data senders ask the server to confirm
};

struct AnchorInfo;

struct objAttrRec;
struct objName;

// The parameter checks of an object's send, in their order: the name parts, the attributes and what the send
// type asks (an archive send needs its send buffer, hasSendBuffer, and a description, if any, of at most 255
// characters) -> 0, 2000, 2104, 2050, 2102, 2105, 2016, 2028, 2018, 2004, 2065, 2101, 2010, 2100, 2022, 109.
// Wildcards in the high-level name pass with allowWildcards (ALLOWWILDCARDCH).
int apiCheckSendArgs(uint32_t sendType, bool hasSendBuffer, const char *description, const objName *name,
                     const objAttrRec *attr, bool allowWildcards);

// Frees the handle's transaction record with its confirm settings and the object being sent, if any -> 0.
// Sends nothing: the handle's clean-up uses it too.
int apiEndTxn(AnchorInfo *info);

// Opens a server transaction for one request (a query or a get) and sends it with send() -> 0, or the code of
// BeginTxn or of send. A request that failed leaves no open transaction behind: the transaction is ended with
// an abort vote, so the server does not take the next verbs as part of it.
template <typename Send> int apiRequestInTxn(Sess_o *sess, const char *who, Send send)
{
    int rc = cuBeginTxn(sess);
    if (rc != 0) {
        TRACE(TR_API, "%s: BeginTxn received rc = %d\n", who, rc);
        return rc;
    }
    rc = send();
    if (rc != 0) {
        uint8_t vote = TXN_VOTE_ABORT, reason = 0;
        cuEndTxn(sess, &vote, &reason);
    }
    return rc;
}
