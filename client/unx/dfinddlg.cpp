// The find dialog and its search progress window.
#include "client/unx/dfinddlg.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgfilter.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgstatus.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/darrview.h"
#include "client/unx/dcursor.h"
#include "client/unx/ddatedlg.h"
#include "client/unx/dfindres.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dpsinit.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/mottext.h"
#include "common/nls/nlmsg.h"
#include "common/unx/psextp.h"
#include "common/ut/dates.h"
#include "common/ut/strutil.h"
#include "common/ut/vruint64.h"
#include <Xm/Xm.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// kTextField is the buffer size for the name, size, user and group fields, kStartDirSize the one
// for directory paths. kShownPath is the room for a path in the progress window, without the
// terminator.
constexpr int kTextField = 257;
constexpr int kStartDirSize = 1024;
constexpr int kShownPath = 50;
// One search at a time, whichever find dialog started it.
bool searchRunning = false;

// Calls come in pairs: each early return of the search and filter handlers has to switch the busy
// cursor off again.
void busy(vrBool_t on)
{
    if (gSoup.cursor) gSoup.cursor->ciSpinCursor(on);
}

void info(int message) { msgAlertBoxNLS(static_cast<unsigned short>(message), MSGBOX_INFO, nullptr); }

// Adds the table's rows without clearing the menu first, then selects the current one. A missing
// menu or table is skipped.
void fillMenu(MotifOptionMenu *menu, const cgCriteriaRow_t *table, unsigned short count, unsigned short selected)
{
    if (!menu || !table) return;
    for (unsigned short i = 0; i < count; ++i)
        menu->addOption(DGuiUtil::ciGetNLSMessage(static_cast<int>(table[i].messageNumber)), table[i].value);
    menu->setActualOption(selected);
}

// The fallback is the result when the menu does not exist, as with the type menu of a dialog that
// is not extended.
int menuValue(MotifOptionMenu *menu, int fallback)
{
    int value = fallback;
    if (menu) menu->getActualOption(nullptr, &value);
    return value;
}

// The title message for an operation, and whether that operation shows the user, group and type
// rows whatever the constructor's own test gave.
struct Heading {
    int message;
    bool alwaysExtended;
};

Heading headingOf(cliFuncState_t operation)
{
    switch (operation) {
    case cliFuncArchive: return {NLMSG(15710), true};
    case cliFuncArchiveDelete: return {NLMSG(15743), false};
    case cliFuncRestore: return {NLMSG(15709), false};
    case cliFuncRetrieve: return {NLMSG(15711), false};
    default: return {NLMSG(15708), false};
    }
}

// Decides over the third date row, and also over reading and writing that date in the engine. The
// three uses must agree, or a date would be set that the user cannot see.
bool storedDateShown(cliFuncState_t operation) { return operation == cliFuncRestore || operation == cliFuncRetrieve; }

MotifLabel *caption(MotifLineForm *labels, const char *name, const char *text)
{
    auto *l = new MotifLabel(labels, name, text, 'L');
    *labels += l;
    return l;
}

} // namespace

