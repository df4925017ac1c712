// Access rules of the programming interface: vrkSetAccess lets another node (and owner) get this node's backup
// versions or archive copies that match a pattern, once the server has shown that the pattern matches
// something; vrkQueryAccess lists the node's rules in an array the handle owns; vrkDeleteAccess removes one.
#include <cstring>
#include <string>
#include "api/apianchor.h"
#include "api/vrkapi.h"
#include "common/com/sesscntl.h"
#include "common/com/sessfwd.h"
#include "common/cu/cuauth.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/curtrv.h"
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/mem/vrkmem.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

constexpr int kTraceNameMax = 100;
// The handle's rule array: a u16 capacity, then from byte 4 on the records; made for 10, grown by 5.
constexpr size_t kRulesAt = 4;
constexpr uint16_t kFirstRules = 10;
constexpr uint16_t kMoreRules = 5;
// Results of the server's check of a pattern.
enum : int { kValid = 0, kNoFileSpace = 1, kNothingMatches = 2, kQueryFailed = 3 };
constexpr char kEveryFileSpace[] = "*";
constexpr char kEveryPath[] = "*";
constexpr char kEveryName[] = "/*";

int16_t finish(const char *operation, int rc) { return static_cast<int16_t>(apiTraceExit(operation, rc)); }

