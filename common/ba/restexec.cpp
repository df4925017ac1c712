// Restore execution (see restexec.h). The list is sorted into the server's restore order and cut into batches;
// each batch is one retrieve transaction whose verb stream goes object by object to the restored-object output
// (rcout.h). Every object is written beside its target and put in place only when complete, below directories
// reached without following links, so a failed, skipped or interrupted object leaves its target as it was.
#include "common/ba/restexec.h"
#include "common/ba/hashtbl.h"
#include "common/ba/rcout.h"
#include "common/ba/txnlist.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiolocal.h"
#include "common/fio/fiosafe.h"
#include "common/fio/fiostrm.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/unx/pssec.h"
#include "common/ut/hooks.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint8_t kRepoBackup = 11, kRepoArchive = 10;
constexpr uint8_t kWaitNo = 1, kWaitYes = 2;
constexpr uint8_t kVoteAbort = 2;
constexpr uint32_t kNameSpaceKeepName = 7;
constexpr uint8_t kEndObjDataStatusAt = 12, kMigrEndStatusAt = 8;
constexpr uint32_t VB_MigrBeginData = 56, VB_MigrEndData = 57;
constexpr uint32_t kBeginObjDataLen = 12, kEndObjDataLen = 13;

bool isLink(const Attrib &a) { return (a.kind & ATTR_CLASS_MASK) == ATTR_CLASS_SYMLINK; }
uint16_t typeOf(const Attrib &a) { return a.kind & ATTR_TYPE_MASK; }
bool sameId(vrUint64_t a, vrUint64_t b) { return a.hi == b.hi && a.lo == b.lo; }
bool continueRestore() { return trTestVec[TEST_CONTINUERESTORE].set != 0; }
bool repeats(int rc) { return rc == RC_ANS_RETRY || rc == RP_RC_RETRY_MOUNT; }

uint8_t repositoryOf(const RestoreObj *ro) { return ro->kind == RM_RETRIEVE ? kRepoArchive : kRepoBackup; }

bool oneOf(int rc, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (rc == c) return true;
    return false;
}

bool inRange(int rc, int low, int high) { return rc >= low && rc <= high; }

struct SpecHolder {
    fileSpec_t *s = nullptr;
    ~SpecHolder() { fmDeleteFileSpec(s); }
};

// A target specification that the callback record may point at while it lives: the record then points at the
// restore's destination again.
struct TargetHolder {
    RestoreObj *ro;
    fileSpec_t *s;
    ~TargetHolder()
    {
        if (ro->cbData->target == s) ro->cbData->target = nullptr;
        fmDeleteFileSpec(s);
    }
};

struct Dir {
    int fd = -1;
    ~Dir()
    {
        if (fd >= 0) close(fd);
    }
};

// Raises code for the entry described by SetupCallback (the record's target is left as the caller set it).
int raise(RestoreObj *ro, int code, int rc) { return rmRaise(ro, code, rc); }

// The owner of the queries is taken from the first object when none was given.
void fillOwner(RestoreObj *ro, restSpec_t *spec, const restEntry_t *e)
{
    if (spec->owner[0] != '\0') return;
    char name[RM_NAME_SIZE] = "";
    if (ro->kind == RM_RETRIEVE) {
        strcpy(name, "root");
    } else if (ro->idCache != nullptr) {
        char buffer[256] = "";
        if (ro->idCache->idObjGetName(ro->idCache, e->attr.plat.uid, buffer, 0) == 0 ||
            (e->nameSpace == kNameSpaceKeepName && fioUnixNumToName(e->attr.plat.uid, buffer) == 0)) {
            snprintf(name, sizeof name, "%.*s", int(sizeof name - 1), buffer);
        }
    }
    memcpy(spec->owner, name, sizeof spec->owner);
}

constexpr int kPassOver = 1;

// Code 5 about an existing target, its answer applied to the specification: replace this one, replace all
// from now on, skip, skip all from now on. -> 0 to write the object, kPassOver to leave it, or another answer.
int existsAnswer(RestoreObj *ro, restSpec_t *spec)
{
    switch (int answer = raise(ro, RC_CB_EXISTS, RC_EXISTS)) {
    case RC_ANS_REPLACE: spec->overwrite = RM_OVERWRITE; return RC_OK;
    case RC_ANS_SKIP: return kPassOver;
    case RC_ANS_ALL:
        spec->overwrite = RM_OVERWRITE;
        spec->replaceMode = RM_REPLACE_ALL;
        ro->cbData->replaceMode = RM_REPLACE_ALL;
        return RC_OK;
    case RC_ANS_NONE:
        spec->overwrite = RM_OVERWRITE_CHECK;
        spec->replaceMode = RM_REPLACE_NONE;
        ro->cbData->replaceMode = RM_REPLACE_NONE;
        return kPassOver;
    default: return answer;
    }
}

// Refuses an entry whose target names would leave the directory the restore writes below: the entry is done
// and code 4 raised with RC_UNSAFE_NAME. -> the callback's answer when refused (*refused set), else 0.
int refuseUnsafeTarget(RestoreObj *ro, const restSpec_t *spec, restEntry_t *e, fileSpec_t *target, bool *refused)
{
    *refused = rcCheckTargetName(spec, target) != RC_OK;
    if (!*refused) return RC_OK;
    e->done = 1;
    return raise(ro, RC_CB_FAILED, RC_UNSAFE_NAME);
}

// ---- the verb stream of one retrieve transaction

struct Stream {
    RestoreObj *ro;
    restSpec_t *spec;
    RestData *rd;
    restEntry_t **batch;
    uint32_t count;
    int index = -1;         // batch entry being received
    bool writing = false;   // its data go to the output
    bool txnEnded = false;  // the server's EndTxn was read
    vrUint64_t begun{0, 0}; // id of the object begun
};

void releaseTarget(RestoreObj *ro, RestData *rd)
{
    if (ro->cbData->target == rd->dest) ro->cbData->target = nullptr;
    fmDeleteFileSpec(rd->dest);
    rd->dest = nullptr;
}

