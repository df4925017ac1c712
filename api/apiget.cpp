// Getting objects back through the programming interface: the retrieve request (whole objects or byte ranges),
// the search of the server's stream for the object asked for, and the reader that turns the stream's verbs into
// the application's bytes. The reader is resumable at every byte: what is left of a verb stays in the session's
// verb buffer (nothing else is received while an object is open), and what the expander produced stays in the
// expansion buffer, until the caller's next buffer takes it.
#include "api/apiget.h"
#include <algorithm>
#include <cstring>
#include "api/apianchor.h"
#include "api/apitxn.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/mem/vrkmem.h"
#include "common/ut/byteorder.h"
#include "common/ut/instr.h"
#include "common/ut/lzw.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// Lengths of the object stream's fixed verbs.
constexpr uint32_t kBeginObjDataLen = vbFixedLen(VB_BeginObjData), kEndObjDataLen = vbFixedLen(VB_EndObjData);
constexpr uint32_t kEndTxnLen = vbFixedLen(VB_EndTxn);

// Expansion buffer: one verb's worth of data.
constexpr uint32_t kExpandPlain = 32768, kExpandLarge = 1048564;
constexpr uint16_t kExpandBits = 16;

// The structured stream of the application's data, and the bytes that precede that data in a stored object
// (compression flag, stream type, block header): a byte range asked of the server counts them.
constexpr uint16_t kStreamStructured = 2;
constexpr uint32_t kBlockHeaderLen = 9;
constexpr uint32_t kStoredPrefix = 11;

// Server reasons: the end of the data (not a failure).
constexpr uint8_t kReasonEnded = 5;
constexpr unsigned kPartialCapability = 3;
constexpr uint8_t kConfirmYes = 1;

int16_t finish(const char *operation, int rc) { return static_cast<int16_t>(apiTraceExit(operation, rc)); }

void releaseExpansion(apiGetRec *rec)
{
    if (rec->expBuf) VRK_FREE(rec->expBuf);
    rec->expBuf = nullptr;
    rec->expSize = 0;
    rec->expanded = rec->expPos = rec->expReset = 0;
}

void releaseExpander(apiGetRec *rec)
{
    releaseExpansion(rec);
    if (rec->expander) cmDeleteExpansion(rec->expander);
    rec->expander = nullptr;
}

// The rest of the stream is read and dropped -> 0 or the drain's failure.
int drain(Sess_o *sess, apiGetRec *rec)
{
    rec->streamOpen = 0;
    return cuFlushServerStream(sess);
}

void answerConfirm(Sess_o *sess)
{
    int rc = cuConfirmResp(sess, kConfirmYes);
    if (rc != RC_OK && (Trace[TR_VERBINFO] || Trace[TR_API_DETAIL])) trNlsPrintf(__FILE__, __LINE__, 20334, rc);
}

int unexpectedVerb(const vbView_t &v)
{
    trNlsLogPrintf(__FILE__, __LINE__, TR_API, 20345);
    trLogVerb(__FILE__, __LINE__, TR_API, v.verb);
    return RC_UNEXPECTED_ERRNO;
}

int receive(Sess_o *sess, apiGetRec *rec, vbView_t *v)
{
    int rc = cuRecvVerb(sess, v);
    if (rc != RC_OK) {
        TRACE(TR_API, "sessRecvVerb received rc = %d\n", rc);
        // Nothing further can be read in order: the stream is given up.
        rec->streamOpen = 0;
    }
    return rc;
}

// The server's EndTxn ends the whole stream.
int endOfStream(const vbView_t &v, apiGetRec *rec)
{
    rec->streamOpen = 0;
    rec->objectDone = 1;
    if (v.length < kEndTxnLen) return RC_PROTOCOL;
    if (v.verb[4] != TXN_VOTE_ABORT) return RC_MORE_DATA_END;
    const uint8_t reason = v.verb[5];
    TRACE(TR_API, "Server aborted transaction. Reason code: %d\n", reason);
    if (reason == kReasonEnded) return RC_MORE_DATA_END;
    // An abort without a reason is no success.
    return reason != 0 ? reason : static_cast<int>(RC_PROTOCOL);
}

