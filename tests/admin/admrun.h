// Test support: vrkadmc run as a program against the loopback test server. A temporary VRK_DIR holds the
// message repository and a system option file naming the server; VRK_CONFIG a user option file; VRK_LOG the
// error log. The program runs with its input from a text (a pipe) or on a pseudo-terminal, bounded in time.
#pragma once
#include "tests/admin/ptyrun.h"
#include "tests/support/extcmd.h"
#include "tests/support/testserver.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace admrun {

inline std::string programPath()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/admin/vrkadmc";
}

inline std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunResult {
    int status = -1; // exit code; -1 when it did not exit by itself in time
    std::string out, err;
};

// The administrator BOSS with password BOSSPW and the node ALPHA on a fresh server.
constexpr const char *kInit = "REGISTER ADMIN boss bosspw\nREGISTER NODE alpha secret1 CONTACT \"Jane Doe\"\n";

class AdmProgramTest : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    testserver::TestServer server;

    // Starts the server with the init commands on a port the system option file can name.
    void start(const std::string &init = kInit, const std::string &userOptions = "")
    {
        ASSERT_TRUE(server.startNameable(init));
        std::string repository = readAll(std::string(VRK_BINARY_DIR) + "/vrcameng.txt");
        ASSERT_FALSE(repository.empty());
        std::ofstream(dir.file("vrcameng.txt"), std::ios::binary) << repository;
        std::ofstream(dir.file("vrk.sys")) << "SERVERNAME TEST\n  TCPSERVERADDRESS 127.0.0.1\n  TCPPORT "
                                           << server.port() << "\n  PASSWORDDIR " << dir.file("") << "\n";
        std::ofstream(dir.file("vrk.opt")) << userOptions;
    }
    std::vector<std::string> environment() const
    {
        return {"VRK_DIR=" + dir.file(""), "VRK_CONFIG=" + dir.file("vrk.opt"), "VRK_LOG=" + dir.file(""), "LANG=C",
                "PATH=/usr/bin:/bin"};
    }
    std::vector<char *> cArgs(const std::vector<std::string> &args, std::vector<std::string> &keep) const
    {
        keep = args;
        keep.insert(keep.begin(), programPath());
        std::vector<char *> out;
        for (std::string &a : keep) out.push_back(a.data());
        out.push_back(nullptr);
        return out;
    }

    // Runs the program with input from a pipe; output and errors into files, read back.
    RunResult run(const std::vector<std::string> &args, const std::string &input = "", int timeoutMs = 20000)
    {
        RunResult r;
        std::string in = dir.file("stdin.txt"), out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
        std::ofstream(in) << input;
        std::vector<std::string> keep, envKeep = environment();
        std::vector<char *> argv = cArgs(args, keep), envp;
        for (std::string &e : envKeep) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = fork();
        if (pid < 0) return r;
        if (pid == 0) {
            // Standard input a pipe, as from a script.
            int p[2];
            if (pipe(p) != 0) _exit(126);
            std::string text = readAll(in);
            if (fork() == 0) {
                close(p[0]);
                ssize_t done = write(p[1], text.data(), text.size());
                (void)done;
                _exit(0);
            }
            close(p[1]);
            dup2(p[0], 0);
            freopen(out.c_str(), "w", stdout);
            freopen(err.c_str(), "w", stderr);
            chdir(dir.file("").c_str());
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        r.status = ptyrun::reap(pid, timeoutMs);
        r.out = readAll(out);
        r.err = readAll(err);
        return r;
    }

    // Runs the program on a terminal of 24 x 80, typing the answers.
    ptyrun::Result runOnTerminal(const std::vector<std::string> &args, const std::vector<ptyrun::Answer> &answers,
                                 int rows = 24, int columns = 80)
    {
        std::vector<std::string> keep, envKeep = environment();
        envKeep.push_back("TERM=dumb");
        std::vector<char *> argv = cArgs(args, keep), envp;
        for (std::string &e : envKeep) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string where = dir.file("");
        return ptyrun::run(
            [&] {
                if (chdir(where.c_str()) != 0) _exit(126);
                execve(argv[0], argv.data(), envp.data());
                _exit(127);
            },
            rows, columns, answers);
    }

    // The AdmCmd verbs the server received, each as "commit confirm command", once every session has logged
    // its end: a command the server answers with nothing (HALT) may be logged after the program has ended.
    std::vector<std::string> commands(unsigned session = 0) const
    {
        std::vector<std::string> out;
        for (const std::string &line : server.settledLog()) {
            if (line.find(" in 240 AdmCmd ") == std::string::npos) continue;
            if (session && line.rfind("S" + std::to_string(session) + " ", 0) != 0) continue;
            auto field = [&](const std::string &key) {
                size_t at = line.find(" " + key + "=");
                if (at == std::string::npos) return std::string();
                at += key.size() + 2;
                return line.substr(at, line.find(' ', at) - at);
            };
            std::string cmd = field("cmd");
            for (size_t at; (at = cmd.find("\\x20")) != std::string::npos;) cmd.replace(at, 4, " ");
            out.push_back(field("commit") + " " + field("confirm") + " " + cmd);
        }
        return out;
    }
    std::string file(const std::string &name, const std::string &text)
    {
        std::ofstream(dir.file(name)) << text;
        return dir.file(name);
    }
};

} // namespace admrun
