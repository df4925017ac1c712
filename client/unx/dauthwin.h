// The access rules window and the set-user dialog. The window shows the node's access rules in an owner-drawn
// list of five columns (access type, node, user, path, file name) whose widths the column layout dialog
// changes and the settings store keeps; four fields and a two-way choice below describe one rule, and Add,
// Change and Delete apply them to the list. Nothing reaches the server before OK; Cancel drops every edit.
// The set-user dialog asks, modally, for the node and user whose stored data the client shows.
#pragma once
#include "client/unx/dbasewin.h"
#include "client/unx/ddialog.h"
#include "common/ut/vrktypes.h"

class DcgAuthorisationAccess;
class DcgAuthorisationAccessEntry;
class DcgColumnHeaderList;
class DLayoutWindow;
class MotifCellList;
class MotifRadioBox;
class MotifTextLine;
class Range;
struct DDrawOptions;
struct MotifDrawingContext;

class DAuthorisationAccessWindow : public DBaseWindow {
public:
    DcgAuthorisationAccess *rules;
    DcgColumnHeaderList *columns;
    DLayoutWindow *layoutWindow;
    MotifTextLine *nodeField, *userField, *pathField, *fileNameField;
    MotifRadioBox *accessTypeBox; // 0 backup versions, 1 archive copies
    MotifCellList *ruleView;

    // Reads the rules from the server and builds the window, shown at its remembered place.
    DAuthorisationAccessWindow(MotifComponent *parent, MotifApplication *application);
    // Stores the column widths (in characters) and deletes the rule list and the layout dialog.
    ~DAuthorisationAccessWindow() override;

    // The two component arguments are not used: the window's parent is the application.
    static DAuthorisationAccessWindow *ciCreateAuthorisationAccessWindow(MotifComponent *, MotifComponent *);
    static void ciDeleteAuthorisationAccessWindow(DAuthorisationAccessWindow *window);

    virtual void ClickCell(void *row, int cell, int clickCode);
    virtual void DrawCell(void *row, Range *rectangle, int cell);
    virtual void DrawColumnHeader(Range *rectangle);

    void refreshAll();
    void handleCloseButton();
    void handleCancelButton();
    void handleAddButton();
    void handleDeleteButton();
    void handleChangeButton();
    void handleLayoutButton();
    void loadSelectionList();
    // The first highlighted rule, -1 when none.
    int getSelectedIndex();
    void loadValuesFromSelected(int index);
    void DrawCellContents(DcgAuthorisationAccessEntry *rule, Range *rectangle, DDrawOptions options,
                          MotifDrawingContext *context, DcgColumnHeaderList *columns);

    static void ok_cb(Widget, void *clientData, void *);
    static void cancel_cb(Widget, void *clientData, void *);
    static void add_cb(Widget, void *clientData, void *);
    static void change_cb(Widget, void *clientData, void *);
    static void delete_cb(Widget, void *clientData, void *);
    static void layout_cb(Widget, void *clientData, void *);
    static void draw_cb(void *clientData, void *entryData, Range *cell, int cellIndex);
    static void header_cb(void *clientData, void *entryData, Range *cell, int cellIndex);
    static void click_cb(void *clientData, void *entryData, int cellIndex, int clickCode);
    static void refresh_cb(void *clientData);

private:
    // A rule made from the four fields and the access type box.
    DcgAuthorisationAccessEntry *ruleFromFields();
};

class DSetUser : public DDialog {
public:
    MotifTextLine *nodeField;
    MotifTextLine *userField;
    int answer; // 0 while open, 1 Set, 2 Myself, 3 Cancel

    DSetUser(MotifComponent *parent, MotifApplication *application);
    ~DSetUser() override;

    // Runs the dialog modally with node and user (buffers of 64 bytes) in its fields -> 0 for Set with the
    // fields copied back (63 characters each at most), 140 for Myself, 101 for Cancel; buffers unchanged then.
    static int ciDoSetUser(char *node, char *user, MotifComponent *, MotifComponent *);

    static void set_cb(Widget, void *clientData, void *);
    static void myself_cb(Widget, void *clientData, void *);
    static void cancel_cb(Widget, void *clientData, void *);
};
