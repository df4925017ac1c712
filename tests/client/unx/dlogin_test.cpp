// The sign-on dialogs and the sign-on callback under mwm, in the test's process: what the login dialog hands
// back when it is answered or cancelled and when the client generates the password, the checks of the password
// change and of the open registration with what they return, the connection information's fallbacks, and the
// callback's requests that need no dialog and its notices by kind.
#include "wintest.h"
#include "client/comgui/dcglogin.h"
#include "client/unx/dlogin.h"
#include "common/com/sesscntl.h"
#include <cstring>

namespace {

// whileModal runs the blocking dialog call from its first function while the second one works the
// dialog through the socket. The second function's result comes back as driven: 0 when each step
// succeeded, otherwise a number telling which step failed.
class SignOnDialogTest : public wintest::WinTest {
protected:
    // The child's steps: waits for the visible widget of the shell titled title whose name path ends in tail
    // (the nth such widget), optionally of a class.
    static const vrktest::UiWidget *named(vrktest::UiTree &t, const std::string &socket, const std::string &title,
                                          const std::string &tail, size_t nth = 0)
    {
        // The widget returned lies in the tree t. Another search with the same t may replace that
        // tree, so the helpers are called again for each step and older pointers are not kept.
        return find(t, socket, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            const vrktest::UiWidget *shell = shellTitled(tr, title);
            if (!shell) return nullptr;
            size_t seen = 0;
            // seen goes up only for visible widgets of the right shell, because the tests before
            // it must hold first. nth counts from 0, so the value 1 passed by many callers takes
            // the second match.
            for (const vrktest::UiWidget *w : tr.byPath(tail))
                if (w->shell == shell->shell && w->visible && seen++ == nth) return w;
            return nullptr;
        });
    }
    static const vrktest::UiWidget *button(vrktest::UiTree &t, const std::string &socket, const std::string &title,
                                           const std::string &label)
    {
        return find(t, socket, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            const vrktest::UiWidget *shell = shellTitled(tr, title);
            if (!shell) return nullptr;
            for (const vrktest::UiWidget &w : tr.widgets)
                if (w.shell == shell->shell && w.visible && w.cls == "XmPushButton" && w.label() == label) return &w;
            return nullptr;
        });
    }
    // Clicks into a field, removes what it holds and types.
    int typeInto(const vrktest::UiWidget *field, const std::string &text) const
    {
        if (childClick(field) != 0) return 2;
        usleep(100000);
        std::vector<std::string> keys = {"End"};
        // Sixteen BackSpaces clear at most 16 characters, enough for the longest text these tests
        // leave in a field, the 9 of "toolongpw". A longer one would leave its beginning in front
        // of the new text.
        keys.insert(keys.end(), 16, "BackSpace");
        return session->key(keys) && session->type(text) ? 0 : 3;
    }
    // Waits for the message box whose text holds the tag and presses its OK.
    int acknowledge(const std::string &socket, int n) const { return acknowledge(socket, "[" + std::to_string(n)); }
    // The tag may stand anywhere in the text. The overload with a number passes "[5063" without
    // the closing bracket, so it also matches when the message adds arguments after its number.
    int acknowledge(const std::string &socket, const std::string &tag) const
    {
        vrktest::UiTree t;
        const vrktest::UiWidget *text = find(t, socket, [&](const vrktest::UiTree &tr) -> const vrktest::UiWidget * {
            for (const vrktest::UiWidget &w : tr.widgets)
                if (w.visible && w.cls == "XmLabel" && w.label().find(tag) != std::string::npos) return &w;
            return nullptr;
        });
        // The value 10 tells a missing message box apart from a failed click on its OK button.
        if (!text) return 10;
        return childClick(button(t, socket, "[15322]", "[15641]"));
    }
};

} // namespace

