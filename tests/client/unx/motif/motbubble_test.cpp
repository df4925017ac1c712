// Bubble help under mwm with the real pointer: the bubble appears only after the pointer has rested on the
// component for the delay, below the component's middle; leaving earlier shows nothing, entering again
// restarts the delay, switched-off help shows nothing; the dialog's registry grows and forgets elements.
#include "guitest.h"
#include "client/unx/motif/motbubble.h"
#include "client/unx/motif/motdialog.h"
#include "client/unx/motif/motlabel.h"

namespace {

class BubbleTest : public vrktest::GuiTest {
protected:
    MotifDialogShell *dialog = nullptr;
    MotifLabel *target = nullptr, *other = nullptr;
    void SetUp() override
    {
        vrktest::GuiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dialog = new MotifDialogShell(app, "Bubbles", app, 'C');
        target = new MotifLabel(dialog->getForm(), "target", "Rest the pointer here");
        other = new MotifLabel(dialog->getForm(), "other", "Somewhere else");
        *dialog->getForm() += target;
        *dialog->getForm() += other;
        dialog->getForm()->Arrange(-1);
        ASSERT_TRUE(session->movePointer(5, 5, pump())); // not inside the window when it appears
        dialog->manageAt(200, 200, 400, 200);
        ASSERT_TRUE(waitViewable(dialog->getShell()));
    }
    void TearDown() override
    {
        vrktest::GuiTest::TearDown();
        delete dialog;
        if (app) vrktest::pumpApplication(app);
    }
    void pointAt(MotifComponent *c)
    {
        int x, y, w, h;
        rootBox(c->getWidget(), &x, &y, &w, &h);
        ASSERT_TRUE(session->movePointer(x + w / 2, y + h / 2, pump()));
        vrktest::pumpApplication(app);
    }
    // Pumps until the bubble shows or the time is up; -> whether it shows.
    bool waitShown(MotifBubbleElement *e, long ms)
    {
        long end = vrktest::monotonicMs() + ms;
        while (vrktest::monotonicMs() < end && !e->shown) settle(20);
        return e->shown;
    }
};

TEST_F(BubbleTest, ShownAfterTheDelayBelowTheMiddleAndHiddenOnLeave)
{
    MotifBubbleElement *e = dialog->addToBubble(target, "Help for the target");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->component, target);
    pointAt(target);
    long entered = vrktest::monotonicMs();
    ASSERT_TRUE(waitShown(e, 3000));
    EXPECT_GE(vrktest::monotonicMs() - entered, 750);
    int x, y, w, h;
    rootBox(target->getWidget(), &x, &y, &w, &h);
    Position bx = 0, by = 0;
    XtVaGetValues(e->popupBox, XtNx, &bx, XtNy, &by, nullptr);
    EXPECT_EQ(bx, x + w / 2);
    EXPECT_EQ(by, y + h);
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *label = t.first("menushell/rc/label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->label(), "Help for the target");
    EXPECT_TRUE(label->visible);
    Pixel fg = 0, bg = 0;
    XtVaGetValues(XtNameToWidget(e->popupBox, "label"), XmNforeground, &fg, XmNbackground, &bg, nullptr);
    EXPECT_EQ(fg, app->getPixelForIndex(2));
    EXPECT_EQ(bg, app->getPixelForIndex(9));

    Widget popup = e->popupShell;
    pointAt(other);
    settle(100);
    EXPECT_EQ(e->shown, 0);
    EXPECT_EQ(dialog->currentBubble, e);
    XWindowAttributes a;
    XGetWindowAttributes(app->display, XtWindow(popup), &a);
    EXPECT_NE(a.map_state, IsViewable);
    // The second showing reuses the popup.
    pointAt(target);
    ASSERT_TRUE(waitShown(e, 3000));
    EXPECT_EQ(e->popupShell, popup);
}

TEST_F(BubbleTest, LeavingEarlyShowsNothingAndEnteringAgainRestartsTheDelay)
{
    MotifBubbleElement *e = dialog->addToBubble(target, "Patience");
    pointAt(target);
    settle(300);
    pointAt(other);
    settle(1000);
    EXPECT_EQ(e->shown, 0);
    EXPECT_EQ(e->timerPending, 0);

    pointAt(target);
    settle(500);
    pointAt(other);
    pointAt(target);
    long reentered = vrktest::monotonicMs();
    settle(400);
    // Judged only when the pumping really came back in time; a loaded machine makes no false failure.
    if (vrktest::monotonicMs() - reentered < 750) { EXPECT_EQ(e->shown, 0); }
    EXPECT_TRUE(waitShown(e, 3000));
}

TEST_F(BubbleTest, SwitchedOffHelpShowsNothing)
{
    MotifBubbleElement *e = dialog->addToBubble(target, "Never seen");
    dialog->disableBubbleHelp();
    EXPECT_EQ(dialog->bubbleHelpOn, 0);
    pointAt(target);
    settle(1200);
    EXPECT_EQ(e->shown, 0);
    EXPECT_EQ(e->popupShell, nullptr);
    dialog->enableBubbleHelp();
    pointAt(other);
    pointAt(target);
    EXPECT_TRUE(waitShown(e, 3000));
    dialog->disableBubbleHelp(); // hides the bubble it shows
    EXPECT_EQ(e->shown, 0);
    EXPECT_EQ(dialog->currentBubble, nullptr);
}

TEST_F(BubbleTest, RegistryDoublesAndForgets)
{
    for (int i = 0; i < 42; ++i) ASSERT_NE(dialog->addToBubble(other, "filler"), nullptr);
    EXPECT_EQ(dialog->bubbleCapacity, 42);
    MotifBubbleElement *last = dialog->addToBubble(target, "the 43rd");
    EXPECT_EQ(dialog->bubbleCapacity, 84);
    EXPECT_EQ(dialog->bubbleList[42], last);
    for (int i = 43; i < 84; ++i) EXPECT_EQ(dialog->bubbleList[i], nullptr);
    // The shown element of a component goes with it, and a second removal is harmless.
    pointAt(target);
    ASSERT_TRUE(waitShown(last, 3000));
    dialog->removeFromBubble(target);
    EXPECT_EQ(dialog->bubbleList[42], nullptr);
    dialog->removeFromBubble(target);
    dialog->removeFromBubble(other);
    for (int i = 0; i < 84; ++i) EXPECT_EQ(dialog->bubbleList[i], nullptr);
    pointAt(other); // no element is left to react
    settle(100);
}

} // namespace
