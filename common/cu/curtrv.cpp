// ObjRtrv and OpenReg built in the verb buffer, and the drain loops that read a server stream to its end
// after the client gave up on it. OpenReg's password and contact are kept out of every trace line.
#include "common/cu/curtrv.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/ut/hooks.h"
#include "common/ut/instr.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include <cstring>

namespace {

const char *repositoryName(uint8_t repository)
{
    switch (repository) {
    case 11: return "BACKUP";
    case 10: return "ARCHIVE";
    case 13: return "DISASTERBACKUP";
    case 12: return "ANYMATCH";
    case 1: return "ALL";
    default: return "???";
    }
}

// The conversion uses the StrUpper function of the global language object when one is set, and
// otherwise the plain StrUpper. The text is changed where it stands, so the argument must be a
// writable, zero-terminated string.
void upperInPlace(char *text)
{
    nlsInfo_t *nls = getNlsGlobalObjectHandle()->nlsInfo;
    if (nls && nls->StrUpper) nls->StrUpper(text);
    else StrUpper(text);
}

} // namespace

namespace {

// Lays out and sends a retrieve request of the type: count entries of entryLen bytes after the fixed part,
// each written by put(at, index). traceMsg shows the request under VERBINFO.
template <typename Put> int sendRetrieve(Sess_o *sess, uint32_t type, uint32_t count, uint32_t entryLen,
                                         uint8_t repository, uint8_t mountWait, unsigned traceMsg, Put put)
{
    const uint32_t fixed = type == VB_ObjRtrv ? vbFixedLen(VB_ObjRtrv) : vbFixedLen(VB_ObjRtrvPartial);
    // The product is formed in 64 bits so that a huge count cannot wrap around and pass the check
    // below. With 8-byte entries, a count of 536870912 gives 4294967296 here and is refused, while
    // 32-bit arithmetic would give 0.
    const uint64_t length = fixed + uint64_t{entryLen} * count;
    // This must come before the first write, because the entries go straight into the session's
    // verb buffer. The 65535 limit also keeps entryLen * count within the two-byte field written
    // at verb + 8.
    if (length > sessGetBufferSize(sess) || length > 0xFFFF) return RC_INVALID_ARG;

    if (Trace[TR_VERBINFO])
        trNlsPrintf(__FILE__, __LINE__, traceMsg, count, repositoryName(repository), mountWait == 2 ? "true" : "false");
    unsigned char *verb = sess->sessGetBufferP(sess);
    verb[4] = repository;
    verb[5] = mountWait;
    // The pair at 6 and 8 holds the offset and byte length of the entry list. The offset counts
    // from the end of the fixed part, so it is 0; three 8-byte ids give the pair 0 and 24.
    SetTwo(verb + 6, 0);
    SetTwo(verb + 8, entryLen * count);
    unsigned char *at = verb + fixed;
    for (uint32_t i = 0; i < count; ++i, at += entryLen) put(at, i);
    vbSetHeader(verb, type, static_cast<uint32_t>(length));

    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20128);
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(13);
    int rc = sess->sessSendVerb(sess, verb);
    if (Trace[TR_INSTR_CLIENT_DETAIL]) trPrintInstrDetail(14);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20129);
    // The server may wait for a volume before its first answer.
    else if (mountWait == CU_MOUNTWAIT_YES) sessHoldAnswers(sess, SESS_HOLD_NEXT, true);
    return rc;
}

} // namespace

int cuObjRtrv(Sess_o *sess, const vrUint64_t *ids, uint32_t count, uint8_t repository, uint8_t mountWait)
{
    // A count of 0 is accepted even with a null array, and then sends a request with an empty
    // entry list.
    if (!sess || (count && !ids)) return RC_INVALID_ARG;
    return sendRetrieve(sess, VB_ObjRtrv, count, 8, repository, mountWait, 20127, [&](unsigned char *at, uint32_t i) {
        SetFour(at, ids[i].hi);
        SetFour(at + 4, ids[i].lo);
    });
}

int cuObjRtrvPartial(Sess_o *sess, const cuPartialEntry_t *entries, uint32_t count, uint8_t repository,
                     uint8_t mountWait)
{
    if (!sess || (count && !entries)) return RC_INVALID_ARG;
    return sendRetrieve(sess, VB_ObjRtrvPartial, count, CU_PARTIAL_ENTRY_LEN, repository, mountWait, 20148,
                        [&](unsigned char *at, uint32_t i) {
                            // The six writes fill bytes 0 to 23, each value with its high half
                            // first. They must keep matching CU_PARTIAL_ENTRY_LEN, because
                            // sendRetrieve advances by that length and sizes the verb from it.
                            const cuPartialEntry_t &e = entries[i];
                            SetFour(at, e.id.hi);
                            SetFour(at + 4, e.id.lo);
                            SetFour(at + 8, e.offset.hi);
                            SetFour(at + 12, e.offset.lo);
                            SetFour(at + 16, e.length.hi);
                            SetFour(at + 20, e.length.lo);
                        });
}

