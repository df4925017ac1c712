// The backup controller (dcgbackc.h).
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgcltree.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgopui.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dpsinit.h"
#include "common/ba/babackup.h"
#include "common/ba/barc.h"
#include "common/ba/corrctab.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fs/corrtab.h"
#include "common/fs/fslist.h"
#include "common/fs/fsrc.h"
#include "common/fs/fsreg.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/opttable.h"
#include "common/pol/polset.h"
#include "common/ut/hooks.h"
#include "common/ut/trace.h"
#include "common/ut/vrkrc.h"
#include <cstring>
#include <string>

namespace {

constexpr cliFuncState_t kOperationBackup = static_cast<cliFuncState_t>(2);
// The start mark goes out before an incremental run of a whole file space and the end mark only
// after it returned 0, so a failed or stopped run leaves the start without its end.
constexpr uint16_t kIncrStart = 8, kIncrEnd = 0x10;
// The backup window's own informs; the detailed progress window is made without dropping the statistics' view
// first.
constexpr DcgOperationShape kShape{
    INFORM_BACKUP_OPEN, INFORM_BACKUP_CLOSE, INFORM_BACKUP_CLOSED, cgActivityBackup, true, false, false};
// Return codes of a file space that cannot be backed up: its name is shared with another local file space,
// or it has none of its own; the engine ends a domain backup with 170 for a file space of the wrong kind.
constexpr int kSharedName = 600, kUnnamed = 601, kWrongKind = 170;
constexpr int kStoppedByServer = 162, kBackupIncomplete = 11;
// Option ids whose server-forced state the options record.
constexpr uint16_t kSkipNtPermissions = 429, kSkipNtSecurityCrc = 430;

// Null while the option object does not exist, which is why the callers test the result before
// reading a value.
clientOptions *values() { return optionObjectP ? optGetOptionP(optionObjectP) : nullptr; }


// The file name of a whole directory or file space: the delimiter and the match-all pattern.
void matchAll(fileSpec_t *spec)
{
    // The name is emptied first because fmConCat appends: the reused specification of a tree run
    // could still hold the file name of the node before.
    fmSetFileName(spec, "");
    fmConCat(spec, gStrOSAnyMatch, FM_CAT_LL);
}

void unnamedText(char *out)
{
    // A message that cannot be formatted gives empty text, so the later comparisons still read a
    // terminated string.
    if (nlsprintf(out, NLMSG(11308)) == 0) out[0] = 0;
}

} // namespace

int dcgAssociateFileSpace(_CorrCInfo *entry, CorrCTable *clientTable, corrSTable_t *serverTable, fileSpec_t *spec,
                          uint32_t *fsID)
{
    char unnamed[NL_MSG_MAX];
    unnamedText(unnamed);
    // A file space without its own name carries the localized message text as its name, so it is
    // recognised by comparing with that same message. This test comes before the duplicate test:
    // an entry that meets both is reported as 601, not 600.
    if (entry && !entry->namePresent && entry->name && strcmp(entry->name, unnamed) == 0) return kUnnamed;
    if (entry && entry->duplicateName) return kSharedName;
    *fsID = entry && clientTable ? clientTable->ctGetAssociatedFsID(clientTable, entry) : 0;
    // Zero means that no id is known yet. A nonzero id was stored by an earlier node of the same
    // file space, so the server table is not asked again.
    if (*fsID != 0) return 0;
    // The letter becomes its position in the alphabet: 'C' is 0x43, and 0x43 - 0x40 gives 3. Zero
    // stands for an entry without a drive letter.
    uint32_t drive = entry && entry->driveLetter ? static_cast<uint32_t>(entry->driveLetter - 0x40) : 0;
    fmSetDriveLetter(spec, 0);
    fmSetVolume(spec, "");
    int rc = serverTable->ctCheckAddFileSpace(serverTable, entry ? entry->name : spec->fs, drive, fsID, spec);
    // The id is kept only after a successful registration, so a failure leaves the entry at zero
    // and the next call registers again.
    if (rc == 0 && entry && clientTable) clientTable->ctSetAssociatedFsID(clientTable, entry, *fsID);
    return rc;
}

DcgBackupController::DcgBackupController(DcgBaseController *p, MotifComponent *app, MotifComponent *main, Sess_o *s)
    : DcgOperationController(kShape, &DcgViews::createBackupByTree, &DcgViews::destroyBackupByTree, p, app, main, s),
      options{}
{
    // This is only the starting value: showResult overrides it when a run is stopped by the user
    // or the server.
    showWindowAgain = dcgTreeViewAfterRun() ? 1 : 0;
    cgSetDefaultOptions();
}

