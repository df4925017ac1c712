// The query readers: one record verb of a backup or archive query turned into names, Attrib and ServerAttrib;
// the description records of an archive description query with the server's Confirm answered; the attribute
// data of a record read back from its generic header (current or old form) and its platform block.
// This object links into the file layer's library (vrkfs): it fills file specifications.
#include "common/cu/cuqryresp.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cuobjverb.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/fio/fioattr.h"
#include "common/opt/optobj.h"
#include "common/opt/opttable.h"
#include "common/pol/polset.h"
#include "common/ut/byteorder.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>
#include <string>

namespace {

// Turns the records of backup, archive and archive description queries into names, attributes and
// server attributes. For object records, readObjRecord receives a verb, cuParseObjQryResp finds
// its field positions in kLayouts, checks them and copies the fields out, and NetToAttrib decodes
// the attribute data; the reader then binds the management class. Description records take a
// separate path that also answers the server's Confirm verbs. That path keeps one piece of state
// between calls, descListStopped, which is set when the client votes to stop and cleared when the
// list ends. The parsers need no session and can be given a verb in memory.
constexpr int NONE = -1;

// Where a record verb keeps its fields; NONE for a field the record does not carry.
struct recLayout_t {
    uint32_t type;
    cuQryKind_t kind;
    // Length of the fixed part. Variable fields are counted from its end, and a verb shorter than
    // this is refused before any position below is used.
    uint32_t fixed;
    int fsID, objType;
    // These have no NONE case, as each row carries them. hl, ll and owner are positions of offset
    // and length pairs; copyGroup and mgmtClass are positions of four-byte numbers.
    uint32_t hl, ll, copyGroup, mgmtClass, owner;
    // objId decides for a group: where it is present, key, media, objType and date2 are read
    // without a test of their own, so a row that sets objId must set them too. state is tested
    // separately when a record is parsed.
    int objId, key, keyWords, media, state;
    uint32_t insDate;
    int date2, description;
    uint32_t flag, attr;
};

// The values are positional and must follow the order of the struct. Neighbouring positions check
// each other: a key at 37 with 2 words of 4 bytes ends at 45, where media begins, while one with 5
// words ends at 57. Likewise a date at 47 is followed by the next field at 54, 7 bytes on.
constexpr recLayout_t kLayouts[] = {
    {VB_BackQryResp,
     CU_QRY_BACKUP,
     vbFixedLen(VB_BackQryResp),
     4,
     8,
     9,
     13,
     17,
     21,
     25,
     29,
     37,
     2,
     45,
     46,
     47,
     54,
     NONE,
     61,
     62},
    {VB_BackQryRespEnhanced2,
     CU_QRY_BACKUP,
     vbFixedLen(VB_BackQryRespEnhanced2),
     4,
     8,
     9,
     13,
     17,
     21,
     25,
     29,
     37,
     5,
     57,
     58,
     59,
     66,
     NONE,
     73,
     74},
    {VB_BackActiveQryResp,
     CU_QRY_BACKUP,
     vbFixedLen(VB_BackActiveQryResp),
     NONE,
     NONE,
     4,
     8,
     12,
     16,
     20,
     NONE,
     NONE,
     0,
     NONE,
     NONE,
     24,
     NONE,
     NONE,
     31,
     32},
    {VB_ArchQryResp,
     CU_QRY_ARCHIVE,
     vbFixedLen(VB_ArchQryResp),
     4,
     8,
     9,
     13,
     17,
     21,
     25,
     29,
     37,
     2,
     45,
     NONE,
     46,
     53,
     60,
     64,
     65},
    {VB_ArchQryRespEnhanced2,
     CU_QRY_ARCHIVE,
     vbFixedLen(VB_ArchQryRespEnhanced2),
     4,
     8,
     9,
     13,
     17,
     21,
     25,
     29,
     37,
     5,
     57,
     NONE,
     58,
     65,
     72,
     76,
     77},
};

// A description list that the client asked the server to stop: its closing EndTxn ends it with 907.
bool descListStopped = false;

// Both type and kind must match, so an archive record that arrives during a backup query finds no
// row and is refused as a protocol error.
const recLayout_t *layoutOf(uint32_t type, cuQryKind_t kind)
{
    for (const recLayout_t &l : kLayouts)
        if (l.type == type && l.kind == kind) return &l;
    return nullptr;
}

// The default state, null with length 0, stands for a field that the record does not carry.
struct field_t {
    const unsigned char *data = nullptr;
    uint32_t length = 0;
};

// An absent field counts as success and leaves out untouched; false means only that a field the
// record does carry runs past the verb.
bool getField(const vbView_t &v, uint32_t fixed, int pairAt, field_t *out)
{
    if (pairAt == NONE) return true;
    out->data = vbField(v, fixed, static_cast<uint32_t>(pairAt), &out->length);
    return out->data != nullptr;
}

// A null buffer means the caller does not want the field, so any length passes. Otherwise one byte
// is kept for the NUL: 64 bytes take at most 63 characters.
bool fits(std::span<char> out, uint32_t length) { return out.data() == nullptr || length < out.size(); }

// Runs after the record has been stored and reads both the verb and the filled structures. hl and
// ll must not be null, so the parser passes empty strings for names that were not asked for.
void traceRecord(const recLayout_t &l, const vbView_t &v, uint8_t codePage, const uint32_t *fsID, const char *hl,
                 const char *ll, const Attrib *attr, const ServerAttrib *sAttr, field_t owner, field_t descr)
{
    const unsigned char *b = v.verb;
    // A record without a file space number is traced with the caller's own, if there is one.
    uint32_t id = l.fsID != NONE ? GetFour(b + l.fsID) : (fsID ? *fsID : 0);
    uint8_t objType = l.objType != NONE ? b[l.objType] : 0;
    if (l.kind == CU_QRY_ARCHIVE) trNlsPrintf(__FILE__, __LINE__, 20722, id, hl, ll);
    else if (l.type == VB_BackActiveQryResp) trNlsPrintf(__FILE__, __LINE__, 20728, id, hl, ll);
    else
        trNlsPrintf(__FILE__, __LINE__, 20730, b[l.state] == CU_STATE_ACTIVE ? "A" : "I", id, hl, ll,
                    cuObjTypeName(objType));
    char size[24];
    I64toCh(attr->size, size, 10);
    trNlsPrintf(__FILE__, __LINE__, 20723, static_cast<unsigned>(attr->kind), size, attr->mcId, attr->cgId);
    char date[32], time[32];
    dateFmt(&attr->serverDate, date, time);
    std::string text;
    if (l.kind == CU_QRY_ARCHIVE) {
        text.assign(reinterpret_cast<const char *>(descr.data), descr.length);
    } else {
        text.assign(reinterpret_cast<const char *>(owner.data), owner.length);
        // Converts the copy in text, so the owner inside the verb stays as it was received.
        Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(text.data()), owner.length);
    }
    trNlsPrintf(__FILE__, __LINE__, 20724, date, time, static_cast<unsigned>(b[l.flag]), text.c_str());
    // The same condition under which the parser fills sAttr; without it the media position could
    // be NONE.
    if (l.objId != NONE && sAttr != nullptr) {
        dateFmt(&sAttr->date2, date, time);
        // Five numbers of up to 10 digits, four dots and the NUL need 55 bytes.
        char key[64];
        snprintf(key, sizeof key, "%u.%u.%u.%u.%u", sAttr->orderKey.word[0], sAttr->orderKey.word[1],
                 sAttr->orderKey.word[2], sAttr->orderKey.word[3], sAttr->orderKey.word[4]);
        trNlsPrintf(__FILE__, __LINE__, 20733, date, time, sAttr->objId.hi, sAttr->objId.lo, key,
                    GetMediaClassName(b[l.media]));
    }
    if (l.kind == CU_QRY_ARCHIVE) trNlsPrintf(__FILE__, __LINE__, 20734, text.c_str());
}

