// The restore controller (dcgrestc.h).
#include "client/comgui/dcgrestc.h"
#include "client/comgui/dcgactc.h"
#include "client/comgui/dcgcolumn.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgopui.h"
#include "client/comgui/dcgrstat.h"
#include "client/comgui/dcgsrvtree.h"
#include "client/unx/dguiutil.h"
#include "common/ba/nqrest.h"
#include "common/ba/restexec.h"
#include "common/ba/restlist.h"
#include "common/ba/restobj.h"
#include "common/ba/rsverb.h"
#include "common/com/sesscntl.h"
#include "common/com/sessobj.h"
#include "common/filem/filespec.h"
#include "common/filem/fmparse.h"
#include "common/fio/fioattr.h"
#include "common/fs/corrtab.h"
#include "common/mem/mempool.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/opt/optsrc.h"
#include "common/opt/opttable.h"
#include "common/ut/dates.h"
#include "common/ut/hooks.h"
#include "common/ut/linklist.h"
#include "common/ut/trace.h"
#include "common/ut/vrkrc.h"
#include <cstring>

namespace {

// Runs restores for the window client, from a tree of server objects to the final message box.
// Informs enter at cgListenToInforms: opening leads to cgPrepareRestoreTree, running to
// cgPerformRestoreBasedOnTree, and the restartable inform to cgDoRestartable, which works without
// the tree window. Both run paths check the session first, give the engine a DcgRestoreStats
// object as its callback target, and end in showResult. Tree, window, statistics and activity
// window are shared members, so a step that replaces one must run before whatever keeps a pointer
// to it. A closing inform can delete the controller, so no member may be read after sending one.
constexpr uint16_t kSkipNtPermissions = 429, kSkipNtSecurityCrc = 430, kIfNewer = 412;
constexpr int kRestartDelete = 923, kNoRestartable = 2, kFollowNo = 2, kLinkIsTarget = 126;
constexpr uint32_t kFuncNoQuery = 6;
// The restore window's informs; the detailed progress window needs statistics and replaces their view.
constexpr DcgOperationShape kShape{INFORM_OPEN, INFORM_CLOSE, INFORM_RESTORE_CLOSED, cgActivityRestore, true,
                                   true,        true};

// Yields null until optionObjectP exists; callers then fall back to zero defaults or skip the
// option step.
clientOptions *values() { return optionObjectP ? optGetOptionP(optionObjectP) : nullptr; }


// Reads the attributes of the path and compares three bits of the kind: 0x11 under the mask 0x38
// gives 0x10 and counts as a link, while 0x18 stays 0x18 and does not. A path whose attributes
// cannot be read, or a spec that cannot be allocated, counts as no link.
bool isLink(const char *path)
{
    fileSpec_t *spec = fmNewFileSpec(path, "", "");
    if (!spec) return false;
    Attrib a{};
    bool link = fioGetAttrib(spec, &a, 0) == 0 && (a.kind & 0x38) == 0x10;
    fmDeleteFileSpec(spec);
    return link;
}

} // namespace

// Turns the path typed by the user into a full destination spec. The caller owns both volume and
// dest and must pass them allocated, since they are written without a null check. The retrieve
// controller uses the same routine.
void dcgSetDestination(const char *path, volSpec_t *volume, fileSpec_t *dest)
{
    char fs[DCG_DESTINATION_SIZE] = "", rest[DCG_DESTINATION_SIZE] = "";
    // The parse has to come first: it splits the path into file space and remainder and is handed
    // the volume whose fields the setters below copy into dest.
    psParseLocalFS(path, fs, rest, volume);
    fmSetFileSpace(dest, fs);
    fmSetPathName(dest, rest);
    fmSetNTWServer(dest, volume->serverName);
    fmSetNTWAgent(dest, volume->targetService);
    fmSetTsaType(dest, volume->tsaType);
    fmSetNameSpace(dest, volume->nameSpace);
    fmSetDelimiters(dest, volume->nameSpace);
    fmSetVolume(dest, volume->volumeName);
    fmSetDriveLetter(dest, volume->driveLetter);
    fmSetFsIsUncName(dest, volume->fsIsUncName);
    fmSetFsIsLocal(dest, volume->fsIsLocal);
}

