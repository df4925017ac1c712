// Session verb traffic over loopback TCP: Ping round trips against the test server, and the throughput of
// Data verbs from one session against a plain TCP transfer of the same bytes into the same receiving peer, in
// the same run. The peer frames what it receives (header, then the body into a buffer) and answers each Ping
// with a Ping, which both transfers send at the end of every batch so that all bytes are counted as received.
// The test server does not take Data verbs, so the Data side uses this peer. The plain transfer sends each
// verb with one send, on a socket with the system's settings and on one with the 32 KiB socket buffers that
// the option TCPWINDOWSIZE gives by default; the session runs with the option defaults (compared with the
// second) and with the largest TCPWINDOWSIZE and TCPBUFFSIZE (compared with the first).
#include "tests/support/fakelink.h"
#include "tests/support/testserver.h"
#include "common/com/commobj.h"
#include "common/com/sessobj.h"
#include "common/com/verb.h"
#include "common/cu/cusess.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kDataBody = VB_BUFFER_SIZE - 8 - VB_HDR_LEN;          // 32 KiB of data per Data verb
constexpr uint32_t kExtBody = VB_LARGE_BUFFER_SIZE - 8 - VB_EXT_HDR_LEN; // 1 MiB less the header
constexpr size_t kBatchBytes = size_t(32) << 20;                         // per benchmark iteration

int quietLog(const char *text) { return static_cast<int>(strlen(text)); }

