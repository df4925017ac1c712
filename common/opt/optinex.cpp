// Building the include/exclude, EXCLUDE.DIR, EXCLUDE.FS and DOMAIN lists: pattern compilation with the object's
// special characters, newest statement first, duplicate statements dropped, the file-space exclusion test and the
// local part of the DOMAIN list taken from the mount table.
#include "common/opt/optinex.h"
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include "common/fs/fskind.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optcb.h"
#include "common/opt/optobj.h"
#include "common/opt/optpriv.h"
#include "common/ut/hooks.h"
#include "common/ut/pattern.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// Both bits must be set. The answer picks the pattern form and which of the paired lists a
// statement joins, so the functions that add to a list and those that then look at its head have
// to ask the same question.
bool dfsMode(const optionObject *object)
{
    return (object->privP->environment & ENV_DFS) && (object->privP->validMode & VALID_DFSINCLEXCL);
}

// Fills the object's special characters on first use. Compiling and matching both read this one
// set, so each calls here first; a pattern compiled with one set and matched with another would
// not be read the same way.
void ensureSpecialChars(optionObject *object)
{
    if (object->privP->gotSpecChars) return;
    mxSetSpecialChars(MX_UNIX_CHARS, &object->privP->specialChars);
    object->privP->gotSpecChars = 1;
}

// Compiles into buffer (IE_COMPILED_MAX bytes) -> 0 or the raw compile code, traced.
int compilePattern(optionObject *object, const char *pattern, unsigned char *buffer, int32_t *length)
{
    ensureSpecialChars(object);
    // In DFS mode the compiler is told to use the four-dot form; otherwise no form flag is passed.
    unsigned char form = dfsMode(object) ? MX_FORM_FOUR_DOTS : 0;
    int rc = mxCompile(pattern, buffer, IE_COMPILED_MAX, length, object->privP->specialChars, form);
    if (rc != RC_OK) trLogPrintf(__FILE__, __LINE__, TR_CONFIG, "Pattern compilation failed, mxCompile rc= %d\n", rc);
    return rc;
}

// Turns a failing compile code into the one the caller returns; callers come here only when the
// code is not RC_OK. The two cross-directory codes pass through unchanged. The
// double-byte-in-class code passes through for include/exclude statements but becomes
// RC_IE_PATTERN for EXCLUDE.DIR and EXCLUDE.FS, which set dbcsIsPattern.
int mapCompileCode(int rc, bool dbcsIsPattern)
{
    switch (rc) {
    case MX_RC_TOO_LONG: return RC_IE_PATTERN;
    case MX_RC_INCOMPLETE: return RC_IE_INCOMPLETE;
    case MX_RC_CROSS_NO_DELIM:
    case MX_RC_CROSS_NOT_AFTER: return rc;
    case MX_RC_DBCS_IN_CLASS: return dbcsIsPattern ? RC_IE_PATTERN : rc;
    default:
        trLogPrintf(__FILE__, __LINE__, TR_CONFIG, "Unknown error from mxCompile, rc = %d\n", rc);
        return RC_IE_PATTERN;
    }
}

// Frees an entry that is not, or no longer, linked in a list. The compiled pattern lies inside the
// entry's own block, so only the class name and the raw text need freeing separately.
void freeInclExcl(OptInclExcl *entry)
{
    if (entry->mcName) VRK_FREE(entry->mcName);
    if (entry->rawForm) VRK_FREE(entry->rawForm);
    VRK_FREE(entry);
}

// What makes two statements the same: their list, type, scope and text.
std::string statementKey(bool dfs, uint32_t mode, uint32_t func, const char *raw)
{
    std::string key;
    key += dfs ? 'd' : 'n';
    key += static_cast<char>(mode);
    key += static_cast<char>(func);
    key += raw ? raw : "";
    return key;
}

using InExIndex = std::unordered_set<std::string>;

// Null when no index is open or its allocation failed; callers then compare against the list
// itself.
InExIndex *indexOf(const optionObject *object) { return static_cast<InExIndex *>(object->privP->inExIndex); }

} // namespace

