// Transaction list: creation and set-up, the item records with their copies in the list's pool, the tests that
// flush the list before an item is queued (byte limit, object count, storage destination), the acceptance of
// an item by the transaction type with the owner check of a selective backup, and the sparse tree that queues
// the missing parent directories of an object first.
#include "common/ba/txnlist.h"
#include "common/ba/dirtree.h"
#include "common/ba/hlquery.h"
#include "common/ba/txnpriv.h"
#include "common/com/sessobj.h"
#include "common/cu/confirm.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuoptps.h"
#include "common/filem/filespec.h"
#include "common/fio/fiolocal.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/pol/polbind.h"
#include "common/pol/polset.h"
#include "common/unx/pssec.h"
#include "common/ut/instr.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kListPoolKB = 16;
constexpr int kSparsePoolKB = 8;
constexpr uint32_t kCompressAbove = 1024; // items of this many bytes or fewer go uncompressed
// A running minimum has to start high: from 0 no later size could lower it. The value is the
// largest a signed 32-bit number can hold.
constexpr uint32_t kSmallestStart = 2147483647;
constexpr uint16_t kClassMountPoint = 0x28;
constexpr uint32_t kClientTypeSpaceMgmt = 6;
constexpr unsigned kFuncArchiveDirQuery = 9;
constexpr size_t kOwnerNameSize = 61;

// Chooses which copy group serializationOf reads. Kind 30 is in neither this set nor the archive
// set, so its record keeps serialization 0 although queueBackupSide gives it a size.
bool backupLike(uint32_t kind) { return tlOneOf(kind, {1, 2, 4, 23}); }
bool archiveLike(uint32_t kind) { return tlOneOf(kind, {6, 24, 25, 28, 29}); }

// Null when the list has no session or the session has no options, so callers test the result
// before they read a field.
const clientOptions *optionsOf(const TxnList_t *l) { return l->sess ? l->sess->sessGetOptions(l->sess) : nullptr; }

bool tapePrompt(const TxnList_t *l)
{
    const clientOptions *o = optionsOf(l);
    return o && o->tapePrompt == 1;
}

// Printing a null pointer with %s is undefined, and parts of a file specification may be null.
const char *nz(const char *text) { return text ? text : ""; }

// Null both for an object bound to no management class and for a class without a backup copy
// group. queueBackupSide treats the two alike.
const BackupCopyGroup_t *backupGroup(const Attrib *a) { return a->mcP ? a->mcP->backupCG : nullptr; }
const ArchiveCopyGroup_t *archiveGroup(const Attrib *a) { return a->mcP ? a->mcP->archiveCG : nullptr; }

uint8_t serializationOf(uint32_t kind, const Attrib *a)
{
    uint8_t s = 0;
    if (backupLike(kind)) {
        const BackupCopyGroup_t *g = backupGroup(a);
        s = g ? g->serialization : 0;
    } else if (archiveLike(kind)) {
        const ArchiveCopyGroup_t *g = archiveGroup(a);
        s = g ? g->serialization : 0;
    }
    // Only backed-up directories are changed here; an archived one keeps the value of its copy
    // group.
    if (kind == TXN_BACK_DIR && s == CG_SER_SHARED_STATIC) s = CG_SER_SHARED_DYNAMIC;
    return s;
}

// What a queueing operation hands to the item initialisation.
struct NewItem {
    // The first three members are filled by position in the callers' braces, so their order
    // matters. The rest have defaults that a caller overwrites by name.
    uint32_t kind;
    fileSpec_t *fs;
    const Attrib *attr;
    const char *description = nullptr;
    uint32_t extra = 0;
    vrUint64_t objId{0, 0};
    uint32_t newMcId = 0;
    // Zero means an operation without data: it is never compressed, never forces a flush because
    // of its destination, and never sets the destination of the list.
    vrUint64_t size{0, 0};
};

