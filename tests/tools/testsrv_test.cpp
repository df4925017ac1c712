// The loopback test server, driven through a raw socket: verbs are built here byte by byte from the wire
// layouts (not with the client library), and the answers and the server's verb log are checked.
// Every server runs in a temporary directory, every read has a time-out, and every test stops its server.
#include "tests/support/extcmd.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kTimeoutMs = 10000;

std::string serverPath() {
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/tools/testsrv/vrktestsrv";
}

void put16(Bytes &b, size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
void put32(Bytes &b, size_t at, uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}
unsigned get16(const Bytes &b, size_t at) {
    return (b.at(at) << 8) | b.at(at + 1);
}
uint32_t get32(const Bytes &b, size_t at) {
    return (get16(b, at) << 16) | get16(b, at + 2);
}

// A verb of the given fixed length (header included) with its variable fields appended in pair order.
struct VerbBuilder {
    Bytes b;
    size_t fixed;
    VerbBuilder(unsigned type, size_t fixedLen) : b(fixedLen, 0), fixed(fixedLen) {
        b[2] = static_cast<unsigned char>(type);
        b[3] = 0xA5;
    }
    VerbBuilder &u8(size_t at, unsigned v) {
        b[at] = static_cast<unsigned char>(v);
        return *this;
    }
    VerbBuilder &field(size_t pair, const std::string &text) {
        put16(b, pair, static_cast<unsigned>(b.size() - fixed));
        put16(b, pair + 2, static_cast<unsigned>(text.size()));
        b.insert(b.end(), text.begin(), text.end());
        return *this;
    }
    Bytes done() {
        put16(b, 0, static_cast<unsigned>(b.size()));
        return b;
    }
};

Bytes bare(unsigned type) {
    return VerbBuilder(type, 4).done();
}
Bytes identify() {
    return bare(29);
}
Bytes ping() {
    return bare(24);
}
Bytes signOff() {
    return bare(20);
}
Bytes beginTxn() {
    return bare(18);
}
Bytes confirm() {
    return bare(9);
}
Bytes endTxn(unsigned vote, unsigned reason) {
    return VerbBuilder(19, 6).u8(4, vote).u8(5, reason).done();
}

struct SignOnArgs {
    std::string node = "ALPHA";
    bool admin = false;
    unsigned clientType = 4;
    bool largeBuffers = false;
};

Bytes signOn(const SignOnArgs &a) {
    VerbBuilder v(26, 42);
    v.u8(4, a.admin ? 'g' : 'f').u8(9, a.clientType).u8(10, a.admin ? 1 : 2);
    v.field(5, "Linux").field(11, a.node).field(15, "").field(20, "AMENG");
    v.u8(26, a.largeBuffers ? 0xDD : 0xDC).u8(27, 0xD0);
    return v.done();
}

Bytes signOnEnhanced() {
    VerbBuilder v(27, 33);
    put16(v.b, 4, 3);
    put16(v.b, 6, 1);
    put16(v.b, 8, 0);
    put16(v.b, 10, 8);
    v.u8(16, 1).field(12, "Linux");
    return v.done();
}

Bytes verUpd(const std::string &current, const std::string &fresh) {
    return VerbBuilder(218, 12).field(4, current).field(8, fresh).done();
}

Bytes admCmd(const std::string &text) {
    VerbBuilder v(240, 10);
    v.u8(8, 1).u8(9, 0);
    put16(v.b, 6, static_cast<unsigned>(text.size()));
    v.b.insert(v.b.end(), text.begin(), text.end());
    return v.done();
}

// The extended-header form: {0, 8, 0xA5, type, total length} before the body of the verb.
Bytes extended(uint32_t type, const Bytes &body) {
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
std::string ebcdic(const std::string &ascii) {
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
    explicit Conn(unsigned port) {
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
    ~Conn() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool send(const Bytes &b) {
        return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
    }
    void shutWrite() { shutdown(fd_, SHUT_WR); }

    // Up to n bytes, fewer when the peer closes or nothing comes within the time-out.
    Bytes read(size_t n, int timeoutMs = kTimeoutMs) {
        Bytes out;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            until - std::chrono::steady_clock::now())
                                            .count());
            struct pollfd p {
                fd_, POLLIN, 0
            };
            if (left <= 0 || poll(&p, 1, left) <= 0)
                break;
            unsigned char buf[65536];
            ssize_t r = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0)
                break;
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }

    // The next verb whole (either header form); an empty result when it did not arrive whole.
    Bytes verb() {
        Bytes v = read(4);
        if (v.size() < 4)
            return {};
        size_t len = get16(v, 0);
        if (v[2] == 8) {
            Bytes more = read(8);
            v.insert(v.end(), more.begin(), more.end());
            if (v.size() < 12)
                return {};
            len = get32(v, 8);
        }
        if (len < v.size())
            return v;
        Bytes rest = read(len - v.size());
        v.insert(v.end(), rest.begin(), rest.end());
        return v.size() == len ? v : Bytes{};
    }

    // True when the server closed the connection (end of file or reset) within the time-out.
    bool closedByPeer(int timeoutMs = kTimeoutMs) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            until - std::chrono::steady_clock::now())
                                            .count());
            struct pollfd p {
                fd_, POLLIN, 0
            };
            if (left <= 0 || poll(&p, 1, left) <= 0)
                return false;
            unsigned char buf[4096];
            ssize_t r = recv(fd_, buf, sizeof buf, 0);
            if (r == 0 || (r < 0 && errno == ECONNRESET))
                return true;
            if (r < 0)
                return false;
        }
    }

  private:
    int fd_ = -1;
};

