// Test support: the server's side of the sign-on dialogue on 127.0.0.1 in a thread of the test, written from
// the verb layouts alone. Identify, SignOn with SignOnEnhanced, the challenge exchange keyed by each node's
// password (authentication on or off), AuthResult, Ping, SignOff, the password update and open registration
// inside a transaction, and option and policy queries that match nothing; faults on request. Every wait is
// bounded.
#pragma once
#include "common/ut/byteorder.h"
#include "common/ut/des.h"
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace signonpeer {

inline const unsigned char kIv[8] = {'Q', 'J', '7', 'R', 'X', '2', 'M', 'W'};

struct Node {
    std::string password; // as registered, upper case
    bool expired = false;
    std::string contact;
};

// What the peer does; set before the client connects.
struct Config {
    bool authentication = true;
    bool registrationOpen = false;
    bool enhanced = true;         // function bit 6: SignOnEnhanced is expected from a node
    bool largeBuffers = true;     // function bit 5
    bool echoWrong = false;       // the client's nonce comes back altered
    bool shortAuthAnswer = false; // the server's SignOnAuth carries 8 bytes instead of 16
    int signOnResult = -1;        // a fixed SignOnResp result instead of the node's state
    int queryReason = 2;          // the abort reason that ends an OptQry or PSQry (2: nothing matched)
    std::string serverName = "PEERSRV";
    std::string serverType = "Linux";
};

class Peer {
public:
    Peer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(listener_, 8);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~Peer()
    {
        stop_ = true;
        thread_.join();
        close(listener_);
    }

    uint16_t port() const { return port_; }
    Config &config() { return config_; }

    void addNode(const std::string &name, const std::string &password, bool expired = false)
    {
        std::lock_guard<std::mutex> g(mutex_);
        nodes_[name] = Node{password, expired, ""};
    }
    bool hasNode(const std::string &name)
    {
        std::lock_guard<std::mutex> g(mutex_);
        return nodes_.count(name) != 0;
    }
    Node node(const std::string &name)
    {
        std::lock_guard<std::mutex> g(mutex_);
        return nodes_[name];
    }
    // One line per event: "open", "in <type> ...", "out <type> ...", "auth ok|bad", "close <why>".
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> g(mutex_);
        return events_;
    }
    size_t count(const std::string &line)
    {
        size_t n = 0;
        for (const std::string &e : events())
            if (e == line || e.rfind(line + " ", 0) == 0) n++;
        return n;
    }
    // Waits up to two seconds for the count of a line to reach n (the peer notes on its own threads).
    bool reaches(const std::string &line, size_t n)
    {
        for (int i = 0; i < 200; ++i) {
            if (count(line) >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int sessions() const { return sessions_; }
    // The passwords of every VerUpd as the peer could read them (under the session key when one was
    // proven, else as they came): what a server learns from a password update.
    struct Update {
        std::string current, fresh;
    };
    std::vector<Update> updates()
    {
        std::lock_guard<std::mutex> g(mutex_);
        return updates_;
    }

private:
    struct Conn {
        int fd = -1;
        std::string node;
        uint8_t clientType = 0;
        uint8_t form = 0;
        bool keyEstablished = false;
        unsigned char sessKey[8] = {};
        bool inTxn = false;
        int pendingVote = 1, pendingReason = 0;
        std::string pendingPassword;
        bool pendingRegistration = false;
        std::string pendingContact;
    };

    void note(const std::string &line)
    {
        std::lock_guard<std::mutex> g(mutex_);
        events_.push_back(line);
    }

    static std::vector<unsigned char> keyOf(const std::string &password)
    {
        std::vector<unsigned char> key(8);
        CryptObj *c = new_CryptObj();
        c->desUtEncKey(c, reinterpret_cast<const unsigned char *>(password.data()),
                       static_cast<uint32_t>(password.size()), key.data());
        delete_CryptObj(c);
        return key;
    }
    static void cipher(int encrypt, const unsigned char *key, unsigned char *data, uint32_t n)
    {
        CryptObj *c = new_CryptObj();
        c->desCipherData(c, encrypt, key, kIv, data, n);
        delete_CryptObj(c);
    }

    bool readFull(int fd, unsigned char *to, size_t n)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (n > 0) {
            if (stop_ || std::chrono::steady_clock::now() > until) return false;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t r = recv(fd, to, n, 0);
            if (r <= 0) return false;
            to += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }
    bool readVerb(int fd, std::vector<unsigned char> &verb)
    {
        verb.assign(4, 0);
        if (!readFull(fd, verb.data(), 4) || verb[3] != 0xA5) return false;
        uint32_t length = GetTwo(verb.data());
        if (verb[2] == 8) {
            verb.resize(12);
            if (!readFull(fd, verb.data() + 4, 8)) return false;
            length = GetFour(verb.data() + 8);
        }
        if (length < verb.size() || length > (1u << 20) + 64) return false;
        size_t have = verb.size();
        verb.resize(length);
        return readFull(fd, verb.data() + have, length - have);
    }
    static void sendVerb(int fd, std::vector<unsigned char> verb, uint8_t type)
    {
        SetTwo(verb.data(), static_cast<uint32_t>(verb.size()));
        verb[2] = type;
        verb[3] = 0xA5;
        send(fd, verb.data(), verb.size(), MSG_NOSIGNAL);
    }
    // A verb of the given fixed size with the texts appended to its variable area, their pairs at pairs[i].
    static std::vector<unsigned char> build(size_t fixed, std::vector<std::pair<size_t, std::string>> fields)
    {
        std::vector<unsigned char> v(fixed, 0);
        uint32_t used = 0;
        for (auto &[at, text] : fields) {
            SetTwo(v.data() + at, used);
            SetTwo(v.data() + at + 2, static_cast<uint32_t>(text.size()));
            v.insert(v.end(), text.begin(), text.end());
            used += static_cast<uint32_t>(text.size());
        }
        return v;
    }
    static std::string field(const std::vector<unsigned char> &v, size_t fixed, size_t pairAt)
    {
        if (v.size() < fixed) return "";
        size_t off = GetTwo(v.data() + pairAt), n = GetTwo(v.data() + pairAt + 2);
        if (fixed + off + n > v.size()) return "";
        return std::string(reinterpret_cast<const char *>(v.data()) + fixed + off, n);
    }

    void run()
    {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            sessions_++;
            note("open");
            // Each connection on its own thread, so an idle signed-on session holds up nobody.
            workers_.emplace_back([this, fd] {
                Conn c;
                c.fd = fd;
                serve(c);
                close(fd);
            });
        }
        for (std::thread &t : workers_) t.join();
    }

    void serve(Conn &c)
    {
        std::vector<unsigned char> v;
        while (readVerb(c.fd, v)) {
            const uint8_t type = v[2];
            switch (type) {
            case 29: identify(c); break;
            case 26:
                if (!signOn(c, v)) return;
                break;
            case 24:
                note("in Ping");
                sendVerb(c.fd, std::vector<unsigned char>(4), 24);
                break;
            case 20: note("close SignOff"); return;
            case 18:
                note("in BeginTxn");
                c.inTxn = true;
                c.pendingVote = 1;
                c.pendingReason = 0;
                break;
            case 218: verUpd(c, v); break;
            case 221: openReg(c, v); break;
            case 19: endTxn(c, v); break;
            case 160:
            case 162: query(c, type); break;
            default: note("close unexpected " + std::to_string(type)); return;
            }
        }
        note("close peer");
    }

    void identify(Conn &c)
    {
        note("in Identify");
        auto r = build(45, {{13, config_.serverName}, {17, config_.serverType}});
        r[4] = 1;
        r[5] = 21;
        const unsigned char date[7] = {0x07, 0xE8, 1, 2, 3, 4, 5};
        memcpy(r.data() + 6, date, 7);
        SetTwo(r.data() + 21, 5);
        SetTwo(r.data() + 23, 1);
        SetTwo(r.data() + 25, 2);
        SetTwo(r.data() + 27, 3);
        r[29] = static_cast<unsigned char>((config_.largeBuffers ? 0x04 : 0) | (config_.enhanced ? 0x02 : 0));
        sendVerb(c.fd, r, 30);
    }

    bool signOn(Conn &c, const std::vector<unsigned char> &v)
    {
        c.clientType = v[9];
        c.form = v[10];
        c.node = field(v, 42, 11);
        note("in SignOn ctype=" + std::to_string(c.clientType) + " node=" + c.node);
        if (c.form == 2 && config_.enhanced) {
            std::vector<unsigned char> e;
            if (!readVerb(c.fd, e) || e[2] != 27) {
                note("close no SignOnEnhanced");
                return false;
            }
            note("in SignOnEnhanced");
            auto r = build(29, {});
            SetFour(r.data() + 9, 600);
            sendVerb(c.fd, r, 31);
        }

        int result;
        bool known;
        Node n;
        {
            std::lock_guard<std::mutex> g(mutex_);
            known = nodes_.count(c.node) != 0;
            if (known) n = nodes_[c.node];
        }
        if (config_.signOnResult >= 0) result = config_.signOnResult;
        else if (!known) result = c.clientType == 2 && config_.registrationOpen ? 0 : 3;
        else if (c.clientType == 2) result = 0;
        else result = n.expired && c.clientType != 3 ? 2 : 0;
        auto r = build(18, {{4, "WELCOME"}});
        r[8] = static_cast<unsigned char>(result);
        r[9] = config_.registrationOpen ? 1 : 2;
        r[10] = 3;
        r[15] = config_.authentication ? 1 : 0;
        SetTwo(r.data() + 16, 256);
        note("out SignOnResp result=" + std::to_string(result));
        sendVerb(c.fd, r, 28);
        if (result != 0 || c.clientType == 2) return true;

        bool accepted = true;
        if (config_.authentication) accepted = challenge(c, n.password);
        auto a = std::vector<unsigned char>(12, 0);
        const unsigned char date[7] = {0x07, 0xE8, 6, 7, 8, 9, 10};
        memcpy(a.data() + 4, date, 7);
        a[11] = accepted ? 1 : 0;
        note(std::string("out AuthResult ") + (accepted ? "1" : "0"));
        sendVerb(c.fd, a, 17);
        return true;
    }

    bool challenge(Conn &c, const std::string &password)
    {
        std::vector<unsigned char> v;
        if (!readVerb(c.fd, v) || v[2] != 22) return false;
        std::string data = field(v, 8, 4);
        note("in SignOnAuth " + std::to_string(data.size()));
        if (data.size() != 16) return false;
        std::vector<unsigned char> key = keyOf(password);
        unsigned char clear[16];
        memcpy(clear, data.data(), 16);
        cipher(0, key.data(), clear, 16);
        memcpy(c.sessKey, clear, 8);

        unsigned char answer[16];
        memcpy(answer, clear + 8, 8);
        if (config_.echoWrong) answer[0] ^= 0x5A;
        const unsigned char serverNonce[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        memcpy(answer + 8, serverNonce, 8);
        const uint32_t n = config_.shortAuthAnswer ? 8 : 16;
        cipher(1, c.sessKey, answer, n);
        sendVerb(c.fd, build(8, {{4, std::string(reinterpret_cast<char *>(answer), n)}}), 22);
        if (config_.shortAuthAnswer) return false;

        if (!readVerb(c.fd, v) || v[2] != 22) return false;
        data = field(v, 8, 4);
        note("in SignOnAuth " + std::to_string(data.size()));
        if (data.size() != 8) return false;
        unsigned char back[8];
        memcpy(back, data.data(), 8);
        cipher(0, c.sessKey, back, 8);
        c.keyEstablished = memcmp(back, serverNonce, 8) == 0;
        note(c.keyEstablished ? "auth ok" : "auth bad");
        return c.keyEstablished;
    }

    std::string clearText(Conn &c, std::string text)
    {
        if (c.keyEstablished && !text.empty())
            cipher(0, c.sessKey, reinterpret_cast<unsigned char *>(text.data()), static_cast<uint32_t>(text.size()));
        return text;
    }

    void verUpd(Conn &c, const std::vector<unsigned char> &v)
    {
        const std::string current = clearText(c, field(v, 12, 4));
        const std::string fresh = clearText(c, field(v, 12, 8));
        note("in VerUpd ctype=" + std::to_string(c.clientType) + " new=" + std::to_string(fresh.size()));
        std::lock_guard<std::mutex> g(mutex_);
        updates_.push_back({current, fresh});
        if (!c.inTxn || !nodes_.count(c.node) || nodes_[c.node].password != current) {
            c.pendingVote = 2;
            c.pendingReason = 12;
            return;
        }
        c.pendingPassword = fresh;
    }

    void openReg(Conn &c, const std::vector<unsigned char> &v)
    {
        const std::string password = field(v, 12, 4);
        const std::string contact = field(v, 12, 8);
        note("in OpenReg contact=" + contact);
        if (!c.inTxn || c.clientType != 2 || !config_.registrationOpen || password.empty()) {
            c.pendingVote = 2;
            c.pendingReason = 1;
            return;
        }
        c.pendingRegistration = true;
        c.pendingPassword = password;
        c.pendingContact = contact;
    }

    // A query ends with the server's EndTxn at once: nothing matched, or the reason configured.
    void query(Conn &c, uint8_t type)
    {
        note(type == 162 ? "in OptQry" : "in PSQry");
        c.inTxn = false;
        std::vector<unsigned char> r(6, 0);
        r[4] = 2;
        r[5] = static_cast<unsigned char>(config_.queryReason);
        sendVerb(c.fd, r, 19);
    }

    void endTxn(Conn &c, const std::vector<unsigned char> &v)
    {
        int vote = v.size() >= 6 && v[4] == 1 ? c.pendingVote : 2;
        int reason = vote == 2 ? (c.pendingReason ? c.pendingReason : v[5]) : 0;
        if (vote == 1 && !c.pendingPassword.empty()) {
            std::lock_guard<std::mutex> g(mutex_);
            Node &n = nodes_[c.node];
            n.password = c.pendingPassword;
            n.expired = false;
            if (c.pendingRegistration) n.contact = c.pendingContact;
        }
        c.inTxn = false;
        c.pendingPassword.clear();
        c.pendingRegistration = false;
        std::vector<unsigned char> r(6, 0);
        r[4] = static_cast<unsigned char>(vote);
        r[5] = static_cast<unsigned char>(reason);
        note("out EndTxn " + std::to_string(vote) + " " + std::to_string(reason));
        sendVerb(c.fd, r, 19);
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stop_{false};
    std::atomic<int> sessions_{0};
    Config config_;
    std::mutex mutex_;
    std::map<std::string, Node> nodes_;
    std::vector<std::string> events_;
    std::vector<Update> updates_;
};

} // namespace signonpeer
