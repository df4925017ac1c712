// Table records turned into lines: the gap and the choice of table or list layout, headings wrapped in their
// columns with the underline, list records, comma- and tab-delimited rows, every value type formatted into its
// cell and continued on the next lines, and the line wrapper that texts, titles and strings share.
#include "admin/admtab.h"
#include "tests/admin/admtest.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace admtest;

class Tables : public AdmFixture {
protected:
    // The lines of a table record laid out for width: title, headings and underline (not when delimited),
    // then the rows; the stream is read from the peer after the record type.
    std::vector<std::string> render(const Stream &s, uint32_t width, char delimiter = ' ', int display = 0)
    {
        link.feed(verbs(Bytes(s.b.begin() + 1, s.b.end())));
        respFmtCtx_t ctx;
        admInitFmtCtx(&ctx);
        ctx.displayMode = display;
        std::vector<std::string> lines;
        EXPECT_EQ(BeginTabularOutput(&ctx, width, 21, sess), 0);
        if (!ctx.table) return lines;
        char line[ADM_FMT_LINE_SIZE];
        auto take = [&](const char *text) {
            std::string one;
            for (const char *p = text; *p; ++p) {
                if (*p == '\n') {
                    lines.push_back(one);
                    one.clear();
                } else {
                    one += *p;
                }
            }
            EXPECT_EQ(one, "") << "every line ends with a line end";
        };
        int rc;
        if (delimiter == ' ') {
            while ((rc = FormatTableTitle(&ctx, line, sess)) == 0) take(line);
            EXPECT_EQ(rc, ADM_FMT_DONE);
            while ((rc = FormatTableHeadings(&ctx, line, sess)) == 0) take(line);
            EXPECT_EQ(rc, ADM_FMT_DONE);
        } else {
            ctx.table->pending = 0; // delimited rows come without headings
        }
        while ((rc = FormatTableLine(&ctx, line, sess, delimiter)) == 0) take(line);
        EXPECT_EQ(rc, ADM_FMT_END_TABLE);
        EndTabularOutput(&ctx);
        EXPECT_EQ(ctx.table, nullptr);
        admFreeFmtCtx(&ctx);
        return lines;
    }
    // The lines of one value in a one-column table of the given width and type, without heading lines.
    std::vector<std::string> cell(const Value &v, unsigned width, uint8_t columnType = 1)
    {
        Stream s;
        s.table("", {{"", width, columnType}}, {{v}});
        std::vector<std::string> lines = render(s, 200);
        EXPECT_GE(lines.size(), 1u);
        if (!lines.empty()) lines.erase(lines.begin()); // the underline of the empty heading
        return lines;
    }
};

TEST_F(Tables, GapAndLayoutFollowTheLineWidth)
{
    Stream s;
    s.table("", {{"A", 10, 1}, {"B", 20, 1}, {"C", 30, 1}}, {{str("x"), str("y"), str("z")}});
    struct Case {
        uint32_t width;
        std::string underline;
    };
    const std::string d10(10, '-'), d20(20, '-'), d30(30, '-');
    const Case cases[] = {
        {79, d10 + "     " + d20 + "     " + d30},
        {62, d10 + " " + d20 + " " + d30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<std::string> lines = render(s, c.width);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], c.underline);
        EXPECT_EQ(lines[2].substr(0, 1), "x");
    }
    std::vector<std::string> list = render(s, 61);
    EXPECT_EQ(list, (std::vector<std::string>{"A: x", "B: y", "C: z", ""}));
}

TEST_F(Tables, DisplayModeForcesListOrTable)
{
    Stream s;
    s.table("", {{"Name", 8, 1}, {"Count", 5, 2}}, {{str("alpha"), u32(3)}, {str("beta"), u32(12)}});
    EXPECT_EQ(render(s, 79, ' ', ADM_DISPLAY_LIST),
              (std::vector<std::string>{" Name: alpha", "Count: 3", "", " Name: beta", "Count: 12", ""}));
    // Forced into a line narrower than the columns: no gap at all.
    EXPECT_EQ(render(s, 10, ' ', ADM_DISPLAY_TABLE),
              (std::vector<std::string>{"Name    Count", "-------------", "alpha       3", "beta       12"}));
}

