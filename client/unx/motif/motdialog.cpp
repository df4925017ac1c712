// The dialog shell: its three bands, the window-manager settings through the shell's resources and the
// WM_DELETE_WINDOW protocol, placing at an outer position with frame offsets learnt at the first visibility
// change, the edit commands, and the bubble-help registry.
#include "client/unx/motif/motdialog.h"
#include "client/comgui/dcgbase.h"
#include "client/unx/motif/icon.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motmsg.h"
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>

// Builds and runs a dialog window around a Motif form, which is the component's widget, while
// placement and window-manager settings mostly go to the shell above it. The constructors create
// the form and its bands, register the shell with the application and allocate the bubble
// registry. manage() then ties a modal dialog to an owner window and centres it, whereas
// manageAt() places it at given coordinates and watches for the shift its frame causes. These
// shifts are static, shared by all dialogs and also kept in the settings store. Callbacks carry
// the object's address, so the destructor removes those on the form, the shell and the owner
// before it destroys the widgets.
char MotifDialogShell::offsetSet = 0;
int MotifDialogShell::offsetX = 0;
int MotifDialogShell::offsetY = 0;
// Windows of fixed size have their own set, as kindOf tells them apart.
char MotifDialogShell::offsetSetDialog = 0;
int MotifDialogShell::offsetXDialog = 0;
int MotifDialogShell::offsetYDialog = 0;

namespace {

// First size of a registry; addToBubble doubles it when it is full, so 42 is followed by 84 and
// 168.
constexpr int kBubbleSlots = 42;

// The frame offsets of one kind of window: the statics and the settings-store keys.
struct OffsetKind {
    // Pointers to the statics, so a value learnt through one dialog holds for every later dialog
    // of the same kind.
    char *learnt;
    int *x, *y;
    const char *keyX, *keyY;
};

// fixedSize is set by setWMStyle with resize 0, so that call has to come before manageAt for the
// right pair to be used.
OffsetKind kindOf(bool fixedSize)
{
    if (fixedSize)
        return {&MotifDialogShell::offsetSetDialog, &MotifDialogShell::offsetXDialog, &MotifDialogShell::offsetYDialog,
                "MotifDialog.OffsetX", "MotifDialog.OffsetY"};
    return {&MotifDialogShell::offsetSet, &MotifDialogShell::offsetX, &MotifDialogShell::offsetY, "MotifShell.OffsetX",
            "MotifShell.OffsetY"};
}

DcgBaseDataServer *settingsOf(MotifApplication *app)
{
    // Null without an application; callers test the result before they use it.
    return app ? static_cast<DcgBaseDataServer *>(app->getBaseDataServer()) : nullptr;
}

bool viewable(Display *display, Window w)
{
    XWindowAttributes a;
    // IsViewable means that the window and all its ancestors are mapped, so an iconified window
    // does not count. A window of 0 is answered without asking the server.
    return w && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
}

// Applies one 0 (clear), 1 (set) or other (leave) argument to a bit.
void applyBit(int &value, int argument, int bit)
{
    // With value 6 and bit 4, argument 0 gives 2, argument 1 gives 6, and -1 leaves 6.
    if (argument == 0) value &= ~bit;
    else if (argument == 1) value |= bit;
}

} // namespace

