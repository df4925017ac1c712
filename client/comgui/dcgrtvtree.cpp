// The archive tree's entry readers: the description nodes of the machine, the file spaces of a description,
// one directory level by two archive queries, and the whole-file-space build that makes description nodes
// and directory levels from the paths of every archive copy of a file space.
#include "client/comgui/dcgrtvtree.h"
#include "common/ba/hashtbl.h"
#include "common/ba/hlquery.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/mem/mempool.h"
#include "common/ut/linklist.h"
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kCapability6 = 6;

// The resources of one query into a list, released on every way out.
struct ListBuild {
    // MEMPOOL_INVALID marks a pool not yet made, so the destructor can tell whether there is one
    // to destroy.
    int pool = MEMPOOL_INVALID;
    LinkedList_t *list = nullptr;
    hsTable_t *names = nullptr;
    fileSpec_t *spec = nullptr;
    // The pool goes last because the list entries and the hashed names refer to memory taken from
    // it. names and spec are tested first, since most queries here never set them.
    ~ListBuild()
    {
        delete_LinkedList(list);
        if (names) hsDestroyTable(names);
        if (spec) fmDeleteFileSpec(spec);
        if (pool != MEMPOOL_INVALID) mpDestroy(pool);
    }
    // Makes just the pool and the list. On false the caller simply returns, and the destructor
    // releases whatever was made. names and spec are left for the caller to fill in.
    bool open()
    {
        pool = mpCreate(4);
        if (pool == MEMPOOL_INVALID) return false;
        list = new_LinkedList(nullptr);
        return list != nullptr;
    }
};

// The list sort hands over list nodes, not their data, so the records are unwrapped first. The
// comparison is bytewise and case-sensitive.
int descriptionOrder(void *a, void *b, void *)
{
    auto *x = static_cast<hlArchDescr_t *>(static_cast<llNode_t *>(a)->data);
    auto *y = static_cast<hlArchDescr_t *>(static_cast<llNode_t *>(b)->data);
    return strcmp(x->description, y->description);
}

// Adapts cgArchiveItemCmp, which compares items, to the list sort, which passes the nodes holding
// them.
int itemOrder(void *a, void *b, void *context)
{
    return DcgServerRtrvFileSystemTree::cgArchiveItemCmp(static_cast<llNode_t *>(a)->data,
                                                         static_cast<llNode_t *>(b)->data, context);
}

// Returns by value what dateSetMinusInfinite fills in place, so that the constructor can use it in
// its initialiser list.
nfDate minusInfinity()
{
    nfDate d;
    dateSetMinusInfinite(&d);
    return d;
}

nfDate plusInfinity()
{
    nfDate d;
    dateSetPlusInfinite(&d);
    return d;
}

} // namespace

// The starting attributes are open date ranges and "*", so level queries filter nothing by date
// until cgSetQueryRtrvAttributes is called. A null session leaves capability6 at bFalse.
DcgServerRtrvFileSystemTree::DcgServerRtrvFileSystemTree(Sess_o *sess, cliFuncState_t op)
    : DcgServerFileSystemTree(sess, op), rtrvAttr{minusInfinity(), plusInfinity(), minusInfinity(), plusInfinity(),
                                                  "*"},
      capability6(sess && sess->sessTestFuncMap(sess, kCapability6) == bTrue ? bTrue : bFalse)
{
}

// Just the dates have a lasting effect, and only in cgGetFileEntries, which overwrites the
// description on each call. The whole-file-space build uses open ranges of its own.
void DcgServerRtrvFileSystemTree::cgSetQueryRtrvAttributes(serverRtrvTreeQueryAttr_t attributes)
{
    rtrvAttr = attributes;
    // The text comes from the caller, so termination is forced. A text filling the whole array
    // loses its last character.
    rtrvAttr.description[sizeof rtrvAttr.description - 1] = '\0';
}

vrBool_t DcgServerRtrvFileSystemTree::UseV2Query() { return walkCondition(capability6 == bTrue) ? bTrue : bFalse; }

