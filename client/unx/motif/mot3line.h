// The three-line push button: a large command button (as a rule an icon-library picture) with a column of
// three one-line labels beside it that explain it, as one row line form that other line forms place like any
// component. The main window's large form uses one per operation.
#pragma once
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motform.h"
#include "client/unx/motif/motlabel.h"

class MotifApplication;

class Motif3LinePushButton : public MotifLineForm {
public:
    MotifPushButton *buttonP; // a MotifIconButton in the icon variants
    MotifLineForm *formlabel;
    MotifLabel *labels[3];
    MotifButtonCallback callback;
    void *clientData;

    Motif3LinePushButton(MotifComponent *parent, const char *name, const char *text1, const char *text2,
                         const char *text3, MotifButtonCallback fn, void *data);
    Motif3LinePushButton(MotifComponent *parent, const char *name, MotifApplication *app, const char *icon,
                         const char *text1, const char *text2, const char *text3, MotifButtonCallback fn, void *data);
    Motif3LinePushButton(MotifComponent *parent, const char *name, MotifApplication *app, const char *icon,
                         int message1, int message2, int message3, MotifButtonCallback fn, void *data);
    // The normal picture and the two state pictures of the button.
    Motif3LinePushButton(MotifComponent *parent, const char *name, MotifApplication *app, const char *icon,
                         const char *armedIcon, const char *insensitiveIcon, int message1, int message2, int message3,
                         MotifButtonCallback fn, void *data);
    // The line forms delete the button, the columns and the labels.
    ~Motif3LinePushButton() override;

    // Index 0, 1 or 2; any other changes nothing.
    void setText(int index, const char *text);
    void setCallback(MotifButtonCallback fn, void *data);

private:
    void labelColumn(const char *const texts[3], const int *messages);
    void iconButtonColumn(MotifLineForm *column, MotifPushButton *button);
    void finishIconVariant(MotifApplication *app);
};
