// Local file operations: the write check and what it records, directory paths made below the file space and
// refused through a plain file, attribute setting that never follows a link, deletion that spares
// directories, the data-stream size estimate and the path builder of the password directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiolocal.h"

namespace {

class Local : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/fiolocal_test.XXXXXX";
        dir = mkdtemp(tmpl);
    }
    // Permissions are restored first because a test may leave a directory without write access,
    // and rm could then not empty it.
    void TearDown() override { std::system(("chmod -R u+rwx " + dir + "; rm -rf " + dir).c_str()); }
    std::string p(const std::string &n) const { return dir + n; }
    // Creates or truncates a file of the given size. The mode is set again with chmod because open
    // applies the umask and ignores its mode argument for a file that already exists.
    void touch(const std::string &n, size_t size = 0, mode_t mode = 0644)
    {
        int fd = open(p(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        std::string data(size, 'x');
        EXPECT_EQ(write(fd, data.data(), size), static_cast<ssize_t>(size));
        close(fd);
        chmod(p(n).c_str(), mode);
    }
    bool isDir(const std::string &n) const
    {
        struct stat st;
        return stat(p(n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

TEST_F(Local, WriteCheckRecordsTheDestination)
{
    touch("/w", 500, 0644);
    touch("/ro", 5, 0444);
    fileSpec_t *s = fmNewFileSpec(dir.c_str(), "", "/w");
    EXPECT_EQ(fioCheckFileAccess(s, FIO_ACCESS_WRITE), 0);
    EXPECT_EQ(s->sizeKnown, 1u);
    EXPECT_EQ(s->objectSize.lo, 500u);
    fmSetFileName(s, "/ro");
    // Root is not stopped by missing write permission, so the read-only file is reported to it
    // with a code of its own, 907, and to other users as access denied, 106.
    EXPECT_EQ(fioCheckFileAccess(s, FIO_ACCESS_WRITE), geteuid() == 0 ? 907 : 106);
    // The size known for /w must not stay attached to the specification after a check that failed
    // for another file.
    EXPECT_EQ(s->sizeKnown, 0u);
    EXPECT_EQ(fioCheckFileAccess(s, FIO_ACCESS_READ), 0);
    fmSetFileName(s, "/missing");
    EXPECT_EQ(fioCheckFileAccess(s, FIO_ACCESS_WRITE), 104);
    EXPECT_EQ(fioCheckFileAccess(s, FIO_ACCESS_EXISTS), 104);
    fmDeleteFileSpec(s);
}

TEST_F(Local, DirectoryPaths)
{
    mkdir(p("/fs").c_str(), 0755);
    mkdir(p("/fs/a").c_str(), 0755);
    std::string fs = dir + "/fs";
    // On failure this receives the path of the component that stopped the work.
    char failed[FIO_PATH_LIMIT] = "";

    // The first level exists and the other two do not, so one call has to step over what is there
    // and then make several levels.
    fileSpec_t *s = fmNewFileSpec(fs.c_str(), "/a/b/c", "");
    EXPECT_EQ(fioMkDirPath(s, failed), 0);
    EXPECT_TRUE(isDir("/fs/a/b"));
    EXPECT_TRUE(isDir("/fs/a/b/c"));
    EXPECT_EQ(fioMkDirPath(s, failed), 0); // already there
    fmDeleteFileSpec(s);

    touch("/fs/a/file");
    s = fmNewFileSpec(fs.c_str(), "/a/file/x/y", "");
    EXPECT_EQ(fioMkDirPath(s, failed), 126);
    // The reported path ends at the plain file in the way, not at the deeper level that was asked
    // for.
    EXPECT_EQ(std::string(failed), fs + "/a/file");
    fmDeleteFileSpec(s);

    // Only the file space is not made: a missing first level below it is.
    s = fmNewFileSpec(fs.c_str(), "/top/next", "");
    EXPECT_EQ(fioMkDirPath(s, failed), 0);
    EXPECT_TRUE(isDir("/fs/top/next"));
    fmDeleteFileSpec(s);

    std::string longName(1100, 'n');
    s = fmNewFileSpec(fs.c_str(), ("/" + longName).c_str(), "");
    EXPECT_EQ(fioMkDirPath(s, failed), 128);
    fmDeleteFileSpec(s);

    // The root with nothing below it leaves no directory to make, and that is success.
    s = fmNewFileSpec("/", "", "");
    EXPECT_EQ(fioMkDirPath(s, failed), 0);
    fmDeleteFileSpec(s);

    // Root may write into a directory whatever its mode says, so the refusal can be seen only
    // under another user.
    if (geteuid() != 0) {
        chmod(p("/fs/a").c_str(), 0555);
        s = fmNewFileSpec(fs.c_str(), "/a/denied", "");
        EXPECT_EQ(fioMkDirPath(s, failed), 167);
        fmDeleteFileSpec(s);
    }

    std::string built = dir + "/b1/b2/b3";
    // The builder takes a writable buffer. The comparison after the call requires the text to be
    // whole again, so any cut made at a slash has to be undone.
    std::string text = built;
    EXPECT_EQ(fioBuildPath(text.data()), 0);
    EXPECT_EQ(text, built);
    EXPECT_TRUE(isDir("/b1/b2/b3"));
    EXPECT_EQ(fioBuildPath(text.data()), 0);
    char empty[] = "";
    char relative[] = "noslash";
    EXPECT_EQ(fioBuildPath(relative), -1);
    EXPECT_EQ(fioBuildPath(empty), -1);
    EXPECT_EQ(fioBuildPath(nullptr), -1);
}

TEST_F(Local, AttributesByNameNeverFollowALink)
{
    touch("/target", 3, 0600);
    symlink(p("/target").c_str(), p("/link").c_str());
    struct stat before;
    stat(p("/target").c_str(), &before);

    Attrib a{};
    // With the link class, owner and times go to the link itself. The target's mode 0600, owner
    // and time are compared with the copy taken before; a call that followed the link would have
    // changed them.
    a.kind = ATTR_TYPE_FILE | ATTR_CLASS_SYMLINK;
    a.plat.mode = S_IFLNK | 0777;
    a.plat.uid = 111;
    a.plat.gid = 222;
    a.plat.mtime = 1000000000;
    a.plat.atime = 1000000000;
    fileSpec_t *s = fmNewFileSpec(dir.c_str(), "", "/link");
    EXPECT_EQ(FIOChgAttrib(s, &a), 0);
    struct stat target, link;
    stat(p("/target").c_str(), &target);
    lstat(p("/link").c_str(), &link);
    EXPECT_EQ(target.st_mode, before.st_mode);
    EXPECT_EQ(target.st_uid, before.st_uid);
    EXPECT_EQ(target.st_mtime, before.st_mtime);
    EXPECT_EQ(link.st_mtime, 1000000000);
    // Giving a file to another user needs root. For others the change of owner fails, yet the call
    // above still returns 0.
    if (geteuid() == 0) { EXPECT_EQ(link.st_uid, 111u); }

    // Now the record describes a plain file, so mode and time are expected on the target itself.
    a.kind = ATTR_TYPE_FILE | ATTR_CLASS_ORDINARY;
    a.plat.mode = S_IFREG | 0751;
    fmSetFileName(s, "/target");
    EXPECT_EQ(FIOChgAttrib(s, &a), 0);
    stat(p("/target").c_str(), &target);
    EXPECT_EQ(target.st_mode & 07777, 0751u);
    EXPECT_EQ(target.st_mtime, 1000000000);

    a.plat.mtime = 0;
    EXPECT_EQ(FIOChgUtime(s, &a), 0);
    stat(p("/target").c_str(), &target);
    EXPECT_EQ(target.st_mtime, 1000000000); // a zero time is not set
    a.plat.mtime = 1100000000;
    a.flags = ATTR_FLAG_FOREIGN;
    EXPECT_EQ(FIOChgUtime(s, &a), 0);
    stat(p("/target").c_str(), &target);
    EXPECT_EQ(target.st_mtime, 1100000000);
    // The record holds 1000000000 as its access time, so a value above this bound cannot have come
    // from it.
    EXPECT_GT(target.st_atime, 1600000000); // a foreign record's access time is now

    fmSetFileName(s, "/gone");
    EXPECT_EQ(FIOChgAttrib(s, &a), 0); // failures are traced, not returned
    EXPECT_EQ(FIOChgAttrib(s, nullptr), 0);
    // Nothing exists under this name, so it is not a link either. The test is true just for a link
    // whose target is missing, as the two names below show.
    EXPECT_TRUE(fioIsSymlinkToNowhere(s) == false);
    symlink(p("/nowhere").c_str(), p("/dangling").c_str());
    fmSetFileName(s, "/dangling");
    EXPECT_TRUE(fioIsSymlinkToNowhere(s));
    fmSetFileName(s, "/link");
    EXPECT_FALSE(fioIsSymlinkToNowhere(s));
    fmDeleteFileSpec(s);
}

TEST_F(Local, DeleteAndSizeEstimate)
{
    mkdir(p("/d").c_str(), 0755);
    touch("/f", 100);
    fileSpec_t *s = fmNewFileSpec(dir.c_str(), "", "/d");
    // Zero does not mean that the name is gone: a directory is passed over with success and stays.
    EXPECT_EQ(fioDelete(s), 0);
    EXPECT_TRUE(isDir("/d"));
    fmSetFileName(s, "/f");
    Attrib a;
    ASSERT_EQ(fioGetAttrib(s, &a, 0), 0);
    vrUint64_t approx = fioApproxSize(&a);
    // The estimate adds 10 bytes to the size of a file with content. An empty file and a directory
    // both give 0, the latter whatever size it reports.
    EXPECT_EQ(approx.lo, 110u);
    EXPECT_EQ(fioDelete(s), 0);
    EXPECT_NE(access(p("/f").c_str(), F_OK), 0);
    EXPECT_EQ(fioDelete(s), 104);
    fmDeleteFileSpec(s);

    Attrib empty{};
    empty.kind = ATTR_TYPE_FILE;
    EXPECT_EQ(fioApproxSize(&empty).lo, 0u);
    Attrib directory{};
    directory.kind = ATTR_TYPE_DIR | ATTR_CLASS_ORDINARY;
    directory.size = pkSet64(0, 4096);
    EXPECT_EQ(fioApproxSize(&directory).lo, 0u);
    Attrib big{};
    big.kind = ATTR_TYPE_FILE;
    // Checks the carry between the words: 0xFFFFFFFA + 10 leaves 4 in the low word and raises the
    // high word from 1 to 2.
    big.size = pkSet64(1, 0xFFFFFFFA);
    vrUint64_t bigApprox = fioApproxSize(&big);
    EXPECT_EQ(bigApprox.hi, 2u);
    EXPECT_EQ(bigApprox.lo, 4u);

    char out[64] = "untouched";
    EXPECT_EQ(fioFileSpaceExpand("/home/x", out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(fioGetNameSpace(), 2);
    uint32_t len = 9;
    EXPECT_EQ(getDfsMountPoint("/a", "b", out, &len), 0);
    // The length was 9 before the call, so 0 shows that it is reset although no mount point is
    // found.
    EXPECT_EQ(len, 0u);
}

} // namespace

// The deletion after an archive: only the object that was sent goes; a file that changed since, or anything
// that stands at its name instead (another file, a link to the original), stays.
TEST_F(Local, DeleteOnlyWhatWasSent)
{
    // The change runs between reading the attributes and deleting. The last member says whether
    // the name is absent at the end, which is also true when the change itself removed it.
    struct Case {
        const char *name;
        void (*change)(const std::string &path);
        int rc;
        bool gone;
    } cases[] = {
        {"unchanged", [](const std::string &) {}, 0, true},
        {"grown", [](const std::string &f) { std::system(("echo more >> " + f).c_str()); }, 153, false},
        {"same size, other time",
         [](const std::string &f) {
             // The access time is left out and the modification time moved, so the file keeps its
             // 100 bytes and size alone would not reveal the change.
             struct timespec t[2] = {{0, UTIME_OMIT}, {1000000, 0}};
             utimensat(AT_FDCWD, f.c_str(), t, 0);
         },
         153, false},
        {"replaced",
         [](const std::string &f) { std::system(("cp -p " + f + " " + f + ".n; mv " + f + ".n " + f).c_str()); }, 153,
         false},
        {"link in its place",
         [](const std::string &f) {
             // The original is moved aside and a link to it put at the old name. A check that
             // followed the link would find the very file that was sent.
             rename(f.c_str(), (f + ".orig").c_str());
             symlink((f + ".orig").c_str(), f.c_str());
         },
         153, false},
        {"gone", [](const std::string &f) { unlink(f.c_str()); }, 104, true},
    };
    for (const Case &c : cases) {
        touch("/f", 100);
        fileSpec_t *s = fmNewFileSpec(dir.c_str(), "", "/f");
        // This record must be read before the change, because it stands for the state of the file
        // when it was sent.
        Attrib sent;
        ASSERT_EQ(fioGetAttrib(s, &sent, 0), 0);
        c.change(p("/f"));
        // In the replaced case, cp -p keeps size, mode and modification time, so the new file
        // differs in its inode and change time. It still has to be refused with 153.
        EXPECT_EQ(fioDeleteUnchanged(s, &sent), c.rc) << c.name;
        EXPECT_EQ(access(p("/f").c_str(), F_OK) != 0, c.gone) << c.name;
        if (std::string(c.name) == "link in its place") {
            EXPECT_EQ(access(p("/f.orig").c_str(), F_OK), 0) << "the link's target stays";
        }
        // Both names are cleared for the next case. A link left at /f would make the next touch
        // write through it into the original.
        unlink(p("/f.orig").c_str());
        unlink(p("/f").c_str());
        fmDeleteFileSpec(s);
    }
    mkdir(p("/d").c_str(), 0755);
    fileSpec_t *d = fmNewFileSpec(dir.c_str(), "", "/d");
    Attrib dirAttr;
    ASSERT_EQ(fioGetAttrib(d, &dirAttr, 0), 0);
    EXPECT_EQ(fioDeleteUnchanged(d, &dirAttr), 0);
    EXPECT_TRUE(isDir("/d"));
    fmDeleteFileSpec(d);
}
