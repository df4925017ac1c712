// Communication object of a session: a generic vector of dispatchers that forwards to the method vector of the
// session's communication method, the per-object comm info block filled from the options, and the process-wide
// table of each method's start and end functions. The session layer calls only the generic vector.
#pragma once
#include "common/com/sessrc.h"
#include <cstddef>
#include <cstdint>

struct clientOptions;
struct commObj;
struct Sess_o;

// Communication method numbers, as the options' method keywords give them.
enum : uint16_t {
    COMM_METHOD_TCPIP = 1,
    COMM_METHOD_SNALU62 = 6,
    COMM_METHOD_IPXSPX = 7,
    COMM_METHOD_NETBIOS = 8,
    COMM_METHOD_NAMEDPIPES = 9,
    COMM_METHOD_SHAREDMEM = 11,
    COMM_METHOD_SSL = 13, // TCP/IP through secure sockets; no toolkit on this platform
};

// Results of the TCP/IP driver besides 0 and the shared return codes: COMM_RC_* of common/com/sessrc.h.

constexpr size_t COMM_METHOD_AREA_SIZE = 1024; // private state of the method driver
constexpr size_t COMM_INFO_SIZE = 164;         // what sizeofCommInfo returns
constexpr size_t COMM_ADDR_SIZE = 65;          // address texts of the TCP/IP block, terminator included
constexpr size_t COMM_VALUE_SIZE = 65;         // smallest output buffer of commGetValue
constexpr int COMM_GLOBAL_ROWS = 14;           // rows of the global table, indexed by method number (1 to 13 used)
enum : int { COMM_GLOBAL_START = 0, COMM_GLOBAL_END = 1 };

// The comm info block: the option values of the object's method. One layout per method; strings are
// zero-terminated unless the field is as long as the option allows.
struct commTcpInfo_t {
    int32_t serverPort;              // TCPPORT
    int32_t clientPort;              // TCPCLIENTPORT
    char clientAddr[COMM_ADDR_SIZE]; // TCPCLIENTADDRESS
    uint8_t reserved8[8];            // filled by no option of this platform
    char serverAddr[COMM_ADDR_SIZE]; // TCPSERVERADDRESS
    int32_t windowSize;              // TCPWINDOWSIZE, bytes
    uint32_t buffSize;               // TCPBUFFSIZE, bytes
    uint32_t debug;                  // TCPDEBUG
    uint32_t noDelay;                // TCPNODELAY
};
struct commCpicInfo_t {
    char symDest[9];    // SYMBOLICDESTINATION
    char partnerLU[18]; // PARTNERLUNAME
    char tpName[65];    // TPNAME
    char modeName[9];   // CPICMODENAME
    int32_t bufSize;    // CPICBUFFERSIZE
};
struct commIpxInfo_t {
    char socket[4];      // IPXSOCKET
    char serverAddr[20]; // IPXSERVERADDRESS
    uint8_t serverNet[4];
    uint8_t serverNode[6];
    uint8_t serverSock0;
    uint8_t serverSock1;
    uint32_t bufSize; // IPXBUFFERSIZE
};
struct commNbInfo_t {
    char name[17];       // NETBIOSNAME
    char serverName[17]; // NETBIOSSERVERNAME
    int32_t bufSize;     // NETBIOSBUFFERSIZE
    int32_t timeOut;     // NETBIOSTIMEOUT
    int32_t adapter;     // LANADAPTER
};
struct commNpInfo_t {
    char pipeName[64]; // NAMEDPIPENAME
};
struct commShmInfo_t {
    char queueName[32]; // SHMQUEUENAME
    int32_t port;       // SHMPORT
};
union commInfo_t {
    commTcpInfo_t tcp;
    commCpicInfo_t cpic;
    commIpxInfo_t ipx;
    commNbInfo_t nb;
    commNpInfo_t np;
    commShmInfo_t shm;
};
static_assert(sizeof(commInfo_t) == COMM_INFO_SIZE);

