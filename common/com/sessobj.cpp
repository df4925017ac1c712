// Session object: creation in its own memory pool, the slot table, the state machine over initialise, open,
// verb traffic, close and terminate, and the framing of verbs on the wire through the communication object.
// The receive path checks every header against the buffer it fills before a byte of the body is read.
#include "common/com/sesspriv.h"
#include "common/com/commobj.h"
#include "common/com/pstcp.h"
#include "common/com/sesscntl.h"
#include "common/com/verb.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/opt/optobj.h"
#include "common/opt/optpriv.h"
#include "common/pol/polset.h"
#include "common/unx/psextp.h"
#include "common/unx/pssec.h"
#include "common/unx/pswdfi.h"
#include "common/ut/instr.h"
#include "common/ut/linklist.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include <cstring>
#include <sys/time.h>

// Holds the life of a session: new_SessionObject, then sessInit, sessOpen, verb traffic,
// sessClose, sessTerminate and delete_SessionObject, in that order. Init, open, send, receive and
// flush look up their target state first, do the work through the communication object's functions
// and store the target only on success. A target of sTRANSERR is a refusal, and sessInit is the
// table's way out of it. A failed transfer goes through breakLink, which closes the session
// without a sign-off. The public record lives on the heap and its private part in a pool, where
// the verb buffer and the communication object are kept as offsets from the pool base.
const unsigned clientCapabilityTable[9] = {0, 1, 3, 4, 8, 5, 7, 9, 11};
// Bit 0 of a map is the top bit of byte 0. Bit 11, for example, is byte 11 / 8 = 1 under mask 11 %
// 8 = 3, which is 0x10.
const unsigned char vrkMaskTable[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

namespace {

// Rows of the transition table, one per state-changing operation.
enum Row { ROW_INIT = 0, ROW_OPEN, ROW_SIGNON, ROW_TRAFFIC, ROW_CLOSE, ROW_TERMINATE };

// The new state by operation and current state; sTRANSERR means the operation is refused.
constexpr uint32_t sessTransition[6][5] = {
    {sInit, sTRANSERR, sTRANSERR, sTRANSERR, sInit},         // initialise
    {sTRANSERR, sOpened, sTRANSERR, sTRANSERR, sTRANSERR},   // open, first step
    {sTRANSERR, sTRANSERR, sSignedOn, sTRANSERR, sTRANSERR}, // open, second step: signed on
    {sTRANSERR, sInit, sOpened, sSignedOn, sTRANSERR},       // verb traffic
    {sUninit, sInit, sInit, sInit, sTRANSERR},               // close
    {sUninit, sUninit, sTRANSERR, sTRANSERR, sTRANSERR},     // terminate
};

// Indexed by the state's value, in the same order as the columns of sessTransition; a new state
// needs an entry in both and a change of the bound 5 in nextState and sessStateName.
constexpr const char *kStateNames[5] = {"sUninit", "sInit", "sOpened", "sSignedOn", "sTRANSERR"};

constexpr const char *kPlatformName = "Linux";

// Pool sizes in kilobytes for the two verb buffer sizes.
constexpr int kPoolKB = 85;
// The private record, the verb buffer and the communication object are all taken from the one
// pool, so these two sizes have to keep pace with VB_BUFFER_SIZE and VB_LARGE_BUFFER_SIZE.
constexpr int kLargePoolKB = 1077;

// Only looks up; the caller stores the result once its work is done. ROW_CLOSE in sSignedOn gives
// sInit, while ROW_TERMINATE in sSignedOn gives sTRANSERR, so a close must come before a
// terminate.
uint32_t nextState(const sessPrivate_t *p, Row row)
{
    // A state value outside the table is answered like a refused operation instead of being used
    // as an index.
    return p->state < 5 ? sessTransition[row][p->state] : static_cast<uint32_t>(sTRANSERR);
}

// A refused operation: the session goes to sTRANSERR and the caller gets 136. The operation's own message
// has been logged by the caller.
int refuse(sessPrivate_t *p, const char *operation)
{
    // Logged before the state is overwritten, because p->state is still the state the operation
    // was refused in.
    PrintTransition(operation, p->state, sTRANSERR, 1);
    p->state = sTRANSERR;
    return RC_PROTOCOL;
}

// Gives null while commObjRef is 0; the operations test for that before they use the function
// pointers.
commObj *commOf(Sess_o *sess) { return static_cast<commObj *>(sessRefToAddr(sess, sess->priv->commObjRef)); }

void feedback(Sess_o *sess, int state)
{
    // The routine is optional: sessPtrsInit leaves it null until sessSetFeedBackRtn installs one.
    if (sess->feedback) sess->feedback(state, sess->feedbackArg);
}

void timingStart(sessPrivate_t *p)
{
    // With timing off, neither the start stamp nor xferInProgress is touched.
    if (p->timingOff) return;
    struct timeval now;
    GetTod(&now);
    p->xferStartSec = static_cast<uint32_t>(now.tv_sec);
    p->xferStartUsec = static_cast<uint32_t>(now.tv_usec);
    p->xferInProgress = 1;
}

// After a failed receive, send, flush or open: no sign-off is possible, and the session closes at once.
void breakLink(Sess_o *sess)
{
    // Has to be set before the close: sessClose would otherwise send a SignOff over the dead link,
    // that send would fail and come back here, and the two would call each other without end.
    sess->priv->linkBroken = 1;
    sess->sessClose(sess);
}

// Bits beyond the 16 bytes of a map are never set.
bool isMapBit(const unsigned char map[16], unsigned bit)
{
    // The range test comes first so that a bit of 128 or more never indexes past the 16 bytes; it
    // simply counts as not set.
    return bit < 8 * SESS_FUNCMAP_SIZE && (map[bit / 8] & vrkMaskTable[bit % 8]) != 0;
}

} // namespace

// Logs and returns, it does not stop the program, so code behind a failed assertion must leave by
// its own return.
void sessAssertFailed(const char *rule, const char *file, unsigned line)
{
    trLogPrintf(file, line, TR_SESSION, "Assertion failed: %s\n", rule);
}

unsigned char *sessGetPoolBase(const Sess_o *session) { return session ? session->poolBase : nullptr; }

// Reference 0 stands for null, which is why a zero-filled private record starts with no objects
// attached.
void *sessRefToAddr(const Sess_o *sess, uint32_t ref) { return ref ? sess->poolBase + ref : nullptr; }

// The inverse of sessRefToAddr. Null, a missing pool base and an address at or below the base all
// give 0, so a failed allocation can be passed straight in and shows up as a zero reference.
uint32_t sessAddrToRef(const Sess_o *sess, const void *address)
{
    const unsigned char *a = static_cast<const unsigned char *>(address);
    if (!a || !sess->poolBase || a <= sess->poolBase) return 0;
    uintptr_t diff = static_cast<uintptr_t>(a - sess->poolBase);
    // A distance that does not fit 32 bits gives 0 rather than a truncated offset that would lead
    // to some other place in the pool.
    return diff <= UINT32_MAX ? static_cast<uint32_t>(diff) : 0;
}

const char *sessStateName(uint32_t state) { return state < 5 ? kStateNames[state] : "(Unknown)"; }

// Ordinary transitions are written as trace points only; refused ones pass logIt as 1 and reach
// the log.
void PrintTransition(const char *operation, uint32_t from, uint32_t to, int logIt)
{
    if (logIt) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20051, operation, sessStateName(from), sessStateName(to));
    else trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20051, operation, sessStateName(from), sessStateName(to));
}

