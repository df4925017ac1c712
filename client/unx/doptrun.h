// The modal run the options dialogs of the backup and archive windows share: the dialog made over its parent
// with the caller's values, the nested event loop until OK or Cancel, and the values taken back after OK.
#pragma once
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"

class MotifComponent;

// Runs a Dialog (constructed from its parent and the application, with ciSetOptions, ciGetOptions and an
// answer that is 0 while it is open and 1 after OK) over parent, or the application when parent is null ->
// 0 with data replaced by the user's choices after OK, 101 after Cancel or without an application (data
// unchanged).
template <typename Dialog, typename Data> int dguiRunOptionsDialog(Data *data, MotifComponent *parent)
{
    MotifApplication *app = gSoup.application;
    if (!data || !app) return 101;
    auto *dialog = new Dialog(parent ? parent : app, app);
    if (!dialog) return 101;
    dialog->ciSetOptions(*data);
    dialog->setApplicationModal();
    dialog->manage();
    dialog->answer = 0;
    app->ProcessEventAndWaitFor(&dialog->answer);
    dialog->unmanage();
    int result = 101;
    if (dialog->answer == 1) {
        *data = dialog->ciGetOptions();
        result = 0;
    }
    delete dialog;
    return result;
}
