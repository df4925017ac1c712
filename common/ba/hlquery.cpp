// High-level queries: one directory's newest version, the server's directory tree of a file space in at most
// three queries, a local directory's subdirectory tree read recursively, and the archive descriptions. The
// listings build one process-wide inventory tree at their first call and hand it out one directory at a time.
#include "common/ba/hlquery.h"
#include "common/ba/dirtree.h"
#include "common/com/sessobj.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/fio/fiodir.h"
#include "common/fio/fiolocal.h"
#include "common/mem/mempool.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/pol/polbind.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/linklist.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Responses between two calls of the yield hook.
constexpr uint32_t kYieldEvery = 50;
// Name space of the directory whose own record the listings look for.
constexpr uint32_t kRootNameSpace = 7;
// Longest path below the listed local directory.
constexpr size_t kClientPathLimit = 1024;
// Description texts a description record can carry.
constexpr size_t kDescrTextSize = 1024;

const char kAnyMatch[] = "*";
const nfDate kNoDate{};

const nfDate *pointInTime = nullptr;
// The tree of the subdirectory listing in progress, client or server.
dirTree_t *listingTree = nullptr;

struct SpecDeleter {
    void operator()(fileSpec_t *spec) const { fmDeleteFileSpec(spec); }
};
using SpecPtr = std::unique_ptr<fileSpec_t, SpecDeleter>;

struct PoolGuard {
    int32_t handle;
    explicit PoolGuard(int32_t h) : handle(h) {}
    ~PoolGuard()
    {
        if (handle != MEMPOOL_INVALID) mpDestroy(handle);
    }
    PoolGuard(const PoolGuard &) = delete;
    PoolGuard &operator=(const PoolGuard &) = delete;
};

// A response stored after the point-in-time date is not seen.
bool hiddenByDate(const ServerAttrib &s) { return pointInTime != nullptr && dateCmp(&s.date1, pointInTime) > 0; }

void yieldEvery(uint32_t responses)
{
    if (responses % kYieldEvery == 0) SwitchProcess(0);
}

void endListing()
{
    dtDestroy(listingTree);
    listingTree = nullptr;
}

// One name buffer pair of a query answer.
struct NameBuf {
    std::array<char, HL_PATH_SIZE> hl{};
    std::array<char, HL_PATH_SIZE> ll{};
};

// The tree's path of an answer: its path followed by its name.
bool joinPath(const NameBuf &n, char *out, size_t size)
{
    size_t hlLen = nls.StrLen(n.hl.data()), llLen = nls.StrLen(n.ll.data());
    if (hlLen + llLen >= size) return false;
    memcpy(out, n.hl.data(), hlLen);
    memcpy(out + hlLen, n.ll.data(), llLen + 1);
    return true;
}

// Stops reading the answers of a query early: the rest of the server's stream up to its EndTxn is read and
// dropped so that the session can go on. -> code, or the drain's failure.
int abandonAnswers(Sess_o *sess, int code)
{
    int rc = cuFlushServerStream(sess);
    return rc != RC_OK ? rc : code;
}

// Inserts a server answer into the listing tree -> 0, or 102. A path the tree cannot hold is passed over.
int insertAnswer(dirTree_t *tree, const char *path, const Attrib *attr, const ServerAttrib *sAttr)
{
    int rc = dtInsDir(tree, path, attr, sAttr);
    if (rc == RC_OK || rc == DT_RC_HAD_ATTRIB) return RC_OK;
    if (rc == DT_RC_PATH_TOO_LONG) {
        TRACE(TR_DIROPS, "hlGetServSubDir: the path '%s' is too long for the tree and is passed over\n", path);
        return RC_OK;
    }
    return RC_NO_MEMORY;
}

enum class Insert { WithRecords, PathOnly };

