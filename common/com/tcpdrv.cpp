// TCP/IP driver: connect with retries on refusal, gathered writes, exact reads with recovery from zero-byte
// reads, the acceptor of the scheduled client's prompted mode and the values the session and scheduler ask for.
// Every wait is a poll with the yield hook called between rounds, so a window client stays alive meanwhile.
#include "common/com/tcpdrv.h"
#include "common/com/commobj.h"
#include "common/com/pstcp.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/unx/psos.h"
#include "common/ut/hooks.h"
#include "common/ut/strutil.h"
#include "common/ut/timers.h"
#include "common/ut/trace.h"
#include "common/ut/vrktypes.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// One for the process, shared by TcpInit and TcpEnd. What belongs to a single connection is kept
// in the tcpCommState_t of its object.
psTcpData_t tcpData;

// The first connect is included in the count. Only a refusal leads to another attempt; any other
// failure ends TcpOpen at once.
constexpr int kConnectAttempts = 5;
constexpr unsigned kConnectSeconds = 30;
constexpr unsigned kResolveSeconds = 30;
constexpr unsigned kZeroReadSeconds = 10;
constexpr int32_t kFallbackWindow = 32768;
constexpr uint32_t kDefaultBuffSize = 31744; // the TCPBUFFSIZE default, for a block never filled from options
constexpr uint16_t kDefaultClientPort = 1501;
constexpr int kListenQueue = 16;
constexpr int kAcceptTries = 8; // consecutive accept failures before the acceptor gives up
// The pause after a failed accept doubles up to the maximum: 50, 100, 200, 400, 800, 1000, 1000
// ms. The eighth failure returns without sleeping, so a full run of failures sleeps 3550 ms.
constexpr long kAcceptBackoffFirstMs = 50;
constexpr long kAcceptBackoffMaxMs = 1000;
// Bytes shown from each end of a long piece, so a piece of up to 192 bytes is dumped whole.
constexpr int kDumpPart = 96;

// These errors mean "not yet" and send the caller back to polling. EAGAIN and EWOULDBLOCK may be
// different numbers under POSIX, so both are tested; EINPROGRESS is the normal answer of a
// non-blocking connect.
bool wouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINPROGRESS; }

bool nonBlockingDisabled() { return trTestVec[TEST_DISABLENONBLOCKING].set != 0; }

void setPollTime(tcpCommState_t *st)
{
    st->pollSec = 0;
    st->pollUsec = TCP_POLL_USEC_DEFAULT;
    if (trTestVec[TEST_POLLDELAYTIME].set) {
        uint32_t v = trTestVec[TEST_POLLDELAYTIME].value;
        st->pollSec = v / 1000;
        st->pollUsec = v % 1000;
    }
}

// A flag value of 0 counts as not set, because a receive that asks for 0 bytes returns 0 and would
// look like the end of the connection.
uint32_t largestReceive()
{
    const trTestEntry_t &flag = trTestVec[TEST_MAXTCPRECVSIZE];
    return flag.set && flag.value > 0 ? flag.value : TCP_LARGEST_RECV_DEFAULT;
}

// Whether the object's socket functions are there: they are loaded when a connection is opened or accepted,
// and an object that never had one must not call through an empty table.
bool functionsThere(const tcpCommState_t *st, const char *caller)
{
    if (st->functionsLoaded && st->fn.psTcpRecv && st->fn.psTcpSend) return true;
    trLogPrintf(__FILE__, __LINE__, TR_COMM, "%s(): the object has no connection.\n", caller);
    return false;
}

// Clears the flags of a connection about to be made and loads this process's socket functions.
int prepare(commObj *object)
{
    tcpCommState_t *st = tcpState(object);
    st->socket = -1;
    // TcpOpen comes back here after TcpAbort has ended a refused attempt. If aborted stayed set,
    // the next connection would be treated as cut at its first read or write.
    st->socketCreated = st->aborted = st->quietClose = st->connected = st->nonBlocking = 0;
    st->ssl = nullptr;
    st->largestRecv = largestReceive();
    setPollTime(st);
    return psLoadSocketFunctions(object);
}

// The pointer is simply replaced, so an earlier buffer must have been released by freeBuffer.
// writePos equal to buffer is the sign, tested throughout this driver, that no written bytes are
// pending.
int allocBuffer(tcpCommState_t *st, const commInfo_t *info)
{
    uint32_t size = info && info->tcp.buffSize ? info->tcp.buffSize : kDefaultBuffSize;
    st->buffer = static_cast<uint8_t *>(VRK_MALLOC(static_cast<int32_t>(size)));
    if (!st->buffer) {
        trNlsLogPrintf(__FILE__, __LINE__, TR_COMM, 20583);
        return RC_NO_MEMORY;
    }
    st->bufferSize = size;
    st->writePos = st->buffer;
    return 0;
}

// Also drops bytes that were received ahead, so nothing of an old connection turns up on the next
// one. The null pointers let a second close pass through without effect and make TcpWrite refuse
// further data.
void freeBuffer(tcpCommState_t *st)
{
    if (st->buffer) VRK_FREE(st->buffer);
    st->buffer = st->writePos = nullptr;
    st->bufferSize = 0;
    if (st->readAhead) VRK_FREE(st->readAhead);
    st->readAhead = nullptr;
    st->readAheadSize = st->readPos = st->readEnd = 0;
}

