// The busy cursor over the application object's counting watch cursor.
#include "client/unx/dcursor.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"

// Turns on and off requests into start and end calls on the application's watch cursor, using
// spinning to drop repeats.
DCursor::DCursor() : spinning(bFalse) {}

DCursor::~DCursor() {}

void DCursor::ciSpinCursor(vrBool_t on)
{
    MotifApplication *app = gSoup.application;
    // The application counts its starts, so a second one would need a second end before the cursor
    // cleared.
    if (on == bTrue && spinning == bFalse) {
        if (app) app->StartWaitingCursor(app);
        spinning = bTrue;
    } else if (on == bFalse && spinning == bTrue) {
        if (app) app->EndWaitingCursor(app);
        spinning = bFalse;
    }
}

void DCursor::ciSetCursorState(vrBool_t state)
{
    if (state != spinning) ciSpinCursor(state);
}

void DCursor::ciSpinCursorIfSpun() { ciSpinCursor(spinning); }
