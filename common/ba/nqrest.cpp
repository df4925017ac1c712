// The server-driven restore (see nqrest.h). One pass reads the server's stream verb by verb: an object header
// decides where the object goes and whether it is written (restart position, if-newer test, replace prompt,
// size limit, directories, links), its data verbs go to the restored-object output (rcout.h), which writes under
// a temporary name and puts the object in place only when its end arrives whole. Symbolic links are made from
// their link text, further names of a hard-linked file as links of the first one. Directories get their
// attributes once more when the restore ends, deepest first.
#include "common/ba/nqrest.h"
#include "common/ba/rcout.h"
#include "common/ba/restexec.h"
#include "common/ba/restlist.h"
#include "common/ba/rsverb.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fio/fiolocal.h"
#include "common/fio/fiosafe.h"
#include "common/fio/fiostrm.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/ut/byteorder.h"
#include "common/ut/hooks.h"
#include "common/ut/instr.h"
#include "common/ut/strutil.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint8_t kConfirmWriting = 1, kConfirmNotWriting = 3;
constexpr uint8_t kMountWait = 1, kMountCancel = 2, kMountSkip = 3, kMountWaitNoPrompt = 4;
constexpr uint8_t kStatusDone = 0, kStatusNoData = 5;
constexpr uint8_t kObjectsBoth = RS_OBJ_BOTH;
constexpr uint32_t kPathSize = 1024, kNameSize = 257, kFullSize = 1283, kClassSize = 256;
constexpr uint32_t kOptionsInfoSize = 2566;

bool isLink(const Attrib &a) { return (a.kind & ATTR_CLASS_MASK) == ATTR_CLASS_SYMLINK; }
uint16_t typeOf(const Attrib &a) { return a.kind & ATTR_TYPE_MASK; }
bool multiLink(const Attrib &a) { return (a.kind & ATTR_MULTI_LINK) != 0; }
bool traced() { return Trace[TR_GENERAL] || Trace[TR_TXN]; }
const char *nz(const char *s) { return s ? s : ""; }

// A directory made by the restore, whose attributes are put back once nothing more is made inside it: the
// server's path and name (its target is made from them again at the end) with the attributes, kept in the
// call's own storage, so that a restore of any number of directories holds no file specification between
// objects.
struct MadeDir {
    std::string name; // the server's path followed by its name
    size_t pathLength;
    Attrib attr;
};

// The state of one call across its passes over the stream.
struct Call {
    Call(RestoreObj *r, restSpec_t *s) : ro(r), spec(s) {}
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    RestoreObj *ro;
    restSpec_t *spec;
    struct timeval start {};
    std::vector<MadeDir> dirs;
    char restartName[RC_LINK_NAME_SIZE] = "";
};

// One pass over the stream: the receive state of the output with the object the header announced.
struct Pass {
    Call &call;
    RestoreObj *ro;
    restSpec_t *spec;
    RestData rd{};
    char path[kPathSize] = "", name[kNameSize] = "", full[kFullSize] = "";
    char lastName[RC_LINK_NAME_SIZE] = ""; // the last object taken: where a restart takes up the stream
    bool restartFound = false;
    bool ended = false;            // EndNoQueryRestore was read
    fileSpec_t *primary = nullptr; // the target of the first name of the current object's file

    explicit Pass(Call &c) : call(c), ro(c.ro), spec(c.spec) {}
    ~Pass()
    {
        fmDeleteFileSpec(primary);
        if (ro->cbData->target == rd.dest) ro->cbData->target = nullptr;
        fmDeleteFileSpec(rd.dest);
    }
};

struct Dir {
    int fd = -1;
    ~Dir()
    {
        if (fd >= 0) close(fd);
    }
};

// Describes the current object in the callback record.
void setupCallBack(Pass &p)
{
    rCallBackData *cb = p.ro->cbData;
    const fileSpec_t *d = p.rd.dest;
    cb->fsID = p.spec->source ? p.spec->source->fsID : 0;
    cb->srvPath = p.path;
    cb->srvName = p.name;
    cb->attr = &p.rd.attr;
    cb->targetFs = d ? d->fs : p.spec->source ? p.spec->source->fs : "";
    cb->targetPath = d ? d->hl : p.path;
    cb->targetName = d ? d->ll : p.name;
    cb->hasDestination = p.spec->dest ? 1 : 0;
    cb->target = p.rd.dest;
    cb->replaceMode = p.spec->replaceMode;
    cb->sess = p.ro->sess;
    cb->volumeSkipOffered = 1;
    cb->secondMountWord = 1;
    cb->volume[0] = cb->volume[1] = "N/A";
}

int raise(Pass &p, int code, int rc, vrUint64_t bytes = {0, 0}, double microseconds = 0.0, int kind = 0)
{
    p.ro->cbData->target = p.rd.dest;
    return rmRaise(p.ro, code, rc, bytes, microseconds, kind);
}

// The object's failure reported once: code 4 -> 0 to go on, or the callback's other answer.
int failed(Pass &p, int rc)
{
    p.rd.accepting = 0;
    if (p.rd.errorReported) return RC_OK;
    p.rd.errorReported = 1;
    int answer = raise(p, RC_CB_FAILED, rc);
    return answer == RC_CONTINUE ? RC_OK : answer;
}

void releaseObject(Pass &p)
{
    fmDeleteFileSpec(p.primary);
    p.primary = nullptr;
    if (p.ro->cbData->target == p.rd.dest) p.ro->cbData->target = nullptr;
    fmDeleteFileSpec(p.rd.dest);
    p.rd.dest = nullptr;
}

