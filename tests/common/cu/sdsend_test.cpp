// Object data sender over an in-memory peer: the verbs each kind of item produces (insert or update, data,
// rename), data verb sizes, the compression decision, Confirm pacing by the transaction timer (time simulated
// by moving the timer's start back from the engine callback), the callback's answers, and objects that change
// or vanish while they are sent.
#include "tests/support/fakelink.h"
#include "tests/support/sendsupport.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/confirm.h"
#include "common/cu/cuverb.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fiostrm.h"
#include "common/opt/optobj.h"
#include "common/unx/pssec.h"
#include "common/ut/byteorder.h"
#include "common/ut/lzw.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using fakelink::FakeLink;
using sendtest::Bytes;
using sendtest::randomData;
using sendtest::streamOf;
using sendtest::textData;

constexpr uint32_t kBackIns = 141, kArchIns = 137, kBackUpd = 145, kBackRename = 150;
constexpr uint32_t kBackInsFixed = 43, kArchInsFixed = 47, kBackUpdFixed = 31;

int quietLog(const char *text) { return static_cast<int>(strlen(text)); }

Bytes expand(const Bytes &stream)
{
    cmExpansion_t *x = cmNewExpansion();
    EXPECT_EQ(cmInitExpand(x, 16), 0);
    Bytes out;
    unsigned char buf[65536];
    const unsigned char *in = stream.data();
    uint32_t inLen = static_cast<uint32_t>(stream.size());
    for (int guard = 0; guard < 1000000; ++guard) {
        uint32_t produced = 0;
        int status = 0;
        int rc = cmExpandData(x, in, inLen, buf, sizeof buf, &produced, &status);
        if (rc == RC_MORE_DATA_END || status == CM_STREAM_DONE) break;
        EXPECT_EQ(rc, 0);
        if (rc != 0) break;
        if (status == CM_OUTPUT_READY) {
            out.insert(out.end(), buf, buf + produced);
        } else if (status == CM_INPUT_USED) {
            if (in == nullptr) {
                out.insert(out.end(), buf, buf + produced);
                break;
            }
            in = nullptr;
            inLen = 0;
        }
    }
    cmDeleteExpansion(x);
    return out;
}

// One verb as the peer received it.
struct Sent {
    uint32_t type; // 256 for ExtendedData
    Bytes bytes;
    uint32_t headerLen;
    Bytes data() const { return Bytes(bytes.begin() + headerLen, bytes.end()); }
    bool isData() const { return type == VB_Data || type == VB_ExtendedData; }
};

class Sender : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    std::string root;
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    FakeLink link;
    vrConfirmSettings_t *confirm = nullptr;
    idObject_t *ids = nullptr;
    std::vector<fileSpec_t *> specs;
    std::vector<sdStats_t> stats;
    std::function<int(const sdStats_t &)> onStats; // runs at every callback; its answer is the callback's

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        root = dir.file("x");
        root.resize(root.size() - 2);
        memset(Trace, 0, sizeof Trace);
        memset(trTestVec, 0, sizeof trTestVec);
        trServices_t services{};
        services.logText = quietLog;
        trSetServices(&services);
        ids = new_idObject();
    }
    void TearDown() override
    {
        if (sess) sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
        sendtest::endSending(sess, options, confirm);
        delete_idObject(ids);
        for (fileSpec_t *s : specs) fmDeleteFileSpec(s);
        memset(trTestVec, 0, sizeof trTestVec);
        trSetServices(nullptr);
    }

    // A session over the in-memory peer; large: 1 MiB verb buffer and ExtendedData verbs.
    void open(bool large = false, uint32_t serverTimeout = 0)
    {
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        options->optP->useExtendedDataVerb = large ? 1 : 0;
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "node1", COMM_METHOD_TCPIP, large ? 1 : 0, "AMENG");
        ASSERT_EQ(sess->sessInit(sess), 0);
        fakelink::install(sess, &link);
        ASSERT_EQ(sess->sessOpen(sess), 0);
        sess->sessSetBool(sess, SESS_BOOL_LARGEBUFFERS, large ? 1 : 0);
        confirm = vrCreateConfirmSettings(0, serverTimeout, large ? 1 : 0);
        ASSERT_NE(confirm, nullptr);
        vrSetupConfirmThresholds(confirm);
        vrInitNumberOfConfirmsDone(confirm);
        vrStartTxnConfirmTimer(confirm);
    }

    void write(const std::string &name, const Bytes &data) { ASSERT_TRUE(sendtest::writeBytes(dir.file(name), data)); }

    fileSpec_t *spec(const std::string &name)
    {
        fileSpec_t *s = fmNewFileSpec(root.c_str(), "", ("/" + name).c_str());
        specs.push_back(s);
        fmSetfsID(s, 1);
        return s;
    }

    TxnBlock item(uint32_t kind, const std::string &name, uint8_t compress = 0)
    {
        return sendtest::makeItem(spec(name), kind, compress);
    }

    static int callback(int code, TxnBlock *record, void *data)
    {
        auto *self = static_cast<Sender *>(data);
        EXPECT_EQ(code, BA_CB_STATS);
        sdStats_t s;
        memcpy(&s, record, sizeof s);
        self->stats.push_back(s);
        return self->onStats ? self->onStats(s) : RC_CONTINUE;
    }

    int send(TxnBlock &t, uint32_t compressAlways = 0)
    {
        return sdSendObj(sess, &t, callback, this, confirm, compressAlways, ids);
    }

    // Moves the transaction timer's clock on.
    void elapse(int seconds) { confirm->txnTimer->start -= seconds; }

    void answerConfirms(int count, uint8_t vote = 1)
    {
        for (int i = 0; i < count; ++i) link.feed(fakelink::verb(VB_ConfirmResp, {vote}));
    }

    std::vector<Sent> sent() const
    {
        std::vector<Sent> out;
        for (const Bytes &v : fakelink::sentVerbs(link)) {
            vbHeader_t h = vbGetHeader(v.data());
            out.push_back({h.type, v, h.headerLen});
        }
        return out;
    }
    std::vector<uint32_t> types() const
    {
        std::vector<uint32_t> t;
        for (const Sent &s : sent()) t.push_back(s.type);
        return t;
    }
    // The data bytes of every data verb, in order.
    Bytes dataSent() const
    {
        Bytes all;
        for (const Sent &s : sent())
            if (s.isData()) {
                Bytes d = s.data();
                all.insert(all.end(), d.begin(), d.end());
            }
        return all;
    }
};

