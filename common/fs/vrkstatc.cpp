// Status calls made directly on behalf of the file system layer, traced by kind.
#include "common/fs/vrkstatc.h"
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <cerrno>
#include "common/ut/trace.h"

namespace {

const char *kindName(int kind)
{
    switch (kind) {
    case NFS_STATFS: return "statfs";
    case NFS_STATVFS: return "statvfs";
    case NFS_STAT: return "stat";
    case NFS_LSTAT: return "lstat";
    case NFS_FULLSTAT: return "fullstat";
    default: return "unknown";
    }
}

} // namespace

int vrkNFSsyscalls(const char *path, uint32_t /*argument*/, void *result, int kind)
{
    if (Trace[TR_GENERAL] || Trace[TR_FILEOPS] || Trace[TR_FS])
        trPrintf(__FILE__, __LINE__, "vrkNFSsyscall %s for path %s\n", kindName(kind), path);
    switch (kind) {
    case NFS_STATFS: return statfs(path, static_cast<struct statfs *>(result));
    case NFS_STATVFS: return statvfs(path, static_cast<struct statvfs *>(result));
    case NFS_STAT: return stat(path, static_cast<struct stat *>(result));
    case NFS_LSTAT: return lstat(path, static_cast<struct stat *>(result));
    default: errno = EINVAL; return -1;
    }
}
