// Mount table and local file spaces on Linux: /proc/self/mounts read with getmntent(3) (which decodes the
// \040 escapes of blanks), virtual mount points from the options, the Linux type table, statvfs-based
// examination through the status calls, and the lists built on them.
#include "common/fs/fslist.h"
#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include "common/filem/filespec.h"
#include "common/fs/vrkstatc.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

// Reads the mount table line by line into pool-held entries, adds the virtual mount points, and
// turns the result into lists of names, examined file spaces or mount entries. GetMountList builds
// the array in an fsListState, GetNextFSName walks it by type mask, and GetFSInfo examines one
// path through statvfs and stat. GetFSList and the FileSpaceList object are both built on that
// pair, each with a pool of its own that holds the entries until it is destroyed. The shared state
// is the mount table path, the options object and the cluster record. FileSubsystemInit clears
// that record and registers GetFSList with the options, so cluster settings have to follow it.
fileSubsystemInfo_t gfileSubsystemInfo;

namespace {

constexpr const char *SYSTEM_MOUNT_TABLE = "/proc/self/mounts";
constexpr int LIST_POOL_KB = 500;

// Read by GetMountNumber, GetMountList and baseTypeOf, so a changed path affects counting, listing
// and type lookup together.
std::string mountTablePath = SYSTEM_MOUNT_TABLE;

// A type found in none of the local, remote and removable lists gets FS_KIND_OTHER from
// DetermineMntType and the name "Unknown" from typeNameOf. Adding a type here therefore changes
// both the mask it matches and the name reported for it.
constexpr const char *localTypes[] = {"ext2",   "ext3",     "ext4",     "xfs",     "btrfs",   "overlay", "tmpfs",
                                      "ramfs",  "jfs",      "reiserfs", "vfat",    "msdos",   "exfat",   "ntfs",
                                      "ntfs3",  "f2fs",     "zfs",      "hfs",     "hfsplus", "ufs",     "minix",
                                      "nilfs2", "bcachefs", "fuseblk",  "squashfs"};
constexpr const char *remoteTypes[] = {"nfs",  "nfs4",      "cifs", "smbfs",  "smb3",       "ncpfs", "afs",
                                       "ceph", "glusterfs", "9p",   "lustre", "fuse.sshfs", "davfs"};
constexpr const char *removableTypes[] = {"iso9660", "udf"};
// Pseudo file systems: never a file space.
constexpr const char *excludedTypes[] = {"swap",       "proc",     "sysfs",      "cgroup",    "cgroup2", "devpts",
                                         "mqueue",     "devtmpfs", "securityfs", "debugfs",   "tracefs", "hugetlbfs",
                                         "pstore",     "bpf",      "autofs",     "configfs",  "fusectl", "binfmt_misc",
                                         "rpc_pipefs", "efivarfs", "nsfs",       "selinuxfs", "fdfs"};

// The comparison is exact and case-sensitive, so "fuse.sshfs" matches but "fuse" alone does not.
template <size_t N> bool inList(const char *type, const char *const (&list)[N])
{
    for (const char *t : list)
        if (strcmp(type, t) == 0) return true;
    return false;
}

// Copies text into a fixed field, cut to fit.
template <size_t N> void copyField(char (&field)[N], const char *text)
{
    const char *t = text ? text : "";
    size_t n = strnlen(t, N - 1);
    memcpy(field, t, n);
    field[n] = '\0';
}

// True when prefix is path itself or a leading directory of it.
bool leadingPath(const char *prefix, const char *path)
{
    size_t n = strlen(prefix);
    if (strncmp(prefix, path, n) != 0) return false;
    // The character after the prefix must end a path component: "/home" leads "/home/x" but not
    // "/homework".
    if (path[n] == '\0' || path[n] == '/') return true;
    // A prefix that ends in a slash has already consumed the separator. This is what lets "/" lead
    // "/home", where path[1] is 'h'.
    return n > 0 && prefix[n - 1] == '/';
}

// 3 is the one answer of optCheckFsExclude that keeps a file system; any other value counts as
// excluded.
bool excludedByOptions(const char *name) { return optCheckFsExclude(optionObjectP, name) != 3; }

// Null when the options are not set up, which callers treat as an empty list.
DomainEntry *virtualMountPoints()
{
    return optionObjectP && optionObjectP->optP ? optionObjectP->optP->fileSpaceList : nullptr;
}

// The base type of the file system that holds path, from the mount table: the last entry whose mount point
// is the longest leading directory of path. Empty when the table cannot be read.
std::string baseTypeOf(const char *path)
{
    std::string type;
    FILE *table = setmntent(mountTablePath.c_str(), "r");
    if (!table) return type;
    size_t best = 0;
    bool found = false;
    struct mntent entry;
    char buffer[4 * 1024 + 16];
    while (getmntent_r(table, &entry, buffer, sizeof buffer)) {
        size_t n = strlen(entry.mnt_dir);
        // The >= lets a later mount on the same directory replace the earlier one, since the later
        // one is what the path reaches. For "/home/a" with mounts "/", "/home" and "/home" again,
        // best goes 1, 5, 5 and the third type is returned.
        if (leadingPath(entry.mnt_dir, path) && (!found || n >= best)) {
            best = n;
            found = true;
            // The string copies the type, because entry points into buffer, which the next
            // getmntent_r call overwrites.
            type = entry.mnt_type;
        }
    }
    endmntent(table);
    return type;
}

struct TypeName {
    const char *name;
    uint32_t remote, removable, mountType;
};

// Type name and flags of a base type.
TypeName typeNameOf(const std::string &base, char *upper, size_t upperSize)
{
    const char *b = base.c_str();
    // Tested ahead of the lists so that nfs4 is reported as "NFS" too; the general path below
    // would make it "NFS4".
    if (strcmp(b, "nfs") == 0 || strcmp(b, "nfs4") == 0) return {"NFS", 1, 0, FS_MOUNT_TYPE_NETWORK};
    if (inList(b, removableTypes)) return {"CDROM", 0, 1, FS_MOUNT_TYPE_CDROM};
    if (strcmp(b, "lo") == 0) return {"loopback", 0, 0, FS_MOUNT_TYPE_LOCAL};
    bool local = inList(b, localTypes), remote = inList(b, remoteTypes);
    // The empty type that baseTypeOf returns for an unreadable table ends up here as well.
    if (!local && !remote) return {"Unknown", 1, 0, FS_MOUNT_TYPE_LOCAL};
    size_t n = strnlen(b, upperSize - 1);
    for (size_t i = 0; i < n; ++i) upper[i] = static_cast<char>(nls.ToUpper(static_cast<unsigned char>(b[i])));
    upper[n] = '\0';
    return {upper, remote ? 1u : 0u, 0, remote ? FS_MOUNT_TYPE_NETWORK : FS_MOUNT_TYPE_LOCAL};
}

vrUint64_t to64(uint64_t v) { return pkSet64(static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)); }

