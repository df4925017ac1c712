// The archive controller against the test server, with recording windows and a scratch directory that the
// mount table makes a local file space: the class menu holds only classes with an archive copy group and the
// chosen class reaches ArchIns; an empty description is stored as the dated default and trailing blanks are
// cut; a wildcard in the description gives the engine's message and brings the window back; and the local
// files go after the archive when the user asks for that.
#include <gtest/gtest.h>
#include "client/comgui/dcgarchc.h"
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "client/unx/dpsinit.h"
#include "common/ba/barc.h"
#include "common/fs/fslist.h"
#include "common/pol/polset.h"
#include "common/ut/clmisc.h"
#include "common/ut/linklist.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/opfixture.h"
#include "tests/client/comgui/srvtreefixture.h"
#include "tests/support/extcmd.h"
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using ctlfixture::FakeProgress;
using namespace treefixture;

class FakeArchiveView : public ctlfixture::StandInView<FakeArchiveView, DcgArchiveView, ctlfixture::kLogAll> {
public:
    static inline std::vector<std::string> calls;
    DcgArOptions options{};
    // What the user changes before pressing Archive.
    std::string description;
    uint32_t overrideMC = 0, deleteFiles = 0;
    uint16_t mcChoice = 0;

    void ciInitializeOptions(DcgArOptions o) override { options = o; }
    void ciInitializeWindowItems() override {}
    void ciInitializeListboxes(DcgClientFileSystemTree *) override { calls.push_back("tree"); }
    DcgArOptions ciGetOptions() override
    {
        DcgArOptions o = options;
        snprintf(o.description, sizeof o.description, "%s", description.c_str());
        o.overrideMC = overrideMC;
        o.mcChoice = mcChoice;
        o.deleteFiles = deleteFiles;
        return o;
    }
};

class ArchiveControllerTest : public ctlfixture::OperationFixture {
protected:
    FakeArchiveView *view = nullptr;

    std::string moreInit() const override
    {
        return "DEFINE DOMAIN STANDARD\nDEFINE POLICYSET STANDARD STANDARD\n"
               "DEFINE MGMTCLASS STANDARD STANDARD STANDARD\nDEFINE COPYGROUP STANDARD STANDARD STANDARD\n"
               "DEFINE MGMTCLASS STANDARD STANDARD ARCHONLY\n"
               "DEFINE COPYGROUP STANDARD STANDARD ARCHONLY TYPE ARCHIVE RETVER 99\n"
               "ASSIGN DEFMGMTCLASS STANDARD STANDARD STANDARD\nACTIVATE POLICYSET STANDARD STANDARD\n";
    }
    void fillLocal() override
    {
        std::ofstream(local + "/a") << "first";
        std::ofstream(local + "/b") << "second";
    }
    void SetUp() override
    {
        OperationFixture::SetUp();
        if (HasFatalFailure()) return;
        FakeArchiveView::calls.clear();
        ctlfixture::useViews<FakeArchiveView, true>(&DcgViews::createArchiveByTree, &DcgViews::destroyArchiveByTree);
    }
    // The archive window opened and the files named selected.
    DcgArchiveController *openAndSelect(const std::vector<std::string> &names)
    {
        auto *c = new DcgArchiveController(&app, nullptr, nullptr, sess);
        EXPECT_EQ(c->cgListenToInforms(INFORM_ARCHIVE_OPEN, nullptr), 0);
        view = static_cast<FakeArchiveView *>(c->window);
        DcgClientFileSystemTree *t = c->tree;
        if (!t || !view) return c;
        // Only ARCHONLY archives: the default class has no archive copy group.
        view->overrideMC = 1;
        void *group = at(*t, {"Local"});
        if (group) t->cgLoadNode(group, bTrue, bFalse);
        void *vol = group ? at(*t, {"Local", local}) : nullptr;
        EXPECT_NE(vol, nullptr);
        if (!vol) return c;
        t->cgLoadNode(vol, bTrue, bFalse);
        for (const std::string &n : names)
            if (void *node = find(*t, vol, n)) t->cgSetSelectionState(node, selWhole, bTrue);
        return c;
    }
    // The ArchIns lines since the mark.
    std::vector<std::string> archived() { return received("ArchIns"); }
};

