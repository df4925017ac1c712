// A raw-socket client of the loopback test server for tests: verbs built byte by byte from the wire layouts
// (never with the client library), a bounded connection, the server process on a temporary state directory
// with its verb log, and the sign-on, transaction and command dialogues that most server tests start with.
#pragma once
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "tests/support/extcmd.h"

namespace srvtest {

using Bytes = std::vector<unsigned char>;

constexpr int kTimeoutMs = 10000;

inline std::string serverPath()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/tools/testsrv/vrktestsrv";
}

inline void put16(Bytes &b, size_t at, unsigned v)
{
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
inline void put32(Bytes &b, size_t at, uint32_t v)
{
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}
inline unsigned get16(const Bytes &b, size_t at) { return (b.at(at) << 8) | b.at(at + 1); }
inline uint32_t get32(const Bytes &b, size_t at) { return (get16(b, at) << 16) | get16(b, at + 2); }

// Attribute data as the programming interface sends it with an insert or update: the 20-byte generic header
// {5, 5, 20, length, version 12, 255, 2, ...} before the application's bytes, here a marker that a test finds
// again in the answers.
inline std::string attrBlock(const std::string &marker)
{
    std::string h(20, '\0');
    h[0] = h[1] = 5;
    h[2] = 20;
    h[3] = static_cast<char>((marker.size() >> 8) & 0xFF);
    h[4] = static_cast<char>(marker.size() & 0xFF);
    h[5] = 12;
    h[6] = static_cast<char>(255);
    h[7] = 2;
    h[17] = 1;
    return h + marker;
}
// The marker of attribute data that attrBlock made; data shorter than a header as it is.
inline std::string attrMarker(const std::string &attr) { return attr.size() >= 20 ? attr.substr(20) : attr; }

// A verb of the given fixed length (header included) with its variable fields appended in pair order.
struct VerbBuilder {
    Bytes b;
    size_t fixed;
    VerbBuilder(unsigned type, size_t fixedLen) : b(fixedLen, 0), fixed(fixedLen)
    {
        b[2] = static_cast<unsigned char>(type);
        b[3] = 0xA5;
    }
    VerbBuilder &u8(size_t at, unsigned v)
    {
        b[at] = static_cast<unsigned char>(v);
        return *this;
    }
    VerbBuilder &u16(size_t at, unsigned v)
    {
        put16(b, at, v);
        return *this;
    }
    VerbBuilder &u32(size_t at, uint32_t v)
    {
        put32(b, at, v);
        return *this;
    }
    VerbBuilder &u64(size_t at, uint64_t v)
    {
        put32(b, at, static_cast<uint32_t>(v >> 32));
        return u32(at + 4, static_cast<uint32_t>(v));
    }
    VerbBuilder &bytes(size_t at, const Bytes &d)
    {
        std::copy(d.begin(), d.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return *this;
    }
    // Bytes appended to the variable area without a pair.
    VerbBuilder &raw(const std::string &s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    VerbBuilder &field(size_t pair, const std::string &text)
    {
        put16(b, pair, static_cast<unsigned>(b.size() - fixed));
        put16(b, pair + 2, static_cast<unsigned>(text.size()));
        b.insert(b.end(), text.begin(), text.end());
        return *this;
    }
    Bytes done()
    {
        put16(b, 0, static_cast<unsigned>(b.size()));
        return b;
    }
};

inline Bytes bare(unsigned type) { return VerbBuilder(type, 4).done(); }
inline Bytes identify() { return bare(29); }
inline Bytes ping() { return bare(24); }
inline Bytes signOff() { return bare(20); }
inline Bytes beginTxn() { return bare(18); }
inline Bytes confirm() { return bare(9); }
inline Bytes endTxn(unsigned vote, unsigned reason) { return VerbBuilder(19, 6).u8(4, vote).u8(5, reason).done(); }

struct SignOnArgs {
    std::string node = "ALPHA";
    bool admin = false;
    unsigned clientType = 4;
    bool largeBuffers = false;
};

// The sign-on for the owner given (empty: the node itself).
inline Bytes signOn(const SignOnArgs &a, const std::string &owner = "")
{
    VerbBuilder v(26, 42);
    v.u8(4, a.admin ? 'g' : 'f').u8(9, a.clientType).u8(10, a.admin ? 1 : 2);
    v.field(5, "Linux").field(11, a.node).field(15, owner).field(20, "AMENG");
    v.u8(26, a.largeBuffers ? 0xDD : 0xDC).u8(27, 0xD0);
    return v.done();
}

inline Bytes signOnEnhanced()
{
    VerbBuilder v(27, 33);
    put16(v.b, 4, 3);
    put16(v.b, 6, 1);
    put16(v.b, 8, 0);
    put16(v.b, 10, 8);
    v.u8(16, 1).field(12, "Linux");
    return v.done();
}

inline Bytes verUpd(const std::string &current, const std::string &fresh)
{
    return VerbBuilder(218, 12).field(4, current).field(8, fresh).done();
}

inline Bytes admCmd(const std::string &text)
{
    VerbBuilder v(240, 10);
    v.u8(8, 1).u8(9, 0);
    put16(v.b, 6, static_cast<unsigned>(text.size()));
    v.b.insert(v.b.end(), text.begin(), text.end());
    return v.done();
}

// The extended-header form: {0, 8, 0xA5, type, total length} before the body of the verb.
inline Bytes extended(uint32_t type, const Bytes &body)
{
    Bytes b(12, 0);
    b[2] = 8;
    b[3] = 0xA5;
    put32(b, 4, type);
    put32(b, 8, static_cast<uint32_t>(12 + body.size()));
    b.resize(12 + body.size());
    std::copy(body.begin(), body.end(), b.begin() + 12);
    return b;
}

// The EBCDIC bytes of letters, digits and blanks (all the texts these tests send or expect that way).
inline std::string ebcdic(const std::string &ascii)
{
    std::string out;
    for (char c : ascii) {
        int base = c >= 'a' && c <= 'z' ? 0x40 : 0;
        char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        int e = u == ' '               ? 0x40
                : u >= '0' && u <= '9' ? 0xF0 + (u - '0')
                : u >= 'A' && u <= 'I' ? 0xC1 + (u - 'A') - base
                : u >= 'J' && u <= 'R' ? 0xD1 + (u - 'J') - base
                                       : 0xE2 + (u - 'S') - base;
        out += static_cast<char>(e);
    }
    return out;
}

// One raw connection to the server; every wait is bounded.
class Conn {
public:
    explicit Conn(unsigned port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Conn()
    {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool send(const Bytes &b)
    {
        return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
    }
    void shutWrite() { shutdown(fd_, SHUT_WR); }

    // Up to n bytes, fewer when the peer closes or nothing comes within the time-out.
    Bytes read(size_t n, int timeoutMs = kTimeoutMs)
    {
        Bytes out;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                    .count());
            struct pollfd p {
                fd_, POLLIN, 0
            };
            if (left <= 0 || poll(&p, 1, left) <= 0) break;
            unsigned char buf[65536];
            ssize_t r = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0) break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }

    // The next verb whole (either header form); an empty result when it did not arrive whole, its first bytes
    // within firstTimeoutMs.
    Bytes verb(int firstTimeoutMs = kTimeoutMs)
    {
        Bytes v = read(4, firstTimeoutMs);
        if (v.size() < 4) return {};
        size_t len = get16(v, 0);
        if (v[2] == 8) {
            Bytes more = read(8);
            v.insert(v.end(), more.begin(), more.end());
            if (v.size() < 12) return {};
            len = get32(v, 8);
        }
        if (len < v.size()) return v;
        Bytes rest = read(len - v.size());
        v.insert(v.end(), rest.begin(), rest.end());
        return v.size() == len ? v : Bytes{};
    }

    // True when the server closed the connection (end of file or reset) within the time-out.
    bool closedByPeer(int timeoutMs = kTimeoutMs)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                    .count());
            struct pollfd p {
                fd_, POLLIN, 0
            };
            if (left <= 0 || poll(&p, 1, left) <= 0) return false;
            unsigned char buf[4096];
            ssize_t r = recv(fd_, buf, sizeof buf, 0);
            if (r == 0 || (r < 0 && errno == ECONNRESET)) return true;
            if (r < 0) return false;
        }
    }

private:
    int fd_ = -1;
};

