// Fixture for a window driven with its real controller against the test server: the process's X session of
// wintest.h and the server tree fixture's signed-on node, the controllers' boxes recorded, the progress
// windows faked, clicks on the rows of a selection window's tree view, and the user's steps that answer a
// modal dialog or prompt of a run.
#pragma once
#include "wintest.h"
#include "client/comgui/dcgbasec.h"
#include "client/unx/darrview.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/motif/motdraw.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/client/comgui/srvtreefixture.h"

namespace winsrvfixture {

class WindowServerFixture : public srvtreefixture::ServerTreeFixture, protected wintest::UserSteps {
protected:
    ctlfixture::BoxRecorder boxes;
    ctlfixture::RecordingController app;
    wintest::World *world = nullptr;

    void SetUp() override
    {
        std::string why = attachSession(wintest::world);
        if (!why.empty()) GTEST_SKIP() << why;
        world = &wintest::world();
        ServerTreeFixture::SetUp();
        if (HasFatalFailure()) return;
        ctlfixture::FakeProgress::install();
    }
    void TearDown() override
    {
        if (world && world->app) vrktest::pumpApplication(world->app);
        if (world && world->session && world->session->ok()) ServerTreeFixture::TearDown();
    }
    // The row of the tree view showing the node named so, or -1.
    static int rowOf(DHierArrayView *view, DcgBaseTree *tree, const std::string &name)
    {
        for (int i = 0; i < view->getNumberOfCells(); ++i)
            if (name == tree->cgGetNodeName(view->cellListPP[i]->data)) return i;
        return -1;
    }
    // A click on the tree symbol (expand) or the selection square of a row.
    void clickRow(DHierArrayView *view, DcgBaseTree *tree, int cell, bool selection)
    {
        ASSERT_GE(cell, 0);
        Range row, r;
        view->getRangeForCellIndex(cell, &row);
        void *handle = view->cellListPP[cell]->data;
        DListDrawingEngineBase *engine = ciListEngine(tree->cgGetDrawingEngine(tree->cgGetDataItem(handle)));
        if (selection) engine->ciGetSelSymRect(handle, &row, &r);
        else engine->ciGetTreeSymRect(handle, &row, &r, view->drawingContext, tree->cgGetNestingLevel(handle));
        Position rx = 0, ry = 0;
        XtTranslateCoords(view->cellArea->getWidget(),
                          static_cast<Position>(r.x1 + r.width / 2 - view->horizontalOffset),
                          static_cast<Position>(r.y1 + r.height / 2), &rx, &ry);
        ASSERT_TRUE(world->session->click(rx, ry, 1, pump()));
        settle(300);
    }
    // A click in the middle of a widget, which must reach the server.
    void clickWidget(Widget w) { ASSERT_TRUE(XSessionUse::clickWidget(w)); }
};

} // namespace winsrvfixture
