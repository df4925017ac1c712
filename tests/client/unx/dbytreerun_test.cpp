// The archive-delete window with the real archive-delete controller against the test server, clicked as a
// user does: the controller opens the window through its creation hook, one description is selected with its
// selection square and Delete pressed; the confirmed deletion reaches the server (ArchDel in the verb log)
// and is reported; the window closes with the run, and, opened again without the deleted description, also
// through the window manager's close, each time telling the application controller.
#include "winsrvfixture.h"
#include "client/comgui/dcgdelc.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgrtvtree.h"
#include "client/unx/dbytree.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include <algorithm>

namespace {

class WindowArchiveDeleteTest : public winsrvfixture::WindowServerFixture {
protected:
    DcgArchiveDeleteController *controller = nullptr;

    void SetUp() override
    {
        WindowServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DInstallServerTreeWindows();
        ASSERT_EQ(storeArchive("", "/u", CU_OBJ_DIR, 10, "d1"), 0);
        ASSERT_EQ(storeArchive("/u", "/f", CU_OBJ_FILE, 10, "d1"), 0);
        ASSERT_EQ(storeArchive("", "/v", CU_OBJ_DIR, 10, "d2"), 0);
        ASSERT_EQ(storeArchive("/v", "/h", CU_OBJ_FILE, 10, "d2"), 0);
    }
    void TearDown() override
    {
        delete controller;
        WindowServerFixture::TearDown();
    }
    DArchiveDeleteByTree *window() const { return static_cast<DArchiveDeleteByTree *>(controller->window); }
    int rowOf(const std::string &name)
    {
        return WindowServerFixture::rowOf(window()->treeView, controller->tree, name);
    }
    void clickButton(MotifComponent *c)
    {
        clickWidget(c->getWidget());
        settle(300);
    }
};

} // namespace

TEST_F(WindowArchiveDeleteTest, ADescriptionSelectedInTheWindowIsDeleted)
{
    controller = new DcgArchiveDeleteController(&app, world->app, nullptr, sess);
    controller->cgListenToInforms(INFORM_OPEN, nullptr);
    ASSERT_NE(controller->window, nullptr);
    settle(800);
    ASSERT_TRUE(window()->isManaged());
    int d2 = rowOf("d2");
    ASSERT_GE(d2, 0) << "the descriptions are the tree's first level";
    EXPECT_FALSE(XtIsSensitive(window()->runButton->getWidget()));
    clickRow(window()->treeView, controller->tree, d2, true);
    ASSERT_TRUE(XtIsSensitive(window()->runButton->getWidget()));

    markLog();
    boxes.answers = {1};
    clickButton(window()->runButton);
    EXPECT_FALSE(received("ArchDel").empty());
    const std::vector<unsigned> shown = boxes.messages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 5140u), shown.end()) << "the deletion was confirmed first";
    EXPECT_NE(std::find(shown.begin(), shown.end(), 5138u), shown.end()) << "and reported";

    // Closing the finished run's window closes the selection window too (it is not asked back after a run).
    controller->cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
    settle(300);
    EXPECT_EQ(controller->window, nullptr);
    EXPECT_EQ(std::count(app.informs.begin(), app.informs.end(), INFORM_ARCHIVE_DELETE_CLOSED), 1);
    EXPECT_TRUE(world->session->waitForNoWindow("\\[15890\\]", pump()));

    // Opened again, the window manager's close: the controller removes the window from inside its callback.
    controller->cgListenToInforms(INFORM_OPEN, nullptr);
    ASSERT_NE(controller->window, nullptr);
    settle(800);
    EXPECT_EQ(rowOf("d2"), -1) << "the deleted description is gone";
    clickButton(window()->statusLabel);
    ASSERT_TRUE(world->session->key({"alt+F4"}, pump()));
    settle(300);
    EXPECT_EQ(controller->window, nullptr);
    EXPECT_EQ(std::count(app.informs.begin(), app.informs.end(), INFORM_ARCHIVE_DELETE_CLOSED), 2);
    EXPECT_TRUE(world->session->waitForNoWindow("\\[15890\\]", pump()));
}