// The option blocks and the date object are allocated in the initialiser list because the two
// calls in the body write through them: cgInitializeController sets the date, cgSetDefaultOptions
// fills both option blocks.
DcgRestoreController::DcgRestoreController(DcgBaseController *p, MotifComponent *app, MotifComponent *s2, Sess_o *s)
    : DcgOperationController(kShape, &DcgViews::createRestoreByTree, &DcgViews::destroyRestoreByTree, p, app, s2, s),
      restoreOptions(new DcgRestOptions{}), destOptions(new DcgRestoreDestOptions{}), pointInTime(new DcgDateTime()),
      pointInTimeAllowed(bFalse), usePointInTime(bFalse), showInactive(bFalse), windowInitialised(bFalse)
{
    // A controller without a session gets bFalse here, so the window is told that the point in
    // time cannot be used.
    pointInTimeAllowed = session && session->sessTestFuncMap(session, kFuncNoQuery) ? bTrue : bFalse;
    cgInitializeController();
    cgSetDefaultOptions();
}

DcgRestoreController::~DcgRestoreController()
{
    // The flag lives in the stack frame of cgListenToInforms; setting it tells that handler that
    // its members are gone when the nested call returns.
    if (deletedFlag) *deletedFlag = true;
    // The window goes first because it was given pointers to the tree, the options and the date,
    // which are deleted after it.
    if (window && dcgViews.destroyRestoreByTree) dcgViews.destroyRestoreByTree(window);
    delete tree;
    delete stats;
    delete activity;
    delete destOptions;
    delete restoreOptions;
    delete pointInTime;
}

// Puts the controller into the state of one that has no window yet. Clearing windowInitialised
// makes the next cgPrepareRestoreTree do the one-time window setup again. The restore and
// destination options are left as they are.
void DcgRestoreController::cgInitializeController()
{
    window = nullptr;
    activity = nullptr;
    failedList = nullptr;
    tree = nullptr;
    stats = nullptr;
    usePointInTime = showInactive = windowInitialised = bFalse;
    showWindowAgain = dcgTreeViewAfterRun() ? bTrue : bFalse;
    nfDate now{};
    // The current local time becomes the preset date. It has no effect on queries until
    // usePointInTime is set, and it passes through nfDate because the controller keeps dates as
    // vrDate_t.
    dateLocal(&now);
    vrDate_t date{};
    dateNfdateToVrdate(&now, &date);
    pointInTime->cgSetDateTime(date);
}

// Fills the options from the client options and marks those the server forces. Without client
// options the numeric settings start at zero.
void DcgRestoreController::cgSetDefaultOptions()
{
    clientOptions *o = values();
    DcgRestOptions &r = *restoreOptions;
    r = {};
    r.operation = cliFuncRestore;
    r.filesAndDirectories = 1;
    r.skipPermissions = o ? o->skipNTPermissions : 0;
    r.skipSecurityChecksum = o ? o->skipNTSecurityCRC : 0;
    // The option value becomes separate flags: 1 sets prompt, 2 sets replace, 4 sets replace and
    // replaceReadOnly together. Another value, such as 3, leaves all three at zero.
    switch (o ? o->replace : 0) {
    case 1: r.prompt = 1; break;
    case 2: r.replace = 1; break;
    case 4:
        r.replace = 1;
        r.replaceReadOnly = 1;
        break;
    default: break;
    }
    int sum = 0;
    const struct {
        uint16_t id;
        uint32_t bit;
    } forcedBits[] = {{kSkipNtPermissions, RESTOPT_SKIPNTPERMISSIONS_FORCED},
                      {kSkipNtSecurityCrc, RESTOPT_SKIPNTSECURITYCRC_FORCED},
                      {OPT_REPLACE, RESTOPT_REPLACE_FORCED},
                      {kIfNewer, RESTOPT_IFNEWER_FORCED}};
    // Each forced option adds its own bit, so forced replace and if-newer give a mask with exactly
    // those two bits. The variable forced is declared inside the loop so that the answer for one
    // option cannot carry over to the next.
    for (const auto &f : forcedBits) {
        uint32_t forced = 0;
        if (optionObjectP) sum += optIsOptServerForced(optionObjectP, f.id, &forced);
        if (forced == 1) r.forcedMask |= f.bit;
    }
    *destOptions = {};
    destOptions->operation = cliFuncRestore;
    destOptions->originalLocation = 1;
    snprintf(destOptions->destinationPath, sizeof destOptions->destinationPath, "/");
    destOptions->subtree = 1;
    // A failed lookup is traced and nothing more; the option then simply counts as not forced and
    // the window can still open.
    if (sum != 0)
        trLogPrintf(__FILE__, __LINE__, TR_ERROR, "Error %d obtaining server force setting for options.\n", sum);
}

