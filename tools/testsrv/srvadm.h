// The test server's side of administrative commands: the records of the answer stream (texts, prefixed and
// terminal texts, console messages, tables of typed values, the end record) built from their byte layouts,
// the commands that answer with tables or special records, the unit of work of an administrator session
// (COMMIT, ROLLBACK), commands that ask for confirmation, and the console and mount message boards whose
// entries are pushed to administrators signed on in console or mount mode.
#pragma once
#include "tools/testsrv/srvcmd.h"
#include <cstdint>
#include <string>
#include <vector>

namespace tsrv {

class Db;

// Value types of a table row.
enum : uint8_t {
    avAggregate = 0,
    avString = 1,
    avUnsigned = 2,
    avSigned = 3,
    avDecimal = 4,
    avDate = 10,
    avTime = 11,
    avDateTime = 12,
    avEmpty = 253,
    avAggregateEnd = 254,
    avTableEnd = 255,
};

// One typed value: its header {type, 2 unused bytes, decimal places, u16 length} and data; an aggregate holds
// members instead of data.
struct AdmValue {
    uint8_t type = avEmpty;
    uint8_t places = 0;
    std::string data;
    std::vector<AdmValue> members;

    static AdmValue str(const std::string &text);
    static AdmValue unsignedNumber(uint32_t value);
    static AdmValue signedNumber(int32_t value);
    static AdmValue decimal(const std::string &text, uint8_t places);
    static AdmValue date(uint8_t type, int64_t unixSeconds); // avDate, avTime or avDateTime
    static AdmValue date(uint8_t type, unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                         unsigned second);
    static AdmValue empty();
    static AdmValue aggregate(std::vector<AdmValue> members);
};

struct AdmColumn {
    std::string heading;
    uint16_t width;
    uint8_t type;
};

// The records of one answer, texts converted to the server's code page.
class AdmStream {
public:
    explicit AdmStream(uint8_t codePage) : codePage_(codePage) {}
    void text(uint8_t recordType, const std::string &text); // 1 text, 4 terminal text
    void prefixed(const std::string &text);
    void console(uint32_t number, const std::string &origin, const std::string &message);
    void table(const std::string &title, const std::vector<AdmColumn> &columns,
               const std::vector<std::vector<AdmValue>> &rows);
    void raw(const std::vector<unsigned char> &bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void end(unsigned result, uint32_t count);
    const std::vector<unsigned char> &bytes() const { return bytes_; }

private:
    void putText(const std::string &text);
    void value(const AdmValue &v);
    uint8_t codePage_;
    std::vector<unsigned char> bytes_;
};

// What an administrator session knows of the command it runs.
struct AdmRequest {
    std::string text;
    bool commit = true;   // the command's work is committed when it completes
    bool confirm = false; // the server may ask for confirmation
    uint8_t codePage = 21;
};

// The session's unit of work: work of commands sent without commit is held in one database transaction until
// COMMIT, ROLLBACK or a command sent with commit.
struct AdmUnit {
    bool open = false;
};

// The answer of one command.
struct AdmAnswer {
    std::vector<unsigned char> stream; // the whole answer, end record included
    bool halt = false;                 // HALT: the session ends without an answer
};

// The answer to a command from a session that is not an administrator's.
AdmAnswer refusedCommand(uint8_t codePage);
// Runs an administrator's command (in the session's unit of work) and builds its answer: the records of the
// command, then each line of its output as a text record ending with a line end ("~"), then the end record.
AdmAnswer runAdminCommand(const AdmRequest &request, Db &db, Faults &faults, AdmUnit &unit);

// Runs a command of this module named by its upper-case keywords ("QUERY NODE", "ECHO", "REMOVE NODE",
// "SET RESPONSECHUNK", "CONSOLE MESSAGE" ...); args are the words after them.
CmdResult runAdminTableCommand(const std::string &keywords, Db &db, Faults &faults,
                               const std::vector<std::string> &args);

// The push of a console or mount session: it starts where the last session of its kind reached an end entry
// (at the board's first entry for the first session), and takes the entries of its kind up to the next end.
struct BoardCursor {
    bool mount = false;
    size_t next = 0;
    bool ended = false;
};
BoardCursor boardStart(Faults &faults, bool mount);
// Appends the records of the board entries after the cursor (and the end record when an end entry is reached)
// to the stream; true when anything was added.
bool boardTake(Faults &faults, BoardCursor &cursor, uint8_t codePage, std::vector<unsigned char> &stream);

// The answer split into AdmCmdResp payloads of at most chunk bytes each; with gaps an empty payload goes
// between every two.
std::vector<std::vector<unsigned char>> admPayloads(const std::vector<unsigned char> &stream, size_t chunk, bool gaps);
// The payload size and gaps setting of the server (SET RESPONSECHUNK, SET RESPONSEGAPS).
size_t admChunk(Db &db);
bool admGaps(Db &db);

} // namespace tsrv