// -> 0, or 102 when memory ran out: the restore then ends as for any other lack of memory.
int rememberDirectory(Pass &p)
{
    try {
        p.call.dirs.push_back({std::string(p.path) + p.name, strlen(p.path), p.rd.attr});
    } catch (const std::bad_alloc &) {
        return RC_NO_MEMORY;
    }
    return RC_OK;
}

// ---- restart position

// Whether the object named full is taken while restart skipping is on: the first object when no name is kept,
// else the one whose name is the kept one; skipping ends with it.
bool isTheRestartItem(Pass &p, const char *full)
{
    if (p.lastName[0] == '\0') {
        p.rd.restart = 0;
        utCopyText({p.lastName, sizeof p.lastName}, full);
        return true;
    }
    if (strcmp(full, p.lastName) != 0) return false;
    p.restartFound = true;
    p.rd.restart = 0;
    return true;
}

// ---- symbolic links

// Makes the link of the current object with text under a temporary name and puts it in place of whatever is
// at its target -> 0 (made), or the answer of the failure's report.
int makeSymLink(Pass &p, const char *text)
{
    RestData &rd = p.rd;
    Dir dir;
    const char *leaf = nullptr;
    int rc = rcOpenTargetDir(p.spec, rd.dest, &dir.fd, &leaf);
    char temp[FIO_TEMP_NAME_SIZE];
    if (rc == RC_OK) rc = fioTempNameAt(dir.fd, temp, leaf);
    if (rc != RC_OK) return failed(p, rc);
    if (rpCreateSymlink(text, dir.fd, temp, rd.attr.plat.mode) != 0) {
        rc = *text == '\0' ? RP_RC_NULL_SYMLINK : rpLinkErrno(errno);
    } else {
        fioApplyAttribAt(dir.fd, temp, -1, &rd.attr);
        rc = fioCommitAt(dir.fd, temp, leaf, 1);
    }
    if (rc == RC_OK) return RC_OK;
    if (rc == RP_RC_NULL_SYMLINK) {
        rd.accepting = 0;
        rd.errorReported = 1;
        int answer = raise(p, RC_CB_NULLSYMLINK, 0);
        return answer == RC_CONTINUE ? RC_OK : answer;
    }
    return failed(p, rc);
}

// The header of a symbolic link: the existing target asked about; a link without text is made at once.
int symLinkHeader(Pass &p)
{
    RestData &rd = p.rd;
    int answer = raise(p, RC_CB_RESTORING, 0);
    if (answer != RC_CONTINUE) {
        rd.accepting = 0;
        return answer;
    }
    {
        Dir dir;
        const char *leaf = nullptr;
        int rc = rcOpenTargetDir(p.spec, rd.dest, &dir.fd, &leaf);
        if (rc != RC_OK) return failed(p, rc);
        if (fioExistsAt(dir.fd, leaf) && p.spec->overwrite == RM_OVERWRITE_CHECK) {
            rc = rcHandleFileExistsCallBack(p.ro, p.spec, &rd);
            if (rc != RC_OK) return rc;
        }
    }
    if (rd.attr.size.hi != 0 || rd.attr.size.lo != 0) return RC_OK; // the link text comes in the data verb
    rd.openNeeded = 0;
    int rc = makeSymLink(p, "");
    if (rc != RC_OK || !rd.accepting) return rc;
    answer = raise(p, RC_CB_RESTORED, 0);
    rd.accepting = 0;
    return answer == RC_CONTINUE ? RC_OK : answer;
}

// A data verb of a symbolic link: its payload is the link text.
int symLinkData(Pass &p)
{
    RestData &rd = p.rd;
    if (!rd.openNeeded || !rd.accepting) {
        if (rd.accepting) trNlsPrintf(__FILE__, __LINE__, 22220, p.full);
        return RC_OK;
    }
    rd.openNeeded = 0;
    const unsigned char *verb = rd.verbBuf;
    std::string text;
    if (rd.verbLen > rd.hdrLen) text.assign(reinterpret_cast<const char *>(verb + rd.hdrLen), rd.verbLen - rd.hdrLen);
    if (text.find('\0') != std::string::npos) text.resize(text.find('\0'));
    return makeSymLink(p, text.c_str());
}

int symLinkEnd(Pass &p, uint8_t status)
{
    RestData &rd = p.rd;
    int rc = RC_OK;
    if (rd.accepting) {
        if (status == kStatusDone && rd.openNeeded) {
            // The link text never came: nothing was made.
            rd.errorReported = 1;
            int answer = raise(p, RC_CB_NULLSYMLINK, 0);
            rc = answer == RC_CONTINUE ? RC_OK : answer;
        } else if (status == kStatusDone) {
            int answer = raise(p, RC_CB_RESTORED, 0);
            rc = answer == RC_CONTINUE ? RC_OK : answer;
        } else {
            trNlsPrintf(__FILE__, __LINE__, 22221, p.full, int(status));
            if (status != kStatusNoData) rc = failed(p, status);
        }
        rd.accepting = 0;
    }
    releaseObject(p);
    return rc;
}

// ---- hard links