unsigned verbType(const Bytes &v) {
    return v.size() >= 12 && v[2] == 8 ? get32(v, 4) : v.size() >= 4 ? v[2] : 0;
}

// One server process on its own state directory.
class Server {
  public:
    explicit Server(const std::string &dir) : dir_(dir) {}
    ~Server() { kill9(); }

    // Starts the server with the init text (none when empty); false when it did not print its port.
    bool start(const std::string &init = "", std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {serverPath(), "--dir", dir_, "--port", "0", "--idle", "120"};
        if (!init.empty()) {
            std::string path = dir_ + ".init";
            std::ofstream(path) << init;
            args.push_back("--init");
            args.push_back(path);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            std::vector<char *> argv;
            for (auto &a : args)
                argv.push_back(a.data());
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
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c[64];
            ssize_t r = ::read(out[0], c, sizeof c);
            if (r <= 0)
                break;
            line.append(c, static_cast<size_t>(r));
        }
        close(out[0]);
        port_ = static_cast<unsigned>(atoi(line.c_str()));
        return port_ > 0;
    }

    // Waits for the process to end by itself; its exit status, or -1 when it did not end in time.
    int waitExit(int timeoutMs = kTimeoutMs) {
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
    std::string errors() {
        std::string text;
        char buf[4096];
        fcntl(errFd_, F_SETFL, O_NONBLOCK);
        ssize_t r;
        while ((r = ::read(errFd_, buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(r));
        return text;
    }
    void kill9() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (errFd_ >= 0)
            close(errFd_);
        errFd_ = -1;
    }
    bool stop() {
        if (pid_ > 0)
            kill(pid_, SIGTERM);
        int rc = waitExit();
        kill9();
        return rc == 0;
    }
    unsigned port() const { return port_; }

    // The verb log lines of the server's latest run.
    std::vector<std::string> log() const {
        std::ifstream in(dir_ + "/verbs.log");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("* start", 0) == 0)
                lines.clear();
            lines.push_back(l);
        }
        return lines;
    }
    // Waits until a line of the log contains every one of the texts; that line, or empty.
    std::string awaitLog(std::initializer_list<std::string> texts) const {
        for (int waited = 0; waited < kTimeoutMs; waited += 20) {
            for (const std::string &l : log()) {
                bool all = true;
                for (const std::string &t : texts)
                    all = all && l.find(t) != std::string::npos;
                if (all)
                    return l;
            }
            usleep(20000);
        }
        return "";
    }
    std::string logText() const {
        std::string all;
        for (const std::string &l : log())
            all += l + "\n";
        return all;
    }

  private:
    std::string dir_;
    pid_t pid_ = -1;
    int errFd_ = -1;
    unsigned port_ = 0;
};

const char *kInit = "REGISTER NODE alpha secret1\nREGISTER ADMIN boss bosspw\n";

class TestServer : public ::testing::Test {
  protected:
    vrktest::TempDir tmp;
    Server srv{tmp.file("state")};
    void SetUp() override { ASSERT_TRUE(tmp.ok()); }
};

// Identify and a full node sign-on over c; fails the test when an answer is not the expected one.
void signOnNode(Conn &c, const std::string &node = "ALPHA") {
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.send(identify()));
    ASSERT_EQ(verbType(c.verb()), 30u);
    SignOnArgs a;
    a.node = node;
    ASSERT_TRUE(c.send(signOn(a)));
    ASSERT_TRUE(c.send(signOnEnhanced()));
    ASSERT_EQ(verbType(c.verb()), 31u);
    Bytes resp = c.verb();
    ASSERT_EQ(verbType(resp), 28u);
    ASSERT_EQ(resp[8], 0) << "sign-on result";
    ASSERT_EQ(verbType(c.verb()), 17u);
}

