// The dialog button row over an XmForm holding a horizontal XmRowColumn at its right edge.
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motalloc.h"
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

static char *widgetName(const char *name) { return const_cast<char *>(name ? name : ""); }

MotifDialogBoxActionArea::MotifDialogBoxActionArea(MotifComponent *parent, const char *name)
    : MotifComponent(name), displayPolicy(0), buttons(nullptr), closeCallback(nullptr), closeData(nullptr), arranged(0),
      rowColumn(nullptr), capacity(0), count(0), defaultIndex(-1), closeButton(nullptr)
{
    setWidget(XmCreateForm(parent->getWidget(), widgetName(name), nullptr, 0));
    rowColumn = new ("motaction.cpp", "MotifRowColumn", "rowColumn") MotifRowColumn(this, nullptr);
    if (!rowColumn) return;
    XtVaSetValues(rowColumn->getWidget(), XtNorientation, XmHORIZONTAL, XmNspacing, 5, XmNisAligned, True,
                  XmNadjustMargin, True, XmNmarginWidth, 10, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
}

MotifDialogBoxActionArea::~MotifDialogBoxActionArea()
{
    for (int i = 0; i < count; ++i) delete buttons[i];
    delete[] buttons;
    buttons = nullptr;
    count = capacity = 0;
    delete rowColumn;
    rowColumn = nullptr;
}

MotifPushButton *MotifDialogBoxActionArea::added(MotifPushButton *button, char isClose)
{
    if (!button) return nullptr;
    XtVaSetValues(button->getWidget(), XmNshowAsDefault, 0, XmNdefaultButtonShadowThickness, 1, nullptr);
    int before = count;
    *this += button;
    if (count == before) {
        // No room to keep it: the button goes, so that the row never shows one it cannot delete.
        XtDestroyWidget(button->getWidget());
        delete button;
        return nullptr;
    }
    if (isClose) {
        closeCallback = button->callback;
        closeData = button->clientData;
        closeButton = button;
    }
    return button;
}

MotifPushButton *MotifDialogBoxActionArea::AddButton(const char *name, const char *text, MotifButtonCallback fn,
                                                     void *data, char isClose)
{
    if (!rowColumn) return nullptr;
    return added(new ("motaction.cpp", "MotifPushButton", "AddButton") MotifPushButton(rowColumn, name, text, fn, data),
                 isClose);
}

MotifPushButton *MotifDialogBoxActionArea::AddButton(const char *name, int messageNumber, MotifButtonCallback fn,
                                                     void *data, char isClose)
{
    if (!rowColumn) return nullptr;
    return added(new ("motaction.cpp", "MotifPushButton", "AddButton")
                     MotifPushButton(rowColumn, name, messageNumber, fn, data),
                 isClose);
}

MotifDialogBoxActionArea &MotifDialogBoxActionArea::operator+=(MotifPushButton *button)
{
    if (count == capacity) {
        MotifPushButton **grown = new ("motaction.cpp", "MotifPushButton*", "buttons") MotifPushButton *[capacity + 10];
        if (!grown) return *this;
        for (int i = 0; i < count; ++i) grown[i] = buttons[i];
        delete[] buttons;
        buttons = grown;
        capacity += 10;
    }
    buttons[count++] = button;
    return *this;
}

void MotifDialogBoxActionArea::showAsDefault(int index, Boolean on)
{
    XtVaSetValues(buttons[index]->getWidget(), XmNshowAsDefault, on ? 1 : 0, nullptr);
    if (on) XtVaSetValues(XtParent(widget), XmNdefaultButton, buttons[index]->getWidget(), nullptr);
}

void MotifDialogBoxActionArea::Arrange()
{
    if (count == 0) {
        if (rowColumn) rowColumn->unmanage();
        XtVaSetValues(widget, XtNwidth, 0, XtNheight, 0, nullptr);
        return;
    }
    for (int i = 0; i < count; ++i)
        XtVaSetValues(buttons[i]->getWidget(), XmNalignment, XmALIGNMENT_CENTER, XmNmarginHeight, 8, XmNmarginWidth, 8,
                      XmNmarginLeft, 8, XmNmarginRight, 8, XmNmarginBottom, 8, XmNmarginTop, 8, nullptr);
    if (defaultIndex >= 0 && defaultIndex < count) showAsDefault(defaultIndex, True);
    arranged = 1;
    manage();
}

void MotifDialogBoxActionArea::setDefaultButton(int index)
{
    if (!arranged) {
        defaultIndex = index;
        return;
    }
    if (index < 0 || index >= count || index == defaultIndex) return;
    if (defaultIndex >= 0 && defaultIndex < count) showAsDefault(defaultIndex, False);
    defaultIndex = index;
    showAsDefault(index, True);
}

void MotifDialogBoxActionArea::callCloseButton()
{
    if (closeButton && closeButton->getWidget() && !XtIsSensitive(closeButton->getWidget())) return;
    if (closeCallback) closeCallback(widget, closeData, nullptr);
}

int MotifDialogBoxActionArea::getButtonCount() { return count; }

void MotifDialogBoxActionArea::setMode(MotifDialogBoxDisplayPolicy policy) { displayPolicy = policy; }
