// Communication object: creation in the session's pool, the generic dispatchers, the method loader and the
// process-wide table of start and end functions. Only TCP/IP has a driver here (common/com/tcpdrv.h).
#include "common/com/commobj.h"
#include "common/com/tcpdrv.h"
#include "common/mem/mempool.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <cstring>

// A session's communication object is built in two stages: commNewCommMethod allocates it and
// binds the generic dispatchers, then commLoad fills the method vector they forward to. Until
// commLoad succeeds the method vector is empty and the dispatchers answer with fixed defaults
// instead of reaching a driver. setCommInfo fills the object's option block, which is found
// through an offset so that it resolves in whichever process maps the pool. The table below is
// shared by the whole process: commLoad registers the driver's start and end functions in it, the
// first load runs the start, and commGlobalTerminate runs the end.
commGlobalEntry_t commGlobalFunctionTable[COMM_GLOBAL_ROWS][2];

namespace {

uintptr_t poolBaseOf(const Sess_o *session)
{
    // Without a session (an object not yet bound) offsets count from address 0, which makes them plain addresses.
    return session ? reinterpret_cast<uintptr_t>(sessGetPoolBase(session)) : 0;
}

// Row 0 exists in the table but is never used, so a method number can index it directly: 13 is
// accepted, 0 and 14 are refused.
bool validRow(uint16_t method) { return method >= 1 && method < COMM_GLOBAL_ROWS; }

} // namespace

commObj *commNewCommMethod(int pool, Sess_o *session)
{
    auto *object = static_cast<commObj *>(mpAlloc(pool, static_cast<int32_t>(sizeof(commObj))));
    if (!object) return nullptr;
    memset(object, 0, sizeof *object);
    auto *info = static_cast<commInfo_t *>(mpAlloc(pool, static_cast<int32_t>(sizeofCommInfo())));
    if (!info) return nullptr;
    memset(info, 0, sizeofCommInfo());
    object->pool = pool;
    object->session = session;
    // Stored relative to the pool base. With the pool at 0x10000 and the block at 0x10450 the
    // offset is 0x450, and a process that maps the pool at 0x70000 finds the block at 0x70450.
    object->commInfoRef = reinterpret_cast<uintptr_t>(info) - poolBaseOf(session);
    commNewCommLoad(object);
    return object;
}

void commNewCommLoad(commObj *object)
{
    object->methodVec = commMethodVec_t{};
    // The initialisers are positional and must follow the field order of commFunc_t. Several
    // neighbours, such as commFlush and commClose, have the same signature, so swapping them would
    // still compile.
    object->commFunc = commFunc_t{
        commLoad,
        commInit,
        commOpen,
        commRead,
        commReadAvailable,
        commWrite,
        commFlush,
        commClose,
        commAbort,
        commTerminate,
        commInitInbound,
        commAcceptInbound,
        commTerminateInbound,
        commGetValue,
        commLoadCommOptions,
        commSetCommOption,
        commGetCommOption,
        commGetLastError,
    };
}

// commInfoRef is left as it is, so the new session must refer to the same pool the offset was
// measured in. An object created without a session holds a plain address there, which must not be
// read as an offset.
void commSetSessPtr(commObj *object, Sess_o *session) { object->session = session; }

commInfo_t *commGetCommInfo(commObj *object)
{
    if (!object || object->commInfoRef == 0) return nullptr;
    if (!object->session) return reinterpret_cast<commInfo_t *>(object->commInfoRef);
    return reinterpret_cast<commInfo_t *>(object->commInfoRef + poolBaseOf(object->session));
}

size_t sizeofCommInfo() { return COMM_INFO_SIZE; }

