// The row drawing engines and the list boxes, drawn into pixmaps of the test's X session and read back pixel
// by pixel: symbol sizes, the tree lines and the expand box, the pointer at the directory the file list shows,
// excluded files in red, the sort arrow of a header, a list box whose columns are all hidden, the single
// selection of the restartable-sessions list, the widening name column of the failed-objects list and how
// long its texts are drawn; and the toolbar's default client data.
#include "wintest.h"
#include "client/comgui/dcgfstree.h"
#include "client/comgui/dcgoprec.h"
#include "client/comgui/dcgsnap.h"
#include "client/unx/dlistbox.h"
#include "client/unx/dlistdraw.h"
#include "client/unx/motif/geometry.h"
#include "client/unx/motif/motapp.h"
#include "client/unx/motif/motdialog.h"
#include "common/fio/fioattr.h"
#include "common/nls/nlmsg.h"
#include "common/nls/nlsstr.h"
#include <X11/Xutil.h>
#include <functional>

namespace {

// Only draw() refreshes px, and at, drawnBox and count read px and not the pixmap, so what they
// report belongs to the latest draw() call.
class RowDrawingTest : public wintest::WinTest {
protected:
    static constexpr int kW = 300, kH = 40;
    Pixmap pixmap = 0;
    MotifDrawingContext ctx;
    std::vector<unsigned long> px;

