// The shape the five operation controllers share (backup, archive, restore, retrieve, archive delete): the
// operation's window with its maker pair and the two parents it is made under, the tree, the run's progress
// controller, failed list and statistics with their end, and the informs they all answer alike. A controller
// answers its own informs and hands the rest to DcgOperationController::cgListenToInforms. The three runs over
// a server tree (restore, retrieve, archive delete) build their requests alike (DcgServerRun); restore and
// retrieve also start their runs alike (cgStartRestoreRun), and retrieve and the archive delete make their
// tree alike (dcgNewArchiveTree).
#pragma once
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgviews.h"
#include "client/unx/dguiutil.h"
#include "common/ba/restobj.h"
#include "common/com/sesscntl.h"
#include "common/ut/hooks.h"
#include "common/ut/vrktypes.h"
#include <cstdint>
#include <functional>

class DcgBaseTree;
class DcgFileSystemTree;
class DcgServerFileSystemTree;
class DcgServerRtrvFileSystemTree;
class MotifComponent;
struct DcgRestOptions;
struct DcgRestoreDestOptions;
struct Sess_o;
struct fileSpec_t;
struct volSpec_t;

// The file name that asks for everything below a container: first (empty, or the delimiter) followed by the
// match-all pattern.
void dcgMatchAllBelow(fileSpec_t *spec, const char *first);

// A typed destination path as the destination of a restore or retrieve: its file space, path and the
// volume's attributes (server, agent, name space and delimiters, volume, drive, UNC and local flags).
void dcgSetDestination(const char *path, volSpec_t *volume, fileSpec_t *dest);

// Whether the selection of a server tree is exactly one directory (the destination's "no base" needs one).
vrBool_t dcgOneDirectorySelected(DcgServerFileSystemTree *tree);

// The tree's machine node, named by the session's string nodeString, as its first node, loaded (through the
// tree's filter when filter is bTrue) and expanded -> its handle, or null when it cannot be made. A tree given
// a controller answers to it.
void *dcgPlantMachine(DcgFileSystemTree *tree, DcgBaseController *controller, Sess_o *session, int nodeString,
                      vrBool_t filter);

// A new tree of the archive copies for retrieve or archive delete (operation), answering to the controller:
// the machine node of the node the session names by nodeString, loaded and expanded.
DcgServerRtrvFileSystemTree *dcgNewArchiveTree(DcgBaseController *controller, Sess_o *session, cliFuncState_t operation,
                                               int nodeString);

// What one run over a server tree's selection holds (restore, retrieve, archive delete): the engine, the
// file specifications and the request, all released with it, and what the run's options make of each request.
struct DcgServerRun {
    RestoreObj *engine = nullptr;
    volSpec_t *volume = nullptr;
    fileSpec_t *destination = nullptr;
    fileSpec_t *source = nullptr;
    restSpec_t request{};
    bool requestMade = false;
    bool original = true;      // to the place each object came from: the request has no destination
    bool serverDriven = false; // the server drives the restore of the one container selected: no list is built
    unsigned char preserve = 0;
    unsigned char replaceValue = 0;
    char replaceRule = 0;
    DcgRestOptions *options = nullptr; // the window's, read when the run starts

    DcgServerRun() = default;
    ~DcgServerRun();
    DcgServerRun(const DcgServerRun &) = delete;
    DcgServerRun &operator=(const DcgServerRun &) = delete;

    // The requests of the tree's selected nodes, one after the other, for operation (RM_OP_*): the node's
    // object with its file space's id, the engine's default request for it, fill (-> whether the node is a
    // container, which then gets everything below it), the final request and, unless the server drives the
    // run, its list: everything below a container, else the one object -> 0 or the first failure's code.
    int cgBuildRequests(DcgServerFileSystemTree *tree, uint32_t operation,
                        const std::function<bool(void *node, unsigned char kind)> &fill);
    // The options of the restore family in the request: replace value and rule, files only, directories only,
    // if newer, and the preserve-path mode.
    void cgTakeOptions();
};

// How one operation's controller differs from another in the shared informs and runs.
enum : unsigned {
    DCG_OP_ESTIMATE_NEEDS_MATCH = 0x1,  // the estimate asks the tree whether its selection matches first
    DCG_OP_MORE_DROPS_OLD_VIEW = 0x2,   // the detailed progress window replaces the statistics' old view first
    DCG_OP_MORE_NEEDS_STATS = 0x4,      // no detailed progress window without statistics
    DCG_OP_CURSOR_BEFORE_WARNING = 0x8, // a run that cannot start ends the busy cursor before its warning, else after
    DCG_OP_ACTIVITY_PER_RUN = 0x10,     // restore family: every run makes a new progress controller, else one is kept
};
struct DcgOperationShape {
    unsigned short openInform;   // opens the window, or raises the one that is open
    unsigned short runInform;    // runs the operation on the window's selection (cgPerformRun)
    unsigned short closeInform;  // closes the window and its tree
    unsigned short closedInform; // sent to the owner once the window is closed
    cgActivityWindowType activityKind;
    unsigned flags;                           // DCG_OP_*
    cliFuncState_t operation = cliFuncBackup; // the restore family's statistics: restore or retrieve
    int engineKind = 0;                       // the restore family's engine: RM_RESTORE or RM_RETRIEVE

