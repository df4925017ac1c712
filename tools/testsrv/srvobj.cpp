// Object verbs of a test-server session (see srvobj.h). A change verb is read into an inventory record at
// once and applied by its EndTxn's commit, in verb order, so that later verbs of a transaction see what the
// earlier ones did; object data goes straight into a data file under a temporary name. Queries read the
// committed inventory and answer with one record verb per match, ended by the server's EndTxn.
#include "tools/testsrv/srvobj.h"
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvcmd.h"
#include "tools/testsrv/srvinv.h"
#include "tools/testsrv/srvlog.h"
#include "tools/testsrv/srvobjlay.h"
#include "tools/testsrv/srvpol.h"
#include "tools/testsrv/srvstate.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace tsrv {

// The object that the Data verbs of a transaction now belong to.
struct Receiving {
    int64_t id = 0;      // the new copy's id
    std::string name;    // the pack in the data folder that holds the data; empty until data arrives
    uint64_t offset = 0; // where the data begins in the pack
    uint64_t bytes = 0;
    bool failed = false;      // the data could not be written; the transaction will abort
    const char *refuse = "";  // not empty: the object takes no data, and why
    bool checkStream = false; // the data begins with the indicator byte and, when it is 0, the stream version
    std::string head;         // the first two data bytes while they arrive
};

