// vrkc's SCHEDULE command end to end against the loopback test server: Command, INCREMENTAL, RESTORE and
// RETRIEVE events run, announced and reported with their status, pre- and post-commands, retries, an options
// text the client refuses, an event announced again after its session was reopened, the sleeps between
// queries and until an event's window (on a fast scheduler clock: the test flag SCHEDMINUTE), a scheduling
// mode the client does not know, the timer file of an outside timer, prompted mode with the server's contacts,
// the schedule log, QUERY SCHEDULE's listing, and SCHEDULE refused without a stored password. Every run is
// bounded; a scheduler that would sleep on is ended by a signal.
#include "tests/client/comclc/vrkcfixture.h"
#include "tests/support/srvclient.h"
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sys/stat.h>

using termtest::format;

namespace {

// A scheduler minute lasts this many milliseconds in the runs below.
constexpr const char *kFastClock = "   TESTFLAGS SCHEDMINUTE:20\n";

// One verb line of the server's log: its session, direction, name and key=value fields.
struct LogVerb {
    std::string session, dir, name;
    std::map<std::string, std::string> fields;
};

std::vector<LogVerb> parse(const std::vector<std::string> &lines)
{
    std::vector<LogVerb> out;
    for (const std::string &line : lines) {
        std::istringstream in(line);
        LogVerb v;
        std::string type, word;
        in >> v.session >> v.dir >> type >> v.name;
        while (in >> word)
            if (size_t eq = word.find('='); eq != std::string::npos) v.fields[word.substr(0, eq)] = word.substr(eq + 1);
        out.push_back(v);
    }
    return out;
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Schedule : public vrkcfixture::Program {
protected:
    std::string schedLog;

    void SetUp() override
    {
        Program::SetUp();
        // Not the default name in the working directory, so that an ignored SCHEDLOGNAME shows.
        std::filesystem::create_directories(dir.file("logs"));
        schedLog = dir.file("logs/node1-sched.log");
    }
    void TearDown() override
    {
        EXPECT_FALSE(std::filesystem::exists(dir.file("vrksched.log"))) << "the default schedule log was written";
        Program::TearDown();
    }
    // The server stanza of a scheduled client: the node's password in the client's keeping, the schedule log
    // in the test directory, the fast clock, and the further lines given.
    void options(const std::string &more)
    {
        stanzaOptions = "   PASSWORDACCESS GENERATE\n   SCHEDLOGNAME " + schedLog + "\n" + kFastClock + more;
        writeOptions();
    }
    termtest::PipeRun schedule(std::vector<std::string> words = {}, int ms = 30000)
    {
        words.insert(words.begin(), "schedule");
        words.push_back("-password=secret1");
        return run(words, "", ms);
    }
    std::vector<std::string> schedWords() const { return {"schedule", "-password=secret1"}; }
    // The verbs received and sent, once every session has logged its end.
    std::vector<LogVerb> verbs() const { return parse(server.settledLog()); }
    // Where the next run's lines begin: the end of the log once the sessions before have logged their end.
    size_t mark() const { return server.settledLog().size(); }
    static std::vector<LogVerb> named(const std::vector<LogVerb> &all, const std::string &name)
    {
        std::vector<LogVerb> out;
        for (const LogVerb &v : all)
            if (v.dir == "in" && v.name == name) out.push_back(v);
        return out;
    }
    // Waits until the verb log holds count verbs of that name -> false at the deadline.
    bool awaitVerbs(const std::string &name, size_t count, int ms = 15000) const
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (named(parse(server.verbLog()), name).size() >= count) return true;
            usleep(20000);
        }
        return false;
    }
    bool awaitLogLine(const std::string &text, int ms = 15000) const
    {
        for (int waited = 0; waited < ms; waited += 20) {
            for (const std::string &l : server.verbLog())
                if (l.find(text) != std::string::npos) return true;
            usleep(20000);
        }
        return false;
    }
    bool awaitFile(const std::string &path, int ms = 10000) const
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (std::filesystem::exists(path)) return true;
            usleep(20000);
        }
        return false;
    }
    static bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
};