// Makes the current object a further name of the file at p.primary -> 0, or 101.
int HandleHardLink(Pass &p)
{
    RestData &rd = p.rd;
    restSpec_t *spec = p.spec;
    const std::string mine = nz(fmGetFullName(rd.dest)), theirs = nz(fmGetFullName(p.primary));
    Dir mineDir, theirDir;
    const char *mineLeaf = nullptr, *theirLeaf = nullptr;
    int rc = rcOpenTargetDir(spec, rd.dest, &mineDir.fd, &mineLeaf);
    if (rc == RC_OK) rc = rcOpenTargetDir(spec, p.primary, &theirDir.fd, &theirLeaf);
    if (rc != RC_OK) return failed(p, rc);
    struct stat mineSt, theirSt;
    const bool exists = fstatat(mineDir.fd, mineLeaf, &mineSt, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && fstatat(theirDir.fd, theirLeaf, &theirSt, AT_SYMLINK_NOFOLLOW) == 0 &&
        mineSt.st_ino == theirSt.st_ino && mineSt.st_dev == theirSt.st_dev) {
        // Linked already: a rename between two names of one file would do nothing.
        raise(p, RC_CB_RESTORING, 0);
        raise(p, RC_CB_RESTORED, 0);
        return RC_OK;
    }
    if (exists) {
        bool checkWrite = spec->overwrite == RM_OVERWRITE;
        if (spec->overwrite == RM_OVERWRITE_CHECK && spec->replaceMode == RM_REPLACE_PROMPT) {
            switch (int answer = raise(p, RC_CB_EXISTS, RC_EXISTS)) {
            case RC_ANS_REPLACE: checkWrite = true; break;
            case RC_ANS_ALL:
                spec->overwrite = RM_OVERWRITE;
                spec->replaceMode = RM_REPLACE_ALL;
                p.ro->cbData->replaceMode = RM_REPLACE_ALL;
                break;
            case RC_ANS_NONE:
                spec->overwrite = RM_OVERWRITE_CHECK;
                spec->replaceMode = RM_REPLACE_NONE;
                p.ro->cbData->replaceMode = RM_REPLACE_NONE;
                return RC_OK;
            case RC_ABORT_BY_USER: return answer;
            default: return RC_OK;
            }
        } else if (spec->overwrite == RM_OVERWRITE_CHECK) {
            raise(p, RC_CB_EXISTS, 0);
            return RC_OK;
        }
        while (checkWrite) {
            rc = fioCheckTargetAt(mineDir.fd, mineLeaf, FIO_WRITE_REPLACE);
            if (rc == RC_OK) break;
            if (rc != RC_ACCESS_DENIED) return RC_OK;
            int answer = raise(p, RC_CB_ACCESS, RC_ACCESS_DENIED);
            if (answer == RC_ANS_RETRY) continue;
            return answer == RC_ANS_SKIP_ERROR ? int(RC_OK) : answer;
        }
    }
    // Made under a temporary name beside the target and renamed over it: an existing object is replaced at once.
    char temp[FIO_TEMP_NAME_SIZE];
    rc = fioTempNameAt(mineDir.fd, temp, mineLeaf);
    if (rc == RC_OK) {
        if (linkat(theirDir.fd, theirLeaf, mineDir.fd, temp, 0) != 0) rc = rpLinkErrno(errno);
        else rc = fioCommitAt(mineDir.fd, temp, mineLeaf, exists ? 1 : 0);
    }
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_GENERAL, 22223, rc, theirs.c_str(), mine.c_str());
        raise(p, RC_CB_FAILED, rc);
        return RC_OK;
    }
    raise(p, RC_CB_RESTORING, 0);
    raise(p, RC_CB_RESTORED, 0);
    return RC_OK;
}

// The object is a further name of a file met earlier in the stream: the link is made at its end when the first
// name was restored to the same file space; otherwise this name gets the data of its own.
int registerHardLink(Pass &p)
{
    RestData &rd = p.rd;
    int found = 0;
    fileSpec_t *primary = nullptr;
    const ServerAttrib none{};
    int rc = rpAddHL(p.ro, p.spec, p.spec->source->fsID, p.path, p.name, rd.dest, &rd.attr, &none, &found, &primary);
    if (rc != RC_OK || !found) {
        fmDeleteFileSpec(primary);
        return rc;
    }
    const std::string theirs = nz(fmGetFullName(primary)), mine = nz(fmGetFullName(rd.dest));
    if (theirs == mine) {
        // The same name sent again after a restart: it is the first name itself.
        fmDeleteFileSpec(primary);
    } else if (strcmp(nz(primary->fs), nz(rd.dest->fs)) != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_GENERAL, 22222, theirs.c_str(), mine.c_str());
        fmDeleteFileSpec(primary);
    } else if (fioCheckFileAccess(primary, FIO_ACCESS_EXISTS) != RC_OK) {
        // The first name was not restored (skipped, failed, or cut off): this name keeps its data.
        TRACE(TR_GENERAL, "nqrNoQryRestore: %s is not there to link %s to\n", theirs.c_str(), mine.c_str());
        fmDeleteFileSpec(primary);
    } else {
        p.primary = primary;
        rd.accepting = 0;
    }
    return RC_OK;
}

// ---- object header, data end, media mount

