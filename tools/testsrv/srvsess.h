// One client session of the test server, run on its own thread: reads verbs, checks each against its layout
// and against the session's state, answers them, runs server transactions and applies injected faults.
// A malformed or unexpected verb ends the session with its reason in the verb log.
#pragma once
#include <string>

namespace tsrv {

struct Faults;
struct SessionFaults;

// Serves the connection fd until it ends; closes fd. id numbers the session in the logs; mine are the faults
// armed for this session, faults those shared by all.
void runSession(int fd, unsigned id, const std::string &dir, Faults &faults, const SessionFaults &mine);

} // namespace tsrv
