// The retrieve controller: one retrieve of archive copies in the window client. On 3600 it opens the retrieve
// window with the tree of the browsed node's archive copies under their descriptions; on 3601 it asks for the
// destination and retrieves every selected node under the description of its description node (all
// descriptions for a file space). Closing the finished progress window (3500) shows the retrieve window again
// or closes it and tells the application controller (3009).
#pragma once
#include "client/comgui/dcgoperc.h"
#include "client/comgui/dcgrstat.h"
#include "client/comgui/dcgoprec.h"
#include <cstdint>

class DcgActivityController;
class DcgFailedView;
class DcgRetrieveView;
class DcgServerFileSystemTree;
class DcgServerRtrvFileSystemTree;
class MotifComponent;
struct Sess_o;

class DcgRetrieveController
    : public DcgOperationController<DcgRetrieveView, DcgServerRtrvFileSystemTree, DcgRestoreStats> {
public:
    DcgRestOptions *options;
    DcgRestoreDestOptions *destination;
    cliFuncState_t operation;

    DcgRetrieveController(DcgBaseController *owner, MotifComponent *parent, MotifComponent *secondParent,
                          Sess_o *session);
    ~DcgRetrieveController() override;

    void cgSetFuncType(cliFuncState_t kind) { operation = kind; }
    void cgSetDefaultOptions();
    void cgPrepareRetrieveTree();
    static vrBool_t cgCanUseNoBase(DcgServerFileSystemTree *tree, Sess_o *session);
    void cgPerformRetrieveBasedOnTree();

protected:
    void cgPrepareWindow() override { cgPrepareRetrieveTree(); }
    void cgPerformRun() override { cgPerformRetrieveBasedOnTree(); }
    vrBool_t cgSkipPrompts() override { return options->prompt ? bTrue : bFalse; }
};
