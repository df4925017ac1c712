// Pictures to X pixmaps: points drawn in batches of up to 999 with one graphics context whose foreground
// changes only when the colour does; bitmaps in two colours, RGB pictures in the visual's pixel layout (two-tone
// below 24 bits), indexed pictures through the palette's colour table, optionally scaled; and the entry points
// that load a picture by name and convert it for the application's screen.
#include "client/unx/motif/icon.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/uihook.h"

namespace {

constexpr int kBatch = 999;
constexpr int kMaxSide = 32767;

// Points of one colour collected for one XDrawPoints request.
class PointBatch {
public:
    PointBatch(Display *d, Drawable target, GC g) : display(d), drawable(target), gc(g) {}
    ~PointBatch() { flush(); }
    PointBatch(const PointBatch &) = delete;
    PointBatch &operator=(const PointBatch &) = delete;

    void add(int x, int y, unsigned long colour)
    {
        if (colour != current) {
            flush();
            XGCValues v;
            v.foreground = colour;
            XChangeGC(display, gc, GCForeground, &v);
            current = colour;
        }
        if (count == kBatch) flush();
        points[count].x = static_cast<short>(x);
        points[count].y = static_cast<short>(y);
        ++count;
    }
    void flush()
    {
        if (count) XDrawPoints(display, drawable, gc, points, count, CoordModeOrigin);
        count = 0;
    }

private:
    Display *display;
    Drawable drawable;
    GC gc;
    XPoint points[kBatch];
    int count = 0;
    unsigned long current = ~0UL; // no colour set yet
};

bool creationFailed = false;
int trapCreationError(Display *, XErrorEvent *)
{
    creationFailed = true;
    return 0;
}

// A pixmap of the drawable's screen, or 0. The server reports a failed creation only later, so the request is
// made under a temporary error handler and the reply of a round trip tells whether it failed.
Pixmap createPixmap(Display *display, unsigned long drawable, int width, int height, int depth)
{
    if (!display || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || depth < 1) return 0;
    XSync(display, False);
    creationFailed = false;
    XErrorHandler old = XSetErrorHandler(trapCreationError);
    Pixmap pixmap = XCreatePixmap(display, drawable, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  static_cast<unsigned>(depth));
    XSync(display, False);
    XSetErrorHandler(old);
    if (creationFailed) { return 0; }
    return pixmap;
}

unsigned long pixelOf(int value) { return static_cast<unsigned int>(value); }

GC colourGC(Display *display, Pixmap pixmap, unsigned long colour)
{
    XGCValues v;
    v.foreground = colour;
    return XCreateGC(display, pixmap, GCForeground, &v);
}

// Background everywhere, then the pixels for which `ink` holds in the foreground.
template <typename Ink>
Pixmap twoTone(Icon *icon, Display *display, unsigned long drawable, int foreground, int background, int depth, Ink ink)
{
    Pixmap pixmap = createPixmap(display, drawable, icon->width, icon->height, depth);
    if (!pixmap) return 0;
    GC fg = colourGC(display, pixmap, pixelOf(foreground));
    GC bg = colourGC(display, pixmap, pixelOf(background));
    XFillRectangle(display, pixmap, bg, 0, 0, static_cast<unsigned>(icon->width), static_cast<unsigned>(icon->height));
    {
        PointBatch batch(display, pixmap, fg);
        for (int y = 0; y < icon->height; ++y)
            for (int x = 0; x < icon->width; ++x)
                if (ink(x, y)) batch.add(x, y, pixelOf(foreground));
    }
    XFreeGC(display, fg);
    XFreeGC(display, bg);
    return pixmap;
}

} // namespace

int get_shift(unsigned long mask)
{
    switch (mask) {
    case 0xFF: return 0;
    case 0xFF00: return 8;
    case 0xFF0000: return 16;
    default: return 24;
    }
}

