// Test support for the terminal services: code run in a child process whose standard streams are pipes, or
// whose controlling terminal is a pseudo-terminal driven from the test as a user would type. Every wait has a
// deadline; a child still running at the end is killed, so a read that never ends fails the test instead of
// hanging it.
#pragma once
#include "common/nls/nlmsg.h"
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>
#include <vector>

namespace termtest {

using Clock = std::chrono::steady_clock;
constexpr int kDeadlineMs = 10000;

// A repository message with its prefix and inserts, as the message layer shows it.
inline std::string format(unsigned msgno, ...)
{
    std::string text(NL_MSG_MAX, '\0');
    va_list args;
    va_start(args, msgno);
    int n = nlFormatText(text.data(), text.size(), msgno, args);
    va_end(args);
    return text.substr(0, n > 0 ? static_cast<size_t>(n) : 0);
}

// A text as a terminal shows it: its line ends come out as CR LF.
inline std::string onScreen(const std::string &text)
{
    std::string s;
    for (char c : text) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return s;
}

// Frames of the result channel: a tag byte, a 4-byte length, the bytes.
inline void sendFrame(int fd, char tag, const std::string &payload)
{
    uint32_t n = static_cast<uint32_t>(payload.size());
    std::string frame(1, tag);
    frame.append(reinterpret_cast<const char *>(&n), sizeof n);
    frame += payload;
    size_t done = 0;
    while (done < frame.size()) {
        ssize_t w = write(fd, frame.data() + done, frame.size() - done);
        if (w <= 0) return;
        done += static_cast<size_t>(w);
    }
}

// Reads everything that is there without waiting.
inline void drainInto(int fd, std::string &out)
{
    char buf[4096];
    for (;;) {
        struct pollfd p {
            fd, POLLIN, 0
        };
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return;
        ssize_t r = read(fd, buf, sizeof buf);
        if (r <= 0) return;
        out.append(buf, static_cast<size_t>(r));
    }
}

// Waits for the child with a deadline, killing it when it is past -> its wait status, or -1 when killed.
inline int reap(pid_t pid, int ms)
{
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (Clock::now() < until) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The result of a child run with pipes for its standard streams.
struct PipeRun {
    std::string out, err, result;
    int status = -1; // wait status, -1 when the child had to be killed
    bool exited(int code = 0) const { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs body in a child whose standard input holds input (then end of file) and whose standard output and
// error are collected; what body returns comes back as result. With outputOnTerminal standard output is a
// pseudo-terminal of 24 rows and 80 columns that passes the bytes as they are written (no CR before LF), so
// that the program takes it for a terminal while the test reads it as from a pipe.
inline PipeRun runWithPipes(const std::function<std::string()> &body, const std::string &input, int ms = kDeadlineMs,
                            bool outputOnTerminal = false)
{
    PipeRun run;
    int in[2], out[2], err[2], res[2];
    if (pipe(in) || pipe(err) || pipe(res)) return run;
    if (outputOnTerminal) {
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = 80;
        if (openpty(&out[0], &out[1], nullptr, nullptr, &size) != 0) return run;
        struct termios t {};
        tcgetattr(out[1], &t);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(out[1], TCSANOW, &t);
    } else if (pipe(out)) {
        return run;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], res[0]}) close(fd);
        std::string r = body();
        fflush(stdout);
        fflush(stderr);
        sendFrame(res[1], 'R', r);
        _exit(0);
    }
    for (int fd : {in[0], out[1], err[1], res[1]}) close(fd);
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {}
    close(in[1]);
    std::string frames;
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    bool done = false;
    while (!done && Clock::now() < until) {
        struct pollfd p[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {res[0], POLLIN, 0}};
        poll(p, 3, 20);
        drainInto(out[0], run.out);
        drainInto(err[0], run.err);
        drainInto(res[0], frames);
        done = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (done) {
        run.status = status;
        drainInto(out[0], run.out);
        drainInto(err[0], run.err);
        drainInto(res[0], frames);
    } else {
        run.status = reap(pid, 0);
    }
    for (int fd : {out[0], err[0], res[0]}) close(fd);
    if (frames.size() >= 5) run.result = frames.substr(5);
    return run;
}

// Settings of a pseudo-terminal child.
struct PtyOptions {
    const char *term = "xterm"; // null: TERM unset
    unsigned short rows = 24, cols = 80;
    bool noInterruptKey = false; // the terminal passes Ctrl-C as a byte instead of sending SIGINT
    bool ignoreHangup = false;
};

// A child whose controlling terminal, standard input, output and error are the slave of a pseudo-terminal.
// The test holds the master (what it writes is typed, what it reads is the screen) and a descriptor of the
// slave, through which it sees the terminal's modes and how much typed input is still unread.
class PtyChild {
public:
    ~PtyChild() { finish(0); }

    bool start(const std::function<int(int resultFd)> &body, const PtyOptions &options = {})
    {
        struct winsize size {};
        size.ws_row = options.rows;
        size.ws_col = options.cols;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
        int res[2];
        if (pipe(res) != 0) return false;
        fflush(stdout);
        fflush(stderr);
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            close(master_);
            close(res[0]);
            int slave = dup(slave_);
            close(slave_);
            if (login_tty(slave) != 0) _exit(120);
            if (options.term) setenv("TERM", options.term, 1);
            else unsetenv("TERM");
            if (options.noInterruptKey) {
                struct termios t {};
                tcgetattr(0, &t);
                t.c_cc[VINTR] = _POSIX_VDISABLE;
                tcsetattr(0, TCSANOW, &t);
            }
            if (options.ignoreHangup) signal(SIGHUP, SIG_IGN);
            int rc = body(res[1]);
            fflush(stdout);
            _exit(rc);
        }
        close(res[1]);
        result_ = res[0];
        return true;
    }

    // Waits until the terminal's local modes satisfy the test (ICANON off for raw mode, ECHO off for the
    // password read, ...).
    bool waitModes(const std::function<bool(const struct termios &)> &test, int ms = kDeadlineMs)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            struct termios t {};
            if (tcgetattr(slave_, &t) == 0 && test(t)) return true;
            drainInto(master_, screen);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool waitRaw(int ms = kDeadlineMs)
    {
        return waitModes([](const struct termios &t) { return !(t.c_lflag & ICANON); }, ms);
    }
    bool waitEchoOff(int ms = kDeadlineMs)
    {
        return waitModes([](const struct termios &t) { return !(t.c_lflag & ECHO); }, ms);
    }

    // Types the bytes once the child waits for input, then waits until it has read them and waits again, so
    // that a key which drops type-ahead cannot take the next key with it. (A child waiting for a whole line
    // in canonical mode wakes only for its newline: type partial lines with typeRaw.)
    void type(const std::string &bytes)
    {
        auto until = Clock::now() + std::chrono::milliseconds(kDeadlineMs);
        waitAsleep(until);
        long before = switches();
        if (write(master_, bytes.data(), bytes.size()) < 0) return;
        while (Clock::now() < until) {
            int waiting = 0;
            char now = state();
            if (ioctl(slave_, FIONREAD, &waiting) == 0 && waiting == 0 &&
                (now == 'Z' || now == 0 || (now == 'S' && switches() > before)))
                break;
            drainInto(master_, screen);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        waitAsleep(until);
        drainInto(master_, screen);
    }
    // Bytes written at once, without waiting for the child in between.
    void typeRaw(const std::string &bytes)
    {
        if (write(master_, bytes.data(), bytes.size()) < 0) return;
    }

    // The next result frame of the child -> false when none came in time.
    bool next(char *tag, std::string *payload, int ms = kDeadlineMs)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            if (frames_.size() >= 5) {
                uint32_t n;
                memcpy(&n, frames_.data() + 1, sizeof n);
                if (frames_.size() >= 5 + n) {
                    *tag = frames_[0];
                    *payload = frames_.substr(5, n);
                    frames_.erase(0, 5 + n);
                    return true;
                }
            }
            struct pollfd p[2] = {{result_, POLLIN, 0}, {master_, POLLIN, 0}};
            poll(p, 2, 10);
            drainInto(result_, frames_);
            drainInto(master_, screen);
        }
        return false;
    }

