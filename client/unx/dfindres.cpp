// The find results window.
#include "client/unx/dfindres.h"
#include "client/comgui/dcgfilter.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/dfinddlg.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dlayout.h"
#include "client/unx/dlistbox.h"
#include "client/unx/dobjinfo.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmenu.h"
#include "common/nls/nlmsg.h"
#include <cstdio>

namespace {

// Presents the files that a search marked as matches in one flat list that can be sorted and
// selected from. ciSetFilterEngine supplies the tree and start node and triggers the first fill;
// FillListbox then gathers the marked files through walkMatches, sorts them and rebuilds the rows,
// and it runs again after a change of sorting. Static callbacks receive the window as their
// context and pass control to its methods. The list's own sortMode is the leading copy, and the
// window's copy is refreshed from it before use.
constexpr int kPathSize = 1024;
constexpr const char *kHelpKey = "res30006";

// The three sort ids must stay consecutive and in this order, because they are turned into indexes
// of sortEntries. kMenuDeselect must stay the highest id of this window, because menu_cb takes
// anything above it for a help entry.
enum : int {
    kMenuFind = 3,
    kMenuClose = 4,
    kMenuByName = 5,
    kMenuBySize = 6,
    kMenuByDate = 7,
    kMenuInfo = 8,
    kMenuLayout = 9,
    kMenuSelect = 10,
    kMenuDeselect = 11,
};

// A row with a pulldown message opens that pulldown before adding its entry, and the rows after it
// with 0 go into the same one, so the order of the table is the order of the menu.
struct MenuRow {
    int pulldown; // message of a pulldown that starts here, 0 for none
    bool separator;
    int text, id;
    const char *name;
};

constexpr MenuRow kMenu[] = {
    {NLMSG(15200), false, NLMSG(15201), 0, ""},
    {0, false, NLMSG(15202), 1, ""},
    {0, false, NLMSG(15203), 2, ""},
    {0, true, NLMSG(15210), kMenuFind, "res1005"},
    {0, true, NLMSG(15204), kMenuClose, ""},
    {NLMSG(15237), false, NLMSG(15211), kMenuInfo, "res1022"},
    {0, true, NLMSG(15238), kMenuSelect, "res1039"},
    {0, false, NLMSG(15239), kMenuDeselect, "res1040"},
    {NLMSG(15205), false, NLMSG(15206), kMenuByName, "res1016"},
    {0, false, NLMSG(15207), kMenuBySize, "res1016"},
    {0, false, NLMSG(15208), kMenuByDate, "res1016"},
    {0, true, NLMSG(15236), kMenuLayout, "res1053"},
};

// The width is given in characters and is multiplied by the application's average character width;
// the two flags limit a column to one operation.
struct ColumnRow {
    int title, chars, itemType;
    bool restoreOnly, retrieveOnly;
};

// Item type 10 appears twice with different titles. Its rows are limited to restore and to
// retrieve, so a window gets at most one of them: of the eight rows, restore and retrieve each
// show seven, other operations six.
constexpr ColumnRow kColumns[] = {
    {NLMSG(15101), 40, 1, false, false}, {NLMSG(15106), 80, 9, false, false},  {NLMSG(15102), 16, 2, false, false},
    {NLMSG(15103), 20, 3, false, false}, {NLMSG(15109), 20, 14, false, false}, {NLMSG(15107), 20, 10, true, false},
    {NLMSG(15108), 20, 10, false, true}, {NLMSG(15105), 12, 6, false, false},
};

int titleOf(cliFuncState_t operation)
{
    switch (operation) {
    case cliFuncArchive: return NLMSG(15802);
    case cliFuncArchiveDelete: return NLMSG(15810);
    case cliFuncRestore: return NLMSG(15801);
    case cliFuncRetrieve: return NLMSG(15803);
    default: return NLMSG(15800);
    }
}

} // namespace

