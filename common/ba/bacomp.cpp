// The send decisions of a backup: one merge pass over a sorted local list and the server's sorted entries of
// the same directory, a comparison per name, and the transaction items that follow from it.
#include "common/ba/bacomp.h"
#include "common/ba/batrav.h"
#include "common/ba/dirtree.h"
#include "common/ba/pathstr.h"
#include "common/ba/txnlist.h"
#include "common/com/sessobj.h"
#include "common/filem/filespec.h"
#include "common/mem/mempool.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/unx/pssec.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>
#include <optional>
#include <string>

namespace {

// Classes within an object's kind: a mount point is sent as an item of its own type, a link loop
// is not sent, and CompareSel reports it as failed.
constexpr uint16_t kClassMountPoint = 0x28;
constexpr uint16_t kClassLinkLoop = 0x30;

// kind holds the type and the class in one word; the two masks take them apart, so both must be
// looked at to tell a directory from a link or a mount point.
uint16_t typeOf(const Attrib *a) { return a->kind & ATTR_TYPE_MASK; }
uint16_t classOf(const Attrib *a) { return a->kind & ATTR_CLASS_MASK; }

// May be null; the callers test it before use.
PolicyObject *policyOf(BackupObj *obj) { return obj->sess->sessGetPolicy(obj->sess); }

// The grace-period class's id of the policy set, 0 when no set is held.
uint32_t graceClassId(BackupObj *obj)
{
    PolicyObject *pol = policyOf(obj);
    PolicySetHdr_t *hdr = pol ? pol->psqGetPolHdr(pol, 0) : nullptr;
    return hdr ? hdr->graceMCId : 0;
}

// Null for missing attributes, for an object without a class and for a class without a backup copy
// group; callers that must tell these apart test the attributes first.
const BackupCopyGroup_t *backupGroup(const Attrib *a) { return a && a->mcP ? a->mcP->backupCG : nullptr; }

// The name test of the comparisons: everything matches in a whole file space.
bool nameMatches(BackupObj *obj, const BackupSpec *spec, const char *name)
{
    return spec->wholeFs || IsMatch(obj, name, 1);
}

// Callbacks for dtWalk. This one expires a single entry and fits a tree that also holds the files;
// walkExpireDir also asks the server for a directory's contents and fits a tree of directories
// alone.
int walkExpire(void *cbData, fileSpec_t *fs, Attrib *attr)
{
    return baDeleteObjOnServer(static_cast<BackupObj *>(cbData), fs, attr);
}
int walkExpireDir(void *cbData, fileSpec_t *fs, Attrib *attr)
{
    return DeleteDirOnServer(static_cast<BackupObj *>(cbData), fs, attr);
}

// The year is stored in two bytes, the high one first: 7 and 232 give 7 * 256 + 232 = 2024.
unsigned yearOf(const nfDate &d) { return static_cast<unsigned>(d.year[0]) << 8 | d.year[1]; }

// Gives the traces an empty text instead of null, which "%s" must not get.
const char *fullName(fileSpec_t *fs)
{
    const char *n = fmGetFullName(fs);
    return n ? n : "";
}

} // namespace

int IsMatch(BackupObj *obj, const char *name, [[maybe_unused]] int caseSensitive)
{
    // Without a pattern nothing matches, so a pattern must be set before any comparison outside a
    // whole file space.
    if (!obj->pattern || !name) return 0;
    return Match(name, static_cast<int>(strlen(name)), obj->pattern, static_cast<int>(obj->patternLen)) ? 1 : 0;
}

