// Menu bar and option menus in a window under mwm, driven with the pointer and the keyboard: a chosen entry
// calls its own callback and then the menu's, both with the entry's id; '&' marks the mnemonic that Alt opens
// the pulldown with; the option menu keeps its choice by value.
#include "guitest.h"
#include "client/unx/motif/motdialog.h"
#include "client/unx/motif/motmenu.h"
#include "client/unx/motif/motoption.h"
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <string>
#include <vector>

namespace {

// One shared log for both kinds of callback, so that their order can be checked as well as their
// arguments.
std::vector<std::string> calls;
void entryCallback(Widget, void *data, void *callData)
{
    // The data given with the entry is its name and the call data points to its id, so choosing
    // Open with id 7 logs "open 7".
    calls.push_back(std::string(static_cast<const char *>(data)) + " " + std::to_string(*static_cast<int *>(callData)));
}
void menuCallback(Widget, void *, void *callData)
{
    calls.push_back("menu " + std::to_string(*static_cast<int *>(callData)));
}

// SetUp builds the window but does not show it. A test first adds its pulldowns and entries and
// then calls show, which arranges the form with all of them in place.
class MenuTest : public vrktest::GuiTest {
protected:
    MotifDialogShell *dialog = nullptr;
    MotifMenu *menu = nullptr;
    void SetUp() override
    {
        vrktest::GuiTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it is checked here like
        // a skip. Without this the dialog would be built on an application that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        calls.clear();
        // The pointer waits in the corner, clear of the window that show puts at 100, 100.
        ASSERT_TRUE(session->movePointer(5, 5, pump()));
        dialog = new MotifDialogShell(app, "Menu window", app, 'C');
        menu = new MotifMenu(dialog->getForm(), "menubar");
        *dialog->getForm() += menu;
    }
    void TearDown() override
    {
        vrktest::GuiTest::TearDown();
        // The dialog is deleted after the base TearDown, and pumping then handles what the
        // deletion left to do. After a skipped or failed SetUp the dialog is null, which delete
        // accepts, and app may be null, hence the check.
        delete dialog;
        if (app) vrktest::pumpApplication(app);
    }
    void show()
    {
        dialog->getForm()->addSpace(1);
        dialog->getForm()->Arrange(-2);
        dialog->manageAt(100, 100, 400, 250);
        // A click can only land once the window is viewable. A failure here ends show but not the
        // test that called it.
        ASSERT_TRUE(waitViewable(dialog->getShell()));
    }
    // Clicks the widget that the hook finds showing the label, as the user sees it now.
    void clickLabel(const std::string &label)
    {
        // The tree needs a name of its own: the widget found is a pointer into it and is used in
        // later statements.
        vrktest::UiTree now = tree();
        const vrktest::UiWidget *w = now.withLabel(label);
        ASSERT_NE(w, nullptr) << label;
        ASSERT_TRUE(session->click(w->centreX(), w->centreY(), 1, pump()));
        settle(200);
    }
};

TEST_F(MenuTest, ChoosingAnEntryCallsItsOwnCallbackThenTheMenus)
{
    menu->setCallback(menuCallback, nullptr);
    menu->AddMenuPulldown("&File", "file");
    // An entry goes into the pulldown added last, so the order of these calls is the structure of
    // the menu.
    menu->AddMenuEntry("&Open", 7, entryCallback, const_cast<char *>("open"), "open");
    // An entry without a callback still reports to the menu's, so choosing it logs "menu 8" alone.
    menu->AddMenuEntry("Save &As...", 8, nullptr, nullptr, "saveas");
    menu->AddSeparator();
    menu->AddMenuEntry("&Quit", 9, entryCallback, const_cast<char *>("quit"), "quit");
    menu->AddHelpMenuPulldown("&Help", "help");
    menu->AddMenuEntry("&About", 20, entryCallback, const_cast<char *>("about"), "about");
    show();
    clickLabel("File");
    // Entries are shown with a blank after their text and the titles in the bar are not, so the
    // label looked for is "Open ".
    clickLabel("Open ");
    EXPECT_EQ(calls, (std::vector<std::string>{"open 7", "menu 7"}));
    calls.clear();
    // The first choice closed the pulldown, so it has to be opened again.
    clickLabel("File");
    clickLabel("Save As... ");
    EXPECT_EQ(calls, (std::vector<std::string>{"menu 8"}));
    EXPECT_EQ(menu->activatedId, 8);
    // The help cascade sits at the right end of the bar.
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *file = t.first("menubar/file"), *help = t.first("menubar/help");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(help, nullptr);
    const vrktest::UiWidget *bar = t.first("menubar");
    EXPECT_GT(help->x, file->x);
    // The right edges may differ by up to 10 pixels.
    EXPECT_GE(help->x + help->width, bar->x + bar->width - 10);
}

TEST_F(MenuTest, AltAndTheMnemonicOpenThePulldownAndChoose)
{
    menu->setCallback(menuCallback, nullptr);
    menu->AddMenuPulldown("&File", "file");
    menu->AddMenuEntry("&Open", 7, entryCallback, const_cast<char *>("open"), "open");
    menu->AddMenuPulldown("&Edit", "edit");
    menu->AddMenuEntry("&Copy", 11, entryCallback, const_cast<char *>("copy"), "copy");
    show();
    ASSERT_TRUE(clickWidget(dialog->getForm()->getWidget())); // the focus, as a user gives it
    ASSERT_TRUE(chord("alt", "f"));
    vrktest::UiTree opened = tree();
    const vrktest::UiWidget *open = opened.first("open");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->visible);
    // The entry of the other pulldown is in the tree although it is not shown, so its visibility
    // is asked, not its presence.
    EXPECT_FALSE(tree().first("copy")->visible);
    // Inside the open pulldown the mnemonic works without Alt.
    ASSERT_TRUE(key({"o"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"open 7", "menu 7"}));
    EXPECT_FALSE(tree().first("open")->visible);
}