// Receives and reads records until one can be handed back.
int readObjRecord(Sess_o *sess, cuQryKind_t kind, uint32_t *fsID, std::span<char> hl, std::span<char> ll, Attrib *attr,
                  ServerAttrib *sAttr, std::span<char> description)
{
    const bool backup = kind == CU_QRY_BACKUP;
    PolicyObject *policy = sess->sessGetPolicy(sess);
    // Goes round again only for a record whose attribute header is unknown; every other outcome
    // returns.
    for (;;) {
        // Cleared before the receive, so that an end of the list or an error does not leave the
        // previous record's values with the caller.
        if (attr) memset(attr, 0, sizeof *attr);
        if (sAttr) memset(sAttr, 0, sizeof *sAttr);
        vbView_t v;
        int rc = cuRecvVerb(sess, &v);
        if (rc != 0) return rc;
        int end = cuQueryEnd(v);
        if (end == CU_END_COMMIT) return RC_MORE_DATA_END;
        if (end > 0) {
            // A query that matched nothing is returned like any other reason but is not logged as
            // an error.
            if (end != RC_NOTHING_MATCHED) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, backup ? 20731 : 20725, end);
            return end;
        }
        if (end == CU_END_NONE) {
            rc = cuParseObjQryResp(v.verb, v.length, kind, cuServerCodePage(sess), fsID, hl, ll, attr, sAttr,
                                   description);
            // One unreadable attribute header costs only its own record. The parser has already
            // copied the names by then, which is why the message can show them; the next record
            // overwrites them.
            if (rc == RC_UNKNOWN_ATTRIB_HDR) {
                const recLayout_t *l = layoutOf(cuVerbType(v), kind);
                uint32_t id = l && l->fsID != NONE ? GetFour(v.verb + l->fsID) : (fsID ? *fsID : 0);
                trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, backup ? 20729 : 20721, id, hl.data() ? hl.data() : "",
                               ll.data() ? ll.data() : "");
                SwitchProcess(0);
                continue;
            }
            // A record with an unsafe name is complete apart from that name, so it gets its
            // management class like a good one and goes back with its code for the caller to pass
            // over.
            if (rc == 0 || rc == RC_UNSAFE_NAME) {
                // The parser knows only the class number and leaves mcP null; without a policy set
                // in the session it stays null.
                if (attr && policy) attr->mcP = policy->psqGetMC_N(policy, attr->mcId, 1);
                if (rc != 0) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20735, hl.data() ? hl.data() : "");
                return rc;
            }
        }
        // Reached by a record that failed its checks and by an end that is neither a commit nor an
        // abort with a positive reason.
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, backup ? 20732 : 20726);
        trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
        return RC_PROTOCOL;
    }
}

} // namespace