// A variable field of a received verb with a fixed part of fixedLen bytes and its pair at pairAt.
std::string field(const Sent &s, uint32_t fixedLen, uint32_t pairAt)
{
    vbView_t v{s.bytes.data(), static_cast<uint32_t>(s.bytes.size())};
    uint32_t len = 0;
    const unsigned char *p = vbField(v, fixedLen, pairAt, &len);
    return p ? std::string(reinterpret_cast<const char *>(p), len) : std::string("<bad field>");
}

using sendtest::attribBlock;

TEST_F(Sender, PlainFilesOfSeveralSizes)
{
    // Stream sizes: the file plus its 10 header bytes; each verb carries 32,764 data bytes, the first of them
    // the indicator 0.
    struct Case {
        size_t fileSize;
        std::vector<uint32_t> verbLengths;
    } cases[] = {
        {1, {4 + 1 + 11}},
        {32753, {32768}}, // a stream of 32,763 bytes fills one verb exactly
        {32754, {32768, 4 + 1}},
        {100000, {32768, 32768, 32768, 4 + 100011 - 3 * 32764}},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileSize);
        link.sent.clear();
        stats.clear();
        write("f", textData(c.fileSize));
        TxnBlock t = item(TXN_BACK_FILE, "f");
        ASSERT_EQ(send(t), 0);
        std::vector<Sent> v = sent();
        ASSERT_EQ(v.size(), 1 + c.verbLengths.size());
        EXPECT_EQ(v[0].type, kBackIns);
        for (size_t i = 0; i < c.verbLengths.size(); ++i) {
            EXPECT_EQ(v[i + 1].type, VB_Data);
            EXPECT_EQ(v[i + 1].bytes.size(), c.verbLengths[i]) << "verb " << i;
        }
        Bytes data = dataSent();
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(data[0], 0);
        EXPECT_TRUE(Bytes(data.begin() + 1, data.end()) == streamOf(t));
        EXPECT_EQ(t.bytesSent.lo, data.size());
        EXPECT_EQ(t.bytesRead.lo, data.size());
        // One bytes-sent record per verb, with the verb's data length.
        ASSERT_EQ(stats.size(), c.verbLengths.size());
        for (size_t i = 0; i < stats.size(); ++i) {
            EXPECT_EQ(stats[i].kind, SD_STATS_SENT);
            EXPECT_EQ(stats[i].mode, SD_MODE_PLAIN);
            EXPECT_EQ(stats[i].bytes.lo, c.verbLengths[i] - 4);
        }
    }
}

