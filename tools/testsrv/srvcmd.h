// The test server's command language: configuration (nodes, administrators, server settings) and test-only
// fault injection, read from the --init file at start and from administrative command verbs later.
// One command a line; words are blank-separated, "double quotes" keep blanks, # starts a comment.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tsrv {

class Db;

// How the next session, or every session, is to misbehave. Shared by all sessions under its mutex.
enum class Malform { None, Truncated, FieldPast, Oversize, ZeroLength, BadMagic, MidClose, NulName };
const char *malformName(Malform kind);

struct Faults {
    std::mutex mutex;
    struct Abort {
        uint64_t atTxn; // the number of the EndTxn it answers
        unsigned reason;
    };
    uint64_t txnsEnded = 0;          // EndTxn verbs received since the server started
    std::vector<Abort> aborts;       // each used once
    unsigned dropAfter = 0;          // next session: drop the connection once it has read this many verbs
    unsigned hangAfter = 0;          // next session: answer nothing more once it has read this many verbs
    unsigned delayMs = 0;            // every session: hold each answer this long
    unsigned slowCommitMs = 0;       // every commit: hold the database this long before it commits
    unsigned confirmNo = 0;          // the next this many Confirm verbs are answered No
    unsigned badNonce = 0;           // the next this many challenge answers echo the client's nonce wrongly
    Malform malform = Malform::None; // next session: one answer sent malformed, then the connection closed
    uint32_t malformVerb = 0;        // the answer to corrupt; 0 for the session's first answer
    unsigned malformNth = 1;         // which of the session's answers of that verb, from 1
    unsigned cutRestoreAfter = 0;    // next no-query restore: close its connection after this many stream verbs

    // Not a fault but held the same way: the console messages and mount requests that the server pushes to
    // administrators signed on in console or mount mode, in the order they were posted.
    struct BoardEntry {
        bool mount = false;
        bool end = false; // the push of the sessions that reach this entry ends here
        uint32_t number = 0;
        std::string origin, text;
    };
    std::vector<BoardEntry> board;
    size_t consoleNext = 0, mountNext = 0; // where the next console (mount) session starts on the board
};

// Server settings as the sessions read them at their start; stored in the settings table.
struct ServerSettings {
    std::string serverName = "VRKTESTSRV";
    std::string serverType = "Linux";
    uint8_t codePage = 21;
    bool authentication = false;
    bool registrationOpen = false;
    // Objects per transaction offered at sign-on: enough that a backup of small files is bounded by the
    // client's byte limit, not by a commit (a wait for the disk) every few hundred objects.
    unsigned maxObjects = 4096;
    uint32_t commTimeout = 600;             // seconds the server waits for a client's next verb
    unsigned char functionMap[16] = {0x06}; // bits 5 (large buffers) and 6 (enhanced sign-on)
    bool enhancedAnswers = false;           // query answers in their enhanced forms (89 and 195)
    unsigned descConfirm = 0;               // ArchDescQry: a Confirm after every this many records; 0 never
    unsigned restoreTxn = 0;                // no-query restore: objects per server transaction; 0 one for all
    unsigned restoreConfirm = 0;            // restore streams: a Confirm after every this many data verbs
    uint32_t dataChunk = 0;                 // most object data one data verb of a restore carries; 0 the most
                                            // the client's verb buffer takes

    uint16_t level[4] = {3, 1, 0, 0}; // version, release, level, sublevel, as IdentifyResp announces them

    static ServerSettings load(Db &db);
    bool levelAtLeast(uint16_t version, uint16_t release, uint16_t level, uint16_t sublevel) const;
    bool function(unsigned bit) const { return functionMap[bit / 8] & (0x80u >> (bit % 8)); }
};

// The faults that the next session takes over, in the order the connections are accepted.
struct SessionFaults {
    unsigned dropAfter = 0;
    unsigned hangAfter = 0;
    Malform malform = Malform::None;
    uint32_t malformVerb = 0;
    unsigned malformNth = 1;
};
SessionFaults takeSessionFaults(Faults &faults);

// A server level "version.release.level.sublevel" -> false when it is not four numbers of 0 to 65535.
bool parseLevel(const std::string &text, uint16_t out[4]);

// Result of one command: 0 success, 3 syntax error or unknown command, 4 the command failed.
struct CmdResult {
    int rc = 0;
    std::vector<std::string> lines;     // output, or the reason of a failure
    std::vector<unsigned char> records; // answer records (tables ...) that come before the lines' text records
    uint32_t count = 0;                 // the count of the answer's end record
    bool holds = false;                 // failed only because what it defines is there already
};

enum : int { kCmdOk = 0, kCmdSyntax = 3, kCmdFailed = 4 };

// A node or administrator name the server registers: 1 to 64 printable characters without blanks.
bool validAccountName(const std::string &name);

// Splits a line into words; false (with the reason) for an unterminated quote.
bool splitWords(const std::string &line, std::vector<std::string> &words, std::string &why);
// The line as it may be logged: passwords replaced by ****, also where the server refuses the command or does
// not know it (a word where an account command takes none, the words after an unknown command's first ones)
// and in a schedule's options (maskedOptions).
std::string maskedCommand(const std::string &line);
// A client options text as it may be logged: the value of the password option (-password=, or a shortening of
// it to -pas= at the least) replaced by ****.
std::string maskedOptions(const std::string &options);
// Runs one command line; an empty or comment line does nothing and succeeds.
CmdResult runCommand(const std::string &line, Db &db, Faults &faults);

// Word helpers shared by the command handlers.
bool same(const std::string &a, const char *b); // equal ignoring case
std::string upper(std::string s);
// A name of a policy object or schedule: 1 to 30 printable characters without blanks, kept upper-cased.
bool objectName(const std::string &word, std::string &out);
CmdResult ok(std::string line);
CmdResult syntax(std::string why);
CmdResult failed(std::string why);
// A failure that only says the object is defined already: an init file given again passes over it.
CmdResult existing(std::string why);
// A whole number within [lo, hi]; false when the word is not one.
bool number(const std::string &word, unsigned long lo, unsigned long hi, unsigned long &out);
// Runs every line of a file; stops at the first failure and reports it as "file:line: reason". A statement
// that already holds (a node registered, a policy object defined) is logged as such and passed over, so the
// server can be started with the same file every time.
bool runCommandFile(const std::string &path, Db &db, Faults &faults, std::string &why);

} // namespace tsrv
