// The file-space delete dialog under mwm with its controller against the test server: Delete offered only
// while something is selected, three file spaces selected by clicks and Delete pressed; the questions
// answered yes then no give one FSDel, and the third file space is never asked for. Cancel deletes nothing.
#include "wintest.h"
#include "client/comgui/dcgdelc.h"
#include "client/comgui/dcginform.h"
#include "client/unx/dfsdel.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/srvtreefixture.h"
#include <sys/wait.h>

namespace {

using vrktest::UiTree;
using vrktest::UiWidget;

class FilespaceDeleteDialogTest : public srvtreefixture::ServerTreeFixture {
protected:
    wintest::World *world = nullptr;
    ctlfixture::BoxRecorder boxes;
    int cellHeight = 0;

    void SetUp() override
    {
        if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (tools/install-deps)";
        world = &wintest::world();
        if (!world->session->ok()) GTEST_SKIP() << world->session->problem();
        ASSERT_NE(world->app, nullptr);
        ServerTreeFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(fileSpace("/fs2"), 0u);
        ASSERT_NE(fileSpace("/fs3"), 0u);
        dcgViews.doFilespaceDelete = DFilespaceDeleteDialog::ciDoFilespaceDelete;
        // The rows' height, the same in every cell list of the application.
        auto *probe = new MotifDialogShell(world->app, "probeShell", world->app, 'C');
        auto *view = new DHierArrayView(probe->getForm(), "probe", world->app);
        *probe->getForm() += view;
        cellHeight = view->cellHeight;
        delete probe;
        ASSERT_GT(cellHeight, 0);
    }
    void TearDown() override
    {
        if (world && world->app) vrktest::pumpApplication(world->app);
        ServerTreeFixture::TearDown();
    }
    // Runs the controller's dialog while a child clicks as the user: the rows given (0 the machine), then
    // the button of that widget name.
    int run(const std::vector<int> &rows, const std::string &button)
    {
        fflush(stdout);
        fflush(stderr);
        wintest::ModalGuard guard(world->app);
        pid_t child = fork();
        if (child == 0) {
            guard.inChild();
            _exit(steps(rows, button));
        }
        guard.watch(child);
        DcgFilespaceDeleteController c(nullptr, nullptr, nullptr, sess);
        c.cgListenToInforms(INFORM_OPEN, nullptr);
        return guard.finish();
    }
    static const UiWidget *named(const UiTree &t, const std::string &shell, const std::string &name)
    {
        for (const UiWidget &w : t.widgets)
            if (w.shell == shell && w.visible && w.name() == name) return &w;
        return nullptr;
    }
    int steps(const std::vector<int> &rows, const std::string &button)
    {
        vrktest::XSession *x = world->session.get();
        UiTree t;
        std::string shell;
        for (int i = 0; i < 200 && shell.empty(); ++i) {
            t = vrktest::uiTree(world->hookSocket);
            for (const UiWidget &w : t.widgets)
                if (w.visible && w.name() == "res2601.GraphicDA") shell = w.shell;
            if (shell.empty()) usleep(50000);
        }
        if (shell.empty()) return 20;
        // Where the widgets are is read once the window manager has placed the dialog.
        usleep(300000);
        t = vrktest::uiTree(world->hookSocket);
        const UiWidget *remove = named(t, shell, "res2602");
        if (!remove || remove->sensitive) return 21; // nothing selected yet
        const UiWidget *cells = named(t, shell, "res2601.GraphicDA");
        const int left = cells->x, top = cells->y;
        for (int row : rows)
            if (!x->click(left + cellHeight / 2, top + row * cellHeight + cellHeight / 2)) return 22;
        usleep(300000);
        t = vrktest::uiTree(world->hookSocket);
        remove = named(t, shell, "res2602");
        if (!remove || remove->sensitive != !rows.empty()) return 23;
        const UiWidget *target = named(t, shell, button);
        if (!target) return 24;
        return x->click(target->centreX(), target->centreY()) ? 0 : 25;
    }
};

TEST_F(FilespaceDeleteDialogTest, ThreeSelectedAnsweredYesThenNoDeleteOne)
{
    boxes.answers = {1, 0};
    markLog();
    EXPECT_EQ(run({1, 2, 3}, "res2602"), 0);
    // The first asked is deleted, the second declined ends the round: the third is never asked.
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5142, 5133, 5142, 5132}));
    EXPECT_EQ(received("FSDel").size(), 1u);
    EXPECT_TRUE(
        world->session->waitForNoWindow("res2600|\\[15880\\]", [this] { vrktest::pumpApplication(world->app); }));
}

TEST_F(FilespaceDeleteDialogTest, CancelDeletesNothing)
{
    markLog();
    EXPECT_EQ(run({}, "res1033"), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(received("FSDel").empty());
}

} // namespace