const std::string kNode = "REGISTER NODE NODE1 secret1\n";
const std::string kPolicy = "DEFINE DOMAIN D\nDEFINE POLICYSET D S\nDEFINE MGMTCLASS D S C\n"
                            "DEFINE COPYGROUP D S C TYPE BACKUP\nASSIGN DEFMGMTCLASS D S C\nACTIVATE POLICYSET D S\n"
                            "UPDATE NODE NODE1 DOMAIN D\n";

std::string scheduleOf(const std::string &name, const std::string &rest)
{
    return "DEFINE SCHEDULE STANDARD " + name + " " + rest + "\nDEFINE ASSOCIATION STANDARD " + name + " NODE1\n";
}

TEST_F(Schedule, AnEventDueNowRunsAndItsStatusIsReported)
{
    // Events due now are run one a SCHEDULE command (SCHEDCOMPLETEACTION QUIT), earliest and then by name.
    const struct {
        const char *name, *definition;
        bool started;
        const char *ok, *result;
    } cases[] = {
        {"A1", "ACTION COMMAND OBJECTS \"touch ran-a1\"", true, "1", "0"},
        {"A2", "ACTION COMMAND OBJECTS \"touch ran-a2; exit 3\"", true, "0", "3"},
        {"A3", "ACTION COMMAND OBJECTS \"kill -KILL $$\"", true, "0", "137"},
        // An options text that does not begin with "-" is refused: nothing is announced or run.
        {"A4", "ACTION INCREMENTAL OPTIONS subdir=yes OBJECTS /nowhere", false, "0", "4"},
    };
    std::string init = kNode;
    for (const auto &c : cases) init += scheduleOf(c.name, c.definition);
    startServer(init);
    options("   SCHEDCOMPLETEACTION QUIT\n   SCHEDLOGRETENTION 7\n");
    // A line older than the retention, which the pruning after the first event removes.
    std::ofstream(schedLog) << "01/01/2001 10:00:00 an old line\n";

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t from = mark();
        termtest::PipeRun r = schedule();
        EXPECT_TRUE(r.exited(0)) << r.status << "\n" << r.out << r.err;
        std::vector<LogVerb> all = verbs();
        all.erase(all.begin(), all.begin() + static_cast<long>(std::min(from, all.size())));
        ASSERT_EQ(named(all, "CSQryPending").size(), 1u);
        EXPECT_EQ(named(all, "CSQryPending")[0].fields["mode"], "0");
        EXPECT_EQ(named(all, "CSStartOp").size(), c.started ? 1u : 0u);
        std::vector<LogVerb> results = named(all, "CSResults");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].fields["sched"], c.name);
        EXPECT_EQ(results[0].fields["ok"], c.ok);
        EXPECT_EQ(results[0].fields["result"], c.result);
        EXPECT_TRUE(has(r.out, format(11238))) << r.out;
        if (std::string(c.result) == "0") EXPECT_TRUE(has(r.out, format(11266, c.name))) << r.out;
        else EXPECT_TRUE(has(r.out, format(1512, c.name, atoi(c.result)))) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - format(11276).size()), format(11276));
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("ran-a1")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("ran-a2")));

    // Every step is a dated line of the schedule log, and the pruning after an event removed the old line.
    const std::string log = readAll(schedLog);
    EXPECT_FALSE(has(log, "an old line"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("vrksched.log"))) << "SCHEDLOGNAME was not followed";
    const std::regex dated(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d )");
    std::istringstream lines(log);
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(std::regex_search(line, dated)) << line;
    EXPECT_GT(count, 20u);
    for (unsigned msgno : {11235u, 11430u, 11431u, 11238u, 11276u, 1483u, 1484u})
        EXPECT_TRUE(has(log, format(msgno))) << msgno << "\n" << log;
    EXPECT_TRUE(has(log, format(11267, "A1"))) << log;
    EXPECT_TRUE(has(log, format(11282, "touch ran-a2; exit 3"))) << log;
    EXPECT_TRUE(has(log, format(11283, 3 << 8))) << log;
    EXPECT_TRUE(has(log, format(1820, "subdir=yes"))) << log;
}