MotifDialogShell::MotifDialogShell(MotifComponent *parent, const char *name, MotifApplication *a, char orientation)
    : MotifComponent(name), currentBubble(nullptr), app(a), bubbleHelpOn(1), actionAreaP(nullptr),
      closeFunction(nullptr), separatorP(nullptr), controlAreaP(nullptr), closeData(nullptr), iconPixmap(0),
      offsetWatch(0), fixedSize(0), requestedX(0), requestedY(0), bubbleList(nullptr), bubbleCapacity(0),
      ownerShell(nullptr), centreWatch(0)
{
    // Motif creates a dialog shell with the form in it and returns the form. The form stays
    // unmanaged here, so the window does not show before manage() or manageAt().
    Widget form = XmCreateFormDialog(parent->getWidget(), const_cast<char *>(name ? name : "DialogShell"), nullptr, 0);
    setWidget(form);
    if (name) XtVaSetValues(XtParent(form), XmNtitle, name, nullptr);
    build(form, orientation, true);
    controlAreaP->manage();
    controlAreaP->setResizePolicy(1);
    separatorP->manage();
    actionAreaP->manage();
    addDeleteFunction();
    // From here on other dialogs can find this one as their owner through the application's shell
    // list.
    if (app) app->addShell(this);
    // At least 30 percent of the screen each way: 1920 x 1080 gives 576 x 324.
    if (app) setMinimalSize(WidthOfScreen(app->screen) * 30 / 100, HeightOfScreen(app->screen) * 30 / 100);
    else setMinimalSize(200, 200);
    // The slots are not set here: a null slot means a free one, which rests on the zero-filled
    // allocation. If it fails, a capacity of 0 keeps every loop over the list from running.
    bubbleList = new ("motdialog.cpp", "MotifBubbleElement*", "bubbleList") MotifBubbleElement *[kBubbleSlots];
    bubbleCapacity = bubbleList ? kBubbleSlots : 0;
}

MotifDialogShell::MotifDialogShell(Widget parent, const char *name, MotifApplication *a)
    : MotifComponent(name), currentBubble(nullptr), app(a), bubbleHelpOn(1), actionAreaP(nullptr),
      closeFunction(nullptr), separatorP(nullptr), controlAreaP(nullptr), closeData(nullptr), iconPixmap(0),
      offsetWatch(0), fixedSize(0), requestedX(0), requestedY(0), bubbleList(nullptr), bubbleCapacity(0),
      ownerShell(nullptr), centreWatch(0)
{
    Arg args[1];
    XtSetArg(args[0], XmNmappedWhenManaged, False);
    Widget form = XmCreateFormDialog(parent, const_cast<char *>(name ? name : "Dialog Shell"), args, 1);
    setWidget(form);
    XtVaSetValues(XtParent(form), XmNmappedWhenManaged, False, nullptr);
    build(form, ' ', false);
    separatorP->manage();
    // The base version is named on purpose: this class's own manage() would find no buttons yet,
    // collapse the lower bands and look for an owner.
    MotifComponent::manage();
    addDeleteFunction();
    if (app) app->addShell(this);
    if (app) setMinimalSize(WidthOfScreen(app->screen) * 30 / 100, HeightOfScreen(app->screen) * 30 / 100);
    else setMinimalSize(200, 200);
    bubbleList = new ("motdialog.cpp", "MotifBubbleElement*", "bubbleList") MotifBubbleElement *[kBubbleSlots];
    bubbleCapacity = bubbleList ? kBubbleSlots : 0;
}

