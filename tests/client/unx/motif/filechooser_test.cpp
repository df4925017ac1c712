// The file chooser and the file field under mwm, used as a user uses them: typing a name behind the directory
// shown and pressing OK, picking a file from the list, Cancel, closing the window with Alt+F4, a name too long
// for the caller's buffer, the window's decorations; the file field's button showing what was chosen.
#include "guitest.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motfsd.h"
#include "client/unx/motif/motlabel.h"
#include <X11/Shell.h>
#include <Xm/List.h>
#include <Xm/MwmUtil.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

struct Holder : MotifComponent {
    explicit Holder(Widget w) { setWidget(w); }
};

std::string labelText(Widget w)
{
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char *text = nullptr;
    if (s) XmStringGetLtoR(s, const_cast<char *>(XmSTRING_DEFAULT_CHARSET), &text);
    std::string out = text ? text : "";
    XtFree(text);
    XmStringFree(s);
    return out;
}

class FileChooserTest : public vrktest::GuiTest {
protected:
    std::string dir;
    std::function<void(Widget fsb)> answer;
    bool answered = false;
    XtIntervalId timer = 0; // the one poll or guard step registered, 0 when none
    long deadline = 0;

    void SetUp() override
    {
        vrktest::GuiTest::SetUp();
        if (IsSkipped()) return;
        dir = session->dir() + "/chooser";
        (void)!system(("rm -rf " + dir).c_str());
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
        std::ofstream(dir + "/plain.txt") << "x";
    }
    static Widget chooser(MotifApplication *app)
    {
        return XtNameToWidget(app->toplevelWidget, "*MotifFileSelectionDialog");
    }
    static bool viewable(Display *d, Widget w)
    {
        XWindowAttributes a;
        return w && XtIsRealized(w) && XGetWindowAttributes(d, XtWindow(w), &a) && a.map_state == IsViewable;
    }
    // Waits, from the modal run's own loop, for the chooser to show and answers it as the user would; the run is
    // cancelled if nothing showed within 15 seconds.
    static void poll(XtPointer self, XtIntervalId *)
    {
        auto *t = static_cast<FileChooserTest *>(self);
        t->timer = 0;
        Widget fsb = chooser(t->app);
        if (fsb && viewable(t->app->display, XtParent(fsb)) && !t->answered) {
            t->answered = true;
            t->waitFocused(XtParent(fsb));
            t->answer(fsb);
            vrktest::wakeEventLoop(t->app);
            t->deadline = vrktest::monotonicMs() + 10000;
            t->timer = XtAppAddTimeOut(t->app->applicationContext, 100, guard, self);
            return;
        }
        if (vrktest::monotonicMs() > t->deadline) {
            ADD_FAILURE() << "the chooser did not show";
            if (fsb) XtCallCallbacks(fsb, XmNcancelCallback, nullptr);
            vrktest::wakeEventLoop(t->app);
            return;
        }
        t->timer = XtAppAddTimeOut(t->app->applicationContext, 30, poll, self);
    }
    // Waits until the manager has given the window the keyboard focus, which sends Motif's focus to its first
    // widget: a click made before that would lose the focus again.
    void waitFocused(Widget shell)
    {
        long end = vrktest::monotonicMs() + 5000;
        while (vrktest::monotonicMs() < end) {
            settle(50);
            Window focus = 0, root = 0, parent = 0, *children = nullptr;
            int revert;
            unsigned count;
            XGetInputFocus(app->display, &focus, &revert);
            for (Window w = focus; w && w != PointerRoot; w = parent) {
                if (w == XtWindow(shell)) {
                    settle(150);
                    return;
                }
                if (!XQueryTree(app->display, w, &root, &parent, &children, &count)) break;
                if (children) XFree(children);
                if (parent == root) break;
            }
        }
        ADD_FAILURE() << "the chooser did not get the keyboard focus";
    }
    // A chooser still up well after its answer is cancelled, so that a run that did not end fails instead of
    // waiting for ever.
    static void guard(XtPointer self, XtIntervalId *)
    {
        auto *t = static_cast<FileChooserTest *>(self);
        t->timer = 0;
        Widget fsb = chooser(t->app);
        if (!fsb || !t->answered) return;
        if (vrktest::monotonicMs() < t->deadline) {
            t->timer = XtAppAddTimeOut(t->app->applicationContext, 100, guard, self);
            return;
        }
        ADD_FAILURE() << "the chooser was still up after its answer";
        XtCallCallbacks(fsb, XmNcancelCallback, nullptr);
        vrktest::wakeEventLoop(t->app);
    }
    void answerWith(std::function<void(Widget)> fn)
    {
        answer = std::move(fn);
        answered = false;
        deadline = vrktest::monotonicMs() + 15000;
        stopTimer();
        timer = XtAppAddTimeOut(app->applicationContext, 30, poll, this);
    }
    void stopTimer()
    {
        if (timer) XtRemoveTimeOut(timer);
        timer = 0;
    }
    int run(char *path, int size)
    {
        int rc = MotifFileSelectionDialog::DoFileSelection(app, app, path, size, 0, "Choose a file", "Filter",
                                                           "Directories", "Files", "Selection", "OK", "Filter",
                                                           "Cancel");
        stopTimer();
        return rc;
    }
    void TearDown() override
    {
        stopTimer();
        vrktest::GuiTest::TearDown();
    }
    void clickChild(Widget fsb, unsigned char child)
    {
        EXPECT_TRUE(clickWidget(XmFileSelectionBoxGetChild(fsb, child)));
    }
    // Into the selection field, behind what it shows (Home and End move in the file list there, so the cursor
    // walks to the end), then the text.
    void typeBehind(Widget fsb, const std::string &text)
    {
        clickChild(fsb, XmDIALOG_TEXT);
        EXPECT_TRUE(key(std::vector<std::string>(60, "Right")));
        EXPECT_TRUE(type(text));
    }
};

