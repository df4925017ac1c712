// Mailing a new password: the text the mail program reads, and the error-log line of a mail program that
// fails, both written by the mail child while the caller goes on.
#include "common/nls/nllog.h"
#include "common/nls/nlstest.h"
#include "common/unx/pswdf.h"
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using nlstest::MessageTest;
using nlstest::readFile;

const char kMessages[] = "1832 E Unable to start the mail program '%s'.\\n\n"
                         "1836 E The mail program '%s' ended with status %d.\\n\n"
                         "11332 Z The client password for %s has been changed. The new password is %s\\n\n";

// Waits (at most five seconds) until the file holds the text.
bool appears(const std::string &path, const std::string &text)
{
    for (int i = 0; i < 500; ++i) {
        if (readFile(path).find(text) != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

int formatMessage(char *buf, size_t size, unsigned msgno, va_list args)
{
    std::string text(NL_MSG_MAX, '\0');
    nlvsprintf(text.data(), static_cast<uint16_t>(msgno), args);
    return snprintf(buf, size, "%s", text.c_str());
}

// The message layer lends the trace facility its formatter and the error-log writer, as start-up does.
class PasswordMail : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        trServices_t services{};
        services.formatMessage = formatMessage;
        services.logText = LogMsg;
        trSetServices(&services);
    }
    void TearDown() override
    {
        trSetServices(nullptr);
        MessageTest::TearDown();
    }
};

TEST_F(PasswordMail, MailProgramReadsTheNewPassword)
{
    openRepository(kMessages, 10, path("errors.log").c_str());
    std::string mailbox = path("mailbox");
    std::string program = "cat > '" + mailbox + ".part' && mv '" + mailbox + ".part' '" + mailbox + "'";
    pid_t pid = pswdMailPassword(program.c_str(), "/etc/zoma/39226566.PWD", "NEWPASS1");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(appears(mailbox, "The client password for /39226566.PWD has been changed. The new password is "
                                 "NEWPASS1\n"))
        << readFile(mailbox);
}

TEST_F(PasswordMail, FailingMailProgramIsLogged)
{
    openRepository(kMessages, 10, path("errors.log").c_str());
    ASSERT_GT(pswdMailPassword("cat >/dev/null; exit 3", "/x/node.PWD", "NEWPASS1"), 0);
    EXPECT_TRUE(appears(path("errors.log"), "The mail program 'cat >/dev/null; exit 3' ended with status 768."))
        << readFile(path("errors.log"));
    EXPECT_EQ(pswdMailPassword("", "/x/node.PWD", "NEWPASS1"), -1);
}

} // namespace
