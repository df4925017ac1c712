// What the restore, retrieve and archive-delete controllers share in building a run: the engine's list for
// the request of one selected node of a server tree, and the archive copies' tree of retrieve and archive delete.
#include "client/comgui/dcgoperc.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgrtvtree.h"
#include "client/comgui/dcgtree.h"
#include "common/ba/restlist.h"

int dcgBuildRequestList(RestoreObj *engine, restSpec_t *request, DcgBaseTree *tree, void *node, bool container,
                        uint32_t operation)
{
    if (container) return rpBuildRestList(engine, request);
    auto *record = static_cast<DcgObjectNode *>(tree->cgGetDataItem(node));
    return rpBuildOneFile(engine, request, record ? record->attrib : nullptr, record ? record->serverAttrib : nullptr,
                          operation);
}

DcgServerRtrvFileSystemTree *dcgNewArchiveTree(DcgBaseController *controller, Sess_o *session, cliFuncState_t operation,
                                               int nodeString)
{
    auto *tree = new DcgServerRtrvFileSystemTree(session, operation);
    tree->cgSetController(controller);
    const char *node = session ? session->sessGetString(session, static_cast<uint16_t>(nodeString)) : nullptr;
    DcgBaseNode *machine = tree->cgCreateMachineNode(const_cast<char *>(node ? node : ""), selNone);
    if (void *root = machine ? tree->cgInsSibling(nullptr, machine) : nullptr) {
        tree->cgLoadNode(root, bTrue, bFalse);
        tree->cgSetExpand(root, bTrue);
    }
    return tree;
}
