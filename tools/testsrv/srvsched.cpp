// Schedules of the test server (see srvsched.h). A schedule is kept with its first window start as a time; a
// schedule with a period has an event at every period from there, each open for the schedule's duration, and
// one without a period has that first event only. A node associated with a schedule has its current event
// pending until the node reports a result for that window; an event whose window closed unreported is passed
// over for the next. A node's
// prompted-mode listener, as its last pending-schedule query gave it, is contacted on request, and only on a
// loopback address: the contact verb names the node (or the name a test asks for) and the server waits for the
// client to close the connection.
#include "tools/testsrv/srvsched.h"
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvlog.h"
#include "tools/testsrv/srvstate.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tsrv {

namespace {

using Words = std::vector<std::string>;

constexpr unsigned kReasonNoMatch = 2;
constexpr int kContactConnectMs = 5000, kContactCloseMs = 10000;
constexpr int16_t kNone = -1;

// Action names of the command language by action code.
constexpr const char *kActions[] = {"INCREMENTAL", "SELECTIVE", "ARCHIVE", "RESTORE", "RETRIEVE", "MACRO", "COMMAND"};
// Interval units by code, and the day-of-week codes.
constexpr const char *kUnits[] = {"SECONDS", "MINUTES", "HOURS",      "DAYS",   "WEEKS",
                                  "MONTHS",  "YEARS",   "INDEFINITE", "ONETIME"};
struct DayName {
    const char *name;
    unsigned code;
};
constexpr DayName kDays[] = {{"SUNDAY", 0}, {"MONDAY", 1},   {"TUESDAY", 2}, {"WEDNESDAY", 3}, {"THURSDAY", 4},
                             {"FRIDAY", 5}, {"SATURDAY", 6}, {"ANY", 99},    {"WEEKDAY", 100}, {"WEEKEND", 101}};
// An interval is kept as count * 16 + unit.
constexpr unsigned kUnitSpan = 16;
enum Unit : unsigned { kSeconds, kMinutes, kHours, kDayUnit, kWeeks, kMonths, kYears, kIndefinite, kOneTime };
constexpr int64_t kNever = INT64_MAX;


// ---------------------------------------------------------------------------------------------------------
// Schedules and events

struct Schedule {
    std::string domain, name, options, objects, description;
    unsigned action = 0, priority = 5, dayOfWeek = 99;
    int64_t start = 0, duration = 0, period = 0, expiration = 0;
};

Schedule rowSchedule(Stmt &st)
{
    Schedule s;
    s.domain = st.colText(0);
    s.name = st.colText(1);
    s.action = static_cast<unsigned>(atoi(st.colText(2).c_str()));
    s.options = st.colText(3);
    s.objects = st.colText(4);
    s.priority = static_cast<unsigned>(st.colNum(5));
    s.start = st.colNum(6);
    s.duration = st.colNum(7);
    s.period = st.colNum(8);
    s.dayOfWeek = static_cast<unsigned>(atoi(st.colText(9).c_str()));
    s.expiration = st.colNum(10);
    s.description = st.colText(11);
    return s;
}

constexpr const char *kScheduleColumns =
    "s.domain, s.name, s.action, s.options, s.objects, s.priority, s.start, s.duration, s.period, s.dayofweek, "
    "s.expiration, s.description";

// The time count units after t (kNever when it does not fit). Days and longer follow the local calendar, so
// that a nightly event keeps its hour across a change of daylight saving time.
int64_t addInterval(int64_t t, uint64_t count, unsigned unit)
{
    constexpr int64_t kSecondsPer[] = {1, 60, 3600};
    if (unit <= kHours) {
        const int64_t step = kSecondsPer[unit];
        if (count > static_cast<uint64_t>((kNever - t) / step)) return kNever;
        return t + static_cast<int64_t>(count) * step;
    }
    // Beyond some hundred thousand years mktime cannot follow: such an event never comes.
    if (count > 100000000u || (unit == kYears && count > 100000u)) return kNever;
    time_t at = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&at, &tm);
    const int n = static_cast<int>(count);
    if (unit == kDayUnit) tm.tm_mday += n;
    else if (unit == kWeeks) tm.tm_mday += 7 * n;
    else if (unit == kMonths) tm.tm_mon += n;
    else tm.tm_year += n;
    tm.tm_isdst = -1;
    const time_t r = mktime(&tm);
    return r == static_cast<time_t>(-1) ? kNever : static_cast<int64_t>(r);
}

