// The two panes of a selection window over one tree model: DHierArrayView, the directory tree (the expanded
// part of the tree as rows, expand and collapse, selection by the selection square and highlight by the
// name), and DListArrayView, the files of one directory in columns, sorted by the column whose header the
// user clicks. Both keep only node handles, one per row, and read what they draw from the tree and its row
// drawing engines; selection lives in the tree, highlight in the view. DSortNodeClass is the order of both.
#pragma once
#include "client/comgui/dcgcolumn.h"
#include "client/comgui/dcgsort.h"
#include "client/comgui/dcgtree.h"
#include "client/unx/motif/cellist.h"

class DBaseWindow;
class DListArrayView;
struct DDrawOptions;

// What a view tells its window's modified callback.
enum DArrayView_ModifiedItem : int {
    DARRAYVIEW_SORTED = 0,
    DARRAYVIEW_SELECTED = 1,
    DARRAYVIEW_DESELECTED = 2,
    DARRAYVIEW_RELOADED = 5,
};

// Sort keys of the file lists.
enum DSortNodeSortingItem : uint32_t {
    sortName = 0,
    sortSize = 1,
    sortCreated = 2,
    sortModified = 3,
    sortAccessed = 4,
    sortUser = 5,
    sortGroup = 6,
    sortBackupDate = 7,
    sortPath = 8,
};

// Inform to the owning window: the highlight changed (datum null).
enum : unsigned short { INFORM_HIGHLIGHT_CHANGED = 3700 };

typedef void (*DArrayViewModifiedCallback)(void *context, DArrayView_ModifiedItem what);

class DArrayView : public MotifCellList {
public:
    DcgBaseTree *tree;
    DArrayView *connected[2];
    DBaseWindow *window;
    DArrayViewModifiedCallback modifiedCallback;
    void *modifiedContext;

    DArrayView(MotifComponent *parent, const char *resourceName, MotifApplication *application);

    virtual void ciInstallDataStorage(DcgBaseTree *storage) { tree = storage; }
    virtual void ciSetConnectedViews(DArrayView *first, DArrayView *second);
    virtual void ciInitialize(DBaseWindow *owner) { window = owner; }
    virtual void ciSetModifiedCallback(DArrayViewModifiedCallback fn, void *context);

    void InsertRows(int count, int position, void *handle, int, int);
    void RemoveRows(int count, int position, int);
    void DeleteAllItems();
    void *ciGetHighlightedItem();

protected:
    void modified(DArrayView_ModifiedItem what);
    void refreshConnected();
    // Sets the row's highlight and redraws it -> true when it changed.
    bool changeHighlight(int cell, int value);
    void informHighlight();
    // The pressed point in the row's rectangle -> the row's rectangle in content coordinates, false without one.
    bool pressedIn(int cell, Range *row, int *x, int *y);
};

class DHierArrayView : public DArrayView {
public:
    DcgColumnHeaderList *columns;
    DListArrayView *fileList;
    void *lastStatusNode;
    MotifApplication *application;
    vrSelState_t dragSelection;
    vrBool_t activeSymbolEnabled;
    int selectionDrag;
    int highlightDrag;
    int dragHighlight;

    DHierArrayView(MotifComponent *parent, const char *resourceName, MotifApplication *application);
    ~DHierArrayView() override;

    virtual void ciPropagateSelectionChangeDown(void *, void *, vrSelState_t);
    virtual void ciPropagateSelectionChangeUp(void *) {}
    virtual DcgBaseNode *ciGetHighlightedData();
    virtual void ciAddColHeader(DcgColHeadItem *column);
    virtual void ciForceSizeRecalc();
    virtual void ciFillListFromTree();
    virtual void ClickCell(void *handle, int cell, int clickCode);
    virtual void ciHandleSelectionEvent(void *handle, void *);
    virtual void ciDoSpecialSelectionEvent(void *handle, void *);
    virtual void ciAddChildren(void *handle, int *row);
    virtual void ciRemoveChildren(void *handle, int *row);
    virtual int ciGetFilesForNode(void *handle, void *key);
    virtual void ciClearHighlight();
    virtual void ciRemoveAllItems();
    virtual void DrawCell(void *handle, Range *rectangle, int cell);
    virtual void DrawColumnHeader(Range *rectangle);
    virtual int getCellWidth(void *handle);

    void ciDoExpandHighlighted(vrBool_t all);
    void ciDoCollapseHighlighted(vrBool_t all);
    void ciDoSelectFile();
    void ciDoDeselectFile();
    void ciEnableActiveSymbol(vrBool_t on) { activeSymbolEnabled = on; }
    void ciUpdateStatusBar(void *handle);
    void *ciGetLastNode() { return lastStatusNode; }