void signOnAdmin(Conn &c) {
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
std::pair<unsigned, unsigned> transaction(Conn &c, const std::vector<Bytes> &verbs, unsigned vote = 1) {
    c.send(beginTxn());
    for (const Bytes &v : verbs)
        c.send(v);
    c.send(endTxn(vote, vote == 1 ? 0 : 3));
    Bytes e = c.verb();
    if (verbType(e) != 19 || e.size() != 6)
        return {0, 0};
    return {e[4], e[5]};
}

// Answer stream of one administrative command: its text records joined by newlines, and the end record's
// result.
std::pair<std::string, int> adminCommand(Conn &c, const std::string &text) {
    c.send(admCmd(text));
    Bytes stream;
    for (;;) {
        Bytes v = c.verb();
        if (verbType(v) != 241)
            return {"no AdmCmdResp", -1};
        stream.insert(stream.end(), v.begin() + 4, v.end());
        if (stream.size() >= 7 && stream[stream.size() - 7] == 0xFF)
            break;
    }
    std::string out;
    size_t at = 0;
    while (at < stream.size() && stream[at] == 1) {
        size_t n = get16(stream, at + 1);
        out += std::string(stream.begin() + static_cast<long>(at + 3),
                           stream.begin() + static_cast<long>(at + 3 + n)) +
               "\n";
        at += 3 + n;
    }
    if (at + 7 != stream.size())
        return {"bad stream", -1};
    return {out, static_cast<int>(get16(stream, at + 1))};
}

TEST_F(TestServer, SignOnPingTransactionAndSignOff) {
    ASSERT_TRUE(srv.start(kInit));
    Conn c(srv.port());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.send(identify()));
    Bytes id = c.verb();
    ASSERT_EQ(verbType(id), 30u);
    ASSERT_GE(id.size(), 45u);
    EXPECT_EQ(id[5], 21) << "ASCII code page";
    EXPECT_GE(get16(id, 6), 2020u) << "server year";
    // Server name and type follow the 45-byte fixed part in the order of their pairs.
    EXPECT_EQ(get16(id, 13), 0u);
    std::string name(id.begin() + 45, id.begin() + 45 + get16(id, 15));
    EXPECT_EQ(name, "VRKTESTSRV");
    EXPECT_EQ(get16(id, 17), get16(id, 15));
    EXPECT_EQ(id.size(), 45u + get16(id, 15) + get16(id, 19));
    EXPECT_EQ(id[29], 0x06) << "function bits 5 and 6";

    ASSERT_TRUE(c.send(signOn({})));
    ASSERT_TRUE(c.send(signOnEnhanced()));
    Bytes e = c.verb();
    ASSERT_EQ(verbType(e), 31u);
    EXPECT_EQ(e[4], 0);
    EXPECT_EQ(get16(e, 7), 125u) << "event vector length";
    EXPECT_EQ(e.size(), 29u + 125u);
    EXPECT_EQ(get32(e, 9), 600u) << "communication time-out";
    Bytes r = c.verb();
    ASSERT_EQ(verbType(r), 28u);
    EXPECT_EQ(r[8], 0) << "result";
    EXPECT_EQ(r[9], 0) << "registration closed";
    EXPECT_EQ(r[15], 0) << "authentication off";
    EXPECT_EQ(get16(r, 16), 256u) << "objects per transaction";
    EXPECT_EQ(r.size(), 18u + get16(r, 6));
    Bytes a = c.verb();
    ASSERT_EQ(verbType(a), 17u);
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(a[11], 1) << "authentication result accepted";

    ASSERT_TRUE(c.send(ping()));
    EXPECT_EQ(c.verb(), ping());
    ASSERT_TRUE(c.send(beginTxn()));
    ASSERT_TRUE(c.send(confirm()));
    EXPECT_EQ(c.verb(), (Bytes{0x00, 0x05, 0x0A, 0xA5, 0x01}));
    ASSERT_TRUE(c.send(endTxn(1, 0)));
    EXPECT_EQ(c.verb(), (Bytes{0x00, 0x06, 0x13, 0xA5, 0x01, 0x00}));
    // BeginTxnEnhanced opens a transaction as well; a client abort is answered with an abort.
    VerbBuilder bte(196, 20);
    put32(bte.b, 4, 1);
    put32(bte.b, 8, 2);
    ASSERT_TRUE(c.send(bte.done()));
    ASSERT_TRUE(c.send(endTxn(2, 3)));
    EXPECT_EQ(c.verb(), (Bytes{0x00, 0x06, 0x13, 0xA5, 0x02, 0x03}));

    ASSERT_TRUE(c.send(Bytes{0x00, 0x04, 0x14, 0xA5}));
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_NE(srv.awaitLog({"S1 close SignOff"}), "");

    std::vector<std::string> want = {
        "S1 in 29 Identify 4",
        "S1 out 30 IdentifyResp 60 value=1 cp=21",
        "S1 in 26 SignOn 57 form=node ctype=4 node=ALPHA owner= platform=Linux lang=AMENG",
        "S1 in 27 SignOnEnhanced 38 level=3.1.0.8 platform=Linux kind=1",
        "S1 out 31 SignOnEResp 154 result=0 events=125 timeout=600",
        "S1 out 28 SignOnResp",
        "S1 out 17 AuthResult 12",
        "S1 in 24 Ping 4",
        "S1 out 24 Ping 4",
        "S1 in 18 BeginTxn 4",
        "S1 in 9 Confirm 4",
        "S1 out 10 ConfirmResp 5 vote=1",
        "S1 in 19 EndTxn 6 vote=1 reason=0",
        "S1 out 19 EndTxn 6 vote=1 reason=0",
        "S1 in 196 BeginTxnEnhanced 20 first=1 second=2",
        "S1 in 19 EndTxn 6 vote=2 reason=3",
        "S1 out 19 EndTxn 6 vote=2 reason=3",
        "S1 in 20 SignOff 4",
        "S1 close SignOff",
    };
    std::vector<std::string> lines = srv.log();
    size_t at = 0;
    for (const std::string &l : lines)
        if (at < want.size() && l.rfind(want[at], 0) == 0)
            ++at;
    EXPECT_EQ(at, want.size()) << "missing from the log: " << (at < want.size() ? want[at] : "") << "\n"
                               << srv.logText();
    EXPECT_TRUE(srv.stop());
}

