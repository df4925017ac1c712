// The restore statistics fed by hand-made engine callbacks, with a recording progress window behind a real
// activity controller: failures that count (and the user's skip, which does not), the object-exists and
// access-denied answers by the replace mode and the skip-all flag with the prompt's texts, one disk-full
// failure per run, the data callbacks' bytes and object scale by data kind, Skip asked only while data
// arrives with the question that fits the options, and Stop ending with the stopped text.
#include <gtest/gtest.h>
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgrstat.h"
#include "common/ba/barc.h"
#include "common/ba/restobj.h"
#include "common/com/sessobj.h"
#include "common/fio/fioattr.h"
#include "common/opt/optobj.h"
#include "common/ut/linklist.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/support/extcmd.h"
#include "tests/support/tracecapture.h"
#include <fstream>
#include <string>
#include <vector>

namespace {

using ctlfixture::FakeProgress;

// What the object-exists prompt was shown, and its answer.
struct ExistsCall {
    std::string name, localPath, localSize, serverPath;
    int variant;
};
std::vector<ExistsCall> existsCalls;
int existsAnswer = RC_ANS_SKIP;

class RestoreStatsTest : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    ctlfixture::BoxRecorder boxes;
    ctlfixture::RecordingController owner;
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    DcgActivityController *activity = nullptr;
    DcgRestoreStats *stats = nullptr;
    vrktest::TempDir dir;
    Attrib serverAttr{};
    rCallBackData data{};

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        ASSERT_TRUE(dir.ok());
        options = new_optionObject(CLIENT_GUIBACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        FakeProgress::install();
        existsCalls.clear();
        existsAnswer = RC_ANS_SKIP;
        dcgViews.doFileExists = [](const char *name, const char *localPath, const char *, const char *localSize,
                                   const char *serverPath, const char *, const char *, int variant, MotifComponent *,
                                   MotifComponent *) {
            existsCalls.push_back({name, localPath, localSize, serverPath, variant});
            return existsAnswer;
        };
        activity = new DcgActivityController(&owner);
        activity->cgCreateActivityWindow(cgActivityRestore, nullptr, nullptr);
        stats = new DcgRestoreStats(&owner, sess, cliFuncRestore, bTrue, nullptr);
        stats->cgInitRestoreStatus(15183);
        stats->cgSetActivityView(activity);

        std::ofstream(dir.file("f")) << "data";
        serverAttr.size = pkMake64(100000);
        data.fsID = 7;
        data.srvPath = "/srv/dir";
        data.srvName = "/f";
        data.targetFs = strdup(dir.file("").c_str());
        data.targetPath = "";
        data.targetName = "/f";
        data.attr = &serverAttr;
        data.sess = sess;
    }
    void TearDown() override
    {
        free(const_cast<char *>(data.targetFs));
        delete stats;
        delete activity;
        if (sess) delete_SessionObject(sess);
        if (options) delete_optionObject(options);
    }
    FakeProgress &window() { return *FakeProgress::alive.at(0); }
    int call(int code, int rc = 0, uint32_t bytes = 0, int kind = 0)
    {
        return DcgRestoreStats::cgRestStatusCallbackInterface(code, &data, stats, rc, pkMake64(bytes), 1000.0, kind);
    }
};

TEST_F(RestoreStatsTest, FailuresCountButTheUsersSkipDoesNot)
{
    EXPECT_EQ(call(RC_CB_FAILED, RC_SKIPPED), 140);
    EXPECT_EQ(stats->status.processed, 1u);
    EXPECT_EQ(stats->status.failed, 0u);
    EXPECT_EQ(stats->status.failedList, nullptr);

    EXPECT_EQ(call(RC_CB_FAILED, 106), 140);
    EXPECT_EQ(stats->status.processed, 2u);
    EXPECT_EQ(stats->status.failed, 1u);
    ASSERT_NE(stats->status.failedList, nullptr);
    EXPECT_NE(stats->status.lastError[0], 0);

    // Two disk-full callbacks count one failure; both tell the engine the disk is full.
    EXPECT_EQ(call(RC_CB_DISKFULL, 111), RC_DISK_FULL);
    EXPECT_EQ(call(RC_CB_DISKFULL, 111), RC_DISK_FULL);
    EXPECT_EQ(stats->status.failed, 2u);
    EXPECT_EQ(stats->status.failedList->llGetNumItems(stats->status.failedList), 2u);

    // Data that cannot be had fails without counting as processed; a read-only file is kept.
    EXPECT_EQ(call(RC_CB_UNAVAILABLE, 14), 140);
    EXPECT_EQ(stats->status.processed, 3u);
    EXPECT_EQ(call(RC_CB_READONLY, 106), RC_ANS_SKIP);
    EXPECT_EQ(stats->status.failed, 4u);
}

