// Push, toggle and arrow buttons on real widgets: texts, message numbers, states, alignment and direction
// letters, and activation reaching the stored callback with its client data through Xt's callback lists and
// through Motif's own activation action; picture buttons, their painted faces and the release of their pictures.
#include "motshell.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motform.h"
#include <Xm/ArrowB.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>
#include "client/unx/motif/geometry.h"
#include <algorithm>
#include <vector>

namespace {

using vrktest::freedPixmaps;
using vrktest::labelText;

// One firing of a callback. The data members are kept as raw pointers so a test can compare
// addresses and see that exactly the registered client data came back.
struct Call {
    Widget w;
    void *data;
    void *callData;
    int reason;
};
// Shared by every test of the fixture. record appends to it and SetUp empties it, so the size is
// the number of activations since the test began and the index gives their order.
std::vector<Call> calls;
void record(Widget w, void *data, void *callData)
{
    // Call data may be null, and -1 then marks the missing reason, since Motif's own reason codes
    // are not negative.
    int reason = callData ? static_cast<XmAnyCallbackStruct *>(callData)->reason : -1;
    calls.push_back({w, data, callData, reason});
}

class ButtonTest : public vrktest::FormShellTest {
protected:
    // Only the addresses matter: each stands for the client data of a different button, so a
    // mix-up between two buttons shows as the wrong pointer.
    int data1 = 1, data2 = 2;
    void SetUp() override
    {
        FormShellTest::SetUp();
        calls.clear();
    }
};

TEST_F(ButtonTest, PushButtonTextsAndActivation)
{
    // One button gets the form object as its parent and the other the form's raw widget. The loop
    // further down expects both to end up under the same parent widget.
    MotifPushButton byText(top, "ok", "OK", record, &data1);
    MotifPushButton onWidget(top->getWidget(), "raw", "Raw", record, &data2);
    // A push button shows a single blank for message number zero or below. A positive number
    // without a message text appears between question marks, so 42 becomes "?42?".
    struct Case {
        int number;
        const char *shown;
    } cases[] = {{0, " "}, {-3, " "}, {42, "?42?"}};
    for (const Case &c : cases) {
        MotifPushButton byNumber(top, "n", c.number, nullptr, nullptr);
        EXPECT_EQ(labelText(byNumber.getWidget()), c.shown) << c.number;
    }
    for (MotifPushButton *b : {&byText, &onWidget}) {
        EXPECT_TRUE(XmIsPushButton(b->getWidget()));
        EXPECT_TRUE(XtIsManaged(b->getWidget()));
        EXPECT_EQ(XtParent(b->getWidget()), top->getWidget());
    }
    EXPECT_EQ(labelText(byText.getWidget()), "OK");
    EXPECT_STREQ(XtName(byText.getWidget()), "ok");

    // The cast picks the text overload, because setText also takes a number. A null text must
    // leave the label as it was, here still "OK".
    byText.setText(static_cast<const char *>(nullptr));
    EXPECT_EQ(labelText(byText.getWidget()), "OK");
    byText.setText("Cancel");
    EXPECT_EQ(labelText(byText.getWidget()), "Cancel");
    byText.setText(7);
    EXPECT_EQ(labelText(byText.getWidget()), "?7?");

    // Motif's own activation, from a synthesized button release on the realized button.
    top->Arrange(0);
    // The button needs a window before the event below can be built, as XtWindow gives 0 for an
    // unrealized widget.
    show(200, 100);
    XEvent e{};
    e.xbutton.type = ButtonRelease;
    e.xbutton.display = app->display;
    e.xbutton.window = XtWindow(byText.getWidget());
    e.xbutton.button = Button1;
    // Running the action directly takes Motif's own path from a release to the activate callbacks,
    // without moving a real pointer. Exactly one call must result, with the first button's client
    // data.
    XtCallActionProc(byText.getWidget(), const_cast<char *>("ArmAndActivate"), &e, nullptr, 0);
    app->ProcessAllEventsAndReturn();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].w, byText.getWidget());
    EXPECT_EQ(calls[0].data, &data1);
    EXPECT_EQ(calls[0].reason, XmCR_ACTIVATE);

    // XtCallCallbacks hands this pointer on unchanged, so the address check below shows that the
    // button passes Motif's call data straight to the stored function.
    XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
    XtCallCallbacks(onWidget.getWidget(), XmNactivateCallback, &cbs);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].w, onWidget.getWidget());
    EXPECT_EQ(calls[1].data, &data2);
    EXPECT_EQ(calls[1].callData, &cbs);
}

