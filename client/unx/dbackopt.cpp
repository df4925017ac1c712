// The backup options dialog.
#include "client/unx/dbackopt.h"
#include "client/comgui/dcgoprec.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dguiutil.h"
#include "client/unx/doptrun.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include "common/nls/nlmsg.h"

namespace {

void setSensitive(MotifComponent *c, bool on)
{
    if (on) c->sensitive();
    else c->insensitive();
}

} // namespace

// Builds the toggles switched off and with empty data; ciSetOptions must run before they show real
// options.
DBackupOptionsDialog::DBackupOptionsDialog(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res20100"), data{}, compressToggle(nullptr), compressAlwaysToggle(nullptr),
      memoryEfficientToggle(nullptr), answer(0), application(app)
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1032", NLMSG(15290), ok_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15291), cancel_cb, this, 1);
    buttons->AddButton("res20100", NLMSG(15820), DUnxHelp::HelpButtonCb, nullptr, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    MotifLineForm *picture = nullptr, *right = nullptr;
    form->addColumnForm(picture, "backup options picture");
    *picture += new MotifIcon(picture, "", "option32", app);
    picture->addSpace(1);
    picture->setMargin(4);
    picture->Arrange('C', -2);

    form->addColumnForm(right, "backup options");
    *right += new MotifLabelForm(right, "", NLMSG(15292), 'C');
    right->addCharSpace(0.3f);
    MotifLineForm *box = nullptr;
    right->addColumnForm(box, "backup options box");
    box->setBorderAndMargin(1, 5);
    // The only toggle with a callback, because the compress-always toggle below it depends on its
    // state.
    compressToggle = new MotifToggleButton(box, "res22101", NLMSG(15293), 0, compress_cb, this, 'L');
    *box += compressToggle;
    DGuiUtil::ciSetMnemonicText(compressToggle, DGuiUtil::ciGetNLSMessage(NLMSG(15293)));
    MotifLineForm *indent = nullptr;
    box->addRowForm(indent, "");
    indent->addCharSpace(1);
    compressAlwaysToggle = new MotifToggleButton(indent, "res22102", NLMSG(15294), 0, nullptr, nullptr, 'L');
    *indent += compressAlwaysToggle;
    DGuiUtil::ciSetMnemonicText(compressAlwaysToggle, DGuiUtil::ciGetNLSMessage(NLMSG(15294)));
    indent->Arrange('R', -2);
    memoryEfficientToggle = new MotifToggleButton(box, "res20101", NLMSG(15295), 0, nullptr, nullptr, 'L');
    *box += memoryEfficientToggle;
    DGuiUtil::ciSetMnemonicText(memoryEfficientToggle, DGuiUtil::ciGetNLSMessage(NLMSG(15295)));
    box->Arrange('C', 0);
    right->Arrange('C', -2);
    form->setBorderAndMargin(0, 4);
    form->Arrange('R', -2);

    DUnxHelp::InstallHelpCallback(getWidget());
    setTitel(NLMSG(15292));
    setWMStyle(0, 0, 0, 0);
}

DBackupOptionsDialog::~DBackupOptionsDialog() {}

// Passes the work to the runner shared by the options dialogs, with this class as the dialog to
// build.
int DBackupOptionsDialog::ciDoBackupOptions(DciBackupOptionsDialogData *data, MotifComponent *parent)
{
    return dguiRunOptionsDialog<DBackupOptionsDialog>(data, parent);
}

// Sets the states first and applies the forced mask last, so the mask has the final word. With
// compression 1 and BAOPT_COMPRESSALWAYS_FORCED, the compress-always toggle is enabled by the
// first step and disabled again by the last.
void DBackupOptionsDialog::ciSetOptions(DciBackupOptionsDialogData options)
{
    data = options;
    // Only the value 1 counts as on; any other number shows the toggle as off.
    compressToggle->setState(data.compression == 1 ? 1 : 0);
    setSensitive(compressAlwaysToggle, data.compression == 1);
    memoryEfficientToggle->setState(data.memoryEfficient == 1 ? 1 : 0);
    compressAlwaysToggle->setState(data.compressAlways == 1 ? 1 : 0);
    if (data.forcedMask & BAOPT_COMPRESSION_FIXED) compressToggle->insensitive();
    if (data.forcedMask & BAOPT_COMPRESSALWAYS_FORCED) compressAlwaysToggle->insensitive();
    if (data.forcedMask & BAOPT_MEMORYEFFICIENT_FORCED) memoryEfficientToggle->insensitive();
}

// Reads the toggle and not data.compression, which keeps its old value until OK. The mask is
// tested again here, or switching compression off and on would unlock a forced toggle.
void DBackupOptionsDialog::ChangeCompressToggleButton()
{
    setSensitive(compressAlwaysToggle, compressToggle->getState() && !(data.forcedMask & BAOPT_COMPRESSALWAYS_FORCED));
}

// The choices go into data before answer is set, so whoever waits on answer finds them complete.
// The forced mask is left alone.
void DBackupOptionsDialog::HandleOK()
{
    data.compression = compressToggle->getState() ? 1 : 0;
    // The state is taken even while the toggle is greyed, so switching compression off does not
    // lose this choice.
    data.compressAlways = compressAlwaysToggle->getState() ? 1 : 0;
    data.memoryEfficient = memoryEfficientToggle->getState() ? 1 : 0;
    answer = 1;
}

void DBackupOptionsDialog::compress_cb(Widget, void *d, void *)
{
    static_cast<DBackupOptionsDialog *>(d)->ChangeCompressToggleButton();
}
void DBackupOptionsDialog::ok_cb(Widget, void *d, void *) { static_cast<DBackupOptionsDialog *>(d)->HandleOK(); }
// Leaves data as ciSetOptions stored it, since the toggles are copied in HandleOK alone.
void DBackupOptionsDialog::cancel_cb(Widget, void *d, void *) { static_cast<DBackupOptionsDialog *>(d)->answer = 2; }
