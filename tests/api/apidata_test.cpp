// Object data path of the programming interface over an in-memory peer: the attribute header, the stream
// header placed once, the Data verbs of the plain path (their sizes, the marker, large verbs), the compressed
// path whose stream expands back to the object, the growth check, the Confirm exchanges when the
// transaction's timer has popped, and a stream that broke off and cannot go on.
#include "api/apianchor.h"
#include "api/apidata.h"
#include "api/apitxn.h"
#include "common/cu/confirm.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/opt/optobj.h"
#include "common/com/sessobj.h"
#include "tests/support/fakelink.h"
#include "tests/api/apistream.h"
#include "tests/support/sendsupport.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

using apitest::Bytes;
using apitest::expanded;
using apitest::kStreamHeader;
using apitest::operator+;
using sendtest::randomData;
using sendtest::textData;

class DataPath : public ::testing::Test {
protected:
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    fakelink::FakeLink link;
    Anchor *anchor = nullptr;
    apiTxnRec txn{};

    void SetUp() override
    {
        memset(Trace, 0, sizeof Trace);
        memset(trTestVec, 0, sizeof trTestVec);
    }
    // A signed-on session over the peer, with or without large verbs, and a handle sending one object inside
    // a transaction whose confirm timer runs.
    void open(bool large = false, bool compressAlways = false)
    {
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        options->optP->useExtendedDataVerb = large ? 1 : 0;
        options->optP->compressal = compressAlways ? 1 : 0;
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        sess->sessFillSCBstartUp(sess, "127.0.0.1", 1500, "node1", COMM_METHOD_TCPIP, large ? 1 : 0, "AMENG");
        ASSERT_EQ(sess->sessInit(sess), 0);
        fakelink::install(sess, &link);
        ASSERT_EQ(sess->sessOpen(sess), 0);
        ASSERT_EQ(anCreateAnchor(&anchor), 0);
        anchor->info->sess = sess;
        anchor->info->optObject = options;
        anchor->info->sendRec = apiNewSendRec();
        ASSERT_NE(anchor->info->sendRec, nullptr);
        txn.confirm = vrCreateConfirmSettings(0, 0, large ? 1 : 0);
        vrSetupConfirmThresholds(txn.confirm);
        vrStartTxnConfirmTimer(txn.confirm);
        anchor->info->txnRec = &txn;
    }
    void TearDown() override { close(); }
    // Ends the handle, the session and the peer, so that the test may open again.
    void close()
    {
        if (anchor) {
            anchor->info->txnRec = nullptr;
            anchor->info->sess = nullptr;
            anDeleteAnchor(anchor->handle);
            anchor = nullptr;
        }
        vrDestroyConfirmSettings(txn.confirm);
        txn = {};
        if (sess) sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
        fakelink::endSession(sess);
        sess = nullptr;
        delete_optionObject(options);
        options = nullptr;
        link = fakelink::FakeLink();
    }
    apiSendRec *rec() { return anchor->info->sendRec; }
    // Sends one caller buffer -> the result; *taken: the bytes taken.
    int send(const Bytes &data, uint16_t marker, uint32_t *taken = nullptr)
    {
        DataBlk block{DataBlkVersion, static_cast<uint32_t>(data.size()), 0,
                      const_cast<char *>(reinterpret_cast<const char *>(data.data()))};
        uint32_t got = 0;
        int rc = apiSendData(sess, marker, &got, &block, anchor);
        if (taken) *taken = got;
        return rc;
    }
    int end(uint16_t marker) { return send({}, marker); }
    void popConfirmTimer() { txn.confirm->txnTimer->start -= 1000; }
    std::vector<Bytes> verbs() const { return fakelink::sentVerbs(link); }
    // The data bytes of the Data verbs sent, in order.
    Bytes objectData() const
    {
        Bytes out;
        for (const Bytes &v : verbs()) {
            vbHeader_t h = vbGetHeader(v.data());
            if (h.type == VB_Data || h.type == VB_ExtendedData) out.insert(out.end(), v.begin() + h.headerLen, v.end());
        }
        return out;
    }
};

