// The archive verbs as they go on the wire: ArchIns names the object with the boundary shift and carries its
// description as given; ArchUpd and ArchDel address a copy by its 64-bit object id; ArchQry and ArchDescQry carry
// encoded patterns. Descriptions are never converted to the server's code page; owners and nodes are.
#include "common/cu/cuarch.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cuobjverb.h"
#include "common/filem/fsrec.h"
#include "common/ut/dates.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cassert>
#include <cstring>

namespace {

// Keeps null strings away from the %s of the trace messages; the verbs themselves get the original
// pointers.
const char *nz(const char *text) { return text ? text : ""; }


// Last step of each builder here: finish closes the verb and gives its length, then the session's
// buffer, where the writer built it, is sent. A failMsg of 0 leaves the logging to the caller, as
// cuArchDescQry does.
int send(Sess_o *sess, cuVerbWriter &w, uint32_t type, unsigned failMsg)
{
    uint32_t length = w.finish(type);
    int rc = cuSendVerb(sess, sess->sessGetBufferP(sess), length);
    if (rc != 0 && failMsg != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, failMsg, rc);
    return rc;
}

// A description as a pattern: copied, then its wildcards encoded; no code-page conversion.
bool putDescription(cuVerbWriter &w, uint32_t pairAt, const char *description)
{
    uint32_t len = description ? static_cast<uint32_t>(strlen(description)) : 0;
    // A null description becomes an empty field. A null result means that the text did not fit,
    // and the builder then gives up before sending.
    unsigned char *p = w.field(pairAt, description, len);
    if (p == nullptr) return false;
    // Encoding works on the copy inside the verb, so the caller's string keeps its "*" and "?". It
    // replaces byte for byte, so the length stays valid.
    EncodePattern(p, static_cast<int32_t>(len));
    return true;
}

// Turns an optional date into a value that can always be written: a null lower bound gives the
// all-zero date, a null upper bound plus infinity. A given date is taken as it is, whatever upper
// says.
nfDate boundOr(const nfDate *given, bool upper)
{
    nfDate d{};
    if (given != nullptr) d = *given;
    else if (upper) dateSetPlusInfinite(&d);
    return d;
}

void traceRange(unsigned msgno, const nfDate &from, const nfDate &to)
{
    char d1[32], t1[32], d2[32], t2[32];
    dateFmt(&from, d1, t1);
    dateFmt(&to, d2, t2);
    trNlsPrintf(__FILE__, __LINE__, msgno, d1, t1, d2, t2);
}

} // namespace

int cuArchIns(Sess_o *sess, fileSpec_t *spec, uint8_t objType, uint32_t mgmtClass, uint32_t copyGroup,
              const char *owner, const char *description, const unsigned char *attrData, uint16_t attrLen,
              uint32_t sizeEstHi, uint32_t sizeEstLo, uint8_t mountWait)
{
    // These ids must have been resolved before the call. The asserts vanish in builds with NDEBUG,
    // so they are no run-time check.
    assert(spec->fsID != NULL_FSID);
    assert(mgmtClass != NULL_MGMTCLASS);
    assert(copyGroup != NULL_COPYGROUP);
    if (Trace[TR_VERBINFO]) {
        trNlsPrintf(__FILE__, __LINE__, 20056, nz(spec->fs), nz(spec->hl), nz(spec->ll));
        trNlsPrintf(__FILE__, __LINE__, 20057, nz(owner), nz(description));
        trNlsPrintf(__FILE__, __LINE__, 20058, mountWait == CU_MOUNTWAIT_YES ? "true" : "false", sizeEstHi, sizeEstLo,
                    mgmtClass, copyGroup);
    }
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_ArchIns));
    w.u32(4, spec->fsID);
    w.u8(8, objType);
    // From here on ok gathers the result of the variable-length parts. Once one fails, && skips
    // the remaining ones, while the fixed fields are still filled in; the half-built verb is
    // dropped at the test below, before anything is sent.
    bool ok = cuPutShiftedNames(w, 9, 13, spec->hl, spec->ll, cuShiftFor(objType));
    w.u32(17, copyGroup);
    w.u32(21, mgmtClass);
    ok = ok && cuPutServerText(w, 25, owner, cuServerCodePage(sess), false, false);
    // Written straight into the field and not through cuPutServerText or putDescription, so
    // neither the code page nor wildcard encoding alters the text.
    ok = ok && w.field(29, description, description ? static_cast<uint32_t>(strlen(description)) : 0) != nullptr;
    // attrLen counts only when there is data; a null attrData sends an empty field whatever length
    // was passed.
    ok = ok && w.field(33, attrData, attrData ? attrLen : 0) != nullptr;
    w.u32(37, sizeEstHi);
    w.u32(41, sizeEstLo);
    w.u8(46, mountWait);
    if (!ok) return RC_INVALID_ARG;
    int rc = send(sess, w, VB_ArchIns, 20061);
    // The server may wait for a volume before it answers again.
    if (rc == 0 && mountWait == CU_MOUNTWAIT_YES) sessHoldAnswers(sess, SESS_HOLD_NEXT, true);
    return rc;
}