// Builds the window from two parallel columns, labels and inputs. A label in one column belongs to
// the input at the same position in the other, so a new row has to be added to both, in the same
// order. Without an engine the dialog is laid out as for backup.
DFindDialog::DFindDialog(MotifComponent *parentComponent, DcgFilterEngine *engine)
    : DBaseWindow(parentComponent, gSoup.application, "res2900"), owner(nullptr), activityWindow(nullptr),
      parent(parentComponent), filterEngine(engine), searchEngine(nullptr), results(nullptr),
      continueFlag(0), modDate{}, accDate{}, storedDate{}, nameMenu(nullptr), sizeMenu(nullptr), typeMenu(nullptr),
      startDir(nullptr), mask(nullptr), user(nullptr), group(nullptr), size(nullptr), dateLabels{}, activityLabels{},
      dirView(nullptr), dirRow(0), extended(psGetpswdA() ? 1 : 0), dateDialogOpen(0)
{
    const cliFuncState_t operation = engine ? engine->operation : cliFuncBackup;
    utCopyText(modDate.title, DGuiUtil::ciGetNLSMessage(NLMSG(15680)));
    utCopyText(accDate.title, DGuiUtil::ciGetNLSMessage(NLMSG(15681)));
    utCopyText(storedDate.title, DGuiUtil::ciGetNLSMessage(operation == cliFuncRetrieve ? NLMSG(15682) : NLMSG(15683)));
    const Heading heading = headingOf(operation);
    // Must be settled before the rows are built: user, group and typeMenu are created when
    // extended is set, and later code relies on extended alone before it uses them.
    if (heading.alwaysExtended) extended = 1;

    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res2910", NLMSG(15684), search_cb, this, 0);
    buttons->AddButton("res2911", NLMSG(15685), filter_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15686), cancel_cb, this, 1);
    buttons->AddButton("res2900", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    MotifLineForm *picture = nullptr, *content = nullptr;
    form->addColumnForm(picture, "find picture");
    *picture += new MotifIcon(picture, "", "search", gSoup.application);
    picture->addSpace(4);
    picture->Arrange('C', -2);
    form->addSpace(4);
    form->addColumnForm(content, "find content");
    *content += new MotifLabelForm(content, "", heading.message, 'C');
    content->addCharSpace(0.3f);
    MotifLineForm *framed = nullptr, *labels = nullptr, *inputs = nullptr;
    content->addColumnForm(framed, "find frame");
    framed->setBorderAndMargin(1, 5);
    MotifLineForm *table = nullptr;
    framed->addRowForm(table, "find table");
    table->addColumnForm(labels, "find labels");
    table->addCharSpace(1);
    table->addColumnForm(inputs, "find inputs");

    // Opens a nested row in the inputs column, for lines that hold more than one widget beside a
    // single label. The caller fills it and calls Arrange on it.
    auto row = [&](const char *what) {
        MotifLineForm *r = nullptr;
        inputs->addRowForm(r, what);
        return r;
    };
    *labels += new MotifLabel(labels, "res2901", NLMSG(15688), 'L');
    startDir = new MotifTextLine(inputs, "res2901", nullptr, nullptr);
    *inputs += startDir;

    *labels += new MotifLabel(labels, "res2902", NLMSG(15689), 'L');
    MotifLineForm *nameRow = row("find name");
    nameMenu = new MotifOptionMenu(nameRow, "res2902", "");
    *nameRow += nameMenu;
    mask = new MotifTextLine(nameRow, "res2902", name_typed_cb, this);
    *nameRow += mask;
    nameRow->Arrange('R', 1);

    *labels += new MotifLabel(labels, "res2903", NLMSG(15690), 'L');
    MotifLineForm *sizeRow = row("find size");
    sizeMenu = new MotifOptionMenu(sizeRow, "res2903", "");
    *sizeRow += sizeMenu;
    size = new MotifTextLine(sizeRow, "res2903", nullptr, nullptr);
    *sizeRow += size;
    sizeRow->Arrange('R', 1);

    struct DateLine {
        DDateSpec *spec;
        const char *name;
        MotifButtonCallback cb;
    };
    // The stored date stands last so that a count of 2 leaves it out. Its label then stays null,
    // which ciGetInitialSettings tests before it writes the text.
    const DateLine dates[] = {
        {&modDate, "res2904", modDate_cb}, {&accDate, "res2906", accDate_cb}, {&storedDate, "res2908", storedDate_cb}};
    const int dateCount = storedDateShown(operation) ? 3 : 2;
    for (int i = 0; i < dateCount; ++i) {
        caption(labels, dates[i].name, dates[i].spec->title);
        MotifLineForm *r = row("find date");
        dates[i].spec->label = new MotifLabel(r, "", NLMSG(15703), 'L');
        *r += dates[i].spec->label;
        *r += new MotifPushButton(r, dates[i].name, NLMSG(15704), dates[i].cb, this);
        r->Arrange('R', 0);
        dateLabels[i] = dates[i].spec->label;
    }
    if (extended) {
        labels->addSeparator('S');
        inputs->addSeparator('S');
        *labels += new MotifLabel(labels, "res2912", NLMSG(15691), 'L');
        user = new MotifTextLine(inputs, "res2912", nullptr, nullptr);
        *inputs += user;
        user->setText("*");
        *labels += new MotifLabel(labels, "res2913", NLMSG(15692), 'L');
        group = new MotifTextLine(inputs, "res2913", nullptr, nullptr);
        *inputs += group;
        group->setText("*");
        *labels += new MotifLabel(labels, "res2914", NLMSG(15693), 'L');
        typeMenu = new MotifOptionMenu(inputs, "res2914", "");
        *inputs += typeMenu;
    }
    labels->Arrange('C', -1);
    inputs->Arrange('C', -1);
    table->Arrange('R', 2);
    framed->Arrange('C', 0);
    content->Arrange('C', 2);
    form->Arrange('R', -2);

    setTitel(heading.message);
    // Comes after the layout because it fills the menus and text lines created above.
    ciGetInitialSettings();
    DUnxHelp::InstallHelpCallback(getWidget());
    setWMStyle(0, 0, 0, 0);
    setApplicationModal();
}