TEST_F(RestoreStatsTest, AnExistingObjectIsAnsweredByTheReplaceMode)
{
    struct Case {
        uint8_t mode;
        int answer; // of the prompt
        int reply;
        uint32_t processedAfter;
    } cases[] = {
        {RM_REPLACE_FORCE, 0, RC_ANS_REPLACE, 0},       {RM_REPLACE_ALL, 0, RC_ANS_REPLACE, 0},
        {RM_REPLACE_NONE, 0, RC_ANS_SKIP, 1},           {RM_REPLACE_PROMPT, RC_ANS_NONE, RC_ANS_NONE, 2},
        {RM_REPLACE_PROMPT, RC_ANS_ALL, RC_ANS_ALL, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        data.replaceMode = c.mode;
        existsAnswer = c.answer;
        EXPECT_EQ(call(RC_CB_EXISTS, 108), c.reply);
        EXPECT_EQ(stats->status.processed, c.processedAfter);
    }
    ASSERT_EQ(existsCalls.size(), 2u);
    EXPECT_EQ(existsCalls[0].name, "f");
    EXPECT_EQ(existsCalls[0].localPath, dir.file(""));
    EXPECT_NE(existsCalls[0].localSize.find('4'), std::string::npos) << existsCalls[0].localSize;
    EXPECT_EQ(existsCalls[0].serverPath, "/srv/dir");
    EXPECT_EQ(existsCalls[0].variant, 0);
}

TEST_F(RestoreStatsTest, AccessDeniedRetriesOrSkipsAndCountsTheSkip)
{
    existsAnswer = RC_ANS_REPLACE; // "retry" in the access-denied variant
    EXPECT_EQ(call(RC_CB_ACCESS, 106), RC_ANS_RETRY);
    EXPECT_EQ(stats->status.failed, 0u);
    existsAnswer = RC_ANS_SKIP;
    EXPECT_EQ(call(RC_CB_ACCESS, 106), RC_ANS_SKIP_ERROR);
    EXPECT_EQ(stats->status.failed, 1u);
    ASSERT_EQ(existsCalls.size(), 2u);
    EXPECT_EQ(existsCalls[1].variant, 1);

    // After a skip-all answer the engine asks no more: skipped and counted without a prompt.
    data.skipAccessPrompts = 1;
    EXPECT_EQ(call(RC_CB_ACCESS, 106), RC_ANS_SKIP_ERROR);
    EXPECT_EQ(existsCalls.size(), 2u);
    EXPECT_EQ(stats->status.failed, 2u);
    EXPECT_EQ(stats->status.processed, 2u);
}

TEST_F(RestoreStatsTest, DataMovesTheBytesAndTheScaleByItsKind)
{
    call(RC_CB_RESTORING);
    EXPECT_EQ(std::string(stats->status.statusText), "Transferring the object...");
    EXPECT_EQ(call(RC_CB_WAKEUP, 0, 25000, RC_DATA_PLAIN), 140);
    EXPECT_EQ(stats->status.bytes.lo, 25000u);
    EXPECT_EQ(stats->status.percent, 25);
    call(RC_CB_WAKEUP, 0, 25000, RC_DATA_EXPANDED); // the scale only
    EXPECT_EQ(stats->status.bytes.lo, 25000u);
    EXPECT_EQ(stats->status.percent, 50);
    call(RC_CB_WAKEUP, 0, 10000, RC_DATA_COMPRESSED); // the bytes only
    EXPECT_EQ(stats->status.bytes.lo, 35000u);
    EXPECT_EQ(stats->status.percent, 50);
    EXPECT_DOUBLE_EQ(stats->status.transferTime, 2000.0);

    // A small object never moves the scale.
    serverAttr.size = pkMake64(100);
    call(RC_CB_RESTORING);
    call(RC_CB_WAKEUP, 0, 50, RC_DATA_PLAIN);
    EXPECT_EQ(stats->status.percent, 0);
}

TEST_F(RestoreStatsTest, SkipIsAskedOnlyWhileDataArrivesAndStopEnds)
{
    char name[] = "/f";
    call(RC_CB_RESTORING);
    EXPECT_EQ(stats->cgHandleSkipButton(name, bTrue), 0);
    EXPECT_TRUE(boxes.boxes.empty());

    call(RC_CB_WAKEUP, 0, 10, RC_DATA_PLAIN);
    boxes.answers = {0, 0, 1};
    EXPECT_EQ(stats->cgHandleSkipButton(name, bFalse), 0);
    EXPECT_EQ(stats->cgHandleSkipButton(name, bTrue), 0);
    data.replaceMode = RM_REPLACE_ALL;
    call(RC_CB_EXISTS, 108);
    call(RC_CB_WAKEUP, 0, 10, RC_DATA_PLAIN);
    EXPECT_EQ(stats->cgHandleSkipButton(name, bTrue), RC_SKIPPED);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{15198, 15192, 15193}));
    EXPECT_EQ(call(RC_CB_WAKEUP, 0, 10, RC_DATA_PLAIN), RC_SKIPPED);
    EXPECT_EQ(call(RC_CB_WAKEUP, 0, 10, RC_DATA_PLAIN), 140);

    window().state.stopRequested = 1;
    EXPECT_EQ(call(RC_CB_RESTORED), 101);
    stats->cgFinalStats();
    EXPECT_EQ(std::string(stats->status.statusText), "Stopped by the user.");
    EXPECT_EQ(window().masks.back(), 0x41E1u);
}

} // namespace
