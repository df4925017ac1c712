// The two lowest layers of the window client's tree model. DcgHierTreeLinks joins nodes as parent, children
// (containers), pets (files) and siblings with link records from one memory pool; DcgBaseTree pairs every link
// with a node record and keeps the display marks, the selection state, one drawing engine per node type, the
// style flags, the operation the tree serves and a busy flag. Outside the links a node is known only by its
// handle, an untyped pointer that is its link record. The concrete trees derive from DcgBaseTree.
#pragma once
#include "common/ut/vrktypes.h"
#include <cstdint>
#include <new>

class DcgFilterEngine;

// The operation a tree serves; the views and the filter engine choose columns and rules by it.
enum cliFuncState_t : int32_t {
    cliFuncBackup = 0,
    cliFuncSelective = 1,
    cliFuncArchive = 3,
    cliFuncArchiveDelete = 4,
    cliFuncRestore = 5,
    cliFuncRetrieve = 6,
    cliFuncFsDelete = 9,
    cliFuncNone = 10, // no tree (the object information of a node without one)
};

// Selection of a node. The user sets 0 and 3; 1 and 2 are derived from the entries below a node.
enum vrSelState_t : int32_t {
    selNone = 0,
    selPartly = 1,
    selContents = 2, // every entry below is selected, the node itself was not chosen as a whole
    selWhole = 3,    // the node with everything below it, entries not yet read included
};

// Node types.
enum : uint8_t {
    nodeVolume = 1,
    nodeDirectory = 2,
    nodeFile = 3,
    nodeLocalGroup = 4,
    nodeRemovableGroup = 5,
    nodeNetworkGroup = 6,
    nodeMachine = 7,
    nodeDescription = 8,
};

// Bits of the marks byte, from the most significant one.
enum : uint8_t {
    markWasExpanded = 0x80, // set whenever the node is expanded, never cleared
    markCollapsable = 0x40, // the view draws an expand symbol
    markExpanded = 0x20,
    markLoaded = 0x10, // both lists have been read
    markDirsLoaded = 0x08,
    markFilesLoaded = 0x04,
    markVisible = 0x02, // passes the active filter
    markMatch = 0x01,   // matched the last search or filter
};

struct S_TreeLink {
    S_TreeLink *parent; // null for the root list
    S_TreeLink *sibling;
    S_TreeLink *child; // first container below
    S_TreeLink *pet;   // first leaf below
    uint16_t level;    // 1 for the root list
    void *data;        // the node record; links never own it
};

// The record every node begins with. Node records hold no resources of their own: names and attribute copies
// live in the tree's name pool.
struct DcgBaseNode {
    uint8_t type;
    char *name;
    uint8_t marks;
    vrSelState_t selection;
};

// A zero-filled node record of type T, or null; released with cgDeleteNodeRecord whatever its type.
template <class T> T *cgNewNodeRecord()
{
    void *p = ::operator new(sizeof(T), std::nothrow);
    return p ? new (p) T() : nullptr;
}
inline void cgDeleteNodeRecord(DcgBaseNode *node) { ::operator delete(node); }

// Traces a broken rule of the program (never caused by input) with its place.
void cgAssertFailed(const char *rule, const char *file, int line);
#define DCG_ASSERT(cond) ((cond) ? true : (cgAssertFailed(#cond, __FILE__, __LINE__), false))

class DcgHierTreeLinks {
public:
    S_TreeLink *root;
    int pool; // every link; MEMPOOL_INVALID when it could not be created

    DcgHierTreeLinks();
    virtual ~DcgHierTreeLinks();
    DcgHierTreeLinks(const DcgHierTreeLinks &) = delete;
    DcgHierTreeLinks &operator=(const DcgHierTreeLinks &) = delete;

    // Each insertion returns the new link, or null when the pool is exhausted (nothing is linked then).
    // At the front of the parent's child list; a null parent inserts as cgInsSibling(null, data).
    virtual S_TreeLink *cgInsChild(S_TreeLink *parent, void *data);
    // Directly after the anchor; a null anchor puts the link at the front of the root list.
    virtual S_TreeLink *cgInsSibling(S_TreeLink *anchor, void *data);
    // At the front of the owner's pet list; the owner must be given.
    virtual S_TreeLink *cgInsPet(S_TreeLink *owner, void *data);
    virtual void *cgGetDataItem(S_TreeLink *link);
    virtual void cgSetDataItem(S_TreeLink *link, void *data);
    virtual S_TreeLink *cgGetRoot();
    virtual S_TreeLink *cgGetChild(S_TreeLink *link);
    virtual S_TreeLink *cgGetSibling(S_TreeLink *link);
    virtual S_TreeLink *cgGetParent(S_TreeLink *link);
    // Null for a null link.
    virtual S_TreeLink *cgGetPet(S_TreeLink *link);
    virtual uint16_t cgGetNestingLevel(S_TreeLink *link);
    // Relinks count (at least 1) ordered siblings of one existing parent as its child list (childList true)
    // or pet list.
    virtual void cgSortItemsFromList(S_TreeLink **list, unsigned int count, vrBool_t childList);
    // Makes the child list (childList true) or pet list of parent start at keep again, unlinking what was
    // inserted in front of it; the unlinked links stay in the pool.
    void cgCutFront(S_TreeLink *parent, S_TreeLink *keep, vrBool_t childList);

private:
    S_TreeLink *newLink(S_TreeLink *parent, S_TreeLink *sibling, uint16_t level, void *data);
};

