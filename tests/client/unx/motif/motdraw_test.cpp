// The drawing area and the multi-icon on the private X server, read back with pixel probes: the default fill
// of exactly the exposed rectangle, the owner's expose, resize and input functions, the minimum height, the
// background picture, the owned children; the multi-icon's size, centring and state changes.
#include "motshell.h"
#include "icontest.h"
#include "client/unx/motif/icon.h"
#include "client/unx/motif/motdraw.h"
#include <X11/Xutil.h>
#include <Xm/DrawingA.h>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using vrktest::freedPixmaps;

struct Call {
    Widget w;
    void *data;
    int reason;
    int type;
    int x, y, width, height;
    int areaHeight; // the area's height as its owner sees it during the call
};
std::vector<Call> calls;
MotifDrawingArea *watched = nullptr;

void record(Widget w, void *data, void *callData)
{
    auto *cbs = static_cast<XmDrawingAreaCallbackStruct *>(callData);
    Call c{w, data, cbs ? cbs->reason : -1, cbs && cbs->event ? cbs->event->type : 0, 0, 0, 0, 0, 0};
    if (cbs && cbs->event && cbs->event->type == Expose) {
        c.x = cbs->event->xexpose.x;
        c.y = cbs->event->xexpose.y;
        c.width = cbs->event->xexpose.width;
        c.height = cbs->event->xexpose.height;
    } else if (cbs && cbs->event && (cbs->event->type == ButtonPress || cbs->event->type == MotionNotify)) {
        c.x = cbs->event->xbutton.x;
        c.y = cbs->event->xbutton.y;
    }
    if (watched) c.areaHeight = watched->height;
    calls.push_back(c);
}

// A component standing for the shell, so that an area can be its only child and take its size.
struct ShellComponent : MotifComponent {
    explicit ShellComponent(Widget shell) { setWidget(shell); }
};

// Counts the deletions of the children handed to an area.
int deletedChildren = 0;
struct Child : MotifComponent {
    ~Child() override { ++deletedChildren; }
};

class DrawTest : public vrktest::ShellTest {
protected:
    std::string dir, home;
    std::vector<unsigned char> image;
    ShellComponent *holder = nullptr;

