// Directory lists: order under both case rules, EXCLUDE.DIR for backup and archive, include/exclude binding
// of the entries, mount points left out, unreadable entries kept and flagged, link loops, single objects,
// missing directories, and the small name and directory tests.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include "common/filem/filespec.h"
#include "common/fio/fiodir.h"
#include "common/fs/fslist.h"
#include "common/mem/mempool.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/pol/polbind.h"
#include "common/pol/polset.h"

namespace {

// Flattens a list into its names in list order, so order and content are checked together. A null
// list gives an empty vector.
std::vector<std::string> names(const fioDirEntry_t *e)
{
    std::vector<std::string> out;
    for (; e; e = e->next) out.push_back(e->name);
    return out;
}

const fioDirEntry_t *find(const fioDirEntry_t *e, const std::string &name)
{
    for (; e; e = e->next)
        if (name == e->name) return e;
    return nullptr;
}

// Sets up what a directory read depends on: options, the policy built from them, and one memory
// pool for each kind of entry. The tests free no entry themselves; the lists go with the pools in
// TearDown.
class Dir : public ::testing::Test {
protected:
    std::string dir;
    optionObject *options = nullptr;
    PolicyObject *policy = nullptr;
    int dirPool = -1, objPool = -1;

    void SetUp() override
    {
        char tmpl[] = "/tmp/fiodir_test.XXXXXX";
        dir = mkdtemp(tmpl);
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        // The global pointer must name this test's options before the policy is built from them.
        // TearDown goes the other way and deletes the policy before the options it was made from.
        optionObjectP = options;
        policy = new_PolicyObject(options->optP);
        dirPool = mpCreate(32);
        objPool = mpCreate(32);
    }
    void TearDown() override
    {
        mpDestroy(dirPool);
        mpDestroy(objPool);
        delete_PolicyObject(policy);
        delete_optionObject(options);
        // The compare rule is state of the whole process. Without this, a test that switched it
        // would change the sort order for the tests that follow.
        SetCaseSensitiveState(1);
        std::system(("rm -rf " + dir).c_str());
    }
    void touch(const std::string &n)
    {
        int fd = open((dir + n).c_str(), O_WRONLY | O_CREAT, 0644);
        close(fd);
    }
    void sub(const std::string &n) { mkdir((dir + n).c_str(), 0755); }

