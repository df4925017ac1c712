// Platform services: the system information block, delays and terminal key polling (on a pseudo-terminal,
// in a child process that makes it its controlling terminal).
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

TEST(SystemInfo, FilledOnceWithThePlatformText)
{
    vrSystemInfo_t *info = vrGetSystemInfo();
    ASSERT_EQ(info, &gosSystemInfo);
    EXPECT_EQ(info->initialized, 1u);
    EXPECT_EQ(info->dfsWord, 0u);
    EXPECT_EQ(info->dfsSwitch, 0u);

    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    std::string full = std::string("Linux ") + names.release + " " + names.version;
    EXPECT_EQ(std::string(info->platform), full.substr(0, 9));
    EXPECT_LE(strlen(info->platform), 9u);

    ASSERT_NE(info->pswdAccess, nullptr);
    const psExtP_t zero{};
    EXPECT_EQ(memcmp(info->pswdAccess, &zero, sizeof zero), 0);

    psExtP_t *access = info->pswdAccess;
    info->platform[0] = 'X';
    EXPECT_EQ(vrGetSystemInfo(), info);
    EXPECT_EQ(info->pswdAccess, access);
    EXPECT_EQ(info->platform[0], 'X'); // later calls leave the block alone
}

void otherAlarm(int) {}

TEST(Delay, WaitsTheIntervalAndRestoresSigalrm)
{
    struct sigaction mine {
    }, seen{};
    mine.sa_handler = otherAlarm;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &mine, nullptr), 0);

    const uint32_t intervals[] = {0, 1, 500000, 1500000};
    for (uint32_t us : intervals) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(psDelay(us), 0) << us;
        auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_GE(waited.count(), static_cast<long>(us)) << us;
        EXPECT_LT(waited.count(), static_cast<long>(us) + 3000000) << us;
    }
    ASSERT_EQ(sigaction(SIGALRM, nullptr, &seen), 0);
    EXPECT_EQ(seen.sa_handler, otherAlarm);

    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGALRM));
    signal(SIGALRM, SIG_DFL);
}

// Runs body in a child that is a new session with the pseudo-terminal's slave as its controlling terminal
// and standard input; bytes are typed on the master first. -> the child's exit code.
int onTerminal(const char *typed, int (*body)())
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    std::string slaveName = ptsname(master);

    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int slave = open(slaveName.c_str(), O_RDWR); // the first terminal a session leader opens is its own
        if (slave < 0) _exit(90);
        dup2(slave, STDIN_FILENO);
        if (write(master, typed, strlen(typed)) != static_cast<ssize_t>(strlen(typed))) _exit(91);
        // The line discipline takes the bytes on a thread of the kernel: wait until they are all there, which
        // only a terminal out of line mode tells, then give the body the terminal as it was.
        struct termios lineMode {};
        tcgetattr(slave, &lineMode);
        struct termios raw = lineMode;
        raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
        tcsetattr(slave, TCSANOW, &raw);
        int queued = 0;
        for (int waited = 0;
             waited < 10000 && (ioctl(slave, FIONREAD, &queued) != 0 || queued < static_cast<int>(strlen(typed)));
             waited += 5)
            usleep(5000);
        tcsetattr(slave, TCSANOW, &lineMode);
        _exit(body());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {}
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int foregroundTakesOneKey()
{
    struct termios before {
    }, after{};
    tcgetattr(STDIN_FILENO, &before);
    char key = 0;
    if (psKeyhit(&key) != 1 || key != 'k') return 1;
    tcgetattr(STDIN_FILENO, &after);
    if (after.c_lflag != before.c_lflag) return 2; // canonical mode and echo are back
    if (psKeyhit(&key) != 1 || key != 'q') return 3;
    if (psKeyhit(&key) != 0) return 4; // nothing left: no wait, no key
    return 0;
}

int backgroundTakesNothing()
{
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0); // a process group that is not the terminal's foreground
        char key = 0;
        _exit(psKeyhit(&key) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    char key = 0;
    return psKeyhit(&key) == 1 && key == 'k' ? 0 : 2; // the byte is still there for the foreground
}

// A process of the foreground group that does not lead it (a program started by a script).
int foregroundMemberTakesKey()
{
    pid_t pid = fork();
    if (pid == 0) {
        char key = 0;
        _exit(psKeyhit(&key) == 1 && key == 'k' ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

TEST(Keyhit, ForegroundProcessReadsKeysWithoutWaiting)
{
    EXPECT_EQ(onTerminal("kq", foregroundTakesOneKey), 0);
    EXPECT_EQ(onTerminal("k", foregroundMemberTakesKey), 0);
}

TEST(Keyhit, BackgroundProcessReadsNothing) { EXPECT_EQ(onTerminal("k", backgroundTakesNothing), 0); }

TEST(Keyhit, NoTerminalReadsNothing)
{
    char key = 'x';
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "k", 1), 1);
    int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    EXPECT_EQ(psKeyhit(&key), 0);
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(key, 'x');
    EXPECT_EQ(psKeyhit(nullptr), 0);
}

} // namespace
