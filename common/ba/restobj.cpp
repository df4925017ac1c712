// The restore object with its callback record, the restore specification's set-up from the command's request
// or from a restartable restore, the restartable-restore list read from the server, and the test how much of a
// restore's target path exists locally.
#include "common/ba/restobj.h"
#include "common/ba/dirtree.h"
#include "common/ba/rcout.h"
#include "common/ba/hashtbl.h"
#include "common/com/sessobj.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fio/fiolocal.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/unx/pssec.h"
#include "common/ut/linklist.h"
#include "common/ut/lzw.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>

namespace {

// The any-match description a retrieve or archive deletion uses when none is given.
const char gStrOSAnyMatch[] = "*";

// Reduces the two flags to one object-type filter. dirsOnly is tested first, so it wins when both
// flags are set. Both rmInitFinalSpec and rmInitRestartObjs call this after their last change to
// the flags, because the filter is not recomputed later.
uint32_t filterFor(const restSpec_t *spec)
{
    return spec->dirsOnly ? RM_FILTER_DIRS : spec->filesOnly ? RM_FILTER_FILES : RM_FILTER_ANY;
}

// ---- restart list

uint16_t getNumEntries(RestartList_t *list)
{
    return static_cast<uint16_t>(list->priv.entries->llGetNumItems(list->priv.entries));
}

RestartEntry_t *getItemAt(RestartList_t *list, uint16_t index)
{
    LinkedList_t *l = list->priv.entries;
    llNode_t *node = l->llGetItemAt(l, index);
    // An index for which the list yields no node gives null, so callers must test the result
    // before using it.
    return node ? static_cast<RestartEntry_t *>(l->llGetData(l, node)) : nullptr;
}

// Builds one entry from the two halves of a server answer: the fixed settings in info, and the
// paths and modes packed in optString. All tests on the packed string come before the allocation,
// so a malformed answer takes nothing from the pool.
RestartEntry_t *createRestartEntry(RestartList_t *list, const OptionsInfo_t *info, const unsigned char *optString,
                                   uint16_t optLength, const char *node, const char *owner)
{
    rsOptionsInfo_t parts;
    if (info == nullptr || rsParseOptionsInfo(optString, optLength, &parts) != RC_OK) return nullptr;
    // Names that do not fit the entry would name another restore: the entry is not stored.
    if (strlen(parts.source) >= RM_SOURCE_SIZE || strlen(parts.destination) >= RM_DESTINATION_SIZE) return nullptr;
    // The entry belongs to the list's pool and is not released on its own; it lives until
    // delete_RestartList destroys the pool.
    auto *e = static_cast<RestartEntry_t *>(mpAlloc(list->priv.pool, sizeof(RestartEntry_t)));
    if (e == nullptr) return nullptr;
    memset(e, 0, sizeof *e);
    utCopyText(e->node, node);
    utCopyText(e->owner, owner);
    e->pitDate = info->pitDate;
    e->startDate = info->startDate;
    e->objectTypes = info->objectTypes;
    e->promptMode = info->promptMode;
    e->form = info->form;
    e->skipFlag = info->skipFlag;
    e->reserved1 = info->reserved1;
    e->reserved2 = info->reserved2;
    e->txnByteLimit = info->txnByteLimit;
    e->confirmFileSize = info->confirmFileSize;
    e->preservePath = parts.preservePath;
    e->replaceMode = parts.replaceMode;
    e->subdir = parts.subdir;
    e->ifNewer = parts.ifNewer;
    e->restoreId = info->restoreId;
    // parts.source and parts.destination point into optString, so the text is copied here. The
    // length tests above are what keep these unbounded copies inside the entry's arrays.
    strcpy(e->source, parts.source);
    strcpy(e->dest, parts.destination);
    return e;
}

// Creates the entry first and links it second, so the list holds complete entries only. If linking
// fails, the entry's memory stays in the pool until the list is deleted.
RestartEntry_t *addRestartItem(RestartList_t *list, const OptionsInfo_t *info, const unsigned char *optString,
                               uint16_t optLength, const char *node, const char *owner)
{
    RestartEntry_t *e = createRestartEntry(list, info, optString, optLength, node, owner);
    if (e == nullptr) return nullptr;
    llNode_t *n = list->priv.entries->llInsertAtBottom(list->priv.entries, e);
    if (n == nullptr) return nullptr;
    e->listNode = n;
    return e;
}

} // namespace

