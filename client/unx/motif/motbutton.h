// The toolkit's buttons. MotifButton holds the caller's widget callback with its client data, sets the label
// text and owns the one Xt trampoline through which every button kind reports its activation; on it sit the
// push button, the toggle button with its state and the arrow button.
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
    MotifPushButton(MotifComponent *parent, const char *name, const char *text, MotifButtonCallback fn,
                    void *data);
    // A message number below 1 shows a single blank.
    MotifPushButton(MotifComponent *parent, const char *name, int messageNumber, MotifButtonCallback fn,
                    void *data);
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
    MotifArrowButton(MotifComponent *parent, const char *name, char direction, MotifButtonCallback fn,
                     void *data);
    ~MotifArrowButton() override;
};
