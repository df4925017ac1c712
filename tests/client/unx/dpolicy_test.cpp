// The policy information window under mwm with its controller against the test server: the header values,
// the default class chosen in the class menu with its copy groups listed (unlimited values in words), another
// class picked from the menu by the pointer, and Close, after which the controller has let the window go; the
// window manager's close (Alt+F4) does the same.
#include "wintest.h"
#include "client/comgui/dcginform.h"
#include "client/comgui/dcgmcc.h"
#include "client/unx/dpolicy.h"
#include "tests/client/comgui/ctlfixture.h"
#include "tests/support/srvsession.h"
#include <algorithm>

namespace {

using vrktest::UiTree;
using vrktest::UiWidget;

class RecordingOwner : public DcgBaseController {
public:
    std::vector<unsigned short> informs;
    int32_t cgListenToInforms(unsigned short inform, void *) override
    {
        informs.push_back(inform);
        return 0;
    }
};

class PolicyWindowTest : public srvsession::ServerSession {
protected:
    wintest::World *world = nullptr;
    ctlfixture::BoxRecorder boxes;

    std::string moreInit() const override
    {
        return "DEFINE DOMAIN STANDARD\n"
               "DEFINE POLICYSET STANDARD STANDARD\n"
               "DEFINE MGMTCLASS STANDARD STANDARD STANDARD\n"
               "DEFINE COPYGROUP STANDARD STANDARD STANDARD\n"
               "ASSIGN DEFMGMTCLASS STANDARD STANDARD STANDARD\n"
               "DEFINE COPYGROUP STANDARD STANDARD STANDARD TYPE ARCHIVE RETVER NOLIMIT\n"
               "DEFINE MGMTCLASS STANDARD STANDARD BACKONLY DESCRIPTION \"backup only\"\n"
               "DEFINE COPYGROUP STANDARD STANDARD BACKONLY VEREXISTS NOLIMIT VERDELETED 3 RETEXTRA NOLIMIT "
               "RETONLY 60 DESTINATION OTHERPOOL\n"
               "ACTIVATE POLICYSET STANDARD STANDARD\n";
    }
    void SetUp() override
    {
        if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (tools/install-deps)";
        world = &wintest::world();
        if (!world->session->ok()) GTEST_SKIP() << world->session->problem();
        ASSERT_NE(world->app, nullptr);
        ServerSession::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(CheckSession(sess, 1), 0) << messages.errorLog();
        dcgViews.createPolicyInfo = [](MotifComponent *p, MotifComponent *s) -> DcgPolicyView * {
            return DPolicyInfo::ciCreatePolicyInfo(p, s);
        };
        dcgViews.destroyPolicyInfo = [](DcgPolicyView *w) { delete w; };
    }
    void TearDown() override
    {
        if (world && world->app) pump();
        ServerSession::TearDown();
    }
    void pump() const { vrktest::pumpApplication(world->app); }
    UiTree tree() const
    {
        MotifApplication *a = world->app;
        return vrktest::uiTree(world->hookSocket, [a] { vrktest::pumpApplication(a); });
    }
    // The widgets of the policy window once its list shows a row that holds the text.
    UiTree waitForRow(const std::string &text)
    {
        UiTree t;
        for (int i = 0; i < 200; ++i) {
            t = tree();
            for (const UiWidget &w : t.widgets)
                for (const std::string &r : w.rows)
                    if (w.visible && r.find(text) != std::string::npos) return t;
            vrktest::XSession::settle([this] { pump(); }, 50);
        }
        return t;
    }
    static const UiWidget *named(const UiTree &t, const std::string &name)
    {
        for (const UiWidget &w : t.widgets)
            if (w.visible && w.name() == name) return &w;
        return nullptr;
    }
    static bool hasRow(const UiTree &t, const std::string &row)
    {
        for (const UiWidget &w : t.widgets)
            if (w.visible && std::find(w.rows.begin(), w.rows.end(), row) != w.rows.end()) return true;
        return false;
    }
    bool click(const UiWidget *w)
    {
        bool ok = w && world->session->click(w->centreX(), w->centreY(), 1, [this] { pump(); });
        vrktest::XSession::settle([this] { pump(); }, 300);
        return ok;
    }
};

TEST_F(PolicyWindowTest, TheDefaultClassIsShownAndAnotherIsPickedFromTheMenu)
{
    RecordingOwner owner;
    DcgMgmtClassController c(&owner, nullptr, nullptr, sess);
    ASSERT_EQ(c.cgListenToInforms(INFORM_OPEN, nullptr), 0);
    ASSERT_NE(c.window, nullptr);

    // Placed by the window manager before anything is read of where its widgets are.
    ASSERT_TRUE(world->session->waitForWindow("Policy information", [this] { pump(); }));
    vrktest::XSession::settle([this] { pump(); }, 300);

    // The default class, its backup group and an archive group kept without limit.
    UiTree t = waitForRow("Keep archive copies");
    EXPECT_TRUE(hasRow(t, "Management class | STANDARD"));
    EXPECT_TRUE(hasRow(t, "Keep archive copies | No limit"));
    const UiWidget *menu = named(t, "res2506");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->value(), "STANDARD");
    EXPECT_NE(t.withLabel("STANDARD"), nullptr); // the domain, the policy set and the default class values
    std::vector<std::string> serverLines = server.sessionLog(1);
    EXPECT_TRUE(std::any_of(serverLines.begin(), serverLines.end(), [](const std::string &l) {
        return l.rfind("in ", 0) == 0 && l.find(" PSQry") != std::string::npos;
    }));

