// Status calls through the status helper: the helper started from the build tree answers as the direct calls
// do (result, return value, errno), NFSTIMEOUT 0 keeps every call direct, a helper that hangs is killed at the
// time-out with ESTALE and replaced on the next call without touching the caller's timer, a helper that ends is
// replaced, a helper slow to start times the call out and is tried again on the next call, and a program that
// is missing or cannot be run leaves the process with direct calls for good.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "common/fs/vrkstatc.h"
#include "common/opt/optobj.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string HELPER = VRK_BINARY_DIR "/helpers/vrkstat";

// The ids of the System V segments this process created and that still exist.
std::vector<int> ownShmIds()
{
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line);
    std::vector<int> ids;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long key, shmid, perms, size, cpid;
        // Process ids are reused quickly, so a segment another program left behind under this id must not count.
        if (fields >> key >> shmid >> perms >> size >> cpid && cpid == getpid() &&
            size == static_cast<long>(sizeof(vrkstatBlock_t)))
            ids.push_back(static_cast<int>(shmid));
    }
    return ids;
}

// True once no segment of this process is left; a removed segment lasts until its last user has detached.
bool noBlockWithin(double seconds)
{
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!ownShmIds().empty()) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The semaphore set named by this process's one status block, -1 when there is no such block.
int blockSemId()
{
    std::vector<int> ids = ownShmIds();
    if (ids.size() != 1) return -1;
    void *address = shmat(ids[0], nullptr, SHM_RDONLY);
    if (address == reinterpret_cast<void *>(-1)) return -1;
    int semId = static_cast<const vrkstatBlock_t *>(address)->semId;
    shmdt(address);
    return semId;
}

bool semSetExists(int semId)
{
    struct semid_ds ds {};
    return semctl(semId, 0, IPC_STAT, &ds) == 0;
}