    void SetUp() override
    {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        calls.clear();
        watched = nullptr;
        holder = new ShellComponent(shell);
        char tmpl[] = "/tmp/motdraw_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        char *cwd = getcwd(nullptr, 0);
        home = cwd;
        free(cwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // The pictures of these tests, made the library's built-in image: quadrants of four colours, a wide red
        // bar and a tall yellow one.
        ASSERT_TRUE(IconLibrary::IconLibCreate());
        Icon quad(kIconIndex, 30, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) quad.SetIconPoint(x, y, x < 15 ? (y < 10 ? 4 : 5) : (y < 10 ? 6 : 9));
        ASSERT_TRUE(quad.IconSaveIcon("quad"));
        fill("wide", 24, 8, 4);
        fill("tall", 10, 20, 9);
        std::ifstream f(kIconLibFile, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(f), {});
        IconLibrary::IconLibSetImage(image.data(), static_cast<int64_t>(image.size()));
    }
    void TearDown() override
    {
        delete holder;
        ShellTest::TearDown();
        IconLibrary::IconLibSetImage(nullptr, 0);
        if (!dir.empty()) {
            (void)!chdir(home.c_str());
            (void)!system(("rm -rf " + dir).c_str());
        }
    }
    static void fill(const char *name, int w, int h, int slot)
    {
        Icon icon(kIconIndex, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) icon.SetIconPoint(x, y, slot);
        ASSERT_TRUE(icon.IconSaveIcon(name));
    }
    unsigned long slot(int s) { return app->getPixelForIndex(s); }
    std::vector<unsigned long> grab(Widget w, int *width, int *height)
    {
        return vrktest::windowPixels(app, w, width, height);
    }
    // Paints the whole window in one colour behind the area's back, then lets the server expose a rectangle.
    void paintAndExpose(MotifDrawingArea &da, int colourSlot, int x, int y, int w, int h)
    {
        XGCValues v;
        v.foreground = slot(colourSlot);
        GC g = XCreateGC(app->display, XtWindow(da.getWidget()), GCForeground, &v);
        XFillRectangle(app->display, XtWindow(da.getWidget()), g, 0, 0, 1000, 1000);
        XFreeGC(app->display, g);
        XClearArea(app->display, XtWindow(da.getWidget()), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                   True);
    }
};

TEST_F(DrawTest, WithoutAnExposeFunctionExactlyTheExposedRectangleIsFilled)
{
    MotifDrawingArea da(holder, "area", app, 120, 80);
    EXPECT_TRUE(XmIsDrawingArea(da.getWidget()));
    EXPECT_STREQ(XtName(da.getWidget()), "area");
    EXPECT_TRUE(XtIsManaged(da.getWidget()));
    EXPECT_EQ(XtParent(da.getWidget()), shell);
    EXPECT_EQ(vrktest::box(da.getWidget()), (vrktest::Box{0, 0, 120, 80}));
    EXPECT_EQ(da.minimumHeight, 80);
    EXPECT_EQ(da.gcCreated, 0);
    EXPECT_EQ(da.window, 0u);

    show(120, 80);
    ASSERT_EQ(da.gcCreated, 1);
    EXPECT_EQ(da.window, XtWindow(da.getWidget()));
    int w, h;
    std::vector<unsigned long> px = grab(da.getWidget(), &w, &h);
    ASSERT_EQ(w * h, 120 * 80);
    for (unsigned long p : px) ASSERT_EQ(p, slot(1));

    paintAndExpose(da, 4, 10, 20, 30, 15);
    px = grab(da.getWidget(), &w, &h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = x >= 10 && x < 40 && y >= 20 && y < 35;
            ASSERT_EQ(px[static_cast<size_t>(y * w + x)], inside ? slot(1) : slot(4)) << x << "," << y;
        }
}

TEST_F(DrawTest, OwnerFunctionsReplaceTheDefaultsAndSeeTheMinimumHeight)
{
    MotifDrawingArea da(holder, "area", app, 100, 60);
    int exposeData = 1, resizeData = 2, inputData = 3;
    da.setExposeCallback(record, &exposeData);
    da.setResizeCallback(record, &resizeData);
    show(100, 60);
    calls.clear();

    // The expose function is called instead of the fill: the cleared rectangle keeps the background.
    paintAndExpose(da, 4, 5, 6, 20, 10);
    int w, h;
    std::vector<unsigned long> px = grab(da.getWidget(), &w, &h);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].w, da.getWidget());
    EXPECT_EQ(calls[0].data, &exposeData);
    EXPECT_EQ(calls[0].reason, XmCR_EXPOSE);
    EXPECT_EQ((std::vector<int>{calls[0].x, calls[0].y, calls[0].width, calls[0].height}),
              (std::vector<int>{5, 6, 20, 10}));
    EXPECT_EQ(px[static_cast<size_t>(8 * w + 10)], slot(0));
    EXPECT_EQ(px[0], slot(4));

    // A resize below the height given at construction is pushed back before the owner hears of it (the shell
    // grants the area's request to grow back).
    XtVaSetValues(shell, XmNallowShellResize, True, nullptr);
    watched = &da;
    calls.clear();
    resize(100, 30);
    ASSERT_FALSE(calls.empty());
    for (const Call &c : calls) {
        if (c.data == &resizeData) { EXPECT_EQ(c.areaHeight, 60); }
    }
    EXPECT_EQ(da.height, 60);
    EXPECT_EQ(vrktest::box(da.getWidget()).height, 60);
    calls.clear();
    resize(140, 90);
    EXPECT_EQ(da.width, 140);
    EXPECT_EQ(da.height, 90);
    da.setMinimumHeight(120);
    resize(140, 100);
    EXPECT_EQ(da.height, 120);

    // Presses and releases come through Motif's input callback, motion with button 1 held through the event
    // handler as reason 1; without an input function nothing is called.
    calls.clear();
    watched = nullptr;
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.display = app->display;
    e.xbutton.window = XtWindow(da.getWidget());
    e.xbutton.x = 7;
    e.xbutton.y = 9;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XtDispatchEvent(&e);
    EXPECT_TRUE(calls.empty());
    da.setInputCallback(record, &inputData);
    XtDispatchEvent(&e);
    XEvent m{};
    m.xmotion.type = MotionNotify;
    m.xmotion.display = app->display;
    m.xmotion.window = XtWindow(da.getWidget());
    m.xmotion.x = 11;
    m.xmotion.y = 13;
    m.xmotion.state = Button1Mask;
    m.xmotion.same_screen = True;
    XtDispatchEvent(&m);
    m.xmotion.state = 0; // plain motion is not passed on
    XtDispatchEvent(&m);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].data, &inputData);
    EXPECT_EQ(calls[0].reason, XmCR_INPUT);
    EXPECT_EQ(calls[0].type, ButtonPress);
    EXPECT_EQ(calls[1].reason, 1);
    EXPECT_EQ(calls[1].type, MotionNotify);
    EXPECT_EQ(calls[1].x, 11);
    EXPECT_EQ(calls[1].y, 13);

    // With the functions taken away again the defaults return.
    da.setExposeCallback(nullptr, nullptr);
    calls.clear();
    paintAndExpose(da, 4, 0, 0, 10, 10);
    px = grab(da.getWidget(), &w, &h);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(px[static_cast<size_t>(5 * w + 5)], slot(1));
}

