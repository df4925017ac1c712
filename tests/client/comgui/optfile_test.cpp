// The option-file classes: a table of edit cases, each an option file under golden/optfile (NAME.in), the
// option lines set into it in order with their results, and the file written back (NAME.out); the cursor and
// the lookups; and the replacement of the file on disk: mode and owner kept, a symbolic link followed, and
// every failure (read-only file or directory, full disk) leaving the old file byte for byte.
#include <gtest/gtest.h>
#include "client/comgui/optfile.h"
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "tests/support/optfiledir.h"

namespace fs = std::filesystem;
using vrktest::readText;
using vrktest::writeText;

namespace {

std::vector<std::string> entries(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OptionFiles : public ::testing::Test {
protected:
    vrktest::OptionFileDir files;
    optionObject *options = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(files.ok());
        SetMsgLoggingMode(0);
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optSetClientTypeAny(options);
        ASSERT_EQ(optEnvVarInit(options), 0);
    }
    void TearDown() override
    {
        files.superUserAgain();
        delete_optionObject(options);
    }
    static fs::path golden(const std::string &name)
    {
        return fs::path(VRK_SOURCE_DIR) / "tests/client/comgui/golden/optfile" / name;
    }
};

struct Step {
    const char *server; // null: the user option file
    const char *line;
    int result;
};

struct EditCase {
    const char *name;
    bool system;
    std::vector<Step> steps;
};

TEST_F(OptionFiles, EditCasesGiveTheGoldenFiles)
{
    const EditCase cases[] = {
        // Only the last line that sets the option changes; comments, blank and indented lines stay as read.
        {"last-match", false, {{nullptr, "TCPPORT 1700", 1}}},
        // The indentation and the comment stay, one blank added before the blanks in front of the comment.
        {"indent-comment", false, {{nullptr, "TCPPORT 1700", 1}}},
        // TCPP meets TCPPORT's minimum abbreviation, TCP does not (its line is no option the classes know).
        {"abbreviation", false, {{nullptr, "TCPPORT 1700", 1}}},
        // A "*" inside a quoted value is part of the value, not the start of the comment.
        {"quoted-star", false, {{nullptr, "PRESCHEDULECMD \"date\"", 1}}},
        // "NODENAME " removes the NODENAME line, and adds none where there is none.
        {"nodename-gone", false, {{nullptr, "NODENAME ", 1}}},
        {"nodename-absent", false, {{nullptr, "NODENAME ", 1}}},
        {"nodename-stanza", true, {{"srv1", "NODENAME ", 1}, {"srv3", "NODENAME ", 1}}},
        // Written back unchanged, every line now ends with a newline.
        {"unchanged", false, {}},
        // Lines that are no valid option line change nothing.
        {"rejected",
         false,
         {{nullptr, "TCPPORT 99", 0},
          {nullptr, "FOO 1", 0},
          {nullptr, "* TCPPORT 1700", 0},
          {nullptr, "", 0},
          {nullptr, "TCPPORT 1700\nNODENAME intruder", 0}}},
        // A line longer than one read of the classes' original buffer is held and written whole.
        {"long-line", false, {{nullptr, "TAPEPROMPT NO", 1}}},
        // A keyword in another server's stanza is not found; server names are matched without regard to case;
        // options added to a stanza stand right under its SERVERNAME line, the one added last first.
        {"stanza", true, {{"srv2", "TCPPORT 1700", 1}, {"srv2", "COMPRESSION yes", 1}, {"SRV1", "TCPPORT 1600", 1}}},
        // A server without a stanza gets one at the end of the file; SRV names no stanza of SRV1.
        {"new-stanza", true, {{"srv3", "TCPPORT 1700", 1}, {"srv3", "COMPRESSION yes", 1}, {"SRV", "TCPPORT 1800", 1}}},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = c.system ? files.system() : files.user();
        writeText(file, readText(golden(std::string(c.name) + ".in")));
        optionUserFileClass user(options);
        optionSystemFileClass system(options);
        optionFileClass &f = c.system ? static_cast<optionFileClass &>(system) : user;
        ASSERT_EQ(f.getFile("r+"), 1);
        for (const Step &s : c.steps) {
            int rc = s.server ? system.setOptionString(s.server, s.line) : user.setOptionString(s.line);
            EXPECT_EQ(rc, s.result) << s.line;
        }
        ASSERT_EQ(f.setFile(), 1);
        EXPECT_EQ(f.getFileP(), nullptr);
        EXPECT_EQ(readText(file), readText(golden(std::string(c.name) + ".out")));
        fs::remove(file);
    }
}

TEST_F(OptionFiles, LinesAreReadAndLookedUp)
{
    writeText(files.system(), "SERVERNAME srv1\n  TCPP 1500\nSERVERNAME srv2\nTCPPORT 1600 * second\n* end");
    optionSystemFileClass f(options);
    EXPECT_EQ(f.getFile(nullptr), 0);
    ASSERT_EQ(f.getFile("r"), 1);
    EXPECT_NE(f.getFileP(), nullptr);
    EXPECT_EQ(f.getStringCount(), 5);
    char path[OPTFILE_PATH_SIZE] = "";
    ASSERT_EQ(f.getPathFileName(path), bTrue);
    EXPECT_EQ(std::string(path), files.system().string());

    std::vector<std::string> lines;
    for (char *s = f.getFirstString(); s; s = f.getNextString()) lines.push_back(s);
    EXPECT_EQ(lines, (std::vector<std::string>{"SERVERNAME srv1", "  TCPP 1500", "SERVERNAME srv2",
                                               "TCPPORT 1600 * second", "* end"}));

    vrBool_t known = bFalse;
    EXPECT_STREQ(f.getOptionString("srv1", "TCPPORT"), "  TCPP 1500");
    EXPECT_STREQ(f.getOptionString("SRV2", "TCPP"), "TCPPORT 1600 * second");
    EXPECT_EQ(f.locateOption("srv1", "COMPRESSION", &known), nullptr);
    EXPECT_EQ(known, bTrue);
    EXPECT_EQ(f.locateOption("srv1", "NOSUCHOPTION", &known), nullptr);
    EXPECT_EQ(known, bFalse);
    EXPECT_EQ(f.locateOption("srv9", "TCPPORT", &known), nullptr);
    EXPECT_EQ(known, bTrue);
    // Without a stanza, the whole file: the last line that sets the option.
    EXPECT_STREQ(f.getOptionString("TCPPORT"), "TCPPORT 1600 * second");
    EXPECT_STREQ(f.locateServer("SRV2")->stringP, "SERVERNAME srv2");
    EXPECT_EQ(f.locateServer("srv"), nullptr);

    EXPECT_EQ(f.unGetFile(), 1);
    EXPECT_EQ(f.getFileP(), nullptr);
    EXPECT_EQ(f.getStringCount(), 0);
    EXPECT_EQ(f.getFirstString(), nullptr);
    EXPECT_EQ(f.getPathFileName(path), bFalse);
    // A missing file: nothing loaded, nothing created.
    fs::remove(files.system());
    EXPECT_EQ(f.getFile("r+"), 0);
    EXPECT_FALSE(fs::exists(files.system()));
}

TEST_F(OptionFiles, ReplacedFileKeepsModeAndOwner)
{
    const bool superUser = geteuid() == 0;
    const fs::path file = files.user(), dir = file.parent_path();
    writeText(file, "TAPEPROMPT yes\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    if (superUser) { ASSERT_EQ(chown(file.c_str(), vrktest::kNobody, vrktest::kNobody), 0); }
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    optionUserFileClass f(options);
    ASSERT_EQ(f.getFile("r+"), 1);
    ASSERT_EQ(f.setOptionString("TAPEPROMPT NO"), 1);
    ASSERT_EQ(f.setFile(), 1);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(readText(file), "TAPEPROMPT NO\n");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"vrk.opt"});

