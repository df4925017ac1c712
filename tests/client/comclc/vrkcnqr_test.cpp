// vrkc's server-driven restore end to end against the loopback test server: a tree of a thousand files comes back
// whole without a query; the options that need a listing take the query path instead; a restore the server cuts
// off is opened again and resumed in the same run, or left restartable, taken up by RESTART RESTORE without the
// objects the server had confirmed, and removed by CANCEL RESTORE; a resumed stream that never comes back to the
// object it stopped at fails the run.
#include "tests/client/comclc/vrkcfixture.h"
#include "tests/support/srvclient.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using termtest::format;

namespace {

namespace fs = std::filesystem;

const std::string kInit = "REGISTER NODE NODE1 secret1\n"
                          "DEFINE DOMAIN D\nDEFINE POLICYSET D S\nDEFINE MGMTCLASS D S C\n"
                          "DEFINE COPYGROUP D S C TYPE BACKUP\nASSIGN DEFMGMTCLASS D S C\nACTIVATE POLICYSET D S\n"
                          "UPDATE NODE NODE1 DOMAIN D\n";

std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The end of a long output, for a failure's message.
std::string tail(const std::string &text) { return text.size() > 3000 ? text.substr(text.size() - 3000) : text; }

// The value of key=... in a verb-log line, "" when it has none.
std::string field(const std::string &line, const std::string &key)
{
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

// The verbs the server sent for the first NoQueryRestore in lines, by name ("BeginTxn", "BackInsNorm", ...),
// with the object name of each BackInsNorm.
struct Sent {
    std::string verb, object;
};
std::vector<Sent> firstStream(const std::vector<std::string> &lines)
{
    std::vector<Sent> stream;
    std::string session;
    for (const std::string &l : lines) {
        std::istringstream words(l);
        std::string who, way, type, name;
        words >> who >> way >> type >> name;
        if (session.empty()) {
            if (way == "in" && name == "NoQueryRestore") session = who;
            continue;
        }
        if (who != session) continue;
        if (way == "in" && name != "EndTxnResp") break;
        if (way != "out") continue;
        stream.push_back({name, name == "BackInsNorm" ? field(l, "hl") + field(l, "ll") : ""});
        if (name == "EndNoQueryRestore") break;
    }
    return stream;
}

bool has(const std::vector<std::string> &lines, const std::string &text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &l) { return l.find(text) != std::string::npos; });
}

class NoQuery : public vrkcfixture::TreeProgram {
protected:
    std::string out;

    void SetUp() override
    {
        TreeProgram::SetUp();
        out = dir.file("out");
    }
    // n files of distinct contents, ten to a directory.
    std::vector<std::string> files(int n, size_t size = 100)
    {
        std::vector<std::string> rels;
        for (int i = 0; i < n; ++i) {
            char rel[64];
            snprintf(rel, sizeof rel, "/d%02d/f%04d", i / 10, i);
            std::string text(size + size_t(i) % 7, char('a' + i % 26));
            text += std::to_string(i);
            file(rel, text);
            rels.push_back(rel);
        }
        return rels;
    }
    int diff() const
    {
        return vrktest::runProgram({"diff", "-r", "--no-dereference", tree, out}, "", dir.file("diff.txt"));
    }
    termtest::PipeRun restore(std::vector<std::string> more = {}, const std::string &input = "")
    {
        std::vector<std::string> words = {"restore", tree + "/*", out + "/", "-subdir=yes", "-replace=all"};
        words.insert(words.end(), more.begin(), more.end());
        return vrkc(words, input);
    }
    // The object names the server sent as BackInsNorm in the sessions whose NoQueryRestore had restart byte r.
    std::multiset<std::string> sentObjects(const std::vector<std::string> &lines, const char *restart)
    {
        std::set<std::string> sessions;
        for (const std::string &l : lines)
            if (l.find(" in 83 NoQueryRestore ") != std::string::npos && field(l, "restart") == restart)
                sessions.insert(l.substr(0, l.find(' ')));
        std::multiset<std::string> names;
        for (const std::string &l : lines)
            if (l.find(" out 143 BackInsNorm ") != std::string::npos && sessions.count(l.substr(0, l.find(' '))))
                names.insert(field(l, "hl") + field(l, "ll"));
        return names;
    }
};