// ---- Creation and destruction

Sess_o *new_SessionObject(clientOptions *options)
{
    if (!options) {
        sessAssertFailed("options != NULL", __FILE__, __LINE__);
        return nullptr;
    }
    // This one option picks both the verb buffer size and the matching pool size, which must go
    // together.
    bool large = options->useExtendedDataVerb != 0;
    uint32_t bufferSize = large ? VB_LARGE_BUFFER_SIZE : VB_BUFFER_SIZE;
    int shared = psGetpswdA() == 0 && options->passwordAccess != 0;
    int pool = psCreateSessionPool(large ? kLargePoolKB : kPoolKB, shared);
    if (pool == MEMPOOL_INVALID) return nullptr;

    // Two owners from here on: the public record belongs to the heap and the private one to the
    // pool, so giving up a session takes both mpDestroy and VRK_FREE.
    auto *sess = static_cast<Sess_o *>(VRK_MALLOC(static_cast<int32_t>(sizeof(Sess_o))));
    auto *p = static_cast<sessPrivate_t *>(mpAlloc(pool, static_cast<int32_t>(sizeof(sessPrivate_t))));
    // Either allocation may have failed. The private record needs no release of its own, as it
    // goes with the pool.
    if (!sess || !p) {
        mpDestroy(pool);
        if (sess) VRK_FREE(sess);
        return nullptr;
    }
    // Must run before poolBase and priv are stored, because it zero-fills the whole record.
    sessPtrsInit(sess);
    sess->poolBase = static_cast<unsigned char *>(mpGetShmPoolAddr(pool));
    sess->priv = p;
    memset(p, 0, sizeof *p);
    p->poolHandle = pool;
    p->shmId = mpGetShmPoolID(pool);
    p->eventList = new_LinkedList(nullptr);
    p->state = sUninit;
    p->options.address = options;
    p->policy = new_PolicyObject(options);
    if (p->policy) p->policy->psqSendQuery = psqSendQuery;
    // The value of CT_BACKUP_CLIENT. It is below CT_FIRST_ADMIN_TYPE, so by default the session
    // signs on a node and not an administrator.
    p->signOnClientType = 4;
    p->signOnForm = 2;
    // The check further down relies on this call to have filled platformRef; a zero there makes
    // the whole creation fail.
    sessSetString(sess, SESS_STR_PLATFORM, kPlatformName);
    // Sets one bit per table entry. Bits 0, 1, 3, 4, 5 and 7 make byte 0 0xDD, and bits 8, 9 and
    // 11 make byte 1 0xD0; the order of the entries does not matter.
    for (unsigned bit : clientCapabilityTable) p->clientFuncMap[bit / 8] |= vrkMaskTable[bit % 8];

    auto *buffer = static_cast<unsigned char *>(mpAlloc(pool, static_cast<int32_t>(bufferSize)));
    // Not attempted without a buffer. Both failures end as zero references, so the single check
    // below covers them.
    commObj *comm = buffer ? commNewCommMethod(pool, sess) : nullptr;
    p->verbBufferRef = sessAddrToRef(sess, buffer);
    p->commObjRef = sessAddrToRef(sess, comm);
    p->verbBufferSize = bufferSize;
    if (!p->eventList || !p->policy || !p->verbBufferRef || !p->commObjRef || !p->platformRef) {
        // The event list and the policy object are released one by one, before the pool and the
        // public record go.
        delete_LinkedList(p->eventList);
        if (p->policy) delete_PolicyObject(p->policy);
        mpDestroy(pool);
        VRK_FREE(sess);
        return nullptr;
    }

    // With a generated password the password-file object decides whether the trusted agent is needed, and
    // the agent's area is made when it is.
    if (options->passwordAccess == 1) {
        // Sets needTA, which the next line reads, so the two cannot change places.
        sess->sessNewpswdFI(sess);
        // sessPtrsInit leaves newTcaObj null, hence the test of the slot before the call.
        if (p->needTA && sess->newTcaObj) sess->newTcaObj(sess);
    }
    return sess;
}