// Fills the record at index count (not yet counted) -> the item, or null when a copy cannot be had (102).
TxnBlock *initItem(TxnList_t *l, const NewItem &n)
{
    // Both set-up calls must have run: tlInitialzeEx provides the array and tlInit the pool.
    // Callers turn the null into an abort with RC_NO_MEMORY.
    if (!l->items || l->pool == MEMPOOL_INVALID) return nullptr;
    TxnBlock *t = &l->items[l->count];
    // The slot may still hold a rejected item, since reject leaves count alone and the next item
    // lands on the same index.
    memset(t, 0, sizeof *t);
    t->kind = n.kind;
    // A copy of the structure only: mcP inside it still points at the caller's policy data, which
    // must outlive the queued item.
    t->attrib = *n.attr;
    t->extraWord = n.extra;
    t->objId = n.objId;
    t->newMcId = n.newMcId;
    // The copies belong to the list's pool because the caller's strings may not last:
    // solveMissing, for one, rewrites the same file specification for each directory. They go when
    // tlDestroyMP destroys the pool.
    if (n.description && !(t->description = mpStrDup(l->pool, n.description))) return nullptr;
    if (!(t->fileSpec = fmMPCopyFileSpec(l->pool, n.fs))) return nullptr;
    // The limit is exclusive: an item of 1024 bytes gets 0, one of 1025 bytes gets the list's
    // compressState.
    t->compress = tlGreater64(n.size, pkMake64(kCompressAbove)) ? l->compressState : 0;
    // A default from the verbosity. The migration kinds below overrule it, so their tests must
    // come after this line.
    t->mountWait = l->verbosity ? CU_MOUNTWAIT_NO : CU_MOUNTWAIT_YES;
    if (n.kind == TXN_ARCH_DELETE || n.kind == TXN_BACK_REBIND) t->compress = 0;
    if (n.kind == TXN_MIGR_DELETE) {
        t->compress = 0;
        t->mountWait = CU_MOUNTWAIT_YES;
    }
    if (n.kind == TXN_MIGR_FILE || n.kind == TXN_SM_ITEM)
        t->mountWait = tapePrompt(l) ? CU_MOUNTWAIT_NO : CU_MOUNTWAIT_YES;
    t->serialization = serializationOf(n.kind, n.attr);
    return t;
}

// The count rule: a long name is followed on the wire by a rename verb of its own.
bool CheckTxnListCount(const TxnList_t *l, const fileSpec_t *fs)
{
    // Room is needed for the item, its own rename verb and the renames already counted. With
    // capacity 10, count 7 and renameCount 2, the sum 7 + 2 + 1 reaches 10 and the list is full
    // for a long name, while a plain name still passes the test of 7 against 10.
    if (fs && (fs->longNameInfo == 2 || fs->longNameInfo == 4))
        return static_cast<uint32_t>(l->count) + l->renameCount + 1 >= l->capacity;
    return l->count >= l->capacity;
}

bool overByteLimit(const TxnList_t *l, vrUint64_t size)
{
    // Reaching the limit exactly is allowed: with a limit of 1000 and 900 bytes queued, an item of
    // 100 fits and one of 101 causes a flush. An item larger than the whole limit is true even for
    // an empty list; callers test once, flush and then queue it anyway.
    return tlGreater64(Add64(l->byteTotal, size), pkMake64(l->byteLimit));
}

bool otherDestination(const TxnList_t *l, vrUint64_t size, const char *destination)
{
    // False while no destination is known on either side, so the first item with data never causes
    // a flush by this test.
    return (size.hi | size.lo) != 0 && l->lastDestination && destination &&
           nls.StrCmp(destination, l->lastDestination) != 0;
}

// Flushes before an item is queued -> 0, or the flush's code after the list was aborted and it was reported.
int flushFirst(TxnList_t *l, const char *who)
{
    int rc = PrivFlush(l);
    if (rc == RC_OK) return RC_OK;
    TRACE(TR_TXN, "%s: the flush before queueing failed, rc = %d\n", who, rc);
    return tlAbortWith(l, rc);
}

// Reports a rejected item; it is not counted -> 0 when the callback goes on, else its answer (list aborted).
int reject(TxnList_t *l, TxnBlock *t, int rc, const char *who)
{
    // The code goes into the record first, because the callback receives this record and can read
    // the reason from it.
    t->rc = rc;
    int answer = tlReport(l, BA_CB_FAILED, t);
    // RC_OK tells the caller to carry on as if the item had been queued. With no callback
    // registered tlReport answers RC_CONTINUE, so the item is dropped without a report.
    if (answer == RC_CONTINUE) return RC_OK;
    tlAbort(l);
    TRACE(TR_TXN, "%s: Callback returned %d\n", who, answer);
    return answer;
}

// The data of an item with data keep the storage destination of the first one queued.
int keepDestination(TxnList_t *l, vrUint64_t size, const char *destination)
{
    // Only the first item with data sets the value; later ones either match it or were preceded by
    // a flush. The copy lives in the list's pool, which is why tlInit clears the pointer when it
    // replaces that pool.
    if ((size.hi | size.lo) == 0 || l->lastDestination || !destination) return RC_OK;
    l->lastDestination = mpStrDup(l->pool, destination);
    return l->lastDestination ? RC_OK : tlAbortWith(l, RC_NO_MEMORY);
}

void countIn(TxnList_t *l, vrUint64_t size)
{
    // Runs only after the record is complete and accepted, because initItem writes at index count
    // and this step moves the index on.
    ++l->count;
    l->byteTotal = Add64(l->byteTotal, size);
}

