// The main window's two forms and the hub controller under mwm, driven by real clicks and keys: the informs of
// the task buttons, the menu and the form switches, the window manager's close of each form, the menu's exit,
// and the commands the forms give the application.
#include "wintest.h"
#include "client/comgui/dcgappc.h"
#include "client/comgui/dcginform.h"
#include "client/unx/dhubview.h"
#include <Xm/MwmUtil.h>
#include <utility>
#include <vector>

namespace {

// A controller that keeps every inform it receives.
class Recorder : public DcgBaseController {
public:
    std::vector<std::pair<unsigned short, void *>> got;
    int32_t cgListenToInforms(unsigned short code, void *data) override
    {
        got.emplace_back(code, data);
        return 0;
    }
};

// The application controller's informs, kept instead of handled.
class RecordingAppController : public DcgApplicationController {
public:
    using DcgApplicationController::DcgApplicationController;
    std::vector<std::pair<unsigned short, void *>> got;
    int32_t cgListenToInforms(unsigned short code, void *data) override
    {
        got.emplace_back(code, data);
        return 0;
    }
};

class HubTest : public wintest::WinTest {
protected:
    Recorder parent;
    DcgHubController *hub = nullptr;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app->terminateFlag = 0;
        hub = new DcgHubController(&parent);
    }
    void TearDown() override
    {
        if (hub) {
            for (DBaseWindow *view :
                 {static_cast<DBaseWindow *>(hub->normalView), static_cast<DBaseWindow *>(hub->smallView)})
                if (view) {
                    view->unmanage();
                    delete view;
                }
            delete hub;
        }
        if (app) app->terminateFlag = 0;
        WinTest::TearDown();
    }
    // The visible shell of a form, found by its title.
    const vrktest::UiWidget *form(vrktest::UiTree &t, const char *title)
    {
        return waitFor(t, [&](const vrktest::UiTree &tr) { return shellTitled(tr, title); });
    }
    // The push button inside a task button of the normal form (its widget names the task).
    const vrktest::UiWidget *taskButton(const vrktest::UiTree &t, const std::string &task)
    {
        for (const vrktest::UiWidget *w : t.byPath(task))
            if (w->visible && w->cls == "XmPushButton") return w;
        return nullptr;
    }
    bool altF4On(const vrktest::UiWidget *anyWidgetOfTheWindow)
    {
        if (!clickAt(anyWidgetOfTheWindow)) return false;
        bool ok = session->key({"alt+F4"}, pump());
        settle(300);
        return ok;
    }
};

} // namespace

TEST_F(HubTest, TheNormalFormsButtonsSendTheirInformsThroughTheHub)
{
    hub->cgListenToInforms(INFORM_HUB_NORMAL, app);
    ASSERT_NE(hub->normalView, nullptr);
    EXPECT_EQ(hub->cgGetCurrentHubView(), hub->normalView);
    EXPECT_EQ(hub->normalView->controller, hub);
    vrktest::UiTree t;
    ASSERT_NE(form(t, "[15322]"), nullptr);
    struct Case {
        const char *task;
        unsigned short inform;
    } cases[] = {{"res30001", INFORM_BACKUP},
                 {"res30002", INFORM_ARCHIVE},
                 {"res30003", INFORM_RESTORE},
                 {"res30004", INFORM_RETRIEVE},
                 {"res30005", INFORM_GETTING_STARTED}};
    for (const Case &c : cases) {
        parent.got.clear();
        t = tree();
        ASSERT_TRUE(clickAt(taskButton(t, c.task))) << c.task;
        ASSERT_EQ(parent.got.size(), 1u) << c.task;
        EXPECT_EQ(parent.got[0].first, c.inform);
        EXPECT_EQ(parent.got[0].second, nullptr); // the hub passes informs on without their datum
    }
    // The labels of the task buttons come from the repository.
    const vrktest::UiWidget *label = t.withLabel("[15324]");
    EXPECT_NE(label, nullptr);

    // A menu entry: Actions, then Restore.
    parent.got.clear();
    const vrktest::UiWidget *actions = t.withLabel("[15223]");
    ASSERT_TRUE(clickAt(actions));
    const vrktest::UiWidget *restore = waitFor(t, [](const vrktest::UiTree &tr) {
        for (const vrktest::UiWidget *w : tr.byPath("res1008"))
            if (w->visible) return w;
        return static_cast<const vrktest::UiWidget *>(nullptr);
    });
    ASSERT_TRUE(clickAt(restore));
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].first, INFORM_RESTORE);
    // Codes the hub does not know go to its parent with a null datum.
    parent.got.clear();
    int datum = 1;
    hub->cgListenToInforms(INFORM_CONNECTION_INFO, &datum);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].second, nullptr);
}

