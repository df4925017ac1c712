// The base window of the window client under mwm: the per-mille conversions on the session's 1280 x 1024
// screen, the geometry a window is shown with from the settings store, what its hiding stores, and the inform
// defaults of windows and controllers.
#include "wintest.h"
#include "client/comgui/dcgbasec.h"
#include "client/unx/dbasewin.h"

namespace {

// Each test works on the four geometry keys of one name in the settings store: a test sets them up
// with keys, shows and hides a window under that name, then looks at what was stored with has.
class BaseWindowTest : public wintest::WinTest {
protected:
    void keys(const char *name, std::initializer_list<std::pair<const char *, int>> values)
    {
        // All four keys go first, because hiding a window stores all four. Without this a case
        // that lists only ".Width" would still find the ".Height" left by the case before it.
        for (const char *suffix : {".Width", ".Height", ".PositionX", ".PositionY"})
            store()->cgDeleteItem((std::string(name) + suffix).c_str());
        for (auto &[suffix, value] : values) store()->setInt((std::string(name) + suffix).c_str(), value);
    }
    bool has(const char *name, const char *suffix, int *value = nullptr)
    {
        // A key that isn't there leaves v at 0, so *value is written in both cases; only the
        // returned bool tells a missing key from a stored 0.
        int v = 0;
        bool found = store()->getInt((std::string(name) + suffix).c_str(), &v) == 1;
        if (value) *value = v;
        return found;
    }
};

} // namespace

TEST_F(BaseWindowTest, PerMilleAndPixelsConvertWithinTheScreen)
{
    Screen *s = app->screen;
    ASSERT_EQ(WidthOfScreen(s), 1280);
    ASSERT_EQ(HeightOfScreen(s), 1024);
    struct Case {
        int x, y;
        vrBool_t position;
        // The flag decides the lower limit: a size is at least 20 pixels, a position at least 1.
        // So 5 per mille of 1280, about 6 pixels, becomes 20 as a size, while 2 per mille as a
        // position gives 2.56, rounded to 3. Upper limits are the screen's width and height, and
        // the row with 2000000000 checks that the limit holds where an int product would overflow.
        int px, py;
    } toPixels[] = {
        {500, 500, bFalse, 640, 512},     {5, 5, bFalse, 20, 20},
        {1500, 2000, bFalse, 1280, 1024}, {0, 0, bTrue, 1, 1},
        {0, 0, bFalse, 20, 20},           {2, 2, bTrue, 3, 2},
        {-40, 999, bTrue, 1, 1023},       {2000000000, -2000000000, bTrue, 1280, 1},
    };
    for (const Case &c : toPixels) {
        int px = 0, py = 0;
        calculatePixelFromPromille(s, c.x, c.y, &px, &py, c.position);
        EXPECT_EQ(px, c.px) << c.x;
        EXPECT_EQ(py, c.py) << c.y;
    }
    // There and back moves a value by at most a pixel: x 640 stays, x 2 becomes 3.
    int mx, my, bx, by;
    calculatePromilleFromPixel(s, 640, 2, &mx, &my);
    calculatePixelFromPromille(s, mx, my, &bx, &by, bTrue);
    EXPECT_EQ(bx, 640);
    // Pixel 2 is 1.56 per mille, rounded to 2, and 2 per mille is 2.56 pixels, rounded to 3. One
    // per mille is wider than a pixel here, so neighbouring pixels can share a value.
    calculatePromilleFromPixel(s, 2, 512, &mx, &my);
    calculatePixelFromPromille(s, mx, my, &bx, &by, bTrue);
    EXPECT_EQ(bx, 3);
    EXPECT_EQ(by, 512);
    // Without a screen there is nothing to scale by, and the values come back as they went in.
    calculatePixelFromPromille(nullptr, 7, 9, &bx, &by, bFalse);
    EXPECT_EQ(bx, 7);
    EXPECT_EQ(by, 9);
    EXPECT_EQ(Round(0.5f), 1);
    // Halves go up, so -0.5 gives 0. The -0.7 below also gives 0 and not -1, as adding a half and
    // cutting towards zero does.
    EXPECT_EQ(Round(-0.5f), 0);
    EXPECT_EQ(Round(2.49f), 2);
    EXPECT_EQ(Round(-0.7f), 0);
}

