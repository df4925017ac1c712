// Tests of the error log and the schedule log: dated lines, the symbolic-link refusal, regular files only,
// the fallback to the current directory, pruning by age with its side files, and the day-of-year number.
#include "nlstest.h"
#include "common/nls/nllog.h"
#include "common/ut/dates.h"
#include <fcntl.h>

using namespace nlstest;

namespace {
// Gives each test an error log name in its own directory. The file itself doesn't exist until a
// test writes it or logs a message.
class NlLog : public MessageTest {
protected:
    std::string log;
    void SetUp() override
    {
        MessageTest::SetUp();
        log = path("vrkerror.log");
        nlResetErrorLogName(log.c_str());
    }

    // "mm/dd/yyyy" of today moved by days.
    static std::string dateText(int days)
    {
        // Negative days go back in time. dateFmt fills both the date and the time text, though
        // just the date is returned.
        nfDate today, d;
        dateLocal(&today);
        dateIncr(&today, days, &d);
        char date[16], time[16];
        dateFmt(&d, date, time);
        return date;
    }
};

// getline drops the newline, and a final newline adds no empty element, so "a\nb\n" gives two
// lines.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}
}

TEST_F(NlLog, LineCarriesDateAndTime)
{
    EXPECT_GT(LogMsg("first message"), 0);
    EXPECT_GT(LogMsg("second message\n"), 0);
    std::vector<std::string> l = lines(readFile(log));
    ASSERT_EQ(l.size(), 2u); // no second newline after a text that has one
    std::string today = dateText(0);
    // The date takes columns 0 to 9 and a blank column 10. The time starts at 11, which puts its
    // first colon at 13, and the message text starts at 20.
    EXPECT_EQ(l[0].substr(0, 11), today + " ");
    EXPECT_EQ(l[0][13], ':');
    EXPECT_EQ(l[0].substr(20), "first message");
    EXPECT_EQ(l[1].substr(20), "second message");
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    // The comparison is exact: a file created under a umask of 022 would show 0644 and fail.
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST_F(NlLog, ResultsWithoutNameOrLogging)
{
    SetMsgLoggingMode(0);
    EXPECT_EQ(LogMsg("x"), 0);
    EXPECT_EQ(LogSchedMsg("x"), 0);
    SetMsgLoggingMode(1);
    // The new global object no longer has the name set by SetUp, so LogMsg has nowhere to write
    // and reports that.
    destroyNlsGlobalObject();
    newNlsGlobalObject(nullptr);
    EXPECT_EQ(LogMsg("x"), NL_RC_LOG_NONAME);
    EXPECT_FALSE(exists(log));
}

TEST_F(NlLog, SymbolicLinkIsReplacedAndTheProcessEnds)
{
    std::string target = path("elsewhere");
    writeFile(target, "precious\n");
    ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
    // The call ends its process, so it runs in a child. What the child did to the files stays on
    // disk, and the parent checks it below.
    EXPECT_EXIT(LogMsg("warning"), ::testing::ExitedWithCode(1), "file is a symbolic link to");
    struct stat st;
    // lstat looks at the name itself. stat would follow a link that was still there and report its
    // regular target.
    ASSERT_EQ(lstat(log.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    std::string text = readFile(log);
    EXPECT_NE(text.find("Error writing to error log '" + log + "' - file is a symbolic link to '" + target + "'"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Recreating symlink " + log + " as regular file"), std::string::npos);
    EXPECT_EQ(text.find("warning"), std::string::npos);
    EXPECT_EQ(readFile(target), "precious\n"); // nothing written through the link
}

TEST_F(NlLog, NonRegularFileIsNotWritten)
{
    // A FIFO exists under the log's name but is no regular file, so the message has to go
    // elsewhere.
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    // The fallback of the same base name in the current directory is a file of this test's directory.
    char cwd[4096];
    // The fallback depends on the current directory, which belongs to the whole process, so it is
    // saved here and restored after the call.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string other = path("cwd");
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(chdir(other.c_str()), 0);
    EXPECT_GT(LogMsg("goes to the fallback"), 0);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NE(readFile(other + "/vrkerror.log").find("goes to the fallback"), std::string::npos);
}

TEST_F(NlLog, UnwritableDirectoryFallsBackToTheBaseName)
{
    // A directory that cannot take the log, whoever runs the test: one of its components is a plain file.
    writeFile(path("plain"), "");
    nlResetErrorLogName(path("plain/logs/vrkerror.log").c_str());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // From here the fallback name vrkerror.log and path("vrkerror.log") are the same file, so the
    // text can be read by its full path after changing back.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_GT(LogMsg("fell back"), 0);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NE(readFile(path("vrkerror.log")).find("fell back"), std::string::npos);
}

TEST_F(NlLog, OpenFailureIsReportedOnce)
{
    nlResetErrorLogName(path("no/such/dir/vrkerror.log").c_str());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(mkfifo(path("vrkerror.log").c_str(), 0600), 0); // the fallback is no regular file either
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Emptied so that the exact comparison below proves a single report for two failed calls. Both
    // calls still return the error, and the report names the fallback, not the configured path.
    shown().clear();
    EXPECT_EQ(LogMsg("lost"), NL_RC_LOG_OPEN);
    EXPECT_EQ(LogMsg("lost again"), NL_RC_LOG_OPEN);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(shown(), "\nKVL0110E LogMsg: Unable to open error log file 'vrkerror.log' for output.\n");
}

TEST_F(NlLog, PruningByAge)
{
    // The fixture has a recent line between two lines five days old. A continuation has no date
    // and shares the fate of the line above it, but the undated "short" is expected to stay even
    // after a removed line.
    std::string old = dateText(-5), recent = dateText(0);
    const std::string fixture = old +
                                " 10:00:00 KVL0001W old warning\n"
                                "  continuation of the old warning\n" +
                                recent +
                                " 11:00:00 KVL0002E today's error\n"
                                "  continuation kept after a kept line\n" +
                                old +
                                " 12:00:00 KVL0003E old again, written later\n"
                                "short\n";
    // kept must be in the log afterwards. saved must be gone from the log and, with disposition
    // 'S', be in vrkerlog.pru. With 1 day the lines five days old go, with 10 they stay, and with
    // 0 even today's line goes.
    struct Case {
        uint16_t days;
        char disposition;
        std::vector<std::string> kept, saved;
    } cases[] = {
        {1, 'D', {"today's error", "continuation kept", "short"}, {}},
        {1,
         'S',
         {"today's error", "continuation kept", "short"},
         {"old warning", "continuation of the old", "old again"}},
        {10, 'S', {"old warning", "today's error", "old again"}, {}},
        {0, 'D', {}, {}},
    };
    for (const Case &c : cases) {
        // A global object prunes once, as PruningRunsOncePerProcess shows, so each case needs a
        // new one, and the new one needs the log name again.
        destroyNlsGlobalObject();
        newNlsGlobalObject(nullptr);
        nlResetErrorLogName(log.c_str());
        // A side file left by an earlier case would break the check that nothing was saved.
        remove(path("vrkerlog.pru").c_str());
        writeFile(log, fixture);
        // The retention must be set before the first LogMsg, because that call does the pruning.
        nlsOptSetErrorLogRetention(c.days, c.disposition);
        EXPECT_GT(LogMsg("new line"), 0);
        std::string text = readFile(log);
        for (const std::string &k : c.kept) EXPECT_NE(text.find(k), std::string::npos) << c.days << k << "\n" << text;
        for (const std::string &s : c.saved) EXPECT_EQ(text.find(s), std::string::npos) << s;
        EXPECT_NE(text.find("new line"), std::string::npos);
        if (c.disposition == 'S' && !c.saved.empty()) {
            std::string pruned = readFile(path("vrkerlog.pru"));
            for (const std::string &s : c.saved) EXPECT_NE(pruned.find(s), std::string::npos) << s;
            EXPECT_EQ(pruned.find("today's error"), std::string::npos);
        } else {
            EXPECT_FALSE(exists(path("vrkerlog.pru"))) << c.days; // nothing saved: no side file
        }
        // The pruner's work file must not be left behind.
        EXPECT_FALSE(exists(path("vrkprune.log")));
        // With retention 0 just the new line remains.
        if (c.days == 0) { EXPECT_EQ(lines(text).size(), 1u); }
    }
}

TEST_F(NlLog, PruningRunsOncePerProcess)
{
    nlsOptSetErrorLogRetention(1, 'D');
    writeFile(log, dateText(-3) + " 10:00:00 old\n");
    // This first message triggers the pruning and removes the line that is three days old.
    LogMsg("first");
    EXPECT_EQ(readFile(log).find("old"), std::string::npos);
    // Lines that become old later in the same process stay.
    std::string text = readFile(log) + dateText(-3) + " 10:00:00 old again\n";
    // The log is written back with another old line. The global object is still the same, so the
    // second message must not prune it.
    writeFile(log, text);
    LogMsg("second");
    EXPECT_NE(readFile(log).find("old again"), std::string::npos);
}

TEST_F(NlLog, NoPruningWithRetention10000)
{
    nlsOptSetErrorLogRetention(10000, 'S');
    writeFile(log, "01/01/1999 10:00:00 ancient\n");
    EXPECT_GT(LogMsg("x"), 0);
    EXPECT_NE(readFile(log).find("ancient"), std::string::npos);
    EXPECT_FALSE(exists(path("vrkerlog.pru")));
}

TEST_F(NlLog, PrunerRefusesALinkedSideFile)
{
    nlsOptSetErrorLogRetention(1, 'D');
    std::string victim = path("victim");
    writeFile(victim, "keep me\n");
    // The link sits where the pruner puts its work file. Writing through it would destroy the
    // victim's content, so pruning has to be given up while the message itself is still logged.
    ASSERT_EQ(symlink(victim.c_str(), path("vrkprune.log").c_str()), 0);
    writeFile(log, dateText(-3) + " 10:00:00 old\n");
    EXPECT_GT(LogMsg("x"), 0);
    EXPECT_EQ(readFile(victim), "keep me\n");
    EXPECT_NE(readFile(log).find("old"), std::string::npos); // not pruned, nothing lost
}

// SetUp has set a name, but no log file exists yet.
TEST_F(NlLog, ErrorLogPruneWithoutLog) { EXPECT_EQ(ErrorLogPrune(), -1); }

TEST_F(NlLog, ScheduleLogLines)
{
    std::string sched = path("vrksched.log");
    nlsOptSetSchedLogName(sched.c_str());
    // The date and time go at the start of a line only. A text without a newline leaves the line
    // open and the next call continues it, so three calls give two lines. Success is 0 here, while
    // LogMsg returns a positive value.
    EXPECT_EQ(LogSchedMsg("part one, "), 0);
    EXPECT_EQ(LogSchedMsg("part two\n"), 0);
    EXPECT_EQ(LogSchedMsg("next line\n"), 0);
    std::vector<std::string> l = lines(readFile(sched));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].substr(0, 10), dateText(0));
    EXPECT_EQ(l[0].substr(20), "part one, part two");
    EXPECT_EQ(l[1].substr(20), "next line");
    struct stat st;
    ASSERT_EQ(stat(sched.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST_F(NlLog, ScheduleLogSkipsTheCountdown)
{
    std::string sched = path("vrksched.log");
    nlsOptSetSchedLogName(sched.c_str());
    // The doubled backslash puts a backslash and an n into the message text, while the plain \n
    // ends the line of the repository source.
    openRepository("11025 I Time remaining: %s\\n\n11026 I other\n");
    char buf[NL_MSG_MAX];
    nlsprintf(buf, 11025, "5 minutes");
    // Skipping returns 0 just as writing does, so the absence of the file is what shows that
    // nothing was written.
    EXPECT_EQ(LogSchedMsg(buf), 0);
    EXPECT_FALSE(exists(sched));
    // buf is not logged this time. The call makes 11026 the latest message formatted in place of
    // 11025.
    nlsprintf(buf, 11026);
    EXPECT_EQ(LogSchedMsg("written"), 0);
    EXPECT_TRUE(exists(sched));
}

TEST_F(NlLog, ScheduleLogCannotBeOpened)
{
    nlsOptSetSchedLogName(path("no/such/dir/vrksched.log").c_str());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A directory can't be opened for writing by any user, so the fallback fails as well.
    ASSERT_EQ(mkdir(path("vrksched.log").c_str(), 0700), 0); // the fallback is a directory
    ASSERT_EQ(chdir(dir.c_str()), 0);
    shown().clear();
    EXPECT_EQ(LogSchedMsg("x\n"), 1);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NE(shown().find("KVL0118E LogSchedMsg: Unable to open schedule log file"), std::string::npos);
}

TEST_F(NlLog, ScheduleLogLinkIsReplaced)
{
    std::string sched = path("vrksched.log");
    nlsOptSetSchedLogName(sched.c_str());
    // The target doesn't exist. Opening the log through the link would create it, which the last
    // check rules out.
    ASSERT_EQ(symlink(path("target").c_str(), sched.c_str()), 0);
    EXPECT_EXIT(LogSchedMsg("x\n"), ::testing::ExitedWithCode(1), "");
    struct stat st;
    ASSERT_EQ(lstat(sched.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The two logs share the report: the replaced schedule log says why the write was refused, and
    // the error log records that the link was recreated.
    EXPECT_NE(readFile(sched).find("Error writing to schedule log"), std::string::npos);
    EXPECT_NE(readFile(log).find("Recreating symlink " + sched), std::string::npos);
    EXPECT_FALSE(exists(path("target")));
}

TEST(NumberOfDays, DayOfTheYear)
{
    // The expected value has the year in the upper 16 bits and the day of the year in the lower
    // 16. February 29, 2000 is day 31 + 29 = 60. As 1900 is no leap year, its March 1 is day 31 +
    // 28 + 1 = 60. A month outside 1 to 12 gives 0.
    struct Case {
        unsigned year, month, day;
        uint32_t expected;
    } cases[] = {
        {2000, 2, 29, 2000u * 65536 + 60},
        {2000, 3, 1, 2000u * 65536 + 61},
        {1999, 3, 1, 1999u * 65536 + 60},
        {1900, 3, 1, 1900u * 65536 + 60},
        {2024, 12, 31, 2024u * 65536 + 366},
        {2023, 1, 1, 2023u * 65536 + 1},
        {2000, 13, 1, 0},
        {2000, 0, 1, 0},
    };
    for (const Case &c : cases) {
        nfDate d = {};
        // The year is stored in two bytes, high byte first: 2000 is 0x07D0, stored as 0x07 and
        // 0xD0.
        d.year[0] = static_cast<unsigned char>(c.year >> 8);
        d.year[1] = static_cast<unsigned char>(c.year & 0xFF);
        d.mon = static_cast<unsigned char>(c.month);
        d.day = static_cast<unsigned char>(c.day);
        EXPECT_EQ(NumberOfDays(&d), c.expected) << c.year << "-" << c.month << "-" << c.day;
    }
}