DcgBackupController::~DcgBackupController()
{
    delete tree;
    delete stats;
    delete activity;
    // The window is released through the same view table that supplies it, and only when the table
    // has a destroy function.
    if (window && dcgViews.destroyBackupByTree) dcgViews.destroyBackupByTree(window);
}

// Rebuilds the options from the client option values, with zeros where there is no option object,
// and records in forcedMask which of them the server has fixed.
void DcgBackupController::cgSetDefaultOptions()
{
    clientOptions *o = values();
    options = {};
    uint32_t forced = 0;
    int sum = 0;
    auto isForced = [&](uint16_t id) {
        forced = 0;
        // The return codes are added up so that one log line covers all six queries. The number
        // logged is therefore a sum: codes 2 and 3 would appear as 5. forced is cleared before
        // each query, so a failed one does not inherit the previous answer.
        if (optionObjectP) sum += optIsOptServerForced(optionObjectP, id, &forced);
        return forced == 1;
    };
    options.compression = o && o->compression == 1 ? 1 : 0;
    // Any session value other than 3 counts as the server deciding on compression, so the option
    // is marked fixed even when it is not forced. Without a session only the forced state counts.
    bool serverRules = session && session->sessGetUint8(session, SESS_U8_COMPRESSION) != 3;
    if (isForced(OPT_COMPRESSION) || serverRules) options.forcedMask |= BAOPT_COMPRESSION_FIXED;
    options.compressAlways = o ? o->compressal : 0;
    if (isForced(OPT_COMPRESSALWAYS)) options.forcedMask |= BAOPT_COMPRESSALWAYS_FORCED;
    options.memoryEfficient = o ? o->slowIncr : 0;
    if (isForced(OPT_MEMORYEFFICIENTBACKUP)) options.forcedMask |= BAOPT_MEMORYEFFICIENT_FORCED;
    // Two option ids share one flag: forcing either of them fixes the single memoryEfficient
    // value.
    if (isForced(OPT_SLOWINCREMENTAL)) options.forcedMask |= BAOPT_MEMORYEFFICIENT_FORCED;
    options.chosenType = 0;
    for (unsigned i = 0; i < DCG_BACKUP_TYPES; ++i) options.backupTypes[i] = dcgBackupTypes[i];
    options.skipNtPermissions = o ? o->skipNTPermissions : 0;
    if (isForced(kSkipNtPermissions)) options.forcedMask |= BAOPT_SKIPNTPERMISSIONS_FORCED;
    options.skipNtSecurityCrc = o ? o->skipNTSecurityCRC : 0;
    if (isForced(kSkipNtSecurityCrc)) options.forcedMask |= BAOPT_SKIPNTSECURITYCRC_FORCED;
    if (sum != 0)
        trLogPrintf(__FILE__, __LINE__, TR_ERROR, "Error %d obtaining server force setting for options.\n", sum);
}

// Builds a new tree for each opening of the window, with the node name as its machine node. The
// window must already exist, since it is used here without a test.
void DcgBackupController::cgPrepareBackupTree()
{
    delete tree;
    tree = new DcgClientFileSystemTree(cliFuncBackup);
    tree->cgSetController(this);
    const char *node = session ? session->sessGetString(session, SESS_STR_NODENAME) : nullptr;
    DcgBaseNode *machine = tree->cgCreateMachineNode(const_cast<char *>(node ? node : ""), selNone);
    void *root = machine ? tree->cgInsSibling(nullptr, machine) : nullptr;
    // The first node below the machine is loaded and expanded before the window receives the tree,
    // so the list boxes start with its contents. If either node cannot be made, the window gets
    // the tree without them.
    if (root) {
        tree->cgLoadNode(root, bTrue, bFalse);
        tree->cgSetExpand(root, bTrue);
    }
    window->ciInitializeOptions(options);
    window->ciInitializeWindowItems();
    window->ciInitializeListboxes(tree);
}

