// The demonstration run end to end: tools/demo.sh with this build's client and test server must finish with
// every step done and the server's verb log showing the sign-on, the work and an orderly sign-off; and the
// client alone, pointed at a port where no server listens, must end with a failure status, not a success.
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a shell command with its standard output and error in one file -> its exit status.
int runShell(const std::string &command, const std::string &outPath)
{
    return vrktest::runProgram({"sh", "-c", command + " >" + outPath + " 2>&1"}, "", "");
}

TEST(Demo, RunsEndToEndAgainstTheTestServer)
{
    vrktest::TempDir temp;
    ASSERT_TRUE(temp.ok());
    std::string out = temp.file("demo.out");
    int status = runShell("VRK_DEMO_TIMEOUT=100 " VRK_SOURCE_DIR "/tools/demo.sh " VRK_BINARY_DIR, out);
    std::string text = readText(out);
    ASSERT_EQ(status, 0) << text;
    for (const char *expected : {"vrkdemo: signed on to VRKTESTSRV", "vrkdemo: Ping answered",
                                 "  examined file  /data/zeros.bin", "  examined link  /readme.link",
                                 "  examined dir   /data/deep", "vrkdemo: transaction committed",
                                 "vrkdemo: signed off", ", 0 failed steps\n", "  Identify             1\n",
                                 "  SignOff              1\n", "demo: OK\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("error log"), std::string::npos) << text;
}

TEST(Demo, ClientWithoutServerEndsWithFailure)
{
    vrktest::TempDir temp;
    ASSERT_TRUE(temp.ok());
    std::string dir = temp.file("");
    ASSERT_EQ(runShell("cp " VRK_BINARY_DIR "/vrcameng.txt " + dir, temp.file("cp.out")), 0);
    // Port 1000 is below the unprivileged range: no server of ours listens there and the connection is refused.
    std::ofstream(temp.file("vrk.sys")) << "SERVERNAME DEMO\n   TCPSERVERADDRESS 127.0.0.1\n   TCPPORT 1000\n"
                                           "   NODENAME DEMONODE\n";
    std::ofstream(temp.file("vrk.opt")) << "SERVERNAME DEMO\n";
    std::string out = temp.file("client.out");
    int status = runShell("VRK_DIR=" + dir + " VRK_CONFIG=" + temp.file("vrk.opt") + " VRK_LOG=" + dir +
                              " timeout 60 " VRK_BINARY_DIR "/tools/demo/vrkdemo " + dir,
                          out);
    std::string text = readText(out);
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("vrkdemo: signing on failed"), std::string::npos) << text;
    EXPECT_EQ(text.find("signed off"), std::string::npos) << text;
}

} // namespace
