// The QUERY SCHEDULE listing: the interval, day-of-week and date texts, the block printed for one schedule with
// its time to the next execution, and the listing against the loopback test server (two schedules, none, one
// the client cannot show, and a server that cannot be reached).
#include "common/sch/schqry.h"
#include "common/sch/schverb.h"
#include "tests/common/sch/schtest.h"
#include "tests/support/testserver.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// Captures what the listing prints. Tests that print several times must clear output between the
// prints, because the text accumulates.
class SchedQuery : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    schtest::Shown output;
    const std::string &shown() { return output.get(); }
    void SetUp() override
    {
        // The messages are opened first because that resets the output functions which begin()
        // then replaces.
        ASSERT_TRUE(messages.openMessages());
        output.begin();
    }
};

TEST_F(SchedQuery, IntervalTexts)
{
    // With SCHED_UNIT_BY_COUNT the singular is used for a count of 1 alone, so -2 gives "-2 Days";
    // the singular gets one more blank, which keeps "1 Week  " and "2 Weeks " equally long. With
    // SCHED_UNIT_ANY_COUNT the unit ends in "(s)" whatever the count. Units 7 and 8 ignore the
    // count, and an unknown unit is shown by its number.
    const struct {
        int32_t count, unit;
        int form;
        const char *text;
    } cases[] = {
        {1, 4, SCHED_UNIT_BY_COUNT, "1 Week  "},           {2, 4, SCHED_UNIT_BY_COUNT, "2 Weeks "},
        {3, 4, SCHED_UNIT_ANY_COUNT, "3 Week(s) "},        {1, 1, SCHED_UNIT_BY_COUNT, "1 Minute "},
        {90, 1, SCHED_UNIT_BY_COUNT, "90 Minutes "},       {1, 6, SCHED_UNIT_BY_COUNT, "1 Year  "},
        {-2, 3, SCHED_UNIT_BY_COUNT, "-2 Days "},          {5, 7, SCHED_UNIT_BY_COUNT, "Indefinite"},
        {1, 7, SCHED_UNIT_ANY_COUNT, "indefinite"},        {1, 8, SCHED_UNIT_BY_COUNT, "One Time"},
        {1, 12, SCHED_UNIT_BY_COUNT, "(Unknown unit 12)"}, {1, -1, SCHED_UNIT_ANY_COUNT, "(Unknown unit -1)"},
    };
    for (const auto &c : cases) {
        char text[64];
        EXPECT_STREQ(showInterval(c.count, c.unit, c.form, text), c.text) << c.count << " " << c.unit;
    }
    char small[5];
    // No size is passed, yet the text is cut to four characters and a terminator, so the limit
    // comes from the array's type. Callers must hand over a real array, not a pointer.
    EXPECT_STREQ(showInterval(1, 4, SCHED_UNIT_BY_COUNT, small), "1 We");
}

TEST_F(SchedQuery, DayAndDateTexts)
{
    // Codes 0 to 6 are the days from Sunday, and 99 to 101 are groups of days. The values 7 and -1
    // lie just outside the days on either side.
    const struct {
        int32_t code;
        const char *text;
    } days[] = {{0, "Sunday"},    {1, "Monday"},    {6, "Saturday"},  {99, "Any"},
                {100, "Weekday"}, {101, "Weekend"}, {7, "(Unknown)"}, {-1, "(Unknown)"}};
    for (const auto &d : days) {
        char text[32];
        EXPECT_STREQ(showDayOfWeek(d.code, text), d.text) << d.code;
    }
    // The year is two bytes with the high one first: 0x07 and 0xCF are 7 * 256 + 207 = 1999. A
    // year of all ones or of zero means no date. Seconds are dropped without rounding, so 03:04:59
    // is shown as 03:04.
    const struct {
        nfDate date;
        const char *text;
    } dates[] = {
        {{{0xFF, 0xFF}, 0, 0, 0, 0, 0}, "Never"},
        {{{0, 0}, 0, 0, 0, 0, 0}, "Never"},
        {{{0x07, 0xCF}, 12, 15, 23, 5, 0}, "12/15/1999 23:05"},
        {{{0x07, 0xEA}, 1, 2, 3, 4, 59}, "01/02/2026 03:04"},
    };
    for (const auto &d : dates) {
        char text[32];
        EXPECT_STREQ(CsShowDate(&d.date, text), d.text);
    }
}

