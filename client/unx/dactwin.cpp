// The backup family of progress windows, the display clock they share with the restore family, and the
// failed-objects list. Each update sets the buttons its mask's bits concern; on the display clock's tick it
// draws the figures noted since the last drawing, then brings the display up to date and processes what the
// user did meanwhile; a window that its controller replaces from inside that processing (the detail switch)
// is deleted only once its own update has returned, so that the update's answer still comes from the window
// that received it.
#include "client/unx/dactwin.h"
#include "client/unx/dactpanel.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/dcursor.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dlistbox.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motfixlabel.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motscroll.h"
#include "common/ba/pathstr.h"
#include "common/nls/nlmsg.h"
#include "common/ut/linklist.h"
#include "common/ut/numfmt.h"
#include "common/ut/strutil.h"
#include <Xm/Xm.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// kContinue and kStop are what an update answers to its caller. kSkipConfirmed is the controller's
// reply to INFORM_SKIP_OBJECT that counts as a yes; with a different reply no skip takes place.
constexpr int kContinue = 140, kStop = 101, kSkipConfirmed = 159;

// A framed panel of the detailed window.
MotifLineForm *panel(MotifLineForm *form, const char *name, char orientation)
{
    // The panel joins the parent form before it is returned, so callers can nest this call in an
    // argument list and fill the result at once. Arranging it is left to whoever fills it.
    auto *p = new MotifLineForm(form, name, orientation, 4);
    *form += p;
    p->setShadowThickness(1);
    return p;
}

} // namespace

constexpr int kRed = 4;

// The order is tied to ciLightFor, whose result is the index of the picture: 1 receives, 2 sends.
// Reordering one without the other shows the wrong direction.
const char *const ciTransferLights[3] = {"lightneu", "lightrcv", "lightsnd"};

void ciBusyCursor(vrBool_t on)
{
    if (gSoup.cursor) gSoup.cursor->ciSpinCursor(on);
}

void ciEnableButton(MotifButton *button, bool on)
{
    // DActivityLow leaves skipButton null, so the null test here and in ciRelabelButton lets the
    // ciShow functions below serve windows with and without a Skip button.
    if (button) DGuiUtil::ciDisEnableButton(button, on ? 1 : 0);
}

void ciRelabelButton(MotifButton *button, int message)
{
    if (button) button->setText(message);
}

// Used both when the run completes and when ciSetState carries a finished state into a newly made
// window. The relabelled Stop button keeps its callback: HandleStopButton tells closing from
// stopping by the finished flag, not by the text.
void ciShowRunEnded(const DRunButtons &b)
{
    ciBusyCursor(bFalse);
    ciRelabelButton(b.stop, NLMSG(15021));
    ciEnableButton(b.stop, true);
    ciRelabelButton(b.skip, b.skipText);
    ciEnableButton(b.skip, false);
}

void ciShowStopping(const DRunButtons &b)
{
    ciRelabelButton(b.stop, NLMSG(15023));
    ciEnableButton(b.stop, false);
    ciEnableButton(b.skip, false);
    ciBusyCursor(bTrue);
}

void ciShowSkipping(const DRunButtons &b, bool busy)
{
    ciRelabelButton(b.skip, NLMSG(15025));
    ciEnableButton(b.stop, false);
    ciEnableButton(b.skip, false);
    if (busy) ciBusyCursor(bTrue);
}

// Skip gets its run text back but not its sensitivity. The caller decides that, as endSkipping
// does from the finished flag.
void ciShowSkipEnded(const DRunButtons &b)
{
    ciBusyCursor(bFalse);
    ciRelabelButton(b.stop, b.stopText);
    ciEnableButton(b.stop, true);
    ciRelabelButton(b.skip, b.skipText);
}

// The name is copied into a buffer of size bytes, so the controller gets its own copy and not the
// label's text. A null label sends an empty text, and a null controller counts as not confirmed.
bool ciSkipConfirmed(DcgBaseController *controller, MotifLabel *name, size_t size)
{
    std::vector<char> shown(size);
    utCopyText(shown, name ? name->getLabel() : "");
    return controller && controller->cgListenToInforms(INFORM_SKIP_OBJECT, shown.data()) == kSkipConfirmed;
}

// A count and not a flag, because an event processed here can lead to another update of the same
// window. A nested update takes it from 1 to 2 and back to 1, so the outer one still sees itself
// as running. The reference points into the window, which therefore has to live until the
// decrement; ciDestroyProgressWindow ensures that by only marking a window whose count is not
// zero.
void ciProcessUpdate(MotifComponent *window, MotifApplication *app, int &updating)
{
    ++updating;
    // A window without a widget has no display to ask for, since XtDisplay needs a valid widget.
    if (window->getWidget()) MotifDrawExposed(XtDisplay(window->getWidget()));
    if (app) app->ProcessAllEventsAndReturn();
    --updating;
}