namespace {

constexpr unsigned kReasonServerFailure = 6;
constexpr unsigned kMediaFixed = 0x10;

std::string bytesOf(const Verb &v, const Field &f)
{
    return std::string(reinterpret_cast<const char *>(v.bytes.data() + f.start), f.length);
}

uint64_t u64(const Verb &v, size_t at) { return (uint64_t(v.u32(at)) << 32) | v.u32(at + 4); }

std::string dataDir(const ObjectSession &s) { return s.db.dir() + "/data/"; }

ObjResult unexpected(ObjectSession &s, const Verb &v, const std::string &why)
{
    s.close(std::string("unexpected ") + verbName(v.type) + " (" + std::to_string(v.type) + "), " + why);
    return ObjResult::Ended;
}

ObjResult malformed(ObjectSession &s, const Verb &v, const std::string &why)
{
    s.malformed(std::string(verbName(v.type)) + ": " + why);
    return ObjResult::Ended;
}

// The object-type field of an attribute block in the client's form (a symbolic link, or a mount point that
// travels as one, sends its target without indicator byte or stream); false for the interface's form.
bool linkAttributes(const std::string &attrib)
{
    constexpr uint16_t kClassMask = 0x38, kClassLink = 0x10;
    if (attrib.size() < 18 || attrib[0] != 6) return false;
    const unsigned type = (static_cast<unsigned char>(attrib[16]) << 8) | static_cast<unsigned char>(attrib[17]);
    return (type & kClassMask) == kClassLink;
}

// The name fields of a backup verb: the key of the object's versions.
StoredObject backupKey(const ObjectSession &s, const Verb &v, const Parsed &p)
{
    StoredObject k;
    k.node = s.node;
    k.fsid = v.u32(4);
    k.objType = v.u8(8);
    k.hl = bytesOf(v, p.fields[fHl]);
    k.ll = bytesOf(v, p.fields[fLl]);
    return k;
}

// A description that travels pattern-encoded but is a value, not a pattern: the wildcards become characters.
std::string decodeWildcards(std::string s)
{
    for (char &c : s) c = c == '\x18' ? '*' : c == '\x19' ? '?' : c;
    return s;
}

void u64To(Builder &b, size_t at, uint64_t n)
{
    b.u32(at, static_cast<uint32_t>(n >> 32));
    b.u32(at + 4, static_cast<uint32_t>(n));
}

// A time as a 7-byte date; 0 stays all zero (minus infinity).
void dateTo(Builder &b, size_t at, int64_t seconds)
{
    unsigned char d[7] = {};
    if (seconds != 0) putDate(d, seconds);
    b.bytes(at, d, 7);
}

// ---------------------------------------------------------------------------------------------------------
// Changes: each verb adds a closure to the server transaction, which may apply it twice (ahead of the commit,
// and again after the work ahead gave way): each works only from what it captured and the database, and what
// it does outside the database (a pack to release) may happen twice.

void logStored(const ObjectSession &s, const StoredObject &o, const std::shared_ptr<Receiving> &rec)
{
    unsigned sid = s.id;
    int64_t id = o.id;
    const char *repo = o.repository == kRepoArchive ? "archive" : "backup";
    s.txn.afterCommit([sid, id, repo, rec] {
        char line[160];
        if (rec->name.empty())
            snprintf(line, sizeof line, "id=%" PRId64 " repo=%s size=%" PRIu64 " file=-", id, repo, rec->bytes);
        else
            snprintf(line, sizeof line, "id=%" PRId64 " repo=%s size=%" PRIu64 " file=%s at=%" PRIu64, id, repo,
                     rec->bytes, rec->name.c_str(), rec->offset);
        logSession(sid, "stored", line);
    });
}

void insertCopy(ObjectSession &s, StoredObject o)
{
    auto rec = std::make_shared<Receiving>();
    rec->id = o.id;
    rec->checkStream = !linkAttributes(o.attrib);
    s.txn.receiving = rec;
    logStored(s, o, rec);
    s.txn.addRefusable([o, rec](Db &db) {
        StoredObject x = o;
        x.size = rec->bytes;
        x.dataFile = rec->name;
        x.dataOffset = rec->offset;
        return objInsert(db, x, time(nullptr));
    });
}

// BackIns and ArchIns: the fields both carry at the same offsets, then the estimate where each has it.
void onInsert(ObjectSession &s, const Verb &v, const Parsed &p)
{
    const bool archive = v.type == vtArchIns;
    StoredObject o = backupKey(s, v, p);
    o.id = nextObjectId(s.db);
    o.repository = archive ? kRepoArchive : kRepoBackup;
    o.copyGroup = v.u32(17);
    o.mgmtClass = v.u32(21);
    o.owner = textFrom(v, p.fields[fInsOwner], s.set.codePage);
    if (archive) o.description = bytesOf(v, p.fields[fArchInsDesc]);
    o.attrib = bytesOf(v, p.fields[archive ? fArchInsAttr : fBackInsAttr]);
    o.estimate = u64(v, archive ? 37 : 33);
    insertCopy(s, std::move(o));
}

void onBackUpd(ObjectSession &s, const Verb &v, const Parsed &p)
{
    StoredObject k = backupKey(s, v, p);
    unsigned action = v.u16(21);
    if (action & 1) k.owner = textFrom(v, p.fields[fBackUpdOwner], s.set.codePage);
    if (action & 2) k.attrib = bytesOf(v, p.fields[fBackUpdAttr]);
    // An attribute update carries no object data: a Data verb after it is malformed.
    auto rec = std::make_shared<Receiving>();
    rec->refuse = "data after BackUpd, which carries no object data";
    s.txn.receiving = rec;
    s.txn.addRefusable([k, action](Db &db) {
        std::string old;
        return backUpdate(db, k, action, nullptr, 0, old);
    });
}

void onArchUpd(ObjectSession &s, const Verb &v, const Parsed &p)
{
    int64_t id = static_cast<int64_t>(u64(v, 4));
    unsigned action = v.u16(12);
    StoredObject values;
    if (action & 1) values.owner = textFrom(v, p.fields[fArchUpdOwner], s.set.codePage);
    if (action & 2) values.attrib = bytesOf(v, p.fields[fArchUpdAttr]);
    if (action & 4) values.description = decodeWildcards(bytesOf(v, p.fields[fArchUpdDesc]));
    std::string node = s.node;
    s.txn.addRefusable([node, id, action, values](Db &db) { return archUpdate(db, node, id, action, values); });
}

void onArchDel(ObjectSession &s, const Verb &v, const Parsed &)
{
    int64_t id = static_cast<int64_t>(u64(v, 4));
    std::string node = s.node;
    Txn *txn = &s.txn;
    s.txn.addRefusable([node, id, txn](Db &db) {
        std::string file;
        Refusal r = archDelete(db, node, id, file);
        if (r.why.empty() && !file.empty()) txn->releaseAfterCommit(file);
        return r;
    });
}

void onBackChange(ObjectSession &s, const Verb &v, const Parsed &p)
{
    StoredObject k = backupKey(s, v, p);
    switch (v.type) {
    case vtBackDel: s.txn.addRefusable([k](Db &db) { return backDeactivate(db, k, time(nullptr)); }); break;
    case vtBackRebind: {
        uint32_t cg = v.u32(17), mc = v.u32(21);
        s.txn.addRefusable([k, cg, mc](Db &db) { return backRebind(db, k, cg, mc); });
        break;
    }
    case vtBackRename: {
        std::string hl = bytesOf(v, p.fields[fNewHl]), ll = bytesOf(v, p.fields[fNewLl]);
        s.txn.addRefusable([k, hl, ll](Db &db) { return backRename(db, k, hl, ll); });
        break;
    }
    default: break;
    }
}

void onFileSpaceChange(ObjectSession &s, const Verb &v, const Parsed &p)
{
    FileSpace f;
    f.node = s.node;
    std::string node = s.node;
    switch (v.type) {
    case vtFSAdd:
        f.name = textFrom(v, p.fields[fFsName], s.set.codePage);
        f.type = textFrom(v, p.fields[fFsType], s.set.codePage);
        f.info = bytesOf(v, p.fields[fFsInfo]);
        f.delimiter = v.u8(16);
        f.fsWord = v.u16(17);
        f.occupancy = u64(v, 19);
        f.capacity = u64(v, 27);
        s.txn.addRefusable([f](Db &db) { return fsAdd(db, f); });
        break;
    case vtFSUpd: {
        int64_t id = v.u32(4);
        unsigned action = v.u16(8);
        if (action & 1) f.name = textFrom(v, p.fields[fFsName], s.set.codePage);
        if (action & 2) f.type = textFrom(v, p.fields[fFsType], s.set.codePage);
        if (action & 4) f.info = bytesOf(v, p.fields[fFsInfo]);
        f.delimiter = v.u8(22);
        f.occupancy = u64(v, 23);
        f.capacity = u64(v, 31);
        s.txn.addRefusable([node, id, action, f](Db &db) { return fsUpdate(db, node, id, action, f, time(nullptr)); });
        break;
    }
    case vtFSDel: {
        int64_t id = v.u32(4);
        unsigned repository = v.u8(8);
        Txn *txn = &s.txn;
        s.txn.addRefusable([node, id, repository, txn](Db &db) {
            std::vector<std::string> files;
            Refusal r = fsDelete(db, node, id, repository, files);
            if (r.why.empty())
                for (const std::string &file : files) txn->releaseAfterCommit(file);
            return r;
        });
        break;
    }
    default: break;
    }
}

void onRuleChange(ObjectSession &s, const Verb &v, const Parsed &p)
{
    if (v.type == vtAuthDel) {
        std::string node = s.node;
        int64_t id = v.u32(4);
        s.txn.addRefusable([node, id](Db &db) { return ruleDelete(db, node, id); });
        return;
    }
    AccessRule r;
    r.node = s.node;
    r.kind = v.u8(4);
    r.toNode = textFrom(v, p.fields[fRuleNode], s.set.codePage);
    r.toOwner = textFrom(v, p.fields[fRuleOwner], s.set.codePage);
    r.fsid = v.u32(13);
    r.hl = bytesOf(v, p.fields[fRuleHl]);
    r.ll = bytesOf(v, p.fields[fRuleLl]);
    r.byOwner = s.owner;
    s.txn.addRefusable([r](Db &db) { return ruleAdd(db, r); });
}

ObjResult onData(ObjectSession &s, const Verb &v)
{
    if (v.type == vtExtendedData && !s.largeBuffers)
        return malformed(s, v, "ExtendedData in a session without large buffers");
    std::shared_ptr<Receiving> rec = s.txn.receiving;
    if (!rec) return unexpected(s, v, "no object of this transaction takes data");
    if (*rec->refuse) return malformed(s, v, rec->refuse);
    const unsigned char *data = v.bytes.data() + v.headerLen;
    size_t n = v.length - v.headerLen;
    // Plain data begins with the indicator byte 0 and the stream's version byte, 1 to 4; compressed data (any
    // other indicator) is taken as it comes.
    for (size_t i = 0; rec->checkStream && i < n && rec->head.size() < 2; ++i) {
        rec->head += static_cast<char>(data[i]);
        if (rec->head.size() == 1 && rec->head[0] != 0) rec->checkStream = false;
        if (rec->head.size() == 2) {
            const unsigned version = static_cast<unsigned char>(rec->head[1]);
            if (version < 1 || version > 4)
                return malformed(s, v, formatText("object data stream version %u is not 1 to 4", version));
            rec->checkStream = false;
        }
    }
    if (rec->failed) return ObjResult::Continue;
    std::string why;
    if (rec->name.empty()) {
        // The transaction's pack is named after the first copy whose data it holds.
        static std::atomic<unsigned> serial{0};
        std::string name;
        if (rec->id) {
            name = std::to_string(rec->id);
        } else {
            // New data for an existing version: a name that no earlier run can have used.
            auto ns = std::chrono::system_clock::now().time_since_epoch().count();
            name = "u" + std::to_string(ns) + "-" + std::to_string(s.id) + "-" + std::to_string(++serial);
        }
        why = s.txn.beginData(dataDir(s), name, &rec->name, &rec->offset);
    }
    if (why.empty()) why = s.txn.writeData(data, n);
    if (!why.empty()) {
        logServerErr("session %u: %s", s.id, why.c_str());
        rec->failed = true;
        s.txn.abortReason = kReasonServerFailure;
        s.txn.abortWhy = why;
        return ObjResult::Continue;
    }
    rec->bytes += n;
    return ObjResult::Continue;
}

// ---------------------------------------------------------------------------------------------------------
// Query answers

Verb endTxn(unsigned vote, unsigned reason)
{
    Builder b(vtEndTxn, 6);
    b.u8(4, vote);
    b.u8(5, reason);
    return b.finish();
}

// The end of an answer list: commit after at least one record, else "nothing matched".
ObjResult endList(ObjectSession &s, size_t records, bool emptyIsNoMatch = true)
{
    bool none = records == 0 && emptyIsNoMatch;
    return s.send(endTxn(none ? 2 : 1, none ? kReasonNoMatch : 0)) ? ObjResult::TxnEnded : ObjResult::Ended;
}

ObjResult failList(ObjectSession &s, const std::string &why)
{
    logServerErr("session %u: query failed: %s", s.id, why.c_str());
    return s.send(endTxn(2, kReasonServerFailure)) ? ObjResult::TxnEnded : ObjResult::Ended;
}

// The part that backup and archive records share, offsets 4 to 36, and the restore-order key: the copies in
// the order they were stored (the last two key words, which the plain form has at 37, the enhanced at 49).
void recordHead(Builder &b, const ObjectSession &s, const StoredObject &o)
{
    bool e = s.set.enhancedAnswers;
    b.u32(4, o.fsid);
    b.u8(8, o.objType);
    b.field(9, o.hl.data(), o.hl.size());
    b.field(13, o.ll.data(), o.ll.size());
    b.u32(17, o.copyGroup);
    b.u32(21, o.mgmtClass);
    b.text(25, o.owner, s.set.codePage);
    u64To(b, 29, static_cast<uint64_t>(o.id));
    u64To(b, e ? 49 : 37, static_cast<uint64_t>(o.id));
    b.u8(e ? 57 : 45, kMediaFixed);
}

Verb backAnswer(const ObjectSession &s, const StoredObject &o)
{
    bool e = s.set.enhancedAnswers;
    Builder b(e ? vtBackQryRespEnhanced2 : vtBackQryResp, e ? 94 : 66);
    recordHead(b, s, o);
    b.u8(e ? 58 : 46, o.active ? 1 : 2);
    dateTo(b, e ? 59 : 47, o.inserted);
    dateTo(b, e ? 66 : 54, o.active ? 0 : o.deactivated);
    b.field(e ? 74 : 62, o.attrib.data(), o.attrib.size());
    return b.finish();
}

Verb activeAnswer(const ObjectSession &s, const StoredObject &o)
{
    Builder b(vtBackActiveQryResp, 36, o.hl.size() + o.ll.size() + o.owner.size() + o.attrib.size());
    b.field(4, o.hl.data(), o.hl.size());
    b.field(8, o.ll.data(), o.ll.size());
    b.u32(12, o.copyGroup);
    b.u32(16, o.mgmtClass);
    b.text(20, o.owner, s.set.codePage);
    dateTo(b, 24, o.inserted);
    b.field(32, o.attrib.data(), o.attrib.size());
    return b.finish();
}

Verb archiveAnswer(const ObjectSession &s, const StoredObject &o)
{
    bool e = s.set.enhancedAnswers;
    Builder b(e ? vtArchQryRespEnhanced2 : vtArchQryResp, e ? 97 : 69);
    recordHead(b, s, o);
    dateTo(b, e ? 58 : 46, o.inserted);
    dateTo(b, e ? 65 : 53, o.expires);
    b.field(e ? 72 : 60, o.description.data(), o.description.size());
    b.field(e ? 77 : 65, o.attrib.data(), o.attrib.size());
    return b.finish();
}

// The end of a list of records that went out as the inventory gave them: sent of them, until the session ended
// or the inventory failed with why.
ObjResult endAnswers(ObjectSession &s, const std::string &why, size_t sent, bool ended)
{
    if (ended) return ObjResult::Ended;
    if (!why.empty()) return failList(s, why);
    return endList(s, sent);
}

// Each record goes out as the inventory gives it, so the client takes the first ones while the server reads
// the rest. A read that fails after some records ends the list with the failure all the same.
ObjResult answerObjects(ObjectSession &s, const ObjectQuery &q,
                        Verb (*answer)(const ObjectSession &, const StoredObject &))
{
    std::vector<AccessRule> rules;
    const bool filtered = q.node != s.node || ownerRestricted(s.owner);
    std::string why = filtered ? ruleList(s.db, q.node, rules) : "";
    size_t sent = 0;
    bool ended = false;
    if (why.empty())
        why = objVisit(s.db, q, [&](StoredObject &&o) {
            if (filtered && !sessionReaches(rules, s.node, s.owner, o)) return true;
            if (!s.send(answer(s, o))) {
                ended = true;
                return false;
            }
            ++sent;
            return true;
        });
    return endAnswers(s, why, sent, ended);
}

std::string queryNode(const ObjectSession &s, const Verb &v, const Field &f)
{
    std::string node = textFrom(v, f, s.set.codePage);
    return node.empty() ? s.node : node;
}

ObjResult onBackQry(ObjectSession &s, const Verb &v, const Parsed &p)
{
    ObjectQuery q;
    q.node = queryNode(s, v, p.fields[fQryNode]);
    q.repository = kRepoBackup;
    q.fsid = v.u32(8);
    q.objType = v.u8(12);
    q.byName = true;
    q.hl = bytesOf(v, p.fields[fQryHl]);
    q.ll = bytesOf(v, p.fields[fQryLl]);
    q.byOwner = true;
    q.owner = textFrom(v, p.fields[fQryOwner], s.set.codePage);
    q.state = v.u8(33);
    q.pointInTime = dateKey(v.at(36));
    return answerObjects(s, q, backAnswer);
}

// Rows of the active versions are read on a helper thread while the session's thread builds, logs and sends the
// records: reading is about half the work of the large answer an unchanged incremental asks for. The helper alone
// uses the session's database connection until it is joined; the answers, the verb log and the client's
// connection stay on the session's thread. Batches go round between the two, so that their records keep the
// storage of their texts, and the rows keep their order.
ObjResult onBackActiveQry(ObjectSession &s, const Verb &v)
{
    constexpr size_t kBatchRows = 1024, kBatches = 3;
    struct Batch {
        std::vector<StoredObject> rows = std::vector<StoredObject>(kBatchRows);
        size_t count = 0;
    };
    std::vector<Batch> batches(kBatches);
    std::deque<Batch *> empty, filled;
    for (Batch &b : batches) empty.push_back(&b);
    std::mutex mutex;
    std::condition_variable changed;
    bool readDone = false, stop = false;
    std::string why;

    const uint32_t fsid = v.u32(4);
    const unsigned objType = v.u8(8);
    std::thread reader([&] {
        Batch *b = nullptr;
        auto hand = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            filled.push_back(b);
            b = nullptr;
            changed.notify_all();
        };
        std::string failed = activeVisit(s.db, s.node, fsid, objType, [&](const StoredObject &o) {
            if (!b) {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stop || !empty.empty(); });
                if (stop) return false;
                b = empty.front();
                empty.pop_front();
                b->count = 0;
            }
            b->rows[b->count++] = o;
            if (b->count == kBatchRows) hand();
            return true;
        });
        if (b) hand();
        std::lock_guard<std::mutex> lock(mutex);
        why = failed;
        readDone = true;
        changed.notify_all();
    });

    size_t sent = 0;
    bool ended = false;
    while (!ended) {
        Batch *b;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return readDone || !filled.empty(); });
            if (filled.empty()) break;
            b = filled.front();
            filled.pop_front();
        }
        for (size_t i = 0; i < b->count && !ended; ++i) {
            ended = !s.send(activeAnswer(s, b->rows[i]));
            sent += ended ? 0 : 1;
        }
        std::lock_guard<std::mutex> lock(mutex);
        empty.push_back(b);
        stop = ended;
        changed.notify_all();
    }
    reader.join();
    return endAnswers(s, why, sent, ended);
}

