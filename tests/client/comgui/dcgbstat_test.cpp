// The backup statistics fed by hand-made engine callbacks, with a recording progress window behind a real
// activity controller: the status text written only when its state changes, the names refreshed every 50
// objects after the first 50, the object scale moved only by large files, the counters of the committed item
// kinds with the compression figure, excluded and failed objects, Skip asked only while data flows and
// answered at the next timer callback, Stop turning into 101 and the stopped text, and the local copy of an
// archived file deleted after the commit only while it is still the file that was sent.
#include <gtest/gtest.h>
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgbstat.h"
#include "common/ba/barc.h"
#include "common/ba/txnblock.h"
#include "common/com/sessobj.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/opt/optobj.h"
#include "common/ut/linklist.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/support/extcmd.h"
#include "tests/support/tracecapture.h"
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ctlfixture::FakeProgress;

class BackupStatsTest : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    ctlfixture::BoxRecorder boxes;
    ctlfixture::RecordingController owner;
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    DcgActivityController *activity = nullptr;
    DcgBackupStats *stats = nullptr;
    // The blocks that item() returns are copied by value and hold only a pointer to their file
    // specification. This list is the one owner, so each specification is freed once, at
    // tear-down.
    std::vector<fileSpec_t *> specs;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        options = new_optionObject(CLIENT_GUIBACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        FakeProgress::install();
        // The recording window has to be installed before this controller opens its activity
        // window. Otherwise window() would find no entry in FakeProgress::alive.
        activity = new DcgActivityController(&owner);
        activity->cgCreateActivityWindow(cgActivityBackup, nullptr, nullptr);
        stats = new DcgBackupStats(&owner, sess, static_cast<cliFuncState_t>(2), bTrue);
        stats->cgInitBackupStatus();
        // The view is attached to a status that is already initialised. The first test relies on
        // this: before any callback it finds the starting text and a last mask of BS_ALL.
        stats->cgSetActivityView(activity);
    }
    void TearDown() override
    {
        // Tear-down also runs when an assertion in SetUp has returned early. Delete accepts the
        // null pointers, and the session and the options are checked by hand. The statistics go
        // first because they were given the session and the activity controller.
        delete stats;
        delete activity;
        for (fileSpec_t *s : specs) fmDeleteFileSpec(s);
        if (sess) delete_SessionObject(sess);
        if (options) delete_optionObject(options);
    }
    FakeProgress &window() { return *FakeProgress::alive.at(0); }
    // Makes a zeroed block with just the fields the tests need. The directory part is fixed, so
    // item("/f") stands for the object /fs/dir/f.
    TxnBlock item(const std::string &ll, uint32_t kind = TXN_BACK_FILE, uint32_t size = 0,
                  uint16_t type = ATTR_TYPE_FILE, const std::string &fs = "/fs")
    {
        TxnBlock t{};
        t.kind = kind;
        t.fileSpec = fmNewFileSpec(fs.c_str(), "/dir", ll.c_str());
        specs.push_back(t.fileSpec);
        t.attrib.size = pkMake64(size);
        t.attrib.kind = type;
        return t;
    }
    int call(int code, TxnBlock &t) { return DcgBackupStats::cgBackStatusCallbackInterface(code, &t, stats); }
    int timer(uint32_t bytes, uint32_t kind = BA_TIMER_DATA, uint8_t mode = 1)
    {
        // The statistics callback shares its signature with the object callbacks, so the record
        // travels through a TxnBlock pointer and the code BA_CB_STATS tells the two apart. Each
        // call reports a time of 1000.0, which is why three calls later add up to 3000.
        sdStats_t r{kind, 0, pkMake64(bytes), 1000.0, mode};
        return DcgBackupStats::cgBackStatusCallbackInterface(BA_CB_STATS, reinterpret_cast<TxnBlock *>(&r), stats);
    }
    std::string text() { return stats->status.statusText; }
};

