// The modal message box under mwm, answered by a real click from outside the program: a helper process finds
// the box through the UI hook (served by the modal loop) and clicks its second button with xdotool, or closes
// it with Alt+F4, which answers as its last button. Also the line breaking of the multi-line label and of
// convertText, the button rules and the symbols.
#include "guitest.h"
#include "motshell.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motmsgbox.h"
#include <Xm/MessageB.h>
#include <csignal>
#include <functional>
#include <sys/wait.h>

namespace {

class MessageBoxTest : public vrktest::GuiTest {};

struct Driver {
    std::string socket, session, authority;
    pid_t child = -1;
    int reportFd = -1;
};
Driver driver;

// Runs in a child process: waits for the box, sends back its message lines, clicks its second button.
void driveBox()
{
    vrktest::UiTree t;
    const vrktest::UiWidget *button = nullptr;
    for (int attempt = 0; attempt < 100 && !button; ++attempt) {
        t = vrktest::uiTree(driver.socket);
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.path.find("/Question/") != std::string::npos && w.name() == "button2" && w.visible) button = &w;
        if (!button) usleep(50000);
    }
    std::string report;
    for (const vrktest::UiWidget &w : t.widgets)
        if (w.path.find("/Question/") != std::string::npos && w.path.find("message/") != std::string::npos)
            report += w.label() + "\n";
    if (write(driver.reportFd, report.data(), report.size()) < 0) _exit(3);
    if (!button) _exit(2);
    std::string x = std::to_string(button->centreX()), y = std::to_string(button->centreY());
    setenv("DISPLAY", driver.session.c_str(), 1);
    setenv("XAUTHORITY", driver.authority.c_str(), 1);
    execlp("xdotool", "xdotool", "mousemove", x.c_str(), y.c_str(), "click", "1", static_cast<char *>(nullptr));
    _exit(127);
}

void startDriver(XtPointer, XtIntervalId *)
{
    driver.child = fork();
    if (driver.child == 0) driveBox();
}

TEST_F(MessageBoxTest, ClickOnTheSecondOfThreeButtonsReturnsTwoAndTheBoxIsGone)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    driver = {hookSocket, session->display(), session->authority(), -1, fds[1]};
    ASSERT_TRUE(session->movePointer(5, 5, pump()));
    // The width limit is half the screen: 1280 * 50 / 100 / the average width of "fixed" (6) = 106 characters.
    EXPECT_EQ(MotifMultiLineLabel::lineLimit(app, 50), 1280 * 50 / 100 / app->getAverageCharWidth());
    std::string longLine;
    while (longLine.size() < 120) longLine += "word ";
    std::string text = "Replace the file?\n" + longLine;
    XtAppAddTimeOut(app->applicationContext, 200, startDriver, nullptr);
    int pressed = MotifDoSimpleDialog(app, nullptr, 4, "Question", text.c_str(), "Yes", "No", "Cancel");
    close(fds[1]);
    int status = 0;
    ASSERT_GT(driver.child, 0);
    waitpid(driver.child, &status, 0);
    std::string report;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) report.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    EXPECT_EQ(pressed, 2);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The newline breaks; the long line breaks at the first blank past the limit, which is not shown.
    size_t limit = static_cast<size_t>(MotifMultiLineLabel::lineLimit(app, 50));
    size_t cut = longLine.find(' ', limit);
    std::string expected = "Replace the file?\n" + longLine.substr(0, cut) + "\n" + longLine.substr(cut + 1) + "\n";
    EXPECT_EQ(report, expected);
    EXPECT_TRUE(session->waitForNoWindow("Question", pump()));
    for (const vrktest::UiWidget &w : tree().widgets) EXPECT_EQ(w.path.find("/Question"), std::string::npos) << w.path;
}

