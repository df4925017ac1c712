// Object data stream: what the server stores for an object's contents (a version byte, then blocks of one data
// mechanism each, with a type byte and a 64-bit size), produced from a local object by fioRead and written back
// by fioWrite in pieces of any size; the mechanism table, the low-level open of the object and the file-data
// mechanism that writes holes for all-zero pieces of sparse files.
#pragma once
#include "common/fs/fsrc.h"
#include <cstdint>
#include <sys/stat.h>
#include "common/fio/fioattr.h"
#include "common/ut/vruint64.h"

struct fileSpec_t;

// Stream format.
constexpr uint8_t SDB_VERSION = 4;   // written by this platform
constexpr uint8_t SDB_TYPE_EOF = 0;  // BLOCK_EOF
constexpr uint8_t SDB_TYPE_ANY = 1;  // the catch-all row
constexpr uint8_t SDB_TYPE_FILE = 2; // file data
constexpr uint32_t SDB_HDR_V1 = 5;
constexpr uint32_t SDB_HDR = 9;
constexpr uint32_t SDB_PIECE = 64512; // piece size of buffered rows

// Open modes.
enum : int16_t {
    FIO_READ = 1,
    FIO_WRITE_REPLACE = 2,
    FIO_WRITE_NEW = 4,
    FIO_READ_LOCKED = 8,
    FIO_READ_SPACEMGMT = 16,
    FIO_WRITE_SPACEMGMT = 32,
    FIO_WRITE_FORCE = 64,
    FIO_READ_DMI = 128,
    FIO_WRITE_DMI = 256
};

// Codes of the data stream: those of common/fs/fsrc.h.

constexpr uint32_t FIO_HANDLE_MAGIC = 0x0F1E2D3C;
constexpr uint32_t HL_HANDLE_MAGIC = 0x11112222;
constexpr uint32_t FILE_MECH_MAGIC = 0x0F1E2D3C;
constexpr uint32_t ACL_MECH_MAGIC = 0xACACACAC;
constexpr uint32_t FIO_CLOSED_MAGIC = 0xFFFFFFFF;

// Low-level open of an object.
struct HlHandle_t {
    uint32_t magic;
    uint32_t seq;
    int16_t mode;
    int oflags;
    uint32_t inPlace;    // opened for writing without truncation: the new data covers the old bytes
    vrUint64_t destSize; // size of the destination before the restore
    Attrib attr;
    uint32_t noAttr;
    uint32_t special;
    uint8_t specialByte;
    int fd;    // -1 when nothing was opened
    int dirFd; // directory name is relative to; AT_FDCWD for a path name
    void *dmiHandle;
    uint32_t madeKnown; // made holds the status of the file as it was made: owner and mode that need no setting
    struct stat made;
    char name[1]; // to the end of the block
};

// File-data mechanism.
struct FileMech_t {
    uint32_t magic;
    uint32_t seq;
    uint64_t count; // bytes written or read so far
    uint8_t lastHole;
    uint8_t neverHoles;
    uint8_t firstWrite;
    uint8_t special;
    uint8_t specialByte;
    void *specialHandle;
    uint16_t granularity; // 1024
    int16_t mode;
    const Attrib *attr; // the low-level handle's record, or null without attributes
    HlHandle_t *ll;
};

// One row of the mechanism table.
typedef int (*sdbOpen_t)(fileSpec_t *spec, const Attrib *attr, int16_t mode, vrUint64_t *size, void **mech,
                         HlHandle_t *ll);
typedef int (*sdbClose_t)(void *mech);
typedef int (*sdbRead_t)(void *mech, uint8_t *buf, uint32_t len, uint32_t *got);
typedef int (*sdbWrite_t)(void *mech, const uint8_t *buf, uint32_t len, uint32_t *done);

enum : uint8_t { SDB_APPLY_ALL = 0, SDB_APPLY_FILES = 1, SDB_APPLY_DIRS = 2 };
enum : uint8_t { SDB_READ_END = 0, SDB_READ_SIZED = 2, SDB_READ_BUFFERED = 3 };
enum : uint8_t { SDB_WRITE_END = 0, SDB_WRITE_DISCARD = 1, SDB_WRITE_DIRECT = 2, SDB_WRITE_BUFFERED = 3 };

struct sdbRow_t {
    uint8_t type;
    uint8_t appliesTo;
    uint8_t readMode;
    uint8_t writeMode;
    sdbOpen_t open;
    sdbClose_t close;
    sdbRead_t read;
    sdbWrite_t write;
};
extern const sdbRow_t sdbVector[];
uint32_t SearchVector(uint8_t type);

