// Shared ground of the object verbs (backup, archive, file-space and access-rule verbs and the query readers):
// their verb type codes, the object-type, repository and mount-wait bytes, the boundary shift between the high-
// and low-level names, and the writer that lays out a verb's fixed part and variable area in the verb buffer.
#pragma once
#include "common/com/verb.h"
#include <cstdint>
#include <span>

struct Sess_o;

// Ids that mean "none".
constexpr uint32_t NULL_FSID = 0;
constexpr uint32_t NULL_MGMTCLASS = 0;
constexpr uint32_t NULL_COPYGROUP = 0;

// Object type byte of the object verbs.
enum : uint8_t { CU_OBJ_FILE = 1, CU_OBJ_DIR = 2, CU_OBJ_ANY = 255 };

// Repository byte, also the access kind of an access rule.
enum : uint8_t {
    CU_REPOS_ALL = 1,
    CU_REPOS_ARCHIVE = 10,
    CU_REPOS_BACKUP = 11,
    CU_REPOS_ANYMATCH = 12,
    CU_REPOS_DISASTERBACKUP = 13,
};

// Mount-wait byte: the server must not wait for a media mount, or it may.
enum : uint8_t { CU_MOUNTWAIT_NO = 1, CU_MOUNTWAIT_YES = 2 };

// Object state of a backup query and of a stored version.
enum : uint8_t { CU_STATE_ACTIVE = 1, CU_STATE_INACTIVE = 2, CU_STATE_ANY = 255 };

// Query flag byte.
enum : uint8_t { CU_QRY_TRUE = 1, CU_QRY_FALSE = 2 };

// Moves the border between the high-level and the low-level name on the wire by one character, so that the
// delimiter that begins the low-level name travels as the last character of the high-level name. Starts at 1;
// nothing in the system changes it.
extern int slashHack;

// Trace names: "FILE", "DIR", else "AGGR"; "BACKUP", "ARCHIVE", "DISASTERBACKUP", "ANYMATCH", "ALL", else "???".
const char *cuObjTypeName(uint8_t objType);
const char *cuRepositoryName(uint8_t repository);

// The largest verb the object builders write: what every session's verb buffer holds.
constexpr uint32_t CU_VERB_CAPACITY = 32776;

// Lays out one verb in a buffer: the fixed part (header included) is zeroed, so that bytes the layout leaves
// unwritten go out as zeros; variable fields are appended in order from offset 0 of the variable area, each with
// its {offset, length} pair. A field that would not fit in the capacity, or whose offset or length no 16-bit
// pair can hold, marks the verb as failed and is not written.
class cuVerbWriter {
public:
    cuVerbWriter(unsigned char *buffer, uint32_t fixedLen, uint32_t capacity = CU_VERB_CAPACITY);

    void u8(uint32_t at, uint8_t value) { buf_[at] = value; }
    void u16(uint32_t at, uint32_t value);
    void u32(uint32_t at, uint32_t value);
    void bytes(uint32_t at, const void *data, uint32_t length);

    // Appends length bytes (none for a null text) and returns where they landed, or null when they do not fit.
    unsigned char *append(const void *data, uint32_t length);
    // Writes the pair at pairAt.
    void pair(uint32_t pairAt, uint32_t offset, uint32_t length);
    // Appends a field and writes its pair; returns the copied bytes as append does.
    unsigned char *field(uint32_t pairAt, const void *data, uint32_t length);

    // The byte at offset within the variable area.
    unsigned char *area(uint32_t offset) { return buf_ + fixed_ + offset; }
    // Offset of the next appended byte within the variable area.
    uint32_t varLen() const { return varLen_; }
    bool failed() const { return failed_; }
    // Writes the header for the verb type; -> the verb's total length, or 0 when a field did not fit.
    uint32_t finish(uint32_t type);

private:
    unsigned char *buf_;
    uint32_t fixed_;
    uint32_t capacity_;
    uint32_t varLen_ = 0;
    bool failed_ = false;
};

