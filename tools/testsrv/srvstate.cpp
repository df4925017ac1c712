// SQLite state of the test server (see srvstate.h): schema, settings, accounts, commit of server transactions
// and the clean-up of data files that a killed server left without a commit.
#include "tools/testsrv/srvstate.h"
#include "common/ut/des.h"
#include "tools/testsrv/srvlog.h"
#include "tools/testsrv/srvverb.h"
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tsrv {

namespace {

// Tables for what the server keeps now and what later verbs will fill: file spaces, the inventory with its
// object data files, policy domains down to copy groups, client option sets, schedules with their nodes and
// events, restartable restores, access rules and logged client events.
constexpr const char *kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS nodes(
  name TEXT PRIMARY KEY, key_ascii BLOB NOT NULL, key_ebcdic BLOB NOT NULL, contact TEXT NOT NULL DEFAULT '',
  compression INTEGER NOT NULL DEFAULT 3, archdelete INTEGER NOT NULL DEFAULT 1,
  backdelete INTEGER NOT NULL DEFAULT 1, domain TEXT NOT NULL DEFAULT 'STANDARD',
  option_set TEXT NOT NULL DEFAULT '', locked INTEGER NOT NULL DEFAULT 0,
  pass_set INTEGER NOT NULL, pass_expire_days INTEGER NOT NULL DEFAULT 0,
  registered INTEGER NOT NULL, last_signon INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS admins(
  name TEXT PRIMARY KEY, key_ascii BLOB NOT NULL, key_ebcdic BLOB NOT NULL,
  pass_set INTEGER NOT NULL, pass_expire_days INTEGER NOT NULL DEFAULT 0, registered INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS filespaces(
  id INTEGER PRIMARY KEY AUTOINCREMENT, node TEXT NOT NULL REFERENCES nodes(name), name TEXT NOT NULL,
  type TEXT NOT NULL DEFAULT '', info BLOB NOT NULL DEFAULT x'', delimiter INTEGER NOT NULL DEFAULT 47,
  fsword INTEGER NOT NULL DEFAULT 0, capacity INTEGER NOT NULL DEFAULT 0, occupancy INTEGER NOT NULL DEFAULT 0,
  backup_start INTEGER NOT NULL DEFAULT 0, backup_end INTEGER NOT NULL DEFAULT 0, UNIQUE(node, name));
CREATE TABLE IF NOT EXISTS objects(
  id INTEGER PRIMARY KEY AUTOINCREMENT, node TEXT NOT NULL, fsid INTEGER NOT NULL REFERENCES filespaces(id),
  hl BLOB NOT NULL, ll BLOB NOT NULL, repository INTEGER NOT NULL, objtype INTEGER NOT NULL DEFAULT 0,
  owner TEXT NOT NULL DEFAULT '', mgmtclass INTEGER NOT NULL DEFAULT 0, copygroup INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1, inserted INTEGER NOT NULL, deactivated INTEGER NOT NULL DEFAULT 0,
  expires INTEGER NOT NULL DEFAULT 0, description BLOB NOT NULL DEFAULT x'', estimate INTEGER NOT NULL DEFAULT 0,
  size INTEGER NOT NULL DEFAULT 0, attrib BLOB NOT NULL DEFAULT x'', datafile TEXT NOT NULL DEFAULT '',
  dataoffset INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS objects_name ON objects(fsid, hl, ll, repository);
CREATE TABLE IF NOT EXISTS policy_domains(name TEXT PRIMARY KEY, description TEXT NOT NULL DEFAULT '',
  active_set TEXT NOT NULL DEFAULT '', activated INTEGER NOT NULL DEFAULT 0,
  backretention INTEGER NOT NULL DEFAULT 30, archretention INTEGER NOT NULL DEFAULT 365);
CREATE TABLE IF NOT EXISTS policy_sets(domain TEXT NOT NULL, name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '', PRIMARY KEY(domain, name));
CREATE TABLE IF NOT EXISTS mgmt_classes(domain TEXT NOT NULL, policyset TEXT NOT NULL, name TEXT NOT NULL,
  is_default INTEGER NOT NULL DEFAULT 0, description TEXT NOT NULL DEFAULT '',
  spacemgtechnique INTEGER NOT NULL DEFAULT 3, automignonuse INTEGER NOT NULL DEFAULT 0,
  migrequiresbkup INTEGER NOT NULL DEFAULT 1, migdestination TEXT NOT NULL DEFAULT 'SPACEMGPOOL',
  PRIMARY KEY(domain, policyset, name));
CREATE TABLE IF NOT EXISTS copy_groups(domain TEXT NOT NULL, policyset TEXT NOT NULL, class TEXT NOT NULL,
  kind TEXT NOT NULL, versions_exist INTEGER, versions_deleted INTEGER, retain_extra INTEGER,
  retain_only INTEGER, retain_version INTEGER, frequency INTEGER, mode TEXT, serialization TEXT,
  destination TEXT, PRIMARY KEY(domain, policyset, class, kind));
CREATE TABLE IF NOT EXISTS option_sets(name TEXT PRIMARY KEY, description TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS option_set_entries(set_name TEXT NOT NULL, seq INTEGER NOT NULL, option TEXT NOT NULL,
  value TEXT NOT NULL, force INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(set_name, seq));
CREATE TABLE IF NOT EXISTS schedules(domain TEXT NOT NULL, name TEXT NOT NULL, action TEXT NOT NULL,
  options TEXT NOT NULL DEFAULT '', objects TEXT NOT NULL DEFAULT '', priority INTEGER NOT NULL DEFAULT 5,
  start INTEGER NOT NULL DEFAULT 0, duration INTEGER NOT NULL DEFAULT 0, period INTEGER NOT NULL DEFAULT 0,
  dayofweek TEXT NOT NULL DEFAULT 'ANY', expiration INTEGER NOT NULL DEFAULT 0,
  description TEXT NOT NULL DEFAULT '', PRIMARY KEY(domain, name));
CREATE TABLE IF NOT EXISTS schedule_nodes(domain TEXT NOT NULL, schedule TEXT NOT NULL, node TEXT NOT NULL,
  PRIMARY KEY(domain, schedule, node));
CREATE TABLE IF NOT EXISTS schedule_events(domain TEXT NOT NULL, schedule TEXT NOT NULL, node TEXT NOT NULL,
  scheduled INTEGER NOT NULL, started INTEGER NOT NULL DEFAULT 0, completed INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT '', result INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(domain, schedule, node, scheduled));
CREATE TABLE IF NOT EXISTS restores(id INTEGER PRIMARY KEY AUTOINCREMENT, requester TEXT NOT NULL,
  node TEXT NOT NULL, owner BLOB NOT NULL, started INTEGER NOT NULL, state TEXT NOT NULL, request BLOB NOT NULL,
  key BLOB NOT NULL, done INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS access_rules(id INTEGER PRIMARY KEY AUTOINCREMENT, node TEXT NOT NULL,
  repository INTEGER NOT NULL, fsid INTEGER NOT NULL, hl BLOB NOT NULL, ll BLOB NOT NULL, to_node BLOB NOT NULL,
  to_owner BLOB NOT NULL, by_owner TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS client_events(id INTEGER PRIMARY KEY, node TEXT NOT NULL, logged INTEGER NOT NULL,
  msgno INTEGER NOT NULL, text TEXT NOT NULL);
INSERT OR IGNORE INTO settings(name, value) VALUES('schema', '2');
)SQL";

// Indexes of the inventory: queries by node, repository, file space and names (a name pattern's literal prefix
// bounds the names the query reads), the state of backups, and the rows that name a pack. objects_space gives a
// whole file space's rows in the order they were stored (an index ends in the row id), so a query that reads
// them all streams its answers without sorting them first; objects_active does the same for the active versions
// of one type, which an incremental asks for: directories, then files.
constexpr const char *kIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS objects_query ON objects(node, repository, fsid, hl, ll, active);
CREATE INDEX IF NOT EXISTS objects_space ON objects(node, repository, fsid);
CREATE INDEX IF NOT EXISTS objects_active ON objects(node, repository, fsid, objtype, active);
CREATE INDEX IF NOT EXISTS objects_pack ON objects(datafile) WHERE datafile <> '';
)SQL";

// The time a password was set, pass_set, is 0 for a password expired by command; setting a new password
// gives it the time of the change.
constexpr int64_t kPasswordExpired = 0;

const char *table(const char *kind) { return strcmp(kind, "admin") == 0 ? "admins" : "nodes"; }

} // namespace

bool deriveKey(const unsigned char *password, size_t length, unsigned char key[8])
{
    CryptObj *crypt = new_CryptObj();
    if (!crypt) return false;
    int rc = desUtEncKey(crypt, password, static_cast<uint32_t>(length), key);
    delete_CryptObj(crypt);
    return rc == 0;
}

bool deriveKeys(const std::string &password, Account &account)
{
    std::string upper = password;
    for (char &c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string ebcdic = upper;
    toServerCodePage(kCodePageEbcdic, reinterpret_cast<unsigned char *>(ebcdic.data()), ebcdic.size());
    bool ok = deriveKey(reinterpret_cast<const unsigned char *>(upper.data()), upper.size(), account.keyAscii) &&
              deriveKey(reinterpret_cast<const unsigned char *>(ebcdic.data()), ebcdic.size(), account.keyEbcdic);
    std::fill(upper.begin(), upper.end(), '\0');
    std::fill(ebcdic.begin(), ebcdic.end(), '\0');
    return ok;
}

namespace {

// The statements kept for reuse, by connection and text; a few of each, and texts up to a bound per process,
// since some statements are composed from the query's form. The map and its lock are never destroyed, so that
// a session thread still ending while the process exits finds them in place.
constexpr size_t kKeptPerText = 4;
constexpr size_t kKeptTexts = 512;
std::mutex &gKeptMutex = *new std::mutex;
std::map<std::pair<sqlite3 *, std::string>, std::vector<sqlite3_stmt *>> &gKept =
    *new std::map<std::pair<sqlite3 *, std::string>, std::vector<sqlite3_stmt *>>;

void finalizeKept(sqlite3 *db)
{
    std::lock_guard<std::mutex> lock(gKeptMutex);
    for (auto it = gKept.lower_bound({db, std::string()}); it != gKept.end() && it->first.first == db;) {
        for (sqlite3_stmt *st : it->second) sqlite3_finalize(st);
        it = gKept.erase(it);
    }
}

} // namespace

Stmt::Stmt(sqlite3 *db, const char *sql) : db_(db), sql_(sql)
{
    {
        std::lock_guard<std::mutex> lock(gKeptMutex);
        auto it = gKept.find({db, sql_});
        if (it != gKept.end() && !it->second.empty()) {
            st_ = it->second.back();
            it->second.pop_back();
            rc_ = SQLITE_OK;
            return;
        }
    }
    rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
}

Stmt::~Stmt()
{
    if (!st_) return;
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    std::lock_guard<std::mutex> lock(gKeptMutex);
    auto it = gKept.find({db_, sql_});
    if (it == gKept.end() && gKept.size() < kKeptTexts)
        it = gKept.emplace(std::make_pair(db_, sql_), std::vector<sqlite3_stmt *>()).first;
    if (it != gKept.end() && it->second.size() < kKeptPerText) it->second.push_back(st_);
    else sqlite3_finalize(st_);
}

namespace {

// When a connection last waited for a writer outside the turns (steady clock, milliseconds).
std::atomic<int64_t> gWriterWaitedAt{INT64_MIN / 2};
constexpr int64_t kWaitedRecently = 200; // ms during which work ahead of a commit gives way to a waiting writer
constexpr int kBusyMostMs = 10000;       // a connection polls this long for a writer outside the turns, then fails

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The server's own writers take turns at the database: each draws a ticket and writes when its number is
// served, so they write in the order they asked. SQLite's own wait, a busy handler that polls, lets a writer
// that comes late overtake one that has polled for long; under load a commit could wait past any limit that
// way. In line, a commit waits only for those before it.
class WriteTurns {
public:
    void take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t mine = next_.fetch_add(1);
        served_.wait(lock, [&] { return serving_.load() == mine; });
    }
    // Takes the turn only when nobody holds it or waits for it.
    bool tryTake()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_.load() != serving_.load()) return false;
        next_.fetch_add(1);
        return true;
    }
    void pass()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            serving_.fetch_add(1);
        }
        served_.notify_all();
    }
    bool held() const { return next_.load() != serving_.load(); }
    // Whether a writer waits behind the one that holds the turn.
    bool waiting() const { return next_.load() - serving_.load() > 1; }

private:
    std::mutex mutex_;
    std::condition_variable served_;
    std::atomic<uint64_t> next_{0};    // the ticket the next writer draws
    std::atomic<uint64_t> serving_{0}; // the ticket whose holder writes now; changed under mutex_
};

// Never destroyed, as the kept statements: a session thread still ending while the process exits finds it.
WriteTurns &gTurns = *new WriteTurns;

} // namespace

// The busy handler of every connection. A connection outside the turns (an administrator's command, a log of
// the scheduler) that finds a writer of the turns at work joins the line, lets the writers before it finish
// and tries again; one that finds a writer outside the turns, or that holds the turn itself, polls for up to
// kBusyMostMs. Either tells work held ahead of a commit to give way. A connection that only tries does not wait.
int Db::waitForWrites(void *self, int count)
{
    Db &db = *static_cast<Db *>(self);
    if (db.tryOnly_) return 0;
    if (count == 0) db.busyPolledMs_ = 0;
    if (!db.hasTurn_ && gTurns.held()) {
        gTurns.take();
        gTurns.pass();
        return 1;
    }
    gWriterWaitedAt = steadyMs();
    constexpr int kStepMs = 2;
    if (db.busyPolledMs_ >= kBusyMostMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    db.busyPolledMs_ += kStepMs;
    return 1;
}

bool Db::writerWaiting() { return gTurns.waiting() || steadyMs() - gWriterWaitedAt.load() < kWaitedRecently; }

std::string Db::beginWrites(bool tryOnly)
{
    if (tryOnly && (writerWaiting() || !gTurns.tryTake())) return "another connection writes";
    if (!tryOnly) gTurns.take();
    hasTurn_ = true;
    tryOnly_ = tryOnly;
    std::string why = exec("BEGIN IMMEDIATE");
    tryOnly_ = false;
    insertFsId = -1;
    if (!why.empty()) {
        hasTurn_ = false;
        gTurns.pass();
    }
    return why;
}

std::string Db::commitWrites()
{
    std::string why = exec("COMMIT");
    if (!why.empty()) exec("ROLLBACK");
    insertFsId = -1;
    if (hasTurn_) {
        hasTurn_ = false;
        gTurns.pass();
    }
    return why;
}

void Db::rollbackWrites()
{
    exec("ROLLBACK");
    insertFsId = -1;
    if (hasTurn_) {
        hasTurn_ = false;
        gTurns.pass();
    }
}

Db::~Db()
{
    if (hasTurn_) rollbackWrites();
    if (!db_) return;
    finalizeKept(db_);
    sqlite3_close(db_);
}

std::string Db::exec(const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK) return "";
    std::string why = err ? err : "unknown SQLite error";
    sqlite3_free(err);
    return why;
}

std::string Db::open(const std::string &dir, bool create)
{
    dir_ = dir;
    std::string path = dir + "/state.db";
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK)
        return "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    sqlite3_busy_handler(db_, waitForWrites, this);
    // WAL keeps readers of other sessions going while one commits; FULL makes a commit durable. The database is
    // read through SQLite's page cache, not mapped: mapped pages count as the process's own, one mapping per
    // connection, and a query over a whole file space maps the inventory up to the window (256 MiB a session at
    // a million objects) for no measurable gain over reads the system's file cache answers.
    std::string why = exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA mmap_size=0;");
    if (why.empty() && create) why = exec(kSchema);
    if (why.empty() && create) {
        // A state directory of a server that kept one data file per copy has no offsets: every copy starts
        // its file.
        Stmt st(db_, "SELECT 1 FROM pragma_table_info('objects') WHERE name = 'dataoffset'");
        if (st.ok() && st.step() != SQLITE_ROW)
            why = exec("ALTER TABLE objects ADD COLUMN dataoffset INTEGER NOT NULL DEFAULT 0");
    }
    if (why.empty() && create) {
        // Rules of a state directory from before owners were told apart were the node's own.
        Stmt st(db_, "SELECT 1 FROM pragma_table_info('access_rules') WHERE name = 'by_owner'");
        if (st.ok() && st.step() != SQLITE_ROW)
            why = exec("ALTER TABLE access_rules ADD COLUMN by_owner TEXT NOT NULL DEFAULT ''");
    }
    if (why.empty() && create) why = exec(kIndexes);
    return why.empty() ? "" : path + ": " + why;
}

