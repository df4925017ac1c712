// The window client's help under mwm: the viewer on help files of the test's own, the section a widget's
// name leads to (with the redirect pair and the help key), the language fallback, the warnings of missing
// help, the list that scrolls the text, reading the files again after the viewer closed, the Help menu, and
// the book reader started as a program with its arguments.
#include "wintest.h"
#include "client/unx/daboutdlg.h"
#include "client/unx/dbasewin.h"
#include "client/unx/motif/motlist.h"
#include "client/unx/motif/motmenu.h"
#include "client/unx/motif/motpaned.h"
#include "client/unx/motif/mottext.h"
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <fstream>

namespace {

// Help files in a directory of the test's own; the help object reads them through VRK_DIR.
class HelpTest : public wintest::WinTest {
protected:
    vrktest::TempDir dir;
    DNoCdeHelp *help = nullptr;
    DcgHelp *savedHelp = nullptr;
    std::string savedDir;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(dir.ok());
        savedDir = getenv("VRK_DIR") ? getenv("VRK_DIR") : "";
        setenv("VRK_DIR", dir.file("").c_str(), 1);
        std::filesystem::create_directories(dir.file("en_US"));
        writeHelp("en_US",
                  "1:RES30006:1: The main window\n"
                  "4:RES20000:2: A control\n"
                  "7:RES20100:2: A form\n"
                  "10:RES22200:2: The running operation\n"
                  "13:RES20000:1: A control, again\n",
                  numberedLines(16));
        help = new DNoCdeHelp("%s/vrkhelp", "");
        savedHelp = gSoup.help;
        gSoup.help = help;
    }
    void TearDown() override
    {
        if (help) {
            if (help->helpWindow) help->CloseHelpWindow();
            gSoup.help = savedHelp;
            delete help;
        }
        if (!savedDir.empty()) setenv("VRK_DIR", savedDir.c_str(), 1);
        WinTest::TearDown();
    }
    void writeHelp(const std::string &language, const std::string &key, const std::string &text)
    {
        std::ofstream(dir.file(language + "/vrkhelp.key")) << key;
        std::ofstream(dir.file(language + "/vrkhelp.text")) << text;
    }
    static std::string numberedLines(int n)
    {
        std::string text;
        for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
        return text;
    }
    // The line at the top of the help text, counted from 1.
    int topLine() const
    {
        Widget text = help->helpText->getTextWidget();
        XmTextPosition top = XmTextGetTopCharacter(text);
        char *all = XmTextGetString(text);
        int line = 1;
        for (XmTextPosition i = 0; i < top && all[i]; ++i)
            if (all[i] == '\n') ++line;
        XtFree(all);
        return line;
    }
    // The selected list position, counted from 1; 0 when none.
    int selectedPosition() const
    {
        int *positions = nullptr, count = 0;
        if (!XmListGetSelectedPos(help->sectionList->getListWidget(), &positions, &count)) return 0;
        int p = positions[0];
        XtFree(reinterpret_cast<char *>(positions));
        return p;
    }
    // Clicks OK on the warning box that shows text.
    int answerWarning(const std::string &socket, const std::string &text)
    {
        vrktest::UiTree t;
        const vrktest::UiWidget *button = find(t, socket, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            const vrktest::UiWidget *shell = shellTitled(tr, "[15640]");
            if (!shell) return nullptr;
            bool hasText = false;
            const vrktest::UiWidget *ok = nullptr;
            for (const vrktest::UiWidget &w : tr.widgets) {
                if (w.shell != shell->shell || !w.visible) continue;
                if (w.label() == text) hasText = true;
                if (w.cls == "XmPushButton" && w.label() == "[15641]") ok = &w;
            }
            return hasText ? ok : nullptr;
        });
        return childClick(button);
    }
};

} // namespace

TEST_F(HelpTest, ASectionIsShownAndSelectedAndTheLaterOfTwoWins)
{
    help->language[0] = '\0';
    snprintf(help->language, sizeof help->language, "de_DE"); // no de_DE files: en_US stands in
    help->cgDisplayHelp("res30006");
    ASSERT_NE(help->helpWindow, nullptr);
    ASSERT_TRUE(session->waitForWindow("ZOMA Online Help", pump()));
    EXPECT_EQ(help->keyCount, 5);
    EXPECT_EQ(topLine(), 1);
    EXPECT_EQ(selectedPosition(), 1);
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *list = t.first("HelpDialogListbox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows, (std::vector<std::string>{"The main window", "    A control", "    A form",
                                                    "    The running operation", "A control, again"}));
    help->cgDisplayHelp("res20000");
    EXPECT_EQ(topLine(), 13);
    EXPECT_EQ(selectedPosition(), 5);
    help->cgDisplayHelp(static_cast<const char *>(nullptr));
    EXPECT_EQ(topLine(), 1);
    EXPECT_EQ(selectedPosition(), 1);
    EXPECT_STREQ(help->LocateNLSVolume(dir.file("%s/vrkhelp.key").c_str()), dir.file("en_US/vrkhelp.key").c_str());
}

