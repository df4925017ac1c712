// The column layout dialog. Widths are shown in characters of the application's average width and held by
// the columns in pixels; a width field accepts only 1 to 99.
#include "client/unx/dlayout.h"
#include "client/comgui/dcgcolumn.h"
#include "client/unx/darrview.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/mottext.h"
#include "common/nls/nlmsg.h"

namespace {

// Lets the user change the width and visibility of list columns, either for one column list or for
// a tree and file view together. The constructors build one line of widgets per column through
// addView, Popup loads the current values into them, and OK writes them back and then refreshes
// the views or runs the callback. Widgets and columns are matched by position alone: entry i
// belongs to the i-th column the list's iterator yields. The columns must therefore keep their
// number and order while the dialog exists.
constexpr int kMinChars = 1, kMaxChars = 99;
constexpr int kFieldColumns = 5;

} // namespace

unsigned int DLayoutWindow::charsOf(unsigned int pixels, int width)
{
    // Rounds down: 100 pixels at a width of 7 show as 14 characters. Without a usable character
    // width, pixels count as characters, which matches the factor 1 in pixelsOf.
    return width > 0 ? pixels / static_cast<unsigned int>(width) : pixels;
}

unsigned int DLayoutWindow::pixelsOf(int chars, int width)
{
    // A negative count becomes 0 before the conversion to unsigned, which would otherwise make it
    // huge. 14 characters at a width of 7 give 98 pixels, so a trip through charsOf and back can
    // lose part of a character.
    return static_cast<unsigned int>(chars < 0 ? 0 : chars) * static_cast<unsigned int>(width > 0 ? width : 1);
}

DLayoutWindow::DLayoutWindow(MotifComponent *parent, MotifApplication *app, DcgColumnHeaderList *list, int title,
                             int groupTitle, vrBool_t toggles, void (*fn)(void *), void *data, const char *resourceName,
                             const char *groupResourceName)
    : DBaseWindow(parent, app, resourceName), columnList(list), application(app), treeView(nullptr), fileView(nullptr),
      treeEntries(nullptr), fileEntries(nullptr), listEntries(nullptr), visibleToggles(toggles), callbackData(data),
      callback(fn), treeCount(0), fileCount(0), listCount(0), charWidth(app ? app->getAverageCharWidth() : 1)
{
    // One name serves both the window and its help button.
    addButtons(resourceName);

    MotifLineForm *form = getForm();
    // Without a list the dialog has just its buttons, and the entry array stays null.
    if (list) {
        MotifLineForm *inner = nullptr;
        auto *group = new MotifBorderLineForm(form, groupResourceName, 'R', groupTitle, inner);
        *form += group;
        // The group's constructor has set inner by now. addView allocates the entries and stores
        // array and count in the members passed by reference.
        addView(inner, list, listEntries, listCount);
        group->Arrange(0);
    }
    form->Arrange('C', 0);
    DUnxHelp::InstallHelpCallback(getWidget());
    setWMStyle(0, 0, 0, 0);
    setTitel(title);
}

DLayoutWindow::DLayoutWindow(MotifComponent *parent, MotifApplication *app, DHierArrayView *tree, DListArrayView *files)
    : DBaseWindow(parent, app, "res3420"), columnList(nullptr), application(app), treeView(tree), fileView(files),
      treeEntries(nullptr), fileEntries(nullptr), listEntries(nullptr), visibleToggles(bTrue), callbackData(nullptr),
      callback(nullptr), treeCount(0), fileCount(0), listCount(0), charWidth(app ? app->getAverageCharWidth() : 1)
{
    addButtons("res3420");
    MotifLineForm *form = getForm();
    form->addCharSpace(0.5f);
    *form += new MotifLabel(form, "", NLMSG(15600), 'C');
    form->addCharSpace(0.5f);
    // entries and count are references, so addView writes through them into the dialog's own
    // members, one pair for the tree and one for the files.
    struct Group {
        DcgColumnHeaderList *list;
        const char *name;
        int title;
        DLayoutEntry *&entries;
        int &count;
    };
    // A missing view gives a null list, and the loop skips its group; its entries stay null and
    // its count 0.
    const Group groups[] = {{tree ? tree->columns : nullptr, "res3421", NLMSG(15603), treeEntries, treeCount},
                            {files ? files->columns : nullptr, "res3422", NLMSG(15604), fileEntries, fileCount}};
    for (const Group &g : groups) {
        if (!g.list) continue;
        MotifLineForm *inner = nullptr;
        auto *group = new MotifBorderLineForm(form, g.name, 'R', g.title, inner);
        *form += group;
        addView(inner, g.list, g.entries, g.count);
        group->Arrange(0);
    }
    form->Arrange('C', 0);
    DUnxHelp::InstallHelpCallback(getWidget());
    setWMStyle(0, 0, 0, 0);
    setTitel(NLMSG(15600));
}

void DLayoutWindow::addButtons(const char *helpName)
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    buttons->AddButton("res1032", NLMSG(15601), ok_cb, this, 0);
    buttons->AddButton("res1041", NLMSG(15602), close_cb, this, 1);
    buttons->AddButton(helpName, NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(0);
    buttons->Arrange();
}

DLayoutWindow::~DLayoutWindow()
{
    // An array whose list was not given is still null, and deleting null does nothing.
    delete[] treeEntries;
    delete[] fileEntries;
    delete[] listEntries;
}

int DLayoutWindow::getEntryCount(DcgColumnHeaderList *list)
{
    if (!list) return 0;
    int n = 0;
    // The iterator belongs to the list, so counting restarts it and ends any walk that was under
    // way.
    list->cgPrimeIterator();
    while (list->cgGetNextColumn()) ++n;
    return n;
}

