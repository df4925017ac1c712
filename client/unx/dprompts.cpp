// The restore prompts (dprompts.h).
#include "client/unx/dprompts.h"
#include "client/comgui/dcgoprec.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dlistbox.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmsgbox.h"
#include "client/unx/motif/rowcol.h"
#include "common/ba/pathstr.h"
#include "common/nls/nlmsg.h"
#include "common/ut/linklist.h"
#include <Xm/Xm.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Paths are shown at most this long, shortened in the middle.
constexpr uint16_t kShownPath = 33;
// Room for a path before it is shortened. snprintf cuts a longer one to 1279 characters and the
// closing null.
constexpr size_t kPathBuffer = 1280;

// A name stored with a leading "//" is shown from its second character.
const char *shownName(const char *text)
{
    // Null becomes an empty text, so callers can pass optional strings on unchecked. "//data" is
    // shown as "/data", while "/data" stays as it is. The result points into the argument and
    // lives no longer than it does.
    if (!text) return "";
    return strncmp(text, "//", 2) == 0 ? text + 1 : text;
}

// A column of right-aligned captions.
void addCaptions(MotifLineForm *row, std::initializer_list<int> messages)
{
    MotifLineForm *captions = nullptr;
    // addColumnForm takes the pointer by reference and sets it to the new form, which is why it is
    // declared as null and used right afterwards.
    row->addColumnForm(captions, "captions");
    for (int message : messages) *captions += new MotifLabel(captions, "", message, 'R');
    captions->Arrange(-1);
}

// A column of left-aligned value labels showing the placeholder until set.
void addValues(MotifLineForm *row, MotifLabel **labels, int n, const char *placeholder)
{
    // Each label is also stored in the caller's array, which must have room for n entries. Entry i
    // stands beside caption i of addCaptions, so both columns need the same order and the same
    // number of lines.
    MotifLineForm *values = nullptr;
    row->addColumnForm(values, "values");
    for (int i = 0; i < n; ++i) {
        labels[i] = new MotifLabel(values, "", placeholder, 'L');
        *values += labels[i];
    }
    values->Arrange(-1);
}

} // namespace

// ---- The object exists

