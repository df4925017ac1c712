// Column descriptions of the list views: total width through additions and width changes, lookups of missing
// item types, the sorted marks, iteration, a title cut to its field; and the date value's display text.
#include <gtest/gtest.h>
#include "client/comgui/dcgcolumn.h"
#include "tests/support/tracecapture.h"
#include <string>
#include <vector>

namespace {

TEST(Columns, WidthsMarksAndIteration)
{
    DcgColumnHeaderList list;
    // An empty list ends the iteration at once, even unprimed, and a missing item type reads as
    // width 0.
    EXPECT_EQ(list.cgGetNextColumn(), nullptr);
    EXPECT_EQ(list.cgGetColumnWidth(1), 0u);

    ASSERT_EQ(list.cgAddColumn(new DcgColHeadItem("Name", 100, sortTypeAscending, 1, 0)), 0);
    ASSERT_EQ(list.cgAddColumn(new DcgColHeadItem("Size", 50, sortTypeAscending, 2, 2)), 0);
    ASSERT_EQ(list.cgAddColumn(new DcgColHeadItem("Path", 30, sortTypeAscending, 9, 0)), 0);
    // Item type 2 is accepted a second time. Its width of 0 keeps the total at 100 + 50 + 30 =
    // 180.
    ASSERT_EQ(list.cgAddColumn(new DcgColHeadItem("Size again", 0, sortTypeDescending, 2, 2)), 0);
    EXPECT_EQ(list.totalWidth, 180u);

    // The total moves by the difference: 180 - 50 + 80 = 210. Just one of the two type 2 columns
    // changes, since setting both would give 290.
    list.cgSetColumnWidth(2, 80);
    EXPECT_EQ(list.totalWidth, 210u);
    EXPECT_EQ(list.cgGetColumnWidth(2), 80u);
    list.cgSetColumnWidth(7, 500); // no such column
    EXPECT_EQ(list.totalWidth, 210u);
    EXPECT_EQ(list.cgGetColumnWidth(7), 0u);

    // The mark goes by item type, so both type 2 columns get it, unlike the width change above.
    list.setSortedItem(2);
    std::vector<std::string> titles;
    std::vector<uint32_t> sorted;
    list.cgPrimeIterator();
    for (DcgColHeadItem *c; (c = list.cgGetNextColumn()) != nullptr;) {
        titles.push_back(c->title);
        sorted.push_back(c->sorted);
        EXPECT_EQ(c->visible, 1u);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Size", "Path", "Size again"}));
    EXPECT_EQ(sorted, (std::vector<uint32_t>{0, 1, 0, 1}));

    // Marking a sorted item has not touched the sorted mode, which has a setter of its own.
    EXPECT_EQ(list.getSortedMode(), bFalse);
    list.setSortedMode(bTrue);
    EXPECT_EQ(list.getSortedMode(), bTrue);
}

TEST(Columns, DefaultsAndLongTitle)
{
    DcgColHeadItem empty;
    EXPECT_STREQ(empty.title, "");
    EXPECT_EQ(empty.visible, 1u);
    EXPECT_EQ(empty.sorted, 0u);
    EXPECT_EQ(empty.justification, 1);

    std::string longTitle(100, 'x');
    DcgColHeadItem cut(longTitle.c_str(), 10, sortTypeAscending, 1, 0);
    EXPECT_EQ(std::string(cut.title), longTitle.substr(0, 63));
}

TEST(DateValue, DisplayText)
{
    tracecapture::TraceCapture messages;
    ASSERT_TRUE(messages.openMessages());
    DcgDateTime none;
    EXPECT_EQ(none.cgGetDateTimeString(), nullptr);

    vrDate_t d{1999, 3, 5, 10, 20, 30};
    DcgDateTime set(d);
    // Building a std::string from a null pointer is undefined, so the test must end here if there
    // is no text.
    ASSERT_NE(set.cgGetDateTimeString(), nullptr);
    // The expected text is built with dateFmt itself, so the test does not depend on one date
    // format; the year alone is checked literally.
    nfDate nf;
    dateVrdateToNfdate(&d, &nf);
    char date[16], time[16];
    dateFmt(&nf, date, time);
    EXPECT_EQ(std::string(set.cgGetDateTimeString()), std::string(date) + " " + time);
    EXPECT_NE(std::string(set.cgGetDateTimeString()).find("1999"), std::string::npos);

    vrDate_t later{2001, 12, 31, 23, 59, 0};
    set.cgSetDateTime(later);
    EXPECT_EQ(set.cgGetDateTime().year, 2001);
    EXPECT_NE(std::string(set.cgGetDateTimeString()).find("2001"), std::string::npos);
}

} // namespace