// Appends a high-level and a low-level name with the boundary shift s (0 or 1): hl with length len(hl)+s, ll
// with offset len(hl)+s and length len(ll)-s. -> false, with nothing sensible written, when the names do not fit
// or the shift would give the low-level name a negative length (an empty ll).
bool cuPutShiftedNames(cuVerbWriter &w, uint32_t hlPair, uint32_t llPair, const char *hl, const char *ll,
                       uint32_t shift);
// The shift for an object type: 1 for types 1, 2 and 255 while slashHack is set, else 0.
uint32_t cuShiftFor(uint8_t objType);

// Appends a query's name patterns: hl, then, when the shift applies and ll does not begin with the delimiter, the
// delimiter, then ll, each encoded as a pattern; the high-level name on the wire ends with the delimiter and the
// low-level name does not begin with it. -> false when they do not fit.
bool cuPutPatternNames(cuVerbWriter &w, uint32_t hlPair, uint32_t llPair, const char *hl, const char *ll,
                       char delimiter, uint32_t shift);

// Appends a text field converted in place to the server's code page; encoded as a pattern first when asked,
// upper-cased first when asked. A null text is appended empty. -> false when it does not fit.
bool cuPutServerText(cuVerbWriter &w, uint32_t pairAt, const char *text, uint8_t codePage, bool encode, bool upper);

// A writer over the session's verb buffer, bounded by its size.
cuVerbWriter cuStartVerb(Sess_o *sess, uint32_t fixedLen);
// The session's server code page.
uint8_t cuServerCodePage(Sess_o *sess);
// Sends the verb that the writer laid out (after finish). A verb that did not fit is not sent: 109.
int cuSendVerb(Sess_o *sess, const unsigned char *verb, uint32_t length);

// A received verb's texts taken back: bytes copied into a caller's buffer and terminated. -> false, with the
// buffer untouched, when the buffer cannot hold them and the terminator.
bool cuCopyText(std::span<char> out, const unsigned char *text, uint32_t length);

// Restores "*" and "?" from their travelling bytes 0x18 and 0x19 in a terminated text, character by character.
void cuDecodePattern(char *text);

// A received verb taken from bytes at hand: the header must be whole, carry the magic byte and give a length
// no shorter than itself and no longer than the bytes at hand; the view then covers the verb. -> false otherwise.
bool cuOpenVerb(const unsigned char *data, uint32_t available, vbView_t *out);
// Type of a verb in view (the real type of an extended header).
inline uint32_t cuVerbType(const vbView_t &v) { return vbGetHeader(v.verb).type; }
// The high- and low-level names of a record with the boundary shift undone: hl loses shift characters (an hl
// shorter than that is empty), ll starts shift characters earlier and is as much longer. -> false when either
// field, before or after the shift, lies outside the verb's variable area.
bool cuGetShiftedNames(const vbView_t &v, uint32_t fixedLen, uint32_t hlPair, uint32_t llPair, uint32_t shift,
                       const unsigned char **hl, uint32_t *hlLen, const unsigned char **ll, uint32_t *llLen);

// How a verb of a query's answer ends the list: CU_END_NONE when it is no EndTxn, CU_END_COMMIT for a commit
// vote, the server's reason for an abort vote, CU_END_BAD for an EndTxn too short to read or an abort without a
// reason (which no caller could tell from a record).
enum : int { CU_END_BAD = -2, CU_END_NONE = -1, CU_END_COMMIT = 0 };
int cuQueryEnd(const vbView_t &v);

// Sends the verb of length bytes laid out in the verb buffer inside a server transaction of its own: BeginTxn,
// the verb, EndTxn with a commit vote. -> 0 when the server voted commit, its reason when it voted abort, the
// error of a step (logged with that step's message), or 109 without any verb for a length of 0.
int cuOwnTxn(Sess_o *sess, uint32_t length, unsigned beginMsg, unsigned sendMsg, unsigned endMsg);
