// The drawing area over XmDrawingArea and the multi-icon on it.
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/icon.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motapp.h"
#include <algorithm>
#include <cstdio>

namespace {

// Copies the part of the rectangle that lies inside the picture: parts of a copy outside its source would be
// tiled with the window's background and answered with exposure events.
void copyInside(Display *display, Pixmap picture, int pictureWidth, int pictureHeight, Window window, GC gc, int x,
                int y, int w, int h, int toX, int toY)
{
    // Cuts the rectangle to the picture's bounds. For a picture 100 x 80 and a rectangle at 90, 10
    // of size 30 x 20, x2 is 100 and y2 is 30, so 10 x 20 pixels are copied.
    int x2 = std::min(x + w, pictureWidth), y2 = std::min(y + h, pictureHeight);
    int x1 = std::max(x, 0), y1 = std::max(y, 0);
    // Nothing of the rectangle lies inside the picture; without this return the differences below
    // could turn negative and become huge unsigned sizes.
    if (x2 <= x1 || y2 <= y1) return;
    // The target moves by as much as the source corner was cut: with x = -5 the copy starts at
    // source column 0 and lands at toX + 5.
    XCopyArea(display, picture, window, gc, x1, y1, static_cast<unsigned>(x2 - x1), static_cast<unsigned>(y2 - y1),
              toX + (x1 - x), toY + (y1 - y));
}

} // namespace

// Needs a non-null parent and application, as both are dereferenced here. The graphics context is
// not made yet, because it needs a window; prepareDrawing makes it later.
MotifDrawingArea::MotifDrawingArea(MotifComponent *parent, const char *name, MotifApplication *application, int w,
                                   int h)
    : MotifComponent(name), app(application), width(static_cast<unsigned short>(w)),
      height(static_cast<unsigned short>(h)), window(0), gcCreated(0), gc(nullptr), minimumHeight(0),
      exposeFunction(nullptr), inputFunction(nullptr), resizeFunction(nullptr), elementListPP(nullptr),
      exposeData(nullptr), inputData(nullptr), resizeData(nullptr), hasPicture(0), picture(0), pictureWidth(0),
      pictureHeight(0), elementCount(0), elementCapacity(0)
{
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNcolormap, app->colormap);
    ++n;
    XtSetArg(args[n], XmNheight, static_cast<Dimension>(height));
    ++n;
    XtSetArg(args[n], XmNwidth, static_cast<Dimension>(width));
    ++n;
    setWidget(XmCreateDrawingArea(parent->getWidget(), const_cast<char *>(_name ? _name : ""), args, n));
    XtAddCallback(widget, XmNinputCallback, input_CB, this);
    XtAddCallback(widget, XmNexposeCallback, expose_CB, this);
    XtAddCallback(widget, XmNresizeCallback, resize_CB, this);
    // The widget's input callback reports button and key events but not pointer motion, so drags
    // with button 1 held come in through this separate handler.
    XtAddEventHandler(widget, Button1MotionMask, False, button1motion_EV, this);
    manage();
    // The minimum stays 0 until here, so a resize callback run during manage() records the size
    // without asking for another height.
    minimumHeight = h;
}

// The area owns the components added with +=, and deletes them in the order they were added. The
// pixmap and the graphics context are server resources and are freed only if their flags say they
// exist.
MotifDrawingArea::~MotifDrawingArea()
{
    for (int i = 0; i < elementCount; ++i) delete elementListPP[i];
    delete[] elementListPP;
    elementListPP = nullptr;
    elementCount = elementCapacity = 0;
    if (hasPicture) XFreePixmap(app->display, picture);
    hasPicture = 0;
    if (gcCreated) XFreeGC(app->display, gc);
    gcCreated = 0;
}

// A null function brings back the built-in painting of ExposeCallback. The client data is only
// stored and passed on; it is never freed here.
void MotifDrawingArea::setExposeCallback(MotifComponentCallback fn, void *clientData)
{
    exposeFunction = fn;
    exposeData = clientData;
}

void MotifDrawingArea::setResizeCallback(MotifComponentCallback fn, void *clientData)
{
    resizeFunction = fn;
    resizeData = clientData;
}

void MotifDrawingArea::setInputCallback(MotifComponentCallback fn, void *clientData)
{
    inputFunction = fn;
    inputData = clientData;
}

// Takes effect at the next readSize, not at once; 0 means no minimum.
void MotifDrawingArea::setMinimumHeight(int h) { minimumHeight = h; }

// Can be called before each drawing: it does nothing once the context exists, and nothing while
// the widget is unrealized and has no window. Drawing code must therefore check gcCreated
// afterwards.
void MotifDrawingArea::prepareDrawing()
{
    if (gcCreated || !XtWindow(widget)) return;
    window = XtWindow(widget);
    XGCValues values;
    values.foreground = app->getPixelForIndex(1);
    values.background = app->getPixelForIndex(0);
    gc = XCreateGC(app->display, window, GCForeground | GCBackground, &values);
    gcCreated = 1;
}

