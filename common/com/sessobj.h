// The session object Sess_o: the client's one connection to the server. A record of 72 operation slots over a
// private state in the session's memory pool (shared with the trusted agent when it serves the session), the
// five-state machine, verb framing on the wire, and typed accessors for every session value by field id.
#pragma once
#include "common/ut/nfdate.h"
#include "common/ut/vrktypes.h"
#include <cstddef>
#include <cstdint>

struct clientOptions;
struct commObj;
struct LinkedList_t;
struct PolicyObject;
struct Sess_o;

// Session states, in the order of their numbers.
enum sessState_t : uint32_t { sUninit = 0, sInit = 1, sOpened = 2, sSignedOn = 3, sTRANSERR = 4 };

// What the feedback routine is told: before a send or flush, before a receive, and when a transfer ended.
enum sessFeedbackState_t : int { sessFeedbackDone = 0, sessFeedbackSend = 1, sessFeedbackRecv = 2 };

// Field ids of the typed accessors. The accessor's kind is part of the name.
enum sessFieldId_t : uint16_t {
    SESS_CHAR_MATCHALL = 1,  // match-all wildcard character sent at sign-on
    SESS_CHAR_MATCHONE = 2,  // match-one wildcard character
    SESS_CHARP_TEXTAREA = 3, // text area (nothing in the system writes it)
    SESS_STR_NODENAME = 5,   // also sets the access node
    SESS_STR_LANGUAGE = 6,
    SESS_STR_PLATFORM = 7, // client platform name
    SESS_STR_OWNER = 8,    // also sets the access owner
    SESS_STR_SERVERADDR = 9,
    SESS_U8_SERVERCODEPAGE = 10, // 21 ASCII, 22 EBCDIC
    SESS_U8_SETTING11 = 11,      // server setting: 1 yes, 2 no, other: client decides
    SESS_U8_WILDCARDSET = 12,    // 1 when the wildcard characters are the defaults
    SESS_U8_DELPERM13 = 13,      // server yes/no setting the user interfaces read as a delete permission
    SESS_U8_DELPERM14 = 14,      // likewise
    SESS_U8_SETTING15 = 15,      // server yes/no setting
    SESS_U8_AUTHENTICATION = 16, // 0 off, 1 on
    SESS_BOOL_HAVEPASSWORD = 17,
    SESS_U8_IDENTIFYVALUE = 18,  // byte 4 of the server's IdentifyResp
    SESS_U8_CLIENTTYPE = 19,     // sign-on client type
    SESS_U8_COMPRESSION = 20,    // server compression setting: 1 yes, 2 no, other: client decides
    SESS_U8_OPENREG = 21,        // open registration: 1 open
    SESS_U8_SIGNONFORM = 22,     // 1 administrator, 2 node
    SESS_U8_KEYESTABLISHED = 23, // 1 after a successful authentication
    SESS_BOOL_NEEDTA = 24,       // the trusted agent is needed
    SESS_U16_MAXOBJECTS = 25,    // objects per transaction
    SESS_U16_COMMMETHOD = 26,
    SESS_DATE_SERVER = 27,     // server date and time from IdentifyResp
    SESS_DATE_AUTHRESULT = 30, // date and time from the server's AuthResult
    SESS_U8_LINKBROKEN = 31,   // no orderly sign-off is possible
    SESS_U8_STATE = 32,        // the state word (setting it skips the transition check)
    SESS_STR_SERVERTYPE = 33,
    SESS_STR_SERVERNAME = 34,
    SESS_STR_SIGNONREPLY = 35,
    SESS_XFER = 36,        // bool: a transfer is in progress; uint32: second at which it started
    SESS_BOOL_FLAG37 = 37, // flag nothing in the system reads
    SESS_STR_ACCESSNODE = 38,
    SESS_STR_ACCESSOWNER = 39,
    SESS_BOOL_LARGEBUFFERS = 40, // Data verbs may use the extended header
    SESS_STR_CLIENTFUNCMAP = 41, // 16-byte bit set, not terminated
    SESS_U32_COMMTIMEOUT = 42,   // server communication time-out
    SESS_BOOL_SERVERSTREAM = 43, // kept for the restore engine's server stream
    SESS_BOOL_RESULT19 = 45,     // the server answered the last sign-on with result 19
    SESS_U32_REOPENCOUNT = 46,
    SESS_VOID_SCHEDCONTEXT = 47, // context pointer of the scheduled client
    SESS_STR_SERVERFUNCMAP = 48, // 16-byte bit set, not terminated
    SESS_U16_ADMINVALUE = 49,    // value from the administrator sign-on response
    SESS_BOOL_TIMINGOFF = 50,    // the start time of a transfer is not taken
    SESS_U8_VALUE51 = 51,        // value nothing in the system sets
    SESS_BOOL_GIVEUPAUTH = 52,   // give up at once when authentication fails
};

