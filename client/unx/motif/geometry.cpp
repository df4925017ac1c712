// The rectangle value, font metrics of a widget, text drawing and measuring, and the mnemonic marker.
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motapp.h"
#include <Xm/Xm.h>
#include <cstdio>
#include <cstring>

// All corners at 0 would span one pixel, so a new range is empty only through its zero size; the
// tests therefore look at width and height, not at the corners.
Range::Range() : x1(0), y1(0), x2(0), y2(0), width(0), height(0) {}

Range::Range(int xa, int ya, int xb, int yb) : Range() { setXYXY(xa, ya, xb, yb); }

void Range::setXYXY(int xa, int ya, int xb, int yb)
{
    x1 = xa < xb ? xa : xb;
    x2 = xa < xb ? xb : xa;
    y1 = ya < yb ? ya : yb;
    y2 = ya < yb ? yb : ya;
    adjustWidthHeight();
}

void Range::setXYWH(int x, int y, int w, int h)
{
    x1 = x;
    y1 = y;
    width = w;
    height = h;
    adjustEnd();
}

void Range::adjustWidthHeight()
{
    // Both corners belong to the range, hence the + 1: x from 10 to 19 is 10 wide, and two equal
    // corners make a 1 x 1 range, not an empty one.
    width = x2 - x1 + 1;
    height = y2 - y1 + 1;
}

void Range::adjustEnd()
{
    // With width 0 the end falls one pixel before the start: x1 = 10 gives x2 = 9.
    x2 = x1 + width - 1;
    y2 = y1 + height - 1;
}

int testInside(int lo, int hi, int v) { return lo <= v && v <= hi; }

int Range::hasIntersection(Range &other)
{
    if (width == 0 || height == 0 || other.width == 0 || other.height == 0) return 0;
    // Two spans overlap exactly when one starts inside the other. For 5..20 against 0..9 only the
    // second test holds, as 0 is outside 5..20 but 5 is inside 0..9.
    bool xs = testInside(x1, x2, other.x1) || testInside(other.x1, other.x2, x1);
    bool ys = testInside(y1, y2, other.y1) || testInside(other.y1, other.y2, y1);
    return xs && ys;
}

int Range::hasCoordinates(int x, int y)
{
    if (width == 0 || height == 0) return 0;
    return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

int Range::isEmpty() { return width < 1 || height < 1; }

void Range::setEmpty()
{
    width = 0;
    height = 0;
}

void Range::print() { fprintf(stderr, "range (%d/%d) - (%d/%d)  w=%d h=%d\n", x1, y1, x2, y2, width, height); }

XFontStruct *GetDefaultFont(Widget w, short *maxWidth, short *height, short *lbearing, short *rbearing, short *ascent,
                            short *descent, XFontSet *fontSet)
{
    XmFontList list = nullptr;
    XtVaGetValues(w, XmNfontList, &list, nullptr);
    XFontStruct *font = nullptr;
    XmFontContext context;
    if (list && XmFontListInitFontContext(&context, list)) {
        XmStringCharSet charset = nullptr;
        XFontStruct *first = nullptr;
        if (XmFontListGetNextFont(context, &charset, &first)) font = first;
        // The charset is the caller's to free; the font still belongs to the font list and must
        // not be freed.
        XtFree(charset);
        XmFontListFreeFontContext(context);
    }
    if (fontSet) {
        *fontSet = nullptr;
        // A fresh context starts again at the first entry, which the walk above has already
        // passed.
        if (list && XmFontListInitFontContext(&context, list)) {
            if (XmFontListEntry entry = XmFontListNextEntry(context)) {
                XmFontType type;
                XtPointer value = XmFontListEntryGetFont(entry, &type);
                if (type == XmFONT_IS_FONTSET) *fontSet = static_cast<XFontSet>(value);
            }
            XmFontListFreeFontContext(context);
        }
    }
    // *fontSet has been written by now, even when null is returned.
    if (!font) return nullptr;
    const XCharStruct &b = font->max_bounds;
    if (maxWidth) *maxWidth = b.width;
    if (lbearing) *lbearing = b.lbearing;
    if (rbearing) *rbearing = b.rbearing;
    if (ascent) *ascent = b.ascent;
    if (descent) *descent = b.descent;
    if (height) *height = static_cast<short>(b.ascent + b.descent);
    return font;
}

void MotUtilDrawString(MotifDrawingContext *ctx, int x, int y, const char *text)
{
    if (!ctx || !text) return;
    XDrawString(ctx->display, ctx->drawable, ctx->gc, x, y, text, static_cast<int>(strlen(text)));
}

int MotUtilTextWidth(MotifDrawingContext *ctx, const char *text)
{
    if (!ctx || !ctx->font || !text) return 0;
    // Measures with the context's font while drawing uses the GC's, so the two agree only while
    // both are the same font.
    return XTextWidth(ctx->font, text, static_cast<int>(strlen(text)));
}

int MotUtilPrepareMnemonic(const char *label, char marker, char *out, const char **mnemonic)
{
    if (!label || !out) return 0;
    strcpy(out, label);
    const char *at = strchr(label, marker);
    // strchr finds the terminator when asked for '\0', so that marker needs its own test. On this
    // return `out` holds the whole label and *mnemonic is untouched.
    if (!at || marker == '\0') return 0;
    if (mnemonic) *mnemonic = at + 1;
    size_t offset = static_cast<size_t>(at - label);
    // The regions overlap, so memcpy would not do. "E&xit" with '&' has offset 1: "xit" and its
    // terminator, 4 bytes, move down to give "Exit".
    memmove(out + offset, out + offset + 1, strlen(out + offset + 1) + 1);
    return 1;
}
