// The file-space verbs on the wire and the reader of the file-space list. Register, update and delete each run
// BeginTxn, the verb and EndTxn with a commit vote, and answer with the server's final vote; the query leaves its
// transaction open for the reader, which counts whether any record came before the server's EndTxn.
#include "common/cu/cufs.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

namespace {

// Set by every record the reader takes, cleared by each new query: an EndTxn after none means nothing matched.
bool gotOneGoodFSResp = false;

// Appends binary data without any code-page conversion, unlike the texts around it. Null data
// counts as length 0 whatever length is given, since the writer would otherwise fill that many
// bytes with zeros.
bool putBytes(cuVerbWriter &w, uint32_t pairAt, const unsigned char *data, uint16_t length)
{
    return w.field(pairAt, data, data ? length : 0) != nullptr;
}

} // namespace

int cuFSAdd(Sess_o *sess, const char *name, const char *type, const unsigned char *info, uint16_t infoLen,
            uint8_t delimiter, uint16_t fsWord, uint32_t capacityHi, uint32_t capacityLo, uint32_t occupancyHi,
            uint32_t occupancyLo)
{
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20105, name ? name : "", type ? type : "");
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20106, static_cast<unsigned>(infoLen),
                    delimiter ? delimiter : ' ');
    uint8_t cp = cuServerCodePage(sess);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_FSAdd));
    bool ok = cuPutServerText(w, 4, name, cp, false, false);
    ok = ok && cuPutServerText(w, 8, type, cp, false, false);
    ok = ok && putBytes(w, 12, info, infoLen);
    w.u8(16, delimiter);
    w.u16(17, fsWord);
    // Occupancy precedes capacity on the wire, although the parameters come the other way round.
    // Each is a 64-bit number sent as two four-byte halves, high half first: 5368709120 goes out
    // as 1 and 1073741824.
    w.u32(19, occupancyHi);
    w.u32(23, occupancyLo);
    w.u32(27, capacityHi);
    w.u32(31, capacityLo);
    // The verb is complete in the session's buffer before cuOwnTxn begins the transaction, so the
    // buffer must stay unchanged until the verb is sent. A text that did not fit turns into length
    // 0, for which cuOwnTxn returns before it sends BeginTxn.
    return cuOwnTxn(sess, ok ? w.finish(VB_FSAdd) : 0, 20107, 20109, 20110);
}

int cuFSUpd(Sess_o *sess, uint32_t fsID, uint16_t action, const char *name, const char *type, const unsigned char *info,
            uint16_t infoLen, const vrUint64_t *capacity, const vrUint64_t *occupancy, const uint8_t *delimiter)
{
    assert(fsID != NULL_FSID);
    if (Trace[TR_VERBINFO]) {
        char delim[2] = {delimiter ? static_cast<char>(*delimiter) : '-', '\0'};
        trNlsPrintf(__FILE__, __LINE__, 20146, fsID, static_cast<unsigned>(action), name ? name : "--",
                    type ? type : "---");
        trNlsPrintf(__FILE__, __LINE__, 20147, static_cast<unsigned>(infoLen), delim);
    }
    uint8_t cp = cuServerCodePage(sess);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_FSUpd));
    w.u32(4, fsID);
    w.u16(8, action);
    bool ok = true;
    // Here and below null means "not given" and leaves the field zeroed, while an empty text is
    // written as a pair of length 0. The action mask is not checked against the arguments, so the
    // caller must set the matching bits.
    if (name != nullptr) ok = cuPutServerText(w, 10, name, cp, false, false);
    if (type != nullptr) ok = ok && cuPutServerText(w, 14, type, cp, false, false);
    if (info != nullptr) ok = ok && putBytes(w, 18, info, infoLen);
    if (delimiter != nullptr) w.u8(22, *delimiter);
    // The pointer, not the value, decides: an occupancy of zero is passed as a pointer to a zero
    // value. On the wire it looks the same as one left out, so only the action mask can tell the
    // two apart.
    if (occupancy != nullptr) {
        w.u32(23, occupancy->hi);
        w.u32(27, occupancy->lo);
    }
    if (capacity != nullptr) {
        w.u32(31, capacity->hi);
        w.u32(35, capacity->lo);
    }
    return cuOwnTxn(sess, ok ? w.finish(VB_FSUpd) : 0, 20124, 20125, 20126);
}

int cuFSDel(Sess_o *sess, uint32_t fsID, uint8_t repository)
{
    assert(fsID != NULL_FSID);
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20112, fsID, cuRepositoryName(repository));
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_FSDel));
    w.u32(4, fsID);
    w.u8(8, repository);
    // Without variable fields finish cannot fail here, so its length goes straight to cuOwnTxn.
    return cuOwnTxn(sess, w.finish(VB_FSDel), 20111, 20113, 20114);
}

int cuFSQry(Sess_o *sess, const char *nodeName, const char *pattern)
{
    // Cleared before anything can fail, so that a record of an earlier list cannot make this
    // query's empty answer look like the end of a filled one.
    gotOneGoodFSResp = false;
    trNlsTracePoint(__FILE__, __LINE__, TR_VERBINFO, 20116, nodeName ? nodeName : "", pattern ? pattern : "");
    uint8_t cp = cuServerCodePage(sess);
    cuVerbWriter w = cuStartVerb(sess, vbFixedLen(VB_FSQry));
    // Without a node name the pair at 4 stays zero. A given one is upper-cased but not encoded as
    // a pattern, so its characters are taken literally; the file-space pattern below is encoded
    // and keeps its case.
    bool ok = nodeName == nullptr || cuPutServerText(w, 4, nodeName, cp, false, true);
    ok = ok && cuPutServerText(w, 8, pattern, cp, true, false);
    uint32_t length = ok ? w.finish(VB_FSQry) : 0;
    // Tested before BeginTxn, so texts that do not fit leave no transaction open.
    if (length == 0) return RC_INVALID_ARG;
    int rc = cuBeginTxn(sess);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20115);
        return rc;
    }
    rc = cuSendVerb(sess, sess->sessGetBufferP(sess), length);
    if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20117);
    return rc;
}

