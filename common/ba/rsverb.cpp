// The restore engine's own verbs: NoQueryRestore with its name list, the restartable-restore query and its
// answer, CancelRestore in a transaction of its own, and the readers of the server-driven restore's stream.
// Every field of a received verb is checked against the verb's length before it is read.
#include "common/ba/rsverb.h"
#include "common/ba/restobj.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/curtrv.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/filem/filespec.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>

namespace {

// Serves both directions: it is sent when the caller names no owner, and handed back when an
// answer carries the server's any-match owner.
const char kAnyOwner[] = "*";


// A null and an empty owner are treated alike: both ask for every owner.
const char *orAny(const char *owner) { return owner && *owner ? owner : kAnyOwner; }

// Appends a 16-bit length and the bytes in the server's wildcard form -> false when they do not fit.
bool putCounted(cuVerbWriter &w, const char *text, uint32_t length)
{
    // The count in front of the text has 16 bits, so a longer text is refused rather than sent
    // with a truncated count.
    if (length > 0xFFFF) return false;
    unsigned char count[2];
    SetTwo(count, length);
    if (w.append(count, 2) == nullptr) return false;
    unsigned char *p = w.append(text, length);
    if (p == nullptr) return false;
    // The conversion works on the bytes already in the verb, so the caller's text is left as it
    // was.
    EncodePattern(p, static_cast<int32_t>(length));
    return true;
}

// The one name-list entry of NoQueryRestore: the path with the delimiter after it unless it ends in the
// any-match character (the delimiter alone for an empty path), then the name without its leading delimiter.
bool putNameList(cuVerbWriter &w, const fileSpec_t *spec)
{
    const char *hl = spec->hl ? spec->hl : "";
    const char *ll = spec->ll ? spec->ll : "";
    const char delimiter = spec->dirDelimiter ? spec->dirDelimiter : '/';
    const uint32_t hlLen = static_cast<uint32_t>(strlen(hl));
    // For a path "/home/ann" and a name "/notes.txt" the entry is count 10 with "/home/ann/", then
    // count 9 with "notes.txt". A path ending in '*' gets no delimiter, and an empty path becomes
    // the delimiter alone with count 1.
    const bool addDelimiter = hlLen == 0 || hl[hlLen - 1] != '*';
    // One less than the 16-bit maximum, which leaves room for the added delimiter in the count.
    if (hlLen > 0xFFFE) return false;
    unsigned char count[2];
    SetTwo(count, hlLen + (addDelimiter ? 1 : 0));
    if (w.append(count, 2) == nullptr) return false;
    unsigned char *p = w.append(hl, hlLen);
    if (p == nullptr) return false;
    // The path is converted before the delimiter is appended, so the conversion covers the path's
    // own bytes only.
    EncodePattern(p, static_cast<int32_t>(hlLen));
    if (addDelimiter && w.append(&delimiter, 1) == nullptr) return false;
    if (*ll == delimiter) ++ll;
    return putCounted(w, ll, static_cast<uint32_t>(strlen(ll)));
}

// Copies a received text into out, zero-terminated, in the client's code page -> false when it does not fit.
bool copyClientText(std::span<char> out, const unsigned char *text, uint32_t length, uint8_t codePage)
{
    // The copy is bounded and terminated first; the conversion then runs in place over the text's
    // own bytes, without the closing zero.
    if (!cuCopyText(out, text, length)) return false;
    Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(out.data()), length);
    return true;
}

// A null span means the caller does not want the text, so any length passes. Otherwise one byte
// must remain for the closing zero: 64 bytes fit a buffer of 65, while 65 bytes do not.
bool fits(std::span<char> out, uint32_t length) { return out.data() == nullptr || length < out.size(); }

// Copies into out when it is given.
void copyIf(std::span<char> out, const unsigned char *text, uint32_t length)
{
    if (out.data() != nullptr) cuCopyText(out, text, length);
}

} // namespace

