// The schedule verbs as they leave the client, compared byte for byte with verbs laid out here from the wire
// layouts, and the answers the client reads, fed from layouts by an in-memory peer that plays the server: the
// pending-schedule answer, the confirmations, the schedule list with its ends, and the server's contact verb.
#include "tests/support/sessfixture.h"
#include "tests/support/tracecapture.h"
#include "tests/support/verblayout.h"
#include "common/cu/codepage.h"
#include "common/sch/schverb.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

using namespace fakelink;
using verblayout::Layout;

namespace {

using Bytes = std::vector<unsigned char>;

// The same moment, 15 December 1999 23:05:00, as the record holds it and as it travels: seven
// bytes, the year first with its high byte leading. The two must be changed together.
const nfDate kWindow = {{0x07, 0xCF}, 12, 15, 23, 5, 0};
const Bytes kWindowBytes = {0x07, 0xCF, 12, 15, 23, 5, 0};

// Converts byte for byte, so the length stays the same and offsets worked out from the plain text
// remain valid. It uses the client's own conversion routine, so the tests show that a text is
// converted, not that the code table is right.
std::string ebcdic(const std::string &s)
{
    std::string t(s);
    Cvt2ServerCS(CP_EBCDIC, reinterpret_cast<unsigned char *>(t.data()), static_cast<uint32_t>(t.size()));
    return t;
}

// A pending-schedule answer as a server lays it out: fields in the order name, options, objects.
Bytes pendResp(const std::string &name, uint32_t action, const std::string &options, const std::string &objects,
               uint32_t minutes = 30, int16_t retries = -1, int16_t retryPeriod = -1, int16_t queryPeriod = -1,
               uint32_t mode = 0)
{
    // The fixed part is 49 bytes. The value at offset 4 is a filler that no test expects to see in
    // the record.
    Layout l(VB_CSQryPendResp, 49);
    l.u32(4, 0xDEADBEEF).pair(8, 0, static_cast<unsigned>(name.size()));
    // Without a name there is no event: the window, the action and the texts' positions stay zero,
    // and only the retry, period and mode values below are filled in.
    if (!name.empty()) {
        l.raw(12, kWindowBytes).u32(19, minutes).u32(23, 77).u32(27, action);
        // Offsets count from the start of the variable part, as 16-bit offset and length pairs.
        // For NIGHTLY with -subdir=yes and /home, the options are at 7 with length 11 and the
        // objects at 18 with length 5.
        l.pair(31, static_cast<unsigned>(name.size()), static_cast<unsigned>(options.size()));
        l.pair(35, static_cast<unsigned>(name.size() + options.size()), static_cast<unsigned>(objects.size()));
    }
    // A value of -1 travels as 0xFFFF and must come back as -1.
    l.u16(39, static_cast<uint16_t>(retries)).u16(41, static_cast<uint16_t>(retryPeriod));
    l.u16(43, static_cast<uint16_t>(queryPeriod)).u32(45, mode);
    // The texts have to follow in the order in which the offsets above were added up.
    return l.var(name).var(options).var(objects).done();
}

// An entry left at its defaults has no name, and the client passes over such an entry in a list.
struct ListEntry {
    std::string name, description, options, objects;
    uint32_t action = 0;
};

Bytes listResp(const ListEntry &e)
{
    Layout l(VB_CSQrySchedResp, 61);
    size_t at = 0;
    // Keeps a running offset, so the calls must come in the same order as the texts at the end.
    // For the DAILY entry below, the description starts at 5, the options at 16 and the objects at
    // 27.
    auto pair = [&](size_t pairAt, const std::string &t) {
        l.pair(pairAt, static_cast<unsigned>(at), static_cast<unsigned>(t.size()));
        at += t.size();
    };
    pair(8, e.name);
    pair(12, e.description);
    l.u32(16, 61).u32(20, e.action);
    pair(24, e.options);
    pair(28, e.objects);
    // The values differ from one another, so a field read from a neighbour's place shows up in the
    // checks. The priority takes two bytes and the other five fields four each, ending at 54 where
    // the date begins.
    l.u16(32, 5).u32(34, 1).u32(38, 4).u32(42, 2).u32(46, 7).u32(50, 100);
    l.raw(54, {0x07, 0xCF, 12, 31, 8, 30, 0});
    return l.var(e.name).var(e.description).var(e.options).var(e.objects).done();
}

class SchedVerbs : public SessionFixture {
protected:
    tracecapture::TraceCapture messages;
    pendingSchedule_t event{};

