// The column layout dialog under mwm, typed into as a user does: widths in characters of the application's
// average width (a column a few pixels short of 21 characters shows 21, and OK keeps 21 characters' worth),
// the 1 to 99 range of a width field, no visible toggle for the first column, OK applying and calling the
// owner back with the dialog left open, and Close dropping what was typed.
#include "wintest.h"
#include "client/comgui/dcgcolumn.h"
#include "client/unx/dlayout.h"
#include "tests/client/unx/viewwindow.h"

namespace {

class LayoutTest : public wintest::WinTest {
protected:
    DcgColumnHeaderList *columns = nullptr;
    DLayoutWindow *dialog = nullptr;
    int refreshed = 0;
    int cw = 1;

    void SetUp() override
    {
        WinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cw = app->getAverageCharWidth();
        ASSERT_GT(cw, 0);
        columns = new DcgColumnHeaderList();
        columns->cgAddColumn(
            new DcgColHeadItem("Name", static_cast<unsigned>(21 * cw + cw - 1), sortTypeAscending, 0, 1));
        columns->cgAddColumn(new DcgColHeadItem("Size", static_cast<unsigned>(8 * cw), sortTypeAscending, 1, 1));
        columns->cgAddColumn(new DcgColHeadItem("Date", static_cast<unsigned>(12 * cw), sortTypeAscending, 2, 1));
        dialog = new DLayoutWindow(app, app, columns, 15845, 15844, bTrue, refresh, this, "res3400", "res3401");
        dialog->Popup();
        ASSERT_TRUE(session->waitForWindow("\\[15845\\]", pump()));
    }
    void TearDown() override
    {
        if (dialog) dialog->unmanage();
        delete dialog;
        delete columns;
        WinTest::TearDown();
    }
    static void refresh(void *data) { ++static_cast<LayoutTest *>(data)->refreshed; }

    std::vector<const vrktest::UiWidget *> fields(vrktest::UiTree &t)
    {
        std::vector<const vrktest::UiWidget *> out;
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.visible && w.cls == "XmTextField" && shellTitled(t, "[15845]") &&
                w.shell == shellTitled(t, "[15845]")->shell)
                out.push_back(&w);
        return out;
    }
    std::vector<std::string> shownWidths()
    {
        vrktest::UiTree t = tree();
        std::vector<std::string> out;
        for (const vrktest::UiWidget *w : fields(t)) out.push_back(w->value());
        return out;
    }
    void typeWidth(size_t index, const std::string &text)
    {
        vrktest::UiTree t = tree();
        auto f = fields(t);
        ASSERT_LT(index, f.size());
        ASSERT_TRUE(clickAt(f[index]));
        ASSERT_TRUE(session->key({"End"}, pump()));
        for (size_t i = 0; i < f[index]->value().size(); ++i) ASSERT_TRUE(session->key({"BackSpace"}, pump()));
        ASSERT_TRUE(session->type(text, pump()));
        settle();
    }
    void pressButton(const std::string &label)
    {
        vrktest::UiTree t = tree();
        const vrktest::UiWidget *b = nullptr;
        for (const vrktest::UiWidget &w : t.widgets)
            if (w.visible && w.cls == "XmPushButton" && w.label() == label &&
                w.shell == shellTitled(t, "[15845]")->shell)
                b = &w;
        ASSERT_NE(b, nullptr) << label;
        ASSERT_TRUE(clickAt(b));
    }
    std::vector<unsigned> widths()
    {
        std::vector<unsigned> out;
        columns->cgPrimeIterator();
        while (DcgColHeadItem *c = columns->cgGetNextColumn()) out.push_back(c->width);
        return out;
    }
};

} // namespace

