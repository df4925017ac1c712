// Attribute records: reading them from the file system (with the mount-point class from the mount entries
// attached to the file specification), the platform attribute block in both directions, the comparison
// verdicts of the backup and the small date and permission helpers.
#include "common/fio/fioattr.h"
#include "common/fs/fsrc.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include "common/filem/filespec.h"
#include "common/fs/fslist.h"
#include "common/fs/vrkstatc.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/unx/psos.h"
#include "common/ut/byteorder.h"
#include "common/ut/dates.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {


// The records keep 64-bit numbers as two 32-bit halves; hi 1 and lo 5 stand for 4294967301. These
// two helpers convert, so that sizes, devices and inodes can be compared and calculated as one
// number.
uint64_t value64(vrUint64_t v) { return (static_cast<uint64_t>(v.hi) << 32) | v.lo; }
vrUint64_t make64(uint64_t v) { return pkSet64(static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)); }

// Mount class of a directory from the mount entries attached to the specification.
uint16_t directoryClass(const fileSpec_t *spec, const char *name, const struct stat &st)
{
    // The list is walked in order and the first entry that settles the class ends the walk.
    // Virtual entries are matched by name, the others by device number and then by the inode of
    // their root.
    const fsMountEntry *e = spec->mountEntry;
    // Without mount entries attached a mount point cannot be recognised, so the directory passes
    // as ordinary.
    if (!e) return ATTR_CLASS_ORDINARY;
    bool deviceKnown = false;
    for (; e; e = e->next) {
        if (e->isVirtual) {
            // The comparison is exact: name must be spelled as in the entry, trailing delimiter
            // included.
            if (strcmp(e->fsName, name) == 0) {
                TRACE(TR_FSPS, "fioGetAttrib: '%s' is a virtual mount point\n", name);
                return ATTR_CLASS_FS_ROOT;
            }
            continue;
        }
        if (value64(e->fsDevice) != static_cast<uint64_t>(st.st_dev)) continue;
        // The device matches but the inode may not. The walk goes on in that case, because one
        // device can be mounted in several places with different roots.
        deviceKnown = true;
        if (value64(e->fsRootInode) == static_cast<uint64_t>(st.st_ino))
            return e->fsMountType == FS_MOUNT_TYPE_LOCAL && !e->Remote ? ATTR_CLASS_LOCAL_ROOT : ATTR_CLASS_FS_ROOT;
    }
    // With entries for devices 5 and 7, a directory on device 5 that is no listed root is
    // ordinary, while one on device 9 counts as a local root.
    return deviceKnown ? ATTR_CLASS_ORDINARY : ATTR_CLASS_LOCAL_ROOT;
}

void traceRecords(const Attrib *a, const Attrib *b)
{
    // Does not test the trace class itself; fioCmpAttribs does that before the call. Sizes appear
    // as high.low words, so 4294967297 bytes print as 1.1.
    trPrint("fioCmpAttribs:          old              new\n");
    trPrint("   size     %10u.%-10u %10u.%-10u\n", a->size.hi, a->size.lo, b->size.hi, b->size.lo);
    trPrint("   kind     %16x %16x\n", a->kind, b->kind);
    trPrint("   flags    %16x %16x\n", a->flags, b->flags);
    trPrint("   inode    %16llu %16llu\n", static_cast<unsigned long long>(a->plat.inode),
            static_cast<unsigned long long>(b->plat.inode));
    trPrint("   mode     %16o %16o\n", a->plat.mode, b->plat.mode);
    trPrint("   uid      %16u %16u\n", a->plat.uid, b->plat.uid);
    trPrint("   gid      %16u %16u\n", a->plat.gid, b->plat.gid);
    trPrint("   mtime    %16d %16d\n", a->plat.mtime, b->plat.mtime);
    trPrint("   ctime    %16d %16d\n", a->plat.ctime, b->plat.ctime);
    trPrint("   aclSize  %16u %16u\n", a->plat.aclSize, b->plat.aclSize);
    trPrint("   aclCksum %16u %16u\n", a->plat.aclChecksum, b->plat.aclChecksum);
}

