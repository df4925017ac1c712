// The object data stream over the mechanism table: fioOpen/fioRead/fioWrite/fioGotoStart/fioClose, the
// low-level open of the object (HlOpen/HlClose), the file-data mechanism with its hole writing, and the empty
// ACL, special-file and data-management mechanisms kept for platforms that list them.
// Owner, mode and times of a written object are set through its open descriptor, or for nodes without one by
// name without following a symbolic link, so a name swapped while the restore runs cannot redirect them.
#include "common/fio/fiostrm.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include "common/filem/filespec.h"
#include "common/fio/fiolocal.h"
#include "common/fio/fiosafe.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// FileWrite looks for holes in pieces of this size, aligned to the file offset. It also sizes the
// block of zeros that allZero compares against.
constexpr uint32_t HOLE_GRANULARITY = 1024;
// An existing file of this many bytes or more is truncated when it is replaced, not rewritten in
// place (see the FIO_WRITE_REPLACE case in hlOpenAt).
constexpr uint64_t NO_TRUNCATE_LIMIT = 1000000;

// Running numbers that tell handles and mechanisms apart. Plain increments are enough because the
// process has one thread.
uint32_t hlSequence = 0;
uint32_t fileSequence = 0;
uint32_t aclSequence = 0;

// Sizes travel as two 32-bit halves, and arithmetic on them goes through v64 and m64. With hi 1
// and lo 5 the value is 4294967301, and m64 splits it back into the same halves.
uint64_t v64(vrUint64_t v) { return (static_cast<uint64_t>(v.hi) << 32) | v.lo; }
vrUint64_t m64(uint64_t v) { return pkSet64(static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)); }

bool isReadMode(int16_t m)
{
    return m == FIO_READ || m == FIO_READ_LOCKED || m == FIO_READ_SPACEMGMT || m == FIO_READ_DMI;
}
// FIO_WRITE_FORCE is missing here because fioOpen turns it into FIO_WRITE_REPLACE before it makes
// the handle. A handle that still carried the force mode would be refused by fioWrite.
bool isWriteMode(int16_t m)
{
    return m == FIO_WRITE_REPLACE || m == FIO_WRITE_NEW || m == FIO_WRITE_SPACEMGMT || m == FIO_WRITE_DMI;
}
// Modes in which the handle owns no descriptor of its own: space management borrows the one from
// the options, and data management works through dmiHandle. Whoever closes or hands over a
// descriptor must ask this first, or the shared device would be closed under its other users.
bool usesDeviceFd(int16_t m)
{
    return m == FIO_READ_SPACEMGMT || m == FIO_WRITE_SPACEMGMT || m == FIO_READ_DMI || m == FIO_WRITE_DMI;
}

uint16_t typeOf(const Attrib *a) { return a ? a->kind & ATTR_TYPE_MASK : 0; }
// The null test comes first, so an object without a record is never taken for a file here. Callers
// that want such an object treated as a file test FIO_F_NO_ATTR as well.
bool fileOrSpecial(const Attrib *a) { return a && (typeOf(a) == ATTR_TYPE_FILE || typeOf(a) == ATTR_TYPE_SPECIAL); }

clientOptions *options() { return optionObjectP ? optionObjectP->optP : nullptr; }
// Without an option object holes are allowed; with one, doSparseFile must be exactly 1.
bool makeSparse()
{
    clientOptions *o = options();
    return !o || o->doSparseFile == 1;
}
// Gives -1 when there are no options. fioOpen takes 0 and below as "no device" and refuses the
// space-management modes.
int32_t deviceFd()
{
    clientOptions *o = options();
    return o ? o->mfsDevFd : -1;
}

// A test setting that makes FileRead and FileWrite return a chosen code before they touch the
// file. *rc is left alone when the setting is off.
bool returnRcSet(int *rc)
{
    if (!trTestVec[TEST_RETURNRC].set) return false;
    *rc = static_cast<int>(trTestVec[TEST_RETURNRC].value);
    return true;
}

// A handle without a record is treated as a file, so the file-data row still applies to it. Any
// appliesTo value other than all or files selects directories.
bool rowApplies(const sdbRow_t &row, const fioHandle_t *h)
{
    if (row.appliesTo == SDB_APPLY_ALL) return true;
    uint16_t t = typeOf(&h->attr);
    if (h->flags & FIO_F_NO_ATTR) t = ATTR_TYPE_FILE;
    if (row.appliesTo == SDB_APPLY_FILES) return t == ATTR_TYPE_FILE || t == ATTR_TYPE_SPECIAL;
    return t == ATTR_TYPE_DIR;
}

// The end row stops the walk of fioRead, so a read never gets to the catch-all row behind it. That
// row must therefore stay after the end row.
bool endRow(uint32_t row) { return sdbVector[row].readMode == SDB_READ_END; }

// Without a record h->attr is merely zeroed memory. Returning null lets the mechanisms see that
// there is none instead of applying owner 0 and mode 0.
const Attrib *recordOf(const fioHandle_t *h) { return (h->flags & FIO_F_NO_ATTR) ? nullptr : &h->attr; }

// Closes the open row of a handle -> the close operation's code.
int closeRow(fioHandle_t *h)
{
    // The flag and the mechanism pointer are cleared before the close operation runs, so a second
    // call returns RC_OK and cannot release the mechanism twice, even when the first close failed.
    if (!(h->flags & FIO_F_ROW_OPEN)) return RC_OK;
    h->flags &= static_cast<uint8_t>(~FIO_F_ROW_OPEN);
    const sdbRow_t &row = sdbVector[h->row];
    void *mech = h->mech;
    h->mech = nullptr;
    return row.close && mech ? row.close(mech) : RC_OK;
}

// Writes all of buf -> 0 or a code ("write", 164 becoming 165).
int writeAll(int fd, const uint8_t *buf, size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, buf, len);
        if (n < 0) {
            // A signal that arrives before any byte was written is no failure; the same write is
            // tried again.
            if (errno == EINTR) continue;
            int rc = TransErrno(errno, "write");
            return rc == 164 ? RC_WRITE_DEVICE : rc;
        }
        // No progress on a non-empty request would keep this loop running forever, so it ends as a
        // short write.
        if (n == 0) return RC_SHORT_WRITE;
        buf += n;
        len -= static_cast<size_t>(n);
    }
    return RC_OK;
}

// Skips bytes without writing them; in a new or truncated file the gap reads back as zeros.
// Seeking alone does not make the file longer, which is why FileClose has to write a last byte
// when the file ends in a hole.
int seekOver(int fd, off_t bytes)
{
    if (lseek(fd, bytes, SEEK_CUR) == static_cast<off_t>(-1)) return TransErrno(errno, "lseek");
    return RC_OK;
}

bool allZero(const uint8_t *p, size_t n)
{
    // Looking at both ends first rejects most ordinary data without a full compare. An empty range
    // counts as not zero, so it never becomes a hole.
    if (n == 0 || p[0] != 0 || p[n - 1] != 0) return false;
    static const uint8_t zeros[HOLE_GRANULARITY] = {};
    for (size_t at = 0; at < n; at += sizeof zeros) {
        // The last step compares just what is left: 2500 bytes are checked as 1024, 1024 and 452.
        size_t k = n - at < sizeof zeros ? n - at : sizeof zeros;
        if (memcmp(p + at, zeros, k) != 0) return false;
    }
    return true;
}

} // namespace

