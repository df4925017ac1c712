// The transaction list's queueing against the loopback test server: when the byte limit, the object count or
// a change of storage destination flushes the list first, item sizes and compression, the rejections by
// transaction type with the owner check, and the sparse tree that queues missing parent directories.
#include "tests/common/ba/txnfixture.h"
#include "common/ba/hlquery.h"
#include "common/mem/mempool.h"
#include "common/com/sesscntl.h"
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using txnfixture::Class;
using txnfixture::Event;

// Queues real files in a transaction list and watches from outside when the list sends itself.
// Each test opens a list through newList, adds items with backUp, tlBackObj or tlArchFile, and
// compares the list's count and byte total with the events that the fixture's callback recorded.
// The flush count comes from the statistics records of kind BA_TIMER_TXN, since the callback keeps
// no event for other statistics. A flush happens inside the queueing call, before the new item is
// added, so the count afterwards covers only what was queued since.
class Queueing : public txnfixture::TxnFixture {
protected:
    // Committed transactions so far: one timer report each.
    size_t transactions() const { return countOf(BA_CB_STATS); }
};

TEST_F(Queueing, ByteLimitFlushesFirstAndALargeObjectTravelsAlone)
{
    newList(TL_TYPE_INCREMENTAL, 4000);
    // A file that is not empty counts 10 bytes more than its contents, so /a and /b give 1010 +
    // 2010 = 3020. With /c the total would be 3020 + 1510 = 4530, over the limit of 4000, which
    // sends the first two and leaves /c alone.
    ASSERT_EQ(backUp("/a", 1000), 0);
    ASSERT_EQ(backUp("/b", 2000), 0);
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(list->byteTotal.lo, 1010u + 2010u) << "each item counts its data stream";
    EXPECT_EQ(transactions(), 0u);
    ASSERT_EQ(backUp("/c", 1500), 0) << "4530 bytes would be over the limit";
    EXPECT_EQ(transactions(), 1u);
    EXPECT_EQ(countOf(BA_CB_COMMITTED), 2u);
    EXPECT_EQ(list->count, 1);

    // Larger than the limit alone: the list is flushed first, the object queued, and the next call sends it
    // in a transaction of its own.
    ASSERT_EQ(backUp("/big", 5000), 0);
    EXPECT_EQ(transactions(), 2u);
    EXPECT_EQ(list->count, 1);
    // The 5010 bytes of /big already exceed the limit, so even a file of 10 bytes cannot join it.
    // This call sends /big as the third transaction, and tlEnd then sends /d as the fourth.
    ASSERT_EQ(backUp("/d", 10), 0);
    EXPECT_EQ(transactions(), 3u);
    EXPECT_EQ(countOf(BA_CB_COMMITTED, "/big"), 1u);
    ASSERT_EQ(tlEnd(list), 0);
    EXPECT_EQ(transactions(), 4u);
    EXPECT_EQ(countOf(BA_CB_COMMITTED), 5u);
    // An empty list flushes as a no-op.
    ASSERT_EQ(tlInit(list), 0);
    ASSERT_EQ(tlFlush(list), 0);
    EXPECT_EQ(transactions(), 4u);
}

TEST_F(Queueing, CountRuleWithAndWithoutLongNames)
{
    newList(TL_TYPE_INCREMENTAL, 1u << 30, 4);
    for (const char *n : {"/a", "/b", "/c"}) ASSERT_EQ(backUp(n, 5), 0);
    ASSERT_EQ(backUp("/d", 5), 0);
    EXPECT_EQ(list->count, 4) << "the fourth still fits";
    EXPECT_EQ(transactions(), 0u);
    ASSERT_EQ(backUp("/e", 5), 0);
    EXPECT_EQ(transactions(), 1u) << "a fifth flushes first";
    EXPECT_EQ(list->count, 1);

    // With /e still queued, these two bring the count to 3, the same fill level at which the
    // ordinary name /d was accepted without a flush.
    for (const char *n : {"/f", "/g"}) ASSERT_EQ(backUp(n, 5), 0);
    ASSERT_EQ(list->count, 3);
    makeFile("/long", 5);
    fileSpec_t *spec = object("/long");
    // The mark has to be on the name before it is queued, because the capacity rule looks at it.
    // An ordinary name flushes when count + 1 exceeds the capacity, a long one as soon as the sum
    // reaches it: here 3 + 0 + 1 = 4 sends the three waiting items first.
    fmSetLongNameInfo(spec, 2);
    Attrib a = bound(spec, &standard);
    ASSERT_EQ(tlBackObj(list, TXN_BACK_FILE, spec, &a), 0);
    EXPECT_EQ(transactions(), 2u) << "count + renames + 1 reaches the capacity for a long name";
    EXPECT_EQ(list->count, 1);
    ASSERT_EQ(tlEnd(list), 0);
}

