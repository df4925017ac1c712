// The GUI test harness and the UI hook: the session's server is reachable only with its cookie and runs mwm;
// the hook's tree describes what the widgets show and where they are (a real click at the place it gives
// reaches the button), masks password fields, is answered inside a modal loop, and listens only in a private
// directory.
#include "guitest.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/uihook.h"
#include "tests/support/extcmd.h"
#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <poll.h>
#include <sys/stat.h>

namespace {

using vrktest::UiTree;
using vrktest::UiWidget;

// Most tests here use the GuiTest fixture, which gives them the session's X server, the
// application and the hook's socket path. Widgets are built in the test's own process, which also
// has to answer the hook's requests, so calls that wait on something outside are handed pump() to
// keep events running meanwhile. Two tests instead fork a child that asks, and the parent serves
// the request from a modal loop or from bare steps. Replies are parsed into a UiTree and searched
// by widget path. The path test needs no display, and the XSession tests start servers of their
// own.
class UiHookTest : public vrktest::GuiTest {};

int pressed = 0;
void countPress(Widget, XtPointer, XtPointer) { ++pressed; }

TEST_F(UiHookTest, SessionServerNeedsItsCookieAndRunsMwm)
{
    // A match at position 0 means the name has no host part, so skipping one character below
    // leaves the number.
    EXPECT_EQ(session->display().rfind(":", 0), 0u);
    int number = atoi(session->display().c_str() + 1);
    EXPECT_GE(number, 90);
    EXPECT_LE(number, 199);
    const char *kept = getenv("XAUTHORITY");
    std::string authority = kept ? kept : "";
    // Xlib looks up XAUTHORITY when it connects, and /dev/null holds no cookie. The variable is
    // put back before any check, so later connections find the real file again.
    setenv("XAUTHORITY", "/dev/null", 1);
    Display *stranger = XOpenDisplay(session->display().c_str());
    setenv("XAUTHORITY", authority.c_str(), 1);
    EXPECT_EQ(stranger, nullptr) << "the server let in a client without the cookie";
    if (stranger) XCloseDisplay(stranger);
    // True asks only for an atom that already exists; with False this call would create the name
    // itself and the check could not fail.
    Atom info = XInternAtom(app->display, "_MOTIF_WM_INFO", True);
    EXPECT_NE(info, static_cast<Atom>(None));
}

TEST_F(UiHookTest, TreeDescribesWidgetsWhereAClickFindsThem)
{
    Widget shell = XtVaCreatePopupShell("hookShell", topLevelShellWidgetClass, app->toplevelWidget, XtNtitle,
                                        "Hook window", nullptr);
    Widget column = XtVaCreateManagedWidget("column", xmRowColumnWidgetClass, shell, nullptr);
    // The label widgets copy their XmString when created, so each string is freed right after and
    // the variable is used again.
    XmString text = XmStringCreateLocalized(const_cast<char *>("Press me"));
    Widget button = XtVaCreateManagedWidget("press", xmPushButtonWidgetClass, column, XmNlabelString, text, nullptr);
    XmStringFree(text);
    XtAddCallback(button, XmNactivateCallback, countPress, nullptr);
    text = XmStringCreateLocalized(const_cast<char *>("greyed out"));
    Widget label = XtVaCreateManagedWidget("note", xmLabelWidgetClass, column, XmNlabelString, text, nullptr);
    XmStringFree(text);
    XtSetSensitive(label, False);
    XtVaCreateManagedWidget("check", xmToggleButtonWidgetClass, column, XmNset, True, nullptr);
    // The tab and the backslash must come back unchanged through the hook's reply and its parsing.
    XtVaCreateManagedWidget("name", xmTextFieldWidgetClass, column, XmNvalue, "hel\tlo\\", nullptr);
    Widget secret = XtVaCreateManagedWidget("word", xmTextFieldWidgetClass, column, XmNvalue, "s3cret", nullptr);
    MotifUiHookMarkSecret(secret);
    // Motif puts a scrolled window between column and the list, so the list is looked up below as
    // plain "rows" and not as "column/rows". It is created unmanaged and needs XtManageChild.
    Widget list = XmCreateScrolledList(column, const_cast<char *>("rows"), nullptr, 0);
    for (const char *row : {"first", "second"}) {
        XmString item = XmStringCreateLocalized(const_cast<char *>(row));
        // Position 0 appends, which keeps the rows in the order of the loop.
        XmListAddItem(list, item, 0);
        XmStringFree(item);
    }
    // Motif counts list positions from 1 and the hook counts rows from 0: position 2 is "second",
    // reported as selected "1". False keeps the list from calling selection callbacks.
    XmListSelectPos(list, 2, False);
    XtManageChild(list);
    XtPopup(shell, XtGrabNone);
    ASSERT_TRUE(waitViewable(shell));

    UiTree t = tree();
    ASSERT_TRUE(t.complete);
    const UiWidget *b = t.first("hookShell/column/press");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->shell, "hookShell");
    EXPECT_EQ(b->cls, "XmPushButton");
    EXPECT_EQ(b->label(), "Press me");
    EXPECT_TRUE(b->visible);
    EXPECT_TRUE(b->sensitive);
    const UiWidget *s = t.first("hookShell");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get("title"), "Hook window");
    // A path may leave out its leading widgets: "column/note" finds the label inside hookShell.
    const UiWidget *l = t.first("column/note");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->label(), "greyed out");
    EXPECT_FALSE(l->sensitive);
    EXPECT_EQ(t.first("column/check")->value(), "1");
    EXPECT_EQ(t.first("column/name")->value(), "hel\tlo\\");
    // One star for each of the six characters of the marked field.
    EXPECT_EQ(t.first("column/word")->value(), "******");
    const UiWidget *rows = t.first("rows");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->rows, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(rows->get("selected"), "1");

    pressed = 0;
    // b points into t, so t must stay alive and unchanged until the click has used its
    // coordinates.
    ASSERT_TRUE(session->click(b->centreX(), b->centreY(), 1, pump()));
    settle();
    EXPECT_EQ(pressed, 1);
    // The hook only reads: asking again changes nothing and presses nothing.
    EXPECT_EQ(tree().first("column/name")->value(), "hel\tlo\\");
    EXPECT_EQ(pressed, 1);
    XtDestroyWidget(shell);
}

