// The file-space delete dialog (dfsdel.h).
#include "client/unx/dfsdel.h"
#include "client/comgui/dcgbasec.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgsoup.h"
#include "client/comgui/dcgsrvtree.h"
#include "client/unx/dguiutil.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/dunxhelp.h"
#include "client/unx/motif/motaction.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motbform.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motmsgbox.h"
#include "common/nls/nlmsg.h"

// Lets the user pick file spaces in a modal dialog and passes the go-ahead for deletion to the
// controller. ciDoFilespaceDelete drives it all: it creates the dialog, has ciInitializeListboxes
// fill the view, then processes events until a button callback stores a result in answer.
// Selection changes come back through the view's modified callback and switch the Delete button.
// Cancel, the second button added and thus number 1, is the default, so that the Enter key does
// not start a deletion.
DFilespaceDeleteDialog::DFilespaceDeleteDialog(MotifComponent *parent, MotifApplication *app)
    : DDialog(parent, app, "res2600"), tree(nullptr), controller(nullptr), view(nullptr), answer(0),
      deleteButton(nullptr)
{
    MotifDialogBoxActionArea *buttons = getActionArea();
    deleteButton = buttons->AddButton("res2602", NLMSG(15883), delete_button_cb, this, 0);
    buttons->AddButton("res1033", NLMSG(15884), cancel_button_cb, this, 1);
    buttons->AddButton("res2600", NLMSG(15820), DUnxHelp::HelpButtonCb, this, 0);
    buttons->setDefaultButton(1);
    buttons->Arrange();

    MotifLineForm *form = getForm();
    MotifLineForm *left = nullptr, *right = nullptr;
    form->addColumnForm(left, "DFilespaceDeleteDialog icon");
    *left += new MotifIcon(left, "", "filedel", app);
    left->addCharSpace(1);
    form->addColumnForm(right, "DFilespaceDeleteDialog content");
    *right += new MotifLabelForm(right, "", NLMSG(15881), 'C');
    right->addCharSpace(0.3f);
    *right += new MotifMultiLineLabel(right, "", DGuiUtil::ciGetNLSMessage(NLMSG(15882)), app, 42);
    right->addCharSpace(0.3f);
    view = new DHierArrayView(right, "res2601", app);
    view->setBorderAndMargin(1, 2);
    *right += view;
    left->Arrange(-2);
    right->Arrange(-2);
    right->setBorderAndMargin(0, 5);
    form->setBorderAndMargin(0, 5);
    form->Arrange('R', 0);

    setTitel(NLMSG(15880));
    setWMStyle(0, 0, 0, 0);
    DUnxHelp::InstallHelpCallback(getWidget());
}

DFilespaceDeleteDialog::~DFilespaceDeleteDialog() {}

void DFilespaceDeleteDialog::ciInitializeListboxes(DcgServerFileSystemTree *t)
{
    tree = t;
    if (!tree) return;
    // The tree belongs to the caller and may already have drawing engines, so one is added only
    // for a node type that has none.
    if (!tree->cgGetDrawingEngineForType(nodeVolume)) tree->cgAddDrawingEngine(nodeVolume, new DListDrawingVolume());
    if (!tree->cgGetDrawingEngineForType(nodeMachine))
        tree->cgAddDrawingEngine(nodeMachine, new DListDrawingBaseNode());
    view->ciInitialize(nullptr);
    view->ciInstallDataStorage(tree);
    view->setDrawFunction(DHierArrayView::draw_cell_cb, view);
    view->setClickFunction(DHierArrayView::click_cell_cb, view);
    MotifApplication *app = gSoup.application;
    const int average = app ? app->getAverageCharWidth() : 8;
    // The single column has room for 40 average characters, for example 320 with the fallback
    // width of 8.
    view->ciAddColHeader(new DcgColHeadItem("", static_cast<unsigned>(40 * average), sortTypeAscending, COL_NAME, 1));
    view->ciForceSizeRecalc();

    void *root = tree->cgGetRoot();
    if (root) {
        int row = 0;
        view->InsertRows(1, row++, root, 0, 0);
        // Rows are inserted by hand: the root in row 0, its direct children from row 1 on. Nothing
        // below the children is inserted, and they are made non-collapsable to match.
        for (void *child = tree->cgGetChild(root); child; child = tree->cgGetSibling(child)) {
            tree->cgSetCollapsable(child, bFalse);
            view->InsertRows(1, row++, child, 0, 0);
        }
    }
    view->Refresh();
    // The callback reports only later changes, so the button is set once by hand for the selection
    // the tree already has.
    view->ciSetModifiedCallback(fileview_modified_cb, this);
    SetButtonSensitivity();
}

void DFilespaceDeleteDialog::SetButtonSensitivity()
{
    void *root = tree ? tree->cgGetRoot() : nullptr;
    // The root's state stands for the whole tree. Anything but selNone enables the button, so a
    // partial selection is enough.
    if (root && tree->cgGetSelectionState(root) != selNone) deleteButton->sensitive();
    else deleteButton->insensitive();
}

void DFilespaceDeleteDialog::FileViewModified(DArrayView_ModifiedItem item)
{
    if (item == DARRAYVIEW_SELECTED || item == DARRAYVIEW_DESELECTED) SetButtonSensitivity();
}

// Blocks the caller until the user decides, yet keeps events flowing meanwhile. The dialog is
// created and deleted here, so no pointer to it may be kept beyond this call.
int DFilespaceDeleteDialog::ciDoFilespaceDelete(DcgBaseController *controller, DcgServerFileSystemTree *tree,
                                                MotifComponent *, MotifComponent *)
{
    MotifApplication *app = gSoup.application;
    if (!app) return 101;
    auto *dialog = new DFilespaceDeleteDialog(app, app);
    if (!dialog) return 101;
    dialog->controller = controller;
    dialog->ciInitializeListboxes(tree);
    dialog->setApplicationModal();
    dialog->manage();
    do {
        // Reset before each wait, so that a value left from an earlier round cannot end the next
        // one. The loop accepts only 1 and 2.
        dialog->answer = 0;
        app->ProcessEventAndWaitFor(&dialog->answer);
    } while (dialog->answer != 1 && dialog->answer != 2);
    int result = 101;
    if (dialog->answer == 2) {
        // The inform is sent before the dialog is hidden and deleted, so the dialog and its tree
        // view still exist while the controller handles it.
        if (controller) controller->cgListenToInforms(INFORM_RUN, nullptr);
        result = 0;
    }
    dialog->unmanage();
    delete dialog;
    return result;
}

// Only records the choice. The work is done in ciDoFilespaceDelete after the wait ends, so the
// dialog is not deleted from within its own button's callback.
void DFilespaceDeleteDialog::delete_button_cb(Widget, void *clientData, void *)
{
    static_cast<DFilespaceDeleteDialog *>(clientData)->answer = 2;
}

void DFilespaceDeleteDialog::cancel_button_cb(Widget, void *clientData, void *)
{
    static_cast<DFilespaceDeleteDialog *>(clientData)->answer = 1;
}

void DFilespaceDeleteDialog::fileview_modified_cb(void *dialog, DArrayView_ModifiedItem item)
{
    static_cast<DFilespaceDeleteDialog *>(dialog)->FileViewModified(item);
}
