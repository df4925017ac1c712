// Context help of the window client and its built-in viewer. Every window, dialog, menu entry and control of
// interest carries a widget name "res" and a number; the help key, a dialog's Help button or a menu entry walks
// from the widget toward its shell to the nearest such name and shows the help section of that number.
// DUnxHelp adds to the help interface the help language, the walk, the callbacks and the Help menu; DNoCdeHelp
// is the viewer: the section titles as an indented list above the text, scrolled to the chosen section. One
// DNoCdeHelp lives in the process-wide block; every callback reaches help through it.
#pragma once
#include "client/comgui/dcghelp.h"
#include <X11/Intrinsic.h>

class DBaseWindow;
class MotifApplication;
class MotifDialogShell;
class MotifList;
class MotifMenu;
class MotifPanedForm;
class MotifText;

// Entries of the Help menu, as the window's menu dispatch passes them to HandleMenuEntry.
enum : int {
    HELP_ENTRY_CONTENTS = 512,
    HELP_ENTRY_WINDOW = 513,
    HELP_ENTRY_PICK_ITEM = 514,
    HELP_ENTRY_HELP_ON_HELP = 515,
    HELP_ENTRY_GETTING_STARTED = 516,
    HELP_ENTRY_BOOKS = 517,
    HELP_ENTRY_ABOUT = 518,
};

constexpr int DUNXHELP_REDIRECT_SIZE = 12;

class DUnxHelp : public DcgHelp {
public:
    char language[DCG_HELP_LANGUAGE_SIZE]; // the help language directory, taken from LANG at construction
    char redirectFrom[DUNXHELP_REDIRECT_SIZE];
    char redirectTo[DUNXHELP_REDIRECT_SIZE];

    DUnxHelp(const char *volume, const char *section);

    // Walks from the widget toward its shell to the nearest name beginning with "res" and shows that section
    // (the whole help when there is none; help on help for a widget named "help").
    void cgDisplayHelpOnItem(void *widget) override;
    // Help for the first name is shown from the second; equal names clear the pair. Names up to 11 characters.
    void RedirectHook(const char *from, const char *to);
    // format with the help language, or with "en_US" when no such file exists; a static buffer.
    const char *LocateNLSVolume(const char *format);

    static void HelpCallback(Widget w, XtPointer clientData, XtPointer callData);
    static void DirectHelpCallback(Widget w, XtPointer clientData, XtPointer callData);
    static void HelpButtonCb(Widget w, void *clientData, void *callData);
    static void InstallHelpCallback(Widget w);
    static void InstallDirectHelpCallback(Widget w);
    // The Help pulldown and its entries; textMessage labels the window's own entry (513).
    static void CreateHelpMenu(MotifMenu *menu, int textMessage);
    // Runs a Help menu entry; section is the window's own section (entry 513). Other entries do nothing.
    static void HandleMenuEntry(DBaseWindow *window, int entry, const char *section);
    // Starts the book reader of the BOOKS option in the background, as a program with its arguments (never
    // through a shell); nothing waits for it -> 0, or -1 when the command is empty or no process could start.
    static int cgStartBookReader(const char *commandLine);
};

class DNoCdeHelp : public DUnxHelp {
public:
    MotifDialogShell *helpWindow; // owned; null while closed
    MotifText *helpText;
    MotifList *sectionList;
    MotifPanedForm *panedForm;
    HelpKeyList *keyList; // last section first; null when none
    char *textBuffer;     // owned: the text file's contents
    int keyCount;
    MotifApplication *app;

    DNoCdeHelp(const char *volume, const char *section);
    // Remembers the divider while the window exists.
    ~DNoCdeHelp() override;

    void cgDisplayHelpSection(const char *name) override;
    using DcgHelp::cgDisplayHelpSection;
    // The section, or the whole help for a null name. The window is built on the first request and both files
    // are read then; a help that cannot be read, or a section it lacks, shows a warning instead.
    void cgDisplayHelp(const char *name) override;
    using DcgHelp::cgDisplayHelp;
    void cgDisplayHelpOnHelp() override;
    void cgDisplayGettingStarted() override;
    // The viewer window, built but not shown; 0, or -1 when it cannot be built.
    virtual int CreateHelpWindow();
    void ReadHelpFile();

    void CloseHelpWindow();
    void SectionSelected(int position);
    static void close_cb(Widget w, void *clientData, void *callData);
    static void list_cb(Widget w, void *clientData, void *callData);

private:
    void forgetSections();
    void storeDivider();
};
