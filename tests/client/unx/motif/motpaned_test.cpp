// The paned form on real widgets: its parts and names, the split held within 25 .. 75 and shown by the
// panes' positions, drags of the separator through synthesized pointer events, and the cursor's direction.
#include "motshell.h"
#include "client/unx/motif/motpaned.h"
#include <X11/cursorfont.h>
#include <Xm/Form.h>
#include <string>

namespace {

using vrktest::Box;
using vrktest::box;
using vrktest::pointer;

// Every paned form a test makes hangs below `top`, the line form the base fixture creates and
// deletes, so the tests never delete one themselves.
class PanedTest : public vrktest::FormShellTest {
protected:
    // The new form is appended to `top`, which owns it from then on: `top->clear()` or the end of
    // the test deletes it, and the returned pointer is valid only until then.
    MotifPanedForm *paned(const char *name, char orientation)
    {
        MotifPanedForm *p = new MotifPanedForm(top, name, orientation);
        *top += p;
        top->Arrange(0);
        return p;
    }
};

TEST_F(PanedTest, PartsAndNames)
{
    // Only 'R' gives side-by-side panes with a vertical separator. The 'X' row shows that another
    // letter is treated like 'C', and that a null name falls back to "aPanedForm".
    struct Case {
        const char *name;
        char orientation;
        const char *first, *second;
        unsigned char separator;
    } cases[] = {
        {"browser", 'R', "browser:leftForm", "browser:rightForm", XmVERTICAL},
        {"help", 'C', "help:upperForm", "help:lowerForm", XmHORIZONTAL},
        {nullptr, 'X', "aPanedForm:upperForm", "aPanedForm:lowerForm", XmHORIZONTAL},
    };
    for (const Case &c : cases) {
        MotifPanedForm *p = paned(c.name, c.orientation);
        EXPECT_EQ(p->getScaleValue(), 50);
        EXPECT_EQ(p->childCount, 1);
        EXPECT_EQ(p->childList[0], p->outerForm);
        EXPECT_EQ(p->outerForm->childList[0], p->firstPane);
        EXPECT_EQ(p->outerForm->childList[1], p->secondPartForm);
        EXPECT_EQ(p->secondPartForm->childList[0], p->splitSeparator);
        EXPECT_EQ(p->secondPartForm->childList[1], p->secondPane);
        EXPECT_EQ(p->getForm(0), p->firstPane);
        EXPECT_EQ(p->getForm(1), p->secondPane);
        EXPECT_EQ(p->getForm(2), nullptr);
        EXPECT_EQ(p->getForm(-1), nullptr);
        EXPECT_STREQ(XtName(p->firstPane->getWidget()), c.first);
        EXPECT_STREQ(XtName(p->secondPane->getWidget()), c.second);
        // The form around the separator and second pane has the same suffix in both orientations,
        // unlike the panes, whose suffixes follow the letter.
        EXPECT_EQ(std::string(XtName(p->secondPartForm->getWidget())),
                  std::string(c.name ? c.name : "aPanedForm") + ":rightOuterForm");
        // Xt writes a resource through the pointer in the resource's own size, so these must be
        // unsigned char; an int could come back with the wrong value.
        unsigned char o = 0, type = 0;
        XtVaGetValues(p->splitSeparator->getWidget(), XmNorientation, &o, XmNseparatorType, &type, nullptr);
        EXPECT_EQ(o, c.separator);
        EXPECT_EQ(type, XmDOUBLE_LINE);
        EXPECT_TRUE(p->splitSeparator->movingType);
        // A fraction base of 100 makes form positions percentages, so the scale value can serve
        // directly as the position of the split.
        int base = 0;
        Boolean resizable = True;
        XtVaGetValues(p->outerForm->getWidget(), XmNfractionBase, &base, XmNresizable, &resizable, nullptr);
        EXPECT_EQ(base, 100);
        EXPECT_FALSE(resizable);
        // Deletes this case's form, so that the next one is again alone in `top`.
        top->clear();
    }
    // A base name too long for the name buffer gives cut but distinct names.
    std::string longName(400, 'n');
    MotifPanedForm *p = paned(longName.c_str(), 'R');
    // The suffix that tells the two panes apart has to survive the cutting, otherwise both names
    // would be the same run of n's.
    EXPECT_STRNE(XtName(p->firstPane->getWidget()), XtName(p->secondPane->getWidget()));
    EXPECT_LT(strlen(XtName(p->secondPartForm->getWidget())), 300u);
}

TEST_F(PanedTest, ScaleValueIsHeldWithinLimitsAndPlacesThePanes)
{
    MotifPanedForm *p = paned("split", 'R');
    show(400, 200);
    EXPECT_EQ(box(p->firstPane->getWidget()), (Box{0, 0, 200, 200}));
    // Both limits are inclusive: 25 and 75 are kept, while 10 and -5 rise to 25 and 90 falls to
    // 75.
    struct Case {
        int given, stored;
    } cases[] = {{10, 25}, {90, 75}, {60, 60}, {25, 25}, {75, 75}, {-5, 25}};
    for (const Case &c : cases) {
        p->setScaleValue(c.given);
        EXPECT_EQ(p->getScaleValue(), c.stored) << c.given;
    }
    p->setScaleValue(60);
    // The positions are read only after a layout pass. 60 percent of 400 is 240, so the first pane
    // is 240 wide and the second part runs from 240 to 400.
    resize(400, 200);
    EXPECT_EQ(box(p->firstPane->getWidget()), (Box{0, 0, 240, 200}));
    Box second = box(p->secondPartForm->getWidget());
    EXPECT_EQ(second.x, 240);
    EXPECT_EQ(second.x + second.width, 400);
    // The second pane fills its part beside the separator.
    Box line = box(p->splitSeparator->getWidget());
    // The separator's position is relative to the second part, not to the outer form, hence 0 and
    // not 240.
    EXPECT_EQ(line.x, 0);
    EXPECT_EQ(box(p->secondPane->getWidget()).x, line.width);

    // The callback form holds the value within 1 .. 99 only.
    p->scaleValue = 0;
    MotifPanedForm::scale_change_cb(nullptr, p, nullptr);
    EXPECT_EQ(p->getScaleValue(), 1);
    // Writing the field directly gets past the 25 .. 75 limits of setScaleValue, so the callback's
    // own wider limits show: 120 becomes 99.
    p->scaleValue = 120;
    p->ScaleValueCB();
    EXPECT_EQ(p->getScaleValue(), 99);
}

TEST_F(PanedTest, DraggingTheSeparatorMovesTheSplit)
{
    MotifPanedForm *p = paned("split", 'R');
    show(400, 200);
    Widget outer = p->outerForm->getWidget();
    Widget w = p->splitSeparator->getWidget();
    Position left = 0, topEdge = 0;
    // Pointer events carry root coordinates, so the outer form's origin on the root window is
    // added to each x and y below.
    XtTranslateCoords(outer, 0, 0, &left, &topEdge);

    pointer(w, ButtonPress, left + 100, topEdge + 5);
    EXPECT_EQ(p->getScaleValue(), 50); // presses and releases change nothing
    // The value is the pointer's x as a percentage of the outer form's width of 400, then limited:
    // 240 gives 60, 180 gives 45, while 500 would give 125 and is held at 75. The last row leaves
    // 45 for the checks after the loop.
    struct Case {
        int x, value;
    } cases[] = {{100, 25}, {300, 75}, {240, 60}, {-50, 25}, {0, 25}, {500, 75}, {180, 45}};
    for (const Case &c : cases) {
        pointer(w, MotionNotify, left + c.x, topEdge + 5);
        EXPECT_EQ(p->getScaleValue(), c.value) << c.x;
    }
    // At x 300 a motion event would have stored 75, so the 45 that stays shows that the release is
    // ignored.
    pointer(w, ButtonRelease, left + 300, topEdge + 5);
    EXPECT_EQ(p->getScaleValue(), 45);
    resize(400, 200);
    EXPECT_EQ(box(p->firstPane->getWidget()).width, 180);

    // Stacked panes follow the pointer's y over the outer form's height.
    top->clear();
    // The clear has deleted the first form and its widgets, so `outer` and the coordinates must be
    // fetched again from the new one.
    MotifPanedForm *s = paned("stacked", 'C');
    resize(400, 200);
    outer = s->outerForm->getWidget();
    XtTranslateCoords(outer, 0, 0, &left, &topEdge);
    // y 140 of a height of 200 is 70 percent. x 390 of 400 would end at the limit of 75, so the
    // two axes can't be confused.
    pointer(s->splitSeparator->getWidget(), MotionNotify, left + 390, topEdge + 140);
    EXPECT_EQ(s->getScaleValue(), 70);
    resize(400, 200);
    EXPECT_EQ(box(s->firstPane->getWidget()), (Box{0, 0, 400, 140}));
}

TEST_F(PanedTest, CursorShowsTheDirectionOfTheSplit)
{
    MotifPanedForm *side = paned("side", 'R');
    MotifPanedForm *stacked = new MotifPanedForm(top, "stacked", 'C');
    *top += stacked;
    top->Arrange(-1);
    show(400, 200);
    // The events go to the separators' windows, which exist only once show() has realized the
    // shell.
    pointer(side->splitSeparator->getWidget(), EnterNotify, 0, 0);
    pointer(stacked->splitSeparator->getWidget(), EnterNotify, 0, 0);
    EXPECT_NE(side->splitSeparator->moveCursor, 0u);
    EXPECT_NE(stacked->splitSeparator->moveCursor, 0u);
    // The separator's orientation letter picks the glyph: a horizontal double arrow for 'R'.
    EXPECT_EQ(side->splitSeparator->orientation, 'R');
    EXPECT_EQ(stacked->splitSeparator->orientation, 'C');
}

} // namespace