int beginObject(Stream &s, const vbView_t &v)
{
    if (v.length < kBeginObjDataLen || s.writing) {
        trPrintf(__FILE__, __LINE__, "ReceiveAndProcessVerbs: BeginObjData out of turn or too short\n");
        return RC_PROTOCOL;
    }
    const vrUint64_t id = pkSet64(GetFour(v.verb + 4), GetFour(v.verb + 8));
    s.index = -1;
    for (uint32_t i = 0; i < s.count; ++i) {
        SwitchProcess(0);
        if (!s.batch[i]->done && sameId(s.batch[i]->objId, id)) {
            s.index = static_cast<int>(i);
            break;
        }
    }
    if (s.index < 0) {
        trPrintf(__FILE__, __LINE__, "ReceiveAndProcessVerbs: the server sends object %u.%u, which was not asked for\n",
                 id.hi, id.lo);
        return RC_PROTOCOL;
    }
    restEntry_t *e = s.batch[s.index];
    RestData *rd = s.rd;
    releaseTarget(s.ro, rd);
    rd->dest = getDestFileSpec(s.spec, e);
    if (rd->dest == nullptr) return RC_NO_MEMORY;
    rd->attr = e->attr;
    SetupCallback(s.ro, s.spec, e);
    s.ro->cbData->target = rd->dest;
    fillOwner(s.ro, s.spec, e);
    if (rcSetupParentFileSpec(rd) == RC_NO_MEMORY) return RC_NO_MEMORY;
    if (isLink(e->attr) && s.ro->kind == RM_RESTORE) return RC_ANS_RETRY;
    s.begun = id;
    s.writing = true;
    rd->openNeeded = 1;
    rd->accepting = 1;
    rd->skipped = 0;
    rd->errorReported = 0;
    rd->objectFailed = 0;
    rd->compressed = 0;
    rd->firstByte = 0;
    return RC_OK;
}

// The failure of the object begun has been told (code 4): the answer is returned when it is not to go on, else
// the object is done with and rc goes back.
int toldFailure(Stream &s, int rc)
{
    RestData *rd = s.rd;
    rd->errorReported = 1;
    int answer = raise(s.ro, RC_CB_FAILED, rc);
    if (answer != RC_CONTINUE) return answer;
    rd->objectFailed = 1;
    return rc;
}

int endObject(Stream &s, const vbView_t &v, uint32_t type)
{
    RestData *rd = s.rd;
    uint8_t status;
    if (type == VB_EndObjData) {
        if (v.length < kEndObjDataLen || !sameId(pkSet64(GetFour(v.verb + 4), GetFour(v.verb + 8)), s.begun)) {
            trPrintf(__FILE__, __LINE__, "ReceiveAndProcessVerbs: EndObjData for another object than the one begun\n");
            return RC_PROTOCOL;
        }
        status = v.verb[kEndObjDataStatusAt];
    } else {
        if (v.length <= kMigrEndStatusAt) return RC_PROTOCOL;
        status = v.verb[kMigrEndStatusAt];
    }
    if (!s.writing || s.index < 0) return status;
    restEntry_t *e = s.batch[s.index];
    int rc = RC_OK;
    if (rd->handle != nullptr && rd->compressed) {
        // The expander gives out what it still holds.
        rd->inputDone = 1;
        rc = rcWriteFile(s.ro, s.spec, rd);
        rd->inputDone = 0;
        if (rc == RC_MORE_DATA_END) rc = RC_OK;
        if (rc != RC_OK) {
            TRACE(TR_TXN, "ReceiveAndProcessVerbs: final write of %s failed, rc %d\n", fmGetFullName(rd->dest), rc);
            return rc;
        }
    }
    if (status != 0) {
        TRACE(TR_TXN, "ReceiveAndProcessVerbs: %s ends with status %u\n", fmGetFullName(rd->dest), status);
        rc = status;
    }
    // An object whose stream brought no data is made empty when it has none; otherwise it is left out.
    if ((status == RP_RC_NO_DATA || status == 0) && rd->openNeeded && rd->accepting) {
        rcCloseFileHandle(rd);
        const vrUint64_t est = fioApproxSize(&rd->attr);
        if (est.hi == 0 && est.lo == 0) {
            rc = rcCreateZeroLengthFile(s.ro, s.spec, rd);
            if (rc == RC_CONTINUE) rc = RC_OK;
            else if (!rd->errorReported) rc = toldFailure(s, rc);
        } else if (rc == RC_OK) {
            rc = RP_RC_NO_DATA;
        }
    }
    if (rc == RC_OK) {
        int closed = rcCloseFileHandle(rd);
        // A full disk found at the close is asked about; the object is then written again or passed over.
        if (closed == RC_TOO_LARGE || closed == RC_DISK_FULL) return rcHandleDiskFullCallBack(s.ro, s.spec, rd);
        if (closed != RC_OK) return rd->errorReported ? closed : toldFailure(s, closed);
        e->done = 1;
        e->restored = 1;
        s.writing = false;
        int answer = raise(s.ro, RC_CB_RESTORED, 0);
        releaseTarget(s.ro, rd);
        if (answer != RC_CONTINUE) return answer;
    }
    s.writing = false;
    return rc;
}

// Reads the verbs of one retrieve transaction until its EndTxn or a failure -> 0 or the code that ended it.
int ReceiveAndProcessVerbs(Stream &s)
{
    RestoreObj *ro = s.ro;
    RestData *rd = s.rd;
    int rc = RC_OK;
    while (rc == RC_OK) {
        vbView_t v;
        GetTod(&rd->recvStart);
        rc = cuRecvVerb(ro->sess, &v);
        GetTod(&rd->recvEnd);
        if (rc != RC_OK) {
            TRACE(TR_TXN, "ReceiveAndProcessVerbs: receive failed, rc %d\n", rc);
            break;
        }
        const vbHeader_t h = vbGetHeader(v.verb);
        switch (h.type) {
        case VB_BeginObjData: rc = beginObject(s, v); break;
        case VB_MigrBeginData:
            if (s.index < 0) {
                rc = RC_PROTOCOL;
                break;
            }
            s.writing = true;
            rd->openNeeded = 1;
            rd->accepting = 1;
            break;
        case VB_Data:
        case VB_ExtendedData:
            if (!s.writing || !rd->accepting) break; // data of an object not written are dropped
            rd->verbLen = h.length;
            rd->hdrLen = h.headerLen;
            rd->extended = h.headerLen == VB_EXT_HDR_LEN ? 1 : 0;
            rc = rcWriteFile(ro, s.spec, rd);
            break;
        case VB_Confirm:
            rc = cuConfirmResp(ro->sess, TXN_VOTE_COMMIT);
            if (rc != RC_OK) TRACE(TR_TXN, "ReceiveAndProcessVerbs: ConfirmResp failed, rc %d\n", rc);
            break;
        case VB_EndObjData:
        case VB_MigrEndData: rc = endObject(s, v, h.type); break;
        case VB_EndTxn:
            s.txnEnded = true;
            if (v.length >= 6 && v.verb[4] == kVoteAbort) {
                rc = v.verb[5];
                TRACE(TR_TXN, "ReceiveAndProcessVerbs: the server ended the transaction, reason %d\n", rc);
                if (rc == RP_RC_NO_DATA && s.index >= 0) s.batch[s.index]->done = 1;
                if (rc == 0) rc = RC_PROTOCOL;
            }
            goto ended;
        default:
            trPrintf(__FILE__, __LINE__, "ReceiveAndProcessVerbs: unexpected verb %u\n", h.type);
            trLogVerb(__FILE__, __LINE__, TR_TXN, v.verb);
            rc = RC_UNEXPECTED_ERRNO;
            break;
        }
    }
ended:
    if (rc == RC_SKIPPED && s.index >= 0) s.batch[s.index]->done = 1;
    rcDiscardOutput(rd);
    releaseTarget(s.ro, rd);
    return rc;
}

