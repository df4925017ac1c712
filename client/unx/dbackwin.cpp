// The backup and archive windows over the local file systems.
#include "client/unx/dbackwin.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcgfilter.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgstatus.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/darchopt.h"
#include "client/unx/dbackopt.h"
#include "client/unx/dfinddlg.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dlayout.h"
#include "client/unx/dlistbox.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/dobjinfo.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmenu.h"
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/motpaned.h"
#include "client/unx/motif/mottext.h"
#include "common/nls/nlmsg.h"
#include "common/ut/linklist.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Menu entry ids; the ids not named here (and the help menu's) go to the window's help.
enum : int {
    // Cut, copy and paste must stay the lowest ids, because createMenu picks them out with a test
    // for ids up to kPaste.
    kCut = 0,
    kCopy = 1,
    kPaste = 2,
    kFind = 3,
    kClose = 4,
    kSortName = 5,
    kSortSize = 6,
    kSortDate = 7,
    kInfo = 10,
    kExpandOne = 11,
    kExpandAll = 12,
    kCollapseOne = 13,
    kCollapseAll = 14,
    kLayout = 17,
    kSelect = 18,
    kDeselect = 19,
    // Upper end of the loop that gives menu entries their direct help; a new entry with a higher
    // id needs this raised.
    kLastDirectHelp = 19,
};

// A row is one of three things, tested in this order: a pull-down if pulldown is set, a separator
// if label is 0 too, otherwise an entry.
struct MenuRow {
    int pulldown; // non-zero: a new pull-down with this label
    int label;    // 0 with pulldown 0: a separator
    int id;
    const char *name;
};

// Both windows build their menu from this one table, in table order. Their differences come from
// the layout: whether cut, copy and paste are enabled, and which help menu is added.
constexpr MenuRow kMenu[] = {
    {NLMSG(15200), 0, 0, nullptr},
    {0, NLMSG(15201), kCut, nullptr},
    {0, NLMSG(15202), kCopy, nullptr},
    {0, NLMSG(15203), kPaste, nullptr},
    {0, 0, 0, nullptr},
    {0, NLMSG(15210), kFind, "res1005"},
    {0, 0, 0, nullptr},
    {0, NLMSG(15204), kClose, nullptr},
    {NLMSG(15237), 0, 0, nullptr},
    {0, NLMSG(15211), kInfo, "res1022"},
    {0, 0, 0, nullptr},
    {0, NLMSG(15238), kSelect, "res1039"},
    {0, NLMSG(15239), kDeselect, "res1040"},
    {0, 0, 0, nullptr},
    {0, NLMSG(15212), kExpandOne, "res1023"},
    {0, NLMSG(15213), kExpandAll, "res1024"},
    {0, NLMSG(15214), kCollapseOne, "res1025"},
    {0, NLMSG(15215), kCollapseAll, "res1026"},
    {NLMSG(15205), 0, 0, nullptr},
    {0, NLMSG(15206), kSortName, "res1016"},
    {0, NLMSG(15207), kSortSize, "res1016"},
    {0, NLMSG(15208), kSortDate, "res1016"},
    {0, 0, 0, nullptr},
    {0, NLMSG(15236), kLayout, "res1053"},
};

// The file list's columns after the name: title, item type and the key word of their settings.
struct FileColumn {
    int title;
    cgColItemType_t itemType;
    const char *key;
    int defaultWidth;
};
// Settings are matched to columns by position, so the order here must be the order in which
// ciInitializeListboxes adds the headers. The first column, the name, is always shown and has no
// setting for visibility.
constexpr FileColumn kFileColumns[] = {
    {NLMSG(15101), 1, "Name", 25},      {NLMSG(15102), 2, "Size", 16},       {NLMSG(15103), 3, "Created", 20},
    {NLMSG(15109), 14, "Modified", 20}, {NLMSG(15105), 6, "Management", 12},
};
// In characters, like the default widths in the table above.
constexpr int kDirectoryDefaultWidth = 50;
// Position of the divider between tree and file list, on the scale from 0 to 100 that is allowed
// when the setting is read.
constexpr int kDividerDefault = 50;
constexpr int kMinWidth = 1, kMaxWidth = 99;
constexpr int kCountText = 256;

// What sets the backup window apart from the archive window in the shared code. The first name
// also starts its settings keys, and the false leaves cut, copy and paste greyed.
constexpr DLocalTreeLayout kBackupLayout = {
    "BackupWindow", "res20000",        NLMSG(15287),       "bkup", "res20005",   "bkup24",   NLMSG(15282),
    NLMSG(15283),   "res20004",        "res20004",         "",     NLMSG(15244), "res30007", NLMSG(15605),
    false,          INFORM_BACKUP_RUN, INFORM_BACKUP_CLOSE};
// Here the edit entries are enabled, and MenuSelected passes them on to DoCut, DoCopy and DoPaste.
constexpr DLocalTreeLayout kArchiveLayout = {"ArchiveWindow",     "res22000",   NLMSG(15014), "arch",
                                             "res22005",          "arch24",     NLMSG(15010), NLMSG(15011),
                                             "res22004",          "res22004",   "res20001",   NLMSG(15245),
                                             "res30008",          NLMSG(15607), true,         INFORM_ARCHIVE_RUN,
                                             INFORM_ARCHIVE_CLOSE};

