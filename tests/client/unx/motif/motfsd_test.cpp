// The file chooser and the file field on the private X server: the chooser's texts, hidden Help button,
// decorations and directory filter; where it opens for a path; the selection and its bounded copy; the modal run
// ended through Motif's own OK and Cancel buttons, by the window manager's close, and kept up for a path too long
// for the caller's buffer; the file field's texts, name limits and its button.
#include "motshell.h"
#include "client/unx/motif/motbutton.h"
#include "client/unx/motif/motfsd.h"
#include "client/unx/motif/motlabel.h"
#include <Xm/DialogS.h>
#include <Xm/MwmUtil.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <vector>

namespace {

struct Call {
    Widget w;
    void *data;
    void *callData;
};
std::vector<Call> oks, cancels;
void onOk(Widget w, void *data, void *callData) { oks.push_back({w, data, callData}); }
void onCancel(Widget w, void *data, void *callData) { cancels.push_back({w, data, callData}); }

std::string xmText(XmString s)
{
    if (!s) return "(none)";
    char *text = static_cast<char *>(
        XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string out = text ? text : "";
    XtFree(text);
    return out;
}

std::string resourceText(Widget w, const char *resource)
{
    XmString s = nullptr;
    XtVaGetValues(w, resource, &s, nullptr);
    std::string out = xmText(s);
    XmStringFree(s);
    return out;
}

// A component standing for the test's shell.
struct Holder : MotifComponent {
    explicit Holder(Widget w) { setWidget(w); }
};

class FileSelectionTest : public vrktest::ShellTest {
protected:
    std::string dir;
    // What the running chooser is to be answered with, once it shows.
    std::function<void(Widget fsb)> answer;
    bool answered = false;
    timespec started{};

    void SetUp() override
    {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        oks.clear();
        cancels.clear();
        char tmpl[] = "/tmp/motfsd_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
        std::ofstream(dir + "/sub/trace.out") << "x";
        std::ofstream(dir + "/plain.txt") << "x";
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        if (!dir.empty()) (void)!system(("rm -rf " + dir).c_str());
    }
    static Widget chooserIn(Widget parent) { return XtNameToWidget(parent, "*MotifFileSelectionDialog"); }

    // The modal wait looks at its flag after each X event, and this answer comes from a timer: an event of no
    // meaning to anyone lets the wait see it.
    static void wake(Display *display, Window w)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = display;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display, "VRK_TEST_WAKE", False);
        e.xclient.format = 32;
        XSendEvent(display, w, False, NoEventMask, &e);
        XFlush(display);
    }
    // Polls for the chooser of a modal run and answers it; after 10 seconds it is cancelled so that no test
    // waits for ever.
    static void poll(XtPointer self, XtIntervalId *)
    {
        auto *t = static_cast<FileSelectionTest *>(self);
        Widget fsb = chooserIn(t->app->toplevelWidget);
        if (fsb && XtIsManaged(fsb) && !t->answered) {
            t->answered = true;
            Window w = XtWindow(XtParent(fsb));
            t->answer(fsb);
            wake(t->app->display, w);
            return;
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - t->started.tv_sec > 10) {
            ADD_FAILURE() << "the chooser did not show";
            if (fsb) XtCallCallbacks(fsb, XmNcancelCallback, nullptr);
            return;
        }
        XtAppAddTimeOut(t->app->applicationContext, 20, poll, self);
    }
    void answerWith(std::function<void(Widget)> fn)
    {
        answer = std::move(fn);
        answered = false;
        clock_gettime(CLOCK_MONOTONIC, &started);
        XtAppAddTimeOut(app->applicationContext, 20, poll, this);
    }
    // Types into the chooser's selection field and presses one of its buttons through Motif.
    static void typeAndPress(Widget fsb, const char *text, unsigned char button)
    {
        if (text) XmTextSetString(XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT), const_cast<char *>(text));
        XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
        XtCallCallbacks(XmFileSelectionBoxGetChild(fsb, button), XmNactivateCallback, &cbs);
    }
    int run(char *path, int size, char directoriesOnly = 0)
    {
        return MotifFileSelectionDialog::DoFileSelection(app, app, path, size, directoriesOnly, "Pick", "Filter",
                                                         "Directories", "Files", "Selection", "Take", "Look", "Drop");
    }
};