ObjectQuery archiveQuery(const ObjectSession &s, const Verb &v, const Parsed &p, size_t nodeField, size_t ownerField,
                         size_t descField, size_t insAt)
{
    ObjectQuery q;
    q.node = queryNode(s, v, p.fields[nodeField]);
    q.repository = kRepoArchive;
    q.byOwner = true;
    q.owner = textFrom(v, p.fields[ownerField], s.set.codePage);
    q.insLo = dateKey(v.at(insAt));
    q.insHi = dateKey(v.at(insAt + 7));
    // An empty description pattern is how a client without one asks: it stands for any description.
    q.description = bytesOf(v, p.fields[descField]);
    q.byDescription = !q.description.empty();
    return q;
}

ObjResult onArchQry(ObjectSession &s, const Verb &v, const Parsed &p)
{
    ObjectQuery q = archiveQuery(s, v, p, fQryNode, fQryOwner, fArchQryDesc, 34);
    q.fsid = v.u32(8);
    q.objType = v.u8(12);
    q.byName = true;
    q.hl = bytesOf(v, p.fields[fQryHl]);
    q.ll = bytesOf(v, p.fields[fQryLl]);
    q.expLo = dateKey(v.at(48));
    q.expHi = dateKey(v.at(55));
    return answerObjects(s, q, archiveAnswer);
}