// Neither sessClose nor sessTerminate is called here; an open connection has to be closed by the
// caller beforehand. A null session is ignored.
void delete_SessionObject(Sess_o *sess)
{
    if (!sess) return;
    sessPrivate_t *p = sess->priv;
    if (p) {
        // The area with the semaphores lies in the pool, so they must be deleted while the pool
        // still exists.
        if (void *tca = sessRefToAddr(sess, p->tcaObjRef)) pkDeleteSemaphores(tca);
        if (p->policy) delete_PolicyObject(p->policy);
        delete_LinkedList(p->eventList);
        // Option values copied into the pool go back to the heap before the pool goes, so the options
        // object outlives the session.
        if (p->optionsCopied) {
            // Once optionsCopied is set, the options field is read as a pool offset and no longer
            // as the heap address stored at creation.
            auto *inPool = static_cast<clientOptions *>(sessRefToAddr(sess, p->options.ref));
            optionObject *owner = inPool ? inPool->owner : nullptr;
            if (owner) {
                auto *values = static_cast<clientOptions *>(VRK_MALLOC(static_cast<int32_t>(sizeof(clientOptions))));
                if (values) memcpy(values, inPool, sizeof *values);
                // Stored even when the allocation failed: the owner then holds null instead of a
                // pointer into a pool that is about to vanish.
                owner->optP = values;
                auto *privStart = reinterpret_cast<unsigned char *>(owner->privP);
                if (privStart && sessAddrToRef(sess, privStart)) {
                    auto *priv = static_cast<optPrivData *>(VRK_MALLOC(static_cast<int32_t>(sizeof(optPrivData))));
                    if (priv) memcpy(priv, owner->privP, sizeof *priv);
                    owner->privP = priv;
                }
            }
        }
        // From here on p and whatever was reached through a pool reference are gone; only the heap
        // record is left to free.
        mpDestroy(p->poolHandle);
    }
    VRK_FREE(sess);
}

