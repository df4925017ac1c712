// The tree view and the file list of the selection windows, and their node order.
#include "client/unx/darrview.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgstatus.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dcursor.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/uihook.h"
#include "common/fio/fioattr.h"
#include "common/nls/nlsstr.h"
#include "common/pol/polbind.h"
#include "common/ut/nfdate.h"
#include "common/ut/strutil.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPathSize = 1024;
constexpr unsigned kSorterCapacity = 1000;

// Each busy(bTrue) is matched by a busy(bFalse) with no return in between, and a new early exit
// has to keep that pairing. Calls can nest, as when ciDoExpandHighlighted calls ciExpandNode.
void busy(vrBool_t on)
{
    if (gSoup.cursor) gSoup.cursor->ciSpinCursor(on);
}

// Gives null for a null tree, a null handle or a handle without a data item, so a caller that has
// tested the engine may use the tree without another test.
DListDrawingEngineBase *engineOf(DcgBaseTree *tree, void *handle)
{
    DcgBaseNode *node = tree && handle ? tree->cgGetDataItem(handle) : nullptr;
    return node ? ciListEngine(tree->cgGetDrawingEngine(node)) : nullptr;
}

// Sorts a node's child or pet chain by name, ascending, and answers its new first entry.
void *sortedChain(DcgBaseTree *tree, void *first, SortBaseMode mode)
{
    if (!first) return nullptr;
    DSortNodeClass sorter;
    // Parent and kind of chain are read before sorting, because first may no longer head the chain
    // afterwards. The new head is then fetched from the parent: the pet chain for files, the child
    // chain for other nodes.
    void *parent = tree->cgGetParent(first);
    const bool pets = tree->cgGetNodeType(first) == nodeFile;
    sorter.Sort(tree, &mode, first, bFalse);
    if (!parent) return tree->cgGetRoot();
    return pets ? tree->cgGetPet(parent) : tree->cgGetChild(parent);
}

