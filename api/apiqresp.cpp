// Readers of the query answers of the programming interface: one table row per answer layout, each answer's
// fields taken through bounded views of the verb, the names with the boundary shift undone, and the object
// information block in its old or current form.
#include "api/apiqresp.h"
#include <cstring>
#include "api/apianchor.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/curtrv.h"
#include "common/cu/cuverb.h"
#include "common/fio/fioattr.h"
#include "common/pol/polset.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

namespace {

constexpr uint32_t kNone = 0;

// Where one answer form keeps its fields (offsets from the verb's first byte; kNone: the form lacks it).
struct Layout {
    uint32_t type;
    uint32_t fixed; // start of the variable area
    bool archive;
    bool active; // BackActiveQryResp: no file space, type, object id or key
    bool fullKey;
    uint32_t hl, ll, copyGroup, mgmtClass, owner;
    uint32_t key;
    uint32_t media, state, ins, exp, descr, objInfo;
};

constexpr Layout kLayouts[] = {
    {VB_ArchQryResp, 69, true, false, false, 9, 13, 17, 21, 25, 37, 45, kNone, 46, 53, 60, 65},
    {VB_ArchQryRespEnhanced2, 97, true, false, true, 9, 13, 17, 21, 25, 37, 57, kNone, 58, 65, 72, 77},
    {VB_BackQryResp, 66, false, false, false, 9, 13, 17, 21, 25, 37, 45, 46, 47, 54, kNone, 62},
    {VB_BackQryRespEnhanced2, 94, false, false, true, 9, 13, 17, 21, 25, 37, 57, 58, 59, 66, kNone, 74},
    {VB_BackActiveQryResp, 36, false, true, false, 4, 8, 12, 16, 20, kNone, kNone, kNone, 24, kNone, kNone, 32},
};

constexpr uint32_t kFSQryRespFixed = 53;

// Object-information block forms.
constexpr uint8_t kInfoOld = 3, kInfoCurrent = 5;
constexpr uint32_t kInfoOldData = 4, kInfoCurrentData = 20;
constexpr uint8_t kInfoCurrentMark = 2;

const Layout *layoutOf(uint32_t type, apiAnswerKind_t kind)
{
    for (const Layout &l : kLayouts)
        if (l.type == type && l.archive == (kind == API_ANSWER_ARCHIVE)) return &l;
    return nullptr;
}

const char *who(apiAnswerKind_t kind) { return kind == API_ANSWER_ARCHIVE ? "cuGetArchQryResp" : "cuGetBackQryResp"; }

// A received text into a caller buffer, converted from the server's code page when asked.
void takeText(std::span<char> out, const unsigned char *text, uint32_t length, bool convert, uint8_t codePage)
{
    if (!out.data()) return;
    cuCopyText(out, text, length);
    if (convert) Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(out.data()), length);
}

// A variable field of a record with its length checked against an optional caller buffer.
struct Text {
    const unsigned char *data = nullptr;
    uint32_t length = 0;
};
bool takeField(const vbView_t &v, uint32_t fixed, uint32_t pairAt, std::span<char> out, Text *field)
{
    field->data = vbField(v, fixed, pairAt, &field->length);
    if (!field->data) return false;
    return !out.data() || field->length < out.size();
}

// How a verb of the answers ends them: -1 when it is no EndTxn, else the result.
int endOfAnswers(const vbView_t &v, const char *name, bool traceNoMatch, bool *ended)
{
    int end = cuQueryEnd(v);
    if (end == CU_END_NONE) return -1;
    if (ended) *ended = true;
    if (end == CU_END_COMMIT) return RC_MORE_DATA_END;
    // An abort without a reason could not be told from a record: it is no success.
    if (end == CU_END_BAD) {
        TRACE(TR_API, "%s: Server aborted txn without a reason\n", name);
        return RC_PROTOCOL;
    }
    if (end != RC_NOTHING_MATCHED || traceNoMatch) TRACE(TR_API, "%s: Server aborted txn, reason = %u\n", name, end);
    return end;
}

int outOfSequence(const vbView_t &v, const char *name)
{
    TRACE(TR_API, "%s: Out of sequence verb received; EndTxn wanted verbHdr = %u\n", name,
          static_cast<unsigned>(cuVerbType(v)));
    return RC_PROTOCOL;
}

