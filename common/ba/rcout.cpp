// Restored-object output (see rcout.h). The destination is opened when the first data of an object arrive,
// with the open mode the overwrite state calls for; each data verb is written through the object data stream,
// after the expander when the object arrives compressed. Whenever an object's restore ends without success,
// whatever was written of it is deleted: a restore never leaves a partly written object at its destination.
#include "common/ba/rcout.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/filem/filespec.h"
#include "common/fio/fiolocal.h"
#include "common/fio/fiostrm.h"
#include "common/ut/lzw.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// Further codes of the open that the output answers apart: one more access refusal (120), one more failure
// reported as it is (264), and local creation failures reported and then taken as denied access (116, 119).
constexpr uint16_t kExpanderBits = 16;
constexpr uint32_t kNameSpaceAlwaysNeeded = 7;

int raise(RestoreObj *ro, RestData *rd, int code, int rc, vrUint64_t bytes = {0, 0}, double microseconds = 0.0,
          int kind = RC_DATA_NONE)
{
    if (!rd->callbacksOn) return RC_CONTINUE;
    ro->cbData->target = rd->dest;
    return rmRaise(ro, code, rc, bytes, microseconds, kind);
}

bool isDirectory(const Attrib &attr) { return (attr.kind & ATTR_TYPE_MASK) == ATTR_TYPE_DIR; }

// The name of the destination inside its directory: its file name without the leading delimiter; "." for
// the directory itself.
const char *leafOf(const fileSpec_t *dest)
{
    const char *ll = dest && dest->ll ? dest->ll : "";
    if (*ll == dest->dirDelimiter) ++ll;
    return *ll ? ll : ".";
}

// A path name of directory path hl of file space fs.
std::string joinPath(const fileSpec_t *s, const char *hl)
{
    const std::string fs = s->fs ? s->fs : "";
    if (hl == nullptr || *hl == '\0') return fs.empty() ? std::string(s->dirDelimiterStr) : fs;
    return fs == s->dirDelimiterStr ? std::string(hl) : fs + hl;
}

void releaseDir(RestData *rd)
{
    if (rd->dirFd >= 0 && !rd->dirCached) close(rd->dirFd);
    rd->dirFd = -1;
    rd->dirCached = 0;
}

int openTargetDir(const restSpec_t *spec, fileSpec_t *dest, fioDirCache_t *cache, int *dirFd, const char **leaf);

// The destination's directory into rd->dirFd, through the restore's directory cache when it has one.
int openDestDir(const restSpec_t *spec, RestData *rd, const char **leaf)
{
    releaseDir(rd);
    int rc = openTargetDir(spec, rd->dest, rd->dirs, &rd->dirFd, leaf);
    if (rc == RC_OK) rd->dirCached = rd->dirs != nullptr ? 1 : 0;
    return rc;
}

// Closes the open destination without putting it in place and removes what was written of it.
void dropOutput(RestData *rd)
{
    fioDropTempAt(rd->dirFd, &rd->temp, rd->handle);
    rd->handle = nullptr;
    releaseDir(rd);
    rd->written = 0;
}

// The directory the destination names, made below its parent with its attributes when attr is given.
int makeDirectory(const restSpec_t *spec, RestData *rd, const Attrib *attr)
{
    const char *leaf = nullptr;
    int rc = openDestDir(spec, rd, &leaf);
    if (rc == RC_OK) rc = fioMakeDirAt(rd->dirFd, leaf);
    if (rc == RC_OK && attr != nullptr) fioApplyAttribAt(rd->dirFd, leaf, -1, attr);
    if (rc != RC_OK) releaseDir(rd);
    return rc;
}

// Takes the object's first data byte, the compression indicator: a non-zero byte starts the expander.
int takeIndicator(RestoreObj *ro, RestData *rd, const unsigned char *data)
{
    rd->firstByte = 0;
    rd->compressed = data[0] != 0 ? 1 : 0;
    if (!rd->compressed) return RC_OK;
    rd->inputDone = 0;
    int rc = ro->expansion->init(ro->expansion, kExpanderBits);
    return rc == RC_CONTINUE ? RC_OK : rc;
}

