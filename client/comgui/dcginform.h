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
    INFORM_AUTH_OPEN = 3800,             // to the authorisation controller: open or raise the access rules window
    INFORM_AUTH_CLOSED = 3801,           // to it from that window after OK or Cancel; datum the window
    INFORM_RESTARTABLE_RESTORES = 4000,  // restartable restore sessions
    // To the operation controllers (backup, archive, archive delete, restore, retrieve, file-space delete,
    // management class) from the application controller, their windows and themselves.
    INFORM_BACKUP_OPEN = 3200,       // create the backup window and its tree
    INFORM_BACKUP_RUN = 3201,        // back up the selection
    INFORM_BACKUP_CLOSE = 3205,      // close the backup window and its tree, then 3003
    INFORM_ESTIMATE = 3206,          // the transfer-time estimate of the selection
    INFORM_SCRIPT = 3207,            // the backup window's Script button
    INFORM_BACKUP_DOMAIN_RUN = 3208, // back up the default domain without a window
    INFORM_ARCHIVE_OPEN = 3400,      // create the archive window and its tree
    INFORM_ARCHIVE_RUN = 3401,       // archive the selection
    INFORM_ARCHIVE_CLOSE = 3402,     // close the archive window and its tree, then 3007
    INFORM_REDISPLAY = 3505,         // the activity controller switched windows: the statistics redisplay all
    INFORM_OPEN = 3600,              // open the window (file-space delete: run its dialog)
    INFORM_RUN = 3601,               // run the operation
    INFORM_CLOSE = 3602,             // close the window, then 3005, 3009, 3013 or 3019
    INFORM_SHOW_INACTIVE = 3604,     // the restore window's active/inactive choice changed
    INFORM_POINT_IN_TIME = 3609,     // the restore window's point-in-time values changed
    // To the hub controller; datum the application.
    INFORM_HUB_NORMAL = 3100, // show the normal main window
    INFORM_HUB_SMALL = 3101,  // show the small main window
    // From a progress window to the activity controller, which passes all but the detail switch on to the
    // operation's controller.
    INFORM_ACTIVITY_LESS = 3202,  // show the small progress window
    INFORM_ACTIVITY_MORE = 3204,  // show the detailed progress window
    INFORM_ACTIVITY_CLOSE = 3500, // the run is over and the user closes its window
    INFORM_FAILED_LIST = 3501,    // open the list of the objects that failed
    INFORM_SKIP_OBJECT = 3502,    // datum: the name shown; the answer 159 confirms the skip
    // From the failed-objects list to the operation's controller: it has closed.
    INFORM_FAILED_LIST_CLOSED = 3900,
    // To a window or its controller.
    INFORM_STATUS_TEXT = 3603,  // datum: the text for the status line
    INFORM_FILTER_STATE = 3610, // datum: int*, 1 or 0 for the filter indicator
};
