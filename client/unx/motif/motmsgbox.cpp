// The multi-line label, the modal message box with the standard symbol borrowed from a hidden Motif message
// box, and the text breaker.
#include "client/unx/motif/motmsgbox.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motapp.h"
#include "common/nls/nlsstr.h"
#include <Xm/MessageB.h>
#include <cstring>

// Measures text against the screen, breaks it into lines and runs a modal box around it. lineLimit
// turns a share of the screen width into a count of average characters, and MotifMultiLineLabel
// adds one label to itself for each line that fill cuts. MotifDoSimpleDialog builds a
// MotifSimpleDialog, shows it, waits while the button callbacks store their number in
// pressedButton, then takes it down and deletes it. The constructor adds the buttons first,
// because a box without any is left unfinished and is not shown. convertText stands apart and
// works on a plain string.
int MotifMultiLineLabel::lineLimit(MotifApplication *app, int percent)
{
    // A limit of 0 makes fill break at every blank, since each column is then at or past the
    // limit.
    if (!app) return 0;
    int average = app->getAverageCharWidth();
    if (average < 1) average = 1;
    // The divisions drop fractions: 1280 pixels at 50 percent and 8 pixels a character give 640 /
    // 8 = 80 characters.
    return WidthOfScreen(app->screen) * percent / 100 / average;
}

MotifMultiLineLabel::MotifMultiLineLabel(MotifComponent *parent, const char *name, const char *text,
                                         MotifApplication *app, int percent)
    : MotifLineForm(parent, name, 'C', 0)
{
    fill(text ? text : "", app, percent);
    MotifLineForm::Arrange(-2);
    manage();
}

MotifMultiLineLabel::~MotifMultiLineLabel() = default;

void MotifMultiLineLabel::addLine(const char *name, const char *text)
{
    MotifLabel *label = new ("motmsgbox.cpp", "MotifLabel", "line") MotifLabel(this, name, text, 'L');
    if (label) *this += label;
}

void MotifMultiLineLabel::fill(const char *text, MotifApplication *app, int percent)
{
    // The copy is sized in bytes but lines are measured in characters. The two differ for
    // multibyte text, so one count cannot replace the other.
    size_t bytes = nls.StrLen(text);
    size_t characters = nls.StrCharLen(text);
    if (bytes == 0) {
        addLine("empty label", " ");
        return;
    }
    size_t limit = static_cast<size_t>(lineLimit(app, percent));
    if (characters < limit && !strchr(text, '\n')) {
        addLine("only one", text);
        return;
    }
    // The loop ends each line by writing a zero into the text, so it needs a copy of its own. If
    // there is no memory for one, the text is shown unbroken.
    char *copy = new ("motmsgbox.cpp", "char", "copy") char[bytes + 1];
    if (!copy) {
        addLine("only one", text);
        return;
    }
    memcpy(copy, text, bytes + 1);
    char *start = copy, *p = copy;
    size_t column = 0;
    for (size_t i = 0; i < characters && *p; ++i) {
        // A line ends at the first blank at or past the limit, so it can be longer than the limit
        // and a long word stays whole. With a limit of 10, "The quick brown fox" passes the blank
        // at column 9 and breaks at the one at column 15, giving "The quick brown" and "fox".
        if ((column >= limit && nls.IsSpace(p)) || *p == '\n') {
            *p = '\0';
            addLine("multi line", start);
            start = p + 1;
            p = start;
            column = 0;
            continue;
        }
        p = nls.CharAdv(p);
        ++column;
    }
    // This adds what follows the last break. After a closing newline column is 0, so no empty line
    // is appended, while two newlines in a row inside the text do give one.
    if (column > 0) addLine("multi line", start);
    delete[] copy;
}

