// The cell list: construction of its forms, drawing areas and scroll bars, the cell store, geometry, drawing and
// scrolling, and the input side (click codes, drag steps, the auto-scroll timer, the header and the popup menu).
#include "client/unx/motif/cellist.h"
#include "client/unx/motif/motalloc.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motdraw.h"
#include "client/unx/motif/motscroll.h"
#include <Xm/Label.h>
#include <cstdio>
#include <cstring>

namespace {

// Size of the cell area when the constructor is given a width or height of zero or less.
constexpr int kDefaultWidth = 300;
constexpr int kDefaultHeight = 260;
constexpr int kNameBuffer = 200;
// Must stay the length of the longest suffix passed to composeName: a longer one would be cut off
// at the end of the buffer.
constexpr int kLongestSuffix = 18; // ".VerticalScrollbar"

// The list's name with a suffix, the name cut so that the whole fits the buffer.
void composeName(char *out, const char *name, const char *suffix)
{
    // The name may take 200 - 1 - 18 = 181 characters, so with an 18-character suffix the text has
    // 199 characters and the terminating zero fills the last place. A null name counts as empty.
    snprintf(out, kNameBuffer, "%.*s%s", kNameBuffer - 1 - kLongestSuffix, name ? name : "", suffix);
}

} // namespace

// Builds the header area on top, then an inner form with the cell area and its vertical bar, then
// the horizontal bar. The order matters: the font is measured with a label created under this
// form's widget, and the number of rows needs the height of an existing cell area. cellHeight
// starts at 1 so that it is a valid divisor before the font is measured.
MotifCellList::MotifCellList(MotifComponent *parent, const char *name, MotifApplication *application, int w, int h)
    : MotifLineForm(parent, name, 'C', 0), numberOfCells(0), firstVisibleCell(0), visibleCells(0), partialCell(0),
      cellHeight(1), drawingContext(nullptr), cellArea(nullptr), columnArea(nullptr), rightScrollbar(nullptr),
      bottomScrollbar(nullptr), internalForm(nullptr), popupMenu(nullptr), app(application), timerId(0), font(nullptr),
      fontSet(nullptr), adding(0), widthsKnown(0), currentEvent(nullptr), contentWidth(0), horizontalOffset(0),
      dragCell(-1), scrollPending(0), timerActive(0), doMotionScroll(0), defaultCellWidth(50), popupEnabled(0),
      popupButton(-1), cellListPP(nullptr), cellListCapacity(0), drawFunction(nullptr), drawData(nullptr),
      columnDrawFunction(nullptr), columnDrawData(nullptr), clickFunction(nullptr), clickData(nullptr),
      columnClickFunction(nullptr), columnClickData(nullptr), widthFunction(nullptr), widthData(nullptr),
      popupFunction(nullptr), popupData(nullptr)
{
    char widgetName[kNameBuffer];
    composeName(widgetName, name, ".LabelDA");
    // The header is as high as one cell row. This first measurement also sets font and fontSet,
    // which prepareContext hands to the drawing functions later.
    columnArea = new MotifDrawingArea(this, widgetName, app, 200, calculateFontHeight());
    *this += columnArea;

    composeName(widgetName, name, ".InternalForm");
    internalForm = new MotifLineForm(this, widgetName, 'R', 0);
    *this += internalForm;
    composeName(widgetName, name, ".GraphicDA");
    cellArea = new MotifDrawingArea(internalForm, widgetName, app, w > 0 ? w : kDefaultWidth,
                                    h > 0 ? h : kDefaultHeight);
    *internalForm += cellArea;
    composeName(widgetName, name, ".VerticalScrollbar");
    rightScrollbar = new MotifScrollbar(internalForm, widgetName, 'C');
    *internalForm += rightScrollbar;
    internalForm->Arrange(cellArea);

    composeName(widgetName, name, ".BottomScrollbar");
    bottomScrollbar = new MotifScrollbar(this, widgetName, 'R');
    *this += bottomScrollbar;
    Arrange(internalForm);
    manage();

    drawingContext = new MotifDrawingContext(app);

    calculateCellHeight();
    // Room for two whole rows is kept however small the window becomes.
    cellArea->setMinimumHeight(2 * cellHeight);

    // The callbacks are connected last, since their handlers use the drawing context, the cell
    // height and both scroll bars. The list itself goes along as client data, which the static
    // trampolines cast back.
    cellArea->setExposeCallback(expose_CB, this);
    cellArea->setResizeCallback(resize_CB, this);
    cellArea->setInputCallback(input_CB, this);
    columnArea->setExposeCallback(column_expose_CB, this);
    columnArea->setResizeCallback(column_resize_CB, this);
    columnArea->setInputCallback(column_input_CB, this);
    rightScrollbar->setChangeCallback(right_scrollbar_CB, this);
    bottomScrollbar->setChangeCallback(bottom_scrollbar_CB, this);

    adjust_vertical_scrollbar();
    // The horizontal bar counts pixels, so an arrow click moves the view by one average character
    // and a page click by ten.
    bottomScrollbar->setArrowIncrement(app->getAverageCharWidth());
    bottomScrollbar->setPageIncrement(10 * app->getAverageCharWidth());

    // The cell area owns the menu, so that it goes with the area.
    popupMenu = new MotifPopupMenu(cellArea, "popupmenu", popupfunction_CB, this);
    if (popupMenu) *cellArea += popupMenu;
}

