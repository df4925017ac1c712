// The test server's state directory: an SQLite database for settings, nodes, administrators, file spaces,
// the inventory, policy, option sets, schedules and restartable restores, and a data folder for object data.
// Each session thread opens its own connection; a server transaction reaches the database only at its commit.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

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
};

// Derives both keys from a password given in the client's code page (upper-cased first); false on failure.
bool deriveKeys(const std::string &password, Account &account);
// Derives the key of a password as it arrived in a verb (already in the server's code page).
bool deriveKey(const unsigned char *password, size_t length, unsigned char key[8]);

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
    std::string setAccountKeys(const char *kind, const Account &account);

    // Runs fn inside one database transaction: committed when it returns an empty string, else rolled back.
    std::string inTransaction(const std::function<std::string()> &fn);

    // Removes data files that never reached a commit (temporary names) and files no inventory row names.
    void sweepDataFiles();

  private:
    std::string exec(const char *sql);
    sqlite3 *db_ = nullptr;
    std::string dir_;
};

// Work of one server transaction, held in memory until its commit: database changes and data files written
// under temporary names, renamed to their final names inside the commit.
class Txn {
  public:
    void add(std::function<std::string(Db &)> change) { changes_.push_back(std::move(change)); }
    void addFile(const std::string &tmpPath, const std::string &finalPath) {
        files_.push_back({tmpPath, finalPath});
    }
    // Applies everything in one database transaction; empty string on success, else the reason (nothing
    // kept).
    std::string commit(Db &db);
    // Forgets the work and removes its temporary files.
    void discard();
    bool empty() const { return changes_.empty() && files_.empty(); }

    unsigned abortReason = 0; // a reason found while the verbs arrived: the transaction cannot commit
    std::string abortWhy;

  private:
    struct File {
        std::string tmpPath, finalPath;
    };
    std::vector<std::function<std::string(Db &)>> changes_;
    std::vector<File> files_;
};

} // namespace tsrv