void calculateNewSize(int width, int height, int targetWidth, int targetHeight, int *newWidth, int *newHeight,
                      MotifIconConvertMode_t mode)
{
    *newWidth = targetWidth;
    *newHeight = targetHeight;
    if (mode != kIconFit || width < 1 || height < 1 || targetWidth < 1 || targetHeight < 1) return;
    float sx = static_cast<float>(width) / static_cast<float>(targetWidth);
    float sy = static_cast<float>(height) / static_cast<float>(targetHeight);
    float scale = sx > sy ? sx : sy;
    int w = static_cast<int>(static_cast<double>(static_cast<float>(width) / scale) + 0.5);
    int h = static_cast<int>(static_cast<double>(static_cast<float>(height) / scale) + 0.5);
    *newWidth = w > targetWidth ? targetWidth : w;
    *newHeight = h > targetHeight ? targetHeight : h;
}

Pixmap Icon::copyBitmapToPixmap(Display *display, unsigned long drawable, int foreground, int background, int depth)
{
    if (kind != kIconBitmap || !pictureData) return 0;
    return twoTone(this, display, drawable, foreground, background, depth,
                   [this](int x, int y) { return GetIconPoint(x, y) != 0; });
}

Pixmap Icon::copyRgbToPixmap(Display *display, unsigned long drawable, int foreground, int background, int depth)
{
    if (kind != kIconRgb || !pictureData) return 0;
    if (depth < 24)
        return twoTone(this, display, drawable, foreground, background, depth, [this](int x, int y) {
            unsigned v = GetIconPoint(x, y);
            return ((v >> 16) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3 < 128;
        });
    Pixmap pixmap = createPixmap(display, drawable, width, height, depth);
    if (!pixmap) return 0;
    Visual *visual = DefaultVisual(display, DefaultScreen(display));
    int rs = get_shift(visual->red_mask), gs = get_shift(visual->green_mask), bs = get_shift(visual->blue_mask);
    bool halve = background < foreground;
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    {
        PointBatch batch(display, pixmap, gc);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned v = GetIconPoint(x, y);
                unsigned long r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF;
                if (halve) {
                    r >>= 1;
                    g >>= 1;
                    b >>= 1;
                }
                batch.add(x, y, r << rs | g << gs | b << bs);
            }
    }
    XFreeGC(display, gc);
    return pixmap;
}

Pixmap Icon::copyIndexToPixmap(Display *display, unsigned long drawable, int foreground, int background, int depth,
                               unsigned long *table)
{
    return copyIndexToPixmap(display, drawable, foreground, background, depth, width, height, table, 0, 0);
}

Pixmap Icon::copyIndexToPixmap(Display *display, unsigned long drawable, int, int, int depth, int newWidth,
                               int newHeight, unsigned long *table, char replaceBackground, unsigned long replacement)
{
    if (kind != kIconIndex || !pictureData || !table) return 0;
    Pixmap pixmap = createPixmap(display, drawable, newWidth, newHeight, depth);
    if (!pixmap) return 0;
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    {
        PointBatch batch(display, pixmap, gc);
        for (int y = 0; y < newHeight; ++y) {
            int sy = static_cast<int>(int64_t(height) * y / newHeight);
            for (int x = 0; x < newWidth; ++x) {
                int sx = static_cast<int>(int64_t(width) * x / newWidth);
                unsigned char slot = pictureData[size_t(width) * sy + sx];
                batch.add(x, y, slot == 0 && replaceBackground ? replacement : table[slot]);
            }
        }
    }
    XFreeGC(display, gc);
    return pixmap;
}

