// The restore options and destination dialogs (drestopt.h).
#include "client/unx/drestopt.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motfsd.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/rowcol.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Runs a dialog's modal wait on its state -> the state that ended it.
template <typename Dialog> int runModal(Dialog *dialog, MotifApplication *app)
{
    dialog->setApplicationModal();
    dialog->manage();
    // The button callbacks run inside the wait below and end it by writing this field, so it has
    // to be back at DRESTDLG_OPEN before the wait begins.
    dialog->state = DRESTDLG_OPEN;
    app->ProcessEventAndWaitFor(&dialog->state);
    return dialog->state;
}

// The last character of a text, stepping by characters of the text's character set.
const char *lastCharacter(const char *text)
{
    // The scan runs from the front because in a multibyte character set the final byte alone does
    // not show where the last character starts. An empty text gives null, which the caller has to
    // test.
    const char *last = nullptr;
    for (const char *p = text; *p;) {
        last = p;
        const char *next = nls.CharAdv ? nls.CharAdv(p) : p + 1;
        // If the character step does not move forward, one byte is taken instead, so the loop
        // comes to an end on malformed text too.
        p = next > p ? next : p + 1;
    }
    return last;
}

} // namespace

// ---- Options

DRestoreOptionsDialog::DRestoreOptionsDialog(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res21100"), options(nullptr), state(DRESTDLG_OPEN), contentGroup(nullptr),
      replaceReadOnly(nullptr), ifNewer(nullptr), heading(nullptr), replaceReadOnlyColumn(nullptr),
      contentChoice(nullptr), replaceChoice(nullptr)
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1032", NLMSG(15472), ok_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15473), cancel_cb, this, 1);
    buttons->AddButton("res21100", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    DGuiUtil::ciAddIconColumn(form, "", "option32", app);
    MotifLineForm *right = nullptr;
    form->addColumnForm(right, "DRestoreOptionsDialog content");
    heading = new MotifLabelForm(right, "", NLMSG(15471), 'C');
    *right += heading;
    right->addCharSpace(0.3f);

    MotifLineForm *inner = nullptr;
    contentGroup = new MotifBorderLineForm(right, "res21120", 'C', NLMSG(15474), inner);
    *right += contentGroup;
    contentChoice = new MotifRadioBox(inner, "res21120", nullptr, nullptr, 'C');
    // The order of the messages fixes the button indices that ciSetOptions and OkCB rely on: 0 for
    // files and directories, 1 for files only, 2 for directories only. Reordering the list means
    // changing both methods.
    for (int message : {NLMSG(15475), NLMSG(15476), NLMSG(15477)}) contentChoice->addRadioButton("res21120", message);
    contentChoice->Arrange();
    *inner += contentChoice;
    inner->Arrange(0);
    right->addCharSpace(0.3f);

    MotifLineForm *replaceInner = nullptr;
    auto *replaceGroup = new MotifBorderLineForm(right, "res21130", 'C', NLMSG(15478), replaceInner);
    *right += replaceGroup;
    // Only this radio box has a callback, since the two toggles below it depend on its choice.
    replaceChoice = new MotifRadioBox(replaceInner, "res21130", replace_cb, this, 'C');
    // Indices again follow the order: 0 prompts, 1 keeps existing objects, 2 replaces them.
    // handleReplaceButton tests these numbers as well.
    for (int message : {NLMSG(15480), NLMSG(15435), NLMSG(15479)}) replaceChoice->addRadioButton("", message);
    replaceChoice->Arrange();
    *replaceInner += replaceChoice;
    MotifLineForm *indent = nullptr;
    replaceInner->addRowForm(indent, "res21130");
    indent->addCharSpace(1);
    // The read-only toggle gets a column of its own so that handleReplaceButton can grey it out by
    // switching the column.
    indent->addColumnForm(replaceReadOnlyColumn, "res21130");
    replaceReadOnly = new MotifToggleButton(replaceReadOnlyColumn, "res21130", NLMSG(15481), 0, nullptr, nullptr, 'L');
    *replaceReadOnlyColumn += replaceReadOnly;
    replaceReadOnlyColumn->Arrange(0);
    indent->Arrange(-2);
    // This toggle stays outside the indented column because it follows another rule: it is
    // available while prompting too.
    ifNewer = new MotifToggleButton(replaceInner, "res21130", NLMSG(15486), 0, nullptr, nullptr, 'L');
    *replaceInner += ifNewer;
    replaceInner->Arrange(0);
    right->setBorderAndMargin(0, 5);
    right->Arrange('C', 0);

    form->Arrange('R', -2);
    form->setBorderAndMargin(0, 4);
    setTitel(NLMSG(15470));
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DRestoreOptionsDialog::~DRestoreOptionsDialog() {}

void DRestoreOptionsDialog::ciSetOptions(DcgRestOptions *o)
{
    // The pointer is kept, not a copy, so the record must live until OkCB has written to it. Null
    // is accepted and turns OkCB into a no-op.
    options = o;
    if (!o) return;
    // The first flag that equals 1 wins. With none set, the radio box keeps the button it had.
    if (o->filesAndDirectories == 1) contentChoice->setActiveButton(0);
    else if (o->filesOnly == 1) contentChoice->setActiveButton(1);
    else if (o->directoriesOnly == 1) contentChoice->setActiveButton(2);
    // Prompt is tested first because OkCB stores that choice as prompt 1 and replace 1. Testing
    // replace first would show such a record as plain replace.
    if (o->prompt == 1) replaceChoice->setActiveButton(0);
    else if (o->replace == 0) replaceChoice->setActiveButton(1);
    else replaceChoice->setActiveButton(2);
    replaceReadOnly->setState(o->replaceReadOnly == 1 ? 1 : 0);
    ifNewer->setState(o->ifNewer == 1 ? 1 : 0);
    // This reads the active button, so it has to follow the settings above; it brings the toggles'
    // availability in line with the loaded record.
    handleReplaceButton();
    // The constructor has already set the restore texts of the heading and the group, so only a
    // retrieve needs to change them.
    if (o->operation == cliFuncRetrieve) {
        setTitel(NLMSG(15483));
        contentGroup->setTitel(DGuiUtil::ciGetNLSMessage(NLMSG(15485)));
        heading->setLabel(NLMSG(15484));
    } else {
        setTitel(NLMSG(15470));
    }
}

void DRestoreOptionsDialog::handleReplaceButton()
{
    // Choice 0 greys out the read-only toggle and leaves if-newer usable, choice 1 greys out both,
    // and choice 2 leaves both usable.
    const int chosen = replaceChoice->getActiveButton();
    if (chosen == 2) replaceReadOnlyColumn->sensitive();
    else replaceReadOnlyColumn->insensitive();
    if (chosen == 1) ifNewer->insensitive();
    else ifNewer->sensitive();
}

void DRestoreOptionsDialog::OkCB(Widget)
{
    // The OK button does not call this method directly: ok_cb only ends the modal wait, and
    // ciDoRestoreOptions then calls here. The widget argument is unused, so null will do.
    if (!options) return;
    // All three are cleared first, so exactly one is set after the switch; its default branch
    // covers button 0 and any unexpected index.
    options->filesAndDirectories = options->filesOnly = options->directoriesOnly = 0;
    switch (contentChoice->getActiveButton()) {
    case 1: options->filesOnly = 1; break;
    case 2: options->directoriesOnly = 1; break;
    default: options->filesAndDirectories = 1; break;
    }
    // Prompting gives prompt 1 and replace 1, replacing gives 0 and 1, and keeping leaves both at
    // 0. ciSetOptions reads the same pairs back.
    options->prompt = options->replace = 0;
    switch (replaceChoice->getActiveButton()) {
    case 0: options->prompt = options->replace = 1; break;
    case 2: options->replace = 1; break;
    default: break;
    }
    // Both toggles are stored whatever the replace choice is. handleReplaceButton changes only
    // their sensitivity, so a tick made earlier is still recorded while its control is grey.
    options->replaceReadOnly = replaceReadOnly->getState() == 1 ? 1 : 0;
    options->ifNewer = ifNewer->getState() == 1 ? 1 : 0;
}

int DRestoreOptionsDialog::ciDoRestoreOptions(DcgRestOptions *o, MotifComponent *parent)
{
    MotifApplication *app = gSoup.application;
    // A missing application or record returns the same 101 as Cancel, so callers cannot tell the
    // two apart.
    if (!app || !o) return 101;
    auto *dialog = new DRestoreOptionsDialog(parent ? parent : app, app);
    if (!dialog) return 101;
    dialog->ciSetOptions(o);
    int result = 101;
    if (runModal(dialog, app) == DRESTDLG_OK) {
        // The controls are read only after OK, and before the delete below destroys them.
        dialog->OkCB(nullptr);
        result = 0;
    }
    dialog->unmanage();
    delete dialog;
    return result;
}

void DRestoreOptionsDialog::ok_cb(Widget, void *clientData, void *)
{
    // The callback only changes the state. ciDoRestoreOptions still uses the dialog after the wait
    // and deletes it itself, so it must not be deleted here.
    static_cast<DRestoreOptionsDialog *>(clientData)->state = DRESTDLG_OK;
}

void DRestoreOptionsDialog::cancel_cb(Widget, void *clientData, void *)
{
    static_cast<DRestoreOptionsDialog *>(clientData)->state = DRESTDLG_CANCEL;
}

void DRestoreOptionsDialog::replace_cb(Widget, void *clientData, void *)
{
    static_cast<DRestoreOptionsDialog *>(clientData)->handleReplaceButton();
}

// ---- Destination

DRestoreDestinationDialog::DRestoreDestinationDialog(MotifComponent *parent, MotifApplication *app,
                                                     cliFuncState_t operation)
    : DBaseWindow(parent, app, operation == cliFuncRestore ? "res21200" : "res23200"), destination(nullptr),
      pathField(nullptr), locationChoice(nullptr), structureChoice(nullptr), destinationColumn(nullptr),
      group(nullptr), structureButtons{}, heading(nullptr), okButton(nullptr), state(DRESTDLG_OPEN), shownPath{}
{
    // Every operation other than cliFuncRestore gets the retrieve resource names. The texts below
    // are the restore ones in both cases; ciSetOptions exchanges them according to the record's
    // operation, so the two operations must agree.
    const bool restore = operation == cliFuncRestore;
    const char *name = restore ? "res21200" : "res23200";
    const char *location = restore ? "res21201" : "res23201";
    const char *path = restore ? "res21202" : "res23202";
    MotifDialogBoxActionArea *buttons = getActionArea();
    okButton = buttons->AddButton(restore ? "res21207" : "res23203", NLMSG(15501), ok_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15502), cancel_cb, this, 1);
    buttons->AddButton(name, NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    DGuiUtil::ciAddIconColumn(form, "restore-destination-icon", "rdest", app);
    MotifLineForm *right = nullptr;
    form->addColumnForm(right, "DRestoreDestinationDialog content");
    heading = new MotifLabelForm(right, "", NLMSG(15503), 'C');
    *right += heading;
    right->addCharSpace(0.3f);
    MotifLineForm *inner = nullptr;
    group = new MotifBorderLineForm(right, "", 'C', NLMSG(15504), inner);
    *right += group;
    locationChoice = new MotifRadioBox(inner, "", restore_radio_cb, this, 'C');
    // Index 0 stands for the original location and 1 for another one, which is what
    // HandleRestoreRadioButton tests.
    for (int message : {NLMSG(15505), NLMSG(15506)}) locationChoice->addRadioButton(location, message);
    locationChoice->Arrange();
    *inner += locationChoice;
    MotifLineForm *indent = nullptr;
    inner->addRowForm(indent, "DRestoreDestinationDialog indent");
    indent->addCharSpace(1);
    // The path field and the structure choice share this column, so a single call makes both
    // available or grey.
    indent->addColumnForm(destinationColumn, "DRestoreDestinationDialog destination");
    destinationColumn->setBorder(2);
    pathField = new MotifFileWithSelectionButton(destinationColumn, path, app, "/", 1, NLMSG(15507), NLMSG(15508),
                                                 NLMSG(15509), NLMSG(15519), NLMSG(15510), NLMSG(15511), NLMSG(15512),
                                                 NLMSG(15513), NLMSG(15514), NLMSG(15515));
    *destinationColumn += pathField;
    structureChoice = new MotifRadioBox(destinationColumn, "", nullptr, nullptr, 'C');
    int index = 0;
    // The order gives the indices used by ciSetOptions and ciGetOptions: 0 complete path, 1
    // subtree, 2 no base, 3 no structure.
    for (int message : {NLMSG(15516), NLMSG(15517), NLMSG(15540), NLMSG(15518)}) {
        MotifToggleButton *button = structureChoice->addRadioButton(path, message);
        // Only the first three buttons are kept, since their texts change for a retrieve. The test
        // also keeps the fourth from being written past the end of the array.
        if (index < 3) structureButtons[index] = button;
        ++index;
    }
    structureChoice->Arrange();
    *destinationColumn += structureChoice;
    destinationColumn->Arrange(0);
    indent->Arrange(-2);
    inner->Arrange(0);
    right->setBorderAndMargin(0, 5);
    right->Arrange('C', 0);
    form->Arrange('R', -2);
    form->setBorderAndMargin(0, 4);
    setTitel(NLMSG(15500));
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DRestoreDestinationDialog::~DRestoreDestinationDialog() {}

void DRestoreDestinationDialog::ciSetOptions(DcgRestoreDestOptions *d)
{
    destination = d;
    if (!d) return;
    locationChoice->setActiveButton(d->originalLocation == 1 ? 0 : 1);
    // The active button must be set before this call, which reads it to decide whether the column
    // is available.
    HandleRestoreRadioButton();
    // completePath is not read: a record with none of the other three flags set to 1 shows the
    // complete path. If several are set, the first one tested wins.
    if (d->subtree == 1) structureChoice->setActiveButton(1);
    else if (d->noBase == 1) structureChoice->setActiveButton(2);
    else if (d->noStructure == 1) structureChoice->setActiveButton(3);
    else structureChoice->setActiveButton(0);

    char text[DCG_DESTINATION_SIZE + 1];
    snprintf(text, sizeof text, "%s", d->destinationPath);
    // An empty destination is shown as the current directory, so after OK the record holds a real
    // path instead of an empty one. If getcwd fails, for instance because the path is too long,
    // the root is shown.
    if (!*text && !getcwd(text, DCG_DESTINATION_SIZE - 1)) snprintf(text, sizeof text, "/");
    // The whole last character is compared, so a multibyte character that merely ends in the byte
    // of a slash does not count as one. "/data" becomes "/data/", while "/" stays as it is.
    const char *last = lastCharacter(text);
    // The buffer holds one byte more than the record, so a full-length path still gets its "/".
    if (!last || strcmp(last, "/") != 0) strncat(text, "/", sizeof text - strlen(text) - 1);
    // This must be the same text that goes into the field, because ciGetOptions compares the two
    // to detect a path the field cut short.
    snprintf(shownPath, sizeof shownPath, "%s", text);
    pathField->setFilename(text);

    if (d->operation == cliFuncRetrieve) {
        group->setTitel(DGuiUtil::ciGetNLSMessage(NLMSG(15523)));
        const int labels[3] = {NLMSG(15524), NLMSG(15525), NLMSG(15541)};
        for (int i = 0; i < 3; ++i)
            if (structureButtons[i]) structureButtons[i]->setText(labels[i]);
        okButton->setText(NLMSG(15521));
        heading->setLabel(NLMSG(15522));
        setTitel(NLMSG(15520));
    }
}

void DRestoreDestinationDialog::HandleRestoreRadioButton()
{
    if (locationChoice->getActiveButton() == 0) destinationColumn->insensitive();
    else destinationColumn->sensitive();
}

DcgRestoreDestOptions *DRestoreDestinationDialog::ciGetOptions()
{
    DcgRestoreDestOptions *d = destination;
    if (!d) return nullptr;
    // The four structure flags are cleared together so that the switch leaves exactly one set;
    // completePath is the fallback.
    d->completePath = d->subtree = d->noBase = d->noStructure = 0;
    switch (structureChoice->getActiveButton()) {
    case 1: d->subtree = 1; break;
    case 2: d->noBase = 1; break;
    case 3: d->noStructure = 1; break;
    default: d->completePath = 1; break;
    }
    d->originalLocation = locationChoice->getActiveButton() == 0 ? 1 : 0;
    char text[DCG_DESTINATION_SIZE + 1] = "";
    // The buffer is one byte larger than the record's path, to match shownPath with its added
    // slash.
    pathField->getFilename(text, sizeof text);
    // The field cut a longer path: unchanged, it is the path that was shown.
    if (strlen(shownPath) >= kMotifFileNameSize && strlen(text) == kMotifFileNameSize - 1 &&
        strncmp(text, shownPath, kMotifFileNameSize - 1) == 0)
        snprintf(text, sizeof text, "%s", shownPath);
    size_t length = strlen(text);
    // One closing slash, such as the one ciSetOptions added, is removed: "/data/" is stored as
    // "/data". The length test keeps the root "/" from turning into an empty text.
    if (length >= 2 && text[length - 1] == '/') text[length - 1] = '\0';
    // A field the user emptied stands for the root directory.
    if (!*text) snprintf(text, sizeof text, "/");
    text[DCG_DESTINATION_SIZE - 1] = '\0'; // at most 1023 characters
    // The cut above guarantees that the text and its terminator fit into the record. Bytes behind
    // the terminator keep their old content.
    memcpy(d->destinationPath, text, strlen(text) + 1);
    return d;
}

int DRestoreDestinationDialog::ciDoRestoreDestination(DcgRestoreDestOptions *d, MotifComponent *, MotifComponent *)
{
    MotifApplication *app = gSoup.application;
    if (!app || !d) return 101;
    // The dialog holds a pointer to this local copy, so the copy has to outlive it; the dialog is
    // deleted before the function returns.
    DcgRestoreDestOptions copy = *d;
    // Both component arguments are ignored and the application is the parent.
    auto *dialog = new DRestoreDestinationDialog(app, app, d->operation);
    if (!dialog) return 101;
    dialog->ciSetOptions(&copy);
    int result = 101;
    if (runModal(dialog, app) == DRESTDLG_OK) {
        // The controls go into the copy first, and the assignment below then hands everything to
        // the caller at once.
        dialog->ciGetOptions();
        *d = copy;
        result = 0;
    }
    dialog->unmanage();
    delete dialog;
    return result;
}

void DRestoreDestinationDialog::ok_cb(Widget, void *clientData, void *)
{
    // As in the options dialog, this only ends the wait; the values are fetched afterwards by
    // ciDoRestoreDestination.
    static_cast<DRestoreDestinationDialog *>(clientData)->state = DRESTDLG_OK;
}

void DRestoreDestinationDialog::cancel_cb(Widget, void *clientData, void *)
{
    // With this state ciGetOptions is not called, so whatever the user entered is dropped with the
    // dialog.
    static_cast<DRestoreDestinationDialog *>(clientData)->state = DRESTDLG_CANCEL;
}

void DRestoreDestinationDialog::restore_radio_cb(Widget, void *clientData, void *)
{
    static_cast<DRestoreDestinationDialog *>(clientData)->HandleRestoreRadioButton();
}
