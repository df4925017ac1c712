// The README's table "Exit statuses of vrkc and vrkadmc" held against the programs: the table is read from the
// README itself, and every row has its cases, runs of vrkc or vrkadmc as a script meets them, each of which
// must end with the row's status. The row of codes passed through as they are (2 to 239) names its codes:
// each one needs a case that ends with it. A row without a case, a case whose status no row gives, and a code
// of that row without a case all fail the test.
#include "tests/client/comclc/vrkcfixture.h"
#include "client/comclc/clutil.h"
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

using termtest::format;

namespace {

namespace fs = std::filesystem;

// One row of the README's table: its status column as written and the codes its text names.
struct TableRow {
    std::string status, when;
    int low = -1, high = -1; // the statuses the row stands for
};

std::vector<TableRow> readmeTable()
{
    std::ifstream in(std::string(VRK_SOURCE_DIR) + "/README.md");
    std::vector<TableRow> rows;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inSection = line.find("Exit statuses of") != std::string::npos;
        if (!inSection || line.rfind("| ", 0) != 0 || line.rfind("| exit status", 0) == 0) continue;
        std::vector<std::string> cells;
        for (size_t at = 1, next; (next = line.find(" |", at)) != std::string::npos; at = next + 2)
            cells.push_back(line.substr(at + 1, next - at - 1));
        if (cells.size() != 3) continue;
        TableRow r{cells[0], cells[2]};
        if (sscanf(r.status.c_str(), "%d to %d", &r.low, &r.high) != 2) r.low = r.high = std::stoi(r.status);
        rows.push_back(r);
    }
    return rows;
}

// The codes a row of codes passed through names: every number of its text inside its range.
std::set<int> namedCodes(const TableRow &row)
{
    std::set<int> codes;
    const std::regex number(R"(\b\d+\b)");
    for (std::sregex_iterator i(row.when.begin(), row.when.end(), number), e; i != e; ++i) {
        const int n = std::stoi(i->str());
        if (n >= row.low && n <= row.high) codes.insert(n);
    }
    return codes;
}

constexpr int kOutOfMemory = 102;

int statusOf(const termtest::PipeRun &r) { return r.status != -1 && WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1; }
int statusOf(int wait) { return wait != -1 && WIFEXITED(wait) ? WEXITSTATUS(wait) : -1; }

class ExitTable : public vrkcfixture::TreeProgram {
protected:
    int vrkcRun(std::vector<std::string> words, const std::string &input = "") { return statusOf(vrkc(words, input)); }
    int vrkadmc(const std::vector<std::string> &words) { return statusOf(runProgram("admin/vrkadmc", words)); }
    int admin(const std::string &command) { return vrkadmc({"-admin=boss", "-password=bosspw", command}); }
    // Runs with the option files changed by change, then puts them back.
    int withOptions(const std::function<void()> &change, const std::function<int()> &run)
    {
        change();
        int status = run();
        stanzaOptions = savedStanza;
        port = server.port();
        writeOptions();
        return status;
    }
    // Runs as another node, with its password.
    int asNode(const std::string &node, const std::string &secret, const std::function<int()> &run)
    {
        int status = withOptions(
            [&] {
                std::string sys = vrktest::readText(dir.file("vrk.sys"));
                sys.replace(sys.find("NODENAME node1"), 14, "NODENAME " + node);
                std::ofstream(dir.file("vrk.sys")) << sys;
                password = secret;
            },
            run);
        password = "secret1";
        return status;
    }
    // Runs with a statement that no option has at the end of the system option file.
    int withBadStatement(const std::function<int()> &run)
    {
        return withOptions([&] { std::ofstream(dir.file("vrk.sys"), std::ios::app) << "   BOGUSKEY 3\n"; }, run);
    }
    // Runs with the option files pointed at a port where no server listens.
    int withoutServer(const std::function<int()> &run)
    {
        return withOptions(
            [&] {
                port = 1599;
                writeOptions();
            },
            run);
    }
    std::string savedStanza;
};