// Builds a new tree for the current view settings and shows it. The window must exist already, and
// the query attributes must be set before the root is loaded, because loading is what uses them to
// fetch nodes.
void DcgRestoreController::cgPrepareRestoreTree()
{
    delete tree;
    tree = new DcgServerFileSystemTree(session, cliFuncRestore);
    tree->cgSetController(this);
    serverTreeQueryAttr_t attributes{};
    attributes.objState = showInactive == bTrue ? 0xFF : 1;
    if (usePointInTime == bTrue) {
        attributes.pointInTime = pointInTime->cgGetDateTime();
    } else {
        // Without a point in time the query gets the minus-infinite date in place of the zeroed
        // structure, so the field holds a converted, well-formed date in both branches.
        nfDate none{};
        dateSetMinusInfinite(&none);
        dateNfdateToVrdate(&none, &attributes.pointInTime);
    }
    tree->cgSetQueryAttributes(attributes);
    const char *node = session ? session->sessGetString(session, SESS_STR_ACCESSNODE) : nullptr;
    DcgBaseNode *machine = tree->cgCreateMachineNode(const_cast<char *>(node ? node : ""), selNone);
    // The root stays null when either the machine node or its insertion fails. Loading and
    // expanding are then skipped, but the window is still initialised below.
    if (void *root = machine ? tree->cgInsSibling(nullptr, machine) : nullptr) {
        tree->cgLoadNode(root, bTrue, bFalse);
        tree->cgSetExpand(root, bTrue);
    }
    // The first pass hands the window the options and the address of usePointInTime. Later passes
    // clear the list boxes instead, so choices already made in the window are kept when the tree
    // is rebuilt.
    if (windowInitialised != bTrue) {
        window->ciInitializeOptions(restoreOptions);
        window->ciInitializeWindowItems(pointInTime, &usePointInTime, pointInTimeAllowed);
    } else {
        window->ciClearListboxes();
    }
    window->ciInitializeListboxes(tree, windowInitialised);
    // Set last, because the call above must still see the old value to tell a first display from a
    // rebuild.
    windowInitialised = bTrue;
}

// Decides whether the server may drive the restore without a query. It takes a session with that
// function, a view of active versions, the test switch off, and exactly one selected node, which
// must be an unfiltered volume or directory.
vrBool_t DcgRestoreController::cgCanUseNoQuery(DcgServerFileSystemTree *t, Sess_o *s, vrBool_t inactive)
{
    if (!t || !s || !s->sessTestFuncMap(s, kFuncNoQuery) || inactive == bTrue) return bFalse;
    if (trTestVec[TEST_DISABLENQR].set) return bFalse;
    void *node = nullptr;
    if (t->cgGetNextSelection(&node, bFalse) != bTrue) return bFalse;
    // The node variable is the cursor of the walk, so the first hit is saved before asking for a
    // second. With one directory selected the second call fails and the test goes on; with two it
    // succeeds and the answer is bFalse.
    void *first = node;
    if (t->cgGetNextSelection(&node, bFalse) == bTrue) return bFalse;
    unsigned char type = t->cgGetNodeType(first);
    return (type == nodeVolume || type == nodeDirectory) && t->cgNodeIsFiltered(first) != bTrue ? bTrue : bFalse;
}

