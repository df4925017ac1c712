// The walk of a backup through a file space. The server side: the active inventory of a whole file space, of a
// directory tree or of one directory read into the backup object's inventory tree, or one directory's stored
// files into a list. The client side: each local directory read into a sorted directory list and file list,
// filtered, merged with the inventory by the comparisons, and then each subdirectory walked in name order.
#include "common/ba/batrav.h"
#include "common/ba/bacomp.h"
#include "common/ba/dirtree.h"
#include "common/ba/pathstr.h"
#include "common/ba/txnlist.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuback.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fiolocal.h"
#include "common/mem/mempool.h"
#include "common/unx/pssec.h"
#include "common/ut/clmisc.h"
#include "common/ut/hooks.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstddef>
#include <cstring>
#include <string>

namespace {

constexpr uint16_t kClassMountPoint = 0x28;
constexpr uint32_t kPathLimit = 1024;
constexpr uint32_t kProgressEvery = 100;
constexpr uint16_t kKnownTypes = 0x40;
constexpr uint16_t kKindFlagBits = 0x0FC0;
constexpr uint16_t kOrdinaryFile = ATTR_CLASS_ORDINARY | ATTR_TYPE_FILE;
constexpr uint16_t kTsaSchema = 6;
constexpr char kAll[] = "/*";

uint16_t classOf(const Attrib *a) { return a->kind & ATTR_CLASS_MASK; }

const char *nz(const char *s) { return s ? s : ""; }

// The owner a query asks for: the session's user, or every owner for the super-user; directories of a server
// whose function map has bit 6 are asked for every owner too.
const char *queryOwner(Sess_o *sess, int kind)
{
    const char *owner = sess->sessGetString(sess, SESS_STR_OWNER);
    if (!owner || !*owner) return "*";
    if (kind == BA_FILL_DIRS && sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED)) return "*";
    return owner;
}

// The inventory-progress tick: kind 0x12 and nothing else -> the callback's answer.
int progressTick(BackupObj *obj)
{
    if (!obj->callback) return RC_CONTINUE;
    sdStats_t tick;
    memset(&tick, 0, sizeof tick);
    tick.kind = BA_TIMER_TICK;
    return obj->callback(BA_CB_STATS, reinterpret_cast<TxnBlock *>(&tick), obj->cbData);
}

// Ends a response stream early: what the server still sends is read to its end.
int abandon(Sess_o *sess, int rc)
{
    // Responses left unread would be taken for the answer to the next query on this session.
    cuFlushServerStream(sess);
    return rc;
}

// Both codes end a stream normally: a query that finds nothing is an empty result, not a failure.
bool listEnd(int rc) { return rc == RC_MORE_DATA_END || rc == RC_NOTHING_MATCHED; }

struct Pools {
    int32_t dirs = MEMPOOL_INVALID, files = MEMPOOL_INVALID;
    ~Pools()
    {
        if (files != MEMPOOL_INVALID) mpDestroy(files);
        if (dirs != MEMPOOL_INVALID) mpDestroy(dirs);
    }
    void dropFiles()
    {
        if (files != MEMPOOL_INVALID) mpDestroy(files);
        // Marked invalid so that the destructor does not destroy the pool a second time.
        files = MEMPOOL_INVALID;
    }
};

// Puts the caller's file specification back into the record whichever way the directory ends.
struct RestoreSpec {
    BackupSpec *spec;
    fileSpec_t *saved;
    // The walks point spec->fileSpec at copies that live in the pools of one directory. Without
    // this object an early return would leave the record pointing into destroyed memory.
    explicit RestoreSpec(BackupSpec *s) : spec(s), saved(s->fileSpec) {}
    ~RestoreSpec() { spec->fileSpec = saved; }
};

