// Schedule-log pruning by retention: old lines and the undated lines among them leave the log, the first line
// dated within the retention and every line after it stay, removed lines are appended to the save file when
// asked, a symbolic link at the log's name is left alone, the pruned log replaces the old one whole, nothing is
// lost when a write fails, and the text-file copy routine.
#include "common/nls/nlmsg.h"
#include "common/nls/nlsopt.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/sch/schprune.h"
#include "common/ut/dates.h"
#include "tests/common/sch/schtest.h"
#include "tests/support/extcmd.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened also reads as an empty string, so a comparison with "" does not
// tell a missing file from an empty one; exists() does.
std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Truncates whatever the path leads to, following links. The temporary stream closes at the end of
// the statement, so the text is in the file before the next call looks at it.
void writeAll(const std::string &path, const std::string &text) { std::ofstream(path) << text; }
// Uses lstat, so a symbolic link counts as existing by itself, even when its target does not.
bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A line as the schedule log holds it, dated days ago.
std::string dated(int daysAgo, const std::string &text)
{
    // The stamp is built in the date format in force at the call, so a test that switches formats
    // must build its lines before the switch to get lines the pruner cannot read.
    nfDate today, d;
    dateLocal(&today);
    dateIncr(&today, -daysAgo, &d);
    char date[16], time[16];
    dateFmt(&d, date, time);
    return std::string(date) + " " + time + " " + text + "\n";
}

class SchedPrune : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    schtest::Shown output;
    vrktest::TempDir dir;
    optionObject *options = nullptr;
    std::string log;

    void SetUp() override
    {
        // The order matters: opening the messages resets the output functions, so the capture in
        // output has to begin afterwards or nothing would be collected.
        ASSERT_TRUE(messages.openMessages());
        output.begin();
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
        log = dir.file("vrksched.log");
        // Every test starts with seven days and disposition 'D', under which removed lines are
        // dropped without a save file; tests that need other settings call retention() again.
        retention(7, 'D', log);
    }
    void TearDown() override
    {
        // The date format is process-wide and one test changes it. Both calls are needed to put it
        // back, otherwise dated() in later tests would write in the other format.
        nlsOptSetDateFormat(0);
        setDateFmt(NlsGlobalObject.nlsInfo);
        delete_optionObject(options);
        optionObjectP = nullptr;
    }
    // Changes the options in place, so it takes effect at the next PruneScheduleLog call. A name
    // longer than the option's buffer would be cut by snprintf.
    void retention(uint16_t days, char disposition, const std::string &name)
    {
        options->optP->schedLogRetDays = days;
        options->optP->schedLogDisposition = static_cast<uint32_t>(disposition);
        snprintf(options->optP->schedLogName, sizeof options->optP->schedLogName, "%s", name.c_str());
    }
};

// The log of the retention example: old lines with undated lines among them, then recent ones.
struct Sample {
    // With a retention of 7 days, the line dated 8 days ago is just outside and the one dated 3
    // days ago is the first to stay. Undated lines share the fate of their place: those before
    // that first recent line go, the one after it stays.
    std::string old, kept;
    Sample()
    {
        old = "undated line before any date\n" + dated(30, "old query") + "   an undated continuation\n" +
              dated(8, "old event") + "   another continuation\n";
        kept = dated(3, "recent query") + "   undated after a recent line stays\n" + dated(0, "today") +
               dated(0, std::string(600, 'L')); // one line of two pieces, the second undated
    }
};

TEST_F(SchedPrune, OldLinesLeaveAndRecentOnesStay)
{
    Sample s;
    writeAll(log, s.old + s.kept);
    EXPECT_EQ(PruneScheduleLog(nullptr), 0) << output.get();
    EXPECT_EQ(readAll(log), s.kept);
    EXPECT_FALSE(exists(dir.file("vrkprune.log")));
    EXPECT_FALSE(exists(dir.file("vrksched.pru")));
    EXPECT_NE(output.get().find("KVL1483I"), std::string::npos);
    // The counts are of pieces read, not of newlines. The text has nine lines, five old and four
    // kept, but the line with 600 letters is read in two pieces, which makes ten. The second piece
    // carries no date and must still stay, as it follows a recent line.
    EXPECT_NE(output.get().find("I Schedule log pruning: 10 lines read, 5 lines pruned."), std::string::npos)
        << output.get();
    EXPECT_NE(output.get().find("KVL1484I"), std::string::npos);
    EXPECT_EQ(output.get().find("KVL1488I"), std::string::npos);
}