// count is the number of strings stored so far, which lets GetFSList release a half-filled array
// whose remaining slots are uninitialised.
int freeNameList(char **list, size_t count)
{
    for (size_t i = 0; i < count; ++i) VRK_FREE(list[i]);
    VRK_FREE(list);
    return 0;
}

} // namespace

void fsSetMountTablePath(const char *path) { mountTablePath = path ? path : SYSTEM_MOUNT_TABLE; }

// Counts every line, excluded and repeated mounts included, so it is an upper bound for the real
// entries GetMountList stores. A table that cannot be opened counts as 0.
int GetMountNumber()
{
    FILE *table = setmntent(mountTablePath.c_str(), "r");
    if (!table) return 0;
    int count = 0;
    struct mntent entry;
    char buffer[4 * 1024 + 16];
    while (getmntent_r(table, &entry, buffer, sizeof buffer)) ++count;
    endmntent(table);
    return count;
}

uint32_t DetermineMntType(const mntTabEntry *entry)
{
    // The exclusion mark outranks the type: an ext4 entry hit by EXCLUDE.FS yields FS_KIND_OTHER.
    // A FS_KIND_LOCAL mask then passes it over, while FS_KIND_ANY still matches it.
    if (entry->excluded) return FS_KIND_OTHER;
    if (inList(entry->fsType, localTypes)) return FS_KIND_LOCAL;
    if (inList(entry->fsType, remoteTypes)) return FS_KIND_REMOTE;
    if (inList(entry->fsType, removableTypes)) return FS_KIND_CDROM;
    return FS_KIND_OTHER;
}

