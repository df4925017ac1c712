// The restore window with the real restore controller against the test server, after a backup made from the
// backup window, clicked as a user does: rows selected with their selection squares, Restore pressed, and the
// destination dialog, the object-exists prompt, the options, point-in-time and active/inactive questions
// answered by a child process with real clicks and keys. What the run wrote is compared with a kept copy of
// the fixture by diff -r; the verb log shows which way the restore went and what the queries asked.
#include "winsrvfixture.h"
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgrestc.h"
#include "client/comgui/dcgrstat.h"
#include "client/comgui/dcgsrvtree.h"
#include "client/unx/dbackwin.h"
#include "client/unx/dbytree.h"
#include "client/unx/dprompts.h"
#include "client/unx/motif/motbutton.h"
#include "common/fs/fslist.h"
#include "common/nls/nlmsg.h"
#include "common/ut/linklist.h"
#include "common/opt/optobj.h"
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using vrktest::UiTree;
using vrktest::UiWidget;
namespace fs = std::filesystem;

// The messages of the dialogs and prompts the child answers, by number.
constexpr int kDestinationTitle = 15500, kDestinationOk = 15501, kDestinationCancel = 15502;
constexpr int kOtherLocation = 15506, kChoose = 15508;
constexpr int kChooserTitle = 15509, kChooserOk = 15513;
constexpr int kQuestionTitle = 15322, kYes = 15643;
constexpr int kOptionsTitle = 15470, kPrompt = 15480, kOptionsOk = 15472;
constexpr int kExistsTitle = 15581, kKeep = 15588, kApplyToAll = 15591;
constexpr int kPitTitle = 15141, kUsePit = 15144, kPitOk = 15146;

// A message's text as the windows show it (the server fixture's shipped messages are loaded).
std::string msg(int number) { return DGuiUtil::ciGetNLSMessage(number); }
std::vector<std::string> msgs(std::initializer_list<int> numbers)
{
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(msg(n));
    return out;
}

class WindowRestoreTest : public winsrvfixture::WindowServerFixture {
protected:
    vrktest::TempDir scratch;
    std::string local, kept;
    DcgRestoreController *controller = nullptr;
    static inline int existsAsked = 0;

