// The find results window: the files a search of the find dialog marked as matches, as one flat sortable list
// with a path column. The selection lives in the tree, so the selection window's own views show what is
// selected here; Close clears the marks of the listed files.
#pragma once
#include "client/unx/darrview.h"
#include "client/unx/dbasewin.h"

class DcgFilterEngine;
class DcgFileSystemTree;
class DFindDialog;
class DLayoutWindow;
class DObjInformation;
class DToolBar;
class MotifLabel;
class MotifMenuEntry;

class DFindResults : public DBaseWindow {
public:
    DFindDialog *findDialog;
    DcgFilterEngine *filterEngine;
    DcgFileSystemTree *tree;
    void *startNode;
    DBaseWindow *owner;
    DLayoutWindow *layoutWindow;
    DHierArrayView *dirView;
    DListArrayView *resultsList;
    DObjInformation *infoWindow;
    DToolBar *toolbar;
    int count;
    DSortNodeClass sorter;
    SortBaseMode sortMode;
    MotifApplication *application;
    MotifMenuEntry *sortEntries[3];
    MotifLabel *countLabel;

    DFindResults(MotifComponent *parent, MotifApplication *application, DcgFilterEngine *engine);
    ~DFindResults() override;

    static DFindResults *ciCreateFindResults(MotifComponent *parent, DBaseWindow *owner, DcgFilterEngine *engine);
    static DFindResults *CreateFindResults(MotifComponent *parent, DcgFilterEngine *engine);
    void ciSetDirListbox(DHierArrayView *view);
    void ciSetFilterEngine(DcgFilterEngine *engine);
    void ciListenToInforms(unsigned short inform, void *data) override;

    void FillListbox();
    void UpdateSortMenu();
    void SortFiles(DSortNodeSortingItem key);
    void RefreshAll();
    void CloseWindow();
    void Find();
    void Information();

    static void menu_cb(Widget, void *clientData, void *callData);
    static void close_cb(Widget, void *clientData, void *);
    static void info_cb(Widget, void *clientData, void *);
    static void find_cb(Widget, void *clientData, void *);
    static void select_cb(Widget, void *clientData, void *);
    static void deselect_cb(Widget, void *clientData, void *);
    static void modified_cb(void *context, DArrayView_ModifiedItem what);
    static void refresh_cb(void *context);

private:
    // Every file below the start node whose match flag is set, in tree order.
    template <typename Visit> void walkMatches(Visit visit);
};