TEST_F(TestServer, SignOnOutcomes) {
    struct Case {
        const char *what;
        const char *init;
        SignOnArgs args;
        bool enhanced;   // the server expects SignOnEnhanced and answers SignOnEResp
        unsigned result; // SignOnResp result byte
        unsigned registration;
        bool authResult; // AuthResult follows
    };
    const char *open = "SET REGISTRATION OPEN\n";
    // clang-format off
    const Case cases[] = {
        {"registered node",                   "",   {"ALPHA", false, 4, false},  true,  0, 0, true},
        {"unknown node, registration closed", "",   {"NOBODY", false, 4, false}, true,  3, 0, false},
        {"unknown node, registration open",   open, {"NOBODY", false, 4, false}, true,  3, 1, false},
        {"open-registration sign-on",         open, {"NEWBIE", false, 2, false}, true,  0, 1, false},
        {"registration sign-on while closed", "",   {"NEWBIE", false, 2, false}, true,  3, 0, false},
        {"enhanced sign-on not offered",      "SET FUNCTION 6 OFF\n", {"ALPHA", false, 4, false}, false, 0, 0, true},
        {"administrator",                     "",   {"BOSS", true, 7, false},    false, 0, 0, true},
        {"unknown administrator",             "",   {"ALPHA", true, 7, false},   false, 3, 0, false},
    };
    // clang-format on
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + k.init));
        Conn c(s.port());
        ASSERT_TRUE(c.send(identify()));
        Bytes id = c.verb();
        ASSERT_EQ(verbType(id), 30u);
        EXPECT_EQ((id[29] & 0x02) != 0, !k.init[0] || strstr(k.init, "FUNCTION 6") == nullptr);
        ASSERT_TRUE(c.send(signOn(k.args)));
        if (k.enhanced) {
            ASSERT_TRUE(c.send(signOnEnhanced()));
            ASSERT_EQ(verbType(c.verb()), 31u);
        }
        Bytes r = c.verb();
        ASSERT_EQ(verbType(r), 28u);
        EXPECT_EQ(r[8], k.result);
        EXPECT_EQ(r[9], k.registration);
        if (k.authResult) {
            EXPECT_EQ(verbType(c.verb()), 17u);
            ASSERT_TRUE(c.send(ping()));
            EXPECT_EQ(c.verb(), ping());
        } else {
            EXPECT_TRUE(c.read(1, 300).empty()) << "nothing follows the SignOnResp";
        }
        EXPECT_TRUE(s.stop());
    }
}

enum class Prelude { None, Identified, SignedOn, InTxn };

