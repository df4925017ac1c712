// Where the object verbs' fields land in Parsed::fields once checkLayout has read them by their rows of the verb
// table (srvtable.cpp): file spaces, backup and archive copies, access rules.
#pragma once
#include "tools/testsrv/srvverb.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace tsrv {

// Field indices into Parsed::fields per received verb. A field that the verb's update action leaves out has
// the place {0, 0}.
enum : size_t {
    fHl = 0, // BackIns, BackUpd, BackDel, BackRebind, BackRename, ArchIns
    fLl = 1,
    fInsOwner = 2, // BackIns, ArchIns
    fBackInsAttr = 3,
    fArchInsDesc = 3,
    fArchInsAttr = 4,
    fBackUpdOwner = 2,
    fBackUpdAttr = 3,
    fNewHl = 2, // BackRename
    fNewLl = 3,
    fQryNode = 0, // BackQry, ArchQry
    fQryHl = 1,
    fQryLl = 2,
    fQryOwner = 3,
    fArchQryDesc = 4,
    fDescQryNode = 0, // ArchDescQry
    fDescQryDesc = 1,
    fDescQryOwner = 2,
    fArchUpdOwner = 0,
    fArchUpdAttr = 1,
    fArchUpdDesc = 2,
    fFsName = 0, // FSAdd, FSUpd
    fFsType = 1,
    fFsInfo = 2,
    fFsQryNode = 0, // FSQry
    fFsQryPattern = 1,
    fRuleNode = 0, // AuthDef
    fRuleOwner = 1,
    fRuleHl = 2,
    fRuleLl = 3,
};

} // namespace tsrv
