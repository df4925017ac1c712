// Two thin components over the Motif row-column widget: a plain container, and a radio box of toggle buttons of
// which at most one is on, which keeps the index of that one and tells its owner when the user selects another.
#pragma once
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motcomp.h"

class MotifRowColumn : public MotifComponent {
public:
    int firstValue; // kept from the four-argument constructor; no further use
    int numColumns; // the column count of that form

    // A horizontal row-column packed in columns.
    MotifRowColumn(MotifComponent *parent, const char *name);
    // A vertical row-column of `columns` columns.
    MotifRowColumn(MotifComponent *parent, const char *name, int first, int columns);
    ~MotifRowColumn() override;
};

class MotifRadioBox : public MotifComponent {
public:
    int activeButton;             // index of the toggle that is on; -1 when none is known
    MotifToggleButton **elements; // owned, in the order added; null until the first one
    int elementCount;
    int elementCapacity;          // grows by 10
    MotifButtonCallback callback; // told when a toggle is switched on; may be null
    void *clientData;

    // orientation 'R' lays the toggles side by side; any other letter stacks them.
    MotifRadioBox(MotifComponent *parent, const char *name, MotifButtonCallback callback, void *clientData,
                  char orientation);
    // Deletes every toggle.
    ~MotifRadioBox() override;

    // A toggle, initially off and left-aligned; null when memory is short.
    MotifToggleButton *addRadioButton(const char *name, const char *text);
    MotifToggleButton *addRadioButton(const char *name, int messageNumber);
    // Sets the toggle at `index` on and every other off, calling nothing; an index outside the toggles switches
    // all of them off and leaves activeButton as it was.
    void setActiveButton(int index);
    int getActiveButton();
    // The radio box lays out its toggles itself.
    void Arrange();

    void RadioChange(Widget w, void *callData);
    static void radiochangeCB(Widget w, void *clientData, void *callData);

private:
    MotifToggleButton *append(MotifToggleButton *toggle);
};
