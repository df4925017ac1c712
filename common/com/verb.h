// Verb framing shared by every builder and parser of the client-server protocol: the verb type codes and the
// table of what the client knows of each (name, fixed length, secret bytes), the 4-byte header {length, type,
// 0xA5} and the 12-byte extended header of type 8, and bounds-checked access to the {offset, length} pairs that
// describe a verb's variable fields. All multi-byte values are big-endian.
#pragma once
#include "common/ut/byteorder.h"
#include <cstddef>
#include <cstdint>
#include <iterator>

// Verb type codes. Codes above 255 travel only inside the extended header.
enum : uint32_t {
    VB_AuthDel = 3,
    VB_AuthQry = 4,
    VB_Data = 7,
    VB_ExtendedHeader = 8,
    VB_Confirm = 9,
    VB_ConfirmResp = 10,
    VB_ArchQryResp = 13,
    VB_BackQryResp = 14,
    VB_ArchDescQryResp = 15,
    VB_AuthResult = 17,
    VB_BeginTxn = 18,
    VB_EndTxn = 19,
    VB_SignOff = 20,
    VB_SignOnAuth = 22,
    VB_Ping = 24,
    VB_SignOn = 26,
    VB_SignOnEnhanced = 27,
    VB_SignOnResp = 28,
    VB_Identify = 29,
    VB_IdentifyResp = 30,
    VB_SignOnEResp = 31,
    VB_CSQryPending = 32,
    VB_CSQryPendResp = 33,
    VB_CSStartOp = 34,
    VB_CSResults = 35,
    VB_CSQrySchedules = 36,
    VB_CSQrySchedResp = 37,
    VB_CSPing = 38,
    VB_SignOnAsAdmin = 39,
    VB_SignOnAsAdminResp = 40,
    VB_ArchDescQry = 69,
    VB_ArchQry = 70,
    VB_BackQry = 71,
    VB_ObjRtrv = 72,
    VB_ObjRtrvPartial = 73,
    VB_BeginObjData = 80,
    VB_EndObjData = 81,
    VB_PartialObjData = 82,
    VB_NoQueryRestore = 83,
    VB_EndTxnResp = 84,
    VB_EndNoQueryRestore = 85,
    VB_ConfirmRespNum = 86,
    VB_MediaMount = 87,
    VB_MediaMountResp = 88,
    VB_BackQryRespEnhanced2 = 89,
    VB_BackActiveQry = 96,
    VB_BackActiveQryResp = 97,
    VB_RestoreQry = 98,
    VB_RestoreQryResp = 99,
    VB_CancelRestore = 100,
    VB_ArchDel = 136,
    VB_ArchIns = 137,
    VB_ArchUpd = 138,
    VB_BackDel = 140,
    VB_BackIns = 141,
    VB_BackInsNorm = 143,
    VB_BackRebind = 144,
    VB_BackUpd = 145,
    VB_BackRename = 150,
    VB_PSQry = 160,
    VB_PSQryResp = 161,
    VB_OptQry = 162,
    VB_OptQryResp = 163,
    VB_FSAdd = 176,
    VB_FSUpd = 177,
    VB_FSDel = 178,
    VB_FSQry = 179,
    VB_FSQryResp = 180,
    VB_AuthDef = 193,
    VB_AuthQryResp = 194,
    VB_ArchQryRespEnhanced2 = 195,
    VB_BeginTxnEnhanced = 196,
    VB_VerUpd = 218,
    VB_OpenReg = 221,
    VB_EventLog = 224,
    VB_AdmCmd = 240,
    VB_AdmCmdResp = 241,
    VB_ExtendedData = 256,
};

// What the client knows of a verb type: the name the session's trace gives it (null: "(Unknown)"), the length
// of its fixed part, header included, for a verb with a variable area, or its whole length (0: no layout
// here), and where its secret bytes start (0: none; the trace dumps show only a count from there on).
struct vbInfo_t {
    uint32_t code;
    const char *name;
    uint32_t fixedLen;
    uint32_t secretFrom;
};