TEST_F(Schedule, PreAndPostCommandsRunAndTheirFailureIsReported)
{
    startServer(
        kNode + scheduleOf("B1", "ACTION COMMAND OBJECTS \"touch main-b1\"") +
        scheduleOf("B2", "ACTION COMMAND OBJECTS \"touch main-b2\" OPTIONS \"-prenschedulecmd=\\\"touch own\\\"\""));
    options("   SCHEDCOMPLETEACTION QUIT\n   PRESCHEDULECMD \"touch pre; exit 5\"\n"
            "   POSTSCHEDULECMD \"touch post\"\n");

    // The client's own commands around the event: a pre-command that fails makes the event's result its status.
    termtest::PipeRun r = schedule();
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    for (const char *file : {"pre", "main-b1", "post"}) EXPECT_TRUE(std::filesystem::exists(dir.file(file))) << file;
    std::vector<LogVerb> results = named(verbs(), "CSResults");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].fields["result"], "5");

    // The event's own pre-command replaces the client's and is not waited for; the client's post-command
    // still runs.
    std::filesystem::remove(dir.file("pre"));
    std::filesystem::remove(dir.file("post"));
    r = schedule();
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_TRUE(awaitFile(dir.file("own")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("pre")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("post")));
    EXPECT_TRUE(has(r.out, format(11282, "touch own"))) << r.out;
    results = named(verbs(), "CSResults");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].fields["sched"], "B2");
    EXPECT_EQ(results[1].fields["result"], "0");
}

TEST_F(Schedule, APasswordInAnEventsOptionsShowsAsAsterisks)
{
    // The options text is shown when the event is announced, and again when it is refused.
    const struct {
        const char *name, *options, *shown;
    } cases[] = {
        {"H1", "-pass=hush1111 -quiet", "-pass=******** -quiet"},
        {"H2", "password=\\\"hush 2222\\\"", "password=********"},
    };
    std::string init = kNode;
    for (const auto &c : cases)
        init += scheduleOf(c.name, std::string("ACTION COMMAND OBJECTS \"true\" OPTIONS \"") + c.options + "\"");
    startServer(init);
    options("   SCHEDCOMPLETEACTION QUIT\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        termtest::PipeRun r = schedule();
        EXPECT_TRUE(r.exited(0)) << r.out << r.err;
        EXPECT_TRUE(has(r.out, c.shown)) << r.out;
        for (const std::string &text : {r.out, r.err, readAll(schedLog)}) EXPECT_FALSE(has(text, "hush")) << text;
    }
}

