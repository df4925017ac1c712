// Client of the status helper: set-up of the shared block, its two semaphores and the vrkstat child, the
// request with its time-out, the direct calls when no helper is wanted or none can be had, and the clean-up.
// The wait for an answer is a semtimedop against a deadline, so no signal handler or timer of the caller is
// touched and no jump leaves a handler.
#include "common/fs/vrkstatc.h"
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include "common/mem/mempool.h"
#include "common/opt/optobj.h"
#include "common/unx/pschild.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"

static_assert(sizeof(struct statvfs) <= VRKSTAT_RESULT_SIZE && sizeof(struct stat) <= VRKSTAT_RESULT_SIZE);

volatile pid_t vrkstatPID = -1;

namespace {

constexpr const char *INSTALL_DIR = "/usr/zoma/";
constexpr const char *PROGRAM_NAME = "vrkstat";

int shmId = -1;
vrkstatBlock_t *block = nullptr;
bool setUpFailed = false; // once set, this process makes every call itself
pid_t owner = -1;         // the process that made the block and started the helper

// A child forked without exec inherits the helper's state but not the helper: it forgets the state (detaching
// its copy of the block) instead of sharing the parent's helper or ending it.
void forgetInherited()
{
    if (owner == -1 || owner == getpid()) return;
    if (block) shmdt(block);
    block = nullptr;
    shmId = -1;
    vrkstatPID = -1;
    owner = -1;
}

const char *kindName(int kind)
{
    switch (kind) {
    case NFS_STATFS: return "statfs";
    case NFS_STATVFS: return "statvfs";
    case NFS_STAT: return "stat";
    case NFS_LSTAT: return "lstat";
    case NFS_FULLSTAT: return "fullstat";
    default: return "unknown";
    }
}

size_t resultSize(int kind) { return kind <= NFS_STATVFS ? sizeof(struct statvfs) : sizeof(struct stat); }

int nfsTimeout()
{
    const clientOptions *options = optGetThreadOptionP();
    return options ? options->NFStimeout : 0;
}

int directCall(const char *path, void *result, int kind)
{
    switch (kind) {
    case NFS_STATFS:
    case NFS_STATVFS: return statvfs(path, static_cast<struct statvfs *>(result));
    case NFS_STAT: return stat(path, static_cast<struct stat *>(result));
    case NFS_LSTAT: return lstat(path, static_cast<struct stat *>(result));
    default: errno = EINVAL; return -1;
    }
}

// Told by the child reaper that a registered child ended; runs in the SIGCHLD handler.
void vrkDeadChild(pid_t pid, int, void *)
{
    if (pid == vrkstatPID) vrkstatPID = -1;
}

// The block and the semaphore set, both private to this user (0600). The segment keeps the effective owner:
// a set-user-id client must not hand its status requests to a block that the real user may write.
void establishShrMem()
{
    // From here on the process has a block, a semaphore set or a helper that its exit clean-up must end.
    psSetExitCleanUp(vrkcleanUpShared);
    owner = getpid();
    if (shmId == -1) {
        shmId = shmget(IPC_PRIVATE, sizeof(vrkstatBlock_t), IPC_CREAT | IPC_EXCL | 0600);
        if (shmId == -1) {
            trLogPrintf(__FILE__, __LINE__, TR_FS, "Unable to allocate shared memory block, errno = %d.\n", errno);
            return;
        }
    }
    void *address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "Unable to attach shared memory block, errno = %d.\n", errno);
        vrkcleanUpShared();
        return;
    }
    block = static_cast<vrkstatBlock_t *>(address);
    block->semId = -1; // 0 is a valid set id
    int semId = semget(IPC_PRIVATE, 2, IPC_CREAT | 0600);
    if (semId == -1) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "Unable to allocate semaphores, errno = %d.\n", errno);
        vrkcleanUpShared();
        return;
    }
    block->semId = semId;
    block->waitAnswer = sembuf{VRKSTAT_SEM_ANSWER, 0, 0};
    block->waitRequest = sembuf{VRKSTAT_SEM_REQUEST, 0, 0};
    if (vrkstatSetSemaphore(semId, VRKSTAT_SEM_ANSWER, 1) != 0 ||
        vrkstatSetSemaphore(semId, VRKSTAT_SEM_REQUEST, 0) != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "Unable to initialize semaphores, errno = %d.\n", errno);
        vrkcleanUpShared();
    }
}

