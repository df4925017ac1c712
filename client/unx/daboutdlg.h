// The small window with the splash picture and the product's name and version, in two kinds: the start-up
// splash, whose message line shows how far the start-up has come, and the about box of the Help menu, which
// waits for its OK button. Both appear at the place remembered under "InitialBox".
#pragma once
#include "client/unx/motif/motbutton.h"
#include "common/ut/vrktypes.h"

class DBaseWindow;
class MotifLabel;

class DAboutDialog {
public:
    DBaseWindow *aboutWindow; // owned
    MotifLabel *messageLine;
    int done; // set by the OK button

    // Builds and shows the window of the kind.
    explicit DAboutDialog(vrBool_t isAboutBox);
    // Hides the window (which remembers its place) and deletes it.
    virtual ~DAboutDialog();
    DAboutDialog(const DAboutDialog &) = delete;
    DAboutDialog &operator=(const DAboutDialog &) = delete;

    // The about box: shown modally until OK, then deleted -> null. The splash: shown and returned.
    static DAboutDialog *ciDoAboutBox(vrBool_t isAboutBox);
    // Sets the message line and draws it at once, although the caller keeps the event loop busy.
    virtual void ciChangeMsgLine(const char *text);
    static void ciDestroyAboutDialog(DAboutDialog *dialog);
    static void okCallback(Widget w, void *clientData, void *callData);
};
