// The progress windows of a backup, archive or archive delete: the small window (object, failed count, status)
// and the detailed one (times, rates, counts, the last error, the current object with its progress, the
// transfer lights), both shown application-modal while the engine runs, and the list of the objects that
// failed. The activity controller creates them, switches between them carrying the Stop and Skip state over,
// and hands them snapshots with the mask of the fields that changed. The buttons follow every update at once;
// the figures are drawn on the window's display clock (DProgressClock), and on the same tick the update
// processes the pending X events, so that Stop, Skip, the failed list and the switch act between two engine
// callbacks. An update answers 101 once after Stop was pressed, else 140. Buttons reach the controller
// through informs.
#pragma once
#include "client/comgui/dcgsnap.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dprogview.h"
#include "client/unx/motif/motapp.h"
#include "common/com/sessobj.h"

class DReasonListBox;
class MotifButton;
class MotifDialogBoxActionArea;
class MotifFixedLabel;
class MotifLabel;
class MotifMultiIcon;
class MotifPushButton;
class MotifScale;
class MotifTimeDisplay;
struct LinkedList_t;

// What survives the switch between the two windows.
struct DActivStatusVariables {
    uint32_t stopRequested; // Stop was pressed and the engine has not been told yet
    uint32_t finished;      // Stop was pressed or the run completed
    uint32_t skipping;      // a confirmed Skip waits for the next object
};

// The Stop and Skip buttons of a progress window (Skip null in a small window) and the texts its family gives
// them while the run goes on.
struct DRunButtons {
    MotifButton *stop;
    MotifButton *skip;
    int stopText;
    int skipText;
};

// The display clock of a progress window. The engine's callbacks come by the thousand a second, and drawing
// each snapshot waits for the X server: an update notes the fields it changed, and the window draws the newest
// snapshot with every field noted since it last drew once the clock is due, from its next update or from the
// yield hook's tick (showAllWaiting), whichever comes first. Drawing is the window's function show.
class DProgressClock {
public:
    // A field of no snapshot: the transfer lights changed.
    static constexpr unsigned int kLights = 0x80000000u;

    DProgressClock(void (*show)(void *window), void *window);
    ~DProgressClock();
    DProgressClock(const DProgressClock &) = delete;
    DProgressClock &operator=(const DProgressClock &) = delete;

    // Notes the fields of an update -> true when the clock is due: the update draws and processes the events.
    bool note(unsigned int fields);
    // Notes fields without asking the clock (a change that is no update of the run).
    void keep(unsigned int fields) { waiting |= fields; }
    // The fields noted since the window last drew; none are waiting afterwards.
    unsigned int take();
    // Every progress window with fields waiting draws them now.
    static void showAllWaiting();

private:
    MotifDisplayClock clock;
    unsigned int waiting = 0;
    void (*show)(void *window);
    void *window;
};

class DActivityWindow : public DBaseWindow {
public:
    DcgBaseController *controller; // the activity controller, set after creation
    uint32_t stopRequested;
    uint32_t finished;
    uint32_t skipping;
    MotifButton *stopButton; // Stop, later Close
    MotifButton *skipButton; // null in the small window
    MotifDialogBoxActionArea *actionArea;
    MotifApplication *application;
    MotifLineForm *workForm;
    int updating; // an update is processing events: a destruction then waits until it returns
    int doomed;
    DProgressViewOf<DActivityWindow> view{this}; // the window as the activity controller sees it
    DcgBackupStatus latest{};                    // the newest snapshot
    DProgressClock figures{drawWaiting, this};

    DActivityWindow(MotifComponent *parent, MotifApplication *app);
    ~DActivityWindow() override;

    // The buttons follow the update at once; its figures wait for the display clock.
    virtual int ciUpdateBackupStatus(DcgBackupStatus status, unsigned int mask);
    // Draws the waiting figures first.
    virtual void ciActionComplete();
    // Deletes the window; one that is inside its own update goes when the update returns.
    virtual int ciDestroyActivityView(DActivityWindow *window);
    virtual void ciAdjustNLS(cliFuncState_t operation);
    virtual void ciSessionFeedBack(sessFeedbackState_t state);
    virtual DActivStatusVariables ciGetState();
    virtual void ciSetState(DActivStatusVariables state);
    virtual void HandleSkipButton();
    void HandleStopButton();