TEST_F(MenuTest, LabelsAndMnemonics)
{
    // The & is dropped and the letter after it becomes the mnemonic, wherever it stands. A doubled
    // && shows one &, which is then the mnemonic itself.
    struct Case {
        const char *title, *name, *label, *mnemonic; // the hook names the mnemonic's keysym; "" none
    } cases[] = {
        {"&File", "c1", "File", "F"},
        {"Save &As...", "c2", "Save As...", "A"},
        {"A&&B", "c3", "A&B", "ampersand"},
        {"Plain", "c4", "Plain", ""},
    };
    for (const Case &c : cases) menu->AddMenuPulldown(c.title, c.name);
    // The entry lands in "Plain", the last pulldown of the loop, and shows the blank that entries
    // get.
    menu->AddMenuEntry("&Open", 1, nullptr, nullptr, "entry");
    show();
    vrktest::UiTree t = tree();
    for (const Case &c : cases) {
        const vrktest::UiWidget *w = t.first(std::string("menubar/") + c.name);
        ASSERT_NE(w, nullptr) << c.title;
        EXPECT_EQ(w->label(), c.label) << c.title;
        EXPECT_EQ(w->get("mnemonic"), c.mnemonic) << c.title;
    }
    const vrktest::UiWidget *entry = t.first("entry");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->label(), "Open ");
    EXPECT_EQ(entry->get("mnemonic"), "O");
}

TEST_F(MenuTest, EntriesByIdAndAsCheckItems)
{
    menu->AddMenuPulldown("&View", "view");
    MotifMenuEntry *first = menu->AddMenuEntry("First", 5, nullptr, nullptr, "first");
    // The same id twice is allowed; a search by id finds the entry added first.
    MotifMenuEntry *twin = menu->AddMenuEntry("Twin", 5, nullptr, nullptr, "twin");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(twin, nullptr);
    // The id -1 stands for the bar itself, and an id that no entry has gives null.
    EXPECT_EQ(menu->getWidget(-1), menu->menuBar);
    EXPECT_EQ(menu->getWidget(5), first->widget);
    EXPECT_EQ(menu->getWidget(6), nullptr);
    // A plain entry has no indicator to set or read.
    first->setIndicatorState(0);
    EXPECT_EQ(first->getIndicatorState(), 0);
    // The entry is a toggle button that is set from the start. Without an indicator the call above
    // must leave that state alone and the entry reads as 0.
    EXPECT_EQ(XmToggleButtonGetState(first->widget), True);
    // As a check item it starts set, as every entry does.
    first->EnableIndicator(1);
    EXPECT_EQ(first->getIndicatorState(), 1);
    first->setIndicatorState(0);
    EXPECT_EQ(first->getIndicatorState(), 0);
    // The second argument is the state to start with, here not set.
    twin->EnableIndicator(1, 0);
    EXPECT_EQ(twin->getIndicatorState(), 0);
    twin->DisableItem();
    EXPECT_FALSE(XtIsSensitive(twin->widget));
    twin->EnableItem();
    EXPECT_TRUE(XtIsSensitive(twin->widget));
    // Eleven entries grow the list by ten.
    for (int i = 0; i < 9; ++i) menu->AddMenuEntry("more", 100 + i, nullptr, nullptr, "more");
    // The two entries above and the nine of the loop make eleven, one more than the first ten
    // places.
    EXPECT_EQ(menu->capacity, 20);
    // Id 108 belongs to the last entry, at index 10, so the search also covers the places gained
    // by growing.
    EXPECT_EQ(menu->getWidget(108), menu->entries[10]->widget);
}

