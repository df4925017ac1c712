// The cell list under mwm, driven by real pointer events through xdotool: the click codes of presses, drags
// across cells and back and releases, in both directions; Shift on the press; a drag that starts below the last
// cell; the auto-scroll while the button is held below or above the cells, with the scroll bar following; the
// header's own function; the popup menu on button 3, which makes no click call and reports the chosen item; the
// wheel, which scrolls and never clicks.
#include "guitest.h"
#include "client/unx/motif/cellist.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motscroll.h"
#include "client/unx/motif/motbutton.h"
#include <X11/Shell.h>
#include <Xm/ScrollBar.h>
#include <string>
#include <vector>

namespace {

MotifCellList *current = nullptr;

struct Click {
    int cell, code;
    int shift = 0;
    void *entry = nullptr;
    int x = -1;
    bool operator==(const Click &o) const { return cell == o.cell && code == o.code; }
};
std::ostream &operator<<(std::ostream &out, const Click &c) { return out << "(" << c.cell << "," << c.code << ")"; }

std::vector<Click> clicks, headerClicks;
std::vector<std::vector<long>> popups; // cell, item, entry

void onClick(void *, void *entry, int cell, int code)
{
    clicks.push_back({cell, code, current->getShiftIsPressed(), entry});
}
void onHeader(void *, void *entry, int cell, int code)
{
    int x = -1, y = -1;
    current->getColumnClickedPosition(&x, &y);
    headerClicks.push_back({cell, code, 0, entry, x});
}
int onPopup(void *, void *entry, int cell, int item)
{
    popups.push_back({cell, item, reinterpret_cast<intptr_t>(entry)});
    return 0;
}

void *entryOf(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(1000 + i)); }

struct ShellComponent : MotifComponent {
    explicit ShellComponent(Widget shell) { setWidget(shell); }
};

class CellInputTest : public vrktest::GuiTest {
protected:
    Widget shell = nullptr;
    ShellComponent *holder = nullptr;
    MotifCellList *list = nullptr;
    int data = 9;

    void SetUp() override
    {
        vrktest::GuiTest::SetUp();
        if (IsSkipped()) return;
        clicks.clear();
        headerClicks.clear();
        popups.clear();
    }
    void TearDown() override
    {
        if (session) {
            session->xdotool({"mouseup", "1"}, nullptr, pump());
            session->xdotool({"mouseup", "3"}, nullptr, pump());
        }
        vrktest::GuiTest::TearDown();
        close();
    }
    void close()
    {
        if (shell) XtDestroyWidget(shell);
        delete list;
        delete holder;
        shell = nullptr;
        current = list = nullptr;
        holder = nullptr;
        if (app) vrktest::pumpApplication(app);
    }
    // A list of `cells` cells whose cell area is `height` pixels high, shown in a window of its own.
    void open(int cells, int height)
    {
        close();
        shell = XtVaCreatePopupShell("cellInput", topLevelShellWidgetClass, app->toplevelWidget, XtNtitle,
                                     "Cell list input", XtNx, 100, XtNy, 80, nullptr);
        holder = new ShellComponent(shell);
        list = current = new MotifCellList(holder, "list", app, 300, height);
        list->setClickFunction(onClick, &data);
        list->startAdding();
        for (int i = 0; i < cells; ++i) list->addCellEntry(entryOf(i), nullptr, i);
        list->endAdding();
        XtPopup(shell, XtGrabNone);
        ASSERT_TRUE(waitViewable(shell));
        settle(200);
    }
    // Root coordinates of a point of the cell area, and of the middle of row k.
    void areaPoint(int x, int y, int *rx, int *ry)
    {
        int ax, ay, w, h;
        rootBox(list->cellArea->getWidget(), &ax, &ay, &w, &h);
        *rx = ax + x;
        *ry = ay + y;
    }
    std::vector<std::string> at(int x, int y)
    {
        int rx, ry;
        areaPoint(x, y, &rx, &ry);
        return {"mousemove", std::to_string(rx), std::to_string(ry)};
    }
    std::vector<std::string> atRow(int k) { return at(20, k * list->cellHeight + list->cellHeight / 2); }
    // One xdotool step and time for its events to be handled before the next.
    void step(std::vector<std::string> args, std::initializer_list<const char *> more = {})
    {
        for (const char *m : more) args.push_back(m);
        ASSERT_EQ(session->xdotool(args, nullptr, pump()), 0);
        settle(120);
    }
    std::vector<int> verticalBar()
    {
        int maximum = 0, slider = 0, page = 0, value = 0;
        XtVaGetValues(list->rightScrollbar->getWidget(), XmNmaximum, &maximum, XmNsliderSize, &slider, XmNpageIncrement,
                      &page, XmNvalue, &value, nullptr);
        return {maximum, slider, page, value};
    }
};

