// The console of the trace facility when its output goes to CONSOLE: a resizable window with a scrolling text
// of all trace output, a button that stops and resumes tracing and one that saves the collected output to a
// file. The trace controller (client/comgui/dcgtrace.h) creates it on the first trace output and is its
// controller. The window manager's close hides it; it shows again when console tracing starts again.
#pragma once
#include "client/unx/dbasewin.h"

class MotifOptionMenu;
class MotifPushButton;
class MotifText;

class DTraceWindow : public DBaseWindow {
public:
    MotifComponent *application;
    MotifOptionMenu *traceOptionMenu; // holds one placeholder entry
    MotifPushButton *startStopButton;
    MotifPushButton *saveButton;
    MotifText *traceText;

    explicit DTraceWindow(MotifComponent *application);
    ~DTraceWindow() override;

    // The window shown at the size and place remembered under "TraceConsole", or null.
    static DTraceWindow *ciCreateTraceWindow(MotifComponent *application);
    virtual void ciInitializeConsole();
    // Appends the text at the end of the trace text.
    virtual void ciOutputString(const char *text);

    void HandleStartStop();
    // Asks for a file (trace.log in the current directory at first) and has the controller write the lines
    // there; a failure shows a warning and keeps the lines for another try.
    void HandleSave();
    static void StartStopCb(Widget w, void *clientData, void *callData);
    static void save_cb(Widget w, void *clientData, void *callData);
    // The window manager's close: the window is hidden (DBaseWindow remembers where it was).
    static void close_cb(Widget w, void *clientData, void *callData);
};