std::string Db::setting(const std::string &name, const std::string &fallback)
{
    Stmt st(db_, "SELECT value FROM settings WHERE name = ?1");
    if (!st.ok()) return fallback;
    st.text(1, name);
    return st.step() == SQLITE_ROW ? st.colText(0) : fallback;
}

std::string Db::setSetting(const std::string &name, const std::string &value)
{
    Stmt st(db_, "INSERT INTO settings(name, value) VALUES(?1, ?2) "
                 "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    if (!st.ok()) return st.error();
    st.text(1, name);
    st.text(2, value);
    return st.step() == SQLITE_DONE ? "" : st.error();
}

bool Db::findAccount(const char *kind, const std::string &name, Account &out)
{
    std::string sql = std::string("SELECT name, key_ascii, key_ebcdic, ") +
                      (strcmp(kind, "admin") == 0 ? "'', 3, 1, 1" : "contact, compression, archdelete, backdelete") +
                      ", pass_set" + " FROM " + table(kind) + " WHERE name = ?1";
    Stmt st(db_, sql.c_str());
    if (!st.ok()) return false;
    st.text(1, name);
    if (st.step() != SQLITE_ROW) return false;
    out.name = st.colText(0);
    if (!st.colBlob8(1, out.keyAscii) || !st.colBlob8(2, out.keyEbcdic)) return false;
    out.contact = st.colText(3);
    out.compression = static_cast<unsigned>(st.colNum(4));
    out.archDelete = static_cast<unsigned>(st.colNum(5));
    out.backDelete = static_cast<unsigned>(st.colNum(6));
    out.expired = st.colNum(7) == kPasswordExpired;
    return true;
}

std::string Db::addAccount(const char *kind, const Account &a)
{
    bool admin = strcmp(kind, "admin") == 0;
    std::string sql = admin ? "INSERT INTO admins(name, key_ascii, key_ebcdic, pass_set, registered) "
                              "VALUES(?1, ?2, ?3, ?4, ?4)"
                            : "INSERT INTO nodes(name, key_ascii, key_ebcdic, pass_set, registered, contact, "
                              "compression, archdelete, backdelete, domain) VALUES(?1, ?2, ?3, ?4, ?4, ?5, ?6, ?7, ?8, "
                              "?9)";
    Stmt st(db_, sql.c_str());
    if (!st.ok()) return st.error();
    st.text(1, a.name);
    st.blob(2, a.keyAscii, 8);
    st.blob(3, a.keyEbcdic, 8);
    st.num(4, time(nullptr));
    if (!admin) {
        st.text(5, a.contact);
        st.num(6, a.compression);
        st.num(7, a.archDelete);
        st.num(8, a.backDelete);
        st.text(9, a.domain);
    }
    int rc = st.step();
    if (rc == SQLITE_CONSTRAINT)
        return std::string(admin ? "administrator " : "node ") + a.name + " is already registered";
    return rc == SQLITE_DONE ? "" : st.error();
}

std::string Db::setAccountKeys(const char *kind, const Account &a)
{
    std::string sql = std::string("UPDATE ") + table(kind) +
                      " SET key_ascii = ?2, key_ebcdic = ?3, pass_set = MAX(?4, registered + 1) WHERE name = ?1";
    Stmt st(db_, sql.c_str());
    if (!st.ok()) return st.error();
    st.text(1, a.name);
    st.blob(2, a.keyAscii, 8);
    st.blob(3, a.keyEbcdic, 8);
    st.num(4, time(nullptr));
    if (st.step() != SQLITE_DONE) return st.error();
    return sqlite3_changes(db_) == 1 ? "" : a.name + " is not registered";
}

std::string Db::expireAccount(const char *kind, const std::string &name)
{
    std::string sql = std::string("UPDATE ") + table(kind) + " SET pass_set = ?2 WHERE name = ?1";
    Stmt st(db_, sql.c_str());
    if (!st.ok()) return st.error();
    st.text(1, name);
    st.num(2, kPasswordExpired);
    if (st.step() != SQLITE_DONE) return st.error();
    return sqlite3_changes(db_) == 1
               ? ""
               : std::string(strcmp(kind, "admin") == 0 ? "administrator " : "node ") + name + " is not registered";
}

std::string Db::inTransaction(const std::function<std::string()> &fn)
{
    std::string why = beginWrites(false);
    if (!why.empty()) return why;
    why = fn();
    if (!why.empty()) rollbackWrites();
    else why = commitWrites();
    return why;
}

namespace {

// The packs that sessions write now: a deletion never removes one of them under its session.
std::mutex gOpenPacksMutex;
std::set<std::string> gOpenPacks;

bool packOpen(const std::string &path)
{
    std::lock_guard<std::mutex> lock(gOpenPacksMutex);
    return gOpenPacks.count(path) != 0;
}

// A pack is flushed in the background as it grows, so that the flush of a commit waits for little.
constexpr uint64_t kWriteBackEvery = 8u << 20;
// Object data is held back up to this much and written in one go; larger pieces go straight to the pack.
constexpr size_t kHeldData = 1u << 20;
// A session starts a new pack after a commit that leaves its pack at least this large.
constexpr uint64_t kPackLimit = 1u << 30;

} // namespace

void Db::sweepDataFiles()
{
    std::string data = dir_ + "/data";
    DIR *d = opendir(data.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    // The condition on an empty name lets the look-up use the index of the rows that name a pack (a bound name
    // alone does not): without it, every pack's look-up reads the whole inventory.
    Stmt st(db_, "SELECT MAX(dataoffset + size) FROM objects WHERE datafile = ?1 AND datafile <> ''");
    for (const std::string &name : names) {
        st.reset();
        st.text(1, name);
        std::string path = data + "/" + name;
        if (!st.ok() || st.step() != SQLITE_ROW) continue;
        if (st.colNull(0)) {
            unlink(path.c_str());
            logServer("removed data file %s that no commit kept", name.c_str());
            continue;
        }
        const int64_t end = st.colNum(0);
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && info.st_size > end && truncate(path.c_str(), end) == 0)
            logServer("cut %lld bytes that no commit kept off data file %s", static_cast<long long>(info.st_size - end),
                      name.c_str());
    }
}

void Db::releasePack(const std::string &dir, const std::string &pack)
{
    if (packOpen(dir + pack)) return;
    // Through the index of the rows that name a pack (see sweepDataFiles): a deletion of many copies asks this
    // once per pack, not once per row of the inventory.
    Stmt st(db_, "SELECT 1 FROM objects WHERE datafile = ?1 AND datafile <> '' LIMIT 1");
    st.text(1, pack);
    if (st.ok() && st.step() == SQLITE_DONE) unlink((dir + pack).c_str());
}

// Makes the pack's data and, for a new pack, its name in the data folder durable: one flush each, whatever
// the number of copies.
static std::string flushPack(int fd, const std::string &dir, bool &dirSynced)
{
    if (fdatasync(fd) != 0) return std::string("cannot flush object data: ") + strerror(errno);
    if (dirSynced) return "";
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return "cannot open " + dir + ": " + strerror(errno);
    int rc = fsync(d);
    ::close(d);
    if (rc != 0) return "cannot flush " + dir + ": " + strerror(errno);
    dirSynced = true;
    return "";
}

// The write-back and the flushes of one pack, on a thread of its own, so that the session thread goes on
// reading its client while the disk works: it hands over the ranges to start writing back as the pack grows,
// and at a commit the flush, which then runs while the commit applies its last changes.
class PackFlusher {
public:
    PackFlusher(int fd, std::string dir) : fd_(fd), dir_(std::move(dir)), thread_([this] { run(); }) {}
    ~PackFlusher()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    PackFlusher(const PackFlusher &) = delete;
    PackFlusher &operator=(const PackFlusher &) = delete;

    // Starts writing [from, to) back to the disk, without waiting for it.
    void writeBack(uint64_t from, uint64_t to)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (from_ == to_) {
                from_ = from;
                to_ = to;
            } else {
                from_ = std::min(from_, from);
                to_ = std::max(to_, to);
            }
        }
        changed_.notify_all();
    }
    // Starts the flush of everything written so far; flushed() waits for it and gives its result.
    void startFlush()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            flushAsked_ = true;
            flushDone_ = false;
        }
        changed_.notify_all();
    }
    std::string flushed()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return flushDone_ || !flushAsked_; });
        flushAsked_ = flushDone_ = false;
        return std::move(flushWhy_);
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || (flushAsked_ && !flushDone_) || from_ != to_; });
            if (stop_) return;
            if (flushAsked_ && !flushDone_) {
                // The flush writes back whatever is pending as well.
                from_ = to_ = 0;
                lock.unlock();
                std::string why = flushPack(fd_, dir_, dirSynced_);
                lock.lock();
                flushWhy_ = std::move(why);
                flushDone_ = true;
                changed_.notify_all();
                continue;
            }
            const uint64_t from = from_, to = to_;
            from_ = to_ = 0;
            lock.unlock();
            sync_file_range(fd_, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
            lock.lock();
        }
    }

    const int fd_;
    const std::string dir_;
    bool dirSynced_ = false; // the pack's name is on the disk; the thread's own
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t from_ = 0, to_ = 0; // the range still to be written back; empty when equal
    bool flushAsked_ = false, flushDone_ = false, stop_ = false;
    std::string flushWhy_; // the flush's failure
    std::thread thread_;   // last: it starts once the rest is set
};

