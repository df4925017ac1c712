// The process-wide block of the window client through which every window, dialog and controller reaches the
// application and its shared objects. All entries are null until start-up sets them.
#pragma once

class MotifApplication;
class DcgAppState;
class DCursor;
class DcgTraceController;
class DcgHelp;

struct DcgSoup {
    MotifApplication *application;       // set by main right after the application object is made
    DcgAppState *appState;               // start-up
    DCursor *cursor;                     // start-up
    DcgTraceController *traceController; // option reading
    DcgHelp *help;                       // help set-up; never freed, only quit at shut-down
};

extern DcgSoup gSoup;
