// Object data path of the programming interface: the caller's buffers become the object's data stream in Data
// verbs built in the session's one verb buffer. The plain path copies straight from the caller's buffer into
// the verb; the compressed path stages the caller's bytes and lets the LZW compressor fill the verb. Either
// path asks the server to confirm between verbs once the transaction's confirm timer has popped.
#include "api/apidata.h"
#include <algorithm>
#include <cstring>
#include "api/apianchor.h"
#include "api/apitxn.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/confirm.h"
#include "common/cu/cutxn.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/ut/byteorder.h"
#include "common/ut/lzw.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// Data bytes of one Data verb: behind the 4-byte header, or behind the 12-byte extended header.
constexpr uint32_t kPlainRoom = 32764;
constexpr uint32_t kLargeRoom = 1048564;
constexpr uint16_t kCompressBits = 12;

constexpr unsigned char kStreamHeader[API_STREAM_HDR_LEN] = {2, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// How the session's Data verbs are framed.
struct VerbFrame {
    bool large;
    uint32_t header;
    uint32_t room; // data bytes behind the header
};

VerbFrame frameOf(Sess_o *sess)
{
    bool large = sess->sessGetBool(sess, SESS_BOOL_LARGEBUFFERS) != 0;
    VerbFrame f{large, large ? VB_EXT_HDR_LEN : VB_HDR_LEN, large ? kLargeRoom : kPlainRoom};
    // Never more than the session's verb buffer holds behind the header.
    uint32_t size = sessGetBufferSize(sess);
    if (size < f.header + f.room) f.room = size > f.header ? size - f.header : 0;
    return f;
}

// Frames the dataLen bytes behind the header of the verb buffer and sends them.
int sendDataVerb(Sess_o *sess, unsigned char *verb, const VerbFrame &f, uint32_t dataLen, const char *who)
{
    uint32_t length = f.header + dataLen;
    if (f.large) vbSetExtHeader(verb, VB_ExtendedData, length);
    else vbSetHeader(verb, VB_Data, length);
    TRACE(TR_API_DETAIL, "%s: Sending a %u byte DataVerb.\n", who, static_cast<unsigned>(length));
    return sess->sessSendVerb(sess, verb);
}

// Asks the server to confirm when the transaction's timer has popped, then counts it and restarts the timer.
int confirmIfDue(Sess_o *sess, Anchor *anchor, const char *who)
{
    apiTxnRec *txn = anchor->info->txnRec;
    if (!txn || !vrHasTxnConfirmTimerPopped(txn->confirm)) return RC_OK;
    TRACE(TR_API_DETAIL, "%s: issue cuConfirm.\n", who);
    int rc = cuConfirm(sess);
    if (rc != RC_OK) {
        TRACE(TR_API_DETAIL, "%s: cuConfirm rc = %d\n", who, rc);
        return rc;
    }
    vrIncrNumberOfConfirmsDone(txn->confirm);
    vrStartTxnConfirmTimer(txn->confirm);
    return RC_OK;
}

bool compressAlways(const Anchor *anchor)
{
    const optionObject *o = anchor->info->optObject;
    return o && o->optP && o->optP->compressal != 0;
}

// Makes the compressor and its staging buffer for the object's first compressed call -> 0 or 154 (or the
// initialisation's own failure).
int startCompression(apiSendRec *rec, uint32_t stagingSize)
{
    if (!rec->compressor) {
        cmCompression_t *cm = cmNewCompression();
        if (!cm) return RC_COMPRESS_START;
        int rc = cm->init(cm, kCompressBits);
        if (rc != RC_OK) {
            cmDeleteCompression(cm);
            return rc == RC_NO_MEMORY ? RC_COMPRESS_START : rc;
        }
        rec->compressor = cm;
    }
    if (!rec->staging) {
        rec->staging = static_cast<unsigned char *>(VRK_MALLOC(static_cast<int32_t>(stagingSize)));
        if (!rec->staging) return RC_COMPRESS_START;
        rec->stagingSize = stagingSize;
    }
    return RC_OK;
}

// The object grew while compressing -> true when the send must stop (COMPRESSALWAYS off).
bool grewStops(const Anchor *anchor, const char *when, const char *goesOn, bool *noted)
{
    if (!compressAlways(anchor)) {
        TRACE(TR_API_DETAIL, "%s\n", when);
        TRACE(TR_API_DETAIL, "COMPRESSALways=NO: return error code\n");
        return true;
    }
    if (!*noted) {
        TRACE(TR_API_DETAIL, "%s\n", when);
        TRACE(TR_API_DETAIL, "%s\n", goesOn);
    }
    *noted = true;
    return false;
}

} // namespace

