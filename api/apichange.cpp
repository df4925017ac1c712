// Changing objects already stored: vrkDeleteObj deletes one backup version or archive copy inside the
// application's transaction; vrkUpdateObj changes the owner, the object information or an archive copy's
// description of one object, running its own query, transaction and binding through the exported operations.
#include <cstring>
#include "api/apianchor.h"
#include "api/apibind.h"
#include "api/apidata.h"
#include "api/apitxn.h"
#include "api/vrkapi.h"
#include "common/com/sessfwd.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

constexpr int kTraceNameMax = 100;
constexpr int kTraceDescrMax = 20;
// The update actions each kind of object takes.
constexpr uint32_t kBackupActions = VRK_OBJUPD_OWNER | VRK_OBJUPD_OBJINFO;
constexpr uint32_t kArchiveActions = VRK_OBJUPD_OWNER | VRK_OBJUPD_OBJINFO | VRK_OBJUPD_DESCR;
constexpr uint16_t kPlusInfinityYear = 65535;

int16_t finish(const char *operation, int rc) { return static_cast<int16_t>(apiTraceExit(operation, rc)); }

// The server's file-space identifier of the name's file space, 0 when the handle's table does not know it.
uint32_t fileSpaceId(AnchorInfo *info, const char *fsName)
{
    corrSTable_t *table = info->fsTable;
    _CorrServerInfo *entry = table && fsName[0] ? table->ctFindItem(table, 0, fsName) : nullptr;
    return entry ? table->ctGetfsID(table, entry) : 0;
}

// The object's file specification with the server's file-space identifier -> null when memory runs out.
fileSpec_t *specOf(const objName *name, uint32_t fsID)
{
    fileSpec_t *spec = fmNewFileSpec(name->fs, name->hl, name->ll);
    if (spec) fmSetfsID(spec, fsID);
    return spec;
}

int deleteBackup(AnchorInfo *info, const delBack &rec)
{
    if (rec.version != deleteRecVersion) return VRK_RC_UNSUPPORTED_VERSION;
    int rc = checkNameFields(rec.objNameP);
    if (rc != RC_OK) return rc;
    const uint32_t fsID = fileSpaceId(info, rec.objNameP->fs);
    if (fsID == 0) return VRK_RC_FS_NOT_REGISTERED;
    if (rec.copyGroup == 0) return VRK_RC_ZERO_COPYGROUP;
    fileSpec_t *spec = specOf(rec.objNameP, fsID);
    if (!spec) return RC_NO_MEMORY;
    rc = cuBackDel(info->sess, spec, rec.objNameP->objType, rec.copyGroup);
    fmDeleteFileSpec(spec);
    return rc;
}

int deleteArchive(AnchorInfo *info, const delArch &rec)
{
    if (rec.version != deleteRecVersion) return VRK_RC_UNSUPPORTED_VERSION;
    return cuArchDel(info->sess, rec.objId.hi, rec.objId.lo);
}

// What the update's query found: the last record's object id, and whether there was one.
struct Found {
    vrUint64_t objId{};
    bool any = false;
};

// Reads every answer of the query begun with query (of the type) into records of the version and size given
// -> 0 with what was found, the reading's code when it ended otherwise than with 121, or vrkEndQuery's.
template <typename Reply>
int queryStored(vrkHandle handle, uint32_t type, void *query, uint16_t version, objAttrRec *attr, Found *found)
{
    int rc = vrkBeginQuery(handle, type, query);
    if (rc != RC_OK) return rc;
    Reply reply;
    int read;
    for (;;) {
        memset(&reply, 0, sizeof reply);
        reply.version = version;
        DataBlk block{DataBlkVersion, sizeof reply, 0, reinterpret_cast<char *>(&reply)};
        read = vrkGetNextQObj(handle, &block);
        if (read != VRK_RC_MORE_DATA) break;
        found->objId = reply.objId;
        found->any = true;
        if (attr->sizeEst.hi == 0 && attr->sizeEst.lo == 0) attr->sizeEst = reply.sizeEst;
    }
    int ended = vrkEndQuery(handle);
    return read == RC_MORE_DATA_END ? ended : read;
}

