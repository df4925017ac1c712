// The backup controller against the test server, with recording windows and a scratch directory that the
// mount table makes a local file space: the window opened with the options and the tree; a directory and a
// file selected and backed up (the verbs in the log, the objects on the server, the nodes deselected, the
// result box) and the window closed with the progress window; Stop giving its message and the window back;
// a policy set without a backup copy group; and the default domain's refusals and its empty list.
#include <gtest/gtest.h>
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "common/fs/fslist.h"
#include "common/opt/optinex.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/opfixture.h"
#include "tests/client/comgui/srvtreefixture.h"
#include "tests/support/extcmd.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using ctlfixture::FakeProgress;
using namespace treefixture;

class FakeBackupView : public ctlfixture::StandInView<FakeBackupView, DcgBackupView, ctlfixture::kLogAll> {
public:
    static inline std::vector<std::string> calls;
    static inline FakeBackupView *current = nullptr;
    DcgBaOptions options{};
    DcgClientFileSystemTree *tree = nullptr;
    uint8_t chosenType = 2;

    FakeBackupView() { current = this; }
    ~FakeBackupView() override { current = nullptr; }
    void ciInitializeOptions(DcgBaOptions o) override
    {
        options = o;
        calls.push_back("options");
    }
    void ciInitializeWindowItems() override { calls.push_back("items"); }
    void ciInitializeListboxes(DcgClientFileSystemTree *t) override
    {
        tree = t;
        calls.push_back("tree");
    }
    DcgBaOptions ciGetOptions() override
    {
        DcgBaOptions o = options;
        o.chosenType = chosenType;
        return o;
    }
};

class BackupControllerTest : public ctlfixture::OperationFixture {
protected:
    std::string moreInit() const override { return srvtreefixture::kStandardPolicy; }
    void fillLocal() override
    {
        ASSERT_EQ(mkdir((local + "/d").c_str(), 0755), 0);
        std::ofstream(local + "/d/inner") << "inner data";
        std::ofstream(local + "/top") << "top data";
        std::ofstream(local + "/other") << "not chosen";
    }
    void SetUp() override
    {
        OperationFixture::SetUp();
        if (HasFatalFailure()) return;
        FakeBackupView::calls.clear();
        ctlfixture::useViews<FakeBackupView, true>(&DcgViews::createBackupByTree, &DcgViews::destroyBackupByTree);
    }
    // The backup window opened and the entries named selected below the scratch file space.
    DcgBackupController *openAndSelect(const std::vector<std::string> &names)
    {
        auto *c = new DcgBackupController(&app, nullptr, nullptr, sess);
        c->cgListenToInforms(INFORM_BACKUP_OPEN, nullptr);
        DcgClientFileSystemTree *t = c->tree;
        EXPECT_NE(t, nullptr);
        if (!t) return c;
        void *group = at(*t, {"Local"});
        EXPECT_NE(group, nullptr);
        if (!group) return c;
        t->cgLoadNode(group, bTrue, bFalse);
        void *vol = at(*t, {"Local", local});
        EXPECT_NE(vol, nullptr);
        if (!vol) return c;
        t->cgLoadNode(vol, bTrue, bFalse);
        for (const std::string &n : names) {
            void *node = find(*t, vol, n);
            EXPECT_NE(node, nullptr) << n;
            if (node) t->cgSetSelectionState(node, selWhole, bTrue);
        }
        return c;
    }
};

TEST_F(BackupControllerTest, TheSelectionIsBackedUpAndTheWindowCloses)
{
    DcgBackupController *c = openAndSelect({"/d", "/top"});
    EXPECT_EQ(FakeBackupView::calls, (std::vector<std::string>{"options", "items", "tree"}));
    markLog();
    c->cgListenToInforms(INFORM_BACKUP_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5014}));
    std::vector<std::string> names;
    for (const std::string &l : received("BackIns")) names.push_back(srvtreefixture::value(l, "ll"));
    EXPECT_GE(names.size(), 3u); // the directory, its file and the file chosen alone
    EXPECT_TRUE(std::count(names.begin(), names.end(), "inner")) << ::testing::PrintToString(names);
    EXPECT_TRUE(std::count(names.begin(), names.end(), "top"));
    EXPECT_FALSE(std::count(names.begin(), names.end(), "other"));
    EXPECT_FALSE(received("EndTxn").empty());
    EXPECT_EQ(c->tree->cgGetSelectionState(c->tree->cgGetRoot()), selNone);
    ASSERT_NE(c->stats, nullptr);
    EXPECT_EQ(std::string(c->stats->status.statusText), "Finished.");
    EXPECT_EQ(FakeProgress::alive.at(0)->completed, 1);

    // Closing the finished progress window closes the backup window too: the option is off.
    c->cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
    EXPECT_EQ(c->window, nullptr);
    EXPECT_EQ(c->stats, nullptr);
    EXPECT_TRUE(FakeProgress::alive.empty());
    EXPECT_EQ(app.informs, (std::vector<unsigned short>{INFORM_BACKUP_CLOSED}));
    delete c;
}

