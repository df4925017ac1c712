// Restore list filled from the server's backup query answers: objects backed up, read into the list with
// their targets below a destination, hard links grouped, an existing target left out under replace none with
// the event raised, and a stop answered to that event that leaves the session in step.
#include "common/ba/restlist.h"
#include "common/cu/cuback.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "tests/common/ba/restfixture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Heard {
    std::vector<std::pair<int, std::string>> events;
    int answerToExists = RC_CONTINUE;
};

int listen(int code, rCallBackData *record, void *data, int, vrUint64_t, double, int)
{
    auto *h = static_cast<Heard *>(data);
    std::string target = record && record->target ? std::string(record->target->hl) + record->target->ll : "";
    h->events.push_back({code, target});
    return code == RC_CB_EXISTS ? h->answerToExists : RC_CONTINUE;
}

class ListQuery : public resttest::RestoreFixture {
protected:
    Heard heard;
    RestoreObj *ro = nullptr;
    restSpec_t rs{};
    std::string out;

    void SetUp() override
    {
        RestoreFixture::SetUp();
        if (HasFatalFailure()) return;
        out = scratch.file("out");
        write("/d/a", {1, 2, 3});
        write("/d/b", {4});
        write("/d/sub/c", {5, 6});
        ASSERT_EQ(link(local("/d/a").c_str(), local("/d/l1").c_str()), 0);
        backUp({"/d", "/d/a", "/d/b", "/d/l1", "/d/sub", "/d/sub/c"});
    }
    void TearDown() override
    {
        rmDestroyRestSpec(&rs);
        delete_RestoreObj(ro);
        RestoreFixture::TearDown();
    }
    void begin(uint8_t replaceMode)
    {
        rmDestroyRestSpec(&rs);
        delete_RestoreObj(ro);
        ro = new_RestoreObj(sess, RM_RESTORE, listen, &heard);
        ASSERT_NE(ro, nullptr);
        fileSpec_t *dest = fmNewFileSpec("/", out.c_str(), "");
        ASSERT_EQ(rmInitDefaultSpec(ro, &rs, spec("/d", "/*"), dest, RM_OP_RESTORE), 0);
        fmDeleteFileSpec(dest);
        rs.subdir = rs.wildcards = 1;
        rs.preservePath = 1;
        rs.replaceMode = replaceMode;
    }
    // Queries the source directory and then its subtree -> the reader's codes.
    std::pair<int, int> read()
    {
        int rc[2];
        const char *paths[2] = {"/d", "/d/*"};
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(cuBeginTxn(sess), 0);
            EXPECT_EQ(cuBackQry(sess, "NODE1", spec(paths[i], "/*"), 255, 0, 0, nullptr, 1, 1, nullptr), 0);
            rc[i] = GetFiles2RestoreRetrieve(ro, &rs, rs.source, rs.dest, nullptr, RP_QUERY_BACKUP);
        }
        return {rc[0], rc[1]};
    }
    std::set<std::string> targets()
    {
        std::set<std::string> t;
        for (uint32_t i = 0; i < ro->count; i++)
            for (restEntry_t *e = ro->restList[i]; e; e = e->nextLink)
                t.insert(std::string(e->targetPath).substr(out.size()) + e->targetName);
        return t;
    }
};

TEST_F(ListQuery, AnswersBecomeEntriesBelowTheDestination)
{
    begin(RM_REPLACE_ALL);
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(targets(), (std::set<std::string>{"/d/a", "/d/b", "/d/l1", "/d/sub", "/d/sub/c"}));
    EXPECT_EQ(ro->count, 4u); // the two links of one file share a slot
    EXPECT_EQ(ro->chained, 1u);
    EXPECT_EQ(rs.somethingAdded, 1u);
    EXPECT_TRUE(heard.events.empty());
    for (uint32_t i = 0; i < ro->count; i++) {
        EXPECT_EQ(ro->restList[i]->fsID, fsID);
        EXPECT_EQ(ro->restList[i]->hasDestination, 1u);
        EXPECT_EQ(ro->restList[i]->active, 1u);
    }
}

TEST_F(ListQuery, ReplaceNoneLeavesExistingTargetsOut)
{
    ASSERT_TRUE(std::filesystem::create_directories(out + "/d"));
    ASSERT_TRUE(sendtest::writeBytes(out + "/d/b", {9}));
    begin(RM_REPLACE_NONE);
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(targets(), (std::set<std::string>{"/d/a", "/d/l1", "/d/sub", "/d/sub/c"}));
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0], (std::pair<int, std::string>{RC_CB_EXISTS, out + "/d/b"}));

    // If newer: the local copy, written after the backup, is as new as the server's version.
    heard.events.clear();
    begin(RM_REPLACE_ALL);
    rs.ifNewer = 1;
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(targets(), (std::set<std::string>{"/d/a", "/d/l1", "/d/sub", "/d/sub/c"}));
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].first, RC_CB_EXISTS);
    EXPECT_EQ(ro->cbData->replaceMode, RM_REPLACE_NONE);

    // Stopped at that prompt: 101, the rest of the answers drained, the session still in step.
    heard.events.clear();
    heard.answerToExists = RC_ABORT_BY_USER;
    begin(RM_REPLACE_NONE);
    EXPECT_EQ(read().first, RC_ABORT_BY_USER);
    std::map<std::string, resttest::Version> all = versions();
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(all.count("/d/sub/c"), 1u);
}

TEST_F(ListQuery, BuildByQueryWithParentsAndRestoreOrder)
{
    begin(RM_REPLACE_ALL);
    rmSetactiveState(ro, RM_ACTIVE_ONLY);
    ro->objTypeFilter = RM_FILTER_ANY;
    EXPECT_EQ(rpBuildRestList(ro, &rs), 0);
    // The source directory itself comes along as the parent the targets need.
    EXPECT_EQ(targets(), (std::set<std::string>{"/d", "/d/a", "/d/b", "/d/l1", "/d/sub", "/d/sub/c"}));
    SortRestList(ro->restList, ro->count);
    for (uint32_t i = 1; i < ro->count; i++) {
        const uint32_t *a = ro->restList[i - 1]->orderKey, *b = ro->restList[i]->orderKey;
        EXPECT_TRUE(std::lexicographical_compare(a, a + 5, b, b + 5) || std::equal(a, a + 5, b)) << i;
    }

    // Nothing matches: 2, nothing added, the session in step.
    begin(RM_REPLACE_ALL);
    rmSetactiveState(ro, RM_ACTIVE_ONLY);
    ro->objTypeFilter = RM_FILTER_ANY;
    rmDestroyRestSpec(&rs);
    ASSERT_EQ(rmInitDefaultSpec(ro, &rs, spec("/none", "/*"), nullptr, RM_OP_RESTORE), 0);
    rs.filesOnly = 1;
    EXPECT_EQ(rpBuildRestList(ro, &rs), 2);
    EXPECT_EQ(rs.somethingAdded, 0u);
    EXPECT_EQ(versions().size(), 5u);
}

} // namespace
