// vrkc's RESTORE, RETRIEVE and DELETE ARCHIVE end to end against the loopback test server, the test tree being
// a file space of its own (VIRTUALMOUNTPOINT): a tree of every kind of object backed up by INCREMENTAL and
// restored to an empty directory, compressed and not, equal in contents, modes, times, link targets and link
// counts; REPLACE NO and ALL and the replace question answered from batch input and at a terminal; a restore
// at a point in time between three backups; inactive and latest versions, the date windows and a preserve-path
// mode; a full disk asked about for each object; copies stored under names that climb out of the destination;
// an interrupt in the middle of an object and the temporary file a killed restore leaves; two restores of one
// object at once, the second run to its end or killed; a link re-pointed
// between backups; a request that matches nothing; a retrieve by description and the deletion of archive
// copies, of a whole file space each copy once.
#include "tests/client/comclc/vrkcfixture.h"
#include "common/ba/txnblock.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/confirm.h"
#include "common/cu/cufs.h"
#include "common/cu/cutxn.h"
#include "common/cu/sdsend.h"
#include "common/filem/filespec.h"
#include "common/fio/fiosafe.h"
#include "common/opt/optobj.h"
#include "common/unx/pssec.h"
#include "tests/support/sendsupport.h"
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

using termtest::format;

namespace {

namespace fs = std::filesystem;

const std::string kInit = "REGISTER NODE NODE1 secret1\n"
                          "DEFINE DOMAIN D\nDEFINE POLICYSET D S\nDEFINE MGMTCLASS D S C\n"
                          "DEFINE COPYGROUP D S C TYPE BACKUP VEREXISTS 5\nDEFINE COPYGROUP D S C TYPE ARCHIVE\n"
                          "ASSIGN DEFMGMTCLASS D S C\nACTIVATE POLICYSET D S\nUPDATE NODE NODE1 DOMAIN D\n";

std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every difference between two trees in type, mode, modification time, link count, size, contents and link
// target, one line each, relative names; hard links of one tree must be hard links in the other.
std::vector<std::string> differences(const std::string &a, const std::string &b)
{
    std::vector<std::string> found;
    std::map<ino_t, std::string> inodesA;
    std::map<std::string, ino_t> inodeOfB;
    auto compare = [&](const std::string &rel) {
        struct stat x, y;
        if (lstat((a + rel).c_str(), &x) != 0) return found.push_back(rel + ": missing in the source");
        if (lstat((b + rel).c_str(), &y) != 0) return found.push_back(rel + ": missing");
        if (x.st_mode != y.st_mode) found.push_back(rel + ": mode");
        if (x.st_mtime != y.st_mtime) found.push_back(rel + ": modification time");
        if (x.st_nlink != y.st_nlink) found.push_back(rel + ": link count");
        if (S_ISREG(x.st_mode) && (x.st_size != y.st_size || contents(a + rel) != contents(b + rel)))
            found.push_back(rel + ": contents");
        if (S_ISLNK(x.st_mode) && fs::read_symlink(a + rel) != fs::read_symlink(b + rel))
            found.push_back(rel + ": link target");
        if (S_ISREG(x.st_mode) && x.st_nlink > 1) {
            auto [it, fresh] = inodesA.insert({x.st_ino, rel});
            if (!fresh && inodeOfB[it->second] != y.st_ino) found.push_back(rel + ": not linked to " + it->second);
            inodeOfB[rel] = y.st_ino;
        }
    };
    compare("");
    for (auto it = fs::recursive_directory_iterator(a); it != fs::recursive_directory_iterator(); ++it)
        compare(it->path().string().substr(a.size()));
    for (auto it = fs::recursive_directory_iterator(b); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().string().substr(b.size());
        if (!fs::exists(fs::symlink_status(a + rel))) found.push_back(rel + ": not in the source");
    }
    return found;
}

// Names below dir that a restore left under a temporary name.
std::vector<std::string> leftoversIn(const std::string &dir)
{
    return vrktest::namesBeginningWith(dir, FIO_TEMP_PREFIX);
}

class Restore : public vrkcfixture::Program {
protected:
    std::string tree, out;