TEST_F(Schedule, AnIncrementalEventBacksUpAndAFailingOneIsRetried)
{
    const std::string tree = dir.file("tree");
    std::filesystem::create_directories(tree + "/sub");
    std::ofstream(tree + "/a") << "alpha";
    std::ofstream(tree + "/sub/b") << "bravo";
    // The window opens in 30 minutes: the client sleeps until then and runs the event without asking again.
    startServer(kNode + kPolicy + "SET CLIENTEVENTS ALL\n" +
                scheduleOf("C1", "ACTION INCREMENTAL OPTIONS -subdir=yes OBJECTS " + tree + "/ STARTIN 30") +
                scheduleOf("C2", "ACTION MACRO OBJECTS missing.mac STARTIN 31"));
    options("   SCHEDCOMPLETEACTION QUIT\n   VIRTUALMOUNTPOINT " + tree + "\n   MAXCMDRETRIES 1\n   RETRYPERIOD 1\n");

    termtest::PipeRun r = schedule();
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_TRUE(has(r.out, format(11237))) << r.out;
    EXPECT_TRUE(has(r.out, format(11245, 30u)) || has(r.out, format(11245, 29u))) << r.out;
    std::vector<LogVerb> all = verbs();
    EXPECT_EQ(named(all, "CSQryPending").size(), 1u);
    EXPECT_EQ(named(all, "BackIns").size(), 3u);
    size_t statistics = 0;
    for (LogVerb &v : named(all, "EventLog")) statistics += v.fields["msg"] == "14954";
    EXPECT_EQ(statistics, 1u) << "the statistics reach the server as events";
    std::vector<LogVerb> results = named(all, "CSResults");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].fields["ok"], "1");
    EXPECT_EQ(results[0].fields["result"], "0");
    const std::string log = readAll(schedLog);
    EXPECT_TRUE(has(log, format(11434)) && has(log, format(11435))) << log;

    // A command that fails is run once more after the retry period, then reported as failed.
    const size_t from = all.size();
    r = schedule();
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    all = verbs();
    all.erase(all.begin(), all.begin() + static_cast<long>(from));
    EXPECT_EQ(named(all, "CSStartOp").size(), 2u);
    EXPECT_TRUE(has(r.out, format(11240))) << r.out;
    EXPECT_TRUE(has(r.out, format(11241, "C2"))) << r.out;
    results = named(all, "CSResults");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].fields["sched"], "C2");
    EXPECT_EQ(results[0].fields["ok"], "0");
    EXPECT_EQ(results[0].fields["result"], "-1");
    EXPECT_TRUE(has(r.err, format(1146, "missing.mac"))) << r.err;
}

TEST_F(Schedule, RestoreAndRetrieveEventsBringFilesBack)
{
    const std::string tree = dir.file("tree");
    std::filesystem::create_directories(tree);
    std::ofstream(tree + "/a.txt") << "backed up";
    std::ofstream(tree + "/b.txt") << "archived";
    startServer(kNode + kPolicy + "DEFINE COPYGROUP D S C TYPE ARCHIVE\nACTIVATE POLICYSET D S\n" +
                scheduleOf("R1", "ACTION RESTORE OBJECTS " + tree + "/a.txt") +
                scheduleOf("R2", "ACTION RETRIEVE OPTIONS -replace=all OBJECTS " + tree + "/b.txt"));
    options("   SCHEDCOMPLETEACTION QUIT\n   VIRTUALMOUNTPOINT " + tree + "\n");
    for (const char *command : {"selective", "archive"}) {
        termtest::PipeRun r = run({command, tree + (command[0] == 's' ? "/a.txt" : "/b.txt"), "-password=secret1"});
        ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    }
    std::filesystem::remove(tree + "/a.txt");
    std::ofstream(tree + "/b.txt") << "changed since";

    // A restore of a file that is gone, and a retrieve over a file that the event's option replaces.
    for (const char *name : {"R1", "R2"}) {
        SCOPED_TRACE(name);
        termtest::PipeRun r = schedule();
        EXPECT_TRUE(r.exited(0)) << r.out << r.err;
        std::vector<LogVerb> results = named(verbs(), "CSResults");
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back().fields["sched"], name);
        EXPECT_EQ(results.back().fields["result"], "0") << r.out << r.err;
    }
    EXPECT_EQ(readAll(tree + "/a.txt"), "backed up");
    EXPECT_EQ(readAll(tree + "/b.txt"), "archived");
    const std::string log = readAll(schedLog);
    EXPECT_TRUE(has(log, format(11434)) && has(log, format(11435))) << log;
}

