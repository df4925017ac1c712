// Line forms and separators on real widgets: where the children of rows and columns end up for each kind of
// stretch, spacers in pixels and characters, margins and borders, the growing child list, clearing, and the
// separator's moving mode driven by synthesized pointer events.
#include "motshell.h"
#include "client/unx/motif/motform.h"
#include "client/unx/motif/motlabel.h"
#include <X11/cursorfont.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Separator.h>
#include <dlfcn.h>
#include <vector>

namespace {

// Grows with each cursor request in the process, in call order, and is never emptied here. A test
// that compares it must clear it first.
std::vector<unsigned int> cursorShapes;

} // namespace

// The cursor glyphs the separators ask for.
extern "C" Cursor XCreateFontCursor(Display *d, unsigned int shape)
{
    // A definition in the executable takes precedence over the one in a shared Xlib, so the
    // library's requests arrive here. The shape is recorded before the request is passed on.
    cursorShapes.push_back(shape);
    // RTLD_NEXT finds the next definition after this one. A plain call by name would come back
    // into this function and recurse without end. The cast must match Xlib's signature, since
    // dlsym returns an untyped address.
    auto real = reinterpret_cast<Cursor (*)(Display *, unsigned int)>(dlsym(RTLD_NEXT, "XCreateFontCursor"));
    return real(d, shape);
}