TEST_F(SignOnDialogTest, TheLoginDialogHandsBackWhatWasTypedOnlyWhenAnswered)
{
    // Cancelling returns 101 and leaves both buffers alone although a new name was typed.
    // Answering without a needed password empties the password buffer.
    struct Case {
        vrBool_t passwordNeeded;
        const char *press; // the button's label
        int rc;
        const char *user, *password; // in the buffers afterwards
    } cases[] = {
        {bTrue, "[15346]", 0, "NODE7", "s3cret"},
        {bTrue, "[15345]", 101, "node7", "kept"},
        {bFalse, "[15346]", 0, "NODE7", ""},
    };
    for (const Case &c : cases) {
        char user[65] = "node7", password[65] = "kept";
        // The password starts empty just for the case that types one. The other two start with
        // "kept", so the test can see that cancelling keeps it and that answering without a
        // password clears it.
        if (c.passwordNeeded == bTrue) password[0] = '\0';
        if (c.rc == 101) snprintf(password, sizeof password, "kept");
        int rc = -1;
        int driven = whileModal(
            [&] { rc = DoLoginDialog(user, sizeof user, nullptr, 0, 0, password, sizeof password, c.passwordNeeded); },
            [&](const std::string &socket) {
                vrktest::UiTree t;
                const vrktest::UiWidget *field = named(t, socket, "[15340]", "res2004", 1);
                if (!field) return 2;
                // The password field must be open for input exactly when a password is needed; the
                // two result codes tell the directions apart.
                if (c.passwordNeeded == bTrue && !field->sensitive) return 4;
                if (c.passwordNeeded == bFalse && field->sensitive) return 5;
                if (c.passwordNeeded == bTrue) {
                    // The focus is in the password field when the dialog opens.
                    if (!session->type("s3cret")) return 6;
                    // The typed keys reach the field with a delay, so it is read again every 50 ms
                    // for up to 2.5 seconds. It shows six asterisks for the six characters of
                    // "s3cret".
                    for (int i = 0; i < 50; ++i) {
                        field = named(t, socket, "[15340]", "res2004", 1);
                        if (field && field->value() == "******") break;
                        usleep(50000);
                    }
                    if (!field || field->value() != "******") return 7;
                }
                const vrktest::UiWidget *userField = named(t, socket, "[15340]", "res2002", 1);
                // The name field starts with what the caller's buffer held.
                if (!userField || userField->value() != "node7") return 8;
                if (typeInto(userField, "NODE7") != 0) return 9;
                return childClick(button(t, socket, "[15340]", c.press));
            });
        EXPECT_EQ(driven, 0) << c.press << " " << c.passwordNeeded;
        EXPECT_EQ(rc, c.rc) << c.press;
        EXPECT_STREQ(user, c.user) << c.press;
        EXPECT_STREQ(password, c.password) << c.press;
        // The next case finds its dialog by the same title, so this one must be gone before the
        // loop goes on.
        EXPECT_TRUE(session->waitForNoWindow("\\[15340\\]", pump()));
    }
}

TEST_F(SignOnDialogTest, APasswordChangeIsCheckedBeforeItIsHandedBackUpperCased)
{
    // Buffers of 9 bytes: eight characters at most.
    char old[9] = "", fresh[9] = "";
    // Starting at -1 shows whether the dialog's result arrived, since the results expected here
    // are 0 and 101.
    int rc = -1;
    int driven = whileModal([&] { rc = DoNewPassword(const_cast<char *>("NODE1"), old, fresh, sizeof fresh); },
                            [&](const std::string &socket) {
                                vrktest::UiTree t;
                                auto field = [&](const char *name) { return named(t, socket, "[15302]", name, 1); };
                                auto ok = [&] { return childClick(button(t, socket, "[15302]", "[15300]")); };
                                // A change the user asked for: the explanation is the dialog's title text.
                                if (!named(t, socket, "[15302]", "res2201", 1)) return 2;
                                // The search just before this has filled t. The same dialog serves
                                // both entry points, and its explanation label tells them apart:
                                // [15302] for a requested change, [15303] in the expiry case
                                // below.
                                if (!t.withLabel("[15302]") || t.withLabel("[15303]")) return 3;
                                // "toolongpw" has nine characters, one more than the 9 byte buffer
                                // can hold beside its terminator. Both entries agree apart from
                                // case, so message 5063 is about the length and not about a
                                // difference.
                                if (typeInto(field("res2201"), "old1") || typeInto(field("res2202"), "toolongpw") ||
                                    typeInto(field("res2203"), "TOOLONGPW") || ok())
                                    return 4;
                                if (acknowledge(socket, 5063)) return 5;
                                // The old password is not typed again: the refused attempt leaves
                                // it in its field, and it comes back as OLD1. "newpw" and "NEWPW"
                                // count as equal because case is ignored.
                                if (typeInto(field("res2202"), "newpw") || typeInto(field("res2203"), "NEWPW") || ok())
                                    return 6;
                                return 0;
                            });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 0);
    EXPECT_STREQ(old, "OLD1");
    EXPECT_STREQ(fresh, "NEWPW");
    EXPECT_TRUE(session->waitForNoWindow("\\[15302\\]", pump()));

    // Cancelled after a refusal: the caller's buffers keep what they held.
    snprintf(old, sizeof old, "KEPT");
    fresh[0] = '\0';
    driven = whileModal([&] { rc = DoPasswordExpDialog(const_cast<char *>("NODE1"), old, fresh, sizeof fresh); },
                        [&](const std::string &socket) {
                            vrktest::UiTree t;
                            const vrktest::UiWidget *first = named(t, socket, "[15302]", "res2201", 1);
                            if (!first || !t.withLabel("[15303]")) return 2;
                            // Only the first field is filled, so OK is refused with message 5144
                            // while both new password fields are empty.
                            if (typeInto(first, "typed") || childClick(button(t, socket, "[15302]", "[15300]")))
                                return 3;
                            // The message box has to be answered before the dialog's own Cancel
                            // button is pressed.
                            if (acknowledge(socket, 5144)) return 4;
                            return childClick(button(t, socket, "[15302]", "[15301]"));
                        });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 101);
    EXPECT_STREQ(old, "KEPT");
    EXPECT_STREQ(fresh, "");
}

