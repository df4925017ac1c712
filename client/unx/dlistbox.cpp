// The list boxes and the toolbar. Every row is drawn in one frame: the row's background (the foreground colour
// when highlighted), then the texts, clipped to their columns, at each column's left edge on a centred
// baseline. The test hook is given each row as the texts of its visible columns, joined by " | ".
#include "client/unx/dlistbox.h"
#include "client/comgui/dcgoprec.h"
#include "client/comgui/dcgsnap.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dvrkapp.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/uihook.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include "common/ut/dates.h"
#include "common/ut/strutil.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Colour indices that pixelOf hands to the application. A highlighted row swaps the two, so its
// text stays distinct from its fill.
constexpr int kBackground = 0, kForeground = 1;
// The failed-objects list draws a text of at most this many bytes, the terminator included.
constexpr size_t kReasonBuffer = 1004;

// Without an application the pixel value 0 is used, so drawing goes on instead of stopping.
unsigned long pixelOf(MotifApplication *app, int index) { return app ? app->getPixelForIndex(index) : 0; }

// Sets the foreground used by the text and line calls that follow, so it has to come after the row
// or header has been filled. The font is set only when the context has one; otherwise the graphics
// context keeps its own.
void setText(MotifDrawingContext *ctx, unsigned long colour)
{
    XSetForeground(ctx->display, ctx->gc, colour);
    if (ctx->font) XSetFont(ctx->display, ctx->gc, ctx->font->fid);
}

// The hook's view of a list box: one "row" field per cell.
void describeRows(Widget, void *data, MotifUiHookEmit emit, void *sink)
{
    // The pointer is the this that the constructor registered with the describer, so it must stay
    // a DListBox until the destructor takes the describer off.
    auto *box = static_cast<DListBox *>(data);
    for (int i = 0; i < box->numberOfCells; ++i) {
        void *row = box->cellListPP[i]->data;
        std::string line;
        bool first = true;
        // The position of a walk is kept in the column list itself, so each walk starts by priming
        // it and two walks over one list can't be nested. The ciCellText versions here do not walk
        // the list, which makes them safe to call inside the loop.
        box->columnList->cgPrimeIterator();
        for (DcgColHeadItem *c = box->columnList->cgGetNextColumn(); c; c = box->columnList->cgGetNextColumn()) {
            if (!c->visible) continue;
            char text[kReasonBuffer];
            box->ciCellText(row, c->itemType, text, sizeof text);
            // The separator depends on what has been written, not on the column number: with the
            // first of three columns hidden, the line is "b | c" and does not start with a bar.
            if (!first) line += " | ";
            line += text;
            first = false;
        }
        emit(sink, "row", line.c_str());
        // Follows the row's own "row" field and carries its index from 0, so a highlighted third
        // row gives "selected" with 2.
        if (box->getHighlight(i)) emit(sink, "selected", std::to_string(i).c_str());
    }
}

} // namespace

// ---- The plain list box

DListBox::DListBox(MotifComponent *parent, const char *name, MotifApplication *app, int width, int height)
    : MotifCellList(parent, name, app, width, height), columnList(new DcgColumnHeaderList()), modifiedCallback(nullptr),
      modifiedContext(nullptr)
{
    // The cell list takes plain functions with a context pointer. Each static function casts the
    // context back and calls the virtual method, so a subclass changes drawing, clicks or
    // measuring by overriding the method and registers nothing itself.
    setDrawFunction(draw_cb, this);
    setColumnDrawFunction(header_cb, this);
    setClickFunction(click_cb, this);
    setGetCellWidthFunction(width_cb, this);
    // describeRows uses columnList without testing it, hence the test here before it is
    // registered.
    if (columnList && cellArea) MotifUiHookSetDescriber(cellArea->getWidget(), describeRows, this);
}

DListBox::~DListBox()
{
    // Must come before the column list is deleted, since a describer still registered would walk
    // freed columns.
    if (cellArea) MotifUiHookSetDescriber(cellArea->getWidget(), nullptr, nullptr);
    delete columnList;
    // The base class destructor runs after this body; the null lets the methods that test
    // columnList see that the list is gone.
    columnList = nullptr;
}