// On success the busy cursor is still on, and the caller has to end it on every path. On failure
// it is ended here, the user is told why, and the close inform is sent to this controller, so the
// caller just returns.
bool DcgBackupController::readyToRun()
{
    dcgSpin(bTrue);
    int rc = CheckSession(session, 0);
    if (rc != 0) {
        dcgSpin(bFalse);
        dcgBoxRc(rc);
        cgListenToInforms(INFORM_BACKUP_CLOSE, nullptr);
        return false;
    }
    PolicyObject *policy = session->sessGetPolicy(session);
    PolicySetHdr_t *header = policy ? psqGetPolHdr(policy, 0) : nullptr;
    if (!header || !header->anyBackupCG) {
        dcgSpin(bFalse);
        dcgBoxMsg(MSGBOX_WARNING, NLMSG(5006));
        cgListenToInforms(INFORM_BACKUP_CLOSE, nullptr);
        return false;
    }
    return true;
}

// Each run gets new statistics, so no figures carry over from the last one. The activity
// controller has to exist before this call because it is handed over as the view.
void DcgBackupController::startStats()
{
    delete stats;
    stats = new DcgBackupStats(this, session, kOperationBackup, bTrue);
    stats->cgInitBackupStatus();
    stats->cgSetActivityView(activity);
}

void DcgBackupController::cgPerformBackupBasedOnTree()
{
    // Nothing happens without a tree, a window or a selection; this is tested before readyToRun so
    // that the busy cursor is not started for nothing.
    if (!tree || !window || tree->cgIsSelMatching() != bTrue) return;
    if (!readyToRun()) return;
    DcgBaOptions opts = window->ciGetOptions();
    // An out-of-range choice falls back to row 0. The type is then read from this controller's own
    // table, and the window's copy supplies only the row number.
    unsigned row = opts.chosenType < DCG_BACKUP_TYPES ? opts.chosenType : 0;
    vrBackType_t type = static_cast<vrBackType_t>(options.backupTypes[row].backType);
    // The window is hidden, not destroyed, because its component is the parent of the progress
    // window and its tree still holds the selection to be backed up.
    window->ciHideWindow();
    if (!activity) activity = new DcgActivityController(this);
    activity->cgCreateActivityWindow(cgActivityBackup, window->ciComponent(), window->ciComponent());
    startStats();
    cgBackupFileSystemTree(type, &opts);
}