// Reads the answers of one query into the tree -> 121 at the end, 2 when nothing matched, 102, or the
// reader's code.
int readIntoTree(Sess_o *sess, uint8_t kind, dirTree_t *tree, Insert how)
{
    NameBuf n;
    Attrib attr;
    ServerAttrib sAttr;
    std::array<char, kDescrTextSize> description{};
    char path[HL_PATH_SIZE];
    uint32_t fsID = 0, responses = 0;
    for (;;) {
        int rc = kind == HL_BACKUP ? cuGetBackQryResp(sess, &fsID, n.hl, n.ll, &attr, &sAttr)
                                   : cuGetArchQryResp(sess, &fsID, n.hl, n.ll, &attr, &sAttr, description);
        if (rc == RC_UNSAFE_NAME) continue; // a name no local object can have; the rest of the list follows
        if (rc != RC_OK) return rc;
        yieldEvery(++responses);
        if (hiddenByDate(sAttr)) continue;
        if (how == Insert::WithRecords) {
            if (!joinPath(n, path, sizeof path)) continue;
            rc = insertAnswer(tree, path, &attr, &sAttr);
        } else {
            rc = insertAnswer(tree, n.hl.data(), nullptr, nullptr);
        }
        if (rc != RC_OK) return abandonAnswers(sess, rc);
    }
}

// A query's end: 121 and 2 are how a list ends; anything else ends the whole listing.
bool listEnded(int rc) { return rc == RC_MORE_DATA_END || rc == RC_NOTHING_MATCHED; }

// Fills the listing tree from the server.
int hlGetServSubDir(dirTree_t *tree, Sess_o *sess, uint8_t kind, uint32_t fsID, const char *start, uint8_t state,
                    const char *node, const char *owner, const nfDate *date)
{
    const clientOptions *opts = sess->sessGetOptions(sess);
    const char *sessOwner = sess->sessGetString(sess, SESS_STR_OWNER);
    // A node name is not case-sensitive: the verbs send it upper-cased.
    bool ownNode = !node || !*node || (opts && nls.StriCmp(node, opts->machineName) == 0);
    bool fast = kind == HL_BACKUP && (!sessOwner || !*sessOwner) && ownNode;
    TRACE(TR_DIROPS, "hlGetServSubDir: %s mode, %s inventory, start '%s'\n", fast ? "fast" : "slow",
          kind == HL_BACKUP ? "backup" : "archive", start);

    const bool haveStart = start && *start;
    std::string below = haveStart ? std::string(start) + "/" + kAnyMatch : std::string(kAnyMatch);
    SpecPtr spec(fmNewFileSpec("", "", kAnyMatch));
    if (!spec) return RC_NO_MEMORY;
    fmSetfsID(spec.get(), fsID);

    bool allEmpty = true;
    int queries = 0;
    auto runQuery = [&](const char *path, uint8_t objType, uint8_t flag, Insert how) -> int {
        if (fmSetPathName(spec.get(), path) != RC_OK) return RC_NO_MEMORY;
        int rc = cuBeginTxn(sess);
        if (rc != RC_OK) return rc;
        if (kind == HL_BACKUP) rc = cuBackQry(sess, node, spec.get(), objType, 0, 0, owner, state, flag, date);
        else
            rc = cuArchQry(sess, node, spec.get(), objType, 0, 0, owner, CU_QRY_FALSE, nullptr, nullptr, nullptr,
                           nullptr, kAnyMatch);
        if (rc != RC_OK) return rc;
        rc = readIntoTree(sess, kind, tree, how);
        ++queries;
        if (rc != RC_NOTHING_MATCHED) allEmpty = false;
        return listEnded(rc) ? RC_OK : rc;
    };

    int rc;
    if (kind == HL_BACKUP) {
        if ((rc = runQuery(haveStart ? start : kAnyMatch, CU_OBJ_DIR, CU_QRY_TRUE, Insert::WithRecords)) != RC_OK)
            return rc;
        if (haveStart && (rc = runQuery(below.c_str(), CU_OBJ_DIR, CU_QRY_TRUE, Insert::WithRecords)) != RC_OK)
            return rc;
    }
    if (!fast) {
        uint8_t objType = kind == HL_BACKUP ? CU_OBJ_FILE : CU_OBJ_DIR;
        if ((rc = runQuery(below.c_str(), objType, CU_QRY_FALSE, Insert::PathOnly)) != RC_OK) return rc;
    }
    // Nothing at all only when the two directory queries and the object query all found nothing.
    return queries == 3 && allEmpty ? RC_NOTHING_MATCHED : RC_OK;
}

