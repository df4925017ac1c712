// The test server's schedules through a raw socket: the pending-schedule answer and the schedule list read here
// from their layouts, start and result confirmations, the verbs it refuses, its definition commands, and its
// contact of a prompted-mode listener that this test holds open on 127.0.0.1.
#include "tests/support/extcmd.h"
#include "tests/support/srvclient.h"
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace srvtest;

Bytes qryPending(const std::string &node, bool prompted = false, const std::string &address = "",
                 const std::string &port = "")
{
    VerbBuilder v(32, 20);
    v.field(4, node);
    if (prompted) {
        put32(v.b, 8, 1);
        v.field(12, address).field(16, port);
    }
    return v.done();
}

// A window start of seven bytes, as the answers carry it.
using Window = std::array<unsigned char, 7>;
constexpr Window kSomeWindow = {0x07, 0xEA, 6, 1, 22, 0, 0};

// CSStartOp (fixed 19) or CSResults (fixed 25): the schedule name first in the variable area, the node after it.
Bytes eventVerb(bool report, const std::string &sched, const std::string &node, int32_t result = 0, int okFlag = -1,
                const Window &window = kSomeWindow)
{
    size_t fixed = report ? 25 : 19;
    Bytes b(fixed, 0);
    b[2] = report ? 35 : 34;
    b[3] = 0xA5;
    put16(b, 4, static_cast<unsigned>(sched.size()));
    put16(b, 6, static_cast<unsigned>(node.size()));
    put16(b, 8, 0);
    put16(b, 10, static_cast<unsigned>(sched.size()));
    std::copy(window.begin(), window.end(), b.begin() + 12);
    if (report) {
        put16(b, 19, okFlag >= 0 ? static_cast<unsigned>(okFlag) : result == 0 ? 1 : 0);
        put32(b, 21, static_cast<uint32_t>(result));
    }
    b.insert(b.end(), sched.begin(), sched.end());
    b.insert(b.end(), node.begin(), node.end());
    put16(b, 0, static_cast<unsigned>(b.size()));
    return b;
}

Bytes qrySchedules(const std::string &node) { return VerbBuilder(36, 8).field(4, node).done(); }

// The window start of a pending-schedule answer.
Window windowOf(const Bytes &answer)
{
    Window w{};
    if (answer.size() >= 19) std::copy(answer.begin() + 12, answer.begin() + 19, w.begin());
    return w;
}

// The text of an answer's variable field whose pair sits at pairAt, the variable area starting at fixedLen.
std::string text(const Bytes &v, size_t fixedLen, size_t pairAt)
{
    size_t off = get16(v, pairAt), len = get16(v, pairAt + 2);
    EXPECT_LE(fixedLen + off + len, v.size());
    if (fixedLen + off + len > v.size()) return "";
    return std::string(v.begin() + static_cast<long>(fixedLen + off),
                       v.begin() + static_cast<long>(fixedLen + off + len));
}

const char *kSchedules =
    "DEFINE SCHEDULE STANDARD DAILY ACTION SELECTIVE OPTIONS -su=yes OBJECTS /home DESCRIPTION \"each day\" "
    "PRIORITY 2 DURATION 2 HOURS PERIOD 1 DAYS DAYOFWEEK WEEKDAY STARTIN 45\n"
    "DEFINE SCHEDULE STANDARD LATER ACTION MACRO OBJECTS m.mac STARTIN 3000\n"
    "DEFINE SCHEDULE STANDARD ELSEWHERE ACTION ARCHIVE\n"
    "DEFINE ASSOCIATION STANDARD DAILY alpha\n"
    "DEFINE ASSOCIATION STANDARD LATER alpha\n"
    "SET MAXCMDRETRIES 3\nSET QUERYSCHEDPERIOD 6\nSET SCHEDMODES PROMPTED\n";

// A listening socket on 127.0.0.1 that stands in for the client's prompted-mode listener.
class Listener {
public:
    Listener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
            close(fd_);
            fd_ = -1;
        }
        port_ = ntohs(a.sin_port);
    }
    ~Listener()
    {
        if (fd_ >= 0) close(fd_);
    }
    unsigned port() const { return port_; }
    // The next connection's first verb, read within the time-out; empty when none came.
    Bytes contactVerb(int timeoutMs = kTimeoutMs)
    {
        pollfd p{fd_, POLLIN, 0};
        if (fd_ < 0 || poll(&p, 1, timeoutMs) != 1) return {};
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return {};
        Bytes v;
        unsigned char buf[512];
        while (v.size() < 4 || v.size() < get16(v, 0)) {
            pollfd q{c, POLLIN, 0};
            if (poll(&q, 1, kTimeoutMs) != 1) break;
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            v.insert(v.end(), buf, buf + n);
        }
        close(c);
        return v;
    }