TEST_F(Sender, InsertVerbCarriesEstimateOwnerAndAttributes)
{
    struct Case {
        size_t fileSize;
        uint32_t allowance;
        bool noData;
        uint32_t estimate;
    } cases[] = {
        {0, 0, false, 0},    // empty: insert only
        {1, 0, false, 1024}, // 11-byte stream plus one, rounded up to whole KiB
        {1013, 0, false, 1024}, {1014, 0, false, 2048}, {1, 1, false, 1024 + 102400},
        {5000, 0, true, 0}, // NODATA: insert only
    };
    open();
    char me[ID_NAME_SIZE] = "";
    ASSERT_EQ(ids->idObjGetName(ids, static_cast<uint32_t>(getuid()), me, 0), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileSize);
        link.sent.clear();
        memset(trTestVec, 0, sizeof trTestVec);
        if (c.noData) trTestVec[TEST_NODATA] = {1, 0};
        write("f", textData(c.fileSize));
        TxnBlock t = item(TXN_BACK_FILE, "f");
        t.sizeAllowance = c.allowance;
        ASSERT_EQ(send(t), 0);
        std::vector<Sent> v = sent();
        ASSERT_GE(v.size(), 1u);
        const Sent &ins = v[0];
        ASSERT_EQ(ins.type, kBackIns);
        EXPECT_EQ(GetFour(ins.bytes.data() + 33), 0u);
        EXPECT_EQ(GetFour(ins.bytes.data() + 37), c.estimate);
        EXPECT_EQ(ins.bytes[8], 1);                    // object type: file
        EXPECT_EQ(GetFour(ins.bytes.data() + 17), 4u); // copy group
        EXPECT_EQ(GetFour(ins.bytes.data() + 21), 3u); // management class
        EXPECT_EQ(ins.bytes[42], 1);                   // mount wait
        EXPECT_EQ(field(ins, kBackInsFixed, 25), me);
        Bytes block = attribBlock(t.attrib);
        EXPECT_EQ(field(ins, kBackInsFixed, 29), std::string(block.begin(), block.end()));
        if (c.estimate == 0) {
            EXPECT_EQ(v.size(), 1u);
            EXPECT_EQ(t.bytesSent.lo, 0u);
            EXPECT_EQ(t.bytesRead.lo, 0u);
        } else {
            EXPECT_GT(v.size(), 1u);
        }
    }
}

TEST_F(Sender, ArchiveInsertWithDescriptionAndSessionOwner)
{
    open();
    write("f", textData(3000));
    struct Case {
        const char *sessionOwner;
        const char *owner;
    } cases[] = {{"", "root"}, {"alice", "alice"}};
    for (const Case &c : cases) {
        link.sent.clear();
        sess->sessSetString(sess, SESS_STR_OWNER, c.sessionOwner);
        TxnBlock t = item(TXN_ARCH_FILE, "f");
        char description[] = "monthly archive";
        t.description = description;
        ASSERT_EQ(send(t), 0);
        std::vector<Sent> v = sent();
        ASSERT_EQ(v.size(), 2u);
        ASSERT_EQ(v[0].type, kArchIns);
        EXPECT_EQ(field(v[0], kArchInsFixed, 25), c.owner);
        EXPECT_EQ(field(v[0], kArchInsFixed, 29), "monthly archive");
        EXPECT_EQ(field(v[0], kArchInsFixed, 33).size(), SD_ATTR_BLOCK_LEN);
        EXPECT_EQ(v[1].type, VB_Data);
    }
}

TEST_F(Sender, ExtendedDataVerbSizes)
{
    struct Case {
        int flag; // SENDVERBSIZE in KiB, -1 not set
        uint32_t verbData;
    } cases[] = {
        {-1, 65536}, {100, 102400}, {1023, 1047552}, {1024, 65536}, // 1,048,576 bytes is not below the limit
        {0, 65536},                                                 // no verb without room for data
    };
    open(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag);
        link.sent.clear();
        memset(trTestVec, 0, sizeof trTestVec);
        if (c.flag >= 0) trTestVec[TEST_SENDVERBSIZE] = {1, static_cast<uint32_t>(c.flag)};
        write("f", textData(2 * c.verbData + 5000));
        TxnBlock t = item(TXN_BACK_FILE, "f");
        ASSERT_EQ(send(t), 0);
        std::vector<Sent> v = sent();
        ASSERT_EQ(v.size(), 4u);
        for (size_t i = 1; i < v.size(); ++i) {
            EXPECT_EQ(v[i].type, VB_ExtendedData);
            EXPECT_EQ(v[i].headerLen, VB_EXT_HDR_LEN);
            EXPECT_EQ(v[i].bytes[2], VB_ExtendedHeader);
        }
        EXPECT_EQ(v[1].bytes.size(), VB_EXT_HDR_LEN + c.verbData);
        EXPECT_EQ(v[2].bytes.size(), VB_EXT_HDR_LEN + c.verbData);
        Bytes data = dataSent();
        EXPECT_TRUE(Bytes(data.begin() + 1, data.end()) == streamOf(t));
    }
}

