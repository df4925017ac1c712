// The controllers that delete data on the server. The file-space delete controller builds a one-level tree of
// the node's file spaces on the server, runs the modal file-space delete dialog, and when the user presses
// Delete asks for each chosen file space in turn and deletes the confirmed ones with all their backup and
// archive data; the first "no" ends the round. The application controller creates it on 3016, sends it 3600
// and deletes it when that inform returns.
#pragma once
#include "client/comgui/dcgbasec.h"
#include "common/ut/vrktypes.h"

class DcgServerFileSystemTree;
class MotifComponent;
struct Sess_o;

class DcgFilespaceDeleteController : public DcgBaseController {
public:
    DcgBaseController *owner;
    MotifComponent *parent;
    MotifComponent *secondParent;
    Sess_o *session;
    DcgServerFileSystemTree *tree; // null until 3600

    DcgFilespaceDeleteController(DcgBaseController *owner, MotifComponent *parent, MotifComponent *secondParent,
                                 Sess_o *session);
    ~DcgFilespaceDeleteController() override;
    DcgFilespaceDeleteController(const DcgFilespaceDeleteController &) = delete;
    DcgFilespaceDeleteController &operator=(const DcgFilespaceDeleteController &) = delete;

    // Builds the tree and runs the dialog, which sends 3601 on Delete.
    void cgDoFilespaceDelete();
    // Deletes the chosen file spaces, each after its own question.
    void cgPerformDelete();
    // 3600 runs the dialog, 3601 the deletion -> 0.
    int32_t cgListenToInforms(unsigned short inform, void *data) override;
};