private:
    int fd_ = -1;
    unsigned port_ = 0;
};

class SchedVerbs : public RawServerTest {};

TEST_F(SchedVerbs, PendingAnswerLayout)
{
    startSignedOn(kSchedules);
    ASSERT_TRUE(conn->send(qryPending("ALPHA")));
    Bytes a = conn->verb();
    ASSERT_EQ(verbType(a), 33u);
    ASSERT_GE(a.size(), 49u);
    EXPECT_EQ(get16(a, 0), a.size());
    EXPECT_EQ(text(a, 49, 8), "DAILY");
    EXPECT_GE(get16(a, 12), 2024u) << "window start year";
    uint32_t minutes = get32(a, 19);
    EXPECT_GE(minutes, 43u);
    EXPECT_LE(minutes, 45u);
    EXPECT_EQ(get32(a, 27), 1u) << "Selective";
    EXPECT_EQ(text(a, 49, 31), "-su=yes");
    EXPECT_EQ(text(a, 49, 35), "/home");
    EXPECT_EQ(get16(a, 39), 3u);
    EXPECT_EQ(get16(a, 41), 0xFFFFu) << "no retry period set";
    EXPECT_EQ(get16(a, 43), 6u);
    EXPECT_EQ(get32(a, 45), 2u);
    EXPECT_EQ(a.size(), 49u + 5 + 7 + 5) << "the fields fill the variable area";

    // Start and report of the window the answer gave: confirmed for the node's schedule, refused for one it
    // does not have and for a window that is no event of its schedule (a daily one starts at the same second).
    const Window window = windowOf(a);
    Window noEvent = window;
    noEvent[6] = static_cast<unsigned char>((noEvent[6] + 30) % 60);
    const struct {
        Bytes verb;
        unsigned vote;
    } events[] = {
        {eventVerb(false, "DAILY", "ALPHA", 0, -1, window), 1},
        {eventVerb(true, "DAILY", "ALPHA", 12, -1, window), 1},
        {eventVerb(true, "DAILY", "ALPHA", 0, -1, noEvent), 2},
        {eventVerb(false, "ELSEWHERE", "ALPHA"), 2},
        {eventVerb(true, "NOSUCH", "ALPHA", 0), 2},
        // LATER has no period: its one event is reported whatever window the client names.
        {eventVerb(true, "LATER", "ALPHA", 0), 1},
    };
    for (const auto &e : events) {
        ASSERT_TRUE(conn->send(e.verb));
        Bytes r = conn->verb();
        ASSERT_EQ(verbType(r), 10u);
        ASSERT_EQ(r.size(), 5u);
        EXPECT_EQ(r[4], e.vote);
    }
    // Both were reported: DAILY's next event, a day later, is pending, and LATER is no more.
    ASSERT_TRUE(conn->send(qryPending("alpha")));
    a = conn->verb();
    EXPECT_EQ(text(a, 49, 8), "DAILY");
    EXPECT_GT(windowOf(a), window);
    minutes = get32(a, 19);
    EXPECT_GE(minutes, 43u + 1440);
    EXPECT_LE(minutes, 45u + 1440);
    EXPECT_NE(srv.awaitLog({"in 35 CSResults", "sched=DAILY node=ALPHA", "ok=0 result=12"}), "") << srv.logText();
}

