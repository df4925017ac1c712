// Directory reading: the scan over one directory stream (or one named object) with the attributes of each
// entry, the lists of subdirectories and other objects built from it in the caller's pools with binding and
// EXCLUDE.DIR applied, the name comparison under the process-wide case rule and the list sort.
#include "common/fio/fiodir.h"
#include <dirent.h>
#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "common/filem/filespec.h"
#include "common/fio/fioahead.h"
#include "common/fio/fiolocal.h"
#include "common/fs/vrkstatc.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/pol/polbind.h"
#include "common/pol/polset.h"
#include "common/unx/psos.h"
#include "common/ut/hooks.h"
#include "common/ut/linklist.h"
#include "common/ut/pattern.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

// Turns one directory, or one named object, into lists whose nodes live in the caller's pools.
// fioGetDirEntries2 drives the work: fioScanBegin sets up the state, fioScanDirEntry fills one
// reused working node per call, and fioScanEnd releases the stream or listing and the state. State
// and caller share one path buffer in which each name overwrites the last, so the path is good for
// the current entry only. Names come from a listing read ahead or from readdir and are then
// handled alike. The process-wide caseSensitive switch governs the order in which the finished
// lists are sorted.
struct fioScanState_t {
    char *path; // the directory's path; each entry's name is written behind it
    uint16_t pathLength;
    uint16_t nameAt; // where the delimiter and name go: the path's length, or 0 for the root
    uint8_t flags;
    bool scanDirectory;
    bool firstCall;
    bool opened; // the directory stream was opened
    void *outArg;
    DIR *stream;
    fioAheadListing *ahead; // the directory as read ahead, instead of the stream
    // Index of the next entry to take from ahead; unused while a stream is being read.
    size_t aheadNext;
};

