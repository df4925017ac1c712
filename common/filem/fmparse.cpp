// Operand and path parsing. An operand is made absolute against the current directory, canonicalised, split at
// its file space (a local mount point, or a file space of the server's table for restore-side operands) and then
// at its last component, which alone may hold wildcards.
// Also the path walk, the early option scan of a command line, the operand array and the network-name splitters.
#include "common/filem/fmparse.h"
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/fs/fslist.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/opt/opttable.h"
#include "common/ut/clmisc.h"
#include "common/ut/strutil.h"
#include "common/ut/vrktypes.h"

namespace {

constexpr int PARSING_SPACE_STEP = 20;
constexpr uint32_t LOCAL_FS_MASK = FS_KIND_LOCAL | FS_KIND_REMOTE | FS_KIND_CDROM;

struct SpecDeleter {
    void operator()(fileSpec_t *spec) const { fmDeleteFileSpec(spec); }
};
struct VolDeleter {
    void operator()(volSpec_t *vol) const { fmDeleteVolSpec(vol); }
};
using SpecHolder = std::unique_ptr<fileSpec_t, SpecDeleter>;
using VolHolder = std::unique_ptr<volSpec_t, VolDeleter>;

int charSize(const char *p) { return *p == '\0' ? 1 : nls.CharSize(p); }
bool isDelimiterAt(const char *p, char d) { return *p == d && charSize(p) == 1; }
bool hasWildcard(const char *text) { return clmAnyWildCards(text, static_cast<int32_t>(strlen(text))) != 0; }

// Copies text into a FM_PATH_BUF buffer -> false when it does not fit.
bool copyPath(char *out, const char *text)
{
    size_t n = strlen(text);
    if (n >= FM_PATH_BUF) return false;
    memcpy(out, text, n + 1);
    return true;
}

bool currentDirectory(char (&cwd)[FM_PATH_BUF + 1]) { return getcwd(cwd, sizeof cwd) != nullptr; }

// The operand put behind the current directory and one delimiter (none added when the directory already ends
// with one, as the root does) -> false when it does not fit the path buffer.
bool joinToDirectory(char *out, const char *dir, const char *operand, char d)
{
    size_t dn = strlen(dir);
    bool addDelimiter = dn == 0 || dir[dn - 1] != d;
    size_t total = dn + (addDelimiter ? 1 : 0) + strlen(operand);
    if (total >= FM_PATH_BUF) return false;
    memcpy(out, dir, dn);
    if (addDelimiter) out[dn++] = d;
    memcpy(out + dn, operand, strlen(operand) + 1);
    return true;
}

// The operand as an absolute path when it is relative (does not begin with the delimiter or '{') -> false when
// the current directory cannot be read or the result does not fit.
bool absoluteOperand(char *out, const char *operand, char d)
{
    if (operand[0] == d || operand[0] == '{') return copyPath(out, operand);
    char cwd[FM_PATH_BUF + 1];
    if (!currentDirectory(cwd)) return false;
    return joinToDirectory(out, cwd, operand, d);
}

// Offset of the last single-byte delimiter of text, or -1.
long lastDelimiter(const char *text, char d)
{
    long found = -1;
    for (const char *p = text; *p != '\0'; p += charSize(p))
        if (isDelimiterAt(p, d)) found = p - text;
    return found;
}

// Moves the last component of rest (from its last delimiter, or all of it) into fileName, with a leading
// delimiter, and cuts rest there -> false when the component with its delimiter exceeds FM_MAX_COMPONENT.
bool splitLastComponent(char *rest, char *fileName, char d)
{
    long at = lastDelimiter(rest, d);
    size_t pos = at < 0 ? 0 : static_cast<size_t>(at);
    const char *component = rest + pos;
    bool addDelimiter = !isDelimiterAt(component, d);
    size_t length = strlen(component) + (addDelimiter ? 1 : 0);
    if (length > FM_MAX_COMPONENT) return false;
    char *out = fileName;
    if (addDelimiter) *out++ = d;
    memcpy(out, component, strlen(component) + 1);
    rest[pos] = '\0';
    return true;
}

// A directory path that is not empty begins with the delimiter and does not end with one.
void normaliseDirectory(char *hl, char d)
{
    size_t n = strlen(hl);
    if (n == 0) return;
    if (!isDelimiterAt(hl, d)) {
        memmove(hl + 1, hl, n + 1);
        hl[0] = d;
        ++n;
    }
    if (n > 1 && hl[n - 1] == d && lastDelimiter(hl, d) == static_cast<long>(n - 1)) hl[n - 1] = '\0';
}

// The volume fields every parser hands on to its file specification -> 0 or 102.
int takeVolumeFields(fileSpec_t *spec, const volSpec_t *vol)
{
    if (fmSetNTWServer(spec, vol->serverName) != RC_OK || fmSetNTWAgent(spec, vol->targetService) != RC_OK ||
        fmSetVolume(spec, vol->volumeName) != RC_OK)
        return RC_NO_MEMORY;
    fmSetTsaType(spec, vol->tsaType);
    fmSetConnection(spec, vol->connection);
    spec->driveLetter = vol->driveLetter;
    fmSetFsIsUncName(spec, vol->fsIsUncName);
    fmSetFsIsLocal(spec, vol->fsIsLocal);
    return RC_OK;
}

int setNames(fileSpec_t *spec, const char *fs, const char *hl, const char *ll)
{
    if (fmSetFileSpace(spec, fs) != RC_OK || fmSetPathName(spec, hl) != RC_OK || fmSetFileName(spec, ll) != RC_OK)
        return RC_NO_MEMORY;
    return RC_OK;
}

uint32_t clientType()
{
    uint32_t type = CLIENT_BACKUP;
    if (optionObjectP) optGetClientType(optionObjectP, &type);
    return type;
}

// Every component of a directory path, with its leading delimiter, is at most FM_MAX_COMPONENT long.
bool componentsFit(const char *hl)
{
    if (*hl == '\0') return true;
    parsePathCtx_t ctx;
    parsePath(&ctx, hl);
    for (char *c = parsePath(&ctx, nullptr); c; c = parsePath(&ctx, nullptr))
        if (strlen(c) > FM_MAX_COMPONENT) return false;
    return true;
}

// What the backup and restore operand parsers begin with: the new records and the operand as a canonical
// absolute path.
struct OperandStart {
    SpecHolder spec;
    VolHolder vol;
    char path[FM_PATH_BUF];
};

bool startOperand(const char *operand, OperandStart *start)
{
    if (!operand) return false;
    start->spec.reset(fmNewFileSpec(nullptr, nullptr, nullptr));
    start->vol.reset(fmNewVolSpec(""));
    if (!start->spec || !start->vol) return false;
    const char d = start->vol->dirDelimiter;
    if (!absoluteOperand(start->path, operand, d)) return false;
    DoCanon(start->path, d);
    return true;
}

} // namespace

