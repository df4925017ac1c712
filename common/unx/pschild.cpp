// Child-process reaper behind the process's single SIGCHLD handler: a small table of registered children,
// each collected with waitpid(pid, WNOHANG) when a SIGCHLD arrives. The table is changed only with SIGCHLD
// blocked, so the handler never sees a half-written slot. Each slot remembers the process that registered it: a
// child forked without exec inherits the table, and must neither collect nor report its parent's children.
#include "common/unx/pschild.h"
#include "common/ut/vrktypes.h"
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ChildSlot {
    volatile pid_t pid; // 0 = free
    pid_t owner;        // the process that registered it
    psChildExit_t onExit;
    void *arg;
};

ChildSlot slots[PS_CHILD_SLOTS];

// Blocks SIGCHLD for the lifetime of the object and restores the previous mask afterwards.
class SigchldBlock {
public:
    SigchldBlock()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGCHLD);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SigchldBlock() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SigchldBlock(const SigchldBlock &) = delete;
    SigchldBlock &operator=(const SigchldBlock &) = delete;

private:
    sigset_t saved_;
};

// Collects the slot's child when it has ended; frees the slot and runs its callback.
void collect(ChildSlot &slot)
{
    int status = 0;
    pid_t pid = slot.pid;
    pid_t got;
    do {
        got = waitpid(pid, &status, WNOHANG);
    } while (got == -1 && errno == EINTR);
    if (got == 0) return; // still running
    if (got == -1) {
        if (errno != ECHILD) return;
        status = -1; // gone, collected elsewhere
    }
    psChildExit_t onExit = slot.onExit;
    void *arg = slot.arg;
    slot.onExit = nullptr;
    slot.arg = nullptr;
    slot.pid = 0;
    if (onExit) onExit(pid, status, arg);
}

} // namespace

void psChildSignal(int)
{
    int saved = errno;
    const pid_t self = getpid();
    for (ChildSlot &slot : slots)
        if (slot.pid > 0 && slot.owner == self) collect(slot);
    errno = saved;
}

int psChildInstallHandler()
{
    struct sigaction action {};
    action.sa_handler = psChildSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NOCLDSTOP;
    return sigaction(SIGCHLD, &action, nullptr);
}

int psChildRegister(pid_t pid, psChildExit_t onExit, void *arg)
{
    if (pid <= 0) return RC_INVALID_ARG;
    SigchldBlock block;
    const pid_t self = getpid();
    ChildSlot *slot = nullptr;
    for (ChildSlot &s : slots) {
        const bool mine = s.pid > 0 && s.owner == self;
        if (mine && s.pid == pid) {
            slot = &s;
            break;
        }
        if (!mine && !slot) slot = &s; // free, or inherited from the parent
    }
    if (!slot) return RC_NO_MEMORY;
    slot->onExit = onExit;
    slot->arg = arg;
    slot->owner = self;
    slot->pid = pid;
    // The child may have ended before it was registered; its SIGCHLD then found nobody to collect it.
    collect(*slot);
    return RC_OK;
}

int psChildUnregister(pid_t pid)
{
    if (pid <= 0) return RC_NOT_FOUND;
    SigchldBlock block;
    const pid_t self = getpid();
    for (ChildSlot &slot : slots) {
        if (slot.pid == pid && slot.owner == self) {
            slot.pid = 0;
            slot.onExit = nullptr;
            slot.arg = nullptr;
            return RC_OK;
        }
    }
    return RC_NOT_FOUND;
}
