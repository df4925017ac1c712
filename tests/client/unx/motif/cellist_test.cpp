// The cell list on the private X server with a 12-pixel font (6x12): its component tree and geometry, the cell
// store and its growth, the scroll bars in the list's terms, the content width, default and owner drawing read
// back with pixel probes, and the input side driven by events handed to Xt: click codes of press, drag and
// release in both directions, the event queries, the header, the popup menu and the auto-scroll timer.
#include "motshell.h"
#include "client/unx/motif/cellist.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motscroll.h"
#include <X11/Xutil.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <string>
#include <time.h>
#include <vector>

namespace {

struct ShellComponent : MotifComponent {
    explicit ShellComponent(Widget shell) { setWidget(shell); }
};

MotifCellList *current = nullptr;

struct Click {
    void *client;
    void *entry;
    int cell;
    int code;
    int shift = 0;
    int hasPosition = 0, x = 0, y = 0;
    int button = 0;
    bool operator==(const Click &o) const { return cell == o.cell && code == o.code; }
};
std::vector<Click> clicks, columnClicks;
std::vector<std::vector<int>> popups; // cell, item, entry value
std::vector<std::vector<int>> drawn;  // cell, x, y, width, height

void onClick(void *client, void *entry, int cell, int code)
{
    Click c{client, entry, cell, code};
    c.shift = current->getShiftIsPressed();
    c.hasPosition = current->getClickedPosition(&c.x, &c.y);
    current->getClickedMouseButton(&c.button);
    clicks.push_back(c);
}
void onColumnClick(void *client, void *entry, int cell, int code)
{
    Click c{client, entry, cell, code};
    c.hasPosition = current->getColumnClickedPosition(&c.x, &c.y);
    columnClicks.push_back(c);
}
int onPopup(void *, void *entry, int cell, int item)
{
    popups.push_back({cell, item, static_cast<int>(reinterpret_cast<intptr_t>(entry))});
    return 0;
}
void onDraw(void *, void *, Range *r, int cell) { drawn.push_back({cell, r->x1, r->y1, r->width, r->height}); }

std::vector<Click> codes(std::initializer_list<std::pair<int, int>> pairs)
{
    std::vector<Click> out;
    for (auto [cell, code] : pairs) out.push_back(Click{nullptr, nullptr, cell, code});
    return out;
}

void *entryOf(int i) { return reinterpret_cast<void *>(static_cast<intptr_t>(1000 + i)); }

class CellListTest : public vrktest::ShellTest {
protected:
    ShellComponent *holder = nullptr;
    MotifCellList *list = nullptr;
    int data = 5;