TEST_F(HubTest, TheFormsSwitchAndEachKeepsItsWindow)
{
    hub->cgListenToInforms(INFORM_HUB_NORMAL, app);
    DHubNormalView *normal = hub->normalView;
    vrktest::UiTree t;
    ASSERT_NE(form(t, "[15322]"), nullptr);
    ASSERT_TRUE(clickAt(t.withLabel("[15321]"))); // small window
    ASSERT_NE(form(t, "[15316]"), nullptr);
    EXPECT_EQ(hub->cgGetCurrentHubView(), hub->smallView);
    EXPECT_TRUE(session->waitForNoWindow("\\[15322\\]", pump()));
    EXPECT_TRUE(parent.got.empty());
    ASSERT_TRUE(clickAt(t.withLabel("[15311]"))); // large window
    ASSERT_NE(form(t, "[15322]"), nullptr);
    EXPECT_EQ(hub->normalView, normal);
    EXPECT_EQ(hub->cgGetCurrentHubView(), normal);
    // The normal form was hidden through the base window: its place is in the settings store.
    int x = 0;
    EXPECT_EQ(store()->getInt("HubWindow.PositionX", &x), 1);
    // Both forms have a fixed size: the window manager may close and minimize them, nothing else.
    for (DBaseWindow *view : {static_cast<DBaseWindow *>(normal), static_cast<DBaseWindow *>(hub->smallView)}) {
        int functions = 0, decorations = 0;
        XtVaGetValues(view->getShell(), XmNmwmFunctions, &functions, XmNmwmDecorations, &decorations, nullptr);
        EXPECT_EQ(functions & (MWM_FUNC_CLOSE | MWM_FUNC_MINIMIZE | MWM_FUNC_RESIZE | MWM_FUNC_MAXIMIZE),
                  MWM_FUNC_CLOSE | MWM_FUNC_MINIMIZE);
        EXPECT_EQ(decorations & (MWM_DECOR_RESIZEH | MWM_DECOR_MAXIMIZE), 0);
        EXPECT_NE(decorations & MWM_DECOR_MINIMIZE, 0);
    }
}

TEST_F(HubTest, ClosingTheNormalFormShowsTheSmallOneAndEndsTheLoop)
{
    hub->cgListenToInforms(INFORM_HUB_NORMAL, app);
    vrktest::UiTree t;
    ASSERT_NE(form(t, "[15322]"), nullptr);
    ASSERT_TRUE(altF4On(t.withLabel("[15324]")));
    EXPECT_EQ(app->terminateFlag, 1);
    ASSERT_NE(hub->smallView, nullptr);
    EXPECT_NE(form(t, "[15316]"), nullptr);

    // Closing the small form ends the loop at once and switches nothing.
    app->terminateFlag = 0;
    ASSERT_TRUE(altF4On(t.first("res30003")));
    EXPECT_EQ(app->terminateFlag, 1);
    EXPECT_EQ(hub->cgGetCurrentHubView(), hub->smallView);
    EXPECT_TRUE(parent.got.empty());
}

TEST_F(HubTest, TheMenusExitEndsTheLoopWithoutTheSmallForm)
{
    hub->cgListenToInforms(INFORM_HUB_NORMAL, app);
    vrktest::UiTree t;
    ASSERT_NE(form(t, "[15322]"), nullptr);
    ASSERT_TRUE(clickAt(t.withLabel("[15220]")));
    const vrktest::UiWidget *exitEntry = waitFor(t, [](const vrktest::UiTree &tr) {
        for (const vrktest::UiWidget *w : tr.byPath("res1001"))
            if (w->visible) return w;
        return static_cast<const vrktest::UiWidget *>(nullptr);
    });
    ASSERT_TRUE(clickAt(exitEntry));
    EXPECT_EQ(app->terminateFlag, 1);
    EXPECT_EQ(hub->smallView, nullptr);
    EXPECT_TRUE(parent.got.empty());
}

TEST_F(HubTest, TheSmallFormsButtonsAndItsBackupCommand)
{
    hub->cgListenToInforms(INFORM_HUB_SMALL, app);
    ASSERT_NE(hub->smallView, nullptr);
    EXPECT_EQ(hub->normalView, nullptr);
    vrktest::UiTree t;
    ASSERT_NE(form(t, "[15316]"), nullptr);
    struct Case {
        const char *name;
        unsigned short inform;
    } cases[] = {{"res30001", INFORM_BACKUP},
                 {"res30003", INFORM_RESTORE},
                 {"res30002", INFORM_ARCHIVE},
                 {"res30004", INFORM_RETRIEVE}};
    for (const Case &c : cases) {
        parent.got.clear();
        const vrktest::UiWidget *button = nullptr;
        for (const vrktest::UiWidget *w : t.byPath(c.name))
            if (w->visible && w->cls == "XmPushButton") button = w;
        ASSERT_TRUE(clickAt(button)) << c.name;
        ASSERT_EQ(parent.got.size(), 1u) << c.name;
        EXPECT_EQ(parent.got[0].first, c.inform);
    }

    // The backup command goes to the application controller with the application as datum.
    RecordingAppController controller(app);
    DcgApplicationController *saved = app->applicationController;
    app->applicationController = &controller;
    hub->smallView->ciDoCmd_Backup();
    EXPECT_EQ(app->ObeyCommand(4711, nullptr), 1);
    EXPECT_EQ(app->ObeyCommand(CMD_CHANGE_PASSWORD, nullptr), 1);
    app->applicationController = saved;
    ASSERT_EQ(controller.got.size(), 2u);
    EXPECT_EQ(controller.got[0].first, INFORM_BACKUP);
    EXPECT_EQ(controller.got[0].second, app);
    EXPECT_EQ(controller.got[1].first, INFORM_CHANGE_PASSWORD);
}