// Fills state->entries and state->count from state->pool and returns the count. It leaves index
// and typeMask alone, so the caller sets those first. The entries live exactly as long as the
// pool.
uint32_t GetMountList(fsListState *state)
{
    uint32_t lines = static_cast<uint32_t>(GetMountNumber());
    uint32_t virtuals = 0;
    for (DomainEntry *v = virtualMountPoints(); v; v = v->next) ++virtuals;
    // Cleared before the first allocation so that a failure leaves an empty list that
    // GetNextFSName can still walk.
    state->entries = nullptr;
    state->count = 0;
    // One slot per table line, one per virtual mount point and one for the closing null: 30 lines
    // and 2 virtual points give 33 slots.
    auto **entries = static_cast<mntTabEntry **>(
        mpAlloc(state->pool, static_cast<int32_t>((lines + virtuals + 1) * sizeof(mntTabEntry *))));
    if (!entries) return 0;
    uint32_t count = 0;

    FILE *table = lines ? setmntent(mountTablePath.c_str(), "r") : nullptr;
    if (table) {
        struct mntent m;
        char buffer[4 * 1024 + 16];
        // The table is opened a second time here and may have grown since it was counted. The
        // count < lines test keeps the real entries within the slots reserved for them.
        while (count < lines && getmntent_r(table, &m, buffer, sizeof buffer)) {
            auto *e = static_cast<mntTabEntry *>(mpAlloc(state->pool, sizeof(mntTabEntry)));
            if (!e) break;
            memset(e, 0, sizeof *e);
            copyField(e->mountPoint, m.mnt_dir);
            copyField(e->fsType, m.mnt_type);
            copyField(e->mountOptions, m.mnt_opts);
            copyField(e->special, m.mnt_fsname);
            copyField(e->fsName, m.mnt_dir);
            if (inList(e->fsType, excludedTypes) || strstr(e->special, ":(pid")) {
                e->excluded = 1;
                TRACE(TR_FS, "GetMountList: '%s' (%s) excluded by its type or device\n", e->mountPoint, e->fsType);
            } else if (excludedByOptions(e->fsName)) {
                e->excluded = 1;
                TRACE(TR_FS, "GetMountList: '%s' excluded by EXCLUDE.FS\n", e->mountPoint);
            } else {
                TRACE(TR_FS, "GetMountList: '%s' (%s) included\n", e->mountPoint, e->fsType);
            }
            // A file system mounted over another on the same directory hides it: the directory is one file
            // space, the later mount's, listed where the first mount was.
            uint32_t same = 0;
            while (same < count && strcmp(entries[same]->mountPoint, e->mountPoint) != 0) ++same;
            // Excluded entries take part in this too. An autofs mount on a directory followed by
            // an nfs mount on it leaves one entry, the nfs one, in the first one's place.
            if (same < count) {
                TRACE(TR_FS, "GetMountList: '%s' mounted again, the earlier mount is hidden\n", e->mountPoint);
                // The replaced entry stays in the pool until that is destroyed; count does not
                // move.
                entries[same] = e;
                continue;
            }
            entries[count++] = e;
        }
        endmntent(table);
    }
    // The search for a covering mount below stops at this index, so a virtual mount point cannot
    // serve as cover for another.
    uint32_t real = count;

    for (DomainEntry *v = virtualMountPoints(); v; v = v->next) {
        const mntTabEntry *cover = nullptr;
        size_t coverLen = 0, vLen = strlen(v->name);
        for (uint32_t i = 0; i < real; ++i) {
            size_t n = strlen(entries[i]->mountPoint);
            // Picks the deepest mount above the virtual path: for "/home/a/docs" with mounts "/"
            // and "/home", coverLen goes from 1 to 5 and "/home" is the cover.
            if (n < vLen && leadingPath(entries[i]->mountPoint, v->name) && (!cover || n > coverLen)) {
                cover = entries[i];
                coverLen = n;
            }
        }
        if (!cover) {
            TRACE(TR_FS, "GetMountList: virtual mount point '%s' lies on no mounted file system\n", v->name);
            continue;
        }
        auto *e = static_cast<mntTabEntry *>(mpAlloc(state->pool, sizeof(mntTabEntry)));
        if (!e) break;
        // The virtual entry inherits mount point, type, options and device from its cover; just
        // the file-space name differs.
        memcpy(e, cover, sizeof *e);
        copyField(e->fsName, v->name);
        e->isVirtual = 1;
        // The copied mark is dropped, so a virtual mount point below a file system excluded by
        // EXCLUDE.FS is still listed under that file system's type.
        e->excluded = 0;
        entries[count++] = e;
    }
    entries[count] = nullptr;
    state->entries = entries;
    state->count = count;
    return count;
}

