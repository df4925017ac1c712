// The restore object that every restore, retrieve and archive deletion runs through, the callback record and
// callback by which the engine reports each event to the user interface and takes its answer, the restore
// specification record of a request, and the list of the server's restartable restores of a node and owner.
#pragma once
#include "common/ba/barc.h"
#include "common/ba/rsverb.h"
#include "common/fio/fioattr.h"
#include "common/ut/nfdate.h"
#include "common/ut/vruint64.h"
#include <cstdint>

struct Sess_o;
struct fileSpec_t;
struct hsTable_t;
struct dirTree_t;
struct fioDirCache_t;
struct cmExpansion_t;
struct idObject_t;
struct LinkedList_t;
struct corrSTable_t;
struct restEntry_t; // one entry of the restore list, defined with the list builder

// Kinds of a restore object.
enum : uint32_t { RM_RESTORE = 0, RM_RETRIEVE = 1 };
// Operations of a restore specification.
enum : uint32_t { RM_OP_RESTORE = 0, RM_OP_RETRIEVE = 1, RM_OP_ARCHDEL = 2 };
// Versions the backup query asks for.
enum : uint32_t { RM_ACTIVE_ONLY = 1, RM_ACTIVE_AND_INACTIVE = 0xFF };
// Object-type filter.
enum : uint32_t { RM_FILTER_FILES = 1, RM_FILTER_DIRS = 2, RM_FILTER_ANY = 0xFF };
// Replace modes: prompt, replace all, replace none, replace all including objects whose access was denied.
enum : uint8_t { RM_REPLACE_PROMPT = 1, RM_REPLACE_ALL = 2, RM_REPLACE_NONE = 3, RM_REPLACE_FORCE = 4 };
// Overwrite states: existing objects are checked, overwritten, overwritten after making them writable.
enum : uint8_t { RM_OVERWRITE_CHECK = 0, RM_OVERWRITE = 1, RM_OVERWRITE_FORCE = 2 };
// Mount-prompt modes of a specification.
enum : uint32_t { RM_MOUNT_ASK = 1, RM_MOUNT_NOASK = 2 };

// Callback codes.
enum : int {
    RC_CB_START = 1,
    RC_CB_RESTORING = 2,
    RC_CB_RESTORED = 3,
    RC_CB_FAILED = 4,
    RC_CB_EXISTS = 5,
    RC_CB_DISKFULL = 6,
    RC_CB_ACCESS = 7,
    RC_CB_MEDIAWAIT = 8,
    RC_CB_FINISHED = 9,
    RC_CB_WAKEUP = 10,
    RC_CB_UNAVAILABLE = 11,
    RC_CB_READONLY = 12,
    RC_CB_DIRRESTORED = 13,
    RC_CB_TOOLARGE = 14,
    RC_CB_WAITINGMEDIA = 15,
    RC_CB_WAITINGFILES = 16,
    RC_CB_NORESTART = 17,
    RC_CB_FILESPROCESSED = 18,
    RC_CB_NULLSYMLINK = 19,
    RC_CB_REOPEN_FIRST = 20,
    RC_CB_REOPEN_LAST = 24,
};
// Answers of the callback beyond continue (140) and abort (101): RC_ANS_* (barc.h).
// Media-wait modes, also the answers to a mount prompt.
enum : uint32_t {
    RM_MEDIA_ASK = 908,
    RM_MEDIA_WAIT = 909,
    RM_MEDIA_SKIP_OBJECT = 910,
    RM_MEDIA_SKIP_VOLUME = 911,
    RM_MEDIA_SKIP_ALL = 912,
};
// Data kinds of the wake-up event: before the output opens, plain data, expanded data, compressed data.
enum : int { RC_DATA_NONE = 0, RC_DATA_PLAIN = 1, RC_DATA_EXPANDED = 2, RC_DATA_COMPRESSED = 3 };

// The code a skipped object ends with, and a restart entry whose source names no file space the server knows:
// RC_SKIPPED and RC_RESTART_NO_FILESPACE (barc.h).