apiSendRec *apiNewSendRec()
{
    auto *rec = static_cast<apiSendRec *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(apiSendRec))));
    if (!rec) return nullptr;
    rec->objBlock = static_cast<apiObjBlock *>(VRK_CALLOC(1, static_cast<int32_t>(sizeof(apiObjBlock))));
    if (!rec->objBlock) {
        VRK_FREE(rec);
        return nullptr;
    }
    rec->markerPending = 1;
    return rec;
}

void apiFreeSendRec(AnchorInfo *info)
{
    apiSendRec *rec = info ? info->sendRec : nullptr;
    if (!rec) return;
    if (rec->attrBlock) VRK_FREE(rec->attrBlock);
    if (rec->compressor) cmDeleteCompression(rec->compressor);
    if (rec->staging) VRK_FREE(rec->staging);
    if (apiObjBlock *block = rec->objBlock) {
        if (block->description) VRK_FREE(block->description);
        if (block->fileSpec) fmDeleteFileSpec(block->fileSpec);
        VRK_FREE(block);
    }
    VRK_FREE(rec);
    info->sendRec = nullptr;
}

void ApiAttribToNet(unsigned char *dest, uint16_t objInfoLen, uint32_t sizeEstHi, uint32_t sizeEstLo,
                    uint16_t *headerLen)
{
    dest[0] = 5;
    dest[1] = 5;
    dest[2] = API_ATTR_HDR_LEN;
    SetTwo(dest + 3, objInfoLen);
    dest[5] = 12;
    dest[6] = 255;
    dest[7] = 2;
    SetFour(dest + 8, sizeEstHi);
    SetFour(dest + 12, sizeEstLo);
    SetTwo(dest + 16, 1);
    SetTwo(dest + 18, 0);
    if (headerLen) *headerLen = API_ATTR_HDR_LEN;
}

uint16_t apiBuildAttrBlock(unsigned char *dest, const objAttrRec *attr)
{
    uint16_t headerLen = 0;
    ApiAttribToNet(dest, attr->objInfoLen, attr->sizeEst.hi, attr->sizeEst.lo, &headerLen);
    if (attr->objInfoLen) memcpy(dest + headerLen, attr->objInfo, attr->objInfoLen);
    return static_cast<uint16_t>(headerLen + attr->objInfoLen);
}

int ApiObjRead(const char *source, uint32_t sourceLen, unsigned char *dest, uint32_t room, uint32_t *placed,
               uint32_t *used, Anchor *anchor)
{
    *placed = 0;
    *used = 0;
    apiSendRec *rec = anchor->info->sendRec;
    if (!rec->headerWritten) {
        if (room < API_STREAM_HDR_LEN) return RC_OK;
        memcpy(dest, kStreamHeader, API_STREAM_HDR_LEN);
        rec->headerWritten = 1;
        *placed = API_STREAM_HDR_LEN;
        dest += API_STREAM_HDR_LEN;
        room -= API_STREAM_HDR_LEN;
        if (room == 0) return RC_OK;
    }
    if (sourceLen == 0) return RC_MORE_DATA_END;
    uint32_t n = std::min(sourceLen, room);
    memcpy(dest, source, n);
    *placed += n;
    *used = n;
    return RC_OK;
}

int UncompressedObjSend(Sess_o *sess, const char *data, uint32_t length, unsigned char *verb, uint32_t *taken,
                        Anchor *anchor)
{
    static const char who[] = "UncompressedObjSend";
    *taken = 0;
    apiSendRec *rec = anchor->info->sendRec;
    const VerbFrame f = frameOf(sess);
    if (f.room <= API_STREAM_HDR_LEN) return RC_INVALID_ARG;
    unsigned char *area = verb + f.header;
    uint32_t skip = rec->markerPending ? 1 : 0;
    uint32_t placed = 0, used = 0;
    int rc = ApiObjRead(data, length, area + skip, f.room - skip, &placed, &used, anchor);
    while (rc == RC_OK) {
        uint32_t verbLen = placed;
        if (rec->markerPending) {
            area[0] = API_MARKER_PLAIN;
            ++verbLen;
            rec->markerPending = 0;
        }
        rec->inBytes += verbLen;
        rc = confirmIfDue(sess, anchor, who);
        if (rc != RC_OK) return rc;
        TRACE(TR_API_DETAIL, "SendData:  readLen = %d\n", static_cast<int>(verbLen));
        *taken += used;
        rc = sendDataVerb(sess, verb, f, verbLen, who);
        if (rc != RC_OK) return rc;
        rec->outBytes += verbLen;
        data += used;
        length -= used;
        rc = ApiObjRead(data, length, area, f.room, &placed, &used, anchor);
    }
    return rc == RC_MORE_DATA_END ? RC_OK : rc;
}