TEST(ObjectDataFormat, AttributeHeader)
{
    struct Case {
        uint16_t infoLen;
        uint32_t hi, lo;
        Bytes expected;
    } cases[] = {
        {0, 0, 0, {5, 5, 20, 0, 0, 12, 255, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {255, 0x01020304, 0xA0B0C0D0, {5, 5, 20, 0, 255, 12, 255, 2, 1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0, 0, 1, 0, 0}},
        {0x1234, 0, 7, {5, 5, 20, 0x12, 0x34, 12, 255, 2, 0, 0, 0, 0, 0, 0, 0, 7, 0, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        Bytes out(API_ATTR_HDR_LEN + 4, 0xEE);
        uint16_t length = 0;
        ApiAttribToNet(out.data(), c.infoLen, c.hi, c.lo, &length);
        EXPECT_EQ(length, API_ATTR_HDR_LEN);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + API_ATTR_HDR_LEN), c.expected) << c.infoLen;
        EXPECT_EQ(out[API_ATTR_HDR_LEN], 0xEE) << "nothing written behind the header";
    }
}

TEST_F(DataPath, TheStreamHeaderIsPlacedOnceWhereItFits)
{
    open();
    const char source[] = "abcdef";
    unsigned char dest[32];
    uint32_t placed = 99, used = 99;
    // Too little room for the header: nothing, and the header stays pending.
    EXPECT_EQ(ApiObjRead(source, 6, dest, 9, &placed, &used, anchor), 0);
    EXPECT_EQ(placed, 0u);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(rec()->headerWritten, 0u);
    // Just the header's room: the header alone.
    EXPECT_EQ(ApiObjRead(source, 6, dest, 10, &placed, &used, anchor), 0);
    EXPECT_EQ(placed, 10u);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(Bytes(dest, dest + 10), kStreamHeader);
    // Then the bytes, as many as fit; an empty source is the end.
    EXPECT_EQ(ApiObjRead(source, 6, dest, 4, &placed, &used, anchor), 0);
    EXPECT_EQ(placed, 4u);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(memcmp(dest, "abcd", 4), 0);
    EXPECT_EQ(ApiObjRead(source, 0, dest, 4, &placed, &used, anchor), RC_MORE_DATA_END);
    EXPECT_EQ(placed, 0u);
}

TEST_F(DataPath, PlainBuffersFillVerbsAndAreNeverHeldBack)
{
    open();
    const Bytes first = textData(10);
    uint32_t taken = 0;
    ASSERT_EQ(send(first, API_MARKER_PLAIN, &taken), 0);
    EXPECT_EQ(taken, 10u);
    auto sent = verbs();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 4u + 1 + 10 + 10) << "marker and stream header ride in the first verb";
    EXPECT_EQ(sent[0][2], VB_Data);
    EXPECT_EQ(Bytes(sent[0].begin() + 4, sent[0].end()), Bytes{0} + kStreamHeader + first);

    // A buffer of two full verbs and five bytes: three verbs, the last one partial.
    const Bytes second = randomData(2 * 32764 + 5, 1);
    ASSERT_EQ(send(second, API_MARKER_PLAIN, &taken), 0);
    EXPECT_EQ(taken, second.size());
    sent = verbs();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].size(), 32768u);
    EXPECT_EQ(sent[2].size(), 32768u);
    EXPECT_EQ(sent[3].size(), 4u + 5);
    EXPECT_EQ(GetTwo(sent[1].data()), 32768u);

    // The end of a plain object sends nothing.
    ASSERT_EQ(end(API_MARKER_PLAIN), 0);
    EXPECT_EQ(verbs().size(), 4u);
    EXPECT_EQ(objectData(), Bytes{0} + kStreamHeader + first + second);
    EXPECT_EQ(rec()->inBytes, 1u + 10 + first.size() + second.size());
}

TEST_F(DataPath, LargeVerbsCarryAMebibyte)
{
    open(true);
    ASSERT_TRUE(sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS));
    const Bytes data = randomData(2000000, 2);
    uint32_t taken = 0;
    ASSERT_EQ(send(data, API_MARKER_PLAIN, &taken), 0);
    EXPECT_EQ(taken, data.size());
    auto sent = verbs();
    ASSERT_EQ(sent.size(), 2u);
    vbHeader_t h = vbGetHeader(sent[0].data());
    EXPECT_EQ(h.type, VB_ExtendedData);
    EXPECT_EQ(h.length, 1048576u);
    EXPECT_EQ(h.headerLen, 12u);
    EXPECT_EQ(sent[0].size() - 12, 1048564u) << "marker, stream header and 1,048,553 object bytes";
    EXPECT_EQ(sent[1].size() - 12, data.size() - 1048553);
    EXPECT_EQ(objectData(), Bytes{0} + kStreamHeader + data);
}

TEST_F(DataPath, ObjectsWithoutDataBytesSendNoVerbs)
{
    for (uint16_t marker : {API_MARKER_PLAIN, API_MARKER_COMPRESSED}) {
        close();
        open();
        EXPECT_EQ(end(marker), 0) << marker;
        EXPECT_TRUE(verbs().empty()) << marker << ": not even the stream header";
        EXPECT_EQ(rec()->compressor, nullptr) << marker;
    }
}

TEST_F(DataPath, CompressedStreamExpandsToTheObject)
{
    open();
    // Buffers of a compressible object; the compressor keeps its state from one buffer to the next, and the
    // end of the object flushes it.
    const Bytes data = textData(150000);
    Bytes parts[] = {Bytes(data.begin(), data.begin() + 7), Bytes(data.begin() + 7, data.begin() + 100000),
                     Bytes(data.begin() + 100000, data.end())};
    for (const Bytes &part : parts) {
        uint32_t taken = 0;
        ASSERT_EQ(send(part, API_MARKER_COMPRESSED, &taken), 0);
        EXPECT_EQ(taken, part.size());
    }
    size_t beforeEnd = verbs().size();
    ASSERT_EQ(end(API_MARKER_COMPRESSED), 0);
    auto sent = verbs();
    ASSERT_GT(sent.size(), beforeEnd) << "the end sends the last codes";
    for (size_t i = 0; i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i].size(), 32768u) << "verb " << i << " is full";

    Bytes stored = objectData();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0], API_MARKER_COMPRESSED);
    EXPECT_LT(stored.size(), data.size() / 2);
    EXPECT_EQ(expanded(Bytes(stored.begin() + 1, stored.end())), kStreamHeader + data);
    EXPECT_EQ(rec()->inBytes, 10 + data.size());
    EXPECT_EQ(rec()->outBytes, stored.size());
}

