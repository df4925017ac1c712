// Verb framing, layout checks, answer builders and code-page tables of the test server (see srvverb.h).
// Every check names what is wrong, so that a closed session tells in its log line why it was closed.
#include "tools/testsrv/srvverb.h"
#include "common/ut/byteorder.h"
#include "tools/testsrv/srvobjlay.h"
#include "tools/testsrv/srvpol.h"
#include "tools/testsrv/srvsched.h"
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace tsrv {

namespace {

struct NameEntry {
    uint32_t type;
    const char *name;
};

constexpr NameEntry kNames[] = {
    {3, "AuthDel"},
    {4, "AuthQry"},
    {7, "Data"},
    {9, "Confirm"},
    {10, "ConfirmResp"},
    {13, "ArchQryResp"},
    {14, "BackQryResp"},
    {15, "ArchDescQryResp"},
    {17, "AuthResult"},
    {18, "BeginTxn"},
    {19, "EndTxn"},
    {20, "SignOff"},
    {22, "SignOnAuth"},
    {24, "Ping"},
    {26, "SignOn"},
    {27, "SignOnEnhanced"},
    {28, "SignOnResp"},
    {29, "Identify"},
    {30, "IdentifyResp"},
    {31, "SignOnEResp"},
    {32, "CSQryPending"},
    {33, "CSQryPendResp"},
    {34, "CSStartOp"},
    {35, "CSResults"},
    {36, "CSQrySchedules"},
    {37, "CSQrySchedResp"},
    {39, "SignOnAsAdmin"},
    {40, "SignOnAsAdminResp"},
    {48, "MigrIns"},
    {49, "MigrUpd"},
    {50, "MigrRebind"},
    {51, "MigrDel"},
    {52, "MigrQryAll"},
    {53, "MigrQryItem"},
    {54, "MigrQryResp"},
    {55, "MigrRtrv"},
    {56, "MigrBeginData"},
    {57, "MigrEndData"},
    {69, "ArchDescQry"},
    {70, "ArchQry"},
    {71, "BackQry"},
    {72, "ObjRtrv"},
    {73, "ObjRtrvPartial"},
    {80, "BeginObjData"},
    {81, "EndObjData"},
    {82, "PartialObjData"},
    {83, "NoQueryRestore"},
    {84, "EndTxnResp"},
    {85, "EndNoQueryRestore"},
    {86, "ConfirmRespNum"},
    {87, "MediaMount"},
    {88, "MediaMountResp"},
    {89, "BackQryRespEnhanced2"},
    {96, "BackActiveQry"},
    {97, "BackActiveQryResp"},
    {98, "VB_RestoreQry"},
    {99, "VB_RestoreQryResp"},
    {100, "CancelRestore"},
    {112, "XIArchive"},
    {113, "XIBackup"},
    {114, "XISpaceMg"},
    {115, "XIAuth"},
    {116, "XIFSImport"},
    {117, "XIInsertResp"},
    {118, "XIPrepExport"},
    {119, "XIPrepExportResp"},
    {120, "XIQryDefn"},
    {121, "XIQryDefnResp"},
    {122, "XIQryObject"},
    {123, "XIQryObjectResp"},
    {136, "ArchDel"},
    {137, "ArchIns"},
    {138, "ArchUpd"},
    {139, "ArchMigr"},
    {140, "BackDel"},
    {141, "BackIns"},
    {142, "BackMigr"},
    {143, "BackInsNorm"},
    {144, "BackRebind"},
    {145, "BackUpd"},
    {146, "ArchInsNorm"},
    {147, "MigrInsNorm"},
    {148, "BackUpdAttr"},
    {150, "BackRename"},
    {160, "PSQry"},
    {161, "PSQryResp"},
    {162, "OptQry"},
    {163, "OptQryResp"},
    {176, "FSAdd"},
    {177, "FSUpd"},
    {178, "FSDel"},
    {179, "FSQry"},
    {180, "FSQryResp"},
    {193, "AuthDef"},
    {194, "AuthQryResp"},
    {195, "ArchQryRespEnhanced2"},
    {196, "BeginTxnEnhanced"},
    {218, "VerUpd"},
    {221, "OpenReg"},
    {224, "EventLog"},
    {240, "AdmCmd"},
    {241, "AdmCmdResp"},
    {256, "ExtendedData"},
};

// Client byte to EBCDIC byte; the reverse table is its inverse permutation.
constexpr unsigned char kAsciiToEbcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12,
    0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x22, 0x1D, 0x35, 0x1F, 0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C,
    0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F, 0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2,
    0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xAD, 0xE0, 0xBD, 0x5F,
    0x6D, 0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98,
    0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07, 0x43, 0x20, 0x21, 0x1C, 0x23,
    0xEB, 0x24, 0x9B, 0x71, 0x28, 0x38, 0x49, 0x90, 0xBA, 0xEC, 0xDF, 0x45, 0x29, 0x2A, 0x9D, 0x72, 0x2B, 0x8A, 0x9A,
    0x67, 0x56, 0x64, 0x4A, 0x53, 0x68, 0x59, 0x46, 0xEA, 0xDA, 0x2C, 0xDE, 0x8B, 0x55, 0x41, 0xFE, 0x58, 0x51, 0x52,
    0x48, 0x69, 0xDB, 0x8E, 0x8D, 0x73, 0x74, 0x75, 0xFA, 0x15, 0xB0, 0xB1, 0xB3, 0xB4, 0xB5, 0x6A, 0xB7, 0xB8, 0xB9,
    0xCC, 0xBC, 0xAB, 0x3E, 0x3B, 0x0A, 0xBF, 0x8F, 0x3A, 0x14, 0xA0, 0x17, 0xCB, 0xCA, 0x1A, 0x1B, 0x9C, 0x04, 0x34,
    0xEF, 0x1E, 0x06, 0x08, 0x09, 0x77, 0x70, 0xBE, 0xBB, 0xAC, 0x54, 0x63, 0x65, 0x66, 0x62, 0x30, 0x42, 0x47, 0x57,
    0xEE, 0x33, 0xB6, 0xE1, 0xCD, 0xED, 0x36, 0x44, 0xCE, 0xCF, 0x31, 0xAA, 0xFC, 0x9E, 0xAE, 0x8C, 0xDD, 0xDC, 0x39,
    0xFB, 0x80, 0xAF, 0xFD, 0x78, 0x76, 0xB2, 0x9F, 0xFF,
};

constexpr bool isPermutation(const unsigned char *t)
{
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        if (seen[t[i]]) return false;
        seen[t[i]] = true;
    }
    return t[0x18] == 0x18 && t[0x19] == 0x19;
}
static_assert(isPermutation(kAsciiToEbcdic), "the EBCDIC table must be a permutation keeping 0x18 and 0x19");