void sessPtrsInit(Sess_o *sess)
{
    // Slots not assigned below, such as newTcaObj, and the feedback routine stay null, so their
    // users have to test them.
    memset(sess, 0, sizeof *sess);
    sess->sessInit = sessInit;
    sess->sessOpen = sessOpen;
    sess->sessRecvVerb = sessRecvVerb;
    sess->sessSendVerb = sessSendVerb;
    sess->sessFlushVerb = sessFlushVerb;
    sess->sessClose = sessClose;
    sess->sessTerminate = sessTerminate;
    sess->sessCacheEvent = sessCacheEvent;
    sess->sessFlushEvent = sessFlushEvent;
    // getPassword and promptPassword start out the same. sessNewpswdFI may later point getPassword
    // at the password file, while promptPassword goes on leading to the user.
    sess->getPassword = GetPassword;
    sess->promptPassword = GetPassword;
    sess->negotiateSession = NegotiateSession;
    sess->passwordExpiredGenerate = PasswordExpiredGenerate;
    sess->sessGetChar = sessGetChar;
    sess->sessGetString = sessGetString;
    sess->sessGetCharP = sessGetCharP;
    sess->sessGetBool = sessGetBool;
    sess->sessGetUint8 = sessGetUint8;
    sess->sessGetUint16 = sessGetUint16;
    sess->sessGetUint32 = sessGetUint32;
    sess->sessGetDate = sessGetDate;
    sess->sessGetVoid = sessGetVoid;
    sess->sessGetSessKey = sessGetSessKey;
    sess->sessGetServerPort = sessGetServerPort;
    sess->sessGetBufferP = sessGetBufferP;
    sess->sessGetClientUseP = sessGetClientUseP;
    sess->sessGetCommt = sessGetCommt;
    sess->sessGetCommAddrString = sessGetCommAddrString;
    sess->sessSetOpenState = sessSetOpenState;
    sess->sessSetClientUseP = sessSetClientUseP;
    sess->sessSetString = sessSetString;
    sess->sessSetBool = sessSetBool;
    sess->sessSetUint8 = sessSetUint8;
    sess->sessSetUint16 = sessSetUint16;
    sess->sessSetUint32 = sessSetUint32;
    sess->sessSetDate = sessSetDate;
    sess->sessSetVoid = sessSetVoid;
    sess->sessSetCommFuncVecIndx = sessSetCommFuncVecIndx;
    sess->sessSetSessKey = sessSetSessKey;
    sess->sessGetServerLevel = sessGetServerLevel;
    sess->sessSetServerLevel = sessSetServerLevel;
    sess->sessSetEventVector = sessSetEventVector;
    sess->sessTestEventVector = sessTestEventVector;
    sess->sessCopyFuncMap = sessCopyFuncMap;
    sess->sessTestFuncMap = sessTestFuncMap;
    sess->sessResetClientFuncMap = sessResetClientFuncMap;
    sess->sessGetPasswordAddr = sessGetPasswordAddr;
    sess->sessSetPassword = sessSetPassword;
    sess->sessClearPassword = sessClearPassword;
    sess->sessNewpswdFI = sessNewpswdFI;
    sess->sessGetpswdFIp = sessGetpswdFIp;
    sess->sessSetFeedBackRtn = sessSetFeedBackRtn;
    sess->sessTcpShutDown = sessTcpShutDown;
    sess->sessFillSCBstartUp = sessFillSCBstartUp;
    sess->sessFillSCBadmin = sessFillSCBadmin;
    sess->sessFillSCBsignon = sessFillSCBsignon;
    sess->sessFillSCBsignonE = sessFillSCBsignonE;
    sess->sessFillSCBlastCall = sessFillSCBlastCall;
    sess->sessIsOpened = sessIsOpened;
    sess->sessIsInit = sessIsInit;
    sess->sessIsSignedOn = sessIsSignedOn;
    sess->sessIsUninit = sessIsUninit;
    sess->sessIsTransErr = sessIsTransErr;
    sess->sessGetPolicy = sessGetPolicy;
    sess->sessSetPolicy = sessSetPolicy;
    // The default name lookup; SessSetVBXlate can replace it, and the trace lines call whatever
    // stands here.
    sess->verbName = SessVerbType;
    sess->SessSetVBXlate = SessSetVBXlate;
    sess->sessGetOptions = sessGetOptions;
}

// Creates the password-file object in the session's pool and chooses where passwords come from:
// the trusted agent when the object asks for it, else the object itself. new_SessionObject calls
// it for generated passwords and then looks at needTA.
int sessNewpswdFI(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return RC_INVALID_ARG;
    pswdFI_t *object = psSetUpPswdFI(sess, p->poolHandle);
    p->pswdFIRef = sessAddrToRef(sess, object);
    p->needTA = pswdFIgetneedTA(object);
    // The agent path ends here, so getPassword is not switched to pswdFGetPassword in that case.
    if (p->needTA) return psPtrsInitTCA(sess);
    sess->getPassword = pswdFGetPassword;
    // The object receives the prompting function, since getPassword now leads to the object
    // itself.
    return pswdFISetGetVer(object, sess->promptPassword);
}

void *sessGetpswdFIp(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    return p ? sessRefToAddr(sess, p->pswdFIRef) : nullptr;
}

// ---- States

int sessInit(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return RC_INVALID_ARG;
    commObj *comm = commOf(sess);
    if (!SESS_ASSERT(comm && comm->commFunc.commLoad)) return RC_COMM_UNAVAILABLE;
    // Allowed from sUninit and from sTRANSERR, which makes this call the way to recover a session
    // after a refused operation. A second call in sInit is itself refused.
    uint32_t from = p->state, to = nextState(p, ROW_INIT);
    if (to == sTRANSERR) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20052, sessStateName(from));
        return refuse(p, "sessInit");
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20001);
    // A failure is only traced, and loading goes on with what the communication object holds.
    if (setCommInfo(comm, sessGetOptions(sess), p->commMethod) != 0 && Trace[TR_SESSION])
        trPrintf(__FILE__, __LINE__, "Error returned from setCommInfo().\n");
    // The communication object keeps its own copies of these two flags, so they are handed over
    // before commLoad runs.
    comm->largeBuffers = p->largeBuffers;
    comm->linkBroken = p->linkBroken;
    int rc = comm->commFunc.commLoad(comm, p->commMethod);
    if (rc != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "sessInit(): commLoad returned %d.\n", rc);
        // The state is left as it was, so initialising can be tried again; a later success clears
        // the flag.
        p->linkBroken = 1;
        return rc;
    }
    p->linkBroken = 0;
    PrintTransition("sessInit", from, to, 0);
    p->state = to;
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20006);
    return RC_OK;
}

