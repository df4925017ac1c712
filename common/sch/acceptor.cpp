// The prompted-mode listener. The acceptor's listening object and every inbound object live in pools of their
// own, each large enough for one communication object and its information block, so that an inbound connection
// is released whole with its pool. The scheduler's wait accepts straight into its session's communication
// object, reads the contact verb, and closes the inbound session without a sign-off.
// This object links into the command-line client's library (vrkclc).
#include "common/sch/acceptor.h"
#include "common/com/commobj.h"
#include "common/com/sessobj.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nllog.h"
#include "common/sch/schverb.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"

struct acceptorPriv_t {
    commObj *listener;
    acceptorSessFunc_t sessionFunction;
    void *sessionArg;
    int pool;
    uint16_t method;
    int32_t nonBlocking;
    clientOptions *options;
};

namespace {

constexpr uint32_t kListenerRetrySeconds = 5;

// Pool chunks that hold one communication object and its information block with the pool's own overhead.
int poolKB()
{
    size_t bytes = sizeof(commObj) + sizeofCommInfo() + 2 * MP_ALIGN + MP_CHUNK_HEAD;
    return static_cast<int>((bytes + 1023) / 1024);
}

// Loads the method into the object and fills its communication information (acceptorInit step 2).
int fillCommInfo(acceptorPriv_t *p, commObj *comm, const commInfo_t *optionBlock)
{
    if (optionBlock != nullptr) {
        if (p->method != COMM_METHOD_TCPIP) return RC_COMM_UNAVAILABLE;
        TcpLoadCommObjOptions(comm, optionBlock);
        return 0;
    }
    if (p->options == nullptr) return RC_INVALID_ARG;
    return setCommInfo(comm, p->options, p->method);
}

int acceptorInit(AcceptorObj *acceptor, const commInfo_t *optionBlock)
{
    acceptorPriv_t *p = acceptor->priv;
    int rc = commLoad(p->listener, p->method);
    if (rc != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_ERROR, "acceptorInit: Error %d loading comm object.\n", rc);
        return rc;
    }
    rc = fillCommInfo(p, p->listener, optionBlock);
    if (rc != 0) return rc;
    rc = commInitInbound(p->listener);
    if (rc != 0) trLogPrintf(__FILE__, __LINE__, TR_ERROR, "acceptorInit: Error %d initializing comm object.\n", rc);
    return rc;
}

int acceptOne(AcceptorObj *acceptor, commObj *into)
{
    acceptorPriv_t *p = acceptor->priv;
    int rc = commAcceptInbound(p->listener, into, p->nonBlocking);
    if (rc != 0) trLogPrintf(__FILE__, __LINE__, TR_ERROR, "acceptOne: Error %d accepting inbound connection\n", rc);
    return rc;
}

int acceptorLoop(AcceptorObj *acceptor, threadStarter_t *starter, const commInfo_t *optionBlock)
{
    acceptorPriv_t *p = acceptor->priv;
    for (;;) {
        commObj *comm = nullptr;
        int pool = MEMPOOL_INVALID;
        int rc = createInboundCommObject(p, &comm, &pool, optionBlock);
        if (rc != 0) return rc;
        rc = commAcceptInbound(p->listener, comm, p->nonBlocking);
        if (rc != 0) {
            trLogPrintf(__FILE__, __LINE__, TR_ERROR, "Error %d accepting inbound connection\n", rc);
            mpDestroy(pool);
            continue;
        }
        TRACE(TR_COMM, "Incoming connection accepted\n");
        auto *conn = static_cast<acceptorConn_t *>(VRK_MALLOC(static_cast<int32_t>(sizeof(acceptorConn_t))));
        if (conn == nullptr) {
            trLogPrintf(__FILE__, __LINE__, TR_ERROR, "Error allocating %d bytes of memory.\n",
                        static_cast<int>(sizeof(acceptorConn_t)));
            commClose(comm);
            mpDestroy(pool);
            continue;
        }
        *conn = {comm, pool, p->sessionArg};
        rc = starter->start(starter, p->sessionFunction, conn, 0, "Session Function");
        if (rc != 0) {
            commClose(comm);
            mpDestroy(pool);
            VRK_FREE(conn);
            trLogPrintf(__FILE__, __LINE__, TR_GENERAL, "Error %d starting session thread.\n", rc);
        }
    }
}

int acceptorTerm(AcceptorObj *acceptor)
{
    int rc = commTerminateInbound(acceptor->priv->listener);
    if (rc != 0) trLogPrintf(__FILE__, __LINE__, TR_ERROR, "acceptorTerm: Error %d terminating connection\n", rc);
    return rc;
}

