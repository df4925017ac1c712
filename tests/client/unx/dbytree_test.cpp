// The restore, retrieve and archive-delete windows under mwm over a scripted server tree, driven by real
// clicks and keys: the run and estimate buttons follow the tree's selection and send their informs, the
// window manager's close sends the close inform, the column settings are read in range and written back;
// the restore window's active/inactive question and point-in-time fields, the retrieve window's find
// without a highlighted directory, and which windows report the loading of a directory.
#include "wintest.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgcolumn.h"
#include "client/comgui/dcgsrvtree.h"
#include "client/unx/darrview.h"
#include "client/unx/dbytree.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motmenu.h"
#include "client/unx/motif/motpaned.h"
#include "common/fio/fioattr.h"
#include <map>

namespace {

// A server tree whose levels come from a script instead of the server: contents[qualified name] lists the
// directories and files below a node.
class ScriptedServerTree : public DcgServerFileSystemTree {
public:
    // Names carry their leading slash, so "/d" below "/fs" is looked up as "/fs/d". A node without
    // an entry counts as empty.
    std::map<std::string, std::vector<std::pair<std::string, bool>>> contents; // name, is a directory

    explicit ScriptedServerTree(cliFuncState_t op) : DcgServerFileSystemTree(nullptr, op) {}

    // Stands in for the server's answer: it adds the scripted entries of the wanted kinds below
    // the node, in script order, and reports through loadCallback as it goes. It returns 0 in
    // every case.
    int cgGetNodeEntries(void *node, unsigned char what) override
    {
        char buf[DCG_QUALIFIED_SIZE];
        cgGetQualifiedName(node, bTrue, buf);
        std::string key = buf;
        // New nodes take over the selection state of the node they are read into, so opening a
        // directory that is already selected shows its contents selected too.
        vrSelState_t s = cgGetSelectionState(node);
        // Directories and files hang on a node in two separate chains, children and pets, so each
        // chain needs its own tail.
        void *lastChild = nullptr, *lastPet = nullptr;
        int added = 0;
        for (auto &[name, isDir] : contents[key]) {
            if (isDir ? !(what & cgWantDirs) : !(what & cgWantFiles)) continue;
            Attrib a{};
            a.kind = isDir ? ATTR_TYPE_DIR : ATTR_TYPE_FILE;
            a.size = {0, 100};
            char *n = const_cast<char *>(name.c_str());
            DcgBaseNode *made = isDir ? cgCreateDirNode(n, &a, nullptr, bTrue, s) : cgCreateFileNode(n, &a, nullptr, s);
            // The reference picks the chain's tail. The first entry of a chain is hung on the node
            // itself, later ones behind the tail; the tail then moves on to the new node.
            void *&last = isDir ? lastChild : lastPet;
            last = last ? cgInsSibling(last, made) : isDir ? cgInsChild(node, made) : cgInsPet(node, made);
            ++added;
            if (loadCallback) loadCallback(const_cast<char *>(key.c_str()), added, callbackContext);
        }
        // A count of -1 marks the end of the level and is sent even when nothing was added; before
        // it the callback gets the running count, 1, 2, 3 and so on.
        if (loadCallback) loadCallback(const_cast<char *>(key.c_str()), -1, callbackContext);
        return 0;
    }
};

// Takes the place of the real controller: it records each inform in order and acts on none, so a
// window stays open after its close inform until the test deletes it.
class Informs : public DcgBaseController {
public:
    // The data pointers are kept only to be compared. What they point to may have changed or gone
    // by the time a test looks.
    std::vector<std::pair<unsigned short, void *>> got;
    std::vector<std::string> statusTexts; // copied: the sender reuses its buffer
    int32_t cgListenToInforms(unsigned short inform, void *data) override
    {
        got.emplace_back(inform, data);
        if (inform == INFORM_STATUS_TEXT) statusTexts.push_back(static_cast<char *>(data));
        return 0;
    }
    // Status texts that begin with the message's number.
    int texts(int message) const
    {
        int n = 0;
        // The closing bracket is left out because arguments may follow the number, as in "[15786
        // 2]". The rfind from position 0 matches only at the start of the text.
        std::string prefix = "[" + std::to_string(message);
        for (const std::string &t : statusTexts) n += t.rfind(prefix, 0) == 0;
        return n;
    }
    int count(unsigned short code) const
    {
        int n = 0;
        for (auto &g : got) n += g.first == code;
        return n;
    }
};

// These values also index kKinds, so the table's rows must keep this order.
enum Kind { kRestore, kRetrieve, kArchiveDelete };

// What differs between the three windows for the tests: the shell's title, the path name of the
// run button and the operation the tree is made for. windowName only labels the trace of a failing
// loop.
struct KindInfo {
    Kind kind;
    const char *title, *run, *windowName;
    cliFuncState_t op;
};
constexpr KindInfo kKinds[] = {
    {kRestore, "[15490]", "res21002", "RestoreWindow", cliFuncRestore},
    {kRetrieve, "[15914]", "res23002", "RetrieveWindow", cliFuncRetrieve},
    {kArchiveDelete, "[15890]", "res25002", "ArchiveDeleteWindow", cliFuncArchiveDelete},
};

// The fixture owns one window and one tree at a time. open creates both and waits for the shell,
// close deletes them. The controller, options and point-in-time members are handed to the window
// by address, so the window must be gone before they are.
class ByTreeTest : public wintest::WinTest {
protected:
    ScriptedServerTree *model = nullptr;
    DServerTreeWindow *window = nullptr;
    Informs controller;
    DcgRestOptions options{};
    DcgDateTime pitDate;
    vrBool_t usePit = bFalse;

