// The object verbs in a session of the test server: file spaces, backup and archive copies with their data,
// access rules, and the answers to the queries. Changes wait in the session's server transaction until its
// EndTxn; a query is answered at once with one record per object and the server's EndTxn.
#pragma once
#include "tools/testsrv/srvverb.h"
#include <cstdint>
#include <functional>
#include <string>

namespace tsrv {

class Db;
class Txn;
struct ServerSettings;
struct Faults;

// What the object verbs need of the session that serves them.
struct ObjectSession {
    unsigned id;
    Db &db;
    const ServerSettings &set;
    Txn &txn;
    std::string node;                                     // the signed-on node
    std::string owner;                                    // the owner it gave at sign-on
    std::function<bool(const Verb &)> send;               // false once the session has ended
    std::function<bool(Verb &, Parsed &)> receive;        // the next verb, checked and logged; false: ended
    std::function<void(const std::string &reason)> close; // ends the session
    // Refuses the verb as malformed (logged as "bad" with the reason) and ends the session: for the rules that
    // need more than the verb itself to judge it (the state of the transaction, the policy, the session).
    std::function<void(const std::string &reason)> malformed;
    Faults *faults = nullptr;  // the server's armed faults
    bool largeBuffers = false; // both sides take verbs as large as the large verb buffer
};

enum class ObjResult {
    Continue, // the verb joined the open transaction
    TxnEnded, // a query was answered: the server's EndTxn ended the transaction
    Ended,    // the session has ended
};

// The object verbs of a signed-on node, each in an open transaction (the verb table names them). Changes wait
// in the transaction; a query must be its only verb and is answered with the server's EndTxn.
ObjResult serveData(ObjectSession &session, const Verb &verb, const Parsed &parsed);   // Data, ExtendedData
ObjResult serveInsert(ObjectSession &session, const Verb &verb, const Parsed &parsed); // BackIns, ArchIns
ObjResult serveBackUpd(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveArchUpd(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveArchDel(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveBackChange(ObjectSession &session, const Verb &verb,
                          const Parsed &parsed); // BackDel, BackRebind, BackRename
ObjResult serveFileSpaceChange(ObjectSession &session, const Verb &verb, const Parsed &parsed); // FSAdd, FSUpd, FSDel
ObjResult serveRuleChange(ObjectSession &session, const Verb &verb, const Parsed &parsed);      // AuthDef, AuthDel
ObjResult serveBackQry(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveBackActiveQry(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveArchQry(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveArchDescQry(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveFSQry(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveAuthQry(ObjectSession &session, const Verb &verb, const Parsed &parsed);

} // namespace tsrv