// Gives the tree's root the records of the directory itself -> 0 or 102.
int setRoot(dirTree_t *tree, const Attrib *attr, const ServerAttrib *sAttr)
{
    int rc = dtInsDir(tree, "", attr, sAttr);
    return rc == RC_OK || rc == DT_RC_HAD_ATTRIB ? RC_OK : RC_NO_MEMORY;
}

int firstOfListing(char *path, const char **name, Attrib **attr, ServerAttrib **sAttr, uint32_t *count)
{
    int rc = dtGetSubDir(listingTree, path, name, attr, sAttr, nullptr, nullptr);
    if (rc != RC_OK) {
        endListing();
        return rc;
    }
    if (count) *count = dtCountSubDirs(listingTree);
    return RC_OK;
}

int nextOfListing(char *path, const char **name, Attrib **attr, ServerAttrib **sAttr, int *depth, int *lastSibling)
{
    if (!listingTree) return RC_MORE_DATA_END;
    int rc = dtGetSubDir(nullptr, path, name, attr, sAttr, depth, lastSibling);
    if (rc != RC_OK) endListing();
    return rc;
}

// An entry of a directory list that names a directory still there.
bool isDirectory(const fioDirEntry_t *e)
{
    return !(e->entFlags & FIO_ENT_UNREADABLE) || (e->attr.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR;
}

// Fills the tree with the subdirectories below fsName + path, path being a buffer of kClientPathLimit bytes.
int hlGetClntSubDir(PolicyObject *policy, dirTree_t *tree, const char *fsName, char *path)
{
    PoolGuard pool(mpCreate(8));
    if (pool.handle == MEMPOOL_INVALID) return RC_NO_MEMORY;
    fileSpec_t *spec = fmMPNewFileSpec(pool.handle, "", fsName, path, "");
    if (!spec) return RC_NO_MEMORY;
    fioDirEntry_t *dirs = nullptr;
    int rc = fioGetDirEntries2(policy, pool.handle, MEMPOOL_INVALID, spec, &dirs, nullptr, PB_OP_BACKUP_INCR, 1, 1, 1,
                               nullptr);
    if (rc != RC_OK) return rc;
    SwitchProcess(0);
    const size_t entryLength = nls.StrLen(path);
    for (fioDirEntry_t *e = dirs; e; e = e->next) {
        if (!isDirectory(e)) continue;
        size_t nameLength = nls.StrLen(e->name);
        if (entryLength + 1 + nameLength >= kClientPathLimit) {
            path[entryLength] = '\0';
            return RC_PATH_TOO_LONG;
        }
        path[entryLength] = e->delimiter ? e->delimiter : '/';
        memcpy(path + entryLength + 1, e->name, nameLength + 1);
        rc = dtInsDir(tree, path, &e->attr, nullptr);
        if (rc != RC_OK && rc != DT_RC_HAD_ATTRIB) {
            path[entryLength] = '\0';
            return rc == DT_RC_PATH_TOO_LONG ? RC_PATH_TOO_LONG : RC_NO_MEMORY;
        }
        rc = hlGetClntSubDir(policy, tree, fsName, path);
        path[entryLength] = '\0';
        // A directory that vanished or cannot be read is passed over.
        if (rc == RC_OK || rc == RC_DIR_NOT_FOUND || rc == RC_ACCESS_DENIED) continue;
        trNlsPrintf(__FILE__, __LINE__, 21908, rc);
        return rc;
    }
    return RC_OK;
}

} // namespace