TEST_F(Schedule, ARunningEventIsAnnouncedAgainAfterTheSessionWasReopened)
{
    const std::string tree = dir.file("tree");
    std::filesystem::create_directories(tree);
    std::ofstream(tree + "/a.txt") << "alpha";
    std::ofstream(tree + "/b.txt") << "bravo";
    startServer(kNode + kPolicy + "REGISTER ADMIN boss bosspw\n" +
                scheduleOf("P1", "ACTION SELECTIVE OBJECTS " + tree + "/*") +
                scheduleOf("P2", "ACTION SELECTIVE OBJECTS " + tree + "/*"));
    options("   SCHEDCOMPLETEACTION QUIT\n   VIRTUALMOUNTPOINT " + tree +
            "\n   COMMRESTARTDURATION 1\n   COMMRESTARTINTERVAL 0\n");
    termtest::PipeRun r = run({"selective", tree + "/*", "-password=secret1"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;

    // The first event shows how many verbs its session reads up to the first object.
    size_t from = mark();
    r = schedule();
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    std::vector<LogVerb> all = verbs();
    all.erase(all.begin(), all.begin() + static_cast<long>(from));
    size_t upToObject = 0;
    for (const LogVerb &v : all) {
        if (v.dir != "in" || v.session != all.front().session) continue;
        ++upToObject;
        if (v.name == "BackIns") break;
    }
    ASSERT_GT(upToObject, 5u);

    // The second one loses its connection there: the session is opened again, the event announced again in the
    // new session, and its result reported there.
    {
        srvtest::Conn admin(static_cast<unsigned>(server.port()));
        srvtest::signOnAdmin(admin);
        auto [text, rc] = srvtest::adminCommand(admin, "FAULT DROP AFTER " + std::to_string(upToObject));
        ASSERT_EQ(rc, 0) << text;
    }
    from = mark();
    r = schedule();
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_TRUE(has(r.out, format(1809))) << r.out;
    all = verbs();
    all.erase(all.begin(), all.begin() + static_cast<long>(from));
    std::vector<LogVerb> starts = named(all, "CSStartOp"), results = named(all, "CSResults");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NE(starts[1].session, starts[0].session);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].session, starts[1].session);
    EXPECT_EQ(results[0].fields["sched"], "P2");
    EXPECT_EQ(results[0].fields["result"], "0");
}

TEST_F(Schedule, WithoutAnEventTheClientSleepsTheQueryPeriodUntilASignal)
{
    // The query period is the client's, else the server's; a period of 0 from the server is taken as an hour,
    // never as a query without pause.
    const struct {
        const char *serverPeriod;
        std::string sleep;
    } cases[] = {
        {"NONE", format(11269, 12u) + format(11272)},
        {"2", format(11269, 2u) + format(11272)},
        {"0", format(11268) + format(11272)},
    };
    startServer(kNode + "REGISTER ADMIN boss bosspw\n");
    options("   TESTFLAGS SCHEDMINUTE:1000\n");
    srvtest::Conn admin(static_cast<unsigned>(server.port()));
    srvtest::signOnAdmin(admin);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serverPeriod);
        auto [text, rc] = srvtest::adminCommand(admin, std::string("SET QUERYSCHEDPERIOD ") + c.serverPeriod);
        ASSERT_EQ(rc, 0) << text;
        const size_t queries = named(parse(server.verbLog()), "CSQryPending").size();
        vrkcfixture::Interactive child;
        ASSERT_TRUE(startInteractive(child, schedWords()));
        EXPECT_TRUE(child.waitFor(c.sleep)) << child.out << child.err;
        EXPECT_TRUE(has(child.out, format(11246) + format(11239))) << child.out;
        usleep(300000);
        // The signal ends the sleep at once; the scheduler ends, an ordinary stop between events.
        child.signal(SIGTERM);
        int status = child.finish(5000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child.out;
        EXPECT_TRUE(has(child.out, format(11276))) << child.out;
        EXPECT_EQ(named(parse(server.verbLog()), "CSQryPending").size(), queries + 1);
    }
}

