// The restore, retrieve and archive-delete windows.
#include "client/unx/dbytree.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcgcolumn.h"
#include "client/comgui/dcgfilter.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgrtvtree.h"
#include "client/comgui/dcgsrvtree.h"
#include "client/comgui/dcgstatus.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/darrview.h"
#include "client/unx/dfinddlg.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dlayout.h"
#include "client/unx/dlistbox.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/dobjinfo.h"
#include "client/unx/dpitrest.h"
#include "client/unx/drestopt.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmenu.h"
#include "client/unx/motif/motpaned.h"
#include "common/nls/nlmsg.h"
#include <cstdio>
#include <cstring>

namespace {

// Column widths are kept in characters, not pixels, so that they still fit when the font changes;
// readSettings passes these bounds to the store.
constexpr int kMinWidth = 1, kMaxWidth = 99;
constexpr int kDefaultDivider = 50;
constexpr int kQuestionNo = 0; // what msgAlertBoxNLS answers for No
constexpr int kCountText = 256;

using A = DTreeWindowAction;

// Pull-downs and entries of the restore and retrieve windows (the retrieve window leaves out the
// active/inactive entry and disables cut, copy and paste).
#define VRK_TREE_MENU_HEAD(DISABLE)                                                                                    \
    {NLMSG(15200), 0, 0, nullptr, A::Help, false}, {0, NLMSG(15201), 0, nullptr, A::Cut, DISABLE},                     \
        {0, NLMSG(15202), 1, nullptr, A::Copy, DISABLE}, {0, NLMSG(15203), 2, nullptr, A::Paste, DISABLE},             \
        {0, 0, 0, nullptr, A::Help, false}, {0, NLMSG(15210), 3, "res1005", A::Find, false},                           \
        {0, 0, 0, nullptr, A::Help, false}, {0, NLMSG(15204), 4, nullptr, A::Close, false},                            \
        {NLMSG(15237), 0, 0, nullptr, A::Help, false}, {0, NLMSG(15211), 10, "res1022", A::Info, false},               \
        {0, 0, 0, nullptr, A::Help, false}, {0, NLMSG(15238), 18, "res1039", A::Select, false},                        \
        {0, NLMSG(15239), 19, "res1040", A::Deselect, false}, {0, 0, 0, nullptr, A::Help, false},                      \
        {0, NLMSG(15212), 11, "res1023", A::ExpandOne, false}, {0, NLMSG(15213), 12, "res1024", A::ExpandAll, false},  \
        {0, NLMSG(15214), 13, "res1025", A::CollapseOne, false},                                                       \
        {0, NLMSG(15215), 14, "res1026", A::CollapseAll, false}, {NLMSG(15205), 0, 0, nullptr, A::Help, false},        \
        {0, NLMSG(15206), 5, "res1016", A::SortName, false}, {0, NLMSG(15207), 6, "res1016", A::SortSize, false},      \
    {                                                                                                                  \
        0, NLMSG(15208), 7, "res1016", A::SortDate, false                                                              \
    }

// A row with a pull-down text opens a new pull-down, a row without any text is a separator, and
// the rest are entries. The action of the first two kinds is a filler that is not looked at. Entry
// ids must differ within one table, because MenuSelected finds the row by its id.
constexpr DTreeMenuRow kRestoreMenu[] = {
    VRK_TREE_MENU_HEAD(false),
    {0, 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15209), 8, "res1020", A::ActiveInactive, false},
    {0, 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15236), 17, "res1053", A::Layout, false},
};

// There is no ActiveInactive row here, so activeEntry stays null in this window.
constexpr DTreeMenuRow kRetrieveMenu[] = {
    VRK_TREE_MENU_HEAD(true),
    {0, 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15236), 17, "res1053", A::Layout, false},
};
#undef VRK_TREE_MENU_HEAD

// The ids differ from the other two tables: Info is 8 here, while 8 is ActiveInactive in the
// restore menu and Info is 10 there. An id therefore has a meaning only together with the table of
// its own window.
constexpr DTreeMenuRow kArchiveDeleteMenu[] = {
    {NLMSG(15200), 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15201), 0, nullptr, A::Cut, true},
    {0, NLMSG(15202), 1, nullptr, A::Copy, true},
    {0, NLMSG(15203), 2, nullptr, A::Paste, true},
    {0, 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15210), 3, "res1005", A::Find, false},
    {0, 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15204), 4, nullptr, A::Close, false},
    {NLMSG(15237), 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15211), 8, "res1022", A::Info, false},
    {0, 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15238), 16, "res1039", A::Select, false},
    {0, NLMSG(15239), 17, "res1040", A::Deselect, false},
    {0, 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15212), 9, "res1023", A::ExpandOne, false},
    {0, NLMSG(15213), 10, "res1024", A::ExpandAll, false},
    {0, NLMSG(15214), 11, "res1025", A::CollapseOne, false},
    {0, NLMSG(15215), 12, "res1026", A::CollapseAll, false},
    {NLMSG(15205), 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15206), 5, "res1016", A::SortName, false},
    {0, NLMSG(15207), 6, "res1016", A::SortSize, false},
    {0, NLMSG(15208), 7, "res1016", A::SortDate, false},
    {0, 0, 0, nullptr, A::Help, false},
    {0, NLMSG(15236), 15, "res1053", A::Layout, false},
};

// Takes the row count from the array's type, so menuRows follows when a row is added to a table.
template <size_t N> constexpr int rowsOf(const DTreeMenuRow (&)[N]) { return static_cast<int>(N); }

// Column item types the row drawing engines know.
enum : int { kItemName = 1, kItemSize = 2, kItemModified = 3, kItemManagement = 6, kItemStored = 10, kItemOther = 14 };

// The order of the file columns matters: fillFirst adds the headers in this order and
// writeSettings matches them to their keys by position. A column whose last member is null, such
// as the name, has no visibility setting and is shown at the start.
const DServerTreeLayout kRestoreLayout = {
    "res21000",
    "RestoreWindow",
    NLMSG(15490),
    "rest",
    "res21002",
    "rest24",
    NLMSG(15491),
    NLMSG(15492),
    "res2700",
    "res2900",
    "res20002",
    "res22004",
    {NLMSG(15106), kItemName, "RestoreWindow.Dirview.Directory.Width", 50, nullptr},
    {{NLMSG(15101), kItemName, "RestoreWindow.Fileview.Name.Width", 25, nullptr},
     {NLMSG(15102), kItemSize, "RestoreWindow.Fileview.Size.Width", 16, "RestoreWindow.Fileview.Size.Visible"},
     {NLMSG(15103), kItemModified, "RestoreWindow.Fileview.Modified.Width", 20,
      "RestoreWindow.Fileview.Modified.Visible"},
     {NLMSG(15109), kItemOther, "RestoreWindow.Fileview.Accessed.Width", 20, "RestoreWindow.Fileview.Accessed.Visible"},
     {NLMSG(15107), kItemStored, "RestoreWindow.Fileview.Backedup.Width", 20,
      "RestoreWindow.Fileview.Backedup.Visible"},
     {NLMSG(15105), kItemManagement, "RestoreWindow.Fileview.Management.Width", 12,
      "RestoreWindow.Fileview.Management.Visible"}},
    "RestoreWindow.Doubleview.Divider",
    kRestoreMenu,
    rowsOf(kRestoreMenu),
    NLMSG(15246),
    "res30009",
    NLMSG(15606),
    true,
    false,
};

