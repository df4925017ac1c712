// File specification records and volume specs: creation in a memory pool, copies, setters that keep the
// cached names honest, the full-name and full-path builders, dotted-name reversal, delimiter helpers and the
// case map. Strings are never freed one by one; a record goes with its pool.
#include "common/filem/filespec.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

constexpr int FILESPEC_POOL_KB = 4;
constexpr int VOLSPEC_POOL_KB = 2;

const char *nz(const char *s) { return s ? s : ""; }

// A fresh pool copy of text (empty for null) into *field -> 0 or 102 (field left null).
int setStr(int32_t pool, char **field, const char *text)
{
    *field = mpStrDup(pool, nz(text));
    return *field ? RC_OK : RC_NO_MEMORY;
}

// Counted, unterminated text into a new pool string.
int setCounted(int32_t pool, char **field, const char *text, uint32_t length)
{
    if (!text || length == 0) return setStr(pool, field, "");
    char *copy = static_cast<char *>(mpAlloc(pool, static_cast<int32_t>(length + 1)));
    if (!copy) {
        *field = nullptr;
        return RC_NO_MEMORY;
    }
    memcpy(copy, text, length);
    copy[length] = '\0';
    *field = copy;
    return RC_OK;
}

// The concatenation of up to four texts as one new pool string, or null.
char *poolJoin(int32_t pool, const char *a, const char *b = "", const char *c = "", const char *d = "")
{
    size_t la = strlen(a), lb = strlen(b), lc = strlen(c), ld = strlen(d);
    char *out = static_cast<char *>(mpAlloc(pool, static_cast<int32_t>(la + lb + lc + ld + 1)));
    if (!out) return nullptr;
    memcpy(out, a, la);
    memcpy(out + la, b, lb);
    memcpy(out + la + lb, c, lc);
    memcpy(out + la + lb + lc, d, ld);
    out[la + lb + lc + ld] = '\0';
    return out;
}

void clearCaches(fileSpec_t *spec)
{
    spec->fullNameValid = 0;
    spec->fullPathValid = 0;
    spec->serverFullNameValid = 0;
}

void initRecord(fileSpec_t *spec, int32_t pool)
{
    memset(spec, 0, sizeof *spec);
    spec->pool = pool;
    spec->dirDelimiter = '/';
    strcpy(spec->volDelimiter, "/");
    strcpy(spec->dirDelimiterStr, "/");
    spec->srvDelimiter = '\\';
    strcpy(spec->srvDelimiterStr, "\\");
    spec->tsaType = FM_TSA_NONE;
}

// The strings a new record starts with; all empty.
int initStrings(fileSpec_t *spec)
{
    char **fields[] = {&spec->aggrName,
                       &spec->fs,
                       &spec->hl,
                       &spec->ll,
                       &spec->volume,
                       &spec->serverName,
                       &spec->targetService,
                       &spec->altPathName,
                       &spec->altFileName,
                       &spec->newPathName,
                       &spec->newFileName};
    for (char **f : fields)
        if (setStr(spec->pool, f, "") != RC_OK) return RC_NO_MEMORY;
    return RC_OK;
}

// A specification whose pool could not be had is no specification: the caller sees null, as for memory that
// ran out inside the pool, and ends its work with its out-of-memory code, so that a command in the middle of a
// server's stream still ends that stream, signs off and reports instead of ending the process.
fileSpec_t *poolFailure()
{
    TRACE(TR_MEMORY, "no pool for a file specification\n");
    return nullptr;
}

fileSpec_t *newInPool(int32_t pool, const char *aggrName, const char *fs, const char *hl, const char *ll)
{
    auto *spec = static_cast<fileSpec_t *>(mpAlloc(pool, sizeof(fileSpec_t)));
    if (!spec) return nullptr;
    initRecord(spec, pool);
    if (initStrings(spec) != RC_OK || setStr(pool, &spec->aggrName, aggrName) != RC_OK ||
        fmSetFileSpace(spec, fs) != RC_OK || fmSetPathName(spec, hl) != RC_OK || fmSetFileName(spec, ll) != RC_OK)
        return nullptr;
    return spec;
}

enum class CopyKind { SamePool, CallerPool, Dup };

