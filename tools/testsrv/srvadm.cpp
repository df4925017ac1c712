// Administrative commands of the test server (see srvadm.h): answer records laid out byte by byte as the
// stream carries them, the commands answering with tables and special records, the administrator's unit of
// work in the session's database connection, and the console and mount boards.
#include "tools/testsrv/srvadm.h"
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvstate.h"
#include "tools/testsrv/srvverb.h"
#include <algorithm>
#include <cstring>
#include <ctime>

namespace tsrv {

namespace {

using Words = std::vector<std::string>;

// Serves both as the default piece size and as the upper limit: SET RESPONSECHUNK takes 1 up to
// this value, and admPayloads clamps to the same range.
constexpr size_t kDefaultChunk = 32000;
// Type, two zero bytes, decimal places and a 16-bit length. AdmStream::value writes these six
// bytes one by one, so a change there has to be matched here.
constexpr size_t kValueHeaderLen = 6;
constexpr size_t kConsoleFixed = 52; // the type byte included
// Result code of an answer that asks for confirmation instead of running the command.
constexpr unsigned kConfirmResult = 1;

// Appends the most significant byte first: 0x1234 becomes 0x12, 0x34. Bits above the low 16 are
// dropped, so a caller has to keep lengths within 65535.
void put16(std::vector<unsigned char> &b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

// Cuts the text to 65535 bytes so that its length fits the 16-bit length fields. The conversion
// runs in place on the copy and keeps its size.
std::string inCodePage(const std::string &text, uint8_t codePage)
{
    std::string t = text.substr(0, 0xFFFF);
    toServerCodePage(codePage, reinterpret_cast<unsigned char *>(t.data()), t.size());
    return t;
}

// The first word of a command, upper-cased.
std::string firstWord(const std::string &text, Words &words)
{
    // Text that cannot be split, or that has no words, yields "". That matches none of the words
    // runAdminCommand handles itself, so such text goes on to runCommand.
    std::string why;
    if (!splitWords(text, words, why) || words.empty()) return "";
    return upper(words[0]);
}

// A line of the answer as a text record carries it: its own tildes escaped, a tilde ending it.
std::string answerLine(const std::string &line)
{
    // Example: a~b goes out as a\~b~, where only the last tilde ends the line.
    std::string out;
    for (char c : line) {
        if (c == '~') out += '\\';
        out += c;
    }
    return out + "~";
}

// The result holds the records without an end record. runAdminCommand puts the text lines after
// them and then closes the stream with the count given here.
CmdResult withRecords(AdmStream &s, uint32_t count, std::string line = "")
{
    CmdResult r;
    r.records = s.bytes();
    r.count = count;
    if (!line.empty()) r.lines.push_back(std::move(line));
    return r;
}

std::string yesNo(bool b) { return b ? "Yes" : "No"; }

CmdResult queryAccounts(Db &db, bool nodes, const Words &args)
{
    if (args.size() > 1) return syntax(std::string("usage: QUERY ") + (nodes ? "NODE" : "ADMIN") + " [name]");
    // The administrators' query selects two empty strings in place of domain and contact, so
    // registered and pass_set are columns 3 and 4 in both queries and the row loop can share its
    // indexes.
    std::string sql = nodes ? "SELECT name, domain, contact, registered, pass_set FROM nodes"
                            : "SELECT name, '', '', registered, pass_set FROM admins";
    if (!args.empty()) sql += " WHERE name = ?1";
    sql += " ORDER BY name";
    Stmt st(db.raw(), sql.c_str());
    if (!st.ok()) return failed(st.error());
    // Bound under the same condition that added ?1 to the statement. The name is looked up in
    // upper case, as removeNode does too.
    if (!args.empty()) st.text(1, upper(args[0]));
    std::vector<std::vector<AdmValue>> rows;
    while (st.step() == SQLITE_ROW) {
        std::vector<AdmValue> row{AdmValue::str(st.colText(0))};
        if (nodes) {
            row.push_back(AdmValue::str(st.colText(1)));
            row.push_back(AdmValue::str(st.colText(2)));
        }
        row.push_back(AdmValue::date(avDateTime, st.colNum(3)));
        // A pass_set of 0 is what shows as an expired password.
        row.push_back(AdmValue::str(yesNo(st.colNum(4) == 0)));
        rows.push_back(std::move(row));
    }
    // An empty result is answered as a failure rather than as a table without rows, also when no
    // name was given.
    if (rows.empty()) return failed(std::string("no ") + (nodes ? "node" : "administrator") + " matches");
    // The columns must agree in number and order with the values pushed into each row above,
    // because the stream carries no mark between rows.
    std::vector<AdmColumn> columns;
    if (nodes)
        columns = {{"Node Name", 20, avString},
                   {"Policy Domain Name", 12, avString},
                   {"Contact", 20, avString},
                   {"Registered", 19, avDateTime},
                   {"Password Expired", 8, avString}};
    else
        columns = {
            {"Administrator Name", 20, avString}, {"Registered", 19, avDateTime}, {"Password Expired", 8, avString}};
    AdmStream s(ServerSettings::load(db).codePage);
    s.table("", columns, rows);
    return withRecords(s, static_cast<uint32_t>(rows.size()));
}

// A table with one value of every type in each of two rows, the same at every call.
void valuesTable(AdmStream &s)
{
    std::vector<AdmColumn> columns = {
        {"String", 12, avString},          {"Unsigned", 13, avUnsigned},  {"Signed", 6, avSigned},
        {"Decimal", 9, avDecimal},         {"Date", 10, avDate},          {"Time", 8, avTime},
        {"Date and Time", 19, avDateTime}, {"Aggregate", 9, avAggregate}, {"Empty", 5, avEmpty},
    };
    // The values sit at the edges of their types: 4294967295 and 2147483647 are the highest 32-bit
    // unsigned and signed numbers, 29 February is a leap day, and the second row has an empty
    // string and an aggregate without members. The echo command reports a count of 2 for this
    // table, so a row added here must be counted there.
    std::vector<std::vector<AdmValue>> rows = {
        {AdmValue::str("alpha beta"), AdmValue::unsignedNumber(4294967295u), AdmValue::signedNumber(-5),
         AdmValue::decimal("2.5", 1), AdmValue::date(avDate, 2024, 2, 29, 13, 45, 7),
         AdmValue::date(avTime, 2024, 2, 29, 13, 45, 7), AdmValue::date(avDateTime, 2024, 2, 29, 13, 45, 7),
         AdmValue::aggregate({AdmValue::str("a"), AdmValue::str("b"), AdmValue::unsignedNumber(7)}), AdmValue::empty()},
        {AdmValue::str(""), AdmValue::unsignedNumber(0), AdmValue::signedNumber(2147483647),
         AdmValue::decimal("-0.5", 0), AdmValue::date(avDate, 1999, 12, 31, 23, 59, 58),
         AdmValue::date(avTime, 1999, 12, 31, 23, 59, 58), AdmValue::date(avDateTime, 1999, 12, 31, 23, 59, 58),
         AdmValue::aggregate({}), AdmValue::empty()},
    };
    s.table("Values of every type", columns, rows);
}

CmdResult echo(Db &db, const Words &args)
{
    AdmStream s(ServerSettings::load(db).codePage);
    // Each kind checks its own argument count and range below. Whatever fits none of them falls
    // through to the usage text at the end.
    std::string kind = args.empty() ? "" : upper(args[0]);
    unsigned long n;
    if (kind == "VALUES" && args.size() == 1) {
        valuesTable(s);
        return withRecords(s, 2);
    }
    // ROWS 0 is allowed and gives a table with headings, no values and a count of 0.
    if (kind == "ROWS" && args.size() == 2 && number(args[1], 0, 100000, n)) {
        std::vector<std::vector<AdmValue>> rows;
        for (unsigned long i = 1; i <= n; ++i)
            rows.push_back(
                {AdmValue::unsignedNumber(static_cast<uint32_t>(i)), AdmValue::str("row " + std::to_string(i))});
        s.table("", {{"Number", 6, avUnsigned}, {"Text", 20, avString}}, rows);
        return withRecords(s, static_cast<uint32_t>(n));
    }
    if (kind == "CONSOLE" && args.size() == 4 && number(args[1], 0, 4294967295ul, n)) {
        s.console(static_cast<uint32_t>(n), args[2], args[3]);
        return withRecords(s, 0);
    }
    if (args.size() == 2 && (kind == "TEXT" || kind == "TERMINAL" || kind == "PREFIXED" || kind == "JUNK")) {
        if (kind == "PREFIXED") {
            s.prefixed(args[1]);
        } else {
            if (kind == "JUNK") s.raw({0, 6}); // bytes that are no record type
            // The text goes out as it was given, without the escaping and closing tilde that
            // answerLine adds to ordinary answer lines.
            s.text(kind == "TERMINAL" ? 4 : 1, args[1]);
        }
        return withRecords(s, 0);
    }
    return syntax("usage: ECHO TEXT|TERMINAL|PREFIXED|JUNK text, ECHO CONSOLE number origin text, ECHO VALUES, "
                  "ECHO ROWS n");
}

CmdResult removeNode(Db &db, const Words &args)
{
    if (args.size() != 1) return syntax("usage: REMOVE NODE name");
    std::string name = upper(args[0]);
    // The check for file spaces is part of the DELETE itself, so nothing can add a file space
    // between the check and the removal.
    Stmt st(db.raw(), "DELETE FROM nodes WHERE name = ?1 AND NOT EXISTS "
                      "(SELECT 1 FROM filespaces WHERE node = ?1)");
    if (!st.ok()) return failed(st.error());
    st.text(1, name);
    if (st.step() != SQLITE_DONE) return failed(st.error());
    // No row deleted can mean an unknown node or one with file spaces. The single statement cannot
    // tell the two apart, so the message names both.
    if (sqlite3_changes(db.raw()) != 1) return failed("node " + name + " is not registered or still has file spaces");
    return ok("Node " + name + " removed.");
}

CmdResult board(Faults &faults, bool mount, const Words &args, bool endEntry)
{
    Faults::BoardEntry e;
    e.mount = mount;
    e.end = endEntry;
    unsigned long n = 0;
    if (endEntry) {
        if (!args.empty()) return syntax(mount ? "usage: MOUNT END" : "usage: CONSOLE END");
    } else if (mount) {
        if (args.size() != 1) return syntax("usage: MOUNT REQUEST text");
        e.text = args[0];
    } else {
        if (args.size() != 3 || !number(args[0], 0, 4294967295ul, n))
            return syntax("usage: CONSOLE MESSAGE number origin text");
        e.number = static_cast<uint32_t>(n);
        e.origin = args[1];
        e.text = args[2];
    }
    // The lock is taken only once the arguments are checked. Entries must be added at the back and
    // stay in place, since the cursors and the shared start positions are plain indexes into the
    // board.
    std::lock_guard<std::mutex> lock(faults.mutex);
    faults.board.push_back(e);
    return ok(std::string(mount ? "Mount" : "Console") + (endEntry ? " end posted." : " entry posted."));
}

} // namespace

// The text is kept unconverted; AdmStream::value converts it to the code page when it writes the
// record.
AdmValue AdmValue::str(const std::string &text)
{
    AdmValue v;
    v.type = avString;
    v.data = text;
    return v;
}

AdmValue AdmValue::unsignedNumber(uint32_t value)
{
    AdmValue v;
    v.type = avUnsigned;
    v.data.resize(4);
    SetFour(reinterpret_cast<unsigned char *>(v.data.data()), value);
    return v;
}

// Keeps the bit pattern of the number: -5 is carried as 0xFFFFFFFB, and only the type tells it
// from an unsigned value.
AdmValue AdmValue::signedNumber(int32_t value)
{
    AdmValue v = unsignedNumber(static_cast<uint32_t>(value));
    v.type = avSigned;
    return v;
}

// A decimal travels as its text, with the number of places beside it in the value header. The two
// are not checked against each other.
AdmValue AdmValue::decimal(const std::string &text, uint8_t places)
{
    AdmValue v;
    v.type = avDecimal;
    v.places = places;
    v.data = text;
    return v;
}

AdmValue AdmValue::date(uint8_t type, int64_t unixSeconds)
{
    AdmValue v;
    v.type = type;
    v.data.resize(7);
    putDate(reinterpret_cast<unsigned char *>(v.data.data()), unixSeconds);
    return v;
}

// Seven bytes whatever the type: two for the year, then one each for month, day, hour, minute and
// second. 2024-02-29 13:45:07 is 2024 followed by 2, 29, 13, 45, 7. A pure date or time carries
// the other fields as well, and nothing is range-checked.
AdmValue AdmValue::date(uint8_t type, unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                        unsigned second)
{
    AdmValue v;
    v.type = type;
    v.data.resize(7);
    unsigned char *d = reinterpret_cast<unsigned char *>(v.data.data());
    SetTwo(d, year);
    d[2] = static_cast<unsigned char>(month);
    d[3] = static_cast<unsigned char>(day);
    d[4] = static_cast<unsigned char>(hour);
    d[5] = static_cast<unsigned char>(minute);
    d[6] = static_cast<unsigned char>(second);
    return v;
}

AdmValue AdmValue::empty() { return AdmValue{}; }

// Only the member list is filled; data stays empty, and AdmStream::value writes the members one
// after another.
AdmValue AdmValue::aggregate(std::vector<AdmValue> members)
{
    AdmValue v;
    v.type = avAggregate;
    v.members = std::move(members);
    return v;
}

// The length is taken after the conversion and the cut, so it counts exactly the bytes that
// follow.
void AdmStream::putText(const std::string &text)
{
    std::string t = inCodePage(text, codePage_);
    put16(bytes_, static_cast<unsigned>(t.size()));
    bytes_.insert(bytes_.end(), t.begin(), t.end());
}

void AdmStream::text(uint8_t recordType, const std::string &text)
{
    bytes_.push_back(recordType);
    putText(text);
}

// Record type 3, ten zero bytes, then the text with its length: "ab" makes 1 + 10 + 2 + 2 = 15
// bytes.
void AdmStream::prefixed(const std::string &text)
{
    bytes_.push_back(3);
    bytes_.insert(bytes_.end(), 10, 0);
    putText(text);
}

// The fixed part ends with nine references of four bytes, each a 16-bit offset and a 16-bit
// length, from byte 16 to byte 51. Offsets count from the end of the fixed part, where origin and
// message stand back to back. Origin "SRV" with message "hello" gives (0, 3) at byte 20 and (3, 5)
// at byte 48.
void AdmStream::console(uint32_t number, const std::string &origin, const std::string &message)
{
    std::string o = inCodePage(origin, codePage_), m = inCodePage(message, codePage_);
    std::vector<unsigned char> fixed(kConsoleFixed, 0);
    fixed[0] = 5;
    SetFour(fixed.data() + 5, number);
    // Of the nine field references only the second (the origin) and the ninth (the message) are filled.
    SetTwo(fixed.data() + 20, 0);
    SetTwo(fixed.data() + 22, static_cast<unsigned>(o.size()));
    SetTwo(fixed.data() + 48, static_cast<unsigned>(o.size()));
    SetTwo(fixed.data() + 50, static_cast<unsigned>(m.size()));
    bytes_.insert(bytes_.end(), fixed.begin(), fixed.end());
    bytes_.insert(bytes_.end(), o.begin(), o.end());
    bytes_.insert(bytes_.end(), m.begin(), m.end());
}

void AdmStream::value(const AdmValue &v)
{
    bytes_.push_back(v.type);
    bytes_.push_back(0);
    bytes_.push_back(0);
    bytes_.push_back(v.places);
    // An aggregate has length 0 in its header. Its members follow as complete values, and a
    // closing header ends it, so aggregates can nest through the recursion. One without members
    // takes 12 bytes.
    if (v.type == avAggregate) {
        put16(bytes_, 0);
        for (const AdmValue &m : v.members) value(m);
        bytes_.insert(bytes_.end(), {avAggregateEnd, 0, 0, 0, 0, 0});
        return;
    }
    // Only strings and decimals hold text. Numbers and dates are binary, and a code page
    // conversion would change their bytes.
    std::string data = v.type == avString || v.type == avDecimal ? inCodePage(v.data, codePage_) : v.data;
    put16(bytes_, static_cast<unsigned>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void AdmStream::table(const std::string &title, const std::vector<AdmColumn> &columns,
                      const std::vector<std::vector<AdmValue>> &rows)
{
    bytes_.push_back(2);
    put16(bytes_, static_cast<unsigned>(columns.size()));
    putText(title);
    for (const AdmColumn &c : columns) {
        put16(bytes_, c.width);
        bytes_.push_back(c.type);
        putText(c.heading);
    }
    // Values follow each other with no row marks, so a row with more or fewer values than there
    // are columns would shift all the rows after it.
    for (const std::vector<AdmValue> &row : rows)
        for (const AdmValue &v : row) value(v);
    // The table ends with a value header that is zero except for its type byte.
    bytes_.insert(bytes_.end(), kValueHeaderLen, 0);
    bytes_[bytes_.size() - kValueHeaderLen] = avTableEnd;
}

// Seven bytes that close an answer: the mark 0xFF, the 16-bit result and the 32-bit count.
void AdmStream::end(unsigned result, uint32_t count)
{
    bytes_.push_back(0xFF);
    put16(bytes_, result);
    unsigned char c[4];
    SetFour(c, count);
    bytes_.insert(bytes_.end(), c, c + 4);
}

CmdResult runAdminTableCommand(const std::string &keywords, Db &db, Faults &faults, const Words &args)
{
    unsigned long n;
    if (keywords == "QUERY NODE" || keywords == "QUERY ADMIN") return queryAccounts(db, keywords == "QUERY NODE", args);
    if (keywords == "ECHO") return echo(db, args);
    if (keywords == "REMOVE NODE") return removeNode(db, args);
    if (keywords == "SET RESPONSECHUNK") {
        if (args.size() != 1 || !number(args[0], 1, kDefaultChunk, n))
            return syntax("usage: SET RESPONSECHUNK bytes (1 to 32000)");
        std::string why = db.setSetting("responsechunk", std::to_string(n));
        return why.empty() ? ok("Answers are sent in pieces of at most " + args[0] + " bytes.") : failed(why);
    }
    if (keywords == "SET RESPONSEGAPS") {
        if (args.size() != 1 || (!same(args[0], "ON") && !same(args[0], "OFF")))
            return syntax("usage: SET RESPONSEGAPS ON|OFF");
        // Stored as "1" or "0" because admGaps compares the setting with "1".
        std::string why = db.setSetting("responsegaps", same(args[0], "ON") ? "1" : "0");
        return why.empty() ? ok("Response gaps set " + upper(args[0]) + ".") : failed(why);
    }
    if (keywords == "CONSOLE MESSAGE" || keywords == "CONSOLE END")
        return board(faults, false, args, keywords == "CONSOLE END");
    if (keywords == "MOUNT REQUEST" || keywords == "MOUNT END")
        return board(faults, true, args, keywords == "MOUNT END");
    return syntax("unknown command " + keywords);
}

// Builds a whole answer, text and end record included, without touching the database or the
// boards.
AdmAnswer refusedCommand(uint8_t codePage)
{
    AdmStream s(codePage);
    s.text(1, answerLine("command refused: the session is not signed on as an administrator"));
    s.end(kCmdFailed, 0);
    AdmAnswer answer;
    answer.stream = s.bytes();
    return answer;
}

AdmAnswer runAdminCommand(const AdmRequest &request, Db &db, Faults &faults, AdmUnit &unit)
{
    AdmAnswer answer;
    AdmStream s(request.codePage);
    Words words;
    std::string first = firstWord(request.text, words);
    CmdResult r;
    // Without the confirm flag HALT returns at once with an empty stream, and only the halt flag
    // tells the caller. HALT followed by further words is treated as an ordinary command.
    if (first == "HALT" && words.size() == 1 && !request.confirm) {
        answer.halt = true;
        return answer;
    }
    // Reached only with the confirm flag set, since the branch above has already returned
    // otherwise.
    if (first == "HALT" && words.size() == 1) {
        r.rc = kConfirmResult;
        r.lines.push_back("This command ends the session; it needs confirmation.");
    } else if ((first == "COMMIT" || first == "ROLLBACK") && words.size() == 1) {
        // Handled here and not in runCommand because they end the transaction that earlier
        // commands left open in this unit. The word itself is run as the SQL statement.
        if (unit.open) {
            std::string why = db.exec(first.c_str());
            unit.open = false;
            r = why.empty() ? ok(first == "COMMIT" ? "Unit of work committed." : "Unit of work rolled back.")
                            : failed(why);
        } else {
            r = ok("No unit of work is open.");
        }
    } else if (request.confirm && first == "REMOVE") {
        // Nothing is removed here; the same command sent without the confirm flag goes to
        // runCommand below.
        r.rc = kConfirmResult;
        r.lines.push_back("This command removes a node; it needs confirmation.");
    } else {
        // A command sent without commit opens a transaction that stays open for the commands after
        // it. If REMOVE NODE A comes without commit and REMOVE NODE B with it, the second runs in
        // the same transaction and both are committed together. BEGIN IMMEDIATE takes SQLite's
        // write lock at once rather than at the first change.
        if (!request.commit && !unit.open) {
            std::string why = db.exec("BEGIN IMMEDIATE");
            unit.open = why.empty();
        }
        r = runCommand(request.text, db, faults);
        // With commit set and no unit open there is nothing to end: SQLite then commits each
        // statement by itself.
        if (request.commit && unit.open) {
            db.exec("COMMIT");
            unit.open = false;
        }
    }
    // The order matters to the reader of the stream: table and special records first, then the
    // text lines, and the end record last.
    s.raw(r.records);
    for (const std::string &line : r.lines) s.text(1, answerLine(line));
    s.end(static_cast<unsigned>(r.rc), r.count);
    answer.stream = s.bytes();
    return answer;
}

std::vector<std::vector<unsigned char>> admPayloads(const std::vector<unsigned char> &stream, size_t chunk, bool gaps)
{
    std::vector<std::vector<unsigned char>> out;
    // A chunk of 0 would keep the loop below from ever advancing.
    chunk = std::clamp<size_t>(chunk, 1, kDefaultChunk);
    for (size_t at = 0; at < stream.size(); at += chunk) {
        // Gaps are empty payloads between pieces, never before the first or after the last. A
        // stream of 70000 bytes in chunks of 32000 gives pieces of 32000, 32000 and 6000, or five
        // payloads with gaps. An empty stream gives none.
        if (gaps && !out.empty()) out.emplace_back();
        size_t n = std::min(chunk, stream.size() - at);
        out.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                         stream.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return out;
}

size_t admChunk(Db &db)
{
    return static_cast<size_t>(std::stoul(db.setting("responsechunk", std::to_string(kDefaultChunk))));
}

bool admGaps(Db &db) { return db.setting("responsegaps", "0") == "1"; }

// Both kinds of entry share one board, but each kind has its own start position, which moves only
// when boardTake reaches an end entry of that kind.
BoardCursor boardStart(Faults &faults, bool mount)
{
    std::lock_guard<std::mutex> lock(faults.mutex);
    BoardCursor c;
    c.mount = mount;
    c.next = mount ? faults.mountNext : faults.consoleNext;
    return c;
}

bool boardTake(Faults &faults, BoardCursor &cursor, uint8_t codePage, std::vector<unsigned char> &stream)
{
    std::lock_guard<std::mutex> lock(faults.mutex);
    AdmStream s(codePage);
    // Takes everything posted since the last call and stops after an end entry. With a console
    // entry, a mount entry and a console end on the board, a console cursor at 0 writes one
    // console record and the end record, and consoleNext becomes 3.
    for (; cursor.next < faults.board.size() && !cursor.ended; ++cursor.next) {
        const Faults::BoardEntry &e = faults.board[cursor.next];
        // Passing over an entry of the other kind loses nothing, as that kind is read through its
        // own cursor.
        if (e.mount != cursor.mount) continue;
        if (e.end) {
            s.end(0, 0);
            cursor.ended = true;
            // The next session of this kind starts after the entries this one has had.
            (cursor.mount ? faults.mountNext : faults.consoleNext) = cursor.next + 1;
        } else if (e.mount) {
            s.prefixed(e.text);
        } else {
            s.console(e.number, e.origin, e.text);
        }
    }
    // Appends to what the caller already has in the stream. The result is false when there was
    // nothing new for this cursor, which includes each call after its end entry.
    stream.insert(stream.end(), s.bytes().begin(), s.bytes().end());
    return !s.bytes().empty();
}

} // namespace tsrv
