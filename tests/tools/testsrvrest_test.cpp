// The test server's restore and retrieve verbs through a raw socket, built here byte by byte from the wire
// layouts: stored copies streamed back by id, no-query restores of the matching copies with their object
// headers, restarts of a stream that broke off, the restartable-restore list and its cancel, the refusal
// of malformed or misplaced restore verbs, and what a killed server gives back after its restart.
#include "tests/support/extcmd.h"
#include "tests/support/srvclient.h"
#include <ctime>
#include <dirent.h>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace srvtest;

using V = VerbBuilder;

uint64_t get64(const Bytes &v, size_t at) { return (uint64_t(get32(v, at)) << 32) | get32(v, at + 4); }

std::string fieldOf(const Bytes &v, size_t fixedLen, size_t pairAt)
{
    size_t off = get16(v, pairAt), len = get16(v, pairAt + 2);
    if (fixedLen + off + len > v.size()) return "<past the verb>";
    return std::string(v.begin() + static_cast<long>(fixedLen + off),
                       v.begin() + static_cast<long>(fixedLen + off + len));
}

std::string counted(const std::string &s)
{
    return std::string{static_cast<char>(s.size() >> 8), static_cast<char>(s.size() & 0xFF)} + s;
}

// An object as it travels: the path with the delimiter that begins the name, the name without it.
struct Obj {
    std::string hl, ll;
    unsigned type = 1;
    std::string data; // as the client sends it, indicator byte first; empty: no data
    std::string owner = "u";
};

Bytes fsAdd(const std::string &name)
{
    return V(176, 35).field(4, name).field(8, "EXT4").field(12, "").u8(16, '/').done();
}

// BackIns, or ArchIns with its description, of the object with its data size as the estimate.
Bytes insert(uint32_t fsid, const Obj &o, bool archive)
{
    const size_t at = archive ? 4 : 0;
    V v(archive ? 137 : 141, 43 + at);
    v.u32(4, fsid).u8(8, o.type).field(9, o.hl).field(13, o.ll).u32(17, 7).u32(21, 3).field(25, o.owner);
    if (archive) v.field(29, "kept");
    v.field(29 + at, attrBlock("attr:" + o.ll)).u64(33 + at, o.data.size()).u8(42 + at, 1);
    return v.done();
}

Bytes data(const std::string &bytes) { return V(7, 4).raw(bytes).done(); }

Bytes objRtrv(const std::vector<uint64_t> &ids, unsigned repository = 11)
{
    V v(72, 10);
    v.u8(4, repository).u8(5, 1).u16(6, 0).u16(8, static_cast<unsigned>(8 * ids.size()));
    for (uint64_t id : ids) {
        Bytes b(8);
        put32(b, 0, static_cast<uint32_t>(id >> 32));
        put32(b, 4, static_cast<uint32_t>(id));
        v.raw(std::string(b.begin(), b.end()));
    }
    return v.done();
}

// ObjRtrvPartial of {id, offset, length} entries from the backup repository.
struct Part {
    uint64_t id, offset, length;
};
Bytes objRtrvPartial(const std::vector<Part> &parts)
{
    V v(73, 10);
    v.u8(4, 11).u8(5, 1).u16(6, 0).u16(8, static_cast<unsigned>(24 * parts.size()));
    for (const Part &p : parts) {
        Bytes b(24);
        for (auto [at, x] : {std::pair<size_t, uint64_t>{0, p.id}, {8, p.offset}, {16, p.length}}) {
            put32(b, at, static_cast<uint32_t>(x >> 32));
            put32(b, at + 4, static_cast<uint32_t>(x));
        }
        v.raw(std::string(b.begin(), b.end()));
    }
    return v.done();
}

// A NoQueryRestore for the path and name patterns ("*" as the wildcard byte), of the object types.
struct Nqr {
    uint32_t fsid;
    std::string path, name;
    unsigned types = 5;
    bool restart = false;
    std::string owner = "\x18";
    std::string info = std::string("\x01\x01\x01", 3) + counted(std::string("/fs/d\0", 6)) + counted("") +
                       std::string(1, '\0');
};

std::string wild(std::string s)
{
    for (char &c : s) c = c == '*' ? '\x18' : c;
    return s;
}

Bytes noQueryRestore(const Nqr &n)
{
    V v(83, 58);
    v.field(4, "ALPHA").u32(8, n.fsid).u8(12, n.types).field(13, n.owner);
    v.u8(27, 2).u16(28, 1).u16(30, static_cast<unsigned>(5 + n.owner.size()));
    v.raw(counted(wild(n.path)) + counted(wild(n.name)));
    v.u8(32, 2).u8(33, n.restart ? 1 : 0).u32(34, 2048 * 1024).u32(38, 1024);
    v.u16(42, static_cast<unsigned>(v.b.size() - 58)).u16(44, static_cast<unsigned>(n.info.size()));
    v.raw(n.info);
    return v.done();
}

Bytes restoreQry(const std::string &owner = "\x18") { return V(98, 20).field(4, "ALPHA").field(8, owner).done(); }

Bytes cancelRestore(uint32_t id, const Bytes &started) { return V(100, 26).u32(4, id).bytes(8, started).done(); }

Bytes endTxnResp() { return V(84, 6).u8(4, 1).u8(5, 0).done(); }

