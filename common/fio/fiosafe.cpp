// Restore targets below a trusted directory (see fiosafe.h). Every object below the directory the user named is
// reached through the descriptor of its parent, each directory on the way opened with O_NOFOLLOW|O_DIRECTORY,
// so neither a hostile name nor a directory swapped for a link while the restore runs can lead a write outside.
#include "common/fio/fiosafe.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiolocal.h"
#include "common/fio/fiostrm.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr mode_t kDirMode = 0777; // less the umask, as every directory a restore makes on its way
constexpr int kTempAttempts = 64;

bool plainComponent(const char *begin, size_t n)
{
    if (n == 0) return false;
    if (n == 1 && begin[0] == '.') return false;
    if (n == 2 && begin[0] == '.' && begin[1] == '.') return false;
    return true;
}

int statusOf(int e, const char *call) { return TransErrno(e, call); }

// Opens component name of dirFd as a directory without following a link -> the descriptor, or -1 with *rc set.
int openComponent(int dirFd, const char *name, int create, int *rc)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) return fd;
        int e = errno;
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            *rc = S_ISLNK(st.st_mode) ? RC_UNSAFE_NAME : !S_ISDIR(st.st_mode) ? RC_PATH_NOT_DIR : statusOf(e, "openat");
            return -1;
        }
        if (errno != ENOENT || !create) {
            *rc = errno == ENOENT ? RC_DIR_NOT_FOUND : statusOf(errno, "fstatat");
            return -1;
        }
        // Made here and opened again: a directory made by someone else in between is just as good.
        if (mkdirat(dirFd, name, kDirMode) != 0 && errno != EEXIST) {
            *rc = errno == EACCES ? RC_MKDIR_DENIED : statusOf(errno, "mkdirat");
            return -1;
        }
    }
    *rc = RC_UNEXPECTED_ERRNO;
    return -1;
}

} // namespace

bool fioIsPlainPath(const char *text, char delimiter, bool single)
{
    if (text == nullptr) return false;
    const char *p = text;
    if (*p == delimiter) ++p;
    int count = 0;
    for (;;) {
        const char *end = strchr(p, delimiter);
        size_t n = end ? size_t(end - p) : strlen(p);
        if (!plainComponent(p, n)) return false;
        ++count;
        if (!end) break;
        p = end + 1;
    }
    return !single || count == 1;
}

namespace {

// Opens base, the directory the user named (links in it are followed) -> 0 with *fd, or a code.
int openBase(const char *base, int *fd)
{
    *fd = open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (*fd >= 0) return RC_OK;
    int rc = errno == ENOENT ? RC_DIR_NOT_FOUND : errno == ENOTDIR ? RC_PATH_NOT_DIR : statusOf(errno, "open");
    TRACE(TR_FILEOPS, "fioOpenDirBelow: '%s' cannot be opened as a directory (%d)\n", base, rc);
    return rc;
}

// Walks the n bytes of rel (names separated by delimiter, at least one) down from fromFd, which stays open,
// without following a link -> 0 with *out the last directory, or a code.
int walkBelow(int fromFd, const char *rel, size_t n, char delimiter, int create, int *out)
{
    *out = -1;
    if (n == 0) return RC_UNSAFE_NAME; // an empty name between two delimiters
    const char *p = rel, *stop = rel + n;
    int fd = fromFd;
    while (p < stop) {
        const char *end = static_cast<const char *>(memchr(p, delimiter, size_t(stop - p)));
        const std::string name(p, end ? size_t(end - p) : size_t(stop - p));
        int rc = RC_OK;
        int next = plainComponent(name.data(), name.size()) ? openComponent(fd, name.c_str(), create, &rc) : -1;
        if (next < 0 && rc == RC_OK) rc = RC_UNSAFE_NAME;
        if (fd != fromFd) close(fd);
        if (next < 0) {
            TRACE(TR_FILEOPS, "fioOpenDirBelow: '%s' refused (%d)\n", name.c_str(), rc);
            return rc;
        }
        fd = next;
        if (!end) break;
        p = end + 1;
    }
    *out = fd;
    return RC_OK;
}

const char *skipDelimiters(const char *rel, char delimiter)
{
    const char *p = rel ? rel : "";
    while (*p == delimiter) ++p;
    return p;
}

// The length of rel without delimiters at its end: a trailing delimiter names the same directory.
size_t trimmedLength(const char *rel, char delimiter)
{
    size_t n = strlen(rel);
    while (n > 0 && rel[n - 1] == delimiter) --n;
    return n;
}

// Directories below base kept open, at most this many; a deeper rest of the path is kept as one level.
constexpr size_t kCachedLevels = 32;

} // namespace