// Shared between the test and its two Xt callbacks, which receive its address as client data. The
// modal loop watches done, and a nonzero value ends it.
struct ModalWait {
    MotifApplication *app;
    int fd;
    std::string answer;
    int done = 0;
};

// Xt calls this whenever the pipe is readable, and each call takes at most 4096 bytes. A reply of
// 10000 bytes thus needs at least three calls, and one more sees the end.
void childAnswered(XtPointer data, int *fd, XtInputId *id)
{
    auto *wait = static_cast<ModalWait *>(data);
    char buf[4096];
    ssize_t n = read(*fd, buf, sizeof buf);
    if (n > 0) {
        wait->answer.append(buf, static_cast<size_t>(n));
        return;
    }
    // A pipe at its end stays readable, so without this Xt would call again and again.
    XtRemoveInput(*id);
    // Set before the wake-up, so that the woken loop finds it.
    wait->done = 1;
    vrktest::wakeEventLoop(wait->app);
}

// Ends the wait when the child does not finish in time; the test then fails on an incomplete tree
// instead of hanging.
void giveUp(XtPointer data, XtIntervalId *)
{
    auto *wait = static_cast<ModalWait *>(data);
    wait->done = 1;
    vrktest::wakeEventLoop(wait->app);
}

TEST_F(UiHookTest, AnsweredFromAModalLoop)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string socket = hookSocket;
    // The request blocks until this process answers it, so it has to come from another process.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        std::string answer = vrktest::uiHookRequest(socket, "tree");
        ssize_t ignored = write(fds[1], answer.data(), answer.size());
        (void)ignored;
        // Leaves without exit handlers or stdio flushing, which would act on state inherited from
        // the test process.
        _exit(0);
    }
    // While the parent holds a write end, read never reports the end of the pipe, and only the
    // time limit would stop the loop.
    close(fds[1]);
    ModalWait wait{app, fds[0], "", 0};
    XtAppAddInput(app->applicationContext, fds[0], reinterpret_cast<XtPointer>(XtInputReadMask), childAnswered, &wait);
    XtIntervalId limit = XtAppAddTimeOut(app->applicationContext, 15000, giveUp, &wait);
    app->ProcessEventAndWaitFor(&wait.done);
    // Otherwise the timer could fire later and write to wait, a local of this test.
    XtRemoveTimeOut(limit);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    UiTree t = UiTree::parse(wait.answer);
    EXPECT_TRUE(t.complete);
    EXPECT_NE(t.first("vrktest"), nullptr);
}