// Sizes of the fixed fields of the private state, terminator included.
enum : uint32_t {
    SESS_NAME_SIZE = 65, // server name, access node, access owner, owner, password
    SESS_SERVERTYPE_SIZE = 33,
    SESS_REPLY_SIZE = 17,
    SESS_FUNCMAP_SIZE = 16,
    SESS_EVENTVEC_SIZE = 125, // one bit per event 14000 to 14999
    SESS_TEXTAREA_SIZE = 1027,
    SESS_PASSWORD_MAX = 64,
};
constexpr unsigned SESS_EVENT_FIRST = 14000;
constexpr unsigned SESS_EVENT_END = 15000;

// Function-map bits the client tests in the server's map.
enum : unsigned { SESS_FUNC_LARGEBUFFERS = 5, SESS_FUNC_ENHANCED = 6, SESS_FUNC_CLIENT_LARGEBUFFERS = 7 };

// The private state of a session in the session's pool (common/com/sessshm.h): only the session object and the
// trusted agent's client and program see its layout.
struct sessPrivate_t;

typedef int (*sessOp_t)(Sess_o *sess);
typedef void (*sessFeedback_t)(int state, void *argument);
typedef const char *(*sessVerbName_t)(unsigned type);

// The record: operation slots 0 to 71 in slot order, then the pool base and the private state. Code outside
// the session calls the slots; a variant (the trusted-agent session) replaces some of them.
struct Sess_o {
    sessOp_t sessInit; // 0
    sessOp_t sessOpen; // 1
    // Receives the next verb into buffer of bufferSize bytes; a verb that would not fit is refused.
    int (*sessRecvVerb)(Sess_o *sess, unsigned char *buffer, uint32_t bufferSize); // 2
    int (*sessSendVerb)(Sess_o *sess, const unsigned char *verb);                  // 3
    sessOp_t sessFlushVerb;                                                        // 4
    sessOp_t sessClose;                                                            // 5
    sessOp_t sessTerminate;                                                        // 6
    int (*sessCacheEvent)(Sess_o *sess, unsigned char *verb);                      // 7
    sessOp_t sessFlushEvent;                                                       // 8
    sessOp_t getPassword;                                                          // 9: password source
    sessOp_t promptPassword;                                                       // 10
    sessOp_t negotiateSession;                                                     // 11
    sessOp_t passwordExpiredGenerate;                                              // 12
    sessOp_t reopenHook;                                                           // 13: scheduled client
    signed char (*sessGetChar)(Sess_o *sess, uint16_t id);                         // 14
    char *(*sessGetString)(Sess_o *sess, uint16_t id);                             // 15
    char *(*sessGetCharP)(Sess_o *sess, uint16_t id);                              // 16
    uint32_t (*sessGetBool)(Sess_o *sess, uint16_t id);                            // 17
    uint8_t (*sessGetUint8)(Sess_o *sess, uint16_t id);                            // 18
    uint16_t (*sessGetUint16)(Sess_o *sess, uint16_t id);                          // 19
    uint32_t (*sessGetUint32)(Sess_o *sess, uint16_t id);                          // 20
    nfDate (*sessGetDate)(Sess_o *sess, uint16_t id);                              // 21
    void *(*sessGetVoid)(Sess_o *sess, uint16_t id);                               // 22
    unsigned char *(*sessGetSessKey)(Sess_o *sess);                                // 23
    uint32_t (*sessGetServerPort)(Sess_o *sess);                                   // 24
    unsigned char *(*sessGetBufferP)(Sess_o *sess);                                // 25
    void *(*sessGetClientUseP)(Sess_o *sess);                                      // 26
    commObj *(*sessGetCommt)(Sess_o *sess);                                        // 27
    int (*sessGetCommAddrString)(Sess_o *sess, char *out);                         // 28
    void (*sessSetOpenState)(Sess_o *sess);                                        // 29
    void (*sessSetClientUseP)(Sess_o *sess, void *pointer);                        // 30
    void (*sessSetString)(Sess_o *sess, uint16_t id, const char *value);           // 31
    void (*sessSetBool)(Sess_o *sess, uint16_t id, uint32_t value);                // 32
    void (*sessSetUint8)(Sess_o *sess, uint16_t id, uint8_t value);                // 33
    void (*sessSetUint16)(Sess_o *sess, uint16_t id, uint16_t value);              // 34
    void (*sessSetUint32)(Sess_o *sess, uint16_t id, uint32_t value);              // 35
    void (*sessSetDate)(Sess_o *sess, uint16_t id, nfDate value);                  // 36
    void (*sessSetVoid)(Sess_o *sess, uint16_t id, void *value);                   // 37
    void (*sessSetCommFuncVecIndx)(Sess_o *sess, uint16_t index);                  // 38
    void (*sessSetSessKey)(Sess_o *sess, const unsigned char key[8]);              // 39
    void (*sessGetServerLevel)(Sess_o *sess, uint16_t *version, uint16_t *release, uint16_t *level,
                               uint16_t *sublevel); // 40
    void (*sessSetServerLevel)(Sess_o *sess, uint16_t version, uint16_t release, uint16_t level,
                               uint16_t sublevel);                                        // 41
    void (*sessSetEventVector)(Sess_o *sess, const unsigned char *vector, uint16_t size); // 42
    vrBool_t (*sessTestEventVector)(Sess_o *sess, uint16_t event);                        // 43
    void (*sessCopyFuncMap)(Sess_o *sess, const unsigned char map[16]);                   // 44
    vrBool_t (*sessTestFuncMap)(Sess_o *sess, unsigned bit);                              // 45
    void (*sessResetClientFuncMap)(Sess_o *sess, unsigned bit);                           // 46
    char *(*sessGetPasswordAddr)(Sess_o *sess);                                           // 47
    void (*sessSetPassword)(Sess_o *sess, const char *text);                              // 48
    void (*sessClearPassword)(Sess_o *sess);                                              // 49
    sessOp_t sessNewpswdFI;                                                               // 50
    void *(*sessGetpswdFIp)(Sess_o *sess);                                                // 51
    void (*sessSetFeedBackRtn)(Sess_o *sess, sessFeedback_t routine, void *argument);     // 52
    sessFeedback_t feedback;                                                              // 53
    void *feedbackArg;                                                                    // 54
    sessOp_t sessTcpShutDown;                                                             // 55
    void (*sessFillSCBstartUp)(Sess_o *sess, const char *serverAddress, uint32_t port, const char *node,
                               uint16_t method, uint32_t largeBuffers, const char *language);  // 56
    void (*sessFillSCBadmin)(Sess_o *sess, char matchAll, char matchOne, uint8_t wildcardSet); // 57
    void (*sessFillSCBsignon)(Sess_o *sess, uint8_t registration, uint8_t compression, uint8_t setting11,
                              uint8_t delPerm13, uint8_t delPerm14, uint8_t setting15, uint8_t authentication,
                              uint16_t maxObjects);                                // 58
    void (*sessFillSCBsignonE)(Sess_o *sess, uint32_t timeOut);                    // 59
    void (*sessFillSCBlastCall)(Sess_o *sess, uint16_t a, uint16_t b, uint16_t c); // 60
    vrBool_t (*sessIsOpened)(Sess_o *sess);                                        // 61
    vrBool_t (*sessIsInit)(Sess_o *sess);                                          // 62
    vrBool_t (*sessIsSignedOn)(Sess_o *sess);                                      // 63
    vrBool_t (*sessIsUninit)(Sess_o *sess);                                        // 64
    vrBool_t (*sessIsTransErr)(Sess_o *sess);                                      // 65
    PolicyObject *(*sessGetPolicy)(Sess_o *sess);                                  // 66
    void (*sessSetPolicy)(Sess_o *sess, PolicyObject *policy);                     // 67
    sessVerbName_t verbName;                                                       // 68
    void (*SessSetVBXlate)(Sess_o *sess, sessVerbName_t function);                 // 69
    clientOptions *(*sessGetOptions)(Sess_o *sess);                                // 70
    sessOp_t newTcaObj;                                                            // 71: trusted-agent area