// Writes n bytes to the open destination. Denied access is asked about; a retry opens the destination again
// and writes the bytes once more, which is sound only while nothing of the object has been written yet.
int writeOut(RestoreObj *ro, restSpec_t *spec, RestData *rd, const unsigned char *buf, uint32_t n)
{
    for (;;) {
        uint32_t consumed = 0;
        int rc = fioWrite(rd->handle, buf, n, &consumed);
        if (rc == RC_OK) {
            rd->written += n;
            return RC_OK;
        }
        if (rc != RC_ACCESS_DENIED || rd->written != 0) return rc;
        rc = rcHandleAccessCallBack(ro, spec, rd);
        if (rc != RC_ANS_RETRY) return rc;
        dropOutput(rd);
        rc = rcOpenForRestore(ro, spec, rd);
        if (rc != RC_OK) return rc;
    }
}

// The end of an object's restore without success: code 4 with the failure unless it was reported already,
// and nothing of the object left behind. -> the failure, or the callback's answer when it is not continue.
int failObject(RestoreObj *ro, RestData *rd, int rc)
{
    rcDiscardOutput(rd);
    if (rc == RC_ABORT_BY_USER || rd->errorReported) return rc;
    rd->errorReported = 1;
    int answer = raise(ro, rd, RC_CB_FAILED, rc);
    return answer != RC_CONTINUE ? answer : rc;
}

// The first data of an object: code 10 before anything else, then the destination opened with its prompts.
int openForData(RestoreObj *ro, restSpec_t *spec, RestData *rd)
{
    rd->objectFailed = 0;
    rd->errorReported = 1;
    rd->accepting = 0;
    int answer = raise(ro, rd, RC_CB_WAKEUP, 0);
    if (answer != RC_CONTINUE) return answer;
    int rc;
    bool told = false; // the failure was reported through code 4
    do {
        answer = raise(ro, rd, RC_CB_RESTORING, 0);
        if (answer != RC_CONTINUE) return answer;
        rc = rcOpenForRestore(ro, spec, rd);
        told = false;
        switch (rc) {
        case RC_OK:
        case RC_EXISTS: break; // the callers ask about the object that is there
        case RC_ACCESS_DENIED:
        case RC_OPEN_DENIED: rc = rcHandleAccessCallBack(ro, spec, rd); break;
        case RC_DISK_FULL:
        case RC_TOO_LARGE: rc = rcHandleDiskFullCallBack(ro, spec, rd); break;
        case RC_PATH_NOT_DIR:
        case RC_UNSAFE_NAME:
        case RC_OPEN_FAILED:
            raise(ro, rd, RC_CB_FAILED, rc);
            told = true;
            break;
        case RC_MKDIR_DENIED:
        case RC_OPEN_TXTBUSY:
        case RC_OPEN_OTHER:
            raise(ro, rd, RC_CB_FAILED, rc);
            told = true;
            rc = RC_ACCESS_DENIED;
            break;
        default:
            // Any other failure of the open is the object's own (a directory on the way gone or unusable):
            // reported here, so that the receive loops count the object as failed and go on.
            answer = raise(ro, rd, RC_CB_FAILED, rc);
            if (answer != RC_CONTINUE) {
                dropOutput(rd);
                return answer;
            }
            told = true;
            break;
        }
    } while (rc == RC_ANS_RETRY);
    rcSetOverWrite(spec);
    if (rc == RC_ANS_SKIP_ERROR) {
        rd->skipped = 1;
        return rc;
    }
    if (rc != RC_OK) {
        // An open that failed leaves nothing of its own; an existing destination is never touched here.
        dropOutput(rd);
        if (told) rd->objectFailed = 1;
        return rc;
    }
    rd->errorReported = 0;
    rd->accepting = 1;
    rd->firstByte = 1;
    rd->written = 0;
    rd->openNeeded = 0;
    return RC_OK;
}