uint64_t intervalCount(int64_t interval) { return static_cast<uint64_t>(interval) / kUnitSpan; }
unsigned intervalUnit(int64_t interval) { return static_cast<unsigned>(interval % kUnitSpan); }

// A schedule whose events repeat: a period of a count of seconds to years.
bool periodic(const Schedule &s) { return intervalCount(s.period) > 0 && intervalUnit(s.period) <= kYears; }

// The start of event k (0 the first).
int64_t eventStart(const Schedule &s, uint64_t k)
{
    if (k == 0) return s.start;
    const uint64_t count = intervalCount(s.period);
    if (k > UINT64_MAX / count) return kNever;
    return addInterval(s.start, k * count, intervalUnit(s.period));
}

// When the window of the event that starts at start closes: never without a duration of seconds to years.
int64_t windowEnd(const Schedule &s, int64_t start)
{
    if (intervalCount(s.duration) == 0 || intervalUnit(s.duration) > kYears) return kNever;
    return addInterval(start, intervalCount(s.duration), intervalUnit(s.duration));
}

// The number of the last event of a periodic schedule that has started by now (0 before the first).
uint64_t currentEvent(const Schedule &s, int64_t now)
{
    if (now <= s.start) return 0;
    constexpr int64_t kAverage[] = {1, 60, 3600, 86400, 604800, 2629746, 31556952};
    const int64_t span = kAverage[intervalUnit(s.period)];
    const uint64_t count = intervalCount(s.period);
    uint64_t k = static_cast<uint64_t>((now - s.start) / span) / count;
    // The calendar's months and days of daylight saving time differ from the average: step to the event.
    while (k > 0 && eventStart(s, k) > now) --k;
    while (eventStart(s, k + 1) <= now) ++k;
    return k;
}

bool reported(Db &db, const Schedule &s, const std::string &node, int64_t start)
{
    Stmt st(db.raw(), "SELECT 1 FROM schedule_events WHERE domain = ?1 AND schedule = ?2 AND node = ?3"
                      " AND scheduled = ?4 AND completed > 0");
    st.text(1, s.domain);
    st.text(2, s.name);
    st.text(3, node);
    st.num(4, start);
    return st.step() == SQLITE_ROW;
}

// The event of the schedule that is pending for the node now: its start, or kNever when none is. A schedule
// without a period has its one event pending until it is reported; a periodic one the event whose window is
// open, else the next one, each only until it is reported.
int64_t pendingEvent(Db &db, const Schedule &s, const std::string &node, int64_t now)
{
    if (!periodic(s)) return reported(db, s, node, s.start) ? kNever : s.start;
    uint64_t k = currentEvent(s, now);
    // A report may have come for a later window too: a few are looked at.
    for (int tries = 0; tries < 16; ++tries, ++k) {
        const int64_t start = eventStart(s, k);
        if (start == kNever) return kNever;
        if ((start > now || now < windowEnd(s, start)) && !reported(db, s, node, start)) return start;
    }
    return kNever;
}

// The node's schedules in name order; with pendingOnly those with an event pending, earliest window first,
// each with the start of that event.
std::vector<Schedule> nodeSchedules(Db &db, const std::string &node, bool pendingOnly)
{
    std::string sql = std::string("SELECT ") + kScheduleColumns +
                      " FROM schedules s JOIN schedule_nodes n ON n.domain = s.domain AND n.schedule = s.name"
                      " WHERE n.node = ?1 ORDER BY s.name";
    std::vector<Schedule> out;
    {
        Stmt st(db.raw(), sql.c_str());
        st.text(1, node);
        while (st.step() == SQLITE_ROW) out.push_back(rowSchedule(st));
    }
    if (!pendingOnly) return out;
    const int64_t now = time(nullptr);
    std::vector<Schedule> pending;
    for (Schedule &s : out) {
        const int64_t start = pendingEvent(db, s, node, now);
        if (start == kNever) continue;
        s.start = start;
        pending.push_back(s);
    }
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Schedule &a, const Schedule &b) { return a.start < b.start; });
    return pending;
}