// The engine is used here only to choose the columns by its operation. The tree and start node
// stay null, and the list has no data, until ciSetFilterEngine is called.
DFindResults::DFindResults(MotifComponent *parent, MotifApplication *app, DcgFilterEngine *engine)
    : DBaseWindow(parent, app, "res3200"), findDialog(nullptr), filterEngine(engine), tree(nullptr), startNode(nullptr),
      owner(nullptr), layoutWindow(nullptr), dirView(nullptr), resultsList(nullptr), infoWindow(nullptr),
      toolbar(nullptr), count(0), sorter(), sortMode{0, sortName}, application(app), sortEntries{}, countLabel(nullptr)
{
    // The sorter works on the nodes that FillListbox hands it one by one, not on the contents of a
    // directory.
    sorter.customList = bTrue;
    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1041", DGuiUtil::ciGetNLSMessage(NLMSG(15377)), close_cb, this, 1);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    auto *menu = new MotifMenu(form, "");
    *form += menu;
    for (const MenuRow &row : kMenu) {
        if (row.pulldown) DUnxHelp::InstallDirectHelpCallback(menu->AddMenuPulldown(row.pulldown, "res30503"));
        if (row.separator) menu->AddSeparator();
        MotifMenuEntry *entry = menu->AddMenuEntry(row.text, row.id, nullptr, nullptr, row.name);
        // Ids 5, 6 and 7 give the indexes 0, 1 and 2, the order in which UpdateSortMenu computes
        // its indicators.
        if (row.id >= kMenuByName && row.id <= kMenuByDate) sortEntries[row.id - kMenuByName] = entry;
        if (Widget w = menu->getWidget(row.id)) {
            DUnxHelp::InstallDirectHelpCallback(w);
            // The first three entries are greyed out for good; menu_cb has no action for their
            // ids.
            if (row.id <= 2) XtSetSensitive(w, False);
        }
    }
    DUnxHelp::CreateHelpMenu(menu, NLMSG(15241));
    menu->setCallback(menu_cb, this);

    toolbar = new DToolBar(form, this);
    toolbar->AddButton("tbinfo", "res2700", info_cb, this);
    toolbar->AddButton("tbmagnif", "res2900", find_cb, this);
    toolbar->AddButton("tbsel", "", select_cb, this);
    toolbar->AddButton("tbdesel", "", deselect_cb, this);
    toolbar->Arrange();

    MotifLineForm *countRow = nullptr;
    form->addRowForm(countRow, "results count");
    countRow->addSpace(2);
    countLabel = new MotifLabel(countRow, "res2900", "mmmmmmmmmmmmm", 'L');
    *countRow += countLabel;
    countRow->addSpace(2);
    countRow->Arrange('R', -2);
    form->addSeparator('S');

    resultsList = new DListArrayView(form, "res3200", app);
    *form += resultsList;
    resultsList->ciInitialize(this);
    resultsList->setDrawFunction(DListArrayView::draw_path_cell_cb, resultsList);
    resultsList->setClickFunction(DListArrayView::click_cell_cb, resultsList);
    const int w = app ? app->getAverageCharWidth() : 1;
    const cliFuncState_t operation = engine ? engine->operation : cliFuncBackup;
    for (const ColumnRow &c : kColumns) {
        // Without an engine the operation counts as backup, so both restricted columns are left
        // out.
        if ((c.restoreOnly && operation != cliFuncRestore) || (c.retrieveOnly && operation != cliFuncRetrieve))
            continue;
        resultsList->ciAddColHeader(new DcgColHeadItem(
            DGuiUtil::ciGetNLSMessage(c.title), static_cast<unsigned>(c.chars * w), sortTypeAscending, c.itemType, 1));
    }
    resultsList->ciForceSizeRecalc();
    resultsList->ciSetModifiedCallback(modified_cb, this);
    form->Arrange(resultsList);

    DUnxHelp::InstallHelpCallback(getWidget());
    // The layout window works on the list's own column collection, so it is created after the
    // columns have been added. refresh_cb lets it have the list redrawn.
    layoutWindow = new DLayoutWindow(this, app, resultsList->columns, NLMSG(15809), NLMSG(15808), bFalse, refresh_cb,
                                     this, "res3440", "res3441");
}

DFindResults::~DFindResults()
{
    MotifDialogShell::unmanage();
    delete infoWindow;
    delete layoutWindow;
    // The directory view and its file list were connected to the results list, which goes away
    // with this window, so both links are cut first. The view must therefore still exist when this
    // destructor runs.
    if (dirView) {
        dirView->ciSetConnectedViews(nullptr, nullptr);
        if (dirView->fileList) dirView->fileList->ciSetConnectedViews(nullptr, nullptr);
    }
    delete toolbar;
}

DFindResults *DFindResults::CreateFindResults(MotifComponent *parent, DcgFilterEngine *engine)
{
    return new DFindResults(parent, gSoup.application, engine);
}