// Runs in a child process: once the box titled driver.title shows, clicks its text to bring it to the front
// and presses Alt+F4 as a user closes a window. Ends with 0 when the box went; else presses its first button
// so that the modal call returns, and ends with 4.
void closeBox(vrktest::XSession *session, const std::string &title)
{
    auto boxText = [&]() -> const vrktest::UiWidget * {
        static vrktest::UiTree t;
        t = vrktest::uiTree(driver.socket);
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.visible && w.path.find("/" + title + "/") != std::string::npos &&
                w.path.find("message/") != std::string::npos)
                return &w;
        return nullptr;
    };
    const vrktest::UiWidget *text = nullptr;
    for (int attempt = 0; attempt < 100 && !text; ++attempt)
        if (!(text = boxText())) usleep(50000);
    if (!text) _exit(2);
    // mwm may still be placing the box: the text is clicked once it stands still.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int x = text->centreX(), y = text->centreY();
        usleep(100000);
        text = boxText();
        if (!text) _exit(2);
        if (text->centreX() == x && text->centreY() == y) break;
    }
    if (!session->click(text->centreX(), text->centreY()) || !session->key({"alt+F4"})) _exit(3);
    for (int attempt = 0; attempt < 60; ++attempt) {
        if (!boxText()) _exit(0);
        usleep(50000);
    }
    vrktest::UiTree t = vrktest::uiTree(driver.socket);
    for (const vrktest::UiWidget &w : t.widgets)
        if (w.visible && w.path.find("/" + title + "/") != std::string::npos && w.name() == "button1")
            session->click(w.centreX(), w.centreY());
    _exit(4);
}