// ---- mechanism table

const sdbRow_t sdbVector[] = {
    {SDB_TYPE_FILE, SDB_APPLY_FILES, SDB_READ_SIZED, SDB_WRITE_DIRECT, FileOpen, FileClose, FileRead, FileWrite},
    {SDB_TYPE_EOF, SDB_APPLY_ALL, SDB_READ_END, SDB_WRITE_END, nullptr, nullptr, nullptr, nullptr},
    {SDB_TYPE_ANY, SDB_APPLY_ALL, SDB_WRITE_DISCARD, SDB_WRITE_DISCARD, nullptr, nullptr, nullptr, nullptr},
};

// Returns the row for a block type. An unknown type ends on the SDB_TYPE_ANY row, whose blocks
// fioWrite discards, so the table must always end with that row or the search would run past it.
uint32_t SearchVector(uint8_t type)
{
    uint32_t i = 0;
    for (; sdbVector[i].type != SDB_TYPE_ANY; ++i)
        if (sdbVector[i].type == type) return i;
    return i;
}

// Gathers one block header that may be spread over several calls; r keeps the bytes so far. The
// version byte stands once, at the start of the stream, and sets the length of every later header.
// If a buffer ends after three header bytes, got stays 3 and the next call continues at acc + 3.
// At least one byte must be passed, because buf[0] is read without looking at len.
int sdbTakeHeader(sdbHeaderReader_t *r, const uint8_t *buf, uint32_t len, uint32_t *used)
{
    *used = 0;
    if (r->version == 0) {
        uint8_t v = buf[0];
        // Zero has to be refused, since r->version 0 means that the version has not been read yet.
        if (v < 1 || v > 4) return RC_STREAM_INVALID;
        r->version = v;
        r->headerLength = v == 1 ? SDB_HDR_V1 : SDB_HDR;
        r->got = 0;
        *used = 1;
        ++buf;
        --len;
    }
    uint32_t take = r->headerLength - r->got;
    // With only the version byte in the buffer, take is 0 and the result is SDB_HDR_MORE.
    if (take > len) take = len;
    memcpy(r->acc + r->got, buf, take);
    r->got += take;
    *used += take;
    if (r->got < r->headerLength) return SDB_HDR_MORE;
    // Resetting got lets the next call start a new header, while the version stays known.
    r->got = 0;
    r->type = r->acc[0];
    // Version 1 carries a size of four bytes after the type; the later versions carry the high
    // half and then the low half.
    if (r->version == 1) r->size = pkSet64(0, GetFour(r->acc + 1));
    else r->size = pkSet64(GetFour(r->acc + 1), GetFour(r->acc + 5));
    return SDB_HDR_DONE;
}

// ---- stream handle

namespace {

// Makes a zeroed handle. The record is copied, so the caller's may go away (fioOpen passes a local
// one), but spec is kept as a pointer and must live as long as the handle.
fioHandle_t *newHandle(fileSpec_t *spec, const Attrib *attr, int16_t mode)
{
    auto *h = static_cast<fioHandle_t *>(VRK_CALLOC(1, sizeof(fioHandle_t)));
    if (!h) return nullptr;
    h->magic = FIO_HANDLE_MAGIC;
    h->mode = mode;
    h->spec = spec;
    if (attr) h->attr = *attr;
    else h->flags |= FIO_F_NO_ATTR;
    // Set until a block of file data arrives. If it is still set when a written file is closed,
    // closeStream runs MakeEmptyFile so that the empty file gets its owner, mode and times too.
    h->flags |= FIO_F_NO_FILE_DATA;
    return h;
}

// The low-level open of the object name, relative to dirFd (AT_FDCWD: an ordinary path name); with anonymous, a
// new file without a name in the directory dirFd (mode FIO_WRITE_NEW, name empty).
int hlOpenAt(int dirFd, const char *name, fileSpec_t *spec, const Attrib *attr, int16_t mode, uint32_t dmiArgument,
             vrUint64_t *size, HlHandle_t **out, bool anonymous = false);

// Whether the open of a read alone decides what the user may read. access() judges by the real ids and the open
// by the effective ones; the two agree when the real, effective and saved ids are one, and such a process can
// never take other ids (root may, but access() lets root read anything). Otherwise, as in a program installed
// set-user-ID, access() keeps a user from reading through the program what the user could not read.
bool openJudgesRead()
{
    // Worked out at the first call and kept for the rest of the process. If the ids cannot be read
    // the result is false, and the access check before each read stays in force.
    static const bool plain = [] {
        uid_t ru, eu, su;
        gid_t rg, eg, sg;
        if (getresuid(&ru, &eu, &su) != 0 || getresgid(&rg, &eg, &sg) != 0) return false;
        return ru == eu && eu == su && rg == eg && eg == sg;
    }();
    return plain;
}

} // namespace