// Hands result back unchanged, so that a comparison can trace its reason and return in one
// expression.
int verdict(int result, const char *why)
{
    if (Trace[TR_FIOATTRIBS])
        trPrintf(__FILE__, __LINE__, "-->%s: returning %s\n", why,
                 result == ATTRIBS_BACKUP   ? "ATTRIBS_BACKUP"
                 : result == ATTRIBS_UPDATE ? "ATTRIBS_UPDATE"
                                            : "ATTRIBS_EQUAL");
    return result;
}

// The date depends on the time zone of the process. A 32-bit second count fits struct tm in any
// zone, so the conversion result is not tested.
void localDate(int32_t seconds, nfDate *out)
{
    time_t t = seconds;
    struct tm tm;
    localtime_r(&t, &tm);
    dateConvert(&tm, out);
}

} // namespace

uint16_t GetFileType(uint32_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR: return ATTR_TYPE_DIR;
    case S_IFREG: return ATTR_TYPE_FILE;
    case S_IFIFO:
    case S_IFCHR:
    case S_IFBLK: return ATTR_TYPE_SPECIAL;
    // This value lies outside ATTR_TYPE_MASK (16 & 7 is 0), so it cannot be used as a type in the
    // kind word; attribOfStat sorts out links read by lstat before it asks for the type.
    case S_IFLNK: return 16;
    default: return ATTR_TYPE_OTHER;
    }
}

// Reads attr->flags and attr->plat.allocSize as well as writing the record, so both must hold
// defined values beforehand; startRecord zeroes them for the readers in this file.
void CopyStatToAttrib(Attrib *attr, const struct stat *st, uint16_t kind)
{
    attr->kind = kind;
    uint64_t size = (kind & ATTR_TYPE_MASK) == ATTR_TYPE_SPECIAL ? 0 : static_cast<uint64_t>(st->st_size);
    attr->size = make64(size);
    attr->plat.inode = st->st_ino;
    attr->plat.mode = st->st_mode;
    attr->plat.uid = st->st_uid;
    attr->plat.gid = st->st_gid;
    // The attribute block keeps signed 32-bit second counts: a time outside them is cut, and marked so.
    auto fits = [](time_t t) { return t >= INT32_MIN && t <= INT32_MAX; };
    // A modification time of 2147483648, one second past the range, sets timesCut to 1 and is
    // stored as -2147483648.
    attr->timesCut = fits(st->st_mtime) && fits(st->st_ctime) && fits(st->st_atime) ? 0 : 1;
    attr->plat.mtime = static_cast<int32_t>(st->st_mtime);
    attr->plat.ctime = static_cast<int32_t>(st->st_ctime);
    attr->plat.atime = static_cast<int32_t>(st->st_atime);
    attr->plat.devMajor = major(st->st_rdev);
    attr->plat.devMinor = minor(st->st_rdev);
    // The allocated size of a record read here is 0, so every object of two bytes or more counts as sparse.
    uint64_t allocated = value64(attr->plat.allocSize);
    // The first test keeps allocated * 1024 from overflowing. With 4 units allocated, 5000 bytes
    // are sparse (4096 are backed); with 5 units (5120 bytes) they are not.
    if (size > 1 && (allocated > (UINT64_MAX >> 10) ? false : size > allocated * 1024)) attr->flags |= ATTR_FLAG_SPARSE;
    else attr->flags &= static_cast<uint8_t>(~ATTR_FLAG_SPARSE);
    // The platform fields now come from a local stat record, so a mark left from a converted block
    // no longer applies.
    attr->flags &= static_cast<uint8_t>(~ATTR_FLAG_FOREIGN);
}

int fioGetAttrib(fileSpec_t *spec, Attrib *attr, int follow)
{
    // When no full name can be built, attr is left untouched, unlike the later failures, which
    // return a cleared record marked unreadable.
    const char *name = fmGetFullName(spec);
    if (!name) return RC_NO_MEMORY;
    return fioGetAttribOfName(spec, name, attr, follow);
}

