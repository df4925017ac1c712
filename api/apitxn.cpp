// Transactions and object send of the programming interface: vrkBeginTxn opens a server transaction with its
// confirm pacing, vrkSendObj checks an object against its binding and sends its insert verb (and its first
// data), vrkSendData and vrkEndSendObj carry and end its data, and vrkEndTxn commits or aborts the whole.
#include "api/apitxn.h"
#include <cstring>
#include "api/apianchor.h"
#include "api/apibind.h"
#include "api/apidata.h"
#include "api/vrkapi.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/confirm.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cutxn.h"
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/ut/clmisc.h"
#include "common/ut/instr.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// Limits how much of each name part the entry trace prints, not how long a name may be.
constexpr int kTraceNameMax = 100;
// Longest archive description and object information.
constexpr size_t kDescriptionMax = 255;
constexpr uint16_t kObjInfoMax = 255;
// The estimated stream size from which an object is compressed.
constexpr uint64_t kCompressFrom = 2049;
// The estimate of a backup file with data, and of one without (its stream header alone).
constexpr uint64_t kBackupFileEstimate = 2049;
constexpr uint64_t kEmptyFileEstimate = API_STREAM_HDR_LEN;
// Reason of an EndTxn that the application votes abort.
constexpr uint8_t kAbortReason = 3;

// Writes the exit trace and narrows the code to the interface's 16 bits. vrkSendData does without
// it and returns its codes directly.
int16_t finish(const char *operation, int rc) { return static_cast<int16_t>(apiTraceExit(operation, rc)); }

// Both halves count: a size of exactly 4 GiB has hi 1 and lo 0 and is not zero.
bool isZero(const vrUint64_t &v) { return v.hi == 0 && v.lo == 0; }

bool hasWildcard(const char *text, size_t length) { return clmAnyWildCards(text, static_cast<int32_t>(length)) != 0; }

} // namespace

// Looks only at the arguments and changes no handle state, so vrkSendObj can call it before the
// state machine runs. The first failing test gives the code, which makes the order of the tests
// part of the behaviour an application sees.
int apiCheckSendArgs(uint32_t sendType, bool hasSendBuffer, const char *description, const objName *name,
                     const objAttrRec *attr, bool allowWildcards)
{
    if (!name) return VRK_RC_NULL_OBJNAME;
    // A length equal to the field size means that no terminator was found in the field. Refusing
    // that here is what lets later steps, such as the strcmp calls in isBoundObject, treat the
    // three names as strings.
    size_t fsLen = strnlen(name->fs, sizeof name->fs);
    if (fsLen >= sizeof name->fs) return VRK_RC_FS_TOO_LONG;
    if (hasWildcard(name->fs, fsLen)) return VRK_RC_WILDCARD;
    size_t hlLen = strnlen(name->hl, sizeof name->hl);
    if (hlLen >= sizeof name->hl) return VRK_RC_HL_TOO_LONG;
    // The option lifts the wildcard test for hl alone; fs and ll are tested whatever it says.
    if (!allowWildcards && hasWildcard(name->hl, hlLen)) return VRK_RC_WILDCARD;
    size_t llLen = strnlen(name->ll, sizeof name->ll);
    if (llLen >= sizeof name->ll) return VRK_RC_LL_TOO_LONG;
    // Placed after the three length tests, so it gets names that are known to be terminated. Its
    // code is passed on unchanged.
    int rc = checkDirDel(name);
    if (rc != RC_OK) return rc;
    if (hasWildcard(name->ll, llLen)) return VRK_RC_WILDCARD;
    if (!attr) return VRK_RC_NULL_OBJATTR;
    if (attr->version != 1 && attr->version != 2) return VRK_RC_UNSUPPORTED_VERSION;
    if (attr->objInfoLen > kObjInfoMax) return VRK_RC_OBJINFO_TOO_LONG;
    // The information and the owner are read as the record says: they must be there to be read.
    if (attr->objInfoLen && !attr->objInfo) return RC_INVALID_ARG;
    if (strnlen(attr->owner, sizeof attr->owner) >= sizeof attr->owner) return RC_INVALID_ARG;
    const bool typeOk = name->objType == VRK_OBJ_FILE || name->objType == VRK_OBJ_DIRECTORY;
    if (apiIsArchiveSend(sendType)) {
        if (!typeOk) return VRK_RC_WRONG_OBJTYPE;
        if (!hasSendBuffer) return RC_INVALID_ARG;
        // Reading stops after 256 characters, enough to tell a fit from an excess: 255 pass, 256
        // are refused. A null description is allowed and is sent as an empty one.
        if (description && strnlen(description, kDescriptionMax + 1) > kDescriptionMax) return VRK_RC_DESC_TOO_LONG;
        return RC_OK;
    }
    // A backup has no use for the send buffer or its description, so neither is tested.
    if (apiIsBackupSend(sendType)) return typeOk ? RC_OK : static_cast<int>(VRK_RC_WRONG_OBJTYPE);
    return VRK_RC_INVALID_SENDTYPE;
}