int rmRaise(RestoreObj *ro, int code, int rc, vrUint64_t bytes, double microseconds, int kind)
{
    // Without a callback the answer is continue, so an operation that has none, such as an archive
    // deletion, runs on past its events.
    if (ro == nullptr || ro->callback == nullptr) return RC_CONTINUE;
    return ro->callback(code, ro->cbData, ro->callerData, rc, bytes, microseconds, kind);
}

// Makes every part, then tests them all at once, and hands a partly built object to
// delete_RestoreObj. That works because the block starts zeroed and the destructor tests these
// parts before releasing them.
RestoreObj *new_RestoreObj(Sess_o *sess, uint32_t kind, rCallback_t callback, void *callerData)
{
    if (sess == nullptr) return nullptr;
    auto *ro = static_cast<RestoreObj *>(VRK_CALLOC(1, sizeof(RestoreObj)));
    if (ro == nullptr) return nullptr;
    ro->sess = sess;
    ro->kind = kind;
    ro->callback = callback;
    ro->callerData = callerData;
    // The zeroed block does not by itself mean "no pool": rmDestroyMemPool compares with this
    // mark, so it must be set before the failure path below can run.
    ro->pool = MEMPOOL_INVALID;
    ro->activeState = RM_ACTIVE_ONLY;
    ro->cbData = static_cast<rCallBackData *>(VRK_CALLOC(1, sizeof(rCallBackData)));
    ro->expansion = cmNewExpansion();
    ro->dataBufSize = sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS) ? RM_LARGE_DATA_BUFFER : RM_DATA_BUFFER;
    ro->dataBuf = static_cast<unsigned char *>(VRK_MALLOC(ro->dataBufSize));
    ro->idCache = new_idObject();
    if (ro->cbData == nullptr || ro->expansion == nullptr || ro->dataBuf == nullptr || ro->idCache == nullptr) {
        trPrintf(__FILE__, __LINE__, "new_RestoreObj: not enough memory for the restore object\n");
        delete_RestoreObj(ro);
        return nullptr;
    }
    const clientOptions *opt = sess->sessGetOptions(sess);
    // Asking about media needs options to be present, tapePrompt equal to 1 and a nonzero msgMode;
    // any other combination waits. A restartable restore overrides this later in
    // rmInitRestartObjs.
    ro->mediaWait = opt && opt->tapePrompt == 1 && opt->msgMode != 0 ? RM_MEDIA_ASK : RM_MEDIA_WAIT;
    return ro;
}

void delete_RestoreObj(RestoreObj *ro)
{
    if (ro == nullptr) return;
    // This releases only the array of slots, not what the slots point to.
    if (ro->restList) VRK_FREE(ro->restList);
    rmDestroyMemPool(ro);
    if (ro->cbData) VRK_FREE(ro->cbData);
    if (ro->expansion) cmDeleteExpansion(ro->expansion);
    if (ro->dataBuf) VRK_FREE(ro->dataBuf);
    if (ro->dirTree) dtDestroy(ro->dirTree);
    if (ro->idCache) delete_idObject(ro->idCache);
    fioDeleteDirCache(ro->dirCache);
    VRK_FREE(ro);
}

void rmSetrpType(RestoreObj *ro, uint32_t kind) { ro->kind = kind; }
void rmSetCallback(RestoreObj *ro, rCallback_t callback) { ro->callback = callback; }
void rmSetactiveState(RestoreObj *ro, uint32_t state) { ro->activeState = state; }

