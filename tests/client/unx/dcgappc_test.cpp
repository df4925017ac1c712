// The application controller under mwm: the switch back to the user's own node that operations on it ask for,
// the session check before an operation with its warning, the busy flag that drops an opening inform while
// another is handled, and the informs that open the main window and the getting-started help.
#include "wintest.h"
#include "client/comgui/dcgappc.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgrcmap.h"
#include "client/unx/dhubview.h"
#include "common/com/sessobj.h"
#include "common/opt/optobj.h"

namespace {

class AppControllerTest : public wintest::WinTest {
protected:
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    DcgApplicationController *controller = nullptr;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        options = new_optionObject(CLIENT_GUIBACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        sess->sessSetString(sess, SESS_STR_NODENAME, "NODE1");
        sess->sessSetString(sess, SESS_STR_OWNER, "alice");
        gSoup.appState->cgSetCurrentSession(sess);
        gSoup.appState->cgSetFromNodeOwner("NODE1", "alice");
        controller = new DcgApplicationController(app);
    }
    void TearDown() override
    {
        if (controller) {
            if (controller->hubController && controller->hubController->normalView) {
                controller->hubController->normalView->unmanage();
                delete controller->hubController->normalView;
                controller->hubController->normalView = nullptr;
            }
            delete controller;
        }
        if (gSoup.appState) gSoup.appState->cgSetCurrentSession(nullptr);
        if (sess) delete_SessionObject(sess);
        if (options) delete_optionObject(options);
        if (gSoup.help) gSoup.help->cgQuitHelp();
        WinTest::TearDown();
    }
    // The child's answer to a box: the button labelled button, once a label of the box holds text.
    int answerBox(const std::string &socket, const std::string &text, const std::string &button)
    {
        vrktest::UiTree t;
        const vrktest::UiWidget *hit = find(t, socket, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            const vrktest::UiWidget *shell = shellTitled(tr, "[15322]");
            if (!shell) return nullptr;
            bool shown = false;
            const vrktest::UiWidget *b = nullptr;
            for (const vrktest::UiWidget &w : tr.widgets) {
                if (w.shell != shell->shell || !w.visible) continue;
                if (w.label().find(text) != std::string::npos) shown = true;
                if (w.cls == "XmPushButton" && w.label() == button) b = &w;
            }
            return shown ? b : nullptr;
        });
        return childClick(hit);
    }
};

} // namespace

TEST_F(AppControllerTest, OperationsOnTheOwnNodeAskBeforeSwitchingBack)
{
    // The data shown is the own node's: nothing is asked.
    EXPECT_EQ(controller->cgSetUpFromNodeOwner(bFalse), 0);

    // Another node's data: No leaves everything as it was.
    gSoup.appState->cgSetFromNodeOwner("OTHER", "bob");
    int rc = 0;
    int driven = whileModal([&] { rc = controller->cgSetUpFromNodeOwner(bFalse); },
                            [&](const std::string &socket) { return answerBox(socket, "[5146]", "[15644]"); });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, -1);
    char node[80], owner[80];
    gSoup.appState->cgGetFromNodeOwner(node, owner);
    EXPECT_STREQ(node, "OTHER");
    EXPECT_STREQ(owner, "bob");

    // Operations on any node take the shown node into the session without asking.
    EXPECT_EQ(controller->cgSetUpFromNodeOwner(bTrue), 0);
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_ACCESSNODE), "OTHER");
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_ACCESSOWNER), "bob");

    // Yes switches the session and the application state back to the own node and owner.
    driven = whileModal([&] { rc = controller->cgSetUpFromNodeOwner(bFalse); },
                        [&](const std::string &socket) { return answerBox(socket, "[5146]", "[15643]"); });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 0);
    gSoup.appState->cgGetFromNodeOwner(node, owner);
    EXPECT_STREQ(node, "NODE1");
    EXPECT_STREQ(owner, "alice");
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_ACCESSNODE), "NODE1");
}

TEST_F(AppControllerTest, AnOperationNeedsTheSessionAndABusyControllerDropsIt)
{
    // No server can be reached: the check's code is shown with its message and returned.
    int rc = 0;
    std::string expected;
    int driven = whileModal([&] { rc = controller->cgListenToInforms(INFORM_BACKUP, nullptr); },
                            [&](const std::string &socket) { return answerBox(socket, "KVL", "[15641]"); });
    EXPECT_EQ(driven, 0);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(controller->busy, 0);
    // The informs that need no session pass without a check.
    EXPECT_EQ(controller->cgListenToInforms(INFORM_NOTHING, nullptr), 0);
    EXPECT_EQ(controller->cgListenToInforms(INFORM_BACKUP_CLOSED, nullptr), 0);

    // While another inform is handled, an opening inform is dropped: no check, no box.
    controller->busy = 1;
    EXPECT_EQ(controller->cgListenToInforms(INFORM_RESTORE, nullptr), 0);
    EXPECT_EQ(controller->cgListenToInforms(INFORM_START, app), 0);
    EXPECT_EQ(controller->hubController, nullptr);
    EXPECT_EQ(shellTitled(tree(), "[15322]"), nullptr);
    controller->busy = 0;
}

TEST_F(AppControllerTest, StartOpensTheMainWindowAndGettingStartedItsHelp)
{
    EXPECT_EQ(controller->cgListenToInforms(INFORM_START, app), 0);
    ASSERT_NE(controller->hubController, nullptr);
    ASSERT_NE(controller->hubController->normalView, nullptr);
    EXPECT_TRUE(session->waitForWindow("\\[15322\\]", pump()));
    EXPECT_EQ(controller->busy, 0);

    EXPECT_EQ(controller->cgListenToInforms(INFORM_GETTING_STARTED, nullptr), 0);
    auto *help = static_cast<DNoCdeHelp *>(gSoup.help);
    ASSERT_NE(help->helpWindow, nullptr);
    EXPECT_TRUE(session->waitForWindow("ZOMA Online Help", pump()));
    int position = 0;
    ASSERT_NE(DcgHelp::cgFindSection(help->keyList, help->keyCount, "res30011", &position), nullptr);
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *list = t.first("HelpDialogListbox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->get("selected"), std::to_string(position - 1));
    help->CloseHelpWindow();
}
