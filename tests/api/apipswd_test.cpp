// Password change, event log and trace through the interface against the loopback test server: a handle left
// by an expired password is completed by vrkChangePW and works on, the next sign-on takes the new password;
// the refusals of a change; event messages to the server's log, the local error log or both; trace lines.
#include "api/apianchor.h"
#include "api/vrkapi.h"
#include "common/com/sessobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/ut/trace.h"
#include "tests/api/apiobjects.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using apitest::objNameOf;

class PasswordAndEvents : public apitest::ObjectTest {
protected:
    // The node's name from the client option file, so that the process may change its password.
    void nodeFromOptionFile() { std::ofstream(lib + "/vrk.opt") << "TAPEPROMPT NO\nVIRTUALNODENAME NODE1\n"; }
    int logEvent(const std::string &message, uint32_t destination)
    {
        logEventRec e{message.c_str(), destination};
        return vrkLogEvent(handle, &e);
    }
    // Whether the server received an event of the text (the verb log shows a blank as \x20).
    bool serverHasEvent(const std::string &text)
    {
        std::string logged = "text=KVL4990I";
        for (char c : " " + text) logged += c == ' ' ? std::string("\\x20") : std::string(1, c);
        for (const std::string &l : server.verbLog()) {
            const size_t at = l.find(logged);
            if (l.find("in 224 EventLog") != std::string::npos && at != std::string::npos &&
                at + logged.size() == l.size())
                return true;
        }
        return false;
    }
    // Whether any session sent the verb (a password change signs on anew).
    bool anySessionSent(const std::string &verb)
    {
        const auto log = server.verbLog();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string &l) { return l.find(" in " + verb) != std::string::npos; });
    }
};

TEST_F(PasswordAndEvents, ExpiredPasswordIsChangedAndTheHandleWorksOn)
{
    nodeFromOptionFile();
    start(std::string(apitest::kObjectClasses) + "SET AUTHENTICATION ON\nEXPIRE NODE NODE1\n");
    ASSERT_EQ(init(nullptr, "secret1"), 52);
    ASSERT_NE(globalAnchor, nullptr);
    EXPECT_EQ(globalAnchor->info->fsTable, nullptr) << "the sign-on stopped before the file spaces";

    ASSERT_EQ(vrkChangePW(handle, "secret1", "fresh2"), 0) << errorLog();
    EXPECT_TRUE(anySessionSent("218 VerUpd"));
    EXPECT_EQ(state(), AN_ST_IDLE);
    Sess_o *sess = globalAnchor->info->sess;
    EXPECT_TRUE(sess->sessIsSignedOn(sess));
    EXPECT_NE(globalAnchor->info->fsTable, nullptr);
    apiInfo info{};
    info.version = 2;
    ASSERT_EQ(vrkQuerySessInfo(handle, &info), 0) << "the policy set is there";
    EXPECT_STREQ(info.dfltMCName, "STANDARD");
    ASSERT_EQ(apitest::registerFS(handle, "/app"), 0);
    EXPECT_EQ(apitest::sendObjects(handle, {{objNameOf("/app", "/d", "/f"), 0, {1, 2, 3}, ""}}), 0);
    ASSERT_EQ(vrkTerminate(handle), 0);

    EXPECT_EQ(init(nullptr, "secret1"), RC_AUTH_FAILURE) << "the old password is gone";
    ASSERT_EQ(init(nullptr, "fresh2"), 0) << errorLog();
    // A change of a signed-on handle keeps a binding's mark.
    objName n = objNameOf("/app", "/d", "/f");
    bindResultRec bound{};
    bound.version = bindResultVersion;
    ASSERT_EQ(vrkBindMC(handle, &n, 0, &bound), 0);
    ASSERT_EQ(vrkChangePW(handle, "fresh2", "third3"), 0) << errorLog();
    EXPECT_EQ(state(), AN_ST_IDLE_BOUND);
    ASSERT_EQ(vrkTerminate(handle), 0);
    EXPECT_EQ(init(nullptr, "third3"), 0);
}