// What a stream delivered: the verbs by type in order, object data per object id, and the closing verb.
struct Received {
    std::vector<unsigned> types;
    std::map<uint64_t, std::string> objData;
    std::map<uint64_t, unsigned> status;
    std::vector<Bytes> headers; // BackInsNorm verbs
    std::vector<size_t> dataSizes;
    Bytes last;
};

// Reads a stream up to the verb that ends it (EndTxn for a retrieve, EndNoQueryRestore for a no-query
// restore), answering Confirm with the vote and an EndTxn inside a no-query restore with EndTxnResp.
Received readStream(Conn &c, unsigned endType, unsigned confirmVote = 1)
{
    Received r;
    uint64_t current = 0;
    for (;;) {
        Bytes v = c.verb();
        if (v.empty()) return r;
        unsigned t = verbType(v);
        r.types.push_back(t);
        if (t == endType) {
            r.last = v;
            return r;
        }
        switch (t) {
        case 80:
            current = get64(v, 4);
            r.objData[current];
            break;
        case 143:
            current = get64(v, 46);
            r.headers.push_back(v);
            break;
        case 7:
        case 82:
        case 256: {
            size_t head = t == 256 ? 12 : 4;
            r.objData[current] += std::string(v.begin() + static_cast<long>(head), v.end());
            r.dataSizes.push_back(v.size() - head);
            break;
        }
        case 81: r.status[get64(v, 4)] = v[12]; break;
        case 9: c.send(V(10, 5).u8(4, confirmVote).done()); break;
        case 19: c.send(endTxnResp()); break;
        default: break;
        }
    }
}

// Adds the file space /fs and queries its id back; 0 when either fails.
uint32_t addFileSpace(Conn &c)
{
    if (transaction(c, {fsAdd("/fs")}) != std::pair<unsigned, unsigned>{1, 0}) return 0;
    c.send(beginTxn());
    c.send(V(179, 12).field(4, "ALPHA").field(8, "/fs").done());
    Bytes fs = c.verb();
    if (verbType(fs) != 180u || verbType(c.verb()) != 19u) return 0;
    return get32(fs, 8);
}

class RestoreVerbs : public ::testing::Test {
protected:
    vrktest::TempDir tmp;
    std::unique_ptr<Server> server;
    uint32_t fsid = 0;
    std::map<std::string, uint64_t> ids; // by ll

    void SetUp() override { ASSERT_TRUE(tmp.ok()); }

    // A server with the objects stored by one node session, whose ids are read back from the verb log.
    void start(const std::string &init, const std::vector<Obj> &backups, const std::vector<Obj> &archives = {})
    {
        server = std::make_unique<Server>(tmp.file("state"));
        ASSERT_TRUE(server->start(std::string(kInit) + init));
        Conn c(server->port());
        signOnNode(c);
        fsid = addFileSpace(c);
        ASSERT_NE(fsid, 0u);
        std::vector<Bytes> verbs;
        // Data in verbs of at most 30000 bytes.
        auto withData = [&](Bytes insert, const Obj &o) {
            verbs.push_back(std::move(insert));
            for (size_t at = 0; at < o.data.size(); at += 30000) verbs.push_back(data(o.data.substr(at, 30000)));
        };
        for (const Obj &o : backups) withData(insert(fsid, o, false), o);
        for (const Obj &o : archives) withData(insert(fsid, o, true), o);
        ASSERT_EQ(transaction(c, verbs), (std::pair<unsigned, unsigned>{1, 0}));
        c.send(signOff());
        // The inserts in order: their ids come in the stored lines of the log.
        server->awaitLog({"S1 close"});
        size_t n = 0;
        for (const std::string &l : server->log()) {
            size_t at = l.find(" stored id=");
            if (at == std::string::npos) continue;
            const Obj &o = n < backups.size() ? backups[n] : archives[n - backups.size()];
            ids[o.ll] = std::stoull(l.substr(at + 11));
            ++n;
        }
        ASSERT_EQ(n, backups.size() + archives.size());
    }
};

// Plain streams begin with the indicator byte 0 and the stream version.
const std::string kPlain = std::string("\0\x04", 2) + std::string(69999, 'p');

TEST_F(RestoreVerbs, RetrieveStreamsStoredCopiesByteForByte)
{
    start("", {{"/d/", "a", 1, kPlain}, {"/d/", "empty", 1, ""}, {"/d/", "c", 1, std::string("\x02zz", 3)}},
          {{"/d/", "arch", 1,
            std::string("\0\x04"
                        "rchived",
                        9)}});
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "large buffers" : "small buffers");
        Conn c(server->port());
        signOnNode(c, "ALPHA", large);
        c.send(beginTxn());
        c.send(objRtrv({ids["a"], ids["empty"], ids["c"]}));
        Received r = readStream(c, 19);
        ASSERT_EQ(r.last.size(), 6u);
        EXPECT_EQ(r.last[4], 1) << "commit";
        EXPECT_EQ(r.objData[ids["a"]], kPlain);
        EXPECT_EQ(r.objData[ids["c"]], std::string("\x02zz", 3));
        EXPECT_EQ(r.objData[ids["empty"]], "");
        EXPECT_EQ(r.status[ids["a"]], 0u);
        EXPECT_EQ(r.status[ids["empty"]], 5u) << "no data";
        // The order of the ids asked for, each object framed by its begin and end.
        const unsigned data = large ? 256 : 7;
        std::vector<unsigned> expect = {80, data, data, data, 81, 80, 81, 80, data, 81, 19};
        if (large) expect = {80, data, 81, 80, 81, 80, data, 81, 19};
        EXPECT_EQ(r.types, expect);

        // The archive copy through the archive repository only.
        c.send(beginTxn());
        c.send(objRtrv({ids["arch"]}, 10));
        r = readStream(c, 19);
        EXPECT_EQ(r.objData[ids["arch"]], std::string("\0\x04"
                                                      "rchived",
                                                      9));
        c.send(beginTxn());
        c.send(objRtrv({ids["arch"]}, 11));
        r = readStream(c, 19);
        EXPECT_EQ(r.types, std::vector<unsigned>{19});
        EXPECT_EQ(r.last[4], 2);
        EXPECT_EQ(r.last[5], 2) << "not a backup copy";
    }
}

