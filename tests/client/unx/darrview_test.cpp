// The tree view and the file list over a scripted local tree in a test window under mwm, clicked with
// xdotool: expanding lists the children in name order, the selection square selects a loaded subtree and a
// second click clears it, a press dragged over rows selects them all, a Shift-drag highlights without
// clearing, the folder symbol shows the files; a header click sorts by that column (upper half descending,
// lower half ascending, the same column again reverses), a column that cannot sort changes nothing, and the
// sort key is kept in the settings store. Also the node order itself.
#include "wintest.h"
#include "client/comgui/dcgbase.h"
#include "client/unx/darrview.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/motif/motdraw.h"
#include "tests/client/unx/viewwindow.h"
#include <memory>

namespace {

using namespace treefixture;

class ViewTest : public wintest::WinTest {
protected:
    std::unique_ptr<viewwindow::ViewWindow> views;
    ScriptedTree *model = nullptr;
    DBaseWindow *window = nullptr;
    DHierArrayView *treeView = nullptr;
    DListArrayView *fileList = nullptr;
    std::vector<DArrayView_ModifiedItem> reports;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        store()->setString("res20002.ListArrayView.SortField", "SortSize");
        // Names as a local tree holds them: each with its leading delimiter.
        views = std::make_unique<viewwindow::ViewWindow>(std::map<std::string, std::vector<Entry>>{
            {"/home", {dir("/b"), dir("/c"), dir("/a"), file("/z", 30), file("/x", 10), file("/y", 20)}},
            {"/home/a", {file("/a2", 5), file("/a1", 5)}},
            {"/home/b", {dir("/b1")}}});
        views->open(app, "view test", modifiedCb, this);
        model = views->model;
        window = views->window;
        treeView = views->treeView;
        fileList = views->fileList;
        ASSERT_TRUE(session->waitForWindow("view test", pump()));
        settle(300);
    }
    void TearDown() override
    {
        views.reset();
        WinTest::TearDown();
    }
    static void modifiedCb(void *context, DArrayView_ModifiedItem what)
    {
        static_cast<ViewTest *>(context)->reports.push_back(what);
    }

    std::vector<std::string> rows(DArrayView *view) { return views->rows(view); }
    // The root position of a point of a cell: which symbol of the row, or the name.
    enum Part { kSelection, kTreeSymbol, kFolder, kName };
    bool point(DArrayView *view, int cell, Part part, int *x, int *y)
    {
        Range row, r;
        view->getRangeForCellIndex(cell, &row);
        if (row.isEmpty()) return false;
        void *handle = view->cellListPP[cell]->data;
        DListDrawingEngineBase *engine = ciListEngine(model->cgGetDrawingEngine(model->cgGetDataItem(handle)));
        const int level = model->cgGetNestingLevel(handle);
        switch (part) {
        case kSelection: engine->ciGetSelSymRect(handle, &row, &r); break;
        case kTreeSymbol: engine->ciGetTreeSymRect(handle, &row, &r, view->drawingContext, level); break;
        case kFolder: engine->ciGetFolderSymRect(handle, &row, &r, view->drawingContext, level); break;
        case kName: r.setXYWH(row.x1 + row.width - 8, row.y1, 4, row.height); break;
        }
        Position rx = 0, ry = 0;
        XtTranslateCoords(view->cellArea->getWidget(),
                          static_cast<Position>(r.x1 + r.width / 2 - view->horizontalOffset),
                          static_cast<Position>(r.y1 + r.height / 2), &rx, &ry);
        *x = rx;
        *y = ry;
        return true;
    }
    void clickOn(DArrayView *view, int cell, Part part)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(point(view, cell, part, &x, &y)) << cell;
        ASSERT_TRUE(session->click(x, y, 1, pump()));
        settle();
    }
    // A press on one row's part, dragged to another row, released there.
    void drag(DArrayView *view, int from, int to, Part part, bool shift)
    {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_TRUE(point(view, from, part, &x1, &y1));
        ASSERT_TRUE(point(view, to, part, &x2, &y2));
        std::vector<std::string> a;
        if (shift) a = {"keydown", "shift"};
        for (const std::string &s : {std::string("mousemove"), std::to_string(x1), std::to_string(y1),
                                     std::string("mousedown"), std::string("1")})
            a.push_back(s);
        for (int step = 1; step <= 4; ++step)
            for (const std::string &s :
                 {std::string("mousemove"), std::to_string(x1 + (x2 - x1) * step / 4),
                  std::to_string(y1 + (y2 - y1) * step / 4), std::string("sleep"), std::string("0.05")})
                a.push_back(s);
        a.push_back("mouseup");
        a.push_back("1");
        if (shift) {
            a.push_back("keyup");
            a.push_back("shift");
        }
        ASSERT_EQ(session->xdotool(a, nullptr, pump()), 0);
        settle();
    }
    vrSelState_t state(std::vector<std::string> path)
    {
        for (std::string &p : path) p = "/" + p;
        return model->cgGetSelectionState(at(*model, path));
    }
};

} // namespace

