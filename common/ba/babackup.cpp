// The backup engine's entry points: incremental, incremental by date, selective backup and archive of one
// operand, with the file-space root and the operand's base directory processed before the walk.
#include "common/ba/babackup.h"
#include "common/ba/bacomp.h"
#include "common/ba/batrav.h"
#include "common/ba/corrctab.h"
#include "common/ba/dirtree.h"
#include "common/ba/hlquery.h"
#include "common/ba/txnlist.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/filem/filespec.h"
#include "common/fio/fioahead.h"
#include "common/fio/fiolocal.h"
#include "common/fs/fslist.h"
#include "common/fs/vrkstatc.h"
#include "common/opt/optobj.h"
#include "common/pol/polbind.h"
#include "common/ut/clmisc.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>
#include <span>
#include <string>

namespace {

// These values travel in the fileSpec field of a status item, see reportStatus, so a callback must
// take that field as a number and not as an address.
constexpr int kStatusPreparing = 4, kStatusPrepared = 5, kStatusPrepareFailed = 6;

// Sets the object's pattern to text in the server's wildcard form -> 0 or 102.
int setPattern(BackupObj *obj, const char *text)
{
    int rc = baSetPattern(obj, text, static_cast<uint32_t>(strlen(text)));
    // The encoder gets the pattern's buffer and its length by value, so patternLen stays as
    // baSetPattern left it; after a failed set nothing is encoded.
    if (rc == RC_OK && obj->pattern)
        EncodePattern(reinterpret_cast<unsigned char *>(obj->pattern), static_cast<int32_t>(obj->patternLen));
    return rc;
}

// Whether the directory that holds the operand's objects gets a step of its own: the operand must
// take in everything in the directory, and a whole file space, a files-only run or the root
// directory itself rules it out.
bool baseStep(const BackupSpec *spec)
{
    return spec->allInDir && !spec->wholeFs && !spec->filesOnly && !spec->fsRootDir;
}

// Changes longNameInfo to 3 for the run. By date (partial) just the value 2 is changed and 4
// stays. Otherwise 2 and 4 both change, except for a whole file space without filesOnly or
// dirsOnly: that one keeps its value, and CompareIncr then asks the inventory tree for the
// directory path.
void adjustLongNames(BackupSpec *spec, bool partial)
{
    fileSpec_t *fs = spec->fileSpec;
    uint32_t li = fs->longNameInfo;
    if (partial ? li == 2 : (li == 2 || li == 4) && (!spec->wholeFs || spec->filesOnly || spec->dirsOnly)) {
        fmSetLongNameInfo(fs, 3);
        fmSetRenameToNameSpace(fs, fs->nameSpace);
    }
}

// The parents of the operand's path queued through the sparse tree.
int sparseParents(BackupObj *obj, BackupSpec *spec, uint32_t op, const char *description)
{
    // The sparse tree is on for this one call whatever the operand asks for, and the operand's own
    // setting is put back before the result is returned, also after a failure.
    tlSetSparseTree(obj->txnList, 1);
    int rc = tlSolveSparseTree(obj->txnList, obj->sess, spec->fileSpec, op, description);
    tlSetSparseTree(obj->txnList, spec->sparseTree);
    return rc;
}

// Runs the base step on the copy of the operand -> the result; *found the comparison's advance.
int runBase(BackupObj *obj, BackupSpec *spec, fileSpec_t *copy, const nfDate *since, int *found)
{
    // ProcBase takes its operand from spec->fileSpec, so the copy is put there for the call and
    // the caller's specification is put back whatever the result.
    fileSpec_t *caller = spec->fileSpec;
    spec->fileSpec = copy;
    int rc = ProcBase(obj, spec, since, found);
    spec->fileSpec = caller;
    return rc;
}

// Without a callback the answer is RC_CONTINUE, as if the user had let the work go on, so callers
// need no test of their own.
int reportStatus(BackupObj *obj, uintptr_t status)
{
    if (!obj->callback) return RC_CONTINUE;
    TxnBlock item;
    memset(&item, 0, sizeof item);
    item.kind = TXN_BACK_FILE;
    item.fileSpec = reinterpret_cast<fileSpec_t *>(status);
    return obj->callback(BA_CB_STATUS, &item, obj->cbData);
}

} // namespace