// Reads the responses of the running query into the tree; counted continues the count of an earlier query.
int readResponses(BackupObj *obj, int kind, fileSpec_t *copy, const BackupSpec *spec, uint32_t &count, bool &stopped)
{
    stopped = false;
    Sess_o *sess = obj->sess;
    std::string hl(kPathLimit + 1, '\0'), ll(kPathLimit + 1, '\0');
    Attrib attr;
    ServerAttrib sAttr;
    uint32_t fsID = 0;
    // A directory whose own path holds wildcard characters, such as /a*, can match further paths
    // in the query, so file answers are then kept only if their path equals this one.
    bool pathFilter = spec->invMode == BA_INV_PER_DIR && copy->hl &&
                      clmAnyWildCards(copy->hl, static_cast<int32_t>(strlen(copy->hl)));
    for (;;) {
        int rc = cuGetBackQryResp(sess, &fsID, hl, ll, &attr, &sAttr);
        if (rc == RC_UNSAFE_NAME) continue; // no local object can have that name: nothing to compare it with
        if (rc != RC_OK) return listEnd(rc) ? RC_OK : rc;
        // count is shared by the two queries of a directory fill, so 60 answers from the first and
        // 40 from the second bring a tick at 100. Names refused above do not count.
        if (++count % kProgressEvery == 0) {
            int answer = progressTick(obj);
            if (answer != RC_CONTINUE) {
                TRACE(TR_INCR, "FillDirTree: stopped by the callback (%d)\n", answer);
                stopped = true;
                return abandon(sess, answer);
            }
        }
        const char *path = hl.c_str(), *name = ll.c_str();
        int ins = RC_OK;
        if (kind == BA_FILL_FILES) {
            if (!pathFilter || strStrCmpFS(path, nz(copy->hl)) == 0) ins = dtInsFile(obj->dirTree, path, name, &attr);
        } else if (!(copy->tsaType == kTsaSchema && strcmp(name, "/.Schema") == 0)) {
            // Directories are keyed by their full path, so /home and /ann are joined to /home/ann,
            // while files go in with path and name apart.
            std::string joined = std::string(path) + name;
            ins = dtInsDir(obj->dirTree, joined.c_str(), &attr, nullptr);
        }
        if (ins == DT_RC_NO_ENTRY || ins == RC_NO_MEMORY) return abandon(sess, RC_NO_MEMORY);
        if (ins == DT_RC_PATH_TOO_LONG) TRACE(TR_INCR, "FillDirTree: '%s%s' is too long for the tree\n", path, name);
        SwitchProcess(0);
    }
}

} // namespace

baSpecDup::baSpecDup(const fileSpec_t *from) : spec(fmFileSpecDup(from)) {}
baSpecDup::~baSpecDup() { fmDeleteFileSpec(spec); }

// name must hold ID_NAME_SIZE bytes and is cleared first. In name space 7 an empty name counts as
// a failure; otherwise the transaction list's id object is asked, with GetSingleIDName standing in
// when there is none.
bool baOwnerName(BackupObj *obj, const Attrib *attr, char *name)
{
    memset(name, 0, ID_NAME_SIZE);
    if (attr->nameSpace == 7) return fioUnixNumToName(attr->plat.uid, name) == RC_OK && *name;
    idObject_t *ids = tlGetIdObject(obj->txnList);
    int rc = ids ? ids->idObjGetName(ids, attr->plat.uid, name, 0) : GetSingleIDName(attr->plat.uid, name, 0);
    return rc == RC_OK;
}

