// vrkc as an ordinary user (uid 65534) whose sessions the trusted agent serves, against a root-owned
// installation in the test directory (vrkc and the agent set-user-id root beside it, root's vrk.sys and message
// repository, the password directory root's): a backup goes through the agent, root's files stay out of reach
// of a restore that asks for root's copies, and the user's schedule runs one event after another, each in a
// session with an agent of its own. Needs the super-user; skips otherwise.
#include "tests/client/comclc/vrkcfixture.h"
#include "tests/support/ordinaryuser.h"
#include "tests/support/tcainstall.h"
#include <filesystem>
#include <grp.h>

using termtest::format;

namespace {

namespace fs = std::filesystem;

class OrdinaryUser : public vrkcfixture::Program {
protected:
    std::string bin, programs, pwdir;

    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "a set-user-id agent of the super-user needs the super-user";
        Program::SetUp();
        if (HasFatalFailure()) return;
        // The user writes his logs, trace and restored files in the test directory.
        ASSERT_EQ(chmod(dir.file("").c_str(), 0777), 0);
        bin = dir.file("bin");
        programs = bin + "/programs/";
        pwdir = dir.file("pw/");
        ASSERT_TRUE(tcainstall::rootDirectory(programs, 0755));
        ASSERT_TRUE(tcainstall::rootDirectory(pwdir, 0700));
        ASSERT_TRUE(tcainstall::rootCopy(vrkcfixture::programPath(), programs + "vrkc", 0755));
        ASSERT_TRUE(tcainstall::installAgent(programs));
        ASSERT_TRUE(tcainstall::storePassword(pwdir + "SRV1", "secret1"));
        stanzaOptions = "   PASSWORDACCESS GENERATE\n   PASSWORDDIR " + pwdir + "\n";
    }
    // The server, and the installation's vrk.sys beside the agent: the same stanza as the user's.
    void startInstalled(const std::string &init)
    {
        startServer(init);
        ASSERT_TRUE(tcainstall::rootFile(programs + "vrk.sys", textOf(dir.file("vrk.sys")), 0644));
    }
    static std::string textOf(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The next runs as root (false) or as the ordinary user, with the installed programs.
    void asUser(bool ordinary)
    {
        beforeExec = [this, ordinary] {
            setenv("VRK_BINARY_DIR", bin.c_str(), 1);
            if (ordinary && (setgroups(0, nullptr) != 0 || setgid(ordinaryuser::kNogroup) != 0 ||
                             setuid(ordinaryuser::kNobody) != 0))
                _exit(125);
        };
    }
    // Verb-log lines of the server that received a verb of that name.
    size_t received(const std::string &name) const
    {
        size_t n = 0;
        for (const std::string &l : server.verbLog())
            if (l.find(" in ") != std::string::npos && l.find(" " + name + " ") != std::string::npos) ++n;
        return n;
    }
    bool awaitReceived(const std::string &name, size_t count, int ms) const
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (received(name) >= count) return true;
            usleep(20000);
        }
        return false;
    }
};

// The ordinary user's backup of his own file goes through the agent, signed on with his login name as owner.
TEST_F(OrdinaryUser, BacksUpThroughTheAgent)
{
    startInstalled(vrkcfixture::kOneNode);
    const std::string file = dir.file("mine.txt");
    std::ofstream(file) << "the user's own";
    ASSERT_EQ(chown(file.c_str(), ordinaryuser::kNobody, ordinaryuser::kNogroup), 0);
    asUser(true);
    termtest::PipeRun r = run({"selective", file});
    EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err << errorLog();
    bool stored = false;
    for (const std::string &l : server.verbLog())
        stored |= l.find(" BackIns ") != std::string::npos && l.find("ll=mine.txt") != std::string::npos &&
                  l.find("owner=nobody") != std::string::npos;
    EXPECT_TRUE(stored);
}

// Root's backup of a file in a directory only root may enter: the ordinary user's restore that asks for root's
// copies gets none.
TEST_F(OrdinaryUser, CannotRestoreRootsFiles)
{
    startInstalled(vrkcfixture::kOneNode);
    const std::string rootOnly = dir.file("rootonly"), loot = dir.file("loot");
    ASSERT_TRUE(tcainstall::rootDirectory(rootOnly, 0700));
    ASSERT_TRUE(tcainstall::rootFile(rootOnly + "/secret.txt", "root's secret", 0600));
    fs::create_directories(loot);
    ASSERT_EQ(chown(loot.c_str(), ordinaryuser::kNobody, ordinaryuser::kNogroup), 0);
    asUser(false);
    termtest::PipeRun r = run({"selective", rootOnly + "/secret.txt"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;

    asUser(true);
    r = run({"restore", rootOnly + "/*", loot + "/", "-fromowner=root", "-replace=all"});
    EXPECT_NE((r.out + r.err).find(format(1092)), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(fs::exists(loot + "/secret.txt")) << textOf(loot + "/secret.txt");
    EXPECT_TRUE(fs::is_empty(loot));
}

// An ordinary user's scheduler runs three events due now one after another; each event's session has an agent
// of its own, started after the previous one ended.
TEST_F(OrdinaryUser, ScheduleRunsThreeEventsInARow)
{
    std::string init = vrkcfixture::kOneNode;
    for (const char *name : {"E1", "E2", "E3"})
        init += std::string("DEFINE SCHEDULE STANDARD ") + name + " ACTION COMMAND OBJECTS \"touch ran-" + name +
                "\"\nDEFINE ASSOCIATION STANDARD " + name + " NODE1\n";
    stanzaOptions += "   SCHEDLOGNAME " + dir.file("sched.log") + "\n   TESTFLAGS SCHEDMINUTE:20\n";
    startInstalled(init);
    asUser(true);
    vrkcfixture::Interactive child;
    ASSERT_TRUE(startInteractive(child, {"schedule"}));
    const bool all = awaitReceived("CSResults", 3, 60000);
    child.signal(SIGTERM);
    child.finish(5000);
    EXPECT_TRUE(all) << child.out << child.err << errorLog();
    for (const char *name : {"E1", "E2", "E3"})
        EXPECT_TRUE(fs::exists(dir.file(std::string("ran-") + name))) << name << "\n" << child.out;
    EXPECT_EQ(child.err.find(format(1029)), std::string::npos) << child.err;
    EXPECT_GE(received("CSQryPending"), 3u);
}

} // namespace