// A read of fewer bytes than this is made into the read-ahead buffer, so that the small reads of a verb's
// header and of short verbs take what has arrived in one receive instead of one each.
constexpr uint32_t kReadAheadSize = 64 * 1024;

// Takes up to length bytes received ahead -> how many.
uint32_t takeAhead(tcpCommState_t *st, uint8_t *to, uint32_t length)
{
    // readPos and readEnd enclose the unread bytes. With 100 and 130, a request for 50 gives 30
    // and sets both back to 0, so the next receive can fill the buffer from its start. Without a
    // read-ahead buffer both are 0 and nothing is copied.
    const uint32_t n = std::min(length, st->readEnd - st->readPos);
    if (n) {
        memcpy(to, st->readAhead + st->readPos, n);
        st->readPos += n;
        if (st->readPos == st->readEnd) st->readPos = st->readEnd = 0;
    }
    return n;
}

// Dumps a written piece of which only the first shown bytes may be traced.
void dumpData(const uint8_t *data, uint32_t length, uint32_t shown)
{
    if (!Trace[TR_COMMDETAIL] && !Trace[TR_COMMFULL]) return;
    // The limit on output applies to the part that may be shown as well: a length of 500 with 300
    // showable prints 192 bytes and reports 308 as not shown. With 0 showable only the count
    // appears.
    if (shown < length) {
        if (shown > 2 * kDumpPart) shown = 2 * kDumpPart;
        if (shown > 0) trPrintStr(data, static_cast<int>(shown), PRINT_HEX_GROUPED);
        trPrint(" **** %u bytes not shown\n", static_cast<unsigned>(length - shown));
        return;
    }
    // The short form wins when both trace classes are on; with TR_COMMFULL alone a long piece is
    // printed whole.
    if (Trace[TR_COMMDETAIL] && length > 2 * kDumpPart) {
        trPrintStr(data, kDumpPart, PRINT_HEX_GROUPED);
        trPrint("\n...\n");
        trPrintStr(data + length - kDumpPart, kDumpPart, PRINT_HEX_GROUPED);
    } else {
        trPrintStr(data, static_cast<int>(length), PRINT_HEX_GROUPED);
    }
    trPrint("\n");
}

// Waits until the server's next bytes are there, at most the object's answer wait -> 0, the failure of the
// flush of pending writes (which the server may be waiting for), -58 when the connection was cut meanwhile, or
// -50 when the wait ran out: a server that accepted the connection and then says nothing must not hold the
// client for ever. Blocking sockets wait in rounds of a quarter second, non-blocking ones in rounds of the
// poll time, with the yield hook between rounds.
int awaitData(commObj *object, tcpCommState_t *st)
{
    if (st->buffer && st->writePos != st->buffer) {
        int rc = TcpFlush(object);
        if (rc) return rc;
    }
    const uint32_t seconds = object->answerWait;
    // A monotonic deadline: the polled timers count whole seconds of the wall clock.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double deadline = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 + seconds;
    // The round length also bounds how late a cut is noticed, since the aborted mark is looked at
    // only between rounds. On blocking sockets that is about a quarter of a second.
    const uint32_t roundSec = st->nonBlocking ? st->pollSec : 0;
    const uint32_t roundUsec = st->nonBlocking ? st->pollUsec : 250000;
    while (!psIsSocketReady(object, PS_SOCKET_READABLE, roundSec, roundUsec)) {
        SwitchProcess(0);
        // The yield hook may have cut the connection. This is tested before the clock so that a
        // cut is reported as -58 even when the time has run out as well.
        if (st->aborted) return COMM_RC_ABORTED;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 >= deadline) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_COMM, 20597, seconds);
            // Lets the caller tell this -50 from that of a broken connection, and gives the
            // seconds waited. TcpRead sets it back to 0 when it starts.
            object->answerTimedOut = seconds;
            object->lastError = ETIMEDOUT;
            return COMM_RC_FAILURE;
        }
    }
    return 0;
}

// The socket's pending error, or, when there is none, whether it is connected at all (0 when it is).
int connectError(commObj *object)
{
    // Reading SO_ERROR also clears it in the socket, so the value found is kept in lastError. No
    // pending error does not yet prove a connection, hence the question for the peer's address,
    // whose failure is turned into ENOTCONN.
    int soError = 0;
    socklen_t len = sizeof soError;
    if (psTcpGetsockopt(object, SOL_SOCKET, SO_ERROR, &soError, &len) < 0) return psGetTcpErrno(object);
    if (soError) return object->lastError = soError;
    sockaddr_in peer{};
    len = sizeof peer;
    if (psTcpGetpeername(object, reinterpret_cast<sockaddr *>(&peer), &len) == 0) return 0;
    return object->lastError = ENOTCONN;
}