// The name handed out points into the pool entry and is valid until the pool goes. index moves
// past rejected entries as well, so each call resumes where the last one stopped. Of info, which
// may be null, isVirtual alone is set.
int GetNextFSName(fsListState *state, char **name, fsStatInfo *info)
{
    while (state->index < state->count) {
        mntTabEntry *e = state->entries[state->index++];
        if (DetermineMntType(e) & state->typeMask) {
            *name = e->fsName;
            if (info) info->isVirtual = e->isVirtual;
            return RC_OK;
        }
    }
    return RC_MORE_DATA_END;
}

char **GetFSList(uint32_t typeMask)
{
    int32_t pool = mpCreate(LIST_POOL_KB);
    if (pool == MEMPOOL_INVALID) return nullptr;
    fsListState state{typeMask, 0, 0, pool, nullptr};
    uint32_t total = GetMountList(&state);
    char **list = nullptr;
    size_t count = 0;
    if (total) list = static_cast<char **>(VRK_MALLOC(static_cast<int32_t>((total + 1) * sizeof(char *))));
    if (list) {
        char *name;
        while (GetNextFSName(&state, &name, nullptr) == RC_OK) {
            // The names are duplicated on the heap because the pool that holds the originals is
            // destroyed before returning.
            list[count] = VRK_STRDUP(name);
            if (!list[count]) {
                freeNameList(list, count);
                list = nullptr;
                count = 0;
                break;
            }
            ++count;
        }
        if (list) list[count] = nullptr;
    }
    mpDestroy(pool);
    // Entries existed but none matched the mask; the caller gets null instead of an empty array.
    if (list && count == 0) {
        VRK_FREE(list);
        list = nullptr;
    }
    return list;
}

