// Verbs of the scheduled client: the pending-schedule query and its answer, the start announcement and the
// result report with their confirmations, the schedule-list query and its answers, the server's contact verb of
// prompted mode, and the set-up of the session that receives that contact. Client verbs are built in an area of
// the builder's own; the answers are read through parsers that take the received bytes with their length.
#pragma once
#include "common/com/verb.h"
#include "common/ut/nfdate.h"
#include <cstdint>

struct Sess_o;

// Return codes of the schedule verbs besides the shared ones.
enum : int {
    RC_SCHED_LIST_BAD_ACTION = -1, // an action code out of range in the schedule list
    RC_SCHED_BAD_ACTION = 302,     // an action code out of range in the pending-schedule answer
    RC_SCHED_REFUSED = 306,        // the server answered the start or the report with no
    RC_SCHED_OTHER_NODE = 307,     // the contact verb names another node
};

// Scheduling modes of the pending-schedule query.
enum : uint16_t { SCHED_MODE_POLLING = 1, SCHED_MODE_PROMPTED = 2 };

// The action names of the pending-schedule answer, by action code.
constexpr unsigned SCHED_ACTION_COUNT = 7;
extern const char *const srvCmdList[SCHED_ACTION_COUNT];

// Sizes of the record texts, terminator included.
enum : uint32_t {
    SCHED_PEND_NAME_SIZE = 31,
    SCHED_LIST_NAME_SIZE = 30,
    SCHED_ACTION_SIZE = 14,
    SCHED_TEXT_SIZE = 512,
    SCHED_DESC_SIZE = 258,
    SCHED_PING_NODE_MAX = 63,
};

// What the answer to the pending-schedule query tells. A name length of 0: no event is pending, and only the
// four server values are set.
struct pendingSchedule_t {
    char schedName[SCHED_PEND_NAME_SIZE];
    int16_t schedNameLen;
    nfDate windowStart;
    uint32_t minutesToWindow;
    uint32_t secondCount;           // kept as the server sends it
    char action[SCHED_ACTION_SIZE]; // from srvCmdList
    char options[SCHED_TEXT_SIZE];
    char objects[SCHED_TEXT_SIZE];
    int16_t retryCount;  // MAXCMDRETRIES the server sets; -1 none
    int16_t retryPeriod; // RETRYPERIOD in minutes; -1 none
    int16_t queryPeriod; // QUERYSCHEDPERIOD in hours; -1 none
    int32_t schedMode;   // 0 either mode, 1 polling, 2 prompted, other values as sent
};

// One schedule of the node's schedule list.
struct scheduleInfo_t {
    char name[SCHED_LIST_NAME_SIZE];
    char description[SCHED_DESC_SIZE];
    uint32_t minutes;
    char action[SCHED_ACTION_SIZE]; // the action's repository message
    char options[SCHED_TEXT_SIZE];
    char objects[SCHED_TEXT_SIZE];
    uint32_t priority;
    uint32_t firstCount, firstUnit;
    uint32_t secondCount, secondUnit;
    uint32_t dayOfWeek;
    nfDate date;
};

// Sends the pending-schedule query and reads its answer into sched -> 0 or a code (see RecvSchedResp).
int cuGetSchedCmd(Sess_o *sess, pendingSchedule_t *sched, uint16_t mode, const char *portText, const char *addressText);
// The query alone: in prompted mode it carries the listener's address and port texts -> the send's result.
int SendSchedQuery(Sess_o *sess, uint16_t mode, const char *portText, const char *addressText);
// Reads the answer -> 0, 136 (another verb, or a malformed one), 302 or the receive's code.
int RecvSchedResp(Sess_o *sess, pendingSchedule_t *sched);

// Announce the start of the current event, and report its result; each reads the server's confirmation
// -> 0, 306 (the server said no), 136 (another verb) or the send's or receive's code.
int cuSendStartOp(Sess_o *sess, const pendingSchedule_t *sched);
int cuSendSchedResult(Sess_o *sess, const pendingSchedule_t *sched, int32_t result);

// The schedule-list query, sent inside a transaction that the caller has opened -> the send's result.
int cuRequestScheds(Sess_o *sess);
// Reads the list up to the next schedule -> 0 (info filled), 121 (end of the list), -1, 136, the reason of an
// aborting EndTxn, or the receive's code.
int cuReceiveScheds(Sess_o *sess, scheduleInfo_t *info);

// Reads the server's contact verb on an inbound session -> 0, 307 (another node), 136 or the receive's code.
int cuRecvSchedPing(Sess_o *sess);
// Prepares the session for a connection that the server opens -> 0 or the session set-up's code.
int cuInboundInit(Sess_o *sess);

// The parsers behind the readers, over a received verb of length bytes. codePage is the server's; the texts
// come back in the client's.
// -> 0, 136 (another verb, a field outside the verb, a text longer than its record field) or 302.
int cuParseSchedResp(const unsigned char *verb, uint32_t length, uint8_t codePage, pendingSchedule_t *sched);
// -> 0 (info filled), 1 (a record without a name, to be skipped), 136 or -1.
int cuParseSchedListResp(const unsigned char *verb, uint32_t length, uint8_t codePage, scheduleInfo_t *info);
// -> 0 with the node name (up to 63 characters) in nodeOut of 64 bytes, or 136.
int cuParseSchedPing(const unsigned char *verb, uint32_t length, uint8_t codePage, char nodeOut[64]);
