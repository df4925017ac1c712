// Pictures rendered to pixmaps on a private X server (a 24-bit and a 16-bit screen), read back with XGetImage:
// bitmaps and the default picture in the application's colours, indexed pictures through the colour table,
// scaled and with the background replaced, RGB pictures in the visual's layout or two-tone, the size rules,
// the batching of point requests, and the failures (no application, no pixmap).
#include <gtest/gtest.h>
#include "client/unx/motif/icon.h"
#include "client/unx/motif/motapp.h"
#include "motiftest.h"
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <string>

// Counted X requests: the test program's definitions come before the library's, and pass the calls on.
namespace {
int drawPointsCalls = 0, changeGCCalls = 0;
template <typename F> F real(const char *name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }
} // namespace

extern "C" int XDrawPoints(Display *d, Drawable w, GC gc, XPoint *points, int n, int mode)
{
    ++drawPointsCalls;
    static auto next = real<int (*)(Display *, Drawable, GC, XPoint *, int, int)>("XDrawPoints");
    return next(d, w, gc, points, n, mode);
}

extern "C" int XChangeGC(Display *d, GC gc, unsigned long mask, XGCValues *values)
{
    ++changeGCCalls;
    static auto next = real<int (*)(Display *, GC, unsigned long, XGCValues *)>("XChangeGC");
    return next(d, gc, mask, values);
}

namespace {

MotifApplication *app = nullptr;

class IconPixmapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vrktest::XvfbDisplay &x = vrktest::XvfbDisplay::get({24, 16});
        if (!x.ok()) GTEST_SKIP() << x.problem();
        if (!app) app = vrktest::startApplication({"vrktest"});
        ASSERT_NE(app, nullptr);
        ASSERT_EQ(app->screenBitsize, 24);
    }
    static Window root() { return RootWindow(app->display, DefaultScreen(app->display)); }

    // The pixmap's pixels, row by row.
    static std::vector<unsigned long> pixels(Display *d, Pixmap p, int *w = nullptr, int *h = nullptr)
    {
        Window r;
        int x, y;
        unsigned width, height, border, depth;
        EXPECT_TRUE(XGetGeometry(d, p, &r, &x, &y, &width, &height, &border, &depth));
        if (w) *w = static_cast<int>(width);
        if (h) *h = static_cast<int>(height);
        XImage *image = XGetImage(d, p, 0, 0, width, height, AllPlanes, ZPixmap);
        std::vector<unsigned long> out;
        for (unsigned j = 0; j < height; ++j)
            for (unsigned i = 0; i < width; ++i)
                out.push_back(XGetPixel(image, static_cast<int>(i), static_cast<int>(j)));
        XDestroyImage(image);
        return out;
    }
};

TEST(IconSize, CalculateNewSize)
{
    struct Case {
        int w, h, tw, th, mode, nw, nh;
    } cases[] = {
        {40, 40, 24, 24, kIconFit, 24, 24},     {12, 12, 24, 24, kIconFit, 24, 24},
        {412, 90, 100, 100, kIconFit, 100, 22}, {40, 40, 30, 20, kIconFit, 20, 20},
        {40, 40, 30, 20, kIconExact, 30, 20},   {40, 40, 30, 20, 2, 30, 20},
        {16, 16, 32, 32, kIconFit, 32, 32},     {90, 412, 100, 100, kIconFit, 22, 100},
        {3, 1, 10, 10, kIconFit, 10, 3},        {40, 40, 0, 24, kIconFit, 0, 24},
        {0, 40, 24, 24, kIconFit, 24, 24},
    };
    for (const Case &c : cases) {
        int nw = -1, nh = -1;
        calculateNewSize(c.w, c.h, c.tw, c.th, &nw, &nh, c.mode);
        EXPECT_EQ(nw, c.nw) << c.w << "x" << c.h << " to " << c.tw << "x" << c.th << " mode " << c.mode;
        EXPECT_EQ(nh, c.nh) << c.w << "x" << c.h << " to " << c.tw << "x" << c.th << " mode " << c.mode;
    }
}

TEST(IconSize, GetShift)
{
    struct Case {
        unsigned long mask;
        int shift;
    } cases[] = {{0xFF, 0}, {0xFF00, 8}, {0xFF0000, 16}, {0x1F, 24}, {0xF800, 24}, {0, 24}};
    for (const Case &c : cases) EXPECT_EQ(get_shift(c.mask), c.shift) << std::hex << c.mask;
}

