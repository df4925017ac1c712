// The rectangle value (table-driven), the mnemonic marker, and on a private X server the font metrics of a
// widget's font list and the drawing and measuring of texts through a drawing context.
#include <gtest/gtest.h>
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motapp.h"
#include "motshell.h"
#include <Xm/Label.h>
#include <X11/Xutil.h>
#include <cstring>
#include <string>

namespace {

// A flat copy of the six fields of a Range, so that one EXPECT_EQ checks corners and size together
// and a stale width cannot hide behind correct corners.
struct Six {
    int x1, y1, x2, y2, w, h;
    bool operator==(const Six &o) const = default;
};
Six six(const Range &r) { return {r.x1, r.y1, r.x2, r.y2, r.width, r.height}; }
// gtest finds this operator through the argument's namespace and uses it to print both values when
// a comparison fails.
std::ostream &operator<<(std::ostream &os, const Six &s)
{
    return os << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2 << " " << s.w << "x" << s.h;
}

TEST(RangeTest, SettersNormaliseAndDerive)
{
    EXPECT_EQ(six(Range()), (Six{0, 0, 0, 0, 0, 0}));
    // Each axis is sorted on its own and both corners belong to the range, so x 5 and 1 become 1
    // to 5 with width 5 - 1 + 1 = 5, and y 7 and 2 become 2 to 7 with height 6.
    EXPECT_EQ(six(Range(5, 7, 1, 2)), (Six{1, 2, 5, 7, 5, 6}));
    EXPECT_EQ(six(Range(1, 2, 5, 7)), (Six{1, 2, 5, 7, 5, 6}));
    EXPECT_EQ(six(Range(3, 3, 3, 3)), (Six{3, 3, 3, 3, 1, 1}));
    EXPECT_EQ(six(Range(-4, 9, 2, -1)), (Six{-4, -1, 2, 9, 7, 11}));
    Range r;
    r.setXYXY(10, 0, 0, 10);
    EXPECT_EQ(six(r), (Six{0, 0, 10, 10, 11, 11}));
    // The end is start plus size minus one: 10 + 3 - 1 = 12 and 20 + 4 - 1 = 23.
    r.setXYWH(10, 20, 3, 4);
    EXPECT_EQ(six(r), (Six{10, 20, 12, 23, 3, 4}));
    // A width of 0 puts x2 at 9, one before x1, and the setter does not swap the two as setXYXY
    // would.
    r.setXYWH(10, 10, 0, 4);
    EXPECT_EQ(six(r), (Six{10, 10, 9, 13, 0, 4}));
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(r.hasCoordinates(10, 10));
    // setEmpty keeps the corners' start, so a later adjustEnd ends before it.
    r.setXYWH(5, 6, 8, 8);
    r.setEmpty();
    EXPECT_EQ(six(r), (Six{5, 6, 12, 13, 0, 0}));
    // The end is derived again from the start and the zero size: 5 + 0 - 1 = 4 and 6 + 0 - 1 = 5.
    r.adjustEnd();
    EXPECT_EQ(r.x2, 4);
    EXPECT_EQ(r.y2, 5);
    EXPECT_TRUE(testInside(1, 3, 1));
    EXPECT_TRUE(testInside(1, 3, 3));
    EXPECT_FALSE(testInside(1, 3, 4));
    // Bounds given in the wrong order are not sorted here, so nothing lies between them.
    EXPECT_FALSE(testInside(3, 1, 2));
}

TEST(RangeTest, CoordinatesAndIntersections)
{
    Range r(2, 3, 6, 8);
    struct Point {
        int x, y, inside;
    } points[] = {{2, 3, 1}, {6, 8, 1}, {4, 5, 1}, {7, 8, 0}, {6, 9, 0}, {1, 3, 0}, {2, 2, 0}};
    // Both corners count as inside; the four misses lie one step beyond the right, bottom, left
    // and top edge.
    for (const Point &p : points) EXPECT_EQ(r.hasCoordinates(p.x, p.y), p.inside) << p.x << "," << p.y;

    // The four-argument constructor sorts its corners and so yields sizes of at least 1; zero and
    // negative sizes have to go through setXYWH.
    auto wh = [](int x, int y, int w, int h) {
        Range q;
        q.setXYWH(x, y, w, h);
        return q;
    };
    struct Pair {
        const char *what;
        Range a, b;
        int meets;
    } pairs[] = {
        {"share the last column", Range(0, 0, 4, 4), Range(4, 2, 8, 6), 1},
        {"one column apart", Range(0, 0, 4, 4), Range(5, 0, 8, 4), 0},
        {"rows apart", Range(0, 0, 4, 4), Range(0, 5, 4, 9), 0},
        {"one inside the other", Range(0, 0, 10, 10), Range(3, 3, 4, 4), 1},
        {"crossing", Range(0, 4, 10, 5), Range(4, 0, 5, 10), 1},
        {"zero width", wh(0, 0, 0, 5), Range(0, 0, 4, 4), 0},
        {"zero height", Range(0, 0, 4, 4), wh(1, 1, 3, 0), 0},
        // A negative size is empty, yet only a size of exactly 0 stops the test.
        {"negative width", wh(2, 2, -1, 3), Range(0, 0, 4, 4), 1},
    };
    // Asked in both directions, since the answer must not depend on which range is the receiver.
    for (Pair &p : pairs) {
        EXPECT_EQ(p.a.hasIntersection(p.b), p.meets) << p.what;
        EXPECT_EQ(p.b.hasIntersection(p.a), p.meets) << p.what;
    }
    // The same range that met another one in the table above: isEmpty and hasIntersection do not
    // agree on negative sizes.
    Range negative = wh(2, 2, -1, 3);
    EXPECT_TRUE(negative.isEmpty());
}

TEST(RangeTest, PrintWritesOneLine)
{
    Range r(1, 2, 5, 7);
    testing::internal::CaptureStderr();
    r.print();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "range (1/2) - (5/7)  w=5 h=6\n");
}

