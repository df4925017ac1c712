// Option, policy-set and event-log verbs. The two queries run a transaction that the server closes: the client
// sends BeginTxn and the query, then reads answers until the server's EndTxn. Answers are read into the verb
// buffer and their data is handed out where it lies; every field is checked against the verb's length first.
#include "common/cu/cuoptps.h"
#include <cstdarg>
#include <cstring>
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/codepage.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

// Builds the option and policy-set queries in the session's verb buffer, reads their answers, and
// formats event messages for the server. Both queries go out through sendQuery, which opens the
// transaction first; the matching reader must follow, since it takes the server's EndTxn off the
// session. The option reader returns after each chunk and is called again while it gives
// RC_CONTINUE, whereas the policy-set reader loops to EndTxn within one call. Event logging stands
// apart: it opens no transaction and builds its verb in a block of its own.
constexpr uint32_t kNodeNameMax = 64;
constexpr unsigned kFuncEventLog = 6; // server function map: the server takes EventLog
// Logged in place of a message longer than CU_EVENT_MAX, with the start of that message's text as
// its insert.
constexpr uint16_t kMsgEventTooLong = 14999;

// The server's vote and reason from an EndTxn -> false when the verb is too short to hold them.
bool endTxnFields(const vbView_t &v, uint8_t *vote, uint8_t *reason)
{
    // On false the outputs are left as they were, so both readers start them at 0 and let a short
    // EndTxn fall through to their out-of-sequence branch.
    if (!vbHasFixed(v, vbFixedLen(VB_EndTxn))) return false;
    *vote = v.verb[4];
    *reason = v.verb[5];
    return true;
}

// A query's transaction and its verb, built in the verb buffer.
int sendQuery(Sess_o *sess, unsigned char *verb)
{
    // The query belongs to this transaction, so a failed BeginTxn returns before anything of the
    // query is sent.
    int rc = cuBeginTxn(sess);
    if (rc != RC_OK) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20135);
        return rc;
    }
    rc = sess->sessSendVerb(sess, verb);
    if (rc != RC_OK) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20137);
    return rc;
}

} // namespace

int cuOptQry(Sess_o *sess)
{
    TRACE(TR_ENTER, "Entering function: cuOptQry\n");
    unsigned char *verb = sess->sessGetBufferP(sess);
    memset(verb, 0, vbFixedLen(VB_OptQry));
    vbSetHeader(verb, VB_OptQry, vbFixedLen(VB_OptQry));
    return sendQuery(sess, verb);
}

// Takes one verb per call and clears the outputs first, so every result other than RC_CONTINUE
// leaves them null and 0.
int cuGetOptQryResp(Sess_o *sess, unsigned char **data, uint16_t *length)
{
    *data = nullptr;
    *length = 0;
    TRACE(TR_ENTER, "Entering function: cuGetOptQryResp\n");
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != RC_OK) {
        TRACE(TR_VERBINFO, "cuGetOptQryResp: Received rc: %d from sessRecvVerb\n", rc);
        return rc;
    }
    uint32_t type = vbGetHeader(v.verb).type;
    if (type == VB_OptQryResp) {
        uint32_t n = 0;
        // The field is described by an offset and length pair at byte 4, and its data lies behind
        // the fixed part. A null result means the pair points outside the verb.
        const unsigned char *field = vbField(v, vbFixedLen(VB_OptQryResp), 4, &n);
        if (!field) {
            trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuGetOptQryResp: option data runs past the verb\n");
            return RC_PROTOCOL;
        }
        *data = const_cast<unsigned char *>(field);
        *length = static_cast<uint16_t>(n);
        TRACE(TR_VERBINFO, "cuGetOptQryResp: Got a OptQryResp of length: %u\n", n);
        // Nothing is copied: the pointer leads into the verb just received, so the caller uses the
        // chunk before it calls again for the next one.
        return RC_CONTINUE;
    }
    uint8_t vote = 0, reason = 0;
    if (type == VB_EndTxn && endTxnFields(v, &vote, &reason)) {
        if (vote == TXN_VOTE_COMMIT) return RC_OK;
        // Tested ahead of the trace, so a query that simply matched nothing ends without a line in
        // it.
        if (reason == RC_NOTHING_MATCHED) return RC_NOTHING_MATCHED;
        TRACE(TR_SESSION, "cuGetOptQryResp(): received reason code %d from server.\n", reason);
        // An abort without a reason must not read as the query's normal end.
        return reason ? static_cast<int>(reason) : static_cast<int>(RC_PROTOCOL);
    }
    trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuGetOptQryResp: Out of sequence verb received; EndTxn wanted\n");
    trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
    return RC_PROTOCOL;
}

