// Restore targets below a trusted directory: the directory cache reaches the same directories as a fresh walk
// and refuses the same names, holds two descriptors, and reaches what the names lead to at each call whatever
// was moved, removed or swapped for a link; the temporary object of a target takes the place of what a killed
// restore left under its name but never of what a live restore writes, and two writers of one target each put
// a whole copy in place.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include "common/filem/filespec.h"
#include "common/fio/attrib.h"
#include "common/fio/fiosafe.h"
#include "common/fio/fiostrm.h"
#include "common/ut/vrktypes.h"

namespace {

int openDescriptors()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (d && readdir(d)) ++n;
    if (d) closedir(d);
    return n;
}

ino_t inodeOf(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

ino_t inodeOf(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class Safe : public ::testing::Test {
protected:
    std::string dir, base;
    fioDirCache_t *cache = nullptr;
    void SetUp() override
    {
        char tmpl[] = "/tmp/fiosafe_test.XXXXXX";
        dir = mkdtemp(tmpl);
        base = dir + "/base";
        mkdir(base.c_str(), 0755);
        cache = fioNewDirCache();
        ASSERT_NE(cache, nullptr);
    }
    void TearDown() override
    {
        fioDeleteDirCache(cache);
        std::system(("rm -rf " + dir).c_str());
    }
    static std::string readAll(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names in base that begin as a temporary name does.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        DIR *d = opendir(base.c_str());
        while (dirent *e = d ? readdir(d) : nullptr)
            if (strncmp(e->d_name, FIO_TEMP_PREFIX, strlen(FIO_TEMP_PREFIX)) == 0) names.push_back(e->d_name);
        if (d) closedir(d);
        return names;
    }
};

TEST_F(Safe, TheCacheReachesWhatAFreshWalkReachesAndRefusesWhatItRefuses)
{
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += (i ? "/" : "") + std::string("l") + std::to_string(i);
    std::string deepSibling = deep.substr(0, deep.rfind('/')) + "/other";
    mkdir((base + "/file-dir").c_str(), 0755);
    close(open((base + "/file-dir/plain").c_str(), O_WRONLY | O_CREAT, 0644));
    symlink(dir.c_str(), (base + "/link").c_str());
    const struct {
        std::string rel;
        int rc;
    } walks[] = {
        {"a/b/c", RC_OK},
        {"a/b/c", RC_OK},
        {"a/b/d", RC_OK},
        {"a", RC_OK},
        {"", RC_OK},
        {"/x/y/", RC_OK},
        {deep, RC_OK},
        {deep, RC_OK},
        {deepSibling, RC_OK},
        {"a/b/c", RC_OK},
        {"a//b", RC_UNSAFE_NAME},
        {"a/../b", RC_UNSAFE_NAME},
        {"a/./b", RC_UNSAFE_NAME},
        {"link/b", RC_UNSAFE_NAME},
        {"file-dir/plain/b", RC_PATH_NOT_DIR},
        {"a/b/c", RC_OK},
        {deep + "/..", RC_UNSAFE_NAME},
    };
    for (const auto &w : walks) {
        SCOPED_TRACE("'" + w.rel + "'");
        int cached = -1, fresh = -1;
        EXPECT_EQ(fioOpenDirBelowCached(cache, base.c_str(), w.rel.c_str(), '/', 1, &cached), w.rc);
        EXPECT_EQ(fioOpenDirBelow(base.c_str(), w.rel.c_str(), '/', 1, &fresh), w.rc);
        if (w.rc != RC_OK) continue;
        ASSERT_GE(cached, 0);
        ASSERT_GE(fresh, 0);
        EXPECT_EQ(inodeOf(cached), inodeOf(fresh));
        EXPECT_EQ(inodeOf(cached), inodeOf(base + "/" + w.rel));
        close(fresh);
    }
    EXPECT_EQ(inodeOf(dir + "/b"), 0u) << "nothing is made through the link";
}

TEST_F(Safe, TheCacheHoldsTwoDescriptorsAndClosesThemWhenCleared)
{
    const int before = openDescriptors();
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += (i ? "/" : "") + std::string("d");
    int fd = -1;
    ASSERT_EQ(fioOpenDirBelowCached(cache, base.c_str(), deep.c_str(), '/', 1, &fd), RC_OK);
    EXPECT_EQ(inodeOf(fd), inodeOf(base + "/" + deep));
    EXPECT_EQ(openDescriptors() - before, 2) << "the base and the directory handed out";
    ASSERT_EQ(fioOpenDirBelowCached(cache, base.c_str(), "d/d", '/', 1, &fd), RC_OK);
    EXPECT_EQ(openDescriptors() - before, 2);
    // Another base starts afresh.
    std::string other = dir + "/other";
    mkdir(other.c_str(), 0755);
    ASSERT_EQ(fioOpenDirBelowCached(cache, other.c_str(), "p/q", '/', 1, &fd), RC_OK);
    EXPECT_EQ(inodeOf(fd), inodeOf(other + "/p/q"));
    EXPECT_EQ(openDescriptors() - before, 2);
    fioClearDirCache(cache);
    EXPECT_EQ(openDescriptors(), before);
}

// The directories of a path changed between two calls: each call reaches what a fresh walk of the names
// reaches at that moment, never a directory it reached before at another place; the base itself removed is
// opened again from its name.
TEST_F(Safe, EachCallReachesWhatTheNamesLeadToNow)
{
    const std::string outside = dir + "/outside";
    mkdir(outside.c_str(), 0755);
    mkdir((outside + "/b").c_str(), 0755);
    const struct {
        const char *what;
        std::function<void()> change;
        int rc; // of the second call
    } cases[] = {
        {"moved outside", [&] { rename((base + "/a").c_str(), (dir + "/moved").c_str()); }, RC_OK},
        {"removed", [&] { std::system(("rm -rf " + base + "/a").c_str()); }, RC_OK},
        {"swapped for a link",
         [&] {
             rename((base + "/a").c_str(), (base + "/a.old").c_str());
             symlink(outside.c_str(), (base + "/a").c_str());
         },
         RC_UNSAFE_NAME},
        {"the base removed",
         [&] {
             std::system(("rm -rf " + base).c_str());
             mkdir(base.c_str(), 0755);
         },
         RC_OK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf " + base + " " + dir + "/moved").c_str());
        mkdir(base.c_str(), 0755);
        fioClearDirCache(cache);
        int fd = -1;
        ASSERT_EQ(fioOpenDirBelowCached(cache, base.c_str(), "a/b", '/', 1, &fd), RC_OK);
        c.change();
        EXPECT_EQ(fioOpenDirBelowCached(cache, base.c_str(), "a/b", '/', 1, &fd), c.rc);
        if (c.rc == RC_OK) close(openat(fd, "x", O_WRONLY | O_CREAT, 0600));
        EXPECT_EQ(inodeOf(base + "/a/b/x") != 0, c.rc == RC_OK) << "made where the names lead";
        EXPECT_EQ(inodeOf(dir + "/moved/b/x"), 0u);
        EXPECT_EQ(inodeOf(outside + "/b/x"), 0u);
    }
}

class Temp : public Safe {
protected:
    int dirFd = -1;
    fileSpec_t *spec = nullptr;
    Attrib attr{};
    void SetUp() override
    {
        Safe::SetUp();
        dirFd = open(base.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(dirFd, 0);
        spec = fmNewFileSpec(base.c_str(), "", "/target");
        attr.kind = ATTR_TYPE_FILE;
        attr.plat.mode = S_IFREG | 0640;
        attr.plat.uid = geteuid();
        attr.plat.gid = getegid();
        attr.plat.mtime = 1000000000;
    }
    void TearDown() override
    {
        fmDeleteFileSpec(spec);
        if (dirFd >= 0) close(dirFd);
        Safe::TearDown();
    }
    // The name that belongs to the target "target".
    std::string leafName() const
    {
        char name[FIO_TEMP_NAME_SIZE];
        EXPECT_EQ(fioTempNameAt(dirFd, name, "target"), RC_OK);
        return name;
    }
};

// What is found under the name that belongs to a target when a restore needs a temporary object for it: what a
// killed restore left there goes and the name is taken; a directory, and a file that a live restore writes (its
// lock held), stay and the object gets another name. So for the file of a target and for a link or special file
// made at once under a temporary name.
TEST_F(Temp, WhatAKilledRestoreLeftGoesAndWhatALiveOneHoldsStays)
{
    const std::string left = base + "/" + leafName();
    int held = -1; // the live restore's descriptor
    const struct {
        const char *what;
        std::function<void()> leave;
        bool stays;
    } cases[] = {
        {"nothing", [] {}, false},
        {"a file, no lock held", [&] { close(open(left.c_str(), O_WRONLY | O_CREAT, 0600)); }, false},
        {"a file without read permission", [&] { close(open(left.c_str(), O_WRONLY | O_CREAT, 0200)); }, false},
        {"a link", [&] { symlink("somewhere", left.c_str()); }, false},
        {"a directory", [&] { mkdir(left.c_str(), 0755); }, true},
        {"a file a live restore writes",
         [&] {
             held = open(left.c_str(), O_WRONLY | O_CREAT, 0600);
             flock(held, LOCK_EX);
         },
         true},
    };
    for (bool linkMade : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (linkMade ? ", for a link" : ", for a file"));
            std::system(("rm -rf " + left).c_str());
            c.leave();
            const ino_t before = inodeOf(left);
            std::string name;
            if (linkMade) {
                char temp[FIO_TEMP_NAME_SIZE];
                ASSERT_EQ(fioTempNameAt(dirFd, temp, "target"), RC_OK);
                ASSERT_EQ(symlinkat("text", dirFd, temp), 0);
                name = temp;
                EXPECT_EQ(fioCommitAt(dirFd, temp, "target", 1), RC_OK);
            } else {
                fioTemp_t temp;
                fioHandle_t *h = nullptr;
                ASSERT_EQ(fioCreateTempAt(dirFd, spec, &attr, "target", &temp, &h), RC_OK);
                name = temp.name;
                EXPECT_EQ(fioCommitTempAt(dirFd, &temp, h, "target", 1), RC_OK);
            }
            EXPECT_EQ(name == left.substr(base.size() + 1), !c.stays) << name;
            EXPECT_EQ(inodeOf(left) != 0, c.stays);
            if (c.stays) { EXPECT_EQ(inodeOf(left), before) << "left as it was"; }
            EXPECT_NE(inodeOf(base + "/target"), 0u);
            std::vector<std::string> names = leftovers();
            EXPECT_EQ(names.size(), c.stays ? 1u : 0u) << "nothing of this restore's own left";
            if (held >= 0) close(held);
            held = -1;
        }
    }
}

// Two restores write one target at once: the second never takes the first one's live temporary object for a
// leftover, each puts its own whole copy in place, and whichever is dropped leaves nothing.
TEST_F(Temp, TwoWritersOfOneTargetKeepTheirOwnTemporaryObjects)
{
    for (bool secondDropped : {false, true}) {
        SCOPED_TRACE(secondDropped ? "the second dropped" : "both put in place");
        fioTemp_t temp1, temp2;
        fioHandle_t *h1 = nullptr, *h2 = nullptr;
        ASSERT_EQ(fioCreateTempAt(dirFd, spec, &attr, "target", &temp1, &h1), RC_OK);
        ASSERT_EQ(write(h1->ll->fd, "first copy", 10), 10);
        ASSERT_EQ(fioCreateTempAt(dirFd, spec, &attr, "target", &temp2, &h2), RC_OK);
        EXPECT_STRNE(temp1.name, temp2.name);
        EXPECT_EQ(inodeOf(base + "/" + temp1.name), inodeOf(h1->ll->fd)) << "the first one's object stays";
        ASSERT_EQ(write(h2->ll->fd, "second", 6), 6);
        if (secondDropped) {
            fioDropTempAt(dirFd, &temp2, h2);
        } else {
            EXPECT_EQ(fioCommitTempAt(dirFd, &temp2, h2, "target", 1), RC_OK);
            EXPECT_EQ(readAll(base + "/target"), "second");
        }
        EXPECT_EQ(fioCommitTempAt(dirFd, &temp1, h1, "target", 1), RC_OK);
        EXPECT_EQ(readAll(base + "/target"), "first copy");
        struct stat st;
        ASSERT_EQ(stat((base + "/target").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtime, 1000000000);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
    // Without replace, the object that came first stays.
    fioTemp_t temp;
    fioHandle_t *h = nullptr, *other = nullptr;
    fioTemp_t otherTemp;
    ASSERT_EQ(fioCreateTempAt(dirFd, spec, &attr, "new", &otherTemp, &other), RC_OK);
    ASSERT_EQ(fioCreateTempAt(dirFd, spec, &attr, "new", &temp, &h), RC_OK);
    EXPECT_EQ(fioCommitTempAt(dirFd, &temp, h, "new", 0), RC_OK);
    EXPECT_EQ(fioCommitTempAt(dirFd, &otherTemp, other, "new", 0), RC_EXISTS);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

} // namespace
