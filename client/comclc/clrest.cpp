// RESTORE, RETRIEVE and DELETE ARCHIVE of vrkc (see clrest.h). The two restore commands share one frame: the
// restore object with the progress callback, the session signed on for the node (and owner) whose data are
// asked for, the operands parsed and checked, the specification filled, the list built by query and run.
#include "client/comclc/clrest.h"
#include "client/comclc/clutil.h"
#include "client/comclc/clbprog.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/clerrmsg.h"
#include "client/comclc/clpick.h"
#include "client/comclc/clprompt.h"
#include "client/comclc/clquery.h"
#include "client/comclc/clrprog.h"
#include "common/ba/nqrest.h"
#include "common/ba/rcout.h"
#include "common/ba/restexec.h"
#include "common/ba/restlist.h"
#include "common/ba/restobj.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fio/fiolocal.h"
#include "common/fs/fslist.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/clmisc.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Results the commands share. -1 means the command stopped before or while its list was built or
// its target path made, 1 that the session's delete permission forbids DELETE ARCHIVE, and 4 that
// the run went through but objects failed. Where a session, the server or rpDoIt fails, its own
// code is returned instead.
constexpr int kSetUp = -1, kRefused = 1, kFailed = 4;
// The server's function of point-in-time and no-query restores.
constexpr unsigned kFuncPointInTime = 6;
// The two codes of fioStatFS that have messages of their own in parseDestination, 1071 and 1251.
// Every other failure there is reported as a bad operand with 1082.
constexpr int RC_FS_UNKNOWN = 133, RC_FS_OPTIONS = 162;
// File spaces of this target-service type are restored through a listing.
constexpr uint16_t kTsaNetware = 6;
// CheckResp's answer for leaving the selection. It cannot collide with a chosen entry, because
// entry numbers arrive negated: entry 1 comes back as -1.
constexpr int kQuitAnswer = 1;

// Gives null as long as there is no option object, so callers test the result and fall back to a
// default of their own.
clientOptions *options() { return optionObjectP ? optionObjectP->optP : nullptr; }
bool verbose() { return options() && options()->msgMode != 0; }
bool emptyText(const char *s) { return !s || !*s; }
const char *nz(const char *s) { return s ? s : ""; }

// One restore command's records, released on every way out.
struct RestoreRun {
    // The restore object gets a pointer to this record for its progress callback, so both live in
    // the same RestoreRun. Members outlast the destructor's body, which means status still exists
    // while ro is being deleted.
    restStatus_t status{};
    RestoreObj *ro = nullptr;
    restSpec_t spec{};
    fileSpec_t *source = nullptr;
    fileSpec_t *dest = nullptr;
    // Filled by parseRestOperand. It stays empty when a restore is restarted, because no operand
    // is parsed then.
    char fsName[FM_PATH_BUF] = "";

    // Early returns arrive here with pointers still null and spec still zeroed, so the release
    // functions have to accept that state. The specification goes first, before the restore object
    // and the file specifications it was set up with.
    ~RestoreRun()
    {
        rmDestroyRestSpec(&spec);
        delete_RestoreObj(ro);
        fmDeleteFileSpec(source);
        fmDeleteFileSpec(dest);
    }
};

bool allFilesName(const fileSpec_t *s)
{
    const char all[3] = {s->dirDelimiter ? s->dirDelimiter : '/', '*', '\0'};
    return s->ll && strcmp(s->ll, all) == 0;
}

