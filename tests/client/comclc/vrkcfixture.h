// Test support for running the vrkc program as a user would: its option files, message repository and logs
// in a temporary directory named by VRK_DIR, VRK_CONFIG, VRK_LOG and PASSWORDDIR, the loopback test server on a
// port the option files can name, a batch run with its standard streams in pipes, and an interactive run whose
// output is watched while the test types or signals. Every wait has a deadline.
#pragma once
#include "tests/client/comclc/termtest.h"
#include "tests/support/extcmd.h"
#include "tests/support/testserver.h"
#include "tests/support/tracecapture.h"
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vrkcfixture {

// Test-server commands for node NODE1 (password secret1) in domain D, whose active policy set S has the
// default class C with a backup and an archive copy group.
inline const std::string kOneNode = "SET AUTHENTICATION ON\n"
                                    "REGISTER NODE NODE1 secret1\n"
                                    "DEFINE DOMAIN D\nDEFINE POLICYSET D S\nDEFINE MGMTCLASS D S C\n"
                                    "DEFINE COPYGROUP D S C TYPE BACKUP\nDEFINE COPYGROUP D S C TYPE ARCHIVE\n"
                                    "ASSIGN DEFMGMTCLASS D S C\nACTIVATE POLICYSET D S\nUPDATE NODE NODE1 DOMAIN D\n";

inline std::string programPath()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/programs/vrkc";
}

// A run of vrkc whose standard output and error the test reads while it runs and whose standard input it writes.
class Interactive {
public:
    ~Interactive() { finish(0); }

