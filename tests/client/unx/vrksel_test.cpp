// The vrk program's backup and archive windows opened from the main window against the test server: the
// window comes with the machine's tree and the main window hides; the archive window's description field
// holds the default description; the window manager's close request closes the window and brings the main
// window back.
#include "vrkprog.h"

namespace {

class VrkSelection : public vrkprog::VrkProgram {
protected:
    void SetUp() override
    {
        VrkProgram::SetUp();
        if (IsSkipped()) return;
        startServer();
        start({"-PASSWORD=secret1"});
        vrktest::UiTree t;
        ASSERT_NE(mainWindow(t), nullptr) << err();
    }
    // Opens the window with the main window's task button of that name, then closes it with Alt+F4.
    void openAndClose(const std::string &button, const std::string &title,
                      const std::function<void(vrktest::UiTree &)> &check)
    {
        vrktest::UiTree t;
        const vrktest::UiWidget *b = mainWindow(t);
        ASSERT_NE(b, nullptr) << err();
        ASSERT_TRUE(click(waitInWindow(
            t, "[15322]", [&](const vrktest::UiWidget &w) { return w.name() == button && w.cls == "XmPushButton"; })));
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