TEST_F(PasswordAndEvents, ChangeRefusals)
{
    nodeFromOptionFile();
    start(std::string(apitest::kObjectClasses) + "SET AUTHENTICATION ON\n");
    ASSERT_EQ(init(nullptr, "secret1"), 0) << errorLog();
    const std::string long65(65, 'p');
    const struct {
        const char *oldPassword, *newPassword;
        int rc;
    } cases[] = {
        {nullptr, "new", VRK_RC_NO_OLD_PASSWORD},
        {"", "new", VRK_RC_NO_OLD_PASSWORD},
        {"secret1", nullptr, VRK_RC_NO_NEW_PASSWORD},
        {"secret1", "", VRK_RC_NO_NEW_PASSWORD},
        {long65.c_str(), long65.c_str(), VRK_RC_PASSWORD_TOO_LONG},
        {"secret1", long65.c_str(), VRK_RC_PASSWORD_TOO_LONG},
        {"wrong", "new", RC_AUTH_FAILURE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vrkChangePW(handle, c.oldPassword, c.newPassword), c.rc)
            << (c.oldPassword ? c.oldPassword : "(null)") << " " << (c.newPassword ? c.newPassword : "(null)");
    EXPECT_EQ(vrkChangePW(handle + 1, "secret1", "new"), VRK_RC_INVALID_HANDLE);
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    EXPECT_EQ(vrkChangePW(handle, "secret1", "new"), VRK_RC_BAD_CALL_SEQUENCE) << "not in a transaction";
    uint16_t reason = 0;
    ASSERT_EQ(vrkEndTxn(handle, 1, &reason), 0);
    ASSERT_EQ(vrkTerminate(handle), 0);
    ASSERT_EQ(init(nullptr, "secret1"), 0) << "the password is unchanged";
    ASSERT_EQ(vrkTerminate(handle), 0);

    // A node the application names may change its password only in a process that may handle the node's
    // password: one of the super-user may, with or without an argument vector; one without the right may not.
    ASSERT_EQ(init("NODE1", "secret1"), 0);
    psExtP_t *rights = gosSystemInfo.pswdAccess;
    ASSERT_NE(rights, nullptr);
    const uint32_t authorized = rights->pswdAuthorized;
    EXPECT_EQ(authorized, geteuid() == 0 ? 1u : 0u);
    rights->pswdAuthorized = 0;
    EXPECT_EQ(vrkChangePW(handle, "secret1", "new"), VRK_RC_NOT_ALLOWED);
    rights->pswdAuthorized = authorized;
    EXPECT_FALSE(anySessionSent("218 VerUpd"));
}

TEST_F(PasswordAndEvents, EventsGoWhereTheirDestinationSays)
{
    open("SET CLIENTEVENTS ALL\n");
    const struct {
        const char *message;
        uint32_t destination;
        bool server, local;
    } cases[] = {
        {"to the server only", 0, true, false},
        {"to the error log only", 1, false, true},
        {"to both places", 2, true, true},
        {"to both places again", 77, true, true},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(logEvent(c.message, c.destination), 0) << c.message;
        EXPECT_EQ(state(), AN_ST_IDLE);
    }
    ASSERT_EQ(vrkTerminate(handle), 0);
    server.sessionLog(session(), "close"); // the server has read everything the session sent
    const std::string local = errorLog();
    for (const auto &c : cases) {
        EXPECT_EQ(serverHasEvent(c.message), c.server) << c.message;
        EXPECT_EQ(local.find(std::string("KVL4990I ") + c.message) != std::string::npos, c.local) << c.message << "\n"
                                                                                                  << local;
    }
}

TEST_F(PasswordAndEvents, EventMessageLimitsAndCallSequence)
{
    open("SET CLIENTEVENTS ALL\n");
    EXPECT_EQ(logEvent(std::string(1025, 'm'), 2), VRK_RC_MESSAGE_TOO_LONG);
    EXPECT_EQ(logEvent(std::string(1024, 'm'), 0), 0);
    EXPECT_EQ(logEvent("after the longest", 0), 0);
    EXPECT_EQ(vrkLogEvent(handle, nullptr), RC_INVALID_ARG);
    ASSERT_EQ(vrkBeginTxn(handle), 0);
    EXPECT_EQ(logEvent("in a transaction", 2), VRK_RC_BAD_CALL_SEQUENCE);
    EXPECT_EQ(state(), AN_ST_TXN);
    uint16_t reason = 0;
    ASSERT_EQ(vrkEndTxn(handle, 1, &reason), 0);
    ASSERT_EQ(vrkTerminate(handle), 0);
    server.sessionLog(session(), "close");
    // The log shows the start of a long text; its insert item (4 bytes and the text) shows its length.
    const auto log = server.verbLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &l) {
        return l.find("in 224 EventLog") != std::string::npos &&
               l.find(" items=1028 text=KVL4990I\\x20mmm") != std::string::npos;
    }));
    EXPECT_TRUE(serverHasEvent("after the longest"));
    EXPECT_FALSE(serverHasEvent("in a transaction"));
}

TEST_F(PasswordAndEvents, TraceLinesOnlyWhileTheApiClassIsOn)
{
    open();
    const std::string file = dir.file("trace.out");
    ASSERT_EQ(trBegin(file.c_str()), 0);
    EXPECT_EQ(vrkTrace(handle, "written while off"), 0);
    ASSERT_EQ(trEnable("API"), 0);
    EXPECT_EQ(vrkTrace(handle, "the application's line"), 0);
    EXPECT_EQ(vrkTrace(handle, ""), 0);
    EXPECT_EQ(vrkTrace(handle, nullptr), 0);
    EXPECT_EQ(vrkTrace(handle + 1, "no such handle"), VRK_RC_INVALID_HANDLE);
    trClose();
    memset(Trace, 0, sizeof Trace);
    std::ifstream in(file);
    const std::string traced((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(traced.find("vrkTrace: the application's line"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("written while off"), std::string::npos);
    size_t lines = 0;
    for (size_t at = traced.find("vrkTrace:"); at != std::string::npos; at = traced.find("vrkTrace:", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << "an empty text writes nothing";
}

} // namespace