    // A test that returns early leaves its window open. It has to go before the base class takes
    // its own things down; after a normal close the pointers are null and the deletes do nothing.
    void TearDown() override
    {
        close();
        WinTest::TearDown();
    }
    // Builds one file space "/fs" with the directory "/d" first, then the files "/f0", "/f1" and
    // so on, and "/inner" below "/d". Only the volume node exists at first; the levels below are
    // read from the script when the window asks for them.
    ScriptedServerTree *makeTree(cliFuncState_t op, int files)
    {
        auto *t = new ScriptedServerTree(op);
        t->contents["/fs"] = {{"/d", true}};
        for (int i = 0; i < files; ++i) t->contents["/fs"].push_back({"/f" + std::to_string(i), false});
        t->contents["/fs/d"] = {{"/inner", false}};
        // Inserted with no sibling before it, the volume becomes the tree's root, which is row 0
        // of the tree view.
        t->cgInsSibling(nullptr, t->cgCreateVolNode(const_cast<char *>("/fs"), selNone));
        return t;
    }
    // The wait at the end is an ASSERT, which leaves only this function. Every caller therefore
    // checks HasFatalFailure before it touches the window.
    void open(const KindInfo &k, vrBool_t pitAllowed = bTrue, int files = 2)
    {
        // Earlier informs are dropped before the window exists, so the counts in a test include
        // those sent while the window is being set up.
        controller.got.clear();
        controller.statusTexts.clear();
        model = makeTree(k.op, files);
        switch (k.kind) {
        case kRestore: {
            DRestoreByTree *w = DRestoreByTree::ciCreateRestoreByTree(app, nullptr);
            w->controller = &controller;
            w->ciInitializeOptions(&options);
            w->ciInitializeWindowItems(&pitDate, &usePit, pitAllowed);
            w->ciInitializeListboxes(model, bFalse);
            window = w;
            break;
        }
        case kRetrieve: {
            DRetrieveByTree *w = DRetrieveByTree::ciCreateRetrieveByTree(app, nullptr);
            w->controller = &controller;
            w->ciInitializeOptions(&options);
            w->ciInitializeWindowItems();
            w->ciInitializeListboxes(model);
            window = w;
            break;
        }
        case kArchiveDelete: {
            DArchiveDeleteByTree *w = DArchiveDeleteByTree::ciCreateArchiveDeleteByTree(nullptr, nullptr);
            w->controller = &controller;
            w->ciInitializeWindowItems();
            w->ciInitializeListboxes(model);
            window = w;
            break;
        }
        }
        std::string title = k.title;
        // The title is used as a pattern, in which plain brackets would mean a set of characters.
        // "[15490]" is turned into "\[15490\]" by cutting the last bracket and adding both
        // escaped.
        ASSERT_TRUE(session->waitForWindow("\\" + title.substr(0, title.size() - 1) + "\\]", pump()));
        settle(300);
    }
    // The window goes first because its views still refer to the tree's nodes. Deleting it is also
    // what writes the column settings back, so tests read the store after this.
    void close()
    {
        delete window; // each window's destruction operation deletes it the same way
        window = nullptr;
        delete model;
        model = nullptr;
        settle();
    }
    enum Part { kSelection, kExpand, kName, kFolder };
    // The root position of a part of the tree view's row: its selection square, expand symbol, name or folder
    // symbol (which shows the directory's contents in the file list).
    bool pointOf(int cell, Part part, int *x, int *y)
    {
        DHierArrayView *view = window->treeView;
        Range row, r;
        view->getRangeForCellIndex(cell, &row);
        // A row that isn't in view has an empty range and no point to click.
        if (row.isEmpty()) return false;
        void *handle = view->cellListPP[cell]->data;
        // The drawing engine belongs to the row's own data item, so the symbols are found by the
        // same engine that draws this kind of node.
        DListDrawingEngineBase *engine = model->cgGetDrawingEngine(model->cgGetDataItem(handle));
        switch (part) {
        case kSelection: engine->ciGetSelSymRect(handle, &row, &r); break;
        case kExpand:
            engine->ciGetTreeSymRect(handle, &row, &r, view->drawingContext, model->cgGetNestingLevel(handle));
            break;
        // The name is hit near the right end of the row: a strip 4 wide starting 8 before the end
        // has its middle 6 pixels inside it, clear of the symbols on the left.
        case kName: r.setXYWH(row.x1 + row.width - 8, row.y1, 4, row.height); break;
        case kFolder:
            engine->ciGetFolderSymRect(handle, &row, &r, view->drawingContext, model->cgGetNestingLevel(handle));
            break;
        }
        Position rx = 0, ry = 0;
        // The ranges are in the coordinates of the whole drawing, so the horizontal scroll offset
        // is taken off to get a place in the widget, which is then turned into a root position.
        XtTranslateCoords(view->cellArea->getWidget(),
                          static_cast<Position>(r.x1 + r.width / 2 - view->horizontalOffset),
                          static_cast<Position>(r.y1 + r.height / 2), &rx, &ry);
        *x = rx;
        *y = ry;
        return true;
    }
    void clickRow(int cell, Part part = kSelection)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(pointOf(cell, part, &x, &y));
        ASSERT_TRUE(session->click(x, y, 1, pump()));
        settle(300);
    }
    // Several widgets can share a path name; the first visible one is taken, or null if there is
    // none. The result points into t, which must live as long as it is used.
    const vrktest::UiWidget *widget(const vrktest::UiTree &t, const std::string &name)
    {
        for (const vrktest::UiWidget *w : t.byPath(name))
            if (w->visible) return w;
        return nullptr;
    }
    // Takes a fresh snapshot on each call, so it sees the state after the last click. A widget
    // that isn't found or visible counts as insensitive.
    bool sensitive(const std::string &name)
    {
        vrktest::UiTree t = tree();
        const vrktest::UiWidget *w = widget(t, name);
        return w && w->sensitive;
    }
    // The icon the hook reports for the component's widget, found by its place on the screen.
    std::string iconOf(MotifComponent *c)
    {
        Position rx = 0, ry = 0;
        XtTranslateCoords(c->getWidget(), 0, 0, &rx, &ry);
        vrktest::UiTree t = tree();
        // Nested widgets can start at the same point, so the match must also have an icon. An
        // empty string means that none was found.
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.visible && w.x == rx && w.y == ry && w.has("icon")) return w.get("icon");
        return "";
    }
    bool clickComponent(MotifComponent *c) { return clickWidget(c->getWidget()); }
    // Runs modal here while a child presses the button labelled answer in the message box; with text, the
    // box must also show a label holding it. -> the child's status.
    int answerBox(const std::function<void()> &modal, const char *answer, const char *text = nullptr)
    {
        return whileModal(modal, [&](const std::string &socket) {
            vrktest::UiTree t;
            const vrktest::UiWidget *button = find(t, socket, [&](const vrktest::UiTree &tr) {
                const vrktest::UiWidget *shell = shellTitled(tr, "[15322]");
                // The cast gives all returns of the lambda one type; a bare nullptr would make the
                // deduced return types disagree.
                if (!shell) return static_cast<const vrktest::UiWidget *>(nullptr);
                for (const vrktest::UiWidget &w : tr.widgets)
                    if (w.shell == shell->shell && w.visible && w.cls == "XmPushButton" && w.label() == answer)
                        return &w;
                return static_cast<const vrktest::UiWidget *>(nullptr);
            });
            // The status tells failures apart: 2 when the button never appeared, 4 when the box
            // lacks the wanted text, otherwise what the click returned. Callers expect 0.
            if (!button) return 2;
            // Without a wanted text the check counts as passed from the start.
            bool shown = !text;
            for (const vrktest::UiWidget &w : t.widgets)
                if (text && w.shell == button->shell && w.label().find(text) != std::string::npos) shown = true;
            return shown ? childClick(button) : 4;
        });
    }
    // In the child: clicks the widgets labelled so in the shell titled title, in order, each once it shows.
    int clickAll(const std::string &socket, const std::string &title, const std::vector<std::string> &labels)
    {
        for (const std::string &label : labels) {
            vrktest::UiTree t;
            const vrktest::UiWidget *w = find(t, socket, [&](const vrktest::UiTree &tr) {
                const vrktest::UiWidget *shell = shellTitled(tr, title);
                for (const vrktest::UiWidget &c : tr.widgets)
                    if (shell && c.shell == shell->shell && c.visible && c.label() == label) return &c;
                return static_cast<const vrktest::UiWidget *>(nullptr);
            });
            // The first click that fails ends the sequence, and its status becomes the result.
            if (int rc = childClick(w)) return rc;
            // A quarter of a second lets the dialog react before the next label is looked for. The
            // pause is in the child, so the modal loop here keeps running.
            usleep(250000);
        }
        return 0;
    }
    int answerQuestion(MotifComponent *button, const char *answer)
    {
        return answerBox([&] { clickComponent(button); }, answer);
    }
    // Both the compound string and the text taken from it are copies that the caller owns, hence
    // the two frees. A label without text in the default tag gives an empty string.
    static std::string labelText(MotifComponent *label)
    {
        XmString s = nullptr;
        char *text = nullptr;
        XtVaGetValues(label->getWidget(), XmNlabelString, &s, nullptr);
        XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &text);
        std::string out = text ? text : "";
        XtFree(text);
        XmStringFree(s);
        return out;
    }
};

} // namespace

