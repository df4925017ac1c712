// Local file spaces: type codes of mount entries, the lists by type from a mount-table fixture with virtual
// mount points and EXCLUDE.FS, the examination of real directories under tables that name their types, the
// walk that skips what cannot be examined, the mount entry list and the /proc access test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "common/filem/filespec.h"
#include "common/fs/fslist.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"

namespace {

const char *const FIXTURE = VRK_SOURCE_DIR "/tests/common/fs/fixture/mounts";

// Empties a list from GetFSList into a vector. The list is a null-terminated array of separately
// allocated names, so each name is freed before the array. A null list gives an empty vector;
// tests that care about null compare the pointer directly.
std::vector<std::string> take(char **list)
{
    std::vector<std::string> names;
    if (!list) return names;
    for (char **p = list; *p; ++p) {
        names.push_back(*p);
        VRK_FREE(*p);
    }
    VRK_FREE(list);
    return names;
}

// The process's options object for the duration of a test, and the mount table it reads.
struct Options {
    optionObject *object;
    explicit Options(const char *table)
    {
        object = new_optionObject(CLIENT_BACKUP, nullptr);
        // The file-space code finds the options through this global, so it must be set before any
        // list is asked for.
        optionObjectP = object;
        fsSetMountTablePath(table);
    }
    ~Options()
    {
        // A null path goes back to the system's own mount table, so the next test does not read a
        // fixture by accident.
        fsSetMountTablePath(nullptr);
        delete_optionObject(object);
    }
    // Adds a path to the backup domain; one that lies below a mounted file system becomes a
    // virtual mount point.
    void addVirtual(const char *path) { optAddDomainEntry(object, path, &object->optP->fileSpaceList); }
};

// A scratch directory with a mount-table file naming it.
struct ScratchTable {
    std::string dir, table;
    ScratchTable()
    {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/fslist_test.XXXXXX";
        dir = mkdtemp(tmpl);
        table = dir + "/mounts";
    }
    ~ScratchTable()
    {
        // rmdir removes only an empty directory, so the table file goes first. A test that makes
        // anything else in the directory must remove it itself.
        unlink(table.c_str());
        rmdir(dir.c_str());
    }
    // Each call replaces the whole table. The file is closed before returning so that the lines
    // are on disk when the code under test opens it.
    void write(const std::vector<std::string> &lines)
    {
        FILE *f = fopen(table.c_str(), "w");
        for (const std::string &l : lines) fprintf(f, "%s\n", l.c_str());
        fclose(f);
    }
};

TEST(FsList, TypeCodes)
{
    struct {
        const char *type, *special;
        uint32_t excluded, code;
    } cases[] = {
        {"ext4", "/dev/sda1", 0, FS_KIND_LOCAL},   {"xfs", "/dev/sdb", 0, FS_KIND_LOCAL},
        {"btrfs", "/dev/sdc", 0, FS_KIND_LOCAL},   {"overlay", "overlay", 0, FS_KIND_LOCAL},
        {"tmpfs", "tmpfs", 0, FS_KIND_LOCAL},      {"nfs", "h:/x", 0, FS_KIND_REMOTE},
        {"nfs4", "h:/x", 0, FS_KIND_REMOTE},       {"cifs", "//h/s", 0, FS_KIND_REMOTE},
        {"iso9660", "/dev/sr0", 0, FS_KIND_CDROM}, {"udf", "/dev/sr0", 0, FS_KIND_CDROM},
        {"proc", "proc", 0, FS_KIND_OTHER},        {"no-such-type", "x", 0, FS_KIND_OTHER},
        {"ext4", "/dev/sda1", 1, FS_KIND_OTHER},
    };
    // The exclusion flag outweighs the type: the same ext4 entry is local with 0 and "other" with
    // 1. A type that is not known also falls into "other".
    for (auto &c : cases) {
        mntTabEntry e{};
        strcpy(e.fsType, c.type);
        strcpy(e.special, c.special);
        e.excluded = c.excluded;
        EXPECT_EQ(DetermineMntType(&e), c.code) << c.type << " excluded " << c.excluded;
    }
}

TEST(FsList, ListsByTypeFromFixture)
{
    Options o(FIXTURE);
    o.addVirtual("/home/u/proj");
    o.addVirtual("relative/not/covered");
    // Counts the entries of the mount table alone: 4 local, 1 remote, 1 CD-ROM and 5 others make
    // 11, with no virtual mount point among them.
    EXPECT_EQ(GetMountNumber(), 11);
    // The virtual mount point comes after the real mounts. The relative path has no entry covering
    // it and is dropped.
    EXPECT_EQ(take(GetFSList(FS_KIND_LOCAL)),
              (std::vector<std::string>{"/", "/home", "/tmp", "/data disk", "/home/u/proj"}));
    EXPECT_EQ(take(GetFSList(FS_KIND_REMOTE)), (std::vector<std::string>{"/mnt/nfs"}));
    EXPECT_EQ(take(GetFSList(FS_KIND_CDROM)), (std::vector<std::string>{"/media/cd"}));
    // Pseudo file systems and automounter entries are excluded whatever their type.
    EXPECT_EQ(take(GetFSList(FS_KIND_OTHER)),
              (std::vector<std::string>{"/proc", "/auto", "/sys", "/sys/fs/cgroup", "/dev/pts"}));
    // A type code that matches no entry gives null, not an empty array.
    EXPECT_EQ(GetFSList(8), nullptr);

    // The virtual entry copies the covering entry and is marked.
    fsListState state{FS_KIND_LOCAL, 0, 0, mpCreate(500), nullptr};
    // Twelve is the 11 mounts plus the one virtual entry that was covered. The array has a null
    // after the last entry, at index 12.
    ASSERT_EQ(GetMountList(&state), 12u);
    mntTabEntry *v = state.entries[11];
    EXPECT_STREQ(v->fsName, "/home/u/proj");
    EXPECT_STREQ(v->mountPoint, "/home");
    EXPECT_EQ(v->isVirtual, 1u);
    EXPECT_EQ(state.entries[12], nullptr);
    fsStatInfo info{};
    char *name;
    std::vector<std::string> walked;
    while (GetNextFSName(&state, &name, &info) == 0) walked.push_back(name);
    EXPECT_EQ(walked.size(), 5u);
    // The call that ended the loop left the record alone, so it still describes the last file
    // space, the virtual one.
    EXPECT_EQ(info.isVirtual, 1u);
    // The end is stable: asking again gives 121 again.
    EXPECT_EQ(GetNextFSName(&state, &name, &info), 121);
    mpDestroy(state.pool);
}

// A directory mounted twice (a second tmpfs over /dev/shm) is one file space, of the later mount.
TEST(FsList, ADirectoryMountedTwiceIsListedOnce)
{
    ScratchTable t;
    t.write({"/dev/sda1 / ext4 rw 0 0", "tmpfs /dev/shm tmpfs rw,nosuid 0 0", "/dev/sdb1 /data ext4 rw 0 0",
             "shm /dev/shm tmpfs rw,nodev 0 0"});
    Options o(t.table.c_str());
    EXPECT_EQ(take(GetFSList(FS_KIND_LOCAL)), (std::vector<std::string>{"/", "/dev/shm", "/data"}));
    fsListState state{FS_KIND_LOCAL, 0, 0, mpCreate(500), nullptr};
    ASSERT_EQ(GetMountList(&state), 3u);
    // The merged entry keeps the place of the first /dev/shm line, index 1, but carries the device
    // and options of the second.
    EXPECT_STREQ(state.entries[1]->special, "shm");
    EXPECT_STREQ(state.entries[1]->mountOptions, "rw,nodev");
    mpDestroy(state.pool);
}

TEST(FsList, ExcludeFsAndMissingOptions)
{
    {
        // The inner block ends the life of the options, which the checks after it depend on.
        Options o(FIXTURE);
        ASSERT_EQ(optAddFsExcludeEntry(o.object, "/home"), 0);
        EXPECT_EQ(take(GetFSList(FS_KIND_LOCAL)), (std::vector<std::string>{"/", "/tmp", "/data disk"}));
        std::vector<std::string> other = take(GetFSList(FS_KIND_OTHER));
        // An excluded file space is not lost: it changes its type to "other", as in the type code
        // test.
        EXPECT_NE(std::find(other.begin(), other.end(), "/home"), other.end());
    }
    // Without the options in place no entry passes the file-space exclusion test.
    fsSetMountTablePath(FIXTURE);
    EXPECT_EQ(GetFSList(FS_KIND_LOCAL), nullptr);
    fsSetMountTablePath(VRK_SOURCE_DIR "/no/such/table");
    // The constructor sets the mount table path too, so the missing table has to be named here as
    // well.
    Options o(VRK_SOURCE_DIR "/no/such/table");
    // A table that cannot be opened counts as one without entries: 0 mounts, and null for both
    // kinds of list.
    EXPECT_EQ(GetMountNumber(), 0);
    EXPECT_EQ(GetFSList(FS_KIND_ANY), nullptr);
    EXPECT_EQ(new_FileSpaceList(FS_KIND_ANY), nullptr);
}

TEST(FsList, SystemTableListsTheRoot)
{
    // Reads the mount table of the machine the test runs on, where only the root can be relied on.
    Options o(nullptr);
    std::vector<std::string> all = take(GetFSList(FS_KIND_ANY));
    EXPECT_NE(std::find(all.begin(), all.end(), "/"), all.end());
}

TEST(FsList, ExaminationNamesTheType)
{
    ScratchTable t;
    struct {
        const char *type;
        const char *name;
        uint32_t remote, removable, mountType;
    } cases[] = {
        {"nfs", "NFS", 1, 0, FS_MOUNT_TYPE_NETWORK},
        {"nfs4", "NFS", 1, 0, FS_MOUNT_TYPE_NETWORK},
        {"iso9660", "CDROM", 0, 1, FS_MOUNT_TYPE_CDROM},
        {"lo", "loopback", 0, 0, 0},
        {"ext4", "EXT4", 0, 0, 0},
        {"cifs", "CIFS", 1, 0, FS_MOUNT_TYPE_NETWORK},
        {"weirdfs", "Unknown", 1, 0, 0},
    };
    Options o(t.table.c_str());
    struct stat st;
    ASSERT_EQ(stat(t.dir.c_str(), &st), 0);
    for (auto &c : cases) {
        // The scratch directory is entered as a mount of the wanted type, whatever really holds
        // it, so the type reported must come from the table. The root entry covers the path too,
        // but the deeper mount has to win. Rewriting the file between cases works because the
        // table is read anew.
        t.write({"/dev/sda1 / ext4 rw 0 0", "dev " + t.dir + " " + c.type + " rw 0 0"});
        fsStatInfo info{};
        ASSERT_EQ(GetFSInfo((t.dir + "/mounts").c_str(), &info), 0) << c.type;
        EXPECT_STREQ(info.fsType, c.name) << c.type;
        EXPECT_EQ(info.Remote, c.remote) << c.type;
        EXPECT_EQ(info.Removable, c.removable) << c.type;
        EXPECT_EQ(info.fsMountType, c.mountType) << c.type;
    }
    fsStatInfo info{};
    ASSERT_EQ(GetFSInfo(t.dir.c_str(), &info), 0);
    struct statvfs vfs;
    ASSERT_EQ(statvfs(t.dir.c_str(), &vfs), 0);
    // Widened before multiplying, so the product cannot overflow where the block count has fewer
    // than 64 bits. The blocks are counted in f_frsize units, not f_bsize.
    uint64_t capacity = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    // 64-bit values are held as two halves: 5 GiB, 0x140000000, is hi = 1 and lo = 0x40000000.
    EXPECT_EQ((static_cast<uint64_t>(info.fsCapacity.hi) << 32) | info.fsCapacity.lo, capacity);
    EXPECT_EQ((static_cast<uint64_t>(info.fsRootInode.hi) << 32) | info.fsRootInode.lo, st.st_ino);
    EXPECT_EQ((static_cast<uint64_t>(info.fsDevice.hi) << 32) | info.fsDevice.lo, st.st_dev);
    EXPECT_STREQ(info.fsName, t.dir.c_str());
    EXPECT_EQ(info.drive, '/');
    EXPECT_EQ(info.fsAttrFlag1, 1u);
    EXPECT_LE(info.fsPercntUsed, 100u);

    // An empty path stands for the root.
    ASSERT_EQ(GetFSInfo("", &info), 0);
    EXPECT_STREQ(info.fsName, "/");
    EXPECT_EQ(GetFSInfo("/no/such/dir", &info), 104);

    fileSpec_t *spec = fmNewFileSpec(t.dir.c_str(), "", "");
    ASSERT_EQ(fioStatFS(spec, &info), 0);
    EXPECT_STREQ(info.fsName, t.dir.c_str());
    fmDeleteFileSpec(spec);
}

TEST(FsList, WalkSkipsWhatCannotBeExamined)
{
    ScratchTable t;
    // The first mount point does not exist. The walk must pass over it without an error and go on
    // to the next.
    t.write({"/dev/sda9 /no/such/mount ext4 rw 0 0", "dev " + t.dir + " ext4 rw 0 0"});
    Options o(t.table.c_str());
    o.addVirtual((t.dir + "/sub").c_str());
    // The virtual mount point has to exist by the time of the walk, or it would be skipped like
    // the missing mount.
    mkdir((t.dir + "/sub").c_str(), 0700);
    FileSpaceList *list = new_FileSpaceList(FS_KIND_LOCAL);
    ASSERT_NE(list, nullptr);
    fileSpec_t *spec = fmNewFileSpec("", "", "");
    fsStatInfo info{};
    ASSERT_EQ(list->fsGetNextFileSpace(list, &info, spec), 0);
    EXPECT_STREQ(spec->fs, t.dir.c_str());
    EXPECT_EQ(info.isVirtual, 0u);
    ASSERT_EQ(list->fsGetNextFileSpace(list, &info, spec), 0);
    EXPECT_EQ(spec->fs, t.dir + "/sub");
    EXPECT_EQ(info.isVirtual, 1u);
    EXPECT_EQ(list->fsGetNextFileSpace(list, &info, spec), 121);
    delete_FileSpaceList(list);
    delete_FileSpaceList(nullptr);

    int pool = mpCreate(4);
    fsMountEntry *head = nullptr;
    // The linked list leaves out the missing mount as well, so its head is the scratch directory.
    // Its entries come from the pool and go with it.
    ASSERT_EQ(fsGetMountEntries(&head, pool), 0);
    ASSERT_NE(head, nullptr);
    struct stat st;
    stat(t.dir.c_str(), &st);
    EXPECT_STREQ(head->fsName, t.dir.c_str());
    EXPECT_EQ(head->fsRootInode.lo, static_cast<uint32_t>(st.st_ino));
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->isVirtual, 1u);
    EXPECT_EQ(head->next->next, nullptr);
    mpDestroy(pool);
    fmDeleteFileSpec(spec);
    // Removed by hand so that the scratch directory is empty when its destructor calls rmdir.
    rmdir((t.dir + "/sub").c_str());
}

TEST(FsList, ProcIsRefusedAndClusterInfo)
{
    struct {
        const char *path;
        int rc;
    } cases[] = {{"/proc", 106}, {"/proc/1", 106}, {"/process", 0}, {"/usr/proc", 0}, {"/", 0}, {"/proc/", 106}};
    for (auto &c : cases) EXPECT_EQ(psGetFileAccess(c.path), c.rc) << c.path;

    EXPECT_EQ(FileSubsystemInit(), 0);
    EXPECT_EQ(IsClusterEnabled(), 0u);
    SetClusterEnabledFlag(1);
    EXPECT_EQ(IsClusterEnabled(), 1u);
    strcpy(gfileSubsystemInfo.clusterName, "CLUSTER1");
    char name[17];
    GetClusterName(name);
    // The name was stored in upper case and is handed out in lower case.
    EXPECT_STREQ(name, "cluster1");
    // A second initialisation clears the cluster flag that was set above.
    EXPECT_EQ(FileSubsystemInit(), 0);
    EXPECT_EQ(IsClusterEnabled(), 0u);
    EXPECT_EQ(FileSubsystemTerm(), 0);
}

} // namespace