TEST_F(BaseWindowTest, StoredSizeIsAppliedOnlyWithBothKeys)
{
    struct Case {
        std::initializer_list<std::pair<const char *, int>> stored;
        int width, height; // -1: the layout's own size
    } cases[] = {
        {{{".Width", 500}, {".Height", 500}}, 640, 512},
        {{{".Width", 500}, {".Height", 500}, {".PositionX", 100}, {".PositionY", 100}}, 640, 512},
        {{{".Width", 700}, {".Height", 300}}, 896, 307},
        {{{".Width", 500}}, -1, -1},                          // one size key: no size
        {{{".PositionX", 100}, {".PositionY", 100}}, -1, -1}, // position without size: plain showing
    };
    // Widths are per mille of 1280 and heights of 1024: 700 and 300 give 896 and 307.2, cut to
    // 307. The cases share one key name, so each starts by replacing what the hiding of the
    // previous window stored.
    for (const Case &c : cases) {
        keys("BackupWindow", c.stored);
        DBaseWindow w(app, app, "SizedWindow");
        w.manageAt("BackupWindow");
        settle(300);
        int x, y, width, height;
        w.getPosition(&x, &y, &width, &height);
        if (c.width >= 0) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        } else {
            // The layout's own width isn't fixed here; it only has to be below the 640 that a
            // stored 500 would have given.
            EXPECT_LT(width, 640);
        }
        w.ciHideWindow();
        // Hiding writes the whole geometry, also the keys the case left out when the window was
        // shown.
        for (const char *suffix : {".Width", ".Height", ".PositionX", ".PositionY"})
            EXPECT_TRUE(has("BackupWindow", suffix)) << suffix;
    }
}

TEST_F(BaseWindowTest, APlaceShownAndHiddenAgainStaysWhereItWas)
{
    keys("HubWindow", {});
    DBaseWindow w(app, app, "PlacedWindow");
    w.manageAtPosition("HubWindow");
    settle(300);
    w.unmanage();
    int x1 = 0, y1 = 0;
    ASSERT_TRUE(has("HubWindow", ".PositionX", &x1));
    ASSERT_TRUE(has("HubWindow", ".PositionY", &y1));
    EXPECT_TRUE(has("HubWindow", ".Width"));
    // Each round shows the window at the place the round before stored, so an offset added on
    // every showing, such as the frame's, would add up and make the last two places differ.
    for (int round = 0; round < 3; ++round) {
        w.manageAtPosition("HubWindow");
        settle(300);
        w.ciHideWindow();
    }
    int x2 = 0, y2 = 0;
    has("HubWindow", ".PositionX", &x2);
    has("HubWindow", ".PositionY", &y2);
    // The first showing by the manager's own placement may differ by the frame; after that the place holds.
    w.manageAtPosition("HubWindow");
    settle(300);
    w.ciHideWindow();
    int x3 = 0, y3 = 0;
    has("HubWindow", ".PositionX", &x3);
    has("HubWindow", ".PositionY", &y3);
    EXPECT_EQ(x3, x2);
    EXPECT_EQ(y3, y2);
}

TEST_F(BaseWindowTest, AWindowWithoutApplicationOrNameStoresNothing)
{
    keys("Loose", {});
    {
        DBaseWindow w(app, "NoApplication");
        w.manageAt("Loose");
        settle(200);
        w.ciHideWindow();
    }
    // The window is already destroyed here, so this covers what its hiding and its destruction
    // might store.
    EXPECT_FALSE(has("Loose", ".Width"));
    DBaseWindow unnamed(app, app, "Unnamed");
    unnamed.manage();
    settle(200);
    int before = store()->changed;
    // The store's change count is set to 0 only around the hiding, so that any write by it shows,
    // and is put back afterwards.
    store()->changed = 0;
    unnamed.unmanage();
    EXPECT_EQ(store()->changed, 0);
    store()->changed = before;
    // A name too long for the key is cut to 99 characters.
    std::string longName(150, 'n');
    DBaseWindow named(app, app, "LongName");
    named.manageAt(longName.c_str());
    settle(200);
    named.unmanage();
    EXPECT_EQ(std::string(named.geometryKey), std::string(99, 'n'));
    // The cut applies to the name alone: the suffix still follows the 99 characters in full, so
    // the four keys stay distinct.
    EXPECT_TRUE(has(std::string(99, 'n').c_str(), ".PositionY"));
}

TEST_F(BaseWindowTest, TheBasesIgnoreEveryInform)
{
    DcgBaseController controller;
    // The codes run from 0 to 65535, the largest an unsigned short holds; the answer 0 is the same
    // for each of them.
    for (unsigned short code : {0, 3000, 3603, 65535}) EXPECT_EQ(controller.cgListenToInforms(code, &controller), 0);
    DBaseWindow w(app, app, "Informed");
    w.ciListenToInforms(3603, const_cast<char *>("text")); // nothing happens, nothing breaks
    EXPECT_EQ(w.controller, nullptr);
}