TEST_F(Sender, CompressedDataExpandsToTheStream)
{
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "extended verbs" : "plain verbs");
        open(large);
        write("f", textData(1500000));
        TxnBlock t = item(TXN_BACK_FILE, "f", 2);
        ASSERT_EQ(send(t), 0);
        Bytes data = dataSent();
        ASSERT_GT(data.size(), 1u);
        EXPECT_EQ(data[0], 2); // the item's compression byte
        Bytes stream = streamOf(t);
        EXPECT_TRUE(expand(Bytes(data.begin() + 1, data.end())) == stream);
        EXPECT_EQ(t.bytesRead.lo, stream.size());
        EXPECT_EQ(t.bytesSent.lo, data.size());
        EXPECT_LT(t.bytesSent.lo, t.bytesRead.lo / 2);
        // Reads in pieces of the path's size; every record's bytes add up to the item's counts.
        ASSERT_FALSE(stats.empty());
        EXPECT_EQ(stats[0].kind, SD_STATS_READ);
        EXPECT_EQ(stats[0].mode, SD_MODE_READ_FOR_COMPRESSION);
        EXPECT_EQ(stats[0].bytes.lo, large ? SD_EXT_CMP_READ_SIZE : SD_CMP_READ_SIZE);
        uint64_t readSum = 0, sentSum = 0;
        for (const sdStats_t &s : stats) {
            if (s.kind == SD_STATS_READ) readSum += s.bytes.lo;
            if (s.kind == SD_STATS_SENT) {
                EXPECT_EQ(s.mode, SD_MODE_COMPRESSED);
                sentSum += s.bytes.lo;
            }
        }
        EXPECT_EQ(readSum, stream.size());
        EXPECT_EQ(sentSum, data.size());
        for (const Sent &s : sent()) {
            if (s.isData()) { EXPECT_LE(s.data().size(), large ? SD_EXT_DATA_VERB_SIZE : SD_DATA_VERB_SIZE); }
        }

        sendtest::endSending(sess, options, confirm);
        link = FakeLink();
        stats.clear();
    }
}

// The classic tool reads the sent stream once its magic is the classic one and the group-aligned flag is clear.
TEST_F(Sender, CompressedDataExpandsWithUncompress)
{
    if (!sendtest::haveUncompress()) GTEST_SKIP() << "uncompress not installed (package ncompress, tools/install-deps)";
    open();
    write("f", textData(700000));
    TxnBlock t = item(TXN_BACK_FILE, "f", 2);
    ASSERT_EQ(send(t), 0);
    Bytes data = dataSent();
    ASSERT_GT(data.size(), 4u);
    EXPECT_TRUE(sendtest::uncompressObject(data, dir) == streamOf(t));
}

TEST_F(Sender, CompressionThatGrows)
{
    struct Case {
        const char *name;
        size_t size;
        uint32_t compressAlways;
        int rc;
        uint8_t indicator;
    } cases[] = {
        // The growth shows in the first block, before anything is sent, so the object goes plain.
        {"small, not forced", 300, 0, 0, 0},
        {"small, forced", 300, 1, 0, 2},
        {"several segments, not forced", 400000, 0, 0, 0},
        {"several segments, forced", 400000, 1, 0, 2},
        // Text first: verbs are on their way when the random rest makes the whole larger than what was read;
        // the engine is told to retry.
        {"random after text, not forced", 0, 0, RC_COMPRESS_GREW, 2},
        {"random after text, forced", 0, 1, 0, 2},
        // A random start is weighed with the text after it in the first block: compressed.
        {"text after a random start", 1, 0, 0, 2},
    };
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "extended verbs" : "plain verbs");
        open(large);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            link.sent.clear();
            Bytes content = randomData(c.size, 7);
            if (c.size == 0) {
                content = textData(1200000);
                Bytes rest = randomData(3000000, 8);
                content.insert(content.end(), rest.begin(), rest.end());
            } else if (c.size == 1) {
                content = randomData(30000, 9);
                Bytes rest = textData(970000);
                content.insert(content.end(), rest.begin(), rest.end());
            }
            write("f", content);
            TxnBlock t = item(TXN_BACK_FILE, "f", 2);
            EXPECT_EQ(send(t, c.compressAlways), c.rc);
            Bytes data = dataSent();
            ASSERT_FALSE(data.empty());
            EXPECT_EQ(data[0], c.indicator);
            if (c.rc != 0) continue;
            Bytes stream = streamOf(t);
            Bytes body(data.begin() + 1, data.end());
            EXPECT_TRUE((c.indicator ? expand(body) : body) == stream);
            if (c.indicator == 0) {
                EXPECT_EQ(t.bytesSent.lo, t.bytesRead.lo);
            } else if (c.compressAlways) {
                EXPECT_GT(t.bytesSent.lo, t.bytesRead.lo);
            } else {
                EXPECT_LT(t.bytesSent.lo, t.bytesRead.lo);
            }
        }
        sendtest::endSending(sess, options, confirm);
        link = FakeLink();
    }
}

