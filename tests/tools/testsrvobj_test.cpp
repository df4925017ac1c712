// The test server's object verbs through a raw socket: file spaces, backup versions, archive copies, access
// rules and object data, built here byte by byte from the wire layouts, queried back with every filter and
// wildcard kind, and checked in the answers, the state directory and the verb log.
#include "tests/support/extcmd.h"
#include "tests/support/srvclient.h"
#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <tuple>

namespace {

using namespace srvtest;

// Both values are non-zero because the server closes a session over a BackIns whose management
// class is 0. The query tests read 7 and 3 back from each record, so a change here must keep the
// two different, or swapped fields would pass unnoticed. The rebind test picks 8 and 4 to differ
// from both.
constexpr uint32_t kCg = 7, kMc = 3; // copy group and management class of every insert here
// Seven zero bytes stand for "no bound". As a lower bound they admit every date, as the point in
// time of a backup query they ask for the state now, and in a file-space record they mean that no
// backup has started.
const Bytes kMinusInf(7, 0);
// Only year 0xFFFF with the other five bytes zero counts as the open upper bound. The same year
// with a month and a time is refused as "not a date", which the malformed-verb test checks.
const Bytes kPlusInf = {0xFF, 0xFF, 0, 0, 0, 0, 0};

// A verb with its fixed part; fields and numbers are set at their offsets, variable fields appended in order.
struct V {
    VerbBuilder vb;
    V(unsigned type, size_t fixedLen) : vb(type, fixedLen) {}
    V &u8(size_t at, unsigned x)
    {
        vb.u8(at, x);
        return *this;
    }
    V &u16(size_t at, unsigned x)
    {
        put16(vb.b, at, x);
        return *this;
    }
    V &u32(size_t at, uint32_t x)
    {
        put32(vb.b, at, x);
        return *this;
    }
    V &u64(size_t at, uint64_t x)
    {
        // The high word goes first, so the eight bytes read as one big-endian number. For 71680
        // (0x11800) the first word is 0 and the second 0x00011800. Code that patches a small
        // estimate afterwards therefore writes at offset + 4.
        put32(vb.b, at, static_cast<uint32_t>(x >> 32));
        put32(vb.b, at + 4, static_cast<uint32_t>(x));
        return *this;
    }
    V &date(size_t at, const Bytes &d)
    {
        // The bytes are copied over the fixed part without a length check, so `at` plus the size
        // of `d` must stay inside it. The dates passed in this file are 7 bytes long.
        std::copy(d.begin(), d.end(), vb.b.begin() + static_cast<long>(at));
        return *this;
    }
    V &field(size_t pair, const std::string &bytes)
    {
        // Calls must be made in the order of the pairs. The server expects each field to begin
        // where the one before it ended and refuses a gap, so a swapped pair of calls would give a
        // malformed verb. Numbers may be set between fields, as they go to fixed offsets.
        vb.field(pair, bytes);
        return *this;
    }
    Bytes done() { return vb.done(); }
};

// "*" and "?" as the wildcard bytes of query patterns.
std::string enc(std::string s)
{
    // Both replacements happen in one pass, and other bytes stay as they are. Only query patterns,
    // rule patterns and the new description of ArchUpd go through here. Inserts do not, so a
    // description such as "monthly *" is stored with a real star.
    for (char &c : s) c = c == '*' ? '\x18' : c == '?' ? '\x19' : c;
    return s;
}

// An object name as the client holds it: the path and the file name that begins with the delimiter. On the
// wire the delimiter moves to the end of the path.
struct Name {
    // The two parts join without a separator: {"/home/u", "/a.txt"} is /home/u/a.txt and travels
    // as "/home/u/" and "a.txt". A directory is named the same way, so /home/u itself is {"/home",
    // "/u"}.
    std::string hl, ll;
};
// Takes the delimiter from the file name rather than assuming "/". With an empty file name the
// path would go out without its closing delimiter, which the server refuses in an insert.
std::string wireHl(const Name &n) { return n.hl + n.ll.substr(0, 1); }
// The file name must not be empty: substr(1) throws std::out_of_range on an empty string.
// patternFields tests for that before it comes here.
std::string wireLl(const Name &n) { return n.ll.substr(1); }

// Query patterns: when the name does not begin with the delimiter, the delimiter is put after the path.
void patternFields(V &v, size_t hlPair, size_t llPair, const Name &n)
{
    if (!n.ll.empty() && n.ll[0] == '/') {
        v.field(hlPair, enc(wireHl(n))).field(llPair, enc(wireLl(n)));
    } else {
        v.field(hlPair, enc(n.hl + "/")).field(llPair, enc(n.ll));
    }
}

// The defaults make a file space that needs only a name. The three text fields come first and in
// pair order, then the numbers at their fixed places, the last of which, capacity at 27, ends
// exactly at the fixed length of 35.
Bytes fsAdd(const std::string &name, const std::string &type = "UFS", const std::string &info = "",
            uint64_t occupancy = 0, uint64_t capacity = 0)
{
    return V(176, 35)
        .field(4, name)
        .field(8, type)
        .field(12, info)
        .u8(16, '/')
        .u16(17, 0)
        .u64(19, occupancy)
        .u64(27, capacity)
        .done();
}

// The server takes 1, 10 or 11 as repository and closes the session on another value. The tests
// use 1 for a plain deletion and 10 for the node that may not delete archive copies.
Bytes fsDel(uint32_t fsid, unsigned repository) { return V(178, 9).u32(4, fsid).u8(8, repository).done(); }

// FSQry with a node name, or without one (the node pair is then left as it is: here 0xEE bytes).
Bytes fsQry(const std::string &pattern, const char *node = "ALPHA")
{
    V v(179, 12);
    // Without a node the pair holds offset and length 0xEEEE, that is 61166 each, far past the end
    // of this short verb. A server that used the pair instead of the session's own node could not
    // answer such a query correctly.
    if (node) v.field(4, node);
    else v.u16(4, 0xEEEE).u16(6, 0xEEEE);
    return v.field(8, enc(pattern)).done();
}

// One set of values serves both backIns and archIns. The constructor's defaults let a test write
// {home, a} for an ordinary file of owner "u", and name more only where the test depends on it.
// The description is ignored by backIns.
struct Ins {
    uint32_t fsid;
    Name name;
    unsigned type;
    std::string owner, attr;
    // Counted in bytes. For attributes that describe a regular file the server insists on a whole
    // number of KiB, so 1000 is refused there, while plain test attributes are also sent with 0.
    uint64_t estimate;
    std::string description; // archive only
    Ins(uint32_t f, Name n, unsigned t = 1, std::string o = "u", std::string a = "attr", uint64_t e = 0,
        std::string d = "")
        : fsid(f), name(std::move(n)), type(t), owner(std::move(o)), attr(std::move(a)), estimate(e),
          description(std::move(d))
    {
    }
};

// The order of the field calls follows the pairs at 9, 13, 25 and 29. The mount-wait byte at 42
// must be 1 or 2; it is 1 here and 2 in archIns, so that both values are exercised. Several
// malformed cases start from this verb and patch single bytes at these offsets, so a change of
// layout must reach them too.
Bytes backIns(const Ins &o)
{
    return V(141, 43)
        .u32(4, o.fsid)
        .u8(8, o.type)
        .field(9, wireHl(o.name))
        .field(13, wireLl(o.name))
        .u32(17, kCg)
        .u32(21, kMc)
        .field(25, o.owner)
        .field(29, attrBlock(o.attr))
        .u64(33, o.estimate)
        .u8(42, 1)
        .done();
}

// The description takes the pair at 29, which moves everything behind it by four bytes against
// backIns: attributes to 33, estimate to 37, mount-wait to 46. The description is sent as plain
// characters, without the wildcard encoding.
Bytes archIns(const Ins &o)
{
    return V(137, 47)
        .u32(4, o.fsid)
        .u8(8, o.type)
        .field(9, wireHl(o.name))
        .field(13, wireLl(o.name))
        .u32(17, kCg)
        .u32(21, kMc)
        .field(25, o.owner)
        .field(29, o.description)
        .field(33, attrBlock(o.attr))
        .u64(37, o.estimate)
        .u8(46, 2)
        .done();
}

// Builds a verb whose layout ends with the copy group: file space, type, the two name fields and
// the group at 17, which makes a fixed part of 21 bytes. Verbs with more behind the group, such as
// the rebind and the update, are built on their own.
Bytes backNamed(unsigned verb, size_t fixedLen, uint32_t fsid, const Name &n, unsigned type = 1)
{
    (void)fixedLen;
    return V(verb, fixedLen).u32(4, fsid).u8(8, type).field(9, wireHl(n)).field(13, wireLl(n)).u32(17, kCg).done();
}
Bytes backDel(uint32_t fsid, const Name &n) { return backNamed(140, 21, fsid, n); }
// The numbers given here are the new copy group and management class. The versions are found by
// file space, type and name alone, and the tests expect the inactive ones to change with the
// active one.
Bytes backRebind(uint32_t fsid, const Name &n, uint32_t cg, uint32_t mc)
{
    return V(144, 25).u32(4, fsid).u8(8, 1).field(9, wireHl(n)).field(13, wireLl(n)).u32(17, cg).u32(21, mc).done();
}
// Carries two complete names and no copy group. Both names are shifted for the wire, since the
// server checks the delimiter of the new path as well. A target that already has versions is
// refused with reason 19, and on success all versions move.
Bytes backRename(uint32_t fsid, const Name &from, const Name &to)
{
    return V(150, 25)
        .u32(4, fsid)
        .u8(8, 1)
        .field(9, wireHl(from))
        .field(13, wireLl(from))
        .field(17, wireHl(to))
        .field(21, wireLl(to))
        .done();
}
// BackUpd with the owner (action 1) and attribute data (action 2) given as present.
Bytes backUpd(uint32_t fsid, const Name &n, const char *owner, const char *attr)
{
    V v(145, 31);
    v.u32(4, fsid).u8(8, 1).field(9, wireHl(n)).field(13, wireLl(n)).u32(17, kCg);
    // The bits tell the server which of the two fields to read: an owner alone gives 1, attribute
    // data alone 2, both 3. The server refuses bits outside 3, so the malformed case that writes 5
    // here is closed.
    v.u16(21, (owner ? 1 : 0) | (attr ? 2 : 0));
    if (owner) v.field(23, owner);
    if (attr) v.field(27, attrBlock(attr));
    return v.done();
}

// The defaults ask for everything: type 255 and state 255 take any, "*" takes any owner, and the
// date means now. State 1 selects active versions and 2 inactive ones. The node is the one whose
// objects are wanted, which may differ from the node of the session that asks.
struct BackQ {
    uint32_t fsid;
    Name pattern;
    unsigned type;
    std::string owner;
    unsigned state;
    Bytes pit;
    std::string node;
    BackQ(uint32_t f, Name p, unsigned t = 255, std::string o = "*", unsigned s = 255, Bytes when = kMinusInf,
          std::string n = "ALPHA")
        : fsid(f), pattern(std::move(p)), type(t), owner(std::move(o)), state(s), pit(std::move(when)),
          node(std::move(n))
    {
    }
};

// The appended fields are node, path, file name and owner, in that order, so patternFields has to
// run between the node and the owner. The date at 36 fills the last seven bytes of the 43.
Bytes backQry(const BackQ &q)
{
    V v(71, 43);
    v.field(4, q.node).u32(8, q.fsid).u8(12, q.type);
    patternFields(v, 13, 17, q.pattern);
    v.field(29, enc(q.owner)).u8(33, q.state).u8(35, 2).date(36, q.pit);
    return v.done();
}

// A copy has to lie between insLo and insHi to be answered. The open bounds are the default; a
// lower bound in the coming year or an upper bound of minus infinity leaves nothing, and the tests
// use both.
struct ArchQ {
    uint32_t fsid;
    Name pattern;
    std::string description;
    Bytes insLo, insHi;
    std::string owner;
    std::string node;
    ArchQ(uint32_t f, Name p, std::string d = "*", Bytes lo = kMinusInf, Bytes hi = kPlusInf, std::string o = "*",
          std::string n = "ALPHA")
        : fsid(f), pattern(std::move(p)), description(std::move(d)), insLo(std::move(lo)), insHi(std::move(hi)),
          owner(std::move(o)), node(std::move(n))
    {
    }
};

// Four dates follow one another from 34 in steps of seven. The first two come from the query, the
// second two stay open, so that range excludes nothing. The description pattern is the last pair
// and therefore the last field appended.
Bytes archQry(const ArchQ &q)
{
    V v(70, 67);
    v.field(4, q.node).u32(8, q.fsid).u8(12, 255);
    patternFields(v, 13, 17, q.pattern);
    v.field(29, enc(q.owner)).u8(33, 1).date(34, q.insLo).date(41, q.insHi).date(48, kMinusInf).date(55, kPlusInf);
    v.field(62, enc(q.description));
    return v.done();
}

// Only the description pattern varies; the node is fixed to ALPHA, and the second pattern and both
// dates are left open. The answer has one record for each distinct description, not for each copy.
Bytes archDescQry(const std::string &description)
{
    return V(69, 46)
        .field(4, "ALPHA")
        .field(8, enc(description))
        .field(12, enc("*"))
        .date(16, kMinusInf)
        .date(23, kPlusInf)
        .done();
}

// The value 4 at offset 12 is the action that selects the description, so the other properties of
// the copy stay unchanged. The text is wildcard-encoded as in a query, yet the server stores
// "yearly *" with a real star.
Bytes archUpdDescription(uint64_t id, const std::string &description)
{
    return V(138, 26).u64(4, id).u16(12, 4).field(22, enc(description)).done();
}
Bytes archDel(uint64_t id) { return V(136, 12).u64(4, id).done(); }

// Node, owner and both name parts are patterns and are sent encoded. The file name has to begin
// with the delimiter here, because the name is shifted directly and not through patternFields.
// Kinds other than 10 and 11 are refused; the tests grant with 11, which opens backups but no
// archive copies.
Bytes authDef(unsigned kind, const std::string &node, const std::string &owner, uint32_t fsid, const Name &n)
{
    return V(193, 25)
        .u8(4, kind)
        .field(5, enc(node))
        .field(9, enc(owner))
        .u32(13, fsid)
        .field(17, enc(wireHl(n)))
        .field(21, enc(wireLl(n)))
        .done();
}

// The builder makes the bare 4-byte header, the bytes are added behind it, and only then can the
// length at offset 0 be set to the full size. Six bytes of data give a verb of 10. The length has
// 16 bits, so the caller must cut larger data into pieces or use an extended verb.
Bytes dataVerb(const std::string &bytes)
{
    Bytes v = VerbBuilder(7, 4).done();
    v.insert(v.end(), bytes.begin(), bytes.end());
    put16(v, 0, static_cast<unsigned>(v.size()));
    return v;
}

// The bytes of variable field {offset, length} at pairAt of a verb whose variable area starts at fixedLen.
std::string fieldOf(const Bytes &v, size_t fixedLen, size_t pairAt)
{
    // Offsets count from the end of the fixed part. With a fixed part of 43, a path "/home/u/" at
    // {0, 8} and a name "a.txt" at {8, 5}, the name lies in bytes 51 to 55. The verb must be long
    // enough to hold the pair itself, which the callers check first.
    size_t off = get16(v, pairAt), len = get16(v, pairAt + 2);
    // A field that runs out of the verb gives a marker text instead of a read beyond the buffer,
    // so the comparison in the test fails and shows what happened.
    if (fixedLen + off + len > v.size()) return "<past the verb>";
    return std::string(v.begin() + static_cast<long>(fixedLen + off),
                       v.begin() + static_cast<long>(fixedLen + off + len));
}

// True when the fields of an answer follow one another in pair order from offset 0 and end the verb.
bool wellFormed(const Bytes &v, size_t fixedLen, std::initializer_list<size_t> pairs)
{
    size_t next = 0;
    for (size_t at : pairs) {
        // An empty field may carry any offset, as nothing is read there; only fields with a length
        // must start where the previous one ended.
        if (get16(v, at + 2) > 0 && get16(v, at) != next) return false;
        next += get16(v, at + 2);
    }
    // Also catches bytes left over behind the last field. For /home/u/a.txt in a BackActiveQryResp
    // the lengths are 8, 5, 1 and 24, so 36 + 38 must be the size of 74 that the log reports.
    return fixedLen + next == v.size();
}

// One record of a query answer, names with the delimiter moved back to the file name.
struct Rec {
    // The defaults describe a verb that could not be read: formed stays false, so a test that
    // checks it fails on an unknown or short record. The id stays 0 for records of the active
    // inventory, which carry none.
    unsigned verb = 0;
    uint32_t fsid = 0;
    unsigned objType = 0;
    std::string hl, ll, owner, description, attr;
    uint32_t cg = 0, mc = 0;
    uint64_t id = 0;
    unsigned state = 0;
    bool formed = false;
};

Rec parseRecord(const Bytes &v)
{
    // One row gives the offsets for one kind of answer. A 0 for state or desc means that the
    // record has no such field, which is unambiguous because offset 0 belongs to the verb's
    // length. The last flag tells whether file space, object type and id are present.
    struct L {
        unsigned verb;
        size_t fixed, hl, ll, owner, state, desc, attr;
        bool fsid;
    };
    static const L layouts[] = {
        {14, 66, 9, 13, 25, 46, 0, 62, true},  {89, 94, 9, 13, 25, 58, 0, 74, true},
        {97, 36, 4, 8, 20, 0, 0, 32, false},   {13, 69, 9, 13, 25, 0, 60, 65, true},
        {195, 97, 9, 13, 25, 0, 72, 77, true},
    };
    Rec r;
    r.verb = verbType(v);
    for (const L &l : layouts) {
        // An unknown verb matches no row and leaves the record empty. A verb shorter than its
        // fixed part is skipped as well, so the reads below stay inside the buffer.
        if (l.verb != r.verb || v.size() < l.fixed) continue;
        std::string hl = fieldOf(v, l.fixed, l.hl), ll = fieldOf(v, l.fixed, l.ll);
        // Undoes the shift made for the wire: "/home/u/" and "a.txt" become "/home/u" and
        // "/a.txt", the form the tests write. With an empty path there is no delimiter to move,
        // and both parts stay as they came.
        r.hl = hl.substr(0, hl.empty() ? 0 : hl.size() - 1);
        r.ll = (hl.empty() ? "" : hl.substr(hl.size() - 1)) + ll;
        r.owner = fieldOf(v, l.fixed, l.owner);
        r.attr = attrMarker(fieldOf(v, l.fixed, l.attr));
        // Without file space and type at the front, the record of the active inventory has its
        // class numbers five bytes earlier, at 12 and 16 instead of 17 and 21.
        r.cg = get32(v, l.fsid ? 17 : 12);
        r.mc = get32(v, l.fsid ? 21 : 16);
        if (l.fsid) {
            r.fsid = get32(v, 4);
            r.objType = v[8];
            r.id = (uint64_t(get32(v, 29)) << 32) | get32(v, 33);
        }
        // Records without a state byte count as active. The inventory lists active versions only,
        // and archive copies have no inactive state in these tests.
        r.state = l.state ? v[l.state] : 1;
        if (l.desc) r.description = fieldOf(v, l.fixed, l.desc);
        // The pairs must be listed in the order they have in the record, since wellFormed adds up
        // the lengths on the way. The description stands between owner and attribute data.
        if (l.desc) r.formed = wellFormed(v, l.fixed, {l.hl, l.ll, l.owner, l.desc, l.attr});
        else r.formed = wellFormed(v, l.fixed, {l.hl, l.ll, l.owner, l.attr});
    }
    return r;
}

// The answer to one query: its record verbs and the server's closing EndTxn.
struct Answer {
    // Vote and reason stay 0 when the connection gives no EndTxn. No expected result of a test is
    // {0, 0}, so a broken answer cannot be taken for a commit.
    std::vector<Bytes> records;
    unsigned vote = 0, reason = 0;
};

// Opens a transaction that holds the query alone, as the server closes the session when a query
// follows another verb. The server ends this transaction itself, so no EndTxn is sent back. Every
// other verb is kept as a record and none is answered, so a list in which the server waits for a
// reply to its Confirm has to be read by hand.
Answer query(Conn &c, const Bytes &verb)
{
    Answer a;
    c.send(beginTxn());
    c.send(verb);
    for (;;) {
        Bytes v = c.verb();
        if (v.empty()) return a;
        if (verbType(v) == 19) {
            a.vote = v[4];
            a.reason = v[5];
            return a;
        }
        a.records.push_back(v);
    }
}

std::vector<Rec> records(const Answer &a)
{
    // Keeps the order of arrival and gives one entry for each verb, including those that cannot be
    // parsed. The number of entries is therefore the number of verbs received.
    std::vector<Rec> out;
    for (const Bytes &v : a.records) out.push_back(parseRecord(v));
    return out;
}

// Names of the records as path + name, sorted.
std::multiset<std::string> names(const std::vector<Rec> &rs)
{
    // A multiset keeps duplicates: two versions of a.txt count twice, so a missing version is
    // noticed. Sorting makes the comparison independent of the order in which the server answers;
    // tests that care about order build a vector instead.
    std::multiset<std::string> out;
    for (const Rec &r : rs) out.insert(r.hl + r.ll);
    return out;
}

struct FsRec {
    std::string name, type, info;
    uint32_t fsid = 0;
    unsigned delimiter = 0;
    Bytes start, end;
    uint64_t occupancy = 0, capacity = 0;
};

std::vector<FsRec> fileSpaces(const Answer &a)
{
    std::vector<FsRec> out;
    for (const Bytes &v : a.records) {
        FsRec f;
        // One bad record makes the whole result empty, so that a test fails on the size instead of
        // comparing half of a list. The size check comes before wellFormed, which reads the pairs
        // without checking.
        if (verbType(v) != 180 || v.size() < 53 || !wellFormed(v, 53, {4, 12, 16})) return {};
        f.name = fieldOf(v, 53, 4);
        f.fsid = get32(v, 8);
        f.type = fieldOf(v, 53, 12);
        f.info = fieldOf(v, 53, 16);
        f.delimiter = v[20];
        f.start.assign(v.begin() + 23, v.begin() + 30);
        f.end.assign(v.begin() + 30, v.begin() + 37);
        f.occupancy = (uint64_t(get32(v, 37)) << 32) | get32(v, 41);
        f.capacity = (uint64_t(get32(v, 45)) << 32) | get32(v, 49);
        out.push_back(f);
    }
    return out;
}

uint32_t fsIdOf(Conn &c, const std::string &name)
{
    std::vector<FsRec> fs = fileSpaces(query(c, fsQry(name)));
    // Gives 0 when there is no such file space, or more than one because the name was taken as a
    // pattern. The server accepts no file-space id 0, so the value cannot be mistaken for a real
    // one.
    return fs.size() == 1 ? fs[0].fsid : 0;
}

// The local time now as a 7-byte date, the form the server compares with.
Bytes nowDate()
{
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    Bytes d(7);
    // tm counts years from 1900 and months from 0, while the wire date has the full year in two
    // big-endian bytes and months from 1.
    put16(d, 0, static_cast<unsigned>(tm.tm_year + 1900));
    d[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    d[3] = static_cast<unsigned char>(tm.tm_mday);
    d[4] = static_cast<unsigned char>(tm.tm_hour);
    d[5] = static_cast<unsigned char>(tm.tm_min);
    d[6] = static_cast<unsigned char>(tm.tm_sec);
    return d;
}

// Waits until the clock has passed the given second.
void waitPast(time_t second)
{
    while (time(nullptr) <= second) usleep(20000);
}

// Lists the names sorted, because readdir promises no order. Entries that begin with a dot are
// left out, and a directory that cannot be opened gives an empty list.
std::vector<std::string> dataFiles(const std::string &state)
{
    std::vector<std::string> out;
    if (DIR *d = opendir((state + "/data").c_str())) {
        while (struct dirent *e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string fileText(const std::string &path)
{
    Bytes b;
    // The marker keeps a file that cannot be read apart from an empty one, whose text would be "".
    if (!vrktest::readFile(path, b)) return "<unreadable>";
    return std::string(b.begin(), b.end());
}

using Vote = std::pair<unsigned, unsigned>;

// Ends the transaction already open with a commit vote; the server's {vote, reason}, or {0, 0}.
Vote endOpen(Conn &c)
{
    c.send(endTxn(1, 0));
    Bytes e = c.verb();
    // Anything but an EndTxn of exactly six bytes gives {0, 0}, which equals none of the expected
    // results below.
    return verbType(e) == 19 && e.size() == 6 ? Vote{e[4], e[5]} : Vote{0, 0};
}
// The first number is the vote, 1 for commit and 2 for abort, the second the reason. The two
// further results that occur, {2, 3} after the client's own abort and {2, 6} after a server
// failure, are written out where they are expected.
const Vote kCommit{1, 0}, kNoMatch{2, 2}, kExists{2, 19}, kRefused{2, 1};

class ObjectVerbs : public RawServerTest {
protected:
    // Points at the connection that conn owns and must not outlive it. It stays null in tests that
    // start the server themselves and use local connections.
    Conn *c = nullptr;
    // Set by startWithFileSpaces from the server's answers. They are 0 before that, and tests that
    // set up their own server use local ids of the same names.
    uint32_t home = 0, usr = 0;

    // Starts the server, signs ALPHA on and registers the file spaces /home and /usr.
    void startWithFileSpaces(const std::string &init = "")
    {
        // The extra lines follow the common ones, so `init` must hold whole lines with their
        // newline. The ids are queried afterwards rather than assumed, and checked to be non-zero
        // and distinct, since the tests tell the two file spaces apart by them.
        ASSERT_TRUE(start(std::string(kInit) + init));
        conn = std::make_unique<Conn>(srv.port());
        c = conn.get();
        signOnNode(*c);
        ASSERT_EQ(transaction(*c, {fsAdd("/home")}), kCommit);
        ASSERT_EQ(transaction(*c, {fsAdd("/usr")}), kCommit);
        home = fsIdOf(*c, "/home");
        usr = fsIdOf(*c, "/usr");
        ASSERT_NE(home, 0u);
        ASSERT_NE(usr, 0u);
        ASSERT_NE(home, usr);
    }
};

TEST_F(ObjectVerbs, FileSpacesAreAddedUpdatedQueriedAndDeleted)
{
    ASSERT_TRUE(start(kInit));
    conn = std::make_unique<Conn>(srv.port());
    c = conn.get();
    signOnNode(*c);
    // Nothing registered yet: the list is empty and ends with "nothing matched".
    Answer none = query(*c, fsQry("*"));
    EXPECT_TRUE(none.records.empty());
    EXPECT_EQ(Vote(none.vote, none.reason), kNoMatch);

    // The information field contains zero bytes, so its length of 8 is given explicitly; a plain
    // literal would end at the first zero. The log line checked at the end shows the same 8.
    EXPECT_EQ(transaction(*c, {fsAdd("/home", "UFS", std::string("\0\0\0\0\0\0\0\x05", 8), 1000, 5000)}), kCommit);
    EXPECT_EQ(transaction(*c, {fsAdd("/home/data", "NFS")}), kCommit);
    EXPECT_EQ(transaction(*c, {fsAdd("/home", "XFS")}), kExists) << "an existing file space";
    std::vector<FsRec> all = fileSpaces(query(*c, fsQry("*")));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "/home");
    EXPECT_EQ(all[0].type, "UFS");
    EXPECT_EQ(all[0].info, std::string("\0\0\0\0\0\0\0\x05", 8));
    EXPECT_EQ(all[0].delimiter, unsigned('/'));
    EXPECT_EQ(all[0].occupancy, 1000u);
    EXPECT_EQ(all[0].capacity, 5000u);
    EXPECT_EQ(all[0].start, kMinusInf) << "no backup has started";
    EXPECT_NE(all[0].fsid, all[1].fsid);
    // These ids are local to the test. The fixture's own `home` has not been set here, as this
    // test registers its file spaces itself.
    uint32_t home = all[0].fsid, data = all[1].fsid;

    // Patterns: 0x18 runs across the delimiter, 0x19 takes one character; a query without a node name is
    // for the session's node.
    struct Case {
        const char *pattern;
        bool withNode;
        std::vector<std::string> want;
    };
    // The wildcards must agree with these counts: "/hom?" needs exactly one character and finds
    // /home, while "/home?" finds nothing because /home has no character left and /home/data has
    // five. "*data" is asked without a node and still has to find ALPHA's file space.
    const Case cases[] = {
        {"/home", true, {"/home"}},
        {"/h*", true, {"/home", "/home/data"}},
        {"/home/*", true, {"/home/data"}},
        {"/hom?", true, {"/home"}},
        {"/home?", true, {}},
        {"*data", false, {"/home/data"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.pattern);
        Answer a = query(*c, fsQry(k.pattern, k.withNode ? "ALPHA" : nullptr));
        std::vector<std::string> got;
        for (const FsRec &f : fileSpaces(a)) got.push_back(f.name);
        EXPECT_EQ(got, k.want);
        EXPECT_EQ(Vote(a.vote, a.reason), k.want.empty() ? kNoMatch : kCommit);
    }

    // Updates by the action bits: name, the backup dates stamped by the server, occupancy and capacity.
    Bytes rename = V(177, 39).u32(4, data).u16(8, 0x01).field(10, "/home/d2").done();
    Bytes stamp = V(177, 39).u32(4, home).u16(8, 0x08 | 0x10).done();
    // 0xE0 combines three actions, for delimiter, occupancy and capacity; the log shows it as 224.
    // The three values must therefore all be given.
    Bytes sizes = V(177, 39).u32(4, home).u16(8, 0xE0).u8(22, '/').u64(23, 7).u64(31, 9).done();
    EXPECT_EQ(transaction(*c, {rename, stamp, sizes}), kCommit);
    all = fileSpaces(query(*c, fsQry("*")));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].name, "/home/d2");
    EXPECT_EQ(all[1].type, "NFS") << "the type was not in the action";
    EXPECT_NE(all[0].start, kMinusInf);
    // One verb asked for both dates, so the server has to stamp them with the same time.
    EXPECT_EQ(all[0].start, all[0].end);
    EXPECT_EQ(all[0].occupancy, 7u);
    EXPECT_EQ(all[0].capacity, 9u);

    Bytes toExisting = V(177, 39).u32(4, data).u16(8, 0x01).field(10, "/home").done();
    Bytes unknown = V(177, 39).u32(4, 999).u16(8, 0x02).field(14, "X").done();
    EXPECT_EQ(transaction(*c, {toExisting}), kExists);
    EXPECT_EQ(transaction(*c, {unknown}), kNoMatch);
    EXPECT_EQ(transaction(*c, {fsDel(999, 1)}), kNoMatch);
    EXPECT_EQ(transaction(*c, {fsDel(data, 1)}), kCommit);
    all = fileSpaces(query(*c, fsQry("*")));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "/home");

    EXPECT_NE(srv.awaitLog({"S1 in 176 FSAdd", "name=/home type=UFS info=8 delim=2F word=0 occ=1000 cap=5000"}), "");
    EXPECT_NE(srv.awaitLog({"S1 in 177 FSUpd", "action=224 delim=2F occ=7 cap=9"}), "") << srv.logText();
    EXPECT_NE(srv.awaitLog({"S1 out 180 FSQryResp", "name=/home fs=" + std::to_string(home)}), "");
    EXPECT_NE(srv.awaitLog({"S1 refused reason=19"}), "");
}

TEST_F(ObjectVerbs, BackupVersionsAnsweredByEveryFilterAndWildcard)
{
    // Each pass has its own server and state directory, since the answer form is set at the start.
    // The directory is declared before the server and so outlives it: locals are destroyed in
    // reverse order.
    for (const char *form : {"PLAIN", "ENHANCED"}) {
        SCOPED_TRACE(form);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + "SET ANSWERFORM " + form + "\n"));
        bool enhanced = std::string(form) == "ENHANCED";
        Conn c(s.port());
        signOnNode(c);
        ASSERT_EQ(transaction(c, {fsAdd("/home"), fsAdd("/usr")}), kCommit);
        uint32_t home = fsIdOf(c, "/home"), usr = fsIdOf(c, "/usr");
        const Name a{"/home/u", "/a.txt"}, b{"/home/u", "/b.c"}, sub{"/home/u/sub", "/c.txt"}, dirU{"/home", "/u"},
            ls{"/usr/bin", "/ls"};
        // Five objects that differ in directory, owner, type and file space, so that each filter
        // below has something to leave out. With the next transaction a.txt has versions A2 active
        // and A1 inactive, and b.c only an inactive one.
        ASSERT_EQ(transaction(c, {backIns({home, a, 1, "u", "A1"}), backIns({home, b, 1, "u", "B1"}),
                                  backIns({home, sub, 1, "v", "C1"}), backIns({home, dirU, 2, "u", "D1"}),
                                  backIns({usr, ls, 1, "root", "L1"})}),
                  kCommit);
        // A new version of a.txt makes the first one inactive; BackDel deactivates b.c.
        ASSERT_EQ(transaction(c, {backIns({home, a, 1, "u", "A2"}), backDel(home, b)}), kCommit);

        struct Case {
            const char *what;
            BackQ q;
            std::multiset<std::string> want;
        };
        const Case cases[] = {
            {"active files of one directory", {home, {"/home/u", "/*"}, 1, "*", 1}, {"/home/u/a.txt"}},
            {"inactive versions", {home, {"/home/u", "/*"}, 1, "*", 2}, {"/home/u/a.txt", "/home/u/b.c"}},
            {"every version",
             {home, {"/home/u", "/*"}, 255, "*", 255},
             {"/home/u/a.txt", "/home/u/a.txt", "/home/u/b.c"}},
            {"one name, any state", {home, {"/home/u", "/b.c"}}, {"/home/u/b.c"}},
            {"match one", {home, {"/home/u", "/?.txt"}}, {"/home/u/a.txt", "/home/u/a.txt"}},
            {"across directory levels",
             {home, {"/home/*", "/*.txt"}, 1, "*", 1},
             {"/home/u/a.txt", "/home/u/sub/c.txt"}},
            {"name without a leading delimiter", {home, {"/home/u/sub", "*"}, 255, "*", 1}, {"/home/u/sub/c.txt"}},
            {"directories only", {home, {"/*", "/*"}, 2, "*", 1}, {"/home/u"}},
            {"owner", {home, {"/*", "/*"}, 255, "v", 1}, {"/home/u/sub/c.txt"}},
            {"owner pattern", {home, {"/*", "/*"}, 1, "?", 1}, {"/home/u/a.txt", "/home/u/sub/c.txt"}},
            {"other file space", {usr, {"/*", "/*"}}, {"/usr/bin/ls"}},
            {"nothing matches", {home, {"/home/x", "/*"}}, {}},
            {"another node's objects without a rule", {home, {"/*", "/*"}, 255, "*", 255, kMinusInf, "BETA"}, {}},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(k.what);
            Answer ans = query(c, backQry(k.q));
            std::vector<Rec> rs = records(ans);
            EXPECT_EQ(names(rs), k.want);
            EXPECT_EQ(Vote(ans.vote, ans.reason), k.want.empty() ? kNoMatch : kCommit);
            for (const Rec &r : rs) {
                EXPECT_EQ(r.verb, enhanced ? 89u : 14u);
                EXPECT_TRUE(r.formed);
                EXPECT_EQ(r.cg, kCg);
                EXPECT_EQ(r.mc, kMc);
            }
        }
        // The records carry what was stored: versions with their own ids, states and attribute data.
        std::vector<Rec> versions = records(query(c, backQry({home, a})));
        ASSERT_EQ(versions.size(), 2u);
        EXPECT_NE(versions[0].id, versions[1].id);
        // The map is keyed by state, so two versions wrongly in the same state would leave a
        // single entry and fail the comparison. It also ties the attribute data to the state: the
        // newer A2 must be the active one.
        std::map<unsigned, std::string> byState;
        for (const Rec &r : versions) byState[r.state] = r.attr;
        EXPECT_EQ(byState, (std::map<unsigned, std::string>{{1, "A2"}, {2, "A1"}}));
        EXPECT_EQ(versions[0].fsid, home);
        EXPECT_EQ(versions[0].objType, 1u);
        EXPECT_EQ(versions[0].owner, "u");

        // The active inventory of a file space, by object type.
        Answer files = query(c, V(96, 9).u32(4, home).u8(8, 1).done());
        std::vector<Rec> fr = records(files);
        // b.c is missing because its only version was deactivated, and a.txt appears once, as
        // inactive versions are not part of this inventory.
        EXPECT_EQ(names(fr), (std::multiset<std::string>{"/home/u/a.txt", "/home/u/sub/c.txt"}));
        for (const Rec &r : fr) {
            EXPECT_EQ(r.verb, 97u);
            EXPECT_TRUE(r.formed);
        }
        EXPECT_EQ(names(records(query(c, V(96, 9).u32(4, home).u8(8, 2).done()))),
                  (std::multiset<std::string>{"/home/u"}));
        Answer empty = query(c, V(96, 9).u32(4, usr).u8(8, 2).done());
        EXPECT_EQ(Vote(empty.vote, empty.reason), kNoMatch);
        // Both types, in the order they were stored, each with the owner, classes, insertion date and attribute
        // data that the full query gives of the same version.
        Answer both = query(c, V(96, 9).u32(4, home).u8(8, 255).done());
        Answer full = query(c, backQry({home, {"/*", "/*"}, 255, "*", 1}));
        std::vector<std::string> order;
        for (const Bytes &v : both.records) {
            const Rec r = parseRecord(v);
            order.push_back(r.hl + r.ll);
            // Looks up the same object in the full answer by its name. The name is enough because
            // that answer is limited to active versions, of which an object has one.
            auto same = std::find_if(full.records.begin(), full.records.end(), [&](const Bytes &f) {
                const Rec o = parseRecord(f);
                return o.hl == r.hl && o.ll == r.ll;
            });
            ASSERT_NE(same, full.records.end()) << order.back();
            const Rec o = parseRecord(*same);
            EXPECT_EQ(std::make_tuple(r.owner, r.cg, r.mc, r.attr), std::make_tuple(o.owner, o.cg, o.mc, o.attr));
            // The insertion date stands at 24 in the inventory record but at 59 or 47 in the full
            // record, depending on its form. The raw seven bytes are compared.
            const size_t insAt = enhanced ? 59 : 47;
            EXPECT_EQ(Bytes(v.begin() + 24, v.begin() + 31), Bytes(same->begin() + insAt, same->begin() + insAt + 7));
        }
        // a.txt comes last although it was inserted first: its active version is A2 from the
        // second transaction, stored after c.txt and the directory.
        EXPECT_EQ(order, (std::vector<std::string>{"/home/u/sub/c.txt", "/home/u", "/home/u/a.txt"}));
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(ObjectVerbs, LargeActiveAnswerKeepsItsOrderAndStopsWithItsSession)
{
    // More records than the server reads ahead of its sending; the first session's answer is cut part-way.
    constexpr int kFiles = 3000, kCutAt = 2500;
    // The fault spoils record number 2500 of the answer, with 3000 stored, so the cut falls while
    // the server still has records to send.
    startWithFileSpaces("FAULT MALFORM TRUNCATED VERB BackActiveQryResp NTH " + std::to_string(kCutAt) + "\n");
    std::vector<std::string> stored;
    for (int t = 0; t < kFiles / 250; ++t) {
        std::vector<Bytes> txn;
        for (int i = 0; i < 250; ++i) {
            // Seven characters and the closing zero fit. The first names are /f00000, /f07919 and
            // /f05831 (15838 less 10007), so an answer sorted by name would differ from the stored
            // order at once.
            char ll[16];
            // Distinct names (10007 is prime), stored in an order that is not theirs.
            snprintf(ll, sizeof ll, "/f%05d", (t * 250 + i) * 7919 % 10007);
            stored.push_back(std::string("/home/d") + ll);
            txn.push_back(backIns({home, {"/home/d", ll}}));
        }
        ASSERT_EQ(transaction(*c, txn), kCommit);
    }
    // Reads one inventory itself instead of calling query, because it has to stop at the first
    // record that is not whole. The vote is written only if an EndTxn arrives, so the caller must
    // set it beforehand.
    auto activeNames = [&](Conn &k, unsigned *vote) {
        std::vector<std::string> got;
        k.send(beginTxn());
        k.send(V(96, 9).u32(4, home).u8(8, 1).done());
        for (;;) {
            Bytes v = k.verb();
            if (verbType(v) == 19) *vote = v[4];
            const Rec r = parseRecord(v);
            if (verbType(v) != 97 || !r.formed) return got; // the end, or the spoilt record
            got.push_back(r.hl + r.ll);
        }
    };
    unsigned vote = 0;
    std::vector<std::string> cut = activeNames(*c, &vote);
    // Records 1 to 2499 arrive whole and in stored order; number 2500 is the spoilt one and is not
    // counted.
    EXPECT_EQ(cut, std::vector<std::string>(stored.begin(), stored.begin() + kCutAt - 1));
    // The session ended without an EndTxn, so the vote still has its starting value.
    EXPECT_EQ(vote, 0u);
    EXPECT_NE(srv.awaitLog({"S1 out-bad TRUNCATED BackActiveQryResp"}), "") << srv.logText();
    EXPECT_NE(srv.awaitLog({"S1 close "}), "");

    Conn again(srv.port());
    signOnNode(again);
    EXPECT_EQ(activeNames(again, &vote), stored);
    EXPECT_EQ(vote, 1u);
}

TEST_F(ObjectVerbs, PointInTimeGivesTheVersionsActiveThen)
{
    startWithFileSpaces();
    const Name a{"/home/u", "/a.txt"}, b{"/home/u", "/b.txt"}, later{"/home/u", "/new.txt"};
    ASSERT_EQ(transaction(*c, {backIns({home, a, 1, "u", "A1"}), backIns({home, b, 1, "u", "B1"})}), kCommit);
    // Dates have a resolution of one second, so the moment asked for needs a second of its own. If
    // the inserts fall in second 10, `then` is 11 or later, and the second wait puts the changes
    // after it. Without the waits a version could begin and end within the same second.
    waitPast(time(nullptr));
    Bytes then = nowDate();
    waitPast(time(nullptr));
    ASSERT_EQ(
        transaction(*c, {backIns({home, a, 1, "u", "A2"}), backDel(home, b), backIns({home, later, 1, "u", "N1"})}),
        kCommit);
    struct Case {
        const char *what;
        unsigned state;
        Bytes pit;
        std::multiset<std::string> want; // attribute data of the versions
    };
    // A1 and B1 are inactive now but were active at `then`, so they count as active for that time
    // and the inactive list for it is empty. new.txt did not exist yet and must not show up in any
    // answer for `then`.
    const Case cases[] = {
        {"active now", 1, kMinusInf, {"A2", "N1"}},
        {"active then", 1, then, {"A1", "B1"}},
        {"inactive then", 2, then, {}},
        {"any state then", 255, then, {"A1", "B1"}},
        {"inactive now", 2, kMinusInf, {"A1", "B1"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        BackQ q{home, {"/home/u", "/*"}, 1, "*", k.state, k.pit};
        std::multiset<std::string> got;
        for (const Rec &r : records(query(*c, backQry(q)))) got.insert(r.attr);
        EXPECT_EQ(got, k.want);
    }
}

TEST_F(ObjectVerbs, UpdatesRebindsRenamesAndRefusedTransactions)
{
    startWithFileSpaces();
    const Name a{"/home/u", "/a.txt"}, b{"/home/u", "/b.txt"}, moved{"/home/w", "/a.txt"}, ghost{"/home/u", "/x"};
    // Two inserts of the same name in one transaction already give two versions, A1 inactive and
    // A2 active.
    ASSERT_EQ(transaction(*c, {backIns({home, a, 1, "u", "A1"}), backIns({home, a, 1, "u", "A2"}),
                               backIns({home, b, 1, "u", "B1"})}),
              kCommit);
    EXPECT_EQ(transaction(*c, {backUpd(home, a, "w", "A2-new"), backRebind(home, a, 8, 4)}), kCommit);
    std::vector<Rec> rs = records(query(*c, backQry({home, a})));
    ASSERT_EQ(rs.size(), 2u);
    for (const Rec &r : rs) {
        EXPECT_EQ(r.cg, 8u) << "every version is rebound";
        EXPECT_EQ(r.mc, 4u);
        // Only the active version is compared here; for the inactive one both sides become empty
        // texts and always agree.
        EXPECT_EQ(r.state == 1 ? r.attr : "", r.state == 1 ? "A2-new" : "");
        EXPECT_EQ(r.owner, r.state == 1 ? "w" : "u") << "only the active version is updated";
    }
    EXPECT_EQ(transaction(*c, {backRename(home, a, moved)}), kCommit);
    EXPECT_TRUE(records(query(*c, backQry({home, a}))).empty());
    EXPECT_EQ(records(query(*c, backQry({home, moved}))).size(), 2u);

    // A refused change aborts its whole transaction with the reason; the good verbs before it are not kept.
    const Name c1{"/home/u", "/c1"};
    struct Case {
        const char *what;
        std::vector<Bytes> verbs;
        Vote want;
    };
    // Each list starts with a valid insert of c1, whose absence afterwards shows that the whole
    // transaction was undone. In "delete twice" the second BackDel finds no active version because
    // the first one, in the same transaction, has already taken it away.
    const std::vector<Case> cases = {
        {"update of a name without versions", {backIns({home, c1}), backUpd(home, ghost, "x", nullptr)}, kNoMatch},
        {"delete of a name without an active version", {backIns({home, c1}), backDel(home, ghost)}, kNoMatch},
        {"delete twice", {backIns({home, c1}), backDel(home, b), backDel(home, b)}, kNoMatch},
        {"rebind of a name without versions", {backIns({home, c1}), backRebind(home, ghost, 1, 1)}, kNoMatch},
        {"rename onto existing versions", {backIns({home, c1}), backRename(home, moved, b)}, kExists},
        {"insert into an unknown file space", {backIns({home, c1}), backIns({999, c1})}, kNoMatch},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(transaction(*c, k.verbs), k.want);
        EXPECT_TRUE(records(query(*c, backQry({home, c1}))).empty()) << "an insert of the refused transaction";
    }
    // The first BackDel of "delete twice" was valid on its own. That b.txt is active shows that it
    // was undone together with the refused one.
    EXPECT_EQ(records(query(*c, backQry({home, b, 1, "*", 1}))).size(), 1u) << "b.txt is still active";
    // The log writes the spaces of the message as \x20, so the text searched for has to contain
    // them in that form.
    EXPECT_NE(srv.awaitLog({"S1 refused reason=2", "no\\x20active\\x20backup\\x20of\\x20/home/u/x"}), "")
        << srv.logText();
}

TEST_F(ObjectVerbs, ArchiveCopiesWithDescriptions)
{
    // ArchUpd comes with server level 3.1.2.1.
    startWithFileSpaces("SET LEVEL 3.1.2.1\nREGISTER NODE keeper pw ARCHDELETE NO\n");
    // Archiving the same name twice keeps both copies side by side, unlike backup, where the older
    // version becomes inactive. The attribute data X1 to X3 serves to tell the copies apart.
    const Name a{"/home/u", "/a.txt"}, b{"/home/u", "/b.txt"};
    ASSERT_EQ(transaction(*c, {archIns({home, a, 1, "u", "X1", 0, "weekly 1"}),
                               archIns({home, a, 1, "u", "X2", 0, "weekly 2"}),
                               archIns({home, b, 1, "u", "X3", 0, "monthly *"})}),
              kCommit);
    Bytes later = nowDate();
    later[1] = static_cast<unsigned char>(later[1] + 1); // next year: after every insertion
    struct Case {
        const char *what;
        ArchQ q;
        std::multiset<std::string> want; // attribute data
    };
    // "monthly ?" finds "monthly *" because the stored star is an ordinary character that the
    // one-character wildcard can match. An empty description pattern places no condition, just
    // like "*".
    const Case cases[] = {
        {"every copy", {home, {"/home/u", "/*"}}, {"X1", "X2", "X3"}},
        {"empty description pattern", {home, {"/home/u", "/*"}, ""}, {"X1", "X2", "X3"}},
        {"description pattern", {home, {"/home/u", "/*"}, "weekly*"}, {"X1", "X2"}},
        {"description with a literal star", {home, {"/home/u", "/*"}, "monthly ?"}, {"X3"}},
        {"one name", {home, {"/home/u", "/a.txt"}}, {"X1", "X2"}},
        {"inserted later", {home, {"/home/u", "/*"}, "*", later}, {}},
        {"inserted earlier", {home, {"/home/u", "/*"}, "*", kMinusInf, kMinusInf}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Answer ans = query(*c, archQry(k.q));
        std::multiset<std::string> got;
        for (const Rec &r : records(ans)) {
            got.insert(r.attr);
            EXPECT_EQ(r.verb, 13u);
            EXPECT_TRUE(r.formed);
            EXPECT_EQ(r.state, 1u);
        }
        EXPECT_EQ(got, k.want);
        EXPECT_EQ(Vote(ans.vote, ans.reason), k.want.empty() ? kNoMatch : kCommit);
    }
    // The descriptions are distinct, so they can serve as keys; the size of 3 confirms that no
    // copy has overwritten another. Update and deletion work by id, not by name.
    std::map<std::string, uint64_t> ids;
    for (const Rec &r : records(query(*c, archQry({home, {"/home/u", "/*"}})))) ids[r.description] = r.id;
    ASSERT_EQ(ids.size(), 3u);
    // An update carries the new description pattern-encoded; it is stored as characters.
    EXPECT_EQ(transaction(*c, {archUpdDescription(ids["weekly 1"], "yearly *")}), kCommit);
    EXPECT_EQ(transaction(*c, {archDel(ids["weekly 2"])}), kCommit);
    EXPECT_EQ(transaction(*c, {archDel(ids["weekly 2"])}), kNoMatch);
    std::multiset<std::string> left;
    for (const Rec &r : records(query(*c, archQry({home, {"/home/u", "/*"}})))) left.insert(r.description);
    EXPECT_EQ(left, (std::multiset<std::string>{"yearly *", "monthly *"}));

    // Distinct descriptions, each from its newest copy (a later copy of one description in another file
    // space), and the server's Confirm in the middle of the list.
    ASSERT_EQ(transaction(*c, {archIns({usr, {"/usr", "/m.txt"}, 1, "u", "X4", 0, "monthly *"})}), kCommit);
    Answer desc = query(*c, archDescQry("*"));
    std::vector<std::string> got;
    for (const Bytes &v : desc.records) {
        ASSERT_EQ(verbType(v), 15u);
        ASSERT_TRUE(wellFormed(v, 44, {4, 8, 16}));
        got.push_back(fieldOf(v, 44, 4));
        // Two copies now bear this description, in /home and in /usr. The list names it once, with
        // the file space of the newer copy.
        const bool monthly = got.back() == "monthly *";
        EXPECT_EQ(fieldOf(v, 44, 8), monthly ? "/usr" : "/home") << got.back();
        EXPECT_EQ(get32(v, 12), monthly ? usr : home) << got.back();
    }
    EXPECT_EQ(got, (std::vector<std::string>{"monthly *", "yearly *"}));
    // Nothing is left to match: "weekly 1" has been renamed to "yearly *" and "weekly 2" deleted.
    Answer weekly = query(*c, archDescQry("weekly*"));
    EXPECT_EQ(Vote(weekly.vote, weekly.reason), kNoMatch);

    // A node whose deletions the server refuses gets reason 1 and keeps its copy.
    Conn k(srv.port());
    signOnNode(k, "KEEPER");
    ASSERT_EQ(transaction(k, {fsAdd("/k")}), kCommit);
    // at(0) throws on an empty answer, which ends the test with a failure instead of reading an
    // element that does not exist.
    uint32_t kfs = fileSpaces(query(k, fsQry("/k", "KEEPER"))).at(0).fsid;
    ASSERT_EQ(transaction(k, {archIns({kfs, a, 1, "u", "K1", 0, "keep"})}), kCommit);
    uint64_t kid = records(query(k, archQry({kfs, a, "*", kMinusInf, kPlusInf, "*", "KEEPER"}))).at(0).id;
    EXPECT_EQ(transaction(k, {archDel(kid)}), kRefused);
    // Deleting the file space would take the copy with it, so the refusal has to cover this way
    // too. The count below confirms that the copy is still there.
    EXPECT_EQ(transaction(k, {fsDel(kfs, 10)}), kRefused);
    EXPECT_EQ(records(query(k, archQry({kfs, a, "*", kMinusInf, kPlusInf, "*", "KEEPER"}))).size(), 1u);
    // Archive ids are the node's own: another node's id is not found.
    EXPECT_EQ(transaction(*c, {archDel(kid)}), kNoMatch);
}

TEST_F(ObjectVerbs, DescriptionListStoppedAtTheServersConfirm)
{
    // The server asks for a Confirm after every two descriptions. For five of them the full run is
    // d0, d1, Confirm, d2, d3, Confirm, d4.
    startWithFileSpaces("SET DESCCONFIRM 2\n");
    std::vector<Bytes> inserts;
    for (int i = 0; i < 5; ++i)
        inserts.push_back(archIns({home, {"/home", "/f" + std::to_string(i)}, 1, "u", "", 0, "d" + std::to_string(i)}));
    ASSERT_EQ(transaction(*c, inserts), kCommit);
    for (unsigned vote : {1u, 2u}) {
        SCOPED_TRACE(vote);
        ASSERT_TRUE(c->send(beginTxn()));
        ASSERT_TRUE(c->send(archDescQry("*")));
        std::vector<std::string> got;
        unsigned confirms = 0;
        Bytes v;
        // Reads the list by hand, because each Confirm (verb 9) needs a reply before the server
        // goes on. The loop ends at the first verb that is neither a description nor a Confirm,
        // normally the EndTxn.
        for (v = c->verb(); verbType(v) == 15 || verbType(v) == 9; v = c->verb()) {
            if (verbType(v) == 9) {
                ++confirms;
                // The reply's vote decides: 1 lets the list go on, 2 stops it. With 2 only d0 and
                // d1 have arrived and no second Confirm comes.
                ASSERT_TRUE(c->send(VerbBuilder(10, 5).u8(4, vote).done()));
            } else {
                got.push_back(fieldOf(v, 44, 4));
            }
        }
        ASSERT_EQ(verbType(v), 19u);
        EXPECT_EQ(v[4], 1) << "a stopped list still ends with a commit";
        if (vote == 1) {
            EXPECT_EQ(got, (std::vector<std::string>{"d0", "d1", "d2", "d3", "d4"}));
            EXPECT_EQ(confirms, 2u);
        } else {
            EXPECT_EQ(got, (std::vector<std::string>{"d0", "d1"}));
            EXPECT_EQ(confirms, 1u);
        }
    }
    // A ping is answered with the same bytes. If parts of the stopped list were still on their
    // way, they would be read here instead of the echo.
    ASSERT_TRUE(c->send(ping()));
    EXPECT_EQ(c->verb(), ping()) << "the session goes on after the list";
}

TEST_F(ObjectVerbs, AccessRulesGrantOtherNodesTheirPatternsOnly)
{
    startWithFileSpaces("REGISTER NODE beta pw\n");
    const Name a{"/home/u", "/a.txt"}, deep{"/home/u/sub", "/d.txt"}, other{"/home/v", "/o.txt"};
    ASSERT_EQ(transaction(*c, {backIns({home, a}), backIns({home, deep}), backIns({home, other}),
                               backIns({usr, {"/usr", "/x"}}), archIns({home, a, 1, "u", "", 0, "arch"})}),
              kCommit);
    // Asks for the list of rules. Unlike the object queries, an empty list ends with a commit and
    // not with reason 2.
    Answer none = query(*c, V(4, 4).done());
    EXPECT_TRUE(none.records.empty());
    EXPECT_EQ(Vote(none.vote, none.reason), kCommit) << "an empty rule list is complete";
    EXPECT_EQ(transaction(*c, {authDef(11, "BETA", "*", home, {"/home/u", "/*"})}), kCommit);
    EXPECT_EQ(transaction(*c, {authDef(11, "BETA", "*", home, {"/home/u", "/*"})}), kCommit) << "the same rule";
    EXPECT_EQ(transaction(*c, {authDef(11, "GAMMA", "*", 999, {"/x", "/*"})}), kNoMatch) << "unknown file space";
    // Three definitions were sent, but only one rule exists: the repeated one adds nothing and the
    // one for file space 999 was refused.
    Answer rules = query(*c, V(4, 4).done());
    ASSERT_EQ(rules.records.size(), 1u);
    const Bytes &r = rules.records[0];
    ASSERT_EQ(verbType(r), 194u);
    ASSERT_TRUE(wellFormed(r, 29, {9, 13, 21, 25}));
    uint32_t rule = get32(r, 4);
    EXPECT_EQ(r[8], 11);
    EXPECT_EQ(fieldOf(r, 29, 9), "BETA");
    // Patterns come back in their encoded form, with 0x18 for the star, just as they were sent.
    EXPECT_EQ(fieldOf(r, 29, 13), "\x18");
    EXPECT_EQ(get32(r, 17), home);
    EXPECT_EQ(fieldOf(r, 29, 21), "/home/u/");
    EXPECT_EQ(fieldOf(r, 29, 25), "\x18");

    // BETA sees ALPHA's backups that the rule covers, in that directory only, and no archive copy.
    Conn beta(srv.port());
    signOnNode(beta, "BETA");
    // Asks for all of ALPHA's backups in /home, so the limits of the answer can come only from the
    // rule. Of three files only /home/u/a.txt qualifies: the rule's path "/home/u/" has no
    // wildcard and covers neither /home/u/sub nor /home/v.
    BackQ all{home, {"/*", "/*"}, 255, "*", 255, kMinusInf, "ALPHA"};
    EXPECT_EQ(names(records(query(beta, backQry(all)))), (std::multiset<std::string>{"/home/u/a.txt"}));
    EXPECT_TRUE(records(query(beta, archQry({home, {"/*", "/*"}, "*", kMinusInf, kPlusInf, "*", "ALPHA"}))).empty());
    std::vector<FsRec> seen = fileSpaces(query(beta, fsQry("*", "ALPHA")));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "/home") << "only the file space a rule names";
    EXPECT_TRUE(fileSpaces(query(beta, fsQry("*", "BETA"))).empty()) << "BETA has none of its own";

    // A rule is deleted by its id, and only by the node that made it. For another node the id
    // counts as not found.
    EXPECT_EQ(transaction(beta, {V(3, 8).u32(4, rule).done()}), kNoMatch) << "another node's rule";
    EXPECT_EQ(transaction(*c, {V(3, 8).u32(4, rule).done()}), kCommit);
    // The session of BETA has been open all along, so the deletion must take effect without a new
    // sign-on.
    EXPECT_TRUE(records(query(beta, backQry(all))).empty());
    EXPECT_NE(srv.awaitLog({"S1 in 193 AuthDef",
                            "kind=11 node=BETA owner=\\x18 fs=" + std::to_string(home) + " hl=/home/u/ ll=\\x18"}),
              "")
        << srv.logText();
}

// An ordinary owner's session is answered with the node's copies of its own owner only (and its directories),
// in the backup, archive and description queries, even when it names another owner; the super-user's session,
// and one without an owner, with all of them.
TEST_F(ObjectVerbs, AnOrdinaryOwnerIsAnsweredWithItsOwnCopiesOnly)
{
    startWithFileSpaces();
    const Name mine{"/home/u", "/mine.txt"}, roots{"/home/u", "/roots.txt"}, dir{"/home", "/u"};
    // Every kind of answer gets one object of "nobody" and one of "root", and the directory above
    // them belongs to root.
    ASSERT_EQ(transaction(*c, {backIns({home, mine, 1, "nobody"}), backIns({home, roots, 1, "root"}),
                               backIns({home, dir, 2, "root"}), archIns({home, mine, 1, "nobody", "", 0, "his"}),
                               archIns({home, roots, 1, "root", "", 0, "roots"})}),
              kCommit);
    struct Case {
        const char *owner;
        std::multiset<std::string> seen;
    } cases[] = {
        {"nobody", {"/home/u/mine.txt"}},
        {"root", {"/home/u/mine.txt", "/home/u/roots.txt"}},
        {"", {"/home/u/mine.txt", "/home/u/roots.txt"}},
    };
    // Every owner finds the directory, root's, above its files.
    const BackQ dirs{home, {"/*", "/*"}, 2, "*"};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.owner);
        Conn s(srv.port());
        signOnNode(s, "ALPHA", false, k.owner);
        for (const char *asked : {"*", "root"}) {
            std::multiset<std::string> wanted;
            // The expected names are those the session may see, narrowed by the owner asked for. A
            // session of "nobody" that asks for "root" must get an empty answer, since mine.txt is
            // not root's and roots.txt is not visible to it.
            for (const std::string &n : k.seen)
                if (std::string(asked) == "*" || n.find("roots") != std::string::npos) wanted.insert(n);
            EXPECT_EQ(names(records(query(s, backQry({home, {"/*", "/*"}, 1, asked})))), wanted) << asked;
            EXPECT_EQ(names(records(query(s, archQry({home, {"/*", "/*"}, "*", kMinusInf, kPlusInf, asked})))), wanted)
                << asked;
        }
        // There is one description for each file, "his" and "roots", so the number of descriptions
        // must equal the number of visible files.
        EXPECT_EQ(query(s, archDescQry("*")).records.size(), k.seen.size());
        EXPECT_EQ(names(records(query(s, backQry(dirs)))), std::multiset<std::string>{"/home/u"});
    }
}

// The server applies the inserts of a long transaction while they arrive, inside a database transaction of the
// session: another session must neither see them before the commit nor wait for that commit to make its own.
TEST_F(ObjectVerbs, ALongOpenTransactionNeitherShowsNorHoldsUpAnotherSessionsCommit)
{
    startWithFileSpaces();
    constexpr int kMany = 300;
    ASSERT_TRUE(c->send(beginTxn()));
    for (int i = 0; i < kMany; ++i) ASSERT_TRUE(c->send(backIns({home, {"/home/u", "/f" + std::to_string(i)}})));
    // The ping serves as a barrier: its echo comes after the server has read the verbs sent before
    // it. Without it the other session could look before the inserts have arrived, and the test
    // would prove nothing.
    ASSERT_TRUE(c->send(ping()));
    ASSERT_EQ(c->verb(), ping()) << "every insert has arrived";

    Conn other(srv.port());
    signOnNode(other);
    EXPECT_TRUE(records(query(other, backQry({home, {"/*", "/*"}}))).empty()) << "nothing before the commit";
    // This insert goes to the other file space, so it collides with no object of the open
    // transaction; only a lock held across the whole database could delay it.
    EXPECT_EQ(transaction(other, {backIns({usr, {"/usr/b", "/one"}})}), kCommit) << "not held up";
    EXPECT_EQ(records(query(other, backQry({usr, {"/*", "/*"}}))).size(), 1u);

    // The long transaction still commits whole, and later changes of it see the earlier ones.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c->send(backIns({home, {"/home/u", "/f" + std::to_string(i)}})));
    ASSERT_TRUE(c->send(endTxn(1, 0)));
    Bytes e = c->verb();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(Vote(e[4], e[5]), kCommit);
    std::vector<Rec> all = records(query(other, backQry({home, {"/*", "/*"}})));
    // The 300 names plus the three repeated ones make 303 versions. The three earlier ones become
    // inactive, which leaves 300 active, as the next query checks.
    EXPECT_EQ(all.size(), static_cast<size_t>(kMany + 3)) << "three names have a second version";
    EXPECT_EQ(records(query(other, backQry({home, {"/*", "/*"}, 255, "*", 1}))).size(), static_cast<size_t>(kMany))
        << "one active version a name";
}

// Work applied ahead that gave way is applied again at the commit against what others committed meanwhile:
// inserts into a file space another session deleted in between are refused (no such file space), not stored
// and not a failure of the server.
TEST_F(ObjectVerbs, WorkThatGaveWayIsAppliedAgainstWhatOthersCommittedMeanwhile)
{
    startWithFileSpaces();
    ASSERT_TRUE(c->send(beginTxn()));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(c->send(backIns({home, {"/home/u", "/f" + std::to_string(i)}})));
    ASSERT_TRUE(c->send(ping()));
    ASSERT_EQ(c->verb(), ping());
    Conn other(srv.port());
    signOnNode(other);
    ASSERT_EQ(transaction(other, {fsDel(home, 1)}), kCommit) << "the work ahead gives way";
    // Sent after the deletion, so the transaction holds inserts from before and after the moment
    // its work gave way.
    ASSERT_TRUE(c->send(backIns({home, {"/home/u", "/last"}})));
    EXPECT_EQ(endOpen(*c), kNoMatch);
    EXPECT_TRUE(fileSpaces(query(other, fsQry("/home"))).empty());
    ASSERT_EQ(transaction(other, {fsAdd("/home")}), kCommit);
    // The new /home has to be empty. Objects found here would have survived from the refused
    // transaction or from the deleted file space.
    EXPECT_TRUE(records(query(other, backQry({fsIdOf(other, "/home"), {"/*", "/*"}}))).empty());
}

// Sessions that commit at once against a server whose commits are slow wait their turn, however long the line:
// none fails for want of the database (a commit used to poll for it and give up after 10 s). A session that
// holds work ahead of its commit gives way to the line and still commits whole, and an administrator's command
// that writes waits in the same line.
TEST_F(ObjectVerbs, CommitsOfManySessionsAtOnceWaitTheirTurnAndNoneFails)
{
    startWithFileSpaces();
    Conn admin(srv.port());
    signOnAdmin(admin);
    ASSERT_EQ(adminCommand(admin, "FAULT SLOW COMMIT 500").second, 0);
    // The line outlasts the old limit by half: 30 commits that hold the database 500 ms each.
    constexpr int kSessions = 30, kAhead = 300;
    constexpr int kLineMs = 120000; // bound of every wait for an answer from the far end of the line
    // This session stays open with 300 inserts while the others commit, and it sends its own
    // EndTxn only after they are done.
    ASSERT_TRUE(c->send(beginTxn()));
    for (int i = 0; i < kAhead; ++i) ASSERT_TRUE(c->send(backIns({home, {"/home/u", "/a" + std::to_string(i)}})));
    ASSERT_TRUE(c->send(ping()));
    ASSERT_EQ(c->verb(), ping()) << "the inserts have arrived and are applied ahead";

    std::atomic<int> ready{0};
    // Works as a gate: each thread reports and then polls every 10 ms until all 30 have done so,
    // which brings their commits close together. The wait is bounded, so one session that hangs
    // cannot block the test for good.
    auto allReady = [&] {
        for (int waited = 0; ready.load() < kSessions && waited < kTimeoutMs; waited += 10) usleep(10000);
        return ready.load() == kSessions;
    };
    // Sized before the threads start and never resized, and each thread writes only its own
    // element, so no lock is needed. An element that was not written stays {0, 0} and fails the
    // check.
    std::vector<Vote> votes(kSessions);
    std::vector<std::thread> sessions;
    for (int i = 0; i < kSessions; ++i)
        sessions.emplace_back([&, i] {
            Conn s(srv.port());
            signOnNode(s);
            const std::string name = "/s" + std::to_string(i);
            bool sent = s.send(beginTxn()) && s.send(backIns({usr, {"/usr/b", name}})) &&
                        s.send(dataVerb(std::string("\0\x04", 2) + name));
            // Counted even if sending failed. Otherwise one broken session would make the others
            // wait until their timeout; the failure still shows in the missing vote.
            ++ready;
            if (!allReady() || !sent || !s.send(endTxn(1, 0))) return;
            Bytes e = s.verb(kLineMs);
            if (verbType(e) == 19 && e.size() == 6) votes[i] = {e[4], e[5]};
        });
    const bool lined = allReady();
    const std::pair<std::string, int> registered = adminCommand(admin, "REGISTER NODE beta secret2", kLineMs);
    // Joined before the assertions, because an ASSERT leaves the function and the destructor of a
    // thread that is still joinable ends the whole program.
    for (std::thread &t : sessions) t.join();
    ASSERT_TRUE(lined);
    EXPECT_EQ(registered.second, 0) << registered.first;
    for (int i = 0; i < kSessions; ++i) EXPECT_EQ(votes[i], kCommit) << "session " << i;
    ASSERT_TRUE(c->send(endTxn(1, 0)));
    Bytes e = c->verb(kLineMs);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(Vote(e[4], e[5]), kCommit) << "the work that gave way";
    ASSERT_EQ(adminCommand(admin, "FAULT SLOW COMMIT 0").second, 0);
    EXPECT_EQ(records(query(*c, backQry({home, {"/*", "/*"}}))).size(), static_cast<size_t>(kAhead));
    EXPECT_EQ(records(query(*c, backQry({usr, {"/*", "/*"}}))).size(), static_cast<size_t>(kSessions));
    const std::string log = fileText(state + "/server.log");
    // The votes alone could hide a commit that failed and was repeated, so the server's log must
    // not mention a locked database either.
    EXPECT_EQ(log.find("database is locked"), std::string::npos) << log;
}

TEST_F(ObjectVerbs, ObjectDataIsKeptByteForByteAndOnlyWhenCommitted)
{
    ASSERT_TRUE(start(kInit));
    const Name a{"/home/u", "/a.bin"}, b{"/home/u", "/b.bin"}, gone{"/home/u", "/gone.bin"};
    // Plain streams: the indicator byte 0 and the stream version first.
    std::string part1("\x00\x04"
                      "first\x18\xA5",
                      9),
        part2(3000, '\x5A'), part3("\xFF\x00last", 6);
    // 70000 bytes do not fit the 16-bit length of a normal verb. The first two bytes are the
    // stream header 0 and 4; from the third on the values change with each byte, so a shifted or
    // missing block shows in the comparison.
    std::string big(70000, '\0');
    for (size_t i = 2; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    big[1] = 4;
    uint64_t idA = 0, idB = 0;
    {
        Conn c(srv.port());
        // Signs on with the third argument true, which this test needs for the ExtendedData verb
        // below; after the plain sign-on of the malformed-verb test the server refuses that verb.
        signOnNode(c, "ALPHA", true);
        ASSERT_EQ(transaction(c, {fsAdd("/home")}), kCommit);
        uint32_t home = fsIdOf(c, "/home");
        // Data in three verbs with a Confirm between them, and a second object in one extended verb.
        ASSERT_TRUE(c.send(beginTxn()));
        ASSERT_TRUE(c.send(backIns({home, a, 1, "u", "A", 4096})));
        ASSERT_TRUE(c.send(dataVerb(part1)));
        ASSERT_TRUE(c.send(dataVerb(part2)));
        ASSERT_TRUE(c.send(confirm()));
        ASSERT_EQ(c.verb(), (Bytes{0x00, 0x05, 0x0A, 0xA5, 0x01}));
        ASSERT_TRUE(c.send(dataVerb(part3)));
        // The next BackIns ends the data of the first object; what follows belongs to b. The
        // estimate of 71680 is 70 KiB, somewhat more than the 70000 bytes really sent.
        ASSERT_TRUE(c.send(backIns({home, b, 1, "u", "B", 71680})));
        ASSERT_TRUE(c.send(extended(256, Bytes(big.begin(), big.end()))));
        ASSERT_EQ(endOpen(c), kCommit);
        // An aborted transaction and a refused one keep none of their data.
        ASSERT_EQ(transaction(c, {backIns({home, gone}), dataVerb("aborted")}, 2), (Vote{2, 3}));
        // The refusal comes from the last verb, after the data has already been accepted, so the
        // server has to take back data it may already have stored.
        ASSERT_EQ(transaction(c, {backIns({home, gone}), dataVerb("refused"), backDel(home, {"/home/u", "/none"})}),
                  kNoMatch);
        for (const Rec &r : records(query(c, backQry({home, {"/home/u", "/*"}}))))
            (r.ll == "/a.bin" ? idA : idB) = r.id;
        ASSERT_NE(idA, 0u);
        ASSERT_NE(idB, 0u);
        // Both copies lie in the session's one pack, named after the first: A's data, then B's.
        const std::string aData = part1 + part2 + part3, pack = std::to_string(idA);
        EXPECT_NE(srv.awaitLog({"S1 stored id=" + std::to_string(idA) +
                                " repo=backup size=" + std::to_string(aData.size()) + " file=" + pack + " at=0"}),
                  "")
            << srv.logText();
        // A's data has 9 + 3000 + 6 = 3015 bytes, so b starts at 3015 in the same file, and the
        // pack ends at 73015.
        EXPECT_NE(srv.awaitLog({"S1 stored id=" + std::to_string(idB) + " repo=backup size=" +
                                std::to_string(big.size()) + " file=" + pack + " at=" + std::to_string(aData.size())}),
                  "")
            << srv.logText();
        EXPECT_EQ(fileText(state + "/data/" + pack), aData + big) << "nothing of the aborted and refused data";
        // An open transaction with data that the server has taken, and written to the pack, when it is killed:
        // more than the server holds back before it writes.
        ASSERT_TRUE(c.send(beginTxn()));
        ASSERT_TRUE(c.send(backIns({home, gone})));
        std::string uncommitted;
        // Sends 48 pieces of 30000 bytes, 1,440,000 in all. The letter changes from piece to
        // piece, so pieces in the wrong order would be noticed.
        for (int i = 0; i < 48; ++i) {
            const std::string piece(30000, static_cast<char>('u' + i % 5));
            ASSERT_TRUE(c.send(dataVerb(piece)));
            uncommitted += piece;
        }
        ASSERT_TRUE(c.send(ping()));
        ASSERT_EQ(c.verb(), ping());
        const std::string onDisk = fileText(state + "/data/" + pack);
        EXPECT_GT(onDisk.size(), aData.size() + big.size());
        // The server may still hold back the last part, so only as much as the file contains is
        // compared with what was sent.
        EXPECT_EQ(onDisk, (aData + big + uncommitted).substr(0, onDisk.size()));
        // Killed while the transaction is open and the connection still exists, so the server gets
        // no chance to clean up. The restart has to find the uncommitted end of the pack and
        // remove it.
        srv.kill9();
    }
    ASSERT_TRUE(start());
    EXPECT_EQ(dataFiles(state), std::vector<std::string>{std::to_string(idA)});
    EXPECT_EQ(fileText(state + "/data/" + std::to_string(idA)), part1 + part2 + part3 + big)
        << "the uncommitted data is cut off";
    Conn c(srv.port());
    signOnNode(c);
    uint32_t home = fsIdOf(c, "/home");
    EXPECT_EQ(names(records(query(c, backQry({home, {"/home/u", "/*"}})))),
              (std::multiset<std::string>{"/home/u/a.bin", "/home/u/b.bin"}));
    // An attribute update keeps the version's data.
    ASSERT_EQ(transaction(c, {backUpd(home, a, nullptr, "A-new")}), kCommit);
    EXPECT_EQ(fileText(state + "/data/" + std::to_string(idA)), part1 + part2 + part3 + big);
    // Deleting the file space removes every data file.
    ASSERT_EQ(transaction(c, {fsDel(home, 1)}), kCommit);
    EXPECT_TRUE(dataFiles(state).empty());
}

// A pack write that fails (here: past the file size limit) ends the transaction in an abort for a server
// failure, not in a commit of part of the data; the data is cut off again and the session can still commit.
TEST_F(ObjectVerbs, DataThatCannotBeWrittenAbortsItsTransaction)
{
    // The server may write no file past 1 MiB (and is not killed for trying): a pack of 2 MiB cannot be written.
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    // Only the soft limit is lowered. The hard limit stays, so the test process can raise its own
    // limit again right after the start.
    small.rlim_cur = 1u << 20;
    // The limit and an ignored signal pass on to the program started from here. With the default
    // action the first write past the limit would kill the server instead of returning an error.
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after limit and handler are restored. An ASSERT at this
    // place would leave the function and let the later tests run with the small limit.
    const bool up = start(kInit);
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, handler);
    ASSERT_TRUE(up);
    Conn c(srv.port());
    signOnNode(c);
    ASSERT_EQ(transaction(c, {fsAdd("/home")}), kCommit);
    const uint32_t home = fsIdOf(c, "/home");
    std::vector<Bytes> verbs = {backIns({home, {"/home/u", "/big.bin"}})};
    std::string piece(30000, 'x');
    piece[0] = 0;
    piece[1] = 4;
    verbs.push_back(dataVerb(piece));
    piece.assign(30000, 'y');
    // With the first piece these make 71 times 30000, or 2,130,000 bytes, about twice what the
    // server can write to one file.
    for (int i = 0; i < 70; ++i) verbs.push_back(dataVerb(piece));
    EXPECT_EQ(transaction(c, verbs), (Vote{2, 6}));
    EXPECT_TRUE(records(query(c, backQry({home, {"/home/u", "/*"}}))).empty());
    EXPECT_NE(fileText(state + "/server.log").find("cannot write object data"), std::string::npos)
        << fileText(state + "/server.log");
    // The failed data is cut off again: a small object still fits and commits.
    ASSERT_EQ(transaction(c, {backIns({home, {"/home/u", "/small.bin"}}), dataVerb(std::string("\x00\x04small", 7))}),
              kCommit);
    EXPECT_EQ(names(records(query(c, backQry({home, {"/home/u", "/*"}})))),
              (std::multiset<std::string>{"/home/u/small.bin"}));
}

TEST_F(ObjectVerbs, VerbLogNamesObjectsIdsAndSizes)
{
    startWithFileSpaces();
    const Name a{"/home/u", "/a.txt"};
    // The literal is split after \x04 because the following "e" is a hexadecimal digit and would
    // be read as part of the escape. The explicit length of 6 keeps the leading zero byte.
    ASSERT_EQ(transaction(*c, {backIns({home, a, 1, "u", "attr", 2048}), dataVerb(std::string("\0\x04"
                                                                                              "ello",
                                                                                              6))}),
              kCommit);
    uint64_t id = records(query(*c, backQry({home, a}))).at(0).id;
    Answer active = query(*c, V(96, 9).u32(4, home).u8(8, 1).done());
    ASSERT_EQ(active.records.size(), 1u);
    const Bytes &d = active.records[0];
    char ins[32];
    // The server stamps the insertion date, so the test cannot know it beforehand. It is taken
    // from the record, year from bytes 24 and 25, and turned into the form that the log uses.
    snprintf(ins, sizeof ins, "%04u-%02u-%02uT%02u:%02u:%02u", d[24] << 8 | d[25], d[26], d[27], d[28], d[29], d[30]);
    std::string h = std::to_string(home);
    // The sizes follow from the data: attr=24 is the 20-byte header with the four characters
    // "attr", and the Data verb of 10 bytes is a 4-byte header with 6 bytes of content.
    std::vector<std::vector<std::string>> want = {
        {"S1 in 141 BackIns", "fs=" + h + " type=1 hl=/home/u/ ll=a.txt cg=7 mc=3 owner=u attr=24 est=2048 wait=1"},
        {"S1 in 7 Data 10 bytes=6"},
        {"S1 stored id=" + std::to_string(id) + " repo=backup size=6 file=" + std::to_string(id)},
        {"S1 in 71 BackQry", "node=ALPHA fs=" + h + " type=255 hl=/home/u/ ll=a.txt owner=\\x18 state=255 flag=2"},
        {"S1 out 14 BackQryResp",
         "fs=" + h + " type=1 hl=/home/u/ ll=a.txt cg=7 mc=3 owner=u id=" + std::to_string(id) + " state=1"},
        {"S1 in 96 BackActiveQry 9 fs=" + h + " type=1"},
    };
    for (const auto &texts : want) {
        std::string line;
        if (texts.size() == 1) line = srv.awaitLog({texts[0]});
        else line = srv.awaitLog({texts[0], texts[1]});
        EXPECT_NE(line, "") << texts.back() << "\n" << srv.logText();
    }
    // This line is compared as a whole, so a change in the order or spelling of its fields fails
    // here. The 74 is the fixed part of 36 plus 8, 5, 1 and 24 bytes of fields.
    EXPECT_EQ(srv.awaitLog({"S1 out 97 BackActiveQryResp"}),
              std::string("S1 out 97 BackActiveQryResp 74 hl=/home/u/ ll=a.txt cg=7 mc=3 owner=u ins=") + ins +
                  " attr=24");
}

TEST_F(ObjectVerbs, EbcdicServerConvertsNamesButNotWildcards)
{
    ASSERT_TRUE(start(std::string(kInit) + "SET CODEPAGE EBCDIC\n"));
    conn = std::make_unique<Conn>(srv.port());
    c = conn.get();
    signOnNode(*c, ebcdic("ALPHA"));
    ASSERT_EQ(transaction(*c, {fsAdd(ebcdic("ROOTFS"), ebcdic("UFS"))}), kCommit);
    // The star is added after the conversion, so enc still recognises it and sends 0x18. Converted
    // with the name, it would be another byte and no wildcard.
    std::vector<FsRec> fs = fileSpaces(query(*c, fsQry(ebcdic("ROOT") + "*", ebcdic("ALPHA").c_str())));
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].name, ebcdic("ROOTFS"));
    EXPECT_EQ(fs[0].type, ebcdic("UFS"));
    EXPECT_NE(srv.awaitLog({"S1 in 176 FSAdd", "name=ROOTFS type=UFS"}), "") << srv.logText();
}