// Brings the stored size up to date with the widget and enforces the minimum height. With a
// minimum of 200 and a widget 150 high, it asks for 200.
void MotifDrawingArea::readSize()
{
    Dimension w = 0, h = 0;
    XtVaGetValues(widget, XmNwidth, &w, XmNheight, &h, nullptr);
    width = w;
    height = h;
    if (height < minimumHeight) {
        XtVaSetValues(widget, XmNheight, static_cast<Dimension>(minimumHeight), nullptr);
        // The parent's geometry management may grant something other than the height asked for, so
        // the real size is read back.
        XtVaGetValues(widget, XmNwidth, &w, XmNheight, &h, nullptr);
        width = w;
        height = h;
    }
}

// Paints in layers: first the exposed part of the background picture, then the function that was
// set, which thus draws over the picture. With neither of them, the exposed rectangle is filled
// with colour index 1.
void MotifDrawingArea::ExposeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs)
{
    prepareDrawing();
    if (!gcCreated) return;
    // Only a real Expose event carries a rectangle; without one the built-in painting is skipped,
    // but the function that was set still runs.
    XExposeEvent *e = cbs && cbs->event && cbs->event->type == Expose ? &cbs->event->xexpose : nullptr;
    if (hasPicture && e) exposePicture(e);
    if (exposeFunction) {
        exposeFunction(w, exposeData, cbs);
    } else if (!hasPicture && e) {
        XSetForeground(app->display, gc, app->getPixelForIndex(1));
        XFillRectangle(app->display, window, gc, e->x, e->y, static_cast<unsigned>(e->width),
                       static_cast<unsigned>(e->height));
    }
}

void MotifDrawingArea::exposePicture(XExposeEvent *e)
{
    if (!hasPicture || !gcCreated || !e) return;
    // Source and target coordinates are the same, so the picture stays at the area's top left
    // corner and is not repeated beyond its edges.
    copyInside(app->display, picture, pictureWidth, pictureHeight, window, gc, e->x, e->y, e->width, e->height, e->x,
               e->y);
}

void MotifDrawingArea::ResizeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs)
{
    readSize();
    if (resizeFunction) resizeFunction(w, resizeData, cbs);
}

void MotifDrawingArea::InputCallback(Widget w, XmDrawingAreaCallbackStruct *cbs)
{
    if (inputFunction) inputFunction(w, inputData, cbs);
}

void MotifDrawingArea::expose_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifDrawingArea *>(clientData)
        ->ExposeCallback(w, static_cast<XmDrawingAreaCallbackStruct *>(callData));
}

void MotifDrawingArea::resize_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifDrawingArea *>(clientData)
        ->ResizeCallback(w, static_cast<XmDrawingAreaCallbackStruct *>(callData));
}

void MotifDrawingArea::input_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifDrawingArea *>(clientData)->InputCallback(w, static_cast<XmDrawingAreaCallbackStruct *>(callData));
}

// Passes a drag to the same input function as presses and releases, with reason 1. The structure
// lives on the stack, so the input function must not keep its address.
void MotifDrawingArea::button1motion_EV(Widget w, XtPointer clientData, XEvent *event, Boolean *)
{
    XmDrawingAreaCallbackStruct cbs;
    cbs.reason = 1;
    cbs.event = event;
    cbs.window = XtWindow(w);
    static_cast<MotifDrawingArea *>(clientData)->InputCallback(w, &cbs);
}

// Replaces the background picture. The old one is freed first, so when the icon cannot be loaded
// the area is left without a picture.
void MotifDrawingArea::loadBackgroundPicture(const char *iconName)
{
    if (hasPicture) XFreePixmap(app->display, picture);
    hasPicture = 0;
    picture = 0;
    int w = 0, h = 0;
    Pixmap p = MotUtilIconToPixmap(iconName, app, app->screenBitsize, &w, &h);
    if (!p) return;
    picture = p;
    pictureWidth = w;
    pictureHeight = h;
    hasPicture = 1;
    Dimension ww = 0, wh = 0;
    XtVaGetValues(widget, XmNwidth, &ww, XmNheight, &wh, nullptr);
    // The area only grows to fit the picture, each dimension on its own: a 300 x 50 area with a
    // 200 x 80 picture asks for 300 x 80.
    if (wh < pictureHeight) XtVaSetValues(widget, XmNheight, static_cast<Dimension>(pictureHeight), nullptr);
    if (ww < pictureWidth) XtVaSetValues(widget, XmNwidth, static_cast<Dimension>(pictureWidth), nullptr);
    XtVaGetValues(widget, XmNwidth, &ww, XmNheight, &wh, nullptr);
    width = ww;
    height = wh;
}