TEST_F(ButtonTest, CallbackCanBeMissingOrReplaced)
{
    MotifPushButton b(top, "b", "B", nullptr, nullptr);
    MotifArrowButton a(top, "a", 'U', nullptr, nullptr);
    XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
    // Both buttons were made with a null function, and firing their callback lists must be
    // harmless and record nothing.
    XtCallCallbacks(b.getWidget(), XmNactivateCallback, &cbs);
    XtCallCallbacks(a.getWidget(), XmNactivateCallback, &cbs);
    EXPECT_TRUE(calls.empty());
    // A function set later takes effect on the existing widgets. The push button fires first, so
    // its data2 is in calls[0] and the arrow's data1 in calls[1].
    b.setCallback(record, &data2);
    a.setCallback(record, &data1);
    XtCallCallbacks(b.getWidget(), XmNactivateCallback, &cbs);
    XtCallCallbacks(a.getWidget(), XmNactivateCallback, &cbs);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].data, &data2);
    EXPECT_EQ(calls[1].data, &data1);
    EXPECT_EQ(calls[1].w, a.getWidget());
    // Setting a null function takes the callback away again: the list is fired once more and the
    // count stays at 2.
    b.setCallback(nullptr, nullptr);
    XtCallCallbacks(b.getWidget(), XmNactivateCallback, &cbs);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ButtonTest, ToggleStateAlignmentAndValueChange)
{
    // Letter 0 names no alignment, so this toggle shows what Motif picks by itself. The unknown
    // letter 'X' is then held against that value instead of a fixed constant.
    MotifToggleButton reference(top, "ref", "x", 0, nullptr, nullptr, 0);
    unsigned char motifDefault = 0;
    XtVaGetValues(reference.getWidget(), XmNalignment, &motifDefault, nullptr);
    struct Case {
        char letter;
        unsigned char alignment;
    } cases[] = {{'L', XmALIGNMENT_BEGINNING}, {'C', XmALIGNMENT_CENTER}, {'R', XmALIGNMENT_END}, {'X', motifDefault}};
    for (const Case &c : cases) {
        MotifToggleButton t(top, "t", "text", 1, nullptr, nullptr, c.letter);
        // The alignment resource is one byte wide, and XtVaGetValues writes as many bytes as the
        // resource has, so the variable must be an unsigned char.
        unsigned char a = 0;
        XtVaGetValues(t.getWidget(), XmNalignment, &a, nullptr);
        EXPECT_EQ(a, c.alignment) << c.letter;
        EXPECT_NE(t.getState(), 0);
    }

    // Starts unset with a positive number as its text, which is shown as "?31?". The callback is
    // installed from the start, so the silent setState calls below are a real check.
    MotifToggleButton t(top, "check", 31, 0, record, &data1, 'L');
    EXPECT_TRUE(XmIsToggleButton(t.getWidget()));
    EXPECT_EQ(labelText(t.getWidget()), "?31?");
    EXPECT_EQ(t.getState(), 0);
    t.setState(1);
    EXPECT_NE(t.getState(), 0);
    EXPECT_TRUE(calls.empty()); // setting the state reports nothing
    t.setState(0);
    EXPECT_EQ(t.getState(), 0);

    // The third argument asks Motif to run the value-changed callbacks. That is the difference
    // from setState, which changed the state twice above without a record.
    XmToggleButtonSetState(t.getWidget(), True, True); // as a user's click changes it
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].reason, XmCR_VALUE_CHANGED);
    EXPECT_EQ(calls[0].data, &data1);
    EXPECT_TRUE(static_cast<XmToggleButtonCallbackStruct *>(calls[0].callData)->set);
    EXPECT_NE(t.getState(), 0);

    MotifToggleButton zero(top, "zero", 0, 1, nullptr, nullptr, 'C');
    EXPECT_EQ(labelText(zero.getWidget()), "?0?"); // no blank substitution for toggles
}