void DListBox::ciInitialize(DBaseWindow *) {}

int DListBox::ciAddColHeader(DcgColHeadItem *column) { return columnList ? columnList->cgAddColumn(column) : 102; }

// One average character of the application's font, or 6 pixels when there is no application or no
// usable average.
int DListBox::columnGap()
{
    const int average = app ? app->getAverageCharWidth() : 0;
    return average > 0 ? average : 6;
}

// Columns grow here and never shrink: with a lead of 0, a text of 80 pixels and a gap of 7, a
// column of 60 becomes 87 and one of 100 stays. An empty text or a missing font leaves the width
// alone.
void DListBox::fitColumn(DcgColHeadItem *column, const char *text, int lead)
{
    if (!column || !text || !*text || !drawingContext || !drawingContext->font) return;
    const int needed = lead + MotUtilTextWidth(drawingContext, text) + columnGap();
    if (static_cast<int>(column->width) < needed) column->width = static_cast<uint32_t>(needed);
}

// Hidden columns keep their stored width but add nothing: 120, a hidden 50 and 200 give 320.
int DListBox::visibleWidth()
{
    int width = 0;
    if (!columnList) return width;
    columnList->cgPrimeIterator();
    for (DcgColHeadItem *c = columnList->cgGetNextColumn(); c; c = columnList->cgGetNextColumn())
        if (c->visible) width += static_cast<int>(c->width);
    return width;
}

void DListBox::ciForceSizeRecalc()
{
    if (columnList) {
        // The header draws a title a third of its height in from the column's left.
        const int lead = calculateFontHeight() / 3;
        columnList->cgPrimeIterator();
        for (DcgColHeadItem *c = columnList->cgGetNextColumn(); c; c = columnList->cgGetNextColumn())
            if (c->visible) fitColumn(c, c->title, lead);
    }
    // Summed after the loop, because fitting the titles may just have widened the columns.
    setCellWidth(visibleWidth());
}

void DListBox::ciDeleteAllItems() { removeAllCellEntries(); }

// The cell keeps the row pointer itself, which comes back as the row argument of the draw and
// measure methods and is read by describeRows. The record must therefore be of the kind this
// class's ciCellText expects. When adding many rows, pass bTrue for the last one alone to redraw
// once.
void DListBox::ciAddItem(unsigned int position, const void *row, vrBool_t refresh)
{
    addCellEntry(const_cast<void *>(row), draw_cb, static_cast<int>(position));
    if (refresh == bTrue) Refresh();
}

void DListBox::ciAddItemToEnd(const void *row, vrBool_t refresh) { ciAddItem(getNumberOfCells(), row, refresh); }

// The given function replaces draw_cb for this cell, so its drawing does not pass through
// DrawCell. The test hook still reads the row with ciCellText.
void DListBox::ciAddItemToEnd(const void *row, MotifCellDrawFunction draw, vrBool_t refresh)
{
    addCellEntry(const_cast<void *>(row), draw, getNumberOfCells());
    if (refresh == bTrue) Refresh();
}

// There is one callback; a second call replaces the first, and null turns the notice off. The
// context comes back as the callback's first argument.
void DListBox::ciSetModifiedCallback(void (*callback)(void *, DListBox_ModifiedItem), void *context)
{
    modifiedCallback = callback;
    modifiedContext = context;
}

void DListBox::ClickCell(void *, int, int) {}

// The highlight is looked up by index at drawing time and is not held in the row record, so a
// changed highlight shows once the cell is redrawn.
void DListBox::DrawCell(void *row, Range *cell, int index)
{
    DDrawOptions options;
    options.highlighted = getHighlight(index) ? 1 : 0;
    DrawCellContents(row, cell, options, drawingContext, columnList);
}