// Opens a hash index over both include/exclude lists, so that adding many statements needs no list
// walk for each. Calls nest: only the outermost builds the index, and each call on a usable object
// needs its own optInExIndexEnd.
void optInExIndexBegin(optionObject *object)
{
    if (!optObjectUsable(object)) return;
    optPrivData *priv = object->privP;
    if (priv->inExIndexDepth++ > 0) return;
    auto *index = new (std::nothrow) InExIndex;
    if (!index) return; // the lists are then walked as without an index
    const OptInclExcl *lists[] = {object->optP->fileInExList, object->optP->dfsFileInExList};
    // Position 1 is the DFS list, which gives its keys the same 'd' prefix that
    // optAddIncludeExcludeEntry uses when it looks for a duplicate.
    for (int l = 0; l < 2; ++l)
        for (const OptInclExcl *e = lists[l]; e; e = e->nextP)
            index->insert(statementKey(l == 1, e->mode, e->func, e->rawForm));
    priv->inExIndex = index;
}

void optInExIndexEnd(optionObject *object)
{
    // An end without a matching begin is ignored, which keeps the depth from going below zero.
    if (!optObjectUsable(object) || object->privP->inExIndexDepth == 0) return;
    optPrivData *priv = object->privP;
    // Inner ends only count down; the outermost deletes the index. If building it had failed, the
    // pointer is null and the delete does nothing.
    if (--priv->inExIndexDepth > 0) return;
    delete indexOf(object);
    priv->inExIndex = nullptr;
}

// Hands the pattern back unchanged, so the text compiled is the caller's own string and must not
// be freed.
const char *optAddNWServerName(optionObject *, const char *pattern, char *, uint8_t *) { return pattern; }

// Compiles the pattern, then puts a new entry at the head of the list for the current mode. A
// duplicate also returns RC_OK but leaves the head as it was, which is how optInclExclStatement
// tells the two apart.
int optAddIncludeExcludeEntry(optionObject *object, uint32_t store, const char *pattern, uint8_t type, uint8_t scope)
{
    if (!optObjectUsable(object) || !pattern) return RC_INVALID_ARG;
    if (strlen(pattern) > IE_PATTERN_MAX) return RC_INVALID_OPTION;
    auto *compiled = static_cast<unsigned char *>(VRK_MALLOC(IE_COMPILED_MAX));
    if (!compiled) return RC_NO_MEMORY;
    const char *text = optAddNWServerName(object, pattern, nullptr, nullptr);
    int32_t length = 0;
    int rc = compilePattern(object, text, compiled, &length);
    if (rc != RC_OK) {
        VRK_FREE(compiled);
        return mapCompileCode(rc, false);
    }
    // With store 0 the call only checks the pattern: compile errors have been reported by now, and
    // no list is touched.
    if (store == 0) {
        VRK_FREE(compiled);
        return RC_OK;
    }
    // The entry is cut to the compiled length instead of keeping the full work buffer. For a
    // length of 20, 23 bytes follow the pattern offset, and the zeroed allocation leaves the last
    // 3 as zeros.
    size_t size = offsetof(OptInclExcl, pattern) + static_cast<size_t>(length) + 3;
    auto *entry = static_cast<OptInclExcl *>(VRK_CALLOC(1, static_cast<int32_t>(size)));
    char *raw = entry ? VRK_STRDUP(pattern) : nullptr;
    if (!entry || !raw) {
        if (Trace[TR_CONFIG]) trNlsPrintf(__FILE__, __LINE__, 21318);
        if (entry) VRK_FREE(entry);
        VRK_FREE(compiled);
        return RC_NO_MEMORY;
    }
    entry->mode = type;
    entry->func = scope;
    entry->rawForm = raw;
    memcpy(entry->pattern, compiled, static_cast<size_t>(length));
    VRK_FREE(compiled);

    const bool dfs = dfsMode(object);
    OptInclExcl **head = dfs ? &object->optP->dfsFileInExList : &object->optP->fileInExList;
    if (InExIndex *index = indexOf(object)) {
        // The insert both tests for and records the key. No step between here and the linking can
        // fail, so index and list stay in agreement.
        if (!index->insert(statementKey(dfs, entry->mode, entry->func, raw)).second) {
            freeInclExcl(entry);
            return RC_OK;
        }
    } else {
        for (OptInclExcl *e = *head; e; e = e->nextP) {
            // The same fields as in statementKey, so the outcome does not depend on whether an
            // index is open. The management class is not compared.
            if (e->mode == entry->mode && e->func == entry->func && e->rawForm && strcmp(e->rawForm, raw) == 0) {
                freeInclExcl(entry);
                return RC_OK;
            }
        }
    }
    entry->nextP = *head;
    *head = entry;
    return RC_OK;
}