// One connect within the time-out -> 0 when connected, else the errno of the failure (never 0).
int connectWithin(commObj *object, const sockaddr_in *address, unsigned seconds)
{
    tcpCommState_t *st = tcpState(object);
    vrTimer_t *timer = vrCreateTimer();
    if (timer) vrStartTimer(timer, seconds);
    auto popped = [timer] { return timer && vrHasTimerPopped(timer); };
    int err;
    for (;;) {
        if (st->fn.psTcpConnect(object, reinterpret_cast<const sockaddr *>(address), sizeof *address) == 0) {
            err = 0;
            break;
        }
        err = psGetTcpErrno(object);
        SwitchProcess(0);
        if (err == 0) {
            // A failure without an errno: the socket itself says whether it is connected.
            err = connectError(object);
            break;
        }
        // A connect that was interrupted can finish by itself; the repeated call then gives
        // EISCONN, which counts as success.
        if (err == EISCONN) {
            err = 0;
            break;
        }
        // A signal does not stop a connection that is being made, so the call is repeated until
        // the timer pops. The repeated call may find it done or still under way, and both cases
        // are handled here.
        if (err == EINTR || err == ETIMEDOUT) {
            if (popped()) break;
            continue;
        }
        // The connection is under way. The socket becomes writable when the attempt has ended,
        // whether well or badly, so connectError has to say which.
        if (wouldBlock(err) || err == EALREADY) {
            for (;;) {
                if (psIsSocketReady(object, PS_SOCKET_WRITABLE, st->pollSec, st->pollUsec)) {
                    err = connectError(object);
                    break;
                }
                if (popped()) {
                    // No socket call failed in this case, so lastError is set by hand.
                    err = object->lastError = ETIMEDOUT;
                    break;
                }
                SwitchProcess(0);
            }
        }
        break;
    }
    vrDestroyTimer(timer);
    return err;
}

// Sets one socket buffer and reads back what the system made of it. Linux reports twice the size it grants.
int setBufferSize(commObj *object, int name, int32_t size)
{
    // The answer of the set call is not needed, as the size read back tells the outcome. A granted
    // 65536 reads back as 131072 and is returned as 65536; a size the system capped comes out
    // smaller. If it cannot be read, 0 makes the caller take the request as not granted.
    psTcpSetsockopt(object, SOL_SOCKET, name, &size, sizeof size);
    int got = 0;
    socklen_t len = sizeof got;
    if (psTcpGetsockopt(object, SOL_SOCKET, name, &got, &len) < 0) return 0;
    return got / 2;
}

// Runs before the connect, because TCP settles window scaling while the connection is being made.
// If either direction gets less than was asked, both are set to 32768. That size also goes into
// the information block, so the next attempt asks for it directly.
void setWindowSize(commObj *object, commInfo_t *info)
{
    int32_t want = info->tcp.windowSize;
    if (want <= 0) return; // no window size configured: the system's own
    int sendSize = setBufferSize(object, SO_SNDBUF, want);
    int recvSize = setBufferSize(object, SO_RCVBUF, want);
    if (sendSize >= want && recvSize >= want) return;
    info->tcp.windowSize = kFallbackWindow;
    setBufferSize(object, SO_SNDBUF, kFallbackWindow);
    setBufferSize(object, SO_RCVBUF, kFallbackWindow);
    trLogPrintf(__FILE__, __LINE__, TR_COMM,
                "TcpOpen(): Warning. The TCP window size defined to ZOMA is not supported by your system.\n It will "
                "be to set default size - %d \n",
                kFallbackWindow);
}

// 1500 ms becomes 1 second and 500000000 ns. nanosleep writes the time left back into ts, so a
// sleep broken by a signal continues with the rest and does not start again.
void sleepMs(long ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {}
}

// Waits on a non-blocking listening socket until a connection comes or accept fails otherwise; the user may
// stop the wait with two presses of q -> 0 (fd and err say how accept ended) or 101.
int waitForConnection(commObj *listenObj, commObj *newObj, sockaddr_in *peer, int *fd, int *err)
{
    tcpCommState_t *ls = tcpState(listenObj);
    vrTimer_t *timer = vrCreateTimer();
    if (timer) vrStartTimer(timer, 1);
    for (;;) {
        if (psIsSocketReady(listenObj, PS_SOCKET_READABLE, ls->pollSec, ls->pollUsec)) {
            socklen_t len = sizeof *peer;
            *fd = ls->fn.psTcpAccept(listenObj, newObj, reinterpret_cast<sockaddr *>(peer), &len);
            if (*fd >= 0) break;
            *err = psGetTcpErrno(listenObj);
            // A waiting connection can be gone again before accept takes it. That gives a
            // would-block error, and the wait goes on.
            if (!wouldBlock(*err)) break;
        }
        SwitchProcess(0);
        psSuspendCPU(1);
        // Keys are not looked at until the one-second timer has popped. Without a timer the wait
        // cannot be stopped from the keyboard.
        if (timer && vrHasTimerPopped(timer)) {
            char key = 0;
            if (psKeyhit(&key) && (key == 'q' || key == 'Q')) {
                nlprintf(11350);
                fflush(stdout);
                char again = psGetkey();
                // Any other second key prints message 11338 and the wait continues.
                if (again == 'q' || again == 'Q') {
                    vrDestroyTimer(timer);
                    // The listening socket is closed before 101 is returned, so the caller needs
                    // TcpInitInbound again before it can accept anything more.
                    TcpClose(listenObj);
                    return RC_ABORT_BY_USER;
                }
                nlprintf(11338);
            }
        }
    }
    vrDestroyTimer(timer);
    return 0;
}

} // namespace

int TcpInit(uint16_t method)
{
    tcpData.status = 0;
    return psTcpInit(&tcpData, method);
}

// The method is ignored and the result is 0 whatever the platform's clean-up does.
int TcpEnd(uint16_t)
{
    psTcpEnd(&tcpData);
    return 0;
}