// There are two ways to load the tree. A session without an owner that takes a whole file space
// can get the active inventory in one query; otherwise the objects are asked for by path and name,
// in one query or two.
int FillDirTree2(BackupObj *obj, int kind, BackupSpec *spec)
{
    Sess_o *sess = obj->sess;
    baSpecDup copy(spec->fileSpec);
    if (!copy.spec) return RC_NO_MEMORY;
    if (copy.spec->hl && strcmp(copy.spec->hl, "/") == 0 && fmSetPathName(copy.spec, "") != RC_OK) return RC_NO_MEMORY;
    const char *owner = sess->sessGetString(sess, SESS_STR_OWNER);
    const char *node = sess->sessGetString(sess, SESS_STR_NODENAME);
    uint32_t count = 0;
    int rc;
    if ((!owner || !*owner) &&
        (spec->invMode == BA_INV_WHOLE || (spec->invMode == BA_INV_PER_DIR && kind == BA_FILL_DIRS)) && spec->wholeFs) {
        if ((rc = cuBeginTxn(sess)) != RC_OK) {
            TRACE(TR_INCR, "FillDirTree: BeginTxn failed, rc %d\n", rc);
            return rc;
        }
        if ((rc = cuBackActiveQry(sess, copy.spec->fsID, static_cast<uint8_t>(kind))) != RC_OK) return rc;
    } else {
        // This change lasts in the caller's record: a caller that asked for BA_INV_WHOLE but has a
        // session owner ends up in per-directory mode, and PrivIncrFileSpace then loads the files
        // of each directory itself.
        spec->invMode = BA_INV_PER_DIR;
        if (spec->wildName && fmSetFileName(copy.spec, kAll) != RC_OK) return RC_NO_MEMORY;
        const char *qOwner = queryOwner(sess, kind);
        if ((rc = cuBeginTxn(sess)) != RC_OK) {
            TRACE(TR_INCR, "FillDirTree: BeginTxn failed, rc %d\n", rc);
            return rc;
        }
        if (kind == BA_FILL_DIRS && spec->subdir) {
            rc = cuBackQry(sess, node, copy.spec, CU_OBJ_DIR, 0, 0, qOwner, CU_STATE_ACTIVE, CU_QRY_FALSE, nullptr);
            if (rc != RC_OK) return rc;
            // Read to its end whatever it answers; only a failure of ours or a lost session ends the fill.
            bool stopped;
            rc = readResponses(obj, kind, copy.spec, spec, count, stopped);
            // The callback's answer may be a positive code like the server's, so stopped is what
            // tells it from a server code that is let pass.
            if (stopped || rc == RC_NO_MEMORY || rc < 0) return rc;
            cuBeginTxn(sess);
            std::string below = std::string(nz(copy.spec->hl)) + kAll;
            if (fmSetPathName(copy.spec, below.c_str()) != RC_OK || fmSetFileName(copy.spec, kAll) != RC_OK)
                return RC_NO_MEMORY;
        }
        rc = cuBackQry(sess, node, copy.spec, static_cast<uint8_t>(kind), 0, 0, qOwner, CU_STATE_ACTIVE, CU_QRY_FALSE,
                       nullptr);
        if (rc != RC_OK) return rc;
    }
    bool stopped;
    rc = readResponses(obj, kind, copy.spec, spec, count, stopped);
    TRACE(TR_INCR, "FillDirTree: %u %s\n", count, kind == BA_FILL_FILES ? "files" : "subdirectories");
    return rc;
}

// A negative code is handled as a lost session: it is reopened and the fill starts again from its
// first query, for as long as that keeps happening. If the reopening fails with a negative code or
// RC_REOPEN_FAILED, the caller gets the first fill's code instead.
int FillDirTree(BackupObj *obj, int kind, BackupSpec *spec)
{
    int first = FillDirTree2(obj, kind, spec);
    int rc = first;
    while (rc < 0) {
        rc = ReopenSess(obj->sess, tlHandleReopenCallBack, obj->txnList);
        if (rc == RC_OK) rc = FillDirTree2(obj, kind, spec);
        else break;
    }
    return rc < 0 || rc == RC_REOPEN_FAILED ? first : rc;
}