int AddIncludeExcludeEntry(const char *pattern, uint8_t type, uint8_t scope)
{
    return optAddIncludeExcludeEntry(optionObjectP, 1, pattern, type, scope);
}

// Shared by EXCLUDE.DIR (kind 1) and EXCLUDE.FS (kind 0). Unlike the include/exclude lists, these
// are not checked for duplicates, so a repeated statement adds another entry.
int optAddExcludeEntry(optionObject *object, const char *pattern, int kind)
{
    if (!optObjectUsable(object) || !pattern) return RC_INVALID_ARG;
    if (strlen(pattern) > IE_PATTERN_MAX) return RC_INVALID_OPTION;
    auto *compiled = static_cast<unsigned char *>(VRK_MALLOC(IE_COMPILED_MAX));
    if (!compiled) return RC_NO_MEMORY;
    const char *text = optAddNWServerName(object, pattern, nullptr, nullptr);
    int32_t length = 0;
    int rc = compilePattern(object, text, compiled, &length);
    if (rc != RC_OK) {
        VRK_FREE(compiled);
        return mapCompileCode(rc, true);
    }
    size_t size = offsetof(OptDirExcl, pattern) + static_cast<size_t>(length) + 3;
    auto *entry = static_cast<OptDirExcl *>(VRK_CALLOC(1, static_cast<int32_t>(size)));
    if (!entry) {
        VRK_FREE(compiled);
        return RC_NO_MEMORY;
    }
    // Without this bit the text stays null from the zeroed allocation, and optFreeDirExclList
    // allows for that.
    if (object->privP->environment & ENV_KEEPTEXT) {
        entry->text = VRK_STRDUP(pattern);
        if (!entry->text) {
            VRK_FREE(entry);
            VRK_FREE(compiled);
            return RC_NO_MEMORY;
        }
    }
    memcpy(entry->pattern, compiled, static_cast<size_t>(length));
    VRK_FREE(compiled);
    // File-space exclusions share one list in both modes; only directory exclusions have a
    // separate DFS list.
    OptDirExcl **head = kind == 0         ? &object->optP->fsExList
                        : dfsMode(object) ? &object->optP->dfsDirExList
                                          : &object->optP->dirExList;
    entry->nextP = *head;
    *head = entry;
    return RC_OK;
}

int optAddDirExcludeEntry(optionObject *object, const char *pattern) { return optAddExcludeEntry(object, pattern, 1); }
int optAddFsExcludeEntry(optionObject *object, const char *pattern) { return optAddExcludeEntry(object, pattern, 0); }

// Returns RC_OK when some EXCLUDE.FS pattern matches the name and 3 when none does, so success
// here means excluded.
int optCheckFsExclude(optionObject *object, const char *fileSpaceName)
{
    if (!optObjectUsable(object)) return RC_OK;
    if (!fileSpaceName) return 3;
    // Names that do not fit the work buffer cannot have come from a file space; they match nothing.
    char name[OPT_PATH_LEN];
    if (strlen(fileSpaceName) >= sizeof name) return 3;
    strcpy(name, fileSpaceName);
    // Upper-cases the local copy, as optInclExclStatement does with the pattern in the same
    // environment; the caller's string stays untouched.
    if (object->privP->environment & ENV_CASEBLIND) nls.StrUpper(name);
    ensureSpecialChars(object);
    for (OptDirExcl *e = object->optP->fsExList; e; e = e->nextP)
        if (mxMatch(e->pattern, name, object->privP->specialChars)) return RC_OK;
    return 3;
}

