// The restore options and destination dialogs under mwm: what each shows of its record, what OK writes back
// and that Cancel writes nothing, for restore and for retrieve.
#include "wintest.h"
#include "client/comgui/dcgcolumn.h"
#include "client/unx/dpitrest.h"
#include "client/unx/drestopt.h"
#include "common/opt/optobj.h"
#include <cstring>
#include <unistd.h>

namespace {

using vrktest::UiTree;
using vrktest::UiWidget;

// Each test fills a record, opens one dialog on it through whileModal and then checks the return
// code and the record. The second callback of whileModal plays the user in a child process: it
// reads the widget tree over the socket, clicks by label and reports through its return value, 0
// for success and otherwise a number naming the failed step. That number arrives in `driven`,
// while `rc` holds the dialog's own answer, 0 after OK and 101 after Cancel. The point-in-time
// dialog is covered as well, with typed text besides the clicks.
class RestoreDialogsTest : public wintest::WinTest {
protected:
    // "1" on, "0" off, "-" insensitive and off, "+" insensitive and on, "?" missing.
    static std::string toggleState(const UiTree &t, const UiWidget *shell, const std::string &label)
    {
        const UiWidget *w = labelledIn(t, shell, label);
        if (!w) return "?";
        // Sensitivity is tested before the plain value, so a greyed toggle that is on gives "+"
        // and not "1". The caller can then tell a choice the user may change from one that is only
        // displayed.
        if (!w->sensitive) return w->value() == "1" ? "+" : "-";
        return w->value();
    }
};

// Builds the input record of a case. Fields not set here, directoriesOnly among them, start at
// zero.
DcgRestOptions restOptions(cliFuncState_t operation, uint32_t prompt, uint32_t replace, uint32_t filesOnly,
                           uint32_t ifNewer)
{
    DcgRestOptions o{};
    o.operation = operation;
    o.prompt = prompt;
    o.replace = replace;
    o.filesOnly = filesOnly;
    // Derived as the opposite of filesOnly, so the record starts with exactly one of the two set:
    // filesOnly 1 gives 0 here, filesOnly 0 gives 1.
    o.filesAndDirectories = filesOnly ? 0 : 1;
    o.ifNewer = ifNewer;
    o.skipPermissions = 7; // not the dialog's: left alone
    return o;
}

TEST_F(RestoreDialogsTest, RestoreOptionsShowTheRecordAndOkWritesTheChoices)
{
    // One run of the dialog: the record going in, the toggles expected at opening, the clicks, and
    // the return code and fields expected afterwards. For the cancel case the expected fields
    // repeat the input.
    struct Case {
        const char *what;
        DcgRestOptions in;
        std::string title;
        // The states of: prompt, keep, replace, read-only refinement, if newer.
        std::string shown;
        std::vector<std::string> clicks; // the last one is OK or Cancel
        int rc;
        uint32_t prompt, replace, filesOnly, directoriesOnly, ifNewer;
    } const cases[] = {
        // The prompt choice wins over a clear replace flag, and OK sets both.
        {"prompt", restOptions(cliFuncRestore, 1, 0, 0, 0), "[15470]", "100-0", {"[15472]"}, 0, 1, 1, 0, 0, 0},
        // Keeping makes if-newer insensitive; its stored 1 is still written.
        {"keep",
         restOptions(cliFuncRestore, 0, 1, 1, 1),
         "[15470]",
         "00101",
         {"[15435]", "[15477]", "[15472]"},
         0,
         0,
         0,
         0,
         1,
         1},
        {"cancel",
         restOptions(cliFuncRetrieve, 0, 0, 1, 0),
         "[15483]",
         "010--",
         {"[15480]", "[15473]"},
         101,
         0,
         0,
         1,
         0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases are const and the dialog writes through the pointer it is given, so each run
        // works on its own copy.
        DcgRestOptions o = c.in;
        // Starts at a value that is neither 0 nor 101, so a dialog call that never assigned its
        // result cannot pass for OK or Cancel.
        int rc = -1;
        int driven = whileModal([&] { rc = DRestoreOptionsDialog::ciDoRestoreOptions(&o, app); },
                                [&](const std::string &socket) {
                                    UiTree t;
                                    const UiWidget *shell = shellShowing(t, socket, c.title, "[15472]");
                                    if (!shell) return 20;
                                    std::string shown;
                                    // The label order must match the order of the characters in
                                    // `shown`. For "00101" that reads: prompt off, keep off,
                                    // replace on, read-only refinement off but sensitive, if newer
                                    // on.
                                    for (const char *label : {"[15480]", "[15435]", "[15479]", "[15481]", "[15486]"})
                                        shown += toggleState(t, shell, label);
                                    // The opening state is compared before any click, since the
                                    // clicks below change the toggles.
                                    if (shown != c.shown) return 21;
                                    return clickLabels(socket, c.title, c.clicks);
                                });
        EXPECT_EQ(driven, 0);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(o.prompt, c.prompt);
        EXPECT_EQ(o.replace, c.replace);
        EXPECT_EQ(o.filesOnly, c.filesOnly);
        EXPECT_EQ(o.directoriesOnly, c.directoriesOnly);
        // The combined choice must be set exactly when neither single choice is. The prompt case
        // ends with both at 0 and expects 1; the keep case ends with directoriesOnly 1 and expects
        // 0.
        EXPECT_EQ(o.filesAndDirectories, c.filesOnly || c.directoriesOnly ? 0u : 1u);
        EXPECT_EQ(o.ifNewer, c.ifNewer);
        EXPECT_EQ(o.skipPermissions, 7u);
    }
}

TEST_F(RestoreDialogsTest, TheDestinationIsTheOriginalOrAChosenDirectory)
{
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The trailing "/" is deliberate: the check after OK compares with session->dir() alone and so
    // proves that the slash was dropped.
    const std::string chosen = session->dir() + "/";

    // An empty path shows the working directory with a "/"; the original location keeps the path and the
    // structure insensitive, and OK stores them as shown.
    DcgRestoreDestOptions d{};
    d.operation = cliFuncRestore;
    d.originalLocation = 1;
    int rc = -1;
    int driven = whileModal([&] { rc = DRestoreDestinationDialog::ciDoRestoreDestination(&d, nullptr, nullptr); },
                            [&](const std::string &socket) {
                                UiTree t;
                                const UiWidget *shell = shellShowing(t, socket, "[15500]", "[15501]");
                                if (!shell) return 20;
                                const UiWidget *path = labelledIn(t, shell, std::string(cwd) + "/");
                                const UiWidget *structure = labelledIn(t, shell, "[15516]");
                                if (!path || !structure || structure->value() != "1" || structure->sensitive) return 21;
                                return clickLabels(socket, "[15500]", {"[15501]"});
                            });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(d.originalLocation, 1u);
    // The field showed the working directory with a "/" added, but the record gets it without:
    // "/work/" on screen is stored as "/work".
    EXPECT_STREQ(d.destinationPath, cwd);
    EXPECT_EQ(d.completePath, 1u);

    // Another location: a directory chosen with a trailing "/" is stored without it, with the structure
    // chosen; the retrieve texts.
    d = DcgRestoreDestOptions{};
    d.operation = cliFuncRetrieve;
    d.originalLocation = 1;
    d.noStructure = 1;
    // The root directory is the edge case of the slash handling: it must show as a single "/",
    // which the child looks for below.
    snprintf(d.destinationPath, sizeof d.destinationPath, "/");
    wintest::ChooserAnswer answer{app, false, chosen, "", "", 0};
    driven = whileModal(
        [&] {
            // Armed ahead of the dialog call, because that call is modal and returns only once the
            // dialog has closed.
            answer.arm();
            rc = DRestoreDestinationDialog::ciDoRestoreDestination(&d, nullptr, nullptr);
        },
        [&](const std::string &socket) {
            UiTree t;
            const UiWidget *shell = shellShowing(t, socket, "[15520]", "[15521]");
            if (!shell) return 20;
            // The tree is fetched again below: keep the shell, not a pointer into the old tree.
            const UiWidget frame = *shell;
            shell = &frame;
            const UiWidget *none = labelledIn(t, shell, "[15518]");
            if (!none || none->value() != "1" || !labelledIn(t, shell, "[15524]") || !labelledIn(t, shell, "/"))
                return 21;
            if (int r = clickLabels(socket, "[15520]", {"[15506]", "[15508]"})) return r;
            // The chosen path reaches the field some time after the click, so the tree is fetched
            // again every 0.1 s, up to 100 times, or about ten seconds of waiting.
            for (int i = 0; i < 100 && !labelledIn(t, shell, chosen); ++i) {
                usleep(100000);
                t = vrktest::uiTree(socket);
            }
            if (!labelledIn(t, shell, chosen)) return 22;
            return clickLabels(socket, "[15520]", {"[15525]", "[15521]"});
        });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(d.originalLocation, 0u);
    EXPECT_EQ(std::string(d.destinationPath), session->dir());
    // noStructure was 1 at the start; clicking [15525] must set subtree and clear noStructure, as
    // only one structure choice may hold.
    EXPECT_EQ(d.subtree, 1u);
    EXPECT_EQ(d.noStructure, 0u);

    // Cancel leaves the record as it was.
    DcgRestoreDestOptions before = d;
    driven = whileModal([&] { rc = DRestoreDestinationDialog::ciDoRestoreDestination(&d, nullptr, nullptr); },
                        [&](const std::string &socket) {
                            // Another choice is clicked before Cancel, so that there is a change
                            // to throw away.
                            return clickLabels(socket, "[15520]", {"[15505]", "[15502]"});
                        });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 101);
    // Comparing the whole record also catches a write to a field that has no check of its own
    // here.
    EXPECT_EQ(memcmp(&before, &d, sizeof d), 0);

    // A path longer than the field holds, left alone, is stored whole.
    const std::string longPath = "/" + std::string(700, 'x');
    d = DcgRestoreDestOptions{};
    d.operation = cliFuncRestore;
    snprintf(d.destinationPath, sizeof d.destinationPath, "%s", longPath.c_str());
    driven = whileModal([&] { rc = DRestoreDestinationDialog::ciDoRestoreDestination(&d, nullptr, nullptr); },
                        [&](const std::string &socket) { return clickLabels(socket, "[15500]", {"[15501]"}); });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(std::string(d.destinationPath), longPath);
}

TEST_F(RestoreDialogsTest, ThePointInTimeIsWrittenOnlyAfterOk)
{
    // The option object is global. The test puts its own in place to set the clock format, and the
    // old pointer is kept so that it can be put back at the end.
    optionObject *saved = optionObjectP;
    optionObjectP = new_optionObject(CLIENT_GUIBACKUP, nullptr);
    ASSERT_NE(optionObjectP, nullptr);
    optionObjectP->optP->time_format = 1; // 24-hour clock
    vrDate_t start{};
    start.year = 2026;
    start.mon = 3;
    start.day = 4;
    start.hour = 10;
    start.min = 20;
    start.sec = 30;
    DcgDateTime date(start);
    vrBool_t use = bFalse;

    // The user switches the point in time on and types another year and hour.
    int rc = -1;
    // Replaces the content of one text field by real keys and returns 0, or 2 when the field could
    // not be clicked. The class is checked because the path may match widgets other than the text
    // field.
    auto edit = [&](const std::string &socket, const char *field, const char *typed) {
        UiTree t;
        const UiWidget *f = find(t, socket, [&](const UiTree &tr) -> const UiWidget * {
            for (const UiWidget *w : tr.byPath(field))
                if (w->visible && w->cls == "XmTextField") return w;
            return nullptr;
        });
        if (childClick(f)) return 2;
        session->key({"End"});
        // End puts the cursor behind the last character, so four BackSpaces empty a year such as
        // "2026". For the hour "10" two are enough and the others meet an empty field.
        for (int i = 0; i < 4; ++i) session->key({"BackSpace"});
        session->type(typed);
        return 0;
    };
    int driven = whileModal([&] { rc = DPitRestore::ciDoPitRestore(&date, use, app); },
                            [&](const std::string &socket) {
                                UiTree t;
                                const UiWidget *shell = shellShowing(t, socket, "[15141]", "[15144]");
                                if (!shell) return 20;
                                const UiWidget *toggle = labelledIn(t, shell, "[15144]");
                                if (toggle->value() != "0") return 21;
                                const UiWidget *year = nullptr;
                                for (const UiWidget *w : t.byPath("res3012"))
                                    if (w->cls == "XmTextField") year = w;
                                if (!year || year->value() != "2026") return 22;
                                // The flag came in as bFalse and the toggle was seen off, so this
                                // one click switches it on.
                                if (childClick(toggle)) return 23;
                                if (edit(socket, "res3012", "2025") || edit(socket, "res3013", "7")) return 24;
                                return clickLabels(socket, "[15141]", {"[15146]"});
                            });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(use, bTrue);
    vrDate_t got = date.cgGetDateTime();
    EXPECT_EQ(got.year, 2025);
    EXPECT_EQ(got.mon, 3);
    EXPECT_EQ(got.day, 4);
    // Only year and hour were typed over. 2026-03-04 10:20:30 must become 2025-03-04 07:20:30,
    // with the other parts carried through the dialog unchanged.
    EXPECT_EQ(got.hour, 7);
    EXPECT_EQ(got.min, 20);
    EXPECT_EQ(got.sec, 30);

    // Cancelled after changes: neither the date nor the flag moves.
    driven = whileModal([&] { rc = DPitRestore::ciDoPitRestore(&date, use, app); },
                        [&](const std::string &socket) {
                            if (edit(socket, "res3012", "2000")) return 24;
                            // The flag is bTrue from the first run, so this click switches the
                            // toggle off. Cancel therefore has both a changed year and a changed
                            // flag to discard.
                            return clickLabels(socket, "[15141]", {"[15144]", "[15145]"});
                        });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 101);
    EXPECT_EQ(use, bTrue);
    EXPECT_EQ(date.cgGetDateTime().year, 2025);
    // Deleted before the saved pointer is put back: in the other order this call would destroy the
    // saved object and leave the test's own behind.
    delete_optionObject(optionObjectP);
    optionObjectP = saved;
}

} // namespace
