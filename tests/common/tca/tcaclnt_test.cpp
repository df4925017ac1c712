// The trusted agent end to end: an ordinary user's session run through a set-user-id copy of vrktca against the
// loopback test server signs on with the password from a file only the agent can read, exchanges verbs and
// closes; the user's side never holds the password or the session key; a dead agent is reported and the next
// sign-on gets a new one; a missing or unsafe agent program is refused; the agent ends when its client goes away.
// Installing a set-user-id program of the super-user needs the super-user: those tests skip without it.
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cusess.h"
#include "common/cu/cutxn.h"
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
#include "tests/support/tcainstall.h"
#include "tests/support/testserver.h"
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string agentBinary()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/helpers/vrktca";
}

using ordinaryuser::Report;

// Runs body in a child process as the ordinary user (when this process is the super-user).
template <class F> Report asOrdinaryUser(F body) { return ordinaryuser::run(body); }

bool gone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    if (!std::getline(stat, all)) return true;
    size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z';
}

class TrustedAgent : public ::testing::Test {
protected:
    testserver::TestServer server;
    std::string root, inst, pwdir, shared, repository, errorLog;

    void SetUp() override
    {
        char tmpl[] = "/tmp/vrk-tca-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        chmod(root.c_str(), 0755);
        inst = root + "/inst/";
        pwdir = root + "/pw/";
        shared = root + "/shared/";
        fs::create_directories(inst);
        fs::create_directories(pwdir);
        fs::create_directories(shared);
        chmod(inst.c_str(), 0755);
        chmod(pwdir.c_str(), 0700);
        chmod(shared.c_str(), 0777);
        // The message repository, readable by everybody; the error log, writable by the user.
        std::string source = nlstest::readFile(std::string(VRK_SOURCE_DIR) + "/common/nls/messages.txt");
        nlstest::writeFile(root + "/messages.txt", source);
        repository = root + "/vrcameng.txt";
        ASSERT_EQ(nlstest::compile(root + "/messages.txt", repository), 0);
        chmod(repository.c_str(), 0644);
        errorLog = shared + "errors.log";
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    bool superUser() const { return geteuid() == 0; }

    // The agent installed as the installation would have it: a set-user-id program of the super-user in a
    // directory only the super-user changes, with its message repository beside it.
    void installAgent() { ASSERT_TRUE(tcainstall::installAgent(inst)); }
    void storePassword(const char *password) { ASSERT_TRUE(tcainstall::storePassword(pwdir + "TCASRV", password)); }
    // The server, and the installation's system option file whose stanza names it and the password directory.
    void startServer(const std::string &more = "")
    {
        ASSERT_TRUE(server.startNameable("REGISTER NODE NODE1 secret1\nSET AUTHENTICATION ON\n" + more));
        if (!superUser()) return;
        ASSERT_TRUE(tcainstall::rootFile(inst + "vrk.sys",
                                         "SERVERNAME TCASRV\n TCPSERVERADDRESS 127.0.0.1\n TCPPORT " +
                                             std::to_string(server.port()) + "\n PASSWORDDIR " + pwdir + "\n",
                                         0644));
    }

    // The user's side: core, messages, options and a session that needs the agent.
    using Client = tcainstall::Client;
    Client makeClient(const std::string &agentDir) const
    {
        return tcainstall::newClient(agentDir, repository, errorLog, "TCASRV", "node1", server.port());
    }
    std::string log() const { return nlstest::readFile(errorLog); }
};

TEST_F(TrustedAgent, OrdinaryUserSignsOnThroughTheAgentWithTheStoredPassword)
{
    if (!superUser()) GTEST_SKIP() << "installing a set-user-id agent of the super-user needs the super-user";
    installAgent();
    storePassword("SECRET1");
    startServer();
    Report r = asOrdinaryUser([&](Report &out) {
        FILE *direct = fopen((pwdir + "TCASRV").c_str(), "rb");
        out["userReadsFile"] = direct ? "yes" : "no";
        if (direct) fclose(direct);
        Client c = makeClient(inst);
        if (!c.sess) return;
        out["agentSlots"] = c.sess->sessInit == TcaSessInit ? "yes" : "no";
        out["logon"] = std::to_string(Logon(c.sess));
        out["signedOn"] = c.sess->sessIsSignedOn(c.sess) ? "yes" : "no";
        out["ping"] = std::to_string(cuPing(c.sess));
        out["ping2"] = std::to_string(cuPing(c.sess));
        out["authenticated"] = std::to_string(c.sess->sessGetUint8(c.sess, SESS_U8_KEYESTABLISHED));
        const unsigned char *key = c.sess->sessGetSessKey(c.sess);
        out["keyShown"] = std::any_of(key, key + 8, [](unsigned char b) { return b != 0; }) ? "yes" : "no";
        out["passwordShown"] = *c.sess->sessGetPasswordAddr(c.sess) ? "yes" : "no";
        out["owner"] = c.sess->sessGetString(c.sess, SESS_STR_OWNER);
        out["server"] = c.sess->sessGetString(c.sess, SESS_STR_SERVERNAME);
        const pid_t agentPid = tcaGetObj(c.sess)->agentPid;
        out["close"] = std::to_string(Logoff(c.sess));
        out["terminate"] = std::to_string(c.sess->sessTerminate(c.sess));
        out["uninit"] = c.sess->sessIsUninit(c.sess) ? "yes" : "no";
        out["agentGone"] = gone(agentPid) ? "yes" : "no";
        delete_SessionObject(c.sess);
    });
    EXPECT_EQ(r["userReadsFile"], "no");
    EXPECT_EQ(r["agentSlots"], "yes");
    EXPECT_EQ(r["logon"], "0") << log();
    EXPECT_EQ(r["signedOn"], "yes");
    EXPECT_EQ(r["ping"], "0");
    EXPECT_EQ(r["ping2"], "0");
    EXPECT_EQ(r["authenticated"], "1");
    EXPECT_EQ(r["keyShown"], "no");
    EXPECT_EQ(r["passwordShown"], "no");
    EXPECT_EQ(r["owner"], "nobody");
    EXPECT_EQ(r["server"], "VRKTESTSRV");
    EXPECT_EQ(r["close"], "0");
    EXPECT_EQ(r["terminate"], "0");
    EXPECT_EQ(r["uninit"], "yes");
    EXPECT_EQ(r["agentGone"], "yes");
    // The server saw a proper sign-on with the challenge exchange and the orderly sign-off.
    std::string verbs;
    for (const std::string &line : server.sessionLog(1, "close")) verbs += line + "\n";
    EXPECT_NE(verbs.find("SignOnAuth"), std::string::npos) << verbs;
    EXPECT_NE(verbs.find("SignOff"), std::string::npos) << verbs;
}

TEST_F(TrustedAgent, AWrongStoredPasswordIsRefusedAndTheFileStaysTheAgents)
{
    if (!superUser()) GTEST_SKIP() << "installing a set-user-id agent of the super-user needs the super-user";
    installAgent();
    storePassword("WRONG99");
    startServer();
    Report r = asOrdinaryUser([&](Report &out) {
        Client c = makeClient(inst);
        out["logon"] = std::to_string(Logon(c.sess));
        c.sess->sessTerminate(c.sess);
        delete_SessionObject(c.sess);
    });
    EXPECT_EQ(r["logon"], std::to_string(RC_AUTH_FAILURE));
}

TEST_F(TrustedAgent, AKilledAgentIsReportedAndTheSessionResets)
{
    if (!superUser()) GTEST_SKIP() << "installing a set-user-id agent of the super-user needs the super-user";
    installAgent();
    storePassword("SECRET1");
    startServer();
    Report r = asOrdinaryUser([&](Report &out) {
        Client c = makeClient(inst);
        out["logon"] = std::to_string(Logon(c.sess));
        // The agent waits for a verb the server never sends; the user, whose identity it runs under, kills it.
        const pid_t agentPid = tcaGetObj(c.sess)->agentPid;
        std::thread killer([agentPid] {
            usleep(300000);
            kill(agentPid, SIGKILL);
        });
        out["recv"] = std::to_string(
            c.sess->sessRecvVerb(c.sess, c.sess->sessGetBufferP(c.sess), sessGetBufferSize(c.sess)));
        killer.join();
        out["ping"] = std::to_string(cuPing(c.sess));
        out["close"] = std::to_string(c.sess->sessClose(c.sess));
        out["uninit"] = c.sess->sessIsUninit(c.sess) ? "yes" : "no";
        // The next sign-on of the session starts an agent of its own.
        out["logonAgain"] = std::to_string(Logon(c.sess));
        out["newAgent"] = tcaGetObj(c.sess)->agentPid != agentPid ? "yes" : "no";
        out["pingAgain"] = std::to_string(cuPing(c.sess));
        Logoff(c.sess);
        c.sess->sessTerminate(c.sess);
        delete_SessionObject(c.sess);
    });
    EXPECT_EQ(r["logon"], "0") << log();
    EXPECT_EQ(r["recv"], std::to_string(TCA_RC_AGENT_ENDED));
    EXPECT_EQ(r["ping"], std::to_string(TCA_RC_AGENT_ENDED));
    EXPECT_EQ(r["close"], "0");
    EXPECT_EQ(r["uninit"], "yes");
    EXPECT_EQ(r["logonAgain"], "0") << log();
    EXPECT_EQ(r["newAgent"], "yes");
    EXPECT_EQ(r["pingAgain"], "0");
    EXPECT_NE(log().find("TCA signalled, return = 9."), std::string::npos) << log();
}

TEST_F(TrustedAgent, TheAgentEndsWhenItsClientGoesAway)
{
    if (!superUser()) GTEST_SKIP() << "installing a set-user-id agent of the super-user needs the super-user";
    installAgent();
    storePassword("SECRET1");
    startServer();
    Report r = asOrdinaryUser([&](Report &out) {
        Client c = makeClient(inst);
        out["logon"] = std::to_string(Logon(c.sess));
        out["agent"] = std::to_string(tcaGetObj(c.sess)->agentPid);
        out["client"] = std::to_string(getpid());
        out["sem"] = std::to_string(tcaGetObj(c.sess)->semId);
        // The client ends without terminating its session.
    });
    ASSERT_EQ(r["logon"], "0") << log();
    const pid_t agentPid = static_cast<pid_t>(std::stol(r["agent"]));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(TCA_WATCHDOG_SECONDS + 10);
    while (!gone(agentPid) && std::chrono::steady_clock::now() < until) usleep(50000);
    EXPECT_TRUE(gone(agentPid));
    // A client that ends without terminating leaves its agent area and semaphores behind; remove them, so
    // repeated runs do not fill the machine's tables.
    std::ifstream shm("/proc/sysvipc/shm");
    std::string line;
    std::getline(shm, line);
    while (std::getline(shm, line)) {
        std::istringstream fields(line);
        long key, shmid, perms, size, cpid;
        if (fields >> key >> shmid >> perms >> size >> cpid && std::to_string(cpid) == r["client"])
            shmctl(static_cast<int>(shmid), IPC_RMID, nullptr);
    }
    semctl(std::stoi(r["sem"]), 0, IPC_RMID);
}

// Problems with the agent program are found before anything is created.
TEST_F(TrustedAgent, AnUnsafeOrMissingAgentProgramIsRefused)
{
    struct Case {
        const char *name;
        bool install;
        mode_t mode;
        bool needsRoot;
        int rc;
    };
    const Case cases[] = {
        {"missing", false, 0, false, TCA_RC_NOT_FOUND},
        {"not set-user-id", true, 0755, false, TCA_RC_NOT_SETUID},
        {"set-user-id, not executable", true, 04644, true, TCA_RC_NO_ACCESS},
    };
    startServer();
    for (const Case &c : cases) {
        if (c.needsRoot && !superUser()) continue;
        std::error_code ec;
        fs::remove(inst + "vrktca", ec);
        if (c.install) {
            fs::copy_file(agentBinary(), inst + "vrktca", fs::copy_options::overwrite_existing);
            if (superUser()) { ASSERT_EQ(chown((inst + "vrktca").c_str(), 0, 0), 0); }
            chmod((inst + "vrktca").c_str(), c.mode);
        }
        Report r = asOrdinaryUser([&](Report &out) {
            Client cl = makeClient(inst);
            out["init"] = std::to_string(cl.sess->sessInit(cl.sess));
            out["noSemaphores"] = tcaGetObj(cl.sess)->semId == 0 ? "yes" : "no";
            delete_SessionObject(cl.sess);
        });
        EXPECT_EQ(r["init"], std::to_string(c.rc)) << c.name;
        EXPECT_EQ(r["noSemaphores"], "yes") << c.name;
    }
    EXPECT_NE(log().find("Unable to locate valid trusted communication agent."), std::string::npos) << log();
    EXPECT_NE(log().find("tcaPath is >" + inst + "vrktca<."), std::string::npos) << log();
}

// A verb from a caller's own area travels in the small buffer only when it fits it; nothing is sent otherwise.
TEST_F(TrustedAgent, OnlyVerbsOfAtMost256BytesUseTheSmallBuffer)
{
    startServer();
    Report r = asOrdinaryUser([&](Report &out) {
        Client c = makeClient(inst);
        unsigned char verb[300] = {};
        for (uint32_t length : {257u, 256u}) {
            SetTwo(verb, static_cast<uint16_t>(length));
            verb[2] = 24;
            verb[3] = 0xA5;
            out[std::to_string(length)] = std::to_string(c.sess->sessSendVerb(c.sess, verb));
        }
        out["small"] = std::to_string(tcaGetObj(c.sess)->smallBuffer);
        delete_SessionObject(c.sess);
    });
    EXPECT_EQ(r["257"], std::to_string(TCA_RC_VERB_TOO_LARGE));
    // 256 bytes pass the size check and reach the hand-over, which finds no agent running.
    EXPECT_EQ(r["256"], std::to_string(TCA_RC_AGENT_ENDED));
    EXPECT_EQ(r["small"], "1");
}

} // namespace