int GetHostnameOrNumber(commObj *object, const char *name, uint32_t *addressOut)
{
    tcpCommState_t *st = tcpState(object);
    in_addr_t numeric = st->fn.inet_addr(name);
    if (numeric != INADDR_NONE) {
        *addressOut = numeric;
        return 0;
    }
    // The resolver reports a failure worth waiting out as TRY_AGAIN in h_errno.
    vrTimer_t *timer = vrCreateTimer();
    if (timer) vrStartTimer(timer, kResolveSeconds);
    in_addr address{};
    int rc = st->fn.psTcpGethostbyname(object, name, &address);
    // Only TRY_AGAIN is repeated, about once a second for up to 30 seconds; an unknown host ends
    // the loop at once. Without a timer there is a single lookup.
    while (rc != 0 && h_errno == TRY_AGAIN && timer && !vrHasTimerPopped(timer)) {
        psSuspendCPU(1);
        SwitchProcess(0);
        rc = st->fn.psTcpGethostbyname(object, name, &address);
    }
    // Taken now, because the calls that follow could change h_errno before it is traced.
    int resolverError = h_errno;
    vrDestroyTimer(timer);
    if (rc == 0) {
        *addressOut = address.s_addr;
        return 0;
    }
    trLogPrintf(__FILE__, __LINE__, TR_COMM, "GetHostnameOrNumber(): gethostbyname(): errno = %d.\n", resolverError);
    return -1;
}

