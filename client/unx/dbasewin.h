// The base of every top-level window of the window client: a dialog shell that remembers where the user left
// it. Each window names itself when it is first shown; under that name its size and position are kept in the
// settings store in thousandths of the screen, so that it comes back at the same place and in the same share
// of the screen, also on a display of another size. A window also knows the controller it works for; it
// reaches it only through informs (client/comgui/dcgbasec.h).
#pragma once
#include "client/unx/motif/motdialog.h"
#include "common/ut/vrktypes.h"

class DcgBaseController;

constexpr int DBASEWINDOW_KEY_SIZE = 100;

class DBaseWindow : public MotifDialogShell {
public:
    char geometryKey[DBASEWINDOW_KEY_SIZE]; // empty until the window is first shown with a name
    DcgBaseController *controller;          // set by the controller that creates the window; may stay null

    // The control area stacks its children from top to bottom. name is the dialog's widget name.
    DBaseWindow(MotifComponent *parent, MotifApplication *app, const char *name);
    // Without an application the window has no settings store and never remembers its geometry.
    DBaseWindow(MotifComponent *parent, const char *name);
    ~DBaseWindow() override;

    // Stores the current geometry under the window's name (when it has one and a store exists), then hides.
    void unmanage() override;

    virtual void ciHideWindow();
    // The dialog shell's plain showing; no remembered geometry is applied.
    virtual void ciShowWindow();
    virtual void ciWindowToFront();
    // The base ignores every inform.
    virtual void ciListenToInforms(unsigned short inform, void *data);

    // Shows the window with the size and position remembered under name (both size keys needed for the size;
    // a position is only used together with a size). A name longer than 99 characters is cut.
    void manageAt(const char *name);
    // Shows the window at the position remembered under name, with the size its layout gives.
    void manageAtPosition(const char *name);

private:
    void rememberName(const char *name);
};

// value + 0.5, truncated toward zero.
int Round(float value);
// Per-mille of the screen to pixels: sizes at least 20 pixels, positions at least 1, neither beyond the
// screen. Without a screen the values are copied.
void calculatePixelFromPromille(Screen *screen, int x, int y, int *outX, int *outY, vrBool_t isPosition);
void calculatePromilleFromPixel(Screen *screen, int x, int y, int *outX, int *outY);
