// The estimation dialog of the selection windows' Estimate button: it counts the selected objects and bytes of
// the window's tree while showing the running totals, then shows the transfer time that the figures stored
// for the current server give for them, and waits for OK. Reset forgets the server's figures. OK pressed
// while the count runs stops it and closes the dialog.
#pragma once
#include "client/unx/dbasewin.h"
#include "common/ut/vruint64.h"
#include <cstdint>
#include <ctime>

class DcgFileSystemTree;
class MotifButton;
class MotifLabel;

class DEstimationDialog : public DBaseWindow {
public:
    DcgFileSystemTree *tree;
    int32_t stop; // OK was pressed: a running count stops
    uint32_t count;
    vrUint64_t bytes;
    MotifComponent *parentWindow; // the selection window; its status line is cleared after the count
    MotifButton *okButton;
    MotifButton *resetButton;
    MotifLabel *objectsLabel;
    MotifLabel *bytesLabel;
    MotifLabel *estimateLabel;
    int32_t done;        // ends the modal wait
    int32_t unavailable; // no estimate is shown: Reset has nothing to forget
    time_t lastRefresh;  // second of the last refresh of the running totals

    DEstimationDialog(MotifComponent *parent, DcgFileSystemTree *tree);
    ~DEstimationDialog() override;

    // Counts and shows the result -> 101 when OK stopped the count (the dialog then closes at once), else 0.
    int ciCalcEstimatedTime();
    void ciHandleResetButton();

    // Runs the dialog modally over the selection window -> 0. The second component is not used.
    static int ciDoEstimationDialog(MotifComponent *parent, MotifComponent *second, DcgFileSystemTree *tree);
    // The count's progress: the totals are refreshed at most once a second, every tenth object -> 101 once OK
    // was pressed, else 0.
    static int ciSelFilesCb(unsigned int count, vrUint64_t bytes, void *dialog);
    static void OkButtonCb(Widget w, void *clientData, void *callData);
    static void ResetButtonCb(Widget w, void *clientData, void *callData);
};