Txn::Txn() = default;

Txn::~Txn()
{
    yieldAhead(true);
    dropUncommitted();
    closePack();
}

void Txn::add(std::function<std::string(Db &)> change)
{
    changes_.push_back([change = std::move(change)](Db &db) { return Refusal{0, change(db)}; });
}

std::string Txn::beginData(const std::string &dir, const std::string &name, std::string *pack, uint64_t *offset)
{
    if (packFd_ < 0) {
        std::string path = dir + name;
        packFd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (packFd_ < 0) return "cannot create " + path + ": " + strerror(errno);
        std::lock_guard<std::mutex> lock(gOpenPacksMutex);
        gOpenPacks.insert(path);
        packDir_ = dir;
        packName_ = name;
        packSize_ = txnStart_ = kicked_ = written_ = 0;
        held_.clear();
        flusher_ = std::make_unique<PackFlusher>(packFd_, dir);
    }
    *pack = packName_;
    *offset = packSize_;
    return "";
}

std::string Txn::writeData(const unsigned char *data, size_t length)
{
    if (packFd_ < 0) return "no data file is open";
    if (held_.size() + length <= kHeldData) {
        if (held_.capacity() < kHeldData) held_.reserve(kHeldData);
        held_.insert(held_.end(), data, data + length);
        packSize_ += length;
        return "";
    }
    std::string why = flushData();
    if (!why.empty()) return why;
    packSize_ += length;
    if (length < kHeldData) {
        held_.assign(data, data + length);
        return "";
    }
    return writeOut(data, length);
}

