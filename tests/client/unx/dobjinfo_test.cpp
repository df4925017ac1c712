// The object information window under mwm: the empty state, a file whose owner and group have no entry in
// the system's databases (shown as numbers), the name shown without its leading "/" (but "/" as it is), the
// icon of each kind of node, and Close, also through the window manager (Alt+F4).
#include "wintest.h"
#include "client/comgui/dcgfstree.h"
#include "client/unx/dobjinfo.h"
#include "common/fio/fioattr.h"

namespace {

class ObjInfoTest : public wintest::WinTest {
protected:
    DObjInformation *window = nullptr;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        window = DObjInformation::ciCreateObjInformation(app, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(session->waitForWindow("\\[15361\\]", pump()));
    }
    void TearDown() override
    {
        delete window;
        WinTest::TearDown();
    }
    // Value lines 0 to 10 and the icon as the hook shows them.
    std::vector<std::string> shown(std::string *icon)
    {
        settle();
        vrktest::UiTree t = tree();
        std::vector<std::string> out;
        for (int i = 0; i <= 10; ++i) {
            const vrktest::UiWidget *w = inShell(t, shellTitled(t, "[15361]")->shell, "right" + std::to_string(i));
            out.push_back(w ? w->label() : "(missing)");
        }
        const vrktest::UiWidget *i = inShell(t, shellTitled(t, "[15361]")->shell, "InfoIcon");
        *icon = i ? i->get("icon") : "(missing)";
        return out;
    }
};

} // namespace

TEST_F(ObjInfoTest, EachKindOfNodeAndTheEmptyState)
{
    std::string icon;
    window->ciSetData(nullptr, nullptr, nullptr);
    EXPECT_EQ(shown(&icon), std::vector<std::string>(11, "-"));
    EXPECT_EQ(icon, "info32");

    Attrib attrib{};
    attrib.plat.uid = 54321; // no such user or group on a test machine
    attrib.plat.gid = 54322;
    attrib.plat.ctime = 86400 * 365;
    const struct {
        uint8_t type;
        const char *name, *shownName, *icon;
        bool ownValues;
    } cases[] = {
        {3, "/notes.txt", "notes.txt", "file32", true}, {2, "/", "/", "qumfld32", true},
        {1, "/home", "home", "drive32", false},         {6, "net", "net", "netwrk32", false},
        {7, "ALPHA", "ALPHA", "descrp32", false},       {5, "cd", "cd", "drive32", false},
    };
    for (const auto &c : cases) {
        DcgVolumeNode node{}; // large enough for every kind
        node.type = c.type;
        node.name = const_cast<char *>(c.name);
        node.attrib = c.type <= 3 ? &attrib : nullptr;
        window->ciSetData(&node, nullptr, nullptr);
        const auto values = shown(&icon);
        EXPECT_EQ(values[0], c.shownName) << c.name;
        EXPECT_EQ(icon, c.icon) << c.name;
        EXPECT_EQ(values[9], c.ownValues ? "54321" : "-") << c.name;
        EXPECT_EQ(values[10], c.ownValues ? "54322" : "-") << c.name;
        EXPECT_EQ(values[6] != "-", c.ownValues) << c.name << ": the change time";
        EXPECT_EQ(window->volume, c.type == 1 ? 1 : 0) << c.name;
    }

    vrktest::UiTree t = tree();
    ASSERT_TRUE(clickAt(inShell(t, shellTitled(t, "[15361]")->shell, "res1041")));
    EXPECT_TRUE(session->waitForNoWindow("\\[15361\\]", pump()));
}

TEST_F(ObjInfoTest, TheWindowManagersCloseClosesLikeTheButton)
{
    window->ciSetData(nullptr, nullptr, nullptr);
    vrktest::UiTree t = tree();
    const vrktest::UiWidget *shell = shellTitled(t, "[15361]");
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(clickAt(inShell(t, shell->shell, "right0")));
    ASSERT_TRUE(session->key({"alt+F4"}, pump()));
    EXPECT_TRUE(session->waitForNoWindow("\\[15361\\]", pump())) << "Alt+F4 closes the window";
    EXPECT_FALSE(window->isManaged());
}