// Answers bTrue for a selection of exactly one directory, found with the same two-call walk as
// cgCanUseNoQuery. A single volume or file gives bFalse. The result feeds the choice of the path
// mode in both the restore and retrieve runs.
vrBool_t DcgRestoreController::cgCanUseNoBase(DcgServerFileSystemTree *t, Sess_o *)
{
    void *node = nullptr;
    if (!t || t->cgGetNextSelection(&node, bFalse) != bTrue) return bFalse;
    void *first = node;
    if (t->cgGetNextSelection(&node, bFalse) == bTrue) return bFalse;
    return t->cgGetNodeType(first) == nodeDirectory ? bTrue : bFalse;
}

void DcgRestoreController::showResult(int rc, bool changeReturn)
{
    switch (rc) {
    case 0:
        // A run can end with code 0 and still have failed objects; the success box appears only
        // when cgShowFailures reports that it showed nothing.
        if (!cgShowFailures(NLMSG(5162))) dcgBoxMsg(MSGBOX_INFO, NLMSG(5017));
        break;
    case RC_ABORT_BY_USER:
        dcgBoxMsg(MSGBOX_WARNING, NLMSG(5015));
        // After a user stop in a tree run the window is to come back, whatever the preference
        // says. The restart path passes false because it was started without that window.
        if (changeReturn) showWindowAgain = bTrue;
        break;
    case RC_NO_MEMORY: dcgBoxMsg(MSGBOX_WARNING, NLMSG(5016)); break;
    default: dcgBoxRc(rc); break;
    }
}