TEST_F(ByTreeTest, TheButtonsFollowTheSelectionAndReachTheController)
{
    for (const KindInfo &k : kKinds) {
        SCOPED_TRACE(k.windowName);
        open(k);
        if (HasFatalFailure()) return;
        EXPECT_FALSE(sensitive(k.run));
        EXPECT_FALSE(sensitive("res20006"));

        // The first click on the root's selection square selects it, the same click further down
        // takes the selection back, and the run button must follow both ways.
        clickRow(0);
        EXPECT_NE(model->cgGetSelectionState(model->cgGetRoot()), 0);
        EXPECT_TRUE(sensitive(k.run));
        EXPECT_TRUE(sensitive("res20006"));
        ASSERT_TRUE(clickComponent(window->runButton));
        ASSERT_TRUE(clickComponent(window->estimateButton));
        clickRow(0);
        EXPECT_FALSE(sensitive(k.run));

        // Closing through the window manager asks the controller to close; the window stays until it does.
        ASSERT_TRUE(clickComponent(window->statusLabel));
        // The key goes to the window with the keyboard focus; the click on the status label just
        // before puts the focus on this one without triggering anything.
        ASSERT_TRUE(session->key({"alt+F4"}, pump()));
        settle(300);
        std::vector<std::pair<unsigned short, void *>> expected = {
            {INFORM_RUN, static_cast<void *>(window)}, {INFORM_ESTIMATE, window}, {INFORM_CLOSE, window}};
        std::vector<std::pair<unsigned short, void *>> requests;
        // Status texts and filter states come along with other actions and are left out. What
        // remains must be exactly the three requests, in order, each carrying the window as its
        // data.
        for (auto &g : controller.got)
            if (g.first != INFORM_STATUS_TEXT && g.first != INFORM_FILTER_STATE) requests.push_back(g);
        EXPECT_EQ(requests, expected);

        // The edit entries of the selection windows that copy nothing are insensitive from the start.
        Widget cut = window->menu->getWidget(0);
        ASSERT_NE(cut, nullptr);
        // Of the three windows only the restore window has this entry sensitive.
        EXPECT_EQ(XtIsSensitive(cut) != 0, k.kind == kRestore);
        close();
    }
}

