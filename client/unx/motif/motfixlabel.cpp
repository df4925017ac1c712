// Fixed-width label displays: cell widths from the font's per-character metrics, one label per cell placed
// at fixed offsets with recomputeSize off, and updates of the changed cells only.
#include "client/unx/motif/motfixlabel.h"
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motalloc.h"
#include <Xm/Label.h>
#include <cstdio>
#include <cstring>

MotifFixedLabel::MotifFixedLabel(MotifComponent *parent, const char *name, const char *fmt, const char *text,
                                 char align)
    : MotifLineForm(parent, name, 0), font(nullptr), leadingLabel(nullptr), trailingLabel(nullptr), cellLabels(nullptr),
      format(nullptr), shownCharacters(nullptr), alignment(align), cellCount(0), cellWidths(nullptr), widestLower(0),
      widestUpper(0), widestDigit(0), widestLetter(0), maximumWidth(0)
{
    buildCells(fmt, text);
}

MotifFixedLabel::MotifFixedLabel(MotifComponent *parent, const char *name, char align)
    : MotifLineForm(parent, name, 0), font(nullptr), leadingLabel(nullptr), trailingLabel(nullptr), cellLabels(nullptr),
      format(nullptr), shownCharacters(nullptr), alignment(align), cellCount(0), cellWidths(nullptr), widestLower(0),
      widestUpper(0), widestDigit(0), widestLetter(0), maximumWidth(0)
{
}

MotifFixedLabel::~MotifFixedLabel()
{
    delete[] cellLabels;
    delete[] cellWidths;
    delete[] format;
    delete[] shownCharacters;
    cellLabels = nullptr;
    cellWidths = nullptr;
    format = shownCharacters = nullptr;
}

void MotifFixedLabel::setFormat(const char *fmt, const char *text)
{
    if (cellLabels) return;
    buildCells(fmt, text);
}

int MotifFixedLabel::countCells(const char *fmt)
{
    int cells = 0;
    for (const char *p = fmt ? fmt : ""; *p; ++cells) p += (p[0] == '^' && p[1]) ? 2 : 1;
    return cells;
}

int MotifFixedLabel::characterWidth(unsigned char c) const
{
    if (!font->per_char || font->min_byte1 != 0 || c < font->min_char_or_byte2 || c > font->max_char_or_byte2)
        return maximumWidth;
    return font->per_char[c - font->min_char_or_byte2].width;
}

int MotifFixedLabel::cellWidth(const char *element, int length) const
{
    if (length == 1 && element[0] != '^') return characterWidth(static_cast<unsigned char>(element[0]));
    if (length == 1) return maximumWidth; // a lone "^" at the end
    switch (element[1]) {
    case '0': return widestDigit;
    case 'A': return widestUpper;
    case 'a': return widestLower;
    case 'Z': return widestLetter;
    default: return maximumWidth;
    }
}

