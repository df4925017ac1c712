// The status helper program on its own, driven through a block and semaphore set made here as the client makes
// them: requests answered with result, return value and errno (errno cleared by a success), the alarm that
// watches the parent not disturbing an idle helper, the exit statuses for refused starts and request kinds, an
// exit once the semaphores are removed, and an exit within about two seconds once the parent is gone.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "common/fs/vrkstatc.h"

namespace {

using Clock = std::chrono::steady_clock;

const char *const HELPER = VRK_BINARY_DIR "/helpers/vrkstat";

// Waits for a child's exit status, at most seconds -> the status, or -1 when it has not ended (it is then
// killed and collected).
int exitWithin(pid_t pid, double seconds)
{
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        if (got == -1 || Clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

pid_t spawn(const std::vector<std::string> &args)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv{const_cast<char *>(HELPER)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(HELPER, argv.data());
        _exit(127);
    }
    return pid;
}

// A block and semaphore set as the client prepares them before it starts the helper.
struct Block {
    int shmId = -1;
    vrkstatBlock_t *b = nullptr;
    Block()
    {
        shmId = shmget(IPC_PRIVATE, sizeof(vrkstatBlock_t), IPC_CREAT | IPC_EXCL | 0600);
        if (shmId == -1) return;
        void *address = shmat(shmId, nullptr, 0);
        if (address == reinterpret_cast<void *>(-1)) return;
        b = static_cast<vrkstatBlock_t *>(address);
        b->semId = semget(IPC_PRIVATE, 2, IPC_CREAT | 0600);
        vrkstatSetSemaphore(b->semId, VRKSTAT_SEM_ANSWER, 1);
        vrkstatSetSemaphore(b->semId, VRKSTAT_SEM_REQUEST, 0);
    }
    ~Block()
    {
        if (b) {
            removeSemaphores();
            shmdt(b);
        }
        if (shmId != -1) shmctl(shmId, IPC_RMID, nullptr);
    }
    void removeSemaphores()
    {
        if (b->semId != -1) semctl(b->semId, 0, IPC_RMID);
        b->semId = -1;
    }
    std::string id() const { return std::to_string(shmId); }

    // True once the helper has answered (semaphore ANSWER at 0), at most seconds.
    bool answered(int seconds = 5) const
    {
        struct sembuf op {
            VRKSTAT_SEM_ANSWER, 0, 0
        };
        struct timespec limit {
            seconds, 0
        };
        while (semtimedop(b->semId, &op, 1, &limit) != 0)
            if (errno != EINTR) return false;
        return true;
    }
    void post(const std::string &path, int kind)
    {
        memset(b->path, 'x', sizeof b->path);
        memcpy(b->path, path.c_str(), std::min(path.size() + 1, sizeof b->path));
        b->kind = kind;
        vrkstatSetSemaphore(b->semId, VRKSTAT_SEM_ANSWER, 1);
        vrkstatSetSemaphore(b->semId, VRKSTAT_SEM_REQUEST, 0);
    }
    int semValue(int number) const { return semctl(b->semId, number, GETVAL); }
};

struct Scratch {
    std::string dir;
    Scratch()
    {
        char tmpl[] = "/tmp/vrkstat_test.XXXXXX";
        dir = mkdtemp(tmpl);
        std::ofstream(dir + "/plain") << "data";
        (void)!symlink("plain", (dir + "/link").c_str());
    }
    ~Scratch()
    {
        unlink((dir + "/plain").c_str());
        unlink((dir + "/link").c_str());
        rmdir(dir.c_str());
    }
};

TEST(Vrkstat, ServesRequests)
{
    Scratch data;
    Block block;
    ASSERT_NE(block.b, nullptr);
    pid_t helper = spawn({block.id()});
    ASSERT_TRUE(block.answered()) << "ready signal";
    EXPECT_EQ(block.semValue(VRKSTAT_SEM_REQUEST), 1) << "idle";

    struct {
        std::string path;
        int kind, rc, err;
    } cases[] = {
        {data.dir + "/missing", NFS_STAT, -1, ENOENT},
        {data.dir + "/link", NFS_STAT, 0, 0}, // errno cleared after the failure before
        {data.dir + "/link", NFS_LSTAT, 0, 0},
        {data.dir + "/plain/x", NFS_LSTAT, -1, ENOTDIR},
        {data.dir, NFS_STATVFS, 0, 0},
        {data.dir, NFS_STATFS, 0, 0},
        {std::string(VRKSTAT_PATH_SIZE + 10, 'a'), NFS_STAT, -1, ENAMETOOLONG}, // cut at 1023 bytes
        {"", NFS_STAT, -1, ENOENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.substr(0, 60) + " kind " + std::to_string(c.kind));
        block.b->err = 12345;
        block.b->rc = 99;
        block.post(c.path, c.kind);
        ASSERT_TRUE(block.answered());
        EXPECT_EQ(block.b->rc, c.rc);
        EXPECT_EQ(block.b->err, c.err) << "errno stored after every call";
        EXPECT_EQ(block.semValue(VRKSTAT_SEM_REQUEST), 1);
        if (c.rc != 0) continue;
        // The direct call after the helper's, so that an access time the helper's call moved is seen by both.
        if (c.kind <= NFS_STATVFS) {
            struct statvfs want {
            }, got;
            ASSERT_EQ(statvfs(c.path.c_str(), &want), 0);
            memcpy(&got, block.b->result, sizeof got);
            EXPECT_EQ(got.f_fsid, want.f_fsid);
            EXPECT_EQ(got.f_blocks, want.f_blocks);
            EXPECT_EQ(got.f_namemax, want.f_namemax);
        } else {
            struct stat want {};
            ASSERT_EQ(c.kind == NFS_STAT ? stat(c.path.c_str(), &want) : lstat(c.path.c_str(), &want), 0);
            EXPECT_EQ(memcmp(block.b->result, &want, sizeof want), 0);
        }
    }

    // An idle helper lives through its parent-watch alarms and still answers.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    block.post(data.dir + "/plain", NFS_STAT);
    ASSERT_TRUE(block.answered());
    EXPECT_EQ(block.b->rc, 0);

    // Removing the semaphore set ends it.
    block.removeSemaphores();
    int status = exitWithin(helper, 5);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(Vrkstat, UnknownRequestKindEnds)
{
    for (int kind : {int{NFS_FULLSTAT}, 5, -1, 1000}) {
        SCOPED_TRACE(kind);
        Block block;
        ASSERT_NE(block.b, nullptr);
        pid_t helper = spawn({block.id()});
        ASSERT_TRUE(block.answered());
        block.post("/", kind);
        int status = exitWithin(helper, 5);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 255);
    }
}

TEST(Vrkstat, RefusedStarts)
{
    // A segment smaller than the block must not be read.
    int small = shmget(IPC_PRIVATE, 100, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_NE(small, -1);
    struct {
        const char *name;
        std::vector<std::string> args;
    } cases[] = {
        {"no argument", {}},
        {"two arguments", {"1", "2"}},
        {"not a number", {"12x"}},
        {"negative", {"-5"}},
        {"empty", {""}},
        {"no such segment", {"2147483647"}},
        {"segment too small", {std::to_string(small)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int status = exitWithin(spawn(c.args), 5);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 255);
    }
    shmctl(small, IPC_RMID, nullptr);

    // A block whose semaphore set does not exist.
    Block block;
    ASSERT_NE(block.b, nullptr);
    int semId = block.b->semId;
    block.removeSemaphores();
    block.b->semId = semId;
    int status = exitWithin(spawn({block.id()}), 5);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    block.b->semId = -1;
}

TEST(Vrkstat, EndsWhenItsParentIsGone)
{
    // This process adopts the orphaned helper, so its exit status can be read; the helper must notice that its
    // parent changed even though the new one is not process 1.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Block block;
    ASSERT_NE(block.b, nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t parent = fork();
    if (parent == 0) {
        close(fds[0]);
        pid_t helper = spawn({block.id()});
        (void)!write(fds[1], &helper, sizeof helper);
        pause(); // killed below
        _exit(0);
    }
    close(fds[1]);
    pid_t helper = -1;
    ASSERT_EQ(read(fds[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    close(fds[0]);
    ASSERT_TRUE(block.answered());

    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    auto gone = Clock::now();
    int status = exitWithin(helper, 6);
    double took = std::chrono::duration<double>(Clock::now() - gone).count();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(took, 3.5);
}

} // namespace