// The results window and the search engine are created by the first search and belong to this
// dialog. The filter engine, the owner and the directory view come from outside and are not
// deleted here.
DFindDialog::~DFindDialog()
{
    delete results;
    delete searchEngine;
}

DFindDialog *DFindDialog::CreateFindDialog(MotifComponent *parentComponent, DcgFilterEngine *engine)
{
    return new DFindDialog(parentComponent, engine);
}

// Shows the dialog and returns at once, without waiting for the user. The owner is set before
// manage, so it is known by the time a button can be pressed.
DFindDialog *DFindDialog::ciCreateFindDialog(MotifComponent *parentComponent, DBaseWindow *ownerWindow,
                                             DcgFilterEngine *engine)
{
    DFindDialog *d = CreateFindDialog(parentComponent, engine);
    if (!d) return nullptr;
    d->owner = ownerWindow;
    d->parent = parentComponent;
    d->manage();
    return d;
}

// The view is what a filter run refreshes and what the results window is handed. Without one, both
// the file list and the tree refresh are skipped.
void DFindDialog::ciSetDirListbox(DHierArrayView *view, unsigned int row)
{
    dirView = view;
    dirRow = row;
}

// Builds the key under which the start path is remembered, one for each operation, such as
// FindStartPath.Restore. The longest, FindStartPath.ArchiveDelete, takes 28 bytes with its
// terminator, so the callers' 64 are enough.
void DFindDialog::getPathSaveName(char *out)
{
    const char *suffix = ".Backup";
    switch (filterEngine ? filterEngine->operation : cliFuncBackup) {
    case cliFuncArchive: suffix = ".Archive"; break;
    case cliFuncArchiveDelete: suffix = ".ArchiveDelete"; break;
    case cliFuncRestore: suffix = ".Restore"; break;
    case cliFuncRetrieve: suffix = ".Retrieve"; break;
    default: break;
    }
    strcpy(out, "FindStartPath");
    strcat(out, suffix);
}

// Fills the start directory from the first source that has one: the given node, then the path
// saved for this operation, then the working directory, and "/" when that cannot be read. Only a
// node also reaches the engine here; a path stays text until ciGetStartNode looks it up.
void DFindDialog::ciSetStartNode(void *node)
{
    if (node && filterEngine) {
        filterEngine->cgSetStartNode(node);
        char text[kStartDirSize];
        startDir->setText(filterEngine->cgGetStartDir(text, bTrue));
        return;
    }
    char key[64], text[DCG_VALUE_BUFFER] = "";
    getPathSaveName(key);
    auto *store = gSoup.application ? static_cast<DcgBaseDataServer *>(gSoup.application->getBaseDataServer())
                                    : nullptr;
    if (store && store->getString(key, text) == 1 && text[0]) {
        startDir->setText(text);
        return;
    }
    char cwd[kStartDirSize];
    startDir->setText(getcwd(cwd, sizeof cwd - 1) ? cwd : "/");
}

// Turns the start directory into a node for the coming run. Archive delete and retrieve keep the
// node the filter engine already has and ignore the text; the other operations look the text up in
// the base tree. On 0 neither engine has been changed.
int DFindDialog::ciGetStartNode(DcgFilterEngine *engine)
{
    if (!filterEngine || !engine) return 0;
    void *node = nullptr;
    const cliFuncState_t operation = filterEngine->operation;
    if (operation == cliFuncArchiveDelete || operation == cliFuncRetrieve) {
        node = filterEngine->cgGetStartNode();
    } else {
        char text[kStartDirSize];
        startDir->getText(text, sizeof text);
        node = filterEngine->cgGetBaseTree()->cgGetNodeFromDir(text, engine->cgGetStartNode());
    }
    if (!node) return 0;
    // The filter engine is moved even when a search asked, because HandleFilterButton and the
    // search both start from its node. An existing search engine is kept in step.
    filterEngine->cgSetStartNode(node);
    if (searchEngine) searchEngine->cgSetStartNode(node);
    return 1;
}