// Does nothing and succeeds unless a whole file space is backed up, its entry has infoWord2 equal
// to 1 and the option bBackupReg is set. An answer other than RC_CONTINUE to the first status ends
// the call before the preparation starts.
int PrepareSystemDrive(BackupSpec *spec, _CorrCInfo *corrEntry, BackupObj *obj)
{
    clientOptions *o = obj->sess->sessGetOptions(obj->sess);
    if (!spec->wholeFs || !corrEntry || corrEntry->infoWord2 != 1 || !o || !o->bBackupReg) return RC_OK;
    int answer = reportStatus(obj, kStatusPreparing);
    if (answer != RC_CONTINUE) return answer;
    int rc = psPrepareSystemDriveForBackup();
    answer = reportStatus(obj, rc == RC_OK ? kStatusPrepared : kStatusPrepareFailed);
    // A callback that stops the run outranks the result of the preparation. If the preparation
    // fails and the callback continues, the failure code is returned and baIncremental ends with
    // it.
    return answer != RC_CONTINUE ? answer : rc;
}

// Builds a specification with an empty path and the delimiter as the name, reads its attributes,
// binds them to a management class and then decides by mode whether to send. The caller's fs is
// left as it is, since the work is done on a copy.
int ProcRoot(BackupObj *obj, fileSpec_t *fs, uint32_t *found, const nfDate *since, int mode, const char *description)
{
    *found = 0;
    if (fs->tsaType == 7 || fs->tsaType == 8) return RC_OK;
    baSpecDup root(fs);
    if (!root.spec) return RC_NO_MEMORY;
    fmSetNameSpace(root.spec, 7);
    if (fmSetPathName(root.spec, "") != RC_OK || fmSetFileName(root.spec, root.spec->dirDelimiterStr) != RC_OK)
        return RC_NO_MEMORY;
    Attrib attr;
    memset(&attr, 0, sizeof attr);
    int rc = fioGetAttrib(root.spec, &attr, 0);
    // A root that is missing or may not be read is no error: the call succeeds with *found 0 and
    // the operand is still processed.
    if (rc == RC_ACCESS_DENIED || rc == RC_NOT_FOUND) return RC_OK;
    if (rc != RC_OK) return rc;
    PolicyObject *pol = obj->sess->sessGetPolicy(obj->sess);
    if (pol) pbDirBind(pol, &attr, mode == BA_MODE_ARCHIVE ? PB_OP_ARCHIVE : PB_OP_BACKUP_INCR);
    if ((rc = baReportProcessed(obj, root.spec, &attr)) != RC_CONTINUE) return rc;
    Attrib serverAttr;
    memset(&serverAttr, 0, sizeof serverAttr);
    switch (mode) {
    case BA_MODE_INCR:
        // Starts the inventory's cursor without a path and takes the first directory entry as the
        // server's copy of the root. The directories must be in the tree by then; baIncremental
        // fills them in before it calls this.
        dtStrtExam(obj->dirTree, nullptr);
        dtGetNext(obj->dirTree, BA_LIST_DIRS, &serverAttr);
        rc = fioCmpRoot(&serverAttr, &attr, nullptr) ? BackupObjToServer(obj, root.spec, &serverAttr, &attr)
                                                     : RC_CONTINUE;
        break;
    case BA_MODE_BY_DATE:
        // By date there is no inventory: the server's attributes stay zeroed and the comparison
        // works with the date instead.
        rc = fioCmpRoot(&serverAttr, &attr, since) ? BackupObjToServer(obj, root.spec, nullptr, &attr) : RC_CONTINUE;
        break;
    case BA_MODE_SELECTIVE: rc = BackupObjToServer(obj, root.spec, nullptr, &attr); break;
    default: {
        Attrib stored;
        ServerAttrib sAttr;
        clientOptions *o = obj->sess->sessGetOptions(obj->sess);
        // An archive first asks the server for the root under this description. It is queued when
        // nothing matched; when the server has it, RC_OK becomes RC_CONTINUE, so nothing is sent
        // and *found stays 0.
        rc = hlQryOneObj(obj->sess, HL_ARCHIVE, root.spec, 1, o ? o->machineName : nullptr, "*", 1, &stored, &sAttr,
                         description);
        if (rc == RC_NOTHING_MATCHED) rc = tlArchFile(obj->txnList, TXN_ARCH_DIR, root.spec, &attr, description);
        else if (rc == RC_OK) rc = RC_CONTINUE;
        break;
    }
    }
    if (rc == RC_OK) *found = 1;
    // RC_CONTINUE is success without *found being set. It is turned into RC_OK because the callers
    // stop at any other code.
    return rc == RC_CONTINUE ? RC_OK : rc;
}