// A selective backup by an ordinary user takes only the user's own objects.
bool AuthToBackup(TxnList_t *l, const Attrib *a, fileSpec_t *fs)
{
    const char *owner = l->sess->sessGetString(l->sess, SESS_STR_OWNER);
    // No owner name in the session means no restriction. Otherwise the real user id of the process
    // is compared with the owner id of the object.
    if (!owner || !*owner || getuid() == a->plat.uid) return true;
    // Mount points in these two name spaces are accepted whoever owns them.
    if ((a->nameSpace == 4 || a->nameSpace == 7) && (a->kind & ATTR_CLASS_MASK) == kClassMountPoint) return true;
    if (a->nameSpace == 7) {
        // Starts empty, so if no name is written for the id the comparison fails, the session's
        // owner being non-empty at this point.
        char name[kOwnerNameSize] = "";
        fioUnixNumToName(a->plat.uid, name);
        if (nls.StrCmp(name, owner) == 0) return true;
    }
    trNlsPrintf(__FILE__, __LINE__, 20273, owner, nz(fmGetFullName(fs)), a->plat.uid);
    return false;
}

// Runs the sparse tree for a copy of fs in a pool of its own -> 0, or the failure after the abort report;
// 102 without a report when the pool cannot be had.
int sparseStep(TxnList_t *l, fileSpec_t *fs, uint32_t op, const char *description, bool dirItself)
{
    int32_t pool = mpCreate(4);
    if (pool == MEMPOOL_INVALID) return RC_NO_MEMORY;
    // A copy is needed because the step below may rewrite path and name, while the caller still
    // queues the object under the original ones.
    fileSpec_t *copy = fmMPCopyFileSpec(pool, fs);
    int rc = copy ? RC_OK : RC_NO_MEMORY;
    if (rc == RC_OK && dirItself) {
        // The directory itself is solved: its name joins its path.
        rc = fmMPConCat(pool, copy, copy->ll, FM_CAT_HL);
        if (rc == RC_OK) rc = fmMPSetFileName(pool, copy, "");
    }
    if (rc == RC_OK) rc = tlSolveSparseTree(l, l->sess, copy, op, description);
    // The copy goes with the pool; after this its pointer is only compared with null, never
    // followed.
    mpDestroy(pool);
    if (rc == RC_OK) return RC_OK;
    if (!copy) return RC_NO_MEMORY;
    return tlAbortWith(l, rc);
}

// An object whose times the attribute block cannot hold is sent all the same (the stored format keeps 32-bit
// second counts), and one line of the error log says so when it is taken into the list.
void tellCutTimes(const TxnList_t *l, const fileSpec_t *fs, const Attrib *attr)
{
    if (attr->timesCut) cuLogEvent(NL_EV_ERRORLOG, l->sess, NLMSG(14041), nz(fs->fs), nz(fs->hl), nz(fs->ll));
}

// tlBackObj and tlBackUpdAttr.
int queueBackupSide(TxnList_t *l, uint32_t kind, fileSpec_t *fs, const Attrib *attr, uint32_t extra, bool update,
                    const char *who)
{
    TRACE(TR_TXN, "%s: kind %u '%s%s%s', count %u, class %u, copy group %u\n", who, kind, nz(fs->fs), nz(fs->hl),
          nz(fs->ll), l->count, attr->mcId, attr->cgId);
    // Comes before the limit tests because it may queue directories itself, which changes the
    // count and the byte total those tests read. An expiration needs no parents.
    if (l->sparseTree && kind != TXN_BACK_EXPIRE) {
        int rc = sparseStep(l, fs, TL_OP_BACKUP, nullptr, false);
        if (rc != RC_OK) return rc;
    }
    NewItem n{kind, fs, attr};
    n.extra = extra;
    // Other kinds keep size 0, so they cannot cause a flush by destination and add nothing to the
    // byte total.
    if (tlOneOf(kind, {1, 4, 23, 30})) n.size = fioApproxSize(attr);
    const BackupCopyGroup_t *group = backupGroup(attr);
    const char *destination = group ? group->destination : nullptr;
    if (overByteLimit(l, n.size) || CheckTxnListCount(l, fs) || otherDestination(l, n.size, destination)) {
        int rc = flushFirst(l, who);
        if (rc != RC_OK) return rc;
    }
    // The record is filled before the item is judged, because reject has to hand a complete record
    // to the callback.
    TxnBlock *t = initItem(l, n);
    if (!t) return tlAbortWith(l, RC_NO_MEMORY);

    const bool ordinary = tlOneOf(kind, {1, 4, 23, 30});
    bool rename = false;
    // The first branch that fits decides. A selective list checks owner, exclusion and copy group,
    // in this order, for attribute updates as well when the kind is one of the four. Other updates
    // skip the tests, directories are tested for exclusion only, and incremental items only for a
    // copy group.
    if (l->txnType == TL_TYPE_SELECTIVE && ordinary) {
        if (!AuthToBackup(l, attr, fs)) return reject(l, t, TL_RC_NOT_OWNER, who);
        if (pbIncludeState(attr) == IE_STATE_EXCLUDED) return reject(l, t, TL_RC_EXCLUDED, who);
        if (!group) return reject(l, t, TL_RC_NO_BACKUP_CG, who);
    } else if (update) {
        rename = fs->doRename != 0;
    } else if (l->txnType == TL_TYPE_SELECTIVE && kind == TXN_BACK_DIR) {
        if (pbIncludeState(attr) == IE_STATE_EXCLUDED) return reject(l, t, TL_RC_EXCLUDED, who);
    } else if (l->txnType == TL_TYPE_INCREMENTAL) {
        if (!group) return reject(l, t, TL_RC_NO_BACKUP_CG, who);
        rename = fs->doRename != 0;
    }
    // A rejected item has already returned, so it reserves no room for a rename verb in
    // CheckTxnListCount.
    if (rename) ++l->renameCount;
    tellCutTimes(l, fs, attr);
    countIn(l, n.size);
    return keepDestination(l, n.size, destination);
}

