// The point-in-time dialog (dpitrest.h).
#include "client/unx/dpitrest.h"
#include "client/comgui/dcgcolumn.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/ddatedlg.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmsgbox.h"
#include "common/nls/nlmsg.h"
#include "common/ut/dates.h"
#include <cstdio>

namespace {

// The date line's two labels hold at most 39 characters each.
constexpr size_t kLineLabel = 40;

} // namespace

// The date line starts as null and is made in the body, which is why ciSetData and ciGetData test
// it before use. The dialog is not shown here: ciDoPitRestore fills the controls first and then
// manages it.
DPitRestore::DPitRestore(MotifComponent *parent, MotifApplication *app)
    : DDialog(parent, app, "res21500"), usePointInTime(nullptr), dateLine(nullptr), state(0)
{
    MotifLineForm *form = getForm();
    DGuiUtil::ciAddIconColumn(form, "", "point32", app);
    MotifLineForm *right = nullptr;

    form->addColumnForm(right, "DPitRestore content");
    *right += new MotifLabelForm(right, "restartwindow", NLMSG(15142), 'C');
    right->addCharSpace(0.5f);
    *right += new MotifMultiLineLabel(right, "PIT-NOTE", DGuiUtil::ciGetNLSMessage(NLMSG(15143)), app, 40);
    right->addCharSpace(1);
    usePointInTime = new MotifToggleButton(right, "res21501", NLMSG(15144), 0, nullptr, nullptr, 'L');
    *right += usePointInTime;
    right->addSpace(4);

    // The specification takes pointers to these buffers, and static storage keeps them valid after
    // the constructor returns. They are filled again for every dialog, so they follow the current
    // message texts. A text of 50 bytes is cut to its first 39 and the null.
    static char dateLabel[kLineLabel], timeLabel[kLineLabel];
    snprintf(dateLabel, sizeof dateLabel, "%s", DGuiUtil::ciGetNLSMessage(NLMSG(15739)));
    snprintf(timeLabel, sizeof timeLabel, "%s", DGuiUtil::ciGetNLSMessage(NLMSG(15740)));
    // Eight bytes fit the seven characters of a name and its null; a longer name needs a wider
    // array.
    static char names[6][8] = {"res3011", "res3010", "res3012", "res3013", "res3014", ""};
    DateLineSpec_t spec{};
    spec.leadingLabel = dateLabel;
    spec.timeLabel = timeLabel;
    spec.monthName = names[0];
    spec.dayName = names[1];
    spec.yearName = names[2];
    spec.hourName = names[3];
    spec.minuteName = names[4];
    spec.ampmName = names[5];
    dateLine = new DSetDateDialog(bFalse);
    if (dateLine) dateLine->ciCreateDateLineOnly(right, &spec, nullptr);
    right->Arrange('C', 0);
    form->Arrange('R', -2);
    form->setBorderAndMargin(0, 5);

    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1032", NLMSG(15146), ok_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15145), cancel_cb, this, 1);
    buttons->AddButton("res21500", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();
    setTitel(NLMSG(15141));
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

// The body runs before the base destructor, so the date line goes while the dialog it was built in
// still exists.
DPitRestore::~DPitRestore() { delete dateLine; }

void DPitRestore::ciSetData(DcgDateTime *date, vrBool_t use)
{
    // Without a date the line keeps what it shows, but the toggle is still set below.
    if (date && dateLine) {
        vrDate_t value = date->cgGetDateTime();
        nfDate stored{};
        dateVrdateToNfdate(&value, &stored);
        dateLine->ciPutDateSettings(&stored);
    }
    DGuiUtil::ciSetCheckboxValue(usePointInTime, use);
}

void DPitRestore::ciGetData(DcgDateTime *date, vrBool_t &use)
{
    if (date && dateLine) {
        // The line has no seconds: they stay those of the date given.
        vrDate_t value = date->cgGetDateTime();
        nfDate stored{};
        dateVrdateToNfdate(&value, &stored);
        // The record already holds the whole given date and the line overwrites the parts it
        // shows. A date of 10:15:42 set to 11:20 comes back as 11:20:42.
        dateLine->ciGetDateSettings(&stored);
        dateNfdateToVrdate(&stored, &value);
        date->cgSetDateTime(value);
    }
    use = DGuiUtil::ciGetCheckboxValue(usePointInTime);
}

int DPitRestore::ciDoPitRestore(DcgDateTime *date, vrBool_t &use, MotifComponent *parent)
{
    MotifApplication *app = gSoup.application;
    if (!app) return 101;
    auto *dialog = new DPitRestore(parent ? parent : app, app);
    if (!dialog) return 101;
    dialog->ciSetData(date, use);
    dialog->setApplicationModal();
    dialog->manage();
    // The wait below ends when a button callback moves this away from 0.
    dialog->state = 0;
    app->ProcessEventAndWaitFor(&dialog->state);
    int result = 101;
    if (dialog->state == 1) {
        // The controls are read while the dialog still exists, and the caller's date and flag are
        // written on this path alone.
        dialog->ciGetData(date, use);
        result = 0;
    }
    dialog->unmanage();
    delete dialog;
    return result;
}

// It just records the answer; deleting the dialog here would take away the controls that
// ciDoPitRestore reads after the loop.
void DPitRestore::ok_cb(Widget, void *clientData, void *) { static_cast<DPitRestore *>(clientData)->state = 1; }

void DPitRestore::cancel_cb(Widget, void *clientData, void *) { static_cast<DPitRestore *>(clientData)->state = 2; }
