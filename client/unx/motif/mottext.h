// Text components over XmTextField and XmText. MotifTextLine is the one-line entry: its value-changed and
// Enter notifications go to hooks of the owner, and gaining the focus selects the whole text. On it sit the
// integer field (edits that would not leave an optional minus and digits are refused; the text is made
// canonical and held within a range when the program asks for the number or the focus leaves), the arrowed
// integer (the field beside an up and a down arrow), and the password field, which shows one '*' per
// character while the characters themselves collect in a buffer of its own. MotifText is the scrolled
// multi-line text to which the program appends.
#pragma once
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motform.h"

typedef void (*MotifTextCallback)(Widget w, void *clientData, void *callData);

class MotifTextLine : public MotifComponent {
public:
    MotifTextCallback changedHook;
    void *changedData;
    MotifTextCallback enterHook;
    void *enterData;

    MotifTextLine(MotifComponent *parent, const char *name, MotifTextCallback changed, void *data);
    // Shows the decimal text of the initial value without calling the value-changed hook.
    MotifTextLine(MotifComponent *parent, const char *name, MotifTextCallback changed, void *data, int initial);
    ~MotifTextLine() override;

    // A null text changes nothing.
    virtual void setText(const char *text);
    // The whole text: the buffer must hold it.
    void getText(char *buffer);
    // At most size - 1 characters, always terminated; nothing for a size below 1 or a null buffer.
    void getText(char *buffer, int size);
    void setCallback(MotifTextCallback fn, void *data);
    void setEnterKeyCallback(MotifTextCallback fn, void *data);

    void TextChanged(Widget w, void *callData);
    void EnterKey(Widget w, void *callData);
    void TextFocusIn(Widget w, void *callData);
    static void textchangedCB(Widget w, XtPointer clientData, XtPointer callData);
    static void textenterkeyCB(Widget w, XtPointer clientData, XtPointer callData);
    static void textfocusinCB(Widget w, XtPointer clientData, XtPointer callData);

private:
    void create(MotifComponent *parent, const char *initial);
};

class MotifIntField : public MotifTextLine {
public:
    void (*adjustHook)(char *text, void *clientData); // may rewrite the text before it is read
    void *adjustData;
    char rangeCheck;
    int maximum; // 2147483647
    int minimum; // -2147483647

    MotifIntField(MotifComponent *parent, const char *name, int columns, int initial, MotifTextCallback changed,
                  void *data);
    ~MotifIntField() override;

    // Reads the number at the start of the text (no number: 0), limits it when range checking is on and shows
    // its canonical text; the adjust hook is not called.
    void setText(const char *text) override;
    void setInt(int value);
    int getInt();
    void setMaximum(int value) { maximum = value; }
    void setMinimum(int value) { minimum = value; }
    void setRangeCheck(char on) { rangeCheck = on; }
    void setAdjustCB(void (*fn)(char *, void *), void *data);
    // The normalisation: -> the number.
    int adjustNumber();

    void ModifyVerifyCB(Widget w, void *callData);
    void LoosingFocusCB(Widget w, void *callData);
    static void modify_verifyCB(Widget w, XtPointer clientData, XtPointer callData);
    static void loosing_focusCB(Widget w, XtPointer clientData, XtPointer callData);

    // The value held within the limits (a minimum above the maximum gives the maximum).
    int limited(int value) const;
};

class MotifArrowedInt : public MotifLineForm {
public:
    MotifLineForm *arrowColumn;
    MotifIntField *intField;
    MotifArrowButton *upArrow;
    MotifArrowButton *downArrow;

    MotifArrowedInt(MotifComponent *parent, const char *name, int columns, int initial, MotifTextCallback changed,
                    void *data);
    ~MotifArrowedInt() override;

    void setInt(int value) { intField->setInt(value); }
    int getInt() { return intField->getInt(); }
    void setMaximum(int value) { intField->setMaximum(value); }
    void setMinimum(int value) { intField->setMinimum(value); }
    void setRangeCheck(char on) { intField->setRangeCheck(on); }
    void setAdjustCB(void (*fn)(char *, void *), void *data) { intField->setAdjustCB(fn, data); }

    void UpCB();
    void DownCB();
    static void up_CB(Widget w, void *clientData, void *callData);
    static void down_CB(Widget w, void *clientData, void *callData);
};

class MotifTextPassword : public MotifTextLine {
public:
    char *hiddenText; // owned, terminated
    int length;
    int capacity; // starts at 20; never shrinks

    // The integer is not used.
    MotifTextPassword(MotifComponent *parent, const char *name, int unused, MotifTextCallback changed, void *data);
    ~MotifTextPassword() override;

    // The hidden text itself, valid until the next edit, clearLine or destruction.
    char *getPassword() { return hiddenText; }
    void getPassword(char *buffer, int size);
    void clearLine();

    void ModifyVerifyCB(Widget w, void *callData);
    static void modify_verifyCB(Widget w, XtPointer clientData, XtPointer callData);
};

class MotifText : public MotifComponent {
public:
    Widget textWidget; // the XmText; the component's widget is the scrolled window around it
    int endPosition;   // where the next appended text goes

    MotifText(MotifComponent *parent, const char *name, char editable);
    ~MotifText() override;

    Widget getTextWidget() const { return textWidget; }
    // Appends at the end position (every position argument counts as the end) and shows the new end.
    // -> the new end position.
    int appendText(const char *text, int position);
    // Line counted from 1 at the top, the cursor on its first character.
    void scrollToLine(int line);
};