// The destination operand -> 0 with run.dest, or -1 after its message.
int parseDestination(RestoreRun &run, const char *operand, bool statFileSystem)
{
    // Stored in run before it is checked, so that a rejected destination is still released by the
    // destructor.
    run.dest = parseDestOperand(run.source, operand);
    fileSpec_t *d = run.dest;
    // A destination with neither directory nor file name is refused, with two exceptions: a UNC
    // name, and a file space that is the bare delimiter. So "/" passes, while file space "/home"
    // with nothing behind it gets message 1082.
    const bool fsAlone = d && strcmp(nz(d->fs), d->dirDelimiterStr) == 0;
    if (!d || (!fsAlone && !d->fsIsUncName && emptyText(d->hl) && emptyText(d->ll))) {
        nlfprintf(stderr, 1082, operand);
        return kSetUp;
    }
    // A file name that is only the delimiter means the operand named a directory. Clearing it
    // matters for the wildcard check below, which would otherwise take the delimiter for a target
    // file name.
    if (strcmp(nz(d->ll), d->dirDelimiterStr) == 0 && fmSetFileName(d, "") != RC_OK) return RC_NO_MEMORY;
    // Asked for by RESTORE but not by RETRIEVE. Only the return code is used; the contents of info
    // are dropped.
    if (statFileSystem) {
        fsStatInfo info{};
        int rc = fioStatFS(d, &info);
        if (rc == RC_FS_UNKNOWN) nlfprintf(stderr, 1071, nz(d->fs));
        else if (rc == RC_FS_OPTIONS) nlfprintf(stderr, 1251);
        else if (rc != RC_OK) nlfprintf(stderr, 1082, operand);
        if (rc != RC_OK) return kSetUp;
    }
    const char *full = fmGetFullName(run.source);
    if (!emptyText(d->ll) && full && clmAnyWildCards(full, static_cast<int32_t>(strlen(full)))) {
        nlfprintf(stderr, 1082, operand);
        return kSetUp;
    }
    return RC_OK;
}

// Makes the directory path that a restore without subdirectories writes into -> 0, or -1 after its message.
int makeTargetPath(RestoreRun &run, Sess_o *sess)
{
    // The destination's directory has priority over the source's own. When neither has one there
    // is nothing to make, and that counts as success.
    fileSpec_t *base = run.dest && !emptyText(run.dest->hl) ? run.dest
                       : !emptyText(run.source->hl)         ? run.source
                                                            : nullptr;
    if (base == nullptr) return RC_OK;
    // Works on a copy because the file name is cleared to leave just the directory; the restore
    // still needs the name in the original.
    fileSpec_t *path = fmFileSpecDup(base);
    if (path == nullptr || fmSetFileName(path, "") != RC_OK) {
        fmDeleteFileSpec(path);
        ProcessError2(RC_NO_MEMORY, sess, "", "", "", 0, __FILE__, __LINE__);
        return kSetUp;
    }
    // Receives the path that could not be made, for the messages below.
    char failed[FIO_PATH_LIMIT] = "";
    int rc = fioMkDirPath(path, failed);
    fmDeleteFileSpec(path);
    if (rc == RC_OK) return RC_OK;
    // The restore list has already been built by the time this function runs, so it is given up
    // before the command ends.
    rpAbort(run.ro, &run.spec);
    if (rc == RC_PATH_NOT_DIR) nlfprintf(stderr, 1090, failed);
    else if (rc == RC_MKDIR_DENIED) ReportDirectoryNotMade(failed);
    else ProcessError2(rc, sess, nz((run.dest ? run.dest : run.source)->fs), "", "", 0, __FILE__, __LINE__);
    return kSetUp;
}

// The flags that the source's name implies: wildcards, and a name that stands for a whole directory.
void setNameFlags(restSpec_t *spec)
{
    // A restarted restore may arrive here without a source; the flags then stay as they are.
    fileSpec_t *source = spec->source;
    if (source == nullptr) return;
    if (emptyText(source->hl) && emptyText(source->ll)) spec->wholeDir = spec->wildcards = 1;
    const char *full = fmGetFullName(source);
    spec->wildcards = full && clmAnyWildCards(full, static_cast<int32_t>(strlen(full))) ? 1 : 0;
    if (spec->wildcards && allFilesName(source)) spec->wholeDir = 1;
}