TEST_F(RestoreVerbs, RetrieveRefusesUnknownIdsAndAsksConfirmOnRequest)
{
    start("SET DATACHUNK 1000\nSET RESTORECONFIRM 3\n",
          {{"/d/", "a", 1, std::string("\0\x04", 2) + std::string(8999, 'x')}});
    Conn c(server->port());
    signOnNode(c);
    c.send(beginTxn());
    c.send(objRtrv({ids["a"], ids["a"] + 1000}));
    Received r = readStream(c, 19);
    EXPECT_EQ(r.types, std::vector<unsigned>{19}) << "nothing sent for a request that names an unknown id";
    EXPECT_EQ(r.last[5], 2);

    c.send(beginTxn());
    c.send(objRtrv({ids["a"]}));
    r = readStream(c, 19);
    EXPECT_EQ(r.objData[ids["a"]].size(), 9001u);
    for (size_t n : r.dataSizes) EXPECT_LE(n, 1000u);
    // 10 data verbs, a Confirm after every third one.
    std::vector<unsigned> expect = {80, 7, 7, 7, 9, 7, 7, 7, 9, 7, 7, 7, 9, 7, 81, 19};
    EXPECT_EQ(r.types, expect);

    // A Confirm answered No stops the stream.
    c.send(beginTxn());
    c.send(objRtrv({ids["a"]}));
    r = readStream(c, 19, 2);
    EXPECT_EQ(r.types, (std::vector<unsigned>{80, 7, 7, 7, 9, 19}));
    EXPECT_EQ(r.last[4], 2);
    EXPECT_EQ(r.last[5], 101);
    c.send(ping());
    EXPECT_EQ(verbType(c.verb()), 24u) << "the session goes on";
}

// The stream reads its pack in large pieces and cuts the verbs from them: copies smaller and larger than a piece,
// lying across the pieces' ends, come back byte for byte in any order asked, in Data and in ExtendedData verbs.
TEST_F(RestoreVerbs, CopiesAcrossThePiecesOfTheirPackComeBackWhole)
{
    const std::vector<std::pair<std::string, size_t>> sizes = {
        {"a", 200000}, {"b", 100000}, {"c", 5}, {"d", 300000}, {"e", 1}, {"f", 1100000}, {"g", 70000}};
    std::vector<Obj> objects;
    for (const auto &[name, size] : sizes) {
        std::string bytes("\0\x04", 2);
        for (size_t i = 2; i < size; ++i) bytes += static_cast<char>((i * 7 + name[0]) % 253);
        objects.push_back({"/d/", name, 1, bytes.substr(0, size)});
    }
    start("", objects);
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "ExtendedData" : "Data");
        Conn c(server->port());
        signOnNode(c, "ALPHA", large);
        // Backwards and forwards through the pack.
        const std::vector<std::string> order = {"g", "a", "f", "c", "b", "e", "d"};
        std::vector<uint64_t> wanted;
        for (const std::string &name : order) wanted.push_back(ids[name]);
        c.send(beginTxn());
        c.send(objRtrv(wanted));
        Received r = readStream(c, 19);
        ASSERT_EQ(r.last.size(), 6u);
        EXPECT_EQ(r.last[4], 1);
        for (const Obj &o : objects) EXPECT_TRUE(r.objData[ids[o.ll]] == o.data) << o.ll;
        // The restore stream sends them in the order they were stored.
        c.send(noQueryRestore({fsid, "/d/", "*"}));
        r = readStream(c, 85);
        ASSERT_EQ(r.headers.size(), objects.size());
        EXPECT_EQ(r.last[4], 0);
        for (const Obj &o : objects) EXPECT_TRUE(r.objData[ids[o.ll]] == o.data) << o.ll;
    }
}

