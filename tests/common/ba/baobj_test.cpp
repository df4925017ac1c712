// The backup object against the loopback test server: its transaction list sized by the options and the
// server, the processed-object accounting with its Ping every 501 reports, the reset, and the defaults of the
// backup specification record.
#include "tests/common/ba/bafixture.h"
#include "common/ba/baobj.h"
#include "common/ba/txnlist.h"
#include <algorithm>

namespace {

struct Answers {
    int answer = RC_CONTINUE;
    int calls = 0;
};

int recordCallback(int code, TxnBlock *item, void *data)
{
    auto *a = static_cast<Answers *>(data);
    EXPECT_EQ(code, BA_CB_PROCESSED);
    EXPECT_EQ(item->kind, TXN_BACK_FILE);
    ++a->calls;
    return a->answer;
}

class BackupObjTest : public bafixture::ServerFixture {
protected:
    void setOptions(clientOptions *o) override
    {
        o->maxTxnByteLimit = 400 * 1024;
        o->msgMode = 0;
    }
    size_t pings() const
    {
        auto log = server.verbLog();
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const std::string &l) {
            return l.find(" in ") != std::string::npos && l.find(" Ping ") != std::string::npos;
        }));
    }
};

TEST_F(BackupObjTest, ListFollowsOptionsAndServer)
{
    Answers a;
    BackupObj *obj = baNewBackupObj(sess, recordCallback, &a, 7);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(obj->txnList, nullptr);
    EXPECT_EQ(obj->sess, sess);
    EXPECT_EQ(obj->txnList->byteLimit, 400u * 1024);
    EXPECT_EQ(obj->txnList->capacity, sess->sessGetUint16(sess, SESS_U16_MAXOBJECTS));
    EXPECT_EQ(obj->txnList->verbosity, 0);
    EXPECT_EQ(obj->pingCount, 0);
    EXPECT_EQ(obj->dirTree, nullptr);
    EXPECT_EQ(obj->pattern, nullptr);
    EXPECT_EQ(baGetCallbackDataP(obj), &a);

    baSetCompressStates(obj, 2, 1);
    EXPECT_EQ(obj->txnList->compressState, 2);
    EXPECT_EQ(obj->txnList->compressAlways, 1u);

    ASSERT_EQ(baSetPattern(obj, "/\x18.c", 4), 0);
    EXPECT_EQ(obj->patternLen, 4u);
    EXPECT_EQ(std::string(obj->pattern, 4), "/\x18.c");

    // The reset gives a new list for the new data and forgets the counter and the tree.
    Answers b;
    obj->pingCount = 17;
    obj->dirTree = reinterpret_cast<dirTree_t *>(obj);
    ASSERT_EQ(baResetBAObj(obj, &b), 0);
    EXPECT_NE(obj->txnList, nullptr);
    EXPECT_EQ(obj->txnList->cbData, &b);
    EXPECT_EQ(baGetCallbackDataP(obj), &b);
    EXPECT_EQ(obj->pingCount, 0);
    EXPECT_EQ(obj->dirTree, nullptr);
    baDeleteBackupObj(obj);
    baDeleteBackupObj(nullptr); // nothing happens
}

TEST_F(BackupObjTest, PingAfterEveryFiveHundredOneReports)
{
    Answers a;
    BackupObj *obj = baNewBackupObj(sess, recordCallback, &a, 0);
    ASSERT_NE(obj, nullptr);
    fileSpec_t *fs = name("/d", "/f");
    Attrib attr = bafixture::objectAttrib(ATTR_TYPE_FILE, 1, 100);
    size_t before = pings();
    for (int i = 0; i < 500; ++i) ASSERT_EQ(baReportProcessed(obj, fs, &attr), RC_CONTINUE);
    EXPECT_EQ(obj->pingCount, 500);
    EXPECT_EQ(pings(), before);
    ASSERT_EQ(baReportProcessed(obj, fs, &attr), RC_CONTINUE);
    EXPECT_EQ(obj->pingCount, 0);
    EXPECT_EQ(pings(), before + 1);

    // Answers other than 140 are passed back and not counted.
    a.answer = RC_ABORT_BY_USER;
    EXPECT_EQ(baReportProcessed(obj, fs, &attr), RC_ABORT_BY_USER);
    EXPECT_EQ(obj->pingCount, 0);
    a.answer = RC_CONTINUE;

    // The count goes on across operands (the object is kept): 501 more reports make one more Ping.
    for (int i = 0; i < 501; ++i) ASSERT_EQ(baReportProcessed(obj, fs, &attr), RC_CONTINUE);
    EXPECT_EQ(pings(), before + 2);
    EXPECT_EQ(a.calls, 1003);

    // A ping that fails ends the operation with its code.
    obj->pingCount = 500;
    sess->sessClose(sess);
    int rc = baReportProcessed(obj, fs, &attr);
    EXPECT_NE(rc, RC_CONTINUE);
    EXPECT_NE(rc, 0);
    baDeleteBackupObj(obj);
}

TEST(BackupSpecTest, Defaults)
{
    BackupSpec spec;
    memset(&spec, 0xA5, sizeof spec);
    int keep;
    spec.callerInfo = &keep;
    auto *fs = reinterpret_cast<fileSpec_t *>(&keep);
    EXPECT_EQ(baInitDefaultSpec(&spec, fs, BACK_ARCHIVE), &spec);
    EXPECT_EQ(spec.fileSpec, fs);
    EXPECT_EQ(spec.backType, BACK_ARCHIVE);
    EXPECT_EQ(spec.sparseTree, 1u);
    EXPECT_EQ(spec.invMode, BA_INV_PER_DIR);
    EXPECT_EQ(spec.callerInfo, &keep);
    for (uint32_t v : {spec.allInDir, spec.wildName, spec.subdir, spec.volInfo, spec.dirsOnly, spec.filesOnly,
                       spec.deleteFiles, spec.objFound, spec.wholeFs, spec.fsRootDir})
        EXPECT_EQ(v, 0u);
    EXPECT_EQ(spec.description, nullptr);
}

} // namespace
