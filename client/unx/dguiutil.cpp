// Message boxes, texts by number and the widget helpers of the windows.
#include "client/unx/dguiutil.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motdialog.h"
#include "client/unx/motif/motform.h"
#include "client/unx/motif/motfsd.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmsgbox.h"
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/mottext.h"
#include "common/nls/nlmsg.h"
#include "common/ut/linklist.h"
#include "common/ut/strutil.h"
#include <Xm/Xm.h>
#include <cstdio>
#include <cstring>

namespace {

// Looks up message texts by number, shows them in modal boxes and passes values to and from
// toolkit widgets. A boxed message goes from msgAlertBoxNLS or msgAlertString through
// msgAlertBoxString, which picks the kind, to showBox, which opens the dialog. ciGetNLSMessage
// feeds nearly every helper here, and its result lasts just until the next lookup. Code that needs
// two texts at once therefore copies each into a local array before asking for the next.
constexpr int kTextBuffer = 1000;
// Besides button labels, this also bounds the texts of the directory dialog and the mnemonic work
// buffers.
constexpr int kButtonText = 200;
// Includes the terminator, so a path of 2303 characters still fits.
constexpr int kPathBuffer = 2304;

// The placeholder of a missing message, overwritten by the next one.
char placeholder[16];

// Read from gSoup on each call instead of being cached, so a box uses the application object that
// is set at that moment.
MotifApplication *application() { return gSoup.application; }

// The size is the full room at out, terminator included. sizeof gives it for a local array; where
// out is just a pointer, the caller has to name a constant, as ciGetStaticText does.
void copyCut(char *out, size_t size, const char *text) { utCopyText(std::span<char>(out, size), text); }

// One box: the symbol of the message box type and one or two buttons by message number.
int showBox(const char *text, const char *title, int symbol, int firstButton, int secondButton)
{
    // The 0 cannot be mistaken for the first button, which callers recognise by 1.
    if (!text || !*text) return 0;
    char first[kButtonText], second[kButtonText];
    // Each label is copied before the next lookup, as both would otherwise point to one buffer and
    // show the same text. For the same reason text and title must not point into the lookup buffer
    // when they arrive here: these two lookups would overwrite them before the dialog opens.
    copyCut(first, sizeof first, DGuiUtil::ciGetNLSMessage(firstButton));
    if (secondButton) copyCut(second, sizeof second, DGuiUtil::ciGetNLSMessage(secondButton));
    // With a single button, second was never filled, so null is passed instead of the array.
    return MotifDoSimpleDialog(application(), nullptr, symbol, title, text, first, secondButton ? second : nullptr,
                               nullptr);
}

// Symbol numbers of the dialog, not MSGBOX_ kinds: a warning is kind 1 but symbol 2, and the
// continue and question kinds, 2 and 4, share symbol 4.
enum { kSymbolError = 2, kSymbolInformation = 3, kSymbolQuestion = 4 };

} // namespace

int msg_DoWarningBox(const char *text, const char *title)
{
    // Tested here as well as in showBox, because showBox's answer is dropped below and the caller
    // still has to learn that nothing was shown.
    if (!text || !*text) return 0;
    showBox(text, title, kSymbolError, NLMSG(15641), 0);
    return 1;
}

int msg_DoInfoBox(const char *text, const char *title)
{
    if (!text || !*text) return 0;
    showBox(text, title, kSymbolInformation, NLMSG(15641), 0);
    return 1;
}

int msg_DoContinueBox(const char *text, const char *title)
{
    // Any answer other than 1 becomes 0, including the 0 for an empty text, so a question without
    // text counts as declined.
    return showBox(text, title, kSymbolQuestion, NLMSG(15641), NLMSG(15642)) == 1 ? 1 : 0;
}

int msg_DoQuestionBox(const char *text, const char *title)
{
    // Differs from the continue box just in its pair of button texts.
    return showBox(text, title, kSymbolQuestion, NLMSG(15643), NLMSG(15644)) == 1 ? 1 : 0;
}

