// The server backup tree's entry readers: the file spaces of the machine from the server file-space table,
// one level of directories and files by two queries, or the directory levels of a whole file space from the
// server directory walk; and the reading of a query's answer that always leaves the session in step.
#include "client/comgui/dcgsrvtree.h"
#include "common/ba/hlquery.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuback.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/mem/mempool.h"
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Function-map bit of the server that these trees test.
constexpr unsigned kCapability6 = 6;

// Owns a file specification for the length of a scope, so that each way out of a query, early
// errors included, releases it.
struct SpecGuard {
    fileSpec_t *spec;
    ~SpecGuard()
    {
        if (spec) fmDeleteFileSpec(spec);
    }
};

const char *orEmpty(const char *s) { return s ? s : ""; }

// The first version is later than the second: dates compared as their 7 bytes, most significant first.
bool later(const nfDate &a, const nfDate &b) { return memcmp(&a, &b, sizeof a) > 0; }

} // namespace

DcgServerFileSystemTree::DcgServerFileSystemTree(Sess_o *sess, cliFuncState_t op)
    : DcgFileSystemTree(op), session(sess), queryAttr{qryStateActive, {}}, corrTable(nullptr)
{
    // fromNode reads the session member, which the initializer list has already set. Without a
    // session there is no table, and volumes then go by their node names.
    if (session) corrTable = new_CorrSTable(session, fromNode());
}

DcgServerFileSystemTree::~DcgServerFileSystemTree()
{
    if (corrTable) delete_CorrSTable(corrTable);
    corrTable = nullptr;
}

corrSTable_t *DcgServerFileSystemTree::cgGetCorrTable() { return corrTable; }

// Takes effect at the next cgGetFileEntries, which reads the attributes anew for each level;
// nothing already in the tree is reloaded here.
void DcgServerFileSystemTree::cgSetQueryAttributes(serverTreeQueryAttr_t attributes) { queryAttr = attributes; }

const char *DcgServerFileSystemTree::fromNode()
{
    return session ? orEmpty(session->sessGetString(session, SESS_STR_ACCESSNODE)) : "";
}

const char *DcgServerFileSystemTree::fromOwner()
{
    return session ? orEmpty(session->sessGetString(session, SESS_STR_ACCESSOWNER)) : "";
}

// Without capability 6 any user but root gets the walk. In the remaining cases the walk is used
// only if the node or the owner being browsed differs from the session's own: root looking at its
// own node and owner goes by the level queries. The session must not be null here;
// cgGetNodeEntries has checked that before a level is read.
bool DcgServerFileSystemTree::walkCondition(bool capability6)
{
    if (!capability6 && getuid() != 0) return true;
    const char *node = orEmpty(session->sessGetString(session, SESS_STR_NODENAME));
    const char *owner = orEmpty(session->sessGetString(session, SESS_STR_OWNER));
    return strcmp(fromNode(), node) != 0 || strcmp(fromOwner(), owner) != 0;
}

const char *DcgServerFileSystemTree::volumeIdName(void *volume)
{
    auto *entry = static_cast<_CorrServerInfo *>(static_cast<DcgVolumeNode *>(cgGetDataItem(volume))->volumeId);
    return entry && corrTable ? corrTable->ctGetFilespaceName(corrTable, entry) : cgGetNodeName(volume);
}

// Both outputs are optional. fs must have room for DCG_FS_SIZE bytes, and a longer name is cut to
// fit. A volume without a table entry gives its node name and a null volId.
int DcgServerFileSystemTree::cgAppendVol(void *node, char *fs, void **volId)
{
    auto *entry = static_cast<_CorrServerInfo *>(static_cast<DcgVolumeNode *>(cgGetDataItem(node))->volumeId);
    if (fs) {
        const char *name = entry && corrTable ? corrTable->ctGetFilespaceName(corrTable, entry) : cgGetNodeName(node);
        snprintf(fs, DCG_FS_SIZE, "%s", name);
    }
    if (volId) *volId = entry;
    return RC_OK;
}