int cuParseFSQryResp(const unsigned char *verb, uint32_t length, uint8_t codePage, const cuFSRecord_t &out)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v)) return RC_PROTOCOL;
    // The fixed part must be whole before the direct reads at offsets 8 and 20 to 30 further down;
    // the pairs of the variable fields are checked separately by vbField.
    if (cuVerbType(v) != VB_FSQryResp || !vbHasFixed(v, vbFixedLen(VB_FSQryResp))) return RC_PROTOCOL;

    uint32_t nameLen, typeLen, infoLen;
    const unsigned char *name = vbField(v, vbFixedLen(VB_FSQryResp), 4, &nameLen);
    const unsigned char *fsType = vbField(v, vbFixedLen(VB_FSQryResp), 12, &typeLen);
    const unsigned char *info = vbField(v, vbFixedLen(VB_FSQryResp), 16, &infoLen);
    if (name == nullptr || fsType == nullptr || info == nullptr) return RC_PROTOCOL;
    // Limits what is copied, not what is reported: for 20 bytes of information the caller gets the
    // first 8 and an infoLen of 20, for 5 bytes all 5 and an infoLen of 5. A caller must therefore
    // not read infoLen bytes from its buffer.
    uint32_t infoKept = std::min(infoLen, CU_FSINFO_KEPT);
    // The three size checks stand together before the first output is written; moving one below a
    // copy would leave a refused record half delivered. Texts need room for the terminator, so a
    // 64-byte buffer takes a name of 63 bytes and refuses one of 64.
    if (out.name.data() != nullptr && nameLen >= out.name.size()) return RC_PROTOCOL;
    if (out.type.data() != nullptr && typeLen >= out.type.size()) return RC_PROTOCOL;
    if (out.info.data() != nullptr && infoKept > out.info.size()) return RC_PROTOCOL;

    if (out.name.data() != nullptr) {
        cuCopyText(out.name, name, nameLen);
        Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(out.name.data()), nameLen);
    }
    if (out.fsID) *out.fsID = GetFour(v.verb + 8);
    // The type is converted in a copy of its own because the trace below prints it even when the
    // caller left the type out, and the received verb stays as it came.
    std::string typeText(reinterpret_cast<const char *>(fsType), typeLen);
    Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(typeText.data()), typeLen);
    if (out.type.data() != nullptr)
        cuCopyText(out.type, reinterpret_cast<const unsigned char *>(typeText.data()), typeLen);
    if (out.info.data() != nullptr) {
        assert(out.infoLen != nullptr);
        if (out.infoLen) *out.infoLen = static_cast<uint16_t>(infoLen);
        memcpy(out.info.data(), info, infoKept);
    }
    uint8_t delimiter = v.verb[20];
    if (out.delimiter) *out.delimiter = delimiter;
    if (out.fsWord) *out.fsWord = static_cast<uint16_t>(GetTwo(v.verb + 21));
    if (out.incrStart) memcpy(out.incrStart, v.verb + 23, sizeof(nfDate));
    if (out.incrEnd) memcpy(out.incrEnd, v.verb + 30, sizeof(nfDate));

    if (Trace[TR_VERBINFO]) {
        trNlsPrintf(__FILE__, __LINE__, 20122, out.name.data() ? out.name.data() : "<>", GetFour(v.verb + 8));
        trNlsPrintf(__FILE__, __LINE__, 20123, typeText.c_str(), delimiter ? delimiter : ' ');
        trNlsPrintf(__FILE__, __LINE__, 20132, infoLen);
        trPrintStr(info, static_cast<int>(infoLen), 2);
    }
    return 0;
}

int cuGetFSQryResp(Sess_o *sess, std::span<char> name, uint32_t *fsID, std::span<char> type,
                   std::span<unsigned char> info, uint16_t *infoLen, uint8_t *delimiter, uint16_t *fsWord,
                   nfDate *incrStart, nfDate *incrEnd)
{
    vbView_t v;
    int rc = cuRecvVerb(sess, &v);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20119);
        return rc;
    }
    int end = cuQueryEnd(v);
    // A commit vote ends the list, and only the flag tells a list that held records from an empty
    // one, since the server's EndTxn looks the same for both.
    if (end == CU_END_COMMIT) return gotOneGoodFSResp ? RC_MORE_DATA_END : RC_NOTHING_MATCHED;
    // Positive values are abort reasons. The one for nothing matched is an ordinary result and is
    // not logged. The negative values pass on: CU_END_NONE to the parser, CU_END_BAD to the
    // protocol error at the end.
    if (end > 0) {
        if (end != RC_NOTHING_MATCHED) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20120, end);
        return end;
    }
    // Filled by position, so the order must follow the members of cuFSRecord_t.
    cuFSRecord_t out{name, fsID, type, info, infoLen, delimiter, fsWord, incrStart, incrEnd};
    if (end == CU_END_NONE && cuParseFSQryResp(v.verb, v.length, cuServerCodePage(sess), out) == 0) {
        // Set only after the record has been parsed, so a malformed one does not count as a match.
        gotOneGoodFSResp = true;
        return 0;
    }
    trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20121);
    trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
    return RC_PROTOCOL;
}
