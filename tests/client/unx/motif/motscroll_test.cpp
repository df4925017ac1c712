// Scroll bar, scale and popup menu on real widgets: orientation letters, the scroll bar's values set in the
// owner's terms with sizes below 1 raised, the scale keeping values inside its range and the display-only scale,
// the owner function reached from value changes and drag steps, and the popup menu's button indexes, array
// growth and popping up.
#include "motshell.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motscroll.h"
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <vector>

namespace {

// One call of the owner's function. Each recorder fills in what its kind of call data holds;
// `index` is -1 for value changes, and `reason` is -1 when there was no call data.
struct Call {
    Widget w;
    void *data;
    int reason;
    int index;
};
// Shared by the recorders, which are plain functions without access to the fixture; SetUp empties
// it for each test.
std::vector<Call> calls;

// Motif's callback structures begin with the same members, so the reason can be read this way for
// the scroll bar and the scale alike.
void recordValue(Widget w, void *data, void *callData)
{
    calls.push_back({w, data, callData ? static_cast<XmAnyCallbackStruct *>(callData)->reason : -1, -1});
}
// The popup menu passes a pointer to the button's index as call data, not a Motif structure.
void recordIndex(Widget w, void *data, void *callData) { calls.push_back({w, data, 0, *static_cast<int *>(callData)}); }

class ScrollTest : public vrktest::FormShellTest {
protected:
    // Only its address matters: the tests check that the owner's pointer comes back unchanged.
    int data = 7;
    void SetUp() override
    {
        FormShellTest::SetUp();
        calls.clear();
    }
    static unsigned char orientation(Widget w)
    {
        unsigned char o = 0;
        XtVaGetValues(w, XmNorientation, &o, nullptr);
        return o;
    }
    // The result is ordered minimum, maximum, slider size, page increment, value, arrow increment.
    // `minimum` starts at -1 so that an expected 0 must really have come from the widget.
    static std::vector<int> values(Widget w)
    {
        int maximum = 0, slider = 0, page = 0, value = 0, increment = 0, minimum = -1;
        XtVaGetValues(w, XmNmaximum, &maximum, XmNsliderSize, &slider, XmNpageIncrement, &page, XmNvalue, &value,
                      XmNincrement, &increment, XmNminimum, &minimum, nullptr);
        return {minimum, maximum, slider, page, value, increment};
    }
};

TEST_F(ScrollTest, OrientationLetters)
{
    // A letter other than 'R' and 'C' should leave Motif's default orientation alone, so that
    // default is first read from a scroll bar made with such a letter.
    MotifScrollbar probe(top, "probe", 'X');
    unsigned char motifDefault = orientation(probe.getWidget());
    struct Case {
        char letter;
        unsigned char orientation;
    } cases[] = {{'R', XmHORIZONTAL}, {'C', XmVERTICAL}, {'x', motifDefault}};
    for (const Case &c : cases) {
        MotifScrollbar bar(top, "bar", c.letter);
        MotifScale scale(top, "scale", c.letter, 0, 0);
        EXPECT_TRUE(XmIsScrollBar(bar.getWidget()));
        EXPECT_TRUE(XmIsScale(scale.getWidget()));
        EXPECT_TRUE(XtIsManaged(bar.getWidget()));
        EXPECT_TRUE(XtIsManaged(scale.getWidget()));
        EXPECT_EQ(orientation(bar.getWidget()), c.orientation) << c.letter;
        // The default was taken from a scroll bar and says nothing about a scale, so the scale is
        // checked for the two known letters only.
        if (c.letter != 'x') { EXPECT_EQ(orientation(scale.getWidget()), c.orientation) << c.letter; }
    }
}

TEST_F(ScrollTest, ScrollbarValuesInTheOwnersTerms)
{
    MotifScrollbar bar(top, "bar", 'C');
    EXPECT_STREQ(XtName(bar.getWidget()), "bar");
    EXPECT_EQ(XtParent(bar.getWidget()), top->getWidget());
    bar.setArrowIncrement(3);
    // The arguments are total size, bar size and position. Sizes below 1 become 1, the page
    // increment follows the bar size, and the arrow increment of 3 set before is left as it was.
    bar.setScrollbar(0, 0, 0);
    EXPECT_EQ(values(bar.getWidget()), (std::vector<int>{0, 1, 1, 1, 0, 3}));
    bar.setScrollbar(40, 17, 5);
    EXPECT_EQ(values(bar.getWidget()), (std::vector<int>{0, 40, 17, 17, 5, 3}));
    EXPECT_EQ(bar.getBarPosition(), 5);
    bar.setScrollbar(-4, -1, 0);
    EXPECT_EQ(values(bar.getWidget()), (std::vector<int>{0, 1, 1, 1, 0, 3}));

    // The single setters each set one resource as given.
    bar.setTotalSize(100);
    // The total of 100 has to be in place before the position: Motif accepts a value only up to
    // maximum minus slider size, here 100 - 10 = 90, so 60 fits. The page increment of 9 differs
    // from the bar size to show that the setters are independent.
    bar.setBarSize(10);
    bar.setPageIncrement(9);
    bar.setBarPosition(60);
    bar.setArrowIncrement(2);
    EXPECT_EQ(values(bar.getWidget()), (std::vector<int>{0, 100, 10, 9, 60, 2}));
    EXPECT_TRUE(calls.empty()); // setting values reports nothing
}

TEST_F(ScrollTest, OwnerFunctionHearsDragStepsAndValueChanges)
{
    MotifScrollbar bar(top, "bar", 'R');
    MotifScale scale(top, "scale", 'R', 1, 0);
    XmScrollBarCallbackStruct sb{};
    XmScaleCallbackStruct sc{};
    // Without an owner function the callbacks must do nothing. XtCallCallbacks runs a widget's
    // callback list directly, with no user input needed.
    for (Widget w : {bar.getWidget(), scale.getWidget()}) {
        XtCallCallbacks(w, XmNdragCallback, &sb);
        XtCallCallbacks(w, XmNvalueChangedCallback, &sc);
    }
    EXPECT_TRUE(calls.empty());
    bar.setChangeCallback(recordValue, &data);
    scale.setChangeCallback(recordValue, &data);
    // The reasons tell the two callback lists apart, so the four records must come as drag then
    // change, first for the scroll bar and then for the scale.
    sb.reason = XmCR_DRAG;
    sc.reason = XmCR_VALUE_CHANGED;
    for (Widget w : {bar.getWidget(), scale.getWidget()}) {
        XtCallCallbacks(w, XmNdragCallback, &sb);
        XtCallCallbacks(w, XmNvalueChangedCallback, &sc);
    }
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].w, bar.getWidget());
    EXPECT_EQ(calls[0].data, &data);
    EXPECT_EQ(calls[0].reason, XmCR_DRAG);
    EXPECT_EQ(calls[1].reason, XmCR_VALUE_CHANGED);
    EXPECT_EQ(calls[2].w, scale.getWidget());
    EXPECT_EQ(calls[3].reason, XmCR_VALUE_CHANGED);
}