namespace {

// Added to an entry's kind when its link runs in a loop, so that it no longer passes as an
// ordinary directory.
constexpr uint16_t ATTR_CLASS_LOOP = 0x30;
// Room for a directory path, a delimiter, a name of FIO_NAME_MAX bytes and the terminating null;
// the 2 stands for the delimiter and the null.
constexpr size_t PATH_BUFFER = PATH_MAX + FIO_NAME_MAX + 2;

// Holds 1 or 0, while fioSetCompare speaks of rules 1 and 2; rule 2 is stored as 0.
int caseSensitive = 1;

// Type and class must both fit. A directory that is the root of a file space fails here and is
// therefore treated as an object by wanted, then dropped by fioGetDirEntries2.
bool ordinaryDirectory(const Attrib &a)
{
    return (a.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR && (a.kind & ATTR_CLASS_MASK) == ATTR_CLASS_ORDINARY;
}

bool fileSpaceRoot(const Attrib &a)
{
    uint16_t cls = a.kind & ATTR_CLASS_MASK;
    return cls == ATTR_CLASS_FS_ROOT || cls == ATTR_CLASS_LOCAL_ROOT;
}

// Attributes of the entry at the state's path, following links when asked and falling back to the link itself
// when what it points at is gone. An entry of a directory being read is looked up in the open directory.
int entryAttributes(fileSpec_t *spec, fioScanState_t *s, Attrib *attr)
{
    bool follow = (s->flags & FIO_SCAN_FOLLOW) != 0;
    // A single named object has no open stream, so -1 makes the lookup go by the whole path.
    const int dirFd = s->stream ? dirfd(s->stream) : -1;
    // nameAt is the place of the delimiter, so the bare name starts one byte behind it.
    const char *leaf = s->path + s->nameAt + 1;
    int rc = fioGetAttribAt(spec, dirFd, leaf, s->path, attr, follow);
    if (rc == RC_NOT_FOUND && follow) rc = fioGetAttribAt(spec, dirFd, leaf, s->path, attr, 0);
    // A stale result counts as success. The loop in fioGetDirEntries2 does not list RC_STALE among
    // the codes it goes on with, so passing it up would end the whole scan at this entry.
    return rc == RC_STALE ? RC_OK : rc;
}

// Attributes of the entry at the state's path from the lstat result the read-ahead holds.
int aheadAttributes(fileSpec_t *spec, fioScanState_t *s, const struct stat *st, int error, Attrib *attr)
{
    int rc = fioAttribOfLstat(spec, s->path, st, error, attr);
    // Same mapping as in entryAttributes, so the caller sees the same codes whichever source the
    // entry came from.
    return rc == RC_STALE ? RC_OK : rc;
}

// A directory scan takes a listing read ahead only where it would have made the calls itself: without following
// links, and with every stat made directly (not by the status helper with its time-out).
bool aheadUsable(const fioScanState_t *s)
{
    return fioAheadActive() && (s->flags & FIO_SCAN_FOLLOW) == 0 && vrkNFSStatsDirect();
}

// The next name of the directory -> false at its end; *known tells whether *st and *error hold its lstat result.
bool nextName(fioScanState_t *s, const char **name, struct stat *st, int *error, bool *known)
{
    if (s->ahead) {
        *known = true;
        return fioAheadEntry(s->ahead, s->aheadNext++, name, st, error);
    }
    *known = false;
    for (;;) {
        errno = 0;
        struct dirent *d = readdir(s->stream);
        if (!d) return false;
        *name = d->d_name;
        // "." and ".." must not get through: a walk that follows the directory list would enter
        // the same directory or its parent again.
        if ((*name)[0] && strcmp(*name, ".") != 0 && strcmp(*name, "..") != 0) return true;
    }
}

// Whatever is not an ordinary directory needs FIO_SCAN_OBJECTS, including directories that are
// file space roots.
bool wanted(const fioScanState_t *s, const Attrib &a)
{
    return ordinaryDirectory(a) ? (s->flags & FIO_SCAN_DIRS) != 0 : (s->flags & FIO_SCAN_OBJECTS) != 0;
}

void fillName(fioDirEntry_t *node, char delimiter, const char *name, uint32_t *nodeLength)
{
    // Cut at FIO_NAME_MAX, so that name and terminating null fit the node's field of FIO_NAME_MAX
    // + 1 bytes.
    size_t n = strnlen(name, FIO_NAME_MAX);
    node->delimiter = delimiter;
    memcpy(node->name, name, n);
    node->name[n] = '\0';
    *nodeLength = fioEntryLength(static_cast<uint32_t>(n));
}

int sortByName(void *a, void *b, void *)
{
    return CmpDirEntNode(static_cast<const fioDirEntry_t *>(a), static_cast<const fioDirEntry_t *>(b));
}

// Append position of one list. head points at the caller's own list pointer, and tail saves
// walking the list for each new entry.
struct ListEnd {
    fioDirEntry_t **head;
    fioDirEntry_t *tail;
    int32_t pool;
};

// Copies the working node into the list's pool at its used length and appends it -> 0 or 102.
int InsertNodeInList(ListEnd *list, const fioDirEntry_t *node, uint32_t length)
{
    // The copy has storage only up to the end of its name. Code that later copies a whole
    // fioDirEntry_t from a list, or writes a longer name into it, would run past the allocation.
    auto *copy = static_cast<fioDirEntry_t *>(mpAlloc(list->pool, static_cast<int32_t>(length)));
    if (!copy) return RC_NO_MEMORY;
    memcpy(copy, node, length);
    copy->next = nullptr;
    // A null tail means the list is still empty, so the first node goes into the caller's pointer.
    if (list->tail) list->tail->next = copy;
    else *list->head = copy;
    list->tail = copy;
    return RC_OK;
}

// A walk that reads ahead goes into the directory's subdirectories next, in the order of the list.
void hintSubdirectories(const std::string &dirPath, const fioDirEntry_t *list)
{
    // For the root the prefix is left empty: "/" plus delimiter plus "usr" would otherwise give
    // "//usr" instead of "/usr".
    const bool root = dirPath == "/";
    std::vector<std::string> paths;
    for (const fioDirEntry_t *e = list; e; e = e->next) {
        // Needed because unreadable entries are put into the directory list too, and because a
        // shared list also holds files.
        if ((e->entFlags & FIO_ENT_UNREADABLE) || !ordinaryDirectory(e->attr)) continue;
        std::string path = root ? std::string() : dirPath;
        path += e->delimiter;
        path += e->name;
        paths.push_back(std::move(path));
    }
    fioAheadHint(paths);
}

} // namespace

// Offset of the name field plus the name plus its null: a 5-byte name takes
// offsetof(fioDirEntry_t, name) + 6 bytes.
uint32_t fioEntryLength(uint32_t nameLength)
{
    return static_cast<uint32_t>(offsetof(fioDirEntry_t, name)) + nameLength + 1;
}

// Keeps pathBuf by pointer, so the buffer must outlive the state and have PATH_BUFFER bytes, the
// size the scan checks against. On RC_NO_MEMORY *out is null, which fioScanEnd accepts.
int fioScanBegin(fileSpec_t *, int scanDirectory, char *pathBuf, uint16_t pathLen, int flags, void *outArg,
                 fioScanState_t **out)
{
    // Zeroed memory matters: stream, ahead, opened and aheadNext are not set below and must start
    // out empty.
    auto *s = static_cast<fioScanState_t *>(VRK_CALLOC(1, sizeof(fioScanState_t)));
    *out = s;
    if (!s) return RC_NO_MEMORY;
    s->path = pathBuf;
    s->pathLength = pathLen;
    // With "/home" the delimiter goes to offset 5 and entry "a" becomes "/home/a". With "/" it
    // goes to offset 0, over the slash, so entry "usr" becomes "/usr".
    s->nameAt = pathLen == 1 && pathBuf[0] == '/' ? 0 : pathLen;
    s->flags = static_cast<uint8_t>(flags);
    s->scanDirectory = scanDirectory != 0;
    s->firstCall = true;
    s->outArg = outArg;
    return RC_OK;
}

int fioScanDirEntry(fileSpec_t *spec, fioDirEntry_t **io, uint32_t *nodeLength, fioScanState_t *s)
{
    fioDirEntry_t *node = *io;
    char delimiter = spec->dirDelimiter;
    // Named-object mode: the object in spec->ll is delivered once, and the second call reports the
    // end.
    if (!s->scanDirectory) {
        if (!s->firstCall) return RC_MORE_DATA_END;
        s->firstCall = false;
        const char *ll = spec->ll ? spec->ll : "";
        // The delimiter is stored apart from the name, so a leading one is dropped here: "/a.txt"
        // becomes "a.txt" and is joined to the path again below.
        const char *name = ll[0] == delimiter ? ll + 1 : ll;
        snprintf(s->path + s->nameAt, PATH_BUFFER - s->nameAt, "%c%s", delimiter, name);
        int rc = entryAttributes(spec, s, &node->attr);
        // An object of a kind the caller did not ask for looks like an empty scan, not like an
        // error.
        if (rc == RC_OK && !wanted(s, node->attr)) return RC_MORE_DATA_END;
        fillName(node, delimiter, name, nodeLength);
        return rc;
    }
    if (s->firstCall) {
        s->firstCall = false;
        s->path[s->pathLength] = '\0';
        const char *dirPath = s->pathLength ? s->path : "/";
        if (aheadUsable(s)) s->ahead = fioAheadTake(dirPath);
        if (s->ahead) {
            TRACE(TR_DIROPS, "fioScanDirEntry: '%s' was read ahead\n", dirPath);
        } else {
            s->stream = opendir(dirPath);
            if (!s->stream) {
                int rc = TransErrno(errno, "opendir");
                // A missing directory gets a code of its own, because RC_NOT_FOUND from a later
                // call means an entry that vanished between being listed and being examined.
                return rc == RC_NOT_FOUND ? RC_DIR_NOT_FOUND : rc;
            }
        }
        // Lets the caller tell a refusal to open the directory, which ends the scan, from a
        // refusal on a single entry, which does not.
        s->opened = true;
    }
    // Reached when the first call failed to open the directory and the scan is called again.
    if (!s->stream && !s->ahead) return RC_MORE_DATA_END;
    for (;;) {
        const char *name = nullptr;
        struct stat st;
        int error = 0;
        bool known = false;
        if (!nextName(s, &name, &st, &error, &known)) return RC_MORE_DATA_END;
        size_t n = strlen(name);
        // The 2 is for the delimiter and the null. An entry that does not fit is skipped and the
        // scan goes on with the next.
        if (n > FIO_NAME_MAX || s->nameAt + n + 2 > PATH_BUFFER) {
            TRACE(TR_DIROPS, "fioScanDirEntry: '%s' in '%s' is too long and is passed over\n", name, s->path);
            continue;
        }
        s->path[s->nameAt] = delimiter;
        memcpy(s->path + s->nameAt + 1, name, n + 1);
        int rc = known ? aheadAttributes(spec, s, &st, error, &node->attr) : entryAttributes(spec, s, &node->attr);
        // Filled before the code is looked at, so the caller can still list an entry whose
        // attributes failed. Such an entry also skips the wanted test, since its kind may be
        // unknown.
        fillName(node, delimiter, name, nodeLength);
        if (rc != RC_OK) return rc;
        if (wanted(s, node->attr)) return RC_OK;
    }
}

// Takes null, which is what a failed fioScanBegin leaves. The path buffer stays with the caller.
void fioScanEnd(fioScanState_t *s)
{
    if (!s) return;
    if (s->stream) closedir(s->stream);
    fioAheadFree(s->ahead);
    VRK_FREE(s);
}

// Passing the same pointer as dirList and objList gives one mixed list, allocated from objPool. A
// null list pointer means that kind is not wanted. When an error is returned, the lists may
// already hold the entries added before it.
int fioGetDirEntries2(PolicyObject *policy, int32_t dirPool, int32_t objPool, fileSpec_t *spec, fioDirEntry_t **dirList,
                      fioDirEntry_t **objList, uint32_t opKind, int scanDirectory, int sortObjects, int sortDirectories,
                      void *outArg)
{
    int flags = 0;
    if (dirList) {
        flags |= FIO_SCAN_DIRS;
        *dirList = nullptr;
        if (dirPool == MEMPOOL_INVALID) return RC_INVALID_ARG; // memPoolDir != MEMPOOL_INVALID
    }
    if (objList) {
        flags |= FIO_SCAN_OBJECTS;
        *objList = nullptr;
        if (objPool == MEMPOOL_INVALID) return RC_INVALID_ARG; // memPoolObj != MEMPOOL_INVALID
    }
    clientOptions *o = optionObjectP ? optionObjectP->optP : nullptr;
    // Only an archive with this option looks through symbolic links; other operations record the
    // link itself.
    if (o && o->archSymLinkAsFile == 1 && opKind == FIO_OP_ARCHIVE) flags |= FIO_SCAN_FOLLOW;
    bool sameList = dirList && dirList == objList;
    ListEnd dirs{dirList, nullptr, dirPool}, objs{objList, nullptr, objPool};

    const char *dirPath = fmGetFullPath(spec);
    if (!dirPath) return RC_NO_MEMORY;
    // Filled only when a directory scan builds a directory list while reading ahead is active; an
    // empty string later means that no hint is given.
    const std::string aheadBase = dirList && scanDirectory && fioAheadActive() ? dirPath : "";
    char *path = static_cast<char *>(VRK_MALLOC(PATH_BUFFER));
    auto *node = static_cast<fioDirEntry_t *>(VRK_CALLOC(1, sizeof(fioDirEntry_t)));
    if (!path || !node) {
        VRK_FREE(path);
        VRK_FREE(node);
        return RC_NO_MEMORY;
    }
    // The smaller limit keeps FIO_NAME_MAX + 2 bytes free behind the path for the scan to write
    // delimiter, name and null.
    snprintf(path, PATH_BUFFER - FIO_NAME_MAX - 2, "%s", dirPath);
    fioScanState_t *scan = nullptr;
    int rc = fioScanBegin(spec, scanDirectory, path, static_cast<uint16_t>(strlen(path)), flags, outArg, &scan);
    uint32_t length = 0;
    if (rc == RC_OK) rc = fioScanDirEntry(spec, &node, &length, scan);
    // A directory that cannot be opened ends here; an entry that cannot be read is kept below.
    if ((rc == RC_ACCESS_DENIED || rc == RC_NOT_FOUND) && (!scanDirectory || !scan->opened)) {
        if (Trace[TR_FILEOPS]) trNlsPrintf(__FILE__, __LINE__, 20521, path, rc);
    } else {
        // These codes concern one entry, and the scan goes on after them. Any other code leaves
        // the loop and becomes the result, apart from RC_MORE_DATA_END, which is turned into
        // success below.
        while (rc == RC_OK || rc == RC_NOT_FOUND || rc == RC_ACCESS_DENIED || rc == RC_LINK_LOOP || rc == RC_TOO_BIG) {
            SwitchProcess(0);
            Attrib &a = node->attr;
            bool isDir = (a.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR;
            int add = RC_OK;
            if (rc == RC_TOO_BIG) {
                nlfprintf(stderr, 1806, spec->fs, spec->hl, path + scan->nameAt, ">2GB");
            } else if (rc == RC_OK && isDir && opKind != FIO_OP_ARCHIVE &&
                       fioCheckDirExclude(policy, path, spec->nameSpace) == 0) {
                // The directory enters neither list, so a walk built on the lists does not descend
                // into it. An archive does not make this test.
                TRACE(TR_DIROPS, "fioGetDirEntries2: '%s' excluded by EXCLUDE.DIR\n", path);
            } else if (rc == RC_OK && fioDfsIsPathMountPoint(path)) {
                // a mount point of the distributed file system is a file space of its own
            } else if (rc == RC_ACCESS_DENIED || rc == RC_NOT_FOUND) {
                // The kind of such an entry is uncertain, so with separate lists it goes into
                // both, and with a shared list only once. For an archive it goes into a separate
                // directory list only.
                node->entFlags |= FIO_ENT_UNREADABLE;
                if (objList && opKind != FIO_OP_ARCHIVE) add = InsertNodeInList(&objs, node, length);
                if (add == RC_OK && dirList && !sameList) add = InsertNodeInList(&dirs, node, length);
            } else {
                if (rc == RC_LINK_LOOP) a.kind |= ATTR_CLASS_LOOP;
                if (rc == RC_LINK_LOOP || !ordinaryDirectory(a)) {
                    // A file space root found inside this directory is left out of both lists.
                    if (!fileSpaceRoot(a) && objList) {
                        // Binding has to come before the insert, because the list gets a copy of
                        // the node and later changes to a would not reach it.
                        if (opKind != FIO_OP_NO_BINDING && policy) pbFileBind(policy, path, &a, opKind);
                        add = InsertNodeInList(&objs, node, length);
                    }
                } else if (dirList) {
                    if (opKind != FIO_OP_NO_BINDING && policy) pbDirBindWithName(policy, path, &a, opKind);
                    // A shared list must be extended through objs alone; two ListEnd records on
                    // one head would overwrite each other's first node.
                    add = InsertNodeInList(sameList ? &objs : &dirs, node, length);
                }
            }
            if (add != RC_OK) {
                rc = add;
                break;
            }
            // Clears the flags and attributes of the last entry; a leftover FIO_ENT_UNREADABLE
            // would otherwise mark the next ones.
            memset(node, 0, sizeof *node);
            rc = fioScanDirEntry(spec, &node, &length, scan);
        }
    }
    VRK_FREE(node);
    fioScanEnd(scan);
    VRK_FREE(path);
    if (rc == RC_MORE_DATA_END) rc = RC_OK;
    if (rc == RC_OK) {
        // Sorting waits until the scan has succeeded in full. A shared list is sorted here, under
        // sortObjects, and sortDirectories has no effect on it.
        if (objList && sortObjects == 1)
            *objList = static_cast<fioDirEntry_t *>(sortBinMerge(*objList, sortByName, nullptr));
        if (dirList && !sameList && sortDirectories == 1)
            *dirList = static_cast<fioDirEntry_t *>(sortBinMerge(*dirList, sortByName, nullptr));
        // Comes after the sort, because the hint passes the paths on in list order.
        if (!aheadBase.empty()) hintSubdirectories(aheadBase, *dirList);
    }
    return rc;
}

int CmpDirEntNode(const fioDirEntry_t *a, const fioDirEntry_t *b)
{
    // Different delimiters decide before the names are looked at, compared as unsigned bytes: '/'
    // (47) against '\' (92) gives -45.
    if (a->delimiter != b->delimiter)
        return static_cast<unsigned char>(a->delimiter) - static_cast<unsigned char>(b->delimiter);
    return caseSensitive ? nls.StrCmp(a->name, b->name) : nls.StriCmp(a->name, b->name);
}

int GetCaseSensitiveState() { return caseSensitive; }
void SetCaseSensitiveState(int state) { caseSensitive = state ? 1 : 0; }

// The result uses the same 1 and 2 as the argument, so a caller can hand it back later to restore
// the former rule.
int fioSetCompare(int rule)
{
    int previous = caseSensitive ? 1 : 2;
    if (rule == 1) {
        caseSensitive = 1;
        trNlsTracePoint(__FILE__, __LINE__, TR_DIROPS, 22120);
    } else if (rule == 2) {
        caseSensitive = 0;
        trNlsTracePoint(__FILE__, __LINE__, TR_DIROPS, 22121);
    } else {
        trNlsTracePoint(__FILE__, __LINE__, TR_DIROPS, 22122, rule);
    }
    return previous;
}

// Follows caseRule and not the process-wide switch; any value but 1 ignores case. The operands are
// swapped: nameA "a" with nameB "b" compares "b" to "a" and is positive. Two null names give 1, as
// nameB is tested first.
int fioCmpObjectName(uint32_t, const char *nameA, const char *nameB, const void *, const void *, const char *,
                     int caseRule)
{
    if (!nameB) return 1;
    if (!nameA) return -1;
    return caseRule == 1 ? nls.StrCmp(nameB, nameA) : nls.StriCmp(nameB, nameA);
}

// Stops at the first hit. With anyObject 1 any entry counts, otherwise only directories. A
// directory that cannot be opened gives false, just like an empty one.
bool fioDoSubdirsExist(fileSpec_t *spec, int anyObject)
{
    const char *dirPath = fmGetFullPath(spec);
    if (!dirPath) return false;
    const char *open = dirPath[0] ? dirPath : "/";
    DIR *d = opendir(open);
    if (!d) return false;
    bool found = false;
    while (struct dirent *e = readdir(d)) {
        if (!e->d_name[0] || strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (anyObject == 1) {
            found = true;
            break;
        }
        bool isDir = e->d_type == DT_DIR;
        // Some file systems do not supply the type in the directory entry, and then lstat has to
        // tell. A symbolic link to a directory does not count as one either way.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            char full[PATH_BUFFER];
            snprintf(full, sizeof full, "%s/%s", strcmp(open, "/") == 0 ? "" : open, e->d_name);
            isDir = lstat(full, &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

int fioCheckDirExclude(PolicyObject *policy, const char *path, uint32_t nameSpace)
{
    static mxSpecialChars_t specialChars;
    static bool haveChars = false;
    // Without a policy object nothing is excluded.
    if (!policy) return 3;
    // The table is set up on the first call that has a policy and is reused from then on.
    if (!haveChars) {
        mxSetSpecialChars(MX_UNIX_CHARS, &specialChars);
        haveChars = true;
    }
    vrSystemInfo_t *info = vrGetSystemInfo();
    // Name space 7 consults the separate DFS list, but only while one of the two DFS settings is
    // 1.
    uint8_t kind = nameSpace == 7 && (info->dfsWord == 1 || info->dfsSwitch == 1) ? PSQ_DFS_DIREXCL : PSQ_DIREXCL;
    for (const OptDirExcl *e = psqGetOptDirExcl(policy, kind); e; e = e->nextP)
        if (mxMatch(e->pattern, path, specialChars)) return 0;
    return 3;
}

bool fioDfsIsPathMountPoint(const char *path)
{
    if (!vrGetSystemInfo()->dfsWord) return false;
    const char *slash = strrchr(path, '/');
    if (!slash) return false;
    uint32_t length = 0;
    char text[16];
    // The return code alone does not mean a mount point: getDfsMountPoint in fiolocal.cpp returns
    // 0 with length 0, so with it the answer is false for every path.
    return getDfsMountPoint(path, slash + 1, text, &length) == 0 && length > 0;
}