TEST_F(LayoutTest, WidthsInCharactersOkAppliesCloseDrops)
{
    EXPECT_EQ(shownWidths(), (std::vector<std::string>{"21", "8", "12"}));
    vrktest::UiTree t = tree();
    int toggles = 0;
    for (const vrktest::UiWidget &w : t.widgets)
        if (w.visible && w.cls == "XmToggleButton" && w.shell == shellTitled(t, "[15845]")->shell) ++toggles;
    EXPECT_EQ(toggles, 2) << "the first column has no visible toggle";

    // OK without a change keeps whole characters.
    pressButton("[15601]");
    EXPECT_EQ(widths(), (std::vector<unsigned>{21u * cw, 8u * cw, 12u * cw}));
    EXPECT_EQ(refreshed, 1);
    EXPECT_NE(shellTitled(tree(), "[15845]"), nullptr) << "OK leaves the dialog open";

    // Widths beyond the range are held within 1 to 99.
    typeWidth(1, "0");
    typeWidth(2, "150");
    pressButton("[15601]");
    EXPECT_EQ(widths(), (std::vector<unsigned>{21u * cw, 1u * cw, 99u * cw}));
    EXPECT_EQ(refreshed, 2);

    // Close drops what was typed since OK; the next Popup shows the columns as they are.
    typeWidth(0, "30");
    pressButton("[15602]");
    EXPECT_TRUE(session->waitForNoWindow("\\[15845\\]", pump()));
    EXPECT_EQ(widths(), (std::vector<unsigned>{21u * cw, 1u * cw, 99u * cw}));
    EXPECT_EQ(refreshed, 2);
    dialog->Popup();
    ASSERT_TRUE(session->waitForWindow("\\[15845\\]", pump()));
    settle();
    EXPECT_EQ(shownWidths(), (std::vector<std::string>{"21", "1", "99"}));
}

// The form of a selection window's view pair, given only its file list: one group, the name column without a
// visible toggle, and a column hidden with its toggle takes no room in the list after OK.
class ViewLayoutTest : public wintest::WinTest {};

TEST_F(ViewLayoutTest, AFileListAloneGetsOneGroupWhoseTogglesHideColumns)
{
    viewwindow::ViewWindow views({});
    views.open(app, "layout views", nullptr, nullptr);
    ASSERT_TRUE(session->waitForWindow("layout views", pump()));
    auto *dialog = new DLayoutWindow(views.window, app, nullptr, views.fileList);
    dialog->Popup();
    ASSERT_TRUE(session->waitForWindow("\\[15600\\]", pump()));
    settle();
    vrktest::UiTree t = tree();
    const std::string shell = shellTitled(t, "[15600]")->shell;
    EXPECT_EQ(inShell(t, shell, "res3421"), nullptr) << "no tree view, no tree group";
    EXPECT_NE(inShell(t, shell, "res3422"), nullptr);
    std::vector<const vrktest::UiWidget *> toggles;
    for (const vrktest::UiWidget &w : t.widgets)
        if (w.visible && w.shell == shell && w.cls == "XmToggleButton") toggles.push_back(&w);
    ASSERT_EQ(toggles.size(), 2u) << "size and class, not the name";
    ASSERT_TRUE(clickAt(toggles[1]));
    const int before = views.fileList->defaultCellWidth;
    vrktest::UiTree t2 = tree();
    const vrktest::UiWidget *ok = nullptr;
    for (const vrktest::UiWidget &w : t2.widgets)
        if (w.visible && w.shell == shell && w.cls == "XmPushButton" && w.label() == "[15601]") ok = &w;
    ASSERT_TRUE(clickAt(ok));
    views.fileList->columns->cgPrimeIterator();
    std::vector<uint32_t> visible;
    while (DcgColHeadItem *c = views.fileList->columns->cgGetNextColumn()) visible.push_back(c->visible);
    EXPECT_EQ(visible, (std::vector<uint32_t>{1, 1, 0}));
    const int w = app->getAverageCharWidth();
    EXPECT_EQ(views.fileList->defaultCellWidth, 22 * w) << "before: " << before;
    dialog->unmanage();
    delete dialog;
}
