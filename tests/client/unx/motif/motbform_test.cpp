// Group boxes and framed text boxes on real widgets: the parts and their places, the members that reach the
// inner form against those that act on the group, and the frame's border and margins.
#include "motshell.h"
#include "client/unx/motif/motbform.h"
#include <Xm/Label.h>

namespace {

using vrktest::Box;
using vrktest::box;
using vrktest::labelText;

class FramedFormTest : public vrktest::FormShellTest {};

std::vector<int> frame(Widget w)
{
    Dimension shadow = 0, mw = 0, mh = 0;
    XtVaGetValues(w, XmNshadowThickness, &shadow, XmNmarginWidth, &mw, XmNmarginHeight, &mh, nullptr);
    return {shadow, mw, mh};
}

TEST_F(FramedFormTest, GroupHasTitleOnTopAndInnerRowBelow)
{
    MotifLineForm *inner = nullptr;
    MotifBorderLineForm *group = new MotifBorderLineForm(top, "group", 'R', "Options", inner);
    *top += group;
    top->Arrange(0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner, group->innerForm);
    EXPECT_EQ(group->childCount, 2);
    EXPECT_EQ(group->childList[0], group->titleLabel);
    EXPECT_EQ(group->childList[1], inner);
    EXPECT_EQ(inner->orientation, 'R');
    EXPECT_EQ(frame(group->getWidget()), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(frame(inner->getWidget()), (std::vector<int>{0, 10, 10}));
    unsigned char alignment = 0;
    XtVaGetValues(group->titleLabel->getWidget(), XmNalignment, &alignment, nullptr);
    EXPECT_EQ(alignment, XmALIGNMENT_BEGINNING);
    EXPECT_EQ(labelText(group->titleLabel->getWidget()), "Options");

    // Appended through the group: they land in the inner row and share it equally.
    for (const char *t : {"a", "b", "c", "d"}) *group += new MotifLabel(inner, t, t);
    group->Arrange(-1);
    EXPECT_EQ(inner->childCount, 4);
    EXPECT_EQ(group->childCount, 2);
    show(424, 200);

    Box title = box(group->titleLabel->getWidget());
    Box content = box(inner->getWidget());
    EXPECT_EQ(title.x, 2);
    EXPECT_EQ(title.y, 2);
    EXPECT_EQ(title.width, 420);
    EXPECT_EQ(content, (Box{2, 2 + title.height, 420, 196 - title.height}));
    // Equal cells are positions of the whole inner width (Motif does not take the margins off positions);
    // top and bottom keep the inner margins.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box(inner->childList[i]->getWidget()), (Box{105 * i, 10, 105, content.height - 20})) << i;

    group->setTitel("Other options\nsecond line");
    EXPECT_EQ(labelText(group->titleLabel->getWidget()), "Other options");
}

TEST_F(FramedFormTest, ForwardingDependsOnTheStaticType)
{
    MotifLineForm *inner = nullptr;
    MotifBorderLineForm *group = new MotifBorderLineForm(top, "group", 'C', 17, inner);
    *top += group;
    EXPECT_EQ(labelText(group->titleLabel->getWidget()), "?17?");

    group->addCharSpace(1);    // inner form
    group->addCharSpace(1.0f); // the group itself
    group->addSpace(3);        // inner form
    group->addSeparator('S');  // inner form
    MotifLineForm *row = nullptr, *column = nullptr;
    group->addRowForm(row, "row");
    group->addColumnForm(column, "column");
    EXPECT_EQ(inner->childCount, 5);
    EXPECT_EQ(group->childCount, 3);
    EXPECT_EQ(XtParent(group->childList[2]->getWidget()), group->getWidget());

    // Code that takes a line form appends to the group, not to the inner form.
    MotifLineForm &asLineForm = *group;
    asLineForm += new MotifLabel(group, "extra", "extra");
    EXPECT_EQ(group->childCount, 4);
    EXPECT_EQ(inner->childCount, 5);

    group->setMargin(4);
    EXPECT_EQ(frame(inner->getWidget()), (std::vector<int>{0, 4, 4}));
    EXPECT_EQ(frame(group->getWidget()), (std::vector<int>{2, 2, 2}));
    asLineForm.setMargin(6);
    EXPECT_EQ(frame(group->getWidget()), (std::vector<int>{2, 6, 6}));

    group->clear();
    EXPECT_EQ(inner->childCount, 0);
    EXPECT_EQ(group->childCount, 4);
}

TEST_F(FramedFormTest, TextBoxHasThinBorderAndWideMargin)
{
    top->orientation = 'C';
    MotifLabelForm *byText = new MotifLabelForm(top, "explain", "Select the files to back up.", 'L');
    MotifLabelForm *byNumber = new MotifLabelForm(top, "explain2", 23, 'C');
    *top += byText;
    *top += byNumber;
    top->Arrange(-1);
    for (MotifLabelForm *f : {byText, byNumber}) {
        EXPECT_EQ(f->childCount, 1);
        EXPECT_EQ(f->childList[0], f->formLabel);
        EXPECT_EQ(frame(f->getWidget()), (std::vector<int>{1, 7, 7}));
    }
    EXPECT_EQ(labelText(byNumber->formLabel->getWidget()), "?23?");
    unsigned char alignment = 0;
    XtVaGetValues(byNumber->formLabel->getWidget(), XmNalignment, &alignment, nullptr);
    EXPECT_EQ(alignment, XmALIGNMENT_CENTER);
    show(300, 200);
    EXPECT_EQ(box(byText->formLabel->getWidget()), (Box{7, 7, 286, 86}));

    byText->setLabel("New text");
    EXPECT_EQ(labelText(byText->formLabel->getWidget()), "New text");
    byText->setLabel(5);
    EXPECT_STREQ(byText->formLabel->getLabel(), "?5?");
}

} // namespace
