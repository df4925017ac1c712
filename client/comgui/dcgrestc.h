// The restore controller: the restore operation of the window client. On 3600 it opens the restore window
// with the tree of the node's backup versions (active only, or active and inactive; as of a point in time
// when asked); on 3601 it asks for the destination and restores every selected node, through the restore
// the server drives when one directory or file space of active versions is selected, else by query and
// restore list; on 4000 it restarts or deletes an interrupted restore the server keeps. Closing the finished
// progress window (3500) shows the restore window again or closes it and tells the application controller
// (3005).
#pragma once
#include "client/comgui/dcgoperc.h"
#include "client/comgui/dcgrstat.h"
#include "client/comgui/dcgoprec.h"
#include <cstdint>

class DcgActivityController;
class DcgDateTime;
class DcgFailedView;
class DcgRestoreView;
class DcgServerFileSystemTree;
class MotifComponent;
struct RestartEntry_t;
struct RestartList_t;
struct Sess_o;

// The owner is the application controller, the window's parents the application and its main window.
class DcgRestoreController : public DcgOperationController<DcgRestoreView, DcgServerFileSystemTree, DcgRestoreStats> {
public:
    DcgRestOptions *restoreOptions;
    DcgRestoreDestOptions *destOptions;
    DcgDateTime *pointInTime;
    vrBool_t pointInTimeAllowed;
    vrBool_t usePointInTime;
    vrBool_t showInactive;
    vrBool_t windowInitialised;

    DcgRestoreController(DcgBaseController *parent, MotifComponent *application, MotifComponent *second,
                         Sess_o *session);
    ~DcgRestoreController() override;

    // INFORM_SKIP_OBJECT answers what the statistics answer; INFORM_RESTARTABLE_RESTORES -1 when no restart
    // was taken up; others 0.
    int32_t cgListenToInforms(unsigned short inform, void *data) override;
    void cgInitializeController();
    void cgSetDefaultOptions();
    void cgPrepareRestoreTree();
    void cgPerformRestoreBasedOnTree();
    int cgDoRestartable();
    int cgChooseRestartSession(RestartList_t *list, RestartEntry_t **entry);
    void cgCancelPrimaryView();
    static vrBool_t cgCanUseNoQuery(DcgServerFileSystemTree *tree, Sess_o *session, vrBool_t showInactive);
    static vrBool_t cgCanUseNoBase(DcgServerFileSystemTree *tree, Sess_o *session);

protected:
    void cgPrepareWindow() override { cgPrepareRestoreTree(); }
    void cgPerformRun() override { cgPerformRestoreBasedOnTree(); }
    vrBool_t cgSkipPrompts() override { return restoreOptions->prompt ? bTrue : bFalse; }

private:
    // Set while an inform may end in this controller's own closing inform, which deletes it: the destructor
    // sets the flag, so the handler knows not to read its members afterwards.
    bool *deletedFlag = nullptr;
};