// Puts the window name in front, so the two windows keep separate settings: BackupWindow and
// Fileview.Size.Width give BackupWindow.Fileview.Size.Width. The result is a temporary, and the
// callers use its text within the same statement.
std::string key(const DLocalTreeLayout &layout, const char *rest)
{
    return std::string(layout.windowName) + "." + rest;
}

DcgBaseDataServer *storeOf(MotifApplication *app)
{
    return app ? static_cast<DcgBaseDataServer *>(app->getBaseDataServer()) : nullptr;
}

// At least 1, because the destructor divides pixel widths by it.
int charWidthOf(MotifApplication *app)
{
    int w = app ? app->getAverageCharWidth() : 1;
    return w > 0 ? w : 1;
}

// Accepts null, so callers need not check whether a control has been built.
void setSensitive(MotifComponent *c, bool on)
{
    if (!c) return;
    if (on) c->sensitive();
    else c->insensitive();
}

} // namespace

// ---- What both windows do alike

template <typename View>
DLocalByTree<View>::DLocalByTree(MotifComponent *parent, MotifApplication *app, const DLocalTreeLayout &l)
    : DBaseWindow(parent, app, l.shellName), layout(l), tree(nullptr), filterEngine(nullptr), statusLabel(nullptr),
      objectCountLabel(nullptr), treeView(nullptr), fileView(nullptr), infoWindow(nullptr), findDialog(nullptr),
      toolbar(nullptr), menuBar(nullptr), filterButton(nullptr), runButton(nullptr), estimateButton(nullptr),
      application(app), sortByName(nullptr), sortByDate(nullptr), sortBySize(nullptr), panedForm(nullptr),
      layoutWindow(nullptr), filterActive(0), closedFlag(nullptr)
{
    // The menu and then the toolbar go to the top of the form. The derived constructors add their
    // rows after this and finish with buildBody, which arranges the form.
    createMenu();
    toolbar = new DToolBar(getForm(), this);
    toolbar->AddButton("tbinfo", "res2700", info_cb, this);
    toolbar->AddButton("tbmagnif", "res2900", find_cb, this);
    toolbar->AddButton("tbsel", "", select_cb, this);
    toolbar->AddButton("tbdesel", "", deselect_cb, this);
    toolbar->Arrange();
}

template <typename View> void DLocalByTree<View>::createMenu()
{
    MotifLineForm *form = getForm();
    auto *menu = new MotifMenu(form, "menu");
    menuBar = menu;
    *form += menu;
    // One callback serves the whole menu; the id of the chosen entry reaches menu_cb in the call
    // data.
    menu->setCallback(menu_cb, this);
    for (const MenuRow &row : kMenu) {
        if (row.pulldown) {
            DUnxHelp::InstallDirectHelpCallback(menu->AddMenuPulldown(row.pulldown, "res30503"));
        } else if (!row.label) {
            menu->AddSeparator();
        } else {
            MotifMenuEntry *entry = menu->AddMenuEntry(row.label, row.id, nullptr, nullptr, row.name);
            if (!entry) continue;
            // Greyed and not left out, so both windows have the same menu. MenuSelected checks the
            // same flag before it acts.
            if (row.id <= kPaste && !layout.editEntries) entry->DisableItem();
            // These three entries are remembered because UpdateSortMenu marks the one that matches
            // the present order.
            if (row.id == kSortName) sortByName = entry;
            if (row.id == kSortSize) sortBySize = entry;
            if (row.id == kSortDate) sortByDate = entry;
        }
    }
    // The archive window has its help pull-down before the entries' direct help, the backup window after.
    if (layout.editEntries) DUnxHelp::CreateHelpMenu(menu, layout.helpMenu);
    // Runs through each number from 0 to 19, including ones the table does not use, such as 8 and
    // 9; an id without a widget is skipped.
    for (int id = 0; id <= kLastDirectHelp; ++id)
        if (Widget w = menu->getWidget(id)) DUnxHelp::InstallDirectHelpCallback(w);
    if (!layout.editEntries) DUnxHelp::CreateHelpMenu(menu, layout.helpMenu);
}

// Adds the run, estimate and options buttons and returns the row unarranged, so the derived
// constructor can add its own controls and must then call Arrange itself.
template <typename View> MotifLineForm *DLocalByTree<View>::buildCommandRow(MotifButtonCallback options)
{
    MotifLineForm *row = nullptr;
    getForm()->addRowForm(row, "command row");
    row->addCharSpace(0.5f);
    runButton = new MotifIconTextButton(row, layout.runName, layout.runIcon, DGuiUtil::ciGetNLSMessage(layout.runText),
                                        application, run_cb, this);
    *row += runButton;
    row->addCharSpace(0.5f);
    estimateButton = new MotifIconTextButton(row, "res20006", "est24", DGuiUtil::ciGetNLSMessage(layout.estimateText),
                                             application, estimate_cb, this);
    *row += estimateButton;
    row->addCharSpace(0.5f);
    *row += new MotifIconButton(row, layout.optionsName, "option24", application, options, this);
    return row;
}

