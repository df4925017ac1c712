// The INCREMENTAL, SELECTIVE and ARCHIVE commands of vrkc and the file-space preparation of their operands.
// The three share one frame: sign-on with the policy set, the policy check, the progress status block, one
// backup object, the local file-space table and the mount list; then the operands one by one.
#include "client/comclc/clbackup.h"
#include "client/comclc/clutil.h"
#include "client/comclc/clbprog.h"
#include "client/comclc/clcmain.h"
#include "client/comclc/clerrmsg.h"
#include "common/ba/babackup.h"
#include "common/ba/corrctab.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cufs.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fio/fiolocal.h"
#include "common/fs/corrtab.h"
#include "common/fs/fslist.h"
#include "common/fs/fsreg.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/ut/clmisc.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstdio>
#include <cstring>

namespace {

// Results of the handlers besides 0 and the shared codes.
constexpr int kFailed = 4, kRefused = 1, kSetUp = -1;

// The server's function of long names.
constexpr unsigned kFuncLongNames = 12;
// Target-service type of a file space that is a whole service.
constexpr uint16_t kTsaWhole = 7;

// The result is null when no option object exists; verbose() then counts as off, and fillCommon()
// leaves subdir at 0.
clientOptions *options() { return optionObjectP ? optionObjectP->optP : nullptr; }

bool verbose() { return options() && options()->msgMode != 0; }

// Engine codes that end the operand loop: the session or the server is gone.
bool endsTheLoop(int rc, bool incremental)
{
    // Code 50 or 69 ends the loop, for example, while 51 lets the next operand run unless
    // clUtServerLost() claims it.
    return (rc >= 1 && rc <= 50) || rc == 69 || (incremental && rc == RC_ABORT_BY_USER);
}

// One backup command's resources, released in the order they were made.
struct BackupRun {
    // Borrowed from the caller: the destructor leaves the session open.
    Sess_o *sess = nullptr;
    backStatus_t status{};
    bool statusMade = false;
    BackupObj *obj = nullptr;
    CorrCTable *clientTable = nullptr;
    // 0 counts as a usable pool handle, so -1 stands for no pool and the destructor tests for >=
    // 0.
    int32_t pool = -1;
    fsMountEntry *mounts = nullptr;
    fileSpec_t *spec = nullptr;
    char fsName[FM_PATH_BUF] = "";

    // Runs on every return path of a command, also when start() refused, so a member must keep its
    // empty value until it really holds something. The backup object goes before the status block,
    // because it was given that block's address for its callbacks.
    ~BackupRun()
    {
        if (spec) fmDeleteFileSpec(spec);
        if (pool >= 0) mpDestroy(pool);
        baDeleteBackupObj(obj);
        if (statusMade) cgCleanupBackupStatus(&status);
        delete_CorrCTable(clientTable);
    }

    // Steps 2, 3 and 6 of every command -> 0, or the command's result after its message.
    int start(Sess_o *session, bool archive)
    {
        // Needs the session and the policy only and creates nothing, so a command may refuse here
        // before any object exists. The result is the session's own code, or -1 when the policy
        // set is absent or has no copy group of the wanted kind.
        sess = session;
        int rc = CheckSession(sess, 1);
        if (rc != RC_OK) {
            ProcessError2(rc, sess, "", "", "", 0, __FILE__, __LINE__);
            return rc; // the session's own code: a server that is down, a refused sign-on
        }
        PolicyObject *pol = sess->sessGetPolicy(sess);
        PolicySetHdr_t *hdr = pol ? pol->psqGetPolHdr(pol, 0) : nullptr;
        if (!hdr || !(archive ? hdr->anyArchiveCG : hdr->anyBackupCG)) {
            nlfprintf(stderr, archive ? 1264 : 1263);
            return kSetUp;
        }
        return RC_OK;
    }

    // Call it once, after start() succeeded. Whatever was made before a failing step stays in the
    // members and is released by the destructor.
    int makeObjects(uint32_t invWord)
    {
        // The status block must be ready before baNewBackupObj() receives its address, and
        // statusMade is set at once so that its timers are released even if the next step fails.
        cgInitBackupStatus(&status);
        statusMade = true;
        obj = baNewBackupObj(sess, BackNotifyFunc, &status, invWord);
        clientTable = new_CorrCTable();
        if (!obj || !clientTable) {
            ProcessError2(RC_NO_MEMORY, sess, "", "", "", 0, __FILE__, __LINE__);
            return kSetUp;
        }
        pool = mpCreate(5);
        // The order of the tests matters: the mount list is read with the pool, so a failed
        // mpCreate() must stop the chain first. A failure of any of the three is reported as lack
        // of memory.
        if (pool < 0 || fsGetMountEntries(&mounts, pool) != RC_OK ||
            clientTable->ctGetTable(clientTable, CT_SEL_LOCAL) != RC_OK) {
            ProcessError2(RC_NO_MEMORY, sess, "", "", "", 0, __FILE__, __LINE__);
            return RC_NO_MEMORY;
        }
        return RC_OK;
    }

