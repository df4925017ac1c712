// The authorisation controller: the access rules window and the dialog that chooses whose data is shown.
#include "client/comgui/dcgauth.h"
#include "client/comgui/dcgappst.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dauthwin.h"
#include "common/com/sessobj.h"
#include "common/ut/strutil.h"
#include <span>
#include <string>

namespace {

// These are the two answers of ciDoSetUser that change something; with another code cgDoSetUser
// leaves the node and owner as they were.
constexpr int kSetUserSet = 0, kSetUserMyself = 140;

// A missing session or string becomes empty text, so a std::string can be built from the result
// without a null check.
const char *sessionText(Sess_o *s, uint16_t id)
{
    const char *text = s ? s->sessGetString(s, id) : nullptr;
    return text ? text : "";
}

} // namespace

DcgAuthorisationController::DcgAuthorisationController(DcgBaseController *o, MotifComponent *p, MotifComponent *second)
    : window(nullptr), owner(o), parent(p), secondParent(second)
{
}

DcgAuthorisationController::~DcgAuthorisationController()
{
    DAuthorisationAccessWindow::ciDeleteAuthorisationAccessWindow(window);
    window = nullptr;
}

int32_t DcgAuthorisationController::cgListenToInforms(unsigned short inform, void *)
{
    switch (inform) {
    case INFORM_AUTH_OPEN:
        if (window) {
            window->ciWindowToFront();
        } else {
            // A failed creation leaves window null, so the next open inform tries again instead of
            // raising a window.
            window = DAuthorisationAccessWindow::ciCreateAuthorisationAccessWindow(parent, secondParent);
            if (window) window->controller = this;
        }
        break;
    case INFORM_AUTH_CLOSED:
        DAuthorisationAccessWindow::ciDeleteAuthorisationAccessWindow(window);
        // Without this reset the next INFORM_AUTH_OPEN would raise the deleted window, and the
        // destructor would delete it a second time.
        window = nullptr;
        break;
    case INFORM_SET_USER: cgDoSetUser(); break;
    default: break;
    }
    return 0;
}

void DcgAuthorisationController::cgDoSetUser()
{
    DcgAppState *state = gSoup.appState;
    if (!state) return;
    // The dialog hands back at most 63 characters a name; the stored names may be longer.
    char node[SESS_NAME_SIZE + 1] = "", user[SESS_NAME_SIZE + 1] = "";
    // The dialog works on these local copies, so the state keeps its old names unless the answer
    // is one of the two handled below.
    utCopyText(std::span<char>(node), state->fromNode);
    utCopyText(std::span<char>(user), state->fromOwner);
    const int rc = DSetUser::ciDoSetUser(node, user, parent, secondParent);
    if (rc == kSetUserSet) {
        state->cgSetFromNodeOwner(node, user);
    } else if (rc == kSetUserMyself) {
        Sess_o *s = state->cgGetCurrentSession();
        // Both names are copied before the state changes, so the setter does not depend on
        // pointers obtained from the session.
        const std::string ownNode = sessionText(s, SESS_STR_NODENAME), ownOwner = sessionText(s, SESS_STR_OWNER);
        state->cgSetFromNodeOwner(ownNode.c_str(), ownOwner.c_str());
    }
}
