// Child-process reaper and schedule commands: registered children are collected with their own status,
// unregistered ones keep theirs for their own waitpid, and commands report the shell's wait status.
#include "common/unx/pschild.h"
#include "common/unx/psos.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Seen {
    volatile sig_atomic_t done = 0;
    volatile pid_t pid = 0;
    volatile int status = 0;
};

void record(pid_t pid, int status, void *arg)
{
    Seen *seen = static_cast<Seen *>(arg);
    seen->pid = pid;
    seen->status = status;
    seen->done = 1;
}

// Children that end with their code once the gate opens (its write end is closed).
class Gate {
public:
    Gate() { EXPECT_EQ(pipe(fds_), 0); }
    ~Gate()
    {
        open();
        close(fds_[0]);
    }
    pid_t child(int code)
    {
        pid_t pid = fork();
        if (pid == 0) {
            close(fds_[1]);
            char c;
            while (read(fds_[0], &c, 1) != 0) {}
            _exit(code);
        }
        return pid;
    }
    void open()
    {
        if (fds_[1] >= 0) close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

// A child that has already ended and is left as a zombie, not collected.
pid_t endedChild(int code)
{
    pid_t pid = fork();
    if (pid == 0) _exit(code);
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {}
    return pid;
}

// waitpid that carries on when a SIGCHLD for another child interrupts it.
pid_t waitFor(pid_t pid, int *status)
{
    pid_t got;
    do {
        got = waitpid(pid, status, 0);
    } while (got == -1 && errno == EINTR);
    return got;
}

// Waits (at most five seconds) until every given record is done.
bool allDone(std::initializer_list<const Seen *> seen)
{
    for (int i = 0; i < 500; ++i) {
        bool done = true;
        for (const Seen *s : seen) done = done && s->done;
        if (done) return true;
        usleep(10000);
    }
    return false;
}

TEST(ChildReaper, CollectsOnlyRegisteredChildren)
{
    ASSERT_EQ(psChildInstallHandler(), 0);
    // The unregistered child ends first, so the reaper runs while its status is waiting to be collected.
    pid_t other = endedChild(7);

    Gate gate;
    pid_t first = gate.child(3);
    pid_t second = gate.child(5);
    Seen seenFirst, seenSecond;
    ASSERT_EQ(psChildRegister(first, record, &seenFirst), 0);
    ASSERT_EQ(psChildRegister(second, record, &seenSecond), 0);
    EXPECT_FALSE(seenFirst.done);
    gate.open();

    ASSERT_TRUE(allDone({&seenFirst, &seenSecond}));
    EXPECT_EQ(seenFirst.pid, first);
    EXPECT_EQ(seenSecond.pid, second);
    EXPECT_TRUE(WIFEXITED(seenFirst.status));
    EXPECT_EQ(WEXITSTATUS(seenFirst.status), 3);
    EXPECT_EQ(WEXITSTATUS(seenSecond.status), 5);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), -1); // already collected

    int status = 0;
    ASSERT_EQ(waitpid(other, &status, WNOHANG), other);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ChildReaper, ChildEndedBeforeRegistrationIsCollectedAtOnce)
{
    ASSERT_EQ(psChildInstallHandler(), 0);
    pid_t pid = endedChild(4);
    Seen seen;
    ASSERT_EQ(psChildRegister(pid, record, &seen), 0);
    EXPECT_TRUE(seen.done);
    EXPECT_EQ(WEXITSTATUS(seen.status), 4);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
}

TEST(ChildReaper, UnregisteredChildKeepsItsStatus)
{
    ASSERT_EQ(psChildInstallHandler(), 0);
    Gate gate;
    pid_t pid = gate.child(9);
    Seen seen;
    ASSERT_EQ(psChildRegister(pid, record, &seen), 0);
    EXPECT_EQ(psChildUnregister(pid), 0);
    EXPECT_EQ(psChildUnregister(pid), 104);
    gate.open();

    int status = 0;
    ASSERT_EQ(waitFor(pid, &status), pid);
    EXPECT_EQ(WEXITSTATUS(status), 9);
    EXPECT_FALSE(seen.done);
}

