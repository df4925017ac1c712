// Queries of the programming interface: the three exported calls, the archive, backup and active-backup
// queries with their request verbs, and the answers turned into the record version the caller chose. Records
// are filled in a copy of the caller's buffer and copied back, so a buffer of any alignment is served and the
// fields a version leaves alone keep what the caller had there.
#include "api/apiquery.h"
#include <algorithm>
#include <cstring>
#include <ctime>
#include "api/apianchor.h"
#include "api/apiqresp.h"
#include "api/apisess.h"
#include "api/apitxn.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/fio/fioattr.h"
#include "common/fs/corrtab.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/pol/polset.h"
#include "common/ut/dates.h"
#include "common/ut/instr.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

constexpr uint16_t kYesNo = 2; // FASTQUERYBACKUP no
constexpr uint16_t kPlusInfinityYear = 65535;

// The active-backup query keeps the file space and object type it asked for: its answers carry neither.
struct activeSave_t {
    char fsName[VRK_FS_SIZE];
    uint8_t objType;
};

// Takes an int code through apiTraceExit under the call's name and narrows the result to the 16
// bits the exported calls return. The exported calls leave through here once anEnter has run, so a
// new return path in them should do the same.
int16_t finish(const char *operation, int rc) { return static_cast<int16_t>(apiTraceExit(operation, rc)); }

template <size_t N> void copyText(char (&field)[N], const char *text)
{
    // A null text counts as empty, and at most N - 1 characters are taken, so the terminator
    // written below lands inside the field. Bytes behind the terminator keep their old content.
    // With a 5-byte field, "abcdef" becomes "abcd".
    size_t n = text ? strnlen(text, N - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}

bool validType(uint8_t type) { return type == VRK_OBJ_FILE || type == VRK_OBJ_DIRECTORY || type == VRK_OBJ_ANY; }

// Releases what the last query kept, choosing the way by queryType: the class query's area owns a
// list and goes to apiFreeMCSave, any other is one plain block. queryType must therefore still
// describe the area when this runs.
void freeSaveArea(apiQueryRec *rec)
{
    if (!rec || !rec->saveArea) return;
    if (rec->queryType == VRK_QUERY_MGMTCLASS) {
        apiFreeMCSave(rec);
        return;
    }
    VRK_FREE(rec->saveArea);
    rec->saveArea = nullptr;
}

int InitQueryInfo(AnchorInfo *info)
{
    // The first query on a handle gets a zeroed record, and later ones reuse it. fileSpec is left
    // in place on reuse, because CommonQueryActions deletes it when it builds the next one.
    if (!info->queryRec) {
        info->queryRec = static_cast<apiQueryRec *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(apiQueryRec))));
        if (!info->queryRec) return RC_NO_MEMORY;
        return RC_OK;
    }
    // The area goes before queryType is reset. With the type already 0, a class query's area would
    // be freed as a plain block and its list missed.
    freeSaveArea(info->queryRec);
    info->queryRec->queryType = 0;
    info->queryRec->finished = 0;
    return RC_OK;
}

// Looks the table up by name, with 0 as the identifier; fileSpaceOf goes the other way, by
// identifier with no name. A handle without a table and an empty name both give null, which the
// callers report as VRK_RC_FS_NOT_IN_TABLE.
_CorrServerInfo *findFileSpace(AnchorInfo *info, const char *fsName)
{
    corrSTable_t *table = info->fsTable;
    return table && fsName[0] ? table->ctFindItem(table, 0, fsName) : nullptr;
}

// Owner and node of an archive or backup request, and the query's file specification.
struct requestParts {
    char owner[VRK_NAME_SIZE];
    char node[VRK_NAME_SIZE];
};

