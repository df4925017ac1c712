// The toolkit's owner-drawn surfaces. MotifDrawingArea wraps an XmDrawingArea: it makes its graphics context on
// the first exposure and turns the expose, resize and input callbacks (with pointer motion while button 1 is
// held) into three virtual operations that do a default job or call the owner's function. It can show a
// picture of the icon library as its background and owns the child components handed to it. MotifMultiIcon
// shows one of a fixed set of icon pictures, centred, chosen by number.
#pragma once
#include "client/unx/motif/motcomp.h"
#include <X11/Xlib.h>
#include <Xm/DrawingA.h>

class MotifApplication;

class MotifDrawingArea : public MotifComponent {
public:
    MotifApplication *app;
    unsigned short width;  // as last read from the widget
    unsigned short height; // as last read from the widget
    Window window;         // 0 until the first exposure
    int gcCreated;
    GC gc;             // made on the first exposure; the owner's functions draw with it too
    int minimumHeight; // a resize below it is pushed back
    MotifComponentCallback exposeFunction;
    MotifComponentCallback inputFunction;
    MotifComponentCallback resizeFunction;
    MotifComponent **elementListPP; // owned children
    void *exposeData;
    void *inputData;
    void *resizeData;
    char hasPicture;
    Pixmap picture; // owned background picture
    int pictureWidth;
    int pictureHeight;
    int elementCount;
    int elementCapacity;

    // Creates and manages the widget under the parent's widget, `width` x `height` pixels.
    MotifDrawingArea(MotifComponent *parent, const char *name, MotifApplication *app, int width, int height);
    // Deletes the children and frees the picture and the graphics context; the widget stays with its shell.
    ~MotifDrawingArea() override;

    // A null function restores the default behaviour.
    void setExposeCallback(MotifComponentCallback fn, void *clientData);
    void setResizeCallback(MotifComponentCallback fn, void *clientData);
    void setInputCallback(MotifComponentCallback fn, void *clientData);
    // Takes effect at the next resize.
    void setMinimumHeight(int h);
    // The picture is anchored at the top left corner; the widget grows to hold it, never shrinks. A name the
    // library cannot draw leaves the area without a picture.
    void loadBackgroundPicture(const char *iconName);
    // The area owns the child from now on. When the child list cannot grow the child is not taken (and stays the
    // caller's).
    MotifDrawingArea &operator+=(MotifComponent *child);
    // Copies the exposed rectangle of the picture to the window at the same place.
    void exposePicture(XExposeEvent *event);

    virtual void ExposeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs);
    virtual void ResizeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs);
    virtual void InputCallback(Widget w, XmDrawingAreaCallbackStruct *cbs);

    static void expose_CB(Widget w, void *clientData, void *callData);
    static void resize_CB(Widget w, void *clientData, void *callData);
    static void input_CB(Widget w, void *clientData, void *callData);
    // Pointer motion with button 1 held, passed to InputCallback as a callback record of reason 1.
    static void button1motion_EV(Widget w, XtPointer clientData, XEvent *event, Boolean *continueDispatch);

protected:
    // The window and the graphics context, on the first exposure.
    void prepareDrawing();
    // Reads the widget's size and pushes a height below the minimum back.
    void readSize();
};

class MotifMultiIcon : public MotifDrawingArea {
public:
    Pixmap *pictures; // one per state, owned; 0 where a picture could not be made
    int pictureCount; // 0 when the array could not be allocated
    int currentState;
    int iconWidth;  // largest width among the pictures
    int iconHeight; // largest height among the pictures
    struct PictureSize {
        int width, height;
    };
    PictureSize *pictureSizes; // each picture's size as it was made: a redraw never asks the server for it

    MotifMultiIcon(MotifComponent *parent, const char *name, const char *const *iconNames, int count,
                   MotifApplication *app);
    ~MotifMultiIcon() override;

    // Shows picture number `state`; out of range or the current one changes nothing. Before the first exposure
    // only the number changes.
    void setState(int state);

    // Both fill the area with the background and draw the current picture centred; the owner's functions are
    // not consulted.
    void ExposeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs) override;
    void ResizeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs) override;

private:
    void drawCurrent(bool clear);
};