template <size_t N> void copyText(char (&field)[N], const char *text)
{
    size_t n = text ? strnlen(text, N - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}

const char *nz(const char *s) { return s ? s : ""; }

// The frame of the three calls: the handle, the call's event checked against its state, then a signed-on
// session. The event comes first: signing on again inside a transaction or a query would send verbs that have
// no place there, and a refused call must leave the session as it was.
int enter(vrkHandle handle, int16_t event, Anchor **anchor)
{
    int rc = anEnter(handle, event, anchor);
    return rc == RC_OK ? CheckSession((*anchor)->info->sess, 1) : rc;
}

uint16_t capacityOf(const unsigned char *array)
{
    uint16_t capacity;
    memcpy(&capacity, array, sizeof capacity);
    return capacity;
}

accessRuleRec *rulesOf(unsigned char *array) { return reinterpret_cast<accessRuleRec *>(array + kRulesAt); }

// A rule array of the capacity, grown from array (null: a new one) -> null when memory runs out (array is then
// still valid).
unsigned char *sizedRules(unsigned char *array, uint16_t capacity)
{
    const size_t bytes = kRulesAt + static_cast<size_t>(capacity) * sizeof(accessRuleRec);
    auto *grown = static_cast<unsigned char *>(array ? VRK_REALLOC(array, static_cast<int32_t>(bytes))
                                                     : VRK_CALLOC(1, static_cast<int32_t>(bytes)));
    if (grown) memcpy(grown, &capacity, sizeof capacity);
    return grown;
}

// The rule as an application sees it: the rule for every object with file space "*" and its path empty,
// any other rule with the name of its file space (empty when the table does not know it) and a path of "*" or
// "/" as none.
void fillRule(accessRuleRec *rec, corrSTable_t *table, const fileSpec_t *spec, uint32_t ruleNum, uint8_t kind)
{
    const char *hl = nz(spec->hl), *ll = nz(spec->ll);
    if (spec->fsID == NULL_FSID && strcmp(hl, kEveryPath) == 0 && strcmp(ll, kEveryName) == 0) {
        copyText(rec->objName.fs, "");
        copyText(rec->objName.hl, kEveryPath);
        copyText(rec->objName.ll, "");
    } else {
        const char *fs = nullptr;
        if (table && spec->fsID != NULL_FSID)
            fs = table->ctGetFilespaceName(table, table->ctFindItem(table, spec->fsID, nullptr));
        copyText(rec->objName.fs, fs);
        copyText(rec->objName.hl, strcmp(hl, "*") == 0 || strcmp(hl, "/") == 0 ? "" : hl);
        copyText(rec->objName.ll, ll);
    }
    if (!rec->owner[0]) copyText(rec->owner, "root");
    rec->accessType = kind == CU_REPOS_BACKUP ? atBackup : atArchive;
    rec->ruleNum = ruleNum;
}

// The pattern of a rule as the server keeps it, with the form the server's check is given -> 0, 124, 102.
int patternOf(AnchorInfo *info, const objName *name, fileSpec_t **spec, std::string *display)
{
    if (strcmp(name->fs, kEveryFileSpace) == 0) {
        *spec = fmNewFileSpec("", kEveryPath, kEveryName);
        if (!*spec) return RC_NO_MEMORY;
        fmSetfsID(*spec, NULL_FSID);
        *display = kEveryFileSpace;
        return RC_OK;
    }
    corrSTable_t *table = info->fsTable;
    _CorrServerInfo *entry = table ? table->ctFindItem(table, 0, name->fs) : nullptr;
    if (!entry) return VRK_RC_FS_NOT_IN_TABLE;
    *spec = fmNewFileSpec(name->fs, name->hl, name->ll);
    if (!*spec) return RC_NO_MEMORY;
    fmSetfsID(*spec, table->ctGetfsID(table, entry));
    *display = std::string(name->fs) + name->hl + name->ll;
    return RC_OK;
}

int checkedOnServer(int valid, uint8_t repository)
{
    switch (valid) {
    case kValid: return RC_OK;
    case kNoFileSpace: return VRK_RC_FS_NOT_IN_TABLE;
    case kNothingMatches: return repository == CU_REPOS_BACKUP ? VRK_RC_NO_BACKUP_TO_GRANT : VRK_RC_NO_ARCHIVE_TO_GRANT;
    case kQueryFailed: return VRK_RC_ACCESS_CHECK_FAILED;
    default: return VRK_RC_INVALID_ACCESS;
    }
}

int defineRule(AnchorInfo *info, uint32_t accessType, const objName *pattern, const char *node, const char *owner)
{
    if (!pattern) return VRK_RC_NULL_OBJNAME;
    const bool everyFileSpace = strcmp(pattern->fs, kEveryFileSpace) == 0;
    int rc = everyFileSpace ? RC_OK : checkNameFields(pattern);
    if (rc != RC_OK) return rc;
    if (accessType != atBackup && accessType != atArchive) return RC_INVALID_ARG;
    const uint8_t repository = accessType == atBackup ? CU_REPOS_BACKUP : CU_REPOS_ARCHIVE;
    if (!owner || strcmp(owner, "root") == 0) owner = "";
    if (!node || !node[0]) return VRK_RC_INVALID_ACCESS;

    fileSpec_t *spec = nullptr;
    std::string display;
    rc = patternOf(info, pattern, &spec, &display);
    if (rc != RC_OK) return rc;
    Sess_o *sess = info->sess;
    rc = checkedOnServer(buValidateAccess(sess, repository, &spec, info->fsTable, display.c_str()), repository);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkSetAccess: buValidateAccess rc = %d\n", rc);
    } else if ((rc = cuAuthDef(sess, repository, node, owner, spec)) != RC_OK) {
        if (Trace[TR_API]) {
            trPrintf(__FILE__, __LINE__, "vrkSetAccess: cuAuthDef rc = %d\n", rc);
            trPrintf(__FILE__, __LINE__, "fs ='%s' hl='%s' ll='%s'\n", nz(spec->fs), nz(spec->hl), nz(spec->ll));
            trPrintf(__FILE__, __LINE__, "node='%s' owner='%s'\n", node, owner);
        }
    }
    fmDeleteFileSpec(spec);
    return rc;
}

