// The README's "Using it" section run as a new user runs it: its sh blocks, taken from the README itself, in
// order from a fresh home directory and a directory that looks like the clone (build, doc), as root, and as an
// ordinary user who has root run the block that begins with `su` (storing the node's password, setting up the
// trusted agent). Between blocks the test only waits, bounded, for what a person would wait for (the server's
// port line, the scheduled event, a stopped server). Each run has network and process namespaces of its own:
// the README's fixed port is free, nothing else on the machine is reached, and what a run left in the
// background ends with it; /proc is mounted anew for the process namespace, so that the run's programs (and a
// sanitizer's leak check) see their own.
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <algorithm>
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

// The sh blocks of the README's "Using it" section, in order.
std::vector<std::string> usingItBlocks()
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
            blocks.push_back(block);
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    return blocks;
}

// A block that the README has root run: an ordinary user hands it to root.
bool rootsBlock(const std::string &block) { return block.rfind("su root -c ", 0) == 0; }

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

// Runs the blocks in a fresh home: user 0 runs all of them, any other user all but root's, which root runs in
// between. Consecutive blocks of one runner share one shell; each later shell takes over the exported
// variables of the one before, as a person's terminal keeps them while root types its part.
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

    const std::string header =
        "set -ex\n"
        "vrktest_wait() {\n"
        "  set +x; n=0\n"
        "  until eval \"$1\" 2>/dev/null; do\n"
        "    n=$((n + 1)); [ $n -le 1200 ] || { echo \"vrktest: no $2 in 120 s\" >&2; exit 1; }\n"
        "    sleep 0.1\n"
        "  done; set -x\n"
        "}\n";
    const std::string envFile = home + "/.vrktest-env", out = root + "/out";
    const std::string asUser = "setpriv --reuid=" + std::to_string(user) + " --regid=" + std::to_string(user) +
                               " --clear-groups ";
    std::vector<std::string> shells; // each: who runs it, then its script's path
    std::string script;
    bool scriptAsRoot = false;
    auto endShell = [&] {
        if (script.empty()) return;
        const std::string path = root + "/using-it-" + std::to_string(shells.size()) + ".sh";
        std::ofstream(path) << header << (shells.empty() ? "" : ". '" + envFile + "'\n") << script
                            << "set +x\nexport -p >'" << envFile << "'\n";
        shells.push_back((scriptAsRoot ? std::string() : asUser) +
                         "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + home + " LANG=C sh " + path);
        script.clear();
    };
    for (const std::string &block : usingItBlocks()) {
        const bool asRoot = user == 0 || rootsBlock(block);
        if (asRoot != scriptAsRoot) endShell();
        scriptAsRoot = asRoot;
        script += block + waitAfter(block);
    }
    endShell();
    std::string run = "ip link set lo up";
    for (const std::string &shell : shells) run += " && " + shell;
    const std::string command = "cd '" + clone +
                                "' && exec timeout -k 5 240 unshare --net --pid --fork --mount-proc sh -c '" + run +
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
    const std::vector<std::string> blocks = usingItBlocks();
    ASSERT_TRUE(std::any_of(blocks.begin(), blocks.end(), rootsBlock)) << "README.md has no block that root runs";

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
        // The scheduled incremental sent the one file written after the first backup.
        const std::string said[] = {"KVL4955I Total number of objects restored:    2\n", "all data came back\n",
                                    std::string("User name:                ") + who.name + "\n",
                                    "Scheduled event 'NIGHTLY' completed successfully.\n",
                                    "Total number of objects backed up:   1\n"};
        for (const std::string &text : said)
            EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    }
}

} // namespace