TEST_F(ScrollTest, ScaleKeepsValuesInItsRangeAndCanOnlyDisplay)
{
    MotifScale shown(top, "shown", 'R', 1, 0);
    MotifScale display(top, "display", 'R', 0, 1);
    // Starts as False and is still True at the second query, so each check fails if the resource
    // wasn't read.
    Boolean showValue = False;
    XtVaGetValues(shown.getWidget(), XmNshowValue, &showValue, nullptr);
    EXPECT_TRUE(showValue);
    XtVaGetValues(display.getWidget(), XmNshowValue, &showValue, nullptr);
    EXPECT_FALSE(showValue);
    EXPECT_TRUE(XtIsSensitive(shown.getWidget()));
    EXPECT_FALSE(XtIsSensitive(display.getWidget()));

    XtVaSetValues(shown.getWidget(), XmNminimum, 0, XmNmaximum, 100, nullptr);
    // The value is raised along with the minimum, since a scale's initial 0 would lie below the
    // new range.
    XtVaSetValues(display.getWidget(), XmNminimum, 10, XmNmaximum, 20, XmNvalue, 10, nullptr);
    struct Case {
        // Values outside the widget's current range go to the nearer end: 250 becomes 100 in 0 ..
        // 100, and 3 becomes 10 in 10 .. 20.
        int given, kept;
    } full[] = {{-5, 0}, {250, 100}, {0, 0}, {100, 100}, {42, 42}}, narrow[] = {{3, 10}, {21, 20}, {15, 15}};
    for (const Case &c : full) {
        shown.setPosition(c.given);
        EXPECT_EQ(shown.getPosition(), c.kept) << c.given;
    }
    for (const Case &c : narrow) {
        display.setPosition(c.given);
        EXPECT_EQ(display.getPosition(), c.kept) << c.given;
    }
}

