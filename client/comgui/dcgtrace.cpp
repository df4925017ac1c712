// The trace controller: the console callback, the line store of the collected trace and the stop switch.
#include "client/comgui/dcgtrace.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dvrkapp.h"
#include "client/comgui/textstor.h"
#include "client/unx/dtracewin.h"
#include "common/nls/nlsstr.h"
#include "common/ut/trace.h"
#include <string>

DcgTraceController::DcgTraceController(DcgBaseController *p)
    : parent(p), lines(new TextStoreClass()), window(nullptr), windowOpen(0), tracingActive(1)
{
    if (lines) lines->addLine("");
}

DcgTraceController::~DcgTraceController()
{
    delete lines;
    lines = nullptr;
}

int32_t DcgTraceController::cgListenToInforms(unsigned short, void *) { return 0; }

int DcgTraceController::cgTraceCallbackInterface(int code, const char *text, void *data)
{
    return data ? static_cast<DcgTraceController *>(data)->cgTraceCallbackRoutine(code, text) : 0;
}

int DcgTraceController::cgTraceCallbackRoutine(int code, const char *text)
{
    switch (code) {
    case trConsoleStart: return cgMsgInit(code, text);
    case trConsoleText: return cgMsgString(code, text);
    default: return 0;
    }
}

int DcgTraceController::cgMsgInit(int, const char *)
{
    if (windowOpen) {
        // Closed by the user meanwhile: console tracing that starts again shows the window again.
        if (window && !window->isManaged()) window->manageAt("TraceConsole");
        return 0;
    }
    window = DTraceWindow::ciCreateTraceWindow(gSoup.application);
    if (!window) return 102;
    window->controller = this;
    window->ciInitializeConsole();
    if (lines) {
        lines->deleteAllLines();
        lines->addLine("");
    }
    windowOpen = 1;
    return 0;
}

int DcgTraceController::cgMsgString(int, const char *text)
{
    if (!window || !text) return 0;
    window->ciOutputString(text);
    if (!lines) return 0;
    const int last = lines->getNumberOfLines() - 1;
    const char *kept = last >= 0 ? lines->getLine(last) : nullptr;
    std::string joined = kept ? kept : "";
    bool newline = false;
    // Character by character, so that a character of several bytes stays whole.
    for (const char *p = text; *p;) {
        const char *next = nls.CharAdv(p);
        if (*p == '\n') {
            newline = true;
            joined += ' ';
        } else {
            joined.append(p, static_cast<size_t>(next - p));
        }
        p = next;
    }
    if (last >= 0) lines->changeLine(last, joined.c_str());
    else lines->addLine(joined.c_str());
    if (newline) lines->addLine("");
    return 0;
}

void DcgTraceController::cgStartStopTracing()
{
    if (tracingActive) {
        tracingActive = 0;
        trStopTracing();
    } else {
        tracingActive = 1;
        trStartTracing();
    }
}

int DcgTraceController::cgSaveTraceMessages(const char *fileName)
{
    if (!window || !lines) return 0;
    return lines->saveToFile(fileName);
}
