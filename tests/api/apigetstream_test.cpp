// The object stream of a get as the interface reads it, fed scripted server verbs through an in-memory peer:
// the stream and block headers wherever the verbs cut them, byte ranges, LZW data split at any byte, the
// server's Confirms, the ends of an object and of the stream with their reasons, and what the library does
// with verbs and data it cannot take.
#include "api/apiget.h"
#include "api/vrkapi.h"
#include "common/cu/cuverb.h"
#include "common/ut/lzw.h"
#include "tests/support/sendsupport.h"
#include "tests/support/sessfixture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using fakelink::verb;
using Bytes = std::vector<unsigned char>;

namespace {

const vrUint64_t kId{0, 7}, kOther{0, 8};

Bytes idVerb(uint32_t type, const vrUint64_t &id, int reason = -1)
{
    Bytes body(8);
    SetFour(body.data(), id.hi);
    SetFour(body.data() + 4, id.lo);
    if (reason >= 0) body.push_back(static_cast<unsigned char>(reason));
    return verb(type, body);
}
Bytes begin(const vrUint64_t &id = kId) { return idVerb(VB_BeginObjData, id); }
Bytes end(const vrUint64_t &id = kId, int reason = 0) { return idVerb(VB_EndObjData, id, reason); }
Bytes endTxn(uint8_t vote = 1, uint8_t reason = 0) { return verb(VB_EndTxn, {vote, reason}); }
Bytes data(const Bytes &bytes) { return verb(VB_Data, bytes); }
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The stored form of an object: flag byte, stream type 2 and one block header of the given length.
Bytes blockHeader(uint64_t length)
{
    Bytes h(9);
    h[0] = 2;
    SetFour(h.data() + 1, static_cast<uint32_t>(length >> 32));
    SetFour(h.data() + 5, static_cast<uint32_t>(length));
    return h;
}
const Bytes kPlainHead = Bytes{0, 2} + blockHeader(~0ull);

// LZW data of the stream header and the bytes, as the send side compresses them.
Bytes compressed(const Bytes &plain)
{
    cmCompression_t *cm = cmNewCompression();
    EXPECT_EQ(cm->init(cm, 12), 0);
    Bytes in = Bytes{2} + blockHeader(~0ull) + plain, out, area(4096);
    bool fed = false;
    for (int guard = 0; guard < 100000; ++guard) {
        uint32_t produced = 0;
        int status = 0;
        int rc = cm->compress(cm, fed ? nullptr : in.data(), fed ? 0 : static_cast<uint32_t>(in.size()), area.data(),
                              static_cast<uint32_t>(area.size()), &produced, &status);
        if (rc == RC_MORE_DATA_END || status == CM_STREAM_DONE) break;
        EXPECT_EQ(rc, 0);
        if (status == CM_OUTPUT_READY) out.insert(out.end(), area.begin(), area.begin() + produced);
        if (status == CM_INPUT_USED) fed = true;
    }
    cmDeleteCompression(cm);
    return out;
}

// A whole stored object cut into Data verbs of at most chunk bytes.
Bytes dataVerbs(const Bytes &stored, size_t chunk)
{
    Bytes out;
    for (size_t at = 0; at < stored.size(); at += chunk)
        out = out + data(Bytes(stored.begin() + static_cast<long>(at),
                               stored.begin() + static_cast<long>(std::min(stored.size(), at + chunk))));
    return out;
}

struct Got {
    Bytes bytes;
    int rc = 0;
};

class GetStream : public fakelink::SessionFixture {
protected:
    apiGetRec rec{};

