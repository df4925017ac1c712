// The application controller and the hub controller: the session guard and busy flag around every opening
// inform, the from-node check of the operations that work only on the user's own node, and the switch
// between the two forms of the main window.
#include "client/comgui/dcgappc.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcgarchc.h"
#include "client/comgui/dcgauth.h"
#include "client/comgui/dcgbackc.h"
#include "client/comgui/dcgdelc.h"
#include "client/comgui/dcghelp.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgmcc.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgrestc.h"
#include "client/comgui/dcgretrc.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dhubview.h"
#include "client/unx/dpsinit.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/nls/nlmsg.h"
#include "common/ut/strutil.h"
#include "common/ut/vrktypes.h"
#include <cstring>

namespace {

// The informs that need a signed-on session before anything else happens.
constexpr unsigned short kGuarded[] = {INFORM_BACKUP,   INFORM_RESTORE,        INFORM_ARCHIVE,
                                       INFORM_RETRIEVE, INFORM_ARCHIVE_DELETE, INFORM_FILESPACE_DELETE,
                                       INFORM_POLICY,   INFORM_BACKUP_DOMAIN,  INFORM_RESTARTABLE_RESTORES};

// The session's archive-delete permission as the server sent it at sign-on: 2 means not permitted.
constexpr uint8_t kArchiveDeleteRefused = 2;

// Null before the process-wide state exists as well as while that state holds no session, so one
// null test covers both cases.
Sess_o *currentSession() { return gSoup.appState ? gSoup.appState->cgGetCurrentSession() : nullptr; }

bool guarded(unsigned short inform)
{
    for (unsigned short g : kGuarded)
        if (g == inform) return true;
    return false;
}

void warnFor(int rc) { dcgBoxRc(rc); }

// Deletes a controller and forgets it.
template <typename T> void drop(T *&controller)
{
    // Deleting null does nothing, so a controller that was never made needs no test here. The null
    // left behind is what lets the next opening inform make a new controller.
    delete controller;
    controller = nullptr;
}

} // namespace

DcgApplicationController::DcgApplicationController(DVrkApplication *app)
    : application(app), hubController(nullptr), backupController(nullptr), archiveController(nullptr),
      restoreController(nullptr), retrieveController(nullptr), archiveDeleteController(nullptr),
      authorisationController(nullptr), mgmtClassController(nullptr), busy(0)
{
}

DcgApplicationController::~DcgApplicationController()
{
    drop(hubController);
    drop(backupController);
    drop(archiveController);
    drop(restoreController);
    drop(retrieveController);
    drop(archiveDeleteController);
    drop(authorisationController);
    drop(mgmtClassController);
}

// While busy is set the check is skipped and 0 returned, because busyStep drops the inform anyway.
// During the check itself busy is 1, so a guarded inform that arrives in the meantime is neither
// checked nor run. The flag is cleared before the warning is shown, and the failure code goes back
// to the sender.
int DcgApplicationController::sessionGuard(unsigned short inform)
{
    if (busy || !guarded(inform)) return 0;
    busy = 1;
    int rc = CheckSession(currentSession(), 1);
    busy = 0;
    if (rc != 0) warnFor(rc);
    return rc;
}

void DcgApplicationController::showMainWindow()
{
    if (hubController && hubController->cgGetCurrentHubView()) hubController->cgGetCurrentHubView()->ciShowWindow();
}

void DcgApplicationController::hideMainWindow()
{
    if (hubController && hubController->cgGetCurrentHubView()) hubController->cgGetCurrentHubView()->ciHideWindow();
}

MotifComponent *DcgApplicationController::mainWindow()
{
    return hubController ? hubController->cgGetCurrentHubView() : nullptr;
}

