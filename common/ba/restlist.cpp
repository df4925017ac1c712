// Restore list: entries in the restore object's pool, names interned in its hash table, a slot array grown
// RM_LIST_GROWTH slots at a time, hard-link groups chained behind their first entry.
#include "common/ba/restlist.h"
#include "common/ba/hashtbl.h"
#include "common/ba/pathstr.h"
#include "common/ba/dirtree.h"
#include "common/ba/rcout.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/curtrv.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cutxn.h"
#include "common/com/sessfwd.h"
#include "common/fio/fiolocal.h"
#include "common/filem/filespec.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

// Turns server query answers into a list of objects to restore, retrieve or delete, and orders
// that list. rpBuildRestList sends the queries, and a reader loop takes the answers one by one,
// works out a local target with MakePreservePath, drops what the dates or an existing target rule
// out, and hands the rest to rpAdd. Parent directories that the answers did not bring are asked
// for afterwards. Sorting and MakeUnique work on the finished slot array, where entries are marked
// done rather than removed. The list, its pool and its hard-link groups hang on the RestoreObj, so
// an out-of-memory failure during an add drops them together.
uint16_t RP_DEBUG = 0;

namespace {

constexpr int kPoolIncKB = 52;
constexpr uint32_t kNameSpaceKeepName = 7;

// Drops slots, hard-link table, hash table and pool after an out-of-memory failure.
void dropList(RestoreObj *ro)
{
    if (ro->restList) VRK_FREE(ro->restList);
    ro->restList = nullptr;
    ro->count = ro->capacity = ro->chained = 0;
    // The hard-link nodes live in the pool, so the head is cleared along with it; otherwise the
    // next grouped add would walk released memory.
    ro->hardLinks = nullptr;
    rmDestroyMemPool(ro);
}

// Paths and the target file space go through the hash table, while object names are duplicated
// singly in the pool. Nothing is undone on a failed allocation: null goes back and addEntry drops
// the whole list, pool included.
restEntry_t *makeEntry(RestoreObj *ro, const restSpec_t *spec, uint32_t fsID, const char *srvPath, const char *srvName,
                       uint32_t connection, uint8_t tsaType, uint8_t nameSpace, const char *targetFs,
                       const char *targetPath, const char *targetName, const Attrib *attr, const ServerAttrib *sAttr)
{
    auto *e = static_cast<restEntry_t *>(mpAlloc(ro->pool, sizeof(restEntry_t)));
    if (e == nullptr) return nullptr;
    memset(e, 0, sizeof *e);
    e->objId = sAttr->objId;
    e->active = sAttr->state == 1 ? 1 : 0;
    e->attr = *attr;
    // Word 0 weighs most when cmpKey compares these, so the copy has to keep their order.
    for (int i = 0; i < 5; i++) e->orderKey[i] = sAttr->orderKey.word[i];
    e->mountWait = optionObjectP != nullptr && optionObjectP->optP != nullptr && optionObjectP->optP->msgMode == 0 ? 1
                                                                                                                   : 0;
    e->fsID = fsID;
    int added = 0;
    e->targetFs = hsHashName(ro->hashTable, ro->pool, targetFs ? targetFs : "", &added);
    e->srvPath = hsHashName(ro->hashTable, ro->pool, srvPath ? srvPath : "", &added);
    e->srvName = mpStrDup(ro->pool, srvName ? srvName : "");
    if (!e->targetFs || !e->srvPath || !e->srvName) return nullptr;
    e->connection = connection;
    e->tsaType = tsaType;
    e->nameSpace = nameSpace;
    // Without a target path or name the entry points at its own server strings. Archive deletions
    // rely on this, since they pass null for both.
    e->targetPath = targetPath ? hsHashName(ro->hashTable, ro->pool, targetPath, &added) : e->srvPath;
    e->targetName = targetName ? mpStrDup(ro->pool, targetName) : e->srvName;
    if (!e->targetPath || !e->targetName) return nullptr;
    e->hasDestination = spec && spec->dest ? 1 : 0;
    e->nextLink = nullptr;
    return e;
}

// The first differing word decides: {0,9,0,0,0} comes before {1,0,0,0,0} although its second word
// is larger. 0 means that all five words are equal.
int cmpKey(const restEntry_t *a, const restEntry_t *b)
{
    for (int i = 0; i < 5; i++)
        if (a->orderKey[i] != b->orderKey[i]) return a->orderKey[i] < b->orderKey[i] ? -1 : 1;
    return 0;
}

// Compares the server name only. Two entries with different targets still count as the same object
// name here, and the same name in two file spaces does not.
bool sameName(const restEntry_t *a, const restEntry_t *b)
{
    return a->fsID == b->fsID && strStrCmpFS(a->srvPath, b->srvPath) == 0 && strStrCmpFS(a->srvName, b->srvName) == 0;
}

bool isDir(const restEntry_t *e) { return (e->attr.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR; }

} // namespace

namespace {

// Adds one entry; grouped puts it through the hard-link table, where it is chained behind the first entry of
// the same file (*first set) or starts a group of its own. -> 0 or 102 (the list is gone then).
int addEntry(RestoreObj *ro, restSpec_t *spec, uint32_t fsID, const char *srvPath, const char *srvName,
             uint32_t connection, uint8_t tsaType, uint8_t nameSpace, const char *targetFs, const char *targetPath,
             const char *targetName, const Attrib *attr, const ServerAttrib *sAttr, bool grouped, restEntry_t **first)
{
    *first = nullptr;
    // The pool, slot array and hash table are made together by the first add, so an invalid pool
    // stands for no list at all. If the slots or the hash table cannot be had, what was made is
    // dropped again, which keeps that rule true.
    if (ro->pool == MEMPOOL_INVALID) {
        ro->pool = mpCreate(kPoolIncKB);
        if (ro->pool == MEMPOOL_INVALID) return 102;
        ro->restList = static_cast<restEntry_t **>(VRK_MALLOC(RM_LIST_GROWTH * sizeof(restEntry_t *)));
        ro->hashTable = hsCreateHashTable(0);
        if (ro->restList == nullptr || ro->hashTable == nullptr) {
            dropList(ro);
            return 102;
        }
        ro->capacity = RM_LIST_GROWTH;
        ro->count = ro->chained = 0;
        ro->hardLinks = nullptr;
    }
    // Grows before the slot is needed; a grown array keeps every slot.
    if (ro->capacity <= ro->count + ro->chained) {
        // Chained entries count towards the capacity although they take no slot: with 60 slots
        // used and 40 entries chained, a capacity of 100 is full. After rpDestroyRestList the pool
        // is still valid and the capacity is 0, so the next add gets its slot array here, by
        // growing a null one.
        auto *grown = static_cast<restEntry_t **>(
            VRK_REALLOC(ro->restList, (size_t(ro->capacity) + RM_LIST_GROWTH) * sizeof(restEntry_t *)));
        // A failed realloc leaves the old array allocated and ro->restList still pointing at it,
        // so dropList can free it.
        if (grown == nullptr) {
            TRACE(TR_MEMORY, "rpAdd(): the restore list cannot grow beyond %u slots.\n", ro->capacity);
            dropList(ro);
            return 102;
        }
        ro->restList = grown;
        ro->capacity += RM_LIST_GROWTH;
    }
    // Walks the groups found so far, one node per first entry, and keeps tail at the link where a
    // new node would be hung. The cost of a grouped add therefore grows with the number of groups.
    if (grouped) {
        hardLinkNode_t **tail = &ro->hardLinks;
        for (hardLinkNode_t *n = ro->hardLinks; n; n = n->next) {
            // A node holds a slot number and not an address, so it stays right when the array
            // moves in a realloc. It does depend on the slots keeping their places: sorting
            // belongs after the last grouped add.
            if (n->slot < ro->count && SameLink(ro->restList[n->slot], attr, fsID)) {
                *first = ro->restList[n->slot];
                break;
            }
            tail = &n->next;
        }
        if (*first == nullptr) {
            auto *n = static_cast<hardLinkNode_t *>(mpAlloc(ro->pool, sizeof(hardLinkNode_t)));
            if (n == nullptr) {
                dropList(ro);
                return 102;
            }
            n->next = nullptr;
            // This is the slot the new entry takes below, because count does not change in
            // between. If makeEntry fails, dropList clears the table too, so no node is left
            // naming a slot that was never filled.
            n->slot = ro->count;
            *tail = n;
        }
    }
    restEntry_t *e = makeEntry(ro, spec, fsID, srvPath, srvName, connection, tsaType, nameSpace, targetFs, targetPath,
                               targetName, attr, sAttr);
    // The first entry lies in the pool that is about to go, so the caller's pointer to it is
    // cleared as well.
    if (e == nullptr) {
        *first = nullptr;
        dropList(ro);
        return 102;
    }
    if (*first == nullptr) {
        ro->restList[ro->count++] = e;
    } else {
        // Inserted directly behind the first entry, which avoids a walk to the end of the chain.
        // Adding A, B and C of one file gives A, C, B, with count up by 1 and chained up by 2.
        e->nextLink = (*first)->nextLink;
        (*first)->nextLink = e;
        ro->chained++;
    }
    if (RP_DEBUG) {
        TRACE(TR_GENERAL, "rpAdd(): entry %u: %s%s\n", ro->count + ro->chained, e->srvPath, e->srvName);
        DebugRestEntry(e);
    }
    return 0;
}

} // namespace

// Refuses with 131 while the object is busy. Only objects flagged ATTR_MULTI_LINK are looked up
// among the hard-link groups; the others take a slot directly. After 102 the earlier entries are
// gone too, so the caller cannot carry on with a partial list.
int rpAdd(RestoreObj *ro, restSpec_t *spec, uint32_t fsID, const char *srvPath, const char *srvName,
          uint32_t connection, uint8_t tsaType, uint8_t nameSpace, const char *targetFs, const char *targetPath,
          const char *targetName, const Attrib *attr, const ServerAttrib *sAttr)
{
    if (ro->busy) {
        TRACE(TR_GENERAL, "rpAdd(): the restore object is busy; %s%s not added.\n", srvPath ? srvPath : "",
              srvName ? srvName : "");
        return 131;
    }
    restEntry_t *first = nullptr;
    return addEntry(ro, spec, fsID, srvPath, srvName, connection, tsaType, nameSpace, targetFs, targetPath, targetName,
                    attr, sAttr, (attr->kind & ATTR_MULTI_LINK) != 0, &first);
}

// Groups the entry whatever its kind flags say. When a first entry of the same file exists, *found
// is 1 and *linkTarget is a new specification of that entry's target, which the caller has to
// delete. With *found at 0 the entry has started a group of its own.
int rpAddHL(RestoreObj *ro, restSpec_t *spec, uint32_t fsID, const char *srvPath, const char *srvName,
            const fileSpec_t *target, const Attrib *attr, const ServerAttrib *sAttr, int *found,
            fileSpec_t **linkTarget)
{
    *found = 0;
    *linkTarget = nullptr;
    restEntry_t *first = nullptr;
    int rc = addEntry(ro, spec, fsID, srvPath, srvName, target->connection, uint8_t(target->tsaType),
                      uint8_t(target->nameSpace), target->fs, target->hl, target->ll, attr, sAttr, true, &first);
    if (rc != 0 || first == nullptr) return rc;
    *linkTarget = GetDestName(first);
    // The entry is already chained by now, so this 102 leaves the list standing, unlike the 102
    // that addEntry returns.
    if (*linkTarget == nullptr) return 102;
    *found = 1;
    return 0;
}

// Frees the slot array only. The entries and their names stay in the pool until that is destroyed,
// and the pool remains usable for a new list.
void rpDestroyRestList(RestoreObj *ro)
{
    if (ro->restList) VRK_FREE(ro->restList);
    ro->restList = nullptr;
    // The hard-link table names slots of the freed array: a later add starts a new one.
    ro->count = ro->capacity = ro->chained = 0;
    ro->hardLinks = nullptr;
}

// The inode number alone is not enough, since file systems reuse the numbers of deleted files. Two
// versions with inode 12 but different modification times thus form two groups. A difference in
// any compared field keeps the objects apart.
int SameLink(const restEntry_t *entry, const Attrib *attr, uint32_t fsID)
{
    const attribPlat_t &a = entry->attr.plat, &b = attr->plat;
    return a.inode == b.inode && a.mode == b.mode && a.uid == b.uid && a.gid == b.gid && a.mtime == b.mtime &&
                   a.aclSize == b.aclSize && a.aclChecksum == b.aclChecksum && entry->attr.size.hi == attr->size.hi &&
                   entry->attr.size.lo == attr->size.lo && entry->fsID == fsID
               ? 1
               : 0;
}

// The caller owns the result, which is null when it could not be made.
fileSpec_t *GetDestName(const restEntry_t *entry)
{
    fileSpec_t *s = fmNewFileSpec(entry->targetFs, entry->targetPath ? entry->targetPath : entry->srvPath,
                                  entry->targetName ? entry->targetName : entry->srvName);
    if (s) fmSetConnection(s, entry->connection);
    return s;
}

// std::sort is not stable, so entries with equal keys may end up in any order among themselves.
void SortRestList(restEntry_t **slots, uint32_t count)
{
    std::sort(slots, slots + count, [](const restEntry_t *a, const restEntry_t *b) {
        SwitchProcess(0);
        return cmpKey(a, b) < 0;
    });
}

// Only sorts, by name; nothing is removed or marked here. MakeUnique does the marking, on slots in
// this order.
void rpSortUnique(RestoreObj *ro) { rpSortByName(ro->restList, ro->count); }

// Brings versions of one object next to each other, newest first, which is the order MakeUnique
// needs to keep the newest. The order of names follows the current locale, through strcoll.
// Chained entries are not moved; they travel with the first entry of their group.
void rpSortByName(restEntry_t **slots, uint32_t count)
{
    std::sort(slots, slots + count, [](const restEntry_t *a, const restEntry_t *b) {
        SwitchProcess(0);
        if (a->fsID != b->fsID) return a->fsID < b->fsID;
        if (int c = strcoll(a->srvPath, b->srvPath)) return c < 0;
        if (int c = strcoll(a->srvName, b->srvName)) return c < 0;
        // Newest insert date first.
        return memcmp(&a->attr.serverDate, &b->attr.serverDate, sizeof(nfDate)) > 0;
    });
}

// Marks duplicates as done and leaves every slot in place. The slots must already be in
// rpSortByName order, because only neighbours are compared. With dirsOnly set, repeated names
// across slots are marked only where the entry is a directory, so two files of one name both stay.
void MakeUnique(restEntry_t **slots, uint32_t count, int dirsOnly)
{
    // Chained entries have no slot and are invisible to the pass over neighbours below, so names
    // repeated within a group are settled here: the one nearest the head of the chain stays.
    for (uint32_t i = 0; i < count; i++)
        for (restEntry_t *m = slots[i]; m; m = m->nextLink)
            for (restEntry_t *later = m->nextLink; later; later = later->nextLink)
                if (!later->done && sameName(m, later)) later->done = 1;
    uint32_t start = 0;
    auto close = [&](uint32_t end) {
        // Entries that are already done do not count as the survivor; the first open one of the
        // run is kept. For names a, a, b the run 0 to 1 closes at i = 2 and marks slot 1, and the
        // run of b closes at i = 3.
        uint32_t k = start;
        while (k < end && slots[k]->done) k++;
        for (uint32_t j = k + 1; j < end; j++)
            if (!dirsOnly || isDir(slots[j])) slots[j]->done = 1;
    };
    for (uint32_t i = 1; i <= count; i++) {
        SwitchProcess(0);
        // The test against count comes first, so slots[count] is never read; the extra turn of the
        // loop closes the last run.
        if (i == count || !sameName(slots[start], slots[i])) {
            close(i);
            start = i;
        }
    }
}

// Puts directories first, ordered by path and name, and the remaining objects behind them in the
// server's restore order.
void nwSortRestList(restEntry_t **slots, uint32_t count)
{
    restEntry_t **split = std::partition(slots, slots + count, isDir);
    std::sort(slots, split, [](const restEntry_t *a, const restEntry_t *b) {
        SwitchProcess(0);
        if (int c = strcoll(a->srvPath, b->srvPath)) return c < 0;
        return strcoll(a->srvName, b->srvName) < 0;
    });
    // Searches the directories from the back and moves a match to the front by rotation, so the
    // others keep their order: A, B, .SCHEMA, Z becomes .SCHEMA, A, B, Z. Case and one leading
    // slash are ignored.
    for (restEntry_t **p = split; p != slots; p--) {
        restEntry_t *e = *(p - 1);
        const char *n = e->targetName ? e->targetName : "";
        if (*n == '/') n++;
        if (strcasecmp(n, ".SCHEMA") == 0) {
            std::rotate(slots, p - 1, p);
            break;
        }
    }
    SortRestList(split, uint32_t(slots + count - split));
}

// Works out where a server object named hl and ll lands, as a new specification owned by the
// caller. Without a destination it is the source with the object's own name. A destination without
// a name is a directory that parts of the server path are added to, as preservePath says; a
// destination with a name replaces the object's name. It may also set spec->flattened, which the
// answer loop reads afterwards. Null, for no memory or too long a path, is reported as 102 by the
// callers here.
fileSpec_t *MakePreservePath(restSpec_t *spec, const char *hl, const char *ll, const fileSpec_t *source,
                             const fileSpec_t *dest)
{
    if (hl == nullptr) hl = "";
    if (ll == nullptr) ll = "";
    if (dest == nullptr) {
        fileSpec_t *t = fmFileSpecDup(source);
        if (t == nullptr) return nullptr;
        if (fmSetPathName(t, hl) != 0 || fmSetFileName(t, ll) != 0) {
            fmDeleteFileSpec(t);
            return nullptr;
        }
        if (!spec->wildcards && !spec->subdir) spec->flattened = 1;
        return t;
    }
    std::string path = dest->hl ? dest->hl : "";
    std::string name = ll;
    const char *dll = dest->ll ? dest->ll : "";
    if (*dll == '\0') {
        const char *srcHl = source && source->hl ? source->hl : "";
        const char delim = source ? source->dirDelimiter : '/';
        // The source tail: the place of the source path's last delimiter in the server path.
        const char *last = strrchr(srcHl, delim);
        // With source path /home/data the last delimiter is at 5, so server path /home/data/src
        // has the tail /data/src. Under destination /new, preservePath 1 gives /new/data/src, 2
        // gives /new/home/data/src and 3 gives /new/src.
        size_t tailAt = last ? size_t(last - srcHl) : 0;
        // The server path can be shorter than the source path while topLevelDirs climbs to the
        // parents: for source /a/b/c the offset is 4, but parent path /a has only 2 characters.
        // The cut leaves an empty tail instead of pointing past the string.
        if (tailAt > strlen(hl)) tailAt = strlen(hl);
        const char *tail = hl + tailAt;
        if (spec->wildcards || spec->subdir) {
            switch (spec->preservePath) {
            case 1: path += tail; break;
            case 2: path += hl; break;
            case 3:
                // An empty source path has no component of its own to leave out, so the whole
                // server path is kept; the search below would lose its first directory.
                if (*srcHl == '\0') {
                    path += hl;
                } else {
                    // Starts behind the tail's own delimiter to find the next one. An object
                    // directly in the source directory has none, as with tail /data, and goes into
                    // the destination directory itself.
                    const char *next = *tail ? strchr(tail + 1, delim) : nullptr;
                    if (next) path += next;
                }
                break;
            default: break;
            }
        } else if (spec->preservePath == 2) {
            path += hl;
        } else {
            spec->flattened = 1;
        }
    } else {
        name = dll;
        // GetVolInfo gives its specifications this name space, so the name it sets on the
        // destination does not mark the whole restore as flattened.
        if (dest->nameSpace != kNameSpaceKeepName) spec->flattened = 1;
    }
    // A path that would not fit a work buffer is refused rather than cut, since a cut path would
    // name another place.
    if (path.size() >= STR_WORK_SIZE) return nullptr;
    fileSpec_t *t = fmFileSpecDup(dest);
    if (t == nullptr) return nullptr;
    if (fmSetPathName(t, path.c_str()) != 0 || fmSetFileName(t, name.c_str()) != 0) {
        fmDeleteFileSpec(t);
        return nullptr;
    }
    return t;
}

void DebugRestEntry(const restEntry_t *e)
{
    TRACE(TR_GENERAL, "restore entry %s%s key %08x %08x %08x %08x %08x\n", e->srvPath, e->srvName, e->orderKey[0],
          e->orderKey[1], e->orderKey[2], e->orderKey[3], e->orderKey[4]);
}

// Only traces and changes nothing. Equal neighbouring keys count as out of order, so keys 1, 2, 2
// are reported as not in restore order.
void TestRestList(restEntry_t **slots, uint32_t count)
{
    if (count > 16383) {
        DebugRestEntry(slots[0]);
        DebugRestEntry(slots[16384 < count ? 16384 : count - 1]);
    }
    bool ordered = true;
    for (uint32_t i = 0; i < count; i++) {
        DebugRestEntry(slots[i]);
        bool zero = true;
        // An entry whose key is all zero is not compared with its successor.
        for (uint32_t w : slots[i]->orderKey) zero = zero && w == 0;
        if (!zero && i + 1 < count && cmpKey(slots[i], slots[i + 1]) >= 0) ordered = false;
    }
    TRACE(TR_GENERAL, "restore list of %u entries %s in restore order.\n", count, ordered ? "is" : "is not");
}

namespace {

// Compares the raw bytes and is strict: equal dates give false, so an object dated exactly on a
// range limit stays inside the range.
bool before(const nfDate &a, const nfDate &b) { return memcmp(&a, &b, sizeof(nfDate)) < 0; }

// Fills the callback record for an event about the queried object and its target.
void describe(RestoreObj *ro, const restSpec_t *spec, const fileSpec_t *source, const char *hl, const char *ll,
              Attrib *attr, fileSpec_t *target)
{
    rCallBackData *cb = ro->cbData;
    if (cb == nullptr) return;
    // The record borrows the caller's buffers, attributes and target. It has to be raised while
    // these live; in the answer loop the target is deleted at the end of each round.
    cb->fsID = source->fsID;
    cb->srvPath = hl;
    cb->srvName = ll;
    cb->attr = attr;
    cb->targetFs = target->fs;
    cb->targetPath = target->hl;
    cb->targetName = target->ll;
    cb->sess = ro->sess;
    cb->hasDestination = spec->dest ? 1 : 0;
    cb->target = target;
}

// Describes an answer whose name cannot be used, by the part of it that could be read -> RC_UNSAFE_NAME.
int reportUnusable(RestoreObj *ro, const restSpec_t *spec, const fileSpec_t *source, const char *hl, const char *ll,
                   Attrib *attr)
{
    rCallBackData *cb = ro->cbData;
    if (cb == nullptr) return RC_UNSAFE_NAME;
    cb->fsID = source->fsID;
    cb->srvPath = cb->targetPath = hl;
    cb->srvName = cb->targetName = ll;
    cb->targetFs = source->fs;
    cb->attr = attr;
    cb->sess = ro->sess;
    cb->hasDestination = spec->dest ? 1 : 0;
    // No target exists for such an answer. The null also replaces a pointer from an earlier
    // describe(), whose specification has been deleted since.
    cb->target = nullptr;
    return RC_UNSAFE_NAME;
}

// The if-newer and replace-none tests of a file, special file or multi-link object whose target exists: code
// 5 raised and the object left out. everyType applies the replace-none test to special files too. -> 0 to
// add the object, 1 to leave it out, 101 when the callback stopped.
int existingTargetLeftOut(RestoreObj *ro, restSpec_t *spec, const fileSpec_t *source, const char *hl, const char *ll,
                          Attrib *attr, fileSpec_t *target, bool everyType)
{
    const uint16_t type = attr->kind & ATTR_TYPE_MASK;
    // Plain directories and other types pass straight through; whether a directory is wanted is
    // decided by rcIsDirectoryNeeded in the answer loop.
    if (type != ATTR_TYPE_FILE && type != ATTR_TYPE_SPECIAL && !(attr->kind & ATTR_MULTI_LINK)) return 0;
    Attrib local{};
    bool skip = false;
    uint8_t mode = spec->replaceMode;
    // With ifNewer set, only the comparison of attributes counts and the replace mode is not
    // consulted. A target whose attributes cannot be read does not hold the object back. An object
    // left out here is reported to the callback as replace-none, whatever mode the specification
    // has.
    if (spec->ifNewer && fioGetAttrib(target, &local, 0) == 0 && !fioCmpforNewer(attr, &local)) {
        skip = true;
        mode = RM_REPLACE_NONE;
    } else if (!spec->ifNewer && spec->replaceMode == RM_REPLACE_NONE && (everyType || type == ATTR_TYPE_FILE) &&
               fioCheckFileAccess(target, 0) == 0) {
        skip = true;
    }
    if (!skip) return 0;
    describe(ro, spec, source, hl, ll, attr, target);
    if (ro->cbData) ro->cbData->replaceMode = mode;
    // The callback can stop the run but cannot bring the object back: any answer other than the
    // abort leaves it out.
    return rmRaise(ro, RC_CB_EXISTS, 0) == RC_ABORT_BY_USER ? RC_ABORT_BY_USER : 1;
}

} // namespace

// Reads answers until code 121, which becomes 0; other read codes, such as 2 for no match, go back
// unchanged. Leaving early for another reason first flushes the server stream, because unread
// answers would otherwise be taken for the reply to the next request on the session.
int GetFiles2RestoreRetrieve(RestoreObj *ro, restSpec_t *spec, fileSpec_t *source, const fileSpec_t *dest,
                             dirTree_t *tree, int kind)
{
    char hl[STR_WORK_SIZE], ll[STR_WORK_SIZE], description[RM_DESCRIPTION_SIZE];
    uint32_t answers = 0;
    for (;;) {
        uint32_t fsID = 0;
        Attrib attr{};
        ServerAttrib sAttr{};
        int rc = kind == RP_QUERY_BACKUP ? cuGetBackQryResp(ro->sess, &fsID, hl, ll, &attr, &sAttr)
                                         : cuGetArchQryResp(ro->sess, &fsID, hl, ll, &attr, &sAttr, description);
        if (rc == 121) return 0;
        if (rc == RC_UNSAFE_NAME) {
            // The answer names no object the client can write: it counts as failed, the others go on.
            if (rmRaise(ro, RC_CB_FAILED, reportUnusable(ro, spec, source, hl, ll, &attr)) == RC_ABORT_BY_USER) {
                cuFlushServerStream(ro->sess);
                return RC_ABORT_BY_USER;
            }
            continue;
        }
        if (rc != 0) return rc;
        TRACE(TR_GENERAL, "GetFiles2RestoreRetrieve(): received %s%s\n", hl, ll);
        fileSpec_t *target = MakePreservePath(spec, hl, ll, source, dest);
        if (target == nullptr) {
            cuFlushServerStream(ro->sess);
            return 102;
        }
        // Deletes the round's target on every way out, including the continue statements below.
        struct Drop {
            fileSpec_t *t;
            ~Drop() { fmDeleteFileSpec(t); }
        } drop{target};
        // Raised at 1000, 2000 and so on. The count is taken before the date and target tests, so
        // it includes objects that are left out later, but not answers with an unusable name.
        if (++answers % 1000 == 0 && ro->cbData) {
            ro->cbData->examined = pkMake64(answers);
            if (rmRaise(ro, RC_CB_FILESPROCESSED, 0) == RC_ABORT_BY_USER) {
                cuFlushServerStream(ro->sess);
                return RC_ABORT_BY_USER;
            }
        }
        // The backup query carries no from and to dates, so the range is applied here; for
        // archives sendQuery passes it to the server. Both limits are inclusive.
        if (kind == RP_QUERY_BACKUP && ((spec->fromDateSet && before(sAttr.date1, spec->fromDate)) ||
                                        (spec->toDateSet && before(spec->toDate, sAttr.date1))))
            continue;
        fmSetServerNameSpace(target, attr.nameSpace);
        const uint16_t type = attr.kind & ATTR_TYPE_MASK;
        if (int left = existingTargetLeftOut(ro, spec, source, hl, ll, &attr, target, false)) {
            if (left == RC_ABORT_BY_USER) {
                cuFlushServerStream(ro->sess);
                return RC_ABORT_BY_USER;
            }
            continue;
        }
        if (type == ATTR_TYPE_DIR && !rcIsDirectoryNeeded(spec, dest ? 1 : 0, target, hl, ll)) continue;
        rc = rpAdd(ro, spec, source->fsID, hl, ll, target->connection, uint8_t(source->tsaType),
                   uint8_t(source->nameSpace), target->fs, target->hl, target->ll, &attr, &sAttr);
        if (rc != 0) {
            cuFlushServerStream(ro->sess);
            return rc;
        }
        // For a directory /src in /home/data, the path /home/data goes in without attributes and
        // /home/data/src with them. AddRemainingDirs later asks the server only for those without.
        // When names are flattened into a destination the tree is not filled, as the source's
        // directories are not rebuilt there.
        if (tree && (dest == nullptr || !spec->flattened)) {
            dtInsDir(tree, hl, nullptr, nullptr);
            // A directory the list holds already is not asked for again as a parent.
            if (type == ATTR_TYPE_DIR) dtInsDir(tree, (std::string(hl) + ll).c_str(), &attr, nullptr);
        }
        spec->somethingAdded = 1;
    }
}

namespace {

// Deletes the specification when the scope ends, which covers the early returns. It must not be
// copied: both holders would delete the same one.
struct SpecCopy {
    fileSpec_t *s;
    ~SpecCopy() { fmDeleteFileSpec(s); }
};

// Sends the query of spec's operation for query (object-type filter objType) -> the query's code.
int sendQuery(RestoreObj *ro, const restSpec_t *spec, fileSpec_t *query, uint8_t objType, uint8_t archKind = 0)
{
    static const nfDate minusInf{};
    static const nfDate plusInf = [] {
        nfDate d;
        dateSetPlusInfinite(&d);
        return d;
    }();
    const char *owner = spec->owner[0] ? spec->owner : nullptr;
    if (spec->operation == RM_OP_RESTORE)
        return cuBackQry(ro->sess, spec->node, query, objType, 0, 0, owner, uint8_t(ro->activeState), 1,
                         spec->pitSet ? &spec->pitDate : &minusInf);
    // 0 means that the operation chooses the kind: 2 for archive deletion, 1 for retrieve. An
    // explicit value overrides that, as the query for the directory itself does in
    // rpBuildRestList. Date limits that are not set are sent as minus or plus infinity.
    if (archKind == 0) archKind = spec->operation == RM_OP_ARCHDEL ? 2 : 1;
    return cuArchQry(ro->sess, spec->node, query, objType, 0, 0, owner, archKind,
                     spec->fromDateSet ? &spec->fromDate : &minusInf, spec->toDateSet ? &spec->toDate : &plusInf,
                     &minusInf, &plusInf, spec->description);
}

int readKind(const restSpec_t *spec) { return spec->operation == RM_OP_RESTORE ? RP_QUERY_BACKUP : RP_QUERY_ARCHIVE; }

// Queries one directory (object type directory) of spec's operation and reads its answers -> 0, 2 when
// nothing matched, or the failure of a step.
int queryOneDir(RestoreObj *ro, restSpec_t *spec, fileSpec_t *dir)
{
    int rc = cuBeginTxn(ro->sess);
    if (rc != 0) return rc;
    rc = sendQuery(ro, spec, dir, RM_FILTER_DIRS);
    if (rc != 0) return rc;
    // The original source is passed and not dir, so that the target path is cut at the same place
    // as for the other objects. The null tree keeps the answers out of the directory tree.
    return GetFiles2RestoreRetrieve(ro, spec, spec->source, spec->dest, nullptr, readKind(spec));
}

// Climbs from the source directory towards the root and asks for each parent whose target does not
// exist yet. For path /home/data/src it looks at /home/data/src, then /home/data, then /home, and
// stops when the path is empty.
int topLevelDirs(RestoreObj *ro, restSpec_t *spec)
{
    if (spec->filesOnly || spec->source->hl == nullptr || spec->source->hl[0] == '\0') return 0;
    fileSpec_t *walk = fmFileSpecDup(spec->source);
    if (walk == nullptr) return 102;
    SpecCopy keep{walk};
    while (walk->hl[0] != '\0') {
        fmMoveHLtoLL(walk);
        fileSpec_t *target = MakePreservePath(spec, walk->hl, walk->ll, spec->source, spec->dest);
        if (target == nullptr) return 102;
        SpecCopy keepTarget{target};
        // The first parent that is not needed ends the climb; those above it are not looked at.
        if (!rcIsDirectoryNeeded(spec, 1, target, walk->hl, walk->ll)) break;
        if (fioCheckFileAccess(target, 0) != 0) {
            int rc = queryOneDir(ro, spec, walk);
            // Code 2 means the server holds no such directory: the climb ends there without
            // counting as a failure.
            if (rc != 0 && rc != 121) return rc == 2 ? 0 : rc;
        }
    }
    return 0;
}

// Reads the answers of an archive-deletion query into the list: each copy under its own name; directories are
// left out of a pick list. -> 0 at the end of the answers, or the failure of a read or an add.
int readArchiveDeletions(RestoreObj *ro, restSpec_t *spec, const fileSpec_t *source)
{
    char hl[STR_WORK_SIZE], ll[STR_WORK_SIZE], description[RM_DESCRIPTION_SIZE];
    for (;;) {
        uint32_t fsID = 0;
        Attrib attr{};
        ServerAttrib sAttr{};
        int rc = cuGetArchQryResp(ro->sess, &fsID, hl, ll, &attr, &sAttr, description);
        if (rc == 121) return 0;
        if (rc == RC_UNSAFE_NAME) continue; // not a copy the client could name to the server again
        if (rc != 0) return rc;
        if (spec->pick && sAttr.objType == 2) continue;
        // Uses the file space ID of the answer, where the restore loop uses the source's. The null
        // target path and name make the entry's target its server name.
        rc = rpAdd(ro, spec, fsID, hl, ll, source->connection, uint8_t(source->tsaType), uint8_t(source->nameSpace),
                   source->fs, nullptr, nullptr, &attr, &sAttr);
        if (rc != 0) {
            cuFlushServerStream(ro->sess);
            return rc;
        }
        spec->somethingAdded = 1;
    }
}

// Reads the answers of the query just sent, for the operation of spec.
int readAnswers(RestoreObj *ro, restSpec_t *spec, fileSpec_t *source, dirTree_t *tree)
{
    // A deletion writes nothing locally, so its reader makes no targets and skips the tests for
    // existing files and needed directories.
    if (spec->operation == RM_OP_ARCHDEL) return readArchiveDeletions(ro, spec, source);
    return GetFiles2RestoreRetrieve(ro, spec, source, spec->dest, tree, readKind(spec));
}

} // namespace

int GetTopLevelDir2Restore(RestoreObj *ro, restSpec_t *spec) { return topLevelDirs(ro, spec); }
int GetTopLevelDir2Retrieve(RestoreObj *ro, restSpec_t *spec) { return topLevelDirs(ro, spec); }

// Puts the source directory into the tree without attributes, so that AddRemainingDirs will ask
// for it. If it is there with attributes already, it is in the list and that code counts as
// success.
int GetTopLevelDir(const fileSpec_t *source, dirTree_t *tree)
{
    if (tree == nullptr || source->hl == nullptr || source->hl[0] == '\0') return 0;
    int rc = dtInsDir(tree, source->hl, nullptr, nullptr);
    return rc == DT_RC_HAD_ATTRIB ? 0 : rc;
}

// Asks the server for directories that objects in the list lie in but that did not come as answers
// themselves. Those not needed, or whose target exists already, are passed over.
int AddRemainingDirs(RestoreObj *ro, restSpec_t *spec, dirTree_t *tree)
{
    if (tree == nullptr || spec->filesOnly) return 0;
    char path[DT_WALK_PATH_SIZE];
    const char *name = nullptr;
    Attrib *attr = nullptr;
    int depth = 0, last = 0;
    // The answers of the queries below go into the list and not into the tree, so the walk sees it unchanged.
    for (int rc = dtGetSubDir(tree, path, &name, &attr, nullptr, &depth, &last); rc == 0;
         rc = dtGetSubDir(nullptr, path, &name, &attr, nullptr, &depth, &last)) {
        // Attributes on a node show that the directory was received as an answer, so it needs no
        // second query.
        if (attr != nullptr || name == nullptr || *name == '\0') continue;
        fileSpec_t *dir = fmFileSpecDup(spec->source);
        if (dir == nullptr) return 102;
        SpecCopy keep{dir};
        if (fmSetPathName(dir, path) != 0 || fmSetFileName(dir, name) != 0) return 102;
        fileSpec_t *target = MakePreservePath(spec, path, name, spec->source, spec->dest);
        if (target == nullptr) return 102;
        SpecCopy keepTarget{target};
        if (!rcIsDirectoryNeeded(spec, 1, target, path, name) || fioCheckFileAccess(target, 0) == 0) continue;
        int qrc = queryOneDir(ro, spec, dir);
        // A directory unknown to the server is no failure; the walk goes on with the next one.
        if (qrc != 0 && qrc != 2) return qrc;
    }
    return 0;
}

int GetVolInfo(RestoreObj *ro, restSpec_t *spec)
{
    if (spec->filesOnly) return 0;
    fileSpec_t *vol = fmFileSpecDup(spec->source);
    if (vol == nullptr) return 102;
    SpecCopy keep{vol};
    fileSpec_t *dest = spec->dest ? fmFileSpecDup(spec->dest) : nullptr;
    if (spec->dest && dest == nullptr) return 102;
    SpecCopy keepDest{dest};
    // The volume object is the file space's own directory. It lands on the destination directory itself (which
    // keeps its path), never on the root of whatever file system holds the destination.
    if (fmSetPathName(vol, "") != 0) return 102;
    for (fileSpec_t *s : {vol, dest}) {
        if (s == nullptr) continue;
        if (fmSetFileName(s, s->dirDelimiterStr) != 0) return 102;
        fmSetNameSpace(s, kNameSpaceKeepName);
    }
    // Changed for this query only. Every path from here runs through the line that puts the old
    // value back, and a return added in between would leave the caller's setting altered.
    const uint32_t preserve = spec->preservePath;
    spec->preservePath = 3;
    int rc = cuBeginTxn(ro->sess);
    if (rc == 0) rc = sendQuery(ro, spec, vol, RM_FILTER_DIRS);
    if (rc == 0) rc = GetFiles2RestoreRetrieve(ro, spec, vol, dest, nullptr, readKind(spec));
    else TRACE(TR_GENERAL, "GetVolInfo(): the volume information of %s is not asked for (%d)\n", vol->fs, rc);
    spec->preservePath = preserve;
    return rc;
}

// Queries the source first, then its subdirectories, then the volume object and the parent
// directories. Code 2 from the queries is not final: the result is 0 if anything was added, 2 if
// nothing was, or the failure of a step.
int rpBuildRestList(RestoreObj *ro, restSpec_t *spec)
{
    if (spec->source == nullptr) return RC_INVALID_ARG;
    const bool archiveDeletion = spec->operation == RM_OP_ARCHDEL;
    spec->useDirTree = !spec->wholeDir && !spec->filesOnly && spec->subdir && ro->dirTree != nullptr ? 1 : 0;
    dirTree_t *tree = spec->useDirTree ? ro->dirTree : nullptr;
    TRACE(TR_GENERAL, "rpBuildRestList(): node %s owner %s source %s%s\n", spec->node, spec->owner, spec->source->hl,
          spec->source->ll);
    cuBeginTxn(ro->sess);
    fileSpec_t *query = fmFileSpecDup(spec->source);
    if (query == nullptr) return 102;
    SpecCopy keep{query};
    int rc = sendQuery(ro, spec, query, uint8_t(ro->objTypeFilter));
    if (rc != 0) return rc;
    rc = readAnswers(ro, spec, spec->source, tree);
    if (rc != 0 && rc != 2) return rc;
    const bool firstFound = rc == 0;
    // Points into query or, later, sub. Both live until the return, so it can still be read at the
    // volume test.
    const char *lastPath = query->hl;
    fileSpec_t *sub = nullptr;
    if (spec->subdir && !(archiveDeletion && spec->dirsOnly)) {
        sub = fmFileSpecDup(spec->source);
        if (sub == nullptr) return 102;
        if (fmConCat(sub, sub->dirDelimiterStr, FM_CAT_HL) != 0 || fmConCat(sub, "*", FM_CAT_HL) != 0) {
            fmDeleteFileSpec(sub);
            return 102;
        }
        lastPath = sub->hl;
        cuBeginTxn(ro->sess);
        rc = sendQuery(ro, spec, sub, uint8_t(ro->objTypeFilter));
        if (rc == 0) rc = readAnswers(ro, spec, spec->source, tree);
        // Nothing in the subdirectories is no reason to report an empty result when the first
        // query found something.
        if (rc == 2 && firstFound) rc = 0;
    }
    // Ownership of sub starts only here, so a return added before this line has to delete it by
    // hand, as the failed fmConCat does.
    SpecCopy keepSub{sub};
    if (rc != 0 && rc != 2) return rc;

    if (archiveDeletion) {
        if (spec->wholeDir && spec->subdir) {
            // The directory itself goes too.
            fileSpec_t *dir = fmFileSpecDup(spec->source);
            if (dir == nullptr) return 102;
            SpecCopy keepDir{dir};
            fmMoveHLtoLL(dir);
            rc = cuBeginTxn(ro->sess);
            if (rc == 0) rc = sendQuery(ro, spec, dir, RM_FILTER_DIRS, 1);
            if (rc == 0) rc = readArchiveDeletions(ro, spec, spec->source);
            if (rc != 0 && rc != 2 && rc != 121) return rc;
        }
        // Returns before the volume and parent steps, which serve only to create local
        // directories.
        return spec->somethingAdded ? 0 : 2;
    }
    // The result is not looked at: the objects are restored even if the volume object cannot be
    // had.
    if (spec->volInfo && !spec->filesOnly && (!spec->wholeDir || (lastPath && *lastPath))) GetVolInfo(ro, spec);
    if (spec->useDirTree) {
        // Must come before AddRemainingDirs, whose walk would otherwise miss a source directory
        // that no answer had put in the tree.
        if (spec->subdir && !spec->filesOnly && (rc = GetTopLevelDir(spec->source, tree)) != 0) return rc;
        rc = AddRemainingDirs(ro, spec, tree);
    } else {
        rc = spec->operation == RM_OP_RESTORE ? GetTopLevelDir2Restore(ro, spec) : GetTopLevelDir2Retrieve(ro, spec);
        if (rc == 2) rc = 0;
    }
    return rc != 0 ? rc : (spec->somethingAdded ? 0 : 2);
}

// Adds the object from attributes the caller already has, without a query for it. A date outside
// the range ends the work with 0, whereas an object left out for its existing target still has its
// parent directories looked up.
int rpBuildOneFile(RestoreObj *ro, restSpec_t *spec, Attrib *attr, ServerAttrib *sAttr, uint32_t operation)
{
    if (spec->dirsOnly) return 0;
    fileSpec_t *source = spec->source;
    if (source == nullptr) return RC_INVALID_ARG;
    fileSpec_t *target = MakePreservePath(spec, source->hl, source->ll, source, spec->dest);
    if (target == nullptr) return 102;
    SpecCopy keepTarget{target};
    if (operation == RM_OP_RESTORE && ((spec->fromDateSet && before(sAttr->date1, spec->fromDate)) ||
                                       (spec->toDateSet && before(spec->toDate, sAttr->date1))))
        return 0;
    fmSetServerNameSpace(target, attr->nameSpace);
    int left = existingTargetLeftOut(ro, spec, source, source->hl, source->ll, attr, target, true);
    if (left == RC_ABORT_BY_USER) return RC_ABORT_BY_USER;
    if (left == 0) {
        int rc = rpAdd(ro, spec, source->fsID, source->hl, source->ll, target->connection, uint8_t(source->tsaType),
                       uint8_t(source->nameSpace), target->fs, target->hl, target->ll, attr, sAttr);
        if (rc != 0) return rc;
        spec->somethingAdded = 1;
    }
    if (operation == RM_OP_ARCHDEL) return 0;
    int rc = operation == RM_OP_RESTORE ? GetTopLevelDir2Restore(ro, spec) : GetTopLevelDir2Retrieve(ro, spec);
    // Parents that the server does not know do not make the file fail.
    return rc == 2 || rc == 121 ? 0 : rc;
}
