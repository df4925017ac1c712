// The password-file object of a session: its file name with and without SERVERNAME, reading the stored
// password into the session, asking for one only where the process may handle it, writing at clean-up into
// a directory that is made when missing, keeping a password the file could not take, and the trusted-agent
// slots of a program built without the agent.
#include "common/com/sessobj.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"
#include "common/unx/psos.h"
#include "common/unx/pswdf.h"
#include "common/unx/pswdfi.h"
#include "common/ut/trace.h"
#include "tests/support/tracecapture.h"
#include "common/tca/tcaclnt.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {


int prompts = 0;
const char *promptAnswer = "TYPED1";
int promptRoutine(Sess_o *sess)
{
    ++prompts;
    if (!promptAnswer) return 137;
    sess->sessSetPassword(sess, promptAnswer);
    return 0;
}

class PasswordFileObject : public ::testing::Test {
protected:
    tracecapture::TraceCapture messages;
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    std::string dir;

    void SetUp() override
    {
        ASSERT_TRUE(messages.openMessages());
        vrGetSystemInfo();
        psSetpswdA();
        char tmpl[] = "/tmp/vrk-pswdfi-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        options = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        options->optP->passwordAccess = 1;
        prompts = 0;
        promptAnswer = "TYPED1";
    }
    void TearDown() override
    {
        if (sess) delete_SessionObject(sess);
        delete_optionObject(options);
        psSetpswdA();
        std::string cmd = "chmod -R u+rwx '" + dir + "'; rm -rf '" + dir + "'";
        (void)system(cmd.c_str());
    }

    // A session whose password file lives in passwordDir, named after serverName.
    pswdFI_t *open(const std::string &passwordDir, const char *serverName = "")
    {
        strcpy(options->optP->vr_pw, passwordDir.c_str());
        strcpy(options->optP->serverName, serverName);
        sess = new_SessionObject(options->optP);
        if (!sess) return nullptr;
        auto *object = static_cast<pswdFI_t *>(sess->sessGetpswdFIp(sess));
        if (object) pswdFISetGetVer(object, promptRoutine);
        return object;
    }
    std::string fileName()
    {
        char *name = nullptr;
        pswdFGetPswdFileName(sess, &name);
        return name ? name : "";
    }
    std::string stored()
    {
        unsigned char key[8];
        psSetUpDesKey(key);
        char out[PS_PSWD_MAX + 1] = {};
        return pswdReadFile(fileName().c_str(), key, out) == 0 ? out : "<none>";
    }
};

TEST_F(PasswordFileObject, FileNameFromTheOptionsAndTheServer)
{
    const struct {
        const char *serverOption;
        const char *expected;
    } cases[] = {{"", "/39226566.PWD"}, {"srv1", "/srv1"}};
    for (const auto &c : cases) {
        ASSERT_NE(open(dir, c.serverOption), nullptr);
        sess->sessSetString(sess, SESS_STR_SERVERNAME, "abc");
        pswdFAddserverName(sess);
        pswdFAddserverName(sess); // once completed, the name stays
        EXPECT_EQ(fileName(), dir + c.expected);
        EXPECT_EQ(sess->getPassword, pswdFGetPassword);
        delete_SessionObject(sess);
        sess = nullptr;
    }
}

TEST_F(PasswordFileObject, StoredPasswordIsReadOnceAndClearedAfterUse)
{
    ASSERT_NE(open(dir, "srv"), nullptr);
    sess->sessSetPassword(sess, "stored7");
    ASSERT_EQ(psWritePswdFile(sess), 0);
    sess->sessClearPassword(sess);

    ASSERT_EQ(pswdFGetPassword(sess), 0);
    EXPECT_STREQ(sess->sessGetPasswordAddr(sess), "STORED7");
    EXPECT_EQ(sess->sessGetBool(sess, SESS_BOOL_HAVEPASSWORD), 1u);
    ASSERT_EQ(pswdFGetPassword(sess), 0) << "held already";
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(pswdFCleanUp(sess), 0);
    EXPECT_STREQ(sess->sessGetPasswordAddr(sess), "") << "a password read from the file is not kept";
}