// Appends at the tail, so the domain list keeps the order in which names arrived. Returns 1 when
// the name is in the list afterwards, newly added or already there, and 0 on failure, the reverse
// of the RC_OK convention.
int optAddDomainEntry(optionObject *object, const char *name, DomainEntry **head)
{
    if (!object || !name || !head) return 0;
    DomainEntry *last = nullptr;
    for (DomainEntry *e = *head; e; e = e->next) {
        if (strcmp(e->name, name) == 0) return 1;
        last = e;
        SwitchProcess(0);
    }
    // Name and terminator are stored in the entry's own block: /home takes 6 bytes after the name
    // offset. One free therefore releases everything.
    size_t size = offsetof(DomainEntry, name) + strlen(name) + 1;
    auto *entry = static_cast<DomainEntry *>(VRK_CALLOC(1, static_cast<int32_t>(size)));
    if (!entry) {
        if (Trace[TR_CONFIG]) trNlsPrintf(__FILE__, __LINE__, 21317);
        return 0;
    }
    strcpy(entry->name, name);
    if (last) last->next = entry;
    else *head = entry;
    return 1;
}

namespace {

// Null until optSetFSLister is called; until then optListFileSystems returns null, which
// optGetLocalFS treats as nothing to add.
optFSLister_t fsLister = nullptr;

} // namespace

void optSetFSLister(optFSLister_t lister) { fsLister = lister; }

char **optListFileSystems(uint32_t typeMask) { return fsLister ? fsLister(typeMask) : nullptr; }

// Rebuilds the local part of the domain list. Entries up to and including LastNotAllLocal are
// kept, later ones are dropped and listed anew. With /a, /b as marker, then /home, a mount list of
// /b and /var gives /a, /b, /var.
int optGetLocalFS(optionObject *object)
{
    if (!optObjectUsable(object)) return RC_INVALID_ARG;
    optPrivData *priv = object->privP;
    clientOptions *o = object->optP;
    if (priv->localAdded) {
        if (priv->LastNotAllLocal) {
            // Cuts the list just behind the marker and sets its next pointer to null, so the
            // marker becomes the tail to which new names are appended.
            optFreeDomainList(&priv->LastNotAllLocal->next);
        } else {
            optFreeDomainList(&o->domainList);
        }
    }
    char **list = optListFileSystems(FS_KIND_LOCAL);
    if (!list) {
        priv->localLoadPending = 0;
        return RC_OK;
    }
    int rc = RC_OK;
    for (char **name = list; *name; ++name) {
        // Exact comparison, so only these two mount points are skipped; one below them, such as
        // /tmp/work, is still added.
        if (strcmp(*name, "/tmp") == 0 || strcmp(*name, "/vrm") == 0) continue;
        if (!optAddDomainEntry(object, *name, &o->domainList)) {
            rc = 1;
            break;
        }
    }
    // The array and its strings belong to this function. They are freed in full even when the loop
    // above stopped early.
    for (char **name = list; *name; ++name) VRK_FREE(*name);
    VRK_FREE(list);
    priv->localLoadPending = 0;
    return rc;
}

int optFSNotAllLocal(optionObject *object, const char *name)
{
    if (!optObjectUsable(object) || !name) return 0;
    DomainEntry *marker = object->privP->LastNotAllLocal;
    if (!marker) return 0;
    for (DomainEntry *e = object->optP->domainList; e; e = e->next) {
        // The name is compared before the marker test, so the marker itself counts as named apart
        // from the local set. With /a, /b as marker, then /home, the answer is 1 for /b and 0 for
        // /home.
        if (strcmp(e->name, name) == 0) return 1;
        if (e == marker) return 0;
    }
    return 0;
}

int optRefreshLocal(optionObject *object)
{
    return object && object->privP ? static_cast<int>(object->privP->localAdded) : 0;
}

void optFreeInclExclList(OptInclExcl **head)
{
    if (!head) return;
    for (OptInclExcl *e = *head; e;) {
        OptInclExcl *next = e->nextP;
        freeInclExcl(e);
        e = next;
    }
    *head = nullptr;
}