// A pool copy of a string that may be null; *ok turns false when a non-null source cannot be copied.
char *copyMaybeNull(int32_t pool, const char *text, bool *ok)
{
    if (!text) return nullptr;
    char *copy = mpStrDup(pool, text);
    if (!copy) *ok = false;
    return copy;
}

fileSpec_t *copyInto(int32_t pool, const fileSpec_t *src, CopyKind kind)
{
    auto *dst = static_cast<fileSpec_t *>(mpAlloc(pool, sizeof(fileSpec_t)));
    if (!dst) return nullptr;
    initRecord(dst, pool);
    if (initStrings(dst) != RC_OK) return nullptr;
    bool ok = true;
    dst->fsID = src->fsID;
    ok = ok && setStr(pool, &dst->aggrName, src->aggrName) == RC_OK;
    ok = ok && setStr(pool, &dst->fs, src->fs) == RC_OK;
    ok = ok && setStr(pool, &dst->hl, src->hl) == RC_OK;
    ok = ok && setStr(pool, &dst->ll, src->ll) == RC_OK;
    ok = ok && setStr(pool, &dst->volume, src->volume) == RC_OK;
    ok = ok && setStr(pool, &dst->serverName, src->serverName) == RC_OK;
    ok = ok && setStr(pool, &dst->targetService, src->targetService) == RC_OK;
    if (!ok) return nullptr;
    dst->connection = src->connection;
    dst->tsaType = src->tsaType;
    dst->nameSpace = src->nameSpace;
    dst->corrEntry = src->corrEntry;
    dst->mountEntry = src->mountEntry;

    if (kind == CopyKind::Dup) {
        dst->dirDelimiter = src->dirDelimiter;
        memcpy(dst->volDelimiter, src->volDelimiter, sizeof dst->volDelimiter);
        memcpy(dst->dirDelimiterStr, src->dirDelimiterStr, sizeof dst->dirDelimiterStr);
        dst->srvDelimiter = src->srvDelimiter;
        memcpy(dst->srvDelimiterStr, src->srvDelimiterStr, sizeof dst->srvDelimiterStr);
    } else {
        fmSetDirDelimiter(dst, src->dirDelimiter);
        fmSetSrvDelimiter(dst, src->srvDelimiter);
        fmSetVolDelimiter(dst, src->volDelimiter);
    }
    // Cached names: a duplicate takes them as they are, the other copies only those that are current.
    struct {
        char **dst;
        uint32_t *dstValid;
        const char *src;
        uint32_t srcValid;
    } caches[] = {{&dst->fullName, &dst->fullNameValid, src->fullName, src->fullNameValid},
                  {&dst->fullPath, &dst->fullPathValid, src->fullPath, src->fullPathValid},
                  {&dst->serverFullName, &dst->serverFullNameValid, src->serverFullName, src->serverFullNameValid}};
    for (auto &c : caches) {
        if (kind != CopyKind::Dup && !c.srcValid) continue;
        *c.dst = copyMaybeNull(pool, c.src, &ok);
        *c.dstValid = c.srcValid;
    }
    dst->isDestination = src->isDestination;
    dst->dottedNames = src->dottedNames;
    dst->nwremoteSrv = src->nwremoteSrv;
    if (kind != CopyKind::CallerPool) {
        dst->reserved1 = src->reserved1;
        dst->reserved2 = src->reserved2;
    }
    dst->driveLetter = src->driveLetter;
    dst->fsIsUncName = src->fsIsUncName;
    dst->fsIsLocal = src->fsIsLocal;
    dst->fnIsRoot = src->fnIsRoot;
    dst->longNameInfo = src->longNameInfo;
    dst->serverNameSpace = src->serverNameSpace;
    if (kind == CopyKind::Dup) {
        dst->sizeKnown = src->sizeKnown;
        dst->objectSize = src->objectSize;
    }
    char **dstNames[] = {&dst->altPathName, &dst->altFileName, &dst->newPathName, &dst->newFileName};
    const char *srcNames[] = {src->altPathName, src->altFileName, src->newPathName, src->newFileName};
    for (int i = 0; i < 4; ++i) {
        if (kind == CopyKind::SamePool) ok = ok && setStr(pool, dstNames[i], srcNames[i]) == RC_OK;
        else *dstNames[i] = copyMaybeNull(pool, srcNames[i], &ok);
    }
    dst->useAltName = src->useAltName;
    dst->doRename = src->doRename;
    dst->renameToNameSpace = src->renameToNameSpace;
    return ok ? dst : nullptr;
}

