// What the operation controllers share in their runs (dcgoperc.h): the requests of a run over a server tree's
// selection, the start of a restore or retrieve run, the destination of either, and the archive copies' tree
// of retrieve and archive delete.
#include "client/comgui/dcgoperc.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgoprec.h"
#include "client/comgui/dcgrstat.h"
#include "client/comgui/dcgrtvtree.h"
#include "client/comgui/dcgsrvtree.h"
#include "client/comgui/dcgtree.h"
#include "common/ba/restlist.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fs/corrtab.h"
#include "common/opt/optsrc.h"
#include "common/ut/vrkrc.h"

void dcgMatchAllBelow(fileSpec_t *spec, const char *first)
{
    fmSetFileName(spec, first);
    fmConCat(spec, gStrOSAnyMatch, FM_CAT_LL);
}

// The volume is both a result and a source here: parsing the path fills it, and its fields are
// then copied into the destination. Both structures must already exist.
void dcgSetDestination(const char *path, volSpec_t *volume, fileSpec_t *dest)
{
    char fs[DCG_DESTINATION_SIZE] = "", rest[DCG_DESTINATION_SIZE] = "";
    // This has to run before the setters, which read the two path parts and the volume it fills.
    psParseLocalFS(path, fs, rest, volume);
    fmSetFileSpace(dest, fs);
    fmSetPathName(dest, rest);
    fmSetNTWServer(dest, volume->serverName);
    fmSetNTWAgent(dest, volume->targetService);
    fmSetTsaType(dest, volume->tsaType);
    fmSetNameSpace(dest, volume->nameSpace);
    fmSetDelimiters(dest, volume->nameSpace);
    fmSetVolume(dest, volume->volumeName);
    fmSetDriveLetter(dest, volume->driveLetter);
    fmSetFsIsUncName(dest, volume->fsIsUncName);
    fmSetFsIsLocal(dest, volume->fsIsLocal);
}

// Asks for a second selection to prove there is only one. A directory selected together with a
// file fails at the second call; no tree, no selection or a single file also gives bFalse.
vrBool_t dcgOneDirectorySelected(DcgServerFileSystemTree *tree)
{
    void *node = nullptr;
    if (!tree || tree->cgGetNextSelection(&node, bFalse) != bTrue) return bFalse;
    // The next call may overwrite node, so the first selection is kept for the type test.
    void *first = node;
    if (tree->cgGetNextSelection(&node, bFalse) == bTrue) return bFalse;
    return tree->cgGetNodeType(first) == nodeDirectory ? bTrue : bFalse;
}

// Returns the root's handle, or null when the machine node could not be made or inserted; nothing
// is then loaded or expanded. Without a session or node name the machine node gets an empty name.
void *dcgPlantMachine(DcgFileSystemTree *tree, DcgBaseController *controller, Sess_o *session, int nodeString,
                      vrBool_t filter)
{
    if (controller) tree->cgSetController(controller);
    const char *node = session ? session->sessGetString(session, static_cast<uint16_t>(nodeString)) : nullptr;
    DcgBaseNode *machine = tree->cgCreateMachineNode(const_cast<char *>(node ? node : ""), selNone);
    void *root = machine ? tree->cgInsSibling(nullptr, machine) : nullptr;
    if (root) {
        tree->cgLoadNode(root, filter, bFalse);
        tree->cgSetExpand(root, bTrue);
    }
    return root;
}

// The caller owns the tree. It gets one even when the machine node could not be planted, because
// that result is not passed on.
DcgServerRtrvFileSystemTree *dcgNewArchiveTree(DcgBaseController *controller, Sess_o *session, cliFuncState_t operation,
                                               int nodeString)
{
    auto *tree = new DcgServerRtrvFileSystemTree(session, operation);
    dcgPlantMachine(tree, controller, session, nodeString, bTrue);
    return tree;
}

// The request goes first because it was built with the engine and the file specs. The tests let a
// run that stopped halfway through its setup be destroyed too; request is a member, not a pointer,
// so requestMade tells whether it needs destroying.
DcgServerRun::~DcgServerRun()
{
    if (requestMade) rmDestroyRestSpec(&request);
    if (engine) delete_RestoreObj(engine);
    if (destination) fmDeleteFileSpec(destination);
    if (source) fmDeleteFileSpec(source);
    if (volume) fmDeleteVolSpec(volume);
}

