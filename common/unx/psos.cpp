// Operating-system services: the system information block, schedule commands in a child process, terminal
// key polling and delays. Children started without waiting are collected by the process-wide reaper
// (pschild), which only touches the children registered with it.
#include "common/unx/psos.h"
#include "common/mem/vrkmem.h"
#include "common/unx/linux/psvendor.h"
#include "common/unx/psextp.h"
#include "common/unx/pschild.h"
#include "common/ut/trace.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/time.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

vrSystemInfo_t gosSystemInfo;

namespace {

// The exit clean-up of the layer above (the status helper), installed once that layer has something to end.
void (*exitCleanUp)() = nullptr;

} // namespace

vrSystemInfo_t *vrGetSystemInfo()
{
    if (gosSystemInfo.initialized) return &gosSystemInfo;

    struct utsname names {};
    uname(&names);
    gosSystemInfo.initialized = 1;
    gosSystemInfo.dfsWord = 0;
    gosSystemInfo.dfsSwitch = 0;
    memset(gosSystemInfo.reserved, 0, sizeof gosSystemInfo.reserved);

    std::string text = std::string(psPlatformVendor()) + " " + names.release + " " + names.version;
    memset(gosSystemInfo.platform, 0, sizeof gosSystemInfo.platform);
    text.copy(gosSystemInfo.platform, PS_PLATFORM_TEXT_MAX);

    gosSystemInfo.pswdAccess = static_cast<psExtP_t *>(VRK_CALLOC(1, sizeof(psExtP_t)));
    return &gosSystemInfo;
}

int psInitialization(char **argumentVector)
{
    vrGetSystemInfo();
    gosSystemInfo.argv = argumentVector;
    char *identity = nullptr;
    int rc = psWhoAmI(argumentVector && argumentVector[0] ? argumentVector[0] : "", &identity);
    if (rc == 0) {
        if (gosSystemInfo.identity) VRK_FREE(gosSystemInfo.identity);
        gosSystemInfo.identity = identity;
        psExtP_t *access = psExtPConstructor(identity);
        if (access) {
            VRK_FREE(gosSystemInfo.pswdAccess);
            gosSystemInfo.pswdAccess = access;
        }
    }
    return rc;
}

int psUnInitialization()
{
    if (gosSystemInfo.identity) VRK_FREE(gosSystemInfo.identity);
    if (gosSystemInfo.pswdAccess) VRK_FREE(gosSystemInfo.pswdAccess);
    gosSystemInfo.identity = nullptr;
    gosSystemInfo.pswdAccess = nullptr;
    return 0;
}

int psCleanUpatExit()
{
    if (exitCleanUp) exitCleanUp();
    return psUnInitialization();
}

void psSetExitCleanUp(void (*cleanUp)()) { exitCleanUp = cleanUp; }

void DeadSchedChild(int signal) { psChildSignal(signal); }

int psCmdExecute(const char *command, uint32_t wait)
{
    if (!command) return PS_CMD_NO_CHILD;
    if (!wait) psChildInstallHandler();

    pid_t pid = fork();
    if (pid < 0) {
        perror("Schedule command fork error ");
        return PS_CMD_NO_CHILD;
    }
    if (pid == 0) {
        // The shell by its full path: a PATH that the user controls must not choose the interpreter.
        execl("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr));
        perror(command);
        _exit(PS_CMD_NO_SHELL); // _exit: the parent's unwritten stdio buffers must not be written twice
    }

    if (!wait) {
        if (psChildRegister(pid, nullptr, nullptr) != 0)
            trLogPrintf(__FILE__, __LINE__, TR_GENERAL, "psCmdExecute: cannot register child %d for reaping\n",
                        static_cast<int>(pid));
        return 0;
    }

    // Wait for this child only; the status of any other child stays for whoever waits for it.
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid, &status, 0);
    } while (got == -1 && errno == EINTR);
    return got == pid ? status : -1;
}

int psKeyhit(char *keyOut)
{
    if (!keyOut) return 0;
    // Only the terminal's foreground process group may take keys from it.
    if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return 0;
    struct termios saved {};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return 0;

    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return 0;

    ssize_t n = read(STDIN_FILENO, keyOut, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return n == 1 ? 1 : 0;
}

char psGetkey()
{
    char key = 0;
    while (!psKeyhit(&key)) sleep(1);
    return key;
}

unsigned psSuspendCPU(uint32_t seconds) { return sleep(seconds); }

static volatile sig_atomic_t delayAlarmArrived;

static void delayAlarm(int) { delayAlarmArrived = 1; }

int psDelay(uint32_t microseconds)
{
    // A zero interval would disarm the timer, and the wait below would never end.
    if (microseconds == 0) return 0;

    // SIGALRM stays blocked from before the timer is set until the wait, so an early alarm is not lost.
    sigset_t alarmOnly, savedMask;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_BLOCK, &alarmOnly, &savedMask);

    struct sigaction action {
    }, savedAction{};
    action.sa_handler = delayAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &savedAction);
    delayAlarmArrived = 0;

    // Intervals of a second or more are split, so they wait as long as asked instead of failing.
    struct itimerval timer {};
    timer.it_value.tv_sec = static_cast<time_t>(microseconds / 1000000u);
    timer.it_value.tv_usec = static_cast<suseconds_t>(microseconds % 1000000u);
    int rc = setitimer(ITIMER_REAL, &timer, nullptr);
    if (rc == 0) {
        sigset_t waitMask = savedMask;
        sigdelset(&waitMask, SIGALRM);
        while (!delayAlarmArrived) sigsuspend(&waitMask);
    }

    sigaction(SIGALRM, &savedAction, nullptr);
    sigprocmask(SIG_SETMASK, &savedMask, nullptr);
    return rc == 0 ? 0 : -1;
}