TEST_F(RestoreVerbs, PartialRetrieveSendsByteRangesOfTheStoredData)
{
    // The indicator byte and the stream's version byte, then bytes that show where a range was taken from.
    std::string stored("\0\x02", 2);
    for (int i = 0; i < 49999; ++i) stored += static_cast<char>(i % 251);
    start("SET DATACHUNK 4000\n", {{"/d/", "a", 1, stored}, {"/d/", "empty", 1, ""}});
    Conn c(server->port());
    signOnNode(c, "ALPHA", true);
    c.send(beginTxn());
    const uint64_t a = ids["a"];
    c.send(objRtrvPartial({{a, 11, 100}, {a, 0, 0}, {a, 49990, 100}, {a, 5000, 9000}, {ids["empty"], 1, 1}}));
    // Each object is framed by its begin and end; its range comes in PartialObjData verbs of at most the
    // chunk, the whole object as ObjRtrv sends it.
    Received r = readStream(c, 19);
    ASSERT_EQ(r.last.size(), 6u);
    EXPECT_EQ(r.last[4], 1) << "commit";
    std::vector<unsigned> expect = {80, 82, 81, 80};
    expect.insert(expect.end(), 13, 256);
    for (unsigned t : {81u, 80u, 82u, 81u, 80u, 82u, 82u, 82u, 81u, 80u, 81u, 19u}) expect.push_back(t);
    EXPECT_EQ(r.types, expect);
    EXPECT_EQ(r.objData[a], stored.substr(11, 100) + stored + stored.substr(49990) + stored.substr(5000, 9000));
    EXPECT_EQ(r.status[ids["empty"]], 5u) << "no data";
    for (size_t n : r.dataSizes) EXPECT_LE(n, 4000u);
    EXPECT_NE(server->awaitLog({"S2 in 73 ObjRtrvPartial 130 repo=11 wait=1 parts=" + std::to_string(a) + ":11:100," +
                                std::to_string(a) + ":0:0,"}),
              "")
        << server->logText();
    EXPECT_NE(server->awaitLog({"S2 out 82 PartialObjData 104 bytes=100"}), "");

    // A copy the node cannot reach: nothing but the EndTxn.
    c.send(beginTxn());
    c.send(objRtrvPartial({{a, 0, 10}, {a + 1000, 0, 10}}));
    r = readStream(c, 19);
    EXPECT_EQ(r.types, std::vector<unsigned>{19});
    EXPECT_EQ(r.last[5], 2);
}

TEST_F(RestoreVerbs, NoQueryRestoreStreamsEveryMatchingCopyWithItsHeader)
{
    start("", {{"/d/", "a", 1,
                std::string("\0\x04"
                            "aa",
                            4)},
               {"/d/", "b", 1, ""},
               {"/d/sub/", "c", 1,
                std::string("\0\x04"
                            "cc",
                            4)},
               {"/d/", "sub", 2, ""},
               {"/e/", "x", 1,
                std::string("\0\x04"
                            "xx",
                            4)}});
    struct Case {
        const char *path, *name;
        unsigned types;
        std::vector<std::string> lls;
        unsigned result;
    } cases[] = {
        {"/d/", "*", 5, {"a", "b", "sub"}, 0},
        {"/d/*", "*", 5, {"a", "b", "c", "sub"}, 0},
        {"/d/*", "*", 1, {"a", "b", "c"}, 0},
        {"/d/*", "*", 2, {"sub"}, 0},
        {"/d/", "a", 5, {"a"}, 0},
        {"/none/", "*", 5, {}, 2},
    };
    Conn c(server->port());
    signOnNode(c);
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.path) + " " + k.name + " types " + std::to_string(k.types));
        Nqr n{fsid, k.path, k.name, k.types};
        c.send(noQueryRestore(n));
        Received r = readStream(c, 85);
        ASSERT_EQ(r.last.size(), 5u);
        EXPECT_EQ(r.last[4], k.result);
        std::vector<std::string> lls;
        for (const Bytes &h : r.headers) {
            ASSERT_GE(h.size(), 66u);
            std::string ll = fieldOf(h, 66, 26);
            lls.push_back(ll);
            const Obj *o = nullptr;
            static const Obj kAll[] = {{"/d/", "a", 1,
                                        std::string("\0\x04"
                                                    "aa",
                                                    4)},
                                       {"/d/", "b", 1, ""},
                                       {"/d/sub/", "c", 1,
                                        std::string("\0\x04"
                                                    "cc",
                                                    4)},
                                       {"/d/", "sub", 2, ""},
                                       {"/e/", "x", 1, ""}};
            for (const Obj &x : kAll)
                if (x.ll == ll) o = &x;
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(fieldOf(h, 66, 22), o->hl);
            EXPECT_EQ(fieldOf(h, 66, 34), "DEFAULT") << "class 3 is not defined on this server";
            EXPECT_EQ(fieldOf(h, 66, 42), attrBlock("attr:" + ll));
            EXPECT_EQ(get32(h, 4), fsid);
            EXPECT_EQ(h[8], o->type);
            EXPECT_EQ(r.objData[ids[ll]], o->data);
            EXPECT_EQ(r.status[ids[ll]], o->data.empty() ? 5u : 0u);
        }
        EXPECT_EQ(lls, k.lls);
    }
    c.send(ping());
    EXPECT_EQ(verbType(c.verb()), 24u) << "the session goes on after its restores";
}

// Another node's copies come in a no-query restore only as far as that node's rules grant them.
TEST_F(RestoreVerbs, NoQueryRestoreOfAnotherNodeSendsWhatItsRulesGrant)
{
    start("REGISTER NODE beta pw\n",
          {{"/d/", "a", 1, ""}, {"/d/", "b", 1, ""}, {"/d/sub/", "c", 1, ""}, {"/e/", "x", 1, ""}});
    Nqr all{fsid, "/*", "*"};
    auto restoredNames = [&](Conn &c) {
        c.send(noQueryRestore(all));
        Received r = readStream(c, 85);
        std::vector<std::string> lls;
        for (const Bytes &h : r.headers) lls.push_back(fieldOf(h, 66, 26));
        return std::make_pair(lls, r.last.size() == 5 ? unsigned(r.last[4]) : 999u);
    };
    Conn beta(server->port());
    signOnNode(beta, "BETA");
    EXPECT_EQ(restoredNames(beta), std::make_pair(std::vector<std::string>{}, 2u)) << "no rule: nothing";
    Conn alpha(server->port());
    signOnNode(alpha);
    // The rule covers /d/ itself, not its subdirectory.
    Bytes rule =
        V(193, 25).u8(4, 11).field(5, "BETA").field(9, "\x18").u32(13, fsid).field(17, "/d/").field(21, "\x18").done();
    ASSERT_EQ(transaction(alpha, {rule}), (std::pair<unsigned, unsigned>{1, 0}));
    EXPECT_EQ(restoredNames(beta), std::make_pair(std::vector<std::string>{"a", "b"}, 0u));
    EXPECT_EQ(restoredNames(alpha), std::make_pair(std::vector<std::string>{"a", "b", "c", "x"}, 0u))
        << "the node's own copies need no rule";
}

