// The splash and the about box: the splash picture above the product's name, kind and version and a message
// line, without any window-manager decoration.
#include "client/unx/daboutdlg.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/dbasewin.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motlabel.h"
#include "common/nls/nlmsg.h"
#include <Xm/Xm.h>
#include <cstdio>

namespace {

// Builds one window for two uses and controls how long it lives. The constructor stacks the
// picture and the text lines, and for the about box adds an OK button whose callback sets done;
// ciDoAboutBox waits on that flag and then deletes the dialog. For the splash it returns the
// dialog at once, so the caller owns it, reports progress through ciChangeMsgLine and ends it with
// ciDestroyAboutDialog.
constexpr const char *kProductName = "ZOMA Storage Client";
constexpr const char *kPlatformName = "Linux";
constexpr int kVersion = 3, kRelease = 1, kLevel = 0, kSublevel = 8;

} // namespace

DAboutDialog::DAboutDialog(vrBool_t isAboutBox) : aboutWindow(nullptr), messageLine(nullptr), done(0)
{
    MotifApplication *app = gSoup.application;
    aboutWindow = new DBaseWindow(app, app, "DBaseWindow");
    if (!aboutWindow) return;
    MotifLineForm *form = aboutWindow->getForm();

    MotifLineForm *pictureColumn = nullptr;
    form->addColumnForm(pictureColumn, "DAboutDialog picture");
    *pictureColumn += new MotifIcon(pictureColumn, "", "qumsplsh", app);
    pictureColumn->Arrange(0);
    pictureColumn->setBorderAndMargin(0, 8);

    MotifLineForm *textColumn = nullptr;
    form->addColumnForm(textColumn, "DAboutDialog text");
    textColumn->addCharSpace(1);
    *textColumn += new MotifLabel(textColumn, "", kProductName);
    *textColumn += new MotifLabel(textColumn, "", "Backup/Archive");
    *textColumn += new MotifLabel(textColumn, "", "Version 3");
    textColumn->addCharSpace(1);
    textColumn->addSeparator('S');
    textColumn->addSpace(1);
    // Blank at first: the about box fills it with the version details further down, while the
    // splash gets its text later through ciChangeMsgLine, which is why the pointer is kept.
    messageLine = new MotifLabel(textColumn, "", "      ");
    *textColumn += messageLine;
    textColumn->addSpace(1);
    textColumn->Arrange('C', 0);
    form->Arrange('C', 0);

    if (isAboutBox == bTrue) {
        char line[128];
        // With the constants above this gives "Version 3, Release 1, Level 0.8  (Linux)"; a longer
        // text would be cut to fit the 128 bytes.
        snprintf(line, sizeof line, "Version %d, Release %d, Level %d.%d  (%s)", kVersion, kRelease, kLevel, kSublevel,
                 kPlatformName);
        messageLine->setLabel(line);
        MotifDialogBoxActionArea *buttons = aboutWindow->getActionArea();
        // The dialog itself travels as the client data, and okCallback casts it back to
        // DAboutDialog, so both places must agree on the type.
        buttons->AddButton("ok-button", NLMSG(15122), okCallback, this, 1);
        buttons->setDefaultButton(0);
        buttons->Arrange();
        aboutWindow->setApplicationModal();
        aboutWindow->setTitel(NLMSG(15100));
    } else {
        aboutWindow->setTitel("ZOMA Startup");
    }
    aboutWindow->setWMStyle(0, 0, 0, 0);
    aboutWindow->manageAtPosition("InitialBox");
}

DAboutDialog::~DAboutDialog()
{
    if (!aboutWindow) return;
    aboutWindow->unmanage();
    delete aboutWindow;
    aboutWindow = nullptr;
}

DAboutDialog *DAboutDialog::ciDoAboutBox(vrBool_t isAboutBox)
{
    DAboutDialog *dialog = new DAboutDialog(isAboutBox);
    if (!dialog) return nullptr;
    dialog->done = 0;
    if (isAboutBox != bTrue) return dialog;
    // Without a window there is no OK button to set done, so the wait is skipped and the dialog is
    // deleted straight away.
    if (dialog->aboutWindow && gSoup.application) gSoup.application->ProcessEventAndWaitFor(&dialog->done);
    // Deleted only once the wait has returned, because the wait and okCallback both use done
    // inside this object.
    delete dialog;
    return nullptr;
}

void DAboutDialog::ciChangeMsgLine(const char *text)
{
    if (!messageLine) return;
    messageLine->setLabel(text);
    if (aboutWindow && aboutWindow->getWidget()) XmUpdateDisplay(aboutWindow->getWidget());
}

void DAboutDialog::ciDestroyAboutDialog(DAboutDialog *dialog) { delete dialog; }

void DAboutDialog::okCallback(Widget, void *clientData, void *) { static_cast<DAboutDialog *>(clientData)->done = 1; }
