// Context help: the walk from a widget to its help section, the help callbacks and the Help menu, and the
// built-in viewer with its list of section titles above the help text.
#include "client/unx/dunxhelp.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/daboutdlg.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dguiutil.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motdialog.h"
#include "client/unx/motif/motlist.h"
#include "client/unx/motif/motmenu.h"
#include "client/unx/motif/motpaned.h"
#include "client/unx/motif/mottext.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/unx/pschild.h"
#include "common/ut/strutil.h"
#include <Xm/List.h>
#include <Xm/Xm.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kDividerKey = "NoCDEHelp.Doubleview.Divider";
constexpr int kDividerDefault = 30;
constexpr const char *kGettingStarted = "res30011";
constexpr int kNameBuffer = 256;
constexpr int kBooksMax = 1279;

bool fileExists(const char *path) { return access(path, F_OK) == 0; }

// Gives null without an application, and possibly with one, so callers test the result before
// reading or storing a setting.
DcgBaseDataServer *settings(MotifApplication *app)
{
    return app ? static_cast<DcgBaseDataServer *>(app->getBaseDataServer()) : nullptr;
}

// All help callbacks end here. They look up the help object at the time of the call, so they may
// be installed before it exists and do nothing until then.
void showHelpFor(Widget w)
{
    if (gSoup.help) gSoup.help->cgDisplayHelpOnItem(w);
}

} // namespace

// The language is read from LANG once, so a later change of the environment has no effect. An
// empty redirectFrom means that no redirection is set.
DUnxHelp::DUnxHelp(const char *volume, const char *section) : DcgHelp(volume, section)
{
    cgLanguageFromLang(getenv("LANG"), language);
    redirectFrom[0] = redirectTo[0] = '\0';
}

void DUnxHelp::cgDisplayHelpOnItem(void *item)
{
    char name[kNameBuffer] = "";
    // The walk starts at the widget itself, so the innermost name wins: an entry "res1048" inside
    // a pulldown "res30503" shows res1048. Unnamed widgets are passed over.
    for (Widget w = static_cast<Widget>(item); w; w = XtParent(w)) {
        const char *own = XtName(w);
        if (!own || !*own) continue;
        if (strcmp(own, "help") == 0) {
            cgDisplayHelpOnHelp();
            return;
        }
        // Only the first three letters are compared and no digits are required, so a widget
        // without a help section must not get a name beginning with "res", or it ends the walk for
        // everything inside it.
        if (strncmp(own, "res", 3) == 0) {
            snprintf(name, sizeof name, "%s", own);
            break;
        }
    }
    if (!name[0]) {
        // The cast picks the overload that takes a name; a bare null would not say which one is
        // meant.
        cgDisplayHelpSection(static_cast<const char *>(nullptr));
        return;
    }
    // The redirection is applied once, to the whole name, and its result is not looked up again.
    if (redirectFrom[0] && strcmp(name, redirectFrom) == 0) snprintf(name, sizeof name, "%s", redirectTo);
    cgDisplayHelpSection(name);
}

void DUnxHelp::RedirectHook(const char *from, const char *to)
{
    snprintf(redirectFrom, sizeof redirectFrom, "%s", from ? from : "");
    snprintf(redirectTo, sizeof redirectTo, "%s", to ? to : "");
    // Two null or empty names are equal as well, so RedirectHook(nullptr, nullptr) removes the
    // redirection.
    if (strcmp(redirectFrom, redirectTo) == 0) redirectFrom[0] = redirectTo[0] = '\0';
}

// The next call overwrites the result, so a caller that keeps it must copy it. The fallback path
// is returned without a test, so the file may still be missing.
const char *DUnxHelp::LocateNLSVolume(const char *format)
{
    static char located[DCG_HELP_PATH_SIZE];
    cgFormatVolume(format, language, located, sizeof located);
    if (!fileExists(located)) cgFormatVolume(format, DCG_HELP_FALLBACK_LANGUAGE, located, sizeof located);
    return located;
}

void DUnxHelp::HelpCallback(Widget w, XtPointer, XtPointer)
{
    // The help key can be reported on an enclosing widget, so the walk starts at the one with the
    // keyboard focus, and at w only when none has it.
    Widget focus = XmGetFocusWidget(w);
    showHelpFor(focus ? focus : w);
}

