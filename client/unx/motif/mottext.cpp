// Text line, integer field, arrowed integer, password field and multi-line text.
#include "client/unx/motif/mottext.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/uihook.h"
#include "common/ut/strutil.h"
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Implements text entry over Motif's text widgets: a one-line field, integer and password fields
// built on it, an integer with arrows, and a multi-line text. Widget callbacks reach the object
// through static functions that take it as client data. The integer and password fields add a
// modify-verify callback, which sees an edit before the widget applies it and can refuse or alter
// it. The integer field tolerates unfinished input while the user types and brings it into
// standard form when it is read or loses the focus. The password field keeps the real characters
// itself and lets the widget hold only stars.
char *widgetName(const char *name) { return const_cast<char *>(name ? name : ""); }

// The widget's text as a copy the caller frees with XtFree; never null.
char *fetchText(Widget w)
{
    // Motif hands over an allocated copy. The empty substitute also comes from XtMalloc, so
    // callers can release either one with XtFree.
    char *text = XmTextFieldGetString(w);
    if (!text) {
        text = XtMalloc(1);
        text[0] = '\0';
    }
    return text;
}

void copyBounded(char *buffer, int size, const char *text)
{
    // A null buffer or a size below 1 is ignored here, because a negative size would turn into a
    // huge one when cast to size_t.
    if (buffer && size > 0) utCopyText(std::span<char>(buffer, static_cast<size_t>(size)), text);
}