int fioGetAttribOfName(const fileSpec_t *spec, const char *name, Attrib *attr, int follow)
{
    // The directory descriptor -1 selects the stat by whole path, for which no leaf is needed.
    return fioGetAttribAt(spec, -1, nullptr, name, attr, follow);
}

namespace {

// The record of an entry whose stat or lstat failed with errno e.
int statFailed(Attrib *attr, int e, int follow, const char *name)
{
    // The other fields stay as startRecord left them. The errno comes in as a parameter because
    // the trace calls may change the global one before it is translated.
    attr->kind = ATTR_KIND_UNREADABLE;
    // An entry that does not exist is not traced as a failure, but its error is still returned.
    if (e != ENOENT && (Trace[TR_GENERAL] || Trace[TR_FILEOPS]))
        trPrintf(__FILE__, __LINE__, "fioGetAttrib: %s of '%s' failed, errno = %d\n", follow ? "stat" : "lstat", name,
                 e);
    return TransErrno(e, follow ? "stat" : "lstat");
}

// The record of the entry at name from its stat (follow) or lstat record.
int attribOfStat(const fileSpec_t *spec, const char *name, const struct stat &st, Attrib *attr, int follow)
{
    // The kind word is put together from type, class and flag bits: a regular file with two links
    // gives 0x01 | 0x08 | 0x240 | 0x100 = 0x349, a symbolic link 0x01 | 0x10 | 0x240 = 0x251, a
    // socket 0x06 | 0x08 | 0x80 = 0x8E.
    uint16_t kind;
    if (!follow && S_ISLNK(st.st_mode)) {
        kind = ATTR_TYPE_FILE | ATTR_CLASS_SYMLINK;
    } else {
        uint16_t type = GetFileType(st.st_mode);
        kind = type | (type == ATTR_TYPE_DIR ? directoryClass(spec, name, st) : ATTR_CLASS_ORDINARY);
    }
    uint16_t type = kind & ATTR_TYPE_MASK;
    bool known = type == ATTR_TYPE_FILE || type == ATTR_TYPE_DIR || type == ATTR_TYPE_SPECIAL;
    kind |= known ? ATTR_BITS_KNOWN : ATTR_BITS_OTHER;
    // Symbolic links have type FILE too, so the class must be tested to keep them out. Directories
    // are left out because their link count does not stand for further names of the same object.
    bool ordinaryFile = type == ATTR_TYPE_FILE && (kind & ATTR_CLASS_MASK) == ATTR_CLASS_ORDINARY;
    if ((ordinaryFile || type == ATTR_TYPE_SPECIAL) && st.st_nlink > 1) kind |= ATTR_MULTI_LINK;

    CopyStatToAttrib(attr, &st, kind);
    attr->version = ATTRIB_VERSION;
    attr->nameSpace = 0; // the client file-space entries of this platform carry no name-space number
    attr->plat.blockVersion = ATTRIB_BLOCK_VERSION;
    // The ACL fields are set before the ACL call, which leaves them alone here; zeros are
    // therefore what fioCmpAttribs compares with the stored values.
    attr->plat.aclSize = 0;
    attr->plat.aclWord = 0;
    attr->plat.aclChecksum = 0;
    fioGetACL_Attrib(const_cast<fileSpec_t *>(spec), attr);
    if (Trace[TR_FILEOPS])
        trPrintf(__FILE__, __LINE__, "fioGetAttrib: kind 0x%x size %u.%u '%s'\n", attr->kind, attr->size.hi,
                 attr->size.lo, name);
    return RC_OK;
}

// Starts the record of the entry at name -> false when the entry is not to be read at all.
bool startRecord(const char *name, Attrib *attr)
{
    // Cleared before the access check, so a refused entry also gives the caller a defined record.
    // CopyStatToAttrib depends on the zeroed flags and allocated size.
    memset(attr, 0, sizeof *attr);
    attr->format = 1;
    if (psGetFileAccess(name) == RC_OK) return true;
    attr->kind = ATTR_KIND_UNREADABLE;
    return false;
}

} // namespace