    // The operand parsed into a fresh specification -> false when it does not parse.
    bool parse(const char *operand)
    {
        // The previous operand's specification dies here, so no pointer into it may be kept from
        // one operand to the next. After a failed parse spec is null, which the destructor
        // accepts.
        if (spec) fmDeleteFileSpec(spec);
        spec = parseBackOperand(operand);
        return spec != nullptr;
    }
};

bool isAllFiles(const fileSpec_t *spec)
{
    const char all[3] = {spec->dirDelimiter ? spec->dirDelimiter : '/', '*', '\0'};
    return spec->ll && strcmp(spec->ll, all) == 0;
}

bool emptyText(const char *s) { return !s || !*s; }
const char *nz(const char *s) { return s ? s : ""; }

// The fields of the backup specification that every kind fills alike.
void fillCommon(BackupSpec *bs, fileSpec_t *spec)
{
    // Call it after baInitDefaultSpec(), since it writes over those defaults, and before the
    // caller's own settings, some of which replace or read what is set here.
    vrkcCB_t *cb = &vrkcCB;
    const char *full = fmGetFullName(spec);
    // The full name is searched, so a wildcard in the path counts as well as one in the last
    // component.
    bs->wildName = full && clmAnyWildCards(full, static_cast<int32_t>(strlen(full))) ? 1 : 0;
    bs->allInDir = bs->wildName && isAllFiles(spec) ? 1 : 0;
    bs->dirsOnly = cb->dirsOnly ? 1 : 0;
    bs->filesOnly = cb->filesOnly ? 1 : 0;
    if (bs->wildName && !bs->allInDir && !cb->dirsOnly) bs->filesOnly = 1;
    bs->subdir = options() && options()->subdir == 1 ? 1 : 0;
    bs->volInfo = cb->volInformation ? 1 : 0;
}

// The file space's incremental dates on the server: start (8) or completion (16).
void stampIncremental(Sess_o *sess, fileSpec_t *spec, const char *fsName, uint16_t mask)
{
    // A failed update is only traced: it changes neither the operand's result nor the failure
    // count.
    int rc = fsIncrDateUpdate(sess, spec->fsID, fsName, mask, nullptr);
    if (rc != RC_OK)
        TRACE(TR_GENERAL, "VrcIncrBack: the incremental date %u of '%s' failed with %d\n", mask, fsName, rc);
}

// Runs the incremental of one operand -> 0, or the engine's code (reported here).
int incrementOne(BackupRun &run, const char *operand, uint8_t invMode, bool byDate, int *failures)
{
    // RC_OK means that the loop may go on, not that all went well: a missing path and objects that
    // failed are counted in *failures and still return RC_OK. run.spec and run.fsName must have
    // been completed by PrepareFilespace().
    vrkcCB_t *cb = &vrkcCB;
    fileSpec_t *spec = run.spec;
    BackupSpec bs;
    baInitDefaultSpec(&bs, spec, byDate ? BACK_INCR_BY_DATE : BACK_INCREMENTAL);
    fillCommon(&bs, spec);
    // Read after fillCommon(), which may have switched filesOnly on for a pattern.
    bs.sparseTree = bs.filesOnly;
    // Set for a name directly under the file-space root, that is, with an empty path but a last
    // component.
    bs.fsRootDir = emptyText(spec->hl) && !emptyText(spec->ll) ? 1 : 0;
    bs.invMode = invMode;
    bs.callerInfo = run.fsName;
    // Neither path nor name means the entire file space: subdirectories are then included whatever
    // the option says, and the command's inventory mode holds. Any narrower operand asks for the
    // inventory directory by directory.
    if (emptyText(spec->hl) && emptyText(spec->ll)) {
        bs.subdir = bs.wholeFs = bs.volInfo = bs.allInDir = bs.wildName = 1;
    } else {
        bs.invMode = BA_INV_PER_DIR;
    }
    // This comes after the test above and so also marks an operand with a path or name as whole,
    // which makes it receive the incremental dates.
    if (spec->tsaType == kTsaWhole) bs.wholeFs = 1;

    fileSpec_t *probe = fmFileSpecDup(spec);
    if (!probe) return RC_NO_MEMORY;
    if (bs.wildName) fmSetFileName(probe, "");
    int access = fioCheckFileAccess(probe, FIO_ACCESS_EXISTS);
    fmDeleteFileSpec(probe);
    if (access != RC_OK) {
        nlfprintf(stderr, 1087, operand);
        ++*failures;
        return RC_OK;
    }
    // Only a whole file space gets dates, since a partial run says nothing about the rest of it.
    // The start date is written before the engine runs.
    if (bs.wholeFs) stampIncremental(cb->sess, spec, run.fsName, CU_FSUPD_INCRSTART);
    // cgMsgFailed() adds to this counter through the callback, so it must start at 0 for each
    // operand or earlier failures would be charged to this one.
    run.status.failedCount = 0;
    int rc;
    if (byDate) {
        // The date stays zero when the server table has no entry for this file-space id; otherwise
        // it is the last completed backup's date from that entry.
        nfDate since{};
        corrSTable_t *t = cb->fsTable;
        _CorrServerInfo *entry = t ? t->ctFindItem(t, spec->fsID, nullptr) : nullptr;
        if (entry) t->ctGetBackCompleteDate(t, entry, &since);
        rc = baPartIncremental(run.obj, &bs, &since);
    } else {
        rc = baIncremental(run.obj, &bs);
    }
    if (rc != RC_OK) {
        ProcessError2(rc, cb->sess, operand, "", "", 0, __FILE__, __LINE__);
        ++*failures;
        return rc;
    }
    // Reached only when the engine returned RC_OK, so an aborted run leaves the old completion
    // date. Single objects that failed do not hold the new date back.
    if (bs.wholeFs) stampIncremental(cb->sess, spec, run.fsName, CU_FSUPD_INCREND);
    if (run.status.failedCount == 0) {
        if (verbose()) nlprintf(11145, operand);
    } else {
        // Objects that could not be backed up make the command's result show the failure.
        nlprintf(1802, operand, run.status.failedCount);
        ++*failures;
    }
    return RC_OK;
}

// The operands of INCREMENTAL, or the domain entries when there are none: text and whether it was named
// rather than added by the all-local expansion.
struct operandList_t {
    bool fromDomain;
    int count;
    const char *at(int i) const
    {
        // Named operands are indexed directly, so i must be below count. The domain is a linked
        // list walked from its head on each call, and an index past its end gives null.
        if (!fromDomain) return vrkcCB.operands[i];
        const DomainEntry *d = options()->domainList;
        for (; d && i > 0; --i) d = d->next;
        return d ? d->name : nullptr;
    }
};

// SELECTIVE and ARCHIVE share their operand loop.
int selectiveOrArchive(Sess_o *sess, bool archive)
{
    vrkcCB_t *cb = &vrkcCB;
    if (verbose()) nlprintf(archive ? 11147 : 11149);
    // Tested before sign-on, so an empty command needs no session.
    if (cb->operandCount < 1) {
        nlfprintf(stderr, 1079);
        return kSetUp;
    }
    // A local object, so that each return below releases what has been made so far.
    BackupRun run;
    int rc = run.start(sess, archive);
    if (rc != RC_OK) return rc;
    // Filled once before the loop, so all operands of one archive command carry the same
    // description.
    if (archive && cb->description[0] == '\0') GenDefaultArchDescription(cb->description);
    if ((rc = run.makeObjects(3)) != RC_OK) return rc;

    // failures decides between 0 and 4 at the end; lost keeps the code of a lost server, which
    // outranks both.
    int failures = 0, lost = 0;
    for (int i = 0; i < cb->operandCount; ++i) {
        const char *operand = cb->operands[i];
        bool valid = run.parse(operand);
        fileSpec_t *spec = run.spec;
        // A bare file space is refused here, except for the root "/" and UNC names. A null
        // file-space text is compared as "" and is refused too.
        if (valid && emptyText(spec->hl) && emptyText(spec->ll) && strcmp(spec->fs ? spec->fs : "", "/") != 0 &&
            !spec->fsIsUncName)
            valid = false;
        if (!valid) {
            nlfprintf(stderr, 1081, operand);
            // An invalid operand ends ARCHIVE at once, though operands before it may already be
            // archived; SELECTIVE counts it and goes on.
            if (archive) return kSetUp;
            ++failures;
            continue;
        }
        if (emptyText(spec->hl) && emptyText(spec->ll)) {
            const char all[3] = {spec->dirDelimiter ? spec->dirDelimiter : '/', '*', '\0'};
            if (fmSetFileName(spec, all) != RC_OK) return RC_NO_MEMORY;
        }
        rc = PrepareFilespace(sess, run.clientTable, cb->fsTable, spec, run.fsName, operand);
        if (rc == 600) return kSetUp;
        if (rc != RC_OK) {
            ++failures;
            continue;
        }
        fmSetMountEntry(spec, run.mounts);
        BackupSpec bs;
        baInitDefaultSpec(&bs, spec, archive ? BACK_ARCHIVE : BACK_SELECTIVE);
        fillCommon(&bs, spec);
        if (emptyText(spec->hl)) bs.volInfo = 1;
        bs.sparseTree = archive ? 1 : bs.filesOnly;
        bs.fsRootDir = emptyText(spec->hl) ? 1 : 0;
        if (archive) {
            bs.description = cb->description;
            bs.deleteFiles = cb->deleteFiles ? 1 : 0;
        }
        // Must be set anew before each engine call: cgMsgFailed() clears it through the status
        // block's successFlag, and a 0 left from the last operand would fail this one.
        cb->operandSucceeded = 1;
        rc = baSelective(run.obj, &bs);
        if (rc != RC_OK) {
            ProcessError2(rc, sess, run.fsName, "", "", 0, __FILE__, __LINE__);
            ++failures;
            if (clUtServerLost(rc)) lost = rc;
            if (endsTheLoop(rc, false) || lost) break;
            continue;
        }
        // RC_OK from the engine is not enough: one failed object, or no object found, also makes
        // the operand fail.
        if (!cb->operandSucceeded || !bs.objFound) {
            // An operand that matched nothing was not backed up either: the command's result shows it.
            if (!bs.objFound) nlfprintf(stderr, 1092);
            ++failures;
            nlprintf(archive ? 1803 : 1804, operand);
        } else if (verbose()) {
            nlprintf(archive ? 11330 : 11331, operand);
        }
    }
    // With two failed operands and the server still there the result is 4; with a lost server it
    // is that server's code, however many operands failed.
    return lost ? lost : failures ? kFailed : RC_OK;
}

} // namespace