// Takes the values from the search engine once there is one, since that holds the last search, and
// otherwise from the filter engine.
void DFindDialog::ciGetInitialSettings()
{
    DcgFilterEngine *e = searchEngine ? searchEngine : filterEngine;
    if (!e) return;
    unsigned char kind = 1;
    const char *m = e->cgGetFileMask(&kind);
    fillMenu(nameMenu, DcgFilterEngine::cgGetCriteria(0), 6, kind);
    mask->setText(m ? m : "");
    const vrUint64_t s = e->cgGetSpecSize(&kind);
    fillMenu(sizeMenu, DcgFilterEngine::cgGetCriteria(1), 3, kind);
    char digits[32];
    // Joins the two 32-bit halves into one number: hi 1 and lo 0 give 4294967296.
    snprintf(digits, sizeof digits, "%llu",
             static_cast<unsigned long long>((static_cast<uint64_t>(s.hi) << 32) | s.lo));
    size->setText(digits);
    e->cgGetModDates(&modDate.first, &modDate.second, &modDate.criterion);
    e->cgGetAccDates(&accDate.first, &accDate.second, &accDate.criterion);
    if (storedDateShown(e->operation)) e->cgGetInsDates(&storedDate.first, &storedDate.second, &storedDate.criterion);
    char text[512];
    for (DDateSpec *d : {&modDate, &accDate, &storedDate}) {
        if (!d->label) continue;
        DateToString(d, text);
        d->label->setLabel(text);
    }
    if (extended) {
        fillMenu(typeMenu, DcgFilterEngine::cgGetCriteria(2), 3, e->cgGetSpecType());
        const char *u = e->cgGetSpecUser(), *g = e->cgGetSpecGroup();
        // An engine without a user or group pattern is shown as "*", the same text the constructor
        // puts there.
        user->setText(u ? u : "*");
        group->setText(g ? g : "*");
    }
}

// Makes a size text fit an unsigned 64-bit number, in place. A minus sign anywhere gives 0, so
// "12-5" becomes "0"; 20 or more characters become the largest value, while 19 digits still fit
// and are kept. Neither replacement is longer than the text it overwrites, so the buffer cannot be
// too short.
void DFindDialog::SizeAdjustCb(char *text, void *)
{
    if (!text) return;
    if (strchr(text, '-')) strcpy(text, "0");
    else if (strlen(text) >= 20) strcpy(text, "18446744073709551615");
}

// Reads the kind of name match, and corrects it when the menu still says any name but a real
// pattern was typed: "*.txt" moves the menu to the pattern entry and returns maskPattern. Empty
// text and a lone "*" leave it at any, and a kind the user picked is returned unchanged.
int DFindDialog::nameKind(const char *typed)
{
    const int kind = menuValue(nameMenu, maskAny);
    if (kind != maskAny || !typed || !typed[0] || strcmp(typed, "*") == 0) return kind;
    nameMenu->setActualOption(maskPattern);
    return maskPattern;
}

void DFindDialog::HandleNameTyped()
{
    // The name line may report a change before the widgets are all in place, hence the test.
    if (!mask || !nameMenu) return;
    char text[kTextField];
    mask->getText(text, sizeof text);
    nameKind(text);
}

