// The estimation dialog (destim.h).
#include "client/unx/destim.h"
#include "client/comgui/dcgestim.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgstatus.h"
#include "client/unx/dcursor.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motlabel.h"
#include "common/nls/nlmsg.h"
#include "common/ut/numfmt.h"
#include <cstdio>
#include <cstring>

namespace {

// The text the title adds for the tree's operation; 0 for none.
int operationText(cliFuncState_t operation)
{
    // Backup and selective backup share one text. The 0 of the default case makes the constructor
    // leave the title without an addition.
    switch (operation) {
    case cliFuncBackup:
    case cliFuncSelective: return NLMSG(15657);
    case cliFuncArchive: return NLMSG(15658);
    case cliFuncArchiveDelete: return NLMSG(15664);
    case cliFuncRestore: return NLMSG(15659);
    case cliFuncRetrieve: return NLMSG(15660);
    default: return 0;
    }
}

// A left-aligned value label as wide as its sizing text, which keeps that width for the values it shows.
MotifLabel *valueLabel(MotifLineForm *column, const char *sizing)
{
    auto *label = new MotifLabel(column, "", sizing, 'L');
    label->allowRecomputeSize(0);
    *column += label;
    return label;
}

void processEvents()
{
    // Called in the middle of a count, so that labels are redrawn and button callbacks get their
    // turn before the count ends. Without an application it does nothing.
    if (!gSoup.application) return;
    gSoup.application->Update(1);
    gSoup.application->ProcessAllEventsAndReturn();
}

} // namespace