int parseObjAnswer(const vbView_t &v, const Layout &l, apiAnswerKind_t kind, const apiRespCtx_t &ctx,
                   const apiObjAnswer_t &out)
{
    if (v.verb[2] != l.type || !vbHasFixed(v, l.fixed)) return RC_PROTOCOL;
    const unsigned char *hl = nullptr, *ll = nullptr;
    uint32_t hlLen = 0, llLen = 0;
    const uint32_t shift = slashHack > 0 ? static_cast<uint32_t>(slashHack) : 0;
    if (!cuGetShiftedNames(v, l.fixed, l.hl, l.ll, shift, &hl, &hlLen, &ll, &llLen)) return RC_PROTOCOL;
    if ((out.hl.data() && hlLen >= out.hl.size()) || (out.ll.data() && llLen >= out.ll.size())) return RC_PROTOCOL;
    Text owner, descr;
    if (!takeField(v, l.fixed, l.owner, std::span<char>(), &owner) || owner.length >= VRK_NAME_SIZE) return RC_PROTOCOL;
    if (l.descr != kNone && !takeField(v, l.fixed, l.descr, out.description, &descr)) return RC_PROTOCOL;
    const uint32_t infoAt = GetTwo(v.verb + l.objInfo);
    const uint32_t room = v.length - l.fixed;
    if (infoAt > room) return RC_PROTOCOL;

    if (l.archive && l.descr != kNone && out.description.data()) cuCopyText(out.description, descr.data, descr.length);
    takeText(out.hl, hl, hlLen, ctx.convertNames, CP_ASCII);
    takeText(out.ll, ll, llLen, ctx.convertNames, CP_ASCII);
    if (!l.active) {
        if (out.fsID) *out.fsID = GetFour(v.verb + 4);
        if (out.sAttr) {
            ServerAttrib &a = *out.sAttr;
            a.objId = {GetFour(v.verb + 29), GetFour(v.verb + 33)};
            a.state = l.state != kNone ? v.verb[l.state] : uint8_t{1};
            memcpy(&a.date1, v.verb + l.ins, sizeof a.date1);
            memcpy(&a.date2, v.verb + l.exp, sizeof a.date2);
            a.objType = v.verb[8];
            for (int i = 0; i < 5; ++i) a.orderKey.word[i] = 0;
            // The plain forms carry the key's last two words only.
            const int first = l.fullKey ? 0 : 3;
            for (int i = first; i < 5; ++i) a.orderKey.word[i] = GetFour(v.verb + l.key + 4 * (i - first));
        }
    }
    if (replyExtrasRec *x = out.extras) {
        x->mcNum = GetFour(v.verb + l.mgmtClass);
        x->copyGroup = GetFour(v.verb + l.copyGroup);
        x->mc = ctx.policy ? ctx.policy->psqGetMC_N(ctx.policy, x->mcNum, 0) : nullptr;
        memcpy(&x->insDate, v.verb + l.ins, sizeof x->insDate);
        if (l.media != kNone) x->mediaKind = v.verb[l.media];
        takeText(std::span<char>(x->owner), owner.data, owner.length, true, ctx.codePage);
    }

    if (!out.objInfo) return RC_OK;
    int rc = ApiNetToAttrib(out.objInfo, v.verb + l.fixed + infoAt, room - infoAt);
    if (rc != RC_OK) {
        TRACE(TR_API, "%s: unknown objInfo header format:%lx,%.*s,%.*s\n", who(kind),
              static_cast<unsigned long>(l.active ? 0 : GetFour(v.verb + 4)), static_cast<int>(hlLen),
              reinterpret_cast<const char *>(hl), static_cast<int>(llLen), reinterpret_cast<const char *>(ll));
        return rc;
    }
    if (out.extras) out.extras->sizeEst = out.objInfo->sizeEst;
    return RC_OK;
}

int receive(Sess_o *sess, vbView_t *v, const char *name, bool *ended)
{
    int rc = cuRecvVerb(sess, v);
    if (rc != RC_OK) {
        TRACE(TR_API, "%s: sessP->sessRecvVerb rc = %d\n", name, rc);
        if (ended) *ended = true;
    }
    return rc;
}

apiRespCtx_t contextOf(Sess_o *sess)
{
    return {cuServerCodePage(sess), cuNeedObjNameCharConvert(sess) != 0, sess->sessGetPolicy(sess)};
}

} // namespace

int ApiNetToAttrib(apiObjInfo_t *out, const unsigned char *block, uint32_t available)
{
    if (!out || !block || available == 0) return RC_UNKNOWN_ATTRIB_HDR;
    uint32_t length, from;
    vrUint64_t sizeEst{0, 0};
    if (block[0] == kInfoOld) {
        if (available < kInfoOldData) return RC_UNKNOWN_ATTRIB_HDR;
        length = GetTwo(block + 2);
        from = kInfoOldData;
    } else if (block[0] == kInfoCurrent) {
        if (available < kInfoCurrentData || block[7] != kInfoCurrentMark) return RC_UNKNOWN_ATTRIB_HDR;
        length = GetTwo(block + 3);
        from = kInfoCurrentData;
        sizeEst = {GetFour(block + 8), GetFour(block + 12)};
    } else {
        return RC_UNKNOWN_ATTRIB_HDR;
    }
    if (length > available - from || length > out->capacity || (length && !out->objInfo)) return RC_UNKNOWN_ATTRIB_HDR;
    if (length) memcpy(out->objInfo, block + from, length);
    out->objInfoLen = static_cast<uint16_t>(length);
    out->sizeEst = sizeEst;
    return RC_OK;
}