int setCommInfo(commObj *object, const clientOptions *options, uint16_t method)
{
    struct Loaders {
        uint16_t method;
        void (*load)(commInfo_t *, const clientOptions *);
        void (*loadObject)(commObj *, const commInfo_t *);
    };
    // Options can be loaded for more methods than commLoad accepts, so success in setCommInfo does
    // not mean that the method has a driver.
    static constexpr Loaders loaders[] = {
        {COMM_METHOD_TCPIP, TcpLoadOptions, TcpLoadCommObjOptions},
        {COMM_METHOD_SNALU62, CpicLoadOptions, CpicLoadCommObjOptions},
        {COMM_METHOD_IPXSPX, IpxLoadOptions, IpxLoadCommObjOptions},
        {COMM_METHOD_NETBIOS, NbLoadOptions, NbLoadCommObjOptions},
        {COMM_METHOD_NAMEDPIPES, NpLoadOptions, NpLoadCommObjOptions},
        {COMM_METHOD_SHAREDMEM, ShmLoadOptions, ShmLoadCommObjOptions},
    };
    TRACE(TR_COMMDETAIL, "setCommInfo: Entry: Getting information for communication method %d.\n", method);
    for (const Loaders &l : loaders) {
        if (l.method != method) continue;
        commInfo_t *info = commGetCommInfo(object);
        if (!info || !options) return RC_INVALID_ARG;
        // The object's own block is both target and source: after it the object holds the option values.
        l.load(info, options);
        l.loadObject(object, info);
        TRACE(TR_COMMDETAIL, "setCommInfo: Exit.\n");
        return 0;
    }
    return RC_COMM_UNAVAILABLE;
}

// The destination keeps its own session, vectors and method number. The option block is skipped
// when either object has none or when both resolve to the same block, since memcpy must not be
// given overlapping memory.
void commCopyComm(commObj *source, commObj *destination)
{
    memcpy(destination->methodArea, source->methodArea, sizeof destination->methodArea);
    commInfo_t *from = commGetCommInfo(source);
    commInfo_t *to = commGetCommInfo(destination);
    if (from && to && from != to) memcpy(to, from, sizeofCommInfo());
}

// Releases nothing: the object and its option block stay in the pool they came from.
int commDestroyCommMethod() { return 0; }

void commInitGlobalFuncTable()
{
    for (int row = 1; row < COMM_GLOBAL_ROWS; row++)
        for (auto &entry : commGlobalFunctionTable[row]) entry = commGlobalEntry_t{};
}

int commInstallGlobalFunc(uint16_t method, int which, commGlobalFunc_t function)
{
    if (!validRow(method) || (which != COMM_GLOBAL_START && which != COMM_GLOBAL_END)) return 0;
    commGlobalEntry_t &entry = commGlobalFunctionTable[method][which];
    // The first function stored wins. The result 1 therefore also tells commLoad that this is the
    // first load of the method in the process.
    if (entry.function) return 0;
    entry.function = function;
    return 1;
}

int commCallGlobalFunc(uint16_t method, int which)
{
    if (!validRow(method) || (which != COMM_GLOBAL_START && which != COMM_GLOBAL_END)) return 0;
    commGlobalEntry_t &entry = commGlobalFunctionTable[method][which];
    // The called mark stays until commInitGlobalFuncTable clears the table, so repeated
    // terminations do not run the end function again.
    if (!entry.function || entry.called) return 0;
    int rc = entry.function(method);
    entry.called = 1;
    return rc;
}

void commGlobalTerminate()
{
    // Rows without an end function just return 0, so the loop need not know which methods were
    // loaded.
    for (unsigned method = 1; method < COMM_GLOBAL_ROWS; method++) commTerminate(method);
}

// One thread per process: nothing to lock.
void commMutexInit() {}
void commMutexDestroy() {}