// Runs the checks that belong to the mode, makes the handle and opens the object below it; a write
// whose directory is missing makes the parents and tries once more. *out is set only on success,
// and every failure after the handle was made releases it again.
int fioOpen(fileSpec_t *spec, const Attrib *attr, int16_t mode, uint32_t dmiArgument, fioHandle_t **out)
{
    *out = nullptr;
    Attrib current;
    const Attrib *a = attr;
    Attrib oldAttr;
    bool reset = false;
    int rc;
    if (mode == FIO_READ || mode == FIO_READ_LOCKED) {
        if (!a) {
            // A caller without a record gets the object's present attributes. The size in them
            // matters later: fioRead announces it in the block header before it has read the data.
            rc = fioGetAttrib(spec, &current, 1);
            if (rc != RC_OK) return rc;
            a = &current;
        }
        if (!fioIsFilesizeSupported(a)) {
            trLogPrintf(__FILE__, __LINE__, TR_FILEOPS,
                        "fioOpen(): File '%s' is too large to be backed up, size exceeds the maximum supported by "
                        "the filesystem.\n",
                        fmGetFullName(spec));
            return RC_TOO_LARGE;
        }
        if (!openJudgesRead()) {
            rc = fioCheckFileAccess(spec, FIO_ACCESS_READ);
            if (rc != RC_OK) return rc;
        }
    } else if (mode == FIO_WRITE_REPLACE) {
        if (fileOrSpecial(a)) {
            rc = fioCheckFileAccess(spec, FIO_ACCESS_WRITE);
            // Only these two codes stop a replace. Any other result, such as a target that does
            // not exist yet, is left for the open itself to judge.
            if (rc == RC_ACCESS_DENIED || rc == RC_SUPERUSER_NO_WRITE) return RC_ACCESS_DENIED;
        }
    } else if (mode == FIO_WRITE_NEW) {
        fmSetLocalNameSpace(spec, FM_NS_LOCAL);
        // Catches an existing target early. One that appears after this check is still refused,
        // because hlOpenAt opens new files with O_EXCL.
        if (fileOrSpecial(a) && fioCheckFileAccess(spec, FIO_ACCESS_EXISTS) == RC_OK) return 108;
    } else if (mode == FIO_READ_SPACEMGMT || mode == FIO_WRITE_SPACEMGMT) {
        if (deviceFd() <= 0) return RC_INVALID_ARG;
    } else if (mode == FIO_WRITE_FORCE) {
        mode = FIO_WRITE_REPLACE;
        if (fileOrSpecial(a) && fioCheckFileAccess(spec, FIO_ACCESS_WRITE) == RC_ACCESS_DENIED) {
            // The old attributes are saved before they are reset, because a failed open below puts
            // them back. If they cannot be read, nothing is reset and the write is refused.
            if (fioGetAttrib(spec, &oldAttr, 1) != RC_OK || fioResetAttrib(spec) != RC_OK) return RC_ACCESS_DENIED;
            reset = true;
        }
    }

    fioHandle_t *h = newHandle(spec, a, mode);
    if (!h) return RC_NO_MEMORY;

    vrUint64_t size;
    rc = HlOpen(spec, a, mode, dmiArgument, &size, &h->ll);
    if (rc == RC_NOT_FOUND && (mode == FIO_WRITE_REPLACE || mode == FIO_WRITE_NEW)) {
        // Create the missing parent directories: the specification cut at its last delimiter.
        fileSpec_t *parent = fmCopyFileSpec(spec);
        const char *full = fmGetFullName(spec);
        const char *last = full ? strrchr(full, spec->dirDelimiter) : nullptr;
        if (parent && last) {
            // Splits the parent into file space and path. For fs "/home" and the full name
            // "/home/a/b/f.txt", cut is 9 and fsLen is 5, so the path becomes "/a/b". With the
            // root as file space fsLen is 0, since skipping one character would drop the path's
            // leading delimiter.
            size_t fsLen = strcmp(spec->fs, spec->dirDelimiterStr) == 0 ? 0 : strlen(spec->fs);
            size_t cut = static_cast<size_t>(last - full);
            // A full name that does not start with the file space, or is cut inside it, is used
            // from its beginning. This also keeps cut - fsLen from wrapping below zero.
            if (strncmp(full, spec->fs, fsLen) != 0 || fsLen > cut) fsLen = 0;
            int mk = fmzSetPathName(parent, full + fsLen, static_cast<uint32_t>(cut - fsLen));
            // Each step runs only if the one before succeeded. If any fails, rc keeps the
            // RC_NOT_FOUND of the first open, and that is what the caller gets.
            if (mk == RC_OK) mk = fmSetFileName(parent, "");
            if (mk == RC_OK) mk = fioMkDirPath(parent, nullptr);
            if (mk == RC_OK) rc = HlOpen(spec, a, mode, dmiArgument, &size, &h->ll);
        }
    }
    if (rc != RC_OK) {
        // The object was not opened, so the attributes that the force mode reset are restored.
        if (reset) FIOChgAttrib(spec, &oldAttr);
        h->magic = FIO_CLOSED_MAGIC;
        VRK_FREE(h);
        return rc;
    }
    h->flags |= FIO_F_LL_OPEN;
    *out = h;
    return RC_OK;
}

namespace {

// Makes a new object in a directory that is already open. Unlike fioOpen it makes no parent
// directories and no access checks; a name already in use is refused by the exclusive creation in
// hlOpenAt.
int openNewAt(int dirFd, const char *leaf, fileSpec_t *spec, const Attrib *attr, fioHandle_t **out, bool anonymous)
{
    *out = nullptr;
    fioHandle_t *h = newHandle(spec, attr, FIO_WRITE_NEW);
    if (!h) return RC_NO_MEMORY;
    vrUint64_t size;
    int rc = hlOpenAt(dirFd, leaf, spec, attr, FIO_WRITE_NEW, 0, &size, &h->ll, anonymous);
    if (rc != RC_OK) {
        h->magic = FIO_CLOSED_MAGIC;
        VRK_FREE(h);
        return rc;
    }
    h->flags |= FIO_F_LL_OPEN;
    *out = h;
    return RC_OK;
}

} // namespace

int fioOpenAt(int dirFd, const char *leaf, fileSpec_t *spec, const Attrib *attr, fioHandle_t **out)
{
    *out = nullptr;
    // The test for a negative descriptor also turns away AT_FDCWD, so the name can never be looked
    // up from the working directory.
    if (dirFd < 0 || !leaf || !*leaf) return RC_INVALID_ARG;
    return openNewAt(dirFd, leaf, spec, attr, out, false);
}

int fioOpenAnonymousAt(int dirFd, fileSpec_t *spec, const Attrib *attr, fioHandle_t **out)
{
    *out = nullptr;
    // Only a regular file can be made without a name. With another type hlOpenAt would take its
    // special-file or directory branch, which does not look at the anonymous flag.
    if (dirFd < 0 || !attr || typeOf(attr) != ATTR_TYPE_FILE) return RC_INVALID_ARG;
    return openNewAt(dirFd, "", spec, attr, out, true);
}

