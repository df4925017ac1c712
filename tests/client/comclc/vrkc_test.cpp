// The vrkc program as a user runs it: batch commands and their exit codes, the help of the built help file,
// LOOP mode reading a pipe, macro files, and sign-on against the loopback test server, with the password given
// as an option or typed at the prompt on a pseudo-terminal, and password changes kept in the password file. Every run has a deadline; the option files and
// logs live in a temporary directory named by VRK_DIR, VRK_CONFIG, VRK_LOG and PASSWORDDIR.
#include "tests/client/comclc/vrkcfixture.h"
#include "client/comclc/clutil.h"
#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace termtest;

namespace {

// A node and the policy set that the sign-on fetches.
const char *kServerInit = "SET AUTHENTICATION ON\n"
                          "REGISTER NODE NODE1 secret1\n"
                          "DEFINE DOMAIN STANDARD\n"
                          "DEFINE POLICYSET STANDARD STANDARD\n"
                          "DEFINE MGMTCLASS STANDARD STANDARD STANDARD\n"
                          "DEFINE COPYGROUP STANDARD STANDARD STANDARD\n"
                          "ASSIGN DEFMGMTCLASS STANDARD STANDARD STANDARD\n"
                          "ACTIVATE POLICYSET STANDARD STANDARD\n";

class Vrkc : public vrkcfixture::Program {
protected:
    void startServer(const std::string &more = "") { Program::startServer(kServerInit + more); }
};

TEST_F(Vrkc, BatchCommandsAndExitCodes)
{
    struct Case {
        std::vector<std::string> words;
        int exit;
        std::string err;
    } cases[] = {
        {{"quit"}, 0, ""},
        {{"QUI"}, 0, ""},
        // Codes that do not fit an exit status map to the table's statuses: 400 an option error.
        {{"inc", "-bogus"}, 240, format(1107, "-bogus")},
        {{"res", "-latest", "-pick"}, 1, format(1117)},
        {{"q", "ts"}, 255, ""},
        {{"inc", "-nodename=other"}, 255, format(1060, "-nodename")},
        // HELP without an installed help file: its message on the output, and a failure.
        {{"help"}, 255, ""},
        // CANCEL and RESTART RESTORE ask the server first: without one, the session's failure ends them.
        {{"cancel", "restore"}, 241, ""},
        {{"restart", "restore"}, 241, ""},
        // A restore or retrieve needs its source.
        {{"ret"}, 255, format(1079)},
    };
    for (const Case &c : cases) {
        PipeRun r = run(c.words);
        EXPECT_TRUE(r.exited(c.exit)) << c.words[0] << " status " << r.status << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, c.err) << c.words[0];
        EXPECT_EQ(r.out.substr(0, banner().size()), banner()) << c.words[0];
    }
    PipeRun r = run({"q", "ts"});
    EXPECT_EQ(r.out, banner() + format(1139, "ts", "QUERY"));
    // No server listens: the communication failure (-50) ends the run with the status the table gives it.
    r = run({"q", "session", "-password=secret1"});
    EXPECT_TRUE(r.exited(241)) << r.status << "\n" << r.out << r.err;
}


