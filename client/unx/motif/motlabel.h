// Labels of the toolkit: a Motif label showing one line, given as a text or a message number, with an
// optional alignment ('L' beginning, 'C' centre, 'R' end). The label remembers the whole last text set
// through setLabel and shows it up to its first newline. MotifIcon shows an icon-library picture instead.
#pragma once
#include "client/unx/motif/motcomp.h"

constexpr int MOTIF_LABEL_TEXT = 1024;

// The Motif alignment of the letters 'L' (beginning), 'C' (centre) and 'R' (end); false for any other
// letter, which leaves Motif's default.
bool MotifAlignmentOf(char letter, unsigned char *alignment);

class MotifLabel : public MotifComponent {
public:
    char labelText[MOTIF_LABEL_TEXT]; // the last text given to setLabel; empty after construction

    MotifLabel(Widget parent, const char *name, const char *text);
    MotifLabel(MotifComponent *parent, const char *name, const char *text);
    MotifLabel(MotifComponent *parent, const char *name, const char *text, char alignment);
    MotifLabel(MotifComponent *parent, const char *name, int messageNumber, char alignment);
    ~MotifLabel() override;

    // A text longer than the buffer is kept cut at the buffer's size.
    void setLabel(const char *text);
    void setLabel(int messageNumber);
    const char *getLabel() const { return labelText; }
    void setForegroundColor(unsigned long pixel);
    // 0 keeps the label's size when its text changes.
    void allowRecomputeSize(char on);

private:
    void create(Widget parent, const char *text, char alignment);
};

class MotifApplication;

// A label that shows a picture of the icon library, drawn into a pixmap for the application's screen and
// palette. The icon owns its pixmap.
class MotifIcon : public MotifLabel {
public:
    MotifApplication *application;
    Pixmap pixmap; // 0 when drawing the icon failed

    MotifIcon(MotifComponent *parent, const char *name, const char *iconName, MotifApplication *app);
    // The label lets go of the pixmap before it is freed.
    ~MotifIcon() override;

    // The old picture stays until the new one exists; when no new one can be drawn the label shows an
    // empty text instead of a freed pixmap.
    void setIcon(const char *iconName);

private:
    void showPixmap();
    void showNothing();
};