// Objects the server refuses fail: the run is never told as plain success, the warning counts them.
TEST_F(BackupControllerTest, ObjectsThatFailedAreCountedInTheResult)
{
    DcgBackupController *c = openAndSelect({"/top"});
    c->cgListenToInforms(INFORM_BACKUP_RUN, nullptr);
    ASSERT_EQ(boxes.messages(), (std::vector<unsigned>{5014})) << "the file space is registered";
    c->cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
    delete c;

    boxes.boxes.clear();
    // The run's first transaction updates the file space; those of its objects are refused.
    ctlfixture::refuseTransactions(static_cast<unsigned>(server.port()), 2, 9);
    c = openAndSelect({"/d", "/top"});
    c->cgListenToInforms(INFORM_BACKUP_RUN, nullptr);
    ASSERT_NE(c->stats, nullptr);
    EXPECT_GT(c->stats->status.failed, 0u);
    ctlfixture::expectFailuresTold(boxes, 5160, c->stats->status.failed);
    delete c;
}

TEST_F(BackupControllerTest, StopShowsItsMessageAndBringsTheWindowBack)
{
    DcgBackupController *c = openAndSelect({"/d", "/top"});
    // Stop pressed while the run's third snapshot is drawn.
    dcgViews.createActivityHigh = [](MotifComponent *, MotifComponent *) -> DcgProgressView * {
        auto *w = new FakeProgress("high");
        w->stopAtUpdate = 3;
        return w;
    };
    c->cgListenToInforms(INFORM_BACKUP_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5011}));
    EXPECT_EQ(std::string(c->stats->status.statusText), "Stopped by the user.");
    FakeBackupView::calls.clear();
    c->cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
    EXPECT_EQ(FakeBackupView::calls, (std::vector<std::string>{"show"}));
    EXPECT_NE(c->window, nullptr);
    EXPECT_TRUE(app.informs.empty());
    delete c;
}

TEST_F(BackupControllerTest, WithNothingSelectedNothingRuns)
{
    DcgBackupController *c = openAndSelect({});
    markLog();
    c->cgListenToInforms(INFORM_BACKUP_RUN, nullptr);
    EXPECT_TRUE(received("BackIns").empty());
    EXPECT_TRUE(FakeProgress::alive.empty());
    // The Script button has only its notice.
    c->cgListenToInforms(INFORM_SCRIPT, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{15199}));
    delete c;
}

TEST_F(BackupControllerTest, TheDefaultDomainRefusesWhatNamesNoFileSpaceAlone)
{
    clientOptions *o = optGetOptionP(optionObjectP);
    DcgBackupController c(&app, nullptr, nullptr, sess);

    // No domain at all.
    o->domainList = nullptr;
    o->allLocal = 0;
    c.cgListenToInforms(INFORM_BACKUP_DOMAIN_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5010}));

    // A path below the file space is refused; the file space itself still runs.
    boxes.boxes.clear();
    auto entry = [](const std::string &name) {
        auto *e = static_cast<DomainEntry *>(calloc(1, sizeof(DomainEntry) + name.size()));
        memcpy(e->name, name.c_str(), name.size() + 1);
        return e;
    };
    DomainEntry *below = entry(local + "/d"), *whole = entry(local);
    below->next = whole;
    o->domainList = below;
    markLog();
    c.cgListenToInforms(INFORM_BACKUP_DOMAIN_RUN, nullptr);
    o->domainList = nullptr;
    free(below);
    free(whole);
    std::vector<unsigned> shown = boxes.messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 1071u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown.back(), 5014u);
    EXPECT_FALSE(received("BackIns").empty());
}

} // namespace
