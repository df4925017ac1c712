// The activity controller: the progress window of one running operation, between it and the operation's
// controller. It makes the window in one of two detail levels (small and detailed), switches between them
// without losing the Stop, finished and skipping state, hands the statistics' snapshots to the window and the
// window's answer back, forwards the session's transfer feedback, and passes every other inform of the window
// to its owner. Kind 1 is the backup family (backup, archive, archive delete), kind 2 the restore family.
#pragma once
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcgviews.h"
#include "client/comgui/dcgsnap.h"
#include "client/comgui/dcgtree.h"
#include <cstdint>

class DcgProgressView;
class MotifComponent;

enum cgActivityWindowType : int32_t { cgActivityNone = 0, cgActivityBackup = 1, cgActivityRestore = 2 };

class DcgActivityController : public DcgBaseController {
public:
    DcgBaseController *owner;
    cgActivityWindowType kind;
    int32_t detail; // 1 small, 2 detailed, 0 without a window
    DcgProgressView *backupWindow;
    DcgProgressView *restoreWindow;
    MotifComponent *parent;
    MotifComponent *second;
    cliFuncState_t operation;

    explicit DcgActivityController(DcgBaseController *owner);
    ~DcgActivityController() override;
    DcgActivityController(const DcgActivityController &) = delete;
    DcgActivityController &operator=(const DcgActivityController &) = delete;

    // 3202 and 3204 switch the detail; every other code goes to the owner, whose answer is returned.
    int32_t cgListenToInforms(unsigned short inform, void *data) override;
    virtual int cgShowActivity();
    virtual int cgHideActivity();
    // A new detailed window of the kind, replacing one that exists -> 0.
    virtual int cgCreateActivityWindow(cgActivityWindowType kind, MotifComponent *parent, MotifComponent *second);
    virtual int cgDestroyActivityWindow();
    virtual int cgActionComplete();
    // The window of the current kind as the parent of prompts and of the failed list, or null.
    virtual MotifComponent *cgGetWindowAsOwner();
    virtual MotifComponent *cgGetWindowAsSupervisor();
    virtual void cgAdjustNLS(cliFuncState_t operation);
    // The window's answer: 101 once after Stop, else 140; 0 without a window of the matching kind.
    virtual int cgUpdateStatus(DcgBackupStatus status, unsigned int mask);
    virtual int cgUpdateStatus(DcgRestoreStatus status, unsigned int mask);
    void cgSwitchToLow();
    void cgSwitchToHigh();
    // The session's feedback routine; data is the activity controller.
    static void cgSessionFeedBack(int state, void *data);

private:
    DcgProgressView *&current();
    void switchTo(int32_t detail);
};

// The failed-objects button of a run's progress window: raises the list when it is shown, else makes it under the
// progress window and fills it from the run's statistics; nothing without a progress window or statistics.
template <typename Stats> void dcgShowFailedList(DcgBaseController *controller, DcgFailedView *&list,
                                                 DcgActivityController *activity, Stats *stats)
{
    if (list) {
        list->ciWindowToFront();
        return;
    }
    if (!activity || !stats || !dcgViews.createListView) return;
    list = dcgViews.createListView(activity->cgGetWindowAsSupervisor(), activity->cgGetWindowAsOwner());
    if (!list) return;
    list->ciSetController(controller);
    list->ciInitListView(stats->status.failedList);
    stats->cgSetFailedListView(list);
}

// GUITREEVIEWAFTERBACKUP: whether closing a run's progress window shows the operation's window again.
bool dcgTreeViewAfterRun();
