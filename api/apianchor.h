// Handles of the programming interface: the handle list behind every vrkHandle, the per-handle state record, the
// call-sequence state machine that every exported operation on a handle goes through before it does anything,
// and the small routines several operations share (object-name checks, date conversion, entry and exit traces).
#pragma once
#include <csignal>
#include <cstdint>
#include "api/vrkapi.h"
#include "common/ut/nfdate.h"

struct Sess_o;
struct corrSTable_t;
struct optionObject;

constexpr uint32_t AN_ANCHOR_MAGIC = 0x22222222;
constexpr uint32_t AN_INFO_MAGIC = 0x11111111;

// Call-sequence states.
enum : uint16_t {
    AN_ST_TERMINATED = 1,
    AN_ST_GET = 2, // get sequence begun, no object open
    AN_ST_GET_BOUND = 3,
    AN_ST_GETOBJ = 4, // object open for reading
    AN_ST_GETOBJ_BOUND = 5,
    AN_ST_QUERY = 6,
    AN_ST_QUERY_BOUND = 7,
    AN_ST_SENDING = 8,     // object being sent
    AN_ST_IDLE = 9,        // signed on
    AN_ST_IDLE_BOUND = 10, // idle, after a class binding
    AN_ST_TXN = 11,
    AN_ST_TXN_BOUND = 12,
    AN_ST_PSWD_ONLY = 13, // only a password change or termination
};

// Events: the operations checked against the table.
enum : int16_t {
    AN_EV_BEGINGETDATA = 1,
    AN_EV_BEGINQUERY = 2,
    AN_EV_BEGINTXN = 3,
    AN_EV_BINDMC = 4,
    AN_EV_CHANGEPW = 5,
    AN_EV_DELETEFS = 6,
    AN_EV_DELETEOBJ = 7,
    AN_EV_ENDGETDATA = 8,
    AN_EV_ENDGETOBJ = 9,
    AN_EV_ENDQUERY = 10,
    AN_EV_ENDSENDOBJ = 11,
    AN_EV_ENDTXN_COMMIT = 12,
    AN_EV_GETDATA = 13,
    AN_EV_GETNEXTQOBJ = 14,
    AN_EV_GETOBJ = 15,
    AN_EV_IDLE17 = 17,
    AN_EV_REGISTERFS = 18,
    AN_EV_SENDDATA = 19,
    AN_EV_SENDOBJ = 20,
    AN_EV_TERMINATE = 21,
    AN_EV_UPDATEFS = 22,
    AN_EV_ANY23 = 23,
    AN_EV_ENDTXN_ABORT = 24,
    AN_EV_UPDATEOBJ = 25,
    AN_EV_LOGEVENT = 26,
    AN_EV_QUERYSESSOPTIONS = 28,
    AN_EV_SETACCESS = 29,
    AN_EV_QUERYACCESS = 30,
    AN_EV_DELETEACCESS = 31,
};

// Codes of the state machine beyond the interface's own.
enum : int { AN_RC_NO_PENDING_STATE = 115 };

// One row of the call-sequence table.
struct anTransition_t {
    uint16_t state;
    uint16_t event;
    uint16_t next;
};

// The records that the send, get, query, binding and access-rule activities hang from a handle; each is made
// and defined by its activity.
struct apiBindRec;
struct apiGetRec;
struct apiSendRec;
struct apiQueryRec;
struct apiTxnRec;

// The state of one handle; every pointer is null until its activity creates it.
struct AnchorInfo {
    uint32_t magic;               // AN_INFO_MAGIC
    uint16_t state;               // call-sequence state
    uint16_t pendingState;        // chosen by the last accepted event; 0 none
    char *password;               // heap copy of the password given to vrkInit (65 bytes), or null
    sigset_t savedSigMask;        // signal mask saved when SIGCLD was unblocked
    struct sigaction savedSigcld; // SIGCLD disposition saved at the same time
    Sess_o *sess;
    corrSTable_t *fsTable;   // the server's file-space table of the node
    apiBindRec *bindRec;     // result of the last vrkBindMC
    apiGetRec *getRec;       // a running get sequence
    apiSendRec *sendRec;     // the object being sent
    apiQueryRec *queryRec;   // a running query
    optionObject *optObject; // the process's option object
    apiTxnRec *txnRec;       // confirm settings of the open transaction
    void *accessRules;       // records returned by the last vrkQueryAccess
};

// The handle record; the list holds at most one.
struct Anchor {
    uint32_t magic;  // AN_ANCHOR_MAGIC
    uint32_t handle; // the vrkHandle given to the caller
    AnchorInfo *info;
    Anchor *next;
    Anchor *previous;
};

extern Anchor *globalAnchor;

// The call-sequence table: rows grouped by state, ended by a row of 0xFFFF.
extern const anTransition_t sTable[];

// -> 0, 2041 when a handle exists already, 102.
int anCreateAnchor(Anchor **out);
// -> 0, or 2014 when no handle has the number or its record is damaged.
int anFindAnchor(uint32_t handle, Anchor **out);
// Frees the handle with everything that hangs from it -> 0 or anFindAnchor's code.
int anDeleteAnchor(uint32_t handle);
// Checks event against the handle's state; stores the next state as pending -> 0, 2041, 109 (no anchor).
int anRunStateMachine(Anchor *anchor, int16_t event);
// Makes the pending state current -> 0, 115 without a pending state, 109 (no anchor).
int anFinishStateMachine(Anchor *anchor);
// The handle of a call and the call's event checked against its state: anFindAnchor, then anRunStateMachine
// -> 0 or the first one's code.
int anEnter(uint32_t handle, int16_t event, Anchor **out);
// Locks of the handle list; empty, the library serves one thread.
void anMutexInit();
void anMutexDestroy();

void Date2VrkDate(vrkDate *out, const nfDate *in);
void VrkDate2Date(nfDate *out, const vrkDate *in);

// The object's full path for include/exclude matching into out (VRK_FS_SIZE + VRK_HL_SIZE + VRK_LL_SIZE bytes)
// -> 0, 109 (null output), 2017.
constexpr uint32_t AN_FULLPATH_SIZE = VRK_FS_SIZE + VRK_HL_SIZE + VRK_LL_SIZE;
int getFullPath(char *out, const objName *name);
// The form check of an object name -> 0, 2016, 2028, 2018 (109 for a null record).
int checkDirDel(const objName *name);
// Each name part must end inside its field, then the form check -> 0, 2000 (null record), 2104, 2102, 2105,
// or checkDirDel's code.
int checkNameFields(const objName *name);

// Entry hook of set-up, clean-up, vrkInit, vrkTerminate, vrkQueryCliOptions and vrkRCMsg; always 0.
int psIsEntryAllowed(int entry);

// Entry trace of an operation under the API class, formatted in a 1,025-byte heap buffer -> 0, or 102 when
// that buffer cannot be had (the operation then returns 102 before anything else).
int apiTraceEntry(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "%s EXIT: rc = >%d<." under the API class; returns rc.
int apiTraceExit(const char *operation, int rc);
