// The command language of the test server (see srvcmd.h): a table of commands, each a run of keywords, its
// positional words and optional KEYWORD value pairs; settings go to the database, faults to the fault table.
#include "tools/testsrv/srvcmd.h"
#include "tools/testsrv/srvadm.h"
#include "tools/testsrv/srvlog.h"
#include "tools/testsrv/srvtable.h"
#include "tools/testsrv/srvpol.h"
#include "tools/testsrv/srvsched.h"
#include "tools/testsrv/srvstate.h"
#include "tools/testsrv/srvverb.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>

namespace tsrv {

namespace {

using Words = std::vector<std::string>;


// Picks one of the choices (case ignored); -1 when the word is none of them.
int choice(const std::string &word, std::initializer_list<const char *> choices)
{
    // The result is the word's place in the list, and callers compute with it: {"OFF", "ON"}
    // yields 0 or 1 to be stored as a flag, and the account options store the place plus one.
    // Reordering a list at a call therefore changes what is stored.
    int i = 0;
    for (const char *c : choices) {
        if (same(word, c)) return i;
        ++i;
    }
    return -1;
}

// What one command works on. It holds references only, so it must not outlive the word list in
// runCommand.
struct Ctx {
    Db &db;
    Faults &faults;
    const Words &w; // the whole command; arguments start after the command's keywords
    size_t first;   // index of the first argument
    // Cannot wrap below zero, because lookup matches a command only when the line has at least as
    // many words as the command has keywords.
    size_t count() const { return w.size() - first; }
    // Does not check the index; a command must test count() before it reads an argument.
    const std::string &arg(size_t i) const { return w[first + i]; }
};

// True when the account's password was set after its registration (by the account itself).
bool passwordChangedSince(Db &db, const char *kind, const std::string &name)
{
    // Only the first letter of kind is looked at, and it picks one of two fixed table names; the
    // account name itself is bound as a parameter. The comparison is strict, so a password set at
    // the very moment of registration does not count as changed.
    std::string sql = std::string("SELECT pass_set > registered FROM ") + (kind[0] == 'a' ? "admins" : "nodes") +
                      " WHERE name = ?1";
    Stmt st(db.raw(), sql.c_str());
    st.text(1, name);
    // An account that is not in the table gives no row and so counts as unchanged.
    return st.step() == SQLITE_ROW && st.colNum(0) != 0;
}

// Serves both account kinds. The order matters: name, password and options are checked first, then
// the keys are derived, then the account is looked up, and only at the end is anything written, so
// a refused command leaves the database as it was.
CmdResult registerAccount(Ctx &c, const char *kind)
{
    if (c.count() < 2)
        return syntax(std::string("usage: REGISTER ") + (kind[0] == 'a' ? "ADMIN" : "NODE") + " name password ...");
    Account a;
    // The name is folded to upper case before the lookup and the insert, so "alice" and "ALICE"
    // are the same account.
    a.name = upper(c.arg(0));
    if (!validAccountName(a.name)) return syntax("name must be 1 to 64 characters without blanks: " + c.arg(0));
    const std::string &password = c.arg(1);
    if (password.empty() || password.size() > 64) return syntax("password must be 1 to 64 characters");
    // Options come in pairs after the name and password. An administrator takes none, so a third
    // word is refused there; for a node a keyword without a value is caught by the i + 1 test
    // before the value is read.
    for (size_t i = 2; i < c.count(); i += 2) {
        if (kind[0] == 'a' || i + 1 >= c.count()) return syntax("unexpected word " + c.arg(i));
        const std::string &key = c.arg(i), &value = c.arg(i + 1);
        int v;
        // In this chain a known keyword with a bad value makes its condition false and falls
        // through to the last branch, so "COMPRESSION MAYBE" is reported as a bad option.
        if (same(key, "CONTACT")) {
            if (value.size() > 255) return syntax("contact text longer than 255 characters");
            a.contact = value;
        } else if (same(key, "COMPRESSION") && (v = choice(value, {"YES", "NO", "CLIENT"})) >= 0) {
            // The stored number is the place of the word plus one: YES is 1, NO is 2, CLIENT is 3.
            // ARCHDELETE and BACKDELETE use the same numbering for YES and NO.
            a.compression = static_cast<unsigned>(v + 1);
        } else if (same(key, "ARCHDELETE") && (v = choice(value, {"YES", "NO"})) >= 0) {
            a.archDelete = static_cast<unsigned>(v + 1);
        } else if (same(key, "BACKDELETE") && (v = choice(value, {"YES", "NO"})) >= 0) {
            a.backDelete = static_cast<unsigned>(v + 1);
        } else if (same(key, "DOMAIN") && objectName(value, a.domain)) {
            // Only a domain named in the command is checked here; without the option the account
            // keeps the domain it was created with.
            if (!domainDefined(c.db, a.domain)) return failed("policy domain " + a.domain + " is not defined");
        } else {
            return syntax("bad option " + key + " " + value);
        }
    }
    // Must run before the lookup below, which compares the derived key with the stored one to tell
    // whether the password is the same.
    if (!deriveKeys(password, a)) return failed("cannot derive the password key");
    const std::string what = std::string(kind[0] == 'a' ? "administrator " : "node ") + a.name;
    Account had;
    if (c.db.findAccount(kind, a.name, had)) {
        // Registered before: the same password, or one the account has set for itself since (a generated
        // password), means the statement holds; a different password given by an administrator is a conflict.
        if (memcmp(had.keyAscii, a.keyAscii, sizeof a.keyAscii) == 0 || passwordChangedSince(c.db, kind, a.name))
            return existing(what + " is already registered");
        return failed(what + " is already registered with another password");
    }
    // The database calls used here report by text: an empty string means success, anything else is
    // the reason for the failure.
    std::string why = c.db.addAccount(kind, a);
    if (!why.empty()) return failed(why);
    CmdResult r = ok(std::string(kind[0] == 'a' ? "Administrator " : "Node ") + a.name + " registered.");
    // The registration has succeeded at this point, so the missing policy set is only a second
    // line of the result. runCommandFile sends such further lines to the server log.
    if (kind[0] == 'n' && !domainHasActiveSet(c.db, a.domain))
        r.lines.push_back("Node " + a.name + " is in policy domain " + a.domain +
                          ", which has no active policy set: its clients fail (their policy-set query is refused) "
                          "until one is activated (ACTIVATE POLICYSET) or the node is moved (UPDATE NODE " +
                          a.name + " DOMAIN name).");
    return r;
}

CmdResult cmdRegisterNode(Ctx &c) { return registerAccount(c, "node"); }
CmdResult cmdRegisterAdmin(Ctx &c) { return registerAccount(c, "admin"); }

CmdResult expireAccount(Ctx &c, const char *kind)
{
    if (c.count() != 1) return syntax(std::string("usage: EXPIRE ") + (kind[0] == 'a' ? "ADMIN" : "NODE") + " name");
    std::string name = upper(c.arg(0));
    std::string why = c.db.expireAccount(kind, name);
    if (!why.empty()) return failed(why);
    return ok("The password of " + std::string(kind[0] == 'a' ? "administrator " : "node ") + name + " has expired.");
}

CmdResult cmdExpireNode(Ctx &c) { return expireAccount(c, "node"); }
CmdResult cmdExpireAdmin(Ctx &c) { return expireAccount(c, "admin"); }

// Writes one setting under the lower-case key that ServerSettings::load reads. The two must agree
// on the key and the form of the value, or load falls back to its default.
CmdResult store(Ctx &c, const char *name, const std::string &value)
{
    std::string why = c.db.setSetting(name, value);
    return why.empty() ? ok(std::string(name) + " set to " + value + ".") : failed(why);
}

// Handles the settings that have no entry of their own in kCommands. Each branch validates its
// value and stores it in the one form load understands, so load can convert it without checking
// again.
CmdResult cmdSet(Ctx &c)
{
    if (c.count() < 2) return syntax("usage: SET name value");
    const std::string &what = c.arg(0), &value = c.arg(1);
    unsigned long n;
    int v;
    if (same(what, "FUNCTION")) {
        // The tests run from left to right: the third word is read only once the count is known to
        // be 3, and v is set only when the bit number was good.
        if (c.count() != 3 || !number(value, 0, 127, n) || (v = choice(c.arg(2), {"OFF", "ON"})) < 0)
            return syntax("usage: SET FUNCTION bit ON|OFF (bit 0 to 127)");
        // The whole map is loaded and written back, so changing one bit keeps the other 127.
        ServerSettings s = ServerSettings::load(c.db);
        // Bits are counted from the high end of each byte. Bit 10 is in byte 10 / 8 = 1 with the
        // mask 0x80 >> 2 = 0x20.
        unsigned char mask = static_cast<unsigned char>(0x80u >> (n % 8));
        s.functionMap[n / 8] = static_cast<unsigned char>(v ? s.functionMap[n / 8] | mask
                                                            : s.functionMap[n / 8] & ~mask);
        return store(c, "functionmap", hexBytes(s.functionMap, 16));
    }
    // FUNCTION has returned by now, and the remaining settings take exactly one value; a value
    // with blanks in it has to be quoted.
    if (c.count() != 2) return syntax("usage: SET " + upper(what) + " value");
    if (same(what, "AUTHENTICATION")) {
        if ((v = choice(value, {"OFF", "ON"})) < 0) return syntax("usage: SET AUTHENTICATION ON|OFF");
        return store(c, "authentication", std::to_string(v));
    }
    if (same(what, "REGISTRATION")) {
        if ((v = choice(value, {"CLOSED", "OPEN"})) < 0) return syntax("usage: SET REGISTRATION OPEN|CLOSED");
        return store(c, "registration", std::to_string(v));
    }
    if (same(what, "CODEPAGE")) {
        if ((v = choice(value, {"ASCII", "EBCDIC"})) < 0) return syntax("usage: SET CODEPAGE ASCII|EBCDIC");
        return store(c, "codepage", std::to_string(v ? kCodePageEbcdic : kCodePageAscii));
    }
    if (same(what, "SERVERNAME") || same(what, "SERVERTYPE")) {
        size_t limit = same(what, "SERVERNAME") ? 64 : 32;
        if (value.empty() || value.size() > limit)
            return syntax(upper(what) + " must be 1 to " + std::to_string(limit) + " characters");
        return store(c, same(what, "SERVERNAME") ? "servername" : "servertype", value);
    }
    if (same(what, "MAXOBJECTS")) {
        if (!number(value, 1, 65535, n)) return syntax("usage: SET MAXOBJECTS n (1 to 65535)");
        // The parsed number is stored rather than the word typed, so "0050" is kept as "50".
        return store(c, "maxobjects", std::to_string(n));
    }
    if (same(what, "ANSWERFORM")) {
        if ((v = choice(value, {"PLAIN", "ENHANCED"})) < 0) return syntax("usage: SET ANSWERFORM PLAIN|ENHANCED");
        return store(c, "answerform", v ? "enhanced" : "plain");
    }
    if (same(what, "DESCCONFIRM")) {
        if (!number(value, 0, 65535, n)) return syntax("usage: SET DESCCONFIRM n (0 to 65535)");
        return store(c, "descconfirm", std::to_string(n));
    }
    if (same(what, "RESTORETXN") || same(what, "RESTORECONFIRM")) {
        if (!number(value, 0, 65535, n)) return syntax("usage: SET " + upper(what) + " n (0 to 65535)");
        return store(c, same(what, "RESTORETXN") ? "restoretxn" : "restoreconfirm", std::to_string(n));
    }
    if (same(what, "DATACHUNK")) {
        if (!number(value, 0, 1048564, n)) return syntax("usage: SET DATACHUNK bytes (0 to 1048564)");
        return store(c, "datachunk", std::to_string(n));
    }
    if (same(what, "COMMTIMEOUT")) {
        if (!number(value, 1, 86400, n)) return syntax("usage: SET COMMTIMEOUT seconds (1 to 86400)");
        return store(c, "commtimeout", std::to_string(n));
    }
    if (same(what, "LEVEL")) {
        // The parsed numbers are used only as a check. The text is what gets stored, and load
        // parses it again.
        uint16_t level[4];
        if (!parseLevel(value, level))
            return syntax("usage: SET LEVEL version.release.level.sublevel (each 0 to 65535)");
        return store(c, "level", value);
    }
    return syntax("unknown setting " + what);
}

// Each form is recognised by its exact word count and its keywords; a line that fits none of them
// ends at the last return. A form that is recognised but has a bad number returns its usage text
// and changes nothing.
CmdResult cmdFault(Ctx &c)
{
    Faults &f = c.faults;
    // Held for the whole command, so a session that takes its faults through takeSessionFaults
    // sees either the old setting or the complete new one, for example never a malform kind with
    // the previous verb.
    std::lock_guard<std::mutex> lock(f.mutex);
    size_t n = c.count();
    unsigned long a, b;
    // The index is tested before the word is read, so a short line simply fails to match.
    auto is = [&](size_t i, const char *word) { return n > i && same(c.arg(i), word); };
    if (n == 1 && is(0, "CLEAR")) {
        // The count of ended transactions is left alone, because the ABORT form below reckons from
        // it. malformNth rests at 1, the same value takeSessionFaults puts back.
        f.aborts.clear();
        f.dropAfter = f.hangAfter = f.delayMs = f.slowCommitMs = f.confirmNo = f.badNonce = f.cutRestoreAfter = 0;
        f.malform = Malform::None;
        f.malformVerb = 0;
        f.malformNth = 1;
        return ok("All faults cleared.");
    }
    if (n == 5 && is(0, "ABORT") && is(1, "TXN") && is(3, "REASON")) {
        if (!number(c.arg(2), 1, 1000000, a) || !number(c.arg(4), 0, 255, b))
            return syntax("usage: FAULT ABORT TXN n REASON r (n from 1, r 0 to 255)");
        // The position is stored as an absolute count: with 7 transactions ended, TXN 2 is entered
        // as 9. Entries add up, so several aborts can wait at once, whereas the other forms
        // overwrite their earlier value.
        f.aborts.push_back({f.txnsEnded + a, static_cast<unsigned>(b)});
        return ok("Transaction " + std::to_string(a) + " from now ends in abort with reason " + std::to_string(b) +
                  ".");
    }
    if (n == 3 && is(0, "DROP") && is(1, "AFTER")) {
        if (!number(c.arg(2), 1, 1000000, a)) return syntax("usage: FAULT DROP AFTER n (n from 1)");
        // n starts at 1 because 0 is the value CLEAR and takeSessionFaults leave behind when no
        // drop is set.
        f.dropAfter = static_cast<unsigned>(a);
        return ok("The next session drops its connection after " + std::to_string(a) + " verbs.");
    }
    if (n == 3 && is(0, "HANG") && is(1, "AFTER")) {
        if (!number(c.arg(2), 1, 1000000, a)) return syntax("usage: FAULT HANG AFTER n (n from 1)");
        f.hangAfter = static_cast<unsigned>(a);
        return ok("The next session answers nothing once it has read " + std::to_string(a) + " verbs.");
    }
    if (n == 4 && is(0, "CUT") && is(1, "RESTORE") && is(2, "AFTER")) {
        if (!number(c.arg(3), 1, 1000000, a)) return syntax("usage: FAULT CUT RESTORE AFTER n (n from 1)");
        f.cutRestoreAfter = static_cast<unsigned>(a);
        return ok("The next no-query restore is cut after " + std::to_string(a) + " verbs of its stream.");
    }
    if (n == 2 && is(0, "DELAY")) {
        if (!number(c.arg(1), 0, 600000, a)) return syntax("usage: FAULT DELAY milliseconds (0 to 600000)");
        f.delayMs = static_cast<unsigned>(a);
        return ok("Answers are delayed " + std::to_string(a) + " ms.");
    }
    if (n == 3 && is(0, "SLOW") && is(1, "COMMIT")) {
        if (!number(c.arg(2), 0, 600000, a)) return syntax("usage: FAULT SLOW COMMIT milliseconds (0 to 600000)");
        f.slowCommitMs = static_cast<unsigned>(a);
        return ok("Every commit holds the database " + std::to_string(a) + " ms longer.");
    }
    if ((n == 2 || n == 4) && is(0, "CONFIRM") && is(1, "NO")) {
        // Without COUNT one answer is affected; number() overwrites this default only in the
        // longer form.
        a = 1;
        if (n == 4 && (!is(2, "COUNT") || !number(c.arg(3), 1, 1000000, a)))
            return syntax("usage: FAULT CONFIRM NO [COUNT n]");
        f.confirmNo = static_cast<unsigned>(a);
        return ok("The next " + std::to_string(a) + " Confirm verbs are answered No.");
    }
    if ((n == 1 || n == 3) && is(0, "BADNONCE")) {
        a = 1;
        if (n == 3 && (!is(1, "COUNT") || !number(c.arg(2), 1, 1000000, a)))
            return syntax("usage: FAULT BADNONCE [COUNT n]");
        f.badNonce = static_cast<unsigned>(a);
        return ok("The next " + std::to_string(a) + " challenge answers echo the client's nonce wrongly.");
    }
    if ((n == 2 || n == 4 || n == 6) && is(0, "MALFORM")) {
        // The order of these words is tied to the Malform enumerators, since the place plus one is
        // cast to the enumeration below. A new kind needs its word at the matching place here and
        // a case in malformName.
        int k = choice(c.arg(1), {"TRUNCATED", "FIELDPAST", "OVERSIZE", "ZEROLEN", "BADMAGIC", "MIDCLOSE", "NULNAME"});
        if (k < 0)
            return syntax(
                "usage: FAULT MALFORM TRUNCATED|FIELDPAST|OVERSIZE|ZEROLEN|BADMAGIC|MIDCLOSE|NULNAME [VERB name [NTH n]]");
        // Zero stands for no particular verb, in which case the fault applies to the first answer
        // of the session.
        uint32_t verb = 0;
        a = 1;
        if (n >= 4) {
            // The assignment inside the condition is intended: a zero from verbTypeByName means an
            // unknown name and is refused, so it cannot be mistaken for "no verb given".
            if (!is(2, "VERB") || (verb = verbTypeByName(c.arg(3))) == 0)
                return syntax("usage: FAULT MALFORM kind VERB name (unknown verb " + c.arg(3) + ")");
        }
        if (n == 6 && (!is(4, "NTH") || !number(c.arg(5), 1, 1000000, a)))
            return syntax("usage: FAULT MALFORM kind VERB name NTH n (n from 1)");
        Malform kind = static_cast<Malform>(k + 1);
        // These two kinds need an answer with variable fields, so a named verb without any is
        // refused now. With no verb named this cannot be checked here and the command is accepted.
        if ((kind == Malform::FieldPast || kind == Malform::NulName) && verb != 0 && firstPairOf(verb) == 0)
            return failed(std::string(malformName(kind)) +
                          " needs an answer with variable fields: IdentifyResp, SignOnEResp, "
                          "SignOnResp or a query answer");
        if (kind == Malform::Truncated && verb == vtPing)
            return failed("TRUNCATED needs an answer longer than its header; Ping is not");
        f.malform = kind;
        f.malformVerb = verb;
        f.malformNth = static_cast<unsigned>(a);
        // n can exceed 1 only in the six-word form, which also names a verb, so the message reads
        // like "answer 3 of" followed by the verb's name.
        std::string which = a > 1 ? "answer " + std::to_string(a) + " of " : "";
        return ok(std::string("The next session sends ") + which + (verb ? verbName(verb) : "its first answer") + " " +
                  malformName(kind) + ".");
    }
    return syntax("unknown FAULT command");
}

// The policy and option-set commands, by their keywords.
CmdResult cmdPolicy(Ctx &c)
{
    // Rebuilds the keywords in upper case with single blanks, so "define  domain" reaches
    // runPolicyCommand as "DEFINE DOMAIN", the form it compares with. The words from c.first on go
    // along unchanged as arguments.
    std::string keywords;
    for (size_t i = 0; i < c.first; ++i) keywords += (i ? " " : "") + upper(c.w[i]);
    return runPolicyCommand(keywords, c.db, Words(c.w.begin() + static_cast<std::ptrdiff_t>(c.first), c.w.end()));
}

CmdResult cmdSched(Ctx &c)
{
    std::string keywords;
    for (size_t i = 0; i < c.first; ++i) keywords += (i ? " " : "") + upper(c.w[i]);
    return runSchedCommand(keywords, c.db, Words(c.w.begin() + static_cast<std::ptrdiff_t>(c.first), c.w.end()));
}

// Differs from the two functions above in also passing the fault table on, which
// runAdminTableCommand takes.
CmdResult cmdAdmin(Ctx &c)
{
    std::string keywords;
    for (size_t i = 0; i < c.first; ++i) keywords += (i ? " " : "") + upper(c.w[i]);
    return runAdminTableCommand(keywords, c.db, c.faults,
                                Words(c.w.begin() + static_cast<std::ptrdiff_t>(c.first), c.w.end()));
}

// One entry serves two users: lookup and runCommand need the keywords and the function, while
// maskedCommand uses the rest to decide which words a log may show. A command that takes a
// password must set passwordArg, or its password is logged.
struct Command {
    const char *keywords; // blank-separated
    CmdResult (*run)(Ctx &);
    // Counted from the first word after the keywords: 1 for REGISTER NODE means the word after the
    // name.
    int passwordArg; // index of the argument that is a password, -1 for none
    // For the commands about accounts, whose words a log must not show where they may be a password: the
    // arguments before the options (-1: the words are not checked) and the option keywords, each taking one
    // value. A word where the command takes none is masked when the line is logged.
    int positional = -1;
    const char *options = "";
};

// The first match wins, so longer forms must stand before a shorter one that starts the same way.
// The plain SET entry comes after SET OPTIONCHUNK and its like; placed earlier it would swallow
// them.
constexpr Command kCommands[] = {
    {"REGISTER NODE", cmdRegisterNode, 1, 2, "CONTACT COMPRESSION ARCHDELETE BACKDELETE"},
    {"REGISTER ADMIN", cmdRegisterAdmin, 1, 2},
    {"EXPIRE NODE", cmdExpireNode, -1, 1},
    {"EXPIRE ADMIN", cmdExpireAdmin, -1, 1},
    {"DEFINE DOMAIN", cmdPolicy, -1},
    {"DEFINE POLICYSET", cmdPolicy, -1},
    {"DEFINE MGMTCLASS", cmdPolicy, -1},
    {"DEFINE COPYGROUP", cmdPolicy, -1},
    {"ASSIGN DEFMGMTCLASS", cmdPolicy, -1},
    {"ACTIVATE POLICYSET", cmdPolicy, -1},
    {"UPDATE NODE", cmdPolicy, -1, 1, "DOMAIN CLOPTSET"},
    {"DEFINE CLOPTSET", cmdPolicy, -1},
    {"DEFINE CLIENTOPT", cmdPolicy, -1},
    {"SET OPTIONCHUNK", cmdPolicy, -1},
    {"SET CLIENTEVENTS", cmdPolicy, -1},
    {"QUERY EVENTS", cmdPolicy, -1},
    {"DEFINE SCHEDULE", cmdSched, -1},
    {"DEFINE ASSOCIATION", cmdSched, -1},
    {"SET SCHEDMODES", cmdSched, -1},
    {"SET MAXCMDRETRIES", cmdSched, -1},
    {"SET RETRYPERIOD", cmdSched, -1},
    {"SET QUERYSCHEDPERIOD", cmdSched, -1},
    {"CONTACT NODE", cmdSched, -1},
    {"QUERY NODE", cmdAdmin, -1, 1},
    {"QUERY ADMIN", cmdAdmin, -1, 1},
    {"REMOVE NODE", cmdAdmin, -1, 1},
    {"ECHO", cmdAdmin, -1},
    {"SET RESPONSECHUNK", cmdAdmin, -1},
    {"SET RESPONSEGAPS", cmdAdmin, -1},
    {"CONSOLE MESSAGE", cmdAdmin, -1},
    {"CONSOLE END", cmdAdmin, -1},
    {"MOUNT REQUEST", cmdAdmin, -1},
    {"MOUNT END", cmdAdmin, -1},
    {"SET", cmdSet, -1},
    {"FAULT", cmdFault, -1},
};

// The command whose keywords start the words, and the index of its first argument.
const Command *lookup(const Words &w, size_t &first)
{
    // "SET CODEPAGE ASCII" fails on the two-word SET entries, matches plain SET, and gives first =
    // 1, leaving two arguments. When nothing matches, first is not touched.
    for (const Command &cmd : kCommands) {
        Words keys;
        std::string why;
        splitWords(cmd.keywords, keys, why);
        // Also keeps w[i] in the comparison below within the list.
        if (w.size() < keys.size()) continue;
        bool match = true;
        for (size_t i = 0; i < keys.size() && match; ++i) match = same(w[i], keys[i].c_str());
        if (match) {
            first = keys.size();
            return &cmd;
        }
    }
    return nullptr;
}

} // namespace

bool validAccountName(const std::string &name)
{
    // The bytes are compared as unsigned, so those from 0x80 up are refused too, along with
    // blanks, control characters and DEL.
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7F) return false;
    return true;
}

