// The link structure from one memory pool and the abstract tree over it: marks, selection storage, drawing
// engines, the busy flag and the recursive load, expand, collapse and free walks.
#include "client/comgui/dcgtree.h"
#include "common/mem/mempool.h"
#include "common/ut/trace.h"

namespace {

// Return code of an operation that this tree does not provide.
constexpr int kRcNotProvided = 131;

} // namespace

void cgAssertFailed(const char *rule, const char *file, int line)
{
    trLogPrintf(file, static_cast<unsigned>(line), TR_GENERAL, "Assertion failed: %s\n", rule);
}

// ---- DcgHierTreeLinks

DcgHierTreeLinks::DcgHierTreeLinks() : root(nullptr), pool(mpCreate(4)) {}

DcgHierTreeLinks::~DcgHierTreeLinks()
{
    if (pool != MEMPOOL_INVALID) mpDestroy(pool);
    pool = MEMPOOL_INVALID;
    root = nullptr;
}

S_TreeLink *DcgHierTreeLinks::newLink(S_TreeLink *parent, S_TreeLink *sibling, uint16_t level, void *data)
{
    if (pool == MEMPOOL_INVALID) return nullptr;
    auto *link = static_cast<S_TreeLink *>(mpAlloc(pool, sizeof(S_TreeLink)));
    if (!link) return nullptr;
    *link = S_TreeLink{parent, sibling, nullptr, nullptr, level, data};
    return link;
}

S_TreeLink *DcgHierTreeLinks::cgInsChild(S_TreeLink *parent, void *data)
{
    if (!parent) return cgInsSibling(nullptr, data);
    S_TreeLink *link = newLink(parent, parent->child, static_cast<uint16_t>(parent->level + 1), data);
    if (link) parent->child = link;
    return link;
}

S_TreeLink *DcgHierTreeLinks::cgInsSibling(S_TreeLink *anchor, void *data)
{
    if (!anchor) {
        S_TreeLink *link = newLink(nullptr, root, 1, data);
        if (link) root = link;
        return link;
    }
    S_TreeLink *link = newLink(anchor->parent, anchor->sibling, anchor->level, data);
    if (link) anchor->sibling = link;
    return link;
}

S_TreeLink *DcgHierTreeLinks::cgInsPet(S_TreeLink *owner, void *data)
{
    if (!DCG_ASSERT(owner != nullptr)) return nullptr;
    S_TreeLink *link = newLink(owner, owner->pet, static_cast<uint16_t>(owner->level + 1), data);
    if (link) owner->pet = link;
    return link;
}

void *DcgHierTreeLinks::cgGetDataItem(S_TreeLink *link) { return link->data; }
void DcgHierTreeLinks::cgSetDataItem(S_TreeLink *link, void *data) { link->data = data; }
S_TreeLink *DcgHierTreeLinks::cgGetRoot() { return root; }
S_TreeLink *DcgHierTreeLinks::cgGetChild(S_TreeLink *link) { return link->child; }
S_TreeLink *DcgHierTreeLinks::cgGetSibling(S_TreeLink *link) { return link->sibling; }
S_TreeLink *DcgHierTreeLinks::cgGetParent(S_TreeLink *link) { return link->parent; }
S_TreeLink *DcgHierTreeLinks::cgGetPet(S_TreeLink *link) { return link ? link->pet : nullptr; }
uint16_t DcgHierTreeLinks::cgGetNestingLevel(S_TreeLink *link) { return link->level; }

void DcgHierTreeLinks::cgSortItemsFromList(S_TreeLink **list, unsigned int count, vrBool_t childList)
{
    if (!list || count == 0 || !DCG_ASSERT(list[0]->parent != nullptr)) return;
    S_TreeLink *parent = list[0]->parent;
    if (childList == bTrue) parent->child = list[0];
    else parent->pet = list[0];
    for (unsigned int i = 0; i + 1 < count; ++i) list[i]->sibling = list[i + 1];
    list[count - 1]->sibling = nullptr;
}

void DcgHierTreeLinks::cgCutFront(S_TreeLink *parent, S_TreeLink *keep, vrBool_t childList)
{
    if (!parent) return;
    if (childList == bTrue) parent->child = keep;
    else parent->pet = keep;
}

// ---- DcgBaseTree

DcgBaseTree::DcgBaseTree(cliFuncState_t operation)
    : links(new (std::nothrow) DcgHierTreeLinks()), filterEngine(nullptr), drawingEngines{}, styleFlags(0),
      operationType(operation), busy(0)
{
}

DcgBaseTree::~DcgBaseTree()
{
    if (links) cgFreeAllData();
    delete links;
    links = nullptr;
    for (DcgDrawingEngine *&engine : drawingEngines) {
        delete engine;
        engine = nullptr;
    }
}