int sessOpen(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return RC_INVALID_ARG;
    commObj *comm = commOf(sess);
    if (!SESS_ASSERT(comm && comm->commFunc.commOpen)) return RC_COMM_UNAVAILABLE;
    // Only sInit leads on. Opening an already open session is refused and puts it into sTRANSERR,
    // although its connection was working.
    uint32_t from = p->state, to = nextState(p, ROW_OPEN);
    if (to == sTRANSERR) {
        // In sTRANSERR the cause was logged when that state was entered, so this message is left
        // out; terminate, send, receive and flush do the same.
        if (from != sTRANSERR) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20007, sessStateName(from));
        return refuse(p, "sessOpen");
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20009);
    // Done again although sessInit did it, so the options are read as they stand at the time of
    // the open.
    if (setCommInfo(comm, sessGetOptions(sess), p->commMethod) != 0 && Trace[TR_SESSION])
        trPrintf(__FILE__, __LINE__, "Error returned from setCommInfo().\n");
    int rc = comm->commFunc.commOpen(comm);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20010, rc);
        // The state is still sInit here, so this close neither sends a SignOff nor calls
        // commClose. The session stays in sInit and can be opened again.
        sess->sessClose(sess);
        return rc;
    }
    PrintTransition("sessOpen", from, to, 0);
    p->state = to;
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20012);
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20022);
    // The sign-on verbs run in the signed-on state.
    from = p->state;
    // Looked up from the state just stored, as the second row accepts sOpened only: sInit becomes
    // sOpened and then sSignedOn within one call.
    to = nextState(p, ROW_SIGNON);
    PrintTransition("sessOpen", from, to, 0);
    p->state = to;
    p->linkBroken = 0;
    return RC_OK;
}

// Closing in sUninit or sInit returns 0 and changes nothing, so a repeated close does no harm.
// From the open states it signs off, moves to sInit and closes the connection.
int sessClose(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return RC_INVALID_ARG;
    uint32_t from = p->state, to = nextState(p, ROW_CLOSE);
    if (to == sTRANSERR) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20033, sessStateName(from));
        PrintTransition("sessClose", from, to, 1);
        // Does not go through refuse, because the state is sTRANSERR already; sessInit is needed
        // to get out of it.
        return RC_PROTOCOL;
    }
    feedback(sess, sessFeedbackDone);
    if (from == sOpened || from == sSignedOn) {
        // breakLink sets this flag before it calls here, which keeps a dead link from being
        // written to again.
        if (!p->linkBroken) {
            trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20034);
            unsigned char signOff[VB_HDR_LEN];
            // The verb is a bare header, so its length equals the header length and there is no
            // body to fill.
            vbSetHeader(signOff, VB_SignOff, VB_HDR_LEN);
            // Sent while the state is still the open one. If the send fails, breakLink runs a
            // nested sessClose that already sets sInit and closes the connection, and this outer
            // call must not do so a second time.
            int rc = sess->sessSendVerb(sess, signOff);
            if (rc == 0) rc = sess->sessFlushVerb(sess);
            // A failed send or flush has already closed the session over the broken link.
            if (rc != 0) return RC_OK;
        }
        PrintTransition("sessClose", from, to, 0);
        // Stored before commClose, so the session counts as closed even when that call fails.
        p->state = to;
        commObj *comm = commOf(sess);
        if (comm) {
            // Lets commClose know whether the link was already lost.
            comm->linkBroken = p->linkBroken;
            int rc = comm->commFunc.commClose ? comm->commFunc.commClose(comm) : 0;
            if (rc != 0) {
                trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20035);
                p->linkBroken = 1;
                return rc;
            }
        }
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20036);
    return RC_OK;
}

int sessTerminate(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return RC_INVALID_ARG;
    // Only sUninit and sInit are accepted. Terminating an open session is refused and leaves it in
    // sTRANSERR.
    uint32_t from = p->state, to = nextState(p, ROW_TERMINATE);
    if (to == sTRANSERR) {
        if (from != sTRANSERR) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20037, sessStateName(from));
        return refuse(p, "sessTerminate");
    }
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20038);
    PrintTransition("sessTerminate", from, to, 0);
    // Only the state and the re-open count are reset; the pool and its objects stay, so sessInit
    // can start the same session again.
    p->state = to;
    p->reopenCount = 0;
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSION, 20040);
    return RC_OK;
}

void sessSetOpenState(Sess_o *sess)
{
    // Bypasses the transition table and takes effect from whatever state the session is in.
    if (sessPrivate_t *p = SESS_PRIV(sess)) p->state = sOpened;
}

vrBool_t sessIsUninit(Sess_o *sess) { return sessGetUint8(sess, SESS_U8_STATE) == sUninit ? bTrue : bFalse; }
vrBool_t sessIsInit(Sess_o *sess) { return sessGetUint8(sess, SESS_U8_STATE) == sInit ? bTrue : bFalse; }
vrBool_t sessIsOpened(Sess_o *sess) { return sessGetUint8(sess, SESS_U8_STATE) == sOpened ? bTrue : bFalse; }
// True as soon as sessOpen succeeds, before the sign-on verbs are exchanged, so it does not by
// itself prove that the server has accepted the user.
vrBool_t sessIsSignedOn(Sess_o *sess) { return sessGetUint8(sess, SESS_U8_STATE) == sSignedOn ? bTrue : bFalse; }
vrBool_t sessIsTransErr(Sess_o *sess) { return sessGetUint8(sess, SESS_U8_STATE) == sTRANSERR ? bTrue : bFalse; }