std::string Txn::flushData()
{
    if (held_.empty()) return "";
    std::string why = writeOut(held_.data(), held_.size());
    held_.clear();
    return why;
}

// Appends to the pack and has what has come since the last time written back, so that the flush of the
// commit waits for little.
std::string Txn::writeOut(const unsigned char *data, size_t length)
{
    while (length > 0) {
        ssize_t w = ::write(packFd_, data, length);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return std::string("cannot write object data: ") + strerror(errno);
        data += w;
        length -= static_cast<size_t>(w);
        written_ += static_cast<uint64_t>(w);
    }
    if (written_ - kicked_ >= kWriteBackEvery) {
        flusher_->writeBack(kicked_, written_);
        kicked_ = written_;
    }
    return "";
}

// Cuts the open transaction's data off the pack; a pack without committed data goes.
void Txn::dropUncommitted()
{
    if (packFd_ < 0 || packSize_ == txnStart_) return;
    if (txnStart_ == 0 && !packDb_) {
        closePack();
        return;
    }
    held_.clear();
    if (ftruncate(packFd_, static_cast<off_t>(txnStart_)) == 0) packSize_ = kicked_ = written_ = txnStart_;
    else packSize_ = written_;
}

void Txn::closePack()
{
    if (packFd_ < 0) return;
    flusher_.reset();
    ::close(packFd_);
    packFd_ = -1;
    std::string path = packDir_ + packName_;
    {
        std::lock_guard<std::mutex> lock(gOpenPacksMutex);
        gOpenPacks.erase(path);
    }
    // Unless a row names it, the pack goes: it held only uncommitted data, or every copy in it was deleted.
    if (packDb_) packDb_->releasePack(packDir_, packName_);
    else unlink(path.c_str());
    packDb_ = nullptr;
    packSize_ = txnStart_ = kicked_ = written_ = 0;
    held_.clear();
}

