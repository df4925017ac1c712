// The option menu: a labelled choice button whose pulldown lists options, each pairing a text with the
// caller's integer value, so that dialogs set and read the choice by value, never by position.
#pragma once
#include "client/unx/motif/motbutton.h"

class MotifOptionMenuEntry {
public:
    MotifComponent *component; // the option's MotifPushButton in the pulldown; owned
    char *text;                // own copy; freed by the option menu
    int value;

    MotifOptionMenuEntry() : component(nullptr), text(nullptr), value(0) {}
    ~MotifOptionMenuEntry() { delete component; }
    MotifOptionMenuEntry(const MotifOptionMenuEntry &) = delete;
    MotifOptionMenuEntry &operator=(const MotifOptionMenuEntry &) = delete;
};

class MotifOptionMenu : public MotifComponent {
public:
    Widget pulldown;
    MotifOptionMenuEntry *currentOption; // null when there is none
    MotifOptionMenuEntry **options;      // owned, in the order added
    int count;
    int capacity;
    MotifButtonCallback changeCallback; // after the user picked an option
    void *changeData;

    MotifOptionMenu(MotifComponent *parent, const char *name, const char *label);
    MotifOptionMenu(MotifComponent *parent, const char *name, int messageNumber);
    ~MotifOptionMenu() override;

    // The first option added is the current one.
    void addOption(const char *text, int value);
    void addOption(int messageNumber, int value);
    // 'S' single, 'D' double, 'N' no line; another letter keeps Motif's type.
    void addSeparator(char kind, int margin);
    void setCallback(MotifButtonCallback fn, void *data);
    // "" and -1 without a current option; either pointer may be null. The whole text is copied.
    void getActualOption(char *text, int *value);
    // The first option with the value becomes current; no match changes nothing. Calls nothing.
    void setActualOption(int value);

    void ButtonChange(Widget w, void *callData);
    static void pushbuttonchangeCB(Widget w, void *clientData, void *callData);

private:
    void create(MotifComponent *parent, const char *label);
};
