// The sign-on dialogs of the vrk program against the test server under mwm: the node's password asked for at
// the start (and the start given up), the password changed from the menu and then used by the next start, an
// expired password replaced at the start, an unknown node registered, the connection information, and a
// server that cannot be reached.
#include "vrkprog.h"
#include <algorithm>
#include <pwd.h>

namespace {

class VrkSignOn : public vrkprog::VrkProgram {
protected:
    // A visible widget of the window titled title whose name path ends with tail (the nth of them).
    const vrktest::UiWidget *waitNamed(vrktest::UiTree &t, const std::string &title, const std::string &tail,
                                       size_t nth = 0)
    {
        return waitFor(t, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            const vrktest::UiWidget *shell = shellTitled(tr, title);
            if (!shell) return nullptr;
            size_t seen = 0;
            for (const vrktest::UiWidget *w : tr.byPath(tail))
                if (w->shell == shell->shell && w->visible && w->cls.find("Text") != std::string::npos && seen++ == nth)
                    return w;
            return nullptr;
        });
    }
    // Clicks into the text field, removes what it holds and types the text.
    bool typeInto(const vrktest::UiWidget *field, const std::string &text)
    {
        std::vector<std::string> keys = {"End"};
        keys.insert(keys.end(), 24, "BackSpace");
        return click(field) && session->key(keys) && session->type(text);
    }
    // The message box that shows message number n; its OK closes it.
    bool acknowledge(int n)
    {
        vrktest::UiTree t;
        const std::string tag = "[" + std::to_string(n);
        const vrktest::UiWidget *text = waitInWindow(
            t, "[15322]", [&](const vrktest::UiWidget &w) { return w.label().find(tag) != std::string::npos; });
        if (!text) return false;
        return click(waitButton(t, "[15322]", "[15641]"));
    }
    // Opens the main window's pulldown labelled menu and clicks its entry of that name.
    bool chooseFromMenu(vrktest::UiTree &t, const std::string &menu, const std::string &entryName)
    {
        if (!click(t.withLabel(menu))) return false;
        return click(waitFor(t, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            for (const vrktest::UiWidget *w : tr.byPath(entryName))
                if (w->visible) return w;
            return nullptr;
        }));
    }
    int count(const std::string &verb) const
    {
        std::vector<std::string> verbs = clientVerbs();
        return static_cast<int>(std::count(verbs.begin(), verbs.end(), verb));
    }
    std::string verbLine(const std::string &verb) const
    {
        for (const std::string &line : server.verbLog())
            if (line.find(" in ") != std::string::npos && line.find(" " + verb + " ") != std::string::npos) return line;
        return "";
    }
    void closeMainWindow()
    {
        vrktest::UiTree t;
        ASSERT_TRUE(closeWithAltF4(mainWindow(t)));
        ASSERT_TRUE(waitExit());
        EXPECT_EQ(exitCode(), 0);
    }
};

} // namespace

TEST_F(VrkSignOn, APromptedPasswordIsTypedIntoTheLoginDialog)
{
    startServer();
    start({});
    vrktest::UiTree t;
    const vrktest::UiWidget *password = waitNamed(t, "[15340]", "res2004");
    ASSERT_NE(password, nullptr) << err();
    const vrktest::UiWidget *user = waitNamed(t, "[15340]", "res2002");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->value(), "NODE1");
    EXPECT_FALSE(anySession());

    // The focus is in the password field: typing without a click lands there, one '*' a character.
    ASSERT_TRUE(session->type("secret1"));
    password = waitFor(t, [](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
        for (const vrktest::UiWidget *w : tr.byPath("res2004"))
            if (w->visible && w->value() == "*******") return w;
        return nullptr;
    });
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(waitNamed(t, "[15340]", "res2002")->value(), "NODE1");
    ASSERT_TRUE(click(waitButton(t, "[15340]", "[15346]")));

    ASSERT_NE(mainWindow(t), nullptr) << err();
    EXPECT_EQ(count("SignOn"), 1);
    EXPECT_GE(count("SignOnAuth"), 1);
    EXPECT_EQ(err().find("secret1"), std::string::npos);
    closeMainWindow();
}