int msgAlertBoxString(const char *text, int type, const char *title)
{
    char work[kTextBuffer], heading[kTextBuffer];
    // text is copied first because it may itself be a result of ciGetNLSMessage, which the title
    // lookup on the next line would overwrite.
    copyCut(work, sizeof work, text);
    copyCut(heading, sizeof heading, title ? title : DGuiUtil::ciGetNLSMessage(NLMSG(15322)));
    switch (type) {
    // The box's own result is dropped: a warning gives 1 here even when its text was empty and no
    // box appeared. The information kind does the same.
    case MSGBOX_WARNING: msg_DoWarningBox(work, heading); return 1;
    case MSGBOX_CONTINUE: return msg_DoContinueBox(work, heading);
    case MSGBOX_INFO: msg_DoInfoBox(work, heading); return 1;
    case MSGBOX_QUESTION: return msg_DoQuestionBox(work, heading);
    default: return 0;
    }
}

int msgAlertBoxNLS(unsigned short messageNumber, int type, const char *title)
{
    char work[NL_MSG_MAX];
    // Messages shown this way take no inserts; the few return-code texts that name a file get empty ones
    // instead of arguments that were never passed. A number the repository lacks shows its placeholder: a box
    // must never vanish for want of its text.
    if (nlsprintf(work, messageNumber, "", "", "", "") == 0)
        copyCut(work, sizeof work, DGuiUtil::ciGetNLSMessage(messageNumber));
    // work is a local copy, so the title and button lookups further down cannot disturb it. It is
    // cut once more there, to 999 characters.
    return msgAlertBoxString(work, type, title);
}

int msgAlertString(const char *text)
{
    // The repository's own start-up failures arrive before any text of it can be looked up.
    if (text && (strncmp(text, "KVL0113E", 8) == 0 || strncmp(text, "KVL0101E", 8) == 0)) {
        // Title and button are literals and showBox is bypassed, so this path makes no lookup at
        // all.
        MotifDoSimpleDialog(application(), nullptr, kSymbolError, "error", text, "OK", nullptr, nullptr);
        return 0;
    }
    // A repository that lacks the texts of this box reports that through this hook again, from inside the
    // lookups below: such a report goes to standard error instead of starting the same lookups once more.
    static int depth = 0;
    if (depth > 0) {
        if (text) fputs(text, stderr);
        return 0;
    }
    // Stays raised until the box has been answered. A report that comes in meanwhile, from a
    // lookup or from anything else, goes to standard error, except the two codes tested above,
    // which still get their box.
    ++depth;
    char copy[kTextBuffer], title[kTextBuffer];
    copyCut(copy, sizeof copy, text);
    // Looked up here and passed on as a copy, so msgAlertBoxString does not fall back to its
    // default title.
    copyCut(title, sizeof title, DGuiUtil::ciGetNLSMessage(NLMSG(15640)));
    msgAlertBoxString(copy, MSGBOX_WARNING, title);
    --depth;
    return 0;
}

int msgInfoString(const char *)
{
    fputs("msginfostring\n", stderr);
    return 0;
}

char *dUnxTextGet(int messageNumber) { return DGuiUtil::ciGetNLSMessage(messageNumber); }

char *dUnxTextGetCB(void *, int messageNumber) { return DGuiUtil::ciGetNLSMessage(messageNumber); }

char *DGuiUtil::ciGetNLSMessage(int messageNumber)
{
    // Numbers outside 0 to 65535 never reach the repository and go straight to the placeholder.
    char *text = messageNumber >= 0 && messageNumber <= 0xFFFF ? nlmessage(static_cast<unsigned>(messageNumber))
                                                               : nullptr;
    if (!text || strncmp(text, "???", 3) == 0) {
        snprintf(placeholder, sizeof placeholder, "??%05d??", messageNumber);
        return placeholder;
    }
    return text;
}

void DGuiUtil::ciObjectCountText(int count, char *out, size_t size)
{
    if (!out || size == 0) return;
    char text[NL_MSG_MAX];
    if (nlsprintf(text, count == 1 ? NLMSG(15787) : NLMSG(15786), count) == 0)
        snprintf(text, sizeof text, "%d %s", count, ciGetNLSMessage(NLMSG(15786)));
    // Built in full first, then cut to the caller's size with a terminator.
    snprintf(out, size, "%s", text);
}