    void SetUp() override
    {
        Program::SetUp();
        tree = dir.file("tree");
        out = dir.file("out");
        ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
        stanzaOptions = "   VIRTUALMOUNTPOINT " + tree + "\n";
    }
    void file(const std::string &rel, const std::string &text = "data")
    {
        fs::create_directories(fs::path(tree + rel).parent_path());
        std::ofstream(tree + rel, std::ios::binary) << text;
    }
    termtest::PipeRun vrkc(std::vector<std::string> words, const std::string &input = "")
    {
        words.push_back("-password=secret1");
        return run(words, input, 120000);
    }
    static std::string statistic(unsigned msgno, size_t value) { return format(msgno, std::to_string(value).c_str()); }
    // Waits (at most 20 seconds) until a restore into out is writing an object under its temporary name.
    bool awaitTemporaryFile() const
    {
        for (int waited = 0; waited < 20000; waited += 10) {
            if (!leftoversIn(out).empty()) return true;
            usleep(10000);
        }
        return false;
    }
};

TEST_F(Restore, EveryKindOfObjectComesBackAsItWas)
{
    // The server sends the objects it chooses, or the client asks for each object it listed.
    const struct {
        const char *compression;
        bool serverDriven;
    } runs[] = {{"NO", true}, {"YES", true}, {"NO", false}, {"YES", false}};
    for (const auto &run : runs) {
        const char *compression = run.compression;
        SCOPED_TRACE(std::string("compression ") + compression + (run.serverDriven ? ", server-driven" : ", by query"));
        fs::remove_all(tree);
        fs::remove_all(out);
        ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
        stanzaOptions = "   VIRTUALMOUNTPOINT " + tree + "\n   COMPRESSION " + compression + "\n" +
                        (run.serverDriven ? "" : "   TESTFLAGS DISABLENQR\n");
        startServer(kInit);
        const std::string big = [] {
            std::string s(10 * 1024 * 1024, '\0');
            for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
            return s;
        }();
        file("/empty", "");
        file("/one", "x");
        file("/k64less", std::string(65535, 'a'));
        file("/k64", std::string(65536, 'b'));
        file("/big", big);
        file("/with blanks and \xC3\xA9\xFF bytes", "name");
        file("/sub/deeper/inner", "deep");
        // Many small files, half of them random: compressed ahead of their turn, the random ones sent plain.
        std::mt19937 rng(7);
        for (int i = 0; i < 60; ++i) {
            std::string text(static_cast<size_t>(rng() % 40000), '\0');
            for (char &c : text) c = i % 2 ? static_cast<char>(rng()) : "backup restore "[rng() % 15];
            file("/many/f" + std::to_string(i), text);
        }
        // A sparse file: a hole of a megabyte between two pieces of data.
        {
            int fd = open((tree + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
            ASSERT_EQ(pwrite(fd, "tail", 4, 1 << 20), 4);
            close(fd);
        }
        ASSERT_EQ(mkdir((tree + "/emptydir").c_str(), 0700), 0);
        ASSERT_EQ(symlink("one", (tree + "/link").c_str()), 0);
        ASSERT_EQ(symlink("/no/such/place", (tree + "/dangling").c_str()), 0);
        file("/hard1", "linked");
        ASSERT_EQ(link((tree + "/hard1").c_str(), (tree + "/hard2").c_str()), 0);
        ASSERT_EQ(link((tree + "/hard1").c_str(), (tree + "/sub/hard3").c_str()), 0);
        ASSERT_EQ(mkfifo((tree + "/fifo").c_str(), 0640), 0);
        ASSERT_EQ(chmod((tree + "/one").c_str(), 0600), 0);
        ASSERT_EQ(chmod((tree + "/sub").c_str(), 0750), 0);

        termtest::PipeRun r = vrkc({"incremental", tree});
        ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
        const size_t mark = server.settledLog().size();
        r = vrkc({"restore", tree + "/*", out + "/", "-subdir=yes", "-replace=all"});
        ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(statistic(14959, 0)), std::string::npos) << r.out;
        bool serverDriven = false;
        for (const std::string &l : verbLinesSince(mark))
            serverDriven |= l.find(" in 83 NoQueryRestore ") != std::string::npos;
        EXPECT_EQ(serverDriven, run.serverDriven);
        EXPECT_EQ(differences(tree, out), std::vector<std::string>{});
        // diff compares no FIFOs; the comparison above has.
        EXPECT_EQ(vrktest::runProgram({"diff", "-r", "--no-dereference", "--exclude=fifo", tree, out}, "",
                                      dir.file("diff.txt")),
                  0)
            << contents(dir.file("diff.txt"));
        struct stat sparse;
        ASSERT_EQ(stat((out + "/sparse").c_str(), &sparse), 0);
        EXPECT_LT(sparse.st_blocks * 512, sparse.st_size) << "the hole is a hole again";
        server.stop();
    }
}

TEST_F(Restore, ReplaceRulesFromTheOptionAndTheAnswers)
{
    startServer(kInit);
    file("/a", "new a");
    file("/b", "new b");
    termtest::PipeRun r = vrkc({"incremental", tree});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    auto existing = [&] {
        fs::remove_all(out);
        fs::create_directories(out);
        std::ofstream(out + "/a") << "old a";
        std::ofstream(out + "/b") << "old b";
    };
    struct Case {
        const char *what;
        std::vector<std::string> options;
        std::string input;
        std::string a, b;
    } const cases[] = {
        {"replace no", {"-replace=no"}, "", "old a", "old b"},
        {"replace all", {"-replace=all"}, "", "new a", "new b"},
        {"asked: replace, then skip", {"-replace=prompt"}, "1\n3\n", "new a", "old b"},
        {"asked: replace all", {"-replace=prompt"}, "2\n", "new a", "new b"},
        {"asked: skip all", {"-replace=prompt"}, "4\n", "old a", "old b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        existing();
        std::vector<std::string> words = {"restore", tree + "/*", out + "/"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        r = vrkc(words, c.input);
        EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
        EXPECT_EQ(contents(out + "/a"), c.a);
        EXPECT_EQ(contents(out + "/b"), c.b);
    }
    // Aborted at the question: the run ends and the target is untouched.
    existing();
    r = vrkc({"restore", tree + "/*", out + "/", "-replace=prompt"}, "a\n");
    EXPECT_FALSE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(contents(out + "/a"), "old a");
    EXPECT_TRUE(leftoversIn(out).empty());
}

TEST_F(Restore, TheReplaceQuestionAtATerminal)
{
    startServer(kInit);
    file("/a", "new a");
    file("/b", "new b");
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    fs::create_directories(out);
    std::ofstream(out + "/a") << "old a";
    std::ofstream(out + "/b") << "old b";
    termtest::PtyChild child;
    ASSERT_TRUE(child.start([&](int) -> int {
        exec({"restore", tree + "/*", out + "/", "-replace=prompt", "-password=secret1"});
    }));
    auto pumpUntil = [&](const std::string &text) {
        for (int waited = 0; waited < 20000 && child.screen.find(text) == std::string::npos; waited += 50)
            child.pump(50);
        return child.screen.find(text) != std::string::npos;
    };
    ASSERT_TRUE(pumpUntil(termtest::onScreen(format(11422)))) << child.screen;
    child.type("2\n");
    int status = child.finish(30000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << child.screen;
    EXPECT_EQ(contents(out + "/a"), "new a");
    EXPECT_EQ(contents(out + "/b"), "new b");
    size_t asked = 0;
    for (size_t at = child.screen.find(termtest::onScreen(format(11422))); at != std::string::npos;
         at = child.screen.find(termtest::onScreen(format(11422)), at + 1))
        ++asked;
    EXPECT_EQ(asked, 1u) << "replace all asks no more";
}

TEST_F(Restore, PointInTimeOfTheSecondOfThreeBackups)
{
    startServer(kInit);
    char date[32] = "", time[32] = "";
    for (int version = 1; version <= 3; ++version) {
        file("/f", "version " + std::to_string(version));
        if (version == 3) fs::remove(tree + "/only2");
        if (version == 2) file("/only2", "here in the second");
        termtest::PipeRun r = vrkc({"incremental", tree});
        ASSERT_TRUE(r.exited(0)) << r.out << r.err;
        // The server keeps whole seconds: the point in time lies in a second between the backups.
        sleep(2);
        if (version == 2) {
            time_t now = ::time(nullptr) - 1;
            strftime(date, sizeof date, "%m/%d/%Y", localtime(&now));
            strftime(time, sizeof time, "%H:%M:%S", localtime(&now));
            sleep(1);
        }
    }
    termtest::PipeRun r = vrkc({"restore", tree + "/*", out + "/", std::string("-pitdate=") + date,
                                std::string("-pittime=") + time, "-replace=all"});
    ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    EXPECT_EQ(contents(out + "/f"), "version 2");
    EXPECT_EQ(contents(out + "/only2"), "here in the second") << "deleted later, active then";
    r = vrkc({"restore", tree + "/*", dir.file("now") + "/", "-replace=all"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(contents(dir.file("now") + "/f"), "version 3");
    EXPECT_FALSE(fs::exists(dir.file("now") + "/only2"));
}

TEST_F(Restore, ALinkRepointedToATargetOfTheSameLengthComesBackWithItsNewTarget)
{
    startServer(kInit);
    file("/t1", "one");
    file("/t2", "two");
    ASSERT_EQ(symlink("t1", (tree + "/link").c_str()), 0);
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    // The server keeps whole seconds: the new link is made in a later one.
    for (time_t now = ::time(nullptr); ::time(nullptr) == now;) usleep(10000);
    fs::remove(tree + "/link");
    ASSERT_EQ(symlink("t2", (tree + "/link").c_str()), 0);
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    termtest::PipeRun r = vrkc({"restore", tree + "/link", out + "/"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(fs::read_symlink(out + "/link"), "t2");
}

TEST_F(Restore, VersionsDateWindowsAndPreservedPaths)
{
    startServer(kInit + "REGISTER NODE OTHER secret2\nUPDATE NODE OTHER DOMAIN D\n");
    // f has two versions; g is deleted after its backup, so that only an inactive version of it is left.
    auto dateAndTime = [](time_t t, std::string *date, std::string *time) {
        char d[32], h[32];
        strftime(d, sizeof d, "%m/%d/%Y", localtime(&t));
        strftime(h, sizeof h, "%H:%M:%S", localtime(&t));
        *date = d;
        *time = h;
    };
    file("/d/f", "first f");
    file("/d/g", "only g");
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    sleep(2);
    std::string midDate, midTime;
    dateAndTime(::time(nullptr) - 1, &midDate, &midTime);
    file("/d/f", "second f");
    fs::remove(tree + "/d/g");
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    struct Case {
        const char *what;
        std::vector<std::string> options;
        std::map<std::string, std::string> expected; // below out; "" for an object that must not be there
    } const cases[] = {
        {"active versions", {}, {{"/d/f", "second f"}, {"/d/g", ""}}},
        {"with the inactive ones, the newest of each", {"-inactive"}, {{"/d/f", "second f"}, {"/d/g", "only g"}}},
        {"latest", {"-latest"}, {{"/d/f", "second f"}, {"/d/g", "only g"}}},
        {"stored up to a date",
         {"-inactive", "-todate=" + midDate, "-totime=" + midTime},
         {{"/d/f", "first f"}, {"/d/g", "only g"}}},
        {"stored from a date",
         {"-inactive", "-fromdate=" + midDate, "-fromtime=" + midTime},
         {{"/d/f", "second f"}, {"/d/g", ""}}},
        {"without the source's directory", {"-preservepath=nobase"}, {{"/f", "second f"}, {"/d/f", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        std::vector<std::string> words = {"restore", tree + "/d/*", out + "/", "-subdir=yes", "-replace=all"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        termtest::PipeRun r = vrkc(words);
        EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
        for (const auto &[rel, text] : c.expected) {
            if (text.empty()) {
                EXPECT_FALSE(fs::exists(out + rel)) << rel;
            } else {
                EXPECT_EQ(contents(out + rel), text) << rel;
            }
        }
    }
    // Another node's objects go only to a destination.
    termtest::PipeRun r = vrkc({"restore", tree + "/d/*", "-fromnode=OTHER"});
    EXPECT_TRUE(r.exited(255)) << r.status << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(format(1906)), std::string::npos) << r.err;
}

// A destination that cannot be made (a file where one of its directories must go) is named with the reason.
TEST_F(Restore, ADestinationThatCannotBeMadeIsNamedWithTheReason)
{
    startServer(kInit);
    file("/d/f", "f");
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    const std::string blocker = dir.file("plain-file");
    std::ofstream(blocker) << "in the way\n";
    termtest::PipeRun r = vrkc({"restore", tree + "/d/*", blocker + "/sub/", "-subdir=yes"});
    EXPECT_FALSE(r.exited(0)) << r.out << r.err;
    EXPECT_NE(r.out.find(format(14029, blocker.c_str(), "/sub/d", "/f")), std::string::npos) << r.out;
}

TEST_F(Restore, AFullDiskIsAskedAboutForEachObjectAndCounted)
{
    startServer(kInit);
    file("/a", "new a");
    file("/b", "new b");
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    // Every write of the restore fails as on a full disk.
    stanzaOptions += "   TESTFLAGS RETURNRC:111\n";
    writeOptions();
    struct Case {
        const char *what;
        std::string answers;
        int exit;
        size_t asked;
    } const cases[] = {{"each skipped", "2\n2\n", 4, 2}, {"stopped at the first", "a\n", 101, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::create_directories(out);
        std::ofstream(out + "/a") << "old a";
        std::ofstream(out + "/b") << "old b";
        termtest::PipeRun r = vrkc({"restore", tree + "/*", out + "/", "-replace=all"}, c.answers);
        EXPECT_TRUE(r.exited(c.exit)) << r.status << "\n" << r.out << r.err;
        size_t asked = 0;
        for (size_t at = r.err.find(format(11420)); at != std::string::npos; at = r.err.find(format(11420), at + 1))
            ++asked;
        EXPECT_EQ(asked, c.asked) << r.err;
        EXPECT_EQ(contents(out + "/a"), "old a");
        EXPECT_EQ(contents(out + "/b"), "old b");
        EXPECT_TRUE(leftoversIn(out).empty());
        if (c.exit == 4) { EXPECT_NE(r.out.find(statistic(14959, 2)), std::string::npos) << r.out; }
    }
}

TEST_F(Restore, AnInterruptLeavesTheOldFileAndNoHalfOfTheNewOne)
{
    // Small data verbs, each held a little, so that the object is still coming when the signal comes.
    startServer(kInit + "SET DATACHUNK 4000\nFAULT DELAY 2\n");
    file("/big", std::string(4 << 20, 'n'));
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    fs::create_directories(out);
    std::ofstream(out + "/big") << "old big";
    vrkcfixture::Interactive child;
    ASSERT_TRUE(startInteractive(child, {"restore", tree + "/*", out + "/", "-replace=all", "-password=secret1"}));
    ASSERT_TRUE(awaitTemporaryFile()) << child.out << child.err;
    child.signal(SIGINT);
    int status = child.finish(20000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status << "\n" << child.out << child.err;
    EXPECT_EQ(contents(out + "/big"), "old big");
    EXPECT_TRUE(leftoversIn(out).empty());
    bool signedOff = false;
    for (const std::string &l : server.settledLog()) signedOff |= l.find(" close SignOff") != std::string::npos;
    EXPECT_TRUE(signedOff) << "no orderly sign-off";
}

// A client killed while it writes an object leaves the object's temporary file; the next restore of the object,
// a new one or the restart of the one the server kept, removes it.
TEST_F(Restore, TheTemporaryFileOfAKilledRestoreGoesWithTheNextRestore)
{
    const struct {
        const char *name;
        std::vector<std::string> words;
        std::string input;
    } cases[] = {
        {"a new restore", {"restore", "TREE/*", "OUT/", "-replace=all"}, ""},
        {"the restart of the kept one", {"restart", "restore"}, "1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startServer(kInit + "SET DATACHUNK 4000\nFAULT DELAY 2\n");
        file("/big", std::string(4 << 20, 'n'));
        ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
        fs::remove_all(out);
        fs::create_directories(out);
        vrkcfixture::Interactive child;
        ASSERT_TRUE(startInteractive(child, {"restore", tree + "/*", out + "/", "-password=secret1"}));
        ASSERT_TRUE(awaitTemporaryFile()) << child.out << child.err;
        child.signal(SIGKILL);
        child.finish(20000);
        ASSERT_FALSE(leftoversIn(out).empty()) << "a kill leaves the temporary file";
        // The server keeps the restore restartable once it has seen the connection go, which its session's
        // end in the log tells.
        server.settledLog();
        std::vector<std::string> words;
        for (const std::string &w : c.words) words.push_back(w == "TREE/*" ? tree + "/*" : w == "OUT/" ? out + "/" : w);
        termtest::PipeRun r = vrkc(words, c.input);
        EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
        EXPECT_EQ(contents(out + "/big"), contents(tree + "/big"));
        EXPECT_TRUE(leftoversIn(out).empty());
        server.stop();
    }
}

// Two restores of one object into one place at once. The first is held still (SIGSTOP) while it writes the
// object; the second runs to its end, or is killed while it writes. The second never takes the first one's live
// temporary file for a leftover: whatever ran, the final name holds a whole copy, each run that ends well has put
// one there, and nothing is left behind.
TEST_F(Restore, TwoRestoresOfOneObjectAtOnceEachPutAWholeCopy)
{
    startServer(kInit + "SET DATACHUNK 4000\nFAULT DELAY 2\n");
    std::string data(4 << 20, ' ');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + (i * 7 + i / 4093) % 26);
    file("/big", data);
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    const std::vector<std::string> words = {"restore", tree + "/*", out + "/", "-replace=all", "-password=secret1"};
    // Whether the process has a file below out open: it writes an object there.
    auto writing = [&](pid_t pid) {
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
        std::error_code ec;
        for (const auto &f : fs::directory_iterator(fds, ec))
            if (fs::read_symlink(f.path(), ec).string().rfind(out + "/", 0) == 0) return true;
        return false;
    };
    for (bool secondKilled : {false, true}) {
        SCOPED_TRACE(secondKilled ? "the second killed while it writes" : "the second runs to its end");
        fs::remove_all(out);
        fs::create_directories(out);
        vrkcfixture::Interactive first;
        ASSERT_TRUE(startInteractive(first, words));
        ASSERT_TRUE(awaitTemporaryFile()) << first.out << first.err;
        first.signal(SIGSTOP);
        if (!secondKilled) {
            termtest::PipeRun second = vrkc({"restore", tree + "/*", out + "/", "-replace=all"});
            EXPECT_TRUE(second.exited(0)) << second.status << "\n" << second.out << second.err;
            EXPECT_TRUE(contents(out + "/big") == data) << "the second run's copy";
        } else {
            vrkcfixture::Interactive second;
            ASSERT_TRUE(startInteractive(second, words));
            bool seen = false;
            for (int waited = 0; waited < 20000 && !seen && second.running(); waited += 2) {
                seen = writing(second.pid());
                if (!seen) usleep(2000);
            }
            ASSERT_TRUE(seen) << second.out << second.err;
            second.signal(SIGKILL);
            second.finish(20000);
            EXPECT_FALSE(fs::exists(out + "/big")) << "nothing of the killed run in place";
        }
        first.signal(SIGCONT);
        int status = first.finish(60000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << first.out << first.err;
        EXPECT_TRUE(contents(out + "/big") == data) << "the first run's whole copy";
        EXPECT_TRUE(leftoversIn(out).empty());
    }
}

// Copies stored under names the server should never have taken: they are planted with the client library as a
// server would hand them back.
class HostileNames : public Restore {
protected:
    void plant(const std::vector<std::pair<std::string, std::string>> &names)
    {
        optionObject *o = new_optionObject(CLIENT_BACKUP, nullptr);
        ASSERT_NE(o, nullptr);
        optionObject *savedOptions = optionObjectP;
        optionObjectP = o;
        clientOptions *c = o->optP;
        strcpy(c->tcpServerAddr, "127.0.0.1");
        c->tcpPortNum = port;
        c->commMethod = 1;
        strcpy(c->machineName, "NODE1");
        strcpy(c->curVerifier, "secret1");
        c->passwordAccess = 0;
        Sess_o *sess = new_SessionObject(c);
        ASSERT_NE(sess, nullptr);
        ASSERT_EQ(Logon(sess), 0);
        uint32_t fsID = 0, id = 0;
        ASSERT_EQ(cuFSQry(sess, nullptr, tree.c_str()), 0);
        while (cuGetFSQryResp(sess, {}, &id, {}, {}, nullptr, nullptr, nullptr, nullptr, nullptr) == 0) fsID = id;
        ASSERT_NE(fsID, 0u);
        vrConfirmSettings_t *confirm = vrCreateConfirmSettings(1, 600, 0);
        vrSetupConfirmThresholds(confirm);
        ASSERT_EQ(cuBeginTxn(sess), 0);
        vrInitNumberOfConfirmsDone(confirm);
        vrStartTxnConfirmTimer(confirm);
        for (const auto &[hl, ll] : names) {
            fileSpec_t *s = fmNewFileSpec(tree.c_str(), hl.c_str(), ll.c_str());
            fmSetfsID(s, fsID);
            TxnBlock t = sendtest::makeItem(s, TXN_BACK_FILE, 0);
            EXPECT_EQ(sdSendObj(sess, &t, nullptr, nullptr, confirm, 0, nullptr), 0) << hl << ll;
            fmDeleteFileSpec(s);
        }
        uint8_t vote = 1, reason = 0;
        ASSERT_EQ(cuEndTxn(sess, &vote, &reason), 0);
        EXPECT_EQ(vote, 1);
        vrDestroyConfirmSettings(confirm);
        sess->sessClose(sess);
        delete_SessionObject(sess);
        optionObjectP = savedOptions;
        delete_optionObject(o);
    }
};

TEST_F(HostileNames, NothingIsWrittenOutsideTheDestination)
{
    startServer(kInit);
    file("/d/inside", "inside");
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    // The names the copies are stored under lead to dir/escape and dir/escape2 from the tree and from out.
    std::ofstream(dir.file("escape")) << "planted";
    std::ofstream(dir.file("escape2")) << "planted";
    plant({{"/d/../..", "/escape"}, {"/d", "/../../escape2"}});
    fs::remove(dir.file("escape"));
    fs::remove(dir.file("escape2"));

    termtest::PipeRun r = vrkc({"restore", tree + "/d/*", out + "/", "-subdir=yes", "-replace=all"});
    EXPECT_TRUE(r.exited(4)) << r.status << "\n" << r.out << r.err;
    EXPECT_EQ(contents(out + "/d/inside"), "inside");
    EXPECT_FALSE(fs::exists(dir.file("escape")));
    EXPECT_FALSE(fs::exists(dir.file("escape2")));
    EXPECT_FALSE(fs::exists(out + "/escape"));
    EXPECT_NE(r.out.find(statistic(14959, 2)), std::string::npos) << r.out;
    EXPECT_NE((r.out + r.err).find("would be written outside"), std::string::npos) << r.out << r.err;
}

TEST_F(Restore, RetrieveByDescriptionAndDeleteArchive)
{
    startServer(kInit);
    file("/a", "first");
    file("/b", "second");
    ASSERT_TRUE(vrkc({"archive", tree + "/*", "-description=keep me"}).exited(0));
    file("/a", "changed");
    ASSERT_TRUE(vrkc({"archive", tree + "/a", "-description=other"}).exited(0));

    termtest::PipeRun r = vrkc({"retrieve", tree + "/*", out + "/", "-description=keep me", "-replace=all"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(contents(out + "/a"), "first");
    EXPECT_EQ(contents(out + "/b"), "second");
    EXPECT_NE(r.out.find(statistic(14959, 0)), std::string::npos) << r.out;

    // Declined, nothing goes; with NOPROMPT the copies of the description go, the others stay.
    r = vrkc({"delete", "archive", tree + "/*", "-description=keep me"}, "n\n");
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_NE(r.out.find(format(1074)), std::string::npos) << r.out;
    r = vrkc({"delete", "archive", tree + "/*", "-description=keep me", "-noprompt"});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    fs::remove_all(out);
    r = vrkc({"retrieve", tree + "/*", out + "/", "-replace=all"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(contents(out + "/a"), "changed");
    EXPECT_FALSE(fs::exists(out + "/b"));

    // Without date options every query of the retrieves and the deletion asks for all dates: from all zeros to
    // year 65535 with every other field zero.
    const std::string allDates = "ins=0000-00-00T00:00:00,65535-00-00T00:00:00 exp=0000-00-00T00:00:00,"
                                 "65535-00-00T00:00:00 ";
    size_t queries = 0;
    for (const std::string &l : server.verbLog()) {
        if (l.find(" ArchQry ") == std::string::npos) continue;
        ++queries;
        EXPECT_NE(l.find(allDates), std::string::npos) << l;
    }
    EXPECT_GT(queries, 0u);
}

// A request that matches nothing is told, on a line of its own, and is no failure.
TEST_F(Restore, NothingMatchedIsToldAndIsNoFailure)
{
    startServer(kInit);
    file("/a", "first");
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    ASSERT_TRUE(vrkc({"archive", tree + "/a"}).exited(0));
    for (const std::vector<std::string> &words : {std::vector<std::string>{"restore", tree + "/nothere", out + "/"},
                                                  {"retrieve", tree + "/nothere", out + "/"},
                                                  {"delete", "archive", tree + "/nothere", "-noprompt"}}) {
        termtest::PipeRun r = vrkc(words);
        EXPECT_TRUE(r.exited(0)) << words[0] << " " << r.status << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, format(1092)) << words[0];
    }
}

// The whole file space by its root, with its subdirectories and by a description: the root directory is found
// by the subtree's query and again as the directory itself; each copy is deleted once and the run says so only
// when nothing failed.
TEST_F(Restore, DeletingTheWholeFileSpaceDeletesEachCopyOnce)
{
    const struct {
        const char *name;
        std::vector<std::string> options;
    } cases[] = {
        {"by the file space's root", {"-subdir=yes"}},
        {"by description", {"-subdir=yes", "-description=all of it"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startServer(kInit);
        file("/a", "first");
        file("/sub/b", "second");
        ASSERT_TRUE(vrkc({"archive", tree + "/*", "-subdir=yes", "-description=all of it"}).exited(0));
        const size_t mark = server.settledLog().size();
        std::vector<std::string> words = {"delete", "archive", tree + "/", "-noprompt"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        termtest::PipeRun r = vrkc(words);
        EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(format(11160, "Archive Delete")), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(format(1228, "", "", "").substr(0, 9)), std::string::npos) << r.out;
        std::multiset<std::string> ids;
        for (const std::string &l : verbLinesSince(mark))
            if (l.find(" in ") != std::string::npos && l.find(" ArchDel ") != std::string::npos)
                ids.insert(l.substr(l.find("id=")));
        EXPECT_EQ(ids.size(), 4u) << "the root, a, sub and sub/b";
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "a copy deleted twice";
        r = vrkc({"retrieve", tree + "/*", out + "/", "-subdir=yes"});
        EXPECT_NE(r.err.find(format(1092)), std::string::npos) << r.out << r.err;
        server.stop();
        fs::remove_all(tree);
        fs::create_directories(tree);
    }
}

} // namespace
