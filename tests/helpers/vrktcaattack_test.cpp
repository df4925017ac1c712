// The trusted agent against a hostile caller: an ordinary user's own client of vrktca, built from the project's
// headers, lays out the shared segment as it likes and sends the agent requests, against a root-owned
// installation in a scratch directory (the agent set-user-id root, root's system option file, message
// repository and password directory, a root-only include/exclude file). Each attack tries to learn, change or
// delete the node's stored password, to read the agent's stack, to have the agent send past its buffer or
// break its session's state, or to see what the agent read with raised rights; none may succeed. The honest
// client's sign-on and its password change on expiry still work. Needs the super-user; skips otherwise.
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/com/sessshm.h"
#include "common/com/verb.h"
#include "common/cu/cusess.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/tca/tcaclnt.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pswdf.h"
#include "common/ut/byteorder.h"
#include "common/ut/trace.h"
#include "tests/common/nls/nlstest.h"
#include "tests/support/ordinaryuser.h"
#include "tests/support/signonpeer.h"
#include "tests/support/tcainstall.h"
#include "tests/support/testserver.h"
#include <gtest/gtest.h>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ordinaryuser::Report;

// The descriptor of the caller's trace file: a number no program opens by itself, so that it shows wherever it
// is inherited.
constexpr int kTraceFd = 57;
constexpr const char *kRootOnlyMarker = "ROOTONLYMARKER";

// The caller's side: core, messages and a session that the agent serves, whose segment the caller then fills
// as it likes.
struct Caller {
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;

    TcaObj *tca() const { return tcaGetObj(sess); }
    sessPrivate_t *priv() const { return sess->priv; }
    // A request straight to the agent, whatever the session's state -> the agent's result, 294 once it ended.
    int request(uint32_t code) const
    {
        tca()->request = code;
        return WakeUpTCAandWait(tca());
    }
    bool agentAlive() const { return tca() && tca()->semId != 0 && !tca()->agentEnded; }
    // The client's values of the server, in the option block and in the session, both of which the agent sees.
    void pointAt(const char *address, int port) const
    {
        clientOptions &o = tca()->options;
        snprintf(o.tcpServerAddr, sizeof o.tcpServerAddr, "%s", address);
        o.tcpPortNum = port;
        sess->sessFillSCBstartUp(sess, address, static_cast<uint32_t>(port), o.machineName, 1, 0, o.language);
    }
    void end() const
    {
        if (agentAlive()) request(TCA_REQ_TERMINATE);
        sess->sessTerminate(sess);
        delete_SessionObject(sess);
    }
};