    void SetUp() override
    {
        vrktest::XvfbDisplay &x = vrktest::XvfbDisplay::get({24});
        if (!x.ok()) GTEST_SKIP() << x.problem();
        if (!app) app = vrktest::startApplication({"vrktest", "-xrm", "*fontList: 6x12"});
        ShellTest::SetUp();
        if (IsSkipped()) return;
        clicks.clear();
        columnClicks.clear();
        popups.clear();
        drawn.clear();
        holder = new ShellComponent(shell);
    }
    void TearDown() override
    {
        delete list;
        current = list = nullptr;
        delete holder;
        ShellTest::TearDown();
    }
    // A fresh list in a fresh shell; the one before goes with its shell.
    void make(int cells, int width = 0, int height = 0)
    {
        if (list) {
            XtDestroyWidget(shell);
            delete list;
            delete holder;
            shell = XtCreatePopupShell("testShell", topLevelShellWidgetClass, app->toplevelWidget, nullptr, 0);
            holder = new ShellComponent(shell);
        }
        list = current = new MotifCellList(holder, "list", app, width, height);
        list->setClickFunction(onClick, &data);
        for (int i = 0; i < cells; ++i) list->addCellEntry(entryOf(i), nullptr, i);
    }
    // Shows the shell at the list's own size.
    void showNatural()
    {
        XtPopup(shell, XtGrabNone);
        XSync(app->display, False);
        app->ProcessAllEventsAndReturn();
        XSync(app->display, False);
        app->ProcessAllEventsAndReturn();
    }
    XEvent buttonEvent(int type, int x, int y, unsigned button = Button1, unsigned state = 0)
    {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = app->display;
        e.xbutton.window = XtWindow(list->cellArea->getWidget());
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        e.xbutton.state = state;
        e.xbutton.same_screen = True;
        return e;
    }
    void press(int x, int y, unsigned button = Button1, unsigned state = 0)
    {
        XEvent e = buttonEvent(ButtonPress, x, y, button, state);
        XtDispatchEvent(&e);
    }
    void release(int x, int y, unsigned button = Button1)
    {
        XEvent e = buttonEvent(ButtonRelease, x, y, button, button == Button1 ? Button1Mask : Button3Mask);
        XtDispatchEvent(&e);
    }
    void motion(int x, int y)
    {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.display = app->display;
        e.xmotion.window = XtWindow(list->cellArea->getWidget());
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.state = Button1Mask;
        e.xmotion.same_screen = True;
        XtDispatchEvent(&e);
    }
    // The y in the middle of row k.
    int rowY(int k) { return k * list->cellHeight + list->cellHeight / 2; }
    std::vector<int> bar(MotifScrollbar *b)
    {
        int maximum = 0, slider = 0, page = 0, value = 0;
        XtVaGetValues(b->getWidget(), XmNmaximum, &maximum, XmNsliderSize, &slider, XmNpageIncrement, &page, XmNvalue,
                      &value, nullptr);
        return {maximum, slider, page, value};
    }
    std::vector<unsigned long> grab(int *w, int *h)
    {
        return vrktest::windowPixels(app, list->cellArea->getWidget(), w, h);
    }
    // Runs the event loop while the auto-scroll timer is registered, at most the given time.
    void runTimer(int maxMs)
    {
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (list->timerActive) {
            clock_gettime(CLOCK_MONOTONIC, &now);
            if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 > maxMs) break;
            XtAppProcessEvent(app->applicationContext, XtIMAll);
        }
    }
};

TEST_F(CellListTest, ComponentTreeAndGeometry)
{
    make(0, 0, -1);
    struct Part {
        MotifComponent *c;
        const char *name;
        Widget parent;
    } parts[] = {
        {list->columnArea, "list.LabelDA", list->getWidget()},
        {list->internalForm, "list.InternalForm", list->getWidget()},
        {list->cellArea, "list.GraphicDA", list->internalForm->getWidget()},
        {list->rightScrollbar, "list.VerticalScrollbar", list->internalForm->getWidget()},
        {list->bottomScrollbar, "list.BottomScrollbar", list->getWidget()},
    };
    EXPECT_TRUE(XmIsForm(list->getWidget()));
    EXPECT_STREQ(XtName(list->getWidget()), "list");
    for (const Part &p : parts) {
        EXPECT_STREQ(XtName(p.c->getWidget()), p.name);
        EXPECT_EQ(XtParent(p.c->getWidget()), p.parent) << p.name;
    }
    EXPECT_TRUE(XmIsDrawingArea(list->cellArea->getWidget()));
    EXPECT_TRUE(XmIsScrollBar(list->rightScrollbar->getWidget()));
    EXPECT_STREQ(XtName(list->getPopupMenu()->getWidget()), "popupmenu");
    EXPECT_TRUE(XmIsRowColumn(list->getPopupMenu()->getWidget()));

    // The 12-pixel font gives cells and a header of 15 pixels; 260 pixels hold 17 whole cells and a partial one.
    EXPECT_EQ(list->cellHeight, 15);
    EXPECT_EQ(list->getColumnHeight(), 15);
    EXPECT_EQ(list->columnArea->minimumHeight, 15);
    EXPECT_EQ(list->cellArea->width, 300);
    EXPECT_EQ(list->cellArea->height, 260);
    EXPECT_EQ(list->visibleCells, 17);
    EXPECT_EQ(list->partialCell, 1);
    EXPECT_EQ(list->cellArea->minimumHeight, 30);
    EXPECT_EQ(list->defaultCellWidth, 50);
    EXPECT_EQ(list->contentWidth, 0);
    EXPECT_EQ(list->dragCell, -1);
    EXPECT_EQ(list->popupButton, -1);
    EXPECT_EQ(list->doMotionScroll, 0);
    EXPECT_EQ(bar(list->rightScrollbar), (std::vector<int>{1, 1, 1, 0}));
    int increment = 0, page = 0;
    XtVaGetValues(list->bottomScrollbar->getWidget(), XmNincrement, &increment, XmNpageIncrement, &page, nullptr);
    EXPECT_EQ(increment, app->getAverageCharWidth());
    EXPECT_EQ(page, 10 * app->getAverageCharWidth());

    showNatural();
    EXPECT_EQ(vrktest::box(list->columnArea->getWidget()).height, 15);
    EXPECT_EQ(vrktest::box(list->cellArea->getWidget()).width, 300);
    EXPECT_EQ(vrktest::box(list->cellArea->getWidget()).height, 260);

    // A name too long for the name buffer is cut so that every suffix stays whole.
    std::string longName(190, 'n');
    MotifCellList named(list, longName.c_str(), app, 50, 50);
    EXPECT_EQ(std::string(XtName(named.rightScrollbar->getWidget())), std::string(181, 'n') + ".VerticalScrollbar");
    EXPECT_EQ(std::string(XtName(named.cellArea->getWidget())), std::string(181, 'n') + ".GraphicDA");
}

