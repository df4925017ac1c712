// The application object's palette on shallower screens of a private X server: palette mode on an 8-bit
// PseudoColor screen (read/write cells in the default colormap holding the standard colours, released exactly
// by the destructor, also after the colormap ran out of cells) and TrueColor mode on a 16-bit screen whose
// 5-6-5 masks are narrower than the 8-bit colour components.
// GoogleTest before the X headers, whose None and Bool macros clash with its names.
#include <gtest/gtest.h>
#include "client/unx/motif/motapp.h"
#include "motiftest.h"
#include <Xm/Xm.h>
#include <string>
#include <vector>

namespace {

MotifApplication *app = nullptr;

class PaletteTest : public ::testing::Test {
protected:
    Display *probe = nullptr; // a connection of its own, to see the colormap from outside

    void SetUp() override
    {
        vrktest::XvfbDisplay &x = vrktest::XvfbDisplay::get({8, 16});
        if (!x.ok()) GTEST_SKIP() << x.problem();
        if (!app) app = vrktest::startApplication({"vrktest"});
        ASSERT_NE(app, nullptr);
        probe = XOpenDisplay(x.display(0).c_str());
        ASSERT_NE(probe, nullptr);
    }
    void TearDown() override
    {
        if (probe) XCloseDisplay(probe);
    }

    Colormap probeMap() { return DefaultColormap(probe, 0); }

    // Takes every free read/write cell of the default colormap (as many as `limit`).
    std::vector<unsigned long> takeCells(int limit = 1 << 30)
    {
        std::vector<unsigned long> cells;
        unsigned long pixel;
        while (static_cast<int>(cells.size()) < limit &&
               XAllocColorCells(probe, probeMap(), False, nullptr, 0, &pixel, 1))
            cells.push_back(pixel);
        return cells;
    }
    void giveBack(std::vector<unsigned long> &cells)
    {
        if (!cells.empty()) XFreeColors(probe, probeMap(), cells.data(), static_cast<int>(cells.size()), 0);
        XSync(probe, False);
        cells.clear();
    }
    int freeCells()
    {
        std::vector<unsigned long> cells = takeCells();
        int n = static_cast<int>(cells.size());
        giveBack(cells);
        return n;
    }

    // The colour stored in a cell, as 16-bit components.
    static XColor query(MotifApplication *a, unsigned long pixel)
    {
        XColor c{};
        c.pixel = pixel;
        XQueryColor(a->display, a->colormap, &c);
        return c;
    }
};

TEST_F(PaletteTest, EightBitScreenUsesCellsOfTheDefaultColormap)
{
    EXPECT_EQ(app->screenBitsize, 8);
    EXPECT_EQ(app->trueColorBit, 0);
    ASSERT_NE(app->visual, nullptr);
    EXPECT_EQ(app->visual->c_class, PseudoColor);
    EXPECT_EQ(app->colormap, DefaultColormap(app->display, app->screenNumber));
    EXPECT_EQ(app->colorCellCount, 18);
    EXPECT_EQ(is24BitPossible(app->display, app->screenNumber), 0);
    EXPECT_EQ(GetMaxDepth(app->display, app->screenNumber), 8);

    static const unsigned char expected[20][3] = {
        {0, 0, 0},       {0, 0, 0},       {0, 0, 0},       {255, 255, 255}, {255, 0, 0},
        {0, 255, 0},     {0, 0, 255},     {0, 255, 255},   {255, 0, 255},   {255, 255, 0},
        {80, 80, 80},    {128, 128, 128}, {170, 170, 170}, {255, 128, 128}, {128, 255, 128},
        {128, 128, 255}, {128, 255, 255}, {255, 255, 128}, {255, 128, 255}, {0, 0, 128},
    };
    std::vector<unsigned long> seen;
    for (int slot = 2; slot < 20; ++slot) {
        unsigned long pixel = app->getPixelForIndex(slot);
        EXPECT_EQ(pixel, app->indexPixels[slot]);
        for (unsigned long other : seen) EXPECT_NE(pixel, other) << "slot " << slot << " shares a cell";
        seen.push_back(pixel);
        // The server keeps 8 significant bits of each component and reports them scaled to 16 bits.
        XColor c = query(app, pixel);
        EXPECT_EQ(c.red >> 8, expected[slot][0]) << "slot " << slot;
        EXPECT_EQ(c.green >> 8, expected[slot][1]) << "slot " << slot;
        EXPECT_EQ(c.blue >> 8, expected[slot][2]) << "slot " << slot;
    }
    XColor white = query(app, app->getPixelForIndex(3));
    EXPECT_EQ(white.red & white.green & white.blue, 0xFFFF);
    EXPECT_EQ(app->getPixelForIndex(20), 0ul);

    Pixel fg = 0, bg = 0;
    vrktest::motifDialogColours(app, &fg, &bg);
    EXPECT_EQ(app->getPixelForIndex(0), bg);
    EXPECT_EQ(app->getPixelForIndex(1), fg);
}

TEST_F(PaletteTest, DestructorReleasesExactlyTheCellsItGot)
{
    int before = freeCells();
    ASSERT_GE(before, 40);
    MotifApplication *second = vrktest::startApplication({"vrktest"});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->colorCellCount, 18);
    EXPECT_EQ(freeCells(), before - 18);
    delete second;
    EXPECT_EQ(freeCells(), before);

