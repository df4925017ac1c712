// The notebook: one of several pages in a scrolled area under a bank of page buttons in two rows of equal
// cells (even pages above, odd pages below); the button of the page shown looks pressed in. At its first
// appearance every page gets the size of the largest, and the page area is sized to show a whole page, up
// to 80% of the screen's width and 60% of its height. MotifScrolledWindow is the page area's component.
#pragma once
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motform.h"

class MotifScrolledWindow : public MotifComponent {
public:
    MotifScrolledWindow(MotifComponent *parent, const char *name);
    ~MotifScrolledWindow() override;
};

struct MotifNoteBookEntry {
    MotifPushButton *pageButton;
    MotifLineForm *pageForm;
};

class MotifNoteBook : public MotifLineForm {
public:
    MotifScrolledWindow *scrolledWindow;
    MotifNoteBookEntry *pageTable; // pageCount entries
    MotifLineForm *topButtonRow;
    MotifLineForm *lowButtonRow;
    MotifLineForm *buttonColumn;
    MotifLineForm *pageContainer; // parent of every page form; owned by the notebook
    char sizePending;
    int pageCount;
    int activePage; // -1 while none is shown
    Pixel topShadowColor;
    Pixel bottomShadowColor;

    // The name must not be null; fewer than one page counts as one.
    MotifNoteBook(MotifComponent *parent, const char *name, int pages);
    ~MotifNoteBook() override;

    void setPageButton(int page, const char *text);
    void setPageButton(int page, int messageNumber);
    // Null for an index that is no page.
    MotifLineForm *getPageForm(int page);
    void setActivePage(int page);
    // Lays out every page with its first child stretching; afterwards no page counts as shown.
    void Arrange();

    void PageButtonCB(Widget button, void *callData);
    static void page_button_cb(Widget w, void *clientData, void *callData);
    void MapCB(Widget w, void *event);
    static void map_cb(Widget w, XtPointer clientData, XEvent *event, Boolean *dispatch);

private:
    void showPage(int page);
};