int fioOpenDirBelow(const char *base, const char *rel, char delimiter, int create, int *dirFd)
{
    *dirFd = -1;
    if (base == nullptr || *base == '\0') return RC_INVALID_ARG;
    int fd = -1;
    int rc = openBase(base, &fd);
    if (rc != RC_OK) return rc;
    const char *p = skipDelimiters(rel, delimiter);
    const size_t n = trimmedLength(p, delimiter);
    if (n == 0) {
        *dirFd = fd;
        return RC_OK;
    }
    rc = walkBelow(fd, p, n, delimiter, create, dirFd);
    close(fd);
    return rc;
}

struct fioDirCache_t {
    std::string base;
    int baseFd = -1;
    std::vector<std::pair<std::string, int>> levels; // names below base, each with its open directory

    ~fioDirCache_t() { clear(); }
    void keep(size_t n)
    {
        while (levels.size() > n) {
            close(levels.back().second);
            levels.pop_back();
        }
    }
    void clear()
    {
        keep(0);
        if (baseFd >= 0) close(baseFd);
        baseFd = -1;
        base.clear();
    }
};

fioDirCache_t *fioNewDirCache() { return new (std::nothrow) fioDirCache_t; }

void fioDeleteDirCache(fioDirCache_t *cache) { delete cache; }

void fioClearDirCache(fioDirCache_t *cache)
{
    if (cache != nullptr) cache->clear();
}

int fioOpenDirBelowCached(fioDirCache_t *cache, const char *base, const char *rel, char delimiter, int create,
                          int *dirFd)
{
    *dirFd = -1;
    if (cache == nullptr || base == nullptr || *base == '\0') return RC_INVALID_ARG;
    if (cache->baseFd < 0 || cache->base != base) {
        cache->clear();
        int rc = openBase(base, &cache->baseFd);
        if (rc != RC_OK) return rc;
        cache->base = base;
    }
    const char *p = skipDelimiters(rel, delimiter);
    const char *stop = p + trimmedLength(p, delimiter);
    size_t level = 0;
    while (p < stop) {
        // The last level kept takes the whole rest of a deep path.
        const char *end = level + 1 < kCachedLevels ? static_cast<const char *>(memchr(p, delimiter, size_t(stop - p)))
                                                    : nullptr;
        const size_t n = end ? size_t(end - p) : size_t(stop - p);
        if (level < cache->levels.size() && cache->levels[level].first.compare(0, std::string::npos, p, n) == 0) {
            ++level;
        } else {
            cache->keep(level);
            const int from = level == 0 ? cache->baseFd : cache->levels[level - 1].second;
            int fd = -1;
            int rc = walkBelow(from, p, n, delimiter, create, &fd);
            if (rc != RC_OK) return rc;
            try {
                cache->levels.emplace_back(std::string(p, n), fd);
            } catch (...) {
                close(fd);
                return RC_NO_MEMORY;
            }
            ++level;
        }
        if (!end) break;
        p = end + 1;
    }
    cache->keep(level);
    *dirFd = level == 0 ? cache->baseFd : cache->levels[level - 1].second;
    return RC_OK;
}