// Puts back the times of the last parent directory and lets it go.
void releaseParent(RestData *rd)
{
    if (rd->parent != nullptr) {
        FIOChgUtime(rd->parent, &rd->parentAttr);
        fmDeleteFileSpec(rd->parent);
        rd->parent = nullptr;
    }
}

// Opens the retrieve transaction for the ids and reads its stream.
int retrieve(RestoreObj *ro, Stream &s)
{
    std::vector<vrUint64_t> ids;
    ids.reserve(s.count);
    for (uint32_t i = 0; i < s.count; ++i) {
        SwitchProcess(0);
        ids.push_back(s.batch[i]->objId);
    }
    int rc = cuBeginTxn(ro->sess);
    if (rc != RC_OK) {
        TRACE(TR_TXN, "retrieve: BeginTxn failed, rc %d\n", rc);
        return rc;
    }
    rc = cuObjRtrv(ro->sess, ids.data(), s.count, repositoryOf(ro), s.batch[0]->mountWait ? kWaitYes : kWaitNo);
    if (rc != RC_OK) {
        TRACE(TR_TXN, "retrieve: ObjRtrv failed, rc %d\n", rc);
        return rc;
    }
    rc = ReceiveAndProcessVerbs(s);
    // A stream given up before its end is read off, so that the session stays in step.
    if (rc != RC_OK && !s.txnEnded && rc > 0) {
        int drained = cuFlushServerStream(ro->sess);
        if (drained != RC_OK) rc = drained;
    }
    return rc;
}

// ---- links

// Reads the link text of a symbolic link from the server -> 0 with text set, or a code; the session is in step
// afterwards whenever the code is not a communication failure.
int fetchLinkText(RestoreObj *ro, restEntry_t *e, std::string *text)
{
    int rc = cuBeginTxn(ro->sess);
    if (rc == RC_OK) rc = cuObjRtrv(ro->sess, &e->objId, 1, repositoryOf(ro), e->mountWait ? kWaitYes : kWaitNo);
    if (rc != RC_OK) {
        TRACE(TR_TXN, "RestoreSymLink: the request failed, rc %d\n", rc);
        return rc;
    }
    bool haveText = false;
    int result = RC_OK;
    for (;;) {
        vbView_t v;
        rc = cuRecvVerb(ro->sess, &v);
        if (rc != RC_OK) {
            TRACE(TR_TXN, "RestoreSymLink: receive failed, rc %d\n", rc);
            return rc;
        }
        const vbHeader_t h = vbGetHeader(v.verb);
        switch (h.type) {
        case VB_Data:
        case VB_ExtendedData:
            if (!haveText && h.length >= h.headerLen) {
                text->assign(reinterpret_cast<const char *>(v.verb + h.headerLen), h.length - h.headerLen);
                haveText = true;
            } else {
                TRACE(TR_TXN, "RestoreSymLink: a further data verb is ignored\n");
            }
            break;
        case VB_Confirm:
            rc = cuConfirmResp(ro->sess, TXN_VOTE_COMMIT);
            if (rc != RC_OK) return rc;
            break;
        case VB_BeginObjData:
        case VB_EndObjData:
            if (v.length < (h.type == VB_BeginObjData ? kBeginObjDataLen : kEndObjDataLen) ||
                !sameId(pkSet64(GetFour(v.verb + 4), GetFour(v.verb + 8)), e->objId)) {
                if (result == RC_OK) result = RC_PROTOCOL;
                break;
            }
            if (h.type == VB_EndObjData && v.verb[kEndObjDataStatusAt] != 0 && result == RC_OK) {
                const int status = v.verb[kEndObjDataStatusAt];
                TRACE(TR_TXN, "RestoreSymLink: status %d\n", status);
                result = status == RP_RC_NO_DATA ? -1 : status; // -1: nothing to restore
            }
            break;
        case VB_EndTxn:
            if (v.length >= 6 && v.verb[4] == kVoteAbort && result == RC_OK) {
                result = v.verb[5] != 0 ? int(v.verb[5]) : int(RC_PROTOCOL);
                TRACE(TR_TXN, "RestoreSymLink: the server ended the transaction, reason %d\n", result);
            }
            if (result == RC_OK && !haveText) text->clear();
            return result;
        default:
            trPrintf(__FILE__, __LINE__, "RestoreSymLink: unexpected verb %u\n", h.type);
            trLogVerb(__FILE__, __LINE__, TR_TXN, v.verb);
            if (result == RC_OK) result = RC_UNEXPECTED_ERRNO;
            break;
        }
    }
}

// A link that could not be made is reported as failed with its code -> 159 (reported), or the answer.
int failedLink(RestoreObj *ro, int rc)
{
    int answer = raise(ro, RC_CB_FAILED, rc);
    return answer != RC_CONTINUE ? answer : RC_SKIPPED;
}