// tlArchDel, tlBackRebind and tlMigrDel: operations without data.
int queueWithoutData(TxnList_t *l, const NewItem &n, bool countRule, const char *who)
{
    // tlMigrDel passes false: its items are held against the plain capacity, whatever the length
    // of their names.
    bool full = countRule ? CheckTxnListCount(l, n.fs) : l->count >= l->capacity;
    // The item adds no bytes, so only what is already queued is compared with the limit.
    if (tlGreater64(l->byteTotal, pkMake64(l->byteLimit)) || full) {
        int rc = flushFirst(l, who);
        if (rc != RC_OK) return rc;
    }
    if (!initItem(l, n)) return tlAbortWith(l, RC_NO_MEMORY);
    if (n.kind == TXN_BACK_REBIND && l->txnType == TL_TYPE_INCREMENTAL && n.fs->doRename) ++l->renameCount;
    countIn(l, n.size);
    return RC_OK;
}

// Releases the sparse trees and reports 102.
int sparseOutOfMemory(TxnList_t *l)
{
    // All trees go, not just the one in use, so the tree pointer in solveMissing is dead
    // afterwards and each call there returns at once. The next tlSolveSparseTree builds new ones
    // and asks the server again about directories it had known.
    tlReleaseSparseTrees(l);
    return RC_NO_MEMORY;
}

dirTree_t *sparseTreeOf(TxnList_t *l, const fileSpec_t *fs)
{
    // One tree for each file space, found by its id and kept between calls, so a directory entered
    // for one object is not looked up again for the next.
    for (tlSparseTree_t *s = l->sparseTrees; s; s = s->next)
        if (s->fsID == fs->fsID) return s->tree;
    auto *node = static_cast<tlSparseTree_t *>(mpAlloc(l->sparsePool, sizeof(tlSparseTree_t)));
    if (!node) return nullptr;
    node->tree = dtCreate(fs->fsID, fs->fs);
    if (!node->tree) return nullptr;
    node->fsID = fs->fsID;
    node->next = l->sparseTrees;
    // The node is linked only once it has a tree, so tlReleaseSparseTrees never meets a node
    // without one.
    l->sparseTrees = node;
    return node->tree;
}

