// File-space registration and updates: makes sure the server knows a local file space before its objects are
// sent (registering or refreshing it), stamps the dates of an incremental backup, changes a file space's name,
// type or delimiter, and renames a network file space whose name form changed. Every server exchange is one
// of the file-space verbs, each in its own transaction; the session's node (string 5) is the one queried.
#pragma once
#include "common/fs/fsrc.h"
#include "common/fs/corrtab.h"
#include <cstdint>

struct Sess_o;
struct fileSpec_t;
struct fsStatInfo;

// Return codes produced here beside the shared ones: FS_RC_* of common/fs/fsrc.h.

// Registers or refreshes the file space of spec under record->fsName. On success record holds the server's
// id and data, record->changed is 1 when the file space was added and 0 when it was only refreshed, and
// spec's fsID is set. record's name, type and information buffers are the caller's (corrtab.h sizes).
int fsCheckAdd(Sess_o *sess, fsQryInfo *record, fileSpec_t *spec);

// Stamps the backup start (mask CU_FSUPD_INCRSTART) or completion (CU_FSUPD_INCREND) date of file space
// fsID; with a date buffer the stamped date is read back, the file space looked up by fsName.
int fsIncrDateUpdate(Sess_o *sess, uint32_t fsID, const char *fsName, uint16_t mask, nfDate *date);
int fsNameUpdate(Sess_o *sess, uint32_t fsID, const char *newName);
int fsTypeUpdate(Sess_o *sess, const char *fsName, const char *newType);
int fsDirDelimiterUpdate(Sess_o *sess, const char *fsName, const char *delimiter);
// Not supported on this platform: -> 131.
int fsDriveUpdate(Sess_o *sess, const char *fsName, uint32_t driveNumber);

// Volume-label hooks: nothing to do on this platform; each -> 0.
int fsGetLabel(Sess_o *sess, const char *fsName, char *label);
int fsCheckLabel(Sess_o *sess, const char *fsName);
int fsCheckDupLabel(Sess_o *sess, const char *fsName);
int fsUpdFSnameEntry(Sess_o *sess, const char *oldName, const char *newName);
int fsDelFSnameEntry(Sess_o *sess, const char *fsName);

// Renames the network file space of spec on the server from its old name form (info->oldFsName) to its new
// one (info->fsName) when the drive letters agree.
int fsNameMigrate(Sess_o *sess, fileSpec_t *spec, fsStatInfo *info);