// Builds the buttons and three rows of title and value but counts nothing: ciDoEstimationDialog
// shows the dialog first and then starts the count. unavailable starts at 1 because no estimate
// exists yet. The tree may be null.
DEstimationDialog::DEstimationDialog(MotifComponent *parent, DcgFileSystemTree *t)
    : DBaseWindow(parent, "res3100"), tree(t), stop(0), count(0), bytes{}, parentWindow(parent), okButton(nullptr),
      resetButton(nullptr), objectsLabel(nullptr), bytesLabel(nullptr), estimateLabel(nullptr), done(0), unavailable(1),
      lastRefresh(time(nullptr))
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    okButton = buttons->AddButton("res3104", NLMSG(15650), OkButtonCb, this, 1);
    resetButton = buttons->AddButton("res3105", NLMSG(15665), ResetButtonCb, this, 0);
    buttons->AddButton("res3100", NLMSG(15652), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    form->addSpace(8);
    MotifLineForm *row = nullptr, *titles = nullptr, *values = nullptr;
    form->addRowForm(row, "DEstimationDialog row");
    row->addCharSpace(1);
    row->addColumnForm(titles, "DEstimationDialog titles");
    for (int message : {NLMSG(15653), NLMSG(15654), NLMSG(15655)}) *titles += new MotifLabel(titles, "", message, 'L');
    titles->Arrange(-1);
    row->addCharSpace(1);
    row->addColumnForm(values, "DEstimationDialog values");
    objectsLabel = valueLabel(values, "12345678");
    bytesLabel = valueLabel(values, "1234567890123");
    estimateLabel = valueLabel(values, "123:12:12");
    values->Arrange(-1);
    row->addCharSpace(1);
    row->Arrange('R', -2);
    form->addSpace(8);
    form->Arrange(0);

    char title[2 * NL_MSG_MAX];
    snprintf(title, sizeof title, "%s", DGuiUtil::ciGetNLSMessage(NLMSG(15656)));
    if (int extra = tree ? operationText(tree->operation) : 0) {
        // The operation's text is appended behind the base title with the rest of the buffer as
        // its limit: after 20 characters it gets sizeof title - 20 bytes, terminator included.
        size_t used = strlen(title);
        snprintf(title + used, sizeof title - used, "%s", DGuiUtil::ciGetNLSMessage(extra));
    }
    setTitel(title);
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DEstimationDialog::~DEstimationDialog() {}

// Puts the labels into their starting state, runs the count with ciSelFilesCb as its progress
// callback, then writes the final figures. OK carries a different text while the count runs, since
// pressing it then stops the count.
int DEstimationDialog::ciCalcEstimatedTime()
{
    okButton->setText(NLMSG(15661));
    objectsLabel->setLabel("0");
    bytesLabel->setLabel("0");
    if (tree && tree->operation == cliFuncArchiveDelete) {
        unavailable = 1;
        estimateLabel->setLabel(NLMSG(15662));
    } else {
        unavailable = 0;
        estimateLabel->setLabel("00:00:00");
    }
    estimateLabel->insensitive();
    processEvents();

    if (gSoup.cursor) gSoup.cursor->ciSpinCursor(bTrue);
    char estimate[32] = "";
    // Stays -1 for a null tree, so that the labels below report a missing estimate.
    int rc = -1;
    DcgEstimation estimation(tree);
    if (tree) rc = estimation.cgCalcEstimatedTime(estimate, ciSelFilesCb, this);
    count = estimation.selectedCount;
    bytes = estimation.selectedBytes;
    if (auto *window = dynamic_cast<DBaseWindow *>(parentWindow))
        DcgStatusBar::cgCustomMessage(window, msgTypeLoadEnd, nullptr);
    if (gSoup.cursor) gSoup.cursor->ciSpinCursor(bFalse);

    // The running totals can lag behind the last object, for example show 120 when the count ended
    // at 127, so both labels are written again from the final figures.
    char text[62];
    snprintf(text, sizeof text, "%ld", static_cast<long>(count));
    objectsLabel->setLabel(text);
    bytesLabel->setLabel(numFormatUint64ToString(bytes, text, sizeof text));
    // A result other than -1 and 0 leaves unavailable and the estimate label as they were set
    // before the count.
    if (rc == -1) {
        unavailable = 1;
        estimateLabel->setLabel(NLMSG(15662));
    } else if (rc == 0) {
        unavailable = 0;
        estimateLabel->setLabel(estimate);
    }
    okButton->setText(NLMSG(15650));
    estimateLabel->sensitive();
    return stop ? 101 : 0;
}

// After the reset there is no estimate to show, so the label changes and the button is disabled
// until another dialog enables its own.
void DEstimationDialog::ciHandleResetButton()
{
    DcgEstimation::cgReset();
    unavailable = 1;
    estimateLabel->setLabel(NLMSG(15662));
    resetButton->insensitive();
}

int DEstimationDialog::ciDoEstimationDialog(MotifComponent *parent, MotifComponent *, DcgFileSystemTree *tree)
{
    MotifApplication *app = gSoup.application;
    if (!app) return 0;
    auto *dialog = new DEstimationDialog(parent, tree);
    if (!dialog) return 0;
    // Reset stays disabled during the count and is enabled below when an estimate is shown.
    dialog->resetButton->insensitive();
    dialog->setApplicationModal();
    dialog->manage();
    // When OK stopped the count the wait is skipped: OkButtonCb had already set done, and clearing
    // it here would demand a second press.
    if (dialog->ciCalcEstimatedTime() == 0) {
        if (!dialog->unavailable) dialog->resetButton->sensitive();
        dialog->done = 0;
        app->ProcessEventAndWaitFor(&dialog->done);
    }
    dialog->unmanage();
    delete dialog;
    return 0;
}

int DEstimationDialog::ciSelFilesCb(unsigned int count, vrUint64_t bytes, void *data)
{
    auto *dialog = static_cast<DEstimationDialog *>(data);
    dialog->count = count;
    dialog->bytes = bytes;
    time_t now = time(nullptr);
    // The modulo test comes with a clock in whole seconds: if the second changes at object 23, the
    // labels follow at object 30. The fields above are updated on each call regardless.
    if (count % 10 == 0 && now > dialog->lastRefresh) {
        char text[62];
        snprintf(text, sizeof text, "%ld", static_cast<long>(count));
        dialog->objectsLabel->setLabel(text);
        dialog->bytesLabel->setLabel(numFormatUint64ToString(bytes, text, sizeof text));
        processEvents();
        dialog->lastRefresh = now;
    }
    // The processEvents call above can run OkButtonCb, so a press handled there is returned to the
    // count in the same call.
    return dialog->stop ? 101 : 0;
}

void DEstimationDialog::OkButtonCb(Widget, void *clientData, void *)
{
    auto *dialog = static_cast<DEstimationDialog *>(clientData);
    // Both flags are needed: done ends the modal wait after the count, stop ends a count still
    // running.
    dialog->done = 1;
    dialog->stop = 1;
}

void DEstimationDialog::ResetButtonCb(Widget, void *clientData, void *)
{
    static_cast<DEstimationDialog *>(clientData)->ciHandleResetButton();
}
