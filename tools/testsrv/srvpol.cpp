// Policy, client option sets and client events of the test server (see srvpol.h). The policy-set answer is a
// stream of items {u16 length, u16 type, data}: the domain, policy set and default-class items, then one class
// item per management class holding its own items and a sub-item per copy group. The option-set answer holds
// items {u16 length, u16 option id, u8 force flag, value}. Written from the item layouts, apart from the client.
#include "tools/testsrv/srvpol.h"
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvlog.h"
#include "tools/testsrv/srvstate.h"
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace tsrv {

namespace {

using Words = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// The failure reasons go out with vote 2 in the closing EndTxn; a query that succeeds closes with
// vote 1 and reason 0.
constexpr unsigned kReasonNoMatch = 2;
constexpr unsigned kReasonServerFailure = 6;
// One above the largest count a command takes as digits, so a stored 10000 can only have come from
// NOLIMIT, and it still fits the u16 items of the answer.
constexpr uint16_t kNoLimit = 10000; // the counts' "no limit"
constexpr size_t kOptionChunkDefault = 32000;
// Keeps an option item at 1028 bytes or less (5 bytes of head plus 1023), well inside its u16
// length. The error text in defineClientOpt spells the number out and has to change with it.
constexpr size_t kOptionValueMax = 1023;

// Item types of the policy-set answer.
enum : uint16_t {
    itDomain = 2010,
    itPolicySet = 2020,
    itActivated = 2030,
    itDefaultName = 2040,
    itDefaultId = 2050,
    itGraceId = 2060,
    itBackRetention = 2070,
    itArchRetention = 2080,
    // The data of a class item is itself a run of items: 3010 to 3070 and then the copy group
    // items.
    itClass = 3000,
    itClassName = 3010,
    itClassId = 3020,
    itClassDesc = 3030,
    itTechnique = 3040,
    itMigNonUse = 3050,
    itMigReqBackup = 3060,
    itMigDestination = 3070,
    // The kind of a copy group is told by this type alone; the name, id and other items inside use
    // the same type numbers for both kinds.
    itBackupGroup = 4000,
    itArchiveGroup = 4001,
    itGroupName = 4010,
    itGroupId = 4020,
    itFrequency = 4030,
    itVerExists = 4040,
    itVerDeleted = 4050,
    itRetExtra = 4060,
    itRetOnly = 4070,
    itRetVer = 4080,
    itSerialization = 4090,
    itMode = 4100,
    itDestination = 4110,
};

// The option ids the command language knows by name; any other option is given by its number.
struct OptionName {
    const char *name;
    // Must not be 0, because defineClientOpt uses 0 to mean that no name matched.
    uint16_t id;
};
constexpr OptionName kOptionNames[] = {
    {"CHANGINGRETRIES", 141}, {"COMPRESSALWAYS", 148}, {"COMPRESSION", 149}, {"DIRMC", 166},       {"DOMAIN", 167},
    {"INCLEXCL", 222},        {"MAXCMDRETRIES", 256},  {"QUIET", 322},       {"RETRYPERIOD", 336}, {"SUBDIR", 356},
    {"TCPPORT", 367},         {"TXNBYTELIMIT", 377},   {"VERBOSE", 391},
};


// A count of 0 to 9999, or NOLIMIT.
bool count(const std::string &word, unsigned long &out)
{
    if (same(word, "NOLIMIT")) {
        out = kNoLimit;
        return true;
    }
    return number(word, 0, kNoLimit - 1, out);
}

// Gives the position of word in choices, or -1 when it is not there. Callers store the position,
// or the position plus one, in the database and send it to clients, so the order of each list is
// part of the data format.
int choice(const std::string &word, std::initializer_list<const char *> choices)
{
    int i = 0;
    for (const char *c : choices) {
        if (same(word, c)) return i;
        ++i;
    }
    return -1;
}

// A policy name: 1 to 30 printable characters without blanks, kept upper-cased.
bool policyName(const std::string &word, std::string &out) { return objectName(word, out); }

// KEYWORD value pairs after the positional words; false (with the reason) for an odd word or an unknown
// keyword.
struct Pairs {
    // Keywords are upper-cased here so that handlers can compare them with ==; values stay as
    // typed. Pairs keep their order and repeats are not refused, so in the handlers that loop over
    // them the last one wins.
    std::vector<std::pair<std::string, std::string>> items;
    // Having no words from position from onwards is a success with no items. On failure the pairs
    // read so far stay in items, so callers use items only after a true result.
    bool read(const Words &args, size_t from, std::initializer_list<const char *> allowed, std::string &why)
    {
        for (size_t i = from; i < args.size(); i += 2) {
            // Checked before the keyword, since args[i + 1] is read below. With from 1 and the
            // words D1 DESCRIPTION, i is 1, i + 1 reaches the size of 2, and the reason is "no
            // value after DESCRIPTION".
            if (i + 1 >= args.size()) {
                why = "no value after " + args[i];
                return false;
            }
            if (choice(args[i], allowed) < 0) {
                why = "unexpected word " + args[i];
                return false;
            }
            items.push_back({upper(args[i]), args[i + 1]});
        }
        return true;
    }
};

// Runs one statement that changes a row; the reason of a failure, "" when it went through.
std::string change(Db &db, const char *sql, const std::vector<std::string> &texts, const std::vector<int64_t> &numbers,
                   int *changed = nullptr)
{
    Stmt st(db.raw(), sql);
    if (!st.ok()) return st.error();
    int i = 1;
    // Texts take the first parameter numbers and the numbers follow: with two texts, the first
    // number is ?3. Each statement has to number its placeholders this way, whatever the order of
    // its columns.
    for (const std::string &t : texts) st.text(i++, t);
    for (int64_t n : numbers) st.num(i++, n);
    int rc = st.step();
    // Callers compare with this exact word to answer "already defined" instead of a general
    // failure.
    if (rc == SQLITE_CONSTRAINT) return "constraint";
    if (rc != SQLITE_DONE) return st.error();
    // SQLite counts the rows the WHERE clause matched, even if the new value equals the old one,
    // so 0 after an UPDATE means that no such row exists.
    if (changed) *changed = sqlite3_changes(db.raw());
    return "";
}

// The keys bind to ?1, ?2 and so on in order. A statement that cannot be prepared or run gives
// false, just as a missing row does.
bool exists(Db &db, const char *sql, const std::vector<std::string> &keys)
{
    Stmt st(db.raw(), sql);
    if (!st.ok()) return false;
    int i = 1;
    for (const std::string &k : keys) st.text(i++, k);
    return st.step() == SQLITE_ROW;
}

bool domainExists(Db &db, const std::string &d)
{
    return exists(db, "SELECT 1 FROM policy_domains WHERE name = ?1", {d});
}
bool setExists(Db &db, const std::string &d, const std::string &s)
{
    return exists(db, "SELECT 1 FROM policy_sets WHERE domain = ?1 AND name = ?2", {d, s});
}
bool classExists(Db &db, const std::string &d, const std::string &s, const std::string &c)
{
    return exists(db, "SELECT 1 FROM mgmt_classes WHERE domain = ?1 AND policyset = ?2 AND name = ?3", {d, s, c});
}

} // namespace

bool domainDefined(Db &db, const std::string &domain) { return domainExists(db, domain); }

bool domainHasActiveSet(Db &db, const std::string &domain)
{
    // A NULL active_set is also ruled out, because NULL <> '' is not true in SQL.
    return exists(db, "SELECT 1 FROM policy_domains WHERE name = ?1 AND active_set <> ''", {domain});
}

std::vector<std::string> nodesWithoutPolicy(Db &db)
{
    std::vector<std::string> out;
    // The LEFT JOIN keeps nodes whose domain has no row at all; their active_set comes out NULL
    // and the first test catches them. An inner join would drop just those nodes from the list.
    Stmt st(db.raw(), "SELECT n.name, n.domain FROM nodes n LEFT JOIN policy_domains d ON d.name = n.domain "
                      "WHERE d.active_set IS NULL OR d.active_set = '' ORDER BY n.name");
    while (st.ok() && st.step() == SQLITE_ROW) out.push_back(st.colText(0) + " (domain " + st.colText(1) + ")");
    return out;
}

namespace {

// Reads the positional names of a command: domain, then policy set, then class, as many as asked.
bool names(const Words &args, size_t n, std::vector<std::string> &out, std::string &why)
{
    // Only too few words are refused here. Extra words are left to Pairs::read, or to a size check
    // in the commands that take no options.
    if (args.size() < n) {
        why = "too few words";
        return false;
    }
    // After "too few words" out stays empty, so callers must not index it unless the result is
    // true; their || chains return before they do.
    out.resize(n);
    for (size_t i = 0; i < n; ++i)
        if (!policyName(args[i], out[i])) {
            why = "a name must be 1 to 30 characters without blanks: " + args[i];
            return false;
        }
    return true;
}

CmdResult defineDomain(Db &db, const Words &args)
{
    std::vector<std::string> n;
    std::string why;
    Pairs opts;
    if (!names(args, 1, n, why) || !opts.read(args, 1, {"DESCRIPTION", "BACKRETENTION", "ARCHRETENTION"}, why))
        return syntax("usage: DEFINE DOMAIN name [DESCRIPTION text] [BACKRETENTION days] [ARCHRETENTION days]: " + why);
    std::string description;
    // Used for the keywords that are not given. A number that is given replaces its default in the
    // loop below.
    unsigned long back = 30, arch = 365;
    for (auto &[key, value] : opts.items) {
        // The inner conditional yields the variable itself, not a copy, so number writes straight
        // into back or arch. It works because both have the same type.
        if (key == "DESCRIPTION") description = value;
        else if (!number(value, 0, 9999, key == "BACKRETENTION" ? back : arch))
            return syntax(key + " takes 0 to 9999 days");
    }
    why = change(db,
                 "INSERT INTO policy_domains(name, description, backretention, archretention) "
                 "VALUES(?1, ?2, ?3, ?4)",
                 {n[0], description}, {static_cast<int64_t>(back), static_cast<int64_t>(arch)});
    // No lookup comes before the insert; the table's own constraint finds the duplicate, so there
    // is no gap between a check and the write.
    if (why == "constraint") return existing("policy domain " + n[0] + " is already defined");
    return why.empty() ? ok("Policy domain " + n[0] + " defined.") : failed(why);
}

CmdResult definePolicySet(Db &db, const Words &args)
{
    std::vector<std::string> n;
    std::string why;
    Pairs opts;
    if (!names(args, 2, n, why) || !opts.read(args, 2, {"DESCRIPTION"}, why))
        return syntax("usage: DEFINE POLICYSET domain set [DESCRIPTION text]: " + why);
    // Tested first so that a missing domain is reported as a failure of its own and not mixed up
    // with the constraint result of the insert.
    if (!domainExists(db, n[0])) return failed("policy domain " + n[0] + " is not defined");
    // DESCRIPTION is the only keyword allowed, so items[0] can be nothing else. If it is repeated,
    // the first one counts.
    why = change(db, "INSERT INTO policy_sets(domain, name, description) VALUES(?1, ?2, ?3)",
                 {n[0], n[1], opts.items.empty() ? "" : opts.items[0].second}, {});
    if (why == "constraint") return existing("policy set " + n[1] + " is already defined in " + n[0]);
    return why.empty() ? ok("Policy set " + n[0] + " " + n[1] + " defined.") : failed(why);
}

CmdResult defineMgmtClass(Db &db, const Words &args)
{
    std::vector<std::string> n;
    std::string why;
    Pairs opts;
    if (!names(args, 3, n, why) ||
        !opts.read(args, 3, {"DESCRIPTION", "SPACEMGTECHNIQUE", "AUTOMIGNONUSE", "MIGREQUIRESBKUP", "MIGDESTINATION"},
                   why))
        return syntax("usage: DEFINE MGMTCLASS domain set class [DESCRIPTION text] "
                      "[SPACEMGTECHNIQUE AUTOMATIC|SELECTIVE|NONE] [AUTOMIGNONUSE days] [MIGREQUIRESBKUP YES|NO] "
                      "[MIGDESTINATION pool]: " +
                      why);
    if (!setExists(db, n[0], n[1])) return failed("policy set " + n[1] + " is not defined in " + n[0]);
    std::string description, destination = "SPACEMGPOOL";
    // The defaults in stored form: technique 3 is NONE and migRequiresBackup 1 is YES, matching
    // the numbers worked out in the loop.
    unsigned long technique = 3, nonUse = 0, migRequiresBackup = 1;
    for (auto &[key, value] : opts.items) {
        int v;
        if (key == "DESCRIPTION") {
            description = value;
        } else if (key == "SPACEMGTECHNIQUE") {
            if ((v = choice(value, {"AUTOMATIC", "SELECTIVE", "NONE"})) < 0)
                return syntax("SPACEMGTECHNIQUE is AUTOMATIC, SELECTIVE or NONE");
            // Stored counting from one: AUTOMATIC is 1, SELECTIVE 2, NONE 3. policyAnswer sends
            // the number as it is.
            technique = static_cast<unsigned long>(v + 1);
        } else if (key == "AUTOMIGNONUSE") {
            if (!number(value, 0, 9999, nonUse)) return syntax("AUTOMIGNONUSE takes 0 to 9999 days");
        } else if (key == "MIGREQUIRESBKUP") {
            // NO is listed first so that the position is already the flag: NO gives 0 and YES
            // gives 1.
            if ((v = choice(value, {"NO", "YES"})) < 0) return syntax("MIGREQUIRESBKUP is YES or NO");
            migRequiresBackup = static_cast<unsigned long>(v);
        } else if (!policyName(value, destination)) {
            // Only MIGDESTINATION can reach this branch, because read has refused every keyword
            // not in its list. A keyword added to that list needs a branch of its own, or its
            // value would be taken as a pool name. The pool is checked for its form only, not
            // looked up.
            return syntax("MIGDESTINATION must be 1 to 30 characters without blanks");
        }
    }
    why = change(
        db,
        "INSERT INTO mgmt_classes(domain, policyset, name, description, migdestination, spacemgtechnique, "
        "automignonuse, migrequiresbkup) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        {n[0], n[1], n[2], description, destination},
        {static_cast<int64_t>(technique), static_cast<int64_t>(nonUse), static_cast<int64_t>(migRequiresBackup)});
    if (why == "constraint")
        return existing("management class " + n[2] + " is already defined in " + n[0] + " " + n[1]);
    return why.empty() ? ok("Management class " + n[2] + " defined.") : failed(why);
}

CmdResult defineCopyGroup(Db &db, const Words &args)
{
    std::vector<std::string> n;
    std::string why;
    Pairs opts;
    if (!names(args, 3, n, why) || !opts.read(args, 3,
                                              {"TYPE", "DESTINATION", "FREQUENCY", "VEREXISTS", "VERDELETED",
                                               "RETEXTRA", "RETONLY", "RETVER", "MODE", "SERIALIZATION"},
                                              why))
        return syntax("usage: DEFINE COPYGROUP domain set class [TYPE BACKUP|ARCHIVE] [DESTINATION pool] "
                      "[FREQUENCY days] [VEREXISTS n] [VERDELETED n] [RETEXTRA days] [RETONLY days] [RETVER days] "
                      "[MODE MODIFIED|ABSOLUTE] [SERIALIZATION STATIC|SHRSTATIC|SHRDYNAMIC|DYNAMIC]: " +
                      why);
    if (!classExists(db, n[0], n[1], n[2]))
        return failed("management class " + n[2] + " is not defined in " + n[0] + " " + n[1]);
    bool archive = false;
    // TYPE is found in a pass of its own because the defaults and the allowed keywords depend on
    // it, while the words may come in any order: RETVER 30 TYPE ARCHIVE has to be accepted.
    for (auto &[key, value] : opts.items)
        if (key == "TYPE") {
            int v = choice(value, {"BACKUP", "ARCHIVE"});
            if (v < 0) return syntax("TYPE is BACKUP or ARCHIVE");
            archive = v == 1;
        }
    std::string destination = archive ? "ARCHIVEPOOL" : "BACKUPPOOL";
    // Every column gets a value for both kinds, and groupItems later sends just those that belong
    // to the kind. In stored form, mode 1 is MODIFIED and 2 ABSOLUTE, and serialization 2 is
    // SHRSTATIC.
    unsigned long frequency = 0, verExists = 2, verDeleted = 1, retExtra = 30, retOnly = 60, retVer = 365,
                  mode = archive ? 2 : 1, serialization = 2;
    for (auto &[key, value] : opts.items) {
        int v;
        // Four keywords belong to backup groups and RETVER to archive groups; the rest fit both.
        // VEREXISTS 3 with TYPE ARCHIVE ends with "VEREXISTS does not belong to an archive copy
        // group".
        bool backupOnly = key == "VEREXISTS" || key == "VERDELETED" || key == "RETEXTRA" || key == "RETONLY";
        if ((backupOnly && archive) || (key == "RETVER" && !archive))
            return syntax(key + " does not belong to " + (archive ? "an archive" : "a backup") + " copy group");
        if (key == "TYPE") {
            // Already dealt with in the first pass; without this branch the word would fall
            // through to the counts below.
            continue;
        } else if (key == "DESTINATION") {
            if (!policyName(value, destination)) return syntax("DESTINATION must be 1 to 30 characters without blanks");
        } else if (key == "FREQUENCY") {
            if (!number(value, 0, 9999, frequency)) return syntax("FREQUENCY takes 0 to 9999 days");
        } else if (key == "MODE") {
            if ((v = choice(value, {"MODIFIED", "ABSOLUTE"})) < 0) return syntax("MODE is MODIFIED or ABSOLUTE");
            mode = static_cast<unsigned long>(v + 1);
        } else if (key == "SERIALIZATION") {
            if ((v = choice(value, {"STATIC", "SHRSTATIC", "SHRDYNAMIC", "DYNAMIC"})) < 0)
                return syntax("SERIALIZATION is STATIC, SHRSTATIC, SHRDYNAMIC or DYNAMIC");
            // Stored counting from one, STATIC 1 to DYNAMIC 4, in the order of the list.
            serialization = static_cast<unsigned long>(v + 1);
        } else {
            // A reference to the variable the keyword names, so that one call to count serves all
            // five. RETVER is the fallback, so a new count keyword needs its own arm here.
            // FREQUENCY is handled above because it does not take NOLIMIT.
            unsigned long &target = key == "VEREXISTS"    ? verExists
                                    : key == "VERDELETED" ? verDeleted
                                    : key == "RETEXTRA"   ? retExtra
                                    : key == "RETONLY"    ? retOnly
                                                          : retVer;
            if (!count(value, target)) return syntax(key + " takes 0 to 9999 or NOLIMIT");
        }
    }
    why = change(db,
                 "INSERT INTO copy_groups(domain, policyset, class, kind, destination, versions_exist, "
                 "versions_deleted, retain_extra, retain_only, retain_version, frequency, mode, serialization) "
                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                 {n[0], n[1], n[2], archive ? "archive" : "backup", destination},
                 {static_cast<int64_t>(verExists), static_cast<int64_t>(verDeleted), static_cast<int64_t>(retExtra),
                  static_cast<int64_t>(retOnly), static_cast<int64_t>(retVer), static_cast<int64_t>(frequency),
                  static_cast<int64_t>(mode), static_cast<int64_t>(serialization)});
    // The kind is part of the inserted row, so the message names the kind of group that was
    // refused.
    if (why == "constraint")
        return existing("management class " + n[2] + " already has " + (archive ? "an archive" : "a backup") +
                        " copy group");
    return why.empty() ? ok(std::string(archive ? "Archive" : "Backup") + " copy group of " + n[2] + " defined.")
                       : failed(why);
}

CmdResult assignDefMgmtClass(Db &db, const Words &args)
{
    std::vector<std::string> n;
    std::string why;
    // There are no options to read here, so the word count has to match exactly; names alone would
    // let extra words pass.
    if (!names(args, 3, n, why) || args.size() != 3) return syntax("usage: ASSIGN DEFMGMTCLASS domain set class");
    if (!classExists(db, n[0], n[1], n[2]))
        return failed("management class " + n[2] + " is not defined in " + n[0] + " " + n[1]);
    // The comparison gives 1 for the named class and 0 for all others of the set, so one statement
    // sets the new default and clears the old one. No moment exists with two defaults or none.
    why = change(db, "UPDATE mgmt_classes SET is_default = (name = ?3) WHERE domain = ?1 AND policyset = ?2",
                 {n[0], n[1], n[2]}, {});
    return why.empty() ? ok(n[2] + " is the default class of " + n[0] + " " + n[1] + ".") : failed(why);
}

CmdResult activatePolicySet(Db &db, const Words &args)
{
    std::vector<std::string> n;
    std::string why;
    if (!names(args, 2, n, why) || args.size() != 2) return syntax("usage: ACTIVATE POLICYSET domain set");
    if (!setExists(db, n[0], n[1])) return failed("policy set " + n[1] + " is not defined in " + n[0]);
    // policyAnswer has nothing to send for a set without a default class, so such a set is kept
    // from becoming active.
    if (!exists(db, "SELECT 1 FROM mgmt_classes WHERE domain = ?1 AND policyset = ?2 AND is_default = 1", {n[0], n[1]}))
        return failed("policy set " + n[1] + " has no default management class");
    // Only the set's name and the time are stored, not a copy of its contents. Classes and copy
    // groups defined later in the active set therefore show up in the next answer without another
    // activation. Activating the same set again just renews the time.
    why = change(db, "UPDATE policy_domains SET active_set = ?2, activated = ?3 WHERE name = ?1", {n[0], n[1]},
                 {static_cast<int64_t>(time(nullptr))});
    return why.empty() ? ok("Policy set " + n[1] + " is active in " + n[0] + ".") : failed(why);
}

CmdResult updateNode(Db &db, const Words &args)
{
    std::string why;
    Pairs opts;
    // A command with a node but no pairs is refused as well. In that case why is empty, which is
    // why the usage text adds it only when there is something to add.
    if (args.empty() || !opts.read(args, 1, {"DOMAIN", "CLOPTSET"}, why) || opts.items.empty())
        return syntax("usage: UPDATE NODE name [DOMAIN domain] [CLOPTSET set|\"\"]" + (why.empty() ? "" : ": " + why));
    std::string node = upper(args[0]);
    // Each pair becomes an update of its own, run in the order typed.
    for (auto &[key, value] : opts.items) {
        std::string name;
        if (key == "DOMAIN") {
            if (!policyName(value, name) || !domainExists(db, name))
                return failed("policy domain " + value + " is not defined");
        } else if (!value.empty()) {
            // An empty value skips this check and leaves name empty, which takes the node's option
            // set away. No set can have that name, since policyName wants at least one character,
            // so onOptQry then finds no entries.
            if (!policyName(value, name) || !exists(db, "SELECT 1 FROM option_sets WHERE name = ?1", {name}))
                return failed("client option set " + value + " is not defined");
        }
        int changed = 0;
        why = change(db,
                     key == "DOMAIN" ? "UPDATE nodes SET domain = ?2 WHERE name = ?1"
                                     : "UPDATE nodes SET option_set = ?2 WHERE name = ?1",
                     {node, name}, {}, &changed);
        if (!why.empty()) return failed(why);
        // There is no lookup of the node beforehand; an update that touched no row shows that the
        // name is unknown.
        if (changed != 1) return failed("node " + node + " is not registered");
    }
    return ok("Node " + node + " updated.");
}

CmdResult defineCloptset(Db &db, const Words &args)
{
    std::string name, why;
    Pairs opts;
    if (args.empty() || !policyName(args[0], name) || !opts.read(args, 1, {"DESCRIPTION"}, why))
        return syntax("usage: DEFINE CLOPTSET name [DESCRIPTION text]" + (why.empty() ? "" : ": " + why));
    why = change(db, "INSERT INTO option_sets(name, description) VALUES(?1, ?2)",
                 {name, opts.items.empty() ? "" : opts.items[0].second}, {});
    if (why == "constraint") return existing("client option set " + name + " is already defined");
    return why.empty() ? ok("Client option set " + name + " defined.") : failed(why);
}

CmdResult defineClientOpt(Db &db, const Words &args)
{
    std::string set, why;
    Pairs opts;
    // The set, option and value are positional, so the keyword pairs start at the fourth word. The
    // size test must come first, as it guards args[0] here and args[1] and args[2] below.
    if (args.size() < 3 || !policyName(args[0], set) || !opts.read(args, 3, {"FORCE"}, why))
        return syntax("usage: DEFINE CLIENTOPT set option value [FORCE YES|NO]" + (why.empty() ? "" : ": " + why));
    unsigned long id = 0;
    for (const OptionName &o : kOptionNames)
        if (same(args[1], o.name)) id = o.id;
    // Tried only when no name matched, so COMPRESSION and 149 both end as id 149 and count as the
    // same option in the duplicate check.
    if (id == 0 && !number(args[1], 1, 998, id))
        return syntax("unknown option " + args[1] + " (give a known name or the option's number)");
    const std::string &value = args[2];
    if (value.size() > kOptionValueMax) return syntax("an option value has at most 1023 characters");
    int force = 0;
    // Without FORCE the left side stops the test and force stays 0. NO comes first in the list, so
    // the position is the flag to store.
    if (!opts.items.empty() && (force = choice(opts.items[0].second, {"NO", "YES"})) < 0)
        return syntax("FORCE is YES or NO");
    if (!exists(db, "SELECT 1 FROM option_sets WHERE name = ?1", {set}))
        return failed("client option set " + set + " is not defined");
    // An option may appear several times in a set with different values; only the same option with
    // the same value is refused.
    if (exists(db, "SELECT 1 FROM option_set_entries WHERE set_name = ?1 AND option = ?2 AND value = ?3",
               {set, std::to_string(id), value}))
        return existing("option " + std::to_string(id) + " " + value + " is already in " + set);
    // The inner SELECT numbers the entries of each set separately, starting at 1 for an empty set.
    // onOptQry sorts by seq, so clients receive the options in the order they were defined.
    why = change(db,
                 "INSERT INTO option_set_entries(set_name, seq, option, value, force) VALUES(?1, "
                 "(SELECT COALESCE(MAX(seq), 0) + 1 FROM option_set_entries WHERE set_name = ?1), ?2, ?3, ?4)",
                 {set, std::to_string(id), value}, {force});
    return why.empty() ? ok("Option " + std::to_string(id) + " added to " + set + ".") : failed(why);
}

CmdResult setOptionChunk(Db &db, const Words &args)
{
    unsigned long n;
    // The lower limit of 5 is the size of an option item whose value is empty.
    if (args.size() != 1 || !number(args[0], 5, 65535, n)) return syntax("usage: SET OPTIONCHUNK bytes (5 to 65535)");
    // Kept as text and read again for every option query, so a change takes effect with the next
    // query.
    std::string why = db.setSetting("optionchunk", std::to_string(n));
    return why.empty() ? ok("optionchunk set to " + std::to_string(n) + ".") : failed(why);
}

CmdResult setClientEvents(Db &db, const Words &args)
{
    int v;
    if (args.size() != 1 || (v = choice(args[0], {"NONE", "ALL"})) < 0)
        return syntax("usage: SET CLIENTEVENTS ALL|NONE");
    // clientEventVector compares with exactly this lower-case "all".
    std::string why = db.setSetting("clientevents", v ? "all" : "none");
    return why.empty() ? ok(std::string("Client events: ") + (v ? "all." : "none.")) : failed(why);
}

// The kept client events, oldest first: "NODE msgno text" per line.
CmdResult queryEvents(Db &db, const Words &args)
{
    if (!(args.empty() || (args.size() == 2 && same(args[0], "NODE"))))
        return syntax("usage: QUERY EVENTS [NODE name]");
    // Only the second statement has a parameter, so the binding below depends on the same test.
    // Sorting by id puts the events in the order they were stored.
    Stmt st(db.raw(), args.empty() ? "SELECT node, msgno, text FROM client_events ORDER BY id"
                                   : "SELECT node, msgno, text FROM client_events WHERE node = ?1 ORDER BY id");
    if (!st.ok()) return failed(st.error());
    if (!args.empty()) st.text(1, upper(args[1]));
    CmdResult r;
    while (st.step() == SQLITE_ROW)
        r.lines.push_back(st.colText(0) + " " + std::to_string(st.colNum(1)) + " " + st.colText(2));
    if (r.lines.empty()) r.lines.push_back("No client events.");
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Answers

void put16(Bytes &b, unsigned v)
{
    // High byte first; anything above 16 bits is dropped. The length 300 becomes the bytes 1 and
    // 44.
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

// Appends one item; its length counts the 4-byte head.
void item(Bytes &out, uint16_t type, const Bytes &data)
{
    // put16 would cut a longer length without notice, so data may hold at most 65531 bytes.
    // policyAnswer checks this for class items, the ones that grow with their contents. The 7-byte
    // activation date gives a length of 11.
    put16(out, static_cast<unsigned>(data.size() + 4));
    put16(out, type);
    out.insert(out.end(), data.begin(), data.end());
}
void textItem(Bytes &out, uint16_t type, const std::string &text, uint8_t codePage)
{
    Bytes b(text.begin(), text.end());
    // Converted in place on a copy, so the caller's text is untouched and the number of bytes
    // stays the same.
    toServerCodePage(codePage, b.data(), b.size());
    item(out, type, b);
}
void u32Item(Bytes &out, uint16_t type, uint32_t v)
{
    item(out, type,
         {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v)});
}
void u16Item(Bytes &out, uint16_t type, int64_t v)
{
    // Held to the range of a u16 instead of wrapping: -1 becomes 0 and 70000 becomes 65535. The
    // no-limit value 10000 passes unchanged.
    unsigned u = v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : static_cast<unsigned>(v);
    item(out, type, {static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)});
}
void u8Item(Bytes &out, uint16_t type, int64_t v) { item(out, type, {static_cast<unsigned char>(v)}); }

Verb endTxn(unsigned vote, unsigned reason)
{
    Builder b(vtEndTxn, 6);
    b.u8(4, vote);
    b.u8(5, reason);
    return b.finish();
}

// Closes the transaction of a query. When the EndTxn cannot be sent, the result is Ended, the same
// as for an answer that failed to go out.
ObjResult endQuery(ObjectSession &s, unsigned vote, unsigned reason)
{
    return s.send(endTxn(vote, reason)) ? ObjResult::TxnEnded : ObjResult::Ended;
}

} // namespace

std::string copyGroupKind(Db &db, uint32_t id)
{
    // The id is the rowid that groupItems sends as itGroupId, so an id a client got from the
    // policy-set answer leads back to its row.
    Stmt st(db.raw(), "SELECT kind FROM copy_groups WHERE rowid = ?1");
    if (!st.ok()) return "";
    st.num(1, id);
    return st.step() == SQLITE_ROW ? st.colText(0) : "";
}

namespace {

// The copy groups of a class as sub-items of its class item.
std::string groupItems(ObjectSession &s, const std::string &domain, const std::string &set, const std::string &cls,
                       Bytes &out)
{
    // "backup" sorts after "archive", so the descending order puts the backup group first. The
    // numbers given to colText and colNum below count these columns from 0 and must follow any
    // change to the list.
    Stmt st(s.db.raw(), "SELECT rowid, kind, destination, versions_exist, versions_deleted, retain_extra, "
                        "retain_only, retain_version, frequency, mode, serialization FROM copy_groups "
                        "WHERE domain = ?1 AND policyset = ?2 AND class = ?3 ORDER BY kind DESC");
    if (!st.ok()) return st.error();
    st.text(1, domain);
    st.text(2, set);
    st.text(3, cls);
    uint8_t cp = s.set.codePage;
    while (st.step() == SQLITE_ROW) {
        bool archive = st.colText(1) == "archive";
        Bytes g;
        // Rows of copy_groups carry no name of their own, so every group goes out under this one.
        textItem(g, itGroupName, "STANDARD", cp);
        u32Item(g, itGroupId, static_cast<uint32_t>(st.colNum(0)));
        u16Item(g, itFrequency, st.colNum(8));
        // The row holds values for both kinds, so the ones that do not apply are left out here: an
        // archive group sends one retention, a backup group its two version counts and two
        // retentions.
        if (archive) {
            u16Item(g, itRetVer, st.colNum(7));
        } else {
            u16Item(g, itVerExists, st.colNum(3));
            u16Item(g, itVerDeleted, st.colNum(4));
            u16Item(g, itRetExtra, st.colNum(5));
            u16Item(g, itRetOnly, st.colNum(6));
        }
        u8Item(g, itSerialization, st.colNum(10));
        u8Item(g, itMode, st.colNum(9));
        textItem(g, itDestination, st.colText(2), cp);
        item(out, archive ? itArchiveGroup : itBackupGroup, g);
    }
    return "";
}

// The policy-set answer for node; false with an empty reason when the node has no active policy set.
bool policyAnswer(ObjectSession &s, const std::string &node, Bytes &out, std::string &why)
{
    Stmt n(s.db.raw(), "SELECT d.name, d.active_set, d.activated, d.backretention, d.archretention "
                       "FROM nodes AS n JOIN policy_domains AS d ON d.name = n.domain WHERE n.name = ?1");
    if (!n.ok()) {
        why = n.error();
        return false;
    }
    n.text(1, node);
    // Returns with why still empty, which onPSQry reads as "no match" and not as a server failure.
    // This covers an unknown node, a domain with no row (the join finds nothing) and a domain with
    // no active set.
    if (n.step() != SQLITE_ROW || n.colText(1).empty()) return false;
    std::string domain = n.colText(0), set = n.colText(1);
    uint8_t cp = s.set.codePage;
    // Looked up before anything is written to out, because its name and id come ahead of the class
    // items. The same class appears again among those.
    Stmt d(s.db.raw(), "SELECT rowid, name FROM mgmt_classes WHERE domain = ?1 AND policyset = ?2 AND is_default = 1");
    if (!d.ok()) {
        why = d.error();
        return false;
    }
    d.text(1, domain);
    d.text(2, set);
    if (d.step() != SQLITE_ROW) return false;
    textItem(out, itDomain, domain, cp);
    textItem(out, itPolicySet, set, cp);
    unsigned char date[7];
    putDate(date, n.colNum(2));
    item(out, itActivated, Bytes(date, date + 7));
    textItem(out, itDefaultName, d.colText(1), cp);
    // Class ids are rowids of mgmt_classes, so this one equals the itClassId of one of the class
    // items below.
    u32Item(out, itDefaultId, static_cast<uint32_t>(d.colNum(0)));
    u32Item(out, itGraceId, kGraceClassId);
    // n has not been stepped since its row was found, so its columns can still be read although d
    // has run in between.
    u16Item(out, itBackRetention, n.colNum(3));
    u16Item(out, itArchRetention, n.colNum(4));

    Stmt c(s.db.raw(), "SELECT rowid, name, description, spacemgtechnique, automignonuse, migrequiresbkup, "
                       "migdestination FROM mgmt_classes WHERE domain = ?1 AND policyset = ?2 ORDER BY name");
    if (!c.ok()) {
        why = c.error();
        return false;
    }
    c.text(1, domain);
    c.text(2, set);
    while (c.step() == SQLITE_ROW) {
        Bytes k;
        textItem(k, itClassName, c.colText(1), cp);
        u32Item(k, itClassId, static_cast<uint32_t>(c.colNum(0)));
        textItem(k, itClassDesc, c.colText(2), cp);
        u8Item(k, itTechnique, c.colNum(3));
        u16Item(k, itMigNonUse, c.colNum(4));
        u8Item(k, itMigReqBackup, c.colNum(5));
        textItem(k, itMigDestination, c.colText(6), cp);
        // The group items are appended to k, not to out, which is what nests them inside the class
        // item.
        why = groupItems(s, domain, set, c.colText(1), k);
        if (!why.empty()) return false;
        // The 4 bytes are the head that item adds; beyond 65535 in total the u16 length could not
        // hold the size. The false result makes the caller drop what out holds so far.
        if (k.size() + 4 > 0xFFFF) {
            why = "class item of " + c.colText(1) + " too large";
            return false;
        }
        item(out, itClass, k);
    }
    return true;
}

ObjResult onPSQry(ObjectSession &s, const Verb &v, const Parsed &p)
{
    std::string asked = upper(textFrom(v, p.fields[0], s.set.codePage));
    // An empty name in the verb asks for the policy of the session's own node.
    std::string node = asked.empty() ? s.node : asked;
    Bytes data;
    std::string why;
    if (!policyAnswer(s, node, data, why)) {
        // The reason text separates the two kinds of false: with text it is an error, logged and
        // sent as a server failure; without text the node simply has no policy to send.
        if (!why.empty()) {
            logServerErr("session %u: policy set of %s: %s", s.id, node.c_str(), why.c_str());
            return endQuery(s, 2, kReasonServerFailure);
        }
        return endQuery(s, 2, kReasonNoMatch);
    }
    // Two limits apply: the answer field may hold at most 65535 bytes, and the whole verb, with
    // its 8 fixed bytes, must fit kSmallVerbMax. Unlike option sets, the policy set is not split
    // over several verbs.
    if (data.size() > 0xFFFF || data.size() + 8 > kSmallVerbMax) {
        logServerErr("session %u: policy set of %s: %zu bytes do not fit an answer", s.id, node.c_str(), data.size());
        return endQuery(s, 2, kReasonServerFailure);
    }
    Builder b(vtPSQryResp, 8);
    b.field(4, data.data(), data.size());
    // When the answer cannot be sent, no EndTxn is tried either.
    if (!s.send(b.finish())) return ObjResult::Ended;
    return endQuery(s, 1, 0);
}

ObjResult onOptQry(ObjectSession &s)
{
    // A node without an option set, or with an empty one, gives no rows. It then gets no
    // OptQryResp at all, just the EndTxn with vote 1.
    Stmt st(s.db.raw(), "SELECT e.option, e.value, e.force FROM nodes AS n JOIN option_set_entries AS e "
                        "ON e.set_name = n.option_set WHERE n.name = ?1 ORDER BY e.seq");
    if (!st.ok()) {
        logServerErr("session %u: option set of %s: %s", s.id, s.node.c_str(), st.error().c_str());
        return endQuery(s, 2, kReasonServerFailure);
    }
    st.text(1, s.node);
    size_t chunk = static_cast<size_t>(atoi(s.db.setting("optionchunk", std::to_string(kOptionChunkDefault)).c_str()));
    Bytes data;
    // Sends the gathered items as one OptQryResp and empties data for the next; false means that
    // the send failed.
    auto flush = [&]() {
        Builder b(vtOptQryResp, 20);
        b.field(4, data.data(), data.size());
        data.clear();
        return s.send(b.finish());
    };
    while (st.step() == SQLITE_ROW) {
        std::string text = st.colText(1);
        Bytes value(text.begin(), text.end());
        toServerCodePage(s.set.codePage, value.data(), value.size());
        Bytes one;
        // The length counts the 5 bytes of head (length, id and force flag), unlike the 4-byte
        // head of policy items. The value YES gives 8.
        put16(one, static_cast<unsigned>(value.size() + 5));
        put16(one, static_cast<unsigned>(atoi(st.colText(0).c_str())));
        one.push_back(st.colNum(2) ? 1 : 0);
        one.insert(one.end(), value.begin(), value.end());
        // The test runs before the item is added, so an item is never split between verbs. With a
        // chunk of 20 and three items of 8 bytes, the third would make 24, so the first two go out
        // as 16 bytes and the third starts the next verb. The empty test lets an item larger than
        // the chunk travel alone instead of sending an empty verb first.
        if (!data.empty() && data.size() + one.size() > chunk && !flush()) return ObjResult::Ended;
        data.insert(data.end(), one.begin(), one.end());
    }
    // Sends what the loop left over, which is also the only send when everything fits in one
    // chunk.
    if (!data.empty() && !flush()) return ObjResult::Ended;
    return endQuery(s, 1, 0);
}

void onEventLog(ObjectSession &s, const Verb &v, const Parsed &p)
{
    // The code page is taken from byte 9 of the verb itself, not from the session as in onPSQry.
    // Newlines and zero bytes at the end are cut off next, since queryEvents prints one line per
    // event.
    std::string text = textFrom(v, p.fields[1], v.u8(9));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    // The text is ?2 and the time ?3 because change binds texts ahead of numbers; hence the
    // placeholders out of order.
    std::string why = change(s.db, "INSERT INTO client_events(node, logged, msgno, text) VALUES(?1, ?3, ?4, ?2)",
                             {s.node, text}, {static_cast<int64_t>(time(nullptr)), static_cast<int64_t>(v.u16(4))});
    // An EventLog gets no answer, so the log is the only place where a failure to store it shows.
    if (!why.empty()) logServerErr("session %u: event %u not kept: %s", s.id, v.u16(4), why.c_str());
}

} // namespace

void clientEventVector(Db &db, unsigned char vector[125])
{
    // 125 bytes hold the 1000 bits for messages 14000 to 14999. The setting switches all of them
    // together, so whole bytes can be filled.
    memset(vector, db.setting("clientevents", "none") == "all" ? 0xFF : 0, 125);
}

ObjResult serveEventLog(ObjectSession &s, const Verb &v, const Parsed &p)
{
    onEventLog(s, v, p);
    // The session goes on whether or not the event could be stored.
    return ObjResult::Continue;
}

ObjResult servePSQry(ObjectSession &s, const Verb &v, const Parsed &p) { return onPSQry(s, v, p); }
// The verb and its fields are not looked at: the answer depends only on the session's node and
// code page and on the database.
ObjResult serveOptQry(ObjectSession &s, const Verb &, const Parsed &) { return onOptQry(s); }

CmdResult runPolicyCommand(const std::string &keywords, Db &db, const std::vector<std::string> &args)
{
    // Each handler gets the words after its keywords and checks them itself. The comparison below
    // is exact, so an entry must be in upper case with a single blank, and a new command can be
    // reached only through an entry here.
    static const struct {
        const char *keywords;
        CmdResult (*run)(Db &, const Words &);
    } kRun[] = {
        {"DEFINE DOMAIN", defineDomain},
        {"DEFINE POLICYSET", definePolicySet},
        {"DEFINE MGMTCLASS", defineMgmtClass},
        {"DEFINE COPYGROUP", defineCopyGroup},
        {"ASSIGN DEFMGMTCLASS", assignDefMgmtClass},
        {"ACTIVATE POLICYSET", activatePolicySet},
        {"UPDATE NODE", updateNode},
        {"DEFINE CLOPTSET", defineCloptset},
        {"DEFINE CLIENTOPT", defineClientOpt},
        {"SET OPTIONCHUNK", setOptionChunk},
        {"SET CLIENTEVENTS", setClientEvents},
        {"QUERY EVENTS", queryEvents},
    };
    for (const auto &r : kRun)
        if (keywords == r.keywords) return r.run(db, args);
    return syntax("unknown command " + keywords);
}

} // namespace tsrv