int ProcNDSSchema(BackupObj *, fileSpec_t *fs, const nfDate *, int, const char *)
{
    // Only file spaces of the directory-service type have a schema directory; none arises on this platform.
    if (fs->tsaType != 6) return RC_OK;
    TRACE(TR_INCR, "ProcNDSSchema: schema directories are not backed up by this client\n");
    return RC_OK;
}

// Moves the last part of the path into the name, so that the directory itself becomes the object,
// and gives it to the comparison that fits the kind of backup. spec->fileSpec points to the local
// copy while this runs.
int ProcBase(BackupObj *obj, BackupSpec *spec, const nfDate *since, int *found)
{
    baSpecDup base(spec->fileSpec);
    if (!base.spec) return RC_NO_MEMORY;
    fmMoveHLtoLL(base.spec);
    // The server query has its own copy: the server's name is later taken from query.spec and the
    // local one from base.spec.
    baSpecDup query(base.spec);
    if (!query.spec) return RC_NO_MEMORY;
    // The callers put their specification back; it must not name the base once the base is gone.
    struct Back {
        BackupSpec *spec;
        fileSpec_t *saved;
        // back is declared after base and so destroyed before it: the caller's pointer is in place
        // again before the copy is freed, on every return below.
        ~Back() { spec->fileSpec = saved; }
    } back{spec, spec->fileSpec};
    spec->fileSpec = base.spec;

    Attrib attr;
    memset(&attr, 0, sizeof attr);
    int rc = fioGetAttrib(base.spec, &attr, 1);
    bool selective = spec->backType == BACK_SELECTIVE || spec->backType == BACK_ARCHIVE;
    // A selective backup or archive goes on without a base it cannot read. An incremental goes on
    // with readable false, because the server may still hold a copy that has to be compared.
    if (rc != RC_OK && selective) {
        *found = 1;
        return RC_OK;
    }
    if (rc == RC_OK && !(attr.kind & ATTR_TYPE_DIR)) return RC_DIR_NOT_FOUND;
    bool readable = rc == RC_OK;
    if (spec->backType != BACK_ARCHIVE && obj->callback) {
        TxnBlock item;
        memset(&item, 0, sizeof item);
        item.kind = TXN_BACK_FILE;
        item.fileSpec = base.spec;
        item.attrib = attr;
        int answer = obj->callback(BA_CB_PROCESSED, &item, obj->cbData);
        if (answer != RC_CONTINUE) return answer;
    }
    // The object is counted also when it was not reported, as for an archive or without a
    // callback.
    if ((rc = baCountProcessed(obj)) != RC_OK) return rc;

    PolicyObject *pol = obj->sess->sessGetPolicy(obj->sess);
    const char *baseName = base.spec->ll;
    Attrib serverAttr;
    memset(&serverAttr, 0, sizeof serverAttr);
    switch (spec->backType) {
    case BACK_INCREMENTAL: {
        if (pol) pbDirBind(pol, &attr, PB_OP_BACKUP_SEL);
        clientOptions *o = obj->sess->sessGetOptions(obj->sess);
        ServerAttrib sAttr;
        memset(&sAttr, 0, sizeof sAttr);
        const char *serverName = nullptr;
        rc = hlQryOneObj(obj->sess, HL_BACKUP, query.spec, 1, o ? o->machineName : nullptr, "*", 1, &serverAttr, &sAttr,
                         nullptr);
        // With no entry on the server serverName stays null and the comparison sees the base as a
        // local object alone. An entry that was found goes into the inventory tree before the
        // comparison, which may ask that tree for the directory's path.
        if (rc == RC_OK && serverAttr.kind != 0) {
            serverName = query.spec->ll;
            std::string path = std::string(query.spec->hl ? query.spec->hl : "") + serverName;
            int ins = dtInsDir(obj->dirTree, path.c_str(), &serverAttr, nullptr);
            if (ins == DT_RC_NO_ENTRY || ins == RC_NO_MEMORY) return RC_NO_MEMORY;
        }
        // A base that cannot be read locally is compared as absent, so that a copy the server still holds of a
        // deleted directory is expired.
        rc = CompareIncr(obj, spec, readable ? baseName : nullptr, readable ? &attr : nullptr, serverName, &serverAttr,
                         1, BA_LIST_DIRS, found);
        break;
    }
    // By date the server is not asked at all; ComparePartIncr decides from the local attributes,
    // the copy group and the date.
    case BACK_INCR_BY_DATE:
        if (pol) pbDirBind(pol, &attr, PB_OP_BACKUP_SEL);
        rc = ComparePartIncr(obj, spec, baseName, readable ? &attr : nullptr, nullptr, nullptr, 1, BA_LIST_DIRS, since,
                             found);
        break;
    default:
        // For selective backups and archives attr is filled in here, because an unreadable base
        // has already left the function above.
        if (pol) pbDirBind(pol, &attr, spec->backType == BACK_ARCHIVE ? PB_OP_ARCHIVE : PB_OP_BACKUP_INCR);
        rc = CompareSel(obj, spec, baseName, &attr, nullptr, &serverAttr, 1, BA_LIST_DIRS, since, found);
        break;
    }
    return rc == RC_CONTINUE ? RC_OK : rc;
}