// Any value other than 1, nonzero ones included, clears the toggle.
void DGuiUtil::ciSetCheckboxValue(MotifToggleButton *toggle, vrBool_t value) { toggle->setState(value == 1 ? 1 : 0); }
void DGuiUtil::ciSetRadioValue(MotifToggleButton *toggle, vrBool_t value) { toggle->setState(value == 1 ? 1 : 0); }
// Any toggle state other than 1 reads as bFalse.
vrBool_t DGuiUtil::ciGetCheckboxValue(MotifToggleButton *toggle) { return toggle->getState() == 1 ? bTrue : bFalse; }
vrBool_t DGuiUtil::ciGetRadioValue(MotifToggleButton *toggle) { return toggle->getState() == 1 ? bTrue : bFalse; }

namespace {
// Takes the common base class, so one test of the state serves every kind of widget below.
void enable(MotifComponent *component, vrEnableState_t state)
{
    if (state == 1) component->sensitive();
    else component->insensitive();
}
} // namespace

void DGuiUtil::ciDisEnableCheckbox(MotifToggleButton *toggle, vrEnableState_t state) { enable(toggle, state); }
void DGuiUtil::ciDisEnableRadio(MotifToggleButton *toggle, vrEnableState_t state) { enable(toggle, state); }
void DGuiUtil::ciDisEnablePopupMenu(MotifOptionMenu *menu, vrEnableState_t state) { enable(menu, state); }
void DGuiUtil::ciDisEnableButton(MotifButton *button, vrEnableState_t state) { enable(button, state); }
void DGuiUtil::ciDisEnableStaticText(MotifLabel *label, vrEnableState_t state) { enable(label, state); }

void DGuiUtil::ciSetEditFieldText(MotifTextLine *field, const char *text) { field->setText(text); }
// No size is passed on, so the buffer must have room for whatever the field can hold; the overload
// below takes a limit.
void DGuiUtil::ciGetEditFieldText(MotifTextLine *field, char *buffer) { field->getText(buffer); }
void DGuiUtil::ciGetEditFieldText(MotifTextLine *field, char *buffer, unsigned int size)
{
    field->getText(buffer, static_cast<int>(size));
}

void DGuiUtil::ciSetButtonText(MotifButton *button, const char *text) { button->setText(text); }
void DGuiUtil::ciSetWidgetText(MotifButton *button, const char *text) { button->setText(text); }

void DGuiUtil::ciSetMnemonicText(MotifButton *button, const char *text)
{
    if (!button || !text) return;
    char cut[kButtonText], shown[kButtonText];
    copyCut(cut, sizeof cut, text);
    const char *after = nullptr;
    // For "Save &As", shown becomes "Save As" and after points at the "A". shown can be as small
    // as cut because dropping the mark makes the text shorter.
    if (!MotUtilPrepareMnemonic(cut, '&', shown, &after)) {
        button->setText(cut);
        return;
    }
    button->setText(shown);
    // A mark at the very end leaves after at the terminator, and no mnemonic is set. The cast
    // through unsigned char keeps characters above 127 from turning into negative key symbols.
    if (button->getWidget() && after && *after)
        XtVaSetValues(button->getWidget(), XmNmnemonic, static_cast<KeySym>(static_cast<unsigned char>(*after)),
                      nullptr);
}
void DGuiUtil::ciSetStaticText(MotifLabel *label, const char *text) { label->setLabel(text); }
void DGuiUtil::ciSetWidgetText(MotifLabel *label, const char *text) { label->setLabel(text); }
void DGuiUtil::ciGetStaticText(MotifLabel *label, char *buffer)
{
    // The size is the toolkit's constant, not that of the buffer, so the caller's buffer must be
    // at least that long however short the label is.
    copyCut(buffer, MOTIF_LABEL_TEXT, label->getLabel());
}

void DGuiUtil::ciSetNLSWidgetTextFromID(MotifLabel *label, int messageNumber)
{
    label->setLabel(ciGetNLSMessage(messageNumber));
}

