// What a backup decides for each object of a directory: the merge of one sorted local list with the server's
// entries of the same directory, and per name a send, an attribute update, a rebind to another management
// class or an expiry of what the client no longer has, each queued on the backup object's transaction list.
#pragma once
#include <cstdint>
#include "common/ba/baobj.h"
#include "common/fio/fiodir.h"
#include "common/ut/nfdate.h"

// Kinds of the lists merged.
enum : int { BA_LIST_DIRS = 1, BA_LIST_FILES = 2 };
// Modes of the merge: the backup kinds.
enum : int { BA_MODE_INCR = 0, BA_MODE_BY_DATE = 1, BA_MODE_SELECTIVE = 2, BA_MODE_ARCHIVE = 3 };
// What a comparison consumed.
enum : int { BA_ADV_SERVER = 0, BA_ADV_BOTH = 1, BA_ADV_LOCAL = 2 };

// Merges the local list of the kind with the server's entries of the directory under examination (mode 0;
// the caller started it with dtStrtExam) -> 0, the callback's answer other than 140, or a queueing failure.
int ProcList(BackupObj *obj, BackupSpec *spec, int listKind, fioDirEntry_t *local, const nfDate *since, int mode);

// The comparisons: 0 or 140 (nothing queued) or a failure; *advance tells what was consumed.
int CompareIncr(BackupObj *obj, BackupSpec *spec, const char *localName, Attrib *localAttr, const char *serverName,
                Attrib *serverAttr, int caseSensitive, int listKind, int *advance);
int ComparePartIncr(BackupObj *obj, BackupSpec *spec, const char *localName, Attrib *localAttr, const char *serverName,
                    Attrib *serverAttr, int caseSensitive, int listKind, const nfDate *since, int *advance);
int CompareSel(BackupObj *obj, BackupSpec *spec, const char *localName, Attrib *localAttr, const char *serverName,
               Attrib *serverAttr, int caseSensitive, int listKind, const nfDate *since, int *advance);

// Queues the backup of the object by its class -> 0 queued, 140 nothing queued (or queued without counting as
// found: a file-space root or a directory of another file system), or the list's code.
int BackupObjToServer(BackupObj *obj, fileSpec_t *fs, const Attrib *serverAttr, Attrib *localAttr);
// Queues the expiry of a server object, rebinding it first when its class has no backup copy group.
int baDeleteObjOnServer(BackupObj *obj, fileSpec_t *fs, Attrib *serverAttr);
// Expires a server directory whose files are not in the tree: the files the server holds in it, then the
// directory itself -> 0, 102 or a code.
int DeleteDirOnServer(BackupObj *obj, fileSpec_t *fs, Attrib *serverAttr);
// 1 when name matches the object's pattern (a missing pattern matches nothing).
int IsMatch(BackupObj *obj, const char *name, int caseSensitive);