int commLoad(commObj *object, unsigned methodArg)
{
    auto method = static_cast<uint16_t>(methodArg);
    if (method != COMM_METHOD_TCPIP) {
        // Drops any vector from an earlier load, so the dispatchers fall back to their defaults
        // rather than reach the previous driver.
        object->methodVec = commMethodVec_t{};
        return RC_COMM_UNAVAILABLE;
    }
    // Also positional, with the empty leading slot first. The start and end entries are not called
    // through this vector; commInit and commTerminate go through the process-wide table.
    object->methodVec = commMethodVec_t{
        nullptr,
        TcpInit,
        TcpOpen,
        TcpRead,
        TcpReadAvailable,
        TcpWrite,
        TcpFlush,
        TcpClose,
        TcpAbort,
        TcpEnd,
        TcpInitInbound,
        TcpAcceptInbound,
        TcpTerminateInbound,
        TcpGetValue,
        TcpLoadCommObjOptions,
        TcpSetCommObjOption,
        TcpGetCommObjOption,
        TcpGetLastError,
    };
    object->method = method;
    // Registered before the start runs, so commGlobalTerminate calls the end whatever the start
    // returned. The result is ignored because on later loads the entry is already filled.
    commInstallGlobalFunc(method, COMM_GLOBAL_END, TcpEnd);
    // A method already loaded by an earlier session of this process has run its set-up.
    if (!commInstallGlobalFunc(method, COMM_GLOBAL_START, TcpInit)) return 0;
    return object->commFunc.commInit ? object->commFunc.commInit(method) : commInit(method);
}

int commInit(unsigned method) { return commCallGlobalFunc(static_cast<uint16_t>(method), COMM_GLOBAL_START); }

int commTerminate(unsigned method) { return commCallGlobalFunc(static_cast<uint16_t>(method), COMM_GLOBAL_END); }

// Without a loaded method this returns 0, the same as success; the result of commLoad is what
// tells the two apart.
int commOpen(commObj *object) { return object->methodVec.open ? object->methodVec.open(object) : 0; }

int commRead(commObj *object, void *buffer, uint32_t length)
{
    return object->methodVec.read ? object->methodVec.read(object, buffer, length) : 0;
}

int commReadAvailable(commObj *object, void *buffer, uint32_t length, int *rcOut)
{
    *rcOut = -1;
    return object->methodVec.readAvailable ? object->methodVec.readAvailable(object, buffer, length, rcOut) : -1;
}

int commWrite(commObj *object, const void *buffer, uint32_t length)
{
    return object->methodVec.write ? object->methodVec.write(object, buffer, length) : 0;
}

int commFlush(commObj *object) { return object->methodVec.flush ? object->methodVec.flush(object) : 0; }

int commClose(commObj *object) { return object->methodVec.close ? object->methodVec.close(object) : 0; }

// The driver's abort returns a code, but it is dropped here because the generic signature is void.
void commAbort(commObj *object)
{
    if (object->methodVec.abort) object->methodVec.abort(object);
}

int commInitInbound(commObj *object)
{
    return object->methodVec.initInbound ? object->methodVec.initInbound(object) : 0;
}

int commAcceptInbound(commObj *listenObj, commObj *newObj, int nonBlocking)
{
    // The listening object's driver does the work; the vector of newObj is neither consulted nor
    // filled here.
    return listenObj->methodVec.acceptInbound ? listenObj->methodVec.acceptInbound(listenObj, newObj, nonBlocking) : 0;
}

int commTerminateInbound(commObj *object)
{
    return object->methodVec.terminateInbound ? object->methodVec.terminateInbound(object) : 0;
}

int commGetValue(commObj *object, unsigned code, char *out)
{
    // The code is cut to its low byte before the driver sees it: 0x101 arrives as 1.
    return object->methodVec.getValue ? object->methodVec.getValue(object, static_cast<uint8_t>(code), out) : 1;
}

void commLoadCommOptions(commObj *object, const commInfo_t *source)
{
    if (object->methodVec.loadOptions) object->methodVec.loadOptions(object, source);
}

int commSetCommOption(commObj *object, unsigned index, const void *value)
{
    return object->methodVec.setOption ? object->methodVec.setOption(object, static_cast<uint8_t>(index), value) : 1;
}

int commGetCommOption(commObj *object, unsigned index, void *valueOut)
{
    return object->methodVec.getOption ? object->methodVec.getOption(object, static_cast<uint8_t>(index), valueOut) : 1;
}

int commGetLastError(commObj *object) { return object->methodVec.lastError ? object->methodVec.lastError(object) : 0; }
