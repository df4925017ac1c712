// The root class of every toolkit object that wraps one Motif widget: the object's own copy of its name, the
// widget, and the first four operations of the component protocol. Only MotifComponent derives from it.
#pragma once
#include <X11/Intrinsic.h>

class MotifBasic {
public:
    char *_name;   // own copy of the name given at construction; null when none was given
    Widget widget; // null until the subclass has created its widget and handed it to setWidget

    explicit MotifBasic(const char *name);
    MotifBasic(const MotifBasic &) = delete;
    MotifBasic &operator=(const MotifBasic &) = delete;

    // Destroys the widget when the pointer is still set, then frees the name copy.
    virtual ~MotifBasic();
    // Manage or unmanage the widget; reached only with a widget set.
    virtual void manage();
    virtual void unmanage();
    // Stores the widget; registers nothing, manages nothing.
    virtual void setWidget(Widget w);

    Widget getWidget() const { return widget; }
};