void MotifFixedLabel::buildCells(const char *fmt, const char *text)
{
    if (!fmt) fmt = "";
    if (!text) text = "";
    if (!font) {
        Widget probe = XmCreateLabel(widget, const_cast<char *>(""), nullptr, 0);
        font = GetDefaultFont(probe, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // Without a font nothing can be measured: the display stays without cells.
    if (!font) return;
    size_t length = strlen(fmt), textLength = strlen(text);
    format = new ("motfixlabel.cpp", "char", "format") char[length + 1];
    shownCharacters = new ("motfixlabel.cpp", "char", "shown") char[length + 1];
    cellCount = countCells(fmt);
    cellWidths = new ("motfixlabel.cpp", "int", "cellWidths") int[cellCount + 1];
    cellLabels = new ("motfixlabel.cpp", "MotifLabel*", "cellLabels") MotifLabel *[cellCount + 1];
    if (!format || !shownCharacters || !cellWidths || !cellLabels) {
        delete[] format;
        delete[] shownCharacters;
        delete[] cellWidths;
        delete[] cellLabels;
        format = shownCharacters = nullptr;
        cellWidths = nullptr;
        cellLabels = nullptr;
        cellCount = 0;
        return;
    }
    memcpy(format, fmt, length + 1);
    for (size_t i = 0; i < length; ++i) shownCharacters[i] = i < textLength ? text[i] : ' ';
    shownCharacters[length] = '\0';

    maximumWidth = font->max_bounds.width;
    auto widest = [&](unsigned char from, unsigned char to) {
        int w = 0;
        for (int c = from; c <= to; ++c)
            w = characterWidth(static_cast<unsigned char>(c)) > w ? characterWidth(static_cast<unsigned char>(c)) : w;
        return w;
    };
    widestDigit = widest('0', '9');
    widestLower = widest('a', 'z');
    widestUpper = widest('A', 'Z');
    widestLetter = widestLower > widestUpper ? widestLower : widestUpper;
    int cell = 0;
    for (const char *p = fmt; *p; ++cell) {
        int n = (p[0] == '^' && p[1]) ? 2 : 1;
        cellWidths[cell] = cellWidth(p, n);
        p += n;
    }

    const char *base = _name ? _name : "";
    char name[300];
    int x = 0;
    auto place = [&](MotifLabel *label, int width) {
        if (!label) return;
        XtVaSetValues(label->getWidget(), XmNx, static_cast<Position>(x), XmNy, 0, XmNwidth,
                      static_cast<Dimension>(width), XmNmarginHeight, 0, XmNmarginWidth, 0, XmNrecomputeSize, False,
                      nullptr);
        *this += label;
    };
    snprintf(name, sizeof name, "%s:first", base);
    leadingLabel = new ("motfixlabel.cpp", "MotifLabel", "leading") MotifLabel(this, name, "", 'R');
    place(leadingLabel, 0);
    for (int i = 0; i < cellCount; ++i) {
        snprintf(name, sizeof name, "%s:%d", base, i);
        char shown[2] = {shownCharacters[i], '\0'};
        cellLabels[i] = new ("motfixlabel.cpp", "MotifLabel", "cell") MotifLabel(this, name, shown, 'R');
        place(cellLabels[i], cellWidths[i]);
        x += cellWidths[i];
    }
    snprintf(name, sizeof name, "%s:last", base);
    trailingLabel = new ("motfixlabel.cpp", "MotifLabel", "trailing") MotifLabel(this, name, "", 'R');
    place(trailingLabel, 0);
    XtVaSetValues(widget, XtNwidth, static_cast<Dimension>(x > 0 ? x : 1), XtNheight,
                  static_cast<Dimension>(font->max_bounds.ascent + font->max_bounds.descent), nullptr);
    Arrange('R', alignment == 'R' ? 0 : childCount - 1);
}

void MotifFixedLabel::setLabel(const char *text)
{
    if (!cellLabels) return;
    if (!text) text = "";
    size_t textLength = strlen(text);
    for (int i = 0; i < cellCount; ++i) {
        char c = static_cast<size_t>(i) < textLength ? text[i] : ' ';
        if (c == shownCharacters[i] || !cellLabels[i]) continue;
        char one[2] = {c, '\0'};
        XmString s = XmStringCreateLocalized(one);
        XtVaSetValues(cellLabels[i]->getWidget(), XmNlabelString, s, nullptr);
        XmStringFree(s);
        shownCharacters[i] = c;
    }
}

void MotifFixedLabel::setForegroundColor(unsigned long pixel)
{
    if (!cellLabels) return;
    for (int i = 0; i < cellCount; ++i)
        if (cellLabels[i]) cellLabels[i]->setForegroundColor(pixel);
}

MotifTimeDisplay::MotifTimeDisplay(MotifComponent *parent, const char *name, int seconds, char align)
    : MotifFixedLabel(parent, name, "^0^0:^0^0:^0^0", "00:00:00", align), timeShown(0)
{
    // A negative start shows as 0: the clock never shows a negative part.
    if (seconds < 0) seconds = 0;
    show(seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

MotifTimeDisplay::~MotifTimeDisplay() = default;

void MotifTimeDisplay::show(int hours, int minutes, int seconds)
{
    char text[32];
    if (hours >= 100) {
        strcpy(text, "99:59:59");
        timeShown = 359999;
    } else {
        snprintf(text, sizeof text, "%2d:%02d:%02d", hours, minutes, seconds);
        timeShown = hours * 3600 + minutes * 60 + seconds;
    }
    setLabel(text);
}

void MotifTimeDisplay::setTime(int seconds)
{
    if (seconds < 0 || seconds == timeShown) return;
    show(seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

void MotifTimeDisplay::setTime(int hours, int minutes, int seconds)
{
    if (hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return;
    long long total = static_cast<long long>(hours) * 3600 + minutes * 60 + seconds;
    if (total == timeShown) return;
    show(hours, minutes, seconds);
}

MotifFixedIntDisplay::MotifFixedIntDisplay(MotifComponent *parent, const char *name, int value, int count, char fill,
                                           char align)
    : MotifFixedLabel(parent, name, align), zeroFill(fill), valueShown(value), digits(count > 20 ? 20 : count)
{
    if (digits < 0) digits = 0;
    char fmt[41] = "";
    for (int i = 0; i < digits; ++i) strcat(fmt, "^0");
    snprintf(printFormat, sizeof printFormat, zeroFill ? "%%0%dd" : "%%%dd", digits);
    char text[32];
    snprintf(text, sizeof text, printFormat, value);
    setFormat(fmt, text);
}

MotifFixedIntDisplay::~MotifFixedIntDisplay() = default;

void MotifFixedIntDisplay::setInt(int value)
{
    if (value == valueShown) return;
    valueShown = value;
    char text[32];
    snprintf(text, sizeof text, printFormat, value);
    setLabel(text);
}
