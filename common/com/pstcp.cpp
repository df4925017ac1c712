// Socket layer of the TCP/IP driver: the per-object socket function table, the wrappers the driver calls (routed
// through a secure-sockets object for method 13), readiness waits, non-blocking set-up and the process-wide data.
#include "common/com/pstcp.h"
#include "common/com/commobj.h"
#include "common/com/psskit.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

static_assert(sizeof(tcpCommState_t) <= COMM_METHOD_AREA_SIZE);
static_assert(alignof(tcpCommState_t) <= alignof(commObj));

namespace {

psTcpPrivate_t tcpPrivate;
bool tcpPrivateLinked = false;

bool isSecure(commObj *object) { return object->method == COMM_METHOD_SSL; }

// The wrappers never touch a socket that was not created: a zero-filled object holds descriptor 0.
int socketOf(commObj *object)
{
    tcpCommState_t *st = tcpState(object);
    return st->socketCreated ? st->socket : -1;
}

} // namespace

tcpCommState_t *tcpState(commObj *object) { return reinterpret_cast<tcpCommState_t *>(object->methodArea); }

uint16_t pshtons(uint16_t value) { return htons(value); }

int psLoadSocketFunctions(commObj *object)
{
    tcpCommState_t *st = tcpState(object);
    st->functionsLoaded = 1;
    st->fn = psSocketFuncs_t{
        ::accept,         ::bind,           ::close,          ::connect,     pshtons,      ::inet_addr,
        ::inet_ntoa,      ::listen,         ::recv,           ::send,        ::setsockopt, ::getsockopt,
        ::socket,         ::gethostbyname,  ::getpeername,    ::getsockname, ::ioctl,      ::select,
        psTcpAccept,      psTcpBind,        psTcpClosesocket, psTcpConnect,  psTcpListen,  psTcpGethostbyname,
        psTcpGetpeername, psTcpGetsockname, psTcpIoctl,       psTcpRecv,     psTcpSelect,  psTcpSend,
        psTcpSetsockopt,  psTcpGetsockopt,  psTcpSocket,
    };
    return 0;
}

int psGetTcpErrno(commObj *object)
{
    int err = errno;
    object->lastError = err;
    return err;
}

int psTcpGetLastError(commObj *object) { return object->lastError; }

int psTcpSetNonBlocking(commObj *object)
{
    int on = 1;
    int rc = psTcpIoctl(object, FIONBIO, &on);
    if (rc == 0) {
        tcpState(object)->nonBlocking = 1;
        TRACE(TR_COMM, "psTcpSetNonBlocking: successfully set socket to be non-blocking.\n");
    }
    return rc;
}

int psUseNonBlockingSockets(int force)
{
    if (force) return 1;
    uint32_t type = 0;
    if (!optionObjectP || optGetClientType(optionObjectP, &type) != 0) return 0;
    return type == CLIENT_GUIBACKUP || type == CLIENT_GUIADMIN || type == CLIENT_GUISCHED;
}

int psIsSocketReady(commObj *object, int mode, uint32_t seconds, uint32_t microseconds)
{
    int fd = socketOf(object);
    if (fd < 0) return 0;
    int rc;
    if (fd < FD_SETSIZE) {
        do {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            timeval timeOut{static_cast<time_t>(seconds), static_cast<suseconds_t>(microseconds)};
            rc = mode == PS_SOCKET_READABLE ? psTcpSelect(object, FD_SETSIZE, &set, nullptr, nullptr, &timeOut)
                                            : psTcpSelect(object, FD_SETSIZE, nullptr, &set, nullptr, &timeOut);
        } while (rc < 0 && errno == EINTR);
    } else {
        // A descriptor beyond what a select set can hold is waited for with poll.
        pollfd p{fd, static_cast<short>(mode == PS_SOCKET_READABLE ? POLLIN : POLLOUT), 0};
        int ms = static_cast<int>(seconds * 1000u + (microseconds + 999u) / 1000u);
        do {
            rc = poll(&p, 1, ms);
        } while (rc < 0 && errno == EINTR);
    }
    return rc > 0 ? 1 : 0;
}

int psTcpShutDown(commObj *object)
{
    int fd = socketOf(object);
    int rc = fd >= 0 ? shutdown(fd, SHUT_RDWR) : -1;
    tcpState(object)->aborted = 1;
    return rc;
}

int psTcpAccept(commObj *listenObj, commObj *newObj, sockaddr *address, socklen_t *length)
{
    tcpCommState_t *listenSt = tcpState(listenObj);
    int fd = listenSt->fn.accept(socketOf(listenObj), address, length);
    if (fd < 0 || !isSecure(listenObj)) return fd;
    tcpState(newObj)->ssl = new_SslSocketObj(fd, SslRecvCallback, SslSendCallback);
    if (!tcpState(newObj)->ssl) {
        listenSt->fn.close(fd);
        return -1;
    }
    return fd;
}