TEST_F(ViewTest, ExpandSelectAndDragInTheTreeView)
{
    EXPECT_EQ(rows(treeView), std::vector<std::string>{"home"});
    clickOn(treeView, 0, kTreeSymbol);
    EXPECT_EQ(rows(treeView), (std::vector<std::string>{"home", "a", "b", "c", "z", "x", "y"}))
        << "children in name order, then, in tree order, the files of a tree view without file list";
    EXPECT_TRUE(reports.empty()) << "expanding selects nothing";
    EXPECT_EQ(treeView->ciGetHighlightedItem(), nullptr) << "nor highlights";

    // b expanded: its subtree is loaded; the selection square selects it all, a second click clears it.
    clickOn(treeView, 2, kTreeSymbol);
    EXPECT_EQ(rows(treeView), (std::vector<std::string>{"home", "a", "b", "b1", "c", "z", "x", "y"}));
    clickOn(treeView, 2, kSelection);
    EXPECT_EQ(state({"b"}), selWhole);
    EXPECT_EQ(state({"b", "b1"}), selWhole);
    EXPECT_EQ(reports, std::vector<DArrayView_ModifiedItem>{DARRAYVIEW_SELECTED});
    clickOn(treeView, 2, kSelection);
    EXPECT_EQ(state({"b"}), selNone);
    EXPECT_EQ(state({"b", "b1"}), selNone);
    EXPECT_EQ(reports.back(), DARRAYVIEW_DESELECTED);

    // Collapsing takes b1's row away again.
    clickOn(treeView, 2, kTreeSymbol);
    EXPECT_EQ(rows(treeView), (std::vector<std::string>{"home", "a", "b", "c", "z", "x", "y"}));

    // A press on a selection square dragged over rows gives them all the new state.
    reports.clear();
    drag(treeView, 1, 5, kSelection, false);
    for (const char *n : {"a", "b", "c", "z", "x"}) EXPECT_EQ(state({n}), selWhole) << n;
    EXPECT_EQ(state({"y"}), selNone);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), DARRAYVIEW_SELECTED);

    // A plain click highlights one row; a Shift-drag adds rows; a plain click on the only highlighted row
    // clears it.
    clickOn(treeView, 1, kName);
    EXPECT_EQ(treeView->getHighlight(1), 1);
    drag(treeView, 3, 4, kName, true);
    for (int i : {1, 3, 4}) EXPECT_EQ(treeView->getHighlight(i), 1) << i;
    clickOn(treeView, 2, kName);
    EXPECT_EQ(treeView->getHighlight(1), 0);
    EXPECT_EQ(treeView->getHighlight(2), 1);
    clickOn(treeView, 2, kName);
    EXPECT_EQ(treeView->ciGetHighlightedItem(), nullptr);

    // Deselect with nothing highlighted changes nothing.
    reports.clear();
    treeView->ciDoDeselectFile();
    EXPECT_TRUE(reports.empty());
}