// Reader of the stream's main and block headers, fed in pieces of any size.
struct sdbHeaderReader_t {
    uint16_t version;      // 0 until the main header byte was read
    uint16_t headerLength; // 5 or 9
    uint32_t got;          // header bytes gathered
    uint8_t acc[SDB_HDR];
    uint8_t type; // of the last complete block header
    vrUint64_t size;
};
enum : int { SDB_HDR_MORE = 1, SDB_HDR_DONE = 2 };
// Takes header bytes from buf (len > 0). -> SDB_HDR_MORE (everything taken, header incomplete), SDB_HDR_DONE
// (type and size set) or 150 for a version outside 1 to 4; *used receives the bytes taken.
int sdbTakeHeader(sdbHeaderReader_t *reader, const uint8_t *buf, uint32_t len, uint32_t *used);

// Data stream handle.
struct fioHandle_t {
    uint32_t magic;
    int16_t mode; // 64 is kept as 2
    Attrib attr;
    uint32_t row;
    uint8_t flags;
    HlHandle_t *ll;
    void *mech;
    vrUint64_t left; // bytes left in the current block
    uint8_t *buffer; // SDB_PIECE bytes for buffered rows
    uint32_t bufOffset;
    uint32_t bufLength;
    sdbHeaderReader_t header;
    uint32_t eofSeen;
    fileSpec_t *spec;
};

// Handle flags.
enum : uint8_t {
    FIO_F_NO_ATTR = 0x01,
    FIO_F_ROW_OPEN = 0x02,
    FIO_F_LL_OPEN = 0x04,
    FIO_F_MAIN_HDR = 0x08,
    FIO_F_BLOCK_HDR = 0x10,
    FIO_F_NO_FILE_DATA = 0x20
};

int fioOpen(fileSpec_t *spec, const Attrib *attr, int16_t mode, uint32_t dmiArgument, fioHandle_t **out);
// Makes the new object leaf in the open directory dirFd (never through a link) and opens it for writing, as
// fioOpen does in mode FIO_WRITE_NEW; spec names the object in messages and must live as long as the handle.
int fioOpenAt(int dirFd, const char *leaf, fileSpec_t *spec, const Attrib *attr, fioHandle_t **out);
// As fioOpenAt, a regular file made without a name in dirFd (it is given one by linking its descriptor); a file
// system that cannot make one fails the open.
int fioOpenAnonymousAt(int dirFd, fileSpec_t *spec, const Attrib *attr, fioHandle_t **out);
// -> 0 (bytes produced, or nothing could fit), 121 (the stream is complete and nothing was produced), 153 (the
// object shrank while it was read), or another error.
int fioRead(fioHandle_t *h, uint8_t *buf, uint32_t bufLen, uint32_t *produced);
int fioWrite(fioHandle_t *h, const uint8_t *buf, uint32_t len, uint32_t *consumed);
int fioGotoStart(fioHandle_t *h);
int fioClose(fioHandle_t *h);
// As fioClose, but the descriptor of a file written is handed to *fd (-1 when there is none) instead of being
// closed, so that a lock it holds outlasts the stream; the caller closes it.
int fioCloseKeep(fioHandle_t *h, int *fd);

int HlOpen(fileSpec_t *spec, const Attrib *attr, int16_t mode, uint32_t dmiArgument, vrUint64_t *size,
           HlHandle_t **out);
int HlClose(HlHandle_t *ll);

int FileOpen(fileSpec_t *spec, const Attrib *attr, int16_t mode, vrUint64_t *size, void **mech, HlHandle_t *ll);
int FileClose(void *mech);
int FileRead(void *mech, uint8_t *buf, uint32_t len, uint32_t *got);
int FileWrite(void *mech, const uint8_t *buf, uint32_t len, uint32_t *done);

// Mechanisms that no row of this platform's table lists.
int ACLOpen(fileSpec_t *spec, const Attrib *attr, int16_t mode, vrUint64_t *size, void **mech, HlHandle_t *ll);
int ACLClose(void *mech);
int ACLRead(void *mech, uint8_t *buf, uint32_t len, uint32_t *got);
int ACLWrite(void *mech, const uint8_t *buf, uint32_t len, uint32_t *done);
int psSpecialOpen(void **handle);
int psSpecialRead(void *handle, uint8_t *buf, uint32_t len, uint32_t *got);
int psSpecialWrite(void *handle, const uint8_t *buf, uint32_t len, uint32_t *done);
int psSpecialClose(void *handle);
int psIsSpecialFile(const char *name);

// Data-management file calls: empty on this platform.
int vrkFileOpen(const char *name, int fd, uint32_t argument, void **handle);
int vrkFileRead(void *handle, uint8_t *buf, uint32_t len, uint32_t *got);
int vrkFileWrite(void *handle, const uint8_t *buf, uint32_t len, uint32_t *done);
int vrkFileClose(void *handle);

bool IsItSparse(const uint8_t *buf, uint32_t offset, uint32_t len);
int MakeEmptyFile(fioHandle_t *h);
