// The controllers that delete data on the server. The archive-delete controller deletes the archive copies
// chosen in the archive-delete window after one confirmation, with the progress of a backup-kind run; closing
// the finished progress window shows the window again or closes it and tells the application controller
// (3013). The file-space delete controller builds a one-level tree of
// the node's file spaces on the server, runs the modal file-space delete dialog, and when the user presses
// Delete asks for each chosen file space in turn and deletes the confirmed ones with all their backup and
// archive data; the first "no" ends the round. The application controller creates it on 3016, sends it 3600
// and deletes it when that inform returns.
#pragma once
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgoperc.h"
#include "client/comgui/dcgtree.h"
#include "common/ut/vrktypes.h"

class DcgActivityController;
class DcgArchiveDeleteView;
class DcgFailedView;
class DcgServerFileSystemTree;
class DcgServerRtrvFileSystemTree;
class MotifComponent;
struct Sess_o;

class DcgArchiveDeleteController
    : public DcgOperationController<DcgArchiveDeleteView, DcgServerRtrvFileSystemTree, DcgBackupStats> {
public:
    cliFuncState_t operation;

    DcgArchiveDeleteController(DcgBaseController *owner, MotifComponent *parent, MotifComponent *secondParent,
                               Sess_o *session);

    void cgPrepareArchiveDeleteTree();
    void cgPerformArchiveDeleteBasedOnTree();

protected:
    void cgPrepareWindow() override { cgPrepareArchiveDeleteTree(); }
    void cgPerformRun() override { cgPerformArchiveDeleteBasedOnTree(); }
};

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
