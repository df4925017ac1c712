// The selection windows over the server's inventory: the restore window (backup versions), the retrieve
// window and the archive-delete window (archive copies). Each shows the tree its controller built as a
// directory tree on the left and the file list of the highlighted directory on the right, with a toolbar, a
// row of action buttons, a status row and a menu bar; the column widths, their visibility and the divider are
// kept in the settings store under the window's name. The windows own no data: tree, option record and
// point-in-time values are the controller's, and every request of the user reaches the controller as an
// inform (client/comgui/dcginform.h).
//
// DServerTreeWindow holds what the three have in common; a table per window (DServerTreeLayout) names its
// resources, texts, settings keys and menu, so that each window is its own few differences.
#pragma once
#include "client/unx/dbasewin.h"
#include "client/comgui/dcgoprec.h"
#include "client/comgui/dcgviews.h"
#include "common/ut/vrktypes.h"
#include <cstdint>
#include <initializer_list>

class DcgDateTime;
class DcgFilterEngine;
class DcgServerFileSystemTree;
class DcgServerRtrvFileSystemTree;
class DFindDialog;
class DHierArrayView;
class DLayoutWindow;
class DListArrayView;
class DObjInformation;
class DToolBar;
class MotifIconButton;
class MotifIconTextButton;
class MotifLabel;
class MotifMenu;
class MotifMenuEntry;
class MotifPanedForm;

// Informs a selection window handles itself (the others go on to its controller).
enum : unsigned short {
    INFORM_OBJINFO_CLOSED = 3300,   // the information window is gone: forget it
    INFORM_SELECTION_CHANGED = 4100 // the tree's selection changed: recompute the buttons
};

// What a menu entry of a selection window does.
enum class DTreeWindowAction : uint8_t {
    Help,
    Cut,
    Copy,
    Paste,
    Find,
    Close,
    Info,
    Select,
    Deselect,
    ExpandOne,
    ExpandAll,
    CollapseOne,
    CollapseAll,
    SortName,
    SortSize,
    SortDate,
    ActiveInactive,
    Layout,
};

struct DTreeMenuRow {
    int pulldown;     // non-zero: a new pull-down with this label; the other fields are unused
    int label;        // 0: a separator
    int id;           // entry id, passed to MenuSelected
    const char *name; // resource name; null for none
    DTreeWindowAction action;
    bool disabled; // disabled right after it is added
};

// One column of a view: its title, item type and settings keys (visibleKey null: always shown).
struct DTreeColumn {
    int title;
    int itemType;
    const char *widthKey;
    int defaultWidth;
    const char *visibleKey;
};

constexpr int DTREEWINDOW_FILE_COLUMNS = 6;

struct DServerTreeLayout {
    const char *resourceName; // of the window's dialog
    const char *windowName;   // geometry and settings prefix
    int title;
    const char *shellIcon;
    const char *runResource;
    const char *runIcon;
    int runLabel;
    int estimateLabel;
    const char *infoResource, *findResource; // toolbar buttons
    const char *panedResource;               // "" for none
    const char *filterResource;
    DTreeColumn directoryColumn;
    DTreeColumn fileColumns[DTREEWINDOW_FILE_COLUMNS];
    const char *dividerKey;
    const DTreeMenuRow *menu;
    int menuRows;
    int helpMenuLabel;
    const char *helpSection; // of the entries the window leaves to the help menu
    int layoutTitle;
    bool backupDateSorts;    // key 7 (backup date) marks the sort-by-date entry
    bool findNeedsHighlight; // find without a highlighted directory warns and opens nothing
};

class DServerTreeWindow : public DBaseWindow {
public:
    const DServerTreeLayout &layout;
    DcgServerFileSystemTree *tree; // the controller's; not owned
    DcgFilterEngine *filterEngine; // the tree's, fetched on first use
    MotifLabel *statusLabel;
    MotifLabel *objectCountLabel;
    DHierArrayView *treeView;
    DListArrayView *fileListView;
    DObjInformation *infoWindow; // created on first use; owned
    DFindDialog *findDialog;     // created on first use; owned
    DToolBar *toolbar;
    MotifApplication *application;
    MotifIconButton *filterStatusButton;
    MotifIconTextButton *runButton;
    MotifIconTextButton *estimateButton;
    MotifPanedForm *pane;
    MotifMenu *menu;
    MotifMenuEntry *sortByName, *sortByDate, *sortBySize;
    MotifMenuEntry *activeEntry; // the restore window's active/inactive entry; null in the others
    DLayoutWindow *layoutWindow;
    int filterActive; // non-zero while a filter or search marks the tree

    DServerTreeWindow(MotifComponent *parent, MotifApplication *app, const DServerTreeLayout &layout);
    // Writes the column widths, their visibility and the divider, then deletes the owned windows.
    ~DServerTreeWindow() override;

    // 3300, 3700 and 4100 are handled here; every other code goes to the controller.
    void ciListenToInforms(unsigned short inform, void *data) override;
    void ciStatusMessage(const char *text);
    void ciUpdateFilterStatusButton(int active);

    virtual void HandleRunButton();
    virtual void HandleEstimateButton();
    virtual void HandleCancelButton();
    virtual void HandleInfoButton();
    virtual void HandleFindButton();
    virtual void HandleFilterStatusButton();
    // Menu entries of the window's own (the restore window's active/inactive entry).
    virtual void HandleOwnAction(DTreeWindowAction) {}

    void SetButtonSensitivity();
    void UpdateSortMenu();
    void UpdateObjectDisplay();
    void UpdateFilterButtonStatus();
    void SortFiles(uint32_t key);
    void MenuSelected(int id);
    void FileViewModified(int item);
    void SelectFiles(bool select);

