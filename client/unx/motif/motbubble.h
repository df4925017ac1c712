// Bubble help: a black-on-yellow label shown below a component once the pointer has rested on it for 800
// milliseconds, hidden when the pointer leaves. Elements are made, switched and deleted only by the dialog
// shell that holds the component (MotifDialogShell::addToBubble, removeFromBubble).
#pragma once
#include <X11/Intrinsic.h>

class MotifComponent;
class MotifDialogShell;

class MotifBubbleElement {
public:
    MotifComponent *component;
    Widget componentWidget; // the component's widget at construction; carries the enter/leave handler
    Widget popupShell;      // the menu shell of the bubble; null until first needed
    Widget popupBox;        // the row-column in it that holds the label
    char shown;
    char timerPending;
    XtIntervalId timerId;
    MotifDialogShell *shell;
    char *text; // own copy

    static constexpr unsigned long delayMs = 800;

    MotifBubbleElement(MotifComponent *component, MotifDialogShell *shell, const char *text);
    // Removes a pending timer and the handler; the popup widgets and the text copy go too.
    ~MotifBubbleElement();
    MotifBubbleElement(const MotifBubbleElement &) = delete;
    MotifBubbleElement &operator=(const MotifBubbleElement &) = delete;

    void deactivate();
    void HandleEnter(Widget w, XEvent *event);
    void drawTheBubble(Widget w);
    void hideTheBubble(Widget w);
    void TimerCallback();

    static void enter_cb(Widget w, XtPointer clientData, XEvent *event, Boolean *dispatch);
    static void timeoutfunction_CB(XtPointer clientData, XtIntervalId *id);

private:
    void stopTimer();
};
