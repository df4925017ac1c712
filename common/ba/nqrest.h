// The server-driven restore: one NoQueryRestore request names the file space, path and name patterns, owner,
// point in time and settings, and the server streams every matching object back (its header, its data, the
// end of its data, with Confirm, MediaMount and transaction verbs in between) until EndNoQueryRestore. Each
// object goes through the same target names, name checks and temporary-name output as a query restore, and every
// step is reported through the restore object's callback. A session lost on the way is opened again and the
// request repeated as a restart: the objects the server sends again before the one that was being written are
// passed over. The same request with the restart flag resumes a restartable restore the user picked.
#pragma once
#include "common/ba/barc.h"
#include "common/ba/restobj.h"

// Runs the server-driven restore of the specification the caller has built (and keeps owning, with the restore
// object) -> 0 when it ended normally, 101 when the callback stopped it, 2 when the server found nothing to
// restore, NQR_RC_RESTART_MISSED when a resumed stream never reached the object it stopped at, otherwise the
// code of the failure. Raises code 1 at the start and code 9 with the result at the end (not after 101 or 2;
// for directories only message 1095 instead); the restore object's list is discarded at the end.
int nqrNoQryRestore(RestoreObj *ro, restSpec_t *spec);