// What goes wrong at the start is told so that it points at the fix: a mistyped command in batch mode as an
// unknown command, a server that is not reached with its address, port and the system's reason, and a missing
// message repository on standard error with the variable that names its directory.
TEST_F(Vrkc, StartUpFailuresSayWhatToDo)
{
    PipeRun r = run({"bogus", "-password=secret1"});
    EXPECT_EQ(r.out, banner() + format(1141, "bogus"));
    EXPECT_FALSE(r.exited(0));

    r = run({"q", "session", "-password=secret1"});
    EXPECT_NE(r.out.find(format(22470, "127.0.0.1", port, "Connection refused")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(format(1017)), std::string::npos) << r.out;

    const std::string elsewhere = dir.file("empty");
    std::filesystem::create_directories(elsewhere);
    beforeExec = [&] { setenv("VRK_DIR", elsewhere.c_str(), 1); };
    r = run({"q", "session", "-password=secret1"});
    EXPECT_TRUE(r.exited(11)) << r.status;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Unable to open message repository '" + elsewhere + "/vrcameng.txt'"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("set VRK_DIR to the directory that holds vrcameng.txt"), std::string::npos) << r.err;
}

TEST_F(Vrkc, HelpShowsTheMenuAndATopicOfTheBuiltHelpFile)
{
    // The help file as the build makes it, in the language directory beside the message repository.
    std::ifstream built(std::string(VRK_BINARY_DIR) + "/en_US/vrkc.hlp", std::ios::binary);
    ASSERT_TRUE(built.good()) << "the build makes en_US/vrkc.hlp";
    ASSERT_EQ(mkdir(dir.file("en_US").c_str(), 0755), 0);
    std::ofstream(dir.file("en_US/vrkc.hlp"), std::ios::binary) << built.rdbuf();
    // Topic 1 is read to its end a page at a time with Enter, and Q leaves the menu.
    PipeRun r = runWithPipes(
        [&]() -> std::string {
            setenv("LANG", "en_US.UTF-8", 1);
            exec({"help"});
        },
        "1\n\n\n\nq\n", 20000);
    EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("KVL1110E"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(format(11162)), std::string::npos) << r.out;
    for (const char *title :
         {"             0 - Using the command-line client\n", "             1 - Files, file spaces and wildcards\n"})
        EXPECT_NE(r.out.find(title), std::string::npos) << title << r.out;
    for (const char *line : {"Operands of the backup, archive, restore and query commands name files.\n",
                             "/home/ann/ is the same as /home/ann/*.\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_NE(r.out.find(format(11164)), std::string::npos) << "the topic's last page" << r.out;
}

TEST_F(Vrkc, LoopReadsCommandsUntilQuitOrEnd)
{
    // Errors and empty lines do not end the loop; QUIT ends it with 0.
    PipeRun r = run({}, "bogus\n\nq\nsched\nhelp me\nquit\nquery\n");
    EXPECT_TRUE(r.exited(0)) << r.status << r.err;
    // SCHEDULE is refused in LOOP mode, or before that when the node's password is not in the client's keeping.
    const std::string before = banner() + format(1141, "bogus") + format(1139, "", "QUERY");
    const std::string after = format(1038, "me") + format(1820, "me");
    EXPECT_TRUE(r.out == before + format(1818) + after || r.out == before + format(1817) + after) << r.out;
    EXPECT_EQ(r.err, "");

    // The end of the input ends the program as well, with 0.
    r = run({"loop"}, "inc -dirsonly -filesonly\n");
    EXPECT_TRUE(r.exited(0)) << r.status;
    EXPECT_EQ(r.err, format(1143));
}

TEST_F(Vrkc, MacroFilesAreRead)
{
    {
        std::ofstream inner(dir.file("inner.mac"));
        inner << "help me\n";
        std::ofstream outer(dir.file("outer.mac"));
        outer << "macro inner.mac\nbogus\n\nmacro missing.mac\n";
    }
    // Batch: the macro runs line by line, an inner macro in the middle; its echo shows each line.
    // The exit code is that of the last command read, the refused MACRO.
    PipeRun r = run({"macro", "outer.mac"});
    EXPECT_TRUE(r.exited(255)) << r.status << r.err;
    EXPECT_EQ(r.out, banner() + "macro inner.mac\nhelp me\n" + format(1038, "me") + format(1820, "me") + "bogus\n" +
                         format(1141, "bogus") + "\nmacro missing.mac\n");
    EXPECT_EQ(r.err, format(1146, "missing.mac"));

    // Only a regular file is read as a macro: a device would feed empty lines for ever, a directory nothing.
    for (const std::string &path : {std::string("/dev/zero"), dir.file("")}) {
        r = run({"macro", path}, "", 10000);
        EXPECT_TRUE(r.exited(255)) << path << " " << r.status;
        EXPECT_EQ(r.err, format(22420, path.c_str())) << path;
        EXPECT_EQ(r.out, banner()) << path;
    }

    r = run({"macro"});
    EXPECT_EQ(r.err, format(1079));
    EXPECT_TRUE(r.exited(255)) << r.status;

    // Eleven nested levels: the eleventh is refused and the ten go on to their end.
    {
        std::ofstream self(dir.file("self.mac"));
        self << "macro self.mac\n";
    }
    r = run({"macro", "self.mac", "-quiet"});
    EXPECT_EQ(r.err, format(1145));

    // The result of a batch macro: the first failure in it, not the result of its last command.
    const struct {
        const char *name, *text;
        int exit;
    } results[] = {
        {"nested past the limit", nullptr, 255},
        {"nothing but empty lines", "\n\n", 0},
        {"a failure before a command that succeeds", "help me\nquit\n", 255},
        {"conflicting options", "res -latest -pick\nquit\n", 1},
        {"a failed inner macro", "macro missing.mac\nquit\n", 255},
        {"no server to sign on to", "q session -password=secret1\nquit\n", 241},
    };
    for (const auto &c : results) {
        SCOPED_TRACE(c.name);
        if (c.text) std::ofstream(dir.file("m.mac")) << c.text;
        r = c.text ? run({"macro", "m.mac", "-quiet"}) : run({"macro", "self.mac", "-quiet"});
        EXPECT_TRUE(r.exited(c.exit)) << r.status << "\n" << r.out << r.err;
    }
}

// A statement that fails in the user option file is reported once, at its line, whether the file is the one
// VRK_CONFIG names or one given with OPTFILE; only an OPTFILE that cannot be opened gives way to the default
// file, and a file that is no regular file is refused with its own message.
TEST_F(Vrkc, UserOptionFileErrorIsReportedOnce)
{
    std::ofstream(dir.file("bad.opt")) << "SERVERNAME srv1\nTCPBUFFSIZE 9\n";
    const struct {
        const char *name;
        std::vector<std::string> words;
        const char *config;
        int exit;
        std::string shown, notShown;
    } cases[] = {
        {"OPTFILE with an error",
         {"q", "tr", "-optfile=bad.opt"},
         "vrk.opt",
         255,
         "keyword 'TCPBUFFSIZE' in 'bad.opt', line 2",
         format(1838, "bad.opt")},
        {"VRK_CONFIG with an error",
         {"q", "tr"},
         "bad.opt",
         255,
         "keyword 'TCPBUFFSIZE' in '" + dir.file("bad.opt") + "', line 2",
         "could not be found"},
        {"OPTFILE missing",
         {"help", "me", "-optfile=absent.opt"},
         "vrk.opt",
         255,
         format(1838, "absent.opt"),
         "TCPBUFFSIZE"},
        // A device is refused at once, never read for ever.
        {"VRK_CONFIG a device", {"q", "tr"}, "/dev/zero", 255, format(1158, "/dev/zero"), "TCPBUFFSIZE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config = c.config[0] == '/' ? c.config : dir.file(c.config);
        beforeExec = [&] { setenv("VRK_CONFIG", config.c_str(), 1); };
        PipeRun r = run(c.words);
        const std::string all = r.out + r.err;
        EXPECT_TRUE(r.exited(c.exit)) << r.status << "\n" << all;
        size_t at = all.find(c.shown);
        EXPECT_NE(at, std::string::npos) << all;
        EXPECT_EQ(all.find(c.shown, at + 1), std::string::npos) << "reported twice: " << all;
        EXPECT_EQ(all.find(c.notShown), std::string::npos) << all;
    }
    beforeExec = nullptr;
}

// A command line longer than the line takes is refused with a message that names the limit, never cut: the
// words past the cut would otherwise be lost or read as a command of their own.
TEST_F(Vrkc, OverLongCommandLinesAreRefused)
{
    startServer();
    const std::string operand(120 * 1024, 'x');
    const std::string refused = format(1157, 2047);
    // From the program's arguments: nothing is run, no sign-on is tried.
    PipeRun r = run({"q", "session", operand, "-password=secret1"});
    EXPECT_TRUE(r.exited(255)) << r.status;
    EXPECT_EQ(r.err, refused);
    for (const std::string &l : server.verbLog()) EXPECT_EQ(l.find("SignOn"), std::string::npos) << l;
    // A line of a macro file or of LOOP input: refused whole, its rest is no command, the next line is read.
    const std::string longLine = "q session -nodename=" + std::string(3000, 'n') + " -bogus\n";
    std::ofstream(dir.file("long.mac")) << longLine << "quit\n";
    r = run({"macro", "long.mac", "-quiet"});
    EXPECT_TRUE(r.exited(255)) << r.status << r.err;
    EXPECT_EQ(r.err, refused);
    r = run({"loop"}, longLine + "quit\n");
    EXPECT_TRUE(r.exited(0)) << r.status << r.err;
    EXPECT_EQ(r.err, refused);
}

// A wrapping trace keeps within its maximum through a whole run that traces every class, the dumps of the
// options as they are read included.
TEST_F(Vrkc, WrappingTraceKeepsWithinItsMaximum)
{
    startServer();
    const std::string ring = dir.file("t.trc");
    PipeRun r = run({"q", "options", "-traceflags=all", "-tracemax=10", "-tracefile=" + ring, "-password=secret1"});
    EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.err;
    struct stat st {};
    ASSERT_EQ(stat(ring.c_str(), &st), 0);
    EXPECT_LE(st.st_size, 10 * 1024);
    std::ifstream in(ring, std::ios::binary);
    std::string head(12, '\0');
    in.read(head.data(), 12);
    EXPECT_EQ(head, "ZOMA trace  ");
}

TEST_F(Vrkc, SignsOnAndShowsTheSession)
{
    startServer();
    PipeRun r = run({"q", "session", "-password=secret1"});
    ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(format(11370)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(format(11366, "NODE1")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(format(11109)), std::string::npos) << r.out;
    // The server writes its log on a thread of its own: the line may come a moment after the program ended.
    bool signedOff = false;
    for (const std::string &l : server.sessionLog(1, "in 20 SignOff")) signedOff |= l.rfind("in 20 SignOff", 0) == 0;
    EXPECT_TRUE(signedOff);

    // A wrong password ends the batch run with the sign-on failure instead of asking again.
    r = run({"q", "session", "-password=wrong"});
    EXPECT_FALSE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(r.out.find(format(11370)), std::string::npos);
}

TEST_F(Vrkc, AServerThatStopsAnsweringIsGivenUpAfterItsTimeOut)
{
    // The server gives its communication time-out at sign-on, then answers nothing once it has read OptQry.
    startServer("SET COMMTIMEOUT 2\nFAULT HANG AFTER 7\n");
    auto begun = std::chrono::steady_clock::now();
    PipeRun r = run({"q", "session", "-password=secret1"});
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    ASSERT_NE(r.status, -1) << "the client had to be killed";
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) != 0) << r.status;
    EXPECT_NE((r.out + r.err).find(format(1016, 2)), std::string::npos) << r.out << r.err;
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 12.0);
    ASSERT_FALSE(server.sessionLog(1, "hang").empty());
}

TEST_F(Vrkc, PasswordTypedAtThePrompt)
{
    startServer();
    PtyChild child;
    ASSERT_TRUE(child.start([&](int) -> int { exec({"q", "session"}); }));
    ASSERT_TRUE(child.waitEchoOff()) << child.screen;
    child.type("secret1\n");
    int status = child.finish();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << child.screen;
    EXPECT_NE(child.screen.find(onScreen(format(11085, "NODE1"))), std::string::npos) << child.screen;
    EXPECT_EQ(child.screen.find("secret1"), std::string::npos) << "the password was echoed";
    EXPECT_NE(child.screen.find("NODE1"), std::string::npos);
}

// Under PASSWORDACCESS GENERATE a password change stores the new password, which the next run takes from the
// file: first as the only command (the old password given signs on), then in a LOOP session that signed on with
// the stored password already, whose update must still send the current password.
TEST_F(Vrkc, PasswordChangedUnderGenerateIsKeptForTheNextSignOn)
{
    // As the super-user vrkc keeps the node's password itself; another user's needs the trusted agent.
    if (geteuid() != 0) GTEST_SKIP() << "needs the super-user";
    stanzaOptions = "   PASSWORDACCESS GENERATE\n";
    startServer();
    PipeRun r = run({"set", "password", "secret1", "fresh2"});
    ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    // And in a session signed on already with the stored password.
    r = run({"loop"}, "q session\nset password fresh2 third3\nquit\n");
    ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    r = run({"q", "session"});
    EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(format(11366, "NODE1")), std::string::npos) << r.out;

    // The server holds the new password, not the old.
    stanzaOptions = "";
    writeOptions();
    EXPECT_TRUE(run({"q", "session", "-password=third3"}).exited(0));
    EXPECT_FALSE(run({"q", "session", "-password=fresh2"}).exited(0));
}

// Under PASSWORDACCESS GENERATE a password change refused by the server (a wrong old password) leaves the stored
// password as it was, and the exit status tells the refusal: the next unattended run still signs on.
TEST_F(Vrkc, ARefusedPasswordChangeKeepsTheStoredPassword)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs the super-user";
    stanzaOptions = "   PASSWORDACCESS GENERATE\n";
    startServer();
    PipeRun r = run({"set", "password", "secret1", "fresh2"});
    ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    r = run({"set", "password", "wrong9", "other3"});
    EXPECT_TRUE(r.exited(137)) << r.status << "\n" << r.out << r.err;
    // In a LOOP session the refusal is told and the session goes on with the stored password.
    r = run({"loop"}, "set password wrong9 other3\nq session\nquit\n");
    EXPECT_NE(r.out.find(format(11366, "NODE1")), std::string::npos) << r.out << r.err;
    r = run({"q", "session"});
    EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(format(11366, "NODE1")), std::string::npos) << r.out;
}