TEST_F(CellListTest, CellStoreGrowsAndClampsPositions)
{
    make(0);
    list->addCellEntry(entryOf(1), nullptr, 0);
    EXPECT_EQ(list->cellListCapacity, 2);
    list->addCellEntry(entryOf(2), nullptr, 1000); // appended
    EXPECT_EQ(list->cellListCapacity, 6);
    list->addCellEntry(entryOf(0), nullptr, -3); // at the top
    list->addCellEntry(entryOf(9), nullptr, 2);
    std::vector<void *> order;
    for (int i = 0; i < list->getNumberOfCells(); ++i) order.push_back(list->cellListPP[i]->data);
    EXPECT_EQ(order, (std::vector<void *>{entryOf(0), entryOf(1), entryOf(9), entryOf(2)}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list->cellListPP[i]->width, -1);
        EXPECT_EQ(list->cellListPP[i]->highlight, 0);
    }
    for (int i = 4; i < 6; ++i) list->addCellEntry(entryOf(i), nullptr, i);
    EXPECT_EQ(list->cellListCapacity, 14); // six cells and a spare slot do not fit six slots
    EXPECT_LT(list->getNumberOfCells(), list->cellListCapacity);

    list->removeCellEntry(2);
    list->removeCellEntry(-1);
    list->removeCellEntry(5);
    EXPECT_EQ(list->getNumberOfCells(), 5);
    EXPECT_EQ(list->cellListPP[2]->data, entryOf(2));
    list->changeData(0, entryOf(7));
    list->changeData(5, entryOf(8));
    EXPECT_EQ(list->cellListPP[0]->data, entryOf(7));

    // Highlights.
    EXPECT_EQ(list->clearAllHighlight(), 0);
    void *found = entryOf(99);
    EXPECT_EQ(list->getFirstHighlight(&found), -1);
    EXPECT_EQ(found, nullptr);
    list->setHighlight(0, 1);
    list->setHighlight(3, 1);
    list->setHighlight(9, 1);
    EXPECT_EQ(list->getHighlight(3), 1);
    EXPECT_EQ(list->getHighlight(9), 0);
    EXPECT_EQ(list->getFirstHighlight(&found), 0);
    EXPECT_EQ(found, entryOf(7));
    EXPECT_EQ(list->getNextHighlight(-1, &found), -1); // not the first: use getFirstHighlight
    EXPECT_EQ(list->getNextHighlight(0, &found), 3);
    EXPECT_EQ(found, entryOf(4));
    EXPECT_EQ(list->getNextHighlight(3, nullptr), -1);
    EXPECT_EQ(list->getNextHighlight(5, &found), -1);
    EXPECT_EQ(list->clearAllHighlight(), 1);
    EXPECT_EQ(list->getFirstHighlight(nullptr), -1);

    list->removeAllCellEntries();
    EXPECT_EQ(list->getNumberOfCells(), 0);
    EXPECT_EQ(list->cellListCapacity, 14);
    EXPECT_EQ(list->firstVisibleCell, 0);
}

