// The dialog button row in a dialog under mwm: buttons in the order added with one size, the default button
// chosen before or after Arrange (Return activates it), the close button's callback through callCloseButton,
// the growing button list, and an empty row.
#include "guitest.h"
#include "motshell.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motdialog.h"
#include "client/unx/motif/motlabel.h"
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <vector>

namespace {

// Callbacks are checked by recording them. The tests register record with AddButton, each
// activation appends one Press, and the stored pointers are then compared with what was
// registered. The fixture builds a new dialog for each test and hands out its action area as row.
// A test adds its buttons and usually calls Arrange; one that needs real geometry or input then
// shows the dialog with manageAt and waits until it is viewable.
struct Press {
    Widget w;
    void *data;
    void *callData;
};
std::vector<Press> presses;
// Has the parameters of an Xt callback. callData is kept as a bare pointer whose target belongs to
// the caller, so compare it but do not dereference it later.
void record(Widget w, void *data, void *callData) { presses.push_back({w, data, callData}); }

class ActionAreaTest : public vrktest::GuiTest {
protected:
    MotifDialogShell *dialog = nullptr;
    MotifDialogBoxActionArea *row = nullptr;
    void SetUp() override
    {
        vrktest::GuiTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before app is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The list is global and would otherwise carry presses over from the previous test.
        presses.clear();
        dialog = new MotifDialogShell(app, "Buttons", app, 'C');
        *dialog->getForm() += new MotifLabel(dialog->getForm(), "text", "The buttons below");
        dialog->getForm()->Arrange(0);
        row = dialog->getActionArea();
    }
    // dialog is still null when SetUp stopped early, and deleting null does nothing. The pump runs
    // after the delete so that events caused by the destruction are handled before the next test.
    void TearDown() override
    {
        vrktest::GuiTest::TearDown();
        delete dialog;
        if (app) vrktest::pumpApplication(app);
    }
    static bool showsAsDefault(MotifPushButton *b)
    {
        // XtVaGetValues writes through the address with the resource's own size, so this must be a
        // Dimension and not an int.
        Dimension thickness = 0;
        XtVaGetValues(b->getWidget(), XmNshowAsDefault, &thickness, nullptr);
        return thickness != 0;
    }
    Widget formDefault() const
    {
        Widget w = nullptr;
        XtVaGetValues(dialog->getWidget(), XmNdefaultButton, &w, nullptr);
        return w;
    }
};

TEST_F(ActionAreaTest, ButtonsKeepTheirOrderAndOneSize)
{
    // Only the addresses of a and b matter: they are the client data that tells the buttons apart.
    int a = 1, b = 2;
    MotifPushButton *ok = row->AddButton("ok", "OK", record, &a, 0);
    MotifPushButton *longer = row->AddButton("cancel", "Cancel this now", record, &b, 0);
    MotifPushButton *blank = row->AddButton("blank", 0, record, nullptr, 0);
    EXPECT_EQ(row->getButtonCount(), 3);
    EXPECT_EQ(row->buttons[0], ok);
    EXPECT_EQ(row->buttons[2], blank);
    EXPECT_EQ(vrktest::labelText(blank->getWidget()), " ");
    row->Arrange();
    EXPECT_EQ(row->arranged, 1);
    dialog->manageAt(100, 100, 500, 200);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    int x0, y0, w0, h0, x1, y1, w1, h1;
    rootBox(ok->getWidget(), &x0, &y0, &w0, &h0);
    rootBox(longer->getWidget(), &x1, &y1, &w1, &h1);
    // The labels differ greatly in length, so equal widths can only come from the row giving its
    // buttons a common size.
    EXPECT_EQ(w0, w1);
    EXPECT_EQ(h0, h1);
    EXPECT_EQ(y0, y1);
    EXPECT_LT(x0, x1);
    ASSERT_TRUE(clickWidget(longer->getWidget()));
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].w, longer->getWidget());
    EXPECT_EQ(presses[0].data, &b);
}

