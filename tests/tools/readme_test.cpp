// The README's "Using it" section run as a new user runs it: its sh blocks, taken from the README itself, in
// one shell from a fresh home directory and a directory that looks like the clone (build, doc), as root, and as
// an ordinary user up to the schedule (whose stored password needs root's trusted agent). Between blocks the
// test only waits, bounded, for what a person would wait for (the server's port line, the scheduled event, a
// stopped server). Each run has network and process namespaces of its own: the README's fixed port is free,
// nothing else on the machine is reached, and what a run left in the background ends with it; /proc is mounted
// anew for the process namespace, so that the run's programs (and a sanitizer's leak check) see their own.
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string binaryDir()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return bin ? bin : VRK_BINARY_DIR;
}

// The sh blocks of the README's "Using it" section, in order; with beforeSchedule only those before the one
// that turns to PASSWORDACCESS GENERATE.
std::vector<std::string> usingItBlocks(bool beforeSchedule = false)
{
    std::istringstream in(vrktest::readText(std::string(VRK_SOURCE_DIR) + "/README.md"));
    std::vector<std::string> blocks;
    std::string line, block;
    bool inSection = false, inBlock = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Using it";
        if (!inSection) continue;
        if (!inBlock && line == "```sh") {
            inBlock = true;
            block.clear();
        } else if (inBlock && line == "```") {
            inBlock = false;
            if (beforeSchedule && block.find("PASSWORDACCESS GENERATE") != std::string::npos) break;
            blocks.push_back(block);
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    return blocks;
}

// What the test waits for after a block, as shell lines (each wait bounded).
std::string waitAfter(const std::string &block)
{
    std::string wait;
    if (block.find("vrktestsrv ") != std::string::npos)
        // The port line of this start: server.out written after the pid file (a restart finds the old one).
        wait += "vrktest_wait 'test -s ~/vrk/server.out -a ~/vrk/server.out -nt ~/vrk/server.pid' 'port line'\n";
    if (block.find("vrkc schedule") != std::string::npos)
        wait += "vrktest_wait \"grep -q \\\"Scheduled event 'NIGHTLY' completed\\\" ~/vrk/log/vrksched.log\" "
                "'scheduled event'\n";
    if (block.find("kill \"$(cat ~/vrk/server.pid)\"") != std::string::npos)
        wait += "vrktest_wait '! kill -0 \"$(cat ~/vrk/server.pid)\"' 'end of the server'\n";
    return wait;
}

struct RunResult {
    int status;
    std::string output; // the shell's trace and output, then the schedule log
};

// Runs the blocks in a fresh home; user 0 runs all of them as root, any other user those before the schedule.
RunResult runAs(const vrktest::TempDir &temp, uid_t user)
{
    namespace fs = std::filesystem;
    const std::string root = temp.file("r"), home = root + "/home", clone = root + "/clone";
    fs::create_directories(home);
    fs::create_directories(clone);
    fs::create_directory_symlink(binaryDir(), clone + "/build");
    fs::create_directory_symlink(std::string(VRK_SOURCE_DIR) + "/doc", clone + "/doc");
    chmod(temp.file("").c_str(), 0755);
    chmod(root.c_str(), 0755);
    if (user != 0 && chown(home.c_str(), user, user) != 0) return {-1, "cannot give the home directory away"};

    std::string script = "set -ex\n"
                         "vrktest_wait() {\n"
                         "  set +x; n=0\n"
                         "  until eval \"$1\" 2>/dev/null; do\n"
                         "    n=$((n + 1)); [ $n -le 1200 ] || { echo \"vrktest: no $2 in 120 s\" >&2; exit 1; }\n"
                         "    sleep 0.1\n"
                         "  done; set -x\n"
                         "}\n";
    for (const std::string &block : usingItBlocks(user != 0)) script += block + waitAfter(block);
    const std::string scriptPath = root + "/using-it.sh", out = root + "/out";
    std::ofstream(scriptPath) << script;

    const std::string as = user == 0 ? ""
                                     : "setpriv --reuid=" + std::to_string(user) + " --regid=" + std::to_string(user) +
                                           " --clear-groups ";
    const std::string command = "cd '" + clone +
                                "' && exec timeout -k 5 240 unshare --net --pid --fork --mount-proc sh -c " +
                                "'ip link set lo up && exec " + as +
                                "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + home + " LANG=C sh " + scriptPath +
                                "' >" + out + " 2>&1";
    // cmake --install writes its manifest into the build directory, which an ordinary user's own clone has
    // writable; here the build belongs to root, so the user is lent that one file for the run.
    const std::string manifest = binaryDir() + "/install_manifest.txt";
    std::ofstream(manifest, std::ios::app).close();
    if (user != 0 && chown(manifest.c_str(), user, user) != 0) return {-1, "cannot lend " + manifest};
    int status = vrktest::runProgram({"sh", "-c", command}, "", "");
    if (user != 0 && chown(manifest.c_str(), 0, 0) != 0) ADD_FAILURE() << "cannot take " << manifest << " back";
    return {status, vrktest::readText(out) + "\n" + vrktest::readText(home + "/vrk/log/vrksched.log")};
}

TEST(ReadmeUsingIt, RunsWordForWordAsRootAndAsAnOrdinaryUser)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root: namespaces of its own and a second user";
    ASSERT_FALSE(usingItBlocks().empty()) << "README.md has no sh blocks under \"## Using it\"";
    ASSERT_LT(usingItBlocks(true).size(), usingItBlocks().size()) << "no block turns to PASSWORDACCESS GENERATE";

    struct Who {
        const char *name;
        uid_t uid;
    };
    for (const Who &who : {Who{"root", 0}, Who{"nobody", 65534}}) {
        SCOPED_TRACE(who.name);
        vrktest::TempDir temp;
        ASSERT_TRUE(temp.ok());
        RunResult r = runAs(temp, who.uid);
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<std::string> said = {"KVL4955I Total number of objects restored:    2\n", "all data came back\n",
                                         std::string("User name:                ") + who.name + "\n"};
        if (who.uid == 0) {
            // The scheduled incremental sent the one file written after the first backup.
            said.push_back("Scheduled event 'NIGHTLY' completed successfully.\n");
            said.push_back("Total number of objects backed up:   1\n");
        }
        for (const std::string &text : said)
            EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    }
}

} // namespace
