// The toolkit's buttons. MotifButton holds the caller's widget callback with its client data, sets the label
// text and owns the one Xt trampoline through which every button kind reports its activation; on it sit the
// push button, the toggle button with its state, the arrow button and the two picture buttons.
#pragma once
#include "client/unx/motif/motcomp.h"

typedef void (*MotifButtonCallback)(Widget w, void *clientData, void *callData);

class MotifButton : public MotifComponent {
public:
    MotifButtonCallback callback; // null: activation is ignored
    void *clientData;

    explicit MotifButton(const char *name);
    ~MotifButton() override {}

    // A null text changes nothing.
    void setText(const char *text);
    void setText(int messageNumber);
    void setCallback(MotifButtonCallback fn, void *data);
    // Calls the stored callback with the widget that fired and Motif's call data.
    void ButtonActivate(Widget w, void *callData);
    // The Xt callback every button registers with itself as client data.
    static void buttonactivateCB(Widget w, XtPointer clientData, XtPointer callData);
};

class MotifPushButton : public MotifButton {
public:
    MotifPushButton(Widget parent, const char *name, const char *text, MotifButtonCallback fn, void *data);
    MotifPushButton(MotifComponent *parent, const char *name, const char *text, MotifButtonCallback fn, void *data);
    // A message number below 1 shows a single blank.
    MotifPushButton(MotifComponent *parent, const char *name, int messageNumber, MotifButtonCallback fn, void *data);
    ~MotifPushButton() override;

private:
    void create(Widget parent, const char *text);
};

class MotifToggleButton : public MotifButton {
public:
    // alignment 'L' beginning, 'C' centre, 'R' end; any other letter keeps Motif's default.
    MotifToggleButton(MotifComponent *parent, const char *name, const char *text, char initialState,
                      MotifButtonCallback fn, void *data, char alignment);
    MotifToggleButton(MotifComponent *parent, const char *name, int messageNumber, char initialState,
                      MotifButtonCallback fn, void *data, char alignment);
    ~MotifToggleButton() override;

    char getState();
    void setState(char state);

private:
    void create(Widget parent, const char *text, char initialState, char alignment);
};

class MotifArrowButton : public MotifButton {
public:
    // direction 'U', 'D', 'L' or 'R'; any other letter points right.
    MotifArrowButton(MotifComponent *parent, const char *name, char direction, MotifButtonCallback fn, void *data);
    ~MotifArrowButton() override;
};

class MotifApplication;

// A push button whose face is one to three pictures of the icon library: normal, armed and insensitive.
// The button owns its pictures.
class MotifIconButton : public MotifPushButton {
public:
    MotifApplication *application;
    Pixmap normalPixmap;
    Pixmap armedPixmap;
    Pixmap insensitivePixmap;

    MotifIconButton(MotifComponent *parent, const char *name, const char *icon, MotifApplication *app,
                    MotifButtonCallback fn, void *data);
    // A null armed or insensitive name leaves that picture out.
    MotifIconButton(MotifComponent *parent, const char *name, const char *icon, const char *armedIcon,
                    const char *insensitiveIcon, MotifApplication *app, MotifButtonCallback fn, void *data);
    // The button lets go of its pictures before they are freed.
    ~MotifIconButton() override;

    void setNormalIcon(const char *icon);

private:
    Pixmap picture(const char *icon, int *width, int *height);
};

// A push button whose face it paints itself: a picture and a text side by side on the default background,
// with half a character width of margin and gap, and a greyed copy (every other pixel the background) for the
// insensitive state.
class MotifIconTextButton : public MotifPushButton {
public:
    MotifApplication *application;
    Pixmap normalPixmap;
    Pixmap insensitivePixmap;
    Pixmap iconPixmap;
    char *text; // own copy; a single blank for a null text
    int iconWidth, iconHeight, textWidth, fontHeight, charWidth, fontAscent, pictureWidth, pictureHeight;

    MotifIconTextButton(MotifComponent *parent, const char *name, const char *icon, const char *text,
                        MotifApplication *app, MotifButtonCallback fn, void *data);
    ~MotifIconTextButton() override;

private:
    void paint(const char *icon);
};

// Every point (x, y) of a width x height picture with x + y odd, row by row: the points the insensitive face
// greys. points holds width * height / 2 + 2 entries. -> the number of points.
int MotifGreyPoints(int width, int height, XPoint *points);
