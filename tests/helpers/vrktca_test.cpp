// The agent's command line: started by hand it shows its notice and touches nothing; with the session layer's
// marker it still refuses a wrong argument count, a caller without the super-user's rights, and build stamps
// other than its own (the test stamps too, unless the agent is a test build).
#include "common/tca/tcaclnt.h"
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string agent() { return std::string(VRK_BINARY_DIR) + "/helpers/vrktca"; }

// Runs the agent (as the ordinary user when this process is the super-user) -> exit status, stderr text.
int run(std::vector<std::string> args, std::string *err, bool ordinary)
{
    int pipeErr[2];
    if (pipe(pipeErr) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeErr[1], 2);
        close(pipeErr[0]);
        alarm(20);
        if (ordinary && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        std::vector<char *> argv;
        std::string path = agent();
        argv.push_back(path.data());
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(98);
    }
    close(pipeErr[1]);
    char buf[512];
    for (ssize_t n; (n = read(pipeErr[0], buf, sizeof buf)) > 0;) err->append(buf, static_cast<size_t>(n));
    close(pipeErr[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AgentCommandLine, RefusesEveryCallerButTheSessionLayer)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        bool ordinary;
        int status;
        const char *text;
    };
    const Case cases[] = {
        {"no arguments", {}, false, TCA_EXIT_BAD_MARKER, "This program is not for general use."},
        {"wrong marker",
         {"1", "not-the-marker", "0", TCA_TEST_BUILDDATE, TCA_TEST_BUILDTIME},
         false,
         TCA_EXIT_BAD_MARKER,
         "TCA: Version 3, Release 1, Level 0.8"},
        {"too few arguments",
         {"1", TCA_MARKER},
         false,
         TCA_EXIT_INCOMPATIBLE,
         "Error : calling program and vrktca are not compatible"},
        {"not the super-user",
         {"1", TCA_MARKER, "0", TCA_TEST_BUILDDATE, TCA_TEST_BUILDTIME},
         true,
         TCA_EXIT_INCOMPATIBLE,
         ""},
        {"other build stamps",
         {"1", TCA_MARKER, "0", "Feb 02 1999", "11:11:11"},
         false,
         TCA_EXIT_INCOMPATIBLE,
         "calling program build date : Feb 02 1999 11:11:11"},
#ifndef VRK_TCA_TEST_STAMPS
        // The stamps that switch the comparison off are a test build's: the agent that is installed refuses them.
        {"test build stamps",
         {"1", TCA_MARKER, "0", TCA_TEST_BUILDDATE, TCA_TEST_BUILDTIME},
         false,
         TCA_EXIT_INCOMPATIBLE,
         "calling program build date : Jan 01 2000 00:00:00"},
#endif
    };
    for (const Case &c : cases) {
        // Only the super-user gets past the rights check to the build stamps.
        if (std::string(c.name).find("build stamps") != std::string::npos && geteuid() != 0) continue;
        std::string err;
        EXPECT_EQ(run(c.args, &err, c.ordinary), c.status) << c.name;
        EXPECT_NE(err.find(c.text), std::string::npos) << c.name << ": " << err;
    }
}

// With the right stamps but a segment that does not exist (or is not the caller's) the agent ends at once.
TEST(AgentCommandLine, ASegmentItCannotAttachEndsIt)
{
    if (geteuid() != 0) GTEST_SKIP() << "the agent only gets this far with the super-user's rights";
    std::string err;
    EXPECT_EQ(run({"2147483000", TCA_MARKER, "0", tcaBuildDate, tcaBuildTime}, &err, false), TCA_EXIT_NO_SEGMENT);
}

} // namespace