// Adds the two views and the status row, then arranges the whole form. It must therefore come
// after the derived class has added its rows, which end up above the views.
template <typename View> void DLocalByTree<View>::buildBody()
{
    MotifLineForm *form = getForm();
    form->addSeparator('S');
    panedForm = new MotifPanedForm(form, layout.panedName, 'R');
    *form += panedForm;
    MotifLineForm *left = panedForm->getForm(0), *right = panedForm->getForm(1);
    treeView = new DHierArrayView(left, "res20001", application);
    *left += treeView;
    left->Arrange('R', 0);
    fileView = new DListArrayView(right, "res20002", application);
    *right += fileView;
    right->Arrange('R', 0);
    // Each view gets to know the other, since they show two sides of one tree.
    treeView->fileList = fileView;
    fileView->treeView = treeView;
    treeView->ciSetConnectedViews(fileView, nullptr);
    fileView->ciSetConnectedViews(treeView, nullptr);
    // The position of the paned form, taken while it is still the last child. After the status row
    // has been added, childCount - 1 would name that row instead.
    const int paned = form->childCount - 1;

    MotifLineForm *status = nullptr;
    form->addRowForm(status, "status row");
    status->addCharSpace(0.6f);
    objectCountLabel = new MotifLabel(status, "", " ", 'L');
    *status += objectCountLabel;
    status->addCharSpace(0.6f);
    status->addSeparator('S');
    status->addCharSpace(0.6f);
    statusLabel = new MotifLabel(status, "", " ", 'L');
    *status += statusLabel;
    // The same step for the status label, so that Arrange names the label and not the button added
    // after it.
    const int slack = status->childCount - 1;
    status->addCharSpace(0.6f);
    status->addSeparator('S');
    filterButton = new MotifIconButton(status, layout.filterName, "fltoff24", application, filter_cb, this);
    *status += filterButton;
    status->Arrange('R', slack);
    form->Arrange('C', paned);

    DUnxHelp::InstallHelpCallback(getWidget());
    setTitel(layout.title);
    setShellIcon(layout.icon);
    // Closing through the window manager takes the same path as the menu's close entry, by way of
    // HandleCancelButton.
    setShellDeleteFunction(close_cb, this);
}

template <typename View> DLocalByTree<View>::~DLocalByTree()
{
    // Tells a sendAndSurvive call still on the stack that the window is gone, so that it does not
    // touch it on return.
    if (closedFlag) *closedFlag = true;
    DcgBaseDataServer *store = storeOf(application);
    const int cw = charWidthOf(application);
    if (store && treeView && fileView) {
        // Slot 0 is the tree's single column, and slots 1 to 5 are the file list's columns in the
        // order of kFileColumns.
        int widths[6] = {}, visible[6] = {};
        int n = 0;
        // One running index crosses both lists, which is why the file columns are read back at i +
        // 1 below.
        for (DcgColumnHeaderList *list : {treeView->columns, fileView->columns}) {
            if (!list) continue;
            list->cgPrimeIterator();
            for (DcgColHeadItem *c = list->cgGetNextColumn(); c && n < 6; c = list->cgGetNextColumn(), ++n) {
                // Whole characters: with 7 pixels a character, 175 pixels give 25, and so do 178.
                // An unchanged column returns exactly the number it was built from.
                widths[n] = static_cast<int>(c->width) / cw;
                visible[n] = c->visible ? 1 : 0;
            }
        }
        // Saved only when all six columns are there. A window closed before ciInitializeListboxes
        // has added the headers leaves the stored widths as they were.
        if (n == 6) {
            store->setInt(key(layout, "Dirview.Directory.Width").c_str(), widths[0]);
            for (int i = 0; i < 5; ++i) {
                std::string base = std::string("Fileview.") + kFileColumns[i].key;
                store->setInt(key(layout, (base + ".Width").c_str()).c_str(), widths[i + 1]);
                // The name column is skipped, because its visibility is never read.
                if (i > 0) store->setInt(key(layout, (base + ".Visible").c_str()).c_str(), visible[i + 1]);
            }
        }
        if (panedForm) store->setInt(key(layout, "Doubleview.Divider").c_str(), panedForm->getScaleValue());
    }
    // The dialogs are shells of this window's widget: each is taken off the screen before it goes.
    for (DBaseWindow *w : {static_cast<DBaseWindow *>(layoutWindow), static_cast<DBaseWindow *>(infoWindow),
                           static_cast<DBaseWindow *>(findDialog)})
        if (w && w->isManaged()) w->unmanage();
    // The layout dialog was built on the file list's columns and goes first. The tree and the
    // filter engine are not deleted here, since the window was only handed them.
    delete layoutWindow;
    unmanage();
    delete infoWindow;
    delete findDialog;
    delete toolbar;
}