// Starts at w and ignores the focus; CreateHelpMenu uses it because a menu entry's help belongs to
// the entry itself.
void DUnxHelp::DirectHelpCallback(Widget w, XtPointer, XtPointer) { showHelpFor(w); }

void DUnxHelp::HelpButtonCb(Widget w, void *, void *) { showHelpFor(w); }

void DUnxHelp::InstallHelpCallback(Widget w)
{
    if (w) XtAddCallback(w, XmNhelpCallback, HelpCallback, nullptr);
}

void DUnxHelp::InstallDirectHelpCallback(Widget w)
{
    if (w) XtAddCallback(w, XmNhelpCallback, DirectHelpCallback, nullptr);
}

// Each entry's id is what HandleMenuEntry later receives, and its widget name is the section shown
// when help is asked for on the entry. Message 15241 gives the window's entry the name "res1047",
// any other message "res1052".
void DUnxHelp::CreateHelpMenu(MotifMenu *menu, int textMessage)
{
    InstallDirectHelpCallback(menu->AddHelpMenuPulldown(NLMSG(15218), "res30503"));
    auto entry = [menu](int message, int id, const char *name) {
        MotifMenuEntry *e = menu->AddMenuEntry(message, id, nullptr, nullptr, name);
        if (e) InstallDirectHelpCallback(e->widget);
        return e;
    };
    entry(NLMSG(15240), HELP_ENTRY_CONTENTS, "res1050");
    menu->AddSeparator();
    entry(textMessage, HELP_ENTRY_WINDOW, textMessage == NLMSG(15241) ? "res1047" : "res1052");
    entry(NLMSG(15257), HELP_ENTRY_GETTING_STARTED, "res1049");
    MotifMenuEntry *books = entry(NLMSG(15258), HELP_ENTRY_BOOKS, "res1048");
    const clientOptions *o = optionObjectP ? optionObjectP->optP : nullptr;
    // The entry is greyed out when the options are missing or hold no reader command. This is
    // decided once, when the menu is built.
    if (books && (!o || !o->booksCmd[0])) books->DisableItem();
    entry(NLMSG(15256), HELP_ENTRY_ABOUT, "res1035");
}

// Also handles the pick-item and help-on-help ids, which CreateHelpMenu does not add. The book
// reader and the about box need no help object, so they work while gSoup.help is null.
void DUnxHelp::HandleMenuEntry(DBaseWindow *window, int entry, const char *section)
{
    DcgHelp *help = gSoup.help;
    switch (entry) {
    case HELP_ENTRY_CONTENTS:
        if (help) help->cgDisplayHelp(static_cast<const char *>(nullptr));
        break;
    case HELP_ENTRY_WINDOW:
        if (help) help->cgDisplayHelp(section);
        break;
    case HELP_ENTRY_PICK_ITEM:
        if (help) help->cgDisplayHelpPickItem(window ? window->getWidget() : nullptr);
        break;
    case HELP_ENTRY_HELP_ON_HELP:
        if (help) help->cgDisplayHelpOnHelp();
        break;
    case HELP_ENTRY_GETTING_STARTED:
        if (help) help->cgDisplayGettingStarted();
        break;
    case HELP_ENTRY_BOOKS: {
        const clientOptions *o = optionObjectP ? optionObjectP->optP : nullptr;
        if (o) cgStartBookReader(o->booksCmd);
        break;
    }
    case HELP_ENTRY_ABOUT: DAboutDialog::ciDoAboutBox(bTrue); break;
    default: break;
    }
}