namespace {

// The object must be the one the last vrkBindMC bound: the same names and type.
bool isBoundObject(const apiBindRec *bind, const objName *name)
{
    // With no binding the answer is false, and vrkSendObj returns VRK_RC_NOT_BOUND. The comparison
    // is exact, so a difference in case or in a delimiter is enough to fail.
    return bind && strcmp(bind->name.fs, name->fs) == 0 && strcmp(bind->name.hl, name->hl) == 0 &&
           strcmp(bind->name.ll, name->ll) == 0 && bind->name.objType == name->objType;
}

const char *kindText(uint16_t kind)
{
    return kind == API_KIND_ARCHIVE_FILE || kind == API_KIND_ARCHIVE_DIR ? "Archive" : "Backup";
}

// The compression marker of an object: compressed when the application's data is not compressed already, the
// stream is large enough, and the server (or, where the server leaves it to the client, COMPRESSION) says so.
uint16_t compressionMarker(Sess_o *sess, const clientOptions *o, const objAttrRec *attr, uint64_t estimate)
{
    // A directory has the estimate 0 and so is sent plain. A backup file whose low size word is 10
    // has the fixed estimate 2049 and just reaches the limit, while an archive file of 10 bytes
    // counts as 10 plus the stream header.
    if (attr->objCompressed || estimate < kCompressFrom) return API_MARKER_PLAIN;
    uint8_t server = sess->sessGetUint8(sess, SESS_U8_COMPRESSION);
    // Server setting 3 leaves the choice to the client's option, 1 asks for compression, and any
    // other value means plain.
    if (server == 3) return o->compression ? API_MARKER_COMPRESSED : API_MARKER_PLAIN;
    return server == 1 ? API_MARKER_COMPRESSED : API_MARKER_PLAIN;
}

// Prepares the object in the send record and sends its insert verb and, when the object has data and the
// application gave some, its first data.
int prepareAndSend(Anchor *anchor, uint32_t sendType, uint16_t kind, fileSpec_t *spec, const objName *name,
                   const archSendBuff *sendBuff, objAttrRec *attr, DataBlk *data)
{
    AnchorInfo *info = anchor->info;
    Sess_o *sess = info->sess;
    const clientOptions *o = info->optObject->optP;
    apiBindRec *bind = info->bindRec;
    apiTxnRec *txn = info->txnRec;
    apiSendRec *rec = info->sendRec;
    // Each record comes from an earlier step: the binding from vrkBindMC, the transaction from
    // vrkBeginTxn and the send record from vrkSendObj just before this call.
    if (!bind || !txn || !rec) return RC_INVALID_ARG;
    const apiCopyGroupRec *cg = bind->copyGroup;
    const bool archive = kind == API_KIND_ARCHIVE_FILE || kind == API_KIND_ARCHIVE_DIR;
    const bool isFile = kind == API_KIND_BACKUP_FILE || kind == API_KIND_ARCHIVE_FILE;

    // Stays 0 for directories, which switches off three things below: compression, the comparison
    // of destinations, and the recording of a destination for the transaction.
    uint64_t estimate = 0;
    if (kind == API_KIND_ARCHIVE_FILE) {
        if (!cg) return VRK_RC_ARCHIVE_NO_CG;
        estimate = static_cast<uint64_t>(attr->sizeEst.lo) + API_STREAM_HDR_LEN;
    } else if (kind == API_KIND_BACKUP_FILE) {
        estimate = attr->sizeEst.lo != 0 ? kBackupFileEstimate : kEmptyFileEstimate;
    }
    // A binding that found no copy group for this send (or an identifier the server never gives) has nothing
    // to store the object under.
    if (!cg || cg->id == 0 || bind->mcId == 0) return archive ? VRK_RC_NO_ARCHIVE_CG : VRK_RC_NO_BACKUP_CG;

    // objCount grows in vrkEndSendObj, so it holds the objects already ended. With a server limit
    // of 2, the third object is refused here, before any verb is sent for it.
    if (txn->objCount >= sess->sessGetUint16(sess, SESS_U16_MAXOBJECTS)) return VRK_RC_TXN_LIMIT;
    // Objects with an estimate must share one destination within a transaction. A different one
    // gets the same code as a full transaction; directories are exempt.
    if (estimate != 0 && txn->destination && strcmp(txn->destination, cg->destination) != 0) return VRK_RC_TXN_LIMIT;

    apiObjBlock *block = rec->objBlock;
    block->kind = kind;
    block->objType = name->objType;
    // The copy takes the caller's pointers along. They are cleared at once, so that the block,
    // which outlives this call, does not point into the application's memory.
    block->attributes = *attr;
    block->attributes.objInfo = nullptr;
    block->attributes.mcnameP = nullptr;
    block->bytesSent = 0;
    if (archive) {
        const char *description = sendBuff->description ? sendBuff->description : "";
        block->description = VRK_STRDUP(description);
        if (!block->description) return RC_NO_MEMORY;
    }
    // The value is 1 only for the two plain send types with tapePrompt set to 1; the other send
    // types get 2 whatever the option says.
    block->mountWait = (sendType == API_SEND_BACKUP || sendType == API_SEND_ARCHIVE) && o->tapePrompt == 1 ? 1 : 2;
    // Kept in the block because vrkSendData and vrkEndSendObj read it back through markerOf: the
    // whole stream of an object has to go out under one marker.
    block->compressMarker = compressionMarker(sess, o, attr, estimate);

    rec->attrLen = static_cast<uint16_t>(API_ATTR_HDR_LEN + attr->objInfoLen);
    // The block hangs on the send record, so the error returns below free nothing themselves;
    // vrkSendObj drops the record when this fails.
    rec->attrBlock = static_cast<unsigned char *>(VRK_MALLOC(rec->attrLen));
    if (!rec->attrBlock) return RC_NO_MEMORY;
    apiBuildAttrBlock(rec->attrBlock, attr);

    const uint8_t objType = isFile ? VRK_OBJ_FILE : VRK_OBJ_DIRECTORY;
    if (!isFile) TRACE(TR_API, "vrkSendObj: Sending Directory '%s%s%s'\n", name->fs, name->hl, name->ll);
    int rc = archive
                 ? cuArchIns(sess, spec, objType, bind->mcId, cg->id, attr->owner, block->description, rec->attrBlock,
                             rec->attrLen, attr->sizeEst.hi, attr->sizeEst.lo, static_cast<uint8_t>(block->mountWait))
                 : cuBackIns(sess, spec, objType, bind->mcId, cg->id, attr->owner, rec->attrBlock, rec->attrLen,
                             attr->sizeEst.hi, attr->sizeEst.lo, static_cast<uint8_t>(block->mountWait));
    // The insert verb goes first, and no data follows one that failed.
    if (rc != RC_OK) return rc;

    uint32_t taken = 0;
    // First data is sent only for an object with a size and a buffer with bytes. Otherwise taken
    // stays 0, and the application sends the data with vrkSendData.
    if (!isZero(attr->sizeEst) && data && data->bufferLen != 0) {
        rc = apiSendData(sess, block->compressMarker, &taken, data, anchor);
        if (rc != RC_OK) return rc;
    }
    if (data) data->numBytes = taken;
    // Recorded after the send succeeded, so a failed first object does not tie the transaction to
    // its destination.
    if (estimate != 0 && !txn->destination) {
        txn->destination = VRK_STRDUP(cg->destination);
        if (!txn->destination) return RC_NO_MEMORY;
    }
    return RC_OK;
}

// Owner, file space and kind of the object, then its preparation and send.
int ProcessObj(Anchor *anchor, uint32_t sendType, const archSendBuff *sendBuff, const objName *name, objAttrRec *attr,
               DataBlk *data)
{
    AnchorInfo *info = anchor->info;
    Sess_o *sess = info->sess;
    const char *sessionOwner = sess->sessGetString(sess, SESS_STR_OWNER);
    // A session owner takes precedence: an object without an owner gets it, written into the
    // caller's own record, and an object naming someone else is refused. Without a session owner,
    // the object's owner is sent as given.
    if (sessionOwner && sessionOwner[0]) {
        if (!attr->owner[0]) {
            size_t n = strnlen(sessionOwner, sizeof attr->owner - 1);
            memcpy(attr->owner, sessionOwner, n);
            attr->owner[n] = '\0';
        } else if (strcmp(attr->owner, sessionOwner) != 0) {
            return VRK_RC_OWNER_DIFFERS;
        }
    }

    corrSTable_t *table = info->fsTable;
    // Looks in the table that GetMyFSTable filled. An empty file space name, or a handle without a
    // table, ends in the same code as an unknown name.
    _CorrServerInfo *entry = table && name->fs[0] ? table->ctFindItem(table, 0, name->fs) : nullptr;
    if (!entry) return VRK_RC_FS_NOT_REGISTERED;

    uint16_t kind;
    if (apiIsArchiveSend(sendType)) {
        // apiCheckSendArgs has already refused an archive without a send buffer, so the pointer
        // can be read here.
        if (sendBuff->version != archSendBuffVersion) return VRK_RC_UNSUPPORTED_VERSION;
        kind = name->objType == VRK_OBJ_FILE ? API_KIND_ARCHIVE_FILE : API_KIND_ARCHIVE_DIR;
    } else {
        kind = name->objType == VRK_OBJ_FILE ? API_KIND_BACKUP_FILE : API_KIND_BACKUP_DIR;
    }

    fileSpec_t *spec = fmNewFileSpec(name->fs, name->hl, name->ll);
    if (!spec) return RC_NO_MEMORY;
    fmSetfsID(spec, table->ctGetfsID(table, entry));
    // The block borrows the specification for the length of the send. The pointer is cleared
    // before the specification is deleted, on success and on failure, so the record does not keep
    // a dangling one.
    info->sendRec->objBlock->fileSpec = spec;
    int rc = prepareAndSend(anchor, sendType, kind, spec, name, sendBuff, attr, data);
    info->sendRec->objBlock->fileSpec = nullptr;
    fmDeleteFileSpec(spec);
    if (rc != RC_OK)
        TRACE(TR_API, "Error %d from ProcessObj of %s file '%s%s%s'\n", rc, kindText(kind), name->fs, name->hl,
              name->ll);
    return rc;
}

// A caller's data block: version 1 and, when it holds bytes, a buffer -> 0, 2065 or 109.
int checkDataBlock(DataBlk *data)
{
    if (!data) return RC_OK;
    if (data->version != DataBlkVersion) return VRK_RC_UNSUPPORTED_VERSION;
    // Cleared before anything is sent, so a call that fails later reports 0 bytes taken.
    data->numBytes = 0;
    return data->bufferLen && !data->bufferPtr ? RC_INVALID_ARG : RC_OK;
}

// The compression marker of the object being sent (the data path refuses a handle without one).
uint16_t markerOf(const AnchorInfo *info)
{
    return info->sendRec ? info->sendRec->objBlock->compressMarker : static_cast<uint16_t>(API_MARKER_PLAIN);
}

} // namespace