TEST_F(ButtonTest, ArrowDirections)
{
    // The letters are case-sensitive: 'u' is not 'U' and falls back to right, as the unknown 'X'
    // does.
    struct Case {
        char letter;
        unsigned char direction;
    } cases[] = {{'U', XmARROW_UP},    {'D', XmARROW_DOWN},  {'L', XmARROW_LEFT},
                 {'R', XmARROW_RIGHT}, {'X', XmARROW_RIGHT}, {'u', XmARROW_RIGHT}};
    for (const Case &c : cases) {
        MotifArrowButton a(top, "arrow", c.letter, record, &data1);
        EXPECT_TRUE(XmIsArrowButton(a.getWidget()));
        unsigned char d = 0;
        XtVaGetValues(a.getWidget(), XmNarrowDirection, &d, nullptr);
        EXPECT_EQ(d, c.direction) << c.letter;
    }
}

// The pixmaps a picture button shows, and the 24-bit pixels of a pixmap.
struct Faces {
    // Tells whether the widget draws its pixmap or its string. The pixmap resources alone do not
    // show which is in use.
    unsigned char type;
    Pixmap label, insensitive, armed;
};
Faces faces(Widget w)
{
    Faces f{};
    XtVaGetValues(w, XmNlabelType, &f.type, XmNlabelPixmap, &f.label, XmNlabelInsensitivePixmap, &f.insensitive,
                  XmNarmPixmap, &f.armed, nullptr);
    return f;
}

