// Restore targets below a trusted directory: the directory cache reaches the same directories as a fresh walk
// and refuses the same names, holds a bounded number of descriptors, never follows a directory swapped for a
// link; the temporary object of a target takes the place of what a killed restore left under its name.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>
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

TEST_F(Safe, TheCacheHoldsFewDescriptorsAndClosesThemWhenCleared)
{
    const int before = openDescriptors();
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += (i ? "/" : "") + std::string("d");
    int fd = -1;
    ASSERT_EQ(fioOpenDirBelowCached(cache, base.c_str(), deep.c_str(), '/', 1, &fd), RC_OK);
    EXPECT_LE(openDescriptors() - before, 33);
    // Another base starts afresh.
    std::string other = dir + "/other";
    mkdir(other.c_str(), 0755);
    ASSERT_EQ(fioOpenDirBelowCached(cache, other.c_str(), "p/q", '/', 1, &fd), RC_OK);
    EXPECT_EQ(inodeOf(fd), inodeOf(other + "/p/q"));
    EXPECT_EQ(openDescriptors() - before, 3);
    fioClearDirCache(cache);
    EXPECT_EQ(openDescriptors(), before);
}

// A directory renamed away and a link put in its place while the restore runs: what the cache holds is the
// directory it reached, and a fresh walk refuses the link; neither writes where the link points.
TEST_F(Safe, ADirectorySwappedForALinkLeadsNoWriteOutside)
{
    std::string outside = dir + "/outside";
    mkdir(outside.c_str(), 0755);
    mkdir((outside + "/b").c_str(), 0755);
    int fd = -1;
    ASSERT_EQ(fioOpenDirBelowCached(cache, base.c_str(), "a/b", '/', 1, &fd), RC_OK);
    const ino_t reached = inodeOf(fd);
    ASSERT_EQ(rename((base + "/a").c_str(), (base + "/a.old").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (base + "/a").c_str()), 0);
    ASSERT_EQ(fioOpenDirBelowCached(cache, base.c_str(), "a/b", '/', 1, &fd), RC_OK);
    EXPECT_EQ(inodeOf(fd), reached);
    EXPECT_NE(inodeOf(fd), inodeOf(outside + "/b"));
    fioClearDirCache(cache);
    EXPECT_EQ(fioOpenDirBelowCached(cache, base.c_str(), "a/b", '/', 1, &fd), RC_UNSAFE_NAME);
}

// The temporary object of a target: made under the name that belongs to the target, what a killed restore left
// there removed first; a directory under that name is left alone and a fresh name taken.
TEST_F(Safe, TheTemporaryObjectTakesThePlaceOfWhatAKilledRestoreLeft)
{
    const struct {
        const char *name;
        bool leftDirectory;
    } cases[] = {{"nothing left", false}, {"a file left", false}, {"a directory left", true}};
    int dirFd = open(base.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    char leftName[FIO_TEMP_NAME_SIZE];
    ASSERT_EQ(fioTempNameAt(dirFd, leftName, "target"), RC_OK);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string left = base + "/" + leftName;
        if (std::string(c.name) == "a file left") close(open(left.c_str(), O_WRONLY | O_CREAT, 0600));
        if (c.leftDirectory) mkdir(left.c_str(), 0755);
        fileSpec_t *spec = fmNewFileSpec(base.c_str(), "", "/target");
        Attrib attr{};
        attr.kind = ATTR_TYPE_FILE;
        attr.plat.mode = S_IFREG | 0640;
        attr.plat.uid = geteuid();
        attr.plat.gid = getegid();
        attr.plat.mtime = 1000000000;
        char temp[FIO_TEMP_NAME_SIZE] = "";
        fioHandle_t *h = nullptr;
        ASSERT_EQ(fioCreateTempAt(dirFd, spec, &attr, "target", temp, &h), RC_OK);
        EXPECT_EQ(std::string(temp) == leftName, !c.leftDirectory) << temp;
        EXPECT_EQ(fioClose(h), RC_OK);
        EXPECT_EQ(fioCommitAt(dirFd, temp, "target", 1), RC_OK);
        EXPECT_EQ(inodeOf(base + "/" + temp), 0u) << "the temporary name is gone";
        EXPECT_NE(inodeOf(base + "/target"), 0u);
        EXPECT_EQ(inodeOf(left) != 0, c.leftDirectory);
        fmDeleteFileSpec(spec);
    }
    close(dirFd);
}

} // namespace