MotifCellList::~MotifCellList()
{
    // A timeout still pending would call back with a pointer to the destroyed list, so it is
    // removed before anything is freed.
    stopTimer();
    delete drawingContext;
    drawingContext = nullptr;
    // The entries and their array belong to the list and are freed here. The areas, forms and bars
    // were handed over with += in the constructor and are not deleted here.
    for (int i = numberOfCells - 1; i >= 0; --i) delete cellListPP[i];
    delete[] cellListPP;
    cellListPP = nullptr;
    numberOfCells = cellListCapacity = 0;
}

// Font and cell height: the first font of a Motif label's default font list, its height times 1.3.
int MotifCellList::measureFontHeight()
{
    // The label serves as a source of the default font. XmCreateLabel returns it unmanaged, so it
    // does not appear in the form.
    Widget probe = XmCreateLabel(widget, const_cast<char *>(""), nullptr, 0);
    short fontHeight = 0;
    font = GetDefaultFont(probe, nullptr, &fontHeight, nullptr, nullptr, nullptr, nullptr, &fontSet);
    // Integer arithmetic rounds down: a font height of 15 gives 15 * 130 / 100 = 19. The result
    // must be at least 1, because the area height is divided by it.
    int used = fontHeight * 130 / 100;
    return used > 0 ? used : 1; // a list without a font still gets rows
}

int MotifCellList::calculateFontHeight()
{
    int h = measureFontHeight();
    app->printInfoNumber("Cell Height", h);
    return h;
}

void MotifCellList::calculateCellHeight()
{
    cellHeight = measureFontHeight();
    // Whole rows and a flag for a cut row at the bottom: an area 260 high with cells of 19 gives
    // 13 visible cells and, with 13 pixels left over, partialCell 1. Loops over the rows on screen
    // run to visibleCells + partialCell.
    visibleCells = cellArea->height / cellHeight;
    partialCell = cellArea->height % cellHeight > 0 ? 1 : 0;
}

// Cell store.

int MotifCellList::getNumberOfCells() { return numberOfCells; }

// Inserts a cell before the given position; a negative position means the front and one past the
// end means appending. The list is not redrawn here, and firstVisibleCell stays, so a cell
// inserted above the view shifts the shown rows by one.
void MotifCellList::addCellEntry(void *data, MotifCellDrawFunction fn, int position)
{
    if (position < 0) position = 0;
    if (position > numberOfCells) position = numberOfCells;
    // Not highlighted, and of width -1, which setCellWidth reads as unknown, until the width
    // function supplies a value.
    MotifCellListEntry *entry = new MotifCellListEntry{data, fn, 0, -1};
    if (!entry) return;
    // The array grows while one place is still free, through the capacities 2, 6, 14 and so on.
    // With room enough, the entries from the position onwards move up one place; memmove is needed
    // because the two ranges overlap.
    if (numberOfCells + 1 < cellListCapacity) {
        memmove(cellListPP + position + 1, cellListPP + position,
                sizeof *cellListPP * static_cast<size_t>(numberOfCells - position));
        cellListPP[position] = entry;
    } else {
        int capacity = cellListCapacity * 2 + 2;
        MotifCellListEntry **larger = new MotifCellListEntry *[static_cast<size_t>(capacity)];
        if (!larger) {
            delete entry;
            return;
        }
        // The copy leaves a gap at the position for the new entry, so the larger array needs no
        // second shift.
        for (int i = 0; i < position; ++i) larger[i] = cellListPP[i];
        larger[position] = entry;
        for (int i = position; i < numberOfCells; ++i) larger[i + 1] = cellListPP[i];
        delete[] cellListPP;
        cellListPP = larger;
        cellListCapacity = capacity;
    }
    ++numberOfCells;
    if (widthFunction) {
        entry->width = widthFunction(widthData, data);
        // One cell of unknown width makes the widest cell unknown too, so the content falls back
        // to the default width. The bar is adjusted only if that changes the content width.
        if (entry->width <= 0) {
            widthsKnown = 0;
            if (contentWidth != defaultCellWidth) {
                contentWidth = defaultCellWidth;
                adjust_horizontal_scrollbar();
            }
        } else if (widthsKnown && entry->width > contentWidth) {
            // Growing the maximum is enough when a cell is added; finding it again after a removal
            // takes the full pass in setCellWidth.
            contentWidth = entry->width;
            if (!adding) adjust_horizontal_scrollbar();
        }
    }
    if (!adding) adjust_vertical_scrollbar();
}

