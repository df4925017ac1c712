// Line forms and separators over XmForm and XmSeparator.
#include "client/unx/motif/motform.h"
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motalloc.h"
#include <X11/cursorfont.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/Separator.h>
#include <cstdio>
#include <cstring>

MotifFormSides MotifFormSidesOf(bool column)
{
    if (column)
        return {XmNtopAttachment, XmNtopWidget,      XmNtopPosition,    XmNbottomAttachment,
                XmNbottomWidget,  XmNbottomPosition, XmNleftAttachment, XmNrightAttachment};
    return {XmNleftAttachment, XmNleftWidget,    XmNleftPosition,  XmNrightAttachment,
            XmNrightWidget,    XmNrightPosition, XmNtopAttachment, XmNbottomAttachment};
}

static char *widgetName(const char *name) { return const_cast<char *>(name ? name : ""); }

MotifSeparator::MotifSeparator(MotifComponent *parent, const char *name, char orient, char style, int margin)
    : MotifComponent(name), movingType(0), moveCursor(0), orientation(orient), motionFunction(nullptr),
      motionData(nullptr)
{
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNorientation, orient == 'R' ? XmVERTICAL : XmHORIZONTAL);
    ++n;
    unsigned char type = XmSINGLE_LINE;
    bool typed = true;
    switch (style) {
    case 'S': type = XmSINGLE_LINE; break;
    case 'D': type = XmDOUBLE_LINE; break;
    case 'N':
        type = XmNO_LINE; // 0, so a flag says whether a type was chosen
        break;
    default: typed = false; break;
    }
    if (typed) {
        XtSetArg(args[n], XmNseparatorType, type);
        ++n;
    }
    XtSetArg(args[n], XmNmargin, static_cast<Dimension>(margin));
    ++n;
    setWidget(XmCreateSeparator(parent->getWidget(), widgetName(name), args, n));
    manage();
}

MotifSeparator::~MotifSeparator()
{
    if (movingType) setMovingType(0);
}

void MotifSeparator::setMotionFunction(void (*fn)(void *, int, int, int), void *data)
{
    motionFunction = fn;
    motionData = data;
}

static constexpr EventMask SEPARATOR_EVENTS = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                                              Button1MotionMask;

void MotifSeparator::setMovingType(char type)
{
    if (type == movingType) return;
    movingType = type;
    if (!widget) return;
    if (type) {
        XtAddEventHandler(widget, SEPARATOR_EVENTS, False, SeparatorEventFunction_EF, this);
        return;
    }
    XtRemoveEventHandler(widget, SEPARATOR_EVENTS, False, SeparatorEventFunction_EF, this);
    if (moveCursor) {
        if (XtWindow(widget)) XUndefineCursor(XtDisplay(widget), XtWindow(widget));
        XFreeCursor(XtDisplay(widget), moveCursor);
        moveCursor = 0;
    }
}

void MotifSeparator::SeparatorEventFunction_EF(Widget, XtPointer clientData, XEvent *event, Boolean *dispatch)
{
    static_cast<MotifSeparator *>(clientData)->SeparatorEventFunction(event, dispatch);
}

void MotifSeparator::SeparatorEventFunction(XEvent *event, Boolean *dispatch)
{
    *dispatch = True;
    int code = 0, x = 0, y = 0;
    switch (event->type) {
    case EnterNotify:
        if (!moveCursor && XtWindow(widget)) {
            moveCursor = XCreateFontCursor(XtDisplay(widget),
                                           orientation == 'R' ? XC_sb_h_double_arrow : XC_sb_v_double_arrow);
            XDefineCursor(XtDisplay(widget), XtWindow(widget), moveCursor);
        }
        return;
    case ButtonPress:
        code = MOTIF_SEPARATOR_PRESS;
        x = event->xbutton.x_root;
        y = event->xbutton.y_root;
        break;
    case MotionNotify:
        code = MOTIF_SEPARATOR_DRAG;
        x = event->xmotion.x_root;
        y = event->xmotion.y_root;
        break;
    case ButtonRelease:
        code = MOTIF_SEPARATOR_RELEASE;
        x = event->xbutton.x_root;
        y = event->xbutton.y_root;
        break;
    default: return;
    }
    if (motionFunction) motionFunction(motionData, code, x, y);
}

