// The schedule verbs on the wire. Every text the client sends is upper-cased and put into the server's code page;
// every received text is bounds-checked against its verb and its record field, terminated and put back into
// the client's code page. A text longer than its record field is refused as a protocol error, never cut, so
// that no event runs with a command line other than the one the server sent.
// This object links into the command-line client's library (vrkclc).
#include "common/sch/schverb.h"
#include "common/com/sessctlp.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuverb.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/ut/byteorder.h"
#include "common/ut/dates.h"
#include "common/ut/strutil.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>
#include <span>

const char *const srvCmdList[SCHED_ACTION_COUNT] = {"Incremental", "Selective", "Archive", "Restore",
                                                    "Retrieve",    "Macro",     "Command"};

namespace {

// The client's verbs are small: a node name, a schedule name and the listener's two texts at most.
constexpr uint32_t OWN_VERB_AREA = 512;

// The repository messages of the schedule list's action texts, by action code.
constexpr unsigned kListActionMsg[SCHED_ACTION_COUNT] = {NLMSG(11041), NLMSG(11042), NLMSG(11043), NLMSG(11139),
                                                         NLMSG(11140), NLMSG(11169), NLMSG(11170)};

const char *nodeName(Sess_o *sess)
{
    const char *node = sess->sessGetString(sess, SESS_STR_NODENAME);
    return node ? node : "";
}

// A received text field into out: within the verb, shorter than out, terminated, in the client's code page.
bool takeText(std::span<char> out, const vbView_t &v, uint32_t fixedLen, uint32_t pairAt, uint8_t codePage)
{
    uint32_t len;
    const unsigned char *text = vbField(v, fixedLen, pairAt, &len);
    if (text == nullptr || !cuCopyText(out, text, len)) return false;
    Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(out.data()), len);
    return true;
}

nfDate dateAt(const unsigned char *at)
{
    nfDate d;
    memcpy(&d, at, sizeof d);
    return d;
}

// The start announcement and the result report share their layout up to the window start.
uint32_t buildEventVerb(unsigned char *area, Sess_o *sess, const pendingSchedule_t *sched, bool report, int32_t result)
{
    uint8_t cp = cuServerCodePage(sess);
    cuVerbWriter w(area, report ? vbFixedLen(VB_CSResults) : vbFixedLen(VB_CSStartOp), OWN_VERB_AREA);
    bool ok = cuPutServerText(w, 8, sched->schedName, cp, false, true);
    ok = ok && cuPutServerText(w, 4, nodeName(sess), cp, false, true);
    w.bytes(12, &sched->windowStart, sizeof sched->windowStart);
    if (report) {
        w.u16(19, result == 0 ? 1 : 0);
        w.u32(21, static_cast<uint32_t>(result));
    }
    return ok ? w.finish(report ? VB_CSResults : VB_CSStartOp) : 0;
}

// Sends the start announcement or the result report and reads the confirmation into an area as large as the
// session's verb buffer, so that whatever the session delivers there fits.
int sendEventVerb(Sess_o *sess, const pendingSchedule_t *sched, bool report, int32_t result)
{
    const unsigned sendMsg = report ? 20451 : 20454, recvMsg = report ? 20452 : 20455, typeMsg = report ? 20453 : 20456;
    if (Trace[TR_VERBINFO]) {
        char date[32] = "", time[32] = "";
        dateFmt(&sched->windowStart, date, time);
        if (report) {
            trNlsPrintf(__FILE__, __LINE__, 20399, nodeName(sess));
            trNlsPrintf(__FILE__, __LINE__, 20400, static_cast<int>(result), sched->schedName, date, time);
        } else {
            trNlsPrintf(__FILE__, __LINE__, 20403, nodeName(sess));
            trNlsPrintf(__FILE__, __LINE__, 20404, sched->schedName, date, time);
        }
    }
    unsigned char out[OWN_VERB_AREA];
    int rc = cuSendVerb(sess, out, buildEventVerb(out, sess, sched, report, result));
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, sendMsg);
        return rc;
    }
    uint32_t size = sessGetBufferSize(sess);
    auto *area = static_cast<unsigned char *>(VRK_MALLOC(static_cast<int32_t>(size)));
    if (area == nullptr) return RC_NO_MEMORY;
    vbView_t v;
    rc = cuRecvInto(sess, area, size, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, recvMsg);
    } else if (cuVerbType(v) != VB_ConfirmResp || !vbHasFixed(v, vbFixedLen(VB_ConfirmResp))) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, typeMsg);
        rc = RC_PROTOCOL;
    } else {
        bool yes = v.verb[4] == 1;
        trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, report ? 20401 : 20405, yes ? "Yes" : "No");
        rc = yes ? 0 : RC_SCHED_REFUSED;
    }
    VRK_FREE(area);
    return rc;
}

} // namespace

