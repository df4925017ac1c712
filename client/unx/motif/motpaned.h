// Two panes side by side or one above the other, split by a double separator line that the user drags with
// the first mouse button. The split is the scale value: the percentage of the width (or height) that the
// first pane takes, held within 25 .. 75 and starting at 50.
#pragma once
#include "client/unx/motif/motform.h"

class MotifPanedForm : public MotifLineForm {
public:
    MotifSeparator *splitSeparator;
    MotifLineForm *outerForm;      // holds the first pane and the second part; the paned form's only child
    MotifLineForm *firstPane;      // left or upper
    MotifLineForm *secondPane;     // right or lower
    MotifLineForm *secondPartForm; // the separator and the second pane
    char splitOrientation;         // 'R' side by side; anything else stacked
    int scaleValue;
    int minScaleValue;
    int maxScaleValue;

    MotifPanedForm(MotifComponent *parent, const char *name, char orientation);
    ~MotifPanedForm() override;

    // Pane 0 or 1; null otherwise.
    MotifLineForm *getForm(int i);
    int getScaleValue() const { return scaleValue; }
    void setScaleValue(int v);
    // Drags (code 2) move the split to the pointer; presses and releases change nothing.
    void SeparatorMotion(int code, int x, int y);
    static void separator_motion_cb(void *data, int code, int x, int y);
    void ScaleValueCB();
    static void scale_change_cb(Widget w, XtPointer clientData, XtPointer callData);

private:
    void attachPanes(int v);
};