class OptionMenuTest : public MenuTest {};

std::string seenInCallback;
MotifOptionMenu *watched = nullptr;
void optionChanged(Widget, void *, void *)
{
    char text[64];
    int value = 0;
    // The menu is read from within the callback, which shows that the new choice is stored before
    // the callback runs.
    watched->getActualOption(text, &value);
    seenInCallback = std::string(text) + "=" + std::to_string(value);
}

TEST_F(OptionMenuTest, ValuesAreSetAndReadBack)
{
    auto *choice = new MotifOptionMenu(dialog->getForm(), "choice", "Pick one:");
    *dialog->getForm() += choice;
    char text[64];
    int value = 0;
    choice->getActualOption(text, &value);
    EXPECT_STREQ(text, "");
    // Without options the text is empty and the value is -1.
    EXPECT_EQ(value, -1);
    choice->addOption("ten", 10);
    choice->addOption("twenty", 20);
    choice->addSeparator('X', 4);
    choice->addSeparator('N', 0);
    choice->addOption("thirty", 30);
    choice->addOption("again twenty", 20);
    choice->getActualOption(text, &value);
    // The first option added becomes the current one without being set.
    EXPECT_STREQ(text, "ten");
    EXPECT_EQ(value, 10);
    show();
    // Two options have the value 20, and the one added first is chosen.
    choice->setActualOption(20);
    choice->getActualOption(text, &value);
    EXPECT_STREQ(text, "twenty");
    EXPECT_EQ(value, 20);
    EXPECT_EQ(tree().first("choice")->value(), "twenty");
    choice->setActualOption(99);
    // An unknown value leaves the choice as it was. The variable is cleared so that the 20 read
    // earlier cannot pass for the answer, and the null text shows that the value can be asked for
    // alone.
    value = 0;
    choice->getActualOption(nullptr, &value);
    EXPECT_EQ(value, 20);

    // The separators: Motif's own type with the margin, and an invisible one.
    WidgetList children = nullptr;
    Cardinal count = 0;
    // The separators are children of the pulldown, in the order they were added, among the option
    // buttons. The array belongs to the widget and is not freed.
    XtVaGetValues(choice->pulldown, XtNchildren, &children, XtNnumChildren, &count, nullptr);
    std::vector<Widget> separators;
    for (Cardinal i = 0; i < count; ++i)
        if (XmIsSeparator(children[i])) separators.push_back(children[i]);
    ASSERT_EQ(separators.size(), 2u);
    unsigned char type = 0;
    Dimension margin = 0;
    XtVaGetValues(separators[0], XmNseparatorType, &type, XmNmargin, &margin, nullptr);
    // 'X' names no separator type, so Motif's default stays; 'N' gives the one without a line.
    EXPECT_EQ(type, XmSHADOW_ETCHED_IN);
    EXPECT_EQ(margin, 4);
    XtVaGetValues(separators[1], XmNseparatorType, &type, nullptr);
    EXPECT_EQ(type, XmNO_LINE);
}

TEST_F(OptionMenuTest, AUserChoiceIsCurrentInsideTheCallback)
{
    auto *choice = new MotifOptionMenu(dialog->getForm(), "choice", 17);
    *dialog->getForm() += choice;
    choice->addOption("small", 1);
    choice->addOption("large", 2);
    choice->setCallback(optionChanged, nullptr);
    // The callback finds the menu through this pointer, so it has to be set before a choice can be
    // made.
    watched = choice;
    seenInCallback.clear();
    show();
    EXPECT_EQ(tree().first("choice")->value(), "small");
    // The option button shows the current choice; pressing it pops the options up.
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *cascade = nullptr;
    // The option in the closed pulldown is also labelled "small"; only the visible widget below
    // "choice" is the button to press.
    for (const vrktest::UiWidget &w : t.widgets)
        if (w.visible && w.label() == "small" && w.path.find("choice/") != std::string::npos) cascade = &w;
    ASSERT_NE(cascade, nullptr);
    ASSERT_TRUE(session->click(cascade->centreX(), cascade->centreY(), 1, pump()));
    settle(200);
    // This looks in a fresh tree, since the options were not up when t was taken.
    clickLabel("large");
    EXPECT_EQ(seenInCallback, "large=2");
    int value = 0;
    choice->getActualOption(nullptr, &value);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(tree().first("choice")->value(), "large");
}

} // namespace