// With compression ahead (helper threads, small files read and compressed before their turn) the peer gets
// byte for byte the verbs, and the engine the statistics records, of the sender on its own: the segments are
// cut in the same places whoever compresses them. An item the pass skips leaves the next one unharmed.
TEST_F(Sender, CompressionAheadSendsWhatTheSenderAloneSends)
{
    struct File {
        const char *name;
        Bytes data;
    } files[] = {
        {"t1", textData(100)},        {"t2", textData(5000)},  {"r1", randomData(3000, 1)},   {"t3", textData(40000)},
        {"big", textData(600000)},    {"t4", textData(70000)}, {"r2", randomData(400000, 2)}, {"t5", textData(130000)},
        {"r3", randomData(60000, 3)}, {"t6", textData(20000)},
    };
    const size_t n = sizeof files / sizeof files[0];
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "extended verbs" : "plain verbs");
        open(large);
        std::vector<TxnBlock> items;
        for (const File &f : files) {
            write(f.name, f.data);
            items.push_back(item(TXN_BACK_FILE, f.name, 2));
            items.back().state = TXN_ST_PENDING;
        }
        using Stat = std::tuple<uint32_t, uint32_t, uint8_t>;
        struct Run {
            std::vector<Bytes> verbs;
            std::vector<std::vector<Stat>> reads, sends; // per item
            std::vector<std::pair<uint32_t, uint32_t>> counts;
        };
        auto afterItem = [&](Run &r, const TxnBlock &t) {
            r.reads.emplace_back();
            r.sends.emplace_back();
            for (const sdStats_t &st : stats)
                (st.kind == SD_STATS_READ ? r.reads : r.sends).back().emplace_back(st.kind, st.bytes.lo, st.mode);
            r.counts.emplace_back(t.bytesSent.lo, t.bytesRead.lo);
            stats.clear();
        };
        Run alone, ahead;
        std::vector<TxnBlock> first = items, second = items;
        for (size_t i = 1; i < n; ++i) {
            ASSERT_EQ(send(first[i]), 0) << files[i].name;
            afterItem(alone, first[i]);
        }
        alone.verbs = fakelink::sentVerbs(link);
        link.sent.clear();

        sdAhead_t *a = sdAheadBegin(3);
        ASSERT_NE(a, nullptr);
        sdAheadOffer(a, sess, second.data(), static_cast<int>(n), 0); // item 0 is read ahead, then skipped
        for (size_t i = 1; i < n; ++i) {
            sdAheadOffer(a, sess, second.data(), static_cast<int>(n), static_cast<int>(i));
            ASSERT_EQ(sdSendObjAhead(sess, &second[i], callback, this, confirm, 0, ids, a), 0) << files[i].name;
            afterItem(ahead, second[i]);
        }
        sdAheadEnd(a);
        ahead.verbs = fakelink::sentVerbs(link);

        EXPECT_EQ(alone.verbs.size(), ahead.verbs.size());
        EXPECT_TRUE(alone.verbs == ahead.verbs);
        EXPECT_TRUE(alone.counts == ahead.counts);
        for (size_t i = 0; i + 1 < n; ++i) {
            SCOPED_TRACE(files[i + 1].name);
            EXPECT_TRUE(alone.sends[i] == ahead.sends[i]);
            // With helpers a stream that grows is read further before the growth shows (r2); every other
            // item has the same reads.
            const std::vector<Stat> &x = alone.reads[i], &y = ahead.reads[i];
            ASSERT_LE(x.size(), y.size());
            EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin()));
            if (files[i + 1].name != std::string("r2")) { EXPECT_EQ(x.size(), y.size()); }
        }
        // The random files went plain, the text ones compressed.
        EXPECT_EQ(second[2].bytesSent.lo, second[2].bytesRead.lo);
        EXPECT_LT(second[4].bytesSent.lo, second[4].bytesRead.lo / 2);

        sendtest::endSending(sess, options, confirm);
        link = FakeLink();
    }
}

