// The controllers that delete data on the server (dcgdelc.h).
#include "client/comgui/dcgdelc.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgrtvtree.h"
#include "common/ba/restexec.h"
#include "common/ba/restlist.h"
#include "common/ba/restobj.h"
#include "common/opt/optsrc.h"
#include "common/ut/hooks.h"
#include "common/ut/vrkrc.h"
#include <cstring>
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgsrvtree.h"
#include "client/unx/dguiutil.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/cu/cufs.h"
#include "common/cu/cuobjverb.h"
#include "common/fs/fsrc.h"
#include "common/nls/nlmsg.h"
#include "common/filem/filespec.h"
#include "common/fs/corrtab.h"
#include "common/opt/optobj.h"
#include "common/unx/psextp.h"

namespace {

// The server's refusal to delete a file space of this node.
constexpr int kDeleteNotPermitted = 27;

constexpr cliFuncState_t kOperationArchiveDelete = cliFuncArchiveDelete;
// The archive-delete window's informs: its estimate needs no matching selection, and the detailed progress
// window replaces the statistics' view.
constexpr DcgOperationShape kShape{INFORM_OPEN, INFORM_CLOSE, INFORM_ARCHIVE_DELETE_CLOSED, cgActivityBackup, false,
                                   true,        false};


} // namespace

DcgArchiveDeleteController::DcgArchiveDeleteController(DcgBaseController *o, MotifComponent *p, MotifComponent *second,
                                                       Sess_o *s)
    : DcgOperationController(kShape, &DcgViews::createArchiveDeleteByTree, &DcgViews::destroyArchiveDeleteByTree, o, p,
                             second, s),
      operation(kOperationArchiveDelete)
{
    showWindowAgain = dcgTreeViewAfterRun() ? 1 : 0;
}

DcgArchiveDeleteController::~DcgArchiveDeleteController()
{
    if (window && dcgViews.destroyArchiveDeleteByTree) dcgViews.destroyArchiveDeleteByTree(window);
    delete tree;
    delete stats;
    delete activity;
}

void DcgArchiveDeleteController::cgPrepareArchiveDeleteTree()
{
    delete tree;
    tree = dcgNewArchiveTree(this, session, cliFuncArchiveDelete, SESS_STR_NODENAME);
    window->ciInitializeWindowItems();
    window->ciInitializeListboxes(tree);
}

void DcgArchiveDeleteController::cgPerformArchiveDeleteBasedOnTree()
{
    if (!tree || !window) return;
    if (dcgBoxMsg(MSGBOX_QUESTION, NLMSG(5140)) != 1) {
        showWindowAgain = 1;
        return;
    }
    dcgSpin(bTrue);
    int rc = CheckSession(session, 0);
    if (rc != 0) {
        dcgBoxRc(rc);
        cgListenToInforms(INFORM_CLOSE, nullptr);
        dcgSpin(bFalse);
        return;
    }
    window->ciHideWindow();
    fileSpec_t *source = fmNewFileSpec("", "", "");
    if (!activity) activity = new DcgActivityController(this);
    activity->cgCreateActivityWindow(cgActivityBackup, window->ciComponent(), window->ciComponent());
    delete stats;
    stats = new DcgBackupStats(this, session, kOperationArchiveDelete, bTrue);
    RestoreObj *engine = new_RestoreObj(session, RM_RETRIEVE, nullptr, nullptr);
    if (!source || !engine) {
        dcgBoxRc(RC_NO_MEMORY);
        dcgSpin(bFalse);
        if (engine) delete_RestoreObj(engine);
        if (source) fmDeleteFileSpec(source);
        activity->cgActionComplete();
        cgListenToInforms(INFORM_CLOSE, nullptr);
        return;
    }
    stats->cgInitBackupStatus();
    stats->cgSetActivityView(activity);
    corrSTable_t *table = tree->cgGetCorrTable();
    rc = tree->cgPrepareNodesForOperation();
    restSpec_t spec{};
    bool specMade = false;
    void *node = nullptr;
    while (rc == 0 && tree->cgGetNextSelection(&node, bFalse) == bTrue) {
        unsigned char type = 0;
        void *entry = nullptr;
        tree->cgGetAsFileSpec(node, source, &type, &entry);
        fmSetfsID(source, table && entry ? table->ctGetfsID(table, static_cast<_CorrServerInfo *>(entry)) : 0);
        if (specMade) rmDestroyRestSpec(&spec);
        rc = rmInitDefaultSpec(engine, &spec, source, nullptr, RM_OP_ARCHDEL);
        if (rc != 0) break;
        specMade = true;
        tree->cgGetDescription(node, spec.description, nullptr);
        spec.filesOnly = spec.dirsOnly = 0;
        spec.preservePath = 1;
        // A description node is deleted like a directory: everything below it, but not the file space root.
        const bool container = type == nodeVolume || type == nodeDirectory || type == nodeDescription;
        spec.subdir = spec.wildcards = spec.wholeDir = container ? 1 : 0;
        spec.volInfo = type == nodeVolume ? 1 : 0;
        if (container) {
            fmSetFileName(spec.source, "");
            fmConCat(spec.source, gStrOSAnyMatch, FM_CAT_LL);
        }
        rc = rmInitFinalSpec(engine, &spec);
        if (rc != 0) break;
        rc = dcgBuildRequestList(engine, &spec, tree, node, container, RM_OP_ARCHDEL);
    }
    dcgSpin(bFalse);
    if (rc == 0 && specMade) {
        rc = rpDoArDel(engine, &spec, DcgBackupStats::cgBackStatusCallbackInterface, stats);
        stats->cgFinalStats();
    }
    cgShowRunResult(rc, NLMSG(5138), NLMSG(5135), NLMSG(5136), NLMSG(5170));
    if (specMade) rmDestroyRestSpec(&spec);
    delete_RestoreObj(engine);
    fmDeleteFileSpec(source);
}