TEST_F(SignOnDialogTest, TheOpenRegistrationNeedsBothBuffersAndTwoEqualPasswords)
{
    char password[65] = "x", contact[256] = "y";
    // These two calls run without whileModal, so they have to return 101 by themselves; a dialog
    // opened here would wait for an answer that nobody gives.
    EXPECT_EQ(DoOpenRegDialog(const_cast<char *>("N"), nullptr, 65, contact, sizeof contact), 101);
    EXPECT_EQ(DoOpenRegDialog(const_cast<char *>("N"), password, sizeof password, nullptr, 256), 101);
    EXPECT_EQ(shellTitled(tree(), "[15860]"), nullptr);

    int rc = -1;
    int driven = whileModal(
        [&] {
            rc = DoOpenRegDialog(const_cast<char *>("NEWNODE"), password, sizeof password, contact, sizeof contact);
        },
        [&](const std::string &socket) {
            vrktest::UiTree t;
            // The two password fields share one name and are told apart by nth: 0 is the password
            // and 1 its repetition.
            auto field = [&](const char *name, size_t nth) { return named(t, socket, "[15860]", name, nth); };
            auto ok = [&] { return childClick(button(t, socket, "[15860]", "[15866]")); };
            if (!field("res2801", 0) || !t.withLabel("NEWNODE")) return 2;
            // "abc" and "abd" differ in more than case, which brings up message 5009. Afterwards
            // only the repetition is typed again, and "ABC" is accepted beside the "abc" still in
            // the first field.
            if (typeInto(field("res2801", 0), "Desk 4") || typeInto(field("res2802", 0), "abc") ||
                typeInto(field("res2802", 1), "abd") || ok())
                return 3;
            if (acknowledge(socket, 5009)) return 4;
            if (typeInto(field("res2802", 1), "ABC") || ok()) return 5;
            return 0;
        });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(rc, 0);
    // The password comes back in upper case, the contact exactly as typed.
    EXPECT_STREQ(password, "ABC");
    EXPECT_STREQ(contact, "Desk 4");
}

TEST_F(SignOnDialogTest, TheConnectionInformationFallsBackToRootAndToTheRecordsNode)
{
    // An empty owner is shown as root. A missing node in the application state falls back to the
    // record's RECNODE, but a missing owner there becomes root and not the record's "recowner".
    struct Case {
        const char *owner, *stateNode, *stateOwner;
        const char *shownOwner, *shownNode, *shownFromOwner;
    } cases[] = {
        {"", nullptr, nullptr, "root", "RECNODE", "root"},
        {"anna", "OTHER", "bert", "anna", "OTHER", "bert"},
    };
    for (const Case &c : cases) {
        // The application state is shared by the whole process, so the last line of the test sets
        // both values back to null.
        gSoup.appState->cgSetFromNodeOwner(c.stateNode, c.stateOwner);
        loginConnInfo_t info{"SRV", "Linux", "3.1", "today", "yes", "no", "NODE1", c.owner, "RECNODE", "recowner"};
        std::vector<std::string> values;
        int driven = whileModal(
            [&] { DoConnectionInfo(&info); },
            [&](const std::string &socket) {
                vrktest::UiTree t;
                // Waiting for the Close button also fills t with the complete dialog, which the
                // loop below then reads.
                const vrktest::UiWidget *close = button(t, socket, "[15121]", "[15122]");
                if (!close) return 2;
                std::string shown;
                // Collects the value labels in tree order. Captions are left out by their "[151"
                // beginning and pictures by their icon resource.
                for (const vrktest::UiWidget &w : t.widgets)
                    if (w.shell == close->shell && w.cls == "XmLabel" && w.visible && !w.has("icon") &&
                        w.name().rfind("res37", 0) == 0 && w.label().rfind("[151", 0) != 0)
                        shown += w.label() + "|";
                // The dialog's order differs from the record's: "today" comes fourth in the record
                // but is shown after "yes" and "no".
                std::string expected = std::string("SRV|Linux|3.1|yes|no|today|NODE1|") + c.shownOwner + "|" +
                                       c.shownNode + "|" + c.shownFromOwner + "|";
                // Close is pressed before the texts are compared, so the modal call ends even when
                // they differ.
                if (childClick(close) != 0) return 2;
                if (shown == expected) return 0;
                fprintf(stderr, "shown %s\n", shown.c_str());
                return 3;
            });
        EXPECT_EQ(driven, 0) << c.shownOwner;
        EXPECT_TRUE(session->waitForNoWindow("\\[15121\\]", pump()));
    }
    gSoup.appState->cgSetFromNodeOwner(nullptr, nullptr);
}