// Entries are allocated from the caller's pool and put at the head, so the list comes out in
// reverse order of arrival: a, b, c gives c, b, a. After a failure *list may hold a partial list,
// whose memory goes with the pool.
int GetServerDirList(BackupObj *obj, int32_t pool, fileSpec_t *dir, baSrvEntry_t **list)
{
    Sess_o *sess = obj->sess;
    *list = nullptr;
    int rc = cuBeginTxn(sess);
    if (rc != RC_OK) {
        TRACE(TR_INCR, "GetServerDirList: BeginTxn failed, rc %d\n", rc);
        return rc;
    }
    baSpecDup copy(dir);
    if (!copy.spec) return RC_NO_MEMORY;
    if (copy.spec->hl && strcmp(copy.spec->hl, "/") == 0 && fmSetPathName(copy.spec, "") != RC_OK) return RC_NO_MEMORY;
    if (fmSetFileName(copy.spec, kAll) != RC_OK) return RC_NO_MEMORY;
    rc = cuBackQry(sess, sess->sessGetString(sess, SESS_STR_NODENAME), copy.spec, CU_OBJ_FILE, 0, 0,
                   queryOwner(sess, BA_FILL_FILES), CU_STATE_ACTIVE, CU_QRY_FALSE, nullptr);
    if (rc != RC_OK) {
        TRACE(TR_INCR, "GetServerDirList: query failed, rc %d\n", rc);
        return rc;
    }
    std::string hl(kPathLimit + 1, '\0'), ll(kPathLimit + 1, '\0');
    Attrib attr;
    ServerAttrib sAttr;
    uint32_t fsID = 0, count = 0;
    for (;;) {
        rc = cuGetBackQryResp(sess, &fsID, hl, ll, &attr, &sAttr);
        if (rc == RC_UNSAFE_NAME) continue;
        if (rc != RC_OK) break;
        if (count++ % kProgressEvery == 0) {
            int answer = progressTick(obj);
            if (answer != RC_CONTINUE) return abandon(sess, answer);
        }
        size_t nameLen = strlen(ll.c_str());
        // The block takes just the space the name needs: /a.txt has 6 characters, so its size is
        // the offset of name plus 7, terminator included.
        auto *e = static_cast<baSrvEntry_t *>(
            mpAlloc(pool, static_cast<int32_t>(offsetof(baSrvEntry_t, name) + nameLen + 1)));
        if (!e) return abandon(sess, RC_NO_MEMORY);
        e->attrib = attr;
        memcpy(e->name, ll.c_str(), nameLen + 1);
        e->next = *list;
        *list = e;
    }
    TRACE(TR_INCR, "GetServerDirList: %u files in '%s', rc %d\n", count, nz(dir->hl), rc);
    return listEnd(rc) ? RC_OK : rc;
}

int FilterObjList(BackupObj *obj, fioDirEntry_t **list, const char *fsName, const char *path, baFilter_t filter)
{
    fileSpec_t *dirSpec = fmNewFileSpec(fsName, path, "");
    if (!dirSpec) return RC_NO_MEMORY;
    // link holds the address of the pointer to the current entry, so the head is removed the same
    // way as later entries. Removed entries are unlinked, not freed; their memory goes with the
    // pool.
    fioDirEntry_t **link = list;
    while (*link) {
        fioDirEntry_t *e = *link;
        // An unreadable entry stays without asking the filter, so the merge still finds its name
        // among the local ones.
        if ((e->entFlags & FIO_ENT_UNREADABLE) || filter(obj, &e->attr) != BA_RC_FILTERED) {
            link = &e->next;
            continue;
        }
        // Reported before it is unlinked: an answer other than 140 ends the filtering with this
        // entry and the rest still in the list.
        int answer = baReportProcessed(obj, dirSpec, &e->attr);
        if (answer != RC_CONTINUE) {
            fmDeleteFileSpec(dirSpec);
            return answer;
        }
        TRACE(TR_INCR, "FilterObjList: '%s%c%s' passed over\n", nz(path), e->delimiter, e->name);
        *link = e->next;
    }
    fmDeleteFileSpec(dirSpec);
    return RC_OK;
}

int DirFilter([[maybe_unused]] BackupObj *obj, const Attrib *attr)
{
    return classOf(attr) == ATTR_CLASS_ORDINARY && (attr->kind & kKnownTypes) ? RC_OK : BA_RC_FILTERED;
}