// Reads the rules the server lists into the handle's array -> 0 with the count, 102, or the reader's code.
int readRules(AnchorInfo *info, uint16_t *count)
{
    Sess_o *sess = info->sess;
    fileSpec_t *spec = fmNewFileSpec("", "", "");
    if (!spec) {
        cuFlushServerStream(sess);
        return RC_NO_MEMORY;
    }
    int rc = RC_OK;
    uint16_t n = 0;
    auto *array = static_cast<unsigned char *>(info->accessRules);
    for (;;) {
        if (n == capacityOf(array)) {
            // The count the caller gets is 16 bits wide.
            unsigned char *grown = capacityOf(array) <= UINT16_MAX - kMoreRules
                                       ? sizedRules(array, static_cast<uint16_t>(capacityOf(array) + kMoreRules))
                                       : nullptr;
            if (!grown) {
                VRK_FREE(array);
                info->accessRules = nullptr;
                cuFlushServerStream(sess);
                rc = RC_NO_MEMORY;
                break;
            }
            info->accessRules = array = grown;
        }
        accessRuleRec *rec = rulesOf(array) + n;
        memset(rec, 0, sizeof *rec);
        uint32_t ruleNum = 0;
        uint8_t kind = 0;
        rc = cuGetAuthQryResp(sess, &ruleNum, &kind, rec->node, rec->owner, spec);
        if (rc != RC_OK) break;
        fillRule(rec, info->fsTable, spec, ruleNum, kind);
        ++n;
    }
    fmDeleteFileSpec(spec);
    // A node without rules is told so by the server as nothing matching.
    if (rc == RC_MORE_DATA_END || rc == RC_NOTHING_MATCHED) {
        *count = n;
        return RC_OK;
    }
    return rc;
}

} // namespace

extern "C" int16_t vrkSetAccess(vrkHandle handle, uint32_t accessType, objName *pattern, const char *node,
                                const char *owner)
{
    static const char op[] = "vrkSetAccess";
    int rc = apiTraceEntry(
        "vrkSetAccess ENTRY: vrkHandle=%d accessType=%d objNameP: '%.*s%.*s%.*s', node: '%.64s' owner: '%.64s'",
        static_cast<int>(handle), static_cast<int>(accessType), kTraceNameMax, pattern ? pattern->fs : "",
        kTraceNameMax, pattern ? pattern->hl : "", kTraceNameMax, pattern ? pattern->ll : "", nz(node), nz(owner));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = enter(handle, AN_EV_SETACCESS, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    rc = defineRule(anchor->info, accessType, pattern, node, owner);
    if (rc != RC_OK) return finish(op, rc);
    rc = anFinishStateMachine(anchor);
    TRACE(TR_API, "vrkSetAccess: completed. \n");
    return finish(op, rc);
}

extern "C" int16_t vrkQueryAccess(vrkHandle handle, accessRuleRec **rules, uint16_t *count)
{
    static const char op[] = "vrkQueryAccess";
    if (count) *count = 0;
    int rc = apiTraceEntry("vrkQueryAccess ENTRY: vrkHandle=%d", static_cast<int>(handle));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (!rules || !count) return finish(op, RC_INVALID_ARG);
    Anchor *anchor = nullptr;
    rc = enter(handle, AN_EV_QUERYACCESS, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    AnchorInfo *info = anchor->info;
    rc = cuAuthQry(info->sess);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkQueryAccess: cuAuthQry rc = %d\n", rc);
        return finish(op, rc);
    }
    if (info->accessRules) VRK_FREE(info->accessRules);
    info->accessRules = sizedRules(nullptr, kFirstRules);
    if (!info->accessRules) {
        cuFlushServerStream(info->sess);
        return finish(op, RC_NO_MEMORY);
    }
    uint16_t n = 0;
    rc = readRules(info, &n);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkQueryAccess: cuAuthQryResp rc = %d\n", rc);
        return finish(op, rc);
    }
    *rules = rulesOf(static_cast<unsigned char *>(info->accessRules));
    *count = n;
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkDeleteAccess(vrkHandle handle, uint32_t ruleNum)
{
    static const char op[] = "vrkDeleteAccess";
    int rc = apiTraceEntry("vrkDeleteAccess ENTRY: vrkHandle=%d ruleNum=%d ", static_cast<int>(handle),
                           static_cast<int>(ruleNum));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = enter(handle, AN_EV_DELETEACCESS, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    rc = cuAuthDel(anchor->info->sess, ruleNum);
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkDeleteAccess: cuAuthDel rc = %d\n", rc);
        return finish(op, rc);
    }
    return finish(op, anFinishStateMachine(anchor));
}