// The missing directories of fs's path, found and queued one by one.
int solveMissing(TxnList_t *l, Sess_o *sess, dirTree_t *tree, fileSpec_t *fs, fileSpec_t *work, uint32_t op,
                 const char *description)
{
    const uint32_t bindKind = op == TL_OP_ARCHIVE ? PB_OP_ARCHIVE : PB_OP_BACKUP_INCR;
    const clientOptions *opts = optionsOf(l);
    char missing[DT_PATH_SIZE];
    for (;;) {
        // Any other answer ends the search with RC_OK. The loop moves on because each round enters
        // the directory it found with dtInsDir; otherwise the same one would be reported again.
        if (dtFindMissingDir(tree, fs->hl, missing) != DT_RC_MISSING_DIR) return RC_OK;
        TRACE(TR_DIROPS, "tlSolveSparseTree: '%s%s' is not in the tree\n", nz(fs->fs), missing);
        // The whole path goes into the path part with an empty name, so that the attributes read
        // next are those of the directory itself.
        if (fmSetPathName(work, missing) != RC_OK || fmSetFileName(work, "") != RC_OK) return sparseOutOfMemory(l);
        Attrib attr;
        if (fioGetAttrib(work, &attr, 1) != RC_OK) {
            TRACE(TR_DIROPS, "tlSolveSparseTree: the attributes of '%s' cannot be read\n", missing);
            // Not a failure: the caller goes on to queue the object. The directory was not entered
            // in the tree, so a later object below it tries again.
            return RC_OK;
        }
        // The binding comes before the insertion and the queueing, since both take attr with its
        // management class filled in.
        pbDirBind(sess->sessGetPolicy(sess), &attr, bindKind);
        int rc = dtInsDir(tree, missing, &attr, nullptr);
        if (rc != RC_OK && rc != DT_RC_HAD_ATTRIB) return sparseOutOfMemory(l);
        // The path starts with its delimiter, so its first character shows what to search for and
        // the result cannot be null. "/home/data" splits into "/home" and "/data"; "/home" has
        // pathLength 0 and splits into an empty path and "/home".
        const char *cut = nls.StrrChr(missing, missing[0]);
        uint32_t pathLength = static_cast<uint32_t>(cut - missing);
        if (fmzSetPathName(work, missing, pathLength) != RC_OK || fmSetFileName(work, cut) != RC_OK)
            return sparseOutOfMemory(l);

        // A backup always asks the server first. An archive asks only when the session has the
        // function; without it the directory is queued unasked.
        if (op == TL_OP_BACKUP || sess->sessTestFuncMap(sess, kFuncArchiveDirQuery)) {
            Attrib stored;
            ServerAttrib sAttr;
            rc = hlQryOneObj(sess, static_cast<uint8_t>(op), work, CU_STATE_ACTIVE, opts ? opts->machineName : "", "*",
                             CU_QRY_TRUE, &stored, &sAttr, description);
            const nfDate none{};
            // A list that ends without a record is as good as a "nothing matched".
            if (rc == RC_OK && memcmp(&sAttr.date1, &none, sizeof none) == 0) rc = RC_NOTHING_MATCHED;
            if (rc == RC_OK) {
                TRACE(TR_DIROPS, "tlSolveSparseTree: the server holds '%s'\n", missing);
                continue;
            }
            // "Nothing matched" is the one answer that leads to queueing. Other failures end the
            // search and keep the trees, except a lack of memory, which releases them.
            if (rc != RC_NOTHING_MATCHED) return rc == RC_NO_MEMORY ? sparseOutOfMemory(l) : rc;
        }
        TRACE(TR_DIROPS, "tlSolveSparseTree: queueing the directory '%s'\n", missing);
        // Switched off while the directory is queued, or tlBackObj and tlArchFile would start the
        // sparse tree again from inside it. It is switched on again before rc is tested, so a
        // failure does not leave it off.
        l->sparseTree = 0;
        TxnBlock processed;
        memset(&processed, 0, sizeof processed);
        // Only the file specification is set in this record; the callback finds zeros elsewhere,
        // and its answer is not used.
        processed.fileSpec = work;
        tlReport(l, BA_CB_PROCESSED, &processed);
        rc = op == TL_OP_BACKUP ? tlBackObj(l, TXN_BACK_DIR, work, &attr)
                                : tlArchFile(l, TXN_ARCH_DIR, work, &attr, description);
        l->sparseTree = 1;
        if (rc != RC_OK) return rc;
    }
}

} // namespace

int tlReport(TxnList_t *l, int code, void *record)
{
    // Without a callback the list behaves as if every report were answered with "go on".
    if (!l->callback) return RC_CONTINUE;
    // The record is not always a TxnBlock: for BA_CB_ABORTED it is a baAbortRecord_t passed
    // through the same pointer type. A callback must look at the code before it reads the record.
    return l->callback(code, static_cast<TxnBlock *>(record), l->cbData);
}

int tlReportAbort(TxnList_t *l, int rc)
{
    // Kept in the list rather than on the stack, so the pointer stays valid after the callback
    // returns, until the next abort report overwrites it or the list is deleted.
    l->abortRecord = baAbortRecord_t{0, 0, rc};
    tlReport(l, BA_CB_ABORTED, &l->abortRecord);
    return rc;
}

int tlAbortWith(TxnList_t *l, int rc)
{
    // The list is aborted before the callback hears of it. The callback's answer does not matter;
    // the caller gets rc back and can return it directly.
    tlAbort(l);
    return tlReportAbort(l, rc);
}

