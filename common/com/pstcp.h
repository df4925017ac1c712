// Socket layer under the TCP/IP driver: the driver's socket state in the communication object's method area, the
// per-object table of socket functions (loaded by the process that opens the socket) and the wrappers the driver
// calls, which route through a secure-sockets object when the object's method asks for one.
#pragma once
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>

struct commObj;
struct SslSocketObj;
struct SslGlobalObj;

// The system functions, then the wrappers over them. Only the wrappers (and pshtons, inet_addr, inet_ntoa) are
// called by the driver.
struct psSocketFuncs_t {
    int (*accept)(int, sockaddr *, socklen_t *);
    int (*bind)(int, const sockaddr *, socklen_t);
    int (*close)(int);
    int (*connect)(int, const sockaddr *, socklen_t);
    uint16_t (*pshtons)(uint16_t);
    in_addr_t (*inet_addr)(const char *);
    char *(*inet_ntoa)(in_addr);
    int (*listen)(int, int);
    ssize_t (*recv)(int, void *, size_t, int);
    ssize_t (*send)(int, const void *, size_t, int);
    int (*setsockopt)(int, int, int, const void *, socklen_t);
    int (*getsockopt)(int, int, int, void *, socklen_t *);
    int (*socket)(int, int, int);
    hostent *(*gethostbyname)(const char *);
    int (*getpeername)(int, sockaddr *, socklen_t *);
    int (*getsockname)(int, sockaddr *, socklen_t *);
    int (*ioctl)(int, unsigned long, ...);
    int (*select)(int, fd_set *, fd_set *, fd_set *, timeval *);

    int (*psTcpAccept)(commObj *listenObj, commObj *newObj, sockaddr *address, socklen_t *length);
    int (*psTcpBind)(commObj *object, const sockaddr *address, socklen_t length);
    int (*psTcpClosesocket)(commObj *object);
    int (*psTcpConnect)(commObj *object, const sockaddr *address, socklen_t length);
    int (*psTcpListen)(commObj *object, int backlog);
    int (*psTcpGethostbyname)(commObj *object, const char *name, in_addr *addressOut);
    int (*psTcpGetpeername)(commObj *object, sockaddr *address, socklen_t *length);
    int (*psTcpGetsockname)(commObj *object, sockaddr *address, socklen_t *length);
    int (*psTcpIoctl)(commObj *object, unsigned long request, void *argument);
    ssize_t (*psTcpRecv)(commObj *object, void *buffer, size_t length, int flags);
    int (*psTcpSelect)(commObj *object, int count, fd_set *readable, fd_set *writable, fd_set *failed,
                       timeval *timeOut);
    ssize_t (*psTcpSend)(commObj *object, const void *buffer, size_t length, int flags);
    int (*psTcpSetsockopt)(commObj *object, int level, int name, const void *value, socklen_t length);
    int (*psTcpGetsockopt)(commObj *object, int level, int name, void *value, socklen_t *length);
    int (*psTcpSocket)(commObj *object, int domain, int type, int protocol);
};
static_assert(sizeof(psSocketFuncs_t) == 33 * sizeof(void *));

// The driver's state, kept in the communication object's method area.
struct tcpCommState_t {
    int32_t socket;    // descriptor; -1 after close
    uint8_t *buffer;   // write buffer, allocated at open or accept, freed at close
    uint8_t *writePos; // next free byte; the buffer start when nothing is pending
    uint32_t socketCreated;
    uint32_t aborted;    // every later read or flush gives -58
    uint32_t quietClose; // the close is not traced
    uint32_t connected;
    uint32_t pollSec; // time-out of every readiness wait
    uint32_t pollUsec;
    uint32_t largestRecv; // most bytes asked of one receive
    uint16_t port;        // listening port, or the server's port of an accepted connection; network order
    SslSocketObj *ssl;    // secure-sockets object; empty for plain TCP/IP
    uint32_t functionsLoaded;
    psSocketFuncs_t fn;
    uint32_t bufferSize;  // bytes at buffer
    uint32_t nonBlocking; // the socket was made non-blocking
    uint8_t *readAhead;   // bytes received beyond what a small read asked for, taken by the next reads
    uint32_t readAheadSize;
    uint32_t readPos; // the first byte not yet taken
    uint32_t readEnd; // behind the last byte received
};

// The state inside the object's method area.
tcpCommState_t *tcpState(commObj *object);

// Defaults of the values that test flags override.
constexpr uint32_t TCP_POLL_USEC_DEFAULT = 500;
constexpr uint32_t TCP_LARGEST_RECV_DEFAULT = 1049600; // 1 MiB plus 1 KiB, the largest verb buffer and more

// Readiness modes of psIsSocketReady.
enum : int { PS_SOCKET_WRITABLE = 1, PS_SOCKET_READABLE = 2 };

// Process-wide TCP/IP data; the private record's third word holds the secure-sockets global object.
struct psTcpPrivate_t {
    uint32_t reserved0;
    uint32_t reserved1;
    SslGlobalObj *sslGlobal;
};
struct psTcpData_t {
    uint32_t status;
    psTcpPrivate_t *priv;
};

// Process-wide set-up for the method (13: secure sockets) -> 0, or -50 when the secure-sockets toolkit cannot start.
int psTcpInit(psTcpData_t *data, int method);
int psTcpEnd(psTcpData_t *data);

int psLoadSocketFunctions(commObj *object);
uint16_t pshtons(uint16_t value);
// Saves errno in the object's last-error field and returns it.
int psGetTcpErrno(commObj *object);
int psTcpGetLastError(commObj *object);
int psTcpSetNonBlocking(commObj *object);
// 1 when force is set or the program is one of the window clients (client types 2, 3 and 4), else 0.
int psUseNonBlockingSockets(int force);
// Waits up to the time-out for the socket to become readable (mode 2) or writable -> 1 ready, 0 not.
int psIsSocketReady(commObj *object, int mode, uint32_t seconds, uint32_t microseconds);
// Cuts the connection in both directions and marks it aborted -> shutdown's result.
int psTcpShutDown(commObj *object);

int psTcpAccept(commObj *listenObj, commObj *newObj, sockaddr *address, socklen_t *length);
int psTcpBind(commObj *object, const sockaddr *address, socklen_t length);
int psTcpClosesocket(commObj *object);
int psTcpConnect(commObj *object, const sockaddr *address, socklen_t length);
int psTcpListen(commObj *object, int backlog);
// The first IPv4 address of the name -> 0, or -1 (h_errno says why).
int psTcpGethostbyname(commObj *object, const char *name, in_addr *addressOut);
int psTcpGetpeername(commObj *object, sockaddr *address, socklen_t *length);
int psTcpGetsockname(commObj *object, sockaddr *address, socklen_t *length);
int psTcpIoctl(commObj *object, unsigned long request, void *argument);
ssize_t psTcpRecv(commObj *object, void *buffer, size_t length, int flags);
int psTcpSelect(commObj *object, int count, fd_set *readable, fd_set *writable, fd_set *failed, timeval *timeOut);
ssize_t psTcpSend(commObj *object, const void *buffer, size_t length, int flags);
int psTcpSetsockopt(commObj *object, int level, int name, const void *value, socklen_t length);
int psTcpGetsockopt(commObj *object, int level, int name, void *value, socklen_t *length);
int psTcpSocket(commObj *object, int domain, int type, int protocol);

// Plain receive and send on a socket, given to a secure-sockets object for its own traffic.
ssize_t SslRecvCallback(int socket, void *buffer, size_t length);
ssize_t SslSendCallback(int socket, const void *buffer, size_t length);