TEST_F(BackupStatsTest, TheStatusTextIsWrittenWhenItsStateChanges)
{
    EXPECT_EQ(text(), "Starting...");
    EXPECT_EQ(window().masks.back(), unsigned(BS_ALL));
    window().masks.clear();
    TxnBlock a = item("/a");
    for (int i = 0; i < 120; ++i) EXPECT_EQ(call(BA_CB_PROCESSED, a), 140);
    EXPECT_EQ(text(), "Inspecting objects...");
    EXPECT_EQ(stats->status.inspected, 120u);
    // The text bit is expected once in 120 masks, because only the first callback changes the
    // state from starting to inspecting.
    int withText = 0, withNames = 0;
    for (unsigned m : window().masks) {
        withText += (m & BS_STATUS_TEXT) != 0;
        withNames += (m & BS_FILE_NAME) != 0;
    }
    EXPECT_EQ(withText, 1);
    EXPECT_EQ(withNames, 51); // 1 to 50, then 100
    EXPECT_STREQ(stats->status.fileName, "/a");

    window().masks.clear();
    call(BA_CB_START, a);
    // The second start finds the transferring state already set, so its mask has the same bits as
    // the first without BS_STATUS_TEXT.
    call(BA_CB_START, a);
    EXPECT_EQ(text(), "Transferring the object...");
    EXPECT_EQ(window().masks, (std::vector<unsigned>{0x13E0 | BS_STATUS_TEXT, 0x13E0}));
}

TEST_F(BackupStatsTest, OnlyALargeFileMovesTheObjectScale)
{
    struct Case {
        uint16_t type;
        uint32_t size;
        uint32_t percent;
    } cases[] = {{ATTR_TYPE_DIR, 100000, 0}, {ATTR_TYPE_FILE, 32766, 0}, {ATTR_TYPE_FILE, 100000, 50}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        TxnBlock t = item("/o", TXN_BACK_FILE, c.size, c.type);
        call(BA_CB_START, t);
        // Cleared after the start callback, so that the last mask looked at below comes from the
        // timer callback.
        window().masks.clear();
        EXPECT_EQ(timer(c.size / 2), 140);
        EXPECT_EQ(stats->status.objectPercent, c.percent);
        EXPECT_EQ((window().masks.back() & BS_PERCENT) != 0, c.percent != 0);
    }
    // The totals grow for every object, whether or not its scale moved: 50000 + 16383 + 50000 =
    // 116383 bytes.
    EXPECT_EQ(stats->status.bytesTransferred.lo, 100000u / 2 + 32766u / 2 + 100000u / 2);
    EXPECT_DOUBLE_EQ(stats->status.transferTime, 3000.0);
}

