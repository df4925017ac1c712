// Server inventory tree: an in-memory directory tree of one file space, named by path components, each
// directory holding a sorted list of subdirectories and a sorted list of files with their attribute records.
// The incremental backup loads the server's inventory into it and examines it one directory at a time; the
// queries, the transaction list and the restore list keep directories in it too. Everything comes from pools.
#pragma once
#include "common/ba/barc.h"
#include <cstdint>
#include "common/fio/fioattr.h"

struct fileSpec_t;

// Flags byte of a directory node.
constexpr uint8_t DT_HAS_ATTRIB = 0x80; // the node's attribute record is valid

// Size of the lookup's working copy of a path: the path and two zeros, so paths of at most 1022 bytes.
constexpr uint32_t DT_PATH_SIZE = 1024;
// Size of the paths that the walk and the directory iteration build.
constexpr uint32_t DT_WALK_PATH_SIZE = 1280;
// Levels the directory iteration follows.
constexpr int DT_MAX_LEVELS = 512;

// Codes of the tree beyond the shared ones.
constexpr int DT_RC_NOT_FOUND = 1;  // a directory lookup found no such directory
constexpr int DT_RC_HAD_ATTRIB = 1; // dtInsDir: the directory already had attributes; nothing given to store
constexpr int DT_RC_NO_ENTRY = -1;  // a file entry or server record could not be allocated
// DT_RC_MISSING_DIR and DT_RC_PATH_TOO_LONG: barc.h.

// Kinds of dtGetNext.
enum : int { DT_NEXT_DIR = 1, DT_NEXT_FILE = 2 };
// Modes of dtSetCompare.
enum : int { DT_CASE_SENSITIVE = 1, DT_CASE_INSENSITIVE = 2 };

// A file entry: the link to the next entry, the name, zero-terminated, and right after it the attribute record
// in the tree's packed form (the fields most files share kept once per tree, the rest as short numbers). Entries
// are laid end to end without padding, so the link is kept as bytes (read and written by dirtree.cpp only).
struct dirFile_t {
    unsigned char link[sizeof(dirFile_t *)];
    char name[1];
};

// The records' shared parts, one per distinct combination (dirtree.cpp).
struct dtShapeTable_t;

struct dirNode_t {
    dirNode_t *next;     // next sibling in the parent's subdirectory list
    dirNode_t *firstSub; // head of this directory's subdirectory list
    // Hints of the subdirectory list this node heads, valid in the list's first node only: its last node and
    // the node the last lookup step in the list found or created.
    dirNode_t *tail;
    dirNode_t *finger;
    dirFile_t *firstFile;
    dirFile_t *lastFile;
    const uint8_t *attrib;   // the directory's record, packed as a file entry's; set when DT_HAS_ATTRIB is
    ServerAttrib *srvAttrib; // copy of the server's record of the directory in the allocation pool, or null
    uint8_t flags;
    char name[1]; // the component with its leading delimiter, zero-terminated; empty for the root
};

struct dirTree_t {
    dirNode_t *root;
    int32_t allocPool;       // file entries and server records; dtChgMemPool replaces it
    int32_t ownPool;         // the tree's own pool: this record and the directory nodes
    dirNode_t *currentDir;   // node of the last lookup; the examination's cursor over subdirectories
    dirFile_t *currentFile;  // entry of the last dtFindFile; the examination's cursor over files
    char *cachedPath;        // the last path a cached lookup resolved (in cachedPathBuf), or null
    dirNode_t *cachedParent; // node of the cached path's parent directory, or null
    uint32_t fsID;
    char *fsName;                   // copy of the file-space name, or null
    uint32_t useAltName;            // 1: directory names are matched against the alternate names of the nodes
    char primaryPath[DT_PATH_SIZE]; // alternate-name mode: primary names of the nodes the last lookup matched
    dirNode_t *cachedNode;          // node of the cached path
    dirNode_t *lookupDir;           // directory whose list the current file of the last dtFindFile belongs to
    dtShapeTable_t *shapes;         // shared parts of the file records, in the tree's own pool; null until needed
    unsigned char *spare;           // unused end of the block of the allocation pool that file entries come from
    uint32_t spareBytes;
    char cachedPathBuf[DT_PATH_SIZE];
};

