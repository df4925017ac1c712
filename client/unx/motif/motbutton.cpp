// Push, toggle, arrow and picture buttons over the Motif widgets, all reporting through one trampoline.
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/icon.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/ArrowB.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>
#include <cstring>
#include <initializer_list>

// Creates the button widgets and routes their activation to one stored function per button. A
// constructor stores the callback first, then creates the widget, registers buttonactivateCB with
// the button itself as client data and manages the widget; an activation then runs from Xt through
// buttonactivateCB and ButtonActivate to the caller's function. The picture buttons are push
// buttons whose label is switched to pixmaps afterwards. They own these pixmaps, so a picture is
// taken off the widget or replaced there before it is freed.
static char *widgetName(const char *name) { return const_cast<char *>(name ? name : ""); }

// A compound string for a text, freed when it goes out of scope.
namespace {
// Motif copies a compound string when a widget is created or its resources are set, so an object
// of this class need only live until that call returns. Copying is barred because two objects
// would free the same string.
class Label {
public:
    explicit Label(const char *text) : s_(XmStringCreateLocalized(const_cast<char *>(text ? text : ""))) {}
    ~Label() { XmStringFree(s_); }
    Label(const Label &) = delete;
    Label &operator=(const Label &) = delete;
    XmString get() const { return s_; }

private:
    XmString s_;
};
} // namespace

// The callback starts unset also for a button that does not come from the zero-filled allocation.
MotifButton::MotifButton(const char *name) : MotifComponent(name), callback(nullptr), clientData(nullptr) {}

void MotifButton::setText(const char *text)
{
    // A button without a widget is left alone too; the text is not kept for later.
    if (!text || !widget) return;
    Label label(text);
    XtVaSetValues(widget, XmNlabelString, label.get(), nullptr);
}

// The number goes to MotifMessage as it is; the blank for numbers below 1 belongs to the push
// button's constructor alone.
void MotifButton::setText(int messageNumber) { setText(MotifMessage(messageNumber)); }

void MotifButton::setCallback(MotifButtonCallback fn, void *data)
{
    // Xt knows only the trampoline, so the pair can be changed at any time without touching the
    // widget's callback list.
    callback = fn;
    clientData = data;
}

void MotifButton::ButtonActivate(Widget w, void *callData)
{
    if (callback) callback(w, clientData, callData);
}

void MotifButton::buttonactivateCB(Widget w, XtPointer client, XtPointer callData)
{
    // The registrations pass the derived object's address as a plain pointer. Casting it straight
    // to MotifButton works because the button classes inherit singly and so share that address
    // with their base; a second base class placed in front would break this.
    static_cast<MotifButton *>(client)->ButtonActivate(w, callData);
}

MotifPushButton::MotifPushButton(Widget parent, const char *name, const char *text, MotifButtonCallback fn, void *data)
    : MotifButton(name)
{
    // Stored before the widget exists, so no activation can find the callback unset.
    setCallback(fn, data);
    create(parent, text);
}

MotifPushButton::MotifPushButton(MotifComponent *parent, const char *name, const char *text, MotifButtonCallback fn,
                                 void *data)
    : MotifButton(name)
{
    setCallback(fn, data);
    create(parent->getWidget(), text);
}

MotifPushButton::MotifPushButton(MotifComponent *parent, const char *name, int messageNumber, MotifButtonCallback fn,
                                 void *data)
    : MotifButton(name)
{
    setCallback(fn, data);
    create(parent->getWidget(), messageNumber < 1 ? " " : MotifMessage(messageNumber));
}

MotifPushButton::~MotifPushButton() = default;

void MotifPushButton::create(Widget parent, const char *text)
{
    // Has to outlive the creation call below, since args holds only the handle of the string.
    Label label(text);
    Arg args[1];
    XtSetArg(args[0], XmNlabelString, label.get());
    // setWidget fills the widget member, which the next two statements rely on.
    setWidget(XmCreatePushButton(parent, widgetName(_name), args, 1));
    XtAddCallback(widget, XmNactivateCallback, buttonactivateCB, this);
    manage();
}

MotifToggleButton::MotifToggleButton(MotifComponent *parent, const char *name, const char *text, char initialState,
                                     MotifButtonCallback fn, void *data, char alignment)
    : MotifButton(name)
{
    setCallback(fn, data);
    create(parent->getWidget(), text, initialState, alignment);
}

