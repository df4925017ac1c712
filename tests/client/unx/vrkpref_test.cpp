// The preferences notebook in the vrk program against the test server under mwm, opened from Utilities >
// Preferences as a user opens it: a changed TCP port rewrites exactly that line of vrk.sys with the file's mode
// and owner kept; a read-only vrk.sys greys out its preferences and OK writes only vrk.opt; an option the
// server forces is greyed out; the radio boxes switch their dependent controls; a save that fails shows why,
// leaves the files and the dialog as they were, and Apply succeeds once the obstacle is gone; Cancel writes
// nothing, and keeps what Apply wrote; option files that cannot be read leave a notebook of one Cancel button.
#include "vrkprog.h"
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <algorithm>

namespace {

// Makes a file or directory unwritable for this process, the super-user included (through the immutable
// attribute, which only the super-user may set), and writable again when it goes.
class Unwritable {
public:
    explicit Unwritable(const std::string &path) : path_(path)
    {
        struct stat st {};
        if (stat(path_.c_str(), &st) != 0) return;
        mode_ = st.st_mode & 07777;
        if (geteuid() != 0) {
            ok_ = chmod(path_.c_str(), mode_ & ~0222) == 0;
            return;
        }
        ok_ = setImmutable(true);
    }
    ~Unwritable() { release(); }
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;
    bool ok() const { return ok_; }
    void release()
    {
        if (!ok_) return;
        if (geteuid() != 0) chmod(path_.c_str(), mode_);
        else setImmutable(false);
        ok_ = false;
    }

private:
    bool setImmutable(bool on)
    {
        int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }
    std::string path_;
    mode_t mode_ = 0;
    bool ok_ = false;
};

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines of a that b lacks and those b has in their place: {removed, added}.
std::pair<std::vector<std::string>, std::vector<std::string>> diff(const std::string &a, const std::string &b)
{
    std::vector<std::string> before = lines(a), after = lines(b), removed, added;
    for (const std::string &l : before)
        if (std::find(after.begin(), after.end(), l) == after.end()) removed.push_back(l);
    for (const std::string &l : after)
        if (std::find(before.begin(), before.end(), l) == before.end()) added.push_back(l);
    return {removed, added};
}

const char *const kNotebook = "[15400]";

class PreferencesNotebook : public vrkprog::VrkProgram {
protected:
    using Widget = vrktest::UiWidget;
    using Tree = vrktest::UiTree;

    std::string sys() const { return dir.file("vrk.sys"); }
    std::string opt() const { return dir.file("vrk.opt"); }

    // Starts the client and opens Utilities > Preferences -> false when the notebook did not appear.
    bool openNotebook(Tree &t)
    {
        start({"-PASSWORD=secret1"});
        return mainWindow(t) && choosePreferences(t) && page(t, "[15412]");
    }
    bool choosePreferences(Tree &t)
    {
        if (!click(t.withLabel("[15229]"))) return false;
        return click(waitFor(t, [](const Tree &tr) {
            for (const Widget *w : tr.byPath("res1006"))
                if (w->visible) return w;
            return static_cast<const Widget *>(nullptr);
        }));
    }
    // Shows the notebook page whose tab reads label.
    bool page(Tree &t, const std::string &label)
    {
        return click(
            waitInWindow(t, kNotebook, [&](const Widget &w) { return w.cls == "XmPushButton" && w.label() == label; }));
    }
    // The visible control of the notebook with that widget name and class.
    const Widget *control(Tree &t, const std::string &name, const std::string &cls)
    {
        return waitInWindow(t, kNotebook, [&](const Widget &w) { return w.name() == name && w.cls == cls; });
    }
    bool sensitive(Tree &t, const std::string &name, const std::string &cls)
    {
        t = tree();
        for (const Widget &w : t.widgets)
            if (w.name() == name && w.cls == cls && w.visible) return w.sensitive;
        ADD_FAILURE() << "no visible " << cls << " " << name;
        return false;
    }
    // Replaces the text of a field as a user does: click, end of line, rub out, type.
    bool retype(const Widget *field, const std::string &text)
    {
        if (!click(field) || !session->key({"End"})) return false;
        for (int i = 0; i < 12; ++i)
            if (!session->key({"BackSpace"})) return false;
        return session->type(text);
    }
    bool press(Tree &t, const std::string &label) { return click(waitButton(t, kNotebook, label)); }
    // The message box showing the message, its OK pressed -> false when no such box appeared.
    bool acknowledge(Tree &t, const std::string &message)
    {
        const Widget *text = waitFor(t, [&](const Tree &tr) {
            for (const Widget &w : tr.widgets)
                if (w.visible && w.label().find(message) != std::string::npos) return &w;
            return static_cast<const Widget *>(nullptr);
        });
        if (!text) return false;
        for (const Widget &w : t.widgets)
            if (w.shell == text->shell && w.visible && w.cls == "XmPushButton" && w.label() == "[15641]")
                return click(&w) && gone(text->shell);
        return false;
    }
    bool notebookOpen() { return shellTitled(tree(), kNotebook) != nullptr; }
    // Waits until no visible widget of the shell is left.
    bool gone(const std::string &shell)
    {
        long end = vrktest::monotonicMs() + 10000;
        while (vrktest::monotonicMs() < end) {
            Tree t = tree();
            if (std::none_of(t.widgets.begin(), t.widgets.end(),
                             [&](const Widget &w) { return w.shell == shell && w.visible; }))
                return true;
            usleep(50000);
        }
        return false;
    }
    bool waitNotebookGone()
    {
        Tree t = tree();
        const Widget *shell = shellTitled(t, kNotebook);
        return !shell || gone(shell->shell);
    }
};

} // namespace

