// The access-rule verbs on the wire and the reader of the rule list. AuthDef carries the grantee and the object
// pattern encoded, the names shifted whenever the boundary shift is on; the reader restores the wildcards and
// undoes the shift into a file specification.
// This object links into the file layer's library (vrkfs): it fills file specifications.
#include "common/cu/cuauth.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cuarch.h"
#include "common/cu/cuback.h"
#include "common/cu/cuqryresp.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fio/fioattr.h"
#include "common/opt/optobj.h"
#include "common/opt/opttable.h"
#include "common/ut/dates.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>

namespace {

// A pattern name with the boundary shift, both parts encoded.
bool putPatternNames(cuVerbWriter &w, const fileSpec_t *spec)
{
    // Remembers where the variable area ends before the names go in, so that the encoding below
    // covers just these two names and not the node and owner already written.
    uint32_t start = w.varLen();
    // The shift here depends on slashHack alone; a rule has no object type that could go through
    // cuShiftFor as in the archive verbs.
    if (!cuPutShiftedNames(w, 17, 21, spec->hl, spec->ll, slashHack != 0 ? 1 : 0)) return false;
    EncodePattern(w.area(start), static_cast<int32_t>(w.varLen() - start));
    return true;
}

// A received grantee name into the caller's buffer: client code page, wildcards restored.
void takeName(std::span<char> out, const unsigned char *text, uint32_t length, uint8_t codePage)
{
    // A buffer without data means that the caller does not want this name.
    if (out.data() == nullptr) return;
    cuCopyText(out, text, length);
    // Conversion has to come before the wildcards are restored: the travelling wildcard bytes pass
    // it untouched, but a "*" already put back would be converted like any other character.
    Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(out.data()), length);
    cuDecodePattern(out.data());
}

} // namespace

int cuAuthDef(Sess_o *sess, uint8_t accessKind, const char *node, const char *owner, fileSpec_t *pattern)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20064);
    // A longer name would make the server drop the session.
    if ((node && strlen(node) > CU_AUTH_NAME_MAX) || (owner && strlen(owner) > CU_AUTH_NAME_MAX)) return RC_INVALID_ARG;
    uint8_t cp = cuServerCodePage(sess);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_AuthDef));
    w.u8(4, accessKind);
    bool ok = cuPutServerText(w, 5, node, cp, true, true);
    ok = ok && cuPutServerText(w, 9, owner, cp, true, false);
    w.u32(13, pattern->fsID);
    ok = ok && putPatternNames(w, pattern);
    // A part that did not fit leaves the length at 0, and cuOwnTxn gets that in place of a
    // finished verb.
    uint32_t length = ok ? w.finish(VB_AuthDef) : 0;
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20066, length);
    return cuOwnTxn(sess, length, 20065, 20067, 20068);
}

int cuAuthDel(Sess_o *sess, uint32_t ruleNumber)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20070);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_AuthDel));
    w.u32(4, ruleNumber);
    return cuOwnTxn(sess, w.finish(VB_AuthDel), 20069, 20071, 20072);
}

int cuAuthQry(Sess_o *sess)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20074);
    // Unlike the define and delete verbs, the query cannot use cuOwnTxn: its answers still have to
    // be read inside the open transaction, one cuGetAuthQryResp call per record.
    int rc = cuBeginTxn(sess);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20073);
        return rc;
    }
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_AuthQry));
    rc = cuSendVerb(sess, sess->sessGetBufferP(sess), w.finish(VB_AuthQry));
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20075);
    return rc;
}