template <typename Controller>
void DcgApplicationController::openOperation(DcgBaseController *&controller, unsigned short openInform, Sess_o *s)
{
    // The parameter is a reference to the member itself, which matters below: a closed inform
    // handled during the open call empties that member, and the test before hideMainWindow must
    // see it. The session is used only to make a controller; one that exists already just gets the
    // open inform.
    if (!controller) controller = new Controller(this, application, mainWindow(), s);
    if (!controller) return;
    controller->cgListenToInforms(openInform, nullptr);
    // A window that could not be made has already closed its controller (the member is empty again): the main
    // window stays.
    if (controller) hideMainWindow();
}

DcgBaseController *DcgApplicationController::authorisation()
{
    // INFORM_ACCESS_RULES and INFORM_SET_USER share this one controller, which stays until
    // INFORM_ACCESS_RULES_CLOSED drops it.
    if (!authorisationController)
        authorisationController = new DcgAuthorisationController(this, application, mainWindow());
    return authorisationController;
}

int DcgApplicationController::cgSetUpFromNodeOwner(vrBool_t anyNode)
{
    Sess_o *s = currentSession();
    DcgAppState *state = gSoup.appState;
    if (!s || !state) return 0;
    char node[SESS_NAME_SIZE + 1] = "", owner[SESS_NAME_SIZE + 1] = "";
    if (state->fromNode) snprintf(node, sizeof node, "%s", state->fromNode);
    if (state->fromOwner) snprintf(owner, sizeof owner, "%s", state->fromOwner);
    // The session takes the names as they stand, without a question; a name that was never set
    // goes over as an empty text.
    if (anyNode == bTrue) {
        s->sessSetString(s, SESS_STR_ACCESSNODE, node);
        s->sessSetString(s, SESS_STR_ACCESSOWNER, owner);
        return 0;
    }
    const char *ownNode = s->sessGetString(s, SESS_STR_NODENAME);
    const char *ownOwner = s->sessGetString(s, SESS_STR_OWNER);
    ownNode = ownNode ? ownNode : "";
    ownOwner = ownOwner ? ownOwner : "";
    // Both names must match. With from-node "ALPHA" and own node "BETA" the question comes up, and
    // so it does when the from-node was never set, as "" differs from "BETA".
    if (strcmp(node, ownNode) == 0 && strcmp(owner, ownOwner) == 0) return 0;
    // Only the answer 1 switches back. Any other answer returns -1 with session and state
    // untouched, and the calling step gives up its operation.
    if (msgAlertBoxNLS(NLMSG(5146), MSGBOX_QUESTION, nullptr) != 1) return -1;
    // Copies first: the session's own fields are written below.
    char myNode[SESS_NAME_SIZE + 1], myOwner[SESS_NAME_SIZE + 1];
    snprintf(myNode, sizeof myNode, "%s", ownNode);
    snprintf(myOwner, sizeof myOwner, "%s", ownOwner);
    // Session and state change together, so that both name the same node and owner from here on.
    s->sessSetString(s, SESS_STR_ACCESSNODE, myNode);
    s->sessSetString(s, SESS_STR_ACCESSOWNER, myOwner);
    state->cgSetFromNodeOwner(myNode, myOwner);
    return 0;
}

