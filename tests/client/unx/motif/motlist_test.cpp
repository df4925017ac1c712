// The scrolled list on real widgets: its resources, 0-based positions for adding, changing and deleting
// items, and the selection callback fired through Motif's own selection.
#include "motshell.h"
#include "client/unx/motif/motform.h"
#include "client/unx/motif/motlist.h"
#include <Xm/List.h>
#include <Xm/ScrolledW.h>
#include <string>
#include <vector>

namespace {

// The items are read back from the Motif widget, so the tests see what the list really holds. The
// table still belongs to the widget and is not freed; each unparsed text is a copy of its own and
// is.
std::vector<std::string> items(MotifList &list)
{
    XmStringTable table = nullptr;
    int count = 0;
    XtVaGetValues(list.getListWidget(), XmNitems, &table, XmNitemCount, &count, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        char *t = static_cast<char *>(
            XmStringUnparse(table[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        // A null text counts as an empty item, and XtFree accepts null.
        out.push_back(t ? t : "");
        XtFree(t);
    }
    return out;
}

struct Selection {
    Widget list;
    void *data;
    int position;
};
std::vector<Selection> selections;
void onSelect(Widget list, void *data, void *callData)
{
    // The call data points to an int, the position itself, not to Motif's own list structure. It
    // is copied because the pointer is only good during the call.
    selections.push_back({list, data, *static_cast<int *>(callData)});
}

class ListTest : public vrktest::FormShellTest {
protected:
    void SetUp() override
    {
        FormShellTest::SetUp();
        // The record is global to these tests, so each one starts with it empty.
        selections.clear();
    }
};

TEST_F(ListTest, NewListShowsFiveRowsAndStaticScrollBars)
{
    MotifList list(top, "helpList");
    Widget l = list.getListWidget();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(XmIsList(l));
    // getWidget gives the scrolled window around the list and getListWidget the list in it. List
    // resources have to be asked of the second.
    EXPECT_EQ(list.getWidget(), XtParent(l));
    EXPECT_TRUE(XmIsScrolledWindow(list.getWidget()));
    EXPECT_TRUE(XtIsManaged(l));
    EXPECT_TRUE(XtIsManaged(list.getWidget()));
    EXPECT_STREQ(XtName(l), "helpList");
    int visible = 0;
    unsigned char scrollPolicy = 0, sizePolicy = 0, selection = 0;
    Boolean automatic = False;
    XtVaGetValues(l, XmNvisibleItemCount, &visible, XmNscrollBarDisplayPolicy, &scrollPolicy, XmNlistSizePolicy,
                  &sizePolicy, XmNselectionPolicy, &selection, XmNautomaticSelection, &automatic, nullptr);
    EXPECT_EQ(visible, 5);
    EXPECT_EQ(scrollPolicy, XmSTATIC);
    EXPECT_EQ(sizePolicy, XmRESIZE_IF_POSSIBLE);
    EXPECT_EQ(selection, XmSINGLE_SELECT);
    EXPECT_TRUE(automatic);
    EXPECT_EQ(list.getSelected(), -1);
    list.setVisibleLines(10);
    XtVaGetValues(l, XmNvisibleItemCount, &visible, nullptr);
    EXPECT_EQ(visible, 10);
}

TEST_F(ListTest, PositionsCountFromZero)
{
    MotifList list(top, "list");
    list.addItem("a");
    list.addItem("b");
    // Without a position an item goes to the end; position 0 puts it before all others.
    list.addItem(0, "c");
    EXPECT_EQ(items(list), (std::vector<std::string>{"c", "a", "b"}));
    list.addItem(1, "d");
    EXPECT_EQ(items(list), (std::vector<std::string>{"c", "d", "a", "b"}));
    list.deleteItem(1);
    // After the deletion of "d" the list is c, a, b, so position 2 is "b", which becomes "x".
    list.changeItem(2, "x");
    EXPECT_EQ(items(list), (std::vector<std::string>{"c", "a", "x"}));
    list.deleteItem(0);
    EXPECT_EQ(items(list), (std::vector<std::string>{"a", "x"}));
    list.deleteAll();
    EXPECT_TRUE(items(list).empty());
}

TEST_F(ListTest, SelectionCallsTheCallbackWithTheZeroBasedPosition)
{
    MotifList list(top, "list");
    for (const char *t : {"c", "a", "b"}) list.addItem(t);
    // No callback yet: a selection is ignored, but the list shows it.
    XmListSelectPos(list.getListWidget(), 3, True);
    EXPECT_TRUE(selections.empty());
    // Motif counts from one: its position 3 is 2 here.
    EXPECT_EQ(list.getSelected(), 2);

    int marker = 0;
    // Only the address of the marker matters: it must come back unchanged as the callback's data.
    list.setCallback(onSelect, &marker);
    // The True makes Motif run the selection callback, as a click would.
    XmListSelectPos(list.getListWidget(), 2, True);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].list, list.getListWidget());
    EXPECT_EQ(selections[0].data, &marker);
    EXPECT_EQ(selections[0].position, 1);
    EXPECT_EQ(list.getSelected(), 1);

    int other = 0;
    list.setCallback(onSelect, &other);
    XmListSelectPos(list.getListWidget(), 1, True);
    // The second setCallback replaces the first. Were both kept, there would be three records
    // here.
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[1].data, &other);
    EXPECT_EQ(selections[1].position, 0);
    XmListDeselectAllItems(list.getListWidget());
    // With nothing selected the position is -1, since 0 is the first item.
    EXPECT_EQ(list.getSelected(), -1);
}

} // namespace