    // Another class picked by the pointer: its lines replace the default's.
    const UiWidget *cascade = nullptr;
    for (const UiWidget &w : t.widgets)
        if (w.visible && w.label() == "STANDARD" && w.path.find("res2506/") != std::string::npos) cascade = &w;
    ASSERT_NE(cascade, nullptr);
    // Pressed on the option button, the options show; released on one, it is chosen.
    auto step = [this](const std::vector<std::string> &args) {
        bool ok = world->session->xdotool(args, nullptr, [this] { pump(); }) == 0;
        vrktest::XSession::settle([this] { pump(); }, 300);
        return ok;
    };
    ASSERT_TRUE(step({"mousemove", std::to_string(cascade->centreX()), std::to_string(cascade->centreY())}));
    ASSERT_TRUE(step({"mousedown", "1"}));
    t = tree();
    const UiWidget *entry = t.withLabel("BACKONLY");
    if (entry) step({"mousemove", std::to_string(entry->centreX()), std::to_string(entry->centreY())});
    ASSERT_TRUE(step({"mouseup", "1"}));
    ASSERT_NE(entry, nullptr);
    t = waitForRow("backup only");
    EXPECT_TRUE(hasRow(t, "Versions while the file exists | No limit"));
    EXPECT_TRUE(hasRow(t, "Versions after the file is deleted | 3 versions"));
    EXPECT_FALSE(hasRow(t, "Keep archive copies | No limit"));

    // Close: the controller removes the window and tells its owner.
    ASSERT_TRUE(click(named(t, "res1041")));
    EXPECT_EQ(c.window, nullptr);
    EXPECT_EQ(owner.informs, (std::vector<unsigned short>{INFORM_POLICY_CLOSED}));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PolicyWindowTest, TheWindowManagersCloseClosesLikeTheButton)
{
    RecordingOwner owner;
    DcgMgmtClassController c(&owner, nullptr, nullptr, sess);
    ASSERT_EQ(c.cgListenToInforms(INFORM_OPEN, nullptr), 0);
    ASSERT_NE(c.window, nullptr);
    ASSERT_TRUE(world->session->waitForWindow("Policy information", [this] { pump(); }));
    UiTree t = waitForRow("Keep archive copies");
    // The user brings the window to the front with a click on one of its texts, and presses Alt+F4.
    const UiWidget *text = nullptr;
    for (const UiWidget &w : t.widgets)
        if (w.visible && w.cls == "XmLabel" && w.label() == "STANDARD" && w.path.find("res2506") == std::string::npos)
            text = &w;
    ASSERT_TRUE(click(text));
    ASSERT_TRUE(world->session->key({"alt+F4"}, [this] { pump(); }));
    vrktest::XSession::settle([this] { pump(); }, 300);
    EXPECT_EQ(c.window, nullptr);
    EXPECT_EQ(owner.informs, (std::vector<unsigned short>{INFORM_POLICY_CLOSED}));
    EXPECT_TRUE(world->session->waitForNoWindow("Policy information", [this] { pump(); }));
}

} // namespace