// Copies what the dialog shows into the given engine, the filter's or the search's. The dates come
// from the DDateSpec fields, which the date dialog has already updated, the rest from the widgets.
// One buffer serves all text fields in turn.
void DFindDialog::ciPutSettings(DcgFilterEngine *engine)
{
    if (!engine) return;
    char text[kTextField];
    mask->getText(text, sizeof text);
    // The kind is checked again here, so the engine gets the corrected one even if no typing
    // callback came.
    engine->cgSetFileMask(text, static_cast<unsigned char>(nameKind(text)));
    size->getText(text, sizeof text);
    unsigned char sizeKind = static_cast<unsigned char>(menuValue(sizeMenu, 1));
    // An empty size field means no size was given, so it is passed as 0 together with kind 1,
    // whatever the menu says.
    if (!text[0]) {
        strcpy(text, "0");
        sizeKind = 1;
    }
    SizeAdjustCb(text, nullptr);
    engine->cgSetSpecSize(ChtoI64(text, 10), sizeKind);
    engine->cgSetModDates(&modDate.first, &modDate.second, modDate.criterion);
    engine->cgSetAccDates(&accDate.first, &accDate.second, accDate.criterion);
    if (storedDateShown(engine->operation))
        engine->cgSetInsDates(&storedDate.first, &storedDate.second, storedDate.criterion);
    if (extended) {
        engine->cgSetSpecType(static_cast<unsigned char>(menuValue(typeMenu, 1)));
        user->getText(text, sizeof text);
        engine->cgSetSpecUser(text);
        group->getText(text, sizeof text);
        engine->cgSetSpecGroup(text);
    }
}

void DFindDialog::saveStartDirectory()
{
    char text[kStartDirSize], key[64];
    startDir->getText(text, sizeof text);
    // An empty line is not stored, which keeps the path remembered earlier.
    if (!text[0]) return;
    getPathSaveName(key);
    auto *store = gSoup.application ? static_cast<DcgBaseDataServer *>(gSoup.application->getBaseDataServer())
                                    : nullptr;
    if (store) store->setString(key, text);
}

// Writes the text shown beside a date button. Criterion 4 uses the first date without its time, 5
// uses both dates with their times, and a value outside 2 to 5 gives the same text as a date not
// set. The callers provide 512 bytes.
void DFindDialog::DateToString(DDateSpec *spec, char *out)
{
    char d1[32] = "", t1[32] = "", d2[32] = "", t2[32] = "";
    dateFmt(&spec->first, d1, t1);
    dateFmt(&spec->second, d2, t2);
    switch (spec->criterion) {
    case 2: nlsprintf(out, NLMSG(15732), d1, t1); break;
    case 3: nlsprintf(out, NLMSG(15733), d1, t1); break;
    case 4: nlsprintf(out, NLMSG(15731), d1); break;
    case 5: nlsprintf(out, NLMSG(15734), d1, t1, d2, t2); break;
    default: strcpy(out, DGuiUtil::ciGetNLSMessage(NLMSG(15703))); break;
    }
}

void DFindDialog::ciListenToInforms(unsigned short inform, void *)
{
    // Passes the selection on to the owner with this dialog as the data, in place of the data
    // received. Other informs end here.
    if (inform == INFORM_FIND_SELECTION && owner) owner->ciListenToInforms(inform, this);
}

// The date dialog is modal but keeps handling events, so dateDialogOpen stops this dialog's date,
// search, filter and cancel buttons from acting meanwhile.
void DFindDialog::HandleSetDateButton(DDateSpec *spec)
{
    if (dateDialogOpen) return;
    dateDialogOpen = 1;
    // The date dialog works on two consecutive dates, so they are copied into an array and back.
    // After Cancel the array is unchanged and the copy back has no effect, which is why the result
    // is not looked at.
    nfDate both[2] = {spec->first, spec->second};
    DSetDateDialog::ciDoSetDateDialog(this, both, spec->title, &spec->criterion);
    spec->first = both[0];
    spec->second = both[1];
    dateDialogOpen = 0;
    char text[512];
    DateToString(spec, text);
    if (spec->label) spec->label->setLabel(text);
}

void DFindDialog::name_typed_cb(Widget, void *clientData, void *)
{
    static_cast<DFindDialog *>(clientData)->HandleNameTyped();
}

void DFindDialog::HandleCancelButton()
{
    // The dialog is closed but not deleted, so its fields and results window survive.
    if (!dateDialogOpen) unmanage();
}

