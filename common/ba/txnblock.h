// One item of the backup engine's transaction list (TxnBlock), the backup callback through which the engine
// and the session layer's object sender report every step to the user interface, its codes and answers, and
// the records passed with the codes that do not carry an item. The object sender reads and fills the kind,
// names, attributes, byte counts, description, compression, mount-wait and estimate fields of an item.
// The object sender reads it too, so this header goes with the file layer's library (vrkfs).
#pragma once
#include "common/ba/barc.h"
#include <cstddef>
#include <cstdint>
#include "common/fio/fioattr.h"
#include "common/ut/vruint64.h"

struct fileSpec_t;

// Item kinds.
enum : uint32_t {
    TXN_BACK_FILE = 1,        // backup of a file or device
    TXN_BACK_DIR = 2,         // backup of a directory
    TXN_BACK_LINK = 4,        // backup of a symbolic link
    TXN_BACK_EXPIRE = 5,      // expiry of a server backup version
    TXN_ARCH_FILE = 6,        // archive of a file or device
    TXN_ARCH_DELETE = 7,      // deletion of an archive copy
    TXN_BACK_REBIND = 8,      // rebinding of a backup version to another management class
    TXN_BACK_UPDATE = 9,      // attribute update of a backed-up object
    TXN_MIGR_FILE = 21,       // space-management migration of a file
    TXN_MIGR_DELETE = 22,     // space-management deletion
    TXN_BACK_FILE_ALT = 23,   // handled like a file backup
    TXN_SM_ARCH = 24,         // space-management object, archive-like
    TXN_ARCH_FILE_DEL = 25,   // archive of a file whose local copy is deleted afterwards
    TXN_SM_ITEM = 26,         // space-management item
    TXN_SM_ITEM_ALT = 27,     // never queued; sent as data like a space-management item
    TXN_SM_ARCH_ALT = 28,     // space-management object, archive-like
    TXN_ARCH_DIR = 29,        // archive of a directory
    TXN_BACK_MOUNTPOINT = 30, // backup of a mount point, sent as a symbolic link
    TXN_ARCH_LINK = 31,       // archive of a symbolic link
    TXN_ARCH_LINK_DEL = 32,   // archive of a symbolic link whose local copy is deleted afterwards
};

// Item state flags.
enum : uint32_t {
    TXN_ST_PENDING = 0x01, // still to be sent
    TXN_ST_DONE = 0x02,    // committed or reported as failed
    TXN_ST_LEAD = 0x04,    // must be the first item of a transaction
    TXN_ST_SINGLE = 0x08,  // retried at the head of a transaction of its own
    TXN_ST_FAILED = 0x10,  // to be reported as failed and retired
    TXN_ST_FATAL = 0x40,   // the failure ends the flush
    TXN_ST_SENT = 0x80,    // sent in the running transaction
};

struct TxnBlock {
    uint32_t kind;          // item kind
    int32_t retryCount;     // sends of this item that did not end in 153
    fileSpec_t *fileSpec;   // the object's name (a copy in the list's pool)
    Attrib attrib;          // the object's attribute record
    uint32_t extraWord;     // kept for the caller; nothing reads it
    uint32_t senderWord;    // handed to the data sender, which ignores it
    uint32_t newMcId;       // rebind target
    int32_t rc;             // 0, or why the item failed or was rejected
    vrUint64_t bytesSent;   // bytes of the data stream sent, after compression (set by the sender)
    vrUint64_t bytesRead;   // bytes read from the object before compression (set by the sender)
    char *description;      // archive description, or null
    vrUint64_t objId;       // server id of an archive copy to delete
    uint8_t compress;       // non-zero: send compressed; the value is the first byte of the compressed data
    uint32_t state;         // TXN_ST_ flags
    uint32_t mountWait;     // 1: the server is not to wait for a volume mount, 2: it may wait
    int32_t changeRetries;  // sends that ended in 153 (the object changed while it was read)
    uint8_t serialization;  // copy-group serialization: 0 none, 1 static ... 4 dynamic
    uint32_t sizeAllowance; // 1: the data sender adds an allowance to its size estimate
};

// Callback codes.
enum : int {
    BA_CB_START = 0x40,      // an item is about to be sent
    BA_CB_COMMITTED = 0x41,  // the item's transaction committed
    BA_CB_FAILED = 0x42,     // an item was rejected or retired as failed (its rc says why)
    BA_CB_STATS = 0x43,      // statistics and progress: a timer record in the item's place
    BA_CB_PROCESSED = 0x44,  // an object was examined, or a missing parent directory is about to be queued
    BA_CB_SENT = 0x45,       // the item was sent (or its send failed)
    BA_CB_MEDIA_WAIT = 0x46, // the server needs a volume mount: rc 0 asks, rc 1 tells that the client waits
    BA_CB_ABORTED = 0x47,    // the list's work ended with a failure: an abort record
    BA_CB_REOPEN_ASK = 0x48, // the reopen steps 1 to 5: a reopen record
    BA_CB_REOPEN_WAITING = 0x49,
    BA_CB_REOPEN_REFUSED = 0x50,
    BA_CB_REOPEN_DONE = 0x51,
    BA_CB_REOPEN_GAVE_UP = 0x52,
    BA_CB_STATUS = 0x53, // system-drive preparation: a status record
};

// Answers besides RC_CONTINUE (140) and the user's stop (101): BA_ANSWER_SKIP, and to the media-wait question
// BA_MEDIA_* (barc.h), which are also the media-wait modes of a list.

// Timer record kinds (the first word of the record passed with BA_CB_STATS).
enum : uint32_t { BA_TIMER_DATA = 0x10, BA_TIMER_TXN = 0x11, BA_TIMER_TICK = 0x12 };

// The engine's callback: (code, item or record, the caller's datum) -> an answer.
typedef int (*baCallback_t)(int code, TxnBlock *item, void *cbData);

// Record of BA_CB_ABORTED: the code that ended the work stands where an item keeps its file specification.
struct baAbortRecord_t {
    uint32_t zero1;
    uint32_t zero2;
    int32_t rc;
};
// Record of the reopen codes: the session layer's text (for the waiting step, the time left) stands where an
// item keeps its attribute record.
struct baReopenRecord_t {
    uint32_t unset1;
    int32_t unset2;
    void *unset3;
    const char *text;
};
static_assert(offsetof(baAbortRecord_t, rc) == offsetof(TxnBlock, fileSpec));
static_assert(offsetof(baReopenRecord_t, text) == offsetof(TxnBlock, attrib));