TEST_F(CellListTest, VerticalBarFollowsCellsAndRemovalsScrollBack)
{
    make(10);
    EXPECT_EQ(bar(list->rightScrollbar), (std::vector<int>{1, 1, 1, 0}));
    list->startAdding();
    for (int i = 10; i < 40; ++i) list->addCellEntry(entryOf(i), nullptr, i);
    EXPECT_EQ(bar(list->rightScrollbar), (std::vector<int>{1, 1, 1, 0})); // put off while adding
    list->endAdding();
    EXPECT_EQ(bar(list->rightScrollbar), (std::vector<int>{40, 17, 17, 0}));

    // The user moves the bar: the list follows.
    XmScrollBarSetValues(list->rightScrollbar->getWidget(), 5, 17, 1, 17, True);
    EXPECT_EQ(list->firstVisibleCell, 5);
    EXPECT_EQ(bar(list->rightScrollbar), (std::vector<int>{40, 17, 17, 5}));

    // Removing cells until fewer remain than fill the area keeps the last cell at the bottom, then reaches 0.
    XmScrollBarSetValues(list->rightScrollbar->getWidget(), 20, 17, 1, 17, True);
    ASSERT_EQ(list->firstVisibleCell, 20);
    struct Step {
        int remaining, first;
    } steps[] = {{38, 20}, {37, 20}, {36, 19}, {30, 13}, {18, 1}, {17, 0}, {3, 0}};
    for (const Step &s : steps) {
        while (list->getNumberOfCells() > s.remaining) list->removeCellEntry(list->getNumberOfCells() - 1);
        EXPECT_EQ(list->firstVisibleCell, s.first) << s.remaining;
    }
    EXPECT_EQ(bar(list->rightScrollbar), (std::vector<int>{1, 1, 1, 0}));
}

TEST_F(CellListTest, ContentWidthFromTheCellsOrTheDefault)
{
    make(3);
    EXPECT_EQ(list->contentWidth, 0);
    list->endAdding();
    EXPECT_EQ(list->contentWidth, 50);
    EXPECT_EQ(list->widthsKnown, 0);
    list->setCellWidth(80);
    EXPECT_EQ(list->contentWidth, 80);

    // With a width function the content is as wide as the widest cell once all have answered.
    static std::vector<int> widths;
    widths = {120, 700, 90, 0};
    make(0);
    list->setGetCellWidthFunction([](void *, void *entry) { return widths[reinterpret_cast<intptr_t>(entry) - 1000]; },
                                  nullptr);
    list->startAdding();
    for (int i = 0; i < 3; ++i) list->addCellEntry(entryOf(i), nullptr, i);
    list->endAdding();
    EXPECT_EQ(list->widthsKnown, 1);
    EXPECT_EQ(list->contentWidth, 700);
    EXPECT_EQ(bar(list->bottomScrollbar), (std::vector<int>{700, 300, 300, 0}));
    widths.push_back(900);
    list->addCellEntry(entryOf(4), nullptr, 4); // wider: taken at once
    EXPECT_EQ(list->contentWidth, 900);
    list->removeCellEntry(3);
    EXPECT_EQ(list->contentWidth, 700);

    // Scrolled to the right: drawn cells start left of the area, their ranges stay in content coordinates.
    showNatural();
    XmScrollBarSetValues(list->bottomScrollbar->getWidget(), 100, 300, 1, 300, True);
    EXPECT_EQ(list->horizontalOffset, 100);
    list->setDrawFunction(onDraw, nullptr);
    drawn.clear();
    list->Refresh();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1], (std::vector<int>{1, -100, 15, 400, 15}));
    Range r;
    list->getRangeForCellIndex(1, &r);
    EXPECT_EQ((std::vector<int>{r.x1, r.y1, r.width, r.height}), (std::vector<int>{0, 15, 700, 15}));
    list->getRangeForCellIndex(3, &r);
    EXPECT_TRUE(r.isEmpty());

    // A cell that cannot tell its width makes the default width apply at once.
    list->addCellEntry(entryOf(3), nullptr, 3);
    EXPECT_EQ(list->widthsKnown, 0);
    EXPECT_EQ(list->contentWidth, 50);
    EXPECT_EQ(list->horizontalOffset, 0);

    // After removing everything with known widths the offset is back at 0.
    list->removeAllCellEntries();
    list->setCellWidth(50);
    for (int i = 0; i < 2; ++i) list->addCellEntry(entryOf(i), nullptr, i);
    list->setCellWidth(50);
    XmScrollBarSetValues(list->bottomScrollbar->getWidget(), 200, 300, 1, 300, True);
    ASSERT_EQ(list->horizontalOffset, 200);
    list->removeAllCellEntries();
    EXPECT_EQ(list->contentWidth, 1);
    EXPECT_EQ(list->horizontalOffset, 0);
    EXPECT_EQ(bar(list->bottomScrollbar), (std::vector<int>{1, 1, 1, 0}));
}