inline unsigned verbType(const Bytes &v)
{
    return v.size() >= 12 && v[2] == 8 ? get32(v, 4) : v.size() >= 4 ? v[2] : 0;
}

// One server process on its own state directory.
class Server {
public:
    explicit Server(const std::string &dir) : dir_(dir) {}
    ~Server() { kill9(); }

    // Starts the server with the init text (none when empty); false when it did not print its port.
    bool start(const std::string &init = "", std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {serverPath(), "--dir", dir_, "--port", "0", "--idle", "120"};
        if (!init.empty()) {
            std::string path = dir_ + ".init";
            std::ofstream(path) << init;
            args.push_back("--init");
            args.push_back(path);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            std::vector<char *> argv;
            for (auto &a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        errFd_ = err[0];
        std::string line;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            struct pollfd p {
                out[0], POLLIN, 0
            };
            if (poll(&p, 1, 100) <= 0) continue;
            char c[64];
            ssize_t r = ::read(out[0], c, sizeof c);
            if (r <= 0) break;
            line.append(c, static_cast<size_t>(r));
        }
        close(out[0]);
        port_ = static_cast<unsigned>(atoi(line.c_str()));
        return port_ > 0;
    }

    // Waits for the process to end by itself; its exit status, or -1 when it did not end in time.
    int waitExit(int timeoutMs = kTimeoutMs)
    {
        for (int waited = 0; pid_ > 0 && waited < timeoutMs; waited += 20) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        }
        return -1;
    }
    std::string errors()
    {
        std::string text;
        char buf[4096];
        fcntl(errFd_, F_SETFL, O_NONBLOCK);
        ssize_t r;
        while ((r = ::read(errFd_, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(r));
        return text;
    }
    void kill9()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (errFd_ >= 0) close(errFd_);
        errFd_ = -1;
    }
    bool stop()
    {
        if (pid_ > 0) kill(pid_, SIGTERM);
        int rc = waitExit();
        kill9();
        return rc == 0;
    }
    unsigned port() const { return port_; }
    pid_t pid() const { return pid_; }

    // The verb log lines of the server's latest run; a line still being written is left for a later read.
    std::vector<std::string> log() const
    {
        std::ifstream in(dir_ + "/verbs.log");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            if (in.eof()) break;
            if (l.rfind("* start", 0) == 0) lines.clear();
            lines.push_back(l);
        }
        return lines;
    }
    // Waits until a line of the log contains every one of the texts; that line, or empty.
    std::string awaitLog(std::initializer_list<std::string> texts) const
    {
        for (int waited = 0; waited < kTimeoutMs; waited += 20) {
            for (const std::string &l : log()) {
                bool all = true;
                for (const std::string &t : texts) all = all && l.find(t) != std::string::npos;
                if (all) return l;
            }
            usleep(20000);
        }
        return "";
    }
    std::string logText() const
    {
        std::string all;
        for (const std::string &l : log()) all += l + "\n";
        return all;
    }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int errFd_ = -1;
    unsigned port_ = 0;
};

