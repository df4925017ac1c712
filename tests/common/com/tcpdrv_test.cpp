// TCP/IP driver against a small peer on 127.0.0.1 in a thread of the test: refused and unresolvable servers,
// whole and partial transfers, a peer that goes away, a server that stays silent past the answer wait,
// non-blocking waits with the yield hook, the test flags, cutting a transfer, the window-size fallback, the
// acceptor, and the secure-sockets start-up that cannot work here.
#include "common/com/commobj.h"
#include "common/com/psskit.h"
#include "common/com/pstcp.h"
#include "common/com/tcpdrv.h"
#include "common/mem/mempool.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include "common/ut/trace_capture.h"
#include "common/ut/vrktypes.h"
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Counts the calls of the yield hook. SetUp resets it, and a test that measures one particular
// wait sets it to 0 right before that wait.
std::atomic<int> yields{0};
commObj *cutOnYield = nullptr; // the window client's stop button: cut this connection at the next yield

} // namespace

// The program's yield hook: the driver must call it between the rounds of every wait.
void SwitchProcess(int)
{
    yields++;
    if (cutOnYield) {
        psTcpShutDown(cutOnYield);
        // Cleared after use, so that the connection is cut once and later yields, such as those of
        // the close, leave it alone.
        cutOnYield = nullptr;
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// Collects what the driver logs, through logText. SetUp clears it, and tests that loop over cases
// clear it again per case so that counts do not add up.
std::string errorLog;

// Renders a message as its number alone and ignores the arguments: number 20591 becomes
// "MSG20591". The tests thereby depend on which message is logged and not on its wording.
int formatMessage(char *buf, size_t size, unsigned msgno, va_list) { return snprintf(buf, size, "MSG%u\n", msgno); }

// Returns the number of characters taken, in the manner of the printf family.
int logText(const char *text)
{
    errorLog += text;
    return static_cast<int>(strlen(text));
}

// The search resumes one character after the last hit, so overlapping occurrences count
// separately: "aa" is found twice in "aaa".
size_t countOf(const std::string &text, const std::string &piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

// The count includes the two dot entries and the descriptor that opendir itself holds, so the
// number means nothing alone. These extras are the same on each call, and comparing two calls
// shows whether a socket was left open.
int openDescriptors()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (d && readdir(d)) n++;
    if (d) closedir(d);
    return n;
}

// A closed or reset connection counts as readable too, and the recv that follows then tells which
// it is. False means that the time ran out or poll failed.
bool waitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// Returns early with what it has when the other side closes, an error occurs or nothing arrives
// for ms milliseconds. The time applies to each wait anew, not to the whole call. Peers also call
// it with a size of 1 just to hold the connection open until the client closes.
std::string readUpTo(int fd, size_t n, int ms = 5000)
{
    std::string got;
    char buf[4096];
    while (got.size() < n && waitReadable(fd, ms)) {
        // Asks for no more than is still missing, so bytes beyond n stay in the socket: for n =
        // 5000 the first call asks for 4096 and, if that comes whole, the next for 904.
        ssize_t r = recv(fd, buf, std::min(sizeof buf, n - got.size()), 0);
        if (r <= 0) break;
        got.append(buf, static_cast<size_t>(r));
    }
    return got;
}

void sendAll(int fd, const std::string &data)
{
    for (size_t off = 0; off < data.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
        // SIGPIPE would end the whole test program.
        ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        // A client that has gone is no failure of the peer, so it just stops; the test sees the
        // effect on its own side.
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    // Gives characters from 'A' to '}'. The i * 7 part alone would repeat every 61 bytes; i / 251
    // shifts the sequence by one every 251 bytes, so that a lost or misplaced block shows in the
    // comparison. Index 0 gives 'A', index 1 'H', and index 251 gives (1757 + 1) % 61 = 50, an
    // 's'.
    for (size_t i = 0; i < n; i++) s[i] = static_cast<char>('A' + (i * 7 + i / 251) % 61);
    return s;
}

// The port of the socket's own end: for a listener the one it listens on, for a connected client
// the one the system gave it.
uint16_t portOf(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// The port is left at 0, so the system picks a free one and portOf tells which. That lets tests
// run side by side without agreeing on numbers. Returns -1 on failure; otherwise the caller closes
// the descriptor.
int listenOnLoopback()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A port on which nothing listens.
uint16_t refusingPort()
{
    // Opening a listener and closing it again yields a number that was just free. The acceptor
    // tests use the same number as a port to bind.
    int fd = listenOnLoopback();
    uint16_t port = portOf(fd);
    close(fd);
    return port;
}

// A blocking connect that returns the descriptor, which the caller must close, or -1.
int connectLoopback(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The server side: accepts one connection within 20 seconds and runs the behaviour on it in its own thread.
class Peer {
public:
    explicit Peer(std::function<void(int)> behaviour)
    {
        // The socket listens before the thread starts, so port is valid as soon as the constructor
        // returns. A client may connect at once, even before the thread reaches accept, because
        // the system queues the connection.
        listenFd = listenOnLoopback();
        port = portOf(listenFd);
        // The behaviour is captured by value, as the parameter is gone once the constructor
        // returns while the thread is still running. Whatever the behaviour itself captures by
        // reference must outlive the thread.
        thread = std::thread([this, behaviour] {
            // The limit keeps the join in the destructor from hanging for ever when the test fails
            // before it connects.
            if (!waitReadable(listenFd, 20000)) return;
            int fd = accept(listenFd, nullptr, nullptr);
            if (fd < 0) return;
            behaviour(fd);
            // Closing comes right after the behaviour returns, so a behaviour that must keep the
            // connection open has to wait itself. One that has set a zero linger makes this close
            // a reset.
            close(fd);
        });
    }
    ~Peer()
    {
        // Joined before listenFd is closed, because the thread may still be waiting on it. The
        // thread must be joinable here, so a test that joins earlier puts an empty thread in its
        // place.
        thread.join();
        close(listenFd);
    }
    int listenFd;
    uint16_t port;
    std::thread thread;
};

// Gives each test an unopened TCP/IP object that points at 127.0.0.1. The usual course is to start
// a Peer, pass its port to serverPort, open the object, and then compare what both ends saw. Tests
// also look into the driver's state through st() and swap single socket functions there.
class TcpTest : public ::testing::Test {
protected:
    int pool = MEMPOOL_INVALID;
    commObj *object = nullptr;

    void SetUp() override
    {
        // The trace switches and test flags are global to the program, so what an earlier test set
        // would otherwise still be in force.
        memset(Trace, 0, sizeof Trace);
        memset(trTestVec, 0, sizeof trTestVec);
        errorLog.clear();
        yields = 0;
        cutOnYield = nullptr;
        trServices_t services{formatMessage, nullptr, nullptr, logText, nullptr, nullptr};
        trSetServices(&services);
        mpPoolInit();
        // The communication objects are allocated from this pool, so it must exist before
        // newObject and outlive them.
        pool = mpCreate(8);
        ASSERT_NE(pool, MEMPOOL_INVALID);
        commInitGlobalFuncTable();
        object = newObject();
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override
    {
        // Taken down in reverse order: the object is closed first, and the pool it was allocated
        // from goes after that.
        commClose(object);
        commGlobalTerminate();
        mpDestroy(pool);
        trSetServices(nullptr);
        if (optionObjectP) {
            optionObject *o = optionObjectP;
            // The global is cleared before the object is deleted, so that nothing finds it through
            // the pointer while it is being torn down.
            optionObjectP = nullptr;
            delete_optionObject(o);
        }
    }

    // Returns a loaded but unopened object, or null if it cannot be made or loaded. The server
    // port is still to be set. The write buffer of 1024 bytes is small on purpose for the size
    // tests, which have to fill it.
    commObj *newObject()
    {
        commObj *o = commNewCommMethod(pool, nullptr);
        if (!o || commLoad(o, COMM_METHOD_TCPIP) != 0) return nullptr;
        commTcpInfo_t &t = commGetCommInfo(o)->tcp;
        strcpy(t.serverAddr, "127.0.0.1");
        t.buffSize = 1024;
        t.windowSize = 32768;
        return o;
    }

    // Acts on the fixture's own object and takes effect at the next open.
    void serverPort(uint16_t port) { commGetCommInfo(object)->tcp.serverPort = port; }

    // The window clients run their sockets non-blocking.
    void windowClient()
    {
        // Once made, the option object stays until TearDown, so every later open in the same test
        // sees a window client. Tests that loop check optionObjectP first, so as not to make a
        // second one.
        optionObjectP = new_optionObject(CLIENT_GUIBACKUP, nullptr);
        ASSERT_NE(optionObjectP, nullptr);
    }

    // The driver's private state. Its function table is filled when the object is opened or by
    // psLoadSocketFunctions, so a replacement function must be put in after that.
    tcpCommState_t *st() { return tcpState(object); }
    // Bytes accepted by commWrite but not yet sent. Valid on an open object, where both pointers
    // lie in the write buffer.
    size_t pending() { return static_cast<size_t>(st()->writePos - st()->buffer); }
    bool socketNonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }
};

TEST_F(TcpTest, RefusedConnectionIsTriedFiveTimes)
{
    for (bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        if (nonBlocking) windowClient();
        errorLog.clear();
        // The lines about the single attempts are logged when this class is on; the next test
        // shows that they are absent without it.
        Trace[TR_COMM] = 1;
        serverPort(refusingPort());
        int before = openDescriptors();

        // A refused non-blocking connect shows as a writable socket; only its pending error tells the refusal.
        EXPECT_EQ(commOpen(object), COMM_RC_FAILURE);
        // Five attempts leave four retry lines, numbered 1 to 4, and one closing line after the
        // fifth. The newline in the searched text pins the whole number.
        for (int attempt = 1; attempt <= 4; attempt++)
            EXPECT_EQ(countOf(errorLog, "ECONNREFUSED. Re-trying connect " + std::to_string(attempt) + "\n"), 1u)
                << errorLog;
        EXPECT_EQ(countOf(errorLog, "Re-trying connect"), 4u);
        EXPECT_EQ(countOf(errorLog, "ECONNREFUSED after 5 attempts"), 1u);
        EXPECT_EQ(countOf(errorLog, "MSG20591"), 1u);
        EXPECT_EQ(openDescriptors(), before); // every socket was closed
        EXPECT_EQ(st()->buffer, nullptr);
        EXPECT_EQ(st()->socket, -1);
        // The reason has to survive the closing of the sockets, since callers ask for it after the
        // open has failed.
        EXPECT_EQ(commGetLastError(object), ECONNREFUSED);
    }
}

TEST_F(TcpTest, RefusedWithoutTracingLogsOnlyTheFailure)
{
    serverPort(refusingPort());
    EXPECT_EQ(commOpen(object), COMM_RC_FAILURE);
    EXPECT_EQ(countOf(errorLog, "Re-trying"), 0u);
    EXPECT_EQ(countOf(errorLog, "MSG20591"), 1u);
}

TEST_F(TcpTest, UnknownHostGivesNoHost)
{
    // The .invalid domain is reserved and never resolves, so the result does not depend on the
    // network the test runs in.
    strcpy(commGetCommInfo(object)->tcp.serverAddr, "no-such-host.invalid");
    // No connection is attempted as the name fails first, so the port merely needs some value.
    serverPort(refusingPort());
    int before = openDescriptors();
    auto start = Clock::now();
    EXPECT_EQ(commOpen(object), COMM_RC_NO_HOST);
    // A generous limit, since a resolver that reports a temporary failure is asked again before
    // the driver gives up.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(32));
    EXPECT_NE(errorLog.find("GetHostnameOrNumber(): gethostbyname()"), std::string::npos) << errorLog;
    EXPECT_NE(errorLog.find("MSG20587"), std::string::npos);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(st()->buffer, nullptr);
}

TEST_F(TcpTest, HostNamesAndNumbersAreResolved)
{
    uint32_t address = 0;
    // The object is never opened here, so the socket functions that the lookup goes through have
    // to be loaded by hand.
    psLoadSocketFunctions(object);
    EXPECT_EQ(GetHostnameOrNumber(object, "127.0.0.1", &address), 0);
    // The address comes back in network byte order, ready for a sockaddr_in, hence the htonl.
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    address = 0;
    EXPECT_EQ(GetHostnameOrNumber(object, "localhost", &address), 0);
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    // An empty name is refused outright.
    EXPECT_EQ(GetHostnameOrNumber(object, "", &address), -1);
}

// A resolver that fails for the first calls, then knows the name as 127.0.0.1.
int resolverFailures = 0;
// The value for h_errno that goes with each failure; it decides whether the driver asks again.
int resolverError = 0;
// Matches the signature of gethostbyname so that it can take its place in the function table. The
// result is made of statics because the caller reads it after the return, as with the real
// function.
hostent *flakyResolver(const char *)
{
    static in_addr loopback{htonl(INADDR_LOOPBACK)};
    // The address list has to end with a null pointer.
    static char *addresses[] = {reinterpret_cast<char *>(&loopback), nullptr};
    static char name[] = "flaky";
    static hostent host{name, nullptr, AF_INET, sizeof loopback, addresses};
    if (resolverFailures > 0) {
        resolverFailures--;
        h_errno = resolverError;
        return nullptr;
    }
    return &host;
}

TEST_F(TcpTest, ResolverIsAskedAgainOnlyAfterATemporaryFailure)
{
    struct Case {
        const char *name;
        int error;
        int failures;
        int rc;
        int leastSeconds;
    };
    // The temporary failure occurs twice and the third question succeeds. The unknown host fails
    // once and would succeed if asked again, so a result of -1 proves that there was no second
    // question.
    const Case cases[] = {
        {"temporary", TRY_AGAIN, 2, 0, 1},
        {"unknown host", HOST_NOT_FOUND, 1, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        psLoadSocketFunctions(object);
        // Put in after the loading, which would overwrite it with the real function.
        st()->fn.gethostbyname = flakyResolver;
        resolverFailures = c.failures;
        resolverError = c.error;
        yields = 0;
        uint32_t address = 0;
        auto start = Clock::now();
        EXPECT_EQ(GetHostnameOrNumber(object, "flaky.example", &address), c.rc);
        EXPECT_GE(Clock::now() - start, std::chrono::seconds(c.leastSeconds));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        if (c.rc == 0) {
            EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
            // The pauses between the questions must call the yield hook as well, at least once for
            // each failure.
            EXPECT_GE(yields.load(), c.failures);
        }
    }
}

// An object that was never opened has no socket functions: reading or sending through it fails instead of
// calling through an empty table.
TEST_F(TcpTest, AnObjectNeverOpenedNeitherReadsNorSends)
{
    char buffer[16] = {};
    EXPECT_EQ(TcpRead(object, buffer, sizeof buffer), COMM_RC_FAILURE);
    int rc = 0;
    // This call has two results: the byte count, which is -1 on failure, and the return code
    // through the last argument.
    EXPECT_EQ(TcpReadAvailable(object, buffer, sizeof buffer, &rc), -1);
    EXPECT_EQ(rc, COMM_RC_FAILURE);
    EXPECT_EQ(TcpWrite(object, buffer, sizeof buffer), COMM_RC_FAILURE);
    // With nothing written there is nothing to send, so the flush succeeds even here.
    EXPECT_EQ(TcpFlush(object), 0);
}

// Whole buffers through the write buffer of 1024 bytes and back: sizes around the buffer size and several
// buffers, written in two pieces.
TEST_F(TcpTest, WholeBuffersGoThereAndBack)
{
    for (size_t size : {size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{5000}, size_t{70000}}) {
        SCOPED_TRACE(size);
        std::string received;
        {
            // The peer lives in a scope of its own: its destructor joins the thread, and the
            // thread's last write to received has then happened before the test reads it below.
            Peer peer([&](int fd) {
                received = readUpTo(fd, size);
                sendAll(fd, received);
                readUpTo(fd, 1, 5000); // until the client closes
            });
            serverPort(peer.port);
            ASSERT_EQ(commOpen(object), 0);
            EXPECT_EQ(st()->connected, 1u);
            std::string data = pattern(size);
            // The split puts the buffer's edge inside the second write. For 1025 bytes the pieces
            // are 341 and 684, one more than the buffer holds; for size 1 the first piece is
            // empty, so a write of nothing is covered too.
            EXPECT_EQ(commWrite(object, data.data(), static_cast<uint32_t>(size / 3)), 0);
            EXPECT_EQ(commWrite(object, data.data() + size / 3, static_cast<uint32_t>(size - size / 3)), 0);
            std::string back(size, '\0');
            EXPECT_EQ(commRead(object, back.data(), static_cast<uint32_t>(size)), 0); // flushes first
            EXPECT_EQ(back, data);
            // A closed object can be opened again, and the next round relies on that.
            EXPECT_EQ(commClose(object), 0);
        }
        EXPECT_EQ(received, pattern(size));
    }
}

TEST_F(TcpTest, AFullBufferWaitsForTheNextWriteOrFlush)
{
    std::string received;
    Peer peer([&](int fd) { received = readUpTo(fd, 1025); });
    serverPort(peer.port);
    ASSERT_EQ(commOpen(object), 0);
    std::string data = pattern(1025);
    EXPECT_EQ(commWrite(object, data.data(), 1024), 0);
    EXPECT_EQ(pending(), 1024u); // full, nothing sent yet
    // The one extra byte does not fit, so the full 1024 go out first and the new byte alone
    // remains in the buffer.
    EXPECT_EQ(commWrite(object, data.data() + 1024, 1), 0);
    EXPECT_EQ(pending(), 1u);
    // A write of length 0 succeeds and leaves the pending byte as it is.
    EXPECT_EQ(commWrite(object, data.data(), 0), 0);
    EXPECT_EQ(commFlush(object), 0);
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(commFlush(object), 0);
    // The thread has to end before received is read. The empty thread that follows gives the
    // destructor something to join, as joining twice would throw.
    peer.thread.join();
    peer.thread = std::thread([] {});
    EXPECT_EQ(received, data);
}

// With MAXTCPRECVSIZE no receive asks for more than its value, and the pieces are put together in order.
std::vector<size_t> asked;
// Replaces the driver's recv: it notes the size asked for and then does the real receive, so the
// transfer itself is unchanged.
ssize_t recordingRecv(int fd, void *buffer, size_t length, int flags)
{
    asked.push_back(length);
    return recv(fd, buffer, length, flags);
}

TEST_F(TcpTest, PartialReadsAreAssembled)
{
    // The first value switches the flag on and the second is its number. It has to be set before
    // the open, which copies it into the state.
    trTestVec[TEST_MAXTCPRECVSIZE] = {1, 7};
    std::string data = pattern(300);
    Peer peer([&](int fd) {
        // The 300 bytes go out as 23 pieces of 13 and one of 1, with pauses between them. With at
        // most 7 bytes per receive a piece takes two receives or more, so the driver has to join
        // many short ones.
        for (size_t off = 0; off < data.size(); off += 13) {
            sendAll(fd, data.substr(off, 13));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        readUpTo(fd, 1, 5000);
    });
    serverPort(peer.port);
    ASSERT_EQ(commOpen(object), 0);
    EXPECT_EQ(st()->largestRecv, 7u);
    asked.clear();
    // Installed after the open, since opening fills the function table.
    st()->fn.recv = recordingRecv;
    std::string got(300, '\0');
    EXPECT_EQ(commRead(object, got.data(), 300), 0);
    EXPECT_EQ(got, data);
    ASSERT_FALSE(asked.empty());
    for (size_t n : asked) EXPECT_LE(n, 7u);
    commClose(object);
}

TEST_F(TcpTest, ReadAvailableGivesWhatHasArrived)
{
    Peer peer([](int fd) {
        sendAll(fd, "hello");
        readUpTo(fd, 1, 5000);
    });
    serverPort(peer.port);
    ASSERT_EQ(commOpen(object), 0);
    char buf[64];
    // A start value that no result uses shows that the call really sets rc on success.
    int rc = 99;
    int n = commReadAvailable(object, buf, sizeof buf, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_GT(n, 0);
    // TCP keeps no message borders, so any part from one byte up to all five may have arrived. The
    // check accepts any beginning of the text but nothing else.
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), std::string("hello").substr(0, static_cast<size_t>(n)));
    commClose(object);
}

// Small reads (a verb's header, a short verb) take what has arrived in one receive and hand it out in order;
// a larger read after them takes the held bytes first and the rest from the socket; reading what has arrived
// gives the held bytes before the socket is asked.
TEST_F(TcpTest, SmallReadsTakeWhatHasArrivedTogether)
{
    // 200 verbs of 40 bytes, then the large block, then 50 bytes, of which 10 are read in the
    // ordinary way and 40 are left for the read of what has arrived.
    std::string data = pattern(200 * 40 + 100000 + 50);
    Peer peer([&](int fd) {
        sendAll(fd, data);
        readUpTo(fd, 1, 5000);
    });
    serverPort(peer.port);
    ASSERT_EQ(commOpen(object), 0);
    asked.clear();
    st()->fn.recv = recordingRecv;
    std::string got;
    for (int i = 0; i < 200; ++i) {
        // A four-byte header and the rest of a forty-byte verb.
        char head[4], body[36];
        ASSERT_EQ(commRead(object, head, sizeof head), 0);
        ASSERT_EQ(commRead(object, body, sizeof body), 0);
        got.append(head, sizeof head).append(body, sizeof body);
    }
    std::string large(100000, '\0');
    // Runs partly on bytes held from the small reads and partly on the socket; a mistake in the
    // change-over would shift everything after it and show in the final comparison.
    ASSERT_EQ(commRead(object, large.data(), static_cast<uint32_t>(large.size())), 0);
    got += large;
    char first[10];
    ASSERT_EQ(commRead(object, first, sizeof first), 0);
    got.append(first, sizeof first);
    char rest[64];
    int rc = 99;
    // Room for 64 bytes with 40 left to come, so the count is set by the data and not by the
    // buffer.
    int n = commReadAvailable(object, rest, sizeof rest, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_GT(n, 0);
    got.append(rest, static_cast<size_t>(n));
    EXPECT_EQ(got, data.substr(0, got.size()));
    EXPECT_EQ(got.size(), data.size()) << "the held bytes come first";
    // There were 400 small reads, so a limit of 40 receives for the whole transfer leaves no room
    // for a driver that asks the socket each time.
    EXPECT_LT(asked.size(), 40u) << "400 small reads took a receive each";
    commClose(object);
}

// A session cut on the client's side gives nothing more, not even bytes already received ahead.
TEST_F(TcpTest, ACutSessionGivesNoneOfTheBytesHeldAhead)
{
    Peer peer([](int fd) {
        sendAll(fd, pattern(400));
        readUpTo(fd, 1, 5000);
    });
    serverPort(peer.port);
    ASSERT_EQ(commOpen(object), 0);
    int queued = 0;
    // Waits, for 2 seconds at most, until the system holds all 400 bytes. If the read began
    // earlier, its one receive might take fewer, and the 396 expected below would not hold.
    for (int i = 0; i < 200 && queued < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(ioctl(st()->socket, FIONREAD, &queued), 0);
    }
    std::string got(400, '\0');
    ASSERT_EQ(commRead(object, got.data(), 4), 0);
    ASSERT_EQ(st()->readEnd - st()->readPos, 396u) << "the rest is held";
    // Cuts the connection while 396 bytes lie in the driver's own memory. The driver has to check
    // for the cut before it hands out held bytes, as the socket is not involved in such a read.
    psTcpShutDown(object);
    EXPECT_EQ(commRead(object, got.data() + 4, 4), COMM_RC_ABORTED);
    int rc = 0;
    EXPECT_LE(commReadAvailable(object, got.data() + 4, 4, &rc), 0);
    commClose(object);
}

// A peer that goes away in the middle of a verb: an orderly close is waited out for ten seconds, a reset fails
// at once; both give -50 and nothing is written past what was asked.
TEST_F(TcpTest, PeerThatGoesAwayInTheMiddle)
{
    struct Case {
        const char *name;
        bool reset;
        int leastSeconds;
        int mostSeconds;
        const char *logged;
    };
    // The bounds leave a margin around the ten seconds of the orderly close, and the reset must
    // come back well below them. The message differs too, so the two endings can be told apart in
    // the log.
    const Case cases[] = {
        {"close", false, 8, 14, "MSG20596"},
        {"reset", true, 0, 4, "MSG22001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errorLog.clear();
        yields = 0;
        Peer peer([&](int fd) {
            sendAll(fd, "0123456789");
            // Gives the client time to take the ten bytes, because a reset can discard data that
            // has not yet been read.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (c.reset) {
                // Linger switched on with a time of 0 makes the close in Peer send a reset instead
                // of an orderly end.
                linger l{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            }
        });
        serverPort(peer.port);
        ASSERT_EQ(commOpen(object), 0);
        // The read may fill 100 bytes; the last 20 are a guard whose 'x' characters must survive.
        std::vector<char> buf(120, 'x');
        auto start = Clock::now();
        EXPECT_EQ(commRead(object, buf.data(), 100), COMM_RC_FAILURE);
        auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
        EXPECT_GE(waited, c.leastSeconds);
        EXPECT_LE(waited, c.mostSeconds);
        EXPECT_NE(errorLog.find(c.logged), std::string::npos) << errorLog;
        EXPECT_EQ(std::string(buf.data() + 100, 20), std::string(20, 'x'));
        if (!c.reset) { EXPECT_GE(yields.load(), 8); }
        commClose(object);
    }
}

// The answer wait bounds every silence of the server within a read: the request still pending in the write
// buffer goes out first, an answer within the bound is read whole, a server that says nothing is given up with
// -50 once the bound runs out, and a wait of 0 has no bound.
TEST_F(TcpTest, AnswerWaitBoundsTheServersSilence)
{
    struct Case {
        const char *name;
        bool window;       // non-blocking sockets with the yield hook
        uint32_t wait;     // the object's answer wait, seconds
        int answerAfterMs; // the peer answers after this long; -1 never
        int pauseMs;       // and pauses this long in the middle of its answer
        int rc;
        double least, most; // seconds the read takes
    };
    // The bound counts silence, not the whole read. In the case of the shorter pauses the answer
    // takes about 2.4 seconds with a wait of 2, yet succeeds, because the first four bytes start
    // the wait anew. In the next case the same kind of pause is longer than the wait, and the read
    // fails though half the answer has come.
    const Case cases[] = {
        {"silent server, blocking", false, 1, -1, 0, COMM_RC_FAILURE, 0.9, 2.5},
        {"silent server, non-blocking", true, 1, -1, 0, COMM_RC_FAILURE, 0.9, 2.5},
        {"answer within the wait", false, 2, 300, 0, 0, 0.2, 1.5},
        {"each pause shorter than the wait", false, 2, 1200, 1200, 0, 2.2, 3.8},
        {"silent in the middle of the answer", false, 1, 0, 2500, COMM_RC_FAILURE, 0.9, 2.2},
        {"no bound", false, 0, 1500, 0, 0, 1.4, 3.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.window && !optionObjectP) windowClient();
        errorLog.clear();
        yields = 0;
        std::string request = "unset";
        Peer peer([&](int fd) {
            request = readUpTo(fd, 10, 3000);
            if (c.answerAfterMs < 0) {
                // Silent but still connected: if the peer closed here, the read would end for a
                // different reason than the answer wait.
                readUpTo(fd, 1, 4000); // silent until the client gives up and closes
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(c.answerAfterMs));
            sendAll(fd, "0123");
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
            sendAll(fd, "4567");
            readUpTo(fd, 1, 4000);
        });
        serverPort(peer.port);
        ASSERT_EQ(commOpen(object), 0);
        // Set after the open and before the read it is to bound.
        object->answerWait = c.wait;
        ASSERT_EQ(commWrite(object, "0123456789", 10), 0); // pending in the write buffer
        char buf[8];
        auto start = Clock::now();
        EXPECT_EQ(commRead(object, buf, sizeof buf), c.rc);
        double waited = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GE(waited, c.least);
        EXPECT_LE(waited, c.most);
        // Reports the bound that ran out, in seconds, and 0 when the answer came.
        EXPECT_EQ(object->answerTimedOut, c.rc ? c.wait : 0u);
        EXPECT_EQ(countOf(errorLog, "MSG20597"), c.rc ? 1u : 0u) << errorLog;
        if (c.rc == 0) { EXPECT_EQ(std::string(buf, sizeof buf), "01234567"); }
        if (c.window) { EXPECT_GT(yields.load(), 0); }
        // Closed before the join, because a silent peer waits for exactly this close and would
        // otherwise sit out its own time limit.
        commClose(object);
        peer.thread.join();
        peer.thread = std::thread([] {});
        EXPECT_EQ(request, "0123456789") << "the pending request went out before the wait";
    }
}

TEST_F(TcpTest, WritingToAPeerThatHasGoneFails)
{
    Peer peer([](int fd) {
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    });
    serverPort(peer.port);
    ASSERT_EQ(commOpen(object), 0);
    // The peer's thread ends after it has closed the connection with a reset, so the writes below
    // start when the other side is certainly gone.
    peer.thread.join();
    peer.thread = std::thread([] {});
    std::string data = pattern(4096);
    // The process survives the broken pipe; the failure comes back as -50. The peer's reset may take a moment
    // to arrive on a busy machine, so writes are repeated (bounded) until one fails.
    int rc = 0;
    // At most 60 rounds of 50 milliseconds, about 3 seconds in all. Each write is four times the
    // buffer size, so it has to go to the socket and cannot merely be stored.
    for (int round = 0; round < 60 && rc == 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rc = commWrite(object, data.data(), 4096);
        if (rc == 0) rc = commFlush(object);
    }
    EXPECT_EQ(rc, COMM_RC_FAILURE);
    EXPECT_NE(errorLog.find("MSG20601"), std::string::npos);
}

// The window clients' sockets are non-blocking unless the test flag says otherwise; their waits call the yield
// hook between rounds.
TEST_F(TcpTest, NonBlockingSocketsOfTheWindowClients)
{
    struct Case {
        const char *name;
        bool window;
        bool disabled;
        bool expectNonBlocking;
    };
    // The command-line case has to stay first: the option object made for the second case remains
    // for the rest of the test, and a later case could not get rid of it.
    const Case cases[] = {
        {"command line", false, false, false},
        {"window", true, false, true},
        {"window, DISABLENONBLOCKING", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.window && !optionObjectP) windowClient();
        trTestVec[TEST_DISABLENONBLOCKING] = {static_cast<uint8_t>(c.disabled), 0};
        std::string answer = pattern(3000);
        Peer peer([&](int fd) {
            std::string request = readUpTo(fd, 10);
            // The pause forces the client to wait in its read. If the answer were already there,
            // the driver might never call the yield hook and the count below would fail.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sendAll(fd, answer);
            readUpTo(fd, 1, 5000);
        });
        serverPort(peer.port);
        ASSERT_EQ(commOpen(object), 0);
        EXPECT_EQ(socketNonBlocking(st()->socket), c.expectNonBlocking);
        // Reset after the open, so that yields during the connect do not count for the transfer.
        yields = 0;
        EXPECT_EQ(commWrite(object, "0123456789", 10), 0);
        std::string got(3000, '\0');
        EXPECT_EQ(commRead(object, got.data(), 3000), 0);
        EXPECT_EQ(got, answer);
        if (c.expectNonBlocking) { EXPECT_GT(yields.load(), 0); }
        commClose(object);
    }
}

// Cutting the connection (the session's shut-down) while the driver waits or has data pending: reads and
// flushes give -58, and the close sends nothing more.
TEST_F(TcpTest, ShutDownCutsATransfer)
{
    // The non-blocking pass goes first because the option object stays. The second pass therefore
    // needs the test flag to get blocking sockets.
    for (bool nonBlocking : {true, false}) {
        SCOPED_TRACE(nonBlocking ? "cut while waiting" : "cut before reading");
        if (nonBlocking && !optionObjectP) windowClient();
        if (!nonBlocking) trTestVec[TEST_DISABLENONBLOCKING] = {1, 0};
        // A start value other than empty, so that the final check also fails if the peer never got
        // a connection.
        std::string received = "unset";
        Peer peer([&](int fd) { received = readUpTo(fd, 100, 3000); });
        serverPort(peer.port);
        ASSERT_EQ(commOpen(object), 0);
        char buf[16];
        // In a blocking read there is no yield from which to cut, so that pass cuts before it
        // reads. In the other one the hook cuts from inside the wait, on the same thread.
        if (nonBlocking) cutOnYield = object;
        else psTcpShutDown(object);
        auto start = Clock::now();
        EXPECT_EQ(commRead(object, buf, sizeof buf), COMM_RC_ABORTED);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        // The write succeeds because the seven bytes are only stored in the buffer. The flush
        // notices the cut, and the close must drop them: the peer is to receive nothing.
        EXPECT_EQ(commWrite(object, "pending", 7), 0);
        EXPECT_EQ(commFlush(object), COMM_RC_ABORTED);
        EXPECT_EQ(commClose(object), 0);
        peer.thread.join();
        peer.thread = std::thread([] {});
        EXPECT_EQ(received, "");
    }
}

// Written bytes are dumped under the communication detail classes; a large block only by its two ends.
TEST_F(TcpTest, WrittenBytesAreDumpedInTheTrace)
{
    struct Case {
        const char *name;
        unsigned traceClass;
        size_t size;
        size_t dumped;
    };
    // For 300 bytes the detail class shows 192 and leaves out the 108 in the middle, while a block
    // of exactly 192 is shown whole. TR_NUM_CLASSES is one past the last class and stands for no
    // tracing here.
    const Case cases[] = {
        {"detail, large block", TR_COMMDETAIL, 300, 192},
        {"detail, small block", TR_COMMDETAIL, 192, 192},
        {"full", TR_COMMFULL, 300, 300},
        {"off", TR_NUM_CLASSES, 300, 0},
    };
    ASSERT_EQ(new_TraceObject(), 0);
    tracetest::pieces.clear();
    trInstallConsoleCallback(tracetest::captureConsole, nullptr);
    ASSERT_EQ(trBegin("CONSOLE"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memset(Trace, 0, sizeof Trace);
        // Guards the array, since the value for "off" is not a valid index.
        if (c.traceClass < TR_NUM_CLASSES) Trace[c.traceClass] = 1;
        Peer peer([&](int fd) { readUpTo(fd, c.size); });
        serverPort(peer.port);
        ASSERT_EQ(commOpen(object), 0);
        // Cleared after the open, so that lines traced while connecting are not counted.
        tracetest::pieces.clear();
        std::string data(c.size, 'q');
        EXPECT_EQ(commWrite(object, data.data(), static_cast<uint32_t>(c.size)), 0);
        std::string traced = tracetest::joined();
        // The dumped bytes are counted by their letter. This works as long as the wording of the
        // trace lines around the dump contains no 'q'.
        EXPECT_EQ(static_cast<size_t>(std::count(traced.begin(), traced.end(), 'q')), c.dumped);
        EXPECT_EQ(commClose(object), 0);
    }
    memset(Trace, 0, sizeof Trace);
    trClose();
    delete_TraceObject();
}

// A block whose tail is secret is dumped up to the secret part, then only the count of what is not shown,
// also when the block is written in several pieces because the buffer fills.
TEST_F(TcpTest, SecretBytesOfAWrittenBlockAreNotDumped)
{
    struct Case {
        const char *name;
        unsigned traceClass;
        uint32_t bufferSize;
        uint32_t secretFrom;
    };
    // In the last case the buffer of 1024 splits the block before the secret begins at 1030. The
    // first piece is shown whole and the second shows 6 more bytes, so the offset has to be
    // carried over from piece to piece.
    const Case cases[] = {
        {"full", TR_COMMFULL, 32768, 12},
        {"detail", TR_COMMDETAIL, 32768, 20},
        {"split across pieces", TR_COMMFULL, 1024, 1030},
    };
    ASSERT_EQ(new_TraceObject(), 0);
    trInstallConsoleCallback(tracetest::captureConsole, nullptr);
    ASSERT_EQ(trBegin("CONSOLE"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memset(Trace, 0, sizeof Trace);
        Trace[c.traceClass] = 1;
        const size_t size = 2000;
        Peer peer([&](int fd) { readUpTo(fd, size); });
        serverPort(peer.port);
        // Read when the object is opened, so it has to be set before that.
        commGetCommInfo(object)->tcp.buffSize = c.bufferSize;
        ASSERT_EQ(commOpen(object), 0);
        tracetest::pieces.clear();
        // The open part consists of 'q' and the secret part of 'Z', so a single 'Z' in the trace
        // means that a secret byte was dumped, and the number of 'q' shows that nothing open was
        // held back.
        std::string data(c.secretFrom, 'q');
        data.append(size - c.secretFrom, 'Z');
        // Counted from the start of the block given to commWrite. It is put back to 0 straight
        // after the write, so that it does not apply to what is written next.
        object->dumpSecretFrom = c.secretFrom;
        EXPECT_EQ(commWrite(object, data.data(), static_cast<uint32_t>(size)), 0);
        object->dumpSecretFrom = 0;
        std::string traced = tracetest::joined();
        EXPECT_EQ(traced.find('Z'), std::string::npos) << traced;
        EXPECT_EQ(static_cast<size_t>(std::count(traced.begin(), traced.end(), 'q')), c.secretFrom);
        EXPECT_NE(traced.find("bytes not shown"), std::string::npos);
        EXPECT_EQ(commClose(object), 0);
    }
    memset(Trace, 0, sizeof Trace);
    trClose();
    delete_TraceObject();
}

TEST_F(TcpTest, TestFlagsSetPollTimeAndLargestReceive)
{
    struct Case {
        bool pollSet;
        uint32_t poll;
        uint32_t seconds, micros;
        bool recvSet;
        uint32_t recv;
        uint32_t largest;
    };
    // The poll value is split at 1000, the quotient going to pollSec and the remainder to
    // pollUsec: 1500 gives 1 and 500, and 3000 gives 3 and 0. With the flag off, the defaults are
    // 0 and 500.
    const Case cases[] = {
        {false, 0, 0, 500, false, 0, 1049600},
        {true, 250, 0, 250, true, 4096, 4096},
        {true, 1500, 1, 500, false, 0, 1049600},
        {true, 3000, 3, 0, true, 0, 1049600}, // a largest receive of 0 would read nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.poll);
        // Both flags are evaluated during the open, so changing them on an open object would have
        // no effect on the values checked here.
        trTestVec[TEST_POLLDELAYTIME] = {static_cast<uint8_t>(c.pollSet), c.poll};
        trTestVec[TEST_MAXTCPRECVSIZE] = {static_cast<uint8_t>(c.recvSet), c.recv};
        Peer peer([](int fd) { readUpTo(fd, 1, 3000); });
        serverPort(peer.port);
        ASSERT_EQ(commOpen(object), 0);
        EXPECT_EQ(st()->pollSec, c.seconds);
        EXPECT_EQ(st()->pollUsec, c.micros);
        EXPECT_EQ(st()->largestRecv, c.largest);
        commClose(object);
    }
}

TEST_F(TcpTest, ReadinessWaitEndsAfterThePollTime)
{
    Peer peer([](int fd) { readUpTo(fd, 1, 3000); });
    serverPort(peer.port);
    ASSERT_EQ(commOpen(object), 0);
    auto start = Clock::now();
    // The peer sends nothing, so the wait has to run its 200000 microseconds and return 0. The
    // check below asks for 150 milliseconds, which leaves room for timer tolerance.
    EXPECT_EQ(psIsSocketReady(object, PS_SOCKET_READABLE, 0, 200000), 0);
    auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    // A fresh connection has room to send, so the same function returns 1 for the other direction.
    EXPECT_EQ(psIsSocketReady(object, PS_SOCKET_WRITABLE, 0, 200000), 1);
    commClose(object);
}

// A descriptor beyond what a select set holds is waited for without writing past the set.
TEST_F(TcpTest, ReadinessOfAHighDescriptor)
{
    Peer peer([](int fd) {
        sendAll(fd, "x");
        readUpTo(fd, 1, 3000);
    });
    serverPort(peer.port);
    ASSERT_EQ(commOpen(object), 0);
    // F_DUPFD gives the lowest free descriptor at or above the number asked for. It fails where
    // the limit on open files is lower, and then the case cannot be set up and is skipped.
    int high = fcntl(st()->socket, F_DUPFD, FD_SETSIZE + 10);
    if (high < 0) {
        commClose(object);
        GTEST_SKIP() << "no descriptor above " << FD_SETSIZE;
    }
    // The duplicate refers to the same connection, so closing the first descriptor does not end
    // it. The state takes over the new one, and commClose closes that.
    close(st()->socket);
    st()->socket = high;
    EXPECT_EQ(psIsSocketReady(object, PS_SOCKET_READABLE, 2, 0), 1);
    EXPECT_EQ(psIsSocketReady(object, PS_SOCKET_WRITABLE, 0, 1000), 1);
    char c = 0;
    EXPECT_EQ(commRead(object, &c, 1), 0);
    EXPECT_EQ(c, 'x');
    // The single byte has been read and the peer is now silent, so readiness must be gone again.
    EXPECT_EQ(psIsSocketReady(object, PS_SOCKET_READABLE, 0, 1000), 0);
    commClose(object);
}

TEST_F(TcpTest, WindowSizeTheSystemRefusesFallsBack)
{
    struct Case {
        int32_t window;
        int32_t kept;
        int sockBuf; // as Linux reports it: twice the size granted
        bool warned;
    };
    // The first size is granted and reported doubled, 65536 as 131072. The second, about one
    // thousand million, is refused: the driver goes back to 32768, which is reported as 65536, and
    // writes the smaller size into the configuration.
    const Case cases[] = {
        {65536, 65536, 131072, false},
        {INT32_MAX / 2, 32768, 65536, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        errorLog.clear();
        // Option 2 is the window size and is passed by address; 1 means that the option was
        // accepted.
        EXPECT_EQ(commSetCommOption(object, 2, &c.window), 1);
        Peer peer([](int fd) { readUpTo(fd, 1, 3000); });
        serverPort(peer.port);
        ASSERT_EQ(commOpen(object), 0);
        EXPECT_EQ(commGetCommInfo(object)->tcp.windowSize, c.kept);
        // Both directions are checked, since the size is a setting of its own for each.
        for (int name : {SO_SNDBUF, SO_RCVBUF}) {
            int value = 0;
            socklen_t len = sizeof value;
            ASSERT_EQ(getsockopt(st()->socket, SOL_SOCKET, name, &value, &len), 0);
            EXPECT_EQ(value, c.sockBuf);
        }
        EXPECT_EQ(errorLog.find("window size defined to ZOMA is not supported") != std::string::npos, c.warned);
        commClose(object);
    }
}

TEST_F(TcpTest, SecureSocketsCannotStartHere)
{
    skitEntries_t entries;
    // Filled with a non-zero pattern so that the comparison below proves the failed start clears
    // the whole table and does not simply leave it as it was.
    memset(&entries, 0x5A, sizeof entries);
    EXPECT_EQ(psSkitInit(&entries), -1);
    const skitEntries_t cleared{};
    EXPECT_EQ(memcmp(&entries, &cleared, sizeof entries), 0);
    EXPECT_EQ(psSkitTerm(), 0);
    EXPECT_EQ(new_SslGlobalObj(), nullptr);

    psTcpData_t data{};
    EXPECT_EQ(psTcpInit(&data, COMM_METHOD_SSL), COMM_RC_FAILURE);
    // The private part exists even after the failure, without the secure object in it. That is why
    // the same data can then be initialized for plain TCP/IP and ended in the normal way.
    ASSERT_NE(data.priv, nullptr);
    EXPECT_EQ(data.priv->sslGlobal, nullptr);
    EXPECT_EQ(psTcpInit(&data, COMM_METHOD_TCPIP), 0);
    EXPECT_EQ(psTcpEnd(&data), 0);

    // The session cannot load the secure method, so it stays with plain TCP/IP.
    commObj *secure = commNewCommMethod(pool, nullptr);
    EXPECT_EQ(commLoad(secure, COMM_METHOD_SSL), RC_COMM_UNAVAILABLE);
    // The failed load leaves no open function in the object, so the commOpen that follows has
    // nothing to call and returns 0.
    EXPECT_EQ(secure->methodVec.open, nullptr);
    EXPECT_EQ(commOpen(secure), 0);
    EXPECT_EQ(new_SslSocketObj(0, SslRecvCallback, SslSendCallback), nullptr);
}

TEST_F(TcpTest, ClientAddressValue)
{
    struct Case {
        const char *configured;
        const char *reported;
        bool logged;
    };
    const Case cases[] = {
        {"", "", false},
        {"10.1.2.3", "10.1.2.3", false},
        {"localhost", "127.0.0.1", false},
        {"no-such-host.invalid", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.configured);
        errorLog.clear();
        // Option 8 takes the configured client address, and value 1 gives it back as a number. A
        // name is resolved when the value is asked for or set, so "localhost" comes back as
        // 127.0.0.1.
        EXPECT_EQ(commSetCommOption(object, 8, c.configured), 1);
        char out[COMM_VALUE_SIZE];
        // Filled beforehand, so that an empty result shows the text was really written and
        // terminated. A name that cannot be resolved still returns 1, with empty text and a line
        // in the log.
        memset(out, 'x', sizeof out);
        EXPECT_EQ(commGetValue(object, 1, out), 1);
        EXPECT_STREQ(out, c.reported);
        EXPECT_EQ(errorLog.find("Unable to resolve client address") != std::string::npos, c.logged);
    }
    char out[COMM_VALUE_SIZE];
    // Numbers this method does not provide give 0.
    EXPECT_EQ(commGetValue(object, 4, out), 0);
    EXPECT_EQ(commGetValue(object, 0, out), 0);
}

// Adds a listening object and one that takes over the accepted connection. A test sets the client
// port, calls commInitInbound, asks for the port actually obtained and lets a thread connect to
// it.
class AcceptorTest : public TcpTest {
protected:
    commObj *listener = nullptr;
    commObj *accepted = nullptr;

    void SetUp() override
    {
        // The base class comes first, since newObject needs its pool and function table.
        TcpTest::SetUp();
        listener = newObject();
        accepted = newObject();
        ASSERT_TRUE(listener && accepted);
    }
    void TearDown() override
    {
        // Both objects are finished before the base class destroys the pool they were allocated
        // from.
        commClose(accepted);
        commTerminateInbound(listener);
        TcpTest::TearDown();
    }
    uint16_t listeningPort()
    {
        char text[COMM_VALUE_SIZE];
        // Value 2 is the port as decimal text. It can be asked for once commInitInbound has bound
        // the socket.
        EXPECT_EQ(commGetValue(listener, 2, text), 1);
        return static_cast<uint16_t>(atoi(text));
    }
};

TEST_F(AcceptorTest, TakenClientPortFallsBackToAPortOfTheSystem)
{
    // The holder keeps listening throughout, so the bind to its port fails and the driver has to
    // fall back to one chosen by the system.
    int holder = listenOnLoopback();
    uint16_t taken = portOf(holder);
    commGetCommInfo(listener)->tcp.clientPort = taken;
    ASSERT_EQ(commInitInbound(listener), 0);
    uint16_t port = listeningPort();
    EXPECT_NE(port, 0);
    EXPECT_NE(port, taken);
    EXPECT_NE(errorLog.find("Re-trying bind with any port"), std::string::npos);
    EXPECT_NE(errorLog.find("Obtained new port number"), std::string::npos);

    int client = -1;
    // The client connects from a thread because the accept in this one blocks. The variable client
    // may be read only after the join.
    std::thread server([&] { client = connectLoopback(port); });
    ASSERT_EQ(commAcceptInbound(listener, accepted, 0), 0);
    server.join();
    ASSERT_GE(client, 0);
    char text[COMM_VALUE_SIZE];
    EXPECT_EQ(commGetValue(accepted, 3, text), 1);
    EXPECT_STREQ(text, "127.0.0.1");
    // On an accepted connection value 2 is the port of the far end, so it must equal the client's
    // own port, and value 3 is that end's address.
    EXPECT_EQ(commGetValue(accepted, 2, text), 1);
    EXPECT_EQ(atoi(text), portOf(client));

    sendAll(client, "request");
    char buf[7];
    // After the accept the object reads and writes like one that was opened by commOpen.
    EXPECT_EQ(commRead(accepted, buf, 7), 0);
    EXPECT_EQ(std::string(buf, 7), "request");
    EXPECT_EQ(commWrite(accepted, "answer", 6), 0);
    EXPECT_EQ(commFlush(accepted), 0);
    EXPECT_EQ(readUpTo(client, 6), "answer");
    close(client);
    close(holder);
}

TEST_F(AcceptorTest, FreeClientPortIsUsedAsGiven)
{
    // Just released, so the bind succeeds at the first attempt and no fallback is logged.
    uint16_t free = refusingPort();
    commGetCommInfo(listener)->tcp.clientPort = free;
    ASSERT_EQ(commInitInbound(listener), 0);
    EXPECT_EQ(listeningPort(), free);
    EXPECT_EQ(errorLog.find("Re-trying bind"), std::string::npos);
}

TEST_F(AcceptorTest, NonBlockingAcceptWaitsForTheServer)
{
    commGetCommInfo(listener)->tcp.clientPort = refusingPort();
    ASSERT_EQ(commInitInbound(listener), 0);
    uint16_t port = listeningPort();
    int client = -1;
    std::thread server([&] {
        // The delay makes the accept come up empty at first, so it has to wait in rounds and call
        // the yield hook, which is checked below.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        client = connectLoopback(port);
    });
    auto start = Clock::now();
    EXPECT_EQ(commAcceptInbound(listener, accepted, 1), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
    server.join();
    ASSERT_GE(client, 0);
    EXPECT_TRUE(socketNonBlocking(tcpState(listener)->socket));
    // On Linux an accepted socket does not inherit the non-blocking mode of its listener, so the
    // driver has to set it again.
    EXPECT_TRUE(socketNonBlocking(tcpState(accepted)->socket));
    EXPECT_GT(yields.load(), 0);
    EXPECT_EQ(tcpState(accepted)->connected, 1u);
    // The size comes from the accepted object's own configuration, so its buffer was set up
    // without a call of commOpen.
    EXPECT_EQ(tcpState(accepted)->bufferSize, 1024u);
    close(client);
}

// Fails like an accept in a process that has run out of descriptors, without using any up. The
// driver reads the reason from errno.
int acceptFails(int, sockaddr *, socklen_t *)
{
    errno = EMFILE;
    return -1;
}

TEST_F(AcceptorTest, AcceptFailuresAreRetriedAndThenGivenUp)
{
    commGetCommInfo(listener)->tcp.clientPort = refusingPort();
    ASSERT_EQ(commInitInbound(listener), 0);
    // Replaced after commInitInbound, so that the acceptor is set up with the real functions and
    // meets the failure in the accept alone. No client is needed.
    tcpState(listener)->fn.accept = acceptFails;
    auto start = Clock::now();
    EXPECT_EQ(commAcceptInbound(listener, accepted, 0), COMM_RC_FAILURE);
    auto waited = Clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(10));
    // Half a second at least shows that the attempts are spaced out and do not run in a tight
    // loop.
    EXPECT_GE(waited, std::chrono::milliseconds(500)); // backed off between the attempts
    size_t failures = countOf(errorLog, "TCP/IP received rc " + std::to_string(EMFILE) + " trying to accept");
    // More than one failure proves a retry, and the upper limit proves that the retries end.
    EXPECT_GT(failures, 1u);
    EXPECT_LE(failures, 20u);
    EXPECT_NE(errorLog.find("the acceptor gives up"), std::string::npos);
}

} // namespace
