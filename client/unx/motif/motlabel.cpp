// Text labels over XmLabel.
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/Label.h>
#include <cstring>
#include <string>

// No alignment given: Motif's default stays.
static constexpr char NO_ALIGNMENT = 0;

bool MotifAlignmentOf(char letter, unsigned char *alignment)
{
    switch (letter) {
    case 'L':
        *alignment = XmALIGNMENT_BEGINNING;
        return true;
    case 'C':
        *alignment = XmALIGNMENT_CENTER;
        return true;
    case 'R':
        *alignment = XmALIGNMENT_END;
        return true;
    default:
        return false;
    }
}

MotifLabel::MotifLabel(Widget parent, const char *name, const char *text) : MotifComponent(name)
{
    create(parent, text, NO_ALIGNMENT);
}

MotifLabel::MotifLabel(MotifComponent *parent, const char *name, const char *text) : MotifComponent(name)
{
    create(parent->getWidget(), text, NO_ALIGNMENT);
}

MotifLabel::MotifLabel(MotifComponent *parent, const char *name, const char *text, char alignment)
    : MotifComponent(name)
{
    create(parent->getWidget(), text, alignment);
}

MotifLabel::MotifLabel(MotifComponent *parent, const char *name, int messageNumber, char alignment)
    : MotifComponent(name)
{
    create(parent->getWidget(), MotifMessage(messageNumber), alignment);
}

MotifLabel::~MotifLabel() = default;

void MotifLabel::create(Widget parent, const char *text, char alignment)
{
    labelText[0] = '\0';
    XmString label = XmStringCreateLocalized(const_cast<char *>(text ? text : ""));
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNlabelString, label);
    ++n;
    unsigned char aligned;
    if (MotifAlignmentOf(alignment, &aligned)) {
        XtSetArg(args[n], XmNalignment, aligned);
        ++n;
    }
    setWidget(XmCreateLabel(parent, const_cast<char *>(_name ? _name : ""), args, n));
    manage();
    XmStringFree(label);
}

void MotifLabel::setLabel(const char *text)
{
    if (!text)
        text = "";
    strncpy(labelText, text, sizeof labelText - 1);
    labelText[sizeof labelText - 1] = '\0';
    std::string shown(labelText, strcspn(labelText, "\n"));
    XmString label = XmStringCreateLocalized(shown.data());
    XtVaSetValues(widget, XmNlabelString, label, nullptr);
    XmStringFree(label);
}

void MotifLabel::setLabel(int messageNumber) { setLabel(MotifMessage(messageNumber)); }

void MotifLabel::setForegroundColor(unsigned long pixel) { XtVaSetValues(widget, XmNforeground, pixel, nullptr); }

void MotifLabel::allowRecomputeSize(char on)
{
    XtVaSetValues(widget, XmNrecomputeSize, static_cast<Boolean>(on), nullptr);
}
