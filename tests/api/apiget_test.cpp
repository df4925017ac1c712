// Getting objects back through the interface against the loopback test server: the exact bytes of objects the
// application sent, plain and compressed, in pieces of the caller's buffer; objects passed over; byte ranges
// of objects; the server's Confirms; the refusals of a get list and a data buffer; and ending a get early.
#include "api/apianchor.h"
#include "api/vrkapi.h"
#include "tests/api/apiobjects.h"
#include "tests/support/sendsupport.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using apitest::Bytes;
using apitest::Obj;
using apitest::objNameOf;
using apitest::operator+;
using apitest::queryAll;
using apitest::registerFS;
using apitest::sendObjects;

Bytes textOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

// An object /app/d<ll> to send: a backup version (0) or an archive copy (1).
Obj obj(const char *ll, const Bytes &data, uint32_t sendType = 0)
{
    Obj o;
    o.name = objNameOf("/app", "/d", ll);
    o.sendType = sendType;
    o.data = data;
    return o;
}

// What one object's get gave: its bytes, the size of each piece and the code that ended it.
struct Got {
    Bytes data;
    std::vector<uint32_t> pieces;
    int rc = 0;
};

class Gets : public apitest::ObjectTest {
protected:
    std::map<std::string, vrUint64_t> ids; // by low-level name

    // NODE1 (NODE3 when compressed: its server setting compresses) with /app and the objects sent.
    void openWith(const std::vector<Obj> &objects, const std::string &init = "", const std::string &sysExtra = "",
                  bool compressed = false)
    {
        start(std::string(apitest::kObjectClasses) + "REGISTER NODE NODE3 secret3 COMPRESSION YES\n" + init, sysExtra);
        ASSERT_EQ(compressed ? this->init("NODE3", "secret3") : this->init("NODE1", "secret1"), 0) << errorLog();
        ASSERT_EQ(registerFS(handle, "/app"), 0);
        ASSERT_EQ(sendObjects(handle, objects), 0);
        objName any = objNameOf("/app", "/*", "/*", VRK_OBJ_ANY);
        backQueryRec b{1, &any, nullptr, VRK_STATE_ANY, {}};
        for (const backReplyRec &r : queryAll<backReplyRec>(handle, VRK_QUERY_BACKUP, &b)) ids[r.objName.ll] = r.objId;
        archQueryRec a{};
        a.version = archQueryRecVersion;
        a.objName = &any;
        a.insDateUpper.year = a.expDateUpper.year = 65535;
        for (const archReplyRec &r : queryAll<archReplyRec>(handle, VRK_QUERY_ARCHIVE, &a)) ids[r.objName.ll] = r.objId;
        ASSERT_EQ(ids.size(), objects.size());
    }
    int begin(std::vector<vrUint64_t> list, uint32_t getType = VRK_GET_BACKUP, std::vector<partialEntryRec> parts = {})
    {
        objIds = std::move(list);
        partials = std::move(parts);
        vrkGetList l{static_cast<uint16_t>(partials.empty() ? vrkGetListVersion : vrkGetListPORVer),
                     static_cast<uint32_t>(objIds.size()), objIds.data(), partials.empty() ? nullptr : partials.data()};
        return vrkBeginGetData(handle, 0, getType, &l);
    }
    // One object read to its end in pieces of the buffer size.
    Got get(const vrUint64_t &id, uint32_t bufferSize)
    {
        Got g;
        std::vector<char> buffer(bufferSize);
        DataBlk d{DataBlkVersion, bufferSize, 0, buffer.data()};
        vrUint64_t objId = id;
        g.rc = vrkGetObj(handle, &objId, &d);
        for (;;) {
            g.pieces.push_back(d.numBytes);
            g.data.insert(g.data.end(), buffer.begin(), buffer.begin() + d.numBytes);
            if (g.rc != VRK_RC_MORE_DATA) break;
            g.rc = vrkGetData(handle, &d);
        }
        return g;
    }

private:
    std::vector<vrUint64_t> objIds;
    std::vector<partialEntryRec> partials;
};