    void SetUp() override
    {
        SessionFixture::SetUp();
        // A failed assertion in the base SetUp returns from that function only, so this one has to
        // stop by itself before it uses the session.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(messages.openMessages());
        // The node and schedule names are set in lower case, while the expected verbs carry NODE1
        // and NIGHTLY: the client turns them to upper case on the way out.
        sess->sessSetString(sess, SESS_STR_NODENAME, "node1");
        snprintf(event.schedName, sizeof event.schedName, "nightly");
        event.schedNameLen = 7;
        event.windowStart = kWindow;
    }
    std::vector<Bytes> sent() { return sentVerbs(link); }
    // Queues a confirmation whose single byte is the vote, for a call that will read it later.
    void confirm(uint8_t vote) { link.feed(verb(VB_ConfirmResp, {vote})); }
};

// ---- What the client sends

TEST_F(SchedVerbs, ClientVerbsMatchTheirLayouts)
{
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; what they
        // need comes in as arguments.
        int (*send)(Sess_o *, const pendingSchedule_t *);
        Bytes expected;
    };
    // Each pair is the place of a field, then offset and length in the text. In the prompted query
    // NODE1 is 5 long and the address 9, so the port is at 14 with length 4. An empty address
    // still gets the offset where it would stand, 5, and the port then starts there too. The
    // polling query is given a port and an address but sends neither.
    const Case cases[] = {
        {"polling query: 20 + n bytes, mode and listener fields zero",
         [](Sess_o *s, const pendingSchedule_t *) { return SendSchedQuery(s, SCHED_MODE_POLLING, "1501", "h"); },
         Layout(VB_CSQryPending, 20).pair(4, 0, 5).var("NODE1").done()},
        {"prompted query: the listener's address after the node, its port after the address",
         [](Sess_o *s, const pendingSchedule_t *) {
             return SendSchedQuery(s, SCHED_MODE_PROMPTED, "1501", "127.0.0.1");
         },
         Layout(VB_CSQryPending, 20)
             .pair(4, 0, 5)
             .u32(8, 1)
             .pair(12, 5, 9)
             .pair(16, 14, 4)
             .var("NODE1127.0.0.11501")
             .done()},
        {"prompted query with an empty address: length 0 at offset n",
         [](Sess_o *s, const pendingSchedule_t *) { return SendSchedQuery(s, SCHED_MODE_PROMPTED, "40000", ""); },
         Layout(VB_CSQryPending, 20).pair(4, 0, 5).u32(8, 1).pair(12, 5, 0).pair(16, 5, 5).var("NODE140000").done()},
        {"start announcement: schedule name first, node name after it",
         [](Sess_o *s, const pendingSchedule_t *e) { return cuSendStartOp(s, e); },
         Layout(VB_CSStartOp, 19).pair(4, 7, 5).pair(8, 0, 7).raw(12, kWindowBytes).var("NIGHTLYNODE1").done()},
        {"report of result 0: success flag 1",
         [](Sess_o *s, const pendingSchedule_t *e) { return cuSendSchedResult(s, e, 0); },
         Layout(VB_CSResults, 25)
             .pair(4, 7, 5)
             .pair(8, 0, 7)
             .raw(12, kWindowBytes)
             .u16(19, 1)
             .u32(21, 0)
             .var("NIGHTLYNODE1")
             .done()},
        {"report of result 4: success flag 0",
         [](Sess_o *s, const pendingSchedule_t *e) { return cuSendSchedResult(s, e, 4); },
         Layout(VB_CSResults, 25)
             .pair(4, 7, 5)
             .pair(8, 0, 7)
             .raw(12, kWindowBytes)
             .u32(21, 4)
             .var("NIGHTLYNODE1")
             .done()},
        {"report of a negative result travels as its 32 bits",
         [](Sess_o *s, const pendingSchedule_t *e) { return cuSendSchedResult(s, e, -1); },
         Layout(VB_CSResults, 25)
             .pair(4, 7, 5)
             .pair(8, 0, 7)
             .raw(12, kWindowBytes)
             .u32(21, 0xFFFFFFFF)
             .var("NIGHTLYNODE1")
             .done()},
        {"schedule-list query", [](Sess_o *s, const pendingSchedule_t *) { return cuRequestScheds(s); },
         Layout(VB_CSQrySchedules, 8).pair(4, 0, 5).var("NODE1").done()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        link.sent.clear();
        // Queued before the call because the start announcement and the report wait for an answer
        // within the same call. The queries only send and leave it unread.
        confirm(1);
        ASSERT_EQ(c.send(sess, &event), 0);
        ASSERT_FALSE(sent().empty());
        // Only the first verb is compared.
        EXPECT_EQ(sent()[0], c.expected);
        // Drops a confirmation that a query left unread. The read position has to go back with it,
        // or the next row would begin reading in the wrong place.
        link.inbound.clear();
        link.pos = 0;
    }
}

TEST_F(SchedVerbs, TextsGoOutInTheServerCodePage)
{
    sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, CP_EBCDIC);
    ASSERT_EQ(SendSchedQuery(sess, SCHED_MODE_PROMPTED, "1501", "127.0.0.1"), 0);
    // Only the text is converted. The offsets and lengths are those of the plain text, and the
    // numbers do not change with the code page.
    EXPECT_EQ(sent()[0], Layout(VB_CSQryPending, 20)
                             .pair(4, 0, 5)
                             .u32(8, 1)
                             .pair(12, 5, 9)
                             .pair(16, 14, 4)
                             .var(ebcdic("NODE1127.0.0.11501"))
                             .done());
}