// ---- Verb traffic

int sessSendVerb(Sess_o *sess, const unsigned char *verb)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return RC_INVALID_ARG;
    commObj *comm = commOf(sess);
    if (!SESS_ASSERT(comm && comm->commFunc.commWrite)) return RC_COMM_UNAVAILABLE;
    // Traffic keeps sInit, sOpened and sSignedOn as they are; only sUninit and sTRANSERR are
    // refused.
    uint32_t from = p->state, to = nextState(p, ROW_TRAFFIC);
    if (to == sTRANSERR) {
        if (from != sTRANSERR) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20027, sessStateName(from));
        return refuse(p, "sessSendVerb");
    }
    // No verb is longer than the session's buffer: a header that says more would send what lies behind it.
    const vbHeader_t h = vbGetHeader(verb);
    // Nothing has been written yet, so the link and the state stay untouched and the caller merely
    // gets the code. With a header of 4 bytes, a stated length of 3 is refused here.
    if (h.length < h.headerLen || h.length > p->verbBufferSize) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION,
                    "sessSendVerb(): verb type %u of %u bytes does not fit a verb of %u to %u bytes.\n", h.type,
                    h.length, h.headerLen, p->verbBufferSize);
        return RC_PROTOCOL;
    }
    feedback(sess, sessFeedbackSend);
    timingStart(p);
    trPrintInstr(1);
    if (Trace[TR_SESSVERB]) trNlsPrintf(__FILE__, __LINE__, 20768, h.length, h.type, sess->verbName(h.type));
    // Passwords stay out of the communication dumps.
    const vbInfo_t *info = vbInfo(h.type);
    // Taken from the verb's table entry; a type without an entry gives 0.
    comm->dumpSecretFrom = info ? info->secretFrom : 0;
    int rc = comm->commFunc.commWrite(comm, verb, h.length);
    // Reset at once, so that the mark of this verb does not carry over to a later transfer.
    comm->dumpSecretFrom = 0;
    trPrintInstr(2);
    p->xferInProgress = 0;
    if (rc != 0) {
        trNlsTracePoint(__FILE__, __LINE__, TR_SESSVERB, 20772);
        trNlsTracePoint(__FILE__, __LINE__, TR_SESSVERB, 20773);
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20028, rc);
        // After this the session is closed. The return that follows matters, because storing the
        // target state further down would mark the closed session as open again.
        breakLink(sess);
        return rc;
    }
    if (Trace[TR_SESSVERB]) {
        if (trIsCommTracingEnabled()) trNlsPrintf(__FILE__, __LINE__, 20770, h.length, h.type, sess->verbName(h.type));
        else trNlsPrintf(__FILE__, __LINE__, 20771);
    }
    feedback(sess, sessFeedbackDone);
    p->state = to;
    return RC_OK;
}

namespace {

// The order is the precedence: a hold gives 0, then commTimeOut, then answerWait, then the
// default. With commTimeOut 60 and answerWait 30 the result is 60.
uint32_t answerWaitOf(const sessPrivate_t *p)
{
    if (p->answerHold) return 0;
    if (p->commTimeOut) return p->commTimeOut;
    return p->answerWait ? p->answerWait : SESS_ANSWER_WAIT_DEFAULT;
}

} // namespace

void sessSetAnswerWait(Sess_o *sess, uint32_t seconds)
{
    // A value of 0 brings back the default, and a nonzero commTimeOut still wins over whatever is
    // set here.
    if (sessPrivate_t *p = SESS_PRIV(sess)) p->answerWait = seconds;
}

// The bits are independent, so several holders can overlap: with bits 1 and 2 set, releasing 1
// leaves 2, and the wait stays 0 until that one is released too.
void sessHoldAnswers(Sess_o *sess, uint32_t bits, bool on)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    if (on) p->answerHold |= bits;
    else p->answerHold &= ~bits;
}

uint32_t sessAnswerWait(Sess_o *sess)
{
    const sessPrivate_t *p = SESS_PRIV(sess);
    return p ? answerWaitOf(p) : SESS_ANSWER_WAIT_DEFAULT;
}

uint32_t sessAnswerTimedOut(Sess_o *sess)
{
    commObj *comm = SESS_PRIV(sess) ? commOf(sess) : nullptr;
    // 0 also when there is no session or no communication object.
    return comm ? comm->answerTimedOut : 0;
}

int sessConnectFailure(Sess_o *sess, const char **address, int32_t *port)
{
    commObj *comm = SESS_PRIV(sess) ? commOf(sess) : nullptr;
    commInfo_t *info = comm ? commGetCommInfo(comm) : nullptr;
    // On a return of 0 the two outputs are not written, so callers may read them only after a
    // nonzero result.
    if (!info || comm->connectErrno == 0) return 0;
    *address = info->tcp.serverAddr;
    *port = info->tcp.serverPort;
    // The address handed out belongs to the communication information and is not a copy made for
    // the caller.
    return comm->connectErrno;
}