// Gives a string constant for every value, never null, so the trace can format the result
// directly.
const char *GetMediaClassName(uint8_t mediaClass)
{
    switch (mediaClass) {
    case 0x10: return "fixed";
    case 0x20: return "library";
    case 0x30: return "network";
    case 0x40: return "shelf";
    case 0x50: return "offsite";
    case 0xF0: return "unavailable";
    default: return "UNKNOWN";
    }
}

// Gets the generic header along with the block. It tests no lengths itself; NetToAttrib calls it
// only after checking that the block lies inside the data.
int NetDepToAttribDep(const unsigned char *header, Attrib *attr, const unsigned char *block, uint32_t length)
{
    return transSrvAttribDep(header, attr, block, length);
}

// The first byte selects the header form: 5 or 6 for the current one, 1 or 2 for the old one. Each
// branch finishes its checks before its first store, so a refusal leaves attr unchanged. The flag
// bytes are merged and not replaced, so the caller must have initialised attr.
int NetToAttrib(Attrib *attr, const unsigned char *data, uint32_t length)
{
    if (data == nullptr || length < 1) return RC_UNKNOWN_ATTRIB_HDR;
    const unsigned char *block;
    uint32_t blockLen;
    if (data[0] == 5 || data[0] == 6) {
        // The current header: the fields up to its flag byte must be there, its platform block inside the data.
        if (length < 19) return RC_UNKNOWN_ATTRIB_HDR;
        uint32_t headerLen = data[2];
        blockLen = GetTwo(data + 3);
        // The header length is tested first so that the subtraction cannot wrap. With 60 bytes and
        // a header of 19, a block of 41 is accepted and one of 42 is refused.
        if (headerLen > length || blockLen > length - headerLen) return RC_UNKNOWN_ATTRIB_HDR;
        // Format 2 depends on the client type: a CLIENT_GUIBACKUP client treats it as unknown,
        // which makes the reader skip the record. Format 1 is taken by all clients, and other
        // values by none.
        if (data[7] == 2) {
            uint32_t clientType = 0;
            int rc = optGetClientType(optGetThreadOptionObjectP(), &clientType);
            if (rc != 0) return rc;
            if (clientType == CLIENT_GUIBACKUP) return RC_UNKNOWN_ATTRIB_HDR;
        } else if (data[7] != 1) {
            return RC_UNKNOWN_ATTRIB_HDR;
        }
        attr->version = data[5];
        attr->nameSpace = data[6];
        attr->format = data[7];
        attr->size = pkSet64(GetFour(data + 8), GetFour(data + 12));
        attr->kind = static_cast<uint16_t>(GetTwo(data + 16));
        uint8_t f = data[18];
        // The low three bits are stored in reverse order: 0x01 becomes 0x04, 0x02 stays, and 0x04
        // becomes 0x01. Bits above them keep what the caller set.
        attr->flags = static_cast<uint8_t>((attr->flags & ~0x07) | ((f & 0x01) << 2) | (f & 0x02) | ((f >> 2) & 0x01));
        // Bits 3 and 4 move up to 6 and 7, while bit 5 keeps its place: 0x28 gives 0x40 from bit 3
        // and 0x20 from bit 5, so 0x60.
        attr->flags2 = static_cast<uint8_t>((attr->flags2 & ~0xE0) | (((f >> 3) & 0x03) << 6) | (f & 0x20));
        block = data + headerLen;
    } else if (data[0] == 1 || data[0] == 2) {
        // The old 10-byte header.
        if (length < 10) return RC_UNKNOWN_ATTRIB_HDR;
        blockLen = data[1];
        // The length is known to be at least 10 here, so the subtraction cannot wrap.
        if (blockLen > length - 10) return RC_UNKNOWN_ATTRIB_HDR;
        attr->flags = static_cast<uint8_t>((attr->flags & ~0x07) | ATTR_FLAG_FOREIGN);
        attr->flags2 = static_cast<uint8_t>(attr->flags2 & ~0xE0);
        attr->version = data[2];
        attr->nameSpace = data[3];
        attr->format = 1;
        // The old header has only a 32-bit size, so the high word is 0. It has no format byte
        // either, hence the fixed 1 above.
        attr->size = pkSet64(0, GetFour(data + 4));
        attr->kind = static_cast<uint16_t>(GetTwo(data + 8));
        block = data + 10;
    } else {
        return RC_UNKNOWN_ATTRIB_HDR;
    }
    // Only a block of the client's own attribute version is read directly. Any other goes through
    // the conversion, which also needs the size, the version and the header form.
    if (attr->version == ATTRIB_VERSION) NetDepToAttribDep(data, attr, block, blockLen);
    else psCrossClientCnvtAttribs(&attr->plat, block, blockLen, attr->size.hi, attr->size.lo, attr->version, data[0]);
    return 0;
}