void hlSettoDate(const nfDate *date) { pointInTime = date; }

void hlResettoDate() { pointInTime = nullptr; }

int hlQryOneObj(Sess_o *sess, uint8_t kind, fileSpec_t *spec, uint8_t state, const char *node, const char *owner,
                uint8_t flag, Attrib *attr, ServerAttrib *sAttr, const char *description)
{
    int rc = cuBeginTxn(sess);
    if (rc != RC_OK) return rc;
    if (kind == HL_BACKUP) rc = cuBackQry(sess, node, spec, CU_OBJ_DIR, 0, 0, owner, state, flag, nullptr);
    else
        rc = cuArchQry(sess, node, spec, CU_OBJ_DIR, 0, 0, owner, CU_QRY_FALSE, nullptr, nullptr, nullptr, nullptr,
                       description);
    if (rc != RC_OK) return rc;

    memset(sAttr, 0, sizeof *sAttr);
    NameBuf n, kept;
    bool found = false;
    Attrib a;
    ServerAttrib s;
    std::array<char, kDescrTextSize> descr{};
    uint32_t fsID = 0;
    for (;;) {
        rc = kind == HL_BACKUP ? cuGetBackQryResp(sess, &fsID, n.hl, n.ll, &a, &s)
                               : cuGetArchQryResp(sess, &fsID, n.hl, n.ll, &a, &s, descr);
        if (rc == RC_UNSAFE_NAME) continue;
        if (rc != RC_OK) break;
        if (hiddenByDate(s)) continue;
        if (memcmp(&s.date1, &sAttr->date1, sizeof s.date1) > 0) {
            *sAttr = s;
            *attr = a;
            kept = n;
            found = true;
        }
    }
    if (rc != RC_MORE_DATA_END) return rc;
    // The names are those of the version kept.
    if (found && (fmSetPathName(spec, kept.hl.data()) != RC_OK || fmSetFileName(spec, kept.ll.data()) != RC_OK))
        return RC_NO_MEMORY;
    return RC_OK;
}

int hlGetFirstServSubDir(Sess_o *sess, uint8_t kind, uint32_t fsID, uint8_t state, char *path, const char **name,
                         Attrib **attr, ServerAttrib **sAttr, uint32_t *count, const char *node, const char *owner,
                         const nfDate *date)
{
    endListing();
    char start[HL_PATH_SIZE];
    snprintf(start, sizeof start, "%s", path ? path : "");
    listingTree = dtCreate(fsID, nullptr);
    if (!listingTree) return RC_NO_MEMORY;
    int rc = hlGetServSubDir(listingTree, sess, kind, fsID, start, state, node, owner, date);
    if (rc != RC_OK) {
        endListing();
        return rc;
    }
    if (start[0] == '\0' || (kind == HL_BACKUP && strcmp(start, "/") == 0)) {
        SpecPtr root(fmNewFileSpec("", "", ""));
        if (!root) {
            endListing();
            return RC_NO_MEMORY;
        }
        fmSetfsID(root.get(), fsID);
        fmSetNameSpace(root.get(), kRootNameSpace);
        Attrib rootAttr;
        ServerAttrib rootSrv;
        memset(&rootSrv, 0, sizeof rootSrv);
        // A failed query leaves the root without records.
        if (hlQryOneObj(sess, HL_BACKUP, root.get(), state, node, owner, CU_QRY_TRUE, &rootAttr, &rootSrv, nullptr) ==
                RC_OK &&
            memcmp(&rootSrv.date1, &kNoDate, sizeof kNoDate) != 0 &&
            setRoot(listingTree, &rootAttr, &rootSrv) != RC_OK) {
            endListing();
            return RC_NO_MEMORY;
        }
    }
    return firstOfListing(path, name, attr, sAttr, count);
}

