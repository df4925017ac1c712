// The builder of the window client's help files: the key lines it writes, and the sources it refuses because
// they would hide or lose a section.
#include <gtest/gtest.h>
#include "tests/support/extcmd.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using vrktest::readText;

// Runs the help builder on a source; its exit status, with what it wrote to standard error.
int build(const std::string &source, const vrktest::TempDir &dir, std::string *err)
{
    std::ofstream(dir.file("help.txt")) << source;
    const std::string command = "'" + std::string(VRK_BINARY_DIR) + "/tools/winhelp/winhelp' '" + dir.file("help.txt") +
                                "' '" + dir.file("help.key") + "' '" + dir.file("help.text") + "' 2>'" +
                                dir.file("err.txt") + "'";
    const int status = system(command.c_str());
    *err = readText(dir.file("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class HelpBuilder : public ::testing::Test {
protected:
    vrktest::TempDir dir;
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
};

} // namespace

TEST_F(HelpBuilder, KeyLinesPointAtTheirSectionsFirstTextLine)
{
    std::string err;
    ASSERT_EQ(build("# a comment\n@section 7 1 First\nFIRST\n\n@section 9 2 Second\n# inside\nSECOND\n", dir, &err), 0)
        << err;
    EXPECT_EQ(readText(dir.file("help.key")), "1:RES7:1: First\n3:RES9:2: Second\n");
    EXPECT_EQ(readText(dir.file("help.text")), "FIRST\n\nSECOND\n");
}

TEST_F(HelpBuilder, RefusesASourceThatWouldHideOrLoseASection)
{
    const struct {
        const char *source;
        const char *why; // part of the message, after the line number
    } cases[] = {
        {"@section 7 1 One\ntext\n@section 7 2 Again\ntext\n", ":3: section 7 is there already"},
        {"@section x7 1 One\n", ":1: a section needs a number"},
        {"@section 7 0 One\n", ":1: a section needs a number"},
        {"@section 7 1\n", ":1: a section needs a number"},
        {"only text\n", "holds no section"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        std::string err;
        EXPECT_EQ(build(c.source, dir, &err), 1);
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
}