namespace {

// Destroys the call's inventory tree on every way out.
struct TreeHolder {
    BackupObj *obj;
    dirTree_t *tree = nullptr;
    ~TreeHolder()
    {
        if (!tree) return;
        dtDestroy(tree);
        // The object must not keep a pointer to the destroyed tree, since it outlives this call.
        // After a failed dtCreate there is nothing to destroy and dirTree is null already.
        obj->dirTree = nullptr;
    }
};

// Reads the walk's directories ahead of it from the start, so that the first ones are read while the server's
// inventory comes in; stopped on every way out. Left out when the status helper makes the stat calls.
struct ReadAhead {
    bool running = false;
    explicit ReadAhead(fileSpec_t *start)
    {
        const char *path = vrkNFSStatsDirect() ? fmGetFullPath(start) : nullptr;
        // Without a path, or when the read-ahead does not start, running stays false and the
        // destructor ends nothing.
        if (!path || !fioAheadBegin()) return;
        running = true;
        // The span refers to this local string and is valid just for the length of the call.
        const std::string first(path);
        fioAheadHint(std::span<const std::string>(&first, 1));
    }
    ~ReadAhead()
    {
        if (!running) return;
        // The counters are fetched while the read-ahead still runs, before fioAheadEnd closes it.
        fioAheadCounts counts = fioAheadCounters();
        TRACE(TR_INCR, "baIncremental: %llu directories were read ahead, %llu not\n",
              static_cast<unsigned long long>(counts.taken), static_cast<unsigned long long>(counts.missed));
        fioAheadEnd();
    }
    // A copy would end the same read-ahead a second time.
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;
};

// An incremental's transaction list made ready, and the system drive prepared for a whole file space.
int startIncremental(BackupObj *obj, BackupSpec *spec)
{
    tlSetTxnType(obj->txnList, TL_TYPE_INCREMENTAL);
    int rc = tlInit(obj->txnList);
    if (rc != RC_OK) return rc;
    return PrepareSystemDrive(spec, static_cast<_CorrCInfo *>(spec->fileSpec->corrEntry), obj);
}

// Closes the transaction list after the walk. A failed walk is aborted and its own code returned;
// after a good walk the code of tlEnd is the result, since sending the last items can still fail.
int walkEnd(BackupObj *obj, int rc)
{
    if (rc != RC_OK) {
        tlAbort(obj->txnList);
        return rc;
    }
    return tlEnd(obj->txnList);
}

} // namespace

