// The dialog shell under mwm, driven through real X events: the window-manager hints its style calls write
// and how mwm's close (Alt+F4) reaches the close button or the delete function; the frame offsets learnt at
// the first placing, kept in the settings store and used for the next window (and nothing learnt on a bare
// server); the bands of a dialog without buttons; the bubble-help registry.
#include "guitest.h"
#include "motshell.h"
#include "client/comgui/dcgbase.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motdialog.h"
#include "client/unx/motif/motlabel.h"
#include "tests/support/extcmd.h"
#include <Xm/MwmUtil.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

namespace {

// The order of the members matters: the expected values in the tables are written as {button,
// other, closeFunction}, so {0, 0, 1} means one call of the delete function.
struct Counts {
    int button = 0, other = 0, closeFunction = 0;
};
Counts counts;
// The three callbacks only count. They neither hide nor delete the dialog, so a test can still
// look at the window after the close request.
void pressButton(Widget, void *, void *) { ++counts.button; }
void pressOther(Widget, void *, void *) { ++counts.other; }
void closeFunction(Widget, void *, void *) { ++counts.closeFunction; }

// The property the toolkit writes for mwm: flags, functions, decorations.
struct MwmHints {
    // Stays false when the property is missing or too short, which keeps that case apart from
    // hints whose fields are all zero.
    bool present = false;
    unsigned long flags = 0, functions = 0, decorations = 0;
};

// Reads the hints back from the server, so the tests see what the window manager sees and not what
// the toolkit believes it has set.
MwmHints readHints(Display *display, Window window)
{
    MwmHints h;
    Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    // Asks for up to five 32-bit items and needs the first three. Xlib delivers items of format 32
    // as an array of longs, also where a long has 64 bits, hence the cast to unsigned long below.
    if (XGetWindowProperty(display, window, atom, 0, 5, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data && items >= 3) {
        auto *v = reinterpret_cast<unsigned long *>(data);
        h.present = true;
        h.flags = v[0];
        h.functions = v[1];
        h.decorations = v[2];
    }
    // Xlib may have allocated data even when the property was too short to use, so it is freed
    // outside the branch.
    if (data) XFree(data);
    return h;
}

// Each test works on the one dialog that make creates. A test that deletes it must set the pointer
// to null, because TearDown deletes whatever is still there.
class DialogShellTest : public vrktest::GuiTest {
protected:
    MotifDialogShell *dialog = nullptr;
    void SetUp() override
    {
        vrktest::GuiTest::SetUp();
        counts = {};
        // The learnt frame offsets are static and outlive a dialog. Clearing both flags makes each
        // test start as if nothing had been learnt, whatever ran before.
        MotifDialogShell::offsetSet = MotifDialogShell::offsetSetDialog = 0;
    }
    void TearDown() override
    {
        vrktest::GuiTest::TearDown();
        delete dialog;
        // Lets the application handle the events the deletion left behind. The application may be
        // null here, so it is checked first.
        if (app) vrktest::pumpApplication(app);
    }
    // Overwrites the dialog pointer, so an earlier dialog must be deleted before the next call.
    // The label gives the form some content, and the form is arranged before anything is shown.
    MotifDialogShell *make(const char *title)
    {
        dialog = new MotifDialogShell(app, title, app, 'C');
        *dialog->getForm() += new MotifLabel(dialog->getForm(), "text", "Some content of the window");
        dialog->getForm()->Arrange(0);
        return dialog;
    }
    // Valid only once the shell is realized; before that XtWindow gives 0.
    Window shellWindow() const { return XtWindow(dialog->getShell()); }
    // Gives the dialog the keyboard focus the way a user does under mwm: a click into it.
    void focus() { ASSERT_TRUE(clickWidget(dialog->getForm()->getWidget())); }
    bool mapped() const
    {
        XWindowAttributes a;
        // IsViewable needs the window and all its ancestors mapped, so a dialog inside an unmapped
        // frame counts as not shown.
        return XGetWindowAttributes(app->display, shellWindow(), &a) && a.map_state == IsViewable;
    }
};

// Masks for the bits MwmUtil.h defines, seven decorations and six functions, so that other bits in
// the fields do not disturb the comparison.
constexpr long kDecorBits = 0x7f, kFuncBits = 0x3f;

TEST_F(DialogShellTest, StyleCallsWriteTheMotifHints)
{
    struct Case {
        const char *what;
        // Only the first element is tested for -9. The shorthand {-9} leaves the other three at 0,
        // and they are not used then.
        int style[4];     // resize, menu, maximize, minimize; -9: not called
        int functions[4]; // close, resize, minimize, maximize; -9: not called
        bool closeFunction, closeButton;
        long decorations, funcs; // the defined bits of the property; -1: the field is not set
    } cases[] = {
        // Starting from "everything": the all bit is cleared and the bits left list what to show. A fixed
        // window keeps the close function when something answers it.
        {"message box style",
         {0, 0, 0, 0},
         {-9},
         false,
         true,
         MWM_DECOR_BORDER | MWM_DECOR_TITLE,
         MWM_FUNC_MOVE | MWM_FUNC_CLOSE},
        {"fixed without a close button",
         {0, 0, 0, 0},
         {-9},
         false,
         false,
         MWM_DECOR_BORDER | MWM_DECOR_TITLE,
         MWM_FUNC_MOVE},
        {"fixed with a close function",
         {0, 1, 2, 2},
         {-9},
         true,
         false,
         MWM_DECOR_BORDER | MWM_DECOR_TITLE | MWM_DECOR_MENU | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE,
         MWM_FUNC_MOVE | MWM_FUNC_CLOSE},
        {"2 leaves every decoration", {2, 2, 2, 2}, {-9}, false, true, kDecorBits & ~MWM_DECOR_ALL, -1},
        {"functions alone",
         {-9},
         {0, 1, 2, 0},
         false,
         true,
         -1,
         kFuncBits & ~(MWM_FUNC_ALL | MWM_FUNC_CLOSE | MWM_FUNC_MAXIMIZE)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make("Hints window");
        // The last argument marks the button that answers a close request. With 0 the dialog has a
        // button, but none for closing.
        dialog->getActionArea()->AddButton("ok", "OK", pressButton, nullptr, c.closeButton ? 1 : 0);
        dialog->getActionArea()->Arrange();
        // Whatever can answer a close request is in place before the style call, because a fixed
        // window's close function depends on it.
        if (c.closeFunction) dialog->setShellDeleteFunction(closeFunction, nullptr);
        if (c.style[0] != -9) dialog->setWMStyle(c.style[0], c.style[1], c.style[2], c.style[3]);
        if (c.functions[0] != -9)
            dialog->setWMFunctions(c.functions[0], c.functions[1], c.functions[2], c.functions[3]);
        dialog->manage();
        ASSERT_TRUE(waitViewable(dialog->getShell()));
        MwmHints h = readHints(app->display, shellWindow());
        ASSERT_TRUE(h.present);
        // The flags say which fields of the property count. A style call for a window that can be
        // resized sets only the decorations, and setWMFunctions only the functions.
        EXPECT_EQ((h.flags & MWM_HINTS_DECORATIONS) != 0, c.decorations != -1);
        if (c.decorations != -1) { EXPECT_EQ(static_cast<long>(h.decorations & kDecorBits), c.decorations); }
        EXPECT_EQ((h.flags & MWM_HINTS_FUNCTIONS) != 0, c.funcs != -1);
        // In the last case close and maximize are 0 and drop out, while 1 and 2 both keep their
        // function. Resize, move and minimize remain: 2 + 4 + 8 = 14.
        if (c.funcs != -1) { EXPECT_EQ(static_cast<long>(h.functions & kFuncBits), c.funcs); }
        // Only a resize value of 0 in the style call makes the window fixed. The case without a
        // style call carries -9 and expects 0.
        EXPECT_EQ(dialog->fixedSize, c.style[0] == 0 ? 1 : 0);
        // Each case needs a fresh shell, since the hints of one case would otherwise be the
        // starting point of the next.
        delete dialog;
        dialog = nullptr;
        vrktest::pumpApplication(app);
    }
}

TEST_F(DialogShellTest, AltF4ReachesTheCloseButtonOrTheDeleteFunctionOnce)
{
    struct Case {
        const char *what;
        bool closeButton, deleteFunction, fixedSize, greyed;
        Counts expected;
    } cases[] = {
        {"the close-flagged button", true, false, false, false, {1, 0, 0}},
        {"the delete function before the button", true, true, false, false, {0, 0, 1}},
        {"neither: the window stays", false, false, false, false, {0, 0, 0}},
        {"a fixed-size window's close-flagged button", true, false, true, false, {1, 0, 0}},
        {"a greyed close button: the window stays", true, false, true, true, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so a callback from the previous dialog cannot be counted here.
        counts = {};
        make("Closing window");
        dialog->getActionArea()->AddButton("other", "Other", pressOther, nullptr, 0);
        // The button exists in every case and only its close flag varies. Its pointer is kept so
        // that one case can grey it.
        MotifPushButton *close = dialog->getActionArea()->AddButton("close", "Close", pressButton, nullptr,
                                                                    c.closeButton ? 1 : 0);
        dialog->getActionArea()->Arrange();
        if (c.deleteFunction) dialog->setShellDeleteFunction(closeFunction, nullptr);
        if (c.fixedSize) dialog->setWMStyle(0, 0, 0, 0);
        if (c.greyed) XtSetSensitive(close->getWidget(), False);
        dialog->manageAt(200, 200, 400, 200);
        ASSERT_TRUE(waitViewable(dialog->getShell()));
        // The key press goes to the window with the keyboard focus, so without the click mwm would
        // not apply Alt+F4 to this dialog.
        focus();
        ASSERT_TRUE(key({"alt+F4"}));
        // In the cases that expect no callback there is nothing to wait for, so the test lets some
        // time pass before it counts.
        settle(300);
        EXPECT_EQ(counts.button, c.expected.button);
        // The unflagged button must stay untouched even when no other answer to the close request
        // exists.
        EXPECT_EQ(counts.other, 0);
        EXPECT_EQ(counts.closeFunction, c.expected.closeFunction);
        // Nothing here hides the window: the callbacks only count.
        EXPECT_TRUE(mapped());
        delete dialog;
        dialog = nullptr;
        vrktest::pumpApplication(app);
    }
}

TEST_F(DialogShellTest, FrameOffsetsLearntUnderMwmPlaceTheNextFrameWhereAsked)
{
    // Declared before the settings, so it is destroyed after them and the directory is still there
    // while they are in use.
    vrktest::TempDir files;
    DcgBaseDataServer settings(files.file("settings").c_str());
    // The application is given the address of a local object, so the pointer is set back to null
    // before the test ends.
    app->setBaseDataServer(&settings);
    MotifDialogShell *first = make("First window");
    first->manageAt(100, 100, 300, 200);
    ASSERT_TRUE(waitViewable(first->getShell()));
    settle(300);
    // Zero means that the dialog no longer waits for its frame, so the values checked below are
    // final.
    EXPECT_EQ(first->offsetWatch, 0);
    ASSERT_EQ(MotifDialogShell::offsetSet, 1);
    EXPECT_GT(MotifDialogShell::offsetX, 0);
    EXPECT_LT(MotifDialogShell::offsetX, MotifDialogShell::maxFrameOffset);
    EXPECT_GT(MotifDialogShell::offsetY, 0);
    // Starting at -1 shows a value that was never stored, since the offsets under mwm are above
    // zero.
    int storedX = -1, storedY = -1;
    EXPECT_EQ(settings.getInt("MotifShell.OffsetX", &storedX), 1);
    EXPECT_EQ(settings.getInt("MotifShell.OffsetY", &storedY), 1);
    EXPECT_EQ(storedX, MotifDialogShell::offsetX);
    EXPECT_EQ(storedY, MotifDialogShell::offsetY);
    // The fixed-size kind is learnt on its own.
    EXPECT_EQ(MotifDialogShell::offsetSetDialog, 0);

    // Is of the resizable kind as well, so it uses the offsets the first window has just learnt.
    MotifDialogShell second(app, "Second window", app, 'C');
    second.getActionArea()->AddButton("ok", "OK", pressButton, nullptr, 1);
    second.getActionArea()->Arrange();
    second.manageAt(100, 100, 300, 200);
    ASSERT_TRUE(waitViewable(second.getShell()));
    settle(200);
    vrktest::XFrame frame;
    // Measures the outer frame and not the shell inside it. The learnt offsets were taken off the
    // position asked for, which is why the frame itself lands on 100, 100.
    ASSERT_TRUE(session->windowFrame(XtWindow(second.getShell()), true, &frame, pump()));
    EXPECT_EQ(frame.x, 100);
    EXPECT_EQ(frame.y, 100);
    app->setBaseDataServer(nullptr);
}

TEST_F(DialogShellTest, StoredOffsetsAreUsedUntilThisRunLearnsItsOwn)
{
    vrktest::TempDir files;
    DcgBaseDataServer settings(files.file("settings").c_str());
    // Negative or missing values are not taken.
    settings.setInt("MotifDialog.OffsetX", -3);
    // A valid value next to a negative one. The pair counts only as a whole: requestedY stays 150
    // below, not 143.
    settings.setInt("MotifDialog.OffsetY", 7);
    app->setBaseDataServer(&settings);
    make("Fixed window");
    // Makes the window fixed in size, which selects the MotifDialog settings and the second set of
    // static offsets.
    dialog->setWMStyle(0, 0, 0, 0);
    dialog->getActionArea()->AddButton("ok", "OK", pressButton, nullptr, 1);
    dialog->getActionArea()->Arrange();
    dialog->manageAt(150, 150, -1, -1);
    EXPECT_EQ(dialog->requestedX, 150);
    EXPECT_EQ(dialog->requestedY, 150);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    settle(300);
    ASSERT_EQ(MotifDialogShell::offsetSetDialog, 1);
    EXPECT_EQ(MotifDialogShell::offsetSet, 0);
    int storedX = -1;
    // The unusable -3 has been overwritten by the offset this window learnt.
    settings.getInt("MotifDialog.OffsetX", &storedX);
    EXPECT_EQ(storedX, MotifDialogShell::offsetXDialog);
    delete dialog;
    dialog = nullptr;

    // A new run starts from the stored values: the first placing is already corrected by them.
    MotifDialogShell::offsetSetDialog = 0;
    settings.setInt("MotifDialog.OffsetX", 5);
    settings.setInt("MotifDialog.OffsetY", 9);
    make("Fixed again");
    dialog->setWMStyle(0, 0, 0, 0);
    dialog->manageAt(150, 150, -1, -1);
    // The stored offsets are taken off the position at once: 150 - 5 = 145 across and 150 - 9 =
    // 141 down.
    EXPECT_EQ(dialog->requestedX, 145);
    EXPECT_EQ(dialog->requestedY, 141);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    settle(200);
    app->setBaseDataServer(nullptr);
}

TEST_F(DialogShellTest, WithoutButtonsTheControlAreaReachesTheBottom)
{
    make("Bare window");
    dialog->manageAt(300, 300, 300, 150);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    // No button was added to the action area, so the row and the line above it must both be left
    // out of the layout.
    EXPECT_FALSE(XtIsManaged(dialog->getActionArea()->getWidget()));
    EXPECT_FALSE(XtIsManaged(dialog->separatorP->getWidget()));
    // Starts with a different type, so XmNO_LINE below must have come from the widget.
    unsigned char type = XmSINGLE_LINE;
    XtVaGetValues(dialog->separatorP->getWidget(), XmNseparatorType, &type, nullptr);
    EXPECT_EQ(type, XmNO_LINE);
    Position y = 0;
    Dimension controlHeight = 0, formHeight = 0, margin = 0;
    XtVaGetValues(dialog->getForm()->getWidget(), XtNy, &y, XtNheight, &controlHeight, nullptr);
    XtVaGetValues(dialog->getWidget(), XtNheight, &formHeight, XmNmarginHeight, &margin, nullptr);
    // The control area ends one margin above the form's lower edge. With a margin of 10 in a form
    // 150 high it would have to end at 140.
    EXPECT_EQ(y + controlHeight + margin, formHeight);
    // The hook sees what the user sees: no button row.
    vrktest::UiTree t = tree();
    for (const vrktest::UiWidget &w : t.widgets) {
        // The tree holds the widgets of every shell, and only those of this dialog matter here.
        if (w.shell != "Bare window") continue;
        EXPECT_FALSE(w.cls == "XmRowColumn" && w.visible) << w.path;
    }
}

// Runs the same fixture without a window manager: nothing puts a frame around the shell, so there
// is no offset to learn.
class BareServerDialogTest : public DialogShellTest {
protected:
    std::string windowManager() const override { return ""; }
};

TEST_F(BareServerDialogTest, NothingIsLearntAndZeroActsAsOne)
{
    make("Unframed window");
    // A coordinate of 0 is turned into 1 before it is requested, and the window is really found at
    // 1, 1 below.
    dialog->manageAt(0, 0, 300, 150);
    EXPECT_EQ(dialog->requestedX, 1);
    EXPECT_EQ(dialog->requestedY, 1);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    settle(200);
    // The watch must end even though no frame ever appears, and it must not leave a false offset
    // behind.
    EXPECT_EQ(dialog->offsetWatch, 0);
    EXPECT_EQ(MotifDialogShell::offsetSet, 0);
    vrktest::XFrame frame;
    ASSERT_TRUE(session->windowFrame(shellWindow(), false, &frame, pump()));
    EXPECT_EQ(frame.x, 1);
    EXPECT_EQ(frame.y, 1);
    delete dialog;
    dialog = nullptr;

    // Known offsets larger than the position asked for: only the size is applied.
    MotifDialogShell::offsetSet = 1;
    // Set by hand, as nothing can be learnt here. Taking 5 off the -1 below would give a negative
    // place, so no position may be applied and no watch started.
    MotifDialogShell::offsetX = MotifDialogShell::offsetY = 5;
    make("Sized window");
    dialog->manageAt(-1, -1, 320, 170);
    EXPECT_EQ(dialog->offsetWatch, 0);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    Dimension width = 0, height = 0;
    // The size asked for applies to the dialog's form, so it is read from the form widget and not
    // from the shell.
    XtVaGetValues(dialog->getWidget(), XtNwidth, &width, XtNheight, &height, nullptr);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 170);
    MotifDialogShell::offsetSet = 0;
}

} // namespace

namespace {
TEST_F(DialogShellTest, DeletingTheDialogLeavesNothingBehind)
{
    make("Passing window");
    dialog->getActionArea()->AddButton("ok", "OK", pressButton, nullptr, 1);
    dialog->getActionArea()->Arrange();
    dialog->setShellIcon("default");
    dialog->manageAt(120, 120, 300, 150);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    // The dialog must first be found, otherwise its absence after the delete would prove nothing.
    EXPECT_NE(tree().first("Passing window"), nullptr);
    // Read while the dialog still exists. The test compares with this number less one, because
    // other shells may be counted too.
    int shells = app->shellCount;
    delete dialog;
    dialog = nullptr;
    // Gives the pending destruction time to finish before the tree and the server are asked.
    settle();
    EXPECT_EQ(app->shellCount, shells - 1);
    EXPECT_EQ(tree().first("Passing window"), nullptr);
    EXPECT_TRUE(session->waitForNoWindow("Passing window", pump()));
}
} // namespace

namespace {
TEST_F(DialogShellTest, EditCommandsMoveTextThroughTheSelection)
{
    make("Editing window");
    MotifLineForm *form = dialog->getForm();
    // Adds a text field with a given content to the form and returns its widget. The component is
    // added to the form before the layout is made, so Arrange is called after both fields.
    auto field = [&](const char *name, const char *value) {
        auto *c = new MotifComponent(name);
        c->setWidget(XmCreateTextField(form->getWidget(), const_cast<char *>(name), nullptr, 0));
        XmTextFieldSetString(c->getWidget(), const_cast<char *>(value));
        c->manage();
        *form += c;
        return c->getWidget();
    };
    Widget source = field("source", "copy me");
    Widget target = field("target", "");
    form->Arrange(0);
    dialog->manageAt(150, 150, 400, 200);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    ASSERT_TRUE(clickWidget(source));
    // The end position is exclusive: 0 to 4 selects "copy" without the blank. Owning an X
    // selection needs a server time, and the click just handled supplies a recent one.
    XmTextFieldSetSelection(source, 0, 4, XtLastTimestampProcessed(app->display));
    settle();
    dialog->DoCopy();
    // The click moves the focus, so the paste goes into the empty field and not back into the
    // source.
    ASSERT_TRUE(clickWidget(target));
    dialog->DoPaste();
    // The text arrives through further events between selection owner and receiver, so the paste
    // needs some time to complete.
    settle(300);
    auto text = [](Widget w) {
        char *t = XmTextFieldGetString(w);
        std::string s = t;
        // XmTextFieldGetString returns an allocated copy that belongs to the caller, so it is
        // freed after being copied into the string.
        XtFree(t);
        return s;
    };
    EXPECT_EQ(text(target), "copy");
    // One character more than before: 0 to 5 takes "copy " with its blank, so the cut leaves "me"
    // without a leading space.
    XmTextFieldSetSelection(source, 0, 5, XtLastTimestampProcessed(app->display));
    settle();
    dialog->DoCut();
    settle();
    EXPECT_EQ(text(source), "me");
}

TEST_F(DialogShellTest, TitleIconSizeAndTheHiddenForms)
{
    make("Old title");
    dialog->setTitel("New title");
    dialog->setTitel(4711); // no message lookup installed: the number between question marks
    char *title = nullptr;
    // The title pointer belongs to the shell and is not freed here.
    XtVaGetValues(dialog->getShell(), XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "?4711?");
    dialog->setShellIcon("default");
    // Kept for the comparison below, because the second setShellIcon call releases this pixmap and
    // overwrites the member.
    Pixmap first = dialog->iconPixmap;
    EXPECT_NE(first, 0u);
    vrktest::freedPixmaps.clear();
    dialog->setShellIcon("default");
    EXPECT_NE(dialog->iconPixmap, 0u);
    ASSERT_EQ(vrktest::freedPixmaps.size(), 1u); // the first icon was given back
    EXPECT_EQ(vrktest::freedPixmaps[0], first);
    Pixmap shown = 0;
    XtVaGetValues(dialog->getShell(), XmNiconPixmap, &shown, nullptr);
    EXPECT_EQ(shown, dialog->iconPixmap);
    // The minimum size: 30 % of the screen with an application, the two values set apart.
    int minWidth = 0, minHeight = 0;
    XtVaGetValues(dialog->getShell(), XmNminWidth, &minWidth, XmNminHeight, &minHeight, nullptr);
    // Multiplied before divided, as 30 / 100 alone would be 0 in integers. The test screen gives
    // 384 across and 307 down, the remainder being cut off.
    EXPECT_EQ(minWidth, 1280 * 30 / 100);
    EXPECT_EQ(minHeight, 1024 * 30 / 100);
    // A zero leaves that side as it was: the width stays at 384 and only the height changes to 99.
    dialog->setMinimalSize(0, 99);
    XtVaGetValues(dialog->getShell(), XmNminWidth, &minWidth, XmNminHeight, &minHeight, nullptr);
    EXPECT_EQ(minWidth, 1280 * 30 / 100);
    EXPECT_EQ(minHeight, 99);
    // Laid out and realized, but not shown.
    dialog->manageHidden();
    settle();
    EXPECT_TRUE(XtIsRealized(dialog->getShell()));
    XWindowAttributes a;
    XGetWindowAttributes(app->display, shellWindow(), &a);
    EXPECT_NE(a.map_state, IsViewable);

    // The dialog on a bare widget comes up managed but with nothing mapped, and without the application
    // the minimum size is 200 by 200.
    MotifDialogShell bare(app->toplevelWidget, nullptr, nullptr);
    // The dialog was given a null name and falls back to this one.
    EXPECT_STREQ(XtName(bare.getWidget()), "Dialog Shell");
    EXPECT_TRUE(XtIsManaged(bare.getWidget()));
    // Starts as True, so the false result must come from the widget.
    Boolean mapsItself = True;
    XtVaGetValues(bare.getWidget(), XmNmappedWhenManaged, &mapsItself, nullptr);
    EXPECT_FALSE(mapsItself);
    XtVaGetValues(bare.getShell(), XmNminWidth, &minWidth, XmNminHeight, &minHeight, nullptr);
    EXPECT_EQ(minWidth, 200);
    EXPECT_EQ(minHeight, 200);
    bare.setShellIcon("default"); // nothing without an application
    EXPECT_EQ(bare.iconPixmap, 0u);
}

TEST_F(BareServerDialogTest, PositionAndSizeRules)
{
    make("Placed window");
    dialog->getActionArea()->AddButton("ok", "OK", pressButton, nullptr, 1);
    dialog->getActionArea()->Arrange();
    dialog->manageAt(10, 10, 300, 200);
    ASSERT_TRUE(waitViewable(dialog->getShell()));
    // Each row starts from the state the row before it left, so their order matters. The second
    // keeps the size 320 by 220 of the first, and the third keeps the place 60, 70 of the second.
    struct Case {
        int x, y, w, h;
        int shellX, shellY, width, height; // the shell's place and the size of the form
    } cases[] = {
        {40, 50, 320, 220, 40, 50, 320, 220}, // all four
        {60, 70, -1, -1, 60, 70, 320, 220},   // the place only
        {-1, -1, 330, 230, 60, 70, 330, 230}, // the size only, of the form
        {-1, 5, -1, 5, 60, 70, 330, 230},     // nothing
    };
    for (const Case &c : cases) {
        // A pair with one negative value is ignored as a whole, so the last row changes nothing
        // although it has a usable y and height.
        dialog->setPosition(c.x, c.y, c.w, c.h);
        settle(100);
        int x, y, w, h;
        dialog->getPosition(&x, &y, &w, &h);
        EXPECT_EQ(x, c.shellX) << c.x;
        EXPECT_EQ(y, c.shellY) << c.x;
        Dimension fw = 0, fh = 0;
        XtVaGetValues(dialog->getWidget(), XtNwidth, &fw, XtNheight, &fh, nullptr);
        EXPECT_EQ(fw, c.width) << c.x;
        EXPECT_EQ(fh, c.height) << c.x;
    }
    // Hides the shell without destroying it, so the same dialog can be mapped again below.
    dialog->unmap();
    settle(100);
    XWindowAttributes a;
    XGetWindowAttributes(app->display, shellWindow(), &a);
    EXPECT_NE(a.map_state, IsViewable);
    dialog->map();
    ASSERT_TRUE(waitViewable(dialog->getShell()));
}
} // namespace