// Restores the selected nodes in three stages: ask for the destination, turn each node into a
// request, then run the engine once. Failures before the run leave through their own branch, since
// the window may be hidden and the local objects allocated by then.
void DcgRestoreController::cgPerformRestoreBasedOnTree()
{
    if (!tree || !window || tree->cgIsSelMatching() != bTrue) return;
    showWindowAgain = dcgTreeViewAfterRun() ? bTrue : bFalse;
    dcgSpin(bTrue);
    int rc = CheckSession(session, 0);
    if (rc != 0) {
        dcgSpin(bFalse);
        dcgBoxRc(rc);
        // The closing inform may delete this controller, so the function returns directly
        // afterwards.
        cgListenToInforms(INFORM_CLOSE, nullptr);
        return;
    }
    dcgSpin(bFalse);
    rc = dcgViews.doRestoreDestination
             ? dcgViews.doRestoreDestination(destOptions, window->ciComponent(), window->ciComponent())
             : 0;
    // Nothing has been allocated and the window is still visible here, so cancelling the
    // destination dialog needs no cleanup.
    if (rc == RC_ABORT_BY_USER) return;

    dcgSpin(bTrue);
    window->ciHideWindow();
    volSpec_t *volume = fmNewVolSpec("");
    fileSpec_t *dest = fmNewFileSpec("", "", ""), *source = fmNewFileSpec("", "", "");
    if (!activity) activity = new DcgActivityController(this);
    activity->cgCreateActivityWindow(cgActivityRestore, window->ciComponent(), window->ciComponent());
    delete stats;
    stats = new DcgRestoreStats(this, session, cliFuncRestore, bTrue, tree->cgGetCorrTable());
    // The engine keeps the statistics as its callback argument. They must therefore outlive the
    // engine, which release deletes while the statistics stay with the controller.
    RestoreObj *engine = new_RestoreObj(session, RM_RESTORE, DcgRestoreStats::cgRestStatusCallbackInterface, stats);
    auto release = [&] {
        if (engine) delete_RestoreObj(engine);
        if (dest) fmDeleteFileSpec(dest);
        if (source) fmDeleteFileSpec(source);
        if (volume) fmDeleteVolSpec(volume);
    };
    if (!volume || !dest || !source || !engine) {
        dcgSpin(bFalse);
        dcgBoxRc(RC_NO_MEMORY);
        // The locals are released before the closing inform, and the inform is followed by a
        // return, so nothing touches the controller once it may be gone.
        release();
        cgListenToInforms(INFORM_CLOSE, nullptr);
        return;
    }
    const unsigned char preserve = DRestoreUtil::cgPreservePathMode(destOptions, cgCanUseNoBase(tree, session));
    const bool original = destOptions->originalLocation == 1;
    if (!original) {
        dcgSetDestination(destOptions->destinationPath, volume, dest);
        clientOptions *o = values();
        // With links not followed, a destination that is itself a link is refused with code 126.
        // The restore window is shown again so that another destination can be chosen, and no
        // request has been built yet.
        if (o && o->followsym == kFollowNo && isLink(destOptions->destinationPath)) {
            stats->cgInitRestoreStatus(15183);
            stats->cgSetActivityView(activity);
            activity->cgHideActivity();
            dcgSpin(bFalse);
            window->ciShowWindow();
            dcgBoxRc(kLinkIsTarget);
            release();
            return;
        }
    }
    stats->cgInitRestoreStatus(15183);
    stats->cgSetActivityView(activity);
    DcgRestOptions *opts = window->ciGetOptions();
    unsigned char replaceValue = 0;
    char replaceRule = 0;
    DRestoreUtil::cgMapReplaceOption(opts, replaceValue, replaceRule);
    if (clientOptions *o = values()) {
        // The choices made in the window are written back to the client options, from which
        // cgSetDefaultOptions takes its starting values for a later controller.
        o->skipNTPermissions = opts->skipPermissions;
        o->skipNTSecurityCRC = opts->skipSecurityChecksum;
    }
    dcgSpin(bTrue);
    corrSTable_t *table = tree->cgGetCorrTable();
    // Decided once for the whole run. It holds only for a single selected node, so the loop below
    // then makes one request, and that request is the one given to nqrNoQryRestore.
    const vrBool_t noQuery = cgCanUseNoQuery(tree, session, showInactive);
    rc = tree->cgPrepareNodesForOperation();
    restSpec_t request{};
    bool requestMade = false;
    void *node = nullptr;
    while (rc == 0 && tree->cgGetNextSelection(&node, bFalse) == bTrue) {
        unsigned char kind = 0;
        void *entry = nullptr;
        tree->cgGetAsFileSpec(node, source, &kind, &entry);
        auto *server = static_cast<_CorrServerInfo *>(entry);
        // The identifier comes from the tree's table; a node without a table or server entry gets
        // 0.
        fmSetfsID(source, table && server ? table->ctGetfsID(table, server) : 0);
        if (requestMade) rmDestroyRestSpec(&request);
        // A null destination stands for the original location; otherwise the same dest serves each
        // selected node.
        rc = rmInitDefaultSpec(engine, &request, source, original ? nullptr : dest, RM_OP_RESTORE);
        if (rc != 0) break;
        requestMade = true;
        request.replaceMode = replaceValue;
        request.overwrite = static_cast<uint8_t>(replaceRule);
        // A volume gets subdir, wildcards, wholeDir and volInfo set to 1, a directory the first
        // three with volInfo 0, and a single file 0 in all four.
        const bool container = kind == nodeVolume || kind == nodeDirectory;
        request.subdir = request.wildcards = request.wholeDir = container ? 1 : 0;
        request.volInfo = kind == nodeVolume ? 1 : 0;
        request.serverDriven = noQuery == bTrue ? 1 : 0;
        request.inactive = showInactive == bTrue ? 1 : 0;
        request.filesOnly = opts->filesOnly;
        request.dirsOnly = opts->directoriesOnly;
        request.ifNewer = opts->ifNewer;
        if (usePointInTime == bTrue) {
            request.pitSet = 1;
            vrDate_t when = pointInTime->cgGetDateTime();
            dateVrdateToNfdate(&when, &request.pitDate);
        }
        request.preservePath = preserve;
        // A container is asked for as everything below it: the delimiter and the match-all pattern as the
        // object name, so that the source text kept with a restartable restore names the container itself.
        if (container) {
            fmSetFileName(request.source, request.source->dirDelimiterStr);
            fmConCat(request.source, gStrOSAnyMatch, FM_CAT_LL);
        }
        rc = rmInitFinalSpec(engine, &request);
        // On an error the loop condition ends the walk. In the server-driven case the continue
        // skips the list, because that restore works from the request itself.
        if (rc != 0 || noQuery == bTrue) continue;
        rc = dcgBuildRequestList(engine, &request, tree, node, container, RM_OP_RESTORE);
    }
    dcgSpin(bFalse);
    if (rc == 0 && requestMade) {
        // With a query, the lists of all nodes have been gathered in the engine by now, so a
        // single rpDoIt covers them. The final statistics are taken before the result is shown,
        // since showResult waits on message boxes.
        rc = noQuery == bTrue ? nqrNoQryRestore(engine, &request) : rpDoIt(engine, &request);
        stats->cgFinalStats();
    }
    activity->cgActionComplete();
    SwitchProcess(1);
    showResult(rc, true);
    if (requestMade) rmDestroyRestSpec(&request);
    release();
}