int apiEndTxn(AnchorInfo *info)
{
    // Accepts a handle at any stage, with or without a transaction, and clears txnRec after
    // freeing it. That lets vrkBeginTxn call it first, its error paths call it, and vrkEndTxn call
    // it last without a second release.
    if (!info) return RC_OK;
    apiFreeSendRec(info);
    if (apiTxnRec *txn = info->txnRec) {
        if (txn->destination) VRK_FREE(txn->destination);
        vrDestroyConfirmSettings(txn->confirm);
        VRK_FREE(txn);
        info->txnRec = nullptr;
    }
    return RC_OK;
}

extern "C" int16_t vrkBeginTxn(vrkHandle handle)
{
    static const char op[] = "vrkBeginTxn";
    int rc = apiTraceEntry("vrkBeginTxn ENTRY: vrkHandle=%d", static_cast<int>(handle));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_BEGINTXN, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(1);
    AnchorInfo *info = anchor->info;
    Sess_o *sess = info->sess;
    // The session is checked before a transaction is prepared, so a failure here leaves the
    // handle's records alone.
    rc = CheckSession(sess, 1);
    if (rc != RC_OK) return finish(op, rc);

    // Drops whatever an earlier transaction left, so the object count starts at 0 and no
    // destination is set.
    apiEndTxn(info);
    auto *txn = static_cast<apiTxnRec *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(apiTxnRec))));
    if (!txn) return finish(op, RC_NO_MEMORY);
    info->txnRec = txn;
    // The timeout is asked for only when the server has the enhanced function; otherwise 0 is
    // passed to the confirm settings.
    txn->serverTimeout = sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED)
                             ? sess->sessGetUint32(sess, SESS_U32_COMMTIMEOUT)
                             : 0;
    txn->confirm = vrCreateConfirmSettings(info->optObject->optP->compression, txn->serverTimeout,
                                           sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS));
    if (!txn->confirm) {
        apiEndTxn(info);
        return finish(op, RC_NO_MEMORY);
    }
    vrSetupConfirmThresholds(txn->confirm);
    vrStartTxnConfirmTimer(txn->confirm);

    rc = cuBeginTxn(sess);
    // The record goes again when the server refuses the verb. anFinishStateMachine is reached only
    // on the successful path.
    if (rc != RC_OK) {
        apiEndTxn(info);
        return finish(op, rc);
    }
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkSendObj(vrkHandle handle, uint32_t sendType, archSendBuff *sendBuff, objName *name,
                              objAttrRec *attr, DataBlk *data)
{
    static const char op[] = "vrkSendObj";
    int rc = apiTraceEntry(
        "vrkSendObj ENTRY: vrkHandle=%d sendType=%u sendBuff=%p objName='%.*s' '%.*s' '%.*s' owner='%.*s' "
        "sizeEst=%u:%u objCompressed=%s objInfoLen=%u objInfo=%p mcnameP='%.30s' DataBlk=%p",
        static_cast<int>(handle), static_cast<unsigned>(sendType), static_cast<void *>(sendBuff), kTraceNameMax,
        name ? name->fs : "", kTraceNameMax, name ? name->hl : "", kTraceNameMax, name ? name->ll : "",
        static_cast<int>(sizeof attr->owner), attr ? attr->owner : "", attr ? attr->sizeEst.hi : 0,
        attr ? attr->sizeEst.lo : 0, attr && attr->objCompressed ? "True" : "False", attr ? attr->objInfoLen : 0,
        attr ? static_cast<const void *>(attr->objInfo) : nullptr,
        attr && attr->version >= 2 && attr->mcnameP ? attr->mcnameP : "", static_cast<void *>(data));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    rc = checkDataBlock(data);
    if (rc != RC_OK) return finish(op, rc);
    Anchor *anchor = nullptr;
    // The handle is looked up without running the state machine, unlike in vrkBeginTxn, because
    // the argument check needs its options. Bad arguments are thus refused before the state
    // machine sees the event.
    rc = anFindAnchor(handle, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    AnchorInfo *info = anchor->info;
    rc = apiCheckSendArgs(sendType, sendBuff != nullptr, sendBuff ? sendBuff->description : nullptr, name, attr,
                          info->optObject->optP->allowWildcardCh == 1);
    if (rc != RC_OK) return finish(op, rc);
    rc = anRunStateMachine(anchor, AN_EV_SENDOBJ);
    if (rc != RC_OK) return finish(op, rc);
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(3);

    // Needs names already checked by apiCheckSendArgs, and comes before a send record is made, so
    // an unbound object costs nothing to refuse.
    if (!isBoundObject(info->bindRec, name)) return finish(op, VRK_RC_NOT_BOUND);
    rc = CheckMcOverride(anchor, sendType, attr);
    if (rc != RC_OK) return finish(op, rc);

    // One send record serves one object: a leftover is released before the new one takes its
    // place.
    apiFreeSendRec(info);
    info->sendRec = apiNewSendRec();
    if (!info->sendRec) return finish(op, RC_NO_MEMORY);
    TRACE(TR_API, "vrkSendObj: mcName = %s.\n", info->bindRec->mcName);
    if (data) TRACE(TR_API, "vrkSendObj: DataBlk Len = %lu.\n", static_cast<unsigned long>(data->bufferLen));

    rc = ProcessObj(anchor, sendType, sendBuff, name, attr, data);
    if (rc != RC_OK) {
        // The handle stays in the transaction; the object is forgotten.
        apiFreeSendRec(info);
        return finish(op, rc);
    }
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkSendData(vrkHandle handle, DataBlk *data)
{
    TRACE(TR_API_DETAIL, "vrkSendData ENTRY: vrkHandle=%d dataBlkptr=%p\n", static_cast<int>(handle),
          static_cast<void *>(data));
    int rc = checkDataBlock(data);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_SENDDATA, &anchor);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (data) TRACE(TR_API_DETAIL, "vrkSendData: DataBlk Len = %lu.\n", static_cast<unsigned long>(data->bufferLen));
    // An empty buffer sends nothing and leaves the object's stream as it is.
    if (data && data->bufferLen != 0) {
        AnchorInfo *info = anchor->info;
        uint32_t taken = 0;
        // The count goes to a local first and reaches the caller's block only on success; after a
        // failure numBytes keeps the 0 set by checkDataBlock.
        rc = apiSendData(info->sess, markerOf(info), &taken, data, anchor);
        if (rc != RC_OK) return static_cast<int16_t>(rc);
        data->numBytes = taken;
    }
    return static_cast<int16_t>(anFinishStateMachine(anchor));
}

extern "C" int16_t vrkEndSendObj(vrkHandle handle)
{
    static const char op[] = "vrkEndSendObj";
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(4);
    int rc = apiTraceEntry("vrkEndSendObj ENTRY: vrkHandle=%d", static_cast<int>(handle));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_ENDSENDOBJ, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    AnchorInfo *info = anchor->info;
    // This is the count prepareAndSend compares with the server's limit. It is raised before the
    // last data goes out, so an object whose ending fails is counted too.
    if (info->txnRec) ++info->txnRec->objCount;
    // The empty buffer ends the object's data: a compressed stream sends its last codes.
    DataBlk last{DataBlkVersion, 0, 0, nullptr};
    uint32_t taken = 0;
    rc = apiSendData(info->sess, markerOf(info), &taken, &last, anchor);
    // The send record is released and the state machine finished even when the last data failed,
    // so the handle does not stay inside the object. The send error takes precedence over the
    // state machine's code.
    apiFreeSendRec(info);
    int committed = anFinishStateMachine(anchor);
    return finish(op, rc != RC_OK ? rc : committed);
}

extern "C" int16_t vrkEndTxn(vrkHandle handle, uint8_t vote, uint16_t *reason)
{
    static const char op[] = "vrkEndTxn";
    int rc = apiTraceEntry("vrkEndTxn ENTRY: vrkHandle=%d vote=%d", static_cast<int>(handle), vote);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(2);
    Anchor *anchor = nullptr;
    rc = anFindAnchor(handle, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    uint8_t why;
    // The vote selects both the event and the reason that goes with it, 0 for commit and 3 for
    // abort. Any other vote is refused before the state machine runs.
    if (vote == TXN_VOTE_COMMIT) {
        rc = anRunStateMachine(anchor, AN_EV_ENDTXN_COMMIT);
        why = 0;
    } else if (vote == TXN_VOTE_ABORT) {
        rc = anRunStateMachine(anchor, AN_EV_ENDTXN_ABORT);
        why = kAbortReason;
    } else {
        return finish(op, VRK_RC_INVALID_VOTE);
    }
    if (rc != RC_OK) return finish(op, rc);

    AnchorInfo *info = anchor->info;
    // The vote and the reason go in by address and are read again afterwards, so a commit may come
    // back as an abort with a reason. The caller's own vote is left alone.
    uint8_t finalVote = vote;
    int result = cuEndTxn(info->sess, &finalVote, &why);
    if (reason) *reason = why;
    if (result != RC_OK || why != 0) TRACE(TR_API, "cuEndTxn: rc = %d, reason code = %d\n", result, why);
    // The call itself worked but the transaction was not kept, and that has to be visible to the
    // caller. An abort the application asked for gives this code too if the vote comes back as
    // abort.
    if (result == RC_OK && finalVote == TXN_VOTE_ABORT) result = VRK_RC_TXN_ABORTED;
    // The transaction's records go whatever the outcome was, and the state machine is finished.
    // The first failure in the order server, release, state machine is the one returned.
    int ended = apiEndTxn(info);
    if (result == RC_OK) result = ended;
    int committed = anFinishStateMachine(anchor);
    return finish(op, result != RC_OK ? result : committed);
}