void MotifCellList::removeCellEntry(int index)
{
    if (index < 0 || index >= numberOfCells) return;
    delete cellListPP[index];
    memmove(cellListPP + index, cellListPP + index + 1,
            sizeof *cellListPP * static_cast<size_t>(numberOfCells - index - 1));
    // The count drops before the index is used, so the place cleared is the former last one, whose
    // pointer memmove has just copied down.
    cellListPP[--numberOfCells] = nullptr;
    // If the view would now run past the end, it is pulled back so that the last rows stay filled:
    // with 20 cells left, 13 visible and the first at 10, the first becomes 7. A list shorter than
    // the view starts at 0.
    if (firstVisibleCell > 0 && numberOfCells <= firstVisibleCell + visibleCells) {
        firstVisibleCell = numberOfCells - visibleCells;
        if (firstVisibleCell < 0) firstVisibleCell = 0;
    }
    if (!adding) {
        adjust_vertical_scrollbar();
        // The removed cell may have been the widest, so the maximum is taken again over the
        // remaining ones.
        if (widthsKnown) setCellWidth(defaultCellWidth);
    }
}

void MotifCellList::removeAllCellEntries()
{
    for (int i = numberOfCells - 1; i >= 0; --i) {
        delete cellListPP[i];
        cellListPP[i] = nullptr;
    }
    numberOfCells = 0;
    firstVisibleCell = 0;
    if (!adding) {
        adjust_vertical_scrollbar();
        if (widthsKnown) {
            // widthsKnown stays set, so the content width starts from 1 and the next cell with a
            // wider known width raises it. The default width would hide narrower cells from that
            // comparison.
            contentWidth = 1;
            adjust_horizontal_scrollbar();
        }
    }
}

// Replaces the pointer without redrawing; refreshCell shows the change. An index outside the list
// is ignored.
void MotifCellList::changeData(int index, void *data)
{
    if (index >= 0 && index < numberOfCells) cellListPP[index]->data = data;
}

// Until endAdding, additions and removals leave the vertical bar alone, so a long fill does not
// adjust it for each cell. This is a plain flag, not a counter: the first endAdding ends the batch
// even after two starts.
void MotifCellList::startAdding() { adding = 1; }

void MotifCellList::endAdding()
{
    adding = 0;
    adjust_vertical_scrollbar();
    // Recomputes the widest cell over the whole list, which catches up with the width changes put
    // off during the batch, and adjusts the horizontal bar once.
    setCellWidth(defaultCellWidth);
}

// Changes the flag without drawing; the cell looks different only after a refresh.
void MotifCellList::setHighlight(int index, char on)
{
    if (index >= 0 && index < numberOfCells) cellListPP[index]->highlight = on;
}

int MotifCellList::getHighlight(int index)
{
    return index >= 0 && index < numberOfCells ? cellListPP[index]->highlight : 0;
}

// Returns 1 if at least one cell was highlighted before the call, which tells the caller whether a
// redraw is worthwhile.
char MotifCellList::clearAllHighlight()
{
    char any = 0;
    for (int i = 0; i < numberOfCells; ++i) {
        if (cellListPP[i]->highlight) any = 1;
        cellListPP[i]->highlight = 0;
    }
    return any;
}

// Returns the lowest highlighted index and its data, or -1 and null data. The data pointer may
// itself be null when only the index is wanted.
int MotifCellList::getFirstHighlight(void **data)
{
    for (int i = 0; i < numberOfCells; ++i)
        if (cellListPP[i]->highlight) {
            if (data) *data = cellListPP[i]->data;
            return i;
        }
    if (data) *data = nullptr;
    return -1;
}

int MotifCellList::getNextHighlight(int after, void **data)
{
    // The search starts behind the given cell. An index of -1 is refused rather than taken as the
    // start, so a walk over the highlighted cells has to begin with getFirstHighlight.
    if (after >= 0 && after < numberOfCells)
        for (int i = after + 1; i < numberOfCells; ++i)
            if (cellListPP[i]->highlight) {
                if (data) *data = cellListPP[i]->data;
                return i;
            }
    if (data) *data = nullptr;
    return -1;
}