// One record per distinct description: its newest copy gives the file space and the date.
ObjResult onArchDescQry(ObjectSession &s, const Verb &v, const Parsed &p)
{
    ObjectQuery q = archiveQuery(s, v, p, fDescQryNode, fDescQryOwner, fDescQryDesc, 16);
    // Only the newest copy of each description is kept while the inventory is read, not every copy.
    struct Newest {
        uint32_t fsid = 0;
        int64_t inserted = 0;
        bool seen = false;
    };
    std::map<std::string, Newest> newest;
    std::vector<AccessRule> rules;
    const bool filtered = q.node != s.node || ownerRestricted(s.owner);
    std::string why = filtered ? ruleList(s.db, q.node, rules) : "";
    if (why.empty())
        why = objVisit(s.db, q, [&](StoredObject &&o) {
            if (filtered && !sessionReaches(rules, s.node, s.owner, o)) return true;
            Newest &n = newest[o.description];
            if (!n.seen || o.inserted >= n.inserted) n = {o.fsid, o.inserted, true};
            return true;
        });
    if (!why.empty()) return failList(s, why);
    std::vector<FileSpace> spaces;
    fsList(s.db, q.node, spaces);
    size_t sent = 0;
    for (const auto &[description, o] : newest) {
        if (s.set.descConfirm && sent > 0 && sent % s.set.descConfirm == 0) {
            // The client is asked whether it wants more; a No ends the list as complete.
            if (!s.send(Builder(vtConfirm, 4).finish())) return ObjResult::Ended;
            Verb answer;
            Parsed ap;
            if (!s.receive(answer, ap)) return ObjResult::Ended;
            if (answer.type != vtConfirmResp)
                return unexpected(s, answer, "ConfirmResp expected for the server's Confirm");
            if (answer.u8(4) != 1) return endList(s, sent, false);
        }
        std::string fsName;
        for (const FileSpace &f : spaces)
            if (f.id == o.fsid) fsName = f.name;
        Builder b(vtArchDescQryResp, 44);
        b.field(4, description.data(), description.size());
        b.text(8, fsName, s.set.codePage);
        b.u32(12, o.fsid);
        b.text(16, q.node, s.set.codePage);
        dateTo(b, 20, o.inserted);
        b.u8(27, 1);
        if (!s.send(b.finish())) return ObjResult::Ended;
        ++sent;
    }
    return endList(s, sent);
}