// Turns the object into a stream: one version byte, then for each mechanism with data a block
// header and its bytes. The handle keeps the position, so the caller repeats the call until it
// gets RC_MORE_DATA_END. An empty file gives that code at once, without even a version byte,
// because its row is skipped for having size 0.
int fioRead(fioHandle_t *h, uint8_t *buf, uint32_t bufLen, uint32_t *produced)
{
    *produced = 0;
    if (!h || h->magic != FIO_HANDLE_MAGIC) return RC_INVALID_HANDLE;
    if (!isReadMode(h->mode)) return RC_ACCESS_DENIED;
    uint32_t out = 0, room = bufLen;
    int rc = RC_OK;
    // A pass starts only with room for a whole header, even in the middle of a data block. A
    // smaller rest of the buffer stays unused, and a buffer smaller than SDB_HDR yields RC_OK with
    // nothing produced.
    while (room >= SDB_HDR) {
        while (!(h->flags & FIO_F_ROW_OPEN) && !endRow(h->row)) {
            const sdbRow_t &row = sdbVector[h->row];
            if (!rowApplies(row, h) || !row.open) {
                ++h->row;
                continue;
            }
            vrUint64_t size = pkMake64(0);
            void *mech = nullptr;
            rc = row.open(h->spec, recordOf(h), h->mode, &size, &mech, h->ll);
            if (rc != RC_OK) {
                trNlsPrintf(__FILE__, __LINE__, 20525, rc, fmGetFullName(h->spec));
                *produced = out;
                return rc;
            }
            // A mechanism with nothing to send gets no block. FileOpen hands back no mechanism in
            // this case, hence the test before the close.
            if (v64(size) == 0) {
                if (mech && row.close) row.close(mech);
                ++h->row;
                continue;
            }
            h->mech = mech;
            h->left = size;
            h->flags |= FIO_F_ROW_OPEN;
            h->flags &= static_cast<uint8_t>(~FIO_F_BLOCK_HDR);
            // The version byte goes out with the first real block. In a buffer of exactly SDB_HDR
            // bytes it leaves one byte too few for the header, so this call returns one byte and
            // the next call starts with the header; the row stays open in between.
            if (!(h->flags & FIO_F_MAIN_HDR)) {
                buf[out++] = SDB_VERSION;
                --room;
                h->flags |= FIO_F_MAIN_HDR;
                if (Trace[TR_FILEOPS])
                    trPrintf(__FILE__, __LINE__, "fioRead(): dbHdr version set to '%d' on File '%s' .\n", SDB_VERSION,
                             fmGetFullName(h->spec));
            }
        }
        if (endRow(h->row)) {
            *produced = out;
            // When this call has already produced bytes they are returned with RC_OK, and the next
            // call reports the end.
            return out == 0 ? RC_MORE_DATA_END : RC_OK;
        }

        const sdbRow_t &row = sdbVector[h->row];
        bool finished = false;
        if (row.readMode == SDB_READ_SIZED) {
            if (!(h->flags & FIO_F_BLOCK_HDR)) {
                if (room < SDB_HDR) break;
                buf[out] = row.type;
                // The header promises the whole size before any data is read, and the size comes
                // from the record taken at open. Should the object shrink after that, the promise
                // cannot be kept and the read ends with RC_OBJ_CHANGED.
                SetFour(buf + out + 1, h->left.hi);
                SetFour(buf + out + 5, h->left.lo);
                out += SDB_HDR;
                room -= SDB_HDR;
                h->flags |= FIO_F_BLOCK_HDR;
                if (room == 0) break;
            }
            uint64_t left = v64(h->left);
            // Bounded by the promised size as well as by the room, so bytes added to a growing
            // file are not sent.
            uint32_t want = left < room ? static_cast<uint32_t>(left) : room;
            uint32_t got = 0;
            rc = row.read(h->mech, buf + out, want, &got);
            // Keeps the three counters below from wrapping should a mechanism report more than it
            // was asked for.
            if (got > want) got = want;
            out += got;
            room -= got;
            left -= got;
            h->left = m64(left);
            if (rc != RC_OK && rc != RC_MORE_DATA_END) {
                trNlsPrintf(__FILE__, __LINE__, 20525, rc, fmGetFullName(h->spec));
                *produced = out;
                return rc;
            }
            // A read that returns nothing ends the row even if bytes are still owed; the test of
            // missing below then tells a normal end from an object that shrank.
            finished = left == 0 || got == 0 || rc == RC_MORE_DATA_END;
        } else {
            // Rows whose size is not known beforehand are read into the handle's own buffer first,
            // so that the header can state the true length. Every piece becomes a block of its own
            // and may be spread over several calls by way of bufOffset.
            if (!(h->flags & FIO_F_BLOCK_HDR)) {
                if (!h->buffer) {
                    h->buffer = static_cast<uint8_t *>(VRK_MALLOC(SDB_PIECE));
                    if (!h->buffer) return RC_NO_MEMORY;
                }
                uint32_t got = 0;
                rc = row.read(h->mech, h->buffer, SDB_PIECE, &got);
                if (rc != RC_OK && rc != RC_MORE_DATA_END) {
                    trNlsPrintf(__FILE__, __LINE__, 20525, rc, fmGetFullName(h->spec));
                    *produced = out;
                    return rc;
                }
                if (got == 0) {
                    finished = true;
                    // Nothing was promised for this piece, so left is zeroed; otherwise the row's
                    // opening size would count as missing data.
                    h->left = pkMake64(0);
                } else {
                    buf[out] = row.type;
                    SetFour(buf + out + 1, 0);
                    SetFour(buf + out + 5, got);
                    out += SDB_HDR;
                    room -= SDB_HDR;
                    h->bufLength = got;
                    h->bufOffset = 0;
                    h->flags |= FIO_F_BLOCK_HDR;
                }
            }
            if (!finished) {
                uint32_t n = h->bufLength - h->bufOffset;
                if (n > room) n = room;
                memcpy(buf + out, h->buffer + h->bufOffset, n);
                out += n;
                room -= n;
                h->bufOffset += n;
                // With the piece handed out completely, the next pass reads another one and gives
                // it a new header.
                if (h->bufOffset == h->bufLength) h->flags &= static_cast<uint8_t>(~FIO_F_BLOCK_HDR);
            }
        }
        if (finished) {
            uint64_t missing = v64(h->left);
            // The row is closed and passed before the result is judged, so the handle is in order
            // whichever code is returned.
            int closeRc = closeRow(h);
            h->flags &= static_cast<uint8_t>(~FIO_F_BLOCK_HDR);
            ++h->row;
            if (missing) {
                // The block header promised more than the object now holds: the stream cannot be completed.
                trPrintf(__FILE__, __LINE__, "fioRead(): closed mechanism (%d) with %u.%u bytes remaining.\n",
                         h->row - 1, h->left.hi, h->left.lo);
                *produced = out;
                return RC_OBJ_CHANGED;
            }
            if (closeRc != RC_OK) {
                *produced = out;
                return closeRc;
            }
        }
    }
    *produced = out;
    return RC_OK;
}