TEST_F(SignOnDialogTest, TheCallbackAsksOnlyForWhatIsMissing)
{
    char node[65], password[65];
    // The empty password with prompted 0 must be accepted without a question and stay empty. The
    // second case has no node name but a password, and it too must pass without a dialog.
    struct Case {
        const char *node, *password;
        uint32_t prompted;
    } cases[] = {
        {"NODE1", "", 0}, // a generated password for a known node
        {"", "given", 1}, // a password given on the command line
        {"NODE1", "stored", 0},
    };
    for (const Case &c : cases) {
        snprintf(node, sizeof node, "%s", c.node);
        snprintf(password, sizeof password, "%s", c.password);
        loginStart_t rec{};
        rec.nodeName = node;
        // The capacity is one less than the 65 byte buffer and so leaves room for the terminating
        // null.
        rec.nodeNameCap = 64;
        rec.password = password;
        rec.passwordCap = 64;
        rec.prompted = c.prompted;
        // The callback is called directly, so a sign-on dialog opened by mistake would block here.
        // The check after the loop confirms that none is on the screen.
        EXPECT_EQ(cgLoginCallback(LOGIN_START, &rec), 0) << c.node << c.password;
        EXPECT_STREQ(password, c.password);
    }
    // These requests are answered with 0 even though the record is null, and so is the unknown
    // request 42.
    EXPECT_EQ(cgLoginCallback(LOGIN_SIGNED_ON, nullptr), 0);
    EXPECT_EQ(cgLoginCallback(0, nullptr), 0);
    EXPECT_EQ(cgLoginCallback(42, nullptr), 0);
    EXPECT_EQ(shellTitled(tree(), "[15340]"), nullptr);
}

TEST_F(SignOnDialogTest, NoticesAreShownByKind)
{
    // The tags of kinds 8 and 9 have no message identifier in front. Kind 14 carries the file name
    // as an argument inside its brackets.
    struct Case {
        uint16_t kind;
        const char *shown; // what the box's text holds; null: nothing is shown
    } cases[] = {
        {1, "KVL5001E [5001]"},
        {2, "KVL5002E [5002]"},
        {4, "KVL5000E [5000]"},
        {5, "KVL5143I [5143]"},
        {8, "[15528]"},
        {9, "[15529]"},
        {13, "KVL5157E [5157]"},
        {14, "KVL1834E [1834 /tmp/pwdir]"},
        {3, nullptr},
        {6, nullptr},
        {7, nullptr},
        {10, nullptr},
        {11, nullptr},
        {12, nullptr},
        {99, nullptr},
    };
    for (const Case &c : cases) {
        loginMessage_t rec{};
        rec.kind = c.kind;
        // Each kind gets the file name, but among the expected texts only that of kind 14 contains
        // it.
        snprintf(rec.fileName, sizeof rec.fileName, "/tmp/pwdir");
        int rc = -1;
        // Kinds without a notice, including the unknown 99, are called without a helper to press
        // OK, so the call has to return by itself.
        if (!c.shown) {
            EXPECT_EQ(cgLoginCallback(LOGIN_MESSAGE, &rec), 0) << c.kind;
            continue;
        }
        int driven = whileModal([&] { rc = cgLoginCallback(LOGIN_MESSAGE, &rec); },
                                [&](const std::string &socket) { return acknowledge(socket, std::string(c.shown)); });
        EXPECT_EQ(driven, 0) << c.kind;
        EXPECT_EQ(rc, 0) << c.kind;
        // Each notice uses the same box title, so a box still open could be taken for the one of
        // the next case.
        EXPECT_TRUE(session->waitForNoWindow("\\[15322\\]", pump()));
    }
    EXPECT_EQ(shellTitled(tree(), "[15322]"), nullptr);
}
