// File specification: the operations on the record that names every local or stored object (file space, path,
// file name, server file-space id and naming attributes; fsrec.h), held with all of its strings in one memory
// pool, the full-name builders, the dotted-name reversal and the case map of names sent upper-cased.
#pragma once
#include <cstdint>
#include "common/filem/fsrec.h"
#include "common/ut/vruint64.h"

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
