// The row-column container and the radio box: toggles in a growing list, the active index kept from their
// change reports, and the owner's callback on every selection.
#include "client/unx/motif/rowcol.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/RowColumn.h>
#include <cstring>

static char *widgetName(const char *name) { return const_cast<char *>(name ? name : ""); }

MotifRowColumn::MotifRowColumn(MotifComponent *parent, const char *name)
    : MotifComponent(name), firstValue(0), numColumns(0)
{
    Arg args[2];
    XtSetArg(args[0], XmNpacking, XmPACK_COLUMN);
    XtSetArg(args[1], XmNorientation, XmHORIZONTAL);
    setWidget(XmCreateRowColumn(parent->getWidget(), widgetName(name), args, 2));
    manage();
}

MotifRowColumn::MotifRowColumn(MotifComponent *parent, const char *name, int first, int columns)
    : MotifComponent(name), firstValue(first), numColumns(columns)
{
    Arg args[3];
    XtSetArg(args[0], XmNpacking, XmPACK_COLUMN);
    XtSetArg(args[1], XmNnumColumns, static_cast<short>(numColumns));
    XtSetArg(args[2], XmNorientation, XmVERTICAL);
    setWidget(XmCreateRowColumn(parent->getWidget(), widgetName(name), args, 3));
    manage();
}

MotifRowColumn::~MotifRowColumn() = default;

MotifRadioBox::MotifRadioBox(MotifComponent *parent, const char *name, MotifButtonCallback fn, void *data,
                             char orientation)
    : MotifComponent(name), activeButton(-1), elements(nullptr), elementCount(0), elementCapacity(0), callback(fn),
      clientData(data)
{
    Arg args[1];
    Cardinal n = 0;
    if (orientation == 'R') {
        XtSetArg(args[n], XmNorientation, XmHORIZONTAL);
        ++n;
    }
    setWidget(XmCreateRadioBox(parent->getWidget(), widgetName(name), args, n));
    manage();
}

MotifRadioBox::~MotifRadioBox()
{
    for (int i = 0; i < elementCount; ++i) delete elements[i];
    delete[] elements;
    elements = nullptr;
    elementCount = elementCapacity = 0;
}

MotifToggleButton *MotifRadioBox::append(MotifToggleButton *toggle)
{
    if (!toggle) return nullptr;
    if (elementCount == elementCapacity) {
        MotifToggleButton **grown = new MotifToggleButton *[elementCapacity + 10];
        if (!grown) {
            // No room to keep it: the toggle goes, so that the box never holds one it cannot delete.
            XtDestroyWidget(toggle->getWidget());
            delete toggle;
            return nullptr;
        }
        if (elements) memcpy(grown, elements, sizeof *elements * static_cast<size_t>(elementCount));
        delete[] elements;
        elements = grown;
        elementCapacity += 10;
    }
    elements[elementCount++] = toggle;
    return toggle;
}

MotifToggleButton *MotifRadioBox::addRadioButton(const char *name, const char *text)
{
    return append(new MotifToggleButton(this, name, text, 0, radiochangeCB, this, 'L'));
}

MotifToggleButton *MotifRadioBox::addRadioButton(const char *name, int messageNumber)
{
    return addRadioButton(name, MotifMessage(messageNumber));
}

void MotifRadioBox::setActiveButton(int index)
{
    for (int i = 0; i < elementCount; ++i) {
        if (i == index) {
            elements[i]->setState(1);
            activeButton = index;
        } else {
            elements[i]->setState(0);
        }
    }
}

int MotifRadioBox::getActiveButton() { return activeButton; }

void MotifRadioBox::Arrange() {}

void MotifRadioBox::RadioChange(Widget w, void *callData)
{
    activeButton = -1;
    for (int i = 0; i < elementCount; ++i) {
        if (elements[i]->getWidget() != w) continue;
        if (elements[i]->getState() != 1) return; // the report of the toggle that was switched off
        activeButton = i;
        if (callback) callback(w, clientData, callData);
        return;
    }
}

void MotifRadioBox::radiochangeCB(Widget w, void *box, void *callData)
{
    static_cast<MotifRadioBox *>(box)->RadioChange(w, callData);
}