TEST_F(SchedVerbs, ASendFailureIsReturnedAndLogged)
{
    // The link's own error code has to reach the caller unchanged, with a log line that names the
    // step that failed.
    link.writeRc = -50;
    EXPECT_EQ(cuGetSchedCmd(sess, &event, SCHED_MODE_POLLING, "", ""), -50);
    EXPECT_NE(messages.errorLog().find("cuGetSchedCmd: the pending-schedule query could not be sent"),
              std::string::npos)
        << messages.errorLog();
}

// ---- The pending-schedule answer

TEST_F(SchedVerbs, PendingAnswerFillsTheRecord)
{
    // The answer is queued before the query goes out, since the in-memory peer does not react to
    // what is sent.
    link.feed(pendResp("NIGHTLY", 6, "-subdir=yes", "/home", 30, 3, 15, 2, 1));
    pendingSchedule_t r;
    // Filled with a pattern, so that a field the client leaves unset does not pass for a zero.
    memset(&r, 0x55, sizeof r);
    ASSERT_EQ(cuGetSchedCmd(sess, &r, SCHED_MODE_POLLING, nullptr, nullptr), 0);
    EXPECT_STREQ(r.schedName, "NIGHTLY");
    EXPECT_EQ(r.schedNameLen, 7);
    EXPECT_EQ(memcmp(&r.windowStart, &kWindow, sizeof kWindow), 0);
    EXPECT_EQ(r.minutesToWindow, 30u);
    EXPECT_EQ(r.secondCount, 77u);
    // The wire carries only the number 6; the client supplies the word.
    EXPECT_STREQ(r.action, "Command");
    EXPECT_STREQ(r.options, "-subdir=yes");
    EXPECT_STREQ(r.objects, "/home");
    EXPECT_EQ(r.retryCount, 3);
    EXPECT_EQ(r.retryPeriod, 15);
    EXPECT_EQ(r.queryPeriod, 2);
    EXPECT_EQ(r.schedMode, 1);
}