// Picks the transaction item by class and type. RC_OK and RC_CONTINUE are both good results, and
// ProcList goes on after either; another code is a failure of the transaction list.
int BackupObjToServer(BackupObj *obj, fileSpec_t *fs, [[maybe_unused]] const Attrib *serverAttr, Attrib *localAttr)
{
    Sess_o *sess = obj->sess;
    const char *owner = sess->sessGetString(sess, SESS_STR_OWNER);
    uint16_t cls = classOf(localAttr), type = typeOf(localAttr);
    // For a session with an owner on a server without the enhanced functions, another user's
    // directory is skipped with RC_OK. Links and mount points are exempt, and a directory whose
    // owner's name cannot be found is sent.
    if (!sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED) && owner && *owner && type == ATTR_TYPE_DIR &&
        cls != ATTR_CLASS_SYMLINK && cls != kClassMountPoint) {
        char name[ID_NAME_SIZE] = "";
        if (baOwnerName(obj, localAttr, name) && strcmp(name, owner) != 0) {
            TRACE(TR_INCR, "BackupObjToServer: directory '%s' belongs to '%s', not sent\n", fullName(fs), name);
            return RC_OK;
        }
    }
    switch (cls) {
    case ATTR_CLASS_ORDINARY:
        if (type == ATTR_TYPE_FILE || type == ATTR_TYPE_SPECIAL)
            return tlBackObj(obj->txnList, TXN_BACK_FILE, fs, localAttr);
        if (type == ATTR_TYPE_DIR) return tlBackObj(obj->txnList, TXN_BACK_DIR, fs, localAttr);
        break;
    case ATTR_CLASS_SYMLINK: return tlBackObj(obj->txnList, TXN_BACK_LINK, fs, localAttr);
    case kClassMountPoint: return tlBackObj(obj->txnList, TXN_BACK_MOUNTPOINT, fs, localAttr);
    case ATTR_CLASS_FS_ROOT:
    case ATTR_CLASS_LOCAL_ROOT: {
        int rc = tlBackObj(obj->txnList, TXN_BACK_DIR, fs, localAttr);
        // Roots are sent as directories, and success becomes RC_CONTINUE, which ProcRoot and
        // ProcBase turn into RC_OK for their callers.
        return rc == RC_OK ? RC_CONTINUE : rc;
    }
    default: break;
    }
    TRACE(TR_INCR, "BackupObjToServer: '%s' of kind 0x%x is not backed up\n", fullName(fs), localAttr->kind);
    return RC_CONTINUE;
}

// Expires one object on the server. serverAttr is the caller's record and may be changed here: a
// rebinding writes the new class into it, and the expiry item then carries that class.
int baDeleteObjOnServer(BackupObj *obj, fileSpec_t *fs, Attrib *serverAttr)
{
    // An entry without a class is left alone, and the call succeeds.
    if (serverAttr->mcId == 0) return RC_OK;
    // The class has no backup copy group, so the entry is first rebound: a file to the class that
    // psqGetMC gives without a name, a directory to the override for directories. If that class is
    // missing or has no backup copy group either, the grace-period class is used.
    if (!backupGroup(serverAttr)) {
        PolicyObject *pol = policyOf(obj);
        const pmMgmtClass *mc = nullptr;
        if (pol && !(serverAttr->kind & ATTR_TYPE_DIR)) {
            mc = pol->psqGetMC(pol, nullptr, 0);
        } else if (pol) {
            optMcInfo *over = pol->psqGetOverRideMC(pol, PSQ_DIRMC);
            mc = over ? over->mcP : nullptr;
        }
        if (mc && mc->backupCG) {
            serverAttr->mcId = mc->id;
            serverAttr->cgId = mc->backupCG->id;
        } else {
            serverAttr->mcId = graceClassId(obj);
        }
        TRACE(TR_INCR, "baDeleteObjOnServer: '%s' rebound to class %u before its expiry\n", fullName(fs),
              serverAttr->mcId);
        // The rebinding is queued before the expiry, so that the object has its new class when it
        // expires.
        tlBackRebind(obj->txnList, fs, serverAttr, serverAttr->mcId);
    }
    return tlBackObj(obj->txnList, TXN_BACK_EXPIRE, fs, serverAttr);
}

// Asks the server for the entries under the directory and expires them one by one, then the
// directory itself. After a failure the directory's own entry is not expired.
int DeleteDirOnServer(BackupObj *obj, fileSpec_t *fs, Attrib *serverAttr)
{
    int32_t pool = mpCreate(32);
    if (pool == MEMPOOL_INVALID) return RC_NO_MEMORY;
    baSpecDup dup(fs);
    // Path and name joined give the directory whose contents are listed: "/home" and "/ann" become
    // "/home/ann", as names begin with the delimiter.
    std::string dirPath = std::string(fs->hl ? fs->hl : "") + (fs->ll ? fs->ll : "");
    if (!dup.spec || fmSetPathName(dup.spec, dirPath.c_str()) != RC_OK || fmSetFileName(dup.spec, "") != RC_OK) {
        mpDestroy(pool);
        return RC_NO_MEMORY;
    }
    baSrvEntry_t *list = nullptr;
    int rc = GetServerDirList(obj, pool, dup.spec, &list);
    for (baSrvEntry_t *e = list; e && rc == RC_OK; e = e->next) {
        if ((rc = fmSetFileName(dup.spec, e->name)) != RC_OK) break;
        rc = baDeleteObjOnServer(obj, dup.spec, &e->attrib);
    }
    // The pool holds the list's entries, so it is destroyed after the loop; none of them may be
    // used from here on.
    mpDestroy(pool);
    if (rc == RC_OK) rc = baDeleteObjOnServer(obj, fs, serverAttr);
    return rc;
}

