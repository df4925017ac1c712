// The set-user dialog under mwm, answered as a user does: Set hands back what was typed, a name of 70
// characters cut to 63; Myself answers 140 and Cancel 101, both leaving the caller's names as they were.
#include "wintest.h"
#include "client/unx/dauthwin.h"
#include <cstring>

namespace {

class SetUserTest : public wintest::WinTest {
protected:
    // Runs the dialog while the user types into the node field (after clearing it) and presses the button.
    int run(char *node, char *user, const std::string &typed, const std::string &button)
    {
        int rc = -1;
        const size_t shown = strlen(node);
        const int status = whileModal(
            [&] { rc = DSetUser::ciDoSetUser(node, user, nullptr, nullptr); },
            [&](const std::string &socket) {
                vrktest::UiTree t;
                const vrktest::UiWidget *field = find(t, socket, [](const vrktest::UiTree &tr) {
                    for (const vrktest::UiWidget *w : tr.byPath("res2401"))
                        if (w->visible && w->cls == "XmTextField") return w;
                    return static_cast<const vrktest::UiWidget *>(nullptr);
                });
                if (childClick(field)) return 2;
                session->key({"End"});
                for (size_t i = 0; i < shown; ++i) session->key({"BackSpace"});
                if (!typed.empty()) session->type(typed);
                return childClick(find(t, socket, [&](const vrktest::UiTree &tr) { return tr.withLabel(button); }));
            });
        EXPECT_EQ(status, 0);
        return rc;
    }
};

} // namespace

TEST_F(SetUserTest, SetMyselfAndCancel)
{
    char node[64] = "NODE1", user[64] = "joe";
    EXPECT_EQ(run(node, user, std::string(70, 'N'), "[15057]"), 0);
    EXPECT_EQ(std::string(node), std::string(63, 'N')) << "cut to 63 characters";
    EXPECT_STREQ(user, "joe");

    strcpy(node, "NODE1");
    EXPECT_EQ(run(node, user, "OTHER", "[15056]"), 140);
    EXPECT_STREQ(node, "NODE1") << "Myself leaves the names";
    EXPECT_EQ(run(node, user, "OTHER", "[15055]"), 101);
    EXPECT_STREQ(node, "NODE1") << "Cancel leaves the names";
}