// Needs attr, while fsID, sAttr and the text buffers may be left out. codePage serves only the
// trace: the names are copied without conversion here.
int cuParseObjQryResp(const unsigned char *verb, uint32_t length, cuQryKind_t kind, uint8_t codePage, uint32_t *fsID,
                      std::span<char> hl, std::span<char> ll, Attrib *attr, ServerAttrib *sAttr,
                      std::span<char> description)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v) || attr == nullptr) return RC_PROTOCOL;
    const recLayout_t *l = layoutOf(cuVerbType(v), kind);
    if (l == nullptr || !vbHasFixed(v, l->fixed)) return RC_PROTOCOL;

    // Every field is checked before anything is stored.
    const unsigned char *hlText, *llText;
    uint32_t hlLen, llLen;
    uint32_t shift = slashHack != 0 ? 1 : 0;
    if (!cuGetShiftedNames(v, l->fixed, l->hl, l->ll, shift, &hlText, &hlLen, &llText, &llLen)) return RC_PROTOCOL;
    field_t owner, descr, attrData;
    if (!getField(v, l->fixed, static_cast<int>(l->owner), &owner) || !getField(v, l->fixed, l->description, &descr) ||
        !getField(v, l->fixed, static_cast<int>(l->attr), &attrData))
        return RC_PROTOCOL;
    // The last check before the first store. Up to this point a refusal has not touched the
    // caller's buffers.
    if (!fits(hl, hlLen) || !fits(ll, llLen) || (l->description != NONE && !fits(description, descr.length)))
        return RC_PROTOCOL;

    const unsigned char *b = v.verb;
    if (hl.data()) cuCopyText(hl, hlText, hlLen);
    if (ll.data()) cuCopyText(ll, llText, llLen);
    if (l->description != NONE && description.data()) cuCopyText(description, descr.data, descr.length);
    // When the record has no such field, *fsID keeps the caller's value, and the trace falls back
    // on it.
    if (l->fsID != NONE && fsID) *fsID = GetFour(b + l->fsID);

    memset(attr, 0, sizeof *attr);
    if (sAttr) memset(sAttr, 0, sizeof *sAttr);
    if (sAttr && l->objId != NONE) {
        sAttr->objId = pkSet64(GetFour(b + l->objId), GetFour(b + l->objId + 4));
        uint32_t w[5] = {};
        // The words are set to the right, so that short and long keys share one form: with 2 words
        // they land in w[3] and w[4] and the first three stay 0; with 5 they fill w[0] to w[4].
        for (int i = 0; i < l->keyWords; ++i) w[5 - l->keyWords + i] = GetFour(b + l->key + 4 * i);
        sAttr->orderKey = Set160(w[0], w[1], w[2], w[3], w[4]);
        // Archive records carry no state and are reported as active.
        sAttr->state = l->state != NONE ? b[l->state] : static_cast<uint8_t>(CU_STATE_ACTIVE);
        // Copied as bytes because the dates lie at unaligned positions, such as 47.
        memcpy(&sAttr->date1, b + l->insDate, sizeof(nfDate));
        memcpy(&sAttr->date2, b + l->date2, sizeof(nfDate));
        sAttr->objType = b[l->objType];
    }
    attr->mcId = GetFour(b + l->mgmtClass);
    attr->cgId = GetFour(b + l->copyGroup);
    attr->mcP = nullptr; // bound by the reader through the session's policy set
    memcpy(&attr->serverDate, b + l->insDate, sizeof(nfDate));
    // Must come before NetToAttrib, which merges its own bits into this byte; set afterwards, it
    // would wipe bit 4 and above.
    attr->flags = static_cast<uint8_t>((attr->flags & 0x0F) | 0x60);

    // The names and numbers are already stored, so the reader can still say which object it passes
    // over.
    if (NetToAttrib(attr, attrData.data, attrData.length) == RC_UNKNOWN_ATTRIB_HDR) return RC_UNKNOWN_ATTRIB_HDR;
    if (Trace[TR_VERBINFO])
        traceRecord(*l, v, codePage, fsID, hl.data() ? hl.data() : "", ll.data() ? ll.data() : "", attr, sAttr, owner,
                    descr);
    // A NUL inside a name would leave only its first part to the client: the answer names no object it can
    // use. Everything else is read, so a reader may pass over the one answer.
    if (memchr(hlText, '\0', hlLen) != nullptr || memchr(llText, '\0', llLen) != nullptr) return RC_UNSAFE_NAME;
    return 0;
}

