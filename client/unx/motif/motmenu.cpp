// Menu bar, pulldowns and entries over XmMenuBar, XmPulldownMenu, XmCascadeButton and XmToggleButton.
#include "client/unx/motif/motmenu.h"
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/CascadeB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <cstring>

namespace {

// Builds a menu bar step by step and routes each choice back to the window. AddMenuPulldown points
// pulldownHolder at the pulldown it has just made, and AddMenuEntry and AddSeparator work on
// whatever the holder points at, so the order of calls decides where an entry lands. The toggle
// buttons share one static callback with the menu as client data; MenuActivate then finds the
// entry by its widget and passes on its id. Titles and entry texts first go through Prepared,
// whose two buffers have this size, closing zero included.
constexpr size_t kLabelBuffer = 300;

char *widgetName(const char *name) { return const_cast<char *>(name ? name : ""); }

// The text without its first '&' and the mnemonic that followed it (0: none); texts longer than the buffer
// are cut.
struct Prepared {
    char text[kLabelBuffer];
    unsigned char mnemonic = 0;
    explicit Prepared(const char *source)
    {
        text[0] = '\0';
        if (!source) return;
        char cut[kLabelBuffer];
        // strncpy writes no terminator when the source fills the space, so the last byte is set by
        // hand: of a 400-byte text the first 299 bytes remain. Cutting first also bounds what
        // MotUtilPrepareMnemonic is given to put into text, which has the same size.
        strncpy(cut, source, sizeof cut - 1);
        cut[sizeof cut - 1] = '\0';
        const char *at = nullptr;
        if (MotUtilPrepareMnemonic(cut, '&', text, &at) && at) mnemonic = static_cast<unsigned char>(*at);
    }
};

} // namespace

MotifMenuEntry::MotifMenuEntry(MotifComponent *c, Widget w, int id, MotifButtonCallback fn, void *data, char on)
    : callback(fn), component(c), clientData(data), indicatorOn(on), widget(w), entryId(id)
{
}

MotifMenuEntry::~MotifMenuEntry()
{
    delete component;
    component = nullptr;
}

void MotifMenuEntry::EnableIndicator(char on)
{
    if (on == indicatorOn) return;
    indicatorOn = on;
    XtVaSetValues(widget, XmNindicatorOn, static_cast<Boolean>(on), nullptr);
}

// Unlike the one-argument form this sets the resource even when nothing changes. indicatorOn is
// stored before setIndicatorState reads it, so with on = 0 the state is dropped:
// EnableIndicator(0, 1) hides the indicator and leaves XmNset as it was.
void MotifMenuEntry::EnableIndicator(char on, char state)
{
    indicatorOn = on;
    XtVaSetValues(widget, XmNindicatorOn, static_cast<Boolean>(on), nullptr);
    setIndicatorState(state);
}

void MotifMenuEntry::setIndicatorState(char state)
{
    if (indicatorOn) XtVaSetValues(widget, XmNset, static_cast<unsigned char>(state), nullptr);
}

char MotifMenuEntry::getIndicatorState()
{
    // Choosing a toggle button flips XmNset even while its indicator is hidden, so the resource
    // means nothing for a plain entry.
    if (!indicatorOn) return 0;
    unsigned char set = 0;
    XtVaGetValues(widget, XmNset, &set, nullptr);
    return static_cast<char>(set);
}

void MotifMenuEntry::EnableItem()
{
    if (component) component->sensitive();
}

void MotifMenuEntry::DisableItem()
{
    if (component) component->insensitive();
}

MotifMenu::MotifMenu(MotifComponent *parent, const char *name)
    : MotifComponent(name), pulldownHolder(nullptr), entries(nullptr), menuCallback(nullptr), menuClientData(nullptr),
      menuBar(nullptr), capacity(0), count(0), activatedId(-1)
{
    pulldownHolder = new ("motmenu.cpp", "MotifComponent", "pulldownHolder") MotifComponent();
    menuBar = XmCreateMenuBar(parent->getWidget(), const_cast<char *>(name ? name : "MotifMenu"), nullptr, 0);
    setWidget(menuBar);
    manage();
}

MotifMenu::~MotifMenu()
{
    for (int i = 0; i < count; ++i) delete entries[i];
    delete[] entries;
    entries = nullptr;
    count = capacity = 0;
    // The holder was only pointed at the last pulldown, so it lets go of that widget before it is
    // deleted.
    if (pulldownHolder) pulldownHolder->setWidget(nullptr);
    delete pulldownHolder;
    pulldownHolder = nullptr;
}

Widget MotifMenu::AddMenuPulldown(const char *title, const char *name)
{
    Prepared prepared(title);
    XmString label = XmStringCreateLocalized(prepared.text);
    Widget pulldown = XmCreatePulldownMenu(menuBar, const_cast<char *>("pulldown-menu"), nullptr, 0);
    // From here on new entries and separators go into this pulldown.
    if (pulldownHolder) pulldownHolder->setWidget(pulldown);
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNsubMenuId, pulldown), ++n;
    XtSetArg(args[n], XmNlabelString, label), ++n;
    if (prepared.mnemonic) XtSetArg(args[n], XmNmnemonic, static_cast<KeySym>(prepared.mnemonic)), ++n;
    Widget cascade = XmCreateCascadeButton(menuBar, widgetName(name), args, n);
    // The cascade button keeps its own copy of the label, so the compound string can be freed once
    // the button exists.
    XmStringFree(label);
    XtManageChild(cascade);
    return cascade;
}