void DoCanon(char *path, char d)
{
    if (!path) return;
    char *rest = path;
    if (isDelimiterAt(rest, d) && isDelimiterAt(rest + 1, d)) rest += 2;
    if (isDelimiterAt(rest, d)) ++rest;

    // The packed result never overtakes the reading position, so components move forward in place. Each kept
    // component remembers where it began in the result (its delimiter included), so ".." can take it back.
    std::vector<char *> kept;
    char *write = rest;
    char *read = rest;
    char *firstEnd = nullptr;
    bool anyKept = false;
    bool endsWithDelimiter = false;
    while (*read != '\0') {
        char *start = read;
        while (*read != '\0' && !isDelimiterAt(read, d)) read += charSize(read);
        size_t length = static_cast<size_t>(read - start);
        if (!firstEnd) firstEnd = read;
        endsWithDelimiter = false;
        if (*read != '\0') {
            ++read;
            endsWithDelimiter = *read == '\0';
        }
        bool singleByte = length > 0 && charSize(start) == 1;
        if (length == 0 || (singleByte && length == 1 && start[0] == '.')) continue;
        if (singleByte && length == 2 && start[0] == '.' && start[1] == '.') {
            if (!kept.empty()) {
                write = kept.back();
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(write);
        anyKept = true;
        if (write != rest) *write++ = d;
        memmove(write, start, length);
        write += length;
    }
    if (!anyKept) {
        // Nothing but "." and ".." below the root: the first component stays where it is.
        if (firstEnd) *firstEnd = '\0';
        return;
    }
    if (endsWithDelimiter && write != rest) *write++ = d;
    *write = '\0';
}

void psParseLocalFS(const char *path, char *fsOut, char *restOut, volSpec_t *volume)
{
    const char d = volume->dirDelimiter;
    size_t pathLength = strlen(path);
    size_t matched = 0;
    char **mounts = GetFSList(LOCAL_FS_MASK);
    for (size_t length = pathLength; mounts && length >= 1 && matched == 0; --length) {
        char next = path[length];
        if (!(length == 1 || next == '\0' || next == d)) continue;
        for (char **m = mounts; *m; ++m) {
            if (strlen(*m) == length && strncmp(*m, path, length) == 0) {
                matched = length;
                break;
            }
        }
    }
    if (mounts) {
        for (char **m = mounts; *m; ++m) VRK_FREE(*m);
        VRK_FREE(mounts);
    }

    const char *rest = path;
    if (matched > 0) {
        memcpy(fsOut, path, matched);
        fsOut[matched] = '\0';
        rest = path + matched;
        // Only the root "/" leaves a rest without its delimiter; the rest then keeps the one it had.
        if (*rest != '\0' && *rest != d) --rest;
    }
    fmSetVolFileSpace(volume, fsOut);
    if (restOut) memmove(restOut, rest, strlen(rest) + 1);
}

fileSpec_t *parseBackOperand(const char *operand)
{
    OperandStart start;
    if (!startOperand(operand, &start)) return nullptr;
    const char d = start.vol->dirDelimiter;
    char fs[FM_PATH_BUF] = "";
    char rest[FM_PATH_BUF];
    psParseLocalFS(start.path, fs, rest, start.vol.get());

    char ll[FM_PATH_BUF] = "";
    if (rest[0] != '\0' && !splitLastComponent(rest, ll, d)) return nullptr;
    if (hasWildcard(fs) || hasWildcard(rest)) return nullptr;
    normaliseDirectory(rest, d);
    if (ll[0] == d && ll[1] == '\0') ll[1] = '*', ll[2] = '\0';

    fileSpec_t *spec = start.spec.get();
    if (setNames(spec, fs, rest, ll) != RC_OK || takeVolumeFields(spec, start.vol.get()) != RC_OK) return nullptr;
    fmSetNameSpace(spec, start.vol->nameSpace);
    return start.spec.release();
}

int psParseServerFS(volSpec_t *volume, Sess_o *sess, corrSTable_t *table, const char *nodeName, const char *path,
                    char *fsOut, char *fsField, char *restOut)
{
    const char d = volume->dirDelimiter;
    fsOut[0] = '\0';
    fsField[0] = '\0';
    if (path[0] == '{') {
        const char *close = strchr(path + 1, '}');
        if (!close) return -1;
        size_t length = static_cast<size_t>(close - (path + 1));
        memcpy(fsOut, path + 1, length);
        fsOut[length] = '\0';
        const char *rest = close + 1;
        if (*rest == ':') ++rest;
        if (!(fsOut[0] == d && fsOut[1] == '\0')) strcpy(fsField, fsOut);
        memmove(restOut, rest, strlen(rest) + 1);
        return 0;
    }

    size_t matched = 0;
    if (table) {
        ctTempSetFromNode(table, sess, nodeName);
        table->ctGetTable(table);
        char prefix[FM_PATH_BUF];
        for (size_t length = strlen(path); length >= 1; --length) {
            char next = path[length];
            if (!(length == 1 || next == '\0' || next == d || next == '*')) continue;
            memcpy(prefix, path, length);
            prefix[length] = '\0';
            if (table->ctFindItem(table, 0, prefix)) {
                matched = length;
                break;
            }
        }
    }
    memcpy(fsOut, path, matched);
    fsOut[matched] = '\0';
    // The root file space names no part of the path: the rest keeps all of it, as it does without a match.
    bool root = fsOut[0] == d && fsOut[1] == '\0';
    if (!root) strcpy(fsField, fsOut);
    const char *rest = root || matched == 0 ? path : path + matched;
    memmove(restOut, rest, strlen(rest) + 1);
    return 0;
}

fileSpec_t *parseRestOperand(const char *operand, const char *nodeName, char *fsOut, corrSTable_t *table, Sess_o *sess)
{
    if (!fsOut) return nullptr;
    fsOut[0] = '\0';
    OperandStart start;
    if (!startOperand(operand, &start)) return nullptr;
    const char d = start.vol->dirDelimiter;
    char fsField[FM_PATH_BUF];
    char rest[FM_PATH_BUF];
    if (psParseServerFS(start.vol.get(), sess, table, nodeName, start.path, fsOut, fsField, rest) != 0) return nullptr;

    uint32_t fsID = 0;
    char ll[FM_PATH_BUF] = "";
    if (rest[0] != '\0') {
        // The id comes from a fresh load of the node's table; the brace form has not loaded it at all.
        if (table && fsOut[0] != '\0') {
            ctTempSetFromNode(table, sess, nodeName);
            table->ctGetTable(table);
            fsID = table->ctGetfsID(table, table->ctFindItem(table, 0, fsOut));
        }
        if (hasWildcard(fsField)) return nullptr;
        if (!splitLastComponent(rest, ll, d)) return nullptr;
        normaliseDirectory(rest, d);
    }
    if (ll[0] == d && ll[1] == '\0') ll[1] = '*', ll[2] = '\0';

    fileSpec_t *spec = start.spec.get();
    const volSpec_t *vol = start.vol.get();
    if (setNames(spec, fsField, rest, ll) != RC_OK || takeVolumeFields(spec, vol) != RC_OK) return nullptr;
    fmSetfsID(spec, fsID);
    fmSetNameSpace(spec, vol->nameSpace);
    fmSetServerNameSpace(spec, vol->serverNameSpace);
    fmSetLongNameInfo(spec, vol->longNameInfo);
    return start.spec.release();
}

fileSpec_t *parseDestOperand(const fileSpec_t *source, const char *destination)
{
    if (!source || !destination) return nullptr;
    SpecHolder spec(fmNewFileSpec(nullptr, nullptr, nullptr));
    VolHolder vol(fmNewVolSpec(""));
    if (!spec || !vol) return nullptr;
    fmSetVolNameSpace(vol.get(), source->nameSpace);
    const char d = vol->dirDelimiter;
    if (hasWildcard(destination)) return nullptr;

    // The agent kind of client has no current directory of its own; every other kind resolves a relative
    // destination against it.
    bool useCwd = clientType() != CLIENT_DIAGENT;
    char cwd[FM_PATH_BUF + 1] = "";
    bool haveCwd = false;
    char path[FM_PATH_BUF];
    if (useCwd && destination[0] != d) {
        if (!currentDirectory(cwd) || !joinToDirectory(path, cwd, destination, d)) return nullptr;
        haveCwd = true;
    } else if (!copyPath(path, destination)) {
        return nullptr;
    }
    DoCanon(path, d);
    char fs[FM_PATH_BUF] = "";
    char rest[FM_PATH_BUF];
    psParseLocalFS(path, fs, rest, vol.get());
    if (takeVolumeFields(spec.get(), vol.get()) != RC_OK) return nullptr;
    fmSetDirDelimiter(spec.get(), d);
    fmSetNameSpace(spec.get(), source->nameSpace);
    fmSetServerNameSpace(spec.get(), source->serverNameSpace);

    char ll[FM_PATH_BUF] = "";
    if (rest[0] != '\0' && !splitLastComponent(rest, ll, d)) return nullptr;
    if (fs[0] == '\0' && useCwd) {
        if (!haveCwd) haveCwd = currentDirectory(cwd);
        if (haveCwd && strlen(cwd) < FM_PATH_BUF) psParseLocalFS(cwd, fs, nullptr, vol.get());
    }
    normaliseDirectory(rest, d);
    if (strlen(rest) >= FM_PATH_BUF - 1 || !componentsFit(rest)) return nullptr;

    if (setNames(spec.get(), fs, rest, ll) != RC_OK) return nullptr;
    spec->isDestination = 1;
    return spec.release();
}

char *parsePath(parsePathCtx_t *ctx, const char *path)
{
    if (path) {
        size_t n = strlen(path);
        if (n >= sizeof ctx->path) n = 0;
        memcpy(ctx->path, path, n);
        ctx->path[n] = '\0';
        ctx->delimiter = ctx->path[0];
        ctx->cursor = n > 0 ? ctx->path + charSize(ctx->path) : ctx->path;
        return nullptr;
    }
    if (*ctx->cursor == '\0') return nullptr;
    char *out = ctx->component;
    *out++ = ctx->delimiter;
    while (*ctx->cursor != '\0' && !isDelimiterAt(ctx->cursor, ctx->delimiter)) {
        int size = charSize(ctx->cursor);
        for (int i = 0; i < size && *ctx->cursor != '\0'; ++i) *out++ = *ctx->cursor++;
    }
    *out = '\0';
    if (*ctx->cursor != '\0') ++ctx->cursor;
    return ctx->component;
}

// The line's texts in messages show a password as asterisks; PASSWORD takes three letters at least.
constexpr unsigned kPasswordAbbrev = 3;

int clPreScan(clPreScanEntry_t *table, const char *commandLine)
{
    for (clPreScanEntry_t *e = table; e->name; ++e) e->value = nullptr;
    if (!commandLine) return RC_OK;
    size_t lineLength = strlen(commandLine);
    auto *word = static_cast<char *>(VRK_MALLOC(static_cast<int32_t>(lineLength + 1)));
    auto *value = static_cast<char *>(VRK_MALLOC(static_cast<int32_t>(lineLength + 1)));
    if (!word || !value) {
        if (word) VRK_FREE(word);
        if (value) VRK_FREE(value);
        return RC_NO_MEMORY;
    }
    int rc = RC_OK;
    char *cursor = const_cast<char *>(commandLine);
    while (rc == RC_OK) {
        while (*cursor != '\0' && nls.IsSpace(cursor)) cursor += charSize(cursor);
        if (*cursor == '\0') break;
        char *tokenStart = cursor;
        if (*cursor == '"') {
            if (GetQuotedToken(&cursor, word) != RC_OK) {
                nlfprintf(stderr, 1125, utHidePasswords(tokenStart, value, lineLength + 1, kPasswordAbbrev));
                rc = 1;
            }
            continue;
        }
        GetToken(&cursor, word);
        if (word[0] != '-') continue;
        char *equals = strchr(word, '=');
        value[0] = '\0';
        if (equals) {
            *equals = '\0';
            // The value is read again from the line, so that a quoted value may hold blanks.
            cursor = tokenStart + (equals - word) + 1;
            if (GetQuotedToken(&cursor, value) != RC_OK) {
                *equals = '=';
                nlfprintf(stderr, 1125, utHidePasswords(word, value, lineLength + 1, kPasswordAbbrev));
                rc = 1;
                continue;
            }
        }
        StrUpper(word + 1);
        for (clPreScanEntry_t *e = table; e->name; ++e) {
            if (Abbrev(word + 1, e->name, e->minLen)) {
                // A later occurrence overrides an earlier one, as in the full parse of the line.
                if (e->value) VRK_FREE(e->value);
                e->value = VRK_STRDUP(value);
                if (!e->value) rc = RC_NO_MEMORY;
                break;
            }
        }
    }
    VRK_FREE(word);
    VRK_FREE(value);
    return rc;
}

int getParsingSpace(char ***array, int *used, int *capacity)
{
    if (!*array) {
        auto *fresh = static_cast<char **>(VRK_CALLOC(PARSING_SPACE_STEP, static_cast<int32_t>(sizeof(char *))));
        if (!fresh) {
            *used = 0;
            *capacity = 0;
            return RC_NO_MEMORY;
        }
        *array = fresh;
        *capacity = PARSING_SPACE_STEP;
        return RC_OK;
    }
    if (*used < *capacity) return RC_OK;
    int grown = *capacity + PARSING_SPACE_STEP;
    auto *bigger = static_cast<char **>(VRK_REALLOC(*array, static_cast<int32_t>(grown * sizeof(char *))));
    if (!bigger) {
        VRK_FREE(*array);
        *array = nullptr;
        *used = 0;
        *capacity = 0;
        return RC_NO_MEMORY;
    }
    for (int i = *used; i < grown; ++i) bigger[i] = nullptr;
    *array = bigger;
    *capacity = grown;
    return RC_OK;
}

void fmParseUncName(fileSpec_t *spec)
{
    if (!spec || !spec->fs || (spec->volume && spec->volume[0] != '\0')) return;
    if (strlen(spec->fs) >= FM_PATH_BUF) return;
    VolHolder vol(fmNewVolSpec(""));
    if (!vol) return;
    // A name under no mount point keeps the file space it had.
    char fs[FM_PATH_BUF];
    strcpy(fs, spec->fs);
    psParseLocalFS(spec->fs, fs, nullptr, vol.get());
    if (fmSetFileSpace(spec, fs) != RC_OK || fmSetNTWServer(spec, vol->serverName) != RC_OK ||
        fmSetVolume(spec, vol->volumeName) != RC_OK)
        return;
    spec->driveLetter = vol->driveLetter;
    fmSetFsIsUncName(spec, vol->fsIsUncName);
    fmSetFsIsLocal(spec, vol->fsIsLocal);
}

void parseUncName(const char *path, char *serverOut, char *shareOut, const char **restOut)
{
    const char d = '/';
    const char *p = path;
    char *out = serverOut;
    while (*p != '\0' && !isDelimiterAt(p, d))
        for (int i = charSize(p); i > 0 && *p != '\0'; --i) *out++ = *p++;
    *out = '\0';
    StrLower(serverOut);
    out = shareOut;
    if (isDelimiterAt(p, d)) {
        ++p;
        while (*p != '\0' && (!restOut || !isDelimiterAt(p, d)))
            for (int i = charSize(p); i > 0 && *p != '\0'; --i) *out++ = *p++;
    }
    *out = '\0';
    StrLower(shareOut);
    if (restOut) *restOut = p;
}
