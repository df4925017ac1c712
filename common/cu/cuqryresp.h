// Readers of the answers to the backup and archive queries: one record per call turned into the object's name,
// its attribute record and the server's record of the stored copy (or one archive description), the end of the
// list, and the attribute data of a record read back from the generic header and the platform block.
#pragma once
#include "common/com/sessrc.h"
#include "common/ut/nfdate.h"
#include <cstdint>
#include <span>

struct Sess_o;
struct Attrib;
struct ServerAttrib;

// The end of a description list that the client asked the server to stop: CU_RC_LIST_STOPPED (sessrc.h).

// Readers of the backup queries (BackQryResp, BackQryRespEnhanced2, BackActiveQryResp) and of the archive query
// (ArchQryResp, ArchQryRespEnhanced2) -> 0 for a record, 121 at the end of the list, the server's abort reason,
// 136 for an unexpected or malformed verb or a name that its buffer cannot hold, 134 for a record whose path or
// name holds a NUL (everything filled, the names up to the NUL; the next call reads the next record), or the
// receive's code. Records whose attribute data cannot be read are logged and skipped. The names come back zero-terminated with the
// boundary shift undone; an empty span skips its output. A BackActiveQryResp leaves *fsID as it was and the
// ServerAttrib all zero.
int cuGetBackQryResp(Sess_o *sess, uint32_t *fsID, std::span<char> hl, std::span<char> ll, Attrib *attr,
                     ServerAttrib *sAttr);
int cuGetArchQryResp(Sess_o *sess, uint32_t *fsID, std::span<char> hl, std::span<char> ll, Attrib *attr,
                     ServerAttrib *sAttr, std::span<char> description);

// Reader of the description query -> 0 for an entry, 121 at the end, 907 at the end of a list that was stopped,
// the server's abort reason, 136, or the code of a receive or of the answer to the server's Confirm. The
// server's Confirm is answered with go on when continueFlag is 1, else with stop.
int cuGetArchDescQryResp(Sess_o *sess, std::span<char> description, std::span<char> firstName, uint32_t *fsID,
                         std::span<char> secondName, nfDate *date, uint8_t *entry, uint8_t continueFlag);

// What the readers do with one received record verb of length bytes.
enum cuQryKind_t { CU_QRY_BACKUP, CU_QRY_ARCHIVE };
// -> 0 for a record of the kind, 122 when its attribute data cannot be read (the names and ids are filled),
// 134 when its path or name holds a NUL (everything filled), 136 for another verb, a malformed record or a name
// that its buffer cannot hold (outputs then untouched).
int cuParseObjQryResp(const unsigned char *verb, uint32_t length, cuQryKind_t kind, uint8_t codePage, uint32_t *fsID,
                      std::span<char> hl, std::span<char> ll, Attrib *attr, ServerAttrib *sAttr,
                      std::span<char> description);
// -> 0 for an ArchDescQryResp, 136 for another verb, a malformed record or a text its buffer cannot hold.
int cuParseArchDescQryResp(const unsigned char *verb, uint32_t length, uint8_t codePage, std::span<char> description,
                           std::span<char> firstName, uint32_t *fsID, std::span<char> secondName, nfDate *date,
                           uint8_t *entry);

// The attribute data of a record (generic header and platform block) into attr -> 0, 122 for a header that is
// unknown, not accepted or runs past the data, or the code of reading the client type.
int NetToAttrib(Attrib *attr, const unsigned char *data, uint32_t length);
// Forwards a platform block of this platform to the file system layer's converter.
int NetDepToAttribDep(const unsigned char *header, Attrib *attr, const unsigned char *block, uint32_t length);
// "fixed", "library", "network", "shelf", "offsite", "unavailable", else "UNKNOWN".
const char *GetMediaClassName(uint8_t mediaClass);
