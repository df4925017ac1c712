// The restore list of a restore object: one entry per object version a restore will bring back, with the
// server's attributes, its restore-order key and the names it is written under. Hard-linked files are grouped
// behind the first entry of their file. The list is sorted into the server's restore order for the run, or by
// name for a pick list, where duplicate versions of one name are marked done.
#pragma once
#include "common/ba/restobj.h"
#include "common/fio/fioattr.h"
#include "common/ut/vruint64.h"
#include <cstdint>

struct dirTree_t;

// The query restore keeps one per object until the run ends: the fields stand widest first and the switches
// take a byte each, so that little goes to alignment.
struct restEntry_t {
    vrUint64_t objId;     // the server's id of this version
    uint32_t orderKey[5]; // restore-order key, most significant word first
    uint32_t fsID;        // source file space
    Attrib attr;
    char *srvPath;         // interned
    char *srvName;         // pool copy
    char *targetFs;        // interned
    char *targetPath;      // interned; the server path when none was given
    char *targetName;      // pool copy; the server name when none was given
    restEntry_t *nextLink; // next member of the same hard-link group
    uint32_t connection;
    uint8_t tsaType;
    uint8_t nameSpace;
    uint8_t done;           // finished, skipped or a duplicate: never sent again
    uint8_t mountWait;      // ask the server to wait for volume mounts
    uint8_t active;         // active version
    uint8_t hasDestination; // the restore names a destination
    uint8_t restored;       // written completely by this run (directories get their times again at its end)
};

// Trace switch of the list: every added entry and the order self-check.
extern uint16_t RP_DEBUG;

// Adds one entry -> 0, 102 (out of memory; the list's pool is gone and the list must be discarded) or 131
// (the object is busy). Null target path or name: the server's.
int rpAdd(RestoreObj *ro, restSpec_t *spec, uint32_t fsID, const char *srvPath, const char *srvName,
          uint32_t connection, uint8_t tsaType, uint8_t nameSpace, const char *targetFs, const char *targetPath,
          const char *targetName, const Attrib *attr, const ServerAttrib *sAttr);
// The server-driven restore's add of an object with more than one link, named by its target: the object is
// chained behind an earlier entry of the same file (*found 1, *linkTarget a new specification of that entry's
// target, the caller's to delete) or starts a group of its own (*found 0). -> 0, or 102 (the list is gone).
int rpAddHL(RestoreObj *ro, restSpec_t *spec, uint32_t fsID, const char *srvPath, const char *srvName,
            const fileSpec_t *target, const Attrib *attr, const ServerAttrib *sAttr, int *found,
            fileSpec_t **linkTarget);
// Frees the slot array; the entries stay in the pool until it is destroyed.
void rpDestroyRestList(RestoreObj *ro);

// 1 when the entry and the object of file space fsID are links of one file.
int SameLink(const restEntry_t *entry, const Attrib *attr, uint32_t fsID);
// A new specification (a pool of its own) of the entry's target, or null.
fileSpec_t *GetDestName(const restEntry_t *entry);

// Restore order: ascending restore-order key.
void SortRestList(restEntry_t **slots, uint32_t count);
// Name order: file-space id, server path, server name, newest insert date first.
void rpSortUnique(RestoreObj *ro);
// The same order for any array of entries (the pick list's, which holds the hard-link members too).
void rpSortByName(restEntry_t **slots, uint32_t count);
// On a list in name order: every entry but the first not-done one of a name is marked done (only
// directories when dirsOnly is 1); repeated names inside a hard-link group too.
void MakeUnique(restEntry_t **slots, uint32_t count, int dirsOnly);
// Order of lists whose file spaces have target-service-agent type 6: directories first by name, a ".SCHEMA"
// directory at the very front, then the rest in restore order.
void nwSortRestList(restEntry_t **slots, uint32_t count);

// The target of the object with server path hl and name ll that the query of source found: a new
// specification (a pool of its own) of the object itself when dest is null, else below or at dest as the
// preserve-path mode says; may set the specification's flattened-target flag. Null when out of memory or
// when the target path would not fit a working buffer.
fileSpec_t *MakePreservePath(restSpec_t *spec, const char *hl, const char *ll, const fileSpec_t *source,
                             const fileSpec_t *dest);

// Traces every entry and whether the keys ascend strictly (debug only).
void TestRestList(restEntry_t **slots, uint32_t count);
void DebugRestEntry(const restEntry_t *entry);

// Query kinds of the response reader.
enum : int { RP_QUERY_BACKUP = 0, RP_QUERY_ARCHIVE = 1 };
// Reads the answers of one backup or archive query of source into the list: each object given its target,
// the date window (restore), the if-newer and replace-none tests (code 5 raised, the object left out), the
// directories the preserve-path rules need; the server paths of added objects go into tree when one is given.
// -> 0 at the end of the answers, 101 when the callback stopped it (the server's stream drained), or the
// failure of a read or an add (the stream drained).
int GetFiles2RestoreRetrieve(RestoreObj *ro, restSpec_t *spec, fileSpec_t *source, const fileSpec_t *dest,
                             dirTree_t *tree, int kind);

// Builds the list of a restore, retrieve or archive deletion by query: the source, its subtree with
// subdirectories, and for restore and retrieve the parent directories the targets need (through the server
// directory tree when a subtree is restored) and the volume information when asked. -> 0, 2 when nothing
// matched, 101 when the callback stopped it, or the failure of a query or an add. Whether anything was added is
// in the specification's something-added flag.
int rpBuildRestList(RestoreObj *ro, restSpec_t *spec);
// Queries the parent directories of the source, from the nearest up, while the preserve-path rules need them
// and their targets do not exist -> 0, or the failure of a transaction start or a query.
int GetTopLevelDir2Restore(RestoreObj *ro, restSpec_t *spec);
int GetTopLevelDir2Retrieve(RestoreObj *ro, restSpec_t *spec);
// Adds the one object that the specification's source names, with the attributes the caller holds, and then
// (restore and retrieve) the parent directories its target needs; operation RM_OP_*. -> 0 (also when the object
// is left out by the date window or an existing target), 101, or a failure code.
int rpBuildOneFile(RestoreObj *ro, restSpec_t *spec, Attrib *attr, ServerAttrib *sAttr, uint32_t operation);
// The parents of a restore by directory tree: the source path put into the tree, and afterwards every directory
// of the tree that holds no listed directory, queried and added while the preserve-path rules need it and its
// target does not exist. -> 0, or the failure of a step.
int GetTopLevelDir(const fileSpec_t *source, dirTree_t *tree);
int AddRemainingDirs(RestoreObj *ro, restSpec_t *spec, dirTree_t *tree);
// The volume information of the source's file space (its own directory), queried and added so that it lands on
// the destination directory, or on the file space itself without a destination -> the query's code; a query
// that cannot be sent leaves it out.
int GetVolInfo(RestoreObj *ro, restSpec_t *spec);