TEST_F(FileSelectionTest, ChooserTextsButtonsAndDecorations)
{
    Holder holder(shell);
    int data = 3;
    MotifFileSelectionDialog d(&holder, nullptr, onOk, onCancel, &data, 0, "Filter", "Directories", "Files",
                               "Selection", "Take", "Look", "Drop");
    Widget fsb = d.getWidget();
    EXPECT_TRUE(XmIsFileSelectionBox(fsb));
    EXPECT_STREQ(XtName(fsb), "MotifFileSelectionDialog");
    EXPECT_TRUE(XmIsDialogShell(XtParent(fsb)));
    EXPECT_EQ(XtParent(XtParent(fsb)), shell);
    EXPECT_FALSE(XtIsManaged(fsb));
    struct Label {
        const char *resource, *text;
    } labels[] = {{XmNfilterLabelString, "Filter"},  {XmNdirListLabelString, "Directories"},
                  {XmNfileListLabelString, "Files"}, {XmNselectionLabelString, "Selection"},
                  {XmNokLabelString, "Take"},        {XmNapplyLabelString, "Look"},
                  {XmNcancelLabelString, "Drop"}};
    for (const Label &l : labels) EXPECT_EQ(resourceText(fsb, l.resource), l.text) << l.resource;
    EXPECT_FALSE(XtIsManaged(XmFileSelectionBoxGetChild(fsb, XmDIALOG_HELP_BUTTON)));
    EXPECT_TRUE(XtIsManaged(XmFileSelectionBoxGetChild(fsb, XmDIALOG_OK_BUTTON)));
    unsigned char mask = 0;
    XtVaGetValues(fsb, XmNfileTypeMask, &mask, nullptr);
    EXPECT_EQ(mask, XmFILE_REGULAR);
    int decorations = 0;
    XtVaGetValues(XtParent(fsb), XmNmwmDecorations, &decorations, nullptr);
    EXPECT_EQ(decorations & (MWM_DECOR_ALL | MWM_DECOR_MENU | MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), 0);
    EXPECT_EQ(decorations & (MWM_DECOR_RESIZEH | MWM_DECOR_BORDER | MWM_DECOR_TITLE),
              MWM_DECOR_RESIZEH | MWM_DECOR_BORDER | MWM_DECOR_TITLE);
    d.setTitel(nullptr);
    d.setTitel("Chooser");
    char *title = nullptr;
    XtVaGetValues(XtParent(fsb), XtNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Chooser");

    MotifFileSelectionDialog dirs(&holder, "dirs", nullptr, nullptr, nullptr, 1, "", "", "", "", "", "", "");
    EXPECT_STREQ(XtName(dirs.getWidget()), "dirs");
    XtVaGetValues(dirs.getWidget(), XmNfileTypeMask, &mask, nullptr);
    EXPECT_EQ(mask, XmFILE_DIRECTORY);

    // Motif's OK keeps the path and reports it with the shared client data; Cancel reports only.
    char buffer[64] = "left";
    d.getSelection(buffer);
    EXPECT_STREQ(buffer, "");
    XmString value = XmStringCreateLocalized(const_cast<char *>("/tmp/abc"));
    XmFileSelectionBoxCallbackStruct cbs{};
    cbs.reason = XmCR_OK;
    cbs.value = value;
    XtCallCallbacks(fsb, XmNokCallback, &cbs);
    ASSERT_EQ(oks.size(), 1u);
    EXPECT_EQ(oks[0].w, fsb);
    EXPECT_EQ(oks[0].data, &data);
    EXPECT_EQ(oks[0].callData, &cbs);
    d.getSelection(buffer);
    EXPECT_STREQ(buffer, "/tmp/abc");
    d.getSelection(buffer, 5);
    EXPECT_STREQ(buffer, "/tmp");
    d.getSelection(buffer, 1);
    EXPECT_STREQ(buffer, "");
    int other = 4;
    d.setCancelCallback(onCancel, &other);
    XtCallCallbacks(fsb, XmNcancelCallback, &cbs);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].data, &other);
    d.setOKCallback(nullptr, nullptr);
    XtCallCallbacks(fsb, XmNokCallback, &cbs);
    EXPECT_EQ(oks.size(), 1u);
    // The compound string lives until the last callback that reads it.
    XmStringFree(value);
}

