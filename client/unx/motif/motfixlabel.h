// Fixed-width label displays: a short text shown one character per label, in a row of labels whose widths are
// fixed once from a format that names, per position, the characters the cell must be wide enough for ("^0" a
// digit, "^A" an upper-case letter, "^a" a lower-case one, "^Z" any letter, "^" and another character the
// widest character, any other character itself). Only cells whose character changes are redrawn, and no
// change moves the window around them. MotifTimeDisplay shows "h:mm:ss", MotifFixedIntDisplay an integer.
#pragma once
#include "client/unx/motif/motform.h"
#include "client/unx/motif/motlabel.h"

class MotifFixedLabel : public MotifLineForm {
public:
    XFontStruct *font;
    MotifLabel *leadingLabel;
    MotifLabel *trailingLabel;
    MotifLabel **cellLabels; // one per cell; null until the cells are built
    char *format;            // own copy
    char *shownCharacters;   // the character each cell shows; as long as the format
    char alignment;          // 'R' cells at the right edge, otherwise at the left
    int cellCount;
    int *cellWidths;
    int widestLower, widestUpper, widestDigit, widestLetter, maximumWidth;

    MotifFixedLabel(MotifComponent *parent, const char *name, const char *format, const char *text, char alignment);
    // Without cells until setFormat.
    MotifFixedLabel(MotifComponent *parent, const char *name, char alignment);
    ~MotifFixedLabel() override;

    // Builds the cells once; nothing when they exist.
    void setFormat(const char *format, const char *text);
    void setLabel(const char *text);
    void setForegroundColor(unsigned long pixel);

    // The cells a format makes and their widths in the display's font.
    static int countCells(const char *format);

private:
    int characterWidth(unsigned char c) const;
    int cellWidth(const char *element, int length) const;
    void buildCells(const char *format, const char *text);
};

class MotifTimeDisplay : public MotifFixedLabel {
public:
    int timeShown; // seconds

    MotifTimeDisplay(MotifComponent *parent, const char *name, int seconds, char alignment);
    ~MotifTimeDisplay() override;

    // Only a time of 0 or more that differs from the one shown; 100 hours and more show "99:59:59".
    void setTime(int seconds);
    void setTime(int hours, int minutes, int seconds);

private:
    void show(int hours, int minutes, int seconds);
};

class MotifFixedIntDisplay : public MotifFixedLabel {
public:
    char zeroFill;
    int valueShown;
    int digits; // at most 20
    char printFormat[16];

    MotifFixedIntDisplay(MotifComponent *parent, const char *name, int value, int digits, char zeroFill,
                         char alignment);
    ~MotifFixedIntDisplay() override;

    void setInt(int value);
};
