// Verbs that only the restore engine builds and reads: the request of a server-driven restore (NoQueryRestore),
// the query of the server's restartable restores with its answer, the cancel of one restartable restore, and
// bounded readers of the verbs the server sends during a server-driven restore (object header, media mount,
// end of an object's data, end of the restore). Built and read in the session's verb buffer.
#pragma once
#include "common/com/verb.h"
#include "common/ut/nfdate.h"
#include <cstdint>
#include <span>

struct Sess_o;
struct fileSpec_t;
struct RestartEntry_t;

// Object types of a server-driven restore.
enum : uint8_t { RS_OBJ_FILES = 1, RS_OBJ_DIRS = 2, RS_OBJ_BOTH = 5 };
// Media-mount prompting of a server-driven restore.
enum : uint8_t { RS_PROMPT_ASK = 1, RS_PROMPT_NONE = 2 };
// The form the client always states.
constexpr uint8_t RS_FORM = 2;

// Settings of one server-driven restore, as the client states them and as the server reports a restartable
// restore back. startDate and restoreId are the server's.
struct OptionsInfo_t {
    nfDate startDate;
    nfDate pitDate;
    uint8_t objectTypes;
    uint8_t promptMode;
    uint8_t form;
    uint8_t skipFlag;
    uint8_t reserved1;
    uint8_t reserved2;
    uint32_t txnByteLimit;
    uint32_t confirmFileSize;
    uint32_t restoreId;
};
static_assert(sizeof(OptionsInfo_t) == 32, "the settings record keeps its 32-byte layout");

// The options-info string that a server-driven restore carries and the server keeps unchanged: preserve-path
// mode, replace mode and subdirectory flag bytes, the source's full name and the destination's (each a 16-bit
// length counting a terminating zero, then the bytes), and the if-newer byte. Its pieces as read back:
struct rsOptionsInfo_t {
    uint8_t preservePath;
    uint8_t replaceMode;
    uint8_t subdir;
    uint8_t ifNewer;
    const char *source;      // zero-terminated inside the string
    const char *destination; // "" when the restore has none
};
// Reads a string of length bytes -> 0, or 136 when a field runs past the end, a name is not terminated inside
// its length, or bytes follow the if-newer byte.
int rsParseOptionsInfo(const unsigned char *text, uint32_t length, rsOptionsInfo_t *out);

// Sends NoQueryRestore for the source (its file-space id must not be 0: 109 and nothing sent), the node (upper-
// cased) and owner (empty: any) with the settings, the restart flag (1 counts as set), the options-info string
// and the point-in-time date (null: none) -> 0, 109 when the request does not fit the verb, or the send's code.
int cuNoQryRestore(Sess_o *sess, const fileSpec_t *source, const char *node, const char *owner,
                   const OptionsInfo_t *info, int restart, const unsigned char *optString, uint16_t optLength,
                   const nfDate *pitDate);

// Sends VB_RestoreQry for the node (upper-cased) and owner (empty: any) -> 0, 109, or the send's code. The
// caller has begun the transaction.
int cuRestQry(Sess_o *sess, const char *node, const char *owner);

// Receives one answer of the restartable-restore query -> 0 with the node, owner (zero-terminated, in the
// client's code page; an owner sent as the any-match byte comes back as "*"), the settings and the options-info
// string (*optString points into the verb buffer until the next receive); 121 at the end of the list; the
// server's reason when it ended the list with an abort vote; 136 for another verb, a malformed answer or a name
// its buffer cannot hold; or the receive's code.
int cuGetRestQryResp(Sess_o *sess, std::span<char> node, std::span<char> owner, OptionsInfo_t *info,
                     const unsigned char **optString, uint16_t *optLength);
// The same reading of one verb of length bytes -> 0, or 136 (outputs then untouched).
int rsParseRestQryResp(const unsigned char *verb, uint32_t length, uint8_t codePage, std::span<char> node,
                       std::span<char> owner, OptionsInfo_t *info, const unsigned char **optString,
                       uint16_t *optLength);

// Cancels the restartable restore in a transaction of its own -> 0 when the server agreed, its reason when it
// voted abort (136 for an abort without a reason), or the error of a step.
int cuCancelRestore(Sess_o *sess, const RestartEntry_t *entry);

// Readers of the server-driven restore's stream. Names come back zero-terminated with the one-byte boundary
// shift undone (the delimiter that ends the server's path begins the name); the texts of MediaMount in the
// client's code page; an empty span skips its output. -> 0, or 136 for a verb that is too short, a field outside
// it or a text its buffer cannot hold (outputs then untouched); rsParseInsNorm also 134 for a path or name with a
// zero byte in it (the outputs hold what precedes it).
struct rsInsNorm_t {
    const unsigned char *attrib; // generic attribute header and platform block, inside the verb
    uint32_t attribLength;
};
int rsParseInsNorm(const unsigned char *verb, uint32_t length, std::span<char> path, std::span<char> name,
                   std::span<char> mgmtClass, rsInsNorm_t *out);
int rsParseMediaMount(const unsigned char *verb, uint32_t length, uint8_t codePage, std::span<char> volume1,
                      std::span<char> volume2, std::span<char> path, std::span<char> name);
// EndObjData: the object id (words 1 and 2) and the result byte; EndNoQueryRestore: the result byte.
int rsParseEndObjData(const unsigned char *verb, uint32_t length, uint32_t *idHigh, uint32_t *idLow, uint8_t *status);
int rsParseEndNoQryRestore(const unsigned char *verb, uint32_t length, uint8_t *result);