TEST_F(SchedQuery, OneScheduleBlock)
{
    // Zeroed first, so the fields not set here have a known value and the strings are terminated.
    scheduleInfo_t info{};
    strcpy(info.name, "NIGHTLY");
    strcpy(info.description, "Every night");
    strcpy(info.action, "Incremental");
    strcpy(info.options, "-subdir=yes");
    strcpy(info.objects, "/home");
    info.priority = 5;
    // 61 minutes split into 61 / 60 = 1 hour and a remainder of 1, both shown in the singular.
    info.minutes = 61;
    // The first count and unit are printed as the duration, the second pair as the period. Unit 7
    // makes the period "Indefinite", so its count of 2 does not appear.
    info.firstCount = 1;
    info.firstUnit = 4;
    info.secondCount = 2;
    info.secondUnit = 7;
    info.dayOfWeek = 100;
    info.date = {{0x07, 0xCF}, 12, 15, 23, 5, 0};
    DisplaySched(&info);
    // The whole block is compared, so the labels' alignment on the colon and the trailing blanks
    // of the interval texts are part of the expected output.
    EXPECT_EQ(shown(), "\n"
                       "    Schedule Name: NIGHTLY\n"
                       "      Description: Every night\n"
                       "           Action: Incremental\n"
                       "          Options: -subdir=yes\n"
                       "          Objects: /home\n"
                       "         Priority: 5\n"
                       "   Next Execution: 1 Hour and 1 Minute\n"
                       "         Duration: 1 Week  \n"
                       "           Period: Indefinite\n"
                       "      Day of Week: Weekday\n"
                       "           Expire: 12/15/1999 23:05\n");

    // A part that is zero is left out, so 120 gives "2 Hours" alone; only 0 itself prints "0
    // Minutes". The newline in each text makes sure that nothing follows it on the line.
    const struct {
        uint32_t minutes;
        const char *text;
    } times[] = {
        {0, "Next Execution: 0 Minutes\n"},
        {1, "Next Execution: 1 Minute\n"},
        {59, "Next Execution: 59 Minutes\n"},
        {60, "Next Execution: 1 Hour\n"},
        {120, "Next Execution: 2 Hours\n"},
        {121, "Next Execution: 2 Hours and 1 Minute\n"},
        {125, "Next Execution: 2 Hours and 5 Minutes\n"},
    };
    for (const auto &t : times) {
        // Without this the search below could find a text printed for an earlier row.
        output.clear();
        info.minutes = t.minutes;
        DisplaySched(&info);
        EXPECT_NE(shown().find(std::string("   ") + t.text), std::string::npos) << t.minutes << "\n" << shown();
    }
}

class ServerSchedQuery : public SchedQuery {
protected:
    testserver::TestServer server;
    schtest::NodeSession node;
    Sess_o *sess = nullptr;

    // The session for the server started with init, or for a port where no server listens.
    void start(const std::string &init, bool serverUp = true)
    {
        // The name and password registered here must match those that NodeSession puts in the
        // options, or the sign-on would fail.
        if (serverUp) { ASSERT_TRUE(server.start("REGISTER NODE NODE1 secret1\n" + init)); }
        // The session is created but not signed on, so connecting is left to QuerySchedules.
        ASSERT_TRUE(node.make(serverUp ? server.port() : 1));
        sess = node.sess;
    }
    // Runs before the members are destroyed, so the session ends while the server object still
    // exists.
    void TearDown() override { node.end(); }
};