int findBackup(vrkHandle handle, const objName *name, objAttrRec *attr, Found *found)
{
    objName copy = *name;
    backQueryRec q{};
    q.version = backQueryRecVersion;
    q.objName = &copy;
    q.owner = "";
    q.versionState = VRK_STATE_ACTIVE;
    q.pointInTime.year = 0;
    return queryStored<backReplyRec>(handle, VRK_QUERY_BACKUP, &q, backReplyRecVersion, attr, found);
}

int findArchive(vrkHandle handle, const objName *name, objAttrRec *attr, Found *found)
{
    objName copy = *name;
    archQueryRec q{};
    q.version = archQueryRecVersion;
    q.objName = &copy;
    q.owner = "";
    q.insDateLower.year = 0;
    q.insDateUpper.year = kPlusInfinityYear;
    q.expDateLower.year = 0;
    q.expDateUpper.year = kPlusInfinityYear;
    q.descr = "*";
    // The records of version 2 carry the stored size estimate, which an update without one keeps.
    return queryStored<archReplyRec>(handle, VRK_QUERY_ARCHIVE, &q, archReplyRecVersion, attr, found);
}

// Sends the update verb of the object inside the update's transaction (state 12) -> 0 or a code.
int sendUpdate(Anchor *anchor, bool archive, const char *descr, const objName *name, const objAttrRec *attr,
               uint32_t objUpdAct, const vrUint64_t &objId)
{
    AnchorInfo *info = anchor->info;
    // The verb carries the fields its actions name, and only those.
    const char *owner = objUpdAct & VRK_OBJUPD_OWNER ? attr->owner : nullptr;
    unsigned char block[API_ATTR_HDR_LEN + VRK_OBJINFO_SIZE];
    const bool withInfo = objUpdAct & VRK_OBJUPD_OBJINFO;
    const uint16_t blockLen = withInfo ? apiBuildAttrBlock(block, attr) : 0;
    const uint16_t action = static_cast<uint16_t>(objUpdAct);
    if (archive) {
        const char *description = objUpdAct & VRK_OBJUPD_DESCR ? (descr ? descr : "") : nullptr;
        return cuArchUpd(info->sess, objId.hi, objId.lo, name->objType, owner, withInfo ? block : nullptr, blockLen,
                         description, action);
    }
    const uint32_t fsID = fileSpaceId(info, name->fs);
    if (fsID == 0) return VRK_RC_FS_NOT_REGISTERED;
    const apiCopyGroupRec *cg = info->bindRec ? info->bindRec->copyGroup : nullptr;
    if (!cg) return VRK_RC_NO_BACKUP_CG;
    fileSpec_t *spec = specOf(name, fsID);
    if (!spec) return RC_NO_MEMORY;
    int rc = cuBackUpd(info->sess, spec, name->objType, cg->id, owner, withInfo ? block : nullptr, blockLen, action);
    fmDeleteFileSpec(spec);
    return rc;
}

// Ends the update's transaction with an abort vote and returns the code that led there.
int abortUpdate(vrkHandle handle, int rc)
{
    uint16_t reason = 0;
    vrkEndTxn(handle, TXN_VOTE_ABORT, &reason);
    return rc;
}

} // namespace