// Reads three option bytes, two counted names and one final byte. Source "/a" without a
// destination takes 11 bytes: 3 options, count 3 with "/a" and its zero, count 0, then ifNewer at
// offset 10. The result is written only on success, and its names point into text, so they last no
// longer than that buffer.
int rsParseOptionsInfo(const unsigned char *text, uint32_t length, rsOptionsInfo_t *out)
{
    if (text == nullptr || length < 3 + 2) return RC_PROTOCOL;
    rsOptionsInfo_t r{};
    r.preservePath = text[0];
    r.replaceMode = text[1];
    r.subdir = text[2];
    uint32_t at = 3;
    const char *names[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        // at stays at or below length throughout, so these unsigned differences cannot wrap.
        // Comparing what is left, instead of adding to at, keeps a large count from overflowing.
        if (length - at < 2) return RC_PROTOCOL;
        const uint32_t n = GetTwo(text + at);
        at += 2;
        if (n > length - at) return RC_PROTOCOL;
        if (n == 0) {
            // Only the destination may be absent.
            if (i == 0) return RC_PROTOCOL;
            names[i] = "";
            continue;
        }
        const char *name = reinterpret_cast<const char *>(text + at);
        // The count includes the closing zero, which must be the only one. An earlier zero would
        // let the string functions see a shorter name than the one counted.
        if (name[n - 1] != '\0' || memchr(name, '\0', n) != name + n - 1) return RC_PROTOCOL;
        names[i] = name;
        at += n;
    }
    // Exactly one byte must remain, so both a missing ifNewer and surplus bytes are rejected.
    if (length - at != 1) return RC_PROTOCOL;
    r.ifNewer = text[at];
    r.source = names[0];
    r.destination = names[1];
    *out = r;
    return RC_OK;
}

// Builds the request in the session's buffer and sends it; the server's answers are read
// elsewhere. The fixed fields are written at their offsets, while node, owner, name list and
// options string go one after another into the variable part. A result of RC_INVALID_ARG means
// nothing was sent.
int cuNoQryRestore(Sess_o *sess, const fileSpec_t *source, const char *node, const char *owner,
                   const OptionsInfo_t *info, int restart, const unsigned char *optString, uint16_t optLength,
                   const nfDate *pitDate)
{
    if (sess == nullptr || source == nullptr || info == nullptr || (optLength > 0 && optString == nullptr))
        return RC_INVALID_ARG;
    if (source->fsID == NULL_FSID) {
        trPrintf(__FILE__, __LINE__, "cuNoQryRestore: the source '%s' has no file-space id\n",
                 source->fs ? source->fs : "");
        return RC_INVALID_ARG;
    }
    const bool restarting = restart == 1;
    if (Trace[TR_VERBINFO])
        trNlsPrintf(__FILE__, __LINE__, 22180, "BACKUP", static_cast<unsigned>(info->objectTypes),
                    info->promptMode == RS_PROMPT_NONE ? "true" : "false", restarting ? "true" : "false");
    const uint8_t codePage = cuServerCodePage(sess);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_NoQueryRestore));
    // ok gathers the outcome of the variable fields: after the first one that does not fit, the
    // later ones are skipped. The single test further down then stops an incomplete request before
    // it is sent.
    bool ok = cuPutServerText(w, 4, node, codePage, false, true);
    w.u32(8, source->fsID);
    w.u8(12, info->objectTypes);
    ok = ok && cuPutServerText(w, 13, orAny(owner), codePage, true, false);
    nfDate none{};
    // Without a point in time, an all-zero date is sent; rmInitRestartObjs reads the same value as
    // "not set".
    w.bytes(17, pitDate ? pitDate : &none, sizeof(nfDate));
    w.u8(24, info->reserved1);
    w.u8(25, info->skipFlag);
    w.u8(26, info->reserved2);
    w.u8(27, info->promptMode);
    w.u16(28, 1);
    // Has to be taken before the name list is appended: the length of the variable part at this
    // moment is the offset at which the list will start.
    w.u16(30, w.varLen());
    ok = ok && putNameList(w, source);
    w.u8(32, info->form);
    w.u8(33, restarting ? 1 : 0);
    w.u32(34, info->txnByteLimit);
    w.u32(38, info->confirmFileSize);
    ok = ok && w.field(42, optString, optLength) != nullptr;
    if (!ok) {
        trPrintf(__FILE__, __LINE__, "cuNoQryRestore: the request for '%s' does not fit the verb buffer\n",
                 source->fs ? source->fs : "");
        return RC_INVALID_ARG;
    }
    const uint32_t length = w.finish(VB_NoQueryRestore);
    int rc = cuSendVerb(sess, sess->sessGetBufferP(sess), length);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 22181, rc);
    // Without prompts the server waits for a volume before its first answer.
    else if (info->promptMode == RS_PROMPT_NONE) sessHoldAnswers(sess, SESS_HOLD_NEXT, true);
    return rc;
}