TEST_F(NoQuery, AThousandFilesComeBackWithoutAQuery)
{
    startServer(kInit);
    files(1000);
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    termtest::PipeRun r = restore();
    ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    EXPECT_EQ(diff(), 0) << contents(dir.file("diff.txt"));
    const std::vector<std::string> lines = verbLinesSince(logMark);
    EXPECT_TRUE(has(lines, " in 83 NoQueryRestore ")) << "the server chooses the objects";
    EXPECT_FALSE(has(lines, " BackQry ")) << "nothing is listed first";
    const std::multiset<std::string> sent = sentObjects(lines, "0");
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), sent.size()) << "each object once";
    EXPECT_GE(sent.size(), 1000u + 100u);
}

// A tree of thousands of directories, ten below each down to four levels, two files in nine of every ten and
// every directory dated in the past: both restore paths bring it back whole, with the directories' times, in
// one run that signs off.
TEST_F(NoQuery, ThousandsOfDirectoriesComeBackWholeByBothPaths)
{
    startServer(kInit);
    constexpr int kDirs = 2500;
    std::vector<std::string> dirs;
    for (int i = 0; i < kDirs; ++i) {
        dirs.push_back((i < 10 ? std::string() : dirs[size_t(i / 10 - 1)]) + "/d" + std::to_string(i));
        ASSERT_TRUE(fs::create_directory(tree + dirs.back()));
        if (i % 10 != 9)
            for (int f = 0; f < 2; ++f) file(dirs.back() + "/f" + std::to_string(f), std::to_string(i * 2 + f));
    }
    // Whole seconds: the server keeps no finer times.
    const auto past = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                      std::chrono::hours(24 * 400);
    for (int i = kDirs - 1; i >= 0; --i) fs::last_write_time(tree + dirs[size_t(i)], past + std::chrono::seconds(i));
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));

    const struct {
        const char *what;
        std::string testFlags;
        const char *verb; // the verb that shows the path taken
    } cases[] = {
        {"server-driven", "", " in 83 NoQueryRestore "},
        {"by query", "DISABLENQR", " in 71 BackQry "},
    };
    const std::string plainOptions = stanzaOptions;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        stanzaOptions = plainOptions + (c.testFlags.empty() ? "" : "   TESTFLAGS " + c.testFlags + "\n");
        writeOptions();
        termtest::PipeRun r = restore();
        EXPECT_TRUE(r.exited(0)) << r.status << "\n" << tail(r.out) << r.err;
        // Every directory and file, and the file space's root.
        EXPECT_NE(r.out.find(format(14955, "7,001")), std::string::npos) << tail(r.out);
        const std::vector<std::string> lines = verbLinesSince(logMark);
        EXPECT_TRUE(has(lines, c.verb));
        EXPECT_TRUE(has(lines, " close SignOff")) << "the run signs off";
        EXPECT_EQ(diff(), 0) << contents(dir.file("diff.txt")).substr(0, 3000);
        int wrongTimes = 0;
        std::error_code ec;
        for (const std::string &d : dirs)
            if (fs::last_write_time(out + d, ec) != fs::last_write_time(tree + d) && ++wrongTimes <= 3)
                ADD_FAILURE() << d << " has not its time";
    }
}

// Restores that the server cuts off: files of several data verbs each, in server transactions of ten objects,
// whose stream is learnt from one whole restore first.
class Cut : public NoQuery {
protected:
    std::vector<Sent> stream;

