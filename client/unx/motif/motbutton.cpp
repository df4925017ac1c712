// Push, toggle and arrow buttons over the Motif widgets, all reporting through one trampoline.
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/ArrowB.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

static char *widgetName(const char *name) { return const_cast<char *>(name ? name : ""); }

// A compound string for a text, freed when it goes out of scope.
namespace {
class Label {
  public:
    explicit Label(const char *text) : s_(XmStringCreateLocalized(const_cast<char *>(text ? text : ""))) {}
    ~Label() { XmStringFree(s_); }
    Label(const Label &) = delete;
    Label &operator=(const Label &) = delete;
    XmString get() const { return s_; }

  private:
    XmString s_;
};
} // namespace

// The callback starts unset also for a button that does not come from the zero-filled allocation.
MotifButton::MotifButton(const char *name) : MotifComponent(name), callback(nullptr), clientData(nullptr) {}

void MotifButton::setText(const char *text)
{
    if (!text || !widget)
        return;
    Label label(text);
    XtVaSetValues(widget, XmNlabelString, label.get(), nullptr);
}

void MotifButton::setText(int messageNumber) { setText(MotifMessage(messageNumber)); }

void MotifButton::setCallback(MotifButtonCallback fn, void *data)
{
    callback = fn;
    clientData = data;
}

void MotifButton::ButtonActivate(Widget w, void *callData)
{
    if (callback)
        callback(w, clientData, callData);
}

void MotifButton::buttonactivateCB(Widget w, XtPointer client, XtPointer callData)
{
    static_cast<MotifButton *>(client)->ButtonActivate(w, callData);
}

MotifPushButton::MotifPushButton(Widget parent, const char *name, const char *text, MotifButtonCallback fn,
                                 void *data)
    : MotifButton(name)
{
    setCallback(fn, data);
    create(parent, text);
}

MotifPushButton::MotifPushButton(MotifComponent *parent, const char *name, const char *text,
                                 MotifButtonCallback fn, void *data)
    : MotifButton(name)
{
    setCallback(fn, data);
    create(parent->getWidget(), text);
}

MotifPushButton::MotifPushButton(MotifComponent *parent, const char *name, int messageNumber,
                                 MotifButtonCallback fn, void *data)
    : MotifButton(name)
{
    setCallback(fn, data);
    create(parent->getWidget(), messageNumber < 1 ? " " : MotifMessage(messageNumber));
}

MotifPushButton::~MotifPushButton() = default;

void MotifPushButton::create(Widget parent, const char *text)
{
    Label label(text);
    Arg args[1];
    XtSetArg(args[0], XmNlabelString, label.get());
    setWidget(XmCreatePushButton(parent, widgetName(_name), args, 1));
    XtAddCallback(widget, XmNactivateCallback, buttonactivateCB, this);
    manage();
}

MotifToggleButton::MotifToggleButton(MotifComponent *parent, const char *name, const char *text,
                                     char initialState, MotifButtonCallback fn, void *data, char alignment)
    : MotifButton(name)
{
    setCallback(fn, data);
    create(parent->getWidget(), text, initialState, alignment);
}

MotifToggleButton::MotifToggleButton(MotifComponent *parent, const char *name, int messageNumber,
                                     char initialState, MotifButtonCallback fn, void *data, char alignment)
    : MotifButton(name)
{
    setCallback(fn, data);
    create(parent->getWidget(), MotifMessage(messageNumber), initialState, alignment);
}

MotifToggleButton::~MotifToggleButton() = default;

void MotifToggleButton::create(Widget parent, const char *text, char initialState, char alignment)
{
    Label label(text);
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNlabelString, label.get());
    ++n;
    XtSetArg(args[n], XmNset, static_cast<unsigned char>(initialState));
    ++n;
    unsigned char aligned;
    if (MotifAlignmentOf(alignment, &aligned)) {
        XtSetArg(args[n], XmNalignment, aligned);
        ++n;
    }
    setWidget(XmCreateToggleButton(parent, widgetName(_name), args, n));
    XtAddCallback(widget, XmNvalueChangedCallback, buttonactivateCB, this);
    manage();
}

char MotifToggleButton::getState()
{
    unsigned char state = 0;
    XtVaGetValues(widget, XmNset, &state, nullptr);
    return static_cast<char>(state);
}

void MotifToggleButton::setState(char state)
{
    XtVaSetValues(widget, XmNset, static_cast<unsigned char>(state), nullptr);
}

MotifArrowButton::MotifArrowButton(MotifComponent *parent, const char *name, char direction,
                                   MotifButtonCallback fn, void *data)
    : MotifButton(name)
{
    setCallback(fn, data);
    unsigned char arrow = XmARROW_RIGHT;
    switch (direction) {
    case 'U':
        arrow = XmARROW_UP;
        break;
    case 'D':
        arrow = XmARROW_DOWN;
        break;
    case 'L':
        arrow = XmARROW_LEFT;
        break;
    default:
        break;
    }
    Arg args[1];
    XtSetArg(args[0], XmNarrowDirection, arrow);
    setWidget(XmCreateArrowButton(parent->getWidget(), widgetName(name), args, 1));
    XtAddCallback(widget, XmNactivateCallback, buttonactivateCB, this);
    manage();
}

MotifArrowButton::~MotifArrowButton() = default;