void DcgBackupController::cgBackupFileSystemTree(vrBackType_t type, DcgBaOptions *opts)
{
    const char *node = session->sessGetString(session, SESS_STR_NODENAME);
    BackupObj *backup = baNewBackupObj(session, DcgBackupStats::cgBackStatusCallbackInterface, stats, 1);
    corrSTable_t *serverTable = new_CorrSTable(session, node ? node : "");
    if (!backup || !serverTable) {
        dcgSpin(bFalse);
        dcgBoxRc(RC_NO_MEMORY);
        // Either of the two may have been made before the other failed, so each is released on its
        // own.
        if (backup) baDeleteBackupObj(backup);
        if (serverTable) delete_CorrSTable(serverTable);
        // The progress window is open: it is told the run is over so that it can be closed.
        if (activity) activity->cgActionComplete();
        return;
    }
    baSetCompressStates(backup, static_cast<uint8_t>(opts->compression), opts->compressAlways);
    // These two choices are written into the global client options, not passed to the backup
    // object, so they stay in force after this run.
    if (clientOptions *o = values()) {
        o->skipNTPermissions = opts->skipNtPermissions;
        o->skipNTSecurityCRC = opts->skipNtSecurityCrc;
    }
    CorrCTable *clientTable = tree->cgGetCorrTable();
    // Ids stored by an earlier run are cleared, so dcgAssociateFileSpace looks each file space up
    // again the first time this run meets it.
    if (clientTable)
        for (_CorrCInfo *e = clientTable->ctGetNextItem(clientTable, nullptr, 0xff); e;
             e = clientTable->ctGetNextItem(clientTable, e, 0xff))
            clientTable->ctSetAssociatedFsID(clientTable, e, 0);
    int rc = tree->cgPrepareNodesForOperation();
    dcgSpin(bFalse);
    fsMountEntry *mounts = tree->cgGetMountListP();
    fileSpec_t *spec = nullptr;
    if (rc == 0) {
        // One specification serves all nodes and is refilled on each pass, so whatever a node
        // needs in it must be set again inside the loop.
        spec = fmNewFileSpec("", "", "");
        if (!spec) rc = RC_NO_MEMORY;
        void *nodeCursor = nullptr;
        while (rc == 0 && tree->cgGetNextSelection(&nodeCursor, bFalse) == bTrue) {
            unsigned char nodeType = 0;
            void *volId = nullptr;
            rc = tree->cgGetAsFileSpec(nodeCursor, spec, &nodeType, &volId);
            if (rc != 0) break;
            auto *entry = static_cast<_CorrCInfo *>(volId);
            uint32_t fsID = 0;
            rc = dcgAssociateFileSpace(entry, clientTable, serverTable, spec, &fsID);
            if (rc != 0) break;
            fmSetMountEntry(spec, mounts);
            fmSetfsID(spec, fsID);
            // A file space takes everything below it and counts as a whole; a directory takes
            // everything below it but is not a whole file space; any other node is backed up under
            // its own name, so matchAll is not applied to it.
            BackupSpec bspec;
            baInitDefaultSpec(&bspec, spec, type);
            bspec.dirsOnly = bspec.filesOnly = bspec.sparseTree = 0;
            if (nodeType == nodeVolume) {
                bspec.allInDir = bspec.wildName = bspec.subdir = bspec.volInfo = bspec.wholeFs = bspec.fsRootDir = 1;
                matchAll(spec);
            } else if (nodeType == nodeDirectory) {
                bspec.allInDir = bspec.wildName = bspec.subdir = 1;
                bspec.volInfo = bspec.wholeFs = 0;
                matchAll(spec);
            } else {
                bspec.allInDir = bspec.wildName = bspec.subdir = bspec.volInfo = bspec.wholeFs = 0;
            }
            const bool incremental = type == BACK_INCREMENTAL || type == BACK_INCR_BY_DATE;
            // Only a whole file space is marked: an incremental backup of a single directory says
            // nothing about the state of the rest, and a selective backup is not marked at all.
            if (bspec.wholeFs && incremental) fsIncrDateUpdate(session, fsID, spec->fs, kIncrStart, nullptr);
            if (type == BACK_INCREMENTAL) {
                // Mode 1 needs both a whole file space and memoryEfficient at 0; a directory or
                // file gets mode 2 whatever the option says.
                bspec.invMode = nodeType == nodeVolume && opts->memoryEfficient == 0 ? 1 : 2;
                fmSetCorrEntry(spec, entry);
                rc = baIncremental(backup, &bspec);
            } else if (type == BACK_INCR_BY_DATE) {
                // The starting date comes from the server table's entry for this file space.
                // Without an entry there is no date to compare with, so the run ends with
                // FS_RC_FS_UNKNOWN.
                _CorrServerInfo *server = serverTable->ctFindItem(serverTable, fsID, nullptr);
                if (!server) {
                    rc = FS_RC_FS_UNKNOWN;
                } else {
                    nfDate since{};
                    serverTable->ctGetBackCompleteDate(serverTable, server, &since);
                    fmSetCorrEntry(spec, entry);
                    rc = baPartIncremental(backup, &bspec, &since);
                }
            } else {
                rc = baSelective(backup, &bspec);
            }
            if (rc != 0) break;
            if (bspec.wholeFs && incremental) fsIncrDateUpdate(session, fsID, spec->fs, kIncrEnd, nullptr);
            // A node is deselected only once it succeeded. After a stop or an error the failed
            // node and those behind it remain selected, so running again from the window continues
            // with them.
            tree->cgSetSelectionState(nodeCursor, selNone, bTrue);
        }
        stats->cgFinalStats();
    }
    // The progress window learns that the run is over before the result box appears. This is also
    // done when the preparation failed, since the window was opened before it.
    if (activity) activity->cgActionComplete();
    SwitchProcess(1);
    showResult(rc, false, nullptr);
    baDeleteBackupObj(backup);
    delete_CorrSTable(serverTable);
    if (spec) fmDeleteFileSpec(spec);
}