// Compares the current local and server names: equal means present on both sides, less means local
// only, greater means server only. *advance tells ProcList which list to move on. A null name
// stands for a side with no entry, null localAttr for an object that cannot be read.
int CompareIncr(BackupObj *obj, BackupSpec *spec, const char *localName, Attrib *localAttr, const char *serverName,
                Attrib *serverAttr, int caseSensitive, int listKind, int *advance)
{
    // The actions work on a copy of the operand's specification, made only when one is taken: most objects of
    // an incremental are unchanged.
    const fileSpec_t *operand = spec->fileSpec;
    std::optional<baSpecDup> dup;
    auto work = [&]() -> fileSpec_t * {
        // The copy is made at the first call and shared by later ones. It is null when memory is
        // short, so each user tests it.
        if (!dup) dup.emplace(operand);
        return dup->spec;
    };
    const char *dirPath = "";
    if (serverName && (operand->longNameInfo == 2 || operand->longNameInfo == 4)) dtDirPath(obj->dirTree, &dirPath);
    int cmp = fioCmpObjectName(operand->nameSpace, serverName, localName, serverAttr, localAttr, dirPath,
                               caseSensitive);
    int rc = RC_OK;
    if (cmp == 0) {
        *advance = BA_ADV_BOTH;
        const BackupCopyGroup_t *cg = backupGroup(localAttr);
        // An object that exists but cannot be read is not a deleted one: its copy on the server is
        // neither expired nor replaced.
        if (!localAttr) {
            TRACE(TR_INCR, "CompareIncr: '%s' cannot be read; left alone\n", localName);
        } else if (!cg) {
            // Without a backup copy group the object is not sent; a server copy that has a class
            // is rebound to the grace-period class.
            if (serverAttr->mcId != 0) {
                TRACE(TR_INCR, "CompareIncr: '%s' has no backup copy group; rebound to the grace class\n", localName);
                fileSpec_t *w = work();
                rc = w ? tlBackRebind(obj->txnList, w, serverAttr, graceClassId(obj)) : RC_NO_MEMORY;
            }
        } else {
            bool matches = nameMatches(obj, spec, localName);
            int verdict = fioCmpAttribs(serverAttr, localAttr);
            // In these name spaces the attributes do not decide: the object counts as changed,
            // though it must still be due and match the pattern.
            if (operand->nameSpace == 6 || operand->nameSpace == 8 || operand->nameSpace == 9) verdict = ATTRIBS_BACKUP;
            localAttr->cgId = cg->id;
            nfDate now = obj->sess->sessGetDate(obj->sess, SESS_DATE_SERVER);
            unsigned days = dateSub(&now, &serverAttr->serverDate);
            // The copy group's value4030 is the least number of days between two backups. With 3,
            // an object backed up two days ago is not sent even if it changed; after three days it
            // is. With 0 it is due every time.
            bool due = days >= cg->value4030;
            if (due && (verdict == ATTRIBS_BACKUP || cg->mode == CG_MODE_ABSOLUTE) && matches) {
                fileSpec_t *w = work();
                if (!w) return RC_NO_MEMORY;
                // The names are swapped on the working copy, so the operand's specification keeps
                // its own for the next object.
                if (w->longNameInfo == 4) {
                    fmSwapAltName(w);
                    fmSetUseAltName(w, 1);
                }
                rc = BackupObjToServer(obj, w, serverAttr, localAttr);
            } else {
                if (verdict == ATTRIBS_UPDATE && matches && due) {
                    fileSpec_t *w = work();
                    rc = w ? tlBackObj(obj->txnList, TXN_BACK_UPDATE, w, localAttr) : RC_NO_MEMORY;
                }
                // A changed class is passed on even when the object is not due, and also after an
                // attribute update. It is left out after a failed update and when the object
                // itself was sent with its new class.
                if (rc == RC_OK && serverAttr->mcId != localAttr->mcId && matches) {
                    fileSpec_t *w = work();
                    rc = w ? tlBackRebind(obj->txnList, w, localAttr, localAttr->mcId) : RC_NO_MEMORY;
                }
            }
        }
    } else if (cmp < 0) {
        *advance = BA_ADV_LOCAL;
        bool matches = nameMatches(obj, spec, localName);
        if (!localAttr) {
            TRACE(TR_INCR, "CompareIncr: new object '%s' cannot be read\n", localName);
        } else if (matches) {
            fileSpec_t *w = work();
            rc = w ? BackupObjToServer(obj, w, nullptr, localAttr) : RC_NO_MEMORY;
        }
    } else {
        *advance = BA_ADV_SERVER;
        bool matches = nameMatches(obj, spec, serverName);
        fileSpec_t *w = work();
        // The operand may carry the name of the current local entry, so the working copy must get
        // the server's name before anything is expired.
        if (!w || fmSetFileName(w, serverName) != RC_OK) return RC_NO_MEMORY;
        if (listKind == BA_LIST_DIRS && w->longNameInfo != 4) {
            bool whole = spec->invMode == BA_INV_WHOLE;
            // The entries below the directory are walked even if its own name does not match; the
            // name decides about the directory's entry alone, which comes last and only after a
            // good walk. The callback follows invMode, as files are in the tree only with a whole
            // inventory.
            rc = dtWalk(obj->dirTree, w, whole ? walkExpire : walkExpireDir, obj);
            if (rc == RC_OK && matches)
                rc = whole ? baDeleteObjOnServer(obj, w, serverAttr) : DeleteDirOnServer(obj, w, serverAttr);
        } else if (matches) {
            rc = baDeleteObjOnServer(obj, w, serverAttr);
        }
    }
    return rc;
}

