// Group boxes and framed text boxes built from line forms and labels.
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/Xm.h>

MotifBorderLineForm::MotifBorderLineForm(MotifComponent *parent, const char *name, char orientation, const char *title,
                                         MotifLineForm *&inner)
    : MotifLineForm(parent, name, 'C', 0), innerForm(nullptr), titleLabel(nullptr)
{
    build(orientation, title, inner);
}

MotifBorderLineForm::MotifBorderLineForm(MotifComponent *parent, const char *name, char orientation, int titleMessage,
                                         MotifLineForm *&inner)
    : MotifLineForm(parent, name, 'C', 0), innerForm(nullptr), titleLabel(nullptr)
{
    build(orientation, MotifMessage(titleMessage), inner);
}

// The parts are children of the group's own list, so the line-form destructor deletes them.
MotifBorderLineForm::~MotifBorderLineForm() = default;

// Shared by both constructors. The title is appended first, so it stands above the inner form,
// which Arrange then names as the child to take the remaining space.
void MotifBorderLineForm::build(char orientation, const char *title, MotifLineForm *&inner)
{
    XtVaSetValues(widget, XmNshadowThickness, 2, XmNmarginHeight, 2, XmNmarginWidth, 2, nullptr);
    // Through this base-class reference += and Arrange act on the group itself. Called directly on
    // this object they would go to innerForm, which is still null when the title is appended.
    MotifLineForm &group = *this;
    titleLabel = new ("motbform.cpp", "MotifLabel", "titleLabel") MotifLabel(this, nullptr, title, 'L');
    if (titleLabel) group += titleLabel;
    innerForm = new ("motbform.cpp", "MotifLineForm", "innerForm") MotifLineForm(this, nullptr, orientation, 0);
    // The caller's pointer is set before the null check, so after a failed allocation it is null
    // rather than left unset.
    inner = innerForm;
    if (!innerForm) return;
    group += innerForm;
    innerForm->setMargin(10);
    group.Arrange(static_cast<MotifComponent *>(innerForm));
}

MotifLabelForm::MotifLabelForm(MotifComponent *parent, const char *name, const char *text, char alignment)
    : MotifLineForm(parent, name, 0), formLabel(nullptr)
{
    formLabel = new ("motbform.cpp", "MotifLabel", "formLabel") MotifLabel(this, nullptr, text, alignment);
    finish();
}

MotifLabelForm::MotifLabelForm(MotifComponent *parent, const char *name, int textMessage, char alignment)
    : MotifLineForm(parent, name, 0), formLabel(nullptr)
{
    formLabel = new ("motbform.cpp", "MotifLabel", "formLabel") MotifLabel(this, nullptr, textMessage, alignment);
    finish();
}

MotifLabelForm::~MotifLabelForm() = default;

void MotifLabelForm::finish()
{
    // Both constructors end here, after creating the label in their own way. If that allocation
    // failed, nothing is appended and the form is still arranged and framed, only empty.
    if (formLabel) *this += formLabel;
    Arrange(0);
    setBorderAndMargin(1, 6);
}