// The setting keys begin with this window's own name, so its widths and divider are kept apart
// from those of the restore window although most columns are the same.
const DServerTreeLayout kRetrieveLayout = {
    "res23000",
    "RetrieveWindow",
    NLMSG(15914),
    "ret",
    "res23002",
    "ret24",
    NLMSG(15910),
    NLMSG(15911),
    "res2700",
    "res2900",
    "",
    "res23001",
    {NLMSG(15106), kItemName, "RetrieveWindow.Dirview.Directory.Width", 50, nullptr},
    {{NLMSG(15101), kItemName, "RetrieveWindow.Fileview.Name.Width", 25, nullptr},
     {NLMSG(15102), kItemSize, "RetrieveWindow.Fileview.Size.Width", 16, "RetrieveWindow.Fileview.Size.Visible"},
     {NLMSG(15103), kItemModified, "RetrieveWindow.Fileview.Modified.Width", 20,
      "RetrieveWindow.Fileview.Modified.Visible"},
     {NLMSG(15109), kItemOther, "RetrieveWindow.Fileview.Accessed.Width", 20,
      "RetrieveWindow.Fileview.Accessed.Visible"},
     {NLMSG(15108), kItemStored, "RetrieveWindow.Fileview.Archived.Width", 20,
      "RetrieveWindow.Fileview.Archived.Visible"},
     {NLMSG(15105), kItemManagement, "RetrieveWindow.Fileview.Management.Width", 12,
      "RetrieveWindow.Fileview.Management.Visible"}},
    "RetrieveWindow.Doubleview.Divider",
    kRetrieveMenu,
    rowsOf(kRetrieveMenu),
    NLMSG(15247),
    "res30010",
    NLMSG(15608),
    true,
    true,
};

// This window has five file columns. The zeroed sixth row ends the loops over the columns, which
// stop at the first one without a title. The keys are the names under which users' settings are
// stored, so a renamed key loses the value saved under the old one.
const DServerTreeLayout kArchiveDeleteLayout = {
    "res25000",
    "ArchiveDeleteWindow",
    NLMSG(15890),
    "adel24",
    "res25002",
    "adel24",
    NLMSG(15891),
    NLMSG(15893),
    "",
    "",
    "",
    "res23001",
    {NLMSG(15106), kItemName, "ArchiveDeleteWindow.Dirview.Directory.Width", 50, nullptr},
    {{NLMSG(15101), kItemName, "ArchiveDeleteWindow.Fileview.Name.Width", 25, nullptr},
     {NLMSG(15102), kItemSize, "ArchiveDeleteWindow.Fileview.Size.Width", 16,
      "ArchiveDeleteWindow.Fileview.Size.Visible"},
     {NLMSG(15103), kItemModified, "ArchiveDeleteWindow.Fileview.Created.Width", 20,
      "ArchiveDeleteWindow.Fileview.Created.Visible"},
     {NLMSG(15109), kItemOther, "ArchiveDeleteWindow.Fileview.Modified.Width", 20,
      "ArchiveDeleteWindow.Fileview.Modified.Visible"},
     {NLMSG(15105), kItemManagement, "ArchiveDeleteWindow.Fileview.Management.Width", 12,
      "ArchiveDeleteWindow.Fileview.Management.Visible"},
     {0, 0, nullptr, 0, nullptr}},
    "ArchiveDeleteWindow.Doubleview.Divider",
    kArchiveDeleteMenu,
    rowsOf(kArchiveDeleteMenu),
    NLMSG(15259),
    "res30039",
    NLMSG(15609),
    false,
    true,
};

// Without an application there is no store: readSettings then gives the defaults and writeSettings
// does nothing.
DcgBaseDataServer *storeOf(MotifApplication *app)
{
    return app ? static_cast<DcgBaseDataServer *>(app->getBaseDataServer()) : nullptr;
}

// At least 1, because writeSettings divides by the result.
int charWidthOf(MotifApplication *app)
{
    int w = app ? app->getAverageCharWidth() : 1;
    return w > 0 ? w : 1;
}

// Matches the plain function pointer that the views take; context is the window that fillFirst
// passes along with it.
void fileViewModified(void *context, DArrayView_ModifiedItem item)
{
    static_cast<DServerTreeWindow *>(context)->FileViewModified(item);
}

// Valid for callbacks registered with a DServerTreeWindow pointer, as those in this class are. A
// pointer that went through void * has to be cast back to the class it came from, so callbacks of
// the derived windows do their own cast.
DServerTreeWindow *self(void *clientData) { return static_cast<DServerTreeWindow *>(clientData); }

} // namespace

// ---- What the three windows share

DServerTreeWindow::DServerTreeWindow(MotifComponent *parent, MotifApplication *app, const DServerTreeLayout &l)
    : DBaseWindow(parent, app, l.resourceName), layout(l), tree(nullptr), filterEngine(nullptr), statusLabel(nullptr),
      objectCountLabel(nullptr), treeView(nullptr), fileListView(nullptr), infoWindow(nullptr), findDialog(nullptr),
      toolbar(nullptr), application(app), filterStatusButton(nullptr), runButton(nullptr), estimateButton(nullptr),
      pane(nullptr), menu(nullptr), sortByName(nullptr), sortByDate(nullptr), sortBySize(nullptr), activeEntry(nullptr),
      layoutWindow(nullptr), filterActive(0)
{
    // Runs before the derived constructors add anything, which makes the menu the first child of
    // the form, above the toolbar and the lists. The initializers have already set the entry
    // pointers to null, so CreateMenu has to set only those its table contains.
    CreateMenu(getForm());
}