// While the program works (a backup waiting on the server, with a progress update now and then) no X event
// need be queued: the hook still answers, from the update and from the yield hook of the waits.
TEST_F(UiHookTest, AnsweredWhileTheProgramWorks)
{
    // The lambdas capture nothing and so convert to plain function pointers. Each entry is one way
    // of serving the hook, tried on its own with a new child.
    struct Loop {
        const char *what;
        void (*step)(MotifApplication *);
    } loops[] = {
        {"progress updates", [](MotifApplication *a) { a->ProcessAllEventsAndReturn(); }},
        {"the yield hook", [](MotifApplication *) { MotifUiHookServe(); }},
    };
    for (const Loop &loop : loops) {
        SCOPED_TRACE(loop.what);
        // Handles what is already queued, so that the answer does not depend on leftover events.
        pump()();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::string socket = hookSocket;
        // Empties the buffers before the fork, so the child gets no copy of pending output.
        fflush(stdout);
        fflush(stderr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            std::string answer = vrktest::uiHookRequest(socket, "tree", nullptr, 5000);
            ssize_t ignored = write(fds[1], answer.data(), answer.size());
            (void)ignored;
            _exit(0);
        }
        close(fds[1]);
        // The work: no event is read from the display, only the loop's own step now and then.
        std::string answer;
        const long end = vrktest::monotonicMs() + 8000;
        for (bool closed = false; !closed && vrktest::monotonicMs() < end;) {
            loop.step(app);
            pollfd p{fds[0], POLLIN, 0};
            // Waits at most 20 ms for data, so the step keeps running, up to about 400 times in
            // the 8 seconds if nothing arrives.
            if (poll(&p, 1, 20) > 0) {
                char buf[8192];
                ssize_t n = read(fds[0], buf, sizeof buf);
                if (n > 0) answer.append(buf, static_cast<size_t>(n));
                else closed = true;
            }
        }
        close(fds[0]);
        waitpid(child, nullptr, 0);
        UiTree t = UiTree::parse(answer);
        EXPECT_TRUE(t.complete);
        EXPECT_NE(t.first("vrktest"), nullptr);
    }
}

TEST_F(UiHookTest, UnknownRequestIsRefused)
{
    EXPECT_EQ(vrktest::uiHookRequest(hookSocket, "click 10 10", pump()), "error unknown request\n");
}

TEST(UiHookPath, OnlyAPrivateDirectoryOfTheUserIsAccepted)
{
    vrktest::TempDir top;
    ASSERT_TRUE(top.ok());
    std::string base = top.file("");
    // Only exactly 0700 passes: the tighter 0500 and the sticky 01700 are refused as well.
    struct Case {
        const char *dir;
        mode_t mode;
        bool accepted;
    } cases[] = {
        {"private", 0700, true},  {"group", 0750, false},    {"open", 0777, false},
        {"sticky", 01700, false}, {"readonly", 0500, false},
    };
    for (const Case &c : cases) {
        std::string dir = base + c.dir;
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        // The umask can remove bits from the mode given to mkdir; chmod sets exactly the bits of
        // the case.
        ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
        // The socket itself does not exist; the verdict is about its directory.
        EXPECT_EQ(MotifUiHookPrivatePath((dir + "/socket").c_str()), c.accepted ? 1 : 0) << c.dir;
    }
    // A link to a private directory is not the directory itself.
    ASSERT_EQ(symlink((base + "private").c_str(), (base + "link").c_str()), 0);
    EXPECT_EQ(MotifUiHookPrivatePath((base + "link/socket").c_str()), 0);
    // Another user's directory, even when private to that user (the tests may run as root, who can make one).
    if (geteuid() == 0) {
        std::string other = base + "other";
        ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
        ASSERT_EQ(chown(other.c_str(), 65534, 65534), 0);
        EXPECT_EQ(MotifUiHookPrivatePath((other + "/socket").c_str()), 0);
    }
    EXPECT_EQ(MotifUiHookPrivatePath(nullptr), 0);
    EXPECT_EQ(MotifUiHookPrivatePath(""), 0);
    // The directory is the accepted one, so the length decides: a name of 120 characters cannot
    // fit the 108 bytes Linux gives a socket path.
    EXPECT_EQ(MotifUiHookPrivatePath((base + "private/" + std::string(120, 'x')).c_str()), 0);
    EXPECT_EQ(MotifUiHookPrivatePath((base + "missing/socket").c_str()), 0);
}

} // namespace