int RestoreSymLink(RestoreObj *ro, restSpec_t *spec, restEntry_t *e, fileSpec_t *target)
{
    Dir dir;
    const char *leaf = nullptr;
    int rc = rcOpenTargetDir(spec, target, &dir.fd, &leaf);
    if (rc != RC_OK) return failedLink(ro, rc);
    if (fioExistsAt(dir.fd, leaf) && spec->overwrite == RM_OVERWRITE_CHECK) {
        int answer = existsAnswer(ro, spec);
        if (answer == kPassOver) return RC_OK;
        if (answer != RC_OK) return answer;
    }
    std::string text;
    if (e->attr.size.hi != 0 || e->attr.size.lo != 0) {
        rc = fetchLinkText(ro, e, &text);
        if (rc == -1) return RC_OK; // the server holds nothing to restore
        if (rc == RP_RC_MEDIA_WAIT) {
            int drained = cuFlushServerStream(ro->sess);
            return drained != RC_OK ? drained : rc;
        }
        if (rc != RC_OK) return rc;
    }
    int answer = raise(ro, RC_CB_RESTORING, 0);
    if (answer != RC_CONTINUE) return answer;
    // Made under a temporary name and renamed over the target: an existing object there is replaced at once.
    char temp[FIO_TEMP_NAME_SIZE];
    rc = fioTempNameAt(dir.fd, temp, leaf);
    if (rc != RC_OK) return rc;
    if (rpCreateSymlink(text.c_str(), dir.fd, temp, e->attr.plat.mode) != 0) {
        rc = text.empty() ? RP_RC_NULL_SYMLINK : rpLinkErrno(errno);
    } else {
        fioApplyAttribAt(dir.fd, temp, -1, &e->attr);
        rc = fioCommitAt(dir.fd, temp, leaf, 1);
    }
    if (rc == RC_DISK_FULL) {
        raise(ro, RC_CB_DISKFULL, RC_DISK_FULL);
        return RC_OK;
    }
    if (rc == RP_RC_NULL_SYMLINK) return rc;
    if (rc != RC_OK) return failedLink(ro, rc);
    answer = raise(ro, RC_CB_RESTORED, 0);
    return answer == RC_CONTINUE ? RC_OK : answer;
}

// Restores a member of a hard-link group with its own data.
int ownData(RestoreObj *ro, restSpec_t *spec, restEntry_t *m)
{
    int rc;
    do rc = ProcessFile(ro, spec, m);
    while (repeats(rc));
    rcSetOverWrite(spec);
    m->done = 1;
    return rc;
}

// codes 2 and 3 for a member made as a link (neither when it is done already) -> 0, or the answer.
int linkedMember(RestoreObj *ro, restEntry_t *m)
{
    int answer = RC_CONTINUE;
    if (!m->done) answer = raise(ro, RC_CB_RESTORING, 0);
    if (answer == RC_CONTINUE && !m->done) answer = raise(ro, RC_CB_RESTORED, 0);
    m->done = 1;
    return answer == RC_CONTINUE ? RC_OK : answer;
}

int HardLinkRestore(RestoreObj *ro, restSpec_t *spec, restEntry_t *first, int firstResult)
{
    restEntry_t *linkTarget = firstResult == RC_OK ? first : nullptr;
    int rc = firstResult;
    if (linkTarget == nullptr) {
        for (restEntry_t *m = first->nextLink; m; m = m->nextLink) {
            if (m->done) continue;
            rc = ownData(ro, spec, m);
            if (rc == RC_OK) {
                linkTarget = m;
                break;
            }
        }
        if (linkTarget == nullptr) return rc;
    }
    for (restEntry_t *m = linkTarget->nextLink; m; m = m->nextLink) {
        SetupCallback(ro, spec, m);
        TargetHolder mine{ro, GetDestName(m)};
        SpecHolder theirs{GetDestName(linkTarget)};
        if (mine.s == nullptr || theirs.s == nullptr) return RC_NO_MEMORY;
        ro->cbData->target = mine.s;
        Dir mineDir, theirDir;
        const char *mineLeaf = nullptr, *theirLeaf = nullptr;
        int open1 = rcOpenTargetDir(spec, mine.s, &mineDir.fd, &mineLeaf);
        int open2 = rcOpenTargetDir(spec, theirs.s, &theirDir.fd, &theirLeaf);
        if (open1 != RC_OK || open2 != RC_OK) {
            // A name that cannot be reached safely is reported through its own restore.
            rc = ownData(ro, spec, m);
            if (rc == RC_ABORT_BY_USER) return rc;
            continue;
        }
        struct stat mineSt, theirSt;
        const bool mineThere = fstatat(mineDir.fd, mineLeaf, &mineSt, AT_SYMLINK_NOFOLLOW) == 0;
        const bool theirThere = fstatat(theirDir.fd, theirLeaf, &theirSt, AT_SYMLINK_NOFOLLOW) == 0;
        if (mineThere && theirThere) {
            if (mineSt.st_nlink < 2 || mineSt.st_ino != theirSt.st_ino || mineSt.st_dev != theirSt.st_dev) {
                rc = ownData(ro, spec, m);
            } else if (spec->overwrite != RM_OVERWRITE_CHECK || m->done) {
                rc = linkedMember(ro, m);
            } else if (spec->replaceMode == RM_REPLACE_NONE) {
                rc = RC_OK;
            } else {
                switch (raise(ro, RC_CB_EXISTS, RC_EXISTS)) {
                case RC_ANS_REPLACE: rc = linkedMember(ro, m); break;
                case RC_ANS_ALL:
                    spec->overwrite = RM_OVERWRITE;
                    rc = linkedMember(ro, m);
                    break;
                case RC_ANS_NONE: return RC_OK;
                case RC_ABORT_BY_USER: return RC_ABORT_BY_USER;
                case RC_ANS_SKIP:
                default: rc = RC_OK; break;
                }
            }
        } else if (strcmp(m->targetFs, linkTarget->targetFs) == 0 && theirThere && !mineThere &&
                   linkat(theirDir.fd, theirLeaf, mineDir.fd, mineLeaf, 0) == 0) {
            rc = linkedMember(ro, m);
        } else {
            rc = ownData(ro, spec, m);
        }
        if (rc == RC_ABORT_BY_USER) return rc;
    }
    return rc;
}

// ---- batches

void markAndLink(RestoreObj *ro, restSpec_t *spec, restEntry_t *e, int *rc)
{
    e->done = 1;
    if (e->nextLink != nullptr && ro->kind <= RM_RETRIEVE && *rc >= 0) *rc = HardLinkRestore(ro, spec, e, *rc);
}