DServerTreeWindow::~DServerTreeWindow()
{
    // Comes first because it reads the columns of both views and the divider of the pane, which
    // must still exist.
    writeSettings();
    // The form deletes its children in order and leaves their widgets; a later child's resize must not reach
    // the views' widgets once their objects are gone.
    if (pane && pane->getWidget()) XtUnmanageChild(pane->getWidget());
    // The layout window was given the file list's columns and a callback into this window, so it
    // goes before either of them.
    delete layoutWindow;
    layoutWindow = nullptr;
    // Stores the window's geometry while the shell still exists; the base destructors run after
    // this body.
    unmanage();
    delete infoWindow;
    infoWindow = nullptr;
    delete findDialog;
    findDialog = nullptr;
    delete toolbar;
    toolbar = nullptr;
}

// Builds the menu from the layout's table, row by row. Entries belong to the pull-down added
// before them, so the order of the rows is the structure of the menu.
void DServerTreeWindow::CreateMenu(MotifLineForm *form)
{
    menu = new MotifMenu(form, "");
    *form += menu;
    for (int i = 0; i < layout.menuRows; ++i) {
        const DTreeMenuRow &row = layout.menu[i];
        // Tested before the label: a pull-down row has a label of 0 too and would otherwise turn
        // into a separator.
        if (row.pulldown) {
            DUnxHelp::InstallDirectHelpCallback(menu->AddMenuPulldown(row.pulldown, "res30503"));
            continue;
        }
        if (!row.label) {
            menu->AddSeparator();
            continue;
        }
        MotifMenuEntry *e = menu->AddMenuEntry(row.label, row.id, nullptr, nullptr, row.name);
        // Without an entry the matching pointer stays null; UpdateSortMenu and UpdateActiveMenu
        // allow for that.
        if (!e) continue;
        if (row.disabled) e->DisableItem();
        if (e->widget) DUnxHelp::InstallDirectHelpCallback(e->widget);
        // Only entries whose indicator changes later are kept; the others are reached through
        // their id alone.
        switch (row.action) {
        case A::SortName: sortByName = e; break;
        case A::SortSize: sortBySize = e; break;
        case A::SortDate: sortByDate = e; break;
        case A::ActiveInactive: activeEntry = e; break;
        default: break;
        }
    }
    // The help entries are not in the layout's table. MenuSelected finds no row for their ids and
    // hands them to DUnxHelp.
    DUnxHelp::CreateHelpMenu(menu, layout.helpMenuLabel);
    // One callback serves the whole menu; the chosen entry's id comes with the call data.
    menu->setCallback(menu_cb, this);
}

// Arrange is left to the derived constructor, because the restore window adds a button of its own
// before the toolbar is laid out.
void DServerTreeWindow::buildToolbar(MotifLineForm *form)
{
    toolbar = new DToolBar(form, this);
    toolbar->AddButton("tbinfo", layout.infoResource, info_button_cb, this);
    toolbar->AddButton("tbmagnif", layout.findResource, find_button_cb, this);
    toolbar->AddButton("tbsel", "", select_button_cb, this);
    toolbar->AddButton("tbdesel", "", deselect_button_cb, this);
}

// Adds the two buttons to a row the caller has made. The caller may add more and arranges the row
// itself. Both pointers are kept because SetButtonSensitivity switches the buttons with the
// selection.
void DServerTreeWindow::addRunButtons(MotifLineForm *row)
{
    row->addCharSpace(0.5f);
    runButton = new MotifIconTextButton(row, layout.runResource, layout.runIcon,
                                        DGuiUtil::ciGetNLSMessage(layout.runLabel), application, run_button_cb, this);
    *row += runButton;
    row->addCharSpace(0.5f);
    estimateButton = new MotifIconTextButton(row, "res20006", "est24", DGuiUtil::ciGetNLSMessage(layout.estimateLabel),
                                             application, estimate_button_cb, this);
    *row += estimateButton;
}

// Builds the pane with the directory tree in form 0 and the file list in form 1, and the status
// row below it. Derived constructors call it after their button row, since the form stacks its
// children in the order they are added.
void DServerTreeWindow::buildBody(MotifLineForm *form)
{
    form->addSeparator('S');
    pane = new MotifPanedForm(form, layout.panedResource, 'R');
    *form += pane;
    treeView = new DHierArrayView(pane->getForm(0), "res20001", application);
    *pane->getForm(0) += treeView;
    pane->getForm(0)->Arrange('R', 0);
    fileListView = new DListArrayView(pane->getForm(1), "res20002", application);
    *pane->getForm(1) += fileListView;
    pane->getForm(1)->Arrange('R', 0);
    // Each view gets a pointer to the other, which is possible only once both have been created.
    treeView->fileList = fileListView;
    fileListView->treeView = treeView;

    MotifLineForm *status = nullptr;
    form->addRowForm(status, "status row");
    status->addCharSpace(0.6f);
    // Blank until UpdateObjectDisplay writes the number of rows in the file list.
    objectCountLabel = new MotifLabel(status, "", " ", 'L');
    *status += objectCountLabel;
    status->addCharSpace(0.6f);
    status->addSeparator('S');
    status->addCharSpace(0.6f);
    statusLabel = new MotifLabel(status, "", " ", 'L');
    *status += statusLabel;
    status->addCharSpace(0.6f);
    status->addSeparator('S');
    // Starts with the icon for no filter, in agreement with filterActive, which the constructor
    // sets to 0.
    filterStatusButton = new MotifIconButton(status, layout.filterResource, "fltoff24", application,
                                             filter_status_button_cb, this);
    *status += filterStatusButton;
    status->Arrange(statusLabel);
    form->Arrange(pane);
}

// The last step of each derived constructor, after the form has all its parts.
void DServerTreeWindow::finishWindow()
{
    setTitel(layout.title);
    setShellIcon(layout.shellIcon);
    // Closing the window from its frame takes the same path as the Close entry: HandleCancelButton
    // informs the controller, and the window does not delete itself.
    setShellDeleteFunction(cancel_button_cb, this);
    DUnxHelp::InstallHelpCallback(getWidget());
}

