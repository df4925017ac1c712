// Layouts of the object verbs as the test server reads and writes them: file spaces, backup and archive copies,
// access rules, object data and the query answers. checkLayout and describe (srvverb.cpp) hand these verbs
// over to the functions here; like the rest of the server they are written from the byte layouts alone.
#pragma once
#include "tools/testsrv/srvverb.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace tsrv {

enum : uint32_t {
    vtAuthDel = 3,
    vtAuthQry = 4,
    vtData = 7,
    vtArchQryResp = 13,
    vtBackQryResp = 14,
    vtArchDescQryResp = 15,
    vtArchDescQry = 69,
    vtArchQry = 70,
    vtBackQry = 71,
    vtBackQryRespEnhanced2 = 89,
    vtBackActiveQry = 96,
    vtBackActiveQryResp = 97,
    vtArchDel = 136,
    vtArchIns = 137,
    vtArchUpd = 138,
    vtBackDel = 140,
    vtBackIns = 141,
    vtBackRebind = 144,
    vtBackUpd = 145,
    vtBackRename = 150,
    vtFSAdd = 176,
    vtFSUpd = 177,
    vtFSDel = 178,
    vtFSQry = 179,
    vtFSQryResp = 180,
    vtAuthDef = 193,
    vtAuthQryResp = 194,
    vtArchQryRespEnhanced2 = 195,
};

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

// True for the verbs whose layouts live here.
bool objectLayoutKnown(uint32_t type);
// Checks a received object verb (see checkLayout); empty string when it is sound.
std::string checkObjectLayout(const Verb &verb, Parsed &parsed);
// The verb-log fields of an object verb or answer; empty for other verbs.
std::string describeObject(const Verb &verb, uint8_t codePage);
// Offset of the first {offset, length} pair of an answer the server sends, 0 when it has none here.
size_t firstPairOf(uint32_t type);

// A 7-byte date as sent: all zero (minus infinity), year 65535 (plus infinity) or a real date and time.
bool validDate(const unsigned char date[7]);

} // namespace tsrv
