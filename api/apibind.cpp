// Management-class binding: the object's full name is matched against the include/exclude statements (files)
// or given the directory class (directories), the class's backup or archive copy group is chosen for the send,
// and the result is reported to the application and kept for the send that follows.
#include "api/apibind.h"
#include <cstring>
#include "api/apianchor.h"
#include "common/com/sessobj.h"
#include "common/fio/fioattr.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/pol/polbind.h"
#include "common/pol/polset.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// Name parts shown in the entry trace.
constexpr int kTraceNameMax = 100;

template <size_t N> void copyName(char (&field)[N], const char *text)
{
    size_t n = text ? strnlen(text, N - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}

int finish(const char *operation, int rc) { return apiTraceExit(operation, rc); }

template <typename CopyGroup> bool takeCopyGroup(const CopyGroup *cg, apiCopyGroupRec *out)
{
    if (!cg || !cg->name) return false;
    out->id = cg->id;
    copyName(out->name, cg->name);
    copyName(out->destination, cg->destination);
    return true;
}

// The copy group of the class for the send: its name, identifier and destination; false when it has none.
bool chooseCopyGroup(const pmMgmtClass *mc, bool archive, apiCopyGroupRec *out)
{
    if (!mc) return false;
    return archive ? takeCopyGroup(mc->archiveCG, out) : takeCopyGroup(mc->backupCG, out);
}

// Stores the chosen copy group in the binding -> 0 or 102.
int keepCopyGroup(apiBindRec *bind, const apiCopyGroupRec &cg)
{
    if (!bind->copyGroup) {
        bind->copyGroup = static_cast<apiCopyGroupRec *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(apiCopyGroupRec))));
        if (!bind->copyGroup) return RC_NO_MEMORY;
    }
    *bind->copyGroup = cg;
    return RC_OK;
}

void dropCopyGroup(apiBindRec *bind)
{
    if (bind->copyGroup) VRK_FREE(bind->copyGroup);
    bind->copyGroup = nullptr;
}

PolicyObject *policyOf(Anchor *anchor)
{
    Sess_o *sess = anchor->info->sess;
    return sess ? sess->sessGetPolicy(sess) : nullptr;
}

} // namespace

void apiFreeBindRec(AnchorInfo *info)
{
    apiBindRec *bind = info ? info->bindRec : nullptr;
    if (!bind) return;
    dropCopyGroup(bind);
    VRK_FREE(bind);
    info->bindRec = nullptr;
}

int CheckMcOverride(Anchor *anchor, uint32_t sendType, const objAttrRec *attr)
{
    if (!attr || attr->version != 2 || !attr->mcnameP || !attr->mcnameP[0]) return RC_OK;
    if (strnlen(attr->mcnameP, VRK_MCNAME_SIZE) >= VRK_MCNAME_SIZE) return VRK_RC_MCNAME_TOO_LONG;
    char name[VRK_MCNAME_SIZE];
    strcpy(name, attr->mcnameP);
    nls.StrUpper(name);
    PolicyObject *policy = policyOf(anchor);
    pmMgmtClass *mc = policy ? policy->psqGetMC(policy, name, 0) : nullptr;
    if (!mc) {
        TRACE(TR_API, "Mgmt class (%s) not found\n", name);
        return VRK_RC_MCNAME_TOO_LONG;
    }
    apiCopyGroupRec cg{};
    if (apiIsArchiveSend(sendType)) {
        if (!chooseCopyGroup(mc, true, &cg)) return VRK_RC_NO_ARCHIVE_CG;
    } else if (apiIsBackupSend(sendType)) {
        if (!chooseCopyGroup(mc, false, &cg)) return VRK_RC_NO_BACKUP_CG;
    } else {
        return VRK_RC_INVALID_SENDTYPE;
    }
    apiBindRec *bind = anchor->info->bindRec;
    if (!bind) return RC_INVALID_ARG;
    int rc = keepCopyGroup(bind, cg);
    if (rc != RC_OK) return rc;
    bind->mcId = mc->id;
    copyName(bind->mcName, mc->name);
    return RC_OK;
}

