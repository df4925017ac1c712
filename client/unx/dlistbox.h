// The window client's generic owner-drawn list: a multi-column list over the toolkit's cell list with a
// column header drawn from its column list, one cell per row, and three kinds that differ in the row records
// they draw: failed objects with their reasons, restartable restore sessions (one row selected at a time) and
// attribute/value rows of a copy group. The list never owns its row records: the window that adds rows keeps
// them alive until it removes them or the list box goes. Also the toolbar, a row of picture buttons.
#pragma once
#include "client/comgui/dcgcolumn.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/motif/cellist.h"
#include "client/unx/motif/motbutton.h"

class DBaseWindow;
class MotifIconButton;

// What a click did to the clicked row's highlight.
enum DListBox_ModifiedItem : int { DListBoxRowHighlighted = 0, DListBoxRowCleared = 1 };

class DListBox : public MotifCellList {
public:
    DcgColumnHeaderList *columnList; // owned
    void (*modifiedCallback)(void *, DListBox_ModifiedItem);
    void *modifiedContext;

    // A width or height of 0 or less gives the cell list's default size.
    DListBox(MotifComponent *parent, const char *name, MotifApplication *app, int width, int height);
    ~DListBox() override;

    virtual void ciInitialize(DBaseWindow *window);
    // Takes the column -> the column list's result (0, or 102 with the column still the caller's).
    virtual int ciAddColHeader(DcgColHeadItem *column);
    // Every visible column at least as wide as its title and a gap; the cells as wide as the visible columns
    // together.
    virtual void ciForceSizeRecalc();
    virtual void ciDeleteAllItems();
    virtual void ciAddItem(unsigned int position, const void *row, vrBool_t refresh);
    virtual void ciAddItemToEnd(const void *row, vrBool_t refresh);
    virtual void ciAddItemToEnd(const void *row, MotifCellDrawFunction draw, vrBool_t refresh);
    virtual void ciSetModifiedCallback(void (*callback)(void *, DListBox_ModifiedItem), void *context);
    virtual void ClickCell(void *row, int cell, int clickCode);
    virtual void DrawCell(void *row, Range *cell, int index);
    virtual void DrawColumnHeader(Range *header);
    virtual int GetCellWidth(void *row);
    virtual void SelectionChanged();
    virtual void DrawCellContents(void *row, Range *cell, DDrawOptions options, MotifDrawingContext *ctx,
                                  DcgColumnHeaderList *columns);
    // The text a row shows in a column of the item type (the plain list: the row's text in every column);
    // the same text that is drawn, also given to the test hook.
    virtual void ciCellText(void *row, cgColItemType_t type, char *out, size_t size);

    static void draw_cb(void *self, void *row, Range *cell, int index);
    static void header_cb(void *self, void *row, Range *header, int index);
    static void click_cb(void *self, void *row, int index, int clickCode);
    static int width_cb(void *self, void *row);

protected:
    // The subclasses' rows: colours, then each visible column's text by its item type, clipped to the column
    // less the gap, so that the texts of two columns never run together.
    void drawColumns(void *row, Range *cell, DDrawOptions &options, MotifDrawingContext *ctx,
                     DcgColumnHeaderList *columns);
    // The blank kept between a column's text and the next column.
    int columnGap();
    // Widens the column so that the text, drawn lead pixels from its left, and the gap fit.
    void fitColumn(DcgColHeadItem *column, const char *text, int lead);
    // The visible columns' widths together.
    int visibleWidth();
};

// Rows are FailedObjInfo records.
class DReasonListBox : public DListBox {
public:
    DReasonListBox(MotifComponent *parent, const char *name, MotifApplication *app, int width, int height);
    // Widens the name and reason columns to the longest texts seen -> the width of the two columns.
    int GetCellWidth(void *row) override;
    void DrawCellContents(void *row, Range *cell, DDrawOptions options, MotifDrawingContext *ctx,
                          DcgColumnHeaderList *columns) override;
    // The name without one of two leading slashes and the reason; in a single-byte environment a text ends at
    // its first control character or byte of 128 and above.
    void ciCellText(void *row, cgColItemType_t type, char *out, size_t size) override;
};

// Rows are DcgRestartChoice records; one row at a time is highlighted.
class DRestartableListBox : public DListBox {
public:
    DRestartableListBox(MotifComponent *parent, const char *name, MotifApplication *app);
    void ciInitialize(DBaseWindow *window) override;
    void ClickCell(void *row, int cell, int clickCode) override;
    void DrawCellContents(void *row, Range *cell, DDrawOptions options, MotifDrawingContext *ctx,
                          DcgColumnHeaderList *columns) override;
    void ciCellText(void *row, cgColItemType_t type, char *out, size_t size) override;
};

// Two texts per row: an attribute and its value.
struct DPolicyRow {
    char *first;
    char *second;
};

class DPolicyListBox : public DListBox {
public:
    DPolicyListBox(MotifComponent *parent, const char *name, MotifApplication *app, int width, int height);
    // Widens both columns to the row's texts -> the width of the visible columns.
    int GetCellWidth(void *row) override;
    void DrawCellContents(void *row, Range *cell, DDrawOptions options, MotifDrawingContext *ctx,
                          DcgColumnHeaderList *columns) override;
    void ciCellText(void *row, cgColItemType_t type, char *out, size_t size) override;
};

// A row of picture buttons, left to right in the order added.
class DToolBar {
public:
    MotifApplication *application;
    MotifLineForm *rowForm;
    void *clientData; // for buttons added without their own

    DToolBar(MotifLineForm *parent, void *clientData);
    DToolBar(const DToolBar &) = delete;
    DToolBar &operator=(const DToolBar &) = delete;
    // The buttons and the row belong to the parent form.
    ~DToolBar();

    MotifIconButton *AddButton(const char *iconName, const char *name, MotifButtonCallback callback, void *data);
    // The buttons keep their natural size; the slack goes to the right of the last one.
    void Arrange();
};