// Names take no part, so copies with the same description and path compare equal.
// cgAddArchiveItemsToTree depends on this grouping: ("a", "/x"), ("a", "/y"), ("b", "/x") puts
// everything of "a" before "b".
int DcgServerRtrvFileSystemTree::cgArchiveItemCmp(const void *a, const void *b, const void *)
{
    auto *x = static_cast<const DcgArchiveItem *>(a);
    auto *y = static_cast<const DcgArchiveItem *>(b);
    int r = strcmp(x->description, y->description);
    return r != 0 ? r : strcmp(x->path, y->path);
}

// Climbs from the node itself towards the root and stops at the first description node. Without
// one, *flag is left untouched, so callers set it to 0 beforehand. buf must hold
// DCG_DESCRIPTION_SIZE bytes; a longer name is cut to fit.
int DcgServerRtrvFileSystemTree::cgGetDescription(void *node, char *buf, unsigned char *flag)
{
    if (buf) strcpy(buf, "*");
    for (void *n = node; n; n = cgGetParent(n)) {
        if (cgGetNodeType(n) != nodeDescription) continue;
        auto *description = static_cast<DcgDescriptionNode *>(cgGetDataItem(n));
        if (buf) snprintf(buf, DCG_DESCRIPTION_SIZE, "%s", description->name);
        if (flag) *flag = description->flag;
        return RC_OK;
    }
    return RC_OK;
}

// The new record belongs to the caller until it is inserted in the tree; if the insertion fails,
// the caller must delete it. Null means that the record or its name could not be made.
DcgBaseNode *DcgServerRtrvFileSystemTree::cgCreateDescriptionNode(char *description, vrSelState_t state,
                                                                  unsigned char flag, nfDate *date)
{
    auto *node = cgNewNodeRecord<DcgDescriptionNode>();
    if (!node) return nullptr;
    node->name = poolName(description);
    if (!node->name) {
        cgDeleteNodeRecord(node);
        return nullptr;
    }
    node->type = nodeDescription;
    node->marks = markCollapsable | markVisible;
    // Just "none" and "whole" carry over from the parent. Any other state, such as selContents,
    // starts the new node as selNone.
    node->selection = state == selNone || state == selWhole ? state : selNone;
    node->flag = flag;
    if (date) node->date = *date;
    return node;
}

// Picks the reader by node type and capability, after checking that the session is usable. Types
// without a reader return RC_OK and add nothing.
int DcgServerRtrvFileSystemTree::cgGetNodeEntries(void *node, unsigned char what)
{
    if (!session) return RC_PROTOCOL;
    int rc = CheckSession(session, 0);
    if (rc != RC_OK) return rc;
    unsigned char type = cgGetNodeType(node);
    // Here opening a volume builds everything below it in one go, so the nodes underneath have
    // nothing left to fetch.
    if (capability6 != bTrue) {
        if (type == nodeVolume) return cgBuildV2DescrTree(node, bFalse);
        if (type == nodeMachine) return cgGetFilespaceEntries(node);
        return RC_OK;
    }
    switch (type) {
    case nodeVolume: {
        unsigned char flag = 0;
        cgGetDescription(node, nullptr, &flag);
        // A description flag of 0, which also results when no description node lies above, forces
        // the whole build. With another flag UseV2Query decides, and a bFalse from it leads to
        // reading level by level.
        if (flag == 0 || UseV2Query() == bTrue) return cgBuildV2DescrTree(node, bTrue);
        return cgGetFileEntries(node, what);
    }
    case nodeDirectory:
    case nodeFile: return cgGetFileEntries(node, what);
    case nodeMachine: return cgGetDescriptionEntries(node);
    case nodeDescription: return cgGetDescrFilespaceEntries(node);
    default: return RC_OK;
    }
}