// Turns the run's code into one message. For a domain run, a stop by the user or the server clears
// showWindowAgain because no backup window was involved; for a tree run it sets it, so the
// remaining selection comes back. Other codes leave the flag alone.
void DcgBackupController::showResult(int rc, bool domain, const char *lastFileSpace)
{
    const char *fs = lastFileSpace ? lastFileSpace : "";
    switch (rc) {
    case 0:
        // The general completion message appears only when cgShowFailures answers false.
        if (!cgShowFailures(NLMSG(5160))) dcgBoxMsg(MSGBOX_INFO, NLMSG(5014));
        break;
    case kBackupIncomplete: dcgBoxMsg(MSGBOX_WARNING, NLMSG(5012)); break;
    case RC_ABORT_BY_USER:
        dcgBoxMsg(MSGBOX_WARNING, NLMSG(5011));
        showWindowAgain = domain ? 0 : 1;
        break;
    case RC_NO_MEMORY: dcgBoxMsg(MSGBOX_WARNING, NLMSG(5013)); break;
    case kStoppedByServer:
        dcgBoxRc(rc);
        showWindowAgain = domain ? 0 : 1;
        break;
    default:
        if (domain && rc == kWrongKind) dcgBoxFmt(MSGBOX_WARNING, NLMSG(1135), fs, fs);
        else if (domain && rc == kUnnamed) dcgBoxFmt(MSGBOX_WARNING, NLMSG(1072), fs);
        else dcgBoxRc(rc);
        break;
    }
}