// Owner functions.

void MotifCellList::setDrawFunction(MotifCellDrawFunction fn, void *clientData)
{
    drawFunction = fn;
    drawData = clientData;
}

void MotifCellList::setColumnDrawFunction(MotifCellDrawFunction fn, void *clientData)
{
    columnDrawFunction = fn;
    columnDrawData = clientData;
}

// Affects cells added from now on. Those already in the list keep their stored width, which is -1
// if there was no width function when they were added.
void MotifCellList::setGetCellWidthFunction(MotifCellWidthFunction fn, void *clientData)
{
    widthFunction = fn;
    widthData = clientData;
}

// Sets the fallback width and recomputes the content width. Widths of 80, 120 and 95 give 120; if
// one of them is -1, the fallback applies, as it does for an empty list.
void MotifCellList::setCellWidth(int width)
{
    defaultCellWidth = width;
    int widest = numberOfCells ? 0 : -1;
    for (int i = 0; i < numberOfCells; ++i) {
        if (cellListPP[i]->width == -1) {
            widest = -1;
            break;
        }
        if (cellListPP[i]->width > widest) widest = cellListPP[i]->width;
    }
    if (widest < 1) {
        widthsKnown = 0;
        contentWidth = defaultCellWidth;
    } else {
        widthsKnown = 1;
        contentWidth = widest;
    }
    adjust_horizontal_scrollbar();
}

void MotifCellList::setClickFunction(MotifCellClickFunction fn, void *clientData)
{
    clickFunction = fn;
    clickData = clientData;
}

void MotifCellList::setColumnClickFunction(MotifCellClickFunction fn, void *clientData)
{
    columnClickFunction = fn;
    columnClickData = clientData;
}

void MotifCellList::setDoMotionScroll(int on) { doMotionScroll = on ? 1 : 0; }

// A button of 0 or less keeps the previous one, and the function is replaced only when the menu is
// switched on with a new one. Switching the menu off therefore keeps both for later.
void MotifCellList::enablePopupMenu(char on, int button, MotifCellPopupFunction fn, void *clientData)
{
    popupEnabled = on;
    if (button > 0) popupButton = button;
    if (on == 1 && fn) {
        popupFunction = fn;
        popupData = clientData;
    }
}

MotifPopupMenu *MotifCellList::getPopupMenu() { return popupMenu; }

// Geometry and drawing.

void MotifCellList::rowRange(int row, Range *out)
{
    // The range starts left of the area by the scrolled distance, yet ends at the area's right
    // edge: with offset 30 and area width 300 it is x -30 and width 330. Draw functions can thus
    // place text from the range's left edge without knowing the offset.
    out->setXYWH(-horizontalOffset, row * cellHeight, cellArea->width + horizontalOffset, cellHeight);
}

// The cell's range with x counted from the start of the content, matching the x from
// getClickedPosition, and y relative to the cell area. A cell scrolled out of view, or past the
// end, gives an empty range.
void MotifCellList::getRangeForCellIndex(int index, Range *out)
{
    if (!out) return;
    int row = index - firstVisibleCell;
    if (index < firstVisibleCell || index >= numberOfCells || row >= visibleCells + partialCell) {
        out->setEmpty();
        return;
    }
    out->setXYWH(0, row * cellHeight, contentWidth, cellHeight);
}

int MotifCellList::getColumnHeight()
{
    // Xt writes the resource through the pointer in its own type, so the variable has to be a
    // Dimension and not an int.
    Dimension h = 0;
    XtVaGetValues(columnArea->getWidget(), XmNheight, &h, nullptr);
    return h;
}

// Header and cells share one drawing context, so it must be pointed at the right area before each
// drawing pass; otherwise the rows would go to whichever area was drawn last.
void MotifCellList::prepareContext(MotifDrawingArea *area)
{
    drawingContext->application = area->app;
    drawingContext->display = app->display;
    drawingContext->drawable = area->window;
    drawingContext->gc = area->gc;
    drawingContext->font = font;
    drawingContext->fontSet = fontSet;
}

void MotifCellList::drawRow(int row)
{
    // The caller must have called prepareContext and checked that the row holds a cell, since the
    // index is not tested here.
    int cell = firstVisibleCell + row;
    Range r;
    rowRange(row, &r);
    if (drawFunction) drawFunction(drawData, cellListPP[cell]->data, &r, cell);
    else drawACell(drawingContext, &r);
}

