// What the operation controllers show and open besides the informs they send: the message boxes of a run, the
// busy cursor, and the windows and modal dialogs of their operations. A controller knows its windows only by
// the small interfaces below and makes them through the creation hooks of dcgViews, which the window modules
// set when the program starts; a hook left null means that the window cannot be made here, which the
// controller reports as a lack of memory. Tests put recorders in the hooks' place, so that a controller runs
// without a display.
#pragma once
#include "client/comgui/dcgsnap.h"
#include "client/comgui/dcgtree.h"
#include "common/com/sessobj.h"
#include "common/ut/vrktypes.h"
#include <cstdint>

class DcgBaseController;
struct DcgArOptions;
struct DcgBaOptions;
struct DcgRestOptions;
struct DcgRestoreDestOptions;
class DcgDateTime;
class DcgClientFileSystemTree;
class DcgFileSystemTree;
class DcgServerRtrvFileSystemTree;
class DcgServerFileSystemTree;
class MotifComponent;

// Every box a controller shows goes through this hook: its kind (MSGBOX_* of dguiutil.h), the message it
// shows (0 for a text made otherwise), the formatted text and the title (null: the client's name) -> 1 for
// yes or OK, else 0. The default shows the window client's message box.
extern int (*dcgBoxHook)(int kind, unsigned message, const char *text, const char *title);

// The message without inserts (a text that names an insert gets an empty one).
int dcgBoxMsg(int kind, unsigned message);
// The message formatted with its text inserts.
int dcgBoxFmt(int kind, unsigned message, ...);
// The message formatted with its text inserts under the text of another message as the title.
int dcgBoxTitled(int kind, unsigned message, unsigned title, ...);
// A ready text under a title of the caller's.
int dcgBoxText(int kind, const char *text, const char *title);
// The box of a return code: a warning with the message the return-code map gives. A server that could not be
// reached (-50) is named first with its address, port and the system's reason, as the current session keeps
// them from its last connect.
int dcgBoxRc(int rc);

// The application's busy cursor on or off; nothing when there is none.
void dcgSpin(vrBool_t on);

// The policy window as its controller sees it.
class DcgPolicyView {
public:
    virtual ~DcgPolicyView();
    virtual void ciSetController(DcgBaseController *controller) = 0;
    // Fills the window from the controller -> what the controller's cgGetPolicyInfo answered.
    virtual int ciInitializeWindowItems() = 0;
    virtual void ciShowWindow() = 0;
};

// What survives the switch between a progress window and its replacement.
struct DcgProgressState {
    uint32_t stopRequested; // Stop was pressed and the engine has not been told yet
    uint32_t finished;      // Stop was pressed or the run completed
    uint32_t skipping;      // a confirmed Skip waits for the next object
};

// A progress window of either family as the activity controller sees it.
class DcgProgressView {
public:
    virtual ~DcgProgressView();
    virtual void ciSetController(DcgBaseController *controller) = 0;
    // The window as the parent of prompts and of the failed list.
    virtual MotifComponent *ciComponent() = 0;
    virtual void ciShowWindow() = 0;
    virtual void ciHideWindow() = 0;
    // The snapshot's fields that the mask names; the pending events processed -> 101 once after Stop, else 140.
    virtual int ciUpdateBackupStatus(const DcgBackupStatus &status, unsigned int mask) = 0;
    virtual int ciUpdateRestoreStatus(const DcgRestoreStatus &status, unsigned int mask) = 0;
    virtual void ciActionComplete() = 0;
    // Removes the window (one inside its own update goes when the update returns).
    virtual void ciDestroyActivityView() = 0;
    virtual void ciAdjustNLS(cliFuncState_t operation) = 0;
    virtual void ciSessionFeedBack(sessFeedbackState_t state) = 0;
    virtual DcgProgressState ciGetState() = 0;
    virtual void ciSetState(DcgProgressState state) = 0;
};

// The list of the objects that failed.
class DcgFailedView {
public:
    virtual ~DcgFailedView();
    virtual void ciSetController(DcgBaseController *controller) = 0;
    virtual void ciWindowToFront() = 0;
    // Closes the window: 3900 goes to its controller.
    virtual int ciDestroyListView() = 0;
    virtual int ciInitListView(LinkedList_t *list) = 0;
    virtual int ciInsertItemToListView(FailedObjInfo *info) = 0;
};

// What the five operation windows (backup, archive, archive delete, restore, retrieve) share as their
// controllers see them.
class DcgOperationView {
public:
    virtual ~DcgOperationView();
    virtual void ciSetController(DcgBaseController *controller) = 0;
    // The window as the parent of the progress window and of the dialogs it opens.
    virtual MotifComponent *ciComponent() = 0;
    virtual void ciWindowToFront() = 0;
    virtual void ciShowWindow() = 0;
    virtual void ciHideWindow() = 0;
    virtual void ciStatusMessage(const char *text) = 0;
    virtual void ciUpdateFilterStatusButton(int state) = 0;
};

// The backup window as its controller sees it.
class DcgBackupView : public DcgOperationView {
public:
    ~DcgBackupView() override;
    virtual void ciInitializeOptions(DcgBaOptions options) = 0;
    virtual void ciInitializeWindowItems() = 0;
    // Shows the tree; the window is shown from here on.
    virtual void ciInitializeListboxes(DcgClientFileSystemTree *tree) = 0;
    // The options as the user left them.
    virtual DcgBaOptions ciGetOptions() = 0;
};