// An ordinary user's client under PASSWORDACCESS GENERATE works through the trusted agent beside it; when that
// agent is missing, not a set-user-id program of root, or not runnable by the user, the user is told which on
// standard error, both for a command that signs on and for SET PASSWORD, whose failure before any sign-on was
// silent. Nothing reaches the server.
TEST_F(Vrkc, AnAgentThatCannotServeAnOrdinaryUserIsToldOnStandardError)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs the super-user, to run as an ordinary user and own the agent";
    namespace fs = std::filesystem;
    stanzaOptions = "   PASSWORDACCESS GENERATE\n";
    startServer();
    // A build directory of its own, so that the agent beside the client is the one each case sets up.
    const std::string bin = dir.file("bin"), agent = bin + "/programs/vrktca";
    fs::create_directories(bin + "/programs");
    fs::copy_file(vrkcfixture::programPath(), bin + "/programs/vrkc");
    ASSERT_EQ(chmod(dir.file("").c_str(), 0777), 0);
    beforeExec = [&] {
        setenv("VRK_BINARY_DIR", bin.c_str(), 1);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    };
    struct Case {
        const char *agent;
        mode_t mode; // of the agent copy; 0: no agent
        int msgno;
    } cases[] = {
        {"missing", 0, 1500},
        {"not set-user-id", 0755, 1501},
        {"not runnable by the user", 04700, 1502},
    };
    const size_t verbsBefore = server.verbLog().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.agent);
        fs::remove(agent);
        if (c.mode) {
            fs::copy_file(std::string(VRK_BINARY_DIR) + "/helpers/vrktca", agent);
            ASSERT_EQ(chmod(agent.c_str(), c.mode), 0);
        }
        for (const std::vector<std::string> &words :
             {std::vector<std::string>{"q", "session"}, {"set", "password", "secret1", "fresh2"}}) {
            PipeRun r = run(words);
            EXPECT_FALSE(r.exited(0)) << words[0] << " status " << r.status;
            // The message that names the program gets its path.
            EXPECT_EQ(r.err, format(c.msgno, agent.c_str()) + "\n") << words[0] << "\n" << r.out;
        }
    }
    EXPECT_EQ(server.verbLog().size(), verbsBefore);
}

