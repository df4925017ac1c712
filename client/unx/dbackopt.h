// The backup options dialog: compression, compression even when the file grows, and the memory-efficient
// directory walk of a backup. A choice the server or the node's options fix (the forced mask) is shown but
// cannot be changed. The dialog is modal and built only by ciDoBackupOptions.
#pragma once
#include "client/unx/dbasewin.h"
#include <cstdint>

class MotifToggleButton;

struct DciBackupOptionsDialogData {
    uint32_t forcedMask; // BAOPT_COMPRESSION_FIXED, BAOPT_COMPRESSALWAYS_FORCED, BAOPT_MEMORYEFFICIENT_FORCED
    uint32_t compression;
    uint32_t compressAlways;
    uint32_t memoryEfficient;
};

class DBackupOptionsDialog : public DBaseWindow {
public:
    DciBackupOptionsDialogData data;
    MotifToggleButton *compressToggle;
    MotifToggleButton *compressAlwaysToggle;
    MotifToggleButton *memoryEfficientToggle;
    int32_t answer; // 0 while open, 1 OK, 2 Cancel
    MotifApplication *application;

    // Runs the dialog over parent -> 0 with data replaced by the user's choices after OK, 101 after Cancel
    // (data unchanged).
    static int ciDoBackupOptions(DciBackupOptionsDialogData *data, MotifComponent *parent);

    DBackupOptionsDialog(MotifComponent *parent, MotifApplication *app);
    ~DBackupOptionsDialog() override;

    virtual void ciSetOptions(DciBackupOptionsDialogData options);
    DciBackupOptionsDialogData ciGetOptions() const { return data; }

    // The compress-always toggle follows the compression toggle, unless it is forced.
    void ChangeCompressToggleButton();
    void HandleOK();
    static void compress_cb(Widget w, void *clientData, void *callData);
    static void ok_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
};