// The event of a periodic schedule whose window start the verb names (seven bytes of local time) -> its start,
// or kNever when the schedule has no event there.
int64_t eventAt(const Schedule &s, const unsigned char window[7])
{
    struct tm tm {};
    tm.tm_year = static_cast<int>(GetTwo(window)) - 1900;
    tm.tm_mon = window[2] - 1;
    tm.tm_mday = window[3];
    tm.tm_hour = window[4];
    tm.tm_min = window[5];
    tm.tm_sec = window[6];
    // The hour that a change of daylight saving time repeats names two times: both are tried, each event
    // compared by its date.
    for (int dst : {0, 1}) {
        struct tm one = tm;
        one.tm_isdst = dst;
        const time_t t = mktime(&one);
        if (t == static_cast<time_t>(-1)) continue;
        const int64_t start = eventStart(s, currentEvent(s, static_cast<int64_t>(t)));
        unsigned char date[7];
        putDate(date, start);
        if (memcmp(date, window, 7) == 0) return start;
    }
    return kNever;
}

bool findNodeSchedule(Db &db, const std::string &node, const std::string &name, Schedule &out)
{
    for (Schedule &s : nodeSchedules(db, node, false))
        if (s.name == name) {
            out = s;
            return true;
        }
    return false;
}

// Whole minutes until the window opens, rounded up: a client that runs the event when this is 0 does not run
// it before its window.
uint32_t minutesUntil(int64_t start)
{
    int64_t now = time(nullptr);
    return start > now ? static_cast<uint32_t>((start - now + 59) / 60) : 0;
}

void dateTo(Builder &b, size_t at, int64_t seconds)
{
    unsigned char d[7] = {};
    if (seconds != 0) putDate(d, seconds);
    b.bytes(at, d, 7);
}

// A server value of the answer: a number, or -1 when the server sets none.
int16_t serverValue(Db &db, const char *name)
{
    std::string v = db.setting(name, "-1");
    return static_cast<int16_t>(atoi(v.c_str()));
}

// ---------------------------------------------------------------------------------------------------------
// Listeners and contacts

struct Listener {
    std::string address;
    unsigned port = 0;
};
struct Contacts {
    std::mutex mutex;
    std::map<std::string, Listener> listeners; // by node, from its last prompted query
    std::map<std::string, std::string> armed;  // node -> the name its next contact verb carries
    unsigned next = 0;
};
Contacts &contacts()
{
    static Contacts c;
    return c;
}

bool loopback(const std::string &address)
{
    in_addr a{};
    return inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// Connects to the listener, sends the contact verb and waits for the client to close. Bounded in time.
void contact(Listener l, std::string name, uint8_t codePage, unsigned number)
{
    std::string tag = "contact" + std::to_string(number);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        logEvent(tag + " failed " + token(strerror(errno)));
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(l.port));
    inet_pton(AF_INET, l.address.c_str(), &to.sin_addr);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int rc = connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        rc = poll(&p, 1, kContactConnectMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0
                 ? 0
                 : -1;
    }
    if (rc != 0) {
        logEvent(tag + " failed cannot-connect " + l.address + ":" + std::to_string(l.port));
        close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Builder b(vtCSPing, 8);
    b.text(4, name, codePage);
    Verb ping = b.finish();
    logEvent(tag + " to=" + l.address + ":" + std::to_string(l.port) + " node=" + token(name));
    if (send(fd, ping.bytes.data(), ping.bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ping.bytes.size())) {
        logEvent(tag + " close cannot-send");
        close(fd);
        return;
    }
    const char *why = "time-out";
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kContactCloseMs) != 1) break;
        char sink[256];
        ssize_t n = recv(fd, sink, sizeof sink, 0);
        if (n <= 0) {
            why = "peer-closed";
            break;
        }
    }
    logEvent(tag + " close " + why);
    close(fd);
}

