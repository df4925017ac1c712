// The access rules window and the set-user dialog.
#include "client/unx/dauthwin.h"
#include "client/comgui/dcgaccess.h"
#include "client/comgui/dcgbase.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcgcolumn.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgrcmap.h"
#include "client/comgui/dcgsoup.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dlayout.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/cellist.h"
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/mottext.h"
#include "client/unx/motif/rowcol.h"
#include "client/unx/motif/uihook.h"
#include <string>
#include "common/nls/nlmsg.h"
#include "common/ut/strutil.h"
#include <cstring>

namespace {

// What a rule field of the window may hold when it is read back.
constexpr int kFieldText = 499;
// Size given to the field reader when the set-user dialog copies a name back, so the caller's node
// and user buffers must each have room for 64 bytes.
constexpr int kNameText = 64;
// Results of ciDoSetUser other than 0. The cancel value also comes back when there is no
// application to show the dialog.
constexpr int kSetUserMyself = 140, kSetUserCancel = 101;
constexpr int kOperationNone = 10;

// Column item types: which field of the rule a column draws.
enum : int { kColUser = 0, kColNode = 1, kColAccessType = 2, kColPath = 3, kColFileName = 4 };

// One row ties together a column's title, the rule field it draws and the setting that keeps its
// width, so a new column needs a row here and a case in columnText.
struct ColumnSpec {
    int title;
    int itemType;
    // Key under which the constructor reads the width and the destructor writes it back.
    const char *widthKey;
    int defaultWidth; // characters
};

// The constructor adds the columns in this order and the destructor pairs rows with columns by
// position, so a width returns to its own key only while both walk the same order. The default
// widths come to 14 + 25 + 12 + 25 + 16 = 92 characters.
constexpr ColumnSpec kColumns[] = {
    {NLMSG(15837), kColAccessType, "AuthorisationWindow.ActionType.Width", 14},
    {NLMSG(15833), kColNode, "AuthorisationWindow.Node.Width", 25},
    {NLMSG(15835), kColUser, "AuthorisationWindow.User.Width", 12},
    {NLMSG(15834), kColPath, "AuthorisationWindow.Path.Width", 25},
    {NLMSG(15836), kColFileName, "AuthorisationWindow.Filename.Width", 16},
};
// Limits, in characters, handed to the settings store along with the default when a width is read.
constexpr int kMinWidth = 1, kMaxWidth = 99;

MotifApplication *application() { return gSoup.application; }

// Null when there is no application; the window then keeps its default widths and stores nothing.
DcgBaseDataServer *storeOf(MotifApplication *app)
{
    return app ? static_cast<DcgBaseDataServer *>(app->getBaseDataServer()) : nullptr;
}

// Never less than 1, because the result is the factor between characters and pixels, and a zero
// would leave the columns without width.
int charWidthOf(MotifApplication *app)
{
    int w = app ? app->getAverageCharWidth() : 1;
    return w > 0 ? w : 1;
}

// Labels aligned on the right and fields, in two columns of equal cells.
void addField(MotifLineForm *labels, MotifLineForm *fields, const char *name, int message, MotifTextLine *&field)
{
    *labels += new MotifLabel(labels, name, message, 'R');
    field = new MotifTextLine(fields, name, nullptr, nullptr);
    *fields += field;
}

// The text a column of a rule shows; empty for an unknown item type or access type.
const char *columnText(const DcgAuthorisationAccessEntry *rule, int itemType)
{
    // A rule's strings may be null, while the callers append the result to a string or look at its
    // first character, so null becomes an empty text.
    auto orEmpty = [](const char *s) { return s ? s : ""; };
    switch (itemType) {
    case kColAccessType:
        // The same two messages, in the same order, label the radio buttons, so the list and the
        // editor name an access type alike.
        if (rule->archive == 0) return DGuiUtil::ciGetNLSMessage(NLMSG(15838));
        if (rule->archive == 1) return DGuiUtil::ciGetNLSMessage(NLMSG(15839));
        return "";
    case kColNode: return orEmpty(rule->node);
    case kColUser: return orEmpty(rule->user);
    case kColPath: return orEmpty(rule->path);
    case kColFileName: return orEmpty(rule->fileName);
    default: return "";
    }
}

// What the test hook tells of the rule view: one row a rule, its column texts in column order, and the
// highlighted rule.
void describeRules(Widget, void *data, MotifUiHookEmit emit, void *sink)
{
    // The registered pointer is the window itself; the destructor takes the describer off again
    // before the window goes.
    auto *window = static_cast<DAuthorisationAccessWindow *>(data);
    if (!window->rules) return;
    for (int i = 0; i < window->rules->cgGetEntryCount(); ++i) {
        const DcgAuthorisationAccessEntry *rule = window->rules->cgGetEntry(i);
        std::string row;
        for (const ColumnSpec &c : kColumns) {
            if (!row.empty()) row += '|';
            row += columnText(rule, c.itemType);
        }
        emit(sink, "row", row.c_str());
    }
    emit(sink, "selected", std::to_string(window->getSelectedIndex()).c_str());
}

} // namespace

