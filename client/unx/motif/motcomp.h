// The component base of the toolkit: the common operations on a component's one widget, each a no-operation
// while the component has no widget. Deleting a component never destroys its widget: widgets die as a tree
// with their shell, and component objects are deleted by whoever created them.
#pragma once
#include "client/unx/motif/motbasic.h"

// The owner function of a component's widget callbacks: the widget that fired, the owner's client data and the
// call data of the Motif callback (or a record the component made in its place).
typedef void (*MotifComponentCallback)(Widget w, void *clientData, void *callData);

class MotifComponent : public MotifBasic {
public:
    MotifComponent();
    explicit MotifComponent(const char *name);
    // Forgets the widget without destroying it, then frees the name.
    ~MotifComponent() override;

    void manage() override;
    void unmanage() override;
    // Replaces (never destroys) the widget set before; null leaves the component without a widget.
    void setWidget(Widget w) override;
    // For a caller that knows the widget is gone: the component returns to the no-widget state.
    virtual void widgetDestroyed();
    virtual int isManaged();
    // Map or unmap the widget's own window (nothing while the widget has no window yet).
    virtual void map();
    virtual void unmap();
    virtual void sensitive();
    virtual void insensitive();
    // Gives the widget the keyboard focus.
    virtual void activate();
    virtual const char *className();

    // Registers nothing: the toolkit is not told through Xt when a widget is destroyed.
    void installDestroyHandler();
    // Xt callback form of widgetDestroyed for the component passed as client data; nothing registers it.
    static void widgetDestroyedCallback(Widget w, XtPointer clientData, XtPointer callData);

    void setShadowThickness(int n);
    void setPosition(int x, int y);
};