    static void stop_cb(Widget w, void *clientData, void *callData);
    static void skip_cb(Widget w, void *clientData, void *callData);

protected:
    DRunButtons buttons() const;
    // The buttons of a run that goes on after a skip.
    void endSkipping();
    void inform(unsigned short code, void *data);
    // What an update changes of the buttons and the skip state, at once.
    virtual void followRun(const DcgBackupStatus &status, unsigned int mask);
    // Draws the snapshot's fields of the mask.
    virtual void showFigures(const DcgBackupStatus &status, unsigned int mask);
    // The display flushed, the pending events processed -> 101 once after Stop, else 140; a window destroyed
    // meanwhile goes now.
    int finishUpdate();
    // 101 once after Stop, else 140.
    int answer();
    void sendFailedList();

private:
    static void drawWaiting(void *window);
};

class DActivityLow : public DActivityWindow {
public:
    MotifPushButton *failedListButton;
    MotifLabel *failedCount;
    MotifLabel *failedTitle;
    MotifLabel *statusText;
    MotifLabel *statusTitle;
    MotifLabel *objectLabel;
    MotifLabel *objectTitle;

    DActivityLow(MotifComponent *parent, MotifApplication *app);
    ~DActivityLow() override;

    void ciAdjustNLS(cliFuncState_t operation) override;
    void HandleFailedViewButton();
    void ciMakeWindowNLS();

    // Both arguments are not used: the window's parent is the application.
    static DActivityLow *ciCreateActivityLow(MotifComponent *, MotifComponent *);
    static void more_cb(Widget w, void *clientData, void *callData);
    static void view_failed_cb(Widget w, void *clientData, void *callData);

protected:
    void followRun(const DcgBackupStatus &status, unsigned int mask) override;
    void showFigures(const DcgBackupStatus &status, unsigned int mask) override;
};

class DActivityHigh : public DActivityWindow {
public:
    MotifFixedLabel *compression;
    MotifLabel *pathLabel;
    MotifLabel *fileNameLabel;
    MotifTimeDisplay *elapsedTime;
    MotifLabel *objectSize;
    MotifLabel *statusText;
    MotifLabel *transferRate;
    MotifLabel *aggregateRate;
    MotifLabel *bytesTransferred;
    MotifLabel *inspected;
    MotifLabel *backedUp;
    MotifLabel *failed;
    MotifLabel *expired;
    MotifLabel *updated;
    MotifLabel *rebound;
    MotifLabel *lastError;
    MotifScale *objectProgress;
    // Titles: object path, object name, elapsed time, transfer rate, aggregate rate, bytes transferred,
    // compression, inspected, backed up, updated, rebound, failed, last error, expired, status.
    MotifLabel *titles[15];
    MotifPushButton *failedListButton;
    MotifMultiIcon *transferLights;

    DActivityHigh(MotifComponent *parent, MotifApplication *app);
    ~DActivityHigh() override;

    void ciActionComplete() override;
    void ciAdjustNLS(cliFuncState_t operation) override;
    void ciSessionFeedBack(sessFeedbackState_t state) override;
    void HandleSkipButton() override;
    void ciMakeWindowNLS();
    void HandleFailedViewButton();

    static DActivityHigh *ciCreateActivityHigh(MotifComponent *, MotifComponent *);
    static void less_cb(Widget w, void *clientData, void *callData);
    static void view_failed_cb(Widget w, void *clientData, void *callData);

protected:
    void followRun(const DcgBackupStatus &status, unsigned int mask) override;
    void showFigures(const DcgBackupStatus &status, unsigned int mask) override;

private:
    int lightsWanted = 0; // the transfer lights' picture at the next drawing
};

// The objects that failed, with their reasons; the rows are the statistics object's records.
class DFailedListView : public DBaseWindow {
public:
    DcgBaseController *controller; // the operation's controller; null until set
    DReasonListBox *listBox;
    DFailedListViewOf view{this}; // the window as the statistics see it