int ProcessInsNormVerb(Pass &p, const vbView_t &v)
{
    RestData &rd = p.rd;
    restSpec_t *spec = p.spec;
    releaseObject(p);
    memset(&rd.attr, 0, sizeof rd.attr);
    rd.accepting = 1;
    rd.openNeeded = rd.skipped = rd.errorReported = rd.objectFailed = 0;
    rd.firstByte = 0;
    rd.compressed = rd.inputDone = 0;
    rcSetOverWrite(spec);

    char mgmtClass[kClassSize] = "";
    rsInsNorm_t ins{};
    int rc = rsParseInsNorm(v.verb, v.length, p.path, p.name, mgmtClass, &ins);
    if (rc == RC_UNSAFE_NAME) {
        // A name with a zero byte in it names nothing the client may write; it is reported by what could be read.
        rd.accepting = 0;
        if (rd.restart) return RC_OK;
        setupCallBack(p);
        return failed(p, rc);
    }
    if (rc != RC_OK) {
        rd.accepting = 0;
        trPrintf(__FILE__, __LINE__, "nqrNoQryRestore: an object header that cannot be read\n");
        trLogVerb(__FILE__, __LINE__, TR_TXN, v.verb);
        return RC_PROTOCOL;
    }
    snprintf(p.full, sizeof p.full, "%s%s", p.path, p.name);
    if (rd.restart && !isTheRestartItem(p, p.full)) {
        rd.accepting = 0;
        return RC_OK;
    }
    utCopyText({p.lastName, sizeof p.lastName}, p.full);

    if (PolicyObject *policy = p.ro->sess->sessGetPolicy(p.ro->sess))
        rd.attr.mcP = policy->psqGetMC(policy, mgmtClass, 1);
    const int converted = NetToAttrib(&rd.attr, ins.attrib, ins.attribLength);

    rd.dest = MakePreservePath(spec, p.path, p.name, spec->source, spec->dest);
    if (rd.dest == nullptr) {
        rd.accepting = 0;
        return RC_NO_MEMORY;
    }
    fmSetRenameToNameSpace(rd.dest, rd.attr.nameSpace);
    setupCallBack(p);
    if (converted != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_GENERAL, 22204, spec->source->fsID, p.path, p.name);
        rd.accepting = 0;
        int answer = raise(p, RC_CB_RESTORING, 0);
        return answer != RC_CONTINUE ? answer : RC_UNKNOWN_ATTRIB_HDR;
    }
    // What the server names is written only inside the directory the restore writes below.
    if (rcCheckTargetName(spec, rd.dest) != RC_OK) return failed(p, RC_UNSAFE_NAME);

    const Attrib &a = rd.attr;
    const bool unknownSize = a.format == 2 && ((a.size.hi == 0 && a.size.lo == 0xFFFFFFFF) ||
                                               (a.size.hi == 0xFFFFFFFF && a.size.lo == 0xFFFFFFFF));
    if (!unknownSize && !fioIsFilesizeSupported(&a)) {
        rd.accepting = 0;
        int answer = raise(p, RC_CB_TOOLARGE, 0);
        return answer == RC_CONTINUE || answer == 0 ? int(RC_OK) : answer;
    }
    fmSetServerNameSpace(rd.dest, a.nameSpace);

    const uint16_t type = typeOf(a);
    if (type == ATTR_TYPE_FILE || type == ATTR_TYPE_SPECIAL || multiLink(a)) {
        Attrib local{};
        if (spec->ifNewer && fioGetAttrib(rd.dest, &local, spec->operation != RM_OP_RESTORE ? 1 : 0) == RC_OK &&
            !fioCmpforNewer(&a, &local)) {
            rd.accepting = 0;
            rd.skipped = 1;
            p.ro->cbData->replaceMode = RM_REPLACE_NONE;
            return raise(p, RC_CB_EXISTS, RC_ANS_SKIP_ERROR) == RC_ABORT_BY_USER ? int(RC_ABORT_BY_USER) : int(RC_OK);
        }
        // A link's existing target is asked about when the link is made.
        if (!isLink(a) && spec->overwrite == RM_OVERWRITE_CHECK &&
            fioCheckFileAccess(rd.dest, FIO_ACCESS_EXISTS) == 0) {
            rc = rcHandleFileExistsCallBack(p.ro, spec, &rd);
            if (rc != RC_OK) return rc;
        }
    }
    if (type == ATTR_TYPE_DIR && !rcIsDirectoryNeeded(spec, rd.dest->isDestination == 1, rd.dest, p.path, p.name))
        rd.accepting = spec->dirsOnly ? 1 : 0;
    if (!rd.accepting) return RC_OK;

    if (rcSetupParentFileSpec(&rd) == RC_NO_MEMORY) return RC_NO_MEMORY;
    if (isLink(a)) {
        rd.openNeeded = 1;
        return symLinkHeader(p);
    }
    if (multiLink(a)) {
        rc = registerHardLink(p);
        if (rc != RC_OK || !rd.accepting) return rc;
    }
    rd.openNeeded = 1;
    return RC_OK;
}

// The object's end once its data were written: the output completed and put in place -> 0, or the code.
int completeObject(Pass &p)
{
    RestData &rd = p.rd;
    const bool directory = typeOf(rd.attr) == ATTR_TYPE_DIR;
    int rc = rcCloseFileHandle(&rd);
    if (rc == RC_TOO_LARGE || rc == RC_DISK_FULL) {
        // The data are gone with the stream: whatever the answer, the object is passed over.
        rc = rcHandleDiskFullCallBack(p.ro, p.spec, &rd);
        rd.accepting = 0;
        return rc == RC_ABORT_BY_USER ? rc : RC_OK;
    }
    if (rc != RC_OK) return failed(p, rc);
    rd.accepting = 0;
    if (directory && (rc = rememberDirectory(p)) != RC_OK) return rc;
    int answer = raise(p, RC_CB_RESTORED, 0);
    return answer == RC_CONTINUE ? RC_OK : answer;
}

