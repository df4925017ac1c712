// The part of a window test fixture that ties it to the process's X session and to an Xt application running
// in the test's own process: attaching to the fixture's world (skipped without xdotool or a session), the
// pump that dispatches the application's events, clicks on its widgets, the UI hook's tree, and a screenshot
// of a failed test when the fixture tears down.
#pragma once
#include <gtest/gtest.h>
#include "tests/support/uitree.h"
#include "tests/support/xsession.h"
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <string>
#include <unistd.h>

namespace vrktest {

// Dispatches everything pending of an Xt application (its display and application context): X events, timers
// and inputs (the UI hook among them).
template <class App> inline void pumpApplication(App *app)
{
    // A fixture whose X session could not start skips its test with no application; its clean-up still pumps.
    if (!app) return;
    XFlush(app->display);
    while (XtAppPending(app->applicationContext)) XtAppProcessEvent(app->applicationContext, XtIMAll);
}

class XSessionUse {
protected:
    XSession *session = nullptr;
    std::string hookSocket;

    // Attaches to the world that makeWorld returns (members session, app and hookSocket), made only when
    // xdotool is there -> why the test cannot run here, or "" once attached.
    template <class MakeWorld> std::string attachSession(MakeWorld makeWorld)
    {
        if (access("/usr/bin/xdotool", X_OK) != 0) return "xdotool is not installed (tools/install-deps)";
        auto &w = makeWorld();
        if (!w.session->ok()) return w.session->problem();
        session = w.session.get();
        hookSocket = w.hookSocket;
        auto *app = w.app;
        pump_ = [app] { pumpApplication(app); };
        return "";
    }
    // For the fixture's TearDown: a screenshot of a failed test under the build tree, then the events left.
    void detachSession() const
    {
        if (!session) return;
        if (::testing::Test::HasFailure()) {
            const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
            session->keepScreenshotOfFailure(std::string(info->test_suite_name()) + "." + info->name(), pump());
        }
        if (pump_) pump_();
    }

    XPump pump() const { return pump_; }
    void settle(long ms = 150) const { XSession::settle(pump(), ms); }
    UiTree tree() const { return uiTree(hookSocket, pump()); }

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

private:
    XPump pump_;
};

} // namespace vrktest
