// Three small components, each over one Motif widget and reporting through one owner function: the scroll bar,
// set in the owner's terms of total size, bar size and bar position; the scale, which keeps the values it is
// given inside its range; and the popup menu of push buttons, which reports the index of the button pressed.
// An orientation character 'R' (row) makes a widget horizontal, 'C' (column) vertical; any other keeps Motif's.
#pragma once
#include "client/unx/motif/motcomp.h"
#include <X11/Xlib.h>

class MotifPushButton;

class MotifScrollbar : public MotifComponent {
public:
    MotifComponentCallback changeFunction; // called on value changes and on every drag step
    void *changeData;

    MotifScrollbar(MotifComponent *parent, const char *name, char orientation);
    ~MotifScrollbar() override;

    void setTotalSize(int total);
    void setBarSize(int size);
    void setBarPosition(int position);
    int getBarPosition();
    void setArrowIncrement(int increment);
    void setPageIncrement(int increment);
    // Maximum `total`, slider and page increment `bar`, value `position`, in one call; a total or bar below 1
    // counts as 1. The minimum stays 0.
    void setScrollbar(int total, int bar, int position);
    void setChangeCallback(MotifComponentCallback fn, void *clientData);
    void ValueChangeCB(Widget w, void *callData);
    static void value_change_cb(Widget w, void *clientData, void *callData);
};

class MotifScale : public MotifComponent {
public:
    MotifComponentCallback changeFunction;
    void *changeData;

    // showValue non-zero shows the value beside the slider; insensitive non-zero makes a scale that only
    // displays what it is given.
    MotifScale(MotifComponent *parent, const char *name, char orientation, char showValue, char insensitive);
    ~MotifScale() override;

    int getPosition();
    // A value outside the scale's range is moved to its nearer end.
    void setPosition(int value);
    void setChangeCallback(MotifComponentCallback fn, void *clientData);
    void ValueChangeCB(Widget w, void *callData);
    static void value_change_cb(Widget w, void *clientData, void *callData);
};

class MotifPopupMenu : public MotifComponent {
public:
    MotifPushButton **buttons; // in the order added; the array and the button objects are the menu's
    int buttonCapacity;        // 10 at construction, doubles
    int buttonCount;
    MotifComponentCallback pressFunction; // call data: a pointer to the int index of the button pressed
    void *pressData;

    MotifPopupMenu(MotifComponent *parent, const char *name, MotifComponentCallback fn, void *clientData);
    // Deletes the button objects and the array; the widgets die with the menu's widget.
    ~MotifPopupMenu() override;

    // Appends a push button with the label. A button that cannot be made, or that finds no slot left, is not added.
    void addButton(const char *label);
    // Positions the menu at the button press (none for a null event) and pops it up.
    void showMenu(XEvent *event);
    void PopupPressed(Widget w, void *callData);
    static void popupPressedCB(Widget w, void *clientData, void *callData);
};