// A password typed at the prompt that the password file cannot take (its directory is a file): the sign-on and
// the command go on, the user is told on the terminal and in the error log, and the exit status says so.
TEST_F(Vrkc, PasswordFileThatCannotBeWrittenIsTold)
{
    startServer();
    {
        std::ofstream sys(dir.file("vrk.sys"));
        sys << "SERVERNAME srv1\n   TCPSERVERADDRESS 127.0.0.1\n   TCPPORT " << port
            << "\n   NODENAME node1\n   PASSWORDACCESS GENERATE\n   PASSWORDDIR " << dir.file("notadir") << "\n";
        std::ofstream(dir.file("notadir")) << "a file where the password directory should be\n";
    }
    PtyChild child;
    ASSERT_TRUE(child.start([&](int) -> int { exec({"q", "session"}); }));
    ASSERT_TRUE(child.waitEchoOff()) << child.screen;
    child.type("secret1\n");
    int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == CL_RC_PASSWORD_NOT_STORED) << status << child.screen;
    EXPECT_NE(child.screen.find(onScreen(format(11366, "NODE1"))), std::string::npos) << child.screen;
    const std::string told = format(1834, "@").substr(0, format(1834, "@").find('@'));
    EXPECT_NE(child.screen.find(told), std::string::npos) << child.screen;
    std::ifstream log(dir.file("vrkerror.log"));
    std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(told), std::string::npos) << logged;
}

