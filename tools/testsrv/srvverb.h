// Verbs as the test server reads and writes them: the 4-byte and 12-byte headers, the verb names, the
// layout checks of received verbs, the builders of the server's answers and the code-page tables.
// Written from the byte layouts of the protocol, apart from the client's verb code, so each checks the other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsrv {

constexpr unsigned char kMagic = 0xA5;
constexpr uint32_t kExtendedHeader = 8; // verb type byte of the 12-byte header
constexpr size_t kHeaderLen = 4;
constexpr size_t kExtHeaderLen = 12;
constexpr size_t kSmallVerbMax = 32776;   // a verb buffer of 32 KB plus 8
constexpr size_t kLargeVerbMax = 1048584; // with large buffers: 1 MB plus 8

constexpr uint8_t kCodePageAscii = 21;
constexpr uint8_t kCodePageEbcdic = 22;

// Verb type codes.
enum : uint32_t {
    vtAuthDel = 3,
    vtAuthQry = 4,
    vtData = 7,
    vtConfirm = 9,
    vtConfirmResp = 10,
    vtArchQryResp = 13,
    vtBackQryResp = 14,
    vtArchDescQryResp = 15,
    vtAuthResult = 17,
    vtBeginTxn = 18,
    vtEndTxn = 19,
    vtSignOff = 20,
    vtSignOnAuth = 22,
    vtPing = 24,
    vtSignOn = 26,
    vtSignOnEnhanced = 27,
    vtSignOnResp = 28,
    vtIdentify = 29,
    vtIdentifyResp = 30,
    vtSignOnEResp = 31,
    vtCSQryPending = 32,
    vtCSQryPendResp = 33,
    vtCSStartOp = 34,
    vtCSResults = 35,
    vtCSQrySchedules = 36,
    vtCSQrySchedResp = 37,
    vtCSPing = 38,
    vtSignOnAsAdmin = 39,
    vtSignOnAsAdminResp = 40,
    vtArchDescQry = 69,
    vtArchQry = 70,
    vtBackQry = 71,
    vtObjRtrv = 72,
    vtObjRtrvPartial = 73,
    vtBeginObjData = 80,
    vtEndObjData = 81,
    vtPartialObjData = 82,
    vtNoQueryRestore = 83,
    vtEndTxnResp = 84,
    vtEndNoQueryRestore = 85,
    vtConfirmRespNum = 86,
    vtMediaMount = 87,
    vtMediaMountResp = 88,
    vtBackQryRespEnhanced2 = 89,
    vtBackActiveQry = 96,
    vtBackActiveQryResp = 97,
    vtRestoreQry = 98,
    vtRestoreQryResp = 99,
    vtCancelRestore = 100,
    vtArchDel = 136,
    vtArchIns = 137,
    vtArchUpd = 138,
    vtBackDel = 140,
    vtBackIns = 141,
    vtBackInsNorm = 143,
    vtBackRebind = 144,
    vtBackUpd = 145,
    vtBackRename = 150,
    vtPSQry = 160,
    vtPSQryResp = 161,
    vtOptQry = 162,
    vtOptQryResp = 163,
    vtFSAdd = 176,
    vtFSUpd = 177,
    vtFSDel = 178,
    vtFSQry = 179,
    vtFSQryResp = 180,
    vtAuthDef = 193,
    vtAuthQryResp = 194,
    vtArchQryRespEnhanced2 = 195,
    vtBeginTxnEnhanced = 196,
    vtVerUpd = 218,
    vtOpenReg = 221,
    vtEventLog = 224,
    vtAdmCmd = 240,
    vtAdmCmdResp = 241,
    vtExtendedData = 256,
};

// The verb's name from its row of the verb table, "(Unknown)" for a code without one (8, the extended header
// itself, included).
const char *verbName(uint32_t type);
// The verb type for a name, compared without regard to case; 0 when there is none.
uint32_t verbTypeByName(std::string_view name);

// One received or built verb: the whole verb, header included.
struct Verb {
    uint32_t type = 0;
    uint32_t length = 0;    // total length, header included
    uint32_t headerLen = 4; // 4, or 12 for the extended header
    std::vector<unsigned char> bytes;