ObjResult onFSQry(ObjectSession &s, const Verb &v, const Parsed &p)
{
    std::string node = queryNode(s, v, p.fields[fFsQryNode]);
    std::string pattern = textFrom(v, p.fields[fFsQryPattern], s.set.codePage);
    std::vector<FileSpace> spaces;
    std::vector<AccessRule> rules;
    std::string why = fsList(s.db, node, spaces);
    if (why.empty() && node != s.node) why = ruleList(s.db, node, rules);
    if (!why.empty()) return failList(s, why);
    size_t sent = 0;
    for (const FileSpace &f : spaces) {
        if (!patternMatch(f.name, pattern)) continue;
        // Another node's file space is listed when one of its rules lets this node in.
        if (node != s.node && std::none_of(rules.begin(), rules.end(), [&](const AccessRule &r) {
                return ruleGrants(r, s.node, s.owner, static_cast<uint32_t>(f.id));
            }))
            continue;
        Builder b(vtFSQryResp, 53);
        b.text(4, f.name, s.set.codePage);
        b.u32(8, static_cast<uint32_t>(f.id));
        b.text(12, f.type, s.set.codePage);
        b.field(16, f.info.data(), f.info.size());
        b.u8(20, f.delimiter);
        b.u16(21, f.fsWord);
        dateTo(b, 23, f.backupStart);
        dateTo(b, 30, f.backupEnd);
        u64To(b, 37, f.occupancy);
        u64To(b, 45, f.capacity);
        if (!s.send(b.finish())) return ObjResult::Ended;
        ++sent;
    }
    return endList(s, sent);
}