// The part shared by the archive and backup starts: it checks the name, settles owner and node,
// and leaves a fresh file specification in the query record. It sends no query itself, so a
// refusal here comes before the request's transaction is begun.
int CommonQueryActions(AnchorInfo *info, const objName *name, const char *callerOwner, const char *who,
                       requestParts *out)
{
    // An owner cut to fit the request would ask for another owner's objects.
    if (callerOwner && strnlen(callerOwner, sizeof out->owner) >= sizeof out->owner) return RC_INVALID_ARG;
    int rc = checkDirDel(name);
    if (rc != RC_OK) return rc;
    _CorrServerInfo *entry = findFileSpace(info, name->fs);
    if (!entry) return VRK_RC_FS_NOT_IN_TABLE;
    Sess_o *sess = info->sess;
    const clientOptions *o = info->optObject->optP;
    const char *sessionOwner = sess->sessGetString(sess, SESS_STR_OWNER);
    // Three sources in rising order of precedence: the session's owner, the caller's owner if not
    // empty, then the fromOwner option. With caller owner "alpha" and fromOwner "beta" the request
    // asks for "beta"; with fromOwner "root" it goes out with an empty owner.
    if (callerOwner && callerOwner[0]) copyText(out->owner, callerOwner);
    else copyText(out->owner, sessionOwner);
    if (o->fromOwner[0]) copyText(out->owner, strcmp(o->fromOwner, "root") == 0 ? "" : o->fromOwner);

    apiQueryRec *rec = info->queryRec;
    // The specification of the previous archive or backup query is deleted first. The member is
    // then overwritten even when fmNewFileSpec gives null, so no later cleanup can delete the old
    // one a second time.
    if (rec->fileSpec) fmDeleteFileSpec(rec->fileSpec);
    rec->fileSpec = fmNewFileSpec(name->fs, name->hl, name->ll);
    if (!rec->fileSpec) return RC_NO_MEMORY;
    // The specification is built from names alone, so the identifier found in the table has to be
    // added before the request uses it.
    fmSetfsID(rec->fileSpec, info->fsTable->ctGetfsID(info->fsTable, entry));

    copyText(out->node, o->fromNode[0] ? o->fromNode : o->machineName);
    TRACE(TR_API, "%s: node name used = >%s< owner = >%s<\n", who, out->node, out->owner);
    return RC_OK;
}

// A lower bound of year 0 is none (minus infinity), an upper bound of year 65535 none (plus infinity).
nfDate lowerBound(const vrkDate &d)
{
    // The year alone decides whether there is a bound. The other fields of an unbounded date are
    // not looked at, so a caller need not fill them.
    nfDate out;
    if (d.year == 0) dateSetMinusInfinite(&out);
    else VrkDate2Date(&out, &d);
    return out;
}
nfDate upperBound(const vrkDate &d)
{
    nfDate out;
    if (d.year == kPlusInfinityYear) dateSetPlusInfinite(&out);
    else VrkDate2Date(&out, &d);
    return out;
}

int BeginQueryArchive(AnchorInfo *info, const archQueryRec *q)
{
    // The name fields are checked before objType is read from the same structure, and both before
    // the date conversions and the request. A refused query thus costs no exchange for the archive
    // request.
    int rc = checkNameFields(q->objName);
    if (rc != RC_OK) return rc;
    if (!validType(q->objName->objType)) return VRK_RC_WRONG_OBJTYPE;
    // All four bounds are passed to cuArchQry in every case; a side the caller left open travels
    // as an infinite date, not as a null pointer.
    const nfDate insLower = lowerBound(q->insDateLower), insUpper = upperBound(q->insDateUpper);
    const nfDate expLower = lowerBound(q->expDateLower), expUpper = upperBound(q->expDateUpper);
    requestParts parts{};
    rc = CommonQueryActions(info, q->objName, q->owner, "BeginQueryArchive", &parts);
    if (rc != RC_OK) return rc;
    Sess_o *sess = info->sess;
    return apiRequestInTxn(sess, "vrkBeginQuery", [&] {
        return cuArchQry(sess, parts.node, info->queryRec->fileSpec, q->objName->objType, 0, 0, parts.owner,
                         CU_QRY_TRUE, &insLower, &insUpper, &expLower, &expUpper, q->descr);
    });
}