    unsigned char *poolBase; // first chunk of the session's pool in this process
    sessPrivate_t *priv;
};

// Creation and destruction. The caller closes and terminates a session before deleting it.
Sess_o *new_SessionObject(clientOptions *options);
void delete_SessionObject(Sess_o *sess);
void sessPtrsInit(Sess_o *sess);

// The operations behind the slots; callers go through the slots.
int sessInit(Sess_o *sess);
int sessOpen(Sess_o *sess);
int sessRecvVerb(Sess_o *sess, unsigned char *buffer, uint32_t bufferSize);
int sessSendVerb(Sess_o *sess, const unsigned char *verb);
int sessFlushVerb(Sess_o *sess);
int sessClose(Sess_o *sess);
int sessTerminate(Sess_o *sess);
int sessCacheEvent(Sess_o *sess, unsigned char *verb);
int sessFlushEvent(Sess_o *sess);
int sessNewpswdFI(Sess_o *sess);
void *sessGetpswdFIp(Sess_o *sess);
int sessTcpShutDown(Sess_o *sess);
void sessSetOpenState(Sess_o *sess);
void sessSetFeedBackRtn(Sess_o *sess, sessFeedback_t routine, void *argument);
vrBool_t sessIsUninit(Sess_o *sess);
vrBool_t sessIsInit(Sess_o *sess);
vrBool_t sessIsOpened(Sess_o *sess);
vrBool_t sessIsSignedOn(Sess_o *sess);
vrBool_t sessIsTransErr(Sess_o *sess);