// Hands back one record per call. The empty description is accepted because backup records have no
// such field.
int cuGetBackQryResp(Sess_o *sess, uint32_t *fsID, std::span<char> hl, std::span<char> ll, Attrib *attr,
                     ServerAttrib *sAttr)
{
    return readObjRecord(sess, CU_QRY_BACKUP, fsID, hl, ll, attr, sAttr, {});
}

// Hands back one record per call until RC_MORE_DATA_END marks the server's commit; RC_UNSAFE_NAME
// concerns a single record and does not end the list.
int cuGetArchQryResp(Sess_o *sess, uint32_t *fsID, std::span<char> hl, std::span<char> ll, Attrib *attr,
                     ServerAttrib *sAttr, std::span<char> description)
{
    return readObjRecord(sess, CU_QRY_ARCHIVE, fsID, hl, ll, attr, sAttr, description);
}

// Has a single layout and so needs no table: pairs at 4, 8 and 16, the file space number at 12,
// the date at 20 and one byte at 27. Each output may be left out, and all fields are checked
// before the first is stored.
int cuParseArchDescQryResp(const unsigned char *verb, uint32_t length, uint8_t codePage, std::span<char> description,
                           std::span<char> firstName, uint32_t *fsID, std::span<char> secondName, nfDate *date,
                           uint8_t *entry)
{
    vbView_t v;
    if (!cuOpenVerb(verb, length, &v)) return RC_PROTOCOL;
    if (cuVerbType(v) != VB_ArchDescQryResp || !vbHasFixed(v, vbFixedLen(VB_ArchDescQryResp))) return RC_PROTOCOL;
    field_t descr, first, second;
    if (!getField(v, vbFixedLen(VB_ArchDescQryResp), 4, &descr) ||
        !getField(v, vbFixedLen(VB_ArchDescQryResp), 8, &first) ||
        !getField(v, vbFixedLen(VB_ArchDescQryResp), 16, &second))
        return RC_PROTOCOL;
    if (!fits(description, descr.length) || !fits(firstName, first.length) || !fits(secondName, second.length))
        return RC_PROTOCOL;
    if (description.data()) cuCopyText(description, descr.data, descr.length);
    if (firstName.data()) {
        cuCopyText(firstName, first.data, first.length);
        // Converted in the caller's copy over the field's length, without the closing NUL. The
        // verb itself is not changed.
        Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(firstName.data()), first.length);
    }
    if (secondName.data()) {
        cuCopyText(secondName, second.data, second.length);
        Cvt2ClientCS(codePage, reinterpret_cast<unsigned char *>(secondName.data()), second.length);
    }
    if (fsID) *fsID = GetFour(v.verb + 12);
    if (date) memcpy(date, v.verb + 20, sizeof(nfDate));
    if (entry) *entry = v.verb[27];
    return 0;
}

