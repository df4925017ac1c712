// The backup verbs as they go on the wire: BackIns, BackUpd, BackDel, BackRebind and BackRename name one object
// with the boundary shift; BackQry carries encoded name and owner patterns; BackActiveQry names a file space.
// Object names travel as the client holds them; owner and node names in the server's code page.
#include "common/cu/cuback.h"
#include "common/com/sessobj.h"
#include "common/cu/cuobjverb.h"
#include "common/filem/fsrec.h"
#include "common/nls/nlsstr.h"
#include "common/ut/dates.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cassert>

namespace {

// Stands in for a null name in the trace calls and in the comparison of cuBackRename, where null
// and an empty string therefore count as the same name. The verb writers get the raw pointers
// instead, because they measure a null text as length 0 themselves.
const char *nz(const char *text) { return text ? text : ""; }

// fsID, object type and the shifted names that open the insert, update, delete and rebind verbs.
bool putObject(cuVerbWriter &w, const fileSpec_t *spec, uint8_t objType)
{
    w.u32(4, spec->fsID);
    w.u8(8, objType);
    // The two pairs fill offsets 9 to 16 of the fixed part, so each verb opened this way places
    // its own fields from offset 17 on. False means that the names did not fit or that the
    // low-level name has no first character to give up.
    return cuPutShiftedNames(w, 9, 13, spec->hl, spec->ll, cuShiftFor(objType));
}

// Completes the verb in the session's buffer and sends it. finish must run first, since it writes
// the header into the same buffer that is then handed to cuSendVerb; a writer marked as failed
// yields length 0, which comes back as RC_INVALID_ARG. A failMsg of 0 leaves the logging to the
// caller.
int send(Sess_o *sess, cuVerbWriter &w, uint32_t type, unsigned failMsg)
{
    uint32_t length = w.finish(type);
    int rc = cuSendVerb(sess, sess->sessGetBufferP(sess), length);
    if (rc != 0 && failMsg != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, failMsg, rc);
    return rc;
}

} // namespace

int cuBackIns(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t mgmtClass, uint32_t copyGroup,
              const char *owner, const unsigned char *attrData, uint16_t attrLen, uint32_t sizeEstHi,
              uint32_t sizeEstLo, uint8_t mountWait)
{
    assert(spec->fsID != NULL_FSID);
    assert(mgmtClass != NULL_MGMTCLASS);
    assert(copyGroup != NULL_COPYGROUP);
    if (Trace[TR_VERBINFO]) {
        trNlsPrintf(__FILE__, __LINE__, 20085, nz(spec->fs), nz(spec->hl), nz(spec->ll));
        trNlsPrintf(__FILE__, __LINE__, 20086, cuObjTypeName(objType), mgmtClass, copyGroup);
        trNlsPrintf(__FILE__, __LINE__, 20087, nz(owner), static_cast<unsigned>(attrLen), sizeEstHi, sizeEstLo,
                    mountWait == CU_MOUNTWAIT_YES ? "true" : "false");
    }
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_BackIns));
    bool ok = putObject(w, spec, objType);
    w.u32(17, copyGroup);
    w.u32(21, mgmtClass);
    // The variable area is filled in call order, here names, owner, then attributes. Once one step
    // fails, the && skips the later ones, while the plain fixed-part writes may go on because the
    // verb is not sent.
    ok = ok && cuPutServerText(w, 25, owner, cuServerCodePage(sess), false, false);
    // Null attributes become an empty field whatever attrLen says; otherwise the writer would
    // reserve attrLen zero bytes for them. The comparison is with nullptr because an empty field
    // still returns an address.
    ok = ok && w.field(29, attrData, attrData ? attrLen : 0) != nullptr;
    w.u32(33, sizeEstHi);
    w.u32(37, sizeEstLo);
    w.u8(42, mountWait);
    // This test cannot be left to the length check in send: an empty low-level name makes
    // cuPutShiftedNames return false without marking the writer as failed, so finish would still
    // give a valid length and a verb without names would go out.
    if (!ok) return RC_INVALID_ARG;
    int rc = send(sess, w, VB_BackIns, 20090);
    // The server may wait for a volume before it answers again.
    if (rc == 0 && mountWait == CU_MOUNTWAIT_YES) sessHoldAnswers(sess, SESS_HOLD_NEXT, true);
    return rc;
}

