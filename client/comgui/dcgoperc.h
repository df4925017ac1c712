// The shape the five operation controllers share (backup, archive, restore, retrieve, archive delete): the
// operation's window with its maker pair and the two parents it is made under, the tree, the run's progress
// controller, failed list and statistics, and the informs they all answer alike. A controller answers its own
// informs and hands the rest to DcgOperationController::cgListenToInforms. The restore family and the
// archive delete also share the last step of building a run's list (dcgBuildRequestList), retrieve and the
// archive delete the making of their tree (dcgNewArchiveTree).
#pragma once
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgopui.h"
#include "client/unx/dguiutil.h"
#include "common/ut/hooks.h"
#include "common/ut/vrktypes.h"
#include <cstdint>
#include <type_traits>

class DcgBaseTree;
class DcgRestoreStats;
class DcgServerRtrvFileSystemTree;
class MotifComponent;
struct RestoreObj;
struct Sess_o;
struct restSpec_t;
enum cliFuncState_t : int32_t;

// The engine's list for the request of one selected node of a server tree, once the request is final:
// everything below a container, else the one object with the attributes its tree record holds -> 0 or the
// engine's code.
int dcgBuildRequestList(RestoreObj *engine, restSpec_t *request, DcgBaseTree *tree, void *node, bool container,
                        uint32_t operation);

// A new tree of the archive copies for retrieve or archive delete (operation), answering to the controller:
// the machine node of the node the session names by nodeString, loaded and expanded.
DcgServerRtrvFileSystemTree *dcgNewArchiveTree(DcgBaseController *controller, Sess_o *session, cliFuncState_t operation,
                                               int nodeString);

// What tells one operation's controller from another in the shared informs.
struct DcgOperationShape {
    unsigned short openInform;   // opens the window, or raises the one that is open
    unsigned short closeInform;  // closes the window and its tree
    unsigned short closedInform; // sent to the owner once the window is closed
    cgActivityWindowType activityKind;
    bool estimateNeedsMatch; // the estimate asks the tree whether its selection matches first
    bool moreDropsOldView;   // the detailed progress window replaces the statistics' old view first
    bool moreNeedsStats;     // no detailed progress window without statistics
};

