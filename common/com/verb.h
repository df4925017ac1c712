// Verb framing shared by every builder and parser of the client-server protocol: the verb type codes, the
// 4-byte header {length, type, 0xA5} and the 12-byte extended header of type 8, and bounds-checked access to
// the {offset, length} pairs that describe a verb's variable fields. All multi-byte values are big-endian.
#pragma once
#include "common/ut/byteorder.h"
#include <cstdint>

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
    VB_SignOnAsAdmin = 39,
    VB_SignOnAsAdminResp = 40,
    VB_EndTxnResp = 84,
    VB_ConfirmRespNum = 86,
    VB_MediaMount = 87,
    VB_MediaMountResp = 88,
    VB_PSQry = 160,
    VB_PSQryResp = 161,
    VB_OptQry = 162,
    VB_OptQryResp = 163,
    VB_BeginTxnEnhanced = 196,
    VB_VerUpd = 218,
    VB_EventLog = 224,
    VB_ExtendedData = 256,
};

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