// The end of an object that brought no data: an object without data is made as it is.
int completeWithoutData(Pass &p)
{
    RestData &rd = p.rd;
    const vrUint64_t size = fioApproxSize(&rd.attr);
    if (size.hi != 0 || size.lo != 0) {
        // The server holds no data for an object that had some: it is passed over, as a query restore does.
        TRACE(TR_GENERAL, "nqrNoQryRestore: the server has no data of %s\n", p.full);
        rd.accepting = 0;
        return RC_OK;
    }
    int rc = rcCreateZeroLengthFile(p.ro, p.spec, &rd);
    rcSetOverWrite(p.spec);
    rd.accepting = 0;
    if (rc == RC_ABORT_BY_USER) return rc;
    if (rc == RC_OK || rc == RC_CONTINUE) {
        if (typeOf(rd.attr) == ATTR_TYPE_DIR && (rc = rememberDirectory(p)) != RC_OK) return rc;
        raise(p, RC_CB_RESTORED, 0);
        return RC_OK;
    }
    if (rc == RC_ANS_SKIP_ERROR || rc == RC_SKIPPED) {
        int answer = rd.errorReported ? int(RC_CONTINUE) : raise(p, RC_CB_FAILED, rc);
        return answer == RC_CONTINUE ? RC_OK : answer;
    }
    return failed(p, rc);
}

int ProcessEndObjDataVerb(Pass &p, uint8_t status)
{
    RestData &rd = p.rd;
    int rc = RC_OK;
    if (!rd.accepting) {
        if (!rd.skipped && multiLink(rd.attr) && p.primary != nullptr) rc = HandleHardLink(p);
    } else {
        if (rd.handle != nullptr && rd.compressed) {
            // The expander gives out what it still holds.
            rd.inputDone = 1;
            rc = rcWriteFile(p.ro, p.spec, &rd);
            rd.inputDone = 0;
            if (rc == RC_MORE_DATA_END) rc = RC_OK;
            if (rc != RC_OK) {
                // The output has reported the object and removed what it wrote of it.
                trNlsPrintf(__FILE__, __LINE__, 22209, p.full, rc);
                rd.accepting = 0;
                releaseObject(p);
                return rc == RC_ABORT_BY_USER ? rc : RC_OK;
            }
        }
        if (status == kStatusDone || status == kStatusNoData) {
            if (status == kStatusNoData) trNlsPrintf(__FILE__, __LINE__, 22210, int(status));
            rc = rd.handle != nullptr ? completeObject(p) : completeWithoutData(p);
        } else {
            // The server could not send this object; the others go on.
            trNlsPrintf(__FILE__, __LINE__, 22210, int(status));
            rcDiscardOutput(&rd);
            if (status == RP_RC_UNAVAILABLE) {
                rd.errorReported = 1;
                int answer = raise(p, RC_CB_UNAVAILABLE, RP_RC_UNAVAILABLE);
                rc = answer == RC_CONTINUE ? RC_OK : answer;
            } else {
                rc = failed(p, status);
            }
        }
    }
    rcDiscardOutput(&rd);
    releaseObject(p);
    return rc;
}

int mediaMountVerb(Pass &p, const vbView_t &v)
{
    RestoreObj *ro = p.ro;
    Sess_o *sess = ro->sess;
    const bool prompt = sess->sessGetBool(sess, SESS_BOOL_SERVERSTREAM) != 0;
    char volume[2][RM_VOLUME_SIZE] = {"", ""};
    char path[kPathSize] = "", name[kNameSize] = "";
    int rc = rsParseMediaMount(v.verb, v.length, cuServerCodePage(sess), volume[0], volume[1], path, name);
    if (rc != RC_OK) {
        trLogVerb(__FILE__, __LINE__, TR_TXN, v.verb);
        return rc;
    }
    char full[kFullSize];
    snprintf(full, sizeof full, "%s%s", path, name);
    auto answer = [&](uint8_t a) -> int {
        if (!prompt) return RC_OK;
        int sent = cuMediaMountResp(sess, a);
        if (sent != RC_OK) trNlsPrintf(__FILE__, __LINE__, 22219, sent);
        return sent;
    };
    if (p.rd.restart && !isTheRestartItem(p, full)) {
        answer(kMountSkip);
        return RC_OK;
    }

    // The event describes the object that waits, the object being written stays the output's.
    struct Waiting {
        Pass &p;
        fileSpec_t *target;
        ~Waiting()
        {
            if (p.ro->cbData->target == target) p.ro->cbData->target = p.rd.dest;
            fmDeleteFileSpec(target);
        }
    } waiting{p, MakePreservePath(p.spec, path, name, p.spec->source, p.spec->dest)};
    rCallBackData *cb = ro->cbData;
    setupCallBack(p);
    cb->srvPath = path;
    cb->srvName = name;
    if (waiting.target) {
        cb->targetFs = waiting.target->fs;
        cb->targetPath = waiting.target->hl;
        cb->targetName = waiting.target->ll;
    }
    cb->target = waiting.target;
    cb->volume[0] = volume[0];
    cb->volume[1] = volume[1];
    utCopyText({p.lastName, sizeof p.lastName}, full);

    uint32_t state = ro->mediaWait;
    if (state == RM_MEDIA_SKIP_VOLUME &&
        (strcmp(volume[0], ro->lastVolume[0]) != 0 || strcmp(volume[1], ro->lastVolume[1]) != 0))
        state = RM_MEDIA_ASK;
    if ((state == RM_MEDIA_ASK || state == RM_MEDIA_SKIP_OBJECT) && prompt) {
        state = static_cast<uint32_t>(rmRaise(ro, RC_CB_MEDIAWAIT, 0));
        if (state == RM_MEDIA_SKIP_VOLUME) {
            utCopyText({ro->lastVolume[0], RM_VOLUME_SIZE}, volume[0]);
            utCopyText({ro->lastVolume[1], RM_VOLUME_SIZE}, volume[1]);
        }
    }
    int result = RC_OK;
    switch (state) {
    case RC_ABORT_BY_USER:
        answer(kMountCancel);
        result = RC_ABORT_BY_USER;
        break;
    case RM_MEDIA_ASK:
    case RM_MEDIA_WAIT:
        rc = answer(state == RM_MEDIA_ASK ? kMountWait : kMountWaitNoPrompt);
        if (state == RM_MEDIA_WAIT && prompt) sess->sessSetBool(sess, SESS_BOOL_SERVERSTREAM, 0);
        trNlsPrintf(__FILE__, __LINE__, 22202, full);
        if (rc == RC_OK) result = rmRaise(ro, RC_CB_WAITINGMEDIA, 0);
        break;
    case RM_MEDIA_SKIP_OBJECT:
    case RM_MEDIA_SKIP_VOLUME:
    case RM_MEDIA_SKIP_ALL:
        answer(kMountSkip);
        rmRaise(ro, RC_CB_FAILED, RC_SKIPPED);
        rmRaise(ro, RC_CB_WAKEUP, 0, {0, 0}, p.rd.elapsed, RC_DATA_COMPRESSED);
        break;
    default: state = RM_MEDIA_ASK; break;
    }
    if (state == RC_ABORT_BY_USER || state == RM_MEDIA_SKIP_OBJECT || state == RM_MEDIA_SKIP_VOLUME ||
        state == RM_MEDIA_SKIP_ALL)
        rcDiscardOutput(&p.rd);
    ro->mediaWait = state;
    return result == RC_CONTINUE ? RC_OK : result;
}

