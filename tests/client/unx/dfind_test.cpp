// Find over a scripted local tree in a test window under mwm: a pattern's Search lists its one match or
// several in the results window with the count line of its own, Close there clears the marks, Filter leaves
// only the matches in the views, a name typed while the kind says "any name" is searched for; and the size
// field's and the date criterion's texts.
#include "wintest.h"
#include "client/comgui/dcgfilter.h"
#include "client/unx/darrview.h"
#include "client/unx/dbasewin.h"
#include "client/unx/dfinddlg.h"
#include "client/unx/dfindres.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/motif/motlabel.h"
#include "client/unx/motif/motoption.h"
#include "client/unx/motif/mottext.h"
#include "tests/client/unx/viewwindow.h"
#include <memory>
#include <cstring>

namespace {

using namespace treefixture;

class FindTest : public wintest::WinTest {
protected:
    std::unique_ptr<viewwindow::ViewWindow> views;
    ScriptedTree *model = nullptr;
    DHierArrayView *treeView = nullptr;
    DListArrayView *fileList = nullptr;
    DFindDialog *dialog = nullptr;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        views = std::make_unique<viewwindow::ViewWindow>(std::map<std::string, std::vector<Entry>>{
            {"/home", {dir("/d"), file("/x1", 10), file("/y1", 20)}}, {"/home/d", {file("/x2", 5), file("/z", 5)}}});
        model = views->model;
        void *root = model->cgGetRoot();
        ASSERT_EQ(model->cgLoadNode(root, bTrue, bFalse), 0);
        ASSERT_EQ(model->cgLoadNode(at(*model, {"/d"}), bTrue, bFalse), 0);
        views->open(app, "find test", nullptr, nullptr);
        views->linkViews();
        treeView = views->treeView;
        fileList = views->fileList;
        ASSERT_TRUE(session->waitForWindow("find test", pump()));

        dialog = DFindDialog::ciCreateFindDialog(app, views->window, model->cgGetFilterEngine());
        ASSERT_NE(dialog, nullptr);
        dialog->ciSetDirListbox(treeView, 0);
        dialog->ciSetStartNode(root);
        ASSERT_TRUE(session->waitForWindow("\\[15708\\]", pump()));
    }
    void TearDown() override
    {
        if (dialog) {
            dialog->MotifDialogShell::unmanage();
            delete dialog;
        }
        views.reset();
        WinTest::TearDown();
    }
    void criteria(const char *mask, int kind)
    {
        dialog->mask->setText(mask);
        dialog->nameMenu->setActualOption(kind);
    }
    // Presses the button of the window and waits until the window is gone.
    void press(const std::string &title, const std::string &label)
    {
        vrktest::UiTree t = tree();
        const vrktest::UiWidget *b = nullptr;
        const vrktest::UiWidget *shell = shellTitled(t, title);
        ASSERT_NE(shell, nullptr) << title;
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.visible && w.cls == "XmPushButton" && w.label() == label && w.shell == shell->shell) b = &w;
        ASSERT_NE(b, nullptr) << label;
        ASSERT_TRUE(clickAt(b));
        // Each button used here hides its window once its work is done.
        for (int i = 0; i < 50 && shellTitled(tree(), title); ++i) settle(100);
    }
    std::vector<std::string> rows(DArrayView *view) { return views->rows(view); }
};

} // namespace

TEST_F(FindTest, SearchListsTheMatchesAndCloseClearsTheirMarks)
{
    criteria("y", maskBegins);
    press("[15708]", "[15684]");
    ASSERT_NE(dialog->results, nullptr);
    DFindResults *results = dialog->results;
    EXPECT_TRUE(session->waitForWindow("\\[15800\\]", pump()));
    EXPECT_EQ(rows(results->resultsList), std::vector<std::string>{"y1"});
    EXPECT_EQ(std::string(results->countLabel->getLabel()).find("[15804"), 0u) << results->countLabel->getLabel();
    EXPECT_EQ(shellTitled(tree(), "[15708]"), nullptr) << "a successful search hides the dialog";

    // Several matches, through the results window's Find, in name order.
    results->Find();
    ASSERT_TRUE(session->waitForWindow("\\[15708\\]", pump()));
    criteria("x", maskBegins);
    press("[15708]", "[15684]");
    EXPECT_EQ(dialog->results, results) << "the window is reused";
    EXPECT_EQ(rows(results->resultsList), (std::vector<std::string>{"x1", "x2"}));
    EXPECT_EQ(std::string(results->countLabel->getLabel()).find("[15805 2"), 0u) << results->countLabel->getLabel();

    // Close clears the marks of the listed files: a fill without a new search lists nothing.
    press("[15800]", "[15377]");
    EXPECT_FALSE(model->cgIsMatch(at(*model, {"/x1"})));
    EXPECT_FALSE(model->cgIsMatch(at(*model, {"/d", "/x2"})));
    results->FillListbox();
    EXPECT_EQ(results->count, 0);
}

