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
    Faults *faults = nullptr;                             // the server's armed faults
    bool largeBuffers = false;                            // both sides take verbs as large as the large verb buffer
};

enum class ObjResult {
    Continue, // the verb joined the open transaction
    TxnEnded, // a query was answered: the server's EndTxn ended the transaction
    Ended,    // the session has ended
};

// True for the verbs handled here.
bool servesObjectVerb(uint32_t type);
// Handles one checked object verb of a signed-on node; inTxn tells whether a transaction is open.
ObjResult handleObjectVerb(ObjectSession &session, const Verb &verb, const Parsed &parsed, bool inTxn);

} // namespace tsrv
