// Scroll bar, scale and popup menu over XmScrollBar, XmScale and a simple popup menu.
#include "client/unx/motif/motscroll.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motbutton.h"
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>

namespace {

// Wraps a Motif scroll bar, a scale and a popup menu so that owners deal in plain integers and one
// callback each. Every widget callback carries the component as client data; a static function
// turns it back into the object and forwards to a member, which calls the owner's function if one
// is set. The scroll bar and scale pass Motif's call data on unchanged, while the popup menu
// replaces it with the index of the pressed button. The popup menu is filled with addButton and
// stays unmanaged until showMenu.
char *widgetName(const char *name) { return const_cast<char *>(name ? name : ""); }

// The orientation argument of a letter; false for a letter that keeps Motif's default.
bool orientationOf(char letter, Arg *arg)
{
    // The argument is left unset when the result is false, so callers must not count it.
    if (letter != 'R' && letter != 'C') return false;
    XtSetArg(*arg, XmNorientation, letter == 'R' ? XmHORIZONTAL : XmVERTICAL);
    return true;
}

// Value changes and drag steps both reach the owner.
void reportChanges(Widget w, XtCallbackProc proc, void *component)
{
    // Motif reports a drag's steps and its final value through separate callback lists; with the
    // first alone the owner would hear nothing until the slider is released.
    XtAddCallback(w, XmNvalueChangedCallback, proc, component);
    XtAddCallback(w, XmNdragCallback, proc, component);
}

} // namespace

MotifScrollbar::MotifScrollbar(MotifComponent *parent, const char *name, char orientation)
    : MotifComponent(name), changeFunction(nullptr), changeData(nullptr)
{
    Arg args[1];
    // Without a known letter the count is 0 and the uninitialised argument is never read.
    Cardinal n = orientationOf(orientation, &args[0]) ? 1 : 0;
    setWidget(XmCreateScrollBar(parent->getWidget(), widgetName(_name), args, n));
    manage();
    reportChanges(widget, value_change_cb, this);
}

MotifScrollbar::~MotifScrollbar() = default;

void MotifScrollbar::setTotalSize(int total) { XtVaSetValues(widget, XmNmaximum, total, nullptr); }
void MotifScrollbar::setBarSize(int size) { XtVaSetValues(widget, XmNsliderSize, size, nullptr); }
void MotifScrollbar::setBarPosition(int position) { XtVaSetValues(widget, XmNvalue, position, nullptr); }
void MotifScrollbar::setArrowIncrement(int increment) { XtVaSetValues(widget, XmNincrement, increment, nullptr); }
void MotifScrollbar::setPageIncrement(int increment) { XtVaSetValues(widget, XmNpageIncrement, increment, nullptr); }

int MotifScrollbar::getBarPosition()
{
    int value = 0;
    XtVaGetValues(widget, XmNvalue, &value, nullptr);
    return value;
}

void MotifScrollbar::setScrollbar(int total, int bar, int position)
{
    if (total < 1) total = 1;
    if (bar < 1) bar = 1;
    // Motif checks these resources against each other, so they change together. Going from total
    // 100 at position 80 to total 20 at position 0 one by one could leave the value beyond the
    // maximum for a moment.
    XtVaSetValues(widget, XmNmaximum, total, XmNsliderSize, bar, XmNpageIncrement, bar, XmNvalue, position, nullptr);
}

void MotifScrollbar::setChangeCallback(MotifComponentCallback fn, void *clientData)
{
    changeFunction = fn;
    changeData = clientData;
}

void MotifScrollbar::ValueChangeCB(Widget w, void *callData)
{
    if (changeFunction) changeFunction(w, changeData, callData);
}

void MotifScrollbar::value_change_cb(Widget w, void *clientData, void *callData)
{
    static_cast<MotifScrollbar *>(clientData)->ValueChangeCB(w, callData);
}

