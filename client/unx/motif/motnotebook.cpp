// The notebook over line forms, push buttons and an automatic XmScrolledWindow.
#include "client/unx/motif/motnotebook.h"
#include "client/unx/motif/motalloc.h"
#include <Xm/ScrolledW.h>
#include <cstdio>

// Shows one of several pages at a time in a scrolling area, chosen by buttons in two rows. The
// constructor makes the buttons and empty, hidden page forms; these are filled through
// getPageForm, laid out by Arrange and then shown by setActivePage. A button press goes through
// page_button_cb and PageButtonCB to showPage, which exchanges the pages and marks the button.
// Structure events reach MapCB, which once gives the pages a common size and fits the scrolled
// area to it. A pageCount of 0 marks a notebook that could not be built.
MotifScrolledWindow::MotifScrolledWindow(MotifComponent *parent, const char *name) : MotifComponent(name)
{
    Arg args[3];
    // This is only a starting size, which MapCB replaces when the sizes of the pages are known.
    XtSetArg(args[0], XtNwidth, 300);
    XtSetArg(args[1], XtNheight, 300);
    XtSetArg(args[2], XmNscrollingPolicy, XmAUTOMATIC);
    setWidget(XmCreateScrolledWindow(parent->getWidget(), const_cast<char *>(name ? name : ""), args, 3));
    manage();
}

MotifScrolledWindow::~MotifScrolledWindow() = default;

// With both masks the handler hears of changes to the notebook's own window and to those of its
// direct children, such as mapping and resizing.
static constexpr EventMask kStructure = StructureNotifyMask | SubstructureNotifyMask;

MotifNoteBook::MotifNoteBook(MotifComponent *parent, const char *name, int pages)
    : MotifLineForm(parent, name, 'C', 5), scrolledWindow(nullptr), pageTable(nullptr), topButtonRow(nullptr),
      lowButtonRow(nullptr), buttonColumn(nullptr), pageContainer(nullptr), sizePending(0),
      pageCount(pages < 1 ? 1 : pages), activePage(-1), topShadowColor(0), bottomShadowColor(0)
{
    const char *base = name ? name : "";
    char widgetName[300];
    pageTable = new ("motnotebook.cpp", "MotifNoteBookEntry", "pageTable") MotifNoteBookEntry[pageCount];
    addColumnForm(buttonColumn, "buttonColumn");
    if (!pageTable || !buttonColumn) {
        // With a count of 0 the range checks in the page methods reject every number. Returning
        // here also skips the event handler, so MapCB does not run without its page container.
        pageCount = 0;
        return;
    }
    snprintf(widgetName, sizeof widgetName, "%s:topbuttons", base);
    topButtonRow = new ("motnotebook.cpp", "MotifLineForm", "top") MotifLineForm(buttonColumn, widgetName, 'R', 0);
    if (topButtonRow) *buttonColumn += topButtonRow;
    snprintf(widgetName, sizeof widgetName, "%s:lowbuttons", base);
    lowButtonRow = new ("motnotebook.cpp", "MotifLineForm", "low") MotifLineForm(buttonColumn, widgetName, 'R', 0);
    if (lowButtonRow) *buttonColumn += lowButtonRow;
    addSpace(2);
    addSeparator('S');
    addSpace(2);
    scrolledWindow = new ("motnotebook.cpp", "MotifScrolledWindow", "pages") MotifScrolledWindow(this, "Scrollwindow");
    if (scrolledWindow) *this += scrolledWindow;
    snprintf(widgetName, sizeof widgetName, "%s:pageform", base);
    if (scrolledWindow)
        pageContainer = new ("motnotebook.cpp", "MotifLineForm", "pageContainer")
            MotifLineForm(scrolledWindow, widgetName, 'C', 0);
    if (!topButtonRow || !lowButtonRow || !pageContainer) {
        pageCount = 0;
        return;
    }
    for (int i = 0; i < pageCount; ++i) {
        // Pages 0, 2 and 4 get their buttons in the top row, 1, 3 and 5 in the low row. Each
        // button shows its page number until setPageButton gives it a text.
        MotifLineForm *row = i % 2 == 0 ? topButtonRow : lowButtonRow;
        char label[16];
        snprintf(label, sizeof label, "%d", i);
        snprintf(widgetName, sizeof widgetName, "%s:button:%d", base, i);
        MotifPushButton *button = new ("motnotebook.cpp", "MotifPushButton", "pageButton")
            MotifPushButton(row, widgetName, label, page_button_cb, this);
        if (button) {
            *row += button;
            XtVaSetValues(button->getWidget(), XmNshadowThickness, 2, XmNmarginWidth, 2, XmNmarginHeight, 2, nullptr);
        }
        snprintf(widgetName, sizeof widgetName, "%s:page:%d", base, i);
        MotifLineForm *page = new ("motnotebook.cpp", "MotifLineForm", "page")
            MotifLineForm(pageContainer, widgetName, 'C', 0);
        if (page) {
            *pageContainer += page;
            // Pages start hidden, and showPage manages the one to be seen.
            page->unmanage();
        }
        pageTable[i] = {button, page};
    }
    // The first button's colours stand for those of all the buttons. showPage needs them to
    // restore a button whose colours it has exchanged.
    if (pageTable[0].pageButton)
        XtVaGetValues(pageTable[0].pageButton->getWidget(), XmNtopShadowColor, &topShadowColor, XmNbottomShadowColor,
                      &bottomShadowColor, nullptr);
    topButtonRow->Arrange(-1);
    lowButtonRow->Arrange(-1);
    buttonColumn->Arrange(-1);
    MotifLineForm::Arrange(scrolledWindow);
    manage();
    sizePending = 1;
    // The page forms are still empty here, so their sizes cannot be settled yet and the work waits
    // for the first structure event. Pages have to be filled and arranged before then, because the
    // sizing is done once.
    XtAddEventHandler(widget, kStructure, False, map_cb, this);
}