// Returns the same words that FAULT MALFORM accepts, so its messages repeat what was typed.
const char *malformName(Malform kind)
{
    switch (kind) {
    case Malform::Truncated: return "TRUNCATED";
    case Malform::FieldPast: return "FIELDPAST";
    case Malform::Oversize: return "OVERSIZE";
    case Malform::ZeroLength: return "ZEROLEN";
    case Malform::BadMagic: return "BADMAGIC";
    case Malform::MidClose: return "MIDCLOSE";
    case Malform::NulName: return "NULNAME";
    default: return "NONE";
    }
}

// Hands the faults meant for one session to the caller and resets them under the same lock, so two
// sessions starting together cannot both get them. Delays, aborts, Confirm and nonce faults and
// the restore cut are not taken here and stay in the table.
SessionFaults takeSessionFaults(Faults &f)
{
    std::lock_guard<std::mutex> lock(f.mutex);
    SessionFaults taken{f.dropAfter, f.hangAfter, f.malform, f.malformVerb, f.malformNth};
    f.dropAfter = f.hangAfter = 0;
    f.malform = Malform::None;
    f.malformVerb = 0;
    f.malformNth = 1;
    return taken;
}

bool parseLevel(const std::string &text, uint16_t out[4])
{
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three numbers end at a dot and the last takes all the rest. "1.2.3" fails for
        // want of a third dot, and "1.2.3.4.5" fails because "4.5" is not all digits.
        size_t end = i < 3 ? text.find('.', at) : text.size();
        unsigned long n;
        if (end == std::string::npos || !number(text.substr(at, end - at), 0, 65535, n)) return false;
        // On failure the numbers before the bad one have already been written, so callers must not
        // use the array unless the result is true.
        out[i] = static_cast<uint16_t>(n);
        at = end + 1;
    }
    return true;
}

