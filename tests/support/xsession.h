// Test support for the window client under a real X server and window manager: an Xvfb on a free display
// (:90 to :199, claimed with a lock file in /tmp/.X11-unix so that parallel test processes never share one),
// reachable only through a cookie in the session's own temporary directory, with mwm (or twm, or no manager)
// running on it; helpers that drive it as a user would through xdotool (find windows by title, move and click
// the pointer, type, press keys), read window frames through xwininfo, probe pixels and take screenshots.
//
// Everything the session starts gets SIGKILL when the test process ends, however it ends, and the session's
// destructor stops them in order and removes the directory. Waits are bounded; while a helper program runs,
// the caller's pump function (for an in-process toolkit: dispatch its events) is called, so that the program
// under test keeps answering the server.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace vrktest {

// Called while the session waits for a helper program or for the screen to settle.
using XPump = std::function<void()>;

inline long monotonicMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The absolute place and size of a window as xwininfo reports them.
struct XFrame {
    int x = 0, y = 0, width = 0, height = 0;
};

struct XSessionOptions {
    // "mwm", "twm" or "" for a bare server.
    std::string windowManager = "mwm";
    // Screen 0 and, for pixel tests, extra screens ("1280x1024x16", "1280x1024x8").
    std::vector<std::string> screens = {"1280x1024x24"};
};

class XSession {
public:
    explicit XSession(const XSessionOptions &options = {}) : options_(options) { start(); }
    ~XSession() { stop(); }
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool ok() const { return display_ > 0 && problem_.empty(); }
    const std::string &problem() const { return problem_; }
    // ":N"
    std::string display() const { return ":" + std::to_string(display_); }
    // The session's private directory (the cookie file lives there; tests may put their files there too).
    const std::string &dir() const { return dir_; }
    const std::string &authority() const { return authority_; }
    const std::string &windowManager() const { return options_.windowManager; }

    // Points DISPLAY and XAUTHORITY of this process (and so of its children) at the session.
    void exportEnvironment() const
    {
        setenv("DISPLAY", display().c_str(), 1);
        setenv("XAUTHORITY", authority_.c_str(), 1);
    }