// Every verb type by code. A new verb is one row here, then its builder or parser in its area.
inline constexpr vbInfo_t vbTable[] = {
    {VB_AuthDel, "AuthDel", 8, 0},
    {VB_AuthQry, "AuthQry", 4, 0},
    {VB_Data, "Data", 4, 0},
    {VB_ExtendedHeader, nullptr, 12, 0}, // the extended header itself
    {VB_Confirm, "Confirm", 4, 0},
    {VB_ConfirmResp, "ConfirmResp", 5, 0},
    {VB_ArchQryResp, "ArchQryResp", 69, 0},
    {VB_BackQryResp, "BackQryResp", 66, 0},
    {VB_ArchDescQryResp, "ArchDescQryResp", 44, 0},
    {VB_AuthResult, "AuthResult", 12, 0},
    {VB_BeginTxn, "BeginTxn", 4, 0},
    {VB_EndTxn, "EndTxn", 6, 0},
    {VB_SignOff, "SignOff", 4, 0},
    {VB_SignOnAuth, "SignOnAuth", 8, 0},
    {VB_Ping, "Ping", 4, 0},
    {VB_SignOn, "SignOn", 42, 0},
    {VB_SignOnEnhanced, "SignOnEnhanced", 33, 0},
    {VB_SignOnResp, "SignOnResp", 18, 0},
    {VB_Identify, "Identify", 4, 0},
    {VB_IdentifyResp, "IdentifyResp", 45, 0},
    {VB_SignOnEResp, "SignOnEResp", 29, 0},
    {VB_CSQryPending, "CSQryPending", 20, 0},
    {VB_CSQryPendResp, "CSQryPendResp", 49, 0},
    {VB_CSStartOp, "CSStartOp", 19, 0},
    {VB_CSResults, "CSResults", 25, 0},
    {VB_CSQrySchedules, "CSQrySchedules", 8, 0},
    {VB_CSQrySchedResp, "CSQrySchedResp", 61, 0},
    {VB_CSPing, nullptr, 8, 0},
    {VB_SignOnAsAdmin, "SignOnAsAdmin", 20, 20}, // the administrator's password
    {VB_SignOnAsAdminResp, "SignOnAsAdminResp", 8, 0},
    {48, "MigrIns", 0, 0},
    {49, "MigrUpd", 0, 0},
    {50, "MigrRebind", 0, 0},
    {51, "MigrDel", 0, 0},
    {52, "MigrQryAll", 0, 0},
    {53, "MigrQryItem", 0, 0},
    {54, "MigrQryResp", 0, 0},
    {55, "MigrRtrv", 0, 0},
    {56, "MigrBeginData", 0, 0},
    {57, "MigrEndData", 0, 0},
    {VB_ArchDescQry, nullptr, 46, 0},
    {VB_ArchQry, "ArchQry", 67, 0},
    {VB_BackQry, "BackQry", 43, 0},
    {VB_ObjRtrv, "ObjRtrv", 10, 0},
    {VB_ObjRtrvPartial, "ObjRtrvPartial", 10, 0},
    {VB_BeginObjData, "BeginObjData", 12, 0},
    {VB_EndObjData, "EndObjData", 13, 0},
    {VB_PartialObjData, "PartialObjData", 4, 0},
    {VB_NoQueryRestore, "NoQueryRestore", 58, 0},
    {VB_EndTxnResp, "EndTxnResp", 6, 0},
    {VB_EndNoQueryRestore, "EndNoQueryRestore", 5, 0},
    {VB_ConfirmRespNum, "ConfirmRespNum", 7, 0},
    {VB_MediaMount, "MediaMount", 36, 0},
    {VB_MediaMountResp, "MediaMountResp", 5, 0},
    {VB_BackQryRespEnhanced2, "BackQryRespEnhanced2", 94, 0},
    {VB_BackActiveQry, "BackActiveQry", 9, 0},
    {VB_BackActiveQryResp, "BackActiveQryResp", 36, 0},
    {VB_RestoreQry, "VB_RestoreQry", 20, 0},
    {VB_RestoreQryResp, "VB_RestoreQryResp", 65, 0},
    {VB_CancelRestore, "CancelRestore", 26, 0},
    {112, "XIArchive", 0, 0},
    {113, "XIBackup", 0, 0},
    {114, "XISpaceMg", 0, 0},
    {115, "XIAuth", 0, 0},
    {116, "XIFSImport", 0, 0},
    {117, "XIInsertResp", 0, 0},
    {118, "XIPrepExport", 0, 0},
    {119, "XIPrepExportResp", 0, 0},
    {120, "XIQryDefn", 0, 0},
    {121, "XIQryDefnResp", 0, 0},
    {122, "XIQryObject", 0, 0},
    {123, "XIQryObjectResp", 0, 0},
    {VB_ArchDel, "ArchDel", 12, 0},
    {VB_ArchIns, "ArchIns", 47, 0},
    {VB_ArchUpd, "ArchUpd", 26, 0},
    {139, "ArchMigr", 0, 0},
    {VB_BackDel, "BackDel", 21, 0},
    {VB_BackIns, "BackIns", 43, 0},
    {142, "BackMigr", 0, 0},
    {VB_BackInsNorm, "BackInsNorm", 66, 0},
    {VB_BackRebind, "BackRebind", 25, 0},
    {VB_BackUpd, "BackUpd", 31, 0},
    {146, "ArchInsNorm", 0, 0},
    {147, "MigrInsNorm", 0, 0},
    {148, "BackUpdAttr", 0, 0},
    {VB_BackRename, "BackRename", 25, 0},
    {VB_PSQry, "PSQry", 8, 0},
    {VB_PSQryResp, "PSQryResp", 8, 0},
    {VB_OptQry, "OptQry", 16, 0},
    {VB_OptQryResp, "OptQryResp", 20, 0},
    {VB_FSAdd, "FSAdd", 35, 0},
    {VB_FSUpd, "FSUpd", 39, 0},
    {VB_FSDel, "FSDel", 9, 0},
    {VB_FSQry, "FSQry", 12, 0},
    {VB_FSQryResp, "FSQryResp", 53, 0},
    {VB_AuthDef, "AuthDef", 25, 0},
    {VB_AuthQryResp, "AuthQryResp", 29, 0},
    {VB_ArchQryRespEnhanced2, "ArchQryRespEnhanced2", 97, 0},
    {VB_BeginTxnEnhanced, "BeginTxnEnhanced", 20, 0},
    {VB_VerUpd, "VerUpd", 12, 12},   // the current and the new password
    {VB_OpenReg, "OpenReg", 12, 12}, // the node's first password
    {VB_EventLog, "EventLog", 30, 0},
    {VB_AdmCmd, "AdmCmd", 10, 10}, // administrator commands may carry passwords (REGISTER NODE)
    {VB_AdmCmdResp, "AdmCmdResp", 0, 0},
    {VB_ExtendedData, "ExtendedData", 12, 0},
};