TEST(MnemonicTest, TheMarkerIsTakenOut)
{
    // The mnemonic is a pointer into the label, not into the output: for "Fil&e" it is offset 4,
    // although the e lands at offset 3 of the output. A marker at the end leaves it on the
    // terminating null, and in "a&&b" it is the second marker, which stays in the text.
    struct Case {
        const char *label;
        int result;
        const char *out;
        int mnemonicAt; // offset in the label, -1 when not set
    } cases[] = {
        {"&File", 1, "File", 1}, {"File", 0, "File", -1}, {"Fil&e", 1, "File", 4},
        {"End&", 1, "End", 4},   {"a&&b", 1, "a&b", 2},   {"", 0, "", -1},
    };
    for (const Case &c : cases) {
        char out[32];
        // With the buffer filled, a missing terminator shows up as trailing Z characters in the
        // string comparison.
        memset(out, 'Z', sizeof out);
        const char *mnemonic = nullptr;
        EXPECT_EQ(MotUtilPrepareMnemonic(c.label, '&', out, &mnemonic), c.result) << c.label;
        EXPECT_STREQ(out, c.out) << c.label;
        if (c.mnemonicAt < 0) EXPECT_EQ(mnemonic, nullptr) << c.label;
        else EXPECT_EQ(mnemonic, c.label + c.mnemonicAt) << c.label;
    }
    const char *m = nullptr;
    char out[8];
    EXPECT_EQ(MotUtilPrepareMnemonic(nullptr, '&', out, &m), 0);
    EXPECT_EQ(MotUtilPrepareMnemonic("&a", '&', nullptr, &m), 0);
    // Checked after both calls, so neither a null label nor a null output buffer may set the
    // pointer.
    EXPECT_EQ(m, nullptr);
}

using FontTest = vrktest::ShellTest;

