// Return codes of the client core as the message numbers the window client shows for them (DcgRCMap), and
// the failure of one object sent to the event log under an event number of its own (DcgRCLog).
#pragma once
#include "common/ut/vrktypes.h"

struct Sess_o;

class DcgRCMap {
public:
    // The message that explains rc. A code the table does not hold is never shown raw: it is written to the
    // error log with message 5027 and answered with 5064, the message of an unexpected return code.
    static int cgMap(int rc);
    // The message of a listed code, or 0: the table alone, without logging (for tests and tools).
    static int cgLookup(int rc);
    // How many codes the table holds.
    static int cgTableSize();
};

class DcgRCLog {
public:
    // Logs the failure of one object that the client reports with messageNumber: the failure events of the
    // table go to the server's event log (and the local destinations) with the object's names as inserts;
    // any other message number is logged locally only, without inserts. restoreSide marks the restore and
    // retrieve statistics.
    static void cgLog(unsigned int messageNumber, Sess_o *session, int rc, const char *fileSpace, const char *path,
                      const char *name, vrBool_t restoreSide);
    // The event logged for a message number, or 0 when the message is none of the table's.
    static int cgEventFor(unsigned int messageNumber);
};