// Reads one verb in up to three steps: the short header, the rest of an extended header, and the
// body. Except for a refused state, each failure breaks the link, since the position in the byte
// stream can no longer be relied on. The session is then closed when the caller gets the code.
int sessRecvVerb(Sess_o *sess, unsigned char *buffer, uint32_t bufferSize)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return RC_INVALID_ARG;
    commObj *comm = commOf(sess);
    if (!SESS_ASSERT(comm && comm->commFunc.commRead)) return RC_COMM_UNAVAILABLE;
    uint32_t from = p->state, to = nextState(p, ROW_TRAFFIC);
    if (to == sTRANSERR) {
        if (from != sTRANSERR) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20023, sessStateName(from));
        return refuse(p, "sessRecvVerb");
    }
    timingStart(p);
    trPrintInstr(3);
    if (Trace[TR_SESSVERB]) {
        if (trIsCommTracingEnabled()) trNlsPrintf(__FILE__, __LINE__, 20761);
        else trNlsPrintf(__FILE__, __LINE__, 20762);
    }
    feedback(sess, sessFeedbackRecv);

    // The wait is bounded for the answer's first bytes and for every pause within it.
    comm->answerWait = answerWaitOf(p);
    // The header is read aside and checked before anything is written to the caller's buffer.
    unsigned char head[VB_EXT_HDR_LEN];
    // Just the short header, because its type byte decides whether more header follows.
    int rc = comm->commFunc.commRead(comm, head, VB_HDR_LEN);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20024, rc);
        breakLink(sess);
        return rc;
    }
    if (Trace[TR_SESSION])
        trPrintf(__FILE__, __LINE__, "sessRecvVerb(): length=%04x, verb=%02x, magic=%02x\n", GetTwo(head), head[2],
                 head[3]);
    // A wrong magic byte means that these bytes are not the start of a verb, and there is no way
    // to find the next one in the stream.
    if (head[3] != VB_MAGIC) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSVERB, "sessRecvVerb(): Invalid verb received.\n");
        trLogPrintf(__FILE__, __LINE__, TR_SESSION, "sessRecvVerb(): length=%04x, verb=%02x,magic=%02x\n", GetTwo(head),
                    head[2], head[3]);
        breakLink(sess);
        return RC_PROTOCOL;
    }
    if (head[2] == VB_ExtendedHeader) {
        // Completes the header in the same array, so vbGetHeader below sees it whole.
        rc = comm->commFunc.commRead(comm, head + VB_HDR_LEN, VB_EXT_HDR_LEN - VB_HDR_LEN);
        if (rc != 0) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20024, rc);
            breakLink(sess);
            return rc;
        }
    }
    vbHeader_t h = vbGetHeader(head);
    // Both bounds are needed. A length above bufferSize would overrun the caller's buffer, and one
    // below the header length would make the unsigned subtraction for the body wrap to a huge
    // count. Unlike in sessSendVerb the link is given up, because the unread body would otherwise
    // be taken for the next header.
    if (h.length < h.headerLen || h.length > bufferSize) {
        trLogPrintf(__FILE__, __LINE__, TR_SESSION,
                    "sessRecvVerb(): verb type %u of %u bytes does not fit a verb of %u to %u bytes.\n", h.type,
                    h.length, h.headerLen, bufferSize);
        breakLink(sess);
        return RC_PROTOCOL;
    }
    // Fits, since the check above gives headerLen <= length <= bufferSize.
    memcpy(buffer, head, h.headerLen);
    // A verb that is only a header has no body to read, and rc keeps the 0 of the last header
    // read.
    if (h.length > h.headerLen) rc = comm->commFunc.commRead(comm, buffer + h.headerLen, h.length - h.headerLen);
    trPrintInstr(4);
    p->xferInProgress = 0;
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20025, rc);
        breakLink(sess);
        return rc;
    }
    if (Trace[TR_SESSVERB] && trIsCommTracingEnabled())
        trNlsPrintf(__FILE__, __LINE__, 20765, h.length, h.type, sess->verbName(h.type));
    // This hold covers one answer: it is dropped only after a complete verb, and other hold bits
    // stay.
    p->answerHold &= ~SESS_HOLD_NEXT;
    feedback(sess, sessFeedbackDone);
    p->state = to;
    return RC_OK;
}

int sessFlushVerb(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return RC_INVALID_ARG;
    commObj *comm = commOf(sess);
    if (!SESS_ASSERT(comm && comm->commFunc.commFlush)) return RC_COMM_UNAVAILABLE;
    uint32_t from = p->state, to = nextState(p, ROW_TRAFFIC);
    if (to == sTRANSERR) {
        if (from != sTRANSERR) trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20030, sessStateName(from));
        return refuse(p, "sessFlushVerb");
    }
    feedback(sess, sessFeedbackSend);
    timingStart(p);
    // Pushes out what earlier sends have left in the communication layer; sessClose relies on it
    // to get the SignOff onto the wire.
    int rc = comm->commFunc.commFlush(comm);
    if (rc != 0) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_SESSION, 20031);
        // Closes the session, so the target state must not be stored after it.
        breakLink(sess);
        return rc;
    }
    p->xferInProgress = 0;
    trNlsTracePoint(__FILE__, __LINE__, TR_SESSVERB, 20032);
    feedback(sess, sessFeedbackDone);
    p->state = to;
    return RC_OK;
}