MotifLabel *ciAddValueLabel(MotifLineForm *form, const char *name, const char *text, char alignment)
{
    auto *label = new MotifLabel(form, name, text, alignment);
    *form += label;
    return label;
}

MotifLabel *ciAddTitleLabel(MotifLineForm *form, int message)
{
    auto *label = new MotifLabel(form, "", message, 'R');
    *form += label;
    return label;
}

MotifPushButton *ciAddFailedRow(MotifLineForm *values, MotifLabel *&count, int buttonMessage,
                                void (*callback)(Widget, void *, void *), void *data, MotifApplication *app)
{
    // addRowForm hands the new row back through the reference, so the pointer is null until the
    // next line has run.
    MotifLineForm *row = nullptr;
    values->addRowForm(row, "failed row");
    count = ciAddValueLabel(row, "failed", "0", 'L');
    count->setForegroundColor(app->getPixelForIndex(kRed));
    row->addCharSpace(1);
    auto *button = new MotifPushButton(row, "res20211", buttonMessage, callback, data);
    *row += button;
    row->addCharSpace(1);
    row->Arrange('R', -2);
    // The list has nothing to show yet. followRun makes the button sensitive when an update
    // reports a failed count other than zero.
    ciEnableButton(button, false);
    return button;
}

// Both column forms are made here but not arranged, because the caller still has to fill them.
// ciArrangeColumns finishes a single pair; DActivityHigh puts two pairs in one row and arranges
// the four columns itself.
void ciAddColumns(MotifLineForm *row, MotifLineForm *&titles, MotifLineForm *&values)
{
    row->addColumnForm(titles, "titles");
    row->addCharSpace(1);
    row->addColumnForm(values, "values");
}

// The columns are laid out before the row that contains them, so that the row is placed around
// finished columns.
void ciArrangeColumns(MotifLineForm *row, MotifLineForm *titles, MotifLineForm *values, int spacing)
{
    titles->Arrange(-1);
    values->Arrange(-1);
    row->Arrange('R', spacing);
}

void ciShowCount(MotifLabel *label, uint32_t count)
{
    if (!label) return;
    // The largest count, 4294967295, has 10 digits, or 13 characters with thousands separators, so
    // 20 bytes hold it and the terminator.
    char field[20];
    const char *text = numFormatUint32ToString(count, field, sizeof field, 0);
    label->setLabel(text ? text : "");
}

// File space "/home" and path "/docs/a" give "/home/docs/a". Null parts count as empty, and text
// beyond size - 1 bytes is cut before the shortening. The size must be at least 1, because out[0]
// is read after the first snprintf.
void ciPathText(const char *fileSpace, const char *path, char *out, size_t size)
{
    snprintf(out, size, "%s%s", fileSpace ? fileSpace : "", path ? path : "");
    if (!out[0]) snprintf(out, size, "/");
    strCompressPathName(out, 80);
}

void ciShowRate(MotifLabel *label, vrUint64_t bytes, double microseconds)
{
    if (!label) return;
    // The rate starts as an empty string, so the text is well formed even if the conversion writes
    // nothing. At most 95 characters of rate plus the 7 of the unit and the terminator make 103
    // bytes, which fit into 112.
    char rate[96] = "", text[112];
    numCalcXferRate(bytes, microseconds, rate);
    snprintf(text, sizeof text, "%s Kb/sec", rate);
    label->setLabel(text);
}

void ciShowSize(MotifLabel *label, vrUint64_t bytes)
{
    if (!label) return;
    char text[64];
    const char *size = numFormatUint64ToMegKB(bytes, text, 8);
    label->setLabel(size ? size : "");
}

// The result points into the argument and lives no longer than it does. "//a/b" gives "a/b", a
// name made up of slashes gives an empty text, and so does null.
const char *ciFileNameText(const char *name)
{
    if (!name) return "";
    while (*name == '/') ++name;
    return name;
}

void ciRedirectHelp(const char *from, const char *to)
{
    // The cast yields null both when there is no help object and when it is of another type; the
    // redirection is then silently left out.
    if (auto *help = dynamic_cast<DUnxHelp *>(gSoup.help)) help->RedirectHook(from, to);
}

int ciLightFor(sessFeedbackState_t state)
{
    switch (state) {
    case sessFeedbackSend: return 2;
    case sessFeedbackRecv: return 1;
    default: return 0;
    }
}

// ---- The display clock