void DGuiUtil::ciSetNLSWidgetTextFromID(MotifButton *button, int messageNumber)
{
    button->setText(ciGetNLSMessage(messageNumber));
}

void DGuiUtil::ciSetWindowTitle(MotifDialogShell *shell, const char *text) { shell->setTitel(text); }

void DGuiUtil::ciFillPopupMenuFromLinkedList(MotifOptionMenu *menu, LinkedList_t *list, unsigned short selected)
{
    // 0xFFFF means no separator: after + 1 is then 65536, computed as int, while option values
    // stop at 65535, so the test in the loop never matches.
    ciFillPopupMenuWithSeparatorFromLinkedList(menu, list, selected, 0xFFFF);
}

void DGuiUtil::ciFillPopupMenuWithSeparatorFromLinkedList(MotifOptionMenu *menu, LinkedList_t *list,
                                                          unsigned short selected, unsigned short after)
{
    const uint16_t count = static_cast<uint16_t>(list->llGetNumItems(list));
    llNode_t *item = nullptr;
    for (int k = 1; k <= count; ++k) {
        // A null item asks for the first node; after that each node leads to the next.
        item = list->llGetNextItem(list, item);
        if (!item) break;
        menu->addOption(static_cast<const char *>(list->llGetData(list, item)), k);
        // With after = 2 the separator follows option 3.
        if (k == after + 1) menu->addSeparator('D', 0);
    }
    // Set last, when the options it can refer to have been added.
    menu->setActualOption(selected);
}

void DGuiUtil::ciFillPopupMenuFromMenuChoices(MotifOptionMenu *menu, const MenuChoicesNLS_t *table,
                                              unsigned short count, unsigned short selected)
{
    // Options carry the values of the table, not their positions as in the list variants. Each
    // text is good just until the next pass looks up another, so addOption must be done with it by
    // then.
    for (unsigned short i = 0; i < count; ++i)
        menu->addOption(ciGetNLSMessage(static_cast<int>(table[i].messageNumber)), table[i].value);
    menu->setActualOption(selected);
}

int DGuiUtil::ciSelectPath(char *path, const char *title)
{
    enum { kTexts = 7 };
    char texts[kTexts][kButtonText];
    // Seven consecutive messages, 15530 to 15536, copied because the dialog needs them all at
    // once.
    for (int i = 0; i < kTexts; ++i) copyCut(texts[i], sizeof texts[i], ciGetNLSMessage(NLMSG(15530) + i));
    char work[kPathBuffer];
    size_t n = strlen(path);
    // The dialog starts from a path that ends in a slash: "/home" becomes "/home/", "/home/" stays
    // as it is, and an empty path becomes the root.
    if (n == 0) copyCut(work, sizeof work, "/");
    else snprintf(work, sizeof work, "%s%s", path, path[n - 1] == '/' ? "" : "/");
    MotifApplication *app = application();
    if (!MotifFileSelectionDialog::DoFileSelection(app, app, work, sizeof work, 1, title, texts[0], texts[1], texts[2],
                                                   texts[3], texts[4], texts[5], texts[6])) {
        // Cancelling wipes the caller's path, so a caller that wants to keep the old one must save
        // it beforehand.
        path[0] = '\0';
        return 101;
    }
    n = strlen(work);
    // One slash is removed: "/usr/" becomes "/usr", and "/" becomes the empty string, which the
    // next call turns back into "/".
    if (n > 0 && work[n - 1] == '/') work[n - 1] = '\0';
    // Copies without a limit, so path needs up to kPathBuffer bytes, even if it came in short.
    strcpy(path, work);
    return 0;
}

void DGuiUtil::ciAddIconColumn(MotifLineForm *form, const char *name, const char *icon, MotifApplication *app)
{
    MotifLineForm *column = nullptr;
    // Creates the column and hands it back through column, which is null until then.
    form->addColumnForm(column, "icon column");
    *column += new MotifIcon(column, name, icon, app);
    column->addSpace(1);
    column->Arrange(-2);
    column->setMargin(4);
}
