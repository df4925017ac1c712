// Inventory of the test server (see srvinv.h): SQL over the file-space, object and access-rule tables, the
// wildcard matcher of encoded patterns, date keys and the process-wide object id counter.
#include "tools/testsrv/srvinv.h"
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvverb.h"
#include <algorithm>
#include <ctime>
#include <functional>
#include <mutex>

namespace tsrv {

namespace {

// A database error has reason 0 and the statement's text, while refuse() gives one of the kReason
// codes. Success in the functions below is a default Refusal, so reason 0 alone does not tell the
// two apart.
Refusal failed(Stmt &st) { return {0, st.error()}; }

Refusal refuse(unsigned reason, std::string why) { return {reason, std::move(why)}; }

// The columns of a copy in the order readObject takes them.
constexpr const char *kObjectColumns =
    "id, node, fsid, hl, ll, repository, objtype, owner, mgmtclass, copygroup, active, inserted, deactivated, "
    "expires, description, estimate, size, attrib, datafile, dataoffset";

// Reads into o in place: a caller that reads row after row into the same record keeps the storage of its texts.
void readObject(Stmt &st, StoredObject &o)
{
    // The numbers are positions in kObjectColumns; a column put in the middle of that list shifts
    // every later read here.
    o.id = st.colNum(0);
    st.colTextTo(1, o.node);
    o.fsid = static_cast<uint32_t>(st.colNum(2));
    st.colBytesTo(3, o.hl);
    st.colBytesTo(4, o.ll);
    o.repository = static_cast<unsigned>(st.colNum(5));
    o.objType = static_cast<unsigned>(st.colNum(6));
    st.colTextTo(7, o.owner);
    o.mgmtClass = static_cast<uint32_t>(st.colNum(8));
    o.copyGroup = static_cast<uint32_t>(st.colNum(9));
    o.active = st.colNum(10) != 0;
    o.inserted = st.colNum(11);
    o.deactivated = st.colNum(12);
    o.expires = st.colNum(13);
    st.colBytesTo(14, o.description);
    // SQLite integers are signed 64-bit. The cast undoes the one made when the row was stored, so
    // a value of 2^63 or more comes back unchanged although the table shows it as negative.
    o.estimate = static_cast<uint64_t>(st.colNum(15));
    o.size = static_cast<uint64_t>(st.colNum(16));
    st.colBytesTo(17, o.attrib);
    st.colTextTo(18, o.dataFile);
    o.dataOffset = static_cast<uint64_t>(st.colNum(19));
}

void readFileSpace(Stmt &st, FileSpace &f)
{
    // The positions follow kFsColumns, which fsFind and fsList both select.
    f.id = st.colNum(0);
    f.node = st.colText(1);
    f.name = st.colText(2);
    f.type = st.colText(3);
    f.info = st.colBytes(4);
    f.delimiter = static_cast<unsigned>(st.colNum(5));
    f.fsWord = static_cast<unsigned>(st.colNum(6));
    f.capacity = static_cast<uint64_t>(st.colNum(7));
    f.occupancy = static_cast<uint64_t>(st.colNum(8));
    f.backupStart = st.colNum(9);
    f.backupEnd = st.colNum(10);
}

constexpr const char *kFsColumns =
    "id, node, name, type, info, delimiter, fsword, capacity, occupancy, backup_start, backup_end";

// Binds node, fsid, objtype, hl, ll as ?1 to ?5: the key of a backup object's versions.
void bindKey(Stmt &st, const StoredObject &k)
{
    // The numbers must agree with kKeyWhere. Statements that add values of their own to this key
    // start at ?6.
    st.text(1, k.node);
    st.num(2, k.fsid);
    st.num(3, k.objType);
    st.bytes(4, k.hl);
    st.bytes(5, k.ll);
}

// The repository is fixed here, so a statement with this key leaves archive copies of the same
// name alone.
constexpr const char *kKeyWhere = "node = ?1 AND fsid = ?2 AND objtype = ?3 AND hl = ?4 AND ll = ?5 "
                                  "AND repository = 11";

// For messages only: the two name parts run together and control bytes, the wildcards 0x18 and
// 0x19 among them, show as a question mark. Bytes from 0x80 up pass unchanged; the unsigned cast
// keeps them from comparing as negative where char is signed.
std::string nameText(const StoredObject &k)
{
    std::string s = k.hl + k.ll;
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return s;
}

// Updates the versions of k with "UPDATE objects SET <set> WHERE <key><where>", binding its own values from ?6;
// refused as missing when no version changed.
Refusal changeVersions(Db &db, const char *set, const char *where, const StoredObject &k,
                       const std::function<void(Stmt &)> &bindValues, const char *missing)
{
    // Only set and where go into the SQL text, and the callers pass literals; names and values are
    // bound. For backDeactivate the result is "UPDATE objects SET active = 0, deactivated = ?6
    // WHERE" followed by the key and " AND active = 1".
    std::string sql = std::string("UPDATE objects SET ") + set + " WHERE " + kKeyWhere + where;
    Stmt st(db.raw(), sql.c_str());
    bindKey(st, k);
    bindValues(st);
    if (st.step() != SQLITE_DONE) return failed(st);
    // SQLite counts the rows the UPDATE matched, even where the new value equals the old one, so
    // repeating a rebind still succeeds. The count belongs to the connection's last change and has
    // to be read before another statement changes rows.
    if (sqlite3_changes(db.raw()) == 0) return refuse(kReasonNoMatch, missing + nameText(k));
    return {};
}

// Binds a rule's node, kind, file space, names and grantee as ?1 to ?7.
void bindRule(Stmt &st, const AccessRule &r)
{
    // ruleAdd uses this numbering in both its SELECT and its INSERT and binds by_owner itself as
    // ?8. The kind goes into the repository column.
    st.text(1, r.node);
    st.num(2, r.kind);
    st.num(3, r.fsid);
    st.bytes(4, r.hl);
    st.bytes(5, r.ll);
    st.bytes(6, r.toNode);
    st.bytes(7, r.toOwner);
}

// The lookup is by node and id together, so the id of another node's file space counts as absent.
bool haveFileSpace(Db &db, const std::string &node, int64_t id)
{
    FileSpace f;
    return fsFind(db, node, id, f);
}

} // namespace

// Both arguments are compared byte by byte: 0x18 stands for any run of bytes, also an empty one,
// and 0x19 for exactly one. With * for 0x18, "abcbd" against "a*bd" first pairs the b at index 1,
// fails on c, goes back, and succeeds with the b at index 3.
bool patternMatch(std::string_view text, std::string_view pattern)
{
    // Greedy matching that goes back to the last 0x18 on a mismatch: linear in practice, and never recursive.
    size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        // Tested before the literal comparison, because a 0x18 in the text would otherwise pair
        // with the wildcard as an ordinary byte and use it up.
        if (p < pattern.size() && pattern[p] == '\x18') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == '\x19' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            // Lets the last 0x18 swallow one more byte and tries the rest of the pattern again.
            // Going back to an earlier 0x18 is not needed: what precedes the last one has matched
            // already, at the earliest place it could.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '\x18') ++p;
    // The text is used up, so what is left of the pattern may only be 0x18. An empty pattern
    // therefore matches only an empty text.
    return p == pattern.size();
}

// Packs a date into a decimal number that sorts by time: two bytes that give 2024 and then 3, 5,
// 14, 7, 9 become 20240305140709. The order holds while each of the five single bytes is below
// 100.
uint64_t dateKey(const unsigned char d[7])
{
    uint64_t k = GetTwo(d);
    for (int i = 2; i < 7; ++i) k = k * 100 + d[i];
    return k;
}

uint64_t timeKey(int64_t seconds)
{
    // Zero stands for a time that is not set and keeps the key 0, below the key of any real date,
    // instead of turning into whatever date putDate makes of it.
    if (seconds == 0) return 0;
    unsigned char d[7];
    putDate(d, seconds);
    return dateKey(d);
}

// The counter is read from the database once per process and then runs in memory, so it serves one
// database. The lock also covers that first read; otherwise two sessions could start from the same
// number. An id drawn but not stored leaves a gap.
int64_t nextObjectId(Db &db)
{
    static std::mutex mutex;
    static int64_t next = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (next == 0) {
        // The sequence remembers ids of deleted copies too, so that no id is ever given twice.
        Stmt st(db.raw(), "SELECT MAX(COALESCE((SELECT MAX(id) FROM objects), 0), "
                          "COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'objects'), 0))");
        // With 40 as the largest id in the table and 57 in the sequence the first id is 58; with
        // both empty it is 1. That is why 0 can mean "not read yet".
        next = (st.ok() && st.step() == SQLITE_ROW ? st.colNum(0) : 0) + 1;
    }
    return next++;
}

// False leaves out untouched, whether the row is missing or the statement failed; callers here
// treat both as "no such file space".
bool fsFind(Db &db, const std::string &node, int64_t id, FileSpace &out)
{
    std::string sql = std::string("SELECT ") + kFsColumns + " FROM filespaces WHERE node = ?1 AND id = ?2";
    Stmt st(db.raw(), sql.c_str());
    st.text(1, node);
    st.num(2, id);
    if (!st.ok() || st.step() != SQLITE_ROW) return false;
    readFileSpace(st, out);
    return true;
}

// Returns the error text, empty on success. When a step fails, out still holds the rows read
// before it.
std::string fsList(Db &db, const std::string &node, std::vector<FileSpace> &out)
{
    out.clear();
    std::string sql = std::string("SELECT ") + kFsColumns + " FROM filespaces WHERE node = ?1 ORDER BY id";
    Stmt st(db.raw(), sql.c_str());
    if (!st.ok()) return st.error();
    st.text(1, node);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        out.emplace_back();
        readFileSpace(st, out.back());
    }
    return rc == SQLITE_DONE ? "" : st.error();
}