static S_TreeLink *asLink(void *node) { return static_cast<S_TreeLink *>(node); }

DcgDrawingEngine::~DcgDrawingEngine() {}

DcgDrawingEngine *DcgBaseTree::cgGetDrawingEngine(DcgBaseNode *node)
{
    return node ? cgGetDrawingEngineForType(node->type) : nullptr;
}

DcgDrawingEngine *DcgBaseTree::cgGetDrawingEngineForType(unsigned char type)
{
    return type < MAX_DRAWING_ENGINES ? drawingEngines[type] : nullptr;
}

DcgFilterEngine *DcgBaseTree::cgGetFilterEngine() { return filterEngine; }

void DcgBaseTree::cgAddDrawingEngine(unsigned char type, DcgDrawingEngine *engine)
{
    if (!DCG_ASSERT(type < MAX_DRAWING_ENGINES)) return;
    drawingEngines[type] = engine;
}

void *DcgBaseTree::cgInsChild(void *parent, DcgBaseNode *node)
{
    return links ? links->cgInsChild(asLink(parent), node) : nullptr;
}
void *DcgBaseTree::cgInsSibling(void *anchor, DcgBaseNode *node)
{
    return links ? links->cgInsSibling(asLink(anchor), node) : nullptr;
}
void *DcgBaseTree::cgInsPet(void *owner, DcgBaseNode *node)
{
    return links ? links->cgInsPet(asLink(owner), node) : nullptr;
}
DcgBaseNode *DcgBaseTree::cgGetDataItem(void *node)
{
    return static_cast<DcgBaseNode *>(links->cgGetDataItem(asLink(node)));
}
void DcgBaseTree::cgSetDataItem(void *node, DcgBaseNode *record) { links->cgSetDataItem(asLink(node), record); }
void *DcgBaseTree::cgGetRoot() { return links ? links->cgGetRoot() : nullptr; }
void *DcgBaseTree::cgGetChild(void *node) { return links->cgGetChild(asLink(node)); }
void *DcgBaseTree::cgGetSibling(void *node) { return links->cgGetSibling(asLink(node)); }
void *DcgBaseTree::cgGetParent(void *node) { return links->cgGetParent(asLink(node)); }
void *DcgBaseTree::cgGetPet(void *node) { return links->cgGetPet(asLink(node)); }
uint16_t DcgBaseTree::cgGetNestingLevel(void *node) { return links->cgGetNestingLevel(asLink(node)); }
void DcgBaseTree::cgSortItemsFromList(void **list, unsigned int count, vrBool_t childList)
{
    links->cgSortItemsFromList(reinterpret_cast<S_TreeLink **>(list), count, childList);
}

unsigned char DcgBaseTree::cgGetNodeType(void *node) { return cgGetDataItem(node)->type; }
char *DcgBaseTree::cgGetNodeName(void *node) { return cgGetDataItem(node)->name; }

void DcgBaseTree::cgGetNodeRelevantPath(void *, char *buffer)
{
    if (buffer) buffer[0] = '\0';
}

void DcgBaseTree::cgSetSelectionState(void *node, vrSelState_t state, vrBool_t propagate)
{
    if (propagate == bTrue) {
        cgPropagateSelectionChangeDown(node, state);
        cgPropagateSelectionChangeUp(cgGetParent(node), state);
        return;
    }
    cgGetDataItem(node)->selection = state;
}

vrSelState_t DcgBaseTree::cgGetSelectionState(void *node) { return cgGetDataItem(node)->selection; }

bool DcgBaseTree::hasMark(void *node, uint8_t mark) { return (cgGetDataItem(node)->marks & mark) != 0; }

void DcgBaseTree::setMark(void *node, uint8_t mark, bool on)
{
    DcgBaseNode *record = cgGetDataItem(node);
    record->marks = static_cast<uint8_t>(on ? record->marks | mark : record->marks & ~mark);
}

static vrBool_t asBool(bool b) { return b ? bTrue : bFalse; }

vrBool_t DcgBaseTree::cgIsExpanded(void *node) { return asBool(hasMark(node, markExpanded)); }
vrBool_t DcgBaseTree::cgIsCollapsable(void *node) { return asBool(hasMark(node, markCollapsable)); }
vrBool_t DcgBaseTree::cgIsNodeLoaded(void *node) { return asBool(hasMark(node, markLoaded)); }
vrBool_t DcgBaseTree::cgIsNodeVisible(void *node) { return asBool(hasMark(node, markVisible)); }
void DcgBaseTree::cgSetVisibility(void *node, vrBool_t visible) { setMark(node, markVisible, visible == bTrue); }
vrBool_t DcgBaseTree::cgIsMatch(void *node) { return asBool(hasMark(node, markMatch)); }
void DcgBaseTree::cgSetMatch(void *node, vrBool_t match) { setMark(node, markMatch, match == bTrue); }
vrBool_t DcgBaseTree::cgWasExpandedPreviously(void *node) { return asBool(hasMark(node, markWasExpanded)); }

