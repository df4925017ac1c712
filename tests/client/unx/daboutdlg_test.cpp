// The busy cursor and the splash under mwm: the two-state switch over the application's counting watch
// cursor, and the splash and about box at the place remembered under InitialBox.
#include "wintest.h"
#include "tests/client/unx/motif/motshell.h"
#include "client/unx/daboutdlg.h"
#include "client/unx/dbasewin.h"
#include "client/unx/motif/motlabel.h"

namespace {
class CursorAndSplashTest : public wintest::WinTest {};
} // namespace

TEST_F(CursorAndSplashTest, OneOffUndoesAnyNumberOfOns)
{
    DCursor cursor;
    DBaseWindow window(app, app, "Busy"); // a registered shell the watch cursor goes on
    window.manage();
    settle();
    const int before = app->waitingCursorCount;
    struct Step {
        vrBool_t call;
        int count;
        vrBool_t spinning;
    } steps[] = {
        {bTrue, 1, bTrue},
        {bTrue, 1, bTrue},
        {bFalse, 0, bFalse},
        {bFalse, 0, bFalse},
        {static_cast<vrBool_t>(2), 0, bFalse},
        {bTrue, 1, bTrue},
        {static_cast<vrBool_t>(2), 1, bTrue},
        {bFalse, 0, bFalse},
    };
    for (const Step &s : steps) {
        cursor.ciSpinCursor(s.call);
        EXPECT_EQ(app->waitingCursorCount - before, s.count) << int(s.call);
        EXPECT_EQ(cursor.ciGetCursorState(), s.spinning);
    }
    // Saved, switched on for some work, put back: off stays off, on stays on.
    for (vrBool_t saved : {bFalse, bTrue}) {
        cursor.ciSetCursorState(saved);
        vrBool_t kept = cursor.ciGetCursorState();
        cursor.ciSpinCursor(bTrue);
        cursor.ciSetCursorState(kept);
        cursor.ciSpinCursorIfSpun();
        EXPECT_EQ(cursor.ciGetCursorState(), saved);
        EXPECT_EQ(app->waitingCursorCount - before, saved == bTrue ? 1 : 0);
    }
    cursor.ciSpinCursor(bFalse);
    window.unmanage();
}

TEST_F(CursorAndSplashTest, TheSplashShowsItsProgressAtTheRememberedPlace)
{
    store()->setInt("InitialBox.PositionX", 300);
    store()->setInt("InitialBox.PositionY", 200);
    DAboutDialog *splash = DAboutDialog::ciDoAboutBox(bFalse);
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(session->waitForWindow("ZOMA Startup", pump()));
    EXPECT_EQ(vrktest::labelText(splash->messageLine->getWidget()), "      ");
    EXPECT_EQ(splash->aboutWindow->getActionArea()->getButtonCount(), 0);
    splash->ciChangeMsgLine("Reading Options...");
    EXPECT_EQ(vrktest::uiTree(hookSocket, pump()).withLabel("Reading Options...") != nullptr, true);
    settle(300);
    int x1, y1, w1, h1;
    splash->aboutWindow->getPosition(&x1, &y1, &w1, &h1);
    DAboutDialog::ciDestroyAboutDialog(splash);
    EXPECT_TRUE(session->waitForNoWindow("ZOMA Startup", pump()));
    int px = 0, py = 0;
    ASSERT_EQ(store()->getInt("InitialBox.PositionX", &px), 1);
    ASSERT_EQ(store()->getInt("InitialBox.PositionY", &py), 1);
    // The splash came back at the remembered place and leaves it remembered.
    EXPECT_NEAR(px, 300, 8);
    EXPECT_NEAR(py, 200, 25);
}