// Takes the stream apart again. Buffers may be cut at any byte, since a partial header waits in
// h->header and the open block in h->left. *consumed is either the full length or, on an error, 0,
// even if part of the buffer was already written.
int fioWrite(fioHandle_t *h, const uint8_t *buf, uint32_t len, uint32_t *consumed)
{
    *consumed = 0;
    if (!h || h->magic != FIO_HANDLE_MAGIC) {
        trNlsPrintf(__FILE__, __LINE__, 20526);
        return RC_INVALID_HANDLE;
    }
    if (!isWriteMode(h->mode)) return RC_ACCESS_DENIED;
    const uint32_t total = len;
    while (len > 0) {
        // Nothing may follow the end block. The test sits at the top of the loop, so an end block
        // that closes the buffer exactly is fine.
        if (h->eofSeen) {
            trLogPrintf(__FILE__, __LINE__, TR_FILEOPS,
                        "fioWrite(): Unrecoverable error: %d Bytes left in receive buffer with a BLOCK_EOF sdb "
                        "type.\n\n",
                        static_cast<int>(len));
            return RC_UNEXPECTED_ERRNO;
        }
        if (!(h->flags & FIO_F_BLOCK_HDR)) {
            uint32_t used = 0;
            int hr = sdbTakeHeader(&h->header, buf, len, &used);
            if (hr == RC_STREAM_INVALID) {
                trNlsLogPrintf(__FILE__, __LINE__, TR_FILEOPS, 20527, static_cast<int>(buf[0]), fmGetFullName(h->spec));
                return RC_STREAM_INVALID;
            }
            h->flags |= FIO_F_MAIN_HDR;
            buf += used;
            len -= used;
            // The buffer ran out inside a header. Its bytes are already kept in the reader, so the
            // call still counts everything as consumed.
            if (hr == SDB_HDR_MORE) break;
            uint8_t type = h->header.type;
            uint32_t newRow = SearchVector(type);
            // Blocks of the same type that follow each other share one open mechanism, so the byte
            // count and the hole state of a file go on from block to block. Another type, the end
            // block included, closes the row, and for file data that is when the attributes are
            // set.
            if ((h->flags & FIO_F_ROW_OPEN) && newRow != h->row) {
                int rc = closeRow(h);
                if (rc != RC_OK) {
                    trNlsPrintf(__FILE__, __LINE__, 20528, rc, fmGetFullName(h->spec));
                    return rc;
                }
            }
            h->row = newRow;
            if (type == SDB_TYPE_EOF) {
                h->eofSeen = 1;
                continue;
            }
            if (type == SDB_TYPE_FILE || type == 14) {
                h->flags &= static_cast<uint8_t>(~FIO_F_NO_FILE_DATA);
            } else if (sdbVector[newRow].type != SDB_TYPE_ANY && (h->flags & FIO_F_NO_FILE_DATA) &&
                       (fileOrSpecial(recordOf(h)) || (h->flags & FIO_F_NO_ATTR))) {
                // A listed block that is not file data came first, so the file is finished as an
                // empty one before that block is applied.
                int rc = MakeEmptyFile(h);
                if (rc != RC_OK) return rc;
            }
            h->left = h->header.size;
            // A block of size 0 has no data, so the flag stays clear and the next byte is read as
            // the start of another header.
            if (v64(h->left) != 0) h->flags |= FIO_F_BLOCK_HDR;
            continue;
        }
        uint64_t left = v64(h->left);
        // Stops at the end of the block, so that the header of the next one is not written as
        // data. With 100 bytes owed and 300 in the buffer, 100 are taken and the other 200 are
        // parsed in the next pass.
        uint32_t n = left < len ? static_cast<uint32_t>(left) : len;
        const sdbRow_t &row = sdbVector[h->row];
        // The mechanism is opened with the first data byte, not with the header. A row that
        // discards matches neither write mode, so its bytes are merely counted off below.
        if (row.writeMode == SDB_WRITE_DIRECT || row.writeMode == SDB_WRITE_BUFFERED) {
            if (!(h->flags & FIO_F_ROW_OPEN)) {
                vrUint64_t size;
                void *mech = nullptr;
                int rc = row.open(h->spec, recordOf(h), h->mode, &size, &mech, h->ll);
                if (rc != RC_OK) {
                    trNlsPrintf(__FILE__, __LINE__, 20529, rc, fmGetFullName(h->spec));
                    return rc;
                }
                h->mech = mech;
                h->flags |= FIO_F_ROW_OPEN;
            }
        }
        if (row.writeMode == SDB_WRITE_DIRECT) {
            uint32_t done = 0;
            int rc = row.write(h->mech, buf, n, &done);
            if (rc != RC_OK) {
                trNlsPrintf(__FILE__, __LINE__, 20529, rc, fmGetFullName(h->spec));
                return rc;
            }
        } else if (row.writeMode == SDB_WRITE_BUFFERED) {
            if (!h->buffer) {
                h->buffer = static_cast<uint8_t *>(VRK_MALLOC(SDB_PIECE));
                if (!h->buffer) return RC_NO_MEMORY;
            }
            uint32_t fit = SDB_PIECE - h->bufOffset;
            if (n > fit) n = fit;
            memcpy(h->buffer + h->bufOffset, buf, n);
            h->bufOffset += n;
            // The collected piece goes out when the block ends or the buffer is full; n was cut to
            // the free room above, so a larger block simply takes more passes.
            if (n == left || h->bufOffset == SDB_PIECE) {
                uint32_t done = 0;
                int rc = row.write(h->mech, h->buffer, h->bufOffset, &done);
                if (rc != RC_OK) return rc;
                if (done < h->bufOffset) return RC_SHORT_WRITE;
                h->bufOffset = 0;
            }
        }
        buf += n;
        len -= n;
        left -= n;
        h->left = m64(left);
        if (left == 0) h->flags &= static_cast<uint8_t>(~FIO_F_BLOCK_HDR);
    }
    *consumed = total;
    return RC_OK;
}

// The low-level open has already made the file. Opening and closing the file-data row without a
// write serves to run FileClose, which sets owner, mode and times. The flag is cleared first so
// that this happens once. Row 0 of sdbVector has to remain the file-data row.
int MakeEmptyFile(fioHandle_t *h)
{
    h->flags &= static_cast<uint8_t>(~FIO_F_NO_FILE_DATA);
    const sdbRow_t &row = sdbVector[0];
    vrUint64_t size;
    void *mech = nullptr;
    int rc = row.open(h->spec, recordOf(h), h->mode, &size, &mech, h->ll);
    if (rc != RC_OK) return rc;
    return mech ? row.close(mech) : RC_OK;
}

namespace {

// Closes the stream; with keep, the descriptor of a file written is handed to *keep instead of being closed.
int closeStream(fioHandle_t *h, int *keep)
{
    // Set before the handle is checked, so the caller finds -1 on every path that hands nothing
    // over.
    if (keep) *keep = -1;
    if (!h || h->magic != FIO_HANDLE_MAGIC) return RC_INVALID_HANDLE;
    // The row must be closed while the descriptor is still open, because FileClose writes the last
    // byte, cuts the file and sets the attributes through it.
    int rc = closeRow(h);
    if ((h->mode == FIO_WRITE_REPLACE || h->mode == FIO_WRITE_NEW) && (h->flags & FIO_F_NO_FILE_DATA) &&
        (fileOrSpecial(recordOf(h)) || (h->flags & FIO_F_NO_ATTR))) {
        int mk = MakeEmptyFile(h);
        if (rc == RC_OK) rc = mk;
    }
    if (h->flags & FIO_F_LL_OPEN) {
        HlHandle_t *ll = h->ll;
        // Only a descriptor that the handle owns may be handed over. Setting ll->fd to -1 makes
        // HlClose leave it open, and from then on closing it is the caller's task.
        if (keep && ll && isWriteMode(ll->mode) && !usesDeviceFd(ll->mode) && !ll->special &&
            ll->mode != FIO_WRITE_DMI) {
            *keep = ll->fd;
            ll->fd = -1;
        }
        int cl = HlClose(ll);
        // A failed close of the object takes precedence over an earlier code from the row.
        rc = cl != RC_OK ? cl : rc;
    }
    if (h->buffer) VRK_FREE(h->buffer);
    h->magic = FIO_CLOSED_MAGIC;
    VRK_FREE(h);
    return rc;
}

} // namespace

int fioClose(fioHandle_t *h) { return closeStream(h, nullptr); }

// With the descriptor kept open, a flock held on it outlives the stream; a plain close would give
// the lock up.
int fioCloseKeep(fioHandle_t *h, int *fd) { return closeStream(h, fd); }

// Starts the object again on the same handle by closing and reopening it by name. The piece buffer
// is kept for reuse. If the reopen fails, the handle itself still exists and has to be closed with
// fioClose.
int fioGotoStart(fioHandle_t *h)
{
    if (!h || h->magic != FIO_HANDLE_MAGIC) {
        trNlsPrintf(__FILE__, __LINE__, 20530);
        return RC_INVALID_HANDLE;
    }
    if (Trace[TR_FILEOPS]) trNlsPrintf(__FILE__, __LINE__, 20531, fmGetFullName(h->spec));
    closeRow(h);
    if (h->flags & FIO_F_LL_OPEN) HlClose(h->ll);
    // Together with the cleared FIO_F_LL_OPEN flag this keeps a later close away from the released
    // low-level handle if the reopen below fails.
    h->ll = nullptr;
    // Only the knowledge that there is no record survives; everything else the flags hold
    // describes the pass that is being dropped.
    h->flags &= static_cast<uint8_t>(FIO_F_NO_ATTR);
    h->flags |= FIO_F_NO_FILE_DATA;
    h->row = 0;
    h->left = pkMake64(0);
    h->bufOffset = h->bufLength = 0;
    h->header = sdbHeaderReader_t{};
    h->eofSeen = 0;
    vrUint64_t size;
    int rc = HlOpen(h->spec, recordOf(h), h->mode, 0, &size, &h->ll);
    if (rc == RC_OK) h->flags |= FIO_F_LL_OPEN;
    return rc;
}