// The object's data has ended with the reason of its EndObjData.
int endOfObject(apiGetRec *rec)
{
    releaseExpansion(rec);
    rec->pending = API_PENDING_NONE;
    rec->objectDone = 1;
    if (rec->endReason == 0) return RC_MORE_DATA_END;
    TRACE(TR_API, "Server aborted sub-transaction. Reason code: %d\n", rec->endReason);
    return rec->endReason == kReasonEnded ? static_cast<int>(RC_MORE_DATA_END) : rec->endReason;
}

// Passes source bytes through the structured stream into the caller's buffer: the stream-type byte and the
// block headers are taken off, block data is appended while the buffer has room -> 0, or 150 for a stream of
// another type. *used: source bytes taken.
int ApiWrite(apiGetRec *rec, const unsigned char *src, uint32_t length, DataBlk *data, uint32_t *used)
{
    uint32_t at = 0;
    int rc = RC_OK;
    while (at < length) {
        if (!rec->headerSeen) {
            rec->streamType = src[at++];
            rec->headerSeen = 1;
            continue;
        }
        if (rec->streamType != kStreamStructured) {
            TRACE(TR_API, "ApiWrite: unknown structured data type (%d)\n", rec->streamType);
            rc = VRK_RC_UNKNOWN_STREAM;
            break;
        }
        if (!rec->inBlock) {
            uint32_t n = std::min<uint32_t>(kBlockHeaderLen - rec->gathered, length - at);
            memcpy(rec->blockHeader + rec->gathered, src + at, n);
            rec->gathered = static_cast<uint16_t>(rec->gathered + n);
            at += n;
            if (rec->gathered < kBlockHeaderLen) break;
            rec->remaining = uint64_t{GetFour(rec->blockHeader + 1)} << 32 | GetFour(rec->blockHeader + 5);
            rec->gathered = 0;
            rec->inBlock = rec->remaining != 0;
            continue;
        }
        const uint32_t room = data->bufferLen - data->numBytes;
        if (room == 0) break;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>({length - at, room, rec->remaining}));
        memcpy(data->bufferPtr + data->numBytes, src + at, n);
        data->numBytes += n;
        at += n;
        rec->remaining -= n;
        if (rec->remaining == 0) rec->inBlock = 0;
    }
    *used = at;
    return rc;
}

// Makes the expander and its buffer for a compressed object -> 0, or 102 or the initialisation's failure
// (the stream drained first).
int startExpander(Sess_o *sess, apiGetRec *rec)
{
    rec->expander = cmNewExpansion();
    if (!rec->expander) {
        int rc = drain(sess, rec);
        return rc != RC_OK ? rc : static_cast<int>(RC_NO_MEMORY);
    }
    TRACE(TR_API, "Expanding file while restoring\n");
    rec->expSize = sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS) ? kExpandLarge : kExpandPlain;
    rec->expBuf = static_cast<unsigned char *>(VRK_CALLOC(1, static_cast<int32_t>(rec->expSize)));
    if (!rec->expBuf) {
        releaseExpander(rec);
        int rc = drain(sess, rec);
        return rc != RC_OK ? rc : static_cast<int>(RC_NO_MEMORY);
    }
    int rc = rec->expander->init(rec->expander, kExpandBits);
    if (rc != RC_OK) {
        releaseExpander(rec);
        int drained = drain(sess, rec);
        return drained != RC_OK ? drained : rc;
    }
    return RC_OK;
}

// One call of the expander over the input (none: flush) -> 0 with *done set when the expanded data has ended,
// or the expander's failure. A full output buffer is marked to be started again once it has been passed on.
int expandStep(apiGetRec *rec, const unsigned char *in, uint32_t inLength, int *status, bool *done)
{
    uint32_t produced = 0;
    *status = 0;
    *done = false;
    int rc = rec->expander->expand(rec->expander, in, inLength, rec->expBuf, rec->expSize, &produced, status);
    if (rc == RC_MORE_DATA_END || *status == CM_STREAM_DONE) {
        *done = true;
        return RC_OK;
    }
    if (rc != RC_OK) return rc;
    rec->expanded = produced;
    if (*status == CM_OUTPUT_READY) rec->expReset = 1;
    return RC_OK;
}

