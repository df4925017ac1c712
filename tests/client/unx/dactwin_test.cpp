// The progress windows under mwm, driven as the statistics objects drive them: snapshots with change masks
// from a loop in the test, a stand-in for the activity controller that switches between the small and the
// detailed window, and a user who presses Less, More, Stop and Skip; the figures of quick updates drawn on the
// display clock without a field lost. Also the failed-objects list, and the activity controller making and
// switching the windows through the views it knows them by.
#include "wintest.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcginform.h"
#include "client/unx/dactwin.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dprogview.h"
#include "client/unx/dlistbox.h"
#include "client/unx/drestwin.h"
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motlabel.h"
#include "common/nls/nlsstr.h"
#include "common/ut/linklist.h"
#include <X11/Xutil.h>
#include <cstring>
#include <functional>

namespace {

// The activity controller's part: the detail switch with the state carried over and a full redisplay, and
// the informs it passes on, recorded; a skip is confirmed.
struct Switcher : DcgBaseController {
    // The window now in use. A press of Less or More replaces it, so a test has to read this
    // member again after the application was pumped.
    DActivityWindow *window = nullptr;
    // The snapshot the tests change in place. The redisplay after a switch draws from it, so it
    // has to hold the current figures at that moment.
    DcgBackupStatus status{};
    std::vector<unsigned short> informs;
    std::vector<int> redisplayAnswers;

    // A Less or More press arrives here while the application is being pumped, so the exchange of
    // windows happens between two status updates of the running loop.
    int32_t cgListenToInforms(unsigned short code, void *) override
    {
        if (code == INFORM_ACTIVITY_LESS || code == INFORM_ACTIVITY_MORE) {
            // The state is copied out first because the old window is destroyed further down. It
            // carries what the snapshot does not hold, such as a Stop that was pressed but not yet
            // answered.
            DActivStatusVariables saved = window->ciGetState();
            window->ciHideWindow();
            DActivityWindow *old = window;
            window = code == INFORM_ACTIVITY_LESS
                         ? static_cast<DActivityWindow *>(DActivityLow::ciCreateActivityLow(nullptr, nullptr))
                         : DActivityHigh::ciCreateActivityHigh(nullptr, nullptr);
            old->ciDestroyActivityView(old);
            window->controller = this;
            // The state goes in before the titles and figures are set. The new window has drawn
            // nothing yet, so it needs the full mask BS_ALL, not the fields that changed last.
            window->ciSetState(saved);
            window->ciAdjustNLS(status.operation);
            redisplayAnswers.push_back(window->ciUpdateBackupStatus(status, BS_ALL));
        }
        informs.push_back(code);
        // 159 is the answer that confirms a skip: the window then keeps its skipping flag until
        // the next object's name arrives. Other informs are answered 0.
        return code == INFORM_SKIP_OBJECT ? 159 : 0;
    }
    // The record is not cleared in between, so this tells whether a code came at some time, not
    // whether it came again.
    bool got(unsigned short code) const { return std::find(informs.begin(), informs.end(), code) != informs.end(); }
};

// An operation's controller: the informs it received, each answered 0.
struct Recorder : DcgBaseController {
    std::vector<unsigned short> informs;
    int32_t cgListenToInforms(unsigned short code, void *) override
    {
        informs.push_back(code);
        return 0;
    }
};

class ProgressTest : public wintest::WinTest {
protected:
    // The child's view: the label text of the visible widget of a progress window named name.
    static std::string shown(const vrktest::UiTree &t, const std::string &title, const std::string &name)
    {
        // Several windows can have widgets of the same name, so the search is tied to the shell
        // with the given title. The answers in parentheses make a missing window or widget
        // readable in a failed comparison.
        const vrktest::UiWidget *shell = shellTitled(t, title);
        if (!shell) return "(no window)";
        for (const vrktest::UiWidget *w : t.byPath(name))
            if (w->shell == shell->shell && w->visible) return w->label();
        return "(no " + name + ")";
    }
    // The time display's characters, one label each.
    static std::string timeShown(const vrktest::UiTree &t)
    {
        // The labels are joined in tree order, so 1 hour, 2 minutes and 3 seconds read " 1:02:03",
        // with a blank in place of the leading digit.
        std::string text;
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.visible && w.path.find("/elapsedTime/") != std::string::npos && w.cls == "XmLabel") text += w.label();
        return text;
    }
    // Hidden widgets are passed over, so waiting for a button of the other window also waits until
    // that window is shown.
    static const vrktest::UiWidget *visibleNamed(const vrktest::UiTree &t, const std::string &name)
    {
        for (const vrktest::UiWidget *w : t.byPath(name))
            if (w->visible) return w;
        return nullptr;
    }
    // Waits in the child until a visible widget of that name exists, then clicks it.
    int clickNamed(const std::string &socket, const std::string &name) const
    {
        vrktest::UiTree t;
        return childClick(findSettled(t, socket, [&](const vrktest::UiTree &tr) { return visibleNamed(tr, name); }));
    }
    // Whether a label's window shows the pixel somewhere.
    bool showsPixel(MotifLabel *label, unsigned long pixel)
    {
        // The pixels are read back from the display, so the window needs time to be mapped and
        // drawn first.
        settle(200);
        Widget w = label->getWidget();
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
        // With AllPlanes and ZPixmap, XGetPixel gives whole pixel values that can be compared with
        // the application's colour.
        XImage *image = XGetImage(app->display, XtWindow(w), 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image) return false;
        bool found = false;
        for (int y = 0; y < height && !found; ++y)
            for (int x = 0; x < width && !found; ++x) found = XGetPixel(image, x, y) == pixel;
        XDestroyImage(image);
        return found;
    }
    // Updates with an empty mask, as the engine's callbacks do while nothing changed, until done says so.
    template <typename Update, typename Done> std::vector<int> runUntil(Update update, Done done, long ms = 20000)
    {
        std::vector<int> answers;
        const long end = vrktest::monotonicMs() + ms;
        // done is asked before the first update as well, so it must cope with an empty list. When
        // the time runs out the loop just ends, and the caller has to find that out from the
        // answers or the informs.
        while (!done(answers) && vrktest::monotonicMs() < end) {
            answers.push_back(update());
            // Pumping delivers the user's presses. The controller may exchange the window here, so
            // update has to look the window up anew at each call.
            vrktest::pumpApplication(app);
            usleep(20000);
        }
        return answers;
    }