// Second stage after the constructor: connects the window to a tree, shows it, restores its
// settings and fills the views. Without a tree or without both views it returns early, and the
// window is not shown from here.
template <typename View> void DLocalByTree<View>::ciInitializeListboxes(DcgClientFileSystemTree *t)
{
    tree = t;
    if (!tree || !treeView || !fileView) return;
    tree->cgSetStyleFlags(tree->cgGetStyleFlags() | 1);
    // Progress of loading the tree goes to the status bar code, with the controller as its
    // context.
    tree->cgRegisterCallback(DcgStatusBar::cgLoadTreeCallback, controller);
    // The drawing engines are registered before the views are filled, so a node's type already has
    // one when its row is drawn. Each registration gets an object of its own.
    tree->cgAddDrawingEngine(nodeVolume, new DListDrawingDirectory());
    tree->cgAddDrawingEngine(nodeDirectory, new DListDrawingDirectory());
    tree->cgAddDrawingEngine(nodeFile, new DListDrawingFile());
    for (unsigned char type : {7, 4, 5, 6}) tree->cgAddDrawingEngine(type, new DListDrawingBaseNode());
    manageAt(layout.windowName);

    DcgBaseDataServer *store = storeOf(application);
    // The value starts as the default, which stands when there is no store. The window's name is
    // put in front of the key here.
    auto read = [&](const char *rest, int def, int lo, int hi) {
        int value = def;
        if (store) store->getInt(key(layout, rest).c_str(), &value, def, lo, hi);
        return value;
    };
    const int directoryWidth = read("Dirview.Directory.Width", kDirectoryDefaultWidth, kMinWidth, kMaxWidth);
    int widths[5], visible[5];
    for (int i = 0; i < 5; ++i) {
        std::string base = std::string("Fileview.") + kFileColumns[i].key;
        widths[i] = read((base + ".Width").c_str(), kFileColumns[i].defaultWidth, kMinWidth, kMaxWidth);
        // The name column is always visible, whatever the settings hold.
        visible[i] = i == 0 ? 1 : read((base + ".Visible").c_str(), 1, 0, 1);
    }
    const int divider = read("Doubleview.Divider", kDividerDefault, 0, 100);

    // The order for each view is to initialize it, then give it the tree. The list is filled from
    // the tree after both views have been prepared, and the draw and click functions follow the
    // filling.
    treeView->ciInitialize(this);
    treeView->ciInstallDataStorage(tree);
    panedForm->setScaleValue(divider);
    fileView->ciInitialize(this);
    fileView->ciInstallDataStorage(tree);
    treeView->ciFillListFromTree();
    treeView->setDrawFunction(DHierArrayView::draw_cell_cb, treeView);
    treeView->setClickFunction(DHierArrayView::click_cell_cb, treeView);
    fileView->setDrawFunction(DListArrayView::draw_cell_cb, fileView);
    fileView->setClickFunction(DListArrayView::click_cell_cb, fileView);

    const int cw = charWidthOf(application);
    // Settings hold characters and headers need pixels: the default of 50 characters at 7 pixels
    // each gives a header of 350 pixels.
    treeView->ciAddColHeader(new DcgColHeadItem(DGuiUtil::ciGetNLSMessage(NLMSG(15106)),
                                                static_cast<unsigned>(directoryWidth * cw), sortTypeAscending, 1, 1));
    // Needed after the headers are added, since the view's size depends on their widths.
    treeView->ciForceSizeRecalc();
    for (int i = 0; i < 5; ++i) {
        auto *c = new DcgColHeadItem(DGuiUtil::ciGetNLSMessage(kFileColumns[i].title),
                                     static_cast<unsigned>(widths[i] * cw), sortTypeAscending, kFileColumns[i].itemType,
                                     1);
        // A hidden column is added all the same, only marked as hidden. The layout dialog can then
        // offer it, and the destructor still counts six columns.
        c->visible = visible[i] ? 1 : 0;
        fileView->ciAddColHeader(c);
    }
    fileView->ciForceSizeRecalc();

    // Done by hand because the modified callbacks are set below, after the first filling, and so
    // have reported nothing yet.
    UpdateSortMenu();
    UpdateObjectDisplay();
    UpdateFilterButtonStatus();
    treeView->ciSetModifiedCallback(modified_cb, this);
    fileView->ciSetModifiedCallback(modified_cb, this);
    // Built on the file list's columns, so it has to wait until they are added. The tree's one
    // column is not part of the dialog.
    layoutWindow = new DLayoutWindow(this, application, fileView->columns, layout.layoutTitle, layout.layoutTitle,
                                     bTrue, nullptr, nullptr, "res3400", "res3401");
    SetButtonSensitivity();
}

template <typename View> void DLocalByTree<View>::ciStatusMessage(const char *text)
{
    if (statusLabel) DGuiUtil::ciSetStaticText(statusLabel, text ? text : " ");
    if (application) application->Update(2);
}

// The state also decides what the filter button does next: non-zero makes a press clear the
// filter, zero makes it open the find dialog.
template <typename View> void DLocalByTree<View>::ciUpdateFilterStatusButton(int state)
{
    filterActive = state;
    UpdateFilterButtonStatus();
}

