// The backup options dialog, the archive options dialog and the archive description selector under mwm,
// answered as a user does: toggles clicked, a management class picked from the menu, a description clicked
// in the list. Forced or locked choices stay insensitive whatever the compression toggle does, the
// compress-always toggle keeps its state while insensitive, OK returns the choices and Cancel leaves the
// caller's data untouched. In English the toggles read their texts without the mnemonic marker.
#include "wintest.h"
#include "client/comgui/dcgoprec.h"
#include "client/unx/darchopt.h"
#include "client/unx/dbackopt.h"
#include "common/ut/linklist.h"
#include "tests/common/nls/nlstest.h"
#include <filesystem>

namespace {

using vrktest::UiTree;
using vrktest::UiWidget;

// The dialog call blocks in the test process while the steps run in a child, so steps can't use
// EXPECT. They return 0 or a nonzero code instead, which comes back as the status that the tests
// compare with 0.
class OptionsDialogTest : public wintest::WinTest {
protected:
    // The visible toggle (or other widget) of that resource name in the dialog titled so.
    static const UiWidget *named(const UiTree &t, const std::string &title, const std::string &name)
    {
        // The search stays inside the titled shell because both option dialogs use some of the
        // same resource names, res22101 and res22102 among them. The result points into t, so t
        // must outlive it.
        const UiWidget *shell = shellTitled(t, title);
        if (!shell) return nullptr;
        for (const UiWidget *w : t.byPath(name))
            if (w->visible && w->shell == shell->shell) return w;
        return nullptr;
    }
    // In the child: waits for the dialog's widget -> it, or null.
    static const UiWidget *await(UiTree &t, const std::string &socket, const std::string &title,
                                 const std::string &name)
    {
        // Fills t as it waits. The returned widget lives in that tree, so the caller declares t
        // first and keeps it in scope until the click or comparison is done.
        return find(t, socket, [&](const UiTree &tr) { return named(tr, title, name); });
    }
    int clickNamed(const std::string &socket, const std::string &title, const std::string &name) const
    {
        UiTree t;
        int rc = childClick(await(t, socket, title, name));
        // Gives the dialog time to handle the click, so that the next step doesn't act on the
        // state before it.
        usleep(150000);
        return rc;
    }
    int clickLabel(const std::string &socket, const std::string &label) const
    {
        UiTree t;
        // Unlike clickNamed, this looks through the whole tree and not one titled shell. That lets
        // it reach the entries of a posted menu, which Motif puts in a shell of their own.
        return childClick(find(t, socket, [&](const UiTree &tr) { return tr.withLabel(label); }));
    }
    // whileModal whose steps, when they fail half-way, still close the dialog with the cancel button.
    int modal(const std::function<void()> &call, const std::function<int(const std::string &)> &steps,
              const std::string &cancel)
    {
        return whileModal(call, [&](const std::string &socket) {
            int rc = steps(socket);
            // The blocked call returns once the dialog closes, so a step that gives up early must
            // not leave it open. The result of this click is dropped to keep the code of the step
            // that failed.
            if (rc) clickLabel(socket, cancel);
            return rc;
        });
    }
    struct Check {
        const char *name;
        // For example "s0 v1" is a greyed toggle that is still set, and "s1 vMONTHLY" is a usable
        // menu showing that class.
        const char *expect; // "s<sensitive> v<value>"
    };
    // In the child: every widget in its expected state (a click's effect may take a moment to show) -> 0,
    // else base + the index of the first check that failed.
    static int checkAll(const std::string &socket, const std::string &title, std::initializer_list<Check> checks,
                        int base)
    {
        int i = 0;
        for (const Check &c : checks) {
            std::string got;
            // Up to 20 looks with 50 ms between them, so about a second of pauses before a state
            // counts as wrong. Each look reads a new tree, since an old one would never show the
            // change.
            for (int attempt = 0; attempt < 20 && got != c.expect; ++attempt) {
                if (attempt) usleep(50000);
                UiTree t;
                const UiWidget *w = await(t, socket, title, c.name);
                // "missing" matches no expected state, so an absent widget is retried like a wrong
                // one and is then named as such in the message.
                got = w ? std::string("s") + (w->sensitive ? "1" : "0") + " v" + w->value() : "missing";
            }
            if (got != c.expect) {
                fprintf(stderr, "%s: %s, expected %s\n", c.name, got.c_str(), c.expect);
                // With base 20, a failure of the second check gives 21. Bases of 10 and up keep
                // these codes apart from the single digits returned for failed clicks.
                return base + i;
            }
            ++i;
        }
        return 0;
    }
};


} // namespace