Widget MotifMenu::AddMenuPulldown(int messageNumber, const char *name)
{
    return AddMenuPulldown(MotifMessage(messageNumber), name);
}

Widget MotifMenu::AddHelpMenuPulldown(const char *title, const char *name)
{
    Widget cascade = AddMenuPulldown(title, name);
    // This resource only changes where the menu bar places the button. The help pulldown is
    // otherwise an ordinary one, and it is the current one for the entries added next.
    XtVaSetValues(menuBar, XmNmenuHelpWidget, cascade, nullptr);
    return cascade;
}

Widget MotifMenu::AddHelpMenuPulldown(int messageNumber, const char *name)
{
    return AddHelpMenuPulldown(MotifMessage(messageNumber), name);
}

MotifMenuEntry *MotifMenu::AddMenuEntry(const char *text, int id, MotifButtonCallback fn, void *data, const char *name)
{
    if (!pulldownHolder || !pulldownHolder->getWidget()) return nullptr;
    Prepared prepared(text);
    size_t length = strlen(prepared.text);
    // The two extra bytes hold the blank put after the text and the closing zero: "Open" has
    // length 4 and takes 6 bytes.
    char *label = new ("motmenu.cpp", "char", "label") char[length + 2];
    if (!label) return nullptr;
    memcpy(label, prepared.text, length);
    label[length] = ' ';
    label[length + 1] = '\0';
    MotifToggleButton *toggle = new ("motmenu.cpp", "MotifToggleButton", "entry")
        MotifToggleButton(pulldownHolder, name, label, 1, menuactivateCB, this, 'L');
    delete[] label;
    if (!toggle) return nullptr;
    Widget w = toggle->getWidget();
    // This must agree with the 0 given to the MotifMenuEntry below, because EnableIndicator(on)
    // does nothing when the stored value already matches.
    XtVaSetValues(w, XmNindicatorOn, False, XmNfillOnSelect, False, nullptr);
    if (prepared.mnemonic) XtVaSetValues(w, XmNmnemonic, static_cast<KeySym>(prepared.mnemonic), nullptr);
    MotifMenuEntry *entry = new ("motmenu.cpp", "MotifMenuEntry", "entry") MotifMenuEntry(toggle, w, id, fn, data, 0);
    if (!entry) {
        // Without an entry nothing owns the toggle yet, so it is deleted directly. Once the entry
        // exists, deleting the entry deletes the toggle too, as the next failure path does.
        XtDestroyWidget(w);
        delete toggle;
        return nullptr;
    }
    if (count == capacity) {
        // The array grows by ten slots, so the 1st, 11th and 21st entries each cause a new one.
        // The old array is freed only after the copy, and a failed allocation leaves the existing
        // entries as they were.
        MotifMenuEntry **grown = new ("motmenu.cpp", "MotifMenuEntry*", "entries") MotifMenuEntry *[capacity + 10];
        if (!grown) {
            // Not kept, so not shown: an entry the menu cannot report would do nothing when chosen.
            XtDestroyWidget(w);
            delete entry;
            return nullptr;
        }
        for (int i = 0; i < count; ++i) grown[i] = entries[i];
        delete[] entries;
        entries = grown;
        capacity += 10;
    }
    entries[count++] = entry;
    return entry;
}

MotifMenuEntry *MotifMenu::AddMenuEntry(int messageNumber, int id, MotifButtonCallback fn, void *data, const char *name)
{
    return AddMenuEntry(MotifMessage(messageNumber), id, fn, data, name);
}

void MotifMenu::AddSeparator()
{
    if (!pulldownHolder || !pulldownHolder->getWidget()) return;
    Arg args[1];
    XtSetArg(args[0], XmNmargin, 1);
    XtManageChild(XmCreateSeparator(pulldownHolder->getWidget(), const_cast<char *>("Separator"), args, 1));
}

void MotifMenu::setCallback(MotifButtonCallback fn, void *data)
{
    menuCallback = fn;
    menuClientData = data;
}

Widget MotifMenu::getWidget(int id)
{
    // -1 is also what activatedId holds for a widget that is no entry, so an entry given the id -1
    // could not be looked up here.
    if (id == -1) return menuBar;
    for (int i = 0; i < count; ++i)
        if (entries[i]->entryId == id) return entries[i]->widget;
    return nullptr;
}

void MotifMenu::MenuActivate(Widget w, void *)
{
    // Both callbacks get the address of this member, not a copy. The entry's own callback runs
    // first, so a number it writes through the pointer is what the common callback then reads.
    activatedId = -1;
    for (int i = 0; i < count; ++i) {
        if (entries[i]->widget != w) continue;
        activatedId = entries[i]->entryId;
        if (entries[i]->callback) entries[i]->callback(w, entries[i]->clientData, &activatedId);
        break;
    }
    if (menuCallback) menuCallback(w, menuClientData, &activatedId);
}

void MotifMenu::menuactivateCB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifMenu *>(clientData)->MenuActivate(w, callData);
}