int BeginQueryBackup(AnchorInfo *info, const backQueryRec *q)
{
    if (q->versionState != VRK_STATE_ACTIVE && q->versionState != VRK_STATE_INACTIVE &&
        q->versionState != VRK_STATE_ANY)
        return VRK_RC_INVALID_VERSTATE;
    int rc = checkNameFields(q->objName);
    if (rc != RC_OK) return rc;
    if (!validType(q->objName->objType)) return VRK_RC_WRONG_OBJTYPE;
    // A point in time of a year still to come stands for none, as year 0 does.
    bool pointInTime = false;
    nfDate pit;
    // pointInTime is looked at in a version 2 record alone. A version 1 query leaves the flag
    // false and goes out without a point in time.
    if (q->version >= 2 && q->pointInTime.year != 0) {
        nfDate now;
        dateLocal(&now);
        vrDate_t today;
        dateNfdateToVrdate(&now, &today);
        // Years alone are compared. If today is in 2030, a point in time in December 2030 is still
        // converted and sent, while one in 2031 is dropped and the query runs without any.
        if (q->pointInTime.year <= today.year) {
            VrkDate2Date(&pit, &q->pointInTime);
            pointInTime = true;
        }
    }
    requestParts parts{};
    rc = CommonQueryActions(info, q->objName, q->owner, "BeginQueryBackup", &parts);
    if (rc != RC_OK) return rc;
    Sess_o *sess = info->sess;
    // pit has been filled just when pointInTime is true; in the other case cuBackQry gets a null
    // pointer, so the unset date is never passed on.
    return apiRequestInTxn(sess, "vrkBeginQuery", [&] {
        return cuBackQry(sess, parts.node, info->queryRec->fileSpec, q->objName->objType, 0, 0, parts.owner,
                         q->versionState, CU_QRY_TRUE, pointInTime ? &pit : nullptr);
    });
}

int BeginActiveQueryBackup(AnchorInfo *info, const activeQueryRec *q)
{
    Sess_o *sess = info->sess;
    const char *owner = sess->sessGetString(sess, SESS_STR_OWNER);
    // A session that carries an owner name may not run this query. The request below holds a
    // file-space identifier and an object type but no owner, so nothing in it would narrow the
    // answers to that owner.
    if (owner && owner[0]) return VRK_RC_NOT_ALLOWED;
    int rc = checkNameFields(q->objName);
    if (rc != RC_OK) return rc;
    if (!validType(q->objName->objType)) return VRK_RC_WRONG_OBJTYPE;
    auto *save = static_cast<activeSave_t *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(activeSave_t))));
    if (!save) return RC_NO_MEMORY;
    copyText(save->fsName, q->objName->fs);
    save->objType = q->objName->objType;
    // The area is hung on the record before the remaining steps that can fail. From here a failure
    // needs no cleanup of its own, since vrkBeginQuery frees the save area when a start returns an
    // error.
    info->queryRec->saveArea = save;
    _CorrServerInfo *entry = findFileSpace(info, q->objName->fs);
    if (!entry) return VRK_RC_FS_NOT_IN_TABLE;
    const uint32_t fsID = info->fsTable->ctGetfsID(info->fsTable, entry);
    return apiRequestInTxn(sess, "vrkBeginQuery", [&] { return cuBackActiveQry(sess, fsID, save->objType); });
}

// Gives the type's name for the trace. vrkBeginQuery calls it before the type has been checked, so
// any number has to yield a string.
const char *queryName(uint32_t type)
{
    switch (type) {
    case VRK_QUERY_ARCHIVE: return "Archive";
    case VRK_QUERY_BACKUP: return "Backup";
    case VRK_QUERY_ACTIVE_BACKUP: return "Active Backup";
    case VRK_QUERY_FILESPACE: return "Filespace";
    case VRK_QUERY_MGMTCLASS: return "Mgmt Class";
    default: return "???";
    }
}

// The version of the record the caller placed at the start of the buffer -> 0, 2009 or 2210.
int recordVersion(const DataBlk *data, uint16_t *version)
{
    if (!data->bufferPtr) return VRK_RC_NULL_BUFFER_PTR;
    if (data->bufferLen < sizeof *version) return VRK_RC_BUFFER_TOO_SMALL;
    // Copied bytewise because the caller's buffer may have any alignment. The caller has to set
    // the version before each archive, backup or active-backup answer; it is an input here.
    memcpy(version, data->bufferPtr, sizeof *version);
    return RC_OK;
}

// The record as the caller's buffer holds it, to be filled and copied back with putRecord.
template <typename Rec> void takeRecord(const DataBlk *data, Rec *rec)
{
    // Zeroed first because the buffer may be shorter than the structure. When it is, the copy
    // stops at the buffer's end and the fields beyond it read as zero, not as stack leftovers.
    memset(rec, 0, sizeof *rec);
    memcpy(rec, data->bufferPtr, std::min<size_t>(sizeof *rec, data->bufferLen));
}
template <typename Rec> void putRecord(DataBlk *data, const Rec &rec, uint32_t size)
{
    // size must fit both the structure and the buffer; nextAnswer has compared it with bufferLen
    // beforehand. A version 1 archive answer writes 2960 bytes, so the caller's memory behind them
    // stays untouched even if the buffer is larger.
    memcpy(data->bufferPtr, &rec, size);
    data->numBytes = size;
}