// An ordinary owner's session restores and retrieves only the node's copies of its own owner and what a rule
// grants it; a rule an ordinary owner defines grants only that owner's copies. The super-user's session has
// them all.
TEST_F(RestoreVerbs, AnOrdinaryOwnerGetsItsOwnCopiesAndWhatRulesGrantIt)
{
    start("", {{"/d/", "mine", 1, "", "nobody"}, {"/d/", "roots", 1, "", "root"}},
          {{"/d/", "rootsarch", 1, "", "root"}});
    Nqr all{fsid, "/*", "*"};
    auto restored = [&](Conn &c) {
        c.send(noQueryRestore(all));
        Received r = readStream(c, 85);
        std::vector<std::string> lls;
        for (const Bytes &h : r.headers) lls.push_back(fieldOf(h, 66, 26));
        return lls;
    };
    // The retrieve's EndTxn {vote, reason}.
    auto retrieve = [&](Conn &c, const char *ll, unsigned repository) {
        c.send(beginTxn());
        c.send(objRtrv({ids[ll]}, repository));
        const Bytes &last = readStream(c, 19).last;
        return last.size() == 6 ? std::make_pair(unsigned(last[4]), unsigned(last[5])) : std::make_pair(0u, 0u);
    };
    using Names = std::vector<std::string>;
    const std::pair<unsigned, unsigned> done{1, 0}, unreachable{2, 2};
    Conn nobody(server->port()), root(server->port()), guest(server->port());
    signOnNode(nobody, "ALPHA", false, "nobody");
    signOnNode(root, "ALPHA", false, "root");
    signOnNode(guest, "ALPHA", false, "guest");
    EXPECT_EQ(restored(nobody), (Names{"mine"}));
    EXPECT_EQ(retrieve(nobody, "mine", 11), done);
    EXPECT_EQ(retrieve(nobody, "roots", 11), unreachable);
    EXPECT_EQ(retrieve(nobody, "rootsarch", 10), unreachable);
    EXPECT_EQ(restored(root), (Names{"mine", "roots"}));
    EXPECT_EQ(retrieve(root, "rootsarch", 10), done);
    EXPECT_EQ(restored(guest), Names{});

    // A rule of nobody's for everybody on the node grants his copy, not root's.
    auto grant = [&](Conn &c, unsigned kind) {
        Bytes rule = V(193, 25)
                         .u8(4, kind)
                         .field(5, "ALPHA")
                         .field(9, "\x18")
                         .u32(13, 0)
                         .field(17, "/\x18")
                         .field(21, "\x18")
                         .done();
        return transaction(c, {rule});
    };
    ASSERT_EQ(grant(nobody, 11), done);
    ASSERT_EQ(grant(nobody, 10), done);
    EXPECT_EQ(restored(guest), (Names{"mine"}));
    EXPECT_EQ(retrieve(guest, "roots", 11), unreachable);
    EXPECT_EQ(retrieve(guest, "rootsarch", 10), unreachable);
    // Root's rule grants root's copies.
    ASSERT_EQ(grant(root, 11), done);
    EXPECT_EQ(restored(guest), (Names{"mine", "roots"}));
    EXPECT_EQ(retrieve(guest, "roots", 11), done);
}

// The restartable restores of the node: their records in one VB_RestoreQry answer.
std::vector<Bytes> restartList(Conn &c, unsigned *reason)
{
    c.send(beginTxn());
    c.send(restoreQry());
    std::vector<Bytes> out;
    for (;;) {
        Bytes v = c.verb();
        if (verbType(v) != 99) {
            *reason = verbType(v) == 19 && v[4] == 2 ? v[5] : 0;
            return out;
        }
        out.push_back(v);
    }
}

