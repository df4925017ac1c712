// The application state: the current session and the from-node and from-owner, with the delete-permission and
// restartable-restore questions the windows ask before they offer those actions.
#include "client/comgui/dcgappst.h"
#include "common/com/sessobj.h"
#include "common/mem/vrkmem.h"
#include <cstring>

DcgAppState::DcgAppState() : currentSession(nullptr), fromNode(nullptr), fromOwner(nullptr) {}

DcgAppState::~DcgAppState()
{
    if (fromNode) VRK_FREE(fromNode);
    if (fromOwner) VRK_FREE(fromOwner);
}

void DcgAppState::cgSetFromNodeOwner(const char *node, const char *owner)
{
    // Copies first: the arguments may be the stored names themselves.
    char *newNode = node ? VRK_STRDUP(node) : nullptr;
    char *newOwner = owner ? VRK_STRDUP(owner) : nullptr;
    if (fromNode) VRK_FREE(fromNode);
    if (fromOwner) VRK_FREE(fromOwner);
    fromNode = newNode;
    fromOwner = newOwner;
}

void DcgAppState::cgGetFromNodeOwner(char *node, char *owner) const
{
    if (node) strcpy(node, fromNode ? fromNode : "");
    if (owner) strcpy(owner, fromOwner ? fromOwner : "");
}

vrBool_t DcgAppState::cgGetDeleteState(deleteState_t kind) const
{
    Sess_o *s = currentSession;
    if (!s || !s->sessIsSignedOn(s)) return bFalse;
    // Someone looking at another node's or owner's data may not delete it.
    const char *node = s->sessGetString(s, SESS_STR_NODENAME);
    const char *owner = s->sessGetString(s, SESS_STR_OWNER);
    if (!fromNode || !fromOwner || !node || !owner || strcmp(node, fromNode) != 0 || strcmp(owner, fromOwner) != 0)
        return bFalse;
    const bool first = s->sessGetUint8(s, SESS_U8_DELPERM13) == 1;
    const bool second = s->sessGetUint8(s, SESS_U8_DELPERM14) == 1;
    switch (kind) {
    case deleteStateFirst: return first ? bTrue : bFalse;
    case deleteStateSecond: return second ? bTrue : bFalse;
    case deleteStateEither: return first || second ? bTrue : bFalse;
    }
    return bFalse;
}

vrBool_t DcgAppState::cgGetRestartableState() const
{
    Sess_o *s = currentSession;
    if (!s || s->sessIsUninit(s)) return bFalse;
    return s->sessTestFuncMap(s, SESS_FUNC_ENHANCED) == 1 ? bTrue : bFalse;
}