// The file-space name of an answer's identifier in the handle's table.
void fileSpaceOf(AnchorInfo *info, uint32_t fsID, char (&out)[VRK_FS_SIZE])
{
    corrSTable_t *table = info->fsTable;
    _CorrServerInfo *entry = table ? table->ctFindItem(table, fsID, nullptr) : nullptr;
    // An identifier the table does not hold gives an empty name and no error, so the rest of the
    // answer still reaches the caller.
    copyText(out, entry ? table->ctGetFilespaceName(table, entry) : "");
}

// The order key and the version-2 fields of the archive and backup records.
template <typename Rec> void fillKey(Rec &rec, const ServerAttrib &a, const replyExtrasRec &x)
{
    // A version 1 record has room for two words of the key and gets words 3 and 4 of the five.
    // Version 2 gets all five in their order, and the size estimate with them.
    if (rec.version == 1) {
        rec.orderKey[0] = a.orderKey.word[3];
        rec.orderKey[1] = a.orderKey.word[4];
        return;
    }
    for (int i = 0; i < 5; ++i) rec.orderKeyFull[i] = a.orderKey.word[i];
    rec.sizeEst = x.sizeEst;
}

// Fills what the reader did not write straight into the record. rec.version has to be set before
// the call, as fillKey chooses the key's form by it.
template <typename Rec> void fillObject(AnchorInfo *info, Rec &rec, uint32_t fsID, const ServerAttrib &a,
                                        const replyExtrasRec &x, const apiObjInfo_t &objInfo)
{
    fileSpaceOf(info, fsID, rec.objName.fs);
    rec.objName.objType = static_cast<uint8_t>(a.objType);
    rec.copyGroup = x.copyGroup;
    // Without a class, or with a class that has no name, mcName is not written and keeps what the
    // caller's buffer held.
    if (x.mc && x.mc->name) copyText(rec.mcName, x.mc->name);
    copyText(rec.owner, x.owner);
    rec.objId = a.objId;
    rec.mediaKind = x.mediaKind;
    Date2VrkDate(&rec.insDate, &a.date1);
    Date2VrkDate(&rec.expDate, &a.date2);
    rec.objInfoLen = objInfo.objInfoLen;
    fillKey(rec, a, x);
}

// One archive or backup answer into the caller's record of the version: read(record, fsID, attributes, extras,
// object information) runs the answer's reader.
template <typename Rec, typename Read>
int objectRespOne(AnchorInfo *info, DataBlk *data, uint16_t version, uint32_t size, Read read)
{
    // Works on a local record all the way: the reader and fillObject write here, and the caller's
    // buffer changes in one copy at the end.
    Rec rec;
    takeRecord(data, &rec);
    rec.version = version;
    uint32_t fsID = 0;
    ServerAttrib attr{};
    replyExtrasRec extras{};
    // The descriptor points into the record's own objInfo field and states its capacity, so the
    // object information arrives in place. fillObject then takes over the length the reader
    // reports.
    apiObjInfo_t objInfo{0, rec.objInfo, VRK_OBJINFO_SIZE, {0, 0}};
    int rc = read(rec, &fsID, &attr, &extras, &objInfo);
    // Neither the end of the answers nor an error reaches putRecord, so the caller's buffer keeps
    // its previous content.
    if (rc != RC_OK) return rc;
    fillObject(info, rec, fsID, attr, extras, objInfo);
    // Compiled in for a record type that has a versionState member, which lets one template serve
    // both the archive and the backup record.
    if constexpr (requires { rec.versionState; }) rec.versionState = attr.state;
    putRecord(data, rec, size);
    return RC_OK;
}

