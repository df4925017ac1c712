// The authorisation controller of the window client: it opens the access rules window (3800), the editor of
// which other node and user may restore or retrieve this node's backup versions or archive copies (the rule
// list is dcgaccess.h), closes it (3801) and runs the dialog that chooses whose data the client shows (3802).
#pragma once
#include "client/comgui/dcgbasec.h"
#include <cstdint>

class DAuthorisationAccessWindow;
class MotifComponent;

class DcgAuthorisationController : public DcgBaseController {
public:
    DAuthorisationAccessWindow *window; // null while closed
    DcgBaseController *owner;
    MotifComponent *parent;
    MotifComponent *secondParent;

    DcgAuthorisationController(DcgBaseController *owner, MotifComponent *parent, MotifComponent *secondParent);
    // Deletes an open window.
    ~DcgAuthorisationController() override;
    // 3800 opens or raises the window, 3801 deletes it, 3802 runs cgDoSetUser -> 0.
    int32_t cgListenToInforms(unsigned short inform, void *data) override;
    // Asks for the node and owner whose data is shown: Set takes the names typed, Myself the session's own.
    virtual void cgDoSetUser();
};
