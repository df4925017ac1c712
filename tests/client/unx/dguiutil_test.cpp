// The window client's message boxes and widget helpers under mwm: the four boxes answered by real clicks, the
// dispatcher's results for empty texts and unknown kinds, the placeholder of a missing message, the alert hook
// of the message layer, and the helpers that set and read toggles, option menus and buttons, and ask for a
// directory.
#include "wintest.h"
#include <gtest/gtest-spi.h>
#include "tests/client/unx/motif/motshell.h"
#include "client/unx/motif/motdialog.h"
#include "client/unx/dguiutil.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motfsd.h"
#include "client/unx/motif/motoption.h"
#include "common/ut/linklist.h"
#include "tests/common/nls/nlstest.h"
#include <Xm/Separator.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <sstream>

namespace {

class GuiUtilTest : public wintest::WinTest {
protected:
    // The child's steps: the visible push button labelled text in the shell titled title, clicked.
    int clickButton(const std::string &socket, const std::string &title, const std::string &label)
    {
        vrktest::UiTree t;
        const vrktest::UiWidget *button = find(t, socket, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            const vrktest::UiWidget *shell = shellTitled(tr, title);
            if (!shell) return nullptr;
            for (const vrktest::UiWidget &w : tr.widgets)
                if (w.shell == shell->shell && w.visible && w.cls == "XmPushButton" && w.label() == label) return &w;
            return nullptr;
        });
        return childClick(button);
    }
};

} // namespace

TEST_F(GuiUtilTest, BoxesAnswerWithTheButtonPressed)
{
    struct Case {
        int type;
        const char *button;
        int result;
    } cases[] = {
        {MSGBOX_QUESTION, "[15644]", 0}, {MSGBOX_QUESTION, "[15643]", 1}, {MSGBOX_CONTINUE, "[15642]", 0},
        {MSGBOX_CONTINUE, "[15641]", 1}, {MSGBOX_WARNING, "[15641]", 1},  {MSGBOX_INFO, "[15641]", 1},
    };
    for (const Case &c : cases) {
        int result = -1;
        int driven = whileModal([&] { result = msgAlertBoxString("Go on?", c.type, nullptr); },
                                [&](const std::string &socket) { return clickButton(socket, "[15322]", c.button); });
        EXPECT_EQ(driven, 0) << c.type << " " << c.button;
        EXPECT_EQ(result, c.result) << c.type << " " << c.button;
        EXPECT_TRUE(session->waitForNoWindow("\\[15322\\]", pump()));
    }
}

// A user's steps that end without answering the box (one that misses its button, one that ends having done
// nothing wrong by its own account) fail the test at once with their status, and the box is closed: the
// modal call returns well before any time-out.
TEST_F(GuiUtilTest, StepsThatMissTheBoxFailTheTestAndTheBoxCloses)
{
    struct Case {
        int status;
        const char *expect;
    } cases[] = {{7, "status 7 "}, {0, "status 0 "}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        int result = -1, driven = -1;
        const long start = vrktest::monotonicMs();
        EXPECT_NONFATAL_FAILURE(
            driven = whileModal([&] { result = msgAlertBoxString("Go on?", MSGBOX_QUESTION, nullptr); },
                                [&](const std::string &socket) {
                                    vrktest::UiTree t;
                                    // The box is up: the step that should follow is left out.
                                    if (!find(t, socket,
                                              [](const vrktest::UiTree &tr) { return shellTitled(tr, "[15322]"); }))
                                        return 9;
                                    return c.status;
                                }),
            c.expect);
        EXPECT_EQ(driven, c.status);
        EXPECT_EQ(result, 0); // closed: the box answers No
        EXPECT_LT(vrktest::monotonicMs() - start, 60000);
        EXPECT_TRUE(session->waitForNoWindow("\\[15322\\]", pump()));
    }
}

// The X window id of the window manager's only client window with that title, or 0.
unsigned long windowTitled(const vrktest::XSession *session, const std::string &title)
{
    std::string out;
    if (session->xdotool({"search", "--name", "^" + title + "$"}, &out) != 0) return 0;
    std::istringstream ids(out);
    unsigned long id = 0, more = 0;
    ids >> id;
    return ids >> more ? 0 : id;
}