// ---- low-level open

namespace {

// The low-level open of the object name, relative to dirFd (AT_FDCWD: an ordinary path name).
int hlOpenAt(int dirFd, const char *name, fileSpec_t *spec, const Attrib *attr, int16_t mode, uint32_t dmiArgument,
             vrUint64_t *size, HlHandle_t **out, bool anonymous)
{
    *out = nullptr;
    int oflags;
    switch (mode) {
    case FIO_READ:
    case FIO_READ_LOCKED:
    case FIO_READ_SPACEMGMT:
    // O_NONBLOCK keeps the open from waiting, for example for a writer at the far end of a FIFO.
    case FIO_READ_DMI: oflags = O_RDONLY | O_NONBLOCK; break;
    case FIO_WRITE_NEW: oflags = O_WRONLY | O_CREAT | O_EXCL; break;
    case FIO_WRITE_SPACEMGMT:
    case FIO_WRITE_DMI: oflags = O_WRONLY; break;
    case FIO_WRITE_REPLACE: {
        bool sparse = attr && (attr->flags & ATTR_FLAG_SPARSE);
        if (!spec->sizeKnown || sparse) {
            oflags = O_WRONLY | O_CREAT | O_TRUNC;
        } else {
            uint64_t dest = v64(spec->objectSize);
            // The old file is rewritten in place when the new data covers it: 5000 bytes over an
            // old 3000 keep the file, while 5000 over 8000 truncate it. A sparse record never gets
            // here, since skipped ranges would let the old bytes show through.
            bool cover = attr && v64(attr->size) >= dest && dest < NO_TRUNCATE_LIMIT && smIsFileResident(spec);
            oflags = cover ? O_WRONLY : O_WRONLY | O_TRUNC;
        }
        break;
    }
    default: return RC_INVALID_ARG;
    }
    if (isReadMode(mode)) {
        // A read takes its size, and in the locked mode its name space, from the record, so it
        // cannot do without one.
        if (!attr) {
            trPrintf(__FILE__, __LINE__, "HlOpen: Received a NULL attrib pointer\n");
            return RC_INVALID_ARG;
        }
        *size = attr->size;
    } else {
        *size = pkMake64(0);
    }
    // Only the nine permission bits are used at creation, and the umask narrows them further.
    // FileClose applies the record's mode once the data is written.
    mode_t createMode = attr ? (attr->plat.mode & 0777) : 0666;
    uint16_t type = typeOf(attr);

    int fd = -1;
    void *dmi = nullptr;
    if (type == ATTR_TYPE_SPECIAL) {
        if (IsSocketFile(attr)) return RC_SOCKET;
        // mknodat fails on an existing name, so a replace removes the old object first; a name
        // that was already free is no error.
        if (mode == FIO_WRITE_REPLACE && unlinkat(dirFd, name, 0) != 0 && errno != ENOENT)
            return TransErrno(errno, "unlink");
        if (mode == FIO_WRITE_REPLACE || mode == FIO_WRITE_NEW) {
            if (mknodat(dirFd, name, attr->plat.mode, makedev(attr->plat.devMajor, attr->plat.devMinor)) != 0)
                return TransErrno(errno, "mknod");
        }
    } else if (type == ATTR_TYPE_DIR && (mode == FIO_WRITE_REPLACE || mode == FIO_WRITE_NEW)) {
        // Directories are made by the path builder; nothing is opened.
    } else if (mode == FIO_READ_SPACEMGMT || mode == FIO_WRITE_SPACEMGMT) {
        fd = deviceFd();
        // The device descriptor is shared and may stand anywhere after earlier use, so a read
        // rewinds it first.
        if (mode == FIO_READ_SPACEMGMT && lseek(fd, 0, SEEK_SET) == static_cast<off_t>(-1))
            trPrintf(__FILE__, __LINE__, "HLOpen cannot seek(1): %s\n", strerror(errno));
    } else if (mode == FIO_READ_DMI || mode == FIO_WRITE_DMI) {
        if (vrkFileOpen(name, deviceFd(), dmiArgument, &dmi) != 0) return TransErrno(errno, "dmiFileOpen");
    } else {
        // Objects written are never reached through a symbolic link at their own name: a link found there is
        // replaced by the file, never followed to whatever it points at.
        if (isWriteMode(mode)) oflags |= O_NOFOLLOW;
        // Replaces the flags chosen above completely. O_EXCL in particular must not remain,
        // because combined with O_TMPFILE it would prevent the file from being given a name later.
        if (anonymous) oflags = O_WRONLY | O_TMPFILE;
        // A new object's descriptor is the one its restore's lock is held on: no program started meanwhile
        // inherits it.
        if (mode == FIO_WRITE_NEW) oflags |= O_CLOEXEC;
        fd = openat(dirFd, anonymous ? "." : name, oflags, createMode);
        // O_NOFOLLOW reports a link at the name as ELOOP, but so does a path with too many links
        // in its directories, hence the look at the object itself before anything is removed. The
        // second open is exclusive, so an object put at the name in the meantime is not written
        // into.
        if (fd < 0 && errno == ELOOP && mode == FIO_WRITE_REPLACE) {
            struct stat st;
            if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
                unlinkat(dirFd, name, 0) == 0) {
                oflags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
                fd = openat(dirFd, name, oflags, createMode);
            }
        }
        if (fd < 0) {
            if (psIsSpecialFile(name)) return RC_OK;
            return TransErrno(errno, "open");
        }
        if (mode == FIO_READ_LOCKED && attr->nameSpace == 0) {
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            // F_SETLK does not wait: if another process holds a conflicting lock, the open fails
            // at once. The lock ends when the descriptor is closed.
            if (fcntl(fd, F_SETLK, &lock) != 0) {
                int rc = TransErrno(errno, "fcntl");
                close(fd);
                return rc;
            }
        }
    }

    size_t nameLen = strlen(name);
    // The name is stored in the same allocation as the handle, so a single free in HlClose
    // releases both.
    auto *ll = static_cast<HlHandle_t *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(HlHandle_t) + nameLen)));
    if (!ll) {
        if (fd >= 0 && !usesDeviceFd(mode)) close(fd);
        return RC_NO_MEMORY;
    }
    ll->magic = HL_HANDLE_MAGIC;
    ll->seq = ++hlSequence;
    ll->mode = mode;
    ll->oflags = oflags;
    // Judged from the flags finally used: a link that was replaced above went through O_CREAT and
    // therefore does not count as rewritten in place.
    ll->inPlace = mode == FIO_WRITE_REPLACE && !(oflags & (O_TRUNC | O_CREAT));
    ll->destSize = spec->objectSize;
    // FileOpen points its mechanism at this copy, so the record stays valid for as long as the
    // low-level handle does.
    if (attr) ll->attr = *attr;
    else ll->noAttr = 1;
    ll->fd = fd;
    ll->dirFd = dirFd;
    ll->dmiHandle = dmi;
    memcpy(ll->name, name, nameLen + 1);
    TRACE(TR_FILEOPS, "HlOpen: handle %u mode %d flags 0x%x fd %d '%s'\n", ll->seq, mode, oflags, fd, name);
    *out = ll;
    return RC_OK;
}

} // namespace