// With dirFd 0 or above, leaf is looked up relative to that open directory. name must still be the
// whole path, since the access check, the virtual mount-point test and the trace use it.
int fioGetAttribAt(const fileSpec_t *spec, int dirFd, const char *leaf, const char *name, Attrib *attr, int follow)
{
    if (!startRecord(name, attr)) return RC_ACCESS_DENIED;
    struct stat st;
    memset(&st, 0, sizeof st);
    const int statKind = follow ? NFS_STAT : NFS_LSTAT;
    if ((dirFd >= 0 ? vrkNFSstatAt(dirFd, leaf, name, &st, statKind) : vrkNFSsyscalls(name, 0, &st, statKind)) != 0)
        return statFailed(attr, errno, follow, name);
    return attribOfStat(spec, name, st, attr, follow);
}

// Gives the record that fioGetAttribAt gives without following links, but from an lstat result
// already at hand, such as one delivered by fioAheadEntry. A null st without an error number is
// reported as EIO.
int fioAttribOfLstat(const fileSpec_t *spec, const char *name, const struct stat *st, int error, Attrib *attr)
{
    if (!startRecord(name, attr)) return RC_ACCESS_DENIED;
    if (error != 0 || !st) return statFailed(attr, error ? error : EIO, 0, name);
    return attribOfStat(spec, name, *st, attr, 0);
}