namespace {

// The named picture, or the default one when it cannot be loaded; `owned` says whether the caller deletes it.
Icon *loadOrDefault(const char *name, bool *owned)
{
    Icon *icon = new Icon(name, 0);
    if (icon && icon->width >= 1 && icon->height >= 1 && icon->pictureData) {
        *owned = true;
        return icon;
    }
    delete icon;
    *owned = false;
    return Icon::IconLoadDefaultIcon();
}

// Loads the named picture (the default one when it cannot be loaded) and converts it by kind; only indexed
// pictures take the new size. The size reported is the picture's own, or the new one for the sized form.
Pixmap loadAndConvert(const char *name, Display *display, unsigned long drawable, int foreground, int background,
                      int depth, unsigned long *table, bool sized, int targetWidth, int targetHeight,
                      MotifIconConvertMode_t mode, int *w, int *h, char replaceBackground, unsigned long replacement)
{
    bool owned;
    Icon *icon = loadOrDefault(name, &owned);
    int newWidth = icon->width, newHeight = icon->height;
    if (sized) calculateNewSize(icon->width, icon->height, targetWidth, targetHeight, &newWidth, &newHeight, mode);
    Pixmap pixmap = 0;
    if (icon->kind == kIconBitmap) pixmap = icon->copyBitmapToPixmap(display, drawable, foreground, background, depth);
    else if (icon->kind == kIconRgb) pixmap = icon->copyRgbToPixmap(display, drawable, foreground, background, depth);
    else if (icon->kind == kIconIndex)
        pixmap = icon->copyIndexToPixmap(display, drawable, foreground, background, depth, newWidth, newHeight, table,
                                         replaceBackground, replacement);
    if (w) *w = newWidth;
    if (h) *h = newHeight;
    if (owned) delete icon;
    return pixmap;
}

} // namespace

Pixmap Icon::IconServerLoadToBitmap(const char *name, Display *display, unsigned long drawable, int foreground,
                                    int background, int depth, unsigned long *table, int *w, int *h)
{
    return loadAndConvert(name, display, drawable, foreground, background, depth, table, false, 0, 0, kIconExact, w, h,
                          0, 0);
}

Pixmap Icon::IconServerLoadToSizedBitmap(const char *name, Display *display, unsigned long drawable, int foreground,
                                         int background, int depth, int targetWidth, int targetHeight,
                                         MotifIconConvertMode_t mode, unsigned long *table, int *w, int *h,
                                         char replaceBackground, unsigned long replacement)
{
    return loadAndConvert(name, display, drawable, foreground, background, depth, table, true, targetWidth,
                          targetHeight, mode, w, h, replaceBackground, replacement);
}

namespace {

struct AppTarget {
    Display *display;
    unsigned long drawable;
    int foreground, background;
    unsigned long *table;
};

AppTarget targetOf(MotifApplication *app, int depth)
{
    AppTarget t;
    t.display = app->display;
    t.drawable = RootWindow(app->display, DefaultScreen(app->display));
    t.foreground = static_cast<int>(app->getPixelForIndex(1));
    t.background = static_cast<int>(app->getPixelForIndex(0));
    t.table = depth < 9 ? app->indexPixels : app->trueColorPixels;
    return t;
}

} // namespace

Pixmap MotUtilIconToPixmap(const char *name, MotifApplication *app, int depth, int *width, int *height)
{
    if (!app) return 0;
    AppTarget t = targetOf(app, depth);
    Pixmap p = Icon::IconServerLoadToBitmap(name, t.display, t.drawable, t.foreground, t.background, depth, t.table,
                                            width, height);
    MotifUiHookNoteIcon(p, name);
    return p;
}

Pixmap MotUtilIconToPixmap(const char *name, MotifApplication *app, int depth, int targetWidth, int targetHeight,
                           MotifIconConvertMode_t mode, int *width, int *height, char replaceBackground,
                           unsigned long replacement)
{
    if (!app) return 0;
    AppTarget t = targetOf(app, depth);
    Pixmap p = Icon::IconServerLoadToSizedBitmap(name, t.display, t.drawable, t.foreground, t.background, depth,
                                                 targetWidth, targetHeight, mode, t.table, width, height,
                                                 replaceBackground, replacement);
    MotifUiHookNoteIcon(p, name);
    return p;
}