    static void run_button_cb(Widget, void *clientData, void *);
    static void estimate_button_cb(Widget, void *clientData, void *);
    static void cancel_button_cb(Widget, void *clientData, void *);
    static void info_button_cb(Widget, void *clientData, void *);
    static void find_button_cb(Widget, void *clientData, void *);
    static void select_button_cb(Widget, void *clientData, void *);
    static void deselect_button_cb(Widget, void *clientData, void *);
    static void menu_cb(Widget, void *clientData, void *callData);
    static void filter_status_button_cb(Widget, void *clientData, void *);

protected:
    // The toolbar's four common buttons; the restore window adds its active/inactive button after them.
    void buildToolbar(MotifLineForm *form);
    // The run and estimate buttons after a half-character space each.
    void addRunButtons(MotifLineForm *row);
    // Separator, the paned views and the status row.
    void buildBody(MotifLineForm *form);
    void finishWindow();
    void CreateMenu(MotifLineForm *form);
    // First filling: settings, views, columns, layout dialog, shown at the remembered place.
    void fillFirst(DcgServerFileSystemTree *t);
    // The row drawing engines of the tree: file spaces drawn as volumes or as directories, the group nodes
    // of the types given as plain nodes.
    void addEngines(bool volumeEngine, std::initializer_list<unsigned char> groupTypes);
    void installTree(DcgServerFileSystemTree *t, bool loadCallback);
    // The settings keys of the columns and the divider.
    void readSettings(int widths[], int visible[], int &divider);
    void writeSettings();

    int sortDateEntryMarks(uint32_t key) const;
    // The find dialog on the tree view's row (-1 for none), starting at node.
    void openFindDialog(int row, void *node);
    // The restore options dialog over a copy of the record, copied back after OK.
    void editOptions(DcgRestOptions *o);
};

// A selection window as its controller sees it: the base above answering the controller's view interface.
template <class View> class DServerTreeView : public DServerTreeWindow, public View {
public:
    DServerTreeView(MotifComponent *parent, MotifApplication *app, const DServerTreeLayout &layout)
        : DServerTreeWindow(parent, app, layout)
    {
    }
    void ciSetController(DcgBaseController *c) override { controller = c; }
    MotifComponent *ciComponent() override { return this; }
    void ciWindowToFront() override { DBaseWindow::ciWindowToFront(); }
    void ciShowWindow() override { DBaseWindow::ciShowWindow(); }
    void ciHideWindow() override { DBaseWindow::ciHideWindow(); }
    void ciStatusMessage(const char *text) override { DServerTreeWindow::ciStatusMessage(text); }
    void ciUpdateFilterStatusButton(int active) override { DServerTreeWindow::ciUpdateFilterStatusButton(active); }
};

class DRestoreByTree : public DServerTreeView<DcgRestoreView> {
public:
    DcgRestOptions *options;
    DcgDateTime *pitDate;
    vrBool_t *usePit;
    vrBool_t pitAllowed;
    MotifIconTextButton *pitButton;
    MotifIconButton *activeButton;
    MotifLabel *pitLabel;
    vrBool_t showInactive;

    DRestoreByTree(MotifComponent *parent, MotifApplication *app);
    ~DRestoreByTree() override;

    static DRestoreByTree *ciCreateRestoreByTree(MotifComponent *application, MotifComponent *);
    static int ciDestroyRestoreByTree(DRestoreByTree *w);

    void ciInitializeOptions(DcgRestOptions *o) override { options = o; }
    DcgRestOptions *ciGetOptions() override { return options; }
    void ciInitializeWindowItems(DcgDateTime *date, vrBool_t *use, vrBool_t allowed) override;
    void ciInitializeListboxes(DcgServerFileSystemTree *t, vrBool_t again) override;
    void ciClearListboxes() override;
    void ciSetPitFields();

    void HandleOptionsButton();
    void HandlePitRestoreButton();
    void HandleActiveInactive(vrBool_t toggle, vrBool_t value);
    void UpdateActiveMenu();
    void HandleOwnAction(DTreeWindowAction action) override;

    static void option_button_cb(Widget, void *clientData, void *);
    static void pit_button_cb(Widget, void *clientData, void *);
    static void active_button_cb(Widget, void *clientData, void *);
};

class DRetrieveByTree : public DServerTreeView<DcgRetrieveView> {
public:
    DcgRestOptions *options;
    MotifComponent *owner;

    DRetrieveByTree(MotifComponent *parent, MotifApplication *app);

    static DRetrieveByTree *ciCreateRetrieveByTree(MotifComponent *application, MotifComponent *);
    static int ciDestroyRetrieveByTree(DRetrieveByTree *w);

    void ciInitializeOptions(DcgRestOptions *o) override { options = o; }
    DcgRestOptions *ciGetOptions() override { return options; }
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgServerRtrvFileSystemTree *t) override;
    void ciInitializeListboxes(DcgServerFileSystemTree *t);
    void ciListenToInforms(unsigned short inform, void *data) override;

    void HandleOptionsButton();
    static void option_button_cb(Widget, void *clientData, void *);
};

class DArchiveDeleteByTree : public DServerTreeView<DcgArchiveDeleteView> {
public:
    DArchiveDeleteByTree(MotifComponent *parent, MotifApplication *app);

    // Neither argument is used: the window's parent is the application.
    static DArchiveDeleteByTree *ciCreateArchiveDeleteByTree(MotifComponent *, MotifComponent *);
    static int ciDestroyArchiveDeleteByTree(DArchiveDeleteByTree *w);

    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgServerRtrvFileSystemTree *t) override;
    void ciInitializeListboxes(DcgServerFileSystemTree *t);
};

// Lets the restore, retrieve and archive-delete controllers create and remove these windows, and ask for the
// destination of a restore or retrieve.
void DInstallServerTreeWindows();