bool ServerSettings::levelAtLeast(uint16_t version, uint16_t release, uint16_t lvl, uint16_t sublevel) const
{
    const uint16_t want[4] = {version, release, lvl, sublevel};
    for (int i = 0; i < 4; ++i)
        if (level[i] != want[i]) return level[i] > want[i];
    return true;
}

// Reads the settings from the database on each call, so a caller sees a SET command only in what
// it loads afterwards. A setting that was never stored takes the default given here.
ServerSettings ServerSettings::load(Db &db)
{
    ServerSettings s;
    s.serverName = db.setting("servername", s.serverName);
    s.serverType = db.setting("servertype", s.serverType);
    s.codePage = static_cast<uint8_t>(atoi(db.setting("codepage", "21").c_str()));
    s.authentication = db.setting("authentication", "0") == "1";
    s.registrationOpen = db.setting("registration", "0") == "1";
    s.maxObjects = static_cast<unsigned>(atoi(db.setting("maxobjects", std::to_string(s.maxObjects)).c_str()));
    s.commTimeout = static_cast<uint32_t>(atoi(db.setting("commtimeout", std::to_string(s.commTimeout)).c_str()));
    s.enhancedAnswers = db.setting("answerform", "plain") == "enhanced";
    s.descConfirm = static_cast<unsigned>(atoi(db.setting("descconfirm", "0").c_str()));
    s.restoreTxn = static_cast<unsigned>(atoi(db.setting("restoretxn", "0").c_str()));
    s.restoreConfirm = static_cast<unsigned>(atoi(db.setting("restoreconfirm", "0").c_str()));
    s.dataChunk = static_cast<uint32_t>(atoi(db.setting("datachunk", "0").c_str()));
    // Parsed into a local array and copied only on success, so a text that fails halfway cannot
    // leave a mixed level in s.
    uint16_t level[4];
    if (parseLevel(db.setting("level", ""), level)) std::copy(level, level + 4, s.level);
    std::string map = db.setting("functionmap", "");
    // Two hexadecimal digits make one byte, so 16 bytes need exactly 32; a text of another length
    // leaves the default map in place.
    if (map.size() == 32)
        for (size_t i = 0; i < 16; ++i)
            s.functionMap[i] = static_cast<unsigned char>(strtoul(map.substr(2 * i, 2).c_str(), nullptr, 16));
    return s;
}