// Feeds the expander and writes what it delivers. *writeFailed tells a failure of the destination apart from
// one of the expansion or of the callback.
int expandAndWrite(RestoreObj *ro, restSpec_t *spec, RestData *rd, const unsigned char *in, uint32_t inLen,
                   bool *writeFailed)
{
    cmExpansion_t *x = ro->expansion;
    uint32_t produced = 0;
    int state = 0;
    int rc = x->expand(x, rd->inputDone ? nullptr : in, rd->inputDone ? 0 : inLen, ro->dataBuf, ro->dataBufSize,
                       &produced, &state);
    while (rc == RC_OK && state == CM_OUTPUT_READY) {
        rd->expandLen = produced;
        rd->expandState = state;
        if (produced > 0) {
            int answer = raise(ro, rd, RC_CB_WAKEUP, 0, pkMake64(produced), 0.0, RC_DATA_EXPANDED);
            if (answer == RC_SKIPPED) return RC_ANS_SKIP_ERROR;
            if (answer != RC_CONTINUE) return answer;
            rc = writeOut(ro, spec, rd, ro->dataBuf, produced);
            if (rc != RC_OK) {
                *writeFailed = true;
                return rc;
            }
        }
        rc = x->expand(x, rd->inputDone ? nullptr : in, rd->inputDone ? 0 : inLen, ro->dataBuf, ro->dataBufSize,
                       &produced, &state);
    }
    rd->expandState = state;
    return rc;
}

} // namespace

void rcSetOverWrite(restSpec_t *spec)
{
    spec->overwrite = spec->replaceMode == RM_REPLACE_ALL     ? RM_OVERWRITE
                      : spec->replaceMode == RM_REPLACE_FORCE ? RM_OVERWRITE_FORCE
                                                              : RM_OVERWRITE_CHECK;
}

void rcSetupRestData(RestoreObj *ro, restSpec_t *spec, RestData *rd)
{
    rd->recvStart = {};
    rd->recvEnd = {};
    rd->elapsed = 0.0;
    rd->firstByte = 0;
    rd->compressed = 0;
    rd->inputDone = 0;
    rd->expandLen = 0;
    rd->expandState = 0;
    memset(&rd->attr, 0, sizeof rd->attr);
    rd->handle = nullptr;
    memset(&rd->parentAttr, 0, sizeof rd->parentAttr);
    rd->parent = nullptr;
    rd->dest = nullptr;
    rd->openNeeded = 0;
    rd->accepting = 0;
    rd->skipped = 0;
    rd->errorReported = 0;
    rd->objectFailed = 0;
    rd->written = 0;
    rd->restart = spec->restart;
    rd->verbBuf = rd->extVerbBuf = ro->sess->sessGetBufferP(ro->sess);
    rd->extended = 0;
    rd->verbLen = rd->hdrLen = 0;
    rd->callbacksOn = 1;
    rd->dirFd = -1;
    rd->dirCached = 0;
    // One cache for every run of the restore object; its directories are closed at the end of each run.
    if (ro->dirCache == nullptr) ro->dirCache = fioNewDirCache();
    rd->dirs = ro->dirCache;
    rd->temp = fioTemp_t{};
    rd->replaceOnCommit = 0;
    rd->linkSpec = nullptr;
    rd->linkName[0] = '\0';
    ro->cbData->replaceMode = spec->replaceMode;
    ro->cbData->sess = ro->sess;
}

