// The window client's one application state: the server session every controller works with, and the node
// and owner whose stored data the windows show (another node's data is reached by naming it as the "from"
// node and owner). Created at start-up and kept in the process-wide block (dcgsoup.h).
#pragma once
#include "common/ut/vrktypes.h"

struct Sess_o;

// The delete permission asked for: the session's first or second delete-permission flag, or either.
enum deleteState_t : int { deleteStateFirst = 1, deleteStateSecond = 2, deleteStateEither = 3 };

class DcgAppState {
public:
    Sess_o *currentSession; // null until start-up sets it
    char *fromNode;         // owned copy, null until set
    char *fromOwner;        // owned copy, null until set

    DcgAppState();
    virtual ~DcgAppState();
    DcgAppState(const DcgAppState &) = delete;
    DcgAppState &operator=(const DcgAppState &) = delete;

    void cgSetCurrentSession(Sess_o *session) { currentSession = session; }
    Sess_o *cgGetCurrentSession() const { return currentSession; }
    // Replaces both names by copies of the arguments; a null argument (or a copy that cannot be made)
    // leaves that name null.
    void cgSetFromNodeOwner(const char *node, const char *owner);
    // Copies each name into the caller's buffer (which must hold it), or an empty text when it is null.
    void cgGetFromNodeOwner(char *node, char *owner) const;
    // True only while the session is signed on, the from-node and from-owner are the session's own node and
    // owner, and the session's delete-permission flag of that kind is 1.
    vrBool_t cgGetDeleteState(deleteState_t kind) const;
    // True when there is an initialised session whose server offers the restartable restore.
    vrBool_t cgGetRestartableState() const;
};