TEST_F(IconPixmapTest, AnUnknownNameGivesTheDefaultBitmapInTheApplicationsColours)
{
    int w = 0, h = 0;
    Pixmap p = MotUtilIconToPixmap("no-such-icon", app, app->screenBitsize, &w, &h);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    std::vector<unsigned long> px = pixels(app->display, p);
    Icon *def = Icon::IconLoadDefaultIcon();
    unsigned long fg = app->getPixelForIndex(1), bg = app->getPixelForIndex(0);
    ASSERT_NE(fg, bg);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(px[static_cast<size_t>(y * 16 + x)], def->GetIconPoint(x, y) ? fg : bg) << x << "," << y;
    XFreePixmap(app->display, p);

    // The sized form reports the calculated size but draws the default picture at its own.
    p = MotUtilIconToPixmap("no-such-icon", app, app->screenBitsize, 32, 32, kIconFit, &w, &h, 0, 0);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    int pw, ph;
    pixels(app->display, p, &pw, &ph);
    EXPECT_EQ(pw, 16);
    EXPECT_EQ(ph, 16);
    XFreePixmap(app->display, p);
    // Null size pointers are allowed.
    p = MotUtilIconToPixmap("no-such-icon", app, app->screenBitsize, nullptr, nullptr);
    EXPECT_NE(p, 0u);
    XFreePixmap(app->display, p);
}

TEST_F(IconPixmapTest, IndexedPicturesUseTheColourTableScaledAndReplaced)
{
    Icon icon("selecta", 0);
    ASSERT_EQ(icon.kind, kIconIndex);
    int w = 0, h = 0;
    Pixmap p = MotUtilIconToPixmap("selecta", app, app->screenBitsize, &w, &h);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 12);
    std::vector<unsigned long> px = pixels(app->display, p);
    bool sawBackground = false, sawForeground = false;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            unsigned slot = icon.GetIconPoint(x, y);
            sawBackground |= slot == 0;
            sawForeground |= slot == 1;
            ASSERT_EQ(px[static_cast<size_t>(y * 12 + x)], app->trueColorPixels[slot]) << x << "," << y;
        }
    EXPECT_TRUE(sawBackground && sawForeground);
    XFreePixmap(app->display, p);

    // Twice the size, background replaced: target (x, y) shows source (x / 2, y / 2).
    const unsigned long replacement = 0x123456;
    p = MotUtilIconToPixmap("selecta", app, app->screenBitsize, 24, 24, kIconFit, &w, &h, 1, replacement);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(w, 24);
    int pw, ph;
    px = pixels(app->display, p, &pw, &ph);
    ASSERT_EQ(pw, 24);
    ASSERT_EQ(ph, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            unsigned slot = icon.GetIconPoint(x / 2, y / 2);
            ASSERT_EQ(px[static_cast<size_t>(y * 24 + x)], slot == 0 ? replacement : app->trueColorPixels[slot]);
        }
    XFreePixmap(app->display, p);

    // Stretched to 30 x 20: nearest neighbour, truncating.
    p = MotUtilIconToPixmap("selecta", app, app->screenBitsize, 30, 20, kIconExact, &w, &h, 0, 0);
    px = pixels(app->display, p, &pw, &ph);
    ASSERT_EQ(pw, 30);
    ASSERT_EQ(ph, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(px[static_cast<size_t>(y * 30 + x)],
                      app->trueColorPixels[icon.GetIconPoint(12 * x / 30, 12 * y / 20)]);
    XFreePixmap(app->display, p);
}

TEST_F(IconPixmapTest, RgbPicturesInTheVisualsLayout)
{
    Icon rgb(kIconRgb, 3, 1);
    rgb.SetIconPoint(0, 0, 0xFF8040);
    rgb.SetIconPoint(1, 0, 0x000000);
    rgb.SetIconPoint(2, 0, 0x7F7F7F);
    // Background not below the foreground: the colours as they are.
    Pixmap p = rgb.copyRgbToPixmap(app->display, root(), 0, 0xFFFFFF, 24);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(pixels(app->display, p), (std::vector<unsigned long>{0xFF8040, 0, 0x7F7F7F}));
    XFreePixmap(app->display, p);
    // Background below the foreground: each component halved.
    p = rgb.copyRgbToPixmap(app->display, root(), 0xFFFFFF, 0, 24);
    EXPECT_EQ(pixels(app->display, p), (std::vector<unsigned long>{0x7F4020, 0, 0x3F3F3F}));
    XFreePixmap(app->display, p);
    // Another kind converts to nothing.
    EXPECT_EQ(rgb.copyBitmapToPixmap(app->display, root(), 1, 0, 24), 0u);
    EXPECT_EQ(rgb.copyIndexToPixmap(app->display, root(), 1, 0, 24, app->trueColorPixels), 0u);
}