// Whether RESTORE lets the server choose the objects: the server offers it and nothing asks for a listing first
// (versions, dates, a pick list, the volume information) of a source that names a whole directory.
bool noQueryPossible(const RestoreRun &run, Sess_o *sess)
{
    // Depends on spec.wholeDir, so InitRestSpec must have run before. A point-in-time date is not
    // among the obstacles: such a restore of a whole directory can be left to the server too. The
    // test flag DISABLENQR forces the listing.
    const vrkcCB_t *cb = &vrkcCB;
    return sess->sessTestFuncMap(sess, kFuncPointInTime) && !cb->inactive && !cb->latest && !cb->pick &&
           !cb->fromDateGiven && !cb->toDateGiven && run.spec.wholeDir && run.source->tsaType != kTsaNetware &&
           !trTestVec[TEST_DISABLENQR].set && !cb->volInformation;
}

// The result of a server-driven restore as the command's: objects that failed make it show the failure.
int serverDrivenResult(RestoreRun &run, Sess_o *sess, int rc)
{
    if (rc == RC_NOTHING_MATCHED) nlfprintf(stderr, 1092);
    // These codes are not passed on; the count of failed objects decides. RC_NOTHING_MATCHED with
    // no failures gives 0, and RC_OK with three failed objects gives 4.
    if (rc == RC_OK || rc == RC_NOTHING_MATCHED || rc == RC_PATH_NOT_DIR || rc == RC_OPEN_FAILED)
        return vrkcStatVar.failed ? kFailed : RC_OK;
    // A restarted restore has no fsName, so the message takes the file space from the
    // specification's source instead.
    const char *fsName = run.fsName[0] ? run.fsName : run.spec.source ? nz(run.spec.source->fs) : "";
    ProcessError2(rc, sess, fsName, "", "", 0, __FILE__, __LINE__);
    sess->sessFlushEvent(sess);
    return rc;
}

// RESTART RESTORE: the server's restartable restores of the node listed, one chosen and taken up.
int restartRestore(RestoreRun &run, Sess_o *sess)
{
    // Frees the list on every return. The chosen entry is obtained from this list, so the list has
    // to live until the restore is over, which it does as a local of this function.
    struct List {
        RestartList_t *l = new_RestartList();
        ~List() { delete_RestartList(l); }
    } list;
    if (list.l == nullptr) return RC_NO_MEMORY;
    // Source and destination are null because the names come from the chosen entry, not from the
    // operands. InitRestSpec is not called on this path either, so the options of the current
    // command are not laid over the specification.
    int rc = rmInitDefaultSpec(run.ro, &run.spec, nullptr, nullptr, RM_OP_RESTORE);
    if (rc == RC_OK)
        rc = rmGetRestartList(sess, sessGetString(sess, SESS_STR_ACCESSNODE), sessGetString(sess, SESS_STR_ACCESSOWNER),
                              list.l);
    if (rc == RC_NOTHING_MATCHED) {
        nlprintf(11046);
        return RC_MORE_DATA_END;
    }
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return rc;
    }
    RestartEntry_t *entry = nullptr;
    // When the user quits, message 1074 has already been shown, so the code is returned without
    // another message.
    rc = ChooseRestartSession(list.l, &entry, CL_RESTART_TO_RESTART);
    if (rc != RC_OK) return rc;
    rc = rmInitRestartObjs(run.ro, &run.spec, entry, vrkcCB.fsTable);
    if (rc == RC_OK) {
        // The names are derived as for the restore that was cut off, so that the objects land where it put them.
        setNameFlags(&run.spec);
        rc = rmInitFinalSpec(run.ro, &run.spec);
    }
    if (rc != RC_OK) {
        ProcessError2(rc, sess, run.spec.source ? nz(run.spec.source->fs) : "", "", "", 0, __FILE__, __LINE__);
        return rc;
    }
    // A restart does not ask noQueryPossible; it is always driven by the server.
    run.spec.serverDriven = 1;
    return serverDrivenResult(run, sess, nqrNoQryRestore(run.ro, &run.spec));
}

