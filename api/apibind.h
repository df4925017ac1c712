// Management-class binding of the programming interface: vrkBindMC binds an object name to a class of the
// session's policy set by the include/exclude statements and keeps the result in the handle's binding record,
// which the send that follows checks and uses; a send may name another class instead.
#pragma once
#include <cstdint>
#include "api/vrkapi.h"

struct Anchor;
struct AnchorInfo;

// Send types of the send and binding calls.
enum : uint32_t { API_SEND_BACKUP = 0, API_SEND_ARCHIVE = 1, API_SEND_BACKUP_NOWAIT = 2, API_SEND_ARCHIVE_NOWAIT = 3 };
inline bool apiIsBackupSend(uint32_t sendType)
{
    return sendType == API_SEND_BACKUP || sendType == API_SEND_BACKUP_NOWAIT;
}
inline bool apiIsArchiveSend(uint32_t sendType)
{
    return sendType == API_SEND_ARCHIVE || sendType == API_SEND_ARCHIVE_NOWAIT;
}

// The copy group a binding chose.
struct apiCopyGroupRec {
    uint32_t id;
    char name[VRK_MCNAME_SIZE];
    char destination[VRK_MCNAME_SIZE];
};

// The last binding of the handle.
struct apiBindRec {
    objName name;  // the object bound
    uint32_t mcId; // its class
    char mcName[VRK_MCNAME_SIZE];
    apiCopyGroupRec *copyGroup; // null after a binding that found no copy group for the send
};

// Frees the handle's binding record; none is ignored.
void apiFreeBindRec(AnchorInfo *info);
// Replaces the binding's class by the one that a version-2 objAttrRec names in mcnameP -> 0 (also when it names
// none), 2025 (too long or not in the policy set), 184, 186, 2022 (send type), 102.
int CheckMcOverride(Anchor *anchor, uint32_t sendType, const objAttrRec *attr);