TEST_F(MessageBoxTest, TheWindowManagersCloseAnswersAsTheLastButton)
{
    // The last button is the box's only answer, or the one that declines.
    const struct {
        int type;
        const char *buttons[3];
        int answer;
    } cases[] = {{3, {"OK", nullptr, nullptr}, 1},
                 {4, {"OK", "Cancel", nullptr}, 2},
                 {4, {"Yes", "No", nullptr}, 2},
                 {4, {"Yes", "No", "Cancel"}, 3}};
    int n = 0;
    for (const auto &c : cases) {
        const std::string title = "Closed" + std::to_string(++n);
        SCOPED_TRACE(title);
        driver = {hookSocket, session->display(), session->authority(), -1, -1};
        fflush(stdout);
        fflush(stderr);
        static vrktest::XSession *shared;
        static std::string sharedTitle;
        shared = session;
        sharedTitle = title;
        XtAppAddTimeOut(
            app->applicationContext, 100,
            [](XtPointer, XtIntervalId *) {
                driver.child = fork();
                if (driver.child == 0) closeBox(shared, sharedTitle);
            },
            nullptr);
        const int pressed = MotifDoSimpleDialog(app, nullptr, c.type, title.c_str(), "Close me", c.buttons[0],
                                                c.buttons[1], c.buttons[2]);
        int status = -1;
        ASSERT_GT(driver.child, 0);
        // The child asks the hook until it sees the box gone: the application answers meanwhile.
        for (const long end = vrktest::monotonicMs() + 20000; vrktest::monotonicMs() < end;) {
            if (waitpid(driver.child, &status, WNOHANG) == driver.child) break;
            vrktest::pumpApplication(app);
            usleep(10000);
        }
        if (status == -1) {
            kill(driver.child, SIGKILL);
            waitpid(driver.child, nullptr, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the box stayed after Alt+F4: " << status;
        EXPECT_EQ(pressed, c.answer);
    }
}

TEST_F(MessageBoxTest, LinesBreakAtNewlinesAndPastTheLimit)
{
    int limit = MotifMultiLineLabel::lineLimit(app, 10); // 1280 * 10 / 100 / 6 = 21
    ASSERT_EQ(limit, 21);
    std::string longWord(40, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
        const char *firstName;
    } cases[] = {
        {"", {" "}, "empty label"},
        {"short text", {"short text"}, "only one"},
        {"two\nlines", {"two", "lines"}, "multi line"},
        {"ends with a newline\n", {"ends with a newline"}, "multi line"},
        {"a\n\nb", {"a", "", "b"}, "multi line"},
        {longWord, {longWord}, "multi line"},
        {"aaaaaaaaaa bbbbbbbbbb cccccccccc dddd", {"aaaaaaaaaa bbbbbbbbbb", "cccccccccc dddd"}, "multi line"},
    };
    MotifDialogShell dialog(app, "Lines", app, 'C');
    for (const Case &c : cases) {
        MotifMultiLineLabel label(dialog.getForm(), "m", c.text.c_str(), app, 10);
        std::vector<std::string> got;
        for (int i = 0; i < label.childCount; ++i) got.push_back(vrktest::labelText(label.childList[i]->getWidget()));
        EXPECT_EQ(got, c.lines) << c.text;
        ASSERT_GT(label.childCount, 0);
        EXPECT_STREQ(XtName(label.childList[0]->getWidget()), c.firstName) << c.text;
    }
}

TEST_F(MessageBoxTest, ButtonRowsAndSymbols)
{
    // A third text without a second gives one button; without a first there is nothing to wait for.
    MotifSimpleDialog one(app, "box", 1, "One", "text", "OK", nullptr, "Never");
    EXPECT_EQ(one.getActionArea()->getButtonCount(), 1);
    EXPECT_EQ(MotifDoSimpleDialog(app, nullptr, 1, "None", "text", nullptr, "B", "C"), 0);

    // Each type borrows the symbol of Motif's box of that type; any other type that of the plain box, which
    // has none. The pictures are compared, since every box makes pixmaps of its own.
    auto picture = [&](Pixmap p) {
        if (p == XmUNSPECIFIED_PIXMAP || p == None) return std::string("none");
        Window root;
        int x, y;
        unsigned width, height, border, depth;
        if (!XGetGeometry(app->display, p, &root, &x, &y, &width, &height, &border, &depth)) return std::string("?");
        XImage *image = XGetImage(app->display, p, 0, 0, width, height, AllPlanes, ZPixmap);
        std::string bytes(image->data, static_cast<size_t>(image->bytes_per_line) * height);
        XDestroyImage(image);
        return std::to_string(width) + "x" + std::to_string(height) + ":" +
               std::to_string(std::hash<std::string>{}(bytes));
    };
    auto symbolOf = [&](int type) {
        MotifSimpleDialog d(app, nullptr, type, "Symbol", "text", "OK", nullptr, nullptr);
        Pixmap p = 0;
        XtVaGetValues(d.symbolIcon->getWidget(), XmNlabelPixmap, &p, nullptr);
        return picture(p);
    };
    using Creator = Widget (*)(Widget, String, ArgList, Cardinal);
    auto motifSymbol = [&](Creator create) {
        Widget box = create(app->toplevelWidget, const_cast<char *>("probe"), nullptr, 0);
        Pixmap p = 0;
        XtVaGetValues(XmMessageBoxGetChild(box, XmDIALOG_SYMBOL_LABEL), XmNlabelPixmap, &p, nullptr);
        std::string seen = picture(p);
        XtDestroyWidget(XtParent(box));
        return seen;
    };
    struct Case {
        int type;
        Creator create;
    } cases[] = {{1, XmCreateWarningDialog},  {2, XmCreateErrorDialog},   {3, XmCreateInformationDialog},
                 {4, XmCreateQuestionDialog}, {0, XmCreateMessageDialog}, {9, XmCreateMessageDialog}};
    for (const Case &c : cases) EXPECT_EQ(symbolOf(c.type), motifSymbol(c.create)) << c.type;
    EXPECT_NE(symbolOf(1), symbolOf(2));
    EXPECT_EQ(symbolOf(9), "none");
}

TEST_F(MessageBoxTest, ConvertTextBreaksPastSixtyPercent)
{
    int limit = 1280 * 6 / 10 / app->getAverageCharWidth(); // 128 with "fixed"
    char *result = reinterpret_cast<char *>(1);
    convertText(app, "short", &result);
    EXPECT_EQ(result, nullptr);
    std::string text;
    while (static_cast<int>(text.size()) < 2 * limit + 20) text += "abcd ";
    convertText(app, text.c_str(), &result);
    ASSERT_NE(result, nullptr);
    std::string out = result;
    delete[] result;
    EXPECT_EQ(out.size(), text.size());
    // The first blank at or past the limit becomes the line end, and each line is about the limit long.
    size_t first = out.find('\n');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(first, text.find(' ', static_cast<size_t>(limit)));
    std::string restored = out;
    for (char &c : restored)
        if (c == '\n') c = ' ';
    EXPECT_EQ(restored, text);
    convertText(nullptr, text.c_str(), &result); // nothing without an application
}

} // namespace
