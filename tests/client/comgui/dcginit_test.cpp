// The window client's command-line parameters and the path of its settings file, without any X server: the
// parameters taken and refused, the password that leaves the argument vector at once and still signs
// on after the user option file reset the options, and a trace and an error message that never show it.
#include <gtest/gtest.h>
#include "client/comgui/dcginit.h"
#include "client/comgui/dvrkapp.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/trace.h"
#include "tests/support/extcmd.h"
#include "tests/support/tracecapture.h"
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A fresh options object of the window client.
class CommandLine : public ::testing::Test {
protected:
    tracecapture::TraceCapture trace;
    vrktest::TempDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(trace.openMessages());
        // The numbered texts, so that a refused parameter's message shows its insert as it is.
        const char *bin = getenv("VRK_BINARY_DIR");
        std::string numbered = std::string(bin && *bin ? bin : VRK_BINARY_DIR) + "/nls-numbered/vrcameng.txt";
        ASSERT_EQ(nlinit(numbered.c_str(), 10, dir.file("errors.log").c_str()), 0);
        optionObjectP = new_optionObject(CLIENT_GUIBACKUP, nullptr);
        ASSERT_NE(optionObjectP, nullptr);
        is_Opt_File_Specified = 0;
        User_Opt_File_Path[0] = '\0';
    }
    void TearDown() override
    {
        delete_optionObject(optionObjectP);
        optionObjectP = nullptr;
    }
    // Parses the words as the arguments after the program name -> the result; standard error goes to *err.
    int parse(std::vector<std::string> &words, std::string *err = nullptr)
    {
        std::vector<char *> argv{const_cast<char *>("vrk")};
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        fflush(stderr);
        int saved = dup(2);
        int file = open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        int rc = DcgAppInitAndCleanup::cgParseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        close(file);
        if (err) *err = vrktest::readText(dir.file("stderr.txt"));
        return rc;
    }
};

} // namespace

TEST_F(CommandLine, ParametersAreTakenRefusedOrNoticed)
{
    struct Case {
        std::vector<std::string> words;
        int rc;
        std::string refused; // the insert of message 11314 on standard error
    } cases[] = {
        {{"-NOT"}, 0, ""},
        {{"-notrace"}, 0, ""},
        {{"-COMPRESSION=YES"}, 0, ""},
        {{"-NO"}, 400, "-NO"},
        {{"-NODENAME=X"}, 400, "-NODENAME=X"},
        {{"-NOD=X"}, 400, "-NOD=X"},
        {{"SERVERNAME=A"}, 400, "SERVERNAME=A"},
        {{"-BOGUSOPTION=1"}, 400, "-BOGUSOPTION=1"},
        {{"-" + std::string(79, 'A')}, 400, "-" + std::string(79, 'A')}, // too long for the 80-byte buffer
        {{"-COMPRESSION=YES", "stray", "-NOT"}, 400, "stray"},
    };
    for (Case &c : cases) {
        std::string err;
        EXPECT_EQ(parse(c.words, &err), c.rc) << c.words[0];
        if (c.refused.empty()) EXPECT_EQ(err, "") << c.words[0];
        else EXPECT_NE(err.find("[11314 " + c.refused + "]"), std::string::npos) << err;
    }
    EXPECT_EQ(optionObjectP->optP->compression, 1u);

    std::vector<std::string> optfile = {"-OPTFILE=/home/user/my.opt"};
    EXPECT_EQ(parse(optfile), 0);
    EXPECT_EQ(is_Opt_File_Specified, 1);
    EXPECT_STREQ(User_Opt_File_Path, "/home/user/my.opt");
}

TEST_F(CommandLine, APasswordLeavesTheArgumentVectorAndOutlivesTheUserOptionFile)
{
    ASSERT_TRUE(trace.begin("GENERAL"));
    std::vector<std::string> words = {"-PASSWORD=secret1", "-NOT"};
    // -NOT ends the trace; the parameters before it are traced.
    EXPECT_EQ(parse(words), 0);
    std::string traced = trace.end();
    EXPECT_NE(traced.find("Argument 1 is: '-PASSWORD'"), std::string::npos) << traced;
    EXPECT_NE(traced.find("********"), std::string::npos);
    EXPECT_EQ(traced.find("secret1"), std::string::npos);
    EXPECT_EQ(traced.find("SECRET1"), std::string::npos);
    // The argument keeps "-PASSWORD=", its value bytes are zeros.
    EXPECT_EQ(std::string(words[0].data(), words[0].size()), std::string("-PASSWORD=") + std::string(7, '\0'));
    EXPECT_STREQ(optionObjectP->optP->curVerifier, "SECRET1");

    // Reading the user option file starts from the defaults; the second reading finds the value blanked and
    // takes the password of the first again.
    optionObjectP->optSetOptionDefaults(optionObjectP, 0);
    EXPECT_STREQ(optionObjectP->optP->curVerifier, "");
    EXPECT_EQ(parse(words), 0);
    EXPECT_STREQ(optionObjectP->optP->curVerifier, "SECRET1");

    // A password in a refused parameter is shown as asterisks.
    std::vector<std::string> refused = {"PASSWORD=secret2"};
    std::string err;
    EXPECT_EQ(parse(refused, &err), 400);
    EXPECT_NE(err.find("[11314 PASSWORD=********]"), std::string::npos) << err;
    EXPECT_EQ(err.find("secret2"), std::string::npos);
}

TEST(SettingsFile, ItLivesInHomeWhenHomeIsUsable)
{
    struct Case {
        const char *home;
        std::string path;
    } cases[] = {
        {"/home/alice", "/home/alice/.zomarc"},
        {nullptr, ".zomarc"},
        {"", ".zomarc"},
    };
    for (const Case &c : cases) {
        char path[DVRK_SETTINGS_PATH_SIZE];
        DVrkApplication::cgSettingsPath(c.home, path, sizeof path);
        EXPECT_EQ(std::string(path), c.path) << (c.home ? c.home : "(unset)");
    }
    char path[DVRK_SETTINGS_PATH_SIZE];
    std::string longest(1022, 'h'), tooLong(1023, 'h');
    DVrkApplication::cgSettingsPath(longest.c_str(), path, sizeof path);
    EXPECT_EQ(std::string(path), longest + "/.zomarc");
    DVrkApplication::cgSettingsPath(tooLong.c_str(), path, sizeof path);
    EXPECT_EQ(std::string(path), ".zomarc");
}