int DcgServerFileSystemTree::cgGetNodeEntries(void *node, unsigned char what)
{
    if (!session) return RC_PROTOCOL;
    int rc = CheckSession(session, 0);
    if (rc != RC_OK) return rc;
    // A machine is filled from the file-space table, volumes and the nodes below them by queries
    // or the walk. Any other type has nothing to load, which counts as success.
    switch (cgGetNodeType(node)) {
    case nodeVolume:
    case nodeDirectory:
    case nodeFile: return cgGetFileEntries(node, what);
    case nodeMachine: return cgGetFilespaceEntries(node);
    default: return RC_OK;
    }
}

DcgBaseNode *DcgServerFileSystemTree::cgCreateVolNode(_CorrServerInfo *entry, vrSelState_t state)
{
    if (!entry || !corrTable) return nullptr;
    auto *node = static_cast<DcgVolumeNode *>(
        DcgFileSystemTree::cgCreateVolNode(corrTable->ctGetFilespaceName(corrTable, entry), state));
    // The node keeps a pointer to the table's entry, not a copy, so the entry is usable only as
    // long as corrTable, which the destructor deletes.
    if (node) node->volumeId = entry;
    return node;
}

int DcgServerFileSystemTree::cgGetFilespaceEntries(void *machine)
{
    if (!corrTable) return RC_NO_MEMORY;
    // New volumes take over the selection state that the machine has at this moment.
    vrSelState_t s = cgGetSelectionState(machine);
    char *name = cgGetNodeName(machine);
    report(name, 0);
    // With nothing found no volume is added.
    corrTable->ctGetTable(corrTable);
    int count = 0;
    for (_CorrServerInfo *e = corrTable->ctGetNextItem(corrTable, nullptr); e;
         e = corrTable->ctGetNextItem(corrTable, e)) {
        DcgBaseNode *volume = cgCreateVolNode(e, s);
        if (!volume) continue;
        // A volume that could not be linked is not reachable through the tree, so its record is
        // deleted here. The loop goes on with the next file space, and the failed one is not
        // counted.
        if (!cgInsChild(machine, volume)) {
            cgDeleteNodeRecord(volume);
            continue;
        }
        // An abort stops the loop but leaves the volumes added so far in the tree.
        if (report(name, ++count) == RC_ABORT_BY_USER) return RC_ABORT_BY_USER;
    }
    return RC_OK;
}

// The same record is filled again for every answer, so each must take what it needs before it
// returns. Only the archive reader fills the description; after a backup answer that field holds
// nothing of use.
int DcgServerFileSystemTree::readAnswers(bool archive, DcgQueryRecord &record, const std::function<int()> &each)
{
    for (;;) {
        int rc = archive ? cuGetArchQryResp(session, &record.fsID, record.path, record.name, &record.attrib,
                                            &record.serverAttrib, record.description)
                         : cuGetBackQryResp(session, &record.fsID, record.path, record.name, &record.attrib,
                                            &record.serverAttrib);
        // A name the reader refuses is not shown; the records after it are.
        if (rc == RC_UNSAFE_NAME) continue;
        if (rc == RC_MORE_DATA_END || rc == RC_NOTHING_MATCHED) return RC_OK;
        if (rc != RC_OK) return rc;
        // If each stops early, the unread answers would otherwise be taken for the reply to the
        // next request on this session. A failure while reading them off outranks the code from
        // each, because the session itself is then in trouble.
        if ((rc = each()) != RC_OK) {
            int drained = cuFlushServerStream(session);
            return drained != RC_OK ? drained : rc;
        }
    }
}

// Null does not only mean failure: the entry named "/", a merged version and a directory that
// could not be made or linked all return it, and prev then stays as it was. The caller counts just
// the new links.
void *DcgServerFileSystemTree::addOrMergeDir(void *node, void **prev, DcgQueryRecord &record, vrSelState_t state)
{
    if (strcmp(record.name, "/") == 0) return nullptr;
    if (void *existing = cgIsDirUnique(node, record.name)) {
        // Each version of a directory comes as a record of its own: the node shows the newest.
        auto *dir = static_cast<DcgObjectNode *>(cgGetDataItem(existing));
        // Only a strictly later date replaces the records, so of two versions with equal dates the
        // one read first stays. A node without server attributes takes those of any version.
        if (!dir->serverAttrib || later(record.serverAttrib.date1, dir->serverAttrib->date1)) {
            if (!dir->serverAttrib)
                dir->serverAttrib = static_cast<ServerAttrib *>(mpAlloc(namePool, sizeof(ServerAttrib)));
            if (!dir->attrib) dir->attrib = static_cast<Attrib *>(mpAlloc(namePool, sizeof(Attrib)));
            // The allocations above can fail; the pointer is then still null and that part of the
            // record is left out.
            if (dir->serverAttrib) *dir->serverAttrib = record.serverAttrib;
            if (dir->attrib) *dir->attrib = record.attrib;
        }
        return nullptr;
    }
    DcgBaseNode *dir = cgCreateDirNode(record.name, &record.attrib, &record.serverAttrib, bTrue, state);
    if (!dir) return nullptr;
    // The first directory opens the child list of node; later ones are chained to the one before.
    void *link = *prev ? cgInsSibling(*prev, dir) : cgInsChild(node, dir);
    if (!link) {
        cgDeleteNodeRecord(dir);
        return nullptr;
    }
    *prev = link;
    return link;
}

