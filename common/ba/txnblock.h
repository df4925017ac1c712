// One item of the backup engine's transaction list (TxnBlock) and the engine callback through which the
// session layer's object sender reports progress while it sends an item. The engine owns both; the fields
// here are those the object sender reads and fills, in the order the full item keeps them.
#pragma once
#include <cstdint>
#include "common/fio/fioattr.h"
#include "common/ut/vruint64.h"

struct fileSpec_t;

// Item kinds the object sender knows (the engine queues these and a few others).
enum : uint32_t {
    TXN_BACK_FILE = 1,        // backup of a file or device
    TXN_BACK_DIR = 2,         // backup of a directory
    TXN_BACK_LINK = 4,        // backup of a symbolic link
    TXN_ARCH_FILE = 6,        // archive of a file or device
    TXN_BACK_UPDATE = 9,      // attribute update of a backed-up object
    TXN_MIGR_FILE = 21,       // space-management migration of a file
    TXN_BACK_FILE_ALT = 23,   // handled like a file backup
    TXN_SM_ARCH = 24,         // space-management object, archive-like
    TXN_ARCH_FILE_DEL = 25,   // archive of a file whose local copy is deleted afterwards
    TXN_SM_ITEM = 26,         // space-management item
    TXN_SM_ARCH_ALT = 28,     // space-management object, archive-like
    TXN_ARCH_DIR = 29,        // archive of a directory
    TXN_BACK_MOUNTPOINT = 30, // backup of a mount point, sent as a symbolic link
    TXN_ARCH_LINK = 31,       // archive of a symbolic link
    TXN_ARCH_LINK_DEL = 32,   // archive of a symbolic link whose local copy is deleted afterwards
};

struct TxnBlock {
    uint32_t kind;            // first field: item kind
    fileSpec_t *fileSpec;     // the object's name
    Attrib attrib;            // the object's attribute record
    vrUint64_t bytesSent;     // bytes of the data stream sent, after compression (set by the sender)
    vrUint64_t bytesRead;     // bytes read from the object before compression (set by the sender)
    char *description;        // archive description, or null
    uint8_t compress;         // non-zero: send compressed; the value is the first byte of the compressed data
    uint32_t mountWait;       // 1: the server is not to wait for a volume mount, 2: it may wait
    uint32_t sizeAllowance;   // 1: the size estimate gets an allowance (set by the engine)
};

// Callback codes the object sender uses.
enum : int {
    BA_CB_STATS = 0x43,       // progress: the record in the item's place is a statistics record of the sender
};

// The engine's callback: (code, item or record, the engine's datum). Answers: 140 (RC_CONTINUE) goes on; any
// other answer ends the current work and is passed back to the engine.
typedef int (*baCallback_t)(int code, TxnBlock *item, void *cbData);
