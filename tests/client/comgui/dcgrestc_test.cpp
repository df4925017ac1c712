// The restore controller against the test server, after a backup of a scratch file space by the backup
// controller: one directory of active versions restored to its place through the restore the server drives
// (NoQueryRestore in the verb log, the file whole again); two selections through the query path with an
// existing file kept by the prompt's answer; the tree rebuilt with inactive versions; nothing selected,
// nothing asked; and the window back after a run when the option asks for it.
#include <gtest/gtest.h>
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgrestc.h"
#include "client/comgui/dcgsrvtree.h"
#include "common/fs/fslist.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/opfixture.h"
#include "tests/client/comgui/srvtreefixture.h"
#include "tests/support/extcmd.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using ctlfixture::FakeProgress;
using namespace treefixture;

// Window for the preparing backup only. It keeps the tree and options it is given and logs no
// calls.
class NullBackupView : public ctlfixture::StandInView<NullBackupView, DcgBackupView, ctlfixture::kLogNone> {
public:
    DcgClientFileSystemTree *tree = nullptr;
    DcgBaOptions options{};
    void ciInitializeOptions(DcgBaOptions o) override { options = o; }
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgClientFileSystemTree *t) override { tree = t; }
    DcgBaOptions ciGetOptions() override
    {
        // The type is chosen in a copy, so the options received from the controller stay
        // unchanged.
        DcgBaOptions o = options;
        o.chosenType = 2;
        return o;
    }
};

// Records the calls that clear or fill its list boxes. The options pointer is kept and handed back
// as it came; the view doesn't own the record.
class FakeRestoreView
    : public ctlfixture::StandInView<FakeRestoreView, DcgRestoreView, ctlfixture::kLogShow | ctlfixture::kLogHide> {
public:
    // Static, so the calls can be read without a pointer to the window and outlive it. SetUp has
    // to empty it for each test.
    static inline std::vector<std::string> calls;
    DcgRestOptions *options = nullptr;
    void ciInitializeOptions(DcgRestOptions *o) override { options = o; }
    void ciInitializeWindowItems(DcgDateTime *, vrBool_t *, vrBool_t) override {}
    void ciClearListboxes() override { calls.push_back("clear"); }
    void ciInitializeListboxes(DcgServerFileSystemTree *, vrBool_t) override { calls.push_back("tree"); }
    DcgRestOptions *ciGetOptions() override { return options; }
};