void MotifCellList::do_expose(Range &area)
{
    prepareContext(cellArea);
    if (!cellArea->window || !cellArea->gcCreated) return;
    // Goes over the rows on screen, the cut one included, and draws those touching the exposed
    // area. A drawn row is drawn whole.
    for (int row = 0; row < visibleCells + partialCell && firstVisibleCell + row < numberOfCells; ++row) {
        Range r;
        rowRange(row, &r);
        if (r.hasIntersection(area)) drawRow(row);
    }
    // The rows below the last cell, when there are any, are cleared where exposed.
    int bottom = (numberOfCells - firstVisibleCell) * cellHeight;
    if (bottom <= cellArea->height - 1) {
        Range below;
        below.setXYXY(0, bottom, cellArea->width - 1, cellArea->height - 1);
        if (below.hasIntersection(area)) draw_white(drawingContext, &below);
    }
}

void MotifCellList::Refresh()
{
    Range all;
    all.setXYWH(0, 0, cellArea->width, cellArea->height);
    do_expose(all);
}

void MotifCellList::refreshCell(int index)
{
    // A cell out of view is skipped without error, so callers need not know what is scrolled
    // where.
    if (index < firstVisibleCell || index >= numberOfCells || index - firstVisibleCell >= visibleCells + partialCell ||
        !cellArea->window || !cellArea->gcCreated)
        return;
    prepareContext(cellArea);
    drawRow(index - firstVisibleCell);
}

// The exposed area is ignored: the header is drawn whole by one call with null data and index 0.
void MotifCellList::do_column_expose(Range &)
{
    prepareContext(columnArea);
    if (!columnArea->window || !columnArea->gcCreated || !columnDrawFunction) return;
    Range r;
    r.setXYWH(-horizontalOffset, 0, columnArea->width + horizontalOffset, columnArea->height);
    columnDrawFunction(columnDrawData, nullptr, &r, 0);
}

void MotifCellList::RefreshColumn()
{
    Range all;
    all.setXYWH(0, 0, columnArea->width, columnArea->height);
    do_column_expose(all);
}

void drawACell(MotifDrawingContext *ctx, Range *cell)
{
    // Two pixels at the bottom of the row stay unfilled. The height test keeps height - 2
    // positive, which matters because it is converted to unsigned.
    if (!ctx || !ctx->gc || !ctx->drawable || cell->height <= 2 || cell->width < 1) return;
    XSetForeground(ctx->display, ctx->gc, ctx->application->getPixelForIndex(3));
    XFillRectangle(ctx->display, ctx->drawable, ctx->gc, cell->x1, cell->y1, static_cast<unsigned>(cell->width),
                   static_cast<unsigned>(cell->height - 2));
}

void draw_white(MotifDrawingContext *ctx, Range *area)
{
    if (!ctx || !ctx->gc || !ctx->drawable || area->isEmpty()) return;
    XSetForeground(ctx->display, ctx->gc, ctx->application->getPixelForIndex(0));
    XFillRectangle(ctx->display, ctx->drawable, ctx->gc, area->x1, area->y1, static_cast<unsigned>(area->width),
                   static_cast<unsigned>(area->height));
}

// Scrolling.

void MotifCellList::adjust_vertical_scrollbar()
{
    // With fewer cells than rows the bar gets a range of 1 with a slider of 1, so it has nowhere
    // to move.
    if (numberOfCells < visibleCells) rightScrollbar->setScrollbar(1, 1, 0);
    else rightScrollbar->setScrollbar(numberOfCells, visibleCells, firstVisibleCell);
}

void MotifCellList::adjust_horizontal_scrollbar()
{
    int w = cellArea->width;
    if (contentWidth == 0) {
        bottomScrollbar->setScrollbar(1, 1, 0);
    } else if (contentWidth < w) {
        // The content fits again, so a view still scrolled to the right goes back to the left
        // edge, with the header redrawn to keep its columns above the cells.
        if (horizontalOffset > 0) {
            horizontalOffset = 0;
            Refresh();
            RefreshColumn();
        }
        bottomScrollbar->setScrollbar(1, 1, 0);
    } else {
        // An offset that would show space beyond the content is reset to 0: content 400, area 300
        // and offset 150 give 400 < 450. ResizeCallback first cuts the offset to 100, which passes
        // this test and is kept.
        if (contentWidth < w + horizontalOffset) {
            horizontalOffset = 0;
            Refresh();
            RefreshColumn();
        }
        bottomScrollbar->setScrollbar(contentWidth, w, horizontalOffset);
    }
}

void MotifCellList::RightScrollbarCallback(Widget, void *)
{
    int value = rightScrollbar->getBarPosition();
    // A report of the position already shown causes no redraw.
    if (value == firstVisibleCell) return;
    firstVisibleCell = value;
    Refresh();
}

