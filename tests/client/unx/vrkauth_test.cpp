// The vrk program's access rules window and set-user dialog against the test server, driven as a user drives
// them: Utilities > Access rules lists what AuthQry answers; Add takes a rule, a second Add of the same rule
// is refused with its message; OK sends AuthDef and AuthDel, Cancel nothing; Utilities > Access another node
// sets the node whose data is shown, Myself goes back to the own node, and the rules stay the own node's.
#include "vrkprog.h"

namespace {

class VrkAuth : public vrkprog::SignedOnVrk {
protected:
    const std::string title = "[15843]";

    // Utilities > the entry with that resource name.
    void menu(const char *entry)
    {
        vrktest::UiTree t;
        ASSERT_NE(mainWindow(t), nullptr) << err();
        ASSERT_TRUE(click(t.withLabel("[15229]")));
        ASSERT_TRUE(click(waitFor(t, [&](const vrktest::UiTree &tr) {
            for (const vrktest::UiWidget *w : tr.byPath(entry))
                if (w->visible) return w;
            return static_cast<const vrktest::UiWidget *>(nullptr);
        })));
    }
    const vrktest::UiWidget *field(vrktest::UiTree &t, const std::string &window, const std::string &name)
    {
        return waitInWindow(t, window, [&](const vrktest::UiWidget &w) {
            return w.name() == name && (w.cls == "XmTextField" || w.cls == "XmText");
        });
    }
    // Replaces a text field's text as a user does: click, clear, type.
    void typeInto(const std::string &window, const std::string &name, const std::string &text)
    {
        vrktest::UiTree t;
        const vrktest::UiWidget *f = field(t, window, name);
        ASSERT_NE(f, nullptr) << name;
        ASSERT_TRUE(click(f));
        ASSERT_TRUE(session->key({"End"}));
        for (size_t i = 0; i < f->value().size(); ++i) ASSERT_TRUE(session->key({"BackSpace"}));
        if (!text.empty()) { ASSERT_TRUE(session->type(text)); }
    }
    void press(const std::string &window, const std::string &label)
    {
        vrktest::UiTree t;
        ASSERT_TRUE(click(waitButton(t, window, label))) << label;
    }
    // The rows of the rule view once the test accepts them.
    std::vector<std::string> rows(const std::function<bool(const std::vector<std::string> &)> &until)
    {
        vrktest::UiTree t;
        const vrktest::UiWidget *view = waitInWindow(
            t, title, [&](const vrktest::UiWidget &w) { return w.has("selected") && until(w.rows); });
        return view ? view->rows : std::vector<std::string>{"(no rule view)"};
    }
    // A press on the first cell, near the top of the cell area.
    void clickFirstRule()
    {
        vrktest::UiTree t;
        const vrktest::UiWidget *view = waitInWindow(
            t, title, [](const vrktest::UiWidget &w) { return w.has("selected") && !w.rows.empty(); });
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(session->click(view->x + 20, view->y + 6));
        usleep(150000);
    }
    void openRules()
    {
        menu("res1012");
        vrktest::UiTree t;
        ASSERT_NE(waitFor(t, [&](const vrktest::UiTree &tr) { return shellTitled(tr, title); }), nullptr);
    }
    std::vector<std::string> logged(const std::string &verb) const
    {
        std::vector<std::string> out;
        for (const std::string &l : server.verbLog())
            if (l.find(" in ") != std::string::npos && l.find(" " + verb + " ") != std::string::npos) out.push_back(l);
        return out;
    }
    bool closed()
    {
        vrktest::UiTree t;
        for (int i = 0; i < 100; ++i) {
            t = tree();
            if (!shellTitled(t, title)) return true;
            usleep(50000);
        }
        return false;
    }
};

auto count(size_t n)
{
    return [n](const std::vector<std::string> &r) { return r.size() == n; };
}

TEST_F(VrkAuth, RulesAreAddedRefusedTwiceWrittenOnOkAndLeftOnCancel)
{
    openRules();
    EXPECT_EQ(rows(count(0)), std::vector<std::string>{});
    EXPECT_EQ(logged("AuthQry").size(), 1u);

    // A rule for every object of the node: no path, no file name.
    typeInto(title, "res2302", "NODE2");
    press(title, "[15840]");
    EXPECT_EQ(rows(count(1)), std::vector<std::string>{"[15838]|NODE2|*|*|*"});

    // The same rule again: the list's message, and still one rule.
    press(title, "[15840]");
    vrktest::UiTree t;
    const vrktest::UiWidget *box = waitFor(t, [](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
        for (const vrktest::UiWidget &w : tr.widgets)
            if (w.visible && w.label().find("15790") != std::string::npos) return &w;
        return nullptr;
    });
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(click(waitInWindow(t, "[15322]", [](const vrktest::UiWidget &w) { return w.label() == "[15641]"; })));
    EXPECT_EQ(rows(count(1)).size(), 1u);
    EXPECT_TRUE(logged("AuthDef").empty()) << "nothing is sent before OK";

    press(title, "[15830]");
    ASSERT_TRUE(closed());
    const auto defined = logged("AuthDef");
    ASSERT_EQ(defined.size(), 1u);
    EXPECT_NE(defined[0].find("node=NODE2"), std::string::npos) << defined[0];
    EXPECT_NE(defined[0].find(" fs=0 "), std::string::npos) << "every file space: " << defined[0];

    // Reopened, the rule comes from the server; deleting it and cancelling removes nothing.
    openRules();
    ASSERT_EQ(rows(count(1)), std::vector<std::string>{"[15838]|NODE2|*|*|*"});
    EXPECT_EQ(logged("AuthQry").size(), 2u);
    press(title, "[15842]");
    EXPECT_EQ(rows(count(1)).size(), 1u) << "Delete without a highlighted rule does nothing";
    clickFirstRule();
    {
        vrktest::UiTree tr;
        const vrktest::UiWidget *node = nullptr;
        ASSERT_NE(waitInWindow(tr, title, [](const vrktest::UiWidget &w) { return w.get("selected") == "0"; }),
                  nullptr);
        node = field(tr, title, "res2302");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->value(), "NODE2") << "the highlighted rule fills the fields";
    }
    press(title, "[15842]");
    EXPECT_EQ(rows(count(0)), std::vector<std::string>{});
    press(title, "[15831]");
    ASSERT_TRUE(closed());
    EXPECT_TRUE(logged("AuthDel").empty());