TEST_F(DataPath, AnEmptyBufferDoesNotEndACompressedStream)
{
    open();
    const Bytes data = textData(5000);
    ASSERT_EQ(send(Bytes(data.begin(), data.begin() + 3000), API_MARKER_COMPRESSED), 0);
    EXPECT_TRUE(verbs().empty()) << "the output waits for a full verb";
    ASSERT_EQ(send(Bytes(data.begin() + 3000, data.end()), API_MARKER_COMPRESSED), 0);
    ASSERT_EQ(end(API_MARKER_COMPRESSED), 0);
    Bytes stored = objectData();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(expanded(Bytes(stored.begin() + 1, stored.end())), kStreamHeader + data);
}

TEST_F(DataPath, GrowthStopsTheSendUnlessCompressionIsForced)
{
    for (bool always : {false, true}) {
        close();
        open(false, always);
        // Small buffers of bytes that do not compress: the first verb fills before its input does.
        const Bytes data = randomData(60000, 3);
        int rc = 0;
        size_t at = 0;
        for (; at < data.size() && rc == 0; at += 4000)
            rc = send(Bytes(data.begin() + at, data.begin() + std::min(at + 4000, data.size())), API_MARKER_COMPRESSED);
        if (!always) {
            EXPECT_EQ(rc, RC_COMPRESS_GREW);
            EXPECT_TRUE(verbs().empty()) << "nothing of the object was sent";
            // The stream cannot go on, nor be ended as if it were whole.
            EXPECT_EQ(send(textData(100), API_MARKER_COMPRESSED), RC_COMPRESS_GREW);
            EXPECT_EQ(end(API_MARKER_COMPRESSED), RC_COMPRESS_GREW);
            EXPECT_TRUE(verbs().empty());
            continue;
        }
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(end(API_MARKER_COMPRESSED), 0);
        Bytes stored = objectData();
        EXPECT_GT(stored.size(), data.size()) << "it grew and was sent anyway";
        EXPECT_EQ(expanded(Bytes(stored.begin() + 1, stored.end())), kStreamHeader + data);
    }
}

TEST_F(DataPath, AConfirmGoesOutWhenTheTimerHasPopped)
{
    open();
    // The timer has not popped: no Confirm.
    ASSERT_EQ(send(textData(100), API_MARKER_PLAIN), 0);
    ASSERT_EQ(verbs().size(), 1u);
    // It has: the Confirm goes before the next Data verb, and the answer is read.
    popConfirmTimer();
    link.feed(fakelink::verb(VB_ConfirmResp, {1}));
    ASSERT_EQ(send(textData(100), API_MARKER_PLAIN), 0);
    auto sent = verbs();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], fakelink::verb(VB_Confirm));
    EXPECT_EQ(sent[2][2], VB_Data);
    EXPECT_EQ(link.unread(), 0u);
    EXPECT_EQ(vrGetNumberOfConfirmsDone(txn.confirm), 1u);
    ASSERT_EQ(send(textData(100), API_MARKER_PLAIN), 0);
    EXPECT_EQ(verbs().size(), 4u) << "the timer started again";

    // The compressed path asks too.
    popConfirmTimer();
    link.feed(fakelink::verb(VB_ConfirmResp, {1}));
    apiFreeSendRec(anchor->info);
    anchor->info->sendRec = apiNewSendRec();
    ASSERT_EQ(send(textData(1000), API_MARKER_COMPRESSED), 0);
    EXPECT_EQ(verbs().back(), fakelink::verb(VB_Confirm));
    EXPECT_EQ(vrGetNumberOfConfirmsDone(txn.confirm), 2u);
}

TEST_F(DataPath, ARefusedConfirmBreaksTheStream)
{
    open();
    popConfirmTimer();
    link.feed(fakelink::verb(VB_ConfirmResp, {2}));
    EXPECT_EQ(send(textData(100), API_MARKER_PLAIN), 157);
    auto sent = verbs();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], fakelink::verb(VB_Confirm)) << "the Data verb was not sent";
    EXPECT_EQ(send(textData(100), API_MARKER_PLAIN), 157) << "nothing goes on after the gap";
    EXPECT_EQ(end(API_MARKER_PLAIN), 157);
    EXPECT_EQ(verbs().size(), 1u);
}

TEST_F(DataPath, ASendFailureIsReturned)
{
    open();
    link.writeRc = -50;
    EXPECT_NE(send(textData(100), API_MARKER_PLAIN), 0);
    EXPECT_NE(rec()->failure, 0);
}

} // namespace