MotifLineForm::MotifLineForm(Widget parent, const char *name)
    : MotifComponent(name), childList(nullptr), charFont(nullptr), orientation(' '), childCount(0), childCapacity(0),
      charWidth(0), charHeight(0)
{
    create(parent, 0);
}

MotifLineForm::MotifLineForm(MotifComponent *parent, const char *name, int margin)
    : MotifComponent(name), childList(nullptr), charFont(nullptr), orientation(' '), childCount(0), childCapacity(0),
      charWidth(0), charHeight(0)
{
    create(parent->getWidget(), margin);
}

MotifLineForm::MotifLineForm(MotifComponent *parent, const char *name, char orient, int margin)
    : MotifComponent(name), childList(nullptr), charFont(nullptr), orientation(orient), childCount(0), childCapacity(0),
      charWidth(0), charHeight(0)
{
    create(parent->getWidget(), margin);
}

void MotifLineForm::create(Widget parent, int margin)
{
    Arg args[2];
    Cardinal n = 0;
    if (margin > 0) {
        XtSetArg(args[n], XmNmarginWidth, static_cast<Dimension>(margin));
        ++n;
        XtSetArg(args[n], XmNmarginHeight, static_cast<Dimension>(margin));
        ++n;
    }
    setWidget(XmCreateForm(parent, widgetName(_name), args, n));
    manage();
}

MotifLineForm::~MotifLineForm()
{
    for (int i = 0; i < childCount; ++i) delete childList[i];
    delete[] childList;
    childList = nullptr;
    childCount = childCapacity = 0;
}

MotifLineForm &MotifLineForm::operator+=(MotifComponent *child)
{
    if (childCount >= childCapacity) {
        MotifComponent **grown = new ("motform.cpp", "MotifComponent*", "childList")
            MotifComponent *[childCapacity + 10];
        if (!grown) {
            fprintf(stderr, "new list is NULL\n");
            return *this;
        }
        for (int i = 0; i < childCount; ++i) grown[i] = childList[i];
        delete[] childList;
        childList = grown;
        childCapacity += 10;
    }
    childList[childCount++] = child;
    return *this;
}

void MotifLineForm::Arrange(char orient, int stretch)
{
    int n = childCount;
    if (n == 0) return;
    if (stretch == -2) stretch = n - 1;
    if (stretch == -1) {
        if (orient != 'R' && orient != 'C') return;
        XtVaSetValues(widget, XmNfractionBase, n, nullptr);
        MotifFormSides cell = MotifFormSidesOf(orient == 'C');
        for (int i = 0; i < n; ++i)
            XtVaSetValues(childList[i]->getWidget(), cell.lead, XmATTACH_POSITION, cell.leadPosition, i, cell.trail,
                          XmATTACH_POSITION, cell.trailPosition, i + 1, cell.across1, XmATTACH_FORM, cell.across2,
                          XmATTACH_FORM, nullptr);
        return;
    }
    if (stretch < 0 || stretch >= n) return;
    MotifFormSides side = MotifFormSidesOf(orient == 'C');
    for (int i = 0; i < n; ++i) {
        Widget w = childList[i]->getWidget();
        XtVaSetValues(w, side.across1, XmATTACH_FORM, side.across2, XmATTACH_FORM, nullptr);
        if (i == 0) XtVaSetValues(w, side.lead, XmATTACH_FORM, nullptr);
        if (i == n - 1) XtVaSetValues(w, side.trail, XmATTACH_FORM, nullptr);
        if (i >= 1 && i <= stretch)
            XtVaSetValues(w, side.lead, XmATTACH_WIDGET, side.leadWidget, childList[i - 1]->getWidget(), nullptr);
        if (i >= stretch && i <= n - 2)
            XtVaSetValues(w, side.trail, XmATTACH_WIDGET, side.trailWidget, childList[i + 1]->getWidget(), nullptr);
    }
}

void MotifLineForm::Arrange(int stretch) { Arrange(orientation == 'C' ? 'C' : 'R', stretch); }