TEST_F(TestServer, MalformedOrUnexpectedVerbsCloseTheSession) {
    SignOnArgs mismatch;
    mismatch.admin = false;
    Bytes badMark = signOn(mismatch);
    badMark[4] = 'g';
    Bytes nodePast = signOn({});
    put16(nodePast, 11, 200);
    Bytes noNode = VerbBuilder(26, 42).u8(4, 'f').u8(9, 4).u8(10, 2).field(5, "Linux").field(11, "").done();
    Bytes gap = signOn({});
    put16(gap, 11, 6); // node name one byte after the platform name's end
    Bytes reserved = VerbBuilder(196, 20).u8(15, 1).done();
    Bytes cut = signOn({});
    cut.resize(10);
    struct Case {
        const char *what;
        Prelude prelude;
        Bytes verb;
        bool closeWrite; // the client ends its side after sending
        const char *logged;
    };
    const std::vector<Case> cases = {
        {"magic 0xA4", Prelude::None, {0x00, 0x04, 0x1D, 0xA4}, false, "bad header magic 0xA4"},
        {"length below the header",
         Prelude::None,
         {0x00, 0x02, 0x1D, 0xA5},
         false,
         "bad verb length 2 is shorter"},
        {"zero length", Prelude::SignedOn, {0x00, 0x00, 0x18, 0xA5}, false, "bad verb length 0 is shorter"},
        {"length past the verb buffer",
         Prelude::None,
         {0x80, 0x09, 0x1D, 0xA5},
         false,
         "bad verb length 32777 is larger"},
        {"extended header below 12",
         Prelude::None,
         {0, 0, 8, 0xA5, 0, 0, 0, 24, 0, 0, 0, 8},
         false,
         "bad extended verb length 8 is shorter"},
        {"extended header of type 8",
         Prelude::None,
         {0, 0, 8, 0xA5, 0, 0, 0, 8, 0, 0, 0, 12},
         false,
         "bad extended header announces verb type 8"},
        {"Ping before Identify", Prelude::None, ping(), false,
         "close unexpected Ping (24), expected Identify first"},
        {"Identify one byte long",
         Prelude::None,
         {0x00, 0x05, 0x1D, 0xA5, 0x00},
         false,
         "bad Identify is 5 bytes long instead of 4"},
        {"second Identify", Prelude::Identified, identify(), false,
         "close unexpected Identify (29), expected SignOn"},
        {"SignOn mark against form", Prelude::Identified, badMark, false,
         "bad sign-on mark g does not fit form 2"},
        {"SignOn node field past the end", Prelude::Identified, nodePast, false,
         "node name at offset 200 length 5 runs past"},
        {"SignOn without node name", Prelude::Identified, noNode, false,
         "node name length 0 outside 1 to 64"},
        {"SignOn fields with a gap", Prelude::Identified, gap, false,
         "node name at offset 6 where 5 was expected"},
        {"SignOn cut short", Prelude::Identified, cut, true, "bad SignOn cut after 10 of 57 bytes"},
        {"header cut short", Prelude::None, {0x00, 0x04}, true, "bad verb header cut after 2 bytes"},
        {"EndTxn without a transaction", Prelude::SignedOn, endTxn(1, 0), false, "no transaction is open"},
        {"Confirm without a transaction", Prelude::SignedOn, confirm(), false,
         "close unexpected Confirm (9), no transaction"},
        {"nested BeginTxn", Prelude::InTxn, beginTxn(), false, "a transaction is already open"},
        {"EndTxn vote 3", Prelude::InTxn, endTxn(3, 0), false, "bad vote 3 is neither 1 nor 2"},
        {"BeginTxnEnhanced reserved byte", Prelude::SignedOn, reserved, false,
         "BeginTxnEnhanced byte 15 is 0x01"},
        {"unasked ConfirmResp",
         Prelude::InTxn,
         {0x00, 0x05, 0x0A, 0xA5, 0x01},
         false,
         "the server asked for no answer"},
        {"unknown verb type", Prelude::SignedOn, bare(2), false, "verb (Unknown) (2) is not served"},
        {"extended verb too large without large buffers", Prelude::SignedOn, extended(256, Bytes(40000, 0)),
         false, "bad verb length 40012 is larger than the 32776"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(kInit));
        Conn c(s.port());
        ASSERT_TRUE(c.ok());
        if (k.prelude == Prelude::Identified) {
            ASSERT_TRUE(c.send(identify()));
            ASSERT_EQ(verbType(c.verb()), 30u);
        } else if (k.prelude != Prelude::None) {
            signOnNode(c);
            if (k.prelude == Prelude::InTxn) {
                ASSERT_TRUE(c.send(beginTxn()));
            }
        }
        ASSERT_TRUE(c.send(k.verb));
        if (k.closeWrite)
            c.shutWrite();
        EXPECT_TRUE(c.closedByPeer());
        std::string line = s.awaitLog({"S1 ", k.logged});
        EXPECT_NE(line, "") << s.logText();
        EXPECT_NE(s.awaitLog({"S1 close "}), "");
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(TestServer, ExtendedHeaderVerbs) {
    ASSERT_TRUE(srv.start(kInit));
    // A verb in the extended form is read by its 32-bit type and length.
    Conn c(srv.port());
    ASSERT_TRUE(c.send(extended(29, {})));
    ASSERT_EQ(verbType(c.verb()), 30u);
    SignOnArgs large;
    large.largeBuffers = true;
    ASSERT_TRUE(c.send(signOn(large)));
    ASSERT_TRUE(c.send(signOnEnhanced()));
    ASSERT_EQ(verbType(c.verb()), 31u);
    ASSERT_EQ(verbType(c.verb()), 28u);
    ASSERT_EQ(verbType(c.verb()), 17u);
    ASSERT_TRUE(c.send(extended(24, {})));
    EXPECT_EQ(c.verb(), ping());
    EXPECT_NE(srv.awaitLog({"S1 in 24 Ping 12 ext=1"}), "");
    // With large buffers on both sides a verb beyond 64 KB is taken whole, then refused as not served.
    ASSERT_TRUE(c.send(extended(256, Bytes(200000, 0x5A))));
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_NE(srv.awaitLog({"S1 in 256 ExtendedData 200012 ext=1"}), "") << srv.logText();
    EXPECT_NE(srv.awaitLog({"S1 close verb ExtendedData (256) is not served"}), "");
    EXPECT_TRUE(srv.stop());
}

TEST_F(TestServer, CommittedWorkSurvivesAKillAndUncommittedWorkVanishes) {
    ASSERT_TRUE(srv.start(kInit));
    {
        Conn c(srv.port());
        signOnNode(c);
        // A wrong current password, and a client abort, change nothing.
        EXPECT_EQ(transaction(c, {verUpd("WRONG", "NEWPW1")}), std::make_pair(2u, 12u));
        EXPECT_EQ(transaction(c, {verUpd("SECRET1", "NEWPW1")}, 2), std::make_pair(2u, 3u));
        EXPECT_EQ(transaction(c, {verUpd("SECRET1", "NEWPW1")}), std::make_pair(1u, 0u));
        // An open transaction whose password change the server has taken (the Ping after it is answered).
        ASSERT_TRUE(c.send(beginTxn()));
        ASSERT_TRUE(c.send(verUpd("NEWPW1", "NEWPW2")));
        ASSERT_TRUE(c.send(ping()));
        ASSERT_EQ(c.verb(), ping());
        srv.kill9();
    }
    ASSERT_TRUE(srv.start());
    Conn c(srv.port());
    signOnNode(c);
    EXPECT_EQ(transaction(c, {verUpd("SECRET1", "X")}), std::make_pair(2u, 12u))
        << "the committed change was lost";
    EXPECT_EQ(transaction(c, {verUpd("NEWPW2", "X")}), std::make_pair(2u, 12u))
        << "the uncommitted change was kept";
    EXPECT_EQ(transaction(c, {verUpd("NEWPW1", "NEWPW3")}), std::make_pair(1u, 0u));
    // Passwords never reach the logs.
    std::ifstream all(tmp.file("state") + "/verbs.log");
    std::string text((std::istreambuf_iterator<char>(all)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("218 VerUpd 25 current=7 new=6"), std::string::npos);
    EXPECT_EQ(text.find("NEWPW"), std::string::npos);
    EXPECT_EQ(text.find("SECRET1"), std::string::npos);
    EXPECT_TRUE(srv.stop());
}

TEST_F(TestServer, FaultsFromTheInitFile) {
    struct Step {
        Bytes send;
        Bytes expect; // empty: the server closes the connection instead of answering
    };
    struct Case {
        const char *what;
        const char *init;
        std::vector<Step> steps; // after a node sign-on
    };
    const Bytes commit = {0x00, 0x06, 0x13, 0xA5, 0x01, 0x00};
    const Bytes yes = {0x00, 0x05, 0x0A, 0xA5, 0x01}, no = {0x00, 0x05, 0x0A, 0xA5, 0x02};
    const std::vector<Case> cases = {
        {"second transaction aborted",
         "FAULT ABORT TXN 2 REASON 9\n",
         {{beginTxn(), {}},
          {endTxn(1, 0), commit},
          {beginTxn(), {}},
          {endTxn(1, 0), {0x00, 0x06, 0x13, 0xA5, 0x02, 0x09}},
          {beginTxn(), {}},
          {endTxn(1, 0), commit}}},
        {"two Confirms answered No",
         "FAULT CONFIRM NO COUNT 2\n",
         {{beginTxn(), {}}, {confirm(), no}, {confirm(), no}, {confirm(), yes}, {endTxn(1, 0), commit}}},
        {"dropped at the fifth verb", "FAULT DROP AFTER 5\n", {{ping(), ping()}, {ping(), {}}}},
        {"faults cleared",
         "FAULT CONFIRM NO\nFAULT DROP AFTER 4\nFAULT CLEAR\n",
         {{beginTxn(), {}}, {confirm(), yes}, {endTxn(1, 0), commit}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + k.init));
        Conn c(s.port());
        signOnNode(c);
        for (const Step &st : k.steps) {
            ASSERT_TRUE(c.send(st.send));
            if (st.send == beginTxn())
                continue;
            if (st.expect.empty())
                EXPECT_TRUE(c.closedByPeer());
            else
                EXPECT_EQ(c.verb(), st.expect);
        }
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(TestServer, DelayedAnswers) {
    ASSERT_TRUE(srv.start(std::string(kInit) + "FAULT DELAY 300\n"));
    Conn c(srv.port());
    signOnNode(c);
    auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.send(ping()));
    EXPECT_EQ(c.verb(), ping());
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    EXPECT_TRUE(srv.stop());
}

TEST_F(TestServer, MalformedAnswersOnRequest) {
    struct Case {
        const char *fault;
        const char *verb; // the answer that is spoilt
        // Checks the bytes the client received before the server closed.
        bool (*check)(const Bytes &got);
    };
    const Case cases[] = {
        {"BADMAGIC", "IdentifyResp",
         [](const Bytes &b) { return b.size() == 60 && b[2] == 30 && b[3] == 0xA4; }},
        {"ZEROLEN", "IdentifyResp",
         [](const Bytes &b) { return b.size() == 60 && get16(b, 0) == 0 && b[3] == 0xA5; }},
        {"TRUNCATED", "IdentifyResp", [](const Bytes &b) { return b.size() == 30 && get16(b, 0) == 30; }},
        {"MIDCLOSE", "IdentifyResp", [](const Bytes &b) { return b.size() == 30 && get16(b, 0) == 60; }},
        {"OVERSIZE", "IdentifyResp",
         [](const Bytes &b) {
             return b.size() == 68 && b[2] == 8 && get32(b, 4) == 30 && get32(b, 8) == 0x200000;
         }},
        {"FIELDPAST", "IdentifyResp",
         [](const Bytes &b) { return b.size() == 60 && get16(b, 13) + get16(b, 15) > b.size() - 45; }},
        {"FIELDPAST", "SignOnResp",
         [](const Bytes &b) {
             return b.size() >= 18 && b[2] == 28 && get16(b, 4) + get16(b, 6) > b.size() - 18;
         }},
        {"BADMAGIC", "Ping",
         [](const Bytes &b) {
             return b == Bytes{0x00, 0x04, 0x18, 0xA4};
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.fault) + " " + k.verb);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        ASSERT_TRUE(s.start(std::string(kInit) + "FAULT MALFORM " + k.fault + " VERB " + k.verb + "\n"));
        Conn c(s.port());
        ASSERT_TRUE(c.send(identify()));
        std::string verb = k.verb;
        if (verb != "IdentifyResp") {
            ASSERT_EQ(verbType(c.verb()), 30u);
            ASSERT_TRUE(c.send(signOn({})));
            ASSERT_TRUE(c.send(signOnEnhanced()));
            ASSERT_EQ(verbType(c.verb()), 31u);
            if (verb == "Ping") {
                ASSERT_EQ(verbType(c.verb()), 28u);
                ASSERT_EQ(verbType(c.verb()), 17u);
                ASSERT_TRUE(c.send(ping()));
            }
        }
        Bytes got = c.read(1 << 16);
        EXPECT_TRUE(k.check(got)) << "received " << got.size() << " bytes";
        EXPECT_NE(s.awaitLog({"S1 out-bad ", k.fault, k.verb}), "") << s.logText();
        EXPECT_NE(s.awaitLog({"S1 close fault: sent"}), "");
        // The fault is spent: the next session is served normally.
        Conn again(s.port());
        signOnNode(again);
        EXPECT_TRUE(s.stop());
    }
}

TEST_F(TestServer, AdministrativeCommands) {
    ASSERT_TRUE(srv.start(kInit));
    Conn admin(srv.port());
    signOnAdmin(admin);
    auto [text, rc] = adminCommand(admin, "FAULT CONFIRM NO");
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("Confirm"), std::string::npos);
    std::tie(text, rc) = adminCommand(admin, "REGISTER NODE beta \"pass word\"");
    EXPECT_EQ(rc, 0) << text;
    std::tie(text, rc) = adminCommand(admin, "REGISTER NODE beta other");
    EXPECT_EQ(rc, 4) << text;
    EXPECT_NE(text.find("already registered"), std::string::npos);
    std::tie(text, rc) = adminCommand(admin, "FROBNICATE");
    EXPECT_EQ(rc, 3) << text;
    EXPECT_NE(srv.awaitLog({"S1 in 240 AdmCmd", "cmd=REGISTER\\x20NODE\\x20beta\\x20****"}), "")
        << srv.logText();
    EXPECT_EQ(srv.logText().find("pass"), std::string::npos) << "a password reached the verb log";

    // The node registered through the command signs on, and the armed fault answers its Confirm with No.
    Conn node(srv.port());
    signOnNode(node, "BETA");
    ASSERT_TRUE(node.send(beginTxn()));
    ASSERT_TRUE(node.send(confirm()));
    EXPECT_EQ(node.verb(), (Bytes{0x00, 0x05, 0x0A, 0xA5, 0x02}));
    ASSERT_TRUE(node.send(endTxn(2, 3)));
    ASSERT_EQ(verbType(node.verb()), 19u);
    // A node may not run commands.
    std::tie(text, rc) = adminCommand(node, "SET REGISTRATION OPEN");
    EXPECT_EQ(rc, 4);
    EXPECT_NE(text.find("not signed on as an administrator"), std::string::npos);
    Conn probe(srv.port());
    ASSERT_TRUE(probe.send(identify()));
    ASSERT_EQ(verbType(probe.verb()), 30u);
    ASSERT_TRUE(probe.send(signOn({"NOBODY", false, 4, false})));
    ASSERT_TRUE(probe.send(signOnEnhanced()));
    ASSERT_EQ(verbType(probe.verb()), 31u);
    EXPECT_EQ(probe.verb().at(9), 0) << "registration is still closed";
    EXPECT_TRUE(srv.stop());
}

TEST_F(TestServer, EbcdicServerConvertsTexts) {
    ASSERT_TRUE(srv.start(std::string(kInit) + "SET CODEPAGE EBCDIC\nSET SERVERNAME \"EB SRV 7\"\n"));
    Conn c(srv.port());
    ASSERT_TRUE(c.send(identify()));
    Bytes id = c.verb();
    ASSERT_EQ(verbType(id), 30u);
    EXPECT_EQ(id[5], 22);
    EXPECT_EQ(std::string(id.begin() + 45, id.begin() + 45 + get16(id, 15)), ebcdic("EB SRV 7"));
    EXPECT_EQ(id[29], 0x06) << "the function map is not converted";
    SignOnArgs a;
    a.node = ebcdic("ALPHA");
    ASSERT_TRUE(c.send(signOn(a)));
    ASSERT_TRUE(c.send(signOnEnhanced()));
    ASSERT_EQ(verbType(c.verb()), 31u);
    Bytes r = c.verb();
    ASSERT_EQ(verbType(r), 28u);
    EXPECT_EQ(r[8], 0);
    EXPECT_EQ(std::string(r.begin() + 18, r.end()), ebcdic("Signed on")) << "reply text";
    EXPECT_NE(srv.awaitLog({"S1 in 26 SignOn", "node=ALPHA"}), "");
    // The same name in ASCII is another, unknown name to an EBCDIC server.
    Conn d(srv.port());
    ASSERT_TRUE(d.send(identify()));
    ASSERT_EQ(verbType(d.verb()), 30u);
    ASSERT_TRUE(d.send(signOn({})));
    ASSERT_TRUE(d.send(signOnEnhanced()));
    ASSERT_EQ(verbType(d.verb()), 31u);
    EXPECT_EQ(d.verb().at(8), 3);
    EXPECT_TRUE(srv.stop());
}

TEST_F(TestServer, SessionsRunAtTheSameTime) {
    ASSERT_TRUE(srv.start(kInit));
    Conn a(srv.port()), b(srv.port());
    ASSERT_TRUE(a.send(identify()));
    ASSERT_TRUE(b.send(identify()));
    ASSERT_EQ(verbType(b.verb()), 30u);
    ASSERT_EQ(verbType(a.verb()), 30u);
    ASSERT_TRUE(a.send(beginTxn()));
    // a is now out of order (BeginTxn before SignOn) and is closed; b goes on undisturbed.
    EXPECT_TRUE(a.closedByPeer());
    ASSERT_TRUE(b.send(signOn({})));
    ASSERT_TRUE(b.send(signOnEnhanced()));
    ASSERT_EQ(verbType(b.verb()), 31u);
    ASSERT_EQ(verbType(b.verb()), 28u);
    ASSERT_EQ(verbType(b.verb()), 17u);
    ASSERT_TRUE(b.send(ping()));
    EXPECT_EQ(b.verb(), ping());
    EXPECT_NE(srv.awaitLog({"unexpected BeginTxn (18), expected SignOn"}), "");
    EXPECT_TRUE(srv.stop());
}

TEST_F(TestServer, IdleClientIsClosedAfterTheTimeOut) {
    ASSERT_TRUE(srv.start(std::string(kInit) + "SET COMMTIMEOUT 1\n"));
    Conn c(srv.port());
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(c.closedByPeer(5000));
    EXPECT_NE(srv.awaitLog({"S1 close no verb within the communication time-out"}), "");
    EXPECT_TRUE(srv.stop());
}

TEST_F(TestServer, OnceEndsAfterItsSession) {
    ASSERT_TRUE(srv.start(kInit, {"--once"}));
    {
        Conn c(srv.port());
        signOnNode(c);
        ASSERT_TRUE(c.send(signOff()));
        EXPECT_TRUE(c.closedByPeer());
    }
    EXPECT_EQ(srv.waitExit(), 0);
    EXPECT_NE(srv.awaitLog({"* end"}), "");
}

TEST_F(TestServer, BadInitFilesStopTheServer) {
    struct Case {
        const char *init;
        const char *message;
    };
    const Case cases[] = {
        {"FROBNICATE\n", ":1: unknown command FROBNICATE"},
        {"# comment\n\nREGISTER NODE lonely\n", ":3: usage: REGISTER NODE name password"},
        {"SET CODEPAGE KLINGON\n", ":1: usage: SET CODEPAGE ASCII|EBCDIC"},
        {"REGISTER NODE a \"open quote\n", ":1: unterminated quoted text"},
        {"REGISTER NODE a b\nREGISTER NODE A c\n", ":2: node A is already registered"},
        {"SET AUTHENTICATION ON\n",
         ":1: SET AUTHENTICATION ON: this server signs nodes on with authentication off"},
        {"FAULT MALFORM FIELDPAST VERB Ping\n", ":1: FIELDPAST needs an answer with variable fields"},
        {"FAULT MALFORM TRUNCATED VERB Ping\n", ":1: TRUNCATED needs an answer longer than its header"},
        {"FAULT MALFORM BADMAGIC VERB Pong\n", ":1: usage: FAULT MALFORM kind VERB name (unknown verb Pong)"},
        {"FAULT ABORT TXN 0 REASON 2\n", ":1: usage: FAULT ABORT TXN n REASON r"},
        {"SET FUNCTION 128 ON\n", ":1: usage: SET FUNCTION bit ON|OFF"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.init);
        vrktest::TempDir dir;
        Server s(dir.file("state"));
        EXPECT_FALSE(s.start(k.init));
        EXPECT_EQ(s.waitExit(), 2);
        std::string err = s.errors();
        EXPECT_NE(err.find(k.message), std::string::npos) << err;
    }
}

} // namespace
