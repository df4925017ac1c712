// Attribute record of one local object (Attrib) with its platform part, and the server's record of a stored
// version (ServerAttrib). Policy binding in the options library fills the binding fields, so this header goes
// with the options library (vrkopt); reading and comparing attributes is in fioattr.h, in the file layer.
#pragma once
#include <cstdint>
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"

struct pmMgmtClass;

// Kind word: object type, class and flag bits.
constexpr uint16_t ATTR_TYPE_MASK = 0x0007;
constexpr uint16_t ATTR_TYPE_FILE = 1; // regular file, also a symbolic link read without following
constexpr uint16_t ATTR_TYPE_DIR = 2;
constexpr uint16_t ATTR_TYPE_SPECIAL = 4; // character or block device, FIFO
constexpr uint16_t ATTR_TYPE_OTHER = 6;   // socket and the like
constexpr uint16_t ATTR_CLASS_MASK = 0x0038;
constexpr uint16_t ATTR_CLASS_ORDINARY = 0x08;
constexpr uint16_t ATTR_CLASS_SYMLINK = 0x10;
constexpr uint16_t ATTR_CLASS_FS_ROOT = 0x18; // root of a non-local file space, or a virtual mount point
// Root of a local file space, or a directory on a device that no mount entry lists.
constexpr uint16_t ATTR_CLASS_LOCAL_ROOT = 0x20;
constexpr uint16_t ATTR_BITS_KNOWN = 0x0240; // types 1, 2 and 4
constexpr uint16_t ATTR_BITS_OTHER = 0x0080;
constexpr uint16_t ATTR_MULTI_LINK = 0x0100; // ordinary file or type-4 object with more than one link
constexpr uint16_t ATTR_KIND_UNREADABLE = 0x86;

// Flags byte.
constexpr uint8_t ATTR_FLAG_BINDING = 0xE0; // include/exclude verdict
constexpr uint8_t ATTR_FLAG_FOREIGN = 0x10; // the platform part was converted from another platform's block
constexpr uint8_t ATTR_FLAG_SERVER = 0x04;
constexpr uint8_t ATTR_FLAG_EXCHANGED = 0x02;
constexpr uint8_t ATTR_FLAG_SPARSE = 0x01;

constexpr uint8_t ATTRIB_VERSION = 12;
constexpr uint8_t ATTRIB_BLOCK_VERSION = 2;
constexpr uint16_t ATTRIB_BLOCK_SIZE = 77;
constexpr uint16_t ATTRIB_BLOCK_V1_SIZE = 69; // without the device numbers

// Platform part: what the platform attribute block carries.
struct attribPlat_t {
    uint8_t blockVersion;
    uint64_t inode; // st_ino in full; the block carries its low 32 bits
    uint32_t mode;  // full st_mode
    uint32_t uid;
    uint32_t gid;
    int32_t mtime; // seconds since 1970-01-01 00:00 UTC
    int32_t ctime;
    uint32_t aclSize;
    uint32_t aclWord;
    int32_t atime;
    vrUint64_t allocSize;  // 1024-byte units; only set from a received block
    vrUint64_t carried[3]; // kept and sent unchanged
    uint32_t carriedWord;
    uint32_t aclChecksum;
    uint32_t devMajor;
    uint32_t devMinor;
};

// The fields stand widest first, so that the record wastes little to alignment: the server's inventory keeps one
// per object.
struct Attrib {
    pmMgmtClass *mcP; // bound management class, or null
    vrUint64_t size;
    uint32_t mcId;
    uint32_t cgId;
    uint16_t kind;
    uint8_t version; // 12
    uint8_t nameSpace;
    uint8_t format; // 1 locally; a received record keeps the sender's value
    uint8_t flags;
    uint8_t flags2; // the verb layer's second flags byte
    // 1 when a time of the object lies outside what the 32-bit second counts hold (1901-12-13 to 2038-01-19),
    // so that the stored times are not the object's; known only for a record read here, never sent.
    uint8_t timesCut;
    nfDate serverDate;
    attribPlat_t plat;
};

struct ServerAttrib {
    vrUint64_t objId;
    uint8_t state;
    nfDate date1; // insertion date, also copied into Attrib::serverDate
    nfDate date2;
    vrUint160_t orderKey; // restore-order key, compared as one unsigned number
    uint16_t objType;     // object type of the query answer
};
