// The receiver of the trace facility's console output: on the first output it opens the trace window, shows
// every trace text there, keeps a copy of all of it as lines, lets the user stop and resume tracing, and
// saves the collected lines to a file. Created while the options are read, before any trace output, and kept
// in the process-wide block.
#pragma once
#include "client/comgui/dcgbasec.h"

class DTraceWindow;
class TextStoreClass;

class DcgTraceController : public DcgBaseController {
public:
    DcgBaseController *parent; // null: created without parent
    TextStoreClass *lines;     // owned: the collected trace text, starting with one empty line
    DTraceWindow *window;      // the trace window, once opened; it stays until the program ends
    int windowOpen;
    int tracingActive; // starts as 1

    explicit DcgTraceController(DcgBaseController *parent);
    ~DcgTraceController() override;

    int32_t cgListenToInforms(unsigned short inform, void *data) override;
    // The trace facility's console callback; data is the controller.
    static int cgTraceCallbackInterface(int code, const char *text, void *data);
    // 0 console tracing starts, 1 one text, other codes (the console closes): nothing.
    virtual int cgTraceCallbackRoutine(int code, const char *text);
    // Opens the window once -> 0, or 102 when it cannot be made (the facility then keeps off the console); a
    // window the user closed shows again.
    virtual int cgMsgInit(int code, const char *text);
    // Shows the text and adds it to the lines: the text of one trace call never breaks a line but at its end;
    // its newlines become blanks and a text that held one starts a new line after it -> 0.
    virtual int cgMsgString(int code, const char *text);
    virtual void cgStartStopTracing();
    // Writes the lines to the file -> 0, or -1 when the name is missing or the file cannot be written;
    // 0 without a window (nothing was collected).
    virtual int cgSaveTraceMessages(const char *fileName);
};
