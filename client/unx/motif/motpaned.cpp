// The paned form: line forms placed with position attachments on a fraction base of 100 and a moving
// separator whose drags move the split.
#include "client/unx/motif/motpaned.h"
#include "client/unx/motif/motalloc.h"
#include <Xm/Form.h>
#include <cstdio>

MotifPanedForm::MotifPanedForm(MotifComponent *parent, const char *name, char orientation)
    : MotifLineForm(parent, name, 'C', 0), splitSeparator(nullptr), outerForm(nullptr), firstPane(nullptr),
      secondPane(nullptr), secondPartForm(nullptr), splitOrientation(orientation), scaleValue(50), minScaleValue(25),
      maxScaleValue(75)
{
    bool sideBySide = orientation == 'R';
    scaleValue = (minScaleValue + maxScaleValue) / 2;
    if (sideBySide) addRowForm(outerForm, "outerForm");
    else addColumnForm(outerForm, "outerForm");
    if (!outerForm) return;
    // A base name too long for the buffer gives cut names; they stay distinct, since each part's suffix
    // differs from its first character on and the base is cut to leave room for the longest suffix.
    const char *base = name ? name : "aPanedForm";
    int room = 300 - static_cast<int>(sizeof ":rightOuterForm");
    char childName[300];
    snprintf(childName, sizeof childName, "%.*s:%s", room, base, sideBySide ? "leftForm" : "upperForm");
    firstPane = new ("motpaned.cpp", "MotifLineForm", "firstPane") MotifLineForm(outerForm, childName, 0);
    snprintf(childName, sizeof childName, "%.*s:rightOuterForm", room, base);
    secondPartForm = new ("motpaned.cpp", "MotifLineForm", "secondPartForm")
        MotifLineForm(outerForm, childName, sideBySide ? 'R' : 'C', 0);
    if (!firstPane || !secondPartForm) return;
    *outerForm += firstPane;
    *outerForm += secondPartForm;
    splitSeparator = secondPartForm->addSeparator('D');
    if (splitSeparator) {
        splitSeparator->setMovingType(1);
        splitSeparator->setMotionFunction(separator_motion_cb, this);
    }
    snprintf(childName, sizeof childName, "%.*s:%s", room, base, sideBySide ? "rightForm" : "lowerForm");
    secondPane = new ("motpaned.cpp", "MotifLineForm", "secondPane") MotifLineForm(secondPartForm, childName, 0);
    if (secondPane) {
        *secondPartForm += secondPane;
        secondPartForm->Arrange(static_cast<MotifComponent *>(secondPane));
    }
    XtVaSetValues(outerForm->getWidget(), XmNfractionBase, 100, XmNresizable, False, nullptr);
    attachPanes(scaleValue);
    Arrange(0);
    manage();
}

// The parts are children of the line forms' lists, so the line-form destructors delete them.
MotifPanedForm::~MotifPanedForm() = default;

MotifLineForm *MotifPanedForm::getForm(int i)
{
    if (i == 0) return firstPane;
    if (i == 1) return secondPane;
    return nullptr;
}

// The first pane runs from the leading edge (left or top) to the split, the second part from the split to
// the trailing edge; across the split both span the outer form.
void MotifPanedForm::attachPanes(int v)
{
    if (!firstPane || !secondPartForm) return;
    MotifFormSides side = MotifFormSidesOf(splitOrientation != 'R');
    XtVaSetValues(firstPane->getWidget(), side.lead, XmATTACH_FORM, side.trail, XmATTACH_POSITION, side.trailPosition,
                  v, side.across1, XmATTACH_FORM, side.across2, XmATTACH_FORM, nullptr);
    XtVaSetValues(secondPartForm->getWidget(), side.trail, XmATTACH_FORM, side.lead, XmATTACH_POSITION,
                  side.leadPosition, v, side.across1, XmATTACH_FORM, side.across2, XmATTACH_FORM, nullptr);
}

void MotifPanedForm::setScaleValue(int v)
{
    if (v < minScaleValue) v = minScaleValue;
    if (v > maxScaleValue) v = maxScaleValue;
    scaleValue = v;
    attachPanes(v);
}

void MotifPanedForm::SeparatorMotion(int code, int x, int y)
{
    if (code != MOTIF_SEPARATOR_DRAG || !outerForm) return;
    Widget outer = outerForm->getWidget();
    bool sideBySide = splitOrientation == 'R';
    Dimension size = 0;
    XtVaGetValues(outer, sideBySide ? XtNwidth : XtNheight, &size, nullptr);
    if (size == 0) return;
    Position rootX = 0, rootY = 0;
    XtTranslateCoords(outer, 0, 0, &rootX, &rootY);
    int p = sideBySide ? x - rootX : y - rootY;
    if (p <= 0) p = 1;
    setScaleValue(p * 100 / size);
}

void MotifPanedForm::separator_motion_cb(void *data, int code, int x, int y)
{
    static_cast<MotifPanedForm *>(data)->SeparatorMotion(code, x, y);
}

void MotifPanedForm::ScaleValueCB()
{
    if (scaleValue < 1) scaleValue = 1;
    if (scaleValue > 99) scaleValue = 99;
    attachPanes(scaleValue);
}

void MotifPanedForm::scale_change_cb(Widget, XtPointer clientData, XtPointer)
{
    static_cast<MotifPanedForm *>(clientData)->ScaleValueCB();
}