// Both arrays need DTREEWINDOW_FILE_COLUMNS + 1 elements. Element 0 belongs to the directory
// column of the tree view, and file column i is found at i + 1.
void DServerTreeWindow::readSettings(int widths[], int visible[], int &divider)
{
    DcgBaseDataServer *store = storeOf(application);
    auto read = [store](const char *key, int def, int lo, int hi) {
        // Starting from the default makes the result usable when there is no store or no key.
        int v = def;
        if (store && key) store->getInt(key, &v, def, lo, hi);
        return v;
    };
    widths[0] = read(layout.directoryColumn.widthKey, layout.directoryColumn.defaultWidth, kMinWidth, kMaxWidth);
    for (int i = 0; i < DTREEWINDOW_FILE_COLUMNS; ++i) {
        const DTreeColumn &c = layout.fileColumns[i];
        // A column without a title gets width 0, which is not used, since fillFirst stops at that
        // column.
        widths[i + 1] = c.title ? read(c.widthKey, c.defaultWidth, kMinWidth, kMaxWidth) : 0;
        visible[i + 1] = c.visibleKey ? read(c.visibleKey, 1, 0, 1) : 1;
    }
    // The directory column has no visibility setting.
    visible[0] = 1;
    divider = read(layout.dividerKey, kDefaultDivider, 0, 100);
}

// The counterpart of readSettings. It does nothing before both views exist, so a window that was
// not fully built leaves the stored values alone.
void DServerTreeWindow::writeSettings()
{
    DcgBaseDataServer *store = storeOf(application);
    if (!store || !treeView || !fileListView) return;
    // One running index over the tree view's column and then the file list's, in the order they were added.
    const DTreeColumn *specs[DTREEWINDOW_FILE_COLUMNS + 1] = {&layout.directoryColumn};
    for (int i = 0; i < DTREEWINDOW_FILE_COLUMNS; ++i) specs[i + 1] = &layout.fileColumns[i];
    int index = 0, cw = charWidthOf(application);
    for (DcgColumnHeaderList *list : {treeView->columns, fileListView->columns}) {
        if (!list) continue;
        // The header list keeps its own iterator, so it has to be set back before the walk.
        list->cgPrimeIterator();
        while (DcgColHeadItem *c = list->cgGetNextColumn()) {
            // Guards the specs array and stops at an unused column. In the archive-delete window
            // index 6 is the zeroed row, whose null key must not reach the store.
            if (index > DTREEWINDOW_FILE_COLUMNS || !specs[index]->title) break;
            const DTreeColumn &spec = *specs[index++];
            // Pixels back to characters, rounded down: 165 pixels at a character width of 8 are
            // stored as 20.
            store->setInt(spec.widthKey, static_cast<int>(c->width) / cw);
            if (spec.visibleKey) store->setInt(spec.visibleKey, c->visible ? 1 : 0);
        }
    }
    if (pane) store->setInt(layout.dividerKey, pane->getScaleValue());
}

// Must run before addEngines and fillFirst, since addEngines works on the tree member. The
// destructor does not delete the tree, so its lifetime is not this window's concern.
void DServerTreeWindow::installTree(DcgServerFileSystemTree *t, bool loadCallback)
{
    tree = t;
    // Adds one flag and keeps those the tree already has.
    tree->cgSetStyleFlags(tree->cgGetStyleFlags() | 1);
    // The controller pointer is handed over as it is now, so controller must be set before the
    // lists are initialized.
    if (loadCallback) tree->cgRegisterCallback(DcgStatusBar::cgLoadTreeCallback, controller);
}

// Tells the tree how each node type is drawn: type 1 as a volume or as a directory, 2 as a
// directory, 3 as a file, and the listed group types with the base engine. The engines belong to a
// tree, so a newly installed tree needs its own set.
void DServerTreeWindow::addEngines(bool volumeEngine, std::initializer_list<unsigned char> groupTypes)
{
    if (volumeEngine) tree->cgAddDrawingEngine(1, new DListDrawingVolume());
    else tree->cgAddDrawingEngine(1, new DListDrawingDirectory());
    tree->cgAddDrawingEngine(2, new DListDrawingDirectory());
    tree->cgAddDrawingEngine(3, new DListDrawingFile());
    for (unsigned char type : groupTypes) tree->cgAddDrawingEngine(type, new DListDrawingBaseNode());
}

// Shows the window and fills it for the first time. It expects a tree prepared by installTree and
// addEngines. As it adds column headers and creates the layout window, a later change of the tree
// has to go another way, as in the restore window's second path.
void DServerTreeWindow::fillFirst(DcgServerFileSystemTree *t)
{
    // Gives the window its name; from here on unmanage stores the geometry under it.
    manageAt(layout.windowName);
    int widths[DTREEWINDOW_FILE_COLUMNS + 1], visible[DTREEWINDOW_FILE_COLUMNS + 1], divider = kDefaultDivider;
    readSettings(widths, visible, divider);
    if (pane) pane->setScaleValue(divider);

    // The casts give both views the common type that the list in the loop needs.
    for (DArrayView *v : {static_cast<DArrayView *>(treeView), static_cast<DArrayView *>(fileListView)}) {
        v->ciInitialize(this);
        v->ciInstallDataStorage(t);
    }
    treeView->ciFillListFromTree();
    treeView->setDrawFunction(DHierArrayView::draw_cell_cb, treeView);
    treeView->setClickFunction(DHierArrayView::click_cell_cb, treeView);
    fileListView->setDrawFunction(DListArrayView::draw_cell_cb, fileListView);
    fileListView->setClickFunction(DListArrayView::click_cell_cb, fileListView);

    int cw = charWidthOf(application);
    const DTreeColumn &dir = layout.directoryColumn;
    // Widths are stored in characters and turned into pixels with the present character width.
    treeView->ciAddColHeader(new DcgColHeadItem(DGuiUtil::ciGetNLSMessage(dir.title),
                                                DLayoutWindow::pixelsOf(widths[0], cw), sortTypeAscending, dir.itemType,
                                                1));
    treeView->ciForceSizeRecalc();
    for (int i = 0; i < DTREEWINDOW_FILE_COLUMNS; ++i) {
        const DTreeColumn &c = layout.fileColumns[i];
        if (!c.title) break;
        auto *column = new DcgColHeadItem(DGuiUtil::ciGetNLSMessage(c.title),
                                          DLayoutWindow::pixelsOf(widths[i + 1], cw), sortTypeAscending, c.itemType, 1);
        // A hidden column is added as well, with visible set to 0. Leaving it out would shift the
        // later columns, and writeSettings would store their widths under the wrong keys.
        if (column) column->visible = static_cast<uint32_t>(visible[i + 1]);
        fileListView->ciAddColHeader(column);
    }
    fileListView->ciForceSizeRecalc();

    filterActive = 0;
    // The modified callbacks are registered only below, so what they would normally update is
    // brought up to date here by direct calls.
    UpdateSortMenu();
    UpdateObjectDisplay();
    UpdateFilterButtonStatus();
    treeView->ciSetModifiedCallback(fileViewModified, this);
    fileListView->ciSetModifiedCallback(fileViewModified, this);
    // Created last because it works on the file list's columns, which must be complete. The
    // function passed to it recalculates the list's size through this window.
    layoutWindow = new DLayoutWindow(
        this, application, fileListView->columns, layout.layoutTitle, layout.layoutTitle, bTrue,
        [](void *w) { static_cast<DServerTreeWindow *>(w)->fileListView->ciForceSizeRecalc(); }, this, "res3400",
        "res3401");
}