// Only sends the query. The caller opens the transaction first, as rmGetRestartList does, and then
// calls cuGetRestQryResp until it reports the end.
int cuRestQry(Sess_o *sess, const char *node, const char *owner)
{
    if (sess == nullptr) return RC_INVALID_ARG;
    const uint8_t codePage = cuServerCodePage(sess);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_RestoreQry));
    bool ok = cuPutServerText(w, 4, node, codePage, false, true);
    ok = ok && cuPutServerText(w, 8, orAny(owner), codePage, true, false);
    if (!ok) return RC_INVALID_ARG;
    const uint32_t length = w.finish(VB_RestoreQry);
    int rc = cuSendVerb(sess, sess->sessGetBufferP(sess), length);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 22227, rc);
    return rc;
}

// Validates the whole verb before writing any output, so a rejected one leaves the caller's
// buffers unchanged. Each output is optional: null spans and null pointers are skipped.
int rsParseRestQryResp(const unsigned char *verb, uint32_t length, uint8_t codePage, std::span<char> node,
                       std::span<char> owner, OptionsInfo_t *info, const unsigned char **optString, uint16_t *optLength)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v) || cuVerbType(v) != VB_RestoreQryResp) return RC_PROTOCOL;
    // Offsets below are those of the 4-byte header; an extended header moves the verb's body.
    const uint32_t shift = vbGetHeader(v.verb).headerLen - VB_HDR_LEN;
    // Moves the start forward by the extra header bytes, so the same offsets serve both header
    // forms. Were the header 12 bytes long, the shift would be 8 and body offset 4 would fall on
    // byte 12 of the verb.
    vbView_t body{v.verb + shift, v.length - shift};
    if (!vbHasFixed(body, vbFixedLen(VB_RestoreQryResp))) return RC_PROTOCOL;
    uint32_t nodeLen, ownerLen, strLen;
    const unsigned char *n = vbField(body, vbFixedLen(VB_RestoreQryResp), 4, &nodeLen);
    const unsigned char *o = vbField(body, vbFixedLen(VB_RestoreQryResp), 13, &ownerLen);
    const unsigned char *s = vbField(body, vbFixedLen(VB_RestoreQryResp), 49, &strLen);
    if (n == nullptr || o == nullptr || s == nullptr) return RC_PROTOCOL;
    // The first byte alone decides. Such an owner is returned as "*", which is why the size test
    // counts one character for it and not the received length.
    const bool anyOwner = ownerLen > 0 && o[0] == WILD_MATCH_MANY;
    if (!fits(node, nodeLen) || !fits(owner, anyOwner ? 1 : ownerLen)) return RC_PROTOCOL;

    const unsigned char *b = body.verb;
    if (info != nullptr) {
        // The record is filled locally and assigned whole, so fields the verb does not carry come
        // out as zero.
        OptionsInfo_t r{};
        r.objectTypes = b[12];
        memcpy(&r.startDate, b + 17, sizeof(nfDate));
        memcpy(&r.pitDate, b + 24, sizeof(nfDate));
        r.reserved1 = b[31];
        r.skipFlag = b[32];
        r.reserved2 = b[33];
        r.promptMode = b[34];
        r.form = b[39];
        r.txnByteLimit = GetFour(b + 41);
        r.confirmFileSize = GetFour(b + 45);
        r.restoreId = GetFour(b + 53);
        *info = r;
    }
    if (node.data() != nullptr) copyClientText(node, n, nodeLen, codePage);
    if (owner.data() != nullptr) {
        if (anyOwner) cuCopyText(owner, reinterpret_cast<const unsigned char *>(kAnyOwner), 1);
        else copyClientText(owner, o, ownerLen, codePage);
    }
    // Points into the received verb. The caller must use or copy the string before that buffer is
    // filled again.
    if (optString != nullptr) *optString = s;
    if (optLength != nullptr) *optLength = static_cast<uint16_t>(strLen);
    return RC_OK;
}