// Handles the two informs that concern this window alone and passes the others up to the
// controller.
template <typename View> void DLocalByTree<View>::ciListenToInforms(unsigned short inform, void *data)
{
    switch (inform) {
    case INFORM_HIGHLIGHT_CHANGED:
        // An open information window follows the highlight, but a change of highlight never opens
        // one that is hidden.
        if (infoWindow && infoWindow->isManaged()) HandleInfoButton();
        break;
    case INFORM_FIND_SELECTION: SetButtonSensitivity(); break;
    default:
        if (controller) controller->cgListenToInforms(inform, data);
        break;
    }
}

// Sends an inform whose handling may delete this window, and tells whether the window still
// exists. After false the caller must not touch a member. The trick is a local variable on the
// stack, which the destructor sets through closedFlag.
template <typename View> bool DLocalByTree<View>::sendAndSurvive(unsigned short inform)
{
    // Nothing is sent without a controller, so the window cannot have gone.
    if (!controller) return true;
    bool closed = false;
    // An earlier call may still be waiting, for instance when the user closes the window while a
    // run started here is being handled. Its flag is kept so that it can be told too.
    bool *outer = closedFlag;
    closedFlag = &closed;
    // The pointer travels untyped, so it is turned into the base class first; the receiver has to
    // read it as that same class.
    controller->cgListenToInforms(inform, static_cast<DBaseWindow *>(this));
    // From here on the object no longer exists, so only locals are used. Passing the news to the
    // outer flag makes each waiting call return false in its turn.
    if (closed) {
        if (outer) *outer = true;
        return false;
    }
    // The window lives on, and the destructor must again reach the flag of the outer call, because
    // this local is about to disappear.
    closedFlag = outer;
    return true;
}

template <typename View> void DLocalByTree<View>::HandleRunButton()
{
    // The order of the test matters: tree is a member and may be read only once the window is
    // known to have survived. The selection may have changed during the run, so the buttons are
    // set anew.
    if (sendAndSurvive(layout.runInform) && tree) SetButtonSensitivity();
}

// The result can be ignored in these three, since they do nothing with the window afterwards.
template <typename View> void DLocalByTree<View>::HandleCancelButton() { sendAndSurvive(layout.closeInform); }
template <typename View> void DLocalByTree<View>::HandleEstimateButton() { sendAndSurvive(INFORM_ESTIMATE); }
template <typename View> void DLocalByTree<View>::HandleScriptButton() { sendAndSurvive(INFORM_SCRIPT); }

// Shows the highlighted object, with the tree taking precedence over the file list when both have
// a highlight.
template <typename View> void DLocalByTree<View>::HandleInfoButton()
{
    if (!treeView || !fileView) return;
    DcgBaseNode *data = treeView->ciGetHighlightedData();
    void *item = nullptr;
    if (!data) {
        data = fileView->ciGetHighlightedData();
        item = fileView->ciGetHighlightedItem();
    } else {
        item = treeView->ciGetHighlightedItem();
    }
    if (data) {
        // Created on first use and then kept, so later calls only bring it back to the screen.
        if (!infoWindow) infoWindow = DObjInformation::ciCreateObjInformation(this, this, nullptr);
        else infoWindow->manage();
        // Tested again because the creation above may have given null.
        if (infoWindow) infoWindow->ciSetData(data, item, tree);
    } else if (infoWindow) {
        infoWindow->manage();
        // The archive window keeps the tree for the empty state, the backup window does not.
        infoWindow->ciSetData(nullptr, nullptr, layout.editEntries ? tree : nullptr);
    }
}

// Opens the find dialog, created once and reused, with the highlighted directory as its starting
// point.
template <typename View> void DLocalByTree<View>::HandleFindButton()
{
    if (!tree || !treeView) return;
    void *node = nullptr;
    int cell = treeView->getFirstHighlight(&node);
    if (!filterEngine) filterEngine = tree->cgGetFilterEngine();
    if (!findDialog) findDialog = DFindDialog::ciCreateFindDialog(this, this, filterEngine);
    else findDialog->manage();
    if (!findDialog) return;
    // Without a highlight the cell is -1, which the unsigned argument cannot carry, so 0 is
    // passed. The start node then comes from ciGetLastNode instead of the highlight.
    findDialog->ciSetDirListbox(treeView, static_cast<unsigned>(cell < 0 ? 0 : cell));
    if (cell < 0) node = treeView->ciGetLastNode();
    findDialog->ciSetStartNode(node);
}

// One button with two meanings: with no filter active it opens the find dialog, otherwise it
// removes the filter.
template <typename View> void DLocalByTree<View>::HandleFilterStatusButton()
{
    if (!filterActive) {
        HandleFindButton();
        return;
    }
    // The filter may have been set without the find dialog having been opened from here, so the
    // engine may still have to be fetched.
    if (!filterEngine && tree) filterEngine = tree->cgGetFilterEngine();
    if (filterEngine) filterEngine->cgReset();
    // Follows the engine's reset, so the file list starts over without the filter.
    if (fileView) fileView->Reset();
    filterActive = 0;
    UpdateFilterButtonStatus();
}