void DListBox::DrawColumnHeader(Range *header)
{
    MotifDrawingContext *ctx = drawingContext;
    if (!ctx || !header) return;
    DListDrawingEngineBase::FillRect(header, static_cast<unsigned>(pixelOf(app, kBackground)), ctx);
    setText(ctx, pixelOf(app, kForeground));
    if (!columnList) return;
    // bottom is the last pixel row inside the header: a top of 0 and a height of 20 give 19.
    const int top = header->y1, h = header->height, bottom = header->y1 + header->height - 1;
    const int baseline = ciCentredBaseline(ctx, top, h);
    int offset = 0;
    bool first = true;
    columnList->cgPrimeIterator();
    for (DcgColHeadItem *c = columnList->cgGetNextColumn(); c; c = columnList->cgGetNextColumn()) {
        if (!c->visible) continue;
        char title[DCG_COLUMN_TITLE_SIZE];
        utCopyText({title, sizeof title}, c->title);
        const int left = header->x1 + offset, width = static_cast<int>(c->width);
        // A separator stands at the left edge of each visible column after the first, so none is
        // drawn at the header's own left edge.
        if (!first) XDrawLine(ctx->display, ctx->drawable, ctx->gc, left, top, left, bottom);
        first = false;
        XDrawLine(ctx->display, ctx->drawable, ctx->gc, header->x1, bottom, header->x1 + header->width - 1, bottom);
        if (title[0]) {
            Range clip;
            clip.setXYWH(left, top, width, h);
            DListDrawingEngineBase::ciSetClipRectangle(ctx, &clip);
            MotUtilDrawString(ctx, left + h / 3, baseline, title);
            // The clip is lifted after each title; left in place, it would cut off the next
            // column's separator and the line along the bottom.
            DListDrawingEngineBase::ciSetClipRectangle(ctx);
        }
        offset += width;
    }
}

// The plain list measures no row and answers -1, as the measuring subclasses do when they have no
// column list.
int DListBox::GetCellWidth(void *) { return -1; }

void DListBox::SelectionChanged() {}

// Draws the row as one string across the whole cell and ignores the columns. Subclasses with
// several texts per row override this and call drawColumns.
void DListBox::DrawCellContents(void *row, Range *cell, DDrawOptions options, MotifDrawingContext *ctx,
                                DcgColumnHeaderList *)
{
    if (!ctx || !cell) return;
    const bool lit = options.highlighted == 1;
    DListDrawingEngineBase::FillRect(cell, static_cast<unsigned>(pixelOf(app, lit ? kForeground : kBackground)), ctx);
    setText(ctx, pixelOf(app, lit ? kBackground : kForeground));
    DListDrawingEngineBase::ciSetClipRectangle(ctx, cell);
    const char *text = static_cast<const char *>(row);
    if (text && *text) MotUtilDrawString(ctx, cell->x1, ciCentredBaseline(ctx, cell->y1, cell->height), text);
    DListDrawingEngineBase::ciSetClipRectangle(ctx);
}

void DListBox::ciCellText(void *row, cgColItemType_t, char *out, size_t size)
{
    utCopyText({out, size}, static_cast<const char *>(row));
}

void DListBox::drawColumns(void *row, Range *cell, DDrawOptions &options, MotifDrawingContext *ctx,
                           DcgColumnHeaderList *columns)
{
    if (!ctx || !cell) return;
    const bool lit = options.highlighted == 1;
    DListDrawingEngineBase::FillRect(cell, static_cast<unsigned>(pixelOf(app, lit ? kForeground : kBackground)), ctx);
    const unsigned long textColour = pixelOf(app, lit ? kBackground : kForeground);
    const int baseline = ciCentredBaseline(ctx, cell->y1, cell->height);
    int offset = 0;
    if (columns) {
        columns->cgPrimeIterator();
        for (DcgColHeadItem *c = columns->cgGetNextColumn(); c; c = columns->cgGetNextColumn()) {
            if (!c->visible) continue;
            const int left = cell->x1 + offset, width = static_cast<int>(c->width);
            setText(ctx, textColour);
            Range clip;
            // The clip is narrower than the column by the gap, 93 pixels for a width of 100 and a
            // gap of 7, and 0 when the column is no wider than the gap. The next column still
            // starts a full width further on.
            clip.setXYWH(left, cell->y1, width > columnGap() ? width - columnGap() : 0, cell->height);
            DListDrawingEngineBase::ciSetClipRectangle(ctx, &clip);
            char text[kReasonBuffer];
            ciCellText(row, c->itemType, text, sizeof text);
            if (text[0]) MotUtilDrawString(ctx, left, baseline, text);
            offset += width;
        }
    }
    DListDrawingEngineBase::ciSetClipRectangle(ctx);
}

