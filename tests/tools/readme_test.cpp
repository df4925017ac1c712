// The README's "Using it" section run as its readers run it: its sh blocks, taken from the README itself, in
// order, by root and by an ordinary user, each from a fresh home directory and in a clone of his own. The
// ordinary user's clone is a copy of the source tree that he owns and builds himself; root's clone is the
// build under test. A block that the README has root run (its first line "# as root (FORM), in root's own
// clone") is typed into FORM, sudo -i, from the reader's own shell, after a cd to root's clone; a block that
// the README says may be run again runs twice. Between blocks the test only waits, bounded, for what a person
// would wait for (the server's port line, the second scheduled event, a stopped server).
//
// Each run has network, process and mount namespaces of its own: the README's fixed port is free, nothing else
// on the machine is reached, and what a run left in the background ends with it. /usr, /etc, /var and /root
// are overlays whose changes live in the run's memory only, so that root's installation into /usr/zoma and
// /etc/zoma and the ordinary user's sudo rule never reach the machine.
#include "tests/support/extcmd.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string binaryDir()
{
    const char *bin = getenv("VRK_BINARY_DIR");
    return bin ? bin : VRK_BINARY_DIR;
}

constexpr const char *kAgain = "This block may be run again";
constexpr const char *kRootMark = "# as root (";

struct Block {
    std::string text;
    bool again = false;   // the prose before it says it may be run again
    std::string rootForm; // the form that opens root's shell, for root's blocks; empty for the reader's own
};

// The sh blocks of the README's "Using it" section, in order.
std::vector<Block> usingItBlocks()
{
    std::istringstream in(vrktest::readText(std::string(VRK_SOURCE_DIR) + "/README.md"));
    std::vector<Block> blocks;
    std::string line, prose;
    Block block;
    bool inSection = false, inBlock = false;
    while (std::getline(in, line)) {
        if (!inBlock && line.rfind("## ", 0) == 0) inSection = line == "## Using it";
        if (!inSection) continue;
        if (!inBlock && line == "```sh") {
            inBlock = true;
            block = Block{};
            block.again = prose.find(kAgain) != std::string::npos;
        } else if (inBlock && line == "```") {
            inBlock = false;
            prose.clear();
            if (block.text.rfind(kRootMark, 0) == 0) {
                const size_t from = strlen(kRootMark), to = block.text.find(')');
                if (to != std::string::npos) block.rootForm = block.text.substr(from, to - from);
            }
            blocks.push_back(block);
        } else if (inBlock) {
            block.text += line + "\n";
        } else {
            prose += line + " ";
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
        wait += "vrktest_wait 'test -s ~/vrk/server.out -a ~/vrk/server.out -nt ~/vrk/server.pid' 'port line' 60\n";
    if (block.find("vrkc schedule") != std::string::npos)
        // The first event runs at once, the second a minute later.
        wait += "vrktest_wait '[ \"$(grep -c \"Scheduled event .* completed\" ~/vrk/log/vrksched.log)\" -ge 2 ]' "
                "'second scheduled event' 240\n";
    if (block.find("kill \"$(cat ~/vrk/server.pid)\"") != std::string::npos)
        wait += "vrktest_wait '! kill -0 \"$(cat ~/vrk/server.pid)\"' 'end of the server' 60\n";
    return wait;
}

struct Reader {
    const char *name;
    uid_t uid;
};

struct RunResult {
    int status;
    std::string output; // the shell's trace and output, then the schedule log and the server log
};

int shell(const std::string &command) { return vrktest::runProgram({"sh", "-c", command}, "", ""); }

std::string inQuotes(const std::string &path) { return "'" + path + "'"; }

// A clone of root's: the build under test, with what the README's blocks use of the source tree beside it.
bool rootsClone(const std::string &dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const char *entry : {"Makefile", "tools", "doc"})
        fs::create_symlink(std::string(VRK_SOURCE_DIR) + "/" + entry, dir + "/" + entry, ec);
    fs::create_directory_symlink(binaryDir(), dir + "/build", ec);
    return !ec;
}

// The ordinary user's own clone: the source tree's files as git knows them (tracked and new ones), copied and
// given to him; he builds it himself.
bool usersClone(const std::string &dir, uid_t user)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string list = dir + ".files";
    if (shell("cd " + inQuotes(VRK_SOURCE_DIR) + " && git ls-files -z --cached --others --exclude-standard >" +
              inQuotes(list)) != 0)
        return false;
    // Files deleted in the working tree but not yet in git are not there to copy.
    std::string names = vrktest::readText(list), present;
    for (size_t at = 0; at < names.size();) {
        const size_t end = names.find('\0', at);
        const std::string name = names.substr(at, end - at);
        std::error_code ec;
        if (fs::symlink_status(std::string(VRK_SOURCE_DIR) + "/" + name, ec).type() != fs::file_type::not_found)
            present += name + '\0';
        at = end == std::string::npos ? names.size() : end + 1;
    }
    std::ofstream(list, std::ios::binary) << present;
    const std::string owner = std::to_string(user) + ":" + std::to_string(user);
    return shell("cd " + inQuotes(VRK_SOURCE_DIR) + " && tar --null -T " + inQuotes(list) + " -cf - | tar -C " +
                 inQuotes(dir) + " -xf - && chown -R " + owner + " " + inQuotes(dir)) == 0;
}