TEST_F(ActionAreaTest, DefaultChosenBeforeArrangeAnswersTheReturnKey)
{
    row->AddButton("one", "One", record, nullptr, 0);
    row->AddButton("two", "Two", record, nullptr, 0);
    MotifPushButton *three = row->AddButton("three", "Three", record, nullptr, 0);
    // The index counts from zero, so 2 is the third button.
    row->setDefaultButton(2);
    EXPECT_FALSE(showsAsDefault(three)); // only stored so far
    row->Arrange();
    EXPECT_TRUE(showsAsDefault(three));
    EXPECT_EQ(formDefault(), three->getWidget());
    // Return in a text field of the dialog activates the default button.
    auto *holder = new MotifComponent("field");
    holder->setWidget(XmCreateTextField(dialog->getForm()->getWidget(), const_cast<char *>("field"), nullptr, 0));
    // XmCreateTextField returns an unmanaged widget, which would stay invisible without this.
    holder->manage();
    *dialog->getForm() += holder;
    dialog->getForm()->Arrange(0);
    Widget field = holder->getWidget();
    dialog->manageAt(100, 100, 400, 200);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    // The click moves the keyboard focus into the text field, so Return starts there and not on a
    // button.
    ASSERT_TRUE(clickWidget(field));
    ASSERT_TRUE(key({"Return"}));
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].w, three->getWidget());
}

TEST_F(ActionAreaTest, DefaultIndexRules)
{
    // Out of range before Arrange: no default at all.
    row->AddButton("one", "One", record, nullptr, 0);
    MotifPushButton *two = row->AddButton("two", "Two", record, nullptr, 0);
    row->setDefaultButton(5);
    row->Arrange();
    EXPECT_FALSE(showsAsDefault(row->buttons[0]));
    EXPECT_FALSE(showsAsDefault(two));
    // After Arrange an index outside the row, or the current one, changes nothing; another moves the default.
    row->setDefaultButton(1);
    EXPECT_TRUE(showsAsDefault(two));
    // With two buttons the valid indexes are 0 and 1: -1 lies below the range, 2 is the first past
    // its end, and 1 is already the default.
    for (int index : {-1, 2, 1}) {
        row->setDefaultButton(index);
        EXPECT_EQ(row->defaultIndex, 1) << index;
        EXPECT_TRUE(showsAsDefault(two)) << index;
    }
    row->setDefaultButton(0);
    EXPECT_TRUE(showsAsDefault(row->buttons[0]));
    EXPECT_FALSE(showsAsDefault(two));
    EXPECT_EQ(formDefault(), row->buttons[0]->getWidget());
}

TEST_F(ActionAreaTest, TheLastCloseButtonIsCalledWithTheRowsForm)
{
    row->callCloseButton(); // none yet: nothing
    EXPECT_TRUE(presses.empty());
    int first = 1, second = 2;
    // The last argument, 1, marks a close button. Two are marked here with an ordinary one between
    // them, and the data pointer shows which one was used.
    row->AddButton("a", "A", record, &first, 1);
    row->AddButton("b", "B", record, nullptr, 0);
    row->AddButton("c", "C", record, &second, 1);
    row->callCloseButton();
    ASSERT_EQ(presses.size(), 1u);
    // A real click reports the button's own widget; this path reports the row's widget, and null
    // call data as no event is behind it.
    EXPECT_EQ(presses[0].w, row->getWidget());
    EXPECT_EQ(presses[0].data, &second);
    EXPECT_EQ(presses[0].callData, nullptr);
}

TEST_F(ActionAreaTest, TheEleventhButtonGrowsTheListByTen)
{
    std::vector<MotifPushButton *> made;
    for (int i = 0; i < 11; ++i) {
        std::string name = "b" + std::to_string(i);
        made.push_back(row->AddButton(name.c_str(), name.c_str(), record, nullptr, 0));
        // Capacity is 10 from the first button to the tenth (i = 9); adding the one with i = 10
        // raises it to 20.
        EXPECT_EQ(row->capacity, i < 10 ? 10 : 20) << i;
    }
    // The earlier entries must survive the growth in their old positions.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(row->buttons[i], made[static_cast<size_t>(i)]);
}

TEST_F(ActionAreaTest, AnEmptyRowIsArrangedToNothing)
{
    row->Arrange();
    // With no buttons the row stays unarranged even after Arrange, which is why setDefaultButton
    // below still takes its store-only path.
    EXPECT_EQ(row->arranged, 0);
    EXPECT_FALSE(XtIsManaged(row->rowColumn->getWidget()));
    row->setDefaultButton(0);
    EXPECT_EQ(row->defaultIndex, 0); // only stored
    row->setMode(3);
    EXPECT_EQ(row->displayPolicy, 3);
    // The dialog shows it as a window without a button row.
    dialog->manageAt(100, 100, 300, 150);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    EXPECT_FALSE(XtIsManaged(row->getWidget()));
}

} // namespace