void startContact(const Listener &l, const std::string &name, uint8_t codePage)
{
    unsigned number;
    {
        std::lock_guard<std::mutex> lock(contacts().mutex);
        number = ++contacts().next;
    }
    std::thread(contact, l, name, codePage, number).detach();
}

// ---------------------------------------------------------------------------------------------------------
// Verbs

std::string fieldText(const Verb &v, const Parsed &p, size_t i, uint8_t cp) { return textFrom(v, p.fields[i], cp); }

ObjResult unexpected(ObjectSession &s, const Verb &v, const std::string &why)
{
    s.close(std::string("unexpected ") + verbName(v.type) + " (" + std::to_string(v.type) + "), " + why);
    return ObjResult::Ended;
}

bool sameNode(const ObjectSession &s, const std::string &node) { return upper(node) == upper(s.node); }

ObjResult otherNode(ObjectSession &s, const Verb &v)
{
    return unexpected(s, v, "it names another node than the signed-on " + s.node);
}

ObjResult onQryPending(ObjectSession &s, const Verb &v, const Parsed &p)
{
    uint8_t cp = s.set.codePage;
    std::vector<Schedule> pending = nodeSchedules(s.db, upper(s.node), true);
    Builder b(vtCSQryPendResp, 49);
    if (!pending.empty()) {
        const Schedule &e = pending.front();
        b.text(8, e.name, cp);
        dateTo(b, 12, e.start);
        b.u32(19, minutesUntil(e.start));
        b.u32(23, 0);
        b.u32(27, e.action);
        b.text(31, e.options, cp);
        b.text(35, e.objects, cp);
    }
    b.u16(39, static_cast<uint16_t>(serverValue(s.db, "sched_retries")));
    b.u16(41, static_cast<uint16_t>(serverValue(s.db, "sched_retryperiod")));
    b.u16(43, static_cast<uint16_t>(serverValue(s.db, "sched_queryperiod")));
    b.u32(45, static_cast<uint32_t>(atoi(s.db.setting("sched_mode", "0").c_str())));
    if (!s.send(b.finish())) return ObjResult::Ended;
    if (v.u32(8) != 1) return ObjResult::Continue;
    // Prompted mode: the listener of the query; an empty address is the machine the client runs on.
    Listener l;
    l.address = fieldText(v, p, 1, cp);
    if (l.address.empty()) l.address = "127.0.0.1";
    l.port = static_cast<unsigned>(atoi(fieldText(v, p, 2, cp).c_str()));
    if (!loopback(l.address) || l.port == 0 || l.port > 65535) {
        logEvent("contact-refused node=" + token(s.node) + " to=" + token(l.address) + ":" + std::to_string(l.port) +
                 " (loopback only)");
        return ObjResult::Continue;
    }
    std::string armedName;
    bool armed = false;
    {
        std::lock_guard<std::mutex> lock(contacts().mutex);
        contacts().listeners[upper(s.node)] = l;
        auto it = contacts().armed.find(upper(s.node));
        if (it != contacts().armed.end()) {
            armedName = it->second;
            armed = true;
            contacts().armed.erase(it);
        }
    }
    if (armed) startContact(l, armedName, cp);
    return ObjResult::Continue;
}