// Appends text to *field in pool -> 0 or 102 (the old string is kept on failure).
int appendStr(int32_t pool, char **field, const char *text)
{
    char *joined = poolJoin(pool, nz(*field), nz(text));
    if (!joined) return RC_NO_MEMORY;
    *field = joined;
    return RC_OK;
}

int conCat(int32_t pool, fileSpec_t *spec, const char *text, int which, bool extended)
{
    char **field = nullptr;
    switch (which) {
    case FM_CAT_FS: field = &spec->fs; break;
    case FM_CAT_HL: field = &spec->hl; break;
    case FM_CAT_LL: field = &spec->ll; break;
    case FM_CAT_ALTPATH: field = extended ? &spec->altPathName : nullptr; break;
    case FM_CAT_ALTFILE: field = extended ? &spec->altFileName : nullptr; break;
    default: break;
    }
    int rc = field ? appendStr(pool, field, text) : RC_OK;
    spec->fullNameValid = 0;
    spec->serverFullNameValid = 0;
    if (which == FM_CAT_FS || which == FM_CAT_HL || (extended && which == FM_CAT_ALTPATH)) spec->fullPathValid = 0;
    return rc;
}

// Delimiter rules of a name space, shared by records and volume specs.
void delimitersFor(uint32_t nameSpace, char *dirDelimiter, char *volDelimiter, uint32_t *dotted)
{
    if (nameSpace == FM_NS_COLON) {
        *dirDelimiter = ':';
        strcpy(volDelimiter, "::");
        *dotted = 0;
    } else if (nameSpace == FM_NS_DOTTED) {
        *dirDelimiter = '.';
        strcpy(volDelimiter, ".");
        *dotted = 1;
    } else {
        *dirDelimiter = '/';
        strcpy(volDelimiter, ":");
        *dotted = 0;
    }
}

// The first two characters of delimiter into a three-byte field.
void setVolDelim(char *field, const char *delimiter)
{
    const char *d = nz(delimiter);
    size_t n = strnlen(d, 2);
    memcpy(field, d, n);
    field[n] = '\0';
}

void slashesOnly(char *text)
{
    for (char *p = text; *p; ++p)
        if (*p == '\\' || *p == ':') *p = '/';
}

} // namespace

// ---- creation, copies, deletion

fileSpec_t *fmNewFileSpec(const char *fs, const char *hl, const char *ll)
{
    int32_t pool = mpCreate(FILESPEC_POOL_KB);
    if (pool == MEMPOOL_INVALID) return poolFailure();
    fileSpec_t *spec = newInPool(pool, "", fs, hl, ll);
    if (!spec) mpDestroy(pool);
    return spec;
}

void fmDeleteFileSpec(fileSpec_t *spec)
{
    if (spec) mpDestroy(spec->pool);
}

fileSpec_t *fmCopyFileSpec(const fileSpec_t *spec)
{
    if (!spec) return nullptr;
    return copyInto(spec->pool, spec, CopyKind::SamePool);
}

fileSpec_t *fmMPNewFileSpec(int32_t pool, const char *aggrName, const char *fs, const char *hl, const char *ll)
{
    return newInPool(pool, aggrName, fs, hl, ll);
}

fileSpec_t *fmMPCopyFileSpec(int32_t pool, const fileSpec_t *spec)
{
    if (!spec || pool == MEMPOOL_INVALID) return nullptr;
    return copyInto(pool, spec, CopyKind::CallerPool);
}

fileSpec_t *fmFileSpecDup(const fileSpec_t *spec)
{
    if (!spec) return nullptr;
    int32_t pool = mpCreate(FILESPEC_POOL_KB);
    if (pool == MEMPOOL_INVALID) return poolFailure();
    fileSpec_t *dup = copyInto(pool, spec, CopyKind::Dup);
    if (!dup) mpDestroy(pool);
    return dup;
}