MotifToggleButton::MotifToggleButton(MotifComponent *parent, const char *name, int messageNumber, char initialState,
                                     MotifButtonCallback fn, void *data, char alignment)
    : MotifButton(name)
{
    setCallback(fn, data);
    create(parent->getWidget(), MotifMessage(messageNumber), initialState, alignment);
}

MotifToggleButton::~MotifToggleButton() = default;

void MotifToggleButton::create(Widget parent, const char *text, char initialState, char alignment)
{
    Label label(text);
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNlabelString, label.get());
    ++n;
    // The state travels as one byte, the size of the XmNset resource.
    XtSetArg(args[n], XmNset, static_cast<unsigned char>(initialState));
    ++n;
    unsigned char aligned;
    // For an unknown letter nothing is added: n stays 2 and Motif's default alignment applies.
    if (MotifAlignmentOf(alignment, &aligned)) {
        XtSetArg(args[n], XmNalignment, aligned);
        ++n;
    }
    setWidget(XmCreateToggleButton(parent, widgetName(_name), args, n));
    // A toggle reports changes of its value. The new state is already in place when the callback
    // runs, so getState called from there returns it.
    XtAddCallback(widget, XmNvalueChangedCallback, buttonactivateCB, this);
    manage();
}

char MotifToggleButton::getState()
{
    // XtVaGetValues writes as many bytes as the resource has, so this variable must be an unsigned
    // char and not an int. The widget must exist.
    unsigned char state = 0;
    XtVaGetValues(widget, XmNset, &state, nullptr);
    return static_cast<char>(state);
}

void MotifToggleButton::setState(char state)
{
    XtVaSetValues(widget, XmNset, static_cast<unsigned char>(state), nullptr);
}

MotifArrowButton::MotifArrowButton(MotifComponent *parent, const char *name, char direction, MotifButtonCallback fn,
                                   void *data)
    : MotifButton(name)
{
    setCallback(fn, data);
    unsigned char arrow = XmARROW_RIGHT;
    switch (direction) {
    case 'U': arrow = XmARROW_UP; break;
    case 'D': arrow = XmARROW_DOWN; break;
    case 'L': arrow = XmARROW_LEFT; break;
    // 'R' ends here as well and keeps the arrow set above.
    default: break;
    }
    Arg args[1];
    XtSetArg(args[0], XmNarrowDirection, arrow);
    setWidget(XmCreateArrowButton(parent->getWidget(), widgetName(name), args, 1));
    XtAddCallback(widget, XmNactivateCallback, buttonactivateCB, this);
    manage();
}

MotifArrowButton::~MotifArrowButton() = default;

// Takes the pictures off the widget, so that it never shows a freed pixmap. The button keeps its size: a new
// size would be a geometry request to its parent, and while a window is torn down that parent's layout may
// reach components already deleted.
static void dropPictures(Widget w)
{
    if (w)
        XtVaSetValues(w, XmNrecomputeSize, False, XmNlabelType, XmSTRING, XmNlabelPixmap, XmUNSPECIFIED_PIXMAP,
                      XmNlabelInsensitivePixmap, XmUNSPECIFIED_PIXMAP, XmNarmPixmap, XmUNSPECIFIED_PIXMAP, nullptr);
}

// Turns the 0 of a picture that could not be had into Motif's own value for no pixmap, so that no
// null pixmap is handed to a label.
static Pixmap shown(Pixmap p) { return p ? p : XmUNSPECIFIED_PIXMAP; }

MotifIconButton::MotifIconButton(MotifComponent *parent, const char *name, const char *icon, MotifApplication *app,
                                 MotifButtonCallback fn, void *data)
    : MotifPushButton(parent, name, static_cast<const char *>(nullptr), fn, data), application(app), normalPixmap(0),
      armedPixmap(0), insensitivePixmap(0)
{
    // The base constructor has already created and managed the button with an empty label; the
    // picture replaces that label. The normal picture also serves the insensitive state.
    normalPixmap = picture(icon, nullptr, nullptr);
    XtVaSetValues(widget, XmNlabelType, XmPIXMAP, XmNlabelPixmap, shown(normalPixmap), XmNlabelInsensitivePixmap,
                  shown(normalPixmap), nullptr);
}