TEST_F(RestoreVerbs, BrokenOffRestoreRestartsAfterItsLastConfirmedObject)
{
    // One object per server transaction; the stream is cut in the middle of the second object:
    // BeginTxn, header, data, end, EndTxn (answered), BeginTxn, header: 7 verbs.
    start("SET RESTORETXN 1\nFAULT CUT RESTORE AFTER 7\n", {{"/d/", "a", 1,
                                                             std::string("\0\x04"
                                                                         "aa",
                                                                         4)},
                                                            {"/d/", "b", 1,
                                                             std::string("\0\x04"
                                                                         "bb",
                                                                         4)},
                                                            {"/d/", "c", 1,
                                                             std::string("\0\x04"
                                                                         "cc",
                                                                         4)}});
    Nqr n{fsid, "/d/", "*"};
    {
        Conn c(server->port());
        signOnNode(c);
        c.send(noQueryRestore(n));
        Received r = readStream(c, 85);
        EXPECT_EQ(r.types, (std::vector<unsigned>{18, 143, 7, 81, 19, 18, 143}));
        EXPECT_TRUE(r.last.empty()) << "no end of the restore";
        EXPECT_TRUE(c.closedByPeer());
    }
    Conn c(server->port());
    signOnNode(c);
    unsigned reason = 0;
    std::vector<Bytes> list = restartList(c, &reason);
    ASSERT_EQ(list.size(), 1u);
    const Bytes &e = list[0];
    EXPECT_EQ(fieldOf(e, 65, 4), "ALPHA");
    EXPECT_EQ(fieldOf(e, 65, 13), "\x18");
    EXPECT_EQ(fieldOf(e, 65, 49), n.info) << "the options information as the request gave it";
    EXPECT_EQ(e[12], 5);
    EXPECT_EQ(e[34], 2);
    EXPECT_EQ(e[39], 2);
    EXPECT_EQ(get32(e, 41), 2048u * 1024);
    EXPECT_EQ(get32(e, 45), 1024u);
    EXPECT_EQ(get32(e, 35), 1u) << "objects confirmed";
    EXPECT_NE(get32(e, 53), 0u);

    n.restart = true;
    c.send(noQueryRestore(n));
    Received r = readStream(c, 85);
    EXPECT_EQ(r.last.size(), 5u);
    EXPECT_EQ(r.last[4], 0);
    ASSERT_EQ(r.headers.size(), 2u) << "from the object after the last one confirmed";
    EXPECT_EQ(fieldOf(r.headers[0], 66, 26), "b");
    EXPECT_EQ(fieldOf(r.headers[1], 66, 26), "c");

    EXPECT_TRUE(restartList(c, &reason).empty());
    EXPECT_EQ(reason, 2u) << "a complete restore is no longer restartable";
    c.send(noQueryRestore(n));
    r = readStream(c, 85);
    EXPECT_EQ(r.types, std::vector<unsigned>{85});
    EXPECT_EQ(r.last[4], 37) << "nothing to restart";
}

// A restore still running when the server is killed is restartable after the next start, from the point last
// recorded for it (here its start: the first object's confirmation was never recorded).
TEST_F(RestoreVerbs, ARestoreRunningWhenTheServerStoppedIsRestartableAfterItsStart)
{
    const std::string plain("\0\x04", 2);
    const std::vector<Obj> objects = {{"/d/", "a", 1, plain + "aa"}, {"/d/", "b", 1, plain + "bb"}};
    start("SET RESTORETXN 1\n", objects);
    Nqr n{fsid, "/d/", "*"};
    {
        Conn c(server->port());
        signOnNode(c);
        c.send(noQueryRestore(n));
        // BeginTxn, the first object, EndTxn: the server waits for the client's EndTxnResp.
        std::vector<unsigned> types;
        for (int i = 0; i < 5; ++i) types.push_back(verbType(c.verb()));
        EXPECT_EQ(types, (std::vector<unsigned>{18, 143, 7, 81, 19}));
        server->kill9();
    }
    server = std::make_unique<Server>(tmp.file("state"));
    ASSERT_TRUE(server->start());
    Conn c(server->port());
    signOnNode(c);
    unsigned reason = 0;
    std::vector<Bytes> list = restartList(c, &reason);
    ASSERT_EQ(list.size(), 1u) << "reason " << reason;
    EXPECT_EQ(get32(list[0], 35), 0u) << "objects confirmed";
    n.restart = true;
    c.send(noQueryRestore(n));
    Received r = readStream(c, 85);
    ASSERT_EQ(r.last.size(), 5u);
    EXPECT_EQ(r.last[4], 0);
    ASSERT_EQ(r.headers.size(), 2u);
    EXPECT_EQ(fieldOf(r.headers[0], 66, 26), "a");
    EXPECT_EQ(fieldOf(r.headers[1], 66, 26), "b");
    EXPECT_TRUE(restartList(c, &reason).empty()) << "the restarted restore ended";
}

TEST_F(RestoreVerbs, CancelForgetsOneRestartableRestore)
{
    start("FAULT CUT RESTORE AFTER 1\n", {{"/d/", "a", 1,
                                           std::string("\0\x04"
                                                       "aa",
                                                       4)}});
    {
        Conn c(server->port());
        signOnNode(c);
        c.send(noQueryRestore({fsid, "/d/", "*"}));
        readStream(c, 85);
        EXPECT_TRUE(c.closedByPeer());
    }
    Conn c(server->port());
    signOnNode(c);
    unsigned reason;
    std::vector<Bytes> list = restartList(c, &reason);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(get32(list[0], 35), 0u) << "nothing confirmed";
    const uint32_t id = get32(list[0], 53);
    const Bytes started(list[0].begin() + 17, list[0].begin() + 24);
    Bytes otherDate = started;
    otherDate[6] = static_cast<unsigned char>((otherDate[6] + 1) % 60);
    struct {
        uint32_t id;
        Bytes date;
        unsigned vote, reason;
    } cases[] = {{id, otherDate, 2, 2}, {id + 1, started, 2, 2}, {id, started, 1, 0}, {id, started, 2, 2}};
    for (const auto &k : cases) {
        c.send(beginTxn());
        c.send(cancelRestore(k.id, k.date));
        Bytes end = c.verb();
        ASSERT_EQ(verbType(end), 19u);
        EXPECT_EQ(end[4], k.vote);
        EXPECT_EQ(end[5], k.reason);
    }
    EXPECT_TRUE(restartList(c, &reason).empty());
}