    void SetUp() override
    {
        NoQuery::SetUp();
        if (HasFatalFailure()) return;
        startServer(kInit + "REGISTER ADMIN BOSS bosspw\nSET RESTORETXN 10\nSET DATACHUNK 1000\n");
        files(60, 5000);
        ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
        termtest::PipeRun r = restore();
        ASSERT_TRUE(r.exited(0)) << r.out << r.err;
        stream = firstStream(verbLinesSince(logMark));
        ASSERT_GT(stream.size(), 200u);
        fs::remove_all(out);
    }
    // The number of stream verbs up to and including the n-th (from 1) verb called name.
    size_t upTo(const std::string &name, int n) const
    {
        for (size_t i = 0; i < stream.size(); ++i)
            if (stream[i].verb == name && --n == 0) return i + 1;
        return 0;
    }
    // A cut in the data of the first file of the third server transaction: its second data verb.
    size_t inThirdTransaction() const
    {
        for (size_t i = upTo("BeginTxn", 3); i < stream.size(); ++i)
            if (stream[i].verb == "BackInsNorm" && stream[i + 1].verb == "Data") return i + 3;
        return 0;
    }
    size_t objects() const
    {
        return size_t(
            std::count_if(stream.begin(), stream.end(), [](const Sent &v) { return v.verb == "BackInsNorm"; }));
    }
    // The objects of the stream before verb number n.
    std::set<std::string> objectsBefore(size_t n) const
    {
        std::set<std::string> names;
        for (size_t i = 0; i + 1 < n && i < stream.size(); ++i)
            if (stream[i].verb == "BackInsNorm") names.insert(stream[i].object);
        return names;
    }
    void armCut(size_t n, const std::string &restartDuration)
    {
        stanzaOptions = "   VIRTUALMOUNTPOINT " + tree + "\n   COMMRESTARTDURATION " + restartDuration +
                        "\n   COMMRESTARTINTERVAL 0\n";
        writeOptions();
        ASSERT_NE(n, 0u);
        srvtest::Conn admin(static_cast<unsigned>(port));
        srvtest::signOnAdmin(admin);
        ASSERT_EQ(srvtest::adminCommand(admin, "FAULT CUT RESTORE AFTER " + std::to_string(n)).second, 0);
    }
};

TEST_F(NoQuery, OnlyAWholeDirectoryWithoutListingOptionsIsServerDriven)
{
    startServer(kInit);
    files(3);
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    struct Case {
        const char *what;
        std::string operand;
        std::vector<std::string> options;
        std::string testFlags; // TESTFLAGS of the options file
        bool serverDriven;
    } const cases[] = {
        {"a whole directory", "/*", {}, "", true},
        {"a whole directory at a point in time", "/*", {"-pitdate=12/31/2099"}, "", true},
        {"one file", "/d00/f0000", {}, "", false},
        {"a pattern of names", "/d00/f000*", {}, "", false},
        {"the latest versions", "/*", {"-latest"}, "", false},
        {"inactive versions", "/*", {"-inactive"}, "", false},
        {"from a date", "/*", {"-fromdate=01/01/2000"}, "", false},
        {"to a date", "/*", {"-todate=12/31/2099"}, "", false},
        {"with the volume information", "/*", {"-volinformation"}, "", false},
        {"switched off by the test flag", "/*", {}, "DISABLENQR", false},
    };
    const std::string plainOptions = stanzaOptions;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        stanzaOptions = plainOptions + (c.testFlags.empty() ? "" : "   TESTFLAGS " + c.testFlags + "\n");
        writeOptions();
        std::vector<std::string> words = {"restore", tree + c.operand, out + "/", "-subdir=yes", "-replace=all"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        termtest::PipeRun r = vrkc(words);
        EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
        const std::vector<std::string> lines = verbLinesSince(logMark);
        EXPECT_EQ(has(lines, " in 83 NoQueryRestore "), c.serverDriven);
        EXPECT_EQ(has(lines, " in 71 BackQry "), !c.serverDriven);
        EXPECT_EQ(contents(out + "/d00/f0000"), contents(tree + "/d00/f0000"));
    }
    // A server that does not offer it is asked by query.
    server.stop();
    startServer(kInit + "SET FUNCTION 6 OFF\n");
    stanzaOptions = plainOptions;
    writeOptions();
    ASSERT_TRUE(vrkc({"incremental", tree}).exited(0));
    fs::remove_all(out);
    termtest::PipeRun r = restore();
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    const std::vector<std::string> lines = verbLinesSince(logMark);
    EXPECT_FALSE(has(lines, " in 83 NoQueryRestore "));
    EXPECT_EQ(diff(), 0) << contents(dir.file("diff.txt"));
}

