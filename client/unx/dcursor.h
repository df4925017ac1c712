// The window client's one busy cursor: while the client works synchronously every window shows the watch
// cursor. A two-state switch over the application's counting busy cursor: any number of "on" calls is undone
// by one "off" call. Created at start-up and kept in the process-wide block.
#pragma once
#include "common/ut/vrktypes.h"

class DCursor {
public:
    vrBool_t spinning; // the watch cursor is on

    DCursor();
    virtual ~DCursor();

    // 1 switches on, 0 off; a repeated "on", or any other value, changes nothing.
    void ciSpinCursor(vrBool_t on);
    vrBool_t ciGetCursorState() const { return spinning; }
    // Puts a state saved with ciGetCursorState back.
    void ciSetCursorState(vrBool_t state);
    void ciSpinCursorIfSpun();
};
