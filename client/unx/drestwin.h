// The progress windows of a restore or retrieve: the small window (file space, failed count, status) and the
// detailed one that opens first (times, rates, counts, the last error, the current object with a percent bar
// and the send/receive indicator). As with the backup family (dactwin.h), the activity controller creates and
// switches them carrying the Stop and Skip state over, the buttons follow every update at once while the
// figures wait for the display clock, on whose tick the update processes the pending X events; an update
// answers 101 once Stop was pressed (at every update from then on), else 140; Skip is offered only while an
// object is being restored.
#pragma once
#include "client/comgui/dcgsnap.h"
#include "client/unx/dactwin.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dprogview.h"
#include "common/com/sessobj.h"

class MotifButton;
class MotifDialogBoxActionArea;
class MotifLabel;
class MotifMultiIcon;
class MotifPushButton;
class MotifScale;
class MotifTimeDisplay;

struct DRestActivStatusVariables {
    vrBool_t stopRequested;
    vrBool_t finished;
    vrBool_t skipping;
};

constexpr unsigned DREST_OBJECT_SIZE = 1280;

class DRestActivityWindow : public DBaseWindow {
public:
    DcgBaseController *controller; // the activity controller, set right after creation
    vrBool_t stopRequested;
    vrBool_t finished;
    vrBool_t skipping;
    MotifButton *stopButton;
    MotifButton *skipButton; // null in the small window
    MotifDialogBoxActionArea *actionArea;
    MotifApplication *application;
    MotifLineForm *form;
    char currentObject[DREST_OBJECT_SIZE]; // file space, path and name of the object being restored
    int updating;                          // as in DActivityWindow
    int doomed;
    DProgressViewOf<DRestActivityWindow> view{this}; // the window as the activity controller sees it
    DcgRestoreStatus latest{};                       // the newest snapshot
    DProgressClock figures{drawWaiting, this};

    DRestActivityWindow(MotifComponent *parent, MotifApplication *app);
    // Unmaps the shell's window first.
    ~DRestActivityWindow() override;

    // The buttons follow the update at once; its figures wait for the display clock.
    virtual int ciUpdateRestoreStatus(DcgRestoreStatus status, unsigned int mask);
    // Draws the waiting figures first.
    virtual void ciActionComplete();
    virtual int ciDestroyActivityView(DRestActivityWindow *window);
    virtual void ciAdjustNLS(cliFuncState_t operation);
    virtual void ciSessionFeedBack(sessFeedbackState_t state);
    virtual DRestActivStatusVariables ciGetState();
    virtual void ciSetState(DRestActivStatusVariables state);
    virtual void HandleStopButton();
    virtual void HandleSkipButton();

    static void stop_cb(Widget w, void *clientData, void *callData);
    static void skip_cb(Widget w, void *clientData, void *callData);
    static void failed_cb(Widget w, void *clientData, void *callData);

protected:
    DRunButtons buttons() const;
    void inform(unsigned short code, void *data);
    void endSkipping();
    // What an update changes of the buttons, the current object and the skip state, at once.
    virtual void followRun(const DcgRestoreStatus &status, unsigned int mask);
    // Draws the snapshot's fields of the mask.
    virtual void showFigures(const DcgRestoreStatus &status, unsigned int mask);
    int finishUpdate();

private:
    static void drawWaiting(void *window);
};

class DRestActivityLow : public DRestActivityWindow {
public:
    MotifPushButton *failedListButton;
    MotifLabel *failedCount;
    MotifLabel *failedCaption;
    MotifLabel *statusText;
    MotifLabel *statusCaption;
    MotifLabel *fileSpaceValue;
    MotifLabel *fileSpaceCaption;

    DRestActivityLow(MotifComponent *parent, MotifApplication *app);
    ~DRestActivityLow() override;

    void ciAdjustNLS(cliFuncState_t operation) override;
    void ciMakeWindowNLS();

    static DRestActivityLow *ciCreateRestActivityLow(MotifComponent *, MotifComponent *);
    static void details_cb(Widget w, void *clientData, void *callData);

protected:
    void followRun(const DcgRestoreStatus &status, unsigned int mask) override;
    void showFigures(const DcgRestoreStatus &status, unsigned int mask) override;
};

class DRestActivityHigh : public DRestActivityWindow {
public:
    MotifLabel *inspected;
    MotifLabel *restored;
    MotifLabel *failed;
    MotifTimeDisplay *elapsedTime;
    MotifLabel *objectSize;
    MotifScale *percentBar;
    MotifLabel *name;
    MotifLabel *path;
    MotifLabel *transferRate;
    MotifLabel *bytes;
    MotifLabel *lastError;
    MotifLabel *statusText;
    MotifLabel *aggregateRate;
    // Path, name, elapsed time, transfer rate, aggregate rate, bytes, inspected, restored, failed, last error,
    // status.
    MotifLabel *captions[11];
    MotifPushButton *failedListButton;
    MotifMultiIcon *indicator;
    vrBool_t objectSeen; // the first object's name has arrived

    DRestActivityHigh(MotifComponent *parent, MotifApplication *app);
    ~DRestActivityHigh() override;

    void ciActionComplete() override;
    void ciAdjustNLS(cliFuncState_t operation) override;
    void ciSessionFeedBack(sessFeedbackState_t state) override;
    void HandleSkipButton() override;
    void ciMakeWindowNLS();

    static DRestActivityHigh *ciCreateRestActivityHigh(MotifComponent *, MotifComponent *);
    static void less_cb(Widget w, void *clientData, void *callData);

protected:
    void followRun(const DcgRestoreStatus &status, unsigned int mask) override;
    void showFigures(const DcgRestoreStatus &status, unsigned int mask) override;

private:
    int lightsWanted = 0; // the indicator's picture at the next drawing
};