// Typed accessors (slots 14 to 37) and the other accessors.
signed char sessGetChar(Sess_o *sess, uint16_t id);
char *sessGetString(Sess_o *sess, uint16_t id);
char *sessGetCharP(Sess_o *sess, uint16_t id);
uint32_t sessGetBool(Sess_o *sess, uint16_t id);
uint8_t sessGetUint8(Sess_o *sess, uint16_t id);
uint16_t sessGetUint16(Sess_o *sess, uint16_t id);
uint32_t sessGetUint32(Sess_o *sess, uint16_t id);
nfDate sessGetDate(Sess_o *sess, uint16_t id);
void *sessGetVoid(Sess_o *sess, uint16_t id);
void sessSetString(Sess_o *sess, uint16_t id, const char *value);
void sessSetBool(Sess_o *sess, uint16_t id, uint32_t value);
void sessSetUint8(Sess_o *sess, uint16_t id, uint8_t value);
void sessSetUint16(Sess_o *sess, uint16_t id, uint16_t value);
void sessSetUint32(Sess_o *sess, uint16_t id, uint32_t value);
void sessSetDate(Sess_o *sess, uint16_t id, nfDate value);
void sessSetVoid(Sess_o *sess, uint16_t id, void *value);
unsigned char *sessGetSessKey(Sess_o *sess);
void sessSetSessKey(Sess_o *sess, const unsigned char key[8]);
uint32_t sessGetServerPort(Sess_o *sess);
unsigned char *sessGetBufferP(Sess_o *sess);
void *sessGetClientUseP(Sess_o *sess);
void sessSetClientUseP(Sess_o *sess, void *pointer);
commObj *sessGetCommt(Sess_o *sess);
int sessGetCommAddrString(Sess_o *sess, char *out);
void sessSetCommFuncVecIndx(Sess_o *sess, uint16_t index);
void sessGetServerLevel(Sess_o *sess, uint16_t *version, uint16_t *release, uint16_t *level, uint16_t *sublevel);
void sessSetServerLevel(Sess_o *sess, uint16_t version, uint16_t release, uint16_t level, uint16_t sublevel);
void sessSetEventVector(Sess_o *sess, const unsigned char *vector, uint16_t size);
vrBool_t sessTestEventVector(Sess_o *sess, uint16_t event);
void sessCopyFuncMap(Sess_o *sess, const unsigned char map[16]);
vrBool_t sessTestFuncMap(Sess_o *sess, unsigned bit);
void sessResetClientFuncMap(Sess_o *sess, unsigned bit);
char *sessGetPasswordAddr(Sess_o *sess);
void sessSetPassword(Sess_o *sess, const char *text);
void sessClearPassword(Sess_o *sess);
PolicyObject *sessGetPolicy(Sess_o *sess);
void sessSetPolicy(Sess_o *sess, PolicyObject *policy);
clientOptions *sessGetOptions(Sess_o *sess);
void sessFillSCBstartUp(Sess_o *sess, const char *serverAddress, uint32_t port, const char *node, uint16_t method,
                        uint32_t largeBuffers, const char *language);