int hlGetNextServSubDir(char *path, const char **name, Attrib **attr, ServerAttrib **sAttr, int *depth,
                        int *lastSibling)
{
    return nextOfListing(path, name, attr, sAttr, depth, lastSibling);
}

int hlGetFirstClntSubDir(PolicyObject *policy, const char *dirPath, char *path, const char **name, Attrib **attr,
                         uint32_t *count)
{
    endListing();
    listingTree = dtCreate(0, dirPath);
    if (!listingTree) return RC_NO_MEMORY;
    char below[kClientPathLimit] = "";
    int rc = hlGetClntSubDir(policy, listingTree, dirPath, below);
    if (rc != RC_OK) {
        endListing();
        return rc;
    }
    SpecPtr self(fmNewFileSpec(dirPath, "", ""));
    if (!self) {
        endListing();
        return RC_NO_MEMORY;
    }
    fmSetNameSpace(self.get(), kRootNameSpace);
    Attrib selfAttr;
    // A directory whose attributes cannot be read stays without them.
    if (fioGetAttrib(self.get(), &selfAttr, 0) == RC_OK && setRoot(listingTree, &selfAttr, nullptr) != RC_OK) {
        endListing();
        return RC_NO_MEMORY;
    }
    return firstOfListing(path, name, attr, nullptr, count);
}

int hlGetNextClntSubDir(char *path, const char **name, Attrib **attr, int *depth, int *lastSibling)
{
    return nextOfListing(path, name, attr, nullptr, depth, lastSibling);
}

int hlQryUniqueArchDescr(Sess_o *sess, LinkedList_t *list, int32_t pool, const char *pattern, const char *node,
                         const char *owner, uint8_t confirm)
{
    if (!sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED)) return HL_RC_NO_DESC_QUERY;
    int rc = cuBeginTxn(sess);
    if (rc != RC_OK) return rc;
    if ((rc = cuArchDescQry(sess, node, owner, nullptr, nullptr, pattern)) != RC_OK) return rc;
    std::array<char, kDescrTextSize> description{}, firstName{}, secondName{};
    uint32_t responses = 0;
    for (;;) {
        uint32_t fsID = 0;
        nfDate date{};
        uint8_t entry = 0;
        rc = cuGetArchDescQryResp(sess, description, firstName, &fsID, secondName, &date, &entry, confirm);
        if (rc != RC_OK) break;
        yieldEvery(++responses);
        auto *record = static_cast<hlArchDescr_t *>(mpAlloc(pool, sizeof(hlArchDescr_t)));
        if (!record) return abandonAnswers(sess, RC_NO_MEMORY);
        record->description = mpStrDup(pool, description.data());
        record->firstName = mpStrDup(pool, firstName.data());
        record->secondName = mpStrDup(pool, secondName.data());
        record->fsID = fsID;
        record->date = date;
        record->entry = entry;
        if (!record->description || !record->firstName || !record->secondName || !list->llInsertAtBottom(list, record))
            return abandonAnswers(sess, RC_NO_MEMORY);
    }
    return rc == RC_MORE_DATA_END || rc == RC_NOTHING_MATCHED ? RC_OK : rc;
}

int hlIsDescriptionUnique(Sess_o *sess, const char *description, const char *node, const char *owner, uint8_t confirm,
                          int *unique)
{
    *unique = 0;
    if (!sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED)) return HL_RC_NO_DESC_QUERY;
    PoolGuard pool(mpCreate(4));
    if (pool.handle == MEMPOOL_INVALID) return RC_NO_MEMORY;
    LinkedList_t *list = new_LinkedList(nullptr);
    if (!list) return RC_NO_MEMORY;
    int rc = hlQryUniqueArchDescr(sess, list, pool.handle, description, node, owner, confirm);
    if (rc == RC_OK && list->llIsEmpty(list)) *unique = 1;
    delete_LinkedList(list);
    return rc;
}