void MotifLineForm::Arrange(MotifComponent *child)
{
    for (int i = 0; child && i < childCount; ++i)
        if (childList[i] == child) {
            Arrange(i);
            return;
        }
    Arrange(0);
}

MotifSeparator *MotifLineForm::addSeparator(char style)
{
    MotifSeparator *s = new ("motform.cpp", "MotifSeparator", "addSeparator")
        MotifSeparator(this, nullptr, orientation == ' ' ? 'R' : orientation, style, 0);
    if (s) *this += s;
    return s;
}

// A row's spacer is a horizontal no-line separator of the given width; elsewhere a vertical one of that height.
void MotifLineForm::addSpacer(int pixels)
{
    bool row = orientation == 'R';
    MotifSeparator *s = new ("motform.cpp", "MotifSeparator", "addSpace")
        MotifSeparator(this, nullptr, row ? 'C' : 'R', 'N', 0);
    if (!s) return;
    XtVaSetValues(s->getWidget(), row ? XtNwidth : XtNheight, static_cast<Dimension>(pixels), nullptr);
    *this += s;
}

void MotifLineForm::addSpace(int pixels) { addSpacer(pixels); }

// The first font of a label's font list, measured once per form. The label stays, unmanaged, with the form.
bool MotifLineForm::measureCharacters()
{
    if (charFont) return true;
    Widget probe = XmCreateLabel(widget, const_cast<char *>("dummylabel"), nullptr, 0);
    short width = 0, height = 0;
    charFont = GetDefaultFont(probe, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!charFont) return false;
    charWidth = width;
    charHeight = height;
    return true;
}

void MotifLineForm::addCharSpace(int n)
{
    if (measureCharacters()) addSpacer((orientation == 'R' ? charWidth : charHeight) * n);
}

void MotifLineForm::addCharSpace(float n)
{
    if (measureCharacters())
        addSpacer(static_cast<int>(static_cast<float>(orientation == 'R' ? charWidth : charHeight) * n));
}

void MotifLineForm::addRowForm(MotifLineForm *&form, const char *what)
{
    form = new ("motform.cpp", "MotifLineForm", what) MotifLineForm(this, nullptr, 'R', 0);
    if (form) *this += form;
}

void MotifLineForm::addColumnForm(MotifLineForm *&form, const char *what)
{
    form = new ("motform.cpp", "MotifLineForm", what) MotifLineForm(this, nullptr, 'C', 0);
    if (form) *this += form;
}

void MotifLineForm::setMargin(int margin)
{
    Dimension d = static_cast<Dimension>(margin);
    if (d) XtVaSetValues(widget, XmNmarginWidth, d, XmNmarginHeight, d, nullptr);
}

void MotifLineForm::setBorder(int border)
{
    Dimension d = static_cast<Dimension>(border);
    if (d) XtVaSetValues(widget, XmNshadowThickness, d, XmNmarginWidth, d, XmNmarginHeight, d, nullptr);
}

void MotifLineForm::setBorderAndMargin(int border, int margin)
{
    Dimension b = static_cast<Dimension>(border);
    Dimension m = static_cast<Dimension>(b + static_cast<Dimension>(margin));
    XtVaSetValues(widget, XmNshadowThickness, b, XmNmarginWidth, m, XmNmarginHeight, m, nullptr);
}

void MotifLineForm::clear()
{
    if (childCount > 0) {
        WidgetList widgets = new ("motform.cpp", "Widget", "clear") Widget[childCount];
        Cardinal n = 0;
        for (int i = 0; widgets && i < childCount; ++i)
            if (childList[i]->getWidget()) widgets[n++] = childList[i]->getWidget();
        if (widgets) XtUnmanageChildren(widgets, n);
        else
            for (int i = 0; i < childCount; ++i) childList[i]->unmanage();
        delete[] widgets;
    }
    for (int i = 0; i < childCount; ++i) delete childList[i];
    childCount = 0;
}

void MotifLineForm::setResizePolicy(int grow)
{
    XtVaSetValues(widget, XmNresizePolicy, grow ? XmRESIZE_GROW : XmRESIZE_ANY, nullptr);
}