// A file that changes after it was read ahead is sent as read, and the fresh record reports the change, as
// for a change while it is sent.
TEST_F(Sender, AFileChangedAfterItWasReadAheadIsReported)
{
    open();
    write("f", textData(20000));
    TxnBlock t = item(TXN_BACK_FILE, "f", 2);
    t.state = TXN_ST_PENDING;
    const Bytes before = streamOf(t);
    sdAhead_t *a = sdAheadBegin(2);
    ASSERT_NE(a, nullptr);
    sdAheadOffer(a, sess, &t, 1, 0);
    FILE *f = fopen(dir.file("f").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    fputs("more", f);
    fclose(f);
    EXPECT_EQ(sdSendObjAhead(sess, &t, callback, this, confirm, 0, ids, a), RC_OBJ_CHANGED);
    sdAheadEnd(a);
    Bytes data = dataSent();
    ASSERT_GT(data.size(), 1u);
    EXPECT_TRUE(expand(Bytes(data.begin() + 1, data.end())) == before);
    EXPECT_EQ(t.attrib.size.lo, 20004u);
}

// Confirm positions: the number of data verbs (plain) or reads (compressed) before each Confirm, when every
// verb or read takes five seconds.
TEST_F(Sender, ConfirmsWhereTheTimerPutsThem)
{
    struct Case {
        const char *name;
        uint8_t compress;
        uint32_t serverTimeout;
        int initFlag, txnFlag; // -1 not set
        std::vector<size_t> positions;
    } cases[] = {
        {"defaults", 0, 0, -1, -1, {2, 11, 20}},
        {"server time-out 30", 0, 30, -1, -1, {2, 6, 10, 14, 18, 22}},
        {"test flags", 0, 600, 5, 15, {1, 4, 7, 10, 13, 16, 19, 22, 25}},
        {"compressed, defaults", 2, 0, -1, -1, {2, 11, 20}},
        {"compressed, server time-out 30", 2, 30, -1, -1, {2, 6, 10, 14, 18, 22}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memset(trTestVec, 0, sizeof trTestVec);
        if (c.initFlag >= 0) trTestVec[TEST_CONFIRMINIT] = {1, static_cast<uint32_t>(c.initFlag)};
        if (c.txnFlag >= 0) trTestVec[TEST_CONFIRMTXNTIME] = {1, static_cast<uint32_t>(c.txnFlag)};
        open(false, c.serverTimeout);
        answerConfirms(static_cast<int>(c.positions.size()));
        // A stream of 25 pieces of 32,764 bytes, whether sent as plain verbs or read for compression.
        write("f", c.compress ? textData(25 * 32764 - 500) : randomData(25 * 32764 - 500, 3));
        // Positions count data verbs (plain) or reads (compressed); each one moves the clock on.
        const uint32_t counted = c.compress ? SD_STATS_READ : SD_STATS_SENT;
        std::vector<size_t> confirmsAt; // Confirms sent before the k-th counted record
        auto confirmsSoFar = [&] {
            size_t n = 0;
            for (const Sent &s : sent()) n += s.type == VB_Confirm;
            return n;
        };
        onStats = [&](const sdStats_t &s) {
            if (s.kind == counted) {
                confirmsAt.push_back(confirmsSoFar());
                elapse(5);
            }
            return RC_CONTINUE;
        };
        TxnBlock t = item(TXN_BACK_FILE, "f", c.compress);
        ASSERT_EQ(send(t), 0);
        confirmsAt.push_back(confirmsSoFar());

        // A Confirm paced after record k shows in the count taken at record k + 1.
        std::vector<size_t> positions;
        for (size_t k = 1; k < confirmsAt.size(); ++k)
            for (size_t n = confirmsAt[k - 1]; n < confirmsAt[k]; ++n) positions.push_back(k);
        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(vrGetNumberOfConfirmsDone(confirm), c.positions.size());
        if (!c.compress) {
            // In the plain path each Confirm follows its data verb directly.
            size_t dataVerbs = 0;
            std::vector<size_t> byVerbs;
            for (const Sent &s : sent()) {
                if (s.isData()) ++dataVerbs;
                if (s.type == VB_Confirm) byVerbs.push_back(dataVerbs);
            }
            EXPECT_EQ(byVerbs, c.positions);
        }
        EXPECT_EQ(link.unread(), 0u);

        sendtest::endSending(sess, options, confirm);
        link = FakeLink();
        stats.clear();
        onStats = nullptr;
    }
}

TEST_F(Sender, ConfirmAnsweredNoStopsTheSend)
{
    for (uint8_t compress : {0, 2}) {
        SCOPED_TRACE(int(compress));
        open();
        answerConfirms(1, 2);
        write("f", textData(10 * 32764));
        const uint32_t counted = compress ? SD_STATS_READ : SD_STATS_SENT;
        onStats = [&](const sdStats_t &s) {
            if (s.kind == counted) elapse(10);
            return RC_CONTINUE;
        };
        TxnBlock t = item(TXN_BACK_FILE, "f", compress);
        EXPECT_EQ(send(t), RC_CONFIRM_NO);
        std::vector<uint32_t> ty = types();
        ASSERT_FALSE(ty.empty());
        EXPECT_EQ(ty.back(), VB_Confirm); // nothing more for the object

        sendtest::endSending(sess, options, confirm);
        link = FakeLink();
        onStats = nullptr;
    }
}

TEST_F(Sender, CallbackAnswerEndsTheSend)
{
    open();
    write("f", textData(5 * 32764));
    int calls = 0;
    onStats = [&](const sdStats_t &) { return ++calls == 2 ? RC_ABORT_BY_USER : RC_CONTINUE; };
    TxnBlock t = item(TXN_BACK_FILE, "f");
    EXPECT_EQ(send(t), RC_ABORT_BY_USER);
    EXPECT_EQ(types(), (std::vector<uint32_t>{kBackIns, VB_Data, VB_Data}));
}

TEST_F(Sender, ObjectThatChangesOrVanishesWhileSent)
{
    struct Case {
        const char *name;
        uint8_t compress;
        bool remove;
        int rc;
    } cases[] = {
        {"grows", 0, false, RC_OBJ_CHANGED},
        {"grows, compressed", 2, false, RC_OBJ_CHANGED},
        {"removed", 0, true, RC_OBJ_DISAPPEARED},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("f", textData(4 * 32764));
        bool done = false;
        onStats = [&](const sdStats_t &) {
            if (!done) {
                done = true;
                if (c.remove) {
                    unlink(dir.file("f").c_str());
                } else {
                    FILE *f = fopen(dir.file("f").c_str(), "ab");
                    fputs("more", f);
                    fclose(f);
                }
            }
            return RC_CONTINUE;
        };
        TxnBlock t = item(TXN_BACK_FILE, "f", c.compress);
        t.attrib.flags = 0xA0; // an include state the fresh record must keep
        EXPECT_EQ(send(t), c.rc);
        if (c.rc == RC_OBJ_CHANGED) {
            EXPECT_EQ(t.attrib.size.lo, 4u * 32764 + 4); // the fresh record is in the item
            EXPECT_EQ(t.attrib.mcId, 3u);
            EXPECT_EQ(t.attrib.flags & 0xE0, 0xA0);
        }
    }
}

TEST_F(Sender, SymbolicLinks)
{
    open();
    const std::string target = "some/where/else";
    ASSERT_EQ(symlink(target.c_str(), dir.file("l").c_str()), 0);
    struct Case {
        uint32_t kind;
        uint32_t insert;
        uint32_t allowance;
        uint32_t estimate;
    } cases[] = {
        {TXN_BACK_LINK, kBackIns, 0, 15},
        {TXN_BACK_LINK, kBackIns, 1, 15 + 1024},
        {TXN_ARCH_LINK, kArchIns, 0, 15},
    };
    for (const Case &c : cases) {
        link.sent.clear();
        stats.clear();
        TxnBlock t = item(c.kind, "l");
        ASSERT_EQ(t.attrib.kind & ATTR_CLASS_MASK, ATTR_CLASS_SYMLINK);
        t.sizeAllowance = c.allowance;
        ASSERT_EQ(send(t), 0);
        std::vector<Sent> v = sent();
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0].type, c.insert);
        uint32_t estAt = c.insert == kArchIns ? 41 : 37;
        EXPECT_EQ(GetFour(v[0].bytes.data() + estAt), c.estimate);
        EXPECT_EQ(v[1].type, VB_Data);
        EXPECT_EQ(v[1].bytes[2], VB_Data);
        EXPECT_EQ(std::string(v[1].bytes.begin() + 4, v[1].bytes.end()), target); // no indicator byte
        EXPECT_EQ(t.bytesSent.lo, target.size() + 4);
        EXPECT_EQ(t.bytesRead.lo, target.size() + 4);
        ASSERT_EQ(stats.size(), 1u);
        EXPECT_EQ(stats[0].mode, SD_MODE_PLAIN);
    }

    // A link that cannot be read any more: the insert went out, then 152.
    link.sent.clear();
    TxnBlock t = item(TXN_BACK_LINK, "l");
    ASSERT_EQ(unlink(dir.file("l").c_str()), 0);
    EXPECT_EQ(send(t), RC_OBJ_DISAPPEARED);
    EXPECT_EQ(types(), (std::vector<uint32_t>{kBackIns}));
}