// Splits a line at blanks. On an unterminated quote it returns false with why set, and words holds
// only what came before the quote.
bool splitWords(const std::string &line, Words &words, std::string &why)
{
    words.clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && isspace(static_cast<unsigned char>(line[i]))) ++i;
        // A # opens a comment only where a word would start; in "a#b" it is part of the word.
        if (i >= n || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char ch = line[i++];
                // A backslash inside quotes takes the next character as it is, so \" does not
                // close the text. Outside quotes a backslash has no special meaning.
                if (ch == '\\' && i < n) {
                    word += line[i++];
                } else if (ch == '"') {
                    closed = true;
                    break;
                } else {
                    word += ch;
                }
            }
            if (!closed) {
                why = "unterminated quoted text";
                return false;
            }
        } else {
            while (i < n && !isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        }
        // A quoted text may be empty and still counts as a word, so commands have to test their
        // values for emptiness themselves.
        words.push_back(word);
    }
    return true;
}

std::string maskedOptions(const std::string &options)
{
    std::string out = options;
    for (size_t at = 0; at < out.size();) {
        while (at < out.size() && isspace(static_cast<unsigned char>(out[at]))) ++at;
        size_t end = at;
        while (end < out.size() && !isspace(static_cast<unsigned char>(out[end]))) ++end;
        // -PAS, -PASS ... -PASSWORD, the shortest form the client takes and every longer one.
        const size_t eq = out.find('=', at);
        // The = must lie inside this word, as the search may have run on into a later one. The
        // name before it must be 3 to 8 letters that begin PASSWORD: "-pass=" matches with 4
        // letters, while "-pa=" does not.
        if (out[at] == '-' && eq != std::string::npos && eq < end && eq - at - 1 >= 3 &&
            strncasecmp(out.c_str() + at + 1, "PASSWORD", eq - at - 1) == 0 && eq - at - 1 <= 8) {
            out.replace(eq + 1, end - eq - 1, "****");
            // Resumes after the = and the four asterisks, because the replacement has changed the
            // length of the text. For "-pass=abc" the = is at 5, and the scan goes on at 10
            // instead of the old end, 9.
            end = eq + 5;
        }
        at = end;
    }
    return out;
}