std::vector<Click> codes(std::initializer_list<std::pair<int, int>> pairs)
{
    std::vector<Click> out;
    for (auto [cell, code] : pairs) out.push_back(Click{cell, code});
    return out;
}

TEST_F(CellInputTest, PressDragAndReleaseGiveOneCallPerCellReached)
{
    open(30, 200);
    struct Gesture {
        const char *what;
        int press;
        std::vector<int> through; // rows the pointer moves to with the button held; the last is the release
        std::vector<Click> expect;
    } gestures[] = {
        {"down and back", 3, {4, 5, 4}, codes({{3, 1}, {4, 2}, {5, 2}, {4, 2}})},
        {"up and back", 6, {5, 4, 5}, codes({{6, 1}, {5, 2}, {4, 2}, {5, 2}})},
        {"down in one move", 3, {6}, codes({{3, 1}, {4, 2}, {5, 2}, {6, 2}})},
        {"up in one move", 6, {3}, codes({{6, 1}, {5, 2}, {4, 2}, {3, 2}})},
        {"a click", 8, {}, codes({{8, 1}})},
    };
    for (const Gesture &g : gestures) {
        SCOPED_TRACE(g.what);
        clicks.clear();
        step(atRow(g.press), {"mousedown", "1"});
        for (int row : g.through) step(atRow(row));
        step({"mouseup", "1"});
        EXPECT_EQ(clicks, g.expect);
        EXPECT_EQ(list->dragCell, -1);
        for (const Click &c : clicks) EXPECT_EQ(c.entry, entryOf(c.cell));
    }

    // Shift held on the press: the press says so, the drag steps of the same gesture do not.
    clicks.clear();
    step({"keydown", "shift"});
    step(atRow(2), {"mousedown", "1"});
    step(atRow(3));
    step({"mouseup", "1", "keyup", "shift"});
    ASSERT_EQ(clicks, codes({{2, 1}, {3, 2}}));
    EXPECT_EQ(clicks[0].shift, 1);
    EXPECT_EQ(clicks[1].shift, 0);
}

TEST_F(CellInputTest, ADragFromBelowTheLastCellStartsOnTheFirstCellReached)
{
    open(10, 200);
    step(atRow(11), {"mousedown", "1"});
    EXPECT_TRUE(clicks.empty());
    step(atRow(7));
    step(atRow(6));
    step({"mouseup", "1"});
    EXPECT_EQ(clicks, codes({{7, 1}, {6, 2}}));
}

// A list of 100 cells whose area shows 17 whole rows and part of an 18th: press on cell 5, move below the area
// and hold still. The motion scrolls one cell and drags over 6 to 18; then every 100 ms one more cell, until cell
// 99 stands in the partial row with cell 82 at the top, and the timer stops.
TEST_F(CellInputTest, HoldingBelowTheAreaScrollsOneCellPerPeriodToTheEnd)
{
    open(0, 100); // to learn the cell height of the font
    const int height = 17 * list->cellHeight + list->cellHeight / 2;
    close();
    open(100, height);
    ASSERT_EQ(list->cellArea->height, height);
    ASSERT_EQ(list->visibleCells, 17);
    ASSERT_EQ(list->partialCell, 1);
    list->setDoMotionScroll(1);

    step(atRow(5), {"mousedown", "1"});
    int belowX, belowY;
    areaPoint(20, height + 30, &belowX, &belowY);
    ASSERT_EQ(session->xdotool({"mousemove", std::to_string(belowX), std::to_string(belowY)}, nullptr, pump()), 0);
    // Bounded wait for the timer to run out: 81 steps of 100 ms.
    long end = vrktest::monotonicMs() + 30000;
    do settle(100);
    while (list->firstVisibleCell < 82 && vrktest::monotonicMs() < end);
    settle(400);
    EXPECT_EQ(list->timerActive, 0);
    EXPECT_EQ(list->firstVisibleCell, 82);
    std::vector<Click> expect = codes({{5, 1}});
    for (int c = 6; c <= 99; ++c) expect.push_back(Click{c, 2});
    EXPECT_EQ(clicks, expect);
    EXPECT_EQ(verticalBar(), (std::vector<int>{100, 17, 17, 82}));
    step({"mouseup", "1"});
    EXPECT_EQ(clicks.size(), expect.size()); // the release below the cells calls nothing

    // The same above the area while cell 0 is at the top scrolls nothing and calls nothing more.
    XmScrollBarSetValues(list->rightScrollbar->getWidget(), 0, 17, 1, 17, True);
    ASSERT_EQ(list->firstVisibleCell, 0);
    clicks.clear();
    step(atRow(2), {"mousedown", "1"});
    step(at(20, -25));
    settle(500);
    step({"mouseup", "1"});
    EXPECT_EQ(clicks, codes({{2, 1}}));
    EXPECT_EQ(list->firstVisibleCell, 0);
    EXPECT_EQ(list->timerActive, 0);

    // With auto-scroll off, dragging out of the area calls nothing and starts no timer.
    list->setDoMotionScroll(0);
    clicks.clear();
    step(atRow(3), {"mousedown", "1"});
    step(at(20, height + 30));
    EXPECT_EQ(list->timerActive, 0);
    settle(300);
    step({"mouseup", "1"});
    EXPECT_EQ(clicks, codes({{3, 1}}));
    EXPECT_EQ(list->firstVisibleCell, 0);
}