    DFailedListView(MotifComponent *parent, MotifApplication *app);
    ~DFailedListView() override;

    // Closes the window: hidden, 3900 to the controller, deleted -> 1.
    virtual int ciDestroyListView();
    // Every record of the list (when there is one), in order -> 1.
    virtual int ciInitListView(LinkedList_t *list);
    virtual int ciInsertItemToListView(FailedObjInfo *info);

    static DFailedListView *ciCreateListView(MotifComponent *, MotifComponent *);
    static void close_cb(Widget w, void *clientData, void *callData);
};

// Helpers the progress windows of both families share.
// A count in a label.
void ciShowCount(MotifLabel *label, uint32_t count);
// File space and path, shortened to 80 characters for display; "/" when both are empty.
void ciPathText(const char *fileSpace, const char *path, char *out, size_t size);
// A transfer rate (bytes over the time) and a size in KB or MB.
void ciShowRate(MotifLabel *label, vrUint64_t bytes, double microseconds);
void ciShowSize(MotifLabel *label, vrUint64_t bytes);
// The name without its leading "/" characters.
const char *ciFileNameText(const char *name);
// Redirects the help of the window's resource name to another (equal names clear the redirection).
void ciRedirectHelp(const char *from, const char *to);
// The transfer lights' picture for a session feedback state: 0 idle, 2 sending, 1 receiving.
int ciLightFor(sessFeedbackState_t state);
// The transfer lights' three pictures: idle, receiving, sending.
extern const char *const ciTransferLights[3];
// The busy cursor on or off.
void ciBusyCursor(vrBool_t on);
// A button's sensitivity and its text; a null button is left alone.
void ciEnableButton(MotifButton *button, bool on);
void ciRelabelButton(MotifButton *button, int message);
// The run completed or was stopped: Stop becomes Close and stays sensitive, Skip goes insensitive with its
// run text, the busy cursor goes.
void ciShowRunEnded(const DRunButtons &buttons);
// Stop was pressed: Stop shows that the run is stopping; both buttons insensitive under the busy cursor.
void ciShowStopping(const DRunButtons &buttons);
// A confirmed skip waits for the next object: Skip shows that it is skipping; both buttons insensitive, and
// with busy, the busy cursor.
void ciShowSkipping(const DRunButtons &buttons, bool busy = true);
// The next object came after a skip: the busy cursor goes, both buttons show their run texts, Stop sensitive.
void ciShowSkipEnded(const DRunButtons &buttons);
// Asks the controller to skip the object whose name the label shows (at most size - 1 bytes of it) -> true
// when the controller confirmed the skip.
bool ciSkipConfirmed(DcgBaseController *controller, MotifLabel *name, size_t size);
// Deletes a progress window, or, while it is inside its own update, unmaps it and leaves it to go when the
// update returns -> 1.
template <class Window> int ciDestroyProgressWindow(Window *window)
{
    if (!window) return 1;
    if (window->updating) {
        window->doomed = 1;
        window->unmanage();
    } else {
        delete window;
    }
    return 1;
}
// Brings the display up to date without waiting for the X server and processes the events that have arrived,
// with the window's update count raised meanwhile so that a destruction from inside waits.
void ciProcessUpdate(MotifComponent *window, MotifApplication *app, int &updating);
// A value label and a right-aligned title label appended to a form.
MotifLabel *ciAddValueLabel(MotifLineForm *form, const char *name, const char *text, char alignment);
MotifLabel *ciAddTitleLabel(MotifLineForm *form, int message);
// Two columns in a row form, titles and values, one character apart; arranged, the columns stacked and the
// row laid out with the spacing.
void ciAddColumns(MotifLineForm *row, MotifLineForm *&titles, MotifLineForm *&values);
void ciArrangeColumns(MotifLineForm *row, MotifLineForm *titles, MotifLineForm *values, int spacing);
// The row of the failed count (drawn in the application's colour 4) and the insensitive button that opens the
// list of failed objects -> the button.
MotifPushButton *ciAddFailedRow(MotifLineForm *values, MotifLabel *&count, int buttonMessage,
                                void (*callback)(Widget, void *, void *), void *data, MotifApplication *app);