int cuParseAuthQryResp(const unsigned char *verb, uint32_t length, uint8_t codePage, uint32_t *ruleNumber,
                       uint8_t *accessKind, std::span<char> node, std::span<char> owner, fileSpec_t *spec)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v)) return RC_PROTOCOL;
    if (cuVerbType(v) != VB_AuthQryResp || !vbHasFixed(v, vbFixedLen(VB_AuthQryResp))) return RC_PROTOCOL;
    uint32_t nodeLen, ownerLen, hlRaw, llRaw;
    const unsigned char *nodeText = vbField(v, vbFixedLen(VB_AuthQryResp), 9, &nodeLen);
    const unsigned char *ownerText = vbField(v, vbFixedLen(VB_AuthQryResp), 13, &ownerLen);
    const unsigned char *hlField = vbField(v, vbFixedLen(VB_AuthQryResp), 21, &hlRaw);
    const unsigned char *llField = vbField(v, vbFixedLen(VB_AuthQryResp), 25, &llRaw);
    if (!nodeText || !ownerText || !hlField || !llField) return RC_PROTOCOL;
    // The test is >= because the terminating null needs a byte too: a name of 64 bytes takes a
    // buffer of 65. It runs before any output is written, so a refused record leaves them all
    // alone.
    if ((node.data() != nullptr && nodeLen >= node.size()) || (owner.data() != nullptr && ownerLen >= owner.size()))
        return RC_PROTOCOL;

    // The shift is undone where there is something to undo: an empty field stays empty.
    const uint32_t shift = slashHack != 0 ? 1 : 0;
    const unsigned char *hl = hlField, *ll = llField;
    // With the shift on, "/home/" and "file" come back as "/home" and "/file": the path drops its
    // last byte (6 to 5) and the name starts one byte earlier (4 to 5). An empty path stays at 0
    // instead of wrapping around.
    uint32_t hlLen = hlRaw >= shift ? hlRaw - shift : 0, llLen = llRaw;
    if (llRaw != 0 && shift != 0) {
        // Stepping back is allowed only if a byte of the variable area lies before the name;
        // otherwise the pointer would reach into the fixed part. The byte is the path's last one
        // because the two fields lie next to each other.
        if (static_cast<uint32_t>(llField - (v.verb + vbFixedLen(VB_AuthQryResp))) < shift) return RC_PROTOCOL;
        ll = llField - shift;
        llLen = llRaw + shift;
    }

    if (spec != nullptr) {
        // The specification is filled before the other outputs, so a failed store returns without
        // touching them. Path and name are not converted with codePage; only the node and owner
        // are.
        if (fmzSetPathName(spec, reinterpret_cast<const char *>(hl), hlLen) != 0 ||
            fmzSetFileName(spec, reinterpret_cast<const char *>(ll), llLen) != 0)
            return RC_NO_MEMORY;
        fmSetfsID(spec, GetFour(v.verb + 17));
        cuDecodePattern(spec->hl);
        cuDecodePattern(spec->ll);
    }
    if (ruleNumber) *ruleNumber = GetFour(v.verb + 4);
    if (accessKind) *accessKind = v.verb[8];
    takeName(node, nodeText, nodeLen, codePage);
    takeName(owner, ownerText, ownerLen, codePage);
    if (Trace[TR_VERBINFO])
        trNlsPrintf(__FILE__, __LINE__, 20080, GetFour(v.verb + 4), static_cast<unsigned>(v.verb[8]),
                    node.data() ? node.data() : "", owner.data() ? owner.data() : "", GetFour(v.verb + 17),
                    spec && spec->hl ? spec->hl : "", spec && spec->ll ? spec->ll : "");
    return 0;
}

int cuGetAuthQryResp(Sess_o *sess, uint32_t *ruleNumber, uint8_t *accessKind, std::span<char> node,
                     std::span<char> owner, fileSpec_t *spec)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20076);
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20077);
        return rc;
    }
    int end = cuQueryEnd(v);
    if (end == CU_END_COMMIT) return RC_MORE_DATA_END;
    // A positive value is the server's abort reason. Finding nothing is an ordinary answer to a
    // query, so it is returned without a log entry.
    if (end > 0) {
        if (end != RC_NOTHING_MATCHED) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20078, end);
        return end;
    }
    if (end == CU_END_NONE) {
        rc = cuParseAuthQryResp(v.verb, v.length, cuServerCodePage(sess), ruleNumber, accessKind, node, owner, spec);
        // Success and a failed store go straight back. Only a malformed record falls through, to
        // be logged with its verb below like an answer of unexpected kind.
        if (rc != RC_PROTOCOL) return rc;
    }
    trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20079);
    trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
    return RC_PROTOCOL;
}

