// The controllers that delete data on the server (dcgdelc.h).
#include "client/comgui/dcgdelc.h"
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

} // namespace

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