// The children take over the machine's selection, read before the query. A failure partway leaves
// the descriptions already inserted in the tree.
int DcgServerRtrvFileSystemTree::cgGetDescriptionEntries(void *machine)
{
    vrSelState_t s = cgGetSelectionState(machine);
    ListBuild build;
    if (!build.open()) return RC_NO_MEMORY;
    int rc = hlQryUniqueArchDescr(session, build.list, build.pool, "*", fromNode(), fromOwner(), 1);
    if (rc != RC_OK) return rc;
    build.list->llSortList(build.list, descriptionOrder, nullptr);
    // Each goes to the front: the descriptions end up in descending order.
    for (llNode_t *i = build.list->llGetNextItem(build.list, nullptr); i;
         i = build.list->llGetNextItem(build.list, i)) {
        auto *record = static_cast<hlArchDescr_t *>(i->data);
        DcgBaseNode *description = cgCreateDescriptionNode(record->description, s, record->entry, &record->date);
        if (!description) return RC_NO_MEMORY;
        if (!cgInsChild(machine, description)) {
            cgDeleteNodeRecord(description);
            return RC_NO_MEMORY;
        }
    }
    return RC_OK;
}

// The query yields file space ids, while a volume node is made from a file space table entry. The
// table is therefore fetched first if it is still empty.
int DcgServerRtrvFileSystemTree::cgGetDescrFilespaceEntries(void *descriptionNode)
{
    vrSelState_t s = cgGetSelectionState(descriptionNode);
    char description[DCG_DESCRIPTION_SIZE];
    unsigned char flag = 0;
    cgGetDescription(descriptionNode, description, &flag);
    if (!corrTable) return RC_NO_MEMORY;
    if (corrTable->ctGetNumEntries(corrTable) == 0) {
        int rc = corrTable->ctGetTable(corrTable);
        if (rc != RC_OK) return rc;
    }
    ListBuild build;
    if (!build.open()) return RC_NO_MEMORY;
    int rc = hlQryUniqueArchDescr(session, build.list, build.pool, description, fromNode(), fromOwner(), 1);
    // rc is part of the loop condition, so a failed query skips the loop and its code is returned
    // at the end.
    for (llNode_t *i = build.list->llGetNextItem(build.list, nullptr); rc == RC_OK && i;
         i = build.list->llGetNextItem(build.list, i)) {
        auto *record = static_cast<hlArchDescr_t *>(i->data);
        // The description is sent as a pattern: one with wildcard characters also matches others.
        if (strcmp(record->description, description) != 0) continue;
        _CorrServerInfo *entry = corrTable->ctFindItem(corrTable, record->fsID, "");
        // An id that the table does not know gets no volume node and is passed over without an
        // error.
        if (!entry) continue;
        DcgBaseNode *volume = cgCreateVolNode(entry, s);
        if (!volume) return RC_NO_MEMORY;
        if (!cgInsChild(descriptionNode, volume)) {
            cgDeleteNodeRecord(volume);
            return RC_NO_MEMORY;
        }
    }
    return rc;
}

