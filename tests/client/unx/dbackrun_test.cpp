// The backup window with the real backup controller against the test server, clicked as a user does: the
// Local group opened with its tree symbol, the scratch file space selected with its selection square, and
// Backup pressed; the objects reach the server (the verbs in the log), the result box is the success
// message, and the selection is cleared so that Backup is insensitive again. The wheel over a selection square
// selects nothing; during a slowed run the progress window can be seen through the test hook.
#include "winsrvfixture.h"
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "client/unx/dbackwin.h"
#include "client/unx/dprogview.h"
#include "client/unx/modalguard.h"
#include "common/fs/fslist.h"
#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace {

class WindowBackupTest : public winsrvfixture::WindowServerFixture {
protected:
    vrktest::TempDir scratch;
    std::string local;
    DcgBackupController *controller = nullptr;

    std::string moreInit() const override { return srvtreefixture::kStandardPolicy + serverFaults(); }
    virtual std::string serverFaults() const { return ""; }
    void SetUp() override
    {
        WindowServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(scratch.ok());
        local = scratch.file("local");
        ASSERT_EQ(mkdir(local.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((local + "/d").c_str(), 0755), 0);
        std::ofstream(local + "/d/inner") << "inner data";
        std::ofstream(local + "/top") << "top data";
        std::ofstream(scratch.file("mounts")) << "/dev/sda1 " << local << " ext4 rw 0 0\n";
        fsSetMountTablePath(scratch.file("mounts").c_str());
        ASSERT_EQ(CheckSession(sess, 1), 0) << messages.errorLog();
        DInstallLocalTreeWindows();
    }
    void TearDown() override
    {
        delete controller;
        fsSetMountTablePath(nullptr);
        WindowServerFixture::TearDown();
    }
    DBackupByTree *window() const { return static_cast<DBackupByTree *>(controller->window); }
    int rowOf(const std::string &name)
    {
        return WindowServerFixture::rowOf(window()->treeView, controller->tree, name);
    }
    void clickRow(int cell, bool selection)
    {
        WindowServerFixture::clickRow(window()->treeView, controller->tree, cell, selection);
    }
    // One wheel step (button 4 up, 5 down) with the pointer over the selection square of a row.
    void wheelOverSquare(int cell, const char *button)
    {
        ASSERT_GE(cell, 0);
        DHierArrayView *view = window()->treeView;
        Range row, r;
        view->getRangeForCellIndex(cell, &row);
        void *handle = view->cellListPP[cell]->data;
        ciListEngine(controller->tree->cgGetDrawingEngine(controller->tree->cgGetDataItem(handle)))
            ->ciGetSelSymRect(handle, &row, &r);
        Position rx = 0, ry = 0;
        XtTranslateCoords(view->cellArea->getWidget(),
                          static_cast<Position>(r.x1 + r.width / 2 - view->horizontalOffset),
                          static_cast<Position>(r.y1 + r.height / 2), &rx, &ry);
        ASSERT_EQ(
            session->xdotool({"mousemove", std::to_string(rx), std::to_string(ry), "click", button}, nullptr, pump()),
            0);
        settle(300);
    }
};

// A server that holds every answer, so that a run of a few files lasts seconds.
class SlowServerBackupTest : public WindowBackupTest {
protected:
    std::string serverFaults() const override { return "FAULT DELAY 120\n"; }
};

} // namespace

TEST_F(WindowBackupTest, TheSelectedFileSpaceIsBackedUpFromTheWindow)
{
    controller = new DcgBackupController(&app, world->app, nullptr, sess);
    controller->cgListenToInforms(INFORM_BACKUP_OPEN, nullptr);
    ASSERT_NE(controller->window, nullptr);
    settle(800);
    ASSERT_TRUE(window()->isManaged());
    clickRow(rowOf("Local"), false);
    ASSERT_GE(rowOf(local), 0) << "the scratch file space shows below Local";
    EXPECT_FALSE(XtIsSensitive(window()->runButton->getWidget()));
    clickRow(rowOf(local), true);
    ASSERT_TRUE(XtIsSensitive(window()->runButton->getWidget()));

    markLog();
    clickWidget(window()->runButton->getWidget());
    for (int i = 0; i < 100 && received("EndTxn").empty(); ++i) settle(100);
    settle(300);
    std::vector<std::string> names;
    for (const std::string &l : received("BackIns")) names.push_back(srvtreefixture::value(l, "ll"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "inner")) << ::testing::PrintToString(names);
    EXPECT_TRUE(std::count(names.begin(), names.end(), "top")) << ::testing::PrintToString(names);
    EXPECT_FALSE(received("EndTxn").empty());
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5014})) << "the success message";
    ASSERT_NE(controller->window, nullptr);
    EXPECT_FALSE(XtIsSensitive(window()->runButton->getWidget())) << "the selection is cleared after the run";
}

TEST_F(WindowBackupTest, TheWheelOverASelectionSquareSelectsNothing)
{
    controller = new DcgBackupController(&app, world->app, nullptr, sess);
    controller->cgListenToInforms(INFORM_BACKUP_OPEN, nullptr);
    ASSERT_NE(controller->window, nullptr);
    settle(800);
    for (const char *button : {"5", "4"}) {
        SCOPED_TRACE(button);
        wheelOverSquare(rowOf("Local"), button);
        EXPECT_FALSE(XtIsSensitive(window()->runButton->getWidget())) << "nothing is selected";
    }
    clickRow(rowOf("Local"), false);
    ASSERT_GE(rowOf(local), 0);
    wheelOverSquare(rowOf(local), "5");
    EXPECT_FALSE(XtIsSensitive(window()->runButton->getWidget()));
    clickRow(rowOf(local), true);
    EXPECT_TRUE(XtIsSensitive(window()->runButton->getWidget())) << "a click still selects";
}

// While the backup runs, a user's view of the screen (the test hook, asked from another process) shows the
// progress window with its figures.
TEST_F(SlowServerBackupTest, TheProgressWindowCanBeSeenDuringTheRun)
{
    for (int i = 0; i < 12; ++i) std::ofstream(local + "/d/file" + std::to_string(i)) << "data " << i;
    const DcgViews saved = dcgViews;
    DInstallProgressViews();
    controller = new DcgBackupController(&app, world->app, nullptr, sess);
    controller->cgListenToInforms(INFORM_BACKUP_OPEN, nullptr);
    ASSERT_NE(controller->window, nullptr);
    settle(800);
    clickRow(rowOf("Local"), false);
    clickRow(rowOf(local), true);
    ASSERT_TRUE(XtIsSensitive(window()->runButton->getWidget()));

    markLog();
    wintest::ModalGuard guard(world->app); // only for its bounded wait on the child
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        guard.inChild();
        vrktest::UiTree t;
        const vrktest::UiWidget *progress = find(t, hookSocket,
                                                 [](const vrktest::UiTree &tr) { return shellTitled(tr, "[15170]"); });
        _exit(progress ? 0 : 4);
    }
    clickWidget(window()->runButton->getWidget());
    for (int i = 0; i < 300 && received("EndTxn").empty(); ++i) settle(100);
    settle(300);
    EXPECT_EQ(guard.finish(), 0) << "the progress window was seen while the backup ran";
    EXPECT_FALSE(received("EndTxn").empty());
    dcgViews = saved;
}