// The query restore of RESTORE and RETRIEVE, steps shared by both.
int restoreOrRetrieve(Sess_o *sess, bool retrieve)
{
    vrkcCB_t *cb = &vrkcCB;
    if (verbose()) nlprintf(retrieve ? 11152 : 11151);
    if (cb->operandCount < 1 || !cb->operands[0]) {
        nlfprintf(stderr, 1079);
        return kSetUp;
    }
    RestoreRun run;
    run.ro = new_RestoreObj(sess, retrieve ? RM_RETRIEVE : RM_RESTORE, RestNotifyFunc, &run.status);
    if (run.ro == nullptr) {
        ProcessError2(RC_NO_MEMORY, sess, "", "", "", 0, __FILE__, __LINE__);
        return kSetUp;
    }
    // The access node and owner are set between the two calls, so that the second one already
    // works for the node whose data are wanted. Sign-on also has to precede the parsing of the
    // operands, which uses the session and the file-space table.
    int rc = CheckSession(sess, 0);
    if (rc == RC_OK) {
        sess->sessSetString(sess, SESS_STR_ACCESSNODE, cb->nodeName);
        // RETRIEVE hands over the owner even when it is empty; RESTORE leaves the session's owner
        // alone unless one was given.
        if (retrieve || cb->ownerName[0]) sess->sessSetString(sess, SESS_STR_ACCESSOWNER, cb->ownerName);
        rc = CheckSession(sess, 1);
    }
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return rc; // the session's own code: a server that is down, a refused sign-on
    }
    // Must come before the restart branch and the building of the list, since progress may be
    // reported into this record from there on.
    cgInitRestoreStatus(&run.status);
    if (!retrieve && cb->restart) return restartRestore(run, sess);

    const char *operand = cb->operands[0];
    run.source = parseRestOperand(operand, cb->nodeName, run.fsName, cb->fsTable, sess);
    if (!run.source || (emptyText(run.source->hl) && emptyText(run.source->ll)) ||
        clmAnyWildCards(nz(run.source->hl), static_cast<int32_t>(strlen(nz(run.source->hl))))) {
        nlfprintf(stderr, 1081, operand);
        return kSetUp;
    }
    const char *node = options() ? options()->machineName : "";
    // Data of another node need an explicit destination; without one they would go to the paths
    // they had on that other machine. Case is ignored, so "ALPHA" and "alpha" are the same node.
    if (strcasecmp(cb->nodeName, nz(node)) != 0 && cb->operandCount < 2) {
        nlfprintf(stderr, 1906);
        return kSetUp;
    }
    if (cb->operandCount >= 2 && (rc = parseDestination(run, cb->operands[1], !retrieve)) != RC_OK) return rc;
    TRACE(TR_GENERAL, "Input operand (%s) breaks down to '%s' '%s' '%s'\n", operand, nz(run.source->fs),
          nz(run.source->hl), nz(run.source->ll));
    if (run.dest)
        TRACE(TR_GENERAL, "Output operand (%s) breaks down to '%s' '%s' '%s'\n", cb->operands[1], nz(run.dest->fs),
              nz(run.dest->hl), nz(run.dest->ll));
    // An ID of 0 means that the file space was not found. A lost connection can cause that as
    // well, so it is ruled out first; otherwise the user would be told that the file space does
    // not exist.
    if (run.source->fsID == 0) {
        if (int lost = ReportLostLookup(sess)) return lost;
        if (retrieve) nlfprintf(stderr, 1083, nz(run.source->fs));
        else nlfprintf(stderr, 1084, operand);
        return kSetUp;
    }
    if (!retrieve && cb->pitDateGiven && !sess->sessTestFuncMap(sess, kFuncPointInTime)) {
        nlfprintf(stderr, 1093);
        return kSetUp;
    }

    rc = rmInitDefaultSpec(run.ro, &run.spec, run.source, run.dest, retrieve ? RM_OP_RETRIEVE : RM_OP_RESTORE);
    if (rc == RC_OK) {
        // The order matters: the command's options go on top of the defaults, and the final step
        // works on the result. Called earlier, InitRestSpec would have no source for its name
        // flags and its settings could be overwritten.
        InitRestSpec(&run.spec, run.fsName);
        // No description was given, so the archive query asks for any.
        if (retrieve && run.spec.description[0] == '\0') strcpy(run.spec.description, "*");
        rc = rmInitFinalSpec(run.ro, &run.spec);
    }
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return kSetUp;
    }
    if (!retrieve && noQueryPossible(run, sess)) {
        run.spec.serverDriven = 1;
        return serverDrivenResult(run, sess, nqrNoQryRestore(run.ro, &run.spec));
    }
    if (retrieve) {
        TRACE(TR_GENERAL, "Issuing Archive query for node:'%s' owner:'%s'\n\t", run.spec.node, run.spec.owner);
        TRACE(TR_GENERAL, "fsID: %lu fs:'%s' hl:'%s' ll:'%s' ", static_cast<unsigned long>(run.source->fsID),
              nz(run.source->fs), nz(run.source->hl), nz(run.source->ll));
        TRACE(TR_GENERAL, "descr:'%s'\n", run.spec.description);
    } else {
        TRACE(TR_GENERAL, "Issuing query for node:'%s' owner:'%s'\n\t", run.spec.node, run.spec.owner);
        TRACE(TR_GENERAL, "fsID: %lu\n\tfs:'%s' hl:'%s' ll:'%s'\n", static_cast<unsigned long>(run.source->fsID),
              nz(run.source->fs), nz(run.source->hl), nz(run.source->ll));
        // A point in time takes every version; the query's date picks the one of that time.
        if (run.spec.pitSet) rmSetactiveState(run.ro, RM_ACTIVE_AND_INACTIVE);
    }
    rc = rpBuildRestList(run.ro, &run.spec);
    // No match is not an error at this point; it leads to message 1092 further down.
    if (rc != RC_OK && rc != RC_NOTHING_MATCHED) {
        ProcessError2(rc, sess, run.fsName, "", "", 0, __FILE__, __LINE__);
        // A lost server keeps its own code so that the caller can tell it from an ordinary
        // failure, which becomes -1.
        return clUtServerLost(rc) ? rc : kSetUp;
    }
    if (run.spec.somethingAdded && run.ro->count > 0) {
        if (run.spec.pick) {
            // Leaving the pick list without a choice is a normal end: the list is given up and the
            // result is 0.
            if (!pkPickHandler(run.ro, &run.spec, run.fsName, retrieve ? PK_RETRIEVE : PK_RESTORE)) {
                rpAbort(run.ro, &run.spec);
                return RC_OK;
            }
            // The user may have taken long over the list.
            if (!retrieve && CheckSession(sess, 0) != RC_OK) {
                rpAbort(run.ro, &run.spec);
                return RC_REOPEN_FAILED;
            }
        }
        // Done after the pick, so that a cancelled selection leaves no new directories behind.
        if (!run.spec.subdir && (rc = makeTargetPath(run, sess)) != RC_OK) return rc;
        rc = rpDoIt(run.ro, &run.spec);
        if (rc != RC_OK) {
            ProcessError2(rc, sess, run.fsName, "", "", 0, __FILE__, __LINE__);
            return rc;
        }
    } else {
        nlfprintf(stderr, 1092);
    }
    sess->sessFlushEvent(sess);
    // Objects that could not be restored make the command's result show the failure.
    return vrkcStatVar.failed ? kFailed : RC_OK;
}

} // namespace

