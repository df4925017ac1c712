// The restore and retrieve verbs of a test-server session: ObjRtrv streams the data of stored copies back by
// their ids; NoQueryRestore streams every matching backup copy with its object header and keeps the restore
// as restartable when the stream breaks off; VB_RestoreQry lists the restartable restores and CancelRestore
// forgets one. Also the layouts of these verbs and of the answers the server streams.
#pragma once
#include "tools/testsrv/srvobj.h"
#include "tools/testsrv/srvverb.h"
#include <cstdint>
#include <string>

namespace tsrv {

enum : uint32_t {
    vtObjRtrv = 72,
    vtBeginObjData = 80,
    vtEndObjData = 81,
    vtNoQueryRestore = 83,
    vtEndNoQueryRestore = 85,
    vtRestoreQry = 98,
    vtRestoreQryResp = 99,
    vtCancelRestore = 100,
    vtBackInsNorm = 143,
};

// Field indices into Parsed::fields of the received restore verbs.
enum : size_t {
    fRtrvIds = 0, // ObjRtrv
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

// True for the received verbs whose layouts live here.
bool restoreLayoutKnown(uint32_t type);
std::string checkRestoreLayout(const Verb &verb, Parsed &parsed);
// True for the verbs (received or sent) that describeRestore knows; their verb-log fields.
bool describesRestoreVerb(uint32_t type);
std::string describeRestore(const Verb &verb, uint8_t codePage);

// True for ObjRtrv, NoQueryRestore, VB_RestoreQry and CancelRestore.
bool servesRestoreVerb(uint32_t type);
// Handles one checked verb of those. ObjRtrv, VB_RestoreQry and CancelRestore must be the only verb of their
// transaction, which the server's EndTxn ends; NoQueryRestore comes outside a transaction.
ObjResult handleRestoreVerb(ObjectSession &session, const Verb &verb, const Parsed &parsed, bool inTxn);

} // namespace tsrv
