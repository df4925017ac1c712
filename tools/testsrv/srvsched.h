// Schedules in the test server: the commands that define schedules, associate nodes with them and set what the
// server tells scheduled clients; the pending-schedule query, the start announcement, the result report and the
// schedule list answered from them; and the server's contact of a prompted-mode client's listener. Written from
// the verb layouts on the server's side, apart from the client.
#pragma once
#include "tools/testsrv/srvcmd.h"
#include "tools/testsrv/srvobj.h"
#include "tools/testsrv/srvverb.h"
#include <cstdint>
#include <string>
#include <vector>

namespace tsrv {

class Db;

// The schedule verbs of a signed-on node, each naming that node (the verb table names them). The schedule-list
// query comes in a transaction, which the server's EndTxn ends; the others come outside a transaction.
ObjResult serveQryPending(ObjectSession &session, const Verb &verb, const Parsed &parsed);
ObjResult serveSchedEvent(ObjectSession &session, const Verb &verb, const Parsed &parsed); // CSStartOp, CSResults
ObjResult serveQrySchedules(ObjectSession &session, const Verb &verb, const Parsed &parsed);

// Runs a command of this module named by its upper-case keywords ("DEFINE SCHEDULE", "DEFINE ASSOCIATION",
// "SET SCHEDMODES", "SET MAXCMDRETRIES", "SET RETRYPERIOD", "SET QUERYSCHEDPERIOD", "CONTACT NODE").
CmdResult runSchedCommand(const std::string &keywords, Db &db, const std::vector<std::string> &args);

} // namespace tsrv