int cuPSQry(Sess_o *sess, const char *node)
{
    char name[kNodeNameMax + 1] = "";
    if (node) {
        // The check comes before the copy and before any verb is built: 64 characters and the NUL
        // just fill the 65 bytes, and a longer name opens no transaction. A null node skips this
        // and goes out as an empty name.
        if (strlen(node) > kNodeNameMax) return RC_INVALID_ARG;
        strcpy(name, node);
    }
    nls.StrUpper(name);
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20136, name);
    // Measured after upper-casing, because this count goes into both the verb length and the
    // field's length.
    uint32_t n = static_cast<uint32_t>(strlen(name));
    unsigned char *verb = sess->sessGetBufferP(sess);
    vbSetHeader(verb, VB_PSQry, vbFixedLen(VB_PSQry) + n);
    SetTwo(verb + 4, 0);
    SetTwo(verb + 6, n);
    memcpy(verb + vbFixedLen(VB_PSQry), name, n);
    // Converted inside the verb, after the copy, so the local name and the trace above stay in the
    // client's code page.
    Cvt2ServerCS(sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE), verb + vbFixedLen(VB_PSQry), n);
    return sendQuery(sess, verb);
}

int cuGetPSQryResp(Sess_o *sess, unsigned char **data, uint16_t *length)
{
    *data = nullptr;
    *length = 0;
    bool haveAnswer = false;
    for (;;) {
        vbView_t v;
        int rc = cuRecvVerb(sess, &v);
        if (rc != RC_OK) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20142);
            return rc;
        }
        uint32_t type = vbGetHeader(v.verb).type;
        if (type == VB_PSQryResp) {
            // A flag of its own records the first answer, so a second one is refused whatever the
            // first one's length was.
            if (haveAnswer) {
                trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20139);
                return RC_PROTOCOL;
            }
            uint32_t n = 0;
            const unsigned char *field = vbField(v, vbFixedLen(VB_PSQryResp), 4, &n);
            if (!field) {
                trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20141);
                trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
                return RC_PROTOCOL;
            }
            *data = const_cast<unsigned char *>(field);
            *length = static_cast<uint16_t>(n);
            haveAnswer = true;
            trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20143, n);
            // The answer does not end the query. Returning here would leave EndTxn unread, and the
            // next receive on the session would get it.
            continue;
        }
        uint8_t vote = 0, reason = 0;
        if (type == VB_EndTxn && endTxnFields(v, &vote, &reason)) {
            // A commit with no answer before it also gives RC_OK, so the caller has to look at
            // *data as well as at the result.
            if (vote == TXN_VOTE_COMMIT) return RC_OK;
            trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20140, static_cast<int>(reason));
            *data = nullptr;
            *length = 0;
            if (reason == RC_NOTHING_MATCHED) return RC_PS_NOT_FOUND;
            // A reason of 0 would read as RC_OK, so it becomes RC_PROTOCOL; a reason of 5 is
            // returned as 5.
            return reason ? static_cast<int>(reason) : static_cast<int>(RC_PROTOCOL);
        }
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20141);
        trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
        return RC_PROTOCOL;
    }
}

