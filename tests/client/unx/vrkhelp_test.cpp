// The vrk program's help as a user meets it, with the help files built from the project's help source: the
// sign-on dialog's Help button and the help key (F1) in the backup window show the sections of what they are
// pressed on, never the warning of a missing section.
#include "vrkprog.h"

namespace {

class VrkHelp : public vrkprog::VrkProgram {
protected:
    // The title the help viewer shows selected; the warning's text when a warning box came instead.
    std::string shownSection(vrktest::UiTree &t)
    {
        std::string shown = "(no help)";
        waitFor(t, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            for (const vrktest::UiWidget &w : tr.widgets)
                if (w.visible && w.label().find("Invalid help section") != std::string::npos) {
                    shown = w.label();
                    return &w;
                }
            const vrktest::UiWidget *list = tr.first("HelpDialogListbox");
            if (!list || !list->visible || !list->has("selected")) return nullptr;
            shown = list->rows.at(static_cast<size_t>(std::stoi(list->get("selected"))));
            return list;
        });
        return shown;
    }
    void closeViewer(vrktest::UiTree &t)
    {
        ASSERT_TRUE(click(waitButton(t, "ZOMA Online Help", "[15377]")));
        ASSERT_TRUE(session->waitForNoWindow("ZOMA Online Help"));
    }
    const vrktest::UiWidget *named(vrktest::UiTree &t, const std::string &title, const std::string &name)
    {
        return waitInWindow(t, title, [&](const vrktest::UiWidget &w) { return w.name() == name; });
    }
};

} // namespace

TEST_F(VrkHelp, TheSignOnHelpButtonAndTheHelpKeyInTheBackupWindowShowTheirSections)
{
    startServer();
    start({});
    vrktest::UiTree t;
    ASSERT_TRUE(click(waitButton(t, "[15340]", "[15820]"))) << err();
    EXPECT_EQ(shownSection(t), "Signing on");
    closeViewer(t);

    // The sign-on goes on as before the help.
    ASSERT_TRUE(click(waitInWindow(t, "[15340]", [](const vrktest::UiWidget &w) {
        return w.name() == "res2004" && w.cls.find("Text") != std::string::npos; // not its caption
    })));
    ASSERT_TRUE(session->type("secret1"));
    ASSERT_TRUE(click(waitButton(t, "[15340]", "[15346]")));
    ASSERT_NE(mainWindow(t), nullptr) << err();
    ASSERT_TRUE(click(waitInWindow(
        t, "[15322]", [](const vrktest::UiWidget &w) { return w.name() == "res30001" && w.cls == "XmPushButton"; })));
    const vrktest::UiWidget *view = named(t, "[15287]", "res20001");
    ASSERT_NE(view, nullptr) << err();
    const vrktest::UiWidget treeView = *view;

    // F1 as the window opens: the tool bar's first button, Information, holds the keyboard focus. Then F1 in
    // the directory tree.
    ASSERT_TRUE(session->key({"F1"}));
    EXPECT_EQ(shownSection(t), "    Information");
    closeViewer(t);
    ASSERT_TRUE(click(&treeView));
    ASSERT_TRUE(session->key({"F1"}));
    EXPECT_EQ(shownSection(t), "Parts of every operation window");
    closeViewer(t);
    EXPECT_TRUE(running());
}