// Both views get the request, so neither the menu nor the toolbar needs to know which of them
// holds the highlight.
template <typename View> void DLocalByTree<View>::select(bool on)
{
    if (!treeView || !fileView) return;
    if (on) {
        treeView->ciDoSelectFile();
        fileView->ciDoSelectFile();
    } else {
        treeView->ciDoDeselectFile();
        fileView->ciDoDeselectFile();
    }
}

template <typename View> void DLocalByTree<View>::MenuSelected(int id)
{
    switch (id) {
    case kCut:
    case kCopy:
    case kPaste:
        // Stops the edit commands in the backup window even if one should arrive past its greyed
        // entries.
        if (!layout.editEntries) break;
        if (id == kCut) DoCut();
        if (id == kCopy) DoCopy();
        if (id == kPaste) DoPaste();
        break;
    case kFind: HandleFindButton(); break;
    case kClose: HandleCancelButton(); break;
    case kInfo: HandleInfoButton(); break;
    case kSelect: select(true); break;
    case kDeselect: select(false); break;
    case kExpandOne:
    case kExpandAll:
        if (treeView) treeView->ciDoExpandHighlighted(id == kExpandAll ? bTrue : bFalse);
        break;
    case kCollapseOne:
    case kCollapseAll:
        if (treeView) treeView->ciDoCollapseHighlighted(id == kCollapseAll ? bTrue : bFalse);
        break;
    case kSortName: SortFiles(sortName); break;
    case kSortSize: SortFiles(sortSize); break;
    // The date entry sorts by modification date, although UpdateSortMenu also marks it for the
    // other two dates.
    case kSortDate: SortFiles(sortModified); break;
    case kLayout:
        if (layoutWindow) layoutWindow->Popup();
        break;
    default: DUnxHelp::HandleMenuEntry(this, id, layout.helpKey); break;
    }
}

// Run and estimate need something selected. The state of the root stands for the whole tree, and a
// state other than selNone is enough to enable both.
template <typename View> void DLocalByTree<View>::SetButtonSensitivity()
{
    if (!tree) return;
    const bool any = tree->cgGetSelectionState(tree->cgGetRoot()) != selNone;
    setSensitive(runButton, any);
    setSensitive(estimateButton, any);
}

// Marks the entry that matches the file list's order. Created and accessed dates have no entry of
// their own, so a list sorted by either of them marks the date entry.
template <typename View> void DLocalByTree<View>::UpdateSortMenu()
{
    if (!fileView) return;
    const DSortNodeSortingItem k = fileView->ciGetSortState();
    const char byName = k == sortName, bySize = k == sortSize,
               byDate = k == sortModified || k == sortCreated || k == sortAccessed;
    if (sortByName) sortByName->EnableIndicator(byName, byName);
    if (sortBySize) sortBySize->EnableIndicator(bySize, bySize);
    if (sortByDate) sortByDate->EnableIndicator(byDate, byDate);
}

template <typename View> void DLocalByTree<View>::SortFiles(DSortNodeSortingItem k)
{
    if (!fileView) return;
    fileView->ciSortItems(k);
    // Brings the marks in line with the order the view reports after sorting.
    UpdateSortMenu();
}

template <typename View> void DLocalByTree<View>::UpdateObjectDisplay()
{
    if (!fileView || !objectCountLabel) return;
    char text[kCountText];
    DGuiUtil::ciObjectCountText(fileView->getNumberOfCells(), text, sizeof text);
    DGuiUtil::ciSetStaticText(objectCountLabel, text);
}

template <typename View> void DLocalByTree<View>::UpdateFilterButtonStatus()
{
    if (filterButton) filterButton->setNormalIcon(filterActive ? "filton24" : "fltoff24");
}

// Receives changes from both views and refreshes just the part of the window that depends on each:
// the sort marks, the two buttons or the object count.
template <typename View> void DLocalByTree<View>::FileViewModified(DArrayView_ModifiedItem item)
{
    switch (item) {
    case DARRAYVIEW_SORTED: UpdateSortMenu(); break;
    case DARRAYVIEW_SELECTED:
    case DARRAYVIEW_DESELECTED: SetButtonSensitivity(); break;
    case DARRAYVIEW_RELOADED: UpdateObjectDisplay(); break;
    default: break;
    }
}