TEST_F(FileChooserTest, TypingANameAndOkGivesItsFullPath)
{
    char path[kMotifPathBuffer];
    strcpy(path, (dir + "/").c_str());
    unsigned long decorations = 0, flags = 0;
    bool helpShown = true;
    answerWith([&](Widget fsb) {
        helpShown = XtIsManaged(XmFileSelectionBoxGetChild(fsb, XmDIALOG_HELP_BUTTON));
        Atom atom = XInternAtom(app->display, "_MOTIF_WM_HINTS", False);
        Atom actual;
        int format;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(app->display, XtWindow(XtParent(fsb)), atom, 0, 5, False, AnyPropertyType, &actual,
                               &format, &items, &after, &data) == Success &&
            data && items >= 3) {
            flags = reinterpret_cast<unsigned long *>(data)[0];
            decorations = reinterpret_cast<unsigned long *>(data)[2];
        }
        if (data) XFree(data);
        EXPECT_NE(session->waitForWindow("Choose a file", pump(), 5000), 0u);
        typeBehind(fsb, "new.txt");
        clickChild(fsb, XmDIALOG_OK_BUTTON);
    });
    EXPECT_EQ(run(path, sizeof path), 1);
    EXPECT_EQ(std::string(path), dir + "/new.txt");
    EXPECT_FALSE(helpShown);
    EXPECT_NE(flags & MWM_HINTS_DECORATIONS, 0u);
    EXPECT_EQ(decorations & (MWM_DECOR_ALL | MWM_DECOR_MENU | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), 0u);
    EXPECT_EQ(decorations & (MWM_DECOR_RESIZEH | MWM_DECOR_BORDER | MWM_DECOR_TITLE),
              static_cast<unsigned long>(MWM_DECOR_RESIZEH | MWM_DECOR_BORDER | MWM_DECOR_TITLE));
    EXPECT_TRUE(session->waitForNoWindow("Choose a file", pump(), 5000));

    // A file picked from the list.
    strcpy(path, (dir + "/").c_str());
    answerWith([&](Widget fsb) {
        Widget list = XmFileSelectionBoxGetChild(fsb, XmDIALOG_LIST);
        XmString item = XmStringCreateLocalized(const_cast<char *>((dir + "/plain.txt").c_str()));
        int position = XmListItemPos(list, item);
        XmStringFree(item);
        Position x = 0, y = 0;
        Dimension w = 0, h = 0;
        ASSERT_TRUE(position > 0 && XmListPosToBounds(list, position, &x, &y, &w, &h));
        Position rx = 0, ry = 0;
        XtTranslateCoords(list, static_cast<Position>(x + 10), static_cast<Position>(y + h / 2), &rx, &ry);
        EXPECT_TRUE(session->click(rx, ry, 1, pump()));
        settle();
        clickChild(fsb, XmDIALOG_OK_BUTTON);
    });
    EXPECT_EQ(run(path, sizeof path), 1);
    EXPECT_EQ(std::string(path), dir + "/plain.txt");
}