TEST_F(PreferencesNotebook, NewTcpPortChangesExactlyThatLineAndLeavesTheRest)
{
    // Values the controls cannot show whole stay as they are: a number format the menu does not offer, and
    // an error log path longer than the file field shows.
    userOptions += "NUMBERFORMAT 6\n";
    startServer();
    std::string logDir = dir.file(std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(150, 'c'));
    std::filesystem::create_directories(logDir);
    std::ofstream(sys(), std::ios::app) << "   ERRORLOGNAME " << logDir << "/vrkerror.log\n";
    ASSERT_EQ(chmod(sys().c_str(), 0640), 0);
    if (geteuid() == 0) { ASSERT_EQ(chown(sys().c_str(), 65534, 65534), 0); }
    struct stat before {};
    ASSERT_EQ(stat(sys().c_str(), &before), 0);
    const std::string sysBefore = vrkprog::readText(sys()), optBefore = vrkprog::readText(opt());

    Tree t;
    ASSERT_TRUE(openNotebook(t)) << err();
    ASSERT_TRUE(page(t, "[15380]"));
    // Only TCP/IP is offered on this platform: one button, selected, and its frame open for editing.
    std::vector<const Widget *> methods;
    for (const Widget &w : t.widgets)
        if (w.cls == "XmToggleButton" && w.name().rfind("commMethod", 0) == 0) methods.push_back(&w);
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0]->name(), "commMethodTCPIP");
    EXPECT_EQ(methods[0]->value(), "1");
    const Widget *port = control(t, "res24602", "XmTextField");
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->sensitive);
    EXPECT_EQ(port->value(), std::to_string(server.port()));
    ASSERT_TRUE(retype(port, "1600"));
    ASSERT_TRUE(press(t, "[15404]"));
    ASSERT_TRUE(acknowledge(t, "[15858]"));
    EXPECT_TRUE(waitNotebookGone());

    auto [removed, added] = diff(sysBefore, vrkprog::readText(sys()));
    EXPECT_EQ(removed, std::vector<std::string>{"   TCPPORT " + std::to_string(server.port())});
    EXPECT_EQ(added, std::vector<std::string>{"   TCPPORT 1600"});
    EXPECT_EQ(lines(vrkprog::readText(sys())).size(), lines(sysBefore).size());
    EXPECT_EQ(vrkprog::readText(opt()), optBefore);
    struct stat after {};
    ASSERT_EQ(stat(sys().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_TRUE(running());
}

TEST_F(PreferencesNotebook, ReadOnlySystemFileGreysItsPreferencesAndOkWritesOnlyTheUserFile)
{
    startServer();
    const std::string sysBefore = vrkprog::readText(sys());
    Unwritable locked(sys());
    ASSERT_TRUE(locked.ok());

    Tree t;
    ASSERT_TRUE(openNotebook(t)) << err();
    EXPECT_FALSE(sensitive(t, "res24101", "XmTextField"));   // NODENAME
    EXPECT_TRUE(sensitive(t, "res24102", "XmToggleButton")); // TAPEPROMPT, a user-file option
    ASSERT_TRUE(page(t, "[15426]"));
    EXPECT_FALSE(sensitive(t, "res24201", "XmToggleButton")); // COMPRESSION
    EXPECT_TRUE(sensitive(t, "res24202", "XmToggleButton"));  // COMPRESSALWAYS
    ASSERT_TRUE(page(t, "[15380]"));
    EXPECT_FALSE(sensitive(t, "res24602", "XmTextField")); // TCPPORT
    ASSERT_TRUE(page(t, "[15412]"));
    ASSERT_TRUE(click(control(t, "res24102", "XmToggleButton")));
    ASSERT_TRUE(press(t, "[15404]"));
    ASSERT_TRUE(acknowledge(t, "[15858]"));
    EXPECT_TRUE(waitNotebookGone());
    locked.release();
    EXPECT_EQ(vrkprog::readText(sys()), sysBefore);
    EXPECT_EQ(vrkprog::readText(opt()), userOptions + "TAPEPROMPT YES\n");
}

TEST_F(PreferencesNotebook, OptionForcedByTheServerIsGreyedOut)
{
    startServer("DEFINE CLOPTSET OPTS1\n"
                "DEFINE CLIENTOPT OPTS1 COMPRESSION YES FORCE YES\n"
                "UPDATE NODE NODE1 DOMAIN STANDARD CLOPTSET OPTS1\n");
    Tree t;
    ASSERT_TRUE(openNotebook(t)) << err();
    ASSERT_TRUE(page(t, "[15426]"));
    const Widget *compression = control(t, "res24201", "XmToggleButton");
    ASSERT_NE(compression, nullptr);
    EXPECT_FALSE(compression->sensitive);
    EXPECT_EQ(compression->value(), "0"); // what the option files say
    EXPECT_TRUE(sensitive(t, "res24203", "XmToggleButton"));

    // Help shows the notebook's section.
    ASSERT_TRUE(press(t, "[15820]"));
    const Widget *list = waitFor(t, [](const Tree &tr) {
        const Widget *l = tr.first("HelpDialogListbox");
        return l && l->visible && l->has("selected") ? l : nullptr;
    });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows.at(static_cast<size_t>(std::stoi(list->get("selected")))), "Preferences");
    ASSERT_TRUE(click(waitButton(t, "ZOMA Online Help", "[15377]")));
    EXPECT_TRUE(session->waitForNoWindow("ZOMA Online Help"));
    ASSERT_TRUE(press(t, "[15403]"));
    EXPECT_TRUE(waitNotebookGone());
}