namespace {

// An entry without options has an empty list, so no word is an option there.
bool isOption(const Command &cmd, const std::string &word)
{
    Words keys;
    std::string why;
    splitWords(cmd.options, keys, why);
    for (const std::string &k : keys)
        if (same(word, k.c_str())) return true;
    return false;
}

} // namespace

std::string maskedCommand(const std::string &line)
{
    // A line that cannot be split could hold a password anywhere, so none of it is repeated.
    Words all;
    std::string why;
    if (!splitWords(line, all, why)) return "(unparsable command)";
    // A comment an administrative client left before the command ("/* ... */") shows as it is, and the words
    // after it are judged as the command.
    std::string out;
    size_t comment = 0;
    if (!all.empty() && all[0].rfind("/*", 0) == 0)
        while (comment < all.size())
            if (const std::string &c = all[comment++]; c.size() >= 2 && c.compare(c.size() - 2, 2, "*/") == 0) break;
    for (size_t i = 0; i < comment; ++i) out += (i ? " " : "") + all[i];
    const Words w(all.begin() + static_cast<std::ptrdiff_t>(comment), all.end());
    size_t first = 0;
    // Uses the same lookup as runCommand, so the words are judged by the entry that would run.
    const Command *cmd = lookup(w, first);
    // A command the server does not know may be another server's form of one that carries a password: only
    // its first word shows (with NODE or ADMIN after it, and the account they name).
    const size_t shown = w.size() > 1 && (same(w[1], "NODE") || same(w[1], "ADMIN")) ? 3 : 1;
    // Set while the previous word was an option keyword, which makes the present word its value.
    bool valueNext = false;
    for (size_t i = 0; i < w.size(); ++i) {
        bool secret;
        if (!cmd) {
            // "CHANGE NODE A secret" is not known here and has NODE second, so three words show:
            // "CHANGE NODE A ****".
            secret = i >= shown;
        } else if (i < first) {
            secret = false;
        } else if (cmd->passwordArg >= 0 && i == first + static_cast<size_t>(cmd->passwordArg)) {
            // This test must come before the one on positional words: the password of REGISTER
            // NODE is itself one of the two positional words and would otherwise be shown.
            secret = true;
        } else if (cmd->positional < 0 || i < first + static_cast<size_t>(cmd->positional)) {
            secret = false;
        } else if (valueNext) {
            secret = valueNext = false;
        } else {
            // An option keyword shows, and so does its value; any other word here the command refuses.
            valueNext = isOption(*cmd, w[i]);
            // With "REGISTER NODE A pw CONTACT x junk" the log gets "REGISTER NODE A **** CONTACT
            // x ****": CONTACT is an option, x its value, and junk is neither.
            secret = !valueNext;
        }
        // Words that are shown still pass through maskedOptions, since an argument may be a string
        // of client options with a password among them.
        out += (out.empty() ? "" : " ") + (secret ? std::string("****") : maskedOptions(w[i]));
    }
    return out;
}

