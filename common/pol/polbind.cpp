// Include/exclude evaluation and management-class binding: the statements are searched newest first, the first
// matching INCLUDE binds its class, an EXCLUDE decides by its scope and the operation; directories take the
// directory classes chosen when the policy set arrived and never consult the statements.
#include "common/pol/polbind.h"
#include "common/fio/attrib.h"
#include "common/opt/optinex.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/ut/pattern.h"
#include "common/ut/vrktypes.h"

namespace {

// One table shared by the calls of this file. unixChars fills it on first use, so IncludeObj
// reaches it through that function.
mxSpecialChars_t specialChars;
bool specialCharsSet = false;

const mxSpecialChars_t &unixChars()
{
    if (!specialCharsSet) {
        mxSetSpecialChars(MX_UNIX_CHARS, &specialChars);
        specialCharsSet = true;
    }
    return specialChars;
}

bool isArchive(uint32_t operation) { return operation == PB_OP_ARCHIVE || operation == PB_OP_ARCHIVE2; }

bool isBackup(uint32_t operation)
{
    return operation == PB_OP_BACKUP_INCR || operation == PB_OP_BACKUP_SEL || operation == PB_OP_BACKUP;
}

bool excludedState(uint8_t state) { return state == IE_STATE_EXCLUDED || state == IE_STATE_SPACEMGMT_EXCL; }

void setState(Attrib *attrib, uint8_t state)
{
    // Clears the binding bits before setting the new state, so the record's other flags survive a
    // rebind. IE_STATE_DEFAULT (2) is stored as 2 << 5 = 64, and pbIncludeState shifts it back to
    // 2.
    attrib->flags = static_cast<uint8_t>((attrib->flags & ~ATTR_FLAG_BINDING) | (state << IE_STATE_SHIFT));
}

} // namespace

uint8_t pbIncludeState(const Attrib *attrib)
{
    return static_cast<uint8_t>((attrib->flags & ATTR_FLAG_BINDING) >> IE_STATE_SHIFT);
}

int IncludeObj(PolicyObject *pol, const char *name, pmMgmtClass **classOut, uint32_t operation, uint8_t nameKind)
{
    const mxSpecialChars_t &chars = unixChars();
    *classOut = nullptr;
    // The name is matched where it lies: the matcher only reads it, so a name of any length is evaluated whole.
    OptInclExcl *entry = name ? psqGetOptInclExcl(pol, nameKind == PB_NAMEKIND_DFS ? PSQ_DFS_INCLEXCL : PSQ_INCLEXCL)
                              : nullptr;
    // A null name gives a null list, so the loop is skipped and the default class is returned.
    for (; entry; entry = entry->nextP) {
        if (!mxMatch(entry->pattern, name, chars)) continue;
        if (entry->mode == IE_INCLUDE) {
            *classOut = entry->mcP;
            return IE_STATE_INCLUDED;
        }
        // An EXCLUDE does not stop PB_OP_ARCHIVE; the search goes on to older statements. If the
        // newest match is an EXCLUDE of scope IE_ALL and an older INCLUDE matches too, an
        // incremental backup is excluded while this operation gets the INCLUDE's class.
        if (operation == PB_OP_ARCHIVE) continue;
        // An EXCLUDE whose scope does not cover the operation decides nothing, and an older
        // statement may still match.
        switch (entry->func) {
        case IE_ALL: return IE_STATE_EXCLUDED;
        case IE_BACKUP:
            if (operation == PB_OP_BACKUP_INCR || operation == PB_OP_BACKUP_SEL) return IE_STATE_EXCLUDED;
            break;
        case IE_SPACEMGMT:
            if (operation == PB_OP_SPACEMGMT) return IE_STATE_EXCLUDED;
            break;
        case IE_SPACEMGMT_IMPLICIT:
            if (operation == PB_OP_SPACEMGMT) return IE_STATE_SPACEMGMT_EXCL;
            break;
        default: break;
        }
    }
    *classOut = psqGetMC(pol, nullptr, 0);
    return IE_STATE_DEFAULT;
}

void pbFileBind(PolicyObject *pol, const char *name, Attrib *attrib, uint32_t operation)
{
    if (!attrib) return;
    uint8_t state = static_cast<uint8_t>(IncludeObj(pol, name, &attrib->mcP, operation, attrib->nameSpace));
    setState(attrib, state);
    // IncludeObj leaves the class null for an excluded name; the record gets the default class
    // instead.
    if (excludedState(state)) attrib->mcP = psqGetMC(pol, nullptr, 0);
    pmMgmtClass *mc = attrib->mcP;

    if (isArchive(operation)) {
        optMcInfo *archive = psqGetOverRideMC(pol, PSQ_ARCHMC);
        // A resolved ARCHMC class wins over the class of a matching INCLUDE.
        if (archive && archive->mcP) mc = attrib->mcP = archive->mcP;
        attrib->mcId = mc ? mc->id : 0;
        attrib->cgId = mc && mc->archiveCG ? mc->archiveCG->id : 0;
        return;
    }
    // For an excluded file the ids keep the values they had before the call; the state and the
    // class pointer have been renewed.
    if (excludedState(state)) return;
    if (!mc) {
        attrib->mcId = 0;
        attrib->cgId = 0;
        return;
    }
    attrib->mcId = mc->id;
    // Space management leaves the copy group id as it was. A class without a backup copy group
    // gives id 0.
    if (operation != PB_OP_SPACEMGMT) attrib->cgId = mc->backupCG ? mc->backupCG->id : 0;
}

optMcInfo *pbDirBind(PolicyObject *pol, Attrib *attrib, uint32_t operation)
{
    bool archive = isArchive(operation);
    optMcInfo *pair = psqGetOverRideMC(pol, archive ? PSQ_DIRARCHMC : PSQ_DIRMC);
    if (!attrib) return pair;
    pmMgmtClass *mc = pair ? pair->mcP : nullptr;
    attrib->mcP = mc;
    // Without a class there is nothing to bind to, so the directory is marked excluded and its ids
    // are cleared.
    if (!mc) {
        attrib->mcId = 0;
        attrib->cgId = 0;
        setState(attrib, IE_STATE_EXCLUDED);
        return pair;
    }
    attrib->mcId = mc->id;
    if (archive) attrib->cgId = mc->archiveCG ? mc->archiveCG->id : 0;
    else attrib->cgId = mc->backupCG ? mc->backupCG->id : 0;
    setState(attrib, IE_STATE_DEFAULT);
    return pair;
}

optMcInfo *pbDirBindWithName(PolicyObject *pol, const char *, Attrib *attrib, uint32_t operation)
{
    return pbDirBind(pol, attrib, operation);
}

int pbIsConsideredExcluded(const Attrib *attrib, uint32_t operation)
{
    if (!attrib) return 0;
    // Backup also counts an object as excluded when its class has no backup copy group, whatever
    // the include state says. A null class alone does not exclude.
    if (isBackup(operation))
        return excludedState(pbIncludeState(attrib)) || (attrib->mcP && !attrib->mcP->backupCG) ? 1 : 0;
    // The include state plays no part for this operation; what counts is whether the class has an
    // archive copy group.
    if (operation == PB_OP_ARCHIVE) return attrib->mcP && !attrib->mcP->archiveCG ? 1 : 0;
    return 0;
}