TEST_F(RestoreVerbs, MalformedOrMisplacedRestoreVerbsCloseTheSession)
{
    start("", {{"/d/", "a", 1, ""}});
    Bytes twoNames = noQueryRestore({fsid, "/d/", "*"});
    put16(twoNames, 28, 2);
    Bytes noFs = noQueryRestore({fsid, "/d/", "*"});
    put32(noFs, 8, 0);
    Bytes badTypes = noQueryRestore({fsid, "/d/", "*"});
    badTypes[12] = 3;
    Bytes shortInfo = noQueryRestore({fsid, "/d/", "*"});
    put16(shortInfo, 44, get16(shortInfo, 44) + 1);
    Bytes oddIds = objRtrv({1});
    put16(oddIds, 8, 7);
    Bytes shortPart = objRtrvPartial({{1, 0, 0}});
    put16(shortPart, 8, 25);
    Bytes longCancel = cancelRestore(1, Bytes(7, 0));
    longCancel.push_back(0);
    put16(longCancel, 0, static_cast<unsigned>(longCancel.size()));
    struct {
        const char *what;
        bool inTxn;
        Bytes verb;
        const char *logged;
    } cases[] = {
        {"two name-list entries", false, twoNames, "bad NoQueryRestore: a name list of 2 entries, not 1"},
        {"file space 0", false, noFs, "bad NoQueryRestore: file-space id is 0"},
        {"object types 3", false, badTypes, "bad NoQueryRestore: object types 3 is not 1, 2 or 5"},
        {"options information past the end", false, shortInfo, "bad NoQueryRestore: options information"},
        {"id list of 7 bytes", true, oddIds, "bad ObjRtrv: id list at offset 0 length 7"},
        {"entry list longer than the verb", true, shortPart,
         "bad ObjRtrvPartial: entry list at offset 0 length 25 where the 24 variable bytes are"},
        {"cancel of 27 bytes", true, longCancel, "bad CancelRestore is 27 bytes long instead of 26"},
        {"restore inside a transaction", true, noQueryRestore({fsid, "/d/", "*"}),
         "close unexpected NoQueryRestore (83), a no-query restore is not sent inside a transaction"},
        {"retrieve outside a transaction", false, objRtrv({1}),
         "close unexpected ObjRtrv (72), no transaction is open"},
        {"restart query outside a transaction", false, restoreQry(),
         "close unexpected VB_RestoreQry (98), no transaction is open"},
    };
    unsigned session = 1;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Conn c(server->port());
        signOnNode(c);
        ++session;
        if (k.inTxn) c.send(beginTxn());
        c.send(k.verb);
        EXPECT_TRUE(c.closedByPeer());
        std::string tag = "S" + std::to_string(session) + " ";
        EXPECT_NE(server->awaitLog({tag, k.logged}), "") << server->logText();
    }
    // A retrieve after another verb of its transaction.
    Conn c(server->port());
    signOnNode(c);
    c.send(beginTxn());
    c.send(fsAdd("/other"));
    c.send(objRtrv({ids["a"]}));
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_NE(server->awaitLog({"close unexpected ObjRtrv (72), it must be the only verb of its transaction"}), "");
}

TEST_F(RestoreVerbs, VerbLogNamesTheRestoreVerbsFields)
{
    start("", {{"/d/", "a", 1,
                std::string("\0\x04"
                            "aa",
                            4)}});
    Conn c(server->port());
    signOnNode(c);
    c.send(noQueryRestore({fsid, "/d/", "*"}));
    readStream(c, 85);
    c.send(beginTxn());
    c.send(objRtrv({ids["a"]}));
    readStream(c, 19);
    const std::string id = std::to_string(ids["a"]);
    for (const std::string &want :
         {"in 83 NoQueryRestore 86 node=ALPHA fs=" + std::to_string(fsid) +
              " types=5 owner=\\x18 pit=0000-00-00T00:00:00 skip=0 prompt=2 restart=0 hl=/d/ ll=\\x18 "
              "info=14",
          "out 143 BackInsNorm 104 fs=" + std::to_string(fsid) + " type=1 hl=/d/ ll=a owner=u mc=DEFAULT id=" + id +
              " attr=26",
          "out 81 EndObjData 13 id=" + id + " status=0", std::string("out 85 EndNoQueryRestore 5 result=0"),
          "in 72 ObjRtrv 18 repo=11 wait=1 ids=" + id, "out 80 BeginObjData 12 id=" + id})
        EXPECT_NE(server->awaitLog({"S2 " + want}), "") << want << "\n" << server->logText();
}

// The active backups of the file space, by name ("hl" + "ll" as they travel), with their ids.
std::map<std::string, uint64_t> activeBackups(Conn &c, uint32_t fsid)
{
    std::map<std::string, uint64_t> out;
    c.send(beginTxn());
    c.send(V(71, 43)
               .field(4, "ALPHA")
               .u32(8, fsid)
               .u8(12, 255)
               .field(13, "\x18")
               .field(17, "\x18")
               .field(29, "\x18")
               .u8(33, 1)
               .u8(35, 2)
               .bytes(36, Bytes(7, 0))
               .done());
    for (;;) {
        Bytes v = c.verb();
        if (verbType(v) != 14) break;
        out[fieldOf(v, 66, 9) + fieldOf(v, 66, 13)] = get64(v, 29);
    }
    return out;
}