TEST_F(Tables, HeadingWiderThanItsColumnWidensItAndWraps)
{
    Stream s;
    s.table("", {{"Number of items", 5, 2}}, {{u32(42)}});
    // A line cut at a blank keeps it, and a right-aligned column shows it.
    EXPECT_EQ(render(s, 79), (std::vector<std::string>{"Number", "   of ", " items", "------", "    42"}));
}

TEST_F(Tables, EmptyTableStillShowsTitleHeadingsAndUnderline)
{
    Stream s;
    s.table("Nothing to list here", {{"Node", 6, 1}, {"Size", 4, 2}}, {});
    EXPECT_EQ(render(s, 79), (std::vector<std::string>{"Nothing to list here", "Node       Size", "------     ----"}));
}

TEST_F(Tables, DelimitedRowsQuoteValuesHoldingTheDelimiter)
{
    Stream s;
    s.table("", {{"A", 3, 1}, {"B", 3, 1}, {"C", 9, 2}},
            {{str("a,b"), str("c"), u32(1234)}, {str("x\ty"), str(""), u32(0)}});
    // The grouped number holds the comma too.
    EXPECT_EQ(render(s, ADM_REDIRECT_WIDTH, ','), (std::vector<std::string>{"\"a,b\",c,\"1,234\"", "x\ty,,0"}));
    EXPECT_EQ(render(s, ADM_REDIRECT_WIDTH, '\t'), (std::vector<std::string>{"a,b\tc\t1,234", "\"x\ty\"\t\t0"}));
}

TEST_F(Tables, ValuesAreFormattedAndSplitIntoTheirCells)
{
    struct Case {
        const char *what;
        Value v;
        unsigned width;
        uint8_t columnType;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"unsigned grouped, right-aligned", u32(1234567), 12, 2, {"   1,234,567"}},
        {"largest unsigned in 10 columns", u32(4294967295u), 10, 2, {"4,294,967,", "       295"}},
        {"signed below zero", s32(-1234), 8, 2, {"  -1,234"}},
        {"minus sign alone in one column", s32(-5), 1, 1, {"-", " 5"}},
        {"decimal places", dec("2.5", 1), 5, 2, {"  2.5"}},
        {"half rounds up", dec("0.5", 0), 3, 2, {"  1"}},
        {"minus half rounds down", dec("-0.5", 0), 3, 2, {" -1"}},
        {"grouped decimal", dec("1234567", 0), 9, 1, {"1,234,567"}},
        {"comma read as the decimal point", dec("1,5", 1), 3, 1, {"1.5"}},
        {"beyond 32 bits", dec("5000000000", 0), 13, 1, {"5,000,000,000"}},
        {"string in its column", str("alpha beta"), 12, 1, {"alpha beta  "}},
        {"string wrapped at a blank", str("alpha beta gamma"), 11, 1, {"alpha beta ", " gamma     "}},
        {"tilde ends the cell's line", str("one~two"), 8, 1, {"one     ", " two    "}},
        {"date", date(10, 2024, 2, 29, 13, 45, 7), 10, 1, {"02/29/2024"}},
        {"time", date(11, 2024, 2, 29, 13, 45, 7), 8, 1, {"13:45:07"}},
        {"date and time", date(12, 2024, 2, 29, 13, 45, 7), 19, 1, {"02/29/2024 13:45:07"}},
        {"date and time broken at the blank",
         date(12, 2024, 2, 29, 13, 45, 7),
         12,
         1,
         {"02/29/2024  ", " 13:45:07   "}},
        {"aggregate of three letters", aggregate({str("a"), str("b"), str("c")}), 9, 1, {"a b c    "}},
        {"aggregate of mixed values",
         aggregate({str("x"), u32(1000), aggregate({str("in")})}),
         12,
         1,
         {"x 1,000 in  "}},
        {"empty value", empty(), 4, 1, {"    "}},
        {"centred date in a date column", date(10, 2024, 2, 29, 0, 0, 0), 14, 10, {"  02/29/2024  "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cell(c.v, c.width, c.columnType), c.lines);
        EXPECT_EQ(link.unread(), 0u);
    }
}