struct Tables {
    std::array<unsigned char, 256> toClient{};
    Tables()
    {
        for (unsigned i = 0; i < 256; ++i) toClient[kAsciiToEbcdic[i]] = static_cast<unsigned char>(i);
    }
};
const Tables kTables;

struct FieldRule {
    uint16_t pair; // offset of the {offset, length} pair, 4-byte header form
    uint16_t minLen;
    uint16_t maxLen;
    const char *name;
};

struct Layout {
    uint32_t type;
    uint16_t fixedLen; // header included
    uint8_t nFields;
    FieldRule rules[4];
};

// Layouts of the verbs the server receives, and of its own answers (for the log).
constexpr Layout kLayouts[] = {
    {vtIdentify, 4, 0, {}},
    {vtPing, 4, 0, {}},
    {vtSignOff, 4, 0, {}},
    {vtBeginTxn, 4, 0, {}},
    {vtConfirm, 4, 0, {}},
    {vtBeginTxnEnhanced, 20, 0, {}},
    {vtEndTxn, 6, 0, {}},
    {vtConfirmResp, 5, 0, {}},
    {vtConfirmRespNum, 7, 0, {}},
    {vtMediaMountResp, 5, 0, {}},
    {vtEndTxnResp, 6, 0, {}},
    {vtAuthResult, 12, 0, {}},
    {vtSignOn,
     42,
     4,
     {{5, 0, 64, "platform name"}, {11, 1, 64, "node name"}, {15, 0, 64, "owner"}, {20, 0, 64, "language"}}},
    {vtSignOnEnhanced, 33, 1, {{12, 0, 9, "platform text"}}},
    {vtVerUpd, 12, 2, {{4, 1, 64, "current password"}, {8, 1, 64, "new password"}}},
    {vtSignOnAuth, 8, 1, {{4, 0, 56, "data"}}},
    {vtSignOnAsAdmin, 20, 2, {{4, 1, 64, "administrator name"}, {8, 0, 64, "password"}}},
    {vtSignOnAsAdminResp, 8, 0, {}},
    {vtOpenReg, 12, 2, {{4, 1, 64, "password"}, {8, 0, 255, "contact"}}},
    {vtAdmCmd, 10, 1, {{4, 0, 65535, "command text"}}},
    {vtIdentifyResp, 45, 2, {{13, 0, 64, "server name"}, {17, 0, 32, "server type"}}},
    {vtSignOnEResp, 29, 1, {{5, 0, 65535, "event vector"}}},
    {vtSignOnResp, 18, 1, {{4, 0, 16, "reply text"}}},
    {vtPSQry, 8, 1, {{4, 0, 64, "node name"}}},
    {vtOptQry, 16, 0, {}},
    {vtEventLog, 30, 2, {{10, 0, 3000, "insert items"}, {14, 0, 3000, "message text"}}},
    {vtPSQryResp, 8, 1, {{4, 0, 65535, "policy set data"}}},
    {vtOptQryResp, 20, 1, {{4, 0, 65535, "option data"}}},
};