int cuOpenReg(Sess_o *sess, char *password, const char *contact)
{
    if (!sess || !password) return RC_PASSWORD_LENGTH;
    // Scanning stops one byte past the limit: a password of 65 or more characters yields 65, which
    // is enough to refuse it. The length is taken before the upper-casing, so a refused password
    // is left as the caller wrote it.
    const size_t passwordLen = strnlen(password, CU_OPENREG_PASSWORD_MAX + 1);
    if (passwordLen == 0 || passwordLen > CU_OPENREG_PASSWORD_MAX) return RC_PASSWORD_LENGTH;
    upperInPlace(password);
    if (!contact) contact = "";
    // By this point the password has been upper-cased, so a refused contact still leaves the
    // caller's string changed although nothing was sent.
    const size_t contactLen = strnlen(contact, CU_OPENREG_CONTACT_MAX + 1);
    if (contactLen > CU_OPENREG_CONTACT_MAX) return RC_PASSWORD_LENGTH;

    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20130, "****", "****");

    int rc = cuBeginTxn(sess);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20131);
        return rc;
    }

    const uint8_t codePage = sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE);
    unsigned char *verb = sess->sessGetBufferP(sess);
    unsigned char *area = verb + vbFixedLen(VB_OpenReg);
    // The password is copied first and converted in the verb buffer, so the caller's string stays
    // in the client's code page. The contact follows without a gap or terminator; only the length
    // fields separate the two.
    memcpy(area, password, passwordLen);
    Cvt2ServerCS(codePage, area, static_cast<uint32_t>(passwordLen));
    memcpy(area + passwordLen, contact, contactLen);
    Cvt2ServerCS(codePage, area + passwordLen, static_cast<uint32_t>(contactLen));
    // Offsets count from the start of the variable area. A password of 8 bytes and a contact of 20
    // give the pairs 0, 8 and 8, 20.
    SetTwo(verb + 4, 0);
    SetTwo(verb + 6, static_cast<uint32_t>(passwordLen));
    SetTwo(verb + 8, static_cast<uint32_t>(passwordLen));
    SetTwo(verb + 10, static_cast<uint32_t>(contactLen));
    const uint32_t length = vbFixedLen(VB_OpenReg) + static_cast<uint32_t>(passwordLen + contactLen);
    vbSetHeader(verb, VB_OpenReg, length);
    rc = sess->sessSendVerb(sess, verb);
    // The password stays in the verb buffer no longer than the send needs it.
    utWipe(area, passwordLen);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20133);
        return rc;
    }

    // The vote goes in as commit and is read again after the call. A successful return code alone
    // does not mean that the registration was accepted: an abort vote turns the server's reason
    // into the result.
    uint8_t vote = TXN_VOTE_COMMIT, reason = 0;
    rc = cuEndTxn(sess, &vote, &reason);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20134);
        return rc;
    }
    return vote == TXN_VOTE_ABORT ? static_cast<int>(reason) : static_cast<int>(RC_OK);
}

int cuFlushServerStream(Sess_o *sess)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20145);
    for (;;) {
        vbView_t v;
        int rc = cuRecvVerb(sess, &v);
        if (rc != 0) return rc;
        // The type is copied out before any answer is sent, so the end test below does not depend
        // on what the buffer behind the view holds by then.
        const uint32_t type = vbGetHeader(v.verb).type;
        if (type == VB_Confirm && (rc = cuConfirmResp(sess, TXN_VOTE_ABORT)) != 0) return rc;
        SwitchProcess(0);
        if (type == VB_EndTxn) return RC_OK;
    }
}

int cuFlushServer(Sess_o *sess)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20145);
    for (;;) {
        vbView_t v;
        int rc = cuRecvVerb(sess, &v);
        if (rc != 0) return rc;
        const uint32_t type = vbGetHeader(v.verb).type;
        // Verbs without a case are dropped, with rc still 0 from the receive. EndTxn is answered
        // here and the loop goes on, whereas cuFlushServerStream takes it as the end and sends no
        // answer.
        switch (type) {
        case VB_Confirm: rc = cuConfirmRespNum(sess, TXN_VOTE_ABORT, 0); break;
        case VB_MediaMount:
            if (sess->sessGetBool(sess, SESS_BOOL_SERVERSTREAM)) rc = cuMediaMountResp(sess, 2);
            break;
        case VB_EndTxn: rc = cuEndTxnResp(sess, TXN_VOTE_ABORT, 0); break;
        default: break;
        }
        if (rc != 0) return rc;
        SwitchProcess(0);
        if (type == VB_EndNoQueryRestore) return RC_OK;
    }
}

int cuNeedObjNameCharConvert(Sess_o *) { return 0; }