void DListBox::draw_cb(void *self, void *row, Range *cell, int index)
{
    static_cast<DListBox *>(self)->DrawCell(row, cell, index);
}

void DListBox::header_cb(void *self, void *, Range *header, int)
{
    static_cast<DListBox *>(self)->DrawColumnHeader(header);
}

void DListBox::click_cb(void *self, void *row, int index, int clickCode)
{
    static_cast<DListBox *>(self)->ClickCell(row, index, clickCode);
}

int DListBox::width_cb(void *self, void *row) { return static_cast<DListBox *>(self)->GetCellWidth(row); }

// ---- Failed objects

DReasonListBox::DReasonListBox(MotifComponent *parent, const char *name, MotifApplication *app, int width, int height)
    : DListBox(parent, name, app, width, height)
{
}

void DReasonListBox::ciCellText(void *row, cgColItemType_t type, char *out, size_t size)
{
    // With a size of 0 there is no room even for the terminator, so nothing is written.
    if (!size) return;
    out[0] = '\0';
    const auto *info = static_cast<const FailedObjInfo *>(row);
    if (!info) return;
    const char *text = nullptr;
    if (type == COL_NAME) {
        text = info->objectName;
        // "//home" is shown as "/home", while "/home" stays as it is. The pointer moves, the
        // record is not changed.
        if (text && text[0] == '/' && text[1] == '/') ++text;
    } else if (type == COL_REASON) {
        text = info->reason;
    }
    utCopyText({out, size < kReasonBuffer ? size : kReasonBuffer}, text);
    // A single-byte environment draws no control character and nothing from the first byte of 128 on.
    NlsGlobalObject_t *nls = getNlsGlobalObjectHandle();
    // The signed comparison covers both cases at once: a tab is 9, and a byte of 0xE9 reads as
    // -23, both below 32. The text is cut at that byte, and what follows is dropped, not skipped.
    if (nls && nls->nlsInfo && nls->nlsInfo->environment == 1)
        for (char *p = out; *p; ++p)
            if (static_cast<signed char>(*p) < 32) {
                *p = '\0';
                break;
            }
}

void DReasonListBox::DrawCellContents(void *row, Range *cell, DDrawOptions options, MotifDrawingContext *ctx,
                                      DcgColumnHeaderList *columns)
{
    drawColumns(row, cell, options, ctx, columns);
}

// Widths are kept in the shared columns, so the result depends on the rows measured before: after
// a row needing 300 pixels, a short one also gives at least 300 for that column.
int DReasonListBox::GetCellWidth(void *row)
{
    if (!columnList) return -1;
    int width = 0;
    columnList->cgPrimeIterator();
    for (DcgColHeadItem *c = columnList->cgGetNextColumn(); c; c = columnList->cgGetNextColumn()) {
        // Both columns widen to their longest text, so that no reason is cut however wide the window.
        if (c->itemType == COL_NAME || c->itemType == COL_REASON) {
            char text[kReasonBuffer];
            ciCellText(row, c->itemType, text, sizeof text);
            // The lead is 0 because row texts start at the column's left edge, unlike the indented
            // titles.
            fitColumn(c, text, 0);
            width += static_cast<int>(c->width);
        }
    }
    return width;
}

// ---- Restartable restore sessions

DRestartableListBox::DRestartableListBox(MotifComponent *parent, const char *name, MotifApplication *app)
    : DListBox(parent, name, app, -1, -1)
{
}

void DRestartableListBox::ciInitialize(DBaseWindow *) {}