TEST_F(ServerSchedQuery, ListsTheNodesSchedules)
{
    // B_WEEKLY is defined and associated before A_DAILY, so the order checked below comes from the
    // names and not from the definitions.
    start("DEFINE SCHEDULE STANDARD B_WEEKLY ACTION ARCHIVE OBJECTS /data DURATION 4 HOURS PERIOD 1 WEEKS "
          "DAYOFWEEK SUNDAY EXPIRATION 2030-01-31T06:30 STARTIN 120\n"
          "DEFINE SCHEDULE STANDARD A_DAILY ACTION INCREMENTAL OPTIONS -subdir=yes PERIOD 1 DAYS\n"
          "DEFINE ASSOCIATION STANDARD B_WEEKLY NODE1\nDEFINE ASSOCIATION STANDARD A_DAILY NODE1\n");
    EXPECT_EQ(QuerySchedules(sess), 0) << messages.errorLog();
    const std::string &out = shown();
    size_t a = out.find("Schedule Name: A_DAILY"), b = out.find("Schedule Name: B_WEEKLY");
    ASSERT_NE(a, std::string::npos) << out;
    ASSERT_NE(b, std::string::npos) << out;
    EXPECT_LT(a, b);
    // Each search starts at a block's name but does not stop at the end of that block. The checks
    // for A_DAILY hold because B_WEEKLY, which follows it, has a different action and period.
    EXPECT_NE(out.find("Action: Incremental\n", a), std::string::npos);
    EXPECT_NE(out.find("Period: 1 Day  \n", a), std::string::npos) << out;
    EXPECT_NE(out.find("Action: Archive\n", b), std::string::npos);
    EXPECT_NE(out.find("Duration: 4 Hours \n", b), std::string::npos) << out;
    EXPECT_NE(out.find("Day of Week: Sunday\n", b), std::string::npos);
    EXPECT_NE(out.find("Expire: 01/31/2030 06:30\n", b), std::string::npos);
    EXPECT_EQ(out.find("No schedules"), std::string::npos);
}

TEST_F(ServerSchedQuery, NoSchedules)
{
    start("");
    // An empty list is a success with a message, not an error.
    EXPECT_EQ(QuerySchedules(sess), 0);
    EXPECT_NE(shown().find("No schedules were found for this node."), std::string::npos) << shown();
    EXPECT_EQ(shown().find("Schedule Name"), std::string::npos);
}

TEST_F(ServerSchedQuery, AScheduleThatCannotBeShownEndsTheListing)
{
    // Action 9 has no name on the client, so B_ODD fails the listing. A_GOOD has been printed by
    // then, and C_LAST is not shown although it is valid.
    start("DEFINE SCHEDULE STANDARD A_GOOD ACTION SELECTIVE\nDEFINE SCHEDULE STANDARD B_ODD ACTION 9\n"
          "DEFINE SCHEDULE STANDARD C_LAST ACTION MACRO\n"
          "DEFINE ASSOCIATION STANDARD A_GOOD NODE1\nDEFINE ASSOCIATION STANDARD B_ODD NODE1\n"
          "DEFINE ASSOCIATION STANDARD C_LAST NODE1\n");
    EXPECT_EQ(QuerySchedules(sess), -1);
    EXPECT_NE(shown().find("Schedule Name: A_GOOD"), std::string::npos);
    EXPECT_EQ(shown().find("C_LAST"), std::string::npos);
    // The rest of the answer was read off: the session goes on.
    pendingSchedule_t e;
    // Had the entry for C_LAST been left unread, it would be taken as the answer to this query and
    // refused as the wrong verb.
    EXPECT_EQ(cuGetSchedCmd(sess, &e, SCHED_MODE_POLLING, nullptr, nullptr), 0) << messages.errorLog();
    EXPECT_STREQ(e.schedName, "A_GOOD");
}

TEST_F(ServerSchedQuery, NoServer)
{
    start("", false);
    EXPECT_EQ(QuerySchedules(sess), -1);
    EXPECT_EQ(shown().find("Schedule Name"), std::string::npos);
}

} // namespace