TEST_F(Schedule, AModeTheClientDoesNotKnowIsToldAndAskedAgain)
{
    startServer(kNode + "SET SCHEDMODES 3\n");
    options("   RETRYPERIOD 1\n");
    vrkcfixture::Interactive child;
    ASSERT_TRUE(startInteractive(child, schedWords()));
    EXPECT_TRUE(awaitVerbs("CSQryPending", 2));
    child.signal(SIGTERM);
    child.finish(5000);
    EXPECT_TRUE(has(child.out, format(1819) + format(11236) + format(11244))) << child.out;
    EXPECT_TRUE(has(child.err, format(1029))) << child.err;
}

TEST_F(Schedule, AnOutsideTimerTakesOverTheWaits)
{
    startServer(kNode + scheduleOf("D1", "ACTION COMMAND OBJECTS \"touch ran-d1\" STARTIN 45"));
    options("");
    const std::string timer = dir.file("timer.txt");

    // The wait until the window goes to the timer file, and the command ends without sleeping.
    termtest::PipeRun r = schedule({timer}, 10000);
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_FALSE(has(r.out, format(11237))) << r.out;
    std::istringstream first(readAll(timer));
    std::string minutes, mark, name, action, objects, options, window;
    first >> minutes >> mark;
    first.ignore(1);
    std::getline(first, name);
    std::getline(first, action);
    std::getline(first, objects);
    std::getline(first, options);
    std::getline(first, window);
    EXPECT_TRUE(minutes == "45" || minutes == "44") << minutes;
    EXPECT_EQ(mark, "EXECUTE");
    EXPECT_EQ(name, "D1");
    EXPECT_EQ(action, "Command");
    EXPECT_EQ(objects, "touch ran-d1");
    EXPECT_EQ(options, "");
    EXPECT_FALSE(window.empty());
    EXPECT_TRUE(named(verbs(), "CSStartOp").empty());

    // Started again by the outside timer, the client runs the event at once though the server still counts
    // minutes, then records the sleep until the next query and ends.
    r = schedule({timer}, 10000);
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("ran-d1")));
    EXPECT_EQ(named(verbs(), "CSStartOp").size(), 1u);
    EXPECT_EQ(readAll(timer).substr(0, 5), "720\n\n");
}

TEST_F(Schedule, PromptedModeWaitsForTheServersContact)
{
    // The contact armed at start names another node: the client drops it and waits again.
    startServer(kNode + "REGISTER ADMIN boss bosspw\n" +
                scheduleOf("LATER", "ACTION COMMAND OBJECTS \"touch ran-later\" STARTIN 600") +
                "CONTACT NODE NODE1 AS OTHER\n");
    options("   SCHEDMODE PROMPTED\n   TCPCLIENTPORT " + std::to_string(21000 + getpid() % 9000) +
            "\n   SCHEDCOMPLETEACTION QUIT\n");
    vrkcfixture::Interactive child;
    ASSERT_TRUE(startInteractive(child, schedWords()));
    ASSERT_TRUE(awaitLogLine("* contact1 close peer-closed")) << child.out << child.err;
    std::vector<LogVerb> all = parse(server.verbLog());
    ASSERT_EQ(named(all, "CSQryPending").size(), 1u);
    const LogVerb query = named(all, "CSQryPending")[0];
    EXPECT_EQ(query.fields.at("mode"), "1");
    EXPECT_NE(query.fields.at("port"), "");
    EXPECT_TRUE(child.waitFor(format(11338))) << child.out;

    // An event due now, and the contact with the node's name: the client asks again in a session of its own
    // and runs the event.
    {
        srvtest::Conn admin(static_cast<unsigned>(server.port()));
        srvtest::signOnAdmin(admin);
        for (const char *command : {"DEFINE SCHEDULE STANDARD NOW ACTION COMMAND OBJECTS \"touch ran-now\"",
                                    "DEFINE ASSOCIATION STANDARD NOW NODE1", "CONTACT NODE NODE1"}) {
            auto [text, rc] = srvtest::adminCommand(admin, command);
            EXPECT_EQ(rc, 0) << command << ": " << text;
        }
    }
    int status = child.finish(15000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child.out << child.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("ran-now")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("ran-later")));
    all = verbs();
    std::vector<LogVerb> queries = named(all, "CSQryPending"), starts = named(all, "CSStartOp");
    ASSERT_EQ(queries.size(), 2u);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(queries[1].session, queries[0].session);
    EXPECT_EQ(starts[0].session, queries[1].session);
    EXPECT_EQ(starts[0].fields["sched"], "NOW");
    EXPECT_TRUE(has(readAll(schedLog), "TCP/IP accepted connection from server.\n"));
}