TEST_F(SchedVerbs, NoEventPendingLeavesOnlyTheServerValues)
{
    link.feed(pendResp("", 0, "", "", 0, 2, -1, 12, 2));
    pendingSchedule_t r;
    memset(&r, 0x55, sizeof r);
    ASSERT_EQ(RecvSchedResp(sess, &r), 0);
    // The comparison below covers the whole record, so the pattern must be gone from every byte,
    // the unused ends of the text buffers included. Filling in just the four values would not be
    // enough.
    pendingSchedule_t expected{};
    expected.retryCount = 2;
    expected.retryPeriod = -1;
    expected.queryPeriod = 12;
    expected.schedMode = 2;
    EXPECT_EQ(memcmp(&r, &expected, sizeof r), 0);
}

TEST_F(SchedVerbs, PendingAnswerTextsComeBackInTheClientCodePage)
{
    sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, CP_EBCDIC);
    link.feed(pendResp(ebcdic("WEEKLY"), 0, ebcdic("-su=y"), ebcdic("/usr")));
    pendingSchedule_t r;
    ASSERT_EQ(RecvSchedResp(sess, &r), 0);
    EXPECT_STREQ(r.schedName, "WEEKLY");
    EXPECT_STREQ(r.options, "-su=y");
    EXPECT_STREQ(r.objects, "/usr");
    // The action comes from code 0 and is not converted, as it never was text on the wire.
    EXPECT_STREQ(r.action, "Incremental");
}

TEST_F(SchedVerbs, BadPendingAnswersAreRefused)
{
    Bytes namePast = pendResp("NIGHTLY", 0, "", "/home");
    // Byte 11 is the low byte of the name's length, which sits at 10 and 11. The texts take only
    // 12 bytes together, so 200 reaches far past the end.
    namePast[11] = 200; // the name's length runs past the verb
    Bytes optionsPast = pendResp("NIGHTLY", 0, "-x", "/home");
    // Low byte of the options' length: the pair starts at 31, with the offset in 31 and 32 and the
    // length in 33 and 34.
    optionsPast[34] = 100;
    // The limits are tried one past the longest text: 31 characters for a name and 512 for the
    // objects. The code 0x80000000 would be negative as a signed number and so slip under a check
    // of the upper bound alone.
    const struct {
        const char *what;
        Bytes answer;
        int rc;
    } cases[] = {
        {"action code 7", pendResp("NIGHTLY", 7, "", "/home"), RC_SCHED_BAD_ACTION},
        {"action code with high bits", pendResp("NIGHTLY", 0x80000000u, "", "/home"), RC_SCHED_BAD_ACTION},
        {"a schedule name of 31 characters", pendResp(std::string(31, 'S'), 0, "", "/home"), RC_PROTOCOL},
        {"objects of 512 characters", pendResp("N", 0, "", std::string(512, 'o')), RC_PROTOCOL},
        {"the name runs past the verb", namePast, RC_PROTOCOL},
        {"the options run past the verb", optionsPast, RC_PROTOCOL},
        {"fixed part cut short", verb(VB_CSQryPendResp, Bytes(30, 0)), RC_PROTOCOL},
        {"another verb", verb(VB_ConfirmResp, {1}), RC_PROTOCOL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned and not fed, so that nothing left over from a refused answer comes before this
        // one.
        link.inbound = c.answer;
        link.pos = 0;
        pendingSchedule_t r;
        EXPECT_EQ(RecvSchedResp(sess, &r), c.rc);
    }
    // The longest texts the record holds are taken.
    link.inbound = pendResp(std::string(30, 'S'), 5, std::string(511, 'p'), std::string(511, 'o'));
    link.pos = 0;
    ASSERT_EQ(RecvSchedResp(sess, &event), 0);
    // 30 and 511 characters are the longest accepted, one less than the lengths refused above.
    EXPECT_EQ(strlen(event.schedName), 30u);
    EXPECT_EQ(strlen(event.objects), 511u);
    EXPECT_STREQ(event.action, "Macro");
}

TEST_F(SchedVerbs, AReceiveFailureIsReturnedAndLogged)
{
    pendingSchedule_t r;
    // Nothing has been queued, and the link answers a read from an empty queue with -50.
    EXPECT_EQ(RecvSchedResp(sess, &r), -50);
    EXPECT_NE(messages.errorLog().find("RecvSchedResp: the answer could not be received"), std::string::npos)
        << messages.errorLog();
}

// ---- Confirmations of the start and the report

TEST_F(SchedVerbs, ConfirmationsGiveTheServersAnswer)
{
    // Only a vote of 1 is a yes. The value 2 is refused like 0, so a test for nonzero would be
    // wrong. An answer of the wrong shape is a protocol error, not a refusal.
    const struct {
        const char *what;
        Bytes answer;
        int rc;
    } cases[] = {
        {"yes", verb(VB_ConfirmResp, {1}), 0},
        {"byte 4 is 0", verb(VB_ConfirmResp, {0}), RC_SCHED_REFUSED},
        {"byte 4 is 2", verb(VB_ConfirmResp, {2}), RC_SCHED_REFUSED},
        {"another verb", verb(VB_EndTxn, {1, 0}), RC_PROTOCOL},
        {"a confirmation without its vote", verb(VB_ConfirmResp), RC_PROTOCOL},
        {"nothing arrives", Bytes{}, -50},
    };
    for (const auto &c : cases) {
        for (bool report : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (report ? " (report)" : " (start)"));
            link.inbound = c.answer;
            link.pos = 0;
            // The row without an answer runs twice, and the failed read of the first pass can
            // leave the session in its transport error state. Setting it up again lets the second
            // pass get as far as the read and fail with -50 as well.
            if (link.inbound.empty() && sess->sessIsTransErr(sess)) sess->sessInit(sess);
            int rc = report ? cuSendSchedResult(sess, &event, 0) : cuSendStartOp(sess, &event);
            EXPECT_EQ(rc, c.rc);
        }
    }
}