// The expander's own failures on the object's data.
int expanderFailure(Sess_o *sess, apiGetRec *rec, int rc)
{
    if (rc == CM_RC_TOO_WIDE) {
        TRACE(TR_API, "File was compressed with more LZW bits than this\n");
        TRACE(TR_API, "expander could handle.\n");
        releaseExpander(rec);
        int drained = drain(sess, rec);
        return drained != RC_OK ? drained : rc;
    }
    TRACE(TR_API, "Got a rc = %d\n", rc);
    return rc;
}

// A Data or ExtendedData verb of the object.
int takeData(Sess_o *sess, apiGetRec *rec, const vbView_t &v)
{
    uint32_t start = vbGetHeader(v.verb).headerLen;
    const uint32_t end = v.length;
    if (end < start) return RC_PROTOCOL;
    if (rec->firstData) {
        if (start == end) return RC_OK;
        rec->compressed = v.verb[start] != 0;
        ++start;
        rec->firstData = 0;
        if (rec->compressed) {
            int rc = startExpander(sess, rec);
            if (rc != RC_OK) return rc;
        }
    }
    rec->pendingPos = start;
    rec->pendingEnd = end;
    if (!rec->compressed) {
        rec->pending = start < end ? API_PENDING_PLAIN : API_PENDING_NONE;
        return RC_OK;
    }
    if (start == end) return RC_OK;
    int status;
    bool done;
    int rc = expandStep(rec, v.verb + start, end - start, &status, &done);
    if (rc == CM_RC_BAD_MAGIC) {
        TRACE(TR_API, "Assumed compressed file not compressed\n");
        TRACE(TR_API, "Restoring file data without expanding\n");
        TRACE(TR_API, "This shouldn't happen any more!!!\n");
        releaseExpander(rec);
        rec->compressed = 0;
        rec->pending = API_PENDING_PLAIN;
        return RC_OK;
    }
    if (rc != RC_OK) return expanderFailure(sess, rec, rc);
    rec->pending = !done && status == CM_OUTPUT_READY ? API_PENDING_EXPAND : API_PENDING_NONE;
    return RC_OK;
}

// Receives the object's next verb and takes it in -> 0 to go on, or the object's result.
int nextVerb(Sess_o *sess, apiGetRec *rec)
{
    vbView_t v;
    int rc = receive(sess, rec, &v);
    if (rc != RC_OK) return rc;
    switch (cuVerbType(v)) {
    case VB_Data:
    case VB_ExtendedData: return takeData(sess, rec, v);
    case VB_PartialObjData: {
        // Raw bytes of a byte range: no flag, no stream header, no block header.
        const uint32_t start = vbGetHeader(v.verb).headerLen;
        if (v.length < start) return RC_PROTOCOL;
        rec->firstData = 0;
        rec->headerSeen = 1;
        rec->streamType = kStreamStructured;
        rec->inBlock = 1;
        rec->remaining = v.length - start;
        rec->pendingPos = start;
        rec->pendingEnd = v.length;
        rec->pending = start < v.length ? API_PENDING_PLAIN : API_PENDING_NONE;
        if (rec->remaining == 0) rec->inBlock = 0;
        return RC_OK;
    }
    case VB_Confirm: answerConfirm(sess); return RC_OK;
    case VB_EndTxn: return endOfStream(v, rec);
    case VB_EndObjData:
        if (v.length < kEndObjDataLen) return RC_PROTOCOL;
        rec->endReason = v.verb[12];
        if (rec->compressed && rec->expander && !rec->firstData) {
            rec->pending = API_PENDING_FLUSH;
            return RC_OK;
        }
        return endOfObject(rec);
    default: return unexpectedVerb(v);
    }
}

uint8_t mountWaitByte(uint32_t mountWait) { return mountWait ? CU_MOUNTWAIT_YES : CU_MOUNTWAIT_NO; }

