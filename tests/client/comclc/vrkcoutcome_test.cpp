// Every outcome of vrkc and vrkadmc told truthfully, as a script or a new user meets it: one row per case, each
// with the exit status a script can rely on and the texts that must (and must not) say what happened. A name
// that matched nothing, a question that no one can answer, a session lost while a file space is looked up, an
// option the command line cannot take or a value it does not know, an option file that is missing or in
// error, a restore destination that cannot be made, and times that the stored attributes cannot hold.
#include "tests/client/comclc/vrkcfixture.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>

using termtest::format;

namespace {

namespace fs = std::filesystem;

// The super-user's children may not write where the directory's mode forbids it, as anybody else.
void withoutWriteOverride()
{
    if (geteuid() != 0) return;
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
}

// The start of a message's text up to the insert given as "@": for a text whose later inserts the test does
// not fix.
std::string upTo(const std::string &text)
{
    const size_t at = text.find('@');
    return at == std::string::npos ? text : text.substr(0, at);
}

class Outcomes : public vrkcfixture::TreeProgram {
protected:
    const std::string kAdmin = "REGISTER ADMIN boss bosspw\n";

    // vrkadmc with the test's option files, standard input at its end.
    termtest::PipeRun vrkadmc(const std::vector<std::string> &words) { return runProgram("admin/vrkadmc", words); }
    // The count of verbs the server read in the last run up to its first verb of that name, 0 when none came.
    size_t readUpTo(const std::string &name) const
    {
        size_t count = 0;
        for (const std::string &l : verbLinesSince(logMark)) {
            if (l.find(" in ") == std::string::npos) continue;
            ++count;
            if (l.find(" " + name + " ") != std::string::npos) return count;
        }
        return 0;
    }
    // Runs words once to learn where their first verb of that name comes, then again with the server set to
    // drop the session as it reads that verb.
    termtest::PipeRun lostAt(const std::string &verb, const std::vector<std::string> &words)
    {
        vrkc(words);
        const size_t n = readUpTo(verb);
        EXPECT_GT(n, 0u) << "no " << verb << " in the first run";
        termtest::PipeRun armed = vrkadmc({"-admin=boss", "-password=bosspw", "FAULT DROP AFTER " + std::to_string(n)});
        EXPECT_TRUE(armed.exited(0)) << armed.out << armed.err;
        return vrkc(words);
    }
};

TEST_F(Outcomes, StatusAndMessageSayWhatHappened)
{
    // A lost session is not opened again (the driver still waits ten seconds for data after the close).
    stanzaOptions += "   COMMRESTARTDURATION 0\n";
    startServer(vrkcfixture::kOneNode + kAdmin);
    file("/a.txt", "alpha");
    ASSERT_TRUE(vrkc({"selective", tree + "/a.txt"}).exited(0));
    const std::string a = tree + "/a.txt", nosuch = tree + "/nosuch", ro = dir.file("ro");
    ASSERT_EQ(mkdir(ro.c_str(), 0555), 0);
    const std::string sys = dir.file("vrk.sys"), sample = sys + ".smp";
    std::ifstream current(sys);
    const unsigned bogusLine = static_cast<unsigned>(std::count(std::istreambuf_iterator<char>(current), {}, '\n')) + 1;

    struct Row {
        std::string point;
        std::function<termtest::PipeRun()> run;
        int status;
        std::vector<std::string> shown = {}, notShown = {}, logged = {};
    };
    const Row rows[] = {
        {"selective of a name that matches nothing in the file space's root",
         [&] {
             return vrkc({"selective", nosuch});
         },
         4,
         {format(1092), format(1804, nosuch.c_str())},
         {format(11331, nosuch.c_str())}},
        {"the same beside an operand that exists",
         [&] {
             return vrkc({"selective", nosuch, a});
         },
         4,
         {format(1804, nosuch.c_str()), format(11331, a.c_str())}},
        {"archive of a name that matches nothing",
         [&] {
             return vrkc({"archive", tree + "/nodir/nosuch"});
         },
         4,
         {format(1092), format(1803, (tree + "/nodir/nosuch").c_str())}},
        {"restore's replace question with standard input at its end",
         [&] {
             return vrkc({"restore", a});
         },
         4,
         {format(11411, a.c_str())},
         {format(1074)},
         {format(11411, a.c_str())}},
        {"the access-denied question with standard input at its end",
         [&] {
             chmod(a.c_str(), 0);
             beforeExec = withoutWriteOverride;
             termtest::PipeRun r = vrkc({"restore", a, "-replace=yes"});
             beforeExec = nullptr;
             chmod(a.c_str(), 0644);
             return r;
         },
         4,
         {format(11412, a.c_str())},
         {format(1074)}},
        {"query backup whose session is lost while the file space is looked up",
         [&] {
             return lostAt("FSQry", {"query", "backup", tree + "/*"});
         },
         241,
         {format(1017)},
         {upTo(format(1084, "@"))}},
        {"restore whose session is lost while the file space is looked up",
         [&] {
             return lostAt("FSQry", {"restore", a, dir.file("out") + "/"});
         },
         241,
         {format(1017)},
         {upTo(format(1084, "@"))}},
        {"set password with a new password of 65 characters",
         [&] {
             return vrkc({"set", "password", "secret1", std::string(65, 'n')});
         },
         1,
         {format(1101, 64u)}},
        {"an option that only the system option file takes",
         [&] {
             return vrkc({"query", "session", "-tcpport=1500"});
         },
         240,
         {format(1060, "-tcpport")},
         {format(1107, "-tcpport")}},
        {"a value that an option does not take",
         [&] {
             return vrkc({"incremental", tree, "-subdir=maybe"});
         },
         240,
         {format(1062, "maybe", "-subdir")},
         {format(1107, "-subdir")}},
        {"the system option file missing beside the installation's sample",
         [&] {
             fs::rename(sys, sample);
             termtest::PipeRun r = vrkc({"query", "session"});
             fs::rename(sample, sys);
             return r;
         },
         255,
         {format(1035, sys.c_str()), format(1068, sample.c_str(), sys.c_str())}},
        {"vrkadmc with an error in its option file",
         [&] {
             std::ofstream(sys, std::ios::app) << "   BOGUSKEY 3\n";
             termtest::PipeRun r = vrkadmc({"-admin=boss", "-password=bosspw", "query", "node"});
             writeOptions();
             return r;
         },
         255,
         {format(1036, "BOGUSKEY", sys.c_str(), bogusLine, "   BOGUSKEY 3"), format(1038)}},
        {"a restore destination whose directory cannot be made",
         [&] {
             beforeExec = withoutWriteOverride;
             termtest::PipeRun r = vrkc({"restore", a, ro + "/sub/"});
             beforeExec = nullptr;
             return r;
         },
         255,
         {format(1069, (ro + "/sub").c_str(), strerror(EACCES))},
         {upTo(format(14028, "@", "", ""))}},
        {"a restore whose objects' directory cannot be made",
         [&] {
             beforeExec = withoutWriteOverride;
             termtest::PipeRun r = vrkc({"restore", tree + "/*", ro + "/sub2/", "-subdir=yes"});
             beforeExec = nullptr;
             return r;
         },
         4,
         {upTo(format(14040, (ro + "/sub2").c_str(), strerror(EACCES), "@", "", ""))},
         {upTo(format(14028, "@", "", ""))}},
        {"a file whose time the stored attributes cannot hold",
         [&] {
             file("/future.txt", "from 2040");
             const struct timespec when[2] = {{2208988800, 0}, {2208988800, 0}}; // 2040-01-01
             utimensat(AT_FDCWD, (tree + "/future.txt").c_str(), when, 0);
             return vrkc({"selective", tree + "/future.txt"});
         },
         0,
         {},
         {},
         {format(14041, (tree + "/future.txt").c_str(), "", "")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.point);
        fs::remove(dir.file("vrkerror.log"));
        termtest::PipeRun r = row.run();
        const std::string said = r.out + r.err, log = errorLog();
        EXPECT_TRUE(r.exited(row.status)) << "status " << r.status << "\n" << said;
        for (const std::string &text : row.shown) EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
        for (const std::string &text : row.notShown) EXPECT_EQ(said.find(text), std::string::npos) << text;
        for (const std::string &text : row.logged) EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    }
}

} // namespace