// Bytes under the data folder of a state directory, in every file.
uint64_t dataBytes(const std::string &state)
{
    uint64_t total = 0;
    if (DIR *d = opendir((state + "/data").c_str())) {
        while (struct dirent *e = readdir(d)) {
            struct stat st {};
            if (e->d_name[0] != '.' && stat((state + "/data/" + e->d_name).c_str(), &st) == 0)
                total += static_cast<uint64_t>(st.st_size);
        }
        closedir(d);
    }
    return total;
}

// The server killed with SIGKILL at a random moment of a backup, ten times, and started again on its state
// directory each time: every transaction it committed is there with every copy's data equal to the file's,
// a transaction it never committed left nothing, one whose answer the kill cut off is there whole or not at
// all, and the data folder holds the data of the listed copies and nothing more.
TEST(ServerKill, CommittedBackupsSurviveAndNothingElseIsLeft)
{
    vrktest::TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string state = tmp.file("state"), tree = tmp.file("tree");
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    std::mt19937 rng(20261227);
    Server server(state);
    ASSERT_TRUE(server.start(kInit));
    uint32_t fsid = 0;
    {
        Conn c(server.port());
        signOnNode(c);
        fsid = addFileSpace(c);
        ASSERT_NE(fsid, 0u);
    }
    std::map<std::string, std::string> files; // name as it travels -> the file's contents, of committed copies
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // The run's files: mostly small, some empty, a few of several data verbs.
        struct Txn {
            std::vector<std::string> names;
            enum { Open, InDoubt, Committed } outcome = Open;
        };
        std::vector<Txn> txns(6);
        std::map<std::string, std::string> contents;
        for (size_t t = 0; t < txns.size(); ++t)
            for (int i = 0; i < 8; ++i) {
                const std::string ll = "f" + std::to_string(t) + "-" + std::to_string(i);
                const size_t size = i == 0 ? 0 : rng() % 7 == 0 ? 100000 + rng() % 150000 : rng() % 40000;
                std::string bytes(size, '\0');
                for (char &b : bytes) b = static_cast<char>(rng());
                ASSERT_TRUE(vrktest::writeFile(tree + "/" + std::to_string(run) + ll, bytes.data(), bytes.size()));
                txns[t].names.push_back("/r" + std::to_string(run) + "/" + ll);
                contents[txns[t].names.back()] = bytes;
            }
        {
            Conn c(server.port());
            signOnNode(c);
            const int killAfterUs = static_cast<int>(rng() % 150000);
            std::thread killer([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
                server.kill9();
            });
            for (Txn &t : txns) {
                bool sent = c.send(beginTxn());
                for (const std::string &name : t.names) {
                    const std::string &bytes = contents[name];
                    const size_t cut = name.rfind('/');
                    sent = sent && c.send(insert(fsid,
                                                 {name.substr(0, cut + 1), name.substr(cut + 1), 1,
                                                  std::string("\0\x04", 2) + bytes},
                                                 false));
                    const std::string stream = std::string("\0\x04", 2) + bytes;
                    for (size_t at = 0; sent && at < stream.size(); at += 30000)
                        sent = c.send(data(stream.substr(at, 30000)));
                }
                if (!sent || !c.send(endTxn(1, 0))) break;
                t.outcome = Txn::InDoubt;
                Bytes e = c.verb();
                if (e.empty()) break;
                ASSERT_EQ(e.size(), 6u);
                ASSERT_EQ(e[4], 1) << "commit";
                t.outcome = Txn::Committed;
            }
            killer.join();
        }
        ASSERT_TRUE(server.start());
        Conn c(server.port());
        signOnNode(c);
        std::map<std::string, uint64_t> listed = activeBackups(c, fsid);
        for (const Txn &t : txns) {
            size_t there = 0;
            for (const std::string &name : t.names) there += listed.count(name);
            // A transaction is there whole or not at all; committed ones whole, never-committed ones not at all.
            EXPECT_TRUE(there == 0 || there == t.names.size()) << "half a transaction";
            EXPECT_FALSE(t.outcome == Txn::Committed && there == 0) << "a committed transaction is missing";
            EXPECT_FALSE(t.outcome == Txn::Open && there != 0) << "an uncommitted transaction is listed";
            if (there == t.names.size())
                for (const std::string &name : t.names) files[name] = contents[name];
        }
        EXPECT_EQ(listed.size(), files.size());
        // Every listed copy's data, queried back and compared with its file.
        std::vector<uint64_t> ids;
        for (const auto &[name, id] : listed) ids.push_back(id);
        c.send(beginTxn());
        c.send(objRtrv(ids));
        Received r = readStream(c, 19);
        uint64_t kept = 0;
        for (const auto &[name, id] : listed) {
            ASSERT_EQ(files.count(name), 1u) << name;
            Bytes file;
            const size_t cut = name.find('/', 1);
            ASSERT_TRUE(vrktest::readFile(tree + "/" + name.substr(2, cut - 2) + name.substr(cut + 1), file));
            const std::string &got = r.objData[id];
            ASSERT_GE(got.size(), 2u) << name;
            EXPECT_TRUE(got.compare(2, std::string::npos, std::string(file.begin(), file.end())) == 0) << name;
            kept += got.size();
        }
        EXPECT_EQ(dataBytes(state), kept) << "data that no listed copy owns";
        c.send(signOff());
    }
}

} // namespace