Refusal fsAdd(Db &db, const FileSpace &f)
{
    {
        // Asked first so that a duplicate is answered with kReasonExists instead of a database
        // error. Names are compared within one node; two nodes may use the same one.
        Stmt st(db.raw(), "SELECT id FROM filespaces WHERE node = ?1 AND name = ?2");
        st.text(1, f.node);
        st.text(2, f.name);
        if (st.ok() && st.step() == SQLITE_ROW)
            return refuse(kReasonExists, "file space " + f.name + " of " + f.node + " exists already");
    }
    // The id is left out, so the database assigns it, and it is not handed back: a caller that
    // needs it has to look the file space up.
    Stmt st(db.raw(), "INSERT INTO filespaces(node, name, type, info, delimiter, fsword, capacity, occupancy) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    st.text(1, f.node);
    st.text(2, f.name);
    st.text(3, f.type);
    st.bytes(4, f.info);
    st.num(5, f.delimiter);
    st.num(6, f.fsWord);
    st.num(7, static_cast<int64_t>(f.capacity));
    st.num(8, static_cast<int64_t>(f.occupancy));
    return st.step() == SQLITE_DONE ? Refusal{} : failed(st);
}

Refusal fsUpdate(Db &db, const std::string &node, int64_t id, unsigned action, const FileSpace &v, int64_t now)
{
    // The row is read whole, the fields whose bits are set in action are replaced, and the row is
    // written back. An action of 0x21, for example, changes the name and the occupancy and
    // rewrites the rest with its old values.
    FileSpace f;
    // This also proves that the file space belongs to the node, which is why the UPDATE below can
    // go by id alone.
    if (!fsFind(db, node, id, f)) return refuse(kReasonNoMatch, node + " has no file space " + std::to_string(id));
    if (action & 0x01) {
        // Excludes the file space itself, so that giving it the name it already has is not refused
        // as a duplicate.
        Stmt st(db.raw(), "SELECT id FROM filespaces WHERE node = ?1 AND name = ?2 AND id <> ?3");
        st.text(1, node);
        st.text(2, v.name);
        st.num(3, id);
        if (st.ok() && st.step() == SQLITE_ROW)
            return refuse(kReasonExists, "file space " + v.name + " of " + node + " exists already");
        f.name = v.name;
    }
    if (action & 0x02) f.type = v.type;
    if (action & 0x04) f.info = v.info;
    // The backup times are the server's own: the bits merely say which of them to set to now, and
    // v's times are ignored.
    if (action & 0x08) f.backupStart = now;
    if (action & 0x10) f.backupEnd = now;
    if (action & 0x20) f.occupancy = v.occupancy;
    if (action & 0x40) f.capacity = v.capacity;
    if (action & 0x80) f.delimiter = v.delimiter;
    Stmt st(db.raw(), "UPDATE filespaces SET name = ?2, type = ?3, info = ?4, delimiter = ?5, capacity = ?6, "
                      "occupancy = ?7, backup_start = ?8, backup_end = ?9 WHERE id = ?1");
    st.num(1, id);
    st.text(2, f.name);
    st.text(3, f.type);
    st.bytes(4, f.info);
    st.num(5, f.delimiter);
    st.num(6, static_cast<int64_t>(f.capacity));
    st.num(7, static_cast<int64_t>(f.occupancy));
    st.num(8, f.backupStart);
    st.num(9, f.backupEnd);
    return st.step() == SQLITE_DONE ? Refusal{} : failed(st);
}

Refusal fsDelete(Db &db, const std::string &node, int64_t id, unsigned repository, std::vector<std::string> &dataFiles)
{
    if (!haveFileSpace(db, node, id)) return refuse(kReasonNoMatch, node + " has no file space " + std::to_string(id));
    // Makes objInsert forget the file space it checked last, because this call may remove it.
    // Otherwise the next insert would skip its check and store a copy in a file space that is
    // gone.
    db.insertFsId = -1;
    Account a;
    // Each repository asked for needs its own permission; for kRepoAll both flags must be 1, and a
    // node without an account is refused.
    bool known = db.findAccount("node", node, a);
    bool backup = repository == kRepoAll || repository == kRepoBackup;
    bool archive = repository == kRepoAll || repository == kRepoArchive;
    if (!known || (backup && a.backDelete != 1) || (archive && a.archDelete != 1))
        return refuse(kReasonNotPermitted, node + " may not delete the " +
                                               (backup && archive ? "copies"
                                                : backup          ? "backups"
                                                                  : "archives") +
                                               " of its file spaces");
    const char *which = backup && archive ? "" : backup ? " AND repository = 11" : " AND repository = 10";
    {
        // The names are collected before the DELETE, since afterwards no row tells them. They are
        // appended, one for each row, so a file named by several rows appears several times. They
        // are there even when a later statement fails, so the files may go only after success.
        std::string sql = std::string("SELECT datafile FROM objects WHERE fsid = ?1 AND datafile <> ''") + which;
        Stmt st(db.raw(), sql.c_str());
        st.num(1, id);
        while (st.step() == SQLITE_ROW) dataFiles.push_back(st.colText(0));
    }
    std::string sql = std::string("DELETE FROM objects WHERE fsid = ?1") + which;
    Stmt del(db.raw(), sql.c_str());
    // The node need not be in the condition: the lookup at the top has tied this id to it.
    del.num(1, id);
    if (del.step() != SQLITE_DONE) return failed(del);
    // The file space goes when nothing is left in it, and with it the rules that name it.
    Stmt left(db.raw(), "SELECT COUNT(*) FROM objects WHERE fsid = ?1");
    // Counts both repositories. Deleting just the backups of a file space that also has archive
    // copies therefore leaves the file space and its rules in place.
    left.num(1, id);
    if (left.step() != SQLITE_ROW) return failed(left);
    if (left.colNum(0) == 0) {
        // Rules with file space 0 apply to all file spaces and stay.
        for (const char *s : {"DELETE FROM access_rules WHERE fsid = ?1", "DELETE FROM filespaces WHERE id = ?1"}) {
            Stmt st(db.raw(), s);
            st.num(1, id);
            if (st.step() != SQLITE_DONE) return failed(st);
        }
    }
    return {};
}

Refusal objInsert(Db &db, const StoredObject &o, int64_t now)
{
    // Db remembers the file space checked last, so a run of objects for the same one costs a
    // single lookup. Node and id must both agree, since the check was for the pair.
    if (db.insertFsId != o.fsid || db.insertFsNode != o.node) {
        if (!haveFileSpace(db, o.node, o.fsid))
            return refuse(kReasonNoMatch, o.node + " has no file space " + std::to_string(o.fsid));
        db.insertFsNode = o.node;
        db.insertFsId = o.fsid;
    }
    if (o.repository == kRepoBackup) {
        // Retires the current version before the new one goes in, which keeps one active version
        // to a name and type. Archive copies skip this, so several of the same name stand side by
        // side. No transaction is opened here: if the INSERT fails, undoing this step is up to the
        // caller.
        std::string sql = std::string("UPDATE objects SET active = 0, deactivated = ?6 WHERE ") + kKeyWhere +
                          " AND active = 1";
        Stmt st(db.raw(), sql.c_str());
        bindKey(st, o);
        st.num(6, now);
        if (st.step() != SQLITE_DONE) return failed(st);
    }
    // A new copy is active and dated now, whatever o.active and o.inserted say. The columns
    // deactivated and expires are not given and take their defaults.
    Stmt st(db.raw(), "INSERT INTO objects(id, node, fsid, hl, ll, repository, objtype, owner, mgmtclass, copygroup, "
                      "active, inserted, description, estimate, size, attrib, datafile, dataoffset) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
    st.num(1, o.id);
    st.text(2, o.node);
    st.num(3, o.fsid);
    st.bytes(4, o.hl);
    st.bytes(5, o.ll);
    st.num(6, o.repository);
    st.num(7, o.objType);
    st.text(8, o.owner);
    st.num(9, o.mgmtClass);
    st.num(10, o.copyGroup);
    st.num(11, now);
    st.bytes(12, o.description);
    st.num(13, static_cast<int64_t>(o.estimate));
    st.num(14, static_cast<int64_t>(o.size));
    st.bytes(15, o.attrib);
    st.text(16, o.dataFile);
    st.num(17, static_cast<int64_t>(o.dataOffset));
    return st.step() == SQLITE_DONE ? Refusal{} : failed(st);
}

Refusal backUpdate(Db &db, const StoredObject &k, unsigned action, const std::string *newDataFile, uint64_t newSize,
                   std::string &oldDataFile)
{
    // Only the active version is changed; inactive ones keep their owner, attributes and data.
    std::string sql = std::string("SELECT id, datafile FROM objects WHERE ") + kKeyWhere + " AND active = 1";
    Stmt find(db.raw(), sql.c_str());
    bindKey(find, k);
    if (find.step() != SQLITE_ROW) return refuse(kReasonNoMatch, "no active backup of " + nameText(k));
    int64_t id = find.colNum(0);
    std::string file = find.colText(1);
    // One statement serves every combination: bit 1 of action takes the owner, bit 2 the
    // attributes, and ?5 tells whether there is new data. Without newDataFile the file and size
    // stay, and newSize has no effect.
    Stmt st(db.raw(), "UPDATE objects SET owner = CASE WHEN ?2 & 1 THEN ?3 ELSE owner END, "
                      "attrib = CASE WHEN ?2 & 2 THEN ?4 ELSE attrib END, "
                      "datafile = CASE WHEN ?5 THEN ?6 ELSE datafile END, "
                      "size = CASE WHEN ?5 THEN ?7 ELSE size END WHERE id = ?1");
    st.num(1, id);
    st.num(2, action);
    st.text(3, k.owner);
    st.bytes(4, k.attrib);
    st.num(5, newDataFile ? 1 : 0);
    st.text(6, newDataFile ? *newDataFile : std::string());
    st.num(7, static_cast<int64_t>(newSize));
    if (st.step() != SQLITE_DONE) return failed(st);
    // Set only after the UPDATE succeeded, so the caller does not drop a file that the row still
    // names. Empty means that no file was replaced.
    oldDataFile = newDataFile ? file : std::string();
    return {};
}

Refusal backDeactivate(Db &db, const StoredObject &k, int64_t now)
{
    // The condition on active makes a second deactivation a refusal, so the time of the first one
    // is not overwritten.
    return changeVersions(
        db, "active = 0, deactivated = ?6", " AND active = 1", k, [&](Stmt &st) { st.num(6, now); },
        "no active backup of ");
}

Refusal backRebind(Db &db, const StoredObject &k, uint32_t copyGroup, uint32_t mgmtClass)
{
    // No condition on active: all versions of the object, inactive ones too, move to the new class
    // together.
    return changeVersions(
        db, "copygroup = ?6, mgmtclass = ?7", "", k,
        [&](Stmt &st) {
            st.num(6, copyGroup);
            st.num(7, mgmtClass);
        },
        "no backup of ");
}

Refusal backRename(Db &db, const StoredObject &k, const std::string &newHl, const std::string &newLl)
{
    // Copies k for its node, file space and type, so the new name is looked up under the same key
    // but for the names.
    StoredObject target = k;
    target.hl = newHl;
    target.ll = newLl;
    // Without this the check below would find the object's own versions and refuse the rename as a
    // duplicate. The answer is success even if there is no such backup.
    if (target.hl == k.hl && target.ll == k.ll) return {};
    {
        // Inactive versions under the new name count as well; renaming onto them would mix the
        // histories of two objects.
        std::string sql = std::string("SELECT 1 FROM objects WHERE ") + kKeyWhere;
        Stmt st(db.raw(), sql.c_str());
        bindKey(st, target);
        if (st.step() == SQLITE_ROW) return refuse(kReasonExists, "backups of " + nameText(target) + " exist already");
    }
    return changeVersions(
        db, "hl = ?6, ll = ?7", "", k,
        [&](Stmt &st) {
            st.bytes(6, newHl);
            st.bytes(7, newLl);
        },
        "no backup of ");
}

Refusal archUpdate(Db &db, const std::string &node, int64_t id, unsigned action, const StoredObject &v)
{
    // Bits 1, 2 and 4 of action select owner, attributes and description; the other columns keep
    // their values.
    Stmt st(db.raw(), "UPDATE objects SET owner = CASE WHEN ?3 & 1 THEN ?4 ELSE owner END, "
                      "attrib = CASE WHEN ?3 & 2 THEN ?5 ELSE attrib END, "
                      "description = CASE WHEN ?3 & 4 THEN ?6 ELSE description END "
                      "WHERE id = ?1 AND node = ?2 AND repository = 10");
    st.num(1, id);
    st.text(2, node);
    st.num(3, action);
    st.text(4, v.owner);
    st.bytes(5, v.attrib);
    st.bytes(6, v.description);
    if (st.step() != SQLITE_DONE) return failed(st);
    // Rows count as changed once they match, even with no bit set. Zero thus means that the id is
    // unknown, belongs to another node or is a backup, and all three get the same answer.
    if (sqlite3_changes(db.raw()) == 0)
        return refuse(kReasonNoMatch, node + " has no archive copy " + std::to_string(id));
    return {};
}

Refusal archDelete(Db &db, const std::string &node, int64_t id, std::string &dataFile)
{
    Account a;
    if (!db.findAccount("node", node, a) || a.archDelete != 1)
        return refuse(kReasonNotPermitted, node + " may not delete archive copies");
    Stmt find(db.raw(), "SELECT datafile FROM objects WHERE id = ?1 AND node = ?2 AND repository = 10");
    find.num(1, id);
    find.text(2, node);
    if (find.step() != SQLITE_ROW) return refuse(kReasonNoMatch, node + " has no archive copy " + std::to_string(id));
    // Handed out before the row is deleted, as the row is what names the file. It is set even if
    // the DELETE then fails.
    dataFile = find.colText(0);
    // The id is enough here, because the SELECT has already established the node and the
    // repository.
    Stmt st(db.raw(), "DELETE FROM objects WHERE id = ?1");
    st.num(1, id);
    return st.step() == SQLITE_DONE ? Refusal{} : failed(st);
}

std::string objFind(Db &db, int64_t id, StoredObject &out, bool &found)
{
    // The lookup is by id alone, across nodes and repositories; whether a session may see the copy
    // is a separate question, answered by sessionReaches. A missing id is no error: the text is
    // empty and found stays false.
    found = false;
    std::string sql = std::string("SELECT ") + kObjectColumns + " FROM objects WHERE id = ?1";
    Stmt st(db.raw(), sql.c_str());
    if (!st.ok()) return st.error();
    st.num(1, id);
    int rc = st.step();
    if (rc == SQLITE_ROW) {
        readObject(st, out);
        found = true;
        return "";
    }
    return rc == SQLITE_DONE ? "" : st.error();
}

namespace {

// The bytes of a pattern before its first wildcard; *exact tells whether the pattern has none.
std::string literalPrefix(const std::string &pattern, bool *exact)
{
    // With * for 0x18, "ab*c" gives "ab" and is not exact, "*c" gives an empty prefix, and "abc"
    // gives itself and is exact.
    size_t cut = pattern.find_first_of(std::string("\x18\x19", 2));
    *exact = cut == std::string::npos;
    return pattern.substr(0, *exact ? pattern.size() : cut);
}

// The least byte string above every string that begins with prefix; empty when there is none (all 0xFF).
std::string prefixEnd(std::string prefix)
{
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
    // A trailing 0xFF cannot be raised and was dropped, so the byte before it is raised: "ab"
    // gives "ac", and "a" followed by 0xFF gives "b".
    if (!prefix.empty()) prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    return prefix;
}

// Narrows a query to the names that a pattern's literal prefix allows: equality for a pattern without
// wildcards, else the range of names that begin with the prefix.
void narrowByName(std::string &sql, std::vector<std::string> &args, const char *column, const std::string &pattern)
{
    bool exact;
    std::string prefix = literalPrefix(pattern, &exact);
    if (exact) {
        args.push_back(prefix);
        sql += std::string(" AND ") + column + " = ?" + std::to_string(args.size() + 3);
        return;
    }
    // A pattern that begins with a wildcard rules out no name here; patternMatch decides row by
    // row.
    if (prefix.empty()) return;
    args.push_back(prefix);
    sql += std::string(" AND ") + column + " >= ?" + std::to_string(args.size() + 3);
    std::string end = prefixEnd(prefix);
    if (!end.empty()) {
        args.push_back(end);
        sql += std::string(" AND ") + column + " < ?" + std::to_string(args.size() + 3);
    }
}

} // namespace

std::string objSelect(Db &db, const ObjectQuery &q, std::vector<StoredObject> &out)
{
    out.clear();
    // Moving the record out is fine, since objVisit fills every field again for the next row.
    return objVisit(db, q, [&out](StoredObject &&o) {
        out.push_back(std::move(o));
        return true;
    });
}

std::string objVisit(Db &db, const ObjectQuery &q, const std::function<bool(StoredObject &&)> &visit)
{
    // The indexes give the candidates: node, repository and file space, the names a pattern's literal prefix
    // allows, the type and, without a point in time, the state; the wildcard match and every other filter are
    // applied to the candidates.
    // A pattern whose high-level name has a literal prefix reads that range of names and sorts what it finds;
    // without one, a query of one file space reads the file space's rows in their stored order. The index is
    // named because the planner, without statistics, would also take the file-space index for a directory's
    // query and read the whole file space.
    bool narrowHl = false;
    if (q.byName) {
        bool exact;
        // The call comes first in the expression because it sets exact. An empty pattern has an
        // empty prefix but is exact, and its equality with the empty name narrows the query too.
        narrowHl = !literalPrefix(q.hl, &exact).empty() || exact;
    }
    // INDEXED BY makes SQLite reject the statement if the index is missing or cannot serve the
    // conditions, so the indexes and this WHERE clause have to change together. With file space 0
    // the text "?3 = 0" is true for every row and keeps ?3 in the statement, so the same binds fit
    // both forms.
    std::string sql = std::string("SELECT ") + kObjectColumns + " FROM objects" +
                      (narrowHl      ? " INDEXED BY objects_query"
                       : q.fsid != 0 ? " INDEXED BY objects_space"
                                     : "") +
                      " WHERE node = ?1 AND repository = ?2 AND " + (q.fsid != 0 ? "fsid = ?3" : "?3 = 0");
    std::vector<std::string> names; // bound from ?4 on
    if (q.byName) {
        narrowByName(sql, names, "hl", q.hl);
        narrowByName(sql, names, "ll", q.ll);
    }
    if (q.objType == kTypeFile || q.objType == kTypeDir) sql += " AND objtype = " + std::to_string(q.objType);
    // The active column tells today's state. For a point in time it could drop a version that was
    // active then, so the state is judged in the loop instead.
    if (q.repository == kRepoBackup && !q.pointInTime && (q.state == 1 || q.state == 2))
        sql += q.state == 1 ? " AND active = 1" : " AND active = 0";
    sql += " ORDER BY id";
    Stmt st(db.raw(), sql.c_str());
    if (!st.ok()) return st.error();
    st.text(1, q.node);
    st.num(2, q.repository);
    st.num(3, q.fsid);
    for (size_t i = 0; i < names.size(); ++i) st.bytes(static_cast<int>(i + 4), names[i]);
    // One record takes every row: its texts keep their storage from row to row, unless the visitor moves them.
    StoredObject o;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        readObject(st, o);
        if ((q.objType == kTypeFile || q.objType == kTypeDir) && o.objType != q.objType) continue;
        if (q.byName && !(patternMatch(o.hl, q.hl) && patternMatch(o.ll, q.ll))) continue;
        if (q.byOwner && !patternMatch(o.owner, q.owner)) continue;
        if (q.repository == kRepoBackup) {
            bool active = o.active;
            if (q.pointInTime) {
                // The version as it stood at that time: inserted by then, and not yet replaced or deleted.
                if (timeKey(o.inserted) > q.pointInTime) continue;
                // An inactive version was still active then if it was deactivated later: inserted
                // in January and replaced in March, it counts as active for a point in February
                // and as inactive for one in April. The active flag is asked first because a
                // version still active has no deactivation time to compare. The visitor gets
                // o.active as stored.
                active = o.active || timeKey(o.deactivated) > q.pointInTime;
            }
            // Any state other than 1 and 2 lets both active and inactive versions through.
            if ((q.state == 1 && !active) || (q.state == 2 && active)) continue;
        } else {
            // Both ranges include their ends. A copy without an expiry has the key 0 and passes
            // only if expLo is 0.
            uint64_t ins = timeKey(o.inserted), exp = timeKey(o.expires);
            if (ins < q.insLo || ins > q.insHi || exp < q.expLo || exp > q.expHi) continue;
            if (q.byDescription && !patternMatch(o.description, q.description)) continue;
        }
        // A visitor that returns false ends the visit without an error, so the caller cannot tell
        // from the result whether all rows were seen.
        if (!visit(std::move(o))) return "";
    }
    return rc == SQLITE_DONE ? "" : st.error();
}

std::string activeVisit(Db &db, const std::string &node, uint32_t fsid, unsigned objType,
                        const std::function<bool(const StoredObject &)> &visit)
{
    // The same copies as objVisit gives for this query, in the same order, but SQL applies every filter and only
    // the columns of the answer are read: an unchanged incremental asks for a whole file space. With a type the
    // index holds type and state, so that neither the other type's rows nor inactive ones are read at all.
    const bool oneType = objType == kTypeFile || objType == kTypeDir;
    // The loop below reads these seven columns by position, so the two must be changed together.
    std::string sql = std::string("SELECT hl, ll, mgmtclass, copygroup, owner, inserted, attrib FROM objects") +
                      (fsid == 0 ? ""
                       : oneType ? " INDEXED BY objects_active"
                                 : " INDEXED BY objects_space") +
                      " WHERE node = ?1 AND repository = " + std::to_string(kRepoBackup) + " AND " +
                      (fsid != 0 ? "fsid = ?2" : "?2 = 0");
    if (oneType) sql += " AND objtype = " + std::to_string(objType);
    sql += " AND active = 1 ORDER BY id";
    Stmt st(db.raw(), sql.c_str());
    if (!st.ok()) return st.error();
    st.text(1, node);
    st.num(2, fsid);
    // One record takes every row, its texts keeping their storage; what the query fixes is set once.
    StoredObject o;
    // Fields that are not selected, such as the id, size and data file, keep their initial values,
    // and the visitor must not rely on them. With fsid 0 the record does not tell which file space
    // a row came from.
    o.node = node;
    o.fsid = fsid;
    o.repository = kRepoBackup;
    // The type is not among the columns read, so without a type in the query it is given as 0.
    o.objType = oneType ? objType : 0;
    o.active = true;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        st.colBytesTo(0, o.hl);
        st.colBytesTo(1, o.ll);
        o.mgmtClass = static_cast<uint32_t>(st.colNum(2));
        o.copyGroup = static_cast<uint32_t>(st.colNum(3));
        st.colTextTo(4, o.owner);
        o.inserted = st.colNum(5);
        st.colBytesTo(6, o.attrib);
        // The visitor gets a reference to the one record that the next row overwrites, so it has
        // to copy what it wants to keep.
        if (!visit(o)) return "";
    }
    return rc == SQLITE_DONE ? "" : st.error();
}

