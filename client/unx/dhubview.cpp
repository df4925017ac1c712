// The two forms of the main window: the normal form with its menu bar, picture and task buttons, and the small
// row of icon buttons. Neither holds state beyond its controller and the application.
#include "client/unx/dhubview.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcginform.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/mot3line.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmenu.h"
#include "common/nls/nlmsg.h"
#include <initializer_list>

namespace {

// Builds both forms of the main window and turns clicks into informs or application commands. A
// menu choice reaches menu_cb, which hands its number to MenuChosen; that looks it up in
// kMenuActions and either informs the controller, gives the application a command or leaves the
// entry to the help code. Buttons take a shorter way: a static callback gets the view back from
// its client data and sends one fixed inform. Switching between the forms is requested by inform
// as well; neither view replaces itself.
constexpr const char *kWindowName = "res30000";
constexpr const char *kOwnSection = "res30006";

// An unchecked cast: the component given to either view must really be a DHubApplication, or every
// use of the result is undefined.
DHubApplication *hubApp(MotifComponent *application) { return static_cast<DHubApplication *>(application); }

// The menu bar: each entry's number, text, widget name, and the inform it sends (0: a command instead).
struct MenuRow {
    int pulldown; // the pulldown's text when the row starts one, else 0
    int entry;    // 0: a separator
    int text;
    const char *name;
};

// Rows stand in display order. A row with a pulldown text opens that pulldown and is also its
// first entry: the row of entry 4 starts the second pulldown. The entry numbers are keys into
// kMenuActions, not positions, so 16 may stand before 15 and 10 may come last.
constexpr MenuRow kMenu[] = {
    {NLMSG(15220), 2, NLMSG(15250), "res1045"},
    {0, 0, 0, nullptr},
    {0, 3, NLMSG(15222), "res1001"},
    {NLMSG(15223), 4, NLMSG(15224), "res1007"},
    {0, 5, NLMSG(15260), "res1058"},
    {0, 6, NLMSG(15225), "res1008"},
    {0, 7, NLMSG(15249), "res1046"},
    {0, 0, 0, nullptr},
    {0, 8, NLMSG(15226), "res1009"},
    {0, 9, NLMSG(15227), "res1010"},
    {NLMSG(15229), 11, NLMSG(15230), "res1011"},
    {0, 12, NLMSG(15231), "res1012"},
    {0, 13, NLMSG(15232), "res1013"},
    {0, 14, NLMSG(15233), "res1014"},
    {0, 0, 0, nullptr},
    {0, 16, NLMSG(15248), "res1044"},
    {0, 15, NLMSG(15234), "res1015"},
    {0, 0, 0, nullptr},
    {0, 10, NLMSG(15228), "res1006"},
};

// What the menu callback does with an entry: an inform to the controller, or a command of the application.
struct MenuAction {
    // The same number as MenuRow::entry.
    int entry;
    // 0 in rows that carry a command.
    unsigned short inform;
    // Tested first: when it is not 0, no inform is sent.
    int command;
};

// Each entry appears once, and the search stops at the first match. Entry 3 is left out because
// MenuChosen handles it before the search. A new menu entry needs a row here as well as in kMenu;
// without one its choice ends up in the help code.
constexpr MenuAction kMenuActions[] = {
    {2, INFORM_CONNECTION_INFO, 0},
    {4, INFORM_BACKUP, 0},
    {5, INFORM_BACKUP_DOMAIN, 0},
    {6, INFORM_RESTORE, 0},
    {7, INFORM_RESTARTABLE_RESTORES, 0},
    {8, INFORM_ARCHIVE, 0},
    {9, INFORM_RETRIEVE, 0},
    {10, 0, CMD_PREFERENCES},
    {11, 0, CMD_CHANGE_PASSWORD},
    {12, INFORM_ACCESS_RULES, 0},
    {13, INFORM_SET_USER, 0},
    {14, INFORM_POLICY, 0},
    {15, INFORM_FILESPACE_DELETE, 0},
    {16, INFORM_ARCHIVE_DELETE, 0},
};
// Must stay equal to the entry number of the "res1001" row in kMenu.
constexpr int kExitEntry = 3;

// The decorations of both forms: a fixed size with the window menu and the minimize button; close and
// minimize as the only functions.
void fixedMainWindow(DBaseWindow *w)
{
    w->setWMStyle(0, 1, 0, 1);
    w->setWMFunctions(1, 0, 1, 0);
}

} // namespace