// A file that can't be opened gives an empty string, so a comparison with expected data fails
// instead of throwing.
std::string contents(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RestoreControllerTest : public ctlfixture::OperationFixture {
protected:
    // Static because the hook that counts is a lambda without captures and can't reach the fixture
    // object.
    static inline int existsAsked = 0;

    std::string moreInit() const override { return srvtreefixture::kStandardPolicy; }
    void fillLocal() override
    {
        // The directory has to exist before the file in it is written.
        ASSERT_EQ(mkdir((local + "/d").c_str(), 0755), 0);
        // The temporary stream closes at the end of the statement, so the data is on disk before
        // the backup reads it.
        std::ofstream(local + "/d/inner") << "inner data";
        std::ofstream(local + "/top") << "top data";
    }
    void SetUp() override
    {
        OperationFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be
        // checked here before its session is used.
        if (HasFatalFailure()) return;
        existsAsked = 0;
        dcgViews.doFileExists = [](const char *, const char *, const char *, const char *, const char *, const char *,
                                   const char *, int, MotifComponent *, MotifComponent *) {
            ++existsAsked;
            return 142; // keep
        };
        // Answers the destination prompt with the original location, so restored files land in the
        // scratch directory again.
        dcgViews.doRestoreDestination = [](DcgRestoreDestOptions *d, MotifComponent *, MotifComponent *) {
            d->originalLocation = 1;
            return 0;
        };
        // The backup comes first, and its message boxes are cleared afterwards, so each test sees
        // only its own. The informs in app are not cleared: a test that compares them finds the
        // backup's closing inform first.
        backUp();
        boxes.boxes.clear();
        FakeRestoreView::calls.clear();
        ctlfixture::useViews<FakeRestoreView>(&DcgViews::createRestoreByTree, &DcgViews::destroyRestoreByTree);
    }
    // Backs the scratch file space up with the backup controller.
    void backUp()
    {
        dcgViews.createBackupByTree = [](MotifComponent *, MotifComponent *) -> DcgBackupView * {
            return new NullBackupView;
        };
        // The backup window is made with new by the hook above and has to be deleted here.
        dcgViews.destroyBackupByTree = [](DcgBackupView *w) { delete w; };
        // Lives only in this function but uses the fixture's session, which the restore controller
        // takes over afterwards.
        DcgBackupController b(&app, nullptr, nullptr, sess);
        b.cgListenToInforms(INFORM_BACKUP_OPEN, nullptr);
        ASSERT_NE(b.tree, nullptr);
        void *group = at(*b.tree, {"Local"});
        ASSERT_NE(group, nullptr);
        // The group must be loaded before the scratch file space can be found below it.
        b.tree->cgLoadNode(group, bTrue, bFalse);
        void *vol = at(*b.tree, {"Local", local});
        ASSERT_NE(vol, nullptr);
        b.tree->cgSetSelectionState(vol, selWhole, bTrue);
        b.cgListenToInforms(INFORM_BACKUP_RUN, nullptr);
        // Exactly this one message shows that the run ended as expected; the restore tests depend
        // on the versions it stored.
        ASSERT_EQ(boxes.messages(), (std::vector<unsigned>{5014}));
        // Closing the progress window ends the operation, which the parent sees as
        // INFORM_BACKUP_CLOSED.
        b.cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
    }
    // The restore window opened and the entries named selected below the file space.
    void select(DcgRestoreController &c, const std::vector<std::string> &names)
    {
        DcgServerFileSystemTree *t = c.tree;
        ASSERT_NE(t, nullptr);
        void *vol = find(*t, t->cgGetRoot(), local);
        ASSERT_NE(vol, nullptr) << ::testing::PrintToString(children(*t, t->cgGetRoot()));
        // Loads the file space's entries from the server; the names are looked up among them.
        t->cgLoadNode(vol, bTrue, bFalse);
        for (const std::string &n : names) {
            void *node = find(*t, vol, n);
            ASSERT_NE(node, nullptr) << n;
            t->cgSetSelectionState(node, selWhole, bTrue);
        }
    }
};

TEST_F(RestoreControllerTest, OneActiveDirectoryGoesTheServerDrivenWay)
{
    // With the file gone, its content afterwards can only come from the restore.
    std::filesystem::remove(local + "/d/inner");
    DcgRestoreController c(&app, nullptr, nullptr, sess);
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    select(c, {"/d"});
    // Set after the tree was loaded, so the verbs counted below are those of the run and not of
    // the window's own queries.
    markLog();
    c.cgListenToInforms(INFORM_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5017}));
    EXPECT_EQ(received("NoQueryRestore").size(), 1u);
    EXPECT_EQ(contents(local + "/d/inner"), "inner data");
    c.cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
    // The first inform was left by the backup in SetUp, the second is this controller's.
    EXPECT_EQ(app.informs, (std::vector<unsigned short>{INFORM_BACKUP_CLOSED, INFORM_RESTORE_CLOSED}));
}

TEST_F(RestoreControllerTest, TwoSelectionsGoByQueryAndAnExistingFileIsKept)
{
    // One file is missing and one differs from its backed-up version, so the same run has to write
    // the first and ask about the second.
    std::filesystem::remove(local + "/top");
    std::ofstream(local + "/d/inner") << "changed here";
    DcgRestoreController c(&app, nullptr, nullptr, sess);
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    c.restoreOptions->prompt = 1; // REPLACE PROMPT
    select(c, {"/d", "/top"});
    markLog();
    c.cgListenToInforms(INFORM_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5017}));
    EXPECT_TRUE(received("NoQueryRestore").empty());
    EXPECT_FALSE(received("BackQry").empty());
    EXPECT_EQ(contents(local + "/top"), "top data");
    // Only /d/inner raises the question: /top was removed, and the existing directory /d doesn't
    // ask.
    EXPECT_EQ(existsAsked, 1);
    // The answer was to keep, so the changed text remains and not the "inner data" of the backup.
    EXPECT_EQ(contents(local + "/d/inner"), "changed here");
}