// ---- setters

int fmSetAggrName(fileSpec_t *spec, const char *name) { return fmMPSetAggrName(spec->pool, spec, name); }
int fmSetFileSpace(fileSpec_t *spec, const char *name) { return fmMPSetFileSpace(spec->pool, spec, name); }
int fmSetPathName(fileSpec_t *spec, const char *name) { return fmMPSetPathName(spec->pool, spec, name); }
int fmSetFileName(fileSpec_t *spec, const char *name) { return fmMPSetFileName(spec->pool, spec, name); }

int fmzSetPathName(fileSpec_t *spec, const char *text, uint32_t length)
{
    clearCaches(spec);
    return setCounted(spec->pool, &spec->hl, text, length);
}

int fmzSetFileName(fileSpec_t *spec, const char *text, uint32_t length)
{
    clearCaches(spec);
    return setCounted(spec->pool, &spec->ll, text, length);
}

int fmSetVolume(fileSpec_t *spec, const char *name) { return fmMPSetVolume(spec->pool, spec, name); }
int fmSetNTWServer(fileSpec_t *spec, const char *name) { return fmMPSetNTWServer(spec->pool, spec, name); }
int fmSetNTWAgent(fileSpec_t *spec, const char *name) { return fmMPSetNTWAgent(spec->pool, spec, name); }

int fmSetAltPathName(fileSpec_t *spec, const char *name) { return setStr(spec->pool, &spec->altPathName, name); }
int fmSetAltFileName(fileSpec_t *spec, const char *name) { return setStr(spec->pool, &spec->altFileName, name); }
int fmSetNewPathName(fileSpec_t *spec, const char *name) { return setStr(spec->pool, &spec->newPathName, name); }
int fmSetNewFileName(fileSpec_t *spec, const char *name) { return setStr(spec->pool, &spec->newFileName, name); }

int fmSetDirDelimiter(fileSpec_t *spec, char c)
{
    spec->dirDelimiter = c;
    spec->dirDelimiterStr[0] = c;
    spec->dirDelimiterStr[1] = '\0';
    clearCaches(spec);
    return RC_OK;
}

int fmSetSrvDelimiter(fileSpec_t *spec, char c)
{
    spec->srvDelimiter = c;
    spec->srvDelimiterStr[0] = c;
    spec->srvDelimiterStr[1] = '\0';
    clearCaches(spec);
    return RC_OK;
}

int fmSetVolDelimiter(fileSpec_t *spec, const char *delimiter)
{
    setVolDelim(spec->volDelimiter, delimiter);
    clearCaches(spec);
    return RC_OK;
}

int fmSetDelimiters(fileSpec_t *spec, uint32_t nameSpace)
{
    if (spec->tsaType == FM_TSA_NONE) return RC_OK;
    char dir;
    delimitersFor(nameSpace, &dir, spec->volDelimiter, &spec->dottedNames);
    spec->dirDelimiter = dir;
    spec->dirDelimiterStr[0] = dir;
    spec->dirDelimiterStr[1] = '\0';
    if (nameSpace != FM_NS_COLON && nameSpace != FM_NS_DOTTED && spec->nameSpace == FM_NS_COLON) {
        // Names written for the colon name space become slash names; the copies keep the pool intact.
        char *hl = mpStrDup(spec->pool, nz(spec->hl));
        const char *llSrc = nz(spec->ll);
        if (llSrc[0] == ':' && (llSrc[1] == '\\' || llSrc[1] == '/')) ++llSrc;
        char *ll = mpStrDup(spec->pool, llSrc);
        if (hl && ll) {
            slashesOnly(hl);
            slashesOnly(ll);
            spec->hl = hl;
            spec->ll = ll;
        }
    }
    clearCaches(spec);
    return RC_OK;
}

int fmSetDriveLetter(fileSpec_t *spec, char letter)
{
    spec->driveLetter = static_cast<char>(nls.ToUpper(static_cast<unsigned char>(letter)));
    return RC_OK;
}

int fmMPSetAggrName(int32_t pool, fileSpec_t *spec, const char *name) { return setStr(pool, &spec->aggrName, name); }