TEST_F(OptionsDialogTest, BackupOptionsForcedChoicesOkAndCancel)
{
    // These tests run with the numbered texts, where titles and buttons read as a message number
    // in brackets; resource names identify the toggles.
    const std::string title = "[15292]";
    // Compress-always is forced: turning compression on leaves it insensitive, and it keeps its state.
    DciBackupOptionsDialogData data{BAOPT_COMPRESSALWAYS_FORCED, 0, 1, 0};
    int rc = -1;
    int status = modal([&] { rc = DBackupOptionsDialog::ciDoBackupOptions(&data, app); },
                       [&](const std::string &socket) {
                           // The starting data shows here: compression 0, compress-always 1 and
                           // greyed by its forced bit, memory-efficient 0.
                           if (int e = checkAll(socket, title,
                                                {{"res22101", "s1 v0"}, {"res22102", "s0 v1"}, {"res20101", "s1 v0"}},
                                                10))
                               return e;
                           if (clickNamed(socket, title, "res22101")) return 2;
                           // Without the forced bit, turning compression on would make res22102
                           // sensitive, as the second dialog below shows.
                           if (int e = checkAll(socket, title, {{"res22101", "s1 v1"}, {"res22102", "s0 v1"}}, 20))
                               return e;
                           if (clickNamed(socket, title, "res20101")) return 3;
                           return clickLabel(socket, "[15290]");
                       },
                       "[15291]");
    // Two separate results: status tells whether the child's steps worked, rc is what the dialog
    // returned. rc starts at -1, so a call that never assigned it can't pass for OK.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(data.forcedMask, BAOPT_COMPRESSALWAYS_FORCED);
    EXPECT_EQ(data.compression, 1u);
    // The 1 passed in comes back although the toggle was insensitive the whole time.
    EXPECT_EQ(data.compressAlways, 1u);
    EXPECT_EQ(data.memoryEfficient, 1u);

    // Compression off makes compress-always insensitive, on again sensitive; Cancel returns nothing.
    data = DciBackupOptionsDialogData{0, 1, 0, 0};
    status = modal([&] { rc = DBackupOptionsDialog::ciDoBackupOptions(&data, app); },
                   [&](const std::string &socket) {
                       if (int e = checkAll(socket, title, {{"res22102", "s1 v0"}}, 10)) return e;
                       if (clickNamed(socket, title, "res22101")) return 2;
                       if (int e = checkAll(socket, title, {{"res22102", "s0 v0"}}, 20)) return e;
                       if (clickNamed(socket, title, "res22101")) return 3;
                       if (int e = checkAll(socket, title, {{"res22102", "s1 v0"}}, 30)) return e;
                       // Both remaining toggles are set before Cancel, so the zeros expected for
                       // them afterwards show that the changes were dropped.
                       if (clickNamed(socket, title, "res22102")) return 4;
                       if (clickNamed(socket, title, "res20101")) return 5;
                       return clickLabel(socket, "[15291]");
                   },
                   "[15291]");
    EXPECT_EQ(status, 0);
    // 101 is the cancel result, against 0 for OK.
    EXPECT_EQ(rc, 101);
    EXPECT_EQ(data.compression, 1u);
    EXPECT_EQ(data.compressAlways, 0u);
    EXPECT_EQ(data.memoryEfficient, 0u);

    // Fixed compression and forced memory-efficient walk: both toggles insensitive.
    data = DciBackupOptionsDialogData{BAOPT_COMPRESSION_FIXED | BAOPT_MEMORYEFFICIENT_FORCED, 1, 0, 1};
    status = modal([&] { rc = DBackupOptionsDialog::ciDoBackupOptions(&data, app); },
                   [&](const std::string &socket) {
                       // Compress-always stays usable here: compression is on and its own forced
                       // bit is not set. A fixed compression greys res22101 alone.
                       if (int e = checkAll(socket, title,
                                            {{"res22101", "s0 v1"}, {"res22102", "s1 v0"}, {"res20101", "s0 v1"}}, 10))
                           return e;
                       return clickLabel(socket, "[15290]");
                   },
                   "[15291]");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(data.compression, 1u);
    EXPECT_EQ(data.memoryEfficient, 1u);
}

