// The restore prompts under mwm, answered through real clicks: the object-exists prompt in both variants with
// and without apply-to-all, the media-mount prompt with the choices its caller offers, and the
// restartable-sessions prompt whose restart and delete act on exactly one highlighted session.
#include "wintest.h"
#include "client/comgui/dcgoprec.h"
#include "client/unx/dprompts.h"
#include "common/ut/linklist.h"

namespace {

using vrktest::UiTree;
using vrktest::UiWidget;

class PromptTest : public wintest::WinTest {};

TEST_F(PromptTest, ObjectExistsAnswersByButtonAndApplyToAll)
{
    // Each case pairs a button and the toggle's state with the reply expected: [15589] with the
    // toggle off gives 141, [15588] with it on gives 905. [15590] gives 101 even with the toggle
    // on.
    struct Case {
        vrBool_t denied;
        bool toAll;
        const char *button;
        int reply;
    } const cases[] = {
        {bFalse, false, "[15589]", 141}, {bFalse, true, "[15588]", 905}, {bFalse, true, "[15590]", 101},
        {bTrue, true, "[15595]", 904},   {bTrue, false, "[15594]", 142},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        const std::string title = c.denied == bTrue ? "[15592]" : "[15581]";
        // No case expects -1, so a prompt that never returned its answer cannot pass as a reply.
        int reply = -1;
        int driven = whileModal(
            [&] {
                reply = DFileExistsDialog::ciDoFileExists("//home/a.txt", "//home/a.txt", "01/02/2026", "12",
                                                          "/home/a.txt", "01/01/2026", "10", c.denied, nullptr,
                                                          nullptr);
            },
            [&](const std::string &socket) {
                UiTree t;
                const UiWidget *shell = shellShowing(t, socket, title, c.button);
                if (!shell) return 20;
                // A name stored with two leading slashes is shown with one; the toggle starts off.
                if (!labelledIn(t, shell, "/home/a.txt")) return 21;
                const UiWidget *toggle = labelledIn(t, shell, "[15591]", "XmToggleButton");
                if (!toggle || toggle->value() != "0") return 22;
                if (c.denied == bTrue && !labelledIn(t, shell, "[15593]")) return 23;
                std::vector<std::string> clicks;
                // The toggle has to be clicked first, because the button ends the prompt. For the
                // second case the clicks are [15591], then [15588].
                if (c.toAll) clicks.push_back("[15591]");
                clicks.push_back(c.button);
                return clickLabels(socket, title, clicks);
            });
        EXPECT_EQ(driven, 0);
        EXPECT_EQ(reply, c.reply);
        EXPECT_TRUE(session->waitForNoWindow("\\[1559[12]\\]|\\[15581\\]", pump()));
    }
}

TEST_F(PromptTest, MediaMountOffersOnlyTheCallersChoices)
{
    // The two flags say whether the caller offers the third and fourth choices. [15621] is picked
    // with both flags off, so it must not depend on them.
    struct Case {
        vrBool_t third, fourth;
        const char *choice; // null: OK without touching the choices
        int reply;
    } const cases[] = {
        {bFalse, bFalse, nullptr, 908},
        {bFalse, bFalse, "[15621]", 912},
        {bTrue, bFalse, "[15619]", 910},
        {bTrue, bTrue, "[15622]", 101},
    };
    for (const Case &c : cases) {
        // The reply labels the case because choice may be null, and the four replies all differ.
        SCOPED_TRACE(c.reply);
        int reply = -1;
        int driven = whileModal(
            [&] {
                reply = DMountPromptDialog::ciDoMountPrompt("//fs/obj", "VOL1", "DEV1", c.third, c.fourth, app,
                                                            nullptr);
            },
            [&](const std::string &socket) {
                UiTree t;
                const UiWidget *shell = shellShowing(t, socket, "[15610]", "[15623]");
                if (!shell) return 20;
                if (!labelledIn(t, shell, "/fs/obj") || !labelledIn(t, shell, "VOL1")) return 21;
                const UiWidget *first = labelledIn(t, shell, "[15617]");
                // The first choice is already on when the prompt opens, which is why the case that
                // clicks only [15623] expects 908.
                if (!first || first->value() != "1") return 22;
                const UiWidget *third = labelledIn(t, shell, "[15619]"), *fourth = labelledIn(t, shell, "[15620]");
                // A choice that is not offered still has to be in the window, but insensitive.
                // With third on and fourth off, [15619] must accept clicks and [15620] must not.
                if (!third || !fourth || third->sensitive != (c.third == bTrue) ||
                    fourth->sensitive != (c.fourth == bTrue))
                    return 23;
                std::vector<std::string> clicks;
                if (c.choice) clicks.push_back(c.choice);
                clicks.push_back("[15623]");
                return clickLabels(socket, "[15610]", clicks);
            });
        EXPECT_EQ(driven, 0);
        EXPECT_EQ(reply, c.reply);
    }
}

TEST_F(PromptTest, RestartableSessionsActOnExactlyOneHighlightedRow)
{
    // The numbers 3 and 7 deliberately differ from the row positions 0 and 1, so the test can tell
    // a session's own number from its place in the list: clicking row 1 must yield 7.
    DcgRestartChoice rows[2] = {};
    char owner[] = "alice", source1[] = "/home/one", source2[] = "/home/two";
    rows[0] = {3, owner, 0, 0, 0, source1, nullptr, {}};
    rows[1] = {7, owner, 0, 0, 0, source2, nullptr, {}};
    LinkedList_t *list = new_LinkedList(nullptr);
    ASSERT_NE(list, nullptr);
    for (DcgRestartChoice &r : rows) list->llInsertAtBottom(list, &r);
    // The rows' height, the same in every list of the application.
    int cellHeight = 0;
    {
        auto *probe = new MotifDialogShell(app, "probeShell", app, 'C');
        auto *box = new DRestartableListBox(probe->getForm(), "probe", app);
        *probe->getForm() += box; // the form deletes it with the shell
        // The height must be read before the probe shell is deleted, since the box goes with it.
        cellHeight = box->cellHeight;
        delete probe;
    }
    // With a height of 0 every row click would land on the same point, and the cases could not
    // tell the rows apart.
    ASSERT_GT(cellHeight, 0);

    struct Case {
        std::vector<int> rowClicks; // rows clicked in order
        const char *button;
        int reply;
        unsigned index;
    } const cases[] = {
        {{1}, "[15043]", 0, 7},
        {{0}, "[15045]", 923, 3},
        {{}, "[15042]", 101, 99},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        // 99 belongs to neither session. The case that leaves through [15042] expects it back,
        // which shows that the prompt did not write an index.
        unsigned index = 99;
        int reply = -1;
        int driven = whileModal(
            [&] { reply = DRestartableDialog::ciDoRestartable(nullptr, nullptr, list, &index); },
            [&](const std::string &socket) {
                UiTree t;
                const UiWidget *shell = shellShowing(t, socket, "[15044]", "[15043]");
                if (!shell) return 20;
                // The tree is fetched again below: keep the shell, not a pointer into the old tree.
                const UiWidget frame = *shell;
                shell = &frame;
                const UiWidget *restart = labelledIn(t, shell, "[15043]");
                const UiWidget *remove = labelledIn(t, shell, "[15045]");
                // Nothing highlighted: neither restart nor delete.
                if (restart->sensitive || remove->sensitive) return 21;
                const UiWidget *cells = nullptr;
                // The list is recognised by having exactly two rows, as many as were inserted; the
                // check after it also proves that insertion order is kept, with /home/two second.
                for (const UiWidget &w : t.widgets)
                    if (w.shell == shell->shell && w.rows.size() == 2) cells = &w;
                if (!cells || cells->rows[1].find("alice | /home/two") == std::string::npos) return 22;
                // Clicks aim at the middle of a row, 20 pixels in from the left edge. If
                // cellHeight were 18, row 1 would be clicked 18 + 9 = 27 pixels below the top of
                // the list.
                for (int row : c.rowClicks)
                    if (!session->click(cells->x + 20, cells->y + row * cellHeight + cellHeight / 2)) return 23;
                // The pause gives the window time to handle the click before its state is read
                // again.
                usleep(300000);
                t = vrktest::uiTree(socket);
                // Assigning the new tree leaves the earlier restart, remove and cells pointers
                // stale, so the button is looked up again; shell still holds because it points to
                // the copy in frame.
                restart = labelledIn(t, shell, "[15043]");
                // The button must be sensitive exactly when a row was clicked: true for the first
                // two cases, false for the one without clicks.
                if (!restart || restart->sensitive != !c.rowClicks.empty()) return 24;
                return clickLabels(socket, "[15044]", {c.button});
            });
        EXPECT_EQ(driven, 0);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(index, c.index);
    }
    // All the cases share this list, so it can be freed only after the last prompt has closed.
    delete_LinkedList(list);
}

} // namespace
