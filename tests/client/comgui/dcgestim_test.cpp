// The transfer-time estimate: the count of the selected directories and files with their bytes, the time the
// stored figures of the current server give for it (with and without compression), the cases without an
// estimate, a count stopped by its callback, and the figures a finished run leaves: first stored as they are,
// then averaged with the next run, nothing for a run without bytes, removed by a reset for one server only.
#include <gtest/gtest.h>
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgestim.h"
#include "client/comgui/dcgsoup.h"
#include "common/com/sessobj.h"
#include "common/opt/optobj.h"
#include "tests/client/comgui/treefixture.h"
#include <string>

namespace {

using namespace treefixture;

DcgBaseDataServer *testStore = nullptr;
DcgBaseDataServer *storeOfTest() { return testStore; }

class EstimationTest : public ::testing::Test {
protected:
    ScriptedTree tree;
    DcgBaseDataServer store{nullptr};
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    DcgAppState *savedState = nullptr;

    void SetUp() override
    {
        options = new_optionObject(CLIENT_GUIBACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        sess->sessSetString(sess, SESS_STR_SERVERADDR, "srv1");
        savedState = gSoup.appState;
        gSoup.appState = new DcgAppState();
        gSoup.appState->cgSetCurrentSession(sess);
        testStore = &store;
        DcgEstimation::cgSettingsStore = storeOfTest;

        // 100 objects of 10,240 KB: the directory and its 99 files, one of them holding every byte.
        tree.contents["m"] = {volume("/")};
        tree.contents["m/"] = {dir("/d"), file("/top", 5000)};
        std::vector<Entry> files = {file("/big", 10240 * 1024)};
        for (int i = 0; i < 98; ++i) files.push_back(file("/f" + std::to_string(i)));
        tree.contents["m//d"] = files;
        void *machine = tree.cgInsSibling(nullptr, tree.cgCreateMachineNode(const_cast<char *>("m"), selNone));
        ASSERT_EQ(tree.cgLoadNode(machine, bTrue, bFalse), 0);
        ASSERT_EQ(tree.cgLoadNode(at(tree, {"/"}), bTrue, bFalse), 0);
        tree.cgSetSelectionState(at(tree, {"/", "/d"}), selWhole, bTrue);
    }
    void TearDown() override
    {
        DcgEstimation::cgSettingsStore = nullptr;
        testStore = nullptr;
        delete gSoup.appState;
        gSoup.appState = savedState;
        if (sess) delete_SessionObject(sess);
        optionObjectP = nullptr;
        if (options) delete_optionObject(options);
    }
    int intAt(const std::string &key)
    {
        int v = -12345;
        store.getInt(key.c_str(), &v);
        return v;
    }
    double doubleAt(const std::string &key)
    {
        double v = -1;
        store.getDouble(key.c_str(), &v);
        return v;
    }
};

TEST_F(EstimationTest, WithoutAStoredTransferRateThereIsNoEstimateButTheCountStands)
{
    DcgEstimation e(&tree);
    char out[16] = "";
    EXPECT_EQ(e.cgCalcEstimatedTime(out, nullptr, nullptr), -1);
    EXPECT_EQ(e.selectedCount, 100u);
    EXPECT_EQ(e.selectedBytes.lo, 10240u * 1024);

    // Another server's figures do not count; nor does an archive-delete tree or a missing settings store.
    store.setInt("other.transferRate", 1024);
    EXPECT_EQ(e.cgCalcEstimatedTime(out, nullptr, nullptr), -1);
    store.setInt("srv1.transferRate", 1024);
    EXPECT_EQ(e.cgCalcEstimatedTime(out, nullptr, nullptr), 0);
    tree.cgSetOperationType(cliFuncArchiveDelete);
    EXPECT_EQ(e.cgCalcEstimatedTime(out, nullptr, nullptr), -1);
    tree.cgSetOperationType(cliFuncBackup);
    testStore = nullptr;
    EXPECT_EQ(e.cgCalcEstimatedTime(out, nullptr, nullptr), -1);
}

TEST_F(EstimationTest, TheStoredFiguresGiveTheTime)
{
    // 10 s sending, 10 s reading, 100 objects of 0.03 s; compression saves its share only when it is on.
    struct Case {
        int readRate;  // 0: not stored
        double dbTime; // < 0: not stored
        int compression;
        uint32_t compressionOption;
        const char *expected;
    } cases[] = {
        {1024, -1, 50, 0, "00:00:23"},
        {0, -1, 50, 1, "00:00:11"},
        {2048, 0.5, 0, 1, "00:01:05"},
        {1024, 40.0, 0, 0, "01:07:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        store.setInt("srv1.transferRate", 1024);
        store.cgDeleteItem("srv1.readWriteRate");
        store.cgDeleteItem("srv1.dataBaseTime");
        if (c.readRate) store.setInt("srv1.readWriteRate", c.readRate);
        if (c.dbTime >= 0) store.setDouble("srv1.dataBaseTime", c.dbTime);
        store.setInt("srv1.compressionRatio", c.compression);
        optGetOptionP(options)->compression = c.compressionOption;
        DcgEstimation e(&tree);
        char out[16] = "";
        ASSERT_EQ(e.cgCalcEstimatedTime(out, nullptr, nullptr), 0);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST_F(EstimationTest, TheCallbackSeesTheCountGrowAndCanStopIt)
{
    store.setInt("srv1.transferRate", 1024);
    std::vector<unsigned> seen;
    auto cb = [](unsigned count, vrUint64_t, void *data) {
        auto *s = static_cast<std::vector<unsigned> *>(data);
        s->push_back(count);
        return count == 3 ? 7 : 0;
    };
    DcgEstimation e(&tree);
    char out[16] = "unchanged";
    EXPECT_EQ(e.cgCalcEstimatedTime(out, cb, &seen), 7);
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(e.selectedCount, 3u);
    EXPECT_STREQ(out, "unchanged");
}

TEST_F(EstimationTest, AFinishedRunIsStoredThenAveragedWithTheNext)
{
    // 20 MB of 10 objects in 10 s of 30: 2048 KB/s; objects of 2 MB charge 95% of the other 20 s to reading
    // (19 s: 1077 KB/s) and the last second to 20 inspected objects.
    DcgEstimation::StoreTransferRate(10, 20, pkMake64(20 * 1024 * 1024), 30e6, 10e6, 40);
    EXPECT_EQ(intAt("srv1.transferRate"), 2048);
    EXPECT_EQ(intAt("srv1.readWriteRate"), 1077);
    EXPECT_DOUBLE_EQ(doubleAt("srv1.dataBaseTime"), 0.05);
    EXPECT_EQ(intAt("srv1.compressionRatio"), 40);

    // 10 MB in 10 s of 12, no objects counted (nothing charged to reading), no compression figure.
    DcgEstimation::StoreTransferRate(0, 0, pkMake64(10 * 1024 * 1024), 12e6, 10e6, DCG_NO_COMPRESSION_FIGURE);
    EXPECT_EQ(intAt("srv1.transferRate"), (2048 + 1024) / 2);
    EXPECT_EQ(intAt("srv1.readWriteRate"), 1077 / 2);
    EXPECT_DOUBLE_EQ(doubleAt("srv1.dataBaseTime"), (0.05 + 2.0) / 2);
    EXPECT_EQ(intAt("srv1.compressionRatio"), 40);

    // A negative saving (the data grew) halves toward zero.
    DcgEstimation::StoreTransferRate(1, 1, pkMake64(1024), 1e6, 1e6, -45);
    EXPECT_EQ(intAt("srv1.compressionRatio"), -2);

    // A run that sent nothing teaches nothing; elapsed below the transfer time counts as no time over.
    DcgEstimation::StoreTransferRate(5, 5, pkMake64(0), 9e6, 1e6, 90);
    EXPECT_EQ(intAt("srv1.compressionRatio"), -2);
    DcgEstimation::StoreTransferRate(1, 1, pkMake64(1024), 1e6, 2e6, 0);
    EXPECT_GE(doubleAt("srv1.dataBaseTime"), 0.0);
}

TEST_F(EstimationTest, ResetRemovesTheFiguresOfTheCurrentServerOnly)
{
    DcgEstimation::StoreTransferRate(10, 20, pkMake64(20 * 1024 * 1024), 30e6, 10e6, 40);
    store.setInt("other.transferRate", 99);
    DcgEstimation::cgReset();
    for (const char *key : {"srv1.transferRate", "srv1.readWriteRate", "srv1.compressionRatio"})
        EXPECT_EQ(intAt(key), -12345) << key;
    EXPECT_EQ(doubleAt("srv1.dataBaseTime"), -1);
    EXPECT_EQ(intAt("other.transferRate"), 99);
    DcgEstimation e(&tree);
    char out[16];
    EXPECT_EQ(e.cgCalcEstimatedTime(out, nullptr, nullptr), -1);
}

} // namespace

namespace {

TEST_F(EstimationTest, ASnapshotWithAnErrorTextTeachesNothing)
{
    DcgBackupStatus backup{};
    backup.backedUp = 10;
    backup.inspected = 20;
    backup.bytesTransferred = pkMake64(20 * 1024 * 1024);
    backup.elapsed = 30e6;
    backup.transferTime = 10e6;
    backup.compression = 30;
    snprintf(backup.lastError, sizeof backup.lastError, "failed");
    DcgEstimation::cgStoreTransferRate(backup);
    EXPECT_EQ(intAt("srv1.transferRate"), -12345);
    backup.lastError[0] = 0;
    DcgEstimation::cgStoreTransferRate(backup);
    EXPECT_EQ(intAt("srv1.transferRate"), 2048);

    // A restore has no compression figure of its own.
    DcgRestoreStatus restore{};
    restore.restored = 1;
    restore.processed = 1;
    restore.bytes = pkMake64(1024 * 1024);
    restore.elapsed = 2e6;
    restore.transferTime = 1e6;
    DcgEstimation::cgStoreTransferRate(restore);
    EXPECT_EQ(intAt("srv1.transferRate"), (2048 + 1024) / 2);
    EXPECT_EQ(intAt("srv1.compressionRatio"), 30);
}

} // namespace