MotifNoteBook::~MotifNoteBook()
{
    // The handler holds a pointer to this object, so it has to go first. If the constructor
    // returned before adding it, Xt ignores the removal.
    if (widget) XtRemoveEventHandler(widget, kStructure, False, map_cb, this);
    delete[] pageTable;
    pageTable = nullptr;
    // The page area's forms are in no list of this notebook's line form: they go here.
    delete pageContainer;
    pageContainer = nullptr;
}

void MotifNoteBook::setPageButton(int page, const char *text)
{
    if (page >= 0 && page < pageCount && pageTable[page].pageButton) pageTable[page].pageButton->setText(text);
}

void MotifNoteBook::setPageButton(int page, int messageNumber)
{
    if (page >= 0 && page < pageCount && pageTable[page].pageButton) pageTable[page].pageButton->setText(messageNumber);
}

MotifLineForm *MotifNoteBook::getPageForm(int page)
{
    return page >= 0 && page < pageCount ? pageTable[page].pageForm : nullptr;
}

void MotifNoteBook::setActivePage(int page)
{
    // showPage indexes the table without a range check, so numbers from outside are checked here.
    // PageButtonCB passes only an index it has just found in the table.
    if (page >= 0 && page < pageCount) showPage(page);
}

void MotifNoteBook::showPage(int page)
{
    MotifLineForm *form = pageTable[page].pageForm;
    // activePage is negative before the first page is shown and again after Arrange. There is then
    // no old page to hide and no old button to restore.
    if (activePage < 0) {
        activePage = page;
        XtVaSetValues(form->getWidget(), XtNx, 0, XtNy, 0, nullptr);
        form->manage();
        XmProcessTraversal(form->getWidget(), XmTRAVERSE_HOME);
    } else if (activePage != page) {
        // The old button gets its saved colours back, and the old page is hidden before the new
        // one is managed, as both sit at the container's origin.
        XtVaSetValues(pageTable[activePage].pageButton->getWidget(), XmNbottomShadowColor, bottomShadowColor,
                      XmNtopShadowColor, topShadowColor, nullptr);
        pageTable[activePage].pageForm->unmanage();
        XtVaSetValues(form->getWidget(), XtNx, 0, XtNy, 0, nullptr);
        form->manage();
        XmProcessTraversal(form->getWidget(), XmTRAVERSE_CURRENT);
    }
    activePage = page;
    // Exchanging the light and dark edges makes the button look pressed in. Choosing the page
    // already shown comes straight here and just sets the same colours again.
    XtVaSetValues(pageTable[page].pageButton->getWidget(), XmNbottomShadowColor, topShadowColor, XmNtopShadowColor,
                  bottomShadowColor, nullptr);
}