// Leaves the object ready for another pool: the handle goes back to the invalid mark, and the
// pointers to pool memory are cleared with it. A new field that points into the pool must be reset
// here as well. The slot array and its counters are not touched.
void rmDestroyMemPool(RestoreObj *ro)
{
    if (ro->hashTable) hsDestroyTable(ro->hashTable);
    ro->hashTable = nullptr;
    if (ro->pool != MEMPOOL_INVALID) mpDestroy(ro->pool);
    ro->pool = MEMPOOL_INVALID;
    ro->hardLinks = nullptr;
    ro->pickList = nullptr; // it lived in the pool
    ro->pickCount = 0;
}

int rmInitDefaultSpec(RestoreObj *ro, restSpec_t *spec, const fileSpec_t *source, const fileSpec_t *dest,
                      uint32_t operation)
{
    // The record is wiped without looking at its old contents. A record that still owns
    // specifications must go through rmDestroyRestSpec first, or the pointers to them are lost.
    memset(spec, 0, sizeof *spec);
    utCopyText(spec->node, ro->sess->sessGetString(ro->sess, SESS_STR_ACCESSNODE));
    utCopyText(spec->owner, ro->sess->sessGetString(ro->sess, SESS_STR_ACCESSOWNER));
    spec->operation = operation;
    // Copies of their own: the caller keeps and deletes its specifications independently of the record.
    if (source != nullptr && (spec->source = fmFileSpecDup(source)) == nullptr) return RC_NO_MEMORY;
    if (dest != nullptr && (spec->dest = fmFileSpecDup(dest)) == nullptr) {
        // The source copy already exists at this point and is released here, so a failed call
        // leaves the record owning nothing.
        rmDestroyRestSpec(spec);
        return RC_NO_MEMORY;
    }
    return RC_OK;
}

// Runs once the command has set its flags. The order matters: inactive forces latest before the
// active state is chosen, and the archive-deletion rule may set filesOnly before the filter is
// derived from it.
int rmInitFinalSpec(RestoreObj *ro, restSpec_t *spec)
{
    if (spec->inactive) spec->latest = 1;
    // Only a request with neither flag set is limited to active versions. With inactive = 1,
    // latest has just become 1 and the query covers both kinds.
    ro->activeState = !spec->inactive && !spec->latest ? RM_ACTIVE_ONLY : RM_ACTIVE_AND_INACTIVE;
    const clientOptions *opt = ro->sess->sessGetOptions(ro->sess);
    spec->followLinks = opt && opt->followsym == 1 ? 1 : 0;
    // An archive deletion may include directories only if wholeDir and subdir are both set. With
    // wholeDir = 1 and subdir = 0, for example, it is limited to files.
    if (spec->operation == RM_OP_ARCHDEL && !(spec->wholeDir && spec->subdir)) spec->filesOnly = 1;
    ro->objTypeFilter = filterFor(spec);
    // The tree is created once per object, from the first source seen here. A later specification
    // run through the same object keeps the existing tree.
    if (ro->dirTree == nullptr && spec->source != nullptr) {
        ro->dirTree = dtCreate(spec->source->fsID, spec->source->fs);
        if (ro->dirTree == nullptr) return RC_NO_MEMORY;
    }
    if (spec->description[0] == '\0') utCopyText(spec->description, gStrOSAnyMatch);
    // Only the length is kept. When the whole path exists, it is the full length of the path, so
    // the yes-or-no result is not needed here.
    DoesTargetPathExist(spec->source, spec->dest, &spec->existingLen);
    return RC_OK;
}

void rmDestroyRestSpec(restSpec_t *spec)
{
    if (spec == nullptr) return;
    fmDeleteFileSpec(spec->source);
    fmDeleteFileSpec(spec->dest);
    // The record itself stays with the caller, so the pointers are cleared to keep it from
    // referring to deleted specifications.
    spec->source = spec->dest = nullptr;
}

