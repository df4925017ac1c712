// The owner-drawn scrolling list on which the window client's file lists, tree views and list boxes are built:
// a column of cells of equal height under a column-header strip, with a vertical scroll bar beside the cells and
// a horizontal one below. The list keeps the geometry (cell height, visible cells, scroll offsets), the store of
// cells (an opaque data pointer, a highlight flag and a width each), the scroll bars and the two drawing areas;
// the owner draws the cells and the header and keeps the highlight flags in step with its selection.
//
// Input: presses, drags and releases in the cell area become calls of the owner's click function, one per cell
// the gesture reaches, with a click code; while the user drags above or below the cells the list scrolls one
// cell every 100 milliseconds and extends the drag; presses on the header go to a second function; a popup menu
// can be shown on a chosen mouse button. The list selects nothing itself.
#pragma once
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motform.h"
#include <X11/Xlib.h>
#include <Xm/DrawingA.h>

class MotifApplication;
class MotifDrawingArea;
class MotifPopupMenu;
class MotifScrollbar;
struct MotifDrawingContext;

// Draws one cell (or, with null entry data and index 0, the column header) into the rectangle, which is the
// list's and valid only during the call.
typedef void (*MotifCellDrawFunction)(void *clientData, void *entryData, Range *cell, int cellIndex);
// The width in pixels that a cell's content needs; 0 or less when it cannot tell.
typedef int (*MotifCellWidthFunction)(void *clientData, void *entryData);
// One call per cell a gesture reaches; the header's function gets null entry data, index 0 and code 1.
typedef void (*MotifCellClickFunction)(void *clientData, void *entryData, int cellIndex, int clickCode);
// The popup item chosen on a cell; the result is not used.
typedef int (*MotifCellPopupFunction)(void *clientData, void *entryData, int cellIndex, int itemIndex);

// Click codes.
inline constexpr int kCellPress = 1;   // a gesture starts at this cell (or first reaches one)
inline constexpr int kCellDrag = 2;    // the gesture has reached this cell
inline constexpr int kCellRelease = 3; // the gesture ended on this cell without having come to it before

// Period of the auto-scroll while a drag is held above or below the cells.
inline constexpr unsigned long kCellScrollPeriodMs = 100;
// Cells one step of the mouse wheel scrolls (X sends the wheel as buttons 4 and 5).
inline constexpr int kCellWheelStep = 3;

struct MotifCellListEntry {
    void *data;                         // the owner's, never dereferenced by the list
    MotifCellDrawFunction drawFunction; // kept; drawing uses the list's function
    char highlight;
    int width; // from the width function when the cell was added; -1 when none was asked
};

class MotifCellList : public MotifLineForm {
public:
    int numberOfCells;
    int firstVisibleCell;
    int visibleCells; // whole cells in the cell area's height
    int partialCell;  // 1 when part of one more cell shows below them
    int cellHeight;
    MotifDrawingContext *drawingContext; // owned; filled for the area being drawn
    MotifDrawingArea *cellArea;
    MotifDrawingArea *columnArea;
    MotifScrollbar *rightScrollbar;
    MotifScrollbar *bottomScrollbar;
    MotifLineForm *internalForm; // the row holding the cell area and the vertical bar
    MotifPopupMenu *popupMenu;
    MotifApplication *app;
    XtIntervalId timerId;
    XFontStruct *font;
    XFontSet fontSet;
    char adding;      // a bulk add is running: scroll-bar updates are put off
    char widthsKnown; // every cell reported a width: the content width is their maximum
    XEvent *currentEvent;
    int contentWidth;
    int horizontalOffset;
    int dragCell;
    int scrollPending;
    int timerActive;
    int doMotionScroll;
    int defaultCellWidth;
    char popupEnabled;
    int popupButton;
    MotifCellListEntry **cellListPP; // owned; always one spare slot once a cell was added
    int cellListCapacity;
    MotifCellDrawFunction drawFunction;
    void *drawData;
    MotifCellDrawFunction columnDrawFunction;
    void *columnDrawData;
    MotifCellClickFunction clickFunction;
    void *clickData;
    MotifCellClickFunction columnClickFunction;
    void *columnClickData;
    MotifCellWidthFunction widthFunction;
    void *widthData;
    MotifCellPopupFunction popupFunction;
    void *popupData;