void MotifCellList::BottomScrollbarCallback(Widget, void *)
{
    int value = bottomScrollbar->getBarPosition();
    if (value == horizontalOffset) return;
    horizontalOffset = value;
    Refresh();
    RefreshColumn();
}

void MotifCellList::ExposeCallback(Widget, XmDrawingAreaCallbackStruct *cbs)
{
    // The event is kept only while its callback runs, so that owner functions called from it can
    // query it through the getClicked methods. Outside a callback those return 0.
    currentEvent = cbs ? cbs->event : nullptr;
    Range area;
    if (currentEvent && currentEvent->type == Expose) {
        const XExposeEvent &e = currentEvent->xexpose;
        area.setXYWH(e.x, e.y, e.width, e.height);
    } else {
        area.setXYWH(0, 0, cellArea->width, cellArea->height);
    }
    do_expose(area);
    currentEvent = nullptr;
}

void MotifCellList::ResizeCallback(Widget, XmDrawingAreaCallbackStruct *cbs)
{
    currentEvent = cbs ? cbs->event : nullptr;
    visibleCells = cellArea->height / cellHeight;
    partialCell = cellArea->height % cellHeight > 0 ? 1 : 0;
    bool changed = false;
    // A taller area may reach past the last cell. With 50 cells, the first at 45 and 10 visible,
    // the view moves back to 40.
    if (firstVisibleCell > 0 && numberOfCells < firstVisibleCell + visibleCells) {
        firstVisibleCell = numberOfCells - visibleCells;
        if (firstVisibleCell < 0) firstVisibleCell = 0;
        changed = true;
    }
    int w = cellArea->width;
    if (horizontalOffset > 0 && contentWidth < horizontalOffset + w) {
        horizontalOffset = contentWidth - w;
        if (horizontalOffset < 0) horizontalOffset = 0;
        changed = true;
    }
    if (changed) {
        Refresh();
        RefreshColumn();
    }
    // The bars follow after both positions have been corrected, so that they are given the final
    // values.
    adjust_vertical_scrollbar();
    adjust_horizontal_scrollbar();
    currentEvent = nullptr;
}

void MotifCellList::ColumnExposeCallback(Widget, XmDrawingAreaCallbackStruct *cbs)
{
    if (!cbs || !cbs->event || cbs->event->type != Expose) return;
    currentEvent = cbs->event;
    const XExposeEvent &e = cbs->event->xexpose;
    Range area;
    area.setXYWH(e.x, e.y, e.width, e.height);
    do_column_expose(area);
    currentEvent = nullptr;
}

void MotifCellList::ColumnResizeCallback(Widget, XmDrawingAreaCallbackStruct *cbs)
{
    currentEvent = cbs ? cbs->event : nullptr;
    RefreshColumn();
    currentEvent = nullptr;
}

// Input.

int MotifCellList::getCellforCoordinates(int x, int y)
{
    // Finds the cell by testing the rows on screen, the cut one included. A point below the last
    // cell or outside the area gives -1.
    for (int row = 0; row < visibleCells + partialCell && firstVisibleCell + row < numberOfCells; ++row) {
        Range r;
        r.setXYWH(0, row * cellHeight, cellArea->width, cellHeight);
        if (r.hasCoordinates(x, y)) return firstVisibleCell + row;
    }
    return -1;
}

void MotifCellList::CallClickFunction(void *clientData, int cell, int code)
{
    // The index is checked on each call because a click function may itself remove cells while
    // dragSteps is still walking.
    if (cell >= 0 && cell < numberOfCells && clickFunction)
        clickFunction(clientData, cellListPP[cell]->data, cell, code);
}

// Reports the cells between dragCell and the new cell, so a fast pointer skips none: from 3 to 6
// with kCellRelease, cells 4 and 5 get kCellDrag and 6 gets kCellRelease. Without a starting cell
// the new one is reported as a press. The cell must differ from dragCell, or the loop would step
// away from its end; the callers test this and update dragCell themselves.
void MotifCellList::dragSteps(int cell, int lastCode)
{
    if (dragCell == -1) {
        CallClickFunction(clickData, cell, kCellPress);
        return;
    }
    int step = cell > dragCell ? 1 : -1;
    for (int c = dragCell + step;; c += step) {
        CallClickFunction(clickData, c, c == cell ? lastCode : kCellDrag);
        if (c == cell) break;
    }
}

// No timeout may be pending here, since its identifier would be overwritten and could no longer be
// removed. InputCallback stops the timer beforehand, and the timeout trampoline has marked it as
// done.
void MotifCellList::startTimer()
{
    timerId = XtAppAddTimeOut(app->applicationContext, kCellScrollPeriodMs, timeoutfunction_CB, this);
    timerActive = 1;
}