TEST_F(VrkSignOn, CancellingTheLoginDialogEndsTheStartWithoutASession)
{
    startServer();
    start({});
    vrktest::UiTree t;
    ASSERT_NE(waitNamed(t, "[15340]", "res2004"), nullptr) << err();
    ASSERT_TRUE(click(waitButton(t, "[15340]", "[15345]")));
    // The start reports that it was stopped, then the program ends.
    ASSERT_TRUE(acknowledge(5053)) << err();
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(exitCode(), 0);
    EXPECT_FALSE(anySession());
}

// A server that cannot be reached is named with its address, its port and the system's reason before the
// general message, as vrkc names it.
TEST_F(VrkSignOn, AServerThatCannotBeReachedIsNamedWithAddressPortAndReason)
{
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    const std::string where = "[22470 127.0.0.1 " + std::to_string(port) + " Connection refused]";
    const vrktest::UiWidget *line = waitInWindow(
        t, "[15322]", [&](const vrktest::UiWidget &w) { return w.label().find("[5101]") != std::string::npos; });
    ASSERT_NE(line, nullptr) << err();
    // The box shows its text a line to a label.
    std::string shown;
    for (const vrktest::UiWidget &w : t.widgets)
        if (w.shell == line->shell && w.cls == "XmLabel") shown += w.label() + "\n";
    EXPECT_NE(shown.find(where), std::string::npos) << shown;
    EXPECT_LT(shown.find(where), shown.find("[5101]")) << shown;
    ASSERT_TRUE(click(waitButton(t, "[15322]", "[15641]")));
}

TEST_F(VrkSignOn, APasswordChangedFromTheMenuIsCheckedSentAndUsedNextTime)
{
    startServer();
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    ASSERT_NE(mainWindow(t), nullptr) << err();
    ASSERT_TRUE(chooseFromMenu(t, "[15229]", "res1011"));
    const vrktest::UiWidget *old = waitNamed(t, "[15302]", "res2201");
    ASSERT_NE(old, nullptr) << err();

    // The focus starts in the old password's field. Each refused attempt leaves the dialog open.
    struct Attempt {
        std::string field, text;
        int refusal; // the warning's message, 0 for none
    } attempts[] = {
        {"", "secret1", 5144},       // no new password
        {"res2202", "newpw1", 5009}, // no confirmation
        {"res2203", "newpw2", 5009}, // a different one
        {"res2203", "NewPw1", 0},    // the same one in other letters
    };
    ASSERT_TRUE(session->type("secret1"));
    for (const Attempt &a : attempts) {
        if (!a.field.empty()) { ASSERT_TRUE(typeInto(waitNamed(t, "[15302]", a.field), a.text)) << a.text; }
        ASSERT_TRUE(click(waitButton(t, "[15302]", "[15300]"))) << a.text;
        if (!a.refusal) break;
        ASSERT_TRUE(acknowledge(a.refusal)) << a.text;
        EXPECT_NE(waitNamed(t, "[15302]", "res2201"), nullptr) << a.text;
        EXPECT_EQ(count("VerUpd"), 0) << a.text;
    }
    ASSERT_TRUE(acknowledge(5143)) << err();
    EXPECT_EQ(count("VerUpd"), 1);
    EXPECT_NE(verbLine("VerUpd").find("new=6"), std::string::npos) << verbLine("VerUpd");
    ASSERT_NE(mainWindow(t), nullptr);
    closeMainWindow();

    // The next start signs on with the new password, typed in any letters.
    start({"-PASSWORD=newpw1"});
    ASSERT_NE(mainWindow(t), nullptr) << err();
    EXPECT_GE(count("OptQry"), 1);
    closeMainWindow();
}

