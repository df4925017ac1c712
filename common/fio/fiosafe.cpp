// Restore targets below a trusted directory (see fiosafe.h). Every object below the directory the user named is
// reached through the descriptor of its parent, found afresh for each object by its names alone (one call that
// follows no link and never leaves the directory, or a walk with O_NOFOLLOW|O_DIRECTORY), so that neither a
// hostile name nor a directory moved or swapped for a link while the restore runs can lead a write outside; a
// file is written under a temporary name that a lock keeps from every other restore while it is written.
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
#include <atomic>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Set once the kernel has shown that it cannot resolve a path beneath a directory in one call.
std::atomic<bool> noOpenBeneath{false};

// The directory the n bytes of rel name below fromFd, resolved by the kernel in one call that follows no link
// and never leaves fromFd -> its descriptor, or -1 when it is not there as a plain directory (or the kernel
// cannot): the walk then decides, name by name.
int openBeneath(int fromFd, const char *rel, size_t n, char delimiter)
{
    if (delimiter != '/' || noOpenBeneath.load(std::memory_order_relaxed)) return -1;
    for (const char *p = rel, *stop = rel + n; p < stop;) {
        const char *end = static_cast<const char *>(memchr(p, delimiter, size_t(stop - p)));
        if (!plainComponent(p, end ? size_t(end - p) : size_t(stop - p))) return -1;
        p = end ? end + 1 : stop;
    }
    const std::string path(rel, n);
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, fromFd, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG) {
        TRACE(TR_FILEOPS, "fioOpenDirBelow: no resolution beneath a directory (errno %d): names are walked\n", errno);
        noOpenBeneath.store(true, std::memory_order_relaxed);
    }
    return -1;
}

// The directory rel names below fromFd, as the walk reaches it: at once when it is there, else name by name.
int reachBelow(int fromFd, const char *rel, size_t n, char delimiter, int create, int *out)
{
    *out = openBeneath(fromFd, rel, n, delimiter);
    return *out >= 0 ? int(RC_OK) : walkBelow(fromFd, rel, n, delimiter, create, out);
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
    rc = reachBelow(fd, p, n, delimiter, create, dirFd);
    close(fd);
    return rc;
}

struct fioDirCache_t {
    std::string base;
    int baseFd = -1;
    dev_t baseDev = 0;
    ino_t baseIno = 0;
    int dirFd = -1; // the directory below the base handed out last

