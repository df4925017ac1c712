// The sign-on dialogue of vrkc, answered on a pseudo-terminal as a user types: the node name, the password
// without echo, a new password typed twice (differently, empty, then alike), buffers already filled, the
// expired password with its server notice, no terminal to prompt on, and the notices, summary and connection
// information it shows.
#include "client/comclc/clsignon.h"
#include "common/com/sesscntl.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "tests/client/comclc/termtest.h"
#include "tests/support/tracecapture.h"
#include <gtest/gtest.h>
#include <string>

using namespace termtest;

namespace {


// Expected texts are built with format() from message numbers, so the messages must be open before
// a test compares anything. Each dialogue runs in a child that reports its return code and buffers
// as one string; the parent types the answers and then searches the screen text.
class SignOn : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    void SetUp() override { ASSERT_TRUE(messages.openMessages()); }

    // Runs body on a pseudo-terminal; it returns the result frame's text.
    static bool onTerminal(PtyChild &child, std::function<std::string()> body)
    {
        // The result travels as a frame tagged R, apart from what the dialogue draws on the
        // terminal, so prompts cannot mix with the reported string.
        return child.start([body](int fd) {
            sendFrame(fd, 'R', body());
            return 0;
        });
    }
    static std::string result(PtyChild &child)
    {
        char tag = 0;
        std::string payload;
        if (!child.next(&tag, &payload)) return "no result";
        return payload;
    }
};

TEST_F(SignOn, NodeName)
{
    PtyChild child;
    ASSERT_TRUE(onTerminal(child, [] {
        // The array has one byte more than the capacity passed in the record, which leaves room
        // for the terminating nul when the name has full length.
        char name[LOGIN_TEXT_CAP + 1] = "";
        loginStart_t rec{};
        rec.nodeName = name;
        rec.nodeNameCap = LOGIN_TEXT_CAP;
        int rc = clcLoginCallback(LOGIN_START, &rec);
        return std::to_string(rc) + " " + name;
    }));
    child.type("myNode\n");
    EXPECT_EQ(result(child), "0 MYNODE");
    EXPECT_NE(child.screen.find(onScreen(format(11083))), std::string::npos) << child.screen;

    // A name already given is only shown.
    PipeRun run = runWithPipes(
        [] {
            // The line "other" waits on standard input, yet the buffer must keep NODE1. Standard
            // output is compared as a whole, so a prompt in addition to message 11084 would fail
            // the test.
            char name[LOGIN_TEXT_CAP + 1] = "NODE1";
            loginStart_t rec{};
            rec.nodeName = name;
            rec.nodeNameCap = LOGIN_TEXT_CAP;
            return std::to_string(clcLoginCallback(LOGIN_START, &rec)) + " " + name;
        },
        "other\n");
    EXPECT_EQ(run.result, "0 NODE1");
    EXPECT_EQ(run.out, format(11084, "NODE1"));
    EXPECT_EQ(run.err, "");
}