TEST_F(VrkSignOn, AnExpiredPasswordIsReplacedAtTheStart)
{
    startServer("EXPIRE NODE NODE1\n");
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    ASSERT_NE(waitNamed(t, "[15302]", "res2201"), nullptr) << err();
    // The expired password's explanation, not the one of a change the user asked for.
    EXPECT_NE(t.withLabel("[15303]"), nullptr);
    EXPECT_EQ(t.withLabel("[15302]"), nullptr);
    ASSERT_TRUE(session->type("secret1"));
    ASSERT_TRUE(typeInto(waitNamed(t, "[15302]", "res2202"), "fresh22"));
    ASSERT_TRUE(typeInto(waitNamed(t, "[15302]", "res2203"), "fresh22"));
    ASSERT_TRUE(click(waitButton(t, "[15302]", "[15300]")));
    ASSERT_TRUE(acknowledge(5143)) << err();
    ASSERT_NE(mainWindow(t), nullptr) << err();
    EXPECT_EQ(count("VerUpd"), 1);
    closeMainWindow();
}

TEST_F(VrkSignOn, AnUnknownNodeRegistersWithItsContact)
{
    startServer("SET REGISTRATION OPEN\n");
    nodeName = "newnode";
    writeOptions();
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    const vrktest::UiWidget *contact = waitNamed(t, "[15860]", "res2801");
    ASSERT_NE(contact, nullptr) << err();
    EXPECT_NE(t.withLabel("NEWNODE"), nullptr);
    // Empty passwords are refused and the dialog stays.
    ASSERT_TRUE(session->type("Jo Smith room 12"));
    ASSERT_TRUE(click(waitButton(t, "[15860]", "[15866]")));
    ASSERT_TRUE(acknowledge(5144));
    ASSERT_TRUE(typeInto(waitNamed(t, "[15860]", "res2802", 0), "regpw1"));
    ASSERT_TRUE(typeInto(waitNamed(t, "[15860]", "res2802", 1), "REGPW1"));
    ASSERT_TRUE(click(waitButton(t, "[15860]", "[15866]")));
    ASSERT_NE(mainWindow(t), nullptr) << err();
    std::string line = verbLine("OpenReg");
    EXPECT_NE(line.find("password=6"), std::string::npos) << line;
    EXPECT_NE(line.find("contact=Jo\\x20Smith\\x20room\\x2012"), std::string::npos) << line;
    closeMainWindow();
}

TEST_F(VrkSignOn, TheConnectionInformationShowsTheServerAndTheOwner)
{
    startServer("SET SERVERNAME TESTSRV9\nSET LEVEL 3.1.2.1\n");
    start({"-PASSWORD=secret1"});
    vrktest::UiTree t;
    ASSERT_NE(mainWindow(t), nullptr) << err();
    ASSERT_TRUE(chooseFromMenu(t, "[15220]", "res1045"));
    const vrktest::UiWidget *close = waitButton(t, "[15121]", "[15122]");
    ASSERT_NE(close, nullptr) << err();
    // The value column, top to bottom.
    std::vector<std::string> values;
    for (const vrktest::UiWidget &w : t.widgets)
        if (w.shell == close->shell && w.cls == "XmLabel" && w.visible && !w.has("icon") &&
            w.name().rfind("res37", 0) == 0 && w.get("label").rfind("[151", 0) != 0)
            values.push_back(w.label());
    std::string shown;
    for (const std::string &v : values) shown += v + "|";
    ASSERT_EQ(values.size(), 10u) << shown;
    EXPECT_EQ(values[0], "TESTSRV9");
    EXPECT_EQ(values[2], "[11371 3 1 2 1]");
    EXPECT_EQ(values[6], "NODE1");
    // The super-user signs on without an owner, which is shown as "root".
    const passwd *me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(values[7], me->pw_name);
    ASSERT_TRUE(click(close));
    ASSERT_TRUE(session->waitForNoWindow("\\[15121\\]"));
    closeMainWindow();
}