// The control area takes all height above the separator, which sits on the button row at the bottom.
void MotifDialogShell::build(Widget, char orientation, bool orientationGiven)
{
    controlAreaP = orientationGiven ? new ("motdialog.cpp", "MotifLineForm", "controlArea")
                                          MotifLineForm(this, nullptr, orientation, 0)
                                    : new ("motdialog.cpp", "MotifLineForm", "controlArea")
                                          MotifLineForm(this, nullptr, 0);
    separatorP = new ("motdialog.cpp", "MotifSeparator", "separator") MotifSeparator(this, nullptr, 'C', 'S', 0);
    actionAreaP = new ("motdialog.cpp", "MotifDialogBoxActionArea", "actionArea")
        MotifDialogBoxActionArea(this, nullptr);
    // The bands are chained from the bottom up: the button row hangs on the form, the separator on
    // the button row, the control area on the separator. Only the control area is attached at the
    // top as well, so it alone takes up a change in height while the other two keep theirs.
    XtVaSetValues(actionAreaP->getWidget(), XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(separatorP->getWidget(), XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                  actionAreaP->getWidget(), XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  nullptr);
    XtVaSetValues(controlAreaP->getWidget(), XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                  separatorP->getWidget(), XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNtopAttachment, XmATTACH_FORM, nullptr);
}

MotifDialogShell::~MotifDialogShell()
{
    // Each flag records a registration still in force. A handler left behind would be called with
    // the address of a deleted object; the one on the owner matters most, as the owner's widget
    // lives on.
    if (offsetWatch) XtRemoveEventHandler(widget, VisibilityChangeMask, False, MapCB, this);
    offsetWatch = 0;
    if (ownerShell) XtRemoveCallback(ownerShell, XtNdestroyCallback, ownerGoneCB, this);
    ownerShell = nullptr;
    if (centreWatch) XtRemoveCallback(getShell(), XmNpopupCallback, centreCB, this);
    centreWatch = 0;
    // Taken off the list first, so that no other dialog picks this one as its owner while it is
    // being torn down.
    if (app) app->removeShell(this);
    unmanage();
    // Has to happen while the elements exist, as it calls into one of them and clears
    // currentBubble.
    if (currentBubble) currentBubble->deactivate();
    bubbleHelpOn = 0;
    // An element takes its handler off the component's widget, so the elements must go before the
    // widget tree. Deleting a free slot's null does nothing.
    for (int i = 0; i < bubbleCapacity; ++i) delete bubbleList[i];
    delete[] bubbleList;
    bubbleList = nullptr;
    bubbleCapacity = 0;
    // Deleting the band objects leaves their widgets in place; those go with the form below.
    delete actionAreaP;
    delete separatorP;
    delete controlAreaP;
    actionAreaP = nullptr;
    separatorP = nullptr;
    controlAreaP = nullptr;
    // Fetched while the form still exists.
    Widget shell = getShell();
    if (iconPixmap) {
        // The shell lets go of the icon before the pixmap is freed.
        XtVaSetValues(shell, XmNiconPixmap, None, nullptr);
        XFreePixmap(XtDisplay(shell), iconPixmap);
        iconPixmap = 0;
    }
    XtDestroyWidget(widget);
    widget = nullptr;
}

// For a window without buttons. The control area's bottom moves from the separator to the form
// itself, so it fills the whole window and no longer depends on a band that is about to be
// unmanaged.
void MotifDialogShell::collapseBottomBands()
{
    XtVaSetValues(actionAreaP->getWidget(), XtNheight, 0, nullptr);
    XtVaSetValues(separatorP->getWidget(), XmNseparatorType, XmNO_LINE, XtNheight, 0, nullptr);
    XtVaSetValues(controlAreaP->getWidget(), XmNbottomAttachment, XmATTACH_FORM, nullptr);
    actionAreaP->unmanage();
    separatorP->unmanage();
}

Widget MotifDialogShell::findOwner()
{
    if (!app || !app->display || !widget) return nullptr;
    Display *display = app->display;
    Widget self = getShell();
    auto shellOfWindow = [&](Window w) -> Widget {
        for (int i = 0; i < app->shellCount; ++i) {
            auto *other = static_cast<MotifDialogShell *>(app->shellList[i]);
            Widget shell = other ? other->getShell() : nullptr;
            // An unrealized shell has no window to compare with, and a dialog must not become its
            // own owner.
            if (shell && shell != self && XtIsRealized(shell) && XtWindow(shell) == w) return shell;
        }
        return nullptr;
    };
    // The window with the input focus, when it is one of this program's: the shell it lies in. Only the
    // program's own widgets are asked, so a window of another client going away meanwhile does no harm.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The server may answer with no window or PointerRoot, neither of which is a real window.
    // XtWindowToWidget gives null for a window this program has no widget for.
    Widget focused = focus && focus != PointerRoot ? XtWindowToWidget(display, focus) : nullptr;
    while (focused && !XtIsShell(focused)) focused = XtParent(focused);
    if (focused) {
        // The shell found must be one of the registered dialogs; for any other shell the search
        // goes on with the list below.
        if (Widget shell = shellOfWindow(XtWindow(focused))) {
            if (viewable(display, XtWindow(shell))) return shell;
        }
    }
    // Else the newest window on the screen.
    for (int i = app->shellCount - 1; i >= 0; --i) {
        auto *other = static_cast<MotifDialogShell *>(app->shellList[i]);
        Widget shell = other ? other->getShell() : nullptr;
        if (shell && shell != self && XtIsRealized(shell) && viewable(display, XtWindow(shell))) return shell;
    }
    return nullptr;
}

void MotifDialogShell::tieToOwner(bool centre)
{
    Widget shell = getShell();
    // A window already on the screen keeps its owner and its place.
    if (!shell || (XtIsRealized(shell) && viewable(XtDisplay(shell), XtWindow(shell)))) return;
    // Only a modal window belongs to another: a window of its own (the operation windows, which the main
    // window makes way for) stays free of the window that opened it.
    unsigned char style = XmDIALOG_MODELESS;
    // The style must be set before the dialog is managed; a later setApplicationModal would come
    // too late for this test.
    XtVaGetValues(widget, XmNdialogStyle, &style, nullptr);
    if (style == XmDIALOG_MODELESS) return;
    Widget owner = findOwner();
    if (!owner) return;
    // The shell keeps a pointer to its owner: it is let go of when the owner goes first.
    if (ownerShell && ownerShell != owner) XtRemoveCallback(ownerShell, XtNdestroyCallback, ownerGoneCB, this);
    // Registered only for a new owner, because Xt would add the same callback again at every
    // manage().
    if (ownerShell != owner) XtAddCallback(owner, XtNdestroyCallback, ownerGoneCB, this);
    ownerShell = owner;
    XtVaSetValues(shell, XmNtransientFor, owner, nullptr);
    Boolean defaultPosition = False;
    XtVaGetValues(widget, XmNdefaultPosition, &defaultPosition, nullptr);
    // The default position is off when manageAt placed the window or when an earlier pass centred
    // it. Centring therefore happens once, and a dialog shown again stays where it was.
    if (!centre || !defaultPosition) return;
    // The dialog's size is known when the shell pops up, before its window shows: it is placed then.
    XtVaSetValues(widget, XmNdefaultPosition, False, nullptr);
    if (!centreWatch) XtAddCallback(shell, XmNpopupCallback, centreCB, this);
    centreWatch = 1;
}

void MotifDialogShell::centreCB(Widget, XtPointer clientData, XtPointer)
{
    static_cast<MotifDialogShell *>(clientData)->centreOverOwner();
}

void MotifDialogShell::centreOverOwner()
{
    Widget shell = getShell();
    // Works for one popup only: the callback removes itself and tieToOwner may register it again.
    if (centreWatch) XtRemoveCallback(shell, XmNpopupCallback, centreCB, this);
    centreWatch = 0;
    // The owner can have gone between manage() and the popup; ownerGoneCB has then cleared the
    // pointer.
    if (!ownerShell || !XtIsRealized(ownerShell)) return;
    Dimension width = 0, height = 0, ow = 0, oh = 0;
    XtVaGetValues(shell, XtNwidth, &width, XtNheight, &height, nullptr);
    Position ox = 0, oy = 0;
    XtTranslateCoords(ownerShell, 0, 0, &ox, &oy);
    XtVaGetValues(ownerShell, XtNwidth, &ow, XtNheight, &oh, nullptr);
    // An owner at 100 with width 800 and a dialog 300 wide give 100 + 500 / 2 = 350. For a dialog
    // wider than its owner the term is negative and moves it to the left.
    int x = ox + (static_cast<int>(ow) - static_cast<int>(width)) / 2;
    int y = oy + (static_cast<int>(oh) - static_cast<int>(height)) / 2;
    // Kept on the screen.
    const int screenWidth = WidthOfScreen(XtScreen(shell)), screenHeight = HeightOfScreen(XtScreen(shell));
    if (x + static_cast<int>(width) > screenWidth) x = screenWidth - static_cast<int>(width);
    if (y + static_cast<int>(height) > screenHeight) y = screenHeight - static_cast<int>(height);
    // Tested after the right and bottom edges, so a dialog larger than the screen keeps its top
    // left corner visible: width 2000 on a screen of 1920 gives -80 above and 0 here.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    XtVaSetValues(shell, XtNx, static_cast<Position>(x), XtNy, static_cast<Position>(y), nullptr);
}

void MotifDialogShell::ownerGoneCB(Widget, XtPointer clientData, XtPointer)
{
    auto *self = static_cast<MotifDialogShell *>(clientData);
    // The callback need not be removed, since the owner's callback list goes with the owner.
    // Clearing the pointer keeps the destructor from touching a destroyed widget.
    self->ownerShell = nullptr;
    if (Widget shell = self->getShell()) XtVaSetValues(shell, XmNtransientFor, nullptr, nullptr);
}

void MotifDialogShell::manage()
{
    if (actionAreaP && actionAreaP->getButtonCount() <= 0) collapseBottomBands();
    // Must come before the managing, which pops the shell up and so runs the centring callback.
    tieToOwner(true);
    MotifComponent::manage();
}

void MotifDialogShell::unmanage() { MotifComponent::unmanage(); }

void MotifDialogShell::map()
{
    // Acts on the shell's window, unlike the base version, which maps the component's own widget.
    Widget shell = getShell();
    if (shell && XtIsRealized(shell)) XMapWindow(XtDisplay(shell), XtWindow(shell));
}

void MotifDialogShell::unmap()
{
    Widget shell = getShell();
    if (shell && XtIsRealized(shell)) XUnmapWindow(XtDisplay(shell), XtWindow(shell));
}

void MotifDialogShell::manageHidden()
{
    XtVaSetValues(getShell(), XmNmappedWhenManaged, False, nullptr);
    manage();
}

void MotifDialogShell::manageAt(int x, int y, int width, int height)
{
    Widget shell = getShell();
    if (actionAreaP && actionAreaP->getButtonCount() <= 0) collapseBottomBands();
    // learnOffsets accepts only requested coordinates above 0.
    if (x < 1) x = 1;
    if (y < 1) y = 1;

    OffsetKind kind = kindOf(fixedSize);
    if (*kind.learnt) {
        // If a window asked to be at 100 reported 105 before, the offset is 5; asking for 95 now
        // makes it report 100, given the same frame.
        x -= *kind.x;
        y -= *kind.y;
    } else if (DcgBaseDataServer *settings = settingsOf(app)) {
        int storedX = 0, storedY = 0;
        // Values from the settings store count only as a pair, and only if neither is negative.
        if (settings->getInt(kind.keyX, &storedX) && settings->getInt(kind.keyY, &storedY) && storedX >= 0 &&
            storedY >= 0) {
            x -= storedX;
            y -= storedY;
        }
    }
    // The dialog shell maps its window as soon as its form is managed, whatever its mappedWhenManaged says.
    // So the shell gets its place before that (and Motif's centring over the parent, which would move it, is
    // off), and the handler that learns the offsets is in place before the window first shows: the visibility
    // change it sees is that of the window at its place.
    if (!*kind.learnt && !offsetWatch) {
        // Recorded after the subtraction above, so the shift is measured against what is really
        // asked of the window manager.
        requestedX = x;
        requestedY = y;
        offsetWatch = 1;
        XtAddEventHandler(widget, VisibilityChangeMask, False, MapCB, this);
    }

    tieToOwner(false);
    // Also stops the centring in manage() below, because tieToOwner returns when the default
    // position is off.
    XtVaSetValues(widget, XmNdefaultPosition, False, nullptr);
    setPosition(x, y, -1, -1);
    XtVaSetValues(shell, XmNmappedWhenManaged, False, nullptr);
    manage();
    unmanage();
    XtVaSetValues(shell, XmNmappedWhenManaged, True, nullptr);
    XtVaSetValues(shell, XmNmappedWhenManaged, False, nullptr);
    manage();
    // The position is repeated together with the size. With a width or height of 0 or less only
    // the position is set again.
    setPosition(x, y, width, height);
    // While mappedWhenManaged is off the window is mapped by hand; the resource is switched back
    // on afterwards.
    if (XtIsRealized(shell)) XMapWindow(XtDisplay(shell), XtWindow(shell));
    XtVaSetValues(shell, XmNmappedWhenManaged, True, nullptr);
}

void MotifDialogShell::MapCB(Widget, XtPointer clientData, XEvent *, Boolean *)
{
    static_cast<MotifDialogShell *>(clientData)->learnOffsets();
}

void MotifDialogShell::learnOffsets()
{
    if (!offsetWatch) return;
    OffsetKind kind = kindOf(fixedSize);
    // Another dialog of the same kind may have learnt the offsets since the handler was installed.
    if (!*kind.learnt) {
        int x = 0, y = 0, width = 0, height = 0;
        getPosition(&x, &y, &width, &height);
        // Only a shift to the right and down counts. Requested (100, 80) and reported (105, 103)
        // give offsets 5 and 23. A window that reports exactly the requested place teaches
        // nothing.
        if (x > 0 && x > requestedX && y > 0 && y > requestedY && requestedX > 0 && requestedY > 0) {
            int dx = x - requestedX, dy = y - requestedY;
            // A larger distance is not taken for a frame, for instance when the window was put
            // somewhere else altogether.
            if (dx < maxFrameOffset && dy < maxFrameOffset) {
                *kind.x = dx;
                *kind.y = dy;
                *kind.learnt = 1;
                // Saved under the keys manageAt reads when nothing has been learnt yet.
                if (DcgBaseDataServer *settings = settingsOf(app)) {
                    settings->setInt(kind.keyX, dx);
                    settings->setInt(kind.keyY, dy);
                }
            }
        }
    }
    // Reached without a result too. The learnt flag is then still 0, so the next manageAt installs
    // the handler again.
    XtRemoveEventHandler(widget, VisibilityChangeMask, False, MapCB, this);
    offsetWatch = 0;
}

void MotifDialogShell::getPosition(int *x, int *y, int *width, int *height)
{
    // XtVaGetValues stores exactly the resource's type, so the values pass through locals of that
    // type instead of the caller's ints.
    Position px = 0, py = 0;
    Dimension w = 0, h = 0;
    XtVaGetValues(getShell(), XtNx, &px, XtNy, &py, XtNwidth, &w, XtNheight, &h, nullptr);
    if (x) *x = px;
    if (y) *y = py;
    if (width) *width = w;
    if (height) *height = h;
}

void MotifDialogShell::setPosition(int x, int y, int width, int height)
{
    Widget shell = getShell();
    // Position and size are each taken as a pair: 0 is a valid coordinate but not a valid size.
    // (10, 20, -1, -1) only moves the shell; (-1, -1, 400, 300) only resizes, and does so on the
    // form; -1 throughout changes nothing.
    if (x >= 0 && y >= 0 && width > 0 && height > 0)
        XtVaSetValues(shell, XtNx, static_cast<Position>(x), XtNy, static_cast<Position>(y), XtNwidth,
                      static_cast<Dimension>(width), XtNheight, static_cast<Dimension>(height), nullptr);
    else if (x >= 0 && y >= 0)
        XtVaSetValues(shell, XtNx, static_cast<Position>(x), XtNy, static_cast<Position>(y), nullptr);
    else if (width > 0 && height > 0)
        XtVaSetValues(widget, XtNwidth, static_cast<Dimension>(width), XtNheight, static_cast<Dimension>(height),
                      nullptr);
}

void MotifDialogShell::setMinimalSize(int width, int height)
{
    Widget shell = getShell();
    if (width > 0) XtVaSetValues(shell, XmNminWidth, width, nullptr);
    if (height > 0) XtVaSetValues(shell, XmNminHeight, height, nullptr);
}

void MotifDialogShell::setTitel(const char *text) { XtVaSetValues(getShell(), XmNtitle, text ? text : "", nullptr); }

void MotifDialogShell::setTitel(int messageNumber) { setTitel(MotifMessage(messageNumber)); }

void MotifDialogShell::setApplicationModal()
{
    // Has to be called before manage(), where tieToOwner gives only a modal dialog an owner.
    XtVaSetValues(widget, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
}

void MotifDialogShell::setWMStyle(int resize, int menu, int maximize, int minimize)
{
    int decorations = 0;
    XtVaGetValues(getShell(), XmNmwmDecorations, &decorations, nullptr);
    applyBit(decorations, resize, MWM_DECOR_RESIZEH);
    applyBit(decorations, menu, MWM_DECOR_MENU);
    applyBit(decorations, maximize, MWM_DECOR_MAXIMIZE);
    applyBit(decorations, minimize, MWM_DECOR_MINIMIZE);
    // With MWM_DECOR_ALL set, the window manager reads the other bits as decorations to leave out.
    // Clearing it makes them mean what applyBit wrote: 0x7E with resize 0 becomes 0x7A.
    decorations &= ~MWM_DECOR_ALL;
    XtVaSetValues(getShell(), XmNmwmDecorations, decorations, nullptr);
    if (resize == 0) {
        // Lifts the minimum of 30 percent set by the constructor, which would hold a small fixed
        // dialog too large.
        setMinimalSize(1, 1);
        fixedSize = 1;
        // The arguments are ordered differently here: close, resize, minimize, maximize. The -1
        // leaves close to the call below.
        setWMFunctions(-1, 0, 0, 0);
        // The window manager's close stays where the window answers it: a delete function or a close button.
        const bool closable = closeFunction || (actionAreaP && actionAreaP->hasCloseButton());
        // Decided at the time of this call, so a close button has to be in the action area by
        // then. A delete function set later switches the entry on itself.
        setWMFunctions(closable ? 1 : 0, -1, -1, -1);
    }
}

void MotifDialogShell::setWMFunctions(int close, int resize, int minimize, int maximize)
{
    int functions = 0;
    XtVaGetValues(getShell(), XmNmwmFunctions, &functions, nullptr);
    applyBit(functions, close, MWM_FUNC_CLOSE);
    applyBit(functions, resize, MWM_FUNC_RESIZE);
    applyBit(functions, minimize, MWM_FUNC_MINIMIZE);
    applyBit(functions, maximize, MWM_FUNC_MAXIMIZE);
    // As with the decorations, the ALL bit would turn the others into functions to take away.
    functions &= ~MWM_FUNC_ALL;
    XtVaSetValues(getShell(), XmNmwmFunctions, functions, nullptr);
}

void MotifDialogShell::setShellDeleteFunction(MotifButtonCallback fn, void *data)
{
    closeFunction = fn;
    closeData = data;
    // Passing null clears the stored function and also takes the close function off the window.
    setWMFunctions(fn ? 1 : 0, -1, -1, -1);
}

void MotifDialogShell::addDeleteFunction()
{
    Widget shell = getShell();
    // Otherwise Motif would act on a close request by itself; here only delete_function_cb decides
    // what happens.
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    if (!app) return;
    Atom deleteWindow = XmInternAtom(app->display, const_cast<char *>("WM_DELETE_WINDOW"), False);
    Atom protocols = XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_PROTOCOLS"), False);
    XmAddProtocolCallback(shell, protocols, deleteWindow, delete_function_cb, this);
}

void MotifDialogShell::delete_function_cb(Widget w, XtPointer clientData, XtPointer callData)
{
    auto *d = static_cast<MotifDialogShell *>(clientData);
    // Nothing of the dialog is used after either call, as the function called may delete it.
    if (d->closeFunction) d->closeFunction(w, d->closeData, callData);
    else if (d->actionAreaP) d->actionAreaP->callCloseButton();
}

void MotifDialogShell::setShellIcon(const char *iconName)
{
    if (!app) return;
    Widget shell = getShell();
    if (iconPixmap) {
        XtVaSetValues(shell, XmNiconPixmap, None, nullptr);
        XFreePixmap(app->display, iconPixmap);
        iconPixmap = 0;
    }
    // The old icon is gone by now, so a picture that fails to load leaves the shell without one.
    Pixmap p = MotUtilIconToPixmap(iconName, app, DefaultDepthOfScreen(app->screen), nullptr, nullptr);
    if (!p) return;
    iconPixmap = p;
    XtVaSetValues(shell, XmNiconPixmap, p, nullptr);
}

// The edit commands need the application's display; without an application they do nothing.
void MotifDialogShell::DoCut()
{
    if (!app) return;
    // The widget to cut from is found through the X selection: the server names the window that
    // owns PRIMARY. When another program owns it, no widget matches and nothing is cut.
    Window owner = XGetSelectionOwner(app->display, XInternAtom(app->display, "PRIMARY", False));
    Widget w = owner ? XtWindowToWidget(app->display, owner) : nullptr;
    if (w) XmTextCut(w, XtLastTimestampProcessed(app->display));
}

void MotifDialogShell::DoCopy()
{
    if (!app) return;
    Window owner = XGetSelectionOwner(app->display, XInternAtom(app->display, "PRIMARY", False));
    Widget w = owner ? XtWindowToWidget(app->display, owner) : nullptr;
    if (w) XmTextCopy(w, XtLastTimestampProcessed(app->display));
}

void MotifDialogShell::DoPaste()
{
    if (!app) return;
    // Pasting goes to the widget Motif holds as the destination of edits, not to the selection's
    // owner, and only while some part of it can be seen.
    Widget w = XmGetDestination(app->display);
    if (w && XmGetVisibility(w) != XmVISIBILITY_FULLY_OBSCURED) XmTextPaste(w);
}

MotifBubbleElement *MotifDialogShell::addToBubble(MotifComponent *component, const char *text)
{
    // The element's constructor installs the enter and leave handler, so the bubble works before
    // it has a slot.
    MotifBubbleElement *element = new ("motdialog.cpp", "MotifBubbleElement", "addToBubble")
        MotifBubbleElement(component, this, text);
    if (!element) return nullptr;
    // Slots emptied by removeFromBubble are used again before the list grows.
    for (int i = 0; i < bubbleCapacity; ++i)
        if (!bubbleList[i]) {
            bubbleList[i] = element;
            return element;
        }
    // Doubles 42 to 84, or starts with 42 when the constructor could not allocate the list.
    int doubled = bubbleCapacity > 0 ? bubbleCapacity * 2 : kBubbleSlots;
    MotifBubbleElement **grown = new ("motdialog.cpp", "MotifBubbleElement*", "bubbleList")
        MotifBubbleElement *[doubled];
    if (!grown) return element;
    for (int i = 0; i < bubbleCapacity; ++i) grown[i] = bubbleList[i];
    // The first new slot, index 42 after the first growth. Those behind it count as free because
    // the allocation is zero-filled.
    grown[bubbleCapacity] = element;
    // Frees only the old array; the elements live on in the new one.
    delete[] bubbleList;
    bubbleList = grown;
    bubbleCapacity = doubled;
    return element;
}

void MotifDialogShell::removeFromBubble(MotifComponent *component)
{
    if (!bubbleList || bubbleCapacity == 0) return;
    if (bubbleHelpOn && currentBubble && currentBubble->component == component) currentBubble->deactivate();
    // Runs through the whole list, since a component may have been added more than once.
    for (int i = 0; i < bubbleCapacity; ++i)
        if (bubbleList[i] && bubbleList[i]->component == component) {
            // Needed while bubble help is off: the deactivation above is then skipped and
            // currentBubble could be left pointing to the deleted element.
            if (currentBubble == bubbleList[i]) currentBubble = nullptr;
            delete bubbleList[i];
            bubbleList[i] = nullptr;
        }
}

void MotifDialogShell::enableBubbleHelp() { bubbleHelpOn = 1; }

void MotifDialogShell::disableBubbleHelp()
{
    if (!bubbleHelpOn) return;
    if (currentBubble) currentBubble->deactivate();
    // The handlers stay on the components; HandleEnter ignores their events until enableBubbleHelp
    // sets the flag again.
    bubbleHelpOn = 0;
}
