// The restore and retrieve verbs of a test-server session: ObjRtrv streams the data of stored copies back by
// their ids; NoQueryRestore streams every matching backup copy with its object header and keeps the restore
// as restartable when the stream breaks off; VB_RestoreQry lists the restartable restores and CancelRestore
// forgets one. Also the readers of these verbs, which the verb table names.
#pragma once
#include "tools/testsrv/srvobj.h"
#include "tools/testsrv/srvverb.h"
#include <cstdint>
#include <string>

namespace tsrv {

// Field indices into Parsed::fields of the received restore verbs.
enum : size_t {
    fRtrvIds = 0, // ObjRtrv: 8-byte ids; ObjRtrvPartial: 24-byte entries {id, offset, length}
    fNqrNode = 0, // NoQueryRestore
    fNqrOwner = 1,
    fNqrPath = 2,
    fNqrName = 3,
    fNqrInfo = 4,
    fRqNode = 0, // VB_RestoreQry
    fRqOwner = 1,
};

// Result bytes of EndObjData and EndNoQueryRestore the server gives.
constexpr unsigned kObjDataDone = 0, kObjNoData = 5, kObjDataUnavailable = 14;
constexpr unsigned kRestoreNothing = 2, kRestoreCannotRestart = 37, kRestoreStopped = 101;

// The readers of the received restore verbs, which the verb table names: empty when the verb is sound, else the
// reason; parsed gets the fields above.
std::string checkObjRtrv(const Verb &verb, Parsed &parsed);
std::string checkObjRtrvPartial(const Verb &verb, Parsed &parsed);
std::string checkNoQueryRestore(const Verb &verb, Parsed &parsed);
std::string checkRestoreQry(const Verb &verb, Parsed &parsed);
std::string checkCancelRestore(const Verb &verb, Parsed &parsed);

// The restore verbs of a signed-on node (the verb table names them). ObjRtrv, VB_RestoreQry and CancelRestore
// must be the only verb of their transaction, which the server's EndTxn ends; NoQueryRestore comes outside a
// transaction.
ObjResult serveNoQueryRestore(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveObjRtrv(ObjectSession &session, const Verb &verb, const Parsed &parsed);
// ObjRtrvPartial: each entry's byte range of the copy's stored data in PartialObjData verbs (an entry of
// offset and length 0: the whole copy, as ObjRtrv sends it).
ObjResult serveObjRtrvPartial(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveRestoreQry(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveCancelRestore(ObjectSession &session, const Verb &verb, const Parsed &parsed);

// At start: the no-query restores still running when the server last stopped (killed, or its machine down)
// become restartable from the point last recorded for them, as a stream that broke off does. Empty string, or
// the reason; *count gets how many there were.
std::string restartableAfterStop(Db &db, int *count);

} // namespace tsrv
