// Local file spaces: the mount table with the virtual mount points added and the excluded entries marked, the
// type code of every entry, the examination of a file system (capacity, occupancy, type name, remote and
// removable flags, root inode and device), the local file-space list object, the mount entry list that lets
// attribute reading flag mount points, the /proc access test and the file subsystem's start and end.
#pragma once
#include <cstdint>
#include "common/fs/fskind.h"
#include "common/ut/vruint64.h"

struct fileSpec_t;

// Drive type codes of fsMountType.
enum : uint32_t { FS_MOUNT_TYPE_LOCAL = 0, FS_MOUNT_TYPE_NETWORK = 2, FS_MOUNT_TYPE_CDROM = 5 };

struct mntTabEntry {
    char mountPoint[1023];
    char fsType[1023];
    char mountOptions[1023];
    char special[1023];
    char fsName[1024]; // the file-space name: the mount point, or the virtual mount point's path
    uint32_t isVirtual;
    uint32_t excluded;
};

struct fsListState {
    uint32_t typeMask;
    uint32_t index;
    uint32_t count;
    int32_t pool;          // holds the entries and the array
    mntTabEntry **entries; // ended by a null pointer
};

struct fsStatInfo {
    char drive;
    uint16_t fsWord;
    vrUint64_t fsCapacity;
    vrUint64_t fsOccupancy;
    double fsGUICapacity;
    uint32_t fsBlockSize;
    uint32_t fsPercntUsed;
    char fsDriveLetter;
    uint32_t fsAttrFlag1;
    uint32_t fsAttrFlag2;
    uint32_t reserved1;
    uint32_t Remote;
    uint32_t Removable;
    char oldFsName[1025];
    char fsName[1025];
    char fsType[34];
    vrUint64_t fsRootInode;
    vrUint64_t fsDevice;
    uint32_t fsMountType;
    uint32_t isVirtual;
    uint32_t reserved2;
    uint32_t reserved3[2];
};

struct FileSpaceList {
    int (*fsGetNextFileSpace)(FileSpaceList *list, fsStatInfo *info, fileSpec_t *spec);
    fsListState *state;
};

struct fsMountEntry {
    fsMountEntry *next;
    vrUint64_t fsRootInode;
    vrUint64_t fsDevice;
    uint32_t fsMountType;
    uint32_t isVirtual;
    uint32_t Remote;
    uint32_t reserved;
    char fsName[1024];
};

struct fileSubsystemInfo_t {
    uint32_t clusterEnabled;
    char clusterName[16];
    uint32_t clusterServerRunning;
};
extern fileSubsystemInfo_t gfileSubsystemInfo;

// The mount table read by this module: "/proc/self/mounts", or another file in the same format (tests); null
// goes back to the system's table.
void fsSetMountTablePath(const char *path);

int GetMountNumber();
uint32_t GetMountList(fsListState *state);
uint32_t DetermineMntType(const mntTabEntry *entry);
// -> 0 with *name at the next entry's fsName whose type shares a bit with the state's mask, or 121.
int GetNextFSName(fsListState *state, char **name, fsStatInfo *info);
// The fsName of every entry of the mask's types: a null-terminated heap array of heap strings (freed by the
// caller with vrkFree), or null for no match, no table or no memory.
char **GetFSList(uint32_t typeMask);
int GetFSInfo(const char *path, fsStatInfo *info);
int fioStatFS(fileSpec_t *spec, fsStatInfo *info);

FileSpaceList *new_FileSpaceList(uint32_t typeMask);
void delete_FileSpaceList(FileSpaceList *list);
int fsGetNextFileSpace(FileSpaceList *list, fsStatInfo *info, fileSpec_t *spec);
int fsGetMountEntries(fsMountEntry **head, int32_t pool);

// 106 for /proc and everything under it, else 0.
int psGetFileAccess(const char *path);

int FileSubsystemInit();
int FileSubsystemTerm();
void SetClusterEnabledFlag(uint32_t flag);
uint32_t IsClusterEnabled();
uint32_t IsClusterServerRunning();
void GetClusterName(char *buffer);
int IsClusterDisk(char drive);

// Platform hooks; nothing to do here.
int psFileSubsystemInit();
int psFileSubsystemTerm();
int psIsClusterDisk(char drive);
int psPrepareSystemDriveForBackup();
// 1 when names of file spaces of this type compare without regard to case; no type does here.
int psIsFSCaseInsensitive(const char *fsType);