void tlReleaseSparseTrees(TxnList_t *l)
{
    // The trees must be destroyed before the pool, because the nodes of this chain are allocated
    // in it. A second call finds an empty chain and no pool and does nothing.
    for (tlSparseTree_t *s = l->sparseTrees; s; s = s->next) dtDestroy(s->tree);
    l->sparseTrees = nullptr;
    if (l->sparsePool != MEMPOOL_INVALID) mpDestroy(l->sparsePool);
    l->sparsePool = MEMPOOL_INVALID;
}

void tlResetStatistics(TxnList_t *l)
{
    l->largestSent = pkMake64(0);
    l->smallestSent = pkMake64(kSmallestStart);
    l->spaceAborts = 0;
    l->committedSent = pkMake64(0);
    l->committedObjects = 0;
    l->committedRead = pkMake64(0);
    l->lastSpaceAbort = 0;
}

void tlClearContents(TxnList_t *l)
{
    // Differs from tlInit: the pool and the strings in it stay, while the statistics are reset and
    // the migration callback is dropped, so it has to be registered again with tlRegMigrCB.
    tlResetStatistics(l);
    l->count = 0;
    l->renameCount = 0;
    l->byteTotal = pkMake64(0);
    l->migrCallback = nullptr;
}

TxnList_t *tlNewTransaction(Sess_o *sess, baCallback_t callback, uint32_t sparseTree, void *cbData)
{
    // The zeroed block leaves items null, which tlInitialzeEx and tlDeleteTransaction rely on. The
    // new list cannot take items until tlInitialzeEx and tlInit have run.
    auto *l = static_cast<TxnList_t *>(VRK_CALLOC(1, sizeof(TxnList_t)));
    if (!l) return nullptr;
    l->sess = sess;
    l->callback = callback;
    l->cbData = cbData;
    l->txnType = TL_TYPE_INCREMENTAL;
    // Both pool handles get the marker before anything can fail, so that tlDeleteTransaction does
    // not try to destroy pools that were never created.
    l->pool = MEMPOOL_INVALID;
    l->sparsePool = MEMPOOL_INVALID;
    l->sparseTree = sparseTree;
    tlResetStatistics(l);
    const clientOptions *o = sess->sessGetOptions(sess);
    // Reads the session through l->sess, which therefore has to be set first. Missing options
    // count as no compression.
    tlSetCompressStates(l, o && o->compression ? 1 : 0, o ? o->compressal : 0);
    const bool enhanced = sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED);
    l->commTimeout = enhanced ? sess->sessGetUint32(sess, SESS_U32_COMMTIMEOUT) : 0;
    uint32_t clientType = 0;
    if (optionObjectP) optGetClientType(optionObjectP, &clientType);
    // With no option object the client type stays 0 and the enhanced list is not held back.
    // enhancedBegin depends on the session alone.
    l->enhancedList = enhanced && clientType != kClientTypeSpaceMgmt;
    l->enhancedBegin = enhanced;
    l->mediaWaitMode = o && o->tapePrompt == 1 ? BA_MEDIA_ASK : BA_MEDIA_WAIT;
    l->confirm = vrCreateConfirmSettings(o ? o->compression : 0, l->commTimeout,
                                         sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS));
    l->idCache = new_idObject();
    if (!l->confirm || !l->idCache) {
        tlDeleteTransaction(l);
        return nullptr;
    }
    vrSetupConfirmThresholds(l->confirm);
    TRACE(TR_TXN, "tlNewTransaction: sparse tree %u\n", sparseTree);
    return l;
}

int tlInitialzeEx(TxnList_t *l, uint32_t byteLimit, uint16_t capacity, uint32_t verbosity)
{
    l->byteLimit = byteLimit;
    // A capacity of 0 becomes 1, so there is always one record to fill. The count is not touched
    // here and the old records are lost, so call this while nothing is queued.
    l->capacity = capacity ? capacity : 1;
    l->verbosity = static_cast<uint8_t>(verbosity);
    // A first set-up has no array yet; the checked heap logs a free of null as a fault.
    if (l->items) VRK_FREE(l->items);
    l->items = static_cast<TxnBlock *>(VRK_CALLOC(l->capacity, sizeof(TxnBlock)));
    return l->items ? RC_OK : RC_NO_MEMORY;
}

int tlInit(TxnList_t *l)
{
    // Frees the copies held by all queued items, so the count returns to 0 and the two strings
    // from the same pool are cleared below. The item array, the limits and the statistics stay.
    tlDestroyMP(l);
    l->count = 0;
    l->renameCount = 0;
    l->byteTotal = pkMake64(0);
    l->lastDestination = nullptr;
    l->fsName = nullptr;
    l->txnOpen = 0;
    l->pool = mpCreate(kListPoolKB);
    return l->pool == MEMPOOL_INVALID ? RC_NO_MEMORY : RC_OK;
}