    void SetUp() override
    {
        wintest::WinTest::SetUp();
        // TearDown also runs after a skipped or failed SetUp, when neither pixmap nor GC was made
        // here; it therefore tests both before freeing them.
        if (IsSkipped() || HasFatalFailure()) return;
        ctx = MotifDrawingContext(app);
        pixmap = XCreatePixmap(app->display, app->rootWindow, kW, kH, static_cast<unsigned>(app->screenBitsize));
        // The context starts with the application's settings, such as the font, and is then
        // pointed at the pixmap. The GC is created for that same pixmap, because X accepts a GC
        // only with drawables of the depth and root it was made for.
        ctx.drawable = pixmap;
        ctx.gc = XCreateGC(app->display, pixmap, 0, nullptr);
    }
    void TearDown() override
    {
        if (ctx.gc) XFreeGC(app->display, ctx.gc);
        if (pixmap) XFreePixmap(app->display, pixmap);
        wintest::WinTest::TearDown();
    }
    // The index is turned into the raw pixel value of this display, which is what XGetPixel
    // returns, so colours can be compared with ==.
    unsigned long colour(int index) const { return app->getPixelForIndex(index); }
    // Fills the pixmap with a colour no picture uses, runs the drawing, and reads the pixels back.
    void draw(const std::function<void()> &paint)
    {
        // Index 19 is the fill that drawnBox takes as "not drawn". A picture using that colour
        // would be measured too small.
        XSetForeground(app->display, ctx.gc, colour(19));
        XFillRectangle(app->display, pixmap, ctx.gc, 0, 0, kW, kH);
        paint();
        // XGetImage waits for the server's answer, so the drawing requests sent before it on this
        // display have been carried out when the pixels arrive.
        XImage *image = XGetImage(app->display, pixmap, 0, 0, kW, kH, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        // The pixels are stored row by row: (10, 2) is found at 2 * 300 + 10 = 610.
        px.assign(static_cast<size_t>(kW) * kH, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = XGetPixel(image, x, y);
        XDestroyImage(image);
    }
    unsigned long at(int x, int y) const { return px[static_cast<size_t>(y) * kW + x]; }
    // The box around every pixel that is not the fill colour, inside the area.
    Range drawnBox(int x0, int y0, int x1, int y1) const
    {
        // The limits start out crossed, so the first drawn pixel sets all four. If nothing was
        // drawn they stay crossed and the width becomes -1 - 300 + 1 = -300, which matches no
        // expected size.
        int minX = kW, minY = kH, maxX = -1, maxY = -1;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (at(x, y) != colour(19)) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        Range r;
        // Both ends belong to the box, hence the + 1: drawn pixels from x 14 to 25 make a width of
        // 12.
        r.setXYWH(minX, minY, maxX - minX + 1, maxY - minY + 1);
        return r;
    }
    // Counts the pixels of one exact colour. Both corners are included, so a width of w starting
    // at x0 ends at x0 + w - 1.
    int count(unsigned long pixel, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += at(x, y) == pixel;
        return n;
    }
};

} // namespace

TEST_F(RowDrawingTest, SymbolsAreEightyPerCentOfTheRowAndTwelveBetween)
{
    // Eighty per cent of the heights 20, 30 and 15 are 16, 24 and 12. The 16 pixel place gets the
    // 12 pixel symbol, moved in by (16 - 12) / 2 = 2 to stay centred; the other two fill their
    // place and need no offset.
    struct Case {
        int h, size, offset;
    } cases[] = {{20, 12, 2}, {30, 24, 0}, {15, 12, 0}};
    for (const Case &c : cases) {
        DListDrawingDirectory engine; // pictures are made at the first row's size: one engine per size
        Range row;
        row.setXYWH(10, 2, 200, c.h);
        draw([&] { engine.ciDrawSelectionSymbol(&row, &ctx, selWhole); });
        Range box = drawnBox(0, 0, kW - 1, kH - 1);
        // The symbol's place begins a tenth of the row height in from the row's corner. For height
        // 20 that is 2 + 2 = 4, so the box starts at x 14, y 6; for height 15 integer division
        // gives 1, so it starts at x 11, y 3.
        const int origin = c.h * 10 / 100 + c.offset;
        EXPECT_EQ(box.x1, 10 + origin) << c.h;
        EXPECT_EQ(box.y1, 2 + origin) << c.h;
        EXPECT_EQ(box.width, c.size) << c.h;
        EXPECT_EQ(box.height, c.size) << c.h;
    }
}

TEST_F(RowDrawingTest, TreeLinesAndTheExpandBoxFollowTheNode)
{
    // The font's height u is the step by which each nesting level is indented, so the expected
    // positions follow whatever font the session supplies.
    const int h = 20, u = ctx.font->ascent + ctx.font->descent;
    Range row;
    row.setXYWH(0, 0, kW, h);
    const unsigned long line = colour(1);
    // minus is the horizontal stroke in the box and plus the vertical one. A collapsed node shows
    // both, an expanded one just the horizontal stroke, and a node that cannot be collapsed
    // neither.
    struct Case {
        int level;
        int collapsable, expanded;
        bool minus, plus;
    } cases[] = {{1, 0, 0, false, false}, {1, 1, 0, true, true}, {1, 1, 1, true, false}, {2, 1, 0, true, true}};
    for (const Case &c : cases) {
        DListDrawingDirectory engine;
        DDrawOptions o;
        o.nestingLevel = c.level;
        o.collapsable = c.collapsable;
        o.expanded = c.expanded;
        o.folderSymbolKind = -1;
        draw([&] { engine.ciDrawDirectoryLines(row, &ctx, &o); });
        // The box is 60 per cent of the row height wide and starts a fifth of u into the node's
        // level. With u = 15, level 2 gives bx = 20 + 15 + 3 = 38 and b = 12.
        const int bx = h + u * (c.level - 1) + u * 20 / 100, b = h * 60 / 100;
        const int mid = b * 50 / 100;
        EXPECT_EQ(at(bx, u * 20 / 100), line) << c.level << c.collapsable << c.expanded; // the box's corner
        // Probes halfway down and 30 per cent in from the left edge: for b = 12 that is 3 right
        // and 6 down, on the horizontal stroke but off the vertical one. The next check swaps the
        // two distances and so meets just the vertical stroke.
        EXPECT_EQ(at(bx + b * 30 / 100, u * 20 / 100 + mid) == line, c.minus) << c.collapsable << c.expanded;
        EXPECT_EQ(at(bx + mid, u * 20 / 100 + b * 30 / 100) == line, c.plus) << c.collapsable << c.expanded;
        // A node of level 1 without later siblings has no tree line; one below it joins its parent's line.
        const int ownLine = h + u * (c.level - 1) - u / 2;
        if (c.level == 1) {
            EXPECT_EQ(count(line, 0, 0, bx - 1, h - 1), 0);
        } else {
            EXPECT_EQ(at(ownLine, 1), line);
        }
    }
}

TEST_F(RowDrawingTest, TheDirectoryOfTheFileListCarriesTheRedPointer)
{
    const int h = 20, u = ctx.font->ascent + ctx.font->descent;
    DcgObjectNode node{};
    node.type = nodeDirectory;
    node.name = const_cast<char *>("/docs");
    Range row;
    row.setXYWH(0, 0, kW, h);
    // The same directory is drawn both ways, so the check also fails if the pointer appears beside
    // a directory that the file list does not show.
    for (int shown : {0, 1}) {
        DListDrawingDirectory engine;
        DDrawOptions o;
        o.nestingLevel = 1;
        o.shownInFileList = shown;
        o.folderSymbolKind = shown ? FOLDER_OPEN : FOLDER_CLOSED;
        draw([&] { engine.ciDrawCellContents(&node, row, &o, &ctx, nullptr); });
        // The name starts after three row heights and one u; with u = 15 that is x 75. The pointer
        // is looked for in the square just before it, x 55 to 74.
        const int textX = 3 * h + u;
        EXPECT_EQ(count(colour(4), textX - h, 0, textX - 1, h - 1) > 0, shown == 1) << shown;
    }
    // One leading slash is dropped for display, unless it is the whole name. Slashes inside a name
    // stay.
    EXPECT_STREQ(ciShownName("/docs"), "docs");
    EXPECT_STREQ(ciShownName("/"), "/");
    EXPECT_STREQ(ciShownName("a/b"), "a/b");
}

TEST_F(RowDrawingTest, AnExcludedFileIsRedInEveryColumn)
{
    DcgColumnHeaderList columns;
    columns.cgAddColumn(new DcgColHeadItem("Name", 120, sortTypeAscending, COL_NAME, 0));
    columns.cgAddColumn(new DcgColHeadItem("Size", 120, sortTypeAscending, COL_SIZE, 0));
    Attrib attrib{};
    attrib.size = {0, 4096};
    DcgObjectNode node{};
    node.type = nodeFile;
    node.name = const_cast<char *>("/notes.txt");
    node.attrib = &attrib;
    Range row;
    row.setXYWH(0, 0, 240, 20);
    for (int excluded : {0, 1}) {
        DListDrawingFile engine;
        DDrawOptions o;
        o.flatList = 1;
        o.excluded = excluded;
        draw([&] { engine.ciDrawCellContents(&node, row, &o, &ctx, &columns); });
        // The count starts at x 20, one row height into the name column, so colour in the symbol's
        // place cannot decide the result.
        EXPECT_EQ(count(colour(4), 20, 0, 119, 19) > 0, excluded == 1) << excluded;
        EXPECT_EQ(count(colour(4), 120, 0, 239, 19) > 0, excluded == 1) << excluded;
        // Nothing is drawn past the last column.
        EXPECT_EQ(count(colour(19), 240, 0, kW - 1, 19), 60 * 20);
        char text[64];
        // The text is the same for both values of excluded: the flag changes the colour, and the
        // name still loses its leading slash.
        engine.ciColumnText(&node, &o, COL_NAME, true, text, sizeof text);
        EXPECT_STREQ(text, "notes.txt");
    }
}

TEST_F(RowDrawingTest, TheSortedColumnShowsItsArrowInBlue)
{
    struct Case {
        vrSortType_t sort;
        bool pointsDown;
    } cases[] = {{sortTypeAscending, true}, {sortTypeDescending, false}};
    for (const Case &c : cases) {
        DcgColumnHeaderList columns;
        columns.cgAddColumn(new DcgColHeadItem("Name", 150, c.sort, COL_NAME, 0));
        // Both columns carry the same sort type, so the arrow must come from setSortedItem and not
        // from the type alone. The empty title keeps text out of the second column's pixel counts.
        columns.cgAddColumn(new DcgColHeadItem("", 100, c.sort, COL_SIZE, 0));
        columns.setSortedItem(COL_NAME);
        columns.setSortedMode(bTrue);
        Range header;
        header.setXYWH(0, 0, 250, 30);
        draw([&] { ciDrawColumnHeaderContents(nullptr, header, 0, &ctx, &columns); });
        // The triangle's rows: wide at its base, one pixel at its tip.
        const int top = count(colour(6), 0, 6, 20, 9), bottom = count(colour(6), 0, 20, 20, 23);
        // Without this check the descending case would pass with no arrow at all, since 0 > 0 is
        // false and pointsDown is false too.
        EXPECT_GT(top + bottom, 0) << c.sort;
        EXPECT_EQ(top > bottom, c.pointsDown) << c.sort;
        EXPECT_EQ(count(colour(6), 150, 0, 249, 29), 0); // only the sorted column
        EXPECT_EQ(at(150, 5), colour(1));                // the separator before the untitled column
    }
}

TEST_F(RowDrawingTest, ListBoxesDrawTheirRowsAndKeepOneRestartSessionSelected)
{
    // Hidden columns take no room: only the background is drawn, and the cells are 0 wide.
    DPolicyListBox *policy = new DPolicyListBox(app, "policyList", app, 200, 100);
    auto *hidden = new DcgColHeadItem("Hidden", 80, sortTypeNone, COL_NAME, 0);
    hidden->visible = 0;
    policy->ciAddColHeader(hidden);
    // The width is read after a recalculation, so the 0 shows that the 80 pixels of the hidden
    // column were left out of the sum.
    policy->ciForceSizeRecalc();
    EXPECT_EQ(policy->defaultCellWidth, 0);
    DPolicyRow attribute{const_cast<char *>("Versions"), const_cast<char *>("2")};
    Range cell;
    cell.setXYWH(0, 0, 200, 20);
    draw([&] { policy->DrawCellContents(&attribute, &cell, DDrawOptions(), &ctx, policy->columnList); });
    EXPECT_EQ(count(colour(0), 0, 0, 199, 19), 200 * 20);
    DReasonListBox reasons(app, "reasonList", app, 200, 100);
    // A width of 4 is too narrow for either name below, so GetCellWidth has to widen the column
    // each time a longer name comes.
    auto *name = new DcgColHeadItem("Object", 4, sortTypeAscending, COL_NAME, 1);
    auto *reason = new DcgColHeadItem("Reason", 100, sortTypeAscending, COL_REASON, 1);
    reasons.ciAddColHeader(reason);
    reasons.ciAddColHeader(name);
    // The 50 pixels of this third column are missing from the expected widths below: the cell
    // width of this list is made up of its name and reason columns.
    reasons.ciAddColHeader(hidden = new DcgColHeadItem("Other", 50, sortTypeNone, COL_SIZE, 1));
    FailedObjInfo shortName{1, const_cast<char *>("r"), const_cast<char *>("/a")};
    FailedObjInfo longName{1, const_cast<char *>("r"), const_cast<char *>("//a/much/longer/name")};
    const int gap = app->getAverageCharWidth();
    // A doubled slash at the start of an object's name is shown as one, so the width is measured
    // without the first character.
    const int wide = MotUtilTextWidth(reasons.drawingContext, "/a/much/longer/name") + gap;
    // The order of the three calls matters. The short name must be measured first, because the
    // long one widens the column for good and the short one then gets the wide result.
    EXPECT_EQ(reasons.GetCellWidth(&shortName), MotUtilTextWidth(reasons.drawingContext, "/a") + gap + 100);
    EXPECT_EQ(reasons.GetCellWidth(&longName), wide + 100);
    EXPECT_EQ(reasons.GetCellWidth(&shortName), wide + 100); // the column keeps its widest name
    EXPECT_EQ(static_cast<int>(name->width), wide);

    // Restartable sessions: one row at a time, and the callback learns what the click did.
    DRestartableListBox sessions(app, "sessionList", app);
    std::vector<DListBox_ModifiedItem> reported;
    // The list hands the context pointer back with each report, which lets a lambda without
    // captures, as a plain function pointer needs, reach the vector.
    sessions.ciSetModifiedCallback(
        [](void *context, DListBox_ModifiedItem what) {
            static_cast<std::vector<DListBox_ModifiedItem> *>(context)->push_back(what);
        },
        &reported);
    DcgRestartChoice rows[3] = {};
    for (DcgRestartChoice &r : rows) sessions.ciAddItemToEnd(&r, bFalse);
    // The clicks build on each other: cell 0 is selected, cell 2 takes the selection over, a
    // second click on cell 2 clears it, and cell 1 is selected from the empty state.
    struct Click {
        int cell;
        int highlighted; // the only highlighted cell afterwards, -1 none
        DListBox_ModifiedItem reported;
    } clicks[] = {{0, 0, DListBoxRowHighlighted},
                  {2, 2, DListBoxRowHighlighted},
                  {2, -1, DListBoxRowCleared},
                  {1, 1, DListBoxRowHighlighted}};
    for (const Click &c : clicks) {
        sessions.ClickCell(&rows[c.cell], c.cell, kCellPress);
        EXPECT_EQ(sessions.getFirstHighlight(nullptr), c.highlighted) << c.cell;
        // No further highlight after the first one means the earlier row was cleared when the
        // selection moved.
        if (c.highlighted >= 0) { EXPECT_EQ(sessions.getNextHighlight(c.highlighted, nullptr), -1); }
        EXPECT_EQ(reported.back(), c.reported) << c.cell;
    }
    // One report for each click: when the selection moves from cell 0 to cell 2, the clearing of
    // cell 0 is not reported separately.
    EXPECT_EQ(reported.size(), 4u);
    delete policy;
}

// Texts never run into the next column: a column's last gap stays background whatever its text, the policy
// list's columns widen to their rows' texts and every column to its title.
TEST_F(RowDrawingTest, ColumnsKeepAGapAndFitTheirTextsAndTitles)
{
    const int gap = app->getAverageCharWidth();
    ASSERT_GT(gap, 0);
    DPolicyListBox *policy = new DPolicyListBox(app, "policyList", app, 200, 100);
    auto *attribute = new DcgColHeadItem("Attribute", 100, sortTypeAscending, COL_REASON, 1);
    auto *value = new DcgColHeadItem("Value", 100, sortTypeAscending, COL_NAME, 1);
    policy->ciAddColHeader(attribute);
    policy->ciAddColHeader(value);
    DPolicyRow row{const_cast<char *>("Versions while the file exists"), const_cast<char *>("2 versions")};
    // The text must be wider than its column of 100 pixels; with a shorter one the gap would be
    // blank anyway and the check below would prove nothing.
    ASSERT_GT(MotUtilTextWidth(policy->drawingContext, row.first), 100);
    Range cell;
    cell.setXYWH(0, 0, kW, 20);
    // The row is drawn before GetCellWidth is called, because that call widens the attribute
    // column and the text would no longer have to be cut.
    draw([&] { policy->DrawCellContents(&row, &cell, DDrawOptions(), &ctx, policy->columnList); });
    // With a gap of 7 the blank strip is x 93 to 99, 7 * 20 = 140 background pixels. The next
    // check makes sure the strip is not blank merely because nothing was drawn.
    EXPECT_EQ(count(colour(0), 100 - gap, 0, 99, 19), gap * 20) << "the gap before the value column is blank";
    EXPECT_LT(count(colour(0), 0, 0, 100 - gap - 1, 19), (100 - gap) * 20) << "the attribute is drawn";

    const int widened = policy->GetCellWidth(&row);
    EXPECT_GE(static_cast<int>(attribute->width), MotUtilTextWidth(policy->drawingContext, row.first) + gap);
    EXPECT_EQ(static_cast<int>(value->width), 100) << "the value fits already";
    EXPECT_EQ(widened, static_cast<int>(attribute->width) + 100);

    DReasonListBox reasons(app, "reasonList", app, 200, 100);
    auto *name = new DcgColHeadItem("Object", 12, sortTypeAscending, COL_NAME, 1);
    reasons.ciAddColHeader(name);
    // No row is measured here, so the widening from 12 pixels comes from the title alone.
    reasons.ciForceSizeRecalc();
    EXPECT_GE(static_cast<int>(name->width), MotUtilTextWidth(reasons.drawingContext, "Object") + gap)
        << "the header shows its whole title";
    delete policy;
}

TEST_F(RowDrawingTest, AToolbarButtonWithoutItsOwnDataGetsTheToolbars)
{
    MotifDialogShell *shell = new MotifDialogShell(app, "toolbarShell", app, 'C');
    int toolbarData = 0, ownData = 0;
    void *received[2] = {};
    // A local class cannot have static data members, so the two slots live in a static array
    // inside seen(), where the plain callback functions can reach them.
    struct Sink {
        static void first(Widget, void *data, void *) { seen()[0] = data; }
        static void second(Widget, void *data, void *) { seen()[1] = data; }
        static void **seen()
        {
            static void *s[2];
            return s;
        }
    };
    DToolBar bar(shell->getForm(), &toolbarData);
    // The null client data makes the bar pass the pointer given to its constructor; the second
    // button's own pointer takes precedence over it.
    MotifIconButton *a = bar.AddButton("tbinfo", "tbA", Sink::first, nullptr);
    MotifIconButton *b = bar.AddButton("tbsel", "tbB", Sink::second, &ownData);
    // The bar lays out its buttons first and the form around it second, both before the shell is
    // shown and clicked.
    bar.Arrange();
    shell->getForm()->Arrange('C', 0);
    shell->manage();
    settle(300);
    ASSERT_TRUE(clickWidget(a->getWidget()));
    ASSERT_TRUE(clickWidget(b->getWidget()));
    received[0] = Sink::seen()[0];
    received[1] = Sink::seen()[1];
    EXPECT_EQ(received[0], &toolbarData);
    EXPECT_EQ(received[1], &ownData);
    shell->unmanage();
    delete shell;
}

TEST_F(RowDrawingTest, AFailedObjectsReasonFitsTheBufferAndEndsEarlyOnlyInASingleByteEnvironment)
{
    DReasonListBox reasons(app, "reasonTexts", app, 200, 100);
    NlsGlobalObject_t *nls = getNlsGlobalObjectHandle();
    ASSERT_TRUE(nls && nls->nlsInfo);
    // The environment belongs to a process-wide object that other tests use too, so it is put back
    // at the end.
    const int32_t saved = nls->nlsInfo->environment;
    std::string longReason(3000, 'x');
    struct Case {
        int32_t environment;
        const char *reason;
        std::string shown;
    } cases[] = {
        {1, "No space left\non the device", "No space left"},
        {0, "two\nlines", "two\nlines"},                 // a multi-byte environment keeps the text whole
        {1, longReason.c_str(), std::string(1003, 'x')}, // cut to the drawing buffer
    };
    for (const Case &c : cases) {
        nls->nlsInfo->environment = c.environment;
        FailedObjInfo info{1, const_cast<char *>(c.reason), const_cast<char *>("//fs/a")};
        // This buffer is larger than the 1003 characters expected for the long reason, so the cut
        // comes from the list box and not from the size passed in.
        char text[4096];
        reasons.ciCellText(&info, COL_REASON, text, sizeof text);
        EXPECT_EQ(std::string(text), c.shown) << c.environment << " " << c.reason;
        // The name goes through the same call and loses one of its two leading slashes in either
        // environment.
        reasons.ciCellText(&info, COL_NAME, text, sizeof text);
        EXPECT_STREQ(text, "/fs/a");
    }
    nls->nlsInfo->environment = saved;
}