DFindResults *DFindResults::ciCreateFindResults(MotifComponent *parent, DBaseWindow *ownerWindow,
                                                DcgFilterEngine *engine)
{
    DFindResults *w = CreateFindResults(parent, engine);
    if (!w) return nullptr;
    w->owner = ownerWindow;
    w->manageAt("FindResults");
    return w;
}

// Connects the views in both directions, so that the tree view, its file list if it has one, and
// the results list know of each other. The destructor undoes the links that lead here.
void DFindResults::ciSetDirListbox(DHierArrayView *view)
{
    dirView = view;
    if (!view) return;
    view->ciSetConnectedViews(resultsList, nullptr);
    if (DListArrayView *files = view->fileList) {
        files->ciSetConnectedViews(resultsList, nullptr);
        resultsList->ciSetConnectedViews(view, files);
    } else {
        resultsList->ciSetConnectedViews(view, nullptr);
    }
}

// The tree must be installed in the list and the start node taken before FillListbox runs, since
// the walk and the new rows depend on both. A null engine leaves no tree, so the walk finds
// nothing.
void DFindResults::ciSetFilterEngine(DcgFilterEngine *engine)
{
    filterEngine = engine;
    tree = engine ? engine->cgGetBaseTree() : nullptr;
    resultsList->ciInstallDataStorage(tree);
    startNode = engine ? engine->cgGetStartNode() : nullptr;
    FillListbox();
    setTitel(titleOf(engine ? engine->operation : cliFuncBackup));
}

void DFindResults::ciListenToInforms(unsigned short inform, void *)
{
    // Information would bring up the info window, so a change of the highlight is followed only
    // while that window is already showing.
    if (inform == INFORM_HIGHLIGHT_CHANGED && infoWindow && infoWindow->isManaged()) Information();
}

// Visits a directory's own marked files before going down into its subdirectories. The lambda
// receives itself as an argument because it cannot name itself in its own body. The visitor may
// change a file's mark, as CloseWindow does, but must not unlink the node, because its sibling is
// read afterwards.
template <typename Visit> void DFindResults::walkMatches(Visit visit)
{
    if (!tree || !startNode) return;
    auto walk = [&](auto &self, void *node) -> void {
        for (void *p = tree->cgGetPet(node); p; p = tree->cgGetSibling(p))
            if (tree->cgIsMatch(p)) visit(p);
        void *c = tree->cgGetChild(node);
        while (c && !tree->cgIsMatch(c)) c = tree->cgGetSibling(c);
        for (; c; c = tree->cgGetSibling(c)) self(self, c);
    };
    walk(walk, startNode);
}

// Rebuilds the list from the marks in the tree. count serves first as the row number and ends as
// the total: three files get rows 0, 1 and 2, and count is then 3.
void DFindResults::FillListbox()
{
    resultsList->DeleteAllItems();
    count = 0;
    walkMatches([&](void *file) { sorter.cgAddNode(file); });
    // A click on a column header changes the list's mode, not this one, so it is copied just
    // before sorting.
    sortMode = resultsList->sortMode;
    sorter.cgSortCustomList(tree, &sortMode);
    resultsList->startAdding();
    while (void *file = sorter.cgGetNextNode()) resultsList->addCellEntry(file, nullptr, count++);
    resultsList->endAdding();
    char dir[kPathSize] = "", text[2 * kPathSize];
    if (filterEngine) filterEngine->cgGetStartDir(dir, bFalse);
    // A single match has a message of its own that takes only the directory; zero matches use the
    // one with the number.
    if (count == 1) nlsprintf(text, NLMSG(15804), dir);
    else nlsprintf(text, NLMSG(15805), count, dir);
    countLabel->setLabel(text);
    resultsList->Refresh();
}

// The four date keys share one entry: sortAccessed, for example, switches name and size off and
// date on. With a key outside these groups, all three indicators are off.
void DFindResults::UpdateSortMenu()
{
    sortMode = resultsList->sortMode;
    const uint32_t key = sortMode.key;
    const bool on[3] = {key == sortName, key == sortSize,
                        key == sortCreated || key == sortModified || key == sortAccessed || key == sortBackupDate};
    for (int i = 0; i < 3; ++i)
        if (sortEntries[i]) sortEntries[i]->EnableIndicator(1, on[i] ? 1 : 0);
}

