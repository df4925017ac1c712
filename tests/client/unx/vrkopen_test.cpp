// The vrk program's menu entries that open the policy information window, the file-space delete dialog and
// the restartable-restore prompt, against the test server: each window appears from its entry, its closing
// button closes it and the main window is there again.
#include "vrkprog.h"

namespace {

class VrkOpen : public vrkprog::SignedOnVrk {
protected:
    // The pulldown labelled pulldown, then its entry with that resource name.
    void menu(const char *pulldown, const char *entry)
    {
        vrktest::UiTree t;
        ASSERT_NE(mainWindow(t), nullptr) << err();
        ASSERT_TRUE(click(t.withLabel(pulldown)));
        ASSERT_TRUE(click(waitFor(t, [&](const vrktest::UiTree &tr) {
            for (const vrktest::UiWidget *w : tr.byPath(entry))
                if (w->visible) return w;
            return static_cast<const vrktest::UiWidget *>(nullptr);
        })));
    }
    // A visible widget of any shell whose label holds text.
    const vrktest::UiWidget *labelled(vrktest::UiTree &t, const std::string &text)
    {
        return waitFor(t, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            for (const vrktest::UiWidget &w : tr.widgets)
                if (w.visible && w.label().find(text) != std::string::npos) return &w;
            return nullptr;
        });
    }
    size_t sent(const std::string &verb) const
    {
        size_t n = 0;
        for (const std::string &v : clientVerbs()) n += v == verb;
        return n;
    }
};

TEST_F(VrkOpen, EachEntryOpensItsWindowAndItsButtonBringsTheMainWindowBack)
{
    struct Case {
        const char *pulldown, *entry;
        std::string shown;  // the window's title, or a text of the box
        bool titled;        // shown is a title
        std::string button; // the button that closes it
        const char *verb;   // a verb the opening sends, or null
    };
    const Case cases[] = {
        {"[15229]", "res1014", "[15130]", true, "[15132]", "PSQry"},
        {"[15229]", "res1015", "[15880]", true, "[15884]", "FSQry"},
        {"[15223]", "res1046", "[5147]", false, "[15641]", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        const size_t before = c.verb ? sent(c.verb) : 0;
        menu(c.pulldown, c.entry);
        vrktest::UiTree t;
        const vrktest::UiWidget *button = nullptr;
        if (c.titled) {
            ASSERT_NE(waitFor(t, [&](const vrktest::UiTree &tr) { return shellTitled(tr, c.shown); }), nullptr)
                << err();
            button = waitButton(t, c.shown, c.button);
        } else {
            const vrktest::UiWidget *text = labelled(t, c.shown);
            ASSERT_NE(text, nullptr) << err();
            // The next poll replaces the tree the text lives in: keep its shell's name.
            const std::string shell = text->shell;
            button = waitFor(t, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
                for (const vrktest::UiWidget &w : tr.widgets)
                    if (w.visible && w.shell == shell && w.cls == "XmPushButton" && w.label() == c.button) return &w;
                return nullptr;
            });
        }
        if (c.verb) { EXPECT_GT(sent(c.verb), before); }
        ASSERT_TRUE(click(button)) << c.button;
        if (c.titled) {
            bool gone = false;
            for (int i = 0; i < 100 && !gone; ++i) {
                t = tree();
                gone = !shellTitled(t, c.shown);
                if (!gone) usleep(50000);
            }
            EXPECT_TRUE(gone);
        }
        ASSERT_NE(mainWindow(t), nullptr) << err();
    }
}

} // namespace
