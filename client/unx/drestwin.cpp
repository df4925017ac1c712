// The restore family of progress windows. Updates set the buttons of the mask's bits; on the display clock's
// tick they draw the figures noted since the last drawing in a fixed order, then bring the display up to date
// and process what the user did meanwhile; a window replaced from inside that processing goes only once its
// update has returned (as in dactwin.cpp).
#include "client/unx/drestwin.h"
#include "client/unx/dactpanel.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/dactwin.h"
#include "client/unx/dcursor.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motfixlabel.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motscroll.h"
#include "common/nls/nlmsg.h"
#include "common/ut/strutil.h"
#include <Xm/Xm.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kRed = 4;
// The two answers an update gives its caller: 140 while the run may go on, 101 once Stop was
// pressed.
constexpr int kContinue = 140, kStop = 101;

// Title and help of an operation: 5 restore, 6 retrieve; false for any other.
bool titleFor(cliFuncState_t operation, int *title, const char **help)
{
    if (operation == cliFuncRestore) {
        *title = NLMSG(15564);
        *help = "res21400";
        return true;
    }
    if (operation == cliFuncRetrieve) {
        *title = NLMSG(15571);
        *help = "res23300";
        return true;
    }
    return false;
}

// The times panel of the detailed window.
constexpr DTimesLayout kTimes{
    "left",       "left table", "right",      "elapsed Time", 7, "-----------------", "transferByte", NLMSG(15556),
    NLMSG(15569), NLMSG(15558), NLMSG(15568), NLMSG(15559),   0};

} // namespace

// ---- The family's base

