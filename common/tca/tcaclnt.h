// Client of the trusted communication agent vrktca: a session whose node password only the agent may read is
// served by the agent over the session's shared-memory pool. The client starts the agent, hands it each session
// operation that touches the server through the agent area TcaObj, and the two take turns on a pair of
// System V semaphores. The agent's side of the same protocol is helpers/vrktca.cpp.
#pragma once
#include "common/com/sessrc.h"
#include "common/opt/optobj.h"
#include "common/opt/optpriv.h"
#include "common/ut/trace.h"
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

struct Sess_o;

// Requests the client writes into TcaObj; the agent answers anything else with TCA_RC_INVALID_REQUEST.
enum : uint32_t {
    TCA_REQ_INIT = 1,
    TCA_REQ_OPEN = 2,
    TCA_REQ_CLOSE = 3,
    TCA_REQ_TERMINATE = 4,
    TCA_REQ_RECV = 5,
    TCA_REQ_SEND = 6,
    TCA_REQ_FLUSH = 7,
    TCA_REQ_REOPEN = 8,
    TCA_REQ_NEGOTIATE = 9,
    TCA_REQ_PASSEXPGEN = 10,
};

// Result codes of the agent's client besides the shared ones: TCA_RC_* of common/com/sessrc.h.

// Exit statuses of the agent.
enum : int {
    TCA_EXIT_DONE = 0,
    TCA_EXIT_CLIENT_GONE = 1,
    TCA_EXIT_BAD_MARKER = 255,
    TCA_EXIT_INCOMPATIBLE = 138,
    TCA_EXIT_NO_SEGMENT = 200,
    TCA_EXIT_NO_REPOSITORY = 104,
    TCA_EXIT_SEMAPHORE = 298,
};

constexpr const char *TCA_PROGRAM_NAME = "vrktca";
// The text by which the agent recognises that the session layer started it (32 characters).
constexpr char TCA_MARKER[] = "VRK-TCA/session-layer-caller/308";
static_assert(sizeof TCA_MARKER == 33);
// Build stamps that switch the agent's build-stamp comparison off (eleven and eight characters).
constexpr const char *TCA_TEST_BUILDDATE = "Jan 01 2000";
constexpr const char *TCA_TEST_BUILDTIME = "00:00:00";
// Largest verb that travels in the small verb buffer, and the buffer's size.
constexpr uint32_t TCA_SMALL_VERB_MAX = 256;
constexpr uint32_t TCA_SMALL_BUFFER_SIZE = 264;
// Seconds between the agent's checks that its client still runs.
constexpr unsigned TCA_WATCHDOG_SECONDS = 60;
constexpr int TCA_NAME_SIZE = 1024;
constexpr int TCA_LOGNAME_SIZE = 1280;

// The build stamps of this build of the core: the client passes them, the agent compares them with its own.
extern const char tcaBuildDate[];
extern const char tcaBuildTime[];

// One semaphore operation as the two processes store it: number, operation, flags (16 bits each).
struct TcaSemOp {
    uint16_t number;
    int16_t operation;
    int16_t flags;
};

// The agent area in the session's pool (System V shared memory): every field in the machine's order; written
// by the client except where noted. The agent copies what it uses into its own memory and checks it there.
struct TcaObj {
    uint32_t request; // request code
    int32_t result;   // agent's result; after the agent ended its exit code or signal
    int32_t clientPid;
    int32_t agentPid;        // written by the child before it executes the agent
    int32_t semId;           // 0 until the semaphore set exists (at the offset delete_SessionObject reads)
    TcaSemOp clientWait;     // semaphore 0, wait for zero
    TcaSemOp agentWait;      // semaphore 1, wait for zero
    uint32_t agentEnded;     // set when the agent process has ended
    uint32_t agentExited;    // it ended with an exit code
    uint32_t agentSignalled; // it was ended by a signal
    uint32_t debugDelay;     // the agent pauses at start-up (test flag DSTASTOP)
    uint32_t smallBuffer;    // the verb of a send or receive is in smallVerb, not the session's buffer
    uint32_t answerWait;     // seconds a receive may wait for the server (0: as long as it takes), from the
                             // client's own answer settings for that receive
    uint32_t clientType;     // the client's options object's client type
    clientOptions options;   // the client's option values; its options object points here
    optPrivData optionsPriv; // the options object's private data; likewise
    unsigned char trace[TR_NUM_CLASSES];
    int32_t traceFd;                // descriptor of the client's open trace file, -1 none
    char repository[TCA_NAME_SIZE]; // message repository file
    char errorLog[TCA_LOGNAME_SIZE];
    char directory[TCA_NAME_SIZE]; // client directory
    alignas(8) unsigned char smallVerb[TCA_SMALL_BUFFER_SIZE];
};
static_assert(offsetof(TcaObj, semId) == 16, "the semaphore id sits where the session's clean-up reads it");

// The operations psPtrsInitTCA puts into the session's slots.
int NewTcaObj(Sess_o *sess);
int TcaSessInit(Sess_o *sess);
int TcaSessOpen(Sess_o *sess);
int TcaSessClose(Sess_o *sess);
int TcaSessTerminate(Sess_o *sess);
int TcaSessRecvVerb(Sess_o *sess, unsigned char *buffer, uint32_t bufferSize);
int TcaSessSendVerb(Sess_o *sess, const unsigned char *verb);
int TcaSessFlushVerb(Sess_o *sess);
int TcaSessNegotiate(Sess_o *sess);
int TcaPassExpGenerate(Sess_o *sess);
// Installed in no slot: the agent answers it with TCA_RC_INVALID_REQUEST.
int TcaSessReopen(Sess_o *sess);

// The agent area of a session, null when it has none.
TcaObj *tcaGetObj(Sess_o *sess);
// The agent program's path as the last start of an agent in this process found it, empty before; for the
// messages that name it.
const char *tcaProgramPath();
// The agent's full path into pathOut (TCA_NAME_SIZE bytes) for the session, checked: 0; 160 missing;
// 161 not accessible or executable; 138 not a set-user-id file of the super-user, or another stat failure.
int GetProgramPath(Sess_o *sess, const char *programName, char *pathOut);
// Hands the request in the area to the agent and waits for its answer -> the agent's result, or 294.
int WakeUpTCAandWait(TcaObj *tca);
// Waits until the agent has answered (semaphore 0 at zero) or has ended.
void WaitForTCA(TcaObj *tca);
// Called by the child reaper when an agent process ended (signal context): records how in the agent's area
// and releases a client that waits for it.
void DeadChild(pid_t pid, int status, void *tcaArea);