DHubNormalView::DHubNormalView(MotifComponent *app)
    : DBaseWindow(app, static_cast<MotifApplication *>(hubApp(app)), kWindowName), application(app)
{
    getActionArea()->AddButton("", NLMSG(15321), small_window_cb, this, 0);
    getActionArea()->Arrange();

    MotifLineForm *form = getForm();
    // Called before anything else is added to the form, so the menu bar comes first in it.
    CreateMenu(form);
    form->addSpace(20);
    *form += new MotifIcon(form, "", "qumsplsh", hubApp(app));
    form->addSpace(20);
    form->addSeparator('S');
    MotifLineForm *row = nullptr, *left = nullptr, *right = nullptr;
    // The add calls fill in row, left and right, which are null until then.
    form->addRowForm(row, "DHubNormalView tasks");
    row->addColumnForm(left, "DHubNormalView left");
    row->addColumnForm(right, "DHubNormalView right");
    struct Task {
        MotifLineForm *column;
        const char *name, *icon;
        int lines[3];
        MotifButtonCallback callback;
    };
    // Can be set up only once left and right exist, because the rows copy these pointers. Left
    // receives three buttons and right two; the blank label added after the loop gives right its
    // third item.
    const Task tasks[] = {
        {left, "res30001", "backup", {NLMSG(15323), NLMSG(15324), NLMSG(15325)}, backup_cb},
        {left, "res30002", "archive", {NLMSG(15326), NLMSG(15327), NLMSG(15328)}, archive_cb},
        {left, "res30005", "startup", {NLMSG(15335), NLMSG(15336), NLMSG(15337)}, getting_started_cb},
        {right, "res30003", "restore", {NLMSG(15329), NLMSG(15330), NLMSG(15331)}, restore_cb},
        {right, "res30004", "retriev", {NLMSG(15332), NLMSG(15333), NLMSG(15334)}, retrieve_cb},
    };
    // The same icon is passed for both picture parameters, unlike the small form, which has a
    // separate pressed picture.
    for (const Task &t : tasks)
        *t.column += new Motif3LinePushButton(t.column, t.name, hubApp(app), t.icon, t.icon, nullptr, t.lines[0],
                                              t.lines[1], t.lines[2], t.callback, this);
    *right += new MotifLabel(right, "GG", " ");
    // Arranged from the inside out: the two columns, then the row that holds them, and after the
    // loop the whole form.
    for (MotifLineForm *f : {left, right, row}) {
        f->Arrange(-1);
        f->setBorderAndMargin(0, 6);
    }
    form->Arrange(0);

    DUnxHelp::InstallHelpCallback(getWidget());
    fixedMainWindow(this);
    setTitel(DGuiUtil::ciGetNLSMessage(NLMSG(15322)));
    // Closing the window through the window manager runs the same code as an exit button would,
    // with this view as its data.
    setShellDeleteFunction(exit_cb, this);
    setShellIcon("bkarch");
}

DHubNormalView::~DHubNormalView() {}

DHubNormalView *DHubNormalView::ciCreateHubNormalView(MotifComponent *app)
{
    DHubNormalView *view = new DHubNormalView(app);
    // Shown before the caller can attach a controller to the returned view; until one is set,
    // inform drops what is clicked.
    if (view) view->manageAtPosition("HubWindow");
    return view;
}

