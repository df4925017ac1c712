// The prompted-mode listener on 127.0.0.1: its address and port values, the fallback from a default port that is
// held, the wait for the server's contact through the scheduler's session (against the test server, and against
// a peer here that first names another node), and the acceptor that hands each connection to a session function.
// Every wait is bounded: a watchdog contacts the listener itself and fails the test when the wait runs too long.
#include "common/com/commobj.h"
#include "common/com/verb.h"
#include "common/mem/mempool.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsopt.h"
#include "common/sch/acceptor.h"
#include "common/sch/schverb.h"
#include "tests/common/sch/schtest.h"
#include "tests/support/extcmd.h"
#include "tests/support/testserver.h"
#include "tests/support/tracecapture.h"
#include "tests/support/verblayout.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using verblayout::Layout;
using Bytes = std::vector<unsigned char>;

Bytes ping(const std::string &node)
{
    return Layout(VB_CSPing, 8).pair(4, 0, static_cast<unsigned>(node.size())).var(node).done();
}

// Connects to the listener, sends bytes and waits for the other side to close -> true when it closed within
// ten seconds without sending anything.
bool contact(unsigned port, const Bytes &bytes)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool closedQuietly = false;
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        pollfd p{fd, POLLIN, 0};
        char c;
        closedQuietly = poll(&p, 1, 10000) == 1 && recv(fd, &c, 1, 0) == 0;
    }
    close(fd);
    return closedQuietly;
}

// Contacts the listener itself with this node's name when the test's wait has not ended in time.
class Watchdog {
public:
    Watchdog(unsigned port, const char *node)
        : thread_([this, port, node] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(30), [this] { return finished_; })) {
                  fired_ = true;
                  lock.unlock();
                  contact(port, ping(node));
              }
          })
    {
    }
    ~Watchdog() { finish(); }
    // Ends the watch -> true when it had to end the wait itself.
    bool finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Listener : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    vrktest::TempDir dir;
    schtest::NodeSession node;
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    AcceptorObj *listener = nullptr;
    bool listening = false;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        nlsOptSetSchedLogName(dir.file("vrksched.log").c_str());
        ASSERT_TRUE(node.make(0));
        options = node.options;
        sess = node.sess;
        options->optP->tcpClientPortNum = 0; // any free port: tests never take a fixed one
    }
    void TearDown() override
    {
        if (listener) {
            if (listening) listener->acceptorTerm(listener);
            delete_AcceptorObj(listener);
        }
        node.end();
        nlsOptSetSchedLogName("vrksched.log");
    }
    void open()
    {
        listener = new_AcceptorObj(nullptr, nullptr, COMM_METHOD_TCPIP, 1, options->optP);
        ASSERT_NE(listener, nullptr);
        ASSERT_EQ(listener->acceptorInit(listener, nullptr), 0) << messages.errorLog();
        listening = true;
    }
    std::string value(int n)
    {
        char out[COMM_VALUE_SIZE] = "unset";
        listener->acceptorGetValue(listener, n, out);
        return out;
    }
    unsigned port() { return static_cast<unsigned>(atoi(value(ACCEPTOR_VALUE_PORT).c_str())); }
};