// Starts the helper with the block's id as its only argument. A program with a SIGCHLD handler of its own
// keeps it; otherwise the process's child reaper is installed, which tells vrkDeadChild when the helper ends.
void forkVrkstat(const char *programPath)
{
    struct sigaction current {};
    if (sigaction(SIGCHLD, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL)
        psChildInstallHandler();

    char idText[16];
    snprintf(idText, sizeof idText, "%d", shmId);
    pid_t pid = fork();
    if (pid < 0) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "Unable to create child process for vrkstat, errno = %d.\n", errno);
        vrkcleanUpShared();
        return;
    }
    if (pid == 0) {
        execl(programPath, programPath, idText, static_cast<char *>(nullptr));
        int e = errno;
        trLogPrintf(__FILE__, __LINE__, TR_FS, "Unexpected error invoking vrkstat, errno = %d.\n", e);
        block->err = e;
        block->rc = -1;
        vrkstatSetSemaphore(block->semId, VRKSTAT_SEM_ANSWER, 0);
        _exit(255); // _exit: the parent's unwritten stdio buffers must not be written twice
    }
    vrkstatPID = pid;
    psChildRegister(pid, vrkDeadChild, nullptr); // a helper that has already ended clears vrkstatPID here
}

// Waits until the answer semaphore is 0, at most seconds -> 0, or -1 with errno (EAGAIN when the time ran
// out, ECHILD when the helper ended meanwhile). Signals of the caller only make the wait go on.
int WaitForstatFS(vrkstatBlock_t *shared, int seconds)
{
    struct timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += seconds;
    for (;;) {
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        struct timespec left {
            deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec
        };
        if (left.tv_nsec < 0) {
            left.tv_nsec += 1000000000L;
            --left.tv_sec;
        }
        if (left.tv_sec < 0) {
            errno = EAGAIN;
            return -1;
        }
        struct sembuf op = shared->waitAnswer;
        int rc = semtimedop(shared->semId, &op, 1, &left);
        if (rc == 0 || errno != EINTR) return rc;
        if (vrkstatPID <= 0) {
            errno = ECHILD;
            return -1;
        }
    }
}

// Outcomes of the set-up of a helper.
enum class SetUp { ready, failed, timedOut };

// Starts a helper for this process. A program that is missing or cannot be run, or a block that cannot be
// had, sets the switch that makes every further call direct. A helper that does not report ready within the
// time-out is given up (its late ready signal would be taken for an answer) but the switch stays clear: a slow
// start says nothing about the next one, and direct calls for the rest of the process would let a hung mount
// hang the client.
SetUp setUpHelper(int seconds)
{
    vrkcleanUpShared(); // what a dead helper left
    char program[4096];
    if (GetProgramPath(program, sizeof program) != 0) {
        setUpFailed = true;
        return SetUp::failed;
    }
    establishShrMem();
    if (!block) {
        setUpFailed = true;
        return SetUp::failed;
    }
    forkVrkstat(program);
    int started = vrkstatPID > 0 ? WaitForstatFS(block, seconds) : -1;
    int waitError = errno;
    if (block && vrkstatPID > 0 && started != 0 && waitError == EAGAIN) {
        trLogPrintf(__FILE__, __LINE__, TR_FS, "vrkstat did not start within %d seconds.\n", seconds);
        vrkcleanUpShared();
        return SetUp::timedOut;
    }
    if (!block || vrkstatPID <= 0 || started != 0 || block->rc != 0) {
        setUpFailed = true;
        vrkcleanUpShared();
        return SetUp::failed;
    }
    return SetUp::ready;
}