// Number of drawing-engine entries: one per node type 0 to 9.
constexpr unsigned MAX_DRAWING_ENGINES = 10;

// A drawing engine as a tree knows it: the row renderer that a window makes for one node type (the windows'
// DListDrawingEngineBase, client/unx/dlistdraw.h). The tree keeps it, hands it to the views and deletes it
// with itself.
class DcgDrawingEngine {
public:
    virtual ~DcgDrawingEngine();
};

class DcgBaseTree {
public:
    DcgHierTreeLinks *links;                               // owned
    DcgFilterEngine *filterEngine;                         // created and freed by a derived tree
    DcgDrawingEngine *drawingEngines[MAX_DRAWING_ENGINES]; // owned
    uint32_t styleFlags;
    cliFuncState_t operationType;
    uint32_t busy;

    explicit DcgBaseTree(cliFuncState_t operation);
    // Deletes every node record, then the links (and their pool), then every installed drawing engine.
    virtual ~DcgBaseTree();
    DcgBaseTree(const DcgBaseTree &) = delete;
    DcgBaseTree &operator=(const DcgBaseTree &) = delete;

    virtual DcgDrawingEngine *cgGetDrawingEngine(DcgBaseNode *node);
    virtual DcgDrawingEngine *cgGetDrawingEngineForType(unsigned char type);
    virtual DcgFilterEngine *cgGetFilterEngine();
    // Replaces the type's entry without deleting an earlier engine; the tree deletes what it holds.
    virtual void cgAddDrawingEngine(unsigned char type, DcgDrawingEngine *engine);
    virtual void *cgInsChild(void *parent, DcgBaseNode *node);
    virtual void *cgInsSibling(void *anchor, DcgBaseNode *node);
    virtual void *cgInsPet(void *owner, DcgBaseNode *node);
    virtual DcgBaseNode *cgGetDataItem(void *node);
    virtual void cgSetDataItem(void *node, DcgBaseNode *record);
    virtual void *cgGetRoot();
    virtual void *cgGetChild(void *node);
    virtual void *cgGetSibling(void *node);
    virtual void *cgGetParent(void *node);
    virtual void *cgGetPet(void *node);
    virtual uint16_t cgGetNestingLevel(void *node);
    virtual unsigned char cgGetNodeType(void *node);
    virtual char *cgGetNodeName(void *node);
    virtual void cgGetNodeRelevantPath(void *node, char *buffer);
    // With propagate: down from the node, then up from its parent with the requested state. Without: the state
    // is stored in the node alone.
    virtual void cgSetSelectionState(void *node, vrSelState_t state, vrBool_t propagate);
    virtual vrSelState_t cgGetSelectionState(void *node);
    virtual vrBool_t cgIsExpanded(void *node);
    virtual vrBool_t cgIsCollapsable(void *node);
    virtual vrBool_t cgIsNodeLoaded(void *node);
    virtual vrBool_t cgIsNodeVisible(void *node);
    virtual void cgSetVisibility(void *node, vrBool_t visible);
    virtual vrBool_t cgIsMatch(void *node);
    virtual void cgSetMatch(void *node, vrBool_t match);
    virtual vrBool_t cgWasExpandedPreviously(void *node);
    virtual void cgSetExpand(void *node, vrBool_t expand);
    virtual void cgSetCollapsable(void *node, vrBool_t collapsable);
    virtual int cgLoadNode(void *node, vrBool_t filter, vrBool_t dirsOnly);
    // Loads the node and every node of its child lists that is not loaded yet -> 0 or the first failure.
    virtual int cgLoadNodesRecursiv(void *node, vrBool_t filter);
    // Loads and expands the node and everything below it -> 0 or the first failure.
    virtual int cgSetExpandRecursiv(void *node);
    // Collapses a loaded node and its loaded subtree; an unloaded node and its subtree stay as they are.
    virtual int cgSetCollapseRecursiv(void *node);
    virtual int cgGetQualifiedName(void *node, vrBool_t flag, char *buffer);
    virtual void cgSortItemsFromList(void **list, unsigned int count, vrBool_t childList);
    virtual vrBool_t cgObtainMutex();
    virtual void cgReleaseMutex();
    virtual vrBool_t cgIsMutexLocked();
    virtual void cgPropagateSelectionChangeDown(void *node, vrSelState_t state);
    virtual void cgPropagateSelectionChangeUp(void *node, vrSelState_t state);
    virtual void cgFreeAllData();
    virtual void cgFreeAllDataInSubtree(void *node);

    // Takes back what a read added in front of a node's former first child and first pet: the records of
    // those entries and of everything below them are deleted and the lists start at the former heads again.
    void cgDropEntriesBefore(void *node, void *oldChild, void *oldPet);

    void cgSetStyleFlags(unsigned int flags) { styleFlags = flags; }
    unsigned int cgGetStyleFlags() const { return styleFlags; }
    void cgSetOperationType(cliFuncState_t operation) { operationType = operation; }
    cliFuncState_t cgGetOperationType() const { return operationType; }

protected:
    bool hasMark(void *node, uint8_t mark);
    void setMark(void *node, uint8_t mark, bool on);
};