int32_t DcgApplicationController::cgListenToInforms(unsigned short inform, void *)
{
    // A failed check ends here with its code, and the switch is not reached. An inform dropped by
    // the busy flag returns 0 instead, so its sender cannot tell it from one that ran.
    if (int rc = sessionGuard(inform)) return rc;

    // Informs that create or run something: dropped while another one is handled.
    auto busyStep = [this](auto step) {
        // A nested inform finds busy at 1 and leaves it so, because only the outer step may clear
        // it. A return inside a step leaves just the step, so the early exits in the cases below
        // still come back here and clear the flag.
        if (busy) return;
        busy = 1;
        step();
        busy = 0;
    };
    Sess_o *s = currentSession();
    switch (inform) {
    case INFORM_START:
        busyStep([this] {
            if (!hubController) hubController = new DcgHubController(this);
            if (hubController) hubController->cgListenToInforms(INFORM_HUB_NORMAL, application);
        });
        break;
    case INFORM_DELETE_HUB: drop(hubController); break;
    case INFORM_BACKUP:
        busyStep([this, s] {
            if (cgSetUpFromNodeOwner(bFalse) != 0) return;
            openOperation<DcgBackupController>(backupController, INFORM_BACKUP_OPEN, s);
        });
        break;
    case INFORM_ARCHIVE:
        busyStep([this, s] {
            if (cgSetUpFromNodeOwner(bFalse) != 0) return;
            if (!archiveController) archiveController = new DcgArchiveController(this, application, mainWindow(), s);
            if (!archiveController) return;
            // The archive controller reports how its preparation went, so the main window is
            // hidden only on 0 and only when no closed inform has emptied the member in the
            // meantime.
            if (archiveController->cgListenToInforms(INFORM_ARCHIVE_OPEN, nullptr) == 0 && archiveController)
                hideMainWindow();
        });
        break;
    // The file-space delete controller lives only while its dialog runs.
    case INFORM_FILESPACE_DELETE:
        busyStep([this, s] {
            if (cgSetUpFromNodeOwner(bFalse) != 0) return;
            auto *fsDelete = new DcgFilespaceDeleteController(this, application, mainWindow(), s);
            if (!fsDelete) return;
            fsDelete->cgListenToInforms(INFORM_OPEN, nullptr);
            delete fsDelete;
        });
        break;
    case INFORM_BACKUP_DOMAIN:
        busyStep([this, s] {
            if (cgSetUpFromNodeOwner(bFalse) != 0) return;
            if (!backupController) backupController = new DcgBackupController(this, application, mainWindow(), s);
            if (!backupController) return;
            // Hidden before the run, not after it: if the run closes the controller,
            // INFORM_BACKUP_CLOSED shows the main window, and a later hide would undo that.
            hideMainWindow();
            backupController->cgListenToInforms(INFORM_BACKUP_DOMAIN_RUN, nullptr);
        });
        break;
    case INFORM_RESTARTABLE_RESTORES:
        busyStep([this, s] {
            if (cgSetUpFromNodeOwner(bFalse) != 0) return;
            if (!restoreController) restoreController = new DcgRestoreController(this, application, mainWindow(), s);
            if (!restoreController) return;
            hideMainWindow();
            // -1: no restartable session was taken up, and the main window comes back.
            if (restoreController->cgListenToInforms(INFORM_RESTARTABLE_RESTORES, nullptr) == -1) showMainWindow();
        });
        break;
    // Restore, retrieve and archive delete work on the node the application state names.
    case INFORM_RESTORE:
        busyStep([this, s] {
            if (cgSetUpFromNodeOwner(bTrue) != 0) return;
            openOperation<DcgRestoreController>(restoreController, INFORM_OPEN, s);
        });
        break;
    case INFORM_RETRIEVE:
        busyStep([this, s] {
            if (cgSetUpFromNodeOwner(bTrue) != 0) return;
            openOperation<DcgRetrieveController>(retrieveController, INFORM_OPEN, s);
        });
        break;
    case INFORM_ARCHIVE_DELETE:
        busyStep([this, s] {
            if (cgSetUpFromNodeOwner(bTrue) != 0) return;
            // Only the value 2 refuses; with any other value, or without a session, the window is
            // opened.
            if (s && s->sessGetUint8(s, SESS_U8_DELPERM13) == kArchiveDeleteRefused) {
                msgAlertBoxNLS(NLMSG(5139), MSGBOX_WARNING, nullptr);
                return;
            }
            openOperation<DcgArchiveDeleteController>(archiveDeleteController, INFORM_OPEN, s);
        });
        break;
    case INFORM_ACCESS_RULES:
        busyStep([this] {
            if (DcgBaseController *auth = authorisation()) auth->cgListenToInforms(INFORM_AUTH_OPEN, nullptr);
        });
        break;
    case INFORM_POLICY:
        busyStep([this, s] {
            if (!mgmtClassController)
                mgmtClassController = new DcgMgmtClassController(this, application, mainWindow(), s);
            if (mgmtClassController) mgmtClassController->cgListenToInforms(INFORM_OPEN, nullptr);
        });
        break;
    case INFORM_SET_USER:
        busyStep([this] {
            // The names go to the session after the authorisation controller has returned, and
            // also when no such controller could be made.
            if (DcgBaseController *auth = authorisation()) auth->cgListenToInforms(INFORM_SET_USER, nullptr);
            cgSetUpFromNodeOwner(bTrue);
        });
        break;
    // The closed informs stay outside busyStep: one may arrive while an opening inform is still
    // being handled, and dropping it would keep the controller in its member and the main window
    // hidden.
    case INFORM_BACKUP_CLOSED:
        drop(backupController);
        showMainWindow();
        break;
    case INFORM_RESTORE_CLOSED:
        drop(restoreController);
        showMainWindow();
        break;
    case INFORM_ARCHIVE_CLOSED:
        drop(archiveController);
        showMainWindow();
        break;
    case INFORM_RETRIEVE_CLOSED:
        drop(retrieveController);
        showMainWindow();
        break;
    case INFORM_ARCHIVE_DELETE_CLOSED:
        drop(archiveDeleteController);
        showMainWindow();
        break;
    // Opening the access rules or the policy window did not hide the main window, so closing them
    // has nothing to show again.
    case INFORM_ACCESS_RULES_CLOSED: drop(authorisationController); break;
    case INFORM_POLICY_CLOSED: drop(mgmtClassController); break;
    case INFORM_GETTING_STARTED:
        if (gSoup.help) gSoup.help->cgDisplayGettingStarted();
        break;
    case INFORM_NOTHING: break;
    case INFORM_CONNECTION_INFO:
        busyStep([s] {
            if (s) ConnectionInfo(s);
        });
        break;
    case INFORM_CHANGE_PASSWORD:
        busyStep([s] {
            if (!s) return;
            char current[SESS_NAME_SIZE];
            const char *kept = s->sessGetPasswordAddr(s);
            snprintf(current, sizeof current, "%s", kept ? kept : "");
            int rc = NewPassword(s, current, nullptr);
            // The copy is wiped before the warning, so that it does not stay on the stack for as
            // long as the message box is open.
            utWipe(current, sizeof current);
            if (rc != 0) warnFor(rc);
        });
        break;
    default: break;
    }
    return 0;
}

