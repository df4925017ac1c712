// The texts of return codes: every code the interface header names has its own message from the shipped
// repository, marked with the code over the message number; the marks of codes of every width; a code the
// mapping does not list; and the same text before any set-up as after one, with nothing left set up.
#include "api/apircmsg.h"
#include "api/apisetup.h"
#include "api/vrkapi.h"
#include "common/opt/optobj.h"
#include "tests/api/apiserver.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

class ReturnCodeTexts : public apitest::ApiServerTest {
protected:
    std::string text(int16_t rc)
    {
        char buffer[VRK_RCMSG_SIZE];
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(vrkRCMsg(0, rc, buffer), 0) << rc;
        return buffer;
    }
    // The prefix the repository gives the message of a code: "KVL", four digits, the severity letter, a blank.
    static std::string prefixOf(uint16_t message)
    {
        char p[16];
        snprintf(p, sizeof p, "KVL%04u", message % 10000u);
        return p;
    }
};

// The codes the header defines, by name.
std::map<std::string, int> headerCodes()
{
    std::ifstream in(std::string(VRK_SOURCE_DIR) + "/api/vrkapi.h");
    std::map<std::string, int> codes;
    std::string line;
    std::smatch m;
    const std::regex code(R"(^\s+(VRK_RC_\w+) = (\d+),?)");
    while (std::getline(in, line))
        if (std::regex_search(line, m, code)) codes[m[1]] = std::stoi(m[2]);
    return codes;
}

TEST_F(ReturnCodeTexts, EveryCodeOfTheHeaderHasItsOwnMarkedMessage)
{
    const auto codes = headerCodes();
    ASSERT_GT(codes.size(), 60u) << "the header is read";
    ASSERT_EQ(codes.count("VRK_RC_UNSUPPORTED_VERSION"), 1u);
    for (const auto &[name, rc] : codes) {
        const uint16_t message = apiMessageOfCode(static_cast<int16_t>(rc));
        EXPECT_NE(message, 322) << name << " has no message of its own";
        const std::string t = text(static_cast<int16_t>(rc));
        ASSERT_GE(t.size(), 20u) << name << ": " << t;
        EXPECT_EQ(t.substr(0, 7), prefixOf(message)) << name;
        EXPECT_EQ(t[8], ' ') << name;
        const std::string mark = "(RC" + std::to_string(rc) + ")";
        EXPECT_EQ(t.substr(9, mark.size()), mark) << name << ": " << t;
        EXPECT_EQ(t.find("?????"), std::string::npos) << name << ": the repository has the message";
    }
    EXPECT_EQ(optionObjectP, nullptr);
}

TEST_F(ReturnCodeTexts, EveryMessageTheMappingNamesIsInTheRepository)
{
    // Each message once, with the lowest code that names it.
    std::map<uint16_t, int16_t> messages;
    for (int rc = -32768; rc <= 32767; ++rc) messages.emplace(apiMessageOfCode(static_cast<int16_t>(rc)), rc);
    ASSERT_GT(messages.size(), 270u);
    // Set up once for all of them.
    std::ofstream(lib + "/vrk.sys") << "SERVERNAME TESTSRV\n  TCPSERVERADDRESS 127.0.0.1\n";
    ASSERT_EQ(vrkSetUp(0, nullptr), 0);
    for (const auto &[message, rc] : messages) {
        const std::string t = text(rc);
        EXPECT_EQ(t.find("?????"), std::string::npos) << "message " << message << " of code " << rc;
        EXPECT_EQ(t.substr(0, 7), prefixOf(message)) << rc;
    }
}

TEST_F(ReturnCodeTexts, MarksOfCodesOfEveryWidth)
{
    const struct {
        int16_t rc;
        uint16_t message;
        const char *begins;
    } cases[] = {
        {2065, 245, "KVL0245E (RC2065) The record's version"},
        {0, 302, "KVL0302I (RC0)    The call completed successfully"},
        {-452, 1475, "KVL1475E (RC-452) "},
        {-50, 1017, "KVL1017E (RC-50)  The session to the server failed"},
        {1, 1301, "KVL1301E (RC1)    "},
        {2, 1302, "KVL1302E (RC2)    No object on the server matches"},
        {121, 272, "KVL0272I (RC121)  There is no more data"},
        {2120, 14999, "KVL4999W (RC2120) An event message beginning"},
        {19, 322, "KVL0322E (RC19)   "},
        {2003, 322, "KVL0322E (RC2003) "},
        // Longer marks overwrite the blank after the number, and more.
        {-2000, 322, "KVL0322E (RC-2000)The return code"},
        {32767, 322, "KVL0322E (RC32767)The return code"},
        {-32768, 322, "KVL0322E (RC-32768)he return code"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(apiMessageOfCode(c.rc), c.message) << c.rc;
        const std::string t = text(c.rc);
        EXPECT_EQ(t.substr(0, strlen(c.begins)), c.begins) << c.rc << ": " << t;
        EXPECT_EQ(t.find('\n'), std::string::npos) << c.rc;
    }
    // The mark over a formatted text that is shorter than it.
    char shortText[16] = "abc";
    SwapMsgNumWithRC(-300, shortText);
    EXPECT_STREQ(shortText, "(RC-300)");
    char digits[8];
    ItoA(-32768, digits);
    EXPECT_STREQ(digits, "-32768");
}

TEST_F(ReturnCodeTexts, WithoutSetUpTheCallSetsUpAndUndoesItAndTheTextIsTheSame)
{
    const std::string before = text(VRK_RC_INVALID_HANDLE);
    EXPECT_EQ(optionObjectP, nullptr) << "nothing is left set up";
    EXPECT_EQ(before.substr(0, 18), "KVL0221E (RC2014) ");

    std::ofstream(lib + "/vrk.sys") << "SERVERNAME TESTSRV\n  TCPSERVERADDRESS 127.0.0.1\n";
    ASSERT_EQ(vrkSetUp(0, nullptr), 0);
    EXPECT_EQ(text(VRK_RC_INVALID_HANDLE), before);
    EXPECT_NE(optionObjectP, nullptr) << "vrkSetUp's set-up stays";
    ASSERT_EQ(vrkCleanUp(0), 0);

    EXPECT_EQ(vrkRCMsg(0, 0, nullptr), VRK_RC_NULL_BUFFER);
}

TEST_F(ReturnCodeTexts, AMissingRepositoryIsReportedInTheTextAndLeavesNothingSetUp)
{
    setenv("VRKI_DIR", dir.file("nowhere").c_str(), 1);
    char buffer[VRK_RCMSG_SIZE];
    EXPECT_EQ(vrkRCMsg(0, 2065, buffer), 610);
    // The text names the file tried and the variable that sets its directory.
    EXPECT_EQ(std::string(buffer), "rc = 2065, vrkRCMsg error rc = 610 Unable to open message text file " +
                                       dir.file("nowhere") + "/vrcameng.txt (VRKI_DIR names its directory)");
    EXPECT_EQ(optionObjectP, nullptr);
    // The process can be set up as usual afterwards.
    setenv("VRKI_DIR", lib.c_str(), 1);
    EXPECT_EQ(text(0).substr(0, 14), "KVL0302I (RC0)");
}

} // namespace