int acceptorGetValue(AcceptorObj *acceptor, int valueNumber, char *out)
{
    if (valueNumber != ACCEPTOR_VALUE_ADDRESS && valueNumber != ACCEPTOR_VALUE_PORT) return 0;
    return commGetValue(acceptor->priv->listener, static_cast<unsigned>(valueNumber), out);
}

} // namespace

AcceptorObj *new_AcceptorObj(acceptorSessFunc_t function, void *sessionArg, uint16_t method, int32_t nonBlocking,
                             clientOptions *options)
{
    int pool = mpCreate(poolKB());
    if (pool == MEMPOOL_INVALID) {
        trLogPrintf(__FILE__, __LINE__, TR_ERROR, "new_AcceptorObj: Error allocating memory pool\n");
        return nullptr;
    }
    auto *acceptor = static_cast<AcceptorObj *>(VRK_MALLOC(static_cast<int32_t>(sizeof(AcceptorObj))));
    auto *priv = static_cast<acceptorPriv_t *>(VRK_MALLOC(static_cast<int32_t>(sizeof(acceptorPriv_t))));
    commObj *listener = acceptor && priv ? commNewCommMethod(pool, nullptr) : nullptr;
    if (listener == nullptr) {
        trLogPrintf(__FILE__, __LINE__, TR_ERROR,
                    "new_AcceptorObj: Error: Insufficient memory to allocate comm object.\n");
        if (acceptor) VRK_FREE(acceptor);
        if (priv) VRK_FREE(priv);
        mpDestroy(pool);
        return nullptr;
    }
    *priv = {listener, function, sessionArg, pool, method, nonBlocking, options};
    *acceptor = {acceptorInit, acceptOne, acceptorLoop, acceptorTerm, acceptorGetValue, priv};
    return acceptor;
}

void delete_AcceptorObj(AcceptorObj *acceptor)
{
    if (acceptor == nullptr) return;
    if (acceptor->priv) {
        if (acceptor->priv->pool != MEMPOOL_INVALID) mpDestroy(acceptor->priv->pool);
        VRK_FREE(acceptor->priv);
    }
    VRK_FREE(acceptor);
}

int createInboundCommObject(acceptorPriv_t *priv, commObj **out, int *poolOut, const commInfo_t *optionBlock)
{
    int pool = mpCreate(poolKB());
    if (pool == MEMPOOL_INVALID) {
        trLogPrintf(__FILE__, __LINE__, TR_ERROR, "createInboundCommObject: Error allocating memory pool\n");
        return RC_NO_MEMORY;
    }
    commObj *comm = commNewCommMethod(pool, nullptr);
    if (comm == nullptr) {
        trLogPrintf(__FILE__, __LINE__, TR_ERROR,
                    "createInboundCommObject: Error: Insufficient memory to allocate comm object.\n");
        mpDestroy(pool);
        return RC_NO_MEMORY;
    }
    int rc = commLoad(comm, priv->method);
    if (rc != 0) {
        trLogPrintf(__FILE__, __LINE__, TR_ERROR, "createInboundCommObject: Error %d loading comm object.\n", rc);
        mpDestroy(pool);
        return rc;
    }
    rc = fillCommInfo(priv, comm, optionBlock);
    if (rc != 0) {
        mpDestroy(pool);
        return rc;
    }
    *out = comm;
    *poolOut = pool;
    return 0;
}

void CloseSchedSession(Sess_o *sess)
{
    if (sess->sessIsSignedOn(sess) || sess->sessIsOpened(sess)) sess->sessClose(sess);
    sess->sessTerminate(sess);
}

int WaitForServerTap(Sess_o *sess, AcceptorObj *listener, int32_t *running)
{
    for (;;) {
        // The session starts every round uninitialised: the set-up below initialises it afresh.
        CloseSchedSession(sess);
        (void)cuInboundInit(sess);
        commObj *comm = sess->sessGetCommt(sess);
        int rc = listener->acceptOne(listener, comm);
        while (rc == COMM_RC_FAILURE) {
            listener->acceptorTerm(listener);
            psSuspendCPU(kListenerRetrySeconds);
            if (listener->acceptorInit(listener, nullptr) == 0) rc = listener->acceptOne(listener, comm);
        }
        if (rc == RC_ABORT_BY_USER) {
            *running = 0;
            CloseSchedSession(sess);
            return rc;
        }
        if (rc == 0) {
            LogSchedMsg("TCP/IP accepted connection from server.\n");
            sess->sessSetOpenState(sess);
            rc = cuRecvSchedPing(sess);
        }
        // The inbound session never signed on: it ends without a sign-off.
        sess->sessSetUint8(sess, SESS_U8_LINKBROKEN, 1);
        sess->sessClose(sess);
        if (rc == 0) {
            CloseSchedSession(sess);
            return 0;
        }
    }
}