// Both system calls come before the first write, so a failure leaves info as it was. isVirtual is
// not touched on success either: fsGetNextFileSpace relies on that to keep the value from
// GetNextFSName.
int GetFSInfo(const char *path, fsStatInfo *info)
{
    // A null or empty path stands for the root directory.
    const char *p = path && *path ? path : "/";
    struct statvfs vfs;
    if (vrkNFSsyscalls(p, 0, &vfs, NFS_STATVFS) != 0) return TransErrno(errno, "GetFSInfo:statvfs");
    struct stat st;
    if (vrkNFSsyscalls(p, 0, &st, NFS_STAT) != 0) return TransErrno(errno, "GetFSInfo:stat");

    // Counts are in fragment units.
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    uint64_t capacity = static_cast<uint64_t>(vfs.f_blocks) * unit;
    // Free blocks are capped at the total so that the unsigned subtraction cannot wrap. With 1000
    // blocks of 4096 bytes and 250 free, used is 750 * 4096 = 3072000; with more free than total
    // it is 0.
    uint64_t used = static_cast<uint64_t>(vfs.f_blocks - (vfs.f_bfree <= vfs.f_blocks ? vfs.f_bfree : vfs.f_blocks)) *
                    unit;
    info->drive = '/';
    info->fsWord = 0;
    info->fsCapacity = to64(capacity);
    info->fsOccupancy = to64(used);
    // In KB, with a half added so that cutting off the fraction rounds to the nearest: 4096000
    // bytes give 4000.5.
    info->fsGUICapacity = static_cast<double>(capacity) / 1024.0 + 0.5;
    info->fsBlockSize = static_cast<uint32_t>(vfs.f_bsize);
    info->fsPercntUsed = Percent64(info->fsOccupancy, info->fsCapacity);
    // The inode of the path itself, so for a virtual mount point it is that directory's, not the
    // one of the covering mount's root.
    info->fsRootInode = to64(st.st_ino);
    info->fsDevice = to64(st.st_dev);
    info->Remote = 0;
    info->Removable = 0;
    info->fsMountType = FS_MOUNT_TYPE_LOCAL;
    info->reserved1 = info->reserved2 = 0;
    info->reserved3[0] = info->reserved3[1] = 0;
    info->fsAttrFlag1 = 1;
    info->fsAttrFlag2 = 1;
    copyField(info->fsName, p);
    // Declared in this scope because t.name may point into it until the copy into info->fsType is
    // done.
    char upper[sizeof info->fsType];
    TypeName t = typeNameOf(baseTypeOf(p), upper, sizeof upper);
    copyField(info->fsType, t.name);
    info->Remote = t.remote;
    info->Removable = t.removable;
    info->fsMountType = t.mountType;
    if (Trace[TR_FS]) {
        char cap[24], occ[24];
        trPrintf(__FILE__, __LINE__, "GetFSInfo: '%s' type %s capacity %s occupancy %s block size %u used %u%%\n",
                 info->fsName, info->fsType, I64toCh(info->fsCapacity, cap, 10), I64toCh(info->fsOccupancy, occ, 10),
                 info->fsBlockSize, info->fsPercntUsed);
    }
    return RC_OK;
}

int fioStatFS(fileSpec_t *spec, fsStatInfo *info)
{
    int rc = GetFSInfo(spec->fs, info);
    // GetFSInfo stores "/" for an empty name; this puts the specification's own name back.
    if (rc == RC_OK) copyField(info->fsName, spec->fs);
    return rc;
}

// The state is allocated inside the pool it refers to, so destroying that pool releases state,
// array and entries at once. Null is returned for a lack of memory and also when the mount table
// yields no entry.
FileSpaceList *new_FileSpaceList(uint32_t typeMask)
{
    auto *list = static_cast<FileSpaceList *>(VRK_CALLOC(1, sizeof(FileSpaceList)));
    if (!list) return nullptr;
    int32_t pool = mpCreate(LIST_POOL_KB);
    if (pool == MEMPOOL_INVALID) {
        VRK_FREE(list);
        return nullptr;
    }
    auto *state = static_cast<fsListState *>(mpAlloc(pool, sizeof(fsListState)));
    if (state) *state = fsListState{typeMask, 0, 0, pool, nullptr};
    if (!state || GetMountList(state) == 0) {
        mpDestroy(pool);
        VRK_FREE(list);
        return nullptr;
    }
    list->fsGetNextFileSpace = fsGetNextFileSpace;
    list->state = state;
    return list;
}

void delete_FileSpaceList(FileSpaceList *list)
{
    if (!list) return;
    // The pool handle is read out of the state before the call, which then frees the state along
    // with everything else.
    if (list->state) mpDestroy(list->state->pool);
    VRK_FREE(list);
}