// Lays the command's options over a specification prepared by rmInitDefaultSpec. It must run
// before rmInitFinalSpec, and spec->source must already be set for the name flags to be worked
// out. RESTORE, RETRIEVE and DELETE ARCHIVE all use it.
void InitRestSpec(restSpec_t *spec, const char *)
{
    vrkcCB_t *cb = &vrkcCB;
    const clientOptions *o = options();
    spec->subdir = o && o->subdir == 1 ? 1 : 0;
    spec->volInfo = cb->volInformation ? 1 : 0;
    spec->pick = cb->pick ? 1 : 0;
    spec->latest = cb->latest ? 1 : 0;
    spec->inactive = cb->inactive ? 1 : 0;
    spec->filesOnly = cb->filesOnly ? 1 : 0;
    spec->dirsOnly = cb->dirsOnly ? 1 : 0;
    spec->ifNewer = cb->ifNewer ? 1 : 0;
    spec->restart = cb->restart ? 1 : 0;
    spec->fromDateSet = cb->fromDateGiven ? 1 : 0;
    spec->toDateSet = cb->toDateGiven ? 1 : 0;
    spec->pitSet = cb->pitDateGiven ? 1 : 0;
    spec->fromDate = cb->fromDate;
    spec->toDate = cb->toDate;
    spec->pitDate = cb->pitDate;
    spec->preservePath = cb->preservePath;
    if (cb->description[0] != '\0') {
        // Limits the length to one less than the field, so a longer description is cut and the
        // terminator always fits. An empty one leaves the field as the defaults set it.
        const size_t n = strnlen(cb->description, sizeof spec->description - 1);
        memcpy(spec->description, cb->description, n);
        spec->description[n] = '\0';
    }
    setNameFlags(spec);
    // The range is checked before the value is narrowed to 8 bits; otherwise 256 would turn into 0
    // unnoticed. Anything out of range, or missing options, means asking the user.
    const int32_t replace = o ? o->replace : RM_REPLACE_PROMPT;
    spec->replaceMode = replace >= RM_REPLACE_PROMPT && replace <= RM_REPLACE_FORCE ? uint8_t(replace)
                                                                                    : uint8_t(RM_REPLACE_PROMPT);
    rcSetOverWrite(spec);
    // Message mode 0 turns off the mount question along with the opening message of the commands.
    // Without options the user is asked.
    spec->mountPrompt = o && o->msgMode == 0 ? RM_MOUNT_NOASK : RM_MOUNT_ASK;
}