int fmMPSetFileSpace(int32_t pool, fileSpec_t *spec, const char *name)
{
    clearCaches(spec);
    return setStr(pool, &spec->fs, name);
}

int fmMPSetPathName(int32_t pool, fileSpec_t *spec, const char *name)
{
    clearCaches(spec);
    return setStr(pool, &spec->hl, name);
}

int fmMPSetFileName(int32_t pool, fileSpec_t *spec, const char *name)
{
    spec->fullNameValid = 0;
    spec->serverFullNameValid = 0;
    return setStr(pool, &spec->ll, name);
}

int fmMPSetVolume(int32_t pool, fileSpec_t *spec, const char *name)
{
    spec->serverFullNameValid = 0;
    return setStr(pool, &spec->volume, name);
}

int fmMPSetNTWServer(int32_t pool, fileSpec_t *spec, const char *name)
{
    spec->serverFullNameValid = 0;
    return setStr(pool, &spec->serverName, name);
}

int fmMPSetNTWAgent(int32_t pool, fileSpec_t *spec, const char *name)
{
    spec->serverFullNameValid = 0;
    return setStr(pool, &spec->targetService, name);
}

#define FM_WORD_SETTER(fn, type, field)                                                                                \
    int fn(fileSpec_t *spec, type value)                                                                               \
    {                                                                                                                  \
        spec->field = value;                                                                                           \
        return RC_OK;                                                                                                  \
    }
FM_WORD_SETTER(fmSetfsID, uint32_t, fsID)
FM_WORD_SETTER(fmSetCorrEntry, void *, corrEntry)
FM_WORD_SETTER(fmSetMountEntry, fsMountEntry *, mountEntry)
FM_WORD_SETTER(fmSetConnection, uint32_t, connection)
FM_WORD_SETTER(fmSetTsaType, uint16_t, tsaType)
FM_WORD_SETTER(fmSetnwremoteSrv, uint32_t, nwremoteSrv)
FM_WORD_SETTER(fmSetNameSpace, uint32_t, nameSpace)
FM_WORD_SETTER(fmSetLocalNameSpace, uint32_t, nameSpace)
FM_WORD_SETTER(fmSetServerNameSpace, uint32_t, serverNameSpace)
FM_WORD_SETTER(fmSetLongNameInfo, uint32_t, longNameInfo)
FM_WORD_SETTER(fmSetFsIsUncName, uint32_t, fsIsUncName)
FM_WORD_SETTER(fmSetFsIsLocal, uint32_t, fsIsLocal)
FM_WORD_SETTER(fmSetFnIsRoot, uint32_t, fnIsRoot)
FM_WORD_SETTER(fmSetUseAltName, uint32_t, useAltName)
FM_WORD_SETTER(fmSetDoRename, uint32_t, doRename)
FM_WORD_SETTER(fmSetRenameToNameSpace, uint32_t, renameToNameSpace)
#undef FM_WORD_SETTER

// ---- names built from the record

char *fmGetFullName(fileSpec_t *spec)
{
    if (spec->fullNameValid) return spec->fullName;
    const char *fs = nz(spec->fs), *hl = nz(spec->hl), *ll = nz(spec->ll);
    const char *delim = spec->dirDelimiterStr;
    bool hlLeads = hl[0] != '\0' && hl[0] == delim[0];
    bool writeFs = !(strcmp(fs, delim) == 0 && hlLeads && !(hl[0] == '\0' && ll[0] == '\0'));
    char drive[3] = {spec->driveLetter, ':', '\0'};
    const char *head = !writeFs ? "" : (spec->fsIsLocal && spec->driveLetter ? drive : fs);
    char *name;
    if (strcmp(head, delim) == 0) {
        if (hl[0] == '\0' && ll[0] != '\0') name = poolJoin(spec->pool, ll);
        else if (hl[0] != '\0') name = poolJoin(spec->pool, hl, ll);
        else name = poolJoin(spec->pool, delim);
    } else {
        name = poolJoin(spec->pool, head, hl, ll);
    }
    if (!name) return nullptr;
    if (spec->nameSpace == FM_NS_DOTTED) fmNDSReverse(name);
    spec->fullName = name;
    spec->fullNameValid = 1;
    spec->fnIsRoot = strlen(hl) < 2 && strlen(ll) < 2;
    return name;
}