DRestActivityWindow::DRestActivityWindow(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res21400"), controller(nullptr), stopRequested(bFalse), finished(bFalse),
      skipping(bFalse), stopButton(nullptr), skipButton(nullptr), actionArea(getActionArea()), application(app),
      form(getForm()), currentObject{}, updating(0), doomed(0)
{
    if (form) form->setResizePolicy(1);
    setApplicationModal();
    setTitel(NLMSG(15564));
}

DRestActivityWindow::~DRestActivityWindow()
{
    // XtWindow yields a window only after the shell is realised, hence the test before the direct
    // unmap.
    Widget shell = getShell();
    if (shell && XtIsRealized(shell)) XUnmapWindow(XtDisplay(shell), XtWindow(shell));
}

int DRestActivityWindow::ciUpdateRestoreStatus(DcgRestoreStatus status, unsigned int mask)
{
    // This runs for every update, even one that draws nothing, so buttons and the skipping state
    // follow the run without waiting for the display clock.
    followRun(status, mask);
    // The whole status is kept, because a later drawing may show fields that were noted by earlier
    // masks, and it takes their values from here.
    latest = status;
    // Once Stop was pressed every update answers it, until the engine has ended.
    if (!figures.note(mask)) return stopRequested == bTrue ? kStop : kContinue;
    // The mask taken covers everything noted since the last drawing, not just this update. If the
    // byte count was noted earlier and a name arrives now, both are drawn, each with its newest
    // value.
    showFigures(latest, figures.take());
    // The window may have been deleted when this returns, so nothing may touch a member
    // afterwards.
    return finishUpdate();
}

void DRestActivityWindow::followRun(const DcgRestoreStatus &, unsigned int) {}

void DRestActivityWindow::showFigures(const DcgRestoreStatus &, unsigned int) {}

void DRestActivityWindow::drawWaiting(void *window)
{
    // The cast back from void * makes no adjustment, so the caller has to pass a pointer that was
    // a DRestActivityWindow * when it was converted.
    auto *self = static_cast<DRestActivityWindow *>(window);
    self->showFigures(self->latest, self->figures.take());
}

// skipButton is null in the small window, which has no such button, so whatever uses this set has
// to allow for that.
DRunButtons DRestActivityWindow::buttons() const { return {stopButton, skipButton, NLMSG(15552), NLMSG(15553)}; }

void DRestActivityWindow::ciActionComplete()
{
    // Figures still waiting for the clock are drawn first; otherwise the window would end on
    // numbers older than the last update.
    if (const unsigned int waiting = figures.take()) showFigures(latest, waiting);
    ciShowRunEnded(buttons());
    finished = bTrue;
}

int DRestActivityWindow::ciDestroyActivityView(DRestActivityWindow *window) { return ciDestroyProgressWindow(window); }

void DRestActivityWindow::ciAdjustNLS(cliFuncState_t) {}

void DRestActivityWindow::ciSessionFeedBack(sessFeedbackState_t) {}

// These three flags are the state that ciSetState can load into another window of the family,
// along with the matching button texts.
DRestActivStatusVariables DRestActivityWindow::ciGetState() { return {stopRequested, finished, skipping}; }

void DRestActivityWindow::ciSetState(DRestActivStatusVariables state)
{
    stopRequested = state.stopRequested;
    finished = state.finished;
    skipping = state.skipping;
    // Unlike the backup family, finished does not take the busy cursor away, and the small window keeps
    // no busy cursor for a skip.
    if (finished == bTrue) {
        // After the end the Stop button serves as the closing button, so it has to be usable;
        // HandleStopButton checks finished to tell the two roles apart.
        ciRelabelButton(stopButton, NLMSG(15021));
        ciEnableButton(stopButton, true);
        ciRelabelButton(skipButton, NLMSG(15553));
        ciEnableButton(skipButton, false);
    }
    if (skipping == bTrue) ciShowSkipping(buttons(), skipButton != nullptr);
}

void DRestActivityWindow::inform(unsigned short code, void *data)
{
    // Without a controller the request is silently dropped, so a window has to be given one before
    // its buttons have any effect.
    if (controller) controller->cgListenToInforms(code, data);
}

void DRestActivityWindow::HandleStopButton()
{
    // The button works in two steps: the first press asks for the stop, and a press once finished
    // is set asks the controller to close the window.
    if (finished == bTrue) {
        inform(INFORM_ACTIVITY_CLOSE, nullptr);
        return;
    }
    stopRequested = bTrue;
    // Setting finished here as well makes the next press a close and keeps later updates in the
    // detailed window from enabling Stop or Skip again.
    finished = bTrue;
    ciShowStopping(buttons());
}

void DRestActivityWindow::HandleSkipButton()
{
    // The data pointer refers to a local array that is valid only during the call, so a listener
    // must not keep it.
    char empty[1] = "";
    inform(INFORM_SKIP_OBJECT, empty);
}

void DRestActivityWindow::endSkipping()
{
    skipping = bFalse;
    ciShowSkipEnded(buttons());
}

int DRestActivityWindow::finishUpdate()
{
    // User events are handled in here, so a button callback can change stopRequested or doom the
    // window before the next lines run.
    ciProcessUpdate(this, application, updating);
    // Once Stop was pressed every update answers it, until the engine has ended.
    const int answer = stopRequested == bTrue ? kStop : kContinue;
    // A window doomed during event handling is deleted only when no update of it is still running;
    // a nested update leaves that to the outer one. This requires the window to have been created
    // with new.
    if (doomed && !updating) delete this;
    return answer;
}

void DRestActivityWindow::stop_cb(Widget, void *clientData, void *)
{
    static_cast<DRestActivityWindow *>(clientData)->HandleStopButton();
}

void DRestActivityWindow::skip_cb(Widget, void *clientData, void *)
{
    static_cast<DRestActivityWindow *>(clientData)->HandleSkipButton();
}

void DRestActivityWindow::failed_cb(Widget, void *clientData, void *)
{
    static_cast<DRestActivityWindow *>(clientData)->inform(INFORM_FAILED_LIST, nullptr);
}

// ---- The small window

DRestActivityLow::DRestActivityLow(MotifComponent *parent, MotifApplication *app)
    : DRestActivityWindow(parent, app), failedListButton(nullptr), failedCount(nullptr), failedCaption(nullptr),
      statusText(nullptr), statusCaption(nullptr), fileSpaceValue(nullptr), fileSpaceCaption(nullptr)
{
    actionArea->AddButton("res20224", NLMSG(15155), details_cb, this, 0);
    // The small window offers no Skip, so skipButton stays null. Stop is the second button, index
    // 1, which is the default set below.
    stopButton = actionArea->AddButton("", NLMSG(15552), stop_cb, this, 1);
    actionArea->setDefaultButton(1);
    actionArea->Arrange();

    // Both braced lists are matched by position, so their order must follow the fields of the
    // types they fill.
    ciBuildSummaryRow(
        form, {"DRestActivityLow", NLMSG(15554), NLMSG(15563), NLMSG(15569), NLMSG(15565)}, failed_cb, this, app,
        {fileSpaceCaption, failedCaption, statusCaption, fileSpaceValue, failedCount, failedListButton, statusText});
    form->Arrange('C', 0);
    setWMStyle(0, -1, -1, -1);
    DUnxHelp::InstallHelpCallback(getWidget());
}

// The derived destructor runs before the base's, so the window is unmanaged first and its shell
// unmapped after that.
DRestActivityLow::~DRestActivityLow() { unmanage(); }

void DRestActivityLow::ciMakeWindowNLS()
{
    fileSpaceCaption->setLabel(NLMSG(15157));
    failedCaption->setLabel(NLMSG(15563));
    statusCaption->setLabel(NLMSG(15569));
    failedListButton->setText(NLMSG(15565));
}

void DRestActivityLow::ciAdjustNLS(cliFuncState_t operation)
{
    int title = 0;
    const char *help = nullptr;
    // For an operation that is neither restore nor retrieve, title and help stay as the
    // constructor set them.
    if (!titleFor(operation, &title, &help)) return;
    setTitel(title);
    ciRedirectHelp("res21400", help);
}

void DRestActivityLow::followRun(const DcgRestoreStatus &status, unsigned int mask)
{
    // The list button is usable only while the failed count is above zero. It changes at once,
    // though the count itself may wait for the next drawing.
    if (mask & RS_FAILED) ciEnableButton(failedListButton, status.failed > 0);
    // A new object name means the run has moved past the skipped object, so the skip is over.
    if ((mask & RS_NAME) && skipping == bTrue) endSkipping();
}

void DRestActivityLow::showFigures(const DcgRestoreStatus &status, unsigned int mask)
{
    // Only fields whose bit is set are written; the other labels keep what they show.
    if (mask & RS_FAILED) ciShowCount(failedCount, status.failed);
    if (mask & RS_FILE_SPACE) fileSpaceValue->setLabel(status.fileSpace);
    if (mask & RS_STATUS_TEXT) statusText->setLabel(status.statusText);
}

DRestActivityLow *DRestActivityLow::ciCreateRestActivityLow(MotifComponent *, MotifComponent *)
{
    MotifApplication *app = gSoup.application;
    if (!app) return nullptr;
    // The caller receives the new window and ends it through ciDestroyActivityView. Without an
    // application the result is null.
    auto *window = new DRestActivityLow(app, app);
    if (!window) return nullptr;
    window->ciMakeWindowNLS();
    window->manageAtPosition("RestoreLow");
    return window;
}

void DRestActivityLow::details_cb(Widget, void *clientData, void *)
{
    static_cast<DRestActivityLow *>(clientData)->inform(INFORM_ACTIVITY_MORE, nullptr);
}

// ---- The detailed window

namespace {

// These are the indices into captions, and ciMakeWindowNLS lists its messages in the same order:
// cRestored is 7, and entry 7 there is message 15562. A new caption has to be added at the same
// place in both, and the count of 11 raised.
enum { cPath, cName, cElapsed, cRate, cAggregate, cBytes, cInspected, cRestored, cFailed, cLastError, cStatus };

} // namespace

DRestActivityHigh::DRestActivityHigh(MotifComponent *parent, MotifApplication *app)
    : DRestActivityWindow(parent, app), inspected(nullptr), restored(nullptr), failed(nullptr), elapsedTime(nullptr),
      objectSize(nullptr), percentBar(nullptr), name(nullptr), path(nullptr), transferRate(nullptr), bytes(nullptr),
      lastError(nullptr), statusText(nullptr), aggregateRate(nullptr), captions{}, failedListButton(nullptr),
      indicator(nullptr), objectSeen(bFalse)
{
    actionArea->AddButton("res20225", NLMSG(15154), less_cb, this, 0);
    stopButton = actionArea->AddButton("res20218", NLMSG(15552), stop_cb, this, 1);
    skipButton = actionArea->AddButton("res20217", NLMSG(15553), skip_cb, this, 0);
    actionArea->AddButton("res21400", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    actionArea->setDefaultButton(1);
    actionArea->Arrange();
    // Both buttons start disabled; followRun enables them once an object with a name has been
    // reported.
    ciEnableButton(stopButton, false);
    ciEnableButton(skipButton, false);

    // Times, status, the indicator and the rates.
    MotifLineForm *upper = new MotifLineForm(form, "", 'R', 4);
    *form += upper;
    // The list is positional, and its two closing null entries stand for widgets this window does
    // not have.
    ciBuildTimesPanel(upper, kTimes, app,
                      {captions[cElapsed], captions[cStatus], captions[cRate], captions[cAggregate], captions[cBytes],
                       elapsedTime, statusText, indicator, transferRate, aggregateRate, bytes, nullptr, nullptr});
    form->addSeparator('S');

    // The counts and the last error.
    MotifLineForm *middle = new MotifLineForm(form, "DRestActivityHigh:middleP", 'R', 4);
    *form += middle;
    MotifLineForm *middleCaptions = nullptr, *middleValues = nullptr;
    ciAddColumns(middle, middleCaptions, middleValues);
    // Captions and values sit in separate columns and pair up only by the order in which they are
    // added, so a row must be inserted at the same place in both.
    captions[cInspected] = ciAddTitleLabel(middleCaptions, NLMSG(15561));
    captions[cRestored] = ciAddTitleLabel(middleCaptions, NLMSG(15562));
    captions[cFailed] = ciAddTitleLabel(middleCaptions, NLMSG(15563));
    captions[cLastError] = ciAddTitleLabel(middleCaptions, NLMSG(15566));
    inspected = ciAddValueLabel(middleValues, "inspected", "0", 'L');
    restored = ciAddValueLabel(middleValues, "restored", "0", 'L');
    // The failed count and its list button share one row; the call fills the count label through
    // its second argument.
    failedListButton = ciAddFailedRow(middleValues, failed, NLMSG(15565), failed_cb, this, app);
    lastError = ciAddValueLabel(middleValues, "lastErrorMessage", " ", 'L');
    lastError->setForegroundColor(app->getPixelForIndex(kRed));
    ciArrangeColumns(middle, middleCaptions, middleValues, 2);
    form->addSeparator('S');

    // The current object.
    MotifLineForm *lower = new MotifLineForm(form, "DRestActivityHigh:lowerP", 'R', 4);
    *form += lower;
    lower->addCharSpace(2);
    ciBuildObjectPanel(lower, {NLMSG(15554), NLMSG(15555), "bar row", "progressBar", 3},
                       {captions[cPath], captions[cName], path, name, percentBar, objectSize});
    form->Arrange('C', 4);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DRestActivityHigh::~DRestActivityHigh() { unmanage(); }

void DRestActivityHigh::ciMakeWindowNLS()
{
    // The order must match the caption indices declared above the constructor.
    constexpr int messages[11] = {NLMSG(15554), NLMSG(15555), NLMSG(15556), NLMSG(15558), NLMSG(15568), NLMSG(15559),
                                  NLMSG(15561), NLMSG(15562), NLMSG(15563), NLMSG(15566), NLMSG(15569)};
    for (int i = 0; i < 11; ++i)
        if (captions[i]) captions[i]->setLabel(messages[i]);
    failedListButton->setText(NLMSG(15565));
}

void DRestActivityHigh::ciAdjustNLS(cliFuncState_t operation)
{
    int title = 0;
    const char *help = nullptr;
    if (!titleFor(operation, &title, &help)) return;
    setTitel(title);
    ciRedirectHelp("res21400", help);
    // ciMakeWindowNLS writes the restore text into this caption again, so the adjustment for a
    // retrieve has to come after it, as it does when a window is created first and adjusted then.
    captions[cRestored]->setLabel(operation == cliFuncRestore ? NLMSG(15562) : NLMSG(15570));
}

void DRestActivityHigh::ciSessionFeedBack(sessFeedbackState_t state)
{
    // The light is only noted here and drawn with the next figures, so after several quick changes
    // just the latest state appears. Its bit travels in the same mask as the RS_ bits and must
    // differ from them.
    lightsWanted = ciLightFor(state);
    figures.keep(DProgressClock::kLights);
}

void DRestActivityHigh::ciActionComplete()
{
    // The waiting figures go first, because a percentage among them would otherwise pull the bar
    // back from the 100 set below.
    if (const unsigned int waiting = figures.take()) showFigures(latest, waiting);
    if (percentBar) percentBar->setPosition(100);
    DRestActivityWindow::ciActionComplete();
}

void DRestActivityHigh::HandleSkipButton()
{
    // Nothing changes unless the skip is confirmed. Afterwards skipping stays set until the next
    // update with a name, where followRun ends it.
    if (ciSkipConfirmed(controller, name, 257)) {
        ciShowSkipping(buttons());
        skipping = bTrue;
    }
}

void DRestActivityHigh::followRun(const DcgRestoreStatus &status, unsigned int mask)
{
    if (mask & RS_FAILED) ciEnableButton(failedListButton, status.failed > 0);
    if (mask & RS_NAME) {
        // The full object name is the file space, path and name joined without separators:
        // "/home", "/docs" and "/a.txt" give "/home/docs/a.txt". It is renewed with every name,
        // even if the labels are not redrawn.
        std::string object = std::string(status.fileSpace) + status.path + status.name;
        utCopyText(currentObject, object.c_str());
        // An update with an empty name does not count as an object. The first real name enables
        // Stop, unless the run is already finished.
        if (status.name[0] && objectSeen == bFalse) {
            objectSeen = bTrue;
            if (finished == bFalse) ciEnableButton(stopButton, true);
        }
        // Ending the skip changes the buttons too, so it comes before the next line, which has the
        // final say on Skip.
        if (skipping == bTrue) endSkipping();
        ciEnableButton(skipButton, finished == bFalse && objectSeen == bTrue);
    }
    if (mask & RS_STATUS_TEXT) {
        // Waiting is recognised by comparing the status text with the catalogue message, so it
        // works only if the sender uses exactly that message. This comes after the name block, so
        // if both bits are set the status text decides about Skip.
        const bool waiting = strcmp(status.statusText, DGuiUtil::ciGetNLSMessage(NLMSG(15181))) == 0;
        ciEnableButton(skipButton, !waiting && objectSeen == bTrue && finished == bFalse);
    }
}

void DRestActivityHigh::showFigures(const DcgRestoreStatus &status, unsigned int mask)
{
    if (mask & RS_PROCESSED) ciShowCount(inspected, status.processed);
    if (mask & RS_RESTORED) ciShowCount(restored, status.restored);
    if (mask & RS_FAILED) ciShowCount(failed, status.failed);
    if (mask & RS_ELAPSED)
        elapsedTime->setTime(status.elapsedTime.hour, status.elapsedTime.min, status.elapsedTime.sec);
    if (mask & RS_PATH) {
        // The buffer has room for two names because file space and path are joined in it.
        char text[2 * DCG_STATUS_NAME_SIZE];
        ciPathText(status.fileSpace, status.path, text, sizeof text);
        path->setLabel(text);
    }
    if (mask & RS_NAME) name->setLabel(ciFileNameText(status.name));
    if (mask & RS_OBJECT_SIZE) ciShowSize(objectSize, status.objectSize);
    if (mask & RS_RATES) {
        // Both rates use the same byte count: the first against the transfer time alone, the
        // second against the whole elapsed time.
        ciShowRate(transferRate, status.bytes, status.transferTime);
        ciShowRate(aggregateRate, status.bytes, status.elapsed);
    }
    if (mask & RS_BYTES) ciShowSize(bytes, status.bytes);
    if (mask & RS_LAST_ERROR) lastError->setLabel(status.lastError);
    if (mask & RS_STATUS_TEXT) statusText->setLabel(status.statusText);
    // The reset comes before the percentage: with both bits set and a percentage of 40 the bar
    // ends at 40, while the reverse order would leave it at 0.
    if (mask & RS_PERCENT_RESET) percentBar->setPosition(0);
    if (mask & RS_PERCENT) percentBar->setPosition(status.percent);
    // The light comes from lightsWanted and not from the status, since session feedback arrives
    // apart from the updates.
    if ((mask & DProgressClock::kLights) && indicator) indicator->setState(lightsWanted);
}

DRestActivityHigh *DRestActivityHigh::ciCreateRestActivityHigh(MotifComponent *, MotifComponent *)
{
    MotifApplication *app = gSoup.application;
    if (!app) return nullptr;
    auto *window = new DRestActivityHigh(app, app);
    if (!window) return nullptr;
    // The captions are set before the window is shown; ciAdjustNLS can then fit them to the
    // operation.
    window->ciMakeWindowNLS();
    window->manageAtPosition("RestoreHigh");
    return window;
}

void DRestActivityHigh::less_cb(Widget, void *clientData, void *)
{
    // The window only asks for the smaller view and does not touch itself after the request, as
    // the controller may replace it in response.
    static_cast<DRestActivityHigh *>(clientData)->inform(INFORM_ACTIVITY_LESS, nullptr);
}
