// Scrolled single-selection lists over XmList, with positions shifted from Motif's 1-based ones.
#include "client/unx/motif/motlist.h"
#include <Xm/List.h>

MotifList::MotifList(MotifComponent *parent, const char *name)
    : MotifComponent(name), selectFunction(nullptr), listWidget(nullptr), selectData(nullptr)
{
    // The five resources below fill this array exactly.
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNvisibleItemCount, 5);
    ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC);
    ++n;
    XtSetArg(args[n], XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE);
    ++n;
    XtSetArg(args[n], XmNautomaticSelection, True);
    ++n;
    XtSetArg(args[n], XmNselectionPolicy, XmSINGLE_SELECT);
    ++n;
    // Motif returns the list itself and wraps it in a scrolled window. That parent becomes the
    // component's widget, so managing and placing act on the whole, while list calls must use
    // listWidget.
    listWidget = XmCreateScrolledList(parent->getWidget(), const_cast<char *>(name ? name : ""), args, n);
    XtManageChild(listWidget);
    setWidget(XtParent(listWidget));
    manage();
    XtAddCallback(listWidget, XmNsingleSelectionCallback, selectCB, this);
}

MotifList::~MotifList() = default;

void MotifList::setCallback(void (*fn)(Widget, void *, void *), void *data)
{
    // There is one function at a time: a new call replaces the former, and null turns notification
    // off.
    selectFunction = fn;
    selectData = data;
}

void MotifList::selectCB(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<MotifList *>(clientData)->ItemSelected(w, callData);
}

void MotifList::ItemSelected(Widget, void *callData)
{
    if (!selectFunction || !callData) return;
    // Motif counts from 1 and callers from 0, so item_position 3 is reported as 2. The callback
    // gets a pointer to this local, valid only during the call.
    int position = static_cast<XmListCallbackStruct *>(callData)->item_position - 1;
    selectFunction(listWidget, selectData, &position);
}

static void withItem(const char *text, void (*use)(Widget, XmString, int), Widget list, int position)
{
    // The list copies the item, so the string is freed here for every operation. The operations
    // are lambdas without captures, since use is a plain function pointer; the position has to
    // travel as an argument.
    XmString item = XmStringCreateLocalized(const_cast<char *>(text ? text : ""));
    use(list, item, position);
    XmStringFree(item);
}

void MotifList::addItem(const char *text)
{
    // Position 0 tells Motif to append at the end.
    withItem(
        text, [](Widget l, XmString s, int) { XmListAddItem(l, s, 0); }, listWidget, 0);
}

void MotifList::addItem(int i, const char *text)
{
    // Index 0 becomes position 1, the top of the list, and an index of -1 becomes 0, which
    // appends.
    withItem(
        text, [](Widget l, XmString s, int p) { XmListAddItem(l, s, p); }, listWidget, i + 1);
}

void MotifList::changeItem(int i, const char *text)
{
    withItem(
        text, [](Widget l, XmString s, int p) { XmListReplaceItemsPos(l, &s, 1, p); }, listWidget, i + 1);
}

void MotifList::deleteItem(int i) { XmListDeleteItemsPos(listWidget, 1, i + 1); }

void MotifList::deleteAll() { XmListDeleteAllItems(listWidget); }

int MotifList::getSelected()
{
    int *positions = nullptr;
    int count = 0;
    // Motif returns False when nothing is selected. Otherwise it allocates the array of positions,
    // which the caller must free; the first is read out before that, so a position of 4 returns 3.
    if (!XmListGetSelectedPos(listWidget, &positions, &count)) return -1;
    int first = count > 0 ? positions[0] - 1 : -1;
    XtFree(reinterpret_cast<char *>(positions));
    return first;
}

void MotifList::setVisibleLines(int n) { XtVaSetValues(listWidget, XmNvisibleItemCount, n, nullptr); }