// ---- one pass

// A code that ends an object rather than the restore becomes 0.
int HandleMapRestoreRC(Pass &p, int rc)
{
    switch (rc) {
    case -250:
    case 935: return RC_OK;
    case 104:
    case 105:
    case 106:
    case 107:
    case 108:
    case 109:
    case 110:
    case 116:
    case 117:
    case 118:
    case 119:
    case 122:
    case 126:
    case 128:
    case 129:
    case 130:
    case 134:
    case 137:
    case 150:
    case 164:
    case 165:
    case 166:
    case 167:
    case 172:
    case 264: return RC_OK; // the object's failure was reported
    case RC_ANS_SKIP_ERROR:
    case RC_SKIPPED:
        if (p.rd.accepting && !p.rd.errorReported) {
            const bool opened = p.rd.handle != nullptr;
            rcDiscardOutput(&p.rd);
            if (opened) {
                p.rd.errorReported = 1;
                raise(p, RC_CB_FAILED, rc);
            }
        }
        return RC_OK;
    default: return trTestVec[TEST_CONTINUERESTORE].set ? int(RC_OK) : rc;
    }
}

int dataVerb(Pass &p)
{
    RestData &rd = p.rd;
    if (rd.dest != nullptr && isLink(rd.attr)) return symLinkData(p);
    if (!rd.accepting) {
        SwitchProcess(0);
        return RC_OK;
    }
    int rc = rcWriteFile(p.ro, p.spec, &rd);
    // The stream cannot bring the object again: an answer to try once more passes it over.
    if (rc == RC_ANS_RETRY) rc = RC_ANS_SKIP_ERROR;
    // An object whose destination could not be made is counted as failed; the others go on.
    if (rc != RC_OK && rd.objectFailed) rc = RC_OK;
    return rc;
}

int endTxnVerb(Pass &p, const vbView_t &v)
{
    Sess_o *sess = p.ro->sess;
    if (v.length >= 6 && v.verb[4] == TXN_VOTE_ABORT) trNlsPrintf(__FILE__, __LINE__, 22210, int(v.verb[5]));
    sess->sessFlushEvent(sess);
    return cuEndTxnResp(sess, TXN_VOTE_COMMIT, 0);
}

