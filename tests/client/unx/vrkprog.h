// Test support for running the vrk program as a user meets it: one X session (Xvfb with mwm) per test process,
// the loopback test server, and per test a directory that is the client's home, its client directory (option
// files, the numbered message repository, the help files), its log and password directory and its working
// directory. The program runs with the UI hook on a private socket there; the test finds its windows by title
// and through the hook, drives it with xdotool, and reads its exit status, standard error, the verb log and the
// settings file. Every wait has a deadline and the program is killed when the test ends.
#pragma once
#include <gtest/gtest.h>
#include "tests/support/extcmd.h"
#include "tests/support/testserver.h"
#include "tests/support/uitree.h"
#include "tests/support/xsession.h"
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vrkprog {

inline std::string buildPath(const std::string &name)
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/" + name;
}

inline vrktest::XSession &xsession()
{
    static vrktest::XSession session;
    return session;
}

using vrktest::readText;

class VrkProgram : public ::testing::Test {
protected:
    vrktest::XSession *session = nullptr;
    vrktest::TempDir dir;
    testserver::TestServer server;
    int port = 1599; // nobody listens there unless the test starts the server
    std::string userOptions = "SERVERNAME srv1\n";
    std::string nodeName = "node1";
    std::string stanzaOptions; // further lines of the server stanza in vrk.sys
    std::string hookSocket;
    pid_t pid = -1;
    int status = -1;