// ---- The schedule list

TEST_F(SchedVerbs, ScheduleListIsReadToItsEnd)
{
    ListEntry skipped;
    ListEntry daily{"DAILY", "Every night", "-subdir=yes", "/home /usr", 1};
    link.feed(listResp(skipped));
    link.feed(listResp(daily));
    link.feed(verb(VB_EndTxn, {1, 0}));
    scheduleInfo_t info;
    // One call reads two verbs here: the entry without a name is passed over and DAILY is
    // returned.
    ASSERT_EQ(cuReceiveScheds(sess, &info), 0) << messages.errorLog();
    EXPECT_STREQ(info.name, "DAILY");
    EXPECT_STREQ(info.description, "Every night");
    EXPECT_EQ(info.minutes, 61u);
    EXPECT_STREQ(info.action, "Selective");
    EXPECT_STREQ(info.options, "-subdir=yes");
    EXPECT_STREQ(info.objects, "/home /usr");
    EXPECT_EQ(info.priority, 5u);
    EXPECT_EQ(info.firstCount, 1u);
    EXPECT_EQ(info.firstUnit, 4u);
    EXPECT_EQ(info.secondCount, 2u);
    EXPECT_EQ(info.secondUnit, 7u);
    EXPECT_EQ(info.dayOfWeek, 100u);
    EXPECT_EQ(GetTwo(info.date.year), 1999u);
    EXPECT_EQ(info.date.day, 31);
    // The end of the list has its own code, so a caller loops while the result is 0 and then tells
    // the end from a failure.
    EXPECT_EQ(cuReceiveScheds(sess, &info), RC_MORE_DATA_END);
}