constexpr size_t vbTableRows = std::size(vbTable);

constexpr bool vbTableInCodeOrder()
{
    for (size_t i = 1; i < vbTableRows; ++i)
        if (vbTable[i - 1].code >= vbTable[i].code) return false;
    return true;
}
static_assert(vbTableInCodeOrder(), "verb table rows must be in rising code order, each code once");

// Index of a verb type's row, vbTableRows for a code the table lacks.
constexpr size_t vbIndex(uint32_t code)
{
    size_t lo = 0, hi = vbTableRows;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (vbTable[mid].code < code) lo = mid + 1;
        else hi = mid;
    }
    return lo < vbTableRows && vbTable[lo].code == code ? lo : vbTableRows;
}

// The row of a verb type, or null for a code the table lacks.
inline const vbInfo_t *vbInfo(uint32_t code)
{
    const size_t at = vbIndex(code);
    return at < vbTableRows ? &vbTable[at] : nullptr;
}

// The fixed length of a verb type the table lays out; a verb without a layout does not compile where a
// constant is needed.
consteval uint32_t vbFixedLen(uint32_t code)
{
    const size_t at = vbIndex(code);
    if (at == vbTableRows || vbTable[at].fixedLen == 0) throw "verb type without a fixed length";
    return vbTable[at].fixedLen;
}

constexpr unsigned char VB_MAGIC = 0xA5;
constexpr uint32_t VB_HDR_LEN = 4;
constexpr uint32_t VB_EXT_HDR_LEN = 12;

// Verb buffer sizes of a session: 32 KiB or, with large buffers, 1 MiB, each plus 8 bytes.
constexpr uint32_t VB_BUFFER_SIZE = 32776;
constexpr uint32_t VB_LARGE_BUFFER_SIZE = 1048584;

// Writes the 4-byte header of a verb of the given type and total length (at most 65535).
inline void vbSetHeader(unsigned char *verb, uint32_t type, uint32_t length)
{
    SetTwo(verb, length);
    verb[2] = static_cast<unsigned char>(type);
    verb[3] = VB_MAGIC;
}

// Writes the 12-byte extended header for a verb of the real type and total length, header included.
inline void vbSetExtHeader(unsigned char *verb, uint32_t type, uint32_t length)
{
    SetTwo(verb, 0);
    verb[2] = VB_ExtendedHeader;
    verb[3] = VB_MAGIC;
    SetFour(verb + 4, type);
    SetFour(verb + 8, length);
}

// Type, total length and header length of a verb whose header (12 bytes for type 8) is at hand.
struct vbHeader_t {
    uint32_t type;
    uint32_t length;
    uint32_t headerLen;
};
inline vbHeader_t vbGetHeader(const unsigned char *verb)
{
    if (verb[2] == VB_ExtendedHeader) return {GetFour(verb + 4), GetFour(verb + 8), VB_EXT_HDR_LEN};
    return {verb[2], GetTwo(verb), VB_HDR_LEN};
}

// A received verb as its parser sees it: the bytes and the length its header gave (already checked against
// the receiving buffer by the session). Fields are reached only through the checks below.
struct vbView_t {
    const unsigned char *verb;
    uint32_t length;
};

// True when the verb holds its whole fixed part of fixedLen bytes.
inline bool vbHasFixed(const vbView_t &v, uint32_t fixedLen) { return v.length >= fixedLen; }

// The variable field whose {offset, length} pair sits at pairAt of a verb with a fixed part of fixedLen bytes:
// null with *len 0 when the field runs past the verb's end, else its first byte (the field may be empty).
inline const unsigned char *vbField(const vbView_t &v, uint32_t fixedLen, uint32_t pairAt, uint32_t *len)
{
    *len = 0;
    if (pairAt + 4 > fixedLen || v.length < fixedLen) return nullptr;
    uint32_t off = GetTwo(v.verb + pairAt);
    uint32_t n = GetTwo(v.verb + pairAt + 2);
    uint32_t room = v.length - fixedLen;
    if (off > room || n > room - off) return nullptr;
    *len = n;
    return v.verb + fixedLen + off;
}
