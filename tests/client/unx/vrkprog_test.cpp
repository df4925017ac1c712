// The vrk program against the test server under mwm, as a user meets it: start-up with the splash and the
// sign-on, the ways out (the window manager's close, File > Exit, SIGTERM), the command-line parameters it
// refuses, an error in an option file, a missing one beside its sample, a node the server does not know, help
// and the about box, the trace console, and a server that went away.
#include "vrkprog.h"
#include <algorithm>
#include <filesystem>

namespace {

class Vrk : public vrkprog::VrkProgram {};

// The verbs a start-up may send: sign-on, the option and policy queries, sign-off; no object verb.
const std::vector<std::string> kStartUpVerbs = {"Identify", "SignOn", "SignOnEnhanced", "SignOnAuth", "BeginTxn",
                                                "OptQry",   "PSQry",  "EndTxn",         "SignOff"};

bool contains(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace

TEST_F(Vrk, StartsSignsOnAndEndsWhenTheMainWindowIsClosed)
{
    startServer("FAULT DELAY 300\n");
    start({"-PASSWORD=secret1", "-notrace"});
    EXPECT_NE(session->waitForWindow("ZOMA Startup", nullptr, 15000), 0u);
    vrktest::UiTree t;
    const vrktest::UiWidget *button = mainWindow(t);
    ASSERT_NE(button, nullptr) << err();
    // This title is passed as a pattern, hence the escaped brackets; the lookups through the hook
    // compare titles literally.
    EXPECT_NE(session->waitForWindow("\\[15322\\]"), 0u);
    EXPECT_TRUE(session->waitForNoWindow("ZOMA Startup"));
    // The result can be dereferenced without a check: mainWindow left in t the tree in which it
    // found a visible shell of this title.
    EXPECT_EQ(shellTitled(t, "[15322]")->shell, "res30000_popup");

    // The password left the argument vector: its bytes are zeros behind "-PASSWORD=".
    std::string cmdline = vrkprog::readText("/proc/" + std::to_string(pid) + "/cmdline");
    // Eight zeros are the seven letters of secret1 plus the terminator that ends each argument in
    // cmdline, so "-notrace" must follow at once. The explicit length is needed because a string
    // literal would stop at its first zero.
    EXPECT_NE(cmdline.find(std::string("-PASSWORD=") + std::string(8, '\0') + "-notrace"), std::string::npos);
    EXPECT_EQ(cmdline.find("secret1"), std::string::npos);

    std::vector<std::string> verbs = clientVerbs();
    // Two checks in opposite directions: these four verbs must have been sent, and nothing outside
    // kStartUpVerbs may have been.
    for (const char *v : {"SignOn", "SignOnAuth", "OptQry", "PSQry"}) EXPECT_TRUE(contains(verbs, v)) << v;
    for (const std::string &v : verbs) EXPECT_TRUE(contains(kStartUpVerbs, v)) << v;

    ASSERT_TRUE(closeWithAltF4(button));
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(exitCode(), 0);
    verbs = clientVerbs(true);
    // Must stop the test on an empty log, since back() on an empty vector is undefined.
    ASSERT_FALSE(verbs.empty());
    EXPECT_EQ(verbs.back(), "SignOff");
    EXPECT_NE(settings().find("HubWindow.PositionX="), std::string::npos) << settings();
    EXPECT_NE(settings().find("HubWindow.PositionY="), std::string::npos);
}

TEST_F(Vrk, FileExitEndsTheProgram)
{
    startServer();
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    ASSERT_NE(mainWindow(t), nullptr) << err();
    ASSERT_TRUE(click(t.withLabel("[15220]")));
    // Asks for a visible entry, not just an existing one, so that the click waits until the menu
    // is really open.
    const vrktest::UiWidget *exitEntry = waitFor(t, [](const vrktest::UiTree &tr) {
        for (const vrktest::UiWidget *w : tr.byPath("res1001"))
            if (w->visible) return w;
        // The cast gives both returns of the lambda the same type; a bare nullptr would make the
        // deduced return types conflict.
        return static_cast<const vrktest::UiWidget *>(nullptr);
    });
    ASSERT_TRUE(click(exitEntry));
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(exitCode(), 0);
    EXPECT_EQ(clientVerbs(true).back(), "SignOff");
}

TEST_F(Vrk, RefusedParametersAreNamedAndEndTheStartWithoutASession)
{
    // No session is expected, yet the server has to run: without it the check at the end would
    // hold for any program that merely failed to connect.
    startServer();
    // One start and the text its message must carry. The word comes back unchanged, except that a
    // password's value is masked: eight asterisks for the seven letters of secret1.
    struct Case {
        std::vector<std::string> words;
        std::string named; // the insert of message 11314
    } cases[] = {
        {{"SERVERNAME=A"}, "SERVERNAME=A"},
        {{"-NODENAME=X"}, "-NODENAME=X"},
        {{"-NOD=X"}, "-NOD=X"},
        {{"-BOGUSOPTION=1"}, "-BOGUSOPTION=1"},
        {{"-NO"}, "-NO"},
        {{"PASSWORD=secret1"}, "PASSWORD=********"},
        {{"-" + std::string(90, 'A')}, "-" + std::string(90, 'A')},
    };
    // The starts share one pid and one stderr.txt. waitExit must reap each program before the next
    // start overwrites pid, or TearDown could no longer kill it; start truncates stderr.txt, so
    // err() holds the output of the current case only.
    for (const Case &c : cases) {
        start(c.words);
        // The abnormal end shows the code's message, then the program ends with the status of an option error.
        vrktest::UiTree t;
        const vrktest::UiWidget *ok = waitButton(t, "[15322]", "[15641]");
        ASSERT_NE(ok, nullptr) << c.named << " " << err();
        ASSERT_TRUE(click(ok));
        ASSERT_TRUE(waitExit()) << c.named;
        EXPECT_EQ(exitCode(), 240) << c.named;
        EXPECT_NE(err().find("[11314 " + c.named + "]"), std::string::npos) << err();
        EXPECT_EQ(err().find("secret1"), std::string::npos);
    }
    EXPECT_FALSE(anySession());
}

TEST_F(Vrk, AnErrorInAnOptionFileShowsItsFileAndLine)
{
    startServer();
    std::string bad = "SERVERNAME srv1\n* a comment\nBOGUSOPTION yes\n";
    struct Case {
        std::vector<std::string> words;
        std::string file;
    } cases[] = {
        {{"-PASSWORD=secret1"}, dir.file("vrk.opt")},
        {{"-PASSWORD=secret1", "-OPTFILE=" + dir.file("other.opt")}, dir.file("other.opt")},
    };
    for (const Case &c : cases) {
        // In the second case vrk.opt is put right again, so the error can only come from the file
        // named by -OPTFILE. The assignment reaches the disk only through writeOptions.
        userOptions = c.file == dir.file("vrk.opt") ? bad : "SERVERNAME srv1\n";
        writeOptions();
        std::ofstream(dir.file("other.opt")) << bad;
        start(c.words);
        vrktest::UiTree t;
        const vrktest::UiWidget *ok = waitButton(t, "[15850]", "[15857]");
        ASSERT_NE(ok, nullptr) << err();
        std::string labels;
        // Joins the labels of the box alone, in tree order. The separators make the match exact:
        // "|3|BOGUSOPTION yes|" needs the line number and the line's text as two whole,
        // neighbouring labels.
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.shell == ok->shell && w.cls == "XmLabel") labels += w.label() + "|";
        EXPECT_NE(labels.find(c.file + "|"), std::string::npos) << labels;
        EXPECT_NE(labels.find("|3|BOGUSOPTION yes|"), std::string::npos) << labels;
        ASSERT_TRUE(click(ok));
        ASSERT_TRUE(waitExit());
        EXPECT_EQ(exitCode(), 240);
    }
    EXPECT_FALSE(anySession());
}

// A system option file that is missing beside the installation's sample: the box names the sample to copy.
TEST_F(Vrk, AMissingOptionFilePointsAtTheSample)
{
    // SetUp has already written vrk.sys, so the rename both takes it away and supplies the sample.
    // A writeOptions call after this would bring the file back and undo the case.
    const std::string sys = dir.file("vrk.sys"), sample = sys + ".smp";
    std::filesystem::rename(sys, sample);
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    const vrktest::UiWidget *line = waitInWindow(
        t, "[15322]", [](const vrktest::UiWidget &w) { return w.label().find("[1035 ") != std::string::npos; });
    ASSERT_NE(line, nullptr) << err();
    std::string shown;
    for (const vrktest::UiWidget &w : t.widgets)
        if (w.shell == line->shell && w.cls == "XmLabel") shown += w.label() + "\n";
    EXPECT_NE(shown.find("[1068 " + sample + " " + sys + "]"), std::string::npos) << shown;
    ASSERT_TRUE(click(waitButton(t, "[15322]", "[15641]")));
    ASSERT_TRUE(waitExit());
    EXPECT_FALSE(anySession());
}

TEST_F(Vrk, ANodeTheServerDoesNotKnowIsWarnedAbout)
{
    startServer();
    // startServer wrote vrk.sys with the default node name, so the file has to be written again
    // before the start.
    nodeName = "stranger";
    writeOptions();
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    const vrktest::UiWidget *text = waitInWindow(
        t, "[15322]", [](const vrktest::UiWidget &w) { return w.label().find("[5046]") != std::string::npos; });
    ASSERT_NE(text, nullptr) << err();
    ASSERT_TRUE(click(waitButton(t, "[15322]", "[15641]")));
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(exitCode(), 0);
    std::vector<std::string> verbs = clientVerbs();
    // The refusal falls at sign-on: SignOn went out, but the client did not go on to query its
    // options.
    EXPECT_TRUE(contains(verbs, "SignOn"));
    EXPECT_FALSE(contains(verbs, "OptQry"));
}

TEST_F(Vrk, SigtermSignsOffAndLeavesTheSettingsOthersAreIgnored)
{
    startServer();
    // An ordinary close stores these two keys, as the first test shows. Known contents written
    // beforehand let the comparison at the end show that SIGTERM left the file as it was.
    std::ofstream(dir.file(".zomarc")) << "HubWindow.PositionX=100\nHubWindow.PositionY=100\n";
    const std::string before = settings();
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    ASSERT_NE(mainWindow(t), nullptr) << err();
    // Both signals end a process by default, so surviving them means the program handles or
    // ignores them. The pause gives a signal time to act; then running() checks the process and a
    // complete tree shows that the user interface still answers.
    for (int sig : {SIGUSR1, SIGPIPE}) {
        ASSERT_EQ(kill(pid, sig), 0);
        usleep(400000);
        EXPECT_TRUE(running()) << sig;
        EXPECT_TRUE(tree().complete) << sig;
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitExit());
    // exitCode() gives -1 for a process killed by a signal, so 255 also proves that the program
    // caught SIGTERM and exited by itself.
    EXPECT_EQ(exitCode(), 255);
    EXPECT_EQ(clientVerbs(true).back(), "SignOff");
    EXPECT_EQ(settings(), before);
}

TEST_F(Vrk, HelpOpensAtTheFocusedPartFallsBackToEnglishAndAboutShowsTheVersion)
{
    startServer();
    start({"-PASSWORD=secret1"}, "de_DE.ISO8859-1"); // no de_DE help: en_US stands in
    vrktest::UiTree t;
    const vrktest::UiWidget *backup = mainWindow(t);
    ASSERT_NE(backup, nullptr) << err();
    // The Backup button has the keyboard focus once the window is clicked: F1 shows its section.
    const vrktest::UiWidget *picture = nullptr;
    for (const vrktest::UiWidget &w : t.widgets)
        if (w.shell == backup->shell && w.cls == "XmLabel" && w.get("icon") == "qumsplsh") picture = &w;
    // A label does nothing when clicked, so the picture is a place to focus the window without
    // pressing a button.
    ASSERT_TRUE(click(picture ? picture : backup));
    ASSERT_TRUE(session->key({"F1"}));
    // Waits until the help list is visible and has a selection, then uses the hook's "selected"
    // field as an index into its rows. It polls into tr, so widget pointers taken from that tree
    // earlier are stale after the call; the row itself is returned as a copy.
    auto selectedRow = [&](vrktest::UiTree &tr) {
        const vrktest::UiWidget *list = waitFor(tr, [](const vrktest::UiTree &x) {
            const vrktest::UiWidget *l = x.first("HelpDialogListbox");
            return l && l->visible && l->has("selected") ? l : nullptr;
        });
        if (!list) return std::string("(no help)");
        return list->rows.at(static_cast<size_t>(std::stoi(list->get("selected"))));
    };
    std::string row = selectedRow(t);
    // Rows are compared with their indentation: four blanks here, none for "The main window"
    // below.
    EXPECT_TRUE(row == "    Backup" || row == "    The large and the small form") << row;
    ASSERT_TRUE(click(waitButton(t, "ZOMA Online Help", "[15377]")));
    // The old dialog must be gone first, or the next selectedRow could read its row instead of the
    // new one.
    ASSERT_TRUE(session->waitForNoWindow("ZOMA Online Help"));

    // Help > Help for this window: the main window's own section.
    ASSERT_TRUE(click(t.withLabel("[15218]")));
    const vrktest::UiWidget *own = waitFor(t, [](const vrktest::UiTree &tr) {
        for (const vrktest::UiWidget *w : tr.byPath("res1047"))
            if (w->visible) return w;
        return static_cast<const vrktest::UiWidget *>(nullptr);
    });
    ASSERT_TRUE(click(own));
    EXPECT_EQ(selectedRow(t), "The main window");

    // Help > About: the version line, until OK.
    ASSERT_TRUE(click(waitButton(t, "ZOMA Online Help", "[15377]")));
    ASSERT_TRUE(session->waitForNoWindow("ZOMA Online Help"));
    ASSERT_TRUE(click(t.withLabel("[15218]")));
    const vrktest::UiWidget *about = waitFor(t, [](const vrktest::UiTree &tr) {
        for (const vrktest::UiWidget *w : tr.byPath("res1035"))
            if (w->visible) return w;
        return static_cast<const vrktest::UiWidget *>(nullptr);
    });
    ASSERT_TRUE(click(about));
    const vrktest::UiWidget *version = waitInWindow(t, "[15100]", [](const vrktest::UiWidget &w) {
        return w.label() == "Version 3, Release 1, Level 0.8  (Linux)";
    });
    ASSERT_NE(version, nullptr);
    ASSERT_TRUE(click(waitButton(t, "[15100]", "[15122]")));
    ASSERT_TRUE(session->waitForNoWindow("\\[15100\\]"));
    EXPECT_TRUE(running());
}

TEST_F(Vrk, TheTraceConsoleShowsTheTraceAndSavesIt)
{
    startServer();
    start({"-TRACEFLAGS=GENERAL", "-TRACEFILE=CONSOLE", "-PASSWORD=secret1"});
    vrktest::UiTree t;
    ASSERT_NE(mainWindow(t), nullptr) << err();
    // The password is the third of the words given above. start() puts "-xrm" and its value in
    // front of them, which would make it the fifth, so the program's count leaves that pair out.
    const vrktest::UiWidget *text = waitInWindow(t, "[15905]", [](const vrktest::UiWidget &w) {
        return w.name() == "Tracetext" && w.value().find("Argument 3 is: '-PASSWORD'") != std::string::npos;
    });
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value().find("secret1"), std::string::npos);
    EXPECT_NE(text->value().find("********"), std::string::npos);