    // Only five cells left: the palette stops there, the rest of its slots keep pixel 0, and the destructor
    // gives back those five and nothing it does not own.
    std::vector<unsigned long> held = takeCells(before - 5);
    ASSERT_EQ(static_cast<int>(held.size()), before - 5);
    MotifApplication *starved = vrktest::startApplication({"vrktest"});
    ASSERT_NE(starved, nullptr);
    EXPECT_EQ(starved->colorCellCount, 5);
    EXPECT_EQ(freeCells(), 0);
    XColor red = query(starved, starved->getPixelForIndex(4));
    EXPECT_EQ(red.red >> 8, 255);
    EXPECT_EQ(red.green, 0);
    for (int slot = 7; slot < 20; ++slot) EXPECT_EQ(starved->getPixelForIndex(slot), 0ul) << "slot " << slot;
    std::vector<unsigned long> ownCells(starved->indexPixels + 2, starved->indexPixels + 7);
    delete starved;
    XSync(app->display, False);
    EXPECT_EQ(freeCells(), 5);
    // The held cells are still the probe's: freeing them succeeds and restores the count.
    giveBack(held);
    EXPECT_EQ(freeCells(), before);
    for (unsigned long pixel : ownCells) EXPECT_NE(pixel, 0ul);
}

TEST_F(PaletteTest, AllocAndReleaseColorsDirectly)
{
    unsigned long pixels[256] = {};
    unsigned char rgb[256][3] = {};
    rgb[2][0] = 255;
    rgb[3][1] = 1;
    rgb[4][2] = 128;
    int before = freeCells();
    Colormap map = app->colormap;
    ASSERT_EQ(allocColors(app->display, map, 3, pixels, rgb), 1);
    EXPECT_EQ(pixels[0], 0ul);
    EXPECT_EQ(pixels[1], 0ul);
    XColor c = query(app, pixels[2]);
    EXPECT_EQ(c.red >> 8, 255);
    EXPECT_EQ(c.green, 0);
    c = query(app, pixels[3]);
    EXPECT_EQ(c.green >> 8, 1);
    c = query(app, pixels[4]);
    EXPECT_EQ(c.blue >> 8, 128);
    EXPECT_EQ(freeCells(), before - 3);
    releaseColors(app->display, map, 3, pixels);
    XSync(app->display, False);
    EXPECT_EQ(freeCells(), before);

    // More than there are: 0, with the cells already taken kept in the table for the caller to release.
    std::vector<unsigned long> held = takeCells(before - 2);
    unsigned long more[256] = {};
    EXPECT_EQ(allocColors(app->display, map, 10, more, rgb), 0);
    EXPECT_NE(more[2], 0ul);
    EXPECT_NE(more[3], 0ul);
    EXPECT_EQ(more[4], 0ul);
    releaseColors(app->display, map, 2, more);
    XSync(app->display, False);
    EXPECT_EQ(freeCells(), 2);
    giveBack(held);
}

TEST_F(PaletteTest, SixteenBitScreenPlacesNarrowComponents)
{
    std::string other = vrktest::XvfbDisplay::get({8, 16}).display(1);
    MotifApplication *deep = vrktest::startApplication({"vrktest", "-display", other.c_str()});
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->screenBitsize, 16);
    EXPECT_EQ(deep->trueColorBit, 1);
    ASSERT_NE(deep->visual, nullptr);
    ASSERT_EQ(deep->visual->red_mask, 0xF800ul);
    ASSERT_EQ(deep->visual->green_mask, 0x07E0ul);
    ASSERT_EQ(deep->visual->blue_mask, 0x001Ful);
    EXPECT_EQ(deep->getPixelForIndex(13), 0xFC10ul);
    EXPECT_EQ(deep->getPixelForIndex(3), 0xFFFFul);
    EXPECT_EQ(deep->getPixelForIndex(2), 0ul);
    EXPECT_EQ(deep->getPixelForIndex(19), 0x0010ul);
    EXPECT_EQ(deep->getPixelForIndex(12), 0xAD55ul);
    EXPECT_EQ(deep->colorCellCount, 0);
    delete deep;
}

} // namespace