TEST_F(HelpTest, TheWidgetsNameLeadsToItsSectionThroughTheRedirectPair)
{
    DBaseWindow window(app, app, "res20100");
    MotifLineForm *form = window.getForm();
    MotifLineForm *inner = nullptr;
    form->addRowForm(inner, "inner");
    MotifTextLine *field = new MotifTextLine(inner, "field", nullptr, nullptr);
    *inner += field;
    MotifPushButton *button = new MotifPushButton(inner, "res20200", "Run", nullptr, nullptr);
    *inner += button;
    MotifPushButton *helpButton = new MotifPushButton(inner, "help", "Help", nullptr, nullptr);
    *inner += helpButton;
    inner->Arrange(0);
    form->Arrange(0);
    DUnxHelp::InstallHelpCallback(window.getWidget());
    window.manage();
    ASSERT_TRUE(session->waitForWindow("res20100", pump()));

    // A widget without a name of its own: the nearest ancestor's section.
    help->cgDisplayHelpOnItem(field->getWidget());
    EXPECT_EQ(topLine(), 7);
    help->RedirectHook("res20200", "res22200");
    help->cgDisplayHelpOnItem(button->getWidget());
    EXPECT_EQ(topLine(), 10);
    help->RedirectHook("res20200", "res20200"); // equal names clear the pair
    EXPECT_STREQ(help->redirectFrom, "");
    // "help" asks for help on help, which this viewer does not show: the text stays where it was.
    help->cgDisplayHelpOnItem(helpButton->getWidget());
    EXPECT_EQ(topLine(), 10);

    // The help key with the keyboard focus in the text field: the viewer opens at the form's section.
    help->CloseHelpWindow();
    ASSERT_TRUE(clickWidget(field->getWidget()));
    ASSERT_TRUE(session->key({"F1"}, pump()));
    settle(300);
    ASSERT_NE(help->helpWindow, nullptr);
    EXPECT_EQ(topLine(), 7);
    window.unmanage();
}

TEST_F(HelpTest, MissingHelpAndMissingSectionsAreReported)
{
    int driven = whileModal(
        [&] { help->cgDisplayHelp("res99999"); },
        [&](const std::string &socket) { return answerWarning(socket, "Invalid help section: res99999"); });
    EXPECT_EQ(driven, 0);
    help->CloseHelpWindow();

    // Without key files in any language: help is not available, the window stays built but hidden.
    std::filesystem::remove(dir.file("en_US/vrkhelp.key"));
    driven = whileModal([&] { help->cgDisplayHelp("res30006"); },
                        [&](const std::string &socket) { return answerWarning(socket, "Help not available."); });
    EXPECT_EQ(driven, 0);
    ASSERT_NE(help->helpWindow, nullptr);
    EXPECT_FALSE(help->helpWindow->isManaged());
    help->CloseHelpWindow();

    // A key file without its text file is no help either.
    writeHelp("en_US", "1:RES30006:1: The main window\n", "");
    std::filesystem::remove(dir.file("en_US/vrkhelp.text"));
    driven = whileModal([&] { help->cgDisplayHelp("res30006"); },
                        [&](const std::string &socket) { return answerWarning(socket, "Help not available."); });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(help->keyCount, 0);
}

TEST_F(HelpTest, TheListScrollsTheTextAndClosingReadsTheFilesAgain)
{
    help->cgDisplayHelp("res30006");
    ASSERT_TRUE(session->waitForWindow("ZOMA Online Help", pump()));
    settle(300);
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *list = t.first("HelpDialogListbox");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rows.size(), 5u);
    // The third row, clicked: the form's section.
    int rowHeight = list->height / 8;
    ASSERT_TRUE(session->click(list->x + 20, list->y + rowHeight * 2 + rowHeight / 2, 1, pump()));
    settle(300);
    EXPECT_EQ(topLine(), 7);

    help->panedForm->setScaleValue(40);
    t = tree();
    const vrktest::UiWidget *close = t.first("HelpDialogCloseButton");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(clickAt(close));
    EXPECT_EQ(help->helpWindow, nullptr);
    EXPECT_TRUE(session->waitForNoWindow("ZOMA Online Help", pump()));
    int divider = 0;
    EXPECT_EQ(store()->getInt("NoCDEHelp.Doubleview.Divider", &divider), 1);
    EXPECT_EQ(divider, 40);

    writeHelp("en_US", "1:RES30006:1: Rewritten\n", "new text\n");
    help->cgDisplayHelp("res30006");
    ASSERT_NE(help->textBuffer, nullptr);
    EXPECT_STREQ(help->textBuffer, "new text\n");
    EXPECT_EQ(help->keyCount, 1);
    EXPECT_EQ(help->panedForm->getScaleValue(), 40);
}

