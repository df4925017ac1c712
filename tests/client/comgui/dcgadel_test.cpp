// The archive-delete controller against the test server, with a recording window: the question declined
// changes nothing on the server and brings the window back; a file and a whole description confirmed are
// deleted (ArchDel in the verb log) and reported; the window closes after the finished progress window.
#include <gtest/gtest.h>
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgdelc.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgrtvtree.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/opfixture.h"
#include "tests/client/comgui/srvtreefixture.h"
#include <string>
#include <vector>

namespace {

using ctlfixture::FakeProgress;
using namespace treefixture;

class FakeArchiveDeleteView
    : public ctlfixture::StandInView<FakeArchiveDeleteView, DcgArchiveDeleteView, ctlfixture::kLogAll> {
public:
    static inline std::vector<std::string> calls;
    DcgServerRtrvFileSystemTree *tree = nullptr;
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgServerRtrvFileSystemTree *t) override { tree = t; }
};

class ArchiveDeleteTest : public srvtreefixture::ServerTreeFixture {
protected:
    ctlfixture::BoxRecorder boxes;
    ctlfixture::RecordingController app;

    void SetUp() override
    {
        fixtureInit += ctlfixture::kRefusingAdmin;
        ServerTreeFixture::SetUp();
        if (HasFatalFailure()) return;
        FakeProgress::install();
        FakeArchiveDeleteView::calls.clear();
        ctlfixture::useViews<FakeArchiveDeleteView>(&DcgViews::createArchiveDeleteByTree,
                                                    &DcgViews::destroyArchiveDeleteByTree);
        ASSERT_EQ(storeArchive("", "/u", CU_OBJ_DIR, 10, "d1"), 0);
        ASSERT_EQ(storeArchive("", "/v", CU_OBJ_DIR, 10, "d2"), 0);
        ASSERT_EQ(storeArchive("/u", "/f", CU_OBJ_FILE, 10, "d1"), 0);
        ASSERT_EQ(storeArchive("/u", "/g", CU_OBJ_FILE, 10, "d1"), 0);
        ASSERT_EQ(storeArchive("/v", "/h", CU_OBJ_FILE, 10, "d2"), 0);
    }
    // The node below the tree's machine reached through the names, each level loaded.
    void *reach(DcgServerRtrvFileSystemTree *t, const std::vector<std::string> &names)
    {
        void *n = t->cgGetRoot();
        for (const std::string &name : names) {
            t->cgLoadNode(n, bTrue, bFalse);
            n = find(*t, n, name);
            if (!n) return nullptr;
        }
        return n;
    }
};

TEST_F(ArchiveDeleteTest, DeclinedChangesNothingConfirmedDeletes)
{
    DcgArchiveDeleteController c(&app, nullptr, nullptr, sess);
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    ASSERT_NE(c.tree, nullptr);
    void *file = reach(c.tree, {"d1", fsName, "/u", "/f"});
    void *d2 = reach(c.tree, {"d2"});
    ASSERT_NE(file, nullptr);
    ASSERT_NE(d2, nullptr);
    c.tree->cgSetSelectionState(file, selWhole, bTrue);
    c.tree->cgSetSelectionState(d2, selWhole, bTrue);

    markLog();
    boxes.answers = {0};
    c.cgListenToInforms(INFORM_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5140}));
    EXPECT_TRUE(received("ArchDel").empty());
    EXPECT_TRUE(FakeProgress::alive.empty());

    boxes.boxes.clear();
    c.cgListenToInforms(INFORM_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5140, 5138}));
    EXPECT_FALSE(received("ArchDel").empty()); // /u/f of d1 and all of d2; /u/g stays
    c.cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
    // The declined question asked for the window back.
    EXPECT_EQ(FakeArchiveDeleteView::calls, (std::vector<std::string>{"hide", "show"}));

    // What is left on the server: only /u/g.
    DcgArchiveDeleteController again(&app, nullptr, nullptr, sess);
    again.cgListenToInforms(INFORM_OPEN, nullptr);
    EXPECT_NE(reach(again.tree, {"d1", fsName, "/u", "/g"}), nullptr);
    EXPECT_EQ(reach(again.tree, {"d1", fsName, "/u", "/f"}), nullptr);
    EXPECT_EQ(reach(again.tree, {"d2"}), nullptr);
}

// Copies the server refuses to delete fail: the run is never told as plain success, the warning counts them.
TEST_F(ArchiveDeleteTest, CopiesThatFailedAreCountedInTheResult)
{
    DcgArchiveDeleteController c(&app, nullptr, nullptr, sess);
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    ASSERT_NE(c.tree, nullptr);
    void *file = reach(c.tree, {"d1", fsName, "/u", "/f"});
    ASSERT_NE(file, nullptr);
    c.tree->cgSetSelectionState(file, selWhole, bTrue);
    ctlfixture::refuseTransactions(static_cast<unsigned>(server.port()), 1, 4);
    c.cgListenToInforms(INFORM_RUN, nullptr);
    ASSERT_NE(c.stats, nullptr);
    const unsigned failed = c.stats->status.failed;
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5140, 5170}));
    ctlfixture::expectFailuresTold(boxes, 5170, failed);
}

} // namespace