constexpr uint32_t RM_NAME_SIZE = 65;
constexpr uint32_t RM_DESCRIPTION_SIZE = 255;
constexpr uint32_t RM_VOLUME_SIZE = 101;
constexpr uint32_t RM_SOURCE_SIZE = 1025;
constexpr uint32_t RM_DESTINATION_SIZE = 1027;
constexpr uint32_t RM_LIST_GROWTH = 1024;
// Output buffer of the expander: large buffers, or not.
constexpr uint32_t RM_LARGE_DATA_BUFFER = 0xFFFF4;
constexpr uint32_t RM_DATA_BUFFER = 32768;

// What the engine tells the user interface about the object an event concerns; filled before every event.
struct rCallBackData {
    uint32_t fsID;
    const char *srvPath;
    const char *srvName;
    const char *targetFs;
    const char *targetPath;
    const char *targetName;
    Attrib *attr;
    vrUint64_t examined;        // query answers read so far
    uint8_t replaceMode;        // of the specification when the event was raised
    uint32_t skipAccessPrompts; // 1 after an access prompt was answered 905
    uint32_t volumeSkipOffered; // 1 in the server-driven restore: the mount prompt may offer 911
    uint32_t secondMountWord;
    const char *volume[2];
    Sess_o *sess;
    const char *reopenText; // time text of the last reopen event
    uint32_t hasDestination;
    fileSpec_t *target;
};

// (code, record, caller data, return code, bytes, microseconds, data kind) -> the answer.
typedef int (*rCallback_t)(int code, rCallBackData *record, void *callerData, int rc, vrUint64_t bytes,
                           double microseconds, int kind);

// A node of the hard-link table: the slot of the first entry of one hard-link group.
struct hardLinkNode_t {
    hardLinkNode_t *next;
    uint32_t slot;
};

struct RestoreObj {
    Sess_o *sess;
    uint32_t kind; // RM_RESTORE or RM_RETRIEVE
    uint32_t activeState;
    uint32_t objTypeFilter;
    restEntry_t **restList; // heap block of slots, grown RM_LIST_GROWTH at a time
    hsTable_t *hashTable;
    rCallBackData *cbData;
    void *callerData;
    hardLinkNode_t *hardLinks; // in the object's pool
    uint32_t busy;
    uint32_t count;
    uint32_t capacity;
    uint32_t chained;
    int32_t pool; // MEMPOOL_INVALID when none
    cmExpansion_t *expansion;
    unsigned char *dataBuf;
    uint32_t dataBufSize;
    dirTree_t *dirTree;
    uint32_t unavailable;
    uint32_t mediaWait;
    char lastVolume[2][RM_VOLUME_SIZE];
    idObject_t *idCache;
    rCallback_t callback; // may be null for an archive deletion
    // The pick list: every entry of the restore list and of its hard-link groups in name order, in the pool.
    restEntry_t **pickList;
    uint32_t pickCount;
    // The directory the run writes below, held open; each target's directory is reached afresh below it (see
    // fioDirCache_t for what it promises). Closed at the end of a run.
    fioDirCache_t *dirCache;
};

// The request of one restore, retrieve or archive deletion; owned by the caller.
struct restSpec_t {
    fileSpec_t *source;
    fileSpec_t *dest;   // null: to the place each object came from
    uint32_t operation; // RM_OP_*
    uint8_t replaceMode;
    uint8_t overwrite;
    uint32_t mountPrompt;
    uint32_t subdir;
    uint32_t volInfo;
    uint32_t pick;
    uint32_t latest;
    uint32_t serverDriven;
    uint32_t inactive;
    uint32_t filesOnly;
    uint32_t dirsOnly;
    uint32_t ifNewer;
    uint32_t restart;
    uint32_t followLinks;
    uint32_t wildcards;
    uint32_t wholeDir;
    uint32_t fromDateSet;
    uint32_t toDateSet;
    uint32_t pitSet;
    nfDate fromDate;
    nfDate toDate;
    nfDate pitDate;
    uint32_t preservePath; // 0 none, 1 subtree, 2 complete, 3 no base
    uint32_t somethingAdded;
    uint32_t flattened;
    uint32_t useDirTree;
    uint32_t existingLen; // leading part of the target path that exists locally
    char description[RM_DESCRIPTION_SIZE];
    char node[RM_NAME_SIZE];
    char owner[RM_NAME_SIZE];
};

