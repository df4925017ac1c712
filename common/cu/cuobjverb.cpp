// The verb writer of the object verbs, the placement of object names with the boundary shift and of query
// patterns with the delimiter rule, server-code-page texts, and the taking back of received texts.
#include "common/cu/cuobjverb.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/codepage.h"
#include "common/cu/cutxn.h"
#include "common/ut/trace.h"
#include "common/nls/nlsstr.h"
#include "common/ut/byteorder.h"
#include "common/ut/strutil.h"
#include "common/ut/vrktypes.h"
#include <cstring>

// cuShiftFor reads this on each call, so a change would take effect with the next verb. Names
// written with one value must be read back with the same one, or the border between them moves.
int slashHack = 1;

const char *cuObjTypeName(uint8_t objType)
{
    switch (objType) {
    case CU_OBJ_FILE: return "FILE";
    case CU_OBJ_DIR: return "DIR";
    default: return "AGGR";
    }
}

const char *cuRepositoryName(uint8_t repository)
{
    switch (repository) {
    case CU_REPOS_BACKUP: return "BACKUP";
    case CU_REPOS_ARCHIVE: return "ARCHIVE";
    case CU_REPOS_DISASTERBACKUP: return "DISASTERBACKUP";
    case CU_REPOS_ANYMATCH: return "ANYMATCH";
    case CU_REPOS_ALL: return "ALL";
    default: return "???";
    }
}

// Clears only the fixed part; the variable area keeps old bytes until append overwrites them. The
// capacity is cut to 65535, so a buffer of 70000 bytes counts as 65535. fixedLen must not exceed
// the capacity, because append subtracts it without a sign.
cuVerbWriter::cuVerbWriter(unsigned char *buffer, uint32_t fixedLen, uint32_t capacity)
    : buf_(buffer), fixed_(fixedLen), capacity_(capacity > 0xFFFF ? 0xFFFF : capacity)
{
    memset(buf_, 0, fixed_);
}

void cuVerbWriter::u16(uint32_t at, uint32_t value) { SetTwo(buf_ + at, value & 0xFFFF); }

void cuVerbWriter::u32(uint32_t at, uint32_t value) { SetFour(buf_ + at, value); }

void cuVerbWriter::bytes(uint32_t at, const void *data, uint32_t length)
{
    if (data != nullptr && length > 0) memcpy(buf_ + at, data, length);
}

unsigned char *cuVerbWriter::append(const void *data, uint32_t length)
{
    // The room left is found by subtraction, since adding a huge length to the used bytes could
    // wrap round and seem to fit. With capacity 32776, a fixed part of 43 and 100 bytes used,
    // 32633 remain. A failure sticks: later appends are refused too, even short ones.
    if (failed_ || length > capacity_ - fixed_ - varLen_) {
        failed_ = true;
        return nullptr;
    }
    unsigned char *at = buf_ + fixed_ + varLen_;
    if (length > 0) {
        if (data != nullptr) memcpy(at, data, length);
        else memset(at, 0, length);
    }
    varLen_ += length;
    return at;
}

void cuVerbWriter::pair(uint32_t pairAt, uint32_t offset, uint32_t length)
{
    if (offset > 0xFFFF || length > 0xFFFF) {
        failed_ = true;
        return;
    }
    SetTwo(buf_ + pairAt, offset);
    SetTwo(buf_ + pairAt + 2, length);
}

unsigned char *cuVerbWriter::field(uint32_t pairAt, const void *data, uint32_t length)
{
    // Taken before append moves varLen_ on, because the pair must hold where the field starts,
    // counted from the variable area and not from the start of the verb.
    uint32_t offset = varLen_;
    unsigned char *at = append(data, length);
    if (at != nullptr) pair(pairAt, offset, length);
    return failed_ ? nullptr : at;
}

uint32_t cuVerbWriter::finish(uint32_t type)
{
    if (failed_) return 0;
    uint32_t total = fixed_ + varLen_;
    vbSetHeader(buf_, type, total);
    return total;
}