void MotifNoteBook::Arrange()
{
    for (int i = 0; i < pageCount; ++i) {
        MotifLineForm *form = pageTable[i].pageForm;
        if (!form) continue;
        // Each form is managed only while its own layout is computed.
        form->manage();
        form->Arrange(0);
        form->unmanage();
    }
    // No page is showing now, so setActivePage has to follow to bring one up.
    activePage = -1;
}

void MotifNoteBook::PageButtonCB(Widget button, void *)
{
    // The buttons share one callback and the client data names only the notebook, so the page is
    // found by comparing widgets.
    for (int i = 0; i < pageCount; ++i)
        if (pageTable[i].pageButton && pageTable[i].pageButton->getWidget() == button) {
            showPage(i);
            return;
        }
}

void MotifNoteBook::page_button_cb(Widget w, void *clientData, void *callData)
{
    static_cast<MotifNoteBook *>(clientData)->PageButtonCB(w, callData);
}

void MotifNoteBook::map_cb(Widget w, XtPointer clientData, XEvent *event, Boolean *)
{
    static_cast<MotifNoteBook *>(clientData)->MapCB(w, event);
}

void MotifNoteBook::MapCB(Widget, void *)
{
    Dimension width = 0, height = 0;
    XtVaGetValues(pageContainer->getWidget(), XtNwidth, &width, XtNheight, &height, nullptr);
    // The handler stays installed and is called for later events too; the flag lets only the first
    // do the sizing.
    if (!sizePending) return;
    for (int i = 0; i < pageCount; ++i) {
        Dimension w = 0, h = 0;
        XtVaGetValues(pageTable[i].pageForm->getWidget(), XtNwidth, &w, XtNheight, &h, nullptr);
        // Width and height are maximised separately: pages of 400 by 200 and 300 by 350 in a
        // smaller container give 400 by 350, a size neither page has.
        if (w > width) width = w;
        if (h > height) height = h;
    }
    // The flag is cleared before the resizing below, which can raise structure events of its own.
    sizePending = 0;
    XtVaSetValues(pageContainer->getWidget(), XtNwidth, width, XtNheight, height, XmNnoResize, True, XmNresizePolicy,
                  XmRESIZE_NONE, nullptr);
    // With one fixed size for the pages, the scrolled extent stays the same whichever is shown.
    // XmRESIZE_NONE keeps a form from fitting itself to its children again.
    for (int i = 0; i < pageCount; ++i)
        XtVaSetValues(pageTable[i].pageForm->getWidget(), XtNwidth, width, XtNheight, height, XmNnoResize, True,
                      XmNresizePolicy, XmRESIZE_NONE, nullptr);
    Screen *screen = nullptr;
    XtVaGetValues(scrolledWindow->getWidget(), XtNscreen, &screen, nullptr);
    int widthLimit = WidthOfScreen(screen) * 80 / 100, heightLimit = HeightOfScreen(screen) * 60 / 100;
    Widget horizontal = nullptr, vertical = nullptr;
    XtVaGetValues(scrolledWindow->getWidget(), XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar, &vertical,
                  nullptr);
    // 20 pixels are assumed for a scroll bar that does not exist.
    Dimension barHeight = 20, barWidth = 20;
    if (horizontal) XtVaGetValues(horizontal, XtNheight, &barHeight, nullptr);
    if (vertical) XtVaGetValues(vertical, XtNwidth, &barWidth, nullptr);
    // A page below the limit gets its full size plus room for the bar; otherwise the area stops at
    // the limit and the page scrolls. On a 1280 by 1024 screen the limits are 1024 and 614, so
    // with 20-pixel bars a page of 400 by 700 asks for 420 by 614.
    int w = width < widthLimit ? width + barWidth : widthLimit;
    int h = height < heightLimit ? height + barHeight : heightLimit;
    // The area is attached to both sides of the notebook: a page narrower than the rows of page buttons asks
    // for less width than the area can have, and the form would refuse the whole request, its height too.
    Dimension current = 0;
    XtVaGetValues(scrolledWindow->getWidget(), XtNwidth, &current, nullptr);
    if (w < current) w = current;
    XtVaSetValues(scrolledWindow->getWidget(), XtNwidth, static_cast<Dimension>(w), XtNheight,
                  static_cast<Dimension>(h), nullptr);
}