// Deals with the informs that concern the window itself and passes the others on to the
// controller, if there is one.
void DServerTreeWindow::ciListenToInforms(unsigned short inform, void *data)
{
    switch (inform) {
    // The information window is gone, so the pointer is dropped; the next HandleInfoButton then
    // creates a new one.
    case INFORM_OBJINFO_CLOSED: infoWindow = nullptr; return;
    case INFORM_HIGHLIGHT_CHANGED:
        // Reuses the button's handler to show the newly highlighted object, but only while the
        // information window is open. Otherwise each move of the highlight would open it.
        if (infoWindow && infoWindow->isManaged() == 1) HandleInfoButton();
        return;
    case INFORM_SELECTION_CHANGED: SetButtonSensitivity(); return;
    default:
        if (controller) controller->cgListenToInforms(inform, data);
    }
}

void DServerTreeWindow::ciStatusMessage(const char *text)
{
    DGuiUtil::ciSetStaticText(statusLabel, text);
    if (application) application->Update(2);
}

// The value decides more than the icon: HandleFilterStatusButton uses it to choose between setting
// and removing a filter.
void DServerTreeWindow::ciUpdateFilterStatusButton(int active)
{
    filterActive = active;
    UpdateFilterButtonStatus();
}

// The window starts nothing itself. It informs the controller and passes itself as the data;
// estimate and close work in the same way.
void DServerTreeWindow::HandleRunButton()
{
    if (controller) controller->cgListenToInforms(INFORM_RUN, this);
}

void DServerTreeWindow::HandleEstimateButton()
{
    if (controller) controller->cgListenToInforms(INFORM_ESTIMATE, this);
}

void DServerTreeWindow::HandleCancelButton()
{
    if (controller) controller->cgListenToInforms(INFORM_CLOSE, this);
}

// Shows the highlighted object in the information window, which is created on first use and reused
// afterwards. A highlight in the directory tree goes before one in the file list.
void DServerTreeWindow::HandleInfoButton()
{
    void *row = nullptr;
    DcgBaseNode *node = nullptr;
    // The assignment inside the condition keeps the node for use below; row is taken from the same
    // view, so the two belong together.
    if (treeView && (node = treeView->ciGetHighlightedData())) {
        row = treeView->ciGetHighlightedItem();
    } else if (fileListView && (node = fileListView->ciGetHighlightedData())) {
        row = fileListView->ciGetHighlightedItem();
    }
    if (node) {
        if (!infoWindow) infoWindow = DObjInformation::ciCreateObjInformation(this, this, tree);
        else infoWindow->manage();
        // Tested again because the creation above may have given null.
        if (infoWindow) infoWindow->ciSetData(node, row, tree);
    } else if (infoWindow) {
        // Nothing is highlighted, so a window that already exists is emptied instead of showing
        // the former object. Without one, nothing is opened.
        infoWindow->manage();
        infoWindow->ciSetData(nullptr, nullptr, nullptr);
    }
}

void DServerTreeWindow::HandleFindButton()
{
    void *rowData = nullptr;
    // A negative row means that no directory is highlighted; a missing tree view counts as that.
    int row = treeView ? treeView->getFirstHighlight(&rowData) : -1;
    // Layouts with findNeedsHighlight get a warning here and no dialog; the others go on without a
    // highlighted row.
    if (row < 0 && layout.findNeedsHighlight) {
        msgAlertBoxString(DGuiUtil::ciGetNLSMessage(NLMSG(15000)), MSGBOX_WARNING, nullptr);
        return;
    }
    if (!filterEngine && tree) filterEngine = tree->cgGetFilterEngine();
    // The search starts at the highlighted directory or, without one, at the tree view's last
    // node.
    openFindDialog(row, row >= 0 ? rowData : (treeView ? treeView->ciGetLastNode() : nullptr));
}

void DServerTreeWindow::openFindDialog(int row, void *node)
{
    if (!findDialog) findDialog = DFindDialog::ciCreateFindDialog(this, this, filterEngine);
    else findDialog->manage();
    // The dialog may not have been created; then there is nothing to set up.
    if (!findDialog) return;
    // Row -1, for no highlight, becomes the largest unsigned value in this cast.
    findDialog->ciSetDirListbox(treeView, static_cast<unsigned>(row));
    findDialog->ciSetStartNode(node);
}

// The button has two uses. With no filter active it opens the find dialog; with one active it
// resets the filter engine and the file list and goes back to the icon for no filter.
void DServerTreeWindow::HandleFilterStatusButton()
{
    if (!filterActive) {
        HandleFindButton();
        return;
    }
    if (!filterEngine && tree) filterEngine = tree->cgGetFilterEngine();
    if (filterEngine) filterEngine->cgReset();
    if (fileListView) fileListView->Reset();
    filterActive = 0;
    UpdateFilterButtonStatus();
}

// Run and estimate are enabled when the root's selection state is not 0. Without a tree both are
// disabled.
void DServerTreeWindow::SetButtonSensitivity()
{
    vrEnableState_t state = 0;
    if (tree && tree->cgGetSelectionState(tree->cgGetRoot()) != 0) state = 1;
    DGuiUtil::ciDisEnableButton(runButton, state);
    DGuiUtil::ciDisEnableButton(estimateButton, state);
}

// One menu entry stands for several dates: it is marked for modified, created and accessed, and
// for the backup date where the layout allows it. Choosing the entry itself sorts by sortModified.
int DServerTreeWindow::sortDateEntryMarks(uint32_t key) const
{
    return key == sortModified || key == sortCreated || key == sortAccessed ||
           (layout.backupDateSorts && key == sortBackupDate);
}

// Reads the sort key back from the file list instead of remembering the menu choice, so the marks
// are also right after a sort that the list reports through DARRAYVIEW_SORTED. At most one of the
// three entries is marked.
void DServerTreeWindow::UpdateSortMenu()
{
    if (!fileListView) return;
    uint32_t key = fileListView->ciGetSortState();
    auto mark = [](MotifMenuEntry *e, bool on) {
        if (e) e->EnableIndicator(on ? 1 : 0, on ? 1 : 0);
    };
    mark(sortByName, key == sortName);
    mark(sortBySize, key == sortSize);
    mark(sortByDate, sortDateEntryMarks(key));
}