    ASSERT_TRUE(click(waitButton(t, "[15905]", "[15908]")));
    // The chooser offers trace.log in the working directory; its OK takes it.
    ASSERT_TRUE(clickSettled("[15909]", [](const vrktest::UiWidget &w) { return w.label() == "[15409]"; }));
    std::string saved;
    // Polls for up to five seconds (100 times 50 ms), and for the expected text, not the mere
    // file, which may be read while it is still being written.
    for (int i = 0; i < 100 && saved.find("'-PASSWORD'") == std::string::npos; ++i) {
        usleep(50000);
        saved = vrkprog::readText(dir.file("trace.log"));
    }
    EXPECT_NE(saved.find("Argument 3 is: '-PASSWORD'"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("secret1"), std::string::npos);
}

TEST_F(Vrk, AServerThatWentAwayIsReportedAndTheProgramLives)
{
    startServer();
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    const vrktest::UiWidget *backup = mainWindow(t);
    ASSERT_NE(backup, nullptr) << err();
    // The client is already signed on here, so it meets the loss only when the click below makes
    // it need the server.
    server.stop();
    const vrktest::UiWidget *task = nullptr;
    // The path can match several widgets; the visible push button among them is the one to press.
    for (const vrktest::UiWidget *w : t.byPath("res30001"))
        if (w->visible && w->cls == "XmPushButton") task = w;
    ASSERT_TRUE(click(task));
    const vrktest::UiWidget *warning = waitInWindow(
        t, "[15322]", [](const vrktest::UiWidget &w) { return w.label().find("KVL") == 0; });
    ASSERT_NE(warning, nullptr);
    ASSERT_TRUE(click(waitButton(t, "[15322]", "[15641]")));
    ASSERT_NE(mainWindow(t), nullptr);
    EXPECT_TRUE(running());
    // Looks the window up afresh because the waits since the first lookup have replaced the tree
    // in t, and with it the widgets that backup and task pointed to.
    ASSERT_TRUE(closeWithAltF4(mainWindow(t)));
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(exitCode(), 0);
}