TEST_F(PreferencesNotebook, RadioBoxesSwitchTheirDependentControls)
{
    startServer();
    Tree t;
    ASSERT_TRUE(openNotebook(t)) << err();
    ASSERT_TRUE(page(t, "[15438]"));
    // Polling: the period is open, the client address and port are not; prompted the other way round.
    EXPECT_TRUE(sensitive(t, "res24402", "XmTextField"));
    EXPECT_FALSE(sensitive(t, "res24404", "XmTextField"));
    EXPECT_FALSE(sensitive(t, "res24405", "XmTextField"));
    auto toggle = [&](const std::string &name, const std::string &label) {
        return waitInWindow(t, kNotebook, [&](const Widget &w) {
            return w.cls == "XmToggleButton" && w.name() == name && w.label() == label;
        });
    };
    ASSERT_TRUE(click(toggle("res24420", "[15441]")));
    EXPECT_FALSE(sensitive(t, "res24402", "XmTextField"));
    EXPECT_TRUE(sensitive(t, "res24404", "XmTextField"));
    EXPECT_TRUE(sensitive(t, "res24405", "XmTextField"));
    ASSERT_TRUE(click(toggle("res24420", "[15440]")));
    EXPECT_TRUE(sensitive(t, "res24402", "XmTextField"));
    EXPECT_FALSE(sensitive(t, "res24404", "XmTextField"));

    // The read-only files follow "replace the existing file" only.
    ASSERT_TRUE(page(t, "[15432]"));
    EXPECT_FALSE(sensitive(t, "res24304", "XmToggleButton"));
    ASSERT_TRUE(click(toggle("res24320", "[15436]")));
    EXPECT_TRUE(sensitive(t, "res24304", "XmToggleButton"));
    ASSERT_TRUE(click(toggle("res24320", "[15435]")));
    EXPECT_FALSE(sensitive(t, "res24304", "XmToggleButton"));

    // Cancel writes nothing of it.
    const std::string sysBefore = vrkprog::readText(sys()), optBefore = vrkprog::readText(opt());
    ASSERT_TRUE(press(t, "[15403]"));
    EXPECT_TRUE(waitNotebookGone());
    EXPECT_EQ(vrkprog::readText(sys()), sysBefore);
    EXPECT_EQ(vrkprog::readText(opt()), optBefore);
}