DFileExistsDialog::DFileExistsDialog(MotifComponent *parent, MotifApplication *app, vrBool_t accessDenied)
    : DBaseWindow(parent, app, accessDenied ? "res21350" : "res21300"), replaceButton(nullptr), keepButton(nullptr),
      heading(nullptr), nameValue(nullptr), localPath(nullptr), localDate(nullptr), localSize(nullptr),
      serverPath(nullptr), serverDate(nullptr), serverSize(nullptr), applyToAll(nullptr), answer(0)
{
    const bool denied = accessDenied == bTrue;
    MotifDialogBoxActionArea *buttons = getActionArea();
    // The variant decides only the resource names here. The button texts are those of the normal
    // case in both variants, until ciAdjustNLS replaces them.
    replaceButton = buttons->AddButton(denied ? "res21351" : "res21309", NLMSG(15589), replace_cb, this, 0);
    keepButton = buttons->AddButton(denied ? "res21352" : "res21310", NLMSG(15588), keep_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15590), cancel_cb, this, 0);
    buttons->AddButton(denied ? "res21350" : "res21300", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    MotifLineForm *row = nullptr, *content = nullptr;
    form->addRowForm(row, "DFileExistsDialog row");
    DGuiUtil::ciAddIconColumn(row, "", "fexist", app);
    row->addColumnForm(content, "DFileExistsDialog content");

    heading = new MotifLabelForm(content, "", NLMSG(15580), 'C');
    *content += heading;
    content->addCharSpace(0.3f);
    MotifLineForm *nameRow = nullptr;
    content->addRowForm(nameRow, "DFileExistsDialog name");
    nameRow->addCharSpace(1);
    *nameRow += new MotifLabel(nameRow, "", NLMSG(15582), 'R');
    nameValue = new MotifLabel(nameRow, "", "", 'L');
    *nameRow += nameValue;
    nameRow->Arrange(-2);
    content->addCharSpace(0.3f);

    MotifLineForm *groups = nullptr;
    content->addColumnForm(groups, "DFileExistsDialog objects");
    // Pointers to the label members, so that one loop can build both groups. The first index is
    // the group, the second the line within it: g = 1 with i = 0 sets serverPath. The lines have
    // to keep the order of the captions below, which is path, date, size.
    MotifLabel **targets[2][3] = {{&localPath, &localDate, &localSize}, {&serverPath, &serverDate, &serverSize}};
    const int titles[2] = {NLMSG(15584), NLMSG(15585)};
    for (int g = 0; g < 2; ++g) {
        MotifLineForm *inner = nullptr;
        // The constructor sets inner to the form inside the border. The captions and values go
        // into inner, whereas the bordered group itself is what gets added to groups.
        auto *group = new MotifBorderLineForm(groups, "", 'R', titles[g], inner);
        *groups += group;
        addCaptions(inner, {NLMSG(15583), NLMSG(15586), NLMSG(15587)});
        MotifLabel *labels[3] = {};
        addValues(inner, labels, 3, "");
        for (int i = 0; i < 3; ++i) *targets[g][i] = labels[i];
        inner->Arrange(-2);
    }
    groups->Arrange(-1);
    content->addCharSpace(0.6f);
    applyToAll = new MotifToggleButton(content, "res21312", NLMSG(15591), 0, nullptr, nullptr, 'L');
    *content += applyToAll;
    content->addCharSpace(0.6f);
    content->setBorderAndMargin(0, 5);
    // Arranging runs from the inside out: the name row and the two groups came first, then their
    // column, and now content, row and finally the dialog's form. A new element has to be added
    // before its own container is arranged.
    content->Arrange('C', 0);
    row->Arrange('R', -2);
    row->setBorderAndMargin(0, 4);
    form->Arrange(0);

    setTitel(NLMSG(15581));
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DFileExistsDialog::~DFileExistsDialog() {}

void DFileExistsDialog::ciSetTextFields(const char *name, const char *lPath, const char *lDate, const char *lSize,
                                        const char *sPath, const char *sDate, const char *sSize)
{
    // Works on a local copy because strCompressPathName shortens the text in place and the
    // caller's path is const. The doubled slash is dropped first, so it does not count towards the
    // 33 characters.
    auto setPath = [](MotifLabel *label, const char *path) {
        char shown[kPathBuffer];
        snprintf(shown, sizeof shown, "%s", shownName(path));
        strCompressPathName(shown, kShownPath);
        label->setLabel(shown);
    };
    // The name is shown in full; only the two paths are shortened.
    nameValue->setLabel(shownName(name));
    setPath(localPath, lPath);
    localDate->setLabel(lDate ? lDate : "");
    localSize->setLabel(lSize ? lSize : "");
    setPath(serverPath, sPath);
    serverDate->setLabel(sDate ? sDate : "");
    serverSize->setLabel(sSize ? sSize : "");
    // Applying the answer to all objects has to be chosen anew for each prompt.
    applyToAll->setState(0);
}

void DFileExistsDialog::ciAdjustNLS()
{
    // Replaces the title, the heading and the two button texts set by the constructor, so it has
    // to run after it and before the dialog is shown.
    setTitel(NLMSG(15592));
    heading->setLabel(NLMSG(15593));
    keepButton->setText(NLMSG(15594));
    replaceButton->setText(NLMSG(15595));
}

int DFileExistsDialog::ciDoFileExists(const char *name, const char *lPath, const char *lDate, const char *lSize,
                                      const char *sPath, const char *sDate, const char *sSize, vrBool_t accessDenied,
                                      MotifComponent *, MotifComponent *)
{
    // The two parent arguments are ignored and the dialog hangs on the application object. Without
    // one nothing can be asked, and the reply is cancel, so no object is replaced without an
    // answer.
    MotifApplication *app = gSoup.application;
    if (!app) return DPROMPT_CANCEL;
    auto *dialog = new DFileExistsDialog(app, app, accessDenied);
    if (!dialog) return DPROMPT_CANCEL;
    if (accessDenied == bTrue) dialog->ciAdjustNLS();
    dialog->ciSetTextFields(name, lPath, lDate, lSize, sPath, sDate, sSize);
    dialog->setApplicationModal();
    dialog->manageAtPosition("FileExistsWindow");
    // The wait below runs the event loop until this field is no longer 0. It therefore has to be 0
    // beforehand, and each button callback has to store a non-zero value.
    dialog->answer = 0;
    app->ProcessEventAndWaitFor(&dialog->answer);
    dialog->unmanage();
    // Read before the dialog is deleted. It matters only for replace and keep: with the toggle
    // set, keep (answer 1) gives 905 instead of 142, while cancel (answer 3) matches neither
    // branch and stays 101.
    const bool all = dialog->applyToAll->getState() != 0;
    int reply = DPROMPT_CANCEL;
    if (dialog->answer == 2) reply = all ? DPROMPT_REPLACE_ALL : DPROMPT_REPLACE;
    else if (dialog->answer == 1) reply = all ? DPROMPT_KEEP_ALL : DPROMPT_KEEP;
    delete dialog;
    return reply;
}

void DFileExistsDialog::replace_cb(Widget, void *clientData, void *)
{
    // The callbacks only record the answer. The dialog is deleted in ciDoFileExists after the wait
    // has ended, not from within the callback of one of its own buttons.
    static_cast<DFileExistsDialog *>(clientData)->answer = 2;
}

void DFileExistsDialog::keep_cb(Widget, void *clientData, void *)
{
    static_cast<DFileExistsDialog *>(clientData)->answer = 1;
}

void DFileExistsDialog::cancel_cb(Widget, void *clientData, void *)
{
    static_cast<DFileExistsDialog *>(clientData)->answer = 3;
}

// ---- The media mount

namespace {

// The reply of each radio button, top to bottom.
constexpr int kMountReplies[6] = {908, 909, 910, 911, 912, DPROMPT_CANCEL};

} // namespace

DMountPromptDialog::DMountPromptDialog(MotifComponent *parent, MotifApplication *app)
    : DDialog(parent, app, "res3800"), choices(nullptr), thirdChoice(nullptr), fourthChoice(nullptr), values{}, done(0)
{
    MotifLineForm *form = getForm();
    DGuiUtil::ciAddIconColumn(form, "", "prompt", app);
    MotifLineForm *content = nullptr;
    form->addColumnForm(content, "DMountPromptDialog content");
    *content += new MotifLabelForm(content, "offline-Required", NLMSG(15611), 'C');
    content->addCharSpace(0.5f);
    *content += new MotifLabel(content, "res3803", NLMSG(15612), 'L');
    content->addCharSpace(0.35f);
    MotifLineForm *table = nullptr;
    content->addRowForm(table, "DMountPromptDialog values");
    table->setBorderAndMargin(0, 5);
    addCaptions(table, {NLMSG(15613), NLMSG(15614), NLMSG(15615)});
    // The dashes stand in the three value lines until ciSetTextFields puts in the real texts.
    addValues(table, values, 3, "----------");
    table->Arrange(-2);
    content->addCharSpace(0.5f);
    MotifLineForm *inner = nullptr;
    auto *group = new MotifBorderLineForm(content, "res3803", 'C', NLMSG(15616), inner);
    *content += group;
    choices = new MotifRadioBox(inner, "res3803", nullptr, nullptr, 'C');
    // The six choices take consecutive messages, 15617 to 15622, and their positions are the
    // indexes into kMountReplies. The third button, i = 2, has message 15619 and replies 910.
    // Adding or moving a choice means changing the messages and the table together.
    for (int i = 0; i < 6; ++i) {
        MotifToggleButton *toggle = choices->addRadioButton("res3803", NLMSG(15617) + i);
        // These two are kept because ciSetTextFields may have to make them unselectable.
        if (i == 2) thirdChoice = toggle;
        if (i == 3) fourthChoice = toggle;
    }
    choices->Arrange();
    *inner += choices;
    inner->Arrange(0);
    content->addCharSpace(1);
    content->Arrange('C', 0);
    form->Arrange('R', -2);
    form->setBorderAndMargin(0, 5);

    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("ok-button", NLMSG(15623), ok_cb, this, 0);
    buttons->AddButton("res3800", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    // Button 0 is OK, the first one added.
    buttons->setDefaultButton(0);
    buttons->Arrange();
    setTitel(NLMSG(15610));
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DMountPromptDialog::~DMountPromptDialog() {}

void DMountPromptDialog::ciSetTextFields(const char *name, const char *text1, const char *text2, vrBool_t third,
                                         vrBool_t fourth)
{
    const char *texts[3] = {name, text1, text2};
    // A null text is shown as an empty label, not as the dashes, because shownName turns it into
    // "".
    for (int i = 0; i < 3; ++i) values[i]->setLabel(shownName(texts[i]));
    // The first choice is preselected. Only the third and fourth can be greyed out below, so the
    // preselected one can be chosen in every case.
    choices->setActiveButton(0);
    // The choices are only ever switched off here, not on again. That suffices because
    // ciDoMountPrompt builds a new dialog for each prompt; one that was reused would keep them
    // greyed.
    if (third != bTrue) thirdChoice->insensitive();
    if (fourth != bTrue) fourthChoice->insensitive();
}

int DMountPromptDialog::ciDoMountPrompt(const char *name, const char *text1, const char *text2, vrBool_t third,
                                        vrBool_t fourth, MotifComponent *parent, MotifComponent *)
{
    MotifApplication *app = gSoup.application;
    if (!app) return DPROMPT_CANCEL;
    // Unlike the other two prompts, this one uses the caller's parent if there is one and falls
    // back on the application.
    auto *dialog = new DMountPromptDialog(parent ? parent : app, app);
    if (!dialog) return DPROMPT_CANCEL;
    dialog->done = 0;
    dialog->ciSetTextFields(name, text1, text2, third, fourth);
    dialog->setApplicationModal();
    dialog->manage();
    app->ProcessEventAndWaitFor(&dialog->done);
    // The choice is read while the radio box still exists, as it goes with the dialog.
    int active = dialog->choices->getActiveButton();
    dialog->unmanage();
    // Handles the pending expose events now, so that the windows the dialog covered are repainted
    // before the operation carries on. It needs a live widget and so comes before the delete.
    if (dialog->getWidget()) XmUpdateDisplay(dialog->getWidget());
    delete dialog;
    // The range test guards the table when no button is active: -1 gives 101. Index 3 gives 911,
    // and the last choice, index 5, gives 101 from the table itself.
    return active >= 0 && active < 6 ? kMountReplies[active] : DPROMPT_CANCEL;
}

void DMountPromptDialog::ok_cb(Widget, void *clientData, void *)
{
    static_cast<DMountPromptDialog *>(clientData)->done = 1;
}

// ---- Restartable sessions

DRestartableDialog::DRestartableDialog(MotifComponent *parent, MotifApplication *app)
    : DDialog(parent, app, "res21600"), sessions(nullptr), deleteButton(nullptr), restartButton(nullptr), answer(0)
{
    MotifLineForm *form = getForm();
    DGuiUtil::ciAddIconColumn(form, "", "rrest", app);
    MotifLineForm *content = nullptr;
    form->addColumnForm(content, "DRestartableDialog content");
    *content += new MotifLabelForm(content, "", NLMSG(15040), 'C');
    content->addCharSpace(0.5f);
    *content += new MotifMultiLineLabel(content, "", DGuiUtil::ciGetNLSMessage(NLMSG(15041)), app, 50);
    content->addCharSpace(1);
    sessions = new DRestartableListBox(content, "res21600", app);
    *content += sessions;
    content->Arrange('C', 0);
    form->Arrange('R', -2);
    form->setBorderAndMargin(0, 5);

    MotifDialogBoxActionArea *buttons = getActionArea();
    // Delete and restart both end the wait in ciDoRestartable, with different answers. Their
    // pointers are kept so that SetButtonSensitivity can follow the highlighting.
    deleteButton = buttons->AddButton("res21602", NLMSG(15045), delete_cb, this, 0);
    restartButton = buttons->AddButton("res21601", NLMSG(15043), restart_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15042), cancel_cb, this, 1);
    buttons->AddButton("res21600", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->Arrange();
    setTitel(NLMSG(15044));
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DRestartableDialog::~DRestartableDialog() {}

void DRestartableDialog::ciInitializeListboxes(LinkedList_t *rows)
{
    // Starts from an empty list box. The columns are then added before the rows, and their widths
    // need a first pass over all rows.
    sessions->ciInitialize(nullptr);
    // The least width in characters, so that short or missing texts still leave usable columns. An
    // owner of 4 characters counts as 10, one of 14 as 14.
    size_t owner = 10, source = 10;
    if (rows)
        for (llNode_t *n = rows->llGetNextItem(rows, nullptr); n; n = rows->llGetNextItem(rows, n)) {
            auto *row = static_cast<DcgRestartChoice *>(rows->llGetData(rows, n));
            if (!row) continue;
            owner = std::max(owner, row->owner ? strlen(row->owner) : 0);
            source = std::max(source, row->source ? strlen(row->source) : 0);
        }
    MotifApplication *app = gSoup.application;
    // Without an application object a character is taken to be 8 pixels wide.
    const int average = app ? app->getAverageCharWidth() : 8;
    XFontStruct *font = sessions->drawingContext ? sessions->drawingContext->font : nullptr;
    // The width of the font's widest character, or the average if the list box has no font yet.
    // Multiplied by the longest text it leaves room for the worst case: 14 characters at 9 pixels
    // give a column of 126. The date column is sized by the average instead, for 25 characters.
    const int widest = font ? font->max_bounds.width : average;
    struct Column {
        int title;
        unsigned width;
        cgColItemType_t type;
    } const columns[3] = {{NLMSG(15048), static_cast<unsigned>(25 * average), COL_DATE},
                          {NLMSG(15047), static_cast<unsigned>(owner * widest), COL_FURTHER},
                          {NLMSG(15046), static_cast<unsigned>(source * widest), COL_PATH}};
    for (const Column &c : columns) {
        auto *item = new DcgColHeadItem(DGuiUtil::ciGetNLSMessage(c.title), c.width, sortTypeAscending, c.type, 1);
        // A result other than 0 means that the list box did not take the heading, so it is deleted
        // here. An accepted one belongs to the list box and must not be freed.
        if (item && sessions->ciAddColHeader(item) != 0) delete item;
    }
    sessions->ciForceSizeRecalc();
    // From here on a change of highlighting reaches modified_cb, which gets this dialog back as
    // its first argument.
    sessions->ciSetModifiedCallback(modified_cb, this);
    if (rows)
        for (llNode_t *n = rows->llGetNextItem(rows, nullptr); n; n = rows->llGetNextItem(rows, n))
            if (void *row = rows->llGetData(rows, n)) sessions->ciAddItemToEnd(row, bFalse);
    // Redraws once after the last row has been added.
    sessions->Refresh();
    // Sets the buttons for the opening state: as long as no row is highlighted, both are greyed
    // out.
    SetButtonSensitivity();
}

void DRestartableDialog::SetButtonSensitivity()
{
    // Counts by walking through the highlighted rows until a negative index ends the walk. Only a
    // count of 1 enables the buttons, since the reply carries a single session index: with none or
    // two highlighted, both are off.
    int highlighted = 0;
    for (int i = sessions->getFirstHighlight(nullptr); i >= 0; i = sessions->getNextHighlight(i, nullptr))
        ++highlighted;
    if (highlighted == 1) {
        restartButton->sensitive();
        deleteButton->sensitive();
    } else {
        restartButton->insensitive();
        deleteButton->insensitive();
    }
}

int DRestartableDialog::ciDoRestartable(MotifComponent *, MotifComponent *, LinkedList_t *rows, unsigned int *index)
{
    MotifApplication *app = gSoup.application;
    if (!app) return DPROMPT_CANCEL;
    auto *dialog = new DRestartableDialog(app, app);
    if (!dialog) return DPROMPT_CANCEL;
    dialog->answer = 0;
    // Filling the list comes before the dialog is shown, so the columns and the button states are
    // already right when it appears. The rows stay the caller's; nothing here frees them.
    dialog->ciInitializeListboxes(rows);
    dialog->setApplicationModal();
    dialog->manage();
    app->ProcessEventAndWaitFor(&dialog->answer);
    int reply = DPROMPT_CANCEL;
    if (dialog->answer == 2 || dialog->answer == 3) {
        void *data = nullptr;
        // The highlight has to be read before the dialog and its list box are deleted. If no row
        // is highlighted or it has no data, the reply stays cancel even though restart or delete
        // was pressed.
        if (dialog->sessions->getFirstHighlight(&data) >= 0 && data) {
            // Written only together with a reply of 0 or 923. After a cancel the caller's variable
            // keeps its former value, so it must check the reply first.
            if (index) *index = static_cast<DcgRestartChoice *>(data)->sessionIndex;
            reply = dialog->answer == 2 ? 0 : DPROMPT_RESTART_DELETE;
        }
    }
    dialog->unmanage();
    delete dialog;
    return reply;
}

void DRestartableDialog::delete_cb(Widget, void *clientData, void *)
{
    static_cast<DRestartableDialog *>(clientData)->answer = 3;
}

void DRestartableDialog::restart_cb(Widget, void *clientData, void *)
{
    static_cast<DRestartableDialog *>(clientData)->answer = 2;
}

void DRestartableDialog::cancel_cb(Widget, void *clientData, void *)
{
    // Answer 1 ends the wait but matches neither restart nor delete, which leaves the reply at
    // 101.
    static_cast<DRestartableDialog *>(clientData)->answer = 1;
}

void DRestartableDialog::modified_cb(void *dialog, DListBox_ModifiedItem item)
{
    // Only these two events can change the number of highlighted rows that the buttons depend on;
    // other changes to the list box are ignored.
    if (item == DListBoxRowHighlighted || item == DListBoxRowCleared)
        static_cast<DRestartableDialog *>(dialog)->SetButtonSensitivity();
}
