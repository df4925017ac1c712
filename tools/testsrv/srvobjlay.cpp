// Object verb layouts of the test server (see srvobjlay.h): one table row per verb with its fixed length, its
// variable fields in pair order and, for the update verbs, the action bit that brings each optional field;
// value checks per verb; the verb-log fields of received verbs and of the server's query answers.
#include "tools/testsrv/srvobjlay.h"
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvrest.h"
#include <cstdarg>
#include <cstdio>

namespace tsrv {

namespace {

// One variable-length field of a received verb. The pair's offset counts from the end of the fixed
// part, not from the start of the verb, and its length is in bytes.
struct ObjField {
    uint16_t pair; // offset of the {offset, length} pair, 4-byte header form
    // Both bounds are inclusive. A minimum of 1 makes the field mandatory in effect: a file-space
    // name or a grantee node may not be empty.
    uint16_t minLen;
    uint16_t maxLen;
    uint16_t bit; // 0: always present; else the update-action bit that brings the field
    const char *name;
};

// How the pairs of a verb are checked.
enum class Fields : uint8_t {
    Strict,  // present fields follow one another in pair order, without gaps, filling the variable area
    Lenient, // present fields lie inside the variable area (the update builder writes fields by presence,
             // not by the action bits, so the area may hold more than the bits name)
    Data,    // no pairs: everything after the header is object data
};

// The layout of one received verb. The order of rule is also the order in which checkObjectLayout
// fills Parsed::fields, so the field indices in srvobjlay.h depend on it: inserting a field in the
// middle of a row means renumbering the indices behind it.
struct ObjLayout {
    uint32_t type;
    // The variable area begins here. For verbs without fields it is also the exact length, so a
    // trailing byte is refused.
    uint16_t fixedLen;  // header included
    // 0 can stand for none because the header occupies the first bytes of a verb, so no action can
    // lie there.
    uint16_t actionAt;  // offset of the 16-bit update action, 0 for none
    uint16_t actionAll; // the action bits the verb may carry
    Fields fields;
    // The number of entries of rule in use. It has to match the initializer: a smaller number
    // leaves a field unchecked and without a place in Parsed::fields.
    uint8_t nFields;
    // ArchIns and ArchQry use all five places, so a verb with a sixth field needs a larger array.
    ObjField rule[5];
};

// Upper limits of the field lengths in bytes, inclusive: a description of 255 bytes passes and one
// of 256 is refused.
constexpr uint16_t kHl = 1280, kLl = 512, kOwner = 64, kNode = 64, kDesc = 255, kAttr = 2048;
constexpr uint16_t kFsName = 1024, kFsType = 64, kFsInfo = 512;

// Strict rows list their pairs in the order in which the fields lie in the variable area. With a
// 4-byte header, a BackIns whose names take 5 and 6 bytes, its owner 4 and its attributes 20 has
// the offsets 0, 5, 11 and 15 and is 43 + 35 = 78 bytes long.
constexpr ObjLayout kObjLayouts[] = {
    {vtBackIns,
     43,
     0,
     0,
     Fields::Strict,
     4,
     {{9, 0, kHl, 0, "high-level name"},
      {13, 0, kLl, 0, "low-level name"},
      {25, 0, kOwner, 0, "owner"},
      {29, 0, kAttr, 0, "attribute data"}}},
    {vtBackUpd,
     31,
     21,
     0x03,
     Fields::Strict,
     4,
     {{9, 0, kHl, 0, "high-level name"},
      {13, 0, kLl, 0, "low-level name"},
      {23, 0, kOwner, 1, "owner"},
      {27, 0, kAttr, 2, "attribute data"}}},
    {vtBackDel, 21, 0, 0, Fields::Strict, 2, {{9, 0, kHl, 0, "high-level name"}, {13, 0, kLl, 0, "low-level name"}}},
    {vtBackRebind, 25, 0, 0, Fields::Strict, 2, {{9, 0, kHl, 0, "high-level name"}, {13, 0, kLl, 0, "low-level name"}}},
    {vtBackRename,
     25,
     0,
     0,
     Fields::Strict,
     4,
     {{9, 0, kHl, 0, "old high-level name"},
      {13, 0, kLl, 0, "old low-level name"},
      {17, 0, kHl, 0, "new high-level name"},
      {21, 0, kLl, 0, "new low-level name"}}},
    {vtBackQry,
     43,
     0,
     0,
     Fields::Strict,
     4,
     {{4, 0, kNode, 0, "node name"},
      {13, 0, kHl, 0, "high-level pattern"},
      {17, 0, kLl, 0, "low-level pattern"},
      {29, 0, kOwner, 0, "owner pattern"}}},
    {vtBackActiveQry, 9, 0, 0, Fields::Strict, 0, {}},
    {vtArchIns,
     47,
     0,
     0,
     Fields::Strict,
     5,
     {{9, 0, kHl, 0, "high-level name"},
      {13, 0, kLl, 0, "low-level name"},
      {25, 0, kOwner, 0, "owner"},
      {29, 0, kDesc, 0, "description"},
      {33, 0, kAttr, 0, "attribute data"}}},
    {vtArchUpd,
     26,
     12,
     0x07,
     Fields::Strict,
     3,
     {{14, 0, kOwner, 1, "owner"}, {18, 0, kAttr, 2, "attribute data"}, {22, 0, kDesc, 4, "description"}}},
    {vtArchDel, 12, 0, 0, Fields::Strict, 0, {}},
    {vtArchQry,
     67,
     0,
     0,
     Fields::Strict,
     5,
     {{4, 0, kNode, 0, "node name"},
      {13, 0, kHl, 0, "high-level pattern"},
      {17, 0, kLl, 0, "low-level pattern"},
      {29, 0, kOwner, 0, "owner pattern"},
      {62, 0, kDesc, 0, "description pattern"}}},
    {vtArchDescQry,
     46,
     0,
     0,
     Fields::Strict,
     3,
     {{4, 0, kNode, 0, "node name"}, {8, 0, kDesc, 0, "description pattern"}, {12, 0, kOwner, 0, "owner pattern"}}},
    {vtFSAdd,
     35,
     0,
     0,
     Fields::Strict,
     3,
     {{4, 1, kFsName, 0, "file-space name"},
      {8, 0, kFsType, 0, "file-space type"},
      {12, 0, kFsInfo, 0, "file-space information"}}},
    {vtFSUpd,
     39,
     8,
     0xFF,
     Fields::Lenient,
     3,
     {{10, 1, kFsName, 1, "file-space name"},
      {14, 0, kFsType, 2, "file-space type"},
      {18, 0, kFsInfo, 4, "file-space information"}}},
    {vtFSDel, 9, 0, 0, Fields::Strict, 0, {}},
    // The node pair of FSQry is written only with a node name: see checkObjectLayout.
    {vtFSQry,
     12,
     0,
     0,
     Fields::Strict,
     2,
     {{4, 0, kNode, 0, "node name"}, {8, 0, kFsName, 0, "file-space name pattern"}}},
    {vtAuthDef,
     25,
     0,
     0,
     Fields::Strict,
     4,
     {{5, 1, kNode, 0, "grantee node"},
      {9, 0, kOwner, 0, "grantee owner"},
      {17, 0, kHl, 0, "high-level pattern"},
      {21, 0, kLl, 0, "low-level pattern"}}},
    {vtAuthDel, 8, 0, 0, Fields::Strict, 0, {}},
    {vtAuthQry, 4, 0, 0, Fields::Strict, 0, {}},
    {vtData, 4, 0, 0, Fields::Data, 0, {}},
    {vtExtendedData, 4, 0, 0, Fields::Data, 0, {}},
};

// Null means that the type is not a received verb of this table. describeObject relies on that to
// go on to the server's answers.
const ObjLayout *objLayoutOf(uint32_t type)
{
    for (const ObjLayout &l : kObjLayouts)
        if (l.type == type) return &l;
    return nullptr;
}

// A 32-bit number in the fixed part, at this offset in the 4-byte header form, that checkValues
// refuses when it is 0.
struct IdCheck {
    uint32_t type;
    uint16_t at;
    const char *what;
};

// 32-bit ids that the client must never send as 0: file spaces, copy groups and management classes.
constexpr IdCheck kNonZero[] = {
    {vtBackIns, 4, "file-space id"},        {vtBackIns, 17, "copy group"},      {vtBackIns, 21, "management class"},
    {vtBackUpd, 4, "file-space id"},        {vtBackUpd, 17, "copy group"},      {vtBackDel, 4, "file-space id"},
    {vtBackDel, 17, "copy group"},          {vtBackRebind, 4, "file-space id"}, {vtBackRebind, 17, "copy group"},
    {vtBackRebind, 21, "management class"}, {vtBackRename, 4, "file-space id"}, {vtBackQry, 8, "file-space id"},
    {vtBackActiveQry, 4, "file-space id"},  {vtArchIns, 4, "file-space id"},    {vtArchIns, 17, "copy group"},
    {vtArchIns, 21, "management class"},    {vtArchQry, 8, "file-space id"},    {vtFSUpd, 4, "file-space id"},
    {vtFSDel, 4, "file-space id"},
};

// A byte of the fixed part that may hold only a few values. Repeats belong at the end, as in {1,
// 2, 2}: checkValues takes equal neighbours as the end of the list when it words its message, so
// {1, 1, 2} would accept 2 but name only 1.
struct ByteCheck {
    uint32_t type;
    uint16_t at;
    const char *what;
    uint8_t a, b, c; // the allowed values (repeated when fewer than three)
};

constexpr ByteCheck kBytes[] = {
    {vtBackIns, 42, "mount-wait byte", 1, 2, 2}, {vtArchIns, 46, "mount-wait byte", 1, 2, 2},
    {vtBackQry, 35, "query flag", 1, 2, 2},      {vtArchQry, 33, "query flag", 1, 2, 2},
    {vtFSDel, 8, "repository", 1, 10, 11},       {vtAuthDef, 4, "access kind", 10, 11, 11},
};

// A 7-byte date in the fixed part, judged by validDate. All seven bytes must lie before fixedLen:
// the BackQry date at 36 ends at 43, exactly where its variable area starts.
struct DateCheck {
    uint32_t type;
    uint16_t at;
    const char *what;
};

constexpr DateCheck kDates[] = {
    {vtBackQry, 36, "point-in-time date"},
    {vtArchQry, 34, "insertion date lower bound"},
    {vtArchQry, 41, "insertion date upper bound"},
    {vtArchQry, 48, "second date lower bound"},
    {vtArchQry, 55, "second date upper bound"},
    {vtArchDescQry, 16, "insertion date lower bound"},
    {vtArchDescQry, 23, "insertion date upper bound"},
};

// Checks the contents of the fixed part and returns the first complaint, or an empty string. It
// reads at fixed offsets without looking at the length, so the caller must have compared the verb
// with fixedLen first, as checkObjectLayout does.
std::string checkValues(const Verb &v, const ObjLayout &l)
{
    const char *name = verbName(v.type);
    for (const IdCheck &c : kNonZero)
        if (c.type == v.type && v.u32(c.at) == 0) return formatText("%s: %s is 0", name, c.what);
    for (const ByteCheck &c : kBytes) {
        if (c.type != v.type) continue;
        unsigned b = v.u8(c.at);
        if (b == c.a || b == c.b || b == c.c) continue;
        // The wording follows the repeats: {1, 2, 2} gives "1 or 2", {1, 10, 11} gives "1, 10 or
        // 11".
        std::string allowed = c.a == c.b   ? formatText("%u", c.a)
                              : c.b == c.c ? formatText("%u or %u", c.a, c.b)
                                           : formatText("%u, %u or %u", c.a, c.b, c.c);
        return formatText("%s: %s %u is not %s", name, c.what, b, allowed.c_str());
    }
    for (const DateCheck &c : kDates)
        if (c.type == v.type && !validDate(v.at(c.at)))
            return formatText("%s: %s %s is not a date", name, c.what, hexBytes(v.at(c.at), 7).c_str());
    // Unknown action bits are refused rather than ignored. An ArchUpd may carry 0x07, so action
    // 0x0A leaves 0x08 after the mask and fails.
    if (l.actionAt && (v.u16(l.actionAt) & ~unsigned(l.actionAll)) != 0)
        return formatText("%s: update action 0x%04X has bits outside 0x%02X", name, v.u16(l.actionAt), l.actionAll);
    return "";
}

// Tells whether the verb brings the field. In a BackUpd with action 2 the attribute data is
// present and the owner is not, whatever the owner's pair holds.
bool present(const Verb &v, const ObjLayout &l, const ObjField &f)
{
    return f.bit == 0 || (l.actionAt && (v.u16(l.actionAt) & f.bit) != 0);
}

// Reads a 64-bit number sent as two 32-bit halves, the high one first: halves 1 and 5 give
// 4294967301. The high half is widened before the shift, since shifting a 32-bit value by 32 is
// undefined.
std::string u64Text(const Verb &v, size_t at)
{
    uint64_t n = (uint64_t(v.u32(at)) << 32) | v.u32(at + 4);
    return std::to_string(n);
}

// The bytes of a field as they travel (object names and descriptions are not converted).
std::string raw(const Verb &v, const Field &f)
{
    return token(std::string(reinterpret_cast<const char *>(v.bytes.data() + f.start), f.length));
}

// The {offset, length} pair at pairAt of an answer, checked against the verb, as a field; false past the end.
bool answerField(const Verb &v, size_t fixedLen, size_t pairAt, Field &f)
{
    // Each subtraction comes after the test that keeps it from wrapping below zero. With 100 bytes
    // and a fixed part of 66, 34 remain: offset 30 with length 5 fails because only 4 bytes are
    // left behind the offset.
    size_t start = v.pos(fixedLen), off = v.u16(pairAt), len = v.u16(pairAt + 2);
    if (start > v.length || off > v.length - start || len > v.length - start - off) return false;
    // The place now counts from the start of the verb, as raw expects it, and no longer from the
    // variable area.
    f = {start + off, len};
    return true;
}

// Log text for the server's own answers. Problems become words in the log instead of errors:
// "short" for an incomplete fixed part, "fields=bad" for a pair that runs outside the verb. A type
// without a row gives an empty string.
std::string describeAnswer(const Verb &v, uint8_t cp)
{
    // Where an answer keeps its pairs. Their order in at becomes the order of f below, which the
    // cases of the switch address by number.
    struct Pairs {
        uint32_t type;
        uint16_t fixedLen;
        uint8_t n;
        uint16_t at[5];
    };
    // The Enhanced2 forms keep the first three pairs in place and move the later ones by 12 bytes:
    // 62 becomes 74 for backup copies, 60 and 65 become 72 and 77 for archive copies.
    static constexpr Pairs kAnswers[] = {
        {vtBackQryResp, 66, 4, {9, 13, 25, 62}},
        {vtBackQryRespEnhanced2, 94, 4, {9, 13, 25, 74}},
        {vtBackActiveQryResp, 36, 4, {4, 8, 20, 32}},
        {vtArchQryResp, 69, 5, {9, 13, 25, 60, 65}},
        {vtArchQryRespEnhanced2, 97, 5, {9, 13, 25, 72, 77}},
        {vtArchDescQryResp, 44, 3, {4, 8, 16}},
        {vtFSQryResp, 53, 3, {4, 12, 16}},
        {vtAuthQryResp, 29, 4, {9, 13, 21, 25}},
    };
    const Pairs *a = nullptr;
    for (const Pairs &p : kAnswers)
        if (p.type == v.type) a = &p;
    if (!a) return "";
    // Must come before answerField, which reads the pairs themselves from the fixed part.
    if (v.length < v.pos(a->fixedLen)) return "short";
    Field f[5];
    for (unsigned i = 0; i < a->n; ++i)
        if (!answerField(v, a->fixedLen, a->at[i], f[i])) return "fields=bad";
    // Owners, nodes and file-space names go through textFrom with cp, while object names and
    // descriptions are logged with raw.
    auto text = [&](const Field &x) { return token(textFrom(v, x, cp)); };
    switch (v.type) {
    case vtBackQryResp:
    case vtBackQryRespEnhanced2: {
        // The state and the insertion date lie 12 bytes further on in the Enhanced2 form: 46 and
        // 47 become 58 and 59.
        bool e = v.type == vtBackQryRespEnhanced2;
        return formatText("fs=%u type=%u hl=%s ll=%s cg=%u mc=%u owner=%s id=%s state=%u ins=%s attr=%zu", v.u32(4),
                          v.u8(8), raw(v, f[0]).c_str(), raw(v, f[1]).c_str(), v.u32(17), v.u32(21), text(f[2]).c_str(),
                          u64Text(v, 29).c_str(), v.u8(e ? 58 : 46), dateText(v.at(e ? 59 : 47)).c_str(), f[3].length);
    }
    case vtBackActiveQryResp:
        return formatText("hl=%s ll=%s cg=%u mc=%u owner=%s ins=%s attr=%zu", raw(v, f[0]).c_str(),
                          raw(v, f[1]).c_str(), v.u32(12), v.u32(16), text(f[2]).c_str(), dateText(v.at(24)).c_str(),
                          f[3].length);
    case vtArchQryResp:
    case vtArchQryRespEnhanced2: {
        // The same shift of 12 moves the insertion date of an archive copy from 46 to 58. There is
        // no state byte here.
        bool e = v.type == vtArchQryRespEnhanced2;
        return formatText("fs=%u type=%u hl=%s ll=%s cg=%u mc=%u owner=%s id=%s ins=%s desc=%s attr=%zu", v.u32(4),
                          v.u8(8), raw(v, f[0]).c_str(), raw(v, f[1]).c_str(), v.u32(17), v.u32(21), text(f[2]).c_str(),
                          u64Text(v, 29).c_str(), dateText(v.at(e ? 58 : 46)).c_str(), raw(v, f[3]).c_str(),
                          f[4].length);
    }
    case vtArchDescQryResp:
        return formatText("desc=%s first=%s fs=%u second=%s date=%s entry=%u", raw(v, f[0]).c_str(), text(f[1]).c_str(),
                          v.u32(12), text(f[2]).c_str(), dateText(v.at(20)).c_str(), v.u8(27));
    case vtFSQryResp:
        return formatText("name=%s fs=%u type=%s info=%zu delim=%02X", text(f[0]).c_str(), v.u32(8), text(f[1]).c_str(),
                          f[2].length, v.u8(20));
    case vtAuthQryResp:
        return formatText("rule=%u kind=%u node=%s owner=%s fs=%u hl=%s ll=%s", v.u32(4), v.u8(8), text(f[0]).c_str(),
                          text(f[1]).c_str(), v.u32(17), raw(v, f[2]).c_str(), raw(v, f[3]).c_str());
    default: return "";
    }
}

} // namespace

// The bytes are a two-byte year, then month, day, hour, minute and second. Two special forms pass
// without a range check: seven zero bytes, and any date with the year 65535. The day is held to 31
// whatever the month.
bool validDate(const unsigned char d[7])
{
    unsigned year = GetTwo(d);
    // All seven bytes must be zero. A zero year with anything else set goes on to the range
    // checks, so year 0 with month 13 is refused.
    bool zero = year == 0 && d[2] == 0 && d[3] == 0 && d[4] == 0 && d[5] == 0 && d[6] == 0;
    if (zero || year == 65535) return true;
    return d[2] >= 1 && d[2] <= 12 && d[3] >= 1 && d[3] <= 31 && d[4] < 24 && d[5] < 60 && d[6] < 60;
}

// Agrees with checkObjectLayout, which looks in the same two places. The answers in kAnswers do
// not count as known here, because they are only described, not checked.
bool objectLayoutKnown(uint32_t type) { return objLayoutOf(type) != nullptr || restoreLayoutKnown(type); }

// Checks a received verb and fills parsed with one place per field of its row. An empty string
// means accepted; otherwise the result is the reason. After a failure parsed keeps the fields
// placed so far, which describeObject uses to tell bad fields from bad values.
std::string checkObjectLayout(const Verb &v, Parsed &parsed)
{
    // Places are appended below and later read by index, so leftovers from an earlier verb would
    // shift every one of them.
    parsed.fields.clear();
    if (restoreLayoutKnown(v.type)) return checkRestoreLayout(v, parsed);
    const ObjLayout *l = objLayoutOf(v.type);
    if (!l) return formatText("no layout known for verb type %u (%s)", v.type, verbName(v.type));
    const char *name = verbName(v.type);
    size_t fixedEnd = v.pos(l->fixedLen);
    // Everything after this reads the fixed part, starting with the FSQry test, and so depends on
    // this length check.
    if (v.length < fixedEnd)
        return formatText("%s of %u bytes is shorter than its fixed part of %u", name, v.length, l->fixedLen);
    // Object data has no inner form to check. A verb with no data bytes passes too, and parsed
    // stays empty.
    if (l->fields == Fields::Data) return "";
    if (l->nFields == 0 && v.length != fixedEnd)
        return formatText("%s is %u bytes long instead of %u", name, v.length, l->fixedLen);
    // The next variable holds the summed lengths of the fields so far, which is the offset where a
    // strict row expects the following one.
    size_t varLen = v.length - fixedEnd, next = 0;
    // FSQry carries its node pair only with a node name: the pattern then starts after it, else at 0.
    bool fsQryNoNode = v.type == vtFSQry && v.u16(8) == 0;
    for (unsigned i = 0; i < l->nFields; ++i) {
        const ObjField &r = l->rule[i];
        // An absent field still takes a place, so that the indices of the later fields hold. Its
        // pair is not looked at, since it may contain anything.
        if (!present(v, *l, r) || (fsQryNoNode && i == fFsQryNode)) {
            parsed.fields.push_back({0, 0});
            continue;
        }
        size_t off = v.u16(r.pair), len = v.u16(r.pair + 2);
        if (len < r.minLen || len > r.maxLen)
            return formatText("%s: %s length %zu outside %u to %u", name, r.name, len, r.minLen, r.maxLen);
        // The offset is tested first, so the subtraction cannot wrap.
        if (off > varLen || len > varLen - off)
            return formatText("%s: %s at offset %zu length %zu runs past the verb's %zu variable bytes", name, r.name,
                              off, len, varLen);
        // The offset of an empty field is not compared, only kept within the area. For a field
        // with bytes it must match: after a 5-byte high-level name the low-level name has to start
        // at 5, and 4 (overlap) or 6 (gap) is refused.
        if (l->fields == Fields::Strict && len > 0 && off != next)
            return formatText("%s: %s at offset %zu where %zu was expected", name, r.name, off, next);
        parsed.fields.push_back({fixedEnd + off, len});
        next += len;
    }
    // Catches bytes that no field claims: fields of 5 and 6 bytes in a variable area of 12 leave
    // one over. A lenient verb may hold such bytes.
    if (l->fields == Fields::Strict && next != varLen)
        return formatText("%s: %zu variable bytes follow the fields' %zu", name, varLen, next);
    // Values come last, when every field already has its place. A verb refused here can therefore
    // still be logged in full.
    return checkValues(v, *l);
}

// The offset of the first pair of an answer, in the 4-byte header form, or 0 for a type not
// listed. For the answers that also have a row in kAnswers it equals the first entry of at, so
// both must change together.
size_t firstPairOf(uint32_t type)
{
    switch (type) {
    case vtBackQryResp:
    case vtBackQryRespEnhanced2:
    case vtArchQryResp:
    case vtArchQryRespEnhanced2:
    case vtAuthQryResp: return 9;
    case 33: // CSQryPendResp
    case 37: // CSQrySchedResp
        return 8;
    case vtBackActiveQryResp:
    case vtArchDescQryResp:
    case vtFSQryResp: return 4;
    default: return 0;
    }
}

// The verb-log fields of a verb in either direction. The restore verbs are asked first, then the
// received verbs of the table, and whatever is left is tried as an answer. It takes only the verb
// and works out the places again, so it can also log one that was refused.
std::string describeObject(const Verb &v, uint8_t cp)
{
    if (describesRestoreVerb(v.type)) return describeRestore(v, cp);
    const ObjLayout *l = objLayoutOf(v.type);
    if (!l) return describeAnswer(v, cp);
    // Only the amount is logged, without the header, never the data itself.
    if (l->fields == Fields::Data) return formatText("bytes=%u", v.length - v.headerLen);
    Parsed p;
    // A failed check alone does not stop the description. A BackIns with copy group 0 has all four
    // places filled and is logged with cg=0, which shows why it was refused; with a misplaced
    // owner only two places exist, and indexing the rest would run past the vector.
    if (!checkObjectLayout(v, p).empty() && p.fields.size() < l->nFields) return "fields=bad";
    const std::vector<Field> &f = p.fields;
    auto text = [&](size_t i) { return token(textFrom(v, f[i], cp)); };
    // For verbs that have the file space at 4, the type at 8 and the low-level name right after
    // the high-level one. The queries start with a node pair instead, which moves these to 8 and
    // 12, so they format their own text.
    auto names = [&](size_t at) {
        return formatText("fs=%u type=%u hl=%s ll=%s", v.u32(4), v.u8(8), raw(v, f[at]).c_str(),
                          raw(v, f[at + 1]).c_str());
    };
    // An optional field of an update verb, or nothing when its action bit is clear. The leading
    // space belongs to the text, so an absent field leaves no gap. Use it only for rows with an
    // actionAt, and pass the same bit as the row does. With length set, the size is logged in
    // place of the content.
    auto opt = [&](const char *key, size_t i, unsigned bit, bool length) -> std::string {
        if (!(v.u16(l->actionAt) & bit)) return "";
        // Both temporary strings live until the end of the whole expression, so the pointers
        // remain valid while formatText reads them.
        return formatText(" %s=%s", key, length ? std::to_string(f[i].length).c_str() : text(i).c_str());
    };
    switch (v.type) {
    case vtBackIns:
        return names(fHl) + formatText(" cg=%u mc=%u owner=%s attr=%zu est=%s wait=%u", v.u32(17), v.u32(21),
                                       text(fInsOwner).c_str(), f[fBackInsAttr].length, u64Text(v, 33).c_str(),
                                       v.u8(42));
    case vtBackUpd:
        return names(fHl) + formatText(" cg=%u action=%u", v.u32(17), v.u16(21)) +
               opt("owner", fBackUpdOwner, 1, false) + opt("attr", fBackUpdAttr, 2, true);
    case vtBackDel: return names(fHl) + formatText(" cg=%u", v.u32(17));
    case vtBackRebind: return names(fHl) + formatText(" cg=%u mc=%u", v.u32(17), v.u32(21));
    case vtBackRename:
        return names(fHl) + formatText(" newhl=%s newll=%s", raw(v, f[fNewHl]).c_str(), raw(v, f[fNewLl]).c_str());
    case vtBackQry:
        return formatText("node=%s fs=%u type=%u hl=%s ll=%s owner=%s state=%u flag=%u pit=%s sel=%u,%u",
                          text(fQryNode).c_str(), v.u32(8), v.u8(12), raw(v, f[fQryHl]).c_str(),
                          raw(v, f[fQryLl]).c_str(), text(fQryOwner).c_str(), v.u8(33), v.u8(35),
                          dateText(v.at(36)).c_str(), v.u32(25), v.u32(21));
    case vtBackActiveQry: return formatText("fs=%u type=%u", v.u32(4), v.u8(8));
    case vtArchIns:
        return names(fHl) + formatText(" cg=%u mc=%u owner=%s desc=%s attr=%zu est=%s wait=%u", v.u32(17), v.u32(21),
                                       text(fInsOwner).c_str(), raw(v, f[fArchInsDesc]).c_str(), f[fArchInsAttr].length,
                                       u64Text(v, 37).c_str(), v.u8(46));
    case vtArchUpd: {
        // An archive copy is addressed by its 64-bit id alone, so there are no file space and
        // names to log.
        std::string s = formatText("id=%s action=%u", u64Text(v, 4).c_str(), v.u16(12)) +
                        opt("owner", fArchUpdOwner, 1, false) + opt("attr", fArchUpdAttr, 2, true);
        // Written out instead of using opt, which would convert the description with cp; it is
        // logged as it travelled.
        if (v.u16(12) & 4) s += " desc=" + raw(v, f[fArchUpdDesc]);
        return s;
    }
    case vtArchDel: return formatText("id=%s", u64Text(v, 4).c_str());
    case vtArchQry:
        return formatText("node=%s fs=%u type=%u hl=%s ll=%s owner=%s flag=%u ins=%s,%s exp=%s,%s desc=%s",
                          text(fQryNode).c_str(), v.u32(8), v.u8(12), raw(v, f[fQryHl]).c_str(),
                          raw(v, f[fQryLl]).c_str(), text(fQryOwner).c_str(), v.u8(33), dateText(v.at(34)).c_str(),
                          dateText(v.at(41)).c_str(), dateText(v.at(48)).c_str(), dateText(v.at(55)).c_str(),
                          raw(v, f[fArchQryDesc]).c_str());
    case vtArchDescQry:
        return formatText("node=%s desc=%s owner=%s ins=%s,%s", text(fDescQryNode).c_str(),
                          raw(v, f[fDescQryDesc]).c_str(), text(fDescQryOwner).c_str(), dateText(v.at(16)).c_str(),
                          dateText(v.at(23)).c_str());
    case vtFSAdd:
        return formatText("name=%s type=%s info=%zu delim=%02X word=%u occ=%s cap=%s", text(fFsName).c_str(),
                          text(fFsType).c_str(), f[fFsInfo].length, v.u8(16), v.u16(17), u64Text(v, 19).c_str(),
                          u64Text(v, 27).c_str());
    // The action decides what is logged, for the fixed fields too: they have their bytes in every
    // FSUpd but count only with their bit. Action 0x85 logs the name (1), the size of the
    // information (4) and the delimiter (0x80). Bits 0x08 and 0x10 are accepted and show only in
    // the action number.
    case vtFSUpd: {
        unsigned a = v.u16(8);
        std::string s = formatText("fs=%u action=%u", v.u32(4), a) + opt("name", fFsName, 1, false) +
                        opt("type", fFsType, 2, false) + opt("info", fFsInfo, 4, true);
        if (a & 0x80) s += formatText(" delim=%02X", v.u8(22));
        if (a & 0x20) s += " occ=" + u64Text(v, 23);
        if (a & 0x40) s += " cap=" + u64Text(v, 31);
        return s;
    }
    case vtFSDel: return formatText("fs=%u repo=%u", v.u32(4), v.u8(8));
    // Without a node name the node has the place {0, 0}, so it is logged as an empty field.
    case vtFSQry: return formatText("node=%s pattern=%s", text(fFsQryNode).c_str(), text(fFsQryPattern).c_str());
    case vtAuthDef:
        return formatText("kind=%u node=%s owner=%s fs=%u hl=%s ll=%s", v.u8(4), text(fRuleNode).c_str(),
                          text(fRuleOwner).c_str(), v.u32(13), raw(v, f[fRuleHl]).c_str(), raw(v, f[fRuleLl]).c_str());
    case vtAuthDel: return formatText("rule=%u", v.u32(4));
    // A row added to kObjLayouts without a case here is checked as usual but logged without
    // fields.
    default: return "";
    }
}

} // namespace tsrv
