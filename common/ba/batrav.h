// The walk of a backup through a file space: the server's active inventory of a file space, a directory tree or
// one directory loaded into the backup object's inventory tree (or a list for one directory), and the local
// directories read from the operand's directory downwards, filtered, merged with the inventory and descended.
#pragma once
#include "common/ba/barc.h"
#include <cstdint>
#include "common/ba/baobj.h"
#include "common/fio/fiodir.h"
#include "common/ut/nfdate.h"

// Kinds of inventory loaded.
enum : int { BA_FILL_FILES = 1, BA_FILL_DIRS = 2 };
// What a filter answers to drop an object: BA_RC_FILTERED (barc.h).

// One stored file of a server directory list (newest response first).
struct baSrvEntry_t {
    baSrvEntry_t *next;
    Attrib attrib;
    char name[1]; // allocated with the entry
};

typedef int (*baFilter_t)(BackupObj *obj, const Attrib *attr);

// Loads the active inventory of the kind into obj->dirTree, reopening a lost session -> 0 or a code.
int FillDirTree(BackupObj *obj, int kind, BackupSpec *spec);
int FillDirTree2(BackupObj *obj, int kind, BackupSpec *spec);
// The active files the server holds in the directory named by dir's path, in pool -> 0 or a code.
int GetServerDirList(BackupObj *obj, int32_t pool, fileSpec_t *dir, baSrvEntry_t **list);
// One directory of an incremental (by date when since is given), then its subdirectories.
int PrivIncrFileSpace(BackupObj *obj, BackupSpec *spec, const nfDate *since);
// One directory of a selective backup or archive, then its subdirectories.
int PrivSelBack(BackupObj *obj, BackupSpec *spec);
// Unlinks the entries the filter drops, each reported as processed -> 0, or the callback's answer or a ping's code.
int FilterObjList(BackupObj *obj, fioDirEntry_t **list, const char *fsName, const char *path, baFilter_t filter);
int DirFilter(BackupObj *obj, const Attrib *attr);
int FileFilter(BackupObj *obj, const Attrib *attr);
// A duplicate of a file specification in a pool of its own, deleted with the holder (spec null: no memory).
struct baSpecDup {
    fileSpec_t *spec;
    explicit baSpecDup(const fileSpec_t *from);
    ~baSpecDup();
    baSpecDup(const baSpecDup &) = delete;
    baSpecDup &operator=(const baSpecDup &) = delete;
};

// The name of the object's owner (buffer of ID_NAME_SIZE bytes) -> true when a name was found.
bool baOwnerName(BackupObj *obj, const Attrib *attr, char *name);