int ComparePartIncr(BackupObj *obj, BackupSpec *spec, const char *localName, Attrib *localAttr,
                    [[maybe_unused]] const char *serverName, [[maybe_unused]] Attrib *serverAttr,
                    [[maybe_unused]] int caseSensitive, [[maybe_unused]] int listKind, const nfDate *since,
                    int *advance)
{
    *advance = BA_ADV_LOCAL;
    if (!localAttr) {
        TRACE(TR_INCR, "ComparePartIncr: '%s' cannot be read\n", localName);
        return RC_OK;
    }
    const BackupCopyGroup_t *cg = backupGroup(localAttr);
    if (!cg || !nameMatches(obj, spec, localName)) return RC_OK;
    // In absolute mode the object is sent whatever its modification time.
    if (cg->mode == CG_MODE_ABSOLUTE) return BackupObjToServer(obj, spec->fileSpec, nullptr, localAttr);
    nfDate modified;
    fioAttrToNfdate(localAttr, &modified, ATTR_DATE_MTIME);
    // Strictly later: with a since time of 12:00:00, an object modified at 12:00:00 is skipped and
    // one modified at 12:00:01 is sent.
    bool later = dateCmp(&modified, since) > 0;
    TRACE(TR_INCR,
          "ComparePartIncr: modified %u-%02u-%02u %02u:%02u:%02u, since %u-%02u-%02u %02u:%02u:%02u: '%s' %s\n",
          yearOf(modified), modified.mon, modified.day, modified.hour, modified.min, modified.sec, yearOf(*since),
          since->mon, since->day, since->hour, since->min, since->sec, localName, later ? "send" : "skip");
    return later ? BackupObjToServer(obj, spec->fileSpec, nullptr, localAttr) : RC_OK;
}