char *fmGetFullPath(fileSpec_t *spec)
{
    if (spec->fullPathValid) return spec->fullPath;
    const char *fs = nz(spec->fs), *hl = nz(spec->hl);
    const char *delim = spec->dirDelimiterStr;
    bool hlLeads = hl[0] != '\0' && hl[0] == delim[0];
    bool writeFs = !(strcmp(fs, delim) == 0 && hlLeads);
    char drive[3] = {spec->driveLetter, ':', '\0'};
    char *head;
    if (spec->tsaType == 0) head = poolJoin(spec->pool, nz(spec->serverName), spec->srvDelimiterStr, writeFs ? fs : "");
    else if (spec->tsaType == 6) head = poolJoin(spec->pool, nz(spec->serverName), spec->srvDelimiterStr, "DIRECTORY:");
    else head = poolJoin(spec->pool, !writeFs ? "" : (spec->fsIsLocal && spec->driveLetter ? drive : fs));
    if (!head) return nullptr;
    char *path = strcmp(head, delim) == 0 && hl[0] != '\0' ? poolJoin(spec->pool, hl) : poolJoin(spec->pool, head, hl);
    if (!path) return nullptr;
    spec->fullPath = path;
    spec->fullPathValid = 1;
    spec->fnIsRoot = strlen(hl) < 2;
    return path;
}

char *fmGetNTWFullName(fileSpec_t *spec)
{
    if (spec->serverFullNameValid) return spec->serverFullName;
    const char *fs = nz(spec->fs), *hl = nz(spec->hl), *ll = nz(spec->ll);
    bool writeFs = strcmp(fs, spec->dirDelimiterStr) != 0 || (hl[0] == '\0' && ll[0] == '\0');
    const char *server = nz(spec->serverName);
    char *name = poolJoin(spec->pool, server, "\\", writeFs ? fs : "", hl);
    if (name && ll[0]) name = poolJoin(spec->pool, name, ll);
    if (!name) return nullptr;
    if (spec->nameSpace == FM_NS_DOTTED) fmNDSReverse(name + strlen(server) + 1);
    spec->serverFullName = name;
    spec->serverFullNameValid = 1;
    return name;
}

int fmConCat(fileSpec_t *spec, const char *text, int which) { return conCat(spec->pool, spec, text, which, true); }

int fmMPConCat(int32_t pool, fileSpec_t *spec, const char *text, int which)
{
    return conCat(pool, spec, text, which, false);
}

void fmMoveHLtoLL(fileSpec_t *spec)
{
    char *hl = spec->hl;
    if (!hl) return;
    if (spec->nameSpace == FM_NS_DOTTED) {
        // Dotted names are written leaf first: the first component is the one that moves.
        char *first = strchr(hl, spec->dirDelimiter);
        if (!first) return;
        char *second = strchr(first + 1, spec->dirDelimiter);
        size_t leafLen = second ? static_cast<size_t>(second - first) : strlen(first);
        char *ll = nullptr, *rest = nullptr;
        if (setCounted(spec->pool, &ll, first, static_cast<uint32_t>(leafLen)) != RC_OK) return;
        if (setStr(spec->pool, &rest, second ? second : "") != RC_OK) return;
        spec->ll = ll;
        spec->hl = rest;
    } else {
        char *last = strrchr(hl, spec->dirDelimiter);
        if (!last) return;
        char *ll = nullptr;
        if (setStr(spec->pool, &ll, last) != RC_OK) return;
        spec->ll = ll;
        *last = '\0';
    }
    clearCaches(spec);
}

int fmSwapAltName(fileSpec_t *spec)
{
    char *hl = nullptr, *ll = nullptr, *altPath = nullptr, *altFile = nullptr;
    if (setStr(spec->pool, &hl, spec->altPathName) != RC_OK || setStr(spec->pool, &ll, spec->altFileName) != RC_OK ||
        setStr(spec->pool, &altPath, spec->hl) != RC_OK || setStr(spec->pool, &altFile, spec->ll) != RC_OK)
        return RC_NO_MEMORY;
    spec->hl = hl;
    spec->ll = ll;
    spec->altPathName = altPath;
    spec->altFileName = altFile;
    clearCaches(spec);
    return RC_OK;
}