int VrcRestore(Sess_o *sess) { return restoreOrRetrieve(sess, false); }
int VrcRetrieve(Sess_o *sess) { return restoreOrRetrieve(sess, true); }

int VrcDeleteArchive(Sess_o *sess)
{
    vrkcCB_t *cb = &vrkcCB;
    // The archive specification is the second operand, so two are required even though the first
    // is not read here.
    if (cb->operandCount < 2 || !cb->operands[1]) {
        nlfprintf(stderr, 1079);
        return kSetUp;
    }
    int rc = CheckSession(sess, 1);
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return rc; // the session's own code: a server that is down, a refused sign-on
    }
    // Read after CheckSession, because the permission comes from the session. The value 2 refuses
    // the command before any list is built.
    if (sess->sessGetUint8(sess, SESS_U8_DELPERM13) == 2) {
        nlfprintf(stderr, 1127);
        return kRefused;
    }
    RestoreRun run;
    // No progress callback: this object only serves to build the list. Progress of the deletion is
    // reported through BackNotifyFunc and a status record of its own.
    run.ro = new_RestoreObj(sess, RM_RETRIEVE, nullptr, nullptr);
    if (run.ro == nullptr) {
        ProcessError2(RC_NO_MEMORY, sess, "", "", "", 0, __FILE__, __LINE__);
        return kSetUp;
    }
    const char *operand = cb->operands[1];
    run.source = parseRestOperand(operand, sess->sessGetString(sess, SESS_STR_ACCESSNODE), run.fsName, cb->fsTable,
                                  sess);
    if (!run.source) {
        nlfprintf(stderr, 1081, operand);
        return kSetUp;
    }
    if (run.source->fsID == 0) {
        if (int lost = ReportLostLookup(sess)) return lost;
        nlfprintf(stderr, 1083, nz(fmGetFullName(run.source)));
        return kSetUp;
    }
    rc = rmInitDefaultSpec(run.ro, &run.spec, run.source, nullptr, RM_OP_ARCHDEL);
    if (rc == RC_OK) {
        InitRestSpec(&run.spec, run.fsName);
        rc = rmInitFinalSpec(run.ro, &run.spec);
    }
    if (rc != RC_OK) {
        ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
        return kSetUp;
    }
    TRACE(TR_GENERAL, "VrcDeleteArchive: '%s' '%s' '%s' descr '%s'\n", nz(run.source->fs), nz(run.source->hl),
          nz(run.source->ll), run.spec.description);
    rc = rpBuildRestList(run.ro, &run.spec);
    if (rc != RC_OK && rc != RC_NOTHING_MATCHED) {
        ProcessError2(rc, sess, run.fsName, "", "", 0, __FILE__, __LINE__);
        return clUtServerLost(rc) ? rc : kSetUp;
    }
    if (!run.spec.somethingAdded || run.ro->count == 0) {
        nlfprintf(stderr, 1092);
        return RC_OK;
    }
    // Evaluated only with a pick list requested. Leaving it without a choice deletes nothing and
    // still counts as success.
    if (run.spec.pick && !pkPickHandler(run.ro, &run.spec, run.fsName, PK_DELETE_ARCHIVE)) {
        rpAbort(run.ro, &run.spec);
        return RC_OK;
    }
    // The last point at which nothing has been deleted. The question comes after the pick, so it
    // covers the final selection; any answer but yes gives up the list, shows 1074 and returns 0.
    if (!cb->noPrompt) {
        nlprintf(11316);
        if (!PromptYN()) {
            rpAbort(run.ro, &run.spec);
            nlprintf(1074);
            return RC_OK;
        }
    }
    // Set up only once the deletion is certain, so none of the returns above has to clean it up.
    // From here on there is a single way out, past cgCleanupBackupStatus.
    backStatus_t status;
    cgInitBackupStatus(&status);
    status.failedCount = 0;
    rc = rpDoArDel(run.ro, &run.spec, BackNotifyFunc, &status);
    // A copy the server refused is a failure of the run even when the transaction machinery carried on.
    const bool failed = rc != RC_OK || status.failedCount > 0;
    char what[64];
    // The name of the operation, inserted into the closing message.
    nlsprintf(what, 11154);
    nlprintf(failed ? 11161 : 11160, what);
    if (rc != RC_OK) ProcessError2(rc, sess, run.fsName, "", "", 0, __FILE__, __LINE__);
    cgCleanupBackupStatus(&status);
    // A lost server outranks the other results. With rc 0 and two refused copies the user sees
    // 11161 without a further error message, and the result is 4.
    return clUtServerLost(rc) ? rc : failed ? kFailed : RC_OK;
}