int cuGetArchDescQryResp(Sess_o *sess, std::span<char> description, std::span<char> firstName, uint32_t *fsID,
                         std::span<char> secondName, nfDate *date, uint8_t *entry, uint8_t continueFlag)
{
    vbView_t v;
    for (;;) {
        int rc = cuRecvVerb(sess, &v);
        if (rc != 0) return rc;
        // A Confirm carries no record and the server waits for its answer, so several may be
        // answered in one call before a record or the end arrives.
        if (cuVerbType(v) != VB_Confirm) break;
        // Only a continueFlag of exactly 1 lets the list go on; any other value votes to stop it.
        uint8_t vote = continueFlag == 1 ? TXN_VOTE_COMMIT : TXN_VOTE_ABORT;
        rc = cuConfirmResp(sess, vote);
        if (rc != 0) return rc;
        // Set only once the vote has been sent. It outlives the call because records may still
        // arrive before the closing EndTxn, which a later call then reads.
        if (vote == TXN_VOTE_ABORT) descListStopped = true;
    }
    int end = cuQueryEnd(v);
    if (end == CU_END_COMMIT || end > 0) {
        // Taken and cleared at a commit and at an abort alike, so that the next list does not
        // inherit the stop. An abort still returns its own reason.
        bool stopped = descListStopped;
        descListStopped = false;
        if (end == CU_END_COMMIT) return stopped ? CU_RC_LIST_STOPPED : RC_MORE_DATA_END;
        if (end != RC_NOTHING_MATCHED) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20725, end);
        return end;
    }
    // Any failure of the parser ends as RC_PROTOCOL here; unlike the object reader, this one skips
    // no record.
    if (end == CU_END_NONE && cuParseArchDescQryResp(v.verb, v.length, cuServerCodePage(sess), description, firstName,
                                                     fsID, secondName, date, entry) == 0)
        return 0;
    trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20726);
    trLogVerb(__FILE__, __LINE__, TR_SESSION, v.verb);
    return RC_PROTOCOL;
}
