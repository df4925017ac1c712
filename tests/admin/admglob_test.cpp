// The output routine's three destinations (standard output, the output file, the redirection file) by mode
// and settings, the messages of return codes (a server that stopped answering among them), and the sign-on
// callback's answers that show nothing or only notices: standard output and standard error are caught in files
// for each case.
#include "admin/admglob.h"
#include "admin/admlogin.h"
#include "common/com/sesscntl.h"
#include "common/ut/hooks.h"
#include "tests/admin/admtest.h"
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace admtest;

// Standard output or standard error written into a file for the life of the object.
class Caught {
public:
    explicit Caught(int fd) : fd_(fd)
    {
        char tmpl[] = "/tmp/vrkadm-fd-XXXXXX";
        int f = mkstemp(tmpl);
        path_ = tmpl;
        fflush(fd == 1 ? stdout : stderr);
        saved_ = dup(fd);
        dup2(f, fd);
        close(f);
    }
    ~Caught()
    {
        restore();
        unlink(path_.c_str());
    }
    std::string text()
    {
        restore();
        return nlstest::readFile(path_);
    }

private:
    void restore()
    {
        if (saved_ < 0) return;
        fflush(fd_ == 1 ? stdout : stderr);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    int fd_;
    int saved_ = -1;
    std::string path_;
};

using Output = AdmFixture;

TEST_F(Output, DestinationsFollowModeQuietOutputFileAndRedirection)
{
    const std::string redirPath = outPath + ".redir";
    struct Case {
        const char *what;
        int mode, quiet, file, redirect, batchRedirect, flag;
        bool toStdout, toFile, toRedirect;
    };
    const Case cases[] = {
        {"interactive with an output file: both", ADM_MODE_INTERACTIVE, 0, 1, 0, 0, 1, true, true, false},
        {"batch with an output file: the file only", ADM_MODE_BATCH, 0, 1, 0, 0, 1, false, true, false},
        {"quiet without an output file: nothing", ADM_MODE_INTERACTIVE, 1, 0, 0, 0, 1, false, false, false},
        {"quiet with an output file: the file", ADM_MODE_INTERACTIVE, 1, 1, 0, 0, 1, false, true, false},
        {"redirected: the redirection file only", ADM_MODE_INTERACTIVE, 0, 1, 1, 0, 1, false, false, true},
        {"redirection active, flag not set", ADM_MODE_INTERACTIVE, 0, 1, 1, 0, 0, true, true, false},
        {"redirection to standard output", ADM_MODE_BATCH, 0, 0, 1, 1, 1, true, false, false},
        {"console mode", ADM_MODE_CONSOLE, 0, 0, 0, 0, 1, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearOutput();
        FILE *redir = fopen(redirPath.c_str(), "w");
        ASSERT_NE(redir, nullptr);
        mode = c.mode;
        quietmode = c.quiet;
        fileout = c.file;
        batchRedirectOutput = c.batchRedirect;
        redirectlevel = c.redirect ? 0 : -1;
        redirectfileout = c.redirect ? redir : nullptr;
        std::string out;
        {
            Caught caught(1);
            OutText("some text\n", c.flag);
            OutMsg(8002, c.flag, 7);
            out = caught.text();
        }
        fclose(redir);
        redirectfileout = nullptr;
        const std::string shown = "some text\nKVL8002I The highest return code was 7.\n";
        EXPECT_EQ(out, c.toStdout ? shown : "");
        EXPECT_EQ(output(), c.toFile ? shown : "");
        EXPECT_EQ(nlstest::readFile(redirPath), c.toRedirect ? shown : "");
    }
    unlink(redirPath.c_str());
}

TEST_F(Output, ReturnCodesShowTheirMessages)
{
    struct Case {
        int rc;
        std::string shown;
    };
    const Case cases[] = {
        {-999, "KVL1235E The command failed with return code -999.\n"},
        {137, ""},
        {-50, "KVL1017E The session to the server failed: the connection could not be made or was lost\n"},
        {-150, "KVL1009E The communication gateway '' could not be reached.\n"},
        {102, "KVL8054E There is not enough memory to go on.\n"},
        {53, "KVL8034E The administrator is not registered with the server, or the password is wrong.\n"},
    };
    for (const Case &c : cases) {
        clearOutput();
        DisplayErrorMessage(c.rc);
        EXPECT_EQ(output(), c.shown) << c.rc;
    }
    EXPECT_EQ(admErrorMessageFor(136), 1026u);
    EXPECT_EQ(admErrorMessageFor(137), 0u);
    EXPECT_EQ(admErrorMessageFor(12345), 1235u);

    // The session's last receive ran out of time (as the driver leaves it): the failure says so.
    sess->sessGetCommt(sess)->answerTimedOut = 45;
    staticSessP = sess;
    clearOutput();
    DisplayErrorMessage(-50);
    staticSessP = nullptr;
    EXPECT_EQ(output(), "KVL1016E The server did not answer within 45 seconds; the session with it is ended\n");
}

TEST_F(Output, SignOnNoticesGoToStandardErrorAndSomeCodesShowNothing)
{
    struct Case {
        uint16_t code, kind;
        std::string err;
    };
    const Case cases[] = {
        {LOGIN_MESSAGE, 1,
         "KVL1801E The node could not be registered.\nKVL1507E Only an authorized user (the super-user) may do "
         "this for this node.\n"},
        {LOGIN_MESSAGE, 4, "KVL1312E The password was not changed.\n"},
        {LOGIN_MESSAGE, 6, "KVL1144I Authentication is off on the server.\n"},
        {LOGIN_MESSAGE, 10, "KVL1051E The password was not accepted: it is empty or not valid.\n"},
        {LOGIN_MESSAGE, 7, ""},
        {LOGIN_REGISTER, 0, ""},
        {LOGIN_CONNECTION_INFO, 0, ""},
        {99, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.kind));
        clearOutput();
        loginMessage_t message{};
        message.kind = c.kind;
        loginRegister_t reg{};
        loginConnInfo_t info{};
        void *record = c.code == LOGIN_MESSAGE    ? static_cast<void *>(&message)
                       : c.code == LOGIN_REGISTER ? static_cast<void *>(&reg)
                                                  : static_cast<void *>(&info);
        Caught err(2);
        EXPECT_EQ(gsLoginCallback(c.code, record), 0);
        EXPECT_EQ(err.text(), c.err);
        EXPECT_EQ(output(), "");
    }
}

TEST_F(Output, SignedOnDataIsShownOnlyWhenAsked)
{
    loginSignedOn_t rec{};
    rec.serverName = "SRV";
    rec.serverType = "Linux";
    rec.version = 3;
    rec.release = 1;
    rec.serverDate = {{0x07, 0xE8}, 2, 29, 13, 45, 7};
    rec.authDate = {{0x07, 0xE8}, 3, 1, 8, 0, 0};
    rec.show = 0;
    EXPECT_EQ(gsLoginCallback(LOGIN_SIGNED_ON, &rec), 0);
    EXPECT_EQ(output(), "");
    rec.show = 1;
    EXPECT_EQ(gsLoginCallback(LOGIN_SIGNED_ON, &rec), 0);
    EXPECT_EQ(output(), "KVL1109I A session with the server is established:\n  Server: SRV, type Linux\n"
                        "  Server version 3, release 1, level 0.0\n  Server date and time: 02/29/2024 13:45:07\n"
                        "  Last access: 03/01/2024 08:00:00\n");
}

TEST_F(Output, NameIsAskedOnlyWhenMissingAndPasswordsOnlyAtATerminal)
{
    char name[65] = "BOSS";
    loginStart_t start{};
    start.nodeName = name;
    start.nodeNameCap = 64;
    Caught err(2);
    EXPECT_EQ(gsLoginCallback(LOGIN_START, &start), 0);
    EXPECT_STREQ(name, "BOSS");
    // The tests' standard input is no terminal the process owns: no password can be asked for.
    char password[65] = "old";
    loginPassword_t pw{};
    pw.nodeName = name;
    pw.password = password;
    pw.passwordCap = 64;
    EXPECT_EQ(gsLoginCallback(LOGIN_PASSWORD, &pw), ADM_LOGIN_NO_PASSWORD);
    EXPECT_EQ(err.text(), "") << "no prompt was shown";
}

} // namespace