TEST_F(ViewTest, TheFileListSortsByTheHeaderAndKeepsTheKey)
{
    views->linkViews();
    EXPECT_EQ(fileList->ciGetSortState(), sortSize) << "the stored key";
    model->cgLoadNode(model->cgGetRoot(), bTrue, bFalse);
    clickOn(treeView, 0, kTreeSymbol);
    EXPECT_EQ(rows(treeView), (std::vector<std::string>{"home", "a", "b", "c"})) << "no files with a file list";
    clickOn(treeView, 1, kFolder);
    EXPECT_EQ(rows(fileList), (std::vector<std::string>{"a1", "a2"})) << "equal sizes go by name";
    EXPECT_EQ(reports.back(), DARRAYVIEW_RELOADED);
    clickOn(treeView, 0, kFolder);
    EXPECT_EQ(rows(fileList), (std::vector<std::string>{"x", "y", "z"}));

    // Header clicks: the name column's upper half sorts descending, its lower half (on the sorted column)
    // reverses; the class column cannot sort.
    Position hx = 0, hy = 0;
    XtTranslateCoords(fileList->columnArea->getWidget(), 0, 0, &hx, &hy);
    const int w = app->getAverageCharWidth(), h = fileList->getColumnHeight();
    auto header = [&](int x, bool upper) {
        reports.clear();
        ASSERT_TRUE(session->click(hx + x, hy + (upper ? 2 : h - 3), 1, pump()));
        settle();
    };
    header(3 * w, true);
    EXPECT_EQ(rows(fileList), (std::vector<std::string>{"z", "y", "x"}));
    EXPECT_EQ(fileList->ciGetSortState(), sortName);
    EXPECT_EQ(reports, std::vector<DArrayView_ModifiedItem>{DARRAYVIEW_SORTED});
    header(3 * w, true);
    EXPECT_EQ(rows(fileList), (std::vector<std::string>{"x", "y", "z"})) << "the same column reverses";
    header(15 * w, true);
    EXPECT_EQ(rows(fileList), (std::vector<std::string>{"z", "y", "x"})) << "size, descending";
    EXPECT_EQ(fileList->ciGetSortState(), sortSize);
    header(25 * w, false);
    EXPECT_TRUE(reports.empty()) << "the class column cannot sort";
    EXPECT_EQ(rows(fileList), (std::vector<std::string>{"z", "y", "x"}));

    // A file's selection square selects it in the tree.
    clickOn(fileList, 0, kSelection);
    EXPECT_EQ(state({"z"}), selWhole);

    // The key is kept when the view goes.
    fileList->ciSortItems(sortModified);
    views.reset();
    char text[DCG_VALUE_BUFFER] = "";
    ASSERT_EQ(store()->getString("res20002.ListArrayView.SortField", text), 1);
    EXPECT_STREQ(text, "SortModifiedDate");
}

TEST(NodeOrder, KeysDirectionAndTies)
{
    auto fileNode = [](const char *name, uint32_t size, int32_t mtime) {
        auto *n = new DcgObjectNode{};
        n->type = nodeFile;
        n->name = const_cast<char *>(name);
        n->attrib = new Attrib{};
        n->attrib->size = {0, size};
        n->attrib->plat.mtime = mtime;
        return n;
    };
    DcgObjectNode *a = fileNode("a", 5, 3), *b = fileNode("b", 5, 1), *dir = fileNode("d", 0, 0);
    dir->type = nodeDirectory;
    const struct {
        uint32_t key, direction;
        DcgBaseNode *x, *y;
        int expected;
    } cases[] = {
        {sortName, 0, a, b, -1},
        {sortName, 1, a, b, 1},
        {sortSize, 0, a, b, -1} /* equal: by name */,
        {sortSize, 1, a, b, 1},
        {sortModified, 0, a, b, 1},
        {sortModified, 1, a, b, -1},
        {sortSize, 0, dir, a, 1} /* not both files: by name */,
        {sortPath, 0, b, a, 1},
    };
    for (const auto &c : cases) {
        DSortNodeClass sorter;
        SortBaseMode mode{c.direction, c.key};
        sorter.mode = &mode;
        EXPECT_EQ(sorter.CompareElements(c.x, c.y), c.expected) << c.key << " " << c.direction << " " << c.x->name;
    }
    for (DcgObjectNode *n : {a, b, dir}) {
        delete n->attrib;
        delete n;
    }
    EXPECT_EQ(DListArrayView::sortKeyOf("SortAccessedDate"), sortAccessed);
    EXPECT_EQ(DListArrayView::sortKeyOf("SortPath"), sortPath);
    EXPECT_EQ(DListArrayView::sortKeyOf("Nonsense"), sortName);
    EXPECT_EQ(DListArrayView::sortKeyText(sortPath), nullptr) << "the path key is never written";
    EXPECT_EQ(DListArrayView::sortKeyText(sortUser), nullptr);
}