// A schedule with a period has an event in every period: the next one is pending once the current one is
// reported, its minutes rounded up so that a client that runs at 0 minutes never runs before the window; a
// window that closes unreported is passed over.
TEST_F(SchedVerbs, PeriodicSchedulesHaveAnEventInEveryPeriod)
{
    startSignedOn("DEFINE SCHEDULE STANDARD MINUTELY ACTION INCREMENTAL DURATION 10 MINUTES PERIOD 1 MINUTES\n"
                  "DEFINE ASSOCIATION STANDARD MINUTELY alpha\n");
    auto pending = [&] {
        conn->send(qryPending("ALPHA"));
        return conn->verb();
    };
    Bytes a = pending();
    ASSERT_EQ(text(a, 49, 8), "MINUTELY");
    EXPECT_EQ(get32(a, 19), 0u) << "the first window is open";
    const Window first = windowOf(a);
    for (bool report : {false, true}) {
        ASSERT_TRUE(conn->send(eventVerb(report, "MINUTELY", "ALPHA", 0, -1, first)));
        EXPECT_EQ(conn->verb()[4], 1u);
    }
    a = pending();
    ASSERT_EQ(text(a, 49, 8), "MINUTELY");
    EXPECT_GT(windowOf(a), first);
    EXPECT_EQ(get32(a, 19), 1u) << "less than a minute to the next window";
    // The first event is reported already; the second is confirmed.
    ASSERT_TRUE(conn->send(eventVerb(true, "MINUTELY", "ALPHA", 0, -1, windowOf(a))));
    EXPECT_EQ(conn->verb()[4], 1u);
    EXPECT_GT(windowOf(pending()), windowOf(a));

    // Windows of a second each, every second: one that is not reported gives way to the next.
    Conn admin(srv.port());
    signOnAdmin(admin);
    auto [out, rc] = adminCommand(admin, "DEFINE SCHEDULE STANDARD SECONDLY ACTION ARCHIVE DURATION 1 SECONDS PERIOD 2 "
                                         "SECONDS");
    ASSERT_EQ(rc, 0) << out;
    std::tie(out, rc) = adminCommand(admin, "DEFINE ASSOCIATION STANDARD SECONDLY alpha");
    ASSERT_EQ(rc, 0) << out;
    a = pending();
    ASSERT_EQ(text(a, 49, 8), "SECONDLY");
    const Window missed = windowOf(a);
    bool passedOver = false;
    for (int i = 0; i < 100 && !passedOver; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        a = pending();
        passedOver = text(a, 49, 8) == "SECONDLY" && windowOf(a) > missed;
    }
    EXPECT_TRUE(passedOver) << "the window of five seconds ago is still pending";
}

TEST_F(SchedVerbs, ScheduleListLayout)
{
    startSignedOn(std::string(kSchedules) + "REGISTER NODE beta pw\n");
    conn->send(beginTxn());
    conn->send(qrySchedules("ALPHA"));
    std::vector<Bytes> answers;
    for (int i = 0; i < 10; ++i) {
        Bytes v = conn->verb();
        if (v.empty()) break;
        answers.push_back(v);
        if (verbType(v) == 19) break;
    }
    ASSERT_EQ(answers.size(), 3u);
    const Bytes &d = answers[0];
    ASSERT_EQ(verbType(d), 37u);
    ASSERT_GE(d.size(), 61u);
    EXPECT_EQ(text(d, 61, 8), "DAILY");
    EXPECT_EQ(text(d, 61, 12), "each day");
    EXPECT_LE(get32(d, 16), 45u);
    EXPECT_EQ(get32(d, 20), 1u);
    EXPECT_EQ(text(d, 61, 24), "-su=yes");
    EXPECT_EQ(text(d, 61, 28), "/home");
    EXPECT_EQ(get16(d, 32), 2u);
    EXPECT_EQ(get32(d, 34), 2u);
    EXPECT_EQ(get32(d, 38), 2u) << "hours";
    EXPECT_EQ(get32(d, 42), 1u);
    EXPECT_EQ(get32(d, 46), 3u) << "days";
    EXPECT_EQ(get32(d, 50), 100u) << "weekday";
    EXPECT_EQ(get16(d, 54), 65535u) << "never expires";
    EXPECT_EQ(text(answers[1], 61, 8), "LATER");
    EXPECT_EQ(answers[2], endTxn(1, 0));

    // A node without schedules: the list ends at once with vote 2, reason 2.
    Conn b(srv.port());
    signOnNode(b, "BETA");
    b.send(beginTxn());
    b.send(qrySchedules("BETA"));
    EXPECT_EQ(b.verb(), endTxn(2, 2));
}

TEST_F(SchedVerbs, RefusedVerbs)
{
    struct Case {
        const char *what;
        std::vector<Bytes> verbs;
        const char *reason; // start of the session's close reason
    } cases[] = {
        {"a query naming another node", {qryPending("BETA")}, "unexpected CSQryPending"},
        {"a polling query with a listener port",
         {VerbBuilder(32, 20).field(4, "ALPHA").field(16, "1501").done()},
         "malformed verb"},
        {"a prompted query without a port", {qryPending("ALPHA", true, "127.0.0.1", "")}, "malformed verb"},
        {"a mode word of 2", {VerbBuilder(32, 20).u8(11, 2).field(4, "ALPHA").done()}, "malformed verb"},
        {"the schedule list outside a transaction",
         {qrySchedules("ALPHA")},
         "unexpected CSQrySchedules (36), the schedule list is asked for outside a transaction"},
        {"a start inside a transaction", {beginTxn(), eventVerb(false, "DAILY", "ALPHA")}, "unexpected CSStartOp"},
        {"a report whose success flag does not fit its result",
         {eventVerb(true, "DAILY", "ALPHA", 3, 1)},
         "malformed verb"},
        {"a schedule name of 31 characters", {eventVerb(false, std::string(31, 'S'), "ALPHA")}, "malformed verb"},
    };
    ASSERT_TRUE(started = srv.start(std::string(kInit) + kSchedules)) << srv.errors();
    unsigned session = 0;
    for (const Case &c : cases) {
        ++session;
        Conn one(srv.port());
        signOnNode(one);
        for (const Bytes &v : c.verbs) one.send(v);
        EXPECT_TRUE(one.closedByPeer()) << c.what;
        std::string tag = "S" + std::to_string(session) + " close " + c.reason;
        EXPECT_NE(srv.awaitLog({tag}), "") << c.what << "\n" << srv.logText();
    }
}