TEST_F(FileSelectionTest, WhereTheChooserOpensForAPath)
{
    Holder holder(shell);
    struct Case {
        std::string path, directory, spec;
    } cases[] = {
        {dir + "/sub/trace.out", dir + "/sub/", dir + "/sub/trace.out"},
        {"trace.out", "/", "trace.out"},
        {"/trace.out", "/", "/trace.out"},
    };
    for (const Case &c : cases) {
        MotifFileSelectionDialog d(&holder, "d", nullptr, nullptr, nullptr, 0, "", "", "", "", "", "", "");
        d.setSelection(c.path.c_str());
        EXPECT_EQ(resourceText(d.getWidget(), XmNdirectory), c.directory) << c.path;
        EXPECT_EQ(resourceText(d.getWidget(), XmNdirSpec), c.spec) << c.path;
    }
    MotifFileSelectionDialog d(&holder, "d", nullptr, nullptr, nullptr, 0, "", "", "", "", "", "", "");
    std::string before = resourceText(d.getWidget(), XmNdirectory);
    d.setSelection("");
    d.setSelection(nullptr);
    EXPECT_EQ(resourceText(d.getWidget(), XmNdirectory), before);
    d.setPath(nullptr);
    EXPECT_EQ(resourceText(d.getWidget(), XmNdirectory), "/");
    d.setPath((dir + "/sub").c_str());
    EXPECT_EQ(resourceText(d.getWidget(), XmNdirectory), dir + "/sub/");
}

