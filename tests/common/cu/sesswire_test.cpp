// The session and its verbs against the loopback test server over TCP/IP on 127.0.0.1: the sign-on dialogue
// as the server logs it, Ping, transactions and the password update, and a server that sends spoilt verbs or
// goes away in the middle of one. Each test runs its own server and stops it; every wait is bounded.
#include "tests/support/fakelink.h"
#include "tests/support/testserver.h"
#include "common/com/commobj.h"
#include "common/com/sessobj.h"
#include "common/cu/codepage.h"
#include "common/cu/cusess.h"
#include "common/cu/cutxn.h"
#include "common/cu/cuverb.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testserver::TestServer;

int quietLog(const char *text) { return static_cast<int>(strlen(text)); }

// The sign-on as far as the verbs go: Identify, SignOn (and the enhanced sign-on when the server offers it),
// the server's answers, and the AuthResult it sends with authentication off. -> the first failure.
int signOn(Sess_o *sess)
{
    int rc;
    if ((rc = cuIdentify(sess)) != 0 || (rc = cuIdentifyResp(sess)) != 0 || (rc = cuSignOn(sess)) != 0) return rc;
    if (sess->sessTestFuncMap(sess, SESS_FUNC_ENHANCED)) {
        if ((rc = cuSignOnEnhanced(sess)) != 0 || (rc = cuSignOnEResp(sess)) != 0) return rc;
    }
    if ((rc = cuSignOnResp(sess)) != 0) return rc;
    return cuGetAuthResult(sess);
}

class Wire : public ::testing::Test {
protected:
    std::unique_ptr<TestServer> server = std::make_unique<TestServer>();
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;

    void SetUp() override
    {
        memset(Trace, 0, sizeof Trace);
        memset(trTestVec, 0, sizeof trTestVec);
        trServices_t services{};
        services.logText = quietLog;
        trSetServices(&services);
    }
    // Starts a server with a registered node and the extra init lines, and opens a session to it.
    void connect(const std::string &extraInit = "")
    {
        ASSERT_TRUE(server->start("REGISTER NODE ALPHA secret\n" + extraInit));
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optSetNodeNameGiven(options, true);
        strcpy(options->optP->tcpServerAddr, "127.0.0.1");
        options->optP->tcpPortNum = server->port();
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        sess->sessFillSCBstartUp(sess, "127.0.0.1", static_cast<uint32_t>(server->port()), "alpha", COMM_METHOD_TCPIP,
                                 0, "AMENG");
        ASSERT_EQ(sess->sessInit(sess), 0);
        ASSERT_EQ(sess->sessOpen(sess), 0);
    }
    void TearDown() override
    {
        fakelink::endSession(sess);
        delete_optionObject(options);
        trSetServices(nullptr);
    }
    // The type numbers of the verbs the server received, in order.
    std::vector<std::string> received(const std::string &until)
    {
        std::vector<std::string> types;
        for (const std::string &l : server->sessionLog(1, until))
            if (l.rfind("in ", 0) == 0) types.push_back(l.substr(3, l.find(' ', 3) - 3));
        return types;
    }
};

TEST_F(Wire, IdentifyFirstAndSignOffLast)
{
    connect();
    ASSERT_EQ(signOn(sess), 0);
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_SERVERNAME), "VRKTESTSRV");
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_SERVERCODEPAGE), CP_ASCII);
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_SIGNONREPLY), "Signed on");
    EXPECT_EQ(cuPing(sess), 0);
    ASSERT_EQ(sess->sessClose(sess), 0);
    EXPECT_TRUE(sess->sessIsInit(sess));
    std::vector<std::string> types = received("close");
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "29");
    EXPECT_EQ(types.back(), "20");
    std::vector<std::string> log = server->sessionLog(1, "close");
    bool signOffLine = false;
    for (const std::string &l : log) signOffLine |= l.rfind("in 20 SignOff 4", 0) == 0;
    EXPECT_TRUE(signOffLine);
    EXPECT_EQ(log.back(), "close SignOff");
}

TEST_F(Wire, SignOnAsTheServerLogsIt)
{
    connect();
    ASSERT_EQ(signOn(sess), 0);
    ASSERT_EQ(sess->sessClose(sess), 0);
    std::string signOnLine;
    for (const std::string &l : server->sessionLog(1, "close"))
        if (l.rfind("in 26 ", 0) == 0) signOnLine = l;
    EXPECT_NE(signOnLine.find("form=node"), std::string::npos) << signOnLine;
    EXPECT_NE(signOnLine.find("node=ALPHA"), std::string::npos) << signOnLine;
    EXPECT_NE(signOnLine.find("lang=AMENG"), std::string::npos) << signOnLine;
    EXPECT_EQ(received("close"), (std::vector<std::string>{"29", "26", "27", "20"}));
}

TEST_F(Wire, TransactionsAndTheirVotes)
{
    connect("FAULT ABORT TXN 2 REASON 5\n");
    ASSERT_EQ(signOn(sess), 0);
    ASSERT_EQ(cuBeginTxnEnhanced(sess, 1, 2), 0);
    EXPECT_EQ(cuConfirm(sess), 0);
    uint8_t vote = 1, reason = 0;
    ASSERT_EQ(cuEndTxn(sess, &vote, &reason), 0);
    EXPECT_EQ(vote, 1);
    // The second transaction the server ends is aborted with reason 5: still result 0 here.
    ASSERT_EQ(cuBeginTxn(sess), 0);
    vote = 1, reason = 0;
    EXPECT_EQ(cuEndTxn(sess, &vote, &reason), 0);
    EXPECT_EQ(vote, 2);
    EXPECT_EQ(reason, 5);
    ASSERT_EQ(sess->sessClose(sess), 0);
    bool beginLogged = false;
    for (const std::string &l : server->sessionLog(1, "close"))
        beginLogged |= l.find("BeginTxnEnhanced") != std::string::npos && l.find("first=1") != std::string::npos &&
                       l.find("second=2") != std::string::npos;
    EXPECT_TRUE(beginLogged);
}

