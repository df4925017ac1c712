// Mounted file systems from the mount table (getmntent(3) over /proc/self/mounts or a file set for tests),
// classified as local, remote, special or other by type and device.
#include "common/fs/fslist.h"
#include <mntent.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "common/mem/vrkmem.h"

namespace {

std::string mountTablePath = "/proc/self/mounts";

constexpr const char *localTypes[] = {"ext2", "ext3", "ext4", "xfs", "btrfs", "jfs", "reiserfs", "vfat", "msdos",
                                      "exfat", "ntfs", "ntfs3", "f2fs", "zfs", "hfs", "hfsplus", "ufs", "minix",
                                      "iso9660", "udf", "nilfs2", "bcachefs"};
constexpr const char *remoteTypes[] = {"nfs", "nfs4", "cifs", "smbfs", "smb3", "ncpfs", "afs", "ceph",
                                       "glusterfs", "9p", "lustre", "fuse.sshfs", "davfs", "gfs2", "ocfs2"};
constexpr const char *specialTypes[] = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
                                        "securityfs", "debugfs", "tracefs", "mqueue", "hugetlbfs", "pstore",
                                        "bpf", "autofs", "configfs", "fusectl", "binfmt_misc", "rpc_pipefs",
                                        "efivarfs", "nsfs", "selinuxfs", "ramfs", "tmpfs", "devfs", "fdescfs"};

template <size_t N> bool inList(const char *type, const char *const (&list)[N])
{
    for (const char *t : list)
        if (strcmp(type, t) == 0) return true;
    return false;
}

} // namespace

uint32_t fsKindOf(const char *type, const char *device)
{
    if (!type) return FS_KIND_OTHER;
    if (inList(type, remoteTypes)) return FS_KIND_REMOTE;
    if (inList(type, specialTypes)) return FS_KIND_SPECIAL;
    if (inList(type, localTypes)) return FS_KIND_LOCAL;
    // An unknown type mounted from a block device is a local disk file system (fuseblk and the like).
    if (device && strncmp(device, "/dev/", 5) == 0) return FS_KIND_LOCAL;
    return FS_KIND_OTHER;
}

void fsSetMountTablePath(const char *path) { mountTablePath = path ? path : "/proc/self/mounts"; }

static void freeList(char **list, size_t count)
{
    for (size_t i = 0; i < count; ++i) VRK_FREE(list[i]);
    VRK_FREE(list);
}

char **GetFSList(uint32_t kindMask)
{
    FILE *table = setmntent(mountTablePath.c_str(), "r");
    if (!table) return nullptr;
    char **list = nullptr;
    size_t count = 0, capacity = 0;
    struct mntent entry;
    char buffer[4096];
    bool failed = false;
    while (getmntent_r(table, &entry, buffer, sizeof buffer)) {
        if (!(fsKindOf(entry.mnt_type, entry.mnt_fsname) & kindMask)) continue;
        if (count + 1 >= capacity) {
            size_t grown = capacity ? capacity * 2 : 16;
            auto *bigger = static_cast<char **>(VRK_MALLOC(static_cast<int32_t>(grown * sizeof(char *))));
            if (!bigger) {
                failed = true;
                break;
            }
            if (list) memcpy(bigger, list, count * sizeof(char *));
            VRK_FREE(list);
            list = bigger;
            capacity = grown;
        }
        list[count] = VRK_STRDUP(entry.mnt_dir);
        if (!list[count]) {
            failed = true;
            break;
        }
        list[++count] = nullptr;
    }
    endmntent(table);
    if (failed || count == 0) {
        freeList(list, count);
        return nullptr;
    }
    return list;
}
