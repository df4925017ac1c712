// The vrkc program as a user runs it: batch commands and their exit codes, LOOP mode reading a pipe, macro
// files, and sign-on against the loopback test server, with the password given as an option or typed at the
// prompt on a pseudo-terminal. Every run has a deadline; the option files and logs live in a temporary
// directory named by VRK_DIR, VRK_CONFIG, VRK_LOG and PASSWORDDIR.
#include "tests/client/comclc/termtest.h"
#include "tests/support/extcmd.h"
#include "tests/support/testserver.h"
#include "tests/support/tracecapture.h"
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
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

std::string programPath()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/programs/vrkc";
}

class Vrkc : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    testserver::TestServer server;
    tracecapture::TraceCapture messages;
    int port = 1599; // nobody listens there unless a test starts the server

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(messages.openMessages());
        std::ifstream repo(std::string(VRK_BINARY_DIR) + "/vrcameng.txt", std::ios::binary);
        std::ofstream copy(dir.file("vrcameng.txt"), std::ios::binary);
        copy << repo.rdbuf();
        ASSERT_TRUE(copy.good());
        writeOptions();
    }
    void writeOptions()
    {
        std::ofstream sys(dir.file("vrk.sys"));
        sys << "SERVERNAME srv1\n   COMMMETHOD TCPIP\n   TCPSERVERADDRESS 127.0.0.1\n   TCPPORT " << port
            << "\n   NODENAME node1\n   PASSWORDACCESS PROMPT\n";
        std::ofstream opt(dir.file("vrk.opt"));
        opt << "SERVERNAME srv1\n";
    }
    void startServer(const std::string &more = "")
    {
        // The option files take ports up to 32767, below the range the system hands out.
        bool started = false;
        for (int attempt = 0; attempt < 20 && !started; ++attempt)
            started = server.start(kServerInit + more, 20000 + (getpid() * 7 + attempt * 131) % 12000);
        ASSERT_TRUE(started);
        port = server.port();
        writeOptions();
    }
    void environment() const
    {
        setenv("VRK_DIR", dir.file("").c_str(), 1);
        setenv("VRK_CONFIG", dir.file("vrk.opt").c_str(), 1);
        setenv("VRK_LOG", dir.file("").c_str(), 1);
        setenv("PASSWORDDIR", dir.file("").c_str(), 1);
    }
    [[noreturn]] void exec(const std::vector<std::string> &words) const
    {
        environment();
        if (chdir(dir.file("").c_str()) != 0) _exit(126);
        std::string path = programPath();
        std::vector<char *> argv{path.data()};
        std::vector<std::string> copy = words;
        for (auto &w : copy) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    PipeRun run(const std::vector<std::string> &words, const std::string &input = "")
    {
        return runWithPipes([&]() -> std::string { exec(words); }, input, 20000);
    }
    static std::string banner() { return format(11000, 3, 1, 0, 8, " "); }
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
        {{"inc", "-bogus"}, 400 & 0xff, format(1107, "-bogus")},
        {{"res", "-latest", "-pick"}, 1, format(1117)},
        {{"q", "ts"}, 255, ""},
        {{"inc", "-nodename=other"}, 255, format(1107, "-nodename")},
        // HELP without an installed help file: its message on the output, and a failure.
        {{"help"}, 255, ""},
        // Commands still to come are refused by name; another spelling of a sub-command by its first one.
        {{"cancel", "restore"}, 1, format(1821, "CANCEL RESTORE")},
        {{"delete", "filespace"}, 1, format(1821, "DELETE FILESPACE")},
        {{"del", "vol"}, 1, format(1821, "DELETE FILESPACE")},
        {{"set", "access"}, 1, format(1821, "SET ACCESS")},
        {{"ret"}, 1, format(1821, "RETRIEVE")},
    };
    for (const Case &c : cases) {
        PipeRun r = run(c.words);
        EXPECT_TRUE(r.exited(c.exit)) << c.words[0] << " status " << r.status << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, c.err) << c.words[0];
        EXPECT_EQ(r.out.substr(0, banner().size()), banner()) << c.words[0];
    }
    PipeRun r = run({"q", "ts"});
    EXPECT_EQ(r.out, banner() + format(1139, "ts", "QUERY"));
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

    r = run({"macro"});
    EXPECT_EQ(r.err, format(1079));
    EXPECT_TRUE(r.exited(255)) << r.status;

    // Eleven nested levels: the eleventh is refused and the ten go on to their end.
    {
        std::ofstream self(dir.file("self.mac"));
        self << "macro self.mac\n";
    }
    r = run({"macro", "self.mac", "-quiet"});
    EXPECT_TRUE(r.exited(0)) << r.status;
    EXPECT_EQ(r.err, format(1145));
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