int HlOpen(fileSpec_t *spec, const Attrib *attr, int16_t mode, uint32_t dmiArgument, vrUint64_t *size, HlHandle_t **out)
{
    *out = nullptr;
    const char *name = fmGetFullName(spec);
    if (!name) return RC_NO_MEMORY;
    return hlOpenAt(AT_FDCWD, name, spec, attr, mode, dmiArgument, size, out);
}

int HlClose(HlHandle_t *ll)
{
    if (!ll || ll->magic != HL_HANDLE_MAGIC) return RC_INVALID_HANDLE;
    int rc = RC_OK;
    if (ll->mode == FIO_READ_DMI || ll->mode == FIO_WRITE_DMI) {
        // The shared device descriptor is left open by the branches here, and -1 marks a handle
        // that has none or has given it away through closeStream.
        if (vrkFileClose(ll->dmiHandle) != 0) rc = TransErrno(errno, "dmiFileClose");
    } else if (!usesDeviceFd(ll->mode) && ll->fd != -1 && !ll->special) {
        if (close(ll->fd) != 0) rc = TransErrno(errno, "close");
    }
    ll->magic = FIO_CLOSED_MAGIC;
    VRK_FREE(ll);
    return rc;
}

// ---- file-data mechanism

int FileOpen(fileSpec_t *, const Attrib *attr, int16_t mode, vrUint64_t *size, void **mech, HlHandle_t *ll)
{
    *mech = nullptr;
    if (size) *size = pkMake64(0);
    if (isReadMode(mode)) {
        vrUint64_t s = attr ? attr->size : pkMake64(0);
        if (size) *size = s;
        // An empty file needs no mechanism: *mech stays null, the size is 0, and fioRead moves on
        // to the next row.
        if (v64(s) == 0) return RC_OK;
    }
    auto *f = static_cast<FileMech_t *>(VRK_CALLOC(1, sizeof(FileMech_t)));
    if (!f) return RC_NO_MEMORY;
    f->magic = FILE_MECH_MAGIC;
    f->seq = ++fileSequence;
    f->firstWrite = 1;
    f->granularity = HOLE_GRANULARITY;
    f->mode = mode;
    f->ll = ll;
    // The handle's own copy of the record is preferred, since it lives at least as long as the
    // mechanism.
    f->attr = ll && !ll->noAttr ? &ll->attr : attr;
    f->special = ll ? static_cast<uint8_t>(ll->special) : 0;
    *mech = f;
    return RC_OK;
}

int FileRead(void *mech, uint8_t *buf, uint32_t len, uint32_t *got)
{
    *got = 0;
    auto *f = static_cast<FileMech_t *>(mech);
    int rc;
    if (returnRcSet(&rc)) return rc;
    if (!isReadMode(f->mode)) return RC_ACCESS_DENIED;
    if (f->mode == FIO_READ_DMI) return vrkFileRead(f->ll->dmiHandle, buf, len, got);
    ssize_t n;
    do {
        // A signal restarts the read. A short count is passed on as it is, and fioRead asks again
        // for the rest until a read returns nothing.
        n = read(f->ll->fd, buf, len);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == ECONNABORTED) {
            trPrintf(__FILE__, __LINE__, "FileRead: Received file accessed ECONNABORTED: %s\n", f->ll->name);
            return RC_CONN_ABORTED;
        }
        rc = TransErrno(errno, "read");
        return rc == 164 ? RC_READ_DEVICE : rc;
    }
    *got = static_cast<uint32_t>(n);
    f->count += static_cast<uint64_t>(n);
    return RC_OK;
}

bool IsItSparse(const uint8_t *buf, uint32_t offset, uint32_t len)
{
    if (!makeSparse() || len == 0) return false;
    return allZero(buf + offset, len);
}

int FileWrite(void *mech, const uint8_t *buf, uint32_t len, uint32_t *done)
{
    *done = 0;
    auto *f = static_cast<FileMech_t *>(mech);
    int rc;
    if (returnRcSet(&rc)) return rc;
    if (!isWriteMode(f->mode)) return RC_ACCESS_DENIED;
    if (f->special) return psSpecialWrite(f->specialHandle, buf, len, done);
    // The first buffer decides for the whole file whether holes are ruled out, by its third and
    // fourth bytes. A first buffer of fewer than four bytes leaves holes allowed.
    if (f->firstWrite) {
        f->firstWrite = 0;
        if (len >= 4 && buf[2] == 0x01 && (buf[3] == 0x07 || buf[3] == 0x08 || buf[3] == 0x0B)) f->neverHoles = 1;
    }
    if (f->mode == FIO_WRITE_DMI) {
        rc = vrkFileWrite(f->ll->dmiHandle, buf, len, done);
        if (rc != RC_OK) return rc;
        if (*done < len) return RC_SHORT_WRITE; // a data-management write that took nothing is not repeated
        f->count += len;
        return RC_OK;
    }
    int fd = f->ll->fd;
    // A file rewritten in place keeps its old bytes where a hole would be skipped, so it gets no holes.
    bool holes = makeSparse() && f->attr && (f->attr->flags & (ATTR_FLAG_SPARSE | ATTR_FLAG_FOREIGN)) &&
                 !f->neverHoles && !f->ll->inPlace;
    if (!holes) {
        rc = writeAll(fd, buf, len);
        if (rc != RC_OK) return rc;
        f->count += len;
        *done = len;
        return RC_OK;
    }
    // Pieces end at multiples of the granularity of the file offset; all-zero pieces become holes. Runs of
    // pieces of one kind go out as one write or one seek.
    uint32_t pos = 0;
    // With 500 bytes already written, a buffer of 3000 is cut into pieces of 524, 1024, 1024 and
    // 428, so that they end at offsets 1024, 2048 and 3072. If all of it is zero, the first piece
    // is written and the other 2476 bytes become a single seek.
    uint32_t runStart = 0;
    bool runHole = false, haveRun = false;
    bool first = true;
    while (pos < len) {
        uint32_t inBlock = static_cast<uint32_t>((f->count + pos) % f->granularity);
        uint32_t piece = f->granularity - inBlock;
        if (piece > len - pos) piece = len - pos;
        // Such a first piece completes a block that the previous call began with data, so it is
        // written even when it is all zero. If the piece is the whole buffer, it is tested like
        // any other.
        bool forcedData = first && !f->lastHole && piece < f->granularity && piece != len;
        bool hole = !forcedData && IsItSparse(buf, pos, piece);
        first = false;
        // The kind of piece changed, so the run up to pos is carried out before a new one starts.
        // Both the seek and the write move the descriptor's offset, which keeps it in step with
        // count.
        if (haveRun && hole != runHole) {
            rc = runHole ? seekOver(fd, pos - runStart) : writeAll(fd, buf + runStart, pos - runStart);
            if (rc != RC_OK) return rc;
            runStart = pos;
        }
        runHole = hole;
        haveRun = true;
        pos += piece;
    }
    if (haveRun) {
        rc = runHole ? seekOver(fd, pos - runStart) : writeAll(fd, buf + runStart, pos - runStart);
        if (rc != RC_OK) return rc;
        // Remembered for the next call, where it affects the first piece, and for FileClose, which
        // must give a trailing hole its final byte.
        f->lastHole = runHole ? 1 : 0;
    }
    f->count += len;
    *done = len;
    return RC_OK;
}