int DcgServerFileSystemTree::walkDirectories(void *node, uint32_t fsID, const nfDate *pointInTime, vrSelState_t s,
                                             char *display, int *count)
{
    char path[HL_PATH_SIZE] = "";
    const char *name = nullptr;
    Attrib *attrib = nullptr;
    ServerAttrib *serverAttrib = nullptr;
    uint32_t total = 0;
    // The first directory the walk gives is the file space's top: its entries follow.
    if (hlGetFirstServSubDir(session, HL_BACKUP, fsID, queryAttr.objState, path, &name, &attrib, &serverAttrib, &total,
                             fromNode(), fromOwner(), pointInTime) != RC_OK)
        return RC_OK;
    void *prev = nullptr;
    int prevLevel = 0, level = 0, lastSibling = 0;
    while (hlGetNextServSubDir(path, &name, &attrib, &serverAttrib, &level, &lastSibling) == RC_OK) {
        DcgBaseNode *dir = cgCreateDirNode(const_cast<char *>(name), attrib, serverAttrib, bTrue, s);
        if (!dir) continue;
        void *link;
        // The walk goes depth first, and the level of each directory decides its place. For levels
        // 1, 2, 3, 1 the second hangs below the first and the third below the second; the fourth
        // climbs 3 - 1 = 2 parents from the third, back to the first, and becomes its sibling. An
        // equal level climbs none and gives a sibling of prev.
        if (!prev) {
            link = cgInsChild(node, dir);
        } else if (level > prevLevel) {
            link = cgInsChild(prev, dir);
        } else {
            // Up as many levels as the walk climbed, never past the node being loaded.
            void *anchor = prev;
            for (int up = prevLevel - level; up > 0 && cgGetParent(anchor) != node; --up) anchor = cgGetParent(anchor);
            link = cgInsSibling(anchor, dir);
        }
        // prev and prevLevel are left alone when a directory is dropped, so the next one is placed
        // relative to the last directory that is really in the tree.
        if (!link) {
            cgDeleteNodeRecord(dir);
            continue;
        }
        // The walk has read every directory level: later loads ask for the files only.
        setMark(link, markDirsLoaded, true);
        prev = link;
        prevLevel = level;
        if (report(display, ++*count) == RC_ABORT_BY_USER) {
            // The rest of the walk is in memory: going through it releases it.
            while (hlGetNextServSubDir(path, &name, &attrib, &serverAttrib, &level, &lastSibling) == RC_OK) {}
            break;
        }
    }
    return RC_OK;
}

// The id stays 0 when the read could not start, the volume has no table entry or there is no
// table. cgGetFileEntries then sends no query, and with a good return code the level simply stays
// empty.
int DcgServerFileSystemTree::startLevel(void *node, ReadStart &start, uint32_t *fsID)
{
    *fsID = 0;
    int rc = startRead(node, start);
    if (rc == RC_OK && start.entry && corrTable)
        *fsID = corrTable->ctGetfsID(corrTable, static_cast<_CorrServerInfo *>(start.entry));
    return rc;
}

int DcgServerFileSystemTree::readDirectories(bool archive, void *node, vrSelState_t s, char *display, int *count)
{
    DcgQueryRecord record;
    void *prev = nullptr;
    return readAnswers(archive, record, [&] {
        // A merged version brings no new node, so it neither counts nor reports progress. An abort
        // is returned as a code, which makes readAnswers read off the rest.
        if (!addOrMergeDir(node, &prev, record, s)) return static_cast<int>(RC_OK);
        return report(display, ++*count) == RC_ABORT_BY_USER ? static_cast<int>(RC_ABORT_BY_USER)
                                                             : static_cast<int>(RC_OK);
    });
}