Refusal ruleAdd(Db &db, const AccessRule &r)
{
    // A rule with file space 0 applies to all of the node's file spaces, so there is nothing to
    // look up.
    if (r.fsid != 0 && !haveFileSpace(db, r.node, r.fsid))
        return refuse(kReasonNoMatch, r.node + " has no file space " + std::to_string(r.fsid));
    {
        // The same grant twice stays one rule.
        Stmt st(db.raw(), "SELECT id FROM access_rules WHERE node = ?1 AND repository = ?2 AND fsid = ?3 "
                          "AND hl = ?4 AND ll = ?5 AND to_node = ?6 AND to_owner = ?7 AND by_owner = ?8");
        bindRule(st, r);
        st.text(8, r.byOwner);
        if (st.step() == SQLITE_ROW) return {};
    }
    Stmt st(db.raw(), "INSERT INTO access_rules(node, repository, fsid, hl, ll, to_node, to_owner, by_owner) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    bindRule(st, r);
    st.text(8, r.byOwner);
    return st.step() == SQLITE_DONE ? Refusal{} : failed(st);
}

Refusal ruleDelete(Db &db, const std::string &node, int64_t id)
{
    // The node in the condition keeps one node from deleting another's rule by its id; such an id
    // is answered as unknown.
    Stmt st(db.raw(), "DELETE FROM access_rules WHERE node = ?1 AND id = ?2");
    st.text(1, node);
    st.num(2, id);
    if (st.step() != SQLITE_DONE) return failed(st);
    if (sqlite3_changes(db.raw()) == 0)
        return refuse(kReasonNoMatch, node + " has no access rule " + std::to_string(id));
    return {};
}

std::string ruleList(Db &db, const std::string &node, std::vector<AccessRule> &out)
{
    out.clear();
    Stmt st(db.raw(), "SELECT id, node, repository, fsid, hl, ll, to_node, to_owner, by_owner FROM access_rules "
                      "WHERE node = ?1 ORDER BY id");
    if (!st.ok()) return st.error();
    st.text(1, node);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        AccessRule r;
        r.id = st.colNum(0);
        r.node = st.colText(1);
        r.kind = static_cast<unsigned>(st.colNum(2));
        r.fsid = static_cast<uint32_t>(st.colNum(3));
        r.hl = st.colBytes(4);
        r.ll = st.colBytes(5);
        r.toNode = st.colBytes(6);
        r.toOwner = st.colBytes(7);
        r.byOwner = st.colText(8);
        out.push_back(std::move(r));
    }
    return rc == SQLITE_DONE ? "" : st.error();
}

