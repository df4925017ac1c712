// The backup object that one backup, archive or incremental command carries through all of its operands (the
// session, the backup callback, the transaction list, the inventory tree of the running incremental, the name
// pattern) and the backup specification record that says what one operand is and how it is processed.
#pragma once
#include <cstdint>
#include "common/ba/txnblock.h"

struct Sess_o;
struct fileSpec_t;
struct dirTree_t;
struct TxnList_t;

// Kinds of backup.
enum vrBackType_t : uint32_t {
    BACK_INCREMENTAL = 0,
    BACK_INCR_BY_DATE = 1,
    BACK_SELECTIVE = 2,
    BACK_ARCHIVE = 3,
};

// Inventory modes of an incremental.
enum : uint8_t {
    BA_INV_WHOLE = 1,   // the file space's whole active inventory is loaded before the walk
    BA_INV_PER_DIR = 2, // only the directories up front; each directory's files when the walk reaches it
};

// Processed-object reports between two Ping verbs.
constexpr uint16_t BA_PING_INTERVAL = 500;

struct BackupObj {
    Sess_o *sess; // not owned
    baCallback_t callback;
    void *cbData;       // not owned
    TxnList_t *txnList; // owned
    uint16_t pingCount; // processed-object reports since the last Ping
    dirTree_t *dirTree; // inventory tree of the running incremental, or null; not owned
    char *pattern;      // current name pattern in the server's encoded wildcard form (heap), or null
    uint32_t patternLen;
};

struct BackupSpec {
    fileSpec_t *fileSpec; // the operand: file space, path, name (or pattern)
    vrBackType_t backType;
    uint32_t allInDir; // every object of one directory, or a whole file space
    uint32_t wildName; // the operand's name holds wildcard characters
    uint32_t subdir;   // descend into subdirectories
    uint32_t volInfo;  // process the file-space root directory too
    uint32_t dirsOnly;
    uint32_t filesOnly;
    uint32_t sparseTree;     // the transaction list's sparse-tree setting to restore after a forced change
    const char *description; // archive description, may be empty
    uint32_t deleteFiles;    // archive: delete each local file once its copy is committed
    uint32_t objFound;       // out: the operand's object was found
    uint32_t wholeFs;        // the operand is a whole file space
    uint32_t fsRootDir;      // the operand's path is empty
    uint8_t invMode;         // BA_INV_WHOLE or BA_INV_PER_DIR
    void *callerInfo;        // the caller's; never read here
};

// A new backup object with its transaction list sized by TXNBYTELIMIT, the server's objects per transaction
// and the message level; null when memory or the list cannot be had. The fourth word is ignored.
BackupObj *baNewBackupObj(Sess_o *sess, baCallback_t callback, void *cbData, uint32_t unused);
// Frees the pattern, the transaction list and the object; null does nothing.
void baDeleteBackupObj(BackupObj *obj);
// Starts the object over for other callback data: a new transaction list, no tree, the ping counter at 0.
// -> 0, or 102 when the new list cannot be had (the object then has none).
int baResetBAObj(BackupObj *obj, void *cbData);
void *baGetCallbackDataP(BackupObj *obj);
void baSetCompressStates(BackupObj *obj, uint8_t compress, uint32_t compressAlways);
// Sets the object's name pattern (a heap copy of length bytes; null clears it) -> 0 or 102.
int baSetPattern(BackupObj *obj, const char *pattern, uint32_t length);
// Defaults: fileSpec and backType as given, sparseTree 1, invMode BA_INV_PER_DIR, every other field 0;
// callerInfo is left as it was. Returns spec.
BackupSpec *baInitDefaultSpec(BackupSpec *spec, fileSpec_t *fileSpec, vrBackType_t backType);

// Counts one processed-object report answered 140; past BA_PING_INTERVAL reports the counter starts again
// and a Ping verb is sent. -> 0, or the ping's failure.
int baCountProcessed(BackupObj *obj);
// Reports code BA_CB_PROCESSED for an item of kind 1 naming fs with attr (the answer; 140 when the object has
// no callback), and counts an answer of 140 (a failing ping is then the result).
int baReportProcessed(BackupObj *obj, fileSpec_t *fs, const Attrib *attr);