// The archive window as its controller sees it.
class DcgArchiveView : public DcgOperationView {
public:
    ~DcgArchiveView() override;
    // A copy that shares the description and class lists, which the controller keeps.
    virtual void ciInitializeOptions(DcgArOptions options) = 0;
    virtual void ciInitializeWindowItems() = 0;
    virtual void ciInitializeListboxes(DcgClientFileSystemTree *tree) = 0;
    virtual DcgArOptions ciGetOptions() = 0;
};

// The archive-delete window as its controller sees it.
class DcgArchiveDeleteView : public DcgOperationView {
public:
    ~DcgArchiveDeleteView() override;
    virtual void ciInitializeWindowItems() = 0;
    virtual void ciInitializeListboxes(DcgServerRtrvFileSystemTree *tree) = 0;
};

// The restore window as its controller sees it.
class DcgRestoreView : public DcgOperationView {
public:
    ~DcgRestoreView() override;
    // The controller's records, which the window's dialogs edit in place.
    virtual void ciInitializeOptions(DcgRestOptions *options) = 0;
    virtual void ciInitializeWindowItems(DcgDateTime *pointInTime, vrBool_t *usePointInTime, vrBool_t allowed) = 0;
    virtual void ciClearListboxes() = 0;
    virtual void ciInitializeListboxes(DcgServerFileSystemTree *tree, vrBool_t initialised) = 0;
    virtual DcgRestOptions *ciGetOptions() = 0;
};

// The retrieve window as its controller sees it.
class DcgRetrieveView : public DcgOperationView {
public:
    ~DcgRetrieveView() override;
    virtual void ciInitializeOptions(DcgRestOptions *options) = 0;
    virtual void ciInitializeWindowItems() = 0;
    virtual void ciInitializeListboxes(DcgServerRtrvFileSystemTree *tree) = 0;
    virtual DcgRestOptions *ciGetOptions() = 0;
};

struct DcgViews {
    // The retrieve window and its removal.
    DcgRetrieveView *(*createRetrieveByTree)(MotifComponent *parent, MotifComponent *second);
    void (*destroyRetrieveByTree)(DcgRetrieveView *window);
    // The restore window and its removal.
    DcgRestoreView *(*createRestoreByTree)(MotifComponent *application, MotifComponent *second);
    void (*destroyRestoreByTree)(DcgRestoreView *window);
    // The modal destination dialog, editing the record -> 0, or 101 when cancelled.
    int (*doRestoreDestination)(DcgRestoreDestOptions *destination, MotifComponent *parent, MotifComponent *owner);
    // The modal restartable-sessions prompt over rows of DcgRestartChoice -> 0 restart or 923 delete with the
    // chosen row's position, else 101.
    int (*doRestartable)(MotifComponent *application, MotifComponent *second, LinkedList_t *rows, uint32_t *chosen);
    // The archive-delete window and its removal.
    DcgArchiveDeleteView *(*createArchiveDeleteByTree)(MotifComponent *parent, MotifComponent *second);
    void (*destroyArchiveDeleteByTree)(DcgArchiveDeleteView *window);
    // The archive window and its removal.
    DcgArchiveView *(*createArchiveByTree)(MotifComponent *parent, MotifComponent *second);
    void (*destroyArchiveByTree)(DcgArchiveView *window);
    // The backup window and its removal.
    DcgBackupView *(*createBackupByTree)(MotifComponent *application, MotifComponent *mainWindow);
    void (*destroyBackupByTree)(DcgBackupView *window);
    // The modal transfer-time estimate of a tree's selection.
    int (*doEstimationDialog)(MotifComponent *parent, MotifComponent *owner, DcgFileSystemTree *tree);
    // The progress windows: small and detailed, of the backup family and of the restore family.
    DcgProgressView *(*createActivityLow)(MotifComponent *parent, MotifComponent *second);
    DcgProgressView *(*createActivityHigh)(MotifComponent *parent, MotifComponent *second);
    DcgProgressView *(*createRestActivityLow)(MotifComponent *parent, MotifComponent *second);
    DcgProgressView *(*createRestActivityHigh)(MotifComponent *parent, MotifComponent *second);
    DcgFailedView *(*createListView)(MotifComponent *supervisor, MotifComponent *owner);
    // The media mount prompt of an object -> the reply (908 to 912).
    // The modal object-exists prompt (variant 0) or access-denied prompt (variant 1) -> the reply: 141
    // replace (retry), 904 replace all, 142 keep (skip), 905 keep all, 101 cancel.
    int (*doFileExists)(const char *name, const char *localPath, const char *localDate, const char *localSize,
                        const char *serverPath, const char *serverDate, const char *serverSize, int variant,
                        MotifComponent *supervisor, MotifComponent *owner);
    int (*doMountPrompt)(const char *objectName, const char *volumeText, const char *deviceText, vrBool_t third,
                         vrBool_t fourth, MotifComponent *supervisor, MotifComponent *owner);
    // The policy window (not yet shown) and its removal.
    DcgPolicyView *(*createPolicyInfo)(MotifComponent *parent, MotifComponent *second);
    void (*destroyPolicyInfo)(DcgPolicyView *window);
    // The modal file-space delete dialog: sends 3601 to the controller when the user presses Delete, returns
    // when it has closed -> 0 after Delete, 101 after Cancel.
    int (*doFilespaceDelete)(DcgBaseController *controller, DcgServerFileSystemTree *tree, MotifComponent *parent,
                             MotifComponent *second);
};
extern DcgViews dcgViews;