TEST_F(HelpTest, TheHelpMenuHasItsEntriesAndTheAboutEntryShowsTheVersion)
{
    DBaseWindow window(app, app, "MenuWindow");
    MotifMenu *menu = new MotifMenu(window.getForm(), "");
    *window.getForm() += menu;
    DUnxHelp::CreateHelpMenu(menu, 15241);
    window.getForm()->Arrange(0);
    struct Entry {
        int id;
        const char *name;
        bool sensitive;
    } entries[] = {{512, "res1050", true},
                   {513, "res1047", true},
                   {516, "res1049", true},
                   {517, "res1048", false}, // no BOOKS option
                   {518, "res1035", true}};
    for (const Entry &e : entries) {
        Widget w = menu->getWidget(e.id);
        ASSERT_NE(w, nullptr) << e.id;
        EXPECT_STREQ(XtName(w), e.name);
        EXPECT_EQ(XtIsSensitive(w) == True, e.sensitive) << e.id;
    }
    EXPECT_EQ(menu->getWidget(514), nullptr);
    EXPECT_EQ(menu->getWidget(515), nullptr);

    // Another window's own entry carries the other widget name.
    MotifMenu *other = new MotifMenu(window.getForm(), "");
    *window.getForm() += other;
    DUnxHelp::CreateHelpMenu(other, 15244);
    EXPECT_STREQ(XtName(other->getWidget(513)), "res1052");

    DUnxHelp::HandleMenuEntry(&window, 513, "res20100");
    ASSERT_NE(help->helpWindow, nullptr);
    EXPECT_EQ(topLine(), 7);
    DUnxHelp::HandleMenuEntry(&window, 599, "res20100"); // no such entry: nothing

    std::string version;
    int driven = whileModal([&] { DUnxHelp::HandleMenuEntry(&window, 518, nullptr); },
                            [&](const std::string &socket) {
                                vrktest::UiTree tr;
                                const vrktest::UiWidget *ok = find(tr, socket, [](const vrktest::UiTree &x) {
                                    const vrktest::UiWidget *shell = shellTitled(x, "[15100]");
                                    if (!shell) return static_cast<const vrktest::UiWidget *>(nullptr);
                                    for (const vrktest::UiWidget &w : x.widgets)
                                        if (w.shell == shell->shell && w.name() == "ok-button" && w.visible) return &w;
                                    return static_cast<const vrktest::UiWidget *>(nullptr);
                                });
                                bool shown = false;
                                for (const vrktest::UiWidget &w : tr.widgets)
                                    if (w.label() == "Version 3, Release 1, Level 0.8  (Linux)") shown = true;
                                if (!shown) return 5;
                                return childClick(ok);
                            });
    EXPECT_EQ(driven, 0);
    int x = 0, y = 0;
    EXPECT_EQ(store()->getInt("InitialBox.PositionX", &x), 1);
    EXPECT_EQ(store()->getInt("InitialBox.PositionY", &y), 1);
}

TEST_F(HelpTest, TheBookReaderRunsAsAProgramWithItsArgumentsNeverThroughAShell)
{
    // Quotes keep a blank inside an argument; what a shell would expand or chain stays literal text.
    std::string books = "touch '" + dir.file("with blank") + "' " + dir.file("$HOME;x") + " " + dir.file("`id`") + " &";
    ASSERT_EQ(DUnxHelp::cgStartBookReader(books.c_str()), 0);
    for (int i = 0; i < 200 && !std::filesystem::exists(dir.file("`id`")); ++i) usleep(20000);
    EXPECT_TRUE(std::filesystem::exists(dir.file("with blank")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("$HOME;x")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("`id`")));
    // A closing "&" joined to the last word only asks for the background.
    ASSERT_EQ(DUnxHelp::cgStartBookReader(("touch " + dir.file("joined") + "&").c_str()), 0);
    for (int i = 0; i < 200 && !std::filesystem::exists(dir.file("joined")); ++i) usleep(20000);
    EXPECT_TRUE(std::filesystem::exists(dir.file("joined")));
    EXPECT_EQ(DUnxHelp::cgStartBookReader(""), -1);
    EXPECT_EQ(DUnxHelp::cgStartBookReader(" & "), -1);
    EXPECT_EQ(DUnxHelp::cgStartBookReader("reader 'unclosed"), -1);
}
