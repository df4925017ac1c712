// The trace console under mwm: the trace controller opens the window on the first console output, shows every
// text there and keeps it as lines that one trace call never breaks but at its end; the start/stop button
// suspends and resumes the trace; Save writes the lines where the chooser says, and a failed save is reported
// and keeps them; Alt+F4 hides the window while the trace goes on, and console tracing started again shows it.
#include "wintest.h"
#include "client/comgui/dcgtrace.h"
#include "client/comgui/textstor.h"
#include "client/unx/dtracewin.h"
#include "client/unx/motif/mottext.h"
#include "common/ut/trace.h"
#include <Xm/MwmUtil.h>
#include <Xm/Text.h>

namespace {

class TraceConsoleTest : public wintest::WinTest {
protected:
    static DcgTraceController *controller;
    vrktest::TempDir dir;

    // One controller and window for the whole process, as in the client.
    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!controller) {
            if (!traceObj) { ASSERT_EQ(new_TraceObject(), 0); }
            controller = new DcgTraceController(nullptr);
            ASSERT_EQ(controller->cgTraceCallbackRoutine(trConsoleStart, nullptr), 0);
        }
        ASSERT_NE(controller->window, nullptr);
        ASSERT_TRUE(session->waitForWindow("\\[15905\\]", pump()));
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < controller->lines->getNumberOfLines(); ++i) out.push_back(controller->lines->getLine(i));
        return out;
    }
};
DcgTraceController *TraceConsoleTest::controller = nullptr;

} // namespace

TEST_F(TraceConsoleTest, TheFirstOutputOpensTheWindowOnce)
{
    ASSERT_TRUE(session->waitForWindow("\\[15905\\]", pump()));
    DTraceWindow *window = controller->window;
    EXPECT_EQ(controller->windowOpen, 1);
    EXPECT_EQ(window->controller, controller);
    EXPECT_EQ(controller->cgTraceCallbackRoutine(trConsoleStart, nullptr), 0);
    EXPECT_EQ(controller->window, window);
    EXPECT_EQ(controller->cgTraceCallbackRoutine(trConsoleClose, nullptr), 0);
    EXPECT_EQ(controller->cgListenToInforms(3603, nullptr), 0);
    // The window manager offers to close it and to resize it.
    int functions = 0;
    XtVaGetValues(window->getShell(), XmNmwmFunctions, &functions, nullptr);
    EXPECT_NE(functions & MWM_FUNC_CLOSE, 0);
    EXPECT_NE(functions & MWM_FUNC_RESIZE, 0);
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *shell = shellTitled(t, "[15905]");
    ASSERT_NE(shell, nullptr);
    EXPECT_NE(inShell(t, shell->shell, "savebutton"), nullptr);
    EXPECT_NE(inShell(t, shell->shell, "startstopbutton"), nullptr);
}

TEST_F(TraceConsoleTest, TheWindowManagersCloseHidesTheConsoleWhileTheTraceGoesOn)
{
    DTraceWindow *window = controller->window;
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *shell = shellTitled(t, "[15905]");
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(clickAt(inShell(t, shell->shell, "Tracetext")));
    ASSERT_TRUE(session->key({"alt+F4"}, pump()));
    EXPECT_TRUE(session->waitForNoWindow("\\[15905\\]", pump())) << "Alt+F4 closes the console";
    EXPECT_EQ(controller->window, window);
    EXPECT_EQ(controller->cgMsgString(trConsoleText, "while closed\n"), 0);
    const std::vector<std::string> kept = lines();
    EXPECT_NE(std::find(kept.begin(), kept.end(), "while closed "), kept.end());
    // Console tracing that starts again shows the same window again.
    EXPECT_EQ(controller->cgTraceCallbackRoutine(trConsoleStart, nullptr), 0);
    EXPECT_EQ(controller->window, window);
    EXPECT_TRUE(session->waitForWindow("\\[15905\\]", pump()));
}

