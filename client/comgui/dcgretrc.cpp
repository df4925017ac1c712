// The retrieve controller (dcgretrc.h).
#include "client/comgui/dcgretrc.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgrestc.h"
#include "client/comgui/dcgrstat.h"
#include "client/comgui/dcgrtvtree.h"
#include "client/unx/dguiutil.h"
#include "common/ba/restexec.h"
#include "common/ba/restlist.h"
#include "common/ba/restobj.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/opttable.h"
#include "common/ut/hooks.h"
#include "common/ut/trace.h"
#include "common/ut/vrkrc.h"

namespace {

// Retrieves archive copies selected in a tree, on the same engine, statistics and destination
// handling as a restore. The run inform leads to cgPerformRetrieveBasedOnTree, which asks for the
// destination, builds a request list for each selected node and runs the engine once. The other
// informs go to the shared operation controller, which reaches this class through its overrides.
// The options, tree and window are shared members; the tree must be in place before a run because
// both the selection and the file space table come from it.
constexpr uint16_t kIfNewer = 412;
// The retrieve window's informs; the detailed progress window replaces the statistics' view.
constexpr DcgOperationShape kShape{INFORM_OPEN, INFORM_CLOSE, INFORM_RETRIEVE_CLOSED, cgActivityRestore, true,
                                   true,        false};


} // namespace

DcgRetrieveController::DcgRetrieveController(DcgBaseController *o, MotifComponent *p, MotifComponent *second, Sess_o *s)
    : DcgOperationController(kShape, &DcgViews::createRetrieveByTree, &DcgViews::destroyRetrieveByTree, o, p, second,
                             s),
      options(new DcgRestOptions{}), destination(new DcgRestoreDestOptions{}), operation(cliFuncRetrieve)
{
    showWindowAgain = dcgTreeViewAfterRun() ? 1 : 0;
    // Runs after the initialiser list because it writes through both option blocks allocated
    // there.
    cgSetDefaultOptions();
}

DcgRetrieveController::~DcgRetrieveController()
{
    // The window holds pointers to the options and the tree, so it is destroyed ahead of them.
    if (window && dcgViews.destroyRetrieveByTree) dcgViews.destroyRetrieveByTree(window);
    delete tree;
    delete stats;
    delete activity;
    delete options;
    delete destination;
}

// Presets the options from the client options, or from zeros when there are none, and records
// which of them the server forces.
void DcgRetrieveController::cgSetDefaultOptions()
{
    clientOptions *o = optionObjectP ? optGetOptionP(optionObjectP) : nullptr;
    *options = {};
    options->operation = cliFuncRetrieve;
    options->filesAndDirectories = 1;
    // The values become flags: 1 asks before replacing, 2 replaces, 4 also replaces read-only
    // files. Another value leaves the three flags at zero.
    switch (o ? o->replace : 0) {
    case 1: options->prompt = 1; break;
    case 2: options->replace = 1; break;
    case 4: options->replace = options->replaceReadOnly = 1; break;
    default: break;
    }
    int sum = 0;
    uint32_t forced = 0;
    if (optionObjectP) sum += optIsOptServerForced(optionObjectP, OPT_REPLACE, &forced);
    if (forced == 1) options->forcedMask |= RESTOPT_REPLACE_FORCED;
    // Reset between the two lookups, so that a forced replace option cannot mark if-newer as
    // forced when the second lookup stores nothing.
    forced = 0;
    if (optionObjectP) sum += optIsOptServerForced(optionObjectP, kIfNewer, &forced);
    if (forced == 1) options->forcedMask |= RESTOPT_IFNEWER_FORCED;
    *destination = {};
    destination->operation = cliFuncRetrieve;
    destination->originalLocation = 1;
    destination->subtree = 1;
    if (sum != 0)
        trLogPrintf(__FILE__, __LINE__, TR_ERROR, "Error %d obtaining server force setting for options.\n", sum);
}

// Replaces the tree and sets up the window from it in full each time. The window must already
// exist, and it keeps working on the controller's own options block.
void DcgRetrieveController::cgPrepareRetrieveTree()
{
    delete tree;
    tree = dcgNewArchiveTree(this, session, cliFuncRetrieve, SESS_STR_ACCESSNODE);
    window->ciInitializeOptions(options);
    window->ciInitializeWindowItems();
    window->ciInitializeListboxes(tree);
}

vrBool_t DcgRetrieveController::cgCanUseNoBase(DcgServerFileSystemTree *t, Sess_o *s)
{
    // The selection rule is the same for both operations, so the restore controller's test is
    // reused: one selected directory gives bTrue.
    return DcgRestoreController::cgCanUseNoBase(t, s);
}