// True once the process has ended and been collected (the client's reaper collects its helpers).
bool endsWithin(pid_t pid, double seconds)
{
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct Scratch {
    std::string dir;
    Scratch()
    {
        char tmpl[] = "/tmp/vrkstatc_test.XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch()
    {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    void file(const std::string &name, const std::string &text) const { std::ofstream(path(name)) << text; }
};

// The process's options object with NFSTIMEOUT, and VRK_DIR naming a directory that holds the helper.
class StatHelper : public ::testing::Test {
protected:
    Scratch program, data;
    optionObject *options = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(access(HELPER.c_str(), X_OK), 0) << HELPER;
        ASSERT_EQ(symlink(HELPER.c_str(), program.path("vrkstat").c_str()), 0);
        setenv("VRK_DIR", program.dir.c_str(), 1);
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
        setTimeout(5);
        data.file("plain", "some bytes");
        ASSERT_EQ(symlink("plain", data.path("link").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", data.path("dangling").c_str()), 0);
        ASSERT_EQ(mkdir(data.path("dir").c_str(), 0700), 0);
    }
    void TearDown() override
    {
        vrkcleanUpShared();
        optionObjectP = nullptr;
        delete_optionObject(options);
        unsetenv("VRK_DIR");
    }
    void setTimeout(int seconds) { options->optP->NFStimeout = seconds; }
};

struct Outcome {
    int rc, err;
    std::vector<unsigned char> bytes;
};

Outcome viaClient(const std::string &path, int kind)
{
    unsigned char buf[VRKSTAT_RESULT_SIZE];
    memset(buf, 0, sizeof buf);
    errno = 0;
    int rc = vrkNFSsyscalls(path.c_str(), 7, buf, kind);
    Outcome out{rc, rc == 0 ? 0 : errno, {}};
    size_t size = kind <= NFS_STATVFS ? sizeof(struct statvfs) : sizeof(struct stat);
    if (rc == 0) out.bytes.assign(buf, buf + size);
    return out;
}

Outcome direct(const std::string &path, int kind)
{
    union {
        struct statvfs vfs;
        struct stat st;
    } buf;
    memset(&buf, 0, sizeof buf);
    int rc = -1;
    size_t size = sizeof buf.st;
    if (kind <= NFS_STATVFS) {
        rc = statvfs(path.c_str(), &buf.vfs);
        size = sizeof buf.vfs;
    } else {
        rc = kind == NFS_STAT ? stat(path.c_str(), &buf.st) : lstat(path.c_str(), &buf.st);
    }
    Outcome out{rc, rc == 0 ? 0 : errno, {}};
    const auto *bytes = reinterpret_cast<const unsigned char *>(&buf);
    if (rc == 0) out.bytes.assign(bytes, bytes + size);
    return out;
}

// The statvfs fields that do not move while other tests write to the same file system.
std::string steadyVfs(const std::vector<unsigned char> &bytes)
{
    struct statvfs v;
    memcpy(&v, bytes.data(), sizeof v);
    std::ostringstream text;
    text << v.f_bsize << ' ' << v.f_frsize << ' ' << v.f_blocks << ' ' << v.f_files << ' ' << v.f_fsid << ' '
         << v.f_flag << ' ' << v.f_namemax;
    return text.str();
}

TEST_F(StatHelper, AnswersAsTheDirectCalls)
{
    std::string longPath = "/" + std::string(VRKSTAT_PATH_SIZE - 2, 'a'); // 1023 bytes: still fits
    struct {
        std::string path;
        int kind;
    } cases[] = {
        {data.path("plain"), NFS_STAT},
        {data.path("plain"), NFS_LSTAT},
        {data.path("link"), NFS_STAT},
        {data.path("link"), NFS_LSTAT},
        {data.path("dangling"), NFS_STAT}, // ENOENT
        {data.path("dangling"), NFS_LSTAT},
        {data.path("missing"), NFS_LSTAT},    // ENOENT after a success: errno carried
        {data.path("plain/below"), NFS_STAT}, // ENOTDIR
        {longPath, NFS_STAT},                 // ENAMETOOLONG from the helper's call
        {data.path("dir"), NFS_STAT},
        {data.dir, NFS_STATVFS},
        {data.dir, NFS_STATFS},
        {data.path("missing"), NFS_STATVFS},
    };
    pid_t helper = -1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80) + " kind " + std::to_string(c.kind));
        Outcome got = viaClient(c.path, c.kind);
        Outcome want = direct(c.path, c.kind);
        if (helper == -1) helper = vrkstatPID;
        EXPECT_GT(vrkstatPID, 0);
        EXPECT_EQ(vrkstatPID, helper) << "one helper serves every call";
        EXPECT_EQ(got.rc, want.rc);
        EXPECT_EQ(got.err, want.err) << strerror(got.err);
        if (c.kind <= NFS_STATVFS && got.rc == 0) EXPECT_EQ(steadyVfs(got.bytes), steadyVfs(want.bytes));
        else EXPECT_EQ(got.bytes, want.bytes);
    }
    EXPECT_EQ(ownShmIds().size(), 1u);
    int semId = blockSemId();
    EXPECT_TRUE(semSetExists(semId));

    // The process's exit clean-up ends what the helper's start set up.
    psCleanUpatExit();
    EXPECT_EQ(vrkstatPID, -1);
    EXPECT_TRUE(endsWithin(helper, 3));
    EXPECT_TRUE(noBlockWithin(3));
    EXPECT_FALSE(semSetExists(semId));
}

TEST_F(StatHelper, RequestsTheHelperCannotTake)
{
    unsigned char buf[VRKSTAT_RESULT_SIZE];
    ASSERT_EQ(vrkNFSsyscalls(data.path("plain").c_str(), 0, buf, NFS_STAT), 0);
    pid_t helper = vrkstatPID;
    ASSERT_GT(helper, 0);

    struct {
        std::string path;
        int kind, err;
    } cases[] = {
        {data.path("plain"), NFS_FULLSTAT, EINVAL}, // never sent: the helper would end on it
        {data.path("plain"), -1, EINVAL},
        {"/" + std::string(VRKSTAT_PATH_SIZE - 1, 'a'), NFS_STAT, ENAMETOOLONG}, // 1024 bytes: no room for the NUL
    };
    for (const auto &c : cases) {
        errno = 0;
        EXPECT_EQ(vrkNFSsyscalls(c.path.c_str(), 0, buf, c.kind), -1) << c.kind;
        EXPECT_EQ(errno, c.err) << c.kind;
    }
    EXPECT_EQ(vrkstatPID, helper) << "the helper is kept";
    EXPECT_EQ(viaClient(data.path("plain"), NFS_STAT).bytes, direct(data.path("plain"), NFS_STAT).bytes);
}

TEST_F(StatHelper, NoTimeoutMeansDirectCalls)
{
    setTimeout(0);
    for (int kind : {NFS_STATVFS, NFS_STAT, NFS_LSTAT}) {
        Outcome got = viaClient(data.path("link"), kind);
        EXPECT_EQ(got.rc, 0);
        EXPECT_EQ(vrkstatPID, -1);
    }
    EXPECT_TRUE(ownShmIds().empty());
}

TEST_F(StatHelper, HungHelperIsKilledAtTheTimeout)
{
    // The caller's own alarm handler and timer must come through untouched.
    struct sigaction mine {
    }, saved{};
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &mine, &saved), 0);
    struct itimerval timer {
    }, oldTimer{};
    timer.it_value.tv_sec = 60;
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, &oldTimer), 0);

    ASSERT_EQ(viaClient(data.path("plain"), NFS_STAT).rc, 0);
    pid_t hung = vrkstatPID;
    ASSERT_GT(hung, 0);
    int oldSem = blockSemId();
    ASSERT_EQ(kill(hung, SIGSTOP), 0); // stands for a call stuck on an unreachable mount

    setTimeout(1);
    auto start = Clock::now();
    unsigned char buf[VRKSTAT_RESULT_SIZE];
    errno = 0;
    EXPECT_EQ(vrkNFSsyscalls(data.path("plain").c_str(), 0, buf, NFS_STAT), -1);
    int err = errno;
    double waited = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(err, ESTALE);
    EXPECT_EQ(TransErrno(err, "stat"), 171);
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 3.0);
    EXPECT_EQ(vrkstatPID, -1);
    EXPECT_TRUE(endsWithin(hung, 3)) << "a stopped helper is killed too";
    EXPECT_TRUE(noBlockWithin(3));
    EXPECT_FALSE(semSetExists(oldSem));

    // The next call starts a new helper.
    Outcome got = viaClient(data.path("plain"), NFS_LSTAT);
    EXPECT_EQ(got.rc, 0);
    EXPECT_EQ(got.bytes, direct(data.path("plain"), NFS_LSTAT).bytes);
    EXPECT_GT(vrkstatPID, 0);
    EXPECT_NE(vrkstatPID, hung);

    struct sigaction now {};
    sigaction(SIGALRM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, mine.sa_handler);
    struct itimerval left {};
    getitimer(ITIMER_REAL, &left);
    EXPECT_GT(left.it_value.tv_sec, 50);
    setitimer(ITIMER_REAL, &oldTimer, nullptr);
    sigaction(SIGALRM, &saved, nullptr);
}