int CompareSel(BackupObj *obj, BackupSpec *spec, const char *localName, Attrib *localAttr,
               [[maybe_unused]] const char *serverName, [[maybe_unused]] Attrib *serverAttr,
               [[maybe_unused]] int caseSensitive, [[maybe_unused]] int listKind, [[maybe_unused]] const nfDate *since,
               int *advance)
{
    *advance = BA_ADV_LOCAL;
    // The name is tested first, so unreadable objects that the operand does not name leave no
    // trace line.
    if (!IsMatch(obj, localName, 1)) return RC_OK;
    if (!localAttr) {
        TRACE(TR_INCR, "CompareSel: '%s' cannot be read\n", localName);
        return RC_OK;
    }
    uint16_t cls = classOf(localAttr), type = typeOf(localAttr);
    bool archive = spec->backType == BACK_ARCHIVE;
    if ((cls == ATTR_CLASS_ORDINARY || cls == kClassMountPoint || cls == ATTR_CLASS_SYMLINK) &&
        type != ATTR_TYPE_OTHER && !(localAttr->kind & ATTR_BITS_OTHER)) {
        // Set before the item is queued: the operand counts as found even if sending it then
        // fails.
        spec->objFound = 1;
        int rc;
        if (!archive) {
            // The class is tested before the type, so a mount point or a link is not taken for a
            // plain directory or file.
            uint32_t kind = cls == ATTR_CLASS_SYMLINK ? TXN_BACK_LINK
                            : cls == kClassMountPoint ? TXN_BACK_MOUNTPOINT
                            : type == ATTR_TYPE_DIR   ? TXN_BACK_DIR
                                                      : TXN_BACK_FILE;
            rc = tlBackObj(obj->txnList, kind, spec->fileSpec, localAttr);
        } else {
            // Here the type comes first: a mount point that is a directory is archived as a
            // directory, and directories have no deleting variant, so deleteFiles has no effect on
            // them.
            uint32_t kind = type == ATTR_TYPE_DIR       ? TXN_ARCH_DIR
                            : cls == ATTR_CLASS_SYMLINK ? (spec->deleteFiles ? TXN_ARCH_LINK_DEL : TXN_ARCH_LINK)
                                                        : (spec->deleteFiles ? TXN_ARCH_FILE_DEL : TXN_ARCH_FILE);
            rc = tlArchFile(obj->txnList, kind, spec->fileSpec, localAttr, spec->description);
        }
        if (rc != RC_OK && rc != BA_RC_DELETE_SKIPPED)
            TRACE(TR_INCR, "CompareSel: %s of '%s' failed, rc %d\n", archive ? "Archive" : "Backup", localName, rc);
        return rc;
    }
    TRACE(TR_INCR, "CompareSel: '%s' of kind 0x%x is not processed\n", localName, localAttr->kind);
    if (cls == kClassLinkLoop && obj->callback) {
        TxnBlock item;
        memset(&item, 0, sizeof item);
        item.kind = TXN_BACK_FILE;
        item.fileSpec = spec->fileSpec;
        item.attrib = *localAttr;
        item.rc = RC_LINK_LOOP;
        // The user learns of the loop through the callback, whose answer is not used; the call
        // still returns RC_OK, so the walk goes on.
        obj->callback(BA_CB_FAILED, &item, obj->cbData);
    }
    return RC_OK;
}

// Merges two lists that must be in the order of fioCmpObjectName; the inventory's cursor must
// already stand at this directory. With a, c local and a, b on the server: a is compared, then b
// is handled as deleted, then c, with no server entry left, as new. fs changes its name with every
// entry.
int ProcList(BackupObj *obj, BackupSpec *spec, int listKind, fioDirEntry_t *local, const nfDate *since, int mode)
{
    fileSpec_t *fs = spec->fileSpec;
    Attrib serverAttr;
    memset(&serverAttr, 0, sizeof serverAttr);
    // In the other modes serverName stays null, and the loop runs over the local list alone.
    const char *serverName = mode == BA_MODE_INCR ? dtGetNext(obj->dirTree, listKind, &serverAttr) : nullptr;
    std::string localText;
    while (local || serverName) {
        // Entries keep the delimiter apart from the name; the comparisons take names that begin with it.
        if (local) localText = std::string(1, local->delimiter) + local->name;
        int rc = fmSetFileName(fs, serverName ? serverName : localText.c_str());
        if (rc != RC_OK) return rc;
        rc = baReportProcessed(obj, fs, serverName ? &serverAttr : &local->attr);
        if (rc != RC_CONTINUE) return rc;

        const char *localName = local ? localText.c_str() : nullptr;
        // An entry that could not be read keeps its name but has null attributes, which the
        // comparisons take as a reason to leave it alone.
        Attrib *localAttr = local && !(local->entFlags & FIO_ENT_UNREADABLE) ? &local->attr : nullptr;
        // The report above may have used the server's name; the comparisons send under the name in
        // fs, so the local one is put in now.
        if (localName && (rc = fmSetFileName(fs, localName)) != RC_OK) return rc;

        int advance = BA_ADV_LOCAL;
        if (mode == BA_MODE_INCR)
            rc = CompareIncr(obj, spec, localName, localAttr, serverName, &serverAttr, 1, listKind, &advance);
        else if (mode == BA_MODE_BY_DATE)
            rc = ComparePartIncr(obj, spec, localName, localAttr, nullptr, nullptr, 1, listKind, since, &advance);
        else rc = CompareSel(obj, spec, localName, localAttr, nullptr, nullptr, 1, listKind, since, &advance);

        // Fetching the next entry overwrites serverAttr, so it must come after the comparison,
        // which reads and may change it.
        if (advance != BA_ADV_LOCAL) serverName = dtGetNext(obj->dirTree, listKind, &serverAttr);
        if (advance != BA_ADV_SERVER && local) local = local->next;
        // Yields once per entry, so that windows are redrawn during a long list.
        SwitchProcess(0);
        if (rc != RC_OK && rc != RC_CONTINUE) return rc;
    }
    return RC_OK;
}
