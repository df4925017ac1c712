// Test support of the views: a scripted local tree under a file-space root "/home" with the row drawing
// engines, and a test window holding a tree view (res20001) and a file list (res20002) over it, with the
// views' draw and click functions and one name column each (the file list also size and class columns).
// The file list is not yet linked to the tree view: a test links the two when it needs them as a pair.
#pragma once
#include "client/unx/darrview.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dlistdraw.h"
#include "tests/client/comgui/treefixture.h"

namespace viewwindow {

struct ViewWindow {
    treefixture::ScriptedTree *model = nullptr;
    DBaseWindow *window = nullptr;
    DHierArrayView *treeView = nullptr;
    DListArrayView *fileList = nullptr;

    explicit ViewWindow(const std::map<std::string, std::vector<treefixture::Entry>> &contents)
    {
        model = new treefixture::ScriptedTree();
        model->contents = contents;
        model->cgAddDrawingEngine(nodeVolume, new DListDrawingDirectory());
        model->cgAddDrawingEngine(nodeDirectory, new DListDrawingDirectory());
        model->cgAddDrawingEngine(nodeFile, new DListDrawingFile());
        model->cgInsSibling(nullptr, model->cgCreateVolNode(const_cast<char *>("/home"), selNone));
    }
    ~ViewWindow()
    {
        if (window) {
            window->unmanage();
            delete window; // the views go with its form
        }
        delete model;
    }
    ViewWindow(const ViewWindow &) = delete;
    ViewWindow &operator=(const ViewWindow &) = delete;

    // Builds and shows the window titled title; every view tells its changes to callback.
    void open(MotifApplication *app, const char *title, DArrayViewModifiedCallback callback, void *context)
    {
        window = new DBaseWindow(app, app, "viewtest");
        MotifLineForm *form = window->getForm();
        treeView = new DHierArrayView(form, "res20001", app);
        *form += treeView;
        fileList = new DListArrayView(form, "res20002", app);
        *form += fileList;
        form->Arrange('R', -1);
        for (DArrayView *v : {static_cast<DArrayView *>(treeView), static_cast<DArrayView *>(fileList)}) {
            v->ciInstallDataStorage(model);
            v->ciInitialize(window);
            v->ciSetModifiedCallback(callback, context);
        }
        treeView->setDrawFunction(DHierArrayView::draw_cell_cb, treeView);
        treeView->setClickFunction(DHierArrayView::click_cell_cb, treeView);
        fileList->setDrawFunction(DListArrayView::draw_cell_cb, fileList);
        fileList->setClickFunction(DListArrayView::click_cell_cb, fileList);
        const int w = app->getAverageCharWidth();
        treeView->ciAddColHeader(new DcgColHeadItem("Directory", 30 * w, sortTypeAscending, 1, 1));
        fileList->ciAddColHeader(new DcgColHeadItem("Name", 12 * w, sortTypeAscending, 1, 1));
        fileList->ciAddColHeader(new DcgColHeadItem("Size", 10 * w, sortTypeAscending, 2, 1));
        fileList->ciAddColHeader(new DcgColHeadItem("Class", 10 * w, sortTypeAscending, 6, 1));
        treeView->ciForceSizeRecalc();
        fileList->ciForceSizeRecalc();
        treeView->ciFillListFromTree();
        window->setTitel(title);
        window->manage();
    }
    void linkViews()
    {
        treeView->fileList = fileList;
        fileList->treeView = treeView;
    }
    // The names of a view's rows.
    std::vector<std::string> rows(DArrayView *view) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < view->getNumberOfCells(); ++i)
            out.push_back(ciShownName(model->cgGetNodeName(view->cellListPP[i]->data)));
        return out;
    }
};

} // namespace viewwindow