int DUnxHelp::cgStartBookReader(const char *commandLine)
{
    // The option holds a command line; it is split into the program and its arguments (quotes keep blanks
    // together) and the program is started directly, so that nothing in the value (it may come from the
    // server) is read by a shell. A closing "&" only asked for the background, where the reader always runs.
    std::string line(commandLine ? commandLine : "", 0, kBooksMax);
    std::vector<std::string> words;
    // As large as the whole line, so that a single token filling it still fits with its
    // terminator.
    std::vector<char> word(line.size() + 1);
    char *cursor = line.data();
    while (true) {
        word[0] = '\0';
        // Each call moves the cursor past the token it copied. A token that cannot be read rejects
        // the whole command, while an empty one marks the end.
        if (GetQuotedToken(&cursor, word.data()) != 0) return -1;
        if (!word[0]) break;
        words.emplace_back(word.data());
    }
    // Both spellings are handled: "reader book &" loses its last word, and "reader book&" becomes
    // "reader book". A line holding only "&" leaves no words and gives -1.
    if (!words.empty() && words.back() == "&") words.pop_back();
    else if (!words.empty() && words.back().size() > 1 && words.back().back() == '&') words.back().pop_back();
    if (words.empty()) return -1;
    // The pointers lead into the strings of words, which must not change from here on. The array
    // is built before the fork so that the child has nothing to allocate, and execvp needs the
    // closing null.
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Set up before the fork so that it is already in place if the reader ends at once.
    psChildInstallHandler();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // A session of its own detaches the reader from the client's terminal, so an interrupt
        // typed there does not reach it.
        setsid();
        execvp(argv[0], argv.data());
        // Reached only when the program could not be started. _exit skips the exit handlers and
        // the buffered output inherited from the client. The parent does not learn of it here and
        // still returns 0.
        _exit(127);
    }
    psChildRegister(pid, nullptr, nullptr);
    return 0;
}

DNoCdeHelp::DNoCdeHelp(const char *volume, const char *section)
    : DUnxHelp(volume, section), helpWindow(nullptr), helpText(nullptr), sectionList(nullptr), panedForm(nullptr),
      keyList(nullptr), textBuffer(nullptr), keyCount(0), app(gSoup.application)
{
}

// The divider is stored only while the window exists, since CloseHelpWindow has stored it
// otherwise.
DNoCdeHelp::~DNoCdeHelp()
{
    if (helpWindow) storeDivider();
    forgetSections();
}

// Frees both files' contents and leaves an empty state, so it can be called repeatedly and before
// anything was read. A keyCount of 0 is what cgDisplayHelp takes as "no help".
void DNoCdeHelp::forgetSections()
{
    cgFreeKeys(keyList);
    keyList = nullptr;
    keyCount = 0;
    delete[] textBuffer;
    textBuffer = nullptr;
}

// Reads the position from the live paned form, so it must run before the window is deleted;
// without a form or a settings store nothing is saved.
void DNoCdeHelp::storeDivider()
{
    if (DcgBaseDataServer *store = settings(app))
        if (panedForm) store->setInt(kDividerKey, panedForm->getScaleValue());
}

void DNoCdeHelp::cgDisplayHelpSection(const char *name) { cgDisplayHelp(name); }

void DNoCdeHelp::cgDisplayGettingStarted() { cgDisplayHelp(kGettingStarted); }

void DNoCdeHelp::cgDisplayHelpOnHelp() {}

int DNoCdeHelp::CreateHelpWindow()
{
    // The application may not have existed when this object was constructed, so it is looked up
    // again here.
    if (!app) app = gSoup.application;
    if (!app) return -1;
    helpWindow = new MotifDialogShell(app, "HelpDialogShell", app, 'C');
    if (!helpWindow) return -1;
    helpWindow->setTitel("ZOMA Online Help");
    helpWindow->setWMStyle(1, 1, 1, 1);
    helpWindow->setWMFunctions(1, 1, 1, 1);
    MotifLineForm *form = helpWindow->getForm();
    panedForm = new MotifPanedForm(form, "HelpDialogPanedForm", 'C');
    *form += panedForm;
    MotifLineForm *top = panedForm->getForm(0), *bottom = panedForm->getForm(1);
    sectionList = new MotifList(top, "HelpDialogListbox");
    sectionList->setVisibleLines(8);
    sectionList->setCallback(list_cb, this);
    *top += sectionList;
    top->Arrange(0);
    helpText = new MotifText(bottom, "HelpDialogText", 0);
    *bottom += helpText;
    bottom->Arrange(0);
    form->Arrange(0);
    // Preset, so that the divider stands at 30 even when there is no settings store to ask.
    int divider = kDividerDefault;
    if (DcgBaseDataServer *store = settings(app)) store->getInt(kDividerKey, &divider, kDividerDefault, 0, 100);
    panedForm->setScaleValue(divider);
    MotifDialogBoxActionArea *buttons = helpWindow->getActionArea();
    buttons->AddButton("HelpDialogCloseButton", NLMSG(15377), close_cb, this, 1);
    buttons->Arrange();
    return 0;
}