// Runs the blocks as the reader: one shell of his, in his clone, from which root's blocks go to root's shell.
RunResult runAs(const vrktest::TempDir &temp, const Reader &reader)
{
    const std::string root = temp.file("r"), home = root + "/home", rootClone = root + "/rootclone",
                      layers = root + "/layers";
    fs::create_directories(home);
    fs::create_directories(layers);
    chmod(temp.file("").c_str(), 0755);
    chmod(root.c_str(), 0755);
    if (!rootsClone(rootClone)) return {-1, "cannot make root's clone"};
    std::string clone = rootClone;
    if (reader.uid != 0) {
        clone = home + "/src/vrk";
        if (!usersClone(clone, reader.uid)) return {-1, "cannot copy the source tree into the user's clone"};
        if (shell("chown -R " + std::to_string(reader.uid) + ":" + std::to_string(reader.uid) + " " + inQuotes(home)) !=
            0)
            return {-1, "cannot give the home directory away"};
    }

    std::string script =
        "set -ex\n"
        "vrktest_wait() {\n"
        "  set +x; n=0\n"
        "  until eval \"$1\" 2>/dev/null; do\n"
        "    n=$((n + 1)); [ $n -le $(($3 * 10)) ] || { echo \"vrktest: no $2 in $3 s\" >&2; exit 1; }\n"
        "    sleep 0.1\n"
        "  done; set -x\n"
        "}\n"
        "cd " +
        inQuotes(clone) + "\n";
    for (const Block &block : usingItBlocks()) {
        std::string run = block.text;
        if (!block.rootForm.empty())
            run = block.rootForm + " <<'VRKTEST_ROOTS_BLOCK'\nset -ex\ncd " + inQuotes(rootClone) + "\n" + block.text +
                  "VRKTEST_ROOTS_BLOCK\n";
        run += waitAfter(block.text);
        script += run;
        if (block.again) script += run;
    }
    const std::string path = root + "/using-it.sh", out = root + "/out";
    std::ofstream(path) << script;

    // The namespaces' set-up, as root, then the reader's shell with what a login gives him.
    const std::string who = reader.uid == 0 ? ""
                                            : "setpriv --reuid=" + std::to_string(reader.uid) +
                                                  " --regid=" + std::to_string(reader.uid) + " --clear-groups ";
    std::string setup = "set -e; mount -t tmpfs vrktest " + inQuotes(layers) + "; ";
    for (const char *dir : {"usr", "etc", "var", "root"})
        setup += std::string("mkdir ") + inQuotes(layers + "/" + dir) + " " + inQuotes(layers + "/" + dir + ".work") +
                 "; mount -t overlay vrktest -o lowerdir=/" + dir + ",upperdir=" + layers + "/" + dir +
                 ",workdir=" + layers + "/" + dir + ".work /" + dir + "; ";
    if (reader.uid != 0)
        setup += std::string("echo '") + reader.name +
                 " ALL=(ALL:ALL) NOPASSWD: ALL' >/etc/sudoers.d/vrktest; chmod 440 /etc/sudoers.d/vrktest; ";
    setup += "ip link set lo up; exec " + who + "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + home +
             " LANG=C.UTF-8 sh " + path;
    std::ofstream(root + "/setup.sh") << setup << "\n";
    const std::string command = "exec timeout -k 5 1200 unshare --mount --propagation private --net --pid --fork "
                                "--mount-proc sh " +
                                inQuotes(root + "/setup.sh") + " >" + inQuotes(out) + " 2>&1";
    const int status = shell(command);
    return {status, vrktest::readText(out) + "\n" + vrktest::readText(home + "/vrk/log/vrksched.log") + "\n" +
                        vrktest::readText(home + "/vrk/server/server.log")};
}

void readsAsTheReaderDoes(const Reader &reader)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root: namespaces of its own and a second user";
    ASSERT_EQ(access("/usr/bin/sudo", X_OK), 0) << "sudo is missing: tools/install-deps installs it";
    const std::vector<Block> blocks = usingItBlocks();
    ASSERT_FALSE(blocks.empty()) << "README.md has no sh blocks under \"## Using it\"";
    ASSERT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const Block &b) { return !b.rootForm.empty(); }))
        << "README.md has no block that root runs";

    vrktest::TempDir temp;
    ASSERT_TRUE(temp.ok());
    RunResult r = runAs(temp, reader);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string said[] = {
        "KVL4955I Total number of objects restored:    2\n",
        "all data came back\n",
        std::string("User name:                ") + reader.name + "\n",
        // The scheduled incremental sent the one file written after the first backup, the next one nothing.
        "Total number of objects backed up:   1\n",
        "Schedule Name: MINUTELY\n",
    };
    for (const std::string &text : said) EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    size_t events = 0;
    for (size_t at = r.output.find("Scheduled event 'MINUTELY' completed successfully."); at != std::string::npos;
         at = r.output.find("Scheduled event 'MINUTELY' completed successfully.", at + 1))
        ++events;
    EXPECT_GE(events, 2u) << r.output;
    // The help under Debian's default locale is the English one, plain in a file; the sample init file
    // registers its nodes where they can work.
    for (const char *unwanted : {"KVL1110E", "\033[", "no active policy set"})
        EXPECT_EQ(r.output.find(unwanted), std::string::npos) << unwanted << "\n" << r.output;
    // The installation in the user's home stays his, its agent an ordinary program.
    struct stat agent {};
    ASSERT_EQ(stat(temp.file("r/home/vrk/vrktca").c_str(), &agent), 0);
    if (reader.uid != 0) {
        EXPECT_EQ(agent.st_uid, reader.uid);
        EXPECT_EQ(agent.st_mode & S_ISUID, 0u);
    }
}

TEST(ReadmeUsingIt, RootInItsOwnClone) { readsAsTheReaderDoes({"root", 0}); }

TEST(ReadmeUsingIt, AnOrdinaryUserInHisOwnClone)
{
    const passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    readsAsTheReaderDoes({"nobody", nobody->pw_uid});
}

} // namespace
