// Session start and end of the programming interface: vrkInit signs a session on and makes the handle,
// vrkTerminate ends it; the library's sign-on callback, the read-only queries of the interface level, the
// session facts and the options in force, and the handle half of the clean-up.
#pragma once
#include <cstdint>

struct Anchor;
struct AnchorInfo;
struct optionObject;
struct optionsRec;

// Makes the handle's server file-space table when it has none and fills it from the server -> 0 or a code.
int GetMyFSTable(AnchorInfo *info);
// Unblocks SIGCLD for a session through the trusted agent, keeping the disposition and mask to put back.
void QumUnblockSigcld(Anchor *anchor);
void QumResetSigs(Anchor *anchor);
// The options of the object as vrkQuerySessOptions and vrkQueryCliOptions report them.
void apiFillOptionsRec(optionsRec *out, const optionObject *object);
// The handle half of ApiCleanUp: ends the handle's activities and session and frees it -> 0 or a code.
int apiEndHandle(uint32_t *handle, int cause);