int fsGetNextFileSpace(FileSpaceList *list, fsStatInfo *info, fileSpec_t *spec)
{
    for (;;) {
        info->isVirtual = 0;
        char *name;
        if (GetNextFSName(list->state, &name, info) != RC_OK) return RC_MORE_DATA_END;
        int rc = GetFSInfo(name, info);
        if (rc != RC_OK) {
            TRACE(TR_FS, "fsGetNextFileSpace: '%s' cannot be examined (%d), skipped\n", name, rc);
            // A file system that fails the examination is left out and the walk goes on, so one
            // bad mount does not end the list.
            continue;
        }
        if (fmSetFileSpace(spec, name) != RC_OK) return RC_NO_MEMORY;
        return RC_OK;
    }
}

// Appends through a pointer to the last link, which keeps the mount table's order. The entries go
// into the caller's pool and outlive the temporary list. The mask FS_KIND_ANY brings in excluded
// mounts such as /proc too, provided they can be examined.
int fsGetMountEntries(fsMountEntry **head, int32_t pool)
{
    *head = nullptr;
    // fsGetNextFileSpace stores each name in a file specification; this one exists to receive them
    // and is not read here.
    fileSpec_t *scratch = fmNewFileSpec("", "", "");
    FileSpaceList *list = scratch ? new_FileSpaceList(FS_KIND_ANY) : nullptr;
    if (!list) {
        fmDeleteFileSpec(scratch);
        return RC_NO_MEMORY;
    }
    fsMountEntry **tail = head;
    fsStatInfo info;
    while (list->fsGetNextFileSpace(list, &info, scratch) == RC_OK) {
        auto *e = static_cast<fsMountEntry *>(mpAlloc(pool, sizeof(fsMountEntry)));
        if (!e) break;
        e->next = nullptr;
        e->fsRootInode = info.fsRootInode;
        e->fsDevice = info.fsDevice;
        e->fsMountType = info.fsMountType;
        e->isVirtual = info.isVirtual;
        e->Remote = info.Remote;
        e->reserved = 0;
        copyField(e->fsName, info.fsName);
        *tail = e;
        tail = &e->next;
    }
    delete_FileSpaceList(list);
    fmDeleteFileSpec(scratch);
    return RC_OK;
}

int psGetFileAccess(const char *path)
{
    // The character after the fifth must end the component: "/proc" and "/proc/1" are denied,
    // "/process" is not. A null path is allowed.
    if (path && strncmp(path, "/proc", 5) == 0 && (path[5] == '\0' || path[5] == '/')) return RC_ACCESS_DENIED;
    return RC_OK;
}

int FileSubsystemInit()
{
    // Wipes the cluster flag and name, so a SetClusterEnabledFlag call made earlier is lost.
    memset(&gfileSubsystemInfo, 0, sizeof gfileSubsystemInfo);
    // DOMAIN ALL-LOCAL and the mount points of the options are read from the file systems listed here.
    optSetFSLister(GetFSList);
    psFileSubsystemInit();
    return RC_OK;
}

int FileSubsystemTerm()
{
    psFileSubsystemTerm();
    return RC_OK;
}

void SetClusterEnabledFlag(uint32_t flag) { gfileSubsystemInfo.clusterEnabled = flag; }
uint32_t IsClusterEnabled() { return gfileSubsystemInfo.clusterEnabled; }
uint32_t IsClusterServerRunning() { return gfileSubsystemInfo.clusterServerRunning; }

// The caller's buffer needs room for 16 bytes: up to 15 lower-cased characters and the NUL. An
// unset name gives an empty string.
void GetClusterName(char *buffer)
{
    size_t n = strnlen(gfileSubsystemInfo.clusterName, sizeof gfileSubsystemInfo.clusterName - 1);
    for (size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(nls.ToLower(static_cast<unsigned char>(gfileSubsystemInfo.clusterName[i])));
    buffer[n] = '\0';
}

int IsClusterDisk(char drive) { return psIsClusterDisk(drive); }

int psFileSubsystemInit() { return RC_OK; }
int psFileSubsystemTerm() { return RC_OK; }
int psIsClusterDisk(char) { return 0; }
int psPrepareSystemDriveForBackup() { return RC_OK; }
int psIsFSCaseInsensitive(const char *) { return 0; }