// A box opened from a window is transient for that window, so that the window manager keeps it above the
// window it blocks, and it shows over that window.
TEST_F(GuiUtilTest, ABoxIsTransientForItsWindowAndShowsOverIt)
{
    MotifDialogShell owner(app, "Owner window", app, 'C');
    owner.getForm()->addCharSpace(1.0f);
    owner.manageAt(500, 400, 500, 400);
    ASSERT_TRUE(session->waitForWindow("Owner window", pump()));
    settle(300);
    Position ox = 0, oy = 0;
    XtTranslateCoords(owner.getShell(), 0, 0, &ox, &oy);
    Dimension ow = 0, oh = 0;
    XtVaGetValues(owner.getShell(), XtNwidth, &ow, XtNheight, &oh, nullptr);
    ASSERT_TRUE(clickWidget(owner.getWidget())); // the window the user works in
    int result = -1;
    int driven = whileModal(
        [&] { result = msgAlertBoxString("Passwords differ", MSGBOX_WARNING, nullptr); },
        [&](const std::string &socket) {
            vrktest::UiTree t;
            const vrktest::UiWidget *box = find(t, socket,
                                                [](const vrktest::UiTree &tr) { return shellTitled(tr, "[15322]"); });
            if (!box) return 20;
            const int cx = box->centreX(), cy = box->centreY();
            int rc = 0;
            if (!(cx >= ox && cx < ox + ow && cy >= oy && cy < oy + oh)) {
                fprintf(stderr, "box centre %d,%d, owner %d,%d %dx%d\n", cx, cy, ox, oy, ow, oh);
                rc = 21;
            }
            const unsigned long boxId = windowTitled(session, "\\[15322\\]");
            const unsigned long ownerId = windowTitled(session, "Owner window");
            std::string hint;
            session->run({"xprop", "-id", std::to_string(boxId), "WM_TRANSIENT_FOR"}, &hint);
            const size_t at = hint.find("# ");
            const unsigned long transientFor = at == std::string::npos ? 0 : strtoul(hint.c_str() + at + 2, nullptr, 0);
            if (!rc && (!ownerId || transientFor != ownerId)) {
                fprintf(stderr, "box %lu: %s, owner %lu\n", boxId, hint.c_str(), ownerId);
                rc = 22;
            }
            const int clicked = clickButton(socket, "[15322]", "[15641]");
            return rc ? rc : clicked;
        });
    EXPECT_EQ(driven, 0) << "21: not over its window, 22: not transient for it";
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(session->waitForNoWindow("\\[15322\\]", pump()));
}

TEST_F(GuiUtilTest, NothingIsShownForAnEmptyTextOrAnUnknownKind)
{
    EXPECT_EQ(msgAlertBoxString("", MSGBOX_CONTINUE, nullptr), 0);
    EXPECT_EQ(msgAlertBoxString("", MSGBOX_QUESTION, nullptr), 0);
    EXPECT_EQ(msgAlertBoxString("", MSGBOX_WARNING, nullptr), 1);
    EXPECT_EQ(msgAlertBoxString(nullptr, MSGBOX_INFO, nullptr), 1);
    EXPECT_EQ(msgAlertBoxString("text", 7, nullptr), 0);
    EXPECT_EQ(msg_DoWarningBox("", "t"), 0);
    EXPECT_EQ(msg_DoQuestionBox(nullptr, "t"), 0);
    EXPECT_EQ(shellTitled(tree(), "[15322]"), nullptr);
}