TEST_F(PasswordFileObject, MissingFileIsAskedForOnlyWhereTheProcessMayHandleIt)
{
    ASSERT_NE(open(dir, "srv"), nullptr);
    gosSystemInfo.pswdAccess->pswdAuthorized = 0;
    EXPECT_EQ(pswdFGetPassword(sess), PS_PSWD_NO_FILE);
    EXPECT_EQ(prompts, 0);

    psSetpswdA();
    ASSERT_EQ(pswdFGetPassword(sess), 0);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(pswdFCleanUp(sess), 0);
    EXPECT_EQ(stored(), "TYPED1") << "the typed password is stored at clean-up";
    EXPECT_STREQ(sess->sessGetPasswordAddr(sess), "TYPED1") << "a typed password stays";

    promptAnswer = nullptr;
    ASSERT_EQ(psDeletePasswordFile(sess), 0);
    sess->sessClearPassword(sess);
    EXPECT_EQ(pswdFGetPassword(sess), 137) << "the prompt's refusal is the answer";
}

TEST_F(PasswordFileObject, FileHoldingNoPasswordCountsAsNone)
{
    ASSERT_NE(open(dir, "srv"), nullptr);
    std::ofstream(fileName(), std::ios::binary) << "header\n9garbage";
    ASSERT_EQ(pswdFGetPassword(sess), 0);
    EXPECT_EQ(prompts, 1);
}

TEST_F(PasswordFileObject, MissingDirectoryIsMade)
{
    const std::string deep = dir + "/a/b/c";
    ASSERT_NE(open(deep, "srv"), nullptr);
    sess->sessSetPassword(sess, "deep1");
    ASSERT_EQ(psWritePswdFile(sess), 0) << messages.errorLog();
    EXPECT_EQ(stored(), "DEEP1");
}

TEST_F(PasswordFileObject, PasswordTheFileCouldNotTakeStaysInTheSession)
{
    const std::string blocked = dir + "/plainfile";
    std::ofstream(blocked) << "x";
    pswdFI_t *object = open(blocked + "/sub", "srv");
    ASSERT_NE(object, nullptr);
    sess->sessSetPassword(sess, "NEWONE1");
    sess->sessSetBool(sess, SESS_BOOL_HAVEPASSWORD, 1);
    pswdFIsetWritePswd(object);
    pswdFIsetMailPswd(object); // no MAILPROG: nothing to mail
    EXPECT_EQ(pswdFCleanUp(sess), -1);
    EXPECT_NE(messages.errorLog().find("Unable to write the password file or directory '" + blocked + "/sub'"),
              std::string::npos)
        << messages.errorLog();
    EXPECT_STREQ(sess->sessGetPasswordAddr(sess), "NEWONE1");
    EXPECT_EQ(object->writePending, 0u);
    EXPECT_EQ(object->mailPending, 0u);
}

TEST_F(PasswordFileObject, TheAgentsOperationsReplaceTheSessionSlots)
{
    ASSERT_NE(open(dir, "srv"), nullptr);
    const auto accessor = sess->sessGetString;
    EXPECT_EQ(psPtrsInitTCA(sess), RC_OK);
    EXPECT_EQ(sess->sessInit, TcaSessInit);
    EXPECT_EQ(sess->sessOpen, TcaSessOpen);
    EXPECT_EQ(sess->sessRecvVerb, TcaSessRecvVerb);
    EXPECT_EQ(sess->sessSendVerb, TcaSessSendVerb);
    EXPECT_EQ(sess->sessFlushVerb, TcaSessFlushVerb);
    EXPECT_EQ(sess->sessClose, TcaSessClose);
    EXPECT_EQ(sess->sessTerminate, TcaSessTerminate);
    EXPECT_EQ(sess->negotiateSession, TcaSessNegotiate);
    EXPECT_EQ(sess->passwordExpiredGenerate, TcaPassExpGenerate);
    EXPECT_EQ(sess->newTcaObj, NewTcaObj);
    EXPECT_EQ(sess->sessGetString, accessor);
    EXPECT_EQ(psPtrsInitTCA(nullptr), RC_INVALID_ARG);
}

TEST(PasswordFileFlags, NullObjectsAreIgnored)
{
    pswdFIsetWritePswd(nullptr);
    pswdFIsetMailPswd(nullptr);
    pswdFIresetMailPswd(nullptr);
    EXPECT_EQ(pswdFIgetneedTA(nullptr), 0u);
    EXPECT_EQ(pswdFISetGetVer(nullptr, promptRoutine), RC_INVALID_ARG);
}

} // namespace
