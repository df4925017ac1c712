// The demonstration run end to end: tools/demo.sh with this build's client and test server must finish with
// every step done, the tree backed up under the server's policy and option sets and queried back twice
// (password typed, then stored), and the server's verb log showing the work and orderly sign-offs. The client alone must end with a failure status, never a
// success, when there is no server or the server drops or refuses its work.
#include "tests/support/extcmd.h"
#include "tests/support/testserver.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>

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

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Demo, RunsEndToEndAgainstTheTestServer)
{
    vrktest::TempDir temp;
    ASSERT_TRUE(temp.ok());
    std::string out = temp.file("demo.out");
    int status = runShell("VRK_DEMO_TIMEOUT=100 " VRK_SOURCE_DIR "/tools/demo.sh " VRK_BINARY_DIR, out);
    std::string text = readText(out);
    ASSERT_EQ(status, 0) << text;
    // Once per run.
    for (const char *expected :
         {"vrkdemo: signed on to VRKTESTSRV", "vrkdemo: Ping answered",
          "vrkdemo: backup transaction of 11 objects committed", "  sent file  /data/zeros.bin          DEFAULT ",
          "  copy link  /readme.link ", "  copy file  /docs/numbers.txt        TEXTS ", "  copy dir   /data/deep ",
          "  excluded /data/scratch.tmp\n", "vrkdemo: signed off\n", "11 objects backed up",
          "11 copies matched, 0 failed steps\n"})
        EXPECT_EQ(count(text, expected), 2u) << expected << "\n" << text;
    EXPECT_EQ(count(text, "attributes match\n"), 22u) << text;
    EXPECT_EQ(count(text, "registered, id 1\n"), 1u) << text;
    EXPECT_EQ(count(text, "known to the server, id 1\n"), 1u) << text;
    EXPECT_NE(text.find("  SignOnAuth           4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  SignOff              2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  BackQry              2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  PSQry                2\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("error log"), std::string::npos) << text;
    EXPECT_TRUE(text.size() > 9 && text.compare(text.size() - 9, 9, "demo: OK\n") == 0) << text;
}

// The client on its own, with option files for the given port and a small tree.
class Client : public ::testing::Test {
protected:
    vrktest::TempDir temp;
    std::string text;

    int run(int port)
    {
        std::string dir = temp.file("");
        if (runShell("cp " VRK_BINARY_DIR "/vrcameng.txt " + dir, temp.file("cp.out")) != 0) return -1;
        std::ofstream(temp.file("vrk.sys"))
            << "SERVERNAME DEMO\n   TCPSERVERADDRESS 127.0.0.1\n   TCPPORT " << port << "\n   NODENAME DEMONODE\n";
        std::ofstream(temp.file("vrk.opt")) << "SERVERNAME DEMO\n";
        mkdir(temp.file("tree").c_str(), 0755);
        mkdir(temp.file("tree/sub").c_str(), 0755);
        std::ofstream(temp.file("tree/a.txt")) << std::string(50000, 'a');
        std::ofstream(temp.file("tree/sub/b.txt")) << "b\n";
        std::string out = temp.file("client.out");
        int status = runShell("VRK_DIR=" + dir + " VRK_CONFIG=" + temp.file("vrk.opt") + " VRK_LOG=" + dir +
                                  " timeout 60 " VRK_BINARY_DIR "/tools/demo/vrkdemo " + temp.file("tree") +
                                  " </dev/null",
                              out);
        text = readText(out);
        return status;
    }
};

TEST_F(Client, EndsWithFailureWithoutServer)
{
    // Port 1000 is below the unprivileged range: no server of ours listens there and the connection is refused.
    EXPECT_EQ(run(1000), 1) << text;
    EXPECT_NE(text.find("vrkdemo: signing on failed"), std::string::npos) << text;
    EXPECT_EQ(text.find("signed off"), std::string::npos) << text;
}

// The node with a policy domain whose active set has one class with a backup copy group.
const std::string kNodeWithPolicy = "DEFINE DOMAIN D\nDEFINE POLICYSET D S\nDEFINE MGMTCLASS D S C\n"
                                    "DEFINE COPYGROUP D S C TYPE BACKUP\nASSIGN DEFMGMTCLASS D S C\n"
                                    "ACTIVATE POLICYSET D S\nREGISTER NODE DEMONODE secret\n"
                                    "UPDATE NODE DEMONODE DOMAIN D\n";

TEST_F(Client, FailsWhenTheServerDropsOrRefusesWork)
{
    struct Case {
        std::string init;
        int status;
        const char *shown;
        int signsOff; // 1 the session is still there to sign off, 0 it is gone, -1 either (the server closes
                      // after its answer, and whether SignOff still finds the socket open is a race)
    } cases[] = {
        {kNodeWithPolicy, 0, "3 objects backed up (", 1},
        // The server counts the transactions the client ends: FSAdd, then the backup.
        {kNodeWithPolicy + "FAULT ABORT TXN 2 REASON 6", 1,
         "the backup transaction (the server voted abort) failed with code 6", 1},
        // The sixteenth verb is the backup's BeginTxn: its inserts are still unsent when the link goes.
        {kNodeWithPolicy + "FAULT DROP AFTER 16", 1, "ending the backup transaction failed with code -50", 0},
        {kNodeWithPolicy + "FAULT MALFORM TRUNCATED VERB BackQryResp", 1,
         "reading the backup query failed with code 136", -1},
        {kNodeWithPolicy + "SET AUTHENTICATION ON", 1, "signing on failed with code 137", 0},
        // A node whose domain has no active policy set cannot bind anything.
        {"REGISTER NODE DEMONODE secret", 1, "signing on failed with code", 0},
    };
    std::mt19937 draw(std::random_device{}());
    for (const Case &c : cases) {
        // TCPPORT takes 1000 to 32767, below the system's range for a port it picks: a port is drawn from
        // 10000 to 32767, again while the server finds it taken.
        testserver::TestServer server;
        bool started = false;
        for (int tries = 0; tries < 20 && !started; ++tries)
            started = server.start(c.init + "\n", std::uniform_int_distribution<int>(10000, 32767)(draw));
        ASSERT_TRUE(started) << c.init;
        EXPECT_EQ(run(server.port()), c.status) << c.init << "\n" << text;
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.init << "\n" << text;
        EXPECT_EQ(text.find(", 0 failed steps") != std::string::npos, c.status == 0) << c.init << "\n" << text;
        if (c.signsOff >= 0) {
            const bool signedOff = text.find("vrkdemo: signed off") != std::string::npos;
            EXPECT_EQ(signedOff, c.signsOff == 1) << c.init << "\n" << text;
        }
    }
}

} // namespace