    // Runs a program with the session's display; its standard output is returned in *out. Waits at most
    // timeoutMs, calling pump meanwhile; a program still running then is killed. -> its exit status, or -1.
    int run(const std::vector<std::string> &argv, std::string *out = nullptr, const XPump &pump = nullptr,
            long timeoutMs = 10000) const
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return -1;
        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return -1;
        }
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            dup2(fds[1], 1);
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 2);
            }
            setenv("DISPLAY", display().c_str(), 1);
            setenv("XAUTHORITY", authority_.c_str(), 1);
            std::vector<char *> args;
            for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        std::string text;
        long end = monotonicMs() + timeoutMs;
        int status = -1;
        bool open = true, done = false;
        while (!done) {
            if (pump) pump();
            pollfd p{fds[0], POLLIN, 0};
            if (open && poll(&p, 1, 5) > 0) {
                char buf[4096];
                ssize_t got = read(fds[0], buf, sizeof buf);
                if (got > 0) text.append(buf, static_cast<size_t>(got));
                else open = false;
            } else if (!open) {
                usleep(5000);
            }
            if (waitpid(pid, &status, WNOHANG) == pid) done = true;
            else if (monotonicMs() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                status = -1;
                done = true;
            }
        }
        for (;;) { // what the program wrote just before it ended
            char buf[4096];
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) break;
            ssize_t got = read(fds[0], buf, sizeof buf);
            if (got <= 0) break;
            text.append(buf, static_cast<size_t>(got));
        }
        close(fds[0]);
        if (out) *out = text;
        if (status == -1) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // xdotool with the given arguments; -> its exit status.
    int xdotool(const std::vector<std::string> &args, std::string *out = nullptr, const XPump &pump = nullptr) const
    {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, out, pump);
    }

    // The ids of the visible windows whose title matches the pattern (xdotool's regular expression).
    std::vector<unsigned long> findWindows(const std::string &title, const XPump &pump = nullptr) const
    {
        std::string out;
        std::vector<unsigned long> ids;
        if (xdotool({"search", "--onlyvisible", "--name", title}, &out, pump) != 0) return ids;
        std::istringstream lines(out);
        unsigned long id;
        while (lines >> id) ids.push_back(id);
        return ids;
    }

    // Waits until a visible window with that title exists; 0 when none came within the time.
    unsigned long waitForWindow(const std::string &title, const XPump &pump = nullptr, long timeoutMs = 10000) const
    {
        long end = monotonicMs() + timeoutMs;
        do {
            std::vector<unsigned long> ids = findWindows(title, pump);
            if (!ids.empty()) return ids.front();
            settle(pump, 50);
        } while (monotonicMs() < end);
        return 0;
    }

    // Waits until no visible window has that title; false when one is still there after the time.
    bool waitForNoWindow(const std::string &title, const XPump &pump = nullptr, long timeoutMs = 10000) const
    {
        long end = monotonicMs() + timeoutMs;
        do {
            if (findWindows(title, pump).empty()) return true;
            settle(pump, 50);
        } while (monotonicMs() < end);
        return false;
    }

    // Pointer to the root position and a click there with the button.
    bool click(int x, int y, int button = 1, const XPump &pump = nullptr) const
    {
        // No --sync: xdotool would wait for ever when the pointer is already there.
        return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)}, nullptr,
                       pump) == 0;
    }
    bool movePointer(int x, int y, const XPump &pump = nullptr) const
    {
        return xdotool({"mousemove", std::to_string(x), std::to_string(y)}, nullptr, pump) == 0;
    }
    // Types the text into the window that has the keyboard focus.
    bool type(const std::string &text, const XPump &pump = nullptr) const
    {
        return xdotool({"type", "--delay", "15", "--", text}, nullptr, pump) == 0;
    }
    // Presses keys given in xdotool's names, one after the other ("alt+F4", "Tab", "BackSpace").
    bool key(const std::vector<std::string> &keys, const XPump &pump = nullptr) const
    {
        std::vector<std::string> args = {"key", "--delay", "15"};
        args.insert(args.end(), keys.begin(), keys.end());
        return xdotool(args, nullptr, pump) == 0;
    }

    // The window's absolute place and size; with frame, those of the window manager's frame around it.
    bool windowFrame(unsigned long window, bool frame, XFrame *out, const XPump &pump = nullptr) const
    {
        std::vector<std::string> argv = {"xwininfo", "-id", std::to_string(window)};
        if (frame) argv.push_back("-frame");
        std::string text;
        if (run(argv, &text, pump) != 0) return false;
        auto number = [&](const char *label, int *value) {
            size_t at = text.find(label);
            if (at == std::string::npos) return false;
            *value = atoi(text.c_str() + at + strlen(label));
            return true;
        };
        return number("Absolute upper-left X:", &out->x) && number("Absolute upper-left Y:", &out->y) &&
               number("Width:", &out->width) && number("Height:", &out->height);
    }

    // A connection of this process to the session's server (screen 0 unless named), with the session's cookie.
    Display *openDisplay(int screen = 0) const
    {
        const char *kept = getenv("XAUTHORITY");
        std::string before = kept ? kept : "";
        setenv("XAUTHORITY", authority_.c_str(), 1);
        Display *d = XOpenDisplay((display() + "." + std::to_string(screen)).c_str());
        if (kept) setenv("XAUTHORITY", before.c_str(), 1);
        else unsetenv("XAUTHORITY");
        return d;
    }

    // One pixel of the root window of a screen, as 0xRRGGBB; -1 when it cannot be read.
    long pixel(int x, int y, int screen = 0) const
    {
        Display *d = openDisplay(screen);
        if (!d) return -1;
        long value = -1;
        Window root = RootWindow(d, screen);
        XImage *image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image) {
            XColor colour{};
            colour.pixel = XGetPixel(image, 0, 0);
            XQueryColor(d, DefaultColormap(d, screen), &colour);
            value = ((colour.red >> 8) << 16) | ((colour.green >> 8) << 8) | (colour.blue >> 8);
            XDestroyImage(image);
        }
        XCloseDisplay(d);
        return value;
    }

    // The whole screen as an image file (import of ImageMagick).
    bool screenshot(const std::string &path, const XPump &pump = nullptr) const
    {
        return run({"import", "-window", "root", path}, nullptr, pump, 20000) == 0;
    }

    // Keeps a screenshot of the failed test under the build tree (Testing/gui-failures) and says where.
    void keepScreenshotOfFailure(const std::string &testName, const XPump &pump = nullptr) const
    {
        const char *build = getenv("VRK_BINARY_DIR");
        std::string dir = std::string(build && *build ? build : "/tmp") + "/Testing/gui-failures";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string path = dir + "/" + testName + ".png";
        if (screenshot(path, pump)) fprintf(stderr, "screenshot of the failed test: %s\n", path.c_str());
    }

    // Calls pump for about the given time, so that events in flight are handled.
    static void settle(const XPump &pump, long ms)
    {
        long end = monotonicMs() + ms;
        do {
            if (pump) pump();
            usleep(5000);
        } while (monotonicMs() < end);
    }