// Builds and sends the retrieve request: ObjRtrv, or ObjRtrvPartial when byte ranges are asked for.
int ApiObjRtrv(Sess_o *sess, const vrUint64_t *ids, uint32_t count, uint8_t repository, uint32_t mountWait,
               const partialEntryRec *partial)
{
    if (!partial) return cuObjRtrv(sess, ids, count, repository, mountWaitByte(mountWait));
    if (!sess->sessTestFuncMap(sess, kPartialCapability)) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_API, 20129);
        return VRK_RC_NO_PARTIAL_RETRIEVE;
    }
    auto *entries = static_cast<cuPartialEntry_t *>(VRK_CALLOC(count, static_cast<int32_t>(sizeof(cuPartialEntry_t))));
    if (!entries) return RC_NO_MEMORY;
    for (uint32_t i = 0; i < count; ++i) {
        const partialEntryRec &p = partial[i];
        entries[i].id = ids[i];
        entries[i].length = p.length;
        entries[i].offset = p.offset;
        // The server counts the range in the stored data, whose first bytes precede the application's.
        if (p.offset.hi || p.offset.lo || p.length.hi || p.length.lo) {
            const uint64_t at = (uint64_t{p.offset.hi} << 32 | p.offset.lo) + kStoredPrefix;
            entries[i].offset = {static_cast<uint32_t>(at >> 32), static_cast<uint32_t>(at)};
        }
    }
    int rc = cuObjRtrvPartial(sess, entries, count, repository, mountWaitByte(mountWait));
    VRK_FREE(entries);
    return rc;
}

apiGetRec *getRecOf(Anchor *anchor) { return anchor->info->getRec; }

} // namespace

void InitGetInfo(apiGetRec *rec)
{
    releaseExpander(rec);
    rec->objectDone = 0;
    rec->firstData = 1;
    rec->compressed = 0;
    rec->endReason = 0;
    rec->pending = API_PENDING_NONE;
    rec->pendingPos = rec->pendingEnd = 0;
    rec->headerSeen = 0;
    rec->streamType = 0;
    rec->inBlock = 0;
    rec->gathered = 0;
    rec->remaining = 0;
}

void apiFreeGetRec(AnchorInfo *info)
{
    apiGetRec *rec = info ? info->getRec : nullptr;
    if (!rec) return;
    releaseExpander(rec);
    VRK_FREE(rec);
    info->getRec = nullptr;
}

int SearchObj(Sess_o *sess, apiGetRec *rec, const vrUint64_t *objId)
{
    if (!rec->streamOpen) return RC_MORE_DATA_END;
    for (;;) {
        vbView_t v;
        int rc = receive(sess, rec, &v);
        if (rc != RC_OK) return rc;
        switch (cuVerbType(v)) {
        case VB_Data:
        case VB_ExtendedData:
        case VB_EndObjData:
        case VB_PartialObjData: continue; // the data of an object passed over
        case VB_Confirm: answerConfirm(sess); continue;
        case VB_EndTxn: return endOfStream(v, rec);
        case VB_BeginObjData:
            if (v.length < kBeginObjDataLen) return RC_PROTOCOL;
            if (GetFour(v.verb + 4) == objId->hi && GetFour(v.verb + 8) == objId->lo) return RC_OK;
            continue;
        default: return unexpectedVerb(v);
        }
    }
}

int apiReadObject(Sess_o *sess, apiGetRec *rec, DataBlk *data)
{
    if (rec->objectDone) return RC_MORE_DATA_END;
    for (;;) {
        if (data->numBytes >= data->bufferLen) return VRK_RC_MORE_DATA;
        uint32_t used = 0;
        int rc;
        if (rec->expPos < rec->expanded) {
            rc = ApiWrite(rec, rec->expBuf + rec->expPos, rec->expanded - rec->expPos, data, &used);
            rec->expPos += used;
            if (rc != RC_OK) return rc;
            continue;
        }
        if (rec->expReset) rec->expanded = rec->expPos = rec->expReset = 0;
        int status;
        bool done;
        switch (rec->pending) {
        case API_PENDING_PLAIN: {
            const unsigned char *verb = sess->sessGetBufferP(sess);
            rc = ApiWrite(rec, verb + rec->pendingPos, rec->pendingEnd - rec->pendingPos, data, &used);
            rec->pendingPos += used;
            if (rc != RC_OK) return rc;
            if (rec->pendingPos == rec->pendingEnd) rec->pending = API_PENDING_NONE;
            continue;
        }
        case API_PENDING_EXPAND:
            // The expander goes on in the verb's data it holds.
            rc = expandStep(rec, nullptr, 0, &status, &done);
            if (rc != RC_OK) return expanderFailure(sess, rec, rc);
            if (done || status != CM_OUTPUT_READY) rec->pending = API_PENDING_NONE;
            continue;
        case API_PENDING_FLUSH:
            rc = expandStep(rec, nullptr, 0, &status, &done);
            if (rc != RC_OK) return expanderFailure(sess, rec, rc);
            // What the last call produced is passed on before the object ends.
            if (done || status != CM_OUTPUT_READY) rec->pending = API_PENDING_END;
            continue;
        case API_PENDING_END: return endOfObject(rec);
        case API_PENDING_NONE:
            rc = nextVerb(sess, rec);
            if (rc != RC_OK) return rc;
            continue;
        }
    }
}

