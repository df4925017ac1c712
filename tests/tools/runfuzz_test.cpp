// Tests of tools/run-fuzz on stand-in targets (shell scripts named as fuzz targets are): the targets run side
// by side, and a failing target fails the run after the others have run, named, with the end of its log shown
// in the targets' order.
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

class RunFuzz : public ::testing::Test {
protected:
    vrktest::TempDir scratch;

    void target(const std::string &name, const std::string &body)
    {
        const std::string path = scratch.file("targets/" + name);
        std::filesystem::create_directories(scratch.file("targets"));
        const std::string text = "#!/bin/sh\n" + body;
        ASSERT_TRUE(vrktest::writeFile(path, text.data(), text.size()));
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }

    // Runs the script over the stand-ins with jobs side by side -> its exit status; its output in *out and
    // its complaints in *err.
    int run(int jobs, std::string *out, std::string *err)
    {
        const std::string cmd = std::string("'") + VRK_SOURCE_DIR + "/tools/run-fuzz' '" + scratch.file("targets") +
                                "' 1 " + std::to_string(jobs) + " >'" + scratch.file("out") + "' 2>'" +
                                scratch.file("err") + "'";
        const int status = system(cmd.c_str());
        *out = vrktest::readText(scratch.file("out"));
        *err = vrktest::readText(scratch.file("err"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(RunFuzz, RunsTheTargetsSideBySide)
{
    // Each stand-in announces itself and waits (at most 10 seconds) for the other: run one after the other,
    // the first would give up and fail.
    const std::string dir = scratch.file("meet");
    std::filesystem::create_directories(dir);
    for (const std::string self : {"a", "b"}) {
        const std::string other = self == "a" ? "b" : "a";
        std::string body = "touch '" + dir + "/" + self + "'\n";
        body += "i=0\nwhile [ ! -e '" + dir + "/" + other + "' ]; do\n";
        body += "  i=$((i + 1)); [ $i -gt 200 ] && exit 1\n  sleep 0.05\ndone\n";
        body += "echo met " + other + "\n";
        target(self + "_fuzz", body);
    }
    std::string out, err;
    EXPECT_EQ(run(2, &out, &err), 0) << out << err;
    EXPECT_NE(out.find("== a_fuzz (1 s)\nmet b\n== b_fuzz (1 s)\nmet a\n"), std::string::npos) << out;
    EXPECT_EQ(err, "");
}

TEST_F(RunFuzz, AFailingTargetFailsTheRunAfterTheOthers)
{
    target("bad_fuzz", "echo crash found\nexit 77\n");
    target("good_fuzz", "touch '" + scratch.file("good ran") + "'\necho fine\n");
    target("not_a_target", "exit 1\n");
    std::string out, err;
    EXPECT_EQ(run(1, &out, &err), 1) << out << err;
    EXPECT_TRUE(std::filesystem::exists(scratch.file("good ran")));
    EXPECT_NE(out.find("== bad_fuzz (1 s)\ncrash found\n== good_fuzz (1 s)\nfine\n"), std::string::npos) << out;
    EXPECT_EQ(err, "fuzz targets failed: bad_fuzz\n");
}

} // namespace