    // Through a symbolic link the file it names is replaced; the link stays.
    fs::create_directory(dir / "real");
    fs::rename(file, dir / "real/options");
    fs::create_symlink(dir / "real/options", file);
    ASSERT_EQ(f.getFile("r+"), 1);
    ASSERT_EQ(f.setOptionString("TAPEPROMPT yes"), 1);
    ASSERT_EQ(f.setFile(), 1);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(readText(dir / "real/options"), "TAPEPROMPT yes\n");
    EXPECT_EQ(entries(dir / "real"), std::vector<std::string>{"options"});
}

TEST_F(OptionFiles, FailedWriteLeavesTheOldFile)
{
    const bool superUser = geteuid() == 0;
    const std::string original = "* keep me\nTAPEPROMPT yes\nCOMPRESSALWAYS no";
    const fs::path file = files.user(), dir = file.parent_path();
    // The super-user meets permissions as the file's ordinary owner would.
    auto asOwner = [&] {
        if (!superUser) return;
        ASSERT_EQ(chown(file.c_str(), vrktest::kNobody, vrktest::kNobody), 0);
        ASSERT_EQ(setegid(vrktest::kNobody), 0);
        ASSERT_EQ(seteuid(vrktest::kNobody), 0);
    };
    struct Case {
        const char *name;
        std::function<void()> before; // runs after the file is loaded
        std::function<void()> after;
    } cases[] = {
        {"read-only directory",
         [&] {
             ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
             asOwner();
         },
         [&] {
             files.superUserAgain();
             chmod(dir.c_str(), 0700);
         }},
        // The file itself has become read-only since it was loaded.
        {"read-only file",
         [&] {
             ASSERT_EQ(chmod(file.c_str(), 0444), 0);
             asOwner();
         },
         [&] { files.superUserAgain(); }},
        // No room for the new contents: a file size limit makes the write fail as a full disk does.
        {"full disk",
         [&] {
             signal(SIGXFSZ, SIG_IGN);
             rlimit limit{16, RLIM_INFINITY};
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
         },
         [&] {
             rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &limit);
             signal(SIGXFSZ, SIG_DFL);
         }},
        // The file is gone: it is not created again.
        {"file removed", [&] { fs::remove(file); }, [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        writeText(file, original);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        optionUserFileClass f(options);
        ASSERT_EQ(f.getFile("r+"), 1);
        ASSERT_EQ(f.setOptionString("TAPEPROMPT NO"), 1);
        ASSERT_EQ(f.setOptionString("PRESCHEDULECMD \"a command long enough to pass the size limit\""), 1);
        c.before();
        int rc = f.setFile();
        int err = f.writeErrno;
        c.after();
        EXPECT_EQ(rc, 0);
        EXPECT_NE(err, 0);
        if (std::string(c.name) == "file removed") {
            EXPECT_FALSE(fs::exists(file));
            EXPECT_TRUE(entries(dir).empty());
            continue;
        }
        EXPECT_EQ(readText(file), original);
        EXPECT_EQ(entries(dir), std::vector<std::string>{"vrk.opt"});
        // The list is kept: once the obstacle is gone the same lines are written.
        chmod(file.c_str(), 0644);
        EXPECT_EQ(f.setFile(), 1);
        EXPECT_EQ(readText(file), "* keep me\nTAPEPROMPT NO\nCOMPRESSALWAYS no\n"
                                  "PRESCHEDULECMD \"a command long enough to pass the size limit\"\n");
    }
}

} // namespace
