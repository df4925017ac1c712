// The dialog button row: push buttons along the bottom of a dialog in the order added, laid out once by
// Arrange with one size for all, one of them shown as the default button (activated by Return), and one
// remembered as the close button whose callback runs when the window manager asks to close the dialog.
#pragma once
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/rowcol.h"

// Stored by setMode; nothing in the toolkit reads it.
typedef int MotifDialogBoxDisplayPolicy;

class MotifDialogBoxActionArea : public MotifComponent {
public:
    MotifDialogBoxDisplayPolicy displayPolicy;
    MotifPushButton **buttons; // owned, in the order added; null until the first button
    MotifButtonCallback closeCallback;
    void *closeData;
    char arranged; // 1 once Arrange has laid out at least one button
    MotifRowColumn *rowColumn;
    int capacity;
    int count;
    int defaultIndex;             // -1: none
    MotifPushButton *closeButton; // the button of closeCallback, or null

    MotifDialogBoxActionArea(MotifComponent *parent, const char *name);
    // Deletes the buttons and the row column; the widgets stay with the dialog.
    ~MotifDialogBoxActionArea() override;

    // isClose not 0 makes the button the close button (a later one replaces an earlier one).
    MotifPushButton *AddButton(const char *name, const char *text, MotifButtonCallback fn, void *data, char isClose);
    // A message number below 1 gives a single blank.
    MotifPushButton *AddButton(const char *name, int messageNumber, MotifButtonCallback fn, void *data, char isClose);
    // The action area owns the button from now on.
    MotifDialogBoxActionArea &operator+=(MotifPushButton *button);
    void Arrange();
    void setDefaultButton(int index);
    // Calls the close button's callback with the action area's form and null call data; nothing without one,
    // nor while the button is insensitive (the window cannot be closed then either).
    void callCloseButton();
    // Whether a close button was added.
    bool hasCloseButton() const { return closeCallback != nullptr; }
    int getButtonCount();
    void setMode(MotifDialogBoxDisplayPolicy policy);

private:
    MotifPushButton *added(MotifPushButton *button, char isClose);
    void showAsDefault(int index, Boolean on);
};
