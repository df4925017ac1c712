// Program identity and rights: finding the program along PATH, the rights recorded at start-up for each way
// a program can be installed (in child processes with the real and effective users set as exec would),
// raising and dropping them, the start-up and clean-up of the system information, and the name caches.
#include "common/mem/vrkmem.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pssec.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A temporary directory with an executable "prog", a plain file "data" and a folder "sub".
class ProgramDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vrk-id-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        chmod(dir_.c_str(), 0755);
        std::ofstream(dir_ + "/prog") << "#!/bin/sh\n";
        chmod((dir_ + "/prog").c_str(), 0755);
        std::ofstream(dir_ + "/data") << "x";
        chmod((dir_ + "/data").c_str(), 0644);
        mkdir((dir_ + "/sub").c_str(), 0755);
        savedPath_ = getenv("PATH") ? getenv("PATH") : "";
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedCwd_ = cwd;
    }
    void TearDown() override
    {
        setenv("PATH", savedPath_.c_str(), 1);
        ASSERT_EQ(chdir(savedCwd_.c_str()), 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string dir_;
    std::string savedPath_;
    std::string savedCwd_;
};

TEST_F(ProgramDir, WhoAmIFindsTheProgram)
{
    const struct {
        std::string name;
        const char *path; // null: no PATH at all
        int rc;
        std::string expected;
    } cases[] = {
        {"prog", "/nonexistent:DIR", 0, "DIR/prog"},
        {"prog", "DIR/sub:DIR:/nonexistent", 0, "DIR/prog"},
        {"prog", "DIR:/nonexistent", 0, "DIR/prog"},
        {"data", "DIR", -1, ""},
        {"prog", nullptr, -1, ""},
        {"missing", "DIR", -1, ""},
        {"DIR/prog", "/nonexistent", 0, "DIR/prog"},
        {"DIR/data", "/nonexistent", -1, ""},
        {"DIR/sub/", "/nonexistent", 0, "DIR/sub/"},
        {"sub/../prog", "/nonexistent", 0, "DIR/sub/../prog"}, // relative: from the current directory
        {"prog", "/nonexistent::/x", 0, "DIR/./prog"},         // an empty element is the current directory
        {"DIR/" + std::string(1100, 'p'), "/nonexistent", -1, ""},
    };
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    auto expand = [&](std::string s) {
        for (size_t at; (at = s.find("DIR")) != std::string::npos;) s.replace(at, 3, dir_);
        return s;
    };
    for (const auto &c : cases) {
        if (c.path) setenv("PATH", expand(c.path).c_str(), 1);
        else unsetenv("PATH");
        char *found = nullptr;
        std::string name = expand(c.name);
        EXPECT_EQ(psWhoAmI(name.c_str(), &found), c.rc) << name;
        if (c.rc == 0) {
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(std::string(found), expand(c.expected));
            VRK_FREE(found);
        } else {
            EXPECT_EQ(found, nullptr) << name;
        }
    }
    char *untouched = reinterpret_cast<char *>(0x1);
    EXPECT_EQ(psWhoAmI("", &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<char *>(0x1));
}

TEST_F(ProgramDir, InitializationKeepsTheProgramDirectory)
{
    std::string prog = dir_ + "/prog";
    char *argv[] = {prog.data(), nullptr};
    ASSERT_EQ(psInitialization(argv), 0);
    vrSystemInfo_t *info = vrGetSystemInfo();
    EXPECT_EQ(info->argv, argv);
    ASSERT_NE(info->identity, nullptr);
    EXPECT_EQ(std::string(info->identity), dir_ + "/");
    ASSERT_NE(info->pswdAccess, nullptr);
    EXPECT_EQ(info->pswdAccess->savedruid, getuid());
    EXPECT_EQ(psUnInitialization(), 0);
    EXPECT_EQ(info->identity, nullptr);
    EXPECT_EQ(info->pswdAccess, nullptr);
    EXPECT_EQ(psGetpswdA(), 0);

    setenv("PATH", dir_.c_str(), 1);
    char missing[] = "no-such-program";
    char *argv2[] = {missing, nullptr};
    EXPECT_EQ(psInitialization(argv2), -1);
    EXPECT_EQ(info->identity, nullptr);
}

struct Rights {
    uint32_t setFileUID, needSwitchUID, pswdAuthorized;
    uid_t fileUid, euidAfter;
    int nesting; // 1: enable/disable pairs switched and nested as they should; 0: they did nothing
};

// Runs psExtPConstructor in a child whose real and effective users are as exec of the program would leave
// them (the saved set-user-id is the effective user).
Rights rightsAs(const std::string &program, uid_t ruid, uid_t euid)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setresuid(ruid, euid, euid) != 0) _exit(1);
        // The kept effective user id, read before the switches, follows each of them.
        if (psEffectiveUid() != euid) _exit(1);
        auto euidIs = [](uid_t u) { return geteuid() == u && psEffectiveUid() == u; };
        std::string path = program;
        vrGetSystemInfo();
        psExtP_t *rec = psExtPConstructor(path.data());
        gosSystemInfo.pswdAccess = rec;
        Rights r{rec->setFileUID, rec->needSwitchUID, rec->pswdAuthorized, rec->savedFileuid, geteuid(), 0};
        bool pathCut = strcmp(path.c_str(), program.substr(0, program.rfind('/') + 1).c_str()) == 0;
        if (rec->needSwitchUID) {
            bool ok = psExtPEnable() == 1 && euidIs(rec->savedFileuid);
            ok = ok && psExtPEnable() == 0 && psExtPDisable() == 0 && euidIs(rec->savedFileuid);
            ok = ok && psExtPDisable() == 1 && euidIs(ruid) && psExtPDisable() == 0;
            r.nesting = ok ? 1 : -1;
        } else {
            r.nesting = psExtPEnable() == 0 && psExtPDisable() == 0 && euidIs(r.euidAfter) ? 0 : -1;
        }
        if (!pathCut) r.nesting = -2;
        _exit(write(fds[1], &r, sizeof r) == sizeof r ? 0 : 1);
    }
    close(fds[1]);
    Rights r{};
    EXPECT_EQ(read(fds[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

TEST_F(ProgramDir, RightsRecordedAtStartUp)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs the super-user to install set-user-id programs";
    const uid_t user = 1000, other = 65534;
    const struct {
        const char *what;
        mode_t mode;
        uid_t owner, ruid, euid;
        Rights expected;
    } cases[] = {
        {"super-user, plain program", 0755, 0, 0, 0, {0, 0, 1, 0, 0, 0}},
        {"user, plain program", 0755, 0, user, user, {0, 0, 0, 0, user, 0}},
        {"user, set-user-id super-user", 04755, 0, user, 0, {1, 1, 1, 0, user, 1}},
        {"user, set-user-id other owner", 04755, other, user, other, {1, 1, 0, other, user, 1}},
        {"owner runs own set-user-id", 04755, user, user, user, {1, 0, 0, user, user, 0}},
        {"super-user, set-user-id other", 04755, other, 0, other, {1, 0, 1, other, 0, 0}},
    };
    std::string prog = dir_ + "/prog";
    for (const auto &c : cases) {
        ASSERT_EQ(chown(prog.c_str(), c.owner, 0), 0);
        ASSERT_EQ(chmod(prog.c_str(), c.mode), 0);
        Rights got = rightsAs(prog, c.ruid, c.euid);
        EXPECT_EQ(got.setFileUID, c.expected.setFileUID) << c.what;
        EXPECT_EQ(got.needSwitchUID, c.expected.needSwitchUID) << c.what;
        EXPECT_EQ(got.pswdAuthorized, c.expected.pswdAuthorized) << c.what;
        EXPECT_EQ(got.fileUid, c.expected.fileUid) << c.what;
        EXPECT_EQ(got.euidAfter, c.expected.euidAfter) << c.what;
        EXPECT_EQ(got.nesting, c.expected.nesting) << c.what;
    }
    // Not a regular file, effective user differs: the effective user stands for the owner.
    Rights dirRights = rightsAs(dir_ + "/sub/", user, 0);
    EXPECT_EQ(dirRights.setFileUID, 1u);
    EXPECT_EQ(dirRights.pswdAuthorized, 1u);
    EXPECT_EQ(dirRights.fileUid, 0u);
    // Not a regular file, one user throughout: the rights of a plain program run by that user.
    for (uid_t who : {uid_t(0), user}) {
        Rights same = rightsAs(dir_ + "/sub/", who, who);
        EXPECT_EQ(same.setFileUID, 0u) << who;
        EXPECT_EQ(same.pswdAuthorized, who == 0 ? 1u : 0u) << who;
    }
}

TEST(IdNames, NamesFromTheDatabasesOrDecimal)
{
    idObject_t *ids = new_idObject();
    ASSERT_NE(ids, nullptr);
    char name[ID_NAME_SIZE];
    const struct {
        uint32_t id;
        int kind;
        const char *expected;
    } cases[] = {
        {0, ID_KIND_USER, "root"},
        {0, ID_KIND_GROUP, "root"},
        {4000000001u, ID_KIND_USER, "4000000001"},
        {4000000002u, ID_KIND_GROUP, "4000000002"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(ids->idObjGetName(ids, c.id, name, c.kind), 0);
        EXPECT_STREQ(name, c.expected);
        ASSERT_EQ(GetSingleIDName(c.id, name, c.kind), 0);
        EXPECT_STREQ(name, c.expected);
    }
    EXPECT_EQ(idObjGetName(ids, 0, nullptr, ID_KIND_USER), 109);
    EXPECT_EQ(idObjGetName(ids, 0, name, 2), 109);
    EXPECT_EQ(GetSingleIDName(0, name, -1), 109);
    ASSERT_EQ(psGetOwner(name), 0);
    char expected[ID_NAME_SIZE];
    GetSingleIDName(getuid(), expected, ID_KIND_USER);
    EXPECT_STREQ(name, expected);
    delete_idObject(ids);
    delete_idObject(nullptr);
}

std::vector<uint32_t> ringIds(const idCacheEntry_t *head)
{
    std::vector<uint32_t> ids;
    if (!head) return ids;
    const idCacheEntry_t *e = head;
    do {
        ids.push_back(e->id);
        EXPECT_EQ(e->next->prev, e);
        e = e->next;
    } while (e != head);
    return ids;
}

TEST(IdNames, CacheKeepsTheMostRecentlyUsed)
{
    idObject_t *ids = new_idObject();
    ASSERT_NE(ids, nullptr);
    char name[ID_NAME_SIZE];
    const uint32_t base = 3000000000u;
    for (uint32_t i = 0; i < ID_CACHE_MAX; ++i) ASSERT_EQ(idObjGetName(ids, base + i, name, ID_KIND_USER), 0);
    EXPECT_EQ(ids->priv.userCount, ID_CACHE_MAX);

    ASSERT_EQ(idObjGetName(ids, base, name, ID_KIND_USER), 0); // the oldest becomes the most recent
    EXPECT_EQ(ids->priv.users->id, base);
    ASSERT_EQ(idObjGetName(ids, base + ID_CACHE_MAX, name, ID_KIND_USER), 0); // the 129th replaces base + 1
    EXPECT_STREQ(name, std::to_string(base + ID_CACHE_MAX).c_str());
    EXPECT_EQ(ids->priv.userCount, ID_CACHE_MAX);

    std::vector<uint32_t> ring = ringIds(ids->priv.users);
    ASSERT_EQ(ring.size(), ID_CACHE_MAX);
    EXPECT_EQ(ring[0], base + ID_CACHE_MAX);
    EXPECT_EQ(ring[1], base);
    EXPECT_EQ(ring[2], base + ID_CACHE_MAX - 1);
    EXPECT_EQ(ring.back(), base + 2);
    EXPECT_EQ(std::count(ring.begin(), ring.end(), base + 1), 0);
    EXPECT_EQ(ids->priv.groups, nullptr); // groups keep their own ring
    delete_idObject(ids);
}

TEST(CanPrompt, OnlyWithTheTerminalsForeground)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    EXPECT_EQ(psCanPrompt(), 137);
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(fds[0]);
    close(fds[1]);

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int fd = open(slave.c_str(), O_RDWR);
        dup2(fd, STDIN_FILENO);
        int foreground = psCanPrompt();
        pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            _exit(psCanPrompt() == 137 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        _exit(foreground == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