TEST_F(Queueing, AnotherStorageDestinationFlushesButADirectoryNever)
{
    Class other{5, "OTHERPOOL", CG_SER_SHARED_STATIC};
    newList(TL_TYPE_INCREMENTAL);
    ASSERT_EQ(backUp("/a", 100), 0);
    ASSERT_EQ(mkdir((root + "/dir").c_str(), 0755), 0);
    fileSpec_t *dir = object("/dir");
    // The directory is bound to the other pool on purpose: if its destination counted, this item
    // would flush /a, or the next file would flush both.
    Attrib d = bound(dir, &other);
    ASSERT_EQ(tlBackObj(list, TXN_BACK_DIR, dir, &d), 0);
    EXPECT_EQ(list->count, 2) << "a directory has no data and keeps its place";
    ASSERT_EQ(backUp("/b", 100), 0);
    EXPECT_EQ(list->count, 3) << "same destination";
    // The first file with another destination sends /a, /dir and /b together and starts a new
    // list, whose destination is now OTHERPOOL.
    ASSERT_EQ(backUp("/c", 100, &other), 0);
    EXPECT_EQ(transactions(), 1u);
    EXPECT_EQ(list->count, 1);
    EXPECT_STREQ(list->lastDestination, "OTHERPOOL");
    ASSERT_EQ(tlEnd(list), 0);
    EXPECT_EQ(countOf(BA_CB_COMMITTED), 4u);
}

TEST_F(Queueing, ItemSizesAndCompression)
{
    struct Case {
        size_t bytes;
        uint32_t size;
        uint8_t compress;
    };
    // The sizes sit around the point where compression starts: 1014 + 10 = 1024 is still sent
    // plain, while 1015 + 10 = 1025 is compressed. An empty file has no data stream and adds
    // nothing, not even the 10 bytes.
    const Case cases[] = {{1024, 1034, 2}, {0, 0, 0}, {1014, 1024, 0}, {1015, 1025, 2}};
    newList(TL_TYPE_INCREMENTAL);
    ASSERT_EQ(sess->sessGetUint8(sess, SESS_U8_COMPRESSION), 3) << "the node lets the client decide";
    tlSetCompressStates(list, 1, 0);
    uint32_t total = 0;
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_EQ(backUp("/f" + std::to_string(i), c.bytes), 0);
        total += c.size;
        // The total runs on over the cases as 1034, 1034, 2058 and 3083. This holds only while
        // nothing is flushed, which the limit of 1u << 30 ensures; items[i] depends on the same
        // condition.
        EXPECT_EQ(list->byteTotal.lo, total);
        EXPECT_EQ(list->items[i].compress, c.compress);
        EXPECT_EQ(list->items[i].mountWait, CU_MOUNTWAIT_NO) << "verbose: the server is not to wait";
        ++i;
    }
    // Without compression at the client's choice nothing is compressed.
    tlSetCompressStates(list, 0, 0);
    ASSERT_EQ(backUp("/plain", 5000), 0);
    EXPECT_EQ(list->items[i].compress, 0);
    ASSERT_EQ(tlEnd(list), 0);
    EXPECT_EQ(countOf(BA_CB_COMMITTED), 5u);
}

