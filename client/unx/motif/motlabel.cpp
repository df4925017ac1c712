// Text and picture labels over XmLabel.
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/icon.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/Label.h>
#include <cstring>
#include <string>

// No alignment given: Motif's default stays.
static constexpr char NO_ALIGNMENT = 0;

bool MotifAlignmentOf(char letter, unsigned char *alignment)
{
    // The output is written only when the result is true, so a caller must test the result before
    // reading it. Lower-case letters are not recognised and count as no alignment.
    switch (letter) {
    case 'L': *alignment = XmALIGNMENT_BEGINNING; return true;
    case 'C': *alignment = XmALIGNMENT_CENTER; return true;
    case 'R': *alignment = XmALIGNMENT_END; return true;
    default: return false;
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
    // The text given at construction goes to the widget only. getLabel returns an empty text until
    // setLabel is called.
    labelText[0] = '\0';
    XmString label = XmStringCreateLocalized(const_cast<char *>(text ? text : ""));
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XmNlabelString, label);
    ++n;
    unsigned char aligned;
    // For a letter without an alignment the resource is left out of args altogether, so aligned is
    // never read uninitialised.
    if (MotifAlignmentOf(alignment, &aligned)) {
        XtSetArg(args[n], XmNalignment, aligned);
        ++n;
    }
    setWidget(XmCreateLabel(parent, const_cast<char *>(_name ? _name : ""), args, n));
    manage();
    // The widget copied the string when it was created, so this one can be released.
    XmStringFree(label);
}

void MotifLabel::setLabel(const char *text)
{
    if (!text) text = "";
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    // A text of 2000 characters is kept as its first 1023.
    strncpy(labelText, text, sizeof labelText - 1);
    labelText[sizeof labelText - 1] = '\0';
    // Only the display is cut at the newline: after "One\nTwo" the label shows "One" while
    // getLabel still returns both lines. Without a newline strcspn gives the full length.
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

MotifIcon::MotifIcon(MotifComponent *parent, const char *name, const char *iconName, MotifApplication *app)
    : MotifLabel(parent, name, ""), application(app), pixmap(0)
{
    // A null application leaves pixmap at 0. A nonzero pixmap therefore implies a valid
    // application, and the destructor and setIcon rely on that when they use its display.
    if (app) pixmap = MotUtilIconToPixmap(iconName, app, app->screenBitsize, nullptr, nullptr);
    if (pixmap) showPixmap();
}

MotifIcon::~MotifIcon()
{
    if (!pixmap) return;
    if (widget) showNothing();
    XFreePixmap(application->display, pixmap);
    pixmap = 0;
}

void MotifIcon::showPixmap()
{
    // The insensitive pixmap is set as well, because Motif draws that one while the label is
    // insensitive.
    XtVaSetValues(widget, XmNlabelType, XmPIXMAP, XmNlabelPixmap, pixmap, XmNlabelInsensitivePixmap, pixmap, nullptr);
}

void MotifIcon::showNothing()
{
    // Both pixmap resources are reset along with the type, so the widget keeps no reference to a
    // pixmap that is about to be freed.
    XtVaSetValues(widget, XmNlabelType, XmSTRING, XmNlabelPixmap, XmUNSPECIFIED_PIXMAP, XmNlabelInsensitivePixmap,
                  XmUNSPECIFIED_PIXMAP, nullptr);
}

void MotifIcon::setIcon(const char *iconName)
{
    Pixmap old = pixmap;
    pixmap = application ? MotUtilIconToPixmap(iconName, application, application->screenBitsize, nullptr, nullptr) : 0;
    if (pixmap) showPixmap();
    else if (old) showNothing();
    // The free comes last, when the label already shows the new picture or none at all.
    if (old) XFreePixmap(application->display, old);
}
