// vrkc's INCREMENTAL, SELECTIVE and ARCHIVE end to end against the loopback test server, the test tree being a
// file space of its own (VIRTUALMOUNTPOINT): what each run sends as the server's verb log shows it, the final
// statistics against what was sent, the domain, by-date and memory-efficient runs, LOOP and macro input, a
// description and a class stored with the archive, DELETEFILES sparing a file changed after it was sent,
// objects that cannot be read or vanish during the run, a server that fails, and a run stopped by SIGINT or
// by Q Q at the terminal.
#include "tests/client/comclc/vrkcfixture.h"
#include "common/ut/clmisc.h"
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <map>
#include <set>
#include <sys/prctl.h>
#include <sys/stat.h>

using termtest::format;

namespace {

// The policy set also has class K, with an archive copy group only.
const std::string kInit = vrkcfixture::kOneNode + "DEFINE MGMTCLASS D S K\nDEFINE COPYGROUP D S K TYPE ARCHIVE\n";

using Names = std::multiset<std::string>;

// One verb line of the log: its direction, name and key=value fields.
struct Verb {
    std::string dir, name;
    std::map<std::string, std::string> fields;
    std::string path() const // the object's name as the client knows it: high-level and low-level name joined
    {
        auto hl = fields.find("hl"), ll = fields.find("ll");
        return (hl != fields.end() ? hl->second : "") + (ll != fields.end() ? ll->second : "");
    }
};

Verb parse(const std::string &line)
{
    std::istringstream in(line);
    std::string session, type, word;
    Verb v;
    in >> session >> v.dir >> type >> v.name;
    while (in >> word)
        if (size_t eq = word.find('='); eq != std::string::npos) v.fields[word.substr(0, eq)] = word.substr(eq + 1);
    return v;
}

class Backup : public vrkcfixture::TreeProgram {
protected:
    // The verbs of the runs since the last vrkc(), once the server logged the end of their session.
    std::vector<Verb> verbs() const
    {
        std::vector<Verb> out;
        for (const std::string &l : verbLinesSince(logMark)) out.push_back(parse(l));
        return out;
    }
    // The names of the verbs of that name received (type 1 files, 2 directories, 0 both).
    static Names sent(const std::vector<Verb> &vs, const std::string &name, int type = 0)
    {
        Names n;
        for (const Verb &v : vs)
            if (v.dir == "in" && v.name == name && (type == 0 || v.fields.at("type") == std::to_string(type)))
                n.insert(v.path());
        return n;
    }
    static size_t count(const std::vector<Verb> &vs, const std::string &dirName)
    {
        size_t n = 0;
        for (const Verb &v : vs) n += v.dir == dirName;
        return n;
    }
    static void expectStatistic(const std::string &out, unsigned msgno, size_t value)
    {
        EXPECT_NE(out.find(format(msgno, std::to_string(value).c_str())), std::string::npos)
            << msgno << " " << value << "\n"
            << out;
    }
};

TEST_F(Backup, IncrementalCycle)
{
    startServer(kInit);
    file("/a.txt", "alpha");
    file("/b.txt", "bravo");
    file("/empty", "");
    file("/gone.txt");
    file("/sub/c.txt");
    file("/sub/deep/d.txt");
    file("/subtree/x.txt");
    file("/subtree/y/z.txt");
    file("/hard1", "linked");
    ASSERT_EQ(link((tree + "/hard1").c_str(), (tree + "/hard2").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", (tree + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((tree + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((tree + "/emptydir").c_str(), 0755), 0);
    const Names everything = {"/",
                              "/a.txt",
                              "/b.txt",
                              "/empty",
                              "/gone.txt",
                              "/sub",
                              "/sub/c.txt",
                              "/sub/deep",
                              "/sub/deep/d.txt",
                              "/subtree",
                              "/subtree/x.txt",
                              "/subtree/y",
                              "/subtree/y/z.txt",
                              "/hard1",
                              "/hard2",
                              "/link",
                              "/fifo",
                              "/emptydir"};

    // Run 1: every object, once.
    termtest::PipeRun r = vrkc({"incremental", tree});
    ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    std::vector<Verb> v = verbs();
    EXPECT_EQ(sent(v, "BackIns"), everything);
    size_t stored = 0;
    for (const Verb &x : v) stored += x.dir == "stored";
    EXPECT_EQ(stored, everything.size());
    expectStatistic(r.out, 14954, everything.size());
    expectStatistic(r.out, 14959, 0);
    EXPECT_NE(r.out.find(format(11145, tree.c_str())), std::string::npos) << r.out;
    // The file space's incremental start and completion are stamped.
    size_t stamps = 0;
    for (const Verb &x : v)
        stamps += x.name == "FSUpd" && (x.fields.at("action") == "8" || x.fields.at("action") == "16");
    EXPECT_EQ(stamps, 2u);

    // Run 2: nothing changed, nothing sent.
    r = vrkc({"incremental", tree});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    v = verbs();
    EXPECT_EQ(sent(v, "BackIns"), Names{});
    EXPECT_EQ(sent(v, "BackUpd"), Names{});
    EXPECT_EQ(sent(v, "BackDel"), Names{});

    // Run 3: one file's data and another's mode change, a file and a subtree go.
    file("/a.txt", "alpha, changed");
    ASSERT_EQ(chmod((tree + "/b.txt").c_str(), 0600), 0);
    std::filesystem::remove(tree + "/gone.txt");
    std::filesystem::remove_all(tree + "/subtree");
    r = vrkc({"incremental", tree});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    v = verbs();
    EXPECT_EQ(sent(v, "BackIns", 1), Names{"/a.txt"});
    EXPECT_EQ(sent(v, "BackUpd", 1), Names{"/b.txt"});
    EXPECT_EQ(sent(v, "BackDel"), (Names{"/gone.txt", "/subtree", "/subtree/x.txt", "/subtree/y", "/subtree/y/z.txt"}));
    // The root directory's time changed with the deletions: it may go again, as a directory.
    EXPECT_TRUE(sent(v, "BackIns", 2).size() + sent(v, "BackUpd", 2).size() <= 1) << r.out;
    expectStatistic(r.out, 14954, sent(v, "BackIns").size());
    expectStatistic(r.out, 14958, sent(v, "BackUpd").size());
    expectStatistic(r.out, 14957, sent(v, "BackDel").size());
    expectStatistic(r.out, 14959, 0);
}

TEST_F(Backup, SelectivePatternWithItsParentsOnce)
{
    startServer(kInit);
    file("/src/a.c");
    file("/src/b.h");
    file("/src/lib/c.c");
    file("/src/lib/deep/d.c");
    file("/other/e.c");
    termtest::PipeRun r = vrkc({"selective", tree + "/src/*.c", "-subdir=yes"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    std::vector<Verb> v = verbs();
    EXPECT_EQ(sent(v, "BackIns", 1), (Names{"/src/a.c", "/src/lib/c.c", "/src/lib/deep/d.c"}));
    Names dirs = sent(v, "BackIns", 2);
    for (const char *d : {"/src", "/src/lib", "/src/lib/deep"}) EXPECT_EQ(dirs.count(d), 1u) << d;
    EXPECT_EQ(dirs.count("/other"), 0u);
    EXPECT_EQ(std::set<std::string>(dirs.begin(), dirs.end()).size(), dirs.size()) << "a directory went twice";
    EXPECT_NE(r.out.find(format(11331, (tree + "/src/*.c").c_str())), std::string::npos) << r.out;

    // Without SUBDIR only the directory's own matches.
    r = vrkc({"selective", tree + "/src/*.c"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(sent(verbs(), "BackIns", 1), Names{"/src/a.c"});

    // A file space alone is not an operand of SELECTIVE; a name that matches nothing is told.
    r = vrkc({"selective", tree, tree + "/src/nothing*"});
    EXPECT_TRUE(r.exited(4)) << r.status << r.out << r.err;
    EXPECT_NE(r.err.find(format(1081, tree.c_str())), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(format(1092)), std::string::npos) << r.err;
}

TEST_F(Backup, ArchiveStoresItsDescription)
{
    startServer(kInit);
    file("/q3.txt", "report");
    termtest::PipeRun r = vrkc({"archive", tree + "/q3.txt", "-description=Q3 report"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    std::vector<Verb> v = verbs();
    EXPECT_EQ(sent(v, "ArchIns", 1), Names{"/q3.txt"});
    // The next archive under that description asks for the file-space root stored with it, and gets it.
    r = vrkc({"archive", tree + "/q3.txt", "-description=Q3 report"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    bool answered = false;
    for (const Verb &x : verbs())
        answered |= x.dir == "out" && x.name.rfind("ArchQryResp", 0) == 0 && x.fields.at("desc") == "Q3\\x20report";
    EXPECT_TRUE(answered) << "ArchQry gave back no copy with the description";

    // Without one, the archive gets the default description of today.
    r = vrkc({"archive", tree + "/q3.txt"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    char expected[256];
    GenDefaultArchDescription(expected);
    std::string escaped;
    for (char c : std::string(expected)) escaped += c == ' ' ? std::string("\\x20") : std::string(1, c);
    std::set<std::string> descriptions, defaultClass;
    for (const Verb &x : verbs()) {
        if (x.dir != "in" || x.name != "ArchIns") continue;
        descriptions.insert(x.fields.at("desc"));
        defaultClass.insert(x.fields.at("mc"));
    }
    EXPECT_EQ(descriptions, std::set<std::string>{escaped});

    // ARCHMC names the class of the archive copies.
    r = vrkc({"archive", tree + "/q3.txt", "-archmc=k"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    std::set<std::string> named;
    for (const Verb &x : verbs())
        if (x.dir == "in" && x.name == "ArchIns" && x.path() == "/q3.txt") named.insert(x.fields.at("mc"));
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(defaultClass.count(*named.begin()), 0u) << "the copy has the default class";
}

TEST_F(Backup, DeleteFilesSparesAFileChangedAfterItWasSent)
{
    startServer(kInit);
    file("/keep.txt", "before");
    file("/drop.txt", "archived and removed");
    // The ENDTXN test flag stops after the server's commit and before the client takes it in: the test changes
    // one file there, as another program could.
    vrkcfixture::Interactive child;
    ASSERT_TRUE(
        startInteractive(child, {"archive", tree + "/*", "-deletefiles", "-testflags=endtxn", "-password=secret1"}));
    auto change = [&] { std::ofstream(tree + "/keep.txt", std::ios::app) << ", and after"; };
    int status = child.answerEach("Abort txn?", "n\n", change, 30000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << child.out << child.err;
    EXPECT_NE(access((tree + "/drop.txt").c_str(), F_OK), 0) << "the unchanged file goes";
    EXPECT_EQ(access((tree + "/keep.txt").c_str(), F_OK), 0) << "the changed file stays";
    EXPECT_NE(child.out.find(format(11137, "Unsuccessful", (tree + "/keep.txt").c_str())), std::string::npos)
        << child.out;
    EXPECT_NE(child.out.find(format(14038, (tree + "/keep.txt").c_str())), std::string::npos) << child.out;
    EXPECT_NE(child.out.find(format(11137, "Successful", (tree + "/drop.txt").c_str())), std::string::npos)
        << child.out;
}

} // namespace

namespace {

// Waits (at most three seconds) until the clock has passed the second in which it was called, so that a
// change made now is later than a date the server stamped before.
void nextSecond()
{
    time_t now = time(nullptr);
    for (int i = 0; i < 300 && time(nullptr) == now; ++i) usleep(10000);
}

TEST_F(Backup, DomainByDateMemoryEfficientLoopAndMacro)
{
    startServer(kInit);
    file("/a.txt", "alpha");
    file("/sub/b.txt", "bravo");
    // Without operands INCREMENTAL backs up the domain.
    termtest::PipeRun r = vrkc({"incremental", "-domain=" + tree});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(sent(verbs(), "BackIns"), (Names{"/", "/a.txt", "/sub", "/sub/b.txt"}));

    // By date: what changed since the last incremental goes; nothing is expired.
    nextSecond();
    file("/a.txt", "alpha, changed");
    std::filesystem::remove(tree + "/sub/b.txt");
    r = vrkc({"incremental", tree, "-incrbydate"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    std::vector<Verb> v = verbs();
    EXPECT_EQ(sent(v, "BackIns", 1), Names{"/a.txt"});
    EXPECT_EQ(sent(v, "BackDel"), Names{});
    EXPECT_NE(r.out.find(format(11157, tree.c_str())), std::string::npos) << r.out;

    // Memory-efficient: the files are asked for directory by directory; the deletion is found.
    r = vrkc({"incremental", tree, "-memoryefficientbackup=yes"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    v = verbs();
    EXPECT_EQ(sent(v, "BackDel"), Names{"/sub/b.txt"});
    EXPECT_EQ(sent(v, "BackIns", 1), Names{});
    std::set<std::string> inventoryTypes;
    for (const Verb &x : v)
        if (x.name == "BackActiveQry") inventoryTypes.insert(x.fields.at("type"));
    EXPECT_EQ(inventoryTypes, std::set<std::string>{"2"}) << "the whole file inventory was loaded";

    // LOOP mode: one command a line, the session kept between them.
    r = vrkc({}, "selective " + tree + "/a.txt\nselective " + tree + "/sub/*\nquit\n");
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    v = verbs();
    EXPECT_EQ(sent(v, "BackIns", 1), Names{"/a.txt"});
    EXPECT_EQ(count(v, "open"), 1u);

    // A macro: its commands run as they are read.
    std::ofstream(dir.file("backup.mac")) << "archive " << tree << "/a.txt -description=macro\n";
    r = vrkc({"macro", dir.file("backup.mac")});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(sent(verbs(), "ArchIns", 1), Names{"/a.txt"});
}

} // namespace

namespace {

// The super-user reads any file: the child gives up the two capabilities that let it, so that a file of mode
// 000 is unreadable to it as to anyone else.
void withoutReadOverride()
{
    if (geteuid() != 0) return;
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

TEST_F(Backup, UnreadableAndVanishedObjectsAreReported)
{
    // Two objects per transaction, so that the run stops between transactions while files are still to come.
    startServer(kInit + "SET MAXOBJECTS 2\n");
    for (const char *f : {"/f1", "/f2", "/f3", "/f4", "/f5", "/f6"}) file(f);
    file("/locked", "nobody reads this");
    ASSERT_EQ(chmod((tree + "/locked").c_str(), 0), 0);
    beforeExec = withoutReadOverride;
    vrkcfixture::Interactive child;
    ASSERT_TRUE(startInteractive(child, {"incremental", tree, "-testflags=endtxn", "-password=secret1"}));
    // After the first transaction, a file of the directory already read goes away.
    auto vanish = [&] { std::filesystem::remove(tree + "/f6"); };
    int status = child.answerEach("Abort txn?", "n\n", vanish, 30000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status << "\n" << child.out << child.err;
    // Each is told on the screen and in the error log, with its reason.
    const std::string log = errorLog();
    for (unsigned msgno : {1228u, 14007u}) {
        std::string text = format(msgno, (tree + "/locked").c_str(), "", "");
        EXPECT_NE(child.out.find(text), std::string::npos) << text << child.out;
        EXPECT_NE(log.find(text), std::string::npos) << text << log;
    }
    for (unsigned msgno : {1228u, 14005u}) {
        std::string text = format(msgno, (tree + "/f6").c_str(), "", "");
        EXPECT_NE(child.out.find(text), std::string::npos) << text << child.out;
        EXPECT_NE(log.find(text), std::string::npos) << text << log;
    }
    expectStatistic(child.out, 14959, 2);
    expectStatistic(child.out, 14954, 6); // the root directory and f1 to f5
    EXPECT_NE(child.out.find(format(1802, tree.c_str(), 2u)), std::string::npos) << child.out;
}

} // namespace

namespace {

// A server that is not there, drops the session or refuses the work: the run ends with a failure status and
// says why, and never claims success. A server that is down or lost has a status of its own (241), apart from
// a refusal or objects that failed (4).
TEST_F(Backup, ServerFailuresEndWithAFailureStatus)
{
    file("/a.txt", "alpha");
    file("/sub/b.txt", "bravo");
    termtest::PipeRun r;
    for (const std::vector<std::string> &words : {std::vector<std::string>{"incremental", tree},
                                                  {"selective", tree + "/*"},
                                                  {"archive", tree + "/*"},
                                                  {"restore", tree + "/*", dir.file("out") + "/"},
                                                  {"retrieve", tree + "/*", dir.file("out") + "/"},
                                                  {"delete", "archive", tree + "/*"}}) {
        r = vrkc(words);
        EXPECT_TRUE(r.exited(241)) << words[0] << " " << r.status << r.out << r.err;
        EXPECT_EQ(r.out.find(format(11145, tree.c_str())), std::string::npos) << r.out;
    }

    struct Case {
        std::string fault;
        int exit;
    } cases[] = {
        // The client ends FSAdd, the start stamp, then the backup transaction.
        {"FAULT ABORT TXN 3 REASON 6", 4},
        {"FAULT DROP AFTER 30", 241},
        {"FAULT MALFORM TRUNCATED VERB FSQryResp", 4},
    };
    stanzaOptions += "   COMMRESTARTDURATION 0\n";
    for (const Case &c : cases) {
        startServer(kInit + c.fault + "\n");
        r = vrkc({"incremental", tree});
        EXPECT_TRUE(r.exited(c.exit)) << c.fault << " status " << r.status << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find(format(11145, tree.c_str())), std::string::npos) << c.fault << "\n" << r.out;
        server.stop();
    }
    // A sign-on the server refuses ends with the session's own code.
    startServer(kInit);
    password = "wrong1";
    r = vrkc({"incremental", tree});
    EXPECT_TRUE(r.exited(137)) << r.status << "\n" << r.out << r.err;
}

} // namespace

namespace {

// SIGINT in the middle of a run of many small transactions: the program ends with the interrupt's status, the
// session signs off, and every transaction the server committed holds all of its inserts (none half): the one
// that was running when the signal came is not committed.
TEST_F(Backup, InterruptEndsTheRunCleanly)
{
    // Five objects per transaction, each answer held a little, so that the run is still going when the signal
    // comes.
    startServer(kInit + "SET MAXOBJECTS 5\nFAULT DELAY 20\n");
    for (int i = 0; i < 400; ++i) file("/f" + std::to_string(1000 + i), "x");
    vrkcfixture::Interactive child;
    ASSERT_TRUE(startInteractive(child, {"incremental", tree, "-password=secret1"}));
    size_t inserts = 0;
    for (int waited = 0; waited < 20000 && inserts < 20; waited += 20) {
        inserts = 0;
        for (const std::string &l : server.verbLog()) inserts += l.find(" in 141 BackIns ") != std::string::npos;
        usleep(20000);
    }
    ASSERT_GE(inserts, 20u) << child.out << child.err;
    child.signal(SIGINT);
    int status = child.finish(20000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status << "\n" << child.out << child.err;
    EXPECT_NE(child.err.find(format(11159)), std::string::npos) << child.err;

    logMark = 0;
    std::vector<Verb> v = verbs();
    size_t sent = 0, stored = 0, committedTxns = 0, storedInCommitted = 0, sentInCommitted = 0;
    for (const Verb &x : v) {
        if (x.dir == "in" && (x.name == "BeginTxn" || x.name == "BeginTxnEnhanced")) sent = stored = 0;
        if (x.dir == "in" && x.name == "BackIns") ++sent;
        if (x.dir == "stored") ++stored;
        if (x.dir == "out" && x.name == "EndTxn" && x.fields.at("vote") == "1" && sent > 0) {
            ++committedTxns;
            EXPECT_EQ(stored, sent) << "a transaction was committed with some of its inserts only";
            storedInCommitted += stored;
            sentInCommitted += sent;
        }
    }
    EXPECT_GT(committedTxns, 0u);
    EXPECT_LT(storedInCommitted, 400u) << "the run was not interrupted";
    bool signedOff = false, refused = false;
    for (const std::string &l : server.settledLog()) {
        // Outside a transaction, or inside one whose work the server then drops.
        signedOff |= l.find(" close SignOff") != std::string::npos;
        refused |= l.find(" bad ") != std::string::npos || l.find(" close malformed") != std::string::npos ||
                   l.find(" close unexpected") != std::string::npos;
    }
    EXPECT_TRUE(signedOff) << "no orderly sign-off";
    EXPECT_FALSE(refused) << "the server saw a broken verb stream";
}

} // namespace

namespace {

// On a terminal, Q and then q typed during the run stop it: the engine ends its transaction and the command
// reports the stop; the rest of the tree is not sent.
TEST_F(Backup, QThenQAtTheTerminalStopsTheRun)
{
    startServer(kInit + "SET MAXOBJECTS 5\nFAULT DELAY 40\n");
    for (int i = 0; i < 600; ++i) file("/f" + std::to_string(1000 + i), "x");
    termtest::PtyChild child;
    ASSERT_TRUE(child.start([&](int) -> int { exec({"incremental", tree, "-password=secret1"}); }));
    auto pumpUntil = [&](const std::string &text) {
        for (int waited = 0; waited < 20000 && child.screen.find(text) == std::string::npos; waited += 50)
            child.pump(50);
        return child.screen.find(text) != std::string::npos;
    };
    ASSERT_TRUE(pumpUntil("Normal File-->")) << child.screen;
    child.typeRaw("Q");
    // The keyboard is looked at every three seconds; then the question, and the second q.
    ASSERT_TRUE(pumpUntil(termtest::onScreen(format(11350)))) << child.screen;
    child.typeRaw("q");
    int status = child.finish(20000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status << "\n" << child.screen;
    EXPECT_NE(child.screen.find(termtest::onScreen(format(1074, tree.c_str(), "", ""))), std::string::npos)
        << child.screen;
    size_t stored = 0;
    for (const std::string &l : server.verbLog()) stored += l.find(" stored ") != std::string::npos;
    EXPECT_LT(stored, 600u) << "the run went on to its end";
}

} // namespace