TEST_F(Queueing, RejectionsByTransactionType)
{
    struct Case {
        const char *what;
        uint32_t type;
        uint32_t kind;
        const char *owner; // the session's owner
        uint32_t uid;      // the object's owner
        uint8_t state;     // include state
        bool withClass;
        int rc; // 0: accepted
    };
    // The object's uid decides the owner check: with the owner joe set, an object of the process's
    // own uid is accepted, and one with a uid 1000 higher is rejected with 175. An empty owner
    // lifts the check.
    const uint32_t me = getuid(), other = getuid() + 1000;
    const Case cases[] = {
        {"selective, own object", TL_TYPE_SELECTIVE, TXN_BACK_FILE, "joe", me, IE_STATE_DEFAULT, true, 0},
        {"selective, another user's object", TL_TYPE_SELECTIVE, TXN_BACK_FILE, "joe", other, IE_STATE_DEFAULT, true,
         175},
        {"selective by the super-user", TL_TYPE_SELECTIVE, TXN_BACK_FILE, "", other, IE_STATE_DEFAULT, true, 0},
        {"selective, excluded", TL_TYPE_SELECTIVE, TXN_BACK_FILE, "", me, IE_STATE_EXCLUDED, true, 185},
        {"selective, no class", TL_TYPE_SELECTIVE, TXN_BACK_LINK, "", me, IE_STATE_DEFAULT, false, 184},
        {"selective, excluded directory", TL_TYPE_SELECTIVE, TXN_BACK_DIR, "", me, IE_STATE_EXCLUDED, true, 185},
        {"selective, directory without class", TL_TYPE_SELECTIVE, TXN_BACK_DIR, "", me, IE_STATE_DEFAULT, false, 0},
        {"incremental, no class", TL_TYPE_INCREMENTAL, TXN_BACK_DIR, "", me, IE_STATE_DEFAULT, false, 184},
        {"incremental, excluded but bound", TL_TYPE_INCREMENTAL, TXN_BACK_FILE, "", me, IE_STATE_EXCLUDED, true, 0},
        {"archive type takes anything", TL_TYPE_ARCHIVE, TXN_BACK_FILE, "joe", other, IE_STATE_EXCLUDED, false, 0},
    };
    makeFile("/f", 10);
    ASSERT_EQ(mkdir((root + "/d").c_str(), 0755), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        newList(c.type);
        sess->sessSetString(sess, SESS_STR_OWNER, c.owner);
        events.clear();
        fileSpec_t *spec = object(c.kind == TXN_BACK_DIR ? "/d" : "/f");
        Attrib a = bound(spec, c.withClass ? &standard : nullptr);
        // bound() fills in the uid from disk and the default include state, so both are replaced
        // after it. The binding bits are cleared first, or the old state would mix with the case's
        // own.
        a.plat.uid = c.uid;
        a.flags = static_cast<uint8_t>((a.flags & ~ATTR_FLAG_BINDING) | (c.state << IE_STATE_SHIFT));
        // The result is 0 for rejected items too, because the callback answers RC_CONTINUE when no
        // answer function is set. A rejection shows only in the BA_CB_FAILED event and in the
        // count staying 0.
        ASSERT_EQ(tlBackObj(list, c.kind, spec, &a), 0);
        if (c.rc == 0) {
            EXPECT_EQ(list->count, 1);
            EXPECT_TRUE(events.empty());
        } else {
            EXPECT_EQ(list->count, 0);
            EXPECT_EQ(events, (std::vector<Event>{{BA_CB_FAILED, spec->ll, c.rc}}));
        }
        tlAbort(list);
        // newList overwrites the list pointer in each round and TearDown deletes only the list it
        // finds there, so each round has to delete its own.
        tlDeleteTransaction(list);
        list = nullptr;
    }
    sess->sessSetString(sess, SESS_STR_OWNER, "");
}