void fmUpperCaseFullName(fileSpec_t *spec)
{
    for (char *s : {spec->fs, spec->hl, spec->ll})
        if (s && *s) MemUpper(s, static_cast<int32_t>(strlen(s)));
}

void fmPrintFileSpec(const fileSpec_t *spec)
{
    trPrint("File specification:\n");
    trPrint("   fsID          : %u\n", spec->fsID);
    trPrint("   fs            : '%s'\n", nz(spec->fs));
    trPrint("   hl            : '%s'\n", nz(spec->hl));
    trPrint("   ll            : '%s'\n", nz(spec->ll));
    trPrint("   volume        : '%s'\n", nz(spec->volume));
    trPrint("   serverName    : '%s'\n", nz(spec->serverName));
    trPrint("   targetService : '%s'\n", nz(spec->targetService));
    trPrint("   connection    : %u\n", spec->connection);
    trPrint("   tsaType       : %u\n", static_cast<unsigned>(spec->tsaType));
}

// ---- name utilities

int fmNDSReverse(char *name)
{
    if (!name) return RC_OK;
    size_t len = strlen(name);
    char *scratch = static_cast<char *>(VRK_MALLOC(static_cast<int32_t>(len + 1)));
    if (!scratch) return RC_NO_MEMORY;
    memcpy(scratch, name, len + 1);
    char *out = static_cast<char *>(VRK_MALLOC(static_cast<int32_t>(len + 1)));
    if (!out) {
        VRK_FREE(scratch);
        return RC_NO_MEMORY;
    }
    size_t outLen = 0;
    bool found = false;
    while (char *dot = strrchr(scratch, '.')) {
        size_t n = strlen(dot);
        memcpy(out + outLen, dot, n);
        outLen += n;
        *dot = '\0';
        found = true;
    }
    out[outLen] = '\0';
    if (found) memcpy(name, out, outLen + 1);
    VRK_FREE(out);
    VRK_FREE(scratch);
    return RC_OK;
}

int fmCountDelimiters(const char *name, char c)
{
    int count = 0;
    for (const char *p = nls.StrChr(name, c); p; p = nls.StrChr(p + 1, c)) ++count;
    return count;
}

char *fmDirectoryAtCount(char *name, int n, char c)
{
    char *p = nls.StrChr(name, c);
    for (int i = 0; p && i < n; ++i) p = nls.StrChr(p + 1, c);
    return p ? p : name + strlen(name);
}

int fmConvertCharacter(char *text, uint32_t length, char from, char to)
{
    for (uint32_t i = 0; i < length; ++i)
        if (text[i] == from) text[i] = to;
    return RC_OK;
}

void UpperCase(char *name, uint8_t *map, uint16_t *mapLength)
{
    map[0] = 0;
    uint32_t byte = 0, bit = 2;
    bool sawLower = false, sawUpper = false;
    for (char *p = name; *p;) {
        int size = nls.CharSize(p);
        if (size > 1) {
            p += size;
            continue;
        }
        int c = static_cast<unsigned char>(*p);
        if (nls.IsAlpha(c)) {
            if (nls.IsLower(c)) {
                *p = static_cast<char>(nls.ToUpper(c));
                map[byte] |= static_cast<uint8_t>(1u << bit);
                sawLower = true;
            } else {
                sawUpper = true;
            }
            if (++bit == 8) {
                map[++byte] = 0;
                bit = 0;
            }
        }
        ++p;
    }
    uint16_t length = static_cast<uint16_t>(byte + (bit > 0 ? 1 : 0));
    if (sawLower && !sawUpper) {
        map[0] = FM_CASE_LOWER;
        length = 1;
    } else if (sawUpper && !sawLower) {
        length = 1;
    } else {
        map[0] |= FM_CASE_MIXED;
    }
    *mapLength = length;
}

