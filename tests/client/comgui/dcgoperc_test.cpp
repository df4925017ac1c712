// The shape the five operation controllers share: each of them deleted in the middle of a run, with its
// failed list open, takes the run down in one order: the failed list, the progress window, then the operation
// window and only then the tree that window shows.
#include <gtest/gtest.h>
#include "client/comgui/dcgarchc.h"
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcgdelc.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgrestc.h"
#include "client/comgui/dcgretrc.h"
#include "client/comgui/dcgrstat.h"
#include "client/comgui/dcgrtvtree.h"
#include "client/comgui/dcgsrvtree.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/opfixture.h"
#include <string>
#include <vector>

namespace {

using ctlfixture::FakeProgress;

// Everything of a run notes its end in the progress windows' log, in order.
std::vector<std::string> &ends() { return FakeProgress::log; }

// Installed in the tree: it goes with the tree.
class TreeMark : public DcgDrawingEngine {
public:
    // Runs as part of the tree's own destruction, which puts the tree's end into the same log as
    // the windows'.
    ~TreeMark() override { ends().push_back("tree"); }
};

// The failed list as the real one closes: it tells its controller, then goes.
class ClosingFailedView : public ctlfixture::FakeFailedView {
public:
    // The order matters: the controller is told while this object still exists, and the deletion
    // comes last because no member may be touched after it. The view must therefore be made with
    // new, and a caller must not use it after this call. Without a controller the inform is
    // skipped.
    int ciDestroyListView() override
    {
        ends().push_back("failed list");
        if (controller) controller->cgListenToInforms(INFORM_FAILED_LIST_CLOSED, nullptr);
        delete this;
        return 1;
    }
};

// The operation windows, doing nothing but being removed.
template <typename View> class QuietView : public ctlfixture::StandInView<QuietView<View>, View> {
};
// Backup and archive options are returned by value, so an empty record is enough here.
class BackupWindow : public QuietView<DcgBackupView> {
public:
    void ciInitializeOptions(DcgBaOptions) override {}
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgClientFileSystemTree *) override {}
    DcgBaOptions ciGetOptions() override { return {}; }
};
class ArchiveWindow : public QuietView<DcgArchiveView> {
public:
    void ciInitializeOptions(DcgArOptions) override {}
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgClientFileSystemTree *) override {}
    DcgArOptions ciGetOptions() override { return {}; }
};
// An archive delete has no options to set or return, only its tree.
class ArchiveDeleteWindow : public QuietView<DcgArchiveDeleteView> {
public:
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgServerRtrvFileSystemTree *) override {}
};
// Restore options go by pointer, and null stands for none. That is enough because the test takes a
// run down and never starts one through the window.
class RestoreWindow : public QuietView<DcgRestoreView> {
public:
    void ciInitializeOptions(DcgRestOptions *) override {}
    void ciInitializeWindowItems(DcgDateTime *, vrBool_t *, vrBool_t) override {}
    void ciClearListboxes() override {}
    void ciInitializeListboxes(DcgServerFileSystemTree *, vrBool_t) override {}
    DcgRestOptions *ciGetOptions() override { return nullptr; }
};
// Shares the option record with restore but shows the same kind of tree as archive delete.
class RetrieveWindow : public QuietView<DcgRetrieveView> {
public:
    void ciInitializeOptions(DcgRestOptions *) override {}
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgServerRtrvFileSystemTree *) override {}
    DcgRestOptions *ciGetOptions() override { return nullptr; }
};

// One operation: its controller, window, tree and statistics, and how its window is removed.
template <typename Controller, typename Window, typename Tree, typename Stats, cliFuncState_t operation,
          cgActivityWindowType kind>