extern "C" int16_t vrkBeginGetData(vrkHandle handle, uint32_t mountWait, uint32_t getType, vrkGetList *list)
{
    static const char op[] = "vrkBeginGetData";
    int rc = apiTraceEntry("vrkBeginGetData ENTRY: vrkHandle=%d getType=%d mountWait: %d NumOfObjects=%d",
                           static_cast<int>(handle), static_cast<int>(getType), static_cast<int>(mountWait),
                           list ? static_cast<int>(list->numObjId) : 0);
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anFindAnchor(handle, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    if (list && list->version == vrkGetListPORVer && list->numObjId > VRK_MAX_PARTIAL_OBJIDS) {
        TRACE(TR_API, "vrkBeginGetData: vrkGetListPORVer numObjId (%ul) exceeds the max (%d).\n", list->numObjId,
              VRK_MAX_PARTIAL_OBJIDS);
        return finish(op, VRK_RC_TOO_MANY_OBJIDS);
    }
    if (list && list->version != vrkGetListPORVer && list->numObjId > VRK_MAX_GET_OBJIDS) {
        TRACE(TR_API, "vrkBeginGetData: numObjId (%ul) exceeds the max (%d).\n", list->numObjId, VRK_MAX_GET_OBJIDS);
        return finish(op, VRK_RC_TOO_MANY_OBJIDS);
    }
    rc = anRunStateMachine(anchor, AN_EV_BEGINGETDATA);
    if (rc != RC_OK) return finish(op, rc);
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(7);
    AnchorInfo *info = anchor->info;
    Sess_o *sess = info->sess;
    rc = CheckSession(sess, 1);
    if (rc != RC_OK) return finish(op, rc);
    if (!list) return finish(op, VRK_RC_EMPTY_OBJID_LIST);
    if (list->version < 1 || list->version > vrkGetListPORVer) return finish(op, VRK_RC_UNSUPPORTED_VERSION);
    const bool partial = list->version == vrkGetListPORVer;
    if (!list->objId || list->numObjId == 0 || (partial && !list->partialObjData))
        return finish(op, VRK_RC_EMPTY_OBJID_LIST);

    // The record is made before the request goes: a stream the handle could not follow is never started.
    apiFreeGetRec(info);
    info->getRec = static_cast<apiGetRec *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(apiGetRec))));
    if (!info->getRec) return finish(op, RC_NO_MEMORY);
    const uint8_t repository = getType == VRK_GET_BACKUP ? CU_REPOS_BACKUP : CU_REPOS_ARCHIVE;
    rc = apiRequestInTxn(sess, "vrkBeginRestore", [&] {
        return ApiObjRtrv(sess, list->objId, list->numObjId, repository, mountWait,
                          partial ? list->partialObjData : nullptr);
    });
    if (rc != RC_OK) {
        TRACE(TR_API, "vrkBeginGetData: ApiObjRtrv received rc = %d\n", rc);
        apiFreeGetRec(info);
        return finish(op, rc);
    }
    info->getRec->streamOpen = 1;
    info->getRec->mountWait = mountWait;
    InitGetInfo(info->getRec);
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkGetObj(vrkHandle handle, vrUint64_t *objId, DataBlk *data)
{
    static const char op[] = "vrkGetObj";
    int rc = apiTraceEntry("vrkGetObj ENTRY: vrkHandle=%d objId:%lu %lu dataBlkPtr: %p", static_cast<int>(handle),
                           objId ? static_cast<unsigned long>(objId->hi) : 0UL,
                           objId ? static_cast<unsigned long>(objId->lo) : 0UL, static_cast<void *>(data));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_GETOBJ, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(9);
    apiGetRec *rec = getRecOf(anchor);
    if (!rec) return finish(op, VRK_RC_BAD_CALL_SEQUENCE);
    if (!objId) return finish(op, RC_INVALID_ARG);
    // The buffer is checked before the stream is searched: a refusal must not lose the object found.
    if (data) {
        if (data->version != DataBlkVersion) return finish(op, VRK_RC_UNSUPPORTED_VERSION);
        data->numBytes = 0;
    }
    Sess_o *sess = anchor->info->sess;
    rc = SearchObj(sess, rec, objId);
    InitGetInfo(rec);
    if (rc == RC_OK) {
        rc = VRK_RC_MORE_DATA;
        if (data && data->bufferLen && data->bufferPtr) rc = apiReadObject(sess, rec, data);
    } else if (rc == RC_MORE_DATA_END) {
        rec->objectDone = 1;
    }
    TRACE(TR_API, "vrkGetObj: DataBlk.numBytes = %lu.\n", data ? static_cast<unsigned long>(data->numBytes) : 0UL);
    if (rc == VRK_RC_MORE_DATA || rc == RC_MORE_DATA_END) {
        int committed = anFinishStateMachine(anchor);
        if (committed != RC_OK) return finish(op, committed);
    }
    return finish(op, rc);
}