TEST_F(IconPixmapTest, RgbPicturesAreTwoToneBelow24Bits)
{
    Display *deep = XOpenDisplay(vrktest::XvfbDisplay::get({24, 16}).display(1).c_str());
    ASSERT_NE(deep, nullptr);
    ASSERT_EQ(DefaultDepth(deep, DefaultScreen(deep)), 16);
    Icon rgb(kIconRgb, 4, 1);
    rgb.SetIconPoint(0, 0, 0x7F7F7F); // mean 127: foreground
    rgb.SetIconPoint(1, 0, 0x808080); // mean 128: background
    rgb.SetIconPoint(2, 0, 0xFF0000); // mean 85
    rgb.SetIconPoint(3, 0, 0xFFFF00); // mean 170
    const int fg = 0xF800, bg = 0x07E0;
    Pixmap p = rgb.copyRgbToPixmap(deep, RootWindow(deep, DefaultScreen(deep)), fg, bg, 16);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(pixels(deep, p), (std::vector<unsigned long>{0xF800, 0x07E0, 0xF800, 0x07E0}));
    XFreePixmap(deep, p);
    XCloseDisplay(deep);
}

TEST_F(IconPixmapTest, BitmapsAndBatchesOfPoints)
{
    Icon line(kIconBitmap, 1200, 2);
    for (int x = 0; x < 1200; ++x) line.SetIconPoint(x, 0, 1);
    line.SetIconPoint(5, 1, 1);
    drawPointsCalls = changeGCCalls = 0;
    Pixmap p = line.copyBitmapToPixmap(app->display, root(), 0xFF0000, 0x0000FF, 24);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(drawPointsCalls, 2) << "1201 points of one colour: a full batch of 999 and the rest";
    EXPECT_EQ(changeGCCalls, 1);
    std::vector<unsigned long> px = pixels(app->display, p);
    EXPECT_EQ(px[0], 0xFF0000u);
    EXPECT_EQ(px[1199], 0xFF0000u);
    EXPECT_EQ(px[1200], 0x0000FFu);
    EXPECT_EQ(px[1205], 0xFF0000u);
    XFreePixmap(app->display, p);

    // Colour changes only where the colour does: a row of slots 2 2 3 3 2 on a table of distinct pixels.
    Icon index(kIconIndex, 5, 1);
    for (int x = 0; x < 5; ++x) index.SetIconPoint(x, 0, x == 2 || x == 3 ? 3 : 2);
    drawPointsCalls = changeGCCalls = 0;
    p = index.copyIndexToPixmap(app->display, root(), 0, 0, 24, app->trueColorPixels);
    EXPECT_EQ(changeGCCalls, 3);
    EXPECT_EQ(drawPointsCalls, 3);
    EXPECT_EQ(pixels(app->display, p),
              (std::vector<unsigned long>{app->trueColorPixels[2], app->trueColorPixels[2], app->trueColorPixels[3],
                                          app->trueColorPixels[3], app->trueColorPixels[2]}));
    XFreePixmap(app->display, p);
}

TEST_F(IconPixmapTest, FailuresGiveNoPixmap)
{
    int w = -1, h = -1;
    EXPECT_EQ(MotUtilIconToPixmap("selecta", nullptr, 24, &w, &h), 0u);
    EXPECT_EQ(MotUtilIconToPixmap("selecta", nullptr, 24, 10, 10, kIconFit, &w, &h, 0, 0), 0u);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    // A depth the screen does not have: the server refuses the pixmap; the sizes are filled all the same.
    EXPECT_EQ(Icon::IconServerLoadToBitmap("selecta", app->display, root(), 1, 0, 7, app->trueColorPixels, &w, &h), 0u);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 12);
    // A target of no size.
    EXPECT_EQ(MotUtilIconToPixmap("selecta", app, 24, 0, 0, kIconExact, &w, &h, 0, 0), 0u);
    // The connection still works.
    EXPECT_NE(MotUtilIconToPixmap("selecta", app, 24, &w, &h), 0u);
}

} // namespace