// Offers the interrupted sessions in a dialog and returns its code. The entry handed back still
// belongs to the list, so the caller must keep the list alive while using it. The rows shown are
// temporary copies from a pool.
int DcgRestoreController::cgChooseRestartSession(RestartList_t *list, RestartEntry_t **entry)
{
    int pool = mpCreate(4);
    LinkedList_t *rows = pool != -1 ? new_LinkedList(nullptr) : nullptr;
    int rc = rows ? 0 : RC_NO_MEMORY;
    for (uint16_t i = 0; rc == 0 && i < list->GetNumEntries(list); ++i) {
        RestartEntry_t *e = list->GetItemAt(list, i);
        auto *row = static_cast<DcgRestartChoice *>(mpAlloc(pool, sizeof(DcgRestartChoice)));
        if (!row || !e) {
            rc = RC_NO_MEMORY;
            break;
        }
        // The row keeps its position in the list, which is how a chosen row leads back to the
        // restart entry.
        row->sessionIndex = i;
        row->owner = mpStrDup(pool, e->owner);
        DRestoreUtil::cgRestartTexts(e->replaceMode, e->preservePath, e->subdir ? bTrue : bFalse, row);
        row->source = mpStrDup(pool, e->source);
        row->destination = mpStrDup(pool, e->dest);
        row->startDate = e->startDate;
        // A row with a string that could not be copied is not inserted, and the code set here ends
        // the loop before the dialog opens.
        if (!row->owner || !row->source || !row->destination) rc = RC_NO_MEMORY;
        else rows->llInsertAtBottom(rows, row);
    }
    if (rc == 0) {
        uint32_t chosen = 0;
        rc = dcgViews.doRestartable ? dcgViews.doRestartable(parent, secondParent, rows, &chosen) : RC_ABORT_BY_USER;
        // A delete request also needs its entry, so both codes fetch it. An index outside the list
        // leaves the caller's null in place, which the caller treats as no choice.
        if ((rc == 0 || rc == kRestartDelete) && chosen < list->GetNumEntries(list))
            *entry = list->GetItemAt(list, static_cast<uint16_t>(chosen));
    }
    if (rows) delete_LinkedList(rows);
    if (pool != -1) mpDestroy(pool);
    return rc;
}

