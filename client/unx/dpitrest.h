// The point-in-time dialog of the restore window: whether the restore uses a point in time, and its date
// and time. OK writes both back; Cancel leaves them as they were. Any date the fields accept is taken.
#pragma once
#include "client/unx/ddialog.h"
#include "common/ut/vrktypes.h"

class DcgDateTime;
class DSetDateDialog;
class MotifToggleButton;

class DPitRestore : public DDialog {
public:
    MotifToggleButton *usePointInTime;
    DSetDateDialog *dateLine; // owned
    int state;                // 0 while open, 1 after OK, 2 after Cancel

    DPitRestore(MotifComponent *parent, MotifApplication *app);
    ~DPitRestore() override;

    void ciSetData(DcgDateTime *date, vrBool_t use);
    void ciGetData(DcgDateTime *date, vrBool_t &use);
    void ciMakeWindowNLS() {}

    // -> 0 after OK with the date and the flag written, 101 after Cancel with both untouched.
    static int ciDoPitRestore(DcgDateTime *date, vrBool_t &use, MotifComponent *parent);
    static void ok_cb(Widget w, void *clientData, void *callData);
    static void cancel_cb(Widget w, void *clientData, void *callData);
};