bool readAll(int fd, unsigned char *to, size_t n)
{
    while (n) {
        ssize_t r = recv(fd, to, n, 0);
        if (r <= 0) return false;
        to += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool sendAll(int fd, const unsigned char *from, size_t n)
{
    while (n) {
        ssize_t w = send(fd, from, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        from += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The receiving peer: one thread per connection, every verb read whole, Ping answered.
class Sink {
public:
    Sink()
    {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listen_, 8) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                int fd = accept(listen_, nullptr, nullptr);
                if (fd < 0) return;
                std::thread([fd] { serve(fd); }).detach();
            }
        });
    }
    ~Sink()
    {
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        if (acceptor_.joinable()) acceptor_.join();
    }
    int port() const { return port_; }

private:
    static void serve(int fd)
    {
        std::vector<unsigned char> buf(VB_LARGE_BUFFER_SIZE);
        for (;;) {
            if (!readAll(fd, buf.data(), VB_HDR_LEN)) break;
            uint32_t hlen = VB_HDR_LEN;
            if (buf[2] == VB_ExtendedHeader) {
                if (!readAll(fd, buf.data() + 4, 8)) break;
                hlen = VB_EXT_HDR_LEN;
            }
            vbHeader_t h = vbGetHeader(buf.data());
            if (h.length < hlen || h.length > buf.size() || !readAll(fd, buf.data() + hlen, h.length - hlen)) break;
            if (h.type == VB_Ping && !sendAll(fd, buf.data(), VB_HDR_LEN)) break;
        }
        close(fd);
    }
    int listen_ = -1;
    int port_ = 0;
    std::thread acceptor_;
};

Sink &sink()
{
    static Sink s;
    return s;
}

// A session opened to a peer on 127.0.0.1; signed on only when the peer is the test server.
struct BenchSession {
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;

    BenchSession(int port, bool large, bool tuned = false)
    {
        memset(Trace, 0, sizeof Trace);
        trServices_t services{};
        services.logText = quietLog;
        trSetServices(&services);
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        optSetNodeNameGiven(options, true);
        options->optP->useExtendedDataVerb = large ? 1 : 0;
        strcpy(options->optP->tcpServerAddr, "127.0.0.1");
        options->optP->tcpPortNum = port;
        if (tuned) {
            options->optP->tcpWindowSize = 2048 * 1024;
            options->optP->tcpBuffSize = 512 * 1024;
        }
        sess = new_SessionObject(options->optP);
        sess->sessFillSCBstartUp(sess, "127.0.0.1", static_cast<uint32_t>(port), "bench", COMM_METHOD_TCPIP,
                                 large ? 1 : 0, "AMENG");
        if (sess->sessInit(sess) != 0 || sess->sessOpen(sess) != 0) {
            delete_SessionObject(sess);
            sess = nullptr;
        }
    }
    ~BenchSession()
    {
        fakelink::endSession(sess);
        delete_optionObject(options);
    }
};

void BM_PingRoundTrip(benchmark::State &state)
{
    testserver::TestServer server;
    if (!server.start("REGISTER NODE BENCH secret\n")) {
        state.SkipWithError("the test server did not start");
        return;
    }
    BenchSession s(server.port(), false);
    int rc = s.sess ? 0 : -1;
    if (rc == 0) rc = cuIdentify(s.sess);
    if (rc == 0) rc = cuIdentifyResp(s.sess);
    if (rc == 0) rc = cuSignOn(s.sess);
    if (rc == 0 && s.sess->sessTestFuncMap(s.sess, SESS_FUNC_ENHANCED)) {
        rc = cuSignOnEnhanced(s.sess);
        if (rc == 0) rc = cuSignOnEResp(s.sess);
    }
    if (rc == 0) rc = cuSignOnResp(s.sess);
    if (rc == 0) rc = cuGetAuthResult(s.sess);
    if (rc != 0) {
        state.SkipWithError("sign-on to the test server failed");
        return;
    }
    for (auto _ : state) {
        if (cuPing(s.sess) != 0) {
            state.SkipWithError("Ping failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PingRoundTrip)->UseRealTime()->MinTime(1.0);

// Rates of the plain transfer (bytes per second) by verb size and socket buffers, for the ratios the session
// benchmark reports.
double plainRate[2][2];

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<unsigned char> dataVerb(bool large)
{
    std::vector<unsigned char> v(large ? VB_EXT_HDR_LEN + kExtBody : VB_HDR_LEN + kDataBody, 0x5A);
    if (large) vbSetExtHeader(v.data(), VB_ExtendedData, static_cast<uint32_t>(v.size()));
    else vbSetHeader(v.data(), VB_Data, static_cast<uint32_t>(v.size()));
    return v;
}

void BM_PlainTcpTransfer(benchmark::State &state)
{
    bool large = state.range(0) != 0;
    bool window = state.range(1) != 0;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (window) {
        int size = 32768;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(sink().port()));
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        state.SkipWithError("no connection to the peer");
        close(fd);
        return;
    }
    std::vector<unsigned char> v = dataVerb(large);
    unsigned char ping[VB_HDR_LEN];
    vbSetHeader(ping, VB_Ping, VB_HDR_LEN);
    size_t perBatch = kBatchBytes / v.size();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < perBatch; ++i)
            if (!sendAll(fd, v.data(), v.size())) state.SkipWithError("send failed");
        unsigned char answer[VB_HDR_LEN];
        if (!sendAll(fd, ping, sizeof ping) || !readAll(fd, answer, sizeof answer)) state.SkipWithError("sync failed");
    }
    double seconds = secondsSince(start);
    close(fd);
    int64_t bytes = static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(perBatch * v.size());
    state.SetBytesProcessed(bytes);
    plainRate[large][window] = static_cast<double>(bytes) / seconds;
}

void BM_SessionDataVerbs(benchmark::State &state)
{
    bool large = state.range(0) != 0;
    bool tuned = state.range(1) != 0;
    BenchSession s(sink().port(), large, tuned);
    if (!s.sess) {
        state.SkipWithError("the session did not open");
        return;
    }
    std::vector<unsigned char> v = dataVerb(large);
    size_t perBatch = kBatchBytes / v.size();
    // The data sits in the verb buffer, where a sender reads it; each verb gets its header there as a builder
    // writes it (the answer to the Ping of the previous batch was received into the same buffer).
    unsigned char *buffer = s.sess->sessGetBufferP(s.sess);
    memcpy(buffer, v.data(), v.size());
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < perBatch; ++i) {
            memcpy(buffer, v.data(), large ? VB_EXT_HDR_LEN : VB_HDR_LEN);
            if (s.sess->sessSendVerb(s.sess, buffer) != 0) {
                state.SkipWithError("send failed");
                return;
            }
        }
        if (cuPing(s.sess) != 0) {
            state.SkipWithError("sync failed");
            return;
        }
    }
    double seconds = secondsSince(start);
    int64_t bytes = static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(perBatch * v.size());
    state.SetBytesProcessed(bytes);
    double plain = tuned || plainRate[large][1] <= 0 ? plainRate[large][0] : plainRate[large][1];
    if (plain > 0) state.counters["vs_plain"] = static_cast<double>(bytes) / seconds / plain;
}

// The plain transfers run first for each verb size (0: Data verbs of 32 KiB, 1: ExtendedData verbs of 1 MiB;
// then 0: the system's socket buffers, 1: 32 KiB ones), then the session with the same bytes, with the option
// defaults (0) and the largest socket settings (1). Single sends of 1 MiB into 32 KiB socket buffers stall on
// this system, so that plain transfer is not run and the session's 1 MiB verbs with the option defaults are
// compared with the system's settings.
BENCHMARK(BM_PlainTcpTransfer)->Args({0, 0})->Args({0, 1})->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SessionDataVerbs)->Args({0, 0})->Args({0, 1})->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainTcpTransfer)->Args({1, 0})->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SessionDataVerbs)->Args({1, 0})->Args({1, 1})->UseRealTime()->MinTime(2.0);

} // namespace
