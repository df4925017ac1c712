// The find dialog of the selection windows: criteria (start directory, name mask, size, dates and, where the
// identity allows it, owner, group and object kind) over the window's tree, and two actions. Search runs the
// criteria below the start directory with an engine of its own, marks the matches and lists them in the find
// results window; Filter hands them to the tree's own filter, so the window's views show only the matches.
#pragma once
#include "client/unx/dbasewin.h"
#include "common/ut/nfdate.h"

class DcgFilterEngine;
class DFindResults;
class DHierArrayView;
class MotifLabel;
class MotifOptionMenu;
class MotifTextLine;

// One date criterion and the label that shows it.
struct DDateSpec {
    unsigned char criterion; // 1 any, 2 before, 3 after, 4 on the day, 5 between
    nfDate first;
    nfDate second;
    char title[41];
    MotifLabel *label;
};

// Inform to the owner: the selection may have changed (datum the find dialog or the results window).
enum : unsigned short { INFORM_FIND_SELECTION = 4100 };

class DFindDialog : public DBaseWindow {
public:
    DBaseWindow *owner;
    DBaseWindow *activityWindow;
    MotifComponent *parent;
    DcgFilterEngine *filterEngine;
    DcgFilterEngine *searchEngine;
    DFindResults *results;
    int continueFlag;
    DDateSpec modDate, accDate, storedDate;
    MotifOptionMenu *nameMenu, *sizeMenu, *typeMenu;
    MotifTextLine *startDir, *mask, *user, *group;
    MotifTextLine *size;
    MotifLabel *dateLabels[3];
    MotifLabel *activityLabels[3];
    DHierArrayView *dirView;
    unsigned dirRow;
    int extended;
    int dateDialogOpen;

    DFindDialog(MotifComponent *parent, DcgFilterEngine *engine);
    ~DFindDialog() override;

    static DFindDialog *ciCreateFindDialog(MotifComponent *parent, DBaseWindow *owner, DcgFilterEngine *engine);
    static DFindDialog *CreateFindDialog(MotifComponent *parent, DcgFilterEngine *engine);
    void ciSetDirListbox(DHierArrayView *view, unsigned int row);
    // A node's directory, or (null) the one stored for the operation, else the working directory, else "/".
    void ciSetStartNode(void *node);
    // The typed start directory as the engines' start node -> 1, or 0 when the tree has no such node.
    int ciGetStartNode(DcgFilterEngine *engine);
    void ciGetInitialSettings();
    // The dialog's criteria into the engine. A name typed while the kind menu says "any name" is taken as a
    // pattern, and the menu then says so.
    void ciPutSettings(DcgFilterEngine *engine);
    void saveStartDirectory();
    // "FindStartPath" with the operation's suffix.
    void getPathSaveName(char *out);
    void ciListenToInforms(unsigned short inform, void *data) override;

    void HandleSearchButton();
    void HandleFilterButton();
    void HandleCancelButton();
    void HandleSetDateButton(DDateSpec *spec);
    // The kind menu follows a name typed while it says "any name": it then says "matches pattern".
    void HandleNameTyped();

    // The criterion as text: any date, or before, after, on or between the dates in the user's formats.
    static void DateToString(DDateSpec *spec, char *out);
    // The size field's text before it is read: a "-" gives "0", 20 digits or more the largest size.
    static void SizeAdjustCb(char *text, void *);

    static void search_cb(Widget, void *clientData, void *);
    static void filter_cb(Widget, void *clientData, void *);
    static void cancel_cb(Widget, void *clientData, void *);
    static void modDate_cb(Widget, void *clientData, void *);
    static void accDate_cb(Widget, void *clientData, void *);
    static void storedDate_cb(Widget, void *clientData, void *);
    static void stop_cb(Widget, void *clientData, void *);
    static void name_typed_cb(Widget, void *clientData, void *);
    static vrBool_t activity_cb(char *path, unsigned int examined, unsigned int matched, void *context);

private:
    // The name criterion's kind for the typed name: "any name" becomes "matches pattern" once a name other
    // than "*" is there.
    int nameKind(const char *typed);
    void openActivityWindow();
    void closeActivityWindow();
};