TEST_F(SignOn, PasswordWithoutEcho)
{
    // An entered password gives 0 and is turned into capitals; an empty line gives 137 and leaves
    // an empty string.
    struct Case {
        std::string typed;
        std::string result;
    } cases[] = {{"secret1\n", "0 SECRET1"}, {"\n", "137 "}};
    for (const Case &c : cases) {
        PtyChild child;
        ASSERT_TRUE(onTerminal(child, [] {
            // The old content shows two things: this event asks even when the buffer is filled,
            // and an empty line clears it, since the second case expects 137 with nothing after it
            // rather than "stale".
            char password[LOGIN_TEXT_CAP + 1] = "stale";
            loginPassword_t rec{};
            rec.nodeName = "NODE1";
            rec.password = password;
            rec.passwordCap = LOGIN_TEXT_CAP;
            int rc = clcLoginCallback(LOGIN_PASSWORD, &rec);
            return std::to_string(rc) + " " + password;
        }));
        // Typing must wait until echo is off. Sent earlier, the characters would be echoed by the
        // terminal itself and the check below for secret1 would fail by timing alone.
        ASSERT_TRUE(child.waitEchoOff()) << child.screen;
        child.type(c.typed);
        EXPECT_EQ(result(child), c.result);
        EXPECT_NE(child.screen.find(onScreen(format(11085, "NODE1"))), std::string::npos) << child.screen;
        EXPECT_EQ(child.screen.find("secret1"), std::string::npos) << "echoed: " << child.screen;
    }

    // Without a terminal to prompt on nothing is asked.
    PipeRun run = runWithPipes(
        [] {
            char password[LOGIN_TEXT_CAP + 1] = "";
            loginPassword_t rec{};
            rec.nodeName = "NODE1";
            rec.password = password;
            rec.passwordCap = LOGIN_TEXT_CAP;
            return std::to_string(clcLoginCallback(LOGIN_PASSWORD, &rec));
        },
        "secret1\n");
    // The line on standard input is not taken as the password: the code is 137, the same as for an
    // empty line at the terminal.
    EXPECT_EQ(run.result, "137");
    EXPECT_EQ(run.err, "");
}

TEST_F(SignOn, NewPasswordTypedTwice)
{
    PtyChild child;
    ASSERT_TRUE(onTerminal(child, [] {
        // The current password is given, so only the new one is asked for; both buffers are
        // reported to show that OLD1 stays untouched.
        char old[LOGIN_TEXT_CAP + 1] = "OLD1";
        char fresh[LOGIN_TEXT_CAP + 1] = "";
        loginNewPassword_t rec{};
        rec.nodeName = "NODE1";
        rec.password = old;
        rec.newPassword = fresh;
        rec.newPasswordCap = LOGIN_TEXT_CAP;
        int rc = clcLoginCallback(LOGIN_NEW_PASSWORD, &rec);
        return std::to_string(rc) + " " + old + " " + fresh;
    }));
    // Typed differently, then empty twice, then alike.
    for (const char *line : {"first1\n", "other2\n", "\n", "\n", "new1\n", "New1\n"}) {
        ASSERT_TRUE(child.waitEchoOff()) << child.screen;
        child.type(line);
    }
    EXPECT_EQ(result(child), "0 OLD1 NEW1");
    const std::string &s = child.screen;
    size_t mismatch = s.find(onScreen(format(11311))), empty = s.find(onScreen(format(1051)));
    // Both positions must be checked as well as compared: npos is the largest size_t, so a missing
    // second message would still satisfy the less-than.
    EXPECT_NE(mismatch, std::string::npos) << s;
    EXPECT_NE(empty, std::string::npos) << s;
    EXPECT_LT(mismatch, empty);
    EXPECT_EQ(s.find(onScreen(format(11085, "NODE1"))), std::string::npos) << "the old password was given";

    // Both passwords given already: nothing is asked.
    PipeRun run = runWithPipes(
        [] {
            char old[LOGIN_TEXT_CAP + 1] = "OLD1";
            char fresh[LOGIN_TEXT_CAP + 1] = "NEW1";
            loginNewPassword_t rec{};
            rec.nodeName = "NODE1";
            rec.password = old;
            rec.newPassword = fresh;
            rec.newPasswordCap = LOGIN_TEXT_CAP;
            return std::to_string(clcLoginCallback(LOGIN_NEW_PASSWORD, &rec)) + " " + fresh;
        },
        "");
    EXPECT_EQ(run.result, "0 NEW1");
    EXPECT_EQ(run.err + run.out, "");
}