RestartList_t *new_RestartList()
{
    auto *list = static_cast<RestartList_t *>(VRK_CALLOC(1, sizeof(RestartList_t)));
    if (list == nullptr) return nullptr;
    list->GetNumEntries = getNumEntries;
    list->GetItemAt = getItemAt;
    list->AddRestartItem = addRestartItem;
    list->priv.pool = mpCreate(1);
    list->priv.entries = new_LinkedList(nullptr);
    if (list->priv.pool == MEMPOOL_INVALID || list->priv.entries == nullptr) {
        // Either part may be missing here; delete_RestartList tests each before releasing it.
        delete_RestartList(list);
        return nullptr;
    }
    return list;
}

void delete_RestartList(RestartList_t *list)
{
    if (list == nullptr) return;
    if (list->priv.entries) delete_LinkedList(list->priv.entries);
    if (list->priv.pool != MEMPOOL_INVALID) mpDestroy(list->priv.pool);
    VRK_FREE(list);
}

// Opens a transaction, sends the query, then reads answers one by one until the server ends the
// transaction. Entries stored before a failure remain in the list, so the caller deletes the list
// whatever the result.
int rmGetRestartList(Sess_o *sess, const char *node, const char *owner, RestartList_t *list)
{
    if (sess == nullptr || list == nullptr) return RC_INVALID_ARG;
    int rc = cuBeginTxn(sess);
    if (rc == 0) rc = cuRestQry(sess, node, owner);
    if (rc != 0) return rc;
    bool added = false;
    for (;;) {
        char respNode[RM_NAME_SIZE], respOwner[RM_NAME_SIZE];
        OptionsInfo_t info;
        const unsigned char *optString = nullptr;
        uint16_t optLength = 0;
        rc = cuGetRestQryResp(sess, respNode, respOwner, &info, &optString, &optLength);
        // A normal end covers both outcomes, and added tells them apart: an end before any stored
        // entry is reported as nothing matched.
        if (rc == RC_MORE_DATA_END) return added ? RC_OK : RC_NOTHING_MATCHED;
        if (rc != RC_OK) return rc;
        // optString refers to the received verb, not to a copy, so the entry has to be stored
        // before the next answer is read.
        if (list->AddRestartItem(list, &info, optString, optLength, respNode, respOwner) == nullptr) {
            trPrintf(__FILE__, __LINE__, "rmGetRestartList: restartable restore %u of %s could not be stored\n",
                     info.restoreId, respNode);
            // The rest of the answers is read, so that the session stays in step with the server.
            int drained = cuFlushServerStream(sess);
            // A failure while reading the rest takes precedence over the storage failure, because
            // it concerns the session itself.
            return drained != 0 ? drained : -1;
        }
        added = true;
    }
}