int baIncremental(BackupObj *obj, BackupSpec *spec)
{
    adjustLongNames(spec, false);
    // Taken after adjustLongNames, so the base and the root are processed with the adjusted
    // long-name values. baPartIncremental copies first and keeps the operand's values there.
    baSpecDup copy(spec->fileSpec);
    if (!copy.spec) return RC_NO_MEMORY;
    int rc = startIncremental(obj, spec);
    if (rc != RC_OK) return rc;
    TreeHolder holder{obj};
    holder.tree = obj->dirTree = dtCreate(spec->fileSpec->fsID, spec->fileSpec->fs);
    if (!holder.tree) return RC_NO_MEMORY;
    // Declared after the tree's holder, so the read-ahead is ended before the tree is destroyed.
    ReadAhead ahead(spec->fileSpec);

    if (baseStep(spec)) {
        // The base is compared by its own name, which the operand's pattern need not match. With
        // "*" it passes the name test; the operand's pattern is set further down, before the walk.
        if ((rc = setPattern(obj, "*")) != RC_OK) return rc;
        tlSetSparseTree(obj->txnList, 1);
        int found = BA_ADV_BOTH;
        rc = runBase(obj, spec, copy.spec, nullptr, &found);
        tlSetSparseTree(obj->txnList, spec->sparseTree);
        if (rc != RC_OK) return rc;
        // The base exists on the server alone: CompareIncr has dealt with its expiry and there is
        // no local directory to walk, so the transaction is ended here.
        if (found == BA_ADV_SERVER) return tlEnd(obj->txnList);
        if ((rc = tlFlush(obj->txnList)) != RC_OK) return rc;
    }
    if (!spec->wholeFs) {
        if ((rc = setPattern(obj, "*")) != RC_OK) return rc;
        if ((rc = sparseParents(obj, spec, TL_OP_BACKUP, nullptr)) != RC_OK) return rc;
    }
    TRACE(TR_INCR, "baIncremental: start of '%s'\n", spec->fileSpec->fs);
    // A whole file space needs no pattern, because the name test of the incremental comparisons
    // accepts every name there.
    if (!spec->wholeFs && (rc = setPattern(obj, spec->fileSpec->ll ? spec->fileSpec->ll : "")) != RC_OK) return rc;
    if ((rc = FillDirTree(obj, BA_FILL_DIRS, spec)) != RC_OK) return rc;
    if (Trace[TR_DIROPS]) dtPrintDirTree(obj->dirTree);
    if (spec->volInfo) {
        if ((rc = ProcRoot(obj, copy.spec, &spec->objFound, nullptr, BA_MODE_INCR, nullptr)) != RC_OK) return rc;
        if ((rc = ProcNDSSchema(obj, copy.spec, nullptr, BA_MODE_INCR, nullptr)) != RC_OK) return rc;
    }
    if (spec->invMode == BA_INV_WHOLE) {
        rc = FillDirTree(obj, BA_FILL_FILES, spec);
        // Too little memory for the inventory of files does not fail the backup. The mode changes
        // to one directory at a time, and CompareIncr, which reads invMode, then asks the server
        // for the files of a deleted directory instead of relying on the tree.
        if (rc == RC_NO_MEMORY) {
            TRACE(TR_INCR, "baIncremental: the file inventory does not fit; directory by directory\n");
            spec->invMode = BA_INV_PER_DIR;
        } else if (rc != RC_OK) {
            return rc;
        }
    }
    return walkEnd(obj, PrivIncrFileSpace(obj, spec, nullptr));
}

