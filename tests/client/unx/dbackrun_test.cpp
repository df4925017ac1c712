// The backup window with the real backup controller against the test server, clicked as a user does: the
// Local group opened with its tree symbol, the scratch file space selected with its selection square, and
// Backup pressed; the objects reach the server (the verbs in the log), the result box is the success
// message, and the selection is cleared so that Backup is insensitive again.
#include "winsrvfixture.h"
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "client/unx/dbackwin.h"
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

    std::string moreInit() const override { return srvtreefixture::kStandardPolicy; }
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