TEST_F(TraceConsoleTest, TextsAreShownAndKeptAsLinesBrokenOnlyAtTheirEnd)
{
    controller->lines->deleteAllLines();
    controller->lines->addLine("");
    XmTextSetString(controller->window->traceText->getTextWidget(), const_cast<char *>(""));
    controller->window->traceText->endPosition = 0;
    for (const char *text : {"first ", "second\n", "a\nb", "c\n"})
        EXPECT_EQ(controller->cgTraceCallbackInterface(trConsoleText, text, controller), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"first second ", "a b", "c ", ""}));
    char *shown = XmTextGetString(controller->window->traceText->getTextWidget());
    EXPECT_STREQ(shown, "first second\na\nbc\n");
    XtFree(shown);
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(controller->cgSaveTraceMessages(dir.file("trace.log").c_str()), 0);
    EXPECT_EQ(vrktest::readText(dir.file("trace.log")), "first second \na b\nc \n\n");
    EXPECT_EQ(controller->cgSaveTraceMessages(nullptr), -1);
    EXPECT_EQ(controller->cgSaveTraceMessages(dir.file("no/such/dir/trace.log").c_str()), -1);

    // Before any console output there is nothing to save, and nothing is written.
    DcgTraceController quiet(nullptr);
    EXPECT_EQ(quiet.cgSaveTraceMessages(dir.file("quiet.log").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("quiet.log")));
    EXPECT_EQ(quiet.cgMsgString(trConsoleText, "not shown\n"), 0);
}

TEST_F(TraceConsoleTest, TheStartStopButtonSuspendsAndResumesTheTrace)
{
    vrktest::UiTree t = tree();
    ASSERT_NE(shellTitled(t, "[15905]"), nullptr);
    const std::string shell = shellTitled(t, "[15905]")->shell;
    auto button = [&] {
        t = tree();
        return inShell(t, shell, "startstopbutton");
    };
    ASSERT_EQ(controller->tracingActive, 1);
    ASSERT_TRUE(clickAt(button()));
    EXPECT_EQ(controller->tracingActive, 0);
    EXPECT_EQ(traceObj->tracingOn, 0u);
    ASSERT_NE(button(), nullptr);
    EXPECT_EQ(button()->label(), "[15906]");
    ASSERT_TRUE(clickAt(button()));
    EXPECT_EQ(controller->tracingActive, 1);
    EXPECT_EQ(traceObj->tracingOn, 1u);
    EXPECT_EQ(button()->label(), "[15907]");
}

TEST_F(TraceConsoleTest, SaveOffersTraceLogHereAndReportsAFailure)
{
    ASSERT_TRUE(dir.ok());
    controller->cgMsgString(trConsoleText, "saved line\n");
    char cwd[2048];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);

    wintest::ChooserAnswer cancel{app, true, "", "", "", 0};
    cancel.arm();
    controller->window->HandleSave();
    EXPECT_EQ(cancel.offered, std::string(cwd) + "/trace.log");

    wintest::ChooserAnswer accept{app, false, dir.file("saved.log"), "", "", 0};
    accept.arm();
    controller->window->HandleSave();
    EXPECT_NE(vrktest::readText(dir.file("saved.log")).find("saved line \n"), std::string::npos);

    // A file that cannot be written: the warning of message 5107, and the lines are still there.
    wintest::ChooserAnswer failing{app, false, dir.file("missing/saved.log"), "", "", 0};
    int driven = whileModal(
        [&] {
            failing.arm();
            controller->window->HandleSave();
        },
        [&](const std::string &socket) {
            vrktest::UiTree tr;
            const vrktest::UiWidget *ok = find(tr, socket, [](const vrktest::UiTree &x) {
                const vrktest::UiWidget *box = shellTitled(x, "[15322]");
                if (!box) return static_cast<const vrktest::UiWidget *>(nullptr);
                bool reported = false;
                const vrktest::UiWidget *button = nullptr;
                for (const vrktest::UiWidget &w : x.widgets) {
                    if (w.shell != box->shell) continue;
                    if (w.label().find("[5107]") != std::string::npos) reported = true;
                    if (w.cls == "XmPushButton" && w.label() == "[15641]") button = &w;
                }
                return reported ? button : nullptr;
            });
            return childClick(ok);
        });
    EXPECT_EQ(driven, 0);
    EXPECT_GT(controller->lines->getNumberOfLines(), 1);
}
