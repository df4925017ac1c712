// vrkstat, the file-system status helper: performs statvfs, stat and lstat for the client that started it, so
// that a call hanging on an unreachable network file system hangs this process and not the client. It serves
// the shared block and semaphores defined in common/fs/vrkstatc.h and ends when its parent is gone.
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include "common/fs/vrkstatc.h"

static_assert(sizeof(struct statvfs) <= VRKSTAT_RESULT_SIZE && sizeof(struct stat) <= VRKSTAT_RESULT_SIZE);

namespace {

constexpr int EXIT_SETUP = 255; // handler, block, first semaphore or request kind refused
constexpr int EXIT_PARENT = 1;  // parent gone, or a semaphore operation failed
constexpr unsigned WATCH_SECONDS = 2;

// The parent at start. A parent that ends hands this process to init or to a subreaper, so any change of the
// parent process id means it is gone.
pid_t parentAtStart = -1;

void sig_alrm(int)
{
    if (getppid() != parentAtStart) _exit(EXIT_PARENT);
    alarm(WATCH_SECONDS);
}

// The block id from the command line: decimal digits only.
bool parseId(const char *text, int *id)
{
    if (!text || !*text) return false;
    char *end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > INT32_MAX) return false;
    *id = static_cast<int>(value);
    return true;
}

// Semaphore operation repeated when a signal interrupts it -> false on any other failure.
bool semWait(int semId, int number)
{
    struct sembuf op {
        static_cast<unsigned short>(number), 0, 0
    };
    while (semop(semId, &op, 1) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool semSet(int semId, int number, int value)
{
    while (vrkstatSetSemaphore(semId, number, value) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Waits for the client's next request, checking every few seconds that the parent still lives.
void WaitForMainP(int semId)
{
    alarm(WATCH_SECONDS);
    bool ok = semWait(semId, VRKSTAT_SEM_REQUEST);
    alarm(0);
    if (!ok) _exit(EXIT_PARENT);
}

void WakeUpMainP(int semId)
{
    if (!semSet(semId, VRKSTAT_SEM_ANSWER, 0)) _exit(EXIT_PARENT);
}

// Performs the block's request into its result area; an unknown kind ends the helper.
void serve(vrkstatBlock_t *block)
{
    char path[VRKSTAT_PATH_SIZE];
    memcpy(path, block->path, sizeof path);
    path[sizeof path - 1] = '\0';
    const int kind = block->kind;
    union {
        struct statvfs vfs;
        struct stat st;
    } out;
    memset(&out, 0, sizeof out);
    size_t size = 0;
    int rc;
    errno = 0;
    switch (kind) {
    case NFS_STATFS:
    case NFS_STATVFS:
        rc = statvfs(path, &out.vfs);
        size = sizeof out.vfs;
        break;
    case NFS_STAT:
        rc = stat(path, &out.st);
        size = sizeof out.st;
        break;
    case NFS_LSTAT:
        rc = lstat(path, &out.st);
        size = sizeof out.st;
        break;
    default: _exit(EXIT_SETUP);
    }
    int err = errno;
    memcpy(block->result, &out, size);
    block->rc = rc;
    block->err = err;
}

} // namespace

int main(int argc, char **argv)
{
    parentAtStart = getppid();
    struct sigaction action {};
    action.sa_handler = sig_alrm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: the alarm must interrupt the semaphore wait
    if (sigaction(SIGALRM, &action, nullptr) != 0) return EXIT_SETUP;
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr); // the client's mask is inherited

    int shmId = -1;
    if (argc != 2 || !parseId(argv[1], &shmId)) return EXIT_SETUP;
    // Never read past a segment smaller than the block.
    struct shmid_ds status {};
    if (shmctl(shmId, IPC_STAT, &status) != 0 || status.shm_segsz < sizeof(vrkstatBlock_t)) return EXIT_SETUP;
    void *address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) return EXIT_SETUP;
    auto *block = static_cast<vrkstatBlock_t *>(address);
    const int semId = block->semId;

    if (!semSet(semId, VRKSTAT_SEM_REQUEST, 1)) return EXIT_SETUP;
    WakeUpMainP(semId);
    for (;;) {
        WaitForMainP(semId);
        serve(block);
        if (!semSet(semId, VRKSTAT_SEM_REQUEST, 1)) _exit(EXIT_PARENT);
        WakeUpMainP(semId);
    }
}