    bool start(const std::function<void()> &execBody)
    {
        int in[2], out[2], err[2];
        if (pipe(in) || pipe(out) || pipe(err)) return false;
        fflush(stdout);
        fflush(stderr);
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
            execBody();
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        ::signal(SIGPIPE, SIG_IGN);
        return true;
    }
    // Waits until the output holds text -> false at the deadline or when the program ended first.
    bool waitFor(const std::string &text, int ms = termtest::kDeadlineMs)
    {
        auto until = termtest::Clock::now() + std::chrono::milliseconds(ms);
        while (termtest::Clock::now() < until) {
            drain();
            if (out.find(text) != std::string::npos) return true;
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                pid_ = -1;
                drain();
                return out.find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // True while the program has not ended.
    bool running()
    {
        int status;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            pid_ = -1;
        }
        return pid_ > 0;
    }
    void type(const std::string &text)
    {
        if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) {}
    }
    void signal(int sig)
    {
        if (pid_ > 0) kill(pid_, sig);
    }
    pid_t pid() const { return pid_; }
    // Answers every appearance of prompt in the output with answer until the program ends (or ms pass);
    // onFirst runs just before the first answer -> the wait status as finish() gives it.
    int answerEach(const std::string &prompt, const std::string &answer, const std::function<void()> &onFirst, int ms)
    {
        auto until = termtest::Clock::now() + std::chrono::milliseconds(ms);
        size_t answered = 0;
        while (pid_ > 0 && termtest::Clock::now() < until) {
            drain();
            size_t seen = 0;
            for (size_t at = out.find(prompt); at != std::string::npos; at = out.find(prompt, at + 1)) ++seen;
            for (; answered < seen; ++answered) {
                if (answered == 0 && onFirst) onFirst();
                type(answer);
            }
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                pid_ = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return finish(0);
    }
    // Closes standard input and waits for the end -> the wait status, -1 when the program had to be killed.
    int finish(int ms = termtest::kDeadlineMs)
    {
        if (in_ >= 0) close(in_);
        in_ = -1;
        if (pid_ > 0) {
            auto until = termtest::Clock::now() + std::chrono::milliseconds(ms);
            int status = 0;
            while (termtest::Clock::now() < until && waitpid(pid_, &status, WNOHANG) != pid_) {
                drain();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (waitpid(pid_, &status, WNOHANG) == pid_ || termtest::Clock::now() < until) status_ = status;
            else status_ = termtest::reap(pid_, 0);
            pid_ = -1;
        }
        drain();
        for (int *fd : {&out_, &err_})
            if (*fd >= 0) close(*fd), *fd = -1;
        return status_;
    }
    std::string out, err;

private:
    void drain()
    {
        if (out_ >= 0) termtest::drainInto(out_, out);
        if (err_ >= 0) termtest::drainInto(err_, err);
    }
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    int status_ = -1;
};

class Program : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    testserver::TestServer server;
    tracecapture::TraceCapture messages;
    int port = 1599;                  // nobody listens there unless a test starts the server
    std::string stanzaOptions;        // further lines of the server stanza in vrk.sys
    std::function<void()> beforeExec; // run in the child just before the program is started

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
            << "\n   NODENAME node1\n   PASSWORDACCESS PROMPT\n   PASSWORDDIR " << dir.file("") << "\n"
            << stanzaOptions;
        std::ofstream opt(dir.file("vrk.opt"));
        opt << "SERVERNAME srv1\n";
    }
    void startServer(const std::string &init)
    {
        ASSERT_TRUE(server.startNameable(init));
        port = server.port();
        writeOptions();
    }
    void environment() const
    {
        setenv("VRK_DIR", dir.file("").c_str(), 1);
        setenv("VRK_CONFIG", dir.file("vrk.opt").c_str(), 1);
        setenv("VRK_LOG", dir.file("").c_str(), 1);
    }
    [[noreturn]] void exec(const std::vector<std::string> &words) const
    {
        environment();
        if (chdir(dir.file("").c_str()) != 0) _exit(126);
        if (beforeExec) beforeExec();
        std::string path = programPath();
        std::vector<char *> argv{path.data()};
        std::vector<std::string> copy = words;
        for (auto &w : copy) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    termtest::PipeRun run(const std::vector<std::string> &words, const std::string &input = "", int ms = 20000)
    {
        return termtest::runWithPipes([&]() -> std::string { exec(words); }, input, ms);
    }
    // Another program of the build (its path below the build directory, "admin/vrkadmc") run as run() runs
    // vrkc: the test's option files and directories, standard input holding input, then its end.
    termtest::PipeRun runProgram(const std::string &relative, const std::vector<std::string> &words,
                                 const std::string &input = "", int ms = 30000)
    {
        return termtest::runWithPipes(
            [&]() -> std::string {
                environment();
                if (chdir(dir.file("").c_str()) != 0) _exit(126);
                if (beforeExec) beforeExec();
                const char *bin = getenv("VRK_BINARY_DIR");
                std::string path = std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/" + relative;
                std::vector<std::string> copy = words;
                std::vector<char *> argv{path.data()};
                for (std::string &w : copy) argv.push_back(w.data());
                argv.push_back(nullptr);
                execv(path.c_str(), argv.data());
                _exit(127);
            },
            input, ms);
    }
    bool startInteractive(Interactive &child, const std::vector<std::string> &words)
    {
        return child.start([&] { exec(words); });
    }
    // The verb-log lines from line mark on, once every session opened there has logged its end (the server
    // writes its log on its own thread, so a session's last lines may come after the program's end).
    std::vector<std::string> verbLinesSince(size_t mark) const
    {
        std::vector<std::string> lines = server.settledLog(mark);
        if (mark >= lines.size()) return {};
        return {lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end()};
    }
    std::string errorLog() const
    {
        std::ifstream in(dir.file("vrkerror.log"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string banner() { return termtest::format(11000, 3, 1, 0, 8, " "); }
};

// A program run whose test tree is a file space of its own (VIRTUALMOUNTPOINT), with the mark in the verb log
// from which a test reads what its runs sent.
class TreeProgram : public Program {
protected:
    std::string tree;
    std::string password = "secret1"; // of the node the option files name
    size_t logMark = 0;

    void SetUp() override
    {
        Program::SetUp();
        tree = dir.file("tree");
        ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
        stanzaOptions = "   VIRTUALMOUNTPOINT " + tree + "\n";
    }
    // A file of the tree (rel begins with "/"), its directories made as needed.
    void file(const std::string &rel, const std::string &text = "data")
    {
        std::filesystem::create_directories(std::filesystem::path(tree + rel).parent_path());
        std::ofstream(tree + rel) << text;
    }
    // A batch run with the node's password, the verb log marked before it once the runs before have ended there.
    termtest::PipeRun vrkc(std::vector<std::string> words, const std::string &input = "")
    {
        logMark = server.settledLog().size();
        words.push_back("-password=" + password);
        return run(words, input, 60000);
    }
};

} // namespace vrkcfixture