const Layout *layoutOf(uint32_t type)
{
    for (const Layout &l : kLayouts)
        if (l.type == type) return &l;
    return nullptr;
}

bool knownClientType(unsigned t) { return (t >= 2 && t <= 8) || t == 10; }

// Value checks that go beyond the layout, per verb.
std::string checkValues(const Verb &v)
{
    switch (v.type) {
    case vtSignOn: {
        unsigned mark = v.u8(4), ctype = v.u8(9), form = v.u8(10);
        if (mark != 'f' && mark != 'g') return formatText("sign-on mark 0x%02X is neither f nor g", mark);
        if (form != 1 && form != 2) return formatText("sign-on form %u is neither 1 nor 2", form);
        if ((mark == 'g') != (form == 1)) return formatText("sign-on mark %c does not fit form %u", mark, form);
        if (!knownClientType(ctype)) return formatText("unknown sign-on client type %u", ctype);
        if ((ctype >= 6) != (form == 1)) return formatText("client type %u does not fit sign-on form %u", ctype, form);
        return "";
    }
    case vtSignOnEnhanced:
        if (v.u8(16) < 1 || v.u8(16) > 3) return formatText("client kind %u is not 1, 2 or 3", v.u8(16));
        return "";
    case vtBeginTxnEnhanced:
        for (size_t i = 12; i < 20; ++i)
            if (v.u8(i) != 0) return formatText("BeginTxnEnhanced byte %zu is 0x%02X, not 0", i, v.u8(i));
        return "";
    case vtEndTxn:
    case vtEndTxnResp:
        if (v.u8(4) != 1 && v.u8(4) != 2) return formatText("vote %u is neither 1 nor 2", v.u8(4));
        return "";
    case vtConfirmRespNum:
        if (v.u8(4) < 1 || v.u8(4) > 3) return formatText("confirm vote %u is not 1, 2 or 3", v.u8(4));
        return "";
    case vtSignOnAsAdmin:
        if (v.u32(12) != 0 || v.u32(16) != 0)
            return formatText("SignOnAsAdmin words at 12 and 16 are 0x%08X and 0x%08X, not 0", v.u32(12), v.u32(16));
        return "";
    case vtEventLog: {
        if (v.u8(9) != kCodePageAscii) return formatText("event text in code page %u, not 21", v.u8(9));
        for (size_t i = 18; i < 30; ++i)
            if (v.u8(i) != 0) return formatText("EventLog byte %zu is 0x%02X, not 0", i, v.u8(i));
        if (v.length - v.pos(30) > 3000)
            return formatText("event of %zu bytes is longer than 3000", static_cast<size_t>(v.length - v.pos(30)));
        return "";
    }
    case vtAdmCmd:
        if (v.u8(8) > 1 || v.u8(9) > 1)
            return formatText("commit flag %u or confirm flag %u is not 0 or 1", v.u8(8), v.u8(9));
        return "";
    default: return "";
    }
}

} // namespace