TEST_F(ScrollTest, PopupMenuReportsTheIndexOfThePressedButton)
{
    MotifPopupMenu menu(top, "popup", recordIndex, &data);
    EXPECT_TRUE(XmIsRowColumn(menu.getWidget()));
    EXPECT_STREQ(XtName(menu.getWidget()), "popup");
    EXPECT_EQ(menu.buttonCapacity, 10);
    EXPECT_EQ(menu.buttonCount, 0);
    // The array grows as soon as a new button fills it, so a slot is always left over: 10 becomes
    // 20 at the tenth button, and by the same rule 20 becomes 40 at the twentieth, which is the
    // capacity expected after 25.
    for (int i = 0; i < 25; ++i) {
        menu.addButton(("item " + std::to_string(i)).c_str());
        if (i == 8) { EXPECT_EQ(menu.buttonCapacity, 10); }
        if (i == 9) {
            EXPECT_EQ(menu.buttonCapacity, 20); // grown when the tenth came, one slot still free
        }
    }
    EXPECT_EQ(menu.buttonCount, 25);
    EXPECT_EQ(menu.buttonCapacity, 40);
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(XmIsPushButton(menu.buttons[i]->getWidget()));
        EXPECT_EQ(XtParent(menu.buttons[i]->getWidget()), menu.getWidget());
        EXPECT_EQ(vrktest::labelText(menu.buttons[i]->getWidget()), "item " + std::to_string(i));
    }

    XmPushButtonCallbackStruct cbs{};
    cbs.reason = XmCR_ACTIVATE;
    // Pressed out of order, so the index must come from finding the widget in the array; 24 lies
    // in the part added by growth.
    for (int i : {1, 0, 24}) XtCallCallbacks(menu.buttons[i]->getWidget(), XmNactivateCallback, &cbs);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].index, 1);
    EXPECT_EQ(calls[0].w, menu.buttons[1]->getWidget());
    EXPECT_EQ(calls[0].data, &data);
    EXPECT_EQ(calls[1].index, 0);
    EXPECT_EQ(calls[2].index, 24);
    // A widget that is not one of the menu's buttons calls nothing, nor does a menu without a press function.
    menu.PopupPressed(top->getWidget(), nullptr);
    EXPECT_EQ(calls.size(), 3u);
    // The null press function must be tolerated when its button is activated.
    MotifPopupMenu silent(top, "silent", nullptr, nullptr);
    silent.addButton("only");
    XtCallCallbacks(silent.buttons[0]->getWidget(), XmNactivateCallback, &cbs);
    EXPECT_EQ(calls.size(), 3u);

    // Without an event the menu pops up where it is.
    top->Arrange(0);
    show(200, 100);
    menu.showMenu(nullptr);
    app->ProcessAllEventsAndReturn();
    EXPECT_TRUE(XtIsManaged(menu.getWidget()));
    EXPECT_TRUE(XtIsRealized(menu.getWidget()));
    // Unmanaging a popup menu takes it down; the events are then handled while the menu, a local
    // object, still exists.
    menu.unmanage();
    app->ProcessAllEventsAndReturn();
}

} // namespace
