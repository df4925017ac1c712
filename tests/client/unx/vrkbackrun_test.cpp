// The vrk program's backup as a user watches it: against a server that holds every answer for seconds, a
// directory (a virtual mount point) is selected in the backup window and Backup pressed. While the program
// waits on the server, the test hook still answers at once and shows the progress window; the run ends with the
// success box and the files reach the server.
#include "vrkprog.h"
#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

using vrktest::UiTree;
using vrktest::UiWidget;

// Each answer of the server is held this long; the hook must answer well within it.
constexpr long kServerDelayMs = 1200;
constexpr long kPromptAnswerMs = 600;

class VrkSlowBackup : public vrkprog::VrkProgram {
protected:
    std::string data;

    void SetUp() override
    {
        VrkProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        data = dir.file("data");
        fs::create_directories(data);
        for (int i = 0; i < 6; ++i) std::ofstream(data + "/file" + std::to_string(i)) << "data " << i;
        stanzaOptions = "   VIRTUALMOUNTPOINT " + data + "\n";
        startServer("FAULT DELAY " + std::to_string(kServerDelayMs) + "\n");
    }
    // The backup window's tree view once a row shows name within ms (a copy: the next poll replaces the tree).
    bool treeRow(const std::string &name, UiWidget &view, int &row, long ms = 60000, bool complain = true)
    {
        UiTree t;
        const UiWidget *found = waitInWindow(
            t, "[15287]",
            [&](const UiWidget &w) { return w.has("select.0") && std::count(w.rows.begin(), w.rows.end(), name) > 0; },
            ms);
        if (!found) {
            if (complain)
                for (const UiWidget &w : t.widgets)
                    if (w.has("select.0")) ADD_FAILURE() << "rows: " << ::testing::PrintToString(w.rows);
            return false;
        }
        view = *found;
        row = static_cast<int>(std::find(view.rows.begin(), view.rows.end(), name) - view.rows.begin());
        return true;
    }
    bool clickAt(const std::string &xy)
    {
        const size_t comma = xy.find(',');
        if (comma == std::string::npos) return false;
        bool ok = session->click(std::stoi(xy.substr(0, comma)), std::stoi(xy.substr(comma + 1)));
        usleep(150000);
        return ok;
    }
};

} // namespace

TEST_F(VrkSlowBackup, TheHookAnswersAtOnceAndShowsTheProgressWindowWhileTheServerIsWaitedFor)
{
    start({"-PASSWORD=secret1"});
    UiTree t;
    ASSERT_NE(waitInWindow(
                  t, "[15322]", [](const UiWidget &w) { return w.label() == "[15324]"; }, 60000),
              nullptr)
        << err();
    ASSERT_TRUE(click(waitInWindow(
        t, "[15322]", [](const UiWidget &w) { return w.name() == "res30001" && w.cls == "XmPushButton"; })));
    UiWidget view;
    int row = -1;
    ASSERT_TRUE(treeRow("[15127]", view, row)) << err();
    // The window may still be busy with the server when the first click comes: it is clicked again while the
    // group stays closed.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(clickAt(view.get("expand." + std::to_string(row))));
        opened = treeRow(data, view, row, 15000, false);
        if (!opened) { ASSERT_TRUE(treeRow("[15127]", view, row)); }
    }
    ASSERT_TRUE(opened) << ::testing::PrintToString(view.rows);
    ASSERT_TRUE(clickAt(view.get("select." + std::to_string(row))));
    const UiWidget *run = waitInWindow(
        t, "[15287]", [](const UiWidget &w) { return w.name() == "res20005" && w.sensitive; }, 30000);
    ASSERT_NE(run, nullptr) << "Backup becomes sensitive once the directory is selected";
    ASSERT_TRUE(click(run));

    // The progress window comes up; from then on until it goes, the hook is asked again and again, each answer
    // bounded well below the server's delay: the run waits on the server several times meanwhile (the
    // queries, each transaction's end), and the hook must answer during those waits too.
    ASSERT_NE(waitFor(
                  t, [](const UiTree &tr) { return shellTitled(tr, "[15170]"); }, 60000),
              nullptr)
        << "the progress window during the run" << err();
    int answered = 0;
    for (const long end = vrktest::monotonicMs() + 120000; vrktest::monotonicMs() < end;) {
        const long asked = vrktest::monotonicMs();
        UiTree quick = vrktest::uiTree(hookSocket, nullptr, kPromptAnswerMs);
        ASSERT_FALSE(quick.widgets.empty())
            << "no answer within " << kPromptAnswerMs << " ms after " << answered << " answers during the run";
        ASSERT_LT(vrktest::monotonicMs() - asked, kServerDelayMs);
        const UiWidget *progress = shellTitled(quick, "[15170]");
        // The run has ended once its result box shows (over the progress window) or the window is gone.
        const bool resultBox = std::any_of(quick.widgets.begin(), quick.widgets.end(), [](const UiWidget &w) {
            return w.visible && w.cls == "XmPushButton" && w.label() == "[15641]";
        });
        if (!progress || resultBox) break;
        ++answered;
        ASSERT_TRUE(std::any_of(quick.widgets.begin(), quick.widgets.end(), [&](const UiWidget &w) {
            return w.shell == progress->shell && w.visible && w.label() == "[15175]";
        })) << "the progress window shows its figures";
        usleep(100000);
    }

    const UiWidget *ok = waitInWindow(
        t, "[15322]", [](const UiWidget &w) { return w.cls == "XmPushButton" && w.label() == "[15641]"; }, 120000);
    ASSERT_NE(ok, nullptr) << "the result box" << err();
    std::string text;
    for (const UiWidget &w : t.widgets)
        if (w.shell == ok->shell && w.cls == "XmLabel") text += w.label();
    EXPECT_NE(text.find("[5014]"), std::string::npos) << "the success message: " << text;
    click(ok);
    std::vector<std::string> sent;
    for (const std::string &l : server.verbLog())
        if (l.find(" in ") != std::string::npos && l.find("BackIns") != std::string::npos) sent.push_back(l);
    for (const char *name : {"file0", "file5"})
        EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                                [&](const std::string &l) { return l.find(name) != std::string::npos; }))
            << name << " reached the server";
}
