// Test support for the window toolkit: a private virtual X server (Xvfb) per test process, on a display
// number the server picks itself (-displayfd), so parallel test processes never collide. Started on first use
// with one screen per depth asked for, bounded in time, and killed when the process ends (also when it dies:
// the server gets SIGKILL when its parent goes away). DISPLAY is pointed at its first screen.
#pragma once
#include "client/unx/motif/motapp.h"
#include <Xm/Xm.h>
#include <Xm/MessageB.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// Sanitizer build: Motif keeps the default render table that it makes for each newly opened display where
// the next display's table replaces it, so a test that opens several displays in one process (the window
// client opens one) sees those tables as leaked. Only that allocation site is suppressed; finding it needs
// the full unwinder, because the toolkit's libraries are built without frame pointers. Motif's text field
// also loses its copy of an edit that a modify-verify callback refuses (the integer field refuses many), and
// its selection transfer a block of each paste.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:XmeGetDefaultRenderTable\nleak:_XmTextFieldReplaceText\nleak:XmTransferValue\n";
}
extern "C" const char *__lsan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace vrktest {

class XvfbDisplay {
public:
    // The one server of this process; the screen depths of the first call count.
    static XvfbDisplay &get(std::initializer_list<int> depths)
    {
        static XvfbDisplay server(depths);
        return server;
    }

    bool ok() const { return pid_ > 0 && !display_.empty(); }
    // Why there is no server, for the skip message.
    const std::string &problem() const { return problem_; }
    // ":N.s", the first screen unless another is asked for.
    std::string display(int screen = 0) const { return display_ + "." + std::to_string(screen); }

    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    ~XvfbDisplay() { stop(); }

    // Only the process that started the server stops it (not a forked child of a death test).
    void stop()
    {
        if (pid_ <= 0 || getpid() != owner_) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            usleep(20000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    pid_t owner_ = getpid();
    std::string display_;
    std::string problem_;

    static std::string findXvfb()
    {
        const char *path = getenv("PATH");
        std::string dirs = path && *path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
        return "";
    }

    explicit XvfbDisplay(std::initializer_list<int> depths)
    {
        std::string xvfb = findXvfb();
        if (xvfb.empty()) {
            problem_ = "Xvfb is not installed (tools/install-deps installs it): the window toolkit's display tests "
                       "are skipped";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            problem_ = std::string("pipe: ") + strerror(errno);
            return;
        }
        std::string fdText = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fdText, "-nolisten", "tcp", "-noreset"};
        int screen = 0;
        for (int depth : depths) {
            args.push_back("-screen");
            args.push_back(std::to_string(screen++));
            args.push_back("640x480x" + std::to_string(depth));
        }
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) {
            problem_ = std::string("fork: ") + strerror(errno);
            close(fds[0]);
            close(fds[1]);
            return;
        }
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            close(fds[0]);
            int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            execv(xvfb.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        timespec begin;
        clock_gettime(CLOCK_MONOTONIC, &begin);
        for (;;) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            long spent = (now.tv_sec - begin.tv_sec) * 1000 + (now.tv_nsec - begin.tv_nsec) / 1000000;
            if (spent >= 20000) break;
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(20000 - spent)) <= 0) break;
            char c;
            ssize_t got = read(fds[0], &c, 1);
            if (got <= 0 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            problem_ = "Xvfb did not report a display within 20 seconds";
            stop();
            return;
        }
        display_ = ":" + number;
        setenv("DISPLAY", display(0).c_str(), 1);
    }
};

// The argument count and vector handed to an application object; kept for the life of the process.
struct AppArgs {
    std::vector<std::string> text;
    std::vector<char *> argv;
    int argc = 0;
};

// An application object on this process's server (its first screen unless the arguments name another
// display), made with the given arguments, the program name first. The locale is fixed to C so that the
// default font list is the same everywhere. `used`, when given, receives the arguments as Xt left them.
inline MotifApplication *startApplication(std::initializer_list<const char *> args, AppArgs **used = nullptr)
{
    static std::vector<std::unique_ptr<AppArgs>> kept;
    kept.push_back(std::make_unique<AppArgs>());
    AppArgs &a = *kept.back();
    a.text.assign(args.begin(), args.end());
    for (std::string &t : a.text) a.argv.push_back(t.data());
    a.argv.push_back(nullptr);
    a.argc = static_cast<int>(a.text.size());
    if (used) *used = &a;
    setenv("LC_ALL", "C", 1);
    return new MotifApplication(&a.argc, a.argv.data(), "ZOMA");
}

// The foreground and background that Motif gives an error dialog on the application's screen.
inline void motifDialogColours(MotifApplication *app, Pixel *fg, Pixel *bg)
{
    Widget dialog = XmCreateErrorDialog(app->toplevelWidget, const_cast<char *>("probe"), nullptr, 0);
    XtVaGetValues(dialog, XmNforeground, fg, XmNbackground, bg, nullptr);
    XtDestroyWidget(XtParent(dialog));
}

} // namespace vrktest
