// The root of the window client's inform traffic. The application controller creates and deletes one
// controller per operation window, guards each start with a session check and a busy flag (an opening inform
// that arrives while another is handled, from a nested event loop, is dropped), and keeps the main window
// hidden while an operation window is open. The hub controller owns the two forms of the main window and
// passes every inform it does not handle to the application controller.
#pragma once
#include "client/comgui/dcgbasec.h"
#include "common/ut/vrktypes.h"

class DVrkApplication;
class DBaseWindow;
class DHubNormalView;
class DHubSmallView;
class DcgHubController;
class MotifComponent;
struct Sess_o;

class DcgApplicationController : public DcgBaseController {
public:
    DVrkApplication *application;
    DcgHubController *hubController;
    // The operation controllers; each comes with the window it drives.
    DcgBaseController *backupController;
    DcgBaseController *archiveController;
    DcgBaseController *restoreController;
    DcgBaseController *retrieveController;
    DcgBaseController *archiveDeleteController;
    DcgBaseController *authorisationController;
    DcgBaseController *mgmtClassController;
    int busy; // 1 while an inform that creates or runs something is handled

    explicit DcgApplicationController(DVrkApplication *application);
    // Deletes the hub and the operation controllers that exist.
    ~DcgApplicationController() override;

    // -> 0, or the code of a failed session check (after its warning).
    int32_t cgListenToInforms(unsigned short inform, void *data) override;
    // Own node (bFalse): 0 when the data shown is the user's own node's, or once the user agreed to switch
    // back to it; -1 when declined. Any node (bTrue): the session takes the from-node and from-owner -> 0.
    int cgSetUpFromNodeOwner(vrBool_t anyNode);

private:
    int sessionGuard(unsigned short inform);
    // The authorisation controller, made on first use (null when memory is short).
    DcgBaseController *authorisation();
    void showMainWindow();
    void hideMainWindow();
    // Opens an operation's window once the session is set up for its node: the controller made when absent
    // and sent its open inform; the main window hides unless the window could not be made.
    template <typename Controller>
    void openOperation(DcgBaseController *&controller, unsigned short openInform, Sess_o *s);
    // The current form of the main window, or null.
    MotifComponent *mainWindow();
};

class DcgHubController : public DcgBaseController {
public:
    DcgBaseController *parent; // the application controller
    DBaseWindow *currentView;
    DHubNormalView *normalView;
    DHubSmallView *smallView;

    explicit DcgHubController(DcgBaseController *parent);
    ~DcgHubController() override;

    // 3100 and 3101 switch the forms; every other code goes to the parent with a null datum -> 0.
    int32_t cgListenToInforms(unsigned short inform, void *data) override;
    DBaseWindow *cgGetCurrentHubView() const { return currentView; }
};
