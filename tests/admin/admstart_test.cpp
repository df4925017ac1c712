// vrkadmc from its command line: the options and their abbreviations, the command word that starts batch mode,
// the exit codes of refused command lines and failed sign-ons, the output file, console and mount mode, and
// the sign-on prompts at a terminal (name, password without echo, an expired password replaced).
#include "tests/admin/admrun.h"
#include "tests/client/comclc/vrkcfixture.h"
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using admrun::AdmProgramTest;
using Strings = std::vector<std::string>;

bool has(const std::string &text, const std::string &what) { return text.find(what) != std::string::npos; }

using StartUp = AdmProgramTest;

TEST_F(StartUp, RefusedCommandLinesEndWithTheirCodesBeforeAnySignOn)
{
    start();
    struct Case {
        Strings args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"query", "node"}, 11, "needs the administrator's name and password"},
        {{"-admin=boss", "query", "node"}, 11, "needs the administrator's name and password"},
        {{"-a=boss", "-password=bosspw"}, 9, "Argument 1, 'a=boss', is not a valid option."},
        {{"-adminx=boss", "-password=bosspw"}, 9, "'adminx=boss', is not a valid option"},
        {{"-admin=boss", "-password=bosspw", "-lang=ENU"}, 9, "'lang=ENU', is not a valid option"},
        {{"-admin=boss", "-password=bosspw", "/quiet=yes"}, 9, "'quiet=yes', is not a valid option"},
        {{"-admin=boss", "-password=bosspw", "-console", "query"}, 10, "cannot be given in console mode"},
        {{"-admin=boss", "-password=bosspw", "-mounts", "query"}, 10, "cannot be given in mount mode"},
        {{"-admin=boss", "-password=bosspw", "-layout=wide"}, 9, "'layout=wide', is not a valid option"},
        {{"-admin=boss", "-password=bosspw", std::string(1001, 'q')}, 8, "is longer than 1000 characters"},
        {{"-admin=boss", "-password=bosspw", "-outfile=/nonexistent/dir/out", "query"},
         8,
         "The program ends: its output file cannot be opened."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front() + " ... " + c.args.back().substr(0, 20));
        admrun::RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
        EXPECT_FALSE(has(r.out, "session with the server is established")) << r.out;
    }
    EXPECT_TRUE(commands().empty());
}