// Reads one level with up to two queries, chosen by the bits in what. Both pass the same count, so
// the second continues the tally of the first.
int DcgServerRtrvFileSystemTree::cgGetFileEntries(void *node, unsigned char what)
{
    vrSelState_t s = cgGetSelectionState(node);
    unsigned char flag = 0;
    // Written straight into rtrvAttr because the query below passes that field as its filter.
    // Outside any description node it becomes "*", which matches all of them.
    cgGetDescription(node, rtrvAttr.description, &flag);
    ReadStart start;
    uint32_t fsID;
    int rc = startLevel(node, start, &fsID);
    // A file space id of 0 ends the read with nothing added and no error.
    if (rc != RC_OK || !fsID) return rc;
    int count = 0;
    // Begins a transaction and sends the query; the answers are read by the caller afterwards. The
    // answers about directories must therefore be taken in before the query for files starts. The
    // file spec is needed only for sending and is freed on success and failure alike.
    auto query = [&](uint8_t objType, const char *owner) -> int {
        fileSpec_t *spec = fmNewFileSpec(start.fs, start.path, "*");
        if (!spec) return RC_NO_MEMORY;
        fmSetfsID(spec, fsID);
        int r = cuBeginTxn(session);
        if (r == RC_OK)
            r = cuArchQry(session, fromNode(), spec, objType, 0, 0, owner, CU_QRY_TRUE, &rtrvAttr.insertFrom,
                          &rtrvAttr.insertTo, &rtrvAttr.expireFrom, &rtrvAttr.expireTo, rtrvAttr.description);
        fmDeleteFileSpec(spec);
        return r;
    };
    if (what & cgWantDirs) {
        // Directories are requested for every owner but files just for fromOwner(), so a file
        // stays reachable through directories that belong to someone else.
        if ((rc = query(CU_OBJ_DIR, "*")) != RC_OK) return rc;
        if ((rc = readDirectories(true, node, s, start.display, &count)) != RC_OK) return rc;
    }
    if (what & cgWantFiles) {
        if ((rc = query(CU_OBJ_FILE, fromOwner())) != RC_OK) return rc;
        if ((rc = readFiles(true, node, s, start.display, &count)) != RC_OK) return rc;
    }
    return RC_OK;
}

// Collects every answer in a list first and builds nodes only afterwards, because grouping by
// description and path needs the complete, sorted set. If reading fails or the user aborts, none
// of the collected copies reach the tree.
int DcgServerRtrvFileSystemTree::cgBuildV2DescrTree(void *volume, vrBool_t useDescription)
{
    vrSelState_t s = cgGetSelectionState(volume);
    ReadStart start;
    uint32_t fsID;
    int rc = startLevel(volume, start, &fsID);
    if (rc != RC_OK || !fsID) return rc;
    char *display = start.display;

    ListBuild build;
    if (!build.open() || !(build.names = hsCreateHashTable(0)) || !(build.spec = fmNewFileSpec("", "*", "*")))
        return RC_NO_MEMORY;
    fmSetfsID(build.spec, fsID);
    char pattern[DCG_DESCRIPTION_SIZE] = "*";
    if (useDescription == bTrue) cgGetDescription(volume, pattern, nullptr);

    nfDate low = minusInfinity(), high = plusInfinity();
    if ((rc = cuBeginTxn(session)) != RC_OK) return rc;
    // CU_OBJ_ANY brings directories and files in a single query, unlike the two queries of
    // cgGetFileEntries.
    if ((rc = cuArchQry(session, fromNode(), build.spec, CU_OBJ_ANY, 0, 0, fromOwner(), CU_QRY_TRUE, &low, &high, &low,
                        &high, pattern)) != RC_OK)
        return rc;
    int count = 0;
    DcgQueryRecord record;
    // record is reused for each answer, so whatever must outlast the call is copied into the pool.
    // The casts give all return statements the same type, which the lambda's deduced return type
    // requires.
    rc = readAnswers(true, record, [&] {
        if (report(display, ++count) == RC_ABORT_BY_USER) return static_cast<int>(RC_ABORT_BY_USER);
        auto *item = static_cast<DcgArchiveItem *>(mpAlloc(build.pool, sizeof(DcgArchiveItem)));
        if (!item) return static_cast<int>(RC_NO_MEMORY);
        int added = 0;
        // Descriptions and paths repeat across many copies, so they go through the name table;
        // file names are duplicated one by one.
        item->description = hsHashName(build.names, build.pool, record.description, &added);
        item->path = hsHashName(build.names, build.pool, record.path, &added);
        item->name = mpStrDup(build.pool, record.name);
        item->attrib = record.attrib;
        item->serverAttrib = record.serverAttrib;
        if (!item->description || !item->path || !item->name || !build.list->llInsertAtBottom(build.list, item))
            return static_cast<int>(RC_NO_MEMORY);
        return static_cast<int>(RC_OK);
    });
    if (rc != RC_OK) return rc;
    return cgAddArchiveItemsToTree(volume, build.list, s, useDescription);
}

