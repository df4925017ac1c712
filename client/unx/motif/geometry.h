// Small shared utilities of the toolkit's drawn controls: the rectangle value Range in which cells, columns and
// drawing areas are measured, the metrics of a widget's font, drawing and measuring a text through a drawing
// context, and taking the mnemonic marker out of a label text.
#pragma once
#include <X11/Intrinsic.h>

struct MotifDrawingContext;

// Six signed values: inclusive corners and the size they span. Every setter fills one pair and derives the
// other; a width or height below 1 is empty.
class Range {
public:
    int x1, y1, x2, y2, width, height;

    Range();
    // Two opposite corners in any order, stored normalised.
    Range(int xa, int ya, int xb, int yb);

    void setXYXY(int xa, int ya, int xb, int yb);
    // No normalisation: a width or height of 0 or less gives an empty range.
    void setXYWH(int x, int y, int w, int h);
    void adjustWidthHeight();
    void adjustEnd();

    // False when either range has a width or height of exactly 0; borders count as inside.
    int hasIntersection(Range &other);
    int hasCoordinates(int x, int y);
    int isEmpty();
    // Size 0, corners kept.
    void setEmpty();
    // One line to the standard error stream.
    void print();
};

int testInside(int lo, int hi, int v);

// The first font of the widget's font list with the metrics of its maximum bounds, or null (nothing filled) when
// the list holds no font. Any pointer may be null. *fontSet receives the list's first entry when that entry is a
// font set, else null.
XFontStruct *GetDefaultFont(Widget w, short *maxWidth, short *height, short *lbearing, short *rbearing, short *ascent,
                            short *descent, XFontSet *fontSet);

// Draws the text with its baseline origin at (x, y) in the context's drawable, with the font of its GC.
void MotUtilDrawString(MotifDrawingContext *ctx, int x, int y, const char *text);
// Width of the text in the context's font, in pixels.
int MotUtilTextWidth(MotifDrawingContext *ctx, const char *text);
// Copies the label into `out` without its first marker; *mnemonic points at the character after the marker
// inside `label`. 1 when the label has the marker, else 0. `out` must hold the whole label.
int MotUtilPrepareMnemonic(const char *label, char marker, char *out, const char **mnemonic);