int psTcpBind(commObj *object, const sockaddr *address, socklen_t length)
{
    return tcpState(object)->fn.bind(socketOf(object), address, length);
}

int psTcpClosesocket(commObj *object)
{
    tcpCommState_t *st = tcpState(object);
    if (isSecure(object) && st->ssl) {
        delete_SslSocketObj(st->ssl);
        st->ssl = nullptr;
    }
    return st->fn.close(socketOf(object));
}

int psTcpConnect(commObj *object, const sockaddr *address, socklen_t length)
{
    return tcpState(object)->fn.connect(socketOf(object), address, length);
}

int psTcpListen(commObj *object, int backlog) { return tcpState(object)->fn.listen(socketOf(object), backlog); }

int psTcpGethostbyname(commObj *object, const char *name, in_addr *addressOut)
{
    hostent *host = tcpState(object)->fn.gethostbyname(name);
    // Only an IPv4 address fits the output.
    if (!host || host->h_addrtype != AF_INET || host->h_length != static_cast<int>(sizeof *addressOut) ||
        !host->h_addr_list || !host->h_addr_list[0])
        return -1;
    memcpy(addressOut, host->h_addr_list[0], sizeof *addressOut);
    return 0;
}

int psTcpGetpeername(commObj *object, sockaddr *address, socklen_t *length)
{
    return tcpState(object)->fn.getpeername(socketOf(object), address, length);
}

int psTcpGetsockname(commObj *object, sockaddr *address, socklen_t *length)
{
    return tcpState(object)->fn.getsockname(socketOf(object), address, length);
}

int psTcpIoctl(commObj *object, unsigned long request, void *argument)
{
    return tcpState(object)->fn.ioctl(socketOf(object), request, argument);
}

ssize_t psTcpRecv(commObj *object, void *buffer, size_t length, int flags)
{
    tcpCommState_t *st = tcpState(object);
    if (isSecure(object) && st->ssl) return st->ssl->recv(st->ssl, buffer, length, flags);
    return st->fn.recv(socketOf(object), buffer, length, flags);
}

int psTcpSelect(commObj *object, int count, fd_set *readable, fd_set *writable, fd_set *failed, timeval *timeOut)
{
    return tcpState(object)->fn.select(count, readable, writable, failed, timeOut);
}

// A peer that has gone away makes send fail with EPIPE instead of ending the process with SIGPIPE.
ssize_t psTcpSend(commObj *object, const void *buffer, size_t length, int flags)
{
    tcpCommState_t *st = tcpState(object);
    if (isSecure(object) && st->ssl) return st->ssl->send(st->ssl, buffer, length, flags);
    return st->fn.send(socketOf(object), buffer, length, flags | MSG_NOSIGNAL);
}

int psTcpSetsockopt(commObj *object, int level, int name, const void *value, socklen_t length)
{
    return tcpState(object)->fn.setsockopt(socketOf(object), level, name, value, length);
}

int psTcpGetsockopt(commObj *object, int level, int name, void *value, socklen_t *length)
{
    return tcpState(object)->fn.getsockopt(socketOf(object), level, name, value, length);
}

int psTcpSocket(commObj *object, int domain, int type, int protocol)
{
    return tcpState(object)->fn.socket(domain, type, protocol);
}

ssize_t SslRecvCallback(int socket, void *buffer, size_t length) { return recv(socket, buffer, length, 0); }

ssize_t SslSendCallback(int socket, const void *buffer, size_t length)
{
    return send(socket, buffer, length, MSG_NOSIGNAL);
}

int psTcpInit(psTcpData_t *data, int method)
{
    TRACE(TR_ENTER, "enter fucntion: psTcpInit: commMethod = %d\n", method);
    if (!tcpPrivateLinked) {
        tcpPrivate = psTcpPrivate_t{};
        tcpPrivateLinked = true;
    }
    data->priv = &tcpPrivate;
    if (method == COMM_METHOD_SSL) {
        data->priv->sslGlobal = new_SslGlobalObj();
        if (!data->priv->sslGlobal) return COMM_RC_FAILURE;
    }
    TRACE(TR_COMM, "psTcpInit: function pointers loaded!\n");
    return 0;
}

int psTcpEnd(psTcpData_t *data)
{
    if (!data->priv) return 0;
    data->priv->reserved1 = 0;
    if (data->priv->sslGlobal) {
        delete_SslGlobalObj();
        data->priv->sslGlobal = nullptr;
    }
    return 0;
}