TEST_F(CellListTest, DefaultCellsAndTheClearedRowsBelowThem)
{
    make(3);
    int columnCalls = 0;
    list->setColumnDrawFunction(
        [](void *count, void *entry, Range *r, int index) {
            ++*static_cast<int *>(count);
            drawn.push_back({entry ? 1 : 0, index, r->x1, r->y1, r->width, r->height});
        },
        &columnCalls);
    showNatural();
    int w, h;
    std::vector<unsigned long> px = grab(&w, &h);
    ASSERT_EQ(h, 260);
    unsigned long white = app->getPixelForIndex(3), background = app->getPixelForIndex(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool bar = y < 45 && y % 15 < 13;
            ASSERT_EQ(px[static_cast<size_t>(y * w + x)], bar ? white : background) << x << "," << y;
        }
    ASSERT_GE(columnCalls, 1);
    int cw = vrktest::box(list->columnArea->getWidget()).width;
    EXPECT_EQ(drawn.back(), (std::vector<int>{0, 0, 0, 0, cw, 15}));

    // The owner's draw function gets every visible row, 18 of them for a full area.
    for (int i = 3; i < 30; ++i) list->addCellEntry(entryOf(i), nullptr, i);
    list->setDrawFunction(onDraw, nullptr);
    drawn.clear();
    list->Refresh();
    ASSERT_EQ(drawn.size(), 18u);
    EXPECT_EQ(drawn[17], (std::vector<int>{17, 0, 255, 300, 15}));
    drawn.clear();
    list->refreshCell(4);
    list->refreshCell(18); // below the partial row
    list->refreshCell(30);
    EXPECT_EQ(drawn, (std::vector<std::vector<int>>{{4, 0, 60, 300, 15}}));
}