TEST_F(FontTest, MetricsOfTheWidgetsFont)
{
    Widget label = XmCreateLabel(app->toplevelWidget, const_cast<char *>("l"), nullptr, 0);
    short maxWidth = -1, height = -1, lb = -1, rb = -1, asc = -1, desc = -1;
    // A non-null start value that is never dereferenced; only a write by GetDefaultFont can turn
    // it into the null expected below.
    XFontSet set = reinterpret_cast<XFontSet>(1);
    XFontStruct *font = GetDefaultFont(label, &maxWidth, &height, &lb, &rb, &asc, &desc, &set);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, app->defaultFont);
    EXPECT_EQ(maxWidth, font->max_bounds.width);
    EXPECT_EQ(lb, font->max_bounds.lbearing);
    EXPECT_EQ(rb, font->max_bounds.rbearing);
    EXPECT_EQ(asc, font->max_bounds.ascent);
    EXPECT_EQ(desc, font->max_bounds.descent);
    EXPECT_EQ(height, font->max_bounds.ascent + font->max_bounds.descent);
    EXPECT_GT(height, 0);
    EXPECT_EQ(set, nullptr) << "a plain font, not a font set";
    // Every metric pointer null, the font set pointer still filled.
    set = reinterpret_cast<XFontSet>(1);
    EXPECT_EQ(GetDefaultFont(label, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &set), font);
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(GetDefaultFont(label, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), font);
    XtDestroyWidget(label);
}

TEST_F(FontTest, TextsAreMeasuredAndDrawn)
{
    MotifDrawingContext ctx(app);
    ASSERT_NE(ctx.font, nullptr);
    EXPECT_EQ(MotUtilTextWidth(&ctx, "backup"), XTextWidth(ctx.font, "backup", 6));
    EXPECT_GT(MotUtilTextWidth(&ctx, "backup"), MotUtilTextWidth(&ctx, "back"));
    EXPECT_EQ(MotUtilTextWidth(&ctx, ""), 0);

    Window root = RootWindow(app->display, DefaultScreen(app->display));
    Pixmap p = XCreatePixmap(app->display, root, 80, 30, static_cast<unsigned>(app->screenBitsize));
    XGCValues v;
    v.foreground = 0;
    v.font = ctx.font->fid;
    ctx.gc = XCreateGC(app->display, p, GCForeground | GCFont, &v);
    ctx.drawable = p;
    // A new pixmap has undefined contents, so it is cleared to 0 first; after that any non-zero
    // pixel is ink from the text.
    XFillRectangle(app->display, p, ctx.gc, 0, 0, 80, 30);
    XSetForeground(app->display, ctx.gc, 0xFFFFFF);
    // Reads the pixmap back and returns the number of inked pixels, the lowest inked row and the
    // rightmost inked column, the last two -1 when nothing is drawn. Rows count downwards, so the
    // lowest row is the largest y.
    auto inked = [&] {
        XImage *image = XGetImage(app->display, p, 0, 0, 80, 30, AllPlanes, ZPixmap);
        int count = 0, lowest = -1, rightmost = -1;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x)
                if (XGetPixel(image, x, y)) {
                    ++count;
                    lowest = y > lowest ? y : lowest;
                    rightmost = x > rightmost ? x : rightmost;
                }
        XDestroyImage(image);
        return std::tuple{count, lowest, rightmost};
    };
    MotUtilDrawString(&ctx, 5, 20, "");
    EXPECT_EQ(std::get<0>(inked()), 0);
    MotUtilDrawString(&ctx, 5, 20, "HH");
    auto [count, lowest, rightmost] = inked();
    EXPECT_GT(count, 0);
    // The y passed to the draw call is the baseline, and row 20 is the first one below it, so ink
    // of capitals ends at row 19 at the latest.
    EXPECT_LT(lowest, 20) << "capitals stand on the baseline";
    EXPECT_LT(rightmost, 5 + MotUtilTextWidth(&ctx, "HH"));
    XFreeGC(app->display, ctx.gc);
    XFreePixmap(app->display, p);
}

} // namespace