TEST_F(Gets, PlainObjectInPiecesOfTheCallersBuffer)
{
    openWith({obj("/ten", textOf("0123456789"))});
    ASSERT_EQ(begin({ids["/ten"]}), 0);
    EXPECT_EQ(state(), AN_ST_GET_BOUND);
    Got g = get(ids["/ten"], 4);
    EXPECT_EQ(g.pieces, (std::vector<uint32_t>{4, 4, 2}));
    EXPECT_EQ(g.data, textOf("0123456789"));
    EXPECT_EQ(g.rc, VRK_RC_MORE_DATA_END);
    EXPECT_EQ(state(), AN_ST_GETOBJ_BOUND);
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    EXPECT_EQ(vrkEndGetData(handle), 0);
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
}

TEST_F(Gets, CompressedObjectsComeBackWhole)
{
    // Larger than one expansion buffer, compressible, with a stretch of random bytes in the middle.
    Bytes big = textOf(std::string(40000, 'a')) + sendtest::randomData(30000, 7) + textOf(std::string(20000, 'z'));
    for (const char *buffers : {"  LARGECOMMBUFFERS NO\n", "  LARGECOMMBUFFERS YES\n"}) {
        SCOPED_TRACE(buffers);
        openWith({obj("/big", big), obj("/arch", big, 1)}, "", buffers, true);
        const std::vector<std::string> stored = lines("stored ");
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_LT(std::stoul(field(stored[0], "size")), big.size()) << "the server keeps it compressed";
        ASSERT_EQ(begin({ids["/big"]}), 0);
        Got g = get(ids["/big"], 1000);
        EXPECT_EQ(g.rc, VRK_RC_MORE_DATA_END);
        EXPECT_EQ(g.data, big);
        EXPECT_GT(g.pieces.size(), 80u);
        EXPECT_EQ(vrkEndGetObj(handle), 0);
        EXPECT_EQ(vrkEndGetData(handle), 0);
        // The archive copy through the archive get, in one buffer that holds it all.
        ASSERT_EQ(begin({ids["/arch"]}, VRK_GET_ARCHIVE), 0);
        g = get(ids["/arch"], 200000);
        EXPECT_EQ(g.rc, VRK_RC_MORE_DATA_END);
        EXPECT_EQ(g.data, big);
        EXPECT_EQ(vrkEndGetObj(handle), 0);
        EXPECT_EQ(vrkEndGetData(handle), 0);
        ASSERT_EQ(vrkTerminate(handle), 0);
        ids.clear();
    }
}

TEST_F(Gets, ObjectsPassedOverAndServerConfirms)
{
    openWith({obj("/1", textOf(std::string(5000, '1'))), obj("/2", textOf(std::string(5000, '2'))),
              obj("/3", textOf("three")), obj("/4", textOf("four"))},
             "SET DATACHUNK 1000\nSET RESTORECONFIRM 2\n");
    ASSERT_EQ(begin({ids["/1"], ids["/2"], ids["/3"], ids["/4"]}), 0);
    // The third object right away: the first two and the Confirms among their data are passed over.
    Got third = get(ids["/3"], 64);
    EXPECT_EQ(third.data, textOf("three"));
    EXPECT_EQ(third.rc, VRK_RC_MORE_DATA_END);
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    EXPECT_GE(lines("in 10 ConfirmResp").size(), 4u);
    // An object ended early: the rest of its data is passed over by the next search.
    std::vector<char> buffer(2);
    DataBlk d{DataBlkVersion, 2, 0, buffer.data()};
    vrUint64_t four = ids["/4"];
    EXPECT_EQ(vrkGetObj(handle, &four, &d), VRK_RC_MORE_DATA);
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    // An object not (any longer) in the stream: 121 once the stream has ended, and nothing is left to drain.
    vrUint64_t first = ids["/1"];
    EXPECT_EQ(vrkGetObj(handle, &first, &d), VRK_RC_MORE_DATA_END);
    EXPECT_EQ(vrkGetData(handle, &d), VRK_RC_MORE_DATA_END);
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    const size_t verbsIn = lines("in ", false).size();
    EXPECT_EQ(vrkEndGetData(handle), 0);
    EXPECT_EQ(lines("in ", false).size(), verbsIn) << "nothing sent for a stream that has ended";
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
}

