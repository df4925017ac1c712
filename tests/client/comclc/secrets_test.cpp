// Passwords given to vrkc and vrkadmc stay out of sight: the process list and the process's command line do
// not show a -PASSWORD= value, nor the password of a vrkadmc command (also one given as a single argument),
// while the program runs, and the texts made from a command line or a command (messages about it, the echo of
// a command, the output file) show it as asterisks, on the screen and in the error log. Each program runs
// against the loopback test server with its files in a temporary directory.
#include "tests/support/extcmd.h"
#include "tests/support/testserver.h"
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string binary(const char *program)
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/" + program;
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a program showed and left behind, and what the system showed of it while it ran.
struct Seen {
    std::string cmdline, ps, screen, errorLog, outputFile;
    bool waited = false; // the program was still running when cmdline and ps were read
    int status = -1;
};

class Secrets : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    testserver::TestServer server;
    int silentListener = -1; // when set, a socket the program signs on to and that never answers

    void TearDown() override
    {
        if (silentListener >= 0) close(silentListener);
    }
    // Points the option files at a listener on 127.0.0.1 that accepts and never answers, on a port TCPPORT
    // takes (below 32768).
    bool useSilentServer()
    {
        silentListener = socket(AF_INET, SOCK_STREAM, 0);
        if (silentListener < 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const uint16_t first = static_cast<uint16_t>(20000 + getpid() % 10000);
        for (uint16_t port = first; port < first + 2000; ++port) {
            a.sin_port = htons(port);
            if (bind(silentListener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) continue;
            if (listen(silentListener, 1) != 0) return false;
            std::ofstream(dir.file("vrk.sys"))
                << "SERVERNAME TEST\n  TCPSERVERADDRESS 127.0.0.1\n  TCPPORT " << port << "\n";
            return true;
        }
        return false;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(server.startNameable("REGISTER ADMIN boss AdminPw1\nREGISTER NODE node1 NodePw1\n"));
        std::ofstream(dir.file("vrcameng.txt"), std::ios::binary) << readAll(binary("vrcameng.txt"));
        std::ofstream(dir.file("vrk.sys"))
            << "SERVERNAME TEST\n  TCPSERVERADDRESS 127.0.0.1\n  TCPPORT " << server.port()
            << "\n  NODENAME node1\n  PASSWORDDIR " << dir.file("") << "\n";
        std::ofstream(dir.file("vrk.opt")) << "SERVERNAME TEST\n";
    }

    // Runs program with args. For a program that waits for input, standard input stays open until the program
    // reads it, and the process list and command line are read while it waits; then input is written and closed.
    Seen run(const char *program, const std::vector<std::string> &args, const std::string &input, bool waits)
    {
        Seen seen;
        std::string path = binary(program), out = dir.file("out.txt");
        std::remove(dir.file("vrkerror.log").c_str());
        std::vector<std::string> env = {"VRK_DIR=" + dir.file(""), "VRK_CONFIG=" + dir.file("vrk.opt"),
                                        "VRK_LOG=" + dir.file(""), "LANG=C", "PATH=/usr/bin:/bin"};
        std::vector<std::string> words = args;
        words.insert(words.begin(), path);
        std::vector<char *> argv, envp;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int in[2];
        if (pipe(in) != 0) return seen;
        pid_t pid = fork();
        if (pid == 0) {
            close(in[1]);
            dup2(in[0], 0);
            if (!freopen(out.c_str(), "w", stdout) || dup2(1, 2) < 0 || chdir(dir.file("").c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(in[0]);
        // A process blocked in read(2) on its standard input shows system call 0 on descriptor 0.
        auto readingInput = [pid] {
            return readAll("/proc/" + std::to_string(pid) + "/syscall").rfind("0 0x0 ", 0) == 0;
        };
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        bool ended = false;
        while (waits && std::chrono::steady_clock::now() < until && !readingInput())
            if ((ended = waitpid(pid, &status, WNOHANG) == pid)) break;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A program that signs on to the silent listener is held there: it has read its command line by then.
        int held = -1;
        if (silentListener >= 0 && !ended) {
            pollfd p{silentListener, POLLIN, 0};
            if (poll(&p, 1, 10000) == 1) held = accept(silentListener, nullptr, nullptr);
        }
        if ((waits && !ended && readingInput()) || held >= 0) {
            seen.waited = true;
            seen.cmdline = readAll("/proc/" + std::to_string(pid) + "/cmdline");
            std::vector<unsigned char> ps;
            std::string psOut = dir.file("ps.txt");
            vrktest::runProgram({"ps", "-ww", "-o", "args=", "-p", std::to_string(pid)}, "", psOut);
            seen.ps = readAll(psOut);
        }
        if (held >= 0) close(held);
        if (!ended) {
            ssize_t n = write(in[1], input.data(), input.size());
            (void)n;
        }
        close(in[1]);
        if (!ended) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!ended) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        seen.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        seen.screen = readAll(out);
        seen.errorLog = readAll(dir.file("vrkerror.log"));
        seen.outputFile = readAll(dir.file("saved.txt"));
        return seen;
    }
};

TEST_F(Secrets, PasswordsAreNeverShown)
{
    const std::string longValue = "LongPw7" + std::string(1000, 'x');
    struct Case {
        const char *name;
        const char *program;
        std::vector<std::string> args;
        std::string input;
        const char *secret;
        bool waits;        // runs until its input ends: the process list and command line are read meanwhile
        const char *shown; // what the screen shows in the password's place, or null
        bool logged;       // the text with the password is an error, written to the error log
    } cases[] = {
        {"vrkc waiting at its prompt",
         "programs/vrkc",
         {"-password=NodePw1"},
         "quit\n",
         "NodePw1",
         true,
         nullptr,
         false},
        {"vrkc, a quote left open before the option",
         "programs/vrkc",
         {"q", "session", "\"abc", "-password=Quote2"},
         "",
         "Quote2",
         false,
         "-password=********",
         true},
        {"vrkc, a quote left open in the value",
         "programs/vrkc",
         {"q", "session", "-pass=\"Quote3"},
         "",
         "Quote3",
         false,
         "-pass=********",
         true},
        {"vrkc, a typed line with a quote left open",
         "programs/vrkc",
         {"loop"},
         "q session \"x -pas=Typed4\nquit\n",
         "Typed4",
         true,
         "-pas=********",
         true},
        {"vrkadmc waiting at its prompt",
         "admin/vrkadmc",
         {"-admin=boss", "-pa=AdminPw1"},
         "quit\n",
         "AdminPw1",
         true,
         nullptr,
         false},
        {"vrkadmc, an argument too long",
         "admin/vrkadmc",
         {"-admin=boss", "-password=" + longValue},
         "",
         "LongPw7",
         false,
         "-password=********",
         true},
        {"vrkadmc, a password that is no valid option",
         "admin/vrkadmc",
         {"-admin=boss", "-pa=" + longValue.substr(0, 80)},
         "",
         "LongPw7",
         false,
         "pa=********",
         true},
        {"vrkadmc, the echo of a batch command",
         "admin/vrkadmc",
         {"-admin=boss", "-password=AdminPw1", "-echoall", "register", "node", "node9", "Batch8"},
         "",
         "Batch8",
         false,
         "register node node9 ********",
         false},
        {"vrkadmc, typed commands in the output file",
         "admin/vrkadmc",
         {"-admin=boss", "-password=AdminPw1", "-outfile=saved.txt"},
         "update admin boss AdminPw1\nreg n nodeA Typed9\n",
         "Typed9",
         true,
         "reg n nodeA ********",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen = run(c.program, c.args, c.input, c.waits);
        EXPECT_NE(seen.status, -1) << seen.screen;
        if (c.waits) { EXPECT_TRUE(seen.waited) << seen.screen; }
        EXPECT_EQ(seen.cmdline.find(c.secret), std::string::npos) << "command line: " << seen.cmdline;
        EXPECT_EQ(seen.ps.find(c.secret), std::string::npos) << "ps: " << seen.ps;
        EXPECT_EQ(seen.screen.find(c.secret), std::string::npos) << "screen: " << seen.screen;
        EXPECT_EQ(seen.errorLog.find(c.secret), std::string::npos) << "error log: " << seen.errorLog;
        EXPECT_EQ(seen.outputFile.find(c.secret), std::string::npos) << "output file: " << seen.outputFile;
        if (c.shown) { EXPECT_NE((seen.screen + seen.outputFile).find(c.shown), std::string::npos) << seen.screen; }
        if (c.logged) { EXPECT_NE(seen.errorLog.find("********"), std::string::npos) << seen.errorLog; }
        std::remove(dir.file("saved.txt").c_str());
    }
}

// A batch command given as one quoted argument: its password is hidden from the process list as it is when the
// command comes as separate words. The program is held at its sign-on, after it has read its command line.
TEST_F(Secrets, APasswordInsideOneCommandArgumentIsHidden)
{
    ASSERT_TRUE(useSilentServer());
    const struct {
        const char *command, *secret;
    } cases[] = {
        {"register node node9 Whole1", "Whole1"},
        {"UPDATE ADMIN boss Whole2", "Whole2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        Seen seen = run("admin/vrkadmc", {"-admin=boss", "-password=AdminPw1", c.command}, "", false);
        ASSERT_TRUE(seen.waited) << seen.screen;
        EXPECT_NE(seen.cmdline.find(std::string(c.command).substr(0, 10)), std::string::npos) << seen.cmdline;
        EXPECT_EQ(seen.cmdline.find(c.secret), std::string::npos) << "command line: " << seen.cmdline;
        EXPECT_EQ(seen.ps.find(c.secret), std::string::npos) << "ps: " << seen.ps;
        EXPECT_EQ(seen.screen.find(c.secret), std::string::npos) << "screen: " << seen.screen;
    }
}

} // namespace