// Restarts or cancels one interrupted restore. It returns -1 when the session check fails or no
// session is restartable, RC_MORE_DATA_END when nothing was chosen, and otherwise the code of the
// step that ran last.
int DcgRestoreController::cgDoRestartable()
{
    restSpec_t request{};
    dcgSpin(bTrue);
    int rc = CheckSession(session, 0);
    if (rc != 0) {
        dcgSpin(bFalse);
        dcgBoxRc(rc);
        cgListenToInforms(INFORM_CLOSE, nullptr);
        return -1;
    }
    dcgSpin(bFalse);
    delete stats;
    // No tree exists on this path, so the statistics get no table; their file-exists prompt then
    // shows the server path without a file space name.
    stats = new DcgRestoreStats(this, session, cliFuncRestore, bTrue, nullptr);
    RestartList_t *list = new_RestartList();
    const char *node = session->sessGetString(session, SESS_STR_ACCESSNODE);
    const char *ownerName = session->sessGetString(session, SESS_STR_ACCESSOWNER);
    corrSTable_t *table = new_CorrSTable(session, node ? node : "");
    RestoreObj *engine = new_RestoreObj(session, RM_RESTORE, DcgRestoreStats::cgRestStatusCallbackInterface, stats);
    bool requestMade = false;
    if (!list || !table || !engine) {
        dcgBoxRc(RC_NO_MEMORY);
        rc = RC_NO_MEMORY;
    } else if ((rc = rmInitDefaultSpec(engine, &request, nullptr, nullptr, RM_OP_RESTORE)) == 0) {
        requestMade = true;
        rc = rmGetRestartList(session, node ? node : "", ownerName ? ownerName : "", list);
        if (rc == kNoRestartable) {
            dcgBoxMsg(MSGBOX_WARNING, NLMSG(5147));
            rc = -1;
        } else if (rc == 0) {
            RestartEntry_t *entry = nullptr;
            rc = cgChooseRestartSession(list, &entry);
            if (rc == kRestartDelete && entry) {
                rc = cuCancelRestore(session, entry);
            } else if (rc != 0 || !entry) {
                // No activity window has been created at this point, which is how
                // cgListenToInforms later recognises that no restart was taken up.
                rc = RC_MORE_DATA_END;
            } else {
                if (!activity) activity = new DcgActivityController(this);
                activity->cgCreateActivityWindow(cgActivityRestore, parent, secondParent);
                stats->cgInitRestoreStatus(15183);
                stats->cgSetActivityView(activity);
                // The chosen entry supplies the request that was initialised above without source
                // or destination. The server-driven run follows only if this succeeds.
                rc = rmInitRestartObjs(engine, &request, entry, table);
                if (rc == 0) rc = nqrNoQryRestore(engine, &request);
                activity->cgActionComplete();
                stats->cgFinalStats();
                SwitchProcess(1);
                showResult(rc, false);
            }
        }
    }
    // Every branch meets here, including the one where an allocation failed, so each object is
    // tested before it is released. The entry goes with its list.
    if (engine) delete_RestoreObj(engine);
    if (list) delete_RestartList(list);
    if (table) delete_CorrSTable(table);
    if (requestMade) rmDestroyRestSpec(&request);
    return rc;
}

void DcgRestoreController::cgCancelPrimaryView() { cgCloseWindow(); }

// Handles the informs special to a restore and passes the others to the shared operation
// controller.
int32_t DcgRestoreController::cgListenToInforms(unsigned short inform, void *data)
{
    switch (inform) {
    case INFORM_OPEN:
        // Members are reset only when no window is open, so a second open inform does not lose the
        // pointers of a window in use.
        if (!window) cgInitializeController();
        return DcgOperationController::cgListenToInforms(inform, data);
    case INFORM_RUN: cgPerformRestoreBasedOnTree(); return 0;
    case INFORM_SHOW_INACTIVE:
    case INFORM_POINT_IN_TIME:
        if (!window) return 0;
        // Only the inactive view is switched here. For the point in time the rebuild simply reads
        // pointInTime and usePointInTime, which the window was given by pointer.
        if (inform == INFORM_SHOW_INACTIVE) showInactive = showInactive == bTrue ? bFalse : bTrue;
        // The list boxes show nodes of the old tree, so they are emptied before it is deleted.
        window->ciClearListboxes();
        delete tree;
        tree = nullptr;
        cgPrepareRestoreTree();
        return 0;
    case INFORM_RESTARTABLE_RESTORES: {
        cgInitializeController();
        activity = nullptr;
        // A session that cannot be signed on again closes this controller inside the call.
        bool deleted = false;
        deletedFlag = &deleted;
        cgDoRestartable();
        if (deleted) return -1;
        // Cleared before the local flag goes out of scope; otherwise the destructor would later
        // write into a dead stack frame.
        deletedFlag = nullptr;
        return activity ? 0 : -1;
    }
    default: return DcgOperationController::cgListenToInforms(inform, data);
    }
}