    void SetUp() override
    {
        if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (tools/install-deps)";
        session = &xsession();
        if (!session->ok()) GTEST_SKIP() << session->problem();
        ASSERT_TRUE(dir.ok());
        std::filesystem::copy_file(buildPath("nls-numbered/vrcameng.txt"), dir.file("vrcameng.txt"));
        std::filesystem::create_directories(dir.file("en_US"));
        for (const char *f : {"vrkhelp.key", "vrkhelp.text"})
            std::filesystem::copy_file(buildPath(std::string("en_US/") + f), dir.file(std::string("en_US/") + f));
        hookSocket = vrktest::uiHookSocketIn(dir.file(""));
        writeOptions();
    }
    void TearDown() override
    {
        if (pid > 0) {
            if (HasFailure() && session) {
                const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
                session->keepScreenshotOfFailure(std::string(info->test_suite_name()) + "." + info->name());
            }
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    void writeOptions()
    {
        std::ofstream(dir.file("vrk.sys")) << "SERVERNAME srv1\n   COMMMETHOD TCPIP\n   TCPSERVERADDRESS 127.0.0.1\n"
                                              "   TCPPORT "
                                           << port << "\n   NODENAME " << nodeName
                                           << "\n   PASSWORDACCESS PROMPT\n   PASSWORDDIR " << dir.file("") << "\n"
                                           << stanzaOptions;
        std::ofstream(dir.file("vrk.opt")) << userOptions;
    }
    void startServer(const std::string &more = "")
    {
        // The option files take ports up to 32767, below the range the system hands out.
        bool started = false;
        for (int attempt = 0; attempt < 20 && !started; ++attempt)
            started = server.start(testserver::kNodeWithPolicy + more, 20000 + (getpid() * 7 + attempt * 131) % 12000);
        ASSERT_TRUE(started);
        port = server.port();
        writeOptions();
    }

    // Starts vrk with the arguments, LANG as given.
    void start(const std::vector<std::string> &words, const std::string &lang = "C")
    {
        fflush(stdout);
        fflush(stderr);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string d = dir.file("");
            setenv("HOME", d.c_str(), 1);
            setenv("VRK_DIR", d.c_str(), 1);
            setenv("VRK_CONFIG", dir.file("vrk.opt").c_str(), 1);
            setenv("VRK_LOG", d.c_str(), 1);
            setenv("LANG", lang.c_str(), 1);
            setenv("LC_ALL", "C", 1);
            setenv("VRK_UITEST", hookSocket.c_str(), 1);
            setenv("DISPLAY", session->display().c_str(), 1);
            setenv("XAUTHORITY", session->authority().c_str(), 1);
            if (chdir(d.c_str()) != 0) _exit(126);
            int out = open(dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0) _exit(126);
            dup2(out, 1);
            dup2(err, 2);
            std::string path = buildPath("programs/vrk");
            std::vector<std::string> copy = {path, "-xrm", "*fontList: fixed"};
            copy.insert(copy.end(), words.begin(), words.end());
            std::vector<char *> argv;
            for (std::string &w : copy) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
    }
    // Waits for the end -> true with status set; false when the program still runs after ms.
    bool waitExit(long ms = 20000)
    {
        long end = vrktest::monotonicMs() + ms;
        while (vrktest::monotonicMs() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            usleep(20000);
        }
        return false;
    }
    bool running()
    {
        if (pid <= 0) return false;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }
    int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    std::string err() const { return readText(dir.file("stderr.txt")); }
    std::string settings() const { return readText(dir.file(".zomarc")); }

    vrktest::UiTree tree() const { return vrktest::uiTree(hookSocket, nullptr, 3000); }
    // The first visible shell whose title is the text.
    static const vrktest::UiWidget *shellTitled(const vrktest::UiTree &t, const std::string &title)
    {
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.visible && w.has("title") && w.get("title") == title) return &w;
        return nullptr;
    }
    // Polls the hook until a widget the test accepts is there (the tree stays in t).
    template <typename Match> const vrktest::UiWidget *waitFor(vrktest::UiTree &t, Match match, long ms = 15000)
    {
        long end = vrktest::monotonicMs() + ms;
        do {
            t = tree();
            if (const vrktest::UiWidget *w = match(t)) return w;
            usleep(50000);
        } while (vrktest::monotonicMs() < end && running());
        return nullptr;
    }
    // A visible widget of the shell titled title that satisfies the test.
    template <typename Match>
    const vrktest::UiWidget *waitInWindow(vrktest::UiTree &t, const std::string &title, Match match, long ms = 15000)
    {
        return waitFor(
            t,
            [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
                // Several windows may share a title (the main window and the message boxes).
                std::set<std::string> shells;
                for (const vrktest::UiWidget &w : tr.widgets)
                    if (w.visible && w.has("title") && w.get("title") == title) shells.insert(w.shell);
                for (const vrktest::UiWidget &w : tr.widgets)
                    if (shells.count(w.shell) && w.visible && match(w)) return &w;
                return nullptr;
            },
            ms);
    }
    // The push button labelled label in the window titled title.
    const vrktest::UiWidget *waitButton(vrktest::UiTree &t, const std::string &title, const std::string &label)
    {
        return waitInWindow(t, title,
                            [&](const vrktest::UiWidget &w) { return w.cls == "XmPushButton" && w.label() == label; });
    }
    bool click(const vrktest::UiWidget *w)
    {
        if (!w) return false;
        bool ok = session->click(w->centreX(), w->centreY());
        usleep(150000);
        return ok;
    }
    // For a dialog that has just popped up: waits, three seconds at most, until the widget of the window titled
    // title that the test accepts is sensitive and stands where it stood a moment before (the window manager may
    // still be placing the dialog, and a click at its first position would miss), then clicks it.
    template <typename Match> bool clickSettled(const std::string &title, Match match)
    {
        vrktest::UiTree t;
        return click(vrktest::settledWidget(
            t, [&](vrktest::UiTree &tr, long ms) { return waitInWindow(tr, title, match, ms); }, 15000, 1000));
    }
    // The main window of a started client, and Alt+F4 on it.
    const vrktest::UiWidget *mainWindow(vrktest::UiTree &t)
    {
        return waitInWindow(t, "[15322]", [](const vrktest::UiWidget &w) { return w.label() == "[15324]"; });
    }
    bool closeWithAltF4(const vrktest::UiWidget *insideWindow)
    {
        if (!click(insideWindow)) return false;
        return session->key({"alt+F4"});
    }
    // The names of the verbs the client sent, in order; with ended, once every session has logged its end (a
    // session's last verb, its SignOff, may be logged after the program has ended).
    std::vector<std::string> clientVerbs(bool ended = false) const
    {
        std::vector<std::string> verbs;
        for (const std::string &line : ended ? server.settledLog() : server.verbLog()) {
            std::istringstream words(line);
            std::string sessionTag, direction, number, name;
            words >> sessionTag >> direction >> number >> name;
            if (direction == "in") verbs.push_back(name);
        }
        return verbs;
    }
    bool anySession() const
    {
        for (const std::string &line : server.verbLog())
            if (line.find(" open ") != std::string::npos) return true;
        return false;
    }
};

// The program started against the test server with the node's password, its main window shown.
class SignedOnVrk : public VrkProgram {
protected:
    void SetUp() override
    {
        VrkProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        startServer();
        start({"-PASSWORD=secret1"});
        vrktest::UiTree t;
        ASSERT_NE(mainWindow(t), nullptr) << err();
    }
};

} // namespace vrkprog