TEST_F(DrawTest, BackgroundPictureIsCopiedWhereExposedAndGrowsTheArea)
{
    freedPixmaps.clear();
    MotifDrawingArea small(holder, "small", app, 20, 10);
    small.loadBackgroundPicture("quad");
    ASSERT_EQ(small.hasPicture, 1);
    EXPECT_EQ(small.pictureWidth, 30);
    EXPECT_EQ(small.pictureHeight, 20);
    EXPECT_EQ(small.width, 30);
    EXPECT_EQ(small.height, 20);
    Pixmap first = small.picture;
    small.loadBackgroundPicture("wide"); // 24 x 8: smaller, the area keeps its size
    EXPECT_EQ(freedPixmaps, std::vector<Pixmap>{first});
    EXPECT_EQ(small.width, 30);
    EXPECT_EQ(small.height, 20);
    XtDestroyWidget(small.getWidget());

    auto *area = new MotifDrawingArea(holder, "area", app, 50, 40);
    MotifDrawingArea &da = *area;
    da.loadBackgroundPicture("quad");
    EXPECT_EQ(da.width, 50);
    show(50, 40);
    auto quadAt = [&](int x, int y) { return slot(x < 15 ? (y < 10 ? 4 : 5) : (y < 10 ? 6 : 9)); };
    int w, h;
    std::vector<unsigned long> px = grab(da.getWidget(), &w, &h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(px[static_cast<size_t>(y * w + x)], x < 30 && y < 20 ? quadAt(x, y) : slot(0)) << x << "," << y;

    // Only the exposed part is copied; an expose function runs after the copy.
    struct Seen {
        DrawTest *test;
        MotifDrawingArea *da;
        unsigned long pixel = 0;
        int calls = 0;
    } seen{this, &da};
    da.setExposeCallback(
        [](Widget, void *data, void *) {
            auto *s = static_cast<Seen *>(data);
            XImage *img = XGetImage(s->test->app->display, s->da->window, 12, 8, 1, 1, AllPlanes, ZPixmap);
            s->pixel = XGetPixel(img, 0, 0);
            XDestroyImage(img);
            ++s->calls;
        },
        &seen);
    paintAndExpose(da, 3, 10, 5, 10, 10);
    px = grab(da.getWidget(), &w, &h);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.pixel, quadAt(12, 8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
            ASSERT_EQ(px[static_cast<size_t>(y * w + x)], inside ? quadAt(x, y) : slot(3)) << x << "," << y;
        }

    freedPixmaps.clear();
    Pixmap last = da.picture;
    delete area;
    EXPECT_EQ(freedPixmaps, std::vector<Pixmap>{last});
}

TEST_F(DrawTest, ChildrenAreOwnedAndTheListGrowsByTen)
{
    deletedChildren = 0;
    auto *da = new MotifDrawingArea(holder, "area", app, 10, 10);
    for (int i = 0; i < 10; ++i) *da += new Child;
    EXPECT_EQ(da->elementCapacity, 10);
    *da += new Child;
    EXPECT_EQ(da->elementCapacity, 20);
    EXPECT_EQ(da->elementCount, 11);
    EXPECT_EQ(deletedChildren, 0);
    delete da;
    EXPECT_EQ(deletedChildren, 11);
}

TEST_F(DrawTest, MultiIconIsSizedToItsLargestPicturesAndCentresTheCurrentOne)
{
    const char *names[] = {"wide", "tall", "quad"};
    freedPixmaps.clear();
    auto *mi = new MotifMultiIcon(holder, "state", names, 3, app);
    EXPECT_EQ(mi->pictureCount, 3);
    EXPECT_EQ(mi->iconWidth, 30); // from "quad"
    EXPECT_EQ(mi->iconHeight, 20);
    EXPECT_EQ(mi->minimumHeight, 16);
    EXPECT_EQ(vrktest::box(mi->getWidget()).width, 30);
    EXPECT_EQ(vrktest::box(mi->getWidget()).height, 20);
    EXPECT_EQ(mi->currentState, 0);

    // Before the first exposure only the number changes; out of range and the current state change nothing.
    mi->setState(1);
    EXPECT_EQ(mi->currentState, 1);
    for (int s : {-1, 3, 1}) {
        mi->setState(s);
        EXPECT_EQ(mi->currentState, 1) << s;
    }
    mi->setState(0);

    // 37 pixels wide: the 30-pixel cell starts at 3, the odd leftover column goes to the right. The wide bar
    // fills its top 8 rows; the rest of the cell and of the area is background.
    show(37, 20);
    int w, h;
    std::vector<unsigned long> px = grab(mi->getWidget(), &w, &h);
    ASSERT_EQ(w, 37);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool bar = x >= 3 && x < 27 && y < 8;
            ASSERT_EQ(px[static_cast<size_t>(y * w + x)], bar ? slot(4) : slot(0)) << x << "," << y;
        }

    // A new state is drawn over the old picture without clearing.
    mi->setState(1);
    px = grab(mi->getWidget(), &w, &h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long expect = x >= 3 && x < 13 ? slot(9) : x >= 3 && x < 27 && y < 8 ? slot(4) : slot(0);
            ASSERT_EQ(px[static_cast<size_t>(y * w + x)], expect) << x << "," << y;
        }
    // The next exposure clears first.
    XClearArea(app->display, XtWindow(mi->getWidget()), 0, 0, 0, 0, True);
    px = grab(mi->getWidget(), &w, &h);
    EXPECT_EQ(px[static_cast<size_t>(2 * w + 20)], slot(0));
    EXPECT_EQ(px[static_cast<size_t>(15 * w + 5)], slot(9));

    // Narrower than the pictures: a negative offset shows the centre part.
    mi->setState(2);
    resize(20, 20);
    px = grab(mi->getWidget(), &w, &h);
    ASSERT_EQ(w, 20);
    EXPECT_EQ(px[0], slot(4));                       // quad column 5
    EXPECT_EQ(px[static_cast<size_t>(9)], slot(4));  // quad column 14
    EXPECT_EQ(px[static_cast<size_t>(10)], slot(6)); // quad column 15

    std::vector<Pixmap> made(mi->pictures, mi->pictures + 3);
    delete mi;
    EXPECT_EQ(freedPixmaps, made);
}

} // namespace