// The node's own rules. An empty list is a complete list, not a failed search: it ends with a commit.
ObjResult onAuthQry(ObjectSession &s)
{
    std::vector<AccessRule> rules;
    std::string why = ruleList(s.db, s.node, rules);
    if (!why.empty()) return failList(s, why);
    for (const AccessRule &r : rules) {
        Builder b(vtAuthQryResp, 29);
        b.u32(4, static_cast<uint32_t>(r.id));
        b.u8(8, r.kind);
        b.text(9, r.toNode, s.set.codePage);
        b.text(13, r.toOwner, s.set.codePage);
        b.u32(17, r.fsid);
        b.field(21, r.hl.data(), r.hl.size());
        b.field(25, r.ll.data(), r.ll.size());
        if (!s.send(b.finish())) return ObjResult::Ended;
    }
    return endList(s, rules.size(), false);
}

// A change joins the open transaction; object data belongs to the insert or update just before it, so any
// other change ends that object, and the changes before it may be applied ahead of the commit.
template <void (*Change)(ObjectSession &, const Verb &, const Parsed &)>
ObjResult change(ObjectSession &s, const Verb &v, const Parsed &p)
{
    s.txn.receiving.reset();
    Change(s, v, p);
    s.txn.applyAhead(s.db);
    return ObjResult::Continue;
}

} // namespace