// Comparing instead of subtracting keeps 64-bit values whole: a difference of 4294967296 cut down
// to a 32-bit int would be 0, which means equal.
int compareNumbers(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
int compareSigned(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int compareNames(const DcgBaseNode *a, const DcgBaseNode *b)
{
    // A missing name counts as an empty one. When nls has no StrCmp set, strcmp orders the names
    // by byte value.
    const char *x = a->name ? a->name : "", *y = b->name ? b->name : "";
    return nls.StrCmp ? nls.StrCmp(x, y) : strcmp(x, y);
}

// Reduces the value to its sign before narrowing. A plain cast of 65536 to int16_t would give 0
// and make two different entries look equal.
int16_t clamp16(int v) { return static_cast<int16_t>(v < 0 ? -1 : v > 0 ? 1 : 0); }

// The test hook's view of the tree view: one "row" per cell, the node's name; for each row on the screen
// "select.N" and "expand.N" give the root position of the centre of its selection square and of its tree
// symbol, and "state.N" its selection state, so that a test can click a row as a user does.
void describeTreeRows(Widget w, void *data, MotifUiHookEmit emit, void *sink)
{
    auto *view = static_cast<DHierArrayView *>(data);
    if (!view->tree) return;
    for (int i = 0; i < view->numberOfCells; ++i) {
        void *handle = view->cellListPP[i]->data;
        const char *name = view->tree->cgGetNodeName(handle);
        emit(sink, "row", name ? name : "");
        DListDrawingEngineBase *engine = engineOf(view->tree, handle);
        Range row, symbol;
        view->getRangeForCellIndex(i, &row);
        // A row without an engine or a range has had its "row" line by now but gets no further
        // ones. The index in the other keys therefore counts all cells, not just those on the
        // screen.
        if (!engine || row.isEmpty()) continue;
        const std::string n = std::to_string(i);
        // Reads symbol by reference, so it may be called only right after a rectangle call that
        // returned true. With x1 40, width 12 and horizontalOffset 10, the x handed to
        // XtTranslateCoords is 40 + 6 - 10 = 36.
        auto centre = [&](const char *key) {
            Position rx = 0, ry = 0;
            XtTranslateCoords(w, static_cast<Position>(symbol.x1 + symbol.width / 2 - view->horizontalOffset),
                              static_cast<Position>(symbol.y1 + symbol.height / 2), &rx, &ry);
            emit(sink, (key + n).c_str(), (std::to_string(rx) + "," + std::to_string(ry)).c_str());
        };
        if (engine->ciGetSelSymRect(handle, &row, &symbol)) centre("select.");
        if (engine->ciGetTreeSymRect(handle, &row, &symbol, view->drawingContext,
                                     view->tree->cgGetNestingLevel(handle)))
            centre("expand.");
        emit(sink, ("state." + n).c_str(), std::to_string(view->tree->cgGetSelectionState(handle)).c_str());
    }
}

// The position in the table is the sort key, so entries must not be moved. Null marks a key
// without a text, and sortKeyOf tests for it before calling strcmp.
const char *const kSortTexts[] = {"SortName",         "SortSize", "SortCreatedDate", "SortModifiedDate",
                                  "SortAccessedDate", nullptr,    nullptr,           "SortBackupDate"};

// The column item type whose header sorts by a key, -1 for none.
int columnOfKey(uint32_t key)
{
    // Indexed by sort key. This table sets the mark in the header while keyOfColumn reads the
    // click on it, so a sortable column has to be entered in both.
    constexpr int kColumn[] = {1, 2, 4, 3, 14, -1, -1, 10, 9};
    return key < 9 ? kColumn[key] : -1;
}

// The key a column item type sorts by, -1 when it cannot sort.
int keyOfColumn(int itemType)
{
    switch (itemType) {
    case 1: return sortName;
    case 2: return sortSize;
    case 3: return sortModified;
    case 4: return sortCreated;
    case 9: return sortPath;
    case 10: return sortBackupDate;
    case 14: return sortAccessed;
    default: return -1;
    }
}

// The cells of the highlighted rows, first to last: rows are inserted and removed while they are worked on.
std::vector<void *> highlightedHandles(MotifCellList *list)
{
    // A handle still names its node after rows have moved, which a cell number does not. cellOf
    // turns it back into a number just before it is used.
    std::vector<void *> out;
    void *data = nullptr;
    for (int i = list->getFirstHighlight(&data); i >= 0; i = list->getNextHighlight(i, &data)) out.push_back(data);
    return out;
}

// Searches from the top at each call, so the answer fits the rows as they are now. -1 means the
// row is gone, for instance because a highlighted node above it was collapsed earlier in the same
// loop.
int cellOf(MotifCellList *list, void *handle)
{
    for (int i = 0; i < list->getNumberOfCells(); ++i)
        if (list->cellListPP[i]->data == handle) return i;
    return -1;
}

// A press outside the row's symbols: without Shift only the pressed row's highlight changes, the others are
// cleared; with Shift a highlight drag starts that gives every row it passes the pressed row's new highlight.
template <class View> void pressForHighlight(View *view, int cell)
{
    // Must be read before ciClearHighlight, after which the row would read as off. A press on a
    // highlighted row thus leaves nothing highlighted, and a press on a plain row leaves it as the
    // only one.
    const int highlighted = view->getHighlight(cell);
    if (!view->getShiftIsPressed()) {
        view->setDoMotionScroll(0);
        view->ciClearHighlight();
        view->setToHighlight(cell, highlighted ? 0 : 1);
    } else {
        view->setDoMotionScroll(1);
        // ClickCell has reset both drag flags before it comes here, so selectionDrag and
        // highlightDrag are not set together.
        view->highlightDrag = 1;
        view->dragHighlight = highlighted ? 0 : 1;
        view->setToHighlight(cell, view->dragHighlight);
    }
}

} // namespace

// ---- DArrayView

DArrayView::DArrayView(MotifComponent *parent, const char *resourceName, MotifApplication *application)
    : MotifCellList(parent, resourceName, application, 0, 0), tree(nullptr), connected{nullptr, nullptr},
      window(nullptr), modifiedCallback(nullptr), modifiedContext(nullptr)
{
    manage();
}

void DArrayView::ciSetConnectedViews(DArrayView *first, DArrayView *second)
{
    // Either view may be null, and refreshConnected skips it. The pointers are only borrowed and
    // have to stay valid as long as this view reports changes.
    connected[0] = first;
    connected[1] = second;
}

void DArrayView::ciSetModifiedCallback(DArrayViewModifiedCallback fn, void *context)
{
    // A later call replaces the earlier pair, and a null fn turns the reports off. The context is
    // handed back as the first argument of the callback.
    modifiedCallback = fn;
    modifiedContext = context;
}

// The count is ignored: one call adds one row, so several rows take several calls, as in
// ciAddChildren. RemoveRows likewise takes out the single row at position.
void DArrayView::InsertRows(int, int position, void *handle, int, int) { addCellEntry(handle, nullptr, position); }

void DArrayView::RemoveRows(int, int position, int) { removeCellEntry(position); }

void DArrayView::DeleteAllItems() { removeAllCellEntries(); }

void *DArrayView::ciGetHighlightedItem()
{
    void *data = nullptr;
    // With several rows highlighted only the first one is answered.
    return getFirstHighlight(&data) >= 0 ? data : nullptr;
}

void DArrayView::modified(DArrayView_ModifiedItem what)
{
    if (modifiedCallback) modifiedCallback(modifiedContext, what);
}

void DArrayView::refreshConnected()
{
    for (DArrayView *v : connected)
        if (v) v->Refresh();
}

// Tells whether the row really changed. A drag that meets the same row again then costs no redraw,
// and setToHighlight leaves the other view's highlight alone.
bool DArrayView::changeHighlight(int cell, int value)
{
    if (getHighlight(cell) == value) return false;
    setHighlight(cell, static_cast<char>(value));
    refreshCell(cell);
    return true;
}

// Called on every setToHighlight, whether or not the row changed, so the receiver has to cope with
// repeated informs.
void DArrayView::informHighlight()
{
    if (window) window->ciListenToInforms(INFORM_HIGHLIGHT_CHANGED, nullptr);
}

bool DArrayView::pressedIn(int cell, Range *row, int *x, int *y)
{
    getRangeForCellIndex(cell, row);
    // x and y are filled only when the row has a range, so callers must not use them after false.
    return !row->isEmpty() && getClickedPosition(x, y);
}

// ---- DHierArrayView

DHierArrayView::DHierArrayView(MotifComponent *parent, const char *resourceName, MotifApplication *app)
    : DArrayView(parent, resourceName, app), columns(new DcgColumnHeaderList()), fileList(nullptr),
      lastStatusNode(nullptr), application(app), dragSelection(selNone), activeSymbolEnabled(bFalse), selectionDrag(0),
      highlightDrag(0), dragHighlight(0)
{
    // The callbacks cast their context from void straight to DHierArrayView, so exactly that
    // pointer type has to be registered with them.
    setColumnDrawFunction(draw_column_header_cb, this);
    setGetCellWidthFunction(cell_width_cb, this);
    if (cellArea) MotifUiHookSetDescriber(cellArea->getWidget(), describeTreeRows, this);
}

DHierArrayView::~DHierArrayView()
{
    // The describer holds a plain pointer to this view and is withdrawn before anything is
    // destroyed. A later call of the hook would otherwise reach a deleted object.
    if (cellArea) MotifUiHookSetDescriber(cellArea->getWidget(), nullptr, nullptr);
    delete columns;
}

void DHierArrayView::ciPropagateSelectionChangeDown(void *, void *, vrSelState_t)
{
    // The arguments are unused: setSelection has already changed the tree, which both views share,
    // so a redraw of the file list is enough.
    if (fileList) fileList->Refresh();
}

DcgBaseNode *DHierArrayView::ciGetHighlightedData()
{
    void *handle = ciGetHighlightedItem();
    return handle && tree ? tree->cgGetDataItem(handle) : nullptr;
}

void DHierArrayView::ciAddColHeader(DcgColHeadItem *column)
{
    // The column belongs to the list once it is accepted. A rejected one is deleted here, so the
    // caller must not touch the pointer after this call.
    if (columns && columns->cgAddColumn(column) != 0) delete column;
}

void DHierArrayView::ciForceSizeRecalc()
{
    int total = 0;
    columns->cgPrimeIterator();
    // Hidden columns take no width: visible columns of 100 and 50 with a hidden one of 80 between
    // them give a cell width of 150.
    while (DcgColHeadItem *c = columns->cgGetNextColumn())
        if (c->visible == 1) total += static_cast<int>(c->width);
    setCellWidth(total);
}

void DHierArrayView::ciFillListFromTree()
{
    void *root = tree ? tree->cgGetRoot() : nullptr;
    if (!root) return;
    // Nothing is removed first, so the view has to be empty when this is called. The root takes
    // position 0 and its children start at 1.
    InsertRows(1, 0, root, 0, 0);
    if (tree->cgIsExpanded(root)) {
        int row = 1;
        ciAddChildren(root, &row);
    }
}

// Walks depth first, with *row as the position of the next insertion, shared by all levels. For a
// node in cell 4 with an expanded child a, which holds x, and a second child b, *row starts at 5;
// a, x and b go to 5, 6 and 7, and *row ends at 8.
void DHierArrayView::ciAddChildren(void *handle, int *row)
{
    for (void *c = sortedChain(tree, tree->cgGetChild(handle), {0, sortName}); c; c = tree->cgGetSibling(c)) {
        // An invisible node is left out together with everything below it.
        if (!tree->cgIsNodeVisible(c)) continue;
        InsertRows(1, (*row)++, c, 0, 0);
        if (tree->cgIsExpanded(c)) ciAddChildren(c, row);
    }
    // With a file list attached the files are shown there. Without one they follow as rows after
    // the child nodes.
    if (fileList) return;
    for (void *p = tree->cgGetPet(handle); p; p = tree->cgGetSibling(p))
        if (tree->cgIsNodeVisible(p)) InsertRows(1, (*row)++, p, 0, 0);
}

// Unlike in ciAddChildren, *row never moves: each removal brings the next row up to the same
// position. The walk must meet the same nodes as when the rows were added, so visibility and
// expanded flags may not change in between.
void DHierArrayView::ciRemoveChildren(void *handle, int *row)
{
    for (void *c = tree->cgGetChild(handle); c; c = tree->cgGetSibling(c)) {
        if (!tree->cgIsNodeVisible(c)) continue;
        RemoveRows(1, *row, 0);
        if (tree->cgIsExpanded(c)) ciRemoveChildren(c, row);
    }
    if (fileList) return;
    for (void *p = tree->cgGetPet(handle); p; p = tree->cgGetSibling(p))
        if (tree->cgIsNodeVisible(p)) RemoveRows(1, *row, 0);
}

void DHierArrayView::ciExpandNode(int cell, void *handle, void *)
{
    busy(bTrue);
    // Loading comes before the rows are added, since ciAddChildren walks whatever chain the tree
    // holds at that moment.
    tree->cgLoadNode(handle, bTrue, bFalse);
    tree->cgSetExpand(handle, bTrue);
    int row = cell + 1;
    ciAddChildren(handle, &row);
    busy(bFalse);
}

void DHierArrayView::ciCollapseNode(int cell, void *handle, void *)
{
    // The rows below are counted while the node still reads as expanded.
    int row = cell + 1;
    ciRemoveChildren(handle, &row);
    tree->cgSetExpand(handle, bFalse);
}

void DHierArrayView::ciHandleExpandCollapseEvent(int cell, void *handle, void *key)
{
    // Without the mutex the click is dropped. From here on there is no early return, and one added
    // later would have to release the mutex.
    if (tree->cgObtainMutex() != bTrue) return;
    if (!tree->cgIsExpanded(handle)) ciExpandNode(cell, handle, key);
    else ciCollapseNode(cell, handle, key);
    // Null keeps the node the status bar showed last, so expanding a node does not change which
    // node is reported.
    ciUpdateStatusBar(nullptr);
    Refresh();
    tree->cgReleaseMutex();
}

void DHierArrayView::ciExpandNodeRecursiv(int *row, void *handle, void *key)
{
    // Ends the recursion at nodes that cannot be expanded. All others are loaded on demand, so one
    // call can load the whole tree below handle.
    if (!tree->cgIsCollapsable(handle)) return;
    if (!tree->cgIsNodeLoaded(handle)) tree->cgLoadNode(handle, bTrue, bFalse);
    if (!tree->cgIsExpanded(handle)) tree->cgSetExpand(handle, bTrue);
    for (void *c = sortedChain(tree, tree->cgGetChild(handle), {0, sortName}); c; c = tree->cgGetSibling(c)) {
        if (!tree->cgIsNodeVisible(c)) continue;
        // The position is advanced before the recursion, so the descendants of c land directly
        // below it and its next sibling follows after them.
        InsertRows(1, (*row)++, c, 0, 0);
        ciExpandNodeRecursiv(row, c, key);
    }
}

void DHierArrayView::ciDoExpandHighlighted(vrBool_t all)
{
    if (!tree || tree->cgObtainMutex() != bTrue) return;
    busy(bTrue);
    bool changed = false;
    // Cells are looked up anew for each handle because the loop moves rows. If cells 2 and 5 are
    // highlighted and expanding the first adds four rows, the second node is found in cell 9.
    for (void *handle : highlightedHandles(this)) {
        const int cell = cellOf(this, handle);
        if (cell < 0) continue;
        if (all != bTrue) {
            // Expanding a node that already is expanded would insert its child rows a second time.
            if (tree->cgIsExpanded(handle) || !tree->cgIsCollapsable(handle)) continue;
            ciExpandNode(cell, handle, handle);
            changed = true;
            continue;
        }
        // The recursive walk inserts every descendant from scratch, so rows already shown below
        // the node have to go first or they would appear twice. The expanded flags are still
        // needed for that and are reset only afterwards.
        if (tree->cgIsExpanded(handle)) ciCollapseNode(cell, handle, handle);
        tree->cgSetCollapseRecursiv(handle);
        startAdding();
        int row = cell + 1;
        ciExpandNodeRecursiv(&row, handle, handle);
        endAdding();
        if (window) DcgStatusBar::cgCustomMessage(window, msgTypeLoadEnd, nullptr);
        changed = true;
    }
    if (changed) Refresh();
    ciUpdateStatusBar(nullptr);
    busy(bFalse);
    tree->cgReleaseMutex();
}

void DHierArrayView::ciDoCollapseHighlighted(vrBool_t all)
{
    if (!tree || tree->cgObtainMutex() != bTrue) return;
    busy(bTrue);
    bool changed = false;
    for (void *handle : highlightedHandles(this)) {
        const int cell = cellOf(this, handle);
        if (cell < 0) continue;
        if (tree->cgIsExpanded(handle)) {
            ciCollapseNode(cell, handle, handle);
            changed = true;
        }
        // Done after the rows are gone, because ciRemoveChildren reads the expanded flags of the
        // descendants to find the rows to take out. A node that was not expanded itself still has
        // its subtree treated.
        if (all == bTrue) tree->cgSetCollapseRecursiv(handle);
    }
    if (changed) Refresh();
    busy(bFalse);
    tree->cgReleaseMutex();
}

void DHierArrayView::ClickCell(void *handle, int cell, int clickCode)
{
    if (!tree || !handle) return;
    // Drag and release carry on what the press began. After a press on the tree symbol or the
    // folder symbol, or one that merely set a highlight, both flags are 0 and the movement is
    // ignored.
    if (clickCode == kCellDrag || clickCode == kCellRelease) {
        if (selectionDrag) ciDoSpecialSelectionEvent(handle, handle);
        else if (highlightDrag) ciDoSpecialHighlightEvent(cell);
        return;
    }
    selectionDrag = highlightDrag = 0;
    Range row, symbol;
    int x = 0, y = 0;
    DListDrawingEngineBase *engine = engineOf(tree, handle);
    bool consumed = false;
    // The symbols are tested in the order tree, folder, selection, and the first hit takes the
    // press. symbol is reused, so each coordinate test depends on the rectangle call just before
    // it.
    if (engine && pressedIn(cell, &row, &x, &y)) {
        const int level = tree->cgGetNestingLevel(handle);
        if (engine->ciGetTreeSymRect(handle, &row, &symbol, drawingContext, level) && symbol.hasCoordinates(x, y)) {
            // Set even if the node cannot be expanded, so that a press on its tree symbol does not
            // fall through to highlighting the row.
            consumed = true;
            setDoMotionScroll(0);
            if (tree->cgIsCollapsable(handle)) ciHandleExpandCollapseEvent(cell, handle, handle);
        } else if (engine->ciGetFolderSymRect(handle, &row, &symbol, drawingContext, level) &&
                   symbol.hasCoordinates(x, y)) {
            consumed = true;
            setDoMotionScroll(0);
            ciShowContents(handle, handle);
        } else if (engine->ciGetSelSymRect(handle, &row, &symbol) && symbol.hasCoordinates(x, y)) {
            consumed = true;
            selectionDrag = 1;
            setDoMotionScroll(1);
            ciHandleSelectionEvent(handle, handle);
        }
    }
    if (!consumed) pressForHighlight(this, cell);
}

void DHierArrayView::setToHighlight(int cell, int value)
{
    // Highlighting moves between the tree and the file list: a change here clears the other view,
    // and DListArrayView does the same in return. ciClearHighlight does not go through
    // setToHighlight, so the two do not call each other without end.
    if (changeHighlight(cell, value) && fileList) fileList->ciClearHighlight();
    informHighlight();
}

void DHierArrayView::ciDoSpecialHighlightEvent(int cell) { setToHighlight(cell, dragHighlight); }

void DHierArrayView::ciShowContents(void *handle, void *key)
{
    ciGetFilesForNode(handle, key);
    Refresh();
    ciUpdateStatusBar(handle);
}

int DHierArrayView::ciGetFilesForNode(void *handle, void *key)
{
    if (!fileList) return 0;
    if (!tree->cgIsNodeLoaded(handle)) {
        // A failed load returns its code and leaves the file list with the directory it showed
        // before.
        if (int rc = tree->cgLoadNode(handle, bTrue, bFalse)) return rc;
    }
    // The same key means the directory is already listed. Its rows, and with them any highlight,
    // are then left as they are.
    if (fileList->ciGetCachedTreeHandle() != key) {
        fileList->ciRemoveAllItems();
        fileList->ciAddItemsFromDir(handle, key);
    }
    return 0;
}

// Leaves the redraw of this view to the callers, which do it once after all their changes.
void DHierArrayView::setSelection(void *handle, vrSelState_t state)
{
    tree->cgSetSelectionState(handle, state, bTrue);
    if (fileList) {
        ciPropagateSelectionChangeDown(handle, handle, state);
        ciPropagateSelectionChangeUp(handle);
    }
}

void DHierArrayView::ciHandleSelectionEvent(void *handle, void *)
{
    // Any state other than selWhole becomes selWhole, so only a wholly selected node is deselected
    // by a press. The result is kept in dragSelection, and a following drag gives it to the rows
    // it passes instead of toggling each of them.
    const vrSelState_t state = tree->cgGetSelectionState(handle) == selWhole ? selNone : selWhole;
    dragSelection = state;
    setSelection(handle, state);
    Refresh();
    refreshConnected();
    modified(state == selNone ? DARRAYVIEW_DESELECTED : DARRAYVIEW_SELECTED);
}

void DHierArrayView::ciDoSpecialSelectionEvent(void *handle, void *)
{
    // A drag can report the same row many times. Rows that already have the state are passed over
    // without redraws or a callback.
    if (tree->cgGetSelectionState(handle) == dragSelection) return;
    tree->cgSetSelectionState(handle, dragSelection, bTrue);
    Refresh();
    if (fileList) fileList->Refresh();
    modified(dragSelection == selNone ? DARRAYVIEW_DESELECTED : DARRAYVIEW_SELECTED);
    refreshConnected();
}

void DHierArrayView::selectHighlighted(vrSelState_t state)
{
    busy(bTrue);
    bool any = false;
    for (void *handle : highlightedHandles(this)) {
        setSelection(handle, state);
        any = true;
    }
    // The views are redrawn and the callback runs once for the whole batch, and not at all when no
    // row was highlighted.
    if (any) {
        Refresh();
        refreshConnected();
        modified(state == selNone ? DARRAYVIEW_DESELECTED : DARRAYVIEW_SELECTED);
    }
    busy(bFalse);
}

void DHierArrayView::ciDoSelectFile() { selectHighlighted(selWhole); }

void DHierArrayView::ciDoDeselectFile() { selectHighlighted(selNone); }

void DHierArrayView::ciClearHighlight()
{
    if (clearAllHighlight()) Refresh();
}

void DHierArrayView::ciRemoveAllItems() { DeleteAllItems(); }

void DHierArrayView::ciUpdateStatusBar(void *handle)
{
    // A null handle means "the same node as last time", which is how the expand and collapse
    // actions call this.
    if (handle) lastStatusNode = handle;
    if (!window) return;
    // cgMessageAfterOpen is given a file system tree. The cast yields null for another kind of
    // tree and for a null one, and both get the plain load end message.
    auto *fsTree = dynamic_cast<DcgFileSystemTree *>(tree);
    if (!lastStatusNode || !fsTree) {
        DcgStatusBar::cgCustomMessage(window, msgTypeLoadEnd, nullptr);
        return;
    }
    char *text = DcgStatusBar::cgMessageAfterOpen(window, fsTree, lastStatusNode);
    window->ciListenToInforms(3603, text);
}

void DHierArrayView::fillOptions(void *handle, int cell, DDrawOptions *o)
{
    o->highlighted = getHighlight(cell) ? 1 : 0;
    for (void *c = tree->cgGetChild(handle); c; c = tree->cgGetSibling(c))
        if (tree->cgIsNodeVisible(c)) {
            o->hasVisibleChild = 1;
            break;
        }
    o->loaded = tree->cgIsNodeLoaded(handle) ? 1 : 0;
    const int level = tree->cgGetNestingLevel(handle);
    // A vertical line passes at level k when the node (at its own level) or its ancestor at level k has a
    // later visible sibling.
    void *at = handle;
    // For a node at level 3 the node itself decides line level 2, its parent line level 1 and its
    // grandparent line level 0. The walk stops there, so the node at level 0 draws no line.
    for (int k = level; k >= 1 && at; --k, at = tree->cgGetParent(at)) {
        for (void *s = tree->cgGetSibling(at); s; s = tree->cgGetSibling(s))
            if (tree->cgIsNodeVisible(s)) {
                o->setLineLevel(static_cast<unsigned>(k - 1), true);
                break;
            }
    }
    // Must be set before the switch below, which uses it to choose the symbol of a directory.
    o->shownInFileList = fileList && fileList->ciGetCachedTreeIndex() == handle ? 1 : 0;
    o->nestingLevel = level;
    o->collapsable = tree->cgIsCollapsable(handle) ? 1 : 0;
    o->expanded = tree->cgIsExpanded(handle) ? 1 : 0;
    o->activeSymbolEnabled = activeSymbolEnabled == bTrue ? 1 : 0;
    o->operationType = tree->cgGetOperationType();
    switch (tree->cgGetNodeType(handle)) {
    case nodeVolume: {
        // A volume takes the same symbol kind as a network group when it lies directly below one.
        void *parent = tree->cgGetParent(handle);
        o->folderSymbolKind = parent && tree->cgGetNodeType(parent) == nodeNetworkGroup ? 2 : 1;
        break;
    }
    case nodeDirectory: o->folderSymbolKind = o->shownInFileList ? 5 : 4; break;
    case nodeNetworkGroup: o->folderSymbolKind = 2; break;
    case nodeMachine: o->folderSymbolKind = 0; break;
    case nodeDescription: o->folderSymbolKind = 3; break;
    default: o->folderSymbolKind = 1; break;
    }
}

void DHierArrayView::DrawCell(void *handle, Range *rectangle, int cell)
{
    DListDrawingEngineBase *engine = engineOf(tree, handle);
    // The engine is null for a null tree or handle too, so fillOptions may use both unchecked.
    if (!engine || !rectangle) return;
    DDrawOptions options;
    fillOptions(handle, cell, &options);
    engine->ciDrawCellContents(tree->cgGetDataItem(handle), *rectangle, &options, drawingContext, columns);
}

void DHierArrayView::DrawColumnHeader(Range *rectangle)
{
    if (drawingContext && drawingContext->gc && rectangle)
        ciDrawColumnHeaderContents(nullptr, *rectangle, 0, drawingContext, columns);
}

int DHierArrayView::getCellWidth(void *handle)
{
    DListDrawingEngineBase *engine = engineOf(tree, handle);
    if (!engine) return -1;
    DDrawOptions options;
    options.nestingLevel = tree->cgGetNestingLevel(handle);
    Range row;
    // A square of the cell height stands in for the row, as its real width is just what is being
    // asked for. The nesting level is passed because it is the one option set for this
    // measurement.
    row.setXYWH(0, 0, cellHeight, cellHeight);
    return engine->ciGetCellWidth(tree->cgGetDataItem(handle), row, &options, drawingContext);
}

// The static callbacks from here on only turn the context pointer back into the view and forward
// the call. The context must have been registered as a DHierArrayView pointer.
void DHierArrayView::draw_cell_cb(void *view, void *handle, Range *rectangle, int cell)
{
    static_cast<DHierArrayView *>(view)->DrawCell(handle, rectangle, cell);
}
void DHierArrayView::click_cell_cb(void *view, void *handle, int cell, int clickCode)
{
    static_cast<DHierArrayView *>(view)->ClickCell(handle, cell, clickCode);
}
void DHierArrayView::draw_column_header_cb(void *view, void *, Range *rectangle, int)
{
    static_cast<DHierArrayView *>(view)->DrawColumnHeader(rectangle);
}
int DHierArrayView::cell_width_cb(void *view, void *handle)
{
    return static_cast<DHierArrayView *>(view)->getCellWidth(handle);
}

// ---- DSortNodeClass

DSortNodeClass::DSortNodeClass() : SortBaseClass(kSorterCapacity) {}

int16_t DSortNodeClass::CompareElements(DcgBaseNode *a, DcgBaseNode *b)
{
    // Without a mode the order is by name, ascending.
    const uint32_t key = mode ? mode->key : sortName;
    int result = 0;
    // The casts to DcgObjectNode are made only when both nodes are files. Every other pair is
    // compared by name, whatever the key.
    if (a->type == nodeFile && b->type == nodeFile) {
        const Attrib *x = static_cast<DcgObjectNode *>(a)->attrib, *y = static_cast<DcgObjectNode *>(b)->attrib;
        const ServerAttrib *sx = static_cast<DcgObjectNode *>(a)->serverAttrib;
        const ServerAttrib *sy = static_cast<DcgObjectNode *>(b)->serverAttrib;
        auto size = [](const Attrib *t) {
            // The halves are widened before the shift: hi 1 and lo 5 give 4294967301. A file
            // without attributes counts as size 0.
            return t ? (static_cast<uint64_t>(t->size.hi) << 32) | t->size.lo : uint64_t{0};
        };
        switch (key) {
        case sortName:
        case sortPath: result = compareNames(a, b); break;
        case sortSize: result = compareNumbers(size(x), size(y)); break;
        // If either side lacks its attributes the pair counts as equal, and the name decides
        // below. The same holds for the other keys that need both records.
        case sortCreated: result = x && y ? compareSigned(x->plat.ctime, y->plat.ctime) : 0; break;
        case sortModified: result = x && y ? compareSigned(x->plat.mtime, y->plat.mtime) : 0; break;
        case sortAccessed: result = x && y ? compareSigned(x->plat.atime, y->plat.atime) : 0; break;
        case sortUser: result = x && y ? compareNumbers(x->plat.uid, y->plat.uid) : 0; break;
        case sortGroup: result = x && y ? compareNumbers(x->plat.gid, y->plat.gid) : 0; break;
        case sortBackupDate: result = sx && sy ? clamp16(dateCmp(&sx->date1, &sy->date1)) : 0; break;
        default: result = b < a ? 1 : 0; break;
        }
        // Two files of equal size are ordered by name. This happens before the direction is
        // applied, so in descending order the names of equal entries run backwards as well.
        if (result == 0 && key != sortName && key < 9) result = compareNames(a, b);
    } else {
        result = compareNames(a, b);
    }
    if (mode && mode->direction == 1) result = -result;
    return clamp16(result);
}

void DSortNodeClass::pathOf(DcgBaseTree *tree, void *handle, char *out, size_t size)
{
    std::string path;
    // Starts at the parent, so the entry's own name is not part of the path. Walking upwards, each
    // name is put in front: "/b" and then its parent "/a" give "/a/b". No separator is added, so
    // it has to come from the names, and a name that is just "/" is left out to avoid doubling it.
    for (void *p = tree->cgGetParent(handle); p; p = tree->cgGetParent(p)) {
        const unsigned char type = tree->cgGetNodeType(p);
        const char *name = tree->cgGetNodeName(p);
        if ((type == nodeVolume || type == nodeDirectory || type == nodeFile) && name && strcmp(name, "/") != 0)
            path = name + path;
    }
    utCopyText(std::span<char>(out, size), path.c_str());
}

int16_t DSortNodeClass::CompareElements(void *a, void *b, DcgBaseTree *t)
{
    // The path is built from the ancestors, which can be reached only from a handle. This key is
    // therefore settled here, while the comparison of two nodes treats sortPath as the name.
    if (mode && mode->key == sortPath) {
        char x[kPathSize], y[kPathSize];
        pathOf(t, a, x, sizeof x);
        pathOf(t, b, y, sizeof y);
        int result = nls.StrCmp ? nls.StrCmp(x, y) : strcmp(x, y);
        if (mode->direction == 1) result = -result;
        return clamp16(result);
    }
    return CompareElements(t->cgGetDataItem(a), t->cgGetDataItem(b));
}

// ---- DListArrayView

const char *DListArrayView::sortKeyText(uint32_t key) { return key < 8 ? kSortTexts[key] : nullptr; }

uint32_t DListArrayView::sortKeyOf(const char *text)
{
    if (!text) return sortName;
    // Tested apart because kSortTexts has no entry for it. A null or unknown text gives sortName,
    // so a setting that cannot be read still leads to a usable order.
    if (strcmp(text, "SortPath") == 0) return sortPath;
    for (uint32_t k = 0; k < 8; ++k)
        if (kSortTexts[k] && strcmp(text, kSortTexts[k]) == 0) return k;
    return sortName;
}

DListArrayView::DListArrayView(MotifComponent *parent, const char *resourceName, MotifApplication *app)
    : DArrayView(parent, resourceName, app), treeView(nullptr), columns(new DcgColumnHeaderList()), sortMode{0, 0},
      cachedTreeHandle(nullptr), cachedTreeIndex(nullptr), application(app), dragSelection(selNone),
      activeSymbolEnabled(bFalse), viewName{}, selectionDrag(0), highlightDrag(0), dragHighlight(0)
{
    // The view's name is the first part of the key under which its sort field is stored. Views
    // with different resource names thus remember their order separately.
    utCopyText(viewName, resourceName);
    if (columns) columns->setSortedMode(bTrue);
    setColumnDrawFunction(draw_column_header_cb, this);
    setColumnClickFunction(click_column_cb, this);
    auto *store = app ? static_cast<DcgBaseDataServer *>(app->getBaseDataServer()) : nullptr;
    char text[DCG_VALUE_BUFFER] = "";
    const std::string key = std::string(viewName) + ".ListArrayView.SortField";
    // Only the sort key is restored. The direction is not stored and begins at 0 in each new view.
    if (store && store->getString(key.c_str(), text) == 1) sortMode.key = sortKeyOf(text);
    setColumnSortMode();
}

DListArrayView::~DListArrayView()
{
    delete columns;
    // application may be null, but if set it must still exist when the view is destroyed, because
    // the data server is fetched from it here.
    auto *store = application ? static_cast<DcgBaseDataServer *>(application->getBaseDataServer()) : nullptr;
    // A key without a text writes nothing, and the stored value stays as it was.
    if (store && sortKeyText(sortMode.key))
        store->setString((std::string(viewName) + ".ListArrayView.SortField").c_str(), sortKeyText(sortMode.key));
}

void DListArrayView::ciAddColHeader(DcgColHeadItem *column)
{
    if (columns && columns->cgAddColumn(column) != 0) delete column;
}

void DListArrayView::ciSortItems(DSortNodeSortingItem key)
{
    // The direction stays as it was. ReloadFiles then marks the column and refills the rows.
    sortMode.key = key;
    ReloadFiles();
}

void DListArrayView::fillRows(void *directory)
{
    startAdding();
    DeleteAllItems();
    // The order is made only here, from the current sortMode, so a changed key or direction shows
    // after the next refill. Appending at the current number of cells keeps the order of the
    // sorted chain.
    for (void *p = sortedChain(tree, tree->cgGetPet(directory), sortMode); p; p = tree->cgGetSibling(p))
        if (tree->cgIsNodeVisible(p)) addCellEntry(p, nullptr, getNumberOfCells());
    endAdding();
}

void DListArrayView::ciAddItemsFromDir(void *directory, void *key)
{
    if (!tree || !directory) return;
    fillRows(directory);
    // The two pointers have different uses: ciGetFilesForNode compares cachedTreeHandle to see
    // whether a refill is needed, and ReloadFiles fills the list again from cachedTreeIndex.
    cachedTreeHandle = key;
    cachedTreeIndex = directory;
    Refresh();
    modified(DARRAYVIEW_RELOADED);
}

void DListArrayView::ciRemoveAllItems()
{
    DeleteAllItems();
    // If these were kept, ciGetFilesForNode would take the emptied list as still showing the
    // directory and would not fill it again.
    cachedTreeHandle = cachedTreeIndex = nullptr;
}

void DListArrayView::ciForceSizeRecalc()
{
    int total = 0;
    columns->cgPrimeIterator();
    while (DcgColHeadItem *c = columns->cgGetNextColumn())
        if (c->visible == 1) total += static_cast<int>(c->width);
    setCellWidth(total);
    setColumnSortMode();
}

void DListArrayView::ciClearHighlight()
{
    if (clearAllHighlight()) Refresh();
}

DcgBaseNode *DListArrayView::ciGetHighlightedData()
{
    void *handle = ciGetHighlightedItem();
    return handle && tree ? tree->cgGetDataItem(handle) : nullptr;
}

// Redraws just this one row. The tree and the connected views are left to the callers.
void DListArrayView::applySelection(void *handle, int cell, vrSelState_t state)
{
    tree->cgSetSelectionState(handle, state, bTrue);
    refreshCell(cell);
}

void DListArrayView::selectHighlighted(vrSelState_t state)
{
    busy(bTrue);
    bool any = false;
    void *data = nullptr;
    // The rows can be worked on while they are walked, because a selection change neither inserts
    // nor removes any. The tree view collects its handles first instead.
    for (int i = getFirstHighlight(&data); i >= 0; i = getNextHighlight(i, &data)) {
        applySelection(data, i, state);
        any = true;
    }
    if (any) {
        if (treeView) treeView->Refresh();
        refreshConnected();
        modified(state == selNone ? DARRAYVIEW_DESELECTED : DARRAYVIEW_SELECTED);
    }
    busy(bFalse);
}

void DListArrayView::ciDoSelectFile() { selectHighlighted(selWhole); }

void DListArrayView::ciDoDeselectFile() { selectHighlighted(selNone); }

void DListArrayView::ReloadFiles()
{
    setColumnSortMode();
    RefreshColumn();
    // The header has been updated by now, so a new sort column is marked even while no directory
    // is listed.
    if (!cachedTreeIndex || !tree) return;
    fillRows(cachedTreeIndex);
    Refresh();
}

void DListArrayView::Reset()
{
    ReloadFiles();
    Refresh();
    if (treeView) treeView->Refresh();
    modified(DARRAYVIEW_RELOADED);
}

void DListArrayView::setColumnSortMode()
{
    const int type = columnOfKey(sortMode.key);
    // A key without a column gives -1 and leaves the mark where it was.
    if (columns && type >= 0) columns->setSortedItem(type);
}

void DListArrayView::DrawCell(void *handle, Range *rectangle, int cell)
{
    DListDrawingEngineBase *engine = engineOf(tree, handle);
    if (!engine || !rectangle) return;
    DDrawOptions o;
    o.highlighted = getHighlight(cell) ? 1 : 0;
    o.flatList = 1;
    o.nestingLevel = tree->cgGetNestingLevel(handle);
    o.collapsable = tree->cgIsCollapsable(handle) ? 1 : 0;
    o.expanded = tree->cgIsExpanded(handle) ? 1 : 0;
    o.activeSymbolEnabled = activeSymbolEnabled == bTrue ? 1 : 0;
    o.operationType = tree->cgGetOperationType();
    DcgBaseNode *node = tree->cgGetDataItem(handle);
    // Only file nodes carry attributes, so the type is checked before the cast. Without attributes
    // the row is never drawn as excluded.
    const Attrib *attrib = node && node->type == nodeFile ? static_cast<DcgObjectNode *>(node)->attrib : nullptr;
    o.excluded = attrib && pbIsConsideredExcluded(attrib, static_cast<uint32_t>(o.operationType)) == 1 ? 1 : 0;
    engine->ciDrawCellContents(node, *rectangle, &o, drawingContext, columns);
}

void DListArrayView::DrawPathCell(void *handle, Range *rectangle, int cell)
{
    // The engine is asked for by the file type and not through the node, so each row of this kind
    // is drawn by the file engine whatever its node type.
    DListDrawingEngineBase *engine = tree ? ciListEngine(tree->cgGetDrawingEngineForType(nodeFile)) : nullptr;
    if (!engine || !rectangle) return;
    DDrawOptions o;
    o.highlighted = getHighlight(cell) ? 1 : 0;
    o.flatList = 1;
    o.activeSymbolEnabled = activeSymbolEnabled == bTrue ? 1 : 0;
    o.operationType = tree->cgGetOperationType();
    char path[kPathSize];
    DSortNodeClass::pathOf(tree, handle, path, sizeof path);
    // Path display is a state of the engine, which other rows use as well, so it has to be
    // switched off again after drawing. path is a local buffer and ends with this call, another
    // reason for the reset.
    engine->ciDisplayPath(bTrue, path);
    engine->ciDrawCellContents(tree->cgGetDataItem(handle), *rectangle, &o, drawingContext, columns);
    engine->ciDisplayPath(bFalse, nullptr);
}

void DListArrayView::DrawColumnHeader(Range *rectangle)
{
    if (drawingContext && drawingContext->gc && rectangle)
        ciDrawColumnHeaderContents(nullptr, *rectangle, 0, drawingContext, columns);
}

void DListArrayView::ClickColumn(void *, int, int)
{
    int x = 0, y = 0;
    if (!columns || !getColumnClickedPosition(&x, &y)) return;
    // Kept so that a click on a column that cannot sort leaves no trace.
    const uint32_t oldKey = sortMode.key, oldDirection = sortMode.direction;
    int offset = 0;
    columns->cgPrimeIterator();
    DcgColHeadItem *hit = nullptr;
    while (DcgColHeadItem *c = columns->cgGetNextColumn()) {
        if (c->visible != 1) continue;
        // offset is the left edge of the column under test and grows by visible columns only. With
        // widths 100 and 50, x 120 misses 0 to 99 and hits the second column, 100 to 149.
        if (x >= offset && x < offset + static_cast<int>(c->width)) {
            hit = c;
            break;
        }
        offset += static_cast<int>(c->width);
    }
    if (hit) {
        const vrSortType_t oldType = hit->sortType;
        // The upper half of the header asks for descending order, the lower half for ascending: at
        // a height of 20, y 9 is descending and y 10 ascending.
        hit->sortType = y < getColumnHeight() / 2 ? sortTypeDescending : sortTypeAscending;
        sortMode.direction = hit->sortType == sortTypeDescending ? 1 : 0;
        const int key = keyOfColumn(hit->itemType);
        if (key < 0) {
            // The column's own sort type was changed above as well, so all three values are put
            // back before leaving without a reload.
            sortMode.key = oldKey;
            sortMode.direction = oldDirection;
            hit->sortType = oldType;
            return;
        }
        sortMode.key = static_cast<uint32_t>(key);
        // A click on the column already sorted by reverses its order, whichever half was hit. This
        // overrides the direction chosen above, which stands only for a newly chosen column.
        if (sortMode.key == oldKey) {
            hit->sortType = oldType == sortTypeDescending ? sortTypeAscending : sortTypeDescending;
            sortMode.direction = hit->sortType == sortTypeDescending ? 1 : 0;
        }
    }
    ReloadFiles();
    modified(DARRAYVIEW_SORTED);
}

void DListArrayView::ClickCell(void *handle, int cell, int clickCode)
{
    if (!tree || !handle) return;
    if (clickCode == kCellDrag || clickCode == kCellRelease) {
        if (selectionDrag) ciDoSpecialSelectionEvent(nullptr, handle, cell);
        else if (highlightDrag) ciDoSpecialHighlightEvent(cell);
        return;
    }
    selectionDrag = highlightDrag = 0;
    Range row, symbol;
    int x = 0, y = 0;
    DListDrawingEngineBase *engine = engineOf(tree, handle);
    // The conditions have to stay in this order: pressedIn fills row, x and y, ciGetSelSymRect
    // uses row to fill symbol, and only then can the position be compared.
    if (engine && pressedIn(cell, &row, &x, &y) && engine->ciGetSelSymRect(handle, &row, &symbol) &&
        symbol.hasCoordinates(x, y)) {
        selectionDrag = 1;
        setDoMotionScroll(1);
        ciHandleSelectionEvent(nullptr, handle, cell);
        return;
    }
    pressForHighlight(this, cell);
}

void DListArrayView::setToHighlight(int cell, int value)
{
    // The counterpart of DHierArrayView::setToHighlight: a changed highlight here clears the one
    // in the tree.
    if (changeHighlight(cell, value) && treeView) treeView->ciClearHighlight();
    informHighlight();
}

void DListArrayView::ciDoSpecialHighlightEvent(int cell) { setToHighlight(cell, dragHighlight); }

void DListArrayView::ciHandleSelectionEvent(void *, void *handle, int cell)
{
    const vrSelState_t state = tree->cgGetSelectionState(handle) == selWhole ? selNone : selWhole;
    // Remembered for the drag that may follow, in which ciDoSpecialSelectionEvent gives this state
    // to each row it reaches.
    dragSelection = state;
    applySelection(handle, cell, state);
    // The tree is redrawn too, since it shows the same nodes' selection states.
    if (treeView) treeView->Refresh();
    refreshConnected();
    modified(state == selNone ? DARRAYVIEW_DESELECTED : DARRAYVIEW_SELECTED);
}

void DListArrayView::ciDoSpecialSelectionEvent(void *, void *handle, int cell)
{
    // Rows that already have the drag's state are skipped, so resting on one row causes no
    // repeated callbacks.
    if (tree->cgGetSelectionState(handle) == dragSelection) return;
    applySelection(handle, cell, dragSelection);
    if (treeView) treeView->Refresh();
    refreshConnected();
    modified(dragSelection == selNone ? DARRAYVIEW_DESELECTED : DARRAYVIEW_SELECTED);
}

// These callbacks expect a context registered as a DListArrayView pointer; a DHierArrayView would
// be cast wrongly without notice.
void DListArrayView::draw_cell_cb(void *view, void *handle, Range *rectangle, int cell)
{
    static_cast<DListArrayView *>(view)->DrawCell(handle, rectangle, cell);
}
// Takes the same arguments as draw_cell_cb, so either can serve as the cell drawing function. This
// one is for lists whose rows show the path.
void DListArrayView::draw_path_cell_cb(void *view, void *handle, Range *rectangle, int cell)
{
    static_cast<DListArrayView *>(view)->DrawPathCell(handle, rectangle, cell);
}
void DListArrayView::draw_column_header_cb(void *view, void *, Range *rectangle, int)
{
    static_cast<DListArrayView *>(view)->DrawColumnHeader(rectangle);
}
void DListArrayView::click_cell_cb(void *view, void *handle, int cell, int clickCode)
{
    static_cast<DListArrayView *>(view)->ClickCell(handle, cell, clickCode);
}
void DListArrayView::click_column_cb(void *view, void *handle, int cell, int clickCode)
{
    static_cast<DListArrayView *>(view)->ClickColumn(handle, cell, clickCode);
}
