// The backup window with the real backup controller against the test server, clicked as a user does: the
// Local group opened with its tree symbol, the scratch file space selected with its selection square, and
// Backup pressed; the objects reach the server (the verbs in the log), the result box is the success
// message, and the selection is cleared so that Backup is insensitive again.
#include "wintest.h"
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "client/unx/dbackwin.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/motif/motdraw.h"
#include "common/fs/fslist.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/srvtreefixture.h"
#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace {

class WindowBackupTest : public srvtreefixture::ServerTreeFixture {
protected:
    ctlfixture::BoxRecorder boxes;
    ctlfixture::RecordingController app;
    vrktest::TempDir scratch;
    std::string local;
    wintest::World *world = nullptr;
    DcgBackupController *controller = nullptr;

    std::string moreInit() const override
    {
        return "DEFINE DOMAIN STANDARD\nDEFINE POLICYSET STANDARD STANDARD\n"
               "DEFINE MGMTCLASS STANDARD STANDARD STANDARD\nDEFINE COPYGROUP STANDARD STANDARD STANDARD\n"
               "ASSIGN DEFMGMTCLASS STANDARD STANDARD STANDARD\nACTIVATE POLICYSET STANDARD STANDARD\n";
    }
    void SetUp() override
    {
        if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (tools/install-deps)";
        world = &wintest::world();
        if (!world->session->ok()) GTEST_SKIP() << world->session->problem();
        ServerTreeFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(scratch.ok());
        local = scratch.file("local");
        ASSERT_EQ(mkdir(local.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((local + "/d").c_str(), 0755), 0);
        std::ofstream(local + "/d/inner") << "inner data";
        std::ofstream(local + "/top") << "top data";
        std::ofstream(scratch.file("mounts")) << "/dev/sda1 " << local << " ext4 rw 0 0\n";
        fsSetMountTablePath(scratch.file("mounts").c_str());
        ASSERT_EQ(CheckSession(sess, 1), 0) << messages.errorLog();
        ctlfixture::FakeProgress::install();
        DInstallLocalTreeWindows();
    }
    void TearDown() override
    {
        delete controller;
        if (world && world->app) vrktest::pumpApplication(world->app);
        fsSetMountTablePath(nullptr);
        if (world && world->session && world->session->ok()) ServerTreeFixture::TearDown();
    }
    vrktest::XPump pump() const
    {
        MotifApplication *a = world->app;
        return [a] { vrktest::pumpApplication(a); };
    }
    void settle(long ms = 150) const { vrktest::XSession::settle(pump(), ms); }
    DBackupByTree *window() const { return static_cast<DBackupByTree *>(controller->window); }
    // The row of the tree view showing the node named so, or -1.
    int rowOf(const std::string &name)
    {
        DHierArrayView *view = window()->treeView;
        for (int i = 0; i < view->getNumberOfCells(); ++i)
            if (name == controller->tree->cgGetNodeName(view->cellListPP[i]->data)) return i;
        return -1;
    }
    // A click on the tree symbol (expand) or the selection square of a row.
    void clickRow(int cell, bool selection)
    {
        DHierArrayView *view = window()->treeView;
        ASSERT_GE(cell, 0);
        Range row, r;
        view->getRangeForCellIndex(cell, &row);
        void *handle = view->cellListPP[cell]->data;
        DListDrawingEngineBase *engine = controller->tree->cgGetDrawingEngine(controller->tree->cgGetDataItem(handle));
        if (selection) engine->ciGetSelSymRect(handle, &row, &r);
        else
            engine->ciGetTreeSymRect(handle, &row, &r, view->drawingContext,
                                     controller->tree->cgGetNestingLevel(handle));
        Position rx = 0, ry = 0;
        XtTranslateCoords(view->cellArea->getWidget(),
                          static_cast<Position>(r.x1 + r.width / 2 - view->horizontalOffset),
                          static_cast<Position>(r.y1 + r.height / 2), &rx, &ry);
        ASSERT_TRUE(world->session->click(rx, ry, 1, pump()));
        settle(300);
    }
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
    Widget run = window()->runButton->getWidget();
    Position rx = 0, ry = 0;
    Dimension w = 0, h = 0;
    XtTranslateCoords(run, 0, 0, &rx, &ry);
    XtVaGetValues(run, XtNwidth, &w, XtNheight, &h, nullptr);
    ASSERT_TRUE(world->session->click(rx + w / 2, ry + h / 2, 1, pump()));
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
