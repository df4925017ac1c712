// The schedule verbs end to end against the loopback test server, whose verb layouts are written apart from the
// client's: the pending event with the server's values, its start and result confirmed, an event no longer
// pending once reported, refusals for schedules the node does not have, the schedule list, and spoilt answers.
#include "common/cu/cutxn.h"
#include "common/sch/schverb.h"
#include "common/ut/byteorder.h"
#include "common/ut/dates.h"
#include "tests/support/srvsession.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test hands its own server commands to start(), which starts the server and signs on as
// NODE1. OTHER, registered through fixtureInit, is the second node that owns the schedules NODE1
// must not get.
class ServerSchedVerbs : public srvsession::ServerSession {
protected:
    ServerSchedVerbs() { fixtureInit = "REGISTER NODE OTHER secret2\n"; }
    std::string node() const override { return "NODE1"; }
    Start atStart() const override { return Start::Nothing; }
    // The server with the schedules of the test, and the node signed on.
    void start(const std::string &init)
    {
        // ASSERT_ macros return from the enclosing function, so a failure here ends start() and
        // not the test that called it.
        ASSERT_TRUE(startServer(init));
        ASSERT_NE(signOn(), nullptr) << messages.errorLog();
    }
    // Gathers entries until a call returns a nonzero code, which goes to endRc. A complete list
    // therefore ends with RC_MORE_DATA_END, not 0. If the begin or the request fails, the vector
    // is empty and endRc holds that failure.
    std::vector<scheduleInfo_t> list(int *endRc)
    {
        std::vector<scheduleInfo_t> out;
        *endRc = cuBeginTxn(sess);
        if (*endRc == 0) *endRc = cuRequestScheds(sess);
        while (*endRc == 0) {
            scheduleInfo_t info;
            *endRc = cuReceiveScheds(sess, &info);
            if (*endRc == 0) out.push_back(info);
        }
        return out;
    }
};

// NODE1 is associated with NIGHTLY and WEEKLY, OTHER with FOREIGN. STARTIN 90 against 5000 puts
// NIGHTLY's window first, so the tests can rely on the order.
constexpr const char *kSchedules =
    "DEFINE SCHEDULE STANDARD NIGHTLY ACTION INCREMENTAL OPTIONS -subdir=yes OBJECTS /home STARTIN 90\n"
    "DEFINE SCHEDULE STANDARD WEEKLY ACTION COMMAND OBJECTS \"echo done\" DESCRIPTION \"once a week\" "
    "PRIORITY 3 DURATION 1 HOURS PERIOD 1 WEEKS DAYOFWEEK WEEKEND EXPIRATION 2031-06-30T12:00 STARTIN 5000\n"
    "DEFINE SCHEDULE STANDARD FOREIGN ACTION ARCHIVE\n"
    "DEFINE ASSOCIATION STANDARD NIGHTLY NODE1\n"
    "DEFINE ASSOCIATION STANDARD WEEKLY NODE1\n"
    "DEFINE ASSOCIATION STANDARD FOREIGN OTHER\n";

TEST_F(ServerSchedVerbs, PendingEventStartAndResult)
{
    start(std::string(kSchedules) + "SET MAXCMDRETRIES 4\nSET RETRYPERIOD 10\nSET SCHEDMODES POLLING\n");
    pendingSchedule_t e;
    ASSERT_EQ(cuGetSchedCmd(sess, &e, SCHED_MODE_POLLING, nullptr, nullptr), 0) << messages.errorLog();
    EXPECT_STREQ(e.schedName, "NIGHTLY");
    EXPECT_STREQ(e.action, "Incremental");
    EXPECT_STREQ(e.options, "-subdir=yes");
    EXPECT_STREQ(e.objects, "/home");
    // The window was set 90 minutes ahead when the server started; the lower bound allows for time
    // passing before the query.
    EXPECT_GE(e.minutesToWindow, 88u);
    EXPECT_LE(e.minutesToWindow, 90u);
    EXPECT_EQ(e.retryCount, 4);
    EXPECT_EQ(e.retryPeriod, 10);
    // No SET QUERYSCHEDPERIOD was given, and -1 reports that; the next test sets 2 and reads 2
    // back.
    EXPECT_EQ(e.queryPeriod, -1);
    EXPECT_EQ(e.schedMode, 1);

    EXPECT_EQ(cuSendStartOp(sess, &e), 0);
    EXPECT_EQ(cuSendSchedResult(sess, &e, 4), 0);
    std::vector<std::string> log = server.sessionLog(1, "in 35");
    std::string all;
    // Joined into one string, the log can be searched whole and printed on failure; the order of
    // the verbs is not checked.
    for (const std::string &l : log) all += l + "\n";
    EXPECT_NE(all.find("in 32 CSQryPending 25 node=NODE1 mode=0"), std::string::npos) << all;
    EXPECT_NE(all.find("in 34 CSStartOp 31 sched=NIGHTLY node=NODE1"), std::string::npos) << all;
    EXPECT_NE(all.find("in 35 CSResults 37 sched=NIGHTLY node=NODE1"), std::string::npos) << all;
    EXPECT_NE(all.find("ok=0 result=4"), std::string::npos) << all;

    // Reported, the event is no longer pending: the next one is.
    ASSERT_EQ(cuGetSchedCmd(sess, &e, SCHED_MODE_POLLING, nullptr, nullptr), 0);
    EXPECT_STREQ(e.schedName, "WEEKLY");
    EXPECT_STREQ(e.action, "Command");
    EXPECT_STREQ(e.objects, "echo done");
}

