// Transaction list of the backup engine: the server operations that a backup, archive or archive deletion
// decides on (send, update, expire, rebind, delete an archive copy), collected until they fill one server
// transaction (a byte limit, the server's object count, a change of storage destination) and then sent by
// the flush: BeginTxn, each item's verbs, EndTxn with the vote, commit reports or a retry plan by the server's
// answer. Missing parent directories of a queued object are queued first (the sparse tree). Every step is
// reported through the backup callback (common/ba/txnblock.h).
#pragma once
#include "common/ba/barc.h"
#include <cstdint>
#include "common/ba/txnblock.h"
#include "common/cu/sdsend.h"
#include "common/fio/fioattr.h"
#include "common/ut/vruint64.h"

struct Sess_o;
struct fileSpec_t;
struct dirTree_t;
struct idObject_t;
struct vrConfirmSettings_t;

// Transaction types.
enum : uint32_t {
    TL_TYPE_INCREMENTAL = 1,
    TL_TYPE_SELECTIVE = 2,
    TL_TYPE_ARCHIVE = 3,
    TL_TYPE_ARCHIVE_DELETE = 5,
    TL_TYPE_SPACEMGMT = 6,
};
// Operations of the sparse tree, also the kinds of inventory it asks about.
enum : uint32_t { TL_OP_ARCHIVE = 10, TL_OP_BACKUP = 11 };

// Codes of the list and the flush besides the shared ones: TL_RC_* (barc.h).

// One server inventory tree of the sparse tree per file space met.
struct tlSparseTree_t {
    tlSparseTree_t *next;
    uint32_t fsID;
    dirTree_t *tree;
};

struct TxnList_t {
    Sess_o *sess;          // not owned
    baCallback_t callback; // or null: every report counts as answered 140
    void *cbData;
    baCallback_t migrCallback; // the space-management callback of a type-6 list
    uint32_t txnType;
    baAbortRecord_t abortRecord;
    sdStats_t timerRecord;
    TxnBlock *items; // capacity records
    uint16_t count;
    uint16_t renameCount;
    vrUint64_t byteTotal;
    int32_t pool;          // copies of the queued names, descriptions and destinations; -1 before tlInit
    char *lastDestination; // storage destination of the first queued item with data
    char *fsName;          // file-space name of the first space-management item
    uint32_t txnOpen;
    uint32_t byteLimit;
    uint16_t capacity;
    uint8_t verbosity;     // 0 quiet
    uint8_t compressState; // 2 compress, 0 not
    uint32_t compressAlways;
    // Run statistics.
    vrUint64_t largestSent;
    vrUint64_t smallestSent;
    uint32_t spaceAborts;
    vrUint64_t committedSent;
    uint32_t committedObjects;
    vrUint64_t committedRead;
    uint32_t lastSpaceAbort; // TL_RC_SPACE when an object failed for space during the operation
    uint32_t commTimeout;
    uint32_t enhancedList;
    uint32_t retryMountsSingly;
    uint32_t enhancedBegin;
    uint32_t mediaWaitMode; // BA_MEDIA_ASK, BA_MEDIA_WAIT, BA_MEDIA_SKIP_ALL or 101
    uint32_t mediaWaitAsked;
    vrConfirmSettings_t *confirm; // owned
    uint32_t sparseTree;          // non-zero: missing parent directories are queued first
    tlSparseTree_t *sparseTrees;
    int32_t sparsePool;
    idObject_t *idCache; // owned
    uint32_t bmList;
};

// Creation and life. The calling order: tlNewTransaction, tlInitialzeEx, then per operation tlSetTxnType,
// tlInit, queueing and flushes, tlEnd (or tlAbort); finally tlDeleteTransaction.
TxnList_t *tlNewTransaction(Sess_o *sess, baCallback_t callback, uint32_t sparseTree, void *cbData);
// -> 0, or 102 when the item array cannot be had. A capacity of 0 is taken as 1.
int tlInitialzeEx(TxnList_t *list, uint32_t byteLimit, uint16_t capacity, uint32_t verbosity);
int tlInit(TxnList_t *list);
void tlSetTxnType(TxnList_t *list, uint32_t type);
void tlSetSparseTree(TxnList_t *list, uint32_t setting);
void tlSetCompressStates(TxnList_t *list, uint8_t compress, uint32_t compressAlways);
int tlRegMigrCB(TxnList_t *list, baCallback_t callback);
idObject_t *tlGetIdObject(TxnList_t *list);
Sess_o *tlGetSessP(TxnList_t *list);
uint32_t *tlGetbmLL(TxnList_t *list);
void tlDestroyMP(TxnList_t *list);
void tlDeleteTransaction(TxnList_t *list);

// Queueing. Each returns 0 (also for an item rejected and reported as failed, when the callback answers 140),
// the callback's other answer, or the code of a failure after the list was aborted and the failure reported.
int tlBackObj(TxnList_t *list, uint32_t kind, fileSpec_t *fs, const Attrib *attr);
int tlBackUpdAttr(TxnList_t *list, uint32_t kind, fileSpec_t *fs, const Attrib *attr, uint32_t extra);
int tlArchFile(TxnList_t *list, uint32_t kind, fileSpec_t *fs, const Attrib *attr, const char *description);
int tlArchDel(TxnList_t *list, fileSpec_t *fs, const Attrib *attr, vrUint64_t objId);
int tlBackRebind(TxnList_t *list, fileSpec_t *fs, const Attrib *attr, uint32_t newMcId);
int tlMigrObj(TxnList_t *list, uint32_t kind, fileSpec_t *fs, const Attrib *attr, uint32_t extra, int *rcOut);
int tlMigrDel(TxnList_t *list, fileSpec_t *fs, const Attrib *attr);
// Queues the directories of fs's path that the server does not hold yet (op TL_OP_BACKUP or TL_OP_ARCHIVE).
int tlSolveSparseTree(TxnList_t *list, Sess_o *sess, fileSpec_t *fs, uint32_t op, const char *description);

// Flushing. tlFlush sends everything queued -> 0, or the failing code after the list was aborted and the
// failure reported. tlEnd ends an operation: the sparse trees go, the rest is flushed and the pool destroyed
// -> 0, or TL_RC_SPACE when an object failed for space during the operation, or the failing code.
int tlFlush(TxnList_t *list);
int tlEnd(TxnList_t *list);
// Abandons the list: sparse trees, pool, counts and statistics go; an open transaction is ended with an abort
// vote. Nothing is reported.
void tlAbort(TxnList_t *list);
// One flush with the session reopened after a communication failure (the items not yet done then go again).
int PrivFlush(TxnList_t *list);
// One flush over the open session.
int PrivFlush2(TxnList_t *list);
// The reopen callback handed to the session layer: reports the reopen step through the backup callback.
int tlHandleReopenCallBack(Sess_o *sess, int reason, void *list, const char *text);
