// The row-column container and the radio box on a private X server: their widgets' layout resources, the
// growing toggle list, setActiveButton without callbacks, and selections made with the pointer.
#include <gtest/gtest.h>
#include "client/unx/motif/rowcol.h"
#include "motshell.h"
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <string>
#include <vector>

namespace {

// One report to the owner; `set` tells whether the toggle was switched on.
struct Call {
    Widget w;
    void *data;
    bool set;
};
// File-wide because the recorder is a plain function. Some tests also pass its address as owner
// data, where any pointer would do.
std::vector<Call> calls;
// Reads the call data without a null check, so it may only be called with a toggle button's
// callback structure.
void record(Widget w, void *data, void *callData)
{
    calls.push_back({w, data, static_cast<XmToggleButtonCallbackStruct *>(callData)->set != 0});
}

// Builds on the plain shell fixture, without a line form, so that a row-column can be the shell's
// direct child.
class RowColumnTest : public vrktest::ShellTest {
protected:
    MotifComponent *top = nullptr;
    void SetUp() override
    {
        vrktest::ShellTest::SetUp();
        // A skip or failed assertion in the base SetUp only returns from that function. Without
        // this check the code below would go on with a null shell.
        if (IsSkipped() || HasFatalFailure()) return;
        top = new MotifComponent("top");
        // Wraps the existing shell in a component, since the containers under test take a
        // component as parent.
        top->setWidget(shell);
        calls.clear();
    }
    void TearDown() override
    {
        // Goes before the base TearDown, which destroys the shell that this component refers to.
        // After a skip it is null, and the delete does nothing.
        delete top;
        vrktest::ShellTest::TearDown();
    }
    // Motif's own selection of a toggle, as from a click on the realized button.
    void click(MotifToggleButton *t)
    {
        // The action gets a release of button 1 on the toggle's own window, so the shell must have
        // been shown before a test calls click().
        XEvent e{};
        e.xbutton.type = ButtonRelease;
        e.xbutton.display = app->display;
        e.xbutton.window = XtWindow(t->getWidget());
        e.xbutton.button = Button1;
        // Runs the toggle's action by name, which changes its state and calls its callbacks as a
        // user's selection does. The cast is there because Xt's parameter is a non-const string.
        XtCallActionProc(t->getWidget(), const_cast<char *>("ArmAndActivate"), &e, nullptr, 0);
        app->ProcessAllEventsAndReturn();
    }
    static unsigned char orientation(Widget w)
    {
        unsigned char o = 0;
        XtVaGetValues(w, XmNorientation, &o, nullptr);
        return o;
    }
};

TEST_F(RowColumnTest, RowColumnsArePackedInColumns)
{
    // Left to the defaults, the column count is 0 and the layout horizontal; a count of 3 makes it
    // vertical and is handed on to the widget.
    MotifRowColumn row(top, "row");
    MotifRowColumn columns(top, "columns", 7, 3);
    EXPECT_EQ(row.numColumns, 0);
    EXPECT_EQ(columns.firstValue, 7);
    EXPECT_EQ(columns.numColumns, 3);
    unsigned char packing = 0;
    // The column count is a short resource, and Xt writes exactly that size.
    short count = 0;
    XtVaGetValues(row.getWidget(), XmNpacking, &packing, nullptr);
    EXPECT_EQ(packing, XmPACK_COLUMN);
    EXPECT_EQ(orientation(row.getWidget()), XmHORIZONTAL);
    XtVaGetValues(columns.getWidget(), XmNpacking, &packing, XmNnumColumns, &count, nullptr);
    EXPECT_EQ(packing, XmPACK_COLUMN);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(orientation(columns.getWidget()), XmVERTICAL);
    EXPECT_TRUE(XmIsRowColumn(row.getWidget()));
    EXPECT_EQ(XtParent(row.getWidget()), shell);
    EXPECT_TRUE(row.isManaged());
    EXPECT_STREQ(XtName(columns.getWidget()), "columns");
}

TEST_F(RowColumnTest, TogglesAreKeptInOrderAndTheListGrowsByTen)
{
    MotifRadioBox box(top, "box", record, &calls, 'C');
    EXPECT_EQ(box.getActiveButton(), -1);
    // No array is allocated until the first toggle is added.
    EXPECT_EQ(box.elements, nullptr);
    std::vector<MotifToggleButton *> made;
    for (int i = 0; i < 11; ++i) {
        std::string name = "t" + std::to_string(i);
        made.push_back(box.addRadioButton(name.c_str(), ("choice " + std::to_string(i)).c_str()));
        ASSERT_NE(made.back(), nullptr);
        // The list grows only when a toggle finds no room: the tenth still fits into 10, and the
        // eleventh raises the capacity to 20.
        EXPECT_EQ(box.elementCapacity, i < 10 ? 10 : 20) << i;
    }
    EXPECT_EQ(box.elementCount, 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(box.elements[i], made[static_cast<size_t>(i)]);
        // The std::string on the right makes this a comparison of the text, not of pointers.
        EXPECT_EQ(XtName(box.elements[i]->getWidget()), "t" + std::to_string(i));
        EXPECT_EQ(box.elements[i]->getState(), 0);
        EXPECT_EQ(XtParent(box.elements[i]->getWidget()), box.getWidget());
    }
    EXPECT_EQ(vrktest::labelText(made[4]->getWidget()), "choice 4");
    // The overload taking a number instead of a text; 42 shows as "?42?" here.
    MotifToggleButton *byNumber = box.addRadioButton("msg", 42);
    EXPECT_EQ(vrktest::labelText(byNumber->getWidget()), "?42?");
    unsigned char alignment = 0;
    XtVaGetValues(byNumber->getWidget(), XmNalignment, &alignment, nullptr);
    EXPECT_EQ(alignment, XmALIGNMENT_BEGINNING);
    EXPECT_TRUE(calls.empty());
}

TEST_F(RowColumnTest, SetActiveButtonCallsNothing)
{
    MotifRadioBox box(top, "box", record, &calls, 'C');
    for (const char *n : {"a", "b", "c", "d"}) box.addRadioButton(n, n);
    // One digit per toggle in list order, '1' for on, so a single comparison checks the chosen
    // toggle and all the others.
    auto states = [&] {
        std::string s;
        for (int i = 0; i < box.elementCount; ++i) s += box.elements[i]->getState() ? '1' : '0';
        return s;
    };
    box.setActiveButton(2);
    EXPECT_EQ(states(), "0010");
    EXPECT_EQ(box.getActiveButton(), 2);
    box.setActiveButton(0);
    EXPECT_EQ(states(), "1000");
    // An index outside 0 .. 3 switches every toggle off, yet getActiveButton still answers with
    // the last valid index. Setting 0 first in each pass makes that remembered value known.
    for (int outside : {4, -1, 100}) {
        box.setActiveButton(0);
        box.setActiveButton(outside);
        EXPECT_EQ(states(), "0000") << outside;
        EXPECT_EQ(box.getActiveButton(), 0) << outside;
    }
    EXPECT_TRUE(calls.empty());
    box.Arrange();
}

TEST_F(RowColumnTest, PointerSelectionsReportOnceWithTheOwnersData)
{
    // Its address is the owner's data, distinct from any other pointer in the test.
    int owner = 0;
    MotifRadioBox *box = new MotifRadioBox(top, "box", record, &owner, 'C');
    MotifToggleButton *a = box->addRadioButton("a", "first");
    MotifToggleButton *b = box->addRadioButton("b", "second");
    MotifToggleButton *c = box->addRadioButton("c", "third");
    // Gives the toggles windows, which click() needs.
    show(200, 200);

    click(b);
    EXPECT_EQ(box->getActiveButton(), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].w, b->getWidget());
    EXPECT_EQ(calls[0].data, &owner);
    EXPECT_TRUE(calls[0].set);