TEST_F(PreferencesNotebook, FailedSaveShowsWhyAndTheDialogStays)
{
    startServer();
    const std::string sysBefore = vrkprog::readText(sys()), optBefore = vrkprog::readText(opt());
    Tree t;
    ASSERT_TRUE(openNotebook(t)) << err();
    ASSERT_TRUE(page(t, "[15380]"));
    ASSERT_TRUE(retype(control(t, "res24602", "XmTextField"), "1700"));

    // The client directory takes no new file: the system file cannot be replaced. The error log is there
    // already, so that the error can still be logged.
    vrktest::writeFile(dir.file("vrkerror.log"), "", 0);
    Unwritable locked(dir.file(""));
    ASSERT_TRUE(locked.ok());
    ASSERT_TRUE(press(t, "[15404]"));
    ASSERT_TRUE(acknowledge(t, "[15869 " + sys() + " "));
    EXPECT_TRUE(notebookOpen());
    EXPECT_EQ(vrkprog::readText(sys()), sysBefore);
    EXPECT_EQ(vrkprog::readText(opt()), optBefore);
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.file("")))
        names.push_back(e.path().filename().string());
    for (const std::string &n : names) EXPECT_EQ(n.find(".vrk.sys."), std::string::npos) << n;

    // Once the directory takes files again, Apply saves the same change and the dialog stays; Cancel then
    // keeps what Apply wrote.
    locked.release();
    ASSERT_TRUE(press(t, "[15402]"));
    ASSERT_TRUE(acknowledge(t, "[15858]"));
    EXPECT_TRUE(notebookOpen());
    auto [removed, added] = diff(sysBefore, vrkprog::readText(sys()));
    EXPECT_EQ(added, std::vector<std::string>{"   TCPPORT 1700"});
    ASSERT_TRUE(press(t, "[15403]"));
    EXPECT_TRUE(waitNotebookGone());
    EXPECT_EQ(diff(sysBefore, vrkprog::readText(sys())).second, std::vector<std::string>{"   TCPPORT 1700"});
}

TEST_F(PreferencesNotebook, UnreadableOptionFilesLeaveOnlyCancel)
{
    startServer();
    Tree t;
    start({"-PASSWORD=secret1"});
    ASSERT_NE(mainWindow(t), nullptr) << err();
    // The user option file went wrong after the client started: the notebook has no pages to show.
    std::ofstream(opt(), std::ios::app) << "BOGUSOPTION yes\n";
    const std::string optBefore = vrkprog::readText(opt());
    ASSERT_TRUE(choosePreferences(t));
    const Widget *cancel = waitButton(t, kNotebook, "[15403]");
    ASSERT_NE(cancel, nullptr);
    int buttons = 0, pages = 0;
    for (const Widget &w : t.widgets) {
        if (w.shell != cancel->shell || !w.visible) continue;
        if (w.cls == "XmPushButton") ++buttons;
        if (w.name().find("preferences-notebook") != std::string::npos) ++pages;
    }
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(pages, 0);
    ASSERT_TRUE(click(cancel));
    EXPECT_TRUE(waitNotebookGone());
    EXPECT_EQ(vrkprog::readText(opt()), optBefore);
    EXPECT_TRUE(running());
}