TEST_F(SchedPrune, RemovedLinesAreSavedWhenAsked)
{
    Sample s;
    writeAll(log, s.old + s.kept);
    // The save file has content beforehand, so the comparison below fails if pruning truncates it
    // instead of appending.
    writeAll(dir.file("vrksched.pru"), "earlier pruned entries\n");
    retention(7, 'S', log);
    EXPECT_EQ(PruneScheduleLog(nullptr), 0);
    EXPECT_EQ(readAll(log), s.kept);
    EXPECT_EQ(readAll(dir.file("vrksched.pru")), "earlier pruned entries\n" + s.old);
    EXPECT_NE(output.get().find("KVL1488I The pruned schedule log entries were saved in '" + dir.file("vrksched.pru")),
              std::string::npos)
        << output.get();

    // Nothing to remove: the save file stays below 8 bytes and is deleted.
    remove(dir.file("vrksched.pru").c_str());
    // The log now holds only recent lines, so this second run removes none. The save file of the
    // first run had to go first, since its old content would put it over the 8 bytes.
    EXPECT_EQ(PruneScheduleLog(nullptr), 0);
    EXPECT_EQ(readAll(log), s.kept);
    EXPECT_FALSE(exists(dir.file("vrksched.pru")));
}

TEST_F(SchedPrune, NothingIsTouchedWithoutPruning)
{
    Sample s;
    const struct {
        const char *what;
        uint16_t days;
        bool directory;
    } cases[] = {
        {"retention N", 10000, false},
        {"the log is a directory", 7, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        output.clear();
        std::string name = c.directory ? dir.file("logdir") : log;
        if (c.directory) mkdir(name.c_str(), 0700);
        // Rewritten for each case. In the directory case this file is only a neighbour of the
        // configured name, and must stay as it is too.
        writeAll(log, s.old + s.kept);
        // Disposition 'S' makes a pruning that should not have started visible, as it could leave
        // a save file behind.
        retention(c.days, 'S', name);
        EXPECT_EQ(PruneScheduleLog(nullptr), 0);
        EXPECT_EQ(readAll(log), s.old + s.kept);
        EXPECT_EQ(output.get(), "");
        EXPECT_FALSE(exists(dir.file("vrkprune.log")));
        EXPECT_FALSE(exists(dir.file("vrksched.pru")));
    }
}

TEST_F(SchedPrune, LinesOfAnotherDateFormatAreUndated)
{
    writeAll(log, dated(0, "written under the first format") + "   continued\n");
    nlsOptSetDateFormat(3);
    setDateFmt(NlsGlobalObject.nlsInfo);
    // Even a line dated today counts as undated once format 3 is in force. No line is then dated
    // within the retention, so the whole log is removed, the continuation included.
    EXPECT_EQ(PruneScheduleLog(nullptr), 0);
    EXPECT_EQ(readAll(log), "");
}

TEST_F(SchedPrune, ASymbolicLinkAtTheLogsNameIsNotFollowed)
{
    Sample s;
    mkdir(dir.file("real").c_str(), 0700);
    std::string target = dir.file("real/sched.log");
    writeAll(target, s.old + s.kept);
    // The link's target is relative and resolves from the directory that holds the link, so it
    // leads to the file written above.
    ASSERT_EQ(symlink("real/sched.log", log.c_str()), 0);
    EXPECT_EQ(PruneScheduleLog(nullptr), 0) << output.get();
    struct stat st;
    ASSERT_EQ(lstat(log.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readAll(target), s.old + s.kept);
    EXPECT_EQ(output.get(), "");
}

TEST_F(SchedPrune, ThePrunedLogTakesTheOldOnesPlaceWhole)
{
    Sample s;
    writeAll(log, s.old + s.kept);
    ASSERT_EQ(chmod(log.c_str(), 0640), 0);
    // What an earlier run or another user left at the work file's name is neither truncated nor written
    // through.
    writeAll(dir.file("precious"), "keep me\n");
    // Writing through this link would destroy the text in precious. The link itself has to be gone
    // after the run, which exists() can tell because it does not follow links.
    ASSERT_EQ(symlink(dir.file("precious").c_str(), dir.file("vrkprune.log").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    EXPECT_EQ(PruneScheduleLog(nullptr), 0) << output.get();
    EXPECT_EQ(readAll(log), s.kept);
    EXPECT_EQ(readAll(dir.file("precious")), "keep me\n");
    EXPECT_FALSE(exists(dir.file("vrkprune.log")));
    struct stat after;
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    // The replacement is a new file, so the old log's permissions have to be carried over to it;
    // the mask leaves out the file type bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // A new file in the log's place: a reader that has the old one open keeps reading it whole.
    EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(SchedPrune, NoLineIsLostWhenAWriteFails)
{
    Sample s;
    // The undated lines alone take 80 bytes in each copy of the old text, so four copies pass the
    // 200-byte limit set below whatever the length of the dates, while the single short kept line
    // stays under it. That way the save file fails and not the work file.
    const std::string many = s.old + s.old + s.old + s.old;
    const struct {
        const char *what;
        std::string text;
        char disposition;
        bool saveIsLink;
    } cases[] = {
        {"the work file cannot take the kept lines", s.old + s.kept, 'D', false},
        {"the save file cannot take the removed lines", many + dated(0, "kept"), 'S', false},
        {"the save file cannot be opened", s.old + s.kept, 'S', true},
    };
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. When it
    // is ignored, the write fails with EFBIG and the code under test can handle it.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        output.clear();
        writeAll(log, c.text);
        remove(dir.file("vrksched.pru").c_str());
        if (c.saveIsLink) { ASSERT_EQ(symlink("/dev/null", dir.file("vrksched.pru").c_str()), 0); }
        retention(7, c.disposition, log);
        struct rlimit small = before;
        // Only the soft limit is lowered, so it can be raised again without privileges. The log is
        // written before this, as its text is longer than 200 bytes. The link case keeps the
        // normal limit, leaving the save file's name as its only obstacle.
        small.rlim_cur = c.saveIsLink ? before.rlim_cur : 200;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        int rc = PruneScheduleLog(nullptr);
        // Restored before any check, so that the limit cannot cut the test's own output.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(readAll(log), c.text);
        EXPECT_FALSE(exists(dir.file("vrkprune.log")));
        EXPECT_NE(output.get().find("KVL1485E"), std::string::npos) << output.get();
        remove(dir.file("vrksched.pru").c_str());
    }
    signal(SIGXFSZ, oldHandler);
}

TEST_F(SchedPrune, CopyFile)
{
    // The 1500-letter line must come through unbroken, and the missing newline at the end must not
    // be added.
    const std::string text = "first\n" + std::string(1500, 'x') + "\nlast without newline";
    std::string source = dir.file("source");
    writeAll(source, text);
    writeAll(dir.file("precious"), "keep me\n");
    ASSERT_EQ(symlink(dir.file("precious").c_str(), dir.file("link").c_str()), 0);
    // The result is 1 for a copy and 0 for a failure. The rows depend on their order: the second
    // finds the file made by the first. /dev/full can be opened but fails writes with ENOSPC, so
    // that row is about the writes and not the open.
    const struct {
        const char *what;
        std::string from, to;
        int rc;
    } cases[] = {
        {"a copy", source, dir.file("copy"), 1},
        {"over an existing file", source, dir.file("copy"), 1},
        {"no source", dir.file("missing"), dir.file("copy2"), 0},
        {"no target directory", source, dir.file("nodir/copy"), 0},
        {"a target whose writes fail", source, "/dev/full", 0},
        {"a target that is a symbolic link", source, dir.file("link"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pkCopyFile(c.from.c_str(), c.to.c_str()), c.rc);
    }
    EXPECT_EQ(readAll(dir.file("copy")), text);
    EXPECT_EQ(readAll(dir.file("precious")), "keep me\n");
    EXPECT_EQ(pkLocateFile(nullptr, nullptr, nullptr), 0);
}

} // namespace
