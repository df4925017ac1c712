// The inform codes of the window client: what windows and controllers tell one another (dcgbasec.h). The
// application controller (dcgappc.h) owns the table; each code's sender, receiver and datum are noted here.
#pragma once

enum : unsigned short {
    // To the application controller.
    INFORM_START = 3000,                 // DVrkApplication::StartUp; datum the application: the main window
    INFORM_DELETE_HUB = 3001,            // no sender
    INFORM_BACKUP = 3002,                // open the backup window
    INFORM_BACKUP_CLOSED = 3003,         // the backup controller, when its window closes
    INFORM_RESTORE = 3004,               // open the restore window
    INFORM_RESTORE_CLOSED = 3005,        //
    INFORM_ARCHIVE = 3006,               // open the archive window
    INFORM_ARCHIVE_CLOSED = 3007,        //
    INFORM_RETRIEVE = 3008,              // open the retrieve window
    INFORM_RETRIEVE_CLOSED = 3009,       //
    INFORM_GETTING_STARTED = 3010,       // getting-started help
    INFORM_ARCHIVE_DELETE = 3012,        // open the archive-delete window
    INFORM_ARCHIVE_DELETE_CLOSED = 3013, //
    INFORM_ACCESS_RULES = 3014,          // open the access-rules window
    INFORM_ACCESS_RULES_CLOSED = 3015,   // no sender
    INFORM_FILESPACE_DELETE = 3016,      // run the file-space delete dialog
    INFORM_NOTHING = 3017,               // no sender
    INFORM_POLICY = 3018,                // open the policy information window
    INFORM_POLICY_CLOSED = 3019,         //
    INFORM_CONNECTION_INFO = 3020,       // connection information dialog
    INFORM_CHANGE_PASSWORD = 3021,       // ObeyCommand(2021); datum the application
    INFORM_BACKUP_DOMAIN = 3022,         // back up the default domain
    INFORM_SET_USER = 3802,              // access another node's data
    INFORM_RESTARTABLE_RESTORES = 4000,  // restartable restore sessions
    // To the hub controller; datum the application.
    INFORM_HUB_NORMAL = 3100, // show the normal main window
    INFORM_HUB_SMALL = 3101,  // show the small main window
    // To a window or its controller.
    INFORM_STATUS_TEXT = 3603,  // datum: the text for the status line
    INFORM_FILTER_STATE = 3610, // datum: int*, 1 or 0 for the filter indicator
};