bool same(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

std::string upper(std::string s)
{
    // The cast matters: toupper is undefined for negative values, which bytes from 0x80 up are
    // where char is signed.
    for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Checks and folds the name of an object; out is written only on success.
bool objectName(const std::string &word, std::string &out)
{
    if (word.empty() || word.size() > 30) return false;
    for (unsigned char c : word)
        if (c <= ' ' || c >= 0x7F) return false;
    out = upper(word);
    return true;
}

CmdResult ok(std::string line)
{
    CmdResult r;
    r.rc = kCmdOk;
    r.lines.push_back(std::move(line));
    return r;
}
CmdResult syntax(std::string why)
{
    CmdResult r;
    r.rc = kCmdSyntax;
    r.lines.push_back(std::move(why));
    return r;
}
CmdResult failed(std::string why)
{
    CmdResult r;
    r.rc = kCmdFailed;
    r.lines.push_back(std::move(why));
    return r;
}

// The result code is still that of a failure, so a caller that looks only at rc sees the command
// as refused; holds tells runCommandFile that the wanted state is already there.
CmdResult existing(std::string why)
{
    CmdResult r = failed(std::move(why));
    r.holds = true;
    return r;
}

// Accepts digits only, which keeps out the signs and leading blanks strtoul would take. At most 10
// digits are allowed, and a value too large for the type comes back from strtoul as its maximum.
bool number(const std::string &word, unsigned long lo, unsigned long hi, unsigned long &out)
{
    if (word.empty() || word.size() > 10) return false;
    for (char c : word)
        if (!isdigit(static_cast<unsigned char>(c))) return false;
    // Written before the range test, so out may hold a value that was refused; use it only when
    // the result is true.
    out = strtoul(word.c_str(), nullptr, 10);
    return out >= lo && out <= hi;
}

CmdResult runCommand(const std::string &line, Db &db, Faults &faults)
{
    Words w;
    std::string why;
    if (!splitWords(line, w, why)) return syntax(why);
    // An empty line or one with only a comment gives a result without lines, so callers must not
    // read lines[0] unchecked.
    if (w.empty()) return {};
    size_t first = 0;
    const Command *cmd = lookup(w, first);
    if (!cmd) return syntax("unknown command " + w[0]);
    Ctx c{db, faults, w, first};
    return cmd->run(c);
}

// Runs the lines in order and stops at the first real failure, with path and line number in why.
// Nothing here takes back the commands that ran before it.
bool runCommandFile(const std::string &path, Db &db, Faults &faults, std::string &why)
{
    std::ifstream in(path);
    if (!in) {
        why = path + ": cannot be read";
        return false;
    }
    std::string line;
    // Counts from 1 and includes blank and comment lines, so the number matches the file. Inside
    // the loop the name hides the function number().
    for (unsigned number = 1; std::getline(in, line); ++number) {
        CmdResult r = runCommand(line, db, faults);
        // Must be tested before rc, because such a result also carries the failure code. It is
        // what lets a file with REGISTER commands be run again on the same database.
        if (r.holds) {
            logServer("%s:%u: %s; passed over", path.c_str(), number, r.lines.empty() ? "" : r.lines[0].c_str());
            continue;
        }
        // Notices beyond the outcome's first line go to the server log; what still holds after the whole file
        // (a node without policy) is told on standard error at the start.
        if (r.rc == kCmdOk)
            for (size_t i = 1; i < r.lines.size(); ++i)
                logServer("%s:%u: %s", path.c_str(), number, r.lines[i].c_str());
        if (r.rc != kCmdOk) {
            why = path + ":" + std::to_string(number) + ": " + (r.lines.empty() ? "failed" : r.lines[0]);
            return false;
        }
    }
    return true;
}

} // namespace tsrv