namespace {

using vrktest::Box;
using vrktest::box;
using vrktest::pointer;

// A component that counts its deletions.
int deletedChildren = 0;
// Only labels of this type move the counter; plain labels from labels() are deleted uncounted.
// Tests set the counter to zero just before the deletion they measure.
struct CountedLabel : MotifLabel {
    CountedLabel(MotifComponent *parent, const char *text) : MotifLabel(parent, text, text) {}
    ~CountedLabel() override { ++deletedChildren; }
};

class FormTest : public vrktest::ShellTest {
protected:
    MotifLineForm *form = nullptr;
    void TearDown() override
    {
        // The form goes before the base fixture takes down the shell that is its parent. A test
        // that deletes the form itself must set the pointer to null, or it is deleted twice here.
        delete form;
        ShellTest::TearDown();
    }
    // Appends labels with the given texts and returns them.
    std::vector<MotifLabel *> labels(MotifLineForm *to, std::initializer_list<const char *> texts)
    {
        std::vector<MotifLabel *> out;
        for (const char *t : texts) {
            // Naming the form as parent only makes the widget its child; the += that follows puts
            // the label into the form's list. Labels come from the heap because the form deletes
            // its list members.
            MotifLabel *l = new MotifLabel(to, t, t);
            *to += l;
            out.push_back(l);
        }
        return out;
    }
};

// Motif keeps attachments as unsigned char, and XtVaGetValues writes exactly that many bytes
// through the pointer, so the local must have that type. Widening the result to int lets a failed
// comparison print a number.
int attachment(Widget w, const char *side)
{
    unsigned char a = 0;
    XtVaGetValues(w, side, &a, nullptr);
    return a;
}

TEST_F(FormTest, ColumnWithTheMiddleChildStretching)
{
    form = new MotifLineForm(shell, "form");
    form->orientation = 'C';
    auto c = labels(form, {"top", "middle", "bottom"});
    // Arrange counts children from zero, so 1 names "middle". The outer two keep their natural
    // heights and the middle one takes what is left of the 200 pixels.
    form->Arrange(1);
    show(300, 200);
    Box top = box(c[0]->getWidget()), middle = box(c[1]->getWidget()), bottom = box(c[2]->getWidget());
    EXPECT_EQ(box(form->getWidget()), (Box{0, 0, 300, 200}));
    EXPECT_EQ(top.y, 0);
    EXPECT_EQ(bottom.y + bottom.height, 200);
    EXPECT_EQ(middle.y, top.height);
    EXPECT_EQ(middle.y + middle.height, bottom.y);
    EXPECT_GT(middle.height, top.height);
    for (const Box &b : {top, middle, bottom}) {
        EXPECT_EQ(b.x, 0);
        EXPECT_EQ(b.width, 300);
    }
}

TEST_F(FormTest, RowsStretchTheLastChildOrShareEqualCells)
{
    form = new MotifLineForm(shell, "form");
    // addRowForm fills these pointers in through its first argument. The rows belong to the outer
    // form and are not deleted here.
    MotifLineForm *row1 = nullptr, *row2 = nullptr, *single = nullptr;
    form->orientation = 'C';
    form->addRowForm(row1, "first row");
    form->addRowForm(row2, "second row");
    form->addRowForm(single, "single");
    auto a = labels(row1, {"a", "b", "c"});
    auto b = labels(row2, {"1", "2", "3", "4"});
    auto s = labels(single, {"only"});
    // Zero and above pick the stretching child by position, -1 gives all children equal cells, and
    // -2 stretches the last one. With -1 on the outer form, three rows share 300 pixels, 100 each.
    row1->Arrange(-2);
    row2->Arrange(-1);
    single->Arrange(0);
    form->Arrange(-1);
    show(400, 300);

    Box c0 = box(a[0]->getWidget()), c1 = box(a[1]->getWidget()), c2 = box(a[2]->getWidget());
    EXPECT_EQ(c0.x, 0);
    EXPECT_EQ(c1.x, c0.width);
    EXPECT_EQ(c2.x, c1.x + c1.width);
    EXPECT_EQ(c2.x + c2.width, 400);
    EXPECT_EQ(attachment(a[2]->getWidget(), XmNrightAttachment), XmATTACH_FORM);
    EXPECT_EQ(attachment(a[1]->getWidget(), XmNrightAttachment), XmATTACH_NONE);

    // Equal cells rest on the form's fraction base being the number of children: with 4 in 400
    // pixels, child i starts at 100 * i. Positions are relative to the row, so y is 0 although the
    // row itself sits at 100.
    int base = 0;
    XtVaGetValues(row2->getWidget(), XmNfractionBase, &base, nullptr);
    EXPECT_EQ(base, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box(b[i]->getWidget()), (Box{100 * i, 0, 100, 100})) << i;
    EXPECT_EQ(box(row2->getWidget()), (Box{0, 100, 400, 100}));

    // A lone stretching child is attached to the form on all four sides, so it fills the whole 400
    // by 100 row.
    EXPECT_EQ(box(s[0]->getWidget()), (Box{0, 0, 400, 100}));
    for (const char *side : {XmNtopAttachment, XmNbottomAttachment, XmNleftAttachment, XmNrightAttachment})
        EXPECT_EQ(attachment(s[0]->getWidget(), side), XmATTACH_FORM) << side;
}

TEST_F(FormTest, StretchByComponentAndWithoutOrientation)
{
    form = new MotifLineForm(shell, "form");
    EXPECT_EQ(form->orientation, ' ');
    auto c = labels(form, {"first", "second"});
    // A child widget of the form that is missing from its list. It is unmanaged so that it takes
    // no part in the layout, and as a local it is gone before TearDown deletes the form.
    MotifLabel stranger(form, "stranger", "not appended");
    XtUnmanageChild(stranger.getWidget());
    form->Arrange(&stranger); // not in the list: the first child stretches, as a row
    show(300, 100);
    EXPECT_EQ(box(c[0]->getWidget()).x, 0);
    EXPECT_EQ(box(c[1]->getWidget()).x + box(c[1]->getWidget()).width, 300);
    EXPECT_EQ(box(c[0]->getWidget()).x + box(c[0]->getWidget()).width, box(c[1]->getWidget()).x);
    EXPECT_EQ(box(c[0]->getWidget()).height, 100);

    // Stretching moves to the second child, whose left edge now hangs on the first. The resize to
    // a new width forces a fresh layout before the edges are read.
    form->Arrange(c[1]);
    resize(320, 100);
    EXPECT_EQ(attachment(c[1]->getWidget(), XmNleftAttachment), XmATTACH_WIDGET);
    EXPECT_EQ(box(c[1]->getWidget()).x + box(c[1]->getWidget()).width, 320);
    // Nothing is checked after these two calls; the test passes if they return without harm.
    form->Arrange(static_cast<MotifComponent *>(nullptr));
    form->Arrange('R', 5); // not a position: nothing happens
}

TEST_F(FormTest, SeparatorsAndSpacersFollowTheOrientation)
{
    form = new MotifLineForm(shell, "form");
    form->orientation = 'C';
    MotifLineForm *blank = new MotifLineForm(form, "blank", 0);
    *form += blank;
    MotifLineForm *row = nullptr, *column = nullptr;
    form->addRowForm(row, "row");
    form->addColumnForm(column, "column");
    // The form without an orientation is the odd case: its separators stand vertical as in a row,
    // but its spaces are heights as in a column.
    struct Case {
        MotifLineForm *form;
        unsigned char separatorOrientation;
        bool spaceIsHeight;
    } cases[] = {{blank, XmVERTICAL, true}, {row, XmVERTICAL, false}, {column, XmHORIZONTAL, true}};
    for (const Case &c : cases) {
        MotifSeparator *line = c.form->addSeparator('S');
        unsigned char o = 0, type = 0;
        XtVaGetValues(line->getWidget(), XmNorientation, &o, XmNseparatorType, &type, nullptr);
        EXPECT_EQ(o, c.separatorOrientation) << c.form->getWidget();
        EXPECT_EQ(type, XmSINGLE_LINE);
        c.form->addSpace(10);
        // addSpace hands nothing back that is used here, so the spacer is fetched as the last
        // entry of the list. It is a separator with no line, sized along the form's direction.
        MotifComponent *spacer = c.form->childList[c.form->childCount - 1];
        XtVaGetValues(spacer->getWidget(), XmNorientation, &o, XmNseparatorType, &type, nullptr);
        EXPECT_EQ(type, XmNO_LINE);
        EXPECT_EQ(o, c.spaceIsHeight ? XmVERTICAL : XmHORIZONTAL);
        Box b = box(spacer->getWidget());
        EXPECT_EQ(c.spaceIsHeight ? b.height : b.width, 10);
    }
    // The font is looked up only when the first character space is asked for, so it is still null
    // after addSpace.
    EXPECT_EQ(column->charFont, nullptr);
    column->addCharSpace(2);
    ASSERT_NE(column->charFont, nullptr);
    EXPECT_EQ(column->charHeight, column->charFont->max_bounds.ascent + column->charFont->max_bounds.descent);
    EXPECT_EQ(box(column->childList[column->childCount - 1]->getWidget()).height, 2 * column->charHeight);
    // Fractions are cut off, not rounded: a character width of 7 would give 10.5 and so a spacer
    // of 10 pixels.
    row->addCharSpace(1.5f);
    EXPECT_EQ(row->charWidth, row->charFont->max_bounds.width);
    EXPECT_EQ(box(row->childList[row->childCount - 1]->getWidget()).width,
              static_cast<int>(static_cast<float>(row->charWidth) * 1.5f));
    blank->addCharSpace(1);
    EXPECT_EQ(box(blank->childList[blank->childCount - 1]->getWidget()).height, blank->charHeight);
    // The measuring label is a child of the form, never managed.
    Widget probe = XtNameToWidget(row->getWidget(), "dummylabel");
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(XtIsManaged(probe));

    struct Style {
        char letter;
        unsigned char type;
    } styles[] = {{'D', XmDOUBLE_LINE}, {'N', XmNO_LINE}, {'S', XmSINGLE_LINE}};
    // A style letter outside the table below leaves Motif's own default line type in place, while
    // the last argument still sets the margin.
    MotifSeparator plain(form, "plain", 'C', 'x', 3);
    unsigned char motifDefault = 0;
    Dimension margin = 0;
    XtVaGetValues(plain.getWidget(), XmNseparatorType, &motifDefault, XmNmargin, &margin, nullptr);
    EXPECT_EQ(margin, 3);
    EXPECT_EQ(motifDefault, XmSHADOW_ETCHED_IN);
    for (const Style &s : styles) {
        MotifSeparator sep(form, "sep", 'R', s.letter, 0);
        unsigned char type = 0;
        XtVaGetValues(sep.getWidget(), XmNseparatorType, &type, nullptr);
        EXPECT_EQ(type, s.type) << s.letter;
    }
}

TEST_F(FormTest, MarginsAndBorders)
{
    form = new MotifLineForm(shell, "form");
    MotifLineForm *inner = new MotifLineForm(form, "inner", 'R', 4);
    *form += inner;
    // Returns shadow thickness, margin width and margin height, in that order. The locals are
    // Dimension because that is the size Xt writes.
    auto read = [](MotifLineForm *f) {
        Dimension shadow = 0, mw = 0, mh = 0;
        XtVaGetValues(f->getWidget(), XmNshadowThickness, &shadow, XmNmarginWidth, &mw, XmNmarginHeight, &mh, nullptr);
        return std::vector<int>{shadow, mw, mh};
    };
    EXPECT_EQ(read(inner), (std::vector<int>{0, 4, 4}));
    // Compared with an earlier reading, because zero given to setMargin or setBorder means leave
    // alone. setBorderAndMargin does write zeros, as the last check of this group shows.
    std::vector<int> unset = read(form);
    form->setMargin(0);
    form->setBorder(0);
    EXPECT_EQ(read(form), unset);
    form->setMargin(5);
    EXPECT_EQ(read(form), (std::vector<int>{unset[0], 5, 5}));
    // The border also replaces the margin of 5 set just before, so the order of the two calls
    // matters. setBorderAndMargin adds them instead: 1 + 6 gives 7.
    form->setBorder(2);
    EXPECT_EQ(read(form), (std::vector<int>{2, 2, 2}));
    form->setBorderAndMargin(1, 6);
    EXPECT_EQ(read(form), (std::vector<int>{1, 7, 7}));
    form->setBorderAndMargin(0, 0);
    EXPECT_EQ(read(form), (std::vector<int>{0, 0, 0}));

    auto c = labels(inner, {"content"});
    inner->Arrange(0);
    form->Arrange(0);
    form->setBorderAndMargin(1, 6);
    show(200, 100);
    // 7 pixels on each side leave 200 - 14 = 186 by 100 - 14 = 86. The inner margin of 4 then
    // leaves the label 186 - 8 = 178 by 78.
    EXPECT_EQ(box(inner->getWidget()), (Box{7, 7, 186, 86}));
    EXPECT_EQ(box(c[0]->getWidget()), (Box{4, 4, 178, 78}));

    unsigned char policy = 0;
    form->setResizePolicy(0);
    XtVaGetValues(form->getWidget(), XmNresizePolicy, &policy, nullptr);
    EXPECT_EQ(policy, XmRESIZE_ANY);
    form->setResizePolicy(1);
    XtVaGetValues(form->getWidget(), XmNresizePolicy, &policy, nullptr);
    EXPECT_EQ(policy, XmRESIZE_GROW);
}

TEST_F(FormTest, ListGrowsByTenAndClearDeletesTheChildren)
{
    form = new MotifLineForm(shell, "form");
    form->orientation = 'R';
    std::vector<MotifComponent *> added;
    for (int i = 0; i < 11; ++i) {
        added.push_back(new CountedLabel(form, "x"));
        *form += added.back();
        EXPECT_EQ(form->childCapacity, i < 10 ? 10 : 20) << i;
    }
    // Growing the list at the eleventh child must keep the earlier entries and their order.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(form->childList[i], added[i]) << i;
    // The widget handles are saved now because clear() deletes the components they would be read
    // from.
    std::vector<Widget> widgets;
    for (MotifComponent *c : added) widgets.push_back(c->getWidget());

    deletedChildren = 0;
    form->clear();
    EXPECT_EQ(deletedChildren, 11);
    EXPECT_EQ(form->childCount, 0);
    EXPECT_EQ(form->childCapacity, 20);
    for (Widget w : widgets) EXPECT_FALSE(XtIsManaged(w)); // still there, unmanaged
    auto fresh = labels(form, {"new1", "new2"});
    form->Arrange(-1);
    show(200, 50);
    // Two cells of 100 in a width of 200 show that the eleven cleared children no longer take any
    // room.
    EXPECT_EQ(box(fresh[0]->getWidget()), (Box{0, 0, 100, 50}));
    EXPECT_EQ(box(fresh[1]->getWidget()), (Box{100, 0, 100, 50}));
    form->clear();
    form->Arrange(0); // no children: nothing to do

    *form += new CountedLabel(form, "y");
    *form += new CountedLabel(form, "z");
    deletedChildren = 0;
    delete form;
    // Keeps TearDown from deleting the form a second time.
    form = nullptr;
    EXPECT_EQ(deletedChildren, 2);
}

// Codes are 1 for press, 2 for drag and 3 for release. The comparison operator lets whole
// sequences be checked at once, order included.
struct Motion {
    int code, x, y;
    bool operator==(const Motion &o) const { return code == o.code && x == o.x && y == o.y; }
};
std::vector<Motion> motions;
void recordMotion(void *data, int code, int x, int y)
{
    // The pointer registered with the function must come back unchanged in each report.
    EXPECT_EQ(data, &motions);
    motions.push_back({code, x, y});
}

TEST_F(FormTest, MovingSeparatorReportsPressDragRelease)
{
    form = new MotifLineForm(shell, "form");
    form->orientation = 'R';
    MotifSeparator *splitter = form->addSeparator('D');
    // Built for a column, unlike the splitter in its row, so that both cursor directions are
    // covered.
    MotifSeparator *across = new MotifSeparator(form, "across", 'C', 'S', 0);
    *form += across;
    form->Arrange(0);
    show(100, 100);
    Widget w = splitter->getWidget();

    // Not moving yet: pointer events reach no one.
    splitter->setMotionFunction(recordMotion, &motions);
    motions.clear();
    pointer(w, ButtonPress, 5, 6);
    EXPECT_TRUE(motions.empty());

    // Emptied here so that the final comparison counts cursors from the splitter's first entry on.
    cursorShapes.clear();
    splitter->setMovingType(1);
    pointer(w, EnterNotify, 1, 1);
    ASSERT_NE(splitter->moveCursor, 0u);
    Cursor first = splitter->moveCursor;
    pointer(w, LeaveNotify, 1, 1);
    pointer(w, EnterNotify, 1, 1);
    EXPECT_EQ(splitter->moveCursor, first);
    pointer(w, ButtonPress, 10, 20);
    pointer(w, MotionNotify, 15, 25);
    pointer(w, MotionNotify, 16, 26);
    pointer(w, ButtonRelease, 17, 27);
    // Each drag event is reported by itself, and the entries and leaves before the press report
    // nothing.
    EXPECT_EQ(motions, (std::vector<Motion>{{1, 10, 20}, {2, 15, 25}, {2, 16, 26}, {3, 17, 27}}));

    // Without a motion function nothing is called.
    motions.clear();
    splitter->setMotionFunction(nullptr, nullptr);
    pointer(w, ButtonPress, 1, 2);
    EXPECT_TRUE(motions.empty());

    // Off and on again: the cursor goes and a new one is made at the next entry.
    splitter->setMovingType(0);
    EXPECT_EQ(splitter->moveCursor, 0u);
    splitter->setMovingType(1);
    // Switching on twice in a row must not cost another cursor; the list below allows one for each
    // time the mode was switched off and on.
    splitter->setMovingType(1);
    pointer(w, EnterNotify, 1, 1);
    EXPECT_NE(splitter->moveCursor, 0u);
    across->setMovingType(1);
    pointer(across->getWidget(), EnterNotify, 1, 1);
    // One shape from the first entry, one from the entry after off and on, and one from the column
    // separator. Leaving and entering again added none, since the cursor was kept.
    EXPECT_EQ(cursorShapes,
              (std::vector<unsigned int>{XC_sb_h_double_arrow, XC_sb_h_double_arrow, XC_sb_v_double_arrow}));
}

} // namespace
