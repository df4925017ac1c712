// Push, toggle and arrow buttons on real widgets: texts, message numbers, states, alignment and direction
// letters, and activation reaching the stored callback with its client data through Xt's callback lists and
// through Motif's own activation action.
#include "motshell.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motform.h"
#include <Xm/ArrowB.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>
#include <vector>

namespace {

using vrktest::labelText;

struct Call {
    Widget w;
    void *data;
    void *callData;
    int reason;
};
std::vector<Call> calls;
void record(Widget w, void *data, void *callData)
{
    int reason = callData ? static_cast<XmAnyCallbackStruct *>(callData)->reason : -1;
    calls.push_back({w, data, callData, reason});
}

class ButtonTest : public vrktest::FormShellTest {
  protected:
    int data1 = 1, data2 = 2;
    void SetUp() override
    {
        FormShellTest::SetUp();
        calls.clear();
    }
};

TEST_F(ButtonTest, PushButtonTextsAndActivation)
{
    MotifPushButton byText(top, "ok", "OK", record, &data1);
    MotifPushButton onWidget(top->getWidget(), "raw", "Raw", record, &data2);
    struct Case {
        int number;
        const char *shown;
    } cases[] = {{0, " "}, {-3, " "}, {42, "?42?"}};
    for (const Case &c : cases) {
        MotifPushButton byNumber(top, "n", c.number, nullptr, nullptr);
        EXPECT_EQ(labelText(byNumber.getWidget()), c.shown) << c.number;
    }
    for (MotifPushButton *b : {&byText, &onWidget}) {
        EXPECT_TRUE(XmIsPushButton(b->getWidget()));
        EXPECT_TRUE(XtIsManaged(b->getWidget()));
        EXPECT_EQ(XtParent(b->getWidget()), top->getWidget());
    }
    EXPECT_EQ(labelText(byText.getWidget()), "OK");
    EXPECT_STREQ(XtName(byText.getWidget()), "ok");

    byText.setText(static_cast<const char *>(nullptr));
    EXPECT_EQ(labelText(byText.getWidget()), "OK");
    byText.setText("Cancel");
    EXPECT_EQ(labelText(byText.getWidget()), "Cancel");
    byText.setText(7);
    EXPECT_EQ(labelText(byText.getWidget()), "?7?");

    // Motif's own activation, from a synthesized button release on the realized button.
    top->Arrange(0);
    show(200, 100);
    XEvent e{};
    e.xbutton.type = ButtonRelease;
    e.xbutton.display = app->display;
    e.xbutton.window = XtWindow(byText.getWidget());
    e.xbutton.button = Button1;
    XtCallActionProc(byText.getWidget(), const_cast<char *>("ArmAndActivate"), &e, nullptr, 0);
    app->ProcessAllEventsAndReturn();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].w, byText.getWidget());
    EXPECT_EQ(calls[0].data, &data1);
    EXPECT_EQ(calls[0].reason, XmCR_ACTIVATE);

    XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
    XtCallCallbacks(onWidget.getWidget(), XmNactivateCallback, &cbs);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].w, onWidget.getWidget());
    EXPECT_EQ(calls[1].data, &data2);
    EXPECT_EQ(calls[1].callData, &cbs);
}

TEST_F(ButtonTest, CallbackCanBeMissingOrReplaced)
{
    MotifPushButton b(top, "b", "B", nullptr, nullptr);
    MotifArrowButton a(top, "a", 'U', nullptr, nullptr);
    XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
    XtCallCallbacks(b.getWidget(), XmNactivateCallback, &cbs);
    XtCallCallbacks(a.getWidget(), XmNactivateCallback, &cbs);
    EXPECT_TRUE(calls.empty());
    b.setCallback(record, &data2);
    a.setCallback(record, &data1);
    XtCallCallbacks(b.getWidget(), XmNactivateCallback, &cbs);
    XtCallCallbacks(a.getWidget(), XmNactivateCallback, &cbs);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].data, &data2);
    EXPECT_EQ(calls[1].data, &data1);
    EXPECT_EQ(calls[1].w, a.getWidget());
    b.setCallback(nullptr, nullptr);
    XtCallCallbacks(b.getWidget(), XmNactivateCallback, &cbs);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ButtonTest, ToggleStateAlignmentAndValueChange)
{
    MotifToggleButton reference(top, "ref", "x", 0, nullptr, nullptr, 0);
    unsigned char motifDefault = 0;
    XtVaGetValues(reference.getWidget(), XmNalignment, &motifDefault, nullptr);
    struct Case {
        char letter;
        unsigned char alignment;
    } cases[] = {{'L', XmALIGNMENT_BEGINNING}, {'C', XmALIGNMENT_CENTER}, {'R', XmALIGNMENT_END},
                 {'X', motifDefault}};
    for (const Case &c : cases) {
        MotifToggleButton t(top, "t", "text", 1, nullptr, nullptr, c.letter);
        unsigned char a = 0;
        XtVaGetValues(t.getWidget(), XmNalignment, &a, nullptr);
        EXPECT_EQ(a, c.alignment) << c.letter;
        EXPECT_NE(t.getState(), 0);
    }

    MotifToggleButton t(top, "check", 31, 0, record, &data1, 'L');
    EXPECT_TRUE(XmIsToggleButton(t.getWidget()));
    EXPECT_EQ(labelText(t.getWidget()), "?31?");
    EXPECT_EQ(t.getState(), 0);
    t.setState(1);
    EXPECT_NE(t.getState(), 0);
    EXPECT_TRUE(calls.empty()); // setting the state reports nothing
    t.setState(0);
    EXPECT_EQ(t.getState(), 0);

    XmToggleButtonSetState(t.getWidget(), True, True); // as a user's click changes it
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].reason, XmCR_VALUE_CHANGED);
    EXPECT_EQ(calls[0].data, &data1);
    EXPECT_TRUE(static_cast<XmToggleButtonCallbackStruct *>(calls[0].callData)->set);
    EXPECT_NE(t.getState(), 0);

    MotifToggleButton zero(top, "zero", 0, 1, nullptr, nullptr, 'C');
    EXPECT_EQ(labelText(zero.getWidget()), "?0?"); // no blank substitution for toggles
}

TEST_F(ButtonTest, ArrowDirections)
{
    struct Case {
        char letter;
        unsigned char direction;
    } cases[] = {{'U', XmARROW_UP}, {'D', XmARROW_DOWN}, {'L', XmARROW_LEFT}, {'R', XmARROW_RIGHT},
                 {'X', XmARROW_RIGHT}, {'u', XmARROW_RIGHT}};
    for (const Case &c : cases) {
        MotifArrowButton a(top, "arrow", c.letter, record, &data1);
        EXPECT_TRUE(XmIsArrowButton(a.getWidget()));
        unsigned char d = 0;
        XtVaGetValues(a.getWidget(), XmNarrowDirection, &d, nullptr);
        EXPECT_EQ(d, c.direction) << c.letter;
    }
}

} // namespace
