// Text labels on real widgets: the text shown and the text remembered, alignment by letter, message
// numbers, colour and the recompute-size switch; picture labels and the release of their pixmaps.
#include "motshell.h"
#include <Xm/Form.h>
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/Label.h>
#include <string>
#include <vector>

namespace {

using vrktest::freedPixmaps;
using vrktest::labelText;

// The form under the labels is made anew for each test. Labels are locals of the test body or
// deleted in it, so they are gone before TearDown deletes the form they were built on.
class LabelTest : public vrktest::ShellTest {
protected:
    // The labels' parent: a component over a form.
    MotifComponent *form = nullptr;
    void SetUp() override
    {
        ShellTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so it has to be asked for
        // here. The form then stays null, and deleting null in TearDown does nothing.
        if (IsSkipped()) return;
        form = new MotifComponent("form");
        form->setWidget(XmCreateForm(shell, const_cast<char *>("form"), nullptr, 0));
        form->manage();
    }
    void TearDown() override
    {
        // The form goes first, while what the base class set up is still there.
        delete form;
        ShellTest::TearDown();
    }
};

unsigned char alignmentOf(Widget w)
{
    // The type has to match the resource: XtVaGetValues copies as many bytes as the resource has,
    // and Motif keeps an alignment in an unsigned char.
    unsigned char a = 0;
    XtVaGetValues(w, XmNalignment, &a, nullptr);
    return a;
}

TEST_F(LabelTest, ConstructorsShowTheirTextWithoutKeepingIt)
{
    MotifLabel raw(form->getWidget(), "raw", "on a widget");
    MotifLabel plain(form, "plain", "plain text");
    MotifLabel numbered(form, "numbered", 4711, 'L');
    MotifLabel unnamed(form, nullptr, nullptr);
    for (MotifLabel *l : {&raw, &plain, &numbered, &unnamed}) {
        ASSERT_NE(l->getWidget(), nullptr);
        EXPECT_EQ(XtParent(l->getWidget()), form->getWidget());
        EXPECT_TRUE(XtIsManaged(l->getWidget()));
        EXPECT_TRUE(XmIsLabel(l->getWidget()));
        // The constructors only show their text. The remembered text that getLabel returns is
        // filled by setLabel and stays empty until then.
        EXPECT_STREQ(l->getLabel(), "");
    }
    EXPECT_STREQ(XtName(plain.getWidget()), "plain");
    EXPECT_EQ(labelText(raw.getWidget()), "on a widget");
    EXPECT_EQ(labelText(plain.getWidget()), "plain text");
    // A number without a text shows the fallback of MotifMessage, the number between question
    // marks.
    EXPECT_EQ(labelText(numbered.getWidget()), "?4711?");
    EXPECT_EQ(labelText(unnamed.getWidget()), "");
}

TEST_F(LabelTest, AlignmentByLetter)
{
    MotifLabel reference(form, "reference", "x");
    // The default is read from a label made without a letter, so the cases below need not assume
    // which alignment Motif picks.
    unsigned char motifDefault = alignmentOf(reference.getWidget());
    struct Case {
        char letter;
        // Only the capitals L, C and R choose an alignment. An unknown letter, a small one and 0
        // leave the label as Motif made it.
        unsigned char alignment;
    } cases[] = {{'L', XmALIGNMENT_BEGINNING}, {'C', XmALIGNMENT_CENTER}, {'R', XmALIGNMENT_END},
                 {'X', motifDefault},          {'l', motifDefault},       {0, motifDefault}};
    for (const Case &c : cases) {
        MotifLabel byText(form, "t", "text", c.letter);
        MotifLabel byNumber(form, "n", 12, c.letter);
        EXPECT_EQ(alignmentOf(byText.getWidget()), c.alignment) << c.letter;
        EXPECT_EQ(alignmentOf(byNumber.getWidget()), c.alignment) << c.letter;
    }
}

TEST_F(LabelTest, SetLabelShowsTheFirstLineAndKeepsAll)
{
    MotifLabel l(form, "status", "start");
    // The part up to the first newline is shown and the whole is remembered: "first\nsecond" shows
    // "first", and a text that begins with a newline shows nothing.
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"one line", "one line"},
        {"first\nsecond", "first"},
        {"\nafter an empty first line", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        l.setLabel(c.text.c_str());
        EXPECT_EQ(labelText(l.getWidget()), c.shown) << c.text;
        EXPECT_EQ(l.getLabel(), c.text);
    }
    l.setLabel(99);
    // Unlike the constructor that takes a number, setLabel with a number also remembers the text
    // it found.
    EXPECT_STREQ(l.getLabel(), "?99?");
    EXPECT_EQ(labelText(l.getWidget()), "?99?");
    // A text beyond the buffer is kept cut at its size.
    std::string longText(3000, 'w');
    l.setLabel(longText.c_str());
    // One place of the buffer is taken by the closing zero. The 3000 letters reach the cut only as
    // long as MOTIF_LABEL_TEXT is not above 3000.
    EXPECT_EQ(std::string(l.getLabel()), std::string(MOTIF_LABEL_TEXT - 1, 'w'));
    l.setLabel(static_cast<const char *>(nullptr));
    // Null counts as an empty text and must also wipe the long one remembered just before.
    EXPECT_STREQ(l.getLabel(), "");
}