void DLayoutWindow::addView(MotifLineForm *group, DcgColumnHeaderList *list, DLayoutEntry *&entries, int &count)
{
    if (!list) return;
    count = getEntryCount(list);
    // The braces clear every entry. Later code relies on this, because a null visibleToggle marks
    // a column that has no check box. At least one entry is allocated, even for an empty list.
    entries = new DLayoutEntry[count > 0 ? count : 1]{};
    if (!entries) {
        count = 0;
        return;
    }
    MotifLineForm *row = nullptr, *toggles = nullptr, *titles = nullptr, *widths = nullptr;
    group->addRowForm(row, "layout row");
    row->addColumnForm(toggles, "layout toggles");
    row->addColumnForm(titles, "layout titles");
    row->addColumnForm(widths, "layout widths");
    // Primed again because getEntryCount has run the iterator to its end.
    list->cgPrimeIterator();
    int i = 0;
    for (DcgColHeadItem *c = list->cgGetNextColumn(); c && i < count; c = list->cgGetNextColumn(), ++i) {
        // The first column gets a blank label instead of a check box, so it cannot be hidden here.
        // With toggles off all columns get one, which keeps the three widget columns equally long.
        if (i == 0 || visibleToggles != bTrue) {
            *toggles += new MotifLabel(toggles, "", " ", 'L');
        } else {
            entries[i].visibleToggle = new MotifToggleButton(toggles, "", "", c->visible == 1 ? 1 : 0, nullptr, nullptr,
                                                             'L');
            *toggles += entries[i].visibleToggle;
        }
        *titles += new MotifLabel(titles, "", c->title, 'L');
        auto *field = new MotifArrowedInt(widths, "", kFieldColumns, static_cast<int>(charsOf(c->width, charWidth)),
                                          nullptr, nullptr);
        field->setMinimum(kMinChars);
        field->setMaximum(kMaxChars);
        field->setRangeCheck(1);
        *widths += field;
        entries[i].widthField = field;
    }
    // The three columns are arranged before the row that contains them.
    toggles->Arrange('C', -1);
    titles->Arrange('C', -1);
    widths->Arrange('C', -1);
    row->Arrange('R', 1);
}

void DLayoutWindow::reloadWidgets(DcgColumnHeaderList *list, DLayoutEntry *entries, int count)
{
    // Lets callers pass a null list or array; the loop also stops at count, should the list have
    // grown.
    if (!list || !entries) return;
    list->cgPrimeIterator();
    int i = 0;
    for (DcgColHeadItem *c = list->cgGetNextColumn(); c && i < count; c = list->cgGetNextColumn(), ++i) {
        // Skips columns without a check box, such as the first.
        if (entries[i].visibleToggle) entries[i].visibleToggle->setState(c->visible == 1 ? 1 : 0);
        if (entries[i].widthField) entries[i].widthField->setInt(static_cast<int>(charsOf(c->width, charWidth)));
    }
}

void DLayoutWindow::getColumnWidth(DcgColumnHeaderList *list, DLayoutEntry *entries, int count)
{
    if (!list || !entries) return;
    list->cgPrimeIterator();
    int i = 0;
    for (DcgColHeadItem *c = list->cgGetNextColumn(); c && i < count; c = list->cgGetNextColumn(), ++i) {
        // Turns characters back into pixels: 12 at a width of 8 store 96. A width that was no
        // multiple of the character width is rounded down by OK even if its field was left alone.
        if (entries[i].widthField) c->width = pixelsOf(entries[i].widthField->getInt(), charWidth);
        // Visibility is written back here too, despite the method's name. A column without a check
        // box keeps the value it had.
        if (entries[i].visibleToggle) c->visible = entries[i].visibleToggle->getState() ? 1 : 0;
    }
}

void DLayoutWindow::Popup()
{
    manage();
    // Reloaded at each popup, so edits left behind by Close are replaced with the columns' current
    // values.
    if (treeView) reloadWidgets(treeView->columns, treeEntries, treeCount);
    if (fileView) reloadWidgets(fileView->columns, fileEntries, fileCount);
    // Returns at once in the dialog for two views, where columnList is null.
    reloadWidgets(columnList, listEntries, listCount);
}

void DLayoutWindow::handleOkButton()
{
    if (treeView) {
        // The new widths must be in the columns before the view recalculates its size and redraws.
        // The dialog stays open, so the result can be seen and adjusted further.
        getColumnWidth(treeView->columns, treeEntries, treeCount);
        treeView->ciForceSizeRecalc();
        treeView->Refresh();
        treeView->RefreshColumn();
    }
    if (fileView) {
        getColumnWidth(fileView->columns, fileEntries, fileCount);
        fileView->ciForceSizeRecalc();
        fileView->Refresh();
        fileView->RefreshColumn();
    }
    getColumnWidth(columnList, listEntries, listCount);
    // Runs after the widths are stored, so the callback finds the new values. The dialog for two
    // views has neither list nor callback and refreshes its views directly.
    if (columnList && callback) callback(callbackData);
}

// Just hides the dialog: edits not confirmed with OK are not stored, and the widgets remain for
// the next Popup.
void DLayoutWindow::handleCloseButton() { unmanage(); }

void DLayoutWindow::ok_cb(Widget, void *clientData, void *)
{
    static_cast<DLayoutWindow *>(clientData)->handleOkButton();
}

void DLayoutWindow::close_cb(Widget, void *clientData, void *)
{
    static_cast<DLayoutWindow *>(clientData)->handleCloseButton();
}