int fioExistsAt(int dirFd, const char *leaf)
{
    struct stat st;
    return fstatat(dirFd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
}

int fioCheckTargetAt(int dirFd, const char *leaf, int16_t mode)
{
    struct stat st;
    if (fstatat(dirFd, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? RC_OK : statusOf(errno, "fstatat");
    if (mode == FIO_WRITE_NEW) return RC_EXISTS;
    if (mode != FIO_WRITE_REPLACE ||
        !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)))
        return RC_OK;
    // As the write check of the file layer: the owner's write bit for the super-user, the access test otherwise.
    if (psEffectiveUid() == 0) return (st.st_mode & S_IWUSR) ? RC_OK : RC_ACCESS_DENIED;
    if (faccessat(dirFd, leaf, W_OK, AT_EACCESS) == 0) return RC_OK;
    return errno == EACCES || errno == EPERM || errno == EROFS ? RC_ACCESS_DENIED : RC_OK;
}

namespace {

// The name of leaf's temporary object is fixed (FNV-1a of the name), so that the next restore of the object
// finds what an earlier one left when it was killed.
void leafTempName(char *tempName, const char *leaf)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char *p = leaf; *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    snprintf(tempName, FIO_TEMP_NAME_SIZE, "%s%016llx", FIO_TEMP_PREFIX, static_cast<unsigned long long>(hash));
}

// Removes what an earlier restore of leaf left under tempName -> true when the name is free now (a directory
// there is left alone).
bool removeLeftover(int dirFd, const char *tempName, const char *leaf)
{
    struct stat st;
    if (fstatat(dirFd, tempName, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode) || unlinkat(dirFd, tempName, 0) != 0) return false;
    TRACE(TR_FILEOPS, "fioTempNameAt: '%s' left by an earlier restore of '%s' is removed\n", tempName, leaf);
    return true;
}

} // namespace

int fioTempNameAt(int dirFd, char *tempName, const char *leaf)
{
    if (leaf && *leaf) {
        leafTempName(tempName, leaf);
        if (removeLeftover(dirFd, tempName, leaf)) return RC_OK;
    }
    static uint32_t counter = 0;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        uint32_t noise = 0;
        if (getrandom(&noise, sizeof noise, GRND_NONBLOCK) != sizeof noise)
            noise = uint32_t(time(nullptr)) * 2654435761u ^ uint32_t(getpid());
        snprintf(tempName, FIO_TEMP_NAME_SIZE, "%s%08x%04x", FIO_TEMP_PREFIX, noise, ++counter & 0xFFFF);
        if (!fioExistsAt(dirFd, tempName)) return RC_OK;
    }
    tempName[0] = '\0';
    return RC_EXISTS;
}

int fioCreateTempAt(int dirFd, fileSpec_t *spec, const Attrib *attr, const char *leaf, char *tempName,
                    fioHandle_t **out)
{
    *out = nullptr;
    if (leaf && *leaf) {
        // The name that belongs to leaf first, made at once (the exclusive create tells whether it is free);
        // something left under it is removed and the name tried once more.
        leafTempName(tempName, leaf);
        for (int attempt = 0; attempt < 2; ++attempt) {
            int rc = fioOpenAt(dirFd, tempName, spec, attr, out);
            if (rc != RC_EXISTS) {
                if (rc != RC_OK) tempName[0] = '\0';
                return rc;
            }
            if (!removeLeftover(dirFd, tempName, leaf)) break;
        }
    }
    // Should that name be taken meanwhile, or by a directory, fresh ones.
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        int rc = fioTempNameAt(dirFd, tempName, nullptr);
        if (rc != RC_OK) return rc;
        rc = fioOpenAt(dirFd, tempName, spec, attr, out);
        if (rc != RC_EXISTS) {
            if (rc != RC_OK) tempName[0] = '\0';
            return rc;
        }
    }
    tempName[0] = '\0';
    return RC_EXISTS;
}