// Formats once into a scratch buffer and then, if the server bit survives, wraps the bytes in an
// EventLog verb. It takes a va_list so that cuLogEvent stays the only variadic entry, which the
// too-long case calls again with inserts of its own.
static int logEventV(uint8_t flags, Sess_o *sess, uint16_t msgno, va_list args)
{
    TRACE(TR_ENTER, "Enter function: cuLogEvent\n");
    // The null test must stand first, as the other two go through sess. Clearing the bit only
    // drops the server as a destination: the message is still formatted, and the call can still
    // end with RC_OK.
    if (!sess || !sess->sessTestFuncMap(sess, kFuncEventLog) || !sess->sessTestEventVector(sess, msgno))
        flags = static_cast<uint8_t>(flags & ~CU_EV_SERVER);
    auto *buffer = static_cast<unsigned char *>(VRK_MALLOC(CU_EVENT_FORMAT_SIZE));
    if (!buffer) return RC_NO_MEMORY;
    // The hold bit concerns only how the verb leaves further down, so the formatter does not get
    // it.
    nlEventCtrl_t ctrl{msgno, 0, 0, 0, static_cast<uint8_t>(flags & ~CU_EV_HOLD)};
    int total = nlLogPrintf(&ctrl, buffer, static_cast<int>(CU_EVENT_FORMAT_SIZE), args);
    if (total <= 0) {
        TRACE(TR_EVENT, "nlLogPrint() returned zero size.\n ");
        VRK_FREE(buffer);
        return RC_EVENT_EMPTY;
    }
    // Capping the text at the total keeps the subtraction below from wrapping. The buffer holds
    // the items first and the text behind them.
    uint32_t textLen = ctrl.textLen <= static_cast<uint32_t>(total) ? ctrl.textLen : static_cast<uint32_t>(total);
    uint32_t itemsLen = static_cast<uint32_t>(total) - textLen;
    if (static_cast<uint32_t>(total) > CU_EVENT_MAX) {
        char head[9] = "";
        // At most 8 bytes go into the zeroed 9, so the copy always ends in a NUL.
        memcpy(head, buffer + itemsLen, textLen < 8 ? textLen : 8);
        cuLogEvent(flags, sess, kMsgEventTooLong, head);
        TRACE(TR_EVENT, "unable to log msg %d size %d to server: too long\n", msgno, total);
        VRK_FREE(buffer);
        return RC_EVENT_TOO_LONG;
    }
    if (Trace[TR_EVENT]) {
        trPrintf(__FILE__, __LINE__, "return from nlLogPrintf:\n");
        trPrintf(__FILE__, __LINE__, "   msg length : %5.5d\n", total);
        trPrintf(__FILE__, __LINE__, "   arg num    : %5.5u\n", static_cast<unsigned>(ctrl.insertCount));
        trPrintf(__FILE__, __LINE__, "   msg size   : %5.5u\n", static_cast<unsigned>(ctrl.textLen));
        trPrintf(__FILE__, __LINE__, "   severity   : %u\n", static_cast<unsigned>(ctrl.severity));
    }
    int rc = RC_OK;
    if (flags & CU_EV_SERVER) {
        // The limit above makes the block large enough: 3030 less 3000 message bytes leaves 30 for
        // the fixed part.
        auto *verb = static_cast<unsigned char *>(VRK_CALLOC(1, CU_EVENT_BLOCK));
        if (!verb) {
            VRK_FREE(buffer);
            return RC_NO_MEMORY;
        }
        vbSetHeader(verb, VB_EventLog, vbFixedLen(VB_EventLog) + static_cast<uint32_t>(total));
        SetTwo(verb + 4, msgno);
        verb[6] = ctrl.severity;
        SetTwo(verb + 7, ctrl.insertCount);
        verb[9] = CP_ASCII;
        // Two offset and length pairs follow, counted from the end of the fixed part. With a total
        // of 120 and a text of 80, the items are (0, 40) and the text (40, 80).
        SetTwo(verb + 10, 0);
        SetTwo(verb + 12, itemsLen);
        SetTwo(verb + 14, itemsLen);
        SetTwo(verb + 16, textLen);
        memcpy(verb + vbFixedLen(VB_EventLog), buffer, static_cast<size_t>(total));
        // A held verb is handed to the session's event list and not freed here; one sent at once
        // is finished with after the send and is freed.
        if (flags & CU_EV_HOLD) {
            rc = sess->sessCacheEvent(sess, verb);
        } else {
            rc = sess->sessSendVerb(sess, verb);
            VRK_FREE(verb);
        }
    }
    VRK_FREE(buffer);
    return rc;
}

int cuLogEvent(uint8_t flags, Sess_o *sess, unsigned msgno, ...)
{
    va_list args;
    va_start(args, msgno);
    // The number is cut to its low 16 bits here, the width it has in the verb.
    int rc = logEventV(flags, sess, static_cast<uint16_t>(msgno), args);
    va_end(args);
    return rc;
}
