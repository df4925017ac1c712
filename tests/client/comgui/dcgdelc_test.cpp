// The file-space delete controller against the test server: the dialog shown with one row per file space of
// the node, the chosen file spaces asked for one by one (yes deletes with one FSDel and reports it, the first
// no ends the round and the rest are never asked), a selection of the machine row alone, and a node without
// the right to delete, which makes no contact with the server.
#include <gtest/gtest.h>
#include "client/comgui/dcgdelc.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgsrvtree.h"
#include "common/unx/psos.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/srvtreefixture.h"
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace treefixture;

class FilespaceDeleteTest : public srvtreefixture::ServerTreeFixture {
protected:
    ctlfixture::BoxRecorder boxes;
    static inline std::function<void(DcgBaseController *, DcgServerFileSystemTree *)> user;
    static inline int dialogs = 0;

    void SetUp() override
    {
        ServerTreeFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(fileSpace("/fs2"), 0u);
        ASSERT_NE(fileSpace("/fs3"), 0u);
        dialogs = 0;
        dcgViews.doFilespaceDelete = [](DcgBaseController *c, DcgServerFileSystemTree *t, MotifComponent *,
                                        MotifComponent *) {
            ++dialogs;
            if (user) user(c, t);
            return 0;
        };
    }
    void TearDown() override
    {
        user = nullptr;
        ServerTreeFixture::TearDown();
    }
    // The dialog as the user works it: the rows named are selected, then Delete.
    static void choose(DcgBaseController *c, DcgServerFileSystemTree *t, const std::vector<std::string> &rows)
    {
        for (const std::string &r : rows) {
            void *n = r.empty() ? t->cgGetRoot() : find(*t, t->cgGetRoot(), r);
            ASSERT_NE(n, nullptr) << r;
            t->cgSetSelectionState(n, selWhole, bTrue);
        }
        c->cgListenToInforms(INFORM_RUN, nullptr);
    }
    std::vector<std::string> spacesOnServer()
    {
        std::vector<std::string> out;
        EXPECT_EQ(cuFSQry(sess, nullptr, "*"), 0);
        char name[1025];
        uint32_t id = 0;
        int rc;
        while ((rc = cuGetFSQryResp(sess, name, &id, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr)) == 0)
            out.push_back(name);
        EXPECT_EQ(rc, 121);
        return out;
    }
};

TEST_F(FilespaceDeleteTest, YesDeletesNoEndsTheRound)
{
    std::vector<std::string> rows;
    user = [&](DcgBaseController *c, DcgServerFileSystemTree *t) {
        rows = children(*t, t->cgGetRoot());
        for (void *n = t->cgGetChild(t->cgGetRoot()); n; n = t->cgGetSibling(n))
            EXPECT_EQ(t->cgIsCollapsable(n), bFalse);
        choose(c, t, {"/fs", "/fs2", "/fs3"});
    };
    boxes.answers = {1, 0};
    markLog();
    DcgFilespaceDeleteController c(nullptr, nullptr, nullptr, sess);
    EXPECT_EQ(c.cgListenToInforms(INFORM_OPEN, nullptr), 0);
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"/fs", "/fs2", "/fs3"}));
    // Asked in the tree's order: the first deleted, the second declined, the third never asked.
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5142, 5133, 5142, 5132}));
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_NE(boxes.boxes[0].text.find(rows[0] + " "), std::string::npos) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[2].text.find(rows[1] + " "), std::string::npos) << boxes.boxes[2].text;
    EXPECT_EQ(received("FSDel").size(), 1u);
    std::vector<std::string> left = spacesOnServer();
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept = {rows[1], rows[2]};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
}

TEST_F(FilespaceDeleteTest, TheMachineRowAloneAndANodeWithoutTheRight)
{
    user = [](DcgBaseController *c, DcgServerFileSystemTree *t) { choose(c, t, {""}); };
    DcgFilespaceDeleteController c(nullptr, nullptr, nullptr, sess);
    // The whole machine selected: its file spaces are the items, each asked for.
    boxes.answers = {0};
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5142, 5132}));

    // Nothing below the machine chosen.
    boxes.boxes.clear();
    user = [](DcgBaseController *c, DcgServerFileSystemTree *) { c->cgListenToInforms(INFORM_RUN, nullptr); };
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5130}));

    // Neither a kept password nor a node name of the options: refused before any contact.
    boxes.boxes.clear();
    gosSystemInfo.pswdAccess->pswdAuthorized = 0;
    markLog();
    user = [](DcgBaseController *c, DcgServerFileSystemTree *t) { choose(c, t, {"/fs"}); };
    c.cgListenToInforms(INFORM_OPEN, nullptr);
    psSetpswdA();
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{5157}));
    EXPECT_TRUE(received("FSDel").empty());
    EXPECT_EQ(spacesOnServer().size(), 3u);
}

} // namespace
