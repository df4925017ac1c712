// The retrieve request that starts the transfer of stored objects back to the client, the open-registration
// verb by which a node registers itself, the two loops that drain what the server still sends after the
// client gave up on a transfer, and the switch on code-page conversion of object names.
#pragma once
#include "common/com/verb.h"
#include "common/ut/vruint64.h"
#include <cstdint>

struct Sess_o;

// Limits of the open-registration texts.
constexpr uint32_t CU_OPENREG_PASSWORD_MAX = 64;
constexpr uint32_t CU_OPENREG_CONTACT_MAX = 255;

// Sends ObjRtrv for count object ids (written in array order) from the repository (11 backup, 10 archive,
// 13 disaster backup, 12 any match, 1 all) with the mount-wait byte (1 no wait, 2 wait) -> the send's
// result; 109 when the ids would not fit the verb buffer.
int cuObjRtrv(Sess_o *sess, const vrUint64_t *ids, uint32_t count, uint8_t repository, uint8_t mountWait);

// One object of a partial retrieve: the byte range of its stored data, counted from the data's first byte as
// the server keeps it; offset and length both 0 ask for the whole object.
struct cuPartialEntry_t {
    vrUint64_t id;
    vrUint64_t offset;
    vrUint64_t length;
};
constexpr uint32_t CU_PARTIAL_ENTRY_LEN = 24;
// Sends ObjRtrvPartial for count entries (in array order) with the repository and mount-wait bytes of ObjRtrv
// -> the send's result; 109 when the entries would not fit the verb buffer.
int cuObjRtrvPartial(Sess_o *sess, const cuPartialEntry_t *entries, uint32_t count, uint8_t repository,
                     uint8_t mountWait);

// Registers the node in a transaction of its own: the password (1 to 64 characters, upper-cased in place in
// the caller's string) and the contact text (below 256 characters) -> 0, 113 for a refused length with
// nothing sent, the server's abort reason, or the error of a step.
int cuOpenReg(Sess_o *sess, char *password, const char *contact);

// Reads and drops the server's verbs up to its EndTxn, refusing every Confirm on the way -> 0, or the error
// of a receive or an answer.
int cuFlushServerStream(Sess_o *sess);
// The same to the end of a no-query restore (EndNoQueryRestore): Confirm is refused with a count of 0, a
// media mount is refused when the session prompts for mounts (bool 43) and ignored otherwise, and an EndTxn
// is answered with an abort vote without ending the loop.
int cuFlushServer(Sess_o *sess);

// 0: object names travel without code-page conversion, whatever the options hold.
int cuNeedObjNameCharConvert(Sess_o *sess);