int oneByOne(RestoreObj *ro, restSpec_t *spec, restEntry_t **batch, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        restEntry_t *e = batch[i];
        if (e->done) continue;
        int rc;
        do rc = ProcessFile(ro, spec, e);
        while (repeats(rc));
        rcSetOverWrite(spec);
        markAndLink(ro, spec, e, &rc);
        if (rc != RC_OK) return rc;
    }
    return RC_OK;
}

int ProcessBatchList(RestoreObj *ro, restSpec_t *spec, restEntry_t **batch, uint32_t count)
{
    RestData rd;
    memset(&rd, 0, sizeof rd);
    rcSetupRestData(ro, spec, &rd);
    Stream s{ro, spec, &rd, batch, count};
    int rc = retrieve(ro, s);
    if (rc == RC_OK) {
        for (uint32_t i = 0; i < count && rc == RC_OK; ++i)
            if (batch[i]->nextLink != nullptr) rc = HardLinkRestore(ro, spec, batch[i], RC_OK);
    }
    releaseParent(&rd);
    fmDeleteFileSpec(rd.dest);
    if (rc == RC_OK) return RC_OK;
    // A local failure of one object that has been told ends that object, whatever its code: the rest go on.
    if (!rd.objectFailed && oneOf(rc, {1, 3, 6, 7, 8, 11, 12, 13, RC_ABORT_BY_USER, RC_PATH_NOT_DIR})) return rc;
    // The object being received failed for a reason of its own: it is not asked for again when the user chose
    // to pass it over or its failure has been reported (by the output once its data were flowing or its
    // destination could not be made, or for a name it refused).
    restEntry_t *current = s.index >= 0 ? batch[s.index] : nullptr;
    const bool passedOver = oneOf(rc, {RC_ANS_SKIP_ERROR, RC_SKIPPED, RC_MKDIR_DENIED});
    const bool reported = rc == RC_UNSAFE_NAME || rd.objectFailed ||
                          (rd.errorReported && !rd.openNeeded && rc != RC_ANS_RETRY);
    if (current != nullptr && (passedOver || reported)) {
        if (passedOver && !current->done) {
            SetupCallback(ro, spec, current);
            raise(ro, RC_CB_FAILED, rc);
        }
        current->done = 1;
        if (current->nextLink != nullptr) {
            int linked = HardLinkRestore(ro, spec, current, rc);
            if (linked == RC_ABORT_BY_USER) return linked;
        }
        return oneByOne(ro, spec, batch, count);
    }
    const bool objectLevel = oneOf(rc, {2, 4, 5, 9, 10, 14, 15, 122, 137, 143, 150, RC_UNSAFE_NAME, -250}) ||
                             inRange(rc, 105, 112) || inRange(rc, 116, 119) || inRange(rc, 127, 130) ||
                             inRange(rc, 164, 166);
    if (objectLevel || (rc > 0 && continueRestore())) return oneByOne(ro, spec, batch, count);
    return rc;
}

// Restores one entry's data in a transaction of its own -> its result.
int RestoreFile(RestoreObj *ro, restSpec_t *spec, restEntry_t *e, double *elapsed)
{
    RestData rd;
    memset(&rd, 0, sizeof rd);
    rcSetupRestData(ro, spec, &rd);
    *elapsed = 0.0;
    struct timeval start, end;
    GetTod(&start);
    restEntry_t *one[1] = {e};
    Stream s{ro, spec, &rd, one, 1};
    int rc = retrieve(ro, s);
    // A failure the object's output has told is passed over like a skip: the restore goes on.
    if (rc != RC_OK && rd.objectFailed) rc = RC_SKIPPED;
    releaseParent(&rd);
    fmDeleteFileSpec(rd.dest);
    GetTod(&end);
    *elapsed = SubTod(&end, &start);
    return rc;
}

// Gathers the next batch from slot start on -> the count in the batch; *next is the slot the scan stopped at,
// *link the symbolic link that stopped it (or null), *stop an answer that ends the run after this batch.
uint32_t gather(RestoreObj *ro, restSpec_t *spec, uint32_t start, restEntry_t **batch, uint32_t room, uint32_t *next,
                restEntry_t **link, int *stop)
{
    const clientOptions *o = ro->sess->sessGetOptions(ro->sess);
    const uint64_t limit = o && o->maxTxnByteLimit > 0 ? uint64_t(o->maxTxnByteLimit) : 2097152u;
    uint64_t total = 0;
    uint32_t n = 0, i = start;
    *link = nullptr;
    for (; i < ro->count; ++i) {
        SwitchProcess(0);
        restEntry_t *e = ro->restList[i];
        if (e->done) continue;
        if (isLink(e->attr)) {
            *link = e;
            break;
        }
        const bool unknownSize = e->attr.format == 2 &&
                                 ((e->attr.size.hi == 0 && e->attr.size.lo == 0xFFFFFFFF) ||
                                  (e->attr.size.hi == 0xFFFFFFFF && e->attr.size.lo == 0xFFFFFFFF));
        if (!unknownSize && !fioIsFilesizeSupported(&e->attr)) {
            e->done = 1;
            SetupCallback(ro, spec, e);
            int answer = raise(ro, RC_CB_TOOLARGE, 0);
            if (answer != RC_CONTINUE && answer != 0) *stop = answer;
            ++i;
            break;
        }
        TargetHolder target{ro, getDestFileSpec(spec, e)};
        if (target.s == nullptr) {
            *stop = RC_NO_MEMORY;
            break;
        }
        bool refused = false;
        SetupCallback(ro, spec, e);
        ro->cbData->target = target.s;
        int answer = refuseUnsafeTarget(ro, spec, e, target.s, &refused);
        if (refused) {
            // The other names of a hard-linked file may be sound: the first of them that is restored is the
            // one the rest are linked to.
            if (answer == RC_CONTINUE && e->nextLink != nullptr)
                answer = HardLinkRestore(ro, spec, e, RC_UNSAFE_NAME) == RC_ABORT_BY_USER ? int(RC_ABORT_BY_USER)
                                                                                          : int(RC_CONTINUE);
            if (answer != RC_CONTINUE) {
                *stop = answer;
                ++i;
                break;
            }
            continue;
        }
        total += (uint64_t(e->attr.size.hi) << 32) | e->attr.size.lo;
        if (n > 0 && (total > limit || n >= room)) break;
        batch[n++] = e;
    }
    *next = i;
    return n;
}