    std::string moreInit() const override { return srvtreefixture::kStandardPolicy; }
    void SetUp() override
    {
        WindowServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(scratch.ok());
        local = scratch.file("local");
        kept = scratch.file("kept");
        // The fixture: files at two levels, an empty file, a symbolic link and two directories.
        fs::create_directories(local + "/d/sub");
        fs::create_directories(local + "/e");
        std::ofstream(local + "/top") << "top data";
        std::ofstream(local + "/d/inner") << "inner data";
        std::ofstream(local + "/d/sub/deep") << std::string(70000, 'x');
        std::ofstream(local + "/e/other") << "other data";
        std::ofstream(local + "/e/empty");
        fs::create_symlink("top", local + "/link");
        fs::copy(local, kept, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::ofstream(scratch.file("mounts")) << "/dev/sda1 " << local << " ext4 rw 0 0\n";
        fsSetMountTablePath(scratch.file("mounts").c_str());
        ASSERT_EQ(CheckSession(sess, 1), 0) << messages.errorLog();
        DInstallLocalTreeWindows();
        DInstallServerTreeWindows();
        // The object-exists prompt of the window client, counted.
        existsAsked = 0;
        dcgViews.doFileExists = [](const char *name, const char *localPath, const char *localDate,
                                   const char *localSize, const char *serverPath, const char *serverDate,
                                   const char *serverSize, int variant, MotifComponent *supervisor,
                                   MotifComponent *owner) {
            ++existsAsked;
            return DFileExistsDialog::ciDoFileExists(name, localPath, localDate, localSize, serverPath, serverDate,
                                                     serverSize, variant == 1 ? bTrue : bFalse, supervisor, owner);
        };
        backUpFromWindow();
        if (HasFatalFailure()) return;
        boxes.boxes.clear();
        controller = new DcgRestoreController(&app, world->app, nullptr, sess);
    }
    void TearDown() override
    {
        delete controller;
        fsSetMountTablePath(nullptr);
        WindowServerFixture::TearDown();
    }

    // The scratch file space backed up from the backup window: Local opened, the file space's square
    // clicked, Backup pressed.
    void backUpFromWindow()
    {
        DcgBackupController backup(&app, world->app, nullptr, sess);
        backup.cgListenToInforms(INFORM_BACKUP_OPEN, nullptr);
        ASSERT_NE(backup.window, nullptr);
        settle(800);
        auto *w = static_cast<DBackupByTree *>(backup.window);
        clickRow(w->treeView, backup.tree, rowOf(w->treeView, backup.tree, "Local"), false);
        clickRow(w->treeView, backup.tree, rowOf(w->treeView, backup.tree, local), true);
        markLog();
        clickWidget(w->runButton->getWidget());
        for (int i = 0; i < 100 && boxes.boxes.empty(); ++i) settle(100);
        ASSERT_EQ(boxes.messages(), (std::vector<unsigned>{5014})) << "the backup succeeded";
        backup.cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
        settle(300);
    }

    DRestoreByTree *window() const { return static_cast<DRestoreByTree *>(controller->window); }
    int rowOf(const std::string &name)
    {
        return WindowServerFixture::rowOf(window()->treeView, controller->tree, name);
    }
    void clickRow(int cell, bool selection)
    {
        WindowServerFixture::clickRow(window()->treeView, controller->tree, cell, selection);
    }
    using WindowServerFixture::clickRow;
    using WindowServerFixture::rowOf;

    // The restore window opened by its controller, with the scratch file space expanded.
    void openWindow()
    {
        controller->cgListenToInforms(INFORM_OPEN, nullptr);
        ASSERT_NE(controller->window, nullptr);
        settle(800);
        ASSERT_TRUE(window()->isManaged());
        expandFileSpace();
    }
    void expandFileSpace()
    {
        int fsRow = rowOf(local);
        ASSERT_GE(fsRow, 0) << "the scratch file space shows below the node";
        clickRow(fsRow, false);
        ASSERT_GE(rowOf("/d"), 0) << "its directories show once it is opened";
    }
    // Clicks the selection squares of the rows named so ("" is the file space itself).
    void select(const std::vector<std::string> &names)
    {
        for (const std::string &n : names) clickRow(rowOf(n.empty() ? local : n), true);
        ASSERT_TRUE(XtIsSensitive(window()->runButton->getWidget()));
    }
    // A click on a button of the window, and the time to handle it (and the modal dialog it opens).
    void press(MotifComponent *button)
    {
        clickWidget(button->getWidget());
        settle(300);
    }
    // The toolbar's active/inactive button, and Yes to its question -> the child's status.
    int showInactiveVersions()
    {
        int rc = whileModal(
            [&] { press(window()->activeButton); },
            [&](const std::string &socket) { return clickLabels(socket, msg(kQuestionTitle), msgs({kYes})); });
        settle(300);
        return rc;
    }
    // Restore pressed while the child answers what the run asks; returns once the run's result is shown (or,
    // for a run that shows none, once the click was handled).
    int restore(const std::function<int(const std::string &)> &steps, bool result = true)
    {
        markLog();
        boxes.boxes.clear();
        return whileModal(
            [&] {
                clickWidget(window()->runButton->getWidget());
                for (int i = 0; i < (result ? 600 : 15) && boxes.boxes.empty(); ++i) settle(100);
                settle(200);
            },
            [&](const std::string &socket) {
                int rc = steps(socket);
                if (rc) showWhatIsVisible(socket, rc);
                return rc;
            });
    }
    // In the child whose step failed: what the windows showed, for the test's log.
    static void showWhatIsVisible(const std::string &socket, int rc)
    {
        fprintf(stderr, "step %d failed; visible widgets:\n", rc);
        UiTree t = vrktest::uiTree(socket);
        for (const UiWidget &w : t.widgets)
            if (w.visible && (w.has("title") || !w.label().empty() || !w.value().empty()))
                fprintf(stderr, "  %s %s title=%s label=%s value=%s\n", w.path.c_str(), w.cls.c_str(),
                        w.get("title").c_str(), w.label().c_str(), w.value().c_str());
    }
    // The destination dialog answered with OK as it opens (the original location).
    int destinationOk(const std::string &socket)
    {
        return clickLabels(socket, msg(kDestinationTitle), {msg(kDestinationOk)});
    }
    // Closing the finished run's progress window: the restore window closes with it (nothing asks it back).
    void closeRun()
    {
        controller->cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
        settle(300);
    }
    // The fixture's contents gone (the file space's directory stays, as a mount point does).
    void deleteFixture()
    {
        for (const fs::directory_entry &e : fs::directory_iterator(local)) fs::remove_all(e.path());
    }
    // diff -r of the kept copy and the restored tree below sub -> its output, empty when they are the same.
    std::string differences(const std::string &sub, const std::string &restored = "")
    {
        const std::string out = scratch.file("diff.out");
        int rc = vrktest::runProgram(
            {"/usr/bin/diff", "-r", "--no-dereference", kept + sub, restored.empty() ? local + sub : restored}, "",
            out);
        std::string text = vrktest::readText(out);
        return rc == 0 ? "" : "status " + std::to_string(rc) + ": " + text;
    }
    size_t objectQueries() { return received("BackQry").size(); }
};

// The dates of the verb log: yyyy-mm-ddThh:mm:ss.
std::string logDate(const vrDate_t &d)
{
    char text[32];
    snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned(d.year), unsigned(d.mon), unsigned(d.day),
             unsigned(d.hour), unsigned(d.min), unsigned(d.sec));
    return text;
}

} // namespace