void DHubNormalView::ListenToMessage(int, void *) {}

void DHubNormalView::CreateMenu(MotifLineForm *form)
{
    MotifMenu *menu = new MotifMenu(form, "");
    *form += menu;
    for (const MenuRow &row : kMenu) {
        // The pulldown is added before the entry of the same row, so that the entry lands in it.
        // All pulldowns share one widget name.
        if (row.pulldown) DUnxHelp::InstallDirectHelpCallback(menu->AddMenuPulldown(row.pulldown, "res30503"));
        if (row.entry == 0) menu->AddSeparator();
        else menu->AddMenuEntry(row.text, row.entry, nullptr, nullptr, row.name);
    }
    // The range reaches past the highest number in kMenu, 16, and numbers without a widget, such
    // as 1, are skipped. It runs before the help menu is created, so it covers the entries of
    // kMenu; raise the limit if they ever go beyond 20.
    for (int entry = 1; entry <= 20; ++entry)
        if (Widget w = menu->getWidget(entry)) DUnxHelp::InstallDirectHelpCallback(w);
    DUnxHelp::CreateHelpMenu(menu, NLMSG(15241));
    // One callback serves the whole menu and tells the entries apart by the number it is given.
    menu->setCallback(menu_cb, this);
}

void DHubNormalView::inform(unsigned short code)
{
    // Without a controller the inform is silently dropped.
    if (controller) controller->cgListenToInforms(code, application);
}

void DHubNormalView::MenuChosen(int entry)
{
    // Exit from the menu ends the application directly, without the inform that exit_cb sends
    // first.
    if (entry == kExitEntry) {
        hubApp(application)->Terminate();
        return;
    }
    for (const MenuAction &a : kMenuActions) {
        if (a.entry != entry) continue;
        if (a.command) hubApp(application)->ObeyCommand(a.command, nullptr);
        else inform(a.inform);
        return;
    }
    // Numbers found in neither place above are taken for entries of the help menu, with
    // kOwnSection passed along for this window.
    DUnxHelp::HandleMenuEntry(this, entry, kOwnSection);
}

void DHubNormalView::menu_cb(Widget, void *clientData, void *callData)
{
    // callData points to the chosen entry's number; a call without it is ignored.
    if (callData) static_cast<DHubNormalView *>(clientData)->MenuChosen(*static_cast<int *>(callData));
}

// Toolkit callbacks carry no object, so the view travels as client data. It was registered as a
// DHubNormalView pointer and must be cast back to exactly that type; the callbacks below rely on
// the same rule.
void DHubNormalView::backup_cb(Widget, void *d, void *) { static_cast<DHubNormalView *>(d)->inform(INFORM_BACKUP); }
void DHubNormalView::restore_cb(Widget, void *d, void *) { static_cast<DHubNormalView *>(d)->inform(INFORM_RESTORE); }
void DHubNormalView::archive_cb(Widget, void *d, void *) { static_cast<DHubNormalView *>(d)->inform(INFORM_ARCHIVE); }
void DHubNormalView::retrieve_cb(Widget, void *d, void *) { static_cast<DHubNormalView *>(d)->inform(INFORM_RETRIEVE); }

void DHubNormalView::getting_started_cb(Widget, void *d, void *)
{
    static_cast<DHubNormalView *>(d)->inform(INFORM_GETTING_STARTED);
}

void DHubNormalView::small_window_cb(Widget, void *d, void *)
{
    static_cast<DHubNormalView *>(d)->inform(INFORM_HUB_SMALL);
}

void DHubNormalView::exit_cb(Widget, void *d, void *)
{
    auto *view = static_cast<DHubNormalView *>(d);
    // Fetched before the inform, because the hub may react by replacing this form. After the
    // inform the view is not touched again.
    MotifComponent *app = view->application;
    // Sent while the application still runs, so the controller hears of the change to the small
    // form before the end.
    view->inform(INFORM_HUB_SMALL);
    hubApp(app)->Terminate();
}