// CSStartOp and CSResults: confirmed for a schedule the node is associated with, refused otherwise.
ObjResult onEventVerb(ObjectSession &s, const Verb &v, const Parsed &p)
{
    std::string name = fieldText(v, p, 1, s.set.codePage);
    Schedule e;
    bool known = findNodeSchedule(s.db, upper(s.node), name, e);
    // A periodic schedule's report names its event by the window start; one without a period has one event.
    if (known && periodic(e)) {
        e.start = eventAt(e, v.at(12));
        known = e.start != kNever;
    }
    if (known) {
        int64_t now = time(nullptr);
        Stmt st(
            s.db.raw(),
            v.type == vtCSStartOp
                ? "INSERT INTO schedule_events(domain, schedule, node, scheduled, started) VALUES(?1, ?2, ?3, ?4, ?5)"
                  " ON CONFLICT(domain, schedule, node, scheduled) DO UPDATE SET started = ?5"
                : "INSERT INTO schedule_events(domain, schedule, node, scheduled, completed, status, result)"
                  " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(domain, schedule, node, scheduled) DO UPDATE"
                  " SET completed = ?5, status = ?6, result = ?7");
        st.text(1, e.domain);
        st.text(2, e.name);
        st.text(3, upper(s.node));
        st.num(4, e.start);
        st.num(5, now);
        if (v.type == vtCSResults) {
            int32_t result = static_cast<int32_t>(v.u32(21));
            st.text(6, result == 0 ? "Completed" : "Failed");
            st.num(7, result);
        }
        if (st.step() != SQLITE_DONE) {
            logServerErr("session %u: event of %s not kept: %s", s.id, name.c_str(), st.error().c_str());
            known = false;
        }
    }
    Builder b(vtConfirmResp, 5);
    b.u8(4, known ? 1 : 2);
    return s.send(b.finish()) ? ObjResult::Continue : ObjResult::Ended;
}

ObjResult onQrySchedules(ObjectSession &s)
{
    uint8_t cp = s.set.codePage;
    std::vector<Schedule> list = nodeSchedules(s.db, upper(s.node), false);
    for (const Schedule &e : list) {
        Builder b(vtCSQrySchedResp, 61);
        b.text(8, e.name, cp);
        b.text(12, e.description, cp);
        b.u32(16, minutesUntil(e.start));
        b.u32(20, e.action);
        b.text(24, e.options, cp);
        b.text(28, e.objects, cp);
        b.u16(32, e.priority);
        b.u32(34, static_cast<uint32_t>(e.duration / kUnitSpan));
        b.u32(38, static_cast<uint32_t>(e.duration % kUnitSpan));
        b.u32(42, static_cast<uint32_t>(e.period / kUnitSpan));
        b.u32(46, static_cast<uint32_t>(e.period % kUnitSpan));
        b.u32(50, e.dayOfWeek);
        unsigned char d[7] = {0xFF, 0xFF, 0, 0, 0, 0, 0}; // never expires: plus infinity
        if (e.expiration != 0) putDate(d, e.expiration);
        b.bytes(54, d, 7);
        if (!s.send(b.finish())) return ObjResult::Ended;
    }
    Builder end(vtEndTxn, 6);
    end.u8(4, list.empty() ? 2 : 1);
    end.u8(5, list.empty() ? kReasonNoMatch : 0);
    return s.send(end.finish()) ? ObjResult::TxnEnded : ObjResult::Ended;
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool scheduleName(const std::string &word, std::string &out) { return objectName(word, out); }

// A name of the table, or a number up to max.
bool code(const std::string &word, const char *const *names, size_t count, unsigned long max, unsigned &out)
{
    for (size_t i = 0; i < count; ++i)
        if (same(word, names[i])) {
            out = static_cast<unsigned>(i);
            return true;
        }
    unsigned long n;
    if (!number(word, 0, max, n)) return false;
    out = static_cast<unsigned>(n);
    return true;
}

bool dayCode(const std::string &word, unsigned &out)
{
    for (const DayName &d : kDays)
        if (same(word, d.name)) {
            out = d.code;
            return true;
        }
    unsigned long n;
    if (!number(word, 0, 0xFFFFFFFFul, n)) return false;
    out = static_cast<unsigned>(n);
    return true;
}

// "YYYY-MM-DDTHH:MM" in local time.
bool dateWord(const std::string &word, int64_t &out)
{
    struct tm tm {};
    int n = 0;
    if (sscanf(word.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
               &n) != 5 ||
        static_cast<size_t>(n) != word.size())
        return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1)) return false;
    out = t;
    return true;
}

const char *kDefineUsage =
    "usage: DEFINE SCHEDULE domain name ACTION action [DESCRIPTION text] [OPTIONS text] [OBJECTS text] "
    "[PRIORITY n] [STARTIN minutes] [DURATION count unit] [PERIOD count unit] [DAYOFWEEK day] "
    "[EXPIRATION NEVER|YYYY-MM-DDTHH:MM]";