// A signal only notes the interrupt: the program acts on it in its main flow, here where LOOP mode waits for
// the next command, with the interrupt message, the sign-off and the clean-up, and ends with the interrupt's
// status.
TEST_F(Vrkc, SignalIsActedOnInTheMainFlow)
{
    startServer();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        const size_t before = server.verbLog().size();
        vrkcfixture::Interactive child;
        ASSERT_TRUE(startInteractive(child, {"loop", "-password=secret1"}));
        child.type("q session\n");
        // Standard output is a pipe and held in its buffer: the server tells when the command has signed on.
        auto signedOn = [&] {
            std::vector<std::string> log = server.verbLog();
            for (size_t i = before; i < log.size(); ++i)
                if (log[i].find("SignOn") != std::string::npos) return true;
            return false;
        };
        for (int waited = 0; waited < 10000 && !signedOn(); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(signedOn()) << child.out << child.err;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(child.running());
        child.signal(sig);
        int status = child.finish(20000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status << "\n" << child.out << child.err;
        EXPECT_NE(child.err.find(format(11159)), std::string::npos) << child.err;
        // The server logs the sign-off on its own thread, which may come after the program's end.
        bool signedOff = false;
        std::vector<std::string> log = server.settledLog(before);
        for (size_t i = before; i < log.size(); ++i) signedOff |= log[i].find(" close SignOff") != std::string::npos;
        EXPECT_TRUE(signedOff);
    }
}

// While the program waits for a server that accepted the connection but never answers, the first interrupt is
// only noted; a second one ends the program at once.
TEST_F(Vrkc, SecondSignalEndsAtOnce)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool bound = false;
    for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
        port = 20000 + (getpid() * 13 + attempt * 97) % 12000;
        address.sin_port = htons(static_cast<uint16_t>(port));
        bound = bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ASSERT_TRUE(bound);
    ASSERT_EQ(listen(listener, 4), 0);
    writeOptions();
    vrkcfixture::Interactive child;
    ASSERT_TRUE(startInteractive(child, {"q", "session", "-password=secret1"}));
    // The program has connected: it waits for the answer.
    struct pollfd pending {
        listener, POLLIN, 0
    };
    ASSERT_EQ(poll(&pending, 1, 20000), 1);
    int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    ASSERT_TRUE(child.running());
    child.signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(child.running()) << "the first interrupt waits for a safe point";
    auto sent = std::chrono::steady_clock::now();
    child.signal(SIGINT);
    int status = child.finish(20000);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status << "\n" << child.out << child.err;
    close(accepted);
    close(listener);
}

TEST_F(Vrkc, LoopAtTheTerminal)
{
    PtyChild child;
    ASSERT_TRUE(child.start([&](int) -> int { exec({}); }));
    ASSERT_TRUE(child.waitRaw()) << child.screen;
    child.type("bogus\r");
    ASSERT_TRUE(child.waitRaw()) << child.screen;
    child.type("quit\r");
    int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << child.screen;
    EXPECT_NE(child.screen.find(format(11001) + "bogus"), std::string::npos) << child.screen;
    EXPECT_NE(child.screen.find(onScreen(format(1141, "bogus"))), std::string::npos) << child.screen;
}

} // namespace
