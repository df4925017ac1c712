// The local tree's entry readers: the three groups of the machine, the file spaces of a group from the client
// file-space table, and one directory read through the file system layer.
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgstatus.h"
#include "client/unx/dguiutil.h"
#include "common/ba/corrctab.h"
#include "common/com/sessobj.h"
#include "common/filem/filespec.h"
#include "common/fio/fiodir.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include <cstdio>
#include <cstring>

namespace {

enum : unsigned short {
    MSG_FS_NOT_UNIQUE = NLMSG(5164),
    MSG_FS_NO_NAME = NLMSG(5165),
    MSG_UNNAMED_FS = NLMSG(11308),
    MSG_LOCAL_GROUP = NLMSG(15127),
    MSG_REMOVABLE_GROUP = NLMSG(15128),
    MSG_NETWORK_GROUP = NLMSG(15129),
};

// One pool of a directory read, destroyed on every way out.
struct ReadPool {
    int handle = MEMPOOL_INVALID;
    ~ReadPool()
    {
        if (handle != MEMPOOL_INVALID) mpDestroy(handle);
    }
};

// Owns the specification for the length of a directory read, so the early returns for errors and
// for a stop by the user need no cleanup of their own.
struct SpecGuard {
    fileSpec_t *spec;
    ~SpecGuard()
    {
        if (spec) fmDeleteFileSpec(spec);
    }
};

// Valid for volume nodes only, since the record is cast to DcgVolumeNode unchecked. The result is
// null when no entry was attached to the node.
_CorrCInfo *entryOf(DcgBaseTree *tree, void *volume)
{
    return static_cast<_CorrCInfo *>(static_cast<DcgVolumeNode *>(tree->cgGetDataItem(volume))->volumeId);
}

// An entry of a directory list that names a directory still there.
bool isDirectory(const fioDirEntry_t *e)
{
    // Drops an entry only when it is unreadable and its kind is not a directory either. A readable
    // one passes without a look at its kind, because the list was asked for directories.
    return !(e->entFlags & FIO_ENT_UNREADABLE) || (e->attr.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR;
}

// The delimiter and name of an entry, as the reader lays them out.
char *entryName(fioDirEntry_t *e) { return &e->delimiter; }

} // namespace

DcgClientFileSystemTree::DcgClientFileSystemTree(cliFuncState_t op) : DcgFileSystemTree(op), corrTable(new_CorrCTable())
{
}

// The volume nodes point at entries of this table without owning them. This body runs before the
// base destructor, so the base must not follow a volumeId while it clears the tree.
DcgClientFileSystemTree::~DcgClientFileSystemTree()
{
    if (corrTable) delete_CorrCTable(corrTable);
    corrTable = nullptr;
}

CorrCTable *DcgClientFileSystemTree::cgGetCorrTable() { return corrTable; }

const char *DcgClientFileSystemTree::volumeIdName(void *volume)
{
    _CorrCInfo *entry = entryOf(this, volume);
    return entry && entry->name ? entry->name : cgGetNodeName(volume);
}

// Fills one level below a node, by the node's type. New nodes take over the parent's selection
// state. A file space that may not be read gives a warning and RC_OK, so it simply stays empty and
// the caller sees no error.
int DcgClientFileSystemTree::cgGetNodeEntries(void *node, unsigned char what)
{
    DcgBaseNode *record = cgGetDataItem(node);
    switch (record->type) {
    case nodeMachine: {
        vrSelState_t s = record->selection;
        // Each goes to the front: the list runs network, removable, local.
        DcgBaseNode *groups[] = {cgCreateLocalNode(DGuiUtil::ciGetNLSMessage(MSG_LOCAL_GROUP), s),
                                 cgCreateRemovableNode(DGuiUtil::ciGetNLSMessage(MSG_REMOVABLE_GROUP), s),
                                 cgCreateNetworkNode(DGuiUtil::ciGetNLSMessage(MSG_NETWORK_GROUP), s)};
        for (DcgBaseNode *g : groups)
            if (g && !cgInsChild(node, g)) cgDeleteNodeRecord(g);
        return RC_OK;
    }
    case nodeLocalGroup:
    case nodeRemovableGroup:
    case nodeNetworkGroup: return cgGetFilespaceEntries(node);
    case nodeVolume: {
        _CorrCInfo *entry = entryOf(this, node);
        if (!entry) return RC_OK;
        // Such a file space cannot be told apart from others: it is shown, but never read.
        if (!entry->namePresent && strcmp(entry->name, DGuiUtil::ciGetNLSMessage(MSG_UNNAMED_FS)) == 0) {
            msgAlertBoxNLS(MSG_FS_NO_NAME, MSGBOX_WARNING, nullptr);
            return RC_OK;
        }
        if (entry->duplicateName) {
            msgAlertBoxNLS(MSG_FS_NOT_UNIQUE, MSGBOX_WARNING, nullptr);
            return RC_OK;
        }
        return cgGetFileEntries(node, what);
    }
    case nodeDirectory:
    case nodeFile: return cgGetFileEntries(node, what);
    default: return RC_OK;
    }
}

// The base makes the node from the entry's name; the link to the entry is added here, and entryOf
// depends on it. The entry remains the table's.
DcgBaseNode *DcgClientFileSystemTree::cgCreateVolNode(_CorrCInfo *entry, vrSelState_t state)
{
    if (!entry) return nullptr;
    auto *node = static_cast<DcgVolumeNode *>(DcgFileSystemTree::cgCreateVolNode(entry->name, state));
    if (node) node->volumeId = entry;
    return node;
}

int DcgClientFileSystemTree::cgGetFilespaceEntries(void *group)
{
    if (!corrTable) return RC_NO_MEMORY;
    DcgBaseNode *record = cgGetDataItem(group);
    vrSelState_t s = record->selection;
    uint16_t kind = record->type == nodeNetworkGroup     ? CT_SEL_REMOTE
                    : record->type == nodeRemovableGroup ? CT_SEL_REMOVABLE
                                                         : CT_SEL_LOCAL;
    report(record->name, 0);
    // The table keeps what it once found: asked again it would hold every file space of the kind twice.
    if (!corrTable->ctGetNextItem(corrTable, nullptr, kind)) corrTable->ctGetTable(corrTable, kind);
    int count = 0;
    for (_CorrCInfo *e = corrTable->ctGetNextItem(corrTable, nullptr, kind); e;
         e = corrTable->ctGetNextItem(corrTable, e, kind)) {
        DcgBaseNode *volume = cgCreateVolNode(e, s);
        if (!volume) continue;
        // A node that could not be hung into the tree has no other owner, so it is deleted here
        // and the next file space is tried. It is not counted.
        if (!cgInsChild(group, volume)) {
            cgDeleteNodeRecord(volume);
            continue;
        }
        // A stop by the user leaves the volumes inserted so far in the tree.
        if (report(record->name, ++count) == RC_ABORT_BY_USER) return RC_ABORT_BY_USER;
    }
    return RC_OK;
}

// Reads one directory into two lists, directories and other objects, as far as what asks for them,
// and hangs a node below the given one for each entry. The pools and the specification go when the
// method returns, so no node may keep a pointer into an entry.
int DcgClientFileSystemTree::cgGetFileEntries(void *node, unsigned char what)
{
    Sess_o *session = gSoup.appState ? gSoup.appState->cgGetCurrentSession() : nullptr;
    ReadPool dirPool, objPool;
    // A pool is made only for a list that is wanted. The other handle stays invalid, and its list
    // pointer is passed as null in the read below.
    if ((what & cgWantDirs) && (dirPool.handle = mpCreate(4)) == MEMPOOL_INVALID) return RC_NO_MEMORY;
    if ((what & cgWantFiles) && (objPool.handle = mpCreate(4)) == MEMPOOL_INVALID) return RC_NO_MEMORY;
    vrSelState_t s = cgGetSelectionState(node);

    ReadStart start;
    int rc = startRead(node, start);
    if (rc != RC_OK) return rc;
    const char *fs = start.fs, *path = start.path;
    char *display = start.display;

    SpecGuard spec{fmNewFileSpec(fs, path, "")};
    if (!spec.spec) return RC_NO_MEMORY;
    fmSetCorrEntry(spec.spec, start.entry);
    fmSetMountEntry(spec.spec, cgGetMountListP());
    if (controller) {
        MessageSpec_t status{0, display, nullptr, 0};
        DcgStatusBar::cgCustomMessage(controller, msgTypeReading, &status);
    }

    fioDirEntry_t *dirs = nullptr, *objects = nullptr;
    rc = fioGetDirEntries2(session ? session->sessGetPolicy(session) : nullptr, dirPool.handle, objPool.handle,
                           spec.spec, (what & cgWantDirs) ? &dirs : nullptr, (what & cgWantFiles) ? &objects : nullptr,
                           static_cast<uint32_t>(operation), 1, 1, 1, nullptr);
    if (rc != RC_OK) return rc;

    // The same specification now serves to probe each directory for subdirectories. Its file space
    // is set again here, and the loop then changes only the path.
    if (fmSetFileSpace(spec.spec, fs) != RC_OK) return RC_NO_MEMORY;
    int count = 0;
    void *prev = nullptr;
    for (fioDirEntry_t *e = dirs; e; e = e->next) {
        if (!isDirectory(e)) continue;
        char *name = entryName(e);
        // An entry's name begins with its delimiter, so the parts are joined without one: "/home"
        // and "/bob" give "/home/bob".
        char below[DCG_PATH_SIZE + FIO_NAME_MAX + 2];
        snprintf(below, sizeof below, "%s%s", path, name);
        vrBool_t collapsable = bTrue;
        // Finding out whether a directory has anything to expand costs another file system access
        // for each entry. The always-expandable style saves it and marks every directory as
        // expandable. Otherwise a path that cannot be set counts as not expandable.
        if (!(styleFlags & cgStyleAlwaysExpandable))
            collapsable = fmSetPathName(spec.spec, below) == RC_OK &&
                                  fioDoSubdirsExist(spec.spec, (styleFlags & cgStyleAnyEntryExpands) ? 1 : 0)
                              ? bTrue
                              : bFalse;
        DcgBaseNode *dir = cgCreateDirNode(name, &e->attr, nullptr, collapsable, s);
        if (!dir) continue;
        // Hanging each node behind the previous one keeps the order of the list; cgInsChild alone
        // would reverse it, as it inserts at the front. While no insertion has succeeded, prev is
        // null and the next entry is tried as the first child.
        void *link = prev ? cgInsSibling(prev, dir) : cgInsChild(node, dir);
        if (!link) {
            cgDeleteNodeRecord(dir);
            continue;
        }
        prev = link;
        if (report(display, ++count) == RC_ABORT_BY_USER) return RC_ABORT_BY_USER;
    }
    // Files start a chain of their own through cgInsPet, while count runs on over both lists.
    prev = nullptr;
    for (fioDirEntry_t *e = objects; e; e = e->next) {
        DcgBaseNode *file = cgCreateFileNode(entryName(e), &e->attr, nullptr, s);
        if (!file) continue;
        void *link = prev ? cgInsSibling(prev, file) : cgInsPet(node, file);
        if (!link) {
            cgDeleteNodeRecord(file);
            continue;
        }
        prev = link;
        if (report(display, ++count) == RC_ABORT_BY_USER) return RC_ABORT_BY_USER;
    }
    return RC_OK;
}

// Gives the entry's access name, or the node's name when there is none. The buffer must hold
// DCG_FS_SIZE bytes. A name that does not fit with its terminating zero is refused before anything
// is written, and volId is then left unset too.
int DcgClientFileSystemTree::cgAppendVol(void *node, char *fs, void **volId)
{
    _CorrCInfo *entry = entryOf(this, node);
    if (fs) {
        const char *access = entry && entry->access ? entry->access : cgGetNodeName(node);
        if (strlen(access) > DCG_FS_SIZE - 1) return RC_PATH_TOO_LONG;
        strcpy(fs, access);
    }
    if (volId) *volId = entry;
    return RC_OK;
}

// Moves a whole selection of the machine or a group down to the file spaces, since those upper
// nodes name nothing that could be read. A root that is not a machine needs no such step.
int DcgClientFileSystemTree::cgPrepareNodesForOperation()
{
    void *machine = cgGetRoot();
    if (!machine || cgGetNodeType(machine) != nodeMachine) return RC_OK;
    int rc = RC_OK;
    if (cgGetSelectionState(machine) == selWhole) {
        // Loading comes before the change of state, because new nodes copy the parent's state. The
        // groups thus arrive as selWhole and the loop below expands them in turn, which leaves
        // their volumes as selWhole.
        rc = cgLoadNode(machine, bFalse, bFalse);
        if (rc != RC_OK) return rc;
        cgSetSelectionState(machine, selContents, bFalse);
    }
    for (void *group = cgGetChild(machine); group; group = cgGetSibling(group)) {
        if (cgGetSelectionState(group) != selWhole) continue;
        rc = cgLoadNode(group, bFalse, bFalse);
        // A failed load returns with this group still marked whole; groups handled before it keep
        // their new state.
        if (rc != RC_OK) return rc;
        cgSetSelectionState(group, selContents, bFalse);
    }
    return rc;
}