namespace {

// The part of dest's path below the directory the restore writes below, checked: *rel and *itself (the name
// stands for that directory itself) set -> 0, or RC_UNSAFE_NAME.
int splitTarget(const restSpec_t *spec, const fileSpec_t *dest, const char **rel, bool *itself)
{
    const char delim = dest->dirDelimiter ? dest->dirDelimiter : '/';
    const fileSpec_t *top = spec && spec->dest ? spec->dest : dest;
    const char *topPath = spec && spec->dest && spec->dest->hl ? spec->dest->hl : "";
    const char *path = dest->hl ? dest->hl : "";
    const char *ll = dest->ll ? dest->ll : "";
    // Everything below that directory comes from the server's names: one name for the object and plain names
    // for the directories between.
    const size_t topLen = strlen(topPath);
    const bool below = strcmp(dest->fs ? dest->fs : "", top->fs ? top->fs : "") == 0 &&
                       strncmp(path, topPath, topLen) == 0 && (path[topLen] == '\0' || path[topLen] == delim);
    *rel = path + (below ? topLen : 0);
    // The name alone names the directory the restore writes below (the volume information of a file space).
    *itself = below && **rel == '\0' && ll[0] == delim && ll[1] == '\0';
    if (!below || (**rel && !fioIsPlainPath(*rel, delim, false)) ||
        (!*itself && (*ll != delim || !fioIsPlainPath(ll, delim, true)))) {
        trNlsPrintf(__FILE__, __LINE__, 22228, fmGetFullName(const_cast<fileSpec_t *>(dest)));
        return RC_UNSAFE_NAME;
    }
    return RC_OK;
}

} // namespace

int rcCheckTargetName(const restSpec_t *spec, const fileSpec_t *dest)
{
    if (dest == nullptr) return RC_INVALID_ARG;
    const char *rel;
    bool itself;
    return splitTarget(spec, dest, &rel, &itself);
}

int rcOpenTargetDir(const restSpec_t *spec, fileSpec_t *dest, int *dirFd, const char **leaf)
{
    return openTargetDir(spec, dest, nullptr, dirFd, leaf);
}

namespace {

int openTargetDir(const restSpec_t *spec, fileSpec_t *dest, fioDirCache_t *cache, int *dirFd, const char **leaf)
{
    *dirFd = -1;
    *leaf = nullptr;
    if (dest == nullptr) return RC_INVALID_ARG;
    const char *rel;
    bool itself;
    int rc = splitTarget(spec, dest, &rel, &itself);
    if (rc != RC_OK) return rc;
    const char delim = dest->dirDelimiter ? dest->dirDelimiter : '/';
    const fileSpec_t *top = spec && spec->dest ? spec->dest : dest;
    const std::string base = joinPath(top, spec && spec->dest ? spec->dest->hl : "");
    const char *ll = dest->ll ? dest->ll : "";
    if (base.size() + strlen(rel) + strlen(ll) >= FIO_PATH_LIMIT) return RC_PATH_TOO_LONG;
    auto walk = [&] {
        return cache != nullptr ? fioOpenDirBelowCached(cache, base.c_str(), rel, delim, 1, dirFd)
                                : fioOpenDirBelow(base.c_str(), rel, delim, 1, dirFd);
    };
    rc = walk();
    if (rc == RC_DIR_NOT_FOUND && spec && spec->dest) {
        // The destination the user named is made as a path of names like any other the user gives.
        fileSpec_t *made = fmFileSpecDup(spec->dest);
        rc = made == nullptr ? RC_NO_MEMORY : fmSetFileName(made, "");
        if (rc == RC_OK) rc = fioMkDirPath(made, nullptr);
        fmDeleteFileSpec(made);
        if (rc == RC_OK) rc = walk();
    }
    if (rc != RC_OK) return rc;
    *leaf = itself ? "." : ll + 1;
    return RC_OK;
}

} // namespace