std::string formatText(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

bool layoutKnown(uint32_t type)
{
    return layoutOf(type) != nullptr || objectLayoutKnown(type) || schedLayoutKnown(type);
}

unsigned Verb::u16(size_t offset) const { return GetTwo(bytes.data() + pos(offset)); }
uint32_t Verb::u32(size_t offset) const { return GetFour(bytes.data() + pos(offset)); }

const char *verbName(uint32_t type)
{
    for (const NameEntry &e : kNames)
        if (e.type == type) return e.name;
    return "(Unknown)";
}

uint32_t verbTypeByName(std::string_view name)
{
    for (const NameEntry &e : kNames)
        if (name.size() == strlen(e.name) && strncasecmp(name.data(), e.name, name.size()) == 0) return e.type;
    return 0;
}

std::string checkHeader(const unsigned char *head, size_t have, size_t maxLen, Verb &verb, bool &needExtended)
{
    needExtended = false;
    if (head[3] != kMagic)
        return formatText("header magic 0x%02X instead of 0xA5 (length field %u, type byte %u)", head[3], GetTwo(head),
                          head[2]);
    if (head[2] != kExtendedHeader) {
        verb.type = head[2];
        verb.headerLen = kHeaderLen;
        verb.length = GetTwo(head);
        if (verb.length < kHeaderLen) return formatText("verb length %u is shorter than its header", verb.length);
    } else {
        if (have < kExtHeaderLen) {
            needExtended = true;
            return "";
        }
        verb.type = GetFour(head + 4);
        verb.headerLen = kExtHeaderLen;
        verb.length = GetFour(head + 8);
        if (verb.type == kExtendedHeader) return "extended header announces verb type 8";
        if (verb.length < kExtHeaderLen)
            return formatText("extended verb length %u is shorter than its header", verb.length);
    }
    if (verb.length > maxLen)
        return formatText("verb length %u is larger than the %zu bytes a verb may have", verb.length, maxLen);
    return "";
}

std::string checkLayout(const Verb &v, Parsed &parsed)
{
    parsed.fields.clear();
    if (objectLayoutKnown(v.type)) return checkObjectLayout(v, parsed);
    if (schedLayoutKnown(v.type)) return checkSchedLayout(v, parsed);
    const Layout *l = layoutOf(v.type);
    if (!l) return formatText("no layout known for verb type %u (%s)", v.type, verbName(v.type));
    size_t fixedEnd = v.pos(l->fixedLen);
    if (v.length < fixedEnd)
        return formatText("%s of %u bytes is shorter than its fixed part of %u", verbName(v.type), v.length,
                          l->fixedLen);
    if (l->nFields == 0 && v.length != fixedEnd)
        return formatText("%s is %u bytes long instead of %u", verbName(v.type), v.length, l->fixedLen);
    size_t varLen = v.length - fixedEnd, next = 0;
    for (unsigned i = 0; i < l->nFields; ++i) {
        const FieldRule &r = l->rules[i];
        size_t off = v.u16(r.pair), len = v.u16(r.pair + 2);
        if (len < r.minLen || len > r.maxLen)
            return formatText("%s: %s length %zu outside %u to %u", verbName(v.type), r.name, len, r.minLen, r.maxLen);
        if (off > varLen || len > varLen - off)
            return formatText("%s: %s at offset %zu length %zu runs past the verb's %zu variable bytes",
                              verbName(v.type), r.name, off, len, varLen);
        if (len > 0 && off != next)
            return formatText("%s: %s at offset %zu where %zu was expected", verbName(v.type), r.name, off, next);
        parsed.fields.push_back({fixedEnd + off, len});
        next += len;
    }
    if (l->nFields > 0 && next != varLen)
        return formatText("%s: %zu variable bytes follow the fields' %zu", verbName(v.type), varLen, next);
    return checkValues(v);
}

void toServerCodePage(uint8_t codePage, unsigned char *text, size_t length)
{
    if (codePage != kCodePageEbcdic) return;
    for (size_t i = 0; i < length; ++i)
        if (text[i] != 0x18 && text[i] != 0x19) text[i] = kAsciiToEbcdic[text[i]];
}

void toClientCodePage(uint8_t codePage, unsigned char *text, size_t length)
{
    if (codePage != kCodePageEbcdic) return;
    for (size_t i = 0; i < length; ++i)
        if (text[i] != 0x18 && text[i] != 0x19) text[i] = kTables.toClient[text[i]];
}

std::string textFrom(const Verb &verb, const Field &field, uint8_t codePage)
{
    std::string s(reinterpret_cast<const char *>(verb.bytes.data() + field.start), field.length);
    toClientCodePage(codePage, reinterpret_cast<unsigned char *>(s.data()), s.size());
    return s;
}

void putDate(unsigned char out[7], int64_t unixSeconds)
{
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm {};
    localtime_r(&t, &tm);
    SetTwo(out, static_cast<unsigned>(tm.tm_year + 1900));
    out[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    out[3] = static_cast<unsigned char>(tm.tm_mday);
    out[4] = static_cast<unsigned char>(tm.tm_hour);
    out[5] = static_cast<unsigned char>(tm.tm_min);
    out[6] = static_cast<unsigned char>(tm.tm_sec);
}

std::string dateText(const unsigned char in[7])
{
    return formatText("%04u-%02u-%02uT%02u:%02u:%02u", GetTwo(in), in[2], in[3], in[4], in[5], in[6]);
}

Builder::Builder(uint32_t type, size_t fixedLen) : type_(type), fixedLen_(fixedLen), buf_(fixedLen, 0) {}
void Builder::u8(size_t offset, unsigned value) { buf_[offset] = static_cast<unsigned char>(value); }
void Builder::u16(size_t offset, unsigned value) { SetTwo(buf_.data() + offset, value); }
void Builder::u32(size_t offset, uint32_t value) { SetFour(buf_.data() + offset, value); }
void Builder::bytes(size_t offset, const void *data, size_t length)
{
    auto p = static_cast<const unsigned char *>(data);
    std::copy(p, p + length, buf_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void Builder::field(size_t pairOffset, const void *data, size_t length)
{
    SetTwo(buf_.data() + pairOffset, static_cast<unsigned>(buf_.size() - fixedLen_));
    SetTwo(buf_.data() + pairOffset + 2, static_cast<unsigned>(length));
    auto p = static_cast<const unsigned char *>(data);
    buf_.insert(buf_.end(), p, p + length);
}

void Builder::text(size_t pairOffset, std::string_view text, uint8_t codePage)
{
    std::string s(text);
    toServerCodePage(codePage, reinterpret_cast<unsigned char *>(s.data()), s.size());
    field(pairOffset, s.data(), s.size());
}

Verb Builder::finish(bool extended)
{
    Verb v;
    v.type = type_;
    if (extended || buf_.size() > 0xFFFF || type_ > 0xFF) {
        v.headerLen = kExtHeaderLen;
        v.bytes.assign(kExtHeaderLen - kHeaderLen, 0);
        v.bytes.insert(v.bytes.end(), buf_.begin(), buf_.end());
        v.length = static_cast<uint32_t>(v.bytes.size());
        v.bytes[2] = kExtendedHeader;
        v.bytes[3] = kMagic;
        SetFour(v.bytes.data() + 4, type_);
        SetFour(v.bytes.data() + 8, v.length);
    } else {
        v.headerLen = kHeaderLen;
        v.bytes = buf_;
        v.length = static_cast<uint32_t>(v.bytes.size());
        SetTwo(v.bytes.data(), v.length);
        v.bytes[2] = static_cast<unsigned char>(type_);
        v.bytes[3] = kMagic;
    }
    return v;
}

std::string token(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c > 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '=') out += static_cast<char>(c);
        else out += formatText("\\x%02X", c);
    }
    return out;
}

std::string hexBytes(const unsigned char *data, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) out += formatText("%02X", data[i]);
    return out;
}

std::string describe(const Verb &v, uint8_t cp)
{
    if (v.type == vtAdmCmdResp) return formatText("payload=%u", v.length - v.headerLen);
    Parsed p;
    const Layout *l = layoutOf(v.type);
    if (!l) {
        std::string sched = describeSched(v, cp);
        return sched.empty() ? describeObject(v, cp) : sched;
    }
    if (v.length < v.pos(l->fixedLen) || v.bytes.size() < v.length) return "short";
    std::string why = checkLayout(v, p);
    if (!why.empty() && p.fields.size() < l->nFields) return "fields=bad";
    auto text = [&](size_t i) { return token(textFrom(v, p.fields[i], cp)); };
    switch (v.type) {
    case vtSignOn:
        return formatText("form=%s ctype=%u node=%s owner=%s platform=%s lang=%s wildset=%u wild=%02X%02X map=%s",
                          v.u8(10) == 1 ? "admin" : "node", v.u8(9), text(1).c_str(), text(2).c_str(), text(0).c_str(),
                          text(3).c_str(), v.u8(19), v.u8(24), v.u8(25), hexBytes(v.at(26), 16).c_str());
    case vtSignOnEnhanced:
        return formatText("level=%u.%u.%u.%u platform=%s kind=%u", v.u16(4), v.u16(6), v.u16(8), v.u16(10),
                          text(0).c_str(), v.u8(16));
    case vtIdentifyResp:
        return formatText("value=%u cp=%u date=%s server=%s stype=%s level=%u.%u.%u.%u map=%s", v.u8(4), v.u8(5),
                          dateText(v.at(6)).c_str(), text(0).c_str(), text(1).c_str(), v.u16(21), v.u16(23), v.u16(25),
                          v.u16(27), hexBytes(v.at(29), 16).c_str());
    case vtSignOnEResp: return formatText("result=%u events=%zu timeout=%u", v.u8(4), p.fields[0].length, v.u32(9));
    case vtSignOnResp:
        return formatText("result=%u reg=%u comp=%u set11=%u archdel=%u backdel=%u set15=%u auth=%u maxobj=%u "
                          "reply=%s",
                          v.u8(8), v.u8(9), v.u8(10), v.u8(11), v.u8(12), v.u8(13), v.u8(14), v.u8(15), v.u16(16),
                          text(0).c_str());
    case vtAuthResult: return formatText("date=%s result=%u", dateText(v.at(4)).c_str(), v.u8(11));
    case vtEndTxn:
    case vtEndTxnResp: return formatText("vote=%u reason=%u", v.u8(4), v.u8(5));
    case vtConfirmResp: return formatText("vote=%u", v.u8(4));
    case vtConfirmRespNum: return formatText("vote=%u count=%u", v.u8(4), v.u16(5));
    case vtMediaMountResp: return formatText("answer=%u", v.u8(4));
    case vtBeginTxnEnhanced: return formatText("first=%u second=%u", v.u32(4), v.u32(8));
    case vtVerUpd: return formatText("current=%zu new=%zu", p.fields[0].length, p.fields[1].length);
    case vtAdmCmd: return formatText("commit=%u confirm=%u textlen=%zu", v.u8(8), v.u8(9), p.fields[0].length);
    case vtSignOnAuth: return formatText("data=%zu", p.fields[0].length);
    case vtSignOnAsAdmin: return formatText("admin=%s password=%zu", text(0).c_str(), p.fields[1].length);
    case vtSignOnAsAdminResp: return formatText("value=%u auth=%u result=%u", v.u16(4), v.u8(6), v.u8(7));
    case vtOpenReg: return formatText("password=%zu contact=%s", p.fields[0].length, text(1).c_str());
    case vtPSQry: return formatText("node=%s", text(0).c_str());
    case vtPSQryResp:
    case vtOptQryResp: return formatText("data=%zu", p.fields[0].length);
    case vtEventLog:
        return formatText("msg=%u sev=%u inserts=%u items=%zu text=%s", v.u16(4), v.u8(6), v.u16(7), p.fields[0].length,
                          token(textFrom(v, p.fields[1], kCodePageAscii)).c_str());
    default: return "";
    }
}

} // namespace tsrv