TEST_F(WindowRestoreTest, TheDeletedFixtureIsRestoredToItsPlaceTheWayTheSelectionAsks)
{
    struct Case {
        const char *what;
        std::vector<std::string> rows; // selected below the file space; "" the file space itself
        bool inactive;                 // inactive versions shown (asked through the toolbar button)
        bool noQuery;
        std::vector<std::string> compared; // the subtrees restored, "" the whole fixture
    } const cases[] = {
        {"the file space", {""}, false, true, {""}},
        {"one directory", {"/d"}, false, true, {"/d"}},
        {"two directories", {"/d", "/e"}, false, false, {"/d", "/e"}},
        {"inactive versions shown", {""}, true, false, {""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        deleteFixture();
        openWindow();
        if (HasFatalFailure()) return;
        if (c.inactive) {
            ASSERT_EQ(showInactiveVersions(), 0);
            ASSERT_EQ(controller->showInactive, bTrue);
            expandFileSpace();
        }
        select(c.rows);
        if (HasFatalFailure()) return;
        ASSERT_EQ(restore([&](const std::string &socket) { return destinationOk(socket); }), 0);
        EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5017})) << "the success message";
        EXPECT_EQ(received("NoQueryRestore").size(), c.noQuery ? 1u : 0u);
        if (c.noQuery) {
            EXPECT_EQ(objectQueries(), 0u) << "the server drives the restore: no query for the objects";
        } else {
            EXPECT_GT(objectQueries(), 0u);
            EXPECT_FALSE(received("ObjRtrv").empty());
        }
        for (const std::string &sub : c.compared) EXPECT_EQ(differences(sub), "") << sub;
        closeRun();
        EXPECT_EQ(controller->window, nullptr);
    }
}