TEST_F(Gets, EndingEarlyDrainsTheStream)
{
    openWith({obj("/1", textOf(std::string(70000, '1'))), obj("/2", textOf("two"))});
    ASSERT_EQ(begin({ids["/1"], ids["/2"]}), 0);
    std::vector<char> buffer(10);
    DataBlk d{DataBlkVersion, 10, 0, buffer.data()};
    vrUint64_t first = ids["/1"];
    ASSERT_EQ(vrkGetObj(handle, &first, &d), VRK_RC_MORE_DATA);
    EXPECT_EQ(vrkEndGetData(handle), 0) << "straight from an open object";
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    // The session is in step: a second get of the same objects.
    ASSERT_EQ(begin({ids["/2"]}), 0);
    EXPECT_EQ(get(ids["/2"], 100).data, textOf("two"));
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    EXPECT_EQ(vrkEndGetData(handle), 0);
}

TEST_F(Gets, TerminateEndsAnOpenGetOrQuery)
{
    openWith({obj("/1", textOf(std::string(70000, '1')))}, "", "", true);
    ASSERT_EQ(begin({ids["/1"]}), 0);
    std::vector<char> buffer(10);
    DataBlk d{DataBlkVersion, 10, 0, buffer.data()};
    vrUint64_t first = ids["/1"];
    ASSERT_EQ(vrkGetObj(handle, &first, &d), VRK_RC_MORE_DATA) << "an expander at work";
    EXPECT_EQ(vrkTerminate(handle), 0);
    EXPECT_EQ(globalAnchor, nullptr);

    ASSERT_EQ(init("NODE3", "secret3"), 0) << errorLog();
    objName any = objNameOf("/app", "/*", "/*", VRK_OBJ_ANY);
    backQueryRec q{1, &any, nullptr, VRK_STATE_ANY, {}};
    ASSERT_EQ(vrkBeginQuery(handle, VRK_QUERY_BACKUP, &q), 0);
    EXPECT_EQ(vrkTerminate(handle), 0);
    EXPECT_EQ(globalAnchor, nullptr);
}

TEST_F(Gets, ByteRangesOfObjects)
{
    Bytes data;
    for (int i = 0; i < 3000; ++i) data.push_back(static_cast<unsigned char>(i % 241));
    openWith({obj("/r", data), obj("/w", textOf("whole"))}, "SET FUNCTION 3 ON\n");
    const vrUint64_t r = ids["/r"], w = ids["/w"];
    ASSERT_EQ(begin({r, w, r}, VRK_GET_BACKUP,
                    {{partialEntryRecVersion, {0, 100}, {0, 50}},
                     {partialEntryRecVersion, {0, 0}, {0, 0}},
                     {partialEntryRecVersion, {0, 2990}, {0, 100}}}),
              0);
    Got g = get(r, 16);
    // The request went out with the first read.
    const auto requests = lines("in 73 ObjRtrvPartial");
    ASSERT_EQ(requests.size(), 1u);
    const std::string rid = std::to_string(r.lo), wid = std::to_string(w.lo);
    EXPECT_EQ(field(requests[0], "parts"), rid + ":111:50," + wid + ":0:0," + rid + ":3001:100")
        << "the stored prefix counted";
    EXPECT_EQ(g.rc, VRK_RC_MORE_DATA_END);
    EXPECT_EQ(g.data, Bytes(data.begin() + 100, data.begin() + 150));
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    EXPECT_EQ(get(w, 16).data, textOf("whole")) << "offset and length 0: the whole object";
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    g = get(r, 16);
    EXPECT_EQ(g.data, Bytes(data.begin() + 2990, data.end())) << "the range ends with the object";
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    EXPECT_EQ(vrkEndGetData(handle), 0);
}

TEST_F(Gets, ByteRangesNeedTheServersCapability)
{
    openWith({obj("/r", textOf("range"))});
    ASSERT_EQ(begin({ids["/r"]}, VRK_GET_BACKUP, {{partialEntryRecVersion, {0, 1}, {0, 2}}}),
              VRK_RC_NO_PARTIAL_RETRIEVE);
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    EXPECT_TRUE(lines("in 73", false).empty());
    // The transaction the request would have used was ended: the session is in step.
    ASSERT_EQ(begin({ids["/r"]}), 0);
    EXPECT_EQ(get(ids["/r"], 100).data, textOf("range"));
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    EXPECT_EQ(vrkEndGetData(handle), 0);
}

