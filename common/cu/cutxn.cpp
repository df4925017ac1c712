// Transaction verbs. The small verbs are built in buffers of their own, never in the verb buffer, so they can
// go out in the middle of a data transfer or a server stream whose verb sits there; EndTxn is built and its
// answer read in the verb buffer. Confirm's answer is read into an 8-byte area and a longer one is refused.
#include "common/cu/cutxn.h"
#include "common/com/sessobj.h"
#include "common/cu/cuverb.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t kConfirmAnswerArea = 8;

// Sends a verb of the given type whose body (at most 16 bytes) follows its header, built in a buffer of its own.
int sendSmall(Sess_o *sess, uint32_t type, std::initializer_list<unsigned char> body)
{
    unsigned char verb[VB_HDR_LEN + 16] = {};
    vbSetHeader(verb, type, static_cast<uint32_t>(VB_HDR_LEN + body.size()));
    std::copy(body.begin(), body.end(), verb + VB_HDR_LEN);
    return sess->sessSendVerb(sess, verb);
}

unsigned char byteOf(unsigned value, int shift) { return static_cast<unsigned char>(value >> shift); }

// The server's EndTxn in the verb buffer -> true with its vote and reason.
bool readEndTxn(const vbView_t &v, uint8_t *vote, uint8_t *reason)
{
    if (vbGetHeader(v.verb).type != VB_EndTxn || !vbHasFixed(v, vbFixedLen(VB_EndTxn))) return false;
    *vote = v.verb[4];
    *reason = v.verb[5];
    return true;
}

} // namespace

int cuBeginTxn(Sess_o *sess)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20439);
    return sendSmall(sess, VB_BeginTxn, {});
}

int cuBeginTxnEnhanced(Sess_o *sess, uint32_t first, uint32_t second)
{
    if (Trace[TR_VERBINFO])
        trPrintf(__FILE__, __LINE__, "cuBeginTxnEnhanced(%d.%d): Sending a BeginTxnEnhanced Verb.\n",
                 static_cast<int>(first), static_cast<int>(second));
    // Two 32-bit values, then eight bytes of zeros.
    return sendSmall(sess, VB_BeginTxnEnhanced,
                     {byteOf(first, 24), byteOf(first, 16), byteOf(first, 8), byteOf(first, 0), byteOf(second, 24),
                      byteOf(second, 16), byteOf(second, 8), byteOf(second, 0), 0, 0, 0, 0, 0, 0, 0, 0});
}

int cuEndTxn(Sess_o *sess, uint8_t *vote, uint8_t *reason)
{
    unsigned char *verb = sess->sessGetBufferP(sess);
    vbSetHeader(verb, VB_EndTxn, vbFixedLen(VB_EndTxn));
    verb[4] = *vote;
    verb[5] = *reason;
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20440, static_cast<unsigned>(*vote),
                    static_cast<unsigned>(*reason));
    int rc = sess->sessSendVerb(sess, verb);
    if (rc != 0) return rc;

    // A test aid: a pause counted in empty loops before the answer is read.
    clientOptions *options = sess->sessGetOptions(sess);
    if (options && options->endTxnWait > 0) {
        for (int32_t i = 0; i < options->endTxnWait; ++i) asm volatile("");
        fflush(stdout);
    }

    vbView_t v;
    rc = cuRecvVerb(sess, &v);
    if (rc != 0) return rc;
    uint8_t serverVote, serverReason;
    if (!readEndTxn(v, &serverVote, &serverReason)) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20441, vbGetHeader(v.verb).type);
        return RC_PROTOCOL;
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20442, static_cast<unsigned>(serverVote),
                    static_cast<unsigned>(serverReason));
    *vote = serverVote;
    *reason = serverReason;
    return RC_OK;
}

int cuGetEndTxn(Sess_o *sess, uint8_t *vote, uint8_t *reason)
{
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) return rc;
    uint8_t serverVote, serverReason;
    if (!readEndTxn(v, &serverVote, &serverReason)) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuGetEndTxn: Out of sequence verb: verb: %X\n",
                    vbGetHeader(v.verb).type);
        return RC_PROTOCOL;
    }
    if (Trace[TR_VERBINFO])
        trPrintf(__FILE__, __LINE__, "cuGetEndTxn: Received vote: %d, reason: %d\n", serverVote, serverReason);
    *vote = serverVote;
    *reason = serverReason;
    return RC_OK;
}

int cuConfirm(Sess_o *sess)
{
    unsigned char area[kConfirmAnswerArea];
    vbSetHeader(area, VB_Confirm, VB_HDR_LEN);
    trNlsTracePoint(__FILE__, __LINE__, TR_CONFIRM, 20100);
    int rc = sess->sessSendVerb(sess, area);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20101);
        return rc;
    }
    vbView_t v;
    rc = cuRecvInto(sess, area, sizeof area, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20102);
        return rc;
    }
    if (vbGetHeader(area).type != VB_ConfirmResp || !vbHasFixed(v, vbFixedLen(VB_ConfirmResp))) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20103);
        return RC_PROTOCOL;
    }
    if (area[4] == TXN_VOTE_COMMIT) {
        TRACE(TR_CONFIRM, "Confirm=Yes\n");
        return RC_OK;
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_CONFIRM, 20104);
    return RC_CONFIRM_NO;
}

int cuConfirmResp(Sess_o *sess, uint8_t vote)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20296, static_cast<unsigned>(vote));
    return sendSmall(sess, VB_ConfirmResp, {vote});
}

int cuConfirmRespNum(Sess_o *sess, uint8_t vote, uint16_t count)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 22182, static_cast<unsigned>(vote), static_cast<unsigned>(count));
    return sendSmall(sess, VB_ConfirmRespNum, {vote, byteOf(count, 8), byteOf(count, 0)});
}

int cuMediaMountResp(Sess_o *sess, uint8_t answer)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 22183, static_cast<unsigned>(answer));
    int rc = sendSmall(sess, VB_MediaMountResp, {answer});
    // 1 and 4: the server waits for the volume before it goes on.
    if (rc == 0 && (answer == 1 || answer == 4)) sessHoldAnswers(sess, SESS_HOLD_NEXT, true);
    return rc;
}

int cuEndTxnResp(Sess_o *sess, uint8_t vote, uint8_t reason)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 22184, static_cast<unsigned>(vote), static_cast<unsigned>(reason));
    return sendSmall(sess, VB_EndTxnResp, {vote, reason});
}