// Creates no inventory tree: ComparePartIncr looks at local objects only and expires nothing, so
// this kind of backup does not notice deletions.
int baPartIncremental(BackupObj *obj, BackupSpec *spec, const nfDate *since)
{
    baSpecDup copy(spec->fileSpec);
    if (!copy.spec) return RC_NO_MEMORY;
    int rc = startIncremental(obj, spec);
    if (rc != RC_OK) return rc;
    adjustLongNames(spec, true);
    if (baseStep(spec)) {
        int found = BA_ADV_BOTH;
        if ((rc = runBase(obj, spec, copy.spec, since, &found)) != RC_OK) return rc;
        if ((rc = tlFlush(obj->txnList)) != RC_OK) return rc;
    }
    if (!spec->wholeFs) {
        if ((rc = setPattern(obj, "*")) != RC_OK) return rc;
        if ((rc = sparseParents(obj, spec, TL_OP_BACKUP, nullptr)) != RC_OK) return rc;
        if ((rc = tlFlush(obj->txnList)) != RC_OK) return rc;
    }
    if (spec->volInfo) {
        if ((rc = ProcRoot(obj, copy.spec, &spec->objFound, since, BA_MODE_BY_DATE, nullptr)) != RC_OK) return rc;
        if ((rc = ProcNDSSchema(obj, copy.spec, since, BA_MODE_BY_DATE, nullptr)) != RC_OK) return rc;
    }
    if (!spec->wholeFs && (rc = setPattern(obj, spec->fileSpec->ll ? spec->fileSpec->ll : "")) != RC_OK) return rc;
    return walkEnd(obj, PrivIncrFileSpace(obj, spec, since));
}

int baSelective(BackupObj *obj, BackupSpec *spec)
{
    bool archive = spec->backType == BACK_ARCHIVE;
    const char *description = spec->description;
    // Applies to archives; a null or empty description passes. The test comes before tlInit, so a
    // refused call has not touched the transaction list.
    if (archive && description && *description &&
        clmAnyWildCards(description, static_cast<int32_t>(strlen(description))))
        return BA_RC_WILD_DESCRIPTION;
    int rc = tlInit(obj->txnList);
    if (rc != RC_OK) return rc;
    baSpecDup copy(spec->fileSpec);
    if (!copy.spec) return RC_NO_MEMORY;
    // Set for a whole file space too, because CompareSel tests each name against the pattern
    // without the exception that the incremental comparisons make.
    if ((rc = setPattern(obj, spec->fileSpec->ll ? spec->fileSpec->ll : "")) != RC_OK) return rc;
    tlSetTxnType(obj->txnList, archive ? TL_TYPE_ARCHIVE : TL_TYPE_SELECTIVE);
    tlSetSparseTree(obj->txnList, archive ? 1 : spec->sparseTree);
    fileSpec_t *fs = spec->fileSpec;
    // The values 2 and 4 become 1 for an archive, which also sets the server's name space, and 3
    // for a selective backup. Other values are left as they are.
    if (fs->longNameInfo == 2 || fs->longNameInfo == 4) {
        fmSetLongNameInfo(fs, archive ? 1 : 3);
        if (archive) fmSetServerNameSpace(fs, fs->nameSpace);
        fmSetRenameToNameSpace(fs, fs->nameSpace);
    }
    int mode = archive ? BA_MODE_ARCHIVE : BA_MODE_SELECTIVE;
    // The operand's object is what its name matches; the file space's root directory, sent along for an
    // operand in the root, is not it: a name that matches nothing there must not count as found.
    spec->objFound = 0;
    if (spec->volInfo) {
        uint32_t rootSent = 0;
        if ((rc = ProcRoot(obj, fs, &rootSent, nullptr, mode, description)) != RC_OK) return rc;
        if ((rc = ProcNDSSchema(obj, fs, nullptr, mode, description)) != RC_OK) return rc;
    }
    if (!archive && baseStep(spec)) {
        // The advance value has no use here, since there is no server list to step through.
        int ignored = 0;
        if ((rc = runBase(obj, spec, copy.spec, nullptr, &ignored)) != RC_OK) return rc;
        if ((rc = tlFlush(obj->txnList)) != RC_OK) return rc;
    }
    rc = sparseParents(obj, spec, archive ? TL_OP_ARCHIVE : TL_OP_BACKUP, archive ? description : nullptr);
    if (rc != RC_OK) return rc;
    return walkEnd(obj, PrivSelBack(obj, spec));
}