uint32_t cuShiftFor(uint8_t objType)
{
    return slashHack != 0 && (objType == CU_OBJ_FILE || objType == CU_OBJ_DIR || objType == CU_OBJ_ANY) ? 1 : 0;
}

// Writes hl and ll back to back unchanged and moves only the border in the pairs. With shift 1,
// "/home/u" and "/a.txt" take 13 bytes and give {0,8} and {8,5}, so the server reads "/home/u/"
// and "a.txt".
bool cuPutShiftedNames(cuVerbWriter &w, uint32_t hlPair, uint32_t llPair, const char *hl, const char *ll,
                       uint32_t shift)
{
    uint32_t hlLen = hl ? static_cast<uint32_t>(strlen(hl)) : 0;
    uint32_t llLen = ll ? static_cast<uint32_t>(strlen(ll)) : 0;
    // The low-level name would end up with a negative length: there is no delimiter to move.
    if (shift > llLen) return false;
    uint32_t start = w.varLen();
    if (w.append(hl, hlLen) == nullptr || w.append(ll, llLen) == nullptr) return false;
    w.pair(hlPair, start, hlLen + shift);
    w.pair(llPair, start + hlLen + shift, llLen - shift);
    return !w.failed();
}

bool cuPutPatternNames(cuVerbWriter &w, uint32_t hlPair, uint32_t llPair, const char *hl, const char *ll,
                       char delimiter, uint32_t shift)
{
    uint32_t hlLen = hl ? static_cast<uint32_t>(strlen(hl)) : 0;
    uint32_t llLen = ll ? static_cast<uint32_t>(strlen(ll)) : 0;
    uint32_t start = w.varLen();
    unsigned char *p = w.append(hl, hlLen);
    if (p == nullptr) return false;
    EncodePattern(p, static_cast<int32_t>(hlLen));
    // The length on the wire is fixed here, before the delimiter is known to come from ll or from
    // the append below. Either way "/home" counts 6.
    uint32_t hlWire = hlLen + shift;
    if (shift == 1 && (llLen == 0 || ll[0] != delimiter)) {
        // ll does not bring the delimiter: it is put after hl, whose length already counts it.
        if (w.append(&delimiter, 1) == nullptr) return false;
        // With the delimiter appended, ll keeps its first character. For hl "/home", ll "*" gives
        // the pair {6,1}; ll "/x*" skips this branch and gives {6,2}, its own delimiter counted in
        // hl. An empty ll is allowed here and gets length 0.
        shift = 0;
    }
    w.pair(hlPair, start, hlWire);
    uint32_t llStart = w.varLen();
    p = w.append(ll, llLen);
    if (p == nullptr) return false;
    EncodePattern(p, static_cast<int32_t>(llLen));
    w.pair(llPair, llStart + shift, llLen - shift);
    return !w.failed();
}

bool cuPutServerText(cuVerbWriter &w, uint32_t pairAt, const char *text, uint8_t codePage, bool encode, bool upper)
{
    uint32_t len = text ? static_cast<uint32_t>(strlen(text)) : 0;
    unsigned char *p = w.field(pairAt, text, len);
    if (p == nullptr) return false;
    // Upper-casing and encoding work on the client's characters, so both come before the
    // conversion to the server's code page. The pair is already written with len, so each step has
    // to keep the length.
    if (upper) MemUpper(reinterpret_cast<char *>(p), static_cast<int32_t>(len));
    if (encode) EncodePattern(p, static_cast<int32_t>(len));
    Cvt2ServerCS(codePage, p, len);
    return true;
}

cuVerbWriter cuStartVerb(Sess_o *sess, uint32_t fixedLen)
{
    // Each writer starts at the beginning of the same session buffer, so a verb must be sent
    // before the next one is started.
    return cuVerbWriter(sess->sessGetBufferP(sess), fixedLen, sessGetBufferSize(sess));
}

uint8_t cuServerCodePage(Sess_o *sess) { return sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE); }

