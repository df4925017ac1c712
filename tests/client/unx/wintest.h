// Fixture for the window client's own windows and services in the test's process: the process's X session
// (Xvfb with mwm), one DVrkApplication on it with HOME, the settings file and the help files in the session's
// directory, the numbered message repository (every text reads "[number inserts]"), and the process-wide block
// filled as start-up fills it. A modal call runs in the test while a child process drives it as a user would:
// it finds widgets through the UI hook (served by the modal loop) and clicks and types with xdotool.
#pragma once
#include <gtest/gtest.h>
#include "tests/client/unx/motif/guitest.h"
#include "tests/client/unx/modalguard.h"
#include "tests/support/extcmd.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/dcursor.h"
#include "client/unx/dlistbox.h"
#include "client/unx/dunxhelp.h"
#include "common/nls/nlmsg.h"
#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/Xutil.h>
#include <Xm/FileSB.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>

namespace wintest {

// The built files the tests use: the numbered repository and the help files.
inline std::string buildFile(const std::string &name)
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/" + name;
}

struct World {
    std::unique_ptr<vrktest::XSession> session;
    DVrkApplication *app = nullptr;
    std::string hookSocket, home, clientDir;
    std::vector<std::string> args = {"vrk", "-xrm", "*fontList: fixed"};
    std::vector<char *> argv;
    int argc = 0;
};

inline World &world()
{
    static World w;
    if (w.session) return w;
    w.session = std::make_unique<vrktest::XSession>();
    if (!w.session->ok()) return w;
    w.session->exportEnvironment();
    w.home = w.session->dir() + "/home";
    w.clientDir = w.session->dir() + "/client";
    std::filesystem::create_directories(w.home);
    std::filesystem::create_directories(w.clientDir + "/en_US");
    for (const char *f : {"vrkhelp.key", "vrkhelp.text"})
        std::filesystem::copy_file(buildFile(std::string("en_US/") + f), w.clientDir + "/en_US/" + f);
    setenv("HOME", w.home.c_str(), 1);
    setenv("VRK_DIR", w.clientDir.c_str(), 1);
    setenv("LANG", "C", 1);
    setenv("LC_ALL", "C", 1);
    if (!getNlsGlobalObjectHandle()->nlsPrivDataP) newNlsGlobalObject(nullptr);
    nlinit(buildFile("nls-numbered/vrcameng.txt").c_str(), 30, (w.session->dir() + "/errors.log").c_str());
    w.hookSocket = vrktest::uiHookSocketIn(w.session->dir());
    setenv("VRK_UITEST", w.hookSocket.c_str(), 1);
    for (std::string &a : w.args) w.argv.push_back(a.data());
    w.argv.push_back(nullptr);
    w.argc = static_cast<int>(w.args.size());
    w.app = new DVrkApplication(&w.argc, w.argv.data());
    unsetenv("VRK_UITEST");
    gSoup.application = w.app;
    gSoup.appState = new DcgAppState();
    gSoup.cursor = new DCursor();
    gSoup.help = new DNoCdeHelp("%s/vrkhelp", "");
    return w;
}

// The managed file chooser below w (a modal file selection of the application), or null.
inline Widget managedChooser(Widget w)
{
    if (XmIsFileSelectionBox(w) && XtIsManaged(w)) return w;
    if (XtIsComposite(w)) {
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(w, XtNchildren, &children, XtNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i)
            if (Widget f = managedChooser(children[i])) return f;
    }
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; ++i)
            if (Widget f = managedChooser(w->core.popup_list[i])) return f;
    return nullptr;
}

// Answers the file chooser of a modal run from a timer of the application: notes the directory it opened on and
// the path it offered, then types a path and presses OK, or presses Cancel. Arm it just before the call.
struct ChooserAnswer {
    MotifApplication *app;
    bool cancel;
    std::string typed;
    std::string directory, offered;
    int polls = 0;