TEST_F(OptionsDialogTest, ArchiveOptionsClassMenuFollowsOverrideOkAndCancel)
{
    const std::string title = "[15277]";
    LinkedList_t *classes = new_LinkedList(nullptr);
    char c1[] = "DEFAULT", c2[] = "MONTHLY", c3[] = "YEARLY";
    // Insertion order sets the index that mcChoice refers to: 0 is DEFAULT, 1 is MONTHLY, 2 is
    // YEARLY.
    for (char *c : {c1, c2, c3}) classes->llInsertAtBottom(classes, c);

    // Override off: the menu is insensitive and shows the chosen class; on, the user picks another.
    DciArchiveOptionsDialogData data{0, classes, 1, 0, 1, 0, 0};
    int rc = -1;
    int status = modal(
        [&] { rc = DArchiveOptionsDialog::ciDoArchiveOptions(&data, app); },
        [&](const std::string &socket) {
            // Choice 1 shows as MONTHLY even while the menu is greyed. Compress-always is greyed
            // because compression is off, yet it still shows its 1.
            if (int e = checkAll(
                    socket, title,
                    {{"res22105", "s0 vMONTHLY"}, {"res22102", "s0 v1"}, {"res22103", "s1 v0"}, {"res22104", "s1 v0"}},
                    10))
                return e;
            if (clickNamed(socket, title, "res22104")) return 2;
            if (int e = checkAll(socket, title, {{"res22105", "s1 vMONTHLY"}}, 20)) return e;
            UiTree t;
            const UiWidget *menu = await(t, socket, title, "res22105");
            if (!menu) return 3;
            const UiWidget *button = nullptr;
            // The menu is opened through the cascade button inside it. The added "/" limits the
            // match to descendants, so a sibling whose name merely starts the same is not taken.
            // With no such button, the click goes to the menu widget itself.
            for (const UiWidget &w : t.widgets)
                if (w.visible && w.cls == "XmCascadeButtonGadget" && w.path.rfind(menu->path + "/", 0) == 0)
                    button = &w;
            if (!button) button = menu;
            if (childClick(button)) return 4;
            // The menu must be posted before its YEARLY entry can be clicked, and gone again
            // before the next toggle is.
            usleep(300000);
            if (clickLabel(socket, "YEARLY")) return 5;
            usleep(200000);
            if (clickNamed(socket, title, "res22103")) return 6;
            return clickLabel(socket, "[15270]");
        },
        "[15271]");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rc, 0);
    // YEARLY was inserted third, hence index 2 in place of the initial 1.
    EXPECT_EQ(data.mcChoice, 2);
    EXPECT_EQ(data.overrideMC, 1u);
    EXPECT_EQ(data.deleteFiles, 1u);
    EXPECT_EQ(data.compression, 0u);
    EXPECT_EQ(data.compressAlways, 1u) << "kept while insensitive";
    // The dialog hands back the same list pointer. The list still belongs to the test, which uses
    // it again below and deletes it at the end.
    EXPECT_EQ(data.mcMenu, classes);

    // Compress-always locked: compression off and on again leaves it insensitive; Cancel changes nothing.
    data = DciArchiveOptionsDialogData{AROPT_COMPRESSALWAYS_LOCKED, classes, 0, 1, 0, 0, 1};
    status = modal([&] { rc = DArchiveOptionsDialog::ciDoArchiveOptions(&data, app); },
                   [&](const std::string &socket) {
                       if (int e = checkAll(socket, title, {{"res22102", "s0 v0"}, {"res22105", "s1 vDEFAULT"}}, 10))
                           return e;
                       // Two clicks bring compression back to 1. Turning it on again is the moment
                       // that would enable compress-always if it weren't locked.
                       if (clickNamed(socket, title, "res22101")) return 2;
                       if (clickNamed(socket, title, "res22101")) return 3;
                       if (int e = checkAll(socket, title, {{"res22101", "s1 v1"}, {"res22102", "s0 v0"}}, 20))
                           return e;
                       if (clickNamed(socket, title, "res22104")) return 4;
                       // Switching the override off greys the menu but leaves the chosen class
                       // showing.
                       if (int e = checkAll(socket, title, {{"res22105", "s0 vDEFAULT"}}, 30)) return e;
                       return clickLabel(socket, "[15271]");
                   },
                   "[15271]");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rc, 101);
    EXPECT_EQ(data.lockedFlags, AROPT_COMPRESSALWAYS_LOCKED);
    // The override was clicked off before Cancel, so this 1 shows the change was discarded.
    // Compression was toggled twice and would read 1 either way.
    EXPECT_EQ(data.overrideMC, 1u);
    EXPECT_EQ(data.compression, 1u);
    delete_LinkedList(classes);
}

