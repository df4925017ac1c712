// The backup controller: the backup operation of the window client. On 3200 it opens the backup window with
// the local file-system tree; on 3201 it backs up every selected node in the tree's selection order (file
// spaces and directories with their subdirectories, files alone) with the backup type the window chose; on
// 3208 it backs up the file spaces of the DOMAIN option without a window. Each run is synchronous inside its
// inform: the statistics keep the progress window, Stop and Skip alive, and the result is shown in one box.
// Closing the finished progress window (3500) shows the backup window again or closes it and tells the
// application controller (3003).
#pragma once
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgoperc.h"
#include "client/comgui/dcgoprec.h"
#include "common/ba/baobj.h"
#include "client/comgui/dcgtree.h"
#include <cstdint>
#include <functional>

class DcgActivityController;
class DcgBackupView;
class DcgClientFileSystemTree;
class DcgFailedView;
class MotifComponent;
struct CorrCTable;
struct Sess_o;
struct _CorrCInfo;
struct corrSTable_t;
struct fileSpec_t;

// The server file-space id of a selected node's local file space (entry of the local table), looked up or
// registered once per run and then kept in the entry -> 0; 601 for a file space without a name of its own,
// 600 for one whose name another local file space shares, or the registration's code.
int dcgAssociateFileSpace(_CorrCInfo *entry, CorrCTable *clientTable, corrSTable_t *serverTable, fileSpec_t *spec,
                          uint32_t *fsID);

// Whether the session's policy set has a copy group of the kind (backup, else archive) in any class.
bool dcgOffersCopyGroup(Sess_o *session, bool archive);

// What one backup or archive run of a local tree's selection holds: the engine's object and the server's
// file-space table of the node, both released with it.
struct DcgLocalRun {
    BackupObj *engine = nullptr;
    corrSTable_t *serverTable = nullptr;

    DcgLocalRun() = default;
    ~DcgLocalRun();
    DcgLocalRun(const DcgLocalRun &) = delete;
    DcgLocalRun &operator=(const DcgLocalRun &) = delete;

    // Both made for the session's node, the engine's callback going to stats (kind 1 backup, 3 archive) ->
    // true when both exist.
    bool cgMake(Sess_o *session, DcgBackupStats *stats, int kind);
    // The tree's selected nodes one after the other: the file-space ids of the tree's file spaces found
    // afresh, the nodes prepared (the busy cursor then ends), and each node's object as a file specification
    // with the mount list and the id of its server file space (registered when new) given to each(spec, kind,
    // entry, fsID) -> 0 goes on and deselects the node, another code ends the walk. -> 0 or the first failure's
    // code; *prepared tells whether the nodes could be prepared (the run's final figures are due then).
    int cgForEachSelected(
        DcgClientFileSystemTree *tree, bool *prepared,
        const std::function<int(fileSpec_t *spec, unsigned char kind, _CorrCInfo *entry, uint32_t fsID)> &each);
};

// The owner is the application controller, the window's parents the application and its main window.
class DcgBackupController : public DcgOperationController<DcgBackupView, DcgClientFileSystemTree, DcgBackupStats> {
public:
    DcgBaOptions options;

    DcgBackupController(DcgBaseController *parent, MotifComponent *application, MotifComponent *mainWindow,
                        Sess_o *session);

    // INFORM_SKIP_OBJECT answers what the statistics answer; every other inform 0.
    int32_t cgListenToInforms(unsigned short inform, void *data) override;
    virtual void cgPerformBackupBasedOnTree();
    virtual void cgBackupDefaultDomain();
    virtual void cgBackupFileSystemTree(vrBackType_t type, DcgBaOptions *options);
    void cgSetDefaultOptions();
    void cgPrepareBackupTree();

protected:
    void cgPrepareWindow() override { cgPrepareBackupTree(); }
    void cgPerformRun() override { cgPerformBackupBasedOnTree(); }

private:
    // The session usable and the policy set holding a backup copy group -> true; else the warning, and
    // 3205 to this controller.
    bool readyToRun();
    void startStats();
    void showResult(int rc, bool domain, const char *lastFileSpace);
};