// Hands the component over to the area, whose destructor deletes it. Add each component only once,
// since every entry is deleted.
MotifDrawingArea &MotifDrawingArea::operator+=(MotifComponent *child)
{
    if (elementCount >= elementCapacity) {
        // The list grows by 10 slots: the first component allocates 10, the eleventh moves the
        // list to 20.
        MotifComponent **larger = new MotifComponent *[static_cast<size_t>(elementCapacity) + 10];
        if (!larger) {
            fprintf(stderr, "new list is NULL\n");
            return *this;
        }
        for (int i = 0; i < elementCount; ++i) larger[i] = elementListPP[i];
        delete[] elementListPP;
        elementListPP = larger;
        elementCapacity += 10;
    }
    elementListPP[elementCount++] = child;
    return *this;
}

// Loads one picture per icon name, with the index as its state number. The area starts at 16 x 16
// and then asks for the largest width and height found: icons of 16 x 24 and 32 x 20 give 32 x 24.
MotifMultiIcon::MotifMultiIcon(MotifComponent *parent, const char *name, const char *const *iconNames, int count,
                               MotifApplication *application)
    : MotifDrawingArea(parent, name, application, 16, 16), pictures(nullptr), pictureCount(0), currentState(0),
      iconWidth(0), iconHeight(0), pictureSizes(nullptr)
{
    if (count < 1 || !iconNames) return;
    pictures = new Pixmap[static_cast<size_t>(count)];
    pictureSizes = new PictureSize[static_cast<size_t>(count)];
    if (!pictures || !pictureSizes) return;
    pictureCount = count;
    for (int i = 0; i < count; ++i) {
        int w = 0, h = 0;
        pictures[i] = MotUtilIconToPixmap(iconNames[i], app, app->screenBitsize, &w, &h);
        pictureSizes[i] = pictures[i] ? PictureSize{w, h} : PictureSize{0, 0};
        // An icon that fails to load keeps its slot with a null pixmap, so the states after it
        // still match their names.
        if (!pictures[i]) continue;
        iconWidth = std::max(iconWidth, w);
        iconHeight = std::max(iconHeight, h);
    }
    if (iconWidth > 0 && iconHeight > 0)
        XtVaSetValues(widget, XmNwidth, static_cast<Dimension>(iconWidth), XmNheight,
                      static_cast<Dimension>(iconHeight), nullptr);
}

// Frees the pictures only; the graphics context is freed by the base destructor, which runs
// afterwards.
MotifMultiIcon::~MotifMultiIcon()
{
    for (int i = 0; i < pictureCount; ++i)
        if (pictures[i]) XFreePixmap(app->display, pictures[i]);
    delete[] pictures;
    pictures = nullptr;
    delete[] pictureSizes;
    pictureSizes = nullptr;
    pictureCount = 0;
}

// The current picture, iconWidth x iconHeight from its origin, at the centre; the offsets round towards zero.
void MotifMultiIcon::drawCurrent(bool clear)
{
    // Before the first exposure there is no context, so a state set that early is only remembered
    // and drawn later.
    if (!window || !gcCreated) return;
    if (clear) {
        XSetForeground(app->display, gc, app->getPixelForIndex(0));
        XFillRectangle(app->display, window, gc, 0, 0, width, height);
    }
    // A state without a picture leaves the area blank after a clearing draw, and unchanged
    // otherwise.
    if (!pictures || currentState < 0 || currentState >= pictureCount || !pictures[currentState]) return;
    const PictureSize &size = pictureSizes[currentState];
    // The box of the largest icon is centred, not the single picture: in an area 40 wide with
    // iconWidth 32, a picture 20 wide starts at 4, so all states share one corner.
    copyInside(app->display, pictures[currentState], size.width, size.height, window, gc, 0, 0, iconWidth, iconHeight,
               (width - iconWidth) / 2, (height - iconHeight) / 2);
}

// Redraws the whole area whatever part was exposed, and does not call the function set with
// setExposeCallback.
void MotifMultiIcon::ExposeCallback(Widget, XmDrawingAreaCallbackStruct *)
{
    prepareDrawing();
    drawCurrent(true);
}

// A new size moves the centre, so the old picture must be cleared and drawn again, not just the
// newly exposed part.
void MotifMultiIcon::ResizeCallback(Widget, XmDrawingAreaCallbackStruct *)
{
    readSize();
    drawCurrent(true);
}

// With three pictures the states 0 to 2 are accepted; others are ignored, and setting the current
// state again draws nothing.
void MotifMultiIcon::setState(int state)
{
    if (state < 0 || state >= pictureCount || !pictures || state == currentState) return;
    currentState = state;
    drawCurrent(false);
}
