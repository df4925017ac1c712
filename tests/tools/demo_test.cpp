// The demonstration run end to end: tools/demo.sh with this build's vrkc and test server must finish with every
// step done: the sample tree backed up whole under the server's policy and option sets (the excluded file left
// out), then after the changes only the changed file, the new mode and the deletion sent, and the whole tree
// restored to a new place equal to the sample tree, every run signing off.
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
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

TEST(Demo, RunsEndToEndAgainstTheTestServer)
{
    vrktest::TempDir temp;
    ASSERT_TRUE(temp.ok());
    std::string out = temp.file("demo.out");
    int status = vrktest::runProgram(
        {"sh", "-c", "VRK_DEMO_TIMEOUT=100 " VRK_SOURCE_DIR "/tools/demo.sh " VRK_BINARY_DIR " >" + out + " 2>&1"}, "",
        "");
    std::string text = readText(out);
    ASSERT_EQ(status, 0) << text;
    for (const char *expected :
         {"demo: first: vrkc incremental ", "KVL4954I Total number of objects backed up:   12\n",
          "/tree/docs/numbers.txt [Sent]\n", "demo: second: vrkc incremental ",
          "KVL4954I Total number of objects backed up:   1\n", "KVL4958I Total number of objects updated:     1\n",
          "KVL4957I Total number of objects deleted:     1\n",
          "demo: what the second run sent:\n  BackIns /readme.txt\n  BackDel /data/random.bin\n  BackUpd "
          "/docs/note.txt\n",
          "demo: restore: vrkc restore ", "KVL4955I Total number of objects restored:    11\n",
          "demo: the restored tree is the sample tree: 12 objects alike", "  NoQueryRestore       ",
          "  SignOff              3\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("scratch.tmp"), std::string::npos) << text;
    EXPECT_EQ(text.find("error log"), std::string::npos) << text;
    EXPECT_TRUE(text.size() > 9 && text.compare(text.size() - 9, 9, "demo: OK\n") == 0) << text;
}

} // namespace