    // The engine's next callback once the display clock's interval has passed: the window draws every field
    // that waits.
    static int nextTick(DActivityWindow *w, const DcgBackupStatus &s)
    {
        // The interval is in milliseconds and usleep takes microseconds; the 5 milliseconds on top
        // make sure that the interval is over.
        usleep((MotifDisplayClock::kIntervalMs + 5) * 1000);
        // The mask is empty, so the update brings no new field and what appears was waiting from
        // earlier updates.
        return w->ciUpdateBackupStatus(s, 0);
    }
    static int nextTick(DRestActivityWindow *w, const DcgRestoreStatus &s)
    {
        usleep((MotifDisplayClock::kIntervalMs + 5) * 1000);
        return w->ciUpdateRestoreStatus(s, 0);
    }

    // Keeps the failed list's window served while a child reads its rows through the hook, which must be
    // expected, and closes it -> the child's status (2 no rows, 3 other rows).
    int closeFailedListShowing(Switcher &c, const std::vector<std::string> &expected)
    {
        return whileModal(
            [&] {
                const long end = vrktest::monotonicMs() + 20000;
                // The loop ends with the inform that the list was closed, or after 20 seconds, so
                // that a child that gave up cannot hold the test for ever.
                while (!c.got(INFORM_FAILED_LIST_CLOSED) && vrktest::monotonicMs() < end) {
                    vrktest::pumpApplication(app);
                    usleep(20000);
                }
            },
            [&](const std::string &socket) {
                vrktest::UiTree t;
                const vrktest::UiWidget *cells = find(
                    t, socket, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
                        // The list is recognised by its window title and its number of rows, which
                        // also waits until the rows are there. expected must not be empty, or a
                        // widget without rows would match.
                        const vrktest::UiWidget *shell = shellTitled(tr, "[15900]");
                        for (const vrktest::UiWidget &w : tr.widgets)
                            if (shell && w.shell == shell->shell && w.visible && w.rows.size() == expected.size())
                                return &w;
                        return nullptr;
                    });
                if (!cells) return 2;
                if (cells->rows != expected) {
                    // The child reports through its status alone, so the rows it found are printed
                    // to explain a 3.
                    for (const std::string &r : cells->rows) fprintf(stderr, "row %s\n", r.c_str());
                    return 3;
                }
                return clickNamed(socket, "CLOSEBUTTON");
            });
    }

    // The values are chosen to show the formatting: file space and path are joined to
    // "/home/user/docs/", and the two slashes before the file name have to disappear in the
    // window.
    static void fill(DcgBackupStatus &s)
    {
        s.operation = static_cast<cliFuncState_t>(2);
        s.inspected = 12;
        s.backedUp = 10;
        s.failed = 2;
        s.elapsedClock.hour = 1;
        s.elapsedClock.min = 2;
        s.elapsedClock.sec = 3;
        snprintf(s.fileSpace, sizeof s.fileSpace, "/home");
        snprintf(s.path, sizeof s.path, "/user/docs/");
        snprintf(s.fileName, sizeof s.fileName, "//report.txt");
        snprintf(s.statusText, sizeof s.statusText, "Sending");
        snprintf(s.lastError, sizeof s.lastError, "KVL5055E No such file or directory.");
    }
};

} // namespace