// Fetches a single pixel from the server as a 1 by 1 image, which costs a round trip for each
// call. The point must lie inside the pixmap, and the image is freed here.
unsigned long pixelAt(Display *d, Pixmap p, int x, int y)
{
    XImage *image = XGetImage(d, p, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return value;
}

TEST_F(ButtonTest, IconButtonPicturesAndTheirRelease)
{
    // The list records releases in order and is shared by the tests, so it is emptied before
    // anything is compared with it.
    freedPixmaps.clear();
    // An unknown icon name still yields a usable picture, as the non-zero pixmap below requires.
    MotifIconButton *one = new MotifIconButton(top, "one", "NoSuchIcon", app, record, &data1);
    ASSERT_NE(one->normalPixmap, 0u);
    Faces f = faces(one->getWidget());
    EXPECT_EQ(f.type, XmPIXMAP);
    EXPECT_EQ(f.label, one->normalPixmap);
    EXPECT_EQ(f.insensitive, one->normalPixmap);
    XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
    XtCallCallbacks(one->getWidget(), XmNactivateCallback, &cbs);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, &data1);

    // Remembered before the change, because setNormalIcon gives this pixmap back and puts a new
    // one in the member.
    Pixmap old = one->normalPixmap;
    one->setNormalIcon("Other");
    EXPECT_EQ(freedPixmaps, std::vector<Pixmap>{old});
    EXPECT_EQ(faces(one->getWidget()).label, one->normalPixmap);
    Pixmap current = one->normalPixmap;
    delete one;
    // The normal picture also served as the insensitive one, yet it appears once in the list: a
    // shared pixmap must be freed a single time.
    EXPECT_EQ(freedPixmaps, (std::vector<Pixmap>{old, current}));

    // Only an armed picture: insensitive shows the normal one. Only an insensitive one: no armed picture.
    freedPixmaps.clear();
    // The names come in the order normal, armed, insensitive, and a null name means that there is
    // no such picture.
    MotifIconButton *armedOnly = new MotifIconButton(top, "armed", "n", "a", nullptr, app, nullptr, nullptr);
    f = faces(armedOnly->getWidget());
    EXPECT_EQ(f.armed, armedOnly->armedPixmap);
    EXPECT_NE(armedOnly->armedPixmap, 0u);
    EXPECT_EQ(f.insensitive, armedOnly->normalPixmap);
    EXPECT_EQ(armedOnly->insensitivePixmap, 0u);
    // Starting at 9 makes sure that the zeros checked below were really read from the widget.
    Dimension mw = 9, mh = 9;
    XtVaGetValues(armedOnly->getWidget(), XmNmarginWidth, &mw, XmNmarginHeight, &mh, nullptr);
    EXPECT_EQ(mw, 0);
    EXPECT_EQ(mh, 0);
    MotifIconButton *greyOnly = new MotifIconButton(top, "grey", "n", nullptr, "g", app, nullptr, nullptr);
    f = faces(greyOnly->getWidget());
    EXPECT_EQ(greyOnly->armedPixmap, 0u);
    EXPECT_EQ(f.armed, XmUNSPECIFIED_PIXMAP);
    EXPECT_EQ(f.insensitive, greyOnly->insensitivePixmap);
    EXPECT_NE(greyOnly->insensitivePixmap, greyOnly->normalPixmap);
    // The expected order of release: for each button the normal picture first, then its extra one,
    // and armedOnly before greyOnly. The ids are copied now because the members go with the
    // objects.
    std::vector<Pixmap> made = {armedOnly->normalPixmap, armedOnly->armedPixmap, greyOnly->normalPixmap,
                                greyOnly->insensitivePixmap};
    // The handle has to be taken before the delete, since the widget is looked at again
    // afterwards.
    Widget w = greyOnly->getWidget();
    delete armedOnly;
    delete greyOnly;
    EXPECT_EQ(freedPixmaps, made);
    EXPECT_EQ(faces(w).type, XmSTRING); // the widget lives on without the freed pictures
}

TEST_F(ButtonTest, GreyPointsFormACheckerboard)
{
    // The points wanted are those with an odd x + y, row by row. For 3 by 3 that is x = 1 in row
    // 0, x = 0 and 2 in row 1, and x = 1 in row 2. A single pixel has none.
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> points;
    } cases[] = {
        {3, 3, {{1, 0}, {0, 1}, {2, 1}, {1, 2}}},
        {2, 2, {{1, 0}, {0, 1}}},
        {1, 1, {}},
        {4, 1, {{1, 0}, {3, 0}}},
    };
    for (const Case &c : cases) {
        // Half the pixels, rounded down, is the number of odd points: 9 / 2 = 4 for 3 by 3. The
        // two extra places also keep the buffer non-empty for 1 by 1.
        std::vector<XPoint> buffer(c.width * c.height / 2 + 2);
        int n = MotifGreyPoints(c.width, c.height, buffer.data());
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < n; ++i) got.push_back({buffer[i].x, buffer[i].y});
        EXPECT_EQ(got, c.points) << c.width << "x" << c.height;
    }
}

