// The archive options dialog and the archive description selector.
#include "client/unx/darchopt.h"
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
#include "client/unx/motif/motlist.h"
#include "client/unx/motif/motoption.h"
#include "common/nls/nlmsg.h"
#include "common/ut/linklist.h"

namespace {

// The height of the selector's list in lines, not a limit: ciDoSelection adds an item for each
// description, however many there are.
constexpr int kSelectorLines = 11;

void setSensitive(MotifComponent *c, bool on)
{
    if (on) c->sensitive();
    else c->insensitive();
}

// A row indented by two characters holding one control.
MotifLineForm *indentedRow(MotifLineForm *parent)
{
    // addRowForm hands the new form back through row, so the pointer is usable only after that
    // call. The row is returned unarranged: the caller adds its control and then calls Arrange on
    // the row itself.
    MotifLineForm *row = nullptr;
    parent->addRowForm(row, "");
    row->addCharSpace(2);
    return row;
}

} // namespace

// ---- The archive options dialog

DArchiveOptionsDialog::DArchiveOptionsDialog(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res22100"), data{}, compressToggle(nullptr), compressAlwaysToggle(nullptr),
      deleteFilesToggle(nullptr), overrideToggle(nullptr), classMenu(nullptr), application(app), answer(0)
{
    MotifLineForm *form = getForm();
    MotifLineForm *picture = nullptr, *right = nullptr;
    form->addColumnForm(picture, "archive options picture");
    *picture += new MotifIcon(picture, "", "option32", app);
    picture->addSpace(1);
    picture->setMargin(4);
    picture->Arrange('C', -2);

    form->addColumnForm(right, "archive options");
    *right += new MotifLabelForm(right, "", NLMSG(15277), 'C');
    right->addCharSpace(0.3f);
    MotifLineForm *box = nullptr;
    right->addColumnForm(box, "archive options box");
    box->setBorderAndMargin(1, 5);
    // The callback gets this as its client data, and compress_cb casts it back. Toggles with a
    // null callback need none, because nothing else depends on them and ciGetOptions reads their
    // state at the end.
    compressToggle = new MotifToggleButton(box, "res22101", NLMSG(15276), 0, compress_cb, this, 'L');
    *box += compressToggle;
    DGuiUtil::ciSetMnemonicText(compressToggle, DGuiUtil::ciGetNLSMessage(NLMSG(15276)));
    // row serves two forms in turn, so this one must be filled and arranged before the variable is
    // assigned again for the class menu.
    MotifLineForm *row = indentedRow(box);
    compressAlwaysToggle = new MotifToggleButton(row, "res22102", NLMSG(15275), 0, nullptr, nullptr, 'L');
    *row += compressAlwaysToggle;
    DGuiUtil::ciSetMnemonicText(compressAlwaysToggle, DGuiUtil::ciGetNLSMessage(NLMSG(15275)));
    row->Arrange('R', -2);
    box->addCharSpace(0.4f);
    deleteFilesToggle = new MotifToggleButton(box, "res22103", NLMSG(15273), 0, nullptr, nullptr, 'L');
    *box += deleteFilesToggle;
    DGuiUtil::ciSetMnemonicText(deleteFilesToggle, DGuiUtil::ciGetNLSMessage(NLMSG(15273)));
    box->addCharSpace(0.4f);
    overrideToggle = new MotifToggleButton(box, "res22104", NLMSG(15272), 0, override_cb, this, 'L');
    *box += overrideToggle;
    DGuiUtil::ciSetMnemonicText(overrideToggle, DGuiUtil::ciGetNLSMessage(NLMSG(15272)));
    row = indentedRow(box);
    classMenu = new MotifOptionMenu(row, "res22105", NLMSG(15274));
    *row += classMenu;
    row->Arrange('R', -2);
    // The forms are arranged from the inside out, box, then right, then form, each after its last
    // child has been added.
    box->Arrange('C', 0);
    right->Arrange('C', -2);
    form->setBorderAndMargin(0, 4);
    form->Arrange('R', -2);

    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1032", NLMSG(15270), ok_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15271), cancel_cb, this, 1);
    buttons->AddButton("res22100", NLMSG(15820), DUnxHelp::HelpButtonCb, nullptr, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    DUnxHelp::InstallHelpCallback(getWidget());
    setTitel(NLMSG(15277));
    setWMStyle(0, 0, 0, 0);
}

DArchiveOptionsDialog::~DArchiveOptionsDialog() {}

int DArchiveOptionsDialog::ciDoArchiveOptions(DciArchiveOptionsDialogData *data, MotifComponent *parent)
{
    // The method is static, so data is the caller's record here and not the member of the same
    // name.
    return dguiRunOptionsDialog<DArchiveOptionsDialog>(data, parent);
}

void DArchiveOptionsDialog::ciSetOptions(DciArchiveOptionsDialogData options)
{
    data = options;
    // Only the value 1 counts as on. A 2 would show as off and come back from ciGetOptions as 0.
    compressToggle->setState(data.compression == 1 ? 1 : 0);
    setSensitive(compressAlwaysToggle, data.compression == 1);
    deleteFilesToggle->setState(data.deleteFiles == 1 ? 1 : 0);
    compressAlwaysToggle->setState(data.compressAlways == 1 ? 1 : 0);
    overrideToggle->setState(data.overrideMC == 1 ? 1 : 0);
    if (data.mcMenu)
        DGuiUtil::ciFillPopupMenuFromLinkedList(classMenu, data.mcMenu, static_cast<unsigned short>(data.mcChoice + 1));
    setSensitive(classMenu, data.overrideMC == 1);
    // The locks come last because they must win over the dependency set above: with compression 1
    // and AROPT_COMPRESSALWAYS_LOCKED, compressAlwaysToggle is first enabled and then disabled
    // here.
    if (data.lockedFlags & AROPT_COMPRESSION_LOCKED) compressToggle->insensitive();
    if (data.lockedFlags & AROPT_COMPRESSALWAYS_LOCKED) compressAlwaysToggle->insensitive();
}

DciArchiveOptionsDialogData DArchiveOptionsDialog::ciGetOptions()
{
    // The results go into the member record, so lockedFlags and mcMenu are returned as
    // ciSetOptions received them.
    data.compression = compressToggle->getState() ? 1 : 0;
    data.compressAlways = compressAlwaysToggle->getState() ? 1 : 0;
    data.deleteFiles = deleteFilesToggle->getState() ? 1 : 0;
    data.overrideMC = overrideToggle->getState() ? 1 : 0;
    int value = -1;
    classMenu->getActualOption(nullptr, &value);
    // Without a class line the choice stays the first line.
    data.mcChoice = static_cast<uint16_t>(value > 0 ? value - 1 : 0);
    return data;
}

void DArchiveOptionsDialog::compress_togglebutton()
{
    // Only the sensitivity changes, not the state. A disabled toggle keeps its mark, so
    // ciGetOptions can return compressAlways 1 together with compression 0. The lock is tested
    // again because switching compression on would otherwise enable a locked toggle.
    setSensitive(compressAlwaysToggle, compressToggle->getState() && !(data.lockedFlags & AROPT_COMPRESSALWAYS_LOCKED));
}

// As with compression, the chosen class line stays in the menu while it is disabled, and mcChoice
// is filled even when overrideMC is 0.
void DArchiveOptionsDialog::override_togglebutton() { setSensitive(classMenu, overrideToggle->getState() != 0); }

void DArchiveOptionsDialog::compress_cb(Widget, void *d, void *)
{
    static_cast<DArchiveOptionsDialog *>(d)->compress_togglebutton();
}
void DArchiveOptionsDialog::override_cb(Widget, void *d, void *)
{
    static_cast<DArchiveOptionsDialog *>(d)->override_togglebutton();
}
void DArchiveOptionsDialog::ok_cb(Widget, void *d, void *) { static_cast<DArchiveOptionsDialog *>(d)->answer = 1; }
void DArchiveOptionsDialog::cancel_cb(Widget, void *d, void *) { static_cast<DArchiveOptionsDialog *>(d)->answer = 2; }

// ---- The description selector

DArchiveDescriptionSelector::DArchiveDescriptionSelector(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res22003"), application(app), list(nullptr), answer(0)
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1033", NLMSG(15897), CancelCb, this, 1);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    list = new MotifList(form, "res22003");
    list->setVisibleLines(kSelectorLines);
    // Choosing a line ends the dialog through SelectCb, HandleSelection and HandleOK, which is why
    // Cancel is the only button.
    list->setCallback(SelectCb, this);
    *form += list;
    form->Arrange('C', 0);
    setTitel(NLMSG(15896));
    setWMStyle(0, 0, 0, 0);
}

DArchiveDescriptionSelector::~DArchiveDescriptionSelector() {}

int DArchiveDescriptionSelector::ciDoSelection(LinkedList_t *descriptions)
{
    if (descriptions)
        for (llNode_t *n = descriptions->llGetNextItem(descriptions, nullptr); n;
             n = descriptions->llGetNextItem(descriptions, n)) {
            const char *text = static_cast<const char *>(descriptions->llGetData(descriptions, n));
            // A missing text becomes an empty line instead of being skipped, so that list
            // positions match positions in descriptions: for "A", null, "C" the choice of "C" must
            // give 2.
            list->addItem(text ? text : "");
        }
    setApplicationModal();
    manage();
    // Reset right before the wait, since a value left from an earlier run would count as an answer
    // already given.
    answer = 0;
    if (application) application->ProcessEventAndWaitFor(&answer);
    unmanage();
    // Without an application there is no wait, answer stays 0 and the result is -1, as after
    // Cancel.
    return answer == 1 ? list->getSelected() : -1;
}

void DArchiveDescriptionSelector::HandleSelection() { HandleOK(); }
void DArchiveDescriptionSelector::HandleOK() { answer = 1; }

void DArchiveDescriptionSelector::SelectCb(Widget, void *d, void *)
{
    static_cast<DArchiveDescriptionSelector *>(d)->HandleSelection();
}
void DArchiveDescriptionSelector::CancelCb(Widget, void *d, void *)
{
    static_cast<DArchiveDescriptionSelector *>(d)->answer = 2;
}