// A node ALPHA (password secret1) and an administrator BOSS.
inline const char *kInit = "REGISTER NODE alpha secret1\nREGISTER ADMIN boss bosspw\n";

// Identify and a full node sign-on over c (offering large buffers when asked, for the owner given); fails the
// test when an answer is not the expected one.
inline void signOnNode(Conn &c, const std::string &node = "ALPHA", bool largeBuffers = false,
                       const std::string &owner = "")
{
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.send(identify()));
    ASSERT_EQ(verbType(c.verb()), 30u);
    SignOnArgs a;
    a.node = node;
    a.largeBuffers = largeBuffers;
    ASSERT_TRUE(c.send(signOn(a, owner)));
    ASSERT_TRUE(c.send(signOnEnhanced()));
    ASSERT_EQ(verbType(c.verb()), 31u);
    Bytes resp = c.verb();
    ASSERT_EQ(verbType(resp), 28u);
    ASSERT_EQ(resp[8], 0) << "sign-on result";
    ASSERT_EQ(verbType(c.verb()), 17u);
}

inline void signOnAdmin(Conn &c)
{
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.send(identify()));
    ASSERT_EQ(verbType(c.verb()), 30u);
    SignOnArgs a;
    a.node = "BOSS";
    a.admin = true;
    a.clientType = 7;
    ASSERT_TRUE(c.send(signOn(a)));
    Bytes resp = c.verb();
    ASSERT_EQ(verbType(resp), 28u);
    ASSERT_EQ(resp[8], 0);
    ASSERT_EQ(verbType(c.verb()), 17u);
}

