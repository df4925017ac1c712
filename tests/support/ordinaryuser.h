// Test support: a piece of a test run in a child process as the ordinary user nobody (uid and gid 65534, no
// supplementary groups) when the test runs as the super-user, which reports what it found as key=value lines.
// The child is stopped by an alarm after a bound, so a piece that hangs ends the test instead of holding it.
#pragma once
#include <grp.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace ordinaryuser {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// What the ordinary user's process found, one key=value a line; "status" is the child's wait status.
using Report = std::map<std::string, std::string>;

template <class F> Report run(F body, unsigned seconds = 60)
{
    int out[2];
    if (pipe(out) != 0) return {{"error", "pipe"}};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        alarm(seconds);
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0)) _exit(3);
        Report r;
        body(r);
        std::string text;
        for (auto &[k, v] : r) text += k + "=" + v + "\n";
        (void)!write(out[1], text.data(), text.size());
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Report r;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
    }
    r["status"] = std::to_string(status);
    return r;
}

} // namespace ordinaryuser