TEST_F(CellListTest, ClickCodesOfPressDragAndRelease)
{
    make(30);
    showNatural();
    struct Gesture {
        const char *what;
        std::vector<int> motions; // rows passed during the drag
        int pressRow, releaseRow;
        std::vector<Click> expect;
    } gestures[] = {
        {"there and back", {4, 5, 4}, 3, 4, codes({{3, 1}, {4, 2}, {5, 2}, {4, 2}})},
        {"release further down", {}, 3, 6, codes({{3, 1}, {4, 2}, {5, 2}, {6, 3}})},
        {"release further up", {}, 6, 3, codes({{6, 1}, {5, 2}, {4, 2}, {3, 3}})},
        {"release on the press", {}, 2, 2, codes({{2, 1}})},
        {"jump in a motion", {7}, 2, 7, codes({{2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}})},
    };
    for (const Gesture &g : gestures) {
        clicks.clear();
        press(10, rowY(g.pressRow));
        for (int row : g.motions) motion(10, rowY(row));
        release(10, rowY(g.releaseRow));
        EXPECT_EQ(clicks, g.expect) << g.what;
        EXPECT_EQ(list->dragCell, -1) << g.what;
        for (const Click &c : clicks) {
            EXPECT_EQ(c.client, &data);
            EXPECT_EQ(c.entry, entryOf(c.cell));
        }
    }

    // A press below the last cell calls nothing; dragging onto a cell starts there.
    make(10);
    showNatural();
    clicks.clear();
    press(10, rowY(12));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(list->dragCell, -1);
    motion(10, rowY(7));
    release(10, rowY(12));
    EXPECT_EQ(clicks, codes({{7, 1}}));
    // Without a click function a press still sets the drag cell and a release clears it.
    list->setClickFunction(nullptr, nullptr);
    clicks.clear();
    press(10, rowY(2));
    EXPECT_EQ(list->dragCell, 2);
    motion(10, rowY(5));
    EXPECT_EQ(list->dragCell, 2);
    release(10, rowY(5));
    EXPECT_EQ(list->dragCell, -1);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(CellListTest, EventQueriesAnswerOnlyForThePress)
{
    make(30);
    showNatural();
    EXPECT_EQ(list->currentEvent, nullptr);
    int x = -1, y = -1, button = -1;
    XEvent *event = nullptr;
    EXPECT_EQ(list->getClickedPosition(&x, &y), 0);
    EXPECT_EQ(list->getClickedMouseButton(&button), 0);
    EXPECT_EQ(list->getClickedEvent(&event), 0);
    EXPECT_EQ(list->getShiftIsPressed(), 0);
    EXPECT_EQ(x, -1);

    press(10, rowY(3), Button1, ShiftMask);
    motion(10, rowY(4));
    release(10, rowY(4));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].shift, 1);
    EXPECT_EQ(clicks[0].hasPosition, 1);
    EXPECT_EQ(clicks[0].x, 10);
    EXPECT_EQ(clicks[0].y, rowY(3));
    EXPECT_EQ(clicks[0].button, 1);
    EXPECT_EQ(clicks[1].shift, 0); // the later drag steps of the same gesture come from motion
    EXPECT_EQ(clicks[1].hasPosition, 0);

    // Scrolled 40 pixels to the right, a press at x 10 is at content x 50.
    list->setCellWidth(1000);
    XmScrollBarSetValues(list->bottomScrollbar->getWidget(), 40, 300, 1, 300, True);
    clicks.clear();
    press(10, rowY(1));
    release(10, rowY(1));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].x, 50);

    // The header reports its presses to its own function, never to the cells' and never from a cell press.
    list->setColumnClickFunction(onColumnClick, &data);
    clicks.clear();
    XEvent h{};
    h.xbutton.type = ButtonPress;
    h.xbutton.display = app->display;
    h.xbutton.window = XtWindow(list->columnArea->getWidget());
    h.xbutton.x = 25;
    h.xbutton.y = 3;
    h.xbutton.button = Button1;
    h.xbutton.same_screen = True;
    XtDispatchEvent(&h);
    h.xbutton.type = ButtonRelease;
    XtDispatchEvent(&h);
    press(10, rowY(2));
    release(10, rowY(2));
    ASSERT_EQ(columnClicks.size(), 1u);
    EXPECT_EQ(columnClicks[0].client, &data);
    EXPECT_EQ(columnClicks[0].entry, nullptr);
    EXPECT_EQ(columnClicks[0].cell, 0);
    EXPECT_EQ(columnClicks[0].code, 1);
    EXPECT_EQ(columnClicks[0].x, 65);
    EXPECT_EQ(clicks, codes({{2, 1}}));
}

TEST_F(CellListTest, PopupOnItsButtonInsteadOfAClick)
{
    make(30);
    list->getPopupMenu()->addButton("first");
    list->getPopupMenu()->addButton("second");
    showNatural();

    // Not enabled: button 3 is an ordinary press.
    press(10, rowY(4), Button3);
    release(10, rowY(4), Button3);
    EXPECT_EQ(clicks, codes({{4, 1}}));

    list->enablePopupMenu(1, 3, onPopup, &data);
    EXPECT_EQ(list->popupButton, 3);
    clicks.clear();
    press(10, rowY(20), Button3); // no cell there: nothing shows
    EXPECT_FALSE(XtIsManaged(list->getPopupMenu()->getWidget()));
    press(10, rowY(6), Button3);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(XtIsManaged(list->getPopupMenu()->getWidget()));
    list->getPopupMenu()->unmanage();
    app->ProcessAllEventsAndReturn();
    XmPushButtonCallbackStruct cbs{};
    cbs.reason = XmCR_ACTIVATE;
    XtCallCallbacks(list->getPopupMenu()->buttons[1]->getWidget(), XmNactivateCallback, &cbs);
    EXPECT_EQ(popups, (std::vector<std::vector<int>>{{6, 1, 1006}}));

    // Button 1 still clicks; a button number of 0 keeps the one set.
    press(10, rowY(2));
    release(10, rowY(2));
    EXPECT_EQ(clicks, codes({{2, 1}}));
    list->enablePopupMenu(0, 0, nullptr, nullptr);
    EXPECT_EQ(list->popupButton, 3);
    popups.clear();
    XtCallCallbacks(list->getPopupMenu()->buttons[0]->getWidget(), XmNactivateCallback, &cbs);
    EXPECT_TRUE(popups.empty());
}

