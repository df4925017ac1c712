// The estimation dialog under mwm: the count and the time the stored figures give for a selection, Reset
// forgetting the figures of the server, an archive-delete selection counted without an estimate, and the title
// in English, one phrase with single blanks.
#include "wintest.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgestim.h"
#include "client/unx/destim.h"
#include "common/com/sessobj.h"
#include "common/opt/optobj.h"
#include "tests/client/comgui/treefixture.h"
#include "tests/common/nls/nlstest.h"

namespace {

using namespace treefixture;
using vrktest::UiTree;
using vrktest::UiWidget;

// The dialog's code gets its store through the plain function storeOfTest, which takes no argument
// and so cannot reach the fixture; this pointer leads it to the running test's figures.
DcgBaseDataServer *testStore = nullptr;
DcgBaseDataServer *storeOfTest() { return testStore; }

class EstimationDialogTest : public wintest::WinTest {
protected:
    // GoogleTest builds a new fixture for each test, so figures set or reset in one test are not
    // seen by the next.
    DcgBaseDataServer figures{nullptr};
    optionObject *options = nullptr;
    Sess_o *sess = nullptr;
    Sess_o *savedSession = nullptr;
    optionObject *savedOptions = nullptr;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedOptions = optionObjectP;
        options = new_optionObject(CLIENT_GUIBACKUP, nullptr);
        ASSERT_NE(options, nullptr);
        optionObjectP = options;
        sess = new_SessionObject(options->optP);
        ASSERT_NE(sess, nullptr);
        // The address is also the prefix of the keys the tests store: with "srv1" here the dialog
        // looks for "srv1.transferRate". Another address would leave the figures unfound.
        sess->sessSetString(sess, SESS_STR_SERVERADDR, "srv1");
        savedSession = gSoup.appState->cgGetCurrentSession();
        gSoup.appState->cgSetCurrentSession(sess);
        testStore = &figures;
        DcgEstimation::cgSettingsStore = storeOfTest;
    }
    void TearDown() override
    {
        // The hook and the pointer are cleared first, as figures dies with the fixture. The
        // session is taken out of the application state before it is deleted, and the options go
        // after the session that was built on their optP. The null checks matter because TearDown
        // also runs when SetUp stopped early.
        DcgEstimation::cgSettingsStore = nullptr;
        testStore = nullptr;
        if (gSoup.appState) gSoup.appState->cgSetCurrentSession(savedSession);
        if (sess) delete_SessionObject(sess);
        optionObjectP = savedOptions;
        if (options) delete_optionObject(options);
        WinTest::TearDown();
    }
    // 100 objects of 10,240 KB: a directory with 99 files, one of them holding every byte.
    void fill(ScriptedTree &tree)
    {
        // Each key is the path whose children the entry lists. The machine has to be loaded before
        // "/" can be found, and "/" before "/d" can be selected. "/d" itself is not loaded here,
        // yet its 99 files belong to the expected count: 1 directory + 1 big file + 98 others =
        // 100.
        tree.contents["m"] = {volume("/")};
        tree.contents["m/"] = {dir("/d")};
        std::vector<Entry> files = {file("/big", 10240 * 1024)};
        for (int i = 0; i < 98; ++i) files.push_back(file("/f" + std::to_string(i)));
        tree.contents["m//d"] = files;
        void *machine = tree.cgInsSibling(nullptr, tree.cgCreateMachineNode(const_cast<char *>("m"), selNone));
        ASSERT_EQ(tree.cgLoadNode(machine, bTrue, bFalse), 0);
        ASSERT_EQ(tree.cgLoadNode(at(tree, {"/"}), bTrue, bFalse), 0);
        tree.cgSetSelectionState(at(tree, {"/", "/d"}), selWhole, bTrue);
    }
};