int PrepareFilespace(Sess_o *sess, CorrCTable *clientTable, corrSTable_t *serverTable, fileSpec_t *spec, char *fsName,
                     const char *operand)
{
    TRACE(TR_GENERAL, "PrepareFilespace: operand '%s'\n", operand ? operand : "");
    // This must precede the lookups below, which are handed the same specification.
    if (!sess->sessTestFuncMap(sess, kFuncLongNames)) fmSetLongNameInfo(spec, 5);
    _CorrCInfo *entry = nullptr;
    int rc = clientTable->ctCheckAddFileSpace(clientTable, spec, &entry);
    const char *name = spec->fs ? spec->fs : "";
    if (rc == CT_RC_FS_NOT_EXAMINED) {
        nlfprintf(stderr, 1134, name);
        return -1;
    }
    // Success without an entry is treated as a failure too and reported as RC_NOT_FOUND.
    if (rc != RC_OK || !entry) {
        ProcessError2(rc != RC_OK ? rc : RC_NOT_FOUND, sess, name, "", "", 0, __FILE__, __LINE__);
        return -1;
    }
    const bool clusterNode = options() && options()->bClusterNode;
    const bool clusterDisk = clientTable->ctIsClusterDisk(clientTable, entry) != 0;
    // Node and disk must agree: a cluster node takes only cluster disks, any other node only disks
    // outside the cluster. The message depends on the side that differs and on whether there is a
    // drive letter to show.
    if (clusterDisk != clusterNode) {
        char drive[3] = {spec->driveLetter, ':', '\0'};
        if (spec->driveLetter) nlfprintf(stderr, clusterNode ? 1151 : 1153, drive);
        else nlfprintf(stderr, clusterNode ? 1152 : 1154, name);
        return -1;
    }
    const char *entryName = clientTable->ctGetFilespaceName(clientTable, entry);
    // A non-zero status refuses a local file space only; a remote one passes.
    if (entry->status && !entry->remote) {
        nlfprintf(stderr, 1135, nz(entryName), nz(entryName));
        return -1;
    }
    char unnamed[NL_MSG_MAX];
    // The placeholder for a file space without a name is itself a catalogue message, so it is
    // fetched and compared as text instead of being written here.
    nlsprintf(unnamed, 11308);
    if (emptyText(entryName) || strcmp(entryName, unnamed) == 0) {
        nlfprintf(stderr, 1072, name);
        return -1;
    }
    snprintf(fsName, FM_PATH_BUF, "%s", entryName);
    // The server table is set to the session's node before the lookup that may register the file
    // space.
    ctTempSetFromNode(serverTable, sess, sess->sessGetString(sess, SESS_STR_NODENAME));
    uint32_t id = 0;
    rc = serverTable->ctCheckAddFileSpace(serverTable, fsName, 0, &id, spec);
    if (rc != RC_OK) {
        ProcessError2(rc, sess, fsName, "", "", 0, __FILE__, __LINE__);
        return -1;
    }
    // The dates in incrementOne() are read and written under this id, so it must be in the
    // specification before the backup starts.
    fmSetfsID(spec, id);
    fmSetCorrEntry(spec, entry);
    // Example: path "/home" and name "/a/b" become path "/home/a" and name "/b". With more than
    // one delimiter counted, strrchr() surely finds one. Both parts are copied out first because
    // last points into the name that is about to be replaced.
    if (spec->tsaType == 0 && spec->ll && fmCountDelimiters(spec->ll, spec->dirDelimiter) > 1) {
        // Everything but the name's last component belongs to the path.
        const char *last = strrchr(spec->ll, spec->dirDelimiter);
        char path[FM_PATH_BUF], leaf[FM_PATH_BUF];
        snprintf(path, sizeof path, "%s%.*s", nz(spec->hl), static_cast<int>(last - spec->ll), spec->ll);
        snprintf(leaf, sizeof leaf, "%s", last);
        if (fmSetPathName(spec, path) != RC_OK || fmSetFileName(spec, leaf) != RC_OK) return -1;
    }
    return RC_OK;
}