TEST_F(WindowRestoreTest, KeepWithApplyToAllKeepsTheExistingFiles)
{
    // The user's own changes to two files since the backup; a third file is gone.
    std::ofstream(local + "/top") << "changed top";
    std::ofstream(local + "/d/inner") << "changed inner";
    fs::remove(local + "/e/other");
    const std::string mine = scratch.file("mine");
    fs::copy_file(local + "/top", mine);
    fs::copy_file(local + "/d/inner", mine + ".inner");

    openWindow();
    if (HasFatalFailure()) return;
    // Options: prompt before an existing file is replaced.
    UiTree t = vrktest::uiTree(hookSocket, pump());
    const UiWidget *optionsButton = nullptr;
    for (const UiWidget *w : t.byPath("res21001"))
        if (w->visible && w->get("icon") == "option24") optionsButton = w;
    ASSERT_NE(optionsButton, nullptr);
    const int ox = optionsButton->centreX(), oy = optionsButton->centreY();
    ASSERT_EQ(whileModal(
                  [&] {
                      ASSERT_TRUE(session->click(ox, oy, 1, pump()));
                      settle(300);
                  },
                  [&](const std::string &socket) {
                      return clickLabels(socket, msg(kOptionsTitle), msgs({kPrompt, kOptionsOk}));
                  }),
              0);
    EXPECT_EQ(controller->restoreOptions->prompt, 1u);

    select({""});
    if (HasFatalFailure()) return;
    const int driven = restore([&](const std::string &socket) {
        if (int rc = destinationOk(socket)) return rc;
        // The first existing object: its prompt, apply-to-all switched on, then keep.
        UiTree tr;
        const UiWidget *shell = shellShowing(tr, socket, msg(kExistsTitle), msg(kKeep));
        if (!shell) return 30;
        const UiWidget *toggle = labelledIn(tr, shell, msg(kApplyToAll), "XmToggleButton");
        if (!toggle || toggle->value() != "0") return 31;
        return clickLabels(socket, msg(kExistsTitle), msgs({kApplyToAll, kKeep}));
    });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5017}));
    EXPECT_EQ(existsAsked, 1) << "keep all answered for the second existing file too";
    EXPECT_EQ(vrktest::runProgram({"/usr/bin/cmp", mine, local + "/top"}, "", ""), 0);
    EXPECT_EQ(vrktest::runProgram({"/usr/bin/cmp", mine + ".inner", local + "/d/inner"}, "", ""), 0);
    EXPECT_EQ(vrktest::readText(local + "/e/other"), "other data") << "the missing file is restored";
    EXPECT_EQ(differences("/d/sub"), "");
    closeRun();
}