// Ownership is tested first, then the kind. With a session owner, a file whose owner has another
// name, or no name that can be found, is dropped; mount points skip this test.
int FileFilter(BackupObj *obj, const Attrib *attr)
{
    const char *owner = obj->sess->sessGetString(obj->sess, SESS_STR_OWNER);
    if (owner && *owner && classOf(attr) != kClassMountPoint) {
        char name[ID_NAME_SIZE];
        if (!baOwnerName(obj, attr, name) || strcmp(name, owner) != 0) return BA_RC_FILTERED;
    }
    if (attr->flags & ATTR_FLAG_BINDING) {
        // Bits 6 to 11 are masked out before the comparison, so an ordinary file passes whatever
        // flags are set there.
        if ((attr->kind & ~kKindFlagBits) == kOrdinaryFile) return RC_OK;
        if ((attr->kind & ATTR_TYPE_MASK) == ATTR_TYPE_SPECIAL) return RC_OK;
        if (classOf(attr) == ATTR_CLASS_SYMLINK || classOf(attr) == kClassMountPoint) return RC_OK;
    }
    return BA_RC_FILTERED;
}

namespace {

// Read failures of a directory that end it without failing the walk.
int readFailure(int rc, const fileSpec_t *fs)
{
    trNlsLogPrintf(__FILE__, __LINE__, TR_INCR, 21808, rc, nz(fs->fs), nz(fs->hl));
    // Refused access or an object not found gives 0, so the walk goes on with the neighbouring
    // directories. Both walks return this result before merging, so nothing of the directory is
    // sent and nothing of it is expired.
    return rc == RC_ACCESS_DENIED || rc == RC_NOT_FOUND ? RC_OK : rc;
}

// The subdirectories of the list, each walked by walk with the record naming it -> 0 or the first failure.
template <typename Walk> int descend(BackupSpec *spec, fileSpec_t *dirCopy, const char *thisPath, const char *pattern,
                                     fioDirEntry_t *dirs, Walk walk)
{
    for (fioDirEntry_t *e = dirs; e; e = e->next) {
        if (e->entFlags & FIO_ENT_UNREADABLE) continue;
        std::string sub = std::string(thisPath) + e->delimiter + e->name;
        // A path of 1023 characters still passes, one of 1024 does not; the code then ends the
        // whole walk, not just this branch.
        if (sub.size() >= kPathLimit) {
            TRACE(TR_INCR, "PrivIncrFileSpace: '%s' is too long\n", sub.c_str());
            return RC_PATH_TOO_LONG;
        }
        // dirCopy can be overwritten for the next subdirectory because the walk below makes its
        // own copies in DirWork and puts spec->fileSpec back before it returns.
        if (fmSetPathName(dirCopy, sub.c_str()) != RC_OK || fmSetFileName(dirCopy, pattern) != RC_OK)
            return RC_NO_MEMORY;
        spec->fileSpec = dirCopy;
        int rc = walk();
        if (rc != RC_OK) return rc;
    }
    return RC_OK;
}

// The working state of one directory: a pool for its directory list and one for its file list, each with a
// copy of the caller's file specification, and the directory's path and the operand's name pattern.
struct DirWork {
    Pools pools;
    // Both copies are freed with their pools: fileCopy is gone after dropFiles, while dirCopy
    // lasts through the descent.
    fileSpec_t *dirCopy = nullptr, *fileCopy = nullptr;
    std::string thisPath, pattern;
    explicit DirWork(fileSpec_t *callerSpec) : thisPath(nz(callerSpec->hl)), pattern(nz(callerSpec->ll))
    {
        if ((pools.dirs = mpCreate(32)) == MEMPOOL_INVALID || (pools.files = mpCreate(32)) == MEMPOOL_INVALID) return;
        dirCopy = fmMPCopyFileSpec(pools.dirs, callerSpec);
        fileCopy = fmMPCopyFileSpec(pools.files, callerSpec);
    }
    bool ready() const { return dirCopy && fileCopy; }
};

} // namespace