TEST_F(ServerSchedVerbs, NothingPendingAndRefusedAnnouncements)
{
    start("DEFINE SCHEDULE STANDARD FOREIGN ACTION ARCHIVE\nDEFINE ASSOCIATION STANDARD FOREIGN OTHER\n"
          "SET QUERYSCHEDPERIOD 2\n");
    pendingSchedule_t e;
    ASSERT_EQ(cuGetSchedCmd(sess, &e, SCHED_MODE_POLLING, nullptr, nullptr), 0);
    // Nothing pending is still a successful call, so a caller has to look at the name length and
    // not only at the return code.
    EXPECT_EQ(e.schedNameLen, 0);
    EXPECT_EQ(e.queryPeriod, 2);
    EXPECT_EQ(e.schedMode, 0);
    // Another node's schedule: the server says no.
    pendingSchedule_t foreign{};
    // No query gives NODE1 this schedule, so the event is built by hand: zeroed, then given a name
    // and the current time as its window start.
    strcpy(foreign.schedName, "FOREIGN");
    dateLocal(&foreign.windowStart);
    EXPECT_EQ(cuSendStartOp(sess, &foreign), RC_SCHED_REFUSED);
    EXPECT_EQ(cuSendSchedResult(sess, &foreign, 0), RC_SCHED_REFUSED);
}

TEST_F(ServerSchedVerbs, ScheduleList)
{
    start(kSchedules);
    int rc;
    std::vector<scheduleInfo_t> got = list(&rc);
    EXPECT_EQ(rc, RC_MORE_DATA_END) << messages.errorLog();
    // Fatal on a wrong size, because got[0] and got[1] are read below.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[0].name, "NIGHTLY");
    EXPECT_STREQ(got[0].action, "Incremental");
    // NIGHTLY has no EXPIRATION; the two-byte year then holds its largest value, 65535.
    EXPECT_EQ(GetTwo(got[0].date.year), 65535u) << "never expires";
    const scheduleInfo_t &w = got[1];
    EXPECT_STREQ(w.name, "WEEKLY");
    EXPECT_STREQ(w.description, "once a week");
    EXPECT_STREQ(w.action, "Command");
    EXPECT_STREQ(w.objects, "echo done");
    EXPECT_EQ(w.priority, 3u);
    // DURATION 1 HOURS arrives as count 1, unit 2, and PERIOD 1 WEEKS as count 1, unit 4;
    // DAYOFWEEK WEEKEND becomes 101.
    EXPECT_EQ(w.firstCount, 1u);
    EXPECT_EQ(w.firstUnit, 2u);
    EXPECT_EQ(w.secondCount, 1u);
    EXPECT_EQ(w.secondUnit, 4u);
    EXPECT_EQ(w.dayOfWeek, 101u);
    EXPECT_EQ(GetTwo(w.date.year), 2031u);
    EXPECT_EQ(w.date.mon, 6);
    EXPECT_EQ(w.date.hour, 12);
    EXPECT_GE(w.minutes, 4998u);
    // The session goes on after the list.
    pendingSchedule_t e;
    EXPECT_EQ(cuGetSchedCmd(sess, &e, SCHED_MODE_POLLING, nullptr, nullptr), 0);
}

TEST_F(ServerSchedVerbs, EmptyListAndOutOfRangeAction)
{
    start("DEFINE SCHEDULE STANDARD ODD ACTION 9\nDEFINE ASSOCIATION STANDARD ODD OTHER\n");
    int rc;
    EXPECT_TRUE(list(&rc).empty());
    // An empty list ends with the same code as a full one.
    EXPECT_EQ(rc, RC_MORE_DATA_END);
    // The other node's view: its only schedule carries an action the client cannot run.
    strcpy(options->optP->machineName, "OTHER");
    strcpy(options->optP->curVerifier, "secret2");
    // The options now name OTHER with its registered password; the old session is ended first so
    // that Logon on the same object signs on afresh.
    Logoff(sess);
    sess->sessTerminate(sess);
    ASSERT_EQ(Logon(sess), 0);
    pendingSchedule_t e;
    EXPECT_EQ(cuGetSchedCmd(sess, &e, SCHED_MODE_POLLING, nullptr, nullptr), RC_SCHED_BAD_ACTION);
    EXPECT_TRUE(list(&rc).empty());
    // The same bad action gives a different code here than from the pending query, and the entry
    // is not added to the list.
    EXPECT_EQ(rc, RC_SCHED_LIST_BAD_ACTION);
}

TEST_F(ServerSchedVerbs, SpoiltAnswersAreProtocolErrors)
{
    const char *kinds[] = {"FIELDPAST", "TRUNCATED"};
    for (const char *kind : kinds) {
        SCOPED_TRACE(kind);
        // The fault is part of the server's start commands, so each kind needs its own start and
        // sign-on, and end() closes the session before the next round.
        start(std::string(kSchedules) + "FAULT MALFORM " + kind + " VERB CSQryPendResp\n");
        pendingSchedule_t e;
        EXPECT_EQ(cuGetSchedCmd(sess, &e, SCHED_MODE_POLLING, nullptr, nullptr), RC_PROTOCOL);
        end(sess);
    }
}

} // namespace