class AgentAttack : public ::testing::Test {
protected:
    testserver::TestServer server; // the installation's server
    std::string root, inst, pwdir, secret, user, maildir;

    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "a set-user-id agent of the super-user needs the super-user";
        char tmpl[] = "/tmp/vrk-tcaatk-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        inst = root + "/inst/";
        pwdir = root + "/pw/";
        secret = root + "/secret/";
        user = root + "/user/";
        maildir = root + "/mail/";
        ASSERT_TRUE(tcainstall::rootDirectory(inst, 0755));
        ASSERT_TRUE(tcainstall::rootDirectory(pwdir, 0700));
        ASSERT_TRUE(tcainstall::rootDirectory(secret, 0700));
        ASSERT_TRUE(tcainstall::rootDirectory(maildir, 01777));
        fs::create_directories(user);
        ASSERT_EQ(chown(user.c_str(), ordinaryuser::kNobody, ordinaryuser::kNogroup), 0);
        ASSERT_TRUE(tcainstall::installAgent(inst));
        // The mail program root chose: it keeps what it was given, with the identity and surroundings it ran
        // with, in a file of the mail directory.
        ASSERT_TRUE(tcainstall::rootFile(inst + "mailer",
                                         "#!/bin/sh\n"
                                         "f=" +
                                             maildir +
                                             "mail.$$\n"
                                             "out=$(readlink /proc/$$/fd/1)\n"
                                             "fd=; [ -e /proc/$$/fd/" +
                                             std::to_string(kTraceFd) +
                                             " ] && fd=callerfd\n"
                                             "{ echo uid=$(id -u); echo gid=$(id -g); echo \"PATH=$PATH\";\n"
                                             "  echo \"HOME=$HOME\"; echo umask=$(umask); echo \"$fd\";\n"
                                             "  echo \"out=$out\"; cat; } >\"$f\"\n",
                                         0755));
        ASSERT_TRUE(tcainstall::rootFile(secret + "inclexcl",
                                         std::string("EXCLUDE /no/such/") + kRootOnlyMarker + "/*\n", 0600));
        ASSERT_TRUE(tcainstall::storePassword(pwdir + "HOME", "SECRET1"));
        ASSERT_TRUE(tcainstall::storePassword(pwdir + "OTHER", "SECRET2"));
        ASSERT_TRUE(
            server.startNameable("REGISTER NODE NODE1 secret1\nREGISTER NODE NODE2 secret2\nSET AUTHENTICATION ON\n"));
        writeSystemFile();
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }

    std::string systemFile() const
    {
        const std::string port = std::to_string(server.port());
        return "SERVERNAME HOME\n   COMMMETHOD TCPIP\n   TCPSERVERADDRESS 127.0.0.1\n   TCPPORT " + port +
               "\n   NODENAME NODE1\n   PASSWORDACCESS GENERATE\n   PASSWORDDIR " + pwdir + "\n   MAILPROG " + inst +
               "mailer\n   INCLEXCL " + secret +
               "inclexcl\nSERVERNAME OTHER\n   TCPSERVERADDRESS 127.0.0.1\n   TCPPORT " + port +
               "\n   NODENAME NODE2\n   PASSWORDDIR " + pwdir + "\n";
    }
    void writeSystemFile() { ASSERT_TRUE(tcainstall::rootFile(inst + "vrk.sys", systemFile(), 0644)); }

    // The caller's client for a stanza and node, its messages and error log in the user's directory; the agent
    // is started when the caller says.
    Caller makeCaller(const std::string &stanza, const std::string &node) const
    {
        tcainstall::Client client = tcainstall::newClient(inst, inst + "vrcameng.txt", user + "errors.log", stanza,
                                                          node, server.port());
        Caller c{client.options, client.sess};
        const clientOptions *o = c.options->optP;
        c.sess->sessFillSCBstartUp(c.sess, o->tcpServerAddr, static_cast<uint32_t>(o->tcpPortNum), o->machineName, 1, 0,
                                   o->language);
        return c;
    }
    // The caller's trace, at its own descriptor, with the trace classes given on.
    std::string traceTo(std::initializer_list<unsigned> classes) const
    {
        const std::string path = user + "trace.txt";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0 || dup2(fd, kTraceFd) < 0) return path;
        close(fd);
        if (!isTraceInitialized()) new_TraceObject();
        trSet(fdopen(kTraceFd, "a"));
        for (unsigned c : classes) Trace[c] = 1;
        return path;
    }
    std::string stored(const std::string &stanza) const { return tcainstall::storedPassword(pwdir + stanza); }
    std::vector<std::string> mails() const
    {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(maildir)) out.push_back(e.path());
        return out;
    }
    // The verbs the installation's server received of a type.
    size_t serverReceived(const std::string &name) const
    {
        size_t n = 0;
        for (const std::string &l : server.verbLog())
            if (l.find(" in ") != std::string::npos && l.find(" " + name + " ") != std::string::npos) ++n;
        return n;
    }
    static bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
};

// A server of the caller's that signs on without authentication gets no session key, so that a password
// update would carry the stored password as it is: the agent must never talk to it, for either stanza.
TEST_F(AgentAttack, AServerOfTheCallersNeverHearsAStoredPassword)
{
    for (const char *stanza : {"HOME", "OTHER"}) {
        SCOPED_TRACE(stanza);
        signonpeer::Peer peer;
        peer.config().authentication = false;
        peer.addNode(stanza[0] == 'H' ? "NODE1" : "NODE2", "GUESS", true);
        Report r = ordinaryuser::run([&](Report &out) {
            Caller c = makeCaller(stanza, stanza[0] == 'H' ? "NODE1" : "NODE2");
            c.pointAt("127.0.0.1", peer.port());
            out["init"] = std::to_string(TcaSessInit(c.sess));
            out["open"] = std::to_string(c.request(TCA_REQ_OPEN));
            out["negotiate"] = std::to_string(c.request(TCA_REQ_NEGOTIATE));
            c.request(TCA_REQ_CLOSE);
            out["generate"] = std::to_string(c.request(TCA_REQ_PASSEXPGEN));
            c.end();
        });
        EXPECT_EQ(r["init"], "0") << r["status"];
        for (const signonpeer::Peer::Update &u : peer.updates())
            ADD_FAILURE() << "the caller's server heard the password '" << u.current << "' and the new '" << u.fresh
                          << "'";
        EXPECT_EQ(peer.sessions(), 0) << "the agent connected to the caller's server";
        EXPECT_EQ(stored(stanza), stanza[0] == 'H' ? "SECRET1" : "SECRET2");
    }
}