TEST_F(ProgressTest, FiguresSurviveTheSwitchAndStopIsAnsweredOnce)
{
    Switcher c;
    fill(c.status);
    c.window = DActivityHigh::ciCreateActivityHigh(nullptr, nullptr);
    ASSERT_NE(c.window, nullptr);
    c.window->controller = &c;
    c.window->ciAdjustNLS(c.status.operation);
    // 140 is an update's answer while the run goes on; 101 tells the engine that Stop was pressed.
    EXPECT_EQ(c.window->ciUpdateBackupStatus(c.status, BS_ALL), 140);
    // This pointer holds until the first switch, which destroys the window. It is fetched again
    // further down.
    auto *high = static_cast<DActivityHigh *>(c.window);
    // The failed count and the last error are drawn in red.
    EXPECT_TRUE(showsPixel(high->failed, app->getPixelForIndex(4)));
    EXPECT_TRUE(showsPixel(high->lastError, app->getPixelForIndex(4)));
    // The inspected count is the counter-check: a figure that is not an error must not contain the
    // red pixel.
    EXPECT_FALSE(showsPixel(high->inspected, app->getPixelForIndex(4)));

    std::vector<int> answers;
    int driven = whileModal(
        [&] {
            // c.window is read at each update, because the child's Less and More presses replace
            // the window while this loop runs. The loop stops at the first 101.
            answers = runUntil([&] { return c.window->ciUpdateBackupStatus(c.status, 0); },
                               [&](const std::vector<int> &a) { return std::count(a.begin(), a.end(), 101) > 0; });
            // The engine is told once; later updates go on.
            for (int i = 0; i < 3; ++i) answers.push_back(c.window->ciUpdateBackupStatus(c.status, 0));
        },
        [&](const std::string &socket) {
            vrktest::UiTree t = vrktest::uiTree(socket);
            // The fields are joined into one string, so that the detailed window before and after
            // the two switches can be compared at once.
            auto figures = [&](vrktest::UiTree &tr) {
                return shown(tr, "[15170]", "inspected") + "|" + shown(tr, "[15170]", "backedUp") + "|" +
                       shown(tr, "[15170]", "failed") + "|" + shown(tr, "[15170]", "pathname") + "|" +
                       shown(tr, "[15170]", "filename") + "|" + timeShown(tr);
            };
            // res20225 is the Less button of the detailed window and res20224 the More button of
            // the small one, so finding either shows which window is up. The different return
            // values tell which step failed.
            if (!find(t, socket, [&](const vrktest::UiTree &tr) { return visibleNamed(tr, "res20225"); })) return 2;
            const std::string before = figures(t);
            // "/home" and "/user/docs/" give the path, "//report.txt" loses its slashes, and the
            // clock of 1, 2 and 3 gives " 1:02:03".
            if (before != "12|10|2|/home/user/docs/|report.txt| 1:02:03") {
                fprintf(stderr, "detailed: %s\n", before.c_str());
                return 3;
            }
            if (clickNamed(socket, "res20225")) return 4;
            // The small window: the same failed count and status.
            if (!find(t, socket, [&](const vrktest::UiTree &tr) { return visibleNamed(tr, "res20224"); })) return 5;
            if (shown(t, "[15170]", "failed") != "2" || shown(t, "[15170]", "statusMessage") != "Sending") return 6;
            if (clickNamed(socket, "res20224")) return 7;
            if (!find(t, socket, [&](const vrktest::UiTree &tr) { return visibleNamed(tr, "res20225"); })) return 8;
            // The detailed window is a new object by now, so equal figures, the elapsed time
            // included, show that the switch redisplayed all of them.
            if (figures(t) != before) {
                fprintf(stderr, "after the switch: %s\n", figures(t).c_str());
                return 9;
            }
            // The last step presses Stop, and the result of the click becomes the child's status,
            // where 0 is success.
            return clickNamed(socket, "res20218");
        });
    EXPECT_EQ(driven, 0);
    EXPECT_TRUE(c.got(INFORM_ACTIVITY_LESS));
    EXPECT_TRUE(c.got(INFORM_ACTIVITY_MORE));
    ASSERT_FALSE(answers.empty());
    // The answers include three updates made after the first 101. A count of one shows that the
    // Stop was handed over and not repeated.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 101), 1);
    EXPECT_EQ(answers.back(), 140);
    // Two switches have taken place, so the pointer from the start of the test refers to a
    // destroyed window.
    high = static_cast<DActivityHigh *>(c.window);
    EXPECT_FALSE(high->stopButton->getWidget() && XtIsSensitive(high->stopButton->getWidget()));

    // The run ends: the same button closes the window, and the failed list can still be opened.
    c.window->ciActionComplete();
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *stop = visibleNamed(t, "res20218");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->label(), "[15021]");
    EXPECT_TRUE(stop->sensitive);
    EXPECT_TRUE(visibleNamed(t, "res20211")->sensitive);
    EXPECT_FALSE(visibleNamed(t, "res20217")->sensitive);
    driven = whileModal(
        [&] {
            // A press now sends an inform instead of changing the answer of an update, so the loop
            // waits for INFORM_ACTIVITY_CLOSE and not for 101.
            runUntil([&] { return c.window->ciUpdateBackupStatus(c.status, 0); },
                     [&](const std::vector<int> &) { return c.got(INFORM_ACTIVITY_CLOSE); });
        },
        [&](const std::string &socket) { return clickNamed(socket, "res20218"); });
    EXPECT_EQ(driven, 0);
    EXPECT_TRUE(c.got(INFORM_ACTIVITY_CLOSE));
    // The controller here only records the close inform, so the test has to destroy the window
    // itself.
    c.window->ciDestroyActivityView(c.window);
}