DHubSmallView::DHubSmallView(MotifComponent *app)
    : DBaseWindow(app, static_cast<MotifApplication *>(hubApp(app)), kWindowName), application(app)
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->setMode(1);
    buttons->AddButton("", NLMSG(15310), exit_cb, this, 1);
    buttons->AddButton("", NLMSG(15311), large_window_cb, this, 0);
    buttons->AddButton(kWindowName, NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    MotifLineForm *row = nullptr;
    form->addRowForm(row, "DHubSmallView buttons");
    // pressed is the icon's second picture. bubble is a message number shared with the menu: 15224
    // is both the backup entry of the normal form and the bubble of the backup button.
    struct Task {
        const char *name, *icon, *pressed;
        int bubble;
        MotifButtonCallback callback;
    };
    // The widget names match those of the same tasks in the normal form, although the order
    // differs: restore comes before archive here.
    const Task tasks[] = {
        {"res30001", "bkup", "bkupp", NLMSG(15224), backup_cb},
        {"res30003", "rest", "restp", NLMSG(15225), restore_cb},
        {"res30002", "arch", "archp", NLMSG(15226), archive_cb},
        {"res30004", "ret", "retp", NLMSG(15227), retrieve_cb},
    };
    for (const Task &t : tasks) {
        auto *button = new MotifIconButton(row, t.name, t.icon, t.pressed, nullptr, hubApp(app), t.callback, this);
        *row += button;
        // Attached after the button has joined the row. The text is looked up anew on each pass,
        // since the previous one does not outlast the next lookup.
        addToBubble(button, DGuiUtil::ciGetNLSMessage(t.bubble));
    }
    row->addSpace(1);
    row->Arrange('R', -2);
    form->Arrange(0);

    DUnxHelp::InstallHelpCallback(getWidget());
    fixedMainWindow(this);
    setTitel(DGuiUtil::ciGetNLSMessage(NLMSG(15316)));
    setShellDeleteFunction(exit_cb, this);
    setShellIcon("bkarch");
}

DHubSmallView::~DHubSmallView() {}

DHubSmallView *DHubSmallView::ciCreateHubSmallView(MotifComponent *app)
{
    DHubSmallView *view = new DHubSmallView(app);
    // Shown by plain manage, without the remembered position that the normal form uses.
    if (view) view->manage();
    return view;
}

// Goes straight to the application, so it works without a controller, whereas backup_cb sends an
// inform and depends on one.
void DHubSmallView::ciDoCmd_Backup() { hubApp(application)->ObeyCommand(CMD_OPEN_BACKUP, nullptr); }

void DHubSmallView::inform(unsigned short code)
{
    // As in the normal form, nothing happens until a controller is set.
    if (controller) controller->cgListenToInforms(code, application);
}

void DHubSmallView::backup_cb(Widget, void *d, void *) { static_cast<DHubSmallView *>(d)->inform(INFORM_BACKUP); }
void DHubSmallView::restore_cb(Widget, void *d, void *) { static_cast<DHubSmallView *>(d)->inform(INFORM_RESTORE); }
void DHubSmallView::archive_cb(Widget, void *d, void *) { static_cast<DHubSmallView *>(d)->inform(INFORM_ARCHIVE); }
void DHubSmallView::retrieve_cb(Widget, void *d, void *) { static_cast<DHubSmallView *>(d)->inform(INFORM_RETRIEVE); }

void DHubSmallView::large_window_cb(Widget, void *d, void *)
{
    static_cast<DHubSmallView *>(d)->inform(INFORM_HUB_NORMAL);
}

void DHubSmallView::exit_cb(Widget, void *d, void *)
{
    // No inform comes first as in the normal form's exit_cb, since the small form is already the
    // one showing.
    hubApp(static_cast<DHubSmallView *>(d)->application)->Terminate();
}