extern "C" int16_t vrkBindMC(vrkHandle handle, objName *name, uint32_t sendType, bindResultRec *result)
{
    static const char op[] = "vrkBindMC";
    int rc = apiTraceEntry("vrkBindMC ENTRY: vrkHandle=%d, sendType: >%x< objectName: >%.*s%.*s%.*s<",
                           static_cast<int>(handle), static_cast<unsigned>(sendType), kTraceNameMax,
                           name ? name->fs : "", kTraceNameMax, name ? name->hl : "", kTraceNameMax,
                           name ? name->ll : "");
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anFindAnchor(handle, &anchor);
    if (rc != RC_OK) return static_cast<int16_t>(finish(op, rc));
    PolicyObject *policy = policyOf(anchor);
    rc = anRunStateMachine(anchor, AN_EV_BINDMC);
    if (rc != RC_OK) return static_cast<int16_t>(finish(op, rc));
    if (!result) return static_cast<int16_t>(finish(op, RC_INVALID_ARG));
    if (result->version != bindResultVersion) return static_cast<int16_t>(finish(op, VRK_RC_UNSUPPORTED_VERSION));
    rc = checkDirDel(name);
    if (rc != RC_OK) return static_cast<int16_t>(finish(op, rc));
    char path[AN_FULLPATH_SIZE];
    rc = getFullPath(path, name);
    if (rc != RC_OK) return static_cast<int16_t>(finish(op, rc));

    bool archive = apiIsArchiveSend(sendType);
    if (!archive && !apiIsBackupSend(sendType)) return static_cast<int16_t>(finish(op, VRK_RC_BIND_SENDTYPE));
    if (!policy) return static_cast<int16_t>(finish(op, VRK_RC_NO_SESSION));
    const uint32_t kind = archive ? PB_OP_ARCHIVE : PB_OP_BACKUP_INCR;
    Attrib bound{};
    if (name->objType == VRK_OBJ_FILE) pbFileBind(policy, path, &bound, kind);
    else if (name->objType == VRK_OBJ_DIRECTORY) pbDirBind(policy, &bound, kind);
    else return static_cast<int16_t>(finish(op, VRK_RC_WRONG_OBJTYPE));
    if (!archive && pbIncludeState(&bound) == IE_STATE_EXCLUDED) {
        TRACE(TR_API, "vrkBindMC: object is excluded.\n");
        return static_cast<int16_t>(finish(op, VRK_RC_EXCLUDED));
    }

    AnchorInfo *info = anchor->info;
    if (!info->bindRec) {
        info->bindRec = static_cast<apiBindRec *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(apiBindRec))));
        if (!info->bindRec) return static_cast<int16_t>(finish(op, RC_NO_MEMORY));
    }
    apiBindRec *bind = info->bindRec;
    memcpy(&bind->name, name, sizeof bind->name);
    const pmMgmtClass *mc = bound.mcP;
    // A binding without a class leaves none of the previous one behind.
    bind->mcId = mc ? mc->id : 0;
    copyName(bind->mcName, mc ? mc->name : nullptr);
    apiCopyGroupRec cg{};
    if (!chooseCopyGroup(mc, archive, &cg)) {
        dropCopyGroup(bind);
        return static_cast<int16_t>(finish(op, archive ? VRK_RC_NO_ARCHIVE_CG : VRK_RC_NO_BACKUP_CG));
    }
    rc = keepCopyGroup(bind, cg);
    if (rc != RC_OK) return static_cast<int16_t>(finish(op, rc));

    copyName(result->mcName, mc->name);
    apiCopyGroupRec other{};
    result->backupCGExists = chooseCopyGroup(mc, false, &other) ? 1 : 0;
    copyName(result->backupCGName, result->backupCGExists ? other.name : nullptr);
    result->archiveCGExists = chooseCopyGroup(mc, true, &other) ? 1 : 0;
    copyName(result->archiveCGName, result->archiveCGExists ? other.name : nullptr);

    rc = anFinishStateMachine(anchor);
    TRACE(TR_API, "vrkBindMC: ended successfully.mcName = %s\n", result->mcName);
    return static_cast<int16_t>(finish(op, rc));
}