TEST_F(ProgressTest, SkipIsConfirmedUntilTheNextObjectAndNeverOfferedForArchiveDelete)
{
    Switcher c;
    fill(c.status);
    c.window = DActivityHigh::ciCreateActivityHigh(nullptr, nullptr);
    c.window->controller = &c;
    auto *high = static_cast<DActivityHigh *>(c.window);
    c.window->ciUpdateBackupStatus(c.status, BS_ALL);
    int driven = whileModal(
        [&] {
            // The press runs through the controller, whose 159 sets the skipping flag. The loop
            // watches that flag because the skip does not show in the answers.
            runUntil([&] { return c.window->ciUpdateBackupStatus(c.status, 0); },
                     [&](const std::vector<int> &) { return c.window->skipping != 0; });
        },
        [&](const std::string &socket) { return clickNamed(socket, "res20217"); });
    EXPECT_EQ(driven, 0);
    EXPECT_TRUE(c.got(INFORM_SKIP_OBJECT));
    // While a skip is pending both Skip and Stop are locked, so no second request can be made for
    // the same object.
    EXPECT_EQ(high->skipButton->getWidget() ? XtIsSensitive(high->skipButton->getWidget()) : true, False);
    EXPECT_EQ(XtIsSensitive(high->stopButton->getWidget()), False);
    // The next object's name ends the skip.
    snprintf(c.status.fileName, sizeof c.status.fileName, "next.txt");
    // BS_FILE_NAME has to be in the mask: it tells the window that another object has begun, which
    // clears the flag and unlocks both buttons.
    c.window->ciUpdateBackupStatus(c.status, BS_FILE_NAME);
    EXPECT_EQ(c.window->skipping, 0u);
    EXPECT_EQ(XtIsSensitive(high->skipButton->getWidget()), True);
    EXPECT_EQ(XtIsSensitive(high->stopButton->getWidget()), True);

    // Archive delete: a new status text never makes Skip usable.
    c.status.operation = cliFuncArchiveDelete;
    // The window is switched to the other operation while it is open, so its title has to change
    // as well.
    c.window->ciAdjustNLS(cliFuncArchiveDelete);
    c.window->ciUpdateBackupStatus(c.status, BS_STATUS_TEXT);
    EXPECT_EQ(XtIsSensitive(high->skipButton->getWidget()), False);
    vrktest::UiTree t;
    EXPECT_NE(waitFor(t, [](const vrktest::UiTree &tr) { return shellTitled(tr, "[15197]"); }), nullptr);
    // The deleted count stands where the backed-up count stood; a full redisplay keeps it.
    c.status.deleted = 7;
    c.window->ciUpdateBackupStatus(c.status, BS_ALL);
    // The count may still be waiting for the display clock after the update, so the label is read
    // after the next tick.
    nextTick(c.window, c.status);
    EXPECT_STREQ(high->backedUp->getLabel(), "7");

    // Paths: shortened to 80 characters, "/" for an empty one.
    struct Case {
        std::string fileSpace, path;
        std::string shown;
    } cases[] = {{"", "", "/"}, {"/home", "/a/b/", "/home/a/b/"}};
    for (const Case &p : cases) {
        snprintf(c.status.fileSpace, sizeof c.status.fileSpace, "%s", p.fileSpace.c_str());
        snprintf(c.status.path, sizeof c.status.path, "%s", p.path.c_str());
        // BS_PATH stands for file space and path together: "/home" and "/a/b/" are shown as
        // "/home/a/b/", and two empty strings as "/".
        c.window->ciUpdateBackupStatus(c.status, BS_PATH);
        nextTick(c.window, c.status);
        EXPECT_STREQ(high->pathLabel->getLabel(), p.shown.c_str());
    }
    // The path has 94 characters, and the file space "/home" left from the last case makes 99.
    // That is past the 80 the label takes, so the shown text must contain "...".
    std::string deep = "/" + std::string(30, 'a') + "/" + std::string(30, 'b') + "/" + std::string(30, 'c') + "/";
    snprintf(c.status.path, sizeof c.status.path, "%s", deep.c_str());
    c.window->ciUpdateBackupStatus(c.status, BS_PATH);
    nextTick(c.window, c.status);
    EXPECT_LE(strlen(high->pathLabel->getLabel()), 80u);
    EXPECT_NE(std::string(high->pathLabel->getLabel()).find("..."), std::string::npos);
    c.window->ciDestroyActivityView(c.window);
}