int buValidateAccess(Sess_o *sess, uint8_t accessKind, fileSpec_t **spec, corrSTable_t *table, const char *pattern)
{
    uint32_t clientType = CLIENT_BACKUP;
    // Without an option object the caller counts as the backup client, and *spec is then
    // overwritten here.
    if (optionObjectP) optGetClientType(optionObjectP, &clientType);
    // The programming interface hands in the specification of its own pattern.
    const bool callerSpec = clientType == CLIENT_API;
    char matchedFs[FM_PATH_BUF] = {};

    if (pattern && strcmp(pattern, "*") == 0) {
        if (!callerSpec) *spec = fmNewFileSpec("", "*", "/*");
        if (!*spec) return 4;
        // Id 0 is set on purpose and returned as success at once; for any other pattern the same 0
        // means that no file space was found, and gives 1.
        fmSetfsID(*spec, 0);
        return 0;
    }
    if (!callerSpec) {
        *spec = pattern ? parseRestOperand(pattern, sessGetString(sess, SESS_STR_ACCESSNODE), matchedFs, table, sess)
                        : nullptr;
    }
    if (!*spec) return 4;
    if ((*spec)->fsID == 0) return 1;
    // A pattern that names no object is widened to everything below its path, since the query
    // needs a low-level name.
    if ((*spec)->ll[0] == '\0' && fmSetFileName(*spec, "/*") != RC_OK) return 4;

    // The query builders only send their verb, so the transaction has to be opened here first.
    if (cuBeginTxn(sess) != RC_OK) return 3;
    const char *node = sessGetString(sess, SESS_STR_ACCESSNODE);
    const char *owner = sessGetString(sess, SESS_STR_ACCESSOWNER);
    nfDate minusInfinity, plusInfinity;
    dateSetMinusInfinite(&minusInfinity);
    dateSetPlusInfinite(&plusInfinity);
    const bool backup = accessKind == CU_REPOS_BACKUP;
    // Everything but the pattern and the owner is left as wide as possible: any state, unbounded
    // dates and, for archive copies, the description "*", which cuArchQry encodes as a wildcard.
    // One stored object is enough.
    int rc = backup ? cuBackQry(sess, node, *spec, CU_OBJ_FILE, 0, 0, owner, CU_STATE_ANY, CU_QRY_FALSE, &minusInfinity)
                    : cuArchQry(sess, node, *spec, CU_OBJ_FILE, 0, 0, owner, CU_QRY_FALSE, &minusInfinity,
                                &plusInfinity, &minusInfinity, &plusInfinity, "*");
    if (rc != RC_OK) return 3;

    // Every answer is read, so the transaction ends with the list.
    Attrib attr;
    ServerAttrib sAttr;
    uint32_t fsID;
    do {
        // The empty spans tell the readers that the names are not wanted; only the result code
        // matters.
        rc = backup ? cuGetBackQryResp(sess, &fsID, {}, {}, &attr, &sAttr)
                    : cuGetArchQryResp(sess, &fsID, {}, {}, &attr, &sAttr, {});
    } while (rc == RC_OK || rc == RC_UNSAFE_NAME); // a record with an unusable name still counts as a match
    // Records are not counted: a list that reaches its regular end stands for a match, while an
    // empty result arrives as RC_NOTHING_MATCHED.
    if (rc == RC_MORE_DATA_END) return 0;
    if (rc == RC_NOTHING_MATCHED) return 2;
    return 3;
}