private:
    XSessionOptions options_;
    int display_ = -1;
    int lockFd_ = -1;
    pid_t server_ = -1, manager_ = -1;
    pid_t owner_ = getpid();
    std::string dir_, authority_, problem_;

    static pid_t spawn(const std::vector<std::string> &argv, const std::string &home, const std::string &display,
                       const std::string &authority, int keepFd, const std::string &errorPath = "")
    {
        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid != 0) return pid;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        setsid();
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            if (keepFd != 1) dup2(null, 1);
            dup2(null, 2);
        }
        if (!errorPath.empty()) {
            int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (err >= 0) dup2(err, 2);
        }
        if (keepFd >= 0 && keepFd != 1) {
            int flags = fcntl(keepFd, F_GETFD);
            fcntl(keepFd, F_SETFD, flags & ~FD_CLOEXEC);
        }
        setenv("HOME", home.c_str(), 1);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        setenv("XAUTHORITY", authority.c_str(), 1);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }

    static void finish(pid_t &pid)
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            usleep(20000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    bool makeCookie()
    {
        unsigned char bytes[16];
        int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        bool got = fd >= 0 && read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
        if (fd >= 0) close(fd);
        if (!got) return false;
        char hex[33];
        for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
        authority_ = dir_ + "/Xauthority";
        pid_t pid = spawn({"xauth", "-q", "-f", authority_, "add", display(), ".", hex}, dir_, "", authority_, -1);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            problem_ = "xauth could not write the cookie (tools/install-deps installs xauth)";
            return false;
        }
        return true;
    }

    // Claims a display number with a lock file that the kernel releases when this process ends.
    bool claimDisplay(int number)
    {
        mkdir("/tmp/.X11-unix", 01777);
        std::string path = "/tmp/.X11-unix/.vrktest-" + std::to_string(number) + ".lock";
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;
        }
        lockFd_ = fd;
        display_ = number;
        return true;
    }

    void releaseDisplay()
    {
        if (lockFd_ >= 0) close(lockFd_);
        lockFd_ = -1;
        display_ = -1;
    }

    // Starts Xvfb on the claimed display; false when it did not report itself ready (display taken).
    bool startServer()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        std::vector<std::string> argv = {"Xvfb",     display(),    "-nolisten",           "tcp", "-noreset", "-auth",
                                         authority_, "-displayfd", std::to_string(fds[1])};
        for (size_t i = 0; i < options_.screens.size(); ++i) {
            argv.push_back("-screen");
            argv.push_back(std::to_string(i));
            argv.push_back(options_.screens[i]);
        }
        server_ = spawn(argv, dir_, "", authority_, fds[1]);
        close(fds[1]);
        std::string number;
        long end = monotonicMs() + 20000;
        while (monotonicMs() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                if (waitpid(server_, nullptr, WNOHANG) == server_) {
                    server_ = -1;
                    break;
                }
                continue;
            }
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number == std::to_string(display_)) return true;
        finish(server_);
        return false;
    }

    static int redirectRefused(Display *, XErrorEvent *e)
    {
        if (e->error_code == BadAccess) refused() = true;
        return 0;
    }
    static bool &refused()
    {
        static bool value = false;
        return value;
    }

    // The manager runs once it holds the root's redirection (and, for mwm, has announced itself).
    bool managerReady()
    {
        Display *d = openDisplay();
        if (!d) return false;
        bool ready = false;
        XErrorHandler old = XSetErrorHandler(redirectRefused);
        refused() = false;
        XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
        XSync(d, False);
        ready = refused();
        XSetErrorHandler(old);
        if (ready && options_.windowManager == "mwm") {
            Atom info = XInternAtom(d, "_MOTIF_WM_INFO", True);
            Atom type;
            int format;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            ready = info != None &&
                    XGetWindowProperty(d, DefaultRootWindow(d), info, 0, 2, False, AnyPropertyType, &type, &format,
                                       &items, &after, &data) == Success &&
                    items > 0;
            if (data) XFree(data);
        }
        XCloseDisplay(d);
        return ready;
    }

    void start()
    {
        const char *base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vrkx.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) {
            problem_ = std::string("mkdtemp: ") + strerror(errno);
            return;
        }
        dir_ = buf.data();
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            problem_ = "Xvfb is not installed (tools/install-deps installs it)";
            return;
        }
        int first = 90 + static_cast<int>(getpid() % 110);
        for (int i = 0; i < 110 && server_ <= 0; ++i) {
            int number = 90 + (first - 90 + i) % 110;
            if (!claimDisplay(number)) continue;
            if (!makeCookie()) return;
            if (!startServer()) releaseDisplay();
        }
        if (server_ <= 0) {
            if (problem_.empty()) problem_ = "no free display between :90 and :199 could be started";
            return;
        }
        if (options_.windowManager.empty()) return;
        if (options_.windowManager == "twm" && !writeTwmSettings()) return;
        // A window manager that ends at once on a loaded machine is started again, twice at most; what it
        // wrote last goes into the problem text when it never stays.
        const std::string errorPath = dir_ + "/wm.err";
        for (int attempt = 1;; ++attempt) {
            manager_ = spawn({options_.windowManager}, dir_, display(), authority_, -1, errorPath);
            long end = monotonicMs() + 30000;
            bool ended = false;
            int status = 0;
            while (!managerReady()) {
                if (manager_ > 0 && waitpid(manager_, &status, WNOHANG) == manager_) {
                    manager_ = -1;
                    ended = true;
                    break;
                }
                if (monotonicMs() > end) {
                    problem_ = options_.windowManager + " did not take the screen within 30 seconds";
                    return;
                }
                usleep(20000);
            }
            if (!ended) return;
            if (attempt < 3) {
                usleep(200000);
                continue;
            }
            std::string said;
            if (FILE *f = fopen(errorPath.c_str(), "r")) {
                char line[256];
                while (fgets(line, sizeof line, f)) said = line;
                fclose(f);
            }
            while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
            problem_ = options_.windowManager + " ended at once, three times (status " + std::to_string(status) +
                       (said.empty() ? "" : ": " + said) + "; tools/install-deps installs it)";
            return;
        }
    }

    // twm's own defaults name fonts that xfonts-base lacks, and let the user place every new window by hand:
    // the session's home gets settings with the fixed font and placing of its own.
    bool writeTwmSettings()
    {
        std::string path = dir_ + "/.twmrc";
        FILE *f = fopen(path.c_str(), "w");
        if (!f) {
            problem_ = "cannot write " + path;
            return false;
        }
        fputs("TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
              "IconManagerFont \"fixed\"\nRandomPlacement\nNoGrabServer\n",
              f);
        return fclose(f) == 0;
    }

    void stop()
    {
        if (getpid() != owner_) return; // a forked child of a death test leaves the session alone
        finish(manager_);
        finish(server_);
        releaseDisplay();
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
};

} // namespace vrktest