    void arm() { XtAppAddTimeOut(app->applicationContext, 20, poll, this); }
    static void poll(XtPointer data, XtIntervalId *)
    {
        auto *a = static_cast<ChooserAnswer *>(data);
        Widget fsb = managedChooser(a->app->toplevelWidget);
        if (!fsb) {
            if (++a->polls < 500) a->arm();
            return;
        }
        XmString dir = nullptr;
        XtVaGetValues(fsb, XmNdirectory, &dir, nullptr);
        char *text = static_cast<char *>(
            XmStringUnparse(dir, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        a->directory = text ? text : "";
        XtFree(text);
        XmStringFree(dir);
        char *offered = XmTextGetString(XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT));
        a->offered = offered ? offered : "";
        XtFree(offered);
        XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
        if (a->cancel) {
            XtCallCallbacks(XmFileSelectionBoxGetChild(fsb, XmDIALOG_CANCEL_BUTTON), XmNactivateCallback, &cbs);
        } else {
            XmTextSetString(XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT), const_cast<char *>(a->typed.c_str()));
            XtCallCallbacks(XmFileSelectionBoxGetChild(fsb, XmDIALOG_OK_BUTTON), XmNactivateCallback, &cbs);
        }
        vrktest::wakeEventLoop(a->app);
    }
};

// The steps of a user that answers a modal call: a child process finds the widgets of the process's windows
// through the UI hook and clicks them with xdotool while the test's process waits in the modal loop.
class UserSteps : protected vrktest::XSessionUse {
protected:
    // The first visible shell whose title is the text, or null.
    static const vrktest::UiWidget *shellTitled(const vrktest::UiTree &t, const std::string &title)
    {
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.visible && w.has("title") && w.get("title") == title) return &w;
        return nullptr;
    }
    // Runs a call that waits in a modal loop while steps, in a child process, answer it as the user would.
    // The child sees the hook socket and the session; it returns 0 when it did what it had to. -> its status.
    // A child that ends while the call still waits fails the test and has the dialog closed (ModalGuard).
    int whileModal(const std::function<void()> &modal, const std::function<int(const std::string &socket)> &steps)
    {
        fflush(stdout);
        fflush(stderr);
        ModalGuard guard(gSoup.application);
        pid_t child = fork();
        if (child == 0) {
            guard.inChild();
            _exit(steps(hookSocket));
        }
        guard.watch(child);
        modal();
        return guard.finish();
    }

    // Helpers for the child of whileModal: the widget, polled for at most 10 s in all, and a click on it.
    static const vrktest::UiWidget *find(vrktest::UiTree &t, const std::string &socket,
                                         const std::function<const vrktest::UiWidget *(const vrktest::UiTree &)> &match)
    {
        const long end = vrktest::monotonicMs() + 10000;
        do {
            const long left = end - vrktest::monotonicMs();
            t = vrktest::uiTree(socket, nullptr, left < 3000 ? (left > 100 ? left : 100) : 3000);
            if (const vrktest::UiWidget *w = match(t)) return w;
            usleep(50000);
        } while (vrktest::monotonicMs() < end);
        return nullptr;
    }
    int childClick(const vrktest::UiWidget *w) const
    {
        if (!w) return 2;
        return session->click(w->centreX(), w->centreY()) ? 0 : 3;
    }
    // The shell with this title once it shows a visible widget with the label, polled for.
    const vrktest::UiWidget *shellShowing(vrktest::UiTree &t, const std::string &socket, const std::string &title,
                                          const std::string &label)
    {
        return find(t, socket, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            const vrktest::UiWidget *shell = shellTitled(tr, title);
            if (!shell) return nullptr;
            for (const vrktest::UiWidget &w : tr.widgets)
                if (w.shell == shell->shell && w.visible && w.label() == label) return shell;
            return nullptr;
        });
    }
    // The first visible widget of the shell with the label (and of the class, when one is given).
    static const vrktest::UiWidget *labelledIn(const vrktest::UiTree &t, const vrktest::UiWidget *shell,
                                               const std::string &label, const std::string &cls = "")
    {
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.shell == shell->shell && w.visible && w.label() == label && (cls.empty() || w.cls == cls)) return &w;
        return nullptr;
    }
    // Clicks the widgets with these labels in the shell with the title, in order, each once it shows -> 0, or
    // the step that failed.
    int clickLabels(const std::string &socket, const std::string &title, const std::vector<std::string> &labels)
    {
        for (const std::string &label : labels) {
            vrktest::UiTree t;
            const vrktest::UiWidget *w = findSettled(t, socket, [&](const vrktest::UiTree &tr) {
                const vrktest::UiWidget *shell = shellTitled(tr, title);
                return shell ? labelledIn(tr, shell, label) : nullptr;
            });
            if (!w) return 10;
            if (int rc = childClick(w)) return rc;
            usleep(250000);
        }
        return 0;
    }
    // As find(), then polled until the widget is sensitive and stands where it stood a moment before: a dialog
    // that has just popped up may still be placed by the window manager, and a click at its first position
    // would miss. Three seconds at most; then the widget as last seen.
    static const vrktest::UiWidget *
    findSettled(vrktest::UiTree &t, const std::string &socket,
                const std::function<const vrktest::UiWidget *(const vrktest::UiTree &)> &match)
    {
        const vrktest::UiWidget *w = find(t, socket, match);
        int lastX = -1, lastY = -1;
        for (int tries = 0; w && tries < 30; ++tries) {
            if (w->sensitive && w->centreX() == lastX && w->centreY() == lastY) return w;
            lastX = w->centreX();
            lastY = w->centreY();
            usleep(100000);
            vrktest::UiTree again = vrktest::uiTree(socket);
            if (!match(again)) continue;
            t = std::move(again);
            w = match(t);
        }
        return w;
    }
};