int ArchQueryRespOne(AnchorInfo *info, DataBlk *data, uint16_t version, bool *ended)
{
    return objectRespOne<archReplyRec>(
        info, data, version, version == 2 ? API_ARCHREPLY_V2 : API_ARCHREPLY_V1,
        [&](archReplyRec &rec, uint32_t *fsID, ServerAttrib *attr, replyExtrasRec *extras, apiObjInfo_t *objInfo) {
            // The high-level and low-level names and the description are written by the reader
            // directly into the record; the other values come back through attr and extras for
            // fillObject.
            return apicuGetArchQryResp(info->sess, fsID, rec.objName.hl, rec.objName.ll, objInfo, attr, rec.descr,
                                       extras, ended);
        });
}

int BackQueryRespOne(AnchorInfo *info, DataBlk *data, uint16_t version, bool *ended)
{
    return objectRespOne<backReplyRec>(
        info, data, version, version == 2 ? API_BACKREPLY_V2 : API_BACKREPLY_V1,
        [&](backReplyRec &rec, uint32_t *fsID, ServerAttrib *attr, replyExtrasRec *extras, apiObjInfo_t *objInfo) {
            return apicuGetBackQryResp(info->sess, fsID, rec.objName.hl, rec.objName.ll, objInfo, attr, extras, ended);
        });
}

int ABackQueryRespOne(AnchorInfo *info, DataBlk *data, bool *ended)
{
    activeReplyRec rec;
    takeRecord(data, &rec);
    replyExtrasRec extras{};
    apiObjInfo_t objInfo{0, rec.objInfo, VRK_OBJINFO_SIZE, {0, 0}};
    // Uses the backup reader with null for the identifier and the attributes. This is why the
    // insertion date below comes from extras and not from an attribute's date1.
    int rc = apicuGetBackQryResp(info->sess, nullptr, rec.objName.hl, rec.objName.ll, &objInfo, nullptr, &extras,
                                 ended);
    if (rc != RC_OK) return rc;
    rec.copyGroup = extras.copyGroup;
    if (extras.mc && extras.mc->name) copyText(rec.mcName, extras.mc->name);
    copyText(rec.owner, extras.owner);
    Date2VrkDate(&rec.insDate, &extras.insDate);
    rec.objInfoLen = objInfo.objInfoLen;
    // File-space name and object type come from what BeginActiveQueryBackup stored. With no save
    // area they are set to an empty name and type 0, overwriting what the caller had there.
    const auto *save = static_cast<const activeSave_t *>(info->queryRec->saveArea);
    copyText(rec.objName.fs, save ? save->fsName : "");
    rec.objName.objType = save ? save->objType : uint8_t{0};
    putRecord(data, rec, API_ACTIVEREPLY);
    return RC_OK;
}

// The answer step of vrkGetNextQObj for the running query; refusals before an answer is read set *refused.
int nextAnswer(AnchorInfo *info, DataBlk *data, bool *refused, bool *ended)
{
    const uint32_t type = info->queryRec->queryType;
    uint16_t version = 0;
    if (type == VRK_QUERY_ARCHIVE || type == VRK_QUERY_BACKUP || type == VRK_QUERY_ACTIVE_BACKUP) {
        *refused = true;
        int rc = recordVersion(data, &version);
        if (rc != RC_OK) return rc;
        // Chosen before the version is validated: any version other than 2 picks the version 1
        // size. That does no harm, because a version that is neither 1 nor 2 is refused before
        // this size is compared.
        const uint32_t need = type == VRK_QUERY_ARCHIVE  ? (version == 2 ? API_ARCHREPLY_V2 : API_ARCHREPLY_V1)
                              : type == VRK_QUERY_BACKUP ? (version == 2 ? API_BACKREPLY_V2 : API_BACKREPLY_V1)
                                                         : API_ACTIVEREPLY;
        // The active record has one size, so its length is tested first; for the others the size
        // depends on the version, which must be accepted before. A 100-byte buffer marked version
        // 9 gives VRK_RC_BUFFER_TOO_SMALL here but VRK_RC_UNSUPPORTED_VERSION for an archive
        // query.
        if (type == VRK_QUERY_ACTIVE_BACKUP) {
            if (data->bufferLen < need) return VRK_RC_BUFFER_TOO_SMALL;
            if (version != activeReplyRecVersion) return VRK_RC_UNSUPPORTED_VERSION;
        } else {
            if (version != 1 && version != 2) return VRK_RC_UNSUPPORTED_VERSION;
            if (data->bufferLen < need) return VRK_RC_BUFFER_TOO_SMALL;
        }
        *refused = false;
    }
    switch (type) {
    case VRK_QUERY_ARCHIVE: return ArchQueryRespOne(info, data, version, ended);
    case VRK_QUERY_BACKUP: return BackQueryRespOne(info, data, version, ended);
    case VRK_QUERY_ACTIVE_BACKUP: return ABackQueryRespOne(info, data, ended);
    case VRK_QUERY_FILESPACE: {
        uint32_t size = 0;
        int rc = getNextFS(info, data, &size, ended);
        // The record's size is stored for a delivered answer alone; on any other code
        // vrkGetNextQObj reports 0 bytes.
        if (rc == RC_OK) data->numBytes = size;
        return rc;
    }
    case VRK_QUERY_MGMTCLASS: {
        // GetNextMC reports a delivered record as VRK_RC_MORE_DATA, while the other branches use
        // RC_OK. It is mapped to RC_OK here so that vrkGetNextQObj can treat all types alike and
        // map it back.
        int rc = GetNextMC(info, data);
        return rc == VRK_RC_MORE_DATA ? RC_OK : rc;
    }
    default:
        TRACE(TR_API, "vrkGetNextQObj: invalid type= %d\n", static_cast<int>(type));
        return VRK_RC_INVALID_QUERYTYPE;
    }
}

} // namespace