TEST_F(LabelTest, ColourAndRecomputeSize)
{
    MotifLabel l(form, "coloured", "text");
    l.setForegroundColor(app->getPixelForIndex(13));
    Pixel fg = 0;
    XtVaGetValues(l.getWidget(), XmNforeground, &fg, nullptr);
    EXPECT_EQ(fg, app->getPixelForIndex(13));

    Boolean recompute = False;
    XtVaGetValues(l.getWidget(), XmNrecomputeSize, &recompute, nullptr);
    EXPECT_TRUE(recompute);
    l.allowRecomputeSize(0);
    XtVaGetValues(l.getWidget(), XmNrecomputeSize, &recompute, nullptr);
    EXPECT_FALSE(recompute);
    Dimension before = 0, after = 0;
    XtVaGetValues(l.getWidget(), XtNwidth, &before, nullptr);
    l.setLabel("a much longer text than before");
    XtVaGetValues(l.getWidget(), XtNwidth, &after, nullptr);
    // With the switch off, the longer text is shown in the old width. The label must not grow
    // here, or the last comparison would have no small width to start from.
    EXPECT_EQ(before, after);
    l.allowRecomputeSize(1);
    l.setLabel("another much longer text than before");
    XtVaGetValues(l.getWidget(), XtNwidth, &after, nullptr);
    // The width is compared after a further setLabel, which is what makes the label compute its
    // size again.
    EXPECT_GT(after, before);
}

// Pictures: a label shows the drawn picture; an unknown name gets the library's 16 x 16 stand-in; a new
// picture replaces the old one, which is freed; deleting the label frees its picture after the label let go.
TEST_F(LabelTest, IconShowsThePictureAndFreesItOnce)
{
    // The record of freed pixmaps is shared between tests, so it starts empty here.
    freedPixmaps.clear();
    // The icon is on the heap because the test deletes it halfway and then looks at the widget it
    // leaves behind.
    MotifIcon *icon = new MotifIcon(form, "picture", "NoSuchIconName", app);
    ASSERT_NE(icon->pixmap, 0u);
    EXPECT_EQ(icon->application, app);
    unsigned char type = 0;
    Pixmap shownPixmap = 0, insensitive = 0;
    XtVaGetValues(icon->getWidget(), XmNlabelType, &type, XmNlabelPixmap, &shownPixmap, XmNlabelInsensitivePixmap,
                  &insensitive, nullptr);
    EXPECT_EQ(type, XmPIXMAP);
    EXPECT_EQ(shownPixmap, icon->pixmap);
    // Motif keeps a separate picture for an insensitive label, so both resources have to name the
    // pixmap.
    EXPECT_EQ(insensitive, icon->pixmap);
    Window root;
    int x, y;
    unsigned w = 0, h = 0, border, depth;
    // The size is asked of the X server, which also proves that the pixmap exists there.
    ASSERT_TRUE(XGetGeometry(app->display, icon->pixmap, &root, &x, &y, &w, &h, &border, &depth));
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 16u);
    EXPECT_EQ(static_cast<int>(depth), app->screenBitsize);
    EXPECT_STREQ(icon->getLabel(), "");

    Pixmap first = icon->pixmap;
    icon->setIcon("AnotherMissingIcon");
    EXPECT_NE(icon->pixmap, 0u);
    // Exactly one release, of the replaced picture: the new one must still be alive.
    EXPECT_EQ(freedPixmaps, std::vector<Pixmap>{first});
    XtVaGetValues(icon->getWidget(), XmNlabelPixmap, &shownPixmap, nullptr);
    EXPECT_EQ(shownPixmap, icon->pixmap);

    Pixmap second = icon->pixmap;
    // The widget is noted before the delete, since the icon cannot be asked for it afterwards.
    Widget w2 = icon->getWidget();
    delete icon;
    // Each picture appears once and in the order of its release. A second release of the first one
    // would make the list longer.
    EXPECT_EQ(freedPixmaps, (std::vector<Pixmap>{first, second}));
    XtVaGetValues(w2, XmNlabelType, &type, XmNlabelPixmap, &shownPixmap, nullptr);
    EXPECT_EQ(type, XmSTRING); // the widget, which lives on with its shell, no longer shows the freed picture
    EXPECT_EQ(shownPixmap, XmUNSPECIFIED_PIXMAP);

    // Without an application nothing can be drawn: an empty text label that frees nothing.
    freedPixmaps.clear();
    MotifIcon *none = new MotifIcon(form, "none", "x", nullptr);
    EXPECT_EQ(none->pixmap, 0u);
    XtVaGetValues(none->getWidget(), XmNlabelType, &type, nullptr);
    EXPECT_EQ(type, XmSTRING);
    // Setting another name without an application must neither draw nor release the zero pixmap.
    none->setIcon("y");
    delete none;
    EXPECT_TRUE(freedPixmaps.empty());
}

} // namespace