TEST_F(Tables, EmptyAndUnknownValuesKeepTheRowInStep)
{
    Value unknown = value(99, {1, 2, 3});
    Stream s;
    s.table("", {{"A", 3, 1}, {"B", 3, 1}, {"C", 3, 1}},
            {{empty(), unknown, str("z")}, {str("a"), str("b"), str("c")}});
    EXPECT_EQ(render(s, 79, ','), (std::vector<std::string>{",,z", "a,b,c"}));
}

TEST_F(Tables, AggregateLongerThanItsColumnContinues)
{
    // The joined text grows as it needs and goes on in continuation lines like any long value.
    std::vector<Value> many;
    for (int i = 0; i < 300; ++i) many.push_back(str("member"));
    Stream s;
    s.table("", {{"All", 10, 1}}, {{aggregate(many)}});
    std::vector<std::string> lines = render(s, 79);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "member    ");
    EXPECT_EQ(lines.size(), 2u + 300u) << "every member on a line of its own";
}

TEST_F(Tables, ListRecordsAreSeparatedByOneEmptyLine)
{
    Stream s;
    s.table("", {{"Node Name", 30, 1}, {"Contact", 40, 1}},
            {{str("ALPHA"), str("Jane Doe, building 4, room 12, phone 1234")}, {str("BETA"), str("nobody")}});
    EXPECT_EQ(render(s, 40),
              (std::vector<std::string>{"Node Name: ALPHA", "  Contact: Jane Doe, building 4, room ",
                                        "            12, phone 1234", "", "Node Name: BETA", "  Contact: nobody", ""}));
}

TEST_F(Tables, TitleWrapsAtTheLineWidth)
{
    Stream s;
    s.table("a title that is far too long~for one line", {{"X", 1, 1}}, {});
    EXPECT_EQ(render(s, 20), (std::vector<std::string>{"a title that is far ", "too long", "for one line", "X", "-"}));
}

// The wrapper itself, over a text already in memory.
TEST_F(Tables, WrapperBreaksAtBlanksHyphenatesWordsAndEndsLinesAtTildes)
{
    struct Case {
        const char *what;
        std::string text;
        uint32_t width;
        std::vector<std::string> lines;
    };
    const std::string x200(200, 'x');
    const Case cases[] = {
        {"tilde ends the line", "a~b", 79, {"a\n", "b"}},
        {"escaped tilde is shown", "a\\~b", 79, {"a~b"}},
        {"0xB4 ends the line too", "a\xB4z", 79, {"a\n", "z"}},
        {"backslash tilde at the very end is a line end", "ab\\~", 79, {"ab\\\n"}},
        {"cut after the last blank", "hello world foo", 8, {"hello ", "world ", "foo"}},
        {"blank at the cut is dropped", "abcd efgh", 4, {"abcd", "efgh"}},
        {"long word hyphenated",
         x200,
         79,
         {std::string(78, 'x') + "-", std::string(78, 'x') + "-", std::string(44, 'x')}},
        {"one column still advances", "ab", 1, {"a", "b"}},
        {"no column at all is one column", "ab", 0, {"a", "b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        respFmtCtx_t ctx;
        admInitFmtCtx(&ctx);
        std::string text = c.text;
        char *position = text.data();
        uint32_t remaining = static_cast<uint32_t>(text.size());
        std::vector<std::string> lines;
        char line[ADM_FMT_LINE_SIZE];
        while (remaining > 0 && lines.size() < 10) {
            ASSERT_EQ(FormatText(&ctx, line, c.width, &position, &remaining, 21, sess), 0);
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(Tables, AlignmentByColumnType)
{
    struct Case {
        std::string text;
        uint32_t width;
        uint8_t type;
        std::string aligned;
    };
    const Case cases[] = {
        {"ab", 6, 1, "ab    "},   {"ab", 6, 2, "    ab"}, {"ab", 6, 3, "  ab  "},
        {"ab", 7, 12, "  ab   "}, {"", 3, 2, "   "},      {"abcd", 3, 2, "abcd"},
    };
    for (const Case &c : cases) {
        std::string t = c.text;
        t.resize(std::max<size_t>(t.size(), c.width) + 1, '\0');
        AlignText(t.data(), c.width, c.type);
        EXPECT_EQ(std::string(t.c_str()), c.aligned) << c.text << " " << c.width << " " << int(c.type);
    }
}

} // namespace
