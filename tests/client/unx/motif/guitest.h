// Fixture for toolkit tests driven through real X events: the process's X session (Xvfb with mwm, or with
// another manager or none where a test asks), an application object on it, and helpers that click widgets,
// type and press keys through xdotool while the application keeps dispatching its events. The UI hook listens
// in the session's directory. A failed test leaves a screenshot under the build tree.
#pragma once
#include <gtest/gtest.h>
#include "motiftest.h"
#include "tests/support/uitree.h"
#include "tests/support/xsession.h"
#include "tests/support/xsessionuse.h"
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

class GuiTest : public ::testing::Test, protected XSessionUse {
protected:
    MotifApplication *app = nullptr;

    // The window manager of the test's session: "mwm", "twm" or "" for a bare server.
    virtual std::string windowManager() const { return "mwm"; }

    void SetUp() override
    {
        std::string why = attachSession([this]() -> GuiWorld & { return guiWorld(windowManager()); });
        if (!why.empty()) GTEST_SKIP() << why;
        app = guiWorld(windowManager()).app;
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override { detachSession(); }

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
};

} // namespace vrktest