template <typename View> void DLocalByTree<View>::menu_cb(Widget, void *d, void *callData)
{
    // The call data points to the id of the chosen entry; without it there is nothing to act on.
    if (callData) static_cast<DLocalByTree *>(d)->MenuSelected(*static_cast<int *>(callData));
}
template <typename View> void DLocalByTree<View>::run_cb(Widget, void *d, void *)
{
    static_cast<DLocalByTree *>(d)->HandleRunButton();
}
template <typename View> void DLocalByTree<View>::estimate_cb(Widget, void *d, void *)
{
    static_cast<DLocalByTree *>(d)->HandleEstimateButton();
}
template <typename View> void DLocalByTree<View>::info_cb(Widget, void *d, void *)
{
    static_cast<DLocalByTree *>(d)->HandleInfoButton();
}
template <typename View> void DLocalByTree<View>::find_cb(Widget, void *d, void *)
{
    static_cast<DLocalByTree *>(d)->HandleFindButton();
}
template <typename View> void DLocalByTree<View>::select_cb(Widget, void *d, void *)
{
    static_cast<DLocalByTree *>(d)->select(true);
}
template <typename View> void DLocalByTree<View>::deselect_cb(Widget, void *d, void *)
{
    static_cast<DLocalByTree *>(d)->select(false);
}
template <typename View> void DLocalByTree<View>::filter_cb(Widget, void *d, void *)
{
    static_cast<DLocalByTree *>(d)->HandleFilterStatusButton();
}
template <typename View> void DLocalByTree<View>::close_cb(Widget, void *d, void *)
{
    static_cast<DLocalByTree *>(d)->HandleCancelButton();
}
template <typename View> void DLocalByTree<View>::modified_cb(void *context, DArrayView_ModifiedItem item)
{
    static_cast<DLocalByTree *>(context)->FileViewModified(item);
}

// The member functions are defined in this source file, so the two forms used elsewhere must be
// instantiated here. A further kind of view would need its own line.
template class DLocalByTree<DcgBackupView>;
template class DLocalByTree<DcgArchiveView>;

// ---- The backup window

DBackupByTree *DBackupByTree::ciCreateBackupByTree(MotifComponent *application, MotifComponent *)
{
    // The first argument must really be the application, because the cast does not check it. It
    // serves as both parent and application.
    auto *app = static_cast<MotifApplication *>(application);
    return new DBackupByTree(app, app);
}

void DBackupByTree::ciDestroyBackupByTree(DBackupByTree *window)
{
    if (!window) return;
    // Cleared before the deletion, so that nothing called while the window is being taken down can
    // reach the tree through it.
    window->tree = nullptr;
    delete window;
}

DBackupByTree::DBackupByTree(MotifComponent *parent, MotifApplication *app)
    : DLocalByTree<DcgBackupView>(parent, app, kBackupLayout), options{}, backupTypeMenu(nullptr), menuFilled(0)
{
    // The row comes back unarranged, so the backup type menu can still be added before Arrange
    // closes it off. buildBody comes last.
    MotifLineForm *row = buildCommandRow(options_cb);
    row->addCharSpace(0.5f);
    backupTypeMenu = new MotifOptionMenu(row, "res20003", " ");
    backupTypeMenu->setCallback(type_cb, this);
    *row += backupTypeMenu;
    row->addCharSpace(1);
    row->Arrange('R', -2);
    buildBody();
}

DBackupByTree::~DBackupByTree() {}

// The options are replaced on each call but the menu is filled only once, since a second pass
// would add the same backup types again.
void DBackupByTree::ciInitializeOptions(DcgBaOptions o)
{
    options = o;
    if (menuFilled) return;
    // The value of an entry is its index in backupTypes, and OptionMenuChanged stores that value
    // as the chosen type.
    for (unsigned i = 0; i < DCG_BACKUP_TYPES; ++i)
        backupTypeMenu->addOption(DGuiUtil::ciGetNLSMessage(static_cast<int>(options.backupTypes[i].messageNumber)),
                                  static_cast<int>(i));
    menuFilled = 1;
}

void DBackupByTree::ciInitializeWindowItems()
{
    DcgStatusBar::cgCustomMessage(this, static_cast<MessageType_t>(0), nullptr);
}

// The dialog works on a copy, so Cancel leaves the options untouched. After OK the three choices
// are copied back; the forced mask only goes in.
void DBackupByTree::HandleBackupOptionsButton()
{
    DciBackupOptionsDialogData data{options.forcedMask, options.compression, options.compressAlways,
                                    options.memoryEfficient};
    if (DBackupOptionsDialog::ciDoBackupOptions(&data, this) != 0) return;
    options.compression = data.compression;
    options.compressAlways = data.compressAlways;
    options.memoryEfficient = data.memoryEfficient;
}

void DBackupByTree::OptionMenuChanged()
{
    int value = 0;
    backupTypeMenu->getActualOption(nullptr, &value);
    // A negative value is not a type index, and the earlier choice then stays.
    if (value >= 0) options.chosenType = static_cast<uint8_t>(value);
}

void DBackupByTree::options_cb(Widget, void *d, void *)
{
    static_cast<DBackupByTree *>(d)->HandleBackupOptionsButton();
}
void DBackupByTree::type_cb(Widget, void *d, void *) { static_cast<DBackupByTree *>(d)->OptionMenuChanged(); }

// ---- The archive window

DArchiveByTree *DArchiveByTree::ciCreateArchiveByTree(MotifComponent *application, MotifComponent *)
{
    auto *app = static_cast<MotifApplication *>(application);
    return new DArchiveByTree(app, app);
}

void DArchiveByTree::ciDestroyArchiveByTree(DArchiveByTree *window)
{
    if (!window) return;
    // Cleared first for the same reason as in the backup window.
    window->tree = nullptr;
    delete window;
}