TEST_F(Sender, AttributeUpdateAndRename)
{
    open();
    ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
    write("f", textData(10));
    struct Case {
        const char *name;
        uint16_t kind;
        uint8_t objType;
    } cases[] = {
        {"f", ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY, 1},
        {"d", ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY, 2},
        {"d", ATTR_TYPE_DIR | ATTR_CLASS_LOCAL_ROOT, 1}, // only an ordinary directory is type 2
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        TxnBlock t = item(TXN_BACK_UPDATE, c.name);
        t.attrib.kind = c.kind;
        fmSetNewPathName(t.fileSpec, "/moved");
        fmSetNewFileName(t.fileSpec, "/new");
        fmSetDoRename(t.fileSpec, 1);
        ASSERT_EQ(send(t), 0);
        std::vector<Sent> v = sent();
        ASSERT_EQ(v.size(), 2u);
        ASSERT_EQ(v[0].type, kBackUpd);
        EXPECT_EQ(v[0].bytes[8], c.objType);
        EXPECT_EQ(GetTwo(v[0].bytes.data() + 21), 2u); // update action: attribute data
        Bytes block = attribBlock(t.attrib);
        EXPECT_EQ(field(v[0], kBackUpdFixed, 27), std::string(block.begin(), block.end()));
        EXPECT_EQ(v[1].type, kBackRename);
        EXPECT_EQ(v[1].bytes[8], c.objType);
    }
}