int DcgServerFileSystemTree::readFiles(bool archive, void *node, vrSelState_t s, char *display, int *count)
{
    DcgQueryRecord record;
    void *prev = nullptr;
    // Versions are not merged: every version or copy of a file is a node of its own.
    return readAnswers(archive, record, [&] {
        DcgBaseNode *file = cgCreateFileNode(record.name, &record.attrib, &record.serverAttrib, s);
        if (!file) return static_cast<int>(RC_OK);
        // The first file opens the pet list of node, the later ones follow as siblings, so files
        // stay apart from the directories in the child list.
        void *link = prev ? cgInsSibling(prev, file) : cgInsPet(node, file);
        if (!link) {
            cgDeleteNodeRecord(file);
            return static_cast<int>(RC_OK);
        }
        prev = link;
        return report(display, ++*count) == RC_ABORT_BY_USER ? static_cast<int>(RC_ABORT_BY_USER)
                                                             : static_cast<int>(RC_OK);
    });
}

int DcgServerFileSystemTree::cgGetFileEntries(void *node, unsigned char what)
{
    vrSelState_t s = cgGetSelectionState(node);
    nfDate pit;
    dateVrdateToNfdate(&queryAttr.pointInTime, &pit);
    const nfDate noDate{};
    // A point in time that converts to all zero bytes is handed on as a null pointer, which means
    // none is set.
    const nfDate *pointInTime = memcmp(&pit, &noDate, sizeof pit) != 0 ? &pit : nullptr;

    ReadStart start;
    uint32_t fsID;
    int rc = startLevel(node, start, &fsID);
    if (rc != RC_OK || !fsID) return rc;
    int count = 0;
    // One query of the objects of a kind directly below the node, in a transaction of its own.
    auto query = [&](uint8_t objType, const char *owner) -> int {
        // The guard releases the specification whether the transaction fails to begin or the query
        // has been sent. The name "*" asks for every object directly in the path.
        SpecGuard spec{fmNewFileSpec(start.fs, start.path, "*")};
        if (!spec.spec) return RC_NO_MEMORY;
        fmSetfsID(spec.spec, fsID);
        int r = cuBeginTxn(session);
        return r != RC_OK ? r
                          : cuBackQry(session, fromNode(), spec.spec, objType, 0, 0, owner, queryAttr.objState,
                                      CU_QRY_TRUE, pointInTime);
    };

    if (what & cgWantDirs) {
        if (walkCondition(session->sessTestFuncMap(session, kCapability6) == bTrue)) {
            walkDirectories(node, fsID, pointInTime, s, start.display, &count);
        } else {
            // Directories of any owner: the files below them may be the owner's.
            if ((rc = query(CU_OBJ_DIR, "*")) != RC_OK) return rc;
            // The directory answer has to be read to its end before the file query goes out on the
            // same session. An error or an abort here returns at once, so the files are not asked
            // for.
            if ((rc = readDirectories(false, node, s, start.display, &count)) != RC_OK) return rc;
        }
    }
    if (what & cgWantFiles) {
        // Unlike the directories, files are limited to the owner being browsed. Their count
        // carries on from the directories.
        if ((rc = query(CU_OBJ_FILE, fromOwner())) != RC_OK) return rc;
        if ((rc = readFiles(false, node, s, start.display, &count)) != RC_OK) return rc;
    }
    return RC_OK;
}

int DcgServerFileSystemTree::cgPrepareNodesForOperation()
{
    void *root = cgGetRoot();
    if (!root || cgGetNodeType(root) != nodeMachine || cgGetSelectionState(root) != selWhole) return RC_OK;
    // The load has to come before the state changes: cgGetFilespaceEntries gives new volumes the
    // machine's state, and they must still find selWhole there. Only then does the machine drop to
    // selContents. If the load fails, the selection is left as it was.
    int rc = cgLoadNode(root, bFalse, bFalse);
    if (rc != RC_OK) return rc;
    cgSetSelectionState(root, selContents, bFalse);
    return RC_OK;
}
