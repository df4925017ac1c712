// The archive options dialog and the archive description selector, both modal. The options dialog edits the
// compression choices, whether archived files are deleted from the disk afterwards, and whether the archive
// is bound to a management class of the user's choice (the menu holds the classes with an archive copy
// group). The selector lists the descriptions under which the node has archived before and returns the one
// the user picks.
#pragma once
#include "client/unx/dbasewin.h"
#include <cstdint>

struct LinkedList_t;
class MotifList;
class MotifOptionMenu;
class MotifToggleButton;

struct DciArchiveOptionsDialogData {
    uint32_t lockedFlags; // AROPT_COMPRESSION_LOCKED, AROPT_COMPRESSALWAYS_LOCKED
    LinkedList_t *mcMenu; // the management class lines (texts)
    uint16_t mcChoice;    // 0-based line of mcMenu
    uint32_t compression;
    uint32_t compressAlways;
    uint32_t deleteFiles;
    uint32_t overrideMC;
};

class DArchiveOptionsDialog : public DBaseWindow {
public:
    DciArchiveOptionsDialogData data;
    MotifToggleButton *compressToggle;
    MotifToggleButton *compressAlwaysToggle;
    MotifToggleButton *deleteFilesToggle;
    MotifToggleButton *overrideToggle;
    MotifOptionMenu *classMenu;
    MotifApplication *application;
    int32_t answer; // 0 while open, 1 OK, 2 Cancel

    // Runs the dialog over parent -> 0 with data replaced by the user's choices after OK, 101 after Cancel
    // (data unchanged). lockedFlags and mcMenu are never changed.
    static int ciDoArchiveOptions(DciArchiveOptionsDialogData *data, MotifComponent *parent);

    DArchiveOptionsDialog(MotifComponent *parent, MotifApplication *app);
    ~DArchiveOptionsDialog() override;

    virtual void ciSetOptions(DciArchiveOptionsDialogData options);
    DciArchiveOptionsDialogData ciGetOptions();

    void compress_togglebutton();
    void override_togglebutton();
    static void compress_cb(Widget w, void *clientData, void *callData);
    static void override_cb(Widget w, void *clientData, void *callData);
    static void ok_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
};

class DArchiveDescriptionSelector : public DBaseWindow {
public:
    MotifApplication *application;
    MotifList *list;
    int32_t answer; // 0 while open, 1 chosen, 2 cancelled

    DArchiveDescriptionSelector(MotifComponent *parent, MotifApplication *app);
    ~DArchiveDescriptionSelector() override;

    // Lists the texts of descriptions and waits -> the 0-based position of the chosen one, or -1 after Cancel.
    int ciDoSelection(LinkedList_t *descriptions);

    void HandleSelection();
    void HandleOK();
    static void SelectCb(Widget w, void *clientData, void *callData);
    static void CancelCb(Widget w, void *clientData, void *callData);
};