    ~fioDirCache_t() { clear(); }
    void dropDir()
    {
        if (dirFd >= 0) close(dirFd);
        dirFd = -1;
    }
    void clear()
    {
        dropDir();
        if (baseFd >= 0) close(baseFd);
        baseFd = -1;
        base.clear();
    }
    int reopen(const char *name)
    {
        clear();
        int rc = openBase(name, &baseFd);
        if (rc != RC_OK) return rc;
        struct stat st;
        if (fstat(baseFd, &st) == 0) {
            baseDev = st.st_dev;
            baseIno = st.st_ino;
        }
        base = name;
        return RC_OK;
    }
    // The destination's name no longer leads to the directory held: it was removed or moved meanwhile.
    bool baseGone() const
    {
        struct stat st;
        return stat(base.c_str(), &st) != 0 || st.st_dev != baseDev || st.st_ino != baseIno;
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
    cache->dropDir();
    auto reopen = [&] {
        try {
            return cache->reopen(base);
        } catch (...) {
            cache->clear();
            return int(RC_NO_MEMORY);
        }
    };
    int rc = cache->baseFd < 0 || cache->base != base ? reopen() : int(RC_OK);
    if (rc != RC_OK) return rc;
    const char *p = skipDelimiters(rel, delimiter);
    const size_t n = trimmedLength(p, delimiter);
    if (n == 0) {
        *dirFd = cache->baseFd;
        return RC_OK;
    }
    int fd = -1;
    rc = reachBelow(cache->baseFd, p, n, delimiter, create, &fd);
    if (rc != RC_OK && cache->baseGone()) {
        // The destination itself went: its name is opened again, as a fresh walk would.
        TRACE(TR_FILEOPS, "fioOpenDirBelowCached: '%s' is not the directory held any more\n", base);
        rc = reopen();
        if (rc == RC_OK) rc = reachBelow(cache->baseFd, p, n, delimiter, create, &fd);
    }
    if (rc != RC_OK) return rc;
    cache->dirFd = fd;
    *dirFd = fd;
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

// A fresh temporary name that nothing in dirFd uses at the moment -> 0, or RC_EXISTS.
int freshTempName(int dirFd, char *tempName)
{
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

bool sameObject(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes what a killed restore of leaf left under tempName -> true when the name is free now. A directory there
// is left alone, and so is a file whose lock cannot be had: a live restore writes it. The lock is taken on the
// object that the name still holds once it is taken, so that it is never another restore's new object that goes.
bool removeLeftover(int dirFd, const char *tempName, const char *leaf)
{
    struct stat st;
    if (fstatat(dirFd, tempName, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return false;
    if (S_ISREG(st.st_mode)) {
        int fd = openat(dirFd, tempName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = openat(dirFd, tempName, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT;
        struct stat held, now;
        const bool gone = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          fstatat(dirFd, tempName, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameObject(held, now) &&
                          unlinkat(dirFd, tempName, 0) == 0;
        close(fd);
        if (!gone) {
            TRACE(TR_FILEOPS, "fioTempNameAt: '%s' of '%s' is another restore's, left alone\n", tempName, leaf);
            return false;
        }
    } else if (unlinkat(dirFd, tempName, 0) != 0 && errno != ENOENT) {
        return false;
    }
    TRACE(TR_FILEOPS, "fioTempNameAt: '%s' left by an earlier restore of '%s' is removed\n", tempName, leaf);
    return true;
}

enum class Lock { Held, Lost };

// Takes the lock of the file h has just made under its name and notes how it was made. Lost: another restore
// took the new file for a leftover before it was locked (it holds the lock, or has removed the file); the file
// is then given up without touching its name, which may be the other restore's own by now.
Lock lockMade(fioHandle_t *h, bool anonymous)
{
    HlHandle_t *ll = h->ll;
    if (ll == nullptr || ll->fd < 0) return Lock::Held; // a special file: made whole at once
    if (!anonymous && flock(ll->fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Lock::Lost;
        // A file system without locks: no restore can take a lock there, so none takes the file for a leftover.
        TRACE(TR_FILEOPS, "fioCreateTempAt: '%s' cannot be locked, errno %d\n", ll->name, errno);
    }
    if (fstat(ll->fd, &ll->made) != 0) return Lock::Held;
    if (!anonymous && ll->made.st_nlink == 0) return Lock::Lost;
    ll->madeKnown = 1;
    return Lock::Held;
}

// Makes the object of attr under the fixed tempName -> 0 (made and locked), RC_EXISTS (the name is held by a
// live restore or a directory, or the file was lost to another restore), or the code of the failure.
int createUnder(int dirFd, fileSpec_t *spec, const Attrib *attr, const char *leaf, const char *tempName,
                fioHandle_t **out)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc = fioOpenAt(dirFd, tempName, spec, attr, out);
        if (rc == RC_OK) {
            if (lockMade(*out, false) == Lock::Held) return RC_OK;
            fioClose(*out);
            *out = nullptr;
            return RC_EXISTS;
        }
        if (rc != RC_EXISTS) return rc;
        if (!removeLeftover(dirFd, tempName, leaf)) return RC_EXISTS;
    }
    return RC_EXISTS;
}

// Gives the complete file behind fd (made without a name) the name leaf in dirFd: by a link when nothing may be
// replaced, else under a fresh name that is then renamed over the target. -> 0 or a code.
int linkAnonymous(int dirFd, int fd, const char *leaf, int replace)
{
    char proc[40];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    auto linkTo = [&](const char *name) { return linkat(AT_FDCWD, proc, dirFd, name, AT_SYMLINK_FOLLOW); };
    if (!replace) {
        if (linkTo(leaf) == 0) return RC_OK;
        return errno == EEXIST ? int(RC_EXISTS) : statusOf(errno, "linkat");
    }
    char name[FIO_TEMP_NAME_SIZE];
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        int rc = freshTempName(dirFd, name);
        if (rc != RC_OK) return rc;
        if (linkTo(name) != 0) {
            if (errno == EEXIST) continue;
            return statusOf(errno, "linkat");
        }
        return fioCommitAt(dirFd, name, leaf, 1);
    }
    return RC_EXISTS;
}

} // namespace

int fioTempNameAt(int dirFd, char *tempName, const char *leaf)
{
    if (leaf && *leaf) {
        leafTempName(tempName, leaf);
        if (removeLeftover(dirFd, tempName, leaf)) return RC_OK;
    }
    return freshTempName(dirFd, tempName);
}

int fioCreateTempAt(int dirFd, fileSpec_t *spec, const Attrib *attr, const char *leaf, fioTemp_t *temp,
                    fioHandle_t **out)
{
    *out = nullptr;
    *temp = fioTemp_t{};
    if (leaf && *leaf) {
        // The name that belongs to leaf first, made at once (the exclusive create tells whether it is free).
        leafTempName(temp->name, leaf);
        int rc = createUnder(dirFd, spec, attr, leaf, temp->name, out);
        if (rc == RC_OK) temp->made = 1;
        if (rc != RC_EXISTS) {
            if (rc != RC_OK) temp->name[0] = '\0';
            return rc;
        }
        // Held by another restore of the same object: this one's file has no name until it is complete (given
        // one through the process file system, where that is there to do it).
        temp->name[0] = '\0';
        if (attr && (attr->kind & ATTR_TYPE_MASK) == ATTR_TYPE_FILE && access("/proc/self/fd", X_OK) == 0 &&
            fioOpenAnonymousAt(dirFd, spec, attr, out) == RC_OK) {
            lockMade(*out, true);
            temp->made = 1;
            return RC_OK;
        }
    }
    // A file system that makes no file without a name, or an object made at once: fresh names.
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        int rc = freshTempName(dirFd, temp->name);
        if (rc != RC_OK) return rc;
        rc = fioOpenAt(dirFd, temp->name, spec, attr, out);
        if (rc == RC_EXISTS) continue;
        if (rc == RC_OK && lockMade(*out, false) == Lock::Lost) {
            fioClose(*out);
            *out = nullptr;
            continue;
        }
        if (rc == RC_OK) temp->made = 1;
        else temp->name[0] = '\0';
        return rc;
    }
    temp->name[0] = '\0';
    return RC_EXISTS;
}

int fioCommitTempAt(int dirFd, fioTemp_t *temp, fioHandle_t *h, const char *leaf, int replace)
{
    int fd = -1;
    int rc = h != nullptr ? fioCloseKeep(h, &fd) : int(RC_OK);
    // The lock stays on the object until its name is gone: in place, or removed.
    if (!temp->made) {
        if (rc == RC_OK) rc = RC_INVALID_HANDLE;
    } else if (temp->name[0] != '\0') {
        if (rc == RC_OK) rc = fioCommitAt(dirFd, temp->name, leaf, replace);
        else fioRemoveAt(dirFd, temp->name);
    } else if (rc == RC_OK) {
        rc = fd >= 0 ? linkAnonymous(dirFd, fd, leaf, replace) : int(RC_INVALID_HANDLE);
        if (rc != RC_OK) TRACE(TR_FILEOPS, "fioCommitTempAt: the file of '%s' not put in place (%d)\n", leaf, rc);
    }
    if (fd >= 0) close(fd);
    *temp = fioTemp_t{};
    return rc;
}

void fioDropTempAt(int dirFd, fioTemp_t *temp, fioHandle_t *h)
{
    if (temp->made && temp->name[0] != '\0') fioRemoveAt(dirFd, temp->name);
    if (h != nullptr) fioClose(h);
    *temp = fioTemp_t{};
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

void fioApplyAttribAt(int dirFd, const char *leaf, int fd, const Attrib *a, const struct stat *made)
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
    const mode_t mode = a->plat.mode & 07777;
    const char *name = leaf ? leaf : "";
    // The owner first: changing it clears the set-id bits, which the mode then puts back.
    if (fd >= 0) {
        // A file this process made is owned by its effective user: what already holds is not set again.
        const bool ownerHolds = made && made->st_uid == a->plat.uid && made->st_gid == a->plat.gid;
        const uid_t euid = made ? made->st_uid : psEffectiveUid();
        const bool owner = euid == 0 || euid == a->plat.uid;
        if (!ownerHolds && owner && fchown(fd, a->plat.uid, a->plat.gid) != 0)
            TRACE(TR_FILEOPS, "fioApplyAttribAt: fchown '%s' errno %d\n", name, errno);
        if ((!made || (made->st_mode & 07777) != mode) && fchmod(fd, mode) != 0)
            TRACE(TR_FILEOPS, "fioApplyAttribAt: fchmod '%s' errno %d\n", name, errno);
        if (futimens(fd, times) != 0) TRACE(TR_FILEOPS, "fioApplyAttribAt: futimens '%s' errno %d\n", name, errno);
        return;
    }
    const uid_t euid = psEffectiveUid();
    const bool owner = euid == 0 || euid == a->plat.uid;
    if (owner && fchownat(dirFd, name, a->plat.uid, a->plat.gid, AT_SYMLINK_NOFOLLOW) != 0)
        TRACE(TR_FILEOPS, "fioApplyAttribAt: fchownat '%s' errno %d\n", name, errno);
    // A link has no mode of its own.
    if (!S_ISLNK(a->plat.mode) && fchmodat(dirFd, name, mode, AT_SYMLINK_NOFOLLOW) != 0)
        TRACE(TR_FILEOPS, "fioApplyAttribAt: fchmodat '%s' errno %d\n", name, errno);
    if (utimensat(dirFd, name, times, AT_SYMLINK_NOFOLLOW) != 0)
        TRACE(TR_FILEOPS, "fioApplyAttribAt: utimensat '%s' errno %d\n", name, errno);
}