DArchiveByTree::DArchiveByTree(MotifComponent *parent, MotifApplication *app)
    : DLocalByTree<DcgArchiveView>(parent, app, kArchiveLayout), options{}, descriptionField(nullptr),
      descriptionButton(nullptr)
{
    MotifLineForm *row = buildCommandRow(options_cb);
    row->addCharSpace(1);
    row->Arrange('R', -2);

    // The description row is added before buildBody, which places it between the command row and
    // the views.
    MotifLineForm *describe = nullptr;
    getForm()->addRowForm(describe, "description row");
    describe->addCharSpace(0.5f);
    *describe += new MotifLabel(describe, "res22003", NLMSG(15013), 'L');
    descriptionField = new MotifTextLine(describe, "res22003", nullptr, nullptr);
    *describe += descriptionField;
    // Position of the text field, taken before the button follows it, so that Arrange names the
    // field.
    const int slack = describe->childCount - 1;
    descriptionButton = new MotifPushButton(describe, "res22003", NLMSG(15895), describe_cb, this);
    *describe += descriptionButton;
    describe->addCharSpace(1);
    describe->Arrange('R', slack);
    buildBody();
}

DArchiveByTree::~DArchiveByTree() {}

// Offers the first stored description as the starting text; without a list, or with no text in its
// first item, the field is empty.
void DArchiveByTree::ciInitializeWindowItems()
{
    const char *first = nullptr;
    if (options.descriptions)
        first = static_cast<const char *>(options.descriptions->llGetData(
            options.descriptions, options.descriptions->llGetItemAt(options.descriptions, 0)));
    DGuiUtil::ciSetEditFieldText(descriptionField, first ? first : "");
    // The button that opens the list of descriptions works only when descriptionQuery is exactly
    // 1.
    setSensitive(descriptionButton, options.descriptionQuery == 1);
    DcgStatusBar::cgCustomMessage(this, static_cast<MessageType_t>(0), nullptr);
}

// The typed description enters the options only here, so callers must use this method and not the
// member. The copy returned shares the list of descriptions with the window.
DcgArOptions DArchiveByTree::ciGetOptions()
{
    DGuiUtil::ciGetEditFieldText(descriptionField, options.description, DCG_DESCRIPTION_SIZE - 1);
    return options;
}

void DArchiveByTree::SelectDescription()
{
    auto *selector = new DArchiveDescriptionSelector(this, application);
    if (!selector) return;
    const int index = selector->ciDoSelection(options.descriptions);
    delete selector;
    // A negative index means that nothing was chosen, and the field keeps its text. Otherwise the
    // index counts within the same list the selector was given.
    if (index < 0 || !options.descriptions) return;
    llNode_t *item = options.descriptions->llGetItemAt(options.descriptions, static_cast<uint32_t>(index));
    const char *text = static_cast<const char *>(options.descriptions->llGetData(options.descriptions, item));
    if (text) DGuiUtil::ciSetEditFieldText(descriptionField, text);
}

// Works like the backup options: the dialog gets a copy, and only a result of 0 brings the choices
// back. The locked flags and the menu of choices go in but are not returned.
void DArchiveByTree::HandleArchiveOptionsButton()
{
    DciArchiveOptionsDialogData data{options.lockedFlags, options.mcMenu,         options.mcChoice,
                                     options.compression, options.compressAlways, options.deleteFiles,
                                     options.overrideMC};
    if (DArchiveOptionsDialog::ciDoArchiveOptions(&data, this) != 0) return;
    options.compression = data.compression;
    options.compressAlways = data.compressAlways;
    options.deleteFiles = data.deleteFiles;
    options.overrideMC = data.overrideMC;
    options.mcChoice = data.mcChoice;
}

void DArchiveByTree::options_cb(Widget, void *d, void *)
{
    static_cast<DArchiveByTree *>(d)->HandleArchiveOptionsButton();
}
void DArchiveByTree::describe_cb(Widget, void *d, void *) { static_cast<DArchiveByTree *>(d)->SelectDescription(); }

// ---- The controllers' hooks

void DInstallLocalTreeWindows()
{
    // The controllers reach the windows through this table of functions and know them only as
    // views, so it must be filled before a controller opens one of them.
    dcgViews.createBackupByTree = [](MotifComponent *a, MotifComponent *b) -> DcgBackupView * {
        return DBackupByTree::ciCreateBackupByTree(a, b);
    };
    dcgViews.destroyBackupByTree = [](DcgBackupView *w) {
        // The cast back is unchecked, so a view passed here must have come from the matching
        // create function; the archive pair follows the same rule.
        DBackupByTree::ciDestroyBackupByTree(static_cast<DBackupByTree *>(w));
    };
    dcgViews.createArchiveByTree = [](MotifComponent *a, MotifComponent *b) -> DcgArchiveView * {
        return DArchiveByTree::ciCreateArchiveByTree(a, b);
    };
    dcgViews.destroyArchiveByTree = [](DcgArchiveView *w) {
        DArchiveByTree::ciDestroyArchiveByTree(static_cast<DArchiveByTree *>(w));
    };
}
