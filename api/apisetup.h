// Process set-up and clean-up of the programming interface: standing the client core up inside the calling
// process (heap and pools, trace, file layer, option object, message repository, options) explicitly through
// vrkSetUp or implicitly for vrkInit and vrkQueryCliOptions, and tearing it down again.
#pragma once
#include <cstdint>
#include "api/vrkapi.h"

// 1 after a successful vrkSetUp, 0 after vrkCleanUp: while set, the process state outlives every handle.
extern uint32_t globalSetup;

// The common set-up -> 0 or the failing step's code; a failure after the core started leaves nothing behind.
int ApiSetUp(uint32_t mtFlag, const setUpRec *setUp, const char *configFile, const char *optString);
// The part of the set-up that turns return codes into messages: the core, the trace, the option object with
// its defaults and the environment's directories, and the message repository; no option file is read -> 0 or
// the failing step's code, with nothing left behind. apiProcessCleanUp undoes it.
int ApiMessageSetUp();
// Ends the handle *handle (when given; its number is then cleared) and, unless vrkSetUp is in force, the
// process set-up -> 0 or the failure of finding or freeing the handle. cause is the code that led here.
int ApiCleanUp(uint32_t *handle, int cause);
// The process half of ApiCleanUp alone.
int apiProcessCleanUp();
// The message repository file the last set-up tried to open (empty before any), kept after a failed set-up
// has taken everything else down.
const char *apiRepositoryTried();