int rcOpenForRestore(RestoreObj *, restSpec_t *spec, RestData *rd)
{
    if (rd->dest == nullptr) return RC_INVALID_ARG;
    dropOutput(rd);
    if (isDirectory(rd->attr)) {
        int rc = makeDirectory(spec, rd, nullptr);
        if (rc != RC_OK) return rc;
        rc = fioOpenAt(rd->dirFd, leafOf(rd->dest), rd->dest, &rd->attr, &rd->handle);
        if (rc != RC_OK) releaseDir(rd);
        return rc;
    }
    const int16_t mode = spec->overwrite == RM_OVERWRITE         ? FIO_WRITE_REPLACE
                         : spec->overwrite == RM_OVERWRITE_FORCE ? FIO_WRITE_FORCE
                                                                 : FIO_WRITE_NEW;
    const char *leaf = nullptr;
    int rc = RC_OK;
    for (int walk = 0; walk < 2; ++walk) {
        rc = openDestDir(spec, rd, &leaf);
        if (rc == RC_OK) rc = fioCheckTargetAt(rd->dirFd, leaf, mode);
        if (rc == RC_OK) rc = fioCreateTempAt(rd->dirFd, rd->dest, &rd->attr, leaf, &rd->temp, &rd->handle);
        // A directory removed after it was reached, the destination itself too: walked again from the start,
        // which makes it anew.
        if (rc != RC_NOT_FOUND) break;
        releaseDir(rd);
        fioClearDirCache(rd->dirs);
    }
    if (rc != RC_OK) {
        releaseDir(rd);
        return rc;
    }
    rd->replaceOnCommit = mode != FIO_WRITE_NEW ? 1 : 0;
    rd->written = 0;
    return RC_OK;
}

int rcWriteFile(RestoreObj *ro, restSpec_t *spec, RestData *rd)
{
    const unsigned char *verb = rd->extended ? rd->extVerbBuf : rd->verbBuf;
    if (!rd->inputDone && (verb == nullptr || rd->verbLen < rd->hdrLen)) return failObject(ro, rd, RC_PROTOCOL);
    const unsigned char *data = rd->inputDone ? nullptr : verb + rd->hdrLen;
    uint32_t len = rd->inputDone ? 0 : rd->verbLen - rd->hdrLen;

    if (rd->openNeeded) {
        int rc = openForData(ro, spec, rd);
        if (rc != RC_OK) return rc;
    }
    if (rd->handle == nullptr) return failObject(ro, rd, RC_INVALID_HANDLE);
    if (rd->firstByte && len > 0) {
        int rc = takeIndicator(ro, rd, data);
        if (rc != RC_OK) return failObject(ro, rd, rc);
        ++data;
        --len;
    }
    if (!rd->inputDone) {
        rd->elapsed = rd->recvStart.tv_sec ? SubTod(&rd->recvEnd, &rd->recvStart) : 0.0;
        int answer = raise(ro, rd, RC_CB_WAKEUP, 0, pkMake64(rd->verbLen), rd->elapsed,
                           rd->compressed ? RC_DATA_COMPRESSED : RC_DATA_PLAIN);
        if (answer != RC_CONTINUE) {
            rcDiscardOutput(rd);
            return answer;
        }
    }

    int rc = RC_OK;
    bool writeFailed = true;
    if (!rd->compressed) {
        if (len > 0) rc = writeOut(ro, spec, rd, data, len);
    } else {
        writeFailed = false;
        rc = expandAndWrite(ro, spec, rd, data, len, &writeFailed);
        if (!writeFailed && rc != RC_OK && rc != RC_MORE_DATA_END) {
            if (rc == RC_ANS_SKIP_ERROR || rc == RC_SKIPPED) {
                rcDiscardOutput(rd);
                return RC_SKIPPED;
            }
            if (rc == CM_RC_BAD_MAGIC) {
                trNlsPrintf(__FILE__, __LINE__, 22207, fmGetFullName(rd->dest));
                rd->compressed = 0;
            } else if (rc == CM_RC_TOO_WIDE) {
                trNlsPrintf(__FILE__, __LINE__, 22208, fmGetFullName(rd->dest));
            }
            return failObject(ro, rd, rc);
        }
    }
    if (rc == RC_MORE_DATA_END) rc = RC_OK;
    if (rc == RC_OK) return RC_OK;

    trNlsPrintf(__FILE__, __LINE__, 22209, fmGetFullName(rd->dest), rc);
    if (rc == RC_ANS_SKIP_ERROR || rc == RC_SKIPPED) {
        rcDiscardOutput(rd);
        return rc;
    }
    if (rc == RC_DISK_FULL) {
        rc = rcHandleDiskFullCallBack(ro, spec, rd);
        // Whatever the answer, the object is written again from its start or not at all.
        rcDiscardOutput(rd);
        return rc;
    }
    return failObject(ro, rd, rc);
}