// Shows the list and asks until the answer is a listed number or the user quits. *chosen is set
// only when a number was accepted; the entry is obtained from the list, so the caller must keep
// the list as long as it uses the entry.
int ChooseRestartSession(RestartList_t *list, RestartEntry_t **chosen, int purpose)
{
    const uint16_t count = list->GetNumEntries(list);
    VrcPrintRestQryResp(list);
    const unsigned prompt = purpose == CL_RESTART_TO_CANCEL ? 11328 : 11327;
    for (;;) {
        nlfprintf(stderr, prompt, int(count));
        // Pushes out the listing on standard output before the program waits for input; the prompt
        // itself goes to standard error.
        fflush(stdout);
        const int answer = CheckResp(prompt);
        if (answer == kQuitAnswer || answer == CL_NO_ANSWER) {
            nlprintf(1074);
            return RC_ABORT_BY_USER;
        }
        // Widened before negating, because the smallest int has no positive counterpart. With five
        // entries, answer -3 gives n = 3 and index 2; answers 0 and -9 give 0 and 9, both out of
        // range, so 1511 is shown and the prompt repeated.
        const long long n = -static_cast<long long>(answer);
        if (answer > 0 || n < 1 || n > count) {
            nlfprintf(stderr, 1511);
            continue;
        }
        *chosen = list->GetItemAt(list, static_cast<uint16_t>(n - 1));
        // An entry that the list cannot deliver ends the selection with -1 rather than another
        // prompt.
        return *chosen != nullptr ? RC_OK : -1;
    }
}