MotifIconButton::MotifIconButton(MotifComponent *parent, const char *name, const char *icon, const char *armedIcon,
                                 const char *insensitiveIcon, MotifApplication *app, MotifButtonCallback fn, void *data)
    : MotifPushButton(parent, name, static_cast<const char *>(nullptr), fn, data), application(app), normalPixmap(0),
      armedPixmap(0), insensitivePixmap(0)
{
    normalPixmap = picture(icon, nullptr, nullptr);
    XtVaSetValues(widget, XmNlabelType, XmPIXMAP, XmNlabelPixmap, shown(normalPixmap), XmNlabelInsensitivePixmap,
                  shown(normalPixmap), XmNmarginHeight, 0, XmNmarginWidth, 0, nullptr);
    if (armedIcon) {
        armedPixmap = picture(armedIcon, nullptr, nullptr);
        XtVaSetValues(widget, XmNarmPixmap, shown(armedPixmap), nullptr);
    }
    // Takes the place of the normal picture that was set for the insensitive state above. A name
    // whose picture fails to load leaves that state without a pixmap.
    if (insensitiveIcon) {
        insensitivePixmap = picture(insensitiveIcon, nullptr, nullptr);
        XtVaSetValues(widget, XmNlabelInsensitivePixmap, shown(insensitivePixmap), nullptr);
    }
}

MotifIconButton::~MotifIconButton()
{
    // Without pictures nothing has to be undone, and application, which may then be null, is not
    // touched.
    if (!normalPixmap && !armedPixmap && !insensitivePixmap) return;
    // The widget outlives this object, as the component base only forgets it, so it must not go on
    // referring to the pixmaps freed below.
    dropPictures(widget);
    for (Pixmap *p : {&normalPixmap, &armedPixmap, &insensitivePixmap})
        if (*p) {
            XFreePixmap(application->display, *p);
            *p = 0;
        }
}

Pixmap MotifIconButton::picture(const char *icon, int *width, int *height)
{
    if (!application) return 0;
    return MotUtilIconToPixmap(icon, application, application->screenBitsize, width, height);
}

void MotifIconButton::setNormalIcon(const char *icon)
{
    // The new picture is on the widget before the old one is freed. If loading fails, fresh is 0:
    // the label is left without a pixmap and the old picture goes all the same.
    Pixmap fresh = picture(icon, nullptr, nullptr);
    XtVaSetValues(widget, XmNlabelPixmap, shown(fresh), XmNlabelInsensitivePixmap, shown(fresh), nullptr);
    if (normalPixmap) XFreePixmap(application->display, normalPixmap);
    normalPixmap = fresh;
}

int MotifGreyPoints(int width, int height, XPoint *points)
{
    int n = 0;
    // Even rows start at x = 1, odd rows at x = 0. For 4 x 2 this gives (1,0), (3,0), (0,1),
    // (2,1), which is 4 points; for 3 x 3 it gives 1 + 2 + 1 = 4, the half of 9 rounded down.
    for (int y = 0; y < height; ++y)
        for (int x = (y + 1) % 2; x < width; x += 2) points[n++] = {static_cast<short>(x), static_cast<short>(y)};
    return n;
}

MotifIconTextButton::MotifIconTextButton(MotifComponent *parent, const char *name, const char *icon, const char *label,
                                         MotifApplication *app, MotifButtonCallback fn, void *data)
    : MotifPushButton(parent, name, static_cast<const char *>(nullptr), fn, data), application(app), normalPixmap(0),
      insensitivePixmap(0), iconPixmap(0), text(nullptr), iconWidth(0), iconHeight(0), textWidth(0), fontHeight(0),
      charWidth(0), fontAscent(0), pictureWidth(0), pictureHeight(0)
{
    if (!label) label = " ";
    size_t length = strlen(label);
    text = new ("motbutton.cpp", "char", "text") char[length + 2];
    if (text) memcpy(text, label, length + 1);
    // Without an application or a text copy the button stays a plain push button with an empty
    // label.
    if (app && text) paint(icon);
}