void sessFillSCBadmin(Sess_o *sess, char matchAll, char matchOne, uint8_t wildcardSet);
void sessFillSCBsignon(Sess_o *sess, uint8_t registration, uint8_t compression, uint8_t setting11, uint8_t delPerm13,
                       uint8_t delPerm14, uint8_t setting15, uint8_t authentication, uint16_t maxObjects);
void sessFillSCBsignonE(Sess_o *sess, uint32_t timeOut);
void sessFillSCBlastCall(Sess_o *sess, uint16_t a, uint16_t b, uint16_t c);

// Bytes of the session's verb buffer: the largest verb it can receive there.
uint32_t sessGetBufferSize(Sess_o *sess);

// How long a receive waits for the server's answer before it gives the link up as failed (-50): the server's
// communication time-out once its sign-on answer gave one, before that the session's answer wait
// (SESS_ANSWER_WAIT_DEFAULT seconds unless sessSetAnswerWait chose another; 0 restores the default).
constexpr uint32_t SESS_ANSWER_WAIT_DEFAULT = 60;
void sessSetAnswerWait(Sess_o *sess, uint32_t seconds);
// Answers the server may keep back as long as it needs: the next one (it was allowed to wait for a volume; the
// bit clears itself once that answer is in) or every one while the bit is set (a console that waits for what the
// server pushes).
enum : uint32_t { SESS_HOLD_NEXT = 1, SESS_HOLD_ALL = 2 };
void sessHoldAnswers(Sess_o *sess, uint32_t bits, bool on);
// -> the seconds the session's next receive may wait for the server's answer by the rules above, 0 when it may
// wait as long as the server takes.
uint32_t sessAnswerWait(Sess_o *sess);
// -> the seconds of the wait after which the last receive gave up, 0 when it did not time out.
uint32_t sessAnswerTimedOut(Sess_o *sess);
// -> the system's reason (errno) why the session's last open could not connect, with the server's address and
// port it tried; 0 when the open connected or failed before it tried.
int sessConnectFailure(Sess_o *sess, const char **address, int32_t *port);

// Address in this process of a pool reference of the session (0 gives null), and the reference of an address
// inside the session's pool (0 when it cannot be expressed in 32 bits).
void *sessRefToAddr(const Sess_o *sess, uint32_t ref);
uint32_t sessAddrToRef(const Sess_o *sess, const void *address);

// Names: of a verb type ("(Unknown)" for a code without one) and of a state.
const char *SessVerbType(unsigned type);
void SessSetVBXlate(Sess_o *sess, sessVerbName_t function);
const char *sessStateName(uint32_t state);
// Message 20051 for a transition: to the error log and the trace when logIt is set, else to the trace.
void PrintTransition(const char *operation, uint32_t from, uint32_t to, int logIt);

// The client's capability bits, the first bits of every new session's client function map.
extern const unsigned clientCapabilityTable[9];
extern const unsigned char vrkMaskTable[8];