// The auto-scroll steps read the real pointer, so it is warped below or above the cell area while the events
// handed to Xt say the button is held there.
TEST_F(CellListTest, AutoScrollFollowsThePointerOutsideTheArea)
{
    make(30);
    showNatural();
    Window area = XtWindow(list->cellArea->getWidget());

    // Off: dragging out of the area calls nothing and starts no timer.
    press(10, rowY(5));
    motion(10, 300);
    EXPECT_EQ(clicks, codes({{5, 1}}));
    EXPECT_EQ(list->timerActive, 0);
    release(10, 300);

    list->setDoMotionScroll(1);
    clicks.clear();
    press(10, rowY(5));
    XWarpPointer(app->display, None, area, 0, 0, 0, 0, 10, 300);
    motion(10, 300);
    // One cell scrolled at once, the drag extended to the new last visible cell.
    EXPECT_EQ(list->firstVisibleCell, 1);
    std::vector<Click> expect = codes({{5, 1}});
    for (int c = 6; c <= 18; ++c) expect.push_back(Click{nullptr, nullptr, c, 2});
    EXPECT_EQ(clicks, expect);
    EXPECT_EQ(list->timerActive, 1);
    runTimer(10000);
    // Then one cell per step until the last cell stands in the partial row.
    EXPECT_EQ(list->timerActive, 0);
    EXPECT_EQ(list->firstVisibleCell, 12);
    for (int c = 19; c <= 29; ++c) expect.push_back(Click{nullptr, nullptr, c, 2});
    EXPECT_EQ(clicks, expect);
    EXPECT_EQ(bar(list->rightScrollbar), (std::vector<int>{30, 17, 17, 12}));
    release(10, 300);
    EXPECT_TRUE(clicks.size() == expect.size());

    // Above the area the list scrolls back to the top.
    clicks.clear();
    press(10, rowY(2)); // cell 14
    XWarpPointer(app->display, None, area, 0, 0, 0, 0, 10, -20);
    motion(10, -20);
    EXPECT_EQ(list->firstVisibleCell, 11);
    runTimer(10000);
    EXPECT_EQ(list->firstVisibleCell, 0);
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.back(), codes({{0, 2}})[0]);
    EXPECT_EQ(clicks.size(), 15u); // 14 pressed, then 13 down to 0
    // At the top nothing more scrolls, and a key event removes a waiting step.
    motion(10, -20);
    EXPECT_EQ(list->timerActive, 1);
    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.display = app->display;
    key.xkey.window = area;
    key.xkey.keycode = XKeysymToKeycode(app->display, XK_a);
    XtDispatchEvent(&key);
    EXPECT_EQ(list->timerActive, 0);
    EXPECT_EQ(clicks.size(), 15u);
    release(10, -20);
}

// A list deleted while an auto-scroll step waits takes the step with it: the timer never reaches freed memory.
TEST_F(CellListTest, DeletingTheListRemovesItsWaitingStep)
{
    make(30);
    list->setDoMotionScroll(1);
    showNatural();
    XWarpPointer(app->display, None, XtWindow(list->cellArea->getWidget()), 0, 0, 0, 0, 10, 300);
    press(10, rowY(5));
    motion(10, 300);
    ASSERT_EQ(list->timerActive, 1);
    XtDestroyWidget(shell);
    shell = nullptr;
    delete list;
    current = list = nullptr;
    XtAppAddTimeOut(
        app->applicationContext, 3 * kCellScrollPeriodMs,
        [](XtPointer done, XtIntervalId *) { *static_cast<int *>(done) = 1; }, &data);
    data = 0;
    while (!data) XtAppProcessEvent(app->applicationContext, XtIMAll);
    EXPECT_TRUE(clicks.size() == 14u); // the press and the first drag step, nothing after
}

} // namespace
