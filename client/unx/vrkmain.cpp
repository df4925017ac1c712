// vrk, the window client: the program's entry, its signal clean-up, the yield hook that the client core
// calls during long work and the sign-on hook through which the session layer asks the user. Everything else
// is in the vrkwin library; the controllers get the makers of the progress windows before the start-up. main
// ends with 0, also when start-up failed after its message; fatal start-up errors end the process earlier
// with their own status.
#include "client/comgui/dcginit.h"
#include "client/comgui/dcglogin.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/dactwin.h"
#include "client/unx/dpsinit.h"
#include "client/unx/motif/uihook.h"
#include "common/ut/hooks.h"
#include "common/ut/vrcore.h"
#include <Xm/Xm.h>
#include <cstdlib>

// The core's yield hook, called between any two steps of long work: on the display clock the progress
// windows draw the figures that wait and exposed parts of every window are redrawn, without waiting for the X
// server; the test hook answers at every call, also while the client waits for the server. No other event is
// dispatched here; the progress windows drain the event queue themselves.
void SwitchProcess(int)
{
    static MotifDisplayClock clock;
    if (applicationBaseWidget && clock.due()) {
        DProgressClock::showAllWaiting();
        MotifDrawExposed(XtDisplay(applicationBaseWidget));
    }
    MotifUiHookServe();
}

// The sign-on hook: the sign-on dialogs.
int gsLoginCallback(uint16_t code, void *record) { return cgLoginCallback(code, record); }

// The interrupt action: it runs in the main flow, from the event loop, once SIGINT, SIGQUIT or SIGTERM was
// noted. The settings file is not written on this path.
static void CleanUp(int)
{
    DcgAppInitAndCleanup::cgPrepareToExitApplication();
    exit(255);
}

int main(int argc, char **argv)
{
    unxPreInitialize(&argc, &argv, CleanUp);
    vrCoreInit();
    DVrkApplication *app = new DVrkApplication(&argc, argv);
    gSoup.application = app;
    unxWatchInterrupts(app);
    if (app->StartUp() == 0) {
        app->Run();
        DcgAppInitAndCleanup::cgPrepareToExitApplication();
    }
    delete app;
    gSoup.application = nullptr;
    vrCoreCleanUp();
    return 0;
}