// The generic vector: the same dispatchers in every object. 8-bit arguments are cut to their low byte.
struct commFunc_t {
    int (*commLoad)(commObj *object, unsigned method);
    int (*commInit)(unsigned method);
    int (*commOpen)(commObj *object);
    int (*commRead)(commObj *object, void *buffer, uint32_t length);
    int (*commReadAvailable)(commObj *object, void *buffer, uint32_t length, int *rcOut);
    int (*commWrite)(commObj *object, const void *buffer, uint32_t length);
    int (*commFlush)(commObj *object);
    int (*commClose)(commObj *object);
    void (*commAbort)(commObj *object);
    int (*commTerminate)(unsigned method);
    int (*commInitInbound)(commObj *object);
    int (*commAcceptInbound)(commObj *listenObj, commObj *newObj, int nonBlocking);
    int (*commTerminateInbound)(commObj *object);
    int (*commGetValue)(commObj *object, unsigned code, char *out);
    void (*commLoadCommOptions)(commObj *object, const commInfo_t *source);
    int (*commSetCommOption)(commObj *object, unsigned index, const void *value);
    int (*commGetCommOption)(commObj *object, unsigned index, void *valueOut);
    int (*commGetLastError)(commObj *object);
};

typedef int (*commGlobalFunc_t)(uint16_t method);

// The method vector: a leading slot that stays empty, then the driver's 17 operations.
struct commMethodVec_t {
    void (*unused)();
    commGlobalFunc_t start; // process-wide set-up
    int (*open)(commObj *object);
    int (*read)(commObj *object, void *buffer, uint32_t length);
    int (*readAvailable)(commObj *object, void *buffer, uint32_t length, int *rcOut);
    int (*write)(commObj *object, const void *buffer, uint32_t length);
    int (*flush)(commObj *object);
    int (*close)(commObj *object);
    int (*abort)(commObj *object);
    commGlobalFunc_t end; // process-wide tear-down
    int (*initInbound)(commObj *object);
    int (*acceptInbound)(commObj *listenObj, commObj *newObj, int nonBlocking);
    int (*terminateInbound)(commObj *object);
    int (*getValue)(commObj *object, uint8_t code, char *out);
    void (*loadOptions)(commObj *object, const commInfo_t *source);
    int (*setOption)(commObj *object, uint8_t index, const void *value);
    int (*getOption)(commObj *object, uint8_t index, void *valueOut);
    int (*lastError)(commObj *object);
};

// One communication object per session, in the session's pool. It may lie in shared memory that another process
// maps at another address, so it keeps no pointer into the pool except as an offset from the session's pool base,
// and each process fills the function pointers itself (commNewCommLoad, commLoad, the driver's socket table).
struct commObj {
    alignas(8) unsigned char methodArea[COMM_METHOD_AREA_SIZE];
    Sess_o *session; // owning session; when set, commInfoRef is an offset from its pool base
    commFunc_t commFunc;
    commMethodVec_t methodVec;
    uintptr_t commInfoRef; // offset (with a session) or address (without) of the comm info block; 0 none
    uint32_t method;       // set by commLoad when it succeeds
    uint32_t largeBuffers; // copied in by the session at initialisation; no driver here reads them
    uint32_t linkBroken;
    int32_t pool;      // pool handle the object came from
    int32_t lastError; // last socket errno the driver fetched
    // Offset in the block being written from which its bytes are secret (passwords in the clear or under
    // the session key): trace dumps show the bytes before it and only a count for the rest. 0: none secret.
    uint32_t dumpSecretFrom;
    // Longest silence of the server, in seconds, that a read waits through; 0 waits without bound. The session
    // sets it before every receive.
    uint32_t answerWait;
    // The wait that ran out in the last read, in seconds; 0 when the last read did not time out.
    uint32_t answerTimedOut;
    // The system's reason (errno) why the last open could not connect to the server; 0 after a connection.
    int32_t connectErrno;
};

// The session layer defines this: the address at which the session's pool begins in the calling process. The
// communication object resolves its comm info offset against it, so a process that maps the pool elsewhere (the
// trusted agent) finds the block at its own address after commSetSessPtr.
unsigned char *sessGetPoolBase(const Sess_o *session);

// Allocates the object and its comm info block (both zero-filled) from the pool and binds the generic vector;
// null when either allocation fails.
commObj *commNewCommMethod(int pool, Sess_o *session);
// Clears the method vector and fills commFunc with the dispatchers of this process.
void commNewCommLoad(commObj *object);
void commSetSessPtr(commObj *object, Sess_o *session);
commInfo_t *commGetCommInfo(commObj *object);
size_t sizeofCommInfo();
// Fills the object's comm info block from the options for the method -> 0, or 156 for a method without options.
int setCommInfo(commObj *object, const clientOptions *options, uint16_t method);
// Copies the method area and the comm info block (not the vectors) from source to destination.
void commCopyComm(commObj *source, commObj *destination);
int commDestroyCommMethod();