    // Switching to another: the one switched off reports too, but only the selection reaches the owner.
    calls.clear();
    // b goes off and c goes on. b's report has `set` false and is dropped before the owner's
    // function, which leaves one call.
    click(c);
    EXPECT_EQ(box->getActiveButton(), 2);
    EXPECT_EQ(b->getState(), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].w, c->getWidget());

    // The index from setActiveButton, then a click on the other one.
    calls.clear();
    // This also switches c off, so the click that follows is a real change: c comes on, a goes
    // off, and the owner hears of it once.
    box->setActiveButton(0);
    EXPECT_TRUE(calls.empty());
    click(c);
    EXPECT_EQ(box->getActiveButton(), 2);
    EXPECT_EQ(a->getState(), 0);
    EXPECT_EQ(calls.size(), 1u);
    delete box; // deletes its toggles; the widgets go with the shell
}

TEST_F(RowColumnTest, WithoutACallbackTheIndexIsStillKept)
{
    MotifRadioBox box(top, "box", nullptr, nullptr, 'C');
    box.addRadioButton("a", "first");
    MotifToggleButton *b = box.addRadioButton("b", "second");
    show(200, 200);
    // The box follows its toggles through its own handler, so the index moves to 1 although there
    // is no owner function to call.
    click(b);
    EXPECT_EQ(box.getActiveButton(), 1);
}

TEST_F(RowColumnTest, OrientationLetter)
{
    MotifRowColumn holder(top, "holder", 0, 1); // the shell's one child
    MotifRadioBox across(&holder, "across", nullptr, nullptr, 'R');
    // The letter is case-sensitive: 'r' is not 'R' and gives a vertical box.
    MotifRadioBox stacked(&holder, "stacked", nullptr, nullptr, 'r');
    EXPECT_EQ(orientation(across.getWidget()), XmHORIZONTAL);
    EXPECT_EQ(orientation(stacked.getWidget()), XmVERTICAL);
    for (MotifRadioBox *box : {&across, &stacked}) {
        box->addRadioButton("a", "one");
        box->addRadioButton("b", "two");
    }
    show(300, 200);
    // Positions are relative to the box and settled by show(). Side by side means equal y and
    // growing x.
    vrktest::Box a0 = vrktest::box(across.elements[0]->getWidget()), a1 = vrktest::box(across.elements[1]->getWidget());
    EXPECT_EQ(a0.y, a1.y);
    EXPECT_GT(a1.x, a0.x);
    // For the vertical box the roles are swapped: equal x and growing y.
    vrktest::Box s0 = vrktest::box(stacked.elements[0]->getWidget()),
                 s1 = vrktest::box(stacked.elements[1]->getWidget());
    EXPECT_EQ(s0.x, s1.x);
    EXPECT_GT(s1.y, s0.y);
}

} // namespace
