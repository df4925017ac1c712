// The directory makers of the file layer: one directory, and a directory with every missing parent. They need
// only the platform layer, so this object links into the runtime library (vrkrt) and the password file (session
// layer) can make its directory without the rest of the file layer.
#include "common/fio/fiopath.h"
#include "common/unx/psos.h"
#include "common/ut/vrktypes.h"
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr unsigned MKDIR_MODE = 0777;

} // namespace

int fioMakeDirectory(const char *path)
{
    if (mkdir(path, MKDIR_MODE) == 0) return RC_OK;
    int e = errno;
    struct stat st;
    if (e == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return RC_OK;
    return TransErrno(e, "fioMakeDirectory:mkdir");
}

int fioBuildPath(char *path)
{
    if (!path || !*path) return -1;
    char *last = strrchr(path, '/');
    if (!last) return -1;
    if (fioMakeDirectory(path) == RC_OK) return RC_OK;
    if (last != path) {
        *last = '\0';
        int rc = fioBuildPath(path);
        *last = '/';
        if (rc != RC_OK) return -1;
    }
    return fioMakeDirectory(path);
}