// Applies the dialog's criteria to the tree itself: it finds the start node, asks about an
// existing selection, empties the file list, loads or filters from the start node, then refreshes
// the views and refills the list.
void DFindDialog::HandleFilterButton()
{
    if (dateDialogOpen || !filterEngine) return;
    busy(bTrue);
    if (!ciGetStartNode(filterEngine)) {
        info(NLMSG(15717));
        busy(bFalse);
        return;
    }
    DcgFileSystemTree *tree = filterEngine->cgGetBaseTree();
    // The question appears when something in the tree is selected. Any answer but 1 ends here,
    // before the criteria are written and before the file list is emptied.
    if (tree->cgGetSelectionState(tree->cgGetRoot()) != selNone &&
        msgAlertBoxNLS(NLMSG(15719), MSGBOX_QUESTION, nullptr) != 1) {
        busy(bFalse);
        return;
    }
    ciPutSettings(filterEngine);
    // The folder the list shows is noted before the list is emptied, because the same folder is
    // put back after the filter has run.
    DListArrayView *files = dirView ? dirView->fileList : nullptr;
    void *shownKey = files ? files->ciGetCachedTreeHandle() : nullptr;
    void *shownDir = files ? files->ciGetCachedTreeIndex() : nullptr;
    if (files) {
        files->ciRemoveAllItems();
        files->Refresh();
    }
    saveStartDirectory();
    unmanage();
    void *start = filterEngine->cgGetStartNode();
    int rc;
    // A start folder that was not loaded yet is loaded rather than filtered in place. The
    // filtering message appears just for a folder already in memory.
    if (!tree->cgIsNodeLoaded(start)) {
        rc = tree->cgLoadNode(start, bTrue, bFalse);
    } else {
        if (owner) {
            char path[kStartDirSize];
            MessageSpec_t spec{};
            spec.pathOrTree = filterEngine->cgGetStartDir(path, bFalse);
            DcgStatusBar::cgCustomMessage(owner, msgTypeFiltering, &spec);
        }
        rc = filterEngine->cgDoFilter(start);
    }
    // A failed run resets the engine, and the code below still refreshes the views and refills the
    // list, so the window does not stay empty. The warning follows at the very end, after the busy
    // cursor is gone.
    if (rc != 0) filterEngine->cgReset();
    if (dirView) {
        dirView->ciUpdateStatusBar(nullptr);
        dirView->Refresh();
    }
    // The status line set the filter button from the folder the file list shows, which may lie outside the
    // filtered part: the button shows whether the filter just set is in force.
    if (owner) DcgStatusBar::cgUpdateFilterButton(owner, filterEngine->cgNodeIsFiltered(start) == bTrue ? 1 : 0);
    if (files && shownDir) files->ciAddItemsFromDir(shownDir, shownKey);
    busy(bFalse);
    if (rc != 0) msgAlertBoxNLS(DpsRCMap::ciMap(rc), MSGBOX_WARNING, nullptr);
}

// Shows the progress window with a stop button and three lines that activity_cb fills.
// continueFlag is set again here because a stop during the previous search left it at 0.
void DFindDialog::openActivityWindow()
{
    activityWindow = new DBaseWindow(this, gSoup.application, "DBaseWindow");
    if (!activityWindow) return;
    MotifDialogBoxActionArea *buttons = activityWindow->getActionArea();
    buttons->AddButton("StopButton", NLMSG(15712), stop_cb, this, 1);
    buttons->Arrange();
    MotifLineForm *form = activityWindow->getForm();
    form->addSpace(4);
    for (MotifLabel *&l : activityLabels) {
        l = new MotifLabel(form, "", " ", 'L');
        *form += l;
    }
    form->addSpace(4);
    form->Arrange('C', 0);
    activityWindow->setTitel(NLMSG(15713));
    activityWindow->setWMStyle(0, 0, 0, 0);
    activityWindow->setApplicationModal();
    activityWindow->manage();
    continueFlag = 1;
}

void DFindDialog::closeActivityWindow()
{
    if (!activityWindow) return;
    // The qualified name picks MotifDialogShell's own unmanage, even where a class derived from it
    // has another.
    activityWindow->MotifDialogShell::unmanage();
    delete activityWindow;
    activityWindow = nullptr;
    // The labels go with the window, and activity_cb takes a null first label as the sign that
    // there is nothing to write to.
    for (MotifLabel *&l : activityLabels) l = nullptr;
}