TEST_F(ArchiveControllerTest, TheMenuHoldsArchiveClassesAndTheChosenOneIsSent)
{
    DcgArchiveController *c = openAndSelect({"/a"});
    ASSERT_NE(view, nullptr);
    // STANDARD (the default) has no archive copy group: no DEFAULT line either.
    ASSERT_NE(view->options.mcMenu, nullptr);
    std::vector<std::string> lines;
    for (llNode_t *i = c->mcMenu->llGetNextItem(c->mcMenu, nullptr); i; i = c->mcMenu->llGetNextItem(c->mcMenu, i))
        lines.push_back(static_cast<char *>(c->mcMenu->llGetData(c->mcMenu, i)));
    EXPECT_EQ(lines, (std::vector<std::string>{"ARCHONLY (copies kept 99 days)"}));
    EXPECT_STREQ(c->cgMapMCMenu(0), "ARCHONLY");
    // The descriptions offered start with the dated default.
    char generated[DCG_DESCRIPTION_SIZE];
    GenDefaultArchDescription(generated);
    ASSERT_NE(view->options.descriptions, nullptr);
    EXPECT_STREQ(static_cast<char *>(view->options.descriptions->llGetData(
                     view->options.descriptions,
                     view->options.descriptions->llGetNextItem(view->options.descriptions, nullptr))),
                 generated);

    view->overrideMC = 1;
    view->mcChoice = 0;
    view->description = "kept   ";
    markLog();
    c->cgListenToInforms(INFORM_ARCHIVE_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5021}));
    std::vector<std::string> sent = archived();
    ASSERT_EQ(sent.size(), 1u);
    PolicyObject *policy = sess->sessGetPolicy(sess);
    EXPECT_EQ(srvtreefixture::value(sent[0], "mc"), std::to_string(psqGetMC(policy, "ARCHONLY", 0)->id));
    EXPECT_NE(sent[0].find("desc=kept "), std::string::npos) << sent[0];
    EXPECT_EQ(sent[0].find("desc=kept  "), std::string::npos) << sent[0];
    // The override lasts for the run only.
    EXPECT_EQ(psqGetOverRideMC(policy, PSQ_ARCHMC)->mcP, nullptr);
    delete c;
}

TEST_F(ArchiveControllerTest, AnEmptyDescriptionIsTheDatedDefaultAWildcardIsRefused)
{
    DcgArchiveController *c = openAndSelect({"/a"});
    ASSERT_NE(view, nullptr);
    markLog();
    c->cgListenToInforms(INFORM_ARCHIVE_RUN, nullptr);
    char generated[DCG_DESCRIPTION_SIZE];
    GenDefaultArchDescription(generated);
    std::vector<std::string> sent = archived();
    ASSERT_EQ(sent.size(), 1u);
    // The verb log writes a blank of the description as \x20.
    std::string logged = "desc=";
    for (const char *g = generated; *g; ++g) logged += *g == ' ' ? std::string("\\x20") : std::string(1, *g);
    EXPECT_NE(sent[0].find(logged + " "), std::string::npos) << sent[0] << " / " << logged;
    c->cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
    EXPECT_EQ(app.informs, (std::vector<unsigned short>{INFORM_ARCHIVE_CLOSED}));
    delete c;

    app.informs.clear();
    boxes.boxes.clear();
    c = openAndSelect({"/b"});
    view->description = "week*";
    c->cgListenToInforms(INFORM_ARCHIVE_RUN, nullptr);
    EXPECT_EQ(boxes.messages(),
              (std::vector<unsigned>{static_cast<unsigned>(DpsRCMap::ciMap(BA_RC_WILD_DESCRIPTION))}));
    FakeArchiveView::calls.clear();
    c->cgListenToInforms(INFORM_ACTIVITY_CLOSE, nullptr);
    EXPECT_EQ(FakeArchiveView::calls, (std::vector<std::string>{"show"}));
    EXPECT_TRUE(app.informs.empty());
    delete c;
}

// Objects bound to a class without an archive copy group fail: the run is never told as plain success, the
// warning counts them.
TEST_F(ArchiveControllerTest, ObjectsThatFailedAreCountedInTheResult)
{
    DcgArchiveController *c = openAndSelect({"/a", "/b"});
    ASSERT_NE(view, nullptr);
    view->overrideMC = 0; // the default class, which has no archive copy group
    c->cgListenToInforms(INFORM_ARCHIVE_RUN, nullptr);
    ASSERT_NE(c->stats, nullptr);
    EXPECT_EQ(c->stats->status.failed, 2u);
    ctlfixture::expectFailuresTold(boxes, 5161, c->stats->status.failed);
    delete c;
}

TEST_F(ArchiveControllerTest, TheFilesGoAfterTheArchiveWhenAsked)
{
    DcgArchiveController *c = openAndSelect({"/a"});
    ASSERT_NE(view, nullptr);
    view->deleteFiles = 1;
    c->cgListenToInforms(INFORM_ARCHIVE_RUN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5021}));
    EXPECT_FALSE(std::filesystem::exists(local + "/a"));
    EXPECT_TRUE(std::filesystem::exists(local + "/b"));
    delete c;
}

} // namespace