// Reads one verb per call. A response gives RC_OK, a committed end gives RC_MORE_DATA_END, and an
// abort gives the server's reason; anything else is logged with the verb and returned as
// RC_PROTOCOL.
int cuGetRestQryResp(Sess_o *sess, std::span<char> node, std::span<char> owner, OptionsInfo_t *info,
                     const unsigned char **optString, uint16_t *optLength)
{
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) return rc;
    const uint32_t type = cuVerbType(v);
    if (type == VB_EndTxn) {
        int end = cuQueryEnd(v);
        if (end == CU_END_COMMIT) return RC_MORE_DATA_END;
        if (end > 0) {
            // Having nothing to list is an ordinary outcome, so this reason is returned without a
            // log entry.
            if (end != RC_NOTHING_MATCHED) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20120, end);
            return end;
        }
        // An abort without a reason, or an EndTxn too short to read, must not pass for an answer.
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20732);
        trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
        return RC_PROTOCOL;
    }
    if (type == VB_RestoreQryResp) {
        rc = rsParseRestQryResp(v.verb, v.length, cuServerCodePage(sess), node, owner, info, optString, optLength);
        // A response that fails its checks falls through to the same logging as a verb of an
        // unexpected type.
        if (rc == RC_OK) return RC_OK;
    }
    trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20732);
    trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
    return RC_PROTOCOL;
}

// Runs begin, request and end as one exchange of its own. The restore is identified by its id
// together with its start date, both taken from the entry, so the entry must come unchanged from
// the server's list.
int cuCancelRestore(Sess_o *sess, const RestartEntry_t *entry)
{
    if (sess == nullptr || entry == nullptr) return RC_INVALID_ARG;
    int rc = cuBeginTxn(sess);
    if (rc != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuCancelRestore: Received rc: %d from cuBeginTxn\n", rc);
        return rc;
    }
    unsigned char *verb = sess->sessGetBufferP(sess);
    // The verb is laid out directly in the session's buffer, so the fixed part is cleared first to
    // keep bytes of an earlier verb out of it.
    memset(verb, 0, vbFixedLen(VB_CancelRestore));
    SetFour(verb + 4, entry->restoreId);
    memcpy(verb + 8, &entry->startDate, sizeof(nfDate));
    vbSetHeader(verb, VB_CancelRestore, vbFixedLen(VB_CancelRestore));
    rc = cuSendVerb(sess, verb, vbFixedLen(VB_CancelRestore));
    if (rc != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION,
                    "cuCancelRestore: Received rc: %d trying to send CancelRestoreVerb\n", rc);
        return rc;
    }
    uint8_t vote = 0, reason = 0;
    rc = cuGetEndTxn(sess, &vote, &reason);
    if (rc != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "cuCancelRestore: Received rc: %d trying to read a EndTxn verb\n",
                    rc);
        return rc;
    }
    if (vote != TXN_VOTE_ABORT) return RC_OK;
    // An abort without a reason would otherwise return 0 and look like a successful cancel.
    return reason != 0 ? static_cast<int>(reason) : static_cast<int>(RC_PROTOCOL);
}

