// Bubble help elements: the enter/leave handler on the component, the delay timer, and the menu-shell popup
// made at the first enter and reused afterwards.
#include "client/unx/motif/motbubble.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motdialog.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlsstr.h"
#include <Xm/Label.h>
#include <Xm/MenuShell.h>
#include <Xm/RowColumn.h>

// Turns crossing events on one component into a small popup. An enter event goes through enter_cb
// and HandleEnter to drawTheBubble, which starts the delay timer and builds or moves the popup
// widgets. Only TimerCallback puts the window on the screen; a leave event stops the timer and
// unmaps a window that is up. timerPending tells whether timerId may be removed, shown whether the
// window was mapped. The element's address is the client data of both handler and timer, so both
// must go before the element does.
static constexpr EventMask kCrossing = EnterWindowMask | LeaveWindowMask;

MotifBubbleElement::MotifBubbleElement(MotifComponent *c, MotifDialogShell *s, const char *helpText)
    : component(c), componentWidget(c ? c->getWidget() : nullptr), popupShell(nullptr), popupBox(nullptr), shown(0),
      timerPending(0), timerId(0), shell(s), text(helpText ? nls.StrDup(helpText) : nullptr)
{
    if (componentWidget) XtAddEventHandler(componentWidget, kCrossing, False, enter_cb, this);
}

MotifBubbleElement::~MotifBubbleElement()
{
    stopTimer();
    if (componentWidget) XtRemoveEventHandler(componentWidget, kCrossing, False, enter_cb, this);
    // Takes popupBox and the label along, as they are its descendants.
    if (popupShell) XtDestroyWidget(popupShell);
    popupShell = popupBox = nullptr;
    if (text) VRK_FREE(text);
    text = nullptr;
}

void MotifBubbleElement::stopTimer()
{
    if (timerPending) XtRemoveTimeOut(timerId);
    timerPending = 0;
}

void MotifBubbleElement::deactivate()
{
    hideTheBubble(componentWidget);
    // Comes after the hiding, because hideTheBubble stores this element in currentBubble.
    if (shell) shell->currentBubble = nullptr;
}

void MotifBubbleElement::enter_cb(Widget w, XtPointer clientData, XEvent *event, Boolean *)
{
    static_cast<MotifBubbleElement *>(clientData)->HandleEnter(w, event);
}

void MotifBubbleElement::HandleEnter(Widget w, XEvent *event)
{
    if (!shell || !shell->bubbleHelpOn) return;
    if (event->type == EnterNotify) drawTheBubble(w);
    else if (event->type == LeaveNotify) hideTheBubble(w);
}

void MotifBubbleElement::drawTheBubble(Widget w)
{
    MotifApplication *app = shell ? shell->app : nullptr;
    if (!app || !w) return;
    // Each enter starts the wait afresh; otherwise the older timer would still fire and timerId
    // would no longer name it.
    stopTimer();
    timerId = XtAppAddTimeOut(app->applicationContext, delayMs, timeoutfunction_CB, this);
    timerPending = 1;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
    Position rootX = 0, rootY = 0;
    XtTranslateCoords(w, 0, 0, &rootX, &rootY);
    // Below the middle of the component: at root (100, 200) with 60 x 24 pixels, x is 100 + 30 =
    // 130 and y is 200 + 24 = 224.
    Position x = static_cast<Position>(rootX + width / 2), y = static_cast<Position>(rootY + height);
    if (popupShell) {
        // A later enter only moves the box; the label keeps the text it got at the first one.
        XtVaSetValues(popupBox, XtNx, x, XtNy, y, nullptr);
        return;
    }
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XtNx, rootX), ++n;
    XtSetArg(args[n], XtNy, rootY), ++n;
    XtSetArg(args[n], XtNwidth, 6), ++n;
    XtSetArg(args[n], XtNheight, 6), ++n;
    popupShell = XmCreateMenuShell(app->toplevelWidget, const_cast<char *>("menushell"), args, n);
    XtManageChild(popupShell);
    n = 0;
    XtSetArg(args[n], XtNx, x), ++n;
    XtSetArg(args[n], XtNy, y), ++n;
    XtSetArg(args[n], XmNmarginHeight, 0), ++n;
    XtSetArg(args[n], XmNmarginWidth, 0), ++n;
    popupBox = XmCreateRowColumn(popupShell, const_cast<char *>("rc"), args, n);
    XtManageChild(popupBox);
    XmString label = XmStringCreateLocalized(text ? text : const_cast<char *>(""));
    Arg labelArgs[6];
    n = 0;
    XtSetArg(labelArgs[n], XmNlabelString, label), ++n;
    XtSetArg(labelArgs[n], XmNforeground, app->getPixelForIndex(2)), ++n;
    XtSetArg(labelArgs[n], XmNbackground, app->getPixelForIndex(9)), ++n;
    XtSetArg(labelArgs[n], XmNborderWidth, 1), ++n;
    XtSetArg(labelArgs[n], XmNmarginHeight, 2), ++n;
    XtSetArg(labelArgs[n], XmNmarginWidth, 2), ++n;
    XtManageChild(XmCreateLabel(popupBox, const_cast<char *>("label"), labelArgs, n));
    // The label widget keeps its own copy of the compound string.
    XmStringFree(label);
}

void MotifBubbleElement::timeoutfunction_CB(XtPointer clientData, XtIntervalId *)
{
    auto *e = static_cast<MotifBubbleElement *>(clientData);
    // Xt drops a timer once it fires; with the flag left set, stopTimer would remove an id that is
    // no longer valid.
    e->timerPending = 0;
    e->TimerCallback();
}

void MotifBubbleElement::TimerCallback()
{
    if (!popupShell) return;
    XtManageChild(popupShell);
    if (XtIsRealized(popupShell)) {
        XMapRaised(XtDisplay(popupShell), XtWindow(popupShell));
        shown = 1;
    }
}

void MotifBubbleElement::hideTheBubble(Widget)
{
    stopTimer();
    // The window is only unmapped, so that the next enter can reuse the widgets.
    if (shown && popupShell && XtIsRealized(popupShell)) XUnmapWindow(XtDisplay(popupShell), XtWindow(popupShell));
    shown = 0;
    if (shell) shell->currentBubble = this;
}