TEST_F(Gets, ListsAndBuffersAreRefused)
{
    openWith({obj("/a", textOf("a"))});
    std::vector<vrUint64_t> many(VRK_MAX_GET_OBJIDS + 1, ids["/a"]);
    vrkGetList tooMany{vrkGetListVersion, static_cast<uint32_t>(many.size()), many.data(), nullptr};
    std::vector<partialEntryRec> parts(VRK_MAX_PARTIAL_OBJIDS + 1);
    vrkGetList tooManyParts{vrkGetListPORVer, static_cast<uint32_t>(parts.size()), many.data(), parts.data()};
    vrkGetList empty{vrkGetListVersion, 0, many.data(), nullptr};
    vrkGetList noIds{vrkGetListVersion, 1, nullptr, nullptr};
    vrkGetList noParts{vrkGetListPORVer, 1, many.data(), nullptr};
    vrkGetList badVersion{4, 1, many.data(), nullptr};
    const struct {
        const char *what;
        vrkGetList *list;
        int rc;
    } cases[] = {
        {"4,081 objects", &tooMany, VRK_RC_TOO_MANY_OBJIDS},
        {"1,301 partial objects", &tooManyParts, VRK_RC_TOO_MANY_OBJIDS},
        {"no objects", &empty, VRK_RC_EMPTY_OBJID_LIST},
        {"no id array", &noIds, VRK_RC_EMPTY_OBJID_LIST},
        {"no partial entries", &noParts, VRK_RC_EMPTY_OBJID_LIST},
        {"no list", nullptr, VRK_RC_EMPTY_OBJID_LIST},
        {"version 4", &badVersion, VRK_RC_UNSUPPORTED_VERSION},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vrkBeginGetData(handle, 0, VRK_GET_BACKUP, c.list), c.rc) << c.what;
        EXPECT_EQ(state(), AN_ST_IDLE_BOUND) << c.what;
    }
    // The count is checked before the call sequence.
    mcQueryRec q{mcQueryRecVersion, "", 0};
    ASSERT_EQ(vrkBeginQuery(handle, VRK_QUERY_MGMTCLASS, &q), 0);
    EXPECT_EQ(vrkBeginGetData(handle, 0, VRK_GET_BACKUP, &tooMany), VRK_RC_TOO_MANY_OBJIDS);
    vrkGetList one{vrkGetListVersion, 1, many.data(), nullptr};
    EXPECT_EQ(vrkBeginGetData(handle, 0, VRK_GET_BACKUP, &one), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(vrkEndQuery(handle), 0);

    // The data buffer is checked before the handle is looked at.
    char buffer[4];
    const struct {
        const char *what;
        DataBlk block;
        int rc;
    } blocks[] = {
        {"length 0", {DataBlkVersion, 0, 0, buffer}, VRK_RC_ZERO_BUFFER_LEN},
        {"no buffer", {DataBlkVersion, 4, 0, nullptr}, VRK_RC_NULL_BUFFER_PTR},
        {"version 2", {2, 4, 0, buffer}, VRK_RC_UNSUPPORTED_VERSION},
    };
    for (const auto &b : blocks) {
        DataBlk d = b.block;
        EXPECT_EQ(vrkGetData(99, &d), b.rc) << b.what;
    }
    EXPECT_EQ(vrkGetData(99, nullptr), VRK_RC_NULL_DATABLK);
    DataBlk fine{DataBlkVersion, 4, 0, buffer};
    EXPECT_EQ(vrkGetData(handle, &fine), VRK_RC_BAD_CALL_SEQUENCE) << "no object open";

    // A refused buffer of vrkGetObj keeps the object for the next call.
    ASSERT_EQ(begin({ids["/a"]}), 0);
    vrUint64_t a = ids["/a"];
    DataBlk wrong{2, 4, 0, buffer};
    EXPECT_EQ(vrkGetObj(handle, &a, &wrong), VRK_RC_UNSUPPORTED_VERSION);
    EXPECT_EQ(vrkGetObj(handle, &a, nullptr), VRK_RC_MORE_DATA) << "found; its data comes with vrkGetData";
    EXPECT_EQ(vrkGetData(handle, &fine), VRK_RC_MORE_DATA_END);
    EXPECT_EQ(fine.numBytes, 1u);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(vrkEndGetObj(handle), 0);
    EXPECT_EQ(vrkEndGetData(handle), 0);
}

} // namespace