int fioCommitAt(int dirFd, const char *tempName, const char *leaf, int replace)
{
    int rc = RC_OK;
    bool linked = false;
    if (replace) {
        if (renameat(dirFd, tempName, dirFd, leaf) != 0) rc = statusOf(errno, "renameat");
    } else if (renameat2(dirFd, tempName, dirFd, leaf, RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            rc = RC_EXISTS;
        } else if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a link fails on an existing name just the same.
            linked = true;
            if (linkat(dirFd, tempName, dirFd, leaf, 0) != 0)
                rc = errno == EEXIST ? RC_EXISTS : statusOf(errno, "linkat");
        } else {
            rc = statusOf(errno, "renameat2");
        }
    }
    // After a rename the temporary name is gone already; after a link or a failure it is removed here.
    if (rc != RC_OK || linked) unlinkat(dirFd, tempName, 0);
    if (rc != RC_OK) TRACE(TR_FILEOPS, "fioCommitAt: '%s' not put in place of '%s' (%d)\n", tempName, leaf, rc);
    return rc;
}

void fioRemoveAt(int dirFd, const char *name)
{
    struct stat st;
    if (dirFd < 0 || name == nullptr || *name == '\0') return;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
    if (unlinkat(dirFd, name, 0) != 0) TRACE(TR_FILEOPS, "fioRemoveAt: '%s' errno %d\n", name, errno);
}

int fioMakeDirAt(int dirFd, const char *leaf)
{
    if (mkdirat(dirFd, leaf, kDirMode) == 0) return RC_OK;
    int e = errno;
    struct stat st;
    if (fstatat(dirFd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISDIR(st.st_mode) ? RC_OK : S_ISLNK(st.st_mode) ? RC_UNSAFE_NAME : RC_PATH_NOT_DIR;
    return e == EACCES ? RC_MKDIR_DENIED : statusOf(e, "mkdirat");
}

void fioApplyAttribAt(int dirFd, const char *leaf, int fd, const Attrib *a)
{
    if (a == nullptr) return;
    struct timespec times[2];
    if (a->flags & ATTR_FLAG_FOREIGN) {
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_NOW;
    } else {
        times[0].tv_sec = a->plat.atime;
        times[0].tv_nsec = 0;
    }
    times[1].tv_sec = a->plat.mtime;
    times[1].tv_nsec = 0;
    const uid_t euid = psEffectiveUid();
    const bool owner = euid == 0 || euid == a->plat.uid;
    const mode_t mode = a->plat.mode & 07777;
    const char *name = leaf ? leaf : "";
    // The owner first: changing it clears the set-id bits, which the mode then puts back.
    if (fd >= 0) {
        if (owner && fchown(fd, a->plat.uid, a->plat.gid) != 0)
            TRACE(TR_FILEOPS, "fioApplyAttribAt: fchown '%s' errno %d\n", name, errno);
        if (fchmod(fd, mode) != 0) TRACE(TR_FILEOPS, "fioApplyAttribAt: fchmod '%s' errno %d\n", name, errno);
        if (futimens(fd, times) != 0) TRACE(TR_FILEOPS, "fioApplyAttribAt: futimens '%s' errno %d\n", name, errno);
        return;
    }
    if (owner && fchownat(dirFd, name, a->plat.uid, a->plat.gid, AT_SYMLINK_NOFOLLOW) != 0)
        TRACE(TR_FILEOPS, "fioApplyAttribAt: fchownat '%s' errno %d\n", name, errno);
    // A link has no mode of its own.
    if (!S_ISLNK(a->plat.mode) && fchmodat(dirFd, name, mode, AT_SYMLINK_NOFOLLOW) != 0)
        TRACE(TR_FILEOPS, "fioApplyAttribAt: fchmodat '%s' errno %d\n", name, errno);
    if (utimensat(dirFd, name, times, AT_SYMLINK_NOFOLLOW) != 0)
        TRACE(TR_FILEOPS, "fioApplyAttribAt: utimensat '%s' errno %d\n", name, errno);
}