void DcgRetrieveController::cgPerformRetrieveBasedOnTree()
{
    // A run needs a window, a tree and a matching selection; without them the inform has no
    // effect.
    if (!tree || !window || tree->cgIsSelMatching() != bTrue) return;
    dcgSpin(bTrue);
    int rc = CheckSession(session, 0);
    if (rc != 0) {
        dcgBoxRc(rc);
        cgListenToInforms(INFORM_CLOSE, nullptr);
        dcgSpin(bFalse);
        return;
    }
    dcgSpin(bFalse);
    rc = dcgViews.doRestoreDestination
             ? dcgViews.doRestoreDestination(destination, window->ciComponent(), window->ciComponent())
             : 0;
    // Cancelling the dialog leaves the window open and the selection intact, as nothing has been
    // hidden or allocated yet.
    if (rc == RC_ABORT_BY_USER) return;

    dcgSpin(bTrue);
    window->ciHideWindow();
    volSpec_t *volume = fmNewVolSpec("");
    fileSpec_t *dest = fmNewFileSpec("", "", ""), *source = fmNewFileSpec("", "", "");
    delete activity;
    activity = new DcgActivityController(this);
    activity->cgCreateActivityWindow(cgActivityRestore, window->ciComponent(), window->ciComponent());
    delete stats;
    // The statistics borrow the tree's table to name file spaces in prompts, so the tree has to
    // stay alive during the run.
    stats = new DcgRestoreStats(this, session, cliFuncRetrieve, bTrue, tree->cgGetCorrTable());
    RestoreObj *engine = new_RestoreObj(session, RM_RETRIEVE, DcgRestoreStats::cgRestStatusCallbackInterface, stats);
    restSpec_t request{};
    bool requestMade = false;
    if (!volume || !dest || !source || !engine) {
        dcgBoxRc(RC_NO_MEMORY);
        // The closing inform can end the controller; what follows on this branch uses local
        // variables only.
        cgListenToInforms(INFORM_CLOSE, nullptr);
        dcgSpin(bFalse);
        rc = RC_NO_MEMORY;
    } else {
        const unsigned char preserve = DRestoreUtil::cgPreservePathMode(destination, cgCanUseNoBase(tree, session));
        const bool original = destination->originalLocation == 1;
        // The destination is filled only for another location. For the original one the request
        // gets a null destination and dest stays unused.
        if (!original) dcgSetDestination(destination->destinationPath, volume, dest);
        stats->cgInitRestoreStatus(15183);
        stats->cgSetActivityView(activity);
        DcgRestOptions *opts = window->ciGetOptions();
        unsigned char replaceValue = 0;
        char replaceRule = 0;
        DRestoreUtil::cgMapReplaceOption(opts, replaceValue, replaceRule);
        corrSTable_t *table = tree->cgGetCorrTable();
        rc = tree->cgPrepareNodesForOperation();
        void *node = nullptr;
        while (rc == 0 && tree->cgGetNextSelection(&node, bFalse) == bTrue) {
            unsigned char type = 0;
            void *entry = nullptr;
            tree->cgGetAsFileSpec(node, source, &type, &entry);
            fmSetfsID(source, table && entry ? table->ctGetfsID(table, static_cast<_CorrServerInfo *>(entry)) : 0);
            if (requestMade) rmDestroyRestSpec(&request);
            rc = rmInitDefaultSpec(engine, &request, source, original ? nullptr : dest, RM_OP_RETRIEVE);
            if (rc != 0) break;
            requestMade = true;
            // The description belongs in the request before rmInitFinalSpec completes it, so that
            // each node is retrieved under its own description.
            tree->cgGetDescription(node, request.description, nullptr);
            request.replaceMode = replaceValue;
            request.overwrite = static_cast<uint8_t>(replaceRule);
            request.filesOnly = opts->filesOnly;
            request.dirsOnly = opts->directoriesOnly;
            request.ifNewer = opts->ifNewer;
            request.preservePath = preserve;
            // A description node is retrieved like a file space: everything under it.
            const bool whole = type == nodeVolume || type == nodeDescription;
            // A description node or volume gets subdir, wildcards, wholeDir and volInfo set to 1.
            // A directory is a container too but keeps volInfo at 0, and a file has 0 in all four.
            const bool container = whole || type == nodeDirectory;
            request.subdir = request.wildcards = request.wholeDir = container ? 1 : 0;
            request.volInfo = whole ? 1 : 0;
            if (container) {
                fmSetFileName(request.source, "");
                fmConCat(request.source, gStrOSAnyMatch, FM_CAT_LL);
            }
            rc = rmInitFinalSpec(engine, &request);
            if (rc != 0) break;
            rc = dcgBuildRequestList(engine, &request, tree, node, container, RM_OP_RETRIEVE);
        }
        dcgSpin(bFalse);
        if (rc == 0 && requestMade) {
            // The loop has already added each node's list to the engine, so one call does the
            // whole retrieve. An error while building skips the run but still reaches the result
            // message.
            rc = rpDoIt(engine, &request);
            stats->cgFinalStats();
        }
        cgShowRunResult(rc, NLMSG(5024), NLMSG(5022), NLMSG(5023), NLMSG(5169));
    }
    if (requestMade) rmDestroyRestSpec(&request);
    if (engine) delete_RestoreObj(engine);
    if (dest) fmDeleteFileSpec(dest);
    if (source) fmDeleteFileSpec(source);
    if (volume) fmDeleteVolSpec(volume);
}

int32_t DcgRetrieveController::cgListenToInforms(unsigned short inform, void *data)
{
    // The run inform is answered with 0 whatever the outcome; the user has already seen it in a
    // message box.
    if (inform == INFORM_RUN) {
        cgPerformRetrieveBasedOnTree();
        return 0;
    }
    return DcgOperationController::cgListenToInforms(inform, data);
}
