// The prompt base: a dialog shell whose control area is a row.
#include "client/unx/ddialog.h"

DDialog::DDialog(MotifComponent *parent, MotifApplication *app, const char *name)
    : MotifDialogShell(parent, name, app, 'R')
{
}

DDialog::~DDialog() {}

void DDialog::ciListenToInforms(unsigned short, void *) {}