// Rebuilds the request from the stored entry. On failure the record may be partly filled: node and
// owner are already replaced, and later the source too, so the caller still has to release it with
// rmDestroyRestSpec.
int rmInitRestartObjs(RestoreObj *ro, restSpec_t *spec, const RestartEntry_t *entry, corrSTable_t *table)
{
    utCopyText(spec->node, entry->node);
    utCopyText(spec->owner, entry->owner);
    char fsBuffer[FM_PATH_BUF];
    fileSpec_t *source = parseRestOperand(entry->source, entry->node, fsBuffer, table, ro->sess);
    if (source == nullptr || source->fsID == 0) {
        fmDeleteFileSpec(source);
        return RC_RESTART_NO_FILESPACE;
    }
    // The old source is deleted only after the new one has parsed, so the failure above leaves it
    // in place.
    fmDeleteFileSpec(spec->source);
    spec->source = source;
    fmDeleteFileSpec(spec->dest);
    spec->dest = nullptr;
    if (entry->dest[0] != '\0') {
        // A destination that cannot be read must not send the objects back to where they came from.
        spec->dest = parseDestOperand(source, entry->dest);
        if (spec->dest == nullptr) {
            trPrintf(__FILE__, __LINE__, "rmInitRestartObjs: the destination '%s' cannot be used\n", entry->dest);
            return RC_RESTART_NO_FILESPACE;
        }
        // A directory destination was kept with its delimiter at the end: it names the directory, no object in it.
        if (spec->dest->ll && strcmp(spec->dest->ll, spec->dest->dirDelimiterStr) == 0 &&
            fmSetFileName(spec->dest, "") != RC_OK)
            return RC_NO_MEMORY;
    }
    spec->pitDate = entry->pitDate;
    const nfDate minusInfinity{};
    // An all-zero date means that no point in time was given, so pitSet becomes 1 as soon as one
    // byte differs from zero.
    spec->pitSet = memcmp(&entry->pitDate, &minusInfinity, sizeof(nfDate)) != 0 ? 1 : 0;
    spec->preservePath = entry->preservePath;
    spec->subdir = entry->subdir == 1 ? 1 : 0;
    spec->ifNewer = entry->ifNewer == 1 ? 1 : 0;
    spec->mountPrompt = entry->promptMode;
    spec->replaceMode = entry->replaceMode;
    rcSetOverWrite(spec);
    // With no path preserved, the request is narrowed to files. This has to come before the filter
    // is derived below.
    if (spec->preservePath == 0) {
        spec->filesOnly = 1;
        spec->dirsOnly = 0;
    }
    ro->objTypeFilter = filterFor(spec);
    spec->restart = 1;
    // One setting drives both the session flag and the object's media-wait mode, so the two agree.
    // Any mode other than RM_MOUNT_ASK means waiting without a question.
    const bool ask = spec->mountPrompt == RM_MOUNT_ASK;
    ro->sess->sessSetBool(ro->sess, SESS_BOOL_SERVERSTREAM, ask ? 1 : 0);
    ro->mediaWait = ask ? RM_MEDIA_ASK : RM_MEDIA_WAIT;
    return RC_OK;
}

// Finds how much of the target path exists by testing it whole and then cutting it from the right.
// For "/a/b/c" where only "/a" exists, it tries "/a/b/c", "/a/b" and "/a", sets the length to 2
// and returns 0.
int DoesTargetPathExist(const fileSpec_t *source, const fileSpec_t *dest, uint32_t *length)
{
    *length = 0;
    const fileSpec_t *base = dest ? dest : source;
    if (base == nullptr) return 0;
    fileSpec_t *copy = fmFileSpecDup(base);
    // The work is done on a copy because the path gets shortened. Its file name is emptied so that
    // the tests concern the directory, not an object in it.
    if (copy == nullptr || fmSetFileName(copy, "") != RC_OK) {
        fmDeleteFileSpec(copy);
        return 0;
    }
    int exists = 0;
    if (fioCheckFileAccess(copy, FIO_ACCESS_EXISTS) == RC_OK) {
        exists = 1;
        *length = static_cast<uint32_t>(strlen(copy->hl));
    } else {
        // The path cut at its last delimiter, again and again, until a leading part exists.
        const char delimiter = copy->dirDelimiter ? copy->dirDelimiter : '/';
        for (;;) {
            const char *cut = strrchr(copy->hl, delimiter);
            if (cut == nullptr) break;
            const uint32_t keep = static_cast<uint32_t>(cut - copy->hl);
            if (fmzSetPathName(copy, copy->hl, keep) != RC_OK) break;
            // The cut fell on the leading delimiter, so no part of the path is left to test and
            // the length stays 0.
            if (keep == 0) break;
            if (fioCheckFileAccess(copy, FIO_ACCESS_EXISTS) == RC_OK) {
                *length = keep;
                break;
            }
        }
    }
    fmDeleteFileSpec(copy);
    return exists;
}