void MotifIconTextButton::paint(const char *icon)
{
    MotifApplication *app = application;
    iconPixmap = MotUtilIconToPixmap(icon, app, app->screenBitsize, &iconWidth, &iconHeight);
    // A missing icon takes no room, so the sizes below come from the text alone.
    if (!iconPixmap) iconWidth = iconHeight = 0;
    short maxWidth = 0, height = 0, ascent = 0;
    XFontStruct *font = GetDefaultFont(widget, &maxWidth, &height, nullptr, nullptr, &ascent, nullptr, nullptr);
    charWidth = maxWidth;
    fontHeight = height;
    fontAscent = ascent;
    MotifDrawingContext context(app);
    textWidth = MotUtilTextWidth(&context, text);
    int half = charWidth / 2;
    // Three half characters: left margin, gap and right margin. With charWidth 9, half is 4; an
    // icon 16 wide and a text 50 wide give 12 + 16 + 50 = 78. The icon starts at 4, the text at 2
    // * 4 + 16 = 24 and ends at 74, which leaves 4 on the right.
    pictureWidth = 3 * half + iconWidth + textWidth;
    pictureHeight = fontHeight > iconHeight ? fontHeight : iconHeight;
    // The X server rejects a pixmap without width or height. An icon already loaded stays in
    // iconPixmap for the destructor.
    if (pictureWidth < 1 || pictureHeight < 1) return;

    Display *display = app->display;
    Window root = RootWindow(display, DefaultScreen(display));
    normalPixmap = XCreatePixmap(display, root, pictureWidth, pictureHeight, app->screenBitsize);
    context.drawable = normalPixmap;
    if (font) context.font = font;
    XGCValues values{};
    // Colour 0 first fills the whole pixmap, since a new pixmap has undefined contents; the text
    // is then drawn in colour 1.
    values.foreground = app->getPixelForIndex(0);
    GC gc = XCreateGC(display, normalPixmap, GCForeground, &values);
    context.gc = gc;
    XFillRectangle(display, normalPixmap, gc, 0, 0, pictureWidth, pictureHeight);
    values.foreground = app->getPixelForIndex(1);
    unsigned long mask = GCForeground;
    // The font bit is set only with a font at hand, otherwise the GC keeps its default font.
    if (font) {
        values.font = font->fid;
        mask |= GCFont;
    }
    XChangeGC(display, gc, mask, &values);
    // XCopyArea needs equal depths, which is why the icon was requested with the same
    // screenBitsize as this pixmap.
    if (iconPixmap)
        XCopyArea(display, iconPixmap, normalPixmap, gc, 0, 0, iconWidth, iconHeight, half,
                  (pictureHeight - iconHeight) / 2);
    // The y value is the baseline: with pictureHeight 16, fontHeight 14 and fontAscent 11 it is 1
    // + 11 = 12.
    MotUtilDrawString(&context, 2 * half + iconWidth, (pictureHeight - fontHeight) / 2 + fontAscent, text);

    insensitivePixmap = XCreatePixmap(display, root, pictureWidth, pictureHeight, app->screenBitsize);
    // Back to the background colour for the points; the copy itself does not use the foreground.
    XSetForeground(display, gc, app->getPixelForIndex(0));
    XCopyArea(display, normalPixmap, insensitivePixmap, gc, 0, 0, pictureWidth, pictureHeight, 0, 0);
    long count = static_cast<long>(pictureWidth) * pictureHeight / 2 + 2;
    XPoint *points = new ("motbutton.cpp", "XPoint", "grey") XPoint[count];
    // If the allocation fails, the insensitive face is simply the same as the normal one.
    if (points) {
        int n = MotifGreyPoints(pictureWidth, pictureHeight, points);
        XDrawPoints(display, insensitivePixmap, gc, points, n, CoordModeOrigin);
        delete[] points;
    }
    XFreeGC(display, gc);
    // The button takes the picture's size plus its own shadow, highlight and margins, so nothing is cut.
    XtVaSetValues(widget, XmNrecomputeSize, True, XmNlabelType, XmPIXMAP, XmNlabelPixmap, normalPixmap,
                  XmNlabelInsensitivePixmap, insensitivePixmap, XmNfillOnArm, False, nullptr);
}

MotifIconTextButton::~MotifIconTextButton()
{
    // iconPixmap is never set on the widget, only copied into the face, but it is owned and freed
    // here like the others.
    if (iconPixmap || normalPixmap || insensitivePixmap) dropPictures(widget);
    for (Pixmap *p : {&iconPixmap, &normalPixmap, &insensitivePixmap})
        if (*p) {
            XFreePixmap(application->display, *p);
            *p = 0;
        }
    delete[] text;
    text = nullptr;
}