TEST_F(Schedule, AnInterruptEndsThePromptedWait)
{
    startServer(kNode);
    options("   SCHEDMODE PROMPTED\n");
    vrkcfixture::Interactive child;
    ASSERT_TRUE(startInteractive(child, schedWords()));
    ASSERT_TRUE(child.waitFor(format(11338))) << child.out << child.err;
    child.signal(SIGTERM);
    int status = child.finish(5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child.out << child.err;
    EXPECT_EQ(named(verbs(), "CSQryPending").size(), 1u);
}

// A service manager stops the scheduled client with SIGTERM, a user at its terminal with SIGINT: while it waits
// for its next event that is an ordinary end, told by an informational line with status 0 and nothing in the
// error log; an event that the signal cuts short ends the run as a failure, as any interrupted command does.
TEST_F(Schedule, AStopBetweenEventsIsOrdinaryAndOneDuringAnEventIsAFailure)
{
    const std::string started = dir.file("started");
    const struct {
        const char *where;
        std::string init, more, waitFor; // waitFor: a text of the output, or empty for the event's file
        int sig, status;
        unsigned told;
    } cases[] = {
        {"the sleep until the next query", kNode, "", format(11239), SIGTERM, 0, 11274},
        {"the same stopped at the terminal", kNode, "", format(11239), SIGINT, 0, 11274},
        {"the wait for the server's contact", kNode, "   SCHEDMODE PROMPTED\n", format(11338), SIGTERM, 0, 11274},
        {"an event", kNode + scheduleOf("LONG", "ACTION COMMAND OBJECTS \"touch " + started + "; sleep 2\""), "", "",
         SIGTERM, 255, 11159},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        server.stop();
        startServer(c.init);
        options(c.more);
        std::filesystem::remove(dir.file("vrkerror.log"));
        std::filesystem::remove(started);
        vrkcfixture::Interactive child;
        ASSERT_TRUE(startInteractive(child, schedWords()));
        if (c.waitFor.empty()) ASSERT_TRUE(awaitFile(started)) << child.out << child.err;
        else ASSERT_TRUE(child.waitFor(c.waitFor)) << child.out << child.err;
        child.signal(c.sig);
        int status = child.finish(10000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status << child.out << child.err;
        const std::string said = child.out + child.err, log = errorLog();
        if (c.told == 11274) {
            EXPECT_TRUE(has(child.out, format(11274, c.sig == SIGTERM ? "SIGTERM" : "SIGINT"))) << child.out;
            EXPECT_FALSE(has(said, format(11159))) << said;
            EXPECT_FALSE(has(log, format(11159))) << log;
        } else {
            EXPECT_TRUE(has(child.err, format(11159))) << child.err;
            EXPECT_TRUE(has(log, format(11159))) << log;
            const std::string stopped = format(11274, "@");
            EXPECT_FALSE(has(said, stopped.substr(0, stopped.find('@')))) << said;
        }
    }
}

// An ordinary user's scheduler whose trusted agent is not a set-user-id program of root says so on standard
// error at each query, instead of calling it a lost session, and waits to retry.
TEST_F(Schedule, AnAgentThatCannotServeTheUserIsNamed)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs the super-user, to run as an ordinary user";
    namespace fs = std::filesystem;
    startServer(kNode);
    options("");
    const std::string bin = dir.file("bin");
    fs::create_directories(bin + "/programs");
    fs::copy_file(vrkcfixture::programPath(), bin + "/programs/vrkc");
    fs::copy_file(std::string(VRK_BINARY_DIR) + "/helpers/vrktca", bin + "/programs/vrktca");
    ASSERT_EQ(chmod(dir.file("").c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.file("logs").c_str(), 0777), 0);
    beforeExec = [&] {
        setenv("VRK_BINARY_DIR", bin.c_str(), 1);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    };
    vrkcfixture::Interactive child;
    ASSERT_TRUE(startInteractive(child, {"schedule"}));
    EXPECT_TRUE(child.waitFor(format(11236))) << child.out << child.err;
    child.signal(SIGTERM);
    child.finish(5000);
    EXPECT_TRUE(has(child.err, format(1501, (bin + "/programs/vrktca").c_str()))) << child.err;
    EXPECT_FALSE(has(child.err, format(1029))) << child.err;
}

TEST_F(Schedule, IsRefusedWithoutAStoredPassword)
{
    // PASSWORDACCESS PROMPT: the client cannot keep the node's password, and the refusal is a failure.
    termtest::PipeRun r = run({"schedule"});
    EXPECT_TRUE(r.exited(1)) << r.status << r.out << r.err;
    EXPECT_TRUE(has(r.out, format(1817))) << r.out;
}

} // namespace