// o is the old record and n the new one. The tests that ask for a backup come before those that
// ask for an update, so an object with both a new size and a new owner is backed up.
int fioCmpAttribs(const Attrib *o, const Attrib *n)
{
    if (Trace[TR_FIOATTRIBS]) traceRecords(o, n);
    bool foreign = (o->flags & ATTR_FLAG_FOREIGN) != 0;
    // The old record's kind picks the branch. Size and modification time are not looked at for an
    // ordinary directory, because they change when entries are added or removed. Directories of a
    // root class go through the tests below.
    if ((o->kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR && (o->kind & ATTR_CLASS_MASK) == ATTR_CLASS_ORDINARY) {
        if (o->plat.mode == n->plat.mode && o->plat.uid == n->plat.uid && o->plat.gid == n->plat.gid &&
            o->plat.aclSize == n->plat.aclSize && o->plat.aclChecksum == n->plat.aclChecksum)
            return foreign ? verdict(ATTRIBS_UPDATE, "Directory from another platform")
                           : verdict(ATTRIBS_EQUAL, "Directory unchanged");
        return verdict(ATTRIBS_BACKUP, "Directory attributes different");
    }
    if (o->size.hi != n->size.hi || o->size.lo != n->size.lo) return verdict(ATTRIBS_BACKUP, "Size different");
    // A link counts as well: re-pointing it makes a new link, with a new modification time, and a target of the
    // same length would otherwise only have its attributes updated. A restore sets a link's time back.
    if (o->plat.mtime != n->plat.mtime) return verdict(ATTRIBS_BACKUP, "Modification time different");
    if (o->plat.aclSize != n->plat.aclSize || o->plat.aclChecksum != n->plat.aclChecksum)
        return verdict(ATTRIBS_BACKUP, "ACL different");
    // From here on the content counts as unchanged: a file with only a new owner gets
    // ATTRIBS_UPDATE, and its data need not be sent again.
    if (o->plat.uid != n->plat.uid || o->plat.gid != n->plat.gid) return verdict(ATTRIBS_UPDATE, "Owner different");
    // Only the low word of the inode number is stored on the server.
    if (static_cast<uint32_t>(o->plat.inode) != static_cast<uint32_t>(n->plat.inode) || o->plat.mode != n->plat.mode)
        return verdict(ATTRIBS_UPDATE, "Inode or mode different");
    // Even with equal values, a record converted from another platform is updated, which lets one
    // in this platform's form replace it.
    if (foreign) return verdict(ATTRIBS_UPDATE, "Attributes from another platform");
    return verdict(ATTRIBS_EQUAL, "Attributes equal");
}

bool fioCmpRoot(const Attrib *o, const Attrib *n, const nfDate *since)
{
    // Without a date an update verdict counts as changed just like a backup verdict. With one,
    // only the new record's modification time matters, and a time equal to since is not newer.
    if (!since) return fioCmpAttribs(o, n) != ATTRIBS_EQUAL;
    nfDate modified;
    localDate(n->plat.mtime, &modified);
    return dateCmp(&modified, since) > 0;
}

bool fioCmpforNewer(const Attrib *a, const Attrib *b)
{
    // One later time is enough, so this is no ordering: with times (mtime, ctime) of (100, 50) and
    // (90, 60), each record is newer than the other.
    return a->plat.mtime > b->plat.mtime || a->plat.ctime > b->plat.ctime;
}

// For a selector not listed here out keeps what the caller put there, and the return code is still
// RC_OK.
int fioAttrToNfdate(const Attrib *attr, nfDate *out, int which)
{
    switch (which) {
    case ATTR_DATE_MTIME: localDate(attr->plat.mtime, out); break;
    case ATTR_DATE_MINUS_INF: dateSetMinusInfinite(out); break;
    case ATTR_DATE_ATIME: localDate(attr->plat.atime, out); break;
    default: break;
    }
    return RC_OK;
}

int fioResetAttrib(fileSpec_t *spec)
{
    // The whole mode is replaced by 0600, not extended: execute, group, other and set-id bits are
    // lost until the mode is set again.
    const char *name = fmGetFullName(spec);
    if (!name) return RC_NO_MEMORY;
    // Never through a link that stands at the name: the object itself is made writable, nothing else.
    if (fchmodat(AT_FDCWD, name, S_IRUSR | S_IWUSR, AT_SYMLINK_NOFOLLOW) != 0)
        return TransErrno(errno, "fioResetAttrib:chmod");
    return RC_OK;
}

// Reports success without touching the record, so the ACL values set by the caller stand.
int psGetACLAttrib(fileSpec_t *, Attrib *) { return RC_OK; }
int fioGetACL_Attrib(fileSpec_t *spec, Attrib *attr) { return psGetACLAttrib(spec, attr); }

// b must have room for ATTRIB_BLOCK_SIZE bytes: one version byte and 19 four-byte words, 1 + 19 *
// 4 = 77. The offsets must match those in transSrvAttribDep. aclWord is not part of the block.
int transCliAttribDep(uint8_t *b, const attribPlat_t *p)
{
    b[0] = p->blockVersion;
    // Inode 0x100000005 is sent as 5, which is why fioCmpAttribs compares the low words.
    SetFour(b + 1, static_cast<uint32_t>(p->inode));
    SetFour(b + 5, p->mode);
    SetFour(b + 9, p->uid);
    SetFour(b + 13, p->gid);
    SetFour(b + 17, static_cast<uint32_t>(p->mtime));
    SetFour(b + 21, static_cast<uint32_t>(p->ctime));
    SetFour(b + 25, p->aclSize);
    SetFour(b + 29, static_cast<uint32_t>(p->atime));
    SetFour(b + 33, p->allocSize.lo);
    // Each pair takes eight bytes, high word first; the last has its words at 53 and 57 and ends
    // where carriedWord begins, at 61.
    for (int i = 0; i < 3; ++i) {
        SetFour(b + 37 + 8 * i, p->carried[i].hi);
        SetFour(b + 41 + 8 * i, p->carried[i].lo);
    }
    SetFour(b + 61, p->carriedWord);
    SetFour(b + 65, p->aclChecksum);
    SetFour(b + 69, p->devMajor);
    SetFour(b + 73, p->devMinor);
    return ATTRIB_BLOCK_SIZE;
}

// attr->size must be filled in before the call, because the conversion of a foreign block derives
// the allocated size from it.
int transSrvAttribDep(const uint8_t *header, Attrib *attr, const uint8_t *b, uint32_t length)
{
    attribPlat_t *p = &attr->plat;
    if ((header[0] == 5 || header[0] == 6) && header[7] == 1) {
        // Both length checks come before the first store, so a block that is too short leaves the
        // record unchanged.
        if (!b || length < ATTRIB_BLOCK_V1_SIZE) return RC_STREAM_INVALID;
        // A version 1 block ends at byte 69 and has no device numbers; devMajor and devMinor then
        // keep their earlier values.
        if (b[0] >= 2) {
            if (length < ATTRIB_BLOCK_SIZE) return RC_STREAM_INVALID;
            p->devMajor = GetFour(b + 69);
            p->devMinor = GetFour(b + 73);
        }
        p->blockVersion = b[0];
        p->inode = GetFour(b + 1);
        p->mode = GetFour(b + 5);
        p->uid = GetFour(b + 9);
        p->gid = GetFour(b + 13);
        p->mtime = static_cast<int32_t>(GetFour(b + 17));
        p->ctime = static_cast<int32_t>(GetFour(b + 21));
        p->aclSize = GetFour(b + 25);
        p->atime = static_cast<int32_t>(GetFour(b + 29));
        p->allocSize = pkSet64(0, GetFour(b + 33));
        for (int i = 0; i < 3; ++i) p->carried[i] = pkSet64(GetFour(b + 37 + 8 * i), GetFour(b + 41 + 8 * i));
        p->carriedWord = GetFour(b + 61);
        p->aclChecksum = GetFour(b + 65);
        return RC_OK;
    }
    // A block written by another platform: its first seven words, as far as they are there.
    attr->flags |= ATTR_FLAG_FOREIGN;
    // Fields that the seven words do not supply, such as the access time and the device numbers,
    // become 0 here.
    memset(p, 0, sizeof *p);
    p->blockVersion = ATTRIB_BLOCK_VERSION;
    uint32_t words[7] = {};
    // Only complete words are read: a length of 10 yields two, and the other five stay 0. A null
    // block yields seven zeros and is not an error.
    for (uint32_t i = 0; b && i < 7 && (i + 1) * 4 <= length; ++i) words[i] = GetFour(b + 4 * i);
    p->inode = words[0];
    p->mode = words[1];
    p->uid = words[2];
    p->gid = words[3];
    p->mtime = static_cast<int32_t>(words[4]);
    p->ctime = static_cast<int32_t>(words[5]);
    p->aclSize = words[6];
    uint64_t size = value64(attr->size);
    // Rounds up to whole 1024-byte units, so 2049 bytes give 3. Testing the remainder avoids the
    // overflow that adding 1023 first could cause near the top of the range.
    p->allocSize = make64(size / 1024 + (size % 1024 ? 1 : 0));
    return RC_OK;
}

// Converts nothing: the input is ignored, and the caller gets a zeroed platform part together with
// RC_FOREIGN_ATTRIBS.
int psCrossClientCnvtAttribs(attribPlat_t *plat, const uint8_t *, uint32_t, uint32_t, uint32_t, uint16_t, uint8_t)
{
    memset(plat, 0, sizeof *plat);
    return RC_FOREIGN_ATTRIBS;
}

void setMntPntFlag() {}

int smIsFileResident(fileSpec_t *spec)
{
    // The answer is 1 for every specification; the name is fetched for the trace alone, and a null
    // name is printed as empty.
    if (Trace[TR_FILEOPS]) {
        const char *name = fmGetFullName(spec);
        trPrintf(__FILE__, __LINE__, "smIsFileResident for %s: %d\n", name ? name : "", 1);
    }
    return 1;
}

bool IsVirtual(const char *name)
{
    // Before the options are set up no name counts as virtual. Otherwise a name must equal an
    // entry of the file-space list exactly.
    if (!name || !optionObjectP || !optionObjectP->optP) return false;
    for (const DomainEntry *e = optionObjectP->optP->fileSpaceList; e; e = e->next)
        if (strcmp(e->name, name) == 0) return true;
    return false;
}

// out must hold 65 bytes, enough for a 64-character host name and its terminator. The result is
// that of gethostname, 0 or -1 with errno set, not one of the RC_ codes.
int fioStartKey(char *out) { return gethostname(out, 65); }

bool fioIsFilesizeSupported(const Attrib *attr)
{
    // off_t is 64 bits here: every size below 2^63 can be written.
    return (attr->size.hi & 0x80000000u) == 0;
}

// Tests the full mode, because ATTR_TYPE_OTHER in the kind word does not stand for sockets alone.
bool IsSocketFile(const Attrib *attr) { return (attr->plat.mode & S_IFMT) == S_IFSOCK; }
