// Restore and retrieve verbs of a test-server session (see srvrest.h). A stream sends each copy's data back
// as it was stored (the indicator byte first) in Data verbs, or ExtendedData when both sides have large
// buffers, with a Confirm after every SET RESTORECONFIRM data verbs. A no-query restore is kept in the
// restores table while it runs; the stream's EndTxn after every SET RESTORETXN objects moves its restart
// point, and a stream that breaks off leaves it restartable.
#include "tools/testsrv/srvrest.h"
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvcmd.h"
#include "tools/testsrv/srvinv.h"
#include "tools/testsrv/srvlog.h"
#include "tools/testsrv/srvobjlay.h"
#include "tools/testsrv/srvstate.h"
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace tsrv {

namespace {

constexpr size_t kObjRtrvFixed = 10, kNqrFixed = 58, kRestoreQryFixed = 20, kCancelLen = 26;
constexpr size_t kRestoreQryRespFixed = 65, kInsNormFixed = 66;
constexpr size_t kMaxNode = 64, kMaxOwner = 64, kMaxPath = 1280, kMaxName = 512, kMaxInfo = 4096;
constexpr unsigned kReasonServerFailure = 6;
// Largest object data per verb: a Data verb of 32,768 bytes in all, an ExtendedData verb of 1,048,576.
constexpr size_t kSmallDataMax = 32768 - kHeaderLen, kLargeDataMax = 1048576 - kExtHeaderLen;

std::string bytesOf(const Verb &v, const Field &f)
{
    return std::string(reinterpret_cast<const char *>(v.bytes.data() + f.start), f.length);
}

bool zeros(const Verb &v, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (v.u8(i) != 0) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Layouts


// ---------------------------------------------------------------------------------------------------------
// Streams

std::string dataDir(const ObjectSession &s) { return s.db.dir() + "/data/"; }

Verb endTxn(unsigned vote, unsigned reason)
{
    Builder b(vtEndTxn, 6);
    b.u8(4, vote);
    b.u8(5, reason);
    return b.finish();
}

Verb idVerb(uint32_t type, size_t length, int64_t id)
{
    Builder b(type, length);
    b.u32(4, static_cast<uint32_t>(static_cast<uint64_t>(id) >> 32));
    b.u32(8, static_cast<uint32_t>(id));
    return b.finish();
}

enum class Out {
    Ok,      // sent
    Ended,   // the session ended (the peer is gone, or it answered out of turn)
    Stopped, // the client answered a Confirm with No
    Cut,     // the armed fault cut the stream
};

// The packs one stream reads its copies from: each pack is opened once for the stream, and its data is read in
// pieces of kPackPiece, from which the verbs of the copies are cut. A stream of small copies, which lie one after
// another in their pack in the order they were stored, reads many of them in one piece. Every copy the stream
// sends was committed before the stream began, so its bytes in a piece read since are final.
class PackReader {
public:
    PackReader() = default;
    PackReader(const PackReader &) = delete;
    PackReader &operator=(const PackReader &) = delete;
    ~PackReader() { closePack(); }

    // Copies length bytes at offset of the pack named name (in dir) to out -> the bytes copied, fewer when the
    // pack ends first; -1 with errno when the pack cannot be opened or read.
    ssize_t read(const std::string &dir, const std::string &name, uint64_t offset, unsigned char *out, size_t length)
    {
        if (name != name_) {
            closePack();
            fd_ = open((dir + name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) return -1;
            name_ = name;
        }
        // A piece as large as a whole piece goes straight into the verb.
        if (length >= kPackPiece) return readAt(out, length, offset);
        if (offset < pieceAt_ || offset + length > pieceAt_ + piece_.size()) {
            piece_.resize(kPackPiece);
            const ssize_t n = readAt(piece_.data(), kPackPiece, offset);
            if (n < 0) {
                piece_.clear();
                return -1;
            }
            piece_.resize(static_cast<size_t>(n));
            pieceAt_ = offset;
        }
        const size_t from = static_cast<size_t>(offset - pieceAt_);
        const size_t n = std::min(length, piece_.size() - from);
        memcpy(out, piece_.data() + from, n);
        return static_cast<ssize_t>(n);
    }

private:
    static constexpr size_t kPackPiece = 256 * 1024;

    // Up to length bytes at offset, fewer only at the pack's end.
    ssize_t readAt(unsigned char *out, size_t length, uint64_t offset)
    {
        size_t got = 0;
        while (got < length) {
            const ssize_t n = pread(fd_, out + got, length - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(got);
    }
    void closePack()
    {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        name_.clear();
        piece_.clear();
        pieceAt_ = 0;
    }

    int fd_ = -1;
    std::string name_;
    std::vector<unsigned char> piece_; // the bytes of the pack from pieceAt_
    uint64_t pieceAt_ = 0;
};

// One stream of object data to the client: counts its verbs for the cut fault and its data verbs for the
// server's Confirms.
class Stream {
public:
    Stream(ObjectSession &s, unsigned cutAfter) : s_(s), cutAfter_(cutAfter) {}

    Out send(const Verb &v)
    {
        if (!s_.send(v)) return Out::Ended;
        if (cutAfter_ != 0 && ++sent_ >= cutAfter_) return Out::Cut;
        return Out::Ok;
    }

    // The copy's data as it was stored, in data verbs; kObjNoData or kObjDataUnavailable in *status when
    // there is none to send. Copy is a StoredObject or anything else that says where its data is (id, dataFile,
    // dataOffset, size).
    template <class Copy> Out sendData(const Copy &o, unsigned *status)
    {
        size_t most = s_.largeBuffers ? kLargeDataMax : kSmallDataMax;
        return sendBytes(o, 0, o.size, s_.largeBuffers ? uint32_t(vtExtendedData) : uint32_t(vtData), most, status);
    }

    // length bytes of the copy's stored data from offset (fewer when the data ends first), in PartialObjData
    // verbs of raw bytes; kObjNoData or kObjDataUnavailable in *status when there is none to send.
    template <class Copy> Out sendRange(const Copy &o, uint64_t offset, uint64_t length, unsigned *status)
    {
        if (offset >= o.size) length = 0;
        else length = std::min(length, o.size - offset);
        return sendBytes(o, offset, length, vtPartialObjData, kSmallDataMax, status);
    }

private:
    // length bytes of the copy's data from offset, read from its pack, in verbs of the type carrying at most
    // most bytes each (less when the restore asks for smaller chunks).
    template <class Copy>
    Out sendBytes(const Copy &o, uint64_t offset, uint64_t length, uint32_t type, size_t most, unsigned *status)
    {
        *status = kObjDataDone;
        if (o.dataFile.empty()) {
            *status = kObjNoData;
            return Out::Ok;
        }
        if (s_.set.dataChunk != 0 && s_.set.dataChunk < most) most = s_.set.dataChunk;
        uint64_t at = o.dataOffset + offset;
        Out out = Out::Ok;
        while (length > 0) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(length, most));
            // The data goes straight into the verb that carries it.
            Builder b(type, kHeaderLen + want);
            Verb v = b.finish();
            const ssize_t n = pack_.read(dataDir(s_), o.dataFile, at, v.bytes.data() + v.headerLen, want);
            if (n <= 0) {
                logServerErr("session %u: data of copy %" PRId64 " cannot be read: %s", s_.id, o.id,
                             n < 0 ? strerror(errno) : "its pack ends early");
                *status = kObjDataUnavailable;
                break;
            }
            if (static_cast<size_t>(n) < want) {
                // The pack ended early: the verb carries what there was.
                Verb shorter = Builder(type, kHeaderLen + static_cast<size_t>(n)).finish();
                memcpy(shorter.bytes.data() + shorter.headerLen, v.bytes.data() + v.headerLen, static_cast<size_t>(n));
                v = std::move(shorter);
            }
            at += static_cast<uint64_t>(n);
            length -= static_cast<uint64_t>(n);
            if ((out = send(v)) != Out::Ok) break;
            if ((out = confirmAfterData()) != Out::Ok) break;
        }
        return out;
    }

    Out confirmAfterData()
    {
        unsigned every = s_.set.restoreConfirm;
        if (every == 0 || ++dataVerbs_ % every != 0) return Out::Ok;
        Out out = send(Builder(vtConfirm, 4).finish());
        if (out != Out::Ok) return out;
        Verb answer;
        Parsed ap;
        if (!s_.receive(answer, ap)) return Out::Ended;
        if (answer.type != vtConfirmResp && answer.type != vtConfirmRespNum) {
            s_.close(std::string("unexpected ") + verbName(answer.type) + " (" + std::to_string(answer.type) +
                     "), the answer to the server's Confirm expected");
            return Out::Ended;
        }
        return answer.u8(4) == 2 ? Out::Stopped : Out::Ok;
    }

    ObjectSession &s_;
    unsigned cutAfter_;
    unsigned sent_ = 0;
    unsigned dataVerbs_ = 0;
    PackReader pack_;
};

// Another node's copies, and another owner's for an ordinary owner, are reachable only through the rules of
// the copy's node for this node and owner. The rules of the last node asked about are kept in rules, named by
// rulesOf, for the next copy.
bool reachable(ObjectSession &s, const StoredObject &o, std::string &rulesOf, std::vector<AccessRule> &rules,
               std::string &why)
{
    if (o.node == s.node && (!ownerRestricted(s.owner) || o.owner == s.owner || o.objType == kTypeDir)) return true;
    if (rulesOf != o.node) {
        why = ruleList(s.db, o.node, rules);
        rulesOf = why.empty() ? o.node : std::string();
    }
    return why.empty() && sessionReaches(rules, s.node, s.owner, o);
}

bool inRepository(const StoredObject &o, unsigned repository)
{
    switch (repository) {
    case kRepoArchive: return o.repository == kRepoArchive;
    case kRepoBackup:
    case 13: return o.repository == kRepoBackup;
    default: return true;
    }
}

// One object of a retrieve: where its stored data is (all that the stream needs of the copy) and, for a partial
// retrieve, the byte range of that data.
struct Wanted {
    int64_t id = 0;
    std::string dataFile;
    uint64_t dataOffset = 0, size = 0;
    bool whole = true;
    uint64_t offset = 0, length = 0;
};

// ObjRtrv (entries of 8 bytes: the id) and ObjRtrvPartial (24 bytes: id, offset, length): every copy asked
// for must be there and reachable, else nothing is sent but EndTxn vote 2.
ObjResult retrieve(ObjectSession &s, const Verb &v, const Parsed &p, size_t entryLen)
{
    const Field &list = p.fields[fRtrvIds];
    std::vector<Wanted> wanted;
    wanted.reserve(list.length / entryLen);
    StoredObject copy; // each copy in turn, its texts keeping their storage
    std::string rulesOf;
    std::vector<AccessRule> rules;
    for (size_t at = 0; at < list.length; at += entryLen) {
        const unsigned char *b = v.bytes.data() + list.start + at;
        auto u64 = [](const unsigned char *x) { return (uint64_t(GetFour(x)) << 32) | GetFour(x + 4); };
        int64_t id = static_cast<int64_t>(u64(b));
        Wanted w;
        if (entryLen > 8) {
            w.offset = u64(b + 8);
            w.length = u64(b + 16);
            w.whole = w.offset == 0 && w.length == 0;
        }
        bool found;
        std::string why = objFind(s.db, id, copy, found);
        if (why.empty() && found && (!reachable(s, copy, rulesOf, rules, why) || !inRepository(copy, v.u8(4))))
            found = false;
        if (!why.empty()) {
            logServerErr("session %u: retrieve failed: %s", s.id, why.c_str());
            return s.send(endTxn(2, kReasonServerFailure)) ? ObjResult::TxnEnded : ObjResult::Ended;
        }
        if (!found) {
            logServer("session %u: retrieve of copy %" PRId64 ", which the node cannot reach", s.id, id);
            return s.send(endTxn(2, kReasonNoMatch)) ? ObjResult::TxnEnded : ObjResult::Ended;
        }
        w.id = copy.id;
        w.dataFile = copy.dataFile;
        w.dataOffset = copy.dataOffset;
        w.size = copy.size;
        wanted.push_back(std::move(w));
    }
    Stream stream(s, 0);
    for (const Wanted &w : wanted) {
        unsigned status;
        Out out = stream.send(idVerb(vtBeginObjData, 12, w.id));
        if (out == Out::Ok)
            out = w.whole ? stream.sendData(w, &status) : stream.sendRange(w, w.offset, w.length, &status);
        if (out == Out::Stopped) return s.send(endTxn(2, kRestoreStopped)) ? ObjResult::TxnEnded : ObjResult::Ended;
        if (out != Out::Ok) return ObjResult::Ended;
        Verb end = idVerb(vtEndObjData, 13, w.id);
        end.bytes[12] = static_cast<unsigned char>(status);
        if (stream.send(end) != Out::Ok) return ObjResult::Ended;
    }
    return s.send(endTxn(1, 0)) ? ObjResult::TxnEnded : ObjResult::Ended;
}

// ---- no-query restores

struct RestoreRow {
    int64_t id = 0;
    std::string node, owner;
    int64_t started = 0;
    std::string request; // the NoQueryRestore verb that began it
    int64_t done = 0;    // objects the client has confirmed by an EndTxnResp
};

// What identifies a restore for a restart: file space, object types, owner, point in time, path and name.
std::string restoreKey(const Verb &v, const Parsed &p)
{
    std::string key(reinterpret_cast<const char *>(v.at(8)), 5);
    key += std::string(reinterpret_cast<const char *>(v.at(17)), 7);
    for (size_t f : {fNqrOwner, fNqrPath, fNqrName}) {
        const Field &x = p.fields[f];
        key += std::to_string(x.length) + ":" + bytesOf(v, x);
    }
    return key;
}

std::string setRestoreState(Db &db, int64_t id, const char *state, int64_t done)
{
    Stmt st(db.raw(), "UPDATE restores SET state = ?1, done = ?2 WHERE id = ?3");
    if (!st.ok()) return st.error();
    st.text(1, state);
    st.num(2, done);
    st.num(3, id);
    return st.step() == SQLITE_DONE ? "" : st.error();
}

std::string deleteRestore(Db &db, int64_t id)
{
    Stmt st(db.raw(), "DELETE FROM restores WHERE id = ?1");
    if (!st.ok()) return st.error();
    st.num(1, id);
    return st.step() == SQLITE_DONE ? "" : st.error();
}

// The restartable restores that node requested for the data of dataNode; with key, only that restore.
std::string restartable(Db &db, const std::string &requester, const std::string &dataNode, const std::string *key,
                        std::vector<RestoreRow> &out)
{
    Stmt st(db.raw(), "SELECT id, node, owner, started, request, done FROM restores WHERE requester = ?1 AND "
                      "node = ?2 AND state = 'restartable' AND (?3 IS NULL OR key = ?3) ORDER BY id");
    if (!st.ok()) return st.error();
    st.text(1, requester);
    st.text(2, dataNode);
    if (key) st.bytes(3, *key);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        RestoreRow r;
        r.id = st.colNum(0);
        r.node = st.colText(1);
        r.owner = st.colBytes(2);
        r.started = st.colNum(3);
        r.request = st.colBytes(4);
        r.done = st.colNum(5);
        out.push_back(std::move(r));
    }
    return rc == SQLITE_DONE ? "" : st.error();
}

std::string managementClassName(Db &db, uint32_t id)
{
    Stmt st(db.raw(), "SELECT name FROM mgmt_classes WHERE rowid = ?1");
    if (st.ok()) {
        st.num(1, id);
        if (st.step() == SQLITE_ROW) return st.colText(0);
    }
    return "DEFAULT";
}

Verb insNorm(ObjectSession &s, const StoredObject &o)
{
    Builder b(vtBackInsNorm, kInsNormFixed);
    b.u32(4, o.fsid);
    b.u8(8, o.objType);
    b.u32(9, o.copyGroup);
    b.u32(13, o.mgmtClass);
    b.field(22, o.hl.data(), o.hl.size());
    b.field(26, o.ll.data(), o.ll.size());
    b.text(30, o.owner, s.set.codePage);
    b.text(34, managementClassName(s.db, o.mgmtClass), s.set.codePage);
    b.field(42, o.attrib.data(), o.attrib.size());
    b.u32(46, static_cast<uint32_t>(static_cast<uint64_t>(o.id) >> 32));
    b.u32(50, static_cast<uint32_t>(o.id));
    unsigned char date[7] = {};
    if (o.inserted) putDate(date, o.inserted);
    b.bytes(54, date, 7);
    b.u8(61, o.active ? 1 : 2);
    return b.finish();
}

Verb endRestore(unsigned result)
{
    Builder b(vtEndNoQueryRestore, 5);
    b.u8(4, result);
    return b.finish();
}

// The node a request names; an empty name is the signed-on node.
std::string namedNode(const ObjectSession &s, const Verb &v, const Field &f)
{
    std::string node = textFrom(v, f, s.set.codePage);
    return node.empty() ? s.node : node;
}

ObjResult onNoQueryRestore(ObjectSession &s, const Verb &v, const Parsed &p)
{
    std::string dataNode = namedNode(s, v, p.fields[fNqrNode]);
    std::string owner = textFrom(v, p.fields[fNqrOwner], s.set.codePage);
    std::string key = restoreKey(v, p);
    bool restart = v.u8(33) == 1;

    auto fail = [&](const std::string &why) {
        logServerErr("session %u: no-query restore failed: %s", s.id, why.c_str());
        return s.send(endRestore(kReasonServerFailure)) ? ObjResult::Continue : ObjResult::Ended;
    };
    RestoreRow row;
    std::string why;
    if (restart) {
        std::vector<RestoreRow> rows;
        why = restartable(s.db, s.node, dataNode, &key, rows);
        if (!why.empty()) return fail(why);
        if (rows.empty()) {
            logServer("session %u: no restartable restore matches the restart of %s", s.id, token(dataNode).c_str());
            return s.send(endRestore(kRestoreCannotRestart)) ? ObjResult::Continue : ObjResult::Ended;
        }
        row = rows.back();
        why = setRestoreState(s.db, row.id, "active", row.done);
    } else {
        row.node = dataNode;
        row.owner = owner;
        row.started = time(nullptr);
        row.request.assign(reinterpret_cast<const char *>(v.bytes.data()), v.bytes.size());
        Stmt st(s.db.raw(), "INSERT INTO restores(requester, node, owner, started, state, request, key) "
                            "VALUES(?1, ?2, ?3, ?4, 'active', ?5, ?6)");
        if (!st.ok()) return fail(st.error());
        st.text(1, s.node);
        st.text(2, dataNode);
        st.bytes(3, owner);
        st.num(4, row.started);
        st.bytes(5, row.request);
        st.bytes(6, key);
        if (st.step() != SQLITE_DONE) return fail(st.error());
        row.id = sqlite3_last_insert_rowid(s.db.raw());
    }
    if (!why.empty()) return fail(why);

    ObjectQuery q;
    q.node = dataNode;
    q.repository = kRepoBackup;
    q.fsid = v.u32(8);
    q.objType = v.u8(12) == 5 ? 0 : v.u8(12);
    q.byName = true;
    q.hl = bytesOf(v, p.fields[fNqrPath]);
    q.ll = bytesOf(v, p.fields[fNqrName]);
    q.byOwner = true;
    q.owner = owner;
    q.state = 1;
    q.pointInTime = dateKey(v.at(17));
    // Another node's copies, or another owner's: that node's rules, read once for the whole stream.
    std::vector<AccessRule> rules;
    const bool filtered = dataNode != s.node || ownerRestricted(s.owner);
    if (filtered) why = ruleList(s.db, dataNode, rules);
    if (!why.empty()) {
        deleteRestore(s.db, row.id);
        return fail(why);
    }

    unsigned cutAfter = 0;
    if (s.faults) {
        std::lock_guard<std::mutex> lock(s.faults->mutex);
        cutAfter = s.faults->cutRestoreAfter;
        s.faults->cutRestoreAfter = 0;
    }
    Stream stream(s, cutAfter);
    const unsigned group = s.set.restoreTxn;
    // The copies go out as the inventory gives them, none kept: a restart passes over the first done of them.
    // Progress is written only once the inventory's read has ended, so that the connection never writes while
    // it reads.
    const int64_t skip = row.done;
    int64_t matched = 0, next = 0, confirmed = 0;
    unsigned inGroup = 0;
    bool begun = false; // a copy of the stream has gone out
    Out out = Out::Ok;
    // The end of one server transaction of the stream: the client's EndTxnResp confirms what came before.
    auto endGroup = [&]() {
        inGroup = 0;
        Out o = stream.send(endTxn(1, 0));
        if (o != Out::Ok) return o;
        Verb answer;
        Parsed ap;
        if (!s.receive(answer, ap)) return Out::Ended;
        if (answer.type != vtEndTxnResp) {
            s.close(std::string("unexpected ") + verbName(answer.type) + " (" + std::to_string(answer.type) +
                    "), EndTxnResp expected");
            return Out::Ended;
        }
        confirmed = next;
        return Out::Ok;
    };
    auto sendOne = [&](const StoredObject &o) {
        begun = true;
        if (group != 0 && inGroup == 0) out = stream.send(Builder(vtBeginTxn, 4).finish());
        unsigned status = kObjDataDone;
        if (out == Out::Ok) out = stream.send(insNorm(s, o));
        if (out == Out::Ok) out = stream.sendData(o, &status);
        if (out == Out::Ok) {
            Verb end = idVerb(vtEndObjData, 13, o.id);
            end.bytes[12] = static_cast<unsigned char>(status);
            out = stream.send(end);
        }
        ++next;
        if (out == Out::Ok && group != 0 && ++inGroup == group) out = endGroup();
        return out == Out::Ok;
    };
    why = objVisit(s.db, q, [&](StoredObject &&o) {
        if (filtered && !sessionReaches(rules, s.node, s.owner, o)) return true;
        if (matched++ < skip) {
            next = confirmed = matched;
            return true;
        }
        return sendOne(o);
    });
    if (!why.empty() && !begun) {
        // Nothing of the stream has gone out: the restore fails as a whole.
        deleteRestore(s.db, row.id);
        return fail(why);
    }
    if (!why.empty()) {
        // The inventory failed part way: the restore can be restarted from what the client confirmed. Between
        // transactions the client is told; inside one only ending the session takes back what it holds.
        setRestoreState(s.db, row.id, "restartable", confirmed);
        if (inGroup == 0) return fail(why);
        logServerErr("session %u: no-query restore broken off: %s", s.id, why.c_str());
        s.close("the inventory failed during a no-query restore");
        return ObjResult::Ended;
    }
    if (out == Out::Ok && inGroup > 0) out = endGroup();
    if (out == Out::Ok && matched == 0) {
        deleteRestore(s.db, row.id);
        return s.send(endRestore(kRestoreNothing)) ? ObjResult::Continue : ObjResult::Ended;
    }
    // Left restartable from the last point the client confirmed when the stream breaks off.
    if (out == Out::Stopped) {
        setRestoreState(s.db, row.id, "restartable", confirmed);
        return s.send(endRestore(kRestoreStopped)) ? ObjResult::Continue : ObjResult::Ended;
    }
    auto brokenOff = [&](Out o) {
        setRestoreState(s.db, row.id, "restartable", confirmed);
        if (o == Out::Cut) s.close("fault: no-query restore cut after " + std::to_string(cutAfter) + " verbs");
        return ObjResult::Ended;
    };
    if (out != Out::Ok) return brokenOff(out);
    out = stream.send(endRestore(0));
    if (out != Out::Ok && out != Out::Cut) return brokenOff(out);
    deleteRestore(s.db, row.id);
    if (out == Out::Cut) s.close("fault: no-query restore cut after " + std::to_string(cutAfter) + " verbs");
    return out == Out::Cut ? ObjResult::Ended : ObjResult::Continue;
}

// One answer of VB_RestoreQry from the request that began the restore.
Verb restoreAnswer(ObjectSession &s, const RestoreRow &r)
{
    Verb req;
    req.bytes.assign(r.request.begin(), r.request.end());
    req.length = static_cast<uint32_t>(req.bytes.size());
    req.type = vtNoQueryRestore;
    req.headerLen = kHeaderLen;
    Parsed p;
    checkNoQueryRestore(req, p); // it was checked when it arrived
    Builder b(vtRestoreQryResp, kRestoreQryRespFixed);
    b.text(4, r.node, s.set.codePage);
    b.u32(8, req.u32(8));
    b.u8(12, req.u8(12));
    b.text(13, r.owner, s.set.codePage);
    unsigned char started[7];
    putDate(started, r.started);
    b.bytes(17, started, 7);
    b.bytes(24, req.at(17), 7);
    b.u8(31, req.u8(24));
    b.u8(32, req.u8(25));
    b.u8(33, req.u8(26));
    b.u8(34, req.u8(27));
    b.u32(35, static_cast<uint32_t>(r.done));
    b.u8(39, req.u8(32));
    b.u32(41, req.u32(34));
    b.u32(45, req.u32(38));
    const Field &info = p.fields[fNqrInfo];
    b.field(49, req.bytes.data() + info.start, info.length);
    b.u32(53, static_cast<uint32_t>(r.id));
    return b.finish();
}

ObjResult onRestoreQry(ObjectSession &s, const Verb &v, const Parsed &p)
{
    std::string node = namedNode(s, v, p.fields[fRqNode]);
    std::string owner = textFrom(v, p.fields[fRqOwner], s.set.codePage);
    std::vector<RestoreRow> rows;
    std::string why = restartable(s.db, s.node, node, nullptr, rows);
    if (!why.empty()) {
        logServerErr("session %u: restartable-restore query failed: %s", s.id, why.c_str());
        return s.send(endTxn(2, kReasonServerFailure)) ? ObjResult::TxnEnded : ObjResult::Ended;
    }
    size_t sent = 0;
    for (const RestoreRow &r : rows) {
        if (!patternMatch(r.owner, owner)) continue;
        if (!s.send(restoreAnswer(s, r))) return ObjResult::Ended;
        ++sent;
    }
    return s.send(sent ? endTxn(1, 0) : endTxn(2, kReasonNoMatch)) ? ObjResult::TxnEnded : ObjResult::Ended;
}

ObjResult onCancelRestore(ObjectSession &s, const Verb &v)
{
    int64_t id = v.u32(4);
    std::vector<RestoreRow> rows;
    std::string why;
    {
        Stmt st(s.db.raw(), "SELECT id, started FROM restores WHERE id = ?1 AND requester = ?2 AND "
                            "state = 'restartable'");
        if (!st.ok()) {
            why = st.error();
        } else {
            st.num(1, id);
            st.text(2, s.node);
            if (st.step() == SQLITE_ROW) {
                RestoreRow r;
                r.id = st.colNum(0);
                r.started = st.colNum(1);
                rows.push_back(r);
            }
        }
    }
    unsigned char started[7];
    bool match = !rows.empty();
    if (match) {
        putDate(started, rows[0].started);
        match = memcmp(started, v.at(8), 7) == 0;
    }
    if (why.empty() && match) why = deleteRestore(s.db, id);
    if (!why.empty()) {
        logServerErr("session %u: cancel of restore %" PRId64 " failed: %s", s.id, id, why.c_str());
        return s.send(endTxn(2, kReasonServerFailure)) ? ObjResult::TxnEnded : ObjResult::Ended;
    }
    if (match) logServer("session %u: restartable restore %" PRId64 " cancelled", s.id, id);
    return s.send(match ? endTxn(1, 0) : endTxn(2, kReasonNoMatch)) ? ObjResult::TxnEnded : ObjResult::Ended;
}

} // namespace

namespace {

// The retrieve requests: repository, mount-wait byte and one list of whole entries that fills the verb.
std::string checkRetrieve(const Verb &v, Parsed &p, const char *name, const char *list, const char *entries,
                          size_t entryLen)
{
    size_t fixedEnd = v.pos(kObjRtrvFixed);
    if (v.length < fixedEnd)
        return formatText("%s of %u bytes is shorter than its fixed part of %zu", name, v.length, kObjRtrvFixed);
    unsigned repo = v.u8(4), wait = v.u8(5);
    if (repo != kRepoAll && repo != kRepoArchive && repo != kRepoBackup && repo != 12 && repo != 13)
        return formatText("%s: repository %u is not 1, 10, 11, 12 or 13", name, repo);
    if (wait != 1 && wait != 2) return formatText("%s: mount-wait byte %u is not 1 or 2", name, wait);
    size_t off = v.u16(6), len = v.u16(8), varLen = v.length - fixedEnd;
    if (off != 0 || len != varLen)
        return formatText("%s: %s at offset %zu length %zu where the %zu variable bytes are", name, list, off, len,
                          varLen);
    if (len % entryLen != 0)
        return formatText("%s: %s of %zu bytes is no whole number of %zu-byte %s", name, list, len, entryLen, entries);
    p.fields.push_back({fixedEnd, len});
    return "";
}

} // namespace

std::string checkObjRtrv(const Verb &v, Parsed &p) { return checkRetrieve(v, p, "ObjRtrv", "id list", "ids", 8); }
std::string checkObjRtrvPartial(const Verb &v, Parsed &p)
{
    return checkRetrieve(v, p, "ObjRtrvPartial", "entry list", "entries", 24);
}

std::string checkNoQueryRestore(const Verb &v, Parsed &p)
{
    size_t fixedEnd = v.pos(kNqrFixed);
    if (v.length < fixedEnd)
        return formatText("NoQueryRestore of %u bytes is shorter than its fixed part of %zu", v.length, kNqrFixed);
    const size_t varLen = v.length - fixedEnd;
    const unsigned char *var = v.bytes.data() + fixedEnd;
    size_t nodeOff = v.u16(4), nodeLen = v.u16(6), ownerOff = v.u16(13), ownerLen = v.u16(15);
    if (nodeOff != 0) return formatText("NoQueryRestore: node name at offset %zu, not 0", nodeOff);
    if (nodeLen > kMaxNode || ownerLen > kMaxOwner)
        return formatText("NoQueryRestore: node name of %zu or owner of %zu bytes is longer than 64", nodeLen,
                          ownerLen);
    if (ownerOff != nodeLen)
        return formatText("NoQueryRestore: owner at offset %zu where %zu was expected", ownerOff, nodeLen);
    if (nodeLen + ownerLen > varLen)
        return formatText("NoQueryRestore: node name and owner run past the verb's %zu variable bytes", varLen);
    if (v.u16(28) != 1) return formatText("NoQueryRestore: a name list of %u entries, not 1", v.u16(28));
    size_t at = v.u16(30);
    if (at != nodeLen + ownerLen)
        return formatText("NoQueryRestore: name list at offset %zu where %zu was expected", at, nodeLen + ownerLen);
    Field names[2];
    for (int i = 0; i < 2; ++i) {
        if (varLen - at < 2) return "NoQueryRestore: the name list runs past the verb";
        size_t n = GetTwo(var + at);
        at += 2;
        if (n > varLen - at) return formatText("NoQueryRestore: a name of %zu bytes runs past the verb", n);
        if (n > (i == 0 ? kMaxPath : kMaxName))
            return formatText("NoQueryRestore: %s of %zu bytes is too long", i == 0 ? "path" : "name", n);
        names[i] = {fixedEnd + at, n};
        at += n;
    }
    size_t infoOff = v.u16(42), infoLen = v.u16(44);
    if (infoOff != at)
        return formatText("NoQueryRestore: options information at offset %zu where %zu was expected", infoOff, at);
    if (infoLen > kMaxInfo || infoLen != varLen - at)
        return formatText("NoQueryRestore: options information of %zu bytes where %zu remain", infoLen, varLen - at);
    p.fields = {
        {fixedEnd, nodeLen}, {fixedEnd + ownerOff, ownerLen}, names[0], names[1], {fixedEnd + infoOff, infoLen}};
    unsigned types = v.u8(12), prompt = v.u8(27);
    if (v.u32(8) == 0) return "NoQueryRestore: file-space id is 0";
    if (types != 1 && types != 2 && types != 5)
        return formatText("NoQueryRestore: object types %u is not 1, 2 or 5", types);
    if (prompt != 1 && prompt != 2) return formatText("NoQueryRestore: prompt mode %u is not 1 or 2", prompt);
    if (v.u8(32) != 2) return formatText("NoQueryRestore: form %u is not 2", v.u8(32));
    if (v.u8(33) > 1 || v.u8(25) > 1)
        return formatText("NoQueryRestore: restart byte %u or skip byte %u is not 0 or 1", v.u8(33), v.u8(25));
    if (!validDate(v.at(17)))
        return formatText("NoQueryRestore: point-in-time date %s is not a date", hexBytes(v.at(17), 7).c_str());
    if (!zeros(v, 46, 58)) return "NoQueryRestore: reserved bytes 46 to 57 are not 0";
    return "";
}

std::string checkRestoreQry(const Verb &v, Parsed &p)
{
    size_t fixedEnd = v.pos(kRestoreQryFixed);
    if (v.length < fixedEnd)
        return formatText("VB_RestoreQry of %u bytes is shorter than its fixed part of %zu", v.length,
                          kRestoreQryFixed);
    size_t varLen = v.length - fixedEnd;
    size_t nodeOff = v.u16(4), nodeLen = v.u16(6), ownerOff = v.u16(8), ownerLen = v.u16(10);
    if (nodeOff != 0 || ownerOff != nodeLen || nodeLen + ownerLen != varLen)
        return formatText("VB_RestoreQry: fields at %zu+%zu and %zu+%zu do not fill the %zu variable bytes", nodeOff,
                          nodeLen, ownerOff, ownerLen, varLen);
    if (nodeLen > kMaxNode || ownerLen > kMaxOwner) return "VB_RestoreQry: node name or owner longer than 64";
    if (!zeros(v, 12, 20)) return "VB_RestoreQry: reserved bytes 12 to 19 are not 0";
    p.fields = {{fixedEnd, nodeLen}, {fixedEnd + ownerOff, ownerLen}};
    return "";
}

std::string checkCancelRestore(const Verb &v, Parsed &)
{
    if (v.length != v.pos(kCancelLen))
        return formatText("CancelRestore is %u bytes long instead of %zu", v.length, kCancelLen);
    if (!validDate(v.at(8)))
        return formatText("CancelRestore: start date %s is not a date", hexBytes(v.at(8), 7).c_str());
    if (!zeros(v, 15, 26)) return "CancelRestore: reserved bytes 15 to 25 are not 0";
    return "";
}

ObjResult serveNoQueryRestore(ObjectSession &s, const Verb &v, const Parsed &p) { return onNoQueryRestore(s, v, p); }
ObjResult serveObjRtrv(ObjectSession &s, const Verb &v, const Parsed &p) { return retrieve(s, v, p, 8); }
ObjResult serveObjRtrvPartial(ObjectSession &s, const Verb &v, const Parsed &p) { return retrieve(s, v, p, 24); }
ObjResult serveRestoreQry(ObjectSession &s, const Verb &v, const Parsed &p) { return onRestoreQry(s, v, p); }
ObjResult serveCancelRestore(ObjectSession &s, const Verb &v, const Parsed &) { return onCancelRestore(s, v); }

std::string restartableAfterStop(Db &db, int *count)
{
    *count = 0;
    Stmt st(db.raw(), "UPDATE restores SET state = 'restartable' WHERE state = 'active'");
    if (!st.ok()) return st.error();
    if (st.step() != SQLITE_DONE) return st.error();
    *count = sqlite3_changes(db.raw());
    return "";
}

} // namespace tsrv