TEST_F(OptionsDialogTest, DescriptionSelectorReturnsTheClickedEntryOrNoneOnCancel)
{
    const std::string title = "[15896]";
    LinkedList_t *descriptions = new_LinkedList(nullptr);
    char d1[] = "Archive Date: 01/02/2027", d2[] = "project x", d3[] = "old mail";
    for (char *d : {d1, d2, d3}) descriptions->llInsertAtBottom(descriptions, d);

    // Opens a new selector and clicks the given row, counted from 0. A negative row means Cancel.
    auto run = [&](int clickRow) {
        // -7 is neither a row nor the -1 of Cancel, so an index that was never assigned stands
        // out.
        int index = -7;
        auto *selector = new DArchiveDescriptionSelector(app, app);
        int status = modal([&] { index = selector->ciDoSelection(descriptions); },
                           [&](const std::string &socket) {
                               UiTree t;
                               // The list is recognised by its class and its three rows rather
                               // than by a name.
                               const UiWidget *list = find(t, socket, [&](const UiTree &tr) {
                                   for (const UiWidget &w : tr.widgets)
                                       if (w.visible && w.cls == "XmList" && w.rows.size() == 3) return &w;
                                   // The cast gives both returns of the lambda the same type; a
                                   // bare nullptr would make its return type ambiguous.
                                   return static_cast<const UiWidget *>(nullptr);
                               });
                               if (!list) return 2;
                               if (list->rows != std::vector<std::string>{d1, d2, d3}) return 3;
                               if (clickRow < 0) return clickLabel(socket, "[15897]");
                               // Eleven lines fill the list inside its frame of a few pixels.
                               int frame = 4, line = (list->height - 2 * frame) / 11;
                               // Aims at the middle of the row. With a height of 228, a line is
                               // (228 - 8) / 11 = 20 pixels, so row 1 is clicked 4 + 20 + 10 = 34
                               // pixels below the list's top.
                               int y = list->y + frame + line * clickRow + line / 2;
                               return session->click(list->centreX(), y) ? 0 : 4;
                           },
                           "[15897]");
        EXPECT_EQ(status, 0) << clickRow;
        delete selector;
        return index;
    };
    EXPECT_EQ(run(1), 1);
    EXPECT_EQ(run(-1), -1);
    delete_LinkedList(descriptions);
}

// The toggles' texts carry the mnemonic marker "&" in the repository: in English the dialogs show the texts
// without it.
TEST_F(OptionsDialogTest, TheEnglishTogglesShowNoMnemonicMarker)
{
    const std::string dir = session->dir() + "/english";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(nlstest::compile(VRK_SOURCE_DIR "/common/nls/messages.txt", dir + "/vrcameng.txt"), 0);
    // The other tests read the numbered texts again, whatever happens here.
    struct Numbered {
        std::string log;
        // Runs on any way out of the test, a failed ASSERT included. The object must therefore
        // exist before the English texts are loaded below.
        ~Numbered() { nlinit(wintest::buildFile("nls-numbered/vrcameng.txt").c_str(), 30, log.c_str()); }
    } numbered{session->dir() + "/errors.log"};
    ASSERT_EQ(nlinit((dir + "/vrcameng.txt").c_str(), 30, (dir + "/errors.log").c_str()), 0);

    LinkedList_t *classes = new_LinkedList(nullptr);
    char c1[] = "DEFAULT";
    classes->llInsertAtBottom(classes, c1);
    DciBackupOptionsDialogData backup{0, 1, 0, 0};
    DciArchiveOptionsDialogData archive{0, classes, 1, 0, 1, 0, 0};
    struct Case {
        const char *title;
        // The calls capture backup, archive and app by reference, so they are opened only while
        // those are in scope, inside the loop below.
        std::function<void()> open;
        std::vector<std::string> toggles;
    } cases[] = {
        {"Backup Options",
         [&] { DBackupOptionsDialog::ciDoBackupOptions(&backup, app); },
         {"Compress objects", "Compress even when the object grows", "Memory-efficient backup"}},
        {"Archive Options",
         [&] { DArchiveOptionsDialog::ciDoArchiveOptions(&archive, app); },
         {"Compress objects", "Compress even when the object grows", "Delete the files after they are archived",
          "Bind the archive to this management class"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        int status = whileModal(c.open, [&](const std::string &socket) {
            UiTree t;
            const UiWidget *shell = shellShowing(t, socket, c.title, "Cancel");
            if (!shell) return 10;
            int rc = 0;
            // Looks at all visible widgets of the shell, buttons and labels as well as toggles,
            // and prints each offender before failing with 20.
            for (const UiWidget &w : t.widgets)
                if (w.shell == shell->shell && w.visible && w.label().find('&') != std::string::npos) {
                    fprintf(stderr, "%s shows \"%s\"\n", w.path.c_str(), w.label().c_str());
                    rc = 20;
                }
            // Skipped once rc is set, so the first problem decides the code and one missing toggle
            // is reported at most.
            for (const std::string &text : c.toggles)
                if (!rc && !labelledIn(t, shell, text, "XmToggleButton")) {
                    fprintf(stderr, "no toggle reads \"%s\"\n", text.c_str());
                    rc = 30;
                }
            // Cancel is clicked even after a failed check, since the dialog would otherwise keep
            // the test process blocked. The click's own result counts only when the checks passed.
            int closed = childClick(labelledIn(t, shell, "Cancel"));
            return rc ? rc : closed;
        });
        EXPECT_EQ(status, 0);
    }
    delete_LinkedList(classes);
}
