// The root class of the toolkit's widget objects: name copy, widget handle and the root operations.
#include "client/unx/motif/motbasic.h"
#include <cstring>

MotifBasic::MotifBasic(const char *name) : _name(nullptr), widget(nullptr)
{
    if (!name) return;
    size_t len = strlen(name);
    // Zero-filled, or null when memory is exhausted: the object then simply has no name.
    _name = new char[len + 1];
    if (_name) memcpy(_name, name, len);
}

MotifBasic::~MotifBasic()
{
    if (widget) XtDestroyWidget(widget);
    widget = nullptr;
    delete[] _name;
    _name = nullptr;
}

void MotifBasic::manage() { XtManageChild(widget); }
void MotifBasic::unmanage() { XtUnmanageChild(widget); }
void MotifBasic::setWidget(Widget w) { widget = w; }