CmdResult defineSchedule(Db &db, const Words &args)
{
    Schedule s;
    if (args.size() < 2 || !scheduleName(args[0], s.domain) || !scheduleName(args[1], s.name))
        return syntax(kDefineUsage);
    bool haveAction = false;
    int64_t startIn = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &k = args[i];
        bool two = same(k, "DURATION") || same(k, "PERIOD");
        if (i + 1 >= args.size() || (two && i + 2 >= args.size()))
            return syntax(std::string(kDefineUsage) + ": no value after " + k);
        const std::string &val = args[++i];
        unsigned long n;
        if (same(k, "ACTION")) {
            // A number outside 0 to 6 goes out as it is, for clients that must refuse it.
            if (!code(val, kActions, std::size(kActions), 0xFFFFFFFFul, s.action))
                return syntax("unknown action " + val);
            haveAction = true;
        } else if (same(k, "DESCRIPTION") && val.size() <= 255) {
            s.description = val;
        } else if (same(k, "OPTIONS") && val.size() <= 511) {
            s.options = val;
        } else if (same(k, "OBJECTS") && val.size() <= 511) {
            s.objects = val;
        } else if (same(k, "PRIORITY") && number(val, 0, 65535, n)) {
            s.priority = static_cast<unsigned>(n);
        } else if (same(k, "STARTIN") && number(val, 0, 5256000, n)) {
            startIn = static_cast<int64_t>(n);
        } else if (two && number(val, 0, 0x0FFFFFFFul, n)) {
            unsigned unit;
            if (!code(args[++i], kUnits, std::size(kUnits), kUnitSpan - 1, unit))
                return syntax("unknown interval unit " + args[i]);
            (same(k, "DURATION") ? s.duration : s.period) = static_cast<int64_t>(n * kUnitSpan + unit);
        } else if (same(k, "DAYOFWEEK") && dayCode(val, s.dayOfWeek)) {
        } else if (same(k, "EXPIRATION") && (same(val, "NEVER") || dateWord(val, s.expiration))) {
        } else {
            return syntax(std::string(kDefineUsage) + ": bad " + k + " " + val);
        }
    }
    if (!haveAction) return syntax(kDefineUsage);
    s.start = time(nullptr) + startIn * 60;
    Stmt st(db.raw(), "INSERT INTO schedules(domain, name, action, options, objects, priority, start, duration,"
                      " period, dayofweek, expiration, description) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10,"
                      " ?11, ?12)");
    st.text(1, s.domain);
    st.text(2, s.name);
    st.text(3, std::to_string(s.action));
    st.text(4, s.options);
    st.text(5, s.objects);
    st.num(6, s.priority);
    st.num(7, s.start);
    st.num(8, s.duration);
    st.num(9, s.period);
    st.text(10, std::to_string(s.dayOfWeek));
    st.num(11, s.expiration);
    st.text(12, s.description);
    int rc = st.step();
    if (rc == SQLITE_CONSTRAINT) return existing("schedule " + s.name + " is already defined in " + s.domain);
    return rc == SQLITE_DONE ? ok("Schedule " + s.name + " defined in " + s.domain + ".") : failed(st.error());
}

CmdResult defineAssociation(Db &db, const Words &args)
{
    std::string domain, name;
    if (args.size() < 3 || !scheduleName(args[0], domain) || !scheduleName(args[1], name))
        return syntax("usage: DEFINE ASSOCIATION domain schedule node...");
    {
        Stmt st(db.raw(), "SELECT 1 FROM schedules WHERE domain = ?1 AND name = ?2");
        st.text(1, domain);
        st.text(2, name);
        if (st.step() != SQLITE_ROW) return failed("schedule " + name + " is not defined in " + domain);
    }
    for (size_t i = 2; i < args.size(); ++i) {
        Account a;
        std::string node = upper(args[i]);
        if (!db.findAccount("node", node, a)) return failed("node " + node + " is not registered");
        Stmt st(db.raw(), "INSERT OR IGNORE INTO schedule_nodes(domain, schedule, node) VALUES(?1, ?2, ?3)");
        st.text(1, domain);
        st.text(2, name);
        st.text(3, node);
        if (st.step() != SQLITE_DONE) return failed(st.error());
    }
    return ok("Schedule " + name + " associated.");
}

