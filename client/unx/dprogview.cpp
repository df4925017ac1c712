// The progress windows' and the failed list's views (dprogview.h). A view is a member of its window, so it
// goes when the window goes: a call that removes the window touches nothing of the view afterwards.
#include "client/unx/dprogview.h"
#include "client/unx/dactwin.h"
#include "client/unx/drestwin.h"

namespace {

// Returned by the two update methods below that have nothing to show: a restore snapshot sent to a
// backup window and a backup snapshot sent to a restore window.
constexpr int kContinue = 140;

// Turns any non-zero number into exactly bTrue, so a later comparison with bTrue holds for a flag
// of 2 as well as for 1.
vrBool_t flag(uint32_t on) { return on ? bTrue : bFalse; }

// The null test keeps a failed creation visible to the controller: the address of a member must
// not be formed from a null window. It works for any window type with a member named view whose
// address converts to DcgProgressView.
template <typename Window> DcgProgressView *viewOf(Window *window) { return window ? &window->view : nullptr; }

DcgProgressView *makeActivityLow(MotifComponent *a, MotifComponent *b)
{
    return viewOf(DActivityLow::ciCreateActivityLow(a, b));
}

DcgProgressView *makeActivityHigh(MotifComponent *a, MotifComponent *b)
{
    return viewOf(DActivityHigh::ciCreateActivityHigh(a, b));
}

DcgProgressView *makeRestActivityLow(MotifComponent *a, MotifComponent *b)
{
    return viewOf(DRestActivityLow::ciCreateRestActivityLow(a, b));
}

DcgProgressView *makeRestActivityHigh(MotifComponent *a, MotifComponent *b)
{
    return viewOf(DRestActivityHigh::ciCreateRestActivityHigh(a, b));
}

DcgFailedView *makeListView(MotifComponent *a, MotifComponent *b)
{
    // Spelled out instead of going through viewOf, because the list's view is a DcgFailedView and
    // not a progress view.
    DFailedListView *window = DFailedListView::ciCreateListView(a, b);
    return window ? &window->view : nullptr;
}

} // namespace

void DInstallProgressViews()
{
    dcgViews.createActivityLow = makeActivityLow;
    dcgViews.createActivityHigh = makeActivityHigh;
    dcgViews.createRestActivityLow = makeRestActivityLow;
    dcgViews.createRestActivityHigh = makeRestActivityHigh;
    dcgViews.createListView = makeListView;
}

// ---- What both families do alike

template <typename Window> void DProgressViewOf<Window>::ciSetController(DcgBaseController *controller)
{
    // The pointer is kept in the window alone. The view holds no copy that could fall out of step.
    window->controller = controller;
}

template <typename Window> MotifComponent *DProgressViewOf<Window>::ciComponent() { return window; }
template <typename Window> void DProgressViewOf<Window>::ciShowWindow() { window->ciShowWindow(); }
template <typename Window> void DProgressViewOf<Window>::ciHideWindow() { window->ciHideWindow(); }
template <typename Window> void DProgressViewOf<Window>::ciActionComplete() { window->ciActionComplete(); }
template <typename Window> void DProgressViewOf<Window>::ciDestroyActivityView()
{
    // The window is both the object called and the argument. As the view lies inside it, this has
    // to stay the last statement of the method.
    window->ciDestroyActivityView(window);
}

template <typename Window> void DProgressViewOf<Window>::ciAdjustNLS(cliFuncState_t operation)
{
    window->ciAdjustNLS(operation);
}

template <typename Window> void DProgressViewOf<Window>::ciSessionFeedBack(sessFeedbackState_t state)
{
    window->ciSessionFeedBack(state);
}

template <typename Window> DcgProgressState DProgressViewOf<Window>::ciGetState()
{
    const auto s = window->ciGetState();
    // The window's own state type differs by family, hence auto above. Testing each flag brings
    // both to plain 0 or 1; the values are positional, in the order stop, finished, skipping.
    return {s.stopRequested ? 1u : 0u, s.finished ? 1u : 0u, s.skipping ? 1u : 0u};
}

// ---- Where they differ: the snapshot each family shows and the type of its flags

template <> int DProgressViewOf<DActivityWindow>::ciUpdateBackupStatus(const DcgBackupStatus &status, unsigned mask)
{
    return window->ciUpdateBackupStatus(status, mask);
}

template <> int DProgressViewOf<DActivityWindow>::ciUpdateRestoreStatus(const DcgRestoreStatus &, unsigned)
{
    return kContinue;
}

template <> void DProgressViewOf<DActivityWindow>::ciSetState(DcgProgressState state)
{
    // The backup family's flags take the numbers as they are, so no conversion is needed here.
    window->ciSetState({state.stopRequested, state.finished, state.skipping});
}

template <> int DProgressViewOf<DRestActivityWindow>::ciUpdateBackupStatus(const DcgBackupStatus &, unsigned)
{
    return kContinue;
}

template <>
int DProgressViewOf<DRestActivityWindow>::ciUpdateRestoreStatus(const DcgRestoreStatus &status, unsigned mask)
{
    return window->ciUpdateRestoreStatus(status, mask);
}

template <> void DProgressViewOf<DRestActivityWindow>::ciSetState(DcgProgressState state)
{
    // The restore family keeps its flags as vrBool_t, so each number goes through flag first: {1,
    // 0, 0} arrives as {bTrue, bFalse, bFalse}.
    window->ciSetState({flag(state.stopRequested), flag(state.finished), flag(state.skipping)});
}

// These instantiations match the extern declarations in the header and supply the method bodies to
// the rest of the program. They must follow the specialisations above, since a member may not be
// specialised after it has been instantiated.
template class DProgressViewOf<DActivityWindow>;
template class DProgressViewOf<DRestActivityWindow>;

// ---- The failed list

void DFailedListViewOf::ciSetController(DcgBaseController *controller) { window->controller = controller; }
void DFailedListViewOf::ciWindowToFront() { window->ciWindowToFront(); }
// The result is passed straight back without reading a member again, because the view may be gone
// with its window by then.
int DFailedListViewOf::ciDestroyListView() { return window->ciDestroyListView(); }
int DFailedListViewOf::ciInitListView(LinkedList_t *list) { return window->ciInitListView(list); }
int DFailedListViewOf::ciInsertItemToListView(FailedObjInfo *info) { return window->ciInsertItemToListView(info); }