class WinTest : public ::testing::Test, protected UserSteps {
protected:
    DVrkApplication *app = nullptr;

    void SetUp() override
    {
        std::string why = attachSession(world);
        if (!why.empty()) GTEST_SKIP() << why;
        app = world().app;
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override { detachSession(); }

    DcgBaseDataServer *store() const { return static_cast<DcgBaseDataServer *>(app->getBaseDataServer()); }

    // The first visible widget of the shell with that name path tail.
    static const vrktest::UiWidget *inShell(const vrktest::UiTree &t, const std::string &shell, const std::string &tail)
    {
        for (const vrktest::UiWidget *w : t.byPath(tail))
            if (w->shell == shell && w->visible) return w;
        return nullptr;
    }
    // Waits until the tree holds a visible widget that the test accepts.
    const vrktest::UiWidget *waitFor(vrktest::UiTree &t,
                                     const std::function<const vrktest::UiWidget *(const vrktest::UiTree &)> &find,
                                     long ms = 10000) const
    {
        long end = vrktest::monotonicMs() + ms;
        do {
            t = tree();
            if (const vrktest::UiWidget *w = find(t)) return w;
            settle(50);
        } while (vrktest::monotonicMs() < end);
        return nullptr;
    }
    bool clickAt(const vrktest::UiWidget *w) const
    {
        bool ok = w && session->click(w->centreX(), w->centreY(), 1, pump());
        settle();
        return ok;
    }
    // What the screen shows of each managed button of a tool bar, in the order they stand: its pixels as the X
    // server holds them, with the button's size in front.
    std::vector<std::vector<unsigned long>> toolBarShots(const DToolBar *bar) const
    {
        settle(200);
        std::vector<std::vector<unsigned long>> shots;
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(bar->rowForm->getWidget(), XtNchildren, &children, XtNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i) {
            // The row holds the buttons and the spaces between them.
            if (!XmIsPushButton(children[i]) || !XtIsManaged(children[i]) || !XtIsRealized(children[i])) continue;
            Dimension width = 0, height = 0;
            XtVaGetValues(children[i], XtNwidth, &width, XtNheight, &height, nullptr);
            XImage *image = XGetImage(app->display, XtWindow(children[i]), 0, 0, width, height, AllPlanes, ZPixmap);
            if (!image) continue;
            std::vector<unsigned long> shot = {width, height};
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) shot.push_back(XGetPixel(image, x, y));
            XDestroyImage(image);
            shots.push_back(std::move(shot));
        }
        return shots;
    }
    // Expects the tool bar to have that many buttons, every two of them looking different to a user: of the
    // same size, they differ in at least a sixteenth of their pixels.
    void expectToolBarButtonsDiffer(const DToolBar *bar, size_t buttons) const
    {
        std::vector<std::vector<unsigned long>> shots = toolBarShots(bar);
        ASSERT_EQ(shots.size(), buttons);
        for (size_t i = 0; i < shots.size(); ++i)
            for (size_t j = i + 1; j < shots.size(); ++j) {
                const std::vector<unsigned long> &a = shots[i], &b = shots[j];
                if (a.size() != b.size() || a[0] != b[0]) continue; // buttons of other sizes differ anyway
                size_t differing = 0;
                for (size_t k = 2; k < a.size(); ++k) differing += a[k] != b[k];
                EXPECT_GE(differing * 16, a.size() - 2) << "tool bar buttons " << i << " and " << j << " look alike";
            }
    }
};

} // namespace wintest