TEST_F(Sender, AlternateNameNamesTheObjectInTheInsert)
{
    open();
    write("f", textData(2000));
    TxnBlock t = item(TXN_BACK_FILE, "f");
    fmSetAltPathName(t.fileSpec, "/elsewhere");
    fmSetAltFileName(t.fileSpec, "/g");
    ASSERT_EQ(send(t), 0);
    std::vector<Sent> v = sent();
    ASSERT_EQ(v.size(), 2u);
    // hl and ll travel back to back; the boundary shift moves one delimiter between them.
    std::string names = field(v[0], kBackInsFixed, 9) + field(v[0], kBackInsFixed, 13);
    EXPECT_EQ(names, "/elsewhere/g");
    EXPECT_STREQ(t.fileSpec->hl, "");
    EXPECT_STREQ(t.fileSpec->ll, "/f");
    Bytes data = dataSent();
    EXPECT_TRUE(Bytes(data.begin() + 1, data.end()) == streamOf(t));
}

TEST_F(Sender, MountPointGoesAsALinkWithTheAccessOwner)
{
    open();
    ASSERT_EQ(mkdir(dir.file("m").c_str(), 0755), 0);
    sess->sessSetString(sess, SESS_STR_ACCESSOWNER, "keeper");
    TxnBlock t = item(TXN_BACK_MOUNTPOINT, "m");
    t.attrib.kind = static_cast<uint16_t>((t.attrib.kind & ~ATTR_CLASS_MASK) | 0x28);
    ASSERT_EQ(send(t), 0);
    std::vector<Sent> v = sent();
    ASSERT_EQ(v.size(), 1u); // this platform has no mount-point texts
    ASSERT_EQ(v[0].type, kBackIns);
    EXPECT_EQ(field(v[0], kBackInsFixed, 25), "keeper");
    std::string block = field(v[0], kBackInsFixed, 29);
    ASSERT_EQ(block.size(), SD_ATTR_BLOCK_LEN);
    uint16_t kind = GetTwo(reinterpret_cast<const unsigned char *>(block.data()) + 16);
    EXPECT_EQ(kind & ATTR_CLASS_MASK, ATTR_CLASS_SYMLINK);
    Attrib back;
    memset(&back, 0, sizeof back);
    const auto *b = reinterpret_cast<const uint8_t *>(block.data());
    ASSERT_EQ(transSrvAttribDep(b, &back, b + SD_ATTR_HDR_LEN, ATTRIB_BLOCK_SIZE), 0);
    EXPECT_TRUE(S_ISLNK(back.plat.mode));
    EXPECT_EQ(t.bytesSent.lo, 0u);
    // The engine's record is left as it was.
    EXPECT_EQ(t.attrib.kind & ATTR_CLASS_MASK, 0x28);
}

} // namespace