int FileClose(void *mech)
{
    auto *f = static_cast<FileMech_t *>(mech);
    if (!f || f->magic != FILE_MECH_MAGIC) return RC_INVALID_HANDLE;
    HlHandle_t *ll = f->ll;
    if (f->special) {
        psSpecialClose(f->specialHandle);
    } else if (ll && isWriteMode(f->mode) && ll->fd >= 0 && !usesDeviceFd(f->mode)) {
        // Fewer bytes came than the old file held, so its old tail would remain behind the new
        // data. With 3000 old bytes and 2000 received, the file is cut to 2000.
        if (ll->inPlace && v64(ll->destSize) > f->count) {
            char got[24], had[24];
            trPrintf(__FILE__, __LINE__, "FileClose: Bytes recieved %s does not match file size %s for file %s.\n",
                     I64toCh(m64(f->count), got, 10), I64toCh(ll->destSize, had, 10), ll->name);
            if (ftruncate(ll->fd, static_cast<off_t>(f->count)) != 0)
                TRACE(TR_FILEOPS, "FileClose: ftruncate '%s' errno %d\n", ll->name, errno);
        }
        if (f->lastHole) {
            static const uint8_t zero = 0;
            // Stepping back one byte and writing a zero makes the trailing hole part of the file.
            // After 1024 bytes of data and a hole of 2048, the byte goes to offset 3071 and the
            // size becomes 3072.
            if (lseek(ll->fd, -1, SEEK_CUR) == static_cast<off_t>(-1) || writeAll(ll->fd, &zero, 1) != RC_OK)
                TRACE(TR_FILEOPS, "FileClose: final byte of '%s' not written, errno %d\n", ll->name, errno);
        }
    }
    // The attributes come last, because every write or cut above would change the modification
    // time again. An object without a descriptor, such as a special file, has them set by its name
    // in dirFd.
    if (ll && (f->mode == FIO_WRITE_REPLACE || f->mode == FIO_WRITE_NEW) && f->attr)
        fioApplyAttribAt(ll->dirFd, ll->name, ll->fd, f->attr, ll->madeKnown && ll->fd >= 0 ? &ll->made : nullptr);
    f->magic = FIO_CLOSED_MAGIC;
    VRK_FREE(f);
    return RC_OK;
}

// ---- mechanisms without a row here

struct AclMech_t {
    uint32_t magic;
    uint32_t seq;
    uint32_t readDone;
    int16_t mode;
    // Only the pointer is kept, so the record given to ACLOpen has to outlive the mechanism.
    const Attrib *attr;
    HlHandle_t *ll;
};

int ACLOpen(fileSpec_t *, const Attrib *attr, int16_t mode, vrUint64_t *size, void **mech, HlHandle_t *ll)
{
    *mech = nullptr;
    if (size) *size = pkMake64(0);
    if (isReadMode(mode)) {
        uint32_t aclSize = attr ? attr->plat.aclSize : 0;
        if (size) *size = pkMake64(aclSize);
        // Without ACL data no mechanism is made, which tells a reader to skip the row, just as
        // FileOpen does for an empty file.
        if (aclSize == 0) return RC_OK;
    }
    auto *a = static_cast<AclMech_t *>(VRK_CALLOC(1, sizeof(AclMech_t)));
    if (!a) return RC_NO_MEMORY;
    a->magic = ACL_MECH_MAGIC;
    a->seq = ++aclSequence;
    a->mode = mode;
    a->attr = attr;
    a->ll = ll;
    *mech = a;
    return RC_OK;
}

int ACLClose(void *mech)
{
    auto *a = static_cast<AclMech_t *>(mech);
    if (!a || a->magic != ACL_MECH_MAGIC) return RC_INVALID_HANDLE;
    a->magic = FIO_CLOSED_MAGIC;
    VRK_FREE(a);
    return RC_OK;
}

int ACLRead(void *mech, uint8_t *, uint32_t len, uint32_t *got)
{
    auto *a = static_cast<AclMech_t *>(mech);
    *got = 0;
    // The second call reports 0 bytes, which ends the row in fioRead.
    if (a->readDone) return RC_OK;
    a->readDone = 1;
    *got = len; // the platform's ACL reader reports every byte done
    return RC_OK;
}

int ACLWrite(void *mech, const uint8_t *, uint32_t len, uint32_t *done)
{
    auto *a = static_cast<AclMech_t *>(mech);
    *done = 0;
    // A recall leaves the object's owner alone; the bytes count as done so that the stream moves
    // on to the next block.
    if (a->mode == FIO_WRITE_SPACEMGMT) {
        TRACE(TR_FILEOPS, "ACLWrite   ---> skipping %hu bytes, recall op\n", static_cast<unsigned short>(len));
        *done = len;
        return RC_OK;
    }
    // Only the super-user or the recorded owner tries to set the owner. The open descriptor is
    // preferred, and by name a link is changed itself instead of being followed. A failure is
    // traced and does not stop the restore.
    if (a->attr && a->ll && (psEffectiveUid() == 0 || psEffectiveUid() == a->attr->plat.uid)) {
        int rc = a->ll->fd >= 0
                     ? fchown(a->ll->fd, a->attr->plat.uid, a->attr->plat.gid)
                     : fchownat(a->ll->dirFd, a->ll->name, a->attr->plat.uid, a->attr->plat.gid, AT_SYMLINK_NOFOLLOW);
        if (rc != 0) TRACE(TR_FILEOPS, "ACLWrite: owner of '%s' not set, errno %d\n", a->ll->name, errno);
    }
    if (a->mode != FIO_WRITE_REPLACE && a->mode != FIO_WRITE_NEW) return RC_ACCESS_DENIED;
    *done = len;
    return RC_OK;
}

// The small allocation merely gives the caller a handle that is not null; psSpecialClose frees it.
int psSpecialOpen(void **handle)
{
    *handle = VRK_CALLOC(1, 4);
    return *handle ? RC_OK : RC_NO_MEMORY;
}

int psSpecialRead(void *, uint8_t *, uint32_t len, uint32_t *got)
{
    *got = len;
    return RC_OK;
}

int psSpecialWrite(void *, const uint8_t *, uint32_t len, uint32_t *done)
{
    *done = len;
    return RC_OK;
}

int psSpecialClose(void *handle)
{
    VRK_FREE(handle);
    return RC_OK;
}

// The answer is no for every name, so a failed open in hlOpenAt always returns the translated
// errno.
int psIsSpecialFile(const char *) { return 0; }

// Reports success with a null handle, so a data-management open goes through and the calls below
// show that there is no data behind it.
int vrkFileOpen(const char *, int, uint32_t, void **handle)
{
    *handle = nullptr;
    return 0;
}

// Success with 0 bytes reads as the end of the data, so fioRead ends a file of non-zero size with
// RC_OBJ_CHANGED in this mode.
int vrkFileRead(void *, uint8_t *, uint32_t, uint32_t *got)
{
    *got = 0;
    return 0;
}

// Takes nothing, which FileWrite turns into RC_SHORT_WRITE for any non-empty buffer.
int vrkFileWrite(void *, const uint8_t *, uint32_t, uint32_t *done)
{
    *done = 0;
    return 0;
}

int vrkFileClose(void *) { return 0; }