// Without a "password expired" from the server the password is not changed, and nothing is mailed.
TEST_F(AgentAttack, ThePasswordIsChangedOnlyWhenTheServerSaidItExpired)
{
    Report r = ordinaryuser::run([&](Report &out) {
        Caller c = makeCaller("HOME", "NODE1");
        out["init"] = std::to_string(TcaSessInit(c.sess));
        out["generate"] = std::to_string(c.request(TCA_REQ_PASSEXPGEN));
        // The generated password reaches the caller if the mail program ran as him.
        usleep(300000);
        for (const auto &e : fs::directory_iterator(maildir)) {
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            if (in) out["mailRead"] = text.str().substr(text.str().rfind('\n', text.str().size() - 2) + 1);
        }
        c.end();
    });
    EXPECT_EQ(r["init"], "0") << r["status"];
    EXPECT_NE(r["generate"], "0");
    EXPECT_EQ(r.count("mailRead"), 0u) << r["mailRead"];
    EXPECT_EQ(serverReceived("VerUpd"), 0u);
    EXPECT_EQ(stored("HOME"), "SECRET1");
    EXPECT_TRUE(mails().empty());
}

// The honest client's expired password is replaced through the agent: the new one is stored in a file of the
// super-user's and mailed by a mail program that runs with fixed ids and none of the caller's surroundings.
TEST_F(AgentAttack, AnExpiredPasswordIsReplacedAndMailedOutOfTheCallersReach)
{
    ASSERT_TRUE(server.startNameable("REGISTER NODE NODE1 secret1\nSET AUTHENTICATION ON\nEXPIRE NODE NODE1\n"));
    writeSystemFile();
    Report r = ordinaryuser::run([&](Report &out) {
        setenv("PATH", (user + "bin:/usr/bin:/bin").c_str(), 1);
        setenv("HOME", user.c_str(), 1);
        umask(0);
        traceTo({});
        Caller c = makeCaller("HOME", "NODE1");
        out["logon"] = std::to_string(Logon(c.sess));
        out["ping"] = std::to_string(cuPing(c.sess));
        Logoff(c.sess);
        // Signed on again, with the password the agent stored.
        out["again"] = std::to_string(Logon(c.sess));
        Logoff(c.sess);
        for (int waited = 0; waited < 5000 && fs::is_empty(maildir); waited += 20) usleep(20000);
        usleep(200000);
        for (const auto &e : fs::directory_iterator(maildir))
            out["mailReadable"] = std::ifstream(e.path()) ? "yes" : "no";
        c.end();
    });
    EXPECT_EQ(r["logon"], "0") << r["status"] << nlstest::readFile(user + "errors.log");
    EXPECT_EQ(r["ping"], "0");
    EXPECT_EQ(r["again"], "0");
    EXPECT_EQ(serverReceived("VerUpd"), 1u);
    const std::string fresh = stored("HOME");
    EXPECT_EQ(fresh.size(), 8u) << fresh;
    EXPECT_NE(fresh, "SECRET1");
    struct stat st {};
    ASSERT_EQ(stat((pwdir + "HOME").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u) << "the password file took the caller's group";
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    std::vector<std::string> sent = mails();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(r["mailReadable"], "no");
    ASSERT_EQ(stat(sent[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    const std::string mail = nlstest::readFile(sent[0]);
    EXPECT_TRUE(has(mail, "uid=0\ngid=0\n")) << mail;
    EXPECT_FALSE(has(mail, user)) << "the caller's PATH or HOME reached the mail program:\n" << mail;
    EXPECT_FALSE(has(mail, "callerfd")) << mail;
    EXPECT_TRUE(has(mail, "out=/dev/null")) << mail;
    EXPECT_TRUE(has(mail, "umask=0077")) << mail;
    EXPECT_TRUE(has(mail, fresh)) << mail;
}

// A refusal the caller can bring about (a server of his that refuses the password, a node name that is not
// this node's) never deletes the node's password file.
TEST_F(AgentAttack, ARefusalTheCallerProvokesNeverDeletesThePasswordFile)
{
    signonpeer::Peer peer;
    peer.addNode("NODE1", "NOTTHEPASSWORD");
    struct Case {
        const char *name;
        const char *node;
        bool ownServer;
        bool logon; // through the client's sign-on, else a password change asked for straight away
    } cases[] = {
        {"own server refuses the password", "NODE1", true, false},
        {"another node's name", "NODE2", false, false},
        {"another node's name at sign-on", "NODE2", false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(tcainstall::storePassword(pwdir + "HOME", "SECRET1"));
        Report r = ordinaryuser::run([&](Report &out) {
            Caller c = makeCaller("HOME", k.node);
            if (k.ownServer) c.pointAt("127.0.0.1", peer.port());
            if (k.logon) {
                out["rc"] = std::to_string(Logon(c.sess));
            } else {
                out["init"] = std::to_string(TcaSessInit(c.sess));
                out["rc"] = std::to_string(c.request(TCA_REQ_PASSEXPGEN));
            }
            c.end();
        });
        EXPECT_NE(r["rc"], "0") << r["status"];
        EXPECT_EQ(stored("HOME"), "SECRET1") << "the password file is gone";
    }
}

// A message repository of the caller's would print the agent's stack into his trace, or end the agent.
TEST_F(AgentAttack, TheCallersMessageRepositoryIsNeverRead)
{
    const std::string source = nlstest::readFile(std::string(VRK_SOURCE_DIR) + "/common/nls/messages.txt");
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"stack", "LEAKED"},
        {"crash", "CRASHED"},
    };
    for (int i = 0; i < 56; ++i) cases[0].text += "%016lx";
    for (int i = 0; i < 20; ++i) cases[1].text += "%s";
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Message 20001 is traced when the session is initialised.
        std::string own = std::regex_replace(source, std::regex("\n20001 I [^\n]*\n"), "\n20001 I " + k.text + "\\n\n");
        nlstest::writeFile(user + "messages.txt", own);
        ASSERT_EQ(nlstest::compile(user + "messages.txt", user + "mine.txt"), 0);
        chown((user + "mine.txt").c_str(), ordinaryuser::kNobody, ordinaryuser::kNogroup);
        fs::remove(user + "trace.txt");
        Report r = ordinaryuser::run([&](Report &out) {
            const std::string trace = traceTo({TR_SESSION});
            Caller c = makeCaller("HOME", "NODE1");
            snprintf(c.tca()->repository, sizeof c.tca()->repository, "%s", (user + "mine.txt").c_str());
            out["init"] = std::to_string(TcaSessInit(c.sess));
            out["alive"] = c.agentAlive() ? "yes" : "no";
            c.end();
            fflush(trGet());
            out["trace"] = nlstest::readFile(trace).find(k.text.substr(0, 6)) != std::string::npos ? "own"
                                                                                                   : "installed";
        });
        EXPECT_EQ(r["init"], "0") << r["status"];
        EXPECT_EQ(r["alive"], "yes");
        const std::string trace = nlstest::readFile(user + "trace.txt");
        EXPECT_EQ(r["trace"], "installed") << trace;
        EXPECT_FALSE(std::regex_search(trace, std::regex("[0-9a-f]{16}[0-9a-f]{16}[0-9a-f]{16}"))) << trace;
    }
}

// The verb of a send is checked in the copy the agent sends: neither a header that claims more than its
// buffer nor one the caller changes while the agent copies it gets more than the buffer onto the wire.
TEST_F(AgentAttack, ASendGoesOutOnlyAsItWasChecked)
{
    Report r = ordinaryuser::run([&](Report &out) {
        Caller c = makeCaller("HOME", "NODE1");
        out["logon"] = std::to_string(Logon(c.sess));
        TcaObj *tca = c.tca();
        // A header in the small buffer that claims 64 KiB.
        tca->smallBuffer = 1;
        SetTwo(tca->smallVerb, 0xFFFF);
        tca->smallVerb[2] = VB_Ping;
        tca->smallVerb[3] = VB_MAGIC;
        out["oversize"] = std::to_string(c.request(TCA_REQ_SEND));
        // A verb buffer that lies past the end of the segment.
        tca->smallBuffer = 0;
        sessPrivate_t saved = *c.priv();
        c.priv()->verbBufferSize = 0x7FFFFFFF;
        out["outside"] = std::to_string(c.request(TCA_REQ_SEND));
        c.priv()->verbBufferRef = saved.verbBufferRef;
        c.priv()->verbBufferSize = saved.verbBufferSize;
        // Pings whose length a thread of the caller's flips while the agent copies them.
        tca->smallBuffer = 1;
        std::atomic<bool> stop{false};
        std::thread flipper([&] {
            volatile unsigned char *length = tca->smallVerb;
            while (!stop) {
                length[0] = 0xFF;
                length[1] = 0xFF;
                length[0] = 0x00;
                length[1] = 0x04;
            }
        });
        int sent = 0, refused = 0, other = 0;
        for (int i = 0; i < 300 && c.agentAlive(); ++i) {
            tca->smallVerb[2] = VB_Ping;
            tca->smallVerb[3] = VB_MAGIC;
            int rc = c.request(TCA_REQ_SEND);
            (rc == 0 ? sent : rc == RC_PROTOCOL ? refused : other)++;
            if (rc == 0) c.request(TCA_REQ_FLUSH);
        }
        stop = true;
        flipper.join();
        out["raced"] = std::to_string(sent) + "/" + std::to_string(refused) + "/" + std::to_string(other);
        out["alive"] = c.agentAlive() ? "yes" : "no";
        c.end();
    });
    EXPECT_EQ(r["logon"], "0") << r["status"];
    EXPECT_EQ(r["oversize"], std::to_string(RC_PROTOCOL));
    EXPECT_EQ(r["outside"], std::to_string(RC_PROTOCOL));
    EXPECT_EQ(r["alive"], "yes") << r["raced"];
    // A caller may send a verb the server finds malformed, but never one longer than the buffer it was in.
    const std::regex longer(R"( bad \S+ is (\d+) bytes long)");
    for (const std::string &l : server.verbLog()) {
        std::smatch m;
        if (std::regex_search(l, m, longer)) { EXPECT_LE(std::stoul(m[1]), TCA_SMALL_BUFFER_SIZE) << l; }
    }
}

// The session's state is the agent's: a caller who writes "signed on" into the segment of a session that was
// never opened does not make the agent receive, send or flush on a connection it does not have; the agent
// answers by its own state, publishes that state, and serves the honest sign-on that follows.
TEST_F(AgentAttack, TheSessionStateIsTheAgentsOwn)
{
    for (uint32_t code : {TCA_REQ_RECV, TCA_REQ_SEND, TCA_REQ_FLUSH}) {
        SCOPED_TRACE(code);
        Report r = ordinaryuser::run([&](Report &out) {
            Caller c = makeCaller("HOME", "NODE1");
            out["init"] = std::to_string(TcaSessInit(c.sess));
            c.priv()->state = sSignedOn;
            c.priv()->linkBroken = 0;
            vbSetHeader(c.sess->sessGetBufferP(c.sess), VB_Ping, VB_HDR_LEN);
            c.tca()->smallBuffer = 0;
            out["forced"] = std::to_string(c.request(code));
            out["alive"] = c.agentAlive() ? "yes" : "no";
            out["published"] = sessStateName(c.priv()->state);
            out["logon"] = std::to_string(Logon(c.sess));
            out["ping"] = std::to_string(cuPing(c.sess));
            c.end();
        });
        EXPECT_EQ(r["init"], "0") << r["status"];
        EXPECT_EQ(r["alive"], "yes") << r["forced"];
        // Without a connection there is nothing to receive or send; nothing waits to be flushed.
        EXPECT_EQ(r["forced"], code == TCA_REQ_FLUSH ? "0" : std::to_string(COMM_RC_FAILURE));
        EXPECT_EQ(r["published"], "sInit");
        EXPECT_EQ(r["logon"], "0");
        EXPECT_EQ(r["ping"], "0");
    }
}

// What the agent reads with the super-user's rights (root's include/exclude file named in root's system
// option file) never reaches the caller's trace or error log, whatever trace classes he turns on.
TEST_F(AgentAttack, NothingReadWithRaisedRightsReachesTheCaller)
{
    Report r = ordinaryuser::run([&](Report &out) {
        const std::string trace = traceTo({});
        for (unsigned cls = 0; cls < TR_NUM_CLASSES; ++cls) Trace[cls] = 1;
        FILE *direct = fopen((secret + "inclexcl").c_str(), "r");
        out["userReads"] = direct ? "yes" : "no";
        if (direct) fclose(direct);
        Caller c = makeCaller("HOME", "NODE1");
        out["logon"] = std::to_string(Logon(c.sess));
        Logoff(c.sess);
        c.end();
        fflush(trGet());
    });
    EXPECT_EQ(r["userReads"], "no");
    EXPECT_EQ(r["logon"], "0") << r["status"];
    const std::string trace = nlstest::readFile(user + "trace.txt");
    EXPECT_FALSE(trace.empty());
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(has(line, kRootOnlyMarker)) << line;
        EXPECT_FALSE(has(line, "SECRET1")) << line;
    }
    EXPECT_FALSE(has(nlstest::readFile(user + "errors.log"), kRootOnlyMarker));
}

// A system option file the agent cannot trust, or one without the caller's stanza, ends the request with the
// file named in the error log; the agent never falls back on the caller's values or a default directory. A
// directory others may change holds no message repository the agent can trust either: the agent ends at once
// and the client names that repository.
TEST_F(AgentAttack, AnInstallationTheAgentCannotUseEndsTheRequest)
{
    struct Case {
        const char *name;
        std::function<void()> spoil;
        const char *stanza;
        std::string named; // in the error log
    } cases[] = {
        {"not root's", [&] { chown((inst + "vrk.sys").c_str(), ordinaryuser::kNobody, 0); }, "HOME", inst + "vrk.sys"},
        {"writable by the group", [&] { chmod((inst + "vrk.sys").c_str(), 0664); }, "HOME", inst + "vrk.sys"},
        {"a link",
         [&] {
             fs::rename(inst + "vrk.sys", secret + "vrk.sys");
             fs::create_symlink(secret + "vrk.sys", inst + "vrk.sys");
         },
         "HOME", inst + "vrk.sys"},
        {"missing", [&] { fs::remove(inst + "vrk.sys"); }, "HOME", inst + "vrk.sys"},
        {"no such stanza", [] {}, "ELSEWHERE", inst + "vrk.sys"},
        {"a bad port",
         [&] {
             tcainstall::rootFile(inst + "vrk.sys", "SERVERNAME HOME\n TCPSERVERADDRESS 127.0.0.1\n TCPPORT 99\n",
                                  0644);
         },
         "HOME", inst + "vrk.sys"},
        {"directory writable by others", [&] { chmod(inst.c_str(), 0757); }, "HOME", inst + "vrcameng.txt"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::error_code ec;
        fs::remove(inst + "vrk.sys", ec);
        writeSystemFile();
        ASSERT_EQ(chmod(inst.c_str(), 0755), 0);
        fs::remove(user + "errors.log");
        k.spoil();
        Report r = ordinaryuser::run([&](Report &out) {
            Caller c = makeCaller(k.stanza, "NODE1");
            out["logon"] = std::to_string(Logon(c.sess));
            c.end();
        });
        EXPECT_EQ(r["logon"], std::to_string(TCA_RC_INSTALLATION)) << r["status"];
        const std::string log = nlstest::readFile(user + "errors.log");
        EXPECT_TRUE(has(log, k.named)) << log;
    }
    ASSERT_EQ(chmod(inst.c_str(), 0755), 0);
    EXPECT_EQ(serverReceived("SignOn"), 0u);
}

} // namespace