TEST_F(GuiUtilTest, MissingMessagesShowTheirNumberAndTheBoxStillAppears)
{
    EXPECT_STREQ(DGuiUtil::ciGetNLSMessage(12345), "??12345??");
    EXPECT_STREQ(DGuiUtil::ciGetNLSMessage(42), "??00042??");
    EXPECT_STREQ(DGuiUtil::ciGetNLSMessage(15641), "[15641]");
    EXPECT_STREQ(dUnxTextGetCB(nullptr, 15642), "[15642]");
    // A box of a message the repository lacks shows its placeholder rather than nothing; a title is given.
    std::string seen;
    int driven = whileModal([&] { msgAlertBoxNLS(12345, MSGBOX_INFO, "Missing"); },
                            [&](const std::string &socket) {
                                vrktest::UiTree t;
                                const vrktest::UiWidget *text = find(t, socket, [](const vrktest::UiTree &tr) {
                                    const vrktest::UiWidget *shell = shellTitled(tr, "Missing");
                                    if (!shell) return static_cast<const vrktest::UiWidget *>(nullptr);
                                    for (const vrktest::UiWidget &w : tr.widgets)
                                        if (w.shell == shell->shell && w.label() == "??12345??") return &w;
                                    return static_cast<const vrktest::UiWidget *>(nullptr);
                                });
                                if (!text) return 4;
                                return clickButton(socket, "Missing", "[15641]");
                            });
    EXPECT_EQ(driven, 0);
}

TEST_F(GuiUtilTest, TheRepositoryStartUpMessagesComeInAFixedErrorBox)
{
    int driven = whileModal([] { msgAlertString("KVL0101E The message repository cannot be opened."); },
                            [&](const std::string &socket) { return clickButton(socket, "error", "OK"); });
    EXPECT_EQ(driven, 0);
    // Any other message of the shown severities: a warning box titled by message 15640.
    driven = whileModal([] { msgAlertString("KVL1038E The option or operand is not valid."); },
                        [&](const std::string &socket) { return clickButton(socket, "[15640]", "[15641]"); });
    EXPECT_EQ(driven, 0);
}

TEST_F(GuiUtilTest, ARepositoryWithoutTheBoxTextsStillShowsTheMessage)
{
    // The warning box looks up its title; a repository that lacks it reports that through the alert hook
    // again, which must not start the same lookup once more.
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    nlstest::writeFile(dir.file("messages.txt"), "@control date 1 time 1 number 1\n15641 R OK\n");
    ASSERT_EQ(nlstest::compile(dir.file("messages.txt"), dir.file("vrcameng.txt")), 0);
    NlsGlobalObject_t *nls = getNlsGlobalObjectHandle();
    nlOutputFunc_t saved = nls->output[NL_SEV_E];
    nls->output[NL_SEV_E] = msgAlertString;
    ASSERT_EQ(nlinit(dir.file("vrcameng.txt").c_str(), 10, dir.file("errors.log").c_str()), 0);
    int driven = whileModal([] { msgAlertString("KVL1038E The option or operand is not valid."); },
                            [&](const std::string &socket) { return clickButton(socket, "??15640??", "OK"); });
    nls->output[NL_SEV_E] = saved;
    ASSERT_EQ(nlinit(wintest::buildFile("nls-numbered/vrcameng.txt").c_str(), 30, dir.file("errors.log").c_str()), 0);
    EXPECT_EQ(driven, 0);
}