TEST_F(EstimationDialogTest, TheStoredFiguresGiveTheTimeAndResetForgetsThem)
{
    ScriptedTree tree;
    fill(tree);
    // 10 s sending and 10 s reading the 10 MB, 100 objects of 0.03 s.
    figures.setInt("srv1.transferRate", 1024);
    figures.setInt("srv1.readWriteRate", 1024);
    figures.setInt("srv1.compressionRatio", 50);
    // With compression off the stored ratio of 50 must not shorten the sending: 10,240 KB at 1024
    // KB/s stay 10 s, and 10 + 10 + 100 * 0.03 gives the 00:00:23 expected below.
    optGetOptionP(options)->compression = 0;
    int driven = whileModal([&] { EXPECT_EQ(DEstimationDialog::ciDoEstimationDialog(app, nullptr, &tree), 0); },
                            [&](const std::string &socket) {
                                UiTree t;
                                const UiWidget *shell = shellShowing(t, socket, "[15656][15657]", "[15650]");
                                // The driver reports only a number, so each check returns a code
                                // of its own and a failing driven value names the step; 0 means
                                // the last click went through.
                                if (!shell) return 20;
                                // The tree is fetched again below: keep the shell, not a pointer into the old tree.
                                const UiWidget frame = *shell;
                                shell = &frame;
                                if (!labelledIn(t, shell, "100") || !labelledIn(t, shell, "10,485,760")) return 21;
                                if (!labelledIn(t, shell, "00:00:23")) return 22;
                                const UiWidget *reset = labelledIn(t, shell, "[15665]");
                                if (!reset || !reset->sensitive) return 23;
                                if (childClick(reset)) return 24;
                                // The dialog redraws in its own time after the click, so the
                                // widgets are fetched anew for up to 5 s (100 times 50 ms). When
                                // the time runs out, the check after the loop returns 25.
                                for (int i = 0; i < 100; ++i) {
                                    usleep(50000);
                                    t = vrktest::uiTree(socket);
                                    reset = labelledIn(t, shell, "[15665]");
                                    if (labelledIn(t, shell, "[15662]") && reset && !reset->sensitive) break;
                                }
                                if (!labelledIn(t, shell, "[15662]") || !reset || reset->sensitive) return 25;
                                return childClick(labelledIn(t, shell, "[15650]"));
                            });
    EXPECT_EQ(driven, 0);
    int rate = -1;
    // getInt answers 0 for a key that is no longer stored and 1 for one that is, as the
    // archive-delete test shows.
    EXPECT_EQ(figures.getInt("srv1.transferRate", &rate), 0);
    EXPECT_TRUE(session->waitForNoWindow("\\[15656\\]", pump()));
}

TEST_F(EstimationDialogTest, AnArchiveDeleteSelectionIsCountedWithoutAnEstimate)
{
    ScriptedTree tree(cliFuncArchiveDelete);
    fill(tree);
    // A rate is stored on purpose: the insensitive Reset then comes from the operation and not
    // from a lack of figures.
    figures.setInt("srv1.transferRate", 1024);
    int driven = whileModal([&] { DEstimationDialog::ciDoEstimationDialog(app, nullptr, &tree); },
                            [&](const std::string &socket) {
                                UiTree t;
                                const UiWidget *shell = shellShowing(t, socket, "[15656][15664]", "[15650]");
                                if (!shell) return 20;
                                if (!labelledIn(t, shell, "100") || !labelledIn(t, shell, "[15662]")) return 21;
                                const UiWidget *reset = labelledIn(t, shell, "[15665]");
                                if (!reset || reset->sensitive) return 22;
                                return childClick(labelledIn(t, shell, "[15650]"));
                            });
    EXPECT_EQ(driven, 0);
    // Nothing was reset.
    int rate = -1;
    EXPECT_EQ(figures.getInt("srv1.transferRate", &rate), 1);
}

// The title joins two texts of the repository: in English it reads as one phrase.
TEST_F(EstimationDialogTest, TheEnglishTitleReadsAsOnePhrase)
{
    const std::string dir = session->dir() + "/english";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(nlstest::compile(VRK_SOURCE_DIR "/common/nls/messages.txt", dir + "/vrcameng.txt"), 0);
    // The other tests read the numbered texts again, whatever happens here.
    struct Numbered {
        std::string log;
        // Running in the destructor, this also happens when an ASSERT leaves the test early. The
        // object is therefore declared before the English texts are loaded, and it keeps its own
        // copy of the log path.
        ~Numbered() { nlinit(wintest::buildFile("nls-numbered/vrcameng.txt").c_str(), 30, log.c_str()); }
    } numbered{session->dir() + "/errors.log"};
    ASSERT_EQ(nlinit((dir + "/vrcameng.txt").c_str(), 30, (dir + "/errors.log").c_str()), 0);
    struct Case {
        cliFuncState_t operation;
        const char *title;
    } cases[] = {
        {cliFuncBackup, "Estimated transfer time of the backup"},
        {cliFuncArchiveDelete, "Estimated transfer time of the archive deletion"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedTree tree(c.operation);
        fill(tree);
        int driven = whileModal([&] { DEstimationDialog::ciDoEstimationDialog(app, nullptr, &tree); },
                                [&](const std::string &socket) {
                                    UiTree t;
                                    // The window is looked for by its whole English phrase, so a
                                    // missing or doubled blank where the two texts meet ends in
                                    // code 20.
                                    const UiWidget *shell = shellShowing(t, socket, c.title, "OK");
                                    if (!shell) return 20;
                                    return childClick(labelledIn(t, shell, "OK"));
                                });
        EXPECT_EQ(driven, 0);
    }
}

} // namespace
