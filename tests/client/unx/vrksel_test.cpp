// The vrk program's windows opened from the main window against the test server: the backup and archive
// windows come with the machine's tree, the restore, retrieve and archive-delete windows with the server's, and
// the main window hides; the archive window's description field holds the default description; the window
// manager's close request closes the window and brings the main window back.
#include "vrkprog.h"

namespace {

class VrkProgramRun : public vrkprog::VrkProgram {};

class VrkSelection : public vrkprog::SignedOnVrk {
protected:
    // Opens the window with the main window's task button of that name (or, with a menu title, the entry of
    // that name in the menu), then closes it with Alt+F4.
    void openAndClose(const std::string &button, const std::string &title,
                      const std::function<void(vrktest::UiTree &)> &check, const std::string &menu = "")
    {
        vrktest::UiTree t;
        const vrktest::UiWidget *b = mainWindow(t);
        ASSERT_NE(b, nullptr) << err();
        if (!menu.empty()) {
            ASSERT_TRUE(click(t.withLabel(menu)));
            ASSERT_TRUE(click(waitFor(t, [&](const vrktest::UiTree &tr) {
                for (const vrktest::UiWidget *w : tr.byPath(button))
                    if (w->visible) return w;
                return static_cast<const vrktest::UiWidget *>(nullptr);
            })));
        } else {
            ASSERT_TRUE(click(waitInWindow(t, "[15322]", [&](const vrktest::UiWidget &w) {
                return w.name() == button && w.cls == "XmPushButton";
            })));
        }
        const vrktest::UiWidget *view = waitInWindow(t, title,
                                                     [](const vrktest::UiWidget &w) { return w.name() == "res20001"; });
        ASSERT_NE(view, nullptr) << err();
        // A copy: the polls below replace the tree the view was found in.
        const vrktest::UiWidget viewWidget = *view;
        for (int i = 0; i < 50 && shellTitled(t, "[15322]"); ++i) {
            usleep(100000);
            t = tree();
        }
        EXPECT_EQ(shellTitled(t, "[15322]"), nullptr) << "the main window hides";
        check(t);
        ASSERT_TRUE(closeWithAltF4(&viewWidget));
        vrktest::UiTree back;
        EXPECT_NE(mainWindow(back), nullptr) << "the main window comes back";
        EXPECT_EQ(shellTitled(back, title), nullptr);
    }
};

} // namespace

TEST_F(VrkSelection, BackupAndArchiveWindowsOpenFromTheMainWindowAndClose)
{
    openAndClose("res30001", "[15287]", [](vrktest::UiTree &) {});
    openAndClose("res30002", "[15014]", [this](vrktest::UiTree &t) {
        const vrktest::UiWidget *field = waitInWindow(
            t, "[15014]", [](const vrktest::UiWidget &w) { return w.name() == "res22003" && w.cls == "XmTextField"; });
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->value().empty()) << "the default description";
    });
    EXPECT_TRUE(running());
}

TEST_F(VrkSelection, TheWindowsOfTheServersObjectsOpenFromTheMainWindowAndClose)
{
    openAndClose("res30003", "[15490]", [](vrktest::UiTree &) {});
    openAndClose("res30004", "[15914]", [](vrktest::UiTree &) {});
    openAndClose(
        "res1044", "[15890]", [](vrktest::UiTree &) {}, "[15229]");
    EXPECT_TRUE(running());
}

// A node the server does not let delete its archive copies is told so, and the archive-delete window stays shut.
TEST_F(VrkProgramRun, ArchiveDeleteRefusedByTheServerOpensNoWindow)
{
    startServer("REMOVE NODE NODE1\nREGISTER NODE NODE1 secret1 ARCHDELETE NO\n");
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    ASSERT_NE(mainWindow(t), nullptr) << err();
    ASSERT_TRUE(click(t.withLabel("[15229]")));
    ASSERT_TRUE(click(waitFor(t, [](const vrktest::UiTree &tr) {
        for (const vrktest::UiWidget *w : tr.byPath("res1044"))
            if (w->visible) return w;
        return static_cast<const vrktest::UiWidget *>(nullptr);
    })));
    const vrktest::UiWidget *text = waitInWindow(
        t, "[15322]", [](const vrktest::UiWidget &w) { return w.label().find("[5139]") != std::string::npos; });
    ASSERT_NE(text, nullptr) << err();
    ASSERT_TRUE(click(waitButton(t, "[15322]", "[15641]")));
    ASSERT_NE(mainWindow(t), nullptr);
    usleep(500000);
    EXPECT_EQ(shellTitled(tree(), "[15890]"), nullptr);
}
