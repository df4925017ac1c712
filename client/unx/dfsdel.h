// The file-space delete dialog: the node on the server with its file spaces, of which the user selects those to
// delete. Delete is offered only while something is selected; pressing it hands the deletion to the
// controller (3601) while the dialog is still shown, and the dialog closes when the controller is done.
#pragma once
#include "client/unx/darrview.h"
#include "client/unx/ddialog.h"
#include <cstdint>

class DcgBaseController;
class DcgServerFileSystemTree;
class MotifPushButton;

class DFilespaceDeleteDialog : public DDialog {
public:
    DcgServerFileSystemTree *tree;
    DcgBaseController *controller; // receives 3601 on Delete
    DHierArrayView *view;
    int answer; // 0 while open, 1 Cancel pressed, 2 Delete pressed
    MotifPushButton *deleteButton;

    DFilespaceDeleteDialog(MotifComponent *parent, MotifApplication *app);
    ~DFilespaceDeleteDialog() override;

    // Runs the dialog over the tree -> 0 after Delete (the deletion has run), 101 after Cancel. The two
    // components are not used.
    static int ciDoFilespaceDelete(DcgBaseController *controller, DcgServerFileSystemTree *tree, MotifComponent *,
                                   MotifComponent *);
    // The machine node and one row per file space, none of them expandable.
    void ciInitializeListboxes(DcgServerFileSystemTree *tree);
    // Delete is sensitive exactly while something is selected.
    void SetButtonSensitivity();
    void FileViewModified(DArrayView_ModifiedItem item);

    static void delete_button_cb(Widget w, void *clientData, void *callData);
    static void cancel_button_cb(Widget w, void *clientData, void *callData);
    static void fileview_modified_cb(void *dialog, DArrayView_ModifiedItem item);
};