    // Waits until the screen shows text at least count times -> false at the deadline.
    bool waitShown(const std::string &text, size_t count = 1, int ms = kDeadlineMs)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            size_t n = 0;
            for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
            if (n >= count) return true;
            if (Clock::now() >= until) return false;
            pump(10);
        }
    }

    // Collects the screen for a while.
    void pump(int ms)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            struct pollfd p {
                master_, POLLIN, 0
            };
            poll(&p, 1, 5);
            drainInto(master_, screen);
        }
    }

    // Sends a signal to the child.
    void signalChild(int sig) { kill(pid_, sig); }
    pid_t pid() const { return pid_; }
    // Closes the master: the terminal hangs up.
    void hangUp()
    {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

    // Waits for the child's end -> its wait status, -1 when it had to be killed.
    int finish(int ms = kDeadlineMs)
    {
        int status = -1;
        if (pid_ > 0) {
            auto until = Clock::now() + std::chrono::milliseconds(ms);
            while (Clock::now() < until) {
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                if (master_ >= 0) drainInto(master_, screen);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (pid_ > 0) {
                status = reap(pid_, 0);
                pid_ = -1;
            }
        }
        if (master_ >= 0) {
            drainInto(master_, screen);
            close(master_);
        }
        for (int *fd : {&slave_, &result_})
            if (*fd >= 0) close(*fd);
        master_ = slave_ = result_ = -1;
        return status;
    }

    std::string screen; // everything the child wrote to the terminal

private:
    // Until the child has been seen waiting twice in a row.
    void waitAsleep(Clock::time_point until)
    {
        int asleep = 0;
        while (asleep < 2 && Clock::now() < until) {
            char now = state();
            asleep = now == 'S' || now == 'Z' || now == 0 ? asleep + 1 : 0;
            drainInto(master_, screen);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // How often the child has gone to sleep of its own accord (-1 when it cannot be read): it goes once more
    // each time it has woken for typed input and waits again.
    long switches() const
    {
        std::string path = "/proc/" + std::to_string(pid_) + "/status";
        FILE *f = fopen(path.c_str(), "r");
        if (!f) return -1;
        char line[256];
        long n = -1;
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1) break;
        fclose(f);
        return n;
    }
    // The child's scheduling state: R running, S waiting, Z ended, ...; 0 when it is gone.
    char state() const
    {
        std::string path = "/proc/" + std::to_string(pid_) + "/stat";
        FILE *f = fopen(path.c_str(), "r");
        if (!f) return 0;
        char line[512] = "";
        char c = 0;
        if (fgets(line, sizeof line, f)) {
            const char *end = strrchr(line, ')');
            if (end && end[1] == ' ') c = end[2];
        }
        fclose(f);
        return c;
    }

    pid_t pid_ = -1;
    int master_ = -1, slave_ = -1, result_ = -1;
    std::string frames_;
};

// Standard output into a file for the life of the object; text() reads what was written so far.
class StdoutCapture {
public:
    explicit StdoutCapture(const std::string &path) : path_(path)
    {
        fflush(stdout);
        saved_ = dup(1);
        FILE *f = fopen(path.c_str(), "w");
        dup2(fileno(f), 1);
        fclose(f);
    }
    ~StdoutCapture()
    {
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }
    std::string text() const
    {
        fflush(stdout);
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string path_;
    int saved_;
};

// A keyboard for the progress outputs' quit key: the keys it hands out, and how often it was looked at.
struct FakeKeyboard {
    static std::vector<char> &keys()
    {
        static std::vector<char> k;
        return k;
    }
    static int &looks()
    {
        static int n = 0;
        return n;
    }
    static int keyHit(char *key)
    {
        ++looks();
        if (keys().empty()) return 0;
        *key = keys().front();
        keys().erase(keys().begin());
        return 1;
    }
    static char getKey()
    {
        char k = 0;
        return keyHit(&k) ? k : 0;
    }
    static void reset()
    {
        keys().clear();
        looks() = 0;
    }
};

} // namespace termtest
