// Showing text to the user: MotifMultiLineLabel, a column of one-line labels broken at the text's newlines and,
// past a share of the screen width, at the next blank; MotifSimpleDialog, the modal message box (the standard
// symbol of a warning, error, information or question box beside such a label, and one to three buttons),
// shown by MotifDoSimpleDialog, which waits for a button and returns its number; and convertText, which
// breaks a long text into lines.
#pragma once
#include "client/unx/motif/motdialog.h"
#include "client/unx/motif/motform.h"
#include "client/unx/motif/motlabel.h"

class MotifApplication;

class MotifMultiLineLabel : public MotifLineForm {
public:
    // percent: the share of the screen width one line may take.
    MotifMultiLineLabel(MotifComponent *parent, const char *name, const char *text, MotifApplication *app, int percent);
    ~MotifMultiLineLabel() override;

    // The line limit in characters for a share of the screen width.
    static int lineLimit(MotifApplication *app, int percent);

private:
    void fill(const char *text, MotifApplication *app, int percent);
    void addLine(const char *name, const char *text);
};

class MotifSimpleDialog : public MotifDialogShell {
public:
    MotifApplication *app;
    MotifIcon *symbolIcon;
    int pressedButton; // 0 until a button was pressed, then 1, 2 or 3

    // type 1 warning, 2 error, 3 information, 4 question, other: the plain message box. The first missing
    // button text ends the row. The window manager's close answers as the last button.
    MotifSimpleDialog(MotifApplication *app, const char *boxName, int type, const char *title, const char *text,
                      const char *button1, const char *button2, const char *button3);
    ~MotifSimpleDialog() override;

    int WaitForButton();
    static void button1activateCB(Widget w, void *clientData, void *callData);
    static void button2activateCB(Widget w, void *clientData, void *callData);
    static void button3activateCB(Widget w, void *clientData, void *callData);
};

// Shows the message box modally and returns the number of the button pressed; 0 at once when the box could
// not be made or has no button (nothing could end the wait).
int MotifDoSimpleDialog(MotifApplication *app, const char *boxName, int type, const char *title, const char *text,
                        const char *button1, const char *button2, const char *button3);

// *result becomes null when the text needs no breaking (or cannot be broken), else a copy with blanks past
// 60% of the screen width turned into newlines, which the caller frees with delete[].
void convertText(MotifApplication *app, const char *text, char **result);