// Only the low 8 bits are kept: 0x101 is stored as 1.
void tlSetTxnType(TxnList_t *l, uint32_t type) { l->txnType = type & 0xFF; }

void tlSetSparseTree(TxnList_t *l, uint32_t setting) { l->sparseTree = setting; }

void tlSetCompressStates(TxnList_t *l, uint8_t compress, uint32_t compressAlways)
{
    uint8_t server = l->sess->sessGetUint8(l->sess, SESS_U8_COMPRESSION);
    // The session value 1 gives 2 whatever the client asks for, 3 gives 2 only when the client
    // wants compression, and any other value gives 0.
    l->compressState = server == 1 ? 2 : server == 3 && compress ? 2 : 0;
    l->compressAlways = compressAlways;
}

int tlRegMigrCB(TxnList_t *l, baCallback_t callback)
{
    // Call tlInit and tlSetTxnType first: without a pool this reports RC_NO_MEMORY, and for
    // another transaction type the callback is ignored although RC_OK comes back.
    if (l->pool == MEMPOOL_INVALID) return RC_NO_MEMORY;
    if (l->txnType == TL_TYPE_SPACEMGMT) l->migrCallback = callback;
    return RC_OK;
}

// The cache still belongs to the list and is released by tlDeleteTransaction.
idObject_t *tlGetIdObject(TxnList_t *l) { return l->idCache; }

Sess_o *tlGetSessP(TxnList_t *l) { return l->sess; }

// Points into the list itself, so writing through it changes the list, and it is valid only as
// long as the list is.
uint32_t *tlGetbmLL(TxnList_t *l) { return &l->bmList; }

void tlDestroyMP(TxnList_t *l)
{
    // The marker set afterwards keeps a second call from destroying the pool twice. Pointers into
    // the pool are not cleared here.
    if (l->pool != MEMPOOL_INVALID) mpDestroy(l->pool);
    l->pool = MEMPOOL_INVALID;
}

void tlDeleteTransaction(TxnList_t *l)
{
    // Null is accepted. The session is not released, as the list only borrows it.
    if (!l) return;
    tlReleaseSparseTrees(l);
    tlDestroyMP(l);
    if (l->items) VRK_FREE(l->items);
    vrDestroyConfirmSettings(l->confirm);
    if (l->idCache) delete_idObject(l->idCache);
    VRK_FREE(l);
}

int tlBackObj(TxnList_t *l, uint32_t kind, fileSpec_t *fs, const Attrib *attr)
{
    return queueBackupSide(l, kind, fs, attr, 0, false, "tlBackObj");
}

int tlBackUpdAttr(TxnList_t *l, uint32_t kind, fileSpec_t *fs, const Attrib *attr, uint32_t extra)
{
    return queueBackupSide(l, kind, fs, attr, extra, true, "tlBackUpdAttr");
}

int tlArchFile(TxnList_t *l, uint32_t kind, fileSpec_t *fs, const Attrib *attr, const char *description)
{
    static const char who[] = "tlArchFile";
    TRACE(TR_TXN, "%s: kind %u '%s%s%s', count %u, class %u, copy group %u\n", who, kind, nz(fs->fs), nz(fs->hl),
          nz(fs->ll), l->count, attr->mcId, attr->cgId);
    if (l->sparseTree) {
        int rc = sparseStep(l, fs, TL_OP_ARCHIVE, description, kind == TXN_ARCH_DIR);
        if (rc != RC_OK) return rc;
        // The sparse tree queued the directory itself.
        if (kind == TXN_ARCH_DIR && fs->nameSpace != 7) return RC_OK;
    }
    NewItem n{kind, fs, attr};
    n.description = description;
    // Taken for all kinds here, unlike the backup side, so an archived directory can count against
    // the byte limit too.
    n.size = fioApproxSize(attr);
    const ArchiveCopyGroup_t *group = archiveGroup(attr);
    const char *destination = group ? group->destination : nullptr;
    if (overByteLimit(l, n.size) || CheckTxnListCount(l, fs) || otherDestination(l, n.size, destination)) {
        int rc = flushFirst(l, who);
        if (rc != RC_OK) return rc;
    }
    // The size counts against the byte limit even when the item is rejected.
    l->byteTotal = Add64(l->byteTotal, n.size);
    TxnBlock *t = initItem(l, n);
    if (!t) return tlAbortWith(l, RC_NO_MEMORY);
    if (attr->cgId == 0) return reject(l, t, TL_RC_NO_ARCHIVE_CG, who);
    tellCutTimes(l, fs, attr);
    // countIn is not used because the bytes were added before the item was judged.
    ++l->count;
    return keepDestination(l, n.size, destination);
}