CmdResult setSchedModes(Db &db, const Words &args)
{
    static const char *const kModes[] = {"ANY", "POLLING", "PROMPTED"};
    unsigned mode;
    if (args.size() != 1 || !code(args[0], kModes, std::size(kModes), 0x7FFFFFFFul, mode))
        return syntax("usage: SET SCHEDMODES ANY|POLLING|PROMPTED|n");
    std::string why = db.setSetting("sched_mode", std::to_string(mode));
    return why.empty() ? ok("Scheduling mode set to " + std::to_string(mode) + ".") : failed(why);
}

CmdResult setServerValue(Db &db, const Words &args, const char *setting, const char *usage, unsigned long lo)
{
    unsigned long n;
    if (args.size() != 1 || (!same(args[0], "NONE") && !number(args[0], lo, 9999, n))) return syntax(usage);
    std::string value = same(args[0], "NONE") ? std::to_string(kNone) : std::to_string(n);
    std::string why = db.setSetting(setting, value);
    return why.empty() ? ok(std::string(setting) + " set to " + value + ".") : failed(why);
}

CmdResult contactNode(Db &db, const Words &args)
{
    if ((args.size() != 1 && args.size() != 3) || (args.size() == 3 && !same(args[1], "AS")))
        return syntax("usage: CONTACT NODE name [AS name]");
    std::string node = upper(args[0]);
    std::string as = args.size() == 3 ? args[2] : node;
    Listener l;
    bool known;
    {
        std::lock_guard<std::mutex> lock(contacts().mutex);
        auto it = contacts().listeners.find(node);
        known = it != contacts().listeners.end();
        if (known) l = it->second;
        else contacts().armed[node] = as;
    }
    if (!known) return ok("Contact of " + node + " armed for its next prompted query.");
    startContact(l, as, ServerSettings::load(db).codePage);
    return ok("Contacting " + node + " at " + l.address + ":" + std::to_string(l.port) + ".");
}

} // namespace

ObjResult serveQryPending(ObjectSession &s, const Verb &v, const Parsed &p)
{
    if (!sameNode(s, textFrom(v, p.fields[0], s.set.codePage))) return otherNode(s, v);
    return onQryPending(s, v, p);
}

ObjResult serveSchedEvent(ObjectSession &s, const Verb &v, const Parsed &p)
{
    if (!sameNode(s, textFrom(v, p.fields[0], s.set.codePage))) return otherNode(s, v);
    return onEventVerb(s, v, p);
}

ObjResult serveQrySchedules(ObjectSession &s, const Verb &v, const Parsed &p)
{
    if (!sameNode(s, textFrom(v, p.fields[0], s.set.codePage))) return otherNode(s, v);
    return onQrySchedules(s);
}

CmdResult runSchedCommand(const std::string &keywords, Db &db, const std::vector<std::string> &args)
{
    if (keywords == "DEFINE SCHEDULE") return defineSchedule(db, args);
    if (keywords == "DEFINE ASSOCIATION") return defineAssociation(db, args);
    if (keywords == "SET SCHEDMODES") return setSchedModes(db, args);
    if (keywords == "SET MAXCMDRETRIES")
        return setServerValue(db, args, "sched_retries", "usage: SET MAXCMDRETRIES n|NONE", 0);
    if (keywords == "SET RETRYPERIOD")
        return setServerValue(db, args, "sched_retryperiod", "usage: SET RETRYPERIOD minutes|NONE", 0);
    if (keywords == "SET QUERYSCHEDPERIOD")
        return setServerValue(db, args, "sched_queryperiod", "usage: SET QUERYSCHEDPERIOD hours|NONE", 0);
    if (keywords == "CONTACT NODE") return contactNode(db, args);
    return syntax("unknown command " + keywords);
}

} // namespace tsrv