// How far the session has come when the bad verb is sent: signed on only, with an open
// transaction, or with a BackIns in it, so that data verbs have an object to belong to.
enum class Before { SignedOn, InTxn, AfterInsert };

// A policy whose class has a backup copy group (id 1, the first row) and an archive copy group (id 2).
const char *kTwoGroups = "DEFINE DOMAIN d\nDEFINE POLICYSET d p\nDEFINE MGMTCLASS d p c\nDEFINE COPYGROUP d p c\n"
                         "DEFINE COPYGROUP d p c TYPE ARCHIVE\n";

// A BackIns of /home/a whose attribute data is given as it travels.
Bytes backInsWithAttr(const std::string &attr)
{
    // attrBlock would put a correct header in front of the attribute data. To send a wrong one,
    // this takes the fixed part of a valid verb, drops its fields and appends them again with
    // `attr` unchanged.
    Bytes v = backIns({1, {"/home", "/a"}, 1, "u", "", 0});
    Bytes head(v.begin(), v.begin() + 43);
    V out(141, 43);
    out.vb.b = head;
    return out.field(9, "/home/").field(13, "a").field(25, "u").field(29, attr).done();
}

TEST_F(ObjectVerbs, MalformedOrMisplacedObjectVerbsCloseTheSession)
{
    const Name n{"/home", "/a"};
    Bytes zeroFs = backIns({0, n});
    Bytes wait3 = backIns({1, n});
    wait3[42] = 3;
    // Changes the length of the file name, the second half of the pair at 13, to 200 although the
    // verb holds one byte there.
    Bytes past = backIns({1, n});
    put16(past, 15, 200);
    Bytes gap = backIns({1, n});
    put16(gap, 13, 7); // the low-level name one byte after the high-level name's end
    Bytes badDate = backQry({1, n});
    // The point-in-time date starts at 36 with two bytes of year, so the month is at 38.
    badDate[38] = 13; // month 13
    Bytes longDel = V(136, 13).u64(4, 1).done();
    Bytes noMc = backIns({1, n});
    put32(noMc, 21, 0);
    Bytes updBits = backUpd(1, n, "o", nullptr);
    // 5 is the valid owner bit 1 plus bit 4, which no update action of this verb uses.
    put16(updBits, 21, 5);
    // Names sent without the boundary shift, or shifted twice.
    Bytes unshifted = V(141, 43)
                          .u32(4, 1)
                          .u8(8, 1)
                          .field(9, "/home")
                          .field(13, "/a")
                          .u32(17, kCg)
                          .u32(21, kMc)
                          .field(25, "u")
                          .field(29, attrBlock("x"))
                          .u8(42, 1)
                          .done();
    Bytes twice = V(140, 21).u32(4, 1).u8(8, 2).field(9, "/home/").field(13, "/a").u32(17, kCg).done();
    Bytes renameTo =
        V(150, 25).u32(4, 1).u8(8, 1).field(9, "/home/").field(13, "a").field(17, "/home").field(21, "b").done();
    // These two verbs are well formed but name the copy group of the other kind. The server can
    // tell only with the policy of kTwoGroups, so their cases start it with that policy.
    Bytes archiveGroup = backIns({1, n});
    put32(archiveGroup, 17, 2);
    Bytes backupGroup = archIns({1, n, 1, "u", "attr", 0, "d"});
    put32(backupGroup, 17, 1);
    Bytes hugeEstimate = backIns({1, n, 1, "u", "attr", 0x8000000000000000ull});
    std::string otherKind = attrBlock("x"), version11 = attrBlock("x"), tooLong = attrBlock("x");
    otherKind[0] = otherKind[1] = 7;
    version11[5] = 11;
    tooLong[4] = 2; // announces 2 bytes where 1 follows
    // Twenty bytes of header followed by 76 of content, and the header announces the same 76
    // (0x4C). The announcement is therefore consistent, and the refusal has to come from the size
    // of the block itself.
    std::string platform = std::string("\x06\x06\x14\x00\x4C\x0C", 6) + std::string(14 + 76, '\0');
    // The client's own attributes of a regular file (mode 0100644), sent with an estimate of 1,000 bytes.
    std::string clientFile = std::string("\x06\x06\x14\x00\x4D\x0C", 6) + std::string(14 + 77, '\0');
    clientFile[20 + 5 + 2] = '\x81';
    // The two bytes 0x81 and 0xA4 together are octal 0100644. They make the server see a regular
    // file, for which it then checks the estimate.
    clientFile[20 + 5 + 3] = '\xA4';
    Bytes oddEstimate = backInsWithAttr(clientFile);
    // The estimate starts at 33, so 37 is its low word. 1000 is not a multiple of 1024 and has to
    // be refused.
    put32(oddEstimate, 37, 1000);
    // Year 65535 with a time of day is no date, not plus infinity.
    Bytes lateBound = archQry({1, n, "*", kMinusInf, {0xFF, 0xFF, 12, 31, 23, 59, 59}});
    struct Case {
        const char *what;
        Before before;
        Bytes verb;
        const char *logged;
        // The two defaults let most rows stop after the logged text. The verbs in `first` have to
        // be acceptable themselves, as the test expects the close for the last verb only.
        std::vector<Bytes> first = {}; // sent before the verb, after what before names
        const char *init = "";
    };
    const std::vector<Case> cases = {
        {"file-space id 0", Before::InTxn, zeroFs, "bad BackIns: file-space id is 0"},
        {"management class 0", Before::InTxn, noMc, "bad BackIns: management class is 0"},
        {"mount-wait byte 3", Before::InTxn, wait3, "bad BackIns: mount-wait byte 3 is not 1 or 2"},
        {"field past the verb", Before::InTxn, past, "runs past the verb's"},
        {"fields with a gap", Before::InTxn, gap, "bad BackIns: low-level name at offset 7 where 6 was expected"},
        {"date with month 13", Before::InTxn, badDate, "bad BackQry: point-in-time date"},
        {"ArchDel one byte long", Before::InTxn, longDel, "bad ArchDel is 13 bytes long instead of 12"},
        {"update action bits", Before::InTxn, updBits, "bad BackUpd: update action 0x0005 has bits outside 0x03"},
        {"repository 12", Before::InTxn, fsDel(1, 12), "bad FSDel: repository 12 is not 1, 10 or 11"},
        {"access kind 9", Before::InTxn, authDef(9, "B", "*", 0, n), "bad AuthDef: access kind 9 is not 10 or 11"},
        {"empty file-space name", Before::InTxn, fsAdd(""), "file-space name length 0 outside 1 to 1024"},
        {"insert outside a transaction", Before::SignedOn, backIns({1, n}),
         "close unexpected BackIns (141), no transaction is open"},
        {"data without an object", Before::InTxn, dataVerb("x"),
         "close unexpected Data (7), no object of this transaction takes data"},
        {"query after an insert", Before::AfterInsert, fsQry("*"),
         "close unexpected FSQry (179), a query must be the only verb of its transaction"},
        {"data after a delete",
         Before::AfterInsert,
         dataVerb("x"),
         "close unexpected Data (7), no object",
         {backDel(1, n)}},
        // What the protocol's rules forbid a client to send.
        {"path not shifted", Before::InTxn, unshifted,
         "bad BackIns: the high-level name does not end with the delimiter"},
        {"path shifted twice", Before::InTxn, twice, "bad BackDel: the low-level name begins with the delimiter"},
        {"new path of a rename not shifted", Before::InTxn, renameTo,
         "bad BackRename: the new high-level name does not end with the delimiter"},
        {"archive copy group in BackIns",
         Before::InTxn,
         archiveGroup,
         "bad BackIns: copy group 2 is an archive copy group",
         {},
         kTwoGroups},
        {"backup copy group in ArchIns",
         Before::InTxn,
         backupGroup,
         "bad ArchIns: copy group 1 is a backup copy group",
         {},
         kTwoGroups},
        {"size estimate of 2^63 bytes", Before::InTxn, hugeEstimate,
         "bad BackIns: size estimate 9223372036854775808 is beyond 2^63 - 1 bytes"},
        {"client file estimated at 1,000 bytes", Before::InTxn, oddEstimate,
         "bad BackIns: size estimate 1000 of an object of mode 0100644 is not a whole number of KiB"},
        {"year 65535 with a time", Before::InTxn, lateBound,
         "bad ArchQry: insertion date upper bound FFFF0C1F173B3B is not a date"},
        {"attribute data without a header", Before::InTxn, backInsWithAttr("attr"),
         "bad BackIns: attribute data of 4 bytes is shorter than its 20-byte header"},
        {"attribute header of another kind", Before::InTxn, backInsWithAttr(otherKind),
         "bad BackIns: attribute header of the unknown kind 7/7"},
        {"attribute version 11", Before::InTxn, backInsWithAttr(version11),
         "bad BackIns: attribute version 11 is not 12"},
        {"attribute header that announces more", Before::InTxn, backInsWithAttr(tooLong),
         "bad BackIns: the attribute field holds 1 bytes after its header, not the 2 it announces"},
        {"platform attribute block of 76 bytes", Before::InTxn, backInsWithAttr(platform),
         "bad BackIns: platform attribute block of 76 bytes instead of 77"},
        {"ExtendedData in a small-buffer session", Before::AfterInsert,
         extended(256, Bytes{0, 4, 2, 0, 0, 0, 0, 0, 0, 0, 1, 'x'}),
         "bad ExtendedData: ExtendedData in a session without large buffers"},
        {"unknown stream version", Before::AfterInsert,
         dataVerb(std::string("\0\x07"
                              "data",
                              6)),
         "bad Data: object data stream version 7 is not 1 to 4"},
        {"stream version in a second verb",
         Before::AfterInsert,
         dataVerb(std::string("\x09", 1)),
         "bad Data: object data stream version 9 is not 1 to 4",
         {dataVerb(std::string("\0", 1))}},
        {"data after BackUpd",
         Before::InTxn,
         dataVerb(std::string("\0\x04", 2)),
         "bad Data: data after BackUpd, which carries no object data",
         {backUpd(1, n, nullptr, "a")}},
        {"ArchUpd from a server below 3.1.2.1", Before::InTxn, archUpdDescription(1, "x"),
         "bad ArchUpd: no such verb at server level 3.1.0.0 (it comes with 3.1.2.1)"},
    };
    // Each case needs a server of its own, because the session is closed at its end and the log is
    // searched for session S1. No file space is registered, yet the verbs name id 1: the expected
    // messages concern the form of a verb or its place, not a missing file space.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + k.init));
        Conn c(s.port());
        signOnNode(c);
        // The braces keep the ASSERT macro, which contains an if and else of its own, from
        // tangling with the outer if.
        if (k.before != Before::SignedOn) { ASSERT_TRUE(c.send(beginTxn())); }
        if (k.before == Before::AfterInsert) { ASSERT_TRUE(c.send(backIns({1, n}))); }
        for (const Bytes &v : k.first) ASSERT_TRUE(c.send(v));
        ASSERT_TRUE(c.send(k.verb));
        EXPECT_TRUE(c.closedByPeer());
        // Checks the reason and not just the close, since a verb that broke another rule than the
        // intended one would close the session as well.
        EXPECT_NE(s.awaitLog({"S1 ", k.logged}), "") << s.logText();
        EXPECT_NE(s.awaitLog({"S1 close "}), "");
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(ObjectVerbs, MalformedQueryAnswersOnRequest)
{
    // The fault goes to the first session: its first file-space record has a name field past the verb's end.
    ASSERT_TRUE(start(std::string(kInit) + "FAULT MALFORM FIELDPAST VERB FSQryResp\n"));
    Conn d(srv.port());
    signOnNode(d);
    ASSERT_EQ(transaction(d, {fsAdd("/home")}), kCommit);
    ASSERT_TRUE(d.send(beginTxn()));
    ASSERT_TRUE(d.send(fsQry("*")));
    // Reads the raw bytes, as the test wants the broken verb exactly as it arrived.
    Bytes got = d.read(1 << 16);
    ASSERT_GE(got.size(), 53u);
    EXPECT_EQ(got[2], 180);
    // Offset plus length of the name pair must exceed the variable area, which is what remains of
    // the verb after its fixed 53 bytes.
    EXPECT_GT(get16(got, 4) + get16(got, 6), got.size() - 53);
    EXPECT_NE(srv.awaitLog({"S1 out-bad FIELDPAST FSQryResp"}), "") << srv.logText();
}

TEST_F(ObjectVerbs, LaterQueryAnswerMalformedOnRequest)
{
    // The second record of the list is the spoilt one: the first arrives whole, then the cut verb.
    ASSERT_TRUE(start(std::string(kInit) + "FAULT MALFORM TRUNCATED VERB FSQryResp NTH 2\n"));
    Conn d(srv.port());
    signOnNode(d);
    // Two file spaces are needed for the fault to have a second record to hit.
    ASSERT_EQ(transaction(d, {fsAdd("/home"), fsAdd("/usr")}), kCommit);
    ASSERT_TRUE(d.send(beginTxn()));
    ASSERT_TRUE(d.send(fsQry("*")));
    Bytes first = d.verb();
    ASSERT_GE(first.size(), 53u);
    EXPECT_EQ(first[2], 180);
    Bytes got = d.read(1 << 16);
    ASSERT_GE(got.size(), 4u);
    // The cut verb still announces a consistent length, equal to the bytes that arrived. A reader
    // that trusts the length alone would take it for whole.
    EXPECT_EQ(get16(got, 0), got.size());
    EXPECT_LT(got.size(), first.size());
    EXPECT_NE(srv.awaitLog({"S1 out-bad TRUNCATED FSQryResp"}), "") << srv.logText();
    EXPECT_NE(srv.awaitLog({"S1 out 180 FSQryResp ", "name=/home"}), "") << srv.logText();
}

} // namespace
