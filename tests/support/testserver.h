// Test and benchmark support: one loopback test server (tools/testsrv) on a temporary state directory, started
// with an init file, its port read from its first output line, its verb log read back, and stopped at the end
// of the scope. Every wait is bounded.
#pragma once
#include "tests/support/extcmd.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testserver {

// An init for a client's ordinary start: the node NODE1 with the password secret1, authentication on, and the
// STANDARD policy domain with its default management class and backup copy group.
inline const char *const kNodeWithPolicy = "SET AUTHENTICATION ON\n"
                                           "REGISTER NODE NODE1 secret1\n"
                                           "DEFINE DOMAIN STANDARD\n"
                                           "DEFINE POLICYSET STANDARD STANDARD\n"
                                           "DEFINE MGMTCLASS STANDARD STANDARD STANDARD\n"
                                           "DEFINE COPYGROUP STANDARD STANDARD STANDARD\n"
                                           "ASSIGN DEFMGMTCLASS STANDARD STANDARD STANDARD\n"
                                           "ACTIVATE POLICYSET STANDARD STANDARD\n";

// The server of this build: under VRK_BINARY_DIR when it is set, else beside the running program's folder
// (tests and benchmarks sit one level below the build directory).
inline std::string serverPath()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    if (bin && *bin) return std::string(bin) + "/tools/testsrv/vrktestsrv";
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "tools/testsrv/vrktestsrv").string();
}

class TestServer {
public:
    TestServer() : dir_(temp_.ok() ? temp_.file("srv") : std::string()) {}
    ~TestServer() { stop(); }
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // Starts the server with the given init commands (one a line) on the given port (0: one the system
    // picks); false when it did not report its port within ten seconds. A server that could not start may be
    // started again.
    bool start(const std::string &init, int port = 0)
    {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        if (dir_.empty() || !std::filesystem::create_directories(dir_)) return false;
        std::string initPath = dir_ + "/init.txt";
        std::ofstream(initPath) << init;
        std::vector<std::string> args = {serverPath(), "--dir", dir_ + "/state", "--port", std::to_string(port),
                                         "--idle",     "300",   "--init",        initPath};
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::vector<char *> argv;
            for (auto &a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            struct pollfd p {
                out[0], POLLIN, 0
            };
            if (poll(&p, 1, 100) <= 0) continue;
            char c[64];
            ssize_t r = read(out[0], c, sizeof c);
            if (r <= 0) break;
            line.append(c, static_cast<size_t>(r));
        }
        close(out[0]);
        port_ = atoi(line.c_str());
        if (port_ <= 0) stop();
        return port_ > 0;
    }

    // Starts the server on a port that an option file can name: TCPPORT takes at most 32767, below the range
    // the system hands out, so the port is drawn from 10000 to 32767, again while the server finds it taken.
    bool startNameable(const std::string &init)
    {
        std::mt19937 draw(std::random_device{}());
        for (int attempt = 0; attempt < 20; ++attempt)
            if (start(init, std::uniform_int_distribution<int>(10000, 32767)(draw))) return true;
        return false;
    }

    // SIGTERM, then SIGKILL when the server has not ended within five seconds.
    void stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int waited = 0; waited < 5000; waited += 20) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            usleep(20000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    int port() const { return port_; }
    // The server's state directory (its database, data/ and the logs).
    std::string stateDir() const { return dir_ + "/state"; }

    // The lines of the verb log since the server's last start. A line still being written (no line end yet)
    // is left for a later read.
    std::vector<std::string> verbLog() const
    {
        std::ifstream in(dir_ + "/state/verbs.log");
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break;
            if (line.rfind("* start", 0) == 0) lines.clear();
            lines.push_back(line);
        }
        return lines;
    }

    // Whether every session that opened at or after line from has logged its close.
    static bool sessionsClosed(const std::vector<std::string> &lines, size_t from = 0)
    {
        std::vector<std::string> open;
        for (size_t i = from; i < lines.size(); ++i) {
            const std::string &l = lines[i];
            if (l.empty() || l[0] != 'S') continue;
            const std::string tag = l.substr(0, l.find(' '));
            if (l.compare(tag.size(), 6, " open ") == 0) open.push_back(tag);
            else if (l.compare(tag.size(), 7, " close ") == 0)
                open.erase(std::remove(open.begin(), open.end(), tag), open.end());
        }
        return open.empty();
    }

    // The verb log once every session that opened at or after line from has logged its close. A session's
    // last lines (its SignOff, its close) are written on the server's thread and may come after its client has
    // ended, so a test reads what a finished run sent, or marks where the next run begins, only from here.
    // Waits up to ms, then gives the log as it stands.
    std::vector<std::string> settledLog(size_t from = 0, int ms = 20000) const
    {
        for (int waited = 0;; waited += 20) {
            std::vector<std::string> lines = verbLog();
            if (sessionsClosed(lines, from) || waited >= ms) return lines;
            usleep(20000);
        }
    }

    // The log lines of one session ("S1 ..."), without the session prefix; waits up to ten seconds for a
    // line starting with untilPrefix when one is given (the server writes its log on its own thread).
    std::vector<std::string> sessionLog(unsigned session, const std::string &untilPrefix = "") const
    {
        std::string tag = "S" + std::to_string(session) + " ";
        for (int waited = 0;; waited += 20) {
            std::vector<std::string> mine;
            bool found = untilPrefix.empty();
            for (const std::string &l : verbLog()) {
                if (l.rfind(tag, 0) != 0) continue;
                mine.push_back(l.substr(tag.size()));
                if (!found && mine.back().rfind(untilPrefix, 0) == 0) found = true;
            }
            if (found || waited >= 10000) return mine;
            usleep(20000);
        }
    }

    // Where the server keeps the data of the copy with this id, from the verb log's "stored" line of its
    // commit: a pack file of the state directory, the offset of the data in it and its size. Empty path when
    // the copy has no data or no such line is there.
    struct StoredData {
        std::string path;
        uint64_t offset = 0, size = 0;
    };
    StoredData storedData(uint64_t id) const
    {
        const std::string head = "stored id=" + std::to_string(id) + " ";
        for (const std::string &l : verbLog()) {
            size_t at = l.find(head);
            if (at == std::string::npos) continue;
            auto field = [&](const char *name) {
                size_t p = l.find(std::string(" ") + name + "=", at);
                if (p == std::string::npos) return std::string();
                p += strlen(name) + 2;
                return l.substr(p, l.find(' ', p) - p);
            };
            StoredData d;
            if (field("file") == "-" || field("file").empty()) return d;
            d.path = stateDir() + "/data/" + field("file");
            d.offset = std::stoull(field("at"));
            d.size = std::stoull(field("size"));
            return d;
        }
        return {};
    }
    // The stored data of a copy as the server keeps it; empty when there is none.
    std::string storedBytes(uint64_t id) const
    {
        StoredData d = storedData(id);
        if (d.path.empty()) return "";
        std::ifstream in(d.path, std::ios::binary);
        std::string out(d.size, '\0');
        in.seekg(static_cast<std::streamoff>(d.offset));
        in.read(out.data(), static_cast<std::streamsize>(d.size));
        return in ? out : std::string();
    }

private:
    vrktest::TempDir temp_;
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace testserver
