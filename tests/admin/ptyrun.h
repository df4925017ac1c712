// Test support: a child process on a pseudo-terminal of a chosen size, as an administrator at a terminal sees
// the program. The parent reads what the child writes and types the next answer whenever the output since the
// last answer shows the awaited text. Every wait is bounded; a child that does not end in time is killed.
#pragma once
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace ptyrun {

struct Answer {
    std::string after;   // type the answer once this text has appeared after the last awaited text
    std::string text;    // what is typed
    bool secret = false; // typed only once the terminal no longer echoes (a password being read)
};

struct Result {
    int status = -1;    // exit code; -1 when it did not exit normally or had to be killed
    std::string output; // everything the terminal showed, carriage returns removed
    size_t answered = 0;
};

// Waits up to timeoutMs for the child to end, killing it then -> its exit code, -1 when it did not exit by
// itself.
inline int reap(pid_t pid, int timeoutMs)
{
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Runs child() on a terminal of rows x columns (it should end with _exit or exec); answers are typed in order.
inline Result run(const std::function<void()> &child, int rows, int columns, const std::vector<Answer> &answers,
                  int timeoutMs = 20000)
{
    Result r;
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return r;
    if (pid == 0) {
        // Output lines as the program writes them: no carriage return is added to a line end.
        struct termios t {};
        if (tcgetattr(STDIN_FILENO, &t) == 0) {
            t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
            tcsetattr(STDIN_FILENO, TCSANOW, &t);
        }
        child();
        _exit(126);
    }
    std::string seen;
    size_t mark = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < until) {
        size_t at = r.answered < answers.size() ? seen.find(answers[r.answered].after, mark) : std::string::npos;
        if (at != std::string::npos) {
            struct termios t {};
            if (answers[r.answered].secret && tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO)) {
                usleep(5000);
                continue;
            }
            const std::string &text = answers[r.answered].text;
            if (write(master, text.data(), text.size()) != static_cast<ssize_t>(text.size())) break;
            mark = at + answers[r.answered].after.size();
            ++r.answered;
            continue;
        }
        struct pollfd p {
            master, POLLIN, 0
        };
        int n = poll(&p, 1, 50);
        if (n <= 0) continue;
        char buf[4096];
        ssize_t got = read(master, buf, sizeof buf);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            open = false; // the child has closed the terminal
            break;
        }
        seen.append(buf, static_cast<size_t>(got));
    }
    r.status = reap(pid, 5000);
    close(master);
    for (char c : seen)
        if (c != '\r') r.output += c;
    return r;
}

} // namespace ptyrun
