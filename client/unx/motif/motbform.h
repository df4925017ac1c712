// Ready-made framed line forms: MotifBorderLineForm, a group box (a column with a drawn border, a title on top
// and an inner line form below it taking the rest), and MotifLabelForm, a framed text box holding one label.
#pragma once
#include "client/unx/motif/motform.h"
#include "client/unx/motif/motlabel.h"

class MotifBorderLineForm : public MotifLineForm {
public:
    MotifLineForm *innerForm; // the content; second child of the group
    MotifLabel *titleLabel;   // first child of the group

    // orientation is the inner form's: 'R' or 'C'.
    MotifBorderLineForm(MotifComponent *parent, const char *name, char orientation, const char *title,
                        MotifLineForm *&inner);
    MotifBorderLineForm(MotifComponent *parent, const char *name, char orientation, int titleMessage,
                        MotifLineForm *&inner);
    ~MotifBorderLineForm() override;

    // Called on the group these reach the inner form; through a MotifLineForm pointer or reference they act
    // on the group itself. Arrange(char, int), addCharSpace(float) and the border and resize setters always
    // act on the group.
    using MotifLineForm::addCharSpace;
    using MotifLineForm::Arrange;
    MotifLineForm &operator+=(MotifComponent *child) { return *innerForm += child; }
    void Arrange(int stretch) { innerForm->Arrange(stretch); }
    void Arrange(MotifComponent *child) { innerForm->Arrange(child); }
    MotifSeparator *addSeparator(char style) { return innerForm->addSeparator(style); }
    void addSpace(int pixels) { innerForm->addSpace(pixels); }
    void addCharSpace(int n) { innerForm->addCharSpace(n); }
    void addRowForm(MotifLineForm *&form, const char *what) { innerForm->addRowForm(form, what); }
    void addColumnForm(MotifLineForm *&form, const char *what) { innerForm->addColumnForm(form, what); }
    void setMargin(int margin) { innerForm->setMargin(margin); }
    void clear() { innerForm->clear(); }

    void setTitel(const char *title) { titleLabel->setLabel(title); }

private:
    void build(char orientation, const char *title, MotifLineForm *&inner);
};

class MotifLabelForm : public MotifLineForm {
public:
    MotifLabel *formLabel; // the only child the constructor appends

    MotifLabelForm(MotifComponent *parent, const char *name, const char *text, char alignment);
    MotifLabelForm(MotifComponent *parent, const char *name, int textMessage, char alignment);
    ~MotifLabelForm() override;

    void setLabel(const char *text) { formLabel->setLabel(text); }
    void setLabel(int textMessage) { formLabel->setLabel(textMessage); }

private:
    void finish();
};