TEST_F(StatHelper, HelperThatEndsIsReplaced)
{
    ASSERT_EQ(viaClient(data.path("plain"), NFS_STAT).rc, 0);
    pid_t first = vrkstatPID;
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(endsWithin(first, 3));
    EXPECT_EQ(vrkstatPID, -1) << "the reaper tells the client";

    Outcome got = viaClient(data.path("dangling"), NFS_LSTAT);
    EXPECT_EQ(got.rc, 0);
    EXPECT_EQ(got.bytes, direct(data.path("dangling"), NFS_LSTAT).bytes);
    EXPECT_GT(vrkstatPID, 0);
    EXPECT_NE(vrkstatPID, first);
    EXPECT_EQ(ownShmIds().size(), 1u) << "the dead helper's block was removed";
}

// Runs body in a child process, whose status-helper state starts fresh and may be spoilt -> the failures the
// child reported, empty when there were none.
std::string inChild(const std::function<std::string()> &body)
{
    int fds[2];
    if (pipe(fds) != 0) return "pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string failures = body();
        vrkcleanUpShared();
        if (!failures.empty()) (void)!write(fds[1], failures.data(), failures.size());
        _exit(0);
    }
    close(fds[1]);
    std::string got;
    char chunk[256];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) got.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) got += " child ended abnormally";
    return got;
}

int logFd = -1;
int logToFile(const char *text) { return static_cast<int>(write(logFd, text, strlen(text))); }

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(StatHelper, SetUpFailureMeansDirectCallsForGood)
{
    struct {
        const char *name;
        std::function<void(const std::string &)> prepare; // the program directory's vrkstat
        const char *logged;
    } cases[] = {
        {"missing", [](const std::string &p) { unlink(p.c_str()); }, nullptr},
        {"not executable",
         [](const std::string &p) {
             unlink(p.c_str());
             std::ofstream(p) << "#!/bin/sh\n";
             chmod(p.c_str(), 0600);
         },
         "Unexpected error invoking vrkstat, errno = 13."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string programFile = program.path("vrkstat");
        const std::string logFile = program.path("log");
        std::string failures = inChild([&]() -> std::string {
            std::string f;
            c.prepare(programFile);
            logFd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0600);
            trServices_t services{};
            services.logText = logToFile;
            trSetServices(&services);
            for (int round = 0; round < 2; ++round) {
                Outcome got = viaClient(data.path("plain"), NFS_STAT);
                Outcome want = direct(data.path("plain"), NFS_STAT);
                if (got.rc != 0 || got.bytes != want.bytes) f += " direct call differs;";
                if (vrkstatPID != -1) f += " a helper runs;";
                if (!noBlockWithin(3)) f += " a block is left;";
                // Even a usable program is not tried again.
                unlink(programFile.c_str());
                if (symlink(HELPER.c_str(), programFile.c_str()) != 0) f += " symlink;";
            }
            trSetServices(nullptr);
            close(logFd);
            std::string log = readFile(logFile);
            if (c.logged && log.find(c.logged) == std::string::npos) f += " not logged: " + log;
            if (!c.logged && !log.empty()) f += " logged: " + log;
            return f;
        });
        EXPECT_EQ(failures, "");
        unlink(programFile.c_str());
        ASSERT_EQ(symlink(HELPER.c_str(), programFile.c_str()), 0);
    }
    // This process never failed its set-up: it still starts helpers.
    EXPECT_EQ(viaClient(data.path("plain"), NFS_STAT).rc, 0);
    EXPECT_GT(vrkstatPID, 0);
}

