// The preferences notebook: its six pages built on the toolkit's line forms, the masks applied to the
// controls, the radio-box dependencies, and the copies between the controls and the preferences record.
#include "client/unx/dprefdlg.h"
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include "client/unx/dguiutil.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motfsd.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motnotebook.h"
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/mottext.h"
#include "client/unx/motif/rowcol.h"
#include "common/mem/vrkmem.h"
#include "common/nls/nlmsg.h"
#include "common/opt/optobj.h"
#include "common/ut/strutil.h"

namespace {

// The communication methods the notebook offers, in button order.
struct OfferedMethod {
    uint32_t method; // as COMMMETHOD stores it
    const char *buttonName;
    int text;
};
// An entry gets a button only when optCommMethodTable has a row for its method and the preferences
// record marks that row as available, so the notebook may show fewer buttons than there are
// entries here.
constexpr OfferedMethod kOfferedMethods[] = {
    {1, "commMethodTCPIP", NLMSG(15382)},
    {6, "commMethodSNA", NLMSG(15385)},
    {11, "commMethodSHMEM", NLMSG(15390)},
};
// These two methods have a frame of settings of their own on the communication page, and their
// numbers must match the entries above. Method 11 has a button but no frame.
constexpr uint32_t kMethodTcpip = 1, kMethodSna = 6;

// The texts of every file chooser after its title.
constexpr int kChooserTexts[7] = {NLMSG(15405), NLMSG(15406), NLMSG(15407), NLMSG(15408),
                                  NLMSG(15409), NLMSG(15410), NLMSG(15411)};

// The text is a message number. The value is what the preferences record stores and what the menu
// gives back, so entries can be reordered without changing the meaning of stored preferences.
struct MenuEntry {
    int text;
    int value;
};
// The values run from 0 to 10 but the message numbers do not run along with them: 15981 for value
// 7 is followed by 15959 for value 8. The value can therefore not be computed from the message.
constexpr MenuEntry kLanguages[] = {{NLMSG(15974), 0}, {NLMSG(15975), 1}, {NLMSG(15976), 2}, {NLMSG(15977), 3},
                                    {NLMSG(15978), 4}, {NLMSG(15979), 5}, {NLMSG(15980), 6}, {NLMSG(15981), 7},
                                    {NLMSG(15959), 8}, {NLMSG(15958), 9}, {NLMSG(15957), 10}};
constexpr MenuEntry kNumberFormats[] = {
    {NLMSG(15994), 0}, {NLMSG(15995), 1}, {NLMSG(15996), 2}, {NLMSG(15997), 3}, {NLMSG(15998), 4}};
constexpr MenuEntry kDateFormats[] = {
    {NLMSG(15983), 0}, {NLMSG(15984), 1}, {NLMSG(15985), 2}, {NLMSG(15986), 3}, {NLMSG(15987), 4}};
// This table ends at 3 while the date and number tables end at 4, so a value must be checked
// against its own table.
constexpr MenuEntry kTimeFormats[] = {{NLMSG(15989), 0}, {NLMSG(15990), 1}, {NLMSG(15991), 2}, {NLMSG(15992), 3}};

// Tells whether a menu built from this table has an entry with the value. It guards both
// directions: what may be selected in a menu and what may be written from a menu to the record.
template <size_t N> bool offers(const MenuEntry (&entries)[N], int value)
{
    for (const MenuEntry &e : entries)
        if (e.value == value) return true;
    return false;
}

// Builders of the controls: each is appended to its form.
template <typename T> T *append(MotifLineForm *form, T *component)
{
    // A null component is not added but handed back, so the builders can pass on the result of new
    // and the caller's member simply stays null.
    if (component) *form += component;
    return component;
}

MotifLabel *label(MotifLineForm *form, const char *name, int text)
{
    return append(form, new MotifLabel(form, name, text, 'L'));
}

// Fills a line of one column where the other column holds a check box without a partner, which
// keeps the two columns at the same number of lines.
MotifLabel *blank(MotifLineForm *form) { return append(form, new MotifLabel(form, "", " ", 'L')); }

MotifToggleButton *checkBox(MotifLineForm *form, const char *name, int text, int32_t value)
{
    // A stored 1 shows as on and any other value as off; getState uses the same rule on the way
    // back.
    return append(form, new MotifToggleButton(form, name, text, value == 1 ? 1 : 0, nullptr, nullptr, 'L'));
}

// Works for any settings group with value, minimum and maximum. The limits come from the group
// itself, so the field and the option share one range.
template <typename Group> MotifIntField *intField(MotifLineForm *form, const char *name, int columns, const Group &g)
{
    MotifIntField *field = append(form, new MotifIntField(form, name, columns, g.value, nullptr, nullptr));
    if (field) {
        field->setMinimum(g.minimum);
        field->setMaximum(g.maximum);
        field->setRangeCheck(1);
    }
    return field;
}

template <typename Group> MotifArrowedInt *spinField(MotifLineForm *form, const char *name, int columns, const Group &g)
{
    // Built like intField but with arrows. The limits are set after the stored value has been
    // given, so a value outside them is shown held within the range; readNumber deals with that
    // case.
    MotifArrowedInt *field = append(form, new MotifArrowedInt(form, name, columns, g.value, nullptr, nullptr));
    if (field) {
        field->setMinimum(g.minimum);
        field->setMaximum(g.maximum);
        field->setRangeCheck(1);
    }
    return field;
}

MotifArrowedInt *spinField(MotifLineForm *form, const char *name, int columns, const optLogFrame &f)
{
    // A log frame keeps its retention days in separate members, so they are packed into a group
    // here, in the order value, minimum, maximum, mask. The call below then picks the template,
    // because the argument is no longer a log frame.
    optUshortGroup days{f.retentionDays, f.retentionMin, f.retentionMax, f.retentionMask};
    return spinField(form, name, columns, days);
}

MotifTextLine *textField(MotifLineForm *form, const char *name, const char *text)
{
    MotifTextLine *field = append(form, new MotifTextLine(form, name, nullptr, nullptr));
    if (field) field->setText(text);
    return field;
}

MotifFileWithSelectionButton *fileField(MotifLineForm *form, const char *name, MotifApplication *app, const char *path,
                                        int labelText, int buttonText, int chooserTitle)
{
    const int *t = kChooserTexts;
    // The seven common chooser texts are handed over one by one, in the order of kChooserTexts.
    // Only the label, the button text and the title differ from field to field.
    return append(form, new MotifFileWithSelectionButton(form, name, app, path, 0, labelText, buttonText, chooserTitle,
                                                         t[0], t[1], t[2], t[3], t[4], t[5], t[6]));
}

template <size_t N>
MotifOptionMenu *optionMenu(MotifLineForm *form, const char *name, const MenuEntry (&entries)[N], int value)
{
    MotifOptionMenu *menu = append(form, new MotifOptionMenu(form, name, ""));
    if (!menu) return nullptr;
    for (const MenuEntry &e : entries) menu->addOption(e.text, e.value);
    // A stored value without an entry is not selected, and the menu stays at whatever it shows by
    // itself. The number format needs extra care for this reason; see numberFormatShown.
    if (offers(entries, value)) menu->setActualOption(value);
    return menu;
}

MotifBorderLineForm *frame(MotifLineForm *form, const char *name, char orientation, int title, MotifLineForm *&inner)
{
    // Callers reuse one variable for several frames. Clearing it first keeps a frame that was not
    // built from passing for one that was, with its controls landing in the previous frame.
    inner = nullptr;
    return append(form, new MotifBorderLineForm(form, name, orientation, title, inner));
}

// A row of the form, its children added by the caller, indented by some characters.
MotifLineForm *row(MotifLineForm *form, const char *what, int indent = 0)
{
    // The caller adds the children and then has to call Arrange on the row; nothing is arranged
    // here.
    MotifLineForm *r = nullptr;
    form->addRowForm(r, what);
    if (r && indent) r->addCharSpace(indent);
    return r;
}

MotifLineForm *column(MotifLineForm *form, const char *what)
{
    MotifLineForm *c = nullptr;
    form->addColumnForm(c, what);
    return c;
}

// The whole text of a field when the user left the stored value as shown (the editor may not take all of a
// long stored value), else at most size - 1 of its characters.
void readText(MotifTextLine *field, char *value, size_t buffer, int size)
{
    if (!field) return;
    // There is room for one character more than the value can hold, so a full value with something
    // typed after it does not compare as unchanged.
    std::string shown(buffer + 1, '\0');
    field->getText(shown.data(), static_cast<int>(shown.size()));
    // Equal text means the user left the field alone, and the stored value is not touched.
    // Otherwise the copy below is bounded by the smaller of the option's size and the buffer: a
    // size of 9 in a buffer of 65 takes at most 8 characters.
    if (strcmp(shown.c_str(), value) == 0) return;
    field->getText(value, size < static_cast<int>(buffer) ? size : static_cast<int>(buffer));
}

// The same for a file field, which shows at most kMotifFileNameSize - 1 characters.
void readFileName(MotifFileWithSelectionButton *field, char *value, size_t buffer)
{
    if (!field) return;
    char shown[kMotifFileNameSize];
    field->getFilename(shown, sizeof shown);
    // A stored path that fills the chooser's limit or exceeds it can be shown only in part. If the
    // part shown still equals its beginning, the stored path is kept, since copying the field back
    // would cut off its end.
    if (strlen(value) >= sizeof shown - 1 && strncmp(shown, value, sizeof shown - 1) == 0) return;
    utCopyText({value, buffer}, shown);
}

// The field's number; a stored value outside the field's range, which the field shows held within it, stays
// while the user leaves it as shown.
int readNumber(MotifIntField *field, int stored)
{
    // Example: with a minimum of 2 a stored 0 is shown as 2. If the field still says 2, limited(0)
    // is also 2 and the 0 is kept; if the user types 5, the 5 is returned.
    int shown = field->getInt();
    return shown == field->limited(stored) ? stored : shown;
}
// The arrowed field wraps a plain number field, so the same rule applies. This overload lets the
// number code in getValuesFromWidgets serve both kinds of field.
int readNumber(MotifArrowedInt *field, int stored) { return readNumber(field->intField, stored); }

void setSensitive(MotifComponent *c, bool on)
{
    // Null is accepted because a control whose page, frame or method was not built stays null.
    if (!c) return;
    if (on) c->sensitive();
    else c->insensitive();
}

// Without a box the current value is returned, so storing the result leaves the record unchanged.
int getState(MotifToggleButton *box, int32_t current) { return box ? (box->getState() == 1 ? 1 : 0) : current; }

int menuValue(MotifOptionMenu *menu, int current)
{
    if (!menu) return current;
    // No table has an entry of -1, so if the menu reports nothing the callers' test with offers
    // turns the result down.
    int value = -1;
    menu->getActualOption(nullptr, &value);
    return value;
}

} // namespace

