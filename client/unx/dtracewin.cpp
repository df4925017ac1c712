// The trace window: a row of controls above the read-only trace text.
#include "client/unx/dtracewin.h"
#include "client/comgui/dcgtrace.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/dguiutil.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motfsd.h"
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/mottext.h"
#include "common/nls/nlmsg.h"
#include <Xm/Text.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Size of each chooser text in HandleSave; snprintf cuts a longer message to 199 characters and
// its terminator.
constexpr int kChooserText = 200;
constexpr int kPathBuffer = 2303;

// The base class holds the controller as a general pointer, so the unchecked cast relies on this
// window being given only a DcgTraceController. Null passes through, and the callers test for it.
DcgTraceController *traceControllerOf(DTraceWindow *w) { return static_cast<DcgTraceController *>(w->controller); }

} // namespace

// The argument must really be a DVrkApplication, because the cast is not checked. The controls'
// row joins the form before the text does, and each form is arranged only once its children are
// in. The callbacks get this window as client data, so it must outlive its widgets' callbacks.
DTraceWindow::DTraceWindow(MotifComponent *app)
    : DBaseWindow(app, static_cast<DVrkApplication *>(app), "DBaseWindow"), application(app), traceOptionMenu(nullptr),
      startStopButton(nullptr), saveButton(nullptr), traceText(nullptr)
{
    MotifLineForm *form = getForm();
    MotifLineForm *row = nullptr;
    form->addRowForm(row, "DTraceWindow controls");
    row->addSpace(400);
    traceOptionMenu = new MotifOptionMenu(row, "TraceOptionMenu", "");
    traceOptionMenu->addOption(" temp ", 1);
    *row += traceOptionMenu;
    row->addCharSpace(1);
    saveButton = new MotifPushButton(row, "savebutton", NLMSG(15908), save_cb, this);
    *row += saveButton;
    row->addSpace(8);
    // The first label is the one HandleStartStop shows while tracing is active, so the window
    // expects to open with tracing running.
    startStopButton = new MotifPushButton(row, "startstopbutton", NLMSG(15907), StartStopCb, this);
    XtVaSetValues(startStopButton->getWidget(), XmNalignment, XmALIGNMENT_CENTER, nullptr);
    *row += startStopButton;
    row->Arrange(0);
    row->setBorderAndMargin(1, 6);

    traceText = new MotifText(form, "Tracetext", 0);
    *form += traceText;
    // When the X server has no font called "fixed", the text keeps its default font. The widget
    // copies the font list, so the local one is freed at once; the font itself stays loaded
    // because the copy still refers to it.
    if (XFontStruct *fixed = XLoadQueryFont(XtDisplay(form->getWidget()), "fixed")) {
        XmFontList fonts = XmFontListCreate(fixed, const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
        XtVaSetValues(traceText->getTextWidget(), XmNfontList, fonts, nullptr);
        XmFontListFree(fonts);
    }
    form->Arrange(-2);

    setWMStyle(1, 1, 1, 1);
    setWMFunctions(-1, 1, 1, 1);
    // The window has no button that closes it: the window manager's close hides it, its place and size
    // remembered; the trace goes on being collected and saved.
    setShellDeleteFunction(close_cb, this);
    setTitel(DGuiUtil::ciGetNLSMessage(NLMSG(15905)));
}

DTraceWindow::~DTraceWindow() {}

DTraceWindow *DTraceWindow::ciCreateTraceWindow(MotifComponent *app)
{
    if (!app) return nullptr;
    DTraceWindow *window = new DTraceWindow(app);
    if (window) window->manageAt("TraceConsole");
    return window;
}

void DTraceWindow::ciInitializeConsole() {}

// Null text is ignored, as is a call without a text widget.
void DTraceWindow::ciOutputString(const char *text)
{
    if (traceText && text) traceText->appendText(text, 0);
}

void DTraceWindow::HandleStartStop()
{
    DcgTraceController *c = traceControllerOf(this);
    if (!c) return;
    c->cgStartStopTracing();
    // The label is chosen after the switch, from the state the controller then reports, so button
    // and controller agree even if the switch had no effect.
    startStopButton->setText(DGuiUtil::ciGetNLSMessage(c->tracingActive ? NLMSG(15907) : NLMSG(15906)));
}

void DTraceWindow::HandleSave()
{
    char texts[8][kChooserText];
    // The seven labels have consecutive message numbers: i = 0 gives 15405 and i = 6 gives 15411.
    // Renumbering one of them in the catalog breaks this loop.
    for (int i = 0; i < 7; ++i) snprintf(texts[i], sizeof texts[i], "%s", DGuiUtil::ciGetNLSMessage(NLMSG(15405) + i));
    snprintf(texts[7], sizeof texts[7], "%s", DGuiUtil::ciGetNLSMessage(NLMSG(15909)));
    // The 16 extra bytes leave room for the file name: a directory of at most 2302 characters, the
    // 10 of "/trace.log" and the terminator make 2313, within 2319.
    char path[kPathBuffer + 16] = "";
    char dir[kPathBuffer] = "";
    if (!getcwd(dir, sizeof dir)) dir[0] = '\0';
    snprintf(path, sizeof path, "%s/trace.log", dir);
    MotifApplication *app = static_cast<DVrkApplication *>(application);
    // The chooser's title is the last of the texts, its labels the seven before it.
    if (!MotifFileSelectionDialog::DoFileSelection(app, app, path, sizeof path, 0, texts[7], texts[0], texts[1],
                                                   texts[2], texts[3], texts[4], texts[5], texts[6]))
        return;
    DcgTraceController *c = traceControllerOf(this);
    // This is reached only after a file was chosen, for a cancelled chooser has already returned.
    // Any result but 0 from the controller counts as a failure.
    if (c && c->cgSaveTraceMessages(path) != 0) msgAlertBoxNLS(NLMSG(5107), MSGBOX_WARNING, nullptr);
}

void DTraceWindow::StartStopCb(Widget, void *clientData, void *)
{
    static_cast<DTraceWindow *>(clientData)->HandleStartStop();
}

void DTraceWindow::save_cb(Widget, void *clientData, void *) { static_cast<DTraceWindow *>(clientData)->HandleSave(); }

void DTraceWindow::close_cb(Widget, void *clientData, void *)
{
    static_cast<DTraceWindow *>(clientData)->ciHideWindow();
}