struct Operation {
    using ControllerType = Controller;
    // Finds the view type from the controller's window member and installs a removal function in
    // the one matching hook; the other hooks stay as they are. The function logs "window" before
    // it deletes, so anything logged later ended after the window did.
    static void hooks()
    {
        using View = std::remove_pointer_t<decltype(Controller::window)>;
        // The lambda captures nothing, which is what lets it become the plain function pointer
        // that the hook takes.
        void (*remove)(View *) = [](View *w) {
            ends().push_back("window");
            delete w;
        };
        // The branches must be if constexpr: the removal function takes this operation's view
        // type, so assigning it to another view's hook would not compile. In a template the
        // branches not taken are dropped.
        if constexpr (std::is_same_v<View, DcgBackupView>) dcgViews.destroyBackupByTree = remove;
        if constexpr (std::is_same_v<View, DcgArchiveView>) dcgViews.destroyArchiveByTree = remove;
        if constexpr (std::is_same_v<View, DcgArchiveDeleteView>) dcgViews.destroyArchiveDeleteByTree = remove;
        if constexpr (std::is_same_v<View, DcgRestoreView>) dcgViews.destroyRestoreByTree = remove;
        if constexpr (std::is_same_v<View, DcgRetrieveView>) dcgViews.destroyRetrieveByTree = remove;
    }
    // A local tree takes only its operation, while the server trees take a session first. Null
    // does for the session, since no node is loaded here.
    static Tree *tree()
    {
        if constexpr (std::is_same_v<Tree, DcgClientFileSystemTree>) return new Tree(operation);
        else return new Tree(nullptr, operation);
    }
    // The restore statistics take one argument more than the backup statistics, hence the two
    // forms.
    static Stats *stats(DcgBaseController *c)
    {
        if constexpr (std::is_same_v<Stats, DcgBackupStats>) return new Stats(c, nullptr, operation, bTrue);
        else return new Stats(c, nullptr, operation, bTrue, nullptr);
    }
    // The progress window's kind follows the statistics: backup, archive and archive delete use
    // the backup kind, restore and retrieve the restore kind.
    static constexpr cgActivityWindowType activityKind = kind;
    using WindowType = Window;
};

using Operations =
    ::testing::Types<Operation<DcgBackupController, BackupWindow, DcgClientFileSystemTree, DcgBackupStats,
                               cliFuncBackup, cgActivityBackup>,
                     Operation<DcgArchiveController, ArchiveWindow, DcgClientFileSystemTree, DcgBackupStats,
                               cliFuncArchive, cgActivityBackup>,
                     Operation<DcgArchiveDeleteController, ArchiveDeleteWindow, DcgServerRtrvFileSystemTree,
                               DcgBackupStats, cliFuncArchiveDelete, cgActivityBackup>,
                     Operation<DcgRestoreController, RestoreWindow, DcgServerFileSystemTree, DcgRestoreStats,
                               cliFuncRestore, cgActivityRestore>,
                     Operation<DcgRetrieveController, RetrieveWindow, DcgServerRtrvFileSystemTree, DcgRestoreStats,
                               cliFuncRetrieve, cgActivityRestore>>;

// The parent controller is a fixture member, so it outlives the operation controller that the test
// body deletes.
template <typename Op> class OperationTeardown : public ::testing::Test {
protected:
    ctlfixture::BoxRecorder boxes;
    ctlfixture::RecordingController app;
};
TYPED_TEST_SUITE(OperationTeardown, Operations);

TYPED_TEST(OperationTeardown, ARunGoesBeforeTheWindowAndTheWindowBeforeItsTree)
{
    FakeProgress::install();
    TypeParam::hooks();
    // Made with new because its deletion is the step under test.
    auto *c = new typename TypeParam::ControllerType(&this->app, nullptr, nullptr, nullptr);
    c->window = new typename TypeParam::WindowType();
    c->tree = TypeParam::tree();
    // The tree now owns the mark, and deleting the tree deletes it.
    c->tree->cgAddDrawingEngine(nodeFile, new TreeMark());
    c->activity = new DcgActivityController(c);
    c->activity->cgCreateActivityWindow(TypeParam::activityKind, nullptr, nullptr);
    c->stats = TypeParam::stats(c);
    c->stats->cgSetActivityView(c->activity);
    // The list is tied in from three sides: it knows the controller it must inform, and both the
    // controller and the statistics point to it. It deletes itself when closed, so the test never
    // does.
    auto *list = new ClosingFailedView();
    list->ciSetController(c);
    c->failedList = list;
    c->stats->cgSetFailedListView(list);
    // The name is read now because the window is gone after the deletion; at(0) throws if none was
    // created.
    const std::string progress = FakeProgress::alive.at(0)->name;
    // Drops what the setup logged, so that the comparison below sees the teardown alone.
    ends().clear();

    delete c;
    // Comparing the whole log checks the order and also that each part ends exactly once. The
    // window must go before the tree because it still shows the tree's nodes.
    EXPECT_EQ(ends(), (std::vector<std::string>{"failed list", "destroy " + progress, "window", "tree"}));
    EXPECT_TRUE(FakeProgress::alive.empty());
}

} // namespace