// Gives the masked bits, not 0 or 1. Test the result against zero: nonzero means the user may
// change the option, zero means its controls are shown insensitive.
int userOrSystem(unsigned char mask) { return mask & OPTPREF_WRITABLE; }

// Every control pointer starts as null and is set by the page that builds it. The methods that
// read, fill or grey the controls rely on this to skip what was not built. The constructor reads
// the preferences record first, since the pages take their start values from it.
DPreferencesDialog::DPreferencesDialog(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res24111"), nodeNameLabel(nullptr), nodeNameField(nullptr), tapePromptBox(nullptr),
      bookReaderField(nullptr), txnLimitLabel(nullptr), txnLimitField(nullptr), errorLog{}, scheduleRadio(nullptr),
      pollingRow(nullptr), promptedRow(nullptr), queryHoursLabel(nullptr), queryHoursField(nullptr),
      queryHoursUnit(nullptr), clientAddressField(nullptr), clientPortField(nullptr), retryPeriodLabel(nullptr),
      retryPeriodField(nullptr), maxRetriesLabel(nullptr), maxRetriesField(nullptr), postCommandLabel(nullptr),
      postCommandField(nullptr), preCommandLabel(nullptr), preCommandField(nullptr), scheduleLog{},
      compressBox(nullptr), compressAlwaysBox(nullptr), memoryEfficientBox(nullptr), changingRetriesLabel(nullptr),
      changingRetriesField(nullptr), communicationRadio(nullptr), restartDurationField(nullptr),
      restartIntervalField(nullptr), largeBuffersBox(nullptr), tcpLabels{}, tcpBufferField(nullptr),
      tcpPortField(nullptr), tcpServerField(nullptr), tcpWindowField(nullptr), tcpNoDelayBox(nullptr), cpicLabels{},
      cpicBufferField(nullptr), cpicModeField(nullptr), cpicDestinationField(nullptr), cpicProgramField(nullptr),
      cpicPartnerField(nullptr), restoreRadio(nullptr), readOnlyBox(nullptr), languageMenu(nullptr),
      numberMenu(nullptr), dateMenu(nullptr), timeMenu(nullptr), methodCode{}, methodCount(0), methodFrame{},
      commonP(nullptr), guiDataP(nullptr), applicationP(app), noteBookP(nullptr), protocolShown(-1),
      numberFormatShown(-1)
{
    optError *error = new_optError();
    // The options object stays with the dialog because save writes through it later; the error
    // object is needed only for this one read.
    commonP = new optionCommonClass(bTrue, optionObjectP);
    if (commonP && error) guiDataP = commonP->getCommonGuiData(error);
    if (error) delete_optError(error);
    MotifDialogBoxActionArea *buttons = getActionArea();
    // Without a record there is nothing to edit: the dialog gets a title and a single button that
    // closes it. OK and Apply do not exist then, so save is not reached without a record.
    if (!guiDataP) {
        buttons->AddButton("", NLMSG(15403), cancel_cb, this, 0);
        buttons->Arrange();
        setTitel(NLMSG(15400));
        setWMStyle(0, 0, 0, 0);
        return;
    }

    MotifLineForm *form = getForm();
    noteBookP = append(form, new MotifNoteBook(form, "preferences-notebook", 6));
    if (noteBookP) {
        // The page numbers are the positions in the notebook, which was made for six. A further
        // page needs a higher count above as well as its own call here.
        addPageGeneral(0);
        addPageScheduler(1);
        addPageBackup(2);
        addPageCommunication(3);
        addPageRestore(4);
        addPageNLS(5);
        noteBookP->Arrange();
        // The first page is brought up after all pages have been arranged, whatever page was
        // worked on last.
        noteBookP->setActivePage(0);
        form->Arrange(static_cast<MotifComponent *>(noteBookP));
    }

    buttons->AddButton("res1032", NLMSG(15404), ok_cb, this, 0);
    buttons->AddButton("", NLMSG(15403), cancel_cb, this, 0);
    buttons->AddButton("", NLMSG(15402), apply_cb, this, 0);
    buttons->AddButton("res24111", NLMSG(15820), DUnxHelp::HelpButtonCb, nullptr, 0);
    buttons->Arrange();
    DUnxHelp::InstallHelpCallback(getWidget());

    setTitel(NLMSG(15400));
    setWMStyle(1, 0, 0, 0);
    // The masks come last because they work on finished controls. The pages have already greyed
    // what their radio boxes rule out, and this call combines that with what the user may change.
    setSensitivity();
}

DPreferencesDialog::~DPreferencesDialog()
{
    // Both belong to the dialog. The record was handed out as plain memory and goes back through
    // VRK_FREE, not delete. Either may be missing if the constructor could not read the
    // preferences.
    delete commonP;
    if (guiDataP) VRK_FREE(guiDataP);
}

DPreferencesDialog *DPreferencesDialog::CreatePreferencesDialog(MotifComponent *parent)
{
    // The cast is unchecked, so the parent passed in has to be the application object itself. The
    // call returns as soon as the dialog is shown; the buttons delete the dialog later, so a
    // caller must not count on the pointer after that.
    auto *dialog = new DPreferencesDialog(parent, static_cast<MotifApplication *>(parent));
    if (!dialog) return nullptr;
    dialog->setApplicationModal();
    dialog->manage();
    return dialog;
}

void DPreferencesDialog::ciDeletePreferencesDialog(DPreferencesDialog *dialog) { delete dialog; }

// Builds the same group of controls for the error log and the schedule log. The four names go to
// the file field, the prune box, the days line and the save box, in that order; the days line uses
// its name for label, field and unit. The controls go into the caller's structure, from which
// setSensitivity, getValuesFromWidgets and setValuesToWidgets reach them.
void DPreferencesDialog::addLogFrame(MotifLineForm *page, const char *frameName, int title, DPrefLogControls &controls,
                                     const optLogFrame &f, const char *names[4], int fileLabel, int buttonText,
                                     int chooserTitle)
{
    MotifLineForm *inner = nullptr;
    MotifBorderLineForm *box = frame(page, frameName, 'C', title, inner);
    // If the frame is missing the structure stays all null, and the later passes then leave the
    // log options of the record as they are.
    if (!box || !inner) return;
    controls.file = fileField(inner, names[0], applicationP, f.pathFileName, fileLabel, buttonText, chooserTitle);
    controls.pruned = checkBox(inner, names[1], NLMSG(15422), f.pruned);
    MotifLineForm *days = row(inner, "days", 2);
    if (days) {
        controls.daysLabel = label(days, names[2], NLMSG(15423));
        controls.days = spinField(days, names[2], 5, f);
        controls.daysUnit = label(days, names[2], NLMSG(15424));
        days->addSpace(0);
        days->Arrange('R', -2);
    }
    controls.save = checkBox(inner, names[3], NLMSG(15425), f.save);
    box->Arrange(-1);
}

void DPreferencesDialog::addPageGeneral(int page)
{
    noteBookP->setPageButton(page, NLMSG(15412));
    MotifLineForm *form = noteBookP->getPageForm(page);
    if (!form) return;
    MotifLineForm *c = column(form, "general");
    // The pages read the record directly. Typing in a control does not change the record; that
    // happens in getValuesFromWidgets, when the user saves.
    optCommonGuiData &d = *guiDataP;
    if (MotifLineForm *r = row(c, "node")) {
        nodeNameLabel = label(r, "res24101", NLMSG(15413));
        nodeNameField = textField(r, "res24101", d.nodeName.value);
        r->Arrange('R', 1);
    }
    tapePromptBox = checkBox(c, "res24102", NLMSG(15414), d.promptBeforeMount.value);
    bookReaderField = fileField(c, "res24103", applicationP, d.bookReader.value, NLMSG(15415), NLMSG(15416),
                                NLMSG(15417));
    if (MotifLineForm *r = row(c, "transaction")) {
        txnLimitLabel = label(r, "res24105", NLMSG(15418));
        txnLimitField = intField(r, "res24105", 10, d.kBytesPerTrans);
        r->addSpace(0);
        r->Arrange('R', -2);
    }
    const char *names[4] = {"res24106", "res24108", "res24109", "res24110"};
    addLogFrame(c, "errorForm", NLMSG(15419), errorLog, d.errorLogFrame, names, NLMSG(15420), NLMSG(15416),
                NLMSG(15421));
    c->addSpace(0);
    c->Arrange('C', -2);
}

void DPreferencesDialog::addPageScheduler(int page)
{
    noteBookP->setPageButton(page, NLMSG(15438));
    MotifLineForm *form = noteBookP->getPageForm(page);
    if (!form) return;
    MotifLineForm *c = column(form, "scheduler");
    optCommonGuiData &d = *guiDataP;

    // Both modes' settings are always built. The radio box decides which of the two rows is
    // sensitive, so switching the mode needs no rebuilding.
    MotifLineForm *inner = nullptr;
    if (MotifBorderLineForm *box = frame(c, "res24420", 'C', NLMSG(15439), inner); box && inner) {
        scheduleRadio = append(inner, new MotifRadioBox(inner, "res24420", schedule_radio_box_cb, this, 'R'));
        if (scheduleRadio) {
            scheduleRadio->addRadioButton("res24420", NLMSG(15440));
            scheduleRadio->addRadioButton("res24420", NLMSG(15441));
            scheduleRadio->Arrange();
            // Mode 0 is the first button, and any other stored mode shows as the second. The
            // buttons must exist before one can be made active.
            scheduleRadio->setActiveButton(d.scheduleMode.value == 0 ? 0 : 1);
        }
        // The row is kept in a member, not just its fields, because scheduleRadioBox switches the
        // row as a whole.
        if ((pollingRow = row(inner, "polling"))) {
            queryHoursLabel = label(pollingRow, "res24402", NLMSG(15442));
            queryHoursField = spinField(pollingRow, "res24402", 4, d.queryHours);
            queryHoursUnit = label(pollingRow, "res24402", NLMSG(15443));
            pollingRow->addSpace(0);
            pollingRow->Arrange('R', -2);
        }
        if ((promptedRow = row(inner, "prompted"))) {
            MotifLineForm *labels = column(promptedRow, "labels"), *fields = column(promptedRow, "fields");
            label(labels, "res24404", NLMSG(15444));
            label(labels, "res24405", NLMSG(15445));
            clientAddressField = textField(fields, "res24404", d.tcpClientAddress.value);
            clientPortField = intField(fields, "res24405", 10, d.tcpClientPort);
            labels->Arrange(-1);
            fields->Arrange(-1);
            promptedRow->Arrange('R', 1);
        }
        box->Arrange(-1);
    }
    if (MotifLineForm *r = row(c, "retries")) {
        // Labels and fields are separate columns, so they line up only if both are filled in the
        // same order. Here the order is period, retries, command after the schedule, command
        // before it.
        MotifLineForm *labels = column(r, "labels"), *fields = column(r, "fields");
        retryPeriodLabel = label(labels, "res24406", NLMSG(15446));
        maxRetriesLabel = label(labels, "res24407", NLMSG(15447));
        postCommandLabel = label(labels, "res24408", NLMSG(15448));
        preCommandLabel = label(labels, "res24409", NLMSG(15449));
        retryPeriodField = intField(fields, "res24406", 10, d.retryPeriod);
        maxRetriesField = intField(fields, "res24407", 10, d.maxCmdRetries);
        postCommandField = textField(fields, "res24408", d.postScheduleCmd.value);
        preCommandField = textField(fields, "res24409", d.preScheduleCmd.value);
        labels->Arrange(-1);
        fields->Arrange(-1);
        r->Arrange('R', 1);
    }
    const char *names[4] = {"res24411", "res24412", "res24413", "res24414"};
    addLogFrame(c, "res24410", NLMSG(15450), scheduleLog, d.scheduleLogFrame, names, NLMSG(15451), NLMSG(15452),
                NLMSG(15453));
    c->addSpace(0);
    c->Arrange('C', -2);
    // Runs after both rows exist, so the page starts with the row of the mode not chosen greyed.
    scheduleRadioBox();
}

void DPreferencesDialog::addPageBackup(int page)
{
    noteBookP->setPageButton(page, NLMSG(15426));
    MotifLineForm *form = noteBookP->getPageForm(page);
    if (!form) return;
    MotifLineForm *c = column(form, "backup");
    optCommonGuiData &d = *guiDataP;
    compressBox = checkBox(c, "res24201", NLMSG(15427), d.compress.value);
    if (MotifLineForm *r = row(c, "always", 2)) {
        // This box sits in an indented row under the compression box, but its state does not
        // depend on it: both are read and written separately.
        compressAlwaysBox = checkBox(r, "res24202", NLMSG(15428), d.continueCompress.value);
        r->Arrange('R', -2);
    }
    memoryEfficientBox = checkBox(c, "res24203", NLMSG(15429), d.memoryEfficient.value);
    if (MotifLineForm *r = row(c, "retries")) {
        changingRetriesLabel = label(r, "res24204", NLMSG(15430));
        changingRetriesField = spinField(r, "res24204", 4, d.retryFile);
        r->addSpace(0);
        r->Arrange('R', -2);
    }
    c->addSpace(0);
    c->Arrange('C', -2);
}

// Builds the method choice and the settings of the methods on offer. Two numberings meet here: the
// method number of kOfferedMethods and the row of optCommMethodTable. The record's protocol,
// methodCode and methodFrame work with rows; rowOf translates from method to row.
void DPreferencesDialog::addPageCommunication(int page)
{
    noteBookP->setPageButton(page, NLMSG(15380));
    MotifLineForm *form = noteBookP->getPageForm(page);
    if (!form) return;
    MotifLineForm *c = column(form, "communication");
    optCommonGuiData &d = *guiDataP;

    // The rows of the method table: which row, if any, carries each offered method.
    int rows = 0;
    while (rows < static_cast<int>(OPT_COMM_END) && optCommMethodTable[rows].index != OPT_COMM_END) ++rows;
    // The answer is -1 when the table has no such method. Callers that use it as an index do so
    // only after available has said yes.
    auto rowOf = [rows](uint32_t method) {
        for (int i = 0; i < rows; ++i)
            if (optCommMethodTable[i].method == method) return i;
        return -1;
    };
    auto available = [&](uint32_t method) {
        int r = rowOf(method);
        return r >= 0 && d.methodAvailable[r] == 1;
    };
    // Unused entries get the row count, which is one past the last row and so matches no real
    // method.
    for (int &code : methodCode) code = rows;
    methodCount = 0;

    MotifLineForm *inner = nullptr;
    if (MotifBorderLineForm *box = frame(c, "res24501", 'C', NLMSG(15381), inner); box && inner) {
        communicationRadio = append(inner, new MotifRadioBox(inner, "res24501", communication_radio_box_cb, this, 'R'));
        if (communicationRadio) {
            for (const OfferedMethod &m : kOfferedMethods) {
                if (!available(m.method)) continue;
                communicationRadio->addRadioButton(m.buttonName, m.text);
                // Button positions are counted without the methods left out. If TCP/IP is
                // unavailable and the other two are offered, SNA is button 0, and methodCode[0]
                // holds its table row.
                methodCode[methodCount++] = rowOf(m.method);
            }
            communicationRadio->Arrange();
            // The first button is the fallback, and the loop below overrides it when the stored
            // method has a button.
            if (methodCount > 0) communicationRadio->setActiveButton(0);
            for (int i = 0; i < methodCount; ++i)
                if (methodCode[i] == d.protocol.value) communicationRadio->setActiveButton(i);
            // Remembered so that getValuesFromWidgets can tell a fallback the user never touched
            // from a real choice.
            protocolShown = communicationRadio->getActiveButton();
        }
        box->Arrange(-1);
    }
    if (frame(c, "", 'R', NLMSG(15391), inner) && inner) {
        MotifLineForm *labels = column(inner, "labels"), *fields = column(inner, "fields");
        label(labels, "res24502", NLMSG(15392));
        label(labels, "res24506", NLMSG(15393));
        // The box carries its own text and stands in the label column; the blank in the field
        // column holds its place there.
        largeBuffersBox = checkBox(labels, "res24507", NLMSG(15394), d.useLargeBuffers.value);
        restartDurationField = intField(fields, "res24502", 10, d.restartDuration);
        restartIntervalField = intField(fields, "res24506", 10, d.restartInterval);
        blank(fields);
        labels->Arrange(-1);
        fields->Arrange(-1);
        inner->Arrange('R', 1);
    }
    // The frame and its fields exist only for an available method. Other methods test tcpPortField
    // to learn whether this block was built.
    if (available(kMethodTcpip)) {
        MotifBorderLineForm *box = frame(c, "res24600", 'R', NLMSG(15454), inner);
        if (box && inner) {
            MotifLineForm *labels = column(inner, "labels"), *fields = column(inner, "fields");
            tcpLabels[0] = label(labels, "res24601", NLMSG(15456));
            tcpLabels[1] = label(labels, "res24602", NLMSG(15455));
            tcpLabels[2] = label(labels, "res24603", NLMSG(15457));
            tcpLabels[3] = label(labels, "res24604", NLMSG(15458));
            tcpNoDelayBox = checkBox(labels, "res24605", NLMSG(15459), d.tcpNoDelay.value);
            tcpBufferField = intField(fields, "res24601", 10, d.tcpBufferSize);
            tcpPortField = intField(fields, "res24602", 10, d.tcpPort);
            tcpServerField = textField(fields, "res24603", d.tcpServerAddress.value);
            tcpWindowField = intField(fields, "res24604", 10, d.tcpWindowSize);
            blank(fields);
            labels->Arrange(-1);
            fields->Arrange(-1);
            inner->Arrange('R', 1);
            // Filed under the table row, the same key methodCode uses, so communicationRadioBox
            // can go from a button to its frame.
            methodFrame[rowOf(kMethodTcpip)] = box;
        }
    }
    if (available(kMethodSna)) {
        MotifBorderLineForm *box = frame(c, "res24700", 'R', NLMSG(15961), inner);
        if (box && inner) {
            MotifLineForm *labels = column(inner, "labels"), *fields = column(inner, "fields");
            const char *names[5] = {"res24703", "res24704", "res24705", "res24706", "res24707"};
            // The five label texts have consecutive message numbers, 15962 to 15966, so index 2,
            // the destination, gets 15964. setSensitivity uses the same indexes to pair labels
            // with fields.
            for (int i = 0; i < 5; ++i) cpicLabels[i] = label(labels, names[i], NLMSG(15962) + i);
            cpicBufferField = intField(fields, names[0], 10, d.cpicBufferSize);
            cpicModeField = textField(fields, names[1], d.cpicModeName.value);
            cpicDestinationField = textField(fields, names[2], d.cpicSymbolicDest.value);
            cpicProgramField = textField(fields, names[3], d.cpicTpName.value);
            cpicPartnerField = textField(fields, names[4], d.cpicPartnerLuName.value);
            labels->Arrange(-1);
            fields->Arrange(-1);
            inner->Arrange('R', 1);
            methodFrame[rowOf(kMethodSna)] = box;
        }
    }
    c->addSpace(0);
    c->Arrange('C', -2);
    communicationRadioBox();
}

void DPreferencesDialog::addPageRestore(int page)
{
    noteBookP->setPageButton(page, NLMSG(15432));
    MotifLineForm *form = noteBookP->getPageForm(page);
    if (!form) return;
    MotifLineForm *c = column(form, "restore");
    optCommonGuiData &d = *guiDataP;
    MotifLineForm *inner = nullptr;
    if (MotifBorderLineForm *box = frame(c, "res24320", 'C', NLMSG(15433), inner); box && inner) {
        restoreRadio = append(inner, new MotifRadioBox(inner, "res24320", restore_exist_radio_box_cb, this, 'C'));
        if (restoreRadio) {
            restoreRadio->addRadioButton("res24320", NLMSG(15434));
            restoreRadio->addRadioButton("res24320", NLMSG(15435));
            restoreRadio->addRadioButton("res24320", NLMSG(15436));
            restoreRadio->Arrange();
            // A stored value outside 0 to 2 selects no button here, and getValuesFromWidgets
            // accepts an answer from the same range only.
            if (d.replaceRadio.value >= 0 && d.replaceRadio.value <= 2)
                restoreRadio->setActiveButton(d.replaceRadio.value);
        }
        if (MotifLineForm *r = row(inner, "readonly", 1)) {
            readOnlyBox = checkBox(r, "res24304", NLMSG(15437), d.replaceReadOnlyFiles);
            r->Arrange('R', -2);
        }
        box->Arrange(-1);
    }
    c->addSpace(0);
    c->Arrange('C', -2);
    // The read-only box is greyed from the start unless the choice is REPLACE_RADIO_YES.
    restoreRadioBox();
}

void DPreferencesDialog::addPageNLS(int page)
{
    noteBookP->setPageButton(page, NLMSG(15972));
    MotifLineForm *form = noteBookP->getPageForm(page);
    if (!form) return;
    MotifLineForm *c = column(form, "nls");
    optCommonGuiData &d = *guiDataP;
    if (MotifLineForm *r = row(c, "nls")) {
        MotifLineForm *labels = column(r, "labels"), *menus = column(r, "menus");
        label(labels, "NLS-label1", NLMSG(15973));
        label(labels, "NLS-label2", NLMSG(15993));
        label(labels, "NLS-label3", NLMSG(15982));
        label(labels, "NLS-label4", NLMSG(15988));
        languageMenu = optionMenu(menus, "res24951", kLanguages, d.language.value);
        numberMenu = optionMenu(menus, "res24955", kNumberFormats, d.numberFormat.value);
        dateMenu = optionMenu(menus, "res24953", kDateFormats, d.dateFormat.value);
        timeMenu = optionMenu(menus, "res24954", kTimeFormats, d.timeFormat.value);
        // Records what the menu shows once it is built, which differs from the stored format when
        // that format has no entry. getValuesFromWidgets compares against it.
        numberFormatShown = menuValue(numberMenu, -1);
        labels->Arrange(-1);
        menus->Arrange(-1);
        r->Arrange('R', 1);
    }
    c->addSpace(0);
    c->Arrange('C', -2);
}

void DPreferencesDialog::scheduleRadioBox()
{
    // Button 1 is the prompted mode. With no radio box, or with any other answer, the polling row
    // is the sensitive one. Null rows are skipped, so this can also run while the page is still
    // being built.
    bool prompted = scheduleRadio && scheduleRadio->getActiveButton() == 1;
    setSensitive(pollingRow, !prompted);
    setSensitive(promptedRow, prompted);
}

void DPreferencesDialog::restoreRadioBox()
{
    // Greying the box does not clear it: its state is still read and saved, and it shows again
    // when the user returns to this choice.
    setSensitive(readOnlyBox, restoreRadio && restoreRadio->getActiveButton() == REPLACE_RADIO_YES);
}

void DPreferencesDialog::communicationRadioBox()
{
    int active = communicationRadio ? communicationRadio->getActiveButton() : -1;
    // With no active button the result is -1, which equals no table row, so the frames of the
    // offered methods are greyed.
    int selected = active >= 0 && active < methodCount ? methodCode[active] : -1;
    for (int i = 0; i < methodCount; ++i) {
        int method = methodCode[i];
        // The range test comes before the lookup because the code is used as an index. A method
        // without a frame, such as shared memory, is passed over, while the other frames are still
        // greyed.
        if (method >= 0 && method < static_cast<int>(OPT_COMM_END) && methodFrame[method])
            setSensitive(methodFrame[method], method == selected);
    }
}

// Applies the option masks to the finished controls. Where a radio box also governs other
// controls, a locked option greys the radio box and its dependents alike, and a free one leaves
// the dependents to the current choice. Labels follow their fields, so a locked option looks
// locked as a whole.
void DPreferencesDialog::setSensitivity()
{
    if (!guiDataP) return;
    const optCommonGuiData &d = *guiDataP;
    // One mask drives a list of controls; null entries are allowed, as setSensitive skips them.
    auto apply = [](uint8_t mask, std::initializer_list<MotifComponent *> controls) {
        for (MotifComponent *c : controls) setSensitive(c, userOrSystem(mask) != 0);
    };
    // A log frame has two masks: one for the file, and one shared by pruning, days and save box,
    // which belong to a single option.
    auto logFrame = [&](const optLogFrame &f, const DPrefLogControls &c) {
        apply(f.pathFileNameMask, {c.file});
        apply(f.retentionMask, {c.pruned, c.days, c.daysLabel, c.daysUnit, c.save});
    };
    apply(d.nodeName.mask, {nodeNameField, nodeNameLabel});
    apply(d.promptBeforeMount.mask, {tapePromptBox});
    apply(d.bookReader.mask, {bookReaderField});
    apply(d.kBytesPerTrans.mask, {txnLimitField, txnLimitLabel});
    logFrame(d.errorLogFrame, errorLog);
    apply(d.compress.mask, {compressBox});
    apply(d.continueCompress.mask, {compressAlwaysBox});
    apply(d.memoryEfficient.mask, {memoryEfficientBox});
    apply(d.retryFile.mask, {changingRetriesField, changingRetriesLabel});
    // The read-only box needs both an unlocked option and the matching choice, so it is not simply
    // switched on with the radio box.
    if (userOrSystem(d.replaceRadio.mask)) {
        setSensitive(restoreRadio, true);
        restoreRadioBox();
    } else {
        setSensitive(restoreRadio, false);
        setSensitive(readOnlyBox, false);
    }
    apply(d.retryPeriod.mask, {retryPeriodField, retryPeriodLabel});
    apply(d.maxCmdRetries.mask, {maxRetriesField, maxRetriesLabel});
    apply(d.preScheduleCmd.mask, {preCommandField, preCommandLabel});
    apply(d.postScheduleCmd.mask, {postCommandField, postCommandLabel});
    // When the mode is locked, both rows are greyed, including the one of the active mode.
    if (userOrSystem(d.scheduleMode.mask)) {
        setSensitive(scheduleRadio, true);
        scheduleRadioBox();
    } else {
        setSensitive(scheduleRadio, false);
        setSensitive(pollingRow, false);
        setSensitive(promptedRow, false);
    }
    logFrame(d.scheduleLogFrame, scheduleLog);
    // Switches the method frames by the active button. The masks below then act on the controls
    // inside the frames, not on the frames themselves.
    communicationRadioBox();
    apply(d.protocol.mask, {communicationRadio});
    apply(d.restartDuration.mask, {restartDurationField});
    apply(d.restartInterval.mask, {restartIntervalField});
    apply(d.useLargeBuffers.mask, {largeBuffersBox});
    if (tcpPortField) {
        apply(d.tcpBufferSize.mask, {tcpBufferField, tcpLabels[0]});
        apply(d.tcpNoDelay.mask, {tcpNoDelayBox});
        apply(d.tcpPort.mask, {tcpPortField, tcpLabels[1]});
        apply(d.tcpServerAddress.mask, {tcpServerField, tcpLabels[2]});
        apply(d.tcpWindowSize.mask, {tcpWindowField, tcpLabels[3]});
    }
    if (cpicBufferField) {
        apply(d.cpicBufferSize.mask, {cpicBufferField, cpicLabels[0]});
        apply(d.cpicModeName.mask, {cpicModeField, cpicLabels[1]});
        apply(d.cpicTpName.mask, {cpicProgramField, cpicLabels[3]});
        apply(d.cpicPartnerLuName.mask, {cpicPartnerField, cpicLabels[4]});
        apply(d.cpicSymbolicDest.mask, {cpicDestinationField, cpicLabels[2]});
    }
    apply(d.language.mask, {languageMenu});
    apply(d.dateFormat.mask, {dateMenu});
    apply(d.timeFormat.mask, {timeMenu});
    apply(d.numberFormat.mask, {numberMenu});
}

// Copies the controls into the record and writes nothing to disk. Greyed controls are read too, so
// the settings of a mode or method not chosen are kept. A missing control, an answer out of range
// or a value the control could not show in full leaves the stored value as it was.
void DPreferencesDialog::getValuesFromWidgets()
{
    if (!guiDataP) return;
    optCommonGuiData &d = *guiDataP;
    // The buffer length comes from sizeof, which requires the group's value to be a character
    // array and not a pointer.
    auto text = [](MotifTextLine *field, auto &group) { readText(field, group.value, sizeof group.value, group.size); };
    // The generic field type lets one helper take plain and arrowed number fields, and the cast
    // brings the number back to the width the group stores.
    auto number = [](auto *field, auto &group) {
        if (field) group.value = static_cast<decltype(group.value)>(readNumber(field, group.value));
    };
    auto logFrame = [&](const DPrefLogControls &c, optLogFrame &f) {
        readFileName(c.file, f.pathFileName, sizeof f.pathFileName);
        f.pruned = getState(c.pruned, f.pruned);
        if (c.days) f.retentionDays = static_cast<uint16_t>(readNumber(c.days, f.retentionDays));
        f.save = getState(c.save, f.save);
    };

    text(nodeNameField, d.nodeName);
    d.promptBeforeMount.value = getState(tapePromptBox, d.promptBeforeMount.value);
    readFileName(bookReaderField, d.bookReader.value, sizeof d.bookReader.value);
    number(txnLimitField, d.kBytesPerTrans);
    logFrame(errorLog, d.errorLogFrame);
    d.compress.value = getState(compressBox, d.compress.value);
    d.continueCompress.value = getState(compressAlwaysBox, d.continueCompress.value);
    d.memoryEfficient.value = getState(memoryEfficientBox, d.memoryEfficient.value);
    number(changingRetriesField, d.retryFile);
    if (restoreRadio) {
        int active = restoreRadio->getActiveButton();
        // The range test keeps an answer for no active button out of the record.
        if (active >= 0 && active <= 2) d.replaceRadio.value = active;
    }
    d.replaceReadOnlyFiles = getState(readOnlyBox, d.replaceReadOnlyFiles);
    if (scheduleRadio) {
        int active = scheduleRadio->getActiveButton();
        if (active == 0 || active == 1) d.scheduleMode.value = active;
    }
    number(queryHoursField, d.queryHours);
    text(clientAddressField, d.tcpClientAddress);
    number(clientPortField, d.tcpClientPort);
    number(retryPeriodField, d.retryPeriod);
    number(maxRetriesField, d.maxCmdRetries);
    text(postCommandField, d.postScheduleCmd);
    text(preCommandField, d.preScheduleCmd);
    logFrame(scheduleLog, d.scheduleLogFrame);
    // A stored method that no button offers stays while the first button, selected in its place, is left.
    if (communicationRadio) {
        int active = communicationRadio->getActiveButton();
        bool storedOffered = false;
        for (int i = 0; i < methodCount; ++i) storedOffered = storedOffered || methodCode[i] == d.protocol.value;
        // Example: the record holds row 4, which has no button, and button 0 is shown in its
        // place. While button 0 is active the 4 is kept; choosing button 1 stores methodCode[1].
        // If the stored method does have a button, the active one is simply taken.
        if (active >= 0 && active < methodCount && (storedOffered || active != protocolShown))
            d.protocol.value = methodCode[active];
    }
    number(restartDurationField, d.restartDuration);
    number(restartIntervalField, d.restartInterval);
    d.useLargeBuffers.value = getState(largeBuffersBox, d.useLargeBuffers.value);
    // Without the TCP/IP block there are no fields to read, and the stored settings of that method
    // stay as they were.
    if (tcpPortField) {
        number(tcpBufferField, d.tcpBufferSize);
        d.tcpNoDelay.value = getState(tcpNoDelayBox, d.tcpNoDelay.value);
        number(tcpPortField, d.tcpPort);
        text(tcpServerField, d.tcpServerAddress);
        number(tcpWindowField, d.tcpWindowSize);
    }
    if (cpicBufferField) {
        number(cpicBufferField, d.cpicBufferSize);
        text(cpicModeField, d.cpicModeName);
        text(cpicDestinationField, d.cpicSymbolicDest);
        text(cpicProgramField, d.cpicTpName);
        text(cpicPartnerField, d.cpicPartnerLuName);
    }
    auto menu = [](MotifOptionMenu *m, const auto &entries, int &value) {
        int v = menuValue(m, value);
        // Only a value from the table reaches the record, so the -1 for an empty answer is never
        // stored.
        if (offers(entries, v)) value = v;
    };
    menu(languageMenu, kLanguages, d.language.value);
    menu(dateMenu, kDateFormats, d.dateFormat.value);
    menu(timeMenu, kTimeFormats, d.timeFormat.value);
    // A stored number format that the menu does not offer stays while the menu shows what it showed.
    int format = menuValue(numberMenu, d.numberFormat.value);
    // Example: a stored 7 has no entry and the menu shows 0. While it still shows 0 the 7 stays;
    // picking 2 replaces it with 2.
    if (offers(kNumberFormats, format) && (offers(kNumberFormats, d.numberFormat.value) || format != numberFormatShown))
        d.numberFormat.value = format;
}

// The counterpart of getValuesFromWidgets: it puts the record's values back into the controls. The
// remembered selections and the greying have to be brought up to date as well, because both depend
// on what the controls now show.
void DPreferencesDialog::setValuesToWidgets()
{
    if (!guiDataP) return;
    const optCommonGuiData &d = *guiDataP;
    auto box = [](MotifToggleButton *b, int32_t value) {
        if (b) b->setState(value == 1 ? 1 : 0);
    };
    auto number = [](auto *field, int value) {
        if (field) field->setInt(value);
    };
    auto text = [](MotifTextLine *field, const char *value) {
        if (field) field->setText(value);
    };
    auto logFrame = [&](const DPrefLogControls &c, const optLogFrame &f) {
        if (c.file) c.file->setFilename(f.pathFileName);
        box(c.pruned, f.pruned);
        number(c.days, f.retentionDays);
        box(c.save, f.save);
    };
    auto menu = [](MotifOptionMenu *m, const auto &entries, int value) {
        // The menu is left alone for a value it does not offer, as when it was built.
        if (m && offers(entries, value)) m->setActualOption(value);
    };

    text(nodeNameField, d.nodeName.value);
    box(tapePromptBox, d.promptBeforeMount.value);
    if (bookReaderField) bookReaderField->setFilename(d.bookReader.value);
    number(txnLimitField, d.kBytesPerTrans.value);
    logFrame(errorLog, d.errorLogFrame);
    box(compressBox, d.compress.value);
    box(compressAlwaysBox, d.continueCompress.value);
    box(memoryEfficientBox, d.memoryEfficient.value);
    number(changingRetriesField, d.retryFile.value);
    if (restoreRadio) restoreRadio->setActiveButton(d.replaceRadio.value);
    box(readOnlyBox, d.replaceReadOnlyFiles);
    if (scheduleRadio) scheduleRadio->setActiveButton(d.scheduleMode.value == 0 ? 0 : 1);
    number(queryHoursField, d.queryHours.value);
    text(clientAddressField, d.tcpClientAddress.value);
    number(clientPortField, d.tcpClientPort.value);
    number(retryPeriodField, d.retryPeriod.value);
    number(maxRetriesField, d.maxCmdRetries.value);
    text(postCommandField, d.postScheduleCmd.value);
    text(preCommandField, d.preScheduleCmd.value);
    logFrame(scheduleLog, d.scheduleLogFrame);
    if (communicationRadio) {
        // Same steps as when the page was built: first button as fallback, then the stored method
        // if it has a button.
        if (methodCount > 0) communicationRadio->setActiveButton(0);
        for (int i = 0; i < methodCount; ++i)
            if (methodCode[i] == d.protocol.value) communicationRadio->setActiveButton(i);
        // Must be taken again after the selection, or the next save would compare the active
        // button with an outdated one.
        protocolShown = communicationRadio->getActiveButton();
    }
    number(restartDurationField, d.restartDuration.value);
    number(restartIntervalField, d.restartInterval.value);
    box(largeBuffersBox, d.useLargeBuffers.value);
    number(tcpBufferField, d.tcpBufferSize.value);
    box(tcpNoDelayBox, d.tcpNoDelay.value);
    number(tcpPortField, d.tcpPort.value);
    text(tcpServerField, d.tcpServerAddress.value);
    number(tcpWindowField, d.tcpWindowSize.value);
    number(cpicBufferField, d.cpicBufferSize.value);
    text(cpicModeField, d.cpicModeName.value);
    text(cpicDestinationField, d.cpicSymbolicDest.value);
    text(cpicProgramField, d.cpicTpName.value);
    text(cpicPartnerField, d.cpicPartnerLuName.value);
    menu(languageMenu, kLanguages, d.language.value);
    menu(numberMenu, kNumberFormats, d.numberFormat.value);
    menu(dateMenu, kDateFormats, d.dateFormat.value);
    menu(timeMenu, kTimeFormats, d.timeFormat.value);
    numberFormatShown = menuValue(numberMenu, -1);
    // The rows, the read-only box and the method frames are set again to match the choices just
    // put back.
    scheduleRadioBox();
    restoreRadioBox();
    communicationRadioBox();
}

// Brings the controls into the record and has the options object store it. True means it was
// stored; false means the user has been told why not. OKCB and ApplyCB both rest on this answer.
// The options object exists here, since OK and Apply are added only when a record was read through
// it.
bool DPreferencesDialog::save()
{
    // The record takes the new values before the write is tried, so after a failure it still holds
    // what the user entered.
    getValuesFromWidgets();
    if (commonP->setCommonGuiData(guiDataP)) return true;
    char text[NL_MSG_MAX] = "";
    // The kind of failure decides which detail is filled in: the path, the path with the system's
    // error text, or, for anything else, the line that failed.
    switch (commonP->failure) {
    case OPTSAVE_NOT_WRITABLE: nlsprintf(text, 15868, commonP->failedPath); break;
    case OPTSAVE_WRITE_FAILED: nlsprintf(text, 15869, commonP->failedPath, strerror(commonP->failedErrno)); break;
    default: nlsprintf(text, 15867, commonP->failedLine); break;
    }
    msgAlertBoxString(text, MSGBOX_WARNING, nullptr);
    return false;
}

void DPreferencesDialog::OKCB()
{
    // After a failure the dialog stays open with the entries in place, so the user can correct
    // them and try again.
    if (!save()) return;
    unmanage();
    msgAlertBoxNLS(NLMSG(15858), MSGBOX_INFO, nullptr);
    // Deletes the object this method runs on, so it must remain the last statement; no member may
    // be used after it.
    ciDeletePreferencesDialog(this);
}

void DPreferencesDialog::ApplyCB()
{
    // The dialog stays open after a successful save, and the record now holds the saved values as
    // the base for further changes.
    if (save()) msgAlertBoxNLS(NLMSG(15858), MSGBOX_INFO, nullptr);
}

void DPreferencesDialog::CancelCB()
{
    // The test is for the reduced dialog, whose Cancel button also leads here although there is no
    // record to show.
    if (guiDataP) setValuesToWidgets();
    unmanage();
    // The dialog ends here, so nothing may follow this call.
    ciDeletePreferencesDialog(this);
}

// The toolkit calls a plain function, so the dialog travels as client data: the this pointer given
// to AddButton. The other button callbacks work the same way.
void DPreferencesDialog::ok_cb(Widget, void *clientData, void *)
{
    static_cast<DPreferencesDialog *>(clientData)->OKCB();
}
void DPreferencesDialog::apply_cb(Widget, void *clientData, void *)
{
    static_cast<DPreferencesDialog *>(clientData)->ApplyCB();
}
void DPreferencesDialog::cancel_cb(Widget, void *clientData, void *)
{
    static_cast<DPreferencesDialog *>(clientData)->CancelCB();
}
// The radio boxes were also created with the dialog as client data. Their callbacks change what is
// sensitive and leave the record alone.
void DPreferencesDialog::schedule_radio_box_cb(Widget, void *clientData, void *)
{
    static_cast<DPreferencesDialog *>(clientData)->scheduleRadioBox();
}
void DPreferencesDialog::restore_exist_radio_box_cb(Widget, void *clientData, void *)
{
    static_cast<DPreferencesDialog *>(clientData)->restoreRadioBox();
}
void DPreferencesDialog::communication_radio_box_cb(Widget, void *clientData, void *)
{
    static_cast<DPreferencesDialog *>(clientData)->communicationRadioBox();
}
