// Fixture for the toolkit's widget tests: the process's application object on the private X server and one
// fresh top-level shell per test, destroyed with everything in it after the test; helpers to realize the
// shell at a size and read back where widgets ended up and what they show; XFreePixmap is watched.
#pragma once
#include <gtest/gtest.h>
#include "motiftest.h"
#include "client/unx/motif/motform.h"
#include <X11/Shell.h>
#include <X11/Xutil.h>
#include <Xm/Xm.h>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace vrktest {
// The pixmaps given back to the server, in order; tests clear it before they watch.
inline std::vector<Pixmap> freedPixmaps;
} // namespace vrktest

extern "C" int XFreePixmap(Display *d, Pixmap p)
{
    vrktest::freedPixmaps.push_back(p);
    static auto real = reinterpret_cast<int (*)(Display *, Pixmap)>(dlsym(RTLD_NEXT, "XFreePixmap"));
    return real(d, p);
}

namespace vrktest {

struct Box {
    int x, y, width, height;
    bool operator==(const Box &o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

inline std::ostream &operator<<(std::ostream &out, const Box &b)
{
    return out << "(" << b.x << "," << b.y << " " << b.width << "x" << b.height << ")";
}

// A widget's place in its parent and its size, border excluded.
inline Box box(Widget w)
{
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XtNx, &x, XtNy, &y, XtNwidth, &width, XtNheight, &height, nullptr);
    return {x, y, width, height};
}

// The text of a label's compound string.
inline std::string labelText(Widget w)
{
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    if (!s) return "(none)";
    char *text = static_cast<char *>(
        XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    XmStringFree(s);
    std::string out = text ? text : "";
    XtFree(text);
    return out;
}

// Sends a pointer event to the widget's window through Xt, as the server would deliver it.
inline void pointer(Widget w, int type, int xRoot, int yRoot)
{
    XEvent e{};
    e.type = type;
    e.xany.display = XtDisplay(w);
    e.xany.window = XtWindow(w);
    if (type == MotionNotify) {
        e.xmotion.x_root = xRoot;
        e.xmotion.y_root = yRoot;
        e.xmotion.state = Button1Mask;
        e.xmotion.same_screen = True;
    } else if (type == EnterNotify || type == LeaveNotify) {
        e.xcrossing.x_root = xRoot;
        e.xcrossing.y_root = yRoot;
        e.xcrossing.mode = NotifyNormal;
        e.xcrossing.same_screen = True;
    } else {
        e.xbutton.x_root = xRoot;
        e.xbutton.y_root = yRoot;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        if (type == ButtonRelease) e.xbutton.state = Button1Mask;
    }
    XtDispatchEvent(&e);
}

// The pixels of a widget's window, row by row, once the server has done everything asked so far and the
// events it answered with have been dispatched.
inline std::vector<unsigned long> windowPixels(MotifApplication *app, Widget w, int *width, int *height)
{
    XSync(app->display, False);
    app->ProcessAllEventsAndReturn();
    XSync(app->display, False);
    Dimension ww = 0, wh = 0;
    XtVaGetValues(w, XtNwidth, &ww, XtNheight, &wh, nullptr);
    *width = ww;
    *height = wh;
    std::vector<unsigned long> out;
    XImage *img = XGetImage(app->display, XtWindow(w), 0, 0, ww, wh, AllPlanes, ZPixmap);
    if (!img) return out;
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) out.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return out;
}

class ShellTest : public ::testing::Test {
protected:
    static MotifApplication *app;
    Widget shell = nullptr;

    void SetUp() override
    {
        XvfbDisplay &x = XvfbDisplay::get({24});
        if (!x.ok()) GTEST_SKIP() << x.problem();
        if (!app) app = startApplication({"vrktest"});
        ASSERT_NE(app, nullptr);
        shell = XtCreatePopupShell("testShell", topLevelShellWidgetClass, app->toplevelWidget, nullptr, 0);
    }
    void TearDown() override
    {
        if (shell) XtDestroyWidget(shell);
        if (app) app->ProcessAllEventsAndReturn();
    }
    // Shows the shell at the given size and lets the layout settle.
    void show(int width, int height)
    {
        XtVaSetValues(shell, XtNwidth, width, XtNheight, height, nullptr);
        XtPopup(shell, XtGrabNone);
        XSync(app->display, False);
        app->ProcessAllEventsAndReturn();
    }
    // Makes the shell's contents take a new size after a change of layout.
    void resize(int width, int height)
    {
        XtVaSetValues(shell, XtNwidth, width, XtNheight, height, nullptr);
        XSync(app->display, False);
        app->ProcessAllEventsAndReturn();
    }
};

inline MotifApplication *ShellTest::app = nullptr;

// With a line form filling the shell, deleted (with everything appended to it) after the test.
class FormShellTest : public ShellTest {
protected:
    MotifLineForm *top = nullptr;
    void SetUp() override
    {
        ShellTest::SetUp();
        if (!IsSkipped()) top = new MotifLineForm(shell, "top");
    }
    void TearDown() override
    {
        delete top;
        ShellTest::TearDown();
    }
};

} // namespace vrktest