namespace {
TEST(XSessionScreens, ExtraDepthsPixelProbesAndScreenshots)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps)";
    vrktest::XSessionOptions options;
    options.windowManager = "";
    // Screens are numbered from 0 in this order, so screen 1 has depth 16 and screen 2 depth 8.
    options.screens = {"320x240x24", "320x240x16", "320x240x8"};
    vrktest::XSession s(options);
    ASSERT_TRUE(s.ok()) << s.problem();
    Display *d = s.openDisplay();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(ScreenCount(d), 3);
    EXPECT_EQ(DefaultDepth(d, 1), 16);
    EXPECT_EQ(DefaultDepth(d, 2), 8);
    XColor red{};
    red.red = 0xffff;
    red.flags = DoRed | DoGreen | DoBlue;
    ASSERT_TRUE(XAllocColor(d, DefaultColormap(d, 0), &red));
    // Covers 10 to 59 on both axes: the probe at (30, 30) falls inside, the one at (200, 200) on
    // the root.
    Window w = XCreateSimpleWindow(d, RootWindow(d, 0), 10, 10, 50, 50, 0, 0, red.pixel);
    XMapWindow(d, w);
    XSync(d, False);
    long pixel = -1;
    // Drawing may lag behind the map request, so the probe is repeated up to 100 times with 10 ms
    // pauses. The starting -1 is no colour.
    for (int i = 0; i < 100 && pixel != 0xff0000; ++i) {
        pixel = s.pixel(30, 30);
        usleep(10000);
    }
    EXPECT_EQ(pixel, 0xff0000);
    EXPECT_EQ(s.pixel(200, 200), 0x000000); // the bare root of Xvfb is black
    std::string shot = s.dir() + "/shot.png";
    ASSERT_TRUE(s.screenshot(shot));
    struct stat st;
    ASSERT_EQ(stat(shot.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    XCloseDisplay(d);
}
} // namespace

namespace {
TEST(XSessionManagers, TwmTakesTheScreenAndEverythingEndsWithTheSession)
{
    if (access("/usr/bin/twm", X_OK) != 0) GTEST_SKIP() << "twm is not installed (tools/install-deps)";
    // Kept outside the inner block, because the session ends with that block and its leftovers are
    // looked for afterwards.
    std::string dir, display;
    {
        vrktest::XSessionOptions options;
        options.windowManager = "twm";
        vrktest::XSession s(options);
        ASSERT_TRUE(s.ok()) << s.problem();
        dir = s.dir();
        display = s.display();
        EXPECT_EQ(access((dir + "/Xauthority").c_str(), R_OK), 0);
        // A new window is placed by twm itself, without waiting for the user to place it.
        Display *d = s.openDisplay();
        ASSERT_NE(d, nullptr);
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 80, 0, 0, 0);
        XMapWindow(d, w);
        XWindowAttributes a{};
        // The window manager receives the map request and maps the window itself, so viewability
        // comes late; this allows about 2 seconds.
        for (int i = 0; i < 200; ++i) {
            XSync(d, False);
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) break;
            usleep(10000);
        }
        EXPECT_EQ(a.map_state, IsViewable);
        // Closed while the server still runs, since Xlib by default ends the process when it uses
        // a connection whose server is gone.
        XCloseDisplay(d);
    }
    // The directory and the server are gone with the session.
    EXPECT_NE(access(dir.c_str(), F_OK), 0);
    // Display ":95" gives "/tmp/.X11-unix/X95". The loop allows about a second for the socket to
    // disappear.
    std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int i = 0; i < 100 && access(socket.c_str(), F_OK) == 0; ++i) usleep(10000);
    EXPECT_NE(access(socket.c_str(), F_OK), 0);
}
} // namespace