extern "C" int16_t vrkDeleteObj(vrkHandle handle, uint32_t delType, deleteRec delObj)
{
    static const char op[] = "vrkDeleteObj";
    int rc;
    if (delType == dtBackup) {
        const objName *n = delObj.backInfo.objNameP;
        rc = apiTraceEntry("vrkDeleteObj ENTRY: vrkHandle=%d, delType: >%s< objectName: >%.*s%.*s%.*s< copyGroup >%d<",
                           static_cast<int>(handle), "dtBackup", kTraceNameMax, n ? n->fs : "", kTraceNameMax,
                           n ? n->hl : "", kTraceNameMax, n ? n->ll : "", static_cast<int>(delObj.backInfo.copyGroup));
    } else if (delType == dtArchive) {
        rc = apiTraceEntry("vrkDeleteObj ENTRY: vrkHandle=%d, delType: >%s< objectID:>%lu %lu<",
                           static_cast<int>(handle), "dtArchive", static_cast<unsigned long>(delObj.archInfo.objId.hi),
                           static_cast<unsigned long>(delObj.archInfo.objId.lo));
    } else {
        rc = apiTraceEntry("vrkDeleteObj ENTRY: vrkHandle=%d, delType:>%s<", static_cast<int>(handle), "INVALID");
    }
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_DELETEOBJ, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    AnchorInfo *info = anchor->info;
    if (delType == dtBackup) rc = deleteBackup(info, delObj.backInfo);
    else if (delType == dtArchive) rc = deleteArchive(info, delObj.archInfo);
    else rc = VRK_RC_INVALID_DELTYPE;
    if (rc != RC_OK) return finish(op, rc);
    if (info->txnRec) ++info->txnRec->objCount;
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkUpdateObj(vrkHandle handle, uint32_t sendType, const char *descr, objName *name, objAttrRec *attr,
                                uint32_t objUpdAct)
{
    static const char op[] = "vrkUpdateObj";
    int rc = apiTraceEntry(
        "vrkUpdateObj ENTRY:vrkHandle=%d, objUpdAct: 0x%x,sendType: '%d' object: '%.*s%.*s%.*s', type: '%s'owner: "
        "'%.*s',objInfoLen= %u, sizeEst = %lu %lu info:'%p' descr:'%.*s'",
        static_cast<int>(handle), static_cast<unsigned>(objUpdAct), static_cast<int>(sendType), kTraceNameMax,
        name ? name->fs : "", kTraceNameMax, name ? name->hl : "", kTraceNameMax, name ? name->ll : "",
        name && name->objType == VRK_OBJ_DIRECTORY ? "DIR" : "FILE", static_cast<int>(sizeof attr->owner),
        attr ? attr->owner : "", attr ? attr->objInfoLen : 0u, static_cast<unsigned long>(attr ? attr->sizeEst.hi : 0),
        static_cast<unsigned long>(attr ? attr->sizeEst.lo : 0),
        attr ? static_cast<const void *>(attr->objInfo) : nullptr, kTraceDescrMax, descr ? descr : "");
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anFindAnchor(handle, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    rc = apiCheckSendArgs(sendType, true, descr, name, attr, anchor->info->optObject->optP->allowWildcardCh == 1);
    if (rc != RC_OK) return finish(op, rc);

    const bool archive = apiIsArchiveSend(sendType);
    if ((objUpdAct & (archive ? kArchiveActions : kBackupActions)) == 0) return finish(op, VRK_RC_INVALID_FSUPDACT);
    Found found;
    rc = archive ? findArchive(handle, name, attr, &found) : findBackup(handle, name, attr, &found);
    if (rc != RC_OK) return finish(op, rc);
    // Nothing is stored under the name: there is no object to change, and no verb is sent for one.
    if (!found.any) return finish(op, RC_NOTHING_MATCHED);

    rc = vrkBeginTxn(handle);
    if (rc != RC_OK) return finish(op, rc);
    bindResultRec bound{};
    bound.version = bindResultVersion;
    rc = vrkBindMC(handle, name, archive ? API_SEND_ARCHIVE : API_SEND_BACKUP, &bound);
    if (rc != RC_OK) return finish(op, abortUpdate(handle, rc));
    rc = anRunStateMachine(anchor, AN_EV_UPDATEOBJ);
    if (rc != RC_OK) return finish(op, abortUpdate(handle, rc));

    rc = sendUpdate(anchor, archive, descr, name, attr, objUpdAct, found.objId);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkUpdateObj: rc = %d\n", rc);
        return finish(op, abortUpdate(handle, rc));
    }
    if (Trace[TR_API]) {
        trPrintf(__FILE__, __LINE__, "vrkUpdateObj: object = %s %s %s. type = %s\n", name->fs, name->hl, name->ll,
                 name->objType == VRK_OBJ_DIRECTORY ? "DIR" : "FILE");
        trPrintf(__FILE__, __LINE__, "vrkUpdateObj: owner =%s, objInfoLen =%u sizeEst = %lu %lu info:'%.*s'\n",
                 attr->owner, attr->objInfoLen, static_cast<unsigned long>(attr->sizeEst.hi),
                 static_cast<unsigned long>(attr->sizeEst.lo), static_cast<int>(attr->objInfoLen),
                 attr->objInfo ? attr->objInfo : "");
    }
    rc = anFinishStateMachine(anchor);
    if (rc != RC_OK) return finish(op, abortUpdate(handle, rc));
    uint16_t reason = 0;
    return finish(op, vrkEndTxn(handle, TXN_VOTE_COMMIT, &reason));
}