TEST_F(SchedVerbs, ScheduleListEndsAndFailures)
{
    // A name of 30 characters is too long for a list entry, although the pending-schedule answer
    // takes one of that length. The two records have different limits.
    ListEntry longName{std::string(30, 'L'), "", "", "", 0};
    // The two bytes of VB_EndTxn are the vote and the reason. Reason 2 after an abort counts as a
    // normal end, and other reasons are returned as they are, so {2, 5} gives 5. An abort with
    // reason 0 cannot be passed on that way, because 0 would tell the caller that an entry was
    // filled in.
    const struct {
        const char *what;
        Bytes answer;
        int rc;
    } cases[] = {
        {"commit vote", verb(VB_EndTxn, {1, 0}), RC_MORE_DATA_END},
        {"abort with reason 2: nothing matched", verb(VB_EndTxn, {2, 2}), RC_MORE_DATA_END},
        {"abort with reason 5", verb(VB_EndTxn, {2, 5}), 5},
        {"abort without a reason is no end of a list", verb(VB_EndTxn, {2, 0}), RC_PROTOCOL},
        {"EndTxn without its vote", verb(VB_EndTxn), RC_PROTOCOL},
        {"action code 7", listResp({"BAD", "", "", "", 7}), RC_SCHED_LIST_BAD_ACTION},
        {"a name of 30 characters", listResp(longName), RC_PROTOCOL},
        {"another verb", verb(VB_ConfirmResp, {1}), RC_PROTOCOL},
        {"fixed part cut short", verb(VB_CSQrySchedResp, Bytes(40, 0)), RC_PROTOCOL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        link.inbound = c.answer;
        link.pos = 0;
        scheduleInfo_t info;
        EXPECT_EQ(cuReceiveScheds(sess, &info), c.rc);
    }
    // Of the rows above, the one with action code 7 is the one that leads to this message.
    EXPECT_NE(messages.errorLog().find("Invalid action in schedule"), std::string::npos);
}

// ---- The server's contact verb

TEST_F(SchedVerbs, ContactVerbMustNameThisNode)
{
    auto ping = [](const std::string &node) {
        return Layout(VB_CSPing, 8).pair(4, 0, static_cast<unsigned>(node.size())).var(node).done();
    };
    // The prefix NODE must not match, so the lengths have to be compared along with the
    // characters. A name too long or running past the verb is a protocol error and is not treated
    // as another node's name. The pair in that row claims 9 bytes where 5 follow.
    const struct {
        const char *what;
        Bytes verb;
        int rc;
    } cases[] = {
        {"this node, as the client sends its name", ping("NODE1"), 0},
        {"another node", ping("NODE2"), RC_SCHED_OTHER_NODE},
        {"a prefix of the name", ping("NODE"), RC_SCHED_OTHER_NODE},
        {"a name of 64 characters", ping(std::string(64, 'N')), RC_PROTOCOL},
        {"a name past the verb", Layout(VB_CSPing, 8).pair(4, 0, 9).var("NODE1").done(), RC_PROTOCOL},
        {"another verb", verb(VB_Ping), RC_PROTOCOL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        link.inbound = c.verb;
        link.pos = 0;
        EXPECT_EQ(cuRecvSchedPing(sess), c.rc);
    }
    // The same name now arrives in EBCDIC and matches only if the code page is taken into account
    // in the comparison.
    sess->sessSetUint8(sess, SESS_U8_SERVERCODEPAGE, CP_EBCDIC);
    link.inbound = ping(ebcdic("NODE1"));
    link.pos = 0;
    EXPECT_EQ(cuRecvSchedPing(sess), 0);
}

TEST_F(SchedVerbs, InboundSetUpNeedsASessionThatIsNotOpen)
{
    // Signed on: the session layer refuses to set the session up again.
    EXPECT_EQ(cuInboundInit(sess), RC_PROTOCOL);
    // The refused call does not leave the session signed on as it was before.
    EXPECT_FALSE(sess->sessIsSignedOn(sess));
    // Takes the session back to the uninitialised state in two steps, setting it up first and then
    // terminating it. That is the state in which cuInboundInit accepts it.
    sess->sessInit(sess);
    sess->sessTerminate(sess);
    ASSERT_TRUE(sess->sessIsUninit(sess));
    EXPECT_EQ(cuInboundInit(sess), 0);
    // Success leaves the session initialised, the state checked here.
    EXPECT_TRUE(sess->sessIsInit(sess));
}

} // namespace