// Process-wide table of each method's start (COMM_GLOBAL_START) and end (COMM_GLOBAL_END) function.
struct commGlobalEntry_t {
    commGlobalFunc_t function;
    uint32_t called;
};
extern commGlobalEntry_t commGlobalFunctionTable[COMM_GLOBAL_ROWS][2];

void commInitGlobalFuncTable();
// -> 1 when the function was stored, 0 when the entry already held one (or the row does not exist).
int commInstallGlobalFunc(uint16_t method, int which, commGlobalFunc_t function);
// Runs the entry's function once -> its result; 0 when it is empty or has already run.
int commCallGlobalFunc(uint16_t method, int which);
// Ends every method (commTerminate for methods 1 to 13); core clean-up.
void commGlobalTerminate();
void commMutexInit();
void commMutexDestroy();

// The dispatchers of the generic vector. Results when the method has no such operation: commReadAvailable -1
// (with *rcOut -1), commGetValue, commSetCommOption and commGetCommOption 1, the others 0.
// commRead fills exactly length bytes of buffer and never more: a caller that takes the length from received
// data checks it against its own buffer first.
int commLoad(commObj *object, unsigned method);
int commInit(unsigned method);
int commOpen(commObj *object);
int commRead(commObj *object, void *buffer, uint32_t length);
int commReadAvailable(commObj *object, void *buffer, uint32_t length, int *rcOut);
int commWrite(commObj *object, const void *buffer, uint32_t length);
int commFlush(commObj *object);
int commClose(commObj *object);
void commAbort(commObj *object);
int commTerminate(unsigned method);
int commInitInbound(commObj *object);
int commAcceptInbound(commObj *listenObj, commObj *newObj, int nonBlocking);
int commTerminateInbound(commObj *object);
int commGetValue(commObj *object, unsigned code, char *out);
void commLoadCommOptions(commObj *object, const commInfo_t *source);
int commSetCommOption(commObj *object, unsigned index, const void *value);
int commGetCommOption(commObj *object, unsigned index, void *valueOut);
int commGetLastError(commObj *object);

// Option operations of each method: copy the options into a block, copy a block into the object's own block,
// and write or read one field of the object's block by index (1 for a known index, 0 otherwise).
void TcpLoadOptions(commInfo_t *info, const clientOptions *options);
void TcpLoadCommObjOptions(commObj *object, const commInfo_t *source);
int TcpSetCommObjOption(commObj *object, uint8_t index, const void *value);
int TcpGetCommObjOption(commObj *object, uint8_t index, void *valueOut);
void CpicLoadOptions(commInfo_t *info, const clientOptions *options);
void CpicLoadCommObjOptions(commObj *object, const commInfo_t *source);
int CpicSetCommObjOption(commObj *object, uint8_t index, const void *value);
int CpicGetCommObjOption(commObj *object, uint8_t index, void *valueOut);
void IpxLoadOptions(commInfo_t *info, const clientOptions *options);
void IpxLoadCommObjOptions(commObj *object, const commInfo_t *source);
int IpxSetCommObjOption(commObj *object, uint8_t index, const void *value);
int IpxGetCommObjOption(commObj *object, uint8_t index, void *valueOut);
void NbLoadOptions(commInfo_t *info, const clientOptions *options);
void NbLoadCommObjOptions(commObj *object, const commInfo_t *source);
int NbSetCommObjOption(commObj *object, uint8_t index, const void *value);
int NbGetCommObjOption(commObj *object, uint8_t index, void *valueOut);
void NpLoadOptions(commInfo_t *info, const clientOptions *options);
void NpLoadCommObjOptions(commObj *object, const commInfo_t *source);
int NpSetCommObjOption(commObj *object, uint8_t index, const void *value);
int NpGetCommObjOption(commObj *object, uint8_t index, void *valueOut);
void ShmLoadOptions(commInfo_t *info, const clientOptions *options);
void ShmLoadCommObjOptions(commObj *object, const commInfo_t *source);
int ShmSetCommObjOption(commObj *object, uint8_t index, const void *value);
int ShmGetCommObjOption(commObj *object, uint8_t index, void *valueOut);
