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

enum : uint32_t {
    vtCSQryPending = 32,
    vtCSQryPendResp = 33,
    vtCSStartOp = 34,
    vtCSResults = 35,
    vtCSQrySchedules = 36,
    vtCSQrySchedResp = 37,
    vtCSPing = 38,
};

// True for the four schedule verbs a client sends.
bool servesSchedVerb(uint32_t type);
// Handles one checked schedule verb of a signed-on node. The schedule-list query must be the only verb of its
// transaction, which the server's EndTxn ends; the others come outside a transaction.
ObjResult handleSchedVerb(ObjectSession &session, const Verb &verb, const Parsed &parsed, bool inTxn);

// Layouts of the schedule verbs and answers (hooked into checkLayout and describe).
bool schedLayoutKnown(uint32_t type);
std::string checkSchedLayout(const Verb &verb, Parsed &parsed);
std::string describeSched(const Verb &verb, uint8_t codePage);

// Runs a command of this module named by its upper-case keywords ("DEFINE SCHEDULE", "DEFINE ASSOCIATION",
// "SET SCHEDMODES", "SET MAXCMDRETRIES", "SET RETRYPERIOD", "SET QUERYSCHEDPERIOD", "CONTACT NODE").
CmdResult runSchedCommand(const std::string &keywords, Db &db, const std::vector<std::string> &args);

} // namespace tsrv
