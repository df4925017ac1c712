// The window client's return-code table and its object-failure events, without any X server: the table's
// rows against the codes they must give, its messages against the message source, an unlisted code's log line,
// and the events written for failures (read back from the error log through the numbered repository).
#include "client/comgui/dcgrcmap.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

// The messages of the message source by number.
std::map<int, std::string> messageSource()
{
    std::map<int, std::string> texts;
    std::istringstream lines(vrktest::readText(std::string(VRK_SOURCE_DIR) + "/common/nls/messages.txt"));
    std::string line;
    std::regex row(R"(^(\d+) \S+ (.*)$)");
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_match(line, m, row)) texts[std::stoi(m[1])] = m[2];
    return texts;
}

// The numbered repository opened with an error log of the test's own.
class NumberedMessages : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        if (!getNlsGlobalObjectHandle()->nlsPrivDataP) newNlsGlobalObject(nullptr);
        const char *bin = getenv("VRK_BINARY_DIR");
        std::string repository = std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/nls-numbered/vrcameng.txt";
        ASSERT_EQ(nlinit(repository.c_str(), 10, dir.file("errors.log").c_str()), 0);
    }
    std::string errorLog() const { return vrktest::readText(dir.file("errors.log")); }
};

} // namespace

TEST(ReturnCodeMap, RowsGiveTheirMessages)
{
    struct Case {
        int rc, message;
    } cases[] = {
        {0, 5028},    {15, 5043},   {16, 5117},   {102, 5054},  {101, 5053},  {-58, 5053},  {30, 5093},
        {62, 5093},   {131, 5080},  {139, 5080},  {145, 5080},  {147, 5080},  {-150, 5080}, {114, 5064},
        {112, 1147},  {113, 5063},  {133, 5082},  {-416, 1457}, {-415, 1458}, {-452, 1475}, {-306, 1047},
        {-305, 1048}, {-215, 1856}, {-214, 1857}, {53, 5046},   {400, 1038},  {406, 1035},  {601, 1130},
        {935, 5180},  {192, 1268},  {298, 1509},  {299, 1521},  {24, 1238},   {25, 1237},
    };
    for (const Case &c : cases) EXPECT_EQ(DcgRCMap::cgMap(c.rc), c.message) << "rc " << c.rc;
    EXPECT_EQ(DcgRCMap::cgTableSize(), 239);
}

TEST(ReturnCodeMap, EveryMessageOfTheTableExistsAndTakesOnlyTextInserts)
{
    // The boxes show these messages without inserts of their own: a text may at most hold "%s", for which
    // they pass an empty text.
    std::map<int, std::string> texts = messageSource();
    std::regex otherConversion("%[^s%]");
    for (int rc = -1000; rc <= 1000; ++rc) {
        int message = DcgRCMap::cgLookup(rc);
        if (!message) continue;
        auto text = texts.find(message);
        ASSERT_NE(text, texts.end()) << "message " << message << " of rc " << rc << " is missing";
        EXPECT_FALSE(std::regex_search(text->second, otherConversion)) << message << ": " << text->second;
    }
}

TEST_F(NumberedMessages, AnUnlistedCodeIsLoggedWithItsNumberAndAnsweredWithTheGenericMessage)
{
    for (int rc : {19, 28, 1000, -1}) {
        EXPECT_EQ(DcgRCMap::cgMap(rc), 5064) << rc;
        EXPECT_NE(errorLog().find("[5027 " + std::to_string(rc) + "]"), std::string::npos) << errorLog();
    }
    EXPECT_EQ(DcgRCMap::cgMap(102), 5054);
    EXPECT_EQ(errorLog().find("[5027 102]"), std::string::npos);
}

TEST_F(NumberedMessages, FailuresAreLoggedUnderTheirEvents)
{
    struct Case {
        unsigned message;
        int rc;
        const char *logged; // the numbered text of the event, or of the message itself
    } cases[] = {
        {5064, 121, "[14014 /home /dir/ file.txt 121]"}, // the code's low byte
        {5064, 256, "[14014 /home /dir/ file.txt 256]"}, // a low byte of 0: the code as it is
        {1130, 5, "[14002 /home]"},
        {5126, 5, "[14003 /home]"},
        {5163, 5, "[14007 /home /dir/ file.txt]"},
        {5055, 5, "[14005 /home /dir/ file.txt]"},
        {5028, 5, "[5028]"}, // no event: logged here, and never sent
    };
    for (const Case &c : cases) {
        DcgRCLog::cgLog(c.message, nullptr, c.rc, "/home", "/dir/", "file.txt", bFalse);
        EXPECT_NE(errorLog().find(c.logged), std::string::npos) << c.message << "\n" << errorLog();
    }
    // A message the repository lacks logs nothing.
    std::string before = errorLog();
    DcgRCLog::cgLog(4000, nullptr, 5, "/home", "/dir/", "file.txt", bTrue);
    EXPECT_EQ(errorLog(), before);
}
