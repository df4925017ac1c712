// Fields and labels in a window under mwm, driven by xdotool typing and clicks: what the integer field
// accepts and refuses and how it corrects itself when the focus leaves, the password field's stars and value,
// the text line's hooks and focus selection, the arrowed integer, the time and fixed-width displays, the
// multi-line text, the notebook's button rows and page switch, and the three-line button.
#include "guitest.h"
#include "motshell.h"
#include "client/unx/motif/mot3line.h"
#include "client/unx/motif/motdialog.h"
#include "client/unx/motif/motfixlabel.h"
#include "client/unx/motif/motnotebook.h"
#include "client/unx/motif/mottext.h"
#include <Xm/Text.h>
#include <Xm/TextF.h>

namespace {

// File-scope counters, because the callbacks are plain functions that ignore their client data.
// SetUp zeroes both, so a test sees only the calls made after its dialog was built.
int changes = 0, enters = 0;
void countChange(Widget, void *, void *) { ++changes; }
void countEnter(Widget, void *, void *) { ++enters; }

// Each test gets its own dialog with a line form. A test adds its components to the form first and
// then calls show(), which arranges them and waits for the window. Tests that only use the
// components' own methods leave show() out.
class FieldsTest : public vrktest::GuiTest {
protected:
    MotifDialogShell *dialog = nullptr;
    MotifLineForm *form = nullptr;
    void SetUp() override
    {
        vrktest::GuiTest::SetUp();
        // After a skip or a fatal failure in the base class the dialog stays null. TearDown copes
        // with that, since deleting a null pointer does nothing.
        if (IsSkipped() || HasFatalFailure()) return;
        changes = enters = 0;
        dialog = new MotifDialogShell(app, "Fields", app, 'C');
        form = dialog->getForm();
    }
    void TearDown() override
    {
        // The base class finishes first, then the dialog goes, and the pump at the end lets Xt
        // handle what the deletion left in its queue. The pump needs an application, hence the
        // test of app.
        vrktest::GuiTest::TearDown();
        delete dialog;
        if (app) vrktest::pumpApplication(app);
    }
    // Hands back the pointer with its own type, so a test can create, insert and keep a component
    // in one expression.
    template <typename T> T *add(T *component)
    {
        *form += component;
        return component;
    }
    // A failed assertion in here leaves only this helper. The calling test runs on, with the
    // failure recorded.
    void show(int width = 500, int height = 400)
    {
        form->addSpace(1);
        form->Arrange(-2);
        dialog->manageAt(100, 100, width, height);
        ASSERT_TRUE(waitViewable(dialog->getShell()));
    }
    // Reads both kinds of Motif text widget, which need different calls. Either call returns a
    // copy that the caller must release with XtFree, so it is moved into a std::string first. A
    // null result reads as the empty string.
    static std::string textOf(Widget w)
    {
        char *t = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
        std::string s = t ? t : "";
        XtFree(t);
        return s;
    }
    // The keys go to the field the way a user reaches it: a click into it, then the End key.
    void typeInto(MotifComponent *field, const std::vector<std::string> &keys, const std::string &text)
    {
        // The order matters: the click gives the field the focus, the keys then place the cursor,
        // and the text goes in there. With "12" in the field, End and Left put the cursor between
        // the digits, so a typed "5" makes "152". Empty keys or text are skipped.
        ASSERT_TRUE(clickWidget(field->getWidget()));
        if (!keys.empty()) { ASSERT_TRUE(key(keys)); }
        if (!text.empty()) { ASSERT_TRUE(type(text)); }
    }
};

TEST_F(FieldsTest, IntegerFieldAcceptsOnlyASignAndDigitsAndCorrectsItselfWhenTheFocusLeaves)
{
    // Of the three components here only this one reports to countChange, so the counter checked
    // after the loop speaks for this field alone.
    MotifIntField *field = add(new MotifIntField(form, "number", 10, 12, countChange, nullptr));
    MotifIntField *ranged = add(new MotifIntField(form, "ranged", 10, 0, nullptr, nullptr));
    ranged->setRangeCheck(1);
    ranged->setMinimum(1);
    ranged->setMaximum(10);
    MotifTextLine *elsewhere = add(new MotifTextLine(form, "elsewhere", nullptr, nullptr));
    show();
    EXPECT_EQ(textOf(field->getWidget()), "12");
    // One row is one visit to a field. The typed characters are filtered at once, which gives the
    // shown text, while the range and the spelling of the number are settled only when the focus
    // goes. "99" in the field limited to 1 to 10 therefore stays "99" until then and ends as "10".
    struct Case {
        const char *what;
        MotifIntField *field;
        const char *start;             // set before the keys
        std::vector<std::string> keys; // pressed after the click
        const char *typed;
        const char *shown;     // while the focus is in the field
        const char *corrected; // once the focus has left it
        int number;
    } cases[] = {
        {"a digit in the middle", field, "12", {"End", "Left"}, "5", "152", "152", 152},
        {"a letter is refused", field, "12", {"End", "Left"}, "a", "12", "12", 12},
        {"a plus is refused", field, "12", {"End"}, "+", "12", "12", 12},
        {"a minus first", field, "", {}, "-", "-", "0", 0},
        {"a second minus is refused", field, "", {}, "--7", "-7", "-7", -7},
        {"a minus after a digit is refused", field, "3", {"End"}, "-", "3", "3", 3},
        {"blanks and points are refused", field, "1", {"End"}, " .2", "12", "12", 12},
        {"leading zeros go", field, "", {}, "007", "007", "7", 7},
        {"minus zero goes", field, "", {}, "-0", "-0", "0", 0},
        {"over the maximum while typing", ranged, "", {}, "99", "99", "10", 10},
        {"under the minimum", ranged, "", {}, "0", "0", "1", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The qualified call takes the plain text line's setText. The integer field's own version
        // turns its argument into a valid number, so it could not be relied on to leave a start
        // text such as "" as it is.
        c.field->MotifTextLine::setText(c.start);
        typeInto(c.field, c.keys, c.typed);
        EXPECT_EQ(textOf(c.field->getWidget()), c.shown);
        // The click moves the focus away, which triggers the correction. The uncorrected text has
        // to be read before this line.
        ASSERT_TRUE(clickWidget(elsewhere->getWidget()));
        EXPECT_EQ(textOf(c.field->getWidget()), c.corrected);
        // The number is read last because getInt applies the range itself. Reading the text first
        // shows that the loss of focus did the correction.
        EXPECT_EQ(c.field->getInt(), c.number);
    }
    EXPECT_GT(changes, 0);
    // Pasting a text with a blank inside is refused as a whole.
    field->MotifTextLine::setText("5");
    // The three characters arrive as one change after the "5", and one bad character refuses them
    // all. Typed keys are judged one by one, which is why " .2" typed after "1" in the cases above
    // still leaves "12".
    XmTextFieldInsert(field->getWidget(), 1, const_cast<char *>("1 2"));
    EXPECT_EQ(textOf(field->getWidget()), "5");
}

TEST_F(FieldsTest, IntegerFieldRulesOfTheProgram)
{
    MotifIntField *f = add(new MotifIntField(form, "f", 6, 42, nullptr, nullptr));
    f->setMinimum(1);
    f->setMaximum(10);
    EXPECT_EQ(textOf(f->getWidget()), "42"); // shown as given, whatever range comes later
    f->setInt(500);
    EXPECT_EQ(textOf(f->getWidget()), "500"); // no range check yet
    f->setRangeCheck(1);
    f->setInt(0);
    EXPECT_EQ(textOf(f->getWidget()), "1");
    f->setInt(11);
    EXPECT_EQ(textOf(f->getWidget()), "10");
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number. That gives -7, which the range then raises to 1.
    f->setText("  -7 apples");
    EXPECT_EQ(textOf(f->getWidget()), "1");
    f->setRangeCheck(0);
    // With the range check off only the limits of int remain, so a number too large ends at the
    // largest int instead of wrapping.
    f->setText("99999999999");
    EXPECT_EQ(textOf(f->getWidget()), "2147483647");
    // A null text is ignored and the old number stays.
    f->setText(nullptr);
    EXPECT_EQ(textOf(f->getWidget()), "2147483647");
    // A new minimum is not applied until the next normalisation.
    f->setRangeCheck(1);
    f->setMinimum(1);
    f->setMaximum(10);
    f->setInt(2);
    f->setMinimum(5);
    EXPECT_EQ(textOf(f->getWidget()), "2");
    // The text still says 2, but getInt normalises before it answers and so raises the 2 to the
    // new minimum of 5.
    EXPECT_EQ(f->getInt(), 5);
    // An adjust hook has the last word, whatever the range.
    f->setAdjustCB([](char *text, void *) { strcpy(text, "31"); }, nullptr);
    // The hook overwrites the text in place. Its 31 lies above the maximum of 10 and still stands,
    // so no range check follows it.
    EXPECT_EQ(f->getInt(), 31);
    EXPECT_EQ(textOf(f->getWidget()), "31");
    // The minimum above the maximum: every value ends as the maximum.
    f->setAdjustCB(nullptr, nullptr);
    f->setMinimum(20);
    // The 3 ends at 10, not 20: the maximum prevails over the minimum when the two contradict each
    // other.
    f->setInt(3);
    EXPECT_EQ(textOf(f->getWidget()), "10");
}

TEST_F(FieldsTest, ArrowsStepTheNumberWithinTheRange)
{
    MotifArrowedInt *arrowed = add(new MotifArrowedInt(form, "count", 5, 9, nullptr, nullptr));
    arrowed->setRangeCheck(1);
    arrowed->setMinimum(0);
    arrowed->setMaximum(10);
    show();
    // Starting from 9, the second click up must change nothing. The click down then proves that no
    // hidden count ran past the limit: from 11 it would have shown 10 instead of 9.
    struct Case {
        MotifArrowButton *arrow;
        const char *shown;
    } cases[] = {{arrowed->upArrow, "10"}, {arrowed->upArrow, "10"}, {arrowed->downArrow, "9"}};
    for (const Case &c : cases) {
        ASSERT_TRUE(clickWidget(c.arrow->getWidget()));
        EXPECT_EQ(textOf(arrowed->intField->getWidget()), c.shown);
    }
    arrowed->setRangeCheck(0);
    arrowed->setInt(2147483647);
    // Called directly, without a click. The range check is off, so what keeps the number from
    // overflowing here is the step itself.
    arrowed->UpCB();
    EXPECT_EQ(arrowed->getInt(), 2147483647);
}

TEST_F(FieldsTest, PasswordFieldShowsStarsAndKeepsTheCharacters)
{
    MotifTextPassword *password = add(new MotifTextPassword(form, "password", 20, nullptr, nullptr));
    MotifTextLine *elsewhere = add(new MotifTextLine(form, "elsewhere", nullptr, nullptr));
    show();
    typeInto(password, {}, "hello");
    EXPECT_EQ(textOf(password->getWidget()), "*****");
    EXPECT_STREQ(password->getPassword(), "hello");
    // The hook shows what the screen shows: stars.
    EXPECT_EQ(tree().first("password")->value(), "*****");
    // Deleting the second character.
    ASSERT_TRUE(key({"Home", "Right", "Delete"}));
    // Home and Right put the cursor behind the "h", so Delete takes the "e". The stored characters
    // must lose the one at the same position as the star that went.
    EXPECT_EQ(textOf(password->getWidget()), "****");
    EXPECT_STREQ(password->getPassword(), "hllo");
    // Two selected stars in the middle replaced by one typed character.
    XmTextFieldSetSelection(password->getWidget(), 1, 3, CurrentTime);
    ASSERT_TRUE(type("Z"));
    EXPECT_STREQ(password->getPassword(), "hZo");
    char cut[4];
    // The size counts the terminating null, so 3 leaves room for two characters. With size 0 not
    // even the null is written.
    password->getPassword(cut, 3);
    EXPECT_STREQ(cut, "hZ");
    password->getPassword(cut, 0); // nothing
    // Thirty characters pasted into an empty field grow the buffer to 40.
    password->clearLine();
    EXPECT_EQ(textOf(password->getWidget()), "");
    EXPECT_STREQ(password->getPassword(), "");
    XmTextFieldInsert(password->getWidget(), 0, const_cast<char *>("abcdefghijklmnopqrstuvwxyz0123"));
    EXPECT_EQ(textOf(password->getWidget()), std::string(30, '*'));
    EXPECT_EQ(password->capacity, 40);
    EXPECT_STREQ(password->getPassword(), "abcdefghijklmnopqrstuvwxyz0123");
    password->clearLine();
    password->clearLine(); // an empty field: nothing
    ASSERT_TRUE(clickWidget(elsewhere->getWidget()));
}

TEST_F(FieldsTest, TextLineHooksAndTheSelectionOnFocus)
{
    MotifTextLine *initial = add(new MotifTextLine(form, "initial", countChange, nullptr, -12));
    MotifTextLine *word = add(new MotifTextLine(form, "word", nullptr, nullptr));
    show();
    EXPECT_EQ(textOf(initial->getWidget()), "-12");
    // Checked before anything else touches the field, since the constructor's text must not reach
    // the change callback.
    EXPECT_EQ(changes, 0); // the initial text is no change
    word->setText("apple");
    word->setText(nullptr);
    EXPECT_EQ(textOf(word->getWidget()), "apple");
    // Tabbing in selects all five letters; the first key typed replaces them.
    ASSERT_TRUE(clickWidget(initial->getWidget()));
    ASSERT_TRUE(key({"Tab"}));
    XmTextPosition left = 0, right = 0;
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(word->getWidget(), &left, &right));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 5);
    EXPECT_EQ(XmTextFieldGetInsertionPosition(word->getWidget()), 0);
    // Besides calling nothing, this Return must leave the selection alone, because the word typed
    // below has to replace "apple". The later count of 1 covers both presses of Return.
    ASSERT_TRUE(key({"Return"})); // no Enter hook: nothing
    word->setEnterKeyCallback(countEnter, nullptr);
    ASSERT_TRUE(type("pear"));
    ASSERT_TRUE(key({"Return"}));
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(textOf(word->getWidget()), "pear");
    // Filled with a visible character so that a missing terminator would show up in the
    // comparisons.
    char buffer[8] = "zzzzzzz";
    word->setText("eightchr");
    // As with the password, the size includes the null: 5 gives four characters, 1 gives an empty
    // string and 0 leaves the buffer untouched.
    word->getText(buffer, 5);
    EXPECT_STREQ(buffer, "eigh");
    word->getText(buffer, 1);
    EXPECT_STREQ(buffer, "");
    strcpy(buffer, "keep");
    word->getText(buffer, 0);
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(FieldsTest, TimeAndFixedWidthDisplays)
{
    auto *time = add(new MotifTimeDisplay(form, "elapsed", 0, 'L'));
    auto *ratio = add(new MotifFixedLabel(form, "ratio", "^0^0^0 %", "  0 %", 'R'));
    auto *count = add(new MotifFixedIntDisplay(form, "count", 42, 4, 0, 'L'));
    add(new MotifFixedIntDisplay(form, "zeros", 42, 4, 1, 'L'));
    auto *wide = add(new MotifFixedIntDisplay(form, "wide", 7, 25, 0, 'L'));
    auto *empty = add(new MotifFixedLabel(form, "empty", 'L'));
    show();
    // Puts a display's text together from its cells, which are named "ratio:0", "ratio:1" and so
    // on, until a number is not found. A cell with an empty label counts as a blank, so padding
    // stays visible in the result. The tree is fetched anew on each call, as it shows only one
    // moment.
    auto shown = [&](const char *name) {
        std::string s;
        vrktest::UiTree now = tree();
        for (int i = 0;; ++i) {
            const vrktest::UiWidget *cell = now.first(std::string(name) + ":" + std::to_string(i));
            if (!cell) return s;
            s += cell->label().empty() ? std::string(" ") : cell->label();
        }
    };
    struct Case {
        // A -9 in the second place selects the call that takes seconds alone. 3723 seconds are 1
        // hour, 2 minutes and 3 seconds. 359999 is the last value that fits, and whatever is
        // negative, larger or has 60 minutes shows as "99:59:59".
        int set[3]; // seconds, or hours, minutes and seconds; -9 unused
        const char *text;
    } times[] = {
        {{3723, -9, -9}, " 1:02:03"}, {{359999, -9, -9}, "99:59:59"}, {{360000, -9, -9}, "99:59:59"},
        {{-5, -9, -9}, "99:59:59"},   {{1, 60, 0}, "99:59:59"},       {{0, 0, 5}, " 0:00:05"},
        {{5, -9, -9}, " 0:00:05"},    {{100, 0, 0}, "99:59:59"},
    };
    EXPECT_EQ(shown("elapsed"), " 0:00:00");
    for (const Case &c : times) {
        if (c.set[1] == -9) time->setTime(c.set[0]);
        else time->setTime(c.set[0], c.set[1], c.set[2]);
        settle(30);
        EXPECT_EQ(shown("elapsed"), c.text) << c.set[0];
    }

    // Each "^0" of the format makes one cell as wide as the widest digit, while the blank and the
    // percent sign get cells of their own width. Three digits and two fixed characters make five
    // cells, and changing digits never shift their neighbours.
    EXPECT_EQ(ratio->cellCount, 5);
    EXPECT_EQ(shown("ratio"), "  0 %");
    EXPECT_EQ(ratio->cellWidths[0], ratio->widestDigit);
    EXPECT_EQ(ratio->cellWidths[3], XTextWidth(ratio->font, " ", 1));
    EXPECT_EQ(ratio->cellWidths[4], XTextWidth(ratio->font, "%", 1));
    // Only the cells whose character changes get a new label.
    XmString before[5];
    // Motif hands out a copy of the label string, so the strings collected here are freed in the
    // loop below.
    for (int i = 0; i < 5; ++i) XtVaGetValues(ratio->cellLabels[i]->getWidget(), XmNlabelString, &before[i], nullptr);
    char text[16];
    snprintf(text, sizeof text, "%3d %%", 100);
    ratio->setLabel(text);
    EXPECT_EQ(shown("ratio"), "100 %");
    for (int i = 0; i < 5; ++i) {
        XmString now = nullptr;
        XtVaGetValues(ratio->cellLabels[i]->getWidget(), XmNlabelString, &now, nullptr);
        // Going from "  0 %" to "100 %" changes cells 0 and 1 only, since the third cell holds a
        // "0" both times.
        EXPECT_EQ(XmStringCompare(now, before[i]) == False, i < 2) << i;
        XmStringFree(now);
        XmStringFree(before[i]);
    }
    // Text beyond the last cell is cut off. A shorter text is filled up with blanks, so nothing of
    // the previous one remains.
    ratio->setLabel("1234567");
    EXPECT_EQ(shown("ratio"), "12345");
    ratio->setLabel("9");
    EXPECT_EQ(shown("ratio"), "9    ");
    // Right alignment: the cells end at the right edge of the row.
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *row = t.first("ratio"), *last = t.first("ratio:4"), *first = t.first("elapsed:0");
    // One pixel stays free at the edge of the row: on the right for the display aligned 'R', on
    // the left for the one aligned 'L'.
    EXPECT_EQ(last->x + last->width, row->x + row->width - 1);
    EXPECT_EQ(first->x, t.first("elapsed")->x + 1);

    EXPECT_EQ(shown("count"), "  42");
    EXPECT_EQ(shown("zeros"), "0042");
    // Too long a number loses its last digits, not its first, just as a label does. The requested
    // width itself is limited too: 25 places become 20 cells.
    count->setInt(123456);
    EXPECT_EQ(shown("count"), "1234");
    EXPECT_EQ(wide->cellCount, 20);
    // A display without format yet: nothing to show, nothing to colour; a second format changes nothing.
    empty->setLabel("x");
    empty->setForegroundColor(app->getPixelForIndex(2));
    EXPECT_EQ(empty->cellLabels, nullptr);
    ratio->setFormat("^0", "1");
    EXPECT_EQ(ratio->cellCount, 5);
    ratio->setForegroundColor(app->getPixelForIndex(4));
    Pixel fg = 0;
    XtVaGetValues(ratio->cellLabels[2]->getWidget(), XmNforeground, &fg, nullptr);
    EXPECT_EQ(fg, app->getPixelForIndex(4));
}

TEST_F(FieldsTest, NotebookButtonRowsAndPageSwitch)
{
    auto *book = add(new MotifNoteBook(form, "prefs", 5));
    for (int i = 0; i < 5; ++i) {
        MotifLineForm *page = book->getPageForm(i);
        ASSERT_NE(page, nullptr);
        std::string text = "Page " + std::to_string(i) + " content";
        *page += new MotifLabel(page, "content", text.c_str());
        // The extra two-line label makes page 1 the largest, without which the size comparison at
        // the end would prove nothing.
        if (i == 1) *page += new MotifLabel(page, "tall", "a\nb");
    }
    EXPECT_EQ(book->getPageForm(5), nullptr);
    EXPECT_EQ(book->getPageForm(-1), nullptr);
    book->Arrange();
    book->setPageButton(3, "Third");
    book->setPageButton(9, "none");
    show(600, 500);
    vrktest::UiTree t = tree();
    // Buttons 0, 2, 4 above in three equal cells, 1 and 3 below in two.
    const vrktest::UiWidget *b[5];
    // Pages count from 0, and the even ones have their buttons in the upper row. Two buttons share
    // the width that three share above, so the lower ones are wider.
    for (int i = 0; i < 5; ++i) {
        b[i] = t.first("prefs:button:" + std::to_string(i));
        ASSERT_NE(b[i], nullptr) << i;
    }
    EXPECT_EQ(b[0]->label(), "0");
    EXPECT_EQ(b[3]->label(), "Third");
    EXPECT_EQ(b[0]->y, b[2]->y);
    EXPECT_EQ(b[2]->y, b[4]->y);
    EXPECT_EQ(b[1]->y, b[3]->y);
    EXPECT_GT(b[1]->y, b[0]->y);
    EXPECT_NEAR(b[0]->width, b[2]->width, 1); // equal cells, but for the rounding of positions
    EXPECT_NEAR(b[1]->width, b[3]->width, 1);
    EXPECT_GT(b[1]->width, b[0]->width);
    EXPECT_NE(t.first("prefs:topbuttons/prefs:button:4"), nullptr);
    // No page until one is chosen; then the pressed button looks sunk.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(t.first("prefs:page:" + std::to_string(i))->visible);
    // Numbers outside 0 to 4 are ignored, and an activePage of -1 means that no page is shown.
    book->setActivePage(5);
    book->setActivePage(-1);
    EXPECT_EQ(book->activePage, -1);
    book->setActivePage(2);
    settle();
    ASSERT_TRUE(clickWidget(book->pageTable[3].pageButton->getWidget()));
    EXPECT_EQ(book->activePage, 3);
    // The tree is a snapshot, so it is fetched again after the click. The pointers in b came from
    // the tree replaced here and must not be used from now on.
    t = tree();
    EXPECT_FALSE(t.first("prefs:page:2")->visible);
    const vrktest::UiWidget *page3 = t.first("prefs:page:3"), *container = t.first("prefs:pageform");
    EXPECT_TRUE(page3->visible);
    EXPECT_EQ(page3->x, container->x);
    EXPECT_EQ(page3->y, container->y);
    // The sunk look comes from the shadow colours: the active button has the dark and light edges
    // exchanged, and the button left behind must have its own back.
    Pixel top2 = 0, top3 = 0;
    XtVaGetValues(book->pageTable[2].pageButton->getWidget(), XmNtopShadowColor, &top2, nullptr);
    XtVaGetValues(book->pageTable[3].pageButton->getWidget(), XmNtopShadowColor, &top3, nullptr);
    EXPECT_EQ(top2, book->topShadowColor);
    EXPECT_EQ(top3, book->bottomShadowColor);
    // The first appearance gave every page the size of the largest.
    EXPECT_EQ(book->sizePending, 0);
    Dimension w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    XtVaGetValues(book->getPageForm(0)->getWidget(), XtNwidth, &w0, XtNheight, &h0, nullptr);
    XtVaGetValues(book->getPageForm(1)->getWidget(), XtNwidth, &w1, XtNheight, &h1, nullptr);
    EXPECT_EQ(w0, w1);
    EXPECT_EQ(h0, h1);
    // Showing the page shown changes nothing.
    book->setActivePage(3);
    EXPECT_EQ(book->activePage, 3);
    // Choosing the active page again must not exchange the shadow colours a second time, which
    // would make its button look raised.
    XtVaGetValues(book->pageTable[3].pageButton->getWidget(), XmNtopShadowColor, &top3, nullptr);
    EXPECT_EQ(top3, book->bottomShadowColor);
}

int pressedData = 0;
// Copies the int behind the client data, so the value tells which pointer was registered when the
// button was clicked.
void press(Widget, void *data, void *) { pressedData = *static_cast<int *>(data); }

TEST_F(FieldsTest, ThreeLineButton)
{
    // Static because the buttons keep these addresses until TearDown deletes the dialog, after the
    // test body has returned.
    static int first = 1, second = 2;
    auto *plain = add(new Motif3LinePushButton(form, "plain", "Back up", "files to the server", "now", press, &first));
    auto *icon = add(new Motif3LinePushButton(form, "icon", app, "default", 11, 12, 13, press, &first));
    show();
    EXPECT_EQ(vrktest::labelText(plain->labels[1]->getWidget()), "files to the server");
    EXPECT_EQ(vrktest::labelText(icon->labels[2]->getWidget()), "?13?");
    // Lines count from 0 to 2, and numbers outside that are ignored.
    plain->setText(3, "no");
    plain->setText(-1, "no");
    plain->setText(2, "later");
    EXPECT_EQ(vrktest::labelText(plain->labels[2]->getWidget()), "later");
    // The labels stand to the right of the button.
    int bx, by, bw, bh, lx, ly, lw, lh;
    rootBox(icon->buttonP->getWidget(), &bx, &by, &bw, &bh);
    rootBox(icon->labels[0]->getWidget(), &lx, &ly, &lw, &lh);
    EXPECT_GE(lx, bx + bw);
    ASSERT_TRUE(clickWidget(icon->buttonP->getWidget()));
    EXPECT_EQ(pressedData, 1);
    icon->setCallback(press, &second);
    ASSERT_TRUE(clickWidget(icon->buttonP->getWidget()));
    EXPECT_EQ(pressedData, 2);
}

TEST_F(FieldsTest, MultiLineTextAppendsAtItsEnd)
{
    auto *text = add(new MotifText(form, "log", 0));
    show();
    // The result is the position at the end of the whole text, not the length added: 5 after
    // "abcd\n", then 8. A length of -1 takes the string up to its null.
    EXPECT_EQ(text->appendText("abcd\n", -1), 5);
    EXPECT_EQ(text->appendText("efg", -1), 8);
    EXPECT_EQ(textOf(text->getTextWidget()), "abcd\nefg");
    EXPECT_EQ(XmTextGetInsertionPosition(text->getTextWidget()), 8);
    text->appendText("\n", -1);
    // The user cannot edit the text, yet appendText still works on it.
    Boolean editable = True;
    XtVaGetValues(text->getTextWidget(), XmNeditable, &editable, nullptr);
    EXPECT_FALSE(editable);
    EXPECT_EQ(XtParent(text->getTextWidget()), text->getWidget());
    for (int i = 0; i < 40; ++i) text->appendText("line\n", -1);
    text->scrollToLine(1);
    EXPECT_EQ(XmTextGetTopCharacter(text->getTextWidget()), 0);
    EXPECT_EQ(XmTextGetInsertionPosition(text->getTextWidget()), 0);
    text->scrollToLine(3);
    EXPECT_EQ(XmTextGetTopCharacter(text->getTextWidget()), 9); // after "abcd\nefg\n"
    EXPECT_EQ(XmTextGetInsertionPosition(text->getTextWidget()), 9);
}

} // namespace

