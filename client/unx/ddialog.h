// The dialog-shell base of the window client's small modal prompts (connection information, the media mount
// and restartable-session prompts, file-space delete, point in time, set user, the date dialog's shell): the
// toolkit's dialog with a row control area, and an inform entry so that code which talks to windows through
// informs can talk to a prompt too.
#pragma once
#include "client/unx/motif/motdialog.h"

class DDialog : public MotifDialogShell {
public:
    DDialog(MotifComponent *parent, MotifApplication *app, const char *name);
    ~DDialog() override;

    // A prompt handles its own buttons; it ignores every inform.
    virtual void ciListenToInforms(unsigned short inform, void *data);
};