// Counts the rows the file list now holds, not the objects of the whole tree.
void DServerTreeWindow::UpdateObjectDisplay()
{
    if (!fileListView || !objectCountLabel) return;
    char text[kCountText];
    DGuiUtil::ciObjectCountText(fileListView->getNumberOfCells(), text, sizeof text);
    DGuiUtil::ciSetStaticText(objectCountLabel, text);
}

void DServerTreeWindow::UpdateFilterButtonStatus()
{
    if (filterStatusButton) filterStatusButton->setNormalIcon(filterActive ? "filton24" : "fltoff24");
}

void DServerTreeWindow::SortFiles(uint32_t key)
{
    // Sorted before the menu is updated, because UpdateSortMenu asks the list for its key.
    if (fileListView) fileListView->ciSortItems(static_cast<DSortNodeSortingItem>(key));
    UpdateSortMenu();
}

// Shared by the menu entries and the toolbar buttons. Both views are asked, so the call works
// whichever of them holds the highlight.
void DServerTreeWindow::SelectFiles(bool select)
{
    if (!treeView || !fileListView) return;
    if (select) {
        treeView->ciDoSelectFile();
        fileListView->ciDoSelectFile();
    } else {
        treeView->ciDoDeselectFile();
        fileListView->ciDoDeselectFile();
    }
}

// Turns an entry's id into an action by way of the window's own table. The ids alone would not do,
// since the archive-delete menu numbers its entries differently.
void DServerTreeWindow::MenuSelected(int id)
{
    const DTreeMenuRow *row = nullptr;
    for (int i = 0; i < layout.menuRows && !row; ++i)
        if (layout.menu[i].label && layout.menu[i].id == id) row = &layout.menu[i];
    // An id that is not in the table belongs to the help menu. A disabled row is treated the same
    // way, so Cut in the retrieve window does not reach DoCut.
    A action = row && !row->disabled ? row->action : A::Help;
    switch (action) {
    case A::Cut: DoCut(); break;
    case A::Copy: DoCopy(); break;
    case A::Paste: DoPaste(); break;
    case A::Find: HandleFindButton(); break;
    case A::Close: HandleCancelButton(); break;
    case A::Info: HandleInfoButton(); break;
    case A::Select: SelectFiles(true); break;
    case A::Deselect: SelectFiles(false); break;
    case A::ExpandOne:
    case A::ExpandAll:
        // Both entries share one call; the flag tells one level from all levels.
        if (treeView) treeView->ciDoExpandHighlighted(action == A::ExpandAll ? bTrue : bFalse);
        break;
    case A::CollapseOne:
    case A::CollapseAll:
        if (treeView) treeView->ciDoCollapseHighlighted(action == A::CollapseAll ? bTrue : bFalse);
        break;
    case A::SortName: SortFiles(sortName); break;
    case A::SortSize: SortFiles(sortSize); break;
    case A::SortDate: SortFiles(sortModified); break;
    case A::Layout:
        // The layout window exists only after fillFirst.
        if (layoutWindow) layoutWindow->Popup();
        break;
    // Left to the derived window; only the restore menu has this action.
    case A::ActiveInactive: HandleOwnAction(action); break;
    case A::Help: DUnxHelp::HandleMenuEntry(this, id, layout.helpSection); break;
    }
}

// Receives what either view reports and refreshes just the part that depends on it: the sort
// marks, the run buttons or the object count.
void DServerTreeWindow::FileViewModified(int item)
{
    switch (item) {
    case DARRAYVIEW_SORTED: UpdateSortMenu(); break;
    case DARRAYVIEW_SELECTED:
    case DARRAYVIEW_DESELECTED: SetButtonSensitivity(); break;
    case DARRAYVIEW_RELOADED: UpdateObjectDisplay(); break;
    default: break;
    }
}

// These static functions have the form of an Xt callback. The client data is the window given at
// registration, and the work is done in the member function.
void DServerTreeWindow::run_button_cb(Widget, void *c, void *) { self(c)->HandleRunButton(); }
void DServerTreeWindow::estimate_button_cb(Widget, void *c, void *) { self(c)->HandleEstimateButton(); }
void DServerTreeWindow::cancel_button_cb(Widget, void *c, void *) { self(c)->HandleCancelButton(); }
void DServerTreeWindow::info_button_cb(Widget, void *c, void *) { self(c)->HandleInfoButton(); }
void DServerTreeWindow::find_button_cb(Widget, void *c, void *) { self(c)->HandleFindButton(); }
void DServerTreeWindow::select_button_cb(Widget, void *c, void *) { self(c)->SelectFiles(true); }
void DServerTreeWindow::deselect_button_cb(Widget, void *c, void *) { self(c)->SelectFiles(false); }
void DServerTreeWindow::filter_status_button_cb(Widget, void *c, void *) { self(c)->HandleFilterStatusButton(); }
void DServerTreeWindow::menu_cb(Widget, void *c, void *callData)
{
    // The call data points to the chosen entry's id; without it there is nothing to look up.
    if (callData) self(c)->MenuSelected(*static_cast<int *>(callData));
}

// ---- The restore window

DRestoreByTree::DRestoreByTree(MotifComponent *parent, MotifApplication *app)
    : DServerTreeView(parent, app, kRestoreLayout), options(nullptr), pitDate(nullptr), usePit(nullptr),
      pitAllowed(bTrue), pitButton(nullptr), activeButton(nullptr), pitLabel(nullptr), showInactive(bFalse)
{
    // The base constructor has already added the menu, so the parts follow from top to bottom:
    // toolbar, button row, lists and status row.
    MotifLineForm *form = getForm();
    buildToolbar(form);
    // Kept because UpdateActiveMenu changes its icon with showInactive.
    activeButton = toolbar->AddButton("tbactiv", "", active_button_cb, this);
    toolbar->Arrange();

    MotifLineForm *row = nullptr;
    form->addRowForm(row, "restore buttons");
    addRunButtons(row);
    row->addCharSpace(0.5f);
    *row += new MotifIconButton(row, "res21001", "option24", app, option_button_cb, this);
    row->addCharSpace(0.5f);
    pitButton = new MotifIconTextButton(row, "res21001", "point24", DGuiUtil::ciGetNLSMessage(NLMSG(15497)), app,
                                        pit_button_cb, this);
    *row += pitButton;
    // The text has the length of a date and time. It stands there until ciSetPitFields puts in the
    // real date or a blank.
    pitLabel = new MotifLabel(row, "", "12/12/1997 01:01", 'L');
    *row += pitLabel;
    row->Arrange(pitLabel);

    buildBody(form);
    finishWindow();
}

