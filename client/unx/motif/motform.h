// The toolkit's layout: MotifLineForm, an XmForm whose children are kept in the order appended and tied to
// one another with form attachments into one row or one column, one child taking the spare room (or all in
// equal cells). Spacing comes from invisible separators appended like any other child. MotifSeparator wraps
// XmSeparator; in moving mode it becomes a splitter that reports presses, drags and releases.
#pragma once
#include "client/unx/motif/motcomp.h"
#include <X11/Xlib.h>

// Motion codes reported in moving mode, with the pointer's root coordinates.
enum { MOTIF_SEPARATOR_PRESS = 1, MOTIF_SEPARATOR_DRAG = 2, MOTIF_SEPARATOR_RELEASE = 3 };

// The attachment resources of a line's sides: along the line the leading side (top of a column, left of a
// row) and the trailing side, across it the two sides that go to the form's edges.
struct MotifFormSides {
    const char *lead, *leadWidget, *leadPosition;
    const char *trail, *trailWidget, *trailPosition;
    const char *across1, *across2;
};
MotifFormSides MotifFormSidesOf(bool column);

class MotifSeparator : public MotifComponent {
public:
    char movingType;   // 0 plain separator; otherwise a splitter
    Cursor moveCursor; // made at the first pointer entry in moving mode; 0 until then
    char orientation;  // 'R': between the elements of a row, drawn vertically; anything else horizontal
    void (*motionFunction)(void *data, int code, int x, int y);
    void *motionData;

    // style 'S' single line, 'D' double line, 'N' no line; any other character keeps Motif's default.
    MotifSeparator(MotifComponent *parent, const char *name, char orientation, char style, int margin);
    ~MotifSeparator() override;

    void setMotionFunction(void (*fn)(void *data, int code, int x, int y), void *data);
    void setMovingType(char type);
    static void SeparatorEventFunction_EF(Widget w, XtPointer clientData, XEvent *event, Boolean *dispatch);
    void SeparatorEventFunction(XEvent *event, Boolean *dispatch);
};

class MotifLineForm : public MotifComponent {
public:
    MotifComponent **childList; // the appended children in order; null until the first append
    XFontStruct *charFont;      // font measured for character spacers; null until measured
    char orientation;           // 'R' row, 'C' column, ' ' not set
    int childCount;
    int childCapacity; // grows in steps of 10
    int charWidth;     // maximum-bounds width of charFont
    int charHeight;    // maximum-bounds ascent plus descent of charFont

    MotifLineForm(Widget parent, const char *name);
    MotifLineForm(MotifComponent *parent, const char *name, int margin);
    MotifLineForm(MotifComponent *parent, const char *name, char orientation, int margin);
    // Deletes every child in list order (their widgets stay with the shell).
    ~MotifLineForm() override;

    // The child's widget must be a child of this form's widget. The form owns the child from now on.
    MotifLineForm &operator+=(MotifComponent *child);
    // 'C' lays out a column, anything else a row; stretch names the child taking the spare room,
    // -1 gives equal cells and -2 names the last child.
    void Arrange(char orientation, int stretch);
    void Arrange(int stretch);
    // The child's position; a null or foreign component stretches the first child.
    void Arrange(MotifComponent *child);
    MotifSeparator *addSeparator(char style);
    void addSpace(int pixels);
    void addCharSpace(int n);
    void addCharSpace(float n);
    void addRowForm(MotifLineForm *&form, const char *what);
    void addColumnForm(MotifLineForm *&form, const char *what);
    void setMargin(int margin);
    void setBorder(int border);
    void setBorderAndMargin(int border, int margin);
    // Unmanages and deletes every child; their widgets stay as unmanaged children of the form.
    void clear();
    void setResizePolicy(int grow);

private:
    void create(Widget parent, int margin);
    void addSpacer(int pixels);
    bool measureCharacters();
};