TEST_F(WindowRestoreTest, TheDestinationCancelledTypedOrALinkThatIsRefused)
{
    const std::string elsewhere = scratch.file("elsewhere"), link = scratch.file("viaLink");
    ASSERT_TRUE(fs::create_directory(elsewhere));
    fs::create_directory_symlink(elsewhere, link);
    // The option that refuses to write through a symbolic link.
    options->optP->followsym = 2;
    deleteFixture();

    struct Case {
        const char *what;
        std::string typed;
        std::vector<unsigned> boxes;
        bool written;
    } const cases[] = {
        // A link as the destination: the message of return code 126 (no directory), nothing written through it.
        {"a link", link, {5075}, false},
        {"a directory", elsewhere, {5017}, true},
    };
    openWindow();
    if (HasFatalFailure()) return;
    // The refused run leaves the window and its selection as they were for the next case.
    select({"/d"});
    if (HasFatalFailure()) return;

    // Cancel in the destination dialog: nothing is asked of the server, the window and its record stay.
    ASSERT_EQ(restore(
                  [&](const std::string &socket) {
                      return clickLabels(socket, msg(kDestinationTitle), msgs({kOtherLocation, kDestinationCancel}));
                  },
                  false),
              0);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(received("NoQueryRestore").empty());
    EXPECT_TRUE(received("BackQry").empty());
    EXPECT_EQ(controller->destOptions->originalLocation, 1u);
    EXPECT_TRUE(window()->isManaged());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int driven = restore([&](const std::string &socket) {
            // Another location, its directory chooser, the path typed into the chooser's selection.
            if (int rc = clickLabels(socket, msg(kDestinationTitle), msgs({kOtherLocation, kChoose}))) return rc;
            UiTree tr;
            const UiWidget *field = find(tr, socket, [&](const UiTree &now) -> const UiWidget * {
                const UiWidget *chooser = shellTitled(now, msg(kChooserTitle));
                for (const UiWidget &w : now.widgets)
                    if (chooser && w.shell == chooser->shell && w.visible && w.name() == "Text") return &w;
                return nullptr;
            });
            if (int rc = childClick(field)) return 30 + rc;
            session->key({"End"});
            for (size_t i = 0; i < field->value().size() + 2; ++i) session->key({"BackSpace"});
            session->type(c.typed);
            if (int rc = clickLabels(socket, msg(kChooserTitle), msgs({kChooserOk}))) return 40 + rc;
            // Back in the destination dialog, which shows the typed directory.
            if (!shellShowing(tr, socket, msg(kDestinationTitle), c.typed)) return 50;
            return clickLabels(socket, msg(kDestinationTitle), msgs({kDestinationOk}));
        });
        EXPECT_EQ(driven, 0);
        EXPECT_EQ(boxes.messages(), c.boxes);
        EXPECT_EQ(std::string(controller->destOptions->destinationPath), c.typed);
        EXPECT_FALSE(fs::exists(local + "/d")) << "nothing went to the original place";
        if (c.written) {
            EXPECT_EQ(differences("/d", elsewhere + "/d"), "");
            closeRun();
        } else {
            EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing was written through the link";
            EXPECT_TRUE(window()->isManaged()) << "the restore window is shown again";
            ASSERT_FALSE(ctlfixture::FakeProgress::log.empty());
            EXPECT_EQ(ctlfixture::FakeProgress::log.back().rfind("hide ", 0), 0u) << "the progress window is hidden";
        }
    }
}

// A run in which objects failed never ends in the plain success box: the warning says how many failed and
// points at the failed list, whose reasons say what happened (a file where the path needs a directory).
TEST_F(WindowRestoreTest, FailedObjectsAreCountedInTheResultAndTheirReasonIsTold)
{
    struct Case {
        const char *what;
        std::vector<std::string> rows;
        std::string blocked; // made a file where the restore needs a directory
        bool someRestored;
    } const cases[] = {
        {"every object fails", {"/d"}, "/d", false},
        {"a directory below the one restored fails", {"/d"}, "/d/sub", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        deleteFixture();
        fs::create_directories(fs::path(local + c.blocked).parent_path());
        std::ofstream(local + c.blocked) << "a file in the way";
        openWindow();
        if (HasFatalFailure()) return;
        select(c.rows);
        if (HasFatalFailure()) return;
        ASSERT_EQ(restore([&](const std::string &socket) { return destinationOk(socket); }), 0);
        ASSERT_NE(controller->stats, nullptr);
        const unsigned failed = controller->stats->status.failed;
        EXPECT_GT(failed, 0u);
        EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5162})) << "never the plain success of 5017";
        char told[NL_MSG_MAX];
        nlsprintf(told, 5162, failed);
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(boxes.boxes[0].text, told);
        std::vector<std::string> reasons;
        LinkedList_t *list = controller->stats->status.failedList;
        ASSERT_NE(list, nullptr);
        for (llNode_t *n = list->llGetNextItem(list, nullptr); n; n = list->llGetNextItem(list, n))
            reasons.push_back(static_cast<FailedObjInfo *>(list->llGetData(list, n))->reason);
        EXPECT_NE(std::find(reasons.begin(), reasons.end(), msg(5075)), reasons.end())
            << ::testing::PrintToString(reasons);
        if (c.someRestored) { EXPECT_EQ(vrktest::readText(local + "/d/inner"), "inner data"); }
        closeRun();
        fs::remove(local + c.blocked);
    }
}

