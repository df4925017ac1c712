// The selection windows over the local file systems: the backup window and the archive window. Each shows
// the tree its controller built as a directory tree on the left and the file list of the highlighted
// directory on the right, with a toolbar, a row of command buttons, a status row and a menu bar; the column
// widths, their visibility and the divider are kept in the settings store under the window's name. The
// windows own no data: the tree and the option record are the controller's (the window edits a copy), and
// every request of the user reaches the controller as an inform (client/comgui/dcginform.h).
//
// DLocalByTree holds what the two have in common; a table per window (DLocalTreeLayout) names the resources,
// texts and informs in which they differ.
#pragma once
#include "client/comgui/dcgviews.h"
#include "client/comgui/dcgoprec.h"
#include "client/unx/darrview.h"
#include "client/unx/dbasewin.h"
#include <cstdint>

class DcgClientFileSystemTree;
class DcgFilterEngine;
class DFindDialog;
class DLayoutWindow;
class DObjInformation;
class DToolBar;
class MotifIconButton;
class MotifIconTextButton;
class MotifLabel;
class MotifMenu;
class MotifMenuEntry;
class MotifOptionMenu;
class MotifPanedForm;
class MotifPushButton;
class MotifTextLine;

struct DLocalTreeLayout {
    const char *windowName; // geometry name and prefix of the settings keys
    const char *shellName;
    int title;
    const char *icon; // the window manager's icon
    const char *runName;
    const char *runIcon;
    int runText;
    int estimateText;
    const char *optionsName;
    const char *filterName;
    const char *panedName;
    int helpMenu;
    const char *helpKey;
    int layoutTitle;
    bool editEntries; // Cut, Copy and Paste act on the shell (otherwise they are disabled)
    unsigned short runInform;
    unsigned short closeInform;
};

template <typename View> class DLocalByTree : public DBaseWindow, public View {
public:
    const DLocalTreeLayout &layout;
    DcgClientFileSystemTree *tree;
    DcgFilterEngine *filterEngine; // fetched from the tree at the first find or filter
    MotifLabel *statusLabel;
    MotifLabel *objectCountLabel;
    DHierArrayView *treeView;
    DListArrayView *fileView;
    DObjInformation *infoWindow;
    DFindDialog *findDialog;
    DToolBar *toolbar;
    MotifMenu *menuBar;
    MotifIconButton *filterButton;
    MotifIconTextButton *runButton;
    MotifIconTextButton *estimateButton;
    MotifApplication *application;
    MotifMenuEntry *sortByName, *sortByDate, *sortBySize;
    MotifPanedForm *panedForm;
    DLayoutWindow *layoutWindow;
    int32_t filterActive;
    bool *closedFlag; // set while an inform that may close the window is being handled

    DLocalByTree(MotifComponent *parent, MotifApplication *app, const DLocalTreeLayout &layout);
    // Writes the column widths, visibility and the divider under the window's name.
    ~DLocalByTree() override;

    // The controller's side.
    void ciSetController(DcgBaseController *c) override { controller = c; }
    MotifComponent *ciComponent() override { return this; }
    void ciWindowToFront() override { DBaseWindow::ciWindowToFront(); }
    void ciShowWindow() override { DBaseWindow::ciShowWindow(); }
    void ciHideWindow() override { DBaseWindow::ciHideWindow(); }
    // Shows the window at its remembered place with the tree in both views.
    void ciInitializeListboxes(DcgClientFileSystemTree *tree) override;
    void ciStatusMessage(const char *text) override;
    void ciUpdateFilterStatusButton(int state) override;
    // 3700 refreshes a shown information window, 4100 recomputes the buttons; the rest goes to the controller.
    void ciListenToInforms(unsigned short inform, void *data) override;

    void HandleRunButton();
    void HandleInfoButton();
    void HandleFindButton();
    void HandleCancelButton();
    void HandleEstimateButton();
    void HandleScriptButton();
    void HandleFilterStatusButton();
    void MenuSelected(int id);
    // Run and Estimate are sensitive when anything in the tree is selected.
    void SetButtonSensitivity();
    void UpdateSortMenu();
    void SortFiles(DSortNodeSortingItem key);
    void UpdateObjectDisplay();
    void UpdateFilterButtonStatus();
    void FileViewModified(DArrayView_ModifiedItem item);

protected:
    // The command row's first buttons (run, estimate, options); the caller adds its own and arranges it.
    MotifLineForm *buildCommandRow(MotifButtonCallback options);
    // Separator, the two panes, the status row, then the shell's decorations.
    void buildBody();
    // Sends an inform that may close the window -> true when the window is still there afterwards.
    bool sendAndSurvive(unsigned short inform);

private:
    void createMenu();
    void select(bool on);
    static void menu_cb(Widget, void *clientData, void *callData);
    static void run_cb(Widget, void *clientData, void *);
    static void estimate_cb(Widget, void *clientData, void *);
    static void info_cb(Widget, void *clientData, void *);
    static void find_cb(Widget, void *clientData, void *);
    static void select_cb(Widget, void *clientData, void *);
    static void deselect_cb(Widget, void *clientData, void *);
    static void filter_cb(Widget, void *clientData, void *);
    static void close_cb(Widget, void *clientData, void *);
    static void modified_cb(void *context, DArrayView_ModifiedItem item);
};

class DBackupByTree : public DLocalByTree<DcgBackupView> {
public:
    DcgBaOptions options;
    MotifOptionMenu *backupTypeMenu;
    int32_t menuFilled;

    static DBackupByTree *ciCreateBackupByTree(MotifComponent *application, MotifComponent *hubView);
    static void ciDestroyBackupByTree(DBackupByTree *window);

    DBackupByTree(MotifComponent *parent, MotifApplication *app);
    ~DBackupByTree() override;

    // The first call also fills the backup type menu from the option record's rows.
    void ciInitializeOptions(DcgBaOptions options) override;
    void ciInitializeWindowItems() override;
    DcgBaOptions ciGetOptions() override { return options; }

    void HandleBackupOptionsButton();
    void OptionMenuChanged();

private:
    static void options_cb(Widget, void *clientData, void *);
    static void type_cb(Widget, void *clientData, void *);
};

class DArchiveByTree : public DLocalByTree<DcgArchiveView> {
public:
    DcgArOptions options;
    MotifTextLine *descriptionField;
    MotifPushButton *descriptionButton;

    static DArchiveByTree *ciCreateArchiveByTree(MotifComponent *application, MotifComponent *hubView);
    static void ciDestroyArchiveByTree(DArchiveByTree *window);

    DArchiveByTree(MotifComponent *parent, MotifApplication *app);
    ~DArchiveByTree() override;

    void ciInitializeOptions(DcgArOptions options) override { this->options = options; }
    // The description field shows the first description; the selector is there when the server lists them.
    void ciInitializeWindowItems() override;
    // The options with the description as typed (at most 254 characters).
    DcgArOptions ciGetOptions() override;

    void HandleArchiveOptionsButton();
    void SelectDescription();

private:
    static void options_cb(Widget, void *clientData, void *);
    static void describe_cb(Widget, void *clientData, void *);
};

// Puts the makers of the two windows into the controllers' creation hooks.
void DInstallLocalTreeWindows();
