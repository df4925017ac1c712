// The server file-space table: the client's in-memory copy of the file spaces the server holds for one node
// (id, name, type, drive byte, file-space information, last incremental backup dates), filled by one
// file-space query, searched by id or name, and kept up to date entry by entry when a backup registers a file
// space. A record of operation slots over a private block; every entry lives in the table's memory pool.
#pragma once
#include "common/ut/nfdate.h"
#include <cstdint>

struct Sess_o;
struct fileSpec_t;
struct LinkedList_t;
struct llNode_t;

// Longest file-space name an entry keeps (a longer one is cut) and the size of the name buffers of a query.
constexpr uint32_t CT_FSNAME_MAX = 1025;
constexpr uint32_t CT_FSNAME_BUFSIZE = 1024;
// Size of the type buffer of a query record (types of up to 31 characters) and of the file-space information.
constexpr uint32_t CT_FSTYPE_BUFSIZE = 32;
constexpr uint32_t CT_FSINFO_LEN = 8;

// One server file space.
struct _CorrServerInfo {
    llNode_t *listItem; // the list node that holds the entry
    uint32_t fsID;
    char *filespaceName;
    char *fsAccess; // for server entries the same string as filespaceName
    char *filespaceType;
    char drive; // the server's drive byte; this platform registers '/'
    uint16_t fsWord;
    nfDate backStartDate;                // start of the last incremental backup; all zero when none
    nfDate backCompleteDate;             // its completion; all zero when none
    unsigned char fsInfo[CT_FSINFO_LEN]; // last byte: drive number (1 = A, 0 = none)
    uint32_t reserved;
};

// One file space as it travels between the server query, the table and the registration code.
struct fsQryInfo {
    char *fsName;         // caller buffer of CT_FSNAME_BUFSIZE bytes
    uint32_t driveNumber; // an 8-bit value
    uint32_t fsID;
    char *fsType;          // caller buffer of CT_FSTYPE_BUFSIZE bytes
    unsigned char *fsInfo; // caller buffer of which CT_FSINFO_LEN bytes are used
    nfDate backStartDate;
    nfDate backCompleteDate;
    char drive;
    uint16_t fsWord;
    uint32_t changed; // 1: registration added the file space; 0: it only refreshed it
};

struct corrSTablePriv;

struct corrSTable_t {
    int (*ctGetTable)(corrSTable_t *table);
    int (*ctRemTable)(corrSTable_t *table);
    int (*ctCheckAddFileSpace)(corrSTable_t *table, const char *fsName, uint32_t driveNumber, uint32_t *idOut,
                               fileSpec_t *spec);
    uint32_t (*ctGetNumEntries)(corrSTable_t *table);
    _CorrServerInfo *(*ctGetNextItem)(corrSTable_t *table, _CorrServerInfo *previous);
    _CorrServerInfo *(*ctFindItem)(corrSTable_t *table, uint32_t fsID, const char *fsName);
    uint32_t (*ctGetfsID)(corrSTable_t *table, const _CorrServerInfo *entry);
    char *(*ctGetFilespaceName)(corrSTable_t *table, const _CorrServerInfo *entry);
    char *(*ctGetFsAccess)(corrSTable_t *table, const _CorrServerInfo *entry);
    char *(*ctGetFilespaceType)(corrSTable_t *table, const _CorrServerInfo *entry);
    // Writes the drive letter, ':' and a NUL: three bytes.
    void (*ctGetDriveLetter)(corrSTable_t *table, const _CorrServerInfo *entry, char *buffer);
    nfDate *(*ctGetBackStartDate)(corrSTable_t *table, const _CorrServerInfo *entry, nfDate *date);
    nfDate *(*ctGetBackCompleteDate)(corrSTable_t *table, const _CorrServerInfo *entry, nfDate *date);
    // The entries in byte-wise name order: a heap array (vrkFree) of ctGetNumEntries pointers, or null.
    _CorrServerInfo **(*ctMakeIndexArray)(corrSTable_t *table);
    corrSTablePriv *privData;
};

struct corrSTablePriv {
    LinkedList_t *tableHandle; // the entries, without an item destructor
    int32_t pool;              // 2 KB blocks; holds every entry and its strings
    Sess_o *sess;              // the session through which the table queries
    char *nodeName;            // heap copy: the node whose file spaces the table holds
};

// A new empty table for nodeName's file spaces, queried through sess; null when memory runs out.
corrSTable_t *new_CorrSTable(Sess_o *sess, const char *nodeName);
void delete_CorrSTable(corrSTable_t *table);

// Makes later reloads query nodeName's file spaces through sess.
void ctTempSetFromNode(corrSTable_t *table, Sess_o *sess, const char *nodeName);

// 1 when a file space of this drive byte and type belongs to this platform's kind (drive 0 or '/', not one
// of the other platforms' name-space and directory-tree types), else 0.
int fsIsFSTypeSupported(char drive, const char *type);