    static void draw_cell_cb(void *view, void *handle, Range *rectangle, int cell);
    static void click_cell_cb(void *view, void *handle, int cell, int clickCode);
    static void draw_column_header_cb(void *view, void *, Range *rectangle, int);
    static int cell_width_cb(void *view, void *handle);

    void setToHighlight(int cell, int value);

private:
    void selectHighlighted(vrSelState_t state);
    void ciDoSpecialHighlightEvent(int cell);
    void ciHandleExpandCollapseEvent(int cell, void *handle, void *);
    void ciExpandNode(int cell, void *handle, void *);
    void ciCollapseNode(int cell, void *handle, void *);
    void ciExpandNodeRecursiv(int *row, void *handle, void *);
    void ciShowContents(void *handle, void *key);
    void fillOptions(void *handle, int cell, DDrawOptions *options);
    void setSelection(void *handle, vrSelState_t state);
};

class DSortNodeClass : public SortBaseClass {
public:
    DSortNodeClass();
    int16_t CompareElements(DcgBaseNode *a, DcgBaseNode *b) override;
    int16_t CompareElements(void *a, void *b, DcgBaseTree *tree) override;
    // The path of a node as the find results show it: its ancestors' names, nearest last.
    static void pathOf(DcgBaseTree *tree, void *handle, char *out, size_t size);
};

constexpr int DLISTVIEW_NAME_SIZE = 32;

class DListArrayView : public DArrayView {
public:
    DHierArrayView *treeView;
    DcgColumnHeaderList *columns;
    SortBaseMode sortMode;
    void *cachedTreeHandle;
    void *cachedTreeIndex;
    MotifApplication *application;
    vrSelState_t dragSelection;
    vrBool_t activeSymbolEnabled;
    char viewName[DLISTVIEW_NAME_SIZE];
    int selectionDrag;
    int highlightDrag;
    int dragHighlight;

    // The sort key comes from the settings store (resource name + ".ListArrayView.SortField").
    DListArrayView(MotifComponent *parent, const char *resourceName, MotifApplication *application);
    // Stores the sort key (name, size and the dates; the others leave the stored text).
    ~DListArrayView() override;

    virtual void ciAddColHeader(DcgColHeadItem *column);
    virtual void ciSortItems(DSortNodeSortingItem key);
    virtual DSortNodeSortingItem ciGetSortState() { return static_cast<DSortNodeSortingItem>(sortMode.key); }
    virtual void ciAddItemsFromDir(void *directory, void *key);
    virtual void ciRemoveAllItems();
    virtual void *ciGetCachedTreeHandle() { return cachedTreeHandle; }
    virtual void *ciGetCachedTreeIndex() { return cachedTreeIndex; }
    virtual void ciForceSizeRecalc();
    virtual void ciClearHighlight();
    virtual DcgBaseNode *ciGetHighlightedData();
    virtual void ciDoSelectFile();
    virtual void ciDoDeselectFile();
    virtual void ReloadFiles();
    virtual void Reset();
    virtual void DrawCell(void *handle, Range *rectangle, int cell);
    virtual void DrawPathCell(void *handle, Range *rectangle, int cell);
    virtual void DrawColumnHeader(Range *rectangle);
    virtual void ClickCell(void *handle, int cell, int clickCode);
    virtual void ClickColumn(void *, int, int);
    virtual void ciDoSpecialSelectionEvent(void *, void *handle, int cell);
    virtual void ciHandleSelectionEvent(void *, void *handle, int cell);
    virtual void ciPropagateSelectionChangeDown(int, vrSelState_t) {}
    virtual void ciPropagateSelectionChangeUp(int) {}

    void setToHighlight(int cell, int value);
    void ciDoSpecialHighlightEvent(int cell);
    void ciEnableActiveSymbol(vrBool_t on) { activeSymbolEnabled = on; }
    void setColumnSortMode();

    static void draw_cell_cb(void *view, void *handle, Range *rectangle, int cell);
    static void draw_path_cell_cb(void *view, void *handle, Range *rectangle, int cell);
    static void draw_column_header_cb(void *view, void *, Range *rectangle, int);
    static void click_cell_cb(void *view, void *handle, int cell, int clickCode);
    static void click_column_cb(void *view, void *handle, int cell, int clickCode);

    // The stored text of a sort key, null for the keys that are not stored; and back (unknown: name).
    static const char *sortKeyText(uint32_t key);
    static uint32_t sortKeyOf(const char *text);

private:
    void selectHighlighted(vrSelState_t state);
    void fillRows(void *directory);
    void applySelection(void *handle, int cell, vrSelState_t state);
};
