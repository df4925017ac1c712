// The test server's state directory: an SQLite database for settings, nodes, administrators, file spaces,
// the inventory, policy, option sets, schedules and restartable restores, and a data folder for object data.
// Each session thread opens its own connection; the server's writers take turns at the database in order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace tsrv {

// A registered node or administrator: the keys are derived from the upper-cased password in each of the
// two code pages, which is all sign-on and password checks need; the password itself is not kept.
struct Account {
    std::string name;
    unsigned char keyAscii[8] = {};
    unsigned char keyEbcdic[8] = {};
    std::string contact;
    unsigned compression = 3; // 1 yes, 2 no, 3 the client decides
    unsigned archDelete = 1;  // 1 yes, 2 no
    unsigned backDelete = 1;
    std::string domain = "STANDARD"; // the node's policy domain
    bool expired = false;            // the password must be replaced before the account may sign on as usual
};

// Derives both keys from a password given in the client's code page (upper-cased first); false on failure.
bool deriveKeys(const std::string &password, Account &account);
// Derives the key of a password as it arrived in a verb (already in the server's code page).
bool deriveKey(const unsigned char *password, size_t length, unsigned char key[8]);

// One prepared statement for the scope. The connection keeps it for the next Stmt of the same text (reset,
// its bindings cleared): the server runs the same few statements for every object, and preparing one costs
// more than running it.
class Stmt {
public:
    Stmt(sqlite3 *db, const char *sql);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    bool ok() const { return rc_ == SQLITE_OK; }
    void text(int i, const std::string &s) { sqlite3_bind_text(st_, i, s.c_str(), -1, SQLITE_TRANSIENT); }
    void blob(int i, const void *p, int n) { sqlite3_bind_blob(st_, i, n ? p : "", n, SQLITE_TRANSIENT); }
    void bytes(int i, const std::string &s) { blob(i, s.data(), static_cast<int>(s.size())); }
    void num(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
    int step() { return sqlite3_step(st_); }
    void reset() { sqlite3_reset(st_); }
    std::string colText(int i)
    {
        const unsigned char *t = sqlite3_column_text(st_, i);
        return t ? reinterpret_cast<const char *>(t) : "";
    }
    // A column's bytes as they are, NULs included.
    std::string colBytes(int i)
    {
        const void *p = sqlite3_column_blob(st_, i);
        int n = sqlite3_column_bytes(st_, i);
        return p ? std::string(static_cast<const char *>(p), static_cast<size_t>(n)) : std::string();
    }
    // The same into out, whose storage is kept for the next row.
    void colTextTo(int i, std::string &out)
    {
        const unsigned char *t = sqlite3_column_text(st_, i);
        out.assign(t ? reinterpret_cast<const char *>(t) : "");
    }
    void colBytesTo(int i, std::string &out)
    {
        const void *p = sqlite3_column_blob(st_, i);
        int n = sqlite3_column_bytes(st_, i);
        out.assign(p ? static_cast<const char *>(p) : "", p ? static_cast<size_t>(n) : 0);
    }
    int64_t colNum(int i) { return sqlite3_column_int64(st_, i); }
    bool colNull(int i) { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
    bool colBlob8(int i, unsigned char out[8])
    {
        if (sqlite3_column_bytes(st_, i) != 8) return false;
        memcpy(out, sqlite3_column_blob(st_, i), 8);
        return true;
    }
    std::string error() const { return sqlite3_errmsg(db_); }

private:
    sqlite3 *db_;
    sqlite3_stmt *st_ = nullptr;
    int rc_;
    std::string sql_;
};

class Db {
public:
    Db() = default;
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Opens (and with create, builds) the database of dir; empty string, or the reason.
    std::string open(const std::string &dir, bool create);
    const std::string &dir() const { return dir_; }

    std::string setting(const std::string &name, const std::string &fallback);
    std::string setSetting(const std::string &name, const std::string &value);

    // kind is "node" or "admin"; false when no such account is registered.
    bool findAccount(const char *kind, const std::string &name, Account &out);
    std::string addAccount(const char *kind, const Account &account);
    // New keys for the account; a new password is not expired, and its time is later than the registration
    // (also within the same second), which tells a password the account set from the registered one.
    std::string setAccountKeys(const char *kind, const Account &account);
    // Marks the account's password expired: its next ordinary sign-on is refused until it is replaced.
    std::string expireAccount(const char *kind, const std::string &name);

    // Opens a database transaction for writes once this connection's turn has come: the connections that
    // asked before it write first, one at a time, in the order they asked, and however many wait none is
    // overtaken. With tryOnly it fails at once while another holds the turn or waits for it, or while a
    // connection waited to write a moment ago. Empty string, or the reason.
    std::string beginWrites(bool tryOnly);
    // Commits (or rolls back) the transaction beginWrites opened and passes the turn on; empty string, or the
    // reason the commit failed (then nothing of it is kept).
    std::string commitWrites();
    void rollbackWrites();
    // Whether another connection waits to write: a transaction held open for work ahead of its commit gives
    // way to it.
    static bool writerWaiting();

    // Runs fn inside one database transaction, in turn: committed when it returns an empty string, else
    // rolled back.
    std::string inTransaction(const std::function<std::string()> &fn);

    // The clean-up at start: removes data files that no inventory row names and cuts data that no commit kept
    // off the end of the others.
    void sweepDataFiles();
    // Removes the pack from dir when no inventory row names it any more and no session writes it.
    void releasePack(const std::string &dir, const std::string &pack);

    // The file space the inserts of the open database transaction found, so that a commit of many copies looks
    // it up once; the start and the end of a database transaction and a file-space deletion forget it.
    std::string insertFsNode;
    int64_t insertFsId = -1;

    // The connection, for the statements of the inventory (srvinv.cpp).
    sqlite3 *raw() const { return db_; }
    std::string exec(const char *sql);

private:
    static int waitForWrites(void *self, int count);
    sqlite3 *db_ = nullptr;
    std::string dir_;
    bool tryOnly_ = false; // the busy handler gives up at once
    bool hasTurn_ = false; // this connection's write transaction holds the server's turn
    int busyPolledMs_ = 0; // how long the statement now waiting has polled for a writer outside the turns
};

// Why a change of a server transaction was not applied: reason 0 is a failure of the server itself, any other
// reason the client is told in its EndTxn (2 no such object, 19 it exists already, ...).
struct Refusal {
    unsigned reason = 0;
    std::string why; // empty: the change was applied
};

// What the object verbs keep for the object whose data is arriving (srvobj.cpp); opaque here.
struct Receiving;
// The thread that writes a pack back and flushes it (srvstate.cpp); opaque here.
class PackFlusher;

// Work of the server transactions of one session: database changes, held until they are applied, and object
// data appended to the session's pack file in the data folder. Changes are applied while the verbs arrive in a
// database transaction that stays open until the commit (see applyAhead), or at the commit; nothing of them is
// seen by others before the commit, whose database transaction also waits for the pack's flush, so that no row
// ever names data that is not on the disk. A transaction that does not commit cuts its data off the pack again.
// A kill leaves at worst data past the last commit, or a pack that no row names: the clean-up at the next
// start cuts it off or removes it. A pack whose copies are all deleted goes once no session writes it.
class Txn {
public:
    Txn();
    ~Txn();
    Txn(const Txn &) = delete;
    Txn &operator=(const Txn &) = delete;
    // A change may be applied twice, ahead of the commit and again after the work ahead was rolled back (and
    // the commit applies every change again when that happened): it must give the same answer each time for
    // the same database, keep nothing from one application for the next, and do outside the database only
    // what may be done twice (as releaseAfterCommit may be called twice for one pack).
    void add(std::function<std::string(Db &)> change);
    // A change that may refuse the whole transaction with a reason for the client; applied as add's are.
    void addRefusable(std::function<Refusal(Db &)> change) { changes_.push_back(std::move(change)); }
    // A pack (name in the data folder) that may have lost its last copy in this transaction; each pack is noted
    // once, however many of its copies go and however often a change that names it is applied.
    void releaseAfterCommit(const std::string &pack)
    {
        if (std::find(released_.begin(), released_.end(), pack) == released_.end()) released_.push_back(pack);
    }
    // Runs once the commit is through (the verb log's record of what was stored).
    void afterCommit(std::function<void()> fn) { committed_.push_back(std::move(fn)); }

    // Object data: the next object's data begins at *offset of the session's pack, which is created in dir
    // under name when the session has none; *pack receives the pack's name. writeData appends to the pack.
    // Empty string, or the reason.
    std::string beginData(const std::string &dir, const std::string &name, std::string *pack, uint64_t *offset);
    std::string writeData(const unsigned char *data, size_t length);
    // Writes what writeData holds back; the commit does it before its flush.
    std::string flushData();

    // Applies the changes whose verbs are complete (all but the last, whose data may still come) while the
    // client sends the rest, so that the commit has little left to do. They go into a database transaction that
    // stays open until the commit, while no other connection waits to write: one that waits makes this one give
    // way (yieldAhead), and the commit applies everything again. Until the commit nothing is visible to others.
    void applyAhead(Db &db);
    // Rolls the work done ahead back when another connection waits to write, or always with force; the
    // connection forgets the file space its inserts found, which another session may delete before the commit.
    void yieldAhead(bool force);
    bool aheadOpen() const { return aheadDb_ != nullptr; }

    // Applies everything in one database transaction, in the connection's turn, while the pack's flush runs on
    // its thread, and commits once both are done; empty string on success, else the reason (nothing kept) with
    // the client's reason in *reason (0 when the server failed). holdMs keeps the database transaction open
    // that much longer before it commits: a slower server for tests.
    std::string commit(Db &db, unsigned *reason = nullptr, unsigned holdMs = 0);
    // Forgets the work and cuts its data off the pack.
    void discard();
    bool empty() const { return changes_.empty() && packSize_ == txnStart_; }
    // The kinds of the copy groups the open transaction's inserts named, by id: one look-up per group.
    std::vector<std::pair<uint32_t, std::string>> groupKinds;

    unsigned abortReason = 0; // a reason found while the verbs arrived: the transaction cannot commit
    std::string abortWhy;
    std::shared_ptr<Receiving> receiving; // the object that Data verbs now belong to, if any

private:
    void dropUncommitted();
    void closePack();
    std::string writeOut(const unsigned char *data, size_t length);
    std::unique_ptr<PackFlusher> flusher_; // of the open pack
    std::vector<std::function<Refusal(Db &)>> changes_;
    std::vector<std::string> released_;
    std::vector<std::function<void()>> committed_;
    int packFd_ = -1;
    std::string packDir_, packName_;
    uint64_t packSize_ = 0;           // bytes of object data taken: those written and those held back
    uint64_t written_ = 0;            // bytes written to the pack
    std::vector<unsigned char> held_; // data not yet written: small objects go out in few large writes
    uint64_t txnStart_ = 0;           // where the open transaction's data begins: the end of the committed data
    uint64_t kicked_ = 0;             // bytes whose write-back has been asked for
    Db *packDb_ = nullptr;            // the database that committed rows naming the pack
    Db *aheadDb_ = nullptr;           // the connection whose open database transaction holds changes applied ahead
    size_t applied_ = 0;              // changes applied ahead
    bool aheadRefused_ = false;       // a change refused ahead: the commit applies and refuses it again
};

} // namespace tsrv
