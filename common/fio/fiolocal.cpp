// Local file operations: access checks through the status calls, the directory-path builder with its walk up
// to the first existing ancestor and back down (the directory makers it uses are in fiopath.cpp), attribute setting by name without following symbolic links,
// deletion, the data-stream size estimate and the small platform answers and call wrappers.
#include "common/fio/fiolocal.h"
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fs/fslist.h"
#include "common/fs/vrkstatc.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// Carries out operations on single local objects, most of them named through a fileSpec_t.
// fioMkRestorePath checks whether an object exists and leaves missing directories to fioMkDirPath,
// which probes with pathStatus and creates from the top down. The attribute setters log failures
// and still report success, while the deletes return a code. fioDelete goes by name alone, whereas
// fioDeleteUnchanged first compares the object with the record of what was sent. The functions at
// the end are fixed answers and thin wrappers that pass on system and stdio results.
bool followSymbolic() { return optionObjectP && optionObjectP->optP && optionObjectP->optP->followsym == 1; }

// Attributes of a path for the walk: 0 with *isDir set, or the code of the failed status call.
int pathStatus(const char *path, bool follow, bool *isDir)
{
    // A refused access check is reported without a status call, and *isDir then stays unset.
    if (psGetFileAccess(path) != RC_OK) return RC_ACCESS_DENIED;
    struct stat st;
    if (vrkNFSsyscalls(path, 0, &st, follow ? NFS_STAT : NFS_LSTAT) != 0)
        return TransErrno(errno, follow ? "stat" : "lstat");
    *isDir = S_ISDIR(st.st_mode);
    return RC_OK;
}

// failedPath may be null; otherwise it must have room for FIO_PATH_LIMIT bytes.
void copyFailed(char *failedPath, const char *path)
{
    if (failedPath) utCopyText({failedPath, FIO_PATH_LIMIT}, path);
}

struct timespec atimeOf(const Attrib *attr)
{
    struct timespec t {};
    // UTIME_NOW makes utimensat use the current time and ignore the seconds, so a foreign record's
    // access time is not applied.
    if (attr->flags & ATTR_FLAG_FOREIGN) t.tv_nsec = UTIME_NOW;
    else t.tv_sec = attr->plat.atime;
    return t;
}

} // namespace

// Write mode has a side effect the other modes lack: it stores the object's size in spec for later
// use.
int fioCheckFileAccess(fileSpec_t *spec, int mode)
{
    const char *name = fmGetFullName(spec);
    if (!name) return RC_NO_MEMORY;
    int rc = RC_OK, e = 0;
    if (mode == FIO_ACCESS_WRITE) {
        // Cleared first, so that a size from an earlier call does not survive a failure.
        spec->sizeKnown = 0;
        struct stat st;
        if (vrkNFSsyscalls(name, 0, &st, NFS_STAT) == 0) {
            // Tests the owner's write bit whoever is calling. access() would say yes to root even
            // for a read-only file, whereas here root gets RC_SUPERUSER_NO_WRITE.
            if (st.st_mode & S_IWUSR) {
                spec->sizeKnown = 1;
                // The size is split into two 32-bit halves: 5368709120 bytes become high 1 and low
                // 1073741824.
                spec->objectSize = pkSet64(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) >> 32),
                                           static_cast<uint32_t>(st.st_size));
                return RC_OK;
            }
            return psEffectiveUid() == 0 ? RC_SUPERUSER_NO_WRITE : RC_ACCESS_DENIED;
        }
        e = errno;
    } else if (access(name, mode) != 0) {
        e = errno;
    } else {
        return RC_OK;
    }
    // Every error other than EACCES is reported as not found, also a link loop or an I/O error.
    rc = e == EACCES ? RC_ACCESS_DENIED : RC_NOT_FOUND;
    TRACE(TR_FILEOPS, "fioCheckFileAccess: '%s' mode %d errno %d -> %d\n", name, mode, e, rc);
    return rc;
}