MotifSimpleDialog::MotifSimpleDialog(MotifApplication *a, const char *boxName, int type, const char *title,
                                     const char *text, const char *button1, const char *button2, const char *button3)
    : MotifDialogShell(a, title, a, 'C'), app(a), symbolIcon(nullptr), pressedButton(0)
{
    // Each button is the close button until the next is added: the window manager's close answers as the last
    // one, the box's only answer or the one that declines (Cancel, No).
    MotifDialogBoxActionArea *row = getActionArea();
    // The chain stops at the first button that is missing or fails, so the numbers have no gaps:
    // with button2 null, button3 is not added even if it has a text.
    bool added = button1 && row->AddButton("button1", button1, button1activateCB, this, 1);
    added = added && button2 && row->AddButton("button2", button2, button2activateCB, this, 1);
    if (added && button3) row->AddButton("button3", button3, button3activateCB, this, 1);
    if (row->getButtonCount() == 0) return;

    // The symbol comes from a standard box of the type, which is never shown.
    char *box = const_cast<char *>(boxName ? boxName : "simpleDialogBox");
    Arg args[1];
    Widget standard;
    switch (type) {
    case 1:
        XtSetArg(args[0], XmNdialogType, XmDIALOG_WARNING);
        standard = XmCreateWarningDialog(getWidget(), box, args, 1);
        break;
    case 2:
        XtSetArg(args[0], XmNdialogType, XmDIALOG_ERROR);
        standard = XmCreateErrorDialog(getWidget(), box, args, 1);
        break;
    case 3:
        XtSetArg(args[0], XmNdialogType, XmDIALOG_INFORMATION);
        standard = XmCreateInformationDialog(getWidget(), box, args, 1);
        break;
    case 4:
        XtSetArg(args[0], XmNdialogType, XmDIALOG_QUESTION);
        standard = XmCreateQuestionDialog(getWidget(), box, args, 1);
        break;
    default: standard = XmCreateMessageDialog(getWidget(), box, nullptr, 0); break;
    }
    // Reading the resource yields the pixmap's id, not a copy of the image, so the standard box
    // has to exist as long as the icon shows it.
    Pixmap symbol = XmUNSPECIFIED_PIXMAP;
    Widget symbolLabel = XmMessageBoxGetChild(standard, XmDIALOG_SYMBOL_LABEL);
    if (symbolLabel) XtVaGetValues(symbolLabel, XmNlabelPixmap, &symbol, nullptr);

    row->setDefaultButton(0);
    row->Arrange();

    MotifLineForm *control = getForm();
    MotifLineForm *left = nullptr, *right = nullptr;
    control->addColumnForm(left, "symbolColumn");
    control->addColumnForm(right, "textColumn");
    if (left) {
        left->addCharSpace(0.5f);
        symbolIcon = new ("motmsgbox.cpp", "MotifIcon", "symbol") MotifIcon(left, "symbol", "default", app);
        if (symbolIcon) {
            *left += symbolIcon;
            // The borrowed pixmap replaces the one the icon was created with, and it also serves
            // the insensitive state.
            XtVaSetValues(symbolIcon->getWidget(), XmNlabelType, XmPIXMAP, XmNlabelPixmap, symbol,
                          XmNlabelInsensitivePixmap, symbol, nullptr);
        }
        left->addCharSpace(0.5f);
        left->addSpace(1);
        left->MotifLineForm::Arrange(-2);
        left->setBorderAndMargin(0, 5);
    }
    if (right) {
        right->addCharSpace(0.3f);
        MotifMultiLineLabel *message = new ("motmsgbox.cpp", "MotifMultiLineLabel", "text")
            MotifMultiLineLabel(right, "message", text, app, 50);
        if (message) *right += message;
        right->addCharSpace(0.3f);
        right->MotifLineForm::Arrange(-2);
        right->setBorderAndMargin(0, 5);
    }
    control->setBorderAndMargin(0, 5);
    control->MotifLineForm::Arrange('R', 0);
    setWMStyle(0, 0, 0, 0);
    setApplicationModal();
    setTitel(title);
}

// The symbol pixmap belongs to the hidden standard box: the icon lets go of it first.
MotifSimpleDialog::~MotifSimpleDialog()
{
    // symbolIcon is still null when the constructor returned early for want of a button.
    if (symbolIcon && symbolIcon->getWidget())
        XtVaSetValues(symbolIcon->getWidget(), XmNlabelType, XmPIXMAP, XmNlabelPixmap, XmUNSPECIFIED_PIXMAP,
                      XmNlabelInsensitivePixmap, XmUNSPECIFIED_PIXMAP, nullptr);
}

int MotifSimpleDialog::WaitForButton()
{
    // The address is passed because the value changes during the wait, when event processing runs
    // one of the button callbacks. 0 means no answer yet, which is why the buttons count from 1.
    app->ProcessEventAndWaitFor(&pressedButton);
    return pressedButton;
}

void MotifSimpleDialog::button1activateCB(Widget, void *clientData, void *)
{
    static_cast<MotifSimpleDialog *>(clientData)->pressedButton = 1;
}

void MotifSimpleDialog::button2activateCB(Widget, void *clientData, void *)
{
    static_cast<MotifSimpleDialog *>(clientData)->pressedButton = 2;
}

void MotifSimpleDialog::button3activateCB(Widget, void *clientData, void *)
{
    static_cast<MotifSimpleDialog *>(clientData)->pressedButton = 3;
}

int MotifDoSimpleDialog(MotifApplication *app, const char *boxName, int type, const char *title, const char *text,
                        const char *button1, const char *button2, const char *button3)
{
    if (!app) return 0;
    MotifSimpleDialog *dialog = new ("motmsgbox.cpp", "MotifSimpleDialog", "MotifDoSimpleDialog")
        MotifSimpleDialog(app, boxName, type, title, text, button1, button2, button3);
    if (!dialog) return 0;
    int pressed = 0;
    if (dialog->getActionArea()->getButtonCount() > 0) {
        dialog->manage();
        pressed = dialog->WaitForButton();
        // The shell leaves the screen before its objects are deleted. The answer is already in a
        // local variable, since the member goes with the dialog.
        XtPopdown(dialog->getShell());
    }
    delete dialog;
    return pressed;
}

void convertText(MotifApplication *app, const char *text, char **result)
{
    // With a missing argument the function returns before writing *result, so the caller's
    // variable keeps its earlier value.
    if (!app || !text || !result) return;
    *result = nullptr;
    int average = app->getAverageCharWidth();
    // For 1280 pixels and 8 pixels a character this is 7680 / 10 / 8 = 96, so a text of 95 bytes
    // is left alone and one of 96 is copied.
    size_t limit = static_cast<size_t>(WidthOfScreen(app->screen) * 6 / 10 / (average < 1 ? 1 : average));
    size_t length = strlen(text);
    // A limit of 0 has to leave here, because the allocation size below divides by it.
    if (limit == 0 || length < limit) return;
    char *out = new ("motmsgbox.cpp", "char", "convertText") char[length + length / limit + 4];
    if (!out) return;
    size_t column = 0, n = 0;
    for (size_t i = 0; i < length; ++i) {
        // A newline takes the place of a blank, byte for byte, so the copy is as long as the text.
        // If no blank stands at or past the limit, the caller gets an unchanged copy, not null.
        if (text[i] == ' ' && column >= limit) {
            out[n++] = '\n';
            column %= limit;
        } else {
            out[n++] = text[i];
        }
        ++column;
    }
    out[n] = '\0';
    *result = out;
}