void optFreeDirExclList(OptDirExcl **head)
{
    if (!head) return;
    for (OptDirExcl *e = *head; e;) {
        OptDirExcl *next = e->nextP;
        // The statement's text is kept only for the environments that show it.
        if (e->text) VRK_FREE(e->text);
        VRK_FREE(e);
        e = next;
    }
    *head = nullptr;
}

// Accepts the address of any link, not just the list head, which lets optGetLocalFS free a tail.
// The link is null afterwards.
void optFreeDomainList(DomainEntry **head)
{
    if (!head) return;
    for (DomainEntry *e = *head; e;) {
        DomainEntry *next = e->next;
        VRK_FREE(e);
        e = next;
    }
    *head = nullptr;
}

// The include/exclude statement: the pattern (quotes allowed), for INCLUDE a management class after it.
OPT_CALLBACK(optInclExclStatement)
{
    if (!optObjectUsable(object) || !row || !valueText || !token) return RC_INVALID_ARG;
    char *p = valueText;
    if (GetQuotedToken(&p, token) != RC_OK) return 402;
    if (object->privP->environment & ENV_CASEBLIND) nls.StrUpper(token);
    if (strlen(token) >= 1024) return RC_INVALID_OPTION;
    // Past this point store is nonzero. A check-only call ends here, before the pattern is
    // compiled or a class name is read.
    if (store == 0) return RC_OK;
    clientOptions *o = object->optP;

    if (row->id == OPT_EXCLUDE_DIR || row->id == OPT_EXCLUDE_FS) {
        int rc = row->id == OPT_EXCLUDE_DIR ? optAddDirExcludeEntry(object, token)
                                            : optAddFsExcludeEntry(object, token);
        if (rc != RC_OK) return rc;
        // The add functions link at the head, so the newest entry is found there, provided the
        // list is chosen by the same rule as in optAddExcludeEntry.
        OptDirExcl *head = row->id == OPT_EXCLUDE_FS ? o->fsExList : dfsMode(object) ? o->dfsDirExList : o->dirExList;
        head->source = source;
        if (object->privP->environment & ENV_KEEPTEXT) head->lineNumber = lineNumber;
        return RC_OK;
    }

    // The class name is read before the entry is made, so a quoting error in it leaves the list as it was.
    char className[1024] = "";
    bool include = row->parm1 == IE_INCLUDE;
    if (include && GetQuotedToken(&p, className) != RC_OK) return 402;

    OptInclExcl **headP = dfsMode(object) ? &o->dfsFileInExList : &o->fileInExList;
    // Remembered to recognise a dropped duplicate: if the head has not moved, it is an older
    // statement whose source, class and line number must not be overwritten.
    OptInclExcl *before = *headP;
    int rc = optAddIncludeExcludeEntry(object, store, token, static_cast<uint8_t>(row->parm1),
                                       static_cast<uint8_t>(row->parm2));
    if (rc != RC_OK) return rc;
    object->privP->hitInclExcl = 1;
    OptInclExcl *entry = *headP;
    if (entry == before) return RC_OK; // dropped as a duplicate
    entry->source = source;
    if (include) {
        nls.StrUpper(className);
        entry->mcName = VRK_STRDUP(className);
        if (!entry->mcName) {
            // Undoes the add. The key must leave the index before the entry is freed, since it is
            // built from rawForm; left behind, it would make a later identical statement look like
            // a duplicate of one no longer listed.
            if (InExIndex *index = indexOf(object))
                index->erase(statementKey(headP == &o->dfsFileInExList, entry->mode, entry->func, entry->rawForm));
            *headP = entry->nextP;
            freeInclExcl(entry);
            return RC_NO_MEMORY;
        }
        // INCLUDE records its line number in every environment, the other types only with
        // ENV_KEEPTEXT.
        entry->lineNumber = lineNumber;
        // When a class was given, the caller's token ends up holding the upper-cased class name in
        // place of the pattern.
        if (className[0]) strcpy(token, className);
    } else if (object->privP->environment & ENV_KEEPTEXT) {
        entry->lineNumber = lineNumber;
    }
    return RC_OK;
}
