// Scroll bar and scale under mwm, dragged with real pointer events: the owner's function hears every drag step
// and once more when the value is settled; a display-only scale does not move under the pointer but shows what
// it is given.
#include "guitest.h"
#include "client/unx/motif/motform.h"
#include "client/unx/motif/motscroll.h"
#include <X11/Shell.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <string>
#include <vector>

namespace {

struct Call {
    Widget w;
    int reason, value;
};
std::vector<Call> calls;
void record(Widget w, void *, void *callData)
{
    auto *cbs = static_cast<XmScrollBarCallbackStruct *>(callData);
    calls.push_back({w, cbs->reason, cbs->value});
}

class ScrollDragTest : public vrktest::GuiTest {
protected:
    Widget shell = nullptr;
    MotifLineForm *form = nullptr;

    void SetUp() override
    {
        vrktest::GuiTest::SetUp();
        if (IsSkipped()) return;
        calls.clear();
        shell = XtVaCreatePopupShell("scrollDrag", topLevelShellWidgetClass, app->toplevelWidget, XtNtitle,
                                     "Scroll drag", XtNx, 120, XtNy, 100, nullptr);
        form = new MotifLineForm(shell, "form");
    }
    void TearDown() override
    {
        if (session) session->xdotool({"mouseup", "1"}, nullptr, pump());
        vrktest::GuiTest::TearDown();
        if (shell) XtDestroyWidget(shell);
        delete form;
        if (app) vrktest::pumpApplication(app);
    }
    void showIt()
    {
        XtPopup(shell, XtGrabNone);
        ASSERT_TRUE(waitViewable(shell));
        settle(200);
    }
    // Presses at (x, y) of the widget, moves by (dx, dy) in `steps` moves and releases.
    void drag(Widget w, int x, int y, int dx, int dy, int steps)
    {
        int rx, ry, width, height;
        rootBox(w, &rx, &ry, &width, &height);
        ASSERT_EQ(session->xdotool({"mousemove", std::to_string(rx + x), std::to_string(ry + y), "mousedown", "1"},
                                   nullptr, pump()),
                  0);
        settle(100);
        for (int i = 1; i <= steps; ++i) {
            ASSERT_EQ(session->xdotool({"mousemove", std::to_string(rx + x + dx * i / steps),
                                        std::to_string(ry + y + dy * i / steps)},
                                       nullptr, pump()),
                      0);
            settle(80);
        }
        ASSERT_EQ(session->xdotool({"mouseup", "1"}, nullptr, pump()), 0);
        settle(200);
    }
    static int count(int reason)
    {
        int n = 0;
        for (const Call &c : calls) n += c.reason == reason;
        return n;
    }
};

TEST_F(ScrollDragTest, DraggingTheSliderReportsEveryStepAndTheSettledValue)
{
    auto *bar = new MotifScrollbar(form, "bar", 'C');
    *form += bar;
    auto *scale = new MotifScale(form, "scale", 'R', 1, 0);
    *form += scale;
    // Side by side, so that the bar keeps its own width (its arrows are as high as it is wide).
    form->Arrange('R', 1);
    XtVaSetValues(bar->getWidget(), XmNheight, 240, nullptr);
    XtVaSetValues(scale->getWidget(), XmNscaleWidth, 220, nullptr);
    bar->setScrollbar(100, 10, 0);
    bar->setChangeCallback(record, nullptr);
    scale->setChangeCallback(record, nullptr);
    showIt();

    // The slider lies just below the upper arrow, which is as high as the bar is wide.
    Dimension barWidth = 0;
    XtVaGetValues(bar->getWidget(), XmNwidth, &barWidth, nullptr);
    drag(bar->getWidget(), barWidth / 2, barWidth + 6, 0, 80, 4);
    EXPECT_GE(count(XmCR_DRAG), 3);
    EXPECT_EQ(count(XmCR_VALUE_CHANGED), 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().reason, XmCR_VALUE_CHANGED);
    EXPECT_EQ(calls.back().w, bar->getWidget());
    EXPECT_GT(calls.back().value, 0);
    EXPECT_EQ(calls.back().value, bar->getBarPosition());

    // The scale's slider starts at its left end (value 0).
    calls.clear();
    Widget track = XtNameToWidget(scale->getWidget(), "Scrollbar");
    ASSERT_NE(track, nullptr);
    drag(track, 6, 6, 120, 0, 4);
    EXPECT_GE(count(XmCR_DRAG), 3);
    EXPECT_EQ(count(XmCR_VALUE_CHANGED), 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().reason, XmCR_VALUE_CHANGED);
    EXPECT_EQ(calls.back().w, scale->getWidget());
    EXPECT_GT(scale->getPosition(), 0);
    EXPECT_EQ(calls.back().value, scale->getPosition());
}

TEST_F(ScrollDragTest, ADisplayOnlyScaleDoesNotFollowThePointer)
{
    auto *scale = new MotifScale(form, "display", 'R', 1, 1);
    *form += scale;
    form->Arrange('C', 0);
    XtVaSetValues(scale->getWidget(), XmNscaleWidth, 220, XmNminimum, 0, XmNmaximum, 100, nullptr);
    scale->setChangeCallback(record, nullptr);
    scale->setPosition(40);
    showIt();
    Widget track = XtNameToWidget(scale->getWidget(), "Scrollbar");
    ASSERT_NE(track, nullptr);
    drag(track, 90, 6, 100, 0, 3);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(scale->getPosition(), 40);
    scale->setPosition(75);
    EXPECT_EQ(scale->getPosition(), 75);
}

} // namespace