void DcgBaseTree::cgSetExpand(void *node, vrBool_t expand)
{
    setMark(node, markExpanded, expand == bTrue);
    if (expand == bTrue) setMark(node, markWasExpanded, true);
}

void DcgBaseTree::cgSetCollapsable(void *node, vrBool_t collapsable)
{
    setMark(node, markCollapsable, collapsable == bTrue);
}

int DcgBaseTree::cgLoadNode(void *, vrBool_t, vrBool_t)
{
    DCG_ASSERT(!"cgLoadNode of the base tree");
    return kRcNotProvided;
}

int DcgBaseTree::cgLoadNodesRecursiv(void *node, vrBool_t filter)
{
    if (!node) return 0;
    if (cgIsNodeLoaded(node) != bTrue) {
        int rc = cgLoadNode(node, filter, bFalse);
        if (rc != 0) return rc;
    }
    for (void *child = cgGetChild(node); child; child = cgGetSibling(child)) {
        int rc = cgLoadNodesRecursiv(child, filter);
        if (rc != 0) return rc;
    }
    return 0;
}

int DcgBaseTree::cgSetExpandRecursiv(void *node)
{
    if (!node) return 0;
    if (cgIsNodeLoaded(node) != bTrue) {
        int rc = cgLoadNode(node, bTrue, bFalse);
        if (rc != 0) return rc;
    }
    if (cgIsExpanded(node) != bTrue) cgSetExpand(node, bTrue);
    for (void *child = cgGetChild(node); child; child = cgGetSibling(child)) {
        int rc = cgSetExpandRecursiv(child);
        if (rc != 0) return rc;
    }
    return 0;
}

int DcgBaseTree::cgSetCollapseRecursiv(void *node)
{
    if (!node || cgIsNodeLoaded(node) != bTrue) return 0;
    if (cgIsExpanded(node) == bTrue) cgSetExpand(node, bFalse);
    for (void *child = cgGetChild(node); child; child = cgGetSibling(child)) {
        int rc = cgSetCollapseRecursiv(child);
        if (rc != 0) return rc;
    }
    return 0;
}

int DcgBaseTree::cgGetQualifiedName(void *, vrBool_t, char *buffer)
{
    if (buffer) buffer[0] = '\0';
    return kRcNotProvided;
}

vrBool_t DcgBaseTree::cgObtainMutex()
{
    if (busy == 1) return bFalse;
    busy = 1;
    return bTrue;
}

void DcgBaseTree::cgReleaseMutex() { busy = 0; }
vrBool_t DcgBaseTree::cgIsMutexLocked() { return asBool(busy == 1); }

void DcgBaseTree::cgPropagateSelectionChangeDown(void *, vrSelState_t)
{
    DCG_ASSERT(!"cgPropagateSelectionChangeDown of the base tree");
}

void DcgBaseTree::cgPropagateSelectionChangeUp(void *, vrSelState_t)
{
    DCG_ASSERT(!"cgPropagateSelectionChangeUp of the base tree");
}

void DcgBaseTree::cgFreeAllData()
{
    for (void *node = cgGetRoot(); node; node = cgGetSibling(node)) cgFreeAllDataInSubtree(node);
}

void DcgBaseTree::cgFreeAllDataInSubtree(void *node)
{
    if (!node) return;
    for (void *pet = cgGetPet(node); pet; pet = cgGetSibling(pet)) {
        cgDeleteNodeRecord(cgGetDataItem(pet));
        cgSetDataItem(pet, nullptr);
    }
    for (void *child = cgGetChild(node); child; child = cgGetSibling(child)) cgFreeAllDataInSubtree(child);
    cgDeleteNodeRecord(cgGetDataItem(node));
    cgSetDataItem(node, nullptr);
}

void DcgBaseTree::cgDropEntriesBefore(void *node, void *oldChild, void *oldPet)
{
    if (!node) return;
    for (void *c = cgGetChild(node); c && c != oldChild; c = cgGetSibling(c)) cgFreeAllDataInSubtree(c);
    for (void *p = cgGetPet(node); p && p != oldPet; p = cgGetSibling(p)) {
        cgDeleteNodeRecord(cgGetDataItem(p));
        cgSetDataItem(p, nullptr);
    }
    links->cgCutFront(asLink(node), asLink(oldChild), bTrue);
    links->cgCutFront(asLink(node), asLink(oldPet), bFalse);
}
