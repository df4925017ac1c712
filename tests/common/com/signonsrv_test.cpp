// Sign-on end to end against the loopback test server, whose verb layouts are written apart from the
// client's: the negotiation as its verb log records it, and password changes it accepts and refuses.
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include "tests/support/testserver.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint16_t> kinds; // message kinds of code 6, in order

} // namespace

int gsLoginCallback(uint16_t code, void *record)
{
    if (code == LOGIN_MESSAGE) kinds.push_back(static_cast<loginMessage_t *>(record)->kind);
    return 0;
}

namespace {

class ServerSignOn : public ::testing::Test {
protected:
    testserver::TestServer server;
    tracecapture::TraceCapture messages;
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        ASSERT_TRUE(server.start("REGISTER NODE NODE1 secret1\n"));
        vrGetSystemInfo();
        psSetpswdA();
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
        clientOptions *o = options->optP;
        strcpy(o->tcpServerAddr, "127.0.0.1");
        o->tcpPortNum = server.port();
        o->commMethod = 1;
        strcpy(o->machineName, "node1");
        strcpy(o->curVerifier, "secret1");
        o->passwordAccess = 0;
        kinds.clear();
        sess = new_SessionObject(o);
        ASSERT_NE(sess, nullptr);
    }
    void TearDown() override
    {
        if (sess) {
            sess->sessClose(sess);
            sess->sessTerminate(sess);
            delete_SessionObject(sess);
        }
        delete_optionObject(options);
        optionObjectP = nullptr;
    }
    bool logged(unsigned session, const std::string &prefix)
    {
        auto lines = server.sessionLog(session, prefix);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    }
};

TEST_F(ServerSignOn, NegotiationAsTheServerSeesIt)
{
    ASSERT_EQ(Logon(sess), 0) << messages.errorLog();
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_AUTHENTICATION), 0);
    EXPECT_EQ(sess->sessGetUint8(sess, SESS_U8_KEYESTABLISHED), 0);
    EXPECT_STREQ(sess->sessGetString(sess, SESS_STR_SERVERNAME), "VRKTESTSRV");
    EXPECT_TRUE(logged(1, "in 29 Identify"));
    EXPECT_TRUE(logged(1, "in 26 SignOn"));
    EXPECT_TRUE(logged(1, "in 27 SignOnEnhanced"));
    EXPECT_TRUE(logged(1, "out 17 AuthResult"));
    ASSERT_EQ(Logoff(sess), 0);
    EXPECT_TRUE(logged(1, "close SignOff"));
}

TEST_F(ServerSignOn, PasswordChangeAcceptedAndRefused)
{
    ASSERT_EQ(NewPassword(sess, "secret1", "changed1"), 0) << messages.errorLog();
    EXPECT_TRUE(logged(1, "in 26 SignOn 64 form=node ctype=3")) << "the update signs on as a password update";
    EXPECT_TRUE(logged(1, "in 218 VerUpd 27 current=7 new=8"));
    EXPECT_TRUE(logged(1, "out 19 EndTxn 6 vote=1"));
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), LOGIN_MSG_PSWD_CHANGED), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), LOGIN_MSG_AUTH_OFF), kinds.end());

    kinds.clear();
    EXPECT_EQ(NewPassword(sess, "secret1", "again1"), 0) << "the old password no longer matches";
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), LOGIN_MSG_PSWD_NOT_CHANGED), kinds.end());
    EXPECT_EQ(std::find(kinds.begin(), kinds.end(), LOGIN_MSG_PSWD_CHANGED), kinds.end());
    const auto log = server.verbLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &l) {
        return l.find("out 19 EndTxn 6 vote=2 reason=12") != std::string::npos;
    }));
}

} // namespace