int rcCreateZeroLengthFile(RestoreObj *ro, restSpec_t *spec, RestData *rd)
{
    if (rd->dest == nullptr) return RC_INVALID_ARG;
    int answer = raise(ro, rd, RC_CB_RESTORING, 0);
    if (answer != RC_CONTINUE) return answer;
    int rc;
    if (isDirectory(rd->attr)) {
        rc = makeDirectory(spec, rd, &rd->attr);
        releaseDir(rd);
        if (rc != RC_OK) return rc;
    } else {
        do {
            rc = rcOpenForRestore(ro, spec, rd);
            if (rc == RC_ACCESS_DENIED) rc = rcHandleAccessCallBack(ro, spec, rd);
        } while (rc == RC_ANS_RETRY);
        rcSetOverWrite(spec);
        if (rc != RC_OK) {
            dropOutput(rd);
            return rc;
        }
        // Closing the stream without data makes the empty object with its attributes and puts it in place.
        rc = rcCloseFileHandle(rd);
        if (rc != RC_OK) return rc;
    }
    if (rd->parent != nullptr && ((ro->kind == RM_RESTORE && !spec->pick) || ro->kind == RM_RETRIEVE))
        FIOChgUtime(rd->parent, &rd->parentAttr);
    return RC_CONTINUE;
}

int rcCloseFileHandle(RestData *rd)
{
    if (rd->handle == nullptr) {
        dropOutput(rd);
        return RC_OK;
    }
    int rc;
    if (rd->temp.made) {
        rc = fioCommitTempAt(rd->dirFd, &rd->temp, rd->handle, leafOf(rd->dest), rd->replaceOnCommit);
    } else {
        rc = fioClose(rd->handle);
        if (rc == RC_OK && rd->dirFd >= 0 && isDirectory(rd->attr))
            fioApplyAttribAt(rd->dirFd, leafOf(rd->dest), -1, &rd->attr);
    }
    rd->handle = nullptr;
    releaseDir(rd);
    return rc;
}

void rcDiscardOutput(RestData *rd)
{
    rd->accepting = 0;
    dropOutput(rd);
}

int rcSetupParentFileSpec(RestData *rd)
{
    const fileSpec_t *d = rd->dest;
    if (rd->parent != nullptr && d != nullptr &&
        strcmp(rd->parent->fs ? rd->parent->fs : "", d->fs ? d->fs : "") == 0 &&
        strcmp(rd->parent->hl ? rd->parent->hl : "", d->hl ? d->hl : "") == 0)
        return RC_OK;
    if (rd->parent != nullptr) {
        FIOChgUtime(rd->parent, &rd->parentAttr);
        fmDeleteFileSpec(rd->parent);
        rd->parent = nullptr;
    }
    memset(&rd->parentAttr, 0, sizeof rd->parentAttr);
    if (d == nullptr) return RC_OK;
    rd->parent = fmFileSpecDup(d);
    if (rd->parent == nullptr || fmSetFileName(rd->parent, "") != RC_OK) return RC_NO_MEMORY;
    // A parent that does not exist yet has no times to put back.
    if (fioGetAttrib(rd->parent, &rd->parentAttr, 0) != RC_OK) memset(&rd->parentAttr, 0, sizeof rd->parentAttr);
    return RC_OK;
}