int RestoreFiles(Pass &p)
{
    RestoreObj *ro = p.ro;
    RestData &rd = p.rd;
    Sess_o *sess = ro->sess;
    rcSetupRestData(ro, p.spec, &rd);
    utCopyText({p.lastName, sizeof p.lastName}, p.call.restartName);
    const clientOptions *o = sess->sessGetOptions(sess);
    const uint16_t confirmCount = o ? o->confirmBtwDataVerb : 0;

    int rc = RC_OK;
    do {
        vbView_t v;
        GetTod(&rd.recvStart);
        if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(13);
        rc = cuRecvVerb(sess, &v);
        if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(14);
        GetTod(&rd.recvEnd);
        if (rc != RC_OK) {
            trNlsPrintf(__FILE__, __LINE__, 22203, rc);
            break;
        }
        const vbHeader_t h = vbGetHeader(v.verb);
        rd.verbBuf = rd.extVerbBuf = const_cast<unsigned char *>(v.verb);
        rd.verbLen = h.length;
        rd.hdrLen = h.headerLen;
        rd.extended = h.headerLen == VB_EXT_HDR_LEN ? 1 : 0;
        switch (h.type) {
        case VB_Data:
        case VB_ExtendedData: rc = dataVerb(p); break;
        case VB_Confirm:
            rc = cuConfirmRespNum(sess, rd.accepting ? kConfirmWriting : kConfirmNotWriting, confirmCount);
            if (rc != RC_OK) trNlsPrintf(__FILE__, __LINE__, 22218, rc);
            break;
        case VB_BeginTxn: break;
        case VB_EndTxn: rc = endTxnVerb(p, v); break;
        case VB_EndObjData: {
            if (rd.dest == nullptr) break;
            uint8_t status = 0;
            rc = rsParseEndObjData(v.verb, v.length, nullptr, nullptr, &status);
            if (rc == RC_OK) rc = isLink(rd.attr) ? symLinkEnd(p, status) : ProcessEndObjDataVerb(p, status);
            break;
        }
        case VB_EndNoQueryRestore: {
            struct timeval now;
            GetTod(&now);
            rd.elapsed = SubTod(&now, &p.call.start);
            uint8_t result = 0;
            rc = rsParseEndNoQryRestore(v.verb, v.length, &result);
            if (rc == RC_OK) {
                p.ended = true;
                rc = result;
                if (rc != RC_OK) trNlsPrintf(__FILE__, __LINE__, 22210, rc);
            }
            break;
        }
        case VB_MediaMount: rc = mediaMountVerb(p, v); break;
        case VB_BackInsNorm: rc = ProcessInsNormVerb(p, v); break;
        default:
            trNlsLogPrintf(__FILE__, __LINE__, TR_TXN, 22211, h.type);
            trLogVerb(__FILE__, __LINE__, TR_TXN, v.verb);
            rc = RC_UNEXPECTED_ERRNO;
            break;
        }
        if (rc != RC_OK && !p.ended) rc = HandleMapRestoreRC(p, rc);
    } while (rc == RC_OK && !p.ended);

    // A resumed stream that never came to the object it stopped at has left the objects in between out.
    if (p.ended && rc == RC_OK && rd.restart && p.lastName[0] != '\0' && !p.restartFound) {
        trNlsPrintf(__FILE__, __LINE__, 22226, p.lastName);
        rc = NQR_RC_RESTART_MISSED;
    }
    if (rc != RC_OK) utCopyText({p.call.restartName, sizeof p.call.restartName}, p.lastName);
    if (!p.ended && rc >= 0) {
        int drained = cuFlushServer(sess);
        if (drained != RC_OK)
            TRACE(TR_TXN, "nqrNoQryRestore: the rest of the stream could not be read, rc %d\n", drained);
    }
    // Nothing partly written stays behind.
    rcDiscardOutput(&rd);
    if (rc == RP_RC_UNAVAILABLE) {
        releaseObject(p);
        rCallBackData *cb = ro->cbData;
        cb->fsID = p.spec->source->fsID;
        cb->srvPath = cb->targetPath = p.spec->source->hl;
        cb->srvName = cb->targetName = p.spec->source->ll;
        cb->targetFs = p.spec->source->fs;
        cb->target = nullptr;
        int answer = rmRaise(ro, RC_CB_UNAVAILABLE, RP_RC_UNAVAILABLE);
        rc = answer == RC_CONTINUE ? int(RP_RC_UNAVAILABLE) : answer;
    }
    if (rd.parent != nullptr) {
        FIOChgUtime(rd.parent, &rd.parentAttr);
        fmDeleteFileSpec(rd.parent);
        rd.parent = nullptr;
    }
    releaseObject(p);
    return rc;
}

// The options-info string that the server keeps with the restore -> its length, or 0 when a name does not fit.
uint16_t buildOptionsInfo(const restSpec_t *spec, unsigned char *out)
{
    uint32_t at = 0;
    out[at++] = static_cast<unsigned char>(spec->preservePath);
    out[at++] = spec->replaceMode;
    out[at++] = spec->subdir ? 1 : 0;
    const std::string source = nz(fmGetFullName(spec->source));
    if (source.size() + 1 > RM_SOURCE_SIZE) return 0;
    SetTwo(out + at, static_cast<uint16_t>(source.size() + 1));
    at += 2;
    memcpy(out + at, source.c_str(), source.size() + 1);
    at += static_cast<uint32_t>(source.size()) + 1;
    if (spec->dest != nullptr) {
        std::string dest = nz(fmGetFullName(spec->dest));
        if ((spec->dest->ll == nullptr || *spec->dest->ll == '\0') && spec->dest->hl && *spec->dest->hl)
            dest += spec->dest->dirDelimiter ? spec->dest->dirDelimiter : '/';
        if (dest.size() + 1 > RM_DESTINATION_SIZE) return 0;
        SetTwo(out + at, static_cast<uint16_t>(dest.size() + 1));
        at += 2;
        memcpy(out + at, dest.c_str(), dest.size() + 1);
        at += static_cast<uint32_t>(dest.size()) + 1;
    } else {
        SetTwo(out + at, 0);
        at += 2;
    }
    out[at++] = spec->ifNewer ? 1 : 0;
    return static_cast<uint16_t>(at);
}

// A file specification released with its pool at the end of the scope.
struct OwnedSpec {
    fileSpec_t *s;
    ~OwnedSpec() { fmDeleteFileSpec(s); }
};

// Directories get their attributes once more, the deepest first: what was made inside them has changed their
// times since. A server name longer than another's is never above it, so the longest names go first; each
// target is made as the object's header made it and released at once.
void finishDirectories(Call &call)
{
    std::stable_sort(call.dirs.begin(), call.dirs.end(),
                     [](const MadeDir &a, const MadeDir &b) { return a.name.size() > b.name.size(); });
    for (MadeDir &d : call.dirs) {
        SwitchProcess(0);
        const std::string path = d.name.substr(0, d.pathLength);
        OwnedSpec target{MakePreservePath(call.spec, path.c_str(), d.name.c_str() + d.pathLength, call.spec->source,
                                          call.spec->dest)};
        if (target.s == nullptr) continue;
        fmSetRenameToNameSpace(target.s, d.attr.nameSpace);
        fmSetServerNameSpace(target.s, d.attr.nameSpace);
        Dir dir;
        const char *leaf = nullptr;
        if (rcOpenTargetDir(call.spec, target.s, &dir.fd, &leaf) != RC_OK) continue;
        if (fioExistsAt(dir.fd, leaf)) fioApplyAttribAt(dir.fd, leaf, -1, &d.attr);
    }
    call.dirs.clear();
    call.dirs.shrink_to_fit();
}

} // namespace