TEST_F(Queueing, RejectedItemsAndTheCallbacksAnswer)
{
    makeFile("/f", 10);
    fileSpec_t *spec = object("/f");
    newList(TL_TYPE_SELECTIVE);
    sess->sessSetString(sess, SESS_STR_OWNER, "joe");
    Attrib a = bound(spec, &standard);
    a.plat.uid = getuid() + 1000;
    // Any answer but 140 ends the run with that answer.
    answer = [](int code, TxnBlock *) { return code == BA_CB_FAILED ? RC_ABORT_BY_USER : RC_CONTINUE; };
    EXPECT_EQ(tlBackObj(list, TXN_BACK_FILE, spec, &a), RC_ABORT_BY_USER);
    EXPECT_EQ(list->pool, MEMPOOL_INVALID) << "the list was abandoned";
    sess->sessSetString(sess, SESS_STR_OWNER, "");

    // An archive without an archive copy group: rejected, but its size counts against the running list.
    answer = nullptr;
    events.clear();
    // The refused item left the list without a memory pool, so it must be initialized again before
    // anything else is queued.
    ASSERT_EQ(tlInit(list), 0);
    tlSetTxnType(list, TL_TYPE_ARCHIVE);
    Attrib none = bound(spec, nullptr);
    ASSERT_EQ(tlArchFile(list, TXN_ARCH_FILE, spec, &none, "desc"), 0);
    EXPECT_EQ(events, (std::vector<Event>{{BA_CB_FAILED, "/f", 186}}));
    EXPECT_EQ(list->count, 0);
    // The 10 bytes of the file plus 10 make 20 although nothing was queued; the accepted archive
    // below raises the total to 40.
    EXPECT_EQ(list->byteTotal.lo, 20u);
    Attrib good = bound(spec, &standard);
    // bound() sets the id of the backup copy group, 3 + 100 = 103. An archive needs the id of the
    // archive group, 3 + 200 = 203.
    good.cgId = standard.archive.id;
    ASSERT_EQ(tlArchFile(list, TXN_ARCH_FILE, spec, &good, "desc"), 0);
    EXPECT_EQ(list->count, 1);
    EXPECT_STREQ(list->items[0].description, "desc");
    EXPECT_EQ(list->byteTotal.lo, 40u);
    ASSERT_EQ(tlEnd(list), 0);
    EXPECT_EQ(countOf(BA_CB_COMMITTED, "/f"), 1u);
    EXPECT_EQ(logged("stored").size(), 1u);
}

// The server's policy set gives directories their class.
class SparseTree : public txnfixture::TxnFixture {
protected:
    // Each command builds on the definitions before it, so their order matters. The class gets
    // both a backup and an archive copy group because the tests queue items of both kinds.
    std::string moreInit() const override
    {
        return "DEFINE DOMAIN D\nDEFINE POLICYSET D S\nDEFINE MGMTCLASS D S C\n"
               "DEFINE COPYGROUP D S C TYPE BACKUP\nDEFINE COPYGROUP D S C TYPE ARCHIVE\n"
               "ASSIGN DEFMGMTCLASS D S C\nACTIVATE POLICYSET D S\nUPDATE NODE ALPHA DOMAIN D\n";
    }
    void SetUp() override
    {
        TxnFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the lines below would go on with a session that may not exist.
        if (HasFatalFailure()) return;
        ASSERT_EQ(CheckSession(sess, 1), 0);
        // queue() and the archive test pass this policy set on for binding, so a null one has to
        // stop the test here.
        ASSERT_NE(sess->sessGetPolicy(sess), nullptr);
        // Parents come before their children, since mkdir creates only the last directory of a
        // path.
        for (const char *d : {"/a", "/a/b", "/a/b/c", "/p", "/p/q"}) ASSERT_EQ(mkdir((root + d).c_str(), 0755), 0) << d;
    }
    // Queues a file with its class from the server's policy set.
    int queue(const std::string &rel, bool archive)
    {
        makeFile(rel, 10);
        fileSpec_t *spec = object(rel);
        Attrib a = bound(spec, nullptr);
        // The class is left null by bound() and filled in here from the policy set. The operation
        // tells the binding whether the item is an archive or an incremental backup, which have
        // separate copy groups.
        pbFileBind(sess->sessGetPolicy(sess), fmGetFullName(spec), &a, archive ? PB_OP_ARCHIVE : PB_OP_BACKUP_INCR);
        return archive ? tlArchFile(list, TXN_ARCH_FILE, spec, &a, "sparse") : tlBackObj(list, TXN_BACK_FILE, spec, &a);
    }
    // Lists the waiting items in queue order as the kind, a blank and the joined path, so "2 /a/b"
    // is an item of kind 2 with the high-level name /a and the low-level name /b.
    std::vector<std::string> queued() const
    {
        std::vector<std::string> q;
        for (int i = 0; i < list->count; ++i)
            q.push_back(std::to_string(list->items[i].kind) + " " + list->items[i].fileSpec->hl +
                        list->items[i].fileSpec->ll);
        return q;
    }
};