void apiFreeQueryRec(AnchorInfo *info)
{
    apiQueryRec *rec = info ? info->queryRec : nullptr;
    if (!rec) return;
    // The save area must go while the record still exists, since its queryType tells how to free
    // it. Clearing the handle's pointer at the end makes a second call do nothing.
    freeSaveArea(rec);
    if (rec->fileSpec) fmDeleteFileSpec(rec->fileSpec);
    VRK_FREE(rec);
    info->queryRec = nullptr;
}

extern "C" int16_t vrkBeginQuery(vrkHandle handle, uint32_t queryType, void *queryBuffer)
{
    static const char op[] = "vrkBeginQuery";
    int rc = apiTraceEntry("vrkBeginQuery ENTRY: vrkHandle=%d queryType: %d ", static_cast<int>(handle),
                           static_cast<int>(queryType));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_BEGINQUERY, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(5);
    AnchorInfo *info = anchor->info;
    rc = CheckSession(info->sess, 1);
    if (rc != RC_OK) return finish(op, rc);
    // With FASTQUERYBACKUP set to no, GetMyFSTable runs ahead of every query, before the start
    // looks the file space up in the handle's table.
    if (info->optObject->optP->fastQueryBackup == kYesNo) {
        rc = GetMyFSTable(info);
        if (rc != RC_OK) return finish(op, rc);
    }
    // From here the previous query's save area is gone, even if this start is refused further down
    // for its type, its buffer or its version.
    rc = InitQueryInfo(info);
    if (rc != RC_OK) return finish(op, rc);
    TRACE(TR_API, "vrkBeginQuery for %s\n", queryName(queryType));

    // The switch below relies on this check: its default branch takes whatever type is left as a
    // management-class query. A type added above VRK_QUERY_MGMTCLASS needs both places changed.
    if (queryType > VRK_QUERY_MGMTCLASS) return finish(op, VRK_RC_INVALID_QUERYTYPE);
    if (!queryBuffer) return finish(op, RC_INVALID_ARG);
    // Every query buffer begins with its version.
    uint16_t version;
    memcpy(&version, queryBuffer, sizeof version);
    switch (queryType) {
    case VRK_QUERY_ARCHIVE:
        rc = version == archQueryRecVersion ? BeginQueryArchive(info, static_cast<archQueryRec *>(queryBuffer))
                                            : VRK_RC_UNSUPPORTED_VERSION;
        break;
    case VRK_QUERY_BACKUP:
        rc = version == 1 || version == 2 ? BeginQueryBackup(info, static_cast<backQueryRec *>(queryBuffer))
                                          : VRK_RC_UNSUPPORTED_VERSION;
        break;
    case VRK_QUERY_ACTIVE_BACKUP:
        rc = version == activeQueryRecVersion ? BeginActiveQueryBackup(info, static_cast<activeQueryRec *>(queryBuffer))
                                              : VRK_RC_UNSUPPORTED_VERSION;
        break;
    case VRK_QUERY_FILESPACE:
        rc = version == fsQueryRecVersion ? beginQueryFS(info, static_cast<fsQueryRec *>(queryBuffer))
                                          : VRK_RC_UNSUPPORTED_VERSION;
        break;
    default:
        rc = version == mcQueryRecVersion ? BeginQueryMC(info, static_cast<mcQueryRec *>(queryBuffer))
                                          : VRK_RC_UNSUPPORTED_VERSION;
        break;
    }
    if (rc != RC_OK) {
        // A save area the failed start made is not left for the next query's type to misread.
        freeSaveArea(info->queryRec);
        return finish(op, rc);
    }
    // The type is recorded, and the state machine moved on, after the start has succeeded. A
    // failed start returns earlier, so its type is not stored and the handle's state does not
    // advance.
    info->queryRec->queryType = queryType;
    info->queryRec->finished = 0;
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkGetNextQObj(vrkHandle handle, DataBlk *data)
{
    static const char op[] = "vrkGetNextQObj";
    TRACE(TR_API_DETAIL, "vrkGetNextQObj ENTRY: vrkHandle=%d dataBlkPtr: %p\n", static_cast<int>(handle),
          static_cast<void *>(data));
    Anchor *anchor = nullptr;
    int rc = anEnter(handle, AN_EV_GETNEXTQOBJ, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    if (!data) return finish(op, VRK_RC_NULL_DATABLK);
    if (data->version != DataBlkVersion) return finish(op, VRK_RC_UNSUPPORTED_VERSION);
    // Cleared before anything can fail from here on, so a refused call does not leave the size of
    // the previous answer in the block.
    data->numBytes = 0;
    AnchorInfo *info = anchor->info;
    apiQueryRec *rec = info->queryRec;
    if (!rec) return finish(op, VRK_RC_BAD_CALL_SEQUENCE);

    bool refused = false, ended = false;
    rc = nextAnswer(info, data, &refused, &ended);
    // A delivered record is reported as VRK_RC_MORE_DATA, meaning call again, even if it turns out
    // to be the last one. The end shows up on the following call as RC_MORE_DATA_END, without a
    // record.
    if (rc == RC_OK) rc = VRK_RC_MORE_DATA;
    else data->numBytes = 0;
    // A refusal for the caller's buffer leaves before finished or the handle's state is touched.
    // No answer has been read yet, so the caller can repeat the call with a proper buffer and lose
    // nothing.
    if (refused) return finish(op, rc);
    // The server's answers are drained by vrkEndQuery unless they are over: its EndTxn was read, the session
    // failed, or the query reads nothing from the server.
    if (ended || rec->queryType == VRK_QUERY_MGMTCLASS) {
        // An error that did not end the answers leaves finished at 0, so vrkEndQuery still drains
        // the rest. After a delivered record it stays 0 as well, because the end has not been
        // reported yet.
        if (rc != VRK_RC_MORE_DATA) rec->finished = 1;
    }
    // A record and the regular end both complete the call's transition. Any other code returns
    // without it, and a failing transition replaces the answer's own code.
    if (rc == VRK_RC_MORE_DATA || rc == RC_MORE_DATA_END) {
        int committed = anFinishStateMachine(anchor);
        if (committed != RC_OK) return finish(op, committed);
    }
    return finish(op, rc);
}

extern "C" int16_t vrkEndQuery(vrkHandle handle)
{
    static const char op[] = "vrkEndQuery";
    int rc = apiTraceEntry("vrkEndQuery ENTRY: vrkHandle=%d", static_cast<int>(handle));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_ENDQUERY, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(6);
    AnchorInfo *info = anchor->info;
    apiQueryRec *rec = info->queryRec;
    if (rec) {
        // The save area is released here, but the record and its file specification stay for the
        // next query on the handle; apiFreeQueryRec releases those.
        freeSaveArea(rec);
        if (rec->queryType != VRK_QUERY_MGMTCLASS && !rec->finished) {
            // Answers left unread would otherwise stand in the session's stream ahead of the next
            // request's replies. If draining fails, finished stays 0 and the state is not
            // advanced.
            rc = cuFlushServerStream(info->sess);
            if (rc != RC_OK) {
                TRACE(TR_API, "vrkEndQuery: cuFlushServerStream rc = %d\n", rc);
                return finish(op, rc);
            }
            rec->finished = 1;
        }
    }
    TRACE(TR_API, "vrkEndQuery: completed\n");
    return finish(op, anFinishStateMachine(anchor));
}
