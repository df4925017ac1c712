// The activity controller (dcgactc.h).
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgviews.h"
#include "common/opt/optobj.h"

namespace {

constexpr int32_t kSmall = 1, kDetailed = 2;

// The window maker of a family and a detail level, or null when none is set.
DcgProgressView *makeWindow(cgActivityWindowType kind, int32_t detail, MotifComponent *parent, MotifComponent *second)
{
    auto make = kind == cgActivityBackup ? (detail == kSmall ? dcgViews.createActivityLow : dcgViews.createActivityHigh)
                : kind == cgActivityRestore
                    ? (detail == kSmall ? dcgViews.createRestActivityLow : dcgViews.createRestActivityHigh)
                    : nullptr;
    return make ? make(parent, second) : nullptr;
}

DcgProgressView *nobody = nullptr;

} // namespace

DcgActivityController::DcgActivityController(DcgBaseController *o)
    : owner(o), kind(cgActivityNone), detail(0), backupWindow(nullptr), restoreWindow(nullptr), parent(nullptr),
      second(nullptr), operation(cliFuncBackup)
{
}

DcgActivityController::~DcgActivityController()
{
    if (backupWindow) backupWindow->ciDestroyActivityView();
    if (restoreWindow) restoreWindow->ciDestroyActivityView();
}

DcgProgressView *&DcgActivityController::current()
{
    nobody = nullptr;
    return kind == cgActivityBackup ? backupWindow : kind == cgActivityRestore ? restoreWindow : nobody;
}

int32_t DcgActivityController::cgListenToInforms(unsigned short inform, void *data)
{
    switch (inform) {
    case INFORM_ACTIVITY_LESS: cgSwitchToLow(); return 0;
    case INFORM_ACTIVITY_MORE: cgSwitchToHigh(); return 0;
    default: return owner ? owner->cgListenToInforms(inform, data) : 0;
    }
}

int DcgActivityController::cgShowActivity()
{
    if (DcgProgressView *w = current()) w->ciShowWindow();
    return 0;
}

int DcgActivityController::cgHideActivity()
{
    if (DcgProgressView *w = current()) w->ciHideWindow();
    return 0;
}

int DcgActivityController::cgCreateActivityWindow(cgActivityWindowType k, MotifComponent *p, MotifComponent *s)
{
    parent = p;
    second = s;
    if (DcgProgressView *&w = current()) {
        w->ciDestroyActivityView();
        w = nullptr;
    }
    kind = k;
    detail = 0;
    DcgProgressView *&w = current();
    w = makeWindow(kind, kDetailed, parent, second);
    if (w) {
        detail = kDetailed;
        w->ciSetController(this);
    }
    return 0;
}

int DcgActivityController::cgDestroyActivityWindow()
{
    if (DcgProgressView *&w = current()) {
        w->ciDestroyActivityView();
        w = nullptr;
    }
    kind = cgActivityNone;
    detail = 0;
    return 0;
}

int DcgActivityController::cgActionComplete()
{
    if (DcgProgressView *w = current()) w->ciActionComplete();
    return 0;
}

MotifComponent *DcgActivityController::cgGetWindowAsOwner()
{
    DcgProgressView *w = current();
    return w ? w->ciComponent() : nullptr;
}

MotifComponent *DcgActivityController::cgGetWindowAsSupervisor() { return cgGetWindowAsOwner(); }

void DcgActivityController::cgAdjustNLS(cliFuncState_t op)
{
    operation = op;
    if (DcgProgressView *w = current()) w->ciAdjustNLS(op);
}

int DcgActivityController::cgUpdateStatus(DcgBackupStatus status, unsigned int mask)
{
    return kind == cgActivityBackup && backupWindow ? backupWindow->ciUpdateBackupStatus(status, mask) : 0;
}

int DcgActivityController::cgUpdateStatus(DcgRestoreStatus status, unsigned int mask)
{
    return kind == cgActivityRestore && restoreWindow ? restoreWindow->ciUpdateRestoreStatus(status, mask) : 0;
}

void DcgActivityController::switchTo(int32_t level)
{
    if ((kind == cgActivityBackup || kind == cgActivityRestore) && detail != level) {
        // The old window stays up until the new one is there, so that the screen never lacks one.
        DcgProgressView *&w = current();
        DcgProgressView *old = w;
        DcgProgressState state{};
        if (old) {
            state = old->ciGetState();
            old->ciHideWindow();
        }
        DcgProgressView *made = makeWindow(kind, level, parent, second);
        if (made) {
            if (old) old->ciDestroyActivityView();
            w = made;
            detail = level;
            made->ciSetController(this);
            if (old) made->ciSetState(state);
            made->ciAdjustNLS(operation);
        } else if (old) {
            old->ciShowWindow();
        }
    }
    if (owner) owner->cgListenToInforms(INFORM_REDISPLAY, nullptr);
}

void DcgActivityController::cgSwitchToLow() { switchTo(kSmall); }

void DcgActivityController::cgSwitchToHigh() { switchTo(kDetailed); }

void DcgActivityController::cgSessionFeedBack(int state, void *data)
{
    auto *self = static_cast<DcgActivityController *>(data);
    if (!self) return;
    if (DcgProgressView *w = self->current()) w->ciSessionFeedBack(static_cast<sessFeedbackState_t>(state));
}

bool dcgTreeViewAfterRun()
{
    const clientOptions *o = optionObjectP ? optGetOptionP(optionObjectP) : nullptr;
    return o && o->guiTreeViewAfterBackup == 1;
}