TEST_F(FileSelectionTest, ModalRunEndsWithOkCancelOrTheWindowManagersClose)
{
    char path[kMotifPathBuffer];
    std::string picked = dir + "/sub/trace.out";

    // OK hands back what was typed, and the chooser goes with its shell.
    strcpy(path, picked.c_str());
    std::string shownDirectory, shownSpec;
    answerWith([&](Widget fsb) {
        shownDirectory = resourceText(fsb, XmNdirectory);
        shownSpec = resourceText(fsb, XmNdirSpec);
        unsigned char style = 0;
        XtVaGetValues(fsb, XmNdialogStyle, &style, nullptr);
        EXPECT_EQ(style, XmDIALOG_FULL_APPLICATION_MODAL);
        char *title = nullptr;
        XtVaGetValues(XtParent(fsb), XtNtitle, &title, nullptr);
        EXPECT_STREQ(title, "Pick");
        typeAndPress(fsb, (dir + "/plain.txt").c_str(), XmDIALOG_OK_BUTTON);
    });
    EXPECT_EQ(run(path, sizeof path), 1);
    EXPECT_EQ(std::string(path), dir + "/plain.txt");
    EXPECT_EQ(shownDirectory, dir + "/sub/");
    EXPECT_EQ(shownSpec, picked);
    EXPECT_EQ(chooserIn(app->toplevelWidget), nullptr);

    // Cancel empties the buffer.
    strcpy(path, picked.c_str());
    answerWith([](Widget fsb) { typeAndPress(fsb, "/somewhere/else", XmDIALOG_CANCEL_BUTTON); });
    EXPECT_EQ(run(path, sizeof path), 0);
    EXPECT_STREQ(path, "");

    // OK on an empty field gives 1 and an empty path.
    answerWith([](Widget fsb) { typeAndPress(fsb, "", XmDIALOG_OK_BUTTON); });
    EXPECT_EQ(run(path, sizeof path), 1);
    EXPECT_STREQ(path, "");

    // A path that does not fit the caller's buffer is not taken: the chooser stays until a shorter one comes.
    char small[12] = "";
    int tries = 0;
    std::function<void(Widget)> second = [&](Widget fsb) {
        ++tries;
        typeAndPress(fsb, "/tmp/abcdef", XmDIALOG_OK_BUTTON); // 11 characters fit 12 bytes
    };
    answerWith([&](Widget fsb) {
        ++tries;
        typeAndPress(fsb, "/tmp/abcdefg", XmDIALOG_OK_BUTTON);
        EXPECT_TRUE(XtIsManaged(fsb));
        answerWith(second);
    });
    EXPECT_EQ(run(small, sizeof small), 1);
    EXPECT_EQ(tries, 2);
    EXPECT_STREQ(small, "/tmp/abcdef");

    // The window manager's close ends the wait as Cancel does.
    strcpy(path, picked.c_str());
    answerWith([&](Widget fsb) {
        Widget dialogShell = XtParent(fsb);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = app->display;
        e.xclient.window = XtWindow(dialogShell);
        e.xclient.message_type = XInternAtom(app->display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(app->display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(app->display, XtWindow(dialogShell), False, NoEventMask, &e);
    });
    EXPECT_EQ(run(path, sizeof path), 0);
    EXPECT_STREQ(path, "");

    // Without a path the chooser opens in Motif's default directory, the current one.
    path[0] = '\0';
    std::string opened;
    answerWith([&](Widget fsb) {
        opened = resourceText(fsb, XmNdirectory);
        typeAndPress(fsb, nullptr, XmDIALOG_CANCEL_BUTTON);
    });
    EXPECT_EQ(run(path, sizeof path), 0);
    char *cwd = getcwd(nullptr, 0);
    EXPECT_EQ(opened, std::string(cwd) + "/");
    free(cwd);

    // The bounded-less form takes a buffer of kMotifPathBuffer bytes; directories only lists directories.
    strcpy(path, (dir + "/").c_str());
    std::vector<std::string> listed;
    answerWith([&](Widget fsb) {
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(fsb, XmNfileListItems, &items, XmNfileListItemCount, &count, nullptr);
        for (int i = 0; i < count; ++i) listed.push_back(xmText(items[i]));
        typeAndPress(fsb, (dir + "/sub").c_str(), XmDIALOG_OK_BUTTON);
    });
    EXPECT_EQ(MotifFileSelectionDialog::DoFileSelection(app, app, path, 1, "Pick", "", "", "", "", "", "", ""), 1);
    EXPECT_EQ(std::string(path), dir + "/sub");
    for (const std::string &item : listed) EXPECT_EQ(item.find("plain.txt"), std::string::npos) << item;
}

TEST_F(FileSelectionTest, FileFieldTextsNameLimitsAndButton)
{
    Holder holder(shell);
    auto *field = new MotifFileWithSelectionButton(&holder, "field", app, "", 0, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                   20);
    EXPECT_TRUE(XtIsManaged(field->getWidget()));
    EXPECT_EQ(vrktest::labelText(field->titleLabel->getWidget()), "?11?");
    EXPECT_EQ(vrktest::labelText(field->selectionButton->getWidget()), "?12?");
    EXPECT_EQ(vrktest::labelText(field->fileLabel->getWidget()), " ");
    const char *texts[] = {"?13?", "?14?", "?15?", "?16?", "?17?", "?18?", "?19?", "?20?"};
    for (int i = 0; i < MotifFileWithSelectionButton::ChooserTexts; ++i)
        EXPECT_STREQ(field->chooserTexts[i], texts[i]) << i;
    unsigned char alignment = 0;
    XtVaGetValues(field->titleLabel->getWidget(), XmNalignment, &alignment, nullptr);
    EXPECT_EQ(alignment, XmALIGNMENT_CENTER);
    XtVaGetValues(field->fileLabel->getWidget(), XmNalignment, &alignment, nullptr);
    EXPECT_EQ(alignment, XmALIGNMENT_BEGINNING);

    char buffer[600];
    std::string longName(600, 'a');
    field->setFilename(longName.c_str());
    field->getFilename(buffer);
    EXPECT_EQ(std::string(buffer), std::string(499, 'a'));
    EXPECT_EQ(vrktest::labelText(field->fileLabel->getWidget()), std::string(499, 'a'));
    field->setFilename(nullptr);
    field->getFilename(buffer, 4);
    EXPECT_STREQ(buffer, "aaa");
    strcpy(buffer, "kept");
    field->getFilename(buffer, 0);
    field->getFilename(nullptr, 10);
    EXPECT_STREQ(buffer, "kept");
    field->setFilename("");
    field->getFilename(buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(vrktest::labelText(field->fileLabel->getWidget()), " ");
    delete field;

    // The text form shows an empty name as an empty label; its chooser texts are cut to 199 characters.
    std::string longText(300, 't');
    field = new MotifFileWithSelectionButton(&holder, "text", app, (dir + "/plain.txt").c_str(), 0, "Log", "Browse",
                                             longText.c_str(), "F", "D", "L", "S", "O", "A", "C");
    EXPECT_EQ(vrktest::labelText(field->titleLabel->getWidget()), "Log");
    EXPECT_EQ(vrktest::labelText(field->fileLabel->getWidget()), dir + "/plain.txt");
    EXPECT_EQ(std::string(field->chooserTexts[MotifFileWithSelectionButton::Title]), std::string(199, 't'));
    MotifFileWithSelectionButton empty(&holder, "empty", app, "", 0, "", "", "", "", "", "", "", "", "", "");
    EXPECT_EQ(vrktest::labelText(empty.fileLabel->getWidget()), "");

    // The button runs the chooser on the current name; OK shows the choice, Cancel keeps the name.
    XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
    std::string spec;
    answerWith([&](Widget fsb) {
        spec = resourceText(fsb, XmNdirSpec);
        typeAndPress(fsb, (dir + "/sub/trace.out").c_str(), XmDIALOG_OK_BUTTON);
    });
    XtCallCallbacks(field->selectionButton->getWidget(), XmNactivateCallback, &cbs);
    EXPECT_EQ(spec, dir + "/plain.txt");
    field->getFilename(buffer);
    EXPECT_EQ(std::string(buffer), dir + "/sub/trace.out");
    EXPECT_EQ(vrktest::labelText(field->fileLabel->getWidget()), dir + "/sub/trace.out");
    answerWith([](Widget fsb) { typeAndPress(fsb, "/elsewhere", XmDIALOG_CANCEL_BUTTON); });
    XtCallCallbacks(field->selectionButton->getWidget(), XmNactivateCallback, &cbs);
    field->getFilename(buffer);
    EXPECT_EQ(std::string(buffer), dir + "/sub/trace.out");
    answerWith([](Widget fsb) { typeAndPress(fsb, "", XmDIALOG_OK_BUTTON); });
    XtCallCallbacks(field->selectionButton->getWidget(), XmNactivateCallback, &cbs);
    field->getFilename(buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(vrktest::labelText(field->fileLabel->getWidget()), "");
    // A chosen path longer than the field is cut to 499 characters.
    std::string deep = "/" + std::string(600, 'p');
    answerWith([&](Widget fsb) { typeAndPress(fsb, deep.c_str(), XmDIALOG_OK_BUTTON); });
    XtCallCallbacks(field->selectionButton->getWidget(), XmNactivateCallback, &cbs);
    field->getFilename(buffer);
    EXPECT_EQ(std::string(buffer), deep.substr(0, 499));
    delete field;
}

} // namespace