int tlArchDel(TxnList_t *l, fileSpec_t *fs, const Attrib *attr, vrUint64_t objId)
{
    NewItem n{TXN_ARCH_DELETE, fs, attr};
    n.objId = objId;
    return queueWithoutData(l, n, true, "tlArchDel");
}

int tlBackRebind(TxnList_t *l, fileSpec_t *fs, const Attrib *attr, uint32_t newMcId)
{
    NewItem n{TXN_BACK_REBIND, fs, attr};
    n.newMcId = newMcId;
    return queueWithoutData(l, n, true, "tlBackRebind");
}

int tlMigrDel(TxnList_t *l, fileSpec_t *fs, const Attrib *attr)
{
    // Size, object id and new class keep their defaults, and the plain capacity test is chosen.
    return queueWithoutData(l, NewItem{TXN_MIGR_DELETE, fs, attr}, false, "tlMigrDel");
}

int tlMigrObj(TxnList_t *l, uint32_t kind, fileSpec_t *fs, const Attrib *attr, uint32_t extra, int *rcOut)
{
    static const char who[] = "tlMigrObj";
    const bool migrate = kind == TXN_MIGR_FILE;
    // The top two bits of flags2 as a number from 0 to 3: 0x80 gives 2.
    const uint8_t residency = static_cast<uint8_t>((attr->flags2 & 0xC0) >> 6);
    // A file to migrate travels alone, so anything already queued is flushed first. Other kinds
    // gather until the capacity is reached; the byte limit is not tested here.
    if ((migrate && l->count > 0) || (!migrate && l->count >= l->capacity)) {
        int rc = flushFirst(l, who);
        if (rc != RC_OK) return rc;
    }
    NewItem n{kind, fs, attr};
    n.extra = extra;
    if (migrate && residency == 0) n.size = fioApproxSize(attr);
    l->byteTotal = Add64(l->byteTotal, n.size);
    TxnBlock *t = initItem(l, n);
    if (!t) return tlAbortWith(l, RC_NO_MEMORY);
    if (migrate) {
        int refused = 0;
        uint8_t state = pbIncludeState(attr);
        if (attr->mcP && attr->mcP->technique == 3) refused = TL_RC_SM_NOT_ALLOWED;
        else if (residency == 2) refused = TL_RC_SM_MIGRATED;
        else if (state == IE_STATE_EXCLUDED) refused = TL_RC_EXCLUDED;
        else if (state == IE_STATE_SPACEMGMT_EXCL) refused = TL_RC_SM_EXCLUDED;
        if (refused) {
            // The return value may still be RC_OK after a refusal, when the callback goes on. A
            // caller learns of the refusal only through rcOut.
            if (rcOut) *rcOut = refused;
            return reject(l, t, refused, who);
        }
    }
    if (l->count == 0 && !l->fsName) l->fsName = mpStrDup(l->pool, nz(fs->fs));
    ++l->count;
    // The destination comes from the management class itself here, not from one of its copy
    // groups.
    int rc = keepDestination(l, n.size, attr->mcP ? attr->mcP->text3070 : nullptr);
    if (rc != RC_OK) return rc;
    if (migrate) {
        rc = PrivFlush(l);
        // The migrated file is item 0, because the list was flushed before it was queued. Its
        // result is read before tlAbortWith can touch the list.
        if (rcOut) *rcOut = l->items[0].rc;
        if (rc != RC_OK) return tlAbortWith(l, rc);
    } else if (rcOut) {
        *rcOut = t->rc;
    }
    return RC_OK;
}

int tlSolveSparseTree(TxnList_t *l, Sess_o *sess, fileSpec_t *fs, uint32_t op, const char *description)
{
    if (!l->sparseTree) return RC_OK;
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(3);
    int rc = RC_OK;
    // Created on first use, and again after sparseOutOfMemory has released the old one.
    if (l->sparsePool == MEMPOOL_INVALID) l->sparsePool = mpCreate(kSparsePoolKB);
    dirTree_t *tree = l->sparsePool == MEMPOOL_INVALID ? nullptr : sparseTreeOf(l, fs);
    // solveMissing rewrites this duplicate in each round while it still reads the path to be
    // solved from fs, so the two must be separate.
    fileSpec_t *work = tree ? fmFileSpecDup(fs) : nullptr;
    if (!tree) rc = l->sparsePool == MEMPOOL_INVALID ? RC_NO_MEMORY : sparseOutOfMemory(l);
    else if (!work) rc = sparseOutOfMemory(l);
    else rc = solveMissing(l, sess, tree, fs, work, op, description);
    // All outcomes meet here, so the duplicate is released and the closing trace record pairs with
    // the opening one; a return added in between would break both.
    fmDeleteFileSpec(work);
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(4);
    return rc;
}