// With since null the merge runs against the inventory tree, whose directories must be loaded
// before the first call; with a date the tree is not used. One call handles one directory and
// recurses once its own directories and files are merged.
int PrivIncrFileSpace(BackupObj *obj, BackupSpec *spec, const nfDate *since)
{
    RestoreSpec caller(spec);
    DirWork w(spec->fileSpec);
    if (!w.ready()) return RC_NO_MEMORY;
    Pools &pools = w.pools;
    fileSpec_t *callerSpec = spec->fileSpec, *dirCopy = w.dirCopy, *fileCopy = w.fileCopy;
    const std::string &thisPath = w.thisPath, &pattern = w.pattern;
    TRACE(TR_INCR, "PrivIncrFileSpace: '%s' '%s'\n", nz(callerSpec->fs), thisPath.c_str());
    // With the name cleared, the read brings back the whole directory instead of looking for the
    // pattern as a name. The pattern is put back after the read, before the merges.
    if (spec->wildName && fmSetFileName(fileCopy, "") != RC_OK) return RC_NO_MEMORY;

    PolicyObject *policy = obj->sess->sessGetPolicy(obj->sess);
    fioDirEntry_t *dirList = nullptr, *fileList = nullptr;
    int rc;
    if (!spec->wholeFs && spec->subdir) {
        rc = fioGetDirEntries2(policy, pools.dirs, pools.files, fileCopy, nullptr, &fileList, 1,
                               static_cast<int>(spec->wildName), 1, 1, nullptr);
        if (fmSetFileName(fileCopy, "") != RC_OK) return RC_NO_MEMORY;
        int rc2 = fioGetDirEntries2(policy, pools.dirs, pools.files, fileCopy, &dirList, nullptr, 1, 1, 1, 1, nullptr);
        rc = rc2;
    } else {
        rc = fioGetDirEntries2(policy, pools.dirs, pools.files, fileCopy, &dirList, &fileList, 1,
                               static_cast<int>(spec->wildName), 1, 1, nullptr);
    }
    if (fmSetPathName(fileCopy, thisPath.c_str()) != RC_OK || fmSetFileName(fileCopy, pattern.c_str()) != RC_OK)
        return RC_NO_MEMORY;
    spec->fileSpec = fileCopy;
    // A directory that no longer exists is not an end: the merge still runs, and can expire what
    // the server holds of it.
    if (rc != RC_OK && rc != RC_DIR_NOT_FOUND) return readFailure(rc, fileCopy);

    if ((rc = FilterObjList(obj, &dirList, nz(callerSpec->fs), thisPath.c_str(), DirFilter)) != RC_OK) return rc;
    if ((rc = FilterObjList(obj, &fileList, nz(callerSpec->fs), thisPath.c_str(), FileFilter)) != RC_OK) return rc;

    if (!spec->filesOnly) {
        spec->fileSpec = dirCopy;
        if (!since) {
            // ProcList compares with the directory under examination, so the tree must be set to
            // this path before a merge in mode 0.
            dtStrtExam(obj->dirTree, thisPath.c_str());
            rc = ProcList(obj, spec, BA_LIST_DIRS, dirList, nullptr, BA_MODE_INCR);
        } else {
            rc = ProcList(obj, spec, BA_LIST_DIRS, dirList, since, BA_MODE_BY_DATE);
        }
        if (rc != RC_OK) return rc;
    }

    spec->fileSpec = fileCopy;
    if (!since && spec->invMode == BA_INV_PER_DIR) {
        // While this directory's files are loaded, the tree allocates from the file pool, so their
        // memory goes with dropFiles. The previous pool must be put back on failure too, or later
        // insertions would allocate from a destroyed pool; hence no return inside this block.
        int32_t previous = dtChgMemPool(obj->dirTree, pools.files);
        rc = FillDirTree(obj, BA_FILL_FILES, spec);
        if (rc == RC_OK && !spec->dirsOnly) {
            dtStrtExam(obj->dirTree, thisPath.c_str());
            rc = ProcList(obj, spec, BA_LIST_FILES, fileList, nullptr, BA_MODE_INCR);
        }
        dtChgMemPool(obj->dirTree, previous);
    } else if (!since) {
        if (!spec->dirsOnly) {
            dtStrtExam(obj->dirTree, thisPath.c_str());
            rc = ProcList(obj, spec, BA_LIST_FILES, fileList, nullptr, BA_MODE_INCR);
        }
    } else if (!spec->dirsOnly) {
        rc = ProcList(obj, spec, BA_LIST_FILES, fileList, since, BA_MODE_BY_DATE);
    }
    // The file list and fileCopy end here, before the descent, so a deep walk does not hold the
    // files of its upper levels. spec->fileSpec must not be used until descend or the RestoreSpec
    // destructor has set it again.
    pools.dropFiles();
    if (rc != RC_OK) return rc;

    if (!spec->subdir) return RC_OK;
    return descend(spec, dirCopy, thisPath.c_str(), pattern.c_str(), dirList,
                   [&] { return PrivIncrFileSpace(obj, spec, since); });
}

