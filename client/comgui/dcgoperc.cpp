// What the restore, retrieve and archive-delete controllers share in building a run: the engine's list for
// the request of one selected node of a server tree.
#include "client/comgui/dcgoperc.h"
#include "client/comgui/dcgfstree.h"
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