// Makes one pass over the sorted items, creating a node whenever the description or path changes.
// For ("A", "/d", f1), ("A", "/d", f2), ("B", "/d", f1) it makes A with one directory chain
// holding f1 and f2, then B with a chain of its own. A node that cannot be made is left out, and
// the result is still RC_OK.
int DcgServerRtrvFileSystemTree::cgAddArchiveItemsToTree(void *volume, LinkedList_t *items, vrSelState_t s,
                                                         vrBool_t useDescription)
{
    items->llSortList(items, itemOrder, nullptr);
    // With useDescription the volume already lies below its description, so directories hang
    // directly on it and no description nodes are made.
    void *parent = useDescription == bTrue ? volume : nullptr;
    void *lastDescription = nullptr;
    const char *prevDescription = nullptr, *prevPath = nullptr;
    void *dir = nullptr;
    for (llNode_t *i = items->llGetNextItem(items, nullptr); i; i = items->llGetNextItem(items, i)) {
        auto *item = static_cast<DcgArchiveItem *>(i->data);
        if (useDescription != bTrue && (!prevDescription || strcmp(item->description, prevDescription) != 0)) {
            prevDescription = item->description;
            // Without this reset, a new description starting with the same path would keep dir
            // pointing into the previous description's directories.
            prevPath = nullptr;
            parent = nullptr;
            // A description whose node cannot be made shows none of its copies.
            if (DcgBaseNode *node = cgCreateDescriptionNode(item->description, s, 0, nullptr)) {
                // The first description becomes a child of the volume, and later ones are linked
                // to the last that succeeded, so one failure does not break the chain.
                void *link = lastDescription ? cgInsSibling(lastDescription, node) : cgInsChild(volume, node);
                if (link) parent = lastDescription = link;
                else cgDeleteNodeRecord(node);
            }
        }
        if (!parent) continue;
        if (!prevPath || strcmp(item->path, prevPath) != 0) {
            prevPath = item->path;
            vrBool_t added;
            // Runs once per run of equal paths, and the following files reuse dir. If it returns
            // null, they are attached to parent instead.
            dir = cgAddMissingDirs(parent, item->path, &added, bTrue);
        }
        // A directory's own copy contributes just the path leading to it. Its name appears once
        // some copy below it carries that name in its path.
        if ((item->attrib.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR) continue;
        DcgBaseNode *file = cgCreateFileNode(item->name, &item->attrib, &item->serverAttrib, s);
        if (!file) continue;
        if (!cgInsPet(dir ? dir : parent, file)) cgDeleteNodeRecord(file);
    }
    return RC_OK;
}

// Pushes a whole selection down one level at a time: machine to descriptions, then descriptions to
// volumes. A load failure returns at once, leaving that node still marked selWhole.
int DcgServerRtrvFileSystemTree::cgPrepareNodesForOperation()
{
    void *root = cgGetRoot();
    if (!root || cgGetNodeType(root) != nodeMachine) return RC_OK;
    if (cgGetSelectionState(root) == selWhole) {
        // Loading must come before the state change, because new children copy the parent's state
        // as they are made. Were the root set to selContents first, cgCreateDescriptionNode would
        // turn that into selNone and the selection would be lost.
        int rc = cgLoadNode(root, bFalse, bFalse);
        if (rc != RC_OK) return rc;
        cgSetSelectionState(root, selContents, bFalse);
    }
    // Without the capability, the machine's children are already the file spaces, so there is no
    // description level to go through.
    if (capability6 != bTrue) return RC_OK;
    for (void *description = cgGetChild(root); description; description = cgGetSibling(description)) {
        if (cgGetSelectionState(description) != selWhole) continue;
        int rc = cgLoadNode(description, bFalse, bFalse);
        if (rc != RC_OK) return rc;
        cgSetSelectionState(description, selContents, bFalse);
    }
    return RC_OK;
}
