// What the operation controllers show besides the informs they send: the message boxes of a run and the busy
// cursor. Their windows and modal dialogs they know only as the windows' interfaces and creation hooks
// (dcgviews.h).
#pragma once
#include "common/ut/vrktypes.h"

// Every box a controller shows goes through this hook: its kind (MSGBOX_* of dguiutil.h), the message it
// shows (0 for a text made otherwise), the formatted text and the title (null: the client's name) -> 1 for
// yes or OK, else 0. The default shows the window client's message box.
extern int (*dcgBoxHook)(int kind, unsigned message, const char *text, const char *title);

// The message without inserts (a text that names an insert gets an empty one).
int dcgBoxMsg(int kind, unsigned message);
// The message formatted with its text inserts.
int dcgBoxFmt(int kind, unsigned message, ...);
// The message formatted with its text inserts under the text of another message as the title.
int dcgBoxTitled(int kind, unsigned message, unsigned title, ...);
// A ready text under a title of the caller's.
int dcgBoxText(int kind, const char *text, const char *title);
// The box of a return code: a warning with the message the return-code map gives. A server that could not be
// reached (-50) is named first with its address, port and the system's reason, as the current session keeps
// them from its last connect.
int dcgBoxRc(int rc);

// The application's busy cursor on or off; nothing when there is none.
void dcgSpin(vrBool_t on);
