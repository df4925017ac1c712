// Include/exclude evaluation of an object name against the statements the policy object points at, and the
// binding of files and directories to a management class and copy group in their attribute records.
#pragma once
#include <cstdint>

struct PolicyObject;
struct pmMgmtClass;
struct Attrib;
struct optMcInfo;

// Include states, kept in the top three bits of the attribute record's flags byte.
enum : uint8_t { IE_STATE_EXCLUDED = 0, IE_STATE_INCLUDED = 1, IE_STATE_DEFAULT = 2, IE_STATE_SPACEMGMT_EXCL = 4 };
constexpr unsigned IE_STATE_SHIFT = 5;

// Operations of the callers: 0-2 backup, 3 and 4 archive, 7 space management.
enum : uint32_t {
    PB_OP_BACKUP_INCR = 0,
    PB_OP_BACKUP_SEL = 1,
    PB_OP_BACKUP = 2,
    PB_OP_ARCHIVE = 3,
    PB_OP_ARCHIVE2 = 4,
    PB_OP_SPACEMGMT = 7
};

// Name kind of an object of the DFS file system, whose statements are the DFS include/exclude list.
constexpr uint8_t PB_NAMEKIND_DFS = 7;

// -> the include state of the name; *classOut gets the class of the matching INCLUDE, or the default class.
int IncludeObj(PolicyObject *pol, const char *name, pmMgmtClass **classOut, uint32_t operation, uint8_t nameKind);
// Evaluates the statements for the file's full name and fills the binding fields of the record.
void pbFileBind(PolicyObject *pol, const char *name, Attrib *attrib, uint32_t operation);
// Bind a directory to its directory class -> the override pair used (null when the object holds none).
optMcInfo *pbDirBind(PolicyObject *pol, Attrib *attrib, uint32_t operation);
optMcInfo *pbDirBindWithName(PolicyObject *pol, const char *name, Attrib *attrib, uint32_t operation);
// 1 when the bound object counts as excluded for the operation.
int pbIsConsideredExcluded(const Attrib *attrib, uint32_t operation);
// The include state held in a record's flags byte.
uint8_t pbIncludeState(const Attrib *attrib);