// Needs the widgets of CreateHelpWindow, as it fills the list and the text directly. Success shows
// only in keyCount, which stays 0 when either file cannot be used.
void DNoCdeHelp::ReadHelpFile()
{
    char base[DCG_HELP_PATH_SIZE], path[DCG_HELP_PATH_SIZE + 8];
    cgFormatVolume(volumePath, language, base, sizeof base);
    snprintf(path, sizeof path, "%s.key", base);
    // Only the key file decides the language. The text is then read from the same base, because
    // the keys' line numbers fit only the text of their own language.
    if (!fileExists(path)) {
        cgFormatVolume(volumePath, DCG_HELP_FALLBACK_LANGUAGE, base, sizeof base);
        snprintf(path, sizeof path, "%s.key", base);
    }
    keyCount = cgReadKeyFile(path, &keyList);
    if (keyCount == 0) return;
    snprintf(path, sizeof path, "%s.text", base);
    textBuffer = cgReadTextFile(path);
    if (!textBuffer) {
        // Keys without their text are useless, so they are dropped too and the caller sees a
        // single kind of failure.
        forgetSections();
        return;
    }
    std::vector<HelpKeyList *> inFileOrder;
    // The keys are chained last section first, so inserting each at the front restores the file's
    // order: a chain C, B, A becomes A, B, C. The list box must have this order because
    // cgDisplayHelp selects entries by the position cgFindSection gives.
    for (HelpKeyList *k = keyList; k; k = k->next) inFileOrder.insert(inFileOrder.begin(), k);
    if (sectionList) {
        sectionList->deleteAll();
        for (HelpKeyList *k : inFileOrder) sectionList->addItem(k->title);
    }
    if (helpText) helpText->appendText(textBuffer, 0);
}

void DNoCdeHelp::cgDisplayHelp(const char *name)
{
    if (!helpWindow) {
        if (CreateHelpWindow() != 0) return;
        // Closing the window keeps the sections in memory, so the old ones are freed before the
        // files are read for the new window.
        forgetSections();
        ReadHelpFile();
        if (keyCount == 0) {
            msgAlertString("Help not available.");
            return;
        }
    }
    // Positions and lines count from 1; without a name these values show the top of the text and
    // select the first title.
    int position = 1, line = 1;
    if (name) {
        // Also sets position to the section's place in the list. An unknown name returns below
        // before the window is shown or scrolled.
        HelpKeyList *section = cgFindSection(keyList, keyCount, name, &position);
        if (!section) {
            char text[400];
            snprintf(text, sizeof text, "Invalid help section: %s", name);
            msgAlertString(text);
            return;
        }
        line = static_cast<int>(section->line);
    }
    if (!helpWindow->isManaged()) helpWindow->manage();
    Widget shell = helpWindow->getShell();
    // An open viewer may lie behind other windows, so it is raised. Before the shell is realized
    // it has no X window to raise.
    if (shell && XtIsRealized(shell)) XRaiseWindow(XtDisplay(shell), XtWindow(shell));
    if (helpText) helpText->scrollToLine(line);
    if (sectionList && keyCount > 0) {
        Widget list = sectionList->getListWidget();
        XmListSetPos(list, position);
        // False keeps the list from calling its selection callback, which would scroll the text a
        // second time through SectionSelected.
        XmListSelectPos(list, position, False);
    }
}

// The order matters: the divider is read from the paned form, so it is stored before the delete.
// The child pointers are then cleared, since the widgets go with the window and other methods test
// them for null. The next cgDisplayHelp builds a new window.
void DNoCdeHelp::CloseHelpWindow()
{
    if (!helpWindow) return;
    helpWindow->unmanage();
    storeDivider();
    delete helpWindow;
    helpWindow = nullptr;
    helpText = nullptr;
    sectionList = nullptr;
    panedForm = nullptr;
}

// The position is the list's own, counted from 1. One without a section leaves the text where it
// is.
void DNoCdeHelp::SectionSelected(int position)
{
    HelpKeyList *section = cgSectionAt(keyList, keyCount, position);
    if (section && helpText) helpText->scrollToLine(static_cast<int>(section->line));
}

void DNoCdeHelp::close_cb(Widget, void *clientData, void *)
{
    static_cast<DNoCdeHelp *>(clientData)->CloseHelpWindow();
}

void DNoCdeHelp::list_cb(Widget, void *clientData, void *callData)
{
    // The list passes a pointer to the selected position; a call without one is ignored.
    if (callData) static_cast<DNoCdeHelp *>(clientData)->SectionSelected(*static_cast<int *>(callData));
}
