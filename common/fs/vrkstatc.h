// Status calls of the file system layer: every stat, lstat, statfs and statvfs that may touch a network file
// system goes through vrkNFSsyscalls, so that a hung mount can be handed to the status helper with a time-out.
// Until the helper client is present the calls are made directly.
#pragma once
#include <cstdint>

// Request kinds.
enum : int { NFS_STATFS = 0, NFS_STATVFS = 1, NFS_STAT = 2, NFS_LSTAT = 3, NFS_FULLSTAT = 4 };

// path: the object; argument: handed on unused; result: a struct statfs (kind 0), struct statvfs (kind 1) or
// struct stat (kinds 2 and 3). -> the call's result (0 or -1) with errno set as the direct call sets it.
int vrkNFSsyscalls(const char *path, uint32_t argument, void *result, int kind);
