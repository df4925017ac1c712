// How the window client shows texts and asks questions: every text is a message number of the message
// repository, looked up with DGuiUtil::ciGetNLSMessage (a visible placeholder "??nnnnn??" for a number the
// repository lacks), and every question and every error goes through one of four modal message boxes. Also
// the hooks through which the client runtime shows its own messages, and DGuiUtil's helpers that set and read
// check boxes, radio buttons, option menus, text fields, labels, buttons and window titles, and ask for a
// directory.
#pragma once
#include "common/ut/vrktypes.h"
#include <cstdint>

class MotifApplication;
class MotifButton;
class MotifDialogShell;
class MotifLabel;
class MotifLineForm;
class MotifOptionMenu;
class MotifTextLine;
class MotifToggleButton;
struct LinkedList_t;

// Kinds of msgAlertBoxString and msgAlertBoxNLS.
enum : int { MSGBOX_WARNING = 1, MSGBOX_CONTINUE = 2, MSGBOX_INFO = 3, MSGBOX_QUESTION = 4 };

// Only 1 means enabled.
typedef int vrEnableState_t;

// One choice of an option menu: its text by number and its value.
struct MenuChoicesNLS_t {
    uint32_t messageNumber;
    uint16_t value;
};

// The four boxes, application-modal, each waiting for its button. An empty or null text shows nothing.
// -> 1 when a box was shown (warning, information), or 1 when the first button was pressed (continue,
// question), else 0.
int msg_DoWarningBox(const char *text, const char *title);
int msg_DoContinueBox(const char *text, const char *title);
int msg_DoInfoBox(const char *text, const char *title);
int msg_DoQuestionBox(const char *text, const char *title);
// The box of a kind (MSGBOX_*) with at most 999 characters of text and title; a null title is message 15322.
// -> 1 for warning and information, the box's answer for continue and question, 0 for any other kind.
int msgAlertBoxString(const char *text, int type, const char *title);
// The same for a message without inserts (its prefix included); a number the repository lacks shows the
// placeholder instead of nothing.
int msgAlertBoxNLS(unsigned short messageNumber, int type, const char *title);
// Output hooks of the message layer: severities 4 to 8 appear in a warning box, 0 to 3 are not shown.
int msgAlertString(const char *text);
int msgInfoString(const char *text);

// ciGetNLSMessage as plain functions, the second in the shape of the toolkit's text-lookup callback.
char *dUnxTextGet(int messageNumber);
char *dUnxTextGetCB(void *context, int messageNumber);

class DGuiUtil {
public:
    // The text of a message, valid until the next lookup (the repository's one buffer, or the placeholder).
    static char *ciGetNLSMessage(int messageNumber);
    // "1 object" or "n objects" for a count of a list view, into out (size bytes).
    static void ciObjectCountText(int count, char *out, size_t size);

    static void ciSetCheckboxValue(MotifToggleButton *toggle, vrBool_t value);
    static void ciSetRadioValue(MotifToggleButton *toggle, vrBool_t value);
    static vrBool_t ciGetCheckboxValue(MotifToggleButton *toggle);
    static vrBool_t ciGetRadioValue(MotifToggleButton *toggle);
    static void ciDisEnableCheckbox(MotifToggleButton *toggle, vrEnableState_t state);
    static void ciDisEnableRadio(MotifToggleButton *toggle, vrEnableState_t state);
    static void ciDisEnablePopupMenu(MotifOptionMenu *menu, vrEnableState_t state);
    static void ciDisEnableButton(MotifButton *button, vrEnableState_t state);
    static void ciDisEnableStaticText(MotifLabel *label, vrEnableState_t state);
    static void ciSetEditFieldText(MotifTextLine *field, const char *text);
    static void ciGetEditFieldText(MotifTextLine *field, char *buffer);
    // At most size bytes, the terminator included.
    static void ciGetEditFieldText(MotifTextLine *field, char *buffer, unsigned int size);
    static void ciSetButtonText(MotifButton *button, const char *text);
    static void ciSetWidgetText(MotifButton *button, const char *text);
    // The text without its first '&', the character after it the button's keyboard mnemonic; a text without
    // '&' is shown as it is, with no mnemonic.
    static void ciSetMnemonicText(MotifButton *button, const char *text);
    static void ciSetStaticText(MotifLabel *label, const char *text);
    static void ciSetWidgetText(MotifLabel *label, const char *text);
    // The buffer holds up to 1024 bytes.
    static void ciGetStaticText(MotifLabel *label, char *buffer);
    static void ciSetNLSWidgetTextFromID(MotifLabel *label, int messageNumber);
    static void ciSetNLSWidgetTextFromID(MotifButton *button, int messageNumber);
    static void ciSetWindowTitle(MotifDialogShell *shell, const char *text);
    // One option per list item (its data a text), valued 1 to n in list order; then the selected value.
    static void ciFillPopupMenuFromLinkedList(MotifOptionMenu *menu, LinkedList_t *list, unsigned short selected);
    // The same with a double separator right after the option valued after + 1.
    static void ciFillPopupMenuWithSeparatorFromLinkedList(MotifOptionMenu *menu, LinkedList_t *list,
                                                           unsigned short selected, unsigned short after);
    static void ciFillPopupMenuFromMenuChoices(MotifOptionMenu *menu, const MenuChoicesNLS_t *table,
                                               unsigned short count, unsigned short selected);
    // Asks for a directory, starting at path (empty: "/"). path (in and out) must hold the chosen path
    // (2303 characters at most). -> 0 with the chosen directory without its last "/" (the root gives an empty
    // path), or 101 with an empty path when the user cancelled.
    static int ciSelectPath(char *path, const char *title);
    // The picture column at the left of a dialog, appended to form: the icon (its widget named name), a pixel
    // of space below it, the icon on top.
    static void ciAddIconColumn(MotifLineForm *form, const char *name, const char *icon, MotifApplication *app);
};