TEST_F(CellInputTest, HeaderPressesGoToTheirOwnFunction)
{
    open(10, 200);
    list->setColumnClickFunction(onHeader, &data);
    int hx, hy, hw, hh;
    rootBox(list->columnArea->getWidget(), &hx, &hy, &hw, &hh);
    step({"mousemove", std::to_string(hx + 30), std::to_string(hy + hh / 2), "click", "1"});
    step(atRow(1), {"click", "1"});
    ASSERT_EQ(headerClicks.size(), 1u);
    EXPECT_EQ(headerClicks[0].cell, 0);
    EXPECT_EQ(headerClicks[0].code, 1);
    EXPECT_EQ(headerClicks[0].entry, nullptr);
    EXPECT_EQ(headerClicks[0].x, 30); // the press as a content coordinate
    EXPECT_EQ(clicks, codes({{1, 1}}));
}

TEST_F(CellInputTest, ButtonThreePopupReportsTheChosenItemInsteadOfAClick)
{
    open(10, 200);
    list->getPopupMenu()->addButton("First item");
    list->getPopupMenu()->addButton("Second item");

    // Not enabled: button 3 on a cell is an ordinary press.
    step(atRow(4), {"click", "3"});
    EXPECT_EQ(clicks, codes({{4, 1}}));
    EXPECT_FALSE(XtIsManaged(list->getPopupMenu()->getWidget()));

    list->enablePopupMenu(1, 3, onPopup, &data);
    clicks.clear();
    // On no cell nothing shows.
    step(atRow(11), {"click", "3"});
    EXPECT_FALSE(XtIsManaged(list->getPopupMenu()->getWidget()));

    // On cell 6 the menu comes up under the pointer; releasing over the second item chooses it.
    step(atRow(6), {"mousedown", "3"});
    Widget second = list->getPopupMenu()->buttons[1]->getWidget();
    ASSERT_TRUE(waitViewable(XtParent(list->getPopupMenu()->getWidget())));
    int bx, by, bw, bh;
    rootBox(second, &bx, &by, &bw, &bh);
    step({"mousemove", std::to_string(bx + bw / 2), std::to_string(by + bh / 2)});
    step({"mouseup", "3"});
    settle(200);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(popups, (std::vector<std::vector<long>>{{6, 1, 1006}}));

    // Button 1 still clicks.
    step(atRow(2), {"click", "1"});
    EXPECT_EQ(clicks, codes({{2, 1}}));
}

// The wheel (buttons 4 and 5) over the cells and over the header scrolls the list by a few cells, held within
// it, and makes no click call, even in the middle of a drag.
TEST_F(CellInputTest, TheWheelScrollsAndNeverClicks)
{
    open(30, 200);
    list->setColumnClickFunction(onHeader, &data);
    const int shown = list->visibleCells;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown + kCellWheelStep, 30);
    struct Wheel {
        const char *button;
        int repeat;
        int first; // the first visible cell after the steps
    } wheels[] = {
        {"5", 1, kCellWheelStep}, {"5", 1, 2 * kCellWheelStep},
        {"4", 1, kCellWheelStep}, {"4", 3, 0}, // held at the top
        {"5", 20, 30 - shown},                 // held at the bottom
    };
    for (const Wheel &w : wheels) {
        SCOPED_TRACE(std::string("button ") + w.button + " x" + std::to_string(w.repeat));
        step(atRow(1), {"click", "--repeat", std::to_string(w.repeat).c_str(), "--delay", "30", w.button});
        EXPECT_EQ(list->firstVisibleCell, w.first);
        EXPECT_EQ(verticalBar()[3], w.first);
    }
    int hx, hy, hw, hh;
    rootBox(list->columnArea->getWidget(), &hx, &hy, &hw, &hh);
    step({"mousemove", std::to_string(hx + 30), std::to_string(hy + hh / 2), "click", "4"});
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(headerClicks.empty());

    // A drag goes on across a wheel step: the press, the step, then the drag to the row below.
    XmScrollBarSetValues(list->rightScrollbar->getWidget(), 0, shown, 1, shown, True);
    ASSERT_EQ(list->firstVisibleCell, 0);
    step(atRow(2), {"mousedown", "1"});
    step({"click", "5"});
    step(atRow(3));
    step({"mouseup", "1"});
    EXPECT_EQ(clicks, codes({{2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}));
}

} // namespace