DRestoreByTree::~DRestoreByTree() = default;

// The cast is not checked at run time, so the first argument must really be the application. It
// serves as the parent too, and the second argument is ignored.
DRestoreByTree *DRestoreByTree::ciCreateRestoreByTree(MotifComponent *app, MotifComponent *)
{
    return new DRestoreByTree(app, static_cast<MotifApplication *>(app));
}

int DRestoreByTree::ciDestroyRestoreByTree(DRestoreByTree *w)
{
    delete w;
    return 1;
}

// Keeps the pointers, not copies: date and use must stay valid as long as the window may read
// them. The point-in-time dialog works on the same date object.
void DRestoreByTree::ciInitializeWindowItems(DcgDateTime *date, vrBool_t *use, vrBool_t allowed)
{
    pitDate = date;
    usePit = use;
    pitAllowed = allowed;
    ciSetPitFields();
}

// Has two paths: the first call builds headers, callbacks and the layout window through fillFirst,
// and a call with again set to bTrue only exchanges the tree beneath them.
void DRestoreByTree::ciInitializeListboxes(DcgServerFileSystemTree *t, vrBool_t again)
{
    if (again != bTrue) {
        // Order matters: installTree sets the tree member that addEngines then uses, and fillFirst
        // fills the views from it.
        installTree(t, true);
        addEngines(true, {7, 4, 6});
        fillFirst(t);
        UpdateActiveMenu();
        treeView->ciEnableActiveSymbol(showInactive);
        fileListView->ciEnableActiveSymbol(showInactive);
        ciSetPitFields();
        SetButtonSensitivity();
        return;
    }
    // The rows came from the former tree, so they are removed before the views are given the new
    // one.
    fileListView->ciRemoveAllItems();
    treeView->ciRemoveAllItems();
    installTree(t, true);
    addEngines(true, {7});
    for (DArrayView *v : {static_cast<DArrayView *>(treeView), static_cast<DArrayView *>(fileListView)}) {
        v->ciInitialize(this);
        v->ciInstallDataStorage(t);
    }
    // Only the rows are filled anew. The column headers, with the widths the user has set, stay as
    // they are.
    treeView->ciFillListFromTree();
    treeView->ciEnableActiveSymbol(showInactive);
    fileListView->ciEnableActiveSymbol(showInactive);
    treeView->Refresh();
    fileListView->Refresh();
    ciSetPitFields();
    treeView->ciUpdateStatusBar(t->cgGetRoot());
    UpdateObjectDisplay();
    UpdateFilterButtonStatus();
    // The selection belongs to the tree, so the run buttons have to be judged again for the new
    // one.
    SetButtonSensitivity();
}

// Empties both views and detaches them from the tree. The rows go first, while the views still
// have the tree they were filled from.
void DRestoreByTree::ciClearListboxes()
{
    if (fileListView) fileListView->ciRemoveAllItems();
    if (treeView) treeView->ciRemoveAllItems();
    tree = nullptr;
    for (DArrayView *v : {static_cast<DArrayView *>(treeView), static_cast<DArrayView *>(fileListView)}) {
        if (!v) continue;
        v->ciInitialize(this);
        v->ciInstallDataStorage(nullptr);
    }
}

// Shows the date only when the point in time is in use and gives a text; in every other case the
// label is a blank. The button is disabled here when it is not allowed, but is not enabled again.
void DRestoreByTree::ciSetPitFields()
{
    if (pitLabel) {
        const char *text = " ";
        if (usePit && *usePit == bTrue && pitDate) {
            const char *s = pitDate->cgGetDateTimeString();
            if (s) text = s;
        }
        DGuiUtil::ciSetStaticText(pitLabel, text);
    }
    if (pitAllowed == bFalse) DGuiUtil::ciDisEnableButton(pitButton, 0);
}

void DRestoreByTree::HandleOptionsButton() { editOptions(options); }

void DRestoreByTree::HandlePitRestoreButton()
{
    // Both pointers come from ciInitializeWindowItems; before that call the button does nothing.
    if (!pitDate || !usePit) return;
    // Any result but 0 ends here, with the label unchanged and the controller not informed.
    if (DPitRestore::ciDoPitRestore(pitDate, *usePit, this) != 0) return;
    ciSetPitFields();
    if (controller) controller->cgListenToInforms(INFORM_POINT_IN_TIME, nullptr);
}

// With toggle set to bTrue the setting is reversed and value is ignored. Otherwise value is taken
// over, and nothing happens, not even the question, when it is already the current setting.
void DRestoreByTree::HandleActiveInactive(vrBool_t toggle, vrBool_t value)
{
    vrBool_t old = showInactive;
    if (toggle == bTrue) {
        showInactive = showInactive == bTrue ? bFalse : bTrue;
    } else {
        if (showInactive == value) return;
        showInactive = value;
    }
    // The setting has already been changed at this point, so No has to put the old value back and
    // set the menu mark and the icon to match it.
    if (msgAlertBoxNLS(NLMSG(5156), MSGBOX_QUESTION, nullptr) == kQuestionNo) {
        showInactive = old;
        UpdateActiveMenu();
        return;
    }
    // Sent after the change, so whoever handles the inform finds the new value in showInactive;
    // ciInitializeListboxes also passes that value to both views.
    if (controller) controller->cgListenToInforms(INFORM_SHOW_INACTIVE, this);
    UpdateActiveMenu();
}

// Keeps the menu entry and the toolbar button in step, since either can be used to change the
// setting.
void DRestoreByTree::UpdateActiveMenu()
{
    bool on = showInactive == bTrue;
    if (activeEntry) activeEntry->EnableIndicator(1, on ? 1 : 0);
    if (activeButton) activeButton->setNormalIcon(on ? "tbinact" : "tbactiv");
}

void DRestoreByTree::HandleOwnAction(DTreeWindowAction action)
{
    // The second argument has no effect while toggle is bTrue.
    if (action == A::ActiveInactive) HandleActiveInactive(bTrue, bFalse);
}

// Registered with a DRestoreByTree pointer and therefore cast back to that class instead of going
// through self.
void DRestoreByTree::option_button_cb(Widget, void *c, void *)
{
    static_cast<DRestoreByTree *>(c)->HandleOptionsButton();
}
void DRestoreByTree::pit_button_cb(Widget, void *c, void *)
{
    static_cast<DRestoreByTree *>(c)->HandlePitRestoreButton();
}
void DRestoreByTree::active_button_cb(Widget, void *c, void *)
{
    static_cast<DRestoreByTree *>(c)->HandleActiveInactive(bTrue, bFalse);
}

