// The progress windows and the failed-objects list as the activity controller and the statistics see them
// (client/comgui/dcgviews.h): each window carries one of these views, which hands the calls on to it and goes
// with it. DInstallProgressViews puts the makers of the windows into the controllers' creation hooks; the
// program calls it once its application object exists.
#pragma once
#include "client/comgui/dcgviews.h"

class DActivityWindow;
class DRestActivityWindow;
class DFailedListView;

// A window of the backup family (DActivityWindow) or of the restore family (DRestActivityWindow) as a
// progress view. A snapshot of the other family changes nothing and lets the run go on (140).
template <typename Window> class DProgressViewOf final : public DcgProgressView {
public:
    explicit DProgressViewOf(Window *window) : window(window) {}
    void ciSetController(DcgBaseController *controller) override;
    MotifComponent *ciComponent() override;
    void ciShowWindow() override;
    void ciHideWindow() override;
    int ciUpdateBackupStatus(const DcgBackupStatus &status, unsigned int mask) override;
    int ciUpdateRestoreStatus(const DcgRestoreStatus &status, unsigned int mask) override;
    void ciActionComplete() override;
    void ciDestroyActivityView() override;
    void ciAdjustNLS(cliFuncState_t operation) override;
    void ciSessionFeedBack(sessFeedbackState_t state) override;
    DcgProgressState ciGetState() override;
    void ciSetState(DcgProgressState state) override;

private:
    Window *window;
};
// Each family shows its own snapshot and keeps its flags in a type of its own.
template <> int DProgressViewOf<DActivityWindow>::ciUpdateBackupStatus(const DcgBackupStatus &, unsigned int);
template <> int DProgressViewOf<DActivityWindow>::ciUpdateRestoreStatus(const DcgRestoreStatus &, unsigned int);
template <> void DProgressViewOf<DActivityWindow>::ciSetState(DcgProgressState);
template <> int DProgressViewOf<DRestActivityWindow>::ciUpdateBackupStatus(const DcgBackupStatus &, unsigned int);
template <> int DProgressViewOf<DRestActivityWindow>::ciUpdateRestoreStatus(const DcgRestoreStatus &, unsigned int);
template <> void DProgressViewOf<DRestActivityWindow>::ciSetState(DcgProgressState);
extern template class DProgressViewOf<DActivityWindow>;
extern template class DProgressViewOf<DRestActivityWindow>;

class DFailedListViewOf final : public DcgFailedView {
public:
    explicit DFailedListViewOf(DFailedListView *window) : window(window) {}
    void ciSetController(DcgBaseController *controller) override;
    void ciWindowToFront() override;
    int ciDestroyListView() override;
    int ciInitListView(LinkedList_t *list) override;
    int ciInsertItemToListView(FailedObjInfo *info) override;

private:
    DFailedListView *window;
};

void DInstallProgressViews();