int apiReadObjAnswer(const unsigned char *verb, uint32_t length, apiAnswerKind_t kind, const apiRespCtx_t &ctx,
                     const apiObjAnswer_t &out, bool *ended)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v)) return RC_PROTOCOL;
    const char *name = who(kind);
    int end = endOfAnswers(v, name, false, ended);
    if (end >= 0) return end;
    const Layout *l = layoutOf(cuVerbType(v), kind);
    if (!l) return outOfSequence(v, name);
    if (l->fullKey)
        TRACE(TR_API_DETAIL, "%s: ver3 server using %s\n", name,
              kind == API_ANSWER_ARCHIVE ? "ArchQryRespEnhanced2 " : "BackQryRespEnhanced2 ");
    return parseObjAnswer(v, *l, kind, ctx, out);
}

int apiReadFSAnswer(const unsigned char *verb, uint32_t length, uint8_t codePage, const apiFSAnswer_t &out, bool *ended)
{
    static const char name[] = "cuGetFSQryResp";
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v)) return RC_PROTOCOL;
    int end = endOfAnswers(v, name, true, ended);
    if (end >= 0) return end;
    if (v.verb[2] != VB_FSQryResp) return outOfSequence(v, name);
    if (!vbHasFixed(v, kFSQryRespFixed)) return RC_PROTOCOL;
    Text fsName, type, info;
    if (!takeField(v, kFSQryRespFixed, 4, out.name, &fsName) || !takeField(v, kFSQryRespFixed, 12, out.type, &type) ||
        !takeField(v, kFSQryRespFixed, 16, std::span<char>(), &info))
        return RC_PROTOCOL;
    if (out.info && (!out.infoLen || info.length > *out.infoLen)) return RC_PROTOCOL;

    takeText(out.name, fsName.data, fsName.length, true, codePage);
    if (out.fsID) *out.fsID = GetFour(v.verb + 8);
    takeText(out.type, type.data, type.length, true, codePage);
    if (out.info && info.length) memcpy(out.info, info.data, info.length);
    if (out.infoLen) *out.infoLen = static_cast<uint16_t>(info.length);
    nfDate date;
    if (out.backStart) {
        memcpy(&date, v.verb + 23, sizeof date);
        Date2VrkDate(out.backStart, &date);
    }
    if (out.backComplete) {
        memcpy(&date, v.verb + 30, sizeof date);
        Date2VrkDate(out.backComplete, &date);
    }
    if (out.occupancy) *out.occupancy = {GetFour(v.verb + 37), GetFour(v.verb + 41)};
    if (out.capacity) *out.capacity = {GetFour(v.verb + 45), GetFour(v.verb + 49)};
    return RC_OK;
}

int apicuGetArchQryResp(Sess_o *sess, uint32_t *fsID, std::span<char> hl, std::span<char> ll, apiObjInfo_t *objInfo,
                        ServerAttrib *sAttr, std::span<char> description, replyExtrasRec *extras, bool *ended)
{
    vbView_t v;
    int rc = receive(sess, &v, "apicuGetArchQryResp", ended);
    if (rc != RC_OK) return rc;
    return apiReadObjAnswer(v.verb, v.length, API_ANSWER_ARCHIVE, contextOf(sess),
                            {fsID, hl, ll, objInfo, sAttr, description, extras}, ended);
}

int apicuGetBackQryResp(Sess_o *sess, uint32_t *fsID, std::span<char> hl, std::span<char> ll, apiObjInfo_t *objInfo,
                        ServerAttrib *sAttr, replyExtrasRec *extras, bool *ended)
{
    vbView_t v;
    int rc = receive(sess, &v, "apicuGetBackQryResp", ended);
    if (rc != RC_OK) return rc;
    return apiReadObjAnswer(v.verb, v.length, API_ANSWER_BACKUP, contextOf(sess),
                            {fsID, hl, ll, objInfo, sAttr, {}, extras}, ended);
}

int apicuGetFSQryResp(Sess_o *sess, const apiFSAnswer_t &out, bool *ended)
{
    vbView_t v;
    int rc = receive(sess, &v, "apicuGetFSQryResp", ended);
    if (rc != RC_OK) return rc;
    return apiReadFSAnswer(v.verb, v.length, cuServerCodePage(sess), out, ended);
}