template <typename View, typename Tree, typename Stats, typename Flag = int32_t> class DcgOperationController
    : public DcgBaseController {
public:
    using Maker = View *(*)(MotifComponent *parent, MotifComponent *second);
    using Remover = void (*)(View *window);

    DcgBaseController *owner;
    MotifComponent *parent;
    MotifComponent *secondParent;
    View *window = nullptr;
    DcgActivityController *activity = nullptr;
    DcgFailedView *failedList = nullptr;
    Tree *tree = nullptr;
    Stats *stats = nullptr;
    Sess_o *session;
    Flag showWindowAgain{}; // closing the finished progress window shows the operation's window again

    DcgOperationController(const DcgOperationShape &shape, Maker DcgViews::*maker, Remover DcgViews::*remover,
                           DcgBaseController *owner, MotifComponent *parent, MotifComponent *secondParent,
                           Sess_o *session)
        : owner(owner), parent(parent), secondParent(secondParent), session(session), shape(shape), maker(maker),
          remover(remover)
    {
    }
    DcgOperationController(const DcgOperationController &) = delete;
    DcgOperationController &operator=(const DcgOperationController &) = delete;

    // The informs every operation answers alike: open and close of the window, the estimate, the progress
    // window's More, its close (the end of the run), the failed list, Skip, the redisplay, the status line and
    // the filter button. 3502 answers the statistics' skip answer; every other inform 0.
    int32_t cgListenToInforms(unsigned short inform, void *data) override
    {
        if (inform == shape.openInform) {
            cgOpenWindow();
            return 0;
        }
        if (inform == shape.closeInform) {
            cgCloseWindow();
            if (owner) owner->cgListenToInforms(shape.closedInform, nullptr);
            return 0;
        }
        switch (inform) {
        case INFORM_ESTIMATE:
            if (tree && window && (!shape.estimateNeedsMatch || tree->cgIsSelMatching() == bTrue) &&
                dcgViews.doEstimationDialog)
                dcgViews.doEstimationDialog(window->ciComponent(), window->ciComponent(), tree);
            break;
        case INFORM_ACTIVITY_MORE: cgShowDetailedActivity(); break;
        case INFORM_ACTIVITY_CLOSE: cgEndRun(); break;
        case INFORM_FAILED_LIST: dcgShowFailedList(this, failedList, activity, stats); break;
        case INFORM_FAILED_LIST_CLOSED:
            failedList = nullptr;
            if (stats) stats->cgSetFailedListView(nullptr);
            break;
        case INFORM_SKIP_OBJECT:
            if (!stats) return 0;
            if constexpr (std::is_same_v<Stats, DcgRestoreStats>)
                return stats->cgHandleSkipButton(static_cast<char *>(data), cgSkipPrompts());
            else return stats->cgHandleSkipButton(static_cast<char *>(data));
        case INFORM_REDISPLAY:
            if (stats) stats->cgRedisplayStats();
            break;
        case INFORM_STATUS_TEXT:
            if (window) window->ciStatusMessage(static_cast<char *>(data));
            break;
        case INFORM_FILTER_STATE:
            if (window && data) window->ciUpdateFilterStatusButton(*static_cast<int *>(data));
            break;
        default: break;
        }
        return 0;
    }

    // The end of a run, once its progress window is closed: the failed list, the statistics and the activity
    // controller go; the window shows again when the run was to return to it (the setting is read again for
    // the next run), else this controller is sent its closing inform.
    void cgEndRun()
    {
        if (failedList) failedList->ciDestroyListView();
        failedList = nullptr;
        if (stats) stats->cgDestroyActivityView();
        delete stats;
        stats = nullptr;
        delete activity;
        activity = nullptr;
        if (showWindowAgain == 1 && window) {
            showWindowAgain = static_cast<Flag>(dcgTreeViewAfterRun() ? 1 : 0);
            window->ciShowWindow();
        } else {
            cgListenToInforms(shape.closeInform, nullptr);
        }
    }

protected:
    // The end of a run of the engine: the progress window told the run is over, the pending events processed,
    // and the result in one box: done, stopped by the user (the run then returns to the window when its
    // progress window closes), out of memory, else the return code's own warning; done with failed objects is
    // the warning withFailures.
    void cgShowRunResult(int rc, unsigned done, unsigned stopped, unsigned noMemory, unsigned withFailures)
    {
        if (activity) activity->cgActionComplete();
        SwitchProcess(1);
        switch (rc) {
        case 0:
            if (!cgShowFailures(withFailures)) dcgBoxMsg(MSGBOX_INFO, done);
            break;
        case RC_ABORT_BY_USER:
            dcgBoxMsg(MSGBOX_WARNING, stopped);
            showWindowAgain = static_cast<Flag>(1);
            break;
        case RC_NO_MEMORY: dcgBoxMsg(MSGBOX_WARNING, noMemory); break;
        default: dcgBoxRc(rc); break;
        }
    }
    // A run that went through but in which objects failed is never told as plain success: the warning with
    // their count (message with one insert), which points at the failed list -> whether it was shown.
    bool cgShowFailures(unsigned message)
    {
        if (!stats || stats->status.failed == 0) return false;
        dcgBoxFmt(MSGBOX_WARNING, message, static_cast<unsigned>(stats->status.failed));
        return true;
    }
    // Fills the window just made: its tree and items.
    virtual void cgPrepareWindow() = 0;
    // Removes the window and its tree.
    void cgCloseWindow()
    {
        if (!window) return;
        if (dcgViews.*remover) (dcgViews.*remover)(window);
        window = nullptr;
        delete tree;
        tree = nullptr;
    }
    // Whether Skip asks before it skips (the restore family's PROMPT option).
    virtual vrBool_t cgSkipPrompts() { return bFalse; }

    // Raises the open window, or makes it under the two parents and fills it; one that cannot be made is
    // reported as a lack of memory and the owner is told the window is closed.
    void cgOpenWindow()
    {
        if (window) {
            window->ciWindowToFront();
            return;
        }
        window = dcgViews.*maker ? (dcgViews.*maker)(parent, secondParent) : nullptr;
        if (!window) {
            dcgBoxRc(RC_NO_MEMORY);
            if (owner) owner->cgListenToInforms(shape.closedInform, nullptr);
            return;
        }
        window->ciSetController(this);
        cgPrepareWindow();
    }

private:
    const DcgOperationShape shape;
    Maker DcgViews::*const maker;
    Remover DcgViews::*const remover;

    void cgShowDetailedActivity()
    {
        if (shape.moreNeedsStats && !stats) return;
        if (shape.moreDropsOldView && activity && stats) stats->cgDestroyActivityView();
        if (!activity) activity = new DcgActivityController(this);
        activity->cgCreateActivityWindow(shape.activityKind, window ? window->ciComponent() : parent,
                                         window ? window->ciComponent() : secondParent);
        if (stats) stats->cgSetActivityView(activity);
    }
};
