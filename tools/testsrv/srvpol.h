// Policy, client option sets and client events in the test server: the commands that define policy domains,
// policy sets, management classes with their copy groups and client option sets and assign them to nodes; the
// policy-set and option-set queries answered from them; and EventLog verbs kept as client events.
#pragma once
#include "tools/testsrv/srvcmd.h"
#include "tools/testsrv/srvobj.h"
#include "tools/testsrv/srvverb.h"
#include <cstdint>
#include <string>
#include <vector>

namespace tsrv {

class Db;

// The id the server gives its grace-period class, which no definition can take.
constexpr uint32_t kGraceClassId = 0x7FFFFFFF;

// The policy verbs of a signed-on node (the verb table names them). The two queries must be the only verb of
// their transaction, which the server's EndTxn ends; EventLog is taken in or out of a transaction and not
// answered.
ObjResult servePSQry(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveOptQry(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveEventLog(ObjectSession &session, const Verb &verb, const Parsed &parsed);

// The kind of the copy group with this id ("backup" or "archive"), empty for an id no copy group has. The ids
// are those the policy-set answer gives.
std::string copyGroupKind(Db &db, uint32_t id);

// The event vector of SignOnEResp: one bit per message 14000 to 14999 that nodes may send as EventLog, most
// significant bit first; all set after SET CLIENTEVENTS ALL, none by default.
void clientEventVector(Db &db, unsigned char vector[125]);

// True when the policy domain is defined.
bool domainDefined(Db &db, const std::string &domain);
// True when the policy domain exists and has an active policy set, which a node of it needs to sign on.
bool domainHasActiveSet(Db &db, const std::string &domain);
// The nodes that cannot sign on for want of policy, each as "NODE (domain DOMAIN)".
std::vector<std::string> nodesWithoutPolicy(Db &db);

// Runs a command of this module named by its upper-case keywords ("DEFINE DOMAIN", "ASSIGN DEFMGMTCLASS",
// "SET OPTIONCHUNK", "SET CLIENTEVENTS", "QUERY EVENTS" ...); args are the words after them.
CmdResult runPolicyCommand(const std::string &keywords, Db &db, const std::vector<std::string> &args);

} // namespace tsrv