TEST_F(ButtonTest, IconTextButtonPaintsPictureAndText)
{
    freedPixmaps.clear();
    MotifIconTextButton *b = new MotifIconTextButton(top, "backup", "NoSuchIcon", "Backup", app, record, &data2);
    // A null text is replaced by one blank, so the size formula holds for this button too.
    MotifIconTextButton *blank = new MotifIconTextButton(top, "blank", "NoSuchIcon", nullptr, app, nullptr, nullptr);
    XFontStruct *font = GetDefaultFont(b->getWidget(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(b->charWidth, font->max_bounds.width);
    EXPECT_EQ(b->fontHeight, font->max_bounds.ascent + font->max_bounds.descent);
    EXPECT_EQ(b->iconWidth, 16);
    EXPECT_EQ(b->iconHeight, 16);
    EXPECT_EQ(b->textWidth, XTextWidth(app->defaultFont, "Backup", 6));
    // The division comes before the multiplication by three, so the rounding counts: a character
    // width of 9 gives 4 and three gaps of 4 make 12, not 13.
    int half = b->charWidth / 2;
    EXPECT_EQ(b->pictureWidth, 3 * half + 16 + b->textWidth);
    EXPECT_EQ(b->pictureHeight, std::max(16, b->fontHeight));
    EXPECT_STREQ(blank->text, " ");
    EXPECT_EQ(blank->pictureWidth, 3 * half + 16 + XTextWidth(app->defaultFont, " ", 1));

    Faces f = faces(b->getWidget());
    EXPECT_EQ(f.type, XmPIXMAP);
    EXPECT_EQ(f.label, b->normalPixmap);
    EXPECT_EQ(f.insensitive, b->insensitivePixmap);
    // The whole picture shows inside the button's shadow, highlight and margins.
    Dimension width = 0, height = 0, shadow = 0, highlight = 0, marginWidth = 0, marginHeight = 0;
    Dimension marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    Boolean fill = True;
    // Shadow, highlight and the general margins lie on both sides and count twice in the sums
    // below, while the left, right, top and bottom margins count once each.
    XtVaGetValues(b->getWidget(), XtNwidth, &width, XtNheight, &height, XmNfillOnArm, &fill, XmNshadowThickness,
                  &shadow, XmNhighlightThickness, &highlight, XmNmarginWidth, &marginWidth, XmNmarginHeight,
                  &marginHeight, XmNmarginLeft, &marginLeft, XmNmarginRight, &marginRight, XmNmarginTop, &marginTop,
                  XmNmarginBottom, &marginBottom, nullptr);
    EXPECT_GE(width, b->pictureWidth + 2 * (shadow + highlight + marginWidth) + marginLeft + marginRight);
    EXPECT_GE(height, b->pictureHeight + 2 * (shadow + highlight + marginHeight) + marginTop + marginBottom);
    EXPECT_GT(shadow, 0);
    EXPECT_FALSE(fill);

    // The left margin is background; the insensitive face has the background at every odd x + y and the
    // normal face elsewhere.
    unsigned long background = app->getPixelForIndex(0);
    // Every third row of column 0 is enough to see that neither the icon nor the text starts at
    // the very edge.
    for (int y = 0; y < b->pictureHeight; y += 3)
        EXPECT_EQ(pixelAt(app->display, b->normalPixmap, 0, y), background) << y;
    // Counts the normal face's pixels that are not background. Without it, two entirely blank
    // pictures would pass the comparison below.
    int differing = 0;
    for (int y = 0; y < b->pictureHeight; ++y)
        for (int x = 0; x < b->pictureWidth; ++x) {
            unsigned long grey = pixelAt(app->display, b->insensitivePixmap, x, y);
            unsigned long normal = pixelAt(app->display, b->normalPixmap, x, y);
            // For example (1, 0) has the odd sum 1 and must be background, while (1, 1) has the
            // sum 2 and must match the normal face. ASSERT ends the test at the first wrong pixel
            // instead of reporting each one.
            if ((x + y) % 2) ASSERT_EQ(grey, background) << x << "," << y;
            else ASSERT_EQ(grey, normal) << x << "," << y;
            differing += normal != background;
        }
    EXPECT_GT(differing, 0); // picture and text were drawn

    XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
    XtCallCallbacks(b->getWidget(), XmNactivateCallback, &cbs);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, &data2);

    // This button owns three pixmaps, the icon itself and the two painted faces, released in this
    // order. The blank button is deleted only after the comparison, so its pictures do not get
    // into the list.
    std::vector<Pixmap> made = {b->iconPixmap, b->normalPixmap, b->insensitivePixmap};
    delete b;
    EXPECT_EQ(freedPixmaps, made);
    delete blank;
}

} // namespace