TEST_F(StartUp, WordsAfterTheCommandBelongToIt)
{
    start();
    admrun::RunResult r = run({"-ad=boss", "-pa=bosspw", "echo", "text", "-quiet"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(commands(), (Strings{"1 0 echo text -quiet"}));
    EXPECT_TRUE(has(r.out, "-quiet")) << "not taken as the option";
}

TEST_F(StartUp, OptionsSetTheProcessSettingsShownWithEchoAll)
{
    start();
    admrun::RunResult r = run({"-admin=boss", "-password=bosspw", "-itemc", "-nop", "-echo", "-layout=list",
                               "-outfile=saved.txt", "echo", "text", "x"});
    EXPECT_EQ(r.status, 0);
    std::string file = admrun::readAll(dir.file("saved.txt"));
    for (const char *line : {"Mode: batch command\n", "Commit: every command by itself\n", "Ask for confirmation: NO\n",
                             "Quiet: NO\n", "Output file: saved.txt\n", "Command: echo text x\n"})
        EXPECT_TRUE(has(file, line)) << line << " in " << file;
    EXPECT_TRUE(r.out.empty() || !has(r.out, "Mode:")) << "a batch command with an output file writes only there";

    admrun::RunResult quiet = run({"-admin=boss", "-password=bosspw", "-q", "echo", "text", "hidden"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "") << "nothing reaches standard output";
}

TEST_F(StartUp, OutputFileOptionWithoutAValueSendsRedirectionsToStandardOutput)
{
    start();
    admrun::RunResult r = run({"-admin=boss", "-password=bosspw", "-outfile"}, "echo text shown~ > f.txt\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, "shown")) << r.out;
    EXPECT_EQ(admrun::readAll(dir.file("f.txt")), "");
}

TEST_F(StartUp, OutputFileThatCannotBeOpenedIsDoneWithoutInteractively)
{
    start();
    admrun::RunResult r = run({"-admin=boss", "-password=bosspw", "-outfile=/nonexistent/dir/out"},
                              "echo text going~\n");
    EXPECT_TRUE(has(r.out, "The program goes on without an output file.")) << r.out;
    EXPECT_TRUE(has(r.out, "going"));
    EXPECT_EQ(r.status, 8) << "the failed open is the run's return code";
}

TEST_F(StartUp, FailedSignOnEndsWithItsCode)
{
    start(std::string(admrun::kInit) + "SET AUTHENTICATION ON\n");
    admrun::RunResult wrong = run({"-admin=boss", "-password=wrong", "echo", "text", "x"});
    EXPECT_EQ(wrong.status, 137) << wrong.out;
    EXPECT_TRUE(has(wrong.out, "The administrator could not be signed on.")) << wrong.out;
    admrun::RunResult unknown = run({"-admin=nobody", "-password=pw", "echo", "text", "x"});
    EXPECT_EQ(unknown.status, 53) << unknown.out;
    EXPECT_TRUE(has(unknown.out, "not registered")) << unknown.out;
    // Without a terminal no password can be asked for.
    admrun::RunResult none = run({"-admin=boss"}, "");
    EXPECT_EQ(none.status, 137) << none.out;
    EXPECT_FALSE(has(none.err, "Password:")) << none.err;
    EXPECT_TRUE(commands().empty());
    // No server where the options point (a port this test holds without listening, so that no other test's
    // server can take it): the communication failure (-50) ends the run with the status the table gives it.
    int held = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(held, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr *>(&address), &length), 0);
    int port = ntohs(address.sin_port);
    for (int attempt = 0; port > 32767 && attempt < 200; ++attempt) {
        close(held);
        held = socket(AF_INET, SOCK_STREAM, 0);
        address.sin_port = htons(static_cast<uint16_t>(20000 + (getpid() * 17 + attempt * 89) % 12000));
        if (bind(held, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) port = ntohs(address.sin_port);
    }
    ASSERT_LE(port, 32767);
    std::ofstream(dir.file("vrk.sys")) << "SERVERNAME TEST\n  TCPSERVERADDRESS 127.0.0.1\n  TCPPORT " << port << "\n";
    admrun::RunResult gone = run({"-admin=boss", "-password=bosspw", "echo", "text", "x"});
    EXPECT_EQ(gone.status, 241) << gone.out;
    close(held);
}

// A signal only notes the interrupt: the program acts on it in its main flow (at the command prompt, or in
// console and mount mode while it waits for what the server pushes), shows that it was interrupted, signs off
// and ends with the highest return code so far.
TEST_F(StartUp, SignalEndsTheProgramInItsMainFlow)
{
    start();
    const struct {
        Strings args;
        int sig;
    } cases[] = {
        {{"-admin=boss", "-password=bosspw"}, SIGINT},
        {{"-admin=boss", "-password=bosspw"}, SIGTERM},
        {{"-admin=boss", "-password=bosspw", "-console"}, SIGINT},
        {{"-admin=boss", "-password=bosspw", "-mounts"}, SIGHUP},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.back() + " " + std::to_string(c.sig));
        const size_t before = server.verbLog().size();
        auto since = [&](const std::string &what) {
            std::vector<std::string> log = server.verbLog();
            for (size_t i = before; i < log.size(); ++i)
                if (log[i].find(what) != std::string::npos) return true;
            return false;
        };
        std::vector<std::string> keep, env = environment();
        std::vector<char *> argv = cArgs(c.args, keep), envp;
        for (std::string &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string where = dir.file("");
        vrkcfixture::Interactive child;
        ASSERT_TRUE(child.start([&] {
            if (chdir(where.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
        }));
        for (int waited = 0; waited < 10000 && !since("SignOn"); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(since("SignOn")) << child.out;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(child.running()) << child.out;
        child.signal(c.sig);
        int status = child.finish(20000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << child.out;
        EXPECT_TRUE(has(child.out, "The program was interrupted.")) << child.out;
        // The server logs the sign-off on its own thread, which may come after the program's end.
        for (int waited = 0; waited < 2000 && !since(" close SignOff"); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(since(" close SignOff")) << "no orderly sign-off";
    }
}

TEST_F(StartUp, HaltEndsWithoutWaitingForAnAnswer)
{
    start();
    admrun::RunResult r = run({"-admin=boss", "-password=bosspw", "halt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(commands(), (Strings{"1 0 halt"}));
    EXPECT_FALSE(server.sessionLog(1, "close HALT").empty());
    // Interactively the server asks first; once confirmed, the program ends with the session.
    admrun::RunResult asked = run({"-admin=boss", "-password=bosspw"}, "halt\ny\necho text never\n");
    EXPECT_EQ(asked.status, 0) << asked.out;
    EXPECT_EQ(commands(), (Strings{"1 0 halt", "1 1 halt", "1 0 halt"}));
    EXPECT_FALSE(asked.out.find("never") != std::string::npos);
}

TEST_F(StartUp, ConsoleAndMountModeShowWhatTheServerPushes)
{
    start(std::string(admrun::kInit) + "CONSOLE MESSAGE 11 SRV1 \"KVQ1001I first message\"\n"
                                       "MOUNT REQUEST \"Mount volume VOL001 in drive D1\"\n"
                                       "CONSOLE MESSAGE 12 SRV2 \"a message without identifier\"\n"
                                       "CONSOLE END\nMOUNT END\n");
    admrun::RunResult console = run({"-admin=boss", "-password=bosspw", "-console"});
    EXPECT_EQ(console.status, 0) << console.out;
    EXPECT_TRUE(has(console.out, "KVQ1001I (Session: 11, Origin: SRV1)  first message\n")) << console.out;
    EXPECT_TRUE(has(console.out, "         (Session: 12, Origin: SRV2) a message without identifier\n"));
    EXPECT_FALSE(has(console.out, "VOL001"));
    admrun::RunResult mount = run({"-admin=boss", "-password=bosspw", "-mounts"});
    EXPECT_EQ(mount.status, 0) << mount.out;
    EXPECT_TRUE(has(mount.out, "Mount volume VOL001 in drive D1\n")) << mount.out;
    EXPECT_FALSE(has(mount.out, "first message"));
    std::string log;
    for (const std::string &l : server.verbLog()) log += l + "\n";
    EXPECT_TRUE(has(log, "form=admin ctype=6")) << log;
    EXPECT_TRUE(has(log, "form=admin ctype=10")) << log;
    EXPECT_TRUE(commands().empty());
}

TEST_F(StartUp, TerminalAsksForNameAndPasswordWithoutEchoingIt)
{
    start(std::string(admrun::kInit) + "SET AUTHENTICATION ON\n"); // else no password is needed
    ptyrun::Result r = runOnTerminal({}, {{"Administrator name:", "boss\n"},
                                          {"Password:", "bosspw\n", true},
                                          {"vrkadmc>", "echo text hello~\n"},
                                          {"vrkadmc>", "quit\n"}});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.answered, 4u) << r.output;
    EXPECT_FALSE(has(r.output, "bosspw")) << "the password is not shown: " << r.output;
    EXPECT_TRUE(has(r.output, "A session with the server is established")) << r.output;
    EXPECT_TRUE(has(r.output, "hello\n")) << r.output;

    ptyrun::Result named = runOnTerminal({"-admin=boss"}, {{"Password:", "bosspw\n", true}, {"vrkadmc>", "quit\n"}});
    EXPECT_EQ(named.status, 0) << named.output;
    EXPECT_FALSE(has(named.output, "Administrator name:")) << named.output;
}

TEST_F(StartUp, ExpiredPasswordIsReplacedAfterTheOldOneAndTwoMatchingNewOnes)
{
    start(std::string(admrun::kInit) + "SET AUTHENTICATION ON\nEXPIRE ADMIN boss\n");
    ptyrun::Result r = runOnTerminal({"-admin=boss", "-password=bosspw"},
                                     {{"has expired.", ""},
                                      {"Password:", "bosspw\n", true},
                                      {"New password:", "one\n", true},
                                      {"Enter the new password again:", "two\n", true},
                                      {"differ", ""},
                                      {"New password:", "\n", true},
                                      {"Enter the new password again:", "\n", true},
                                      {"not accepted", ""},
                                      {"New password:", "fresh\n", true},
                                      {"Enter the new password again:", "fresh\n", true},
                                      {"vrkadmc>", "quit\n"}});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.answered, 11u) << r.output;
    admrun::RunResult after = run({"-admin=boss", "-password=fresh", "echo", "text", "x"});
    EXPECT_EQ(after.status, 0) << after.out;
}

} // namespace