TEST_F(BackupStatsTest, CommittedItemsCountByTheirKind)
{
    struct Case {
        uint32_t kind;
        uint32_t DcgBackupStatus::*counter;
        // A null counter marks a kind that raises none of the counters; its mask must then be
        // empty too.
        unsigned mask;
    } cases[] = {
        {TXN_BACK_FILE, &DcgBackupStatus::backedUp, BS_BACKED_UP},
        {TXN_ARCH_DIR, &DcgBackupStatus::backedUp, BS_BACKED_UP},
        {TXN_BACK_EXPIRE, &DcgBackupStatus::expired, BS_EXPIRED},
        {TXN_ARCH_DELETE, &DcgBackupStatus::deleted, BS_DELETED},
        {TXN_BACK_REBIND, &DcgBackupStatus::rebound, BS_REBOUND},
        {TXN_BACK_UPDATE, &DcgBackupStatus::updated, BS_UPDATED},
        {TXN_SM_ITEM_ALT, &DcgBackupStatus::updated, BS_UPDATED},
        {3, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // The counters run on from row to row, and backedUp and updated each occur twice in the
        // table. Each row is therefore compared with a copy taken just before its commit.
        DcgBackupStatus before = stats->status;
        TxnBlock t = item("/c", c.kind);
        t.bytesRead = pkMake64(1000);
        t.bytesSent = pkMake64(400);
        call(BA_CB_COMMITTED, t);
        if (c.counter) { EXPECT_EQ(stats->status.*c.counter, before.*c.counter + 1); }
        EXPECT_EQ(window().masks.back() & ~(BS_INSPECTED | BS_COMPRESSION), c.mask);
    }
    // Eight blocks of 1000 bytes are committed, but only two enter the sum. Of their 2000 bytes
    // 800 were sent, so 1200 / 2000 = 60 percent was saved.
    EXPECT_EQ(stats->status.bytesBeforeCompression.lo, 2000u);
    EXPECT_EQ(stats->status.compression, 60);
}

TEST_F(BackupStatsTest, AnExcludedObjectCountsNothingAFailedOneIsListed)
{
    ctlfixture::FakeFailedView view;
    stats->cgSetFailedListView(&view);
    TxnBlock excluded = item("/x");
    excluded.rc = TL_RC_EXCLUDED;
    call(BA_CB_FAILED, excluded);
    EXPECT_EQ(stats->status.failed, 0u);
    EXPECT_EQ(stats->status.failedList, nullptr);
    // An excluded object still leaves its message as the last error, although neither the counter
    // nor the list changes.
    EXPECT_NE(stats->status.lastError[0], 0);

    TxnBlock failed = item("/f");
    failed.rc = 106;
    call(BA_CB_FAILED, failed);
    EXPECT_EQ(stats->status.failed, 1u);
    // The list does not exist until the first real failure; the check above found it null after
    // the excluded object.
    ASSERT_NE(stats->status.failedList, nullptr);
    EXPECT_EQ(stats->status.failedList->llGetNumItems(stats->status.failedList), 1u);
    EXPECT_EQ(view.names, (std::vector<std::string>{"/fs/dir/f"}));
    EXPECT_NE(window().masks.back() & BS_FAILED, 0u);

    // A run with a failed object teaches the estimate nothing; it ends with the finished text.
    stats->cgFinalStats();
    EXPECT_EQ(text(), "Finished.");
}

TEST_F(BackupStatsTest, SkipIsAskedOnlyWhileDataFlowsAndStopEndsTheRun)
{
    char name[] = "/fs/dir/big";
    TxnBlock big = item("/big", TXN_BACK_FILE, 100000);
    call(BA_CB_START, big);
    // A start callback alone does not count as flowing data, so the button returns 0 and no box
    // appears.
    EXPECT_EQ(stats->cgHandleSkipButton(name, bFalse), 0);
    EXPECT_TRUE(boxes.boxes.empty());

    timer(1000);
    // The first answer declines and the second accepts. The question is shown both times, hence
    // two messages 15192, but only the accepted one returns BA_ANSWER_SKIP.
    boxes.answers = {0};
    EXPECT_EQ(stats->cgHandleSkipButton(name, bFalse), 0);
    boxes.answers = {1};
    EXPECT_EQ(stats->cgHandleSkipButton(name, bFalse), BA_ANSWER_SKIP);
    EXPECT_EQ(boxes.messages(), (std::vector<unsigned>{15192, 15192}));
    EXPECT_NE(boxes.boxes[0].text.find(name), std::string::npos);
    // The engine hears of the skip at the next timer callback, once.
    EXPECT_EQ(timer(1000), BA_ANSWER_SKIP);
    EXPECT_EQ(timer(1000), 140);

    // Stop is only a flag in the window's state. It takes effect when the next callback reads it,
    // and cgFinalStats then chooses the stopped text instead of the finished one.
    window().state.stopRequested = 1;
    EXPECT_EQ(timer(1000), 101);
    stats->cgFinalStats();
    EXPECT_EQ(text(), "Stopped by the user.");
}

TEST_F(BackupStatsTest, AnArchivedFileGoesOnlyAfterTheCommitAndOnlyWhenUnchanged)
{
    vrktest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    auto sent = [&](const std::string &leaf) {
        // The temporary stream is closed at the end of this statement, so the data is on disk
        // before the attributes are read below.
        std::ofstream(dir.file(leaf)) << "data";
        TxnBlock t = item("/" + leaf, TXN_ARCH_FILE_DEL, 4, ATTR_TYPE_FILE, dir.file(""));
        // The path inside the file space is empty here: the file space is the directory.
        fmSetPathName(t.fileSpec, "");
        // Replaces the attributes made up by item() with those of the real file at the time of
        // sending. They are what the file can be compared with at the commit.
        EXPECT_EQ(fioGetAttrib(t.fileSpec, &t.attrib, 0), 0);
        return t;
    };
    TxnBlock kept = sent("kept"), swapped = sent("swapped");
    call(BA_CB_START, kept);
    EXPECT_TRUE(std::filesystem::exists(dir.file("kept"))); // not before the commit
    call(BA_CB_COMMITTED, kept);
    EXPECT_FALSE(std::filesystem::exists(dir.file("kept")));
    // One commit of this kind raises two counters: the object was archived and its local copy was
    // deleted.
    EXPECT_EQ(stats->status.deleted, 1u);
    EXPECT_EQ(stats->status.backedUp, 1u);

    // Replaced by a link between the send and the commit: the link stays.
    std::filesystem::remove(dir.file("swapped"));
    std::filesystem::create_symlink("/etc/hostname", dir.file("swapped"));
    call(BA_CB_COMMITTED, swapped);
    // Asks about the link itself. An existence check would follow it and depend on whether its
    // target is present on the machine.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("swapped")));
    EXPECT_EQ(stats->status.deleted, 1u);
    // The archive copy counts even though the local delete was refused; the refusal shows in the
    // last error.
    EXPECT_EQ(stats->status.backedUp, 2u);
    EXPECT_NE(stats->status.lastError[0], 0);
}

} // namespace