// Turns each selected node into a request, one after another in the same member. The first code
// other than 0 ends the walk and is returned. After a full walk the last request stays in the run
// until the destructor.
int DcgServerRun::cgBuildRequests(DcgServerFileSystemTree *tree, uint32_t operation,
                                  const std::function<bool(void *node, unsigned char kind)> &fill)
{
    corrSTable_t *table = tree->cgGetCorrTable();
    int rc = tree->cgPrepareNodesForOperation();
    void *node = nullptr;
    while (rc == 0 && tree->cgGetNextSelection(&node, bFalse) == bTrue) {
        unsigned char kind = 0;
        void *entry = nullptr;
        tree->cgGetAsFileSpec(node, source, &kind, &entry);
        // The source spec is reused for every node, so the ID is written each time, as 0 without
        // an entry; otherwise the previous node's ID would remain.
        fmSetfsID(source, table && entry ? table->ctGetfsID(table, static_cast<_CorrServerInfo *>(entry)) : 0);
        // The flag is cleared before the next initialisation, so if that fails the destructor does
        // not destroy the old request again.
        if (requestMade) rmDestroyRestSpec(&request);
        requestMade = false;
        rc = rmInitDefaultSpec(engine, &request, source, original ? nullptr : destination, operation);
        if (rc != 0) break;
        requestMade = true;
        // The callback runs between the default and the final setup, so what it puts into the
        // request is in place when the request is completed. Its answer, container or not, sets
        // all three flags alike.
        const bool container = fill(node, kind);
        request.subdir = request.wildcards = request.wholeDir = container ? 1 : 0;
        rc = rmInitFinalSpec(engine, &request);
        // With an error, continue ends the loop through its condition; in a server-driven run it
        // goes on to the next node without building a list here.
        if (rc != 0 || serverDriven) continue;
        if (container) {
            rc = rpBuildRestList(engine, &request);
        } else {
            auto *record = static_cast<DcgObjectNode *>(tree->cgGetDataItem(node));
            rc = rpBuildOneFile(engine, &request, record ? record->attrib : nullptr,
                                record ? record->serverAttrib : nullptr, operation);
        }
    }
    return rc;
}

// Needs an initialised request, and the options, replace values and preserve mode that
// cgStartRestoreRun stores in the run.
void DcgServerRun::cgTakeOptions()
{
    request.replaceMode = replaceValue;
    request.overwrite = static_cast<uint8_t>(replaceRule);
    request.filesOnly = options->filesOnly;
    request.dirsOnly = options->directoriesOnly;
    request.ifNewer = options->ifNewer;
    request.preservePath = preserve;
}

// Returns true once the run is ready for its requests. It gives false when the session is not
// ready, the user cancels or memory runs out; cancelling comes before the window is hidden or the
// old statistics are deleted.
template <typename View, typename Tree, typename Stats>
bool DcgOperationController<View, Tree, Stats>::cgStartRestoreRun(DcgRestoreDestOptions *destination, DcgServerRun &run)
{
    if (!cgSessionReady()) return false;
    dcgSpin(bFalse);
    const int rc = dcgViews.doRestoreDestination
                       ? dcgViews.doRestoreDestination(destination, window->ciComponent(), window->ciComponent())
                       : 0;
    if (rc == RC_ABORT_BY_USER) return false;

    dcgSpin(bTrue);
    window->ciHideWindow();
    // These belong to the run, whose destructor frees them, also when the memory check below ends
    // the start early.
    run.volume = fmNewVolSpec("");
    run.destination = fmNewFileSpec("", "", "");
    run.source = fmNewFileSpec("", "", "");
    // An operation with this flag gets a new activity controller for each run; the others keep the
    // one they have.
    if (shape.has(DCG_OP_ACTIVITY_PER_RUN)) {
        delete activity;
        activity = nullptr;
    }
    if (!activity) activity = new DcgActivityController(this);
    activity->cgCreateActivityWindow(cgActivityRestore, window->ciComponent(), window->ciComponent());
    delete stats;
    // The statistics must exist before the engine, which receives them as the data for its status
    // callback.
    stats = new DcgRestoreStats(this, session, shape.operation, bTrue, tree->cgGetCorrTable());
    run.engine = new_RestoreObj(session, static_cast<uint32_t>(shape.engineKind),
                                DcgRestoreStats::cgRestStatusCallbackInterface, stats);
    if (!run.volume || !run.destination || !run.source || !run.engine) {
        cgCloseAfterWarning(RC_NO_MEMORY);
        return false;
    }
    run.preserve = DRestoreUtil::cgPreservePathMode(destination, dcgOneDirectorySelected(tree));
    run.original = destination->originalLocation == 1;
    // For the original location the spec stays empty, and cgBuildRequests passes null in its
    // place.
    if (!run.original) dcgSetDestination(destination->destinationPath, run.volume, run.destination);
    stats->cgInitRestoreStatus(15183);
    stats->cgSetActivityView(activity);
    run.options = window->ciGetOptions();
    DRestoreUtil::cgMapReplaceOption(run.options, run.replaceValue, run.replaceRule);
    return true;
}

// The body is in this source file, not in the header, so each combination of view, tree and
// statistics that calls it needs its own instantiation here to link.
template bool DcgOperationController<DcgRestoreView, DcgServerFileSystemTree, DcgRestoreStats>::cgStartRestoreRun(
    DcgRestoreDestOptions *, DcgServerRun &);
template bool DcgOperationController<DcgRetrieveView, DcgServerRtrvFileSystemTree, DcgRestoreStats>::cgStartRestoreRun(
    DcgRestoreDestOptions *, DcgServerRun &);