int CompressedObjSend(Sess_o *sess, const char *data, uint32_t length, unsigned char *verb, uint16_t marker,
                      uint32_t *taken, Anchor *anchor)
{
    static const char who[] = "CompressedObjSend";
    *taken = 0;
    apiSendRec *rec = anchor->info->sendRec;
    const VerbFrame f = frameOf(sess);
    if (f.room <= API_STREAM_HDR_LEN) return RC_INVALID_ARG;
    // An object that never had a data byte ends without any Data verb, as a plain one does.
    if (!rec->headerWritten && length == 0) return RC_OK;
    int rc = startCompression(rec, f.room);
    if (rc != RC_OK) return rc;
    cmCompression_t *cm = rec->compressor;
    unsigned char *area = verb + f.header;

    // Takes the next piece of the caller's buffer into the staging buffer -> 0, or 121 when it is exhausted.
    uint32_t staged = 0;
    auto stage = [&]() -> int {
        uint32_t used = 0;
        int read = ApiObjRead(data, length, rec->staging, rec->stagingSize, &staged, &used, anchor);
        if (read != RC_OK) return read;
        data += used;
        length -= used;
        *taken += used;
        rec->inBytes += staged;
        return RC_OK;
    };

    // The empty buffer that ends the object adds no input: the compressor then flushes its last codes.
    const bool ending = length == 0;
    if (!ending && (rc = stage()) != RC_OK) return rc;
    bool grewNoted = false;
    for (;;) {
        uint32_t skip = rec->markerPending ? 1 : 0;
        uint32_t produced = 0;
        int status = 0;
        rc = cm->compress(cm, rec->staging, ending ? 0 : staged, area + skip, f.room - skip, &produced, &status);
        if (rc == RC_MORE_DATA_END || status == CM_STREAM_DONE) return RC_OK;
        if (rc != RC_OK) return rc;

        if (status == CM_INPUT_USED) {
            if (ending) continue;
            if ((rc = confirmIfDue(sess, anchor, who)) != RC_OK) return rc;
            // The compressor keeps its state and its output so far for the caller's next buffer.
            rc = stage();
            if (rc == RC_MORE_DATA_END) return RC_OK;
            if (rc != RC_OK) return rc;
            if ((rc = confirmIfDue(sess, anchor, who)) != RC_OK) return rc;
            continue;
        }
        if (status != CM_OUTPUT_READY) return RC_PROTOCOL;
        if ((rc = confirmIfDue(sess, anchor, who)) != RC_OK) return rc;
        if (produced == 0) continue;

        if (rec->markerPending) {
            if (rec->inBytes < produced &&
                grewStops(anchor, "File grew while compressing BEFORE first buffer sent to server.",
                          "COMPRESSALways=YES: Continuing compressed file send", &grewNoted))
                return RC_COMPRESS_GREW;
            area[0] = static_cast<unsigned char>(marker);
            ++rec->outBytes;
            rec->markerPending = 0;
        }
        rec->outBytes += produced;
        if (rec->outBytes > rec->inBytes &&
            grewStops(anchor, "File grew while compressing AFTER data has been sent to server.",
                      "COMPRESSALways=YES: Continuing file send", &grewNoted))
            return RC_COMPRESS_GREW;
        if ((rc = sendDataVerb(sess, verb, f, skip + produced, who)) != RC_OK) return rc;
    }
}

int apiSendData(Sess_o *sess, uint16_t marker, uint32_t *taken, const DataBlk *data, Anchor *anchor)
{
    *taken = 0;
    apiSendRec *rec = anchor && anchor->info ? anchor->info->sendRec : nullptr;
    if (!rec || !data) return RC_INVALID_ARG;
    // A stream that broke off cannot go on: its next bytes would land after a gap.
    if (rec->failure != RC_OK) return rec->failure;
    unsigned char *verb = sess->sessGetBufferP(sess);
    int rc = marker != API_MARKER_PLAIN
                 ? CompressedObjSend(sess, data->bufferPtr, data->bufferLen, verb, marker, taken, anchor)
                 : UncompressedObjSend(sess, data->bufferPtr, data->bufferLen, verb, taken, anchor);
    rec->objBlock->bytesSent = *taken;
    if (rc != RC_OK) rec->failure = rc;
    return rc;
}
