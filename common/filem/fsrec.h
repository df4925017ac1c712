// The file specification record (fileSpec_t) and its volume-spec companion, with the naming constants they
// carry. The session's verbs read and fill these records, so this header goes with the session library
// (vrksess); the operations on them are in filespec.h, in the file layer.
#pragma once
#include <cstdint>
#include "common/ut/vruint64.h"

struct fsMountEntry;

// Target-service type of a record that has none; the delimiter rules are then never applied.
constexpr uint16_t FM_TSA_NONE = 9;
// Name spaces that change the naming rules.
constexpr uint32_t FM_NS_COLON = 1;  // colon-delimited names
constexpr uint32_t FM_NS_LOCAL = 2;  // the local name space of this platform
constexpr uint32_t FM_NS_DOTTED = 8; // dotted names, written leaf first

// Components of fmConCat.
enum : int { FM_CAT_FS = 0, FM_CAT_HL = 1, FM_CAT_LL = 2, FM_CAT_ALTPATH = 5, FM_CAT_ALTFILE = 6 };

struct fileSpec_t {
    int32_t pool;  // pool that holds this record and its strings
    uint32_t fsID; // server file-space id, 0 = not known
    char *aggrName;
    char *fs; // file-space name
    char *hl; // directory path inside the file space: empty or beginning with the delimiter
    char *ll; // object name beginning with the delimiter, or a pattern
    char dirDelimiter;
    char volDelimiter[3];
    char dirDelimiterStr[2];
    char srvDelimiter;
    char srvDelimiterStr[2];
    char *volume;
    char *serverName;
    char *targetService;
    uint32_t connection;
    uint16_t tsaType;
    uint32_t nameSpace;
    char *fullName; // caches, valid while their flags are 1
    char *serverFullName;
    char *fullPath;
    uint32_t fullNameValid;
    uint32_t fullPathValid;
    uint32_t serverFullNameValid;
    uint32_t isDestination;
    uint32_t dottedNames;
    uint32_t reserved1;
    uint32_t reserved2;
    uint32_t nwremoteSrv;
    void *corrEntry;          // entry of the client file-space table; not owned
    fsMountEntry *mountEntry; // mount entry list for the mount-point test of attribute reading; not owned
    char driveLetter;         // upper case, 0 = none
    uint32_t fsIsUncName;
    uint32_t fsIsLocal;
    uint32_t fnIsRoot;
    uint32_t sizeKnown; // the write check found the destination, owner-writable, of objectSize bytes
    vrUint64_t objectSize;
    uint32_t longNameInfo;
    uint32_t serverNameSpace;
    char *altPathName;
    char *altFileName;
    uint32_t useAltName;
    uint32_t doRename;
    char *newPathName;
    char *newFileName;
    uint32_t renameToNameSpace;
};

struct volSpec_t {
    int32_t pool;
    uint32_t reserved;
    char *fs;
    char dirDelimiter;
    char volDelimiter[3];
    char dirDelimiterStr[2];
    char *volumeName;
    char *serverName;
    char *targetService;
    uint32_t connection;
    uint16_t tsaType;
    uint32_t nameSpace;
    uint32_t dottedNames;
    uint32_t fsIsUncName;
    uint32_t fsIsLocal;
    char driveLetter;
    uint32_t longNameInfo;
    uint32_t serverNameSpace;
};