// Each round builds the buffer and the socket anew and either returns or, after a refusal,
// releases both and starts over. Failures after the socket exists leave through TcpAbort, so the
// caller has nothing of a failed open to close.
int TcpOpen(commObj *object)
{
    tcpCommState_t *st = tcpState(object);
    commInfo_t *info = commGetCommInfo(object);
    if (!info) return COMM_RC_FAILURE;
    for (int attemptsLeft = kConnectAttempts;;) {
        attemptsLeft--;
        int rc = prepare(object);
        if (rc) return rc;
        rc = allocBuffer(st, info);
        if (rc) return rc;

        st->socket = st->fn.psTcpSocket(object, AF_INET, SOCK_STREAM, 0);
        if (st->socket < 0) {
            int err = psGetTcpErrno(object);
            trLogPrintf(__FILE__, __LINE__, TR_COMM, "TcpOpen(): socket(): errno = %d\n", err);
            trNlsLogPrintf(__FILE__, __LINE__, TR_COMM, 20584);
            freeBuffer(st);
            return COMM_RC_FAILURE;
        }
        st->socketCreated = 1;

        bool optionFailed = false;
        // A failure here is only traced, as the connection works without the debug option.
        if (info->tcp.debug) {
            int on = 1;
            if (st->fn.psTcpSetsockopt(object, SOL_SOCKET, SO_DEBUG, &on, sizeof on) < 0) {
                trLogPrintf(__FILE__, __LINE__, TR_COMM, "TcpOpen(): setsockopt(SO_DEBUG): errno = %d \n",
                            psGetTcpErrno(object));
                optionFailed = true;
            }
        }
        setWindowSize(object, info);
        if (optionFailed)
            trLogPrintf(__FILE__, __LINE__, TR_COMM, "TcpOpen(): setsockopt failed on one or more options\n");

        uint32_t serverAddress = 0;
        // The name is looked up again in every round, so a retry uses the address that the
        // resolver gives at that time.
        if (GetHostnameOrNumber(object, info->tcp.serverAddr, &serverAddress) != 0) {
            trNlsLogPrintf(__FILE__, __LINE__, TR_COMM, 20587);
            TcpAbort(object);
            return COMM_RC_NO_HOST;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = st->fn.pshtons(static_cast<uint16_t>(info->tcp.serverPort));
        address.sin_addr.s_addr = serverAddress;

        // Switched on before the connect so that the 30 seconds can be kept: a blocking connect
        // returns in its own time, and connectWithin could look at its timer only afterwards.
        if (psUseNonBlockingSockets(0) && !nonBlockingDisabled()) {
            rc = psTcpSetNonBlocking(object);
            if (rc) {
                trLogPrintf(__FILE__, __LINE__, TR_COMM, "Error setting socket to be nonblocking: rc %ld\n",
                            static_cast<long>(rc));
                TcpAbort(object);
                return rc;
            }
        }

        int err = connectWithin(object, &address, kConnectSeconds);
        // Remains readable after TcpAbort has closed the socket; 0 stands for a successful
        // connect.
        object->connectErrno = err;
        if (err == 0) {
            st->connected = 1;
            trNlsTracePoint(__FILE__, __LINE__, TR_COMM, 20593);
            return 0;
        }
        if (err == ECONNREFUSED) {
            // attemptsLeft is 4 after the first refusal and 0 after the fifth, which falls through
            // to the failure below.
            if (attemptsLeft >= 1) {
                if (Trace[TR_COMM])
                    trLogPrintf(__FILE__, __LINE__, TR_COMM,
                                "TcpOpen(): connect(): errno = ECONNREFUSED. Re-trying connect %d\n",
                                kConnectAttempts - attemptsLeft);
                // Releases this round's socket and buffer. The aborted mark that it sets is
                // cleared by prepare in the next round, which follows without a pause.
                TcpAbort(object);
                continue;
            }
            if (Trace[TR_COMM])
                trLogPrintf(__FILE__, __LINE__, TR_COMM,
                            "TcpOpen(): connect(): errno = ECONNREFUSED after %d attempts\n", kConnectAttempts);
        }
        trNlsLogPrintf(__FILE__, __LINE__, TR_COMM, 20591);
        if (Trace[TR_COMM]) {
            trNlsTracePoint(__FILE__, __LINE__, TR_COMM, 20613, err);
            trNlsTracePoint(__FILE__, __LINE__, TR_COMM, 20592, strerror(err));
        }
        TcpAbort(object);
        return COMM_RC_FAILURE;
    }
}

namespace {

// Sends the bytes from pos to end, waiting while the socket takes no more.
int sendRange(commObj *object, tcpCommState_t *st, const uint8_t *pos, const uint8_t *end)
{
    // An empty range succeeds even on an object that never had a connection; the function table is
    // needed only when there is something to send.
    if (pos < end && !functionsThere(st, "TcpWrite")) return COMM_RC_FAILURE;
    while (pos < end) {
        auto pending = static_cast<size_t>(end - pos);
        ssize_t n = st->fn.psTcpSend(object, pos, pending, 0);
        int err = n < 0 ? psGetTcpErrno(object) : 0;
        while (n < 0 && wouldBlock(err)) {
            SwitchProcess(0);
            // The result is not looked at, because the poll only paces the loop. The send that
            // follows decides whether the socket takes data again.
            psIsSocketReady(object, PS_SOCKET_WRITABLE, st->pollSec, st->pollUsec);
            n = st->fn.psTcpSend(object, pos, pending, 0);
            err = n < 0 ? psGetTcpErrno(object) : 0;
        }
        // Tested even after a successful send, since the yield hook may have cut the connection
        // during the wait.
        if (st->aborted) return COMM_RC_ABORTED;
        if (n >= 0) {
            // A send may take less than it was offered: if 4096 of 10000 bytes go out, the next
            // round offers the remaining 5904.
            pos += n;
            continue;
        }
        if (err == EINTR) continue;
        trNlsLogPrintf(__FILE__, __LINE__, TR_COMM, 20601, err, st->socket);
        return COMM_RC_FAILURE;
    }
    return 0;
}

} // namespace

// Gathers small writes in the buffer, so a result of 0 does not mean that the bytes have left.
// They go out when a later write finds the buffer full, with TcpFlush, ahead of a read that needs
// the socket, or at TcpClose.
int TcpWrite(commObj *object, const void *buffer, uint32_t length)
{
    if (length == 0) return 0;
    tcpCommState_t *st = tcpState(object);
    if (!st->buffer) return COMM_RC_FAILURE;
    const auto *from = static_cast<const uint8_t *>(buffer);
    // An offset into this write from which the bytes must stay out of the trace; 0 means that all
    // may be shown. It affects the dump only, never what is sent.
    const uint32_t secretFrom = object->dumpSecretFrom ? object->dumpSecretFrom : length;
    uint32_t left = length;
    while (left > 0) {
        // With a buffer of 31744 bytes and 31000 pending there is room for 744. A write of 1000
        // then copies 744, flushes in the next round and leaves 256 in the buffer.
        uint32_t room = st->bufferSize - static_cast<uint32_t>(st->writePos - st->buffer);
        if (room == 0) {
            // Every failure of the flush, a cut included, is reported as -50 here.
            if (TcpFlush(object) != 0) return COMM_RC_FAILURE;
            room = st->bufferSize;
        }
        // The direct way is open only while the buffer is empty, as pending bytes must reach the
        // server first. With 744 bytes of room, a write of 100000 fills the buffer, flushes it and
        // sends the other 99256 directly.
        if (st->writePos == st->buffer && left > st->bufferSize) {
            // More than the buffer holds goes out from the caller's bytes, without a copy; the trace shows it
            // in the pieces the buffer would have sent.
            for (uint32_t done = 0; done < left; done += st->bufferSize) {
                const uint32_t n = std::min(left - done, st->bufferSize), at = length - left + done;
                dumpData(from + done, n, secretFrom > at ? std::min(n, secretFrom - at) : 0);
            }
            return sendRange(object, st, from, from + left) == 0 ? 0 : COMM_RC_FAILURE;
        }
        uint32_t n = std::min(left, room);
        memcpy(st->writePos, from, n);
        const uint32_t at = length - left;
        // Turns the offset within the whole write into one within this piece. A piece of 20 bytes
        // that starts at 30, with the secret from 40, may show 10; a piece that starts at or after
        // the secret shows none.
        dumpData(from, n, secretFrom > at ? std::min(n, secretFrom - at) : 0);
        st->writePos += n;
        from += n;
        left -= n;
    }
    return 0;
}

int TcpFlush(commObj *object)
{
    tcpCommState_t *st = tcpState(object);
    if (!st->buffer || st->writePos == st->buffer) return 0;
    int rc = sendRange(object, st, st->buffer, st->writePos);
    if (rc != 0) return rc;
    // Reached only when the whole range was sent; this marks the buffer as empty.
    st->writePos = st->buffer;
    return 0;
}

// Makes do with what one receive brings: the count, 0 when the connection gives nothing more or
// length is 0, or -1. rcOut is set when the flush failed or there are no socket functions. A
// failed receive leaves it 0, so the caller has to look at the result as well.
int TcpReadAvailable(commObj *object, void *buffer, uint32_t length, int *rcOut)
{
    tcpCommState_t *st = tcpState(object);
    *rcOut = 0;
    if (!st->connected) trNlsTracePoint(__FILE__, __LINE__, TR_COMM, 20614);
    // A request still lying in the buffer has to go out first, or this side could wait for an
    // answer to something the server never got.
    if (st->buffer && st->writePos != st->buffer) {
        int rc = TcpFlush(object);
        if (rc) {
            *rcOut = rc;
            return -1;
        }
    }
    if (length == 0) return 0;
    // Bytes received ahead are older than anything still in the socket, so they are handed out
    // first, even if they are fewer than asked for.
    if (st->readEnd > st->readPos && !st->aborted)
        return static_cast<int>(takeAhead(st, static_cast<uint8_t *>(buffer), length));
    if (!functionsThere(st, "TcpReadAvailable")) {
        *rcOut = COMM_RC_FAILURE;
        return -1;
    }

    ssize_t n = st->fn.psTcpRecv(object, buffer, length, 0);
    int err = n < 0 ? psGetTcpErrno(object) : 0;
    if (n == 0) {
        // A zero-byte read may be a passing state of the connection: give the server some seconds.
        time_t start = time(nullptr);
        vrTimer_t *timer = vrCreateTimer();
        if (timer) vrStartTimer(timer, kZeroReadSeconds);
        // Each round sleeps a second before it looks again. The loop ends with data, with an error
        // that is handled below, with a cut, or after 10 seconds; without a timer it makes one
        // round.
        do {
            psSuspendCPU(1);
            SwitchProcess(0);
            if (st->aborted) break;
            if (psIsSocketReady(object, PS_SOCKET_READABLE, st->pollSec, st->pollUsec)) {
                n = st->fn.psTcpRecv(object, buffer, length, 0);
                err = n < 0 ? psGetTcpErrno(object) : 0;
            }
        } while (n == 0 && timer && !vrHasTimerPopped(timer));
        vrDestroyTimer(timer);
        int waited = static_cast<int>(time(nullptr) - start);
        if (n == 0) {
            TRACE(TR_COMM, "Unable to recover from 0 byte read; Waited %d seconds for data.\n", waited);
            trNlsLogPrintf(__FILE__, __LINE__, TR_COMM, 20596);
        } else {
            TRACE(TR_COMM, "Successfully recovered from 0 byte read; Waited %d seconds for data.\n", waited);
        }
    }
    // Waits for data on a non-blocking socket without a time limit of its own. When answerWait is
    // set, TcpRead has already applied that limit through awaitData.
    if (n < 0 && wouldBlock(err)) {
        while (n < 0) {
            SwitchProcess(0);
            if (psIsSocketReady(object, PS_SOCKET_READABLE, st->pollSec, st->pollUsec)) {
                n = st->fn.psTcpRecv(object, buffer, length, 0);
                err = n < 0 ? psGetTcpErrno(object) : 0;
                if (n < 0 && !wouldBlock(err)) break;
            }
        }
    }
    if (n < 0) trNlsLogPrintf(__FILE__, __LINE__, TR_COMM, 22001, err);
    else if (n > 0) TRACE(TR_COMM, "TcpRead: %ld bytes read.\n", static_cast<long>(n));
    return static_cast<int>(n);
}

// Returns 0 only when exactly length bytes have been stored. After any other code the caller's
// buffer may be partly filled. Bytes beyond the request stay in the read-ahead buffer for the next
// call.
int TcpRead(commObj *object, void *buffer, uint32_t length)
{
    tcpCommState_t *st = tcpState(object);
    auto *to = static_cast<uint8_t *>(buffer);
    object->answerTimedOut = 0;
    // A cut session gives nothing more, not even what was received ahead of the cut.
    if (length > 0 && st->aborted) return COMM_RC_ABORTED;
    if (length > 0 && !functionsThere(st, "TcpRead")) return COMM_RC_FAILURE;
    uint32_t got = takeAhead(st, to, length);
    // Allocated at the first short read that needs the socket and kept until the connection is
    // closed. If there is no memory, the read goes on directly into the caller's buffer.
    if (got < length && length - got < kReadAheadSize && !st->readAhead) {
        st->readAhead = static_cast<uint8_t *>(VRK_MALLOC(static_cast<int32_t>(kReadAheadSize)));
        if (st->readAhead) st->readAheadSize = kReadAheadSize;
    }
    while (got < length) {
        if (st->aborted) return COMM_RC_ABORTED;
        uint32_t most = st->largestRecv ? st->largestRecv : TCP_LARGEST_RECV_DEFAULT;
        // A small rest is received into the read-ahead buffer (empty here) with whatever follows it.
        const bool ahead = st->readAhead && length - got < kReadAheadSize;
        uint8_t *into = ahead ? st->readAhead : to + got;
        // For a rest of 12 bytes this asks for up to 65536, held down by largestRecv. A rest of
        // 100000 is received straight into the caller's buffer, which saves a copy, and never asks
        // for more than the rest.
        const uint32_t ask = ahead ? std::min(st->readAheadSize, most) : std::min(length - got, most);
        if (object->answerWait) {
            // What has arrived is taken at once; only a socket with nothing to read is waited on.
            if (st->buffer && st->writePos != st->buffer) {
                int rc = TcpFlush(object);
                if (rc) return rc;
            }
            // MSG_DONTWAIT keeps this receive from blocking on a blocking socket too. A 0 or an
            // error is not judged here: awaitData waits for the socket, and TcpReadAvailable then
            // receives again and deals with the outcome.
            ssize_t n = st->fn.psTcpRecv(object, into, ask, MSG_DONTWAIT);
            if (n > 0) {
                TRACE(TR_COMM, "TcpRead: %ld bytes read.\n", static_cast<long>(n));
                if (ahead) {
                    // If 200 bytes arrive for a rest of 12, the caller gets 12 and 188 stay for
                    // the next read. readPos is already 0, because the buffer was emptied before.
                    st->readEnd = static_cast<uint32_t>(n);
                    got += takeAhead(st, to + got, length - got);
                } else {
                    got += static_cast<uint32_t>(n);
                }
                continue;
            }
            int rc = awaitData(object, st);
            if (rc) return rc;
        }
        int rc = 0;
        int n = TcpReadAvailable(object, into, ask, &rc);
        if (rc) return rc;
        if (st->aborted) return COMM_RC_ABORTED;
        // TcpReadAvailable has already given a zero-byte read its seconds to recover, so a 0 is
        // final here.
        if (n == 0) return COMM_RC_FAILURE;
        if (n > 0) {
            if (ahead) {
                st->readEnd = static_cast<uint32_t>(n);
                got += takeAhead(st, to + got, length - got);
            } else {
                got += static_cast<uint32_t>(n);
            }
            continue;
        }
        // Only an interrupted receive is taken up again; got keeps its value, so the read
        // continues behind the bytes already stored.
        if (object->lastError != EINTR) return COMM_RC_FAILURE;
        // A signal ended the wait: the program's yield hook runs before the read is taken up again.
        SwitchProcess(0);
    }
    return 0;
}

// Can be called again on a closed object: the socket is then -1 and the buffer null, so each step
// is passed over.
int TcpClose(commObj *object)
{
    tcpCommState_t *st = tcpState(object);
    // Pending bytes are sent unless the connection was cut. The result is dropped, so a caller
    // that must know whether they went out has to call TcpFlush first.
    if (!st->aborted && st->buffer && st->writePos != st->buffer) TcpFlush(object);
    if (st->socketCreated && st->socket >= 0) {
        int fd = st->socket;
        psTcpClosesocket(object);
        if (!st->quietClose) TRACE(TR_COMM, "TcpClose(): socket %d closed.\n", fd);
    }
    st->socket = -1;
    st->connected = 0;
    freeBuffer(st);
    return 0;
}

// The mark has to be set before TcpClose, which would otherwise try to send the pending bytes. It
// stays set until the next prepare, so a read or write that was waiting while the yield hook cut
// the connection can see it on return.
int TcpAbort(commObj *object)
{
    tcpCommState_t *st = tcpState(object);
    st->aborted = 1;
    st->quietClose = 1;
    return TcpClose(object);
}

// Sets up a listening socket without a write buffer, since data flows only over accepted
// connections; TcpAcceptInbound gives those a buffer each.
int TcpInitInbound(commObj *object)
{
    tcpCommState_t *st = tcpState(object);
    commInfo_t *info = commGetCommInfo(object);
    int rc = prepare(object);
    if (rc) return rc;
    st->socket = st->fn.psTcpSocket(object, AF_INET, SOCK_STREAM, 0);
    if (st->socket < 0) {
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "Error creating TCP/IP acceptor socket, errno = %d\n",
                    psGetTcpErrno(object));
        printf("Error creating TCP/IP acceptor socket\n");
        return COMM_RC_FAILURE;
    }
    st->socketCreated = 1;

    auto port = static_cast<uint16_t>(info ? info->tcp.clientPort : kDefaultClientPort);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = st->fn.pshtons(port);
    if (st->fn.psTcpBind(object, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
        int err = psGetTcpErrno(object);
        // Gives up only when a port other than 1501 fails for a reason other than being in use. An
        // occupied port, or any failure on 1501, leads to a second bind.
        if (port != kDefaultClientPort && err != EADDRINUSE) {
            fprintf(stderr, "TCP/IP Acceptor was unable to bind port %hu ", port);
            fprintf(stderr, "to the master socket.\n");
            trLogPrintf(__FILE__, __LINE__, TR_COMM, "TcpInitInbound(): bind(): errno = %d\n", err);
            TcpClose(object);
            return COMM_RC_FAILURE;
        }
        trLogPrintf(__FILE__, __LINE__, TR_COMM,
                    "Re-trying bind with any port after finding default port number in-use.\n");
        // Port 0 lets the system pick a free port, so the number has to be asked for after the
        // listen.
        address.sin_port = 0;
        if (st->fn.psTcpBind(object, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
            fprintf(stderr, "TCP/IP Acceptor was unable to obtain a port \n");
            trLogPrintf(__FILE__, __LINE__, TR_COMM, "TcpInitInbound(): bind(): errno = %d\n", psGetTcpErrno(object));
            TcpClose(object);
            return COMM_RC_FAILURE;
        }
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "Obtained new port number on which to listen.\n");
    }
    if (st->fn.psTcpListen(object, kListenQueue) < 0) {
        printf("Error establishing queue length for TCP/IP acceptor socket.\n");
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "TcpInitInbound(): listen(): errno = %d\n", psGetTcpErrno(object));
        TcpClose(object);
        return COMM_RC_FAILURE;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (st->fn.psTcpGetsockname(object, reinterpret_cast<sockaddr *>(&bound), &len) == 0) {
        // Kept in network byte order, as TcpGetValue expects when it applies ntohs. Port 1501 is
        // 0x05DD and would read as 56581 on a little-endian machine if it were used unconverted.
        // When the query fails, listening goes on all the same.
        st->port = bound.sin_port;
        TRACE(TR_COMM, "TCP Driver Ready for connections on Port %hu \n", ntohs(st->port));
    } else {
        trLogPrintf(__FILE__, __LINE__, TR_COMM, "TcpInitInbound(): getsockname(): errno=%d", psGetTcpErrno(object));
    }
    return 0;
}

// The listening object must have been through TcpInitInbound. On success the new object holds the
// accepted socket and a buffer of its own, while the listening one stays open for further calls.
int TcpAcceptInbound(commObj *listenObj, commObj *newObj, int nonBlocking)
{
    tcpCommState_t *ls = tcpState(listenObj);
    tcpCommState_t *ns = tcpState(newObj);
    int rc = prepare(newObj);
    if (rc) return rc;
    if (nonBlocking == 1 && !nonBlockingDisabled()) {
        rc = psTcpSetNonBlocking(listenObj);
        if (rc) {
            trLogPrintf(__FILE__, __LINE__, TR_COMM, "Error setting socket to be nonblocking: rc %ld\n",
                        static_cast<long>(rc));
            TcpAbort(listenObj);
            return rc;
        }
    }

    sockaddr_in peer{};
    long backOff = kAcceptBackoffFirstMs;
    for (int failures = 0;;) {
        socklen_t len = sizeof peer;
        int fd = ls->fn.psTcpAccept(listenObj, newObj, reinterpret_cast<sockaddr *>(&peer), &len);
        int err = fd < 0 ? psGetTcpErrno(listenObj) : 0;
        if (fd < 0 && wouldBlock(err)) {
            // Comes back with a connection, with a new error that is counted below like any other,
            // or with 101, in which case the listening object is already closed.
            rc = waitForConnection(listenObj, newObj, &peer, &fd, &err);
            if (rc) return rc;
        }
        if (fd >= 0) {
            ns->socket = fd;
            ns->socketCreated = 1;
            ns->connected = 1;
            // Linux does not hand a listening socket's non-blocking mode on to the accepted one.
            if (ls->nonBlocking) psTcpSetNonBlocking(newObj);
            // The size comes from the listening object's information block, not from that of the
            // new object.
            rc = allocBuffer(ns, commGetCommInfo(listenObj));
            if (rc) return rc;
            // An accepted object holds the port of the other side here, whereas a listening object
            // holds its own.
            ns->port = peer.sin_port;
            return 0;
        }
        if (err != 0 && err != EINTR)
            trLogPrintf(__FILE__, __LINE__, TR_COMM, "TCP/IP received rc %d trying to accept connection from server.\n",
                        err);
        if (++failures >= kAcceptTries) {
            trLogPrintf(__FILE__, __LINE__, TR_COMM,
                        "TcpAcceptInbound(): accept failed %d times in a row; the acceptor gives up.\n", failures);
            return COMM_RC_FAILURE;
        }
        // An interrupted accept counts towards the eight failures but neither sleeps nor lengthens
        // the pause, as a signal says nothing about the state of the system.
        if (err != EINTR) {
            sleepMs(backOff);
            backOff = std::min(backOff * 2, kAcceptBackoffMaxMs);
        }
        SwitchProcess(0);
    }
}

int TcpTerminateInbound(commObj *object)
{
    TcpClose(object);
    return 0;
}

// Returns 1 for the codes 1 to 3 even if the value could not be found, and out is then an empty
// text for 1 and 3. Other codes return 0 and leave out as it was. The caller's out needs room for
// COMM_ADDR_SIZE as well as COMM_VALUE_SIZE bytes.
int TcpGetValue(commObj *object, uint8_t code, char *out)
{
    tcpCommState_t *st = tcpState(object);
    // A value may be asked for before any connection was opened, and the lookups below call
    // through the function table.
    if (!st->functionsLoaded) psLoadSocketFunctions(object);
    commInfo_t *info = commGetCommInfo(object);
    switch (code) {
    case 1: {
        out[0] = '\0';
        if (!info) return 1;
        char name[COMM_ADDR_SIZE];
        snprintf(name, sizeof name, "%s", info->tcp.clientAddr);
        // An empty or numeric address is handed back as it stands. Only a name goes to the
        // resolver, with a single try and no waiting.
        if (!name[0] || st->fn.inet_addr(name) != INADDR_NONE) {
            memcpy(out, name, sizeof name);
            return 1;
        }
        in_addr address{};
        if (st->fn.psTcpGethostbyname(object, name, &address) == 0)
            snprintf(out, COMM_VALUE_SIZE, "%s", st->fn.inet_ntoa(address));
        else trLogPrintf(__FILE__, __LINE__, TR_COMM, "TcpCSPmtGetClientAddress: Unable to resolve client address.\n");
        return 1;
    }
    case 2:
        memset(out, 0, 32);
        snprintf(out, 32, "%u", static_cast<unsigned>(ntohs(st->port)));
        return 1;
    case 3: {
        out[0] = '\0';
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        // On an object without a connection this fails, and the text stays empty.
        if (st->fn.psTcpGetpeername(object, reinterpret_cast<sockaddr *>(&peer), &len) == 0)
            snprintf(out, COMM_VALUE_SIZE, "%s", st->fn.inet_ntoa(peer.sin_addr));
        return 1;
    }
    default: return 0;
    }
}

int TcpGetLastError(commObj *object) { return psTcpGetLastError(object); }