int cuSendVerb(Sess_o *sess, const unsigned char *verb, uint32_t length)
{
    if (length == 0) return RC_INVALID_ARG;
    return sess->sessSendVerb(sess, verb);
}

bool cuCopyText(std::span<char> out, const unsigned char *text, uint32_t length)
{
    if (out.data() == nullptr || length >= out.size()) return false;
    if (length > 0) memcpy(out.data(), text, length);
    out[length] = '\0';
    return true;
}

void cuDecodePattern(char *text)
{
    if (text == nullptr) return;
    for (char *p = text; *p != '\0';) {
        // Stepping by whole characters keeps a byte inside a multi-byte character from being taken
        // for a wildcard. A size of 0 or less is treated as 1, so the loop still moves on.
        int n = nls.CharSize(p);
        if (n <= 1) {
            if (static_cast<unsigned char>(*p) == WILD_MATCH_MANY) *p = '*';
            else if (static_cast<unsigned char>(*p) == WILD_MATCH_ONE) *p = '?';
            n = 1;
        }
        // A multi-byte character is stepped over whole, never past the terminator.
        for (int i = 0; i < n && *p != '\0'; ++i) ++p;
    }
}

bool cuOpenVerb(const unsigned char *data, uint32_t available, vbView_t *out)
{
    if (data == nullptr || available < VB_HDR_LEN || data[3] != VB_MAGIC) return false;
    // An extended header is longer, so its bytes must be at hand before vbGetHeader reads them.
    if (data[2] == VB_ExtendedHeader && available < VB_EXT_HDR_LEN) return false;
    vbHeader_t h = vbGetHeader(data);
    if (h.length < h.headerLen || h.length > available) return false;
    *out = {data, h.length};
    return true;
}

bool cuGetShiftedNames(const vbView_t &v, uint32_t fixedLen, uint32_t hlPair, uint32_t llPair, uint32_t shift,
                       const unsigned char **hl, uint32_t *hlLen, const unsigned char **ll, uint32_t *llLen)
{
    uint32_t hn, ln;
    const unsigned char *h = vbField(v, fixedLen, hlPair, &hn);
    const unsigned char *l = vbField(v, fixedLen, llPair, &ln);
    if (h == nullptr || l == nullptr) return false;
    // Moved back, ll must still begin inside the variable area.
    if (static_cast<uint32_t>(l - (v.verb + fixedLen)) < shift) return false;
    *hl = h;
    *hlLen = hn >= shift ? hn - shift : 0;
    *ll = l - shift;
    *llLen = ln + shift;
    return true;
}

int cuQueryEnd(const vbView_t &v)
{
    if (cuVerbType(v) != VB_EndTxn) return CU_END_NONE;
    if (!vbHasFixed(v, vbFixedLen(VB_EndTxn))) return CU_END_BAD;
    // Byte 4 holds the vote and byte 5 the reason. A reason of 0 becomes CU_END_BAD, since 0 is
    // the value of CU_END_COMMIT.
    if (v.verb[4] != 2) return CU_END_COMMIT;
    return v.verb[5] != 0 ? static_cast<int>(v.verb[5]) : static_cast<int>(CU_END_BAD);
}

int cuOwnTxn(Sess_o *sess, uint32_t length, unsigned beginMsg, unsigned sendMsg, unsigned endMsg)
{
    if (length == 0) return RC_INVALID_ARG;
    int rc = cuBeginTxn(sess);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, beginMsg);
        return rc;
    }
    rc = cuSendVerb(sess, sess->sessGetBufferP(sess), length);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, sendMsg);
        return rc;
    }
    // vote goes in as the client's commit and is read afterwards as the server's answer, so rc 0
    // alone does not mean that the change was kept.
    uint8_t vote = TXN_VOTE_COMMIT, reason = 0;
    rc = cuEndTxn(sess, &vote, &reason);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, endMsg);
        return rc;
    }
    if (vote != TXN_VOTE_ABORT) return 0;
    // An abort without a reason must not pass for a commit.
    return reason != 0 ? static_cast<int>(reason) : static_cast<int>(RC_PROTOCOL);
}