namespace {
TEST_F(FieldsTest, NotebookPageAreaShowsAWholePageUpToItsLimits)
{
    struct Case {
        int width, height;
        bool limited;
        bool narrow; // narrower than the rows of page buttons: the area keeps the rows' width, and its height
    } cases[] = {{500, 400, false, false}, {1200, 900, true, false}, {160, 400, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // Every round builds a dialog of its own, which goes at the end of the round. The
        // fixture's dialog is not shown in this test.
        MotifDialogShell d(app, "Book", app, 'C');
        auto *book = new MotifNoteBook(d.getForm(), "book", 2);
        *d.getForm() += book;
        for (int i = 0; i < 2; ++i) {
            MotifLineForm *page = book->getPageForm(i);
            auto *label = new MotifLabel(page, "sized", "x");
            // Without this the label could shrink to fit its "x" and lose the size set next.
            label->allowRecomputeSize(0);
            // The second page is the larger one in one direction each.
            XtVaSetValues(label->getWidget(), XtNwidth, i ? c.width - 100 : c.width, XtNheight,
                          i ? c.height : c.height - 100, nullptr);
            *page += label;
        }
        book->Arrange();
        book->setActivePage(0);
        d.getForm()->Arrange(0);
        d.manageAt(20, 20, -1, -1);
        ASSERT_TRUE(waitViewable(d.getShell()));
        settle(200);
        EXPECT_EQ(book->sizePending, 0);
        // The 20 pixels stand in only where the scrolled window has no such bar to measure.
        Dimension pageWidth = 0, pageHeight = 0, areaWidth = 0, areaHeight = 0, barWidth = 20, barHeight = 20;
        XtVaGetValues(book->getPageForm(1)->getWidget(), XtNwidth, &pageWidth, XtNheight, &pageHeight, nullptr);
        // The first case has pages of 500x300 and 400x400. Both must become 500x400, the largest
        // width joined with the largest height.
        EXPECT_EQ(pageWidth, c.width);
        EXPECT_EQ(pageHeight, c.height);
        Widget horizontal = nullptr, vertical = nullptr;
        XtVaGetValues(book->scrolledWindow->getWidget(), XtNwidth, &areaWidth, XtNheight, &areaHeight,
                      XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar, &vertical, nullptr);
        if (vertical) XtVaGetValues(vertical, XtNwidth, &barWidth, nullptr);
        if (horizontal) XtVaGetValues(horizontal, XtNheight, &barHeight, nullptr);
        if (c.limited) {
            // The area may take at most 1024 by 614 pixels, so the page of 1200x900 is limited in
            // both directions. The smaller pages fit and get room for the scroll bars on top of
            // their own size.
            EXPECT_EQ(areaWidth, 1280 * 80 / 100);
            EXPECT_EQ(areaHeight, 1024 * 60 / 100);
        } else {
            if (c.narrow) EXPECT_GT(areaWidth, c.width + barWidth);
            else EXPECT_EQ(areaWidth, c.width + barWidth);
            EXPECT_EQ(areaHeight, c.height + barHeight);
        }
        // Later structure events leave the sizes alone.
        book->setActivePage(1);
        settle(100);
        XtVaGetValues(book->getPageForm(0)->getWidget(), XtNwidth, &pageWidth, nullptr);
        EXPECT_EQ(pageWidth, c.width);
    }
}

TEST_F(FieldsTest, TheHookNamesTheIconOfAPicture)
{
    add(new MotifIcon(form, "picture", "default", app));
    show();
    EXPECT_EQ(tree().first("picture")->get("icon"), "default");
}
} // namespace