int SendSchedQuery(Sess_o *sess, uint16_t mode, const char *portText, const char *addressText)
{
    bool prompted = mode == SCHED_MODE_PROMPTED;
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20392, nodeName(sess));
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20393, prompted && portText ? portText : "--",
                    prompted && addressText ? addressText : "--");
    uint8_t cp = cuServerCodePage(sess);
    unsigned char area[OWN_VERB_AREA];
    cuVerbWriter w(area, vbFixedLen(VB_CSQryPending), OWN_VERB_AREA);
    bool ok = cuPutServerText(w, 4, nodeName(sess), cp, false, true);
    w.u32(8, prompted ? 1 : 0);
    if (prompted) {
        ok = ok && cuPutServerText(w, 12, addressText, cp, false, true);
        ok = ok && cuPutServerText(w, 16, portText, cp, false, true);
    }
    int rc = cuSendVerb(sess, area, ok ? w.finish(VB_CSQryPending) : 0);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20448);
    return rc;
}

int cuParseSchedResp(const unsigned char *verb, uint32_t length, uint8_t codePage, pendingSchedule_t *sched)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v) || cuVerbType(v) != VB_CSQryPendResp ||
        !vbHasFixed(v, vbFixedLen(VB_CSQryPendResp)))
        return RC_PROTOCOL;
    pendingSchedule_t r{};
    r.schedNameLen = static_cast<int16_t>(GetTwo(v.verb + 10));
    if (GetTwo(v.verb + 10) > 0) {
        if (!takeText(r.schedName, v, vbFixedLen(VB_CSQryPendResp), 8, codePage)) return RC_PROTOCOL;
        r.windowStart = dateAt(v.verb + 12);
        r.minutesToWindow = GetFour(v.verb + 19);
        r.secondCount = GetFour(v.verb + 23);
        uint32_t action = GetFour(v.verb + 27);
        if (action >= SCHED_ACTION_COUNT) {
            *sched = r;
            return RC_SCHED_BAD_ACTION;
        }
        utCopyText(r.action, srvCmdList[action]);
        if (!takeText(r.options, v, vbFixedLen(VB_CSQryPendResp), 31, codePage) ||
            !takeText(r.objects, v, vbFixedLen(VB_CSQryPendResp), 35, codePage))
            return RC_PROTOCOL;
    }
    r.retryCount = static_cast<int16_t>(GetTwo(v.verb + 39));
    r.retryPeriod = static_cast<int16_t>(GetTwo(v.verb + 41));
    r.queryPeriod = static_cast<int16_t>(GetTwo(v.verb + 43));
    r.schedMode = static_cast<int32_t>(GetFour(v.verb + 45));
    *sched = r;
    return 0;
}

int RecvSchedResp(Sess_o *sess, pendingSchedule_t *sched)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20395);
    *sched = pendingSchedule_t{};
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20449);
        return rc;
    }
    if (cuVerbType(v) != VB_CSQryPendResp) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20450);
        return RC_PROTOCOL;
    }
    rc = cuParseSchedResp(v.verb, v.length, cuServerCodePage(sess), sched);
    if (rc == RC_PROTOCOL) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20450);
        trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
    }
    return rc;
}

int cuGetSchedCmd(Sess_o *sess, pendingSchedule_t *sched, uint16_t mode, const char *portText, const char *addressText)
{
    int rc = SendSchedQuery(sess, mode, portText, addressText);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20446);
        return rc;
    }
    rc = RecvSchedResp(sess, sched);
    if (rc != 0) trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20447, rc);
    return rc;
}

int cuSendStartOp(Sess_o *sess, const pendingSchedule_t *sched) { return sendEventVerb(sess, sched, false, 0); }

int cuSendSchedResult(Sess_o *sess, const pendingSchedule_t *sched, int32_t result)
{
    return sendEventVerb(sess, sched, true, result);
}

int cuRequestScheds(Sess_o *sess)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20386, nodeName(sess));
    unsigned char area[OWN_VERB_AREA];
    cuVerbWriter w(area, vbFixedLen(VB_CSQrySchedules), OWN_VERB_AREA);
    bool ok = cuPutServerText(w, 4, nodeName(sess), cuServerCodePage(sess), false, true);
    int rc = cuSendVerb(sess, area, ok ? w.finish(VB_CSQrySchedules) : 0);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20459);
    return rc;
}

