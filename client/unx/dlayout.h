// The column layout dialog: for the columns of a list, the width in characters (1 to 99) and, where the owner
// allows it, whether the column is shown. It edits the column descriptions in place and writes no settings:
// the owner stores widths and visibility under its own keys when it closes. The owner makes the dialog once,
// hidden, and shows it with Popup; OK applies the values (and calls the owner back) and leaves the dialog
// open, Close hides it and drops what was typed since the last OK.
#pragma once
#include "client/unx/dbasewin.h"
#include "common/ut/vrktypes.h"

class DcgColumnHeaderList;
class DHierArrayView;
class DListArrayView;
class MotifArrowedInt;
class MotifToggleButton;

struct DLayoutEntry {
    MotifToggleButton *visibleToggle; // null when the column has none
    MotifArrowedInt *widthField;
};

class DLayoutWindow : public DBaseWindow {
public:
    DcgColumnHeaderList *columnList; // the single list of the second form; null in the first
    MotifApplication *application;
    DHierArrayView *treeView;                              // first form; may be null
    DListArrayView *fileView;                              // first form; may be null
    DLayoutEntry *treeEntries, *fileEntries, *listEntries; // one per column of each group; null without it
    vrBool_t visibleToggles;                               // every column but the first gets a visible toggle
    void *callbackData;
    void (*callback)(void *);
    int treeCount, fileCount, listCount;
    int charWidth; // the application's average character width when the dialog was made

    // A group for the columns of each view given (either may be null); every column but the first of a group
    // has a visible toggle.
    DLayoutWindow(MotifComponent *parent, MotifApplication *application, DHierArrayView *treeView,
                  DListArrayView *fileView);
    // One framed group for the columns of list, titled groupTitle; callback (may be null) runs after OK.
    DLayoutWindow(MotifComponent *parent, MotifApplication *application, DcgColumnHeaderList *list, int title,
                  int groupTitle, vrBool_t visibleToggles, void (*callback)(void *), void *callbackData,
                  const char *resourceName, const char *groupResourceName);
    ~DLayoutWindow() override;

    // Shows the dialog with the columns' current values.
    void Popup();
    void handleOkButton();
    void handleCloseButton();
    static void ok_cb(Widget w, void *clientData, void *callData);
    static void close_cb(Widget w, void *clientData, void *callData);

    // Column width in pixels -> characters, and back.
    static unsigned int charsOf(unsigned int pixels, int charWidth);
    static unsigned int pixelsOf(int chars, int charWidth);

private:
    void addButtons(const char *helpName);
    void addView(MotifLineForm *group, DcgColumnHeaderList *list, DLayoutEntry *&entries, int &count);
    void reloadWidgets(DcgColumnHeaderList *list, DLayoutEntry *entries, int count);
    void getColumnWidth(DcgColumnHeaderList *list, DLayoutEntry *entries, int count);
    static int getEntryCount(DcgColumnHeaderList *list);
};
