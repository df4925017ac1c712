// The retrieve controller (dcgretrc.h).
#include "client/comgui/dcgretrc.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgviews.h"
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

constexpr uint16_t kIfNewer = 412;
// The retrieve window's informs; the detailed progress window replaces the statistics' view. A failed start
// ends the busy cursor after its warning, and every run makes a progress controller of its own.
constexpr unsigned kShapeFlags = DCG_OP_ESTIMATE_NEEDS_MATCH | DCG_OP_MORE_DROPS_OLD_VIEW | DCG_OP_ACTIVITY_PER_RUN;
constexpr DcgOperationShape kShape = {INFORM_OPEN,       INFORM_RUN,  INFORM_CLOSE,    INFORM_RETRIEVE_CLOSED,
                                      cgActivityRestore, kShapeFlags, cliFuncRetrieve, RM_RETRIEVE};


} // namespace

DcgRetrieveController::DcgRetrieveController(DcgBaseController *o, MotifComponent *p, MotifComponent *second, Sess_o *s)
    : DcgOperationController(kShape, &DcgViews::createRetrieveByTree, &DcgViews::destroyRetrieveByTree, o, p, second,
                             s),
      options(new DcgRestOptions{}), destination(new DcgRestoreDestOptions{}), operation(cliFuncRetrieve)
{
    showWindowAgain = dcgTreeViewAfterRun() ? 1 : 0;
    cgSetDefaultOptions();
}

DcgRetrieveController::~DcgRetrieveController()
{
    delete options;
    delete destination;
}

void DcgRetrieveController::cgSetDefaultOptions()
{
    clientOptions *o = optionObjectP ? optGetOptionP(optionObjectP) : nullptr;
    *options = {};
    options->operation = cliFuncRetrieve;
    options->filesAndDirectories = 1;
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

void DcgRetrieveController::cgPrepareRetrieveTree()
{
    delete tree;
    tree = dcgNewArchiveTree(this, session, cliFuncRetrieve, SESS_STR_ACCESSNODE);
    window->ciInitializeOptions(options);
    window->ciInitializeWindowItems();
    window->ciInitializeListboxes(tree);
}

vrBool_t DcgRetrieveController::cgCanUseNoBase(DcgServerFileSystemTree *t, Sess_o *)
{
    return dcgOneDirectorySelected(t);
}

void DcgRetrieveController::cgPerformRetrieveBasedOnTree()
{
    if (!tree || !window || tree->cgIsSelMatching() != bTrue) return;
    DcgServerRun run;
    if (!cgStartRestoreRun(destination, run)) return;
    int rc = run.cgBuildRequests(tree, RM_OP_RETRIEVE, [&](void *node, unsigned char kind) {
        tree->cgGetDescription(node, run.request.description, nullptr);
        run.cgTakeOptions();
        // A description node is retrieved like a file space: everything under it.
        const bool whole = kind == nodeVolume || kind == nodeDescription;
        const bool container = whole || kind == nodeDirectory;
        run.request.volInfo = whole ? 1 : 0;
        if (container) dcgMatchAllBelow(run.request.source, "");
        return container;
    });
    dcgSpin(bFalse);
    if (rc == 0 && run.requestMade) {
        rc = rpDoIt(run.engine, &run.request);
        stats->cgFinalStats();
    }
    cgShowRunResult(rc, NLMSG(5024), NLMSG(5022), NLMSG(5023), NLMSG(5169));
}
