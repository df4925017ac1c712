// Option menus over XmOptionMenu with a pulldown of push buttons.
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <cstring>

// Builds a Motif option menu over a pulldown of push buttons and keeps, beside the widgets, an
// array of entries tying each button to a text and the caller's integer. Both constructors go
// through create, which makes the pulldown that later options and separators become children of. A
// pick travels through the static callback to ButtonChange, which finds the entry by its widget,
// while setActualOption finds it by value. Both work on currentOption, which getActualOption reads
// without asking Motif.
static char *widgetName(const char *name) { return const_cast<char *>(name ? name : ""); }

MotifOptionMenu::MotifOptionMenu(MotifComponent *parent, const char *name, const char *label)
    : MotifComponent(name), pulldown(nullptr), currentOption(nullptr), options(nullptr), count(0), capacity(0),
      changeCallback(nullptr), changeData(nullptr)
{
    create(parent, label);
}

MotifOptionMenu::MotifOptionMenu(MotifComponent *parent, const char *name, int messageNumber)
    : MotifComponent(name), pulldown(nullptr), currentOption(nullptr), options(nullptr), count(0), capacity(0),
      changeCallback(nullptr), changeData(nullptr)
{
    create(parent, MotifMessage(messageNumber));
}

void MotifOptionMenu::create(MotifComponent *parent, const char *label)
{
    // The pulldown has to exist first, because the option menu takes its widget id as a creation
    // resource.
    pulldown = XmCreatePulldownMenu(parent->getWidget(), widgetName(_name), nullptr, 0);
    XmString text = XmStringCreateLocalized(const_cast<char *>(label ? label : ""));
    Arg args[2];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    XtSetArg(args[1], XmNlabelString, text);
    setWidget(XmCreateOptionMenu(parent->getWidget(), widgetName(_name), args, 2));
    // The label widget keeps its own copy of the compound string, so this one is released as soon
    // as the menu exists.
    XmStringFree(text);
    manage();
}

MotifOptionMenu::~MotifOptionMenu()
{
    for (int i = 0; i < count; ++i) {
        // The entry's destructor deletes the button object but not the text, so the text is freed
        // here first.
        delete[] options[i]->text;
        delete options[i];
    }
    delete[] options;
    options = nullptr;
    count = capacity = 0;
    currentOption = nullptr;
}

void MotifOptionMenu::addOption(const char *text, int value)
{
    if (!text) text = "";
    auto *entry = new ("motoption.cpp", "MotifOptionMenuEntry", "addOption") MotifOptionMenuEntry();
    if (!entry) return;
    size_t length = strlen(text);
    entry->text = new ("motoption.cpp", "char", "text") char[length + 2];
    // The button gets this menu as client data, which is how a press finds its way back to
    // ButtonChange.
    entry->component = new ("motoption.cpp", "MotifPushButton", "option")
        MotifPushButton(pulldown, "", text, pushbuttonchangeCB, this);
    if (!entry->text || !entry->component) {
        // An option that cannot be kept whole is not shown.
        if (entry->component) XtDestroyWidget(entry->component->getWidget());
        delete[] entry->text;
        delete entry;
        return;
    }
    memcpy(entry->text, text, length + 1);
    entry->value = value;
    // The array grows by ten: the first option makes 10 slots, the eleventh makes 20. The old
    // array is replaced only once the new one exists, so a failed growth drops the new option
    // alone.
    if (count == capacity) {
        MotifOptionMenuEntry **grown = new ("motoption.cpp", "MotifOptionMenuEntry*", "options")
            MotifOptionMenuEntry *[capacity + 10];
        if (!grown) {
            XtDestroyWidget(entry->component->getWidget());
            delete[] entry->text;
            delete entry;
            return;
        }
        for (int i = 0; i < count; ++i) grown[i] = options[i];
        delete[] options;
        options = grown;
        capacity += 10;
    }
    // Tested before count rises, so only the first option ever becomes current by being added.
    if (count == 0) currentOption = entry;
    options[count++] = entry;
}

void MotifOptionMenu::addOption(int messageNumber, int value) { addOption(MotifMessage(messageNumber), value); }

void MotifOptionMenu::addSeparator(char kind, int margin)
{
    Arg args[2];
    Cardinal n = 0;
    switch (kind) {
    case 'S': XtSetArg(args[n], XmNseparatorType, XmSINGLE_LINE), ++n; break;
    case 'D': XtSetArg(args[n], XmNseparatorType, XmDOUBLE_LINE), ++n; break;
    case 'N': XtSetArg(args[n], XmNseparatorType, XmNO_LINE), ++n; break;
    default: break;
    }
    // The margin takes slot 1 after a known letter and slot 0 after another, so two arguments are
    // enough.
    XtSetArg(args[n], XmNmargin, static_cast<Dimension>(margin)), ++n;
    XtManageChild(XmCreateSeparator(pulldown, const_cast<char *>(""), args, n));
}

void MotifOptionMenu::setCallback(MotifButtonCallback fn, void *data)
{
    changeCallback = fn;
    changeData = data;
}

void MotifOptionMenu::getActualOption(char *text, int *value)
{
    if (!currentOption) {
        if (text) text[0] = '\0';
        if (value) *value = -1;
        return;
    }
    if (text) strcpy(text, currentOption->text);
    if (value) *value = currentOption->value;
}

void MotifOptionMenu::setActualOption(int value)
{
    for (int i = 0; i < count; ++i) {
        if (options[i]->value != value) continue;
        // The menu history names the button whose label the option menu shows. With the values 3,
        // 7, 7, asking for 7 selects the second option and never the third.
        XtVaSetValues(widget, XmNmenuHistory, options[i]->component->getWidget(), nullptr);
        currentOption = options[i];
        return;
    }
}

void MotifOptionMenu::ButtonChange(Widget w, void *callData)
{
    // Cleared first, so a widget that matches no entry leaves no current option rather than the
    // previous one.
    currentOption = nullptr;
    for (int i = 0; i < count; ++i)
        if (options[i]->component->getWidget() == w) {
            currentOption = options[i];
            break;
        }
    // The owner is told last and can therefore read the new choice with getActualOption from
    // inside its callback.
    if (changeCallback) changeCallback(w, changeData, callData);
}

void MotifOptionMenu::pushbuttonchangeCB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifOptionMenu *>(clientData)->ButtonChange(w, callData);
}
