// The toolkit's text list: a Motif scrolled list in single-selection mode with item positions counted from 0,
// and one selection callback that receives the 0-based position of the item the user selected.
#pragma once
#include "client/unx/motif/motcomp.h"

class MotifList : public MotifComponent {
public:
    void (*selectFunction)(Widget list, void *clientData, void *callData); // null: none
    Widget listWidget; // the XmList; the component's widget is the scrolled window around it
    void *selectData;

    MotifList(MotifComponent *parent, const char *name);
    ~MotifList() override;

    // callData of the callback points to an int holding the position, valid only during the call.
    void setCallback(void (*fn)(Widget, void *, void *), void *data);
    static void selectCB(Widget w, XtPointer clientData, XtPointer callData);
    void ItemSelected(Widget w, void *callData);

    void addItem(const char *text);
    void addItem(int i, const char *text);
    void changeItem(int i, const char *text);
    void deleteItem(int i);
    void deleteAll();
    // The first selected position, or -1.
    int getSelected();
    Widget getListWidget() const { return listWidget; }
    void setVisibleLines(int n);
};
