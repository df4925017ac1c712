// The client file-space table: the local file spaces that a backup or archive may touch, one entry per mounted
// file system delivered by the local file-space list or named by an operand, with its name, the path through
// which it is reached, its type, its remote, removable and cluster-disk flags, its size figures and the server
// file-space id it has been associated with. The local twin of the server file-space table: a record of
// operation slots over a private block; every entry and its texts live in the table's memory pool.
#pragma once
#include "common/ba/barc.h"
#include <cstdint>
#include "common/ut/vruint64.h"

struct fileSpec_t;
struct LinkedList_t;
struct llNode_t;

// Selection mask of the iteration and the fill.
enum : uint16_t { CT_SEL_LOCAL = 1, CT_SEL_REMOTE = 2, CT_SEL_REMOVABLE = 4, CT_SEL_ALL = 0xFF };
// A file space that cannot be examined: CT_RC_FS_NOT_EXAMINED (barc.h).

// One local file space.
struct _CorrCInfo {
    llNode_t *listItem;  // the list node that holds the entry
    _CorrCInfo *corrCID; // the entry's own address, its identifier while the table is not emptied
    char *name;          // the file-space name
    char *type;          // the file-system type text
    char delimiter;
    uint16_t fsWord;
    char driveLetter; // not set on this platform
    vrUint64_t fsCapacity;
    vrUint64_t fsOccupancy;
    double fsGUICapacity; // kilobytes, rounded
    uint32_t fsBlockSize;
    uint32_t fsPercntUsed;
    uint32_t remote;    // network and unknown types
    uint32_t removable; // removable media
    uint32_t namePresent;
    uint32_t labelPresent;
    uint32_t duplicateName; // another entry has this name with another access path
    uint32_t status;        // chooses the name of an entry without one; a backup refuses such an entry
    uint32_t infoWord1;
    vrUint64_t fsRootInode;
    uint32_t driveType;      // 2 network, 5 removable, else 0
    uint32_t associatedFsID; // the server file-space id, 0 until associated
    char *access;            // the path through which the file space is reached: the search key
    char *serverName;
    char *targetService;
    uint32_t infoWord2;
    uint32_t clusterDisk;
    char *label; // or null
};

struct corrCTablePriv {
    LinkedList_t *list; // the entries in the order they were added, without an item destructor
    int32_t pool;       // every entry and its texts; -1 once released
};

struct CorrCTable {
    int (*ctGetTable)(CorrCTable *table, uint16_t typeMask);
    int (*ctRemTable)(CorrCTable *table);
    // The entry whose access is the specification's file space, added first when there is none
    // -> 0, 124 (the file space cannot be examined; nothing added, *corrCID untouched) or 102.
    int (*ctCheckAddFileSpace)(CorrCTable *table, fileSpec_t *spec, _CorrCInfo **corrCID);
    uint32_t (*ctGetNumEntries)(CorrCTable *table);
    _CorrCInfo *(*ctGetNextItem)(CorrCTable *table, _CorrCInfo *previous, uint16_t mask);
    // By corrCID (no search), else by name, else by access; the first key given wins.
    _CorrCInfo *(*ctFindItem)(CorrCTable *table, _CorrCInfo *corrCID, const char *name, const char *access);
    _CorrCInfo *(*ctGetcorrCID)(CorrCTable *table, const _CorrCInfo *entry);
    char *(*ctGetFilespaceName)(CorrCTable *table, const _CorrCInfo *entry);
    char *(*ctGetFilespaceAccess)(CorrCTable *table, const _CorrCInfo *entry);
    char *(*ctGetFilespaceType)(CorrCTable *table, const _CorrCInfo *entry);
    // Writes the drive letter, ':' and a NUL: three bytes.
    void (*ctGetDriveLetter)(CorrCTable *table, const _CorrCInfo *entry, char *buffer);
    uint32_t (*ctGetAssociatedFsID)(CorrCTable *table, const _CorrCInfo *entry);
    void (*ctSetAssociatedFsID)(CorrCTable *table, _CorrCInfo *entry, uint32_t fsID);
    uint32_t (*ctIsClusterDisk)(CorrCTable *table, const _CorrCInfo *entry);
    corrCTablePriv *privData;
};

// A new empty table; null when memory runs out (everything had is released).
CorrCTable *new_CorrCTable();
void delete_CorrCTable(CorrCTable *table);