// One restartable restore of the server.
struct RestartEntry_t {
    void *listNode;
    char node[RM_NAME_SIZE];
    char owner[RM_NAME_SIZE];
    nfDate pitDate;
    nfDate startDate;
    uint8_t objectTypes;
    uint8_t promptMode;
    uint8_t form;
    uint8_t skipFlag;
    uint8_t reserved1;
    uint8_t reserved2;
    uint32_t txnByteLimit;
    uint32_t confirmFileSize;
    uint8_t preservePath;
    uint8_t replaceMode;
    uint8_t subdir;
    uint8_t ifNewer;
    uint32_t restoreId;
    char source[RM_SOURCE_SIZE];
    char dest[RM_DESTINATION_SIZE];
};

struct RestartList_t {
    uint16_t (*GetNumEntries)(RestartList_t *list);
    RestartEntry_t *(*GetItemAt)(RestartList_t *list, uint16_t index);
    // Stores an entry from the server's answer: its settings, options-info string of length bytes, node and
    // owner -> the entry, or null when it cannot be stored or the string is malformed.
    RestartEntry_t *(*AddRestartItem)(RestartList_t *list, const OptionsInfo_t *info, const unsigned char *optString,
                                      uint16_t optLength, const char *node, const char *owner);
    struct {
        LinkedList_t *entries;
        int32_t pool;
    } priv;
};

// A new restore object for the signed-on session, or null when any part of it cannot be made.
RestoreObj *new_RestoreObj(Sess_o *sess, uint32_t kind, rCallback_t callback, void *callerData);
void delete_RestoreObj(RestoreObj *ro);
void rmSetrpType(RestoreObj *ro, uint32_t kind);
void rmSetCallback(RestoreObj *ro, rCallback_t callback);
void rmSetactiveState(RestoreObj *ro, uint32_t state);
// Destroys the name hash table and the pool with the pick list; the slot array is released by the list's discard.
void rmDestroyMemPool(RestoreObj *ro);

// Clears the record and fills it with the session's node and owner, the operation and copies of both
// specifications -> 0, or 102.
int rmInitDefaultSpec(RestoreObj *ro, restSpec_t *spec, const fileSpec_t *source, const fileSpec_t *dest,
                      uint32_t operation);
// Derives the object's query settings from the flags the command has set -> 0, or 102.
int rmInitFinalSpec(RestoreObj *ro, restSpec_t *spec);
// Deletes the copies of the specifications; a null record is accepted.
void rmDestroyRestSpec(restSpec_t *spec);

RestartList_t *new_RestartList();
void delete_RestartList(RestartList_t *list);
// Asks the server for the restartable restores of node and owner -> 0 with entries added, 2 when there are
// none, -1 when an entry could not be stored, or the failure of the query. The list stays the caller's.
int rmGetRestartList(Sess_o *sess, const char *node, const char *owner, RestartList_t *list);
// Fills a cleared specification from a restartable restore -> 0, or 133 when its source does not resolve to a
// file space the server knows. table is the server's file-space table, handed to the operand parser.
int rmInitRestartObjs(RestoreObj *ro, restSpec_t *spec, const RestartEntry_t *entry, corrSTable_t *table);

// 1 when the target path of the restore exists locally, else 0; *length is the length of the longest leading
// part of the path that exists (0 when none).
int DoesTargetPathExist(const fileSpec_t *source, const fileSpec_t *dest, uint32_t *length);

// Raises one event through the object's callback with the record as it stands -> the answer; 140 when the
// object has no callback.
int rmRaise(RestoreObj *ro, int code, int rc, vrUint64_t bytes = {0, 0}, double microseconds = 0.0, int kind = 0);