ObjResult serveData(ObjectSession &s, const Verb &v, const Parsed &) { return onData(s, v); }

ObjResult serveInsert(ObjectSession &s, const Verb &v, const Parsed &p)
{
    // The copy group must be of the insert's kind: a backup copy into an archive group, or the other way round,
    // is a client that bound the object wrongly. An id no copy group has is left to the policy's owner. A
    // transaction looks each group up once.
    const bool archive = v.type == vtArchIns;
    const uint32_t group = v.u32(17);
    auto known = std::find_if(s.txn.groupKinds.begin(), s.txn.groupKinds.end(),
                              [&](const auto &k) { return k.first == group; });
    if (known == s.txn.groupKinds.end()) known = s.txn.groupKinds.insert(known, {group, copyGroupKind(s.db, group)});
    const std::string &kind = known->second;
    if (kind == (archive ? "backup" : "archive"))
        return malformed(s, v,
                         formatText("copy group %u is %s copy group", group, archive ? "a backup" : "an archive"));
    return change<onInsert>(s, v, p);
}
ObjResult serveBackUpd(ObjectSession &s, const Verb &v, const Parsed &p) { return change<onBackUpd>(s, v, p); }
ObjResult serveArchUpd(ObjectSession &s, const Verb &v, const Parsed &p)
{
    // A server below level 3.1.2.1 has no ArchUpd, so a client must not send it one.
    if (!s.set.levelAtLeast(3, 1, 2, 1))
        return malformed(s, v,
                         formatText("no such verb at server level %u.%u.%u.%u (it comes with 3.1.2.1)", s.set.level[0],
                                    s.set.level[1], s.set.level[2], s.set.level[3]));
    return change<onArchUpd>(s, v, p);
}
ObjResult serveArchDel(ObjectSession &s, const Verb &v, const Parsed &p) { return change<onArchDel>(s, v, p); }
ObjResult serveBackChange(ObjectSession &s, const Verb &v, const Parsed &p) { return change<onBackChange>(s, v, p); }
ObjResult serveFileSpaceChange(ObjectSession &s, const Verb &v, const Parsed &p)
{
    return change<onFileSpaceChange>(s, v, p);
}
ObjResult serveRuleChange(ObjectSession &s, const Verb &v, const Parsed &p) { return change<onRuleChange>(s, v, p); }

ObjResult serveBackQry(ObjectSession &s, const Verb &v, const Parsed &p) { return onBackQry(s, v, p); }
ObjResult serveBackActiveQry(ObjectSession &s, const Verb &v, const Parsed &) { return onBackActiveQry(s, v); }
ObjResult serveArchQry(ObjectSession &s, const Verb &v, const Parsed &p) { return onArchQry(s, v, p); }
ObjResult serveArchDescQry(ObjectSession &s, const Verb &v, const Parsed &p) { return onArchDescQry(s, v, p); }
ObjResult serveFSQry(ObjectSession &s, const Verb &v, const Parsed &p) { return onFSQry(s, v, p); }
ObjResult serveAuthQry(ObjectSession &s, const Verb &, const Parsed &) { return onAuthQry(s); }

} // namespace tsrv