namespace {

// The clocks of the progress windows that exist, for the yield hook's tick.
std::vector<DProgressClock *> &liveClocks()
{
    // A static inside the function is constructed on first use, so the list exists before the
    // first clock registers, whatever the order in which other statics are set up.
    static std::vector<DProgressClock *> clocks;
    return clocks;
}

} // namespace

DProgressClock::DProgressClock(void (*showFn)(void *), void *owner) : show(showFn), window(owner)
{
    liveClocks().push_back(this);
}

// Unregistering keeps showAllWaiting from calling show with a window that no longer exists. This
// is also why the clock cannot be copied: a copy would not be in the list.
DProgressClock::~DProgressClock()
{
    std::vector<DProgressClock *> &clocks = liveClocks();
    clocks.erase(std::remove(clocks.begin(), clocks.end(), this), clocks.end());
}

// The fields are recorded before the clock is asked, so an update that comes too early loses
// nothing. Masks 0x1 and then 0x4 leave 0x5 waiting for the next drawing.
bool DProgressClock::note(unsigned int fields)
{
    waiting |= fields;
    return clock.due();
}

// The mask is cleared before the caller draws, so fields noted during the drawing stay for the
// next one.
unsigned int DProgressClock::take()
{
    const unsigned int fields = waiting;
    waiting = 0;
    return fields;
}

void DProgressClock::showAllWaiting()
{
    // A drawing may make or remove no window: the list is read by index and stays as it is meanwhile.
    std::vector<DProgressClock *> &clocks = liveClocks();
    // The show function has to call take itself, as drawWaiting does; otherwise the same fields
    // would be drawn again at the next tick.
    for (size_t i = 0; i < clocks.size(); ++i)
        if (clocks[i]->waiting && clocks[i]->show) clocks[i]->show(clocks[i]->window);
}

// ---- The family's base