TEST_F(RestoreControllerTest, InactiveVersionsRebuildTheTreeAndNothingSelectedAsksNothing)
{
    DcgRestoreController c(&app, nullptr, nullptr, sess);
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    // The inform works as a switch: the object state goes from 1 to 0xFF and back to 1, and the
    // tree is built anew each time.
    EXPECT_EQ(c.tree->queryAttr.objState, 1);
    c.cgListenToInforms(INFORM_SHOW_INACTIVE, nullptr);
    EXPECT_EQ(c.tree->queryAttr.objState, 0xFF);
    c.cgListenToInforms(INFORM_SHOW_INACTIVE, nullptr);
    EXPECT_EQ(c.tree->queryAttr.objState, 1);
    // Opening fills the boxes once, and each of the two switches clears twice and fills once: 1 +
    // 3 + 3 = 7 calls.
    EXPECT_EQ(FakeRestoreView::calls,
              (std::vector<std::string>{"tree", "clear", "clear", "tree", "clear", "clear", "tree"}));
    markLog();
    // With nothing selected the run ends before a query is sent or a progress window is made.
    c.cgListenToInforms(INFORM_RUN, nullptr);
    EXPECT_TRUE(received("BackQry").empty());
    EXPECT_TRUE(FakeProgress::alive.empty());
}

} // namespace

namespace {

TEST_F(RestoreControllerTest, WithoutAnInterruptedRestoreTheRestartPromptSaysSo)
{
    DcgRestoreController c(&app, nullptr, nullptr, sess);
    // Finding nothing to restart gives -1 and one message, and no activity is created.
    EXPECT_EQ(c.cgListenToInforms(INFORM_RESTARTABLE_RESTORES, nullptr), -1);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5147}));
    EXPECT_EQ(c.activity, nullptr);
}

} // namespace

namespace {

// The parent of a controller made by new: deletes it on its closing inform, as the application controller does.
class DeletingParent : public DcgBaseController {
public:
    DcgRestoreController *child = nullptr;
    std::vector<unsigned short> informs;
    int32_t cgListenToInforms(unsigned short inform, void *) override
    {
        // Noted before the deletion, so the record is complete. The child is deleted while its own
        // cgListenToInforms is still running, so it must not touch its members once it has sent
        // this inform.
        informs.push_back(inform);
        if (inform == INFORM_RESTORE_CLOSED) {
            delete child;
            child = nullptr;
        }
        return 0;
    }
};

TEST_F(RestoreControllerTest, ARestartPromptWithoutAServerClosesTheControllerAndReadsNothingOfIt)
{
    DeletingParent parent;
    parent.child = new DcgRestoreController(&parent, nullptr, nullptr, sess);
    // Logging off while the server still runs ends the session in order; after the stop, the
    // prompt can't reach a server.
    Logoff(sess);
    server.stop();
    // A copy of the pointer, because parent.child becomes null during the call. Afterwards c
    // points to a deleted controller and must not be used.
    DcgRestoreController *c = parent.child;
    EXPECT_EQ(c->cgListenToInforms(INFORM_RESTARTABLE_RESTORES, nullptr), -1);
    EXPECT_EQ(parent.child, nullptr);
    // A single closing inform: a second one would mean the controller went on after its deletion.
    EXPECT_EQ(parent.informs, (std::vector<unsigned short>{INFORM_RESTORE_CLOSED}));
    EXPECT_EQ(boxes.messages().size(), 1u);
}

} // namespace