int cuBackUpd(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t copyGroup, const char *owner,
              const unsigned char *attrData, uint16_t attrLen, uint16_t action)
{
    assert(spec->fsID != NULL_FSID);
    assert(copyGroup != NULL_COPYGROUP);
    if (Trace[TR_VERBINFO]) {
        trNlsPrintf(__FILE__, __LINE__, 20097, nz(spec->fs), nz(spec->hl), nz(spec->ll), cuObjTypeName(objType));
        trNlsPrintf(__FILE__, __LINE__, 20098, owner ? "UPDATING" : "-", attrData ? "UPDATING" : "-");
    }
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_BackUpd));
    bool ok = putObject(w, spec, objType);
    w.u32(17, copyGroup);
    // The mask goes out as the caller built it and is not derived from owner or attrData, so the
    // caller has to keep its bits in step with the values it passes.
    w.u16(21, action);
    // A null owner leaves the pair at 23 as the zeros of the cleared fixed part. An empty owner
    // takes the other path and writes a pair of length 0, with the current end of the variable
    // area as its offset.
    if (owner != nullptr) ok = ok && cuPutServerText(w, 23, owner, cuServerCodePage(sess), false, false);
    if (attrData != nullptr) ok = ok && w.field(27, attrData, attrLen) != nullptr;
    if (!ok) return RC_INVALID_ARG;
    return send(sess, w, VB_BackUpd, 20099);
}

int cuBackDel(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t copyGroup)
{
    assert(spec->fsID != NULL_FSID);
    assert(copyGroup != NULL_COPYGROUP);
    if (Trace[TR_VERBINFO]) {
        trNlsPrintf(__FILE__, __LINE__, 20083, nz(spec->fs), nz(spec->hl), nz(spec->ll));
        trNlsPrintf(__FILE__, __LINE__, 20088, cuObjTypeName(objType), copyGroup);
    }
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_BackDel));
    bool ok = putObject(w, spec, objType);
    w.u32(17, copyGroup);
    if (!ok) return RC_INVALID_ARG;
    return send(sess, w, VB_BackDel, 20084);
}

int cuBackRebind(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t copyGroup, uint32_t newMgmtClass)
{
    assert(spec->fsID != NULL_FSID);
    assert(copyGroup != NULL_COPYGROUP);
    assert(newMgmtClass != NULL_MGMTCLASS);
    if (Trace[TR_VERBINFO]) {
        trNlsPrintf(__FILE__, __LINE__, 20093, nz(spec->fs), nz(spec->hl), nz(spec->ll));
        trNlsPrintf(__FILE__, __LINE__, 20094, cuObjTypeName(objType), copyGroup, newMgmtClass);
    }
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_BackRebind));
    bool ok = putObject(w, spec, objType);
    w.u32(17, copyGroup);
    // Offset 21 holds the new management class here, after the copy group at 17, the same order as
    // in BackIns; BackUpd uses offset 21 for its two-byte action instead.
    w.u32(21, newMgmtClass);
    if (!ok) return RC_INVALID_ARG;
    return send(sess, w, VB_BackRebind, 20096);
}