int cuParseSchedListResp(const unsigned char *verb, uint32_t length, uint8_t codePage, scheduleInfo_t *info)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v) || cuVerbType(v) != VB_CSQrySchedResp ||
        !vbHasFixed(v, vbFixedLen(VB_CSQrySchedResp)))
        return RC_PROTOCOL;
    scheduleInfo_t r{};
    if (GetTwo(v.verb + 10) == 0) {
        *info = r;
        return 1;
    }
    if (!takeText(r.name, v, vbFixedLen(VB_CSQrySchedResp), 8, codePage) ||
        !takeText(r.description, v, vbFixedLen(VB_CSQrySchedResp), 12, codePage))
        return RC_PROTOCOL;
    r.minutes = GetFour(v.verb + 16);
    uint32_t action = GetFour(v.verb + 20);
    if (action >= SCHED_ACTION_COUNT) return RC_SCHED_LIST_BAD_ACTION;
    char text[NL_MSG_MAX] = "";
    nlsprintf(text, kListActionMsg[action]);
    utCopyText(r.action, text);
    if (!takeText(r.options, v, vbFixedLen(VB_CSQrySchedResp), 24, codePage) ||
        !takeText(r.objects, v, vbFixedLen(VB_CSQrySchedResp), 28, codePage))
        return RC_PROTOCOL;
    r.priority = GetTwo(v.verb + 32);
    r.firstCount = GetFour(v.verb + 34);
    r.firstUnit = GetFour(v.verb + 38);
    r.secondCount = GetFour(v.verb + 42);
    r.secondUnit = GetFour(v.verb + 46);
    r.dayOfWeek = GetFour(v.verb + 50);
    r.date = dateAt(v.verb + 54);
    *info = r;
    return 0;
}

int cuReceiveScheds(Sess_o *sess, scheduleInfo_t *info)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20389);
    for (;;) {
        vbView_t v;
        int rc = cuRecvVerb(sess, &v);
        if (rc != 0) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20460);
            return rc;
        }
        int end = cuQueryEnd(v);
        if (end == CU_END_COMMIT || end == RC_NOTHING_MATCHED) return RC_MORE_DATA_END;
        if (end > 0) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20461, end);
            return end;
        }
        if (end == CU_END_NONE && cuVerbType(v) == VB_CSQrySchedResp) {
            rc = cuParseSchedListResp(v.verb, v.length, cuServerCodePage(sess), info);
            if (rc == 1) continue;
            if (rc == RC_SCHED_LIST_BAD_ACTION)
                trLogPrintf(__FILE__, __LINE__, TR_SESSION, "Invalid action in schedule\n");
            if (rc != RC_PROTOCOL) return rc;
        }
        // Another verb, a malformed record, or an EndTxn that cannot be read or aborts without a reason.
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20462);
        trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
        return RC_PROTOCOL;
    }
}

int cuParseSchedPing(const unsigned char *verb, uint32_t length, uint8_t codePage, char nodeOut[64])
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v) || cuVerbType(v) != VB_CSPing || !vbHasFixed(v, vbFixedLen(VB_CSPing)))
        return RC_PROTOCOL;
    return takeText(std::span<char>(nodeOut, SCHED_PING_NODE_MAX + 1), v, vbFixedLen(VB_CSPing), 4, codePage)
               ? 0
               : RC_PROTOCOL;
}

int cuRecvSchedPing(Sess_o *sess)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20406);
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20457);
        return rc;
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20407);
    char node[SCHED_PING_NODE_MAX + 1];
    if (cuVerbType(v) != VB_CSPing || cuParseSchedPing(v.verb, v.length, cuServerCodePage(sess), node) != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20458);
        return RC_PROTOCOL;
    }
    // The name is compared with the node's name as the client sends it, upper-cased.
    char self[SESS_NAME_SIZE];
    utCopyText(self, nodeName(sess));
    MemUpper(self, static_cast<int32_t>(strlen(self)));
    return strcmp(node, self) == 0 ? 0 : RC_SCHED_OTHER_NODE;
}

int cuInboundInit(Sess_o *sess)
{
    scFillStartUp(sess);
    int rc = sess->sessInit(sess);
    if (rc == 0) {
        trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20409);
        return 0;
    }
    if (sess->sessIsSignedOn(sess)) {
        sess->sessClose(sess);
        sess->sessTerminate(sess);
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20408, rc);
    return rc;
}
