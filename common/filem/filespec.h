// File specification: the record that names every local or stored object (file space, path, file name, server
// file-space id and naming attributes), held with all of its strings in one memory pool; its volume-spec
// companion, the full-name builders, the dotted-name reversal and the case map of names sent upper-cased.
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

// Creation, copies and deletion -> the new record, or null when its pool or memory cannot be had.
fileSpec_t *fmNewFileSpec(const char *fs, const char *hl, const char *ll);
void fmDeleteFileSpec(fileSpec_t *spec);
fileSpec_t *fmCopyFileSpec(const fileSpec_t *spec); // in the source's pool
fileSpec_t *fmMPNewFileSpec(int32_t pool, const char *aggrName, const char *fs, const char *hl, const char *ll);
fileSpec_t *fmMPCopyFileSpec(int32_t pool, const fileSpec_t *spec); // in the caller's pool
fileSpec_t *fmFileSpecDup(const fileSpec_t *spec);                  // with a pool of its own

// String setters: a fresh pool copy (empty for null) -> 0, or 102 with the component left null.
int fmSetAggrName(fileSpec_t *spec, const char *name);
int fmSetFileSpace(fileSpec_t *spec, const char *name);
int fmSetPathName(fileSpec_t *spec, const char *name);
int fmSetFileName(fileSpec_t *spec, const char *name);
int fmzSetPathName(fileSpec_t *spec, const char *text, uint32_t length);
int fmzSetFileName(fileSpec_t *spec, const char *text, uint32_t length);
int fmSetVolume(fileSpec_t *spec, const char *name);
int fmSetNTWServer(fileSpec_t *spec, const char *name);
int fmSetNTWAgent(fileSpec_t *spec, const char *name);
int fmSetAltPathName(fileSpec_t *spec, const char *name);
int fmSetAltFileName(fileSpec_t *spec, const char *name);
int fmSetNewPathName(fileSpec_t *spec, const char *name);
int fmSetNewFileName(fileSpec_t *spec, const char *name);
int fmSetDirDelimiter(fileSpec_t *spec, char c);
int fmSetSrvDelimiter(fileSpec_t *spec, char c);
int fmSetVolDelimiter(fileSpec_t *spec, const char *delimiter);
int fmSetDelimiters(fileSpec_t *spec, uint32_t nameSpace);
int fmSetDriveLetter(fileSpec_t *spec, char letter);

// The same string setters in the caller's pool.
int fmMPSetAggrName(int32_t pool, fileSpec_t *spec, const char *name);
int fmMPSetFileSpace(int32_t pool, fileSpec_t *spec, const char *name);
int fmMPSetPathName(int32_t pool, fileSpec_t *spec, const char *name);
int fmMPSetFileName(int32_t pool, fileSpec_t *spec, const char *name);
int fmMPSetVolume(int32_t pool, fileSpec_t *spec, const char *name);
int fmMPSetNTWServer(int32_t pool, fileSpec_t *spec, const char *name);
int fmMPSetNTWAgent(int32_t pool, fileSpec_t *spec, const char *name);

// Plain word setters -> 0.
int fmSetfsID(fileSpec_t *spec, uint32_t id);
int fmSetCorrEntry(fileSpec_t *spec, void *entry);
int fmSetMountEntry(fileSpec_t *spec, fsMountEntry *entry);
int fmSetConnection(fileSpec_t *spec, uint32_t connection);
int fmSetTsaType(fileSpec_t *spec, uint16_t type);
int fmSetnwremoteSrv(fileSpec_t *spec, uint32_t value);
int fmSetNameSpace(fileSpec_t *spec, uint32_t nameSpace);
int fmSetLocalNameSpace(fileSpec_t *spec, uint32_t nameSpace);
int fmSetServerNameSpace(fileSpec_t *spec, uint32_t nameSpace);
int fmSetLongNameInfo(fileSpec_t *spec, uint32_t info);
int fmSetFsIsUncName(fileSpec_t *spec, uint32_t flag);
int fmSetFsIsLocal(fileSpec_t *spec, uint32_t flag);
int fmSetFnIsRoot(fileSpec_t *spec, uint32_t flag);
int fmSetUseAltName(fileSpec_t *spec, uint32_t flag);
int fmSetDoRename(fileSpec_t *spec, uint32_t flag);
int fmSetRenameToNameSpace(fileSpec_t *spec, uint32_t nameSpace);

// Names built from the record, cached in its pool; null when the pool is exhausted.
char *fmGetFullName(fileSpec_t *spec);
char *fmGetFullPath(fileSpec_t *spec);
char *fmGetNTWFullName(fileSpec_t *spec);
int fmConCat(fileSpec_t *spec, const char *text, int which);
int fmMPConCat(int32_t pool, fileSpec_t *spec, const char *text, int which);
void fmMoveHLtoLL(fileSpec_t *spec);
int fmSwapAltName(fileSpec_t *spec);
void fmUpperCaseFullName(fileSpec_t *spec);
void fmPrintFileSpec(const fileSpec_t *spec);

// Name utilities on plain strings.
int fmNDSReverse(char *name);
int fmCountDelimiters(const char *name, char c);
char *fmDirectoryAtCount(char *name, int n, char c);
int fmConvertCharacter(char *text, uint32_t length, char from, char to);

// Case map: mode in bits 0-1 of byte 0 (0 no lower case, 1 mixed, 2 all lower), then one bit per single-byte
// letter, 1 = it was lower case. The map needs (letters + 2) / 8 + 1 bytes.
enum : uint8_t { FM_CASE_UPPER = 0, FM_CASE_MIXED = 1, FM_CASE_LOWER = 2 };
void UpperCase(char *name, uint8_t *map, uint16_t *mapLength);
void MixCase(char *name, const uint8_t *map);

// Volume spec.
volSpec_t *fmNewVolSpec(const char *fs);
void fmDeleteVolSpec(volSpec_t *vol);
int fmSetVolFileSpace(volSpec_t *vol, const char *name);
int fmSetVolumeName(volSpec_t *vol, const char *name);
int fmSetVolNTWServer(volSpec_t *vol, const char *name);
int fmSetVolNTWAgent(volSpec_t *vol, const char *name);
int fmSetVolConnection(volSpec_t *vol, uint32_t connection);
int fmSetVolTsaType(volSpec_t *vol, uint16_t type);
int fmSetVolNameSpace(volSpec_t *vol, uint32_t nameSpace);
int fmSetVolFsIsUncName(volSpec_t *vol, uint32_t flag);
int fmSetVolFsIsLocal(volSpec_t *vol, uint32_t flag);
int fmSetVolDriveLetter(volSpec_t *vol, char letter);
int fmSetVolDirDelimiter(volSpec_t *vol, char c);
int fmSetVolVolDelimiter(volSpec_t *vol, const char *delimiter);
int fmSetVolDelimiters(volSpec_t *vol, uint32_t nameSpace);