int helperCall(const char *path, uint32_t argument, void *result, int kind, int seconds)
{
    if (kind < NFS_STATFS || kind > NFS_LSTAT) {
        errno = EINVAL;
        return -1;
    }
    size_t length = strlen(path);
    if (length >= VRKSTAT_PATH_SIZE) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(block->path, path, length + 1);
    block->kind = kind;
    block->argument = argument;
    int rc = vrkstatSetSemaphore(block->semId, VRKSTAT_SEM_ANSWER, 1);
    if (rc == 0) rc = vrkstatSetSemaphore(block->semId, VRKSTAT_SEM_REQUEST, 0);
    if (rc == 0) rc = WaitForstatFS(block, seconds);
    if (rc == 0) {
        memcpy(result, block->result, resultSize(kind));
        errno = block->err;
        return block->rc;
    }
    // Timed out, helper gone or semaphores lost: the helper is abandoned and the next call starts another.
    int e = errno;
    if (e == EAGAIN || e == ECHILD) {
        if (Trace[TR_GENERAL] || Trace[TR_FILEOPS] || Trace[TR_FS])
            trPrintf(__FILE__, __LINE__, "stat system call timed out.\n");
        e = ESTALE;
    }
    vrkcleanUpShared();
    errno = e;
    return -1;
}

} // namespace

int vrkstatSetSemaphore(int semId, int number, int value)
{
    union {
        int val;
        struct semid_ds *buf;
        unsigned short *array;
    } arg{};
    arg.val = value;
    return semctl(semId, number, SETVAL, arg);
}

int GetProgramPath(char *out, size_t size)
{
    // An environment variable must not choose the program that a set-user-id process runs.
    const char *dir = secure_getenv("VRK_DIR");
    std::string path = dir && *dir ? dir : INSTALL_DIR;
    if (path.back() != '/') path += '/';
    path += PROGRAM_NAME;
    if (Trace[TR_FS]) trPrintf(__FILE__, __LINE__, "search path for vrkstat is %s.\n", path.c_str());
    if (!out || path.size() + 1 > size) return -1;
    memcpy(out, path.c_str(), path.size() + 1);
    struct stat st;
    return stat(out, &st) == 0 ? 0 : -1;
}

void vrkcleanUpShared()
{
    forgetInherited();
    pid_t helper = vrkstatPID;
    vrkstatPID = -1;
    if (helper > 0) {
        // SIGKILL: a helper held in a hung call or stopped must end all the same; it keeps nothing to tidy.
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, WNOHANG);
    }
    if (shmId != -1) {
        if (block && block->semId != -1) semctl(block->semId, 0, IPC_RMID);
        pkReleaseShrMem(shmId, block);
        shmId = -1;
        block = nullptr;
    }
}

bool vrkNFSStatsDirect()
{
    return nfsTimeout() < 1 || vrGetSystemInfo()->dfsWord != 0 || (setUpFailed && vrkstatPID <= 0);
}

int vrkNFSstatAt(int dirFd, const char *leaf, const char *path, struct stat *result, int kind)
{
    if (dirFd < 0 || !leaf || !*leaf || (kind != NFS_STAT && kind != NFS_LSTAT) || !path || !result)
        return vrkNFSsyscalls(path, 0, result, kind);
    forgetInherited();
    if (!vrkNFSStatsDirect()) return vrkNFSsyscalls(path, 0, result, kind);
    if (Trace[TR_GENERAL] || Trace[TR_FILEOPS] || Trace[TR_FS])
        trPrintf(__FILE__, __LINE__, "vrkNFSsyscall %s for path %s\n", kindName(kind), path);
    return fstatat(dirFd, leaf, result, kind == NFS_LSTAT ? AT_SYMLINK_NOFOLLOW : 0);
}

int vrkNFSsyscalls(const char *path, uint32_t argument, void *result, int kind)
{
    if (!path || !result) {
        errno = EFAULT;
        return -1;
    }
    if (Trace[TR_GENERAL] || Trace[TR_FILEOPS] || Trace[TR_FS])
        trPrintf(__FILE__, __LINE__, "vrkNFSsyscall %s for path %s\n", kindName(kind), path);
    forgetInherited();
    int seconds = nfsTimeout();
    if (seconds < 1 || vrGetSystemInfo()->dfsWord != 0) return directCall(path, result, kind);
    if (!setUpFailed && vrkstatPID <= 0 && setUpHelper(seconds) == SetUp::timedOut) {
        // As a call that timed out: the caller is not held up past the time-out, the next call tries again.
        errno = ESTALE;
        return -1;
    }
    if (vrkstatPID <= 0 || !block) return directCall(path, result, kind);
    return helperCall(path, argument, result, kind, seconds);
}