namespace {
constexpr size_t kAheadBatch = 64; // changes that wait before they are applied ahead of the commit
}

void Txn::applyAhead(Db &db)
{
    if (aheadRefused_ || (aheadDb_ && aheadDb_ != &db)) return;
    if (aheadDb_ && Db::writerWaiting()) yieldAhead(false);
    // The last change may still take data: it waits for the next verb or the commit.
    const size_t complete = changes_.empty() ? 0 : changes_.size() - 1;
    if (complete < applied_ + kAheadBatch) return;
    if (!aheadDb_) {
        if (!db.beginWrites(true).empty()) return;
        aheadDb_ = &db;
        applied_ = 0;
    }
    for (; applied_ < complete; ++applied_) {
        if (!changes_[applied_](db).why.empty()) {
            // The commit applies the changes again and reports the refusal then.
            yieldAhead(true);
            aheadRefused_ = true;
            return;
        }
    }
}

void Txn::yieldAhead(bool force)
{
    if (!aheadDb_ || (!force && !Db::writerWaiting())) return;
    aheadDb_->rollbackWrites();
    aheadDb_ = nullptr;
    applied_ = 0;
}

std::string Txn::commit(Db &db, unsigned *reason, unsigned holdMs)
{
    unsigned refused = 0;
    // The data reaches the disk before any row names it: its flush starts now, the changes are applied while
    // it runs, and the database commit waits for it. A kill or power cut leaves at worst data that no row
    // names, which the next start removes.
    const bool data = packFd_ >= 0 && packSize_ > txnStart_;
    if (!data && changes_.empty()) {
        discard();
        if (reason) *reason = 0;
        return "";
    }
    std::string why = data ? flushData() : "";
    const bool flushing = data && why.empty();
    if (flushing) {
        flusher_->startFlush();
        kicked_ = written_; // the flush writes it all back
    }
    if (aheadDb_ && aheadDb_ != &db) yieldAhead(true);
    if (why.empty() && !aheadDb_) {
        // Nothing applied ahead, or given way since: everything in this connection's turn.
        why = db.beginWrites(false);
        if (why.empty()) aheadDb_ = &db;
        applied_ = 0;
    }
    for (size_t i = applied_; why.empty() && i < changes_.size(); ++i) {
        Refusal r = changes_[i](db);
        if (!r.why.empty()) {
            refused = r.reason;
            why = r.why;
        }
    }
    if (why.empty() && holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    if (flushing) {
        std::string failed = flusher_->flushed();
        if (why.empty()) why = failed;
    }
    if (why.empty()) {
        why = db.commitWrites();
        aheadDb_ = nullptr;
        applied_ = 0;
    }
    if (why.empty()) {
        if (data) packDb_ = &db;
        txnStart_ = packSize_;
        std::string dir = db.dir() + "/data/";
        for (const std::string &pack : released_) db.releasePack(dir, pack);
        for (auto &fn : committed_) fn();
        if (packSize_ >= kPackLimit) closePack();
    }
    if (reason) *reason = refused;
    discard();
    return why;
}

void Txn::discard()
{
    yieldAhead(true);
    aheadRefused_ = false;
    applied_ = 0;
    dropUncommitted();
    changes_.clear();
    released_.clear();
    committed_.clear();
    receiving.reset();
    abortReason = 0;
    abortWhy.clear();
    groupKinds.clear();
}

} // namespace tsrv
