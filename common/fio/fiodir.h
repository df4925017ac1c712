// Directory lists: one local directory read into a list of subdirectories and a list of other objects, each
// entry with its name and attribute record (bound by include/exclude through the policy object), optionally
// sorted by name under the process's case rule; the scan functions under it and the EXCLUDE.DIR test.
#pragma once
#include <cstdint>
#include "common/fio/fioattr.h"

struct fileSpec_t;
struct PolicyObject;

// Entry flags.
constexpr uint8_t FIO_ENT_UNREADABLE = 0x80; // the attributes could not be read; the record holds what was read

constexpr uint32_t FIO_NAME_MAX = 258;

// One list node; copied into the caller's pool at its used length (fioEntryLength).
struct fioDirEntry_t {
    fioDirEntry_t *next;
    Attrib attr;
    uint8_t entFlags;
    char delimiter;
    char name[FIO_NAME_MAX + 1];
};
// Bytes of an entry holding a name of nameLength bytes.
uint32_t fioEntryLength(uint32_t nameLength);

// Binding kinds with a meaning here.
constexpr uint32_t FIO_OP_ARCHIVE = 3;
constexpr uint32_t FIO_OP_NO_BINDING = 10;

// Scan flags.
enum : uint8_t { FIO_SCAN_DIRS = 0x01, FIO_SCAN_OBJECTS = 0x02, FIO_SCAN_FOLLOW = 0x04 };

struct fioScanState_t;

int fioGetDirEntries2(PolicyObject *policy, int32_t dirPool, int32_t objPool, fileSpec_t *spec, fioDirEntry_t **dirList,
                      fioDirEntry_t **objList, uint32_t opKind, int scanDirectory, int sortObjects, int sortDirectories,
                      void *outArg);

// pathBuf holds the directory's path (pathLen bytes) and room behind it for a delimiter and a name.
int fioScanBegin(fileSpec_t *spec, int scanDirectory, char *pathBuf, uint16_t pathLen, int flags, void *outArg,
                 fioScanState_t **out);
// -> 0 (an entry was filled), 121 (no more) or the entry's error code with the entry filled.
int fioScanDirEntry(fileSpec_t *spec, fioDirEntry_t **io, uint32_t *nodeLength, fioScanState_t *state);
void fioScanEnd(fioScanState_t *state);

// Compares the delimiter-and-name fields of two entries under the case rule.
int CmpDirEntNode(const fioDirEntry_t *a, const fioDirEntry_t *b);
// 1 case-sensitive, 2 case-insensitive -> the previous rule; any other value changes nothing.
int fioSetCompare(int rule);
int GetCaseSensitiveState();
void SetCaseSensitiveState(int state);
// nameB compared with nameA: > 0 when nameB sorts after nameA; 1 for a null nameB, -1 for a null nameA only.
int fioCmpObjectName(uint32_t nameSpace, const char *nameA, const char *nameB, const void *, const void *, const char *,
                     int caseRule);
bool fioDoSubdirsExist(fileSpec_t *spec, int anyObject);

// 0 when EXCLUDE.DIR excludes the directory path, 3 when not.
int fioCheckDirExclude(PolicyObject *policy, const char *path, uint32_t nameSpace);
bool fioDfsIsPathMountPoint(const char *path);