// Callback of dtWalk: (callback data, file specification, attribute record) -> 0 to go on, else the result.
typedef int (*dtWalkCallback_t)(void *cbData, fileSpec_t *spec, Attrib *attrib);

// A new empty tree for the file space, or null (traced) when its pool or root cannot be had.
dirTree_t *dtCreate(uint32_t fsID, const char *fsName);
void dtDestroy(dirTree_t *tree);

// Finds or creates the directory of path and stores the records given: 0; DT_RC_HAD_ATTRIB when it had
// attributes and no server record was given; DT_RC_NO_ENTRY when the server record cannot be copied; 102;
// DT_RC_PATH_TOO_LONG.
int dtInsDir(dirTree_t *tree, const char *path, const Attrib *attrib, const ServerAttrib *srvAttrib);
// Inserts the file into the directory of path (created as needed), or replaces its attribute record when the
// name is there already: 0, DT_RC_NO_ENTRY, 102, DT_RC_PATH_TOO_LONG, 109 for a missing name or record.
int dtInsFile(dirTree_t *tree, const char *path, const char *name, const Attrib *attrib);
// 1 and the record copied to attrib (when not null) when the file is in the tree, else 0.
int dtFindFile(dirTree_t *tree, const char *path, const char *name, Attrib *attrib, int useCache);
void dtInitFindFile(dirTree_t *tree);

// Examination of one directory: dtStrtExam sets the cursors to the directory's first subdirectory and first
// file (1), clears them for an absent directory (0), or with a null path puts the root itself as the only
// directory (1). dtGetNext copies the record at the cursor of the kind, advances it and returns the name;
// null when the cursor is exhausted or the kind is unknown.
int dtStrtExam(dirTree_t *tree, const char *path);
const char *dtGetNext(dirTree_t *tree, int kind, Attrib *attrib);

// Calls back for everything below the directory named by the specification's path and name: each
// directory's files, then each subdirectory's contents followed by the subdirectory itself when it has
// attributes. The specification passed is a duplicate with path and name set to the object's, a file's record a
// copy that the callback may change. -> 0 when the directory is absent or the walk ends, the first non-zero
// callback result, or 102.
int dtWalk(dirTree_t *tree, const fileSpec_t *spec, dtWalkCallback_t callback, void *cbData);

// Pre-order iteration over every directory: the first call names the tree, the next ones pass null. path
// (DT_WALK_PATH_SIZE bytes) receives the directory's parent path, *name its name, *attrib and *srvAttrib its
// records when it has attributes (else null; either pointer may be null; *attrib is a copy that the next call
// overwrites), *depth its level (root 0) and
// *lastSibling 1 when no sibling follows. -> 0, or 121 when every directory has been returned. One iteration
// runs at a time in the process; a first call abandons the previous one.
int dtGetSubDir(dirTree_t *tree, char *path, const char **name, Attrib **attrib, ServerAttrib **srvAttrib, int *depth,
                int *lastSibling);
// Directory nodes, the root included.
uint32_t dtCountSubDirs(dirTree_t *tree);
// 0 with out empty when every directory of path exists with attributes; DT_RC_MISSING_DIR with out holding
// the path through the first directory that is missing or has none. out holds DT_PATH_SIZE bytes.
int dtFindMissingDir(dirTree_t *tree, const char *path, char *out);

// Sets the allocation pool -> the previous one. The caller swaps the previous pool back before dtDestroy and
// destroys its own pool itself; entries allocated while it was in place die with it.
int32_t dtChgMemPool(dirTree_t *tree, int32_t pool);
int dtSetUseAltName(dirTree_t *tree, uint32_t flag);
// *path = the primary-name path in alternate-name mode, else the cached path ("" when none) -> 0.
int dtDirPath(dirTree_t *tree, const char **path);
// The name comparison of every tree: DT_CASE_SENSITIVE (the default) or DT_CASE_INSENSITIVE -> the previous
// mode; another mode is traced and changes nothing. tree is not used and may be null.
int dtSetCompare(dirTree_t *tree, int mode);
// Every directory on its own trace line, indented three blanks per level below the root.
void dtPrintDirTree(dirTree_t *tree);
