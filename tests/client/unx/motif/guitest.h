// Fixture for toolkit tests driven through real X events: the process's X session (Xvfb with mwm, or with
// another manager or none where a test asks), an application object on it, and helpers that click widgets,
// type and press keys through xdotool while the application keeps dispatching its events. The UI hook listens
// in the session's directory. A failed test leaves a screenshot under the build tree.
#pragma once
#include <gtest/gtest.h>
#include "motiftest.h"
#include "tests/support/uitree.h"
#include "tests/support/xsession.h"
#include <X11/Intrinsic.h>
#include <map>
#include <memory>
#include <string>

namespace vrktest {

// One session and one application per window manager, kept for the life of the process.
struct GuiWorld {
    std::unique_ptr<XSession> session;
    MotifApplication *app = nullptr;
    std::string hookSocket;
    // The application goes before its server.
    ~GuiWorld() { delete app; }
};

inline GuiWorld &guiWorld(const std::string &manager)
{
    static std::map<std::string, GuiWorld> worlds;
    GuiWorld &w = worlds[manager];
    if (!w.session) {
        XSessionOptions options;
        options.windowManager = manager;
        w.session = std::make_unique<XSession>(options);
        if (w.session->ok()) {
            w.session->exportEnvironment();
            w.hookSocket = uiHookSocketIn(w.session->dir());
            setenv("VRK_UITEST", w.hookSocket.c_str(), 1);
            w.app = startApplication({"vrktest", "-xrm", "*fontList: fixed"});
            unsetenv("VRK_UITEST");
        }
    }
    return w;
}

// Dispatches everything pending: X events, timers and inputs (the UI hook among them).
inline void pumpApplication(MotifApplication *app)
{
    // A fixture whose X session could not start skips its test with no application; its clean-up still pumps.
    if (!app) return;
    XFlush(app->display);
    while (XtAppPending(app->applicationContext)) XtAppProcessEvent(app->applicationContext, XtIMAll);
}

// Sends this process an X event, so that a loop waiting in XtAppNextEvent looks at its flag again after a
// timer or an input callback has set it (the event goes to a window nobody selects on: it reaches its creator).
inline void wakeEventLoop(MotifApplication *app)
{
    static Window target = 0;
    if (!target) target = XCreateSimpleWindow(app->display, app->rootWindow, 0, 0, 1, 1, 0, 0, 0);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.format = 32;
    e.xclient.message_type = XInternAtom(app->display, "VRK_TEST_WAKE", False);
    XSendEvent(app->display, target, False, NoEventMask, &e);
    XFlush(app->display);
}

class GuiTest : public ::testing::Test {
protected:
    XSession *session = nullptr;
    MotifApplication *app = nullptr;
    std::string hookSocket;

    // The window manager of the test's session: "mwm", "twm" or "" for a bare server.
    virtual std::string windowManager() const { return "mwm"; }

    void SetUp() override
    {
        if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (tools/install-deps)";
        GuiWorld &w = guiWorld(windowManager());
        if (!w.session->ok()) GTEST_SKIP() << w.session->problem();
        ASSERT_NE(w.app, nullptr);
        session = w.session.get();
        app = w.app;
        hookSocket = w.hookSocket;
    }
    void TearDown() override
    {
        if (!session) return;
        if (HasFailure()) {
            const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
            session->keepScreenshotOfFailure(std::string(info->test_suite_name()) + "." + info->name(), pump());
        }
        pumpApplication(app);
    }

    XPump pump() const
    {
        MotifApplication *a = app;
        return [a] { pumpApplication(a); };
    }
    void settle(long ms = 150) const { XSession::settle(pump(), ms); }

    // The widget's place on the root window and its size.
    static void rootBox(Widget w, int *x, int *y, int *width, int *height)
    {
        Position rx = 0, ry = 0;
        Dimension wd = 0, ht = 0;
        XtTranslateCoords(w, 0, 0, &rx, &ry);
        XtVaGetValues(w, XtNwidth, &wd, XtNheight, &ht, nullptr);
        *x = rx;
        *y = ry;
        *width = wd;
        *height = ht;
    }
    // A click with the pointer in the middle of the widget, then time for the events to arrive.
    bool clickWidget(Widget w, int button = 1) const
    {
        int x, y, width, height;
        rootBox(w, &x, &y, &width, &height);
        bool ok = session->click(x + width / 2, y + height / 2, button, pump());
        settle();
        return ok;
    }
    bool type(const std::string &text) const
    {
        bool ok = session->type(text, pump());
        settle();
        return ok;
    }
    bool key(const std::vector<std::string> &keys) const
    {
        bool ok = session->key(keys, pump());
        settle();
        return ok;
    }
    // A key pressed while a modifier is held, the modifier going down and up in steps of its own: Motif's
    // menu-bar mnemonics miss the quick chord that "key alt+f" sends.
    bool chord(const std::string &modifier, const std::string &keyName) const
    {
        bool ok = session->xdotool({"keydown", modifier}, nullptr, pump()) == 0;
        settle(50);
        ok = session->xdotool({"key", keyName}, nullptr, pump()) == 0 && ok;
        settle(50);
        ok = session->xdotool({"keyup", modifier}, nullptr, pump()) == 0 && ok;
        settle();
        return ok;
    }
    // Waits until the widget's window is viewable (the manager has mapped it).
    bool waitViewable(Widget w, long timeoutMs = 10000) const
    {
        long end = monotonicMs() + timeoutMs;
        while (monotonicMs() < end) {
            pumpApplication(app);
            if (XtIsRealized(w)) {
                XWindowAttributes a;
                if (XGetWindowAttributes(app->display, XtWindow(w), &a) && a.map_state == IsViewable) {
                    settle(100);
                    return true;
                }
            }
            usleep(5000);
        }
        return false;
    }
    UiTree tree() const { return uiTree(hookSocket, pump()); }
};

} // namespace vrktest