TEST_F(Listener, AddressAndPortValues)
{
    const struct {
        const char *option, *address;
    } cases[] = {{"", ""}, {"127.0.0.1", "127.0.0.1"}, {"localhost", "127.0.0.1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        strcpy(options->optP->tcpClientAddr, c.option);
        open();
        EXPECT_EQ(value(ACCEPTOR_VALUE_ADDRESS), c.address);
        EXPECT_GT(port(), 0u);
        EXPECT_EQ(value(3), "unset") << "other value numbers fill nothing";
        listener->acceptorTerm(listener);
        listening = false;
        delete_AcceptorObj(listener);
        listener = nullptr;
    }
}

TEST_F(Listener, HeldDefaultPortGivesAnotherPort)
{
    // Hold the default port (or find it held already), then open the listener on it.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(1501);
    bool held = bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(holder, 1) == 0;
    if (!held && errno != EADDRINUSE) GTEST_SKIP() << "the default port can be neither held nor found held";
    options->optP->tcpClientPortNum = 1501;
    open();
    EXPECT_NE(port(), 1501u);
    EXPECT_GT(port(), 0u);
    close(holder);
}

TEST_F(Listener, ServerContactEndsTheWait)
{
    testserver::TestServer server;
    ASSERT_TRUE(server.start("REGISTER NODE NODE1 secret1\nCONTACT NODE NODE1\n"));
    options->optP->tcpPortNum = server.port();
    open();
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    pendingSchedule_t e;
    std::string portText = value(ACCEPTOR_VALUE_PORT), address = value(ACCEPTOR_VALUE_ADDRESS);
    ASSERT_EQ(cuGetSchedCmd(sess, &e, SCHED_MODE_PROMPTED, portText.c_str(), address.c_str()), 0);

    Watchdog watch(port(), "NODE1");
    int32_t running = 1;
    EXPECT_EQ(WaitForServerTap(sess, listener, &running), 0);
    EXPECT_FALSE(watch.finish()) << "the server never made contact";
    EXPECT_EQ(running, 1);
    EXPECT_TRUE(sess->sessIsUninit(sess));
    EXPECT_EQ(count(readAll(dir.file("vrksched.log")), "TCP/IP accepted connection from server."), 1u);
    // The server writes its log on its own thread: its line may follow the end of the wait.
    bool closed = false;
    for (int waited = 0; !closed && waited < 5000; waited += 20) {
        for (const std::string &l : server.verbLog())
            closed = closed || l.find("* contact1 close peer-closed") != std::string::npos;
        if (!closed) usleep(20000);
    }
    EXPECT_TRUE(closed);
    // The query that follows opens a new outbound session.
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(cuGetSchedCmd(sess, &e, SCHED_MODE_PROMPTED, portText.c_str(), address.c_str()), 0);
}

TEST_F(Listener, ContactsThatAreNotThisNodesAreDropped)
{
    open();
    unsigned p = port();
    std::vector<bool> quiet;
    std::thread peer([&] {
        quiet.push_back(contact(p, ping("OTHER")));
        quiet.push_back(contact(p, Layout(VB_Ping, 4).done()));
        quiet.push_back(contact(p, ping("NODE1")));
    });
    Watchdog watch(p, "NODE1");
    int32_t running = 1;
    EXPECT_EQ(WaitForServerTap(sess, listener, &running), 0);
    peer.join();
    EXPECT_FALSE(watch.finish());
    EXPECT_EQ(quiet, (std::vector<bool>{true, true, true})) << "each contact is closed without an answer";
    EXPECT_EQ(count(readAll(dir.file("vrksched.log")), "TCP/IP accepted connection from server."), 3u);
    EXPECT_NE(messages.errorLog().find("cuRecvSchedPing: out of sequence"), std::string::npos);
}

// The acceptor hands each connection to the session function through the starter; it ends only when no new
// inbound object can be made, which the second session function brings about by taking every pool handle.
struct Served {
    std::vector<Bytes> first;
    std::vector<int> pools;
};
Served *served = nullptr;

int sessionFunction(acceptorConn_t *conn)
{
    unsigned char head[4];
    if (commRead(conn->comm, head, sizeof head) == 0) served->first.push_back(Bytes(head, head + 4));
    commClose(conn->comm);
    mpDestroy(conn->pool);
    bool last = conn->sessionArg == nullptr || served->first.size() >= 2;
    VRK_FREE(conn);
    if (last)
        for (int pool; (pool = mpCreate(1)) != MEMPOOL_INVALID;) served->pools.push_back(pool);
    return 0;
}
int startInline(threadStarter_t *, acceptorSessFunc_t function, acceptorConn_t *conn, int, const char *)
{
    return function(conn);
}

TEST_F(Listener, AcceptorServesEachConnection)
{
    Served record;
    served = &record;
    listener = new_AcceptorObj(sessionFunction, &record, COMM_METHOD_TCPIP, 1, options->optP);
    ASSERT_NE(listener, nullptr);
    ASSERT_EQ(listener->acceptorInit(listener, nullptr), 0);
    listening = true;
    unsigned p = port();
    std::thread peer([p] {
        contact(p, ping("A"));
        contact(p, ping("B"));
    });
    Watchdog watch(p, "NODE1");
    threadStarter_t starter{startInline, nullptr};
    EXPECT_EQ(listener->acceptor(listener, &starter, nullptr), RC_NO_MEMORY);
    for (int pool : record.pools) mpDestroy(pool);
    peer.join();
    EXPECT_FALSE(watch.finish());
    ASSERT_EQ(record.first.size(), 2u);
    const Bytes a = ping("A");
    EXPECT_EQ(record.first[0], Bytes(a.begin(), a.begin() + 4));
    EXPECT_NE(messages.errorLog().find("createInboundCommObject: Error allocating memory pool"), std::string::npos);
    served = nullptr;
}

TEST_F(Listener, OptionBlockMustBeTcpip)
{
    listener = new_AcceptorObj(nullptr, nullptr, COMM_METHOD_NAMEDPIPES, 1, options->optP);
    ASSERT_NE(listener, nullptr);
    commInfo_t block{};
    EXPECT_EQ(listener->acceptorInit(listener, &block), RC_COMM_UNAVAILABLE);
    delete_AcceptorObj(nullptr);
}

} // namespace