// ---- Cached verbs

int sessCacheEvent(Sess_o *sess, unsigned char *verb)
{
    TRACE(TR_ENTER, "Entering function: sessCacheEvent()\n");
    sessPrivate_t *p = SESS_PRIV(sess);
    // Added at the bottom, so sessFlushEvent, which walks from the head, sends the verbs in the
    // order they were cached.
    if (p && p->eventList) p->eventList->llInsertAtBottom(p->eventList, verb);
    return RC_OK;
}

int sessFlushEvent(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p || !p->eventList || p->eventList->llIsEmpty(p->eventList)) return RC_OK;
    LinkedList_t *list = p->eventList;
    for (llNode_t *n = list->head; n; n = list->llGetNextItem(list, n))
        sess->sessSendVerb(sess, static_cast<const unsigned char *>(list->llGetData(list, n)));
    // Emptied only after the walk, as the loop still needs each node to find the next.
    list->llDeleteAllItems(list);
    return RC_OK;
}

void sessSetFeedBackRtn(Sess_o *sess, sessFeedback_t routine, void *argument)
{
    if (!SESS_PRIV(sess)) return;
    // A null routine switches the notices off again; the argument is passed back to the routine
    // unchanged.
    sess->feedback = routine;
    sess->feedbackArg = argument;
}

// ---- Names

const char *SessVerbType(unsigned type)
{
    // Types outside 3 to 256 are not looked up at all and give "(Unknown)", as does an entry
    // without a name, so the result can be printed without a test.
    const vbInfo_t *info = type >= 3 && type <= 256 ? vbInfo(type) : nullptr;
    return info && info->name ? info->name : "(Unknown)";
}

void SessSetVBXlate(Sess_o *sess, sessVerbName_t function)
{
    // A null function is ignored, because the traffic code calls verbName without testing it.
    if (SESS_PRIV(sess) && function) sess->verbName = function;
}

// ---- Function maps and the event vector

void sessCopyFuncMap(Sess_o *sess, const unsigned char map[16])
{
    // The caller must supply the full map, as SESS_FUNCMAP_SIZE bytes are read whatever it holds.
    // This is the server's map, which sessTestFuncMap reads; the client's own map is kept apart.
    if (sessPrivate_t *p = SESS_PRIV(sess)) memcpy(p->serverFuncMap, map, SESS_FUNCMAP_SIZE);
}

vrBool_t sessTestFuncMap(Sess_o *sess, unsigned bit)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    // The number is first reduced to 0 to 255, so 267 tests bit 11, and 128 to 255 are answered
    // bFalse by isMapBit.
    return p && isMapBit(p->serverFuncMap, bit % 256) ? bTrue : bFalse;
}

void sessResetClientFuncMap(Sess_o *sess, unsigned bit)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    bit %= 256;
    // Withdraws one capability set at creation: clearing bit 11 turns byte 1 from 0xD0 into 0xC0.
    // Bits beyond the map are ignored.
    if (p && bit < 8 * SESS_FUNCMAP_SIZE)
        p->clientFuncMap[bit / 8] &= static_cast<unsigned char>(~vrkMaskTable[bit % 8]);
}

void sessSetEventVector(Sess_o *sess, const unsigned char *vector, uint16_t size)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    if (!p) return;
    // Cleared before the size is checked, so a vector of the wrong size leaves no event set
    // instead of the previous vector.
    memset(p->eventVector, 0, sizeof p->eventVector);
    if (size == SESS_EVENTVEC_SIZE && vector) {
        memcpy(p->eventVector, vector, SESS_EVENTVEC_SIZE);
    } else if (Trace[TR_SESSION]) {
        trPrintf(__FILE__, __LINE__, "Unable to set event vector, vector size %d does not agree with passed size %d\n",
                 static_cast<int>(SESS_EVENTVEC_SIZE), static_cast<int>(size));
    }
}

vrBool_t sessTestEventVector(Sess_o *sess, uint16_t event)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    // SESS_EVENT_END itself is outside the range. The test also keeps the subtraction below from
    // going negative.
    if (!p || event < SESS_EVENT_FIRST || event >= SESS_EVENT_END) return bFalse;
    unsigned bit = event - SESS_EVENT_FIRST;
    // Events count from SESS_EVENT_FIRST: the one 9 above it is byte 1 under mask 0x40.
    return (p->eventVector[bit / 8] & vrkMaskTable[bit % 8]) ? bTrue : bFalse;
}

int sessTcpShutDown(Sess_o *sess)
{
    sessPrivate_t *p = SESS_PRIV(sess);
    commObj *comm = p ? commOf(sess) : nullptr;
    // Acts on the connection alone; the session's state and linkBroken are not changed here.
    return comm ? psTcpShutDown(comm) : RC_INVALID_ARG;
}