int cuBackRename(Sess_o *sess, uint32_t fsID, uint8_t objType, const char *oldHl, const char *oldLl, const char *newHl,
                 const char *newLl)
{
    // Both parts must match for the rename to be skipped. The test comes before the assertion and
    // before the buffer is touched, so an unchanged name returns 0 whatever fsID is.
    if (nls.StrCmp(nz(newHl), nz(oldHl)) == 0 && nls.StrCmp(nz(newLl), nz(oldLl)) == 0) return 0;
    assert(fsID != NULL_FSID);
    if (Trace[TR_VERBINFO]) {
        trPrintf(__FILE__, __LINE__, "cuBackRename: fsID: %lu, objType: %s\n", static_cast<unsigned long>(fsID),
                 cuObjTypeName(objType));
        trPrintf(__FILE__, __LINE__, "              Old Path: %s Old Name: %s\n", nz(oldHl), nz(oldLl));
        trPrintf(__FILE__, __LINE__, "              New Path: %s New Name: %s\n", nz(newHl), nz(newLl));
    }
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_BackRename));
    w.u32(4, fsID);
    w.u8(8, objType);
    uint32_t shift = cuShiftFor(objType);
    // Both name sets share one shift and one variable area, the new names following the old. With
    // shift 1, old "/d" and "/a" give the pairs {0,3} and {3,1}; new "/d" and "/bc" then start at
    // 4 and give {4,3} and {7,2}.
    bool ok = cuPutShiftedNames(w, 9, 13, oldHl, oldLl, shift) && cuPutShiftedNames(w, 17, 21, newHl, newLl, shift);
    if (!ok) return RC_INVALID_ARG;
    // Message number 0 keeps send silent, so that a failure is logged once, by the line below.
    int rc = send(sess, w, VB_BackRename, 0);
    if (rc != 0)
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuBackRename: Received rc: %d trying to send BackRename verb\n",
                    rc);
    return rc;
}

int cuBackQry(Sess_o *sess, const char *nodeName, fileSpec_t *spec, uint8_t objType, uint32_t selection1,
              uint32_t selection2, const char *owner, uint8_t objState, uint8_t queryFlag, const nfDate *pointInTime)
{
    assert(spec->fsID != NULL_FSID);
    nfDate pit{};
    if (pointInTime != nullptr) pit = *pointInTime;
    // The asterisk stands for any owner and has to be set before both the trace and the owner
    // field, which is written with pattern encoding so that it travels as a wildcard.
    if (owner == nullptr || *owner == '\0') owner = "*";
    if (Trace[TR_VERBINFO]) {
        char date[32], time[32];
        dateFmt(&pit, date, time);
        trNlsPrintf(__FILE__, __LINE__, 20089, nz(nodeName), nz(spec->fs), nz(spec->hl), nz(spec->ll));
        trNlsPrintf(__FILE__, __LINE__, 20091, cuObjTypeName(objType), selection1, selection2, owner);
        trNlsPrintf(__FILE__, __LINE__, 20095, static_cast<unsigned>(objState), static_cast<unsigned>(queryFlag), date,
                    time);
    }
    uint8_t cp = cuServerCodePage(sess);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_BackQry));
    bool ok = cuPutServerText(w, 4, nodeName, cp, false, true);
    w.u32(8, spec->fsID);
    w.u8(12, objType);
    ok = ok && cuPutPatternNames(w, 13, 17, spec->hl, spec->ll, spec->dirDelimiter, cuShiftFor(objType));
    // The second selection goes before the first on the wire, the reverse of the parameter order.
    w.u32(21, selection2);
    w.u32(25, selection1);
    ok = ok && cuPutServerText(w, 29, owner, cp, true, false);
    w.u8(33, objState);
    w.u8(35, queryFlag);
    // The date is copied as raw bytes from a local that starts zeroed, so a query without a point
    // in time sends zeros here.
    w.bytes(36, &pit, sizeof pit);
    if (!ok) return RC_INVALID_ARG;
    return send(sess, w, VB_BackQry, 20092);
}

int cuBackActiveQry(Sess_o *sess, uint32_t fsID, uint8_t objType)
{
    assert(fsID != NULL_FSID);
    if (Trace[TR_VERBINFO]) trNlsPrintf(__FILE__, __LINE__, 20081, fsID, cuObjTypeName(objType));
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_BackActiveQry));
    w.u32(4, fsID);
    w.u8(8, objType);
    // This verb has only fixed fields, so no text can fail to fit and no check is needed before
    // the send.
    return send(sess, w, VB_BackActiveQry, 20082);
}
