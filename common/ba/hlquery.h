// High-level queries of the engine: the newest stored version of one directory, the directory tree of a file
// space as the server holds it, the subdirectory tree of a local directory, and the archive descriptions in
// use. Each query runs in a transaction of its own; the listings hand back one directory at a time from a tree
// built at the first call. A point-in-time date, when set, hides every version stored after it.
#pragma once
#include "common/ba/barc.h"
#include <cstdint>
#include "common/fio/fioattr.h"
#include "common/ut/nfdate.h"

struct Sess_o;
struct fileSpec_t;
struct PolicyObject;
struct LinkedList_t;

// Kinds of inventory: the repository bytes of the verbs.
enum : uint8_t { HL_ARCHIVE = 10, HL_BACKUP = 11 };

// A server that cannot answer description queries: HL_RC_NO_DESC_QUERY (barc.h).
// Bytes of the path buffers that the listings fill (the iteration's path size of the inventory tree).
constexpr uint32_t HL_PATH_SIZE = 1280;

// One archive description, in the caller's pool; the texts and values as the description query delivers them.
struct hlArchDescr_t {
    char *description;
    char *firstName; // the first name of the answer (the file space of the newest copy)
    uint32_t fsID;
    char *secondName; // the second name of the answer (the node)
    nfDate date;
    uint8_t entry;
};

// The date pointer is kept, not the value: the caller keeps the date alive until hlResettoDate.
void hlSettoDate(const nfDate *date);
void hlResettoDate();

// The newest version of one directory: spec gives the file-space id, path and name (out: the names of the
// version kept). owner null or empty: any owner. -> 0 with attr and sAttr of that version, or 0 with sAttr
// zeroed and attr untouched when none matched; else the code of the transaction, the query or the answers
// (2 when the server found nothing).
int hlQryOneObj(Sess_o *sess, uint8_t kind, fileSpec_t *spec, uint8_t state, const char *node, const char *owner,
                uint8_t flag, Attrib *attr, ServerAttrib *sAttr, const char *description);

// Server subdirectory listing. path (HL_PATH_SIZE bytes) holds the start directory on entry and the parent
// path of each directory returned. -> 0 with the first directory (the tree's root) and *count directories in
// the tree, 102, or the code of a query; the tree is gone after a failure.
int hlGetFirstServSubDir(Sess_o *sess, uint8_t kind, uint32_t fsID, uint8_t state, char *path, const char **name,
                         Attrib **attr, ServerAttrib **sAttr, uint32_t *count, const char *node, const char *owner,
                         const nfDate *date);
// -> 0 with the next directory, 121 at the end (the tree is destroyed then). *attr and *sAttr are null for a
// directory that holds stored objects but was never stored itself.
int hlGetNextServSubDir(char *path, const char **name, Attrib **attr, ServerAttrib **sAttr, int *depth,
                        int *lastSibling);

// Client subdirectory listing of the local directory dirPath (EXCLUDE.DIR applied through the policy object).
// -> 0 with the first directory (the root) and the count, 102, 128 when a path below dirPath would reach 1024
// bytes, or the directory read's code.
int hlGetFirstClntSubDir(PolicyObject *policy, const char *dirPath, char *path, const char **name, Attrib **attr,
                         uint32_t *count);
int hlGetNextClntSubDir(char *path, const char **name, Attrib **attr, int *depth, int *lastSibling);

// Appends one hlArchDescr_t (allocated from pool) per description matching the pattern to list. confirm 1
// lets a long answer go on when the server asks. -> 0; 906; 102; 907 when the server asked and confirm was not
// 1 (the list holds what came before); or the code of the transaction, the query or the answers.
int hlQryUniqueArchDescr(Sess_o *sess, LinkedList_t *list, int32_t pool, const char *pattern, const char *node,
                         const char *owner, uint8_t confirm);
// *unique = 1 when no archive copy of the node and owner carries the description, else 0. -> 0, 906, 102, or the
// code of the description query.
int hlIsDescriptionUnique(Sess_o *sess, const char *description, const char *node, const char *owner, uint8_t confirm,
                          int *unique);