DActivityWindow::DActivityWindow(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res20200"), controller(nullptr), stopRequested(0), finished(0), skipping(0),
      stopButton(nullptr), skipButton(nullptr), actionArea(getActionArea()), application(app), workForm(getForm()),
      updating(0), doomed(0)
{
    // The clock member has already registered itself at this point, before the derived constructor
    // has made its labels. Its waiting mask is still 0, so showAllWaiting passes the window over.
    if (workForm) workForm->setResizePolicy(1);
    setApplicationModal();
    setTitel(NLMSG(15170));
    DUnxHelp::InstallHelpCallback(getWidget());
}

DActivityWindow::~DActivityWindow() {}

// The snapshot is stored before the clock is asked, so a later tick finds the newest one. Fields
// noted by earlier updates are drawn with the values of this last snapshot, so a snapshot must be
// complete and not just valid in the fields of its own mask. When the clock is not due, the update
// answers without drawing or processing events.
int DActivityWindow::ciUpdateBackupStatus(DcgBackupStatus status, unsigned int mask)
{
    followRun(status, mask);
    latest = status;
    if (!figures.note(mask)) return answer();
    showFigures(latest, figures.take());
    // The window may be deleted inside this call, so no member may be used after it.
    return finishUpdate();
}

void DActivityWindow::followRun(const DcgBackupStatus &, unsigned int) {}

void DActivityWindow::showFigures(const DcgBackupStatus &, unsigned int) {}

// Reached from showAllWaiting. It draws without processing events or answering, so a doomed window
// is not deleted here and the list of clocks stays unchanged during the loop.
void DActivityWindow::drawWaiting(void *window)
{
    auto *self = static_cast<DActivityWindow *>(window);
    self->showFigures(self->latest, self->figures.take());
}

DRunButtons DActivityWindow::buttons() const { return {stopButton, skipButton, NLMSG(15156), NLMSG(15158)}; }

void DActivityWindow::ciActionComplete()
{
    // The last updates of a run may have come before the clock was due; without this drawing their
    // figures would stay off the screen until a later tick.
    if (const unsigned int waiting = figures.take()) showFigures(latest, waiting);
    ciShowRunEnded(buttons());
    // From now on a press of the same button sends INFORM_ACTIVITY_CLOSE and no stop request.
    finished = 1;
}

// The window to destroy is the argument, which may be the receiver itself. A caller must not use
// that window afterwards, whether it is already deleted or only marked.
int DActivityWindow::ciDestroyActivityView(DActivityWindow *window) { return ciDestroyProgressWindow(window); }

void DActivityWindow::ciAdjustNLS(cliFuncState_t) {}

void DActivityWindow::ciSessionFeedBack(sessFeedbackState_t) {}

DActivStatusVariables DActivityWindow::ciGetState() { return {stopRequested, finished, skipping}; }

// Meant for a window just created in place of another: its buttons still show the run texts, so
// the flags alone would not be visible. A skip carried over ends in the new window at the next
// update with BS_FILE_NAME. In a small window, where Skip is null, the display calls change just
// Stop.
void DActivityWindow::ciSetState(DActivStatusVariables state)
{
    stopRequested = state.stopRequested;
    finished = state.finished;
    skipping = state.skipping;
    if (finished) ciShowRunEnded(buttons());
    if (skipping) ciShowSkipping(buttons());
}

void DActivityWindow::inform(unsigned short code, void *data)
{
    // The controller is set after creation, so a button pressed before that has no effect.
    if (controller) controller->cgListenToInforms(code, data);
}

// This base version ignores the controller's reply and leaves the skipping flag alone.
// DActivityHigh overrides it with one that waits for a confirmation.
void DActivityWindow::HandleSkipButton()
{
    char empty[1] = "";
    inform(INFORM_SKIP_OBJECT, empty);
}

// One button with two meanings. While the run goes on, a press sets stopRequested, which answer
// hands to the engine, and finished, which keeps Skip from being enabled again. Once finished is
// set, a press asks the controller to close the window.
void DActivityWindow::HandleStopButton()
{
    if (finished) {
        inform(INFORM_ACTIVITY_CLOSE, nullptr);
        return;
    }
    stopRequested = 1;
    finished = 1;
    ciShowStopping(buttons());
    if (application) application->Update(1);
}

void DActivityWindow::endSkipping()
{
    skipping = 0;
    ciShowSkipEnded(buttons());
    // After a Stop or the end of the run there is no further object to skip, so Skip then stays
    // insensitive.
    ciEnableButton(skipButton, !finished);
}

void DActivityWindow::sendFailedList() { inform(INFORM_FAILED_LIST, nullptr); }

// Reading the request also clears it: after one press of Stop the next answer is 101 and the one
// after it 140 again.
int DActivityWindow::answer()
{
    if (!stopRequested) return kContinue;
    stopRequested = 0;
    return kStop;
}

int DActivityWindow::finishUpdate()
{
    ciProcessUpdate(this, application, updating);
    // The answer is taken before the deletion, because it reads and clears a member. In nested
    // updates the inner one still finds updating at 1 and leaves the deletion to the outermost.
    const int answered = answer();
    if (doomed && !updating) delete this;
    return answered;
}

void DActivityWindow::stop_cb(Widget, void *clientData, void *)
{
    static_cast<DActivityWindow *>(clientData)->HandleStopButton();
}

void DActivityWindow::skip_cb(Widget, void *clientData, void *)
{
    static_cast<DActivityWindow *>(clientData)->HandleSkipButton();
}

// ---- The small window

DActivityLow::DActivityLow(MotifComponent *parent, MotifApplication *app)
    : DActivityWindow(parent, app), failedListButton(nullptr), failedCount(nullptr), failedTitle(nullptr),
      statusText(nullptr), statusTitle(nullptr), objectLabel(nullptr), objectTitle(nullptr)
{
    // The small window has no Skip button, so skipButton keeps the null of the base constructor
    // and the shared button functions pass over it.
    actionArea->AddButton("res20224", NLMSG(15155), more_cb, this, 0);
    stopButton = actionArea->AddButton("", DGuiUtil::ciGetNLSMessage(NLMSG(15156)), stop_cb, this, 1);
    actionArea->setDefaultButton(1);
    actionArea->Arrange();

    // The braces fill the structures by position, and their fields largely share a type. Two
    // messages or two labels in the wrong order would compile and show up in the wrong place.
    ciBuildSummaryRow(workForm, {"DActivityLow", NLMSG(15159), NLMSG(15168), NLMSG(15174), NLMSG(15171)},
                      view_failed_cb, this, app,
                      {objectTitle, failedTitle, statusTitle, objectLabel, failedCount, failedListButton, statusText});
    workForm->Arrange('C', 0);
    setWMStyle(0, -1, -1, -1);
}

DActivityLow::~DActivityLow() {}

void DActivityLow::ciMakeWindowNLS()
{
    setTitel(NLMSG(15170));
    // The object title changes here from message 15159, given at construction, to 15157. The other
    // texts are set to the messages they already have.
    objectTitle->setLabel(NLMSG(15157));
    failedTitle->setLabel(NLMSG(15168));
    statusTitle->setLabel(NLMSG(15174));
    failedListButton->setText(NLMSG(15171));
}

void DActivityLow::ciAdjustNLS(cliFuncState_t operation)
{
    // The switch works on int so that the plain value 2 can stand among the enumerators; it gets
    // the backup texts. An operation not listed leaves the title and the help redirection as they
    // are.
    switch (static_cast<int>(operation)) {
    case cliFuncBackup:
    case cliFuncSelective:
    case 2:
        setTitel(NLMSG(15170));
        // Equal names clear the redirection, so help does not stay on the page that an earlier
        // archive or archive delete selected.
        ciRedirectHelp("res20200", "res20200");
        break;
    case cliFuncArchive:
        setTitel(NLMSG(15195));
        ciRedirectHelp("res20200", "res22200");
        break;
    case cliFuncArchiveDelete:
        setTitel(NLMSG(15197));
        ciRedirectHelp("res20200", "res25100");
        break;
    default: break;
    }
}

void DActivityLow::followRun(const DcgBackupStatus &status, unsigned int mask)
{
    if (mask & BS_FAILED) ciEnableButton(failedListButton, status.failed != 0);
    // A file name in the mask marks the next object, even though this window does not show that
    // name. A skip can be pending here although there is no Skip button, because ciSetState
    // carries it over from the detailed window.
    if ((mask & BS_FILE_NAME) && skipping) endSkipping();
}

void DActivityLow::showFigures(const DcgBackupStatus &status, unsigned int mask)
{
    if (mask & BS_FAILED) ciShowCount(failedCount, status.failed);
    // The object shown in the small window is the file space alone, without path or file name.
    if (mask & BS_FILE_SPACE) objectLabel->setLabel(status.fileSpace);
    if (mask & BS_STATUS_TEXT) statusText->setLabel(status.statusText);
}

void DActivityLow::HandleFailedViewButton() { sendFailedList(); }

DActivityLow *DActivityLow::ciCreateActivityLow(MotifComponent *, MotifComponent *)
{
    MotifApplication *app = gSoup.application;
    if (!app) return nullptr;
    auto *window = new DActivityLow(app, app);
    if (!window) return nullptr;
    // The texts are set before the window is managed, so that it first appears with them. The
    // controller is still null when the window is returned.
    window->ciMakeWindowNLS();
    window->manageAtPosition("ActivityLow");
    return window;
}

void DActivityLow::more_cb(Widget, void *clientData, void *)
{
    static_cast<DActivityLow *>(clientData)->inform(INFORM_ACTIVITY_MORE, nullptr);
}

void DActivityLow::view_failed_cb(Widget, void *clientData, void *)
{
    static_cast<DActivityLow *>(clientData)->HandleFailedViewButton();
}

// ---- The detailed window

namespace {

// Title indexes of DActivityHigh::titles.
enum {
    // The order must match the messages array in ciMakeWindowNLS: tFailed is 11, and entry 11
    // there is message 15168. A new title needs an entry in both and a larger titles array;
    // tStatus, at 14, is the last of the 15.
    tPath,
    tName,
    tElapsed,
    tRate,
    tAggregate,
    tBytes,
    tCompression,
    tInspected,
    tBackedUp,
    tUpdated,
    tRebound,
    tFailed,
    tLastError,
    tExpired,
    tStatus
};

// The times panel of the detailed window.
constexpr DTimesLayout kTimes{"DActivityHigh left",
                              "DActivityHigh left table",
                              "DActivityHigh right",
                              "elapsedTime",
                              0,
                              "---------------",
                              "transferBytes",
                              NLMSG(15161),
                              NLMSG(15174),
                              NLMSG(15163),
                              NLMSG(15173),
                              NLMSG(15164),
                              NLMSG(15165)};

} // namespace

DActivityHigh::DActivityHigh(MotifComponent *parent, MotifApplication *app)
    : DActivityWindow(parent, app), compression(nullptr), pathLabel(nullptr), fileNameLabel(nullptr),
      elapsedTime(nullptr), objectSize(nullptr), statusText(nullptr), transferRate(nullptr), aggregateRate(nullptr),
      bytesTransferred(nullptr), inspected(nullptr), backedUp(nullptr), failed(nullptr), expired(nullptr),
      updated(nullptr), rebound(nullptr), lastError(nullptr), objectProgress(nullptr), titles{},
      failedListButton(nullptr), transferLights(nullptr)
{
    actionArea->AddButton("res20225", NLMSG(15154), less_cb, this, 0);
    stopButton = actionArea->AddButton("res20218", NLMSG(15156), stop_cb, this, 1);
    skipButton = actionArea->AddButton("res20217", NLMSG(15158), skip_cb, this, 0);
    actionArea->AddButton("res20200", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    actionArea->setDefaultButton(1);
    actionArea->Arrange();

    // Times, rates and the transfer lights.
    ciBuildTimesPanel(panel(workForm, "DActivityHigh upper", 'R'), kTimes, app,
                      {titles[tElapsed], titles[tStatus], titles[tRate], titles[tAggregate], titles[tBytes],
                       elapsedTime, statusText, transferLights, transferRate, aggregateRate, bytesTransferred,
                       &titles[tCompression], &compression});

    // The counts and the last error.
    MotifLineForm *work = panel(workForm, "workArea", 'R');
    // Titles and values are paired by their position in neighbouring columns, so all four columns
    // need the same number of rows in matching order. There are five: inspected, backed up,
    // expired, failed and last error. The failed row with its button counts as one.
    MotifLineForm *countTitles = nullptr, *counts = nullptr, *moreTitles = nullptr, *moreCounts = nullptr;
    ciAddColumns(work, countTitles, counts);
    work->addCharSpace(2);
    ciAddColumns(work, moreTitles, moreCounts);
    titles[tInspected] = ciAddTitleLabel(countTitles, NLMSG(15166));
    titles[tBackedUp] = ciAddTitleLabel(countTitles, NLMSG(15167));
    titles[tExpired] = ciAddTitleLabel(countTitles, NLMSG(15169));
    titles[tFailed] = ciAddTitleLabel(countTitles, NLMSG(15168));
    titles[tLastError] = ciAddTitleLabel(countTitles, NLMSG(15172));
    inspected = ciAddValueLabel(counts, "inspected", "0", 'L');
    backedUp = ciAddValueLabel(counts, "backedUp", "0", 'L');
    expired = ciAddValueLabel(counts, "Inactive", "0", 'L');
    failedListButton = ciAddFailedRow(counts, failed, NLMSG(15171), view_failed_cb, this, app);
    // The long text is there for its width. The label is created with it, then kept from
    // recomputing its size, and only then blanked, so later messages appear in a field of constant
    // width. Blanking it first would fix the width at a single space.
    lastError = ciAddValueLabel(counts, "lastErrorMessage", "this is a very very very long error message", 'L');
    lastError->allowRecomputeSize(0);
    lastError->setLabel(" ");
    lastError->setForegroundColor(app->getPixelForIndex(kRed));
    titles[tUpdated] = ciAddTitleLabel(moreTitles, NLMSG(15175));
    titles[tRebound] = ciAddTitleLabel(moreTitles, NLMSG(15176));
    // Three blank rows bring this column to five, like its neighbours, so that updated and rebound
    // stand level with the first two counts. The values column gets the same three below.
    ciAddValueLabel(moreTitles, "", " ", 'R');
    ciAddValueLabel(moreTitles, "", " ", 'R');
    ciAddValueLabel(moreTitles, "", " ", 'R');
    updated = ciAddValueLabel(moreCounts, "updated", "0", 'L');
    rebound = ciAddValueLabel(moreCounts, "rebound", "0", 'L');
    ciAddValueLabel(moreCounts, "", " ", 'L');
    ciAddValueLabel(moreCounts, "", " ", 'L');
    ciAddValueLabel(moreCounts, "", " ", 'L');
    // As in ciArrangeColumns, the columns come before their row, here with two pairs at once.
    for (MotifLineForm *column : {countTitles, counts, moreTitles, moreCounts}) column->Arrange(-1);
    work->Arrange('R', 2);

    // The current object.
    ciBuildObjectPanel(panel(workForm, "DActivityHigh lower", 'R'),
                       {NLMSG(15159), NLMSG(15160), "progress row", "fileSizeScale", 2},
                       {titles[tPath], titles[tName], pathLabel, fileNameLabel, objectProgress, objectSize});
    workForm->Arrange('C', 2);
}

DActivityHigh::~DActivityHigh() {}

void DActivityHigh::ciMakeWindowNLS()
{
    setTitel(NLMSG(15170));
    constexpr int messages[15] = {NLMSG(15159), NLMSG(15160), NLMSG(15161), NLMSG(15163), NLMSG(15173),
                                  NLMSG(15164), NLMSG(15165), NLMSG(15166), NLMSG(15167), NLMSG(15175),
                                  NLMSG(15176), NLMSG(15168), NLMSG(15172), NLMSG(15169), NLMSG(15174)};
    // The array starts out all null, so a title that was not built is passed over.
    for (int i = 0; i < 15; ++i)
        if (titles[i]) titles[i]->setLabel(messages[i]);
    failedListButton->setText(NLMSG(15171));
}

// Has to run after ciMakeWindowNLS, which would put back the backup texts. The backed-up row
// serves three operations: its title is 15167 for a backup, 15194 for an archive and 15196 for an
// archive delete.
void DActivityHigh::ciAdjustNLS(cliFuncState_t operation)
{
    switch (static_cast<int>(operation)) {
    case cliFuncBackup:
    case cliFuncSelective:
    case 2:
        setTitel(NLMSG(15170));
        titles[tBackedUp]->setLabel(NLMSG(15167));
        ciRedirectHelp("res20200", "res20200");
        break;
    case cliFuncArchive:
        setTitel(NLMSG(15195));
        titles[tBackedUp]->setLabel(NLMSG(15194));
        ciRedirectHelp("res20200", "res22200");
        break;
    case cliFuncArchiveDelete:
        setTitel(NLMSG(15197));
        titles[tBackedUp]->setLabel(NLMSG(15196));
        ciRedirectHelp("res20200", "res25100");
        // followRun keeps Skip off afterwards, because it also checks the operation when a status
        // text arrives.
        ciEnableButton(skipButton, false);
        break;
    default: break;
    }
}

// The picture is only remembered here and drawn with the next waiting figures. If the state
// changes several times between two drawings, just the last one is seen. kLights is a bit outside
// the snapshot's fields, so it can travel in the same mask.
void DActivityHigh::ciSessionFeedBack(sessFeedbackState_t state)
{
    lightsWanted = ciLightFor(state);
    figures.keep(DProgressClock::kLights);
}

void DActivityHigh::ciActionComplete()
{
    // The waiting figures must be drawn before the bar is set to 100, because a waiting BS_PERCENT
    // or BS_PERCENT_RESET would move it back. The base method called last then finds nothing
    // waiting and draws nothing a second time.
    if (const unsigned int waiting = figures.take()) showFigures(latest, waiting);
    if (objectProgress) objectProgress->setPosition(100);
    DActivityWindow::ciActionComplete();
}

void DActivityHigh::HandleSkipButton()
{
    // Without a confirmation nothing changes. After one, skipping stays set until followRun sees
    // the next file name. The 256 is the size of the buffer for the name.
    if (ciSkipConfirmed(controller, fileNameLabel, 256)) {
        ciShowSkipping(buttons());
        skipping = 1;
    }
}

void DActivityHigh::followRun(const DcgBackupStatus &status, unsigned int mask)
{
    if (mask & BS_FAILED) ciEnableButton(failedListButton, status.failed != 0);
    if ((mask & BS_FILE_NAME) && skipping) endSkipping();
    // A status text is what makes Skip sensitive during a run, except in an archive delete or once
    // the window is finished.
    if (mask & BS_STATUS_TEXT) ciEnableButton(skipButton, status.operation != cliFuncArchiveDelete && !finished);
}

void DActivityHigh::showFigures(const DcgBackupStatus &status, unsigned int mask)
{
    if (mask & BS_INSPECTED) ciShowCount(inspected, status.inspected);
    if (mask & BS_EXPIRED) ciShowCount(expired, status.expired);
    if (mask & BS_BACKED_UP) ciShowCount(backedUp, status.backedUp);
    // The deleted count takes the backed-up count's place only where it is the run's count: a full redisplay
    // of a backup or an archive sets both bits and must keep showing what was backed up.
    if ((mask & BS_DELETED) && status.operation == cliFuncArchiveDelete) ciShowCount(backedUp, status.deleted);
    if (mask & BS_FAILED) ciShowCount(failed, status.failed);
    if (mask & BS_UPDATED) ciShowCount(updated, status.updated);
    if (mask & BS_REBOUND) ciShowCount(rebound, status.rebound);
    if (mask & BS_ELAPSED)
        elapsedTime->setTime(status.elapsedClock.hour, status.elapsedClock.min, status.elapsedClock.sec);
    if (mask & BS_PATH) {
        // Room for a file space and a path of up to DCG_STATUS_NAME_SIZE bytes together;
        // ciPathText cuts what goes beyond.
        char text[2 * DCG_STATUS_NAME_SIZE];
        ciPathText(status.fileSpace, status.path, text, sizeof text);
        pathLabel->setLabel(text);
    }
    if (mask & BS_FILE_NAME) fileNameLabel->setLabel(ciFileNameText(status.fileName));
    if (mask & BS_OBJECT_SIZE) ciShowSize(objectSize, status.objectSize);
    if (mask & BS_RATES) {
        // Both rates divide the same byte count, the first by the time spent transferring and the
        // second by the whole elapsed time. When the elapsed time is twice the transfer time, the
        // aggregate rate is half the transfer rate.
        ciShowRate(transferRate, status.bytesTransferred, status.transferTime);
        ciShowRate(aggregateRate, status.bytesTransferred, status.elapsed);
    }
    if (mask & BS_BYTES) ciShowSize(bytesTransferred, status.bytesTransferred);
    if (mask & BS_COMPRESSION) {
        char text[32];
        // The cap at 999 keeps the number in its three columns: 7 is shown as "  7 %" and 1500 as
        // "999 %".
        snprintf(text, sizeof text, "%3d %%", status.compression > 999 ? 999 : status.compression);
        compression->setLabel(text);
    }
    // The reset comes first, because one drawing can collect both bits from different updates; the
    // bar then ends at the current percentage and not at 0.
    if (mask & BS_PERCENT_RESET) objectProgress->setPosition(0);
    if (mask & BS_PERCENT) objectProgress->setPosition(static_cast<int>(status.objectPercent));
    if (mask & BS_LAST_ERROR) lastError->setLabel(status.lastError);
    if (mask & BS_STATUS_TEXT) statusText->setLabel(status.statusText);
    if ((mask & DProgressClock::kLights) && transferLights) transferLights->setState(lightsWanted);
}

void DActivityHigh::HandleFailedViewButton() { sendFailedList(); }

DActivityHigh *DActivityHigh::ciCreateActivityHigh(MotifComponent *, MotifComponent *)
{
    MotifApplication *app = gSoup.application;
    if (!app) return nullptr;
    auto *window = new DActivityHigh(app, app);
    if (!window) return nullptr;
    window->ciMakeWindowNLS();
    window->manageAtPosition("ActivityHigh");
    return window;
}

void DActivityHigh::less_cb(Widget, void *clientData, void *)
{
    static_cast<DActivityHigh *>(clientData)->inform(INFORM_ACTIVITY_LESS, nullptr);
}

void DActivityHigh::view_failed_cb(Widget, void *clientData, void *)
{
    static_cast<DActivityHigh *>(clientData)->HandleFailedViewButton();
}

// ---- The failed objects

DFailedListView::DFailedListView(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "DBaseWindow"), controller(nullptr), listBox(nullptr)
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("CLOSEBUTTON", NLMSG(15901), close_cb, this, 1);
    buttons->setDefaultButton(0);
    buttons->Arrange();
    MotifLineForm *form = getForm();
    const int character = app->getAverageCharWidth();
    // The width is the sum of the two columns added below, 40 and 2 characters. With an average
    // character of 7 pixels the box is 294 wide and the columns 280 and 14.
    listBox = new DReasonListBox(form, "FailedListView", app, 42 * character, -1);
    *form += listBox;
    char title[DCG_COLUMN_TITLE_SIZE];
    snprintf(title, sizeof title, "%s", DGuiUtil::ciGetNLSMessage(NLMSG(15902)));
    listBox->ciAddColHeader(
        new DcgColHeadItem(title, static_cast<unsigned>(40 * character), sortTypeAscending, COL_REASON, 1));
    snprintf(title, sizeof title, "%s", DGuiUtil::ciGetNLSMessage(NLMSG(15903)));
    listBox->ciAddColHeader(
        new DcgColHeadItem(title, static_cast<unsigned>(2 * character), sortTypeAscending, COL_NAME, 1));
    listBox->ciForceSizeRecalc();
    form->Arrange('C', 0);
    setWMStyle(1, 0, 0, 0);
    setApplicationModal();
    setTitel(NLMSG(15900));
}

DFailedListView::~DFailedListView() {}

// The controller is told while the window still exists but is already hidden. The window deletes
// itself, so it must have been created with new, as ciCreateListView does, and must not be used
// after this call.
int DFailedListView::ciDestroyListView()
{
    unmanage();
    if (controller) controller->cgListenToInforms(INFORM_FAILED_LIST_CLOSED, nullptr);
    delete this;
    return 1;
}

int DFailedListView::ciInitListView(LinkedList_t *list)
{
    // Without a list the window simply stays empty; that is not reported as an error.
    if (!list) return 1;
    for (llNode_t *item = list->llGetNextItem(list, nullptr); item; item = list->llGetNextItem(list, item))
        ciInsertItemToListView(static_cast<FailedObjInfo *>(list->llGetData(list, item)));
    // Sizes and display are brought up to date once, after all rows are in. A row added singly
    // through ciInsertItemToListView gets neither of these calls.
    listBox->ciForceSizeRecalc();
    listBox->Refresh();
    return 1;
}

int DFailedListView::ciInsertItemToListView(FailedObjInfo *info)
{
    // A list node without data adds no row, and the answer is 1 all the same.
    if (info && listBox) listBox->ciAddItemToEnd(info, bFalse);
    return 1;
}

DFailedListView *DFailedListView::ciCreateListView(MotifComponent *, MotifComponent *)
{
    MotifApplication *app = gSoup.application;
    if (!app) return nullptr;
    auto *window = new DFailedListView(app, app);
    if (!window) return nullptr;
    window->manageAt("FailedListView");
    return window;
}

void DFailedListView::close_cb(Widget, void *clientData, void *)
{
    static_cast<DFailedListView *>(clientData)->ciDestroyListView();
}