TEST_F(ExitTable, EveryRowHoldsForThePrograms)
{
    const std::vector<TableRow> table = readmeTable();
    ASSERT_GE(table.size(), 8u) << "the README's exit table was not found";
    // NODE3's policy set has an archive copy group only.
    startServer(vrkcfixture::kOneNode + "REGISTER ADMIN boss bosspw\nDEFINE DOMAIN E\nDEFINE POLICYSET E P\n"
                                        "DEFINE MGMTCLASS E P M\nDEFINE COPYGROUP E P M TYPE ARCHIVE\n"
                                        "ASSIGN DEFMGMTCLASS E P M\nACTIVATE POLICYSET E P\n"
                                        "REGISTER NODE NODE3 secret3\nUPDATE NODE NODE3 DOMAIN E\n");
    savedStanza = stanzaOptions;
    file("/a.txt", "alpha");
    ASSERT_EQ(vrkcRun({"selective", tree + "/a.txt"}), 0);
    ASSERT_EQ(vrkcRun({"archive", tree + "/a.txt"}), 0);
    const std::string a = tree + "/a.txt";

    struct Case {
        int status;
        const char *what;
        std::function<int()> run;
        // Only the super-user's client keeps the node's password itself; an ordinary user's needs the
        // set-user-id agent of an installation.
        bool superUser = false;
    };
    const Case cases[] = {
        {0, "a query",
         [&] {
             return vrkcRun({"query", "session"});
         }},
        {0, "a query that matched nothing",
         [&] {
             return vrkcRun({"query", "backup", tree + "/none*"});
         }},
        {0, "QUERY ACCESS of a node without rules",
         [&] {
             return vrkcRun({"query", "access"});
         }},
        {0, "DELETE ARCHIVE answered no",
         [&] {
             return vrkcRun({"delete", "archive", a}, "n\n");
         }},
        {0, "SCHEDULE stopped by SIGTERM while it waits",
         [&] {
             testserver::TestServer open; // signs nodes on by name: the scheduler needs no stored password
             if (!open.startNameable("REGISTER NODE NODE1 secret1\n")) return -2;
             return withOptions(
                 [&] {
                     port = open.port();
                     stanzaOptions = "   PASSWORDACCESS GENERATE\n   SCHEDLOGNAME " + dir.file("sched.log") +
                                     "\n   TESTFLAGS SCHEDMINUTE:1000\n";
                     writeOptions();
                 },
                 [&] {
                     vrkcfixture::Interactive child;
                     if (!startInteractive(child, {"schedule", "-password=secret1"})) return -3;
                     if (!child.waitFor(format(11239))) return -4;
                     child.signal(SIGTERM);
                     return statusOf(child.finish(10000));
                 });
         },
         true},
        {1, "LATEST with PICK",
         [&] {
             return vrkcRun({"restore", "-latest", "-pick", a});
         }},
        {1, "SET ACCESS without its node",
         [&] {
             return vrkcRun({"set", "access", "backup", tree + "/*"});
         }},
        {1, "SET PASSWORD with a new password of 65 characters",
         [&] {
             return vrkcRun({"set", "password", "secret1", std::string(65, 'n')});
         }},
        {1, "DELETE FILESPACE without an answer",
         [&] {
             return vrkcRun({"delete", "filespace"});
         }},
        {4, "SELECTIVE of a name that matches nothing",
         [&] {
             return vrkcRun({"selective", tree + "/nosuch"});
         }},
        {4, "RESTORE's question without an answer",
         [&] {
             return vrkcRun({"restore", a});
         }},
        {11, "no message repository",
         [&] {
             fs::create_directories(dir.file("empty"));
             beforeExec = [&] { setenv("VRK_DIR", dir.file("empty").c_str(), 1); };
             int status = vrkcRun({"query", "session"});
             beforeExec = nullptr;
             return status;
         }},
        {13, "the repository of the LANGUAGE chosen missing",
         [&] {
             std::ofstream(dir.file("vrk.opt")) << "SERVERNAME srv1\nLANGUAGE german\n";
             int status = vrkcRun({"query", "session"});
             writeOptions();
             return status;
         }},
        {53, "a node the server does not know",
         [&] { return asNode("node9", "secret9", [&] {
                   return vrkcRun({"query", "session"});
               }); }},
        {101, "RESTORE's question answered A",
         [&] {
             return vrkcRun({"restore", a}, "A\n");
         }},
        {121, "RESTART RESTORE without a restartable restore",
         [&] {
             return vrkcRun({"restart", "restore"});
         }},
        {121, "DELETE ACCESS without an answer",
         [&] {
             return vrkcRun({"delete", "access"});
         }},
        {137, "a wrong password",
         [&] {
             password = "wrong1";
             int status = vrkcRun({"query", "session"});
             password = "secret1";
             return status;
         }},
        {137, "vrkadmc with a wrong password",
         [&] {
             return vrkadmc({"-admin=boss", "-password=wrong", "query", "node"});
         }},
        {177, "unbalanced quotes",
         [&] {
             return vrkcRun({"query", "session", "-description=\"ab"});
         }},
        {8, "vrkadmc with an output file that cannot be opened",
         [&] {
             return vrkadmc({"-admin=boss", "-password=bosspw", "-outfile=" + dir.file("no/such/x"), "query", "node"});
         }},
        {9, "vrkadmc with an option it does not know",
         [&] {
             return vrkadmc({"-bogus", "-admin=boss", "-password=bosspw", "query", "node"});
         }},
        {10, "vrkadmc with a command in console mode",
         [&] {
             return vrkadmc({"-admin=boss", "-password=bosspw", "-console", "query", "node"});
         }},
        {11, "vrkadmc with a command but no administrator",
         [&] {
             return vrkadmc({"query", "node"});
         }},
        {3, "vrkadmc with a command the server refuses", [&] { return admin("bogus command"); }},
        {240, "an option that only the system option file takes",
         [&] {
             return vrkcRun({"query", "session", "-tcpport=1500"});
         }},
        {240, "an option vrkc does not know",
         [&] {
             return vrkcRun({"incremental", tree, "-bogus"});
         }},
        {241, "no server listening", [&] { return withoutServer([&] {
                                               return vrkcRun({"query", "session"});
                                           }); }},
        {241, "vrkadmc with no server listening", [&] { return withoutServer([&] { return admin("query node"); }); }},
        {242, "a typed password that the password file cannot take",
         [&] {
             return withOptions(
                 [&] {
                     std::ofstream(dir.file("notadir")) << "a file where the password directory should be\n";
                     stanzaOptions += "   PASSWORDACCESS GENERATE\n   PASSWORDDIR " + dir.file("notadir") + "\n";
                     writeOptions();
                 },
                 [&] {
                     termtest::PtyChild child;
                     if (!child.start([&](int) -> int { exec({"query", "session"}); })) return -2;
                     if (!child.waitEchoOff()) return -3;
                     child.type("secret1\n");
                     return statusOf(child.finish());
                 });
         },
         true},
        {255, "a statement in error in the system option file",
         [&] { return withBadStatement([&] {
                   return vrkcRun({"query", "session"});
               }); }},
        {255, "vrkadmc with a statement in error in the system option file",
         [&] { return withBadStatement([&] { return admin("query node"); }); }},
        {255, "NODENAME on the command line",
         [&] {
             return vrkcRun({"query", "session", "-nodename=other"});
         }},
        {255, "a date that does not parse",
         [&] {
             return vrkcRun({"restore", a, "-fromdate=13/45/2020"});
         }},
        {255, "SELECTIVE on a node without a backup copy group",
         [&] { return asNode("node3", "secret3", [&] {
                   return vrkcRun({"selective", a});
               }); }},
        {255, "a command vrkc does not know", [&] { return vrkcRun({"bogus"}); }},
        {255, "a file space the server does not know",
         [&] {
             return vrkcRun({"query", "backup", "{/nosuch}/x"});
         }},
        {255, "a macro file that cannot be read",
         [&] {
             return vrkcRun({"macro", dir.file("no-such-macro")});
         }},
        {255, "an interrupt of a command",
         [&] {
             // The restore waits for the answer to its question (on standard error) when the signal comes.
             vrkcfixture::Interactive child;
             if (!startInteractive(child, {"restore", a, "-password=secret1"})) return -2;
             const std::string asked = format(11422);
             for (const auto end = termtest::Clock::now() + std::chrono::seconds(15);
                  child.err.find(asked) == std::string::npos && child.running() && termtest::Clock::now() < end;)
                 child.waitFor("\x01", 50); // reads what came meanwhile
             if (child.err.find(asked) == std::string::npos) return -3;
             child.signal(SIGTERM);
             return statusOf(child.finish(10000));
         }},
    };

    // Every case's status is a row's, and every row has a case; the row of codes passed through has one for
    // each code it names (out of memory, 102, cannot be brought about from outside: its mapping is checked).
    std::map<int, int> casesOf;
    for (const Case &c : cases) ++casesOf[c.status];
    for (const Case &c : cases) {
        bool given = false;
        for (const TableRow &r : table) given |= c.status >= r.low && c.status <= r.high;
        EXPECT_TRUE(given) << c.what << ": status " << c.status << " is in no row of the table";
    }
    for (const TableRow &r : table) {
        int covered = 0;
        for (const auto &[status, count] : casesOf) covered += status >= r.low && status <= r.high ? count : 0;
        EXPECT_GT(covered, 0) << "no case for the row of status " << r.status;
        if (r.low == r.high) continue;
        for (int code : namedCodes(r)) {
            if (code == kOutOfMemory) {
                EXPECT_EQ(clUtExitStatus(code), code);
                continue;
            }
            EXPECT_GT(casesOf[code], 0) << "the row " << r.status << " names " << code << " without a case";
        }
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.superUser && geteuid() != 0) {
            printf("not run by an ordinary user: %s\n", c.what);
            continue;
        }
        EXPECT_EQ(c.run(), c.status);
    }
}

} // namespace