    void SetUp() override
    {
        SessionFixture::SetUp();
        rec.streamOpen = 1;
        InitGetInfo(&rec);
    }
    void TearDown() override
    {
        InitGetInfo(&rec); // frees an expander the last case left
        SessionFixture::TearDown();
    }
    // Finds the object and reads it to its end in pieces of the buffer size.
    Got read(const vrUint64_t &id, uint32_t bufferSize, int *searched = nullptr)
    {
        Got g;
        int rc = SearchObj(sess, &rec, &id);
        if (searched) *searched = rc;
        if (rc != 0) {
            g.rc = rc;
            return g;
        }
        InitGetInfo(&rec);
        std::vector<char> buffer(bufferSize);
        for (;;) {
            DataBlk d{DataBlkVersion, bufferSize, 0, buffer.data()};
            g.rc = apiReadObject(sess, &rec, &d);
            g.bytes.insert(g.bytes.end(), buffer.begin(), buffer.begin() + d.numBytes);
            if (g.rc != VRK_RC_MORE_DATA) return g;
        }
    }
    std::vector<Bytes> sent() { return fakelink::sentVerbs(link); }
};

TEST_F(GetStream, HeadersCutAnywhereAndSeveralBlocks)
{
    // The stream type and a block header split over three verbs, then two blocks in one verb.
    const Bytes head = blockHeader(3);
    link.feed(begin() + data({0, 2, head[0], head[1]}) + data(Bytes(head.begin() + 2, head.end())) +
              data(text("abc") + blockHeader(2) + text("de") + blockHeader(0) + blockHeader(1) + text("f")) + end() +
              endTxn());
    Got g = read(kId, 2);
    EXPECT_EQ(g.rc, VRK_RC_MORE_DATA_END);
    EXPECT_EQ(g.bytes, text("abcdef"));
}

TEST_F(GetStream, EndsOfObjectsAndOfTheStream)
{
    const struct {
        const char *what;
        Bytes stream;
        int search, rc;
        bool open;
    } cases[] = {
        {"object ended normally", begin() + data(kPlainHead + text("x")) + end(), 0, VRK_RC_MORE_DATA_END, true},
        {"object ended with reason 5", begin() + data(kPlainHead + text("x")) + end(kId, 5), 0, VRK_RC_MORE_DATA_END,
         true},
        {"object ended with reason 14", begin() + data(kPlainHead) + end(kId, 14), 0, 14, true},
        {"stream ended without the object", begin(kOther) + end(kOther) + endTxn(), VRK_RC_MORE_DATA_END, 0, false},
        {"stream aborted with reason 5", endTxn(2, 5), VRK_RC_MORE_DATA_END, 0, false},
        {"stream aborted with reason 12", endTxn(2, 12), 12, 0, false},
        {"stream aborted without a reason", endTxn(2, 0), VRK_RC_PROTOCOL, 0, false},
        {"stream aborted inside the object", begin() + data(kPlainHead + text("x")) + endTxn(2, 6), 0, 6, false},
        {"EndObjData cut short", begin() + verb(VB_EndObjData, {0, 0, 0, 0, 0, 0, 0, 7}), 0, VRK_RC_PROTOCOL, true},
    };
    for (const auto &c : cases) {
        rec.streamOpen = 1;
        link.inbound.clear();
        link.pos = 0;
        link.feed(c.stream);
        int searched = -1;
        Got g = read(kId, 64, &searched);
        EXPECT_EQ(searched, c.search) << c.what;
        if (c.search == 0) { EXPECT_EQ(g.rc, c.rc) << c.what; }
        EXPECT_EQ(rec.streamOpen != 0, c.open) << c.what;
        EXPECT_EQ(link.unread(), 0u) << c.what;
    }
}

TEST_F(GetStream, OtherObjectsAndConfirmsArePassedOver)
{
    link.feed(begin(kOther) + data(kPlainHead + text("other")) + verb(VB_Confirm) +
              verb(VB_PartialObjData, text("part")) + end(kOther) + begin() + data(kPlainHead) + verb(VB_Confirm) +
              data(text("mine")) + end() + endTxn());
    Got g = read(kId, 3);
    EXPECT_EQ(g.rc, VRK_RC_MORE_DATA_END);
    EXPECT_EQ(g.bytes, text("mine"));
    auto answers = sent();
    ASSERT_EQ(answers.size(), 2u);
    for (const Bytes &a : answers) EXPECT_EQ(a, verb(VB_ConfirmResp, {1}));
}

TEST_F(GetStream, ByteRangesArriveAsRawBytes)
{
    link.feed(begin() + verb(VB_PartialObjData, text("0123")) + verb(VB_PartialObjData, text("45")) + end() + endTxn());
    Got g = read(kId, 5);
    EXPECT_EQ(g.rc, VRK_RC_MORE_DATA_END);
    EXPECT_EQ(g.bytes, text("012345"));
}

TEST_F(GetStream, CompressedDataSplitAtAnyByte)
{
    const Bytes plain = sendtest::textData(50000) + sendtest::randomData(5000, 3);
    const Bytes stored = Bytes{2} + compressed(plain);
    ASSERT_LT(stored.size(), plain.size());
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{1000}, stored.size()}) {
        link.inbound.clear();
        link.pos = 0;
        rec.streamOpen = 1;
        // An empty Data verb first: the flag comes with the first byte there is.
        link.feed(begin() + data({}) + dataVerbs(stored, chunk) + end() + endTxn());
        Got g = read(kId, 333);
        EXPECT_EQ(g.rc, VRK_RC_MORE_DATA_END) << chunk;
        EXPECT_EQ(g.bytes, plain) << chunk;
    }
}

TEST_F(GetStream, DataTheReaderCannotTake)
{
    const struct {
        const char *what;
        Bytes stream;
        int rc;
        bool drained;
    } cases[] = {
        {"stream type 7", begin() + data({0, 7, 1, 2, 3}) + end() + endTxn(), VRK_RC_UNKNOWN_STREAM, false},
        {"another verb inside the object", begin() + data(kPlainHead) + verb(VB_Ping) + end() + endTxn(),
         VRK_RC_UNEXPECTED_VERB, false},
        {"the next object's begin inside this one", begin() + data(kPlainHead) + begin(kOther) + endTxn(),
         VRK_RC_UNEXPECTED_VERB, false},
        {"compressed with more code bits than the expander takes",
         begin() + data({2, 0xF1, 0xD9, 17, 0, 0}) + end() + endTxn(), VRK_RC_LZW_BITS, true},
    };
    for (const auto &c : cases) {
        rec.streamOpen = 1;
        link.inbound.clear();
        link.pos = 0;
        link.feed(c.stream);
        Got g = read(kId, 64);
        EXPECT_EQ(g.rc, c.rc) << c.what;
        EXPECT_EQ(rec.streamOpen == 0, c.drained) << c.what;
        if (c.drained) { EXPECT_EQ(link.unread(), 0u) << c.what; }
    }
    // A flag that says compressed on data that is not LZW: taken as it is.
    rec.streamOpen = 1;
    link.inbound.clear();
    link.pos = 0;
    link.feed(begin() + data(Bytes{2, 2} + blockHeader(~0ull) + text("plain after all")) + end() + endTxn());
    Got g = read(kId, 4);
    EXPECT_EQ(g.rc, VRK_RC_MORE_DATA_END);
    EXPECT_EQ(g.bytes, text("plain after all"));
}

} // namespace