// A whole transaction with the verbs given; the server's {vote, reason}, or {0, 0} when it did not answer.
inline std::pair<unsigned, unsigned> transaction(Conn &c, const std::vector<Bytes> &verbs, unsigned vote = 1)
{
    c.send(beginTxn());
    for (const Bytes &v : verbs) c.send(v);
    c.send(endTxn(vote, vote == 1 ? 0 : 3));
    Bytes e = c.verb();
    if (verbType(e) != 19 || e.size() != 6) return {0, 0};
    return {e[4], e[5]};
}

// Answer stream of one administrative command: its text records joined by newlines, and the end record's
// result; the answer's first verb may take firstTimeoutMs.
inline std::pair<std::string, int> adminCommand(Conn &c, const std::string &text, int firstTimeoutMs = kTimeoutMs)
{
    c.send(admCmd(text));
    Bytes stream;
    for (;;) {
        Bytes v = c.verb(stream.empty() ? firstTimeoutMs : kTimeoutMs);
        if (verbType(v) != 241) return {"no AdmCmdResp", -1};
        stream.insert(stream.end(), v.begin() + 4, v.end());
        if (stream.size() >= 7 && stream[stream.size() - 7] == 0xFF) break;
    }
    std::string out;
    size_t at = 0;
    while (at < stream.size() && stream[at] == 1) {
        size_t n = get16(stream, at + 1);
        out += std::string(stream.begin() + static_cast<long>(at + 3), stream.begin() + static_cast<long>(at + 3 + n)) +
               "\n";
        at += 3 + n;
    }
    if (at + 7 != stream.size()) return {"bad stream", -1};
    return {out, static_cast<int>(get16(stream, at + 1))};
}

// Fixture of the raw-client server tests: the server on a state directory of the test's own, started with the
// registrations of kInit and the test's init text, and one connection signed on as ALPHA; the server is stopped
// (and must stop cleanly) at the end of the test.
class RawServerTest : public ::testing::Test {
protected:
    vrktest::TempDir tmp;
    std::string state = tmp.file("state");
    Server srv{state};
    std::unique_ptr<Conn> conn;
    bool started = false;

    void SetUp() override { ASSERT_TRUE(tmp.ok()); }
    void TearDown() override
    {
        conn.reset();
        if (started) { EXPECT_TRUE(srv.stop()); }
    }
    // The server alone, with exactly the init text given.
    bool start(const std::string &init = "") { return started = srv.start(init); }
    void startSignedOn(const std::string &init)
    {
        ASSERT_TRUE(start(std::string(kInit) + init)) << srv.errors();
        conn = std::make_unique<Conn>(srv.port());
        signOnNode(*conn);
    }
};

} // namespace srvtest