int fioMkDirPath(fileSpec_t *spec, char *failedPath)
{
    const char *name = fmGetFullName(spec);
    if (!name) return RC_NO_MEMORY;
    if (spec->fnIsRoot) return RC_OK;
    // The limit includes the terminating null of the local path buffer. It also bounds cuts, since
    // each step up shortens the path by at least one byte.
    if (strlen(name) >= FIO_PATH_LIMIT) {
        copyFailed(failedPath, name);
        return RC_PATH_TOO_LONG;
    }
    if (Trace[TR_FILEOPS]) trNlsPrintf(__FILE__, __LINE__, 20522, name);

    size_t fsLen = 0;
    // Length of the part that must already exist: 0 for the root file space, 2 for a drive letter
    // with its colon, otherwise the length of the file space name.
    if (strcmp(spec->fs, spec->dirDelimiterStr) != 0)
        fsLen = spec->fsIsLocal && spec->driveLetter ? 2 : strlen(spec->fs);

    char path[FIO_PATH_LIMIT];
    strcpy(path, name);
    bool follow = followSymbolic();
    size_t cuts[FIO_PATH_LIMIT];
    int depth = 0;
    bool isDir = false;
    int rc = pathStatus(path, follow, &isDir);
    // Walks up until something exists. For "/fs/a/b" with only "/fs" present, the delimiters at 5
    // and 3 are replaced by nulls and noted in cuts. A refusal also moves up, as a higher
    // directory may still be readable.
    while (rc == RC_NOT_FOUND || rc == RC_DIR_NOT_FOUND || rc == RC_ACCESS_DENIED) {
        if (strlen(path) <= fsLen) break; // the file space itself is never made
        char *last = strrchr(path, spec->dirDelimiter);
        if (!last) return RC_NO_DELIMITER;
        size_t at = static_cast<size_t>(last - path);
        cuts[depth++] = at;
        *last = '\0';
        rc = pathStatus(path, follow, &isDir);
    }
    if (rc == RC_OK) {
        // The nearest existing ancestor is a file or another non-directory, so nothing can be made
        // below it.
        if (!isDir) {
            copyFailed(failedPath, path);
            return RC_PATH_NOT_DIR;
        }
    } else if (rc != RC_NOT_FOUND && rc != RC_DIR_NOT_FOUND) {
        copyFailed(failedPath, path);
        return rc;
    }
    while (depth > 0) {
        // Puts the delimiters back in reverse order: offset 3 brings back "/fs/a", then offset 5
        // "/fs/a/b", so each parent is made before its child.
        path[cuts[--depth]] = spec->dirDelimiter;
        rc = fioMakeDirectory(path);
        if (rc != RC_OK) {
            trNlsPrintf(__FILE__, __LINE__, 20523, rc, path);
            copyFailed(failedPath, path);
            // Refusal to create gets a code different from refusal to look. Directories made
            // before the failure stay in place.
            return rc == RC_ACCESS_DENIED ? RC_MKDIR_DENIED : rc;
        }
    }
    return RC_OK;
}