// The status line counts the objects of the directory shown in the file list: "1 object", "2 objects".
TEST_F(ByTreeTest, TheObjectCountSaysObjectForOne)
{
    // Only files are counted: the tree also holds the directory "/d", yet one file gives 1. Zero
    // takes the plural message, as two does.
    const struct {
        int files;
        std::string shown;
    } cases[] = {{1, "[15787 1]"}, {2, "[15786 2]"}, {0, "[15786 0]"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        open(kKinds[kRestore], bTrue, c.files);
        if (HasFatalFailure()) return;
        clickRow(0, kFolder);
        vrktest::UiTree t = tree();
        EXPECT_NE(t.withLabel(c.shown), nullptr) << labelText(window->objectCountLabel);
        close();
    }
}

TEST_F(ByTreeTest, EveryToolBarButtonShowsItsOwnPicture)
{
    // The tool bar's buttons carry nothing but their pictures; the restore window adds its versions button.
    for (const KindInfo &k : kKinds) {
        SCOPED_TRACE(k.windowName);
        open(k);
        if (HasFatalFailure()) return;
        expectToolBarButtonsDiffer(window->toolbar, k.kind == kRestore ? 5 : 4);
        close();
    }
}

TEST_F(ByTreeTest, ColumnSettingsAreReadInRangeAndWrittenBack)
{
    DcgBaseDataServer *s = store();
    // Widths are stored in characters but held in pixels by the column list, so the test
    // multiplies and divides by the average character width.
    const int cw = app->getAverageCharWidth();
    // The settings must be in the store before the window is opened, since it reads them then.
    // Three of them test the range: a width of 0 is raised to 1, a Visible of 5 counts as 1, and a
    // Visible of 0 hides the column.
    s->setInt("RestoreWindow.Fileview.Size.Width", 0);
    s->setInt("RestoreWindow.Fileview.Size.Visible", 5);
    s->setInt("RestoreWindow.Fileview.Accessed.Visible", 0);
    s->setInt("RestoreWindow.Doubleview.Divider", 30);
    s->setInt("ArchiveDeleteWindow.Fileview.Created.Width", 33);
    open(kKinds[kRestore]);
    if (HasFatalFailure()) return;
    std::vector<std::pair<std::string, std::pair<int, int>>> columns;
    DcgColumnHeaderList *list = window->fileListView->columns;
    list->cgPrimeIterator();
    while (DcgColHeadItem *c = list->cgGetNextColumn())
        columns.push_back({c->title, {static_cast<int>(c->width) / cw, static_cast<int>(c->visible)}});
    // The columns in display order with width and visibility. "[15102]" is the size column with
    // its corrected width of 1, "[15109]" the hidden access date; the others show the widths used
    // when nothing is stored.
    std::vector<std::pair<std::string, std::pair<int, int>>> want = {{"[15101]", {25, 1}}, {"[15102]", {1, 1}},
                                                                     {"[15103]", {20, 1}}, {"[15109]", {20, 0}},
                                                                     {"[15107]", {20, 1}}, {"[15105]", {12, 1}}};
    EXPECT_EQ(columns, want);
    EXPECT_EQ(window->pane->getScaleValue(), 30);
    close();

    open(kKinds[kArchiveDelete]);
    if (HasFatalFailure()) return;
    list = window->fileListView->columns;
    ASSERT_EQ(list->cgGetColumnWidth(3) / cw, 33u);
    // The new widths are set as if the user had dragged the columns; nothing reaches the store
    // until close deletes the window.
    list->cgSetColumnWidth(3, 41 * cw);
    list->cgSetColumnWidth(6, 7 * cw);
    close();
    int v = 0;
    s->getInt("ArchiveDeleteWindow.Fileview.Created.Width", &v);
    EXPECT_EQ(v, 41);
    s->getInt("ArchiveDeleteWindow.Fileview.Management.Width", &v);
    EXPECT_EQ(v, 7);
    s->getInt("ArchiveDeleteWindow.Dirview.Directory.Width", &v);
    // This width was never set here: closing stores all the same the width the column had by
    // default.
    EXPECT_EQ(v, 50);
    s->getInt("RestoreWindow.Fileview.Size.Width", &v);
    EXPECT_EQ(v, 1) << "the restore window wrote back the width it showed";
}

TEST_F(ByTreeTest, ActiveAndInactiveVersionsOnlyAfterTheUserAgrees)
{
    open(kKinds[kRestore]);
    if (HasFatalFailure()) return;
    auto *w = static_cast<DRestoreByTree *>(window);
    EXPECT_EQ(iconOf(w->activeButton), "tbactiv");

    // Answering No must leave four things as they were: the flag, the informs, the button's
    // picture and the menu entry's indicator.
    EXPECT_EQ(answerQuestion(w->activeButton, "[15644]"), 0); // No
    settle();
    EXPECT_EQ(w->showInactive, bFalse);
    EXPECT_EQ(controller.count(INFORM_SHOW_INACTIVE), 0);
    EXPECT_EQ(iconOf(w->activeButton), "tbactiv");
    EXPECT_EQ(w->activeEntry->getIndicatorState(), 0);

    EXPECT_EQ(answerQuestion(w->activeButton, "[15643]"), 0); // Yes
    settle();
    EXPECT_EQ(w->showInactive, bTrue);
    EXPECT_EQ(controller.count(INFORM_SHOW_INACTIVE), 1);
    EXPECT_EQ(iconOf(w->activeButton), "tbinact");
    EXPECT_EQ(w->activeEntry->getIndicatorState(), 1);

    // The controller then puts a new tree in: the count and the filter state the controller set are shown.
    w->ciClearListboxes();
    w->ciUpdateFilterStatusButton(1);
    // The old tree is kept until the window has the new one, then deleted. The list boxes were
    // cleared before, so no row refers to its nodes in between.
    ScriptedServerTree *old = model;
    model = makeTree(cliFuncRestore, 5);
    w->ciInitializeListboxes(model, bTrue);
    delete old;
    clickRow(0);
    EXPECT_TRUE(sensitive("res21002"));
    // The filter state was set before the new tree went in, and filling the list boxes must not
    // reset it.
    EXPECT_EQ(iconOf(w->filterStatusButton), "filton24");
}

TEST_F(ByTreeTest, PointInTimeFields)
{
    open(kKinds[kRestore], bFalse);
    if (HasFatalFailure()) return;
    auto *w = static_cast<DRestoreByTree *>(window);
    EXPECT_FALSE(XtIsSensitive(w->pitButton->getWidget()));
    // A single blank, not an empty text, is what the label shows while no point in time is set.
    EXPECT_EQ(labelText(w->pitLabel), " ");

    vrDate_t date{};
    date.year = 2024;
    date.mon = 3;
    date.day = 9;
    date.hour = 10;
    pitDate.cgSetDateTime(date);
    // The window got the addresses of usePit and pitDate in open, so changing them here is enough;
    // ciSetPitFields then reads them again.
    usePit = bTrue;
    w->ciSetPitFields();
    EXPECT_EQ(labelText(w->pitLabel), pitDate.cgGetDateTimeString());
}

TEST_F(ByTreeTest, InformationAndFindWithNothingHighlighted)
{
    for (const KindInfo &k : kKinds) {
        SCOPED_TRACE(k.windowName);
        open(k);
        if (HasFatalFailure()) return;
        // Only the tree's volume is there and no row has been clicked, so there is no object to
        // show and no information window is made.
        window->HandleInfoButton();
        EXPECT_EQ(window->infoWindow, nullptr);
        // The information window's closing: the retrieve window leaves it to its controller.
        window->ciListenToInforms(INFORM_OBJINFO_CLOSED, nullptr);
        EXPECT_EQ(controller.count(INFORM_OBJINFO_CLOSED), k.kind == kRetrieve ? 1 : 0);
        window->ciListenToInforms(INFORM_STATUS_TEXT, const_cast<char *>("text"));
        // A count of exactly 1 also means that opening the window sent no status text of its own.
        EXPECT_EQ(controller.count(INFORM_STATUS_TEXT), 1) << "passed on unchanged";
        close();
    }

    open(kKinds[kRetrieve]);
    if (HasFatalFailure()) return;
    // The retrieve window answers with a message box instead of the find dialog. The box is modal,
    // so a child has to press its button before HandleFindButton returns.
    EXPECT_EQ(answerBox([&] { window->HandleFindButton(); }, "[15641]", "[15000]"), 0);
    EXPECT_EQ(window->findDialog, nullptr);
}

TEST_F(ByTreeTest, OnlyTheArchiveDeleteWindowLoadsDirectoriesWithoutProgress)
{
    for (const KindInfo &k : kKinds) {
        SCOPED_TRACE(k.windowName);
        open(k);
        if (HasFatalFailure()) return;
        // The level is read only when the file space is expanded, so directories added to the
        // script after opening are still found.
        for (int i = 0; i < 11; ++i) model->contents["/fs"].push_back({"/more" + std::to_string(i), true});
        // Opening the file space reads its level of twelve directories.
        clickRow(0, kExpand);
        // The volume and its twelve directories make 13 rows; the two files don't appear in the
        // tree view. With a report at every fifth entry, the twelve give two, at 5 and at 10.
        EXPECT_EQ(window->treeView->getNumberOfCells(), 13);
        // The load progress: every fifth entry.
        EXPECT_EQ(controller.texts(15782), k.kind == kArchiveDelete ? 0 : 2);
        close();
    }
}

TEST_F(ByTreeTest, OptionsAndPointInTimeChangeTheControllersValuesOnlyAfterOk)
{
    open(kKinds[kRetrieve]);
    if (HasFatalFailure()) return;
    // The window and its dialog work on this same object through the pointer given in open, so the
    // values set now are the ones the dialog starts from.
    options = {};
    options.operation = cliFuncRetrieve;
    options.prompt = 1;
    options.replace = 1;
    options.filesAndDirectories = 1;
    const vrktest::UiWidget *optionsButton = nullptr;
    vrktest::UiTree t = tree();
    // The path name alone isn't enough to single out the tool bar's button, so the picture
    // decides.
    for (const vrktest::UiWidget *w : t.byPath("res23001"))
        if (w->visible && w->get("icon") == "option24") optionsButton = w;
    ASSERT_NE(optionsButton, nullptr);
    const vrktest::UiWidget button = *optionsButton;
    struct Case {
        const char *last;
        // Both runs choose the same entry, "[15479]", and differ only in the last button. Cancel
        // must leave prompt at 1; only then does the 0 after OK show that OK made the change.
        uint32_t prompt, replace;
    } cases[] = {{"[15473]", 1, 1}, {"[15472]", 0, 1}}; // Cancel, then OK, after choosing replace
    for (const Case &c : cases) {
        EXPECT_EQ(whileModal([&] { clickAt(&button); },
                             [&](const std::string &socket) {
                                 return clickAll(socket, "[15483]", {"[15479]", c.last});
                             }),
                  0);
        EXPECT_EQ(options.prompt, c.prompt) << c.last;
        EXPECT_EQ(options.replace, c.replace) << c.last;
    }
    close();

    open(kKinds[kRestore]);
    if (HasFatalFailure()) return;
    auto *w = static_cast<DRestoreByTree *>(window);
    EXPECT_EQ(labelText(w->pitLabel), " ");
    // Cancel after turning the point in time on changes nothing; OK turns it on and tells the controller.
    for (const char *last : {"[15145]", "[15146]"}) {
        // Cancel comes first, so the count of 0 after it and 1 after OK shows that just one inform
        // was sent, and by OK.
        EXPECT_EQ(whileModal([&] { clickComponent(w->pitButton); },
                             [&](const std::string &socket) {
                                 return clickAll(socket, "[15141]", {"[15144]", last});
                             }),
                  0);
        settle();
        EXPECT_EQ(controller.count(INFORM_POINT_IN_TIME), std::string(last) == "[15146]" ? 1 : 0);
    }
    EXPECT_EQ(usePit, bTrue);
    EXPECT_NE(labelText(w->pitLabel), " ");
    EXPECT_EQ(labelText(w->pitLabel), pitDate.cgGetDateTimeString());
}

TEST_F(ByTreeTest, FindOpensOnTheHighlightedDirectoryAndGoesWithTheWindow)
{
    open(kKinds[kArchiveDelete]);
    if (HasFatalFailure()) return;
    // A click on the name highlights the row without selecting it for the operation; the find
    // dialog needs the highlighted directory.
    clickRow(0, kName);
    ASSERT_NE(window->treeView->ciGetHighlightedItem(), nullptr);
    window->HandleFindButton();
    ASSERT_NE(window->findDialog, nullptr);
    EXPECT_TRUE(session->waitForWindow("\\[15743\\]", pump()));
    close();
    EXPECT_TRUE(session->waitForNoWindow("\\[15743\\]", pump()));
}
