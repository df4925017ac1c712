// The window of the toolkit: a Motif form dialog in three bands (the control area the window fills, a
// separator, the button row) with everything that involves the window manager: the close request, the
// decorations and functions, title, icon, modality and minimum size, and placing a window at a given outer
// position although the manager moves it by the size of its frame (the frame offsets are learnt at the first
// placing of each kind of window and kept in the settings store). Also the edit commands of the windows' menus
// and the registry of the window's bubble-help elements.
#pragma once
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motbubble.h"
#include "client/unx/motif/motform.h"

class MotifApplication;

class MotifDialogShell : public MotifComponent {
public:
    MotifBubbleElement *currentBubble; // the element hidden last; null when none
    MotifApplication *app;             // may be null
    char bubbleHelpOn;
    MotifDialogBoxActionArea *actionAreaP;
    MotifButtonCallback closeFunction; // run on the manager's close request; null at start
    MotifSeparator *separatorP;
    MotifLineForm *controlAreaP;
    void *closeData;
    Pixmap iconPixmap; // the manager's icon made by setShellIcon; 0 when none
    char offsetWatch;  // the handler that learns the frame offsets is installed
    char fixedSize;    // the resize decoration is off: the window is of the fixed-size kind
    int requestedX, requestedY;
    MotifBubbleElement **bubbleList; // owned; a null entry is a free slot
    int bubbleCapacity;
    Widget ownerShell; // the shell this one is transient for; null when none
    char centreWatch;  // the callback that places the window over its owner when it pops up is installed

    // Frame offsets learnt in this run, of resizable and of fixed-size windows.
    static char offsetSet;
    static int offsetX, offsetY;
    static char offsetSetDialog;
    static int offsetXDialog, offsetYDialog;
    // Learnt differences of this size or more are not taken as a frame.
    static constexpr int maxFrameOffset = 60;

    MotifDialogShell(MotifComponent *parent, const char *name, MotifApplication *app, char orientation);
    // On a bare widget: built invisible (neither the form nor the shell is mapped when managed).
    MotifDialogShell(Widget parent, const char *name, MotifApplication *app);
    // Deletes the bands and destroys the form with everything in it.
    ~MotifDialogShell() override;

    MotifLineForm *getForm() { return controlAreaP; }
    MotifDialogBoxActionArea *getActionArea() { return actionAreaP; }

    // Without buttons the separator and the button row are taken away first. A modal window not yet on the
    // screen is made transient for its owner (see findOwner) and, when placed by default, centred over it.
    void manage() override;
    void unmanage() override;
    // The shell's window.
    void map() override;
    void unmap() override;
    virtual void DoCut();
    virtual void DoCopy();
    virtual void DoPaste();

    // Shows the window with its outer (frame) corner at x, y; negative sizes keep the size. A modal window is
    // transient for its owner like manage.
    void manageAt(int x, int y, int width, int height);
    // Lays the dialog out and realizes it without showing it.
    void manageHidden();

    void getPosition(int *x, int *y, int *width, int *height);
    void setPosition(int x, int y, int width, int height);
    void setMinimalSize(int width, int height);

    void setTitel(const char *text);
    void setTitel(int messageNumber);
    void setApplicationModal();
    // Each argument 0 switches off, 1 on, any other value leaves it. Without resizing, the window also loses
    // the resize, minimize and maximize functions, and keeps the close function only when it answers the close
    // request (a delete function or a close button in its row).
    void setWMStyle(int resize, int menu, int maximize, int minimize);
    void setWMFunctions(int close, int resize, int minimize, int maximize);
    void setShellDeleteFunction(MotifButtonCallback fn, void *data);
    void addDeleteFunction();
    void setShellIcon(const char *iconName);
    Widget getShell() const { return widget ? XtParent(widget) : nullptr; }

    // Bubble help of the window's components.
    MotifBubbleElement *addToBubble(MotifComponent *component, const char *text);
    void removeFromBubble(MotifComponent *component);
    void enableBubbleHelp();
    void disableBubbleHelp();

    static void delete_function_cb(Widget w, XtPointer clientData, XtPointer callData);
    static void MapCB(Widget w, XtPointer clientData, XEvent *event, Boolean *dispatch);
    static void ownerGoneCB(Widget w, XtPointer clientData, XtPointer callData);
    static void centreCB(Widget w, XtPointer clientData, XtPointer callData);

    // The window this one belongs to: the registered window on the screen that holds the input focus, else the
    // newest registered window on the screen; null when there is none (the first window of the program).
    Widget findOwner();

private:
    void tieToOwner(bool centre);
    void centreOverOwner();
    void build(Widget form, char orientation, bool orientationGiven);
    void collapseBottomBands();
    void learnOffsets();
};