// For a directory record the object's own path is made; for anything else, or without a record,
// only the directories above it.
int fioMkRestorePath(fileSpec_t *spec, const Attrib *attr)
{
    if (fioCheckFileAccess(spec, FIO_ACCESS_EXISTS) == RC_OK) return RC_OK;
    if (attr && (attr->kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR) return fioMkDirPath(spec, nullptr);
    // The file name is emptied on a copy, so the caller's spec keeps its own.
    fileSpec_t *parent = fmCopyFileSpec(spec);
    if (!parent || fmSetFileName(parent, "") != RC_OK) return RC_NO_MEMORY;
    return fioMkDirPath(parent, nullptr);
}

// Returns RC_OK whatever happens; only the first errno is kept, for the message. A failed step
// does not stop the later ones.
int FIOChgAttrib(fileSpec_t *spec, const Attrib *attr)
{
    if (!attr) return RC_OK;
    const char *name = fmGetFullName(spec);
    if (!name) return RC_OK;
    struct timespec times[2] = {atimeOf(attr), {attr->plat.mtime, 0}};
    int failed = 0;
    // Changing the owner comes before setting the mode, because a change of owner can clear the
    // set-user-ID and set-group-ID bits. It is tried only by root or by the recorded owner.
    if (psEffectiveUid() == 0 || psEffectiveUid() == attr->plat.uid)
        if (lchown(name, attr->plat.uid, attr->plat.gid) != 0) failed = errno;
    // A link has no mode of its own; changing it by name would change what it points to.
    if (!S_ISLNK(attr->plat.mode) && fchmodat(AT_FDCWD, name, attr->plat.mode & 07777, AT_SYMLINK_NOFOLLOW) != 0 &&
        !failed)
        failed = errno;
    // AT_SYMLINK_NOFOLLOW puts the times on a link itself and not on its target.
    if (utimensat(AT_FDCWD, name, times, AT_SYMLINK_NOFOLLOW) != 0 && !failed) failed = errno;
    if (failed) trNlsPrintf(__FILE__, __LINE__, 21909, failed, name);
    return RC_OK;
}

int FIOChgUtime(fileSpec_t *spec, const Attrib *attr)
{
    // A modification time of 0 counts as no time at all, and the object is left alone;
    // FIOChgAttrib makes no such exception.
    if (!attr || attr->plat.mtime == 0) return RC_OK;
    const char *name = fmGetFullName(spec);
    if (!name) return RC_OK;
    struct timespec times[2] = {atimeOf(attr), {attr->plat.mtime, 0}};
    if (utimensat(AT_FDCWD, name, times, AT_SYMLINK_NOFOLLOW) != 0) trNlsPrintf(__FILE__, __LINE__, 21909, errno, name);
    return RC_OK;
}

// A directory is left in place and still gives RC_OK, so success does not prove that the object is
// gone. Attributes are read without following links, so a link to a directory is itself removed.
int fioDelete(fileSpec_t *spec)
{
    Attrib attr;
    int rc = fioGetAttrib(spec, &attr, 0);
    if (rc != RC_OK) return rc;
    const char *name = fmGetFullName(spec);
    if ((attr.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR) {
        TRACE(TR_FILEOPS, "fioDelete: '%s' is a directory and is not deleted\n", name);
        return RC_OK;
    }
    if (unlink(name) != 0) return TransErrno(errno, "unlink");
    return RC_OK;
}

int fioDeleteUnchanged(fileSpec_t *spec, const Attrib *sent)
{
    const char *name = fmGetFullName(spec);
    if (!name) return RC_NO_MEMORY;
    std::string full = name;
    size_t cut = full.rfind('/');
    // Refuses names without a slash and names ending in one, which have no leaf to delete.
    if (cut == std::string::npos || cut + 1 == full.size()) return RC_INVALID_ARG;
    // "/home/a.txt" splits at 5 into "/home" and "a.txt"; "/a" splits at 0, where the parent must
    // be "/" and not an empty string.
    const std::string parent = cut == 0 ? std::string("/") : full.substr(0, cut);
    const std::string leaf = full.substr(cut + 1);
    // The checks and the unlink go through the parent directory, so that both name the same directory entry.
    int dir = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return TransErrno(errno, "fioDeleteUnchanged:open");
    struct stat st;
    int rc = RC_OK;
    if (fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        rc = TransErrno(errno, "fioDeleteUnchanged:fstatat");
    } else if (S_ISDIR(st.st_mode)) {
        TRACE(TR_FILEOPS, "fioDeleteUnchanged: '%s' is a directory and is not deleted\n", name);
    } else if ((st.st_mode & S_IFMT) != (sent->plat.mode & S_IFMT) || st.st_ino != sent->plat.inode ||
               static_cast<uint64_t>(st.st_size) != (static_cast<uint64_t>(sent->size.hi) << 32 | sent->size.lo) ||
               static_cast<int32_t>(st.st_mtime) != sent->plat.mtime ||
               static_cast<int32_t>(st.st_ctime) != sent->plat.ctime) {
        // The inode shows a file replaced under the same name, and the change time shows a rewrite
        // of equal size whose modification time was set back. One difference is enough to keep the
        // object.
        TRACE(TR_FILEOPS, "fioDeleteUnchanged: '%s' changed since it was sent and is kept\n", name);
        rc = RC_OBJ_CHANGED;
    } else if (unlinkat(dir, leaf.c_str(), 0) != 0) {
        rc = TransErrno(errno, "fioDeleteUnchanged:unlinkat");
    }
    close(dir);
    return rc;
}

// Directories and empty objects need no data and give 0; other sizes are raised through Incr64
// with 10.
vrUint64_t fioApproxSize(const Attrib *attr)
{
    if ((attr->kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR || (attr->size.hi == 0 && attr->size.lo == 0))
        return pkMake64(0);
    return Incr64(attr->size, 10);
}

// Only names starting with "/.:" or "/:/" are rewritten. For all others, and when realpath fails,
// out stays untouched although RC_OK is returned, so the caller must preset it. out needs room for
// the resolved path and the rest of the name.
int fioFileSpaceExpand(const char *name, char *out)
{
    const char *cellDir = nullptr;
    size_t skip = 0;
    if (strncmp(name, "/.:", 3) == 0) {
        cellDir = "/.:/";
        // The skip leaves the slash in front of the rest, since realpath returns a directory
        // without a trailing one: "/.:/x" keeps "/x", as does "/:/x" with a skip of 2.
        skip = 3;
    } else if (strncmp(name, "/:/", 3) == 0) {
        cellDir = "/:/";
        skip = 2;
    }
    if (!cellDir) return RC_OK;
    char real[PATH_MAX];
    if (!realpath(cellDir, real)) return RC_OK;
    strcpy(out, real);
    strcat(out, name + skip);
    return RC_OK;
}

// These five ignore their arguments and give fixed answers; the buffers passed to fioGetName and
// fioUnixNumToName are not written.
int fioGetNameSpace() { return FM_NS_LOCAL; }
int fioGetName(fileSpec_t *, char *) { return 0; }
const char *fioGetAltName(fileSpec_t *) { return ""; }
int fioPathCase(const char *) { return 0; }
int fioUnixNumToName(uint32_t, char *) { return 0; }

int getAfsMountPoint(const char *, const char *, char *, uint32_t *lengthOut)
{
    if (lengthOut) *lengthOut = 0;
    return 0;
}

// Length 0 with return code 0 means no mount point; fioDfsIsPathMountPoint relies on the length.
int getDfsMountPoint(const char *, const char *, char *, uint32_t *lengthOut)
{
    if (lengthOut) *lengthOut = 0;
    return 0;
}

// True when the link itself can be read but stat through it fails, which covers a missing target
// as well as a link loop or a target that may not be reached.
bool fioUnxIsSymlinkToNowhere(const char *path)
{
    struct stat st;
    return stat(path, &st) != 0 && lstat(path, &st) == 0;
}

bool fioIsSymlinkToNowhere(fileSpec_t *spec)
{
    const char *name = fmGetFullName(spec);
    return name && fioUnxIsSymlinkToNowhere(name);
}

// Handle made by fioOpenDir and released with its stream by fioCloseDir; a handle that exists has
// an open stream.
struct fioDir_t {
    DIR *stream;
    char path[FIO_PATH_LIMIT];
};

fioDir_t *fioOpenDir(const char *path)
{
    auto *dir = static_cast<fioDir_t *>(VRK_CALLOC(1, sizeof(fioDir_t)));
    if (!dir) return nullptr;
    snprintf(dir->path, sizeof dir->path, "%s", path);
    dir->stream = opendir(path);
    if (!dir->stream) {
        VRK_FREE(dir);
        return nullptr;
    }
    return dir;
}

// Gives -1 at the end of the directory or for a buffer of size 0. Unlike the scan in fiodir.cpp it
// also delivers "." and "..", and it cuts names longer than the buffer.
int fioReadDir(fioDir_t *dir, char *nameOut, uint32_t size)
{
    struct dirent *d = readdir(dir->stream);
    if (!d || size == 0) return -1;
    snprintf(nameOut, size, "%s", d->d_name);
    return 0;
}

void fioCloseDir(fioDir_t *dir)
{
    if (!dir) return;
    closedir(dir->stream);
    VRK_FREE(dir);
}

// On failure *fdOut holds -1 and errno still tells the reason.
int fioOpenG(const char *path, int flags, unsigned mode, int *fdOut)
{
    *fdOut = open(path, flags, mode);
    return *fdOut < 0 ? -1 : 0;
}

// The raw result is passed on: -1 for an error, and possibly fewer bytes than asked for.
long fioReadG(int fd, void *buffer, uint32_t length) { return read(fd, buffer, length); }
long fioWriteG(int fd, const void *buffer, uint32_t length) { return write(fd, buffer, length); }
long fioLseekG(int fd, long offset, int whence) { return lseek(fd, offset, whence); }
int fioCloseG(int fd) { return close(fd); }

int fioFopen(const char *path, const char *mode, FILE **streamOut)
{
    *streamOut = fopen(path, mode);
    return *streamOut ? 0 : -1;
}

// Reads one item of length bytes, so the result is 1 or 0 and not a byte count. With 300 bytes
// left and a length of 512 it returns 0, although data was put into the buffer.
size_t fioFread(FILE *stream, void *buffer, uint32_t length) { return fread(buffer, length, 1, stream); }
size_t fioFwrite(FILE *stream, const void *buffer, uint32_t length) { return fwrite(buffer, length, 1, stream); }
int fioFseek(FILE *stream, long offset, int whence) { return fseek(stream, offset, whence); }
int fioFputs(FILE *stream, const char *text) { return fputs(text, stream); }
// Takes the size before the buffer, the reverse of fgets.
char *fioFgets(FILE *stream, int size, char *buffer) { return fgets(buffer, size, stream); }
int fioFflush(FILE *stream) { return fflush(stream); }
int fioFclose(FILE *stream) { return fclose(stream); }