// Only the key changes; the rest of the list's sort mode stays as it was. The key has to be stored
// first, because the header, the menu indicators and FillListbox all work from it.
void DFindResults::SortFiles(DSortNodeSortingItem key)
{
    resultsList->sortMode.key = key;
    resultsList->setColumnSortMode();
    resultsList->RefreshColumn();
    UpdateSortMenu();
    FillListbox();
}

// Makes the cells as wide as all columns together, so widths of 280, 560 and 112 give 952. The
// iterator belongs to the shared column collection and must be primed before each pass.
void DFindResults::RefreshAll()
{
    int total = 0;
    resultsList->columns->cgPrimeIterator();
    while (DcgColHeadItem *c = resultsList->columns->cgGetNextColumn()) total += static_cast<int>(c->width);
    resultsList->setCellWidth(total);
    resultsList->Refresh();
    resultsList->RefreshColumn();
}

// Uses the same walk as FillListbox to clear the marks. The window is only hidden, not destroyed,
// so it can be shown again.
void DFindResults::CloseWindow()
{
    walkMatches([&](void *file) { tree->cgSetMatch(file, bFalse); });
    unmanage();
}

// Hands the dialog the start node of these results, so that the next search begins where this one
// did.
void DFindResults::Find()
{
    if (!findDialog) return;
    findDialog->ciSetStartNode(startNode);
    findDialog->manage();
}

// With nothing highlighted, an existing info window is brought up and emptied, but none is created
// for that. Otherwise the window is made on first use and reused later.
void DFindResults::Information()
{
    void *handle = resultsList->ciGetHighlightedItem();
    if (!handle) {
        if (infoWindow) {
            infoWindow->manage();
            infoWindow->ciSetData(nullptr, nullptr, nullptr);
        }
        return;
    }
    if (!infoWindow) infoWindow = DObjInformation::ciCreateObjInformation(this, this, nullptr);
    else infoWindow->manage();
    if (infoWindow) infoWindow->ciSetData(tree->cgGetDataItem(handle), handle, tree);
}

// callData points to the id of the chosen entry; a call without it is ignored.
void DFindResults::menu_cb(Widget, void *clientData, void *callData)
{
    auto *w = static_cast<DFindResults *>(clientData);
    if (!callData) return;
    switch (const int id = *static_cast<int *>(callData)) {
    case kMenuFind: w->Find(); break;
    case kMenuClose: w->CloseWindow(); break;
    case kMenuInfo: w->Information(); break;
    case kMenuSelect: w->resultsList->ciDoSelectFile(); break;
    case kMenuDeselect: w->resultsList->ciDoDeselectFile(); break;
    case kMenuByName: w->SortFiles(sortName); break;
    case kMenuBySize: w->SortFiles(sortSize); break;
    case kMenuByDate: w->SortFiles(sortModified); break;
    case kMenuLayout:
        if (w->layoutWindow) w->layoutWindow->Popup();
        break;
    default:
        if (id > kMenuDeselect) DUnxHelp::HandleMenuEntry(w, id, kHelpKey);
        break;
    }
}

void DFindResults::close_cb(Widget, void *d, void *) { static_cast<DFindResults *>(d)->CloseWindow(); }
void DFindResults::info_cb(Widget, void *d, void *) { static_cast<DFindResults *>(d)->Information(); }
void DFindResults::find_cb(Widget, void *d, void *) { static_cast<DFindResults *>(d)->Find(); }
void DFindResults::select_cb(Widget, void *d, void *) { static_cast<DFindResults *>(d)->resultsList->ciDoSelectFile(); }
void DFindResults::deselect_cb(Widget, void *d, void *)
{
    static_cast<DFindResults *>(d)->resultsList->ciDoDeselectFile();
}

// After a sort the rows must be built again in the new order. A changed selection is only reported
// to the owner, as it is already in the tree.
void DFindResults::modified_cb(void *context, DArrayView_ModifiedItem what)
{
    auto *w = static_cast<DFindResults *>(context);
    if (what == DARRAYVIEW_SORTED) {
        w->UpdateSortMenu();
        w->FillListbox();
    } else if ((what == DARRAYVIEW_SELECTED || what == DARRAYVIEW_DESELECTED) && w->owner) {
        w->owner->ciListenToInforms(INFORM_FIND_SELECTION, w);
    }
}

void DFindResults::refresh_cb(void *context) { static_cast<DFindResults *>(context)->RefreshAll(); }