TEST_F(SchedVerbs, ContactOfAPromptedListener)
{
    Listener listener;
    ASSERT_NE(listener.port(), 0u);
    // Armed before the node has told its listener: the contact follows its next prompted query.
    startSignedOn(std::string(kSchedules) + "CONTACT NODE alpha\n");
    ASSERT_TRUE(conn->send(qryPending("ALPHA", true, "", std::to_string(listener.port()))));
    ASSERT_EQ(verbType(conn->verb()), 33u);
    Bytes ping = listener.contactVerb();
    EXPECT_EQ(ping, VerbBuilder(38, 8).field(4, "ALPHA").done());
    EXPECT_NE(srv.awaitLog({"* contact1 close peer-closed"}), "") << srv.logText();

    // Now that the listener is known, an administrator's contact goes at once, here with another name.
    Conn admin(srv.port());
    signOnAdmin(admin);
    auto [out, rc] = adminCommand(admin, "CONTACT NODE alpha AS BETA");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(listener.contactVerb(), VerbBuilder(38, 8).field(4, "BETA").done());

    // A listener that is not on a loopback address is never contacted.
    ASSERT_TRUE(conn->send(qryPending("ALPHA", true, "example.invalid", "1501")));
    ASSERT_EQ(verbType(conn->verb()), 33u);
    std::tie(out, rc) = adminCommand(admin, "CONTACT NODE alpha");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("127.0.0.1"), std::string::npos) << "the last loopback listener stays: " << out;
    EXPECT_NE(srv.awaitLog({"* contact-refused node=ALPHA to=example.invalid:1501"}), "") << srv.logText();
    EXPECT_FALSE(listener.contactVerb().empty());
}

TEST_F(SchedVerbs, DefinitionCommands)
{
    ASSERT_TRUE(started = srv.start(std::string(kInit) + kSchedules)) << srv.errors();
    Conn admin(srv.port());
    signOnAdmin(admin);
    struct Case {
        const char *command;
        int rc;
    } cases[] = {
        {"DEFINE SCHEDULE STANDARD DAILY ACTION INCREMENTAL", 4}, // exists
        {"DEFINE SCHEDULE STANDARD NOACTION OBJECTS /x", 3},
        {"DEFINE SCHEDULE STANDARD BAD ACTION SOMETIMES", 3},
        {"DEFINE SCHEDULE STANDARD BAD ACTION INCREMENTAL DURATION 1 FORTNIGHTS", 3},
        {"DEFINE SCHEDULE STANDARD BAD ACTION INCREMENTAL PERIOD 1", 3},
        {"DEFINE SCHEDULE STANDARD BAD ACTION INCREMENTAL EXPIRATION tomorrow", 3},
        {"DEFINE SCHEDULE STANDARD ODD ACTION 12 DURATION 3 12 DAYOFWEEK 7", 0},
        {"DEFINE ASSOCIATION STANDARD NOSUCH alpha", 4},
        {"DEFINE ASSOCIATION STANDARD ODD nosuchnode", 4},
        {"DEFINE ASSOCIATION STANDARD ODD alpha", 0},
        {"SET SCHEDMODES SOMETIMES", 3},
        {"SET MAXCMDRETRIES 10000", 3},
        {"SET RETRYPERIOD 10000", 3},
        {"SET QUERYSCHEDPERIOD 0", 0},
        {"SET RETRYPERIOD NONE", 0},
        {"CONTACT NODE alpha AS", 3},
    };
    for (const Case &c : cases) {
        auto [out, rc] = adminCommand(admin, c.command);
        EXPECT_EQ(rc, c.rc) << c.command << ": " << out;
    }
}

} // namespace