TEST_F(FindTest, FilterLeavesOnlyTheMatchesInTheViews)
{
    treeView->ciGetFilesForNode(model->cgGetRoot(), model->cgGetRoot());
    EXPECT_EQ(rows(fileList), (std::vector<std::string>{"x1", "y1"}));
    criteria("x1", maskEquals);
    press("[15708]", "[15685]");
    EXPECT_EQ(shellTitled(tree(), "[15708]"), nullptr) << "Filter hides the dialog";
    EXPECT_EQ(rows(fileList), std::vector<std::string>{"x1"}) << "the file list shows only the match";
    EXPECT_EQ(model->cgIsNodeVisible(at(*model, {"/y1"})), bFalse);
}

TEST_F(FindTest, ANameTypedWhileTheKindSaysAnyNameIsUsed)
{
    criteria("", maskAny);
    // The user types a name into the field and searches, the kind menu untouched.
    ASSERT_TRUE(clickWidget(dialog->mask->getWidget()));
    ASSERT_TRUE(session->type("x*", pump()));
    settle();
    auto kindShown = [&] {
        vrktest::UiTree t = tree();
        for (const vrktest::UiWidget *w : t.byPath("res2902"))
            if (w->cls == "XmRowColumn" && w->has("value")) return w->value();
        return std::string("(no menu)");
    };
    EXPECT_EQ(kindShown(), "[15695]") << "the kind follows the typed name";
    press("[15708]", "[15684]");
    ASSERT_NE(dialog->results, nullptr);
    EXPECT_EQ(rows(dialog->results->resultsList), (std::vector<std::string>{"x1", "x2"}));

    // "Any name" chosen again over a typed name: the name is still what is searched for, and the menu says so.
    dialog->results->Find();
    ASSERT_TRUE(session->waitForWindow("\\[15708\\]", pump()));
    criteria("y*", maskAny);
    press("[15708]", "[15684]");
    EXPECT_EQ(rows(dialog->results->resultsList), std::vector<std::string>{"y1"});
    EXPECT_EQ(kindShown(), "[15695]");
    // "*" with "any name" is any name.
    dialog->results->Find();
    ASSERT_TRUE(session->waitForWindow("\\[15708\\]", pump()));
    criteria("*", maskAny);
    press("[15708]", "[15684]");
    EXPECT_EQ(rows(dialog->results->resultsList), (std::vector<std::string>{"x1", "x2", "y1", "z"}));
    EXPECT_EQ(kindShown(), "[15694]");
}

// The texts come from the numbered repository of the window tests.
class FindTexts : public wintest::WinTest {};

TEST_F(FindTexts, SizeTextAndDateCriterion)
{
    const struct {
        const char *typed, *adjusted;
    } sizes[] = {{"12", "12"},
                 {"-5", "0"},
                 {"1-", "0"},
                 {"1234567890123456789", "1234567890123456789"},
                 {"12345678901234567890", "18446744073709551615"},
                 {"", ""}};
    for (const auto &s : sizes) {
        char text[64];
        strcpy(text, s.typed);
        DFindDialog::SizeAdjustCb(text, nullptr);
        EXPECT_STREQ(text, s.adjusted) << s.typed;
    }
    DDateSpec spec{};
    spec.first = nfDate{{0x07, 0xD0}, 2, 29, 13, 5, 0};
    spec.second = nfDate{{0x07, 0xD1}, 3, 1, 0, 0, 0};
    const struct {
        unsigned char criterion;
        const char *text;
    } dates[] = {{1, "[15703]"},
                 {2, "[15732 02/29/2000 13:05:00]"},
                 {3, "[15733 02/29/2000 13:05:00]"},
                 {4, "[15731 02/29/2000]"},
                 {5, "[15734 02/29/2000 13:05:00 03/01/2001 00:00:00]"},
                 {9, "[15703]"}};
    for (const auto &d : dates) {
        spec.criterion = d.criterion;
        char out[512];
        DFindDialog::DateToString(&spec, out);
        EXPECT_STREQ(out, d.text) << int(d.criterion);
    }
}
