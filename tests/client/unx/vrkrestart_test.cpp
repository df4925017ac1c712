// The vrk program's restartable restore as a user meets it: a directory backed up by vrkc is restored from the
// restore window (its row selected, Restore pressed, the original location kept), and the test server cuts the
// server-driven restore off; the program, told not to reconnect, reports the failure and the server keeps the
// restore restartable. At the next start the restore menu's entry for restartable restores shows the session:
// restart brings the rest of the directory back (the tree compares equal with a kept copy), delete removes the
// session on the server, and cancel leaves it; after delete and cancel the main window comes back.
#include "vrkprog.h"
#include <algorithm>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

using vrktest::UiTree;
using vrktest::UiWidget;

bool contains(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

class VrkRestartable : public vrkprog::VrkProgram {
protected:
    std::string tree, kept;

    void SetUp() override
    {
        VrkProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        tree = dir.file("tree");
        kept = dir.file("kept");
        // Thirty files of five data verbs each: the server sends them in transactions of five files, seven
        // verbs a file between the transaction's begin and end.
        fs::create_directories(tree + "/top");
        for (int i = 0; i < 30; ++i)
            std::ofstream(tree + "/top/f" + std::to_string(i))
                << std::string(4100 + size_t(i) * 13, char('a' + i % 26));
        stanzaOptions = "   VIRTUALMOUNTPOINT " + tree + "\n   COMMRESTARTDURATION 0\n   COMMRESTARTINTERVAL 0\n";
        // The fault is armed from the start: the backup sends no restore, so the window's restore is the first.
        startServer("SET RESTORETXN 5\nSET DATACHUNK 1000\nFAULT CUT RESTORE AFTER 41\n");
        if (HasFatalFailure()) return;
        ASSERT_EQ(vrkc({"incremental", tree}), 0) << vrkprog::readText(dir.file("vrkc.out"));
        fs::copy(tree, kept, fs::copy_options::recursive);
        fs::remove_all(tree + "/top");
        cutFromTheRestoreWindow();
    }

    // vrkc with the test's option files and the node's password, bounded in time -> its exit status; its
    // standard output is kept in vrkc.out.
    int vrkc(std::vector<std::string> words)
    {
        const std::string d = dir.file("");
        std::vector<std::string> argv = {
            "/usr/bin/env", "HOME=" + d,        "VRK_DIR=" + d, "VRK_CONFIG=" + dir.file("vrk.opt"),
            "VRK_LOG=" + d, "/usr/bin/timeout", "60",           vrkprog::buildPath("programs/vrkc")};
        argv.insert(argv.end(), words.begin(), words.end());
        argv.push_back("-password=secret1");
        return vrktest::runProgram(argv, "", dir.file("vrkc.out"));
    }
    // The restartable restores the server holds, as vrkc lists them.
    std::string restartable()
    {
        vrkc({"query", "restore"});
        return vrkprog::readText(dir.file("vrkc.out"));
    }
    // The objects the server sent in the sessions that took a restore up again.
    size_t objectsSentOnRestart() const
    {
        const std::vector<std::string> lines = server.verbLog();
        std::set<std::string> sessions;
        for (const std::string &l : lines)
            if (l.find(" in 83 NoQueryRestore ") != std::string::npos && l.find(" restart=1 ") != std::string::npos)
                sessions.insert(l.substr(0, l.find(' ')));
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string &l) {
            return l.find(" out 143 BackInsNorm ") != std::string::npos && sessions.count(l.substr(0, l.find(' ')));
        }));
    }

    // Clicks the root position "x,y" that a field of the tree view's hook description holds.
    bool clickAt(const std::string &xy)
    {
        const size_t comma = xy.find(',');
        if (comma == std::string::npos) return false;
        bool ok = session->click(std::stoi(xy.substr(0, comma)), std::stoi(xy.substr(comma + 1)));
        usleep(150000);
        return ok;
    }
    // The restore window's tree view once it shows a row for name, a node name that may carry the leading
    // delimiter (a copy: the next poll replaces the tree).
    bool treeRow(const std::string &name, UiWidget &view, int &row)
    {
        auto shows = [&](const std::string &r) { return r == name || r == "/" + name; };
        UiTree t;
        const UiWidget *found = waitInWindow(t, "[15490]", [&](const UiWidget &w) {
            return w.has("select.0") && std::any_of(w.rows.begin(), w.rows.end(), shows);
        });
        if (!found) {
            for (const UiWidget &w : t.widgets)
                if (w.has("select.0")) ADD_FAILURE() << "rows: " << ::testing::PrintToString(w.rows);
            return false;
        }
        view = *found;
        row = static_cast<int>(std::find_if(view.rows.begin(), view.rows.end(), shows) - view.rows.begin());
        return true;
    }
    // The text of the next message box (its non-empty labels), once its OK is pressed; the box waits as long
    // as a restore may run.
    std::string answerBox()
    {
        UiTree t;
        const UiWidget *ok = waitInWindow(
            t, "[15322]", [](const UiWidget &w) { return w.cls == "XmPushButton" && w.label() == "[15641]"; }, 60000);
        if (!ok) return "(no box)";
        std::string text;
        for (const UiWidget &w : t.widgets)
            if (w.shell == ok->shell && w.cls == "XmLabel" && !w.label().empty()) text += w.label();
        click(ok);
        return text;
    }

    // The first run of vrk: the directory "top" selected in the restore window and restored to its place.
    // The server cuts the stream at the second data verb of the second transaction's first file (verb 41:
    // 37 for the first transaction, then its begin, the file's start and two data verbs): five files are
    // confirmed, the sixth is half-written, and the program ends afterwards.
    void cutFromTheRestoreWindow()
    {
        start({"-PASSWORD=secret1"});
        UiTree t;
        ASSERT_NE(mainWindow(t), nullptr) << err();
        ASSERT_TRUE(click(waitInWindow(
            t, "[15322]", [](const UiWidget &w) { return w.name() == "res30003" && w.cls == "XmPushButton"; })));
        // The file space is the tree (its virtual mount point); expanded, it shows the directory.
        UiWidget view;
        int row = -1;
        ASSERT_TRUE(treeRow(tree, view, row)) << err();
        ASSERT_TRUE(clickAt(view.get("expand." + std::to_string(row))));
        ASSERT_TRUE(treeRow("top", view, row));
        ASSERT_TRUE(clickAt(view.get("select." + std::to_string(row))));
        ASSERT_TRUE(click(waitInWindow(t, "[15490]", [](const UiWidget &w) { return w.name() == "res21002"; })));
        ASSERT_TRUE(click(waitButton(t, "[15500]", "[15501]")));
        const std::string box = answerBox();
        EXPECT_NE(box.find("[1029]"), std::string::npos) << "the lost session is reported: " << box << err();
        EXPECT_TRUE(contains(clientVerbs(), "NoQueryRestore"));
        // What came before the cut is there whole, the half-written file not at all.
        EXPECT_TRUE(vrktest::namesBeginningWith(tree, ".vrk-").empty());
        size_t whole = 0;
        std::error_code ec;
        for (const fs::directory_entry &e : fs::directory_iterator(tree + "/top", ec)) {
            EXPECT_EQ(vrkprog::readText(e.path()), vrkprog::readText(kept + "/top/" + e.path().filename().string()))
                << e.path();
            ++whole;
        }
        EXPECT_EQ(whole, 5u);
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        ASSERT_TRUE(waitExit());
        EXPECT_EQ(exitCode(), 255) << err();
        ASSERT_NE(restartable().find(tree + "/top"), std::string::npos) << vrkprog::readText(dir.file("vrkc.out"));
    }

    // The next start of vrk, up to the restartable-restores prompt with the session's row highlighted.
    void openThePrompt()
    {
        start({"-PASSWORD=secret1"});
        UiTree t;
        ASSERT_NE(mainWindow(t), nullptr) << err();
        ASSERT_TRUE(click(t.withLabel("[15223]")));
        const UiWidget *entry = waitFor(t, [](const UiTree &tr) {
            for (const UiWidget *w : tr.byPath("res1046"))
                if (w->visible) return w;
            return static_cast<const UiWidget *>(nullptr);
        });
        ASSERT_TRUE(click(entry));
        const UiWidget *list = waitInWindow(t, "[15044]", [](const UiWidget &w) { return w.rows.size() == 1; });
        ASSERT_NE(list, nullptr) << err();
        EXPECT_NE(list->rows[0].find(tree + "/top"), std::string::npos) << list->rows[0];
        ASSERT_TRUE(session->click(list->x + 20, list->y + 5));
        ASSERT_NE(waitInWindow(t, "[15044]", [](const UiWidget &w) { return w.has("selected"); }), nullptr);
    }
};

} // namespace