TEST_F(ProgressTest, QuickUpdatesLoseNoFieldAndTheButtonsFollowAtOnce)
{
    // The engine's callbacks come faster than the display clock: the fields of several updates wait together,
    // and the next tick, the end of the run or the yield hook draws the newest value of each.
    Switcher c;
    fill(c.status);
    auto *high = DActivityHigh::ciCreateActivityHigh(nullptr, nullptr);
    ASSERT_NE(high, nullptr);
    c.window = high;
    high->controller = &c;
    // A restore window runs beside the backup window, so each way of drawing is tested on both
    // kinds at the same time.
    DRestActivityHigh *rest = DRestActivityHigh::ciCreateRestActivityHigh(nullptr, nullptr);
    ASSERT_NE(rest, nullptr);
    DcgRestoreStatus r{};
    r.operation = cliFuncRestore;
    // The end of the run comes last in the table because it finishes both windows, while the other
    // two ways leave them running.
    const struct {
        const char *how;
        std::function<void()> draw;
    } ways[] = {{"the next tick",
                 [&] {
                     nextTick(c.window, c.status);
                     nextTick(rest, r);
                 }},
                {"the yield hook", [] { DProgressClock::showAllWaiting(); }},
                {"the end of the run", [&] {
                     high->ciActionComplete();
                     rest->ciActionComplete();
                 }}};
    // The number is raised at the start of each round, giving 101, 102 and 103. A label left over
    // from the round before therefore cannot pass.
    uint32_t n = 100;
    for (const auto &way : ways) {
        ++n;
        // The full redisplay comes first and the single fields follow without a pause, one per
        // update, so that a later update could push out an earlier field if only the last mask
        // were kept.
        high->ciUpdateBackupStatus(c.status, BS_ALL);
        rest->ciUpdateRestoreStatus(r, RS_ALL);
        c.status.inspected = n;
        high->ciUpdateBackupStatus(c.status, BS_INSPECTED);
        snprintf(c.status.fileName, sizeof c.status.fileName, "/file%u", n);
        high->ciUpdateBackupStatus(c.status, BS_FILE_NAME);
        c.status.failed = n;
        high->ciUpdateBackupStatus(c.status, BS_FAILED);
        high->ciSessionFeedBack(sessFeedbackSend);
        // This is checked before anything is drawn: the button has to follow the failed count
        // within the update itself, not at the next tick.
        EXPECT_TRUE(XtIsSensitive(high->failedListButton->getWidget())) << way.how;
        r.restored = n;
        rest->ciUpdateRestoreStatus(r, RS_RESTORED);
        snprintf(r.name, sizeof r.name, "/file%u", n);
        rest->ciUpdateRestoreStatus(r, RS_NAME);
        rest->ciSessionFeedBack(sessFeedbackRecv);
        EXPECT_TRUE(XtIsSensitive(rest->skipButton->getWidget())) << way.how;
        way.draw();
        const std::string count = std::to_string(n), name = "file" + count;
        EXPECT_STREQ(high->inspected->getLabel(), count.c_str()) << way.how;
        EXPECT_STREQ(high->fileNameLabel->getLabel(), name.c_str()) << way.how;
        EXPECT_STREQ(high->failed->getLabel(), count.c_str()) << way.how;
        EXPECT_EQ(high->transferLights->currentState, 2) << way.how;
        EXPECT_STREQ(rest->restored->getLabel(), count.c_str()) << way.how;
        EXPECT_STREQ(rest->name->getLabel(), name.c_str()) << way.how;
        EXPECT_EQ(rest->indicator->currentState, 1) << way.how;
        // The lights are set back and whatever still waits is drawn, so the next round starts with
        // nothing pending.
        high->ciSessionFeedBack(sessFeedbackDone);
        rest->ciSessionFeedBack(sessFeedbackDone);
        DProgressClock::showAllWaiting();
    }
    // A window that is gone draws nothing at the yield hook's tick.
    rest->ciUpdateRestoreStatus(r, RS_ALL);
    // This update comes right after the full one, so the window can have a field waiting when it
    // is destroyed. The hook called afterwards must no longer reach that window.
    rest->ciUpdateRestoreStatus(r, RS_RESTORED);
    rest->ciDestroyActivityView(rest);
    DProgressClock::showAllWaiting();
    high->ciDestroyActivityView(high);
}