void MotifCellList::stopTimer()
{
    if (timerActive) XtRemoveTimeOut(timerId);
    timerActive = 0;
}

// Scrolls one cell towards a pointer above or below the area and returns the cell that came into
// view. With the first at 10, 13 visible and a cut row, scrolling down makes the first 11 and
// returns 24. Returns -1 if the pointer is inside or the end is reached.
int MotifCellList::scrollTowards(int y)
{
    if (y < 0 && firstVisibleCell > 0) {
        --firstVisibleCell;
        adjust_vertical_scrollbar();
        Refresh();
        return firstVisibleCell;
    }
    if (y > cellArea->height && firstVisibleCell + visibleCells + partialCell < numberOfCells) {
        ++firstVisibleCell;
        adjust_vertical_scrollbar();
        Refresh();
        return firstVisibleCell + visibleCells + partialCell - 1;
    }
    return -1;
}

void MotifCellList::scrollByCells(int cells)
{
    // The highest first cell that still fills the view: 50 cells with 13 visible give 37. A wheel
    // step beyond either end stops there.
    int last = numberOfCells - visibleCells;
    if (last < 0) last = 0;
    int first = firstVisibleCell + cells;
    if (first > last) first = last;
    if (first < 0) first = 0;
    if (first == firstVisibleCell) return;
    firstVisibleCell = first;
    adjust_vertical_scrollbar();
    Refresh();
}

// Buttons 4 to 7 are the wheel's steps (up, down, left, right), never clicks.
static bool isWheel(const XEvent *event)
{
    return (event->type == ButtonPress || event->type == ButtonRelease) && event->xbutton.button >= 4 &&
           event->xbutton.button <= 7;
}

void MotifCellList::InputCallback(Widget, XmDrawingAreaCallbackStruct *cbs)
{
    XEvent *event = cbs ? cbs->event : nullptr;
    currentEvent = event;
    if (!event) return;
    if (isWheel(event)) {
        // A drag in progress goes on: the wheel only moves the view.
        if (event->type == ButtonPress && event->xbutton.button == Button4) scrollByCells(-kCellWheelStep);
        if (event->type == ButtonPress && event->xbutton.button == Button5) scrollByCells(kCellWheelStep);
        currentEvent = nullptr;
        return;
    }
    // Any other input ends the running auto-scroll; a motion still outside the area starts it
    // again below.
    stopTimer();
    if (event->type == ButtonPress) {
        scrollPending = 0;
        // A press below the last cell sets -1, so no click is reported. Otherwise the cell is
        // remembered as the start of a drag and as the target of the popup menu.
        dragCell = getCellforCoordinates(event->xbutton.x, event->xbutton.y);
        if (dragCell >= 0 && popupEnabled == 1 && static_cast<int>(event->xbutton.button) == popupButton) {
            if (popupMenu) popupMenu->showMenu(event);
        } else if (dragCell >= 0) {
            CallClickFunction(clickData, dragCell, kCellPress);
        }
    } else if (event->type == ButtonRelease) {
        scrollPending = 0;
        int cell = getCellforCoordinates(event->xbutton.x, event->xbutton.y);
        // The test against dragCell keeps the precondition of dragSteps; a release over the cell
        // last reported makes no call.
        if (cell >= 0 && clickFunction && cell != dragCell) dragSteps(cell, kCellRelease);
        dragCell = -1;
    } else if (event->type == MotionNotify) {
        int y = event->xmotion.y;
        // Outside the top and bottom edges no cell is looked up; with motion scrolling on,
        // scrollTowards supplies the cell that has just come into view.
        int cell = y < 0 || y > cellArea->height ? -1 : getCellforCoordinates(event->xmotion.x, y);
        scrollPending = 0;
        if (doMotionScroll && cell == -1 && (y < 0 || y > cellArea->height)) {
            scrollPending = 1;
            cell = scrollTowards(y);
        }
        if (cell >= 0 && clickFunction && cell != dragCell) {
            if (cell > numberOfCells - 1) cell = numberOfCells - 1;
            dragSteps(cell, kCellDrag);
            dragCell = cell;
        }
        // A pointer held still outside the area sends no further motion events, so the timer
        // carries the scrolling on.
        if (scrollPending && doMotionScroll) startTimer();
    }
    currentEvent = nullptr;
}