void DcgBackupController::cgBackupDefaultDomain()
{
    if (!readyToRun()) return;
    if (!activity) activity = new DcgActivityController(this);
    activity->cgCreateActivityWindow(cgActivityBackup, parent, secondParent);
    clientOptions *o = values();
    if (o && o->allLocal) {
        // This comes before the test of domainList because that list is what the run goes through.
        // A failure ends the run, and the progress window, already open, is told so.
        int rc = optGetLocalFS(optionObjectP);
        if (rc != 0) {
            dcgSpin(bFalse);
            dcgBoxRc(rc);
            if (activity) activity->cgActionComplete();
            return;
        }
    }
    if (!o || !o->domainList) {
        dcgSpin(bFalse);
        dcgBoxMsg(MSGBOX_WARNING, NLMSG(5010));
        if (activity) activity->cgActionComplete();
        return;
    }
    if (Trace[TR_GENERAL]) {
        trNlsPrintf(__FILE__, __LINE__, 21950);
        for (DomainEntry *d = o->domainList; d; d = d->next) trNlsPrintf(__FILE__, __LINE__, 21951, d->name);
        trPrintf(__FILE__, __LINE__, "\n");
    }
    startStats();
    const char *node = session->sessGetString(session, SESS_STR_NODENAME);
    BackupObj *backup = baNewBackupObj(session, DcgBackupStats::cgBackStatusCallbackInterface, stats, 1);
    corrSTable_t *serverTable = new_CorrSTable(session, node ? node : "");
    // Each step is attempted only if the ones before it succeeded, so a null table or a pool of -1
    // marks the first failure, and fsGetMountEntries is not called without a valid pool.
    CorrCTable *clientTable = backup && serverTable ? new_CorrCTable() : nullptr;
    int pool = clientTable ? mpCreate(1) : -1;
    fsMountEntry *mounts = nullptr;
    dcgSpin(bFalse);
    if (!backup || !serverTable || !clientTable || pool == -1 || fsGetMountEntries(&mounts, pool) != 0) {
        dcgBoxRc(RC_NO_MEMORY);
        if (pool != -1) mpDestroy(pool);
        if (clientTable) delete_CorrCTable(clientTable);
        if (serverTable) delete_CorrSTable(serverTable);
        if (backup) baDeleteBackupObj(backup);
        if (activity) activity->cgActionComplete();
        return;
    }
    // No window is asked here, so the controller's own options from cgSetDefaultOptions apply,
    // unlike in a tree run.
    baSetCompressStates(backup, static_cast<uint8_t>(options.compression), options.compressAlways);
    char unnamed[NL_MSG_MAX];
    unnamedText(unnamed);
    // Kept outside the loop because each pass deletes its specification, while showResult still
    // needs the name of the last file space.
    std::string lastFs;
    int rc = 0;
    for (DomainEntry *d = o->domainList; d; d = d->next) {
        // Entries that are skipped leave this at 0 and the loop goes on; the first failing backup
        // breaks out, so its code is not overwritten by a later pass.
        rc = 0;
        fileSpec_t *spec = parseBackOperand(d->name);
        // A domain entry must name a file space alone. One that also has a directory or file part
        // is reported and skipped.
        if (!spec || (spec->hl && *spec->hl) || (spec->ll && *spec->ll)) {
            dcgBoxFmt(MSGBOX_WARNING, NLMSG(1071), d->name);
            if (spec) fmDeleteFileSpec(spec);
            continue;
        }
        lastFs = spec->fs ? spec->fs : "";
        fmSetMountEntry(spec, mounts);
        _CorrCInfo *id = nullptr;
        int r = clientTable->ctCheckAddFileSpace(clientTable, spec, &id);
        if (r != 0) {
            if (r == CT_RC_FS_NOT_EXAMINED) dcgBoxFmt(MSGBOX_WARNING, NLMSG(1071), lastFs.c_str());
            else dcgBoxRc(r);
            fmDeleteFileSpec(spec);
            continue;
        }
        _CorrCInfo *entry = clientTable->ctFindItem(clientTable, id, nullptr, nullptr);
        const bool clusterNode = o->bClusterNode == 1;
        const bool clusterDisk = entry && clientTable->ctIsClusterDisk(clientTable, entry);
        char drive[8] = "";
        if (entry) clientTable->ctGetDriveLetter(clientTable, entry, drive);
        // A node and a disk have to agree: an ordinary node skips cluster disks, and a cluster
        // node skips all others. On a cluster node, a local disk with a drive letter gives message
        // 1151 and one without gives 1152. The remote and unnamed tests after these apply to
        // ordinary nodes only.
        if (!clusterNode && clusterDisk) {
            if (*drive) dcgBoxFmt(MSGBOX_WARNING, NLMSG(1153), drive);
            else dcgBoxFmt(MSGBOX_WARNING, NLMSG(1154), lastFs.c_str());
        } else if (clusterNode && !clusterDisk) {
            if (*drive) dcgBoxFmt(MSGBOX_WARNING, NLMSG(1151), drive);
            else dcgBoxFmt(MSGBOX_WARNING, NLMSG(1152), lastFs.c_str());
        } else if (!clusterNode && entry && entry->remote == 1 && entry->removable == 0) {
            dcgBoxFmt(MSGBOX_WARNING, NLMSG(1135), lastFs.c_str(), lastFs.c_str());
        } else if (!clusterNode && entry && !entry->namePresent && entry->name && strcmp(entry->name, unnamed) == 0) {
            dcgBoxFmt(MSGBOX_WARNING, NLMSG(1072), lastFs.c_str());
        } else {
            uint32_t fsID = 0;
            serverTable->ctCheckAddFileSpace(serverTable, entry ? entry->name : lastFs.c_str(), 0, &fsID, spec);
            if (entry) clientTable->ctSetAssociatedFsID(clientTable, entry, fsID);
            fmSetfsID(spec, fsID);
            BackupSpec bspec;
            baInitDefaultSpec(&bspec, spec, BACK_INCREMENTAL);
            bspec.dirsOnly = bspec.filesOnly = 0;
            bspec.allInDir = bspec.wildName = bspec.subdir = bspec.volInfo = bspec.wholeFs = bspec.fsRootDir = 1;
            matchAll(spec);
            fsIncrDateUpdate(session, fsID, spec->fs, kIncrStart, nullptr);
            // Every entry here is a whole file space, so the option alone decides the mode,
            // without the node type test of a tree run.
            bspec.invMode = options.memoryEfficient == 0 ? 1 : 2;
            fmSetCorrEntry(spec, entry);
            rc = baIncremental(backup, &bspec);
            if (rc == 0) fsIncrDateUpdate(session, fsID, spec->fs, kIncrEnd, nullptr);
        }
        fmDeleteFileSpec(spec);
        if (rc != 0) break;
    }
    stats->cgFinalStats();
    if (activity) activity->cgActionComplete();
    SwitchProcess(1);
    showResult(rc, true, lastFs.c_str());
    // The mount list lives in this pool, and the specifications that pointed to it were already
    // deleted at the end of their own passes.
    mpDestroy(pool);
    baDeleteBackupObj(backup);
    delete_CorrSTable(serverTable);
    delete_CorrCTable(clientTable);
}

// The three informs that start work or show a message are handled here; opening, closing and the
// rest go to the base class, whose answer is passed on.
int32_t DcgBackupController::cgListenToInforms(unsigned short inform, void *data)
{
    switch (inform) {
    case INFORM_BACKUP_RUN: cgPerformBackupBasedOnTree(); return 0;
    case INFORM_SCRIPT: dcgBoxMsg(MSGBOX_INFO, NLMSG(15199)); return 0;
    case INFORM_BACKUP_DOMAIN_RUN: cgBackupDefaultDomain(); return 0;
    default: return DcgOperationController::cgListenToInforms(inform, data);
    }
}