TEST_F(ProgressTest, TheFailedListShowsEveryObjectWithItsReason)
{
    NlsGlobalObject_t *nls = getNlsGlobalObjectHandle();
    ASSERT_NE(nls->nlsInfo, nullptr);
    // The environment is shared by the whole process, so it is saved here and put back as soon as
    // the list has been read, before the results are checked.
    const int32_t environment = nls->nlsInfo->environment;
    nls->nlsInfo->environment = 1; // a single-byte environment
    // The rows cover three cases: a doubled slash at the start of the name is reduced to one, a
    // reason is cut at its line break, and a reason with the byte e9 is read back as "caf".
    FailedObjInfo rows[] = {
        {5055, const_cast<char *>("KVL5055E No such file or directory."), const_cast<char *>("//home/gone")},
        {5057, const_cast<char *>("KVL5057E Access denied.\nsecond line"), const_cast<char *>("/etc/shadow")},
        {5064, const_cast<char *>("caf\xe9 closed"), const_cast<char *>("/srv/x")},
    };
    LinkedList_t *list = new_LinkedList(nullptr);
    ASSERT_NE(list, nullptr);
    for (FailedObjInfo &r : rows) list->llInsertAtBottom(list, &r);
    Switcher c;
    DFailedListView *view = DFailedListView::ciCreateListView(nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    view->controller = &c;
    EXPECT_EQ(view->ciInitListView(list), 1);
    // A null list is accepted with the same answer and adds nothing: the child still waits for
    // exactly three rows.
    EXPECT_EQ(view->ciInitListView(nullptr), 1);
    int driven = closeFailedListShowing(c, {"KVL5055E No such file or directory. | /home/gone",
                                            "KVL5057E Access denied. | /etc/shadow", "caf | /srv/x"});
    nls->nlsInfo->environment = environment;
    EXPECT_EQ(driven, 0);
    EXPECT_TRUE(c.got(INFORM_FAILED_LIST_CLOSED));
    // The title is a pattern here, so its brackets have to be escaped.
    EXPECT_TRUE(session->waitForNoWindow("\\[15900\\]", pump()));
    delete_LinkedList(list);
}

// A reason longer than the list's first width is shown whole: its column widens to the text, as the name's
// does, so that a wider window (or the scroll bar) shows all of it; the hook reads it whole too.
TEST_F(ProgressTest, TheFailedListShowsAReasonWhole)
{
    std::string reason = "KVL5075E A part of the path is not a directory (a file or a symbolic link is in its place), "
                         "so the path cannot be made.";
    FailedObjInfo row{5075, reason.data(), const_cast<char *>("/srv/blocked/file")};
    LinkedList_t *list = new_LinkedList(nullptr);
    ASSERT_NE(list, nullptr);
    list->llInsertAtBottom(list, &row);
    Switcher c;
    DFailedListView *view = DFailedListView::ciCreateListView(nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    view->controller = &c;
    EXPECT_EQ(view->ciInitListView(list), 1);
    settle(300);
    DReasonListBox *box = view->listBox;
    ASSERT_NE(box->drawingContext, nullptr);
    // The text is measured with the list's own drawing context, so the width is comparable with
    // that of the column.
    const int needed = MotUtilTextWidth(box->drawingContext, reason.c_str());
    DcgColHeadItem *reasonColumn = nullptr;
    // The iterator has to be set to the start before the walk, which ends at the null after the
    // last column.
    box->columnList->cgPrimeIterator();
    for (DcgColHeadItem *col = box->columnList->cgGetNextColumn(); col; col = box->columnList->cgGetNextColumn())
        if (col->itemType == COL_REASON) reasonColumn = col;
    ASSERT_NE(reasonColumn, nullptr);
    EXPECT_GE(static_cast<int>(reasonColumn->width), needed) << "the reason's column holds all of its text";
    int driven = closeFailedListShowing(c, {reason + " | /srv/blocked/file"});
    EXPECT_EQ(driven, 0);
    delete_LinkedList(list);
}

TEST_F(ProgressTest, RestoreStopIsAnsweredUntilTheEndAndSkipOnlyWhileAnObjectIsRestored)
{
    // A plain recorder is enough, because this test does not switch between the small and the
    // detailed window.
    Recorder c;
    DRestActivityHigh *w = DRestActivityHigh::ciCreateRestActivityHigh(nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    w->controller = &c;
    w->ciAdjustNLS(cliFuncRetrieve);
    vrktest::UiTree t;
    EXPECT_NE(waitFor(t, [](const vrktest::UiTree &tr) { return shellTitled(tr, "[15571]"); }), nullptr);
    DcgRestoreStatus s{};
    s.operation = cliFuncRetrieve;
    auto sensitive = [](MotifButton *b) { return XtIsSensitive(b->getWidget()) == True; };

    // Before the first object and while the status text is the waiting text, Skip is not offered.
    snprintf(s.statusText, sizeof s.statusText, "Starting");
    EXPECT_EQ(w->ciUpdateRestoreStatus(s, RS_ALL), 140);
    EXPECT_FALSE(sensitive(w->skipButton));
    EXPECT_FALSE(sensitive(w->failedListButton));
    EXPECT_STREQ(w->path->getLabel(), "/");
    snprintf(s.fileSpace, sizeof s.fileSpace, "/home");
    snprintf(s.path, sizeof s.path, "/u/");
    snprintf(s.name, sizeof s.name, "/a.txt");
    w->ciUpdateRestoreStatus(s, RS_PATH | RS_NAME);
    nextTick(w, s);
    EXPECT_TRUE(sensitive(w->skipButton));
    EXPECT_TRUE(sensitive(w->stopButton));
    EXPECT_STREQ(w->name->getLabel(), "a.txt");
    // currentObject is the plain joining of "/home", "/u/" and "/a.txt", so it keeps the double
    // slash that the name label drops.
    EXPECT_STREQ(w->currentObject, "/home/u//a.txt");
    // The window tells waiting from working by the status text, so the text is fetched from the
    // same message source and not written out here.
    snprintf(s.statusText, sizeof s.statusText, "%s", DGuiUtil::ciGetNLSMessage(15181));
    w->ciUpdateRestoreStatus(s, RS_STATUS_TEXT);
    EXPECT_FALSE(sensitive(w->skipButton));
    s.failed = 1;
    w->ciUpdateRestoreStatus(s, RS_FAILED);
    EXPECT_TRUE(sensitive(w->failedListButton));
    // An empty mask changes nothing.
    s.restored = 99;
    // The snapshot says 99, but no mask bit names the field, so the label keeps the "0" that the
    // full redisplay drew.
    nextTick(w, s);
    EXPECT_STREQ(w->restored->getLabel(), "0");

    std::vector<int> answers;
    int driven = whileModal(
        [&] {
            // The loop stops at the first 101 and three more updates follow. The last four answers
            // must all be 101, whereas a backup window answers 101 once and then 140.
            answers = runUntil([&] { return w->ciUpdateRestoreStatus(s, 0); },
                               [&](const std::vector<int> &a) { return !a.empty() && a.back() == 101; });
            for (int i = 0; i < 3; ++i) answers.push_back(w->ciUpdateRestoreStatus(s, 0));
        },
        [&](const std::string &socket) { return clickNamed(socket, "res20218"); });
    EXPECT_EQ(driven, 0);
    ASSERT_GE(answers.size(), 4u);
    EXPECT_EQ(std::vector<int>(answers.end() - 4, answers.end()), std::vector<int>(4, 101));
    EXPECT_FALSE(sensitive(w->stopButton));

    // After the run Stop closes the window; a press then changes no flag.
    w->ciActionComplete();
    EXPECT_FALSE(sensitive(w->skipButton));
    EXPECT_TRUE(sensitive(w->stopButton));
    // The handler is called directly, since the button's path through the display was already used
    // for the Stop during the run.
    w->HandleStopButton();
    // This is the only inform of the whole test: the Stop pressed during the run went to the
    // engine through the answers and sent none.
    EXPECT_EQ(c.informs, std::vector<unsigned short>{INFORM_ACTIVITY_CLOSE});
    DRestActivStatusVariables v = w->ciGetState();
    EXPECT_EQ(v.finished, bTrue);
    // stopRequested still comes from the press during the run; closing the window does not reset
    // it.
    EXPECT_EQ(v.stopRequested, bTrue);
    w->ciDestroyActivityView(w);
}

TEST_F(ProgressTest, TheActivityControllerMakesAndSwitchesTheWindowsThroughTheirViews)
{
    Recorder owner;
    // dcgViews is a global table that DInstallProgressViews changes, so a copy is kept and put
    // back at the end of the test.
    const DcgViews saved = dcgViews;
    DInstallProgressViews();
    {
        // The inner block ends the controller's life before the failed list is tested, which uses
        // the table of views without it.
        DcgActivityController activity(&owner);
        activity.cgCreateActivityWindow(cgActivityBackup, nullptr, nullptr);
        activity.cgAdjustNLS(cliFuncArchive);
        // The controller knows the window only by its view, so the cast is what shows which class
        // was made.
        auto *high = dynamic_cast<DActivityHigh *>(activity.cgGetWindowAsOwner());
        ASSERT_NE(high, nullptr);
        EXPECT_EQ(high->controller, &activity);
        DcgBackupStatus s{};
        fill(s);
        EXPECT_EQ(activity.cgUpdateStatus(s, BS_ALL), 140);
        EXPECT_STREQ(high->backedUp->getLabel(), "10");
        EXPECT_EQ(activity.cgUpdateStatus(DcgRestoreStatus{}, RS_ALL), 0); // not the window's family
        // No update comes between the press and the switch, so the request is still unanswered and
        // has to travel to the small window with the state.
        high->HandleStopButton();
        activity.cgSwitchToLow();
        ASSERT_NE(dynamic_cast<DActivityLow *>(activity.cgGetWindowAsOwner()), nullptr);
        // After the switch the controller asks its owner for a redisplay, because the new window
        // has no figures yet.
        EXPECT_EQ(owner.informs.back(), INFORM_REDISPLAY);
        EXPECT_EQ(activity.cgUpdateStatus(s, 0), 101); // the Stop came along
        EXPECT_EQ(activity.cgUpdateStatus(s, 0), 140);

        // A restore run replaces the backup window.
        activity.cgCreateActivityWindow(cgActivityRestore, nullptr, nullptr);
        auto *restore = dynamic_cast<DRestActivityHigh *>(activity.cgGetWindowAsOwner());
        ASSERT_NE(restore, nullptr);
        DcgRestoreStatus r{};
        r.operation = cliFuncRestore;
        r.restored = 7;
        EXPECT_EQ(activity.cgUpdateStatus(r, RS_ALL), 140);
        EXPECT_STREQ(restore->restored->getLabel(), "7");
        restore->HandleStopButton();
        activity.cgSwitchToLow();
        ASSERT_NE(dynamic_cast<DRestActivityLow *>(activity.cgGetWindowAsOwner()), nullptr);
        EXPECT_EQ(activity.cgUpdateStatus(r, 0), 101);
        EXPECT_EQ(activity.cgUpdateStatus(r, 0), 101); // a restore hears of the Stop until it ends
        activity.cgDestroyActivityWindow();
        EXPECT_EQ(activity.cgGetWindowAsOwner(), nullptr);
        EXPECT_TRUE(session->waitForNoWindow("\\[15564\\]", pump()));
    }

    DcgFailedView *list = dcgViews.createListView(nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    list->ciSetController(&owner);
    FailedObjInfo info{5055, const_cast<char *>("gone"), const_cast<char *>("/home/a")};
    EXPECT_EQ(list->ciInsertItemToListView(&info), 1);
    // Destroying the list tells its controller that it was closed, so the view must not be used
    // after this call.
    EXPECT_EQ(list->ciDestroyListView(), 1);
    EXPECT_EQ(owner.informs.back(), INFORM_FAILED_LIST_CLOSED);
    dcgViews = saved;
}

namespace {
// The toolkit's warning handler is a plain function without a context argument, so the texts are
// collected in a variable outside the test.
std::vector<std::string> xtWarnings;
void keepXtWarning(String name, String type, String klass, String defaultText, String *, Cardinal *)
{
    // A null argument is replaced by an empty string, because a std::string must not be built from
    // a null pointer.
    xtWarnings.push_back(std::string(name ? name : "") + "/" + (type ? type : "") + "/" + (klass ? klass : "") + ": " +
                         (defaultText ? defaultText : ""));
}
} // namespace

// Every progress window opens and closes without a toolkit warning on the terminal.
TEST_F(ProgressTest, ProgressWindowsOpenWithoutToolkitWarnings)
{
    xtWarnings.clear();
    XtErrorMsgHandler previous = XtAppSetWarningMsgHandler(app->applicationContext, keepXtWarning);
    // The assertion leaves the lambda and not the test, so a window that could not be made is
    // reported and the remaining ones are still tried.
    auto openAndClose = [this](auto *window) {
        ASSERT_NE(window, nullptr);
        settle(100);
        window->ciDestroyActivityView(window);
    };
    openAndClose(DActivityLow::ciCreateActivityLow(nullptr, nullptr));
    openAndClose(DActivityHigh::ciCreateActivityHigh(nullptr, nullptr));
    openAndClose(DRestActivityLow::ciCreateRestActivityLow(nullptr, nullptr));
    openAndClose(DRestActivityHigh::ciCreateRestActivityHigh(nullptr, nullptr));
    // Warnings that come while the last window is being taken down must still reach the collecting
    // handler, so the old one is put back after this pause.
    settle(100);
    XtAppSetWarningMsgHandler(app->applicationContext, previous);
    // Comparing with an empty list, and not just its size, prints the collected warnings when the
    // test fails.
    EXPECT_EQ(xtWarnings, std::vector<std::string>{});
}