DcgHubController::DcgHubController(DcgBaseController *p)
    : parent(p), currentView(nullptr), normalView(nullptr), smallView(nullptr)
{
}

DcgHubController::~DcgHubController() {}

int32_t DcgHubController::cgListenToInforms(unsigned short inform, void *data)
{
    // The datum matters only when a form has to be made; a form that exists is just shown again.
    auto *application = static_cast<MotifComponent *>(data);
    switch (inform) {
    case INFORM_HUB_NORMAL:
        if (smallView) smallView->ciHideWindow();
        if (!normalView) {
            normalView = DHubNormalView::ciCreateHubNormalView(application);
            if (normalView) normalView->controller = this;
        } else {
            normalView->ciShowWindow();
        }
        // This is null when the form could not be made; mainWindow then returns null, and showing
        // or hiding the main window does nothing.
        currentView = normalView;
        break;
    case INFORM_HUB_SMALL:
        if (normalView) normalView->ciHideWindow();
        if (!smallView) {
            smallView = DHubSmallView::ciCreateHubSmallView(application);
            if (smallView) smallView->controller = this;
        } else {
            smallView->ciShowWindow();
        }
        currentView = smallView;
        break;
    default:
        // Nothing of this object may be touched after this call: INFORM_DELETE_HUB makes the
        // application controller delete this very object.
        if (parent) parent->cgListenToInforms(inform, nullptr);
        break;
    }
    return 0;
}