TEST_F(VrkRestartable, RestartBringsTheRestOfTheDirectoryBack)
{
    openThePrompt();
    UiTree t;
    ASSERT_TRUE(click(waitButton(t, "[15044]", "[15043]")));
    EXPECT_NE(answerBox().find("[5017]"), std::string::npos) << err();
    EXPECT_EQ(vrktest::runProgram({"/usr/bin/diff", "-r", kept, tree}, "", dir.file("diff.txt")), 0)
        << vrkprog::readText(dir.file("diff.txt"));
    EXPECT_EQ(objectsSentOnRestart(), 25u) << "the five confirmed files are not sent again";
    const std::string left = restartable();
    EXPECT_NE(left.find("[11046]"), std::string::npos) << "a restore that ended is forgotten\n" << left;
}

TEST_F(VrkRestartable, DeleteCancelsTheSessionOnTheServer)
{
    openThePrompt();
    UiTree t;
    ASSERT_TRUE(click(waitButton(t, "[15044]", "[15045]")));
    EXPECT_NE(mainWindow(t), nullptr) << "the main window comes back";
    EXPECT_TRUE(contains(clientVerbs(), "CancelRestore"));
    const std::string left = restartable();
    EXPECT_NE(left.find("[11046]"), std::string::npos) << left;
}

TEST_F(VrkRestartable, CancelLeavesTheSessionAndShowsTheMainWindow)
{
    openThePrompt();
    UiTree t;
    ASSERT_TRUE(click(waitButton(t, "[15044]", "[15042]")));
    EXPECT_NE(mainWindow(t), nullptr) << "the main window comes back";
    EXPECT_EQ(shellTitled(t, "[15044]"), nullptr);
    EXPECT_FALSE(contains(clientVerbs(), "CancelRestore"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(exitCode(), 255) << err();
    EXPECT_NE(restartable().find(tree + "/top"), std::string::npos) << "the session is left on the server";
}