// Restores one entry with the repetitions and the reopen of a lost session -> its result.
int runOne(RestoreObj *ro, restSpec_t *spec, restEntry_t *e)
{
    int rc;
    for (;;) {
        rc = ProcessFile(ro, spec, e);
        if (repeats(rc)) continue;
        if (rc < 0) {
            int reopened = ReopenSess(ro->sess, rcHandleReopenCallBack, ro);
            if (reopened == RC_OK) continue;
            if (reopened != RC_REOPEN_FAILED) rc = reopened;
        }
        break;
    }
    rcSetOverWrite(spec);
    return rc;
}

// Directories get their attributes once more at the end of the run, the deepest first: restoring what they
// hold has changed their times since.
void finishDirectories(RestoreObj *ro, restSpec_t *spec)
{
    std::vector<std::pair<size_t, restEntry_t *>> dirs;
    for (uint32_t i = 0; i < ro->count; ++i)
        for (restEntry_t *e = ro->restList[i]; e; e = e->nextLink)
            if (e->restored && typeOf(e->attr) == ATTR_TYPE_DIR && !isLink(e->attr))
                dirs.push_back({strlen(e->targetPath) + strlen(e->targetName), e});
    std::stable_sort(dirs.begin(), dirs.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &d : dirs) {
        SwitchProcess(0);
        SpecHolder target{getDestFileSpec(spec, d.second)};
        Dir dir;
        const char *leaf = nullptr;
        if (target.s == nullptr || rcOpenTargetDir(spec, target.s, &dir.fd, &leaf) != RC_OK) continue;
        if (fioExistsAt(dir.fd, leaf)) fioApplyAttribAt(dir.fd, leaf, -1, &d.second->attr);
    }
}

} // namespace

void SetupCallback(RestoreObj *ro, restSpec_t *spec, restEntry_t *e)
{
    rCallBackData *cb = ro->cbData;
    cb->fsID = e->fsID;
    cb->srvPath = e->srvPath;
    cb->srvName = e->srvName;
    cb->targetFs = e->targetFs;
    cb->targetPath = e->targetPath ? e->targetPath : e->srvPath;
    cb->targetName = e->targetName ? e->targetName : e->srvName;
    cb->attr = &e->attr;
    cb->replaceMode = spec->replaceMode;
    cb->sess = ro->sess;
    cb->hasDestination = e->hasDestination;
    cb->target = spec->dest;
    cb->volumeSkipOffered = 0;
    cb->volume[0] = cb->volume[1] = "N/A";
}

fileSpec_t *getDestFileSpec(restSpec_t *spec, restEntry_t *e)
{
    fileSpec_t *t = GetDestName(e);
    if (t == nullptr) return nullptr;
    fmSetfsID(t, e->fsID);
    fmSetTsaType(t, e->tsaType);
    fmSetNameSpace(t, e->nameSpace);
    fmSetRenameToNameSpace(t, static_cast<uint32_t>(fioGetNameSpace()));
    const fileSpec_t *from = spec->dest ? spec->dest : spec->source;
    if (from != nullptr) {
        t->dirDelimiter = from->dirDelimiter;
        memcpy(t->dirDelimiterStr, from->dirDelimiterStr, sizeof t->dirDelimiterStr);
        if ((from->serverName && fmSetNTWServer(t, from->serverName) != RC_OK) ||
            (from->volume && fmSetVolume(t, from->volume) != RC_OK)) {
            fmDeleteFileSpec(t);
            return nullptr;
        }
        t->driveLetter = from->driveLetter;
        t->fsIsUncName = from->fsIsUncName;
        t->fsIsLocal = from->fsIsLocal;
        t->serverNameSpace = from->serverNameSpace;
        t->longNameInfo = from->longNameInfo;
        t->nwremoteSrv = from->nwremoteSrv;
    }
    t->isDestination = e->hasDestination;
    return t;
}

int rpLinkErrno(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR: return RC_DIR_NOT_FOUND;
    case EACCES:
    case EEXIST:
    case ETXTBSY:
    case EROFS: return RC_ACCESS_DENIED;
    case ENFILE: return 107;
    case ENOSPC: return RC_DISK_FULL;
    case ENOSYS: return RP_RC_NULL_SYMLINK;
    case ELOOP: return 118;
    default: return RC_CREATE_FAILED;
    }
}

int rpCreateSymlink(const char *text, int dirFd, const char *name, uint32_t mode)
{
    const mode_t old = umask(~mode & 0777);
    int rc = symlinkat(text, dirFd, name);
    const int e = errno;
    umask(old);
    errno = e;
    return rc;
}

int HandleMediaWaitCallBack(RestoreObj *ro, int code)
{
    uint32_t mode = ro->mediaWait;
    if (mode == RM_MEDIA_ASK || mode == RM_MEDIA_SKIP_OBJECT)
        mode = static_cast<uint32_t>(raise(ro, RC_CB_MEDIAWAIT, code));
    int result;
    switch (mode) {
    case RC_ABORT_BY_USER: result = RC_ABORT_BY_USER; break;
    case RM_MEDIA_ASK:
    case RM_MEDIA_WAIT: {
        int answer = raise(ro, RC_CB_WAITINGMEDIA, code);
        result = answer == RC_CONTINUE ? RP_RC_RETRY_MOUNT : answer;
        break;
    }
    case RM_MEDIA_SKIP_OBJECT:
    case RM_MEDIA_SKIP_VOLUME: // no volumes are named in a query restore: the object is passed over
    case RM_MEDIA_SKIP_ALL: {
        int answer = raise(ro, RC_CB_FAILED, RC_SKIPPED);
        result = answer == RC_CONTINUE ? RC_ANS_SKIP_ERROR : answer;
        break;
    }
    default:
        mode = RM_MEDIA_ASK;
        result = RP_RC_RETRY_MOUNT;
        break;
    }
    if (mode != RC_ABORT_BY_USER) ro->mediaWait = mode;
    return result;
}