    // width and height: the cell area's initial size; 0 or less gives 300 x 260. Widget names are the list's
    // name (cut to 181 characters) with a fixed suffix.
    MotifCellList(MotifComponent *parent, const char *name, MotifApplication *app, int width, int height);
    // Removes a pending auto-scroll step, deletes the drawing context and the entries; the line form deletes the
    // child components.
    ~MotifCellList() override;

    // Cell store. Nothing here redraws.
    int getNumberOfCells();
    void addCellEntry(void *data, MotifCellDrawFunction fn, int position);
    void removeCellEntry(int index);
    void removeAllCellEntries();
    void changeData(int index, void *data);
    void startAdding();
    void endAdding();
    void setHighlight(int index, char on);
    int getHighlight(int index);
    char clearAllHighlight();
    int getFirstHighlight(void **data);
    int getNextHighlight(int after, void **data);

    // Owner functions.
    void setDrawFunction(MotifCellDrawFunction fn, void *clientData);
    void setColumnDrawFunction(MotifCellDrawFunction fn, void *clientData);
    void setGetCellWidthFunction(MotifCellWidthFunction fn, void *clientData);
    void setCellWidth(int width);
    void setClickFunction(MotifCellClickFunction fn, void *clientData);
    void setColumnClickFunction(MotifCellClickFunction fn, void *clientData);
    void setDoMotionScroll(int on);
    void enablePopupMenu(char on, int button, MotifCellPopupFunction fn, void *clientData);
    MotifPopupMenu *getPopupMenu();

    // Geometry and drawing.
    void getRangeForCellIndex(int index, Range *out);
    int getColumnHeight();
    void Refresh();
    void RefreshColumn();
    void refreshCell(int index);

    // The event being handled; these answer only from inside the click functions.
    int getClickedPosition(int *x, int *y);
    int getColumnClickedPosition(int *x, int *y);
    int getClickedMouseButton(int *button);
    int getClickedEvent(XEvent **event);
    int getShiftIsPressed();

    // Internal operations.
    int calculateFontHeight();
    void calculateCellHeight();
    void do_expose(Range &area);
    void do_column_expose(Range &area);
    void adjust_vertical_scrollbar();
    void adjust_horizontal_scrollbar();
    void ExposeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs);
    void ResizeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs);
    void ColumnExposeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs);
    void ColumnResizeCallback(Widget w, XmDrawingAreaCallbackStruct *cbs);
    void RightScrollbarCallback(Widget w, void *callData);
    void BottomScrollbarCallback(Widget w, void *callData);
    void InputCallback(Widget w, XmDrawingAreaCallbackStruct *cbs);
    void ColumnInputCallback(Widget w, XmDrawingAreaCallbackStruct *cbs);
    void TimerCallback();
    void CallClickFunction(void *clientData, int cell, int code);
    void HandlePopupCallback(int item);
    int getCellforCoordinates(int x, int y);

    static void expose_CB(Widget w, void *clientData, void *callData);
    static void resize_CB(Widget w, void *clientData, void *callData);
    static void input_CB(Widget w, void *clientData, void *callData);
    static void column_expose_CB(Widget w, void *clientData, void *callData);
    static void column_resize_CB(Widget w, void *clientData, void *callData);
    static void column_input_CB(Widget w, void *clientData, void *callData);
    static void right_scrollbar_CB(Widget w, void *clientData, void *callData);
    static void bottom_scrollbar_CB(Widget w, void *clientData, void *callData);
    static void timeoutfunction_CB(XtPointer clientData, XtIntervalId *id);
    static void popupfunction_CB(Widget w, void *clientData, void *callData);

private:
    int measureFontHeight();
    void prepareContext(MotifDrawingArea *area);
    void rowRange(int row, Range *out);
    void drawRow(int row);
    // From dragCell towards cell, dragCell itself excluded: code 2 for each, lastCode for cell itself; code 1 for
    // cell when no cell was reached before.
    void dragSteps(int cell, int lastCode);
    void startTimer();
    void stopTimer();
    // One cell up (when y is above the area) or down (below it) if the list can move; the cell the drag then
    // reaches, or -1 when nothing moved.
    int scrollTowards(int y);
    // Moves the first visible cell by `cells` (negative: up), held within the list; a wheel step.
    void scrollByCells(int cells);
};

// The default cell: a white bar with a two-pixel gap beneath. draw_white clears to the background.
void drawACell(MotifDrawingContext *ctx, Range *cell);
void draw_white(MotifDrawingContext *ctx, Range *area);