int32_t DcgArchiveDeleteController::cgListenToInforms(unsigned short inform, void *data)
{
    if (inform == INFORM_RUN) {
        cgPerformArchiveDeleteBasedOnTree();
        return 0;
    }
    return DcgOperationController::cgListenToInforms(inform, data);
}

DcgFilespaceDeleteController::DcgFilespaceDeleteController(DcgBaseController *o, MotifComponent *p,
                                                           MotifComponent *second, Sess_o *s)
    : owner(o), parent(p), secondParent(second), session(s), tree(nullptr)
{
}

DcgFilespaceDeleteController::~DcgFilespaceDeleteController() { delete tree; }

void DcgFilespaceDeleteController::cgDoFilespaceDelete()
{
    dcgSpin(bTrue);
    int rc = CheckSession(session, 0);
    if (rc != 0) {
        dcgSpin(bFalse);
        dcgBoxRc(rc);
        return;
    }
    delete tree;
    tree = new DcgServerFileSystemTree(session, cliFuncFsDelete);
    const char *node = session->sessGetString(session, SESS_STR_NODENAME);
    DcgBaseNode *machine = tree->cgCreateMachineNode(const_cast<char *>(node ? node : ""), selNone);
    void *root = machine ? tree->cgInsSibling(nullptr, machine) : nullptr;
    if (root) {
        tree->cgLoadNode(root, bFalse, bFalse);
        tree->cgSetExpand(root, bTrue);
        for (void *child = tree->cgGetChild(root); child; child = tree->cgGetSibling(child))
            tree->cgSetCollapsable(child, bFalse);
    }
    dcgSpin(bFalse);
    if (!root || !dcgViews.doFilespaceDelete) {
        dcgBoxRc(RC_NO_MEMORY);
        return;
    }
    dcgViews.doFilespaceDelete(this, tree, parent, secondParent);
}

void DcgFilespaceDeleteController::cgPerformDelete()
{
    // Only a node whose password is kept for it, or whose name an option file sets, may delete file spaces.
    if (psGetpswdA() == 0 && !optNodeNameGiven(optionObjectP)) {
        dcgBoxMsg(MSGBOX_WARNING, NLMSG(5157));
        return;
    }
    dcgSpin(bTrue);
    int rc = CheckSession(session, 0);
    dcgSpin(bFalse);
    if (rc != 0) {
        dcgBoxRc(rc);
        return;
    }
    if (!tree) return;
    fileSpec_t *fs = fmNewFileSpec("", "", "");
    if (!fs) {
        dcgBoxRc(RC_NO_MEMORY);
        return;
    }
    corrSTable_t *table = tree->cgGetCorrTable();
    tree->cgPrepareNodesForOperation();
    void *node = nullptr;
    vrBool_t more = tree->cgGetNextSelection(&node, bFalse);
    if (more == bTrue && tree->cgGetNodeType(node) == nodeMachine) more = tree->cgGetNextSelection(&node, bFalse);
    if (more != bTrue) dcgBoxMsg(MSGBOX_WARNING, NLMSG(5130));
    for (; more == bTrue; more = tree->cgGetNextSelection(&node, bFalse)) {
        unsigned char type = 0;
        void *entry = nullptr;
        tree->cgGetAsFileSpec(node, fs, &type, &entry);
        uint32_t fsID = table && entry ? table->ctGetfsID(table, static_cast<_CorrServerInfo *>(entry)) : 0;
        const char *name = fs->fs ? fs->fs : "";
        if (dcgBoxFmt(MSGBOX_QUESTION, NLMSG(5142), name) != 1) {
            dcgBoxMsg(MSGBOX_WARNING, NLMSG(5132));
            break;
        }
        if (fsID == 0) {
            dcgBoxRc(FS_RC_FS_UNKNOWN);
            continue;
        }
        dcgSpin(bTrue);
        rc = cuFSDel(session, fsID, CU_REPOS_ALL);
        dcgSpin(bFalse);
        if (rc == 0) dcgBoxFmt(MSGBOX_INFO, NLMSG(5133), name);
        else if (rc == kDeleteNotPermitted) dcgBoxMsg(MSGBOX_WARNING, NLMSG(5134));
        else dcgBoxRc(rc);
    }
    fmDeleteFileSpec(fs);
}

int32_t DcgFilespaceDeleteController::cgListenToInforms(unsigned short inform, void *)
{
    if (inform == INFORM_OPEN) cgDoFilespaceDelete();
    else if (inform == INFORM_RUN) cgPerformDelete();
    return 0;
}