void MixCase(char *name, const uint8_t *map)
{
    uint8_t mode = map[0] & 3;
    if (mode == FM_CASE_LOWER) {
        for (char *p = name; *p; p += nls.CharSize(p))
            if (nls.CharSize(p) == 1) *p = static_cast<char>(nls.ToLower(static_cast<unsigned char>(*p)));
        return;
    }
    if (mode != FM_CASE_MIXED) return;
    uint32_t byte = 0, bit = 2;
    for (char *p = name; *p;) {
        int size = nls.CharSize(p);
        if (size > 1) {
            p += size;
            continue;
        }
        int c = static_cast<unsigned char>(*p);
        if (nls.IsAlpha(c)) {
            if (map[byte] & (1u << bit)) *p = static_cast<char>(nls.ToLower(c));
            if (++bit == 8) {
                ++byte;
                bit = 0;
            }
        }
        ++p;
    }
}

// ---- volume spec

volSpec_t *fmNewVolSpec(const char *fs)
{
    int32_t pool = mpCreate(VOLSPEC_POOL_KB);
    if (pool == MEMPOOL_INVALID) {
        poolFailure();
        return nullptr;
    }
    auto *vol = static_cast<volSpec_t *>(mpAlloc(pool, sizeof(volSpec_t)));
    if (!vol) {
        mpDestroy(pool);
        return nullptr;
    }
    memset(vol, 0, sizeof *vol);
    vol->pool = pool;
    vol->dirDelimiter = '/';
    strcpy(vol->volDelimiter, "/");
    strcpy(vol->dirDelimiterStr, "/");
    vol->tsaType = FM_TSA_NONE;
    if (setStr(pool, &vol->fs, fs) != RC_OK || setStr(pool, &vol->volumeName, "") != RC_OK ||
        setStr(pool, &vol->serverName, "") != RC_OK || setStr(pool, &vol->targetService, "") != RC_OK) {
        mpDestroy(pool);
        return nullptr;
    }
    return vol;
}

void fmDeleteVolSpec(volSpec_t *vol)
{
    if (vol) mpDestroy(vol->pool);
}

int fmSetVolFileSpace(volSpec_t *vol, const char *name) { return setStr(vol->pool, &vol->fs, name); }
int fmSetVolumeName(volSpec_t *vol, const char *name) { return setStr(vol->pool, &vol->volumeName, name); }
int fmSetVolNTWServer(volSpec_t *vol, const char *name) { return setStr(vol->pool, &vol->serverName, name); }
int fmSetVolNTWAgent(volSpec_t *vol, const char *name) { return setStr(vol->pool, &vol->targetService, name); }

#define FM_VOL_SETTER(fn, type, field)                                                                                 \
    int fn(volSpec_t *vol, type value)                                                                                 \
    {                                                                                                                  \
        vol->field = value;                                                                                            \
        return RC_OK;                                                                                                  \
    }
FM_VOL_SETTER(fmSetVolConnection, uint32_t, connection)
FM_VOL_SETTER(fmSetVolTsaType, uint16_t, tsaType)
FM_VOL_SETTER(fmSetVolNameSpace, uint32_t, nameSpace)
FM_VOL_SETTER(fmSetVolFsIsUncName, uint32_t, fsIsUncName)
FM_VOL_SETTER(fmSetVolFsIsLocal, uint32_t, fsIsLocal)
#undef FM_VOL_SETTER

int fmSetVolDriveLetter(volSpec_t *vol, char letter)
{
    vol->driveLetter = static_cast<char>(nls.ToUpper(static_cast<unsigned char>(letter)));
    return RC_OK;
}

int fmSetVolDirDelimiter(volSpec_t *vol, char c)
{
    vol->dirDelimiter = c;
    vol->dirDelimiterStr[0] = c;
    vol->dirDelimiterStr[1] = '\0';
    return RC_OK;
}

int fmSetVolVolDelimiter(volSpec_t *vol, const char *delimiter)
{
    setVolDelim(vol->volDelimiter, delimiter);
    return RC_OK;
}

int fmSetVolDelimiters(volSpec_t *vol, uint32_t nameSpace)
{
    if (vol->tsaType == FM_TSA_NONE) return RC_OK;
    char dir;
    delimitersFor(nameSpace, &dir, vol->volDelimiter, &vol->dottedNames);
    fmSetVolDirDelimiter(vol, dir);
    return RC_OK;
}