int VrcIncrBack(Sess_o *sess)
{
    vrkcCB_t *cb = &vrkcCB;
    clientOptions *o = options();
    // Also handed to the backup object as its inventory word; incrementOne() uses it for whole
    // file spaces only.
    const uint8_t invMode = o && o->slowIncr ? BA_INV_PER_DIR : BA_INV_WHOLE;
    BackupRun run;
    int rc = run.start(sess, false);
    if (rc != RC_OK) return rc;

    operandList_t list{cb->operandCount == 0, cb->operandCount};
    if (list.fromDomain) {
        // The all-local expansion has to come before the count, so that the loop sees the finished
        // domain list.
        if (o->allLocal && optionObjectP->optGetLocalFS(optionObjectP) != RC_OK) return kSetUp;
        list.count = 0;
        for (const DomainEntry *d = o->domainList; d; d = d->next) ++list.count;
    }
    // Checked before makeObjects(), so a command with nothing to back up builds no tables.
    if (list.count == 0 || !list.at(0)) {
        nlfprintf(stderr, 1149);
        return kRefused;
    }
    if (Trace[TR_GENERAL])
        for (int i = 0; i < list.count; ++i) trPrintf(__FILE__, __LINE__, "VrcIncrBack: operand '%s'\n", list.at(i));
    if ((rc = run.makeObjects(invMode)) != RC_OK) return rc;

    int failures = 0, lost = 0;
    for (int i = 0; i < list.count; ++i) {
        const char *operand = list.at(i);
        // Asked again for each operand, because the session can end while an earlier one runs.
        if (!sess->sessIsSignedOn(sess)) return lost ? lost : kRefused;
        // An operand typed by the user always counts as named. A domain entry does only if it was
        // not added by the all-local expansion; one that was added and cannot be parsed is skipped
        // silently.
        const bool named = !list.fromDomain || optionObjectP->optFSNotAllLocal(optionObjectP, operand);
        if (!run.parse(operand) || emptyText(run.spec->fs)) {
            if (named) {
                nlfprintf(stderr, 1071, operand);
                ++failures;
            }
            continue;
        }
        if (verbose()) {
            putchar('\n');
            nlprintf(cb->incrByDate ? 11157 : 11153, operand);
        }
        if (PrepareFilespace(sess, run.clientTable, cb->fsTable, run.spec, run.fsName, operand) != RC_OK) {
            ++failures;
            continue;
        }
        fmSetMountEntry(run.spec, run.mounts);
        rc = incrementOne(run, operand, invMode, cb->incrByDate != 0, &failures);
        if (clUtServerLost(rc)) lost = rc;
        // Other engine codes were already reported and counted in incrementOne(), so the loop goes
        // on with the next operand.
        if (rc != RC_OK && (endsTheLoop(rc, true) || lost)) break;
    }
    return lost ? lost : failures ? kFailed : RC_OK;
}

// The false flag selects the backup copy-group test, the selective type and going on after an
// invalid operand.
int VrcSelBack(Sess_o *sess) { return selectiveOrArchive(sess, false); }

int VrcArchive(Sess_o *sess) { return selectiveOrArchive(sess, true); }