// ---- The retrieve window

DRetrieveByTree::DRetrieveByTree(MotifComponent *parent, MotifApplication *app)
    : DServerTreeView(parent, app, kRetrieveLayout), options(nullptr), owner(parent)
{
    MotifLineForm *form = getForm();
    // Nothing is added to the shared toolbar in this window, so it can be arranged at once.
    buildToolbar(form);
    toolbar->Arrange();
    MotifLineForm *row = nullptr;
    form->addRowForm(row, "retrieve buttons");
    addRunButtons(row);
    row->addCharSpace(0.5f);
    *row += new MotifIconButton(row, "res23001", "option24", app, option_button_cb, this);
    row->addCharSpace(1);
    row->Arrange('R', -2);
    buildBody(form);
    finishWindow();
}

// As in the restore window, the first argument must be the application, because the cast is not
// checked.
DRetrieveByTree *DRetrieveByTree::ciCreateRetrieveByTree(MotifComponent *app, MotifComponent *)
{
    return new DRetrieveByTree(app, static_cast<MotifApplication *>(app));
}

int DRetrieveByTree::ciDestroyRetrieveByTree(DRetrieveByTree *w)
{
    delete w;
    return 1;
}

// Unlike in the other two windows, nodes of type 1 are drawn as directories here, not as volumes.
// There is no second path for exchanging the tree.
void DRetrieveByTree::ciInitializeListboxes(DcgServerFileSystemTree *t)
{
    installTree(t, true);
    addEngines(false, {7, 8});
    fillFirst(t);
    SetButtonSensitivity();
}

void DRetrieveByTree::ciInitializeListboxes(DcgServerRtrvFileSystemTree *t)
{
    // The cast selects the overload for the base class. Without it this function would call itself
    // without end.
    ciInitializeListboxes(static_cast<DcgServerFileSystemTree *>(t));
}

void DRetrieveByTree::ciListenToInforms(unsigned short inform, void *data)
{
    // The retrieve window leaves the information window's closing to its controller.
    if (inform == INFORM_OBJINFO_CLOSED) {
        if (controller) controller->cgListenToInforms(inform, data);
        return;
    }
    // Everything else is handled as in the shared class; the qualified name keeps the call from
    // coming back here.
    DServerTreeWindow::ciListenToInforms(inform, data);
}

void DRetrieveByTree::HandleOptionsButton() { editOptions(options); }

void DRetrieveByTree::option_button_cb(Widget, void *c, void *)
{
    static_cast<DRetrieveByTree *>(c)->HandleOptionsButton();
}

// ---- The archive-delete window

DArchiveDeleteByTree::DArchiveDeleteByTree(MotifComponent *parent, MotifApplication *app)
    : DServerTreeView(parent, app, kArchiveDeleteLayout)
{
    // The same build order as in the retrieve window, but without an options button, since this
    // window has no options record.
    MotifLineForm *form = getForm();
    buildToolbar(form);
    toolbar->Arrange();
    MotifLineForm *row = nullptr;
    form->addRowForm(row, "delete buttons");
    addRunButtons(row);
    row->addCharSpace(1);
    row->Arrange('R', -2);
    buildBody(form);
    finishWindow();
}

// Both arguments are ignored. The application is taken from gSoup and is the parent as well, so it
// must be set there before the window is created.
DArchiveDeleteByTree *DArchiveDeleteByTree::ciCreateArchiveDeleteByTree(MotifComponent *, MotifComponent *)
{
    return new DArchiveDeleteByTree(gSoup.application, gSoup.application);
}

int DArchiveDeleteByTree::ciDestroyArchiveDeleteByTree(DArchiveDeleteByTree *w)
{
    delete w;
    return 1;
}

void DArchiveDeleteByTree::ciInitializeListboxes(DcgServerFileSystemTree *t)
{
    // No load callback is registered for this tree, unlike in the restore and retrieve windows.
    installTree(t, false);
    addEngines(true, {7, 8});
    fillFirst(t);
    SetButtonSensitivity();
}

void DArchiveDeleteByTree::ciInitializeListboxes(DcgServerRtrvFileSystemTree *t)
{
    // The cast leads to the overload above; without it the call would be endless.
    ciInitializeListboxes(static_cast<DcgServerFileSystemTree *>(t));
}

void DServerTreeWindow::editOptions(DcgRestOptions *o)
{
    // Without an options record the dialog is not opened.
    if (!o) return;
    // The dialog edits a copy; Cancel leaves the controller's record as it was.
    DcgRestOptions copy = *o;
    // A result of 0 means that the changes were accepted, and only then are they copied back.
    if (DRestoreOptionsDialog::ciDoRestoreOptions(&copy, this) == 0) *o = copy;
}

// ---- The controllers' hooks

void DInstallServerTreeWindows()
{
    // The controllers know these windows only by their view types and reach them through the
    // functions set here, so this has to run before a controller asks for a window.
    dcgViews.createRestoreByTree = [](MotifComponent *a, MotifComponent *b) -> DcgRestoreView * {
        return DRestoreByTree::ciCreateRestoreByTree(a, b);
    };
    dcgViews.destroyRestoreByTree = [](DcgRestoreView *w) {
        // The downward cast is not checked: each destroy function must be given a window made by
        // the create function of the same kind.
        DRestoreByTree::ciDestroyRestoreByTree(static_cast<DRestoreByTree *>(w));
    };
    dcgViews.createRetrieveByTree = [](MotifComponent *a, MotifComponent *b) -> DcgRetrieveView * {
        return DRetrieveByTree::ciCreateRetrieveByTree(a, b);
    };
    dcgViews.destroyRetrieveByTree = [](DcgRetrieveView *w) {
        DRetrieveByTree::ciDestroyRetrieveByTree(static_cast<DRetrieveByTree *>(w));
    };
    dcgViews.createArchiveDeleteByTree = [](MotifComponent *a, MotifComponent *b) -> DcgArchiveDeleteView * {
        return DArchiveDeleteByTree::ciCreateArchiveDeleteByTree(a, b);
    };
    dcgViews.destroyArchiveDeleteByTree = [](DcgArchiveDeleteView *w) {
        DArchiveDeleteByTree::ciDestroyArchiveDeleteByTree(static_cast<DArchiveDeleteByTree *>(w));
    };
    // Asked by the restore and retrieve controllers before a run of these windows.
    dcgViews.doRestoreDestination = DRestoreDestinationDialog::ciDoRestoreDestination;
}
