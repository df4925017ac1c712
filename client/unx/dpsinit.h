// The platform hooks of the window client's start-up: the signal set-up that precedes everything, the watch
// that runs an interrupt's shut-down in the main flow, the help viewer's creation and re-initialisation, and
// the mapping from return codes to the messages shown for them.
#pragma once

class MotifApplication;

// SIGINT, SIGQUIT and SIGTERM only note the signal; handler (the program's shut-down) runs in the main flow,
// from the event loop (unxWatchInterrupts). A second signal ends the process at once. SIGPIPE, SIGUSR1 and
// SIGXFSZ are ignored. -> 0; the arguments are not changed.
int unxPreInitialize(int *argc, char ***argv, void (*handler)(int));
// Looks for a noted signal several times a second from the application's event loops (the main loop and
// every modal one) and runs the program's shut-down there.
void unxWatchInterrupts(MotifApplication *app);

class DpsAppInitAndCleanup {
public:
    // Creates the help viewer and keeps it in the process-wide block -> 0.
    static int ciPreInitialize();
    // The help viewer re-reads its settings once the options are known -> 0.
    static int ciPostInitialize();
};

class DpsRCMap {
public:
    // The message number shown for a return code.
    static unsigned short ciMap(int rc);
};