namespace {

TEST_F(Schedule, QueryScheduleListsTheNodesSchedules)
{
    startServer(kNode + kPolicy + "REGISTER NODE OTHER secret2\n" +
                scheduleOf("NIGHTLY", "ACTION INCREMENTAL OPTIONS -subdir=yes OBJECTS /home DESCRIPTION \"every "
                                      "night\" DURATION 1 HOURS PERIOD 1 DAYS STARTIN 90") +
                scheduleOf("WEEKLY", "ACTION COMMAND OBJECTS \"echo done\" DESCRIPTION \"once a week\" PRIORITY 3 "
                                     "DURATION 1 HOURS PERIOD 1 WEEKS DAYOFWEEK WEEKEND EXPIRATION 2031-06-30T12:00 "
                                     "STARTIN 5000") +
                scheduleOf("ODD", "ACTION MACRO OBJECTS nightly.mac DURATION 3 12 PERIOD 1 ONETIME DAYOFWEEK 7") +
                "DEFINE SCHEDULE STANDARD FOREIGN ACTION ARCHIVE\nDEFINE ASSOCIATION STANDARD FOREIGN OTHER\n");
    termtest::PipeRun r = run({"q", "sched", "-password=secret1"});
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // The minutes until each window depend on when the listing runs.
    std::string listing = std::regex_replace(r.out, std::regex(R"((Next Execution: )[^\n]*)"), "$1<minutes>");
    listing = std::regex_replace(listing, std::regex(R"(\d\d/\d\d/\d\d\d\d \d\d:\d\d:\d\d)"), "MM/DD/YYYY hh:mm:ss");
    const std::string golden = std::string(VRK_SOURCE_DIR) + "/tests/client/comclc/golden/query-schedule.txt";
    const char *update = getenv("VRK_UPDATE_GOLDEN");
    if (update && *update == '1') std::ofstream(golden, std::ios::binary) << listing;
    else EXPECT_EQ(listing, readAll(golden));
    // The minutes themselves: an hour and a half, and about 83 hours.
    EXPECT_TRUE(has(r.out, format(11277) + format(11280, 30u)) || has(r.out, format(11277) + format(11280, 29u)))
        << r.out;
    EXPECT_TRUE(has(r.out, format(11278, 83u))) << r.out;
}

} // namespace