// ---- The access rules window

DAuthorisationAccessWindow::DAuthorisationAccessWindow(MotifComponent *parent, MotifApplication *app)
    : DBaseWindow(parent, app, "res2300"), rules(nullptr), columns(nullptr), layoutWindow(nullptr), nodeField(nullptr),
      userField(nullptr), pathField(nullptr), fileNameField(nullptr), accessTypeBox(nullptr), ruleView(nullptr)
{
    // The rules are read before any widget exists. A failed read is reported but does not stop the
    // window, which then opens with whatever entries the list holds.
    rules = new DcgAuthorisationAccess();
    if (rules) {
        if (int rc = rules->cgReadEntries()) msgAlertBoxNLS(DcgRCMap::cgMap(rc), MSGBOX_WARNING, nullptr);
    }
    // Starts empty and is filled further down. The header, the cells and the layout dialog share
    // this one list, so a width changed in it reaches them all.
    columns = new DcgColumnHeaderList();

    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1032", NLMSG(15830), ok_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15831), cancel_cb, this, 1);
    buttons->AddButton("res2300", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();

    // Inner forms are filled and arranged before the form around them: first the picture, then the
    // parts of the right side, and the whole form last.
    MotifLineForm *form = getForm();
    form->setBorderAndMargin(0, 4);
    MotifLineForm *picture = nullptr, *right = nullptr;
    form->addColumnForm(picture, "auth picture");
    *picture += new MotifIcon(picture, "", "alist", app);
    picture->addSpace(1);
    picture->setMargin(4);
    picture->Arrange('C', -2);
    form->addColumnForm(right, "auth rules");
    right->setBorderAndMargin(0, 5);

    *right += new MotifLabelForm(right, "", NLMSG(15843), 'C');
    right->addSpace(8);
    right->addSeparator('S');
    MotifLineForm *listColumn = nullptr;
    right->addColumnForm(listColumn, "auth list");
    listColumn->setBorderAndMargin(1, 1);
    ruleView = new MotifCellList(listColumn, "res2301", app, 0, 0);
    *listColumn += ruleView;
    listColumn->Arrange('C', 0);
    *right += new MotifPushButton(right, "res2310", NLMSG(15832), layout_cb, this);

    MotifLineForm *editor = nullptr;
    right->addColumnForm(editor, "auth editor");
    editor->setBorderAndMargin(1, 4);
    editor->addCharSpace(1);
    MotifLineForm *row = nullptr, *labels = nullptr, *fields = nullptr;
    editor->addRowForm(row, "auth fields");
    row->setBorderAndMargin(0, 4);
    row->addColumnForm(labels, "auth labels");
    row->addColumnForm(fields, "auth values");
    // The field labels reuse the messages of the column titles, so a part of a rule has one name
    // in the list and in the editor.
    addField(labels, fields, "res2302", NLMSG(15833), nodeField);
    addField(labels, fields, "res2303", NLMSG(15835), userField);
    addField(labels, fields, "res2304", NLMSG(15834), pathField);
    addField(labels, fields, "res2305", NLMSG(15836), fileNameField);
    labels->Arrange('C', -1);
    fields->Arrange('C', -1);
    row->addSpace(8);
    MotifLineForm *typeInner = nullptr;
    auto *typeGroup = new MotifBorderLineForm(row, "", 'C', NLMSG(15837), typeInner);
    *row += typeGroup;
    accessTypeBox = new MotifRadioBox(typeInner, "res2306", nullptr, nullptr, 'C');
    // The order of the buttons is their meaning: the first is 0 and the second 1, and
    // ruleFromFields stores that position as the rule's archive value.
    accessTypeBox->addRadioButton("", NLMSG(15838));
    accessTypeBox->addRadioButton("", NLMSG(15839));
    accessTypeBox->Arrange();
    // Chosen at the start so that Add has an access type even if the user never touches the box.
    accessTypeBox->setActiveButton(0);
    *typeInner += accessTypeBox;
    typeGroup->Arrange(0);
    row->Arrange('R', 1);
    MotifLineForm *slack = nullptr;
    editor->addColumnForm(slack, "auth slack");
    slack->Arrange('C', 0);
    MotifLineForm *actions = nullptr;
    editor->addRowForm(actions, "auth actions");
    *actions += new MotifPushButton(actions, "res2307", NLMSG(15840), add_cb, this);
    *actions += new MotifPushButton(actions, "res2308", NLMSG(15841), change_cb, this);
    *actions += new MotifPushButton(actions, "res2309", NLMSG(15842), delete_cb, this);
    actions->Arrange('R', -1);
    editor->addCharSpace(1);
    editor->Arrange('C', 1);

    right->Arrange('C', 3);
    form->Arrange('R', -2);

    DUnxHelp::InstallHelpCallback(getWidget());
    // No draw or click function of this window is installed yet, so this only loads the rows; the
    // refresh calls at the end paint them.
    loadSelectionList();
    setTitel(NLMSG(15843));
    setWMStyle(1, 0, 0, 0);
    manageAt("AuthorisationAccess");

    DcgBaseDataServer *store = storeOf(app);
    const int charWidth = charWidthOf(app);
    // Pixel width of the columns the list has accepted; it becomes the width of a cell.
    int total = 0;
    if (columns) {
        for (const ColumnSpec &c : kColumns) {
            int chars = c.defaultWidth;
            // The variable already holds the default, which therefore stands when there is no
            // store to ask.
            if (store) store->getInt(c.widthKey, &chars, c.defaultWidth, kMinWidth, kMaxWidth);
            auto *column = new DcgColHeadItem(DGuiUtil::ciGetNLSMessage(c.title),
                                              DLayoutWindow::pixelsOf(chars, charWidth), sortTypeAscending, c.itemType,
                                              1);
            // A result other than 0 means the list has not taken the column, so it is still owned
            // here and is deleted. Such a column does not count towards the total width.
            if (column && columns->cgAddColumn(column) != 0) delete column;
            else if (column) total += static_cast<int>(column->width);
        }
    }
    if (ruleView) {
        // A cell must be as wide as its columns together, since DrawCellContents lays them out
        // from left to right inside it.
        ruleView->setCellWidth(total);
        ruleView->setColumnDrawFunction(header_cb, this);
        ruleView->setDrawFunction(draw_cb, this);
        ruleView->setClickFunction(click_cb, this);
        // The description hangs on the widget of the cell area, so the destructor must clear it on
        // that same widget.
        if (ruleView->cellArea) MotifUiHookSetDescriber(ruleView->cellArea->getWidget(), describeRules, this);
        ruleView->Refresh();
        ruleView->RefreshColumn();
    }
    // Made once the columns exist, because the dialog works on this very list. It reports a change
    // through refresh_cb.
    layoutWindow = new DLayoutWindow(this, app, columns, NLMSG(15845), NLMSG(15844), bFalse, refresh_cb, this,
                                     "res3400", "res3401");
}

// Cuts the list's callbacks first, then saves the column widths while the columns still exist, and
// deletes the owned objects last.
DAuthorisationAccessWindow::~DAuthorisationAccessWindow()
{
    // The list's widgets outlive this part of the window: they must not call back into it.
    if (ruleView) {
        if (ruleView->cellArea) MotifUiHookSetDescriber(ruleView->cellArea->getWidget(), nullptr, nullptr);
        ruleView->setDrawFunction(nullptr, nullptr);
        ruleView->setColumnDrawFunction(nullptr, nullptr);
        ruleView->setClickFunction(nullptr, nullptr);
    }
    MotifApplication *app = DBaseWindow::app;
    DcgBaseDataServer *store = storeOf(app);
    if (store && columns) {
        const int charWidth = charWidthOf(app);
        // The column list carries its own read position, so it has to be rewound before each walk.
        columns->cgPrimeIterator();
        for (const ColumnSpec &c : kColumns) {
            DcgColHeadItem *column = columns->cgGetNextColumn();
            // Fewer columns than table rows ends the walk, and the remaining settings keep their
            // stored values.
            if (!column) break;
            // Stored in characters and not in pixels, so a later run with a wider font gives the
            // column room for as many characters.
            store->setInt(c.widthKey, static_cast<int>(DLayoutWindow::charsOf(column->width, charWidth)));
        }
    }
    // Nothing is written here: edits that OK has not sent disappear with the rule list.
    delete rules;
    // Goes before the columns, because it was built on that list.
    delete layoutWindow;
    delete columns;
}

DAuthorisationAccessWindow *DAuthorisationAccessWindow::ciCreateAuthorisationAccessWindow(MotifComponent *,
                                                                                          MotifComponent *)
{
    MotifApplication *app = application();
    if (!app) return nullptr;
    return new DAuthorisationAccessWindow(app, app);
}

// Null may be passed, since deleting a null pointer does nothing.
void DAuthorisationAccessWindow::ciDeleteAuthorisationAccessWindow(DAuthorisationAccessWindow *window)
{
    delete window;
}

// Rebuilds the rows so that row i shows rule i. Change, Delete and DrawCell rely on this match,
// because they use a cell's index directly as a rule's index.
void DAuthorisationAccessWindow::loadSelectionList()
{
    if (!ruleView || !rules) return;
    ruleView->removeAllCellEntries();
    ruleView->startAdding();
    for (int i = 0; i < rules->cgGetEntryCount(); ++i) ruleView->addCellEntry(rules->cgGetEntry(i), nullptr, i);
    ruleView->endAdding();
    ruleView->Refresh();
}

int DAuthorisationAccessWindow::getSelectedIndex() { return ruleView ? ruleView->getFirstHighlight(nullptr) : -1; }

// Copies a rule into the editor. A negative index, or one without a rule, leaves the fields as
// they are.
void DAuthorisationAccessWindow::loadValuesFromSelected(int index)
{
    DcgAuthorisationAccessEntry *rule = rules && index >= 0 ? rules->cgGetEntry(index) : nullptr;
    if (!rule) return;
    // An access type other than 0 or 1 has no button, so the box keeps its present choice while
    // the four texts are still filled in.
    if (rule->archive == 0 || rule->archive == 1) accessTypeBox->setActiveButton(static_cast<int>(rule->archive));
    DGuiUtil::ciSetEditFieldText(nodeField, rule->node ? rule->node : "");
    DGuiUtil::ciSetEditFieldText(userField, rule->user ? rule->user : "");
    DGuiUtil::ciSetEditFieldText(pathField, rule->path ? rule->path : "");
    DGuiUtil::ciSetEditFieldText(fileNameField, rule->fileName ? rule->fileName : "");
}

// Keeps a single highlighted rule by hand: the old row is cleared before the new one is lit, so
// getSelectedIndex has one answer.
void DAuthorisationAccessWindow::ClickCell(void *, int cell, int clickCode)
{
    // The list also reports other click codes; a press alone changes the selection.
    if (clickCode != kCellPress || !ruleView) return;
    const int current = getSelectedIndex();
    // A press on the rule already highlighted must not reload the fields, or it would wipe out
    // what the user has typed there.
    if (current == cell) return;
    // With row 2 lit and a press on row 5, row 2 is cleared and repainted, row 5 is lit and
    // repainted, and rule 5 fills the fields. With nothing lit (-1) the first half is skipped.
    if (current >= 0) {
        ruleView->setHighlight(current, 0);
        ruleView->refreshCell(current);
    }
    ruleView->setHighlight(cell, 1);
    ruleView->refreshCell(cell);
    loadValuesFromSelected(cell);
}

// Makes a new rule on each call and hands it to the caller, which passes it on to the rule list.
// The rule being shown is not touched.
DcgAuthorisationAccessEntry *DAuthorisationAccessWindow::ruleFromFields()
{
    auto *rule = new DcgAuthorisationAccessEntry();
    if (!rule) return nullptr;
    // One buffer serves the four fields in turn and ends with this call, so the code counts on
    // each setter being done with the text before the next read.
    char text[kFieldText];
    DGuiUtil::ciGetEditFieldText(nodeField, text, sizeof text);
    rule->cgSetNode(text);
    DGuiUtil::ciGetEditFieldText(userField, text, sizeof text);
    rule->cgSetUser(text);
    DGuiUtil::ciGetEditFieldText(pathField, text, sizeof text);
    rule->cgSetPath(text);
    DGuiUtil::ciGetEditFieldText(fileNameField, text, sizeof text);
    rule->cgSetFileName(text);
    const int type = accessTypeBox->getActiveButton();
    // Without a chosen button the new rule keeps the access type it was constructed with.
    if (type == 0 || type == 1) rule->archive = static_cast<uint32_t>(type);
    return rule;
}

void DAuthorisationAccessWindow::handleAddButton()
{
    if (!rules) return;
    // The rule passes to the list here; this window does not delete it.
    if (DcgAuthorisationAccessEntry *rule = ruleFromFields()) rules->cgAddEntry(rule, bTrue);
    // Loading all rows again keeps row i on rule i wherever the list has put the new entry.
    loadSelectionList();
}

// Replaces the highlighted rule with one made from the fields; without a highlight nothing
// happens.
void DAuthorisationAccessWindow::handleChangeButton()
{
    const int i = getSelectedIndex();
    if (i < 0 || !rules) return;
    DcgAuthorisationAccessEntry *rule = ruleFromFields();
    // Only a result of 1 counts as a replacement. With another result the row goes on showing the
    // old rule.
    if (rule && rules->cgChangeEntry(i, rule) == 1) {
        // The row was added with a pointer to the earlier rule, so it must be given the new one
        // before it is repainted.
        ruleView->changeData(i, rule);
        ruleView->refreshCell(i);
    }
}

void DAuthorisationAccessWindow::handleDeleteButton()
{
    const int i = getSelectedIndex();
    if (i < 0 || !rules) return;
    // Success is judged by the count and not by a return value: with 4 rules, a count of 3
    // afterwards means the rule is gone and its row may go too. If the count stays at 4 the row
    // stays, and rows and rules remain in step.
    const int before = rules->cgGetEntryCount();
    rules->cgDeleteEntry(i);
    if (rules->cgGetEntryCount() < before) ruleView->removeCellEntry(i);
    ruleView->Refresh();
}

// Sends the edited rules and closes. If the write fails the user gets a warning, but the window
// closes all the same.
void DAuthorisationAccessWindow::handleCloseButton()
{
    if (rules) {
        if (int rc = rules->cgWriteEntries()) msgAlertBoxNLS(DcgRCMap::cgMap(rc), MSGBOX_WARNING, nullptr);
    }
    unmanage();
    // Kept as the last step: no member is used after the controller has been told, so the
    // controller may delete the window while handling the inform.
    if (controller) controller->cgListenToInforms(INFORM_AUTH_CLOSED, this);
}

// The same ending as OK but without the write, so the rules on the server stay as they were. The
// inform is last here for the same reason.
void DAuthorisationAccessWindow::handleCancelButton()
{
    unmanage();
    if (controller) controller->cgListenToInforms(INFORM_AUTH_CLOSED, this);
}

void DAuthorisationAccessWindow::handleLayoutButton()
{
    if (layoutWindow) layoutWindow->Popup();
}

// Runs when the layout dialog has changed the shared columns. The cell width is worked out and set
// first, so that the rows and the header are then drawn to the new size.
void DAuthorisationAccessWindow::refreshAll()
{
    if (!ruleView || !columns) return;
    int total = 0;
    columns->cgPrimeIterator();
    while (DcgColHeadItem *c = columns->cgGetNextColumn()) total += static_cast<int>(c->width);
    ruleView->setCellWidth(total);
    ruleView->Refresh();
    ruleView->RefreshColumn();
}

// Draws nothing until the list has a drawing context with a graphics context in it.
void DAuthorisationAccessWindow::DrawColumnHeader(Range *rectangle)
{
    MotifDrawingContext *ctx = ruleView ? ruleView->drawingContext : nullptr;
    if (ctx && ctx->gc && columns && rectangle) ciDrawColumnHeaderContents(nullptr, *rectangle, 0, ctx, columns);
}

// Ignores the row data the list passes and looks the rule up by cell index, which holds as long as
// rows and rules are in the same order.
void DAuthorisationAccessWindow::DrawCell(void *, Range *rectangle, int cell)
{
    if (!ruleView || !rules) return;
    DDrawOptions options;
    options.highlighted = ruleView->getHighlight(cell) ? 1 : 0;
    options.operationType = kOperationNone;
    // An index without a rule draws nothing.
    if (DcgAuthorisationAccessEntry *rule = rules->cgGetEntry(cell))
        DrawCellContents(rule, rectangle, options, ruleView->drawingContext, columns);
}

void DAuthorisationAccessWindow::DrawCellContents(DcgAuthorisationAccessEntry *rule, Range *rectangle,
                                                  DDrawOptions options, MotifDrawingContext *ctx,
                                                  DcgColumnHeaderList *list)
{
    if (!ctx || !ctx->gc || !rectangle || !list) return;
    const bool lit = options.highlighted != 0;
    // A highlighted cell swaps the two colours: it is filled with index 1 and written in index 0,
    // an ordinary cell the other way round. Filling first also removes the old text.
    DListDrawingEngineBase::FillRect(rectangle, static_cast<unsigned>(ctx->application->getPixelForIndex(lit ? 1 : 0)),
                                     ctx);
    int offset = 0;
    // The walk uses the list's own read position, so nothing called inside the loop may walk the
    // same list.
    list->cgPrimeIterator();
    while (DcgColHeadItem *c = list->cgGetNextColumn()) {
        // A hidden column takes no room, because the offset is not moved on for it.
        if (c->visible != 1) continue;
        const int left = rectangle->x1 + offset, width = static_cast<int>(c->width);
        XSetForeground(ctx->display, ctx->gc, ctx->application->getPixelForIndex(lit ? 0 : 1));
        if (ctx->font) XSetFont(ctx->display, ctx->gc, ctx->font->fid);
        // Each text is clipped to its own column, so a long path cannot run into the file name.
        // With a cell starting at 10 and columns of 100 and 60 pixels, the texts begin at 10 and
        // 110 and a third column at 170.
        Range clip;
        clip.setXYWH(left, rectangle->y1, width, rectangle->height);
        DListDrawingEngineBase::ciSetClipRectangle(ctx, &clip);
        const char *text = columnText(rule, c->itemType);
        if (*text) MotUtilDrawString(ctx, left, ciCentredBaseline(ctx, rectangle->y1, rectangle->height), text);
        offset += width;
    }
    // Lifts the clip again; otherwise later drawing with this graphics context would stay inside
    // the last column.
    DListDrawingEngineBase::ciSetClipRectangle(ctx);
}

// This callback and those below get as client data the pointer registered by the constructor. It
// travels as an untyped pointer, so it must have been registered as exactly this class.
void DAuthorisationAccessWindow::ok_cb(Widget, void *d, void *)
{
    static_cast<DAuthorisationAccessWindow *>(d)->handleCloseButton();
}
void DAuthorisationAccessWindow::cancel_cb(Widget, void *d, void *)
{
    static_cast<DAuthorisationAccessWindow *>(d)->handleCancelButton();
}
void DAuthorisationAccessWindow::add_cb(Widget, void *d, void *)
{
    static_cast<DAuthorisationAccessWindow *>(d)->handleAddButton();
}
void DAuthorisationAccessWindow::change_cb(Widget, void *d, void *)
{
    static_cast<DAuthorisationAccessWindow *>(d)->handleChangeButton();
}
void DAuthorisationAccessWindow::delete_cb(Widget, void *d, void *)
{
    static_cast<DAuthorisationAccessWindow *>(d)->handleDeleteButton();
}
void DAuthorisationAccessWindow::layout_cb(Widget, void *d, void *)
{
    static_cast<DAuthorisationAccessWindow *>(d)->handleLayoutButton();
}
// Goes through a virtual method, as the header and click callbacks do, so a derived window can
// draw or react in its own way.
void DAuthorisationAccessWindow::draw_cb(void *d, void *entryData, Range *cell, int cellIndex)
{
    static_cast<DAuthorisationAccessWindow *>(d)->DrawCell(entryData, cell, cellIndex);
}
void DAuthorisationAccessWindow::header_cb(void *d, void *, Range *cell, int)
{
    static_cast<DAuthorisationAccessWindow *>(d)->DrawColumnHeader(cell);
}
void DAuthorisationAccessWindow::click_cb(void *d, void *entryData, int cellIndex, int clickCode)
{
    static_cast<DAuthorisationAccessWindow *>(d)->ClickCell(entryData, cellIndex, clickCode);
}
void DAuthorisationAccessWindow::refresh_cb(void *d) { static_cast<DAuthorisationAccessWindow *>(d)->refreshAll(); }

// ---- The set-user dialog

DSetUser::DSetUser(MotifComponent *parent, MotifApplication *app)
    : DDialog(parent, app, "res2400"), nodeField(nullptr), userField(nullptr), answer(0)
{
    // Builds the dialog without showing it; ciDoSetUser fills the fields and puts it on the
    // screen.
    MotifLineForm *form = getForm();
    MotifLineForm *picture = nullptr, *right = nullptr;
    form->addColumnForm(picture, "set-user picture");
    *picture += new MotifIcon(picture, "", "uview32", app);
    picture->addSpace(1);
    picture->setMargin(4);
    picture->Arrange('C', -2);
    form->addColumnForm(right, "set-user fields");
    *right += new MotifLabelForm(right, "enternode", NLMSG(15051), 'C');
    right->addCharSpace(0.5f);
    MotifLineForm *row = nullptr, *labels = nullptr, *fields = nullptr;
    right->addRowForm(row, "set-user table");
    row->addColumnForm(labels, "set-user labels");
    row->addColumnForm(fields, "set-user values");
    addField(labels, fields, "res2401", NLMSG(15053), nodeField);
    addField(labels, fields, "res2402", NLMSG(15054), userField);
    labels->Arrange('C', -1);
    fields->Arrange('C', -1);
    row->Arrange('R', 1);
    right->Arrange('C', 0);
    form->setBorderAndMargin(0, 5);
    form->Arrange('R', -2);

    MotifDialogBoxActionArea *buttons = getActionArea();
    // Set, Myself and Cancel do no more than store a number in answer, which ends the wait in
    // ciDoSetUser.
    buttons->AddButton("res2403", NLMSG(15057), set_cb, this, 0);
    buttons->AddButton("res2404", NLMSG(15056), myself_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15055), cancel_cb, this, 1);
    buttons->AddButton("res2400", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();
    setTitel(NLMSG(15050));
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DSetUser::~DSetUser() {}

int DSetUser::ciDoSetUser(char *node, char *user, MotifComponent *, MotifComponent *)
{
    MotifApplication *app = application();
    if (!app) return kSetUserCancel;
    auto *dialog = new DSetUser(app, app);
    if (!dialog) return kSetUserCancel;
    DGuiUtil::ciSetEditFieldText(dialog->nodeField, node ? node : "");
    DGuiUtil::ciSetEditFieldText(dialog->userField, user ? user : "");
    // Modality is set before the dialog appears, so it is in force from the first moment the user
    // can act.
    dialog->setApplicationModal();
    dialog->manage();
    dialog->answer = 0;
    // Handles events until a button callback makes answer non-zero. The dialog's fields still
    // exist afterwards and can be read.
    app->ProcessEventAndWaitFor(&dialog->answer);
    // Cancel is the starting value, so answer 3 needs no branch of its own.
    int rc = kSetUserCancel;
    if (dialog->answer == 1) {
        // Either buffer may be null, and that name is then simply not returned.
        if (node) DGuiUtil::ciGetEditFieldText(dialog->nodeField, node, kNameText);
        if (user) DGuiUtil::ciGetEditFieldText(dialog->userField, user, kNameText);
        rc = 0;
    } else if (dialog->answer == 2) {
        rc = kSetUserMyself;
    }
    dialog->unmanage();
    delete dialog;
    return rc;
}

// The callbacks do not close the dialog themselves, because ciDoSetUser still has to read the
// fields and then deletes it.
void DSetUser::set_cb(Widget, void *d, void *) { static_cast<DSetUser *>(d)->answer = 1; }
void DSetUser::myself_cb(Widget, void *d, void *) { static_cast<DSetUser *>(d)->answer = 2; }
void DSetUser::cancel_cb(Widget, void *d, void *) { static_cast<DSetUser *>(d)->answer = 3; }