TEST(ChildReaper, ForkedCopyLeavesTheParentsChildrenAlone)
{
    ASSERT_EQ(psChildInstallHandler(), 0);
    Gate gate;
    pid_t pid = gate.child(2);
    Seen seen;
    ASSERT_EQ(psChildRegister(pid, record, &seen), 0);

    // A child forked without exec inherits the table; the parent's child is not its own to report.
    pid_t copy = fork();
    if (copy == 0) {
        psChildSignal(SIGCHLD);
        _exit(seen.done ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitFor(copy, &status), copy);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    gate.open();
    ASSERT_TRUE(allDone({&seen}));
    EXPECT_EQ(WEXITSTATUS(seen.status), 2);
}

TEST(ChildReaper, RefusesBadPidsAndAFullTable)
{
    EXPECT_EQ(psChildRegister(0, nullptr, nullptr), 109);
    EXPECT_EQ(psChildRegister(-5, nullptr, nullptr), 109);
    EXPECT_EQ(psChildUnregister(getpid() + 100000), 104);

    ASSERT_EQ(psChildInstallHandler(), 0);
    Gate gate;
    std::vector<pid_t> pids;
    for (int i = 0; i < PS_CHILD_SLOTS; ++i) {
        pids.push_back(gate.child(0));
        ASSERT_EQ(psChildRegister(pids.back(), nullptr, nullptr), 0);
    }
    pid_t extra = gate.child(0);
    EXPECT_EQ(psChildRegister(extra, nullptr, nullptr), 102);
    // Registering a registered child again only replaces its callback.
    EXPECT_EQ(psChildRegister(pids.front(), nullptr, nullptr), 0);

    gate.open();
    ASSERT_EQ(waitFor(extra, nullptr), extra);
    for (int i = 0; i < 500; ++i) {
        errno = 0;
        if (waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) break;
        usleep(10000);
    }
    EXPECT_EQ(errno, ECHILD) << "registered children were left uncollected";
}

struct CommandCase {
    const char *command;
    bool exited;
    int value; // exit code, or signal number
};

TEST(CmdExecute, ReturnsTheWaitStatusOfTheShell)
{
    const CommandCase cases[] = {
        {"true", true, 0},
        {"exit 3", true, 3},
        {"echo x | grep -q y", true, 1},
        {"test -n \"$HOME\" && exit 4", true, 4},
        {"exit 300", true, 300 & 0xFF},
        {"kill -TERM $$", false, SIGTERM},
        {"no-such-command-here 2>/dev/null", true, 127},
    };
    for (const CommandCase &c : cases) {
        int status = psCmdExecute(c.command, 1);
        if (c.exited) {
            ASSERT_TRUE(WIFEXITED(status)) << c.command;
            EXPECT_EQ(WEXITSTATUS(status), c.value) << c.command;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << c.command;
            EXPECT_EQ(WTERMSIG(status), c.value) << c.command;
        }
    }
    EXPECT_EQ(psCmdExecute(nullptr, 1), PS_CMD_NO_CHILD);
}

TEST(CmdExecute, UsesTheSystemShellWhateverThePath)
{
    char dir[] = "/tmp/vrk-cmd-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fake = std::string(dir) + "/sh";
    std::ofstream(fake) << "#!/bin/sh\nexit 42\n";
    chmod(fake.c_str(), 0700);

    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", dir, 1);
    int status = psCmdExecute("exit 3", 1);
    setenv("PATH", savedPath.c_str(), 1);
    unlink(fake.c_str());
    rmdir(dir);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(CmdExecute, CommandWithoutWaitLeavesNoZombie)
{
    EXPECT_EQ(psCmdExecute("exit 0", 0), 0);
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        errno = 0;
        pid_t got = waitpid(-1, nullptr, WNOHANG);
        ASSERT_LE(got, 0) << "the command was left as a zombie";
        gone = got == -1 && errno == ECHILD;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
}

TEST(CmdExecute, BackgroundCommandDoesNotTakeTheWaitedStatus)
{
    // The background command ends while the second one is waited for: its SIGCHLD interrupts that wait.
    EXPECT_EQ(psCmdExecute("sleep 0.1", 0), 0);
    int status = psCmdExecute("sleep 0.4; exit 6", 1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 6);
}

} // namespace
