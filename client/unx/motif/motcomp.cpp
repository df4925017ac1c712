// The component base: guarded widget operations and the ownership rule that a component forgets, never
// destroys, its widget.
#include "client/unx/motif/motcomp.h"
#include <Xm/Xm.h>

MotifComponent::MotifComponent() : MotifBasic(nullptr) {}
MotifComponent::MotifComponent(const char *name) : MotifBasic(name) {}

// With the handle cleared first, the root destructor frees only the name.
MotifComponent::~MotifComponent() { widget = nullptr; }

void MotifComponent::manage()
{
    if (widget) XtManageChild(widget);
}

void MotifComponent::unmanage()
{
    if (widget) XtUnmanageChild(widget);
}

void MotifComponent::setWidget(Widget w)
{
    widget = w;
    if (w) installDestroyHandler();
}

void MotifComponent::widgetDestroyed() { widget = nullptr; }

int MotifComponent::isManaged() { return widget ? (XtIsManaged(widget) ? 1 : 0) : 0; }

// An unrealized widget has no window yet; asking the server to map window 0 would end the program.
void MotifComponent::map()
{
    if (widget && XtWindow(widget)) XMapWindow(XtDisplay(widget), XtWindow(widget));
}

void MotifComponent::unmap()
{
    if (widget && XtWindow(widget)) XUnmapWindow(XtDisplay(widget), XtWindow(widget));
}

void MotifComponent::sensitive()
{
    if (widget) XtSetSensitive(widget, True);
}

void MotifComponent::insensitive()
{
    if (widget) XtSetSensitive(widget, False);
}

void MotifComponent::activate()
{
    if (widget) XmProcessTraversal(widget, XmTRAVERSE_CURRENT);
}

const char *MotifComponent::className() { return "MotifComponent"; }

void MotifComponent::installDestroyHandler() {}

void MotifComponent::widgetDestroyedCallback(Widget, XtPointer clientData, XtPointer)
{
    if (clientData) static_cast<MotifComponent *>(clientData)->widgetDestroyed();
}

void MotifComponent::setShadowThickness(int n)
{
    if (widget) XtVaSetValues(widget, XmNshadowThickness, static_cast<XtArgVal>(n), nullptr);
}

void MotifComponent::setPosition(int x, int y)
{
    if (widget) XtVaSetValues(widget, XtNx, static_cast<XtArgVal>(x), XtNy, static_cast<XtArgVal>(y), nullptr);
}
