// The ordered lists of the options object: include/exclude entries, EXCLUDE.DIR and EXCLUDE.FS exclusions (each
// pushed at the head, so the statement processed last is searched first) and the DOMAIN list (appended at the
// tail, explicit names first, then the local file systems).
#pragma once
#include "common/opt/optrc.h"
#include <cstdint>

struct optionObject;
struct pmMgmtClass;

// Entry types and scopes of the include/exclude list.
enum : uint8_t { IE_INCLUDE = 1, IE_EXCLUDE = 2 };
enum : uint8_t { IE_ALL = 1, IE_ARCHIVE = 2, IE_BACKUP = 3, IE_SPACEMGMT = 4, IE_SPACEMGMT_IMPLICIT = 5 };

// Include/exclude error codes beyond those of the option rules: RC_IE_* of common/opt/optrc.h.

enum : uint32_t { IE_PATTERN_MAX = 1023, IE_COMPILED_MAX = 2048 };

struct OptInclExcl {
    OptInclExcl *nextP;
    char *mcName;     // INCLUDE: the class named after the pattern, upper case ("" for none); null for EXCLUDE
    pmMgmtClass *mcP; // resolved when the policy set arrives
    uint32_t lineNumber;
    uint32_t mode; // IE_INCLUDE or IE_EXCLUDE
    uint32_t func; // scope
    uint8_t source;
    char *rawForm;            // the pattern as written
    unsigned char pattern[1]; // compiled pattern, to the end of the block
};

struct OptDirExcl {
    OptDirExcl *nextP;
    uint32_t lineNumber;
    uint8_t source;
    char *text; // kept only in environments that keep the text
    unsigned char pattern[1];
};

struct DomainEntry {
    DomainEntry *next;
    char name[1]; // to the end of the block
};

// While option files are read, the statements already in the include/exclude lists are kept in an index so that
// the duplicate test of each new statement takes constant time instead of a walk of the list: Begin makes it
// (or, nested, keeps the one there), End drops it with the last End. Only the readers' own additions change the
// lists meanwhile.
void optInExIndexBegin(optionObject *object);
void optInExIndexEnd(optionObject *object);

// Compiles the pattern; with store 1 pushes a new entry at the head of the include/exclude list (a statement of
// the same type, scope and text already there is dropped) -> 0, 102, 109, 400 or a compile code.
int optAddIncludeExcludeEntry(optionObject *object, uint32_t store, const char *pattern, uint8_t type, uint8_t scope);
// The same on optionObjectP with store 1.
int AddIncludeExcludeEntry(const char *pattern, uint8_t type, uint8_t scope);
int optAddDirExcludeEntry(optionObject *object, const char *pattern);
int optAddFsExcludeEntry(optionObject *object, const char *pattern);
// kind 1 EXCLUDE.DIR, 0 EXCLUDE.FS.
int optAddExcludeEntry(optionObject *object, const char *pattern, int kind);
// 0 when the file-space name matches an EXCLUDE.FS entry (or there is no object), 3 when it matches none.
int optCheckFsExclude(optionObject *object, const char *fileSpaceName);
// Appends the name unless the list holds it -> 1 when it is in the list afterwards, 0 on failure.
int optAddDomainEntry(optionObject *object, const char *name, DomainEntry **head);
// (Re)builds the local part of the DOMAIN list -> 0, 1 (an entry could not be added) or 109.
int optGetLocalFS(optionObject *object);
// The file systems of this machine of the kinds in typeMask (FS_KIND_LOCAL, FS_KIND_SPECIAL of
// common/fs/fslist.h), as names in a list ending in null that the caller frees with each name; null for none.
// The file layer installs its lister when it starts (FileSubsystemInit); until then the options know of no
// file system.
using optFSLister_t = char **(*)(uint32_t typeMask);
void optSetFSLister(optFSLister_t lister);
char **optListFileSystems(uint32_t typeMask);
// 1 when the name is one of the DOMAIN entries named explicitly.
int optFSNotAllLocal(optionObject *object, const char *name);
int optRefreshLocal(optionObject *object);
// The hook where another environment qualifies a pattern with a server name; here the pattern is returned.
const char *optAddNWServerName(optionObject *object, const char *pattern, char *buffer, uint8_t *flagOut);

void optFreeInclExclList(OptInclExcl **head);
void optFreeDirExclList(OptDirExcl **head);
void optFreeDomainList(DomainEntry **head);