extern "C" int16_t vrkGetData(vrkHandle handle, DataBlk *data)
{
    static const char op[] = "vrkGetData";
    int rc = apiTraceEntry("vrkGetData ENTRY: vrkHandle=%d dataBlkPtr: %p", static_cast<int>(handle),
                           static_cast<void *>(data));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    if (!data) return finish(op, VRK_RC_NULL_DATABLK);
    if (data->version != DataBlkVersion) return finish(op, VRK_RC_UNSUPPORTED_VERSION);
    if (data->bufferLen == 0) return finish(op, VRK_RC_ZERO_BUFFER_LEN);
    if (!data->bufferPtr) return finish(op, VRK_RC_NULL_BUFFER_PTR);
    data->numBytes = 0;
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_GETDATA, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    apiGetRec *rec = getRecOf(anchor);
    if (!rec) return finish(op, VRK_RC_BAD_CALL_SEQUENCE);
    rc = apiReadObject(anchor->info->sess, rec, data);
    TRACE(TR_API, "vrkGetData: DataBlk.numBytes = %lu.\n", static_cast<unsigned long>(data->numBytes));
    if (rc == VRK_RC_MORE_DATA || rc == RC_MORE_DATA_END) {
        int committed = anFinishStateMachine(anchor);
        if (committed != RC_OK) return finish(op, committed);
    }
    return finish(op, rc);
}

extern "C" int16_t vrkEndGetObj(vrkHandle handle)
{
    static const char op[] = "vrkEndGetObj";
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(10);
    int rc = apiTraceEntry("vrkEndGetObj ENTRY: vrkHandle=%d", static_cast<int>(handle));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_ENDGETOBJ, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    // The rest of the object's data stays in the stream; the next search passes over it.
    if (apiGetRec *rec = getRecOf(anchor)) {
        releaseExpander(rec);
        rec->pending = API_PENDING_NONE;
        rec->objectDone = 1;
    }
    return finish(op, anFinishStateMachine(anchor));
}

extern "C" int16_t vrkEndGetData(vrkHandle handle)
{
    static const char op[] = "vrkEndGetData";
    if (Trace[TR_INSTR_API]) trPrintInstrAPI(8);
    int rc = apiTraceEntry("vrkEndGetData ENTRY: vrkHandle=%d", static_cast<int>(handle));
    if (rc != RC_OK) return static_cast<int16_t>(rc);
    Anchor *anchor = nullptr;
    rc = anEnter(handle, AN_EV_ENDGETDATA, &anchor);
    if (rc != RC_OK) return finish(op, rc);
    AnchorInfo *info = anchor->info;
    int drained = RC_OK;
    if (apiGetRec *rec = info->getRec) {
        if (rec->streamOpen) {
            drained = drain(info->sess, rec);
            if (drained != RC_OK) TRACE(TR_API, "vrkEndGetData: cuFlushServerStream rc = %d\n", drained);
        }
        apiFreeGetRec(info);
    }
    int committed = anFinishStateMachine(anchor);
    return finish(op, drained != RC_OK ? drained : committed);
}