TEST_F(FileChooserTest, CancelAndTheWindowManagersCloseGiveNothing)
{
    char path[kMotifPathBuffer];
    strcpy(path, (dir + "/plain.txt").c_str());
    answerWith([&](Widget fsb) {
        typeBehind(fsb, "more");
        clickChild(fsb, XmDIALOG_CANCEL_BUTTON);
    });
    EXPECT_EQ(run(path, sizeof path), 0);
    EXPECT_STREQ(path, "");

    strcpy(path, (dir + "/plain.txt").c_str());
    answerWith([&](Widget fsb) {
        clickChild(fsb, XmDIALOG_TEXT);
        EXPECT_TRUE(key({"alt+F4"}));
        settle(300);
    });
    EXPECT_EQ(run(path, sizeof path), 0);
    EXPECT_STREQ(path, "");
    EXPECT_TRUE(session->waitForNoWindow("Choose a file", pump(), 5000));
}

// A name that does not fit the caller's buffer is not taken: the chooser stays up until the user shortens it.
TEST_F(FileChooserTest, ANameLongerThanTheBufferKeepsTheChooserUp)
{
    std::string start = dir + "/";
    std::vector<char> path(start.size() + 6); // room for five more characters
    strcpy(path.data(), start.c_str());
    bool stayed = false;
    answerWith([&](Widget fsb) {
        typeBehind(fsb, "longer.txt");
        clickChild(fsb, XmDIALOG_OK_BUTTON);
        stayed = viewable(app->display, XtParent(fsb));
        typeBehind(fsb, "");
        EXPECT_TRUE(key(std::vector<std::string>(5, "BackSpace")));
        clickChild(fsb, XmDIALOG_OK_BUTTON);
    });
    EXPECT_EQ(run(path.data(), static_cast<int>(path.size())), 1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(std::string(path.data()), dir + "/longe");
}

TEST_F(FileChooserTest, FileFieldButtonShowsTheChoice)
{
    Widget shell = XtVaCreatePopupShell("fileField", topLevelShellWidgetClass, app->toplevelWidget, XtNtitle,
                                        "File field", XtNx, 150, XtNy, 150, nullptr);
    Holder holder(shell);
    auto *field = new MotifFileWithSelectionButton(&holder, "field", app, (dir + "/plain.txt").c_str(), 0, "Log file",
                                                   "Browse...", "Choose a file", "Filter", "Directories", "Files",
                                                   "Selection", "OK", "Filter", "Cancel");
    XtPopup(shell, XtGrabNone);
    ASSERT_TRUE(waitViewable(shell));

    answerWith([&](Widget fsb) {
        // The chooser opens on the field's name.
        XmString spec = nullptr;
        XtVaGetValues(fsb, XmNdirSpec, &spec, nullptr);
        char *text = nullptr;
        XmStringGetLtoR(spec, const_cast<char *>(XmSTRING_DEFAULT_CHARSET), &text);
        EXPECT_EQ(std::string(text ? text : ""), dir + "/plain.txt");
        XtFree(text);
        XmStringFree(spec);
        typeBehind(fsb, "");
        EXPECT_TRUE(key(std::vector<std::string>(9, "BackSpace"))); // "plain.txt"
        EXPECT_TRUE(type("sub"));
        clickChild(fsb, XmDIALOG_OK_BUTTON);
    });
    EXPECT_TRUE(clickWidget(field->selectionButton->getWidget()));
    settle(300);
    char name[kMotifFileNameSize];
    field->getFilename(name);
    EXPECT_EQ(std::string(name), dir + "/sub");
    EXPECT_EQ(labelText(field->fileLabel->getWidget()), dir + "/sub");

    // Cancel keeps the name.
    answerWith([&](Widget fsb) { clickChild(fsb, XmDIALOG_CANCEL_BUTTON); });
    EXPECT_TRUE(clickWidget(field->selectionButton->getWidget()));
    settle(300);
    field->getFilename(name);
    EXPECT_EQ(std::string(name), dir + "/sub");

    XtDestroyWidget(shell);
    delete field;
    vrktest::pumpApplication(app);
}

} // namespace