TEST_F(SignOn, ExpiredPasswordNamesTheServer)
{
    PtyChild child;
    ASSERT_TRUE(onTerminal(child, [] {
        vrGetSystemInfo();
        optionObjectP = new_optionObject(CLIENT_BACKUP, nullptr);
        // The record is given no server name, so the SRV1 in notice 1835 comes from these options,
        // which are set inside the child and do not reach the test process.
        strcpy(optionObjectP->optP->serverName, "SRV1");
        psSetpswdA();
        char old[LOGIN_TEXT_CAP + 1] = "";
        char fresh[LOGIN_TEXT_CAP + 1] = "";
        loginNewPassword_t rec{};
        rec.nodeName = "NODE1";
        rec.password = old;
        rec.newPassword = fresh;
        rec.newPasswordCap = LOGIN_TEXT_CAP;
        int rc = clcLoginCallback(LOGIN_PASSWORD_EXPIRED, &rec);
        return std::to_string(rc) + " " + old + " " + fresh;
    }));
    // Here both buffers are empty, so three answers are needed: the expired password once, then
    // the new one twice.
    for (const char *line : {"old1\n", "new2\n", "new2\n"}) {
        ASSERT_TRUE(child.waitEchoOff()) << child.screen;
        child.type(line);
    }
    EXPECT_EQ(result(child), "0 OLD1 NEW2");
    const std::string &s = child.screen;
    size_t notice = s.find(onScreen(format(1835, "SRV1"))), prompt = s.find(onScreen(format(11085, "NODE1")));
    EXPECT_NE(s.find(onScreen(format(11344))), std::string::npos) << s;
    ASSERT_NE(notice, std::string::npos) << s;
    EXPECT_LT(notice, prompt);
    EXPECT_NE(s.find(onScreen(format(11345))), std::string::npos) << s;
}

TEST_F(SignOn, NoticesSummaryAndConnectionInformation)
{
    PipeRun run = runWithPipes(
        [] {
            // Five notices are sent but the error output must equal three messages exactly, so at
            // least two of these kinds write nothing there.
            struct {
                uint16_t kind;
                const char *file;
            } kinds[] = {{5, ""}, {14, "/pw/node1"}, {3, ""}, {4, ""}, {99, ""}};
            for (auto k : kinds) {
                loginMessage_t rec{};
                rec.kind = k.kind;
                snprintf(rec.fileName, sizeof rec.fileName, "%s", k.file);
                clcLoginCallback(LOGIN_MESSAGE, &rec);
            }
            loginSignedOn_t on{};
            on.show = 1;
            on.serverName = "SRV1";
            on.serverType = "TEST";
            on.version = 3;
            on.release = 1;
            on.compression = 2;
            clcLoginCallback(LOGIN_SIGNED_ON, &on);
            on.show = 0;
            clcLoginCallback(LOGIN_SIGNED_ON, &on);
            loginConnInfo_t info{};
            info.serverName = "SRV1";
            info.nodeName = "NODE1";
            info.owner = "";
            clcLoginCallback(LOGIN_CONNECTION_INFO, &info);
            // Event number 42 must be answered with 0; the answers to the earlier events are not
            // part of the result.
            return std::to_string(clcLoginCallback(42, &info));
        },
        "");
    EXPECT_EQ(run.result, "0");
    EXPECT_EQ(run.err, format(11313) + format(1834, "/pw/node1") + format(11312));
    const std::string &out = run.out;
    EXPECT_EQ(out.find(format(11109)), 0u) << out;
    EXPECT_NE(out.find(format(11110, "SRV1", "TEST")), std::string::npos) << out;
    EXPECT_NE(out.find(format(11115)), std::string::npos);
    EXPECT_EQ(out.find(format(11114)), std::string::npos);
    // The first summary starts at position 0, so a search from 1 finds only a second heading.
    EXPECT_EQ(out.find(format(11109), 1), std::string::npos) << "a summary without its show flag was shown";
    EXPECT_NE(out.find(format(11370)), std::string::npos);
    EXPECT_NE(out.find(format(11366, "NODE1")), std::string::npos);
    // The owner was given as an empty string and is shown as root.
    EXPECT_NE(out.find(format(11368, "root")), std::string::npos) << out;
}

} // namespace