int cuArchUpd(Sess_o *sess, uint32_t objIdHi, uint32_t objIdLo, uint8_t, const char *owner,
              const unsigned char *attrData, uint16_t attrLen, const char *description, uint16_t action)
{
    uint16_t version = 0, release = 0, level = 0, sublevel = 0;
    sess->sessGetServerLevel(sess, &version, &release, &level, &sublevel);
    uint16_t serverLevel = static_cast<uint16_t>(version * 1000 + release * 100 + level * 10 + sublevel);
    if (serverLevel < CU_ARCHUPD_MIN_LEVEL) return CU_RC_LEVEL_TOO_LOW;
    if (Trace[TR_VERBINFO])
        trNlsPrintf(__FILE__, __LINE__, 20098, owner ? "UPDATING" : "-", attrData ? "UPDATING" : "-");
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_ArchUpd));
    w.u32(4, objIdHi);
    w.u32(8, objIdLo);
    // The action bits go out as given and are not compared with the values that follow, so the
    // caller has to set the bits that match its non-null arguments.
    w.u16(12, action);
    bool ok = true;
    // A null argument leaves its pair unwritten, which differs from writing an empty text: ""
    // still passes through cuPutServerText.
    if (owner != nullptr) ok = cuPutServerText(w, 14, owner, cuServerCodePage(sess), false, false);
    if (attrData != nullptr) ok = ok && w.field(18, attrData, attrLen) != nullptr;
    if (description != nullptr) ok = ok && putDescription(w, 22, description);
    if (!ok) return RC_INVALID_ARG;
    return send(sess, w, VB_ArchUpd, 20099);
}

int cuArchDel(Sess_o *sess, uint32_t objIdHi, uint32_t objIdLo)
{
    if (Trace[TR_VERBINFO]) trNlsPrintf(__FILE__, __LINE__, 20053, objIdHi, objIdLo);
    // Only fixed fields, so nothing can fail to fit and no ok check is needed before the send.
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_ArchDel));
    w.u32(4, objIdHi);
    w.u32(8, objIdLo);
    return send(sess, w, VB_ArchDel, 20055);
}

int cuArchQry(Sess_o *sess, const char *nodeName, fileSpec_t *spec, uint8_t objType, uint32_t selection1,
              uint32_t selection2, const char *owner, uint8_t queryFlag, const nfDate *insLower, const nfDate *insUpper,
              const nfDate *secondLower, const nfDate *secondUpper, const char *description)
{
    assert(spec->fsID != NULL_FSID);
    // Done before the trace, so that the trace shows the owner that is really sent.
    if (owner == nullptr || *owner == '\0') owner = "*";
    nfDate insLo = boundOr(insLower, false), insHi = boundOr(insUpper, true);
    nfDate secLo = boundOr(secondLower, false), secHi = boundOr(secondUpper, true);
    if (Trace[TR_VERBINFO]) {
        trNlsPrintf(__FILE__, __LINE__, 20054, nz(nodeName), nz(spec->fs), nz(spec->hl), nz(spec->ll));
        trNlsPrintf(__FILE__, __LINE__, 20057, owner, nz(description));
        trNlsPrintf(__FILE__, __LINE__, 20059, selection1, selection2, static_cast<unsigned>(queryFlag));
        traceRange(20060, insLo, insHi);
        traceRange(20062, secLo, secHi);
    }
    uint8_t cp = cuServerCodePage(sess);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_ArchQry));
    bool ok = cuPutServerText(w, 4, nodeName, cp, false, true);
    w.u32(8, spec->fsID);
    w.u8(12, objType);
    ok = ok && cuPutPatternNames(w, 13, 17, spec->hl, spec->ll, spec->dirDelimiter, cuShiftFor(objType));
    // The second selection value comes first in the verb: selection2 at 21, selection1 at 25.
    // Swapping them would change the query without any error.
    w.u32(21, selection2);
    w.u32(25, selection1);
    ok = ok && cuPutServerText(w, 29, owner, cp, true, false);
    w.u8(33, queryFlag);
    // The four dates are copied as raw structures at 34, 41, 48 and 55, seven bytes apart. nfDate
    // therefore has to stay exactly seven bytes; a larger one would run into the next date, and
    // the last into the description's pair at 62.
    w.bytes(34, &insLo, sizeof insLo);
    w.bytes(41, &insHi, sizeof insHi);
    w.bytes(48, &secLo, sizeof secLo);
    w.bytes(55, &secHi, sizeof secHi);
    ok = ok && putDescription(w, 62, description);
    if (!ok) return RC_INVALID_ARG;
    return send(sess, w, VB_ArchQry, 20063);
}

int cuArchDescQry(Sess_o *sess, const char *nodeName, const char *owner, const nfDate *insLower, const nfDate *insUpper,
                  const char *description)
{
    if (owner == nullptr || *owner == '\0') owner = "*";
    nfDate insLo = boundOr(insLower, false), insHi = boundOr(insUpper, true);
    if (Trace[TR_VERBINFO]) {
        char d1[32], t1[32], d2[32], t2[32];
        dateFmt(&insLo, d1, t1);
        dateFmt(&insHi, d2, t2);
        trPrintf(__FILE__, __LINE__, "cuArchDescQry: owner: '%s', descr: '%s'\n", owner, nz(description));
        trPrintf(__FILE__, __LINE__, "           insDateLower: %s %s, insDateUpper: %s %s\n", d1, t1, d2, t2);
    }
    uint8_t cp = cuServerCodePage(sess);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_ArchDescQry));
    // Same scheme as cuArchQry, but with no file space, names or object type: node, description
    // pattern, owner and one date range.
    bool ok = cuPutServerText(w, 4, nodeName, cp, false, true);
    ok = ok && putDescription(w, 8, description);
    ok = ok && cuPutServerText(w, 12, owner, cp, true, false);
    w.bytes(16, &insLo, sizeof insLo);
    w.bytes(23, &insHi, sizeof insHi);
    if (!ok) return RC_INVALID_ARG;
    // The 0 keeps send quiet, because the failure is logged below with a text of its own.
    int rc = send(sess, w, VB_ArchDescQry, 0);
    if (rc != 0)
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuArchDescQry: Received rc: %d trying to send ArchQry verb\n", rc);
    return rc;
}