    constexpr bool has(unsigned flag) const { return (flags & flag) != 0; }
};

template <typename View, typename Tree, typename Stats> class DcgOperationController : public DcgBaseController {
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
    int32_t showWindowAgain = 0; // closing the finished progress window shows the operation's window again

    DcgOperationController(const DcgOperationShape &shape, Maker DcgViews::*maker, Remover DcgViews::*remover,
                           DcgBaseController *owner, MotifComponent *parent, MotifComponent *secondParent,
                           Sess_o *session)
        : owner(owner), parent(parent), secondParent(secondParent), session(session), shape(shape), maker(maker),
          remover(remover)
    {
    }
    // An open failed list, the progress window and the statistics go, then the window and its tree.
    ~DcgOperationController() override
    {
        cgReleaseRun();
        cgCloseWindow();
    }
    DcgOperationController(const DcgOperationController &) = delete;
    DcgOperationController &operator=(const DcgOperationController &) = delete;

    // The informs every operation answers alike: open, run and close of the window, the estimate, the
    // progress window's More, its close (the end of the run), the failed list, Skip, the redisplay, the status
    // line and the filter button. INFORM_SKIP_OBJECT answers what the statistics answer; every other inform 0.
    int32_t cgListenToInforms(unsigned short inform, void *data) override
    {
        if (inform == shape.openInform) {
            cgOpenWindow();
            return 0;
        }
        if (inform == shape.runInform) {
            cgPerformRun();
            return 0;
        }
        if (inform == shape.closeInform) {
            cgCloseWindow();
            if (owner) owner->cgListenToInforms(shape.closedInform, nullptr);
            return 0;
        }
        switch (inform) {
        case INFORM_ESTIMATE:
            if (tree && window && (!shape.has(DCG_OP_ESTIMATE_NEEDS_MATCH) || tree->cgIsSelMatching() == bTrue) &&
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
            return stats ? stats->cgHandleSkipButton(static_cast<char *>(data), cgSkipPrompts()) : 0;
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
        cgReleaseRun();
        if (showWindowAgain == 1 && window) {
            showWindowAgain = dcgTreeViewAfterRun() ? 1 : 0;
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
            showWindowAgain = 1;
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
    // Runs the operation on the window's selection.
    virtual void cgPerformRun() = 0;
    // Removes the window, then its tree.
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
    // A run that cannot go on: the warning of rc with the busy cursor ended before or after it as the shape
    // says, and the window closed (the owner may then delete this controller: nothing may follow).
    void cgCloseAfterWarning(int rc) { cgCloseAfterBox(rc, 0); }
    // The same with message shown instead when it is not 0.
    void cgCloseAfterBox(int rc, unsigned message)
    {
        const bool cursorFirst = shape.has(DCG_OP_CURSOR_BEFORE_WARNING);
        if (cursorFirst) dcgSpin(bFalse);
        if (message) dcgBoxMsg(MSGBOX_WARNING, message);
        else dcgBoxRc(rc);
        cgListenToInforms(shape.closeInform, nullptr);
        if (!cursorFirst) dcgSpin(bFalse);
    }
    // The busy cursor on and the session signed on again when it was lost -> true; else false after the
    // warning that closed the window (cgCloseAfterWarning).
    bool cgSessionReady()
    {
        dcgSpin(bTrue);
        const int rc = CheckSession(session, 0);
        if (rc == 0) return true;
        cgCloseAfterWarning(rc);
        return false;
    }
    // The start of a run of the restore family over the tree's selection: the session checked, the destination
    // asked for, then the window hidden, the run's progress window, statistics and engine made, the
    // destination taken, the statistics started and the window's options read into the run -> true when the
    // run goes on; false when the destination was cancelled (nothing else happened) or after the warning that
    // closed the window (cgCloseAfterWarning). Made for restore and retrieve (dcgoperc.cpp).
    bool cgStartRestoreRun(DcgRestoreDestOptions *destination, DcgServerRun &run);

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

    // The run's objects go: an open failed list (it tells this controller, which forgets it), the progress
    // window with the statistics, and the activity controller.
    void cgReleaseRun()
    {
        if (failedList) failedList->ciDestroyListView();
        failedList = nullptr;
        if (stats) stats->cgDestroyActivityView();
        delete stats;
        stats = nullptr;
        delete activity;
        activity = nullptr;
    }
    void cgShowDetailedActivity()
    {
        if (shape.has(DCG_OP_MORE_NEEDS_STATS) && !stats) return;
        if (shape.has(DCG_OP_MORE_DROPS_OLD_VIEW) && activity && stats) stats->cgDestroyActivityView();
        if (!activity) activity = new DcgActivityController(this);
        activity->cgCreateActivityWindow(shape.activityKind, window ? window->ciComponent() : parent,
                                         window ? window->ciComponent() : secondParent);
        if (stats) stats->cgSetActivityView(activity);
    }
};