// Returns names, management class and attributes of one object. The offsets count from the short
// header, so a verb with an extended header is refused instead of being shifted as in
// rsParseRestQryResp.
int rsParseInsNorm(const unsigned char *verb, uint32_t length, std::span<char> path, std::span<char> name,
                   std::span<char> mgmtClass, rsInsNorm_t *out)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v) || cuVerbType(v) != VB_BackInsNorm || v.verb[2] == VB_ExtendedHeader ||
        !vbHasFixed(v, vbFixedLen(VB_BackInsNorm)))
        return RC_PROTOCOL;
    const unsigned char *hl, *ll, *mc, *attr;
    uint32_t hlLen, llLen, mcLen, attrLen;
    if (!cuGetShiftedNames(v, vbFixedLen(VB_BackInsNorm), 22, 26, slashHack != 0 ? 1 : 0, &hl, &hlLen, &ll, &llLen))
        return RC_PROTOCOL;
    mc = vbField(v, vbFixedLen(VB_BackInsNorm), 34, &mcLen);
    attr = vbField(v, vbFixedLen(VB_BackInsNorm), 42, &attrLen);
    if (mc == nullptr || attr == nullptr) return RC_PROTOCOL;
    // All sizes are tested before the first copy, so a verb with one oversized text changes none
    // of the buffers.
    if (!fits(path, hlLen) || !fits(name, llLen) || !fits(mgmtClass, mcLen)) return RC_PROTOCOL;
    copyIf(path, hl, hlLen);
    copyIf(name, ll, llLen);
    copyIf(mgmtClass, mc, mcLen);
    // The attributes are passed on as a pointer into the verb with their length; nothing is
    // copied. This and the texts are filled in even when the result is RC_UNSAFE_NAME, so a caller
    // must check the result before using the names.
    if (out != nullptr) *out = {attr, attrLen};
    // A zero byte would cut the name short to another one than the server named.
    if (memchr(hl, 0, hlLen) != nullptr || memchr(ll, 0, llLen) != nullptr) return RC_UNSAFE_NAME;
    return RC_OK;
}

// Reads up to two volume names and the object they are needed for. Volume names are converted to
// the client's code page, while path and name are copied as received.
int rsParseMediaMount(const unsigned char *verb, uint32_t length, uint8_t codePage, std::span<char> volume1,
                      std::span<char> volume2, std::span<char> path, std::span<char> name)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v) || cuVerbType(v) != VB_MediaMount || v.verb[2] == VB_ExtendedHeader ||
        !vbHasFixed(v, vbFixedLen(VB_MediaMount)))
        return RC_PROTOCOL;
    uint32_t len1, len2, hlLen, llLen;
    const unsigned char *v1 = vbField(v, vbFixedLen(VB_MediaMount), 4, &len1);
    const unsigned char *v2 = vbField(v, vbFixedLen(VB_MediaMount), 8, &len2);
    const unsigned char *hl, *ll;
    if (v1 == nullptr || v2 == nullptr ||
        !cuGetShiftedNames(v, vbFixedLen(VB_MediaMount), 12, 16, slashHack != 0 ? 1 : 0, &hl, &hlLen, &ll, &llLen))
        return RC_PROTOCOL;
    if (!fits(volume1, len1) || !fits(volume2, len2) || !fits(path, hlLen) || !fits(name, llLen)) return RC_PROTOCOL;
    if (volume1.data() != nullptr) copyClientText(volume1, v1, len1, codePage);
    if (volume2.data() != nullptr) copyClientText(volume2, v2, len2, codePage);
    copyIf(path, hl, hlLen);
    copyIf(name, ll, llLen);
    return RC_OK;
}

// The object id arrives as two 32-bit halves, high half first, followed by a status byte that is
// handed over without interpretation. Outputs passed as null are skipped.
int rsParseEndObjData(const unsigned char *verb, uint32_t length, uint32_t *idHigh, uint32_t *idLow, uint8_t *status)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v) || cuVerbType(v) != VB_EndObjData || v.verb[2] == VB_ExtendedHeader ||
        !vbHasFixed(v, vbFixedLen(VB_EndObjData)))
        return RC_PROTOCOL;
    if (idHigh != nullptr) *idHigh = GetFour(v.verb + 4);
    if (idLow != nullptr) *idLow = GetFour(v.verb + 8);
    if (status != nullptr) *status = v.verb[12];
    return RC_OK;
}

// RC_OK means only that the verb is well formed. The outcome of the restore is the byte in result,
// which the caller has to examine separately.
int rsParseEndNoQryRestore(const unsigned char *verb, uint32_t length, uint8_t *result)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v) || cuVerbType(v) != VB_EndNoQueryRestore || v.verb[2] == VB_ExtendedHeader ||
        !vbHasFixed(v, vbFixedLen(VB_EndNoQueryRestore)))
        return RC_PROTOCOL;
    if (result != nullptr) *result = v.verb[4];
    return RC_OK;
}