// The search engine calls this during a run. It shows the path and both counters, then handles
// pending events, and returns bFalse once stop was pressed.
vrBool_t DFindDialog::activity_cb(char *path, unsigned int examined, unsigned int matched, void *context)
{
    auto *d = static_cast<DFindDialog *>(context);
    char text[1200];
    if (d->activityLabels[0]) {
        char shown[kShownPath + 1];
        utCopyText(shown, path ? path : "");
        snprintf(text, sizeof text, " %s %s ", DGuiUtil::ciGetNLSMessage(NLMSG(15714)), shown);
        d->activityLabels[0]->setLabel(text);
        snprintf(text, sizeof text, " %s %ld ", DGuiUtil::ciGetNLSMessage(NLMSG(15715)), static_cast<long>(examined));
        d->activityLabels[1]->setLabel(text);
        snprintf(text, sizeof text, " %s %ld ", DGuiUtil::ciGetNLSMessage(NLMSG(15716)), static_cast<long>(matched));
        d->activityLabels[2]->setLabel(text);
    }
    if (gSoup.application) {
        // The search occupies the program, so this is where the stop button gets its turn. The
        // flag is read afterwards, so a press handled here counts in this same call. The flush
        // sends the new label texts to the display.
        gSoup.application->ProcessAllEventsAndReturn();
        XFlush(gSoup.application->display);
    }
    return d->continueFlag ? bTrue : bFalse;
}

// Searches with an engine of its own, so the criteria typed here do not replace those of the
// filter in force. Both engines share the base tree.
void DFindDialog::HandleSearchButton()
{
    // Since activity_cb handles events during a search, a search button can be pressed again while
    // one runs. The flag covers all find dialogs, so each return below the next line must follow a
    // reset.
    if (searchRunning || dateDialogOpen || !filterEngine) return;
    searchRunning = true;
    busy(bTrue);
    if (!searchEngine) searchEngine = new DcgFilterEngine(filterEngine->cgGetBaseTree());
    if (!searchEngine || !ciGetStartNode(searchEngine)) {
        info(NLMSG(15717));
        busy(bFalse);
        searchRunning = false;
        return;
    }
    ciPutSettings(searchEngine);
    openActivityWindow();
    searchEngine->cgActivityCallback(activity_cb, this);
    const int rc = searchEngine->cgDoSearch();
    closeActivityWindow();
    // The callback's context is this dialog, so it is taken out again once the run is over.
    searchEngine->cgActivityCallback(nullptr, nullptr);
    if (owner) DcgStatusBar::cgCustomMessage(owner, msgTypeLoadEnd, nullptr);
    busy(bFalse);
    searchRunning = false;
    // For 104 a notice appears, the start directory is not saved and the dialog stays open for
    // another try. Other failures below do save the directory and also keep the dialog open.
    if (rc == 104) {
        info(NLMSG(15721));
        return;
    }
    saveStartDirectory();
    if (rc != 0) {
        msgAlertBoxNLS(DpsRCMap::ciMap(rc), MSGBOX_WARNING, nullptr);
        return;
    }
    unmanage();
    // The first success creates the results window; later ones show the existing window again and
    // bring it to the front.
    if (!results) {
        results = DFindResults::ciCreateFindResults(gSoup.application, owner, filterEngine);
    } else {
        results->manageAt("FindResults");
        results->ciWindowToFront();
    }
    if (!results) return;
    // Set after each successful search, since ciSetDirListbox may have given this dialog another
    // view in the meantime.
    results->findDialog = this;
    results->ciSetDirListbox(dirView);
    results->ciSetFilterEngine(filterEngine);
}

void DFindDialog::search_cb(Widget, void *d, void *) { static_cast<DFindDialog *>(d)->HandleSearchButton(); }
void DFindDialog::filter_cb(Widget, void *d, void *) { static_cast<DFindDialog *>(d)->HandleFilterButton(); }
void DFindDialog::cancel_cb(Widget, void *d, void *) { static_cast<DFindDialog *>(d)->HandleCancelButton(); }
void DFindDialog::modDate_cb(Widget, void *d, void *)
{
    auto *f = static_cast<DFindDialog *>(d);
    f->HandleSetDateButton(&f->modDate);
}
void DFindDialog::accDate_cb(Widget, void *d, void *)
{
    auto *f = static_cast<DFindDialog *>(d);
    f->HandleSetDateButton(&f->accDate);
}
void DFindDialog::storedDate_cb(Widget, void *d, void *)
{
    auto *f = static_cast<DFindDialog *>(d);
    f->HandleSetDateButton(&f->storedDate);
}
// Just clears the flag. The next activity_cb return tells the engine, and HandleSearchButton
// closes the progress window after the run has ended.
void DFindDialog::stop_cb(Widget, void *d, void *) { static_cast<DFindDialog *>(d)->continueFlag = 0; }