    openRules();
    ASSERT_EQ(rows(count(1)).size(), 1u) << "Cancel kept the rule on the server";
    clickFirstRule();
    press(title, "[15842]");
    EXPECT_EQ(rows(count(0)), std::vector<std::string>{});
    press(title, "[15830]");
    ASSERT_TRUE(closed());
    EXPECT_EQ(logged("AuthDel").size(), 1u);

    // The column widths are kept in characters when the program ends.
    vrktest::UiTree m;
    ASSERT_TRUE(closeWithAltF4(mainWindow(m)));
    ASSERT_TRUE(waitExit());
    EXPECT_NE(settings().find("AuthorisationWindow.Node.Width=25"), std::string::npos) << settings();
    EXPECT_NE(settings().find("AuthorisationWindow.ActionType.Width=14"), std::string::npos);
}

TEST_F(VrkAuth, SetUserShowsAnotherNodeAndMyselfComesBack)
{
    menu("res1013");
    const std::string dialog = "[15050]";
    typeInto(dialog, "res2401", "OTHER");
    typeInto(dialog, "res2402", "someone");
    press(dialog, "[15057]");
    vrktest::UiTree t;
    ASSERT_NE(mainWindow(t), nullptr);

    // The rules of the own node: a rule for /nosuch is checked against NODE1's file spaces, where there is none.
    openRules();
    typeInto(title, "res2302", "NODE2");
    typeInto(title, "res2304", "/nosuch");
    press(title, "[15840]");
    const vrktest::UiWidget *box = waitFor(t, [](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
        for (const vrktest::UiWidget &w : tr.widgets)
            if (w.visible && w.label().find("15791") != std::string::npos) return &w;
        return nullptr;
    });
    ASSERT_NE(box, nullptr);
    for (const std::string &l : logged("FSQry")) EXPECT_EQ(l.find("OTHER"), std::string::npos) << l;

    // The dialog opens with the node now shown; Myself returns to the own node.
    ASSERT_TRUE(click(waitInWindow(t, "[15322]", [](const vrktest::UiWidget &w) { return w.label() == "[15641]"; })));
    press(title, "[15831]");
    ASSERT_TRUE(closed());
    menu("res1013");
    const vrktest::UiWidget *node = field(t, dialog, "res2401");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->value(), "OTHER");
    press(dialog, "[15056]");
    menu("res1013");
    node = field(t, dialog, "res2401");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->value(), "NODE1");
    press(dialog, "[15055]");
}

} // namespace