// Unlike the incremental walk, this uses neither the inventory tree nor the two filters: both
// lists go straight to ProcList, in archive or selective mode according to backType.
int PrivSelBack(BackupObj *obj, BackupSpec *spec)
{
    RestoreSpec caller(spec);
    DirWork w(spec->fileSpec);
    if (!w.ready()) return RC_NO_MEMORY;
    Pools &pools = w.pools;
    fileSpec_t *callerSpec = spec->fileSpec, *dirCopy = w.dirCopy, *fileCopy = w.fileCopy;
    const std::string &thisPath = w.thisPath, &pattern = w.pattern;
    TRACE(TR_INCR, "PrivSelBack: '%s' '%s'\n", nz(callerSpec->fs), thisPath.c_str());
    int mode = spec->backType == BACK_ARCHIVE ? BA_MODE_ARCHIVE : BA_MODE_SELECTIVE;
    uint32_t op = spec->backType == BACK_ARCHIVE ? FIO_OP_ARCHIVE : 0;
    int rc = fioPathCase(fmGetFullName(fileCopy));
    if (rc != RC_OK) return rc;

    PolicyObject *policy = obj->sess->sessGetPolicy(obj->sess);
    fioDirEntry_t *dirList = nullptr, *fileList = nullptr;
    // A plain name with subdirectories needs two reads: the first looks for the named object, the
    // second, with the name cleared, finds the subdirectories. For the name /a.txt, a single read
    // by name would not bring back the directories to walk.
    if (spec->subdir && !spec->wildName) {
        rc = fioGetDirEntries2(policy, pools.dirs, pools.files, fileCopy, nullptr, &fileList, op, 0, 0, 1, nullptr);
        // A directory without the named object still has subdirectories to walk.
        if (rc == RC_NOT_FOUND) rc = RC_OK;
        if (rc == RC_OK) {
            if (fmSetFileName(fileCopy, "") != RC_OK) return RC_NO_MEMORY;
            rc = fioGetDirEntries2(policy, pools.dirs, pools.files, fileCopy, &dirList, nullptr, op, 1, 0, 1, nullptr);
        }
    } else {
        if (spec->wildName && fmSetFileName(fileCopy, "") != RC_OK) return RC_NO_MEMORY;
        rc = fioGetDirEntries2(policy, pools.dirs, pools.files, fileCopy, &dirList, &fileList, op,
                               static_cast<int>(spec->wildName), 0, 1, nullptr);
    }
    if (rc != RC_OK) return readFailure(rc, fileCopy);
    // ProcList must see the operand's own name again, not the one cleared for the read.
    if (fmSetPathName(fileCopy, thisPath.c_str()) != RC_OK || fmSetFileName(fileCopy, pattern.c_str()) != RC_OK)
        return RC_NO_MEMORY;

    if (!spec->filesOnly) {
        spec->fileSpec = dirCopy;
        if ((rc = ProcList(obj, spec, BA_LIST_DIRS, dirList, nullptr, mode)) != RC_OK) return rc;
    }
    if (!spec->dirsOnly) {
        spec->fileSpec = fileCopy;
        if ((rc = ProcList(obj, spec, BA_LIST_FILES, fileList, nullptr, mode)) != RC_OK) return rc;
    }
    // dirList and dirCopy are in the other pool and outlive this call, which the descent relies
    // on.
    pools.dropFiles();
    if (!spec->subdir) return RC_OK;
    return descend(spec, dirCopy, thisPath.c_str(), pattern.c_str(), dirList, [&] { return PrivSelBack(obj, spec); });
}