int rcHandleFileExistsCallBack(RestoreObj *ro, restSpec_t *spec, RestData *rd)
{
    switch (int answer = raise(ro, rd, RC_CB_EXISTS, RC_EXISTS)) {
    case RC_ABORT_BY_USER: rd->accepting = 0; return answer;
    case RC_ANS_REPLACE:
        spec->overwrite = RM_OVERWRITE;
        rd->accepting = 1;
        return RC_OK;
    case RC_ANS_SKIP:
        rd->skipped = 1;
        rd->accepting = 0;
        return RC_SKIPPED;
    case RC_ANS_ALL:
        spec->overwrite = RM_OVERWRITE;
        spec->replaceMode = RM_REPLACE_ALL;
        ro->cbData->replaceMode = RM_REPLACE_ALL;
        rd->accepting = 1;
        return RC_OK;
    case RC_ANS_NONE:
        spec->overwrite = RM_OVERWRITE_CHECK;
        spec->replaceMode = RM_REPLACE_NONE;
        ro->cbData->replaceMode = RM_REPLACE_NONE;
        rd->skipped = 1;
        rd->accepting = 0;
        return RC_SKIPPED;
    default: rd->accepting = 0; return RC_SKIPPED;
    }
}

int rcHandleAccessCallBack(RestoreObj *ro, restSpec_t *spec, RestData *rd)
{
    switch (int answer = raise(ro, rd, RC_CB_ACCESS, RC_ACCESS_DENIED)) {
    case RC_ABORT_BY_USER: rd->accepting = 0; return answer;
    case RC_CONTINUE:
    case RC_ANS_SKIP_ERROR:
        rd->accepting = 0;
        rd->errorReported = 1;
        return RC_SKIPPED;
    case RC_ANS_RETRY: spec->overwrite = RM_OVERWRITE_FORCE; return RC_ANS_RETRY;
    case RC_ANS_ALL:
        spec->replaceMode = RM_REPLACE_FORCE;
        spec->overwrite = RM_OVERWRITE_FORCE;
        return RC_ANS_RETRY;
    case RC_ANS_NONE:
        ro->cbData->skipAccessPrompts = 1;
        spec->overwrite = RM_OVERWRITE_CHECK;
        rd->accepting = 0;
        return RC_SKIPPED;
    default: return answer;
    }
}

int rcHandleDiskFullCallBack(RestoreObj *ro, restSpec_t *, RestData *rd)
{
    switch (int answer = raise(ro, rd, RC_CB_DISKFULL, RC_DISK_FULL)) {
    case RC_ABORT_BY_USER: rd->accepting = 0; return answer;
    case RC_DISK_FULL:
    case RC_ANS_RETRY: return answer;
    case RC_ANS_SKIP_ERROR: rcDiscardOutput(rd); return RC_SKIPPED;
    default: rd->accepting = 0; return RC_ANS_SKIP_ERROR;
    }
}

int rcHandleReopenCallBack(Sess_o *, int step, void *restoreObj, const char *timeText)
{
    auto *ro = static_cast<RestoreObj *>(restoreObj);
    if (ro == nullptr || step < REOPEN_ASK || step > REOPEN_GAVE_UP) return RC_CONTINUE;
    ro->cbData->reopenText = timeText;
    return rmRaise(ro, RC_CB_REOPEN_FIRST + step - REOPEN_ASK, 0);
}

bool rcIsDirectoryNeeded(const restSpec_t *spec, int topLevel, const fileSpec_t *dir, const char *hl, const char *ll)
{
    if (dir != nullptr && dir->nameSpace == kNameSpaceAlwaysNeeded) return true;
    if (hl == nullptr) hl = "";
    if (ll == nullptr) ll = "";
    const size_t length = strlen(hl) + strlen(ll);
    const fileSpec_t *src = spec->source;
    const char *srcHl = src && src->hl ? src->hl : "";
    const char *srcLl = src && src->ll ? src->ll : "";
    const size_t srcLen = strlen(srcHl);
    const bool deeperThanExisting = length > spec->existingLen;
    if (spec->flattened) {
        if (topLevel && spec->preservePath != 2) return strcasecmp(ll, srcLl) == 0 && strcasecmp(hl, srcHl) == 0;
        return true;
    }
    if (spec->preservePath == 0) return !topLevel && deeperThanExisting;
    if (length > srcLen) return true;
    if (spec->preservePath == 2) return true;
    if (!topLevel) return deeperThanExisting;
    return spec->preservePath == 1 && length == srcLen;
}