// Keeps at most one row highlighted. With row 2 lit, a click on 5 clears 2 and lights 5; a second
// click on 5 clears it and leaves none.
void DRestartableListBox::ClickCell(void *, int cell, int)
{
    // Read before the loop, which clears this row too; read afterwards, a click could never turn a
    // highlight off.
    const bool wasHighlighted = getHighlight(cell) != 0;
    setDoMotionScroll(0);
    for (int i = getFirstHighlight(nullptr); i >= 0; i = getNextHighlight(i, nullptr)) {
        setHighlight(i, 0);
        refreshCell(i);
    }
    setHighlight(cell, wasHighlighted ? 0 : 1);
    refreshCell(cell);
    // Called last, so an owner that asks for the highlighted row from within the callback finds
    // the new state.
    if (modifiedCallback)
        modifiedCallback(modifiedContext, wasHighlighted ? DListBoxRowCleared : DListBoxRowHighlighted);
}

void DRestartableListBox::DrawCellContents(void *row, Range *cell, DDrawOptions options, MotifDrawingContext *ctx,
                                           DcgColumnHeaderList *columns)
{
    drawColumns(row, cell, options, ctx, columns);
}

void DRestartableListBox::ciCellText(void *row, cgColItemType_t type, char *out, size_t size)
{
    if (!size) return;
    out[0] = '\0';
    const auto *choice = static_cast<const DcgRestartChoice *>(row);
    if (!choice) return;
    switch (type) {
    case COL_PATH: utCopyText({out, size}, choice->source); break;
    case COL_DATE: {
        // Starts as an empty string, so the column stays blank if the conversion writes nothing.
        char date[64] = "";
        dateNfDateToString(&choice->startDate, date);
        utCopyText({out, size}, date);
        break;
    }
    case COL_FURTHER: utCopyText({out, size}, choice->owner); break;
    default: break;
    }
}

// ---- Copy-group attributes

DPolicyListBox::DPolicyListBox(MotifComponent *parent, const char *name, MotifApplication *app, int width, int height)
    : DListBox(parent, name, app, width, height)
{
}

void DPolicyListBox::DrawCellContents(void *row, Range *cell, DDrawOptions options, MotifDrawingContext *ctx,
                                      DcgColumnHeaderList *columns)
{
    drawColumns(row, cell, options, ctx, columns);
}

// Texts of hidden columns are fetched but do not widen anything. The result is the sum of the
// current visible widths, including what earlier rows and the titles have added.
int DPolicyListBox::GetCellWidth(void *row)
{
    if (!columnList) return -1;
    columnList->cgPrimeIterator();
    for (DcgColHeadItem *c = columnList->cgGetNextColumn(); c; c = columnList->cgGetNextColumn()) {
        char text[kReasonBuffer];
        ciCellText(row, c->itemType, text, sizeof text);
        if (c->visible) fitColumn(c, text, 0);
    }
    return visibleWidth();
}

void DPolicyListBox::ciCellText(void *row, cgColItemType_t type, char *out, size_t size)
{
    if (!size) return;
    out[0] = '\0';
    const auto *r = static_cast<const DPolicyRow *>(row);
    if (!r) return;
    // The texts go by item type, not by their order in the record: a row of "a" and "b" shows "b"
    // under COL_NAME and "a" under COL_REASON.
    if (type == COL_NAME) utCopyText({out, size}, r->second);
    else if (type == COL_REASON) utCopyText({out, size}, r->first);
}

// ---- The toolbar

DToolBar::DToolBar(MotifLineForm *parent, void *data)
    : application(gSoup.application), rowForm(nullptr), clientData(data)
{
    // The application was read from gSoup just before this, once, so gSoup must be filled in
    // before a toolbar is made.
    rowForm = new MotifLineForm(parent, "", 'R', 0);
    if (rowForm) *parent += rowForm;
}

DToolBar::~DToolBar() {}

MotifIconButton *DToolBar::AddButton(const char *iconName, const char *name, MotifButtonCallback callback, void *data)
{
    if (!rowForm) return nullptr;
    // Null data stands for the toolbar's own clientData, so a callback can't receive null this way
    // while the toolbar has data.
    auto *button = new MotifIconButton(rowForm, name, iconName, application, callback, data ? data : clientData);
    if (!button) return nullptr;
    *rowForm += button;
    // The space follows each button, the last one included.
    rowForm->addSpace(10);
    return button;
}

void DToolBar::Arrange()
{
    if (!rowForm) return;
    rowForm->Arrange('R', -2);
    rowForm->setBorder(1);
    rowForm->setMargin(6);
}