    // Field access by the offsets of the 4-byte header form; the extended form shifts them by 8.
    size_t pos(size_t offset) const { return headerLen - kHeaderLen + offset; }
    unsigned u8(size_t offset) const { return bytes[pos(offset)]; }
    unsigned u16(size_t offset) const;
    uint32_t u32(size_t offset) const;
    const unsigned char *at(size_t offset) const { return bytes.data() + pos(offset); }
};

// A variable field as found in a received verb: where its bytes lie in Verb::bytes and how many.
struct Field {
    size_t start = 0;
    size_t length = 0;
};

// The checked layout of a received verb: its variable fields in the order of their pairs.
struct Parsed {
    std::vector<Field> fields;
};

// Checks a received verb against the layout of its row in the verb table: the length of its fixed part, every
// {offset, length} pair inside the verb, in order and without gaps, the limits of field lengths, the value rules
// and the row's further checks. Returns an empty string when the verb is sound, else the reason. Verbs without
// a known layout are reported as such.
std::string checkLayout(const Verb &verb, Parsed &parsed);

// True when checkLayout knows the verb's layout.
bool layoutKnown(uint32_t type);

// Header of a verb about to be received: sets type, length and the header length from the first 4 (or 12)
// bytes, which the caller reads; empty string, or the reason the header is unusable. maxLen bounds the total.
std::string checkHeader(const unsigned char *head, size_t have, size_t maxLen, Verb &verb, bool &needExtended);

// Code-page conversion of verb text, in place; 0x18 and 0x19 (pattern wildcards) are never changed.
void toServerCodePage(uint8_t codePage, unsigned char *text, size_t length);
void toClientCodePage(uint8_t codePage, unsigned char *text, size_t length);
std::string textFrom(const Verb &verb, const Field &field, uint8_t codePage);

// The date and time as sent: 16-bit year most significant byte first, month, day, hour, minute, second.
void putDate(unsigned char out[7], int64_t unixSeconds);
std::string dateText(const unsigned char in[7]);
void appendDateText(std::string &out, const unsigned char in[7]);

// Builder of one verb: fixed part first, then variable fields appended in pair order; finish() writes the
// header (the extended form when the verb is longer than 16 bits can count, or when asked) and hands the bytes
// over: a builder makes one verb.
class Builder {
public:
    // fixedLen counts the 4-byte header; variableLen, when known, is room kept for the variable fields.
    Builder(uint32_t type, size_t fixedLen, size_t variableLen = 0);
    void u8(size_t offset, unsigned value);
    void u16(size_t offset, unsigned value);
    void u32(size_t offset, uint32_t value);
    void bytes(size_t offset, const void *data, size_t length);
    // Appends a variable field and fills its pair at pairOffset; text goes to the server's code page.
    void text(size_t pairOffset, std::string_view text, uint8_t codePage);
    void field(size_t pairOffset, const void *data, size_t length);
    Verb finish(bool extended = false);

private:
    uint32_t type_;
    size_t fixedLen_;
    std::vector<unsigned char> buf_;
};

// Readable key=value description of a verb's fields for the verb log; texts in the client's code page.
std::string describe(const Verb &verb, uint8_t codePage);
// A 7-byte date as sent: all zero (minus infinity), year 65535 (plus infinity) or a real date and time.
bool validDate(const unsigned char date[7]);
// A 64-bit value of a verb, in decimal.
std::string u64Text(const Verb &verb, size_t offset);
// The bytes of a field as they travel (object names and descriptions are not converted): as one log token, and
// as they are.
std::string rawText(const Verb &verb, const Field &field);
std::string_view rawBytes(const Verb &verb, const Field &field);
// The {offset, length} pair at pairAt of a verb the server built, as a field.
Field pairField(const Verb &verb, size_t fixedLen, size_t pairAt);
// printf into a string; texts beyond 511 bytes are cut.
std::string formatText(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Text with every byte outside printable ASCII, blanks, quotes, '=' and backslashes as \xNN: one log token.
std::string token(std::string_view text);
void appendToken(std::string &out, std::string_view text);
std::string hexBytes(const unsigned char *data, size_t length);

} // namespace tsrv