    // Reads a whole directory, the temporary one unless fs names another. Either list pointer may
    // be null when that kind is not wanted.
    int read(fioDirEntry_t **dirs, fioDirEntry_t **objs, uint32_t op = 0, const char *fs = nullptr,
             fsMountEntry *mounts = nullptr)
    {
        fileSpec_t *s = fmNewFileSpec(fs ? fs : dir.c_str(), "", "");
        fmSetMountEntry(s, mounts);
        int rc = fioGetDirEntries2(policy, dirPool, objPool, s, dirs, objs, op, 1, 1, 1, nullptr);
        fmDeleteFileSpec(s);
        return rc;
    }
};

TEST_F(Dir, OrderUnderBothCaseRules)
{
    for (const char *n : {"/b", "/A", "/a"}) touch(n);
    for (const char *n : {"/sub2", "/Sub1"}) sub(n);
    fioDirEntry_t *dirs, *objs;
    ASSERT_EQ(read(&dirs, &objs), 0);
    // Under rule 1 names sort by byte value, so capitals come before small letters: A is 65, a is
    // 97 and b is 98.
    EXPECT_EQ(names(objs), (std::vector<std::string>{"A", "a", "b"}));
    EXPECT_EQ(names(dirs), (std::vector<std::string>{"Sub1", "sub2"}));
    EXPECT_EQ(objs->delimiter, '/');

    // The setter returns the rule that was in force: first 1, then 2 for the refused value 7, and
    // 2 again on the way back to 1.
    EXPECT_EQ(fioSetCompare(2), 1);
    ASSERT_EQ(read(&dirs, &objs), 0);
    std::vector<std::string> got = names(objs);
    ASSERT_EQ(got.size(), 3u);
    // A and a are equal under this rule, so their order between themselves is not fixed. The test
    // compares the first two as a set and pins just b to the end.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.begin() + 2), (std::set<std::string>{"A", "a"}));
    EXPECT_EQ(got[2], "b");
    EXPECT_EQ(fioSetCompare(7), 2); // unknown rule: nothing changes
    EXPECT_EQ(GetCaseSensitiveState(), 0);
    EXPECT_EQ(fioSetCompare(1), 2);

    // One list for both kinds, and lists not asked for.
    fioDirEntry_t *all;
    // The same address for both lists asks for one merged list: two directories and three files
    // make five.
    ASSERT_EQ(read(&all, &all), 0);
    EXPECT_EQ(names(all).size(), 5u);
    ASSERT_EQ(read(nullptr, &objs), 0);
    EXPECT_EQ(names(objs).size(), 3u);
    ASSERT_EQ(read(&dirs, nullptr), 0);
    EXPECT_EQ(names(dirs).size(), 2u);
    fileSpec_t *s = fmNewFileSpec(dir.c_str(), "", "");
    EXPECT_EQ(fioGetDirEntries2(policy, MEMPOOL_INVALID, objPool, s, &dirs, &objs, 0, 1, 1, 1, nullptr), 109);
    fmDeleteFileSpec(s);
}

TEST_F(Dir, ExcludeDirHidesForBackupNotArchive)
{
    sub("/keep");
    sub("/skip");
    touch("/skip.o");
    touch("/file");
    ASSERT_EQ(optAddDirExcludeEntry(options, (dir + "/skip").c_str()), 0);
    // The two rules act differently. An excluded directory drops out of the backup list, while an
    // excluded file stays in it and carries the verdict in its attributes.
    ASSERT_EQ(optAddIncludeExcludeEntry(options, 1, (dir + "/*.o").c_str(), IE_EXCLUDE, IE_ALL), 0);
    fioDirEntry_t *dirs, *objs;
    ASSERT_EQ(read(&dirs, &objs, PB_OP_BACKUP_INCR), 0);
    EXPECT_EQ(names(dirs), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(pbIncludeState(&find(objs, "skip.o")->attr), IE_STATE_EXCLUDED);
    EXPECT_EQ(pbIncludeState(&find(objs, "file")->attr), IE_STATE_DEFAULT);

    ASSERT_EQ(read(&dirs, &objs, FIO_OP_ARCHIVE), 0);
    EXPECT_EQ(names(dirs), (std::vector<std::string>{"keep", "skip"}));

    // Kind 10 binds nothing.
    ASSERT_EQ(read(&dirs, &objs, FIO_OP_NO_BINDING), 0);
    // skip.o matches the exclude rule, so clear bits here show that no rule was applied at all,
    // not that none matched.
    EXPECT_EQ(find(objs, "skip.o")->attr.flags & 0xE0, 0);
}

TEST_F(Dir, MountPointsUnreadableEntriesAndLoops)
{
    sub("/mnt");
    touch("/f");
    struct stat mnt;
    stat((dir + "/mnt").c_str(), &mnt);
    fsMountEntry entry{};
    // A mount point is recognised by device and inode, so an entry with the numbers of an ordinary
    // directory is enough and the test needs no real mount.
    entry.fsDevice = pkSet64(static_cast<uint32_t>(mnt.st_dev >> 32), static_cast<uint32_t>(mnt.st_dev));
    entry.fsRootInode = pkSet64(static_cast<uint32_t>(mnt.st_ino >> 32), static_cast<uint32_t>(mnt.st_ino));
    fioDirEntry_t *dirs, *objs;
    ASSERT_EQ(read(&dirs, &objs, 0, nullptr, &entry), 0);
    EXPECT_EQ(names(dirs), std::vector<std::string>{});
    EXPECT_EQ(names(objs), (std::vector<std::string>{"f"}));

    // Every name under /proc is refused: each entry is kept, flagged, and the directory is not given up.
    ASSERT_EQ(read(&dirs, &objs, 0, "/proc"), 0);
    ASSERT_NE(objs, nullptr);
    size_t count = 0;
    for (const fioDirEntry_t *e = objs; e; e = e->next, ++count) EXPECT_EQ(e->entFlags, FIO_ENT_UNREADABLE) << e->name;
    EXPECT_GT(count, 1u);
    // For an archive the same directory gives no object entries at all, while the directory list
    // is filled.
    ASSERT_EQ(read(&dirs, &objs, FIO_OP_ARCHIVE, "/proc"), 0);
    EXPECT_EQ(objs, nullptr);
    EXPECT_NE(dirs, nullptr);

    // Links followed for archive with ARCHSYMLINKASFILE: a loop is kept as an object, a dangling link as itself.
    symlink("loop2", (dir + "/loop1").c_str());
    symlink("loop1", (dir + "/loop2").c_str());
    symlink("nowhere", (dir + "/dangling").c_str());
    options->optP->archSymLinkAsFile = 1;
    ASSERT_EQ(read(&dirs, &objs, FIO_OP_ARCHIVE), 0);
    const fioDirEntry_t *loop = find(objs, "loop1");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->attr.kind & 0x30, 0x30);
    const fioDirEntry_t *dangling = find(objs, "dangling");
    ASSERT_NE(dangling, nullptr);
    EXPECT_EQ(dangling->attr.kind & ATTR_CLASS_MASK, ATTR_CLASS_SYMLINK);
}

TEST_F(Dir, SingleObjectsAndMissingDirectories)
{
    touch("/one");
    sub("/d");
    fileSpec_t *s = fmNewFileSpec(dir.c_str(), "", "/one");
    fioDirEntry_t *dirs, *objs;
    // The zero after the operation makes the specification name one object and not a directory to
    // be read.
    ASSERT_EQ(fioGetDirEntries2(policy, dirPool, objPool, s, &dirs, &objs, 0, 0, 1, 1, nullptr), 0);
    EXPECT_EQ(names(objs), (std::vector<std::string>{"one"}));
    EXPECT_EQ(dirs, nullptr);
    fmSetFileName(s, "/d");
    // The object found is a directory and no directory list was asked for. That counts as success
    // with an empty object list, not as a missing name.
    ASSERT_EQ(fioGetDirEntries2(policy, dirPool, objPool, s, nullptr, &objs, 0, 0, 1, 1, nullptr), 0);
    EXPECT_EQ(objs, nullptr);
    fmSetFileName(s, "/missing");
    EXPECT_EQ(fioGetDirEntries2(policy, dirPool, objPool, s, &dirs, &objs, 0, 0, 1, 1, nullptr), 104);
    fmDeleteFileSpec(s);

    s = fmNewFileSpec(dir.c_str(), "/no/such", "");
    // A missing directory has its own code 105, distinct from 104 for a missing object in a
    // directory that exists.
    EXPECT_EQ(fioGetDirEntries2(policy, dirPool, objPool, s, &dirs, &objs, 0, 1, 1, 1, nullptr), 105);
    fmDeleteFileSpec(s);
}

TEST_F(Dir, SubdirectoryTestAndNameCompare)
{
    fileSpec_t *s = fmNewFileSpec(dir.c_str(), "", "");
    // With 0 as the second argument only directories count, with 1 a plain file is enough. That is
    // why the answers part once /f exists and meet again with /d.
    EXPECT_FALSE(fioDoSubdirsExist(s, 0));
    EXPECT_FALSE(fioDoSubdirsExist(s, 1));
    touch("/f");
    EXPECT_FALSE(fioDoSubdirsExist(s, 0));
    EXPECT_TRUE(fioDoSubdirsExist(s, 1));
    sub("/d");
    EXPECT_TRUE(fioDoSubdirsExist(s, 0));
    fmDeleteFileSpec(s);
    s = fmNewFileSpec("", "", "");
    EXPECT_TRUE(fioDoSubdirsExist(s, 0)); // an empty path stands for the root
    fmDeleteFileSpec(s);

    // The sign runs against strcmp: a positive result means the first name sorts first, so "a"
    // against "b" gives 1. A null first name gives -1, and a null second name gives 1 even when
    // both are null.
    struct {
        const char *a, *b;
        int rule;
        int sign;
    } cases[] = {{nullptr, "x", 1, -1}, {"x", nullptr, 1, 1}, {nullptr, nullptr, 1, 1}, {"a", "b", 1, 1},
                 {"b", "a", 1, -1},     {"A", "a", 1, 1},     {"A", "a", 2, 0},         {"abc", "abc", 1, 0}};
    for (auto &c : cases) {
        int r = fioCmpObjectName(0, c.a, c.b, nullptr, nullptr, nullptr, c.rule);
        // Reduces the result to -1, 0 or 1, since its size is not part of the contract.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
    }
    EXPECT_EQ(fioCheckDirExclude(nullptr, "/x", 0), 3);
    EXPECT_FALSE(fioDfsIsPathMountPoint("/x/y"));
}

} // namespace