void MotifCellList::TimerCallback()
{
    if (!doMotionScroll || !cellArea->window) return;
    prepareContext(cellArea);
    Window root, child;
    int rootX, rootY, x = 0, y = 0;
    unsigned int mask;
    // There is no event to take the position from, so the server is asked for the pointer relative
    // to the cell area. It returns False when the pointer is on another screen, which ends the
    // auto-scroll.
    if (!XQueryPointer(app->display, cellArea->window, &root, &child, &rootX, &rootY, &x, &y, &mask)) return;
    int cell = scrollTowards(y);
    if (cell < 0) return;
    if (cell > numberOfCells - 1) cell = numberOfCells - 1;
    // The timer is started again only after a step that reported a new cell, so the scrolling ends
    // by itself at either end of the list or once the pointer is back inside.
    if (clickFunction && cell != dragCell) {
        dragSteps(cell, kCellDrag);
        dragCell = cell;
        startTimer();
    }
}

void MotifCellList::ColumnInputCallback(Widget, XmDrawingAreaCallbackStruct *cbs)
{
    currentEvent = cbs ? cbs->event : nullptr;
    if (currentEvent && currentEvent->type == ButtonPress && !isWheel(currentEvent) && columnClickFunction)
        columnClickFunction(columnClickData, nullptr, 0, kCellPress);
    currentEvent = nullptr;
}

void MotifCellList::HandlePopupCallback(int item)
{
    // The chosen item applies to the cell in dragCell, set by the press that opened the menu. The
    // index is checked again, as the list may have become shorter while the menu was open.
    if (popupEnabled && popupFunction && dragCell >= 0 && dragCell < numberOfCells)
        popupFunction(popupData, cellListPP[dragCell]->data, dragCell, item);
}

int MotifCellList::getClickedPosition(int *x, int *y)
{
    if (!currentEvent || currentEvent->type != ButtonPress) return 0;
    // The scrolled distance is added, so x counts from the start of the content: a press at 40
    // with offset 30 gives 70. The y stays relative to the area.
    if (x) *x = currentEvent->xbutton.x + horizontalOffset;
    if (y) *y = currentEvent->xbutton.y;
    return 1;
}

int MotifCellList::getColumnClickedPosition(int *x, int *y) { return getClickedPosition(x, y); }

int MotifCellList::getClickedMouseButton(int *button)
{
    if (!currentEvent || !button || currentEvent->type != ButtonPress) return 0;
    *button = static_cast<int>(currentEvent->xbutton.button);
    return 1;
}

int MotifCellList::getClickedEvent(XEvent **event)
{
    // Unlike the other queries this accepts events other than a press, so a click function can
    // also examine a release or a motion. The pointer is good only during the callback.
    if (!currentEvent || !event) return 0;
    *event = currentEvent;
    return 1;
}

int MotifCellList::getShiftIsPressed()
{
    return currentEvent && currentEvent->type == ButtonPress && (currentEvent->xbutton.state & ShiftMask) ? 1 : 0;
}

// Trampolines.

void MotifCellList::expose_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifCellList *>(clientData)->ExposeCallback(w, static_cast<XmDrawingAreaCallbackStruct *>(callData));
}

void MotifCellList::resize_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifCellList *>(clientData)->ResizeCallback(w, static_cast<XmDrawingAreaCallbackStruct *>(callData));
}

void MotifCellList::input_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifCellList *>(clientData)->InputCallback(w, static_cast<XmDrawingAreaCallbackStruct *>(callData));
}

void MotifCellList::column_expose_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifCellList *>(clientData)
        ->ColumnExposeCallback(w, static_cast<XmDrawingAreaCallbackStruct *>(callData));
}

void MotifCellList::column_resize_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifCellList *>(clientData)
        ->ColumnResizeCallback(w, static_cast<XmDrawingAreaCallbackStruct *>(callData));
}

void MotifCellList::column_input_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifCellList *>(clientData)
        ->ColumnInputCallback(w, static_cast<XmDrawingAreaCallbackStruct *>(callData));
}

void MotifCellList::right_scrollbar_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifCellList *>(clientData)->RightScrollbarCallback(w, callData);
}

void MotifCellList::bottom_scrollbar_CB(Widget w, void *clientData, void *callData)
{
    static_cast<MotifCellList *>(clientData)->BottomScrollbarCallback(w, callData);
}

void MotifCellList::timeoutfunction_CB(XtPointer clientData, XtIntervalId *)
{
    auto *list = static_cast<MotifCellList *>(clientData);
    // Xt has already removed a timeout that fires, so its identifier must not be removed again.
    // The flag is cleared before the call because TimerCallback may start a new timeout, which
    // clearing it afterwards would hide from stopTimer.
    list->timerActive = 0;
    list->TimerCallback();
}

void MotifCellList::popupfunction_CB(Widget, void *clientData, void *callData)
{
    // The call data points to the number of the chosen item; without it there is nothing to
    // report.
    if (callData) static_cast<MotifCellList *>(clientData)->HandlePopupCallback(*static_cast<int *>(callData));
}