int ProcessFile(RestoreObj *ro, restSpec_t *spec, restEntry_t *e)
{
    TargetHolder target{ro, getDestFileSpec(spec, e)};
    if (target.s == nullptr) return RC_NO_MEMORY;
    SetupCallback(ro, spec, e);
    ro->cbData->target = target.s;
    fillOwner(ro, spec, e);
    bool refused = false;
    int answer = refuseUnsafeTarget(ro, spec, e, target.s, &refused);
    if (refused) return answer == RC_CONTINUE ? RC_OK : answer;

    SpecHolder parent{fmFileSpecDup(target.s)};
    if (parent.s == nullptr || fmSetFileName(parent.s, "") != RC_OK) return RC_NO_MEMORY;
    Attrib parentAttr{};
    if (fioGetAttrib(parent.s, &parentAttr, 0) != RC_OK) memset(&parentAttr, 0, sizeof parentAttr);

    int rc;
    if (isLink(e->attr) && ro->kind <= RM_RETRIEVE) {
        rc = RestoreSymLink(ro, spec, e, target.s);
        if (!spec->pick) FIOChgUtime(parent.s, &parentAttr);
    } else {
        if (spec->overwrite == RM_OVERWRITE_CHECK) {
            fmSetServerNameSpace(target.s, e->attr.nameSpace);
            const uint16_t type = typeOf(e->attr);
            if ((type == ATTR_TYPE_FILE || type == ATTR_TYPE_SPECIAL) && fioCheckFileAccess(target.s, 0) == RC_OK) {
                answer = existsAnswer(ro, spec);
                if (answer == kPassOver || answer == RC_CONTINUE || answer == RC_ANS_SKIP_ERROR) return RC_OK;
                if (answer != RC_OK) return answer;
            }
        }
        double elapsed = 0.0;
        rc = RestoreFile(ro, spec, e, &elapsed);
        // The events of the transfer described the object; the mapping below speaks of it again.
        SetupCallback(ro, spec, e);
        ro->cbData->target = target.s;
    }
    if (rc != RC_OK) TRACE(TR_TXN, "ProcessFile: %s ends with %d\n", fmGetFullName(target.s), rc);

    answer = RC_CONTINUE;
    if (rc == RC_OK || rc == RP_RC_NO_DATA) {
        rc = RC_OK;
    } else if (rc == RC_NOTHING_MATCHED) {
        answer = raise(ro, RC_CB_FAILED, rc);
        rc = RC_OK;
    } else if (rc == RP_RC_MEDIA_WAIT) {
        rc = HandleMediaWaitCallBack(ro, rc);
        if (rc == RP_RC_RETRY_MOUNT) {
            e->mountWait = 1;
            TRACE(TR_TXN, "ProcessFile: %s is asked for again, waiting for its volume\n", fmGetFullName(target.s));
            rc = RC_ANS_RETRY;
        } else if (rc == RC_ANS_SKIP_ERROR) {
            rc = RC_OK;
        }
    } else if (rc == RP_RC_UNAVAILABLE) {
        answer = raise(ro, RC_CB_UNAVAILABLE, rc);
        if (answer == RC_CONTINUE) {
            e->mountWait = 0;
            rc = ++ro->unavailable >= RP_UNAVAILABLE_LIMIT ? int(RP_RC_UNAVAILABLE) : int(RC_OK);
        }
    } else if (oneOf(rc, {RC_EXISTS, RC_ANS_SKIP_ERROR, RC_SKIPPED, RC_MKDIR_DENIED})) {
        // Reported through code 4 unless the output side did so already.
        answer = rc == RC_SKIPPED || rc == RC_ANS_SKIP_ERROR ? RC_CONTINUE : raise(ro, RC_CB_FAILED, rc);
        rc = RC_OK;
    } else if (rc == RC_DISK_FULL || rc == 127) {
        answer = raise(ro, RC_CB_DISKFULL, rc);
        rc = RC_OK;
    } else if (rc == RP_RC_NULL_SYMLINK) {
        answer = raise(ro, RC_CB_NULLSYMLINK, 0);
        rc = RC_OK;
    } else if (oneOf(rc, {109, 110, 122, 137, 150, RC_UNSAFE_NAME, -250}) || inRange(rc, 105, 107) || rc == 112 ||
               inRange(rc, 116, 119) || inRange(rc, 128, 130) || inRange(rc, 164, 166) || rc == RC_CREATE_FAILED) {
        rc = RC_OK; // reported already, or nothing to report
    } else if (oneOf(rc, {1, 3, 4, 6, 7, 8, 10, 11, 12, 13, 15, RC_ABORT_BY_USER, RC_NOT_FOUND, RC_PATH_NOT_DIR,
                          RC_ANS_RETRY}) ||
               rc < 0) {
        // returned
    } else if (continueRestore()) {
        rc = RC_OK;
    }
    if (answer != RC_CONTINUE && answer != RC_OK) rc = answer;
    ro->sess->sessFlushEvent(ro->sess);
    if (rc == RC_CONTINUE || rc == RC_ANS_SKIP_ERROR) rc = RC_OK;
    return rc;
}