// The number at the start of a text as "%d" reads it: blanks skipped, one sign, digits; no number gives 0.
// Digits beyond the 32-bit range give the nearer end of it.
int readNumber(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    const char *digits = p + ((*p == '-' || *p == '+') ? 1 : 0);
    // A sign without a digit gives 0, so a field holding just "-" reads as 0, while "12abc" reads
    // as 12.
    if (*digits < '0' || *digits > '9') return 0;
    // Read in 64 bits so that the range can be checked afterwards. strtoll itself stops at the
    // 64-bit ends, so even a longer run of digits lands on the proper 32-bit end.
    long long value = strtoll(p, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// One step of an arrow, held within the 32-bit range.
int stepped(int value, int step)
{
    // Widened before adding, since an int overflow is undefined. One step up from 2147483647 stays
    // at 2147483647.
    long long next = static_cast<long long>(value) + step;
    if (next > INT_MAX) return INT_MAX;
    if (next < INT_MIN) return INT_MIN;
    return static_cast<int>(next);
}

} // namespace

MotifTextLine::MotifTextLine(MotifComponent *parent, const char *name, MotifTextCallback changed, void *data)
    : MotifComponent(name), changedHook(changed), changedData(data), enterHook(nullptr), enterData(nullptr)
{
    create(parent, nullptr);
}

MotifTextLine::MotifTextLine(MotifComponent *parent, const char *name, MotifTextCallback changed, void *data,
                             int initial)
    : MotifComponent(name), changedHook(changed), changedData(data), enterHook(nullptr), enterData(nullptr)
{
    // The longest int, "-2147483648", needs 12 bytes with its terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", initial);
    create(parent, text);
}

void MotifTextLine::create(MotifComponent *parent, const char *initial)
{
    setWidget(XmCreateTextField(parent->getWidget(), widgetName(_name), nullptr, 0));
    // Set before the callbacks are added, so the owner is not told of the initial text as if it
    // were a change.
    if (initial) XtVaSetValues(widget, XmNvalue, initial, nullptr);
    XtAddCallback(widget, XmNvalueChangedCallback, textchangedCB, this);
    XtAddCallback(widget, XmNactivateCallback, textenterkeyCB, this);
    XtAddCallback(widget, XmNfocusCallback, textfocusinCB, this);
    manage();
}

MotifTextLine::~MotifTextLine() = default;

void MotifTextLine::setText(const char *text)
{
    if (text) XtVaSetValues(widget, XmNvalue, text, nullptr);
}

void MotifTextLine::getText(char *buffer)
{
    if (!buffer) return;
    char *text = fetchText(widget);
    // The buffer has to hold the whole text and its terminator; the overload with a size bounds
    // the copy.
    strcpy(buffer, text);
    XtFree(text);
}

void MotifTextLine::getText(char *buffer, int size)
{
    if (!buffer || size <= 0) return;
    char *text = fetchText(widget);
    copyBounded(buffer, size, text);
    XtFree(text);
}

void MotifTextLine::setCallback(MotifTextCallback fn, void *data)
{
    changedHook = fn;
    changedData = data;
}

void MotifTextLine::setEnterKeyCallback(MotifTextCallback fn, void *data)
{
    enterHook = fn;
    enterData = data;
}

void MotifTextLine::TextChanged(Widget w, void *callData)
{
    if (changedHook) changedHook(w, changedData, callData);
}

void MotifTextLine::EnterKey(Widget w, void *callData)
{
    if (enterHook) enterHook(w, enterData, callData);
}

void MotifTextLine::TextFocusIn(Widget w, void *)
{
    // The selection runs to the field's length limit, so the current text need not be measured.
    // The cursor then goes to the front.
    XmTextSetSelection(w, 0, XmTextGetMaxLength(w), 0);
    XmTextSetInsertionPosition(w, 0);
}

void MotifTextLine::textchangedCB(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<MotifTextLine *>(clientData)->TextChanged(w, callData);
}

void MotifTextLine::textenterkeyCB(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<MotifTextLine *>(clientData)->EnterKey(w, callData);
}

void MotifTextLine::textfocusinCB(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<MotifTextLine *>(clientData)->TextFocusIn(w, callData);
}

MotifIntField::MotifIntField(MotifComponent *parent, const char *name, int columns, int initial,
                             MotifTextCallback changed, void *data)
    : MotifTextLine(parent, name, changed, data, initial), adjustHook(nullptr), adjustData(nullptr), rangeCheck(0),
      maximum(2147483647), minimum(-2147483647)
{
    XtVaSetValues(widget, XmNcolumns, static_cast<short>(columns), nullptr);
    // Added after the base constructor has put in the initial number, so that number does not pass
    // through the edit check.
    XtAddCallback(widget, XmNmodifyVerifyCallback, modify_verifyCB, this);
    XtAddCallback(widget, XmNlosingFocusCallback, loosing_focusCB, this);
}

MotifIntField::~MotifIntField() = default;

int MotifIntField::limited(int value) const
{
    // The maximum is applied last, so it wins if the two limits ever cross.
    if (!rangeCheck) return value;
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    return value;
}

void MotifIntField::setText(const char *text)
{
    if (!text) return;
    char canonical[16];
    // The text is reduced to its number before it reaches the field: " +007" is shown as "7", and
    // a text without a number as "0".
    snprintf(canonical, sizeof canonical, "%d", limited(readNumber(text)));
    MotifTextLine::setText(canonical);
}

void MotifIntField::setInt(int value)
{
    char canonical[16];
    snprintf(canonical, sizeof canonical, "%d", limited(value));
    MotifTextLine::setText(canonical);
    // Only an adjust hook makes a second pass necessary, as the number written above is already
    // limited and in standard form.
    if (adjustHook) adjustNumber();
}

// Reading is not passive: it may rewrite the field. An empty field without a hook comes back as 0,
// or as the nearer limit if range checking excludes 0, and then shows that number.
int MotifIntField::getInt() { return adjustNumber(); }

void MotifIntField::setAdjustCB(void (*fn)(char *, void *), void *data)
{
    adjustHook = fn;
    adjustData = data;
}

// Brings the shown text into its final form and returns the number it stands for. With a hook, the
// hook's text decides both; without one, the number is read, limited and printed again. With range
// checking on and a maximum of 50, "075" becomes "50".
int MotifIntField::adjustNumber()
{
    char *shown = fetchText(widget);
    char scratch[40];
    int number;
    if (adjustHook) {
        copyBounded(scratch, sizeof scratch, shown);
        // The hook edits the text in place and has these 40 bytes, terminator included, to work
        // with.
        adjustHook(scratch, adjustData);
        scratch[sizeof scratch - 1] = '\0';
        number = readNumber(scratch);
    } else {
        number = limited(readNumber(shown));
        snprintf(scratch, sizeof scratch, "%d", number);
    }
    // The widget is written only when the text differs, so a field already in its final form is
    // left untouched.
    if (strcmp(scratch, shown) != 0) XtVaSetValues(widget, XmNvalue, scratch, nullptr);
    XtFree(shown);
    return number;
}

// Refuses an edit that would leave anything but digits after an optional leading minus. It checks
// the whole text as it would become, not just the typed characters, because a minus is valid only
// at the front: replacing the "2" of "120" with "-5" would give "1-50" and is refused. Empty text
// and a lone "-" pass, since a user typing a negative number goes through them.
void MotifIntField::ModifyVerifyCB(Widget w, void *callData)
{
    auto *edit = static_cast<XmTextVerifyCallbackStruct *>(callData);
    char *current = fetchText(w);
    size_t length = strlen(current);
    // Positions are brought within the text and into order, so the three copies below cannot run
    // past the current text or get a negative length.
    size_t start = edit->startPos < 0 ? 0 : static_cast<size_t>(edit->startPos);
    size_t end = edit->endPos < 0 ? 0 : static_cast<size_t>(edit->endPos);
    if (start > length) start = length;
    if (end > length) end = length;
    if (end < start) end = start;
    // A pure deletion brings no text, which counts as zero inserted characters.
    size_t inserted = edit->text && edit->text->ptr ? static_cast<size_t>(edit->text->length) : 0;
    char *result = new ("mottext.cpp", "char", "verify") char[length + inserted + 2];
    if (!result) {
        edit->doit = False; // an edit that cannot be checked is not let through
        XtFree(current);
        return;
    }
    // The result is the part before the edit, the inserted characters and the part after the
    // replaced range.
    memcpy(result, current, start);
    if (inserted) memcpy(result + start, edit->text->ptr, inserted);
    memcpy(result + start + inserted, current + end, length - end);
    result[start + inserted + (length - end)] = '\0';
    // As signed values, bytes above 127 are negative and fall below '0', so they are refused like
    // any other non-digit.
    const signed char *p = reinterpret_cast<const signed char *>(result);
    if (*p == '-') ++p;
    for (; *p; ++p)
        if (*p < '0' || *p > '9') {
            edit->doit = False;
            break;
        }
    XtFree(current);
    delete[] result;
}

// Leaving the field is where input that passed the edit check but is unfinished, such as "-" or
// "007", is put right.
void MotifIntField::LoosingFocusCB(Widget, void *) { adjustNumber(); }

void MotifIntField::modify_verifyCB(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<MotifIntField *>(clientData)->ModifyVerifyCB(w, callData);
}

void MotifIntField::loosing_focusCB(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<MotifIntField *>(clientData)->LoosingFocusCB(w, callData);
}

MotifArrowedInt::MotifArrowedInt(MotifComponent *parent, const char *name, int columns, int initial,
                                 MotifTextCallback changed, void *data)
    : MotifLineForm(parent, name, 'R', 0), arrowColumn(nullptr), intField(nullptr), upArrow(nullptr), downArrow(nullptr)
{
    // The field is added before the arrow column, and the up arrow before the down arrow; this
    // order fixes their places in the row and in the column.
    intField = new ("mottext.cpp", "MotifIntField", "intField")
        MotifIntField(this, name, columns, initial, changed, data);
    if (intField) *this += intField;
    arrowColumn = new ("mottext.cpp", "MotifLineForm", "arrowColumn") MotifLineForm(this, name, 'C', 0);
    if (arrowColumn) {
        *this += arrowColumn;
        upArrow = new ("mottext.cpp", "MotifArrowButton", "up")
            MotifArrowButton(arrowColumn, nullptr, 'U', up_CB, this);
        if (upArrow) *arrowColumn += upArrow;
        downArrow = new ("mottext.cpp", "MotifArrowButton", "down")
            MotifArrowButton(arrowColumn, nullptr, 'D', down_CB, this);
        if (downArrow) *arrowColumn += downArrow;
        arrowColumn->Arrange(-1);
    }
    Arrange(0);
    manage();
}

MotifArrowedInt::~MotifArrowedInt() = default;

// getInt first settles whatever is half typed, then the step is taken and setInt limits the
// result. With range checking on and a maximum of 10, a press at 10 computes 11 and shows 10
// again.
void MotifArrowedInt::UpCB() { intField->setInt(stepped(intField->getInt(), 1)); }

void MotifArrowedInt::DownCB() { intField->setInt(stepped(intField->getInt(), -1)); }

void MotifArrowedInt::up_CB(Widget, void *clientData, void *) { static_cast<MotifArrowedInt *>(clientData)->UpCB(); }

void MotifArrowedInt::down_CB(Widget, void *clientData, void *)
{
    static_cast<MotifArrowedInt *>(clientData)->DownCB();
}

MotifTextPassword::MotifTextPassword(MotifComponent *parent, const char *name, int, MotifTextCallback changed,
                                     void *data)
    : MotifTextLine(parent, name, changed, data), hiddenText(nullptr), length(0), capacity(0)
{
    XtAddCallback(widget, XmNmodifyVerifyCallback, modify_verifyCB, this);
    hiddenText = new ("mottext.cpp", "char", "hiddenText") char[20];
    // A capacity of 0 marks a missing buffer; ModifyVerifyCB then refuses every edit.
    capacity = hiddenText ? 20 : 0;
    MotifUiHookMarkSecret(widget);
}

MotifTextPassword::~MotifTextPassword()
{
    // The whole capacity is wiped, not just the current length, since a password that was
    // shortened can leave older characters behind its terminator.
    if (hiddenText) utWipe(hiddenText, static_cast<size_t>(capacity));
    delete[] hiddenText;
    hiddenText = nullptr;
}

void MotifTextPassword::getPassword(char *buffer, int size)
{
    if (!buffer || size <= 0) return;
    copyBounded(buffer, size, hiddenText ? hiddenText : "");
}

void MotifTextPassword::clearLine()
{
    if (!hiddenText || length == 0) return;
    // The field is emptied while length still matches the stored characters, so a verify callback
    // raised by this change works on a consistent state.
    setText("");
    utWipe(hiddenText, static_cast<size_t>(capacity));
    length = 0;
}

// Applies each edit to the stored characters and then hands the widget stars in place of the typed
// ones. The new text is put together in a scratch buffer first, so a refused edit leaves
// hiddenText and length as they were. The widget's changed callback comes after this one, so an
// owner reading the password there gets the new text.
void MotifTextPassword::ModifyVerifyCB(Widget, void *callData)
{
    auto *edit = static_cast<XmTextVerifyCallbackStruct *>(callData);
    size_t old = static_cast<size_t>(length);
    // The edit positions refer to the row of stars, and they fit the stored characters because
    // each inserted byte is replaced by exactly one star.
    size_t start = edit->startPos < 0 ? 0 : static_cast<size_t>(edit->startPos);
    size_t end = edit->endPos < 0 ? 0 : static_cast<size_t>(edit->endPos);
    if (start > old) start = old;
    if (end > old) end = old;
    if (end < start) end = start;
    size_t inserted = edit->text && edit->text->ptr ? static_cast<size_t>(edit->text->length) : 0;
    char *scratch = new ("mottext.cpp", "char", "scratch") char[old + inserted + 2];
    if (!scratch || !hiddenText) {
        // Without room for the characters the field would show stars it does not hold: the edit is refused.
        edit->doit = False;
        delete[] scratch;
        return;
    }
    memcpy(scratch, hiddenText, start);
    if (inserted) memcpy(scratch + start, edit->text->ptr, inserted);
    memcpy(scratch + start + inserted, hiddenText + end, old - end);
    size_t fresh = start + inserted + (old - end);
    scratch[fresh] = '\0';
    // Growth leaves room for a few more characters: with a capacity of 20, a new length of 17
    // still fits, while 18 moves the text to a buffer of 28.
    if (static_cast<int>(fresh) + 2 >= capacity) {
        int grown = static_cast<int>(fresh) + 10;
        char *larger = new ("mottext.cpp", "char", "hiddenText") char[grown];
        if (!larger) {
            edit->doit = False;
            utWipe(scratch, fresh);
            delete[] scratch;
            return;
        }
        // The old buffer is wiped before it is freed, so the characters do not linger in released
        // memory. Its contents are not needed, as scratch holds the complete new text.
        utWipe(hiddenText, static_cast<size_t>(capacity));
        delete[] hiddenText;
        hiddenText = larger;
        capacity = grown;
    }
    memcpy(hiddenText, scratch, fresh + 1);
    length = static_cast<int>(fresh);
    // The widget inserts whatever this buffer holds on return. The stars must therefore be written
    // after the characters have been copied out above.
    for (size_t i = 0; i < inserted; ++i) edit->text->ptr[i] = '*';
    utWipe(scratch, fresh);
    delete[] scratch;
}

void MotifTextPassword::modify_verifyCB(Widget w, XtPointer clientData, XtPointer callData)
{
    static_cast<MotifTextPassword *>(clientData)->ModifyVerifyCB(w, callData);
}

MotifText::MotifText(MotifComponent *parent, const char *name, char editable)
    : MotifComponent(name), textWidget(nullptr), endPosition(0)
{
    // Four arguments are always set and two more for a read-only text, which fills the array
    // exactly.
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNrows, 20), ++n;
    XtSetArg(args[n], XmNcolumns, 80), ++n;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNautoShowCursorPosition, True), ++n;
    if (!editable) {
        XtSetArg(args[n], XmNeditable, False), ++n;
        // A blink rate of 0 keeps the cursor of a read-only text from flashing.
        XtSetArg(args[n], XmNblinkRate, 0), ++n;
    }
    textWidget = XmCreateScrolledText(parent->getWidget(), widgetName(name), args, n);
    XtManageChild(textWidget);
    // Motif returns the text widget, but its parent is the scrolled window around it. The
    // component takes the parent as its widget, so layout and visibility apply to the text
    // together with its scroll bars; text operations go to textWidget.
    setWidget(XtParent(textWidget));
    manage();
}

MotifText::~MotifText() = default;

int MotifText::appendText(const char *text, int)
{
    if (!text) return endPosition;
    // Text goes in at the remembered end, not at the cursor, so a user who clicks elsewhere does
    // not divert later output.
    XmTextInsert(textWidget, endPosition, const_cast<char *>(text));
    endPosition += static_cast<int>(strlen(text));
    XtVaSetValues(textWidget, XmNcursorPosition, static_cast<XmTextPosition>(endPosition), nullptr);
    // Brings the end of the text into view, so the newest output stays visible as it grows.
    XmTextShowPosition(textWidget, endPosition);
    return endPosition;
}

void MotifText::scrollToLine(int line)
{
    XmTextShowPosition(textWidget, 0);
    XmTextScroll(textWidget, line - 1);
    // The cursor follows to the first visible character; left outside the view, it could pull the
    // text back, as the widget is set to keep its cursor visible.
    XmTextSetInsertionPosition(textWidget, XmTextGetTopCharacter(textWidget));
}
