// AdmCmd out and the AdmCmdResp stream in. The reader keeps one position in the session's verb buffer; a
// record, or any field of it, may continue in the next verb, so every byte is taken through GetResponseBytes.
#include "admin/admverb.h"
#include "admin/admglob.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/codepage.h"
#include "common/cu/cuverb.h"
#include "common/nls/nlmsg.h"
#include "common/ut/byteorder.h"
#include "common/ut/des.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>

unsigned char *respP = nullptr;
uint16_t respBytesLeft = 0;

namespace {

uint32_t abandoned = 0;

// The largest text whose verb length still fits the 16-bit length field.
constexpr uint32_t kMaxVerbLength = 0xFFFF;

} // namespace

int cuAdmCmd(Sess_o *sess, const char *text, uint8_t commitFlag, uint8_t confirmFlag)
{
    unsigned char *verb = sess->sessGetBufferP(sess);
    const uint32_t n = static_cast<uint32_t>(strlen(text));
    if (vbFixedLen(VB_AdmCmd) + n > kMaxVerbLength || vbFixedLen(VB_AdmCmd) + n > sessGetBufferSize(sess))
        return RC_INVALID_ARG;
    CryptObj *crypt = new_CryptObj();
    if (!crypt) return RC_NO_MEMORY;

    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20701);
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20702, commitFlag ? "TRUE" : "FALSE",
                    confirmFlag ? "REQUESTED" : "NONE");

    verb[8] = commitFlag;
    verb[9] = confirmFlag;
    SetTwo(verb + 4, 0);
    SetTwo(verb + 6, n);
    memcpy(verb + vbFixedLen(VB_AdmCmd), text, n);
    Cvt2ServerCS(sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE), verb + vbFixedLen(VB_AdmCmd), n);
    if (sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED) == 1)
        crypt->desCipherData(crypt, 1, sess->sessGetSessKey(sess), cuCipherIv, verb + vbFixedLen(VB_AdmCmd), n);
    vbSetHeader(verb, VB_AdmCmd, vbFixedLen(VB_AdmCmd) + n);

    int rc = sess->sessSendVerb(sess, verb);
    if (rc != RC_OK) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20705, rc);
    delete_CryptObj(crypt);
    return rc;
}

int cuGetAdmCmdResp(Sess_o *sess, unsigned char **position, uint16_t *count)
{
    unsigned char *verb = sess->sessGetBufferP(sess);
    *position = nullptr;
    *count = 0;
    int rc = sess->sessRecvVerb(sess, verb, sessGetBufferSize(sess));
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20707, rc);
        return rc;
    }
    if (verb[2] != VB_AdmCmdResp) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20708, static_cast<unsigned>(verb[2]));
        trLogVerb(__FILE__, __LINE__, TR_SESSION, verb);
        return RC_PROTOCOL;
    }
    // The session has checked that the length covers at least the header and fits the buffer.
    *position = verb + VB_HDR_LEN;
    *count = static_cast<uint16_t>(GetTwo(verb) - VB_HDR_LEN);
    return RC_OK;
}

void admResetResponseReader()
{
    respP = nullptr;
    respBytesLeft = 0;
}

uint32_t admAbandonCount() { return abandoned; }

int admAbandonResponse(Sess_o *sess, int rc)
{
    ++abandoned;
    admResetResponseReader();
    admRaiseMaxrc(rc);
    DisplayErrorMessage(rc);
    OutMsg(NLMSG(8001), 0, rc);
    OutMsg(NLMSG(8064), 0);
    CloseServerSession(sess);
    if (mode != ADM_MODE_INTERACTIVE) ExitClient(sess, maxrc);
    if (EstablishServerSession(sess) != RC_OK) return -1;
    return rc;
}

int GetResponseBytes(respFmtCtx_t *, void *destination, uint32_t count, Sess_o *sess)
{
    unsigned char *to = static_cast<unsigned char *>(destination);
    while (count > 0) {
        if (respBytesLeft == 0 || !respP) {
            int rc = cuGetAdmCmdResp(sess, &respP, &respBytesLeft);
            if (rc != RC_OK) return admAbandonResponse(sess, rc);
            continue;
        }
        uint32_t n = count < respBytesLeft ? count : respBytesLeft;
        if (to) {
            memcpy(to, respP, n);
            to += n;
        }
        respP += n;
        respBytesLeft = static_cast<uint16_t>(respBytesLeft - n);
        count -= n;
    }
    return RC_OK;
}
