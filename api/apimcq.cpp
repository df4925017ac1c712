// The management-class query of the programming interface: the classes of the session's policy set, one per
// call, in a short form (name and description) or a detailed one with the class's copy groups. The policy set
// came with the session check of vrkBeginQuery, so nothing is asked of the server.
#include <cstring>
#include "api/apianchor.h"
#include "api/apiquery.h"
#include "common/com/sessobj.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include "common/pol/polset.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// What the class query keeps between calls.
struct mcSave_t {
    uint32_t detail;
    uint32_t done;
    char name[32]; // upper case; empty: every class of the list
    char **list;   // the policy set's class names, only when no name was given
    uint16_t next;
};

template <size_t N> void copyText(char (&field)[N], const char *text)
{
    size_t n = text ? strnlen(text, N - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}

PolicyObject *policyOf(AnchorInfo *info) { return info->sess ? info->sess->sessGetPolicy(info->sess) : nullptr; }

void fillDetail(mcDetailReplyRec &rec, const pmMgmtClass &mc)
{
    if (const ArchiveCopyGroup_t *cg = mc.archiveCG) {
        copyText(rec.archDet.cgName, cg->name);
        rec.archDet.frequency = cg->value4030;
        rec.archDet.retainVers = cg->value4080;
        rec.archDet.copySer = cg->serialization;
        rec.archDet.copyMode = cg->mode;
        copyText(rec.archDet.destName, cg->destination);
    }
    if (const BackupCopyGroup_t *cg = mc.backupCG) {
        copyText(rec.backupDet.cgName, cg->name);
        rec.backupDet.frequency = cg->value4030;
        rec.backupDet.verDataExst = cg->value4040;
        rec.backupDet.verDataDltd = cg->value4050;
        rec.backupDet.retXtraVers = cg->value4060;
        rec.backupDet.retOnlyVers = cg->value4070;
        rec.backupDet.copySer = cg->serialization;
        rec.backupDet.copyMode = cg->mode;
        copyText(rec.backupDet.destName, cg->destination);
    }
}

} // namespace

void apiFreeMCSave(apiQueryRec *rec)
{
    auto *save = rec ? static_cast<mcSave_t *>(rec->saveArea) : nullptr;
    if (!save) return;
    if (save->list) VRK_FREE(save->list);
    VRK_FREE(save);
    rec->saveArea = nullptr;
}

int BeginQueryMC(AnchorInfo *info, const mcQueryRec *query)
{
    auto *save = static_cast<mcSave_t *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(mcSave_t))));
    if (!save) return RC_NO_MEMORY;
    save->detail = query->detail;
    // A name longer than any class name is kept long enough to match none.
    copyText(save->name, query->mcName);
    nls.StrUpper(save->name);
    if (!save->name[0]) {
        PolicyObject *policy = policyOf(info);
        save->list = policy ? policy->psqGetMCList(policy, 0) : nullptr;
        if (!save->list) {
            TRACE(TR_API, "BeginQueryMC: psqGetMCList no list returned\n");
            VRK_FREE(save);
            return VRK_RC_NO_POLICY_HDR;
        }
    }
    info->queryRec->saveArea = save;
    return RC_OK;
}

int GetNextMC(AnchorInfo *info, DataBlk *data)
{
    auto *save = info->queryRec ? static_cast<mcSave_t *>(info->queryRec->saveArea) : nullptr;
    if (!save) {
        TRACE(TR_API, "GetNextMC: Save area not set up\n");
        return VRK_RC_BAD_CALL_SEQUENCE;
    }
    if (!data) return VRK_RC_NULL_DATABLK;
    const bool detail = save->detail == 1;
    const uint32_t size = detail ? API_MCDETAILREPLY : API_MCREPLY;
    if (data->bufferLen < size) return VRK_RC_BUFFER_TOO_SMALL;
    if (!data->bufferPtr) return VRK_RC_NULL_BUFFER_PTR;
    uint16_t version;
    memcpy(&version, data->bufferPtr, sizeof version);
    if (version != mcReplyRecVersion) return VRK_RC_UNSUPPORTED_VERSION;

    const char *name = save->name[0] ? save->name : save->list[save->next];
    if (!name || save->done) return RC_MORE_DATA_END;
    PolicyObject *policy = policyOf(info);
    const pmMgmtClass *mc = policy ? policy->psqGetMC(policy, name, 0) : nullptr;
    if (!mc) return VRK_RC_MCNAME_TOO_LONG;

    mcDetailReplyRec rec;
    memset(&rec, 0, sizeof rec);
    rec.version = mcReplyRecVersion;
    copyText(rec.mcName, mc->name);
    copyText(rec.mcDescr, mc->description);
    if (detail) fillDetail(rec, *mc);
    // The short record is the detailed one's first part.
    memcpy(data->bufferPtr, &rec, size);
    data->numBytes = size;
    TRACE(TR_API, "GetNextMC: mcName = %s\n", rec.mcName);

    if (save->name[0]) save->done = 1;
    else if (!save->list[++save->next]) save->done = 1;
    return VRK_RC_MORE_DATA;
}