TEST_F(Cut, ALostSessionIsOpenedAgainAndTheRestoreGoesOnFromTheObjectItStoppedAt)
{
    const struct {
        const char *what;
        size_t cut;          // stream verbs sent before the connection goes
        size_t confirmedTxn; // server transactions the server had confirmed then
    } cases[] = {{"before the first object", 1, 0}, {"in an object's data", inThirdTransaction(), 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        armCut(c.cut, "1");
        termtest::PipeRun r = restore();
        ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
        EXPECT_EQ(diff(), 0) << contents(dir.file("diff.txt"));
        EXPECT_TRUE(vrktest::namesBeginningWith(out, ".vrk-").empty());
        // The server takes the restore up after its last confirmed transaction; what the client had before the
        // cut it passes over, the object it was writing it writes again: each object is restored once.
        const std::multiset<std::string> again = sentObjects(verbLinesSince(logMark), "1");
        const std::set<std::string> confirmed = c.confirmedTxn
                                                    ? objectsBefore(upTo("BeginTxn", int(c.confirmedTxn) + 1))
                                                    : std::set<std::string>{};
        for (const std::string &name : confirmed) EXPECT_EQ(again.count(name), 0u) << name;
        EXPECT_EQ(again.size() + confirmed.size(), objects());
        EXPECT_NE(r.out.find(format(14955, std::to_string(objects()).c_str())), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(format(14959, "0")), std::string::npos) << r.out;
    }
}

TEST_F(Cut, RestartRestoreTakesUpWhatTheServerKeptAndCancelRestoreRemovesIt)
{
    const size_t cut = inThirdTransaction();
    const std::set<std::string> confirmed = objectsBefore(upTo("BeginTxn", 3));
    // Without reconnecting the cut ends the run; the server keeps the restore restartable.
    auto cutRun = [&] {
        fs::remove_all(out);
        armCut(cut, "0");
        termtest::PipeRun r = restore();
        // The lost connection ends the run with the status of a server that is gone.
        EXPECT_TRUE(r.exited(241)) << r.status << "\n" << r.out << r.err;
        EXPECT_TRUE(vrktest::namesBeginningWith(out, ".vrk-").empty()) << "no half-written object";
        termtest::PipeRun q = vrkc({"query", "restore"});
        EXPECT_TRUE(q.exited(0)) << q.out << q.err;
        EXPECT_NE(q.out.find(format(11561, 1)), std::string::npos) << q.out;
        EXPECT_NE(q.out.find(tree + "/*"), std::string::npos) << q.out;
    };

    cutRun();
    // Numbers outside the list are asked again; the one chosen is cancelled.
    termtest::PipeRun r = vrkc({"cancel", "restore"}, "0\n9\n1\n");
    EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    size_t refused = 0;
    for (size_t at = r.err.find(format(1511)); at != std::string::npos; at = r.err.find(format(1511), at + 1))
        ++refused;
    EXPECT_EQ(refused, 2u) << r.err;
    EXPECT_TRUE(has(verbLinesSince(logMark), " in 100 CancelRestore ")) << "cancelled on the server";
    r = vrkc({"query", "restore"});
    EXPECT_NE(r.out.find(format(11046)), std::string::npos) << r.out;
    r = vrkc({"restart", "restore"}, "1\n");
    EXPECT_TRUE(r.exited(121)) << r.status << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(format(11046)), std::string::npos) << r.out;

    cutRun();
    // Quitting the question leaves it there.
    r = vrkc({"restart", "restore"}, "q\n");
    EXPECT_TRUE(r.exited(101)) << r.status << "\n" << r.out << r.err;
    r = vrkc({"restart", "restore"}, "1\n");
    ASSERT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    EXPECT_EQ(diff(), 0) << contents(dir.file("diff.txt"));
    for (const std::string &name : confirmed) EXPECT_TRUE(fs::exists(out + name)) << name;
    // The objects before the restart point are not sent again; every later one comes whole.
    const std::multiset<std::string> again = sentObjects(verbLinesSince(logMark), "1");
    for (const std::string &name : confirmed) EXPECT_EQ(again.count(name), 0u) << name;
    EXPECT_EQ(again.size() + confirmed.size(), objects());
    for (const std::string &name : again) {
        if (fs::is_regular_file(tree + name)) { EXPECT_EQ(contents(out + name), contents(tree + name)) << name; }
    }
    r = vrkc({"query", "restore"});
    EXPECT_NE(r.out.find(format(11046)), std::string::npos) << "a restore that ended is forgotten\n" << r.out;
}

TEST_F(Cut, AResumedStreamThatSkipsThePointItStoppedAtFailsTheRun)
{
    // Cut at the start of the third transaction: the server has the second one confirmed and resumes after
    // it, while the client waits for the last object it had, which never comes again.
    armCut(upTo("BeginTxn", 3), "1");
    termtest::PipeRun r = restore();
    EXPECT_FALSE(r.exited(0)) << r.status << "\n" << r.out << r.err;
    EXPECT_NE(r.status, -1);
    EXPECT_NE((r.out + r.err).find(format(14043, tree.c_str(), "", "")), std::string::npos) << r.out << r.err;
}

} // namespace