TEST_F(Wire, ConfirmAnsweredNo)
{
    connect("FAULT CONFIRM NO\n");
    ASSERT_EQ(signOn(sess), 0);
    ASSERT_EQ(cuBeginTxn(sess), 0);
    EXPECT_EQ(cuConfirm(sess), RC_CONFIRM_NO);
    EXPECT_EQ(cuConfirm(sess), 0);
}

TEST_F(Wire, PasswordUpdateAcceptedAndRefused)
{
    connect();
    ASSERT_EQ(signOn(sess), 0);
    sess->sessSetPassword(sess, "wrong");
    char fresh[] = "newpass";
    EXPECT_EQ(cuUpdVerifier(sess, fresh), 12);
    sess->sessSetPassword(sess, "secret");
    EXPECT_EQ(cuUpdVerifier(sess, fresh), 0);
    sess->sessSetPassword(sess, "newpass");
    char again[] = "third";
    EXPECT_EQ(cuUpdVerifier(sess, again), 0);
}

TEST_F(Wire, UnknownNodeIsRefused)
{
    connect();
    sess->sessSetString(sess, SESS_STR_NODENAME, "nobody");
    int rc = cuIdentify(sess);
    if (rc == 0) rc = cuIdentifyResp(sess);
    if (rc == 0) rc = cuSignOn(sess);
    if (rc == 0) rc = cuSignOnEnhanced(sess);
    if (rc == 0) rc = cuSignOnEResp(sess);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(cuSignOnResp(sess), 53);
}

// A server that spoils one of its answers: the client gets an error code at that verb, never a crash, and a
// spoilt header leaves the session closed (sInit) without a SignOff.
TEST_F(Wire, SpoiltAnswersGiveErrorCodes)
{
    enum Step { IDENTIFY, SIGNONE, SIGNON, AUTH, ENDTXN, CONFIRM };
    struct Case {
        const char *fault;
        Step at;
        int rc;
        bool closed; // the session is back in sInit
    } cases[] = {
        {"BADMAGIC VERB IdentifyResp", IDENTIFY, 136, true},   {"ZEROLEN VERB IdentifyResp", IDENTIFY, 136, true},
        {"OVERSIZE VERB IdentifyResp", IDENTIFY, 136, true},   {"TRUNCATED VERB IdentifyResp", IDENTIFY, 136, false},
        {"FIELDPAST VERB IdentifyResp", IDENTIFY, 136, false}, {"FIELDPAST VERB SignOnEResp", SIGNONE, 136, false},
        {"TRUNCATED VERB SignOnEResp", SIGNONE, 136, false},   {"FIELDPAST VERB SignOnResp", SIGNON, 136, false},
        {"TRUNCATED VERB SignOnResp", SIGNON, 136, false},     {"OVERSIZE VERB SignOnResp", SIGNON, 136, true},
        {"TRUNCATED VERB AuthResult", AUTH, 136, false},       {"ZEROLEN VERB AuthResult", AUTH, 136, true},
        {"TRUNCATED VERB EndTxn", ENDTXN, 136, false},         {"BADMAGIC VERB EndTxn", ENDTXN, 136, true},
        {"TRUNCATED VERB ConfirmResp", CONFIRM, 136, false},   {"OVERSIZE VERB ConfirmResp", CONFIRM, 136, true},
        {"MIDCLOSE VERB SignOnResp", SIGNON, -50, true},
    };
    for (const Case &c : cases) {
        TearDown();
        sess = nullptr;
        options = nullptr;
        server = std::make_unique<TestServer>();
        SetUp();
        connect(std::string("FAULT MALFORM ") + c.fault + "\n");
        int rc = cuIdentify(sess);
        if (rc == 0) rc = cuIdentifyResp(sess);
        if (rc == 0 && c.at == IDENTIFY) rc = 999;
        if (rc == 0) rc = cuSignOn(sess);
        if (rc == 0) rc = cuSignOnEnhanced(sess);
        if (rc == 0) rc = cuSignOnEResp(sess);
        if (rc == 0 && c.at == SIGNONE) rc = 999;
        if (rc == 0) rc = cuSignOnResp(sess);
        if (rc == 0 && c.at == SIGNON) rc = 999;
        if (rc == 0) rc = cuGetAuthResult(sess);
        if (rc == 0 && c.at == AUTH) rc = 999;
        if (rc == 0 && c.at == ENDTXN) {
            rc = cuBeginTxn(sess);
            uint8_t vote = 1, reason = 0;
            if (rc == 0) rc = cuEndTxn(sess, &vote, &reason);
        }
        if (rc == 0 && c.at == CONFIRM) {
            rc = cuBeginTxn(sess);
            if (rc == 0) rc = cuConfirm(sess);
        }
        EXPECT_EQ(rc, c.rc) << c.fault;
        EXPECT_EQ(sess->sessIsInit(sess) == bTrue, c.closed) << c.fault;
        if (c.closed) { EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_LINKBROKEN), 1) << c.fault; }
    }
}

} // namespace