MotifScale::MotifScale(MotifComponent *parent, const char *name, char orientation, char showValue, char insensitive)
    : MotifComponent(name), changeFunction(nullptr), changeData(nullptr)
{
    Arg args[3];
    // The next arguments follow at n, so an unknown orientation letter leaves no gap: two
    // arguments are passed instead of three.
    Cardinal n = orientationOf(orientation, &args[0]) ? 1 : 0;
    XtSetArg(args[n], XmNshowValue, showValue ? True : False);
    ++n;
    XtSetArg(args[n], XmNsensitive, insensitive ? False : True);
    ++n;
    setWidget(XmCreateScale(parent->getWidget(), widgetName(_name), args, n));
    manage();
    reportChanges(widget, value_change_cb, this);
}

MotifScale::~MotifScale() = default;

int MotifScale::getPosition()
{
    int value = 0;
    XmScaleGetValue(widget, &value);
    return value;
}

void MotifScale::setPosition(int value)
{
    int minimum = 0, maximum = 0;
    // The range is read from the widget at each call, so a later change of its minimum or maximum
    // is respected. In a range of 0 to 100, 130 becomes 100 and -5 becomes 0.
    XtVaGetValues(widget, XmNminimum, &minimum, XmNmaximum, &maximum, nullptr);
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    XmScaleSetValue(widget, value);
}

void MotifScale::setChangeCallback(MotifComponentCallback fn, void *clientData)
{
    changeFunction = fn;
    changeData = clientData;
}

void MotifScale::ValueChangeCB(Widget w, void *callData)
{
    if (changeFunction) changeFunction(w, changeData, callData);
}

void MotifScale::value_change_cb(Widget w, void *clientData, void *callData)
{
    static_cast<MotifScale *>(clientData)->ValueChangeCB(w, callData);
}

MotifPopupMenu::MotifPopupMenu(MotifComponent *parent, const char *name, MotifComponentCallback fn, void *clientData)
    : MotifComponent(name), buttons(nullptr), buttonCapacity(0), buttonCount(0), pressFunction(fn),
      pressData(clientData)
{
    // The menu is not managed here, since managing a popup menu is what brings it up.
    setWidget(XmCreateSimplePopupMenu(parent->getWidget(), widgetName(_name), nullptr, 0));
    buttons = new MotifPushButton *[10];
    if (buttons) buttonCapacity = 10;
}

MotifPopupMenu::~MotifPopupMenu()
{
    for (int i = 0; i < buttonCount; ++i) delete buttons[i];
    delete[] buttons;
    buttons = nullptr;
    buttonCount = buttonCapacity = 0;
}

// The array grows while one slot is still free, so a failed growth still leaves room for this button.
void MotifPopupMenu::addButton(const char *label)
{
    // The button becomes a child of the menu's widget at once, before it is known whether the
    // array has a slot for it.
    MotifPushButton *button = new MotifPushButton(this, "", label, popupPressedCB, this);
    if (!button) return;
    if (!button->getWidget()) {
        delete button;
        return;
    }
    // With 10 slots the tenth button already triggers the doubling to 20, because 9 + 1 reaches
    // the capacity. If that fails, the tenth still fits in the last old slot.
    if (buttonCount + 1 >= buttonCapacity) {
        MotifPushButton **larger = new MotifPushButton *[static_cast<size_t>(buttonCapacity) * 2];
        if (larger) {
            for (int i = 0; i < buttonCapacity; ++i) larger[i] = buttons[i];
            buttonCapacity *= 2;
            delete[] buttons;
            buttons = larger;
        }
    }
    if (buttonCount >= buttonCapacity) {
        // The widget is destroyed as well as the object; otherwise the menu would show an item
        // that has no index.
        XtDestroyWidget(button->getWidget());
        delete button;
        return;
    }
    buttons[buttonCount++] = button;
}

void MotifPopupMenu::showMenu(XEvent *event)
{
    // The position is taken from the event as a button event and must be set before manage pops
    // the menu up.
    if (event) XmMenuPosition(widget, &event->xbutton);
    manage();
}

void MotifPopupMenu::PopupPressed(Widget w, void *)
{
    // Stays -1 when the widget is none of the menu's buttons, and then the owner is not called.
    int index = -1;
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[i]->getWidget() == w) index = i;
    // The owner gets a pointer to a local variable, so it must copy the index before it returns.
    if (index >= 0 && pressFunction) pressFunction(w, pressData, &index);
}

void MotifPopupMenu::popupPressedCB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifPopupMenu *>(clientData)->PopupPressed(w, callData);
}