TEST_F(StatHelper, SlowStartTimesOutTheCallAndIsTriedAgain)
{
    // A child process: should the start time-out wrongly turn the helper off, only the child is spoilt.
    const std::string programFile = program.path("vrkstat");
    std::string failures = inChild([&]() -> std::string {
        std::string f;
        unlink(programFile.c_str());
        std::ofstream(programFile) << "#!/bin/sh\nsleep 3\nexec '" << HELPER << "' \"$@\"\n";
        chmod(programFile.c_str(), 0700);
        setTimeout(1);
        for (int round = 0; round < 2; ++round) {
            auto start = Clock::now();
            Outcome got = viaClient(data.path("plain"), NFS_STAT);
            double waited = std::chrono::duration<double>(Clock::now() - start).count();
            if (got.rc != -1 || got.err != ESTALE) f += " not a time-out: " + std::to_string(got.rc) + ";";
            if (waited < 0.9 || waited > 2.5) f += " waited " + std::to_string(waited) + ";";
            if (vrkstatPID != -1) f += " the slow helper is kept;";
            if (!noBlockWithin(3)) f += " a block is left;";
        }
        // Started in time, the helper answers: the time-outs did not turn it off.
        unlink(programFile.c_str());
        if (symlink(HELPER.c_str(), programFile.c_str()) != 0) f += " symlink;";
        Outcome got = viaClient(data.path("plain"), NFS_STAT);
        if (got.rc != 0 || got.bytes != direct(data.path("plain"), NFS_STAT).bytes) f += " wrong answer;";
        if (vrkstatPID <= 0) f += " no helper;";
        return f;
    });
    EXPECT_EQ(failures, "");
}

TEST_F(StatHelper, ForkedChildKeepsOffItsParentsHelper)
{
    ASSERT_EQ(viaClient(data.path("plain"), NFS_STAT).rc, 0);
    pid_t parentHelper = vrkstatPID;
    ASSERT_GT(parentHelper, 0);
    std::string failures = inChild([&]() -> std::string {
        std::string f;
        Outcome got = viaClient(data.path("link"), NFS_LSTAT);
        if (got.rc != 0 || got.bytes != direct(data.path("link"), NFS_LSTAT).bytes) f += " wrong answer;";
        if (vrkstatPID <= 0 || vrkstatPID == parentHelper) f += " no helper of its own;";
        return f; // the child's exit clean-up ends only its own helper
    });
    EXPECT_EQ(failures, "");
    EXPECT_EQ(kill(parentHelper, 0), 0) << "the parent's helper lives";
    EXPECT_EQ(viaClient(data.path("plain"), NFS_LSTAT).rc, 0);
    EXPECT_EQ(vrkstatPID, parentHelper);
}

TEST(StatHelperPath, FromVrkDirOrTheInstallDirectory)
{
    char tmpl[] = "/tmp/vrkstatc_path.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string program = dir + "/vrkstat";
    std::ofstream(program) << "x";
    std::string withSlash = dir + "/";
    struct {
        const char *vrkDir; // null: unset
        std::string want;
        int rc;
    } cases[] = {
        {dir.c_str(), program, 0},
        {withSlash.c_str(), program, 0},
        {"/nonexistent/vrk", "/nonexistent/vrk/vrkstat", -1},
        {"", "/usr/zoma/vrkstat", access("/usr/zoma/vrkstat", F_OK) == 0 ? 0 : -1},
        {nullptr, "/usr/zoma/vrkstat", access("/usr/zoma/vrkstat", F_OK) == 0 ? 0 : -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vrkDir ? c.vrkDir : "(unset)");
        if (c.vrkDir) setenv("VRK_DIR", c.vrkDir, 1);
        else unsetenv("VRK_DIR");
        char out[4096] = "";
        EXPECT_EQ(GetProgramPath(out, sizeof out), c.rc);
        EXPECT_EQ(std::string(out), c.want);
    }
    setenv("VRK_DIR", dir.c_str(), 1);
    char small[8];
    EXPECT_EQ(GetProgramPath(small, sizeof small), -1) << "a name that does not fit";
    unsetenv("VRK_DIR");
    unlink(program.c_str());
    rmdir(dir.c_str());
}

} // namespace