TEST_F(GuiUtilTest, TogglesButtonsAndOptionMenus)
{
    MotifDialogShell dialog(app, "Helpers", app, 'C');
    MotifToggleButton toggle(dialog.getForm(), "toggle", "Toggle", 1, nullptr, nullptr, 'L');
    struct Case {
        vrBool_t value;
        vrBool_t read;
    } cases[] = {{bTrue, bTrue}, {static_cast<vrBool_t>(2), bFalse}, {bFalse, bFalse}};
    for (const Case &c : cases) {
        DGuiUtil::ciSetCheckboxValue(&toggle, c.value);
        EXPECT_EQ(DGuiUtil::ciGetCheckboxValue(&toggle), c.read);
        DGuiUtil::ciSetRadioValue(&toggle, c.value);
        EXPECT_EQ(DGuiUtil::ciGetRadioValue(&toggle), c.read);
    }
    MotifPushButton button(dialog.getForm(), "button", "Button", nullptr, nullptr);
    for (int state : {1, 2, 0, 1}) {
        DGuiUtil::ciDisEnableButton(&button, state);
        EXPECT_EQ(XtIsSensitive(button.getWidget()), state == 1) << state;
    }
    DGuiUtil::ciSetNLSWidgetTextFromID(&button, 15643);
    EXPECT_EQ(vrktest::labelText(button.getWidget()), "[15643]");

    // Three texts with the separator after the first: entries 1 and 2, a double line, entry 3.
    LinkedList_t *list = new_LinkedList(nullptr);
    char one[] = "one", two[] = "two", three[] = "three";
    for (char *text : {one, two, three}) list->llInsertAtBottom(list, text);
    MotifOptionMenu menu(dialog.getForm(), "menu", "Choice");
    DGuiUtil::ciFillPopupMenuWithSeparatorFromLinkedList(&menu, list, 3, 1);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(menu.pulldown, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    std::vector<std::string> shown;
    for (Cardinal i = 0; i < count; ++i)
        shown.push_back(XmIsSeparator(children[i]) ? "--" : vrktest::labelText(children[i]));
    EXPECT_EQ(shown, (std::vector<std::string>{"one", "two", "--", "three"}));
    char text[64];
    int value = 0;
    menu.getActualOption(text, &value);
    EXPECT_EQ(value, 3);
    EXPECT_STREQ(text, "three");
    delete_LinkedList(list);

    MotifOptionMenu choices(dialog.getForm(), "choices", "Choice");
    MenuChoicesNLS_t table[] = {{15643, 7}, {15644, 9}};
    DGuiUtil::ciFillPopupMenuFromMenuChoices(&choices, table, 2, 9);
    choices.getActualOption(text, &value);
    EXPECT_EQ(value, 9);
    EXPECT_STREQ(text, "[15644]");
}

// A toggle's text with its mnemonic marker: the marker is not shown, the letter after it is the mnemonic.
TEST_F(GuiUtilTest, MnemonicTextsShowNoMarker)
{
    MotifDialogShell dialog(app, "Mnemonics", app, 'C');
    MotifToggleButton toggle(dialog.getForm(), "toggle", "Toggle", 0, nullptr, nullptr, 'L');
    struct Case {
        const char *text, *shown;
        KeySym mnemonic; // 0: none
    } cases[] = {
        {"&Compress objects", "Compress objects", 'C'},
        {"Compress even when the object &grows", "Compress even when the object grows", 'g'},
        {"Tom && Jerry", "Tom & Jerry", '&'},
        {"Plain", "Plain", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        XtVaSetValues(toggle.getWidget(), XmNmnemonic, static_cast<KeySym>(0), nullptr);
        DGuiUtil::ciSetMnemonicText(&toggle, c.text);
        EXPECT_EQ(vrktest::labelText(toggle.getWidget()), c.shown);
        KeySym mnemonic = 0;
        XtVaGetValues(toggle.getWidget(), XmNmnemonic, &mnemonic, nullptr);
        EXPECT_EQ(mnemonic, c.mnemonic);
    }
}

TEST_F(GuiUtilTest, SelectingAPathStartsInItAndGivesItBackWithoutItsLastSlash)
{
    std::string base = session->dir() + "/tree";
    std::filesystem::create_directories(base + "/docs");
    struct Case {
        std::string start;
        bool accept;
        std::string typed, openedOn, result;
        int rc;
    } cases[] = {
        {base, false, "", base + "/", "", 101},
        {base, true, base + "/docs/", base + "/", base + "/docs", 0},
        {"", true, "/", "/", "", 0},
    };
    for (const Case &c : cases) {
        wintest::ChooserAnswer answer{app, !c.accept, c.typed, "", "", 0};
        answer.arm();
        char path[2400];
        snprintf(path, sizeof path, "%s", c.start.c_str());
        EXPECT_EQ(DGuiUtil::ciSelectPath(path, "Pick a directory"), c.rc) << c.start;
        EXPECT_EQ(std::string(path), c.result) << c.start;
        EXPECT_EQ(answer.directory, c.openedOn) << c.start;
    }
}