bool ruleGrants(const AccessRule &r, const std::string &node, const std::string &owner, uint32_t fsid)
{
    // Asks whether the rule admits this node and owner to the file space at all; object names and
    // repository are left to ruleCovers. The grantee fields are patterns, so a toNode of a single
    // 0x18 admits every node.
    return (r.fsid == 0 || r.fsid == fsid) && patternMatch(node, r.toNode) && patternMatch(owner, r.toOwner);
}

// The rule's own node is not compared with the object's, so the rules passed in must be those of
// the object's node. A rule made by a restricted owner covers just the objects of that owner; one
// whose byOwner is empty or "root" covers objects of any owner.
bool ruleCovers(const AccessRule &r, const std::string &node, const std::string &owner, const StoredObject &o)
{
    return r.kind == o.repository && ruleGrants(r, node, owner, o.fsid) && patternMatch(o.hl, r.hl) &&
           patternMatch(o.ll, r.ll) && (!ownerRestricted(r.byOwner) || o.owner == r.byOwner);
}

bool rulesCover(const std::vector<AccessRule> &rules, const std::string &node, const std::string &owner,
                const StoredObject &o)
{
    // One covering rule is enough, and an empty list covers nothing.
    return std::any_of(rules.begin(), rules.end(), [&](const AccessRule &r) { return ruleCovers(r, node, owner, o); });
}

// The comparison is exact, so "Root" is a restricted owner.
bool ownerRestricted(const std::string &owner) { return !owner.empty() && owner != "root"; }

bool sessionReaches(const std::vector<AccessRule> &rules, const std::string &node, const std::string &owner,
                    const StoredObject &o)
{
    // On its own node an unrestricted owner reaches everything, a restricted one its own objects
    // and the directories of any owner. For owner "ann" a directory of "bob" passes here, while a
    // file of "bob" depends on the rules, as do the objects of other nodes.
    if (o.node == node && (!ownerRestricted(owner) || o.owner == owner || o.objType == kTypeDir)) return true;
    return rulesCover(rules, node, owner, o);
}

} // namespace tsrv