TEST_F(WindowRestoreTest, ThePointInTimeReachesTheQueriesAndTheInactiveToggleRebuildsTheTree)
{
    options->optP->guiTreeViewAfterBackup = 1; // the restore window comes back after each run
    openWindow();
    if (HasFatalFailure()) return;
    const vrDate_t before = controller->pointInTime->cgGetDateTime();
    const std::string nextYear = std::to_string(before.year + 1);

    // The point-in-time button: the dialog's toggle switched on and the year typed over, then OK.
    markLog();
    ASSERT_EQ(whileModal([&] { press(window()->pitButton); },
                         [&](const std::string &socket) {
                             UiTree t;
                             const UiWidget *shell = shellShowing(t, socket, msg(kPitTitle), msg(kUsePit));
                             if (!shell) return 20;
                             const std::string dialog = shell->shell;
                             if (int rc = clickLabels(socket, msg(kPitTitle), msgs({kUsePit}))) return rc;
                             const UiWidget *year = find(t, socket, [&](const UiTree &now) -> const UiWidget * {
                                 for (const UiWidget *w : now.byPath("res3012"))
                                     if (w->shell == dialog && w->visible && w->cls == "XmTextField") return w;
                                 return nullptr;
                             });
                             if (int rc = childClick(year)) return 20 + rc;
                             session->key({"End"});
                             for (int i = 0; i < 6; ++i) session->key({"BackSpace"});
                             session->type(nextYear);
                             return clickLabels(socket, msg(kPitTitle), msgs({kPitOk}));
                         }),
              0);
    settle(300);
    ASSERT_EQ(controller->usePointInTime, bTrue);
    const vrDate_t chosen = controller->pointInTime->cgGetDateTime();
    EXPECT_EQ(chosen.year, before.year + 1);
    const std::string pit = logDate(chosen);

    // The tree was built again as of that date: the file space's level asks for it.
    EXPECT_EQ(rowOf("/d"), -1) << "a new tree, its file space not opened yet";
    expandFileSpace();
    if (HasFatalFailure()) return;
    std::vector<std::string> asked = received("BackQry");
    ASSERT_FALSE(asked.empty());
    for (const std::string &l : asked) EXPECT_EQ(srvtreefixture::value(l, "pit"), pit) << l;
    for (const std::string &l : asked) EXPECT_EQ(srvtreefixture::value(l, "state"), "1") << l;

    // A restore of one directory as of the date: the server-driven way, asked as of the date; the window
    // comes back after the run, as the option asks, with the date still in force.
    deleteFixture();
    select({"/d"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(restore([&](const std::string &socket) { return destinationOk(socket); }), 0);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5017}));
    asked = received("NoQueryRestore");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(srvtreefixture::value(asked[0], "pit"), pit) << asked[0];
    EXPECT_EQ(differences("/d"), "");
    closeRun();
    ASSERT_NE(controller->window, nullptr);
    EXPECT_TRUE(window()->isManaged());
    EXPECT_EQ(controller->usePointInTime, bTrue);

    // Active and inactive versions, after the user agreed: another tree, whose queries ask for both.
    markLog();
    ASSERT_EQ(showInactiveVersions(), 0);
    EXPECT_EQ(controller->showInactive, bTrue);
    EXPECT_EQ(rowOf("/d"), -1);
    expandFileSpace();
    if (HasFatalFailure()) return;
    asked = received("BackQry");
    ASSERT_FALSE(asked.empty());
    for (const std::string &l : asked) EXPECT_EQ(srvtreefixture::value(l, "state"), "255") << l;
    for (const std::string &l : asked) EXPECT_EQ(srvtreefixture::value(l, "pit"), pit) << l;

    // Again as of the date, now the query way (inactive versions shown), its queries as of the date.
    deleteFixture();
    select({"/d"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(restore([&](const std::string &socket) { return destinationOk(socket); }), 0);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5017}));
    asked = received("BackQry");
    ASSERT_FALSE(asked.empty());
    for (const std::string &l : asked) EXPECT_EQ(srvtreefixture::value(l, "pit"), pit) << l;
    EXPECT_EQ(differences("/d"), "");
    closeRun();
}
