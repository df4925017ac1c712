// The menu bar of a window: cascade buttons with pulldown menus of entries, built top to bottom (a pulldown,
// its entries and separators, the next pulldown), the help pulldown at the right end. Every entry carries a
// number the window chooses; choosing it calls the entry's own callback and then the menu's common callback,
// both with a pointer to that number. Entries are toggle buttons with the indicator hidden, so that any entry
// can become a check item. A '&' in a title or entry text marks the letter after it as the mnemonic.
#pragma once
#include "client/unx/motif/motbutton.h"

class MotifMenuEntry {
public:
    MotifButtonCallback callback; // the entry's own, or null
    MotifComponent *component;    // the MotifToggleButton that shows the entry; owned
    void *clientData;
    char indicatorOn; // 1: shown as a check item
    Widget widget;
    int entryId;

    MotifMenuEntry(MotifComponent *component, Widget widget, int id, MotifButtonCallback fn, void *data,
                   char indicatorOn);
    ~MotifMenuEntry();
    MotifMenuEntry(const MotifMenuEntry &) = delete;
    MotifMenuEntry &operator=(const MotifMenuEntry &) = delete;

    void EnableIndicator(char on);
    void EnableIndicator(char on, char state);
    // Only while the indicator is on.
    void setIndicatorState(char state);
    // 0 while the indicator is off.
    char getIndicatorState();
    void EnableItem();
    void DisableItem();
};

class MotifMenu : public MotifComponent {
public:
    MotifComponent *pulldownHolder; // its widget is the current (last added) pulldown
    MotifMenuEntry **entries;       // every entry of every pulldown in the order added; owned
    MotifButtonCallback menuCallback;
    void *menuClientData;
    Widget menuBar;
    int capacity;
    int count;
    int activatedId; // the id being reported; -1 for a widget that is no entry

    MotifMenu(MotifComponent *parent, const char *name);
    // Deletes the entries and the pulldown holder; the widgets stay with the window.
    ~MotifMenu() override;

    // -> the cascade button.
    Widget AddMenuPulldown(const char *title, const char *name);
    Widget AddMenuPulldown(int messageNumber, const char *name);
    Widget AddHelpMenuPulldown(const char *title, const char *name);
    Widget AddHelpMenuPulldown(int messageNumber, const char *name);
    // Into the current pulldown; null when the label cannot be made.
    MotifMenuEntry *AddMenuEntry(const char *text, int id, MotifButtonCallback fn, void *data, const char *name);
    MotifMenuEntry *AddMenuEntry(int messageNumber, int id, MotifButtonCallback fn, void *data, const char *name);
    void AddSeparator();
    void setCallback(MotifButtonCallback fn, void *data);
    // -1: the menu bar; otherwise the first entry with that id, or null.
    Widget getWidget(int id);
    using MotifComponent::getWidget;

    void MenuActivate(Widget w, void *callData);
    static void menuactivateCB(Widget w, void *clientData, void *callData);
};
