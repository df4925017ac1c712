// vrkc's queries of the server end to end against the loopback test server, the test tree being a file space of
// its own (VIRTUALMOUNTPOINT): the listing layouts of QUERY BACKUP, ARCHIVE, FILESPACE and MGMTCLASS against
// golden files (dates, times, the tree's path and the file-system type masked), the dates of active and inactive
// versions, the date window of QUERY BACKUP, the page prompt on a terminal and none in a pipe, access rules set,
// used by another node and deleted, and file spaces deleted after the user's choice and confirmation.
//
// VRK_UPDATE_GOLDEN=1 writes the golden files from the output instead of comparing.
#include "tests/client/comclc/vrkcfixture.h"
#include "tests/support/srvclient.h"
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sys/stat.h>

using termtest::format;

namespace {

const std::string kInit = "SET AUTHENTICATION ON\n"
                          "REGISTER NODE NODE1 secret1\n"
                          "REGISTER NODE NODE2 secret2\n"
                          "DEFINE DOMAIN D DESCRIPTION \"test domain\"\n"
                          "DEFINE POLICYSET D S\n"
                          "DEFINE MGMTCLASS D S C DESCRIPTION \"files of the test\"\n"
                          "DEFINE COPYGROUP D S C TYPE BACKUP VEREXISTS 3 VERDELETED NOLIMIT\n"
                          "DEFINE COPYGROUP D S C TYPE ARCHIVE RETVER NOLIMIT SERIALIZATION DYNAMIC\n"
                          "DEFINE MGMTCLASS D S K DESCRIPTION \"archives only\" SPACEMGTECHNIQUE AUTOMATIC\n"
                          "DEFINE COPYGROUP D S K TYPE ARCHIVE DESTINATION TAPEPOOL MODE MODIFIED\n"
                          "ASSIGN DEFMGMTCLASS D S C\nACTIVATE POLICYSET D S\n"
                          "UPDATE NODE NODE1 DOMAIN D\nUPDATE NODE NODE2 DOMAIN D\n"
                          "DEFINE SCHEDULE D NIGHTLY ACTION INCREMENTAL DESCRIPTION \"every night\" STARTIN 60\n"
                          "DEFINE ASSOCIATION D NIGHTLY NODE1\n";

// The value of key=value in a verb-log line, or "" when the line has none.
std::string field(const std::string &line, const std::string &key)
{
    std::istringstream in(line);
    for (std::string word; in >> word;)
        if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return "";
}

// The verb-log lines of verbs received with this name.
std::vector<std::string> received(const std::vector<std::string> &lines, const std::string &name)
{
    std::vector<std::string> out;
    for (const std::string &l : lines) {
        std::istringstream in(l);
        std::string session, dir, type, verb;
        in >> session >> dir >> type >> verb;
        if (dir == "in" && verb == name) out.push_back(l);
    }
    return out;
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Today moved by days, in the date format in force (mm/dd/yyyy).
std::string dateText(int days)
{
    time_t t = time(nullptr) + days * 86400;
    char out[16];
    strftime(out, sizeof out, "%m/%d/%Y", localtime(&t));
    return out;
}

std::string timeText(time_t t)
{
    char out[16];
    strftime(out, sizeof out, "%H:%M:%S", localtime(&t));
    return out;
}

// Waits until the clock has passed the second in which it was called.
time_t nextSecond()
{
    time_t now = time(nullptr);
    while (time(nullptr) == now) usleep(10000);
    return time(nullptr);
}

class Query : public vrkcfixture::TreeProgram {
protected:
    std::string node = "node1";

    // The option files of a node.
    void asNode(const std::string &name, const std::string &secret)
    {
        node = name;
        password = secret;
        std::ofstream sys(dir.file("vrk.sys"));
        sys << "SERVERNAME srv1\n   COMMMETHOD TCPIP\n   TCPSERVERADDRESS 127.0.0.1\n   TCPPORT " << port
            << "\n   NODENAME " << name << "\n   PASSWORDACCESS PROMPT\n"
            << stanzaOptions;
    }
    // The verb-log lines of the runs since the last vrkc().
    std::vector<std::string> verbs() const { return verbLinesSince(logMark); }
    // Dates, times and the tree's path of an output, masked.
    std::string masked(const std::string &out) const
    {
        std::string s = out;
        for (size_t at; (at = s.find(tree)) != std::string::npos;) s.replace(at, tree.size(), "<tree>");
        s = std::regex_replace(s, std::regex(R"(\d\d/\d\d/\d\d\d\d)"), "MM/DD/YYYY");
        s = std::regex_replace(s, std::regex(R"(\d\d:\d\d:\d\d)"), "hh:mm:ss");
        // The file-system type of the tree is the test machine's.
        return std::regex_replace(s, std::regex(R"((hh:mm:ss  )\S+ *(   <tree>))"), "$1<type>$2");
    }
    void expectGolden(const std::string &name, const std::string &text) const
    {
        const std::string path = std::string(VRK_SOURCE_DIR) + "/tests/client/comclc/golden/" + name + ".txt";
        const char *update = getenv("VRK_UPDATE_GOLDEN");
        if (update && *update == '1') {
            std::ofstream(path, std::ios::binary) << text;
            return;
        }
        EXPECT_EQ(text, readFile(path)) << "golden file " << path;
    }
    // Three versions of /a.txt (one second apart), a file below sub, an archive copy with a description and
    // one with the default description. The three clock readings before the backups are kept.
    std::vector<time_t> seed()
    {
        file("/a.txt", "one");
        file("/sub/b.txt", "bravo bravo");
        std::vector<time_t> started;
        for (const char *text : {"one", "two two", "three three three"}) {
            file("/a.txt", text);
            started.push_back(nextSecond());
            // The first is an incremental backup of the whole file space, which dates the file space's last one.
            termtest::PipeRun r = started.size() == 1 ? vrkc({"incremental", tree})
                                                      : vrkc({"selective", tree + "/*", "-subdir=yes"});
            EXPECT_TRUE(r.exited(0)) << r.out << r.err;
        }
        termtest::PipeRun r = vrkc({"archive", tree + "/a.txt", "-description=quarterly report"});
        EXPECT_TRUE(r.exited(0)) << r.out << r.err;
        r = vrkc({"archive", tree + "/sub/b.txt", "-archmc=k"});
        EXPECT_TRUE(r.exited(0)) << r.out << r.err;
        return started;
    }
};

TEST_F(Query, ListingLayouts)
{
    startServer(kInit);
    const std::vector<time_t> started = seed();
    struct Case {
        const char *golden;
        std::vector<std::string> words;
        int exit;
    } cases[] = {
        {"query-backup-inactive", {"q", "b", tree + "/*", "-inactive", "-filesonly"}, 0},
        {"query-backup-subdir", {"query", "backup", tree + "/*", "-subdir=yes", "-filesonly"}, 0},
        {"query-archive", {"q", "ar", tree + "/*", "-subdir=yes", "-filesonly"}, 0},
        {"query-archive-description",
         {"q", "ar", tree + "/*", "-subdir=yes", "-filesonly", "-description=quarterly*"},
         0},
        {"query-filespace", {"q", "fi"}, 0},
        {"query-mgmtclass", {"q", "mgmt"}, 0},
        {"query-mgmtclass-detail", {"q", "mgmt", "-detail"}, 0},
        {"query-restore", {"q", "restore"}, 121},
    };
    for (const Case &c : cases) {
        termtest::PipeRun r = vrkc(c.words);
        EXPECT_TRUE(r.exited(c.exit)) << c.golden << " " << r.status << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "") << c.golden;
        expectGolden(c.golden, masked(r.out));
    }

    // The dates of the three versions: the active one is the newest, each no earlier than its backup began.
    termtest::PipeRun r = vrkc({"q", "b", tree + "/a.txt", "-inactive"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    std::vector<std::pair<std::string, char>> versions; // time, state
    const std::regex line(R"((\d\d/\d\d/\d\d\d\d) (\d\d:\d\d:\d\d) +\S+ +([AI])  )");
    for (const std::string &l : linesOf(r.out))
        if (std::smatch m; std::regex_search(l, m, line))
            versions.emplace_back(m[1].str() + " " + m[2].str(), m[3].str()[0]);
    ASSERT_EQ(versions.size(), 3u) << r.out;
    std::sort(versions.begin(), versions.end());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(versions[i].second, i == 2 ? 'A' : 'I') << r.out;
        const std::string earliest = dateText(0) + " " + timeText(started[i]);
        EXPECT_GE(versions[i].first, earliest) << r.out;
        if (i < 2) { EXPECT_LT(versions[i].first, dateText(0) + " " + timeText(started[i + 1])) << r.out; }
    }

    // QUERY SCHEDULE shows the node's schedule.
    r = vrkc({"q", "sched"});
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    EXPECT_NE(r.out.find("NIGHTLY"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("every night"), std::string::npos) << r.out;
}

TEST_F(Query, BackupDateWindowAndFailures)
{
    startServer(kInit);
    const std::vector<time_t> started = seed();
    const std::string today = dateText(0);
    // The versions of /a.txt by their sizes (3, 7 and 17 bytes), in the order the server lists them: the order
    // they were stored. A version is stored after the clock reading before its backup and before the reading
    // before the next one.
    auto versions = [&](const termtest::PipeRun &r) {
        std::string s;
        for (const std::string &l : linesOf(r.out))
            if (l.find(tree + "/a.txt") != std::string::npos)
                s += (s.empty() ? "" : ",") + std::to_string(atoi(l.c_str()));
        return s;
    };
    struct Case {
        std::vector<std::string> options;
        std::string versions;
    } cases[] = {
        {{"-inactive"}, "3,7,17"},
        {{}, "17"},
        {{"-inactive", "-fromdate=" + today}, "3,7,17"},
        {{"-inactive", "-fromdate=" + today, "-fromtime=" + timeText(started[1])}, "7,17"},
        {{"-inactive", "-todate=" + today, "-totime=" + timeText(started[1] - 1)}, "3"},
        {{"-inactive", "-todate=" + dateText(-1)}, ""},
        {{"-inactive", "-fromdate=" + dateText(1)}, ""},
        // At a point in time: the version then active, or every version stored by then.
        {{"-pitdate=" + today, "-pittime=" + timeText(started[2] - 1)}, "7"},
        {{"-inactive", "-pitdate=" + today, "-pittime=" + timeText(started[2] - 1)}, "3,7"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> words = {"q", "b", tree + "/a.txt"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        termtest::PipeRun r = vrkc(words);
        EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
        EXPECT_EQ(versions(r), c.versions) << words.back() << "\n" << r.out;
        EXPECT_EQ(r.err, c.versions.empty() ? format(1092) : "") << words.back();
    }

    struct Failure {
        std::vector<std::string> words;
        int exit;
        std::string err;
    } failures[] = {
        {{"q", "b"}, 255, format(1079)},
        {{"q", "ar"}, 255, format(1079)},
        {{"q", "b", "/nowhere/at/all"}, 255, format(1084, "/nowhere/at/all")},
        {{"q", "ar", "/nowhere/at/all"}, 255, format(1083, "/nowhere/at/all")},
        {{"q", "b", tree + "/none*"}, 0, format(1092)},
    };
    for (const Failure &f : failures) {
        termtest::PipeRun r = vrkc(f.words);
        EXPECT_TRUE(r.exited(f.exit)) << f.words.back() << " " << r.status << r.out << r.err;
        EXPECT_EQ(r.err, f.err) << f.words.back();
    }

    // A server without point-in-time queries refuses PITDATE before anything is asked.
    server.stop();
    startServer(kInit + "SET FUNCTION 6 OFF\n");
    asNode("node1", "secret1");
    termtest::PipeRun r = vrkc({"q", "b", tree + "/a.txt", "-pitdate=" + today});
    EXPECT_TRUE(r.exited(255)) << r.status << r.out << r.err;
    EXPECT_EQ(r.err, format(1093));
}

TEST_F(Query, LoopCommandsForgetTheLastNodeAndOwner)
{
    startServer(kInit);
    file("/a.txt", "alpha");
    ASSERT_TRUE(vrkc({"selective", tree + "/a.txt"}).exited(0));
    // Node 2 gets access, so that its file-space table holds node 1's file space for a moment.
    ASSERT_TRUE(vrkc({"set", "access", "backup", "*", "node2"}).exited(0));
    asNode("node2", "secret2");
    file("/b.txt", "bravo");
    ASSERT_TRUE(vrkc({"selective", tree + "/b.txt"}).exited(0));
    const std::string query = "q b " + tree + "/*";
    termtest::PipeRun r = vrkc({"loop"},
                               query + " -fromowner=nobody\n" + query + " -fromnode=node1\n" + query + "\nquit\n");
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    // Nobody owns nothing; node 1 has a.txt; the last query is node 2's own again, with any owner.
    const size_t first = r.out.find(tree + "/a.txt"), second = r.out.find(tree + "/b.txt");
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(second, std::string::npos) << r.out;
    EXPECT_LT(first, second) << r.out;
    EXPECT_EQ(r.out.find(tree + "/a.txt", first + 1), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(format(1092)), 0u) << r.err;
}

TEST_F(Query, PagePromptOnATerminalOnly)
{
    stanzaOptions += "   SCROLLPROMPT YES\n   SCROLLLINES 3\n";
    startServer(kInit);
    for (int i = 0; i < 8; ++i) file("/f" + std::to_string(i), std::string(static_cast<size_t>(i + 1), 'x'));
    ASSERT_TRUE(vrkc({"selective", tree + "/*"}).exited(0));
    const std::vector<std::string> query = {"q", "b", tree + "/*", "-filesonly", "-password=secret1"};
    const std::string prompt = format(11320);
    termtest::PtyOptions wide;
    wide.cols = 250;

    // In a pipe every line comes at once, under one heading.
    termtest::PipeRun r = vrkc({"q", "b", tree + "/*", "-filesonly"});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(r.err.find(prompt), std::string::npos) << r.err;
    size_t headings = 0;
    for (size_t at = r.out.find(format(11017)); at != std::string::npos; at = r.out.find(format(11017), at + 1))
        ++headings;
    EXPECT_EQ(headings, 1u) << r.out;

    // On a terminal: three lines a page, Enter goes on with the heading again, C goes on without pauses.
    {
        termtest::PtyChild child;
        ASSERT_TRUE(child.start([&](int) -> int { exec(query); }, wide));
        ASSERT_TRUE(child.waitShown(termtest::onScreen(prompt), 1)) << child.screen;
        child.type("\n");
        ASSERT_TRUE(child.waitShown(termtest::onScreen(prompt), 2)) << child.screen;
        child.type("c\n");
        int status = child.finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child.screen;
        size_t shown = 0, pageHeadings = 0;
        for (const std::string &l : linesOf(child.screen)) {
            shown += l.find(tree + "/f") != std::string::npos;
            pageHeadings += l.find("Mgmt Class") != std::string::npos;
        }
        EXPECT_EQ(shown, 8u) << child.screen;
        EXPECT_EQ(pageHeadings, 2u) << child.screen;
        EXPECT_NE(child.screen.find(termtest::onScreen(format(11322))), std::string::npos) << child.screen;
    }

    // Q at the prompt ends the listing; the rest of the answer is drained and the session ends in order.
    termtest::PtyChild child;
    logMark = server.settledLog().size();
    ASSERT_TRUE(child.start([&](int) -> int { exec(query); }, wide));
    ASSERT_TRUE(child.waitShown(termtest::onScreen(prompt))) << child.screen;
    child.type("q\n");
    int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status << child.screen;
    size_t shown = 0;
    for (const std::string &l : linesOf(child.screen)) shown += l.find(tree + "/f") != std::string::npos;
    EXPECT_EQ(shown, 3u) << child.screen;
    EXPECT_NE(child.screen.find(termtest::onScreen(format(11323))), std::string::npos) << child.screen;
    EXPECT_NE(child.screen.find(termtest::onScreen(format(11324))), std::string::npos) << child.screen;
    EXPECT_EQ(received(verbs(), "SignOff").size(), 1u) << "the session ended in order";
}

TEST_F(Query, AccessRulesSetUsedAndDeleted)
{
    startServer(kInit);
    file("/a.txt", "alpha");
    ASSERT_TRUE(vrkc({"selective", tree + "/a.txt"}).exited(0));
    // Node 2 lists node 1's backups and restores them to a place of its own; true when it saw the file and got
    // it back whole.
    int attempt = 0;
    auto otherNodeSees = [&] {
        asNode("node2", "secret2");
        termtest::PipeRun r = vrkc({"q", "b", tree + "/*", "-fromnode=node1"});
        const bool listed = r.out.find(tree + "/a.txt") != std::string::npos;
        const std::string dest = dir.file("got" + std::to_string(++attempt)) + "/";
        r = vrkc({"restore", tree + "/a.txt", dest, "-fromnode=node1"});
        EXPECT_NE(r.status, -1) << r.out << r.err;
        asNode("node1", "secret1");
        std::ifstream got(dest + "a.txt");
        std::string text((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
        EXPECT_EQ(listed, text == "alpha") << "the listing and the restore agree";
        return listed && text == "alpha";
    };
    EXPECT_FALSE(otherNodeSees());

    termtest::PipeRun r = vrkc({"set", "access", "backup", tree + "/*", "node2"});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_NE(r.out.find(format(1148, "Set Access")), std::string::npos) << r.out;
    EXPECT_EQ(received(verbs(), "BackQry").size(), 1u) << "the pattern is checked against the backups";
    // The any-match pattern stands for every file space and asks the server nothing; root is stored empty.
    r = vrkc({"set", "access", "a", "*", "node2", "root"});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    std::vector<std::string> v = verbs();
    EXPECT_EQ(received(v, "ArchQry").size() + received(v, "FSQry").size(), 0u);
    ASSERT_EQ(received(v, "AuthDef").size(), 1u);
    EXPECT_EQ(field(received(v, "AuthDef")[0], "owner"), "");

    r = vrkc({"q", "access"});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    const std::string listing = format(11009) + format(11010) + "Backup   NODE2       *           " + tree +
                                "/*\nArchive  NODE2       root        *\n\n" + format(1148, "Query Access");
    EXPECT_NE(r.out.find(listing), std::string::npos) << r.out;
    EXPECT_TRUE(otherNodeSees());

    // DELETE ACCESS deletes the rule of the number given, and only that one.
    r = vrkc({"q", "access"});
    std::vector<std::string> rules;
    for (const std::string &l : verbs())
        if (l.find(" AuthQryResp ") != std::string::npos && l.find(" out ") != std::string::npos)
            rules.push_back(field(l, "rule"));
    ASSERT_EQ(rules.size(), 2u);
    r = vrkc({"delete", "access"}, "1\n");
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    v = verbs();
    ASSERT_EQ(received(v, "AuthDel").size(), 1u);
    EXPECT_EQ(field(received(v, "AuthDel")[0], "rule"), rules[0]);
    EXPECT_NE(r.out.find(format(1148, "Delete Access")), std::string::npos) << r.out;
    EXPECT_FALSE(otherNodeSees());
    r = vrkc({"q", "access"});
    EXPECT_EQ(r.out.find("Backup   NODE2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Archive  NODE2"), std::string::npos) << r.out;
}

TEST_F(Query, DeleteAccessByNumbers)
{
    startServer(kInit);
    for (const char *grantee : {"n1", "n2", "n3", "n4", "n5"})
        ASSERT_TRUE(vrkc({"set", "access", "backup", "*", grantee}).exited(0));
    termtest::PipeRun r = vrkc({"delete", "access"}, "2, 5, 9 x q 3\n");
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    std::vector<std::string> v = verbs();
    std::vector<std::string> listed, deleted;
    for (const std::string &l : v)
        if (l.find(" out ") != std::string::npos && l.find(" AuthQryResp ") != std::string::npos)
            listed.push_back(field(l, "rule"));
    for (const std::string &l : received(v, "AuthDel")) deleted.push_back(field(l, "rule"));
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(deleted, (std::vector<std::string>{listed[1], listed[4]}));
    EXPECT_NE(r.out.find(format(11011) + format(11012) + "  1   Backup   N1  "), std::string::npos) << r.out;
    EXPECT_EQ(r.err, format(11319) + format(1137, "9") + format(1137, "x"));
    EXPECT_NE(r.out.find(format(1074) + format(1148, "Delete Access")), std::string::npos) << r.out;

    // End of input instead of an answer deletes nothing.
    r = vrkc({"delete", "access"});
    EXPECT_TRUE(r.exited(121)) << r.status << r.out << r.err;
    EXPECT_EQ(received(verbs(), "AuthDel").size(), 0u);
    EXPECT_EQ(r.err, format(11319) + format(1116) + "\n");
}

TEST_F(Query, SetAccessRefusals)
{
    startServer(kInit);
    file("/a.txt", "alpha");
    file("/dir/b.txt", "bravo");
    ASSERT_TRUE(vrkc({"selective", tree + "/a.txt"}).exited(0));
    struct Case {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"set", "access", "backup", tree + "/*"}, format(1140)},
        {{"set", "access", "bogus", tree + "/*", "node2"}, format(1140)},
        {{"set", "access", "b", "/nowhere/at/all", "node2"}, format(1084, "/nowhere/at/all")},
        {{"set", "access", "ar", "/nowhere/at/all", "node2"}, format(1083, "/nowhere/at/all")},
        {{"set", "access", "b", tree + "/dir/", "node2"}, format(1084, (tree + "/dir/*").c_str())},
        {{"set", "access", "b", tree + "/nofile", "node2"}, format(1100, (tree + "/nofile").c_str())},
        {{"set", "access", "a", tree + "/a.txt", "node2"}, format(1099, (tree + "/a.txt").c_str())},
        // Names the verb's fields cannot hold are refused before anything is sent.
        {{"set", "access", "b", tree + "/*", std::string(65, 'n')}, format(22421, "node", 64u)},
        {{"set", "access", "b", tree + "/*", "node2", std::string(65, 'u')}, format(22421, "user", 64u)},
    };
    for (const Case &c : cases) {
        termtest::PipeRun r = vrkc(c.words);
        EXPECT_TRUE(r.exited(1)) << c.words[2] << " " << r.status << r.out << r.err;
        EXPECT_EQ(r.err, c.err) << c.words[2] << " " << c.words[3];
        EXPECT_EQ(received(verbs(), "AuthDef").size(), 0u);
    }
}

TEST_F(Query, DeleteFilespaceAfterChoiceAndConfirmation)
{
    const std::string other = dir.file("other");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    stanzaOptions += "   VIRTUALMOUNTPOINT " + other + "\n";
    startServer(kInit);
    // A node name in the user's own option file marks a node of the user's: it may delete its file spaces
    // without the super-user's rights.
    std::ofstream(dir.file("vrk.opt")) << "SERVERNAME srv1\nVIRTUALNODENAME node1\n";
    file("/a.txt", "alpha");
    std::ofstream(other + "/b.txt") << "bravo";
    ASSERT_TRUE(vrkc({"selective", tree + "/a.txt", other + "/b.txt"}).exited(0));
    // The listing is in name order: other, then tree.
    std::map<std::string, std::string> ids;
    for (const std::string &l : server.verbLog())
        if (l.find(" out ") != std::string::npos && l.find(" FSQryResp ") != std::string::npos)
            ids[field(l, "name")] = field(l, "fs");
    ASSERT_EQ(ids.size(), 2u);

    // No: the listing's query and nothing after it.
    termtest::PipeRun r = vrkc({"delete", "filespace"}, "2\nn\n");
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    std::vector<std::string> v = verbs();
    EXPECT_EQ(received(v, "FSDel").size(), 0u);
    EXPECT_EQ(received(v, "FSQry").size(), 1u);
    EXPECT_NE(r.err.find(format(11317, tree.c_str()) + format(11166)), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(format(1074)), std::string::npos) << r.out;

    // A number outside the list is told and asked again; Q stops.
    r = vrkc({"del", "vol"}, "3\nq\n");
    EXPECT_TRUE(r.exited(1)) << r.status << r.out << r.err;
    EXPECT_NE(r.err.find(format(1118)), std::string::npos) << r.err;
    EXPECT_EQ(received(verbs(), "FSDel").size(), 0u);

    // Yes: FSDel of the chosen file space, which the next listing no longer shows.
    r = vrkc({"delete", "filesystem"}, "2\ny\n");
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    v = verbs();
    ASSERT_EQ(received(v, "FSDel").size(), 1u);
    EXPECT_EQ(field(received(v, "FSDel")[0], "fs"), ids[tree]);
    EXPECT_NE(r.out.find(format(1119, tree.c_str()) + format(1121, tree.c_str())), std::string::npos) << r.out;
    r = vrkc({"q", "fi"});
    EXPECT_EQ(r.out.find(tree + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(other), std::string::npos) << r.out;

    // A node with no file spaces: only the notice.
    std::ofstream(dir.file("vrk.opt")) << "SERVERNAME srv1\n";
    asNode("node2", "secret2");
    r = vrkc({"q", "fi"});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    const std::string none = format(11318, "NODE2");
    ASSERT_GE(r.out.size(), none.size());
    EXPECT_EQ(r.out.substr(r.out.size() - none.size()), none) << r.out;
    EXPECT_EQ(r.out.find(format(11002)), std::string::npos) << r.out;

    // An ordinary user who names no node of his own: refused before any session.
    asNode("node1", "secret1");
    if (getuid() == 0) {
        ASSERT_EQ(chmod(dir.file("").c_str(), 0777), 0);
        beforeExec = [] {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
        };
    }
    logMark = server.settledLog().size();
    r = run({"delete", "filespace", "-password=secret1"});
    EXPECT_TRUE(r.exited(1)) << r.status << r.out << r.err;
    EXPECT_EQ(r.err, format(1507));
    EXPECT_EQ(server.verbLog().size(), logMark);
}

} // namespace

// A stored name the client cannot use (it holds a zero byte) is passed over by every reader of the inventory: the
// listing and the incremental go on with the rest of the answers and the session ends in step with the server.
TEST_F(Query, AStoredNameHoldingAZeroByteIsPassedOver)
{
    // Authentication off, so that the raw administrator session can arm the fault.
    startServer(kInit.substr(strlen("SET AUTHENTICATION ON\n")) + "REGISTER ADMIN boss bosspw\n");
    seed();
    // The next session gets the name of its first backup answer spoilt.
    auto armNulName = [&] {
        srvtest::Conn admin(static_cast<unsigned>(port));
        srvtest::signOnAdmin(admin);
        ASSERT_EQ(srvtest::adminCommand(admin, "FAULT MALFORM NULNAME VERB BackQryResp").second, 0);
    };
    auto signedOff = [&] {
        for (const std::string &l : verbs())
            if (l.find("SignOff") != std::string::npos) return true;
        return false;
    };
    armNulName();
    termtest::PipeRun r = vrkc({"q", "b", tree + "/a.txt", "-inactive"});
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    size_t listed = 0;
    for (const std::string &l : linesOf(r.out)) listed += l.find(tree + "/a.txt") != std::string::npos;
    EXPECT_EQ(listed, 2u) << "the other two versions\n" << r.out;
    EXPECT_TRUE(signedOff()) << "the session ended in step";

    armNulName();
    r = vrkc({"incremental", tree});
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    EXPECT_TRUE(signedOff()) << "the session ended in step";
}