int rpDoIt(RestoreObj *ro, restSpec_t *spec)
{
    if (ro->busy) return RP_RC_BUSY;
    if (ro->count == 0) return RC_OK;
    ro->busy = 1;
    if (ro->hashTable) hsDestroyTable(ro->hashTable);
    ro->hashTable = nullptr;
    // Every run walks its directories afresh: what an earlier run held may be gone or moved since.
    fioClearDirCache(ro->dirCache);
    TRACE(TR_GENERAL, "rpDoIt(): %u objects to restore\n", ro->count + ro->chained);

    int rc = RC_OK;
    SetupCallback(ro, spec, ro->restList[0]);
    if (raise(ro, RC_CB_START, 0) == RC_ABORT_BY_USER) {
        rc = RC_ABORT_BY_USER;
    } else {
        if (spec->latest) {
            rpSortUnique(ro);
            MakeUnique(ro->restList, ro->count, 0);
        } else if (ro->kind == RM_RETRIEVE) {
            rpSortUnique(ro);
            MakeUnique(ro->restList, ro->count, 1);
        }
        if (ro->restList[0]->tsaType == 6) nwSortRestList(ro->restList, ro->count);
        else SortRestList(ro->restList, ro->count);
        if (Trace[TR_MEMORY] || RP_DEBUG) {
            TRACE(TR_GENERAL, "rpDoIt(): %u slots in restore order\n", ro->count);
            TestRestList(ro->restList, ro->count);
        }
        uint32_t room = ro->sess->sessGetUint16(ro->sess, SESS_U16_MAXOBJECTS);
        if (room == 0) room = 1;
        std::vector<restEntry_t *> batch;
        try {
            batch.resize(room);
        } catch (...) {
            rc = RC_NO_MEMORY;
        }
        uint32_t start = 0;
        int stop = RC_OK;
        while (rc == RC_OK && stop == RC_OK && start < ro->count) {
            uint32_t next = start;
            restEntry_t *link = nullptr;
            const uint32_t n = gather(ro, spec, start, batch.data(), room, &next, &link, &stop);
            if (n == 1) {
                rc = runOne(ro, spec, batch[0]);
                markAndLink(ro, spec, batch[0], &rc);
                if (rc < 0) break; // the session could not be opened again
            } else if (n > 1) {
                do rc = ProcessBatchList(ro, spec, batch.data(), n);
                while (repeats(rc));
                rcSetOverWrite(spec);
            }
            if (rc < 0) {
                // The session is lost: opened again, the same batch is gathered again without what is done.
                int reopened = ReopenSess(ro->sess, rcHandleReopenCallBack, ro);
                if (reopened == RC_OK) rc = RC_OK;
                else if (reopened != RC_REOPEN_FAILED) rc = reopened;
                continue;
            }
            if (rc != RC_OK) break;
            start = next;
            if (link != nullptr && stop == RC_OK) {
                rc = runOne(ro, spec, link);
                link->done = 1;
                while (start < ro->count && ro->restList[start] != link) ++start;
                ++start;
            }
        }
        if (rc == RC_OK && stop != RC_OK) rc = stop;
        finishDirectories(ro, spec);
        raise(ro, RC_CB_FINISHED, rc);
    }
    ro->busy = 0;
    rpAbort(ro, spec);
    ro->count = ro->capacity = 0;
    if (rc != RC_OK) TRACE(TR_GENERAL, "rpDoIt(): the restore ends with %d\n", rc);
    return rc == RC_CONTINUE ? RC_OK : rc;
}

int rpDoArDel(RestoreObj *ro, restSpec_t *spec, baCallback_t callback, void *callerData)
{
    if (ro->busy) return RP_RC_BUSY;
    if (ro->count == 0) return RC_OK;
    ro->busy = 1;
    if (ro->hashTable) hsDestroyTable(ro->hashTable);
    ro->hashTable = nullptr;
    TRACE(TR_GENERAL, "rpDoArDel(): %u archive copies to delete\n", ro->count + ro->chained);
    int rc = RC_OK;
    TxnList_t *list = tlNewTransaction(ro->sess, callback, 0, callerData);
    if (list == nullptr) {
        rc = RC_NO_MEMORY;
    } else {
        const clientOptions *o = ro->sess->sessGetOptions(ro->sess);
        const uint32_t limit = o && o->maxTxnByteLimit > 0 ? uint32_t(o->maxTxnByteLimit) : 2097152u;
        const uint32_t verbosity = o ? uint32_t(o->msgMode) & 0xFFu : 4u;
        rc = tlInitialzeEx(list, limit, ro->sess->sessGetUint16(ro->sess, SESS_U16_MAXOBJECTS), verbosity);
        if (rc == RC_OK) {
            tlSetTxnType(list, TL_TYPE_ARCHIVE_DELETE);
            rc = tlInit(list);
        }
        // A copy the list holds twice (a directory the list builder also found as the directory itself) is
        // deleted once: the server refuses a transaction that names one copy twice.
        std::unordered_set<uint64_t> deleted;
        for (uint32_t i = 0; rc == RC_OK && i < ro->count; ++i) {
            for (restEntry_t *e = ro->restList[i]; e && rc == RC_OK; e = e->nextLink) {
                if (e->done) continue;
                if (!deleted.insert(uint64_t(e->objId.hi) << 32 | e->objId.lo).second) {
                    TRACE(TR_GENERAL, "rpDoArDel(): %s%s is listed again; deleted once\n", e->srvPath, e->srvName);
                    continue;
                }
                SpecHolder fs{fmNewFileSpec(e->targetFs, e->srvPath, e->srvName)};
                if (fs.s == nullptr) {
                    rc = RC_NO_MEMORY;
                    break;
                }
                fmSetfsID(fs.s, e->fsID);
                rc = tlArchDel(list, fs.s, &e->attr, e->objId);
            }
        }
        if (rc == RC_OK) rc = tlEnd(list);
    }
    ro->busy = 0;
    rpAbort(ro, spec);
    tlDeleteTransaction(list);
    ro->count = ro->capacity = 0;
    if (rc != RC_OK) TRACE(TR_GENERAL, "rpDoArDel(): the deletion ends with %d\n", rc);
    return rc;
}

int rpAbort(RestoreObj *ro, restSpec_t *)
{
    if (ro->busy) return RP_RC_BUSY;
    if (ro->restList) VRK_FREE(ro->restList);
    ro->restList = nullptr;
    rmDestroyMemPool(ro);
    fioClearDirCache(ro->dirCache);
    ro->count = ro->chained = ro->capacity = 0;
    ro->hardLinks = nullptr;
    return RC_OK;
}

int rpOneFile(RestoreObj *ro, restSpec_t *spec, uint32_t fsID, const char *srvPath, const char *srvName,
              const char *targetFs, const char *targetPath, const char *targetName, const Attrib *attr,
              vrUint64_t objId)
{
    restEntry_t e{};
    e.objId = objId;
    e.fsID = fsID;
    e.attr = *attr;
    e.srvPath = const_cast<char *>(srvPath ? srvPath : "");
    e.srvName = const_cast<char *>(srvName ? srvName : "");
    e.targetFs = const_cast<char *>(targetFs ? targetFs : "");
    e.targetPath = const_cast<char *>(targetPath ? targetPath : e.srvPath);
    e.targetName = const_cast<char *>(targetName ? targetName : e.srvName);
    e.mountWait = spec->mountPrompt != 0 ? 1 : 0;
    int rc;
    fioClearDirCache(ro->dirCache);
    do rc = ProcessFile(ro, spec, &e);
    while (repeats(rc));
    rcSetOverWrite(spec);
    fioClearDirCache(ro->dirCache);
    if (rc != RC_OK) TRACE(TR_GENERAL, "rpOneFile(): %s%s ends with %d\n", e.srvPath, e.srvName, rc);
    return rc;
}