TEST_F(SparseTree, MissingParentsOfABackupAreQueuedFirst)
{
    // Only /a is on the server beforehand, so the walk down from the top finds one parent and has
    // to queue the two below it. Parents stand ahead of the file in the list.
    ASSERT_EQ(storeBackup("", "/a", CU_OBJ_DIR, 1), 0);
    newList(TL_TYPE_INCREMENTAL, 1u << 30, 256, 4, 1);
    ASSERT_EQ(queue("/a/b/c/file", false), 0);
    EXPECT_EQ(queued(), (std::vector<std::string>{"2 /a/b", "2 /a/b/c", "1 /a/b/c/file"}));
    // The events carry only the low-level name, hence /b and /c for the directories /a/b and
    // /a/b/c. The file itself has no event until the flush.
    EXPECT_EQ(events, (std::vector<Event>{{BA_CB_PROCESSED, "/b", 0}, {BA_CB_PROCESSED, "/c", 0}}));
    std::vector<std::string> asked;
    for (const std::string &l : logged("in BackQry"))
        asked.push_back(txnfixture::value(l, "hl") + txnfixture::value(l, "ll"));
    EXPECT_EQ(asked, (std::vector<std::string>{"/a", "/a/b", "/a/b/c"})) << "/a is found, /a/b and /a/b/c are not";

    ASSERT_EQ(queue("/a/b/c/other", false), 0);
    EXPECT_EQ(logged("in BackQry").size(), 3u) << "a second object asks nothing more";
    // The two directories and two files make 4; the parents are not queued a second time for the
    // second file.
    EXPECT_EQ(list->count, 4);
    ASSERT_EQ(tlEnd(list), 0);
    EXPECT_EQ(countOf(BA_CB_COMMITTED), 4u);
    EXPECT_EQ(list->sparseTrees, nullptr);
}

TEST_F(SparseTree, ArchiveWithoutTheDirectoryQueryQueuesWithoutAsking)
{
    newList(TL_TYPE_ARCHIVE, 1u << 30, 256, 4, 1);
    ASSERT_EQ(queue("/p/q/file", true), 0);
    EXPECT_EQ(queued(), (std::vector<std::string>{"29 /p", "29 /p/q", "6 /p/q/file"}));
    EXPECT_TRUE(logged("in ArchQry").empty());
    // An archived directory is solved as a directory of its own path: the sparse tree holds it already.
    fileSpec_t *dir = object("/p/q");
    Attrib d = bound(dir, nullptr);
    // Unlike pbFileBind this takes no name: the directory gets its class from the policy set
    // alone.
    pbDirBind(sess->sessGetPolicy(sess), &d, PB_OP_ARCHIVE);
    // The call succeeds without adding an item, because /p/q was already queued as a parent of the
    // file. The server therefore stores three objects: /p, /p/q and the file.
    ASSERT_EQ(tlArchFile(list, TXN_ARCH_DIR, dir, &d, "sparse"), 0);
    EXPECT_EQ(list->count, 3);
    ASSERT_EQ(tlEnd(list), 0);
    EXPECT_EQ(logged("stored").size(), 3u);
}

} // namespace
