// The modal prompts a running operation raises, each answering with a reply code for the engine or the
// controller: the object to be restored already exists (or cannot be written: access denied), the server
// waits for a medium to be mounted, and the server holds restartable restore sessions. Each is run by one
// static entry that builds the dialog, shows it application-modal, waits for a button, removes the dialog and
// returns the reply; nothing survives between calls.
#pragma once
#include "client/unx/ddialog.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dlistbox.h"
#include "common/ut/vrktypes.h"
#include <cstdint>

class MotifLabel;
class MotifLabelForm;
class MotifPushButton;
class MotifRadioBox;
class MotifToggleButton;
struct LinkedList_t;

// Replies of the prompts besides the engine's replace codes.
enum : int {
    DPROMPT_REPLACE = 141,
    DPROMPT_KEEP = 142,
    DPROMPT_REPLACE_ALL = 904,
    DPROMPT_KEEP_ALL = 905,
    DPROMPT_CANCEL = 101,
    DPROMPT_RESTART_DELETE = 923,
};

class DFileExistsDialog : public DBaseWindow {
public:
    MotifPushButton *replaceButton;
    MotifPushButton *keepButton;
    MotifLabelForm *heading;
    MotifLabel *nameValue;
    MotifLabel *localPath, *localDate, *localSize;
    MotifLabel *serverPath, *serverDate, *serverSize;
    MotifToggleButton *applyToAll;
    int32_t answer; // 0 while waiting; 1 keep, 2 replace, 3 cancel

    // accessDenied selects the variant for an object that cannot be written.
    DFileExistsDialog(MotifComponent *parent, MotifApplication *app, vrBool_t accessDenied);
    ~DFileExistsDialog() override;

    // The object's name, then path, date and size of the local object and of the server's.
    virtual void ciSetTextFields(const char *name, const char *localPath, const char *localDate, const char *localSize,
                                 const char *serverPath, const char *serverDate, const char *serverSize);
    // The texts of the access-denied variant.
    void ciAdjustNLS();

    // -> 141 replace, 142 keep, 904 and 905 the same for every further object, 101 cancel.
    static int ciDoFileExists(const char *name, const char *localPath, const char *localDate, const char *localSize,
                              const char *serverPath, const char *serverDate, const char *serverSize,
                              vrBool_t accessDenied, MotifComponent *, MotifComponent *);
    static void replace_cb(Widget w, void *clientData, void *callData);
    static void keep_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
};

class DMountPromptDialog : public DDialog {
public:
    MotifRadioBox *choices;
    MotifToggleButton *thirdChoice;
    MotifToggleButton *fourthChoice;
    MotifLabel *values[3];
    int32_t done; // 0 while waiting, 1 after OK

    DMountPromptDialog(MotifComponent *parent, MotifApplication *app);
    ~DMountPromptDialog() override;

    // The object's name and the two texts of the wait; third and fourth make those choices selectable.
    virtual void ciSetTextFields(const char *name, const char *text1, const char *text2, vrBool_t third,
                                 vrBool_t fourth);

    // -> 908 to 912 by the chosen way to go on, 101 to stop.
    static int ciDoMountPrompt(const char *name, const char *text1, const char *text2, vrBool_t third, vrBool_t fourth,
                               MotifComponent *parent, MotifComponent *);
    static void ok_cb(Widget w, void *clientData, void *callData);
};

class DRestartableDialog : public DDialog {
public:
    DRestartableListBox *sessions;
    MotifPushButton *deleteButton;
    MotifPushButton *restartButton;
    int32_t answer; // 0 while waiting; 1 cancel, 2 restart, 3 delete

    DRestartableDialog(MotifComponent *parent, MotifApplication *app);
    ~DRestartableDialog() override;

    // The rows (DcgRestartChoice) in list order, the columns sized by the longest owner and source.
    void ciInitializeListboxes(LinkedList_t *rows);
    // Restart and delete act on exactly one highlighted session.
    void SetButtonSensitivity();

    // -> 0 restart or 923 delete, the chosen row's session index stored through index; 101 cancel or nothing
    // highlighted.
    static int ciDoRestartable(MotifComponent *, MotifComponent *, LinkedList_t *rows, unsigned int *index);
    static void delete_cb(Widget w, void *clientData, void *callData);
    static void restart_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
    static void modified_cb(void *dialog, DListBox_ModifiedItem item);
};