int nqrNoQryRestore(RestoreObj *ro, restSpec_t *spec)
{
    if (ro == nullptr || spec == nullptr || spec->source == nullptr) return RC_INVALID_ARG;
    // Every run walks its directories afresh: what an earlier run held may be gone or moved since.
    fioClearDirCache(ro->dirCache);
    Sess_o *sess = ro->sess;
    const clientOptions *o = sess->sessGetOptions(sess);
    Call call(ro, spec);
    {
        rCallBackData *cb = ro->cbData;
        cb->fsID = spec->source->fsID;
        cb->srvPath = cb->targetPath = spec->source->hl;
        cb->srvName = cb->targetName = spec->source->ll;
        cb->targetFs = spec->source->fs;
        cb->target = spec->dest;
        cb->hasDestination = spec->dest ? 1 : 0;
        cb->sess = sess;
    }
    if (rmRaise(ro, RC_CB_START, 0) == RC_ABORT_BY_USER) return RC_ABORT_BY_USER;

    if (ro->objTypeFilter == RM_FILTER_ANY) ro->objTypeFilter = kObjectsBoth;
    const bool ask = o && o->tapePrompt != 0 && o->msgMode != 0;
    spec->mountPrompt = ask ? RM_MOUNT_ASK : RM_MOUNT_NOASK;
    sess->sessSetBool(sess, SESS_BOOL_SERVERSTREAM, ask ? 1 : 0);

    OptionsInfo_t info{};
    info.objectTypes = static_cast<uint8_t>(ro->objTypeFilter);
    info.promptMode = static_cast<uint8_t>(spec->mountPrompt);
    info.skipFlag = spec->ifNewer || spec->replaceMode == RM_REPLACE_NONE ? 1 : 0;
    info.txnByteLimit = o ? static_cast<uint32_t>(o->maxTxnByteLimit) : 0;
    info.confirmFileSize = o ? static_cast<uint32_t>(o->comfirmFileSize) : 0;
    info.form = RS_FORM;
    info.pitDate = spec->pitDate;

    OwnedSpec request{fmFileSpecDup(spec->source)};
    if (request.s == nullptr) return RC_NO_MEMORY;
    if (spec->subdir) {
        const std::string all = std::string(request.s->dirDelimiterStr) + "*";
        if (fmConCat(request.s, all.c_str(), FM_CAT_HL) != RC_OK) return RC_NO_MEMORY;
    }
    GetTod(&call.start);

    int rc = RC_OK;
    int restarts = 0;
    bool runAgain = false;
    do {
        if (rc == RC_ANS_RETRY) {
            sess->sessSetBool(sess, SESS_BOOL_SERVERSTREAM, spec->mountPrompt == RM_MOUNT_ASK ? 1 : 0);
            spec->restart = 1;
            ++restarts;
            info.skipFlag = 1;
            if (traced()) trNlsPrintf(__FILE__, __LINE__, 22217, restarts);
        } else if (spec->restart == 1) {
            call.restartName[0] = '\0';
            trNlsPrintf(__FILE__, __LINE__, 22224);
        } else {
            runAgain = false;
            spec->restart = 0;
            call.restartName[0] = '\0';
        }
        rc = RC_OK;
        unsigned char optionsInfo[kOptionsInfoSize];
        const uint16_t optionsLength = buildOptionsInfo(spec, optionsInfo);
        if (optionsLength == 0) {
            rc = RC_PATH_TOO_LONG;
            break;
        }
        rc = cuNoQryRestore(sess, request.s, spec->node, spec->owner, &info, spec->restart, optionsInfo, optionsLength,
                            spec->pitSet ? &spec->pitDate : nullptr);
        if (rc == RC_OK) {
            if (rmRaise(ro, RC_CB_WAITINGFILES, 0) == RC_ABORT_BY_USER) {
                // The stream the server has begun is read off, so that the session stays usable.
                cuFlushServer(sess);
                return RC_ABORT_BY_USER;
            }
            Pass pass(call);
            rc = RestoreFiles(pass);
        } else {
            trNlsPrintf(__FILE__, __LINE__, 22200, rc);
        }
        if (rc < 0) {
            int reopened = ReopenSess(sess, rcHandleReopenCallBack, ro);
            rc = reopened == RC_OK ? int(RC_ANS_RETRY) : reopened;
        }
        if (rc == NQR_RC_CANNOT_RESTART) {
            int answer = rmRaise(ro, RC_CB_NORESTART, NQR_RC_CANNOT_RESTART);
            if (answer == RC_ANS_RETRY) {
                spec->restart = 0;
                runAgain = true;
                trNlsPrintf(__FILE__, __LINE__, 22225);
                rc = RC_OK;
            } else {
                rc = answer == RC_CONTINUE ? int(NQR_RC_CANNOT_RESTART) : answer;
            }
        }
    } while (rc == RC_ANS_RETRY || runAgain);

    rpAbort(ro, spec);
    finishDirectories(call);
    if (rc != RC_ABORT_BY_USER && rc != RC_NOTHING_MATCHED) {
        if (ro->objTypeFilter == RM_FILTER_DIRS) nlprintf(1095);
        else rmRaise(ro, RC_CB_FINISHED, rc);
    }
    if (rc != RC_OK) trNlsPrintf(__FILE__, __LINE__, 22201, rc);
    return rc;
}
